/* extend02.cpp: the extension entries: a curve extended at one end by a
 * length, the straight tangent piece at a curve end, and a curve extended
 * to a face's boundary.  The arc and span pieces of kinds 1 and 2 are
 * built in ag_extend_pc.cpp, the curve trims in ag_trim_crv_ob.cpp. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_entry.h"
#include "ag/ag_level_crvs.h"
#include "ag_entry_int.h"

int ag_crv_end_tan_line(AG_OB *ob, double L, int end, AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!ob) return -2;
  if (!(L > 0.0)) return -3;
  // Only a one-parameter object has the domain of a curve.
  double d[4];
  const int dim = ag_dim(ob);
  if (!ag_is_a(ag_type(ob), AG_ID_POB1) || dim < 1 || dim > AG_BS_MAX_DIM || ag_domain(ob, d) < 0)
    return -4;
  // The end's point and unit tangent from inside the curve.
  const double t = end ? d[1] : d[0];
  double P[AG_BS_MAX_DIM], T[AG_BS_MAX_DIM], Q[AG_BS_MAX_DIM];
  if (ag_eval1_geom(t, ob, end ? -1 : 1, P, T, nullptr) < 0) return -5;
  // The piece continues the curve's parameters: [t1, t1 + L] after the
  // end, [t0 - L, t0] before the start.
  AG_SPLINE *bs;
  if (end) {
    ag_v_scale_add(L, T, P, Q, dim);
    bs = ag_bld_line_bs_t(t, t + L, P, Q, dim);
  } else {
    ag_v_scale_add(-L, T, P, Q, dim);
    bs = ag_bld_line_bs_t(t - L, t, Q, P, dim);
  }
  if (!bs) return -6;
  return ag_entry_finish(bs, out);
}

int ag_extend_crv(AG_OB *ob, int kind, double L, int end, AG_SPLINE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!ob || L == 0.0) return -2;
  if (!(L > 0.0)) return -3;
  if (kind < 0 || kind > 2) return -4;
  if (ag_q_crv_open(ob) == 0) return -5;
  if (kind == 0) {
    const int rc = ag_crv_end_tan_line(ob, L, end, out);
    return rc == 0 || rc == AG_RES_CHECK_FAILED ? rc : -6;
  }
  // Kind 1 continues the end on its circle of curvature, kind 2 carries
  // the end span's polynomial on.
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(ob, &crv) != 0 || !crv) {
    ag_db_crv(&crv);
    return kind == 1 ? -7 : -8;
  }
  const int rc = kind == 1 ? ag_extend_crv_arc(crv, L, end, out) : ag_extend_crv_span(crv, L, end, out);
  ag_db_crv(&crv);
  if (rc == 0 || rc == AG_RES_CHECK_FAILED) return rc;
  return kind == 1 ? -7 : -8;
}

int Ag_extend_crv_face_bnd(AG_OB *crv_ob, AG_OB *face_ob, int end, AG_CURVE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!crv_ob || !face_ob) return -2;
  if (ag_q_crv_open(crv_ob) != 1) return -3;
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(crv_ob, &crv) != 0 || !crv) return -4;
  AG_FACE *face = nullptr;
  if (ag_ob_to_face(face_ob, &face) != 0 || !face) {
    ag_db_crv(&crv);
    return -5;
  }
  if (end != 0 && end != 1) end = 2;
  // Each requested end is carried onto the face's boundary along the
  // face's section through that end.
  const int requested = end == 2 ? 2 : 1;
  double tol = 0;
  ag_tol_dist(&tol);
  int failed = 0;
  for (int e = 0; e < 2; e++) {
    if (end != 2 && e != end) continue;
    int status = 0;
    if (ag_trim_face_pt(face, crv, e, tol, &status) != 0 || status) failed++;
  }
  ag_ob_delete_as(&face);
  // Nothing gained at any requested end is a failure, not the curve back
  // unchanged.
  if (failed == requested) {
    ag_db_crv(&crv);
    return -6;
  }
  return ag_entry_finish(crv, out);
}

/* The pieces of the extension ext between the points where cutter meets
 * it; null when the cutter does not meet it or cannot cut. */
static AG_LIST *ext_cut_pieces(AG_SPLINE *ext, AG_OB *cutter) {
  AG_LIST *pieces = nullptr;
  if (ag_trim_crv_by_obj(ext, cutter, &pieces) != 0) ag_ob_delete_as(&pieces);
  return pieces;
}

int ag_extend_crv_to_ob(AG_OB *crv_ob, AG_OB *B, int kind, int end, const double *dir,
                        AG_CURVE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!crv_ob || !B) return -2;
  if (ag_q_crv_open(crv_ob) == 0) return -3;
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(crv_ob, &crv) != 0 || !crv) {
    ag_db_crv(&crv);
    return -4;
  }
  // Long enough to reach past B from anywhere on the curve.
  AG_MMBOX *bc = ag_box(crv), *bb = ag_box(B);
  const double L = bc && bb ? sqrt(ag_box_box_dist2_max(bc, bb, 3)) : 0.0;
  ag_crv_set_start(0.0, crv);
  AG_SPLINE *ext = nullptr;
  const int rc = L > 0.0 ? ag_extend_crv(crv, kind, L, end, &ext) : -3;
  ag_db_crv(&crv);
  if (rc != 0 || !ext) {
    ag_db_bs(&ext);
    return -5;
  }
  AG_LIST *pieces = ext_cut_pieces(ext, B);
  if (!pieces && dir) {
    // B missed (or cannot cut): its sweep along the direction may not.
    AG_OB *wall = nullptr;
    if (ag_extrude_crv(B, dir, L, &wall) == 0 && wall) pieces = ext_cut_pieces(ext, wall);
    ag_ob_delete(&wall);
  }
  ag_db_bs(&ext);
  const int n = pieces ? ag_ob_count(pieces) : 0;
  if (n < 2) {
    ag_ob_delete_as(&pieces);
    return -6;
  }
  // After the end the piece from the end to the first crossing; before
  // the start the piece from the last crossing to the start.
  AG_OB *piece = ag_ob_get(pieces, end ? 0 : n - 1);
  AG_CURVE *res = nullptr;
  const int crc = ag_ob_to_crv(piece, &res);
  ag_ob_delete_as(&pieces);
  if (crc != 0 || !res) {
    ag_db_crv(&res);
    return -5;
  }
  return ag_entry_finish(res, out);
}
