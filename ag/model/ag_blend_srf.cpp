/* ag_blend_srf.cpp: blend surfaces between two rails that leave each
 * rail's surface tangentially: rails sampled adaptively as sections that
 * evaluate, test and split themselves, and a middle section that turns
 * each accepted piece into rows of control points. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_srf_make.h"

/* ------------------------------------------------------------------------
 * Section lists
 * ------------------------------------------------------------------------ */

/* Every section record starts with its operation. */
struct AG_SECT_HEAD {
  // sect_call reads this field through a cast of an untyped list entry, so the operation has to
  // stay the first member of each record put into a section list.
  AG_SECT_OP op;
};

// A null entry or a null operation yields 0. For evaluation, acceptance and freeing that passes as
// success; for a check it counts as not passed; for a split the halves stay null, which
// ag_sect_list_subdiv takes as an error.
static int sect_call(int code, AG_SECT_LIST *list, int i, void **l, void **r) {
  AG_SECT_HEAD *h = static_cast<AG_SECT_HEAD *>(list->sect[i]);
  return h && h->op ? h->op(code, list, i, l, r) : 0;
}

// The entries start null so that a list filled only in part can still be handed to
// ag_sect_list_free. A count below 1 gives no list.
AG_SECT_LIST *ag_sect_list_new(int n) {
  if (n < 1) return nullptr;
  AG_SECT_LIST *list = static_cast<AG_SECT_LIST *>(ag_mem_alloc(sizeof(AG_SECT_LIST)));
  if (!list) return nullptr;
  list->count = n;
  list->sect = static_cast<void **>(ag_mem_alloc(sizeof(void *) * (size_t)n));
  if (!list->sect) {
    ag_mem_free(&list);
    return nullptr;
  }
  for (int i = 0; i < n; i++) list->sect[i] = nullptr;
  return list;
}

// Once stored, the section is released by ag_sect_list_free. A negative index goes to entry 0, and
// one past the end stores nothing; a section already in the entry is overwritten without being
// freed.
void ag_sect_list_set(AG_SECT_LIST *list, int index, void *section) {
  if (!list) return;
  if (index < 0) index = 0;
  if (index < list->count) list->sect[index] = section;
}

// Each section is freed through its own operation, because the records differ in what they own;
// the array and the list itself go last.
void ag_sect_list_free(AG_SECT_LIST *list) {
  if (!list) return;
  for (int i = 0; i < list->count; i++) {
    sect_call(AG_SECT_FREE, list, i, nullptr, nullptr);
    list->sect[i] = nullptr;
  }
  ag_mem_free(&list->sect);
  ag_mem_free(&list);
}

// Halves every section together and tests the halves. If one half fails, both half lists are
// subdivided further, so the sections keep common breaks and the middle section finds the matching
// rail pieces at its indices. Otherwise the pieces are accepted. Returns 0, or nonzero after an
// error; the list passed in stays with the caller.
int ag_sect_list_subdiv(int level, AG_SECT_LIST *list) {
  const int n = list->count;
  AG_SECT_LIST *L = ag_sect_list_new(n), *R = ag_sect_list_new(n);
  int err = !L || !R;
  int failed = 0;
  for (int i = 0; i < n && !err; i++) {
    void *l = nullptr, *r = nullptr;
    // A rail or curve section hands its middle data to its halves, so it must have been evaluated
    // before: by ag_sect_list_run for the top list, by the calls further down for the deeper ones.
    if (sect_call(AG_SECT_SPLIT, list, i, &l, &r) < 0 || !l || !r) {
      // The halves made so far go with the lists.
      if (l) ag_sect_list_set(L, i, l);
      if (r) ag_sect_list_set(R, i, r);
      err = 1;
      break;
    }
    ag_sect_list_set(L, i, l);
    ag_sect_list_set(R, i, r);
    // Fills the middle data of each half, which the check compares and a further split passes on
    // as an end.
    if (sect_call(AG_SECT_EVAL, L, i, nullptr, nullptr) < 0 ||
        sect_call(AG_SECT_EVAL, R, i, nullptr, nullptr) < 0) {
      err = 1;
      break;
    }
    // One failed check decides for the whole list, so the remaining ones are skipped. At
    // AG_SECT_MAX_LEVEL nothing is tested and the pieces are accepted as they are, which ends the
    // recursion.
    if (!failed && level < AG_SECT_MAX_LEVEL) {
      if (!sect_call(AG_SECT_CHECK, L, i, nullptr, nullptr) ||
          !sect_call(AG_SECT_CHECK, R, i, nullptr, nullptr))
        failed = 1;
    }
  }
  if (!err) {
    if (failed) {
      // Left goes before right because rows are appended in the order of acceptance, and their
      // knots must not decrease.
      err = ag_sect_list_subdiv(level + 1, L);
      if (!err) err = ag_sect_list_subdiv(level + 1, R);
    } else {
      // The middle section comes after the rails in the list and reads their end data from the
      // same half list, so the left piece's rows are written before the right piece's.
      for (int i = 0; i < n && !err; i++)
        if (sect_call(AG_SECT_ACCEPT, L, i, nullptr, nullptr) < 0 ||
            sect_call(AG_SECT_ACCEPT, R, i, nullptr, nullptr) < 0)
          err = 1;
    }
  }
  // The halves point into the records of the list they were split from, so they are freed here,
  // while that list is still alive.
  ag_sect_list_free(L);
  ag_sect_list_free(R);
  return err;
}

// The whole pieces are evaluated but not tested themselves; the first test is made on their
// halves. A successful run therefore accepts at least two pieces.
int ag_sect_list_run(AG_SECT_LIST *list) {
  if (!list) return -1;
  for (int i = 0; i < list->count; i++)
    if (sect_call(AG_SECT_EVAL, list, i, nullptr, nullptr) < 0) return -1;
  return ag_sect_list_subdiv(0, list) ? -1 : 0;
}

/* ------------------------------------------------------------------------
 * Rails on surfaces
 * ------------------------------------------------------------------------ */

/* Point, rail tangent and cross tangent of a rail at t: 0, -1 when an
 * evaluation fails. */
static int rail_at(const AG_RAIL_SECT *s, double t, double *uv, double *duv, double *P,
                   double *D, double *X) {
  double q[3] = {0, 0, 0}, dq[3] = {0, 0, 0};
  if (ag_eval1_1(t, s->pcrv, q, dq) < 0) return -1;
  uv[0] = q[0], uv[1] = q[1], duv[0] = dq[0], duv[1] = dq[1];
  double Su[3], Sv[3], N[3];
  if (ag_eval2_nrm_side(uv[0], uv[1], s->srf, 1, P, Su, Sv, N) < 0) return -1;
  for (int c = 0; c < 3; c++) {
    // The chain rule gives the rail tangent. With duv = (1, 0), D is Su and X is -Sv.
    D[c] = duv[0] * Su[c] + duv[1] * Sv[c];
    // The parameter direction (du, dv) turned to (dv, -du) and mapped by the same derivatives. X
    // thus lies in the surface's tangent plane, which is what lets the blend leave the surface
    // tangentially; it need not be square to D in space.
    X[c] = duv[1] * Su[c] - duv[0] * Sv[c];
  }
  return 0;
}

/* The Hermite test of a piece: its middle lies within tol of the point
 * the end data predict (a sixteenth of the span along the tangents'
 * difference). */
static int sect_piece_ok(const double *P0, const double *P1, const double *D0, const double *D1,
                         const double *Pm, double t0, double t1, double tol) {
  double H[3];
  const double f = (t1 - t0) / 16.0;
  for (int c = 0; c < 3; c++) H[c] = 0.5 * (P0[c] + P1[c]) + f * (D0[c] - D1[c]);
  return ag_v_eq_tol(H, Pm, tol, 3);
}

/* Split (code 4) and free (code 3) of a rail or curve section: the
 * halves share the parent's records, the left one ending and the right
 * one starting at the parent's middle data (set by ends). */
template <typename T>
static int sect_split_free(int code, T *s, void **out_left, void **out_right,
                           void (*ends)(T *parent, T *left, T *right)) {
  // Freeing releases the record alone. The end data, the surface and the curve are borrowed, so
  // they are left untouched.
  if (code == AG_SECT_FREE) {
    ag_mem_free(&s);
    return 0;
  }
  T *l = static_cast<T *>(ag_mem_alloc(sizeof(T)));
  T *r = static_cast<T *>(ag_mem_alloc(sizeof(T)));
  if (!l || !r) {
    ag_mem_free(&l);
    ag_mem_free(&r);
    return -1;
  }
  *l = *s;
  *r = *s;
  // Both halves begin as full copies of the parent and meet at tm. Their own middle data is still
  // the parent's until the next evaluation replaces it.
  l->t1 = s->tm;
  r->t0 = s->tm;
  ends(s, l, r);
  *out_left = l;
  *out_right = r;
  return 0;
}

// These are pointers into the parent's record, not copies, so the parent must outlive its halves.
// ag_sect_list_subdiv keeps to this by freeing the half lists before it returns to the owner of
// the parent list.
static void rail_split_ends(AG_RAIL_SECT *s, AG_RAIL_SECT *l, AG_RAIL_SECT *r) {
  l->P1 = s->Pm, l->D1 = s->Dm, l->X1 = s->Xm, l->uv1 = s->uvm, l->duv1 = s->duvm;
  r->P0 = s->Pm, r->D0 = s->Dm, r->X0 = s->Xm, r->uv0 = s->uvm, r->duv0 = s->duvm;
}

// As for rails, the new ends point at the parent's middle data; a space curve has no parameter
// point and no cross tangent to pass on.
static void crv_split_ends(AG_CRV_SECT *s, AG_CRV_SECT *l, AG_CRV_SECT *r) {
  l->P1 = s->Pm, l->D1 = s->Dm;
  r->P0 = s->Pm, r->D0 = s->Dm;
}

int ag_sect_rail_op(int code, AG_SECT_LIST *list, int index, void **out_left, void **out_right) {
  AG_RAIL_SECT *s = static_cast<AG_RAIL_SECT *>(list->sect[index]);
  switch (code) {
    // A rail writes nothing itself; the middle section reads its end data when the piece is
    // accepted.
    case AG_SECT_ACCEPT:
      return 0;
    case AG_SECT_EVAL:
      // The middle is taken in the parameter, not in length, and the split later cuts at this same
      // tm.
      s->tm = 0.5 * (s->t0 + s->t1);
      return rail_at(s, s->tm, s->uvm, s->duvm, s->Pm, s->Dm, s->Xm);
    case AG_SECT_CHECK:
      return sect_piece_ok(s->P0, s->P1, s->D0, s->D1, s->Pm, s->t0, s->t1, s->tol);
    case AG_SECT_FREE:
    case AG_SECT_SPLIT:
      return sect_split_free(code, s, out_left, out_right, rail_split_ends);
    default:
      return 0;
  }
}

// Makes a section over the curve's whole domain and evaluates both its ends. The surface, the
// curve and the array ends stay the caller's and must live as long as the section and its halves.
// Returns null on missing input, without memory or when an end cannot be evaluated.
AG_RAIL_SECT *ag_sect_rail_new(AG_SURFACE *srf, AG_CURVE *pcrv, double tol, double *ends) {
  if (!srf || !pcrv || !ends) return nullptr;
  double dom[2];
  if (ag_crv_domain(pcrv, dom) != 0) return nullptr;
  AG_RAIL_SECT *s = static_cast<AG_RAIL_SECT *>(ag_mem_alloc(sizeof(AG_RAIL_SECT)));
  if (!s) return nullptr;
  memset(s, 0, sizeof *s);
  s->op = ag_sect_rail_op;
  s->t0 = dom[0], s->t1 = dom[1], s->tm = 0.5 * (dom[0] + dom[1]);
  // The array is cut into six vectors of 3 doubles at offsets 0 to 17, then four pairs at 18 to
  // 25, so it must hold at least 26 doubles.
  s->P0 = ends, s->P1 = ends + 3, s->D0 = ends + 6, s->D1 = ends + 9, s->X0 = ends + 12;
  s->X1 = ends + 15, s->uv0 = ends + 18, s->uv1 = ends + 20, s->duv0 = ends + 22;
  s->duv1 = ends + 24;
  s->srf = srf, s->pcrv = pcrv, s->tol = tol;
  if (rail_at(s, s->t0, s->uv0, s->duv0, s->P0, s->D0, s->X0) != 0 ||
      rail_at(s, s->t1, s->uv1, s->duv1, s->P1, s->D1, s->X1) != 0) {
    ag_mem_free(&s);
    return nullptr;
  }
  return s;
}

/* ------------------------------------------------------------------------
 * Rails that are space curves
 * ------------------------------------------------------------------------ */

int ag_sect_crv_op(int code, AG_SECT_LIST *list, int index, void **out_left, void **out_right) {
  AG_CRV_SECT *s = static_cast<AG_CRV_SECT *>(list->sect[index]);
  switch (code) {
    case AG_SECT_ACCEPT:
      return 0;
    case AG_SECT_EVAL:
      s->tm = 0.5 * (s->t0 + s->t1);
      return ag_eval1_1(s->tm, s->crv, s->Pm, s->Dm) < 0 ? -1 : 0;
    case AG_SECT_CHECK:
      return sect_piece_ok(s->P0, s->P1, s->D0, s->D1, s->Pm, s->t0, s->t1, s->tol);
    case AG_SECT_FREE:
    case AG_SECT_SPLIT:
      return sect_split_free(code, s, out_left, out_right, crv_split_ends);
    default:
      return 0;
  }
}

// The counterpart of ag_sect_rail_new for a space curve. Its array needs just 12 doubles: two
// points and two tangents, which the section borrows in the same way.
AG_CRV_SECT *ag_sect_crv_new(AG_CURVE *crv, double tol, double *ends) {
  if (!crv || !ends) return nullptr;
  double dom[2];
  if (ag_crv_domain(crv, dom) != 0) return nullptr;
  AG_CRV_SECT *s = static_cast<AG_CRV_SECT *>(ag_mem_alloc(sizeof(AG_CRV_SECT)));
  if (!s) return nullptr;
  memset(s, 0, sizeof *s);
  s->op = ag_sect_crv_op;
  s->t0 = dom[0], s->t1 = dom[1], s->tm = 0.5 * (dom[0] + dom[1]);
  s->P0 = ends, s->P1 = ends + 3, s->D0 = ends + 6, s->D1 = ends + 9;
  s->crv = crv, s->tol = tol;
  if (ag_eval1_1(s->t0, crv, s->P0, s->D0) < 0 || ag_eval1_1(s->t1, crv, s->P1, s->D1) < 0) {
    ag_mem_free(&s);
    return nullptr;
  }
  return s;
}

/* ------------------------------------------------------------------------
 * Middle sections and their rows
 * ------------------------------------------------------------------------ */

static void rows_free(AG_SECT_ROWS **rows) {
  // Copes with a record whose arrays were had only in part, as rows_new leaves it when memory runs
  // out.
  if (!rows || !*rows) return;
  ag_mem_free(&(*rows)->pts);
  ag_mem_free(&(*rows)->knots);
  ag_mem_free(rows);
}

static AG_SECT_ROWS *rows_new(int width, double first_knot) {
  AG_SECT_ROWS *rows = static_cast<AG_SECT_ROWS *>(ag_mem_alloc(sizeof(AG_SECT_ROWS)));
  if (!rows) return nullptr;
  rows->width = width;
  rows->count = 0;
  rows->capacity = AG_SECT_ROWS_START;
  rows->pts = static_cast<double *>(
      ag_mem_alloc(sizeof(double) * 3 * (size_t)width * (size_t)rows->capacity));
  // There are two more knots than rows, since the first knot is entered twice ahead of the rows'
  // own knots. The first row repeats it, which gives the triple start knot of a cubic.
  rows->knots = static_cast<double *>(ag_mem_alloc(sizeof(double) * ((size_t)rows->capacity + 2)));
  if (!rows->pts || !rows->knots) {
    rows_free(&rows);
    return nullptr;
  }
  rows->knots[0] = rows->knots[1] = first_knot;
  return rows;
}

/* Room for at least three more rows: the arrays double while the
 * capacity is not above count + 3.  0, -1 without memory. */
static int rows_room(AG_SECT_ROWS *rows) {
  // The loop ends with capacity at least count + 4, enough for the four rows of a first piece.
  // With capacity 8, count 4 leaves the arrays alone, while count 5 doubles them to 16.
  while (rows->capacity <= rows->count + 3) {
    const int cap = 2 * rows->capacity;
    const size_t w = 3 * (size_t)rows->width;
    double *pts = static_cast<double *>(ag_mem_alloc(sizeof(double) * w * (size_t)cap));
    double *kn = static_cast<double *>(ag_mem_alloc(sizeof(double) * ((size_t)cap + 2)));
    // The old arrays are still in place here, so after a failure the rows remain whole and are
    // freed in the usual way.
    if (!pts || !kn) {
      ag_mem_free(&pts);
      ag_mem_free(&kn);
      return -1;
    }
    memcpy(pts, rows->pts, sizeof(double) * w * (size_t)rows->count);
    memcpy(kn, rows->knots, sizeof(double) * ((size_t)rows->count + 2));
    ag_mem_free(&rows->pts);
    ag_mem_free(&rows->knots);
    rows->pts = pts, rows->knots = kn, rows->capacity = cap;
  }
  return 0;
}

/* Appends a row of the rows' width (points of 3 doubles) with its knot. */
static void rows_add(AG_SECT_ROWS *rows, const double (*pts)[3], double knot) {
  // No room is checked here: rows_room must have been called for the piece. The row's knot goes
  // two places beyond its index, behind the doubled first knot.
  double *dst = rows->pts + 3 * (size_t)rows->width * (size_t)rows->count;
  for (int k = 0; k < rows->width; k++) ag_v_copy(pts[k], dst + 3 * k, 3);
  rows->knots[rows->count + 2] = knot;
  rows->count++;
}

/* The scale k = s d / |X| of a rail's cross tangent: 0, -1 when X has no
 * length (a rail through a pole gives no surface). */
static int cross_scale(double s, double d, const double *X, double *k) {
  // The scaled vector k X has length d and the sign of s. Written with a negation, the test also
  // turns away a length that is not a number.
  const double l = ag_v_len(X, 3);
  if (!(l > ag_mach_eps)) return -1;
  *k = s * d / l;
  return 0;
}

/* The middle operations' common codes; emit does code 0. */
static int mid_common(int code, AG_MID_SECT *m, void **out_left, void **out_right,
                      int (*emit)(AG_MID_SECT *, AG_SECT_LIST *), AG_SECT_LIST *list) {
  switch (code) {
    case AG_SECT_ACCEPT:
      return emit(m, list);
    case AG_SECT_EVAL:
    // The value 1 reads as no error for an evaluation and as passed for a check, so a middle
    // section does not cause a subdivision; the rails decide alone.
    case AG_SECT_CHECK:
      return 1;
    case AG_SECT_FREE:
      // All halves write into the one set of rows, so just the section made by mid_new, with owner
      // set, may free it. Otherwise the first half freed would take the rows away from the rest.
      if (m->owner) rows_free(&m->rows);
      ag_mem_free(&m);
      return 0;
    case AG_SECT_SPLIT: {
      AG_MID_SECT *l = static_cast<AG_MID_SECT *>(ag_mem_alloc(sizeof(AG_MID_SECT)));
      AG_MID_SECT *r = static_cast<AG_MID_SECT *>(ag_mem_alloc(sizeof(AG_MID_SECT)));
      if (!l || !r) {
        ag_mem_free(&l);
        ag_mem_free(&r);
        return -1;
      }
      *l = *m, *r = *m;
      l->owner = r->owner = 0;
      *out_left = l;
      *out_right = r;
      return 0;
    }
    default:
      return 0;
  }
}

/* The share of the rail distance the inner control points stand along
 * the cross tangents: a third, or round, 1 / (3 cos^2(theta / 4)) with
 * theta the angle from A's leaving tangent sA XA to B's arriving tangent
 * sB XB (the circular arc's handle between symmetric tangents). */
static double handle_share(int round, double sA, const double *XA, double sB, const double *XB) {
  // Parallel tangents give theta = 0 and a third again. A quarter turn gives 2 / (3 * 1.7071) =
  // 0.3905, and opposite tangents give 2 / 3. The caller must have made sure that neither vector
  // has zero length, as mid_emit does through cross_scale.
  if (!round) return 1.0 / 3.0;
  const double la = ag_v_len(XA, 3), lb = ag_v_len(XB, 3);
  double c = sA * sB * ag_v_dot(XA, XB, 3) / (la * lb);
  // Rounding can carry the quotient slightly past 1 or -1, where acos would give no number.
  c = c > 1 ? 1 : c < -1 ? -1 : c;
  // cos^2(theta / 4) = (1 + cos(theta / 2)) / 2.
  const double half = cos(0.5 * acos(c));
  return 2.0 / (3.0 * (1.0 + half));
}

/* Rows of one accepted piece of the two-rail blend. */
static int mid_emit(AG_MID_SECT *m, AG_SECT_LIST *list) {
  // The rails are looked up by index in the list being accepted, so they are the pieces over the
  // same part of the domain as this section.
  const AG_RAIL_SECT *A = static_cast<const AG_RAIL_SECT *>(list->sect[m->a]);
  const AG_RAIL_SECT *B = static_cast<const AG_RAIL_SECT *>(list->sect[m->b]);
  AG_SECT_ROWS *rows = m->rows;
  const double h = 0.5 * ((A->t1 + B->t1) - (A->t0 + B->t0));
  const double d0 = ag_v_dist(A->P0, B->P0, 3), d1 = ag_v_dist(A->P1, B->P1, 3);
  const double sA = m->flag_a ? -1.0 : 1.0, sB = m->flag_b ? -1.0 : 1.0;
  double kA0, kB0, kA1, kB1;
  // Everything that can fail is done before the first row is added, so a failing piece leaves the
  // rows as they were.
  if (cross_scale(sA, d0, A->X0, &kA0) || cross_scale(sB, d0, B->X0, &kB0) ||
      cross_scale(sA, d1, A->X1, &kA1) || cross_scale(sB, d1, B->X1, &kB1) || rows_room(rows))
    return -1;
  double r[4][3];
  const double kn0 = 0.5 * (A->t0 + B->t0), kn1 = 0.5 * (A->t1 + B->t1);
  // The rail points and their inner neighbours a third of the rail-to-rail
  // distance along the cross tangents, moved a third of the span along the
  // rails for the inner rows.
  auto row = [&](const double *PA, const double *XA, double kA, const double *DA, double hA,
                 const double *PB, const double *XB, double kB, const double *DB, double hB) {
    const double share = handle_share(m->round, sA, XA, sB, XB);
    for (int c = 0; c < 3; c++) {
      r[0][c] = PA[c] + hA * DA[c];
      r[1][c] = PA[c] + (kA * share) * XA[c] + hA * DA[c];
      r[2][c] = PB[c] - (kB * share) * XB[c] + hB * DB[c];
      r[3][c] = PB[c] + hB * DB[c];
    }
  };
  // Later pieces start on the row that the piece before ended with, so the start row is written
  // once. Pieces [0, 0.5] and [0.5, 1] give 1 + 3 + 3 = 7 rows.
  if (rows->count == 0) {
    row(A->P0, A->X0, kA0, A->D0, 0.0, B->P0, B->X0, kB0, B->D0, 0.0);
    rows_add(rows, r, kn0);
  }
  row(A->P0, A->X0, kA0, A->D0, h / 3.0, B->P0, B->X0, kB0, B->D0, h / 3.0);
  // The three rows of a piece all carry its end knot. The two pieces above give the knots 0, 0, 0,
  // 0.5, 0.5, 0.5, 1, 1, 1: nine of them, two more than the rows.
  rows_add(rows, r, kn1);
  row(A->P1, A->X1, kA1, A->D1, -h / 3.0, B->P1, B->X1, kB1, B->D1, -h / 3.0);
  rows_add(rows, r, kn1);
  row(A->P1, A->X1, kA1, A->D1, 0.0, B->P1, B->X1, kB1, B->D1, 0.0);
  rows_add(rows, r, kn1);
  return 0;
}

/* Rows of one accepted piece of the curve-to-rail blend. */
static int mid1_emit(AG_MID_SECT *m, AG_SECT_LIST *list) {
  // The entry at index a must be a curve section here, while the one at b is a rail on a surface.
  const AG_CRV_SECT *A = static_cast<const AG_CRV_SECT *>(list->sect[m->a]);
  const AG_RAIL_SECT *B = static_cast<const AG_RAIL_SECT *>(list->sect[m->b]);
  AG_SECT_ROWS *rows = m->rows;
  const double h = 0.5 * ((A->t1 + B->t1) - (A->t0 + B->t0));
  const double d0 = ag_v_dist(A->P0, B->P0, 3), d1 = ag_v_dist(A->P1, B->P1, 3);
  const double sB = m->flag_b ? -1.0 : 1.0;
  double kB0, kB1;
  // Only the rail has a surface to be tangent to, so the curve's side needs no cross scale. A row
  // has three points, and the inner one stands half the distance between the sides away from the
  // rail.
  if (cross_scale(sB, d0, B->X0, &kB0) || cross_scale(sB, d1, B->X1, &kB1) || rows_room(rows))
    return -1;
  double r[3][3];
  const double kn0 = 0.5 * (A->t0 + B->t0), kn1 = 0.5 * (A->t1 + B->t1);
  auto row = [&](const double *PA, const double *DA, double hA, const double *PB,
                 const double *XB, double kB, const double *DB, double hB) {
    for (int c = 0; c < 3; c++) {
      r[0][c] = PA[c] + hA * DA[c];
      r[1][c] = PB[c] + (kB / 2.0) * XB[c] + hB * DB[c];
      r[2][c] = PB[c] + hB * DB[c];
    }
  };
  // The start row is written for the first piece alone, with the same knot scheme as in mid_emit.
  if (rows->count == 0) {
    row(A->P0, A->D0, 0.0, B->P0, B->X0, kB0, B->D0, 0.0);
    rows_add(rows, r, kn0);
  }
  row(A->P0, A->D0, h / 3.0, B->P0, B->X0, kB0, B->D0, h / 3.0);
  rows_add(rows, r, kn1);
  row(A->P1, A->D1, -h / 3.0, B->P1, B->X1, kB1, B->D1, -h / 3.0);
  rows_add(rows, r, kn1);
  row(A->P1, A->D1, 0.0, B->P1, B->X1, kB1, B->D1, 0.0);
  rows_add(rows, r, kn1);
  return 0;
}

int ag_sect_mid_op(int code, AG_SECT_LIST *list, int index, void **out_left, void **out_right) {
  return mid_common(code, static_cast<AG_MID_SECT *>(list->sect[index]), out_left, out_right,
                    mid_emit, list);
}

int ag_sect_mid1_op(int code, AG_SECT_LIST *list, int index, void **out_left, void **out_right) {
  return mid_common(code, static_cast<AG_MID_SECT *>(list->sect[index]), out_left, out_right,
                    mid1_emit, list);
}

/* The start parameter of a rail or curve section. */
static double sect_t0(void *s) {
  AG_SECT_HEAD *h = static_cast<AG_SECT_HEAD *>(s);
  // An entry with any other operation is read as a curve section, so the indices given to mid_new
  // must name a rail or a curve, not a middle section.
  if (h->op == ag_sect_rail_op) return static_cast<AG_RAIL_SECT *>(s)->t0;
  return static_cast<AG_CRV_SECT *>(s)->t0;
}

// The sections a and b must already be in the list, since the first knot is the mean of their
// start parameters. When either failed to be built its entry is null and no middle section is
// made.
static AG_MID_SECT *mid_new(AG_SECT_OP op, int width, AG_SECT_LIST *list, int a, int b,
                            int flag_a, int flag_b, double angle) {
  if (!list || a < 0 || b < 0 || a >= list->count || b >= list->count || !list->sect[a] ||
      !list->sect[b])
    return nullptr;
  AG_MID_SECT *m = static_cast<AG_MID_SECT *>(ag_mem_alloc(sizeof(AG_MID_SECT)));
  if (!m) return nullptr;
  m->op = op;
  m->rows = rows_new(width, 0.5 * (sect_t0(list->sect[a]) + sect_t0(list->sect[b])));
  if (!m->rows) {
    ag_mem_free(&m);
    return nullptr;
  }
  // This section owns the rows; the halves split from it clear the flag.
  m->a = a, m->b = b, m->owner = 1, m->flag_a = flag_a, m->flag_b = flag_b, m->angle = angle;
  m->round = 0;
  return m;
}

AG_MID_SECT *ag_sect_mid_new(AG_SECT_LIST *list, int a, int b, int flag_a, int flag_b,
                             double angle) {
  return mid_new(ag_sect_mid_op, 4, list, a, b, flag_a, flag_b, angle);
}

AG_MID_SECT *ag_sect_mid1_new(AG_SECT_LIST *list, int a, int b, int flag_b, double angle) {
  return mid_new(ag_sect_mid1_op, 3, list, a, b, 0, flag_b, angle);
}

/* ------------------------------------------------------------------------
 * The builders
 * ------------------------------------------------------------------------ */

/* Runs the three sections and builds the surface of the rows: u degree
 * mu with one span, v cubic. */
static AG_SURFACE *blend_build(AG_SECT_LIST *list, int mu) {
  AG_SURFACE *srf = nullptr;
  AG_MID_SECT *m = static_cast<AG_MID_SECT *>(list->sect[2]);
  // The run frees the half lists but not this section, so its rows are still there to be counted
  // and read. Fewer than four rows cannot carry a cubic span.
  if (ag_sect_list_run(list) == 0 && m->rows->count >= 4) {
    int st = 0;
    const AG_SECT_ROWS *rows = m->rows;
    // Points lie 3 doubles apart across and rows 3 * width apart along the rails. Seven rows give
    // 4 spans, for which the builder reads 4 + 2 * 3 - 1 = 9 knots, the number stored. The builder
    // copies points and knots, so the list can be freed afterwards.
    srf = ag_bld_srf_kn(mu, 1, nullptr, 3, rows->count - 3, rows->knots, 3, 3 * rows->width,
                        rows->pts, 3, 0, &st);
  }
  ag_sect_list_free(list);
  if (srf) ag_box(srf);
  return srf;
}

static AG_SURFACE *rail_blend(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CURVE *pcrvA,
                              AG_CURVE *pcrvB, int flagA, int flagB, double tol, double angle,
                              int round) {
  // The sections point into these arrays on the stack. That holds because blend_build frees the
  // whole list before this function returns.
  double endsA[AG_RAIL_ENDS], endsB[AG_RAIL_ENDS];
  AG_SECT_LIST *list = ag_sect_list_new(3);
  if (!list) return nullptr;
  ag_sect_list_set(list, 0, ag_sect_rail_new(srfA, pcrvA, tol, endsA));
  ag_sect_list_set(list, 1, ag_sect_rail_new(srfB, pcrvB, tol, endsB));
  AG_MID_SECT *mid = ag_sect_mid_new(list, 0, 1, flagA, flagB, angle);
  if (mid) mid->round = round;
  ag_sect_list_set(list, 2, mid);
  // One test covers every failure: a rail that could not be built leaves a null entry, and then
  // the middle section is null too.
  if (!list->sect[0] || !list->sect[1] || !list->sect[2]) {
    ag_sect_list_free(list);
    return nullptr;
  }
  return blend_build(list, 3);
}

// The inner control points stand a fixed third of the rail distance along the cross tangents.
AG_SURFACE *ag_bld_blend_srf(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CURVE *pcrvA,
                             AG_CURVE *pcrvB, int flagA, int flagB, double tol, double angle) {
  return rail_blend(srfA, srfB, pcrvA, pcrvB, flagA, flagB, tol, angle, 0);
}

// The inner control points follow the angle between the tangents, as handle_share computes it, so
// that symmetric tangents give a near circular section.
AG_SURFACE *ag_bld_round_blend_srf(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CURVE *pcrvA,
                                   AG_CURVE *pcrvB, int flagA, int flagB, double tol,
                                   double angle) {
  return rail_blend(srfA, srfB, pcrvA, pcrvB, flagA, flagB, tol, angle, 1);
}

// Blends from a free space curve to a rail on a surface. Three points across make the surface
// quadratic in u, and tangency is imposed at the rail's side alone.
AG_SURFACE *ag_bld_blend_srf1(AG_CURVE *crv, AG_SURFACE *srfB, AG_CURVE *pcrvB, int flagB,
                              double tol, double angle) {
  double endsA[AG_CRV_ENDS], endsB[AG_RAIL_ENDS];
  AG_SECT_LIST *list = ag_sect_list_new(3);
  if (!list) return nullptr;
  ag_sect_list_set(list, 0, ag_sect_crv_new(crv, tol, endsA));
  ag_sect_list_set(list, 1, ag_sect_rail_new(srfB, pcrvB, tol, endsB));
  ag_sect_list_set(list, 2, ag_sect_mid1_new(list, 0, 1, flagB, angle));
  if (!list->sect[0] || !list->sect[1] || !list->sect[2]) {
    ag_sect_list_free(list);
    return nullptr;
  }
  return blend_build(list, 2);
}
