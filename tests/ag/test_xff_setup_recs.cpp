/* test_xff_setup_recs.cpp: the crossing records the face/face set-up
 * makes carry, on each face of the pair, parameters whose surface point is
 * the crossing.  Every closed-form pair, the cut, the segment walk and the
 * booleans read (u, v) from these records; a record naming the point on
 * the other face of a tedge pair (a box edge's twin, found along the
 * edge its twin holds) sends them elsewhere.  Placements of planes against
 * cylinders, cones, spheres and tori (planes along the axis and across
 * it), quadrics against each other, and a bicubic face, each in both orders
 * and with either shell turned inside out, through the single face pair
 * entry's set-up and through the booleans' whole-shell set-up. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_tefx.h"
#include "ag/ag_xff.h"
#include "ag/ag_xff_segs.h"
#include "ag/ag_xss.h"
#include "bool_fixtures.h"

namespace {

const double kO[3] = {0, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};

/* What the check of a set-up found. */
struct RecGap {
  int recs = 0;      /* crossing records checked */
  int off = 0;       /* of those, with a side farther than the tolerance */
  double worst = 0;  /* the largest distance of a side's point */
  int foreign = 0;   /* records naming a tedge of another face */
  int failed = 0;    /* set-ups ending with a nonzero status */
  std::string first; /* the first record off */
};

const double kRecTol = 1e-6;

/* Every record of every face pair in the holder: (u, v) on each side
 * against the record's point, and its tedges on their side's face. */
void RecCheckHolder(AG_FFX_HOLDER *holder, RecGap *g) {
  AG_FFXD_NODE *n = holder ? holder->head : nullptr;
  if (n) do {
      for (AG_FFSEG *s = n->segs; s; s = s->next == n->segs ? nullptr : s->next) {
        g->recs++;
        double PA[3], PB[3];
        ASSERT_GE(ag_eval_srf_pt(s->uvA[0], s->uvA[1], n->fA->srf, PA), 0);
        ASSERT_GE(ag_eval_srf_pt(s->uvB[0], s->uvB[1], n->fB->srf, PB), 0);
        const double d = fmax(ag_v_dist(PA, s->P, 3), ag_v_dist(PB, s->P, 3));
        g->worst = fmax(g->worst, d);
        if (d > kRecTol) {
          if (!g->off) {
            char b[256];
            snprintf(b, sizeof b,
                     "surfaces %d/%d, code %d at (%.6g, %.6g, %.6g): A (%.6g, %.6g) off %.3g, "
                     "B (%.6g, %.6g) off %.3g",
                     ag_srf_type(n->fA->srf), ag_srf_type(n->fB->srf), s->code, s->P[0], s->P[1],
                     s->P[2], s->uvA[0], s->uvA[1], ag_v_dist(PA, s->P, 3), s->uvB[0],
                     s->uvB[1], ag_v_dist(PB, s->P, 3));
            g->first = b;
          }
          g->off++;
        }
        if ((s->teA && ag_te_face(s->teA) != n->fA) || (s->teB && ag_te_face(s->teB) != n->fB))
          g->foreign++;
      }
      n = n->next;
    } while (n && n != holder->head);
}

/* The single pair entry's set-up of (fa, fb) up to the closed forms:
 * crossings both ways, their segment nodes and the crossing pieces. */
void RecCheckPair(AG_FACE *fa, AG_FACE *fb, RecGap *g) {
  AG_TEFX *la = ag_bld_tefx(nullptr), *lb = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = ag_bld_holder(nullptr);
  ASSERT_TRUE(la && lb && holder);
  int status = 0, counter = 0;
  ag_tef_get_data(fa, fb, 0, 0, 1, la, &status);
  if (!status) ag_tef_get_data(fb, fa, 0, 0, 1, lb, &status);
  if (!status) {
    ag_tef_link_ends(la, lb);
    AG_XFF_SEGS_FAIL fail = {0, 0, 0};
    if (ag_xff_segs_ex(la, lb, &counter, holder, 0, &fail)) status = 1;
  }
  if (!status) {
    ag_xff_prune_segs(&holder->head);
    ag_tef_cross_segs(la, lb, &counter, holder, 0, &status);
    if (!status) ag_tef_cross_segs(lb, la, &counter, holder, 1, &status);
  }
  if (status) g->failed++;
  RecCheckHolder(holder, g);
  ag_db_tefx(&la);
  ag_db_tefx(&lb);
  ag_db_holder(&holder);
}

/* The booleans' set-up of two shells: every tedge pair served on both
 * sides. */
void RecCheckShells(AG_SHELL *A, AG_SHELL *B, RecGap *g) {
  AG_TEFX *la = ag_bld_tefx(nullptr), *lb = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = ag_bld_holder(nullptr);
  ASSERT_TRUE(la && lb && holder);
  int status = 0, counter = 0;
  ag_tef_get_data(A, B, 1e-6, 0, 0, la, &status);
  if (!status) ag_tef_get_data(B, A, 1e-6, 0, 0, lb, &status);
  AG_XFF_SEGS_FAIL fail = {0, 0, 0};
  if (!status && ag_xff_segs_ex(la, lb, &counter, holder, 1, &fail)) status = 1;
  if (status) g->failed++;
  RecCheckHolder(holder, g);
  ag_db_tefx(&la);
  ag_db_tefx(&lb);
  ag_db_holder(&holder);
}

AG_SHELL *Turned(AG_SHELL *sh, const double *ax, double a) {
  if (sh && a != 0) ag_rotate(sh, kO, ax, a);
  return sh;
}

struct RecRow {
  const char *name;
  AG_SHELL *(*a)();
  AG_SHELL *(*b)();
};

const double kZlo[3] = {0, 0, -3}, kZhi[3] = {0, 0, 3};

const RecRow kRecRows[] = {
    // The box's face y = -0.3 holds two rulings of the cylinder, its
    // faces z = 0.3 and 2.5 cut it across the axis.
    {"cylinder and planes along and across its axis",
     [] { return Turned(BoolCylinder(kZlo, kZhi, 0.6), kZ, 25); },
     [] { return BoolBox(-3, -0.3, 0.3, 3, 3, 2.5); }},
    {"cylinder and a plane along its axis through it",
     [] { return BoolCylinder(kZlo, kZhi, 0.6); }, [] { return BoolBox(-3, 0, -1, 3, 3, 1); }},
    {"cone and planes along and across its axis",
     [] { return Turned(BoolCone(kZlo, kZhi, 1.5), kZ, 25); },
     [] { return BoolBox(-3, -0.3, 0.3, 3, 3, 2.5); }},
    {"cone and a tilted plane", [] { return BoolCone(kZlo, kZhi, 1.5); },
     [] { return Turned(BoolBox(-3, -3, 0.2, 3, 3, 4), kY, 30); }},
    {"sphere and a box corner", [] { return BoolSphere(kO, 4.0); },
     [] { return BoolBox(0, 0, 0, 10, 10, 10); }},
    {"sphere and planes off its centre", [] { return BoolSphere(kO, 1.0); },
     [] { return BoolBox(0.3, -0.2, -0.5, 6, 3, 6); }},
    {"torus and planes along and across its axis", [] { return Turned(BoolTorus(2, 0.5), kZ, 25); },
     [] { return BoolBox(-3, -0.3, 0.2, 3, 3, 3); }},
    {"cylinders of one radius crossing",
     [] {
       const double B[3] = {-2, 0, 0}, T[3] = {2, 0, 0};
       return BoolCylinder(B, T, 1.0);
     },
     [] {
       const double B[3] = {0, -2, 0}, T[3] = {0, 2, 0};
       return BoolCylinder(B, T, 1.0);
     }},
    {"sphere and a cylinder through it", [] { return BoolSphere(kO, 1.0); },
     [] {
       const double B[3] = {-3, 0.2, 0}, T[3] = {3, 0.2, 0};
       return BoolCylinder(B, T, 0.6);
     }},
    {"cone in a cylinder",
     [] {
       const double B[3] = {0, 0, 0}, T[3] = {0, 0, 2};
       return BoolCone(B, T, 1.0);
     },
     [] {
       const double B[3] = {0, 0, -1}, T[3] = {0, 0, 3};
       return BoolCylinder(B, T, 0.5);
     }},
    {"bicubic slab and a box", [] { return BoolSlab(kO); },
     [] { return BoolBox(0.3, -1, -1, 0.7, 2, 3); }},
};

}  // namespace

TEST(XffSetupRecs, EveryCrossingNamesItsPointOnBothFaces) {
  // Every face pair of the two shells in both orders, with neither, the
  // first or the second shell turned inside out; and the two shells
  // through the booleans' set-up in both orders.
  for (const RecRow &r : kRecRows)
    for (int flip = 0; flip < 3; flip++) {
      SCOPED_TRACE(std::string(r.name) + (flip == 0 ? "" : flip == 1 ? ", A turned" : ", B turned"));
      AG_SHELL *A = r.a(), *B = r.b();
      ASSERT_TRUE(A && B);
      if (flip == 1) ag_sh_flip(A);
      if (flip == 2) ag_sh_flip(B);
      RecGap g;
      for (AG_FACE *fa = A->f; fa; fa = fa->next == A->f ? nullptr : fa->next)
        for (AG_FACE *fb = B->f; fb; fb = fb->next == B->f ? nullptr : fb->next) {
          RecCheckPair(fa, fb, &g);
          RecCheckPair(fb, fa, &g);
        }
      RecGap s;
      RecCheckShells(A, B, &s);
      RecCheckShells(B, A, &s);
      printf("%s%s: pairs %d records, worst %.3g; shells %d records, worst %.3g\n", r.name,
             flip == 0 ? "" : flip == 1 ? " (A turned)" : " (B turned)", g.recs, g.worst, s.recs,
             s.worst);
      EXPECT_GT(g.recs, 0);
      EXPECT_GT(s.recs, 0);
      EXPECT_EQ(g.failed, 0);
      EXPECT_EQ(s.failed, 0);
      EXPECT_EQ(g.off, 0) << g.first;
      EXPECT_EQ(s.off, 0) << s.first;
      EXPECT_EQ(g.foreign, 0);
      EXPECT_EQ(s.foreign, 0);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
}

namespace {

/* ------------------------------------------------------------------------
 * A cylinder against planes, every record checked against the geometry
 * worked out here: the cylinder of radius 0.6 about the z axis, z in
 * [-3, 3], and a box whose face y = c runs along the axis (inside, through,
 * at and beyond the radius, the box on either side) or whose faces z = 0.3
 * and 2.5 cut it across, or turned so that its face is tilted.  The whole
 * set-up is then turned as a body; the truth turns with it.
 * ------------------------------------------------------------------------ */
const double kCpR = 0.6, kCpZ0 = 0.3, kCpZ1 = 2.5;

/* v turned by deg degrees about the unit axis ax (Rodrigues). */
void CpTurn(const double *ax, double deg, const double *v, double *out) {
  const double a = deg * AG_PI / 180.0, c = cos(a), s = sin(a);
  const double d = ax[0] * v[0] + ax[1] * v[1] + ax[2] * v[2];
  const double x[3] = {ax[1] * v[2] - ax[2] * v[1], ax[2] * v[0] - ax[0] * v[2],
                       ax[0] * v[1] - ax[1] * v[0]};
  for (int i = 0; i < 3; i++) out[i] = v[i] * c + x[i] * s + ax[i] * d * (1.0 - c);
}

/* The turn of the whole set-up. */
struct CpFrame {
  const char *name;
  double ax[3];
  double deg;
  double seam; /* the cylinder alone turned about its own axis first */
};

const CpFrame kCpFrames[] = {
    {"", {0, 0, 1}, 0, 0},
    {", seam turned 25 degrees", {0, 0, 1}, 0, 25},
    {", seam turned 200 degrees", {0, 0, 1}, 0, 200},
    {", axis along y", {1, 0, 0}, 90, 0},
    {", turned 37 degrees about (1, 1, 1)", {0.5773502691896258, 0.5773502691896258,
                                             0.5773502691896258}, 37, 60},
};

/* A placement: the box, and the crossings of its face y = c (when it has
 * one along the axis) with the cylinder's side, in the untransformed
 * set-up. */
struct CpRow {
  const char *name;
  double box[6];
  double tilt;   /* the box turned about the y axis through the origin */
  int along;     /* the box's face y = box[1] (1) or y = box[4] (2) runs along the axis */
};

const CpRow kCpRows[] = {
    {"planes across the axis", {-3, -3, kCpZ0, 3, 3, kCpZ1}, 0, 0},
    {"plane along the axis inside the radius", {-3, -0.3, kCpZ0, 3, 3, kCpZ1}, 0, 1},
    {"plane along the axis inside the radius, box toward the axis", {-3, -3, kCpZ0, 3, -0.3, kCpZ1}, 0, 2},
    {"plane through the axis", {-3, 0, kCpZ0, 3, 3, kCpZ1}, 0, 1},
    {"plane along the axis at the radius", {-3, -kCpR, kCpZ0, 3, 3, kCpZ1}, 0, 1},
    {"plane along the axis at the radius, box outside", {-3, -3, kCpZ0, 3, -kCpR, kCpZ1}, 0, 2},
    {"plane along the axis beyond the radius", {-3, -0.8, kCpZ0, 3, 3, kCpZ1}, 0, 1},
    {"plane along the axis beyond the radius, box outside", {-3, -3, kCpZ0, 3, -0.8, kCpZ1}, 0, 2},
    {"planes tilted 30 degrees", {-3, -3, kCpZ0, 3, 3, 4}, 30, 0},
};

/* The plane of a face whose surface is one flat bilinear span: its
 * corner, edges and domain, read from the control points. */
struct CpPlane {
  double P00[3], Eu[3], Ev[3], d[4];
};

int CpPlaneOf(AG_SURFACE *S, CpPlane *p) {
  if (!S || S->mu != 1 || S->mv != 1 || S->nu != 1 || S->nv != 1 || S->ratu || S->ratv)
    return 0;
  const AG_SNODE *n0 = S->node0, *nu = n0->unext, *nv = n0->vnext;
  if (!nu || !nv) return 0;
  for (int i = 0; i < 3; i++) {
    p->P00[i] = n0->Pw[i];
    p->Eu[i] = nu->Pw[i] - n0->Pw[i];
    p->Ev[i] = nv->Pw[i] - n0->Pw[i];
  }
  p->d[0] = *n0->u;
  p->d[1] = *n0->v;
  p->d[2] = *S->noden->u;
  p->d[3] = *S->noden->v;
  return 1;
}

/* The parameters of P's foot on the plane and its distance from it. */
double CpPlaneUv(const CpPlane &p, const double *P, double *uv) {
  double w[3];
  for (int i = 0; i < 3; i++) w[i] = P[i] - p.P00[i];
  const double a = ag_v_dot(p.Eu, p.Eu, 3), b = ag_v_dot(p.Eu, p.Ev, 3),
               c = ag_v_dot(p.Ev, p.Ev, 3), e = ag_v_dot(p.Eu, w, 3), f = ag_v_dot(p.Ev, w, 3);
  const double det = a * c - b * b, s = (c * e - b * f) / det, t = (a * f - b * e) / det;
  uv[0] = p.d[0] + s * (p.d[2] - p.d[0]);
  uv[1] = p.d[1] + t * (p.d[3] - p.d[1]);
  double F[3];
  for (int i = 0; i < 3; i++) F[i] = p.P00[i] + s * p.Eu[i] + t * p.Ev[i];
  return ag_v_dist(F, P, 3);
}

/* What the check of one placement found. */
struct CpGap {
  int recs = 0, along = 0;
  double uv = 0;     /* largest distance, on a plane, of the recorded (u, v) from P's */
  double pln = 0;    /* largest distance of a record's point from a plane side */
  double cyl = 0;    /* largest |distance from the axis - r| on the cylinder's side */
  double inside = 0; /* largest distance outside the faces' extents */
  double truth = 0;  /* along-axis pair: largest distance of a record from the exact crossings */
  double missed = 0; /* along-axis pair: largest distance of an exact crossing from the records */
  int failed = 0;
  std::string worst;
};

struct CpTruth {
  double ax[3], deg;      /* the body turn */
  double axis_pt[3], axis_dir[3];
  double lo[3], hi[3];    /* the box, untransformed */
  double tilt;
  std::vector<std::array<double, 3>> along; /* exact crossings of the along-axis pair */
  AG_FACE *cyl = nullptr, *face = nullptr;  /* the cylinder's side, the along-axis face */
  std::vector<AG_FACE *> box;               /* the box's faces */
};

/* P carried back into the untransformed set-up (and the box's tilt). */
void CpBack(const CpTruth &t, const double *P, double *Q, int untilt) {
  CpTurn(t.ax, -t.deg, P, Q);
  if (untilt && t.tilt != 0) {
    const double y[3] = {0, 1, 0};
    double R[3];
    CpTurn(y, -t.tilt, Q, R);
    ag_v_copy(R, Q, 3);
  }
}

void CpCheckSide(const CpTruth &t, AG_FACE *f, const double *uv, const double *P, CpGap *g,
                 const char *side) {
  CpPlane pl;
  double Q[3];
  if (f == t.cyl) {
    CpBack(t, P, Q, 0);
    g->cyl = fmax(g->cyl, fabs(hypot(Q[0], Q[1]) - kCpR));
    g->inside = fmax(g->inside, fmax(-3 - Q[2], Q[2] - 3));
    double S[3];
    if (ag_eval_srf_pt(uv[0], uv[1], f->srf, S) >= 0)
      g->uv = fmax(g->uv, ag_v_dist(S, P, 3));
    else
      g->failed++;
  } else if (CpPlaneOf(f->srf, &pl)) {
    double w[2];
    const double off = CpPlaneUv(pl, P, w);
    double F[3];
    const double s = (uv[0] - pl.d[0]) / (pl.d[2] - pl.d[0]), r = (uv[1] - pl.d[1]) / (pl.d[3] - pl.d[1]);
    for (int i = 0; i < 3; i++) F[i] = pl.P00[i] + s * pl.Eu[i] + r * pl.Ev[i];
    const double d = ag_v_dist(F, P, 3);
    if (d > g->uv) {
      char b[200];
      snprintf(b, sizeof b, "%s at (%.9g, %.9g, %.9g): (u, v) (%.9g, %.9g), its point's (%.9g, %.9g)",
               side, P[0], P[1], P[2], uv[0], uv[1], w[0], w[1]);
      g->worst = b;
    }
    g->uv = fmax(g->uv, d);
    g->pln = fmax(g->pln, off);
    // A box face: inside the box; a cap: inside its disc.
    const bool on_box = std::find(t.box.begin(), t.box.end(), f) != t.box.end();
    CpBack(t, P, Q, on_box);
    if (on_box)
      for (int i = 0; i < 3; i++)
        g->inside = fmax(g->inside, fmax(t.lo[i] - Q[i], Q[i] - t.hi[i]));
    else
      g->inside = fmax(g->inside, hypot(Q[0], Q[1]) - kCpR);
  } else {
    g->failed++;
  }
}

void CpCheckHolder(const CpTruth &t, AG_FFX_HOLDER *holder, CpGap *g) {
  AG_FFXD_NODE *n = holder ? holder->head : nullptr;
  if (n) do {
      const bool along = (n->fA == t.face && n->fB == t.cyl) || (n->fA == t.cyl && n->fB == t.face);
      for (AG_FFSEG *s = n->segs; s; s = s->next == n->segs ? nullptr : s->next) {
        g->recs++;
        CpCheckSide(t, n->fA, s->uvA, s->P, g, "A");
        CpCheckSide(t, n->fB, s->uvB, s->P, g, "B");
        if (!along) continue;
        g->along++;
        double best = HUGE_VAL;
        for (const auto &x : t.along) best = fmin(best, ag_v_dist(x.data(), s->P, 3));
        g->truth = fmax(g->truth, best);
      }
      n = n->next;
    } while (n && n != holder->head);
}

/* Every exact crossing of the along-axis pair among the records. */
void CpCheckFound(const CpTruth &t, AG_FFX_HOLDER *holder, CpGap *g) {
  for (const auto &x : t.along) {
    double best = HUGE_VAL;
    AG_FFXD_NODE *n = holder ? holder->head : nullptr;
    if (n) do {
        if ((n->fA == t.face && n->fB == t.cyl) || (n->fA == t.cyl && n->fB == t.face))
          for (AG_FFSEG *s = n->segs; s; s = s->next == n->segs ? nullptr : s->next)
            best = fmin(best, ag_v_dist(x.data(), s->P, 3));
        n = n->next;
      } while (n && n != holder->head);
    g->missed = fmax(g->missed, best);
  }
}

/* The single pair entry's set-up of (fa, fb), as RecCheckPair. */
AG_FFX_HOLDER *CpPairSetup(AG_FACE *fa, AG_FACE *fb, AG_TEFX **la, AG_TEFX **lb, int *status) {
  *la = ag_bld_tefx(nullptr);
  *lb = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = ag_bld_holder(nullptr);
  int counter = 0;
  *status = !*la || !*lb || !holder;
  if (!*status) ag_tef_get_data(fa, fb, 0, 0, 1, *la, status);
  if (!*status) ag_tef_get_data(fb, fa, 0, 0, 1, *lb, status);
  if (!*status) {
    ag_tef_link_ends(*la, *lb);
    AG_XFF_SEGS_FAIL fail = {0, 0, 0};
    if (ag_xff_segs_ex(*la, *lb, &counter, holder, 0, &fail)) *status = 1;
  }
  if (!*status) {
    ag_xff_prune_segs(&holder->head);
    ag_tef_cross_segs(*la, *lb, &counter, holder, 0, status);
    if (!*status) ag_tef_cross_segs(*lb, *la, &counter, holder, 1, status);
  }
  return holder;
}

}  // namespace

TEST(XffSetupRecs, CylinderAgainstPlanesRecordsTheExactCrossings) {
  const double kO3[3] = {0, 0, 0}, kZ3[3] = {0, 0, 1}, kY3[3] = {0, 1, 0};
  for (const CpFrame &fr : kCpFrames)
    for (const CpRow &r : kCpRows) {
      SCOPED_TRACE(std::string(r.name) + fr.name);
      const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
      AG_SHELL *C = BoolCylinder(B, T, kCpR);
      AG_SHELL *X = BoolBox(r.box[0], r.box[1], r.box[2], r.box[3], r.box[4], r.box[5]);
      ASSERT_TRUE(C && X);
      CpTruth t;
      ag_v_copy(fr.ax, t.ax, 3);
      t.deg = fr.deg;
      t.tilt = r.tilt;
      for (int i = 0; i < 3; i++) {
        t.lo[i] = r.box[i];
        t.hi[i] = r.box[3 + i];
      }
      // The along-axis face, found before any turn: its box flat in y at c.
      const double c = r.along == 2 ? r.box[4] : r.box[1];
      for (AG_FACE *f = X->f; f && r.along; f = f->next == X->f ? nullptr : f->next) {
        double lo[3], hi[3];
        if (ag_box_get(f, lo, hi) == 0 && fabs(lo[1] - c) < 1e-12 && fabs(hi[1] - c) < 1e-12)
          t.face = f;
      }
      for (AG_FACE *f = C->f; f; f = f->next == C->f ? nullptr : f->next)
        if (ag_srf_type(f->srf) == AG_SRF_CYLINDER) t.cyl = f;
      for (AG_FACE *f = X->f; f; f = f->next == X->f ? nullptr : f->next) t.box.push_back(f);
      ASSERT_TRUE(t.cyl);
      ASSERT_TRUE(t.face || !r.along);
      // The along-axis face meets the side where the box's edges z = z0, z1
      // cross the rulings y = c: two points each inside the radius, one at it.
      if (r.along && fabs(c) <= kCpR) {
        const double x = sqrt(fmax(0.0, kCpR * kCpR - c * c));
        for (double z : {kCpZ0, kCpZ1})
          for (double s : {-1.0, 1.0}) {
            std::array<double, 3> p = {s * x, c, z}, q;
            CpTurn(fr.ax, fr.deg, p.data(), q.data());
            if (x > 0 || s > 0) t.along.push_back(q);
          }
      }
      if (fr.seam != 0) ag_rotate(C, kO3, kZ3, fr.seam);
      if (r.tilt != 0) ag_rotate(X, kO3, kY3, r.tilt);
      if (fr.deg != 0) {
        ag_rotate(C, kO3, fr.ax, fr.deg);
        ag_rotate(X, kO3, fr.ax, fr.deg);
      }
      CpGap g;
      for (int order = 0; order < 2; order++)
        for (AG_FACE *fa = C->f; fa; fa = fa->next == C->f ? nullptr : fa->next)
          for (AG_FACE *fb = X->f; fb; fb = fb->next == X->f ? nullptr : fb->next) {
            AG_TEFX *la, *lb;
            int status = 0;
            AG_FFX_HOLDER *h = order ? CpPairSetup(fb, fa, &la, &lb, &status)
                                     : CpPairSetup(fa, fb, &la, &lb, &status);
            if (status) g.failed++;
            CpCheckHolder(t, h, &g);
            if ((fa == t.cyl && fb == t.face)) CpCheckFound(t, h, &g);
            ag_db_tefx(&la);
            ag_db_tefx(&lb);
            ag_db_holder(&h);
          }
      // The booleans' set-up of the two shells, both ways.
      for (int order = 0; order < 2; order++) {
        AG_TEFX *la = ag_bld_tefx(nullptr), *lb = ag_bld_tefx(nullptr);
        AG_FFX_HOLDER *h = ag_bld_holder(nullptr);
        ASSERT_TRUE(la && lb && h);
        AG_SHELL *P = order ? X : C, *Q = order ? C : X;
        int status = 0, counter = 0;
        ag_tef_get_data(P, Q, 1e-6, 0, 0, la, &status);
        if (!status) ag_tef_get_data(Q, P, 1e-6, 0, 0, lb, &status);
        AG_XFF_SEGS_FAIL fail = {0, 0, 0};
        if (!status && ag_xff_segs_ex(la, lb, &counter, h, 1, &fail)) status = 1;
        if (status) g.failed++;
        CpCheckHolder(t, h, &g);
        ag_db_tefx(&la);
        ag_db_tefx(&lb);
        ag_db_holder(&h);
      }
      printf("%s%s: %d records (%d along), uv %.3g, plane %.3g, cylinder %.3g, outside %.3g, truth %.3g, missed %.3g\n",
             r.name, fr.name, g.recs, g.along, g.uv, g.pln, g.cyl, g.inside, g.truth, g.missed);
      EXPECT_EQ(g.failed, 0);
      EXPECT_LE(g.uv, kRecTol) << g.worst;
      EXPECT_LE(g.pln, kRecTol);
      EXPECT_LE(g.cyl, kRecTol);
      EXPECT_LE(g.inside, kRecTol);
      EXPECT_LE(g.truth, kRecTol);
      EXPECT_LE(g.missed, kRecTol);
      if (r.along && fabs(c) > kCpR) {
        EXPECT_EQ(g.along, 0);
      }
      ag_ob_delete_as(&C);
      ag_ob_delete_as(&X);
    }
}

namespace {

/* A placement of the box of the record test against the cylinder, with
 * what each boolean of (cylinder, box) must give: volumes worked out from
 * the disc's segment cut off by the line y = c, 2.2 high. */
struct CbRow {
  const char *name;
  double c;      /* the box's face y = c along the axis */
  int below;     /* the box lies on y <= c (else y >= c) */
  int pieces[3]; /* of the union, intersection and difference; 0: empty;
                    -1: the cylinder itself (a shell equal to it, or
                    nothing for the caller to settle) */
  int pinched;   /* the union's two pieces touch along the ruling: a shell,
                    a failure naming its stage, or nothing (the shells only
                    touch; the caller settles them) */
};

const CbRow kCbRows[] = {
    {"plane inside the radius", -0.3, 0, {1, 1, 1}, 0},
    {"plane inside the radius, box toward the axis", -0.3, 1, {1, 1, 1}, 0},
    {"plane through the axis", 0.0, 0, {1, 1, 1}, 0},
    {"plane at the radius, the box round the cylinder", -kCpR, 0, {1, 1, 2}, 0},
    {"plane at the radius, the box outside", -kCpR, 1, {2, 0, -1}, 1},
    {"plane beyond the radius, the box round the cylinder", -0.8, 0, {1, 1, 2}, 0},
};

/* The part of the disc of radius kCpR about the axis on the box's side of
 * the line y = c. */
double CbSegment(double c, int below) {
  const double r = kCpR, cc = fmax(-r, fmin(r, c));
  const double above = r * r * acos(cc / r) - cc * sqrt(r * r - cc * cc);
  return below ? AG_PI * r * r - above : above;
}

}  // namespace

TEST(XffSetupRecs, CylinderAgainstAxisParallelPlanesGivesExactBooleans) {
  // What reads the records: the booleans of the cylinder with the box,
  // each a valid closed shell of the exact volume, nothing where the
  // result is empty or the cylinder itself, in three of the record test's
  // turns.
  const char *ops[3] = {"union", "intersection", "difference"};
  const double kO3[3] = {0, 0, 0}, kZ3[3] = {0, 0, 1};
  for (int fi : {0, 2, 4}) {
    const CpFrame &fr = kCpFrames[fi];
    for (const CbRow &r : kCbRows) {
      const double h = kCpZ1 - kCpZ0, w = r.below ? r.c + 3 : 3 - r.c;
      const double vc = AG_PI * kCpR * kCpR * 6, vb = 6 * w * h, vi = h * CbSegment(r.c, r.below);
      const double want[3] = {vb + vc - vi, vi, vc - vi};
      for (int op = 0; op < 3; op++) {
        SCOPED_TRACE(std::string(r.name) + fr.name + ", " + ops[op]);
        const double B[3] = {0, 0, -3}, T[3] = {0, 0, 3};
        AG_SHELL *C = BoolCylinder(B, T, kCpR);
        AG_SHELL *X = r.below ? BoolBox(-3, -3, kCpZ0, 3, r.c, kCpZ1)
                              : BoolBox(-3, r.c, kCpZ0, 3, 3, kCpZ1);
        ASSERT_TRUE(C && X);
        if (fr.seam != 0) ag_rotate(C, kO3, kZ3, fr.seam);
        if (fr.deg != 0) {
          ag_rotate(C, kO3, fr.ax, fr.deg);
          ag_rotate(X, kO3, fr.ax, fr.deg);
        }
        int status = 0;
        AG_SHELL *sh = op == 0   ? ag_sh_bool(C, X, 1e-6, &status)
                       : op == 1 ? ag_sh_bool_flip2(C, X, 1e-6, &status)
                                 : ag_sh_bool_flip1(C, X, 1e-6, &status);
        const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
        const int pieces = r.pieces[op];
        if (status) {
          printf("%s%s, %s: stage %d, routine %d error %d\n", r.name, fr.name, ops[op], f->stage,
                 f->routine, f->error);
          EXPECT_EQ(sh, nullptr);
          EXPECT_TRUE(op == 0 && r.pinched);
          EXPECT_GE(f->stage, 1);
          EXPECT_NE(f->routine, 0);
        } else if (!sh) {
          EXPECT_TRUE(pieces <= 0 || (op == 0 && r.pinched));
        } else {
          EXPECT_NE(pieces, 0);
          EXPECT_EQ(BoolCheckShell(sh, 0, pieces < 0 ? 1 : pieces), "");
          const BoolMeasure m = BoolMeasureShell(sh, 1e-4, -1);
          const double v = pieces < 0 ? vc : want[op];
          printf("%s%s, %s: volume %.10g (%.10g)\n", r.name, fr.name, ops[op], m.volume, v);
          EXPECT_NEAR(m.volume, v, fmax(1e-6 * v, 2 * m.volume_err));
          ag_ob_delete_as(&sh);
        }
        ag_ob_delete_as(&C);
        ag_ob_delete_as(&X);
      }
    }
  }
}
