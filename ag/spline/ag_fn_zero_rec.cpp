/* ag_fn_zero_rec.cpp: the records of the zeros of spline functions (a
 * doubly linked chain), the zero finder's module work arrays with their
 * clean-up, and the run counters that classify a span's control values. */
#include "ag/ag.h"

// Builds and frees chains of zero records, keeps one growable work block for the zero finder, and
// updates counters of control-value runs. A new record joins the tail of the chain it is given, or
// stands alone when there is none. The block must be sized by the work call before the accessors
// are used, as they return null until then, and growing it invalidates pointers fetched earlier.
AG_FN_ZERO *ag_fn_zero_rec_new(AG_FN_ZERO *chain) {
  AG_FN_ZERO *rec = (AG_FN_ZERO *)ag_mem_alloc(sizeof(AG_FN_ZERO));
  if (!rec) return nullptr;
  rec->t = 0.0;
  rec->next = rec->prev = nullptr;
  rec->order = rec->sign_before = rec->sign_after = rec->where = rec->isolated = 0;
  if (chain) {
    while (chain->next) chain = chain->next;
    chain->next = rec;
    rec->prev = chain;
  }
  return rec;
}

int ag_free_dlist(AG_FN_ZERO **chain) {
  // Any record of the chain will do as the start; 1 means there was nothing to free.
  if (!chain || !*chain) return 1;
  AG_FN_ZERO *rec = *chain;
  while (rec->prev) rec = rec->prev;
  while (rec) {
    AG_FN_ZERO *next = rec->next;
    ag_mem_free(&rec);
    rec = next;
  }
  *chain = nullptr;
  return 0;
}

/* ------------------------------------------------------------------------
 * Work arrays: one block of three arrays of capacity + 1 doubles
 * ------------------------------------------------------------------------ */

static int s_capacity;
static double *s_block;
static bool s_registered;

int ag_bs_fn_zeros_free(void) {
  ag_mem_free(&s_block);
  s_capacity = 0;
  s_registered = false;
  return 0;
}

int ag_bs_fn_zeros_work(int n) {
  if (s_block && n <= s_capacity) return 0;
  if (!s_registered) {
    if (ag_at_exit(ag_bs_fn_zeros_free) != 0) return -1;
    s_registered = true;
  }
  // Old contents are not carried over; capacity drops to 0 first, so a failed allocation leaves a
  // consistent empty state.
  ag_mem_free(&s_block);
  s_capacity = 0;
  const int capacity = n > AG_FN_ZEROS_MIN_DEGREE ? n : AG_FN_ZEROS_MIN_DEGREE;
  // With capacity 10 this is 33 doubles: values from 0, coefficients from 11, roots from 22.
  s_block = (double *)ag_mem_alloc(3 * ((size_t)capacity + 1) * sizeof(double));
  if (!s_block) return -1;
  s_capacity = capacity;
  return 0;
}

double *ag_bs_fn_zeros_values(void) { return s_block; }
double *ag_bs_fn_zeros_coefs(void) {
  return s_block ? s_block + (s_capacity + 1) : nullptr;
}
double *ag_bs_fn_zeros_roots(void) {
  return s_block ? s_block + 2 * (s_capacity + 1) : nullptr;
}
int ag_bs_fn_zeros_capacity(void) { return s_capacity; }

/* ------------------------------------------------------------------------
 * Run counters
 * ------------------------------------------------------------------------ */

int ag_fn_sign_count(double v, double tol, int *small, int *nonneg, int *nonpos) {
  *small = (v <= tol && -v <= tol) ? *small + 1 : 0;
  // An exact zero extends both runs: with tol 0.1, the values 0.05, 0, -0.2 give small 1, 2, 0,
  // nonneg 1, 2, 0 and nonpos 0, 1, 2.
  if (v > 0.0) {
    ++*nonneg;
    *nonpos = 0;
  } else if (v < 0.0) {
    ++*nonpos;
    *nonneg = 0;
  } else {
    ++*nonneg;
    ++*nonpos;
  }
  return 0;
}
