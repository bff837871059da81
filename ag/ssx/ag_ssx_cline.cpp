/* ag_ssx_cline.cpp: curves along which two surfaces touch (a trough on its
 * tangent plane, two equal cylinders side by side).  There the normals are
 * parallel all along the curve, so no point of it can be traced by the
 * normals' cross product and every contact point on it has one double
 * branch direction.  From each contact point or boundary point of the
 * engine where the surfaces touch and the gap's second derivative vanishes
 * in one direction, the curve is followed both ways: a step along that
 * direction, then a Newton search across it for the bottom of the gap's
 * valley, until the gap opens or a surface ends.  Each curve found becomes
 * a segment of the header; the contact points on it are dropped. */
#include <math.h>

#include <vector>

#include "ag/ag.h"

namespace {

/* The two surfaces and the size the steps are measured by. */
struct ClCtx {
  AG_SURFACE *A, *B;
  double tol, size;
};

/* One point of a contact curve: on A, its (u, v) on both surfaces. */
struct ClPt {
  double P[3], uvA[2], uvB[2];
};

/* Appends a seed at P with its parameters on both surfaces. */
void ClAddSeed(std::vector<ClPt> &seeds, const double *P,
               const double *uvA, const double *uvB) {
  ClPt s;
  ag_v_copy(P, s.P, 3);
  ag_v_copy(uvA, s.uvA, 2);
  ag_v_copy(uvB, s.uvB, 2);
  seeds.push_back(s);
}

/* The point of srf nearest X from the start uv (updated); 0 when the
 * inversion fails. */
int ClProject(AG_SURFACE *srf, const double *X, double *uv, double *S) {
  int st = 0;
  if (ag_pt_on_bs_srf(srf, X, uv, &st) != 1 || st) return 0;
  return ag_eval_srf_pt(uv[0], uv[1], srf, S) >= 0;
}

/* The signed gap at X: X taken onto A, that point onto B, their distance
 * along B's normal (*off the part of their distance across B's normal:
 * not 0 where B ends before A and the point taken onto B stops at its
 * boundary).  q holds the result point (and the (u, v) starts). */
int ClGap(const ClCtx &c, const double *X, ClPt *q, double *g, double *off = nullptr) {
  double SB[3], NB[3];
  if (!ClProject(c.A, X, q->uvA, q->P) || !ClProject(c.B, q->P, q->uvB, SB)) return 0;
  if (ag_eval_srf_nrm(q->uvB[0], q->uvB[1], c.B, NB) < 0) return 0;
  double d[3];
  ag_v_sub(q->P, SB, d, 3);
  *g = ag_v_dot(d, NB, 3);
  if (off) {
    ag_v_add_s(d, -*g, NB, d, 3);
    *off = ag_v_len(d, 3);
  }
  return 1;
}

/* A's unit normal at q. */
int ClNormal(const ClCtx &c, const ClPt &q, double *N) {
  return ag_eval_srf_nrm(q.uvA[0], q.uvA[1], c.A, N) >= 0 && ag_v_len(N, 3) > 0.5;
}

/* Newton across the curve: moves q along the unit direction w (in A's
 * tangent plane) to where the gap is extreme; 1 when it settles there
 * with the surfaces within tol. */
int ClSettle(const ClCtx &c, ClPt *q, const double *w) {
  const double e = 1e-4 * c.size;
  for (int it = 0; it < 12; it++) {
    double g[3], X[3];
    ClPt r[3] = {*q, *q, *q};
    for (int k = 0; k < 3; k++) {
      ag_v_add_s(q->P, (k - 1) * e, w, X, 3);
      if (!ClGap(c, X, &r[k], &g[k])) return 0;
    }
    const double d1 = (g[2] - g[0]) / (2 * e), d2 = (g[2] - 2 * g[1] + g[0]) / (e * e);
    if (fabs(d2) < 1e-12) return 0;
    const double s = -d1 / d2;
    *q = r[1];
    if (fabs(s) > 0.5 * c.size) return 0;
    double gs = 0, off = 0;
    ag_v_add_s(q->P, s, w, X, 3);
    ClPt t = *q;
    if (!ClGap(c, X, &t, &gs, &off)) return 0;
    *q = t;
    if (fabs(s) < 1e-10 * c.size) return fabs(gs) <= c.tol && off <= 1e-8 * c.size;
  }
  return 0;
}

/* The direction across the curve at q: A's normal crossed with d. */
int ClAcross(const ClCtx &c, const ClPt &q, const double *d, double *w) {
  double N[3];
  if (!ClNormal(c, q, N)) return 0;
  ag_v_cross(N, d, w);
  return ag_v_unit(w, 3);
}

/* The settled point one step h along d from q, in *out; 0 when the step
 * leaves a surface (the point taken onto it falls back by more than a
 * quarter of the step) or the gap opens. */
int ClStep(const ClCtx &c, const ClPt &q, const double *d, double h, ClPt *out) {
  double X[3], w[3];
  ag_v_add_s(q.P, h, d, X, 3);
  ClPt r = q;
  double g = 0;
  if (!ClGap(c, X, &r, &g)) return 0;
  double back[3];
  ag_v_sub(X, r.P, back, 3);
  if (fabs(ag_v_dot(back, d, 3)) > 0.25 * h) return 0;
  if (!ClAcross(c, r, d, w) || !ClSettle(c, &r, w)) return 0;
  // Still on both surfaces and not fallen back along d.
  double a[3];
  ag_v_sub(r.P, q.P, a, 3);
  if (ag_v_dot(a, d, 3) < 0.5 * h) return 0;
  *out = r;
  return 1;
}

/* The curve from q along d until it ends (a surface's boundary or the
 * gap opening) or comes back to `start` (closed: *closed 1).  The points
 * after q go to pts. */
void ClFollow(const ClCtx &c, ClPt q, double *d, const ClPt &start, std::vector<ClPt> *pts,
              int *closed) {
  const double hmax = 0.02 * c.size, hmin = 1e-9 * c.size;
  double h = hmax, cap = hmax;  // no step beyond one that failed
  for (int n = 0; n < 4000; n++) {
    ClPt r;
    if (!ClStep(c, q, d, h, &r)) {
      if (h > hmin) {
        cap = h *= 0.5;
        continue;
      }
      return;
    }
    if (pts->size() > 2 && ag_v_dist(r.P, start.P, 3) < 0.75 * h) {
      *closed = 1;
      return;
    }
    double t[3];
    ag_v_sub(r.P, q.P, t, 3);
    if (ag_v_unit(t, 3)) ag_v_copy(t, d, 3);
    pts->push_back(r);
    q = r;
    h = fmin(2 * h, cap);
  }
}

/* 1 when the surfaces touch at q along a curve: parallel normals, the gap
 * within tol, and its second derivatives in A's tangent plane those of a
 * valley (one of them vanishing): *d the direction of the valley. */
int ClSeed(const ClCtx &c, ClPt *q, double *d) {
  double NA[3], NB[3];
  if (!ClNormal(c, *q, NA) || ag_eval_srf_nrm(q->uvB[0], q->uvB[1], c.B, NB) < 0) return 0;
  if (fabs(ag_v_dot(NA, NB, 3)) < 1 - 1e-9) return 0;
  double e0[3], e1[3], e2[3];
  ag_v_frame(NA, e0, e1, e2);
  const double s = 1e-3 * c.size;
  // Second differences of the gap along e1, e2 and their diagonal.
  double g0 = 0, H[3];
  ClPt t = *q;
  if (!ClGap(c, q->P, &t, &g0) || fabs(g0) > c.tol) return 0;
  const double *dirs[2] = {e1, e2};
  double dg[3][2];
  for (int k = 0; k < 3; k++) {
    double w[3];
    if (k < 2) ag_v_copy(dirs[k], w, 3);
    else {
      ag_v_add(e1, e2, w, 3);
      ag_v_unit(w, 3);
    }
    for (int j = 0; j < 2; j++) {
      double X[3];
      ag_v_add_s(q->P, j ? -s : s, w, X, 3);
      t = *q;
      if (!ClGap(c, X, &t, &dg[k][j])) return 0;
    }
    H[k] = (dg[k][0] + dg[k][1] - 2 * g0) / (s * s);
  }
  // H[2] = (h11 + 2 h12 + h22) / 2.
  const double h11 = H[0], h22 = H[1], h12 = H[2] - 0.5 * (h11 + h22);
  const double m = 0.5 * (h11 + h22), r = hypot(0.5 * (h11 - h22), h12);
  const double lmax = fabs(m) + r, lmin = fabs(fabs(m) - r);
  if (lmax < 1e-6 || lmin > 1e-4 * lmax) return 0;
  // The eigenvector of the eigenvalue nearest 0.
  const double lam = m > 0 ? m - r : m + r;
  double a = h12, b = lam - h11;
  if (fabs(h11 - lam) < fabs(h22 - lam)) a = lam - h22, b = h12;
  if (hypot(a, b) < 1e-300) a = 1, b = 0;
  for (int i = 0; i < 3; i++) d[i] = a * e1[i] + b * e2[i];
  ag_v_unit(d, 3);
  return 1;
}

/* The smallest distance of P from the polyline of a traced curve. */
double ClDist(const std::vector<ClPt> &line, const double *P) {
  double best = 1e300;
  for (size_t k = 0; k + 1 < line.size(); k++) {
    double e[3], w[3];
    ag_v_sub(line[k + 1].P, line[k].P, e, 3);
    ag_v_sub(P, line[k].P, w, 3);
    const double l2 = ag_v_dot(e, e, 3);
    double t = l2 > 0 ? ag_v_dot(w, e, 3) / l2 : 0;
    t = fmin(1.0, fmax(0.0, t));
    double X[3];
    ag_v_add_s(line[k].P, t, e, X, 3);
    best = fmin(best, ag_v_dist(P, X, 3));
  }
  if (line.size() == 1) best = ag_v_dist(P, line[0].P, 3);
  return best;
}

/* The cubic through the points (chord-length knots) as a curve; null
 * when it cannot be made. */
AG_CURVE *ClCurve(const std::vector<ClPt> &line, int closed, double size) {
  // Points nearer than 1e-6 of the size to the last one kept are left out
  // (the steps shrink where the curve meets a boundary); the last point
  // takes the place of the one before it then.
  std::vector<double> xyz;
  const double near = 1e-6 * size;
  for (size_t k = 0; k < line.size(); k++) {
    const double *P = line[k].P;
    const size_t n = xyz.size();
    if (n && ag_v_dist(P, &xyz[n - 3], 3) < near) {
      if (k + 1 == line.size() && n > 3) ag_v_copy(P, &xyz[n - 3], 3);
      continue;
    }
    xyz.insert(xyz.end(), P, P + 3);
  }
  if (closed) xyz.insert(xyz.end(), line[0].P, line[0].P + 3);
  if (xyz.size() < 6) return nullptr;
  AG_CP_LIST *cpl = nullptr;
  if (ag_con_cp_list(3, (int)(xyz.size() / 3), xyz.data(), &cpl) != 0) return nullptr;
  int st = 0;
  AG_SPLINE *bs = ag_crv_cub_cpl(cpl, nullptr, 0, nullptr, 0, &st);
  ag_db_cpl(&cpl);
  if (!bs) return nullptr;
  AG_CURVE *crv = ag_bld_crv(3);
  if (!crv) {
    ag_db_bs(&bs);
    return nullptr;
  }
  bs->next = bs->prev = bs;
  crv->bs0 = crv->bs = bs;
  ag_crv_count_bs(crv);
  ag_crv_changed(crv);
  ag_crv_set_form(crv);
  return crv;
}

/* The largest extent of srf's control net along x, y or z. */
double ClNetSize(const AG_SURFACE *srf) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  const int homog = srf->ratu == -1 || srf->ratv == -1;
  for (const AG_SNODE *row = srf->node0; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext) {
      const double w = homog && x->Pw[3] != 0 ? x->Pw[3] : 1.0;
      for (int i = 0; i < 3; i++) {
        lo[i] = fmin(lo[i], x->Pw[i] / w);
        hi[i] = fmax(hi[i], x->Pw[i] / w);
      }
    }
  double size = 0;
  for (int i = 0; i < 3; i++) size = fmax(size, hi[i] - lo[i]);
  return size;
}

}  // namespace

int ag_ssx_contact_lines(AG_SSX_WORK *work, AG_XSS_HEADER *xh, double tol, int *counter,
                         int *status) {
  if (!work || !xh || !status || *status) return 0;
  AG_SURFACE *A = work->srfA, *B = work->srfB;
  if (!A || !B || A->dim != 3 || B->dim != 3) return 0;
  const double size = ClNetSize(A);
  ClCtx c = {A, B, fmax(tol, AG_XSS_TOL), size};
  if (!(size > 0)) return 0;
  // The seeds: boundary points and contact points where the surfaces meet.
  std::vector<ClPt> seeds;
  AG_SBX_PATCH *p = work->patches;
  if (p) do {
      AG_SBX_PAIR *q = p->pairs;
      if (q) do {
          AG_SSX_PNODE *b = q->bpts;
          if (b) do {
              if (b->dist <= c.tol) ClAddSeed(seeds, b->PA, b->uvA, b->uvB);
              b = b->next;
            } while (b && b != q->bpts);
          AG_SSX_PT *t = q->contacts;
          if (t) do {
              if (ag_v_dist(t->P, t->Q, 3) <= c.tol)
                ClAddSeed(seeds, t->P, t->uvA, t->uvB);
              t = t->next;
            } while (t && t != q->contacts);
          q = q->next;
        } while (q && q != p->pairs);
      p = p->next;
    } while (p && p != work->patches);
  std::vector<std::vector<ClPt>> lines;
  std::vector<int> closed_flags;
  for (ClPt s : seeds) {
    bool known = false;
    for (const auto &l : lines) known = known || ClDist(l, s.P) <= 10 * c.tol;
    double d[3];
    if (known || !ClSeed(c, &s, d)) continue;
    // Both ways from the seed: the far side first, reversed.
    std::vector<ClPt> fwd, bwd;
    int closed = 0;
    double dn[3];
    ag_v_neg(d, dn, 3);
    ClFollow(c, s, dn, s, &bwd, &closed);
    std::vector<ClPt> line(bwd.rbegin(), bwd.rend());
    line.push_back(s);
    if (!closed) {
      ClFollow(c, s, d, s, &fwd, &closed);
      line.insert(line.end(), fwd.begin(), fwd.end());
    } else {
      // A closed curve followed once round: from the seed on.
      line.assign(1, s);
      line.insert(line.end(), bwd.begin(), bwd.end());
    }
    // A curve: more than a few points and longer than the steps' floor.
    if (line.size() < 4) continue;
    double len = 0;
    for (size_t k = 1; k < line.size(); k++) len += ag_v_dist(line[k].P, line[k - 1].P, 3);
    if (len < 1e-3 * size) continue;
    lines.push_back(line);
    closed_flags.push_back(closed);
  }
  if (lines.empty()) return 0;
  // Curves the engine left along a contact curve, and the contact points on
  // it, are the same curve.
  AG_XSS_CSEG *cs = xh->cseg0;
  while (cs) {
    AG_XSS_CSEG *next = cs->next == xh->cseg0 ? nullptr : cs->next;
    double dd[2];
    bool on = ag_crv_domain(cs->crv, dd) == 0;
    for (int k = 0; on && k <= 16; k++) {
      double P[3];
      ag_eval_crv_pt(dd[0] + (dd[1] - dd[0]) * k / 16, cs->crv, P);
      bool near = false;
      for (const auto &l : lines) near = near || ClDist(l, P) <= 10 * c.tol;
      on = near;
    }
    if (on) {
      if (cs == xh->cseg0) xh->cseg0 = next;
      ag_db_xss_cseg(&cs);
    }
    cs = next;
  }
  AG_XSS_REFPT *r = xh->refpt0;
  while (r) {
    AG_XSS_REFPT *next = r->next == xh->refpt0 ? nullptr : r->next;
    bool near = false;
    for (const auto &l : lines) near = near || ClDist(l, r->Va) <= 10 * c.tol;
    if (near) {
      if (r == xh->refpt0) xh->refpt0 = next;
      ag_db_xss_refpt(&r);
    }
    r = next;
  }
  int n = 0;
  for (size_t i = 0; i < lines.size(); i++) {
    AG_CURVE *crv = ClCurve(lines[i], closed_flags[i], size);
    if (!crv) {
      *status = AG_SSX_NO_MEMORY;
      return n;
    }
    const int id0 = ++*counter, id1 = closed_flags[i] ? id0 : ++*counter;
    AG_XSS_CSEG *s = ag_bld_xss_cseg(xh->cseg0, id0, id1, crv, nullptr, nullptr, 0, 0, 0, 0, 0, 0);
    if (!s) {
      ag_ob_delete_as(&crv);
      *status = AG_SSX_NO_MEMORY;
      return n;
    }
    if (!xh->cseg0) xh->cseg0 = s;
    n++;
  }
  return n;
}
