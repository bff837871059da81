/* face_near_fixtures.h: trimmed faces for the point-in-face and
 * closest-point tests and benchmarks: a plate in z = 0 with circular
 * holes, a surface face whose loops are parameter curves only (its
 * natural domain or a polygon, and circles in (u, v)). */
#ifndef ZT_TESTS_AG_FACE_NEAR_FIXTURES_H
#define ZT_TESTS_AG_FACE_NEAR_FIXTURES_H

#include <array>
#include <vector>

#include "ag/ag.h"

struct NearHole {
  double cx, cy, r;
};

/* The plate [0, w] x [0, h] in z = 0 (normal +z) with the given holes,
 * each a circle in z = 0 trimmed in; null when a step fails. */
AG_FACE *NearHoledPlate(double w, double h, const std::vector<NearHole> &holes);

/* A face on srf (taken over) bounded by its whole parameter domain, with
 * holes that are circles in (u, v) (centre and radius in parameter units),
 * every loop made of p-curves without 3D edges; null when a step fails. */
AG_FACE *NearUvHoledFace(AG_SURFACE *srf, const std::vector<NearHole> &holes);
/* The same with the outer loop the polygon through the (u, v) points
 * (counter-clockwise) instead of the domain. */
AG_FACE *NearUvLoopFace(AG_SURFACE *srf, const std::vector<std::array<double, 2>> &outer,
                        const std::vector<NearHole> &holes);

#endif
