/* ag_pick_ctx.cpp: the surface picking context: pick lines cast at one
 * surface again and again, the pick line kept and moved in place from one
 * pick to the next.  The intersection itself is the ray/surface routine
 * of ag/intersect/ag_spa_tree.cpp. */
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_pick.h"

void ag_pick_ctx_new(AG_OB *ob, AG_PICK_CTX **ctx) {
  if (!ctx) return;
  *ctx = nullptr;
  AG_SURFACE *srf = nullptr;
  if (ob && ob->rec == AG_ID_SURFACE) srf = static_cast<AG_SURFACE *>(ob);
  if (ob && ob->rec == AG_ID_FACE) srf = static_cast<AG_FACE *>(ob)->srf;
  if (!srf || srf->dim != 3) return;
  AG_PICK_CTX *c = (AG_PICK_CTX *)ag_mem_alloc(sizeof(AG_PICK_CTX));
  if (!c) return;
  memset(c, 0, sizeof(*c));
  double tol = AG_TOL_SMALL;
  ag_tol_small(&tol);
  c->tol = tol < AG_PICK_TOL_MIN ? AG_PICK_TOL_MIN : tol;
  c->srf = srf;
  *ctx = c;
}

/* Newton on S(u, v) = P0 + t D from a hit found within the context's
 * tolerance, so that the reported point lies on both the line and the
 * surface to rounding.  The hit is kept as it was when the iteration
 * leaves the domain or does not settle. */
static void pickctx_polish(AG_SURFACE *srf, const double *P0, const double *D, double *t,
                           double *uv, double *P) {
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return;
  double tt = *t, u = uv[0], v = uv[1];
  const double scale = ag_v_len(D, 3);
  for (int it = 0; it < AG_PICK_POLISH_STEPS; it++) {
    double S[3], Su[3], Sv[3], F[3], mD[3], x[3], det = 0.0;
    if (ag_eval_srf_d1(u, v, srf, S, Su, Sv) < 0) return;
    for (int k = 0; k < 3; k++) {
      F[k] = P0[k] + tt * D[k] - S[k];
      mD[k] = -D[k];
    }
    if (ag_v_len(F, 3) <= AG_PICK_POLISH_TOL * (1.0 + scale)) {
      *t = tt;
      uv[0] = u;
      uv[1] = v;
      ag_v_copy(S, P, 3);
      return;
    }
    if (ag_solve_3x3(Su, Sv, mD, F, x, &det) != 0) return;
    u += x[0];
    v += x[1];
    tt += x[2];
    if (u < d[0] || u > d[2] || v < d[1] || v > d[3]) return;
  }
}

int ag_pick_ctx_ray_hit(const double *P0, const double *P1, int mode, AG_PICK_CTX *ctx,
                        double *t, double *uv, double *P) {
  (void)mode;
  if (!P0 || !P1 || !ctx || !ctx->srf) return 0;
  const double D[3] = {P1[0] - P0[0], P1[1] - P0[1], P1[2] - P0[2]};
  if (ctx->xcsh) ag_db_xcsh(&ctx->xcsh);
  AG_CSXD *pts = nullptr;
  const int status = ag_spa_x_crv(P0, D, ctx->srf, 0, ctx->tol, &ctx->xcsh, &ctx->line, &pts);
  if (status < 0 || !ctx->xcsh) return 0;
  // The hit nearest the start of the segment (the ray runs on past its
  // end inside the surface's box).
  const AG_CSXD *best = nullptr;
  const double len = ag_v_len(D, 3), slack = len > 0.0 ? ctx->tol / len : 0.0;
  for (const AG_CSXD *x = pts; x; x = x->next == pts ? nullptr : x->next)
    if (x->t <= 1.0 + slack && (!best || x->t < best->t)) best = x;
  int hit = 0;
  if (best) {
    double bt = best->t, buv[2] = {best->uv[0], best->uv[1]}, bP[3];
    ag_v_copy(best->S, bP, 3);
    pickctx_polish(ctx->srf, P0, D, &bt, buv, bP);
    if (t) *t = bt;
    if (uv) uv[0] = buv[0], uv[1] = buv[1];
    if (P) ag_v_copy(bP, P, 3);
    hit = 1;
  }
  ag_csxd_free_ring(&ctx->xcsh->csxd0);
  return hit;
}

void ag_pick_ctx_free(AG_PICK_CTX **ctx) {
  if (!ctx || !*ctx) return;
  if ((*ctx)->xcsh) ag_db_xcsh(&(*ctx)->xcsh);
  if ((*ctx)->line) ag_db_crv(&(*ctx)->line);
  ag_mem_free(ctx);
}
