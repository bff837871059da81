/* test_fil_pair.cpp: the face-pair fillet and the fillets between two
 * faces and along a crease: two perpendicular planes give one exact
 * quarter cylinder with straight curves (cross-sections from A's rail, or
 * from B's with flag 0); offsets that never meet give nothing; the
 * face/face entry with and without trimming, its refusals, the crease
 * entry on concave and convex creases, trimming only around all holes,
 * and the extension past the face that ends first. */
#include <gtest/gtest.h>
#include <math.h>

#include "ag/ag_entry.h"
#include "ag/ag_fil_ff.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_off_srf.h"
#include "ag_test_util.h"
#include "fil_fixtures.h"

namespace {

const double kTol = 0.01, kAngle = 3.0;
const double kSine = 0.05233595624294383;

/* A context on two faces with offsets by the signed radii. */
struct PairCtx {
  AG_FIL_CTX c = {};
  int status = 0;
  PairCtx(AG_FACE *a, AG_FACE *b, double ra, double rb) {
    c.srf_a = a->srf;
    c.srf_b = b->srf;
    c.off_a = ag_off_srf(a->srf, ra, 1, &status);
    c.off_b = ag_off_srf(b->srf, rb, 1, &status);
    c.xtol = 1e-6;
    c.ftol = kTol;
  }
  ~PairCtx() {
    ag_db_xoo_segs(&c.segs);
    ag_db_srf(&c.off_a);
    ag_db_srf(&c.off_b);
  }
};

bool Straight(AG_SPLINE *bs, double tol) {
  if (!bs) return false;
  double t0 = *bs->node0->t, t1 = *bs->noden->t, P0[3] = {0}, P1[3] = {0};
  ag_eval_pt_crv(t0, bs, P0);
  ag_eval_pt_crv(t1, bs, P1);
  for (int k = 1; k < 8; k++) {
    double P[3] = {0}, Q[3];
    const double s = k / 8.0;
    ag_eval_pt_crv(t0 + s * (t1 - t0), bs, P);
    for (int c = 0; c < bs->dim; c++) Q[c] = P0[c] + s * (P1[c] - P0[c]);
    if (ag_v_dist(P, Q, bs->dim) > tol) return false;
  }
  return true;
}

TEST(FilPair, PerpendicularPlanesGiveAnExactQuarterCylinder) {
  for (int flag = 0; flag < 2; flag++) {
    Pair p(kSquare, kSquare);
    // The ball sits in the quadrant y > 0, z > 0: along A's normal (+z)
    // and against B's (-y).
    PairCtx ctx(p.a, p.b, kR, -kR);
    ASSERT_TRUE(ctx.c.off_a && ctx.c.off_b);
    EXPECT_EQ(ag_fil_face_pair(p.a, p.b, &ctx.c, flag, kSine, &ctx.status), 0);
    EXPECT_EQ(ctx.status, 0);
    ASSERT_EQ(ag_xoo_seg_count(ctx.c.segs), 1) << flag;
    AG_XOO_SEG *s = ctx.c.segs;
    for (AG_SPLINE *bs : {s->spine, s->rail_a, s->rail_b, s->pcrv_a, s->pcrv_b})
      EXPECT_TRUE(Straight(bs, 1e-12)) << flag;
    ASSERT_TRUE(s->srf);
    const double u0 = *s->srf->node0->u, u1 = *s->srf->noden->u;
    const double v0 = *s->srf->node0->v, v1 = *s->srf->noden->v;
    // The spine is the line (x, 1, 1); every surface point lies r from it.
    for (int i = 0; i <= 6; i++)
      for (int j = 0; j <= 6; j++)
        EXPECT_NEAR(SpineDist(s->srf, u0 + (u1 - u0) * i / 6, v0 + (v1 - v0) * j / 6), kR, 1e-12);
    // The rails run on the faces, across the whole of them in x.
    double P[3];
    ag_eval_pt_crv(*s->rail_a->node0->t, s->rail_a, P);
    EXPECT_NEAR(P[2], 0.0, 1e-12);
    EXPECT_NEAR(P[1], kR, 1e-12);
    // The cross-section starts at A's rail (z = 0) with flag 1, at B's
    // rail (y = 0) with flag 0.
    ag_eval_srf_pt(0.5 * (u0 + u1), v0, s->srf, P);
    EXPECT_NEAR(flag ? P[2] : P[1], 0.0, 1e-12) << flag;
    // The shared parameter: the surface's u is the spine's.
    EXPECT_DOUBLE_EQ(u0, *s->spine->node0->t);
    EXPECT_DOUBLE_EQ(u1, *s->spine->noden->t);
  }
}

/* The fillet of a capped cylinder's top rim (R = 2 about the z axis, top
 * at z = 4, r = 0.5) between its cap and its side, given in either
 * order: a torus, built exact, not fitted.  Every curve and the surface
 * hold their circles to rounding, far inside the fit tolerance 0.01, and
 * each parameter curve runs on its face under its rail at the same
 * parameter. */
TEST(FilPair, PlaneAndUprightCylinderGiveAnExactTorus) {
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 4}, R = 2, r = 0.5;
  AG_OB *ob = nullptr;
  ASSERT_EQ(ag_con_cylinder(B, T, R, 1, &ob), 0);
  AG_SHELL *sh = static_cast<AG_SHELL *>(ob);
  AG_FACE *cap = nullptr, *side = nullptr;
  for (AG_FACE *f = sh->f;; f = f->next) {
    double P[3], N[3];
    AG_SURFACE *S = f->srf;
    ag_eval2_pt_nrm(0.5 * (*S->node0->u + *S->noden->u), 0.5 * (*S->node0->v + *S->noden->v), S,
                    1, P, N);
    if (fabs(P[2] - 4) < 1e-9) cap = f;
    if (fabs(hypot(P[0], P[1]) - R) < 1e-9) side = f;
    if (f->next == sh->f) break;
  }
  ASSERT_TRUE(cap && side);
  // A convex edge: the ball sits inside, against both outward normals.
  auto off = [&](AG_FACE *f) { return f->flipnorm ? r : -r; };
  for (int order = 0; order < 2; order++)
    for (int flag = 0; flag < 2; flag++) {
      SCOPED_TRACE(testing::Message() << "order " << order << " flag " << flag);
      AG_FACE *a = order ? side : cap, *b = order ? cap : side;
      PairCtx ctx(a, b, off(a), off(b));
      ASSERT_TRUE(ctx.c.off_a && ctx.c.off_b);
      ASSERT_EQ(ag_fil_face_pair(a, b, &ctx.c, flag, kSine, &ctx.status), 0);
      EXPECT_EQ(ctx.status, 0);
      ASSERT_EQ(ag_xoo_seg_count(ctx.c.segs), 1);
      AG_XOO_SEG *s = ctx.c.segs;
      ASSERT_TRUE(s->srf && s->spine && s->rail_a && s->rail_b && s->pcrv_a && s->pcrv_b);
      EXPECT_EQ(s->srf->mu, 2);  // the cylinder's own circle degree
      // The centre circle (R - r at z = 4 - r), the rail on the cap
      // (R - r at z = 4) and the rail on the side (R at z = 4 - r).
      const double rho_cap[2] = {R - r, 4}, rho_side[2] = {R, 4 - r};
      struct Want {
        AG_SPLINE *bs;
        double rho, z;
      } want[3] = {{s->spine, R - r, 4 - r},
                   {s->rail_a, order ? rho_side[0] : rho_cap[0], order ? rho_side[1] : rho_cap[1]},
                   {s->rail_b, order ? rho_cap[0] : rho_side[0], order ? rho_cap[1] : rho_side[1]}};
      const double t0 = *s->spine->node0->t, t1 = *s->spine->noden->t;
      EXPECT_NEAR(t1 - t0, 2 * M_PI * (R - r), 1e-9);  // once round, by the centre's length
      for (int k = 0; k <= 12; k++) {
        const double t = t0 + (t1 - t0) * k / 12;
        for (const Want &w : want) {
          double P[3];
          ASSERT_GE(ag_eval_pt_crv(t, w.bs, P), 0);
          EXPECT_NEAR(hypot(P[0], P[1]), w.rho, 1e-12);
          EXPECT_NEAR(P[2], w.z, 1e-12);
        }
        // Parameter curves under their rails, at the same parameter.
        AG_SPLINE *pc[2] = {s->pcrv_a, s->pcrv_b}, *rail[2] = {s->rail_a, s->rail_b};
        AG_FACE *face[2] = {a, b};
        for (int i = 0; i < 2; i++) {
          double uv[2], P[3], Q[3];
          ASSERT_GE(ag_eval_pt_crv(t, pc[i], uv), 0);
          ASSERT_GE(ag_eval2_0(uv[0], uv[1], face[i]->srf, P), 0);
          ASSERT_GE(ag_eval_pt_crv(t, rail[i], Q), 0);
          EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12) << i;
        }
        // Every point of the surface r from the centre circle.
        const double v0 = *s->srf->node0->v, v1 = *s->srf->noden->v;
        for (int j = 0; j <= 4; j++) {
          double P[3];
          ag_eval_srf_pt(t, v0 + (v1 - v0) * j / 4, s->srf, P);
          EXPECT_NEAR(hypot(hypot(P[0], P[1]) - (R - r), P[2] - (4 - r)), r, 1e-12);
        }
      }
      // The cross-section starts at A's rail with flag 1, at B's with 0.
      double P[3], Q[3];
      ag_eval_srf_pt(t0, *s->srf->node0->v, s->srf, P);
      ag_eval_pt_crv(t0, flag ? s->rail_a : s->rail_b, Q);
      EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12);
    }
  ag_ob_delete(&ob);
}

TEST(FilPair, OffsetsThatNeverMeetGiveNothing) {
  // Two parallel faces 5 apart, each offset by 1 toward the other.
  AG_FACE *a = QuadFace({0, 0, 0}, {4, 0, 0}, {0, 4, 0});
  AG_FACE *b = QuadFace({0, 0, 5}, {0, 4, 5}, {4, 0, 5});
  PairCtx ctx(a, b, kR, kR);
  EXPECT_EQ(ag_fil_face_pair(a, b, &ctx.c, 1, kSine, &ctx.status), -1);
  EXPECT_EQ(ctx.status, 0);
  EXPECT_EQ(ctx.c.segs, nullptr);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

/* The two faces of the corner as lone faces (copies the entries may
 * replace), normals +z and -y unless flipped. */
struct Faces {
  AG_FACE *a, *b;
  explicit Faces(int flip_a = 0, int flip_b = 0, double xa = 4.0) {
    a = QuadFace({0, 0, 0}, {xa, 0, 0}, {0, 4, 0}, flip_a);
    b = QuadFace({0, 0, 0}, {4, 0, 0}, {0, 0, 4}, flip_b);
  }
  ~Faces() {
    ag_ob_delete_as(&a);
    ag_ob_delete_as(&b);
  }
};

/* The corner's faces in one shell, their common edge twinned: A (normal
 * +z) and B patched the other way along x (normal +y), so that their
 * loops run against each other on the x axis; either normal flipped. */
struct Crease {
  AG_SHELL *sh = nullptr;
  AG_FACE *a = nullptr, *b = nullptr;
  AG_TEDGE *te = nullptr;
  Crease(int flip_a, int flip_b) {
    a = QuadFace({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, flip_a);
    b = QuadFace({4, 0, 0}, {0, 0, 0}, {4, 0, 4}, flip_b);
    int err = 0;
    ag_sh_add_face(a, &sh, 0, &err);
    ag_sh_add_face(b, &sh, 0, &err);
    PairTwins(sh);
    for (AG_TEDGE *t : ShellEdges(sh))
      if (t->twin && t->edge) te = t;
  }
  ~Crease() { ag_ob_delete_as(&sh); }
};

AG_FACE *AsFace(AG_OB *ob) { return ob && ob->rec == AG_ID_FACE ? static_cast<AG_FACE *>(ob) : nullptr; }

/* The fillet face's effective normal and face A's at the middle of its
 * rail on A. */
double NormalAgreement(AG_FACE *fil, AG_FACE *a) {
  AG_SURFACE *S = fil->srf;
  const double um = 0.5 * (*S->node0->u + *S->noden->u);
  double P[3], N[3], uv[2] = {0, 0}, Q[3], M[3];
  ag_eval_srf_nrm_d1(um, *S->node0->v, S, P, N);
  if (fil->flipnorm) ag_v_neg(N, N, 3);
  ag_pt_srf_param(a->srf, P, 0, uv);
  ag_eval_srf_nrm_d1(uv[0], uv[1], a->srf, Q, M);
  if (a->flipnorm) ag_v_neg(M, M, 3);
  return ag_v_dot(N, M, 3);
}

TEST(FilFaces, TwoPlanesGiveOneFilletFaceAgreeingWithA) {
  Faces f;
  AG_OB *res = nullptr;
  // A's normal +z toward the ball, B's -y away from it: radii +1, -1.
  ASSERT_EQ(ag_fillet_faces(&f.a, kR, &f.b, -kR, 0, 0, kTol, kAngle, &res), 0);
  AG_FACE *fil = AsFace(res);
  ASSERT_TRUE(fil) << "one fillet face, not a shell";
  for (double v : {0.0, 0.5, 1.0})
    EXPECT_NEAR(SpineDist(fil->srf, 0.5 * (*fil->srf->node0->u + *fil->srf->noden->u),
                          *fil->srf->node0->v + v * (*fil->srf->noden->v - *fil->srf->node0->v)),
                kR, 1e-9);
  EXPECT_NEAR(NormalAgreement(fil, f.a), 1.0, 1e-9);
  EXPECT_EQ(ag_fil_last_report()->code, 0);
  ag_ob_delete(&res);
}

TEST(FilFaces, TrimmingCutsBothFacesAlongTheRails) {
  Faces f;
  AG_OB *res = nullptr;
  const int rc = ag_fillet_faces(&f.a, kR, &f.b, -kR, 1, 0, kTol, kAngle, &res);
  ASSERT_EQ(rc, 0);
  ASSERT_TRUE(f.a && f.b && res);
  // A keeps y in [1, 4] (its rail at y = 1), B keeps z in [1, 4].
  double area = 0, err = 0;
  ag_face_area(f.a, 1e-9, 1e-9, &area, &err);
  EXPECT_NEAR(area, 4.0 * 3.0, 1e-6);
  ag_face_area(f.b, 1e-9, 1e-9, &area, &err);
  EXPECT_NEAR(area, 4.0 * 3.0, 1e-6);
  AG_FACE *fil = AsFace(res);
  ASSERT_TRUE(fil);
  EXPECT_GT(NormalAgreement(fil, f.a), 0.99);
  ag_ob_delete(&res);
}

TEST(FilFaces, RadiusOfExactlyTwiceTheToleranceIsRefused) {
  Faces f;
  AG_OB *res = reinterpret_cast<AG_OB *>(&f);  // must be cleared
  EXPECT_EQ(ag_fillet_faces(&f.a, 2 * kTol, &f.b, -kR, 0, 0, kTol, kAngle, &res), -1);
  EXPECT_EQ(res, nullptr);
  EXPECT_EQ(ag_fillet_faces(&f.a, kR, &f.b, kR, 0, 0, kTol, kAngle, nullptr), -1);
  EXPECT_EQ(ag_fillet_faces(&f.a, kR, &f.b, kR, 0, 0, 0.0, kAngle, &res), -1);
  EXPECT_EQ(ag_fil_last_report()->stage, AG_FIL_STAGE_INPUT);
  // The crease entry on such an edge.
  Crease c(0, 0);
  ASSERT_TRUE(c.te);
  EXPECT_EQ(ag_fillet_edges(c.te, 2 * kTol, 0, 0, kTol, kAngle, &res), -1);
  EXPECT_EQ(ag_fillet_edges(c.te, -kR, 0, 0, kTol, kAngle, &res), -1);
  EXPECT_EQ(ag_fillet_edges(nullptr, kR, 0, 0, kTol, kAngle, &res), -1);
}

TEST(FilFaces, CreaseFilletFindsItsSideFromTheBend) {
  // Normals into the quadrant y > 0, z > 0: the material lies round it (a
  // concave crease); normals out of it: the material is the quadrant (a
  // convex crease).  Either way the ball runs along (x, 1, 1), on the
  // normals' side for the concave crease and against them for the convex.
  struct Row {
    const char *name;
    int flip_a, flip_b;
  } rows[] = {{"concave", 0, 0}, {"convex", 1, 1}};
  for (const Row &r : rows) {
    Crease c(r.flip_a, r.flip_b);
    AG_TEDGE *te = c.te;
    ASSERT_TRUE(te) << r.name;
    AG_OB *res = nullptr;
    ASSERT_EQ(ag_fillet_edges(te, kR, 0, 0, kTol, kAngle, &res), 0) << r.name;
    AG_FACE *fil = AsFace(res);
    ASSERT_TRUE(fil) << r.name;
    const double um = 0.5 * (*fil->srf->node0->u + *fil->srf->noden->u);
    const double vm = 0.5 * (*fil->srf->node0->v + *fil->srf->noden->v);
    EXPECT_NEAR(SpineDist(fil->srf, um, vm), kR, 1e-9) << r.name;
    double P[3];
    ag_eval_srf_pt(um, vm, fil->srf, P);
    EXPECT_GT(P[1], 0.0) << r.name;
    EXPECT_GT(P[2], 0.0) << r.name;
    ag_ob_delete(&res);
  }
}

TEST(FilFaces, FacesOfAShellAreTrimmedOnlyAroundAllTheirHoles) {
  // Both faces have a neighbour (each other) and open rails: neither is
  // trimmed (both deleted, taken out of their shell); the fillet still
  // comes back.
  Crease c(0, 0);
  ASSERT_EQ(ag_face_has_nbr(c.a), 1);
  AG_OB *res = nullptr;
  EXPECT_EQ(ag_fillet_faces(&c.a, kR, &c.b, kR, 1, 0, kTol, kAngle, &res), 3);
  EXPECT_EQ(c.a, nullptr);
  EXPECT_EQ(c.b, nullptr);
  EXPECT_TRUE(res);
  EXPECT_EQ(c.sh->f, nullptr);
  ag_ob_delete(&res);
}

TEST(FilFaces, ExtensionCarriesTheFilletPastTheShorterFace) {
  // A ends at x = 3, B runs to x = 4: the extension continues the fillet
  // against a wall at A's end.
  Faces f(0, 0, 3.0);
  AG_OB *res = nullptr;
  ASSERT_EQ(ag_fillet_faces(&f.a, kR, &f.b, -kR, 0, 1, kTol, kAngle, &res), 0);
  AG_FACE *fil = AsFace(res);
  ASSERT_TRUE(fil);
  AG_SURFACE *S = fil->srf;
  double P[3], Q[3];
  ag_eval_srf_pt(*S->node0->u, *S->node0->v, S, P);
  ag_eval_srf_pt(*S->noden->u, *S->node0->v, S, Q);
  double dist = 0;
  ag_tol_dist(&dist);
  // The extended fillet reaches past A's end along B.
  EXPECT_GT(fmax(P[0], Q[0]), 3.0 + dist);
  // Where the extension meets the fillet there is no gap: every point
  // still lies r from the spine line near the joint.
  for (double x = 2.9; x <= 3.1; x += 0.05) {
    double uv[2] = {0, 0}, X[3] = {x, kR, 0};
    ag_pt_srf_param(S, X, 0, uv);
    double Y[3];
    ag_eval_srf_pt(uv[0], uv[1], S, Y);
    EXPECT_LE(ag_v_dist(X, Y, 3), dist) << x;
  }
  ag_ob_delete(&res);
}

TEST(FilFaces, ARadiusPastTheCurvatureFoldsAndIsReported) {
  // The inside of a pipe of radius 0.5 along x, and a plane across it at
  // x = 2: a ball of radius 1 inside the pipe would need the pipe's wall
  // offset by 1 toward the axis, which folds it over onto the far side.
  const double A[3] = {0, 0, 0}, B[3] = {4, 0, 0};
  int st = 0;
  AG_SURFACE *cyl = ag_srf_cylinder(A, B, 0.5, &st);
  ASSERT_TRUE(cyl);
  double P[3], N[3], R[3];
  ag_srf_mid_nrm(cyl, P, N);
  ag_v_sub(P, A, R, 3);
  // Toward the axis along the surface normal (radial, so the axial part
  // of R does not count).
  const double rc = ag_v_dot(R, N, 3) > 0 ? -1.0 : 1.0;
  AG_FACE *c = ag_face_from_srf(cyl);
  AG_FACE *p = QuadFace({2, -2, -2}, {2, 2, -2}, {2, -2, 2});  // normal +x
  AG_OB *res = nullptr;
  EXPECT_EQ(ag_fillet_faces(&c, rc, &p, -1.0, 0, 0, kTol, kAngle, &res), -2);
  EXPECT_EQ(res, nullptr);
  const AG_FIL_REPORT *rep = ag_fil_last_report();
  EXPECT_EQ(rep->code, -2);
  EXPECT_EQ(rep->stage, AG_FIL_STAGE_FOLD) << ag_fil_stage_name(rep->stage);
  EXPECT_EQ(rep->face, 1);
  EXPECT_EQ(fabs(rep->radius), 1.0);
  ag_ob_delete_as(&c);
  ag_ob_delete_as(&p);
}

}  // namespace
