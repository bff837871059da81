// bench_mesh_case.h: the meshing benchmarks' trimmed bicubic, a 3D
// non-rational B-spline of 20 x 20 spans over a wavy height field with a
// circular hole in (u, v), its distance to points by Gauss-Newton, the
// trimmed face for OCCT, and the triangles of a finished mesh (quads split
// as the mesh marks them).
#ifndef ZT_BENCH_BENCH_MESH_CASE_H
#define ZT_BENCH_BENCH_MESH_CASE_H

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepLib.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom_Surface.hxx>
#include <ShapeFix_Face.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2d.hxx>
#include <math.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <vector>

#include "af/af.h"

struct MeshBicubicCase {
  static constexpr int kSpans = 20;
  static constexpr int kPoles = kSpans + 3;
  static constexpr double kHoleU = 0.5, kHoleV = 0.5, kHoleR = 0.25;

  // cv: kPoles x kPoles points on a grid of [0, 1]^2, u outer; knot: the
  // knots of either direction without the two end ones.
  std::vector<double> cv, knot;
  AF_NURB_SRF s;

  static double Height(double x, double y) {
    return 0.15 * sin(4 * x) * cos(3 * y) + 0.1 * x * y;
  }

  MeshBicubicCase() {
    for (int i = 0; i < 2; i++) knot.push_back(0.0);
    for (int i = 0; i <= kSpans; i++) knot.push_back((double)i / kSpans);
    for (int i = 0; i < 2; i++) knot.push_back(1.0);
    for (int i = 0; i < kPoles; i++)
      for (int j = 0; j < kPoles; j++) {
        const double x = (double)i / (kPoles - 1), y = (double)j / (kPoles - 1);
        cv.insert(cv.end(), {x, y, Height(x, y)});
      }
    memset(&s, 0, sizeof s);
    s.dim = 3;
    s.order[0] = s.order[1] = 4;
    s.cv_count[0] = s.cv_count[1] = kPoles;
    s.knot[0] = s.knot[1] = knot.data();
    s.cv = cv.data();
  }
  MeshBicubicCase(const MeshBicubicCase &) = delete;
  MeshBicubicCase &operator=(const MeshBicubicCase &) = delete;

  void Eval(double u, double v, double *P, double *Su, double *Sv) const {
    double N[3];
    int hint[2] = {0, 0};
    AF_EvNurbSrfNormal(&s, hint, u, v, 1, P, Su, Sv, N);
  }

  /* Distance from X to the surface by Gauss-Newton from (u, v). */
  double Distance(const double *X, double u, double v) const {
    double P[3], Su[3], Sv[3];
    for (int it = 0; it < 20; it++) {
      Eval(u, v, P, Su, Sv);
      double a = 0, b = 0, c = 0, gu = 0, gv = 0;
      for (int d = 0; d < 3; d++) {
        const double r = P[d] - X[d];
        a += Su[d] * Su[d];
        b += Su[d] * Sv[d];
        c += Sv[d] * Sv[d];
        gu += Su[d] * r;
        gv += Sv[d] * r;
      }
      const double det = a * c - b * b;
      if (det <= 0) break;
      const double du = (c * gu - b * gv) / det, dv = (a * gv - b * gu) / det;
      u = std::min(1.0, std::max(0.0, u - du));
      v = std::min(1.0, std::max(0.0, v - dv));
      if (fabs(du) + fabs(dv) < 1e-14) break;
    }
    Eval(u, v, P, Su, Sv);
    return sqrt((P[0] - X[0]) * (P[0] - X[0]) + (P[1] - X[1]) * (P[1] - X[1]) +
                (P[2] - X[2]) * (P[2] - X[2]));
  }
};

/* The case's trimmed face for OCCT on its copy g of the surface: the
 * domain [0, 1]^2 with the hole as a 2D circle on it. */
inline TopoDS_Face OcctHoledFace(const Handle(Geom_Surface) &g) {
  BRepBuilderAPI_MakeFace outer(g, 0.0, 1.0, 0.0, 1.0, 1e-9);
  Handle(Geom2d_Circle) circle = new Geom2d_Circle(
      gp_Ax2d(gp_Pnt2d(MeshBicubicCase::kHoleU, MeshBicubicCase::kHoleV), gp_Dir2d(1, 0)),
      MeshBicubicCase::kHoleR);
  TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(circle, g);
  BRepLib::BuildCurves3d(edge);
  TopoDS_Wire wire = BRepBuilderAPI_MakeWire(edge);
  BRepBuilderAPI_MakeFace with_hole(outer.Face());
  with_hole.Add(TopoDS::Wire(wire.Reversed()));
  ShapeFix_Face fix(with_hole.Face());
  fix.Perform();
  return fix.Face();
}

/* Triangles of a finished mesh as corner indices into its vertices. */
inline std::vector<std::array<int, 3>> MeshTriangles(const AF_MESH *m) {
  std::vector<std::array<int, 3>> t;
  for (int fi = 1; fi < m->face_count; fi++) {
    const AF_MESH_FACE &face = m->face[fi];
    const int n = face.edge[3] ? 4 : 3;
    int c[4];
    for (int k = 0; k < n; k++) {
      const AF_MESH_EDGE &e = m->edge[face.edge[k]];
      c[k] = ((face.flags >> k) & 1) ? e.end : e.start;
    }
    if (n == 3) {
      t.push_back({c[0], c[1], c[2]});
    } else if (((face.flags >> AF_MESH_FACE_KIND_SHIFT) & 3) == AF_MESH_KIND_QUAD_13) {
      t.push_back({c[0], c[1], c[3]});
      t.push_back({c[1], c[2], c[3]});
    } else {
      t.push_back({c[0], c[1], c[2]});
      t.push_back({c[0], c[2], c[3]});
    }
  }
  return t;
}

#endif
