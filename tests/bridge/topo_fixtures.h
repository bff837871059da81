/* topo_fixtures.h: faces and shells for the bridge tests, built with the
 * kernel's constructors: a face whose loop closes over a seam edge pair
 * (the way a cylinder's side face does), and the closed unit cube as a
 * shell of six bilinear faces whose twelve shared edges are twin pairs. */
#ifndef ZT_TESTS_BRIDGE_TOPO_FIXTURES_H
#define ZT_TESTS_BRIDGE_TOPO_FIXTURES_H

#include "ag_test_util.h"

/* A face on the bilinear patch of corners P00 P10 P01 P11 (point (i, j)
 * at u = i, v = j) bounded by the loop of its parameter square: bottom,
 * right, top, left.  With seam, the right and left edges are twins of
 * each other, the right one owning the 3D curve. */
AG_FACE *MakeQuadFace(const double P00[3], const double P10[3], const double P01[3],
                      const double P11[3], bool seam);

/* The unit cube [0, 1]^3 as a closed shell (outer 1) of six faces. */
AG_SHELL *MakeBoxShell();

#endif
