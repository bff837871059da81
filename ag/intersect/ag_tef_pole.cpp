/* ag_tef_pole.cpp: crossings of a tedge lying on a collapsed side of its
 * surface (a pole: a pedge but no 3D edge) with a face.  When the pole lies
 * on the face, every direction in which the two surfaces' intersection
 * leaves the pole inside the tedge's stretch of the side is a crossing. */
#include <math.h>

#include "ag/ag.h"
#include "ag_tef_int.h"

#define AG_ERR_TEF_POLE 7396

namespace {

/* The unit tangent of te's pedge at its start (at_end 0) or end: 1, or 0
 * without one. */
int pedge_tan(AG_TEDGE *te, int at_end, double *T) {
  if (!te || !te->pedge) return 0;
  double dom[2];
  if (ag_crv_domain(te->pedge, dom) != 0) return 0;
  return ag_eval_crv_tan(dom[at_end ? 1 : 0], te->pedge, T) >= 0;
}

}  // namespace

void ag_tef_pole(int side, const double *pole, AG_TEDGE *te, AG_FACE *face, double tol,
                 AG_TEFXD **ring, int *flag, int *status) {
  int st0 = 0;
  if (!status) status = &st0;
  *ring = nullptr;
  *flag = 0;
  if (!te || !face || side < 1 || side > 4) return;
  AG_SURFACE *own = (te->owner && te->owner->owner) ? te->owner->owner->srf : nullptr;
  AG_SURFACE *srf = face->srf;
  if (!srf) {
    *flag = 91;
    return;
  }
  if (!own) return;
  double uv[2] = {0.0, 0.0};
  if (ag_pt_on_bs_srf(srf, pole, uv, status) != 1) {
    if (*status) *flag = 92;
    return;
  }
  srf->node = srf->node0;
  double S[3];
  if (ag_eval_srf_pt(uv[0], uv[1], srf, S) < 0 || ag_v_dist2(S, pole, 3) >= tol * tol) return;
  int cls = 0, cflag = 0;
  double Q[3], bt = 0.0, pt[2], dist = 0.0;
  AG_TEDGE *bte = nullptr;
  ag_face_pt_class(face, uv, tol, &cls, Q, &bte, &bt, pt, &dist, &cflag);
  if (cflag || *status || cls < -4 || cls > 3 || cls == 0) {
    *flag = 92;
    return;
  }
  if (cls == -4 || cls == -3) return;

  // The tedge's stretch of the side: its pedge must be one polynomial
  // span parametrised by the coordinate along the side.
  const int ci = (side % 2) ? 0 : 1;  // odd sides run in u
  const bool rev = side > 2;
  AG_CURVE *pe = te->pedge;
  AG_SPLINE *bs = pe ? pe->bs0 : nullptr;
  double start = 0.0, end = 0.0;
  bool ok = pe && pe->nbs == 1 && bs && bs->rat == 0 && bs->n == 1 && bs->node0 &&
            bs->noden && bs->node0->Pw && bs->noden->Pw;
  if (ok) {
    start = bs->node0->Pw[ci];
    end = bs->noden->Pw[ci];
    if (rev) {
      const double w = start;
      start = end;
      end = w;
    }
    ok = *bs->node0->t == start && *bs->noden->t == end;
  }
  if (!ok) {
    ag_error_hook(AG_ERR_TEF_POLE, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return;
  }
  const double dlo = ci == 0 ? *own->node0->u : *own->node0->v;
  const double dhi = ci == 0 ? *own->noden->u : *own->noden->v;
  const double delta = 1e-10 * (dhi - dlo);
  const double wlo = fmax(start - delta, dlo), whi = fmin(end + delta, dhi);

  ag_find_srf_span(uv[0], uv[1], srf);
  AG_XSS_SING *chain = ag_xss_sing_pt(own, side - 1, srf, uv[0], uv[1], flag);
  if (*flag) {
    ag_xss_sing_chain_free(&chain);
    *flag = 93;
    return;
  }
  // Keep the nodes within the widened stretch.
  for (AG_XSS_SING *n = chain, *nx; n; n = nx) {
    nx = n->next;
    const double w = n->uvA[ci];
    if (w < wlo || w > whi) {
      if (n == chain) chain = nx;
      ag_xss_sing_node_free(&n);
    }
  }
  // The side's traversal order: backwards along the chain for sides 3, 4.
  AG_XSS_SING *n = chain;
  if (rev)
    while (n && n->next) n = n->next;
  AG_TEFXD *out = nullptr;
  bool failed = false;
  while (n) {
    AG_XSS_SING *nx = rev ? n->prev : n->next;
    bool take = n->kind == 1 && !n->degenerate;
    const double c = rev ? start + end - n->uvA[ci] : n->uvA[ci];
    if (take && (c <= start + delta || c >= end - delta)) {
      // At an end of the stretch the branch is the tedge's only when it
      // leaves on the face's side of the neighbouring tedge.
      double T[2] = {0.0, 0.0};
      const bool at_start = c <= start + delta;
      if (pedge_tan(at_start ? te->prev : te->next, at_start ? 1 : 0, T)) {
        if (T[0] * n->duvA[1] - T[1] * n->duvA[0] < 0.0) {
          n->kind = 2;
          take = false;
        }
      }
    }
    if (take && !failed) {
      if (n == chain) chain = n->next ? n->next : n->prev;
      if (n->prev) n->prev->next = n->next;
      if (n->next) n->next->prev = n->prev;
      n->next = n->prev = nullptr;
      const double uvr[4] = {n->uvA[0], n->uvA[1], 1e11, 1e11};
      int sd[2] = {rev ? n->afterA : n->beforeA, rev ? n->beforeA : n->afterA};
      if (n->zero_kind > 1) {
        sd[0] *= 2;
        sd[1] *= 2;
      }
      const int tan[2] = {0, 0};
      // Beyond the tolerance inside (2), or inside by the ray test (3):
      // the pole meets the face at an interior point, whatever boundary
      // lies nearest.
      const bool inside = cls >= 2;
      AG_TEFXD_PT *p = ag_bld_tefxd_pt(nullptr, face, uv, tan, sd, inside ? nullptr : bte,
                                       inside ? 1e11 : bt);
      AG_TEFXD *x = p ? ag_bld_te_bnd_x(out, 0, pole, uvr, c, c, 1e11, 0, p) : nullptr;
      if (!x) {
        if (p) ag_db_tefxd_pt(&p);
        ag_xss_sing_node_free(&n);
        failed = true;
      } else {
        if (!out) out = x;
        x->sing = n;
        ag_v_copy(n->NA, x->N, 3);
        ag_v_copy(n->NB, p->D, 3);
        p->dist = inside ? 1.0 : dist;
      }
    }
    n = nx;
  }
  ag_xss_sing_chain_free(&chain);
  if (failed) {
    ag_db_tefxd_ring(&out);
    *status = 1;
    return;
  }
  *ring = out;
}
