// bench_prism200.h: the 200-face planar shell of the shell benchmarks, the
// prism of height 2 over a regular 198-gon of radius 1 about (1, 1), in
// the kernel and as OCCT's own prism over the same polygon (a solid).
#ifndef ZT_BENCH_BENCH_PRISM200_H
#define ZT_BENCH_BENCH_PRISM200_H

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>
#include <math.h>

#include "ag/ag.h"

const int kBenchPrismSides = 198;

/* 198 planar side faces, top and bottom. */
inline AG_SHELL *BenchPrism200() {
  const int n = kBenchPrismSides;
  AG_CURVE *poly = ag_bld_crv(3);
  for (int i = 0; i < n; i++) {
    double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n;
    const double P0[3] = {1 + cos(a0), 1 + sin(a0), 0}, P1[3] = {1 + cos(a1), 1 + sin(a1), 0};
    AG_CURVE *leg = ag_line_crv(P0, P1, 3);
    AG_SPLINE *bs = ag_bs_copy(leg->bs0, nullptr, nullptr);
    ag_db_crv(&leg);
    ag_crv_add_bs(poly, bs);
  }
  ag_crv_set_form(poly);
  const double O[3] = {1, 1, 0}, N[3] = {0, 0, 1}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  AG_FACE *f = ag_face_planar(&poly, O, N, X, Y);
  if (!f) return nullptr;
  const double up[3] = {0, 0, 2};
  return ag_face_extrude_sh(&f, up);
}

inline TopoDS_Shape BenchOcctPrism200() {
  BRepBuilderAPI_MakePolygon poly;
  for (int i = 0; i < kBenchPrismSides; i++) {
    double a = 2 * M_PI * i / kBenchPrismSides;
    poly.Add(gp_Pnt(1 + cos(a), 1 + sin(a), 0));
  }
  poly.Close();
  BRepBuilderAPI_MakeFace face(poly.Wire());
  return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 2)).Shape();
}

#endif
