/* ag_crvs_chain.cpp: ordering loose curves into end-to-end chains, as the
 * section and contour commands need for the pieces they collect.  Only
 * end points are compared; the curves' shapes are not touched beyond
 * snapping the two meeting ends onto their common midpoint. */
#include <stdlib.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_crvs_chain.h"

/* The first distance the nearest-end search starts from (times tol, plus
 * the offset): anything found is nearer. */
#define AG_CHAIN_FAR_FACTOR 1000.0
#define AG_CHAIN_FAR_OFFSET 1000.0

/* Writes P (Cartesian) into the control point of a node, keeping its
 * weight. */
static void chain_set_cp(const AG_SPLINE *bs, AG_CNODE *node, const double *P) {
  const double w = bs->rat ? node->Pw[bs->dim] : 1.0;
  for (int k = 0; k < bs->dim; k++) node->Pw[k] = bs->rat == -1 ? w * P[k] : P[k];
}

void ag_crvs_chain_link(AG_CURVE *a, AG_CURVE **slot_b, const double *P) {
  if (!a || !slot_b || !*slot_b || !P || !a->bs0 || !(*slot_b)->bs0) return;
  AG_CURVE *b = *slot_b;
  if (b != a) *slot_b = nullptr;
  AG_SPLINE *last = a->bs0->prev, *first = b->bs0;
  ag_bs_clamp(last, 1);
  chain_set_cp(last, ag_bs_last_node(last), P);
  ag_bs_clamp(first, -1);
  chain_set_cp(first, first->node0, P);
  ag_bs_changed(last);
  if (first != last) ag_bs_changed(first);
  if (b == a) {
    a->form = 1;
    ag_crv_changed(a);
    return;
  }
  AG_SPLINE *pieces = b->bs0;
  b->bs0 = b->bs = nullptr;
  b->nbs = 0;
  ag_crv_add_bs(a, pieces);
  ag_crv_changed(a);
  ag_db_crv(&b);
}

/* The start and end points of one slot's curve. */
struct AG_CHAIN_ENDS {
  double S[3];
  double E[3];
};

static void chain_mid(const double *A, const double *B, double *M) {
  for (int k = 0; k < 3; k++) M[k] = 0.5 * (A[k] + B[k]);
}

/* Closes the chain of slot k at the midpoint of its ends when they meet
 * within tol. */
static void chain_close_if_met(AG_CURVE **crvs, AG_CHAIN_ENDS *ends, int k, double tol) {
  AG_CHAIN_ENDS *e = &ends[k];
  if (!AF_PointsCoincide(3, e->S, e->E, tol * tol)) return;
  double M[3];
  chain_mid(e->S, e->E, M);
  ag_crvs_chain_link(crvs[k], &crvs[k], M);
  for (int c = 0; c < 3; c++) e->S[c] = e->E[c] = M[c];
}

static void chain_reverse(AG_CURVE *crv, AG_CHAIN_ENDS *e) {
  ag_crv_reverse(crv);
  for (int c = 0; c < 3; c++) {
    const double t = e->S[c];
    e->S[c] = e->E[c];
    e->E[c] = t;
  }
}

static int chain_open(const AG_CURVE *c) { return c && c->form == 0; }

/* The nearest pair of ends of slot i and a later open slot: *jbest the
 * slot, *ei and *ej which ends (0 start, 1 end).  The distance, or a
 * distance above tol when none qualifies. */
static double chain_nearest(AG_CURVE **crvs, const AG_CHAIN_ENDS *ends, int n, int i,
                            int keep_dir, double tol, int *jbest, int *ei, int *ej) {
  double best = tol * AG_CHAIN_FAR_FACTOR + AG_CHAIN_FAR_OFFSET;
  *jbest = -1;
  for (int j = i + 1; j < n; j++) {
    if (!chain_open(crvs[j])) continue;
    for (int a = 0; a < 2; a++) {
      for (int b = 0; b < 2; b++) {
        if (keep_dir && a == b) continue;
        const double *Pa = a ? ends[i].E : ends[i].S;
        const double *Pb = b ? ends[j].E : ends[j].S;
        const double d = ag_v_dist(Pa, Pb, 3);
        if (d < best) {
          best = d;
          *jbest = j;
          *ei = a;
          *ej = b;
        }
      }
    }
  }
  return best;
}

int ag_crvs_chain(int n, AG_CURVE **crvs, double tol, int keep_dir) {
  if (n < 1 || !crvs) return -1;
  AG_CHAIN_ENDS *ends = (AG_CHAIN_ENDS *)calloc((size_t)n, sizeof(AG_CHAIN_ENDS));
  if (!ends) return -1;
  for (int k = 0; k < n; k++) {
    if (!crvs[k]) continue;
    if (crvs[k]->dim != 3 || ag_crv_get_end_pt(crvs[k], 0, ends[k].S) != 0 ||
        ag_crv_get_end_pt(crvs[k], 1, ends[k].E) != 0) {
      free(ends);
      return -1;
    }
    chain_close_if_met(crvs, ends, k, tol);
  }
  for (int i = 0; i + 1 < n; i++) {
    if (!chain_open(crvs[i])) continue;
    int j = -1, ei = 0, ej = 0;
    const double d = chain_nearest(crvs, ends, n, i, keep_dir, tol, &j, &ei, &ej);
    if (j < 0 || d > tol) continue;
    double M[3];
    chain_mid(ei ? ends[i].E : ends[i].S, ej ? ends[j].E : ends[j].S, M);
    if (ei == 0 && ej == 1) {
      // Start of i meets end of j: swap so that the end of i meets the
      // start of j.
      AG_CURVE *c = crvs[i];
      crvs[i] = crvs[j];
      crvs[j] = c;
      const AG_CHAIN_ENDS t = ends[i];
      ends[i] = ends[j];
      ends[j] = t;
    } else {
      if (ei == 0) chain_reverse(crvs[i], &ends[i]);
      if (ej == 1) chain_reverse(crvs[j], &ends[j]);
    }
    AG_CURVE *chain = crvs[i];
    ag_crvs_chain_link(chain, &crvs[j], M);
    crvs[i] = nullptr;
    crvs[j] = chain;
    for (int c = 0; c < 3; c++) ends[j].S[c] = ends[i].S[c];
    chain_close_if_met(crvs, ends, j, tol);
  }
  free(ends);
  int m = 0;
  for (int k = 0; k < n; k++) {
    AG_CURVE *c = crvs[k];
    crvs[k] = nullptr;
    if (c) crvs[m++] = c;
  }
  return m;
}
