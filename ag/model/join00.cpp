/* join00.cpp: the join entries: two objects joined by the operation of
 * their pair of kinds, two open curves end to end with the speed matched
 * at the joint, a list joined pairwise until nothing more joins, and knots
 * and kinks inserted into a curve in place. */
#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_join_sh.h"
#include "ag_entry_int.h"

/* The kinds of the pairs ag_join joins. */
enum { JOIN_OTHER, JOIN_CURVE, JOIN_SURFACE, JOIN_SOLID };

static int join_kind(AG_OB *ob) {
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
    case AG_ID_CURVE:
    case AG_ID_TEDGE:
      return JOIN_CURVE;
    case AG_ID_SURFACE:
    case AG_ID_FACE:
      return JOIN_SURFACE;
    case AG_ID_SHELL:
    case AG_ID_PART:
    case AG_ID_ASSEMBLY:
      return JOIN_SOLID;
    default:
      return JOIN_OTHER;
  }
}

/* A shell of exactly one face stands for that face. */
static AG_OB *join_one_face(AG_OB *ob) {
  if (ag_type(ob) == AG_ID_SHELL) {
    AG_SHELL *sh = static_cast<AG_SHELL *>(ob);
    if (sh->f && sh->f->next == sh->f) return sh->f;
  }
  return ob;
}

int ag_join(AG_OB *A, AG_OB *B, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!A || !B || A == B) return -2;
  A = join_one_face(A);
  B = join_one_face(B);
  const int ka = join_kind(A), kb = join_kind(B);
  if (ka == JOIN_CURVE && kb == JOIN_CURVE) {
    AG_CURVE *crv = nullptr;
    const int rc = ag_join_crv_crv(A, B, &crv);
    *out = crv;
    return rc;
  }
  // A face onto a shell (in either order) and two shells are sewn along
  // their matching edges.
  AG_SHELL *sh = nullptr;
  int rc = -3;
  if (ka == JOIN_SOLID && kb == JOIN_SOLID) {
    rc = ag_join_sh_sh(A, B, &sh);
  } else if (ka == JOIN_SURFACE && kb == JOIN_SOLID) {
    rc = ag_join_face_sh(A, B, &sh);
  } else if (ka == JOIN_SOLID && kb == JOIN_SURFACE) {
    rc = ag_join_face_sh(B, A, &sh);
  }
  *out = sh;
  return rc;
}

/* Squared distance of two points of dimension d. */
static double join_d2(const double *a, const double *b, int d) { return ag_v_dist2(a, b, d); }

int ag_join_crv_crv(AG_OB *A, AG_OB *B, AG_CURVE **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!A || !B || A == B) return -2;
  AG_CURVE *a = nullptr, *b = nullptr;
  if (ag_ob_to_crv(A, &a) != 0 || !a) return -4;
  if (ag_ob_to_crv(B, &b) != 0 || !b) {
    ag_db_crv(&a);
    return -4;
  }
  int code = 0;
  const int d = a->dim;
  double ad[2], bd[2], SA[AG_BS_MAX_DIM], EA[AG_BS_MAX_DIM], SB[AG_BS_MAX_DIM],
      EB[AG_BS_MAX_DIM];
  double small = AG_TOL_SMALL;
  ag_tol_small(&small);
  const double tol2 = small * small;
  if (b->dim != d || d > AG_BS_MAX_DIM) {
    code = -5;
  } else if (ag_crv_domain(a, ad) != 0 || ag_crv_domain(b, bd) != 0 ||
             ag_crv_get_end_pt(a, 0, SA) != 0 || ag_crv_get_end_pt(a, 1, EA) != 0 ||
             ag_crv_get_end_pt(b, 0, SB) != 0 || ag_crv_get_end_pt(b, 1, EB) != 0) {
    code = -6;
  } else if (join_d2(SA, EA, d) <= tol2 || join_d2(SB, EB, d) <= tol2) {
    code = -7;
  }
  if (code == 0) {
    a->form = b->form = 0;
    // The ends before any reversal decide.
    int rev_a = 0, rev_b = 0;
    if (join_d2(EA, SB, d) <= tol2) {
    } else if (join_d2(EA, EB, d) <= tol2) {
      rev_b = 1;
    } else if (join_d2(SA, EB, d) <= tol2) {
      rev_a = rev_b = 1;
    } else if (join_d2(SA, SB, d) <= tol2) {
      rev_a = 1;
    } else {
      code = -8;
    }
    if (code == 0) {
      if (rev_a) ag_crv_reverse(a);
      if (rev_b) ag_crv_reverse(b);
      ag_crv_reparam(a, ad[0], ad[1]);
      const double blen = bd[1] - bd[0];
      ag_crv_reparam(b, ad[1], ad[1] + blen);
      // The parametric speed continues through the joint.
      double P[AG_BS_MAX_DIM], DA[AG_BS_MAX_DIM], DB[AG_BS_MAX_DIM];
      const double LA = ag_eval1_1_left(ad[1], a, P, DA) < 0 ? 0.0 : ag_v_len(DA, d);
      const double LB = ag_eval1_1(ad[1], b, P, DB) < 0 ? 0.0 : ag_v_len(DB, d);
      if (!(LA > 0.0) || !(LB > 0.0)) {
        code = -9;
      } else if (LA != LB) {
        ag_crv_reparam(b, ad[1], ad[1] + blen * LB / LA);
      }
    }
  }
  if (code != 0) {
    ag_db_crv(&a);
    ag_db_crv(&b);
    return code;
  }
  ag_crv_concat(a, b);
  ag_db_crv(&b);
  a->form = 0;
  ag_crv_set_form(a);
  ag_crv_simplify(a);
  ag_crv_changed(a);
  return ag_entry_finish(a, out);
}

/* The link of the list after link, null past the last. */
static AG_LINK *join_next_link(const AG_LIST *list, AG_LINK *link) {
  return link->next == list->link0 ? nullptr : link->next;
}

/* Removes link from the list without deleting its object. */
static void join_unlink(AG_LIST *list, AG_LINK *link) {
  link->flag = 0;
  list->link = link;
  ag_list_remove(list);
}

int ag_join_list(AG_OB **handle) {
  if (!handle || !*handle) return -1;
  const int id = ag_type(*handle);
  if (id != AG_ID_LIST && id != AG_ID_CRVS_LIST) return -2;
  if (ag_ob_count(*handle) < 2) return -3;
  AG_LIST *list = nullptr;
  if (id == AG_ID_CRVS_LIST) {
    // A curve list is joined on a list of copies of its curves.
    list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
    if (!list) return -4;
    for (AG_CRVS *x = static_cast<AG_CRVS_LIST *>(*handle)->crvs0; x; x = x->next) {
      AG_OB *copy = x->crv ? ag_ob_copy(x->crv) : nullptr;
      if (!copy || ag_list_add(list, copy, 1) != 0) {
        ag_ob_delete(&copy);
        ag_ob_delete_as(&list);
        return -4;
      }
    }
  } else {
    list = static_cast<AG_LIST *>(*handle);
  }
  // Each pair that joins is replaced by its join at the end of the list,
  // where later links meet it again; each join removes one member.
  for (AG_LINK *i = list->link0; i;) {
    AG_LINK *joined_with = nullptr;
    AG_OB *res = nullptr;
    for (AG_LINK *j = join_next_link(list, i); j; j = join_next_link(list, j)) {
      if (ag_join(i->ob, j->ob, &res) == 0 && res) {
        joined_with = j;
        break;
      }
      ag_ob_delete(&res);
    }
    if (!joined_with) {
      i = join_next_link(list, i);
      continue;
    }
    AG_LINK *after = join_next_link(list, i);
    if (after == joined_with) after = join_next_link(list, joined_with);
    list->link = list->link0->prev;  // append at the end
    if (ag_list_add(list, res, 1) != 0) {
      ag_ob_delete(&res);
      i = after;
      continue;
    }
    AG_LINK *added = list->link;
    list->link = i;
    ag_list_remove(list);
    list->link = joined_with;
    ag_list_remove(list);
    i = after ? after : added;
  }
  const int left = ag_ob_count(list);
  if (left == 0) {
    ag_ob_delete_as(&list);
    if (id == AG_ID_LIST) *handle = nullptr;
    return -4;
  }
  AG_OB *res = list;
  if (left == 1) {
    res = list->link0->ob;
    join_unlink(list, list->link0);
    ag_ob_delete_as(&list);
  }
  const int rc = ag_result_check(&res);
  *handle = res;
  return rc;
}

/* The spline of ob that contains t (for a curve made its current piece);
 * null when there is none. */
static AG_SPLINE *join_bs_at(AG_OB *ob, double t) {
  double d[2];
  if (ag_type(ob) == AG_ID_SPLINE) {
    AG_SPLINE *bs = static_cast<AG_SPLINE *>(ob);
    return ag_domain(bs, d) >= 0 && t >= d[0] && t <= d[1] ? bs : nullptr;
  }
  AG_CURVE *crv = static_cast<AG_CURVE *>(ob);
  return ag_crv_find_bs(t, crv) == 1 ? crv->bs : nullptr;
}

/* Inserts t into the spline containing it, once (kink 0) or degree times
 * (kink 1). */
static int join_add_knot(AG_OB **ob, double t, int kink) {
  if (!ob) return -1;
  if (!*ob || (ag_type(*ob) != AG_ID_SPLINE && ag_type(*ob) != AG_ID_CURVE)) return -2;
  AG_SPLINE *bs = join_bs_at(*ob, t);
  if (!bs) return -3;
  if (ag_bs_add_knot(t, kink ? bs->m : 1, bs) < 1) return -4;
  if (ag_type(*ob) == AG_ID_CURVE) ag_crv_changed(static_cast<AG_CURVE *>(*ob));
  return 0;
}

int ag_crv_add_knot(AG_OB **ob, double t) { return join_add_knot(ob, t, 0); }

int ag_crv_add_kink(AG_OB **ob, double t) { return join_add_knot(ob, t, 1); }
