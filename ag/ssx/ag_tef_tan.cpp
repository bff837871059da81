/* ag_tef_tan.cpp: the rays of the intersection branches through a point
 * where two surfaces touch and one face's boundary passes, for that face:
 * one branch decided from the march-step sides of the surfaces, two
 * branches from the branch directions against the boundary's tangents. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_tef_rays.h"

namespace {

/* Below this, a direction's component across the boundary counts as 0. */
const double kTanRaysTol = 1e-6;

enum TanClass { TAN_I, TAN_O, TAN_N };
TanClass tan_class(int c) { return c < 0 ? TAN_I : (c <= 2 ? TAN_O : TAN_N); }

void tan_set(int *tr, int p, int e, int s) {
  tr[AG_RAY_PRESENT] = p;
  tr[AG_RAY_ON_TEDGE] = e;
  tr[AG_RAY_SIDE] = s;
}

/* What both workers know of the point: the faces, the boundary's tangents
 * (first derivatives in the face's sense, not unit), the kind codes, the
 * turn, and the tests that may fail (each failure stored in err). */
struct TanCtx {
  int side, routine;
  AG_TEDGE *te1, *te2;
  AG_TEFXD *r1, *r2;
  const double *N_own, *N_other;
  AG_DRV_NODE *fown, *fother;
  AG_FACE *F, *G;
  AG_CURVE *e1, *e2;
  int rev1, rev2;
  double T1[3], T2[3];
  int c1, c2, r;
  int err;
  int *status;

  /* Records the first error and calls the hook. */
  void fail(int error) {
    if (err) return;
    err = error;
    ag_error_hook(routine, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  }
  /* The sense of T along the other face's boundary tedge the record's
   * crossing point lies on; 0 after a failure. */
  int sense(const double *T, AG_TEFXD *rec) {
    if (err) return 0;
    int st = 0;
    const int s = ag_te_dir_sense(T, rec->cur->bt, rec->cur->bte, &st);
    if (s == 0 || st != 0) {
      if (status && st != 0) *status = st;
      fail(AG_TANR_ERR_SENSE);
      return 0;
    }
    return s;
  }
  /* The twin-face test of T1 (which 1) or T2 (2). */
  bool q(int which) {
    if (err) return false;
    AG_TEDGE *te = which == 1 ? te1 : te2;
    AG_TEFXD *rec = which == 1 ? r1 : r2;
    AG_FACE *tw = te->twin ? ag_te_face(te->twin) : nullptr;
    const double *pT = te->edge ? rec->uvB : rec->uvA;
    int st = 0;
    const int v = ag_face_dir_side2(side, which == 1 ? T1 : T2, N_other, N_own, G, F, tw,
                                    fother, fown, pT, &st);
    if (st != 0) {
      if (status) *status = st;
      fail(AG_TANR_ERR_SIDE);
      return false;
    }
    return v != 0;
  }
};

/* The common data; 1 after an error (reported). */
int tan_setup(TanCtx &c, int routine, int side, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2,
              AG_TEFXD *r2, const double *N_own, const double *N_other, AG_DRV_NODE *fown,
              AG_DRV_NODE *fother, int *status) {
  c.side = side;
  c.routine = routine;
  c.te1 = te1;
  c.te2 = te2;
  c.r1 = r1;
  c.r2 = r2;
  c.N_own = N_own;
  c.N_other = N_other;
  c.fown = fown;
  c.fother = fother;
  c.err = 0;
  c.status = status;
  c.F = te1 ? ag_te_face(te1) : nullptr;
  if (!c.F || !te2 || !r1 || !r2 || !r1->cur || !r2->cur) {
    c.fail(AG_TANR_ERR_TURN);
    return 1;
  }
  c.G = r1->cur->face;
  c.e1 = ag_te_edge(te1);
  c.e2 = ag_te_edge(te2);
  c.rev1 = te1->revedge != c.F->flipnorm;
  c.rev2 = te2->revedge != c.F->flipnorm;
  int word = 0;
  c.r = ag_tef_vtx_curv(N_own, c.rev1, r1->t, c.e1, c.rev2, r2->t, c.e2, nullptr, nullptr,
                        &word);
  if (word != 0 || !c.e1 || !c.e2 ||
      ag_crv_d1_neg_if(c.rev1, r1->t, c.e1, c.T1) < 0 ||
      ag_crv_d1_neg_if(c.rev2, r2->t, c.e2, c.T2) < 0) {
    c.fail(AG_TANR_ERR_TURN);
    return 1;
  }
  c.c1 = c.rev1 ? r1->cur->side1 : r1->cur->side0;
  c.c2 = c.rev2 ? r2->cur->side0 : r2->cur->side1;
  return 0;
}

/* Unit-free dot product. */
double tan_dot(const double *a, const double *b) { return ag_v_dot(a, b, 3); }

/* The table of one branch with sg != 0. */
void tan_edge_table(TanCtx &c, const double *D, int sg, int *first, int *second) {
  const int c1 = c.c1 == 0 ? 3 : c.c1, c2 = c.c2 == 0 ? 3 : c.c2;
  const TanClass k1 = tan_class(c1), k2 = tan_class(c2);
  const double d1 = tan_dot(c.T1, D) * sg, d2 = tan_dot(c.T2, D) * sg;
  const int s = c1 == 4 ? c.sense(c.T1, c.r1) : (c2 == 4 ? c.sense(c.T2, c.r2) : 0);
  if (c.err) return;
  if (k1 == TAN_I && k2 == TAN_I) {
    double X[3];
    ag_v_cross(c.N_other, c.N_own, X);
    if (c.r < 0 || (c.r == 0 && tan_dot(c.T1, X) > 0)) {
      tan_set(first, sg, 0, 0);
      tan_set(second, sg, 0, 0);
    }
  } else if (k1 == TAN_I && k2 == TAN_O) {
    tan_set(first, sg, 1, 0);
  } else if (k1 == TAN_I) {
    if (d2 <= 0) {
      if (s == -1 && c.q(2)) tan_set(first, sg, 1, -1);
    } else {
      tan_set(first, sg, 1, 0);
      if ((c2 == 3 || s == -1) && c.q(2)) tan_set(second, sg, 1, 1);
    }
  } else if (k1 == TAN_O && k2 == TAN_I) {
    tan_set(second, sg, 1, 0);
  } else if (k1 == TAN_O && k2 == TAN_O) {
    if (c.r < 0 || (c.r == 0 && d1 < 0)) {
      tan_set(first, sg, 1, 0);
      tan_set(second, sg, 1, 0);
    }
  } else if (k1 == TAN_O) {
    if (d2 <= 0) {
      tan_set(second, sg, 1, 0);
      if (s == -1 && c.q(2)) tan_set(first, sg, 1, -1);
    } else if ((c2 == 3 || s == -1) && c.q(2)) {
      tan_set(second, sg, 1, 1);
    }
  } else if (d1 <= 0) {
    if (c1 == 4 && s == -1 && c.q(1)) tan_set(second, sg, 1, -1);
    if (k2 == TAN_O)
      tan_set(first, sg, 1, 0);
    else if (c2 == 4 && s == -1 && c.q(2))
      tan_set(first, sg, 1, -1);
  } else {
    if ((c1 == 3 || (c1 == 4 && s == -1)) && c.q(1)) tan_set(first, sg, 1, 1);
    if (k2 == TAN_I)
      tan_set(second, sg, 1, 0);
    else if ((c2 == 3 || (c2 == 4 && s == -1)) && c.q(2))
      tan_set(second, sg, 1, 1);
  }
}

int tan_done(const TanCtx &c) { return c.err ? 1 : 0; }

}  // namespace

int ag_tef_vtx_edge(int side, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                    const double *D, int m1, int m2, const double *N_own,
                    const double *N_other, AG_DRV_NODE *fown, AG_DRV_NODE *fother,
                    int first[3], int second[3], int *status) {
  tan_set(first, 0, 0, 0);
  tan_set(second, 0, 0, 0);
  TanCtx c;
  if (tan_setup(c, AG_ERR_TEF_VTX_EDGE, side, te1, r1, te2, r2, N_own, N_other, fown, fother,
                status))
    return 1;
  int sg = m1 < 0 && m2 > 0 ? 1 : (m1 > 0 && m2 < 0 ? -1 : 0);
  /* The kind classes are taken against the other face's normal and swap
   * when that face is turned over; the march answers, gaps along the own
   * face's normal, do not.  Read as they come, the table would turn the
   * branch's ray with the other face (and with both faces).  So the
   * answers are read as for an other face keeping its surface's normal:
   * turning either face over, or both, then reverses the node's direction
   * with the curve and keeps its ray. */
  if (sg != 0 && c.G->flipnorm) sg = -sg;
  if (sg != 0) {
    tan_edge_table(c, D, sg, first, second);
    return tan_done(c);
  }
  const bool both = m1 > 0 && m2 > 0;
  if (c.c1 >= 3) {
    const bool lead = c.c1 == 4 ? c.sense(c.T1, c.r1) == -1 : (c.c1 == 3 && both);
    if (lead && c.q(1)) tan_set(first, tan_dot(c.T1, D) > 0 ? 1 : -1, 1, 1);
  }
  if (!c.err && c.c2 >= 3) {
    const bool lead = c.c2 == 4 ? c.sense(c.T2, c.r2) == -1 : (c.c2 == 3 && both);
    if (lead && c.q(2)) tan_set(second, tan_dot(c.T2, D) > 0 ? 1 : -1, 1, 1);
  }
  return tan_done(c);
}

namespace {

/* A kind code 0 at a parameter t of curve e: the fallback code when t lies
 * farther than sqrt(eps) from both ends of e's domain, else 3. */
int tan_kind_zero(int fallback, double t, AG_CURVE *e) {
  double d[2];
  if (e && ag_crv_domain(e, d) == 0 && t - d[0] > ag_mach_eps_sqrt &&
      d[1] - t > ag_mach_eps_sqrt)
    return fallback;
  return 3;
}

/* The sign rules of the two branches. */
int tan_sign(bool positive) { return positive ? 1 : -1; }

/* c1 on the other surface (class N). */
void tan_face_n(TanCtx &c, const double *W, const double *D1, const double *D2, int s,
                int *A1, int *A2, int *B1, int *B2) {
  const int c1 = c.c1, c2 = c.c2, r = c.r;
  const TanClass k2 = tan_class(c2);
  const bool small = fabs(tan_dot(W, D1)) < kTanRaysTol;
  int a, b;
  if (small) {
    a = tan_sign(tan_dot(c.T1, D1) <= 0);
    b = tan_sign(tan_dot(W, D2) <= 0);
    if ((c1 == 3 || (c1 == 4 && s == -1)) && c.q(1)) tan_set(A1, -a, 1, 1);
    if (k2 == TAN_I) {
      tan_set(B1, -b, 1, 0);
      if (r < 0) {
        A1[AG_RAY_PRESENT] = a;
        B1[AG_RAY_PRESENT] = b;
      }
    } else if (k2 == TAN_O) {
      if (r <= 0) {
        tan_set(B1, -b, 1, 0);
        tan_set(A2, a, 1, 0);
      }
    } else if (r > 0) {
      if ((c2 == 3 || s == -1) && c.q(2)) tan_set(B1, -b, 1, 1);
    } else if (r == 0) {
      tan_set(B1, -b, 1, 0);
      if (c2 == 4 && s == -1 && c.q(2)) tan_set(A2, a, 1, -1);
    } else {
      tan_set(B1, -b, 1, 0);
      tan_set(A2, a, 1, 0);
      if ((c2 == 3 || s == -1) && c.q(2)) tan_set(B2, -b, 1, 1);
    }
    return;
  }
  b = tan_sign(tan_dot(c.T1, D2) >= 0);
  a = tan_sign(tan_dot(W, D1) <= 0);
  if (c1 == 4 && s == -1 && c.q(1)) tan_set(B1, -b, 1, -1);
  if (k2 == TAN_I) {
    if (r <= 0) {
      A2[AG_RAY_PRESENT] = a;
      B2[AG_RAY_PRESENT] = b;
    }
  } else if (k2 == TAN_O) {
    A2[AG_RAY_PRESENT] = a;
    if (r < 0) {
      B2[AG_RAY_PRESENT] = b;
      A1[AG_RAY_PRESENT] = -a;
      A1[AG_RAY_ON_TEDGE] = 0;
    } else {
      A2[AG_RAY_ON_TEDGE] = 1;
    }
  } else if (r > 0) {
    if (c2 == 4 && s == -1 && c.q(2)) tan_set(A2, a, 1, -1);
  } else {
    A2[AG_RAY_PRESENT] = a;
    if (r < 0) {
      B2[AG_RAY_PRESENT] = b;
      if (c2 == 4 && s == -1 && c.q(2)) tan_set(A2, -a, 1, -1);
    } else {
      A2[AG_RAY_ON_TEDGE] = 1;
      if ((c2 == 3 || s == -1) && c.q(2)) tan_set(B2, b, 1, 1);
    }
  }
}

/* The second branch's sign b once D1' = a D1 is fixed: by the side of D2
 * across D1', or by their directions when D2 runs along D1'. */
int tan_b(const double *N_own, const double *D1p, const double *D2) {
  double X[3];
  ag_v_cross(N_own, D1p, X);
  const double e = tan_dot(D2, X);
  if (fabs(e) >= kTanRaysTol) return e < 0 ? -1 : 1;
  return tan_sign(tan_dot(D1p, D2) < 0);
}

/* c1 on the positive side (class O). */
void tan_face_o(TanCtx &c, const double *W, const double *D1, const double *D2, int s2,
                int *A1, int *A2, int *B1, int *B2) {
  const int c2 = c.c2;
  int r = c.r;
  const TanClass k2 = tan_class(c2);
  const double w = tan_dot(W, D1);
  const int a = fabs(w) >= kTanRaysTol ? tan_sign(w < 0) : tan_sign(tan_dot(D1, c.T1) <= 0);
  double D1p[3], D2p[3], mD1p[3];
  ag_v_scale(a, D1, D1p, 3);
  const int b = tan_b(c.N_own, D1p, D2);
  ag_v_scale(b, D2, D2p, 3);
  ag_v_neg(D1p, mD1p, 3);
  const double wp = fabs(tan_dot(W, D1p));
  if (k2 == TAN_I) {
    tan_set(B1, -b, 1, 0);
    if (r == 0) r = wp >= kTanRaysTol ? -1 : 1;
    if (r < 0) {
      A2[AG_RAY_PRESENT] = a;
      B2[AG_RAY_PRESENT] = b;
    }
  } else if (k2 == TAN_O) {
    if (r == 0 || ag_dir_between(c.T2, D2p, mD1p, c.N_own)) {
      tan_set(B1, -b, 1, 0);
      tan_set(A2, a, 1, 0);
    } else if (r < 0) {
      tan_set(B1, -b, 1, 0);
      A2[AG_RAY_PRESENT] = a;
      B2[AG_RAY_PRESENT] = b;
      tan_set(A1, -a, 1, 0);
    }
  } else {
    if (r == 0) r = wp >= kTanRaysTol ? -1 : 1;
    double W2[3];
    ag_v_cross(c.N_own, c.T2, W2);
    const double g = tan_dot(W2, D2p);
    if (r < 0) {
      tan_set(B1, -b, 1, 0);
      tan_set(A2, a, 1, 0);
      if (fabs(g) < kTanRaysTol) {
        if ((c2 == 3 || s2 == -1) && c.q(2)) {
          B2[AG_RAY_PRESENT] = b;
          B2[AG_RAY_SIDE] = 1;
          A2[AG_RAY_ON_TEDGE] = 0;
        }
      } else {
        B2[AG_RAY_PRESENT] = b;
        A2[AG_RAY_ON_TEDGE] = 0;
        if (s2 == -1 && c.q(2)) {
          A1[AG_RAY_PRESENT] = -a;
          A1[AG_RAY_SIDE] = -1;
        }
      }
    } else if (fabs(g) >= kTanRaysTol) {
      tan_set(B1, -b, 1, 0);
      if (s2 == -1 && c.q(2)) tan_set(A2, a, 1, -1);
    } else if ((c2 == 3 || s2 == -1) && c.q(2)) {
      tan_set(B1, -b, 1, 1);
    }
  }
}

/* c1 on the negative side (class I). */
void tan_face_i(TanCtx &c, const double *W, const double *D1, const double *D2, int s2,
                int *A1, int *A2, int *B1, int *B2) {
  const int c2 = c.c2;
  int r = c.r;
  const TanClass k2 = tan_class(c2);
  const double w = tan_dot(W, D1);
  const int a = fabs(w) >= kTanRaysTol ? tan_sign(w < 0) : tan_sign(tan_dot(D1, c.T1) >= 0);
  double D1p[3], D2p[3];
  ag_v_scale(a, D1, D1p, 3);
  const int b = tan_b(c.N_own, D1p, D2);
  ag_v_scale(b, D2, D2p, 3);
  if (k2 == TAN_N) {
    double W2[3];
    ag_v_cross(c.N_own, c.T2, W2);
    const double g = tan_dot(W2, D2p);
    if (fabs(g) >= kTanRaysTol) {
      if (tan_dot(c.T2, D1p) < 0) {
        if (s2 == -1 && c.q(2)) tan_set(A1, a, 1, -1);
      } else {
        A1[AG_RAY_PRESENT] = a;
        B1[AG_RAY_PRESENT] = b;
        if (s2 == -1 && c.q(2)) tan_set(A2, -a, 1, -1);
      }
    } else {
      A1[AG_RAY_PRESENT] = a;
      if (tan_dot(c.T2, D2) <= 0) {
        B1[AG_RAY_PRESENT] = b;
        tan_set(A2, -a, 1, 0);
        if ((c2 == 3 || s2 == -1) && c.q(2)) {
          B1[AG_RAY_SIDE] = 1;
          tan_set(B2, -b, 1, 0);
        }
      } else {
        A1[AG_RAY_ON_TEDGE] = 1;
        if ((c2 == 3 || s2 == -1) && c.q(2)) {
          tan_set(B1, b, 0, 1);
          B2[AG_RAY_ON_TEDGE] = 1;
        }
      }
    }
  } else if (k2 == TAN_O) {
    if (r == 0) r = fabs(tan_dot(W, D1p)) >= kTanRaysTol ? 1 : -1;
    A1[AG_RAY_PRESENT] = a;
    if (r < 0) {
      B1[AG_RAY_PRESENT] = b;
      tan_set(A2, -a, 1, 0);
    } else {
      A1[AG_RAY_ON_TEDGE] = 1;
    }
  } else if (r == 0 || ag_dir_between(c.T2, D1p, D2p, c.N_own)) {
    A1[AG_RAY_PRESENT] = a;
    B1[AG_RAY_PRESENT] = b;
  } else if (r < 0) {
    A1[AG_RAY_PRESENT] = a;
    B1[AG_RAY_PRESENT] = b;
    A2[AG_RAY_PRESENT] = -a;
    B2[AG_RAY_PRESENT] = -b;
  }
}

}  // namespace

int ag_tef_vtx_face(int side, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                    const double *D1, const double *D2, const double *N_own,
                    const double *N_other, AG_DRV_NODE *fown, AG_DRV_NODE *fother,
                    int out1[2][3], int out2[2][3], int *status) {
  for (int k = 0; k < 2; k++) {
    tan_set(out1[k], 0, 0, 0);
    tan_set(out2[k], 0, 0, 0);
  }
  TanCtx c;
  if (tan_setup(c, AG_ERR_TEF_VTX_FACE, side, te1, r1, te2, r2, N_own, N_other, fown, fother,
                status))
    return 1;
  if (c.c1 == 0) c.c1 = tan_kind_zero(c.c2, r1->t, c.e1);
  if (c.c2 == 0) c.c2 = tan_kind_zero(c.c1, r2->t, c.e2);
  if (c.c1 == 0 || c.c2 == 0) {
    c.fail(AG_TANR_ERR_KIND);
    return 1;
  }
  double W[3];
  ag_v_cross(N_own, c.T1, W);
  int *A1 = out1[0], *A2 = out1[1], *B1 = out2[0], *B2 = out2[1];
  const TanClass k1 = tan_class(c.c1);
  if (k1 == TAN_N) {
    const int s = c.c1 == 4 ? c.sense(c.T1, r1) : (c.c2 == 4 ? c.sense(c.T2, r2) : 0);
    if (!c.err) tan_face_n(c, W, D1, D2, s, A1, A2, B1, B2);
  } else {
    const int s2 = c.c2 == 4 ? c.sense(c.T2, r2) : 0;
    if (!c.err) {
      if (k1 == TAN_O)
        tan_face_o(c, W, D1, D2, s2, A1, A2, B1, B2);
      else
        tan_face_i(c, W, D1, D2, s2, A1, A2, B1, B2);
    }
  }
  return tan_done(c);
}
