/* trim05.cpp: the trim and cut entries: the piece of a curve between two
 * parameters (through the seam of a closed curve when asked), an object
 * cut by a surface-like cutter, and a face split by a curve.  Splitting a
 * curve at a point is ag_split_crv_at, with the trim dispatcher. */
#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_isect.h"
#include "ag/ag_sh_csec.h"
#include "ag_entry_int.h"

/* Cuts crv at t: the part before t when it is a new curve (deleted here,
 * crv keeps the rest), null when nothing lies before t.  *whole is set
 * when t lies at or past the end, so that crv is all before t. */
static AG_CURVE *trim_split(AG_CURVE *crv, double t, int *whole) {
  AG_CURVE *before = ag_crv_split(crv, t);
  *whole = before == crv;
  return *whole ? nullptr : before;
}

int ag_trim_crv_t(AG_OB *ob, const double *P0, const double *P1, double t0, double t1,
                  AG_CURVE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!ob) return -2;
  AG_CURVE *crv = nullptr;
  if (ag_ob_to_crv(ob, &crv) != 0 || !crv) return -3;
  if (t0 == t1) {
    int status = 0;
    if (!P0 || !P1 || ag_crv_pt_proj(crv, P0, &t0, &status) != 1 ||
        ag_crv_pt_proj(crv, P1, &t1, &status) != 1) {
      ag_db_crv(&crv);
      return -4;
    }
    if (t0 == t1) {
      ag_db_crv(&crv);
      return -5;
    }
  }
  const int closed = ag_crv_is_closed(crv);
  if (!closed && t0 > t1) {
    const double t = t0;
    t0 = t1;
    t1 = t;
  }
  double d[2];
  if (ag_domain(crv, d) < 0 || t0 < d[0] || t0 > d[1] || t1 < d[0] || t1 > d[1]) {
    ag_db_crv(&crv);
    return -6;
  }
  AG_CURVE *res = nullptr;
  int whole = 0;
  if (t0 < t1) {
    AG_CURVE *head = trim_split(crv, t0, &whole);
    ag_db_crv(&head);
    if (whole) {
      ag_db_crv(&crv);  // t0 at the end: nothing from t0 to t1
    } else {
      // crv is [t0, d1] now; what lies before t1 is the piece.
      AG_CURVE *piece = trim_split(crv, t1, &whole);
      if (whole) {
        res = crv;
      } else {
        res = piece;
        ag_db_crv(&crv);
      }
    }
  } else {
    // A closed curve from t0 through its end and start to t1.
    AG_CURVE *head = trim_split(crv, t1, &whole);  // [d0, t1]
    AG_CURVE *tail = nullptr;                       // [t0, d1]
    if (whole) {
      head = crv;
    } else {
      AG_CURVE *middle = trim_split(crv, t0, &whole);
      ag_db_crv(&middle);
      if (whole)
        ag_db_crv(&crv);
      else
        tail = crv;
    }
    if (tail && head) {
      ag_crv_concat(tail, head);
      ag_db_crv(&head);
      res = tail;
    } else {
      res = tail ? tail : head;
    }
  }
  if (!res || !res->bs0) {
    ag_db_crv(&res);
    return -7;
  }
  ag_crv_changed(res);
  return ag_entry_finish(res, out);
}

int ag_cut_ob(AG_OB *A, AG_OB *B, AG_LIST **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!A || !B) return -2;
  const int id = ag_type(B);
  if (id == AG_ID_CURVE || id == AG_ID_TEDGE || id == AG_ID_BOUNDARY) {
    AG_CURVE *crv = nullptr;
    if (ag_ob_to_crv(B, &crv) != 0 || !crv) {
      ag_db_crv(&crv);
      return -3;
    }
    AG_OB *res = nullptr;
    const int rc = ag_cut_by_crv(A, crv, &res);
    ag_db_crv(&crv);
    // The curve branch makes nothing (-5); a result it made would not be
    // the entry's list of parts.
    ag_ob_delete(&res);
    return rc != 0 ? rc : -5;
  }
  if (id != AG_ID_SURFACE && id != AG_ID_FACE && id != AG_ID_SHELL) return -5;
  AG_SHELL *shA = nullptr, *shB = nullptr;
  if (ag_ob_to_sh(A, &shA) != 0 || !shA) return -3;
  if (ag_ob_to_sh(B, &shB) != 0 || !shB) {
    ag_ob_delete_as(&shA);
    return -4;
  }
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  // A's side of B, then (on a fresh copy of A) its side of B turned
  // inside out: the two parts.
  AG_SHELL *R[2] = {nullptr, nullptr};
  int code = 0;
  for (int k = 0; k < 2 && !code; k++) {
    if (k == 1) {
      ag_ob_delete_as(&shA);
      if (ag_ob_to_sh(A, &shA) != 0 || !shA) {
        code = -6;
        break;
      }
      ag_sh_flip(shB);
    }
    int status = 0;
    R[k] = ag_sh_csec(shA, shB, tol, &status);
    if (status) code = -8;
    else if (!R[k]) code = -7;
    else if (ag_check_enabled() && ag_check(R[k]) != 0) code = AG_RES_CHECK_FAILED;
  }
  ag_ob_delete_as(&shA);
  ag_ob_delete_as(&shB);
  AG_LIST *list = code ? nullptr : static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  if (!code && !list) code = -8;
  for (int k = 0; k < 2 && !code; k++) {
    if (ag_list_add(list, R[k], 1) != 0) {
      code = -8;
      break;
    }
    R[k] = nullptr;
  }
  ag_ob_delete_as(&R[0]);
  ag_ob_delete_as(&R[1]);
  if (code) {
    ag_ob_delete_as(&list);
    return code;
  }
  *out = list;
  return 0;
}

/* Every face of the ring from first copied into a new list in ring order;
 * null when a copy or the list fails (nothing left). */
static AG_LIST *trim_face_ring_list(AG_FACE *first) {
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  if (!list) return nullptr;
  AG_FACE *f = first;
  do {
    AG_OB *copy = ag_ob_copy(f);
    if (!copy || ag_list_add(list, copy, 1) != 0) {
      ag_ob_delete(&copy);
      ag_ob_delete_as(&list);
      return nullptr;
    }
    f = f->next;
  } while (f && f != first);
  return list;
}

/* The one curve along which a surface, face or shell cutter B meets the
 * face: 0 with the curve in *crv, or -5 when the intersection fails or
 * gives anything but exactly one curve. */
static int trim_cutting_crv(AG_FACE *face, AG_OB *B, AG_CURVE **crv) {
  AG_OB *c = nullptr;
  const int rc = ag_type(B) == AG_ID_SHELL ? ag_isect_shell(face, B, &c)
                                          : ag_isect_srf_face(face, B, &c);
  if (rc != 0 || !c || ag_type(c) != AG_ID_CURVE) {
    ag_ob_delete(&c);
    return -5;
  }
  *crv = static_cast<AG_CURVE *>(c);
  return 0;
}

int ag_cut_face_by_ob(AG_OB *A, AG_OB *B, AG_LIST **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!A || !B) return -2;
  AG_FACE *face = nullptr;
  if (ag_ob_to_face(A, &face) != 0 || !face) return -8;
  AG_CURVE *crv = nullptr;
  int code = 0;
  switch (ag_type(B)) {
    case AG_ID_SPLINE:
    case AG_ID_CURVE:
    case AG_ID_TEDGE:
    case AG_ID_BOUNDARY:
      if (ag_ob_to_crv(B, &crv) != 0 || !crv) code = -3;
      break;
    case AG_ID_CRVS_LIST:
      code = -4;
      break;
    case AG_ID_SURFACE:
    case AG_ID_FACE:
    case AG_ID_SHELL:
      code = trim_cutting_crv(face, B, &crv);
      break;
    default:
      code = -6;
      break;
  }
  if (code != 0) {
    ag_ob_delete_as(&face);
    return code;
  }
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  int status = 0;
  const int made = ag_face_split(face, crv, tol, tol, &status);
  ag_db_crv(&crv);
  if (made < 1 || status != 0) {
    ag_db_faces(&face);
    return -9;
  }
  AG_LIST *list = trim_face_ring_list(face);
  ag_db_faces(&face);
  if (!list) return -9;
  const int pieces = ag_ob_count(list);
  const int rc = ag_entry_finish(list, out);
  return rc != 0 ? rc : pieces;
}
