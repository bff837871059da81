/* prim_fixtures.h: in-house primitive records for the bridge tests, with
 * the identity placement unless given: frustums, blocks, slabs of lines
 * and arcs, fillet pieces with a quarter-arc profile and chamfer pieces,
 * and the checks every closed kernel shell must pass. */
#ifndef ZT_TESTS_BRIDGE_PRIM_FIXTURES_H
#define ZT_TESTS_BRIDGE_PRIM_FIXTURES_H

#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <vector>

#include "af_ag/af_ag.h"
#include "topo_fixtures.h"

inline AF_FRUSTRUM Frustum(double h, double r0, double r1) {
  AF_FRUSTRUM f;
  memset(&f, 0, sizeof f);
  AF_IdentityXform(f.placement);
  f.height = h;
  f.rx[0] = f.ry[0] = r0;
  f.rx[1] = f.ry[1] = r1;
  return f;
}

/* The parallelepiped from P0 along a, b and c: P0..P3 around the bottom
 * (P0, P0 + a, P0 + a + b, P0 + b), P4..P7 the same plus c. */
inline AF_BLOCK Block(const Pt3 &P0, const Pt3 &a, const Pt3 &b, const Pt3 &c) {
  AF_BLOCK k;
  memset(&k, 0, sizeof k);
  AF_IdentityXform(k.placement);
  const double s[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 8; i++)
    for (int d = 0; d < 3; d++)
      k.corner[i][d] = P0[d] + s[i % 4][0] * a[d] + s[i % 4][1] * b[d] + (i >= 4 ? c[d] : 0.0);
  return k;
}

/* A profile of (x, y) points and segment codes, in arrays the caller
 * keeps alive. */
struct SlabProfile {
  std::vector<double> points;
  std::vector<unsigned char> codes;
  AF_SLAB slab;
  SlabProfile(double height, std::vector<double> pts, std::vector<unsigned char> segs)
      : points(std::move(pts)), codes(std::move(segs)) {
    memset(&slab, 0, sizeof slab);
    AF_IdentityXform(slab.placement);
    slab.height = height;
    slab.profile.segment_count = (int)codes.size();
    slab.profile.point_count = (int)points.size() / 2;
    slab.profile.points = points.data();
    slab.profile.segment_type = codes.data();
  }
};

/* The half disc of radius 1: the line from (-1, 0) to (1, 0), the arc
 * about the origin through (0, 1) back to (-1, 0). */
inline SlabProfile HalfDisc(double height) {
  return SlabProfile(height, {-1, 0, 1, 0, 0, 0, 0, 1, -1, 0}, {0, 1});
}

/* A fillet piece whose section in the xz plane is the corner K = (a, 0, 0)
 * of the square [a, a + r] x [0, r] without the quarter disc about the
 * far corner (a + r, 0, r): the profile arc from S = (a + r, 0, 0) to
 * E = (a, 0, r).  The arc's arrays live in the record. */
struct FilletPiece {
  double cv[9 * 4], knot[10];
  AF_FILLET f;
  FilletPiece(double a, double r, int revolve, double length_or_angle) {
    memset(&f, 0, sizeof f);
    AF_IdentityXform(f.placement);
    AF_ARC arc;
    memset(&arc, 0, sizeof arc);
    const double c[3] = {a + r, 0, r};
    memcpy(arc.center, c, sizeof c);
    arc.normal[1] = 1.0;
    arc.start_point[0] = a + r;
    arc.midpoint[0] = a + r - r / sqrt(2.0);
    arc.midpoint[2] = r - r / sqrt(2.0);
    arc.end_point[0] = a;
    arc.end_point[2] = r;
    arc.dim = 3;
    AF_InitNurb(0, 0, 0, 0, cv, knot, &f.profile);
    EXPECT_EQ(0, AF_ArcToNurb(&arc, &f.profile));
    f.K[0] = a;
    f.revolve = revolve;
    f.length_or_angle = length_or_angle;
    f.N0[2] = -1.0;
    f.N1[2] = 1.0;
  }
  /* The section's area and its first moment about the z axis. */
  static double Area(double r) { return r * r * (1.0 - M_PI / 4.0); }
  static double Moment(double a, double r) {
    return r * r * (a + r / 2) - M_PI * r * r / 4 * (a + r - 4 * r / (3 * M_PI));
  }
};

/* The extruded chamfer of the triangle K = (0, 0, 0), A = (1, 0, 0),
 * B = (0, 1, 0) along z by the length. */
inline AF_CHAMFER Chamfer(double length) {
  AF_CHAMFER c;
  memset(&c, 0, sizeof c);
  AF_IdentityXform(c.placement);
  c.length_or_angle = length;
  c.A[0] = 1.0;
  c.B[1] = 1.0;
  c.N0[2] = -1.0;
  c.N1[2] = 1.0;
  return c;
}

/* A closed shell as the kernel must give it: every trimmed edge but the
 * singular ones (collapsed sides) twinned both ways, outer 1 and the class
 * check clean. */
inline void ExpectClosedShell(AG_SHELL *sh) {
  ASSERT_NE(nullptr, sh);
  EXPECT_EQ(1, sh->outer);
  EXPECT_EQ(0, ag_check(sh));
  for (AG_TEDGE *te : ShellEdges(sh)) {
    if (!te->edge && !te->twin && ag_q_te_sing(te, 0, nullptr)) continue;
    ASSERT_NE(nullptr, te->twin);
    EXPECT_EQ(te, te->twin->twin);
  }
}

#endif
