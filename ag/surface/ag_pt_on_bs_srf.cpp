/* ag_pt_on_bs_srf.cpp: the surface point nearest a given point (point
 * inversion) on a general B-spline surface: the bi-Bezier patches are
 * visited nearest box first until no patch can hold a nearer point, each
 * patch is searched from its iso-curves and refined by Newton, and the
 * winner is refined once more on the whole surface.  Closed forms for the
 * analytic types are in ag_pt_on_srf.cpp. */
#include <float.h>
#include <math.h>
#include <string.h>

#include "ag/ag.h"

namespace {

/* Patches whose bookkeeping fits in local storage. */
const int kLocalPatches = 25;

/* Squared distance from P to the box of the (mu+1) x (mv+1) points from
 * node (homogeneous ones divided by their weights). */
double patch_box_dist2(const AG_SURFACE *s, const AG_SNODE *node, const double *P) {
  double lo[3], hi[3];
  const bool hom = s->ratu == -1 || s->ratv == -1;
  const int d = s->dim < 3 ? s->dim : 3;
  bool first = true;
  const AG_SNODE *row = node;
  for (int j = 0; j <= s->mv && row; j++, row = row->vnext) {
    const AG_SNODE *x = row;
    for (int i = 0; i <= s->mu && x; i++, x = x->unext) {
      if (!x->Pw) continue;
      const double w = hom && x->Pw[s->dim] != 0.0 ? x->Pw[s->dim] : 1.0;
      for (int k = 0; k < d; k++) {
        const double c = hom ? x->Pw[k] / w : x->Pw[k];
        lo[k] = first ? c : fmin(lo[k], c);
        hi[k] = first ? c : fmax(hi[k], c);
      }
      first = false;
    }
  }
  if (first) return HUGE_VAL;
  double d2 = 0.0;
  for (int k = 0; k < d; k++) {
    const double e = P[k] < lo[k] ? lo[k] - P[k] : (P[k] > hi[k] ? P[k] - hi[k] : 0.0);
    d2 += e * e;
  }
  return d2;
}

/* The start node of the next span of positive length along u (v). */
AG_SNODE *next_span(AG_SNODE *x, int along_u) {
  AG_SNODE *y = along_u ? x->unext : x->vnext;
  while (y && (along_u ? y->unext : y->vnext) &&
         (along_u ? y->unext->u == y->u : y->vnext->v == y->v))
    y = along_u ? y->unext : y->vnext;
  return y;
}

/* Point of a power patch on the unit square. */
void pow_point(AG_SURFACE *pow, double s, double t, double *X) {
  double *D[1] = {X};
  ag_eval_srf_span(s, t, 0, 0, pow, D);
}

/* Projects P onto the power iso-curve bs: its parameter in [0, 1]. */
double project(AG_SPLINE *bs, const double *P) {
  double t = 0.0;
  if (!ag_bs_pt_proj_exact(bs, P, &t)) t = 0.0;
  return ag_clamp(t, 0.0, 1.0);
}

}  // namespace

void ag_pt_bez_patch_start(AG_SURFACE *pow, const double *P, int nu, int nv, double *st,
                           double *d2) {
  AG_SPLINE *uiso = nullptr, *viso = nullptr;
  bool have = false;
  double best = 0.0;
  auto offer = [&](double s, double t) {
    double X[3];
    pow_point(pow, s, t, X);
    const double e = ag_v_dist2(X, P, 3);
    if (!have || e < best) {
      have = true;
      best = e;
      st[0] = s;
      st[1] = t;
    }
  };
  for (int i = 0; i < nu; i++) {
    const double s = i == 0 ? 0.0 : (i == nu - 1 ? 1.0 : (double)i / (nu - 1));
    AG_SPLINE *c = ag_srf_iso_bez_u(s, pow, uiso);
    if (!c) continue;
    uiso = c;
    offer(s, project(c, P));
  }
  for (int j = 0; j < nv; j++) {
    const double t = j == 0 ? 0.0 : (j == nv - 1 ? 1.0 : (double)j / (nv - 1));
    AG_SPLINE *c = ag_srf_iso_bez_v(t, pow, viso);
    if (!c) continue;
    viso = c;
    offer(project(c, P), t);
  }
  if (!have) {
    st[0] = st[1] = 0.5;
    double X[3];
    pow_point(pow, 0.5, 0.5, X);
    best = ag_v_dist2(X, P, 3);
  }
  *d2 = best;
  if (uiso) ag_ret_bez(&uiso);
  if (viso) ag_ret_bez(&viso);
}

int ag_pt_bez_patch_near(AG_SURFACE *pow, const double *P, double tol, int passes, double *st,
                         double *d2) {
  const int stype = pow->stype;
  if (stype != AG_POWER01) {
    double uv[2] = {st[0], st[1]};
    ag_srf_span_st(st, pow, uv);
    pow->stype = AG_POWER01;
  }
  double prev[3], Q[3] = {0, 0, 0};
  pow_point(pow, st[0], st[1], prev);
  const double threshold = tol * tol / 4;
  AG_SPLINE *uiso = nullptr, *viso = nullptr;
  int settled = 0;
  while (passes > 0) {
    AG_SPLINE *c = ag_srf_iso_bez_u(st[0], pow, uiso);
    if (!c) break;
    uiso = c;
    st[1] = project(c, P);
    c = ag_srf_iso_bez_v(st[1], pow, viso);
    if (!c) break;
    viso = c;
    st[0] = project(c, P);
    pow_point(pow, st[0], st[1], Q);
    const double move = ag_v_dist2(Q, prev, 3);
    ag_v_copy(Q, prev, 3);
    if (move <= threshold) {
      settled = 1;
      break;
    }
    passes--;
  }
  *d2 = ag_v_dist2(P, prev, 3);
  if (stype != AG_POWER01) {
    double uv[2];
    ag_srf_span_uv(st, pow, uv);
    st[0] = uv[0];
    st[1] = uv[1];
    pow->stype = AG_POWER;
  }
  if (uiso) ag_ret_bez(&uiso);
  if (viso) ag_ret_bez(&viso);
  return settled;
}

int ag_pt_srf_patch_cb(AG_SURFACE *patch, long, const double *P, double *st, double *d2) {
  AG_SURFACE *work = ag_get_bibez(patch->mu, patch->mv, patch->ratu, patch->ratv, patch->dim);
  const bool special = ag_prop_get(&patch->prop, AG_PROP_SPEC_SRF) != nullptr;
  double uv[2];
  if (work && ag_srf_copy(patch, work) && ag_srf_bez_to_pow(work)) {
    work->stype = AG_POWER01;
    ag_pt_bez_patch_start(work, P, special ? 3 : patch->mu, special ? 3 : patch->mv, st, d2);
  } else {
    st[0] = st[1] = 0.5;
  }
  ag_srf_span_uv(st, patch, uv);
  double F[3];
  const int ok = ag_pt_srf_newton(patch, P, &uv[0], &uv[1], F, -1e-6);
  ag_srf_span_st(st, patch, uv);
  if (ok) {
    *d2 = ag_v_dist2(F, P, 3);
  } else if (work && work->stype == AG_POWER01) {
    ag_pt_bez_patch_near(work, P, 1e-6, 16, st, d2);
  } else {
    double X[3];
    ag_eval_srf_pt(uv[0], uv[1], patch, X);
    *d2 = ag_v_dist2(X, P, 3);
  }
  if (work) ag_ret_bibez(&work);
  return 1;
}

int ag_pt_srf_by_patches(AG_SURFACE *srf, AG_PATCH_CB cb, long arg, const double *P,
                         double *uv, double *best, int *status) {
  if (status) *status = 0;
  if (!srf || !srf->node0 || !srf->noden || !cb || !P || !uv || !best) return 0;
  const int nu = ag_srf_nkn_u(srf), nv = ag_srf_nkn_v(srf);
  const int n = nu * nv;
  if (n < 1) return 0;
  AG_SNODE *local_nodes[kLocalPatches];
  double local_d[kLocalPatches];
  int local_idx[kLocalPatches];
  AG_SNODE **nodes = local_nodes;
  double *dist = local_d;
  int *idx = local_idx;
  if (n > kLocalPatches) {
    nodes = (AG_SNODE **)ag_mem_alloc(sizeof(AG_SNODE *) * (size_t)n);
    dist = (double *)ag_mem_alloc(sizeof(double) * (size_t)n);
    idx = (int *)ag_mem_alloc(sizeof(int) * (size_t)n);
    if (!nodes || !dist || !idx) {
      ag_mem_free(&nodes);
      ag_mem_free(&dist);
      ag_mem_free(&idx);
      return 0;
    }
  }
  AG_SURFACE *work = ag_get_bibez(srf->mu, srf->mv, srf->ratu, srf->ratv, srf->dim);
  int count = 0;
  for (AG_SNODE *cu = srf->node0; cu && cu->u != srf->noden->u && count < n;
       cu = next_span(cu, 1)) {
    if (cu->unext && cu->unext->u == cu->u) continue;
    for (AG_SNODE *x = cu; x && x->v != srf->noden->v && count < n; x = next_span(x, 0)) {
      if (x->vnext && x->vnext->v == x->v) continue;
      nodes[count] = x;
      dist[count] = patch_box_dist2(srf, x, P);
      idx[count] = count;
      count++;
    }
  }
  ag_heap_sort_dx(dist, idx, count);
  bool known = *best > -1.0;
  AG_SNODE *winner = nullptr, *cursor = srf->node;
  for (int k = 0; k < count && work; k++) {
    const int i = idx[k];
    if (known && dist[i] > *best) break;
    srf->node = nodes[i];
    int st_status = 0;
    if (!ag_srf_span_bibez(srf, work, &st_status)) {
      if (status && st_status) *status = st_status;
      continue;
    }
    work->node = work->node0;
    if (known && patch_box_dist2(work, work->node0, P) > *best) continue;
    double st[2], d2 = 0.0;
    if (!cb(work, arg, P, st, &d2)) continue;
    if (known && *best <= d2) continue;
    AG_SNODE *x = nodes[i];
    const double ua = *x->u, ub = *x->unext->u, va = *x->v, vb = *x->vnext->v;
    uv[0] = ua + st[0] * (ub - ua);
    uv[1] = va + st[1] * (vb - va);
    *best = d2;
    known = true;
    winner = x;
  }
  if (nodes != local_nodes) {
    ag_mem_free(&nodes);
    ag_mem_free(&dist);
    ag_mem_free(&idx);
  }
  if (work) ag_ret_bibez(&work);
  srf->node = winner ? winner : cursor;
  return winner != nullptr;
}

int ag_pt_on_bs_srf(AG_SURFACE *srf, const double *P, double *uv, int *status) {
  if (status) *status = 0;
  double best = -2.0;
  double found[2] = {uv ? uv[0] : 0.0, uv ? uv[1] : 0.0};
  if (!ag_pt_srf_by_patches(srf, ag_pt_srf_patch_cb, 0, P, found, &best, status)) return 0;
  // One more Newton on the whole surface at the tolerance 1e-9 (it stops
  // within about 3e-12 of the foot; the default 1e-6 stops within about
  // 3e-9), kept unless it is farther.  The difference of the squared
  // distances, (F - Q) . (2P - F - Q), is only known to the rounding of
  // the points' coordinates: a foot a few 1e-9 along the surface from the
  // patch's answer is as near within that, and it is the one where the
  // distance is least.
  double trial[2] = {found[0], found[1]}, F[3], Q[3];
  if (ag_pt_srf_newton(srf, P, &trial[0], &trial[1], F, -1e-9)) {
    ag_eval_srf_pt(found[0], found[1], srf, Q);
    double a[3], b[3];
    ag_v_sub(F, Q, a, 3);
    for (int k = 0; k < 3; k++) b[k] = 2.0 * P[k] - F[k] - Q[k];
    const double rounding = 16.0 * DBL_EPSILON * (ag_v_len(F, 3) + ag_v_len(Q, 3)) * ag_v_len(b, 3);
    if (ag_v_dot(a, b, 3) > -rounding) {
      found[0] = trial[0];
      found[1] = trial[1];
    }
  }
  // Snap onto the domain's ends within 10 eps of the end spans.
  const AG_SNODE *n0 = srf->node0, *nn = srf->noden;
  const double umin = *n0->u, umax = *nn->u, vmin = *n0->v, vmax = *nn->v;
  const double ua = n0->unext ? *n0->unext->u : umax, ub = nn->uprev ? *nn->uprev->u : umin;
  const double va = n0->vnext ? *n0->vnext->v : vmax, vb = nn->vprev ? *nn->vprev->v : vmin;
  if (found[0] < umin + ag_mach_eps10 * (ua - umin))
    found[0] = umin;
  else if (found[0] > umax - ag_mach_eps10 * (umax - ub))
    found[0] = umax;
  if (found[1] < vmin + ag_mach_eps10 * (va - vmin))
    found[1] = vmin;
  else if (found[1] > vmax - ag_mach_eps10 * (vmax - vb))
    found[1] = vmax;
  uv[0] = found[0];
  uv[1] = found[1];
  return 1;
}
