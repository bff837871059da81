/* ag_x_sph_arcs.cpp: circles of closed-form intersections trimmed to two
 * surfaces: the circle's crossings with the planes of the surfaces' knot
 * iso-lines, the circle split there into arcs, and the arcs (and isolated
 * junctions) that lie on both surfaces written into the result header.
 * Which circle to cut comes from the solvers (ag_x_sph_pln.cpp). */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_xss.h"
#include "ag_sph_plns.h"

/* Distinct knots of both directions of the domain: u first, then v. */
static void srf_knots(AG_SURFACE *srf, std::vector<double> &uk, std::vector<double> &vk) {
  int ku = 0, kv = 0;
  ag_srf_nknots(srf, &ku, &kv);
  uk.assign((size_t)ku + 1, 0.0);
  vk.assign((size_t)kv + 1, 0.0);
  ag_srf_knots(srf, uk.data(), vk.data());
}

/* The plane of the iso-line dir = t, given the distinct knots of the
 * direction the iso-line runs in. */
static int iso_pln(AG_SURFACE *srf, int dir, double t, const std::vector<double> &run,
                   double *point, double *normal) {
  if (run.size() < 2) return 0;
  const int degree = dir == 0 ? srf->mv : srf->mu;
  auto eval = [&](double s, double *P, double *along, double *across) {
    double Su[3], Sv[3];
    const double u = dir == 0 ? t : s, v = dir == 0 ? s : t;
    if (ag_eval_srf_d1(u, v, srf, P, Su, Sv) < 0) return 0;
    ag_v_copy(dir == 0 ? Sv : Su, along, 3);
    if (across) ag_v_copy(dir == 0 ? Su : Sv, across, 3);
    return 1;
  };
  double T0[3], T1[3], X[3], P1[3];
  if (degree != 1) {
    if (!eval(run[0], point, T0, nullptr) || !eval(run[1], P1, T1, nullptr)) return 0;
    ag_v_cross(T0, T1, normal);
  } else {
    if (!eval(0.5 * (run[0] + run[1]), point, T0, X)) return 0;
    if (!ag_v_unit(T0, 3)) return 0;
    ag_v_sub_s(X, ag_v_dot(X, T0, 3), T0, normal, 3);
  }
  return ag_v_unit_tol(normal, normal, 3, AG_XSS_TOL);
}

int ag_iso_pln(AG_SURFACE *srf, int dir, double t, double *point, double *normal) {
  if (!srf) return 0;
  // The iso-line u = t runs in v, v = t in u.
  std::vector<double> uk, vk;
  srf_knots(srf, uk, vk);
  return iso_pln(srf, dir, t, dir == 0 ? vk : uk, point, normal);
}

/* 1 when P lies within AG_XSS_TOL of a point of the 4D list. */
static int listed(const AG_CP_LIST *list, const double *P) {
  for (const AG_CPOINT *c = list->cp1; c; c = c->next)
    if (ag_v_dist(c->P, P, 3) < AG_XSS_TOL) return 1;
  return 0;
}

int ag_sph_iso_plns(AG_SURFACE *srf, AG_ISO_PLANES *planes) {
  planes->pl.clear();
  double dom[4];
  if (!srf || ag_srf_domain(srf, dom) != 0) return 0;
  planes->width[0] = dom[2] - dom[0];
  planes->width[1] = dom[3] - dom[1];
  std::vector<double> uk, vk;
  srf_knots(srf, uk, vk);
  for (int dir = 0; dir < 2; dir++) {
    const std::vector<double> &k = dir == 0 ? uk : vk;
    const int pole = dir == 0 ? srf->poleu : srf->polev;
    for (size_t i = 0; i < k.size(); i++) {
      // Iso-lines that collapse to a pole have no plane.
      if (i == 0 && (pole == 1 || pole == 3)) continue;
      if (i + 1 == k.size() && (pole == 2 || pole == 3)) continue;
      AG_ISO_PLANE p;
      p.dir = dir;
      p.knot = k[i];
      if (iso_pln(srf, dir, k[i], dir == 0 ? vk : uk, p.O, p.N)) planes->pl.push_back(p);
    }
  }
  return 1;
}

int ag_sph_bnd_pts_pl(AG_SURFACE *srf, const AG_ISO_PLANES *planes, const double *centre,
                      const double *axis, double r, double stol, AG_CP_LIST *list, int *status) {
  if (status) *status = 0;
  if (!srf || !list || !planes) return 0;
  for (const AG_ISO_PLANE &p : planes->pl) {
    double pts[6];
    const int n = ag_circ_pln_pts(centre, axis, r, p.O, p.N, stol, AG_XSS_TOL, pts);
    for (int j = 0; j < n; j++) {
      const double *P = pts + 3 * j;
      if (listed(list, P)) continue;
      double u = 0.0, v = 0.0, dist = 0.0;
      int st = 0;
      const int on = ag_pt_on_srf_tol(srf, P, &u, &v, AG_XSS_TOL, &dist, &st);
      if (st) {
        if (status) *status = st;
        return 0;
      }
      // The plane of an iso-line also holds the opposite iso-line of a
      // closed surface: only crossings near this knot count.
      if (!on || fabs((p.dir == 0 ? u : v) - p.knot) >= 0.1 * planes->width[p.dir]) continue;
      const double Q[4] = {P[0], P[1], P[2], 0.0};
      if (ag_cpl_add(list, Q, 4) != 0) {
        if (status) *status = 1;
        return 0;
      }
    }
  }
  return 0;
}

int ag_sph_bnd_pts(AG_SURFACE *srf, const double *centre, const double *axis, double r,
                   double stol, AG_CP_LIST *list, int *status) {
  if (status) *status = 0;
  if (!srf || !list) return 0;
  AG_ISO_PLANES planes;
  if (!ag_sph_iso_plns(srf, &planes)) return 0;
  return ag_sph_bnd_pts_pl(srf, &planes, centre, axis, r, stol, list, status);
}

AG_CURVE *ag_sph_circ_arcs(const double *centre, const double *axis, double r,
                           const double *start, double total, AG_CP_LIST *list) {
  double x[3], y[3];
  ag_v_sub(start, centre, x, 3);
  if (!ag_v_unit(x, 3)) return nullptr;
  ag_v_cross(axis, x, y);
  std::vector<double> ang;
  for (AG_CPOINT *c = list ? list->cp1 : nullptr; c; c = c->next) {
    double d[3];
    ag_v_sub(c->P, centre, d, 3);
    double a = atan2(ag_v_dot(d, y, 3), ag_v_dot(d, x, 3));
    if (a < 0.0) a += 2.0 * AG_PI;
    c->P[3] = a;
    ang.push_back(a);
  }
  for (size_t i = 0; i < ang.size(); i++)  // pairwise exchange
    for (size_t j = i + 1; j < ang.size(); j++)
      if (ang[j] < ang[i]) std::swap(ang[i], ang[j]);
  std::vector<double> cut{0.0};
  for (double a : ang) {
    // Crossings at the ends, and repeats, make no arc of their own.
    if (a * r <= AG_XSS_TOL || (total - a) * r <= AG_XSS_TOL) continue;
    if ((a - cut.back()) * r <= AG_XSS_TOL) continue;
    cut.push_back(a);
  }
  cut.push_back(total);
  AG_SPLINE *circ = nullptr;
  for (size_t i = 0; i + 1 < cut.size(); i++) {
    // The arc's start direction is given by a point (start), not by the
    // unit direction x: off the origin the two differ.
    AG_SPLINE *arc = ag_bs_arc(centre, axis, r, start, cut[i], cut[i + 1], 3);
    if (!arc || (circ && ag_bs_join(circ, &arc) < 0)) {
      ag_ob_delete_as(&arc);
      ag_ob_delete_as(&circ);
      return nullptr;
    }
    if (!circ) circ = arc;
  }
  circ->ctype = AG_CIRCLE;
  AG_CURVE *crv = ag_crv_from_bs(circ);
  if (!crv) ag_ob_delete_as(&circ);
  return crv;
}

/* 1 when P lies on the surface within the solvers' tolerance; *status
 * from the inversion. */
static int on_srf(AG_SURFACE *srf, const double *P, int *status) {
  double Q[3], u = 0.0, v = 0.0;
  ag_v_copy(P, Q, 3);
  return ag_pt_on_srf_uv(srf, Q, &u, &v, AG_XSS_TOL, status);
}

/* On both surfaces of the header: 1, 0, or -1 on a kernel error. */
static int on_both(AG_XSS_3D_HEADER *xh, const double *P, int *status) {
  const int a = on_srf(xh->srfA, P, status);
  if (*status) return -1;
  if (!a) return 0;
  const int b = on_srf(xh->srfB, P, status);
  if (*status) return -1;
  return b;
}

/* Takes a spline out of its ring, leaving it a ring of itself. */
static void detach(AG_SPLINE *bs) {
  if (bs->next && bs->prev && bs->next != bs) {
    bs->next->prev = bs->prev;
    bs->prev->next = bs->next;
  }
  bs->next = bs->prev = bs;
}

int ag_sph_keep_arcs(AG_XSS_3D_HEADER *xh, AG_SPLINE *circ, int *status) {
  *status = 0;
  std::vector<double> k((size_t)circ->n + 1);
  const int nk = ag_bs_knots(circ, k.data());
  double S[3], E[3];
  ag_bs_end_pt(circ, 0, S);
  ag_bs_end_pt(circ, 1, E);
  const int closed = ag_v_dist(S, E, 3) < AG_XSS_TOL;
  AG_CURVE *work = ag_bld_crv(3);
  if (!work) {
    *status = 1;
    return 0;
  }
  work->form = -1;  // kept spans keep their parameters until the runs form
  // Kept spans are cut from one running copy whose front has already been
  // cut away, rather than from a fresh copy of the whole circle each time.
  AG_SPLINE *rest = ag_bs_copy(circ, nullptr, nullptr);
  if (!rest) {
    ag_db_crv(&work);
    *status = 1;
    return 0;
  }
  // The knot points and whether they lie on both surfaces (-2 not yet
  // known): the end of one span is the start of the next.
  std::vector<double> kp((size_t)nk * 3);
  std::vector<int> kon((size_t)nk, -2);
  auto knot_on = [&](int j) {
    if (kon[(size_t)j] == -2) {
      ag_eval_crv_pt(k[j], circ, &kp[(size_t)j * 3]);
      kon[(size_t)j] = on_both(xh, &kp[(size_t)j * 3], status);
    }
    return kon[(size_t)j];
  };
  int deferred = 0, prev_end_on = 0, fail = 0;
  for (int i = 0; i + 1 < nk && !fail; i++) {
    const int first = i == 0, last = i + 2 == nk;
    double M[3];
    if (ag_eval_crv_pt(0.5 * (k[i] + k[i + 1]), circ, M) < 0) {
      fail = 1;
      break;
    }
    const int mid = on_both(xh, M, status);
    if (mid < 0) break;
    if (mid) {
      AG_SPLINE *span = nullptr;
      if (rest) {
        AG_SPLINE *before = ag_bs_split(rest, k[i]);
        if (before != rest) {
          ag_db_bs(&before);
          before = ag_bs_split(rest, k[i + 1]);
          if (before == rest) {
            span = rest;
            rest = nullptr;
          } else {
            span = before;
          }
        }
      }
      if (!span) {
        fail = 1;
        break;
      }
      // A cut piece is linked into the ring of the part it was cut from.
      detach(span);
      ag_crv_add_bs(work, span);
      prev_end_on = 0;
      continue;
    }
    const int s_on = knot_on(i);
    if (s_on < 0) break;
    const int e_on = knot_on(i + 1);
    if (e_on < 0) break;
    const double *P0 = &kp[(size_t)i * 3], *P1 = &kp[(size_t)(i + 1) * 3];
    if (s_on) {
      if (first && closed)
        deferred = 1;
      else if (first || prev_end_on)
        fail = ag_cpl_add(xh->x_pts, P0, 3) != 0;
    }
    if (e_on && last && (!closed || deferred)) fail = fail || ag_cpl_add(xh->x_pts, P1, 3) != 0;
    // A junction of two dropped spans that lies on both surfaces becomes
    // an isolated point when the next span also drops it.
    prev_end_on = e_on && !last;
  }
  ag_db_bs(&rest);
  if (fail && !*status) *status = 1;
  if (!*status && work->bs0) {
    ag_crv_count_bs(work);
    if (!ag_crv_split_runs(0.0, work, 0, &xh->x_crvs)) *status = 1;
  }
  ag_db_crv(&work);
  return *status ? 0 : 1;
}

int ag_pt_to_sph(const double *P, const AG_SPH_DATA *s, double *out) {
  double d[3];
  ag_v_sub(P, s->centre, d, 3);
  const double l = ag_v_len(d, 3);
  if (l < AG_XSS_TOL) return 0;
  ag_v_add_s(s->centre, s->radius / l, d, out, 3);
  return 1;
}

int ag_pt_to_cyl(const double *P, const AG_CYL_DATA *c, double *out) {
  double F[3], d[3];
  ag_v_add_s(c->C0, ag_v_dot_diff(P, c->C0, c->axis, 3), c->axis, F, 3);
  ag_v_sub(P, F, d, 3);
  const double l = ag_v_len(d, 3);
  if (l < AG_XSS_TOL) return 0;
  ag_v_add_s(F, c->radius / l, d, out, 3);
  return 1;
}
