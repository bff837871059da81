// The trim, cut, extend and split entries and the surface entries that
// rest on them: pieces of a closed circle on either side of its seam,
// tangent pieces continuing a curve's parameters, faces split by curves
// (directly, through the trim dispatcher and into triangles), sums and
// planar faces in the form their callers add to the model, and the
// refusals of the cuts whose workers this kernel does not have.
#include <gtest/gtest.h>
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "entry_fixtures.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

AG_SPLINE *TrCircle(double r) {
  const double c[3] = {0, 0, 0}, N[3] = {0, 0, 1};
  AG_SPLINE *bs = nullptr;
  ag_con_circle(c, r, N, &bs);
  return bs;
}

TEST(EntryTrim, ClosedCircleEitherSideOfTheSeam) {
  AG_SPLINE *circle = TrCircle(2.0);
  ASSERT_NE(circle, nullptr);
  double d[2];
  ag_domain(circle, d);
  const double L = d[1] - d[0];
  struct Row {
    double f0, f1, mid;  // fractions of the domain; the fraction met halfway
  } rows[] = {{0.75, 0.25, 0.0}, {0.25, 0.75, 0.5}, {0.9, 0.3, 0.1}};
  for (const Row &r : rows) {
    AG_CURVE *piece = nullptr;
    ASSERT_EQ(ag_trim_crv_t(circle, nullptr, nullptr, d[0] + r.f0 * L, d[0] + r.f1 * L, &piece),
              0)
        << r.f0;
    double e[2];
    ag_domain(piece, e);
    EXPECT_LT(EntryDist(EntryEval(piece, e[0]), EntryEval(circle, d[0] + r.f0 * L)), 1e-12);
    EXPECT_LT(EntryDist(EntryEval(piece, e[1]), EntryEval(circle, d[0] + r.f1 * L)), 1e-12);
    // The arc runs through the point halfway along it: the seam for the
    // first row, the far side for the second.
    double best = 1e300;
    for (int k = 0; k <= 400; k++)
      best = fmin(best, EntryDist(EntryEval(piece, e[0] + (e[1] - e[0]) * k / 400),
                               EntryEval(circle, d[0] + r.mid * L)));
    EXPECT_LT(best, 0.02) << r.f0;
    ag_ob_delete_as(&piece);
  }
  AG_CURVE *piece = nullptr;
  EXPECT_EQ(ag_trim_crv_t(circle, nullptr, nullptr, d[0] + 1, d[0] + 1, &piece), -4);
  EXPECT_EQ(ag_trim_crv_t(circle, nullptr, nullptr, d[0] - 1, d[0] + 1, &piece), -6);
  const double P[3] = {2, 0, 0};
  EXPECT_EQ(ag_trim_crv_t(circle, P, P, 1, 1, &piece), -5);
  const double Q0[3] = {0, 3, 0}, Q1[3] = {0, -3, 0};
  ASSERT_EQ(ag_trim_crv_t(circle, Q0, Q1, 1, 1, &piece), 0);
  double e[2];
  ag_domain(piece, e);
  EXPECT_LT(EntryDist(EntryEval(piece, e[0]), {0, 2, 0}), 1e-9);
  EXPECT_LT(EntryDist(EntryEval(piece, e[1]), {0, -2, 0}), 1e-9);
  ag_ob_delete_as(&piece);
  ag_ob_delete_as(&circle);
  EXPECT_EQ(ag_trim_crv_t(nullptr, nullptr, nullptr, 0, 1, &piece), -2);
  AG_FACE *face = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(ag_trim_crv_t(face, nullptr, nullptr, 0, 1, &piece), -3);
  ag_ob_delete_as(&face);
}

TEST(EntryTrim, OpenCurveTakesEitherOrder) {
  AG_SPLINE *ln = EntryLine({0, 0, 0}, {4, 0, 0});
  AG_CURVE *a = nullptr, *b = nullptr;
  ASSERT_EQ(ag_trim_crv_t(ln, nullptr, nullptr, 3, 1, &a), 0);
  ASSERT_EQ(ag_trim_crv_t(ln, nullptr, nullptr, 1, 3, &b), 0);
  EXPECT_EQ(ag_compare(a, b), 0);
  double e[2];
  ag_domain(a, e);
  EXPECT_EQ(e[0], 1.0);
  EXPECT_EQ(e[1], 3.0);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
  ag_ob_delete_as(&ln);
}

TEST(EntryTrim, SplitAtTheStartIsRefused) {
  AG_CURVE *crv = ag_crv_from_bs(EntryLine({0, 0, 0}, {1, 0, 0}));
  AG_OB *out = nullptr;
  const double t0 = 0.0, tm = 0.5;
  EXPECT_EQ(ag_split_crv_at(crv, nullptr, &t0, &out), -5);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(ag_split_crv_at(crv, nullptr, &tm, &out), 0);
  EXPECT_EQ(ag_ob_count(out), 2);
  ag_ob_delete(&out);
  ag_ob_delete_as(&crv);
}

TEST(EntryExtend, CodesAndTangentPieces) {
  // A quadratic on [0, 2] from (0, 0) bending up to (2, 1).
  AG_SPLINE *bs = MakeSpline(3, 2, {0, 0, 2, 2}, {0, 0, 0, 1, 0, 0, 2, 1, 0});
  AG_SPLINE *ext = nullptr;
  EXPECT_EQ(ag_extend_crv(bs, 0, -0.0, 1, &ext), -2);
  EXPECT_EQ(ag_extend_crv(bs, 0, -1.0, 1, &ext), -3);
  EXPECT_EQ(ag_extend_crv(bs, 3, 1.0, 1, &ext), -4);
  // Kinds 1 (arc) and 2 (span) start where the curve ends.
  for (int kind : {1, 2}) {
    ASSERT_EQ(ag_extend_crv(bs, kind, 1.0, 1, &ext), 0) << kind;
    double P[3], d[2];
    ag_domain(ext, d);
    EXPECT_EQ(d[0], 2.0);
    ag_eval1_0(d[0], ext, P);
    EXPECT_NEAR(P[0], 2.0, 1e-12);
    EXPECT_NEAR(P[1], 1.0, 1e-12);
    ag_ob_delete_as(&ext);
  }
  AG_SPLINE *circle = TrCircle(1.0);
  EXPECT_EQ(ag_extend_crv(circle, 0, 1.0, 1, &ext), -5);
  ag_ob_delete_as(&circle);
  EXPECT_EQ(ext, nullptr);

  struct Row {
    int end;
    double t0, t1;
    std::vector<double> at, along;  // the joint and the unit tangent there
  } rows[] = {{1, 2, 7, {2, 1, 0}, {1 / sqrt(2.0), 1 / sqrt(2.0), 0}},
              {0, -5, 0, {0, 0, 0}, {1, 0, 0}}};
  for (const Row &r : rows) {
    AG_SPLINE *line = nullptr;
    ASSERT_EQ(ag_crv_end_tan_line(bs, 5.0, r.end, &line), 0);
    double d[2];
    ag_domain(line, d);
    EXPECT_EQ(d[0], r.t0);
    EXPECT_EQ(d[1], r.t1);
    EXPECT_EQ(line->ctype, AG_LINE);
    std::vector<double> joint = EntryEval(line, r.end ? d[0] : d[1]);
    std::vector<double> far = EntryEval(line, r.end ? d[1] : d[0]);
    EXPECT_LT(EntryDist(joint, r.at), 1e-14);
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR((far[i] - joint[i]) * (r.end ? 1 : -1), 5.0 * r.along[i], 1e-12);
    ag_ob_delete_as(&line);
    ASSERT_EQ(ag_extend_crv(bs, 0, 5.0, r.end, &ext), 0);
    ag_domain(ext, d);
    EXPECT_EQ(d[0], r.t0);
    ag_ob_delete_as(&ext);
  }
  AG_SPLINE *line = nullptr;
  EXPECT_EQ(ag_crv_end_tan_line(bs, 0.0, 1, &line), -3);
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  EXPECT_EQ(ag_crv_end_tan_line(srf, 1.0, 1, &line), -4);
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&bs);
}

TEST(EntryExtend, ToFaceBoundaryRefusals) {
  AG_FACE *face = QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_SPLINE *circle = TrCircle(0.25);
  AG_SPLINE *ln = EntryLine({0.2, 0.5, 0}, {0.8, 0.5, 0});
  AG_CURVE *out = nullptr;
  EXPECT_EQ(Ag_extend_crv_face_bnd(circle, face, 1, &out), -3);
  AG_POINT *pt = ag_bld_pnt(3, nullptr);
  EXPECT_EQ(Ag_extend_crv_face_bnd(ln, pt, 1, &out), -5);
  EXPECT_EQ(Ag_extend_crv_face_bnd(pt, face, 1, &out), -3);
  // Both ends of a line inside the square run on to its sides.
  ASSERT_EQ(Ag_extend_crv_face_bnd(ln, face, 2, &out), 0);
  ASSERT_TRUE(out);
  double a[3], b[3];
  ag_crv_get_end_pt(out, 0, a);
  ag_crv_get_end_pt(out, 1, b);
  EXPECT_NEAR(a[0], 0, 1e-3);
  EXPECT_NEAR(b[0], 1, 1e-3);
  EXPECT_NEAR(a[1], 0.5, 1e-3);
  EXPECT_NEAR(b[1], 0.5, 1e-3);
  ag_db_crv(&out);
  // One end only.
  ASSERT_EQ(Ag_extend_crv_face_bnd(ln, face, 1, &out), 0);
  ag_crv_get_end_pt(out, 0, a);
  ag_crv_get_end_pt(out, 1, b);
  EXPECT_NEAR(a[0], 0.2, 1e-9);
  EXPECT_NEAR(b[0], 1, 1e-3);
  ag_db_crv(&out);
  // A line off the face: neither end can be carried on.
  AG_SPLINE *off = EntryLine({0.2, 0.5, 3}, {0.8, 0.5, 3});
  EXPECT_EQ(Ag_extend_crv_face_bnd(off, face, 2, &out), -6);
  EXPECT_EQ(out, nullptr);
  ag_ob_delete_as(&off);
  ag_ob_delete_as(&pt);
  ag_ob_delete_as(&ln);
  ag_ob_delete_as(&circle);
  ag_ob_delete_as(&face);
}

/* The area of a face from the triangles of its tessellation. */
double TrFaceArea(AG_FACE *face) {
  AG_MESH *m = ag_face_tess(face);
  if (!m) return -1;
  double area = 0;
  for (AG_MESHFACE *f = m->face0; f; f = f->next == m->face0 ? nullptr : f->next) {
    AG_MESHVERTEX *c[3];
    if (ag_mface_verts(f, &c[0], &c[1], &c[2]) != 0) continue;
    double u[3], v[3], w[3];
    ag_v_sub(c[1]->coordinates, c[0]->coordinates, u, 3);
    ag_v_sub(c[2]->coordinates, c[0]->coordinates, v, 3);
    ag_v_cross(u, v, w);
    area += 0.5 * ag_v_len(w, 3);
  }
  ag_ob_delete_as(&m);
  return area;
}

TEST(EntryCut, FaceSplitByCurves) {
  AG_FACE *face = QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0});
  AG_SPLINE *across = EntryLine({0.5, -0.5, 0}, {0.5, 1.5, 0});
  AG_LIST *pieces = nullptr;
  ASSERT_EQ(ag_cut_face_by_ob(face, across, &pieces), 2);
  ASSERT_EQ(ag_ob_count(pieces), 2);
  std::vector<double> areas;
  for (int i = 0; i < 2; i++) areas.push_back(TrFaceArea(static_cast<AG_FACE *>(ag_ob_get(pieces, i))));
  std::sort(areas.begin(), areas.end());
  EXPECT_NEAR(areas[0], 0.5, 1e-9);
  EXPECT_NEAR(areas[1], 1.5, 1e-9);
  ag_ob_delete_as(&pieces);

  // Through the dispatcher: a face, and a shell of that one face.
  AG_OB *out = nullptr;
  ASSERT_EQ(ag_trim_obj(face, across, &out), 0);
  EXPECT_EQ(ag_ob_count(out), 2);
  ag_ob_delete(&out);
  AG_SHELL *one = nullptr;
  ASSERT_EQ(ag_ob_to_sh(face, &one), 0);
  ASSERT_EQ(ag_trim_obj(one, across, &out), 0);
  EXPECT_EQ(ag_ob_count(out), 2);
  ag_ob_delete(&out);

  // Refusals in their order.
  AG_SPLINE *miss = EntryLine({5, -1, 0}, {5, 2, 0});
  EXPECT_EQ(ag_cut_face_by_ob(face, miss, &pieces), -9);
  AG_CRVS_LIST *cl = ag_bld_crvl(nullptr);
  EXPECT_EQ(ag_cut_face_by_ob(face, cl, &pieces), -4);
  // A plane through the face's edge y = 0 meets it along that edge only:
  // one curve, but a split along it changes nothing.
  AG_SURFACE *srf = PlanePatch({0, 0, -1}, {1, 0, 0}, {0, 0, 1});
  EXPECT_EQ(ag_cut_face_by_ob(face, srf, &pieces), -9);
  AG_POINT *pt = ag_bld_pnt(3, nullptr);
  EXPECT_EQ(ag_cut_face_by_ob(face, pt, &pieces), -6);
  EXPECT_EQ(ag_cut_face_by_ob(pt, across, &pieces), -8);
  EXPECT_EQ(pieces, nullptr);
  EXPECT_EQ(ag_trim_obj(face, miss, &out), -6);
  EXPECT_EQ(out, nullptr);
  ag_ob_delete_as(&pt);
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&cl);
  ag_ob_delete_as(&miss);
  ag_ob_delete_as(&one);
  ag_ob_delete_as(&across);
  ag_ob_delete_as(&face);
}

TEST(EntryCut, ObjectCutterClasses) {
  AG_SHELL *cube = CubeShell();
  AG_SPLINE *ln = EntryLine({0.5, -1, 0.5}, {0.5, 2, 0.5});
  AG_CURVE *crv = ag_crv_from_bs(EntryLine({0.5, -1, 0.5}, {0.5, 2, 0.5}));
  AG_SURFACE *srf = PlanePatch({-1, -1, 0.5}, {2, -1, 0.5}, {-1, 2, 0.5});
  AG_POINT *pt = ag_bld_pnt(3, nullptr);
  AG_LIST *parts = reinterpret_cast<AG_LIST *>(1);
  // Curves, splines and other classes do not cut: -5, never 0 with nothing.
  EXPECT_EQ(ag_cut_ob(cube, crv, &parts), -5);
  EXPECT_EQ(parts, nullptr);
  EXPECT_EQ(ag_cut_ob(cube, ln, &parts), -5);
  EXPECT_EQ(ag_cut_ob(cube, pt, &parts), -5);
  EXPECT_EQ(ag_cut_ob(pt, srf, &parts), -3);
  EXPECT_EQ(parts, nullptr);
  // A plane through the cube's middle: the two halves, through the
  // dispatcher too.
  ASSERT_EQ(ag_cut_ob(cube, srf, &parts), 0);
  EXPECT_EQ(ag_ob_count(parts), 2);
  ag_ob_delete_as(&parts);
  AG_OB *out = nullptr;
  EXPECT_EQ(ag_trim_obj(cube, srf, &out), 0);
  EXPECT_EQ(ag_ob_count(out), 2);
  ag_ob_delete(&out);
  ag_ob_delete_as(&pt);
  ag_ob_delete_as(&srf);
  ag_ob_delete_as(&crv);
  ag_ob_delete_as(&ln);
  ag_ob_delete_as(&cube);
}

TEST(EntrySurfaces, TriangleSumsAndPlanarFaces) {
  const double P0[3] = {0, 0, 0}, P1[3] = {3, 0, 0}, P2[3] = {0, 2, 0};
  AG_FACE *tri = nullptr;
  ASSERT_EQ(ag_con_srf_3pt(P0, P1, P2, &tri), 0);
  EXPECT_NEAR(TrFaceArea(tri), 3.0, 1e-9);
  // The loop's corners are the three points.
  int corners = 0;
  for (AG_TEDGE *te : FaceEdges(tri)) {
    double d[2];
    ag_domain(te, d);
    std::vector<double> S = EntryEval(te, d[0]);
    corners += EntryDist(S, {0, 0, 0}) < 1e-9 || EntryDist(S, {3, 0, 0}) < 1e-9 ||
               EntryDist(S, {0, 2, 0}) < 1e-9;
  }
  EXPECT_EQ(corners, 3);
  ag_ob_delete_as(&tri);

  AG_SPLINE *a = EntryLine({0, 0, 0}, {1, 0, 0}), *b = EntryLine({0, 0, 0}, {0, 1, 1});
  AG_SPLINE *circle = TrCircle(1.0);
  AG_OB *sum = nullptr;
  ASSERT_EQ(ag_con_srf_sum(a, b, &sum), 0);
  EXPECT_EQ(ag_type(sum), AG_ID_SURFACE);
  ag_ob_delete(&sum);
  ASSERT_EQ(ag_con_srf_sum(circle, b, &sum), 0);
  EXPECT_EQ(ag_type(sum), AG_ID_SHELL);
  ag_ob_delete(&sum);
  AG_POINT *pt = ag_bld_pnt(3, nullptr);
  EXPECT_EQ(ag_con_srf_sum(pt, b, &sum), -3);
  EXPECT_EQ(ag_con_srf_sum(a, pt, &sum), -4);

  AG_FACE *flat = nullptr;
  EXPECT_EQ(ag_con_planar_srf(a, &flat), -4);
  const double there_and_back[9] = {0, 0, 0, 1, 0, 0, 0, 0, 0};
  AG_CURVE *straight = nullptr;
  ASSERT_EQ(ag_con_polyline(3, there_and_back, &straight), 0);
  EXPECT_EQ(ag_con_planar_srf(straight, &flat), -5);
  EXPECT_EQ(ag_con_planar_srf(pt, &flat), -3);
  ASSERT_EQ(ag_con_planar_srf(circle, &flat), 0);
  EXPECT_NEAR(TrFaceArea(flat), AG_PI, 0.1);
  ag_ob_delete_as(&flat);
  ag_ob_delete_as(&straight);
  ag_ob_delete_as(&pt);
  ag_ob_delete_as(&circle);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

}  // namespace
