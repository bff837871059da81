/* bez_patch.h: one-span Bezier patches for tests, built from a flat list of
 * control points, and their raw Bernstein values (every stored coordinate,
 * the weight included, with no division) evaluated independently of the
 * kernel's evaluators. */
#ifndef ZT_TESTS_AG_BEZ_PATCH_H
#define ZT_TESTS_AG_BEZ_PATCH_H

#include <vector>

#include "ag/ag.h"

/* A Bezier patch of degrees (mu, mv) whose control point P(i, j) is the
 * (i (mv + 1) + j)-th run of dim (+1 when rat is -1: homogeneous) doubles. */
AG_SURFACE *MakeBezPatch(int dim, int mu, int mv, int rat, const std::vector<double> &cps);

/* The stored coordinates of P(i, j). */
std::vector<double> PatchCp(AG_SURFACE *S, int i, int j);

/* The tensor Bernstein sum of the first patch's stored coordinates at
 * (u, v) in [0, 1]^2. */
std::vector<double> BezRaw(AG_SURFACE *S, double u, double v);

#endif
