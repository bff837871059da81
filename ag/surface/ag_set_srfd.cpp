/* ag_set_srfd.cpp: the surface-evaluation work record that Newton
 * iterations on surfaces step and evaluate through without allocating,
 * and the one-time evaluation of a bilinear plane, whose partials are
 * constant. */
#include <math.h>

#include "ag/ag.h"

void ag_srfd_set(AG_SURFACE *srf, double *uv, double *S, double *Su, double *Sv, double *N,
                 AG_DRV_NODE *frame, AG_SRFD_BOX *box, AG_SRFD *rec) {
  if (frame) {
    frame->P = S;
    if (frame->unext) frame->unext->P = Su;
    if (frame->vnext) frame->vnext->P = Sv;
  }
  rec->srf = srf;
  rec->uv = uv;
  rec->S = S;
  rec->Su = Su;
  rec->Sv = Sv;
  rec->N = N;
  rec->frame = frame;
  rec->box = box;
}

int ag_srfd_eval(AG_SRFD *rec) {
  if (!rec || !rec->srf || !rec->srf->node0) return 0;
  const AG_SURFACE *s = rec->srf;
  const AG_SNODE *n00 = s->node0, *n10 = n00->unext, *n01 = n00->vnext;
  if (!n10 || !n01 || !n00->Pw || !n10->Pw || !n01->Pw) return 0;
  rec->uv[0] = *n00->u;
  rec->uv[1] = *n00->v;
  const double du = *n10->u - *n00->u, dv = *n01->v - *n00->v;
  ag_v_set_zero(rec->N, 3);
  ag_v_copy(n00->Pw, rec->S, 3);
  if (du < ag_zero_10 || dv < ag_zero_10) return 0;
  ag_v_sub(n10->Pw, n00->Pw, rec->Su, 3);
  ag_v_scale(1.0 / du, rec->Su, rec->Su, 3);
  ag_v_sub(n01->Pw, n00->Pw, rec->Sv, 3);
  ag_v_scale(1.0 / dv, rec->Sv, rec->Sv, 3);
  double N[3];
  ag_v_cross(rec->Su, rec->Sv, N);
  if (ag_v_len(N, 3) <= ag_mach_eps10) return 0;
  ag_v_unit(N, 3);
  ag_v_copy(N, rec->N, 3);
  return 1;
}
