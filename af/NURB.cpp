/* NURB.cpp: the curve record and its copies, the Bezier record copy, and
 * arrays of records kept in one heap block. */
#include <stdlib.h>
#include <string.h>

#include "af_check.h"

void AF_InitNurb(int dim, int is_rat, int order, int cv_count, double *cv,
                 double *knot, AF_NURB *pNurb) {
  pNurb->dim = dim;
  pNurb->is_rat = is_rat;
  pNurb->order = order;
  pNurb->cv_count = cv_count;
  pNurb->cv = cv;
  pNurb->knot = knot;
}

/* Copies a run of doubles into *dst, allocating it when null.
 * Returns 0, or AF_OUT_OF_MEMORY (no report) when the allocation fails. */
static int CopyDoubles(const double *src, size_t count, double **dst) {
  if (!src || count == 0 || src == *dst) return 0;
  if (!*dst) {
    *dst = static_cast<double *>(malloc(count * sizeof(double)));
    if (!*dst) return AF_OUT_OF_MEMORY;
  }
  memmove(*dst, src, count * sizeof(double));
  return 0;
}

/* Returns 0, or AF_OUT_OF_MEMORY when an array could not be allocated; the
 * destination then has the source's counts and a null array. */
int AF_CopyNurb(const AF_NURB *source, AF_NURB *destination) {
  destination->dim = source->dim;
  destination->is_rat = source->is_rat;
  destination->order = source->order;
  destination->cv_count = source->cv_count;
  size_t cv_size = 0, knot_size = 0;
  if (source->cv_count > 0 && source->dim + source->is_rat > 0)
    cv_size = (size_t)source->cv_count * (size_t)(source->dim + source->is_rat);
  if (source->order + source->cv_count - 2 > 0)
    knot_size = (size_t)(source->order + source->cv_count - 2);
  int rc = CopyDoubles(source->cv, cv_size, &destination->cv);
  if (rc) return rc;
  return CopyDoubles(source->knot, knot_size, &destination->knot);
}

/* Returns 0, or AF_OUT_OF_MEMORY (no report) when the allocation fails. */
int AF_CopyBezier(const AF_BEZIER *source, AF_BEZIER *destination) {
  destination->dim = source->dim;
  destination->is_rat = source->is_rat;
  destination->order = source->order;
  size_t n = 0;
  if (source->order > 0 && source->dim + source->is_rat > 0)
    n = (size_t)source->order * (size_t)(source->dim + source->is_rat);
  return CopyDoubles(source->cv, n, &destination->cv);
}

/* One heap block: count pointers padded to a multiple of 16 bytes, then the
 * count records.  Returns 0, AF_ILLEGAL_INPUT or AF_OUT_OF_MEMORY. */
int AF_AllocateStructArray(int count, size_t struct_size, int zero_flag,
                           void ***papStructure) {
  AF_CHECK(!(!papStructure));
  *papStructure = nullptr;
  AF_CHECK(!(count < 1));
  AF_CHECK(!(struct_size < 1));
  size_t table = ((size_t)count * sizeof(void *) + 15) & ~(size_t)15;
  if (struct_size > (SIZE_MAX - table) / (size_t)count) {
    AF_Error(__FILE__, __LINE__, "AF_AllocateStructArray: block too large");
    return AF_OUT_OF_MEMORY;
  }
  size_t total = table + (size_t)count * struct_size;
  char *block = static_cast<char *>(malloc(total));
  if (!block) {
    AF_REPORT_NO_MEMORY(*papStructure);
    return AF_OUT_OF_MEMORY;
  }
  void **pointers = reinterpret_cast<void **>(block);
  char *records = block + table;
  if (zero_flag) memset(records, 0, (size_t)count * struct_size);
  for (int i = 0; i < count; i++) pointers[i] = records + (size_t)i * struct_size;
  *papStructure = pointers;
  return 0;
}

int AF_AllocateNurbArray(int count, int zero_flag, AF_NURB ***papNurb) {
  return AF_AllocateStructArray(count, sizeof(AF_NURB), zero_flag,
                                reinterpret_cast<void ***>(papNurb));
}

void AF_FreeNurbArray(int count, AF_NURB ***papNurb) {
  if (!papNurb || !*papNurb) return;
  AF_NURB **a = *papNurb;
  for (int i = count - 1; i >= 0; i--) {
    AF_FreeVector(&a[i]->knot);
    AF_FreeVector(&a[i]->cv);
  }
  free(a);
  *papNurb = nullptr;
}

/* Copies every field but the array pointers, which the destination keeps,
 * then the net and both knot vectors (null destination arrays are
 * allocated, others reused and must be large enough).  Returns 0, or
 * AF_OUT_OF_MEMORY (no report) when an allocation fails. */
int AF_CopyNurbSrf(const AF_NURB_SRF *source, AF_NURB_SRF *destination) {
  double *knot0 = destination->knot[0], *knot1 = destination->knot[1], *cv = destination->cv;
  *destination = *source;
  destination->knot[0] = knot0;
  destination->knot[1] = knot1;
  destination->cv = cv;
  size_t cv_size = 0;
  if (source->cv_count[0] > 0 && source->cv_count[1] > 0 && source->dim + source->is_rat > 0)
    cv_size = (size_t)(source->dim + source->is_rat) * (size_t)source->cv_count[0] *
              (size_t)source->cv_count[1];
  int rc = CopyDoubles(source->cv, cv_size, &destination->cv);
  for (int d = 0; d < 2 && !rc; d++) {
    const int n = source->order[d] + source->cv_count[d] - 2;
    rc = CopyDoubles(source->knot[d], n > 0 ? (size_t)n : 0, &destination->knot[d]);
  }
  return rc;
}
