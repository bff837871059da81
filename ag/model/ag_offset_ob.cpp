/* ag_offset_ob.cpp: offsets of surfaces with degenerate sides, of trimmed
 * faces (the offset surface with the face's boundary rebuilt on it) and
 * the kernel entry that offsets one face-like object.  The typed and
 * approximated surface offsets are surface/ag_srf_off_typed.cpp. */
#include <math.h>

#include <vector>

#include "ag/ag.h"

/* The parameter one tenth of the way from a degenerate side's end knot to
 * its neighbouring knot: the offset is built short of the side and then
 * carried back to it. */
#define AG_OFF_SIDE_SHARE 0.1
/* The share of the distance tolerance the object entry gives the offset
 * surface's fit, and the third tolerance of its face offset. */
#define AG_OFF_SRF_SHARE 0.1
#define AG_OFF_PARAM_TOL 1e-10
/* The squared gap of the inner-point search of a piece. */
#define AG_OFF_INNER_GAP2 1e-18

namespace {

/* The side's end knot and the next distinct knot inward: sides 0 v min,
 * 1 u max, 2 v max, 3 u min. */
bool side_knots(AG_SURFACE *s, int side, double *end, double *inner) {
  const bool along_u = (side == 1 || side == 3);  // the knot across runs in u
  const bool at_start = (side == 0 || side == 3);
  AG_SNODE *n = at_start ? s->node0 : s->noden;
  if (!n) return false;
  const double e = along_u ? *n->u : *n->v;
  for (AG_SNODE *x = n; x;) {
    x = along_u ? (at_start ? x->unext : x->uprev) : (at_start ? x->vnext : x->vprev);
    if (!x) break;
    const double k = along_u ? *x->u : *x->v;
    if (k != e) {
      *end = e;
      *inner = (1.0 - AG_OFF_SIDE_SHARE) * e + AG_OFF_SIDE_SHARE * k;
      return true;
    }
  }
  return false;
}

/* Carries the surface's side out to t. */
void extend_side(AG_SURFACE *s, int side, double t) {
  switch (side) {
    case 0: ag_srf_extend_side4(s, t); break;
    case 1: ag_srf_extend_side(s, t); break;
    case 2: ag_srf_extend_side3(s, t); break;
    default: ag_srf_extend_side2(s, t); break;
  }
}

/* The point (s in [0, 1] along the side) of side k of the domain dom. */
void side_uv(const double *dom, int side, double s, double *uv) {
  const bool along_u = (side == 0 || side == 2);
  uv[0] = along_u ? dom[0] + s * (dom[2] - dom[0]) : (side == 1 ? dom[2] : dom[0]);
  uv[1] = along_u ? (side == 2 ? dom[3] : dom[1]) : dom[1] + s * (dom[3] - dom[1]);
}

/* The offset point of a smooth pole of the base on its collapsed side:
 * false when the limit normals along the side disagree (an apex, whose
 * offset is a curve, not a point). */
bool pole_offset(AG_SURFACE *base, int side, double d, double *X) {
  double dom[4], N0[3] = {0, 0, 0}, P[3];
  if (ag_srf_domain(base, dom) != 0) return false;
  for (int k = 0; k < 3; k++) {
    double uv[2], Q[3], Su[3], Sv[3], N[3];
    side_uv(dom, side, 0.1 + 0.4 * k, uv);
    if (ag_eval_srf_nrm_all(uv[0], uv[1], base, Q, Su, Sv, N) < 0) return false;
    if (k == 0) {
      ag_v_copy(N, N0, 3);
      ag_v_copy(Q, P, 3);
    } else if (ag_v_dot(N, N0, 3) < 1.0 - 1e-9) {
      return false;
    }
  }
  ag_v_add_s(P, d, N0, X, 3);
  return true;
}

/* Every control point of the side (0 v min, 1 u max, 2 v max, 3 u min)
 * moved onto X. */
void collapse_side_to(AG_SURFACE *s, int side, const double *X) {
  const int homog = (s->ratu == -1 || s->ratv == -1), rat = (s->ratu || s->ratv);
  AG_SNODE *n = s->node0;
  if (side == 1)
    while (n->unext && n->unext->Pw) n = n->unext;
  if (side == 2)
    while (n->vnext && n->vnext->Pw) n = n->vnext;
  const bool along_u = (side == 0 || side == 2);
  for (; n && n->Pw; n = along_u ? n->unext : n->vnext) {
    const double w = rat ? n->Pw[s->dim] : 1.0;
    for (int c = 0; c < 3; c++) n->Pw[c] = homog ? X[c] * w : X[c];
  }
}

}  // namespace

AG_SURFACE *ag_srf_off_bld(AG_SURFACE *srf, double d, double tol, int flag, int *status) {
  int st = 0;
  if (!status) status = &st;
  *status = 0;
  if (!srf) {
    *status = 1;
    return nullptr;
  }
  if (srf->stype == AG_SRF_SPHERE || !flag) return ag_srf_off_typed(srf, d, tol, flag, status);
  double end[4], inner[4];
  int degen[4] = {0, 0, 0, 0}, any = 0;
  for (int s = 0; s < 4; s++)
    if (ag_srf_side_degen(srf, s) && side_knots(srf, s, &end[s], &inner[s])) any = degen[s] = 1;
  if (!any) {
    AG_SURFACE *out = ag_srf_off_typed(srf, d, tol, flag, status);
    if (out) ag_srf_set_sing(out);
    return out;
  }
  // Where a side collapses the normal has no limit the fit could sample:
  // offset a copy cut back from it and carry the result back out.
  AG_SURFACE *work = ag_srf_copy(srf, nullptr);
  if (!work) {
    *status = 3;
    return nullptr;
  }
  double dom[4];
  ag_srf_domain(work, dom);
  double lo[2] = {dom[0], dom[1]}, hi[2] = {dom[2], dom[3]};
  if (degen[3]) lo[0] = inner[3];
  if (degen[1]) hi[0] = inner[1];
  if (degen[0]) lo[1] = inner[0];
  if (degen[2]) hi[1] = inner[2];
  ag_srf_subrect(lo, hi, work);
  work->poleu = work->polev = 0;
  ag_srf_set_sing(work);
  AG_SURFACE *out = ag_srf_off_typed(work, d, tol, flag, status);
  ag_db_srf(&work);
  if (!out) return nullptr;
  static const int back[4] = {2, 0, 1, 3};
  for (int k = 0; k < 4; k++)
    if (degen[back[k]]) extend_side(out, back[k], end[back[k]]);
  // A side carried back is only an extrapolation of the fit; where the
  // base's pole is smooth its offset is one point, the pole moved along
  // the limit normal: put the side there.
  for (int k = 0; k < 4; k++) {
    double X[3];
    if (degen[k] && pole_offset(srf, k, d, X)) collapse_side_to(out, k, X);
  }
  ag_srf_box(out);
  ag_srf_set_props(out);
  ag_srf_set_sing(out);
  return out;
}

/* ------------------------------------------------------------------------
 * Face offset
 * ------------------------------------------------------------------------ */
namespace {

/* Takes the first piece out of c's ring; null when none is left. */
AG_SPLINE *take_first_piece(AG_CURVE *c) {
  AG_SPLINE *bs = c->bs0;
  if (!bs) return nullptr;
  if (bs->next == bs) {
    c->bs0 = nullptr;
  } else {
    c->bs0 = bs->next;
    bs->prev->next = bs->next;
    bs->next->prev = bs->prev;
    bs->next = bs->prev = bs;
  }
  c->nbs--;
  return bs;
}

/* Deletes a curve whose pieces have all been taken out. */
void delete_emptied(AG_CURVE *c) {
  c->bs = nullptr;
  AG_OB *ob = c;
  ag_ob_delete(&ob);
}

/* Appends a piece to K, turned to run on from K's end. */
void append_piece(AG_CURVE *K, AG_SPLINE *bs) {
  if (K->nbs > 0) {
    double E[3], A[3], B[3];
    ag_crv_end_pt(K, 1, E);
    ag_bs_end_pt(bs, 0, A);
    ag_bs_end_pt(bs, 1, B);
    if (ag_v_dist2(E, B, 3) < ag_v_dist2(E, A, 3)) ag_bs_reverse(bs);
  }
  ag_crv_add_bs(K, bs);
}

/* The boundary's 3-D loop on the offset surface O into K: O's own side
 * splines where the p-curve runs along a side of S's domain, fitted
 * images elsewhere (*trimmed then set).  false on a fit failure. */
bool offset_loop(AG_BOUNDARY *bnd, AG_SURFACE *S, AG_SURFACE *O, double d, double ftol,
                 AG_CURVE *K, int *trimmed) {
  AG_TEDGE *te = bnd->te0;
  if (!te) return true;
  do {
    if (ag_te_edge(te) && te->pedge && te->pedge->bs0) {
      AG_SPLINE *p0 = te->pedge->bs0;
      const int side = (te->pedge->nbs == 1 && p0->n == 1) ? ag_pline_is_domain_side(p0, S) : -1;
      if (side >= 0) {
        AG_SPLINE *bs = ag_srf_side_bs(O, side);
        if (bs) append_piece(K, bs);
      } else {
        *trimmed = 1;
        AG_SPLINE *p = p0;
        do {
          AG_SPLINE *work = ag_bs_copy(p, nullptr, nullptr);
          if (!work) return false;
          int e = 0;
          AG_CURVE *c = ag_pcrv_fit(work, S, ftol, d, &e);
          ag_db_bs(&work);
          if (!c) return false;
          while (AG_SPLINE *bs = take_first_piece(c)) append_piece(K, bs);
          delete_emptied(c);
          p = p->next;
        } while (p != p0);
      }
    }
    te = te->next;
  } while (te && te != bnd->te0);
  return true;
}

/* The parameter-space spline chain of a p-curve fitted onto the offset:
 * one 3-D curve over the p-curve's whole domain, pieces on its pieces'
 * intervals; null when a fit fails or reports an error. */
AG_CURVE *fit_pcrv_image(AG_CURVE *pc, AG_SURFACE *S, double d, double ftol) {
  AG_CURVE *out = ag_bld_crv(3);
  if (!out) return nullptr;
  AG_SPLINE *p0 = pc->bs0, *p = p0;
  do {
    AG_SPLINE *work = ag_bs_copy(p, nullptr, nullptr);
    int e = 0;
    AG_CURVE *c = work ? ag_pcrv_fit(work, S, ftol, d, &e) : nullptr;
    ag_db_bs(&work);
    if (!c || e) {
      AG_OB *ob = c;
      ag_ob_delete(&ob);
      ob = out;
      ag_ob_delete(&ob);
      return nullptr;
    }
    while (AG_SPLINE *bs = take_first_piece(c)) ag_crv_add_bs(out, bs);
    delete_emptied(c);
    p = p->next;
  } while (p != p0);
  ag_crv_set_form(out);
  return out;
}

/* The largest distance of the offset surface's points O(pc(t)) from the
 * edge curve E near the same parameter, at the ends and three inner
 * parameters of every piece of pc; a negative value when a point cannot
 * be had or placed on E. */
double image_gap(AG_CURVE *pc, AG_CURVE *E, AG_SURFACE *O) {
  double worst = 0.0;
  AG_SPLINE *p0 = pc->bs0, *p = p0;
  do {
    double dom[2];
    if (ag_bs_domain(p, dom) != 0) return -1.0;
    for (int k = 0; k <= 4; k++) {
      double t = dom[0] + 0.25 * k * (dom[1] - dom[0]), uv[3], X[3], Q[3];
      if (ag_eval_crv_pt(t, p, uv) < 0 || ag_eval_srf_pt(uv[0], uv[1], O, X) < 0) return -1.0;
      if (ag_pt_crv_local(E, X, 16, &t) < 0 || ag_eval_crv_pt(t, E, Q) < 0) return -1.0;
      const double g = ag_v_dist(X, Q, 3);
      if (g > worst) worst = g;
    }
    p = p->next;
  } while (p != p0);
  return worst;
}

/* The offset face as the base face's own loops on the offset surface O:
 * each p-curve kept, each edge given O's side along a side of the domain
 * or the p-curve's fitted image on the offset elsewhere.  This holds only
 * where O runs on the base's parameters; the image of every p-curve on O
 * must lie within otol + ftol of its edge, else null (the caller then
 * cuts the untrimmed offset instead).  Null also for loops this does not
 * carry: edges without their own 3-D curve (collapsed sides, seams, which
 * share the twin's) or with twins.  O stays with the caller on null. */
AG_FACE *offset_from_loops(AG_FACE *face, AG_SURFACE *S, AG_SURFACE *O, double d, double otol,
                           double ftol) {
  double ds[4], dO[4];
  if (!face->ob || ag_srf_domain(S, ds) != 0 || ag_srf_domain(O, dO) != 0) return nullptr;
  const double span = fmax(ds[2] - ds[0], ds[3] - ds[1]);
  for (int k = 0; k < 4; k++)
    if (fabs(ds[k] - dO[k]) > AG_OFF_PARAM_TOL * fmax(1.0, span)) return nullptr;
  // Only loops whose every edge owns its curve and has no twin.
  AG_BOUNDARY *b = face->ob;
  do {
    AG_TEDGE *te = b->te0;
    if (!te) return nullptr;
    do {
      if (!te->edge || te->twin || !te->pedge || !te->pedge->bs0) return nullptr;
      te = te->next;
    } while (te && te != b->te0);
    b = b->next;
  } while (b && b != face->ob);
  AG_FACE *G = ag_face_copy(face, 0);
  if (!G) return nullptr;
  bool ok = true;
  b = G->ob;
  do {
    AG_TEDGE *te = b->te0;
    do {
      AG_CURVE *pc = te->pedge;
      AG_SPLINE *p0 = pc->bs0;
      const int side = (pc->nbs == 1 && p0->n == 1) ? ag_pline_is_domain_side(p0, S) : -1;
      AG_CURVE *E = nullptr;
      double gap = 0.0;
      if (side >= 0) {
        // The side runs as the p-line does; only its parameter is mapped.
        double dom[2];
        AG_SPLINE *bs = ag_bs_domain(p0, dom) == 0 ? ag_srf_side_bs(O, side) : nullptr;
        if (bs) {
          ag_bs_reparam(bs, dom[0], dom[1]);
          E = ag_bld_crv(3);
          if (E) ag_crv_add_bs(E, bs);
          else ag_db_bs(&bs);
        }
        if (E) ag_crv_set_form(E);
      } else {
        E = fit_pcrv_image(pc, S, d, ftol);
        gap = E ? image_gap(pc, E, O) : -1.0;
      }
      if (!E || gap < 0.0 || gap > otol + ftol) {
        AG_OB *ob = E;
        ag_ob_delete(&ob);
        ok = false;
        break;
      }
      AG_OB *old = te->edge;
      ag_ob_delete(&old);
      te->edge = E;
      te->revedge = 0;
      te->e_tol = gap;
      te->pe_tol = gap;
      te = te->next;
    } while (te && te != b->te0);
    b = b->next;
  } while (ok && b && b != G->ob);
  if (!ok) {
    AG_OB *ob = G;
    ag_ob_delete(&ob);
    return nullptr;
  }
  ag_db_srf(&G->srf);
  G->srf = O;
  ag_face_box_from_srf(G);
  G->flipnorm = face->flipnorm;
  return G;
}

}  // namespace

AG_FACE *ag_face_offset_ex(AG_FACE *face, double d, double otol, double ftol, double ptol,
                           int *out_status, int *err) {
  (void)ptol;
  int s0 = 0, e0 = 0;
  if (!out_status) out_status = &s0;
  if (!err) err = &e0;
  *out_status = 0;
  if (!face || !face->srf) {
    *err = 1;
    return nullptr;
  }
  AG_SURFACE *S = face->srf;
  AG_SURFACE *O = ag_srf_off_bld(S, d, otol, 0, err);
  if (!O || *err) {
    ag_db_srf(&O);
    if (!*err) *err = 1;
    return nullptr;
  }
  // The offset is fitted over the base's parameters: the base's loops
  // carry over as they are where the images of their p-curves agree.
  if (face->ob && !ag_face_has_natural_bnd(face))
    if (AG_FACE *G = offset_from_loops(face, S, O, d, otol, ftol)) return G;
  AG_FACE *G = ag_face_from_srf(O);
  if (!G) {
    ag_db_srf(&O);
    *err = 1;
    return nullptr;
  }
  G->flipnorm = face->flipnorm;
  int trimmed = 0, split_any = 0;
  AG_BOUNDARY *b = face->ob;
  if (b) do {
      AG_CURVE *K = ag_bld_crv(3);
      if (!K) {
        *err = 1;
        break;
      }
      int t = 0;
      if (!offset_loop(b, S, O, d, ftol, K, &t)) *err = 2;
      if (t) trimmed = 1;
      if (t && !*err && K->nbs > 0) {
        ag_crv_set_form(K);
        AG_FACE *f = G;
        do {
          AG_FACE *next = f->next;
          int st = 0;
          if (ag_face_split(f, K, 2.0 * ftol, 2.0 * ftol, &st) > 0 && !st) split_any = 1;
          f = next;
        } while (f && f != G);
      }
      AG_OB *ob = K;
      ag_ob_delete(&ob);
      b = b->next;
    } while (!*err && b && b != face->ob);
  if (*err) {
    AG_OB *ob = G;
    ag_ob_delete(&ob);
    return nullptr;
  }
  if (trimmed && !split_any) {
    *out_status = 3;
    return G;
  }
  if (!trimmed) return G;
  // Keep the pieces inside the given face: the offset surface shares its
  // parameterisation, so a piece's inner (u, v) answers for it.
  AG_FACE *keep = nullptr;
  AG_FACE *f = G;
  std::vector<AG_FACE *> ring;
  do {
    ring.push_back(f);
    f = f->next;
  } while (f && f != G);
  for (AG_FACE *p : ring) {
    double u = 0, v = 0;
    int on = 0;
    const bool inside = ag_face_inner_pt(p, &u, &v, AG_OFF_INNER_GAP2, &on) &&
                        ag_pt_in_face(face, u, v, &on) == 1;
    if (inside) {
      if (!keep) keep = p;
      continue;
    }
    // Unlink the piece and delete it.
    if (p->next && p->next != p) {
      p->prev->next = p->next;
      p->next->prev = p->prev;
    }
    p->next = p->prev = p;
    AG_OB *ob = p;
    ag_ob_delete(&ob);
  }
  if (!keep) *err = 2;
  return keep;
}

AG_FACE *ag_face_offset(AG_FACE *face, double d, double otol, double ftol, double ptol,
                        int *out_status, int *err) {
  return ag_face_offset_ex(face, d, otol, ftol, ptol, out_status, err);
}

/* The area of the surface by midpoint samples of |Su x Sv| on a grid:
 * enough to tell a surface that collapsed onto a point or a curve. */
static double srf_area_estimate(AG_SURFACE *s) {
  const int n = 8;
  double dom[4];
  if (!s || ag_srf_domain(s, dom) != 0) return 0.0;
  const double du = (dom[2] - dom[0]) / n, dv = (dom[3] - dom[1]) / n;
  double area = 0.0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double P[3], Su[3], Sv[3], N[3];
      if (ag_eval_srf_d1(dom[0] + (i + 0.5) * du, dom[1] + (j + 0.5) * dv, s, P, Su, Sv) < 0)
        continue;
      ag_v_cross(Su, Sv, N);
      area += ag_v_len(N, 3) * du * dv;
    }
  return area;
}

int ag_offset_object(AG_OB *ob, double d, AG_FACE **result) {
  double tol = 0.01;
  ag_tol_dist(&tol);
  return ag_offset_object_tol(ob, d, tol, result);
}

int ag_offset_object_tol(AG_OB *ob, double d, double tol, AG_FACE **result) {
  if (!result) return -1;
  *result = nullptr;
  if (!ob) return -2;
  if (d == 0.0) return -3;
  if (!(tol > 0.0)) return -6;
  if (!ag_is_smooth(ob)) return -4;
  AG_FACE *face = nullptr;
  if (ag_ob_to_face(ob, &face) != 0 || !face) return -5;
  if (face->flipnorm) d = -d;
  int status = 0, err = 0;
  // The edges are fitted within tol of the exact offset; the surface well
  // inside it, so that an edge lies within about tol of its surface too.
  AG_FACE *off = ag_face_offset(face, d, AG_OFF_SRF_SHARE * tol, tol, AG_OFF_PARAM_TOL, &status, &err);
  int code = 0;
  // An offset through the centre or the axis leaves a face of no area
  // (collapsed onto a point or a curve): a failure, not a result.
  if (!off || err || status || srf_area_estimate(off->srf) <= tol * tol) code = -6;
  else if (!ag_is_smooth(off)) code = -7;
  else if (ag_check_enabled() && ag_check(off) != 0) code = -99;
  AG_OB *fo = face;
  ag_ob_delete(&fo);
  if (code) {
    AG_OB *o = off;
    ag_ob_delete(&o);
    return code;
  }
  *result = off;
  return 0;
}
