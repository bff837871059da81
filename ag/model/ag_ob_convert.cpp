/* ag_ob_convert.cpp: the converters that turn a picked curve-like object
 * (a spline, a composite curve, a trimmed edge, a face boundary, a list of
 * curves) into the one class an operation needs: a composite curve of
 * one-span pieces, or a single spline. */
#include "ag/ag.h"
#include "ag_bs_home.h"

/* Ends closer than this squared distance meet when list members chain. */
static const double kChainTol2 = 1e-12;
/* A loop's edge ring is walked at most this far: a ring that does not
 * close sooner is broken. */
static const int kLoopWalkMax = 1 << 20;

/* Cuts every piece of the curve at each distinct knot inside its domain,
 * so that every piece has one span of positive length (zero-length spans
 * at the ends stay with their piece).  0, or -1 when a cut fails. */
static int split_every_span(AG_CURVE **crvp) {
  AG_CURVE *crv = *crvp;
  // The pieces are made one after another in one block, so that they are
  // read as one stream; without the block (no memory for it) each is made
  // on its own, as the cut makes it.
  AG_PIECE_HOMES homes;
  AG_PIECE_HOMES *in = ag_piece_homes_open(&homes, crv) == 0 ? &homes : nullptr;
  AG_SPLINE *x = crv->bs0;
  for (int i = 0, count = crv->nbs; i < count; i++) {
    AG_SPLINE *next = x->next;
    while (x->n > 1) {
      AG_CNODE *k = x->node0->next;
      while (k != x->noden && k->t == x->node0->t) k = k->next;
      if (k == x->noden || !(*k->t < *x->noden->t)) break;
      AG_SPLINE *before = ag_bs_split_in(x, *k->t, in);
      if (!before) {
        if (in) ag_piece_homes_close(in, nullptr);
        return -1;
      }
      if (before == x) break;
      if (x == crv->bs0) crv->bs0 = before;
      crv->nbs++;
    }
    // The spline's last piece, which the cuts left in its own record,
    // joins the ones cut before it.
    if (in) {
      AG_SPLINE *moved = ag_piece_homes_take(in, x);
      if (x == crv->bs0) crv->bs0 = moved;
    }
    x = next;
  }
  crv->bs = crv->bs0;
  if (in) ag_piece_homes_close(in, crvp);
  return 0;
}

/* Joins b's pieces after a's, reversing a or b so that an end of a meets
 * an end of b; b is deleted.  0, or -3 (both deleted) when no ends meet or
 * the dimensions differ. */
static int chain_onto(AG_CURVE **a, AG_CURVE **b) {
  AG_CURVE *A = *a, *B = *b;
  const int d = A->dim;
  double A0[AG_BS_MAX_DIM], A1[AG_BS_MAX_DIM], B0[AG_BS_MAX_DIM], B1[AG_BS_MAX_DIM];
  const bool ends = B->dim == d && d <= AG_BS_MAX_DIM && ag_crv_get_end_pt(A, 0, A0) == 0 &&
                    ag_crv_get_end_pt(A, 1, A1) == 0 && ag_crv_get_end_pt(B, 0, B0) == 0 &&
                    ag_crv_get_end_pt(B, 1, B1) == 0;
  bool reverse_a = false, reverse_b = false;
  if (ends && ag_v_dist2(A1, B0, d) <= kChainTol2) {
  } else if (ends && ag_v_dist2(A1, B1, d) <= kChainTol2) {
    reverse_b = true;
  } else if (ends && ag_v_dist2(A0, B0, d) <= kChainTol2) {
    reverse_a = true;
  } else if (ends && ag_v_dist2(A0, B1, d) <= kChainTol2) {
    reverse_a = reverse_b = true;
  } else {
    ag_db_crv(a);
    ag_db_crv(b);
    return -3;
  }
  if (reverse_a) ag_crv_reverse(A);
  if (reverse_b) ag_crv_reverse(B);
  ag_crv_concat(A, B);
  ag_db_crv(b);
  return 0;
}

/* A copy of the edge's 3D curve (the twin's when it has none), running
 * the edge's way; null when there is none or the copy fails. */
static AG_CURVE *te_curve(const AG_TEDGE *te) {
  AG_CURVE *crv = ag_crv_copy(ag_te_edge(te), nullptr);
  if (crv && te->revedge > 0) ag_crv_reverse(crv);
  return crv;
}

/* The loop's edges in ring order appended into *crv, passing over seam
 * edges (whose twin lies in the same loop) and edges with neither twin nor
 * 3D curve.  0; -5 (nothing left) when an edge has no curve to give. */
static int chain_loop(const AG_BOUNDARY *bnd, AG_CURVE **crv) {
  AG_CURVE *chain = nullptr;
  const AG_TEDGE *te = bnd->te0;
  for (int guard = 0; te && guard < kLoopWalkMax; guard++) {
    const bool seam = te->twin && te->twin->owner == bnd;
    if (!seam && (te->twin || te->edge)) {
      AG_CURVE *piece = te_curve(te);
      if (!piece) {
        ag_db_crv(&chain);
        return -5;
      }
      if (!chain) {
        chain = piece;
      } else {
        ag_crv_concat(chain, piece);
        ag_db_crv(&piece);
      }
    }
    te = te->next;
    if (te == bnd->te0) break;
  }
  *crv = chain;
  return 0;
}

/* The members of a list or curve list converted one by one and chained
 * in order into *crv.  0, or -3 (nothing left) when the list is empty, a
 * member is not convertible, the first is not an open curve of dimension
 * 2 to 10, or a member does not meet the chain. */
static int chain_members(AG_OB *list, AG_CURVE **crv) {
  const int count = ag_ob_count(list);
  if (count < 1) return -3;
  AG_CURVE *chain = nullptr;
  if (ag_ob_to_crv(ag_ob_get(list, 0), &chain) != 0) return -3;
  if (chain->dim < 2 || chain->dim > 10 || chain->form != 0) {
    ag_db_crv(&chain);
    return -3;
  }
  for (int i = 1; i < count; i++) {
    AG_CURVE *piece = nullptr;
    if (ag_ob_to_crv(ag_ob_get(list, i), &piece) != 0) {
      ag_db_crv(&chain);
      return -3;
    }
    if (chain_onto(&chain, &piece) != 0) return -3;
  }
  *crv = chain;
  return 0;
}

int ag_ob_to_crv(AG_OB *ob, AG_CURVE **result) {
  if (!result) return AG_RES_NO_OUTPUT;
  *result = nullptr;
  if (!ob) return AG_RES_BAD_INPUT;
  AG_CURVE *crv = nullptr;
  switch (ag_type(ob)) {
    case AG_ID_SPLINE: {
      AG_SPLINE *copy = ag_bs_copy(static_cast<AG_SPLINE *>(ob), nullptr, nullptr);
      if (copy && !(crv = ag_crv_from_bs(copy))) ag_db_bs(&copy);
      break;
    }
    case AG_ID_CURVE:
      crv = ag_crv_copy(static_cast<AG_CURVE *>(ob), nullptr);
      break;
    case AG_ID_TEDGE:
      crv = te_curve(static_cast<AG_TEDGE *>(ob));
      break;
    case AG_ID_BOUNDARY: {
      const int code = chain_loop(static_cast<AG_BOUNDARY *>(ob), &crv);
      if (code != 0) return code;
      break;
    }
    case AG_ID_LIST:
    case AG_ID_CRVS_LIST: {
      const int code = chain_members(ob, &crv);
      if (code != 0) return code;
      break;
    }
    default:
      return -3;
  }
  if (!crv || !crv->bs0) {
    ag_db_crv(&crv);
    return -3;
  }
  crv->form = 0;
  crv->bs = crv->bs0;
  ag_crv_set_form(crv);
  if (crv->form < 0) {
    ag_db_crv(&crv);
    return -9;
  }
  ag_crv_changed(crv);
  if (split_every_span(&crv) != 0) {
    ag_db_crv(&crv);
    return -3;
  }
  AG_OB *out = crv;
  const int check = ag_result_check(&out);
  if (check != 0) return check;
  *result = crv;
  return 0;
}

int ag_ob_to_bs(AG_OB *ob, AG_SPLINE **result) {
  if (!result) return AG_RES_NO_OUTPUT;
  *result = nullptr;
  if (!ob) return AG_RES_BAD_INPUT;
  AG_SPLINE *bs = nullptr;
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
      bs = ag_bs_copy(static_cast<AG_SPLINE *>(ob), nullptr, nullptr);
      break;
    case AG_ID_CURVE:
      bs = ag_crv_to_bs(static_cast<AG_CURVE *>(ob));
      break;
    case AG_ID_TEDGE: {
      const AG_TEDGE *te = static_cast<AG_TEDGE *>(ob);
      if ((bs = ag_crv_to_bs(ag_te_edge(te))) && bs->next == bs && te->revedge > 0) ag_bs_reverse(bs);
      break;
    }
    default: {
      AG_CURVE *crv = nullptr;
      if (ag_ob_to_crv(ob, &crv) != 0) return -3;
      bs = ag_crv_to_bs(crv);
      ag_db_crv(&crv);
      break;
    }
  }
  if (!bs) return -3;
  // Pieces that do not meet come back as a ring: not one spline.
  if (bs->next != bs) {
    ag_ob_ring_delete(&bs);
    return -3;
  }
  if (!ag_check_enabled()) {
    *result = bs;
    return 0;
  }
  const int check = ag_bs_check(bs);
  if (check != 0 && check != AG_BS_CHECK_NOT_G1) {
    ag_db_bs(&bs);
    return AG_RES_CHECK_FAILED;
  }
  *result = bs;
  return check == 0 ? 0 : 1;
}
