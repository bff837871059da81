/* ag_srf_compat.cpp: making surfaces compatible (the same degrees, rational
 * form, parametrisation and knot vectors) so they can be combined control
 * point by control point: the seven steps over a rectangular array of
 * surfaces, and the two-surface entry built on them.  A failed step leaves
 * the steps before it applied. */
#include <math.h>

#include "ag_o_srf.h"

/* The highest degree the raising steps may reach. */
#define AG_COMPAT_MAX_DEGREE 31

/* Exchanges the surface fields of two records (not their object headers),
 * so that pointers to a record keep pointing at it. */
static void swap_contents(AG_SURFACE *a, AG_SURFACE *b) {
  AG_SURFACE t = *a;
  const AG_OB ha = *a, hb = *b;
  *a = *b;
  *b = t;
  static_cast<AG_OB &>(*a) = ha;
  static_cast<AG_OB &>(*b) = hb;
}

/* Raises one degree of s in place (a new record's contents exchanged with
 * s's, the old contents deleted): 1, or 0 when the raise failed. */
static int raise_in_place(AG_SURFACE *s, int along) {
  AG_SURFACE *r = along ? ag_srf_raise_deg_u(s) : ag_srf_raise_deg_v(s);
  if (!r) return 0;
  swap_contents(s, r);
  ag_db_srf(&r);
  return 1;
}

static double start_of(const AG_SURFACE *s, int along) { return *ag_sn_knot(s->node0, along); }
static double end_of(const AG_SURFACE *s, int along) { return *ag_sn_knot(s->noden, along); }

static void step_clamp(AG_SURFACE ***rows, int ncols, int nrows) {
  for (int r = 0; r < nrows; r++)
    for (int c = 0; c < ncols; c++) {
      AG_SURFACE *s = rows[r][c];
      ag_srf_clamp_u(start_of(s, 1), end_of(s, 1), s);
      ag_srf_clamp_v(start_of(s, 0), end_of(s, 0), s);
    }
}

static void step_degrees(AG_SURFACE ***rows, int ncols, int nrows, int *status) {
  int mu = 0, mv = 0, same = 1;
  for (int r = 0; r < nrows; r++)
    for (int c = 0; c < ncols; c++) {
      const AG_SURFACE *s = rows[r][c];
      if (s->mu != rows[0][0]->mu || s->mv != rows[0][0]->mv) same = 0;
      mu = s->mu > mu ? s->mu : mu;
      mv = s->mv > mv ? s->mv : mv;
    }
  if (same) return;
  if (mu > AG_COMPAT_MAX_DEGREE || mv > AG_COMPAT_MAX_DEGREE) {
    *status = AG_COMPAT_DEGREE_HIGH;
    return;
  }
  for (int r = 0; r < nrows; r++)
    for (int c = 0; c < ncols; c++) {
      AG_SURFACE *s = rows[r][c];
      while (s->mu < mu)
        if (!raise_in_place(s, 1)) {
          *status = AG_COMPAT_RAISE_U;
          return;
        }
      while (s->mv < mv)
        if (!raise_in_place(s, 0)) {
          *status = AG_COMPAT_RAISE_V;
          return;
        }
    }
}

static void step_rational(AG_SURFACE ***rows, int ncols, int nrows) {
  int some = 0, all = 1;
  for (int r = 0; r < nrows; r++)
    for (int c = 0; c < ncols; c++) {
      const int rat = rows[r][c]->ratu || rows[r][c]->ratv;
      some |= rat;
      all &= rat;
    }
  if (!some || all) return;
  for (int r = 0; r < nrows; r++)
    for (int c = 0; c < ncols; c++) {
      AG_SURFACE *s = rows[r][c];
      if (s->ratu == -1 || s->ratv == -1) ag_srf_to_nonhomog(s);
      ag_srf_make_rat(s);
      s->ratu = s->ratv = 1;
    }
}

/* Steps 4 and 5: the lines of surfaces across direction along (columns for
 * u) each get the average length and a start following the previous line. */
static void step_domains(AG_SURFACE ***rows, int ncols, int nrows, int along) {
  const int nlines = along ? ncols : nrows, nin = along ? nrows : ncols;
  double next = 0.0;
  for (int l = 0; l < nlines; l++) {
    double len = 0.0, start = 0.0;
    for (int k = 0; k < nin; k++) {
      const AG_SURFACE *s = along ? rows[k][l] : rows[l][k];
      len += end_of(s, along) - start_of(s, along);
      start += start_of(s, along);
    }
    len /= nin;
    const double a = l == 0 ? start / nin : next;
    for (int k = 0; k < nin; k++) {
      AG_SURFACE *s = along ? rows[k][l] : rows[l][k];
      along ? ag_srf_reparam_u(s, a, a + len) : ag_srf_reparam_v(s, a, a + len);
    }
    next = end_of(along ? rows[0][l] : rows[l][0], along);
  }
}

/* Steps 6 and 7: within each line the first surface takes every other's
 * knots, then gives its own to every other. */
static void step_knots(AG_SURFACE ***rows, int ncols, int nrows, int along) {
  const int nlines = along ? ncols : nrows, nin = along ? nrows : ncols;
  int (*copy)(AG_SURFACE *, AG_SURFACE *, double) = along ? ag_srf_copy_kn_u : ag_srf_copy_kn_v;
  for (int l = 0; l < nlines; l++) {
    AG_SURFACE *first = along ? rows[0][l] : rows[l][0];
    for (int k = 1; k < nin; k++) copy(along ? rows[k][l] : rows[l][k], first, AG_SRF_KNOT_TOL);
    for (int k = 1; k < nin; k++) copy(first, along ? rows[k][l] : rows[l][k], AG_SRF_KNOT_TOL);
  }
}

void ag_srf_ary_compat(AG_SURFACE ***rows, int ncols, int nrows, int step, int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (!rows || ncols < 1 || nrows < 1) return;
  for (int r = 0; r < nrows; r++)
    for (int c = 0; c < ncols; c++)
      if (!rows[r] || !rows[r][c] || !rows[r][c]->node0 || !rows[r][c]->noden) return;
  const int first = step < 0 ? 1 : step, last = step < 0 ? -step : step;
  for (int k = first; k <= last && k <= 7 && !*status; k++) {
    switch (k) {
      case 1: step_clamp(rows, ncols, nrows); break;
      case 2: step_degrees(rows, ncols, nrows, status); break;
      case 3: step_rational(rows, ncols, nrows); break;
      case 4: step_domains(rows, ncols, nrows, 1); break;
      case 5: step_domains(rows, ncols, nrows, 0); break;
      case 6: step_knots(rows, ncols, nrows, 1); break;
      case 7: step_knots(rows, ncols, nrows, 0); break;
      default: break;
    }
  }
}

int ag_srf_make_compat(AG_SURFACE **srfA, AG_SURFACE **srfB, int *status) {
  int dummy = 0;
  if (!status) status = &dummy;
  *status = 0;
  if (!srfA || !srfB || !*srfA || !*srfB) return 0;
  AG_SURFACE *A = *srfA, *B = *srfB;
  int st = 0, result = 0;
  // A column of two: degrees, rational form, u parametrisation and u knots.
  AG_SURFACE *ra[1] = {A}, *rb[1] = {B};
  AG_SURFACE **column[2] = {ra, rb};
  ag_srf_ary_compat(column, 1, 2, -7, &st);
  if (st) {
    *status = 1;
    result = -1;
  }
  // A row of two: the v knots.
  AG_SURFACE *pair[2] = {A, B};
  AG_SURFACE **row[1] = {pair};
  ag_srf_ary_compat(row, 2, 1, -7, &st);
  if (st) {
    *status = 2;
    result = -1;
  }
  ag_srf_box(A);
  ag_srf_box(B);
  ag_srf_reparam_u(B, start_of(A, 1), end_of(A, 1));
  ag_srf_reparam_v(B, start_of(A, 0), end_of(A, 0));
  return result;
}
