/* ag_crv_offset_pick.cpp: a planar curve offset toward a user's pick (the
 * side taken from where the pick lies against the tangent at its foot),
 * optionally closed into the planar face between the curve and its
 * offset; and the centre of a fillet arc between two picked curves, the
 * crossing of the two offsets nearest the picks.  The offset itself is
 * ag_crv_off's. */
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_xcc.h"
#include "ag/ag_constr.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_list.h"
#include "ag/ag_pick.h"

/* The plane record (normal, point) of the curve: the given one, or the
 * curve's own (a 2D curve lies in z = 0, normal +z).  0, or -1 when the
 * curve is not planar or degenerate. */
static int offpick_plane(AG_CURVE *crv, const double *plane, double *rec) {
  for (int k = 0; k < 6; k++) rec[k] = 0.0;
  if (plane) {
    for (int k = 0; k < 6; k++) rec[k] = plane[k];
    return 0;
  }
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  const int planar = ag_crv_planar_tol(crv, tol, tol, rec + 3, rec);
  if (planar == 0 || planar == -2) return -1;
  if (crv->dim == 2 && ag_v_len2(rec, 3) == 0.0) rec[2] = 1.0;
  return 0;
}

/* The offset side and distance for the pick: the foot's tangent (the
 * left one at a joint when the pick lies nearer that way).  0, or -1 when
 * the pick cannot be projected or the curve evaluated. */
static int offpick_side(AG_CURVE *crv, const double *N, double d, const double *pick, int *side,
                        double *dist) {
  const int dim = crv->dim;
  double t = 0.0, P[3] = {0.0, 0.0, 0.0}, T[3] = {0.0, 0.0, 0.0};
  int status = 0;
  if (!ag_crv_pt_proj(crv, pick, &t, &status)) return -1;
  const int at = ag_eval1_geom(t, crv, 0, P, T, nullptr);
  if (at < 0) return -1;
  if (at > 0) {
    double TL[3] = {0.0, 0.0, 0.0}, A[3], B[3];
    if (ag_eval1_geom(t, crv, -1, nullptr, TL, nullptr) >= 0) {
      ag_v_sub(P, TL, A, dim);
      ag_v_add(P, T, B, dim);
      if (ag_v_dist2(pick, A, dim) < ag_v_dist2(pick, B, dim)) ag_v_copy(TL, T, dim);
    }
  }
  double V[3] = {0.0, 0.0, 0.0}, W[3];
  ag_v_sub(pick, P, V, dim);
  const double len = ag_v_len(V, 3);
  *dist = d != 0.0 ? d : len;
  if (len > 0.0) ag_v_scale(1.0 / len, V, V, 3);
  ag_v_cross(T, V, W);
  *side = ag_v_dot(W, N, 3) < 0.0 ? 1 : 0;
  return 0;
}

/* The size of the curve for its offset's fit: the diagonal of the box of
 * its pieces' end points, at least the distance and 1. */
static double offpick_size(AG_CURVE *crv, double dist) {
  const int dim = crv->dim;
  double lo[3] = {0.0, 0.0, 0.0}, hi[3] = {0.0, 0.0, 0.0};
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs && bs; i++, bs = bs->next)
    for (int e = 0; e < 2; e++) {
      double P[3] = {0.0, 0.0, 0.0};
      ag_bs_end_pt(bs, e, P);
      for (int k = 0; k < dim; k++) {
        if ((i == 0 && e == 0) || P[k] < lo[k]) lo[k] = P[k];
        if ((i == 0 && e == 0) || P[k] > hi[k]) hi[k] = P[k];
      }
    }
  double diag2 = 0.0;
  for (int k = 0; k < dim; k++) diag2 += (hi[k] - lo[k]) * (hi[k] - lo[k]);
  return fmax(1.0, fmax(sqrt(diag2), fabs(dist)));
}

/* ------------------------------------------------------------------------
 * Loops of the offset
 * ------------------------------------------------------------------------ */
/* The parameters where a spline starts and ends. */
static void offloop_dom(const AG_SPLINE *bs, double *t0, double *t1) {
  *t0 = *bs->node0->t;
  *t1 = *bs->noden->t;
}

/* The box of the spline's control points: lo and hi, dim values each. */
static void offloop_box(const AG_SPLINE *bs, double *lo, double *hi) {
  const int dim = bs->dim;
  for (int k = 0; k < dim; k++) {
    lo[k] = 1e300;
    hi[k] = -1e300;
  }
  const int ncp = bs->m + bs->n;
  AG_CNODE *x = bs->node0;
  for (int q = 0; q < ncp && x && x->Pw; q++, x = x->next) {
    const double w = bs->rat ? x->Pw[dim] : 1.0;
    for (int k = 0; k < dim; k++) {
      const double v = bs->rat == -1 ? x->Pw[k] / w : x->Pw[k];
      lo[k] = fmin(lo[k], v);
      hi[k] = fmax(hi[k], v);
    }
  }
}

/* The angle between two vectors, or 4 (more than any angle) when either
 * is too short. */
static double offloop_angle(const double *a, const double *b, int dim) {
  const double la = ag_v_len(a, dim), lb = ag_v_len(b, dim);
  if (!(la > 0.0) || !(lb > 0.0)) return 4.0;
  return acos(fmax(-1.0, fmin(1.0, ag_v_dot(a, b, dim) / (la * lb))));
}

/* The first and last control legs of a one-span spline (Euclidean) and
 * the turn of its control polygon, which bounds the curve's own turn: 1,
 * or 0 for more spans, a degree above AG_OFF_FIT_DEGREE or a weight not
 * above 0. */
static int offloop_legs(const AG_SPLINE *bs, double *L0, double *L1, double *turn) {
  if (bs->m < 1 || bs->m > AG_OFF_FIT_DEGREE || bs->n != 1) return 0;
  const int dim = bs->dim;
  double P[AG_OFF_FIT_DEGREE + 1][3];
  AG_CNODE *x = bs->node0;
  for (int q = 0; q <= bs->m; q++, x = x->next) {
    if (!x || !x->Pw) return 0;
    const double w = bs->rat ? x->Pw[dim] : 1.0;
    if (!(w > 0.0)) return 0;
    for (int k = 0; k < dim; k++) P[q][k] = bs->rat == -1 ? x->Pw[k] / w : x->Pw[k];
  }
  ag_v_sub(P[1], P[0], L0, dim);
  ag_v_sub(P[bs->m], P[bs->m - 1], L1, dim);
  *turn = 0.0;
  for (int q = 1; q < bs->m; q++) {
    double a[3], b[3];
    ag_v_sub(P[q], P[q - 1], a, dim);
    ag_v_sub(P[q + 1], P[q], b, dim);
    *turn += offloop_angle(a, b, dim);
  }
  return 1;
}

/* 1 when the spans a and b, a's end joined to b's start, cannot meet
 * anywhere else: a path that turns less than a half turn in all never
 * comes back to itself, and no span turns more than its control
 * polygon. */
static int offloop_joint_only(const AG_SPLINE *a, const AG_SPLINE *b) {
  double A0[3], A1[3], B0[3], B1[3], ta = 0.0, tb = 0.0;
  if (!offloop_legs(a, A0, A1, &ta) || !offloop_legs(b, B0, B1, &tb)) return 0;
  return ta + offloop_angle(A1, B0, a->dim) + tb < 3.0;
}

/* A curve of one copied spline. */
static AG_CURVE *offloop_one(const AG_SPLINE *bs) {
  AG_CURVE *c = ag_bld_crv(bs->dim);
  AG_SPLINE *cp = c ? ag_bs_copy(bs, nullptr, nullptr) : nullptr;
  if (!cp) {
    if (c) ag_db_crv(&c);
    return nullptr;
  }
  ag_crv_add_bs(c, cp);
  ag_crv_set_form(c);
  return c;
}

struct OffLoopPiece {
  AG_SPLINE *bs;
  double P0[3], P1[3];
  double len;
  int used;
};

/* Cuts the offset where it crosses itself and keeps the pieces that lie at
 * the full distance from the source: past a concave corner (and where the
 * distance exceeds the radius of curvature) the offset runs back over
 * itself, nearer the source than the distance, and those pieces go.  The
 * kept pieces are joined end to end at the crossings, and every chain is
 * a curve of the offset (an inset of a dumbbell falls into both bells).
 * 0 with *off deleted and the curves in *out, the longest first, or with
 * *off untouched and *out empty when it never crosses itself; -1 when
 * nothing is left or the work fails (*out empty). */
static int offloop_untangle(AG_CURVE *src, AG_CURVE **off, double dist, double size,
                            std::vector<AG_CURVE *> *out) {
  // Every span its own piece, so that a loop within one spline (where the
  // distance exceeds the radius of curvature) is a crossing of two pieces.
  AG_CURVE *c = ag_crv_copy(*off, nullptr);
  if (!c) return -1;
  ag_crv_split_at_knots(c, 1);
  const int n = c->nbs, dim = c->dim;
  if (n < 2) {
    ag_db_crv(&c);
    return 0;
  }
  std::vector<AG_SPLINE *> bs(n);
  AG_SPLINE *b = c->bs0;
  for (int i = 0; i < n; i++, b = b->next) bs[i] = b;
  std::vector<std::vector<double>> cuts(n);
  std::vector<AG_CURVE *> one(n, nullptr);
  const double eps = 1e-9 * size;
  // Candidate pairs by a sweep over the boxes in x.
  std::vector<double> box(6 * static_cast<size_t>(n), 0.0);
  std::vector<int> order(n);
  for (int i = 0; i < n; i++) {
    offloop_box(bs[i], &box[6 * i], &box[6 * i + 3]);
    order[i] = i;
  }
  std::sort(order.begin(), order.end(), [&](int a, int b) { return box[6 * a] < box[6 * b]; });
  std::vector<std::pair<int, int>> pairs;
  for (int u = 0; u < n; u++) {
    const int a = order[u];
    for (int v = u + 1; v < n && box[6 * order[v]] <= box[6 * a + 3] + eps; v++) {
      const int b = order[v];
      int meet = 1;
      for (int k = 1; k < dim && meet; k++)
        if (box[6 * a + k] > box[6 * b + 3 + k] + eps || box[6 * b + k] > box[6 * a + 3 + k] + eps)
          meet = 0;
      if (meet) pairs.push_back(std::make_pair(a < b ? a : b, a < b ? b : a));
    }
  }
  std::sort(pairs.begin(), pairs.end());
  int crossed = 0, fail = 0;
  for (size_t q = 0; q < pairs.size() && !fail; q++) {
    const int i = pairs[q].first, j = pairs[q].second;
    {
      if (j == i + 1 && offloop_joint_only(bs[i], bs[j])) continue;
      if (c->form >= 1 && i == 0 && j == n - 1 && offloop_joint_only(bs[j], bs[i])) continue;
      if (!one[i]) one[i] = offloop_one(bs[i]);
      if (!one[j]) one[j] = offloop_one(bs[j]);
      if (!one[i] || !one[j]) {
        fail = 1;
        break;
      }
      AG_XCC_HEADER *x = ag_bld_xcch(one[i], one[j], eps, nullptr);
      int status = 0;
      if (x) ag_xcc_eps(x, &status);
      if (!x || status) fail = 1;
      double a0, a1, b0, b1;
      offloop_dom(bs[i], &a0, &a1);
      offloop_dom(bs[j], &b0, &b1);
      const double ea = 1e-9 * (a1 - a0), eb = 1e-9 * (b1 - b0);
      for (AG_CCXD *p = x ? x->ccxd0 : nullptr; p; p = p->next == x->ccxd0 ? nullptr : p->next) {
        const int s_in = p->s > a0 + ea && p->s < a1 - ea;
        const int t_in = p->t > b0 + eb && p->t < b1 - eb;
        if (!s_in && !t_in) continue;  // two pieces meeting at their joint
        crossed = 1;
        if (s_in) cuts[i].push_back(p->s);
        if (t_in) cuts[j].push_back(p->t);
      }
      if (x) ag_db_xcch(&x);
    }
  }
  for (AG_CURVE *&o : one)
    if (o) ag_db_crv(&o);
  if (fail || !crossed) {
    ag_db_crv(&c);
    return fail ? -1 : 0;
  }
  // The pieces between the cuts, in order, with their verdicts.
  std::vector<OffLoopPiece> keep;
  const double near = fabs(dist) - 1e-8 * size;
  for (int i = 0; i < n && !fail; i++) {
    double t0, t1;
    offloop_dom(bs[i], &t0, &t1);
    std::vector<double> &ts = cuts[i];
    ts.push_back(t0);
    ts.push_back(t1);
    std::sort(ts.begin(), ts.end());
    for (size_t k = 0; k + 1 < ts.size(); k++) {
      if (ts[k + 1] - ts[k] <= 1e-12 * (t1 - t0)) continue;
      double M[3] = {0.0, 0.0, 0.0}, F[3] = {0.0, 0.0, 0.0}, tf = 0.0;
      int status = 0;
      if (ag_eval_bs_side(0.5 * (ts[k] + ts[k + 1]), bs[i], M) != 0 ||
          !ag_crv_pt_proj(src, M, &tf, &status) ||
          ag_eval1_geom(tf, src, 0, F, nullptr, nullptr) < 0) {
        fail = 1;
        break;
      }
      if (sqrt(ag_v_dist2(M, F, dim)) < near) continue;
      OffLoopPiece q;
      q.bs = ag_bs_sub(ts[k], ts[k + 1], bs[i]);
      if (!q.bs) {
        fail = 1;
        break;
      }
      for (int e = 0; e < 3; e++) q.P0[e] = q.P1[e] = 0.0;
      ag_bs_end_pt(q.bs, 0, q.P0);
      ag_bs_end_pt(q.bs, 1, q.P1);
      q.len = 0.0;
      double prev[3] = {q.P0[0], q.P0[1], q.P0[2]};
      for (int s = 1; s <= 8; s++) {
        double P[3] = {0.0, 0.0, 0.0};
        ag_eval_bs_side(ts[k] + (ts[k + 1] - ts[k]) * s / 8, bs[i], P);
        q.len += sqrt(ag_v_dist2(prev, P, dim));
        ag_v_copy(P, prev, dim);
      }
      q.used = 0;
      keep.push_back(q);
    }
  }
  // Chains: each piece goes on with the unused piece starting nearest its
  // end (the next one in order first), within the crossing tolerance.
  const double join = 1e-6 * size;
  std::vector<std::vector<int>> chains;
  for (size_t f = 0; f < keep.size() && !fail; f++) {
    if (keep[f].used) continue;
    std::vector<int> ch(1, static_cast<int>(f));
    keep[f].used = 1;
    for (;;) {
      const OffLoopPiece &last = keep[ch.back()];
      if (ch.size() > 1 && ag_v_dist2(last.P1, keep[ch[0]].P0, dim) <= join * join) break;
      int best = -1;
      double bd = join * join;
      const size_t nx = static_cast<size_t>(ch.back()) + 1;
      if (nx < keep.size() && !keep[nx].used && ag_v_dist2(last.P1, keep[nx].P0, dim) <= bd) {
        best = static_cast<int>(nx);
      } else {
        for (size_t g = 0; g < keep.size(); g++) {
          const double d2 = ag_v_dist2(last.P1, keep[g].P0, dim);
          if (!keep[g].used && d2 <= bd) {
            bd = d2;
            best = static_cast<int>(g);
          }
        }
      }
      if (best < 0) break;
      keep[best].used = 1;
      ch.push_back(best);
    }
    chains.push_back(ch);
  }
  // Every chain is a curve of the offset, the longest first; a chain no
  // longer than the joining tolerance is a sliver between two crossings.
  std::vector<std::pair<double, size_t>> by_len;
  for (size_t k = 0; k < chains.size(); k++) {
    double l = 0.0;
    for (int q : chains[k]) l += keep[q].len;
    if (l > join) by_len.push_back(std::make_pair(-l, k));
  }
  std::stable_sort(by_len.begin(), by_len.end());
  for (size_t r = 0; r < by_len.size() && !fail; r++) {
    const std::vector<int> &ch = chains[by_len[r].second];
    AG_CURVE *piece = ag_bld_crv(dim);
    if (!piece) {
      fail = 1;
      break;
    }
    for (size_t k = 0; k < ch.size(); k++) {
      if (k > 0) ag_bs_weld_ends(keep[ch[k - 1]].bs, keep[ch[k]].bs);
      keep[ch[k]].used = 2;
    }
    const OffLoopPiece &first = keep[ch[0]], &last = keep[ch.back()];
    if (ch.size() > 1 && ag_v_dist2(last.P1, first.P0, dim) <= join * join)
      ag_bs_weld_ends(last.bs, first.bs);
    for (int q : ch) ag_crv_add_bs(piece, keep[q].bs);
    ag_crv_set_form(piece);
    out->push_back(piece);
  }
  for (OffLoopPiece &q : keep)
    if (q.used != 2) ag_db_bs(&q.bs);
  ag_db_crv(&c);
  if (fail || out->empty()) {
    for (AG_CURVE *&o : *out) ag_db_crv(&o);
    out->clear();
    return -1;
  }
  ag_db_crv(off);
  return 0;
}

/* The offset of ob toward the pick as its curves, the longest first, each
 * starting at 0 with its form set (projected onto the plane with
 * project), and the joined source curve in *src.  0, or a code of
 * ag_crv_offset_pick with nothing left in *pieces or *src. */
static int offpick_pieces(AG_OB *ob, const double *plane, double d, const double *pick,
                          int project, std::vector<AG_CURVE *> *pieces, AG_CURVE **src) {
  *src = nullptr;
  if (!ob || !pick) return AG_OFFPICK_NULL_OB;
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(ob, &crv) != 0 || !crv) return AG_OFFPICK_NOT_CURVE;
  ag_crv_simplify(crv);
  ag_crv_split_at_knots(crv, 1);
  double rec[6], dist = 0.0;
  int side = 0, code = 0;
  AG_OFFCRV_REC *orec = nullptr;
  AG_CURVE *off = nullptr;
  if (offpick_plane(crv, plane, rec) != 0) {
    code = AG_OFFPICK_NOT_PLANAR;
  } else if (offpick_side(crv, rec, d, pick, &side, &dist) != 0) {
    code = AG_OFFPICK_NO_PICK;
  } else {
    AG_OFFSEG *head = ag_bld_offseg(nullptr, AG_OFFSEG_HEAD, nullptr, nullptr, 0.0, 0.0, nullptr,
                                    nullptr, 0.0, 0.0);
    // Lines and arcs offset exactly; freeform pieces are fitted to the
    // true offset within a few rounding errors of the curve's size (conics
    // within a relative 1e-12 where such a fit cannot be had), so that the
    // preview and the result keep to the true offset distance.
    const double size = offpick_size(crv, dist);
    orec = head ? ag_bld_offcrv_rec(rec, side, dist, AG_OFFPICK_FIT_TOL * size, head) : nullptr;
    if (!orec && head) ag_db_offseg_ring(&head);
    if (orec) orec->fit_tol = AG_OFFPICK_PIECE_TOL * size;
    int status = 0;
    off = orec ? ag_crv_off(crv, orec, &status) : nullptr;
    if (off && offloop_untangle(crv, &off, dist, size, pieces) != 0) ag_db_crv(&off);
    if (off) pieces->push_back(off);
    if (pieces->empty()) code = AG_OFFPICK_OFFSET_FAILED;
  }
  for (AG_CURVE *piece : *pieces) {
    if (project) ag_crv_off_plane(piece, orec);
    ag_crv_set_start(0.0, piece);
    ag_crv_set_form(piece);
  }
  if (orec) ag_db_offcrv_rec(&orec);
  if (code) {
    ag_db_crv(&crv);
  } else {
    *src = crv;
  }
  return code;
}

int ag_crv_offset_pick(AG_OB *ob, const double *plane, double d, const double *pick,
                       int project, int face, AG_OB **result) {
  if (!result) return AG_OFFPICK_NULL_OUT;
  *result = nullptr;
  std::vector<AG_CURVE *> pieces;
  AG_CURVE *crv = nullptr;
  int code = offpick_pieces(ob, plane, d, pick, project, &pieces, &crv);
  if (code) return code;
  if (face) {
    // The face between the curve and an offset of one curve; a face
    // between the curve and several is not made.
    double tol = AG_TOL_DIST;
    ag_tol_dist(&tol);
    int status = 0;
    AG_FACE *f = pieces.size() == 1 ? ag_face_planar_2crv(crv, pieces[0], tol, tol, &status)
                                    : nullptr;
    if (f && status != 0) ag_db_face(&f);
    if (f) {
      *result = f;
    } else {
      code = AG_OFFPICK_FACE_FAILED;
    }
  } else {
    *result = pieces[0];
    pieces[0] = nullptr;
  }
  for (AG_CURVE *&piece : pieces)
    if (piece) ag_db_crv(&piece);
  ag_db_crv(&crv);
  return code;
}

int ag_crv_offset_pick_all(AG_OB *ob, const double *plane, double d, const double *pick,
                           int project, AG_LIST **result) {
  if (!result) return AG_OFFPICK_NULL_OUT;
  *result = nullptr;
  std::vector<AG_CURVE *> pieces;
  AG_CURVE *crv = nullptr;
  const int code = offpick_pieces(ob, plane, d, pick, project, &pieces, &crv);
  if (code) return code;
  ag_db_crv(&crv);
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  for (AG_CURVE *&piece : pieces) {
    if (list && ag_list_add(list, piece, 1) != 0) {
      AG_OB *l = list;
      ag_ob_delete(&l);
      list = nullptr;
    }
    if (!list) {
      ag_db_crv(&piece);
    } else {
      piece = nullptr;
    }
  }
  if (!list) return AG_OFFPICK_OFFSET_FAILED;
  list->link = list->link0;
  *result = list;
  return 0;
}

/* ------------------------------------------------------------------------
 * Fillet centre
 * ------------------------------------------------------------------------ */
/* The foot of Q on the curve made of ob: its parameter and point.  0, or
 * -1 when it cannot be had. */
static int offpick_foot(AG_CURVE *crv, const double *Q, double *t, double *P) {
  int status = 0;
  if (!ag_crv_pt_proj(crv, Q, t, &status)) return -1;
  return ag_eval1_geom(*t, crv, 1, P, nullptr, nullptr) < 0 ? -1 : 0;
}

int ag_crvs_fillet_centre(AG_OB *A, AG_OB *B, const double *plane, double r,
                          const double *pickA, const double *pickB, double *centre, double *sA,
                          double *sB) {
  if (!centre || !sA || !sB) return AG_OFFPICK_NULL_OUT;
  AG_LIST *offA = nullptr, *offB = nullptr;
  int code = ag_crv_offset_pick_all(A, plane, r, pickB, 0, &offA);
  if (code) return code;
  code = ag_crv_offset_pick_all(B, plane, r, pickA, 0, &offB);
  if (code) {
    AG_OB *l = offA;
    ag_ob_delete(&l);
    return code;
  }
  AG_CURVE *ca = nullptr, *cb = nullptr;
  ag_ob_to_crv(A, &ca);
  ag_ob_to_crv(B, &cb);
  double small = AG_TOL_SMALL;
  ag_tol_small(&small);
  // The crossing of any curve of one offset with any of the other whose
  // tangent points lie nearest the picks; the first of equal scores.
  double best = 1e300;
  int met = 0, failed = !ca || !cb;
  code = AG_FILLET_CENTRE_NONE;
  for (AG_LINK *la = offA->link0; la && !failed; la = la->next == offA->link0 ? nullptr : la->next)
    for (AG_LINK *lb = offB->link0; lb && !failed;
         lb = lb->next == offB->link0 ? nullptr : lb->next) {
      AG_XCC_HEADER *x = ag_bld_xcch(static_cast<AG_CURVE *>(la->ob),
                                     static_cast<AG_CURVE *>(lb->ob), small, nullptr);
      int status = 0;
      if (x) ag_xcc_eps(x, &status);
      if (!x || status != 0) failed = 1;
      if (!failed && x->ccxd0) met = 1;
      const int dim = ca ? ca->dim : 3;
      for (AG_CCXD *p = failed ? nullptr : x->ccxd0; p;
           p = p->next == x->ccxd0 ? nullptr : p->next) {
        double M[3] = {0.0, 0.0, 0.0}, PA[3], PB[3], ta = 0.0, tb = 0.0;
        for (int k = 0; k < dim; k++) M[k] = 0.5 * (p->A[k] + p->B[k]);
        if (offpick_foot(ca, M, &ta, PA) || offpick_foot(cb, M, &tb, PB)) continue;
        const double score = ag_v_dist2(PA, pickA, dim) + ag_v_dist2(PB, pickB, dim);
        if (score < best) {
          best = score;
          ag_v_copy(M, centre, dim);
          *sA = ta;
          *sB = tb;
          code = 0;
        }
      }
      if (x) ag_db_xcch(&x);
    }
  if (failed || !met) code = AG_FILLET_CENTRE_APART;
  ag_db_crv(&ca);
  ag_db_crv(&cb);
  AG_OB *la = offA, *lb = offB;
  ag_ob_delete(&la);
  ag_ob_delete(&lb);
  return code;
}
