/* ag_tef_refine.cpp: refinement of tedge/face crossings before they are
 * classified: Newton iteration of inaccurate edges onto the surface, the
 * parameters on both pedges and faces, and the tangency codes between
 * the intersected face and the tedge's faces.  Not here: the driver
 * (ag_x_te_fac) and the choice of evaluation mode (ag_te_eval). */
#include <math.h>
#include <stdint.h>

#include "ag_tef_int.h"

// Sharpens the tedge/face crossings of a work ring in place. ag_tef_refine walks the ring once
// and, unless the evaluation mode rules it out, moves each crossing's edge parameter and face
// parameters together by Newton steps. It then derives the values that depend on them, and the
// order matters: side_uv places the refined point on the tedge's own face and on its twin's, and
// ag_te_te_cross compares the normals found there to set the two tangency codes. A failure stops
// the walk, leaving earlier crossings refined and later ones as they were.
#define TEF_COS_HALF_DEG 0.99996192306417131

static double box_diag2(const AG_FACE *f) {
  if (!f || !f->box || !f->box->min) return 0.0;
  return ag_v_dist2(f->box->min, f->box->max, 3);
}

static int is_planar(const AG_FACE *f) {
  return f->srf && (f->srf->stype == AG_SRF_PLANE || f->srf->stype == AG_SRF_PLNQUAD);
}

// Returns 0 for crossing normals, 1 or -1 for tangent faces, and 2 or -2 for coincident ones; the
// sign tells whether the oriented normals agree. Both normals must be unit vectors, since d is
// read as a cosine and c as a squared sine. When exactly one face has flipnorm set, d is negated.
int ag_te_te_cross(AG_FACE *face, const double *uv, const double *n, AG_FACE *other,
                   const double *uvo, const double *no) {
  if (!face || !uv || !n || !other || !uvo || !no) return 0;
  double d = ag_v_dot(n, no, 3);
  if ((face->flipnorm != 0) != (other->flipnorm != 0)) d = -d;
  double a = box_diag2(face), b = box_diag2(other);
  double m = a < b ? a : b;
  // A larger face must be closer to parallel: a smaller diagonal of 10 gives m = 100 and s =
  // 1e-14, an angle of about 1e-7. If either face has no box, m is 0 and s falls back to 1e-12.
  double s = m > 0 ? 1e-12 / m : 1e-12;
  double X[3];
  ag_v_cross(n, no, X);
  double c = ag_v_len2(X, 3);
  if (is_planar(face) && is_planar(other)) {
    if (c > s) return 0;
    // For tiny faces s becomes loose (a diagonal of 1e-5 gives 0.01, nearly 6 degrees), so planes
    // must also agree within half a degree. Two planes yield 2, -2 or 0, never 1 or -1.
    if (d > TEF_COS_HALF_DEG) return 2;
    if (d < -TEF_COS_HALF_DEG) return -2;
    return 0;
  }
  if (c > s) return 0;
  /* Parallel normals of two curved faces: tangent, and coincident (2 or
   * -2) when the surfaces also agree there (the same analytic surface, or
   * alike to second order). */
  int st = 0;
  if (face->srf && other->srf && ag_zero_2crv(uv, face->srf, uvo, other->srf, AG_TEF_DIST, &st) != 0)
    return d > 0 ? 2 : -2;
  return d > 0 ? 1 : -1;
}

// On failure t0 and t1 stay untouched; ag_tef_refine presets them to 0 for that case.
int ag_tef_edge_domain(AG_TEDGE *te, double *t0, double *t1) {
  AG_CURVE *e = ag_te_edge(te);
  double d[2];
  if (!e || ag_crv_domain(e, d) != 0) return -1;
  *t0 = d[0];
  *t1 = d[1];
  return 0;
}

/* Own or twin side of step 4: the pedge parameter and face point of E. */
static int side_uv(AG_TEDGE *s, double q, int have_q, const double *E, const double *T,
                   double *tq, double *uvq, int *status) {
  // Returns 1 with uvq filled, 0 with the outputs untouched when there is no surface, and -1 on
  // failure. A -1 can come with *status still clear, when E is not found on the surface, so
  // callers test both.
  AG_FACE *f = ag_te_face(s);
  AG_SURFACE *S = f ? f->srf : nullptr;
  if (!S) return 0;
  if (s->pedge) {
    double P[3];
    (void)have_q;
    *tq = q;
    if (ag_eval_crv_pt(q, s->pedge, P) < 0) {
      *status = 1;
      return -1;
    }
    uvq[0] = P[0], uvq[1] = P[1];
    // Here q is only a starting guess, to be improved from E and T; if that yields nothing, the
    // guess is put back.
    if (!have_q) {
      double pt[3];
      if (ag_x_pebs_pln_entry(S, s->pedge, tq, E, T, uvq, pt, AG_TEF_DIST) <= 0) *tq = q;
    }
    if (s->pe_tol != 0) {
      int err = 0;
      ag_pt_srf_sdist(S, E, nullptr, &uvq[0], &uvq[1], -1.0, &err);
    }
  } else {
    int st = 0;
    if (!ag_pt_on_bs_srf(S, E, uvq, &st) || st) {
      if (st) *status = st;
      return -1;
    }
  }
  return 1;
}

void ag_tef_refine(AG_TEDGE *te, AG_TEF_WORK *work, int *mode, int *status) {
  if (!work->ring) return;
  int m = ag_te_eval_mode(te);
  if (mode) *mode = m;
  double t0 = 0, t1 = 0;
  ag_tef_edge_domain(te, &t0, &t1);
  AG_CURVE *edge = ag_te_edge(te);
  AG_FACE *own = ag_te_face(te);
  AG_FACE *twf = te->twin ? ag_te_face(te->twin) : nullptr;
  AG_TEFXD *x = work->ring;
  do {
    AG_TEFXD_PT *p = x->pts;
    AG_FACE *F = p ? p->face : nullptr;
    AG_SURFACE *srf = F ? F->srf : nullptr;
    double E[3];
    int haveE = 0;
    if (m != 1 && p && srf) {
      double D[6], Pp[3], Su[3], Sv[3], N[3];
      int fail = 0;
      ag_eval_te_pt(x->t, 1, te, 0, D, nullptr, nullptr, nullptr, nullptr, &fail, status);
      if (*status) return;
      if (ag_eval_srf_d1(p->uv[0], p->uv[1], srf, Pp, Su, Sv) < 0) {
        *status = 1;
        return;
      }
      ag_v_cross(Su, Sv, N);
      double tr[2] = {t0, t1}, ur[2], vr[2];
      ag_srf_get_domain(srf, ur, vr);
      int trans = fabs(ag_v_dot(N, D + 3, 3)) >= 1e-6 * ag_v_len_l1(N, 3) * ag_v_len_l1(D + 3, 3);
      if (trans) {
        int at_end = fabs(x->t - t0) < 10 * AG_TEF_PAR || fabs(x->t - t1) < 10 * AG_TEF_PAR;
        // A crossing already at an end of the edge and within tolerance of the surface keeps its
        // parameters, so it is not nudged off the end.
        if (!(fail == 0 && at_end && ag_v_dist2(D, Pp, 3) <= AG_TEF_DIST2)) {
          double t = x->t, u = p->uv[0], v = p->uv[1], Ee[3], Ss[3];
          ag_te_srf_newton2(te, srf, 10, tr, ur, vr, &t, &u, &v, Ee, Ss, status);
          if (*status) return;
          if (ag_v_dist2(Ee, Ss, 3) < AG_TEF_DIST2) {
            x->t = t, p->uv[0] = u, p->uv[1] = v;
            ag_v_copy(Ee, E, 3);
            haveE = 1;
          }
        }
      } else {
        // The edge runs nearly along the surface here, so the two Newton variants may settle on
        // different points. Both start from the same values, and of those that converge the one
        // nearer the recorded x->P wins. If neither does, the crossing keeps its parameters.
        double ta = x->t, ua = p->uv[0], va = p->uv[1], Ea[3], Sa[3];
        double tb = x->t, ub = p->uv[0], vb = p->uv[1], Eb[3], Sb[3];
        ag_te_srf_newton(te, srf, 10, tr, ur, vr, &ta, &ua, &va, Ea, Sa, status);
        if (*status) return;
        ag_te_srf_newton2(te, srf, 10, tr, ur, vr, &tb, &ub, &vb, Eb, Sb, status);
        if (*status) return;
        int oka = ag_v_dist2(Ea, Sa, 3) < AG_TEF_DIST2;
        int okb = ag_v_dist2(Eb, Sb, 3) < AG_TEF_DIST2;
        if (oka && (!okb || ag_v_dist2(Ea, x->P, 3) < ag_v_dist2(Eb, x->P, 3))) {
          x->t = ta, p->uv[0] = ua, p->uv[1] = va;
          ag_v_copy(Ea, E, 3);
          haveE = 1;
        } else if (okb) {
          x->t = tb, p->uv[0] = ub, p->uv[1] = vb;
          ag_v_copy(Eb, E, 3);
          haveE = 1;
        }
      }
    }
    if (own && p && srf) {
      double Pe[3], Te[3];
      if (!edge || ag_eval_crv_d1(x->t, edge, Pe, Te) < 0) {
        *status = 1;
        return;
      }
      int err = 0;
      ag_v_unit_safe(Te, Te, 3, &err);
      if (err) {
        *status = 1;
        return;
      }
      // This must follow the Newton step, which still compares its results with the old x->P.
      // Where no edge point was accepted, this surface point also stands in for E.
      if (ag_eval_srf_pt(p->uv[0], p->uv[1], srf, x->P) < 0) {
        *status = 1;
        return;
      }
      if (!haveE) ag_v_copy(x->P, E, 3);
      double s1 = 0, s2 = 0;
      int okp = te->pedge && ag_te_pcrv_params(te, x->t, &s1, te->twin ? &s2 : nullptr) == 0;
      if (te->pedge) {
        // Without a mapped parameter the edge's own serves as the guess, negated for a reversed
        // tedge: t = 0.3 becomes -0.3.
        double q = okp ? s1 : (te->revedge == 1 ? -x->t : x->t);
        if (side_uv(te, q, okp, E, Te, &x->tA, x->uvA, status) < 0 || *status) return;
      } else if (side_uv(te, 0, 0, E, Te, &x->tA, x->uvA, status) < 0 || *status) {
        return;
      }
      if (twf) {
        AG_TEDGE *tw = te->twin;
        double q = okp ? s2 : (tw->revedge == 1 ? -x->t : x->t);
        if (side_uv(tw, q, okp, E, Te, &x->tB, x->uvB, status) < 0 || *status) return;
      }
      double Pn[3], n[3], nA[3], nB[3];
      if (ag_eval_srf_nrm_d1(p->uv[0], p->uv[1], srf, Pn, n) < 0 ||
          ag_eval_srf_nrm_d1(x->uvA[0], x->uvA[1], own->srf, Pn, nA) < 0) {
        *status = 1;
        return;
      }
      p->tanA = ag_te_te_cross(F, p->uv, n, own, x->uvA, nA);
      if (twf && twf->srf) {
        if (ag_eval_srf_nrm_d1(x->uvB[0], x->uvB[1], twf->srf, Pn, nB) < 0) {
          *status = 1;
          return;
        }
        p->tanB = ag_te_te_cross(F, p->uv, n, twf, x->uvB, nB);
      }
    } else if (p) {
      p->tanA = p->tanB = AG_TEFX_UNSET_TAN;
      x->uvA[0] = x->uvA[1] = x->uvB[0] = x->uvB[1] = AG_TEFX_UNSET;
      x->tA = x->tB = AG_TEFX_UNSET;
    }
    x->mark = 0;
    if (p) p->bte = nullptr;
    x = x->next;
  } while (x && x != work->ring);
}
