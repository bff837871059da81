/* ag_pqd_util.cpp: the pointer set through which a parameter curve's
 * fitter reads one face's view of a branch piece (its parameters and the
 * (u, v) points and directions at its start, middle and end).  The storage
 * stays the caller's; nothing here evaluates. */
#include "ag/ag.h"

void ag_pqd_fill(double *t0, double *tm, double *t1, double *uv0, double *d0, double *uvm,
                 double *dm, double *uv1, double *d1, AG_PQD_CTX *rec) {
  rec->t0 = t0;
  rec->tm = tm;
  rec->t1 = t1;
  rec->uv0 = uv0;
  rec->d0 = d0;
  rec->uvm = uvm;
  rec->dm = dm;
  rec->uv1 = uv1;
  rec->d1 = d1;
}
