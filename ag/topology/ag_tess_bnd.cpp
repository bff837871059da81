/* ag_tess_bnd.cpp: the sampled boundary front of a trimmed face: every
 * loop becomes a closed chain of mesh edges whose vertices lie on its
 * trimmed edges, a collapsed side becomes one singular vertex, seam and
 * crease edges are marked.  A tedge's samples depend only on the tedge
 * (its knots and points) and on the pieces of its own and its twin's
 * pedge, and mirror under revedge, so that twins whose parameters agree
 * sample the same points.  The fill of the front is ag_tess_fill.cpp. */
#include <math.h>

#include "ag/ag_tess.h"
#include "ag_tess_int.h"

int ag_te_is_singular(const AG_TEDGE *te) { return te && !te->edge && !te->twin; }

int ag_te_on_seam(const AG_TEDGE *te, int mode) {
  if (!te || !te->twin) return 0;
  return mode ? 1 : ag_te_face(te->twin) == ag_te_face(te);
}

/* The unit normal of the tedge's face at its pedge parameter t (reversed
 * for flipnorm): 0, or -1. */
static int face_normal_at(AG_TEDGE *te, double t, double *N) {
  AG_FACE *f = ag_te_face(te);
  double uv[2], P[3];
  if (!f || !f->srf || ag_tess_pedge_uv(te, t, uv) != 0) return -1;
  if (ag_eval_srf_nrm_d1(uv[0], uv[1], f->srf, P, N) < 0) return -1;
  if (f->flipnorm == 1) ag_v_neg(N, N, 3);
  return 0;
}

int ag_te_is_crease(const AG_TEDGE *te) {
  if (!te || !te->twin || te->gcon >= 1 || te->twin->gcon >= 1) return 0;
  AG_TEDGE *a = const_cast<AG_TEDGE *>(te), *b = te->twin;
  double da[2], db[2];
  if (ag_domain(a->pedge, da) < 0 || ag_domain(b->pedge, db) < 0) return 0;
  // Equal revedge flags run the shared curve the same way: start meets
  // start; different flags: start meets end.
  const bool same = (a->revedge == 1) == (b->revedge == 1);
  for (int end = 0; end < 2; end++) {
    double Na[3], Nb[3];
    const double tb = same ? db[end] : db[1 - end];
    if (face_normal_at(a, da[end], Na) != 0 || face_normal_at(b, tb, Nb) != 0) return 0;
    if (ag_tess_dot3(Na, Nb) < AG_TESS_CREASE_DOT) return 1;
  }
  return 0;
}

int ag_te_sing_side(const AG_TEDGE *te, const double *box) {
  AG_TEDGE *t = const_cast<AG_TEDGE *>(te);
  double d[2], P[2], Q[2];
  if (!te || !box || ag_domain(t->pedge, d) < 0 || ag_tess_pedge_uv(t, d[0], P) != 0 ||
      ag_tess_pedge_uv(t, d[1], Q) != 0)
    return 0;
  if (fabs(P[0] - Q[0]) >= fabs(P[1] - Q[1])) return 0.5 * (box[1] + box[3]) > Q[1] ? 1 : 3;
  return 0.5 * (box[0] + box[2]) > P[0] ? 4 : 2;
}

/* Whether the inner points X of a chord P, Q lie within tol of it. */
static bool chord_flat(const double *P, const double *Q, const double *X, int nx, double tol) {
  double d[3], M[3];
  ag_v_sub(Q, P, d, 3);
  ag_v_mid(P, Q, M, 3);
  const double L2 = ag_tess_dot3(d, d);
  if (!(L2 > 0.0)) return false;
  for (int k = 0; k < nx; k++) {
    double h[3], c[3];
    ag_v_sub(X + 3 * k, M, h, 3);
    ag_tess_cross3(d, h, c);
    if (!(4.0 * ag_tess_dot3(h, h) < L2) || ag_tess_dot3(c, c) > L2 * L2 * tol * tol)
      return false;
  }
  return true;
}

int ag_prm_flat_thin(double tol, int i, int j, double *t, int count, AG_OB *curve) {
  if (!t || i < 0 || j >= count || j - i < 2) return 0;
  double P[3] = {0, 0, 0}, Q[3] = {0, 0, 0}, X[3];
  if (ag_eval1_0(t[i], curve, P) < 0 || ag_eval1_0(t[j], curve, Q) < 0) return 0;
  for (int k = i + 1; k < j; k++) {
    X[0] = X[1] = X[2] = 0.0;
    if (ag_eval1_0(t[k], curve, X) < 0 || !chord_flat(P, Q, X, 1, tol)) return 0;
  }
  const int lost = j - i - 1;
  for (int k = j; k < count; k++) t[k - lost] = t[k];
  return lost;
}

/* Whether the span [a, b] of the curve is flat at its 1/3, 1/2 and 2/3
 * points (only the midpoint with mid_only). */
static bool span_flat(AG_OB *c, double a, double b, double tol, bool mid_only) {
  double s[5] = {a, a + (b - a) / 3.0, 0.5 * (a + b), a + 2.0 * (b - a) / 3.0, b};
  if (mid_only) {
    s[1] = s[2];
    s[2] = b;
    return ag_prm_flat_thin(tol, 0, 2, s, 3, c) > 0;
  }
  return ag_prm_flat_thin(tol, 0, 4, s, 5, c) > 0;
}

/* Inserts x after index i of the list of *n values. */
static void insert_after(double *t, int *n, int i, double x) {
  for (int k = *n; k > i + 1; k--) t[k] = t[k - 1];
  t[i + 1] = x;
  ++*n;
}

/* One coarsening rule over the c + 1 values (index c the end) with the
 * given number of marks: the number of samples removed, -1 when the rule
 * does not apply. */
static int coarsen(AG_OB *te, double *t, int *count, int marks, bool rev) {
  const int c = *count - 1;
  if (c < (marks == 7 ? 12 : marks == 5 ? 8 : 4)) return -1;
  int mk[7];
  const int range = c, end = c;
  const int mid = rev ? end - range / 2 : range / 2;
  int nm = 0;
  if (marks == 7) {
    const int s = range / 6;
    const int v[7] = {0, s, mid - s, mid, mid + s, end - s, end};
    for (int k = 0; k < 7; k++) mk[nm++] = v[k];
  } else if (marks == 5) {
    const int s = range / 4;
    const int v[5] = {0, s, mid, end - s, end};
    for (int k = 0; k < 5; k++) mk[nm++] = v[k];
  } else {
    const int v[3] = {0, mid, end};
    for (int k = 0; k < 3; k++) mk[nm++] = v[k];
  }
  int removed = 0;
  for (int k = 0; k + 1 < nm; k++) {
    const int a = mk[k] - removed, b = mk[k + 1] - removed;
    const int lost = ag_prm_flat_thin(AG_TE_FLAT_COARSE, a, b, t, *count, te);
    *count -= lost;
    removed += lost;
  }
  return removed;
}

/* Whether a pedge is more than one straight axis-parallel piece. */
static bool pedge_bent(const AG_CURVE *pc) {
  if (!pc || !pc->bs0) return false;
  const AG_SPLINE *bs = pc->bs0;
  if (pc->nbs > 1 || bs->m > 1 || bs->n > 1) return true;
  if (!bs->node0 || !bs->node0->Pw || !bs->node0->next || !bs->node0->next->Pw) return false;
  const double *a = bs->node0->Pw, *b = bs->node0->next->Pw;
  return a[0] != b[0] && a[1] != b[1];
}

int ag_te_samples(AG_TEDGE *te, double *buf, int cap, double **out) {
  *out = nullptr;
  const int n = ag_nknots(te);
  if (n < 1) return -1;
  double *t = buf;
  if (!buf || 3 * n + 1 > cap) {
    t = (double *)ag_mem_alloc(((size_t)3 * n + 1) * sizeof(double));
    if (!t) return -1;
  }
  if (ag_knots(te, t) != n + 1) {
    if (t != buf) ag_mem_free(&t);
    return -1;
  }
  int count = n + 1;
  bool first_split = false, last_split = false;
  // Spans from the last to the first, so that insertions leave the spans
  // still to be tested where they were.
  for (int i = n - 1; i >= 0; i--) {
    const double a = t[i], b = t[i + 1];
    const double tol = (i == 0 || i == n - 1) ? AG_TE_FLAT_END : AG_TE_FLAT_INNER;
    if (span_flat(te, a, b, tol, false)) continue;
    insert_after(t, &count, i, a + (b - a) / 3.0);
    insert_after(t, &count, i + 1, a + 2.0 * (b - a) / 3.0);
    if (i == 0) first_split = true;
    if (i == n - 1) last_split = true;
  }
  // The end thirds of split end spans once more at their middle.
  if (last_split) {
    const int i = count - 2;
    if (!span_flat(te, t[i], t[i + 1], AG_TE_FLAT_END, true))
      insert_after(t, &count, i, 0.5 * (t[i] + t[i + 1]));
  }
  if (first_split && !span_flat(te, t[0], t[1], AG_TE_FLAT_END, true))
    insert_after(t, &count, 0, 0.5 * (t[0] + t[1]));
  // Coarsening over the whole list: the range offsets at both ends are 0
  // (the end flags of the step above are cleared when it finishes).
  const bool rev = te->revedge == 1;
  int r = coarsen(te, t, &count, 7, rev);
  if (r != 0) r = coarsen(te, t, &count, 5, rev);
  if (r != 0) coarsen(te, t, &count, 3, rev);
  int k = count - 1;  // samples, the end left out
  const double t0 = t[0], t1 = t[k];
  if (k == 1) {
    t[1] = 0.5 * (t0 + t1);
    k = 2;
  }
  if (k == 2 && (pedge_bent(te->pedge) || (te->twin && pedge_bent(te->twin->pedge)))) {
    const double m = t[1], a = t0 + (t1 - t0) / 3.0, b = t0 + 2.0 * (t1 - t0) / 3.0;
    if (m <= a) {
      t[2] = b;
    } else if (m < b) {
      t[1] = a;
      t[2] = b;
    } else {
      t[1] = a;
      t[2] = m;
    }
    k = 3;
  }
  *out = t;
  return k;
}

namespace {

/* The front under construction for one face. */
struct Front {
  AG_MESH *m;
  uint32_t vlabel;
  int elabel;
  bool failed;
};

/* Adds the edge a -> b of the front with its marks. */
void front_edge(Front &fr, AG_MESHVERTEX *a, AG_MESHVERTEX *b, int crease, int end0, int end1) {
  AG_MESHEDGE *e = ag_bld_medge(a, b);
  if (!e) {
    fr.failed = true;
    return;
  }
  e->flag = 1;
  e->on_tedge = 1;
  e->crease = (unsigned)(crease ? 1 : 0);
  e->at_end0 = (unsigned)end0;
  e->at_end1 = (unsigned)end1;
  ag_mesh_add_edge(e, ++fr.elabel, fr.m);
}

/* One loop of the face into the front, its tedges cut to tol when it is
 * on. */
void loop_front(Front &fr, AG_BOUNDARY *bnd, int mode, const AG_TESS_TOL *tol) {
  AG_TEDGE *start = bnd->te0;
  for (int guard = 0; start && ag_te_is_singular(start); guard++) {
    start = start->next;
    if (start == bnd->te0 || guard > AG_MESH_COUNT_MAX) return;  // all singular
  }
  if (!start) return;
  // Cut to a tolerance, a loop of one or two tedges still needs three
  // vertices: each of its tedges gets at least two pieces.
  const bool to_tol = ag_tess_tol_on(tol);
  int min_pieces = 1;
  if (to_tol) {
    int real = 0;
    AG_TEDGE *x = start;
    for (int guard = 0; guard <= AG_MESH_COUNT_MAX && real < 3; guard++) {
      real += !ag_te_is_singular(x);
      x = x->next;
      if (!x || x == start) break;
    }
    if (real < 3) min_pieces = real == 1 ? 3 : 2;
  }
  double box[4] = {0, 0, 0, 0};
  ag_tess_bnd_box(bnd, box);
  AG_MESHVERTEX *first = nullptr, *prev = nullptr;
  int prev_crease = 0;
  AG_TEDGE *te = start;
  do {
    if (ag_te_is_singular(te)) {
      te = te->next;
      continue;
    }
    AG_TEDGE *before = te->prev;
    const bool sing_before = ag_te_is_singular(before);
    const bool seam = ag_te_on_seam(te, mode) != 0;
    const bool seam_before = ag_te_on_seam(before, mode) != 0;
    const int crease = ag_te_is_crease(te);
    double local[AG_TESS_KNOT_LOCAL];
    double *t = nullptr;
    const int k = to_tol ? ag_te_samples_tol(te, tol, min_pieces, &t)
                         : ag_te_samples(te, local, AG_TESS_KNOT_LOCAL, &t);
    if (k < 1) fr.failed = true;
    for (int s = 0; s < k; s++) {
      AG_MESHVERTEX *x;
      if (s == 0 && sing_before && k == 1) {
        // A tedge of one chord leaving the collapsed side (a cone's straight
        // seam from its apex): the chord runs along te to its end, which the
        // refinement finds from the chord's first vertex, so that vertex
        // lies on te (at its start, the collapsed point), not on the
        // collapsed tedge.
        x = ag_bld_mvert_crv(te, t[0]);
        if (x) x->singular = (unsigned)ag_te_sing_side(before, box);
      } else if (s == 0 && sing_before) {
        double d[2];
        x = ag_domain(before->pedge, d) < 0 ? nullptr : ag_bld_mvert_crv(before, 0.5 * (d[0] + d[1]));
        if (x) x->singular = (unsigned)ag_te_sing_side(before, box);
      } else {
        x = ag_bld_mvert_crv(te, t[s]);
      }
      if (!x) {
        fr.failed = true;
        continue;
      }
      x->flag = 1;
      if (seam || (s == 0 && seam_before)) x->on_seam = 1;
      ag_mesh_add_vert(x, ++fr.vlabel, fr.m);
      if (prev) {
        if (s == 0)
          front_edge(fr, prev, x, prev_crease, 0, 2);
        else
          front_edge(fr, prev, x, crease, s == 1 ? 1 : 0, 0);
      }
      if (!first) first = x;
      prev = x;
    }
    if (t && t != local) ag_mem_free(&t);
    prev_crease = crease;
    te = te->next;
  } while (te && te != start);
  if (prev && first && prev != first) front_edge(fr, prev, first, prev_crease, 0, 2);
}

}  // namespace

AG_MESH *ag_face_bnd_mesh(AG_FACE *face, int mode) { return ag_face_bnd_mesh_tol(face, mode, nullptr); }

AG_MESH *ag_face_bnd_mesh_tol(AG_FACE *face, int mode, const AG_TESS_TOL *tol) {
  if (!face || !face->ob) return nullptr;
  Front fr{};
  if (!(fr.m = ag_tess_new_mesh())) return nullptr;
  AG_BOUNDARY *b = face->ob;
  do {
    loop_front(fr, b, mode, tol);
    b = b->next;
  } while (b && b != face->ob);
  if (fr.failed || !fr.m->vertex0) ag_ob_delete_as(&fr.m);
  return fr.m;
}

AG_MESH *ag_face_tess(AG_FACE *face) {
  AG_MESH *m = ag_face_bnd_mesh(face, 0);
  if (m) ag_face_tess_fill(m, face);
  return m;
}
