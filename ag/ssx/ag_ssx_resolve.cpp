/* ag_ssx_resolve.cpp: settling a patch pair of the fourth step without a
 * split: its ends connected to each other (with partners fetched from the
 * loose ends at boundary and contact points), a run along a patch side
 * between its outermost boundary points, or proof that nothing more lies
 * in it.  An unsettled pair is split by the recursion. */
#include <math.h>

#include "ag/ag.h"

static int ag_ssx_ring_len(const AG_SSX_END *r) {
  int n = 0;
  const AG_SSX_END *e = r;
  if (e) do {
      n++;
      e = e->next;
    } while (e && e != r);
  return n;
}


/* Moves the whole ring *from to the end of *to. */
static void ag_ssx_ring_move(AG_SSX_END **from, AG_SSX_END **to) {
  if (!*from) return;
  ag_sbx_ring_add(to, *from);
  *from = nullptr;
}

/* The pair of the patches of A and B holding the middles of the two ends'
 * parameters (spans located on both surfaces); null without memory. */
static AG_SBX_PAIR *ag_ssx_mid_pair(AG_SSX_WORK *w, const AG_SSX_END *x, const AG_SSX_END *y) {
  ag_find_srf_span(0.5 * (x->A.uv[0] + y->A.uv[0]), 0.5 * (x->A.uv[1] + y->A.uv[1]), w->srfA);
  ag_find_srf_span(0.5 * (x->B.uv[0] + y->B.uv[0]), 0.5 * (x->B.uv[1] + y->B.uv[1]), w->srfB);
  return ag_sbx_pair_find(w, w->srfA->node, w->srfB->node, nullptr);
}

/* ------------------------------------------------------------------------
 * Two ends, n pairs of ends
 * ------------------------------------------------------------------------ */
int ag_ssx_connect2(AG_SSX_WORK *work, int deeper, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                    AG_SSX_END **ring, AG_XSS_PSEG **psegs, int *status) {
  (void)work;
  // Connects the first two ends of the ring when one is a start and the other a finish. Three
  // tests follow in order: nearly coincident ends, a shared parameter line, and the direction of
  // the chord.
  AG_SSX_END *e1 = *ring, *e2 = e1 ? e1->next : nullptr;
  if (!e1 || e2 == e1) return 0;
  const int g1 = ag_sbx_code_sign(e1), g2 = ag_sbx_code_sign(e2);
  AG_SSX_END *s, *f;
  if (g1 < 0 && g2 > 0) s = e1, f = e2;
  else if (g1 > 0 && g2 < 0) s = e2, f = e1;
  else return 0;
  // A very short chord says little about direction, so ends within ten tolerances are joined on
  // their tangents alone.
  if (ag_v_dist(e1->P, e2->P, 3) < 10.0 * AG_XSS_TOL && ag_v_dot(e1->T, e2->T, 3) > AG_SSX_SAME_DIR)
    return ag_ssx_connect(ring, s, f, psegs);
  int r = ag_ssx_ends_iso(A->patch, B->patch, e1, e2, nullptr, nullptr, status);
  if (*status) return 0;
  // The sign of r gives the direction, 1 for e1 to e2 and -1 for the reverse. A direction that
  // contradicts the start and finish codes is dropped, and the chord test decides.
  if ((r == 1 && !(g1 < 0 && g2 > 0)) || (r == -1 && !(g1 > 0 && g2 < 0))) r = 0;
  if (r == 1) return ag_ssx_connect(ring, e1, e2, psegs);
  if (r == -1) return ag_ssx_connect(ring, e2, e1, psegs);
  double a, b, c;
  // With deeper set a split is still possible, so both cosines must pass the strict limit; at the
  // last depth a computed chord is enough.
  if (ag_ssx_chord_cos(s, f, &a, &b, &c) == 0 &&
      (!deeper || (a > AG_SSX_STRICT_COS && b > AG_SSX_STRICT_COS)))
    return ag_ssx_connect(ring, s, f, psegs);
  return 0;
}

/* a exceeds b by more than the margin in all three cosines. */
static int ag_ssx_dominates(const double *a, const double *b) {
  // The margin must be met in all three cosines, so of two close candidates neither may dominate
  // the other.
  return a[0] > b[0] + AG_SSX_DOM_MARGIN && a[1] > b[1] + AG_SSX_DOM_MARGIN &&
         a[2] > b[2] + AG_SSX_DOM_MARGIN;
}

/* The dominance pass over one row (or column) of candidates: keep[] of the
 * k entries at idx is cleared for the dominated and the undecided. */
static void ag_ssx_dominance(double (*cos)[3], int *keep, const int *idx, int k) {
  // The losers are collected in drop[] and cleared after the last comparison, so a candidate
  // already beaten still counts against the others. At least one of two loses, so at most one
  // survives; when neither dominates, both go, even if nothing else is left.
  int drop[AG_SSX_CONNECT_MAX] = {0};
  for (int x = 0; x < k; x++)
    for (int y = x + 1; y < k; y++) {
      const double *p = cos[idx[x]], *q = cos[idx[y]];
      if (ag_ssx_dominates(p, q)) {
        drop[y] = 1;
      } else {
        drop[x] = 1;
        if (!ag_ssx_dominates(q, p)) drop[y] = 1;
      }
    }
  for (int x = 0; x < k; x++)
    if (drop[x]) keep[idx[x]] = 0;
}

// Pairs n starts with n finishes, or gives up. Until the ring is reordered near the end, a return
// of 0 leaves ring and ends untouched, which the callers rely on when they move borrowed ends
// back.
int ag_ssx_connect_n(int n, int strict, AG_SSX_WORK *work, AG_SBX_PAIR *pair, AG_SSX_PATCH *A,
                     AG_SSX_PATCH *B, AG_SSX_END **ring, double tol, AG_XSS_PSEG **psegs,
                     int *status) {
  if (n < 1 || n > AG_SSX_CONNECT_MAX) return 0;
  AG_SSX_END *S[AG_SSX_CONNECT_MAX], *F[AG_SSX_CONNECT_MAX];
  int ns = 0, nf = 0;
  AG_SSX_END *e = *ring;
  if (e) do {
      const int g = ag_sbx_code_sign(e);
      if (g < 0) {
        // One start too many ends the attempt before S[] is overrun. Ends with code sign 0 are
        // passed over and do not count.
        if (ns == n) return 0;
        S[ns++] = e;
      } else if (g > 0) {
        if (nf == n) return 0;
        F[nf++] = e;
      }
      e = e->next;
    } while (e && e != *ring);
  if (ns != n || nf != n) return 0;
  const double thr = strict ? AG_SSX_STRICT_COS : AG_SSX_LOOSE_COS;
  double cos[AG_SSX_CONNECT_MAX * AG_SSX_CONNECT_MAX][3];
  int keep[AG_SSX_CONNECT_MAX * AG_SSX_CONNECT_MAX];
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      const int k = i * n + j;
      keep[k] = 0;
      // In strict mode a pair must join a branch end with an ordinary end; two branch ends or two
      // ordinary ends are no candidates.
      if (strict && (S[i]->branch != 0) == (F[j]->branch != 0)) continue;
      double a, b, c;
      // The third cosine is not compared with the threshold, but it is stored because the
      // dominance pass needs it.
      if (ag_ssx_chord_cos(S[i], F[j], &a, &b, &c) == 0 && a > thr && b > thr) {
        keep[k] = 1;
        cos[k][0] = a, cos[k][1] = b, cos[k][2] = c;
      }
    }
  int idx[AG_SSX_CONNECT_MAX];
  for (int i = 0; i < n; i++) {
    int k = 0;
    for (int j = 0; j < n; j++)
      if (keep[i * n + j]) idx[k++] = i * n + j;
    ag_ssx_dominance(cos, keep, idx, k);
  }
  // The columns are judged on what the rows left over: a candidate dropped from its row no longer
  // competes here.
  for (int j = 0; j < n; j++) {
    int k = 0;
    for (int i = 0; i < n; i++)
      if (keep[i * n + j]) idx[k++] = i * n + j;
    ag_ssx_dominance(cos, keep, idx, k);
  }
  int mate[AG_SSX_CONNECT_MAX];
  for (int i = 0; i < n; i++) {
    int k = 0;
    for (int j = 0; j < n; j++)
      if (keep[i * n + j]) mate[i] = j, k++;
    // The column pass leaves at most one start per finish, so exactly one finish per start makes
    // mate[] one-to-one.
    if (k != 1) return 0;
  }
  if (!strict) {
    double L[AG_SSX_CONNECT_MAX], U[AG_SSX_CONNECT_MAX][3], mean = 0.0;
    for (int i = 0; i < n; i++) {
      ag_v_sub(F[mate[i]]->P, S[i]->P, U[i], 3);
      L[i] = ag_v_len(U[i], 3);
      if (L[i] < AG_XSS_TOL) return 0;
      ag_v_scale(1.0 / L[i], U[i], U[i], 3);
      mean += L[i] / n;
    }
    for (int i = 0; i < n; i++)
      for (int k = i + 1; k < n; k++) {
        double par[4];
        int parallel = 0, unique = 0;
        const double d2 = ag_seg_seg_dist2(S[i]->P, U[i], L[i], S[k]->P, U[k], L[k], par,
                                           &parallel, &unique, 3);
        // Chords that pass close to each other leave the pairing in doubt. With lengths 4 and 8
        // the mean is 6, and a gap below 1.5 rejects the whole set.
        if (sqrt(d2) < 0.25 * mean) return 0;
      }
  }
  // One ring s1 f1 s2 f2 ... in the order of the start ends.
  AG_SSX_END *rest = *ring, *order = nullptr;
  for (int i = 0; i < n; i++) {
    ag_ssx_end_move_to(&rest, S[i], &order);
    ag_ssx_end_move_to(&rest, F[mate[i]], &order);
  }
  // What is left in rest are the ends with code sign 0; they follow the pairs so that the ring
  // still holds everything it came with.
  ag_ssx_ring_move(&rest, &order);
  *ring = order;
  AG_SBX_PAIR *fix_pair = S[0]->pair ? S[0]->pair : pair;
  for (int i = 0; i < n; i++) {
    AG_SSX_END *f = F[mate[i]];
    ag_ssx_connect(ring, S[i], f, psegs);
    AG_SSX_END *two[2] = {S[i], f};
    for (AG_SSX_END *x : two)
      if (!x->pair) {
        // Ends that already have a pair are left alone; the others are settled on the pair of the
        // first start, or on the caller's pair when that start has none.
        ag_ssx_end_fix(work->srfA, work->srfB, A->patch, B->patch, x, fix_pair, tol, status);
        if (*status) return 0;
      }
  }
  return 1;
}

/* ------------------------------------------------------------------------
 * Partners from the loose ends
 * ------------------------------------------------------------------------ */
AG_SSX_END *ag_ssx_pnode_partner(AG_SSX_WORK *work, AG_SSX_END *e, AG_SSX_PATCH *A,
                                 AG_SSX_PATCH *B, AG_SBX_PAIR *pair) {
  // The partner must be unambiguous: one boundary point belonging to this patch pair, and one
  // loose end with its id and the opposite sign. Two of either give null.
  AG_SSX_PNODE *only = nullptr;
  int k = 0;
  AG_SSX_PNODE *p = pair->bpts;
  if (p) do {
      if (ag_ssx_pnode_in_pair(p, A->patch, B->patch)) only = p, k++;
      p = p->next;
    } while (p && p != pair->bpts);
  if (k != 1) return nullptr;
  AG_SSX_END *partner = nullptr;
  int m = 0;
  AG_SSX_END *x = work->ends;
  if (x) do {
      // The last factor matters when both signs are 0, since their sum is then 0 as well.
      if (x->id == only->id && ag_sbx_code_sign(x) + ag_sbx_code_sign(e) == 0 && ag_sbx_code_sign(x))
        partner = x, m++;
      x = x->next;
    } while (x && x != work->ends);
  return m == 1 ? partner : nullptr;
}

AG_SSX_END *ag_ssx_contact_partner(AG_SSX_WORK *work, AG_SSX_END *e, AG_SSX_PATCH *A,
                                   AG_SSX_PATCH *B, AG_SBX_PAIR *pair) {
  // Just the nearest loose end is considered, and it counts if its id is the index of a contact
  // point lying in both patches (3 with an edge involved, 4 inside both). Its sign is not checked
  // here; the connect functions do that.
  AG_SSX_END *x = ag_ssx_end_nearest(e, work->ends);
  if (!x) return nullptr;
  AG_SSX_PT *p = pair->contacts;
  if (p) do {
      if (p->index == x->id) {
        const int k = ag_ssx_pt_in_patches(p, A->patch->node0, B->patch->node0);
        if (k == 3 || k == 4) return x;
      }
      p = p->next;
    } while (p && p != pair->contacts);
  return nullptr;
}

/* ------------------------------------------------------------------------
 * Boundary points along one side
 * ------------------------------------------------------------------------ */
void ag_ssx_pnode_side_range(AG_SSX_PNODE *p, int side, int where, double x, int *count,
                             AG_SSX_PNODE *(*range)[2], double (*key)[2]) {
  // where: 0 along the side, -1 at its low end, 1 at its high end.
  if (count[side] == 0) {
    // The first point on a side sets both limits whatever its place, so a side with one point has
    // equal first and last entries.
    range[side][0] = range[side][1] = p;
    key[side][0] = key[side][1] = x;
  } else if (where < 0) {
    // A point known to sit at an end of the side replaces that limit without comparing keys.
    range[side][0] = p, key[side][0] = x;
  } else if (where > 0) {
    range[side][1] = p, key[side][1] = x;
  } else {
    if (x < key[side][0]) range[side][0] = p, key[side][0] = x;
    if (x > key[side][1]) range[side][1] = p, key[side][1] = x;
  }
  count[side]++;
}

void ag_ssx_pnode_side_count(AG_SSX_PNODE *p, int srf, int *count, AG_SSX_PNODE *(*range)[2],
                             double (*key)[2]) {
  const int c = srf ? p->cornerB : p->cornerA, s = srf ? p->sideB : p->sideA;
  const int pole = srf ? p->poleB : p->poleA;
  const double *uv = srf ? p->uvB : p->uvA;
  if (s >= 0 && !pole) {
    ag_ssx_pnode_side_range(p, s, 0, uv[s % 2 == 0 ? 0 : 1], count, range, key);
  } else if (c >= 0) {
    // Corner c starts side c (its low end on sides 0, 1; high on 2, 3) and
    // ends side c - 1.
    const int s1 = c, s0 = (c + 3) % 4;
    // Corner 2, high in u and v, becomes the high end of side 2 (key u) and the high end of side 1
    // (key v), so it is counted on two sides.
    ag_ssx_pnode_side_range(p, s1, s1 < 2 ? -1 : 1, uv[s1 % 2 == 0 ? 0 : 1], count, range, key);
    ag_ssx_pnode_side_range(p, s0, s0 < 2 ? 1 : -1, uv[s0 % 2 == 0 ? 0 : 1], count, range, key);
  } else if (s >= 0 && pole) {
    // A pole side is a single point in space, so it is filed on the two sides that touch it
    // instead of on its own. Side 0 gives s1 = 1 and s0 = 3, at the low end of both.
    const int s1 = (s + 1) % 4, s0 = (s + 3) % 4;
    // Side s + 1 starts at the end of side s, side s - 1 ends at its start.
    ag_ssx_pnode_side_range(p, s1, s1 < 2 ? -1 : 1, uv[s1 % 2 == 0 ? 0 : 1], count, range, key);
    ag_ssx_pnode_side_range(p, s0, s0 < 2 ? 1 : -1, uv[s0 % 2 == 0 ? 0 : 1], count, range, key);
  }
}

void ag_ssx_pnodes_by_side(AG_SSX_PNODE *bpts, int *countA, int *countB,
                           AG_SSX_PNODE *(*rangeA)[2], AG_SSX_PNODE *(*rangeB)[2]) {
  double keyA[4][2], keyB[4][2];
  for (int k = 0; k < 4; k++) {
    countA[k] = countB[k] = 0;
    rangeA[k][0] = rangeA[k][1] = rangeB[k][0] = rangeB[k][1] = nullptr;
  }
  AG_SSX_PNODE *p = bpts;
  if (p) do {
      ag_ssx_pnode_side_count(p, 0, countA, rangeA, keyA);
      ag_ssx_pnode_side_count(p, 1, countB, rangeB, keyB);
      p = p->next;
    } while (p && p != bpts);
  for (int i = 0; i < 2; i++) {
    int *count = i ? countB : countA;
    AG_SSX_PNODE *(*range)[2] = i ? rangeB : rangeA;
    for (int k = 0; k < 4; k++) {
      if (count[k] != 1) continue;
      const AG_SSX_PNODE *q = range[k][0];
      const int c = i ? q->cornerB : q->cornerA, pole = i ? q->poleB : q->poleA;
      // A lone corner or pole point merely touches the side, so the side counts as empty, though
      // its range stays set. A single point at corner 1 counts once on sides 0 and 1, and both
      // drop to 0.
      if (c == k || c == (k + 1) % 4 || pole) count[k] = 0;
    }
  }
}

/* Frees the loose ends of id. */
static void ag_ssx_free_id(AG_SSX_WORK *work, int id) {
  AG_SSX_END *out = nullptr;
  ag_ssx_end_take(&work->ends, id, 1, &out);
  while (out) {
    AG_SSX_END *x = out;
    ag_sbx_ring_cut(&out, x, x);
    ag_mem_free(&x);
  }
}

// Tries to link the outermost boundary points of one patch side by a run along it. Gives 1 when
// linked, -1 when such a run is already among the chains, and 0 otherwise.
int ag_ssx_resolve_side(AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_END **ring,
                        double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs, int *counter,
                        int *status) {
  (void)ring, (void)tol, (void)counter, (void)B, (void)A;
  int cA[4], cB[4];
  AG_SSX_PNODE *rA[4][2], *rB[4][2];
  ag_ssx_pnodes_by_side(pair->bpts, cA, cB, rA, rB);
  int TA = cA[0] + cA[1] + cA[2] + cA[3], TB = cB[0] + cB[1] + cB[2] + cB[3];
  // A's side holding all of A's points; else B's holding all of B's (also
  // when A's points lie on several sides: a curve along a side of B, from
  // a pole of B on one side of A to a point on another side of A).
  int side = 0, onB = 0, found = 0;
  // Counts {0, 3, 0, 0} have TA = 3 and choose side 1; {0, 2, 1, 0} match no side and pass the
  // choice on to B.
  if (TA > 1) {
    for (int k = 0; k < 4; k++)
      if (cA[k] == TA) side = k, found = 1;
  }
  if (!found && TB > 0) {
    int sB = -1;
    for (int k = 0; k < 4; k++)
      if (cB[k] == TB) sB = k;
    if (sB >= 0 || TA <= 1) {
      onB = 1;
      side = sB >= 0 ? sB : 0;
    }
  }
  AG_SSX_PNODE *first = onB ? rB[side][0] : rA[side][0], *last = onB ? rB[side][1] : rA[side][1];
  if (!first || !last) return 0;
  const int id1 = first->id, id2 = last->id;
  AG_SSX_END *Fr = nullptr, *Lr = nullptr;
  ag_ssx_end_take(&work->ends, id1, 1, &Fr);
  if (id2 != id1) ag_ssx_end_take(&work->ends, id2, 1, &Lr);
  int connected = 0;
  AG_SSX_END *x = Fr;
  const int nF = ag_ssx_ring_len(Fr), nL = ag_ssx_ring_len(Lr);
  for (int i = 0; i < nF && !connected && !*status; i++, x = x->next) {
    if (!ag_ssx_end_fix(work->srfA, work->srfB, A->patch, B->patch, x, nullptr, AG_XSS_TOL, status))
      continue;
    AG_SSX_END *y = Lr;
    for (int j = 0; j < nL && !connected && !*status; j++, y = y->next) {
      if (!ag_ssx_end_fix(work->srfA, work->srfB, A->patch, B->patch, y, nullptr, AG_XSS_TOL,
                          status))
        continue;
      const int gx = ag_sbx_code_sign(x), gy = ag_sbx_code_sign(y);
      if (!gx || gx + gy != 0) continue;
      int ca = 0, cb = 0;
      const int r = ag_ssx_ends_iso(work->srfA, work->srfB, x, y, &ca, &cb, status);
      if (*status) break;
      AG_SSX_END *s = nullptr, *f = nullptr;
      // The direction found must agree with the codes: r = 1 runs from x to y and needs x to be
      // the start, r = -1 needs y to be it. Otherwise this combination is skipped.
      if (r == 1 && gx < 0) s = x, f = y;
      else if (r == -1 && gx > 0) s = y, f = x;
      if (!s) continue;
      ag_ssx_end_dir_code(s, 0, ca != 0);
      ag_ssx_end_dir_code(s, 1, cb != 0);
      AG_SSX_END *two = nullptr;
      ag_ssx_end_move_to(&Fr, x, &two);
      ag_ssx_end_move_to(&Lr, y, &two);
      AG_SBX_PAIR *mp = ag_ssx_mid_pair(work, x, y);
      if (!mp) {
        *status = AG_SSX_NO_MEMORY;
        ag_ssx_ring_move(&two, &work->ends);
        break;
      }
      x->pair = y->pair = mp;
      ag_ssx_connect(&two, s, f, psegs);
      connected = 1;
    }
  }
  // Whatever was not linked returns to the loose ends, also when the status is set, so that no
  // borrowed end is lost.
  ag_ssx_ring_move(&Fr, &work->ends);
  ag_ssx_ring_move(&Lr, &work->ends);
  if (*status) return 0;
  if (connected) {
    AG_SSX_PNODE *p = pair->bpts;
    int ids[64], n = 0;
    if (p) do {
        if (p->id != id1 && p->id != id2 && (onB ? p->sideB : p->sideA) == side && n < 64)
          ids[n++] = p->id;
        p = p->next;
      } while (p && p != pair->bpts);
    // The new run covers the other points on this side, so their loose ends would be surplus and
    // are released.
    for (int k = 0; k < n; k++) ag_ssx_free_id(work, ids[k]);
    return 1;
  }
  for (int k = 0; k < 2; k++) {
    AG_SSX_END *s = nullptr, *f = nullptr;
    // Looks in both orders for a chain in which the start is followed directly by the finish and
    // carries a direction code on either surface, which marks a run along a parameter line.
    if (ag_ssx_pseg_find(*psegs, k ? id2 : id1, k ? id1 : id2, nullptr, &s, &f) && s->next == f &&
        (s->A.dir || s->B.dir))
      return -1;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Workers by the number of ends
 * ------------------------------------------------------------------------ */
static double ag_ssx_best_contact(AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SBX_PAIR *pair,
                                  AG_SSX_END **ring) {
  int w, d;
  double sc = 0.0;
  return ag_ssx_contact_find(pair, ring, A, B, &w, &d, &sc) ? sc : 0.0;
}

// Decides a pair that has no ends of its own: 1 means it is settled, 0 asks for a split.
int ag_ssx_resolve0(int depth, AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                    AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                    int *counter, int *status) {
  if (!ag_srf_box_ovlp(A->patch, B->patch, tol)) return 1;
  int ne, nc, nb;
  ag_ssx_pair_counts(A, B, ring, pair, &ne, &nc, &nb);
  if (nc == 0 && nb == 0 && depth == 1) {
    AG_SBX_NODE *la = ag_sbx_find_leaf(work->treeA, pair->owner->corner, nullptr);
    AG_SBX_NODE *lb = ag_sbx_find_leaf(work->treeB, pair->corner, nullptr);
    if (la && lb && la->patch && lb->patch) {
      const int k = ag_ssx_cones_meet(la->patch, lb->patch, status);
      // A zero may also come back from a failed call, so it settles the pair just when the status
      // is clear.
      if (k == 0) return *status ? 0 : 1;
    }
    return 0;
  }
  // With two or more points a curve may run along a side between them. That is tried at depth 1;
  // at other depths the pair is split. The -1 for a run already there is nonzero and settles the
  // pair too.
  if (nc + nb >= 2)
    return depth == 1 && ag_ssx_resolve_side(work, A, B, ring, tol, pair, psegs, counter, status)
               ? 1
               : 0;
  if (depth == 1 && pair->contacts) return 0;
  return ag_ssx_best_contact(A, B, pair, ring) > AG_SSX_CONTACT_SCORE ? 0 : 1;
}

int ag_ssx_resolve1(int depth, int maxd, AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                    AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                    int *status) {
  AG_SSX_END *e = *ring;
  int ne, nc, nb;
  ag_ssx_pair_counts(A, B, ring, pair, &ne, &nc, &nb);
  AG_SSX_END *partner = nullptr;
  // A single end needs its counterpart from the loose ends, found through the one boundary or
  // contact point of the pair. Other combinations are left to a split.
  if (nb == 1 && nc == 0) partner = ag_ssx_pnode_partner(work, e, A, B, pair);
  else if (nb == 0 && nc == 1) partner = ag_ssx_contact_partner(work, e, A, B, pair);
  if (!partner) return 0;
  AG_SBX_PAIR *epair = e->pair;
  ag_ssx_end_move_to(&work->ends, partner, ring);
  const int ok = ag_ssx_connect2(work, depth < maxd, A, B, ring, psegs, status);
  if (*status) return 0;
  if (!ok) {
    // The loan is undone before the split, so the recursion gets back the ring it handed in.
    ag_ssx_end_move_to(ring, partner, &work->ends);
    return 0;
  }
  // The partner came from elsewhere and is now settled on the pair of e, which was read before the
  // connection could change it.
  ag_ssx_end_fix(work->srfA, work->srfB, A->patch, B->patch, partner, epair, tol, status);
  return *status ? 0 : 1;
}

int ag_ssx_resolve2_contact(AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                            AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                            int *status) {
  AG_SSX_END *e1 = *ring, *e2 = e1->next;
  AG_SSX_END *p1 = ag_ssx_contact_partner(work, e1, A, B, pair);
  AG_SSX_END *p2 = ag_ssx_contact_partner(work, e2, A, B, pair);
  // One loose end cannot complete two curves.
  if (!p1 || !p2 || p1 == p2) return 0;
  ag_ssx_end_move_to(&work->ends, p1, ring);
  ag_ssx_end_move_to(&work->ends, p2, ring);
  // The four ends must give two starts and two finishes, and strict mode joins an ordinary end to
  // a branch end in both pairs.
  if (ag_ssx_connect_n(2, 1, work, pair, A, B, ring, tol, psegs, status)) return 1;
  if (*status) return 0;
  ag_ssx_end_move_to(ring, p1, &work->ends);
  ag_ssx_end_move_to(ring, p2, &work->ends);
  return 0;
}

int ag_ssx_resolve2(int depth, int maxd, AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                    AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                    int *status) {
  int ne, nc, nb;
  ag_ssx_pair_counts(A, B, ring, pair, &ne, &nc, &nb);
  if (nb != 0) return 0;
  if (nc == 1) return ag_ssx_resolve2_contact(work, A, B, ring, tol, pair, psegs, status);
  if (nc == 0) return ag_ssx_connect2(work, depth < maxd, A, B, ring, psegs, status);
  return 0;
}

/* The first counted contact point of the pair (strictly inside both
 * patches when strict). */
static AG_SSX_PT *ag_ssx_first_contact(AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SBX_PAIR *pair,
                                       int strict) {
  double ra[4], rb[4];
  ag_ssx_patch_rect(A->patch, ra);
  ag_ssx_patch_rect(B->patch, rb);
  const double m = AG_SSX_PAR_TOL;
  AG_SSX_PT *p = pair->contacts;
  if (p) do {
      if (fabs(p->offset) < AG_XSS_TOL) {
        if (strict) {
          // A strict contact keeps AG_SSX_PAR_TOL away from the four bounds of both patches, so a
          // point on an edge shared with a neighbouring patch does not qualify.
          if (ra[0] + m < p->uvA[0] && p->uvA[0] < ra[1] - m && ra[2] + m < p->uvA[1] &&
              p->uvA[1] < ra[3] - m && rb[0] + m < p->uvB[0] && p->uvB[0] < rb[1] - m &&
              rb[2] + m < p->uvB[1] && p->uvB[1] < rb[3] - m)
            return p;
        } else {
          const int k = ag_ssx_pt_in_patches(p, A->patch->node0, B->patch->node0);
          if (k == 3 || k == 4) return p;
        }
      }
      p = p->next;
    } while (p && p != pair->contacts);
  return nullptr;
}

// Three ends, one more from the boundary point and four branch ends from the contact point make
// eight, which ag_ssx_connect_n has to join as four strict pairs.
int ag_ssx_resolve3(AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_END **ring,
                    double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs, int *status) {
  int ne, nc, nb;
  ag_ssx_pair_counts(A, B, ring, pair, &ne, &nc, &nb);
  if (nb != 1 || nc != 1) return 0;
  AG_SSX_PT *cp = ag_ssx_first_contact(A, B, pair, 1);
  if (!cp) return 0;
  AG_SSX_END *br = nullptr;
  // The ends have already left the loose ring when their number is known, so a number other than 4
  // means moving them back.
  if (ag_ssx_end_take(&work->ends, cp->index, 1, &br) != 4) {
    ag_ssx_ring_move(&br, &work->ends);
    return 0;
  }
  int starts = 0, fins = 0;
  AG_SSX_END *e = *ring;
  do {
    starts += ag_sbx_code_sign(e) < 0;
    fins += ag_sbx_code_sign(e) > 0;
    e = e->next;
  } while (e != *ring);
  if (!((starts == 2 && fins == 1) || (starts == 1 && fins == 2))) {
    ag_ssx_ring_move(&br, &work->ends);
    return 0;
  }
  // Two starts and one finish lack a finish, hence 1; one start and two finishes lack a start,
  // hence -1.
  const int missing = starts == 2 ? 1 : -1;
  AG_SSX_PNODE *bp = pair->bpts;
  AG_SSX_PNODE *found = nullptr;
  if (bp) do {
      if (ag_ssx_pnode_in_pair(bp, A->patch, B->patch)) {
        found = bp;
        break;
      }
      bp = bp->next;
    } while (bp && bp != pair->bpts);
  if (!found) {
    ag_ssx_ring_move(&br, &work->ends);
    return 0;
  }
  AG_SSX_END *be = nullptr, *take = nullptr;
  ag_ssx_end_take(&work->ends, found->id, 1, &be);
  e = be;
  if (e) do {
      if (ag_sbx_code_sign(e) == missing) {
        take = e;
        break;
      }
      e = e->next;
    } while (e != be);
  if (!take) {
    ag_ssx_ring_move(&be, &work->ends);
    ag_ssx_ring_move(&br, &work->ends);
    return 0;
  }
  ag_ssx_end_move_to(&be, take, ring);
  // The wanted end has already left be, so the other ends of that boundary point go back to the
  // loose ring for later use.
  ag_ssx_ring_move(&be, &work->ends);
  ag_ssx_ring_move(&br, ring);
  if (ag_ssx_connect_n(4, 1, work, pair, A, B, ring, tol, psegs, status)) return 1;
  if (*status) return 0;
  ag_ssx_ends_release(ring, &work->ends);
  return 0;
}

int ag_ssx_resolve4(AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_END **ring,
                    double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs, int *status) {
  int ne, nc, nb;
  ag_ssx_pair_counts(A, B, ring, pair, &ne, &nc, &nb);
  // Without a contact point the four ends are tried as two separate curves, paired loosely. With
  // one contact its four branch ends join them, which gives four strict pairs. Boundary points
  // rule out both ways.
  if (nc == 0)
    return nb == 0 ? ag_ssx_connect_n(2, 0, work, pair, A, B, ring, tol, psegs, status) : 0;
  if (nc != 1 || nb != 0) return 0;
  AG_SSX_PT *cp = ag_ssx_first_contact(A, B, pair, 0);
  if (!cp) return 0;
  AG_SSX_END *br = nullptr;
  if (ag_ssx_end_take(&work->ends, cp->index, 1, &br) != 4) {
    ag_ssx_ring_move(&br, &work->ends);
    return 0;
  }
  ag_ssx_ring_move(&br, ring);
  if (ag_ssx_connect_n(4, 1, work, pair, A, B, ring, tol, psegs, status)) return 1;
  if (*status) return 0;
  ag_ssx_ends_release(ring, &work->ends);
  return 0;
}

// Chooses a worker by the number of ends in the ring. A return of 1 means the pair is settled; 0
// without a status leaves it to be split, as with five or more ends.
int ag_ssx_pair_resolve(int depth, int maxd, AG_SSX_WORK *work, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                        AG_SSX_END **ring, double tol, AG_SBX_PAIR *pair, AG_XSS_PSEG **psegs,
                        int *counter, int *status) {
  const int n = ag_ssx_ring_len(*ring);
  if (n == 0) return ag_ssx_resolve0(depth, work, A, B, ring, tol, pair, psegs, counter, status);
  // A high contact score forces a split whatever the number of ends, so it is checked before the
  // workers run. A pair without ends is excepted, because ag_ssx_resolve0 applies the score itself
  // after its other tests.
  if (ag_ssx_best_contact(A, B, pair, ring) > AG_SSX_CONTACT_SCORE) return 0;
  switch (n) {
    case 1: return ag_ssx_resolve1(depth, maxd, work, A, B, ring, tol, pair, psegs, status);
    case 2: return ag_ssx_resolve2(depth, maxd, work, A, B, ring, tol, pair, psegs, status);
    case 3: return ag_ssx_resolve3(work, A, B, ring, tol, pair, psegs, status);
    case 4: return ag_ssx_resolve4(work, A, B, ring, tol, pair, psegs, status);
    default: return 0;
  }
}
