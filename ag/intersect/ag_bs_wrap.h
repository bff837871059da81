/* ag_bs_wrap.h: a spline lent to a routine that takes curves, in a curve
 * of its own for the length of a scope (internal to the kernel). */
#ifndef AG_AG_BS_WRAP_H
#define AG_AG_BS_WRAP_H

#include "ag/ag_curve.h"
#include "ag/ag_spline.h"

/* A curve of its own around one spline whose ring links are set aside;
 * the destructor empties the curve, deletes it and puts the links back. */
struct Wrapped {
  AG_SPLINE *bs, *next, *prev;
  AG_CURVE *crv;
  explicit Wrapped(AG_SPLINE *s) : bs(s), next(s->next), prev(s->prev), crv(ag_bld_crv(s->dim)) {
    s->next = s->prev = s;
    if (!crv) return;
    crv->bs0 = crv->bs = s;
    crv->nbs = 1;
    crv->form = s->form;
    ag_crv_changed(crv);
  }
  ~Wrapped() {
    if (crv) {
      crv->bs0 = crv->bs = nullptr;
      crv->nbs = 0;
      ag_db_crv(&crv);
    }
    bs->next = next;
    bs->prev = prev;
  }
};

#endif
