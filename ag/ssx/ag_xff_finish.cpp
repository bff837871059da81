/* ag_xff_finish.cpp: finishing the paired new tedges of a face pair: end
 * data from the segment nodes, the sense of each new tedge, the direction
 * of closed-form curves, and the overlap pieces of boundaries running in
 * the other face on a common surface. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_xff_finish.h"
#include "ag_ffx_int.h"

namespace {

/* Parameters closer than this are one. */
const double kFinParTol = 1e-10;
/* Points closer than this lie on the surface (the distance tolerance). */
const double kFinDistTol = 1e-6;
/* A parameter curve whose gap, measured at its spans' ends, middles and
 * eighths, stays within this fraction of the tolerance reports the
 * tolerance itself: the margin covers the gap between the samples. */
const double kFinLedFrac = 0.5;

/* The 3D curve of an entry pair: face A's new tedge's, else B's. */
AG_CURVE *fin_curve(const AG_TEDL *a, const AG_TEDL *b) {
  if (a && a->te && a->te->edge) return a->te->edge;
  return b && b->te ? b->te->edge : nullptr;
}

/* The curve's start (end 0, from the right) or end (end 1, from the left):
 * point, unit tangent and parameter; 0 when it cannot be evaluated. */
int fin_curve_end(AG_CURVE *crv, int end, double *P, double *T, double *t) {
  double d[2];
  if (!crv || ag_crv_domain(crv, d) != 0) return 0;
  const double s = end ? d[1] : d[0];
  if (t) *t = s;
  return ag_eval1_geom(s, crv, end ? -1 : 1, P, T, nullptr) >= 0;
}

/* Appends the lone entry e at the end of *list. */
void fin_append(AG_TEDL **list, AG_TEDL *e) {
  if (!*list) {
    *list = e;
    return;
  }
  AG_TEDL *h = *list;
  e->next = h;
  e->prev = h->prev;
  h->prev->next = e;
  h->prev = e;
}

/* Walks the entry pairs of two lists in step. */
template <typename F>
void fin_each_pair(AG_TEDL **listA, AG_TEDL **listB, F f) {
  if (!listA || !listB || !*listA || !*listB) return;
  AG_TEDL *a0 = *listA, *b0 = *listB, *a = a0, *b = b0;
  do {
    AG_TEDL *an = a->next, *bn = b->next;
    f(a, b);
    a = an;
    b = bn;
  } while (a != a0 && b != b0);
}

template <typename T>
void fin_swap(T &x, T &y) {
  T w = x;
  x = y;
  y = w;
}

/* The node matching the start (end 0) or end of the pair's curve. */
AG_FFSEG *fin_end_node(const AG_FFXD_NODE *pair, AG_TEDL *a, AG_TEDL *b, int end) {
  double P[3], T[3];
  if (!pair || !pair->segs || !fin_curve_end(fin_curve(a, b), end, P, T, nullptr))
    return nullptr;
  return ag_ffseg_find(end ? a->V_id1 : a->V_id0, end ? 1 : -1, T, pair->segs,
                       ag_sin_ang_tol);
}

/* The parameter point of e's p-curve at the end of the pair's curve
 * lying at P: the p-curve end whose surface point lies nearer P (the one
 * the edge's sense names when both lie there alike, a closed piece).  0
 * when it cannot be evaluated. */
int fin_pcurve_end_at(const AG_TEDL *e, AG_SURFACE *srf, int end, const double *P, double *uv) {
  AG_CURVE *pc = e && e->te ? e->te->pedge : nullptr;
  double d[2], q[2][3], S[2][3], dist[2];
  if (!pc || !srf || ag_crv_domain(pc, d) != 0) return 0;
  for (int k = 0; k < 2; k++) {
    if (ag_eval_crv_pt(d[k], pc, q[k]) < 0 || ag_eval_srf_pt(q[k][0], q[k][1], srf, S[k]) < 0)
      return 0;
    dist[k] = ag_v_dist(S[k], P, 3);
  }
  int k = (end == 1) != (e->te->revedge == 1) ? 1 : 0;
  if (fabs(dist[0] - dist[1]) > kFinDistTol) k = dist[1] < dist[0] ? 1 : 0;
  uv[0] = q[k][0];
  uv[1] = q[k][1];
  return 1;
}

/* The larger parameter difference of two points. */
double fin_uv_gap(const double *p, const double *q) {
  return fmax(fabs(p[0] - q[0]), fabs(p[1] - q[1]));
}

/* The node whose end data serve face A's (side 0) or B's entry e at the
 * end of the pair's curve: n, unless its parameters on that face lie on
 * the other side of a closed direction's seam from e's p-curve end there
 * (the other parameter agreeing, the point on no pole).  Nodes of one
 * vertex on a seam come one on each side, and the node found by
 * direction may be the other side's where the curve's sense is not
 * defined (a tangent point of the two surfaces on the seam): then the
 * node of the same vertex at e's end in that face's parameters serves
 * that face. */
AG_FFSEG *fin_side_node(const AG_FFXD_NODE *pair, AG_FFSEG *n, int side, const AG_TEDL *e,
                        int end) {
  AG_FACE *f = side ? pair->fB : pair->fA;
  double P[3], T[3], uv[2], d[4];
  if (!n || !f || !fin_curve_end(e && e->te ? ag_te_edge(e->te) : nullptr, end, P, T, nullptr) ||
      !fin_pcurve_end_at(e, f->srf, end, P, uv) || ag_srf_domain(f->srf, d) != 0)
    return n;
  int flags[4];
  if (ag_srf_pole_sides(f->srf, uv, flags)) return n;
  const double tol = 1e-6 * fmax(1.0, fmax(d[2] - d[0], d[3] - d[1]));
  const double *nuv = side ? n->uvB : n->uvA;
  const int closed[2] = {f->srf->formu > 0, f->srf->formv > 0};
  int across = 0;
  for (int k = 0; k < 2; k++)
    if (closed[k] && fabs(nuv[k] - uv[k]) > 0.5 * (d[k + 2] - d[k]) &&
        fabs(nuv[1 - k] - uv[1 - k]) <= tol)
      across = 1;
  if (!across) return n;
  AG_FFSEG *r = pair->segs;
  do {
    if (r->id0 == n->id0 && r->code != 0 && (side ? r->teB : r->teA) &&
        fin_uv_gap(side ? r->uvB : r->uvA, uv) <= tol)
      return r;
    r = r->next;
  } while (r != pair->segs);
  return n;
}

}  // namespace

AG_FFSEG *ag_ffseg_find(int vid, int sign, const double *T, AG_FFSEG *ring, double s) {
  if (!ring || !T) return nullptr;
  double u[3] = {T[0], T[1], T[2]};
  if (!ag_v_unit(u, 3)) return nullptr;
  AG_FFSEG *n = ring;
  do {
    if (n->id0 == vid && n->code != 0 && (n->code > 0) == (sign > 0)) {
      double d[3] = {n->T[0], n->T[1], n->T[2]};
      if (ag_v_unit(d, 3) && ag_v_dot(d, u, 3) >= 1 - s) return n;
    }
    n = n->next;
  } while (n != ring);
  return nullptr;
}

void ag_xff_tedl_ends(const AG_FFXD_NODE *pair, AG_TEDL **listA, AG_TEDL **listB) {
  fin_each_pair(listA, listB, [&](AG_TEDL *a, AG_TEDL *b) {
    if (AG_FFSEG *n = fin_end_node(pair, a, b, 0)) {
      const AG_FFSEG *na = fin_side_node(pair, n, 0, a, 0), *nb = fin_side_node(pair, n, 1, b, 0);
      a->ote0 = na->teA;
      a->t0 = na->tA;
      a->eonf0 = na->onA;
      b->ote0 = nb->teB;
      b->t0 = nb->tB;
      b->eonf0 = nb->onB;
    }
    if (AG_FFSEG *n = fin_end_node(pair, a, b, 1)) {
      const AG_FFSEG *na = fin_side_node(pair, n, 0, a, 1), *nb = fin_side_node(pair, n, 1, b, 1);
      a->ote1 = na->teA;
      a->t1 = na->tA;
      a->eonf1 = na->onA;
      b->ote1 = nb->teB;
      b->t1 = nb->tB;
      b->eonf1 = nb->onB;
    }
  });
}

void ag_tedl_flip(AG_TEDL *e) {
  if (!e) return;
  if (e->te) {
    if (e->te->pedge) ag_crv_reverse(e->te->pedge);
    e->te->revedge = e->te->revedge ? 0 : 1;
  }
  fin_swap(e->V_id0, e->V_id1);
  fin_swap(e->eonf0, e->eonf1);
  fin_swap(e->ff_tan0, e->ff_tan1);
  fin_swap(e->ote0, e->ote1);
  fin_swap(e->t0, e->t1);
  fin_swap(e->sa0, e->sa1);
  fin_swap(e->sb0, e->sb1);
  fin_swap(e->uv0[0], e->uv1[0]);
  fin_swap(e->uv0[1], e->uv1[1]);
}

void ag_xff_tedl_orient(const AG_FFXD_NODE *pair, AG_TEDL **listA, AG_TEDL **listB) {
  if (!pair) return;
  fin_each_pair(listA, listB, [&](AG_TEDL *a, AG_TEDL *b) {
    AG_FFSEG *n = fin_end_node(pair, a, b, 0);
    if (!n) n = fin_end_node(pair, a, b, 1);
    const bool ra = n ? n->revA != 0 : pair->fA->flipnorm != 0;
    const bool rb = n ? n->revB != 0 : pair->fB->flipnorm == 0;
    if (ra) ag_tedl_flip(a);
    if (rb) ag_tedl_flip(b);
  });
}

namespace {

/* The parameter point of a new tedge's parameter curve at its start,
 * end or at parameter t (where 0 <= which <= 2). */
int fin_pcurve_at(const AG_TEDL *e, int which, double t, double *uv) {
  AG_CURVE *pc = e && e->te ? e->te->pedge : nullptr;
  double d[2], P[3];
  if (!pc || ag_crv_domain(pc, d) != 0) return 0;
  const double s = which == 0 ? d[0] : (which == 1 ? d[1] : t);
  if (ag_eval1_0(s, pc, P) < 0) return 0;
  uv[0] = P[0];
  uv[1] = P[1];
  return 1;
}

/* The direction test at one point: 1 passes, 0 fails, -1 cannot tell. */
int fin_dir_at(AG_FACE *fA, AG_FACE *fB, const double *uvA, const double *uvB,
               const double *T) {
  double nA[3], nB[3], X[3];
  if (ag_eval2_nrm(uvA[0], uvA[1], fA->srf, 1, nA) < 0 ||
      ag_eval2_nrm(uvB[0], uvB[1], fB->srf, 1, nB) < 0)
    return -1;
  if (ag_v_unit_cross(nA, nB, X) != 0) return -1;
  if ((fA->flipnorm != 0) != (fB->flipnorm != 0)) ag_v_neg(X, X, 3);
  return ag_v_dot(X, T, 3) >= 0 ? 1 : 0;
}

}  // namespace

int ag_xff_tedl_dir_ok(AG_FACE *fA, AG_FACE *fB, AG_TEDL *a, AG_TEDL *b) {
  AG_CURVE *crv = fin_curve(a, b);
  if (!crv || !fA || !fB) return 1;
  for (int which = 0; which < 2; which++) {
    if ((which == 0 ? a->ff_tan0 : a->ff_tan1) != 0) continue;
    double P[3], T[3], uvA[2], uvB[2];
    if (!fin_curve_end(crv, which, P, T, nullptr) || !fin_pcurve_at(a, which, 0, uvA) ||
        !fin_pcurve_at(b, which, 0, uvB))
      continue;
    const int r = fin_dir_at(fA, fB, uvA, uvB, T);
    if (r >= 0) return r;
  }
  double d[2], P[3], T[3], uvA[2], uvB[2], PA[3], PB[3], dist = 0;
  if (ag_crv_domain(crv, d) != 0) return 1;
  const double tm = 0.5 * (d[0] + d[1]);
  if (ag_eval1_geom(tm, crv, 1, P, T, nullptr) < 0 || !fin_pcurve_at(a, 2, tm, uvA) ||
      !fin_pcurve_at(b, 2, tm, uvB))
    return 1;
  if (ag_eval2_0(uvA[0], uvA[1], fA->srf, PA) < 0 || ag_eval2_0(uvB[0], uvB[1], fB->srf, PB) < 0)
    return 1;
  if (ag_ssx_refine(fA->srf, fB->srf, uvA, uvB, PA, PB, &dist) < 1) return 1;
  const int r = fin_dir_at(fA, fB, uvA, uvB, T);
  return r < 0 ? 1 : r;
}

namespace {

/* The kinds whose closed forms may give curves against nA x nB. */
bool fin_spec_tested(int kA, int kB) {
  const bool cylA = kA == 2 || kA == 4, coneB = kB == 3;
  if (cylA && coneB) return true;
  return kA == 3 && (kB == 2 || kB == 3 || kB == 4);
}

/* Reverses a curve keeping its domain. */
void fin_reverse_keep(AG_CURVE *c) {
  if (!c) return;
  ag_crv_reverse(c);
  ag_crv_dom_negshift(c);
}

}  // namespace

void ag_xff_spec_orient(AG_FACE *fA, AG_FACE *fB, AG_TEDL **listA, AG_TEDL **listB) {
  if (!fA || !fB || !fin_spec_tested(ag_srf_type(fA->srf), ag_srf_type(fB->srf))) return;
  fin_each_pair(listA, listB, [&](AG_TEDL *a, AG_TEDL *b) {
    if (ag_xff_tedl_dir_ok(fA, fB, a, b)) return;
    fin_reverse_keep(fin_curve(a, b));
    if (a->te) fin_reverse_keep(a->te->pedge);
    if (b->te) fin_reverse_keep(b->te->pedge);
    fin_swap(a->V_id0, a->V_id1);
    fin_swap(a->ff_tan0, a->ff_tan1);
    b->V_id0 = a->V_id0;
    b->V_id1 = a->V_id1;
    b->ff_tan0 = a->ff_tan0;
    b->ff_tan1 = a->ff_tan1;
  });
}

/* ------------------------------------------------------------------------
 * Overlap pieces
 * ------------------------------------------------------------------------ */

AG_FFSEG *ag_ffseg_nearest(const AG_FFSEG *n, const AG_FFXD_NODE *pair, int side, int d,
                           AG_TEDGE *te, double t) {
  if (!pair || !pair->segs || !te) return nullptr;
  AG_FFSEG *best = nullptr, *m = pair->segs;
  do {
    if (m != n && m->code > 0 && (side == 0 ? m->teA : m->teB) == te &&
        (side == 0 ? m->onA : m->onB) != 0) {
      const double p = side == 0 ? m->tA : m->tB;
      const double bp = best ? (side == 0 ? best->tA : best->tB) : 0.0;
      if (d < 0 && p < t - kFinParTol && (!best || p > bp)) best = m;
      if (d > 0 && p > t + kFinParTol && (!best || p < bp)) best = m;
    }
    m = m->next;
  } while (m != pair->segs);
  return best;
}

AG_FFSEG *ag_ffseg_partner(AG_FFSEG *n, const AG_FFXD_NODE *pair) {
  if (!n || !pair) return nullptr;
  double P[3], T[3];
  AG_CURVE *eA = n->teA && n->onA ? ag_te_edge(n->teA) : nullptr;
  if (eA) {
    if (ag_eval1_geom(n->tA, eA, 1, P, T, nullptr) < 0) return nullptr;
    const int d = (n->teA->revedge != 0) != (pair->fA->flipnorm != 0) ? -1 : 1;
    ag_v_scale(d, T, n->T, 3);
    return ag_ffseg_nearest(n, pair, 0, d, n->teA, n->tA);
  }
  AG_CURVE *eB = n->teB && n->onB ? ag_te_edge(n->teB) : nullptr;
  if (!eB) return nullptr;
  double nA[3], nB[3];
  if (ag_eval_face_nrm(n->uvA[0], n->uvA[1], pair->fA, P, nullptr, nullptr, nA) < 0 ||
      ag_eval_face_nrm(n->uvB[0], n->uvB[1], pair->fB, P, nullptr, nullptr, nB) < 0 ||
      ag_eval1_geom(n->tB, eB, 1, P, T, nullptr) < 0)
    return nullptr;
  const double c = ag_v_dot(nA, nB, 3);
  int d;
  if (fabs(c) < ag_sin_ang_tol) {
    d = ag_v_dot(T, n->T, 3) > 0 ? 1 : -1;
  } else {
    const bool q = (n->teB->revedge != 0) == (pair->fB->flipnorm != 0), r = c > 0;
    d = q == r ? 1 : -1;
    ag_v_scale(d, T, n->T, 3);
  }
  /* B's nodes come into the pair flipped from the crossing segments of
   * B's own boundary, so the rule can point to the piece's far side: then
   * the piece runs the other way. */
  if (AG_FFSEG *m = ag_ffseg_nearest(n, pair, 1, d, n->teB, n->tB)) return m;
  AG_FFSEG *m = ag_ffseg_nearest(n, pair, 1, -d, n->teB, n->tB);
  if (m && fabs(c) >= ag_sin_ang_tol) ag_v_scale(-d, T, n->T, 3);
  return m;
}

namespace {

/* The tedge n and m share (0 A, 1 B), or -1. */
int fin_shared(const AG_FFSEG *n, const AG_FFSEG *m, AG_TEDGE **te) {
  const bool a = n->teA && n->onA && n->teA == m->teA && m->onA;
  const bool b = n->teB && n->onB && n->teB == m->teB && m->onB;
  int side = -1;
  if (a && b)
    side = n->teA->e_tol >= n->teB->e_tol ? 1 : 0;
  else if (a)
    side = 0;
  else if (b)
    side = 1;
  if (side >= 0) *te = side == 0 ? n->teA : n->teB;
  return side;
}

/* Moves the first (end 0) or last control point of a polynomial curve
 * onto P. */
void fin_snap(AG_CURVE *c, int end, const double *P) {
  AG_SPLINE *bs = c ? (end ? c->bs0->prev : c->bs0) : nullptr;
  if (!bs || bs->rat != 0) return;
  AG_CNODE *k = end ? bs->noden : bs->node0;
  for (int i = 1; i < bs->m; i++) k = end ? k->next : k->prev;
  if (k && k->Pw) ag_v_copy(P, k->Pw, bs->dim < 3 ? bs->dim : 3);
}

/* A piece of curve c between a and b (either order), running from a to b
 * over [min, max]. */
AG_CURVE *fin_sub(const AG_CURVE *c, double a, double b) {
  AG_CURVE *s = ag_crv_sub(c, a < b ? a : b, a < b ? b : a);
  if (s && a > b) fin_reverse_keep(s);
  return s;
}

/* One curve of one spline from the parameter curves of a boundary's
 * tedges; null when they do not join into one. */
AG_CURVE *fin_join_loop(AG_BOUNDARY *bnd) {
  if (!bnd || !bnd->te0) return nullptr;
  AG_CURVE *acc = nullptr;
  AG_TEDGE *t0 = bnd->te0, *t = t0;
  do {
    if (!t->pedge) {
      ag_ob_delete_as(&acc);
      return nullptr;
    }
    AG_CURVE *cp = ag_crv_copy(t->pedge, nullptr);
    if (!cp) {
      ag_ob_delete_as(&acc);
      return nullptr;
    }
    if (!acc) {
      acc = cp;
    } else {
      ag_crv_concat(acc, cp);
      ag_ob_delete_as(&cp);
    }
    t = t->next;
  } while (t && t != t0);
  double d[2];
  if (acc && ag_crv_domain(acc, d) == 0) ag_crv_join_pieces(d[0], acc);
  if (!acc || acc->nbs != 1 || ag_check(acc) != 0) {
    ag_ob_delete_as(&acc);
    return nullptr;
  }
  return acc;
}

/* 1 when both surfaces are flat within tol and lie on one plane.  Their
 * stored types may say "general" (the side of an extruded face, a flat
 * freeform patch), yet two such faces overlap as two planes do, and the
 * surface/surface engine traces nothing on a common surface. */
int fin_same_plane(AG_SURFACE *a, AG_SURFACE *b, double tol) {
  double Pa[3], Na[3], Pb[3], Nb[3], X[3];
  if (!ag_srf_is_planar(a, tol, Pa, Na) || !ag_srf_is_planar(b, tol, Pb, Nb)) return 0;
  if (fabs(ag_v_dot_diff(Pb, Pa, Na, 3)) > tol) return 0;
  // B's plane leaves A's by at most tol across B's box.
  const AG_MMBOX *bb = ag_box(b);
  if (!bb || !bb->min) return 0;
  ag_v_cross(Na, Nb, X);
  return ag_v_len(X, 3) * ag_v_dist(bb->min, bb->max, 3) <= tol;
}

/* The parameter curve on srf of the piece c3 lying on it, in c3's own
 * parameter (ag_ffx_param_pcrv from uv0), when it comes out as one
 * spline; null otherwise (*status set on a kernel error). */
AG_CURVE *fin_led_pcrv(AG_SURFACE *srf, AG_CURVE *c3, double tol, const double *uv0,
                       int *status) {
  AG_CURVE *pc = ag_ffx_param_pcrv(srf, c3, tol, uv0, status);
  if (pc && pc->nbs != 1) ag_ob_delete_as(&pc);
  return pc;
}

/* The tolerance the parameter curve pc of the piece c3 on srf reports:
 * tol while its image meets c3 at the same parameter within it, else the
 * measured gap's tolerance (ag_ffx_gap_tol); a gap that cannot be
 * measured counts as the piece's size. */
double fin_pcrv_tol(AG_SURFACE *srf, AG_CURVE *pc, AG_CURVE *c3, double tol) {
  const double gap = ag_ffx_pcrv_gap(srf, pc, c3);
  if (gap >= 0.0 && gap <= kFinLedFrac * tol) return tol;
  double size = 1.0;
  const AG_MMBOX *b = ag_box(c3);
  if (b && b->min && b->max) size = ag_v_dist(b->min, b->max, 3);
  return fmax(tol, gap >= 0.0 ? ag_ffx_gap_tol(gap, c3) : size);
}

/* Moves the control points of the parameter curve pc on srf that stray
 * outside the domain in an open direction onto its side.  An overlap
 * piece may run up to the tolerance off the other face's patch (two
 * faces on one plane whose edges lie apart within it), and its mapping
 * then leaves the domain by as much; every point of a spline lies in the
 * hull of its control points, so the moved curve lies in the domain.
 * The caller measures the image afterwards.  Rational curves (never an
 * overlap's) are left. */
void fin_pcrv_into_domain(AG_SURFACE *srf, AG_CURVE *pc) {
  double d[4];
  if (!srf || !pc || !pc->bs0 || ag_srf_domain(srf, d) != 0) return;
  const int open[2] = {srf->formu == 0, srf->formv == 0};
  AG_SPLINE *bs = pc->bs0;
  do {
    if (bs->rat == 0 && bs->dim >= 2) {
      int moved = 0;
      for (AG_CNODE *nd = bs->node0; nd; nd = nd->next) {
        if (!nd->Pw) continue;
        for (int k = 0; k < 2; k++) {
          if (!open[k]) continue;
          const double c = fmin(fmax(nd->Pw[k], d[k]), d[k + 2]);
          if (c != nd->Pw[k]) nd->Pw[k] = c, moved = 1;
        }
      }
      if (moved) ag_bs_changed(bs);
    }
    bs = bs->next;
  } while (bs && bs != pc->bs0);
  ag_box_update(pc);
}

/* Shifts a curve's domain to start at t0, keeping its length. */
void fin_start_at(AG_CURVE *c, double t0) {
  double d[2];
  if (c && ag_crv_domain(c, d) == 0) ag_crv_reparam(c, t0, t0 + (d[1] - d[0]));
}

}  // namespace

void ag_xff_overlap_tedls(AG_FFSEG *n, AG_FFSEG *m, const AG_FFXD_NODE *pair, double tol,
                          AG_TEDL **outA, AG_TEDL **outB, int *status) {
  *outA = *outB = nullptr;
  if (!n || !m || !pair) return;
  AG_TEDGE *te = nullptr;
  const int side = fin_shared(n, m, &te);
  AG_CURVE *edge = side >= 0 ? ag_te_edge(te) : nullptr;
  if (!edge || !te->pedge) return;
  const double tn = side == 0 ? n->tA : n->tB, tm = side == 0 ? m->tA : m->tB;
  AG_CURVE *piece = fin_sub(edge, tn, tm);
  if (!piece) return;
  fin_snap(piece, 0, n->P);
  fin_snap(piece, 1, m->P);
  double pd[2];
  ag_crv_domain(piece, pd);
  /* The own face's parameter curve from the tedge's. */
  const double sg = te->revedge ? -1.0 : 1.0;
  AG_CURVE *own = fin_sub(te->pedge, sg * tn, sg * tm);
  double od[2];
  if (own && ag_crv_domain(own, od) == 0) ag_crv_join_pieces(od[0], own);
  /* The other face's by projecting the piece onto it (exact on a plane);
   * where the projection's image leaves the piece at the same parameter
   * (a fitted projection follows the piece's points, not its parameter),
   * in the piece's own parameter. */
  AG_FACE *fOther = side == 0 ? pair->fB : pair->fA;
  const double tl = tol > 0 ? tol : kFinDistTol;
  int st = 0;
  AG_BOUNDARY *bnd = own ? ag_bnd_from_crv_on_face(piece, fOther, tl, tl, &st) : nullptr;
  AG_CURVE *oth = fin_join_loop(bnd);
  if (bnd) ag_db_bnd(&bnd);
  double xd[2];
  if (own && (!oth || ag_crv_domain(oth, xd) != 0 || xd[0] > pd[0] + kFinParTol ||
              xd[1] < pd[1] - kFinParTol)) {
    // The projection fails where the piece runs off the other face's
    // patch within the tolerance: the mapping at the piece's own
    // parameter serves.
    ag_ob_delete_as(&oth);
    st = 0;
    oth = fin_led_pcrv(fOther->srf, piece, tl, side == 0 ? n->uvB : n->uvA, &st);
  }
  if (!own || !oth || ag_crv_domain(oth, xd) != 0 || xd[0] > pd[0] + kFinParTol ||
      xd[1] < pd[1] - kFinParTol) {
    ag_ob_delete_as(&piece);
    ag_ob_delete_as(&own);
    ag_ob_delete_as(&oth);
    return;
  }
  fin_start_at(own, pd[0]);
  fin_start_at(oth, pd[0]);
  if (fin_pcrv_tol(fOther->srf, oth, piece, tl) > tl) {
    st = 0;
    AG_CURVE *led = fin_led_pcrv(fOther->srf, piece, tl, side == 0 ? n->uvB : n->uvA, &st);
    if (led) {
      ag_ob_delete_as(&oth);
      oth = led;
    }
  }
  AG_CURVE *pcA = side == 0 ? own : oth, *pcB = side == 0 ? oth : own;
  ag_ob_start_pt(pcA, n->uvA);
  ag_ob_end_pt(pcA, m->uvA);
  ag_ob_start_pt(pcB, n->uvB);
  ag_ob_end_pt(pcB, m->uvB);
  fin_pcrv_into_domain(pair->fA->srf, pcA);
  fin_pcrv_into_domain(pair->fB->srf, pcB);
  /* Each parameter curve reports what its image meets against the piece
   * at the same parameter (a projection follows the piece's points, not
   * its parameter). */
  const double pe[2] = {fin_pcrv_tol(pair->fA->srf, pcA, piece, tl),
                        fin_pcrv_tol(pair->fB->srf, pcB, piece, tl)};
  AG_TEDGE *ta = ag_bld_te(nullptr, nullptr, nullptr, piece, tl, 0, AG_XFF_OVERLAP_GCON, 1, pcA,
                           pe[0], nullptr);
  if (!ta) {
    ag_ob_delete_as(&piece);
    ag_ob_delete_as(&own);
    ag_ob_delete_as(&oth);
    ag_error_hook(6880, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return;
  }
  AG_TEDGE *tb = ag_bld_te(nullptr, nullptr, nullptr, nullptr, tl, 0, AG_XFF_OVERLAP_GCON, 1,
                           pcB, pe[1], ta);
  AG_TEDL *ea = tb ? ag_bld_tedl(nullptr, nullptr, n->id0, m->id0, ta, n->tan, m->tan,
                                 AG_XFF_OVERLAP_LHS, AG_XFF_OVERLAP_RHS)
                   : nullptr;
  AG_TEDL *eb = ea ? ag_bld_tedl(nullptr, nullptr, n->id0, m->id0, tb, n->tan, m->tan,
                                 AG_XFF_OVERLAP_LHS, AG_XFF_OVERLAP_RHS)
                   : nullptr;
  if (!eb) {
    if (ea) ag_db_tedl_ring(&ea);
    else ag_db_te(&ta);
    if (tb) {
      tb->twin = nullptr;
      ag_db_te(&tb);
    } else {
      ag_ob_delete_as(&pcB);
    }
    ag_error_hook(6880, 2, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return;
  }
  *outA = ea;
  *outB = eb;
}

int ag_xff_overlap_known(const AG_FFSEG *n, const AG_FFSEG *m, AG_TEDL *listA, AG_TEDL *listB,
                         double tol) {
  if (!listA || !n || !m) return 0;
  AG_TEDGE *te = nullptr;
  const int side = fin_shared(n, m, &te);
  AG_CURVE *edge = side >= 0 ? ag_te_edge(te) : nullptr;
  if (!edge) return 0;
  const double tn = side == 0 ? n->tA : n->tB, tm = side == 0 ? m->tA : m->tB;
  const double tp = AG_XFF_OVERLAP_PROBE * tm + (1 - AG_XFF_OVERLAP_PROBE) * tn;
  double X[3];
  if (ag_eval1_0(tp, edge, X) < 0) return 0;
  int known = 0;
  AG_TEDL *la = listA, *lb = listB;
  fin_each_pair(&la, &lb, [&](AG_TEDL *a, AG_TEDL *b) {
    AG_CURVE *c = fin_curve(a, b);
    double t = 0, Q[3];
    if (known || !c || ag_crv_pt_param(c, X, &t) < 0 || ag_eval1_0(t, c, Q) < 0) return;
    double w[3];
    ag_v_sub(Q, X, w, 3);
    if (ag_v_len(w, 3) <= tol) known = 1;
  });
  return known;
}

int ag_xff_coincident(const AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                      int *status) {
  ag_db_tedl_ring(listA);
  ag_db_tedl_ring(listB);
  if (!pair || !pair->fA || !pair->fB) return 0;
  double dist = 0;
  int same = ag_xss_spec_same(pair->fA->srf, pair->fB->srf, kFinDistTol, &dist, status);
  if (*status) return 0;
  if (same != 1) same = fin_same_plane(pair->fA->srf, pair->fB->srf, kFinDistTol);
  if (same != 1) return 0;
  if (!pair->segs) return 1;
  AG_FFSEG *n = pair->segs;
  do {
    if (n->code < 0) {
      if (AG_FFSEG *m = ag_ffseg_partner(n, pair)) {
        AG_TEDL *ea = nullptr, *eb = nullptr;
        ag_xff_overlap_tedls(n, m, pair, tol, &ea, &eb, status);
        if (*status) return 0;
        if (ea) {
          fin_append(listA, ea);
          fin_append(listB, eb);
        }
      }
    }
    n = n->next;
  } while (n != pair->segs);
  return 1;
}

int ag_xff_overlap_add(const AG_FFXD_NODE *pair, double tol, AG_TEDL **listA,
                       AG_TEDL **listB, int *status) {
  if (!pair || !pair->segs) return 0;
  int count = 0;
  AG_FFSEG *n = pair->segs;
  do {
    if (n->code < 0) {
      AG_FFSEG *m = ag_ffseg_partner(n, pair);
      if (m && !ag_xff_overlap_known(n, m, *listA, *listB, tol)) {
        AG_TEDL *ea = nullptr, *eb = nullptr;
        ag_xff_overlap_tedls(n, m, pair, tol, &ea, &eb, status);
        if (*status) return count;
        if (ea) {
          ag_xff_tedl_ends(pair, &ea, &eb);
          ag_xff_tedl_orient(pair, &ea, &eb);
          fin_append(listA, ea);
          fin_append(listB, eb);
          count++;
        }
      }
    }
    n = n->next;
  } while (n != pair->segs);
  return count;
}
