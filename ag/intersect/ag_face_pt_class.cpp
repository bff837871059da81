/* ag_face_pt_class.cpp: where a surface point lies against a trimmed
 * face: the signed distance to one boundary tedge and to the nearest one,
 * the class codes built on it, an interior point of a face found along
 * iso-lines, the signed distance of a point from a surface, and the
 * closest point of a face or of a shell.  Not here: the parameter-space
 * ray test (ag_x_bnd_ray). */
#include <math.h>

#include "ag_tef_int.h"

#define FPC_DIST_TOL 1e-6
#define FPC_PAR_TOL 1e-10
#define FPC_EPS 2.220446049250313e-16
#define FPC_ERR AG_ERR_FACE_PT_CLASS
/* A face this close to the point ends the search of a shell. */
#define FPC_NEAR_DONE 1e-6

double ag_pt_srf_sdist(AG_SURFACE *srf, const double *P, double *foot, double *u, double *v,
                       double tol, int *err) {
  int e0 = 0;
  if (!err) err = &e0;
  *err = 0;
  double F[3], N[3];
  if (!srf || !ag_pt_srf_newton(srf, P, u, v, F, tol)) {
    *err = 1;
    return 0.0;
  }
  int r = ag_eval_srf_nrm_d1(*u, *v, srf, F, N);
  if (r == 1)
    *err = 3;
  else if (r != 0) {
    *err = 2;
    return 0.0;
  }
  if (foot) ag_v_copy(F, foot, 3);
  return ag_v_dot_diff(P, F, N, 3);
}

/* The fraction of the k-th iso-line: 1/2, 1/4, 3/4, 1/8, 3/8, ... */
static double iso_frac(int k) {
  int p = 1;
  while (2 * p < k) p *= 2;
  return (2.0 * (k - p) - 1.0) / (2.0 * p);
}

int ag_face_inner_pt(AG_FACE *face, double *u, double *v, double gap2, int *on_bnd) {
  int fl = 0;
  if (!on_bnd) on_bnd = &fl;
  *on_bnd = 0;
  /* The outer loop's box, computed now when still empty: an empty box
   * would put every iso-line beside the loop's corner instead of across
   * the middle. */
  const AG_MMBOX *b = face && face->ob ? ag_box(face->ob) : nullptr;
  if (!b || !b->min || b->min[0] > b->max[0]) return 0;
  double umin = b->min[0], vmin = b->min[1], umax = b->max[0], vmax = b->max[1];
  int found = 0;
  for (int pass = 0; pass < 2 && !found; pass++) {
    int kmax = pass == 0 ? 16 : 128;
    for (int k = 2; k <= kmax && !found; k++) {
      double c = (pass == 0 && k <= 7) ? 0.98 : 1.0;
      double t = pass == 0 ? umin + iso_frac(k) * (umax - umin) * c
                           : vmin + iso_frac(k) * (vmax - vmin) * c;
      AG_CP_LIST *cross = nullptr, *touch = nullptr;
      int und = 0;
      if (pass == 0) ag_x_bnd_uline(t, face->ob, &cross, &touch, &und);
      else ag_x_bnd_vline(t, face->ob, &cross, &touch, &und);
      if (touch && touch->n > 0) *on_bnd = 1;
      double P1[3] = {0, 0, 0}, P2[3] = {0, 0, 0};
      if (cross && ag_cpl_max_pair_gap(cross, P1, P2, gap2)) {
        double m = 0.52 * P1[0] + 0.48 * P2[0];
        if (pass == 0) *u = t, *v = m;
        else *u = m, *v = t;
        found = 1;
      }
      if (cross) ag_db_cpl(&cross);
      if (touch) ag_db_cpl(&touch);
    }
  }
  return found;
}

/* The direction of the control polygon's end leg: for a clamped spline
 * the end derivative points along it. */
static int end_leg(AG_CURVE *crv, double t, double *T) {
  double P[3];
  return ag_eval_crv_d1(t, crv, P, T);
}

/* 1 when te runs against its 3D edge, own or borrowed from the twin:
 * revedge is te's own flag either way (the edge's parameters are the
 * negated p-curve parameters).  The twin's flag is no guide: twins of
 * faces with different flipnorm flags both carry 1 or both 0. */
static int fpc_te_rev(const AG_TEDGE *te) { return te->revedge == 1; }

/* The parameter on te's own p-curve of edge parameter t: the edge runs
 * with the p-curve (revedge 0) or against it with negated parameter. */
static double fpc_pcrv_t(const AG_TEDGE *te, double t) { return fpc_te_rev(te) ? -t : t; }

int ag_te_near_pt(AG_TE_NEAR *r, int *status) {
  int st0 = 0;
  if (!status) status = &st0;
  *status = 0;
  r->found = 0;
  r->dist = 0;
  AG_TEDGE *te = r->te;
  AG_CURVE *crv = te ? ag_te_edge(te) : nullptr;
  if (!crv || !r->srf || ag_eval_srf_pt(r->uv[0], r->uv[1], r->srf, r->S) < 0)
    return *status = 2;
  double etol = (te->edge ? te->e_tol : te->twin->e_tol) + r->tol + te->pe_tol + FPC_DIST_TOL;
  AG_PT_CRV_HIT hit = {};
  int st = 0;
  if (!ag_pt_on_bnd(r->S, crv, nullptr, etol, &hit, &st) || st) {
    /* Not within the tolerance: the nearest point all the same, so that
     * points well inside or outside get their distance too. */
    double t = 0;
    st = 0;
    if (!ag_crv_pt_proj(crv, r->S, &t, &st) || st) return *status = 2;
    hit.foot_found = 1;
    hit.foot_t = t;
    if (ag_eval_crv_pt(t, crv, hit.foot_P) < 0) {
      ag_error_hook(FPC_ERR, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, &st0);
      return *status = 4;
    }
    hit.foot_d = ag_v_dist(hit.foot_P, r->S, 3);
  }
  double t;
  if (hit.foot_found && (!hit.end_found || hit.foot_d <= hit.end_d)) {
    t = hit.foot_t;
    ag_v_copy(hit.foot_P, r->Q, 3);
  } else {
    t = hit.end_t;
    ag_v_copy(hit.end_P, r->Q, 3);
  }
  double dom[2];
  ag_crv_domain(crv, dom);
  double T[3];
  if (fabs(t - dom[0]) <= FPC_PAR_TOL || fabs(t - dom[1]) <= FPC_PAR_TOL) {
    t = fabs(t - dom[1]) <= FPC_PAR_TOL ? dom[1] : dom[0];
    /* A closed edge: the end whose p-curve point lies by (u, v). */
    if (te->pedge && crv->form > 0 && te->pedge->box && te->pedge->box->min) {
      double E[3];
      const AG_MMBOX *pb = te->pedge->box;
      double size = ag_v_dist_l1(pb->min, pb->max, 2);
      if (ag_eval_crv_pt(fpc_pcrv_t(te, t), te->pedge, E) >= 0 &&
          ag_v_dist(E, r->uv, 2) > 0.2 * size)
        t = t == dom[1] ? dom[0] : dom[1];
    }
    if (ag_eval_crv_pt(t, crv, r->Q) < 0 || end_leg(crv, t, T) < 0) {
      ag_error_hook(FPC_ERR, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, &st0);
      return *status = 4;
    }
  } else {
    int mode = ag_te_eval_mode(te);
    double P[3];
    if (mode == 1) {
      if (ag_eval_crv_d1(t, crv, P, T) < 0) {
        ag_error_hook(FPC_ERR, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, &st0);
        return *status = 4;
      }
    } else {
      double D[6];
      int fail = 0, s2 = 0;
      ag_eval_te_pt(t, 1, te, 0, D, nullptr, nullptr, nullptr, nullptr, &fail, &s2);
      if (fail || s2) {
        ag_error_hook(FPC_ERR, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, &st0);
        return *status = 4;
      }
      ag_v_copy(D + 3, T, 3);
    }
  }
  /* The edge runs with the tedge unless revedge says otherwise. */
  if (fpc_te_rev(te)) ag_v_neg(T, T, 3);
  if (ag_v_unit(T, 3) == 0) return *status = 3;
  double N[3], F[3];
  if (ag_eval_srf_nrm_d1(r->uv[0], r->uv[1], r->srf, F, N) < 0) {
    ag_error_hook(FPC_ERR, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, &st0);
    return *status = 4;
  }
  double D[3], NT[3];
  ag_v_sub(r->S, r->Q, D, 3);
  ag_v_cross(N, T, NT);
  double d = ag_v_len(D, 3);
  r->dist = ag_v_dot(D, NT, 3) < 0 ? -d : d;
  r->t = t;
  r->pt[0] = fpc_pcrv_t(te, t);
  r->pt[1] = te->twin ? fpc_pcrv_t(te->twin, t) : 0.0;
  ag_v_copy(T, r->T, 3);
  r->found = 1;
  return 0;
}

void ag_face_pt_class(AG_FACE *face, const double *uv, double tol, int *cls, double *Q,
                      AG_TEDGE **bte, double *bt, double *pt, double *dist, int *flag) {
  int c0 = 0, f0 = 0;
  if (!cls) cls = &c0;
  if (!flag) flag = &f0;
  *flag = 0;
  if (bte) *bte = nullptr;
  AG_TE_NEAR r = {};
  r.uv[0] = uv[0];
  r.uv[1] = uv[1];
  r.tol = tol;
  r.face = face;
  AG_SURFACE *srf = face ? face->srf : nullptr;
  r.srf = srf;
  if (!srf || ag_eval_srf_pt(uv[0], uv[1], srf, r.S) < 0) {
    *cls = -4;
    return;
  }
  double best = 1e11;
  AG_TE_NEAR win = {};
  double ud[2], vd[2];
  ag_srf_get_domain(srf, ud, vd);
  AG_BOUNDARY *b0 = face->ob;
  AG_BOUNDARY *b = b0;
  while (b) {
    AG_TEDGE *t0 = b->te0, *te = t0;
    while (te) {
      AG_CURVE *crv = ag_te_edge(te);
      if (crv) {
        double et = te->edge ? te->e_tol : te->twin->e_tol;
        double ttol = et + tol + FPC_DIST_TOL + (te->pedge ? te->pe_tol : 0.0);
        /* The screen's bound is the test tolerance itself (at least its
         * square): points a few tolerances off an edge still meet it, so
         * that they get the edge's class 2 / -2 rather than the ray's. */
        if (!ag_tef_box_ready(crv) || ag_box_pt_near(crv->box, r.S, fmax(ttol, ttol * ttol), 3)) {
          r.te = te;
          int s = 0;
          ag_te_near_pt(&r, &s);
          // A failed evaluation leaves the class unknown, not decided by
          // the other candidates.
          if (s == 4) {
            *cls = -4;
            *flag = 2;
            return;
          }
          if (s) *flag = 2;
          if (r.found) {
            int ok = 1;
            if ((srf->formu > 0 || srf->formv > 0) && te->pedge) {
              double q = r.pt[0], P2[3];
              if (ag_te_pcrv_params(te, r.t, &q, nullptr) != 0) q = r.pt[0];
              if (ag_eval_crv_pt(q, te->pedge, P2) >= 0) {
                r.pt[0] = q;
                if (fabs(P2[0] - uv[0]) > 0.2 * (ud[1] - ud[0]) ||
                    fabs(P2[1] - uv[1]) > 0.2 * (vd[1] - vd[0]))
                  ok = 0;
              }
            }
            if (ok) {
              double a = fabs(r.dist), bb = fabs(best);
              if (a < bb || (fabs(a - bb) < sqrt(FPC_EPS) && best > 0 && r.dist < 0)) {
                best = r.dist;
                win = r;
              }
            }
          }
        }
      }
      te = te->next;
      if (te == t0) break;
    }
    b = b->next;
    if (b == b0) break;
  }
  if (fabs(best) >= 1e10) {
    int on = 0;
    int in = ag_pt_in_bnds(uv[0], uv[1], face->ob, &on);
    if (on) *flag = 3;
    if (in == 1) {
      *cls = 3;
      if (dist) *dist = 1.0;
    } else if (in == 0) {
      *cls = -3;
      if (dist) *dist = -1.0;
    } else {
      *cls = 4;
      *flag = 1;
      if (dist) *dist = 0;
    }
    return;
  }
  if (Q) ag_v_copy(win.Q, Q, 3);
  if (bte) *bte = win.te;
  if (bt) *bt = win.t;
  if (pt) pt[0] = win.pt[0], pt[1] = win.pt[1];
  double d = win.dist;
  double e = 0;
  if (face->box && face->box->min)
    e = FPC_EPS * (ag_v_len_l1(face->box->min, 3) + ag_v_dist_l1(face->box->min, face->box->max, 3));
  if (d < -e)
    *cls = d >= -tol ? -1 : -2;
  else
    *cls = d <= tol ? 1 : 2;
  if (dist) *dist = d < -tol ? -1.0 : d > tol ? 1.0 : d;
}

/* ------------------------------------------------------------------------
 * Closest points of a face and of a shell
 * ------------------------------------------------------------------------ */

int ag_face_closest_pt(AG_FACE *face, const double *P, double *uv) {
  if (!face || !face->srf || !P || !uv) return 0;
  int st = 0;
  if (!ag_pt_on_bs_srf(face->srf, P, uv, &st) || st) return 0;
  int on = 0;
  if (ag_pt_in_face(face, uv[0], uv[1], &on) == 1) return 1;
  /* The foot lies outside the trim: the nearest point of the edges. */
  AG_TEDGE *best = nullptr;
  double best_t = 0, best_d = 0;
  AG_BOUNDARY *b0 = face->ob, *b = b0;
  while (b) {
    AG_TEDGE *e0 = b->te0, *te = e0;
    while (te) {
      AG_CURVE *crv = ag_te_edge(te);
      double t = 0, Q[3];
      st = 0;
      if (crv && ag_crv_pt_proj(crv, P, &t, &st) && !st && ag_eval_crv_pt(t, crv, Q) >= 0) {
        double d = ag_v_dist2(P, Q, 3);
        if (!best || d < best_d) best = te, best_t = t, best_d = d;
      }
      te = te->next;
      if (te == e0) break;
    }
    b = b->next;
    if (b == b0) break;
  }
  if (!best) return 0;
  double D[3], q[2];
  int fail = 0;
  st = 0;
  ag_eval_te_pt(best_t, 0, best, 0, D, q, nullptr, nullptr, nullptr, &fail, &st);
  if (fail || st) return 0;
  uv[0] = q[0];
  uv[1] = q[1];
  return 1;
}

/* 1 when face is one of the shell's faces. */
static int fpc_in_shell(AG_SHELL *sh, AG_FACE *face) {
  AG_FACE *f = sh->f;
  if (!f || !face) return 0;
  do {
    if (f == face) return 1;
    f = f->next;
  } while (f && f != sh->f);
  return 0;
}

/* The face of the shell whose box centre lies nearest P (the first of
 * equals); null for a shell without faces. */
static AG_FACE *fpc_nearest_centre(AG_SHELL *sh, const double *P) {
  AG_FACE *f = sh->f, *best = nullptr;
  double bd = 0;
  if (!f) return nullptr;
  do {
    if (f->box && f->box->min) {
      double C[3];
      for (int i = 0; i < 3; i++) C[i] = 0.5 * (f->box->min[i] + f->box->max[i]);
      double d = ag_v_dist2(C, P, 3);
      if (!best || d < bd) best = f, bd = d;
    }
    f = f->next;
  } while (f && f != sh->f);
  return best ? best : sh->f;
}

int ag_face_bnd_near_pt(AG_SHELL *sh, const double *P, AG_FACE **face, double *uv, double *Q,
                        double *dist) {
  if (!sh || !sh->f || !P) return 0;
  AG_FACE *start = face && fpc_in_shell(sh, *face) ? *face : fpc_nearest_centre(sh, P);
  AG_FACE *best = nullptr;
  double best_d = 0, best_uv[2] = {0, 0}, best_Q[3] = {0, 0, 0};
  AG_FACE *f = start;
  do {
    const int skip = best && f->box && f->box->min &&
                     !ag_box_pt_near(f->box, P, best_d * best_d, 3);
    double w[2] = {0, 0}, S[3];
    if (!skip && ag_face_closest_pt(f, P, w) && ag_eval_srf_pt(w[0], w[1], f->srf, S) >= 0) {
      double d = ag_v_dist(S, P, 3);
      if (!best || d < best_d) {
        best = f;
        best_d = d;
        best_uv[0] = w[0], best_uv[1] = w[1];
        ag_v_copy(S, best_Q, 3);
        if (best_d < FPC_NEAR_DONE) break;
      }
    }
    f = f->next;
  } while (f && f != start);
  if (!best) return 0;
  if (face) *face = best;
  if (uv) uv[0] = best_uv[0], uv[1] = best_uv[1];
  if (Q) ag_v_copy(best_Q, Q, 3);
  if (dist) *dist = best_d;
  return 1;
}
