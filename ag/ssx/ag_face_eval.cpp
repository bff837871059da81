/* ag_face_eval.cpp: a face's surface evaluated with the face's orientation
 * applied (normals reversed for flipnorm, points and partials as they
 * are), its order-2 frame, and curve derivatives turned by a flag.  The
 * side decisions built on them are in ag_face_dir_side.cpp. */
#include "ag/ag.h"
#include "ag/ag_face_side.h"

int ag_eval_face_nrm(double u, double v, AG_FACE *face, double *P, double *Su, double *Sv,
                     double *N) {
  if (!face || !face->srf) return -1;
  const int rc = ag_eval_srf_nrm_all(u, v, face->srf, P, Su, Sv, N);
  if (rc >= 0 && face->flipnorm) ag_v_neg(N, N, 3);
  return rc;
}

int ag_eval_face_pn(double u, double v, AG_FACE *face, double *P, double *N) {
  return ag_eval_face_nrm(u, v, face, P, nullptr, nullptr, N);
}

int ag_face_frame(const double *uv, AG_FACE *face, AG_DRV_NODE *frame, double *N) {
  if (!uv || !face || !face->srf || !frame || !N) return 0;
  AG_DRV_NODE *su = frame->unext, *sv = frame->vnext;
  if (!su || !sv || !su->unext || !su->vnext || !sv->vnext) return 0;
  const int rc = ag_eval_srf_nrm_d2(uv[0], uv[1], face->srf, frame->P, su->P, sv->P,
                                    su->unext->P, su->vnext->P, sv->vnext->P, N);
  if (rc < 0) return 0;
  if (face->flipnorm) ag_v_neg(N, N, 3);
  return 1;
}

int ag_crv_d1_neg_if(int flag, double t, AG_OB *crv, double *D) {
  const int dim = ag_dim(crv);
  if (dim < 1 || dim > AG_BS_MAX_DIM || !D) return -1;
  double P[AG_BS_MAX_DIM];
  const int rc = ag_eval_crv_d1(t, crv, P, D);
  if (rc >= 0 && flag) ag_v_neg(D, D, dim);
  return rc;
}
