/* ag_o_te.cpp: the AG_TEDGE class module (id 25): the check with its 44
 * messages (the consistency of an edge with its parameter curve, surface
 * and twin), compare, new, copy, delete with the hand-over of the 3D curve
 * to the twin, print and the stream form.  The geometric and parameter
 * slots, which answer through the own or the twin's 3D curve, are in
 * ag_o_te_geo.cpp. */
#include <math.h>

#include "ag_o_topo.h"
#include "ag_o_te.h"

static const char *const kCheckMessages[] = {
    "0: 44 (number of valid AG_TEDGE ag_check() messages)",
    "1: The AG_TEDGE class record is corrupt.",
    "2: tedge ->prev or ->next is NULL",
    "3: tedge ->prev->next or ->next->prev is not equal to tedge",
    "4: tedge has no face",
    "5: te equals te->twin",
    "6: tedge and tedge->twin both own a 3D edge",
    "7: neither tedge nor tedge->twin own a 3D edge",
    "8: tedge->twin has no face",
    "9: tedge and tedge's twin both go the same direction",
    "10: tedge's face has NULL surface",
    "11: tedge's surface is not 3 dimensional",
    "12: tedge->edge is NULL and ag_q_te_sing() returned FALSE",
    "13: ag_check() reported that the tedge's 3D edge is bad",
    "14: tedge's 3D edge is not 3 dimensional",
    "15: tedge has a NULL parameter space curve",
    "16: The tedge's parameter space curve is bad",
    "17: The tedge's parameter space curve is not 2 dimensional",
    "18: ag_domian() was unable to determine the pedge's domain",
    "19: ag_domian() was unable to determine the 3D edge's domain",
    "20: revedge is TRUE and (start edge param) != -(end pedge param)",
    "21: revedge is TRUE and (end edge param) != -(start pedge param)",
    "22: revedge is 0 and (start edge param) != (start pedge param)",
    "23: revedge is 0 and (end edge param) != (end pedge param)",
    "24: ag_eval1_0() unable to evaluate tedge at start",
    "25: ag_eval1_0() unable to evaluate tedge at end",
    "26: ag_eval1_0() unable to evaluate pedge at start",
    "27: ag_eval1_0() unable to evaluate pedge at end",
    "28: ag_eval2_0() unable to evaluate tedge's surface at start",
    "29: ag_eval2_0() unable to evaluate tedge's surface at end",
    "30: tedge and pedge not within tolerance at start",
    "31: tedge and pedge not within tolerance at end",
    "32: pedge is not contained within domain of face->srf",
    "33: tedge has no twin but gcon is set",
    "34: pedge is not G1",
    "35: edge is not G1",
    "36: tedge->mono != 1",
    "37: tedge->pedge has incorrect bounding box",
    "38: tedge->pedge has bspline with an incorrect bounding box",
    "39: ->gcon has illegal value (<-1 or >2)",
    "40: ->revedge has illegal value(<0 or > 1)",
    "41: edge or pedge is not within tolerance on interior (e_tol+pe_tol>0)",
    "42: edge direction, pedge direction and revedge flag do not jibe",
    "43: edge or pedge is not within tolerance on interior (e_tol+pe_tol=0)",
    "44: unknown trouble with edge and pedge",
};
static const char *const kCompareMessages[] = {
    "0: 7 (number of valid AG_TEDGE ag_compare() messages)",
    "1: Different ->e_tol values",
    "2: Different ->pe_tol values",
    "3: Different ->revedge values",
    "4: Different ->gcon values",
    "5: Different ->mono values",
    "6: Different 3D edges.",
    "7: Different parameter space edges",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* Domain margin of the p-curve end test (absolute). */
#define AG_TE_DOMAIN_MARGIN 1e-10

AG_CURVE *ag_te_edge(const AG_TEDGE *te) {
  if (!te) return nullptr;
  if (te->edge) return te->edge;
  return te->twin ? te->twin->edge : nullptr;
}

AG_CURVE *ag_te_pedge(const AG_TEDGE *te) { return te ? te->pedge : nullptr; }

AG_FACE *ag_te_face(const AG_TEDGE *te) {
  return te && te->owner ? te->owner->owner : nullptr;
}

/* ------------------------------------------------------------------------
 * Check
 * ------------------------------------------------------------------------ */

/* The direction of an edge against its face's normal: revedge, toggled on
 * a face with flipnorm 1. */
static bool runs_reversed(const AG_TEDGE *te) {
  const bool rev = te->revedge != 0;
  const AG_FACE *face = ag_te_face(te);
  return face && face->flipnorm == 1 ? !rev : rev;
}

/* Tests 5 to 9 of an edge with a twin. */
static int check_twin(const AG_TEDGE *te) {
  const AG_TEDGE *tw = te->twin;
  if (tw == te) return 5;
  if (te->edge && tw->edge) return 6;
  if (!te->edge && !tw->edge) return 7;
  if (!ag_te_face(tw)) return 8;
  if (runs_reversed(te) == runs_reversed(tw)) return 9;
  return 0;
}

/* Test 38 for one spline of the p-curve: a box that holds the first and
 * last control points (Cartesian) within ag_mach_eps. */
static int spline_box_ok(AG_SPLINE *bs) {
  const AG_MMBOX *box = ag_box(bs);
  if (!box || !box->min || !box->max || !bs->node0) return 0;
  const int d = bs->dim;
  for (int i = 0; i < d; i++)
    if (box->max[i] < box->min[i]) return 0;
  AG_CNODE *ends[2] = {bs->node0, ag_bs_last_node(bs)};
  for (AG_CNODE *x : ends) {
    if (!x || !x->Pw) return 0;
    double P[AG_BS_MAX_DIM + 1];
    if (d > AG_BS_MAX_DIM) return 0;
    for (int i = 0; i < d; i++) P[i] = x->Pw[i];
    if (bs->rat == -1) {
      if (x->Pw[d] == 0.0) return 0;
      for (int i = 0; i < d; i++) P[i] /= x->Pw[d];
    }
    for (int i = 0; i < d; i++)
      if (P[i] < box->min[i] - ag_mach_eps || P[i] > box->max[i] + ag_mach_eps) return 0;
  }
  return 1;
}

/* Tests 36 to 38. */
static int check_pedge_boxes(const AG_TEDGE *te) {
  if (te->mono != 1) return 36;
  if (!ag_box(te->pedge)) return 37;
  AG_SPLINE *bs0 = te->pedge->bs0;
  AG_SPLINE *bs = bs0;
  for (int i = 0; bs && i < te->pedge->nbs; i++, bs = bs->next) {
    if (!spline_box_ok(bs)) return 38;
    if (bs->next == bs0) break;
  }
  return 0;
}

/* Tests 20 to 32: parameters, end points and domain containment. */
static int check_ends(AG_TEDGE *te, AG_CURVE *edge, const double *pd, const double *ed) {
  const double p0 = pd[0], p1 = pd[1], e0 = ed[0], e1 = ed[1];
  const double tol = ag_mach_eps_sqrt * (e1 - e0);
  if (te->revedge) {
    if (fabs(p1 + e0) > tol) return 20;
    if (fabs(p0 + e1) > tol) return 21;
  } else {
    if (fabs(e0 - p0) > tol) return 22;
    if (fabs(e1 - p1) > tol) return 23;
  }
  (void)edge;
  double E0[3], E1[3], Q0[2], Q1[2], S0[3], S1[3];
  if (ag_eval1_0(p0, te, E0) < 0) return 24;
  if (ag_eval1_0_left(p1, te, E1) < 0) return 25;
  if (ag_eval1_0(p0, te->pedge, Q0) < 0) return 26;
  if (ag_eval1_0_left(p1, te->pedge, Q1) < 0) return 27;
  AG_SURFACE *srf = ag_te_face(te)->srf;
  if (ag_eval2_0(Q0[0], Q0[1], srf, S0) < 0) return 28;
  if (ag_eval2_0(Q1[0], Q1[1], srf, S1) < 0) return 29;
  const double T = te->e_tol + te->pe_tol;
  const auto differ = [T](const double *a, const double *b) {
    return T > ag_mach_eps ? !ag_v_eq_tol2(a, b, T * T, 3) : !ag_v_eq_rel(a, b, 3);
  };
  if (differ(S0, E0)) return 30;
  if (differ(S1, E1)) return 31;
  double sd[4];
  if (ag_domain(srf, sd) < 0) return 32;
  const double m = AG_TE_DOMAIN_MARGIN;
  const double *ends[2] = {Q0, Q1};
  for (const double *Q : ends)
    if (Q[0] < sd[0] - m || Q[0] > sd[2] + m || Q[1] < sd[1] - m || Q[1] > sd[3] + m)
      return 32;
  return 0;
}

/* Local steps of the interior test's foot from the matching parameter. */
#define AG_TE_CHECK_LOCAL_STEPS 4

/* The interior test: surface points of the p-curve at a quarter, half and
 * three quarters of its domain lie on the 3D curve (41; 43 without a
 * tolerance) at parameters that run strictly from the curve end at the
 * p-curve's start to the other end (42, which wins); 44 when an
 * evaluation or the projection fails.  Each point is first taken at the
 * parameter the p-curve shares with the 3D curve, then a few Newton steps
 * on; the global search runs when both lie beyond the tolerance (the gap
 * to any curve point bounds the gap to the nearest one from above). */
static int check_interior(AG_TEDGE *te, AG_CURVE *edge, const double *pd, const double *ed) {
  const double T = te->e_tol + te->pe_tol;
  const bool zero = !(T > 0.0);
  const int rev = te->revedge == 1;
  AG_SURFACE *srf = ag_te_face(te)->srf;
  double par[5];
  par[0] = rev ? ed[1] : ed[0];
  par[4] = rev ? ed[0] : ed[1];
  int r = 0;
  for (int k = 1; k <= 3; k++) {
    double q[2], S[3], E[3], d;
    const double tp = pd[0] + (pd[1] - pd[0]) * k / 4.0;
    if (ag_eval1_0(tp, te->pedge, q) < 0) return 44;
    if (ag_eval2_0(q[0], q[1], srf, S) < 0) return 44;
    const auto near = [&](double t) {
      return t > ed[0] && t < ed[1] && ag_eval1_0(t, edge, E) >= 0 &&
             (zero ? ag_v_dist(E, S, 3) <= ag_zero_6 || ag_v_eq_rel(E, S, 3)
                   : ag_v_dist(E, S, 3) <= T);
    };
    d = rev ? -tp : tp;
    bool local = near(d);
    if (!local) {
      d = rev ? -tp : tp;
      local = ag_pt_crv_local(edge, S, AG_TE_CHECK_LOCAL_STEPS, &d) >= 0 && near(d);
    }
    if (!local && ag_pt_crv_param(edge, S, 0, &d) != 0) return 44;
    if (!local && ag_eval1_0(d, edge, E) < 0) return 44;
    par[k] = d;
    const double gap = ag_v_dist(E, S, 3);
    if (!zero && gap > T) r = 41;
    if (zero && gap > ag_zero_6 && !ag_v_eq_rel(E, S, 3)) r = 43;
  }
  for (int k = 1; k <= 4; k++) {
    const double step = rev ? par[k - 1] - par[k] : par[k] - par[k - 1];
    if (!(step > 1e-10)) return 42;
  }
  return r;
}

static int te_check(AG_OB *ob) {
  AG_TEDGE *te = Te(ob);
  if (ag_class_verify(te->rec, AG_ID_POB1, "AG_TEDGE", sizeof(AG_TEDGE))) return 1;
  if (!te->prev || !te->next) return 2;
  if (te->prev->next != te || te->next->prev != te) return 3;
  const AG_FACE *face = ag_te_face(te);
  if (!face) return 4;
  if (te->twin)
    if (const int r = check_twin(te)) return r;
  if (!face->srf) return 10;
  if (face->srf->dim != 3) return 11;
  AG_CURVE *edge = ag_te_edge(te);
  // An edge without a 3D curve passes 12 only when it is singular.
  if (!edge && !ag_q_te_sing(te, 0, nullptr)) return 12;
  if (edge) {
    if (ag_check(edge) != 0) return 13;
    if (edge->dim != 3) return 14;
    if (!ag_ob_is_g1(edge)) return 35;
  }
  if (!te->pedge) return 15;
  ag_bs_g1_check_off();
  const int bad_pedge = ag_check(te->pedge);
  ag_bs_g1_check_on();
  if (bad_pedge != 0) return 16;
  if (te->pedge->dim != 2) return 17;
  if (const int r = check_pedge_boxes(te)) return r;
  double pd[2], ed[2];
  if (ag_domain(te->pedge, pd) < 0) return 18;
  if (edge) {
    if (ag_domain(edge, ed) < 0) return 19;
  } else {
    ed[0] = pd[0];
    ed[1] = pd[1];
  }
  if (const int r = check_ends(te, edge, pd, ed)) return r;
  if (!te->twin && te->gcon > -1) return 33;
  if (te->gcon < -2 || te->gcon > 2) return 39;
  if (te->revedge < 0 || te->revedge > 1) return 40;
  return edge ? check_interior(te, edge, pd, ed) : 0;
}

/* ------------------------------------------------------------------------
 * Compare
 * ------------------------------------------------------------------------ */

static int te_compare(AG_OB *oa, AG_OB *ob) {
  const AG_TEDGE *a = Te(oa), *b = Te(ob);
  if (!ag_v_eq_rel(&a->e_tol, &b->e_tol, 1)) return 1;
  if (!ag_v_eq_rel(&a->pe_tol, &b->pe_tol, 1)) return 2;
  if (a->revedge != b->revedge) return 3;
  if (a->gcon != b->gcon && a->gcon != -1 && b->gcon != -1) return 4;
  if (a->mono != b->mono) return 5;
  if (ag_compare(ag_te_edge(a), ag_te_edge(b)) != 0) return 6;
  if (ag_compare(a->pedge, b->pedge) != 0) return 7;
  return 0;
}

/* ------------------------------------------------------------------------
 * New, copy, delete
 * ------------------------------------------------------------------------ */

static AG_OB *te_new(void) {
  AG_TEDGE *te = (AG_TEDGE *)ag_mem_zalloc(sizeof(AG_TEDGE));
  if (!te) return nullptr;
  te->rec = AG_ID_TEDGE;
  te->gcon = -1;
  return te;
}

/* A copy of a curve owned by te: the copy, or null (also for none). */
static AG_CURVE *copy_curve(AG_CURVE *crv, AG_TEDGE *te) {
  if (!crv) return nullptr;
  AG_CURVE *c = static_cast<AG_CURVE *>(ag_ob_copy(crv));
  if (c) c->owner = te;
  return c;
}

static AG_OB *te_copy(AG_OB *ob) {
  const AG_TEDGE *src = Te(ob);
  AG_TEDGE *te = Te(te_new());
  if (!te) return nullptr;
  te->e_tol = src->e_tol;
  te->pe_tol = src->pe_tol;
  te->revedge = src->revedge;
  te->gcon = src->gcon;
  te->mono = src->mono;
  te->edge = copy_curve(src->edge, te);
  te->pedge = copy_curve(src->pedge, te);
  if ((src->edge && !te->edge) || (src->pedge && !te->pedge)) {
    AG_OB *dead = te;
    ag_ob_delete(&dead);
    return nullptr;
  }
  return te;
}

static int te_delete(AG_OB **ob) {
  AG_TEDGE *te = Te(*ob);
  int result = 0;
  if (AG_TEDGE *tw = te->twin) {
    tw->twin = nullptr;
    tw->gcon = -1;
    // Of two twins exactly one owns the 3D curve: the survivor takes it.
    if (!tw->edge && te->edge) {
      tw->edge = te->edge;
      tw->edge->owner = tw;
      te->edge = nullptr;
    }
    te->twin = nullptr;
  }
  if (te->edge && ag_ob_delete_as(&te->edge) != 0) result = -1;
  if (te->pedge && ag_ob_delete_as(&te->pedge) != 0) result = -1;
  // The loop stays a ring: the neighbours are joined and a loop headed by
  // this edge moves on to the next one.
  ag_ring_leave(te, te->owner ? &te->owner->te0 : nullptr);
  ag_mem_free(&te);
  *ob = nullptr;
  return result;
}

/* ------------------------------------------------------------------------
 * Print
 * ------------------------------------------------------------------------ */

static int te_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  AG_TEDGE *te = Te(ob);
  ag_print_fmt("tedge pointer: " AG_ADDR_FMT "\n", ag_addr(te));
  ag_print_fmt("->next         " AG_ADDR_FMT "\n", ag_addr(te->next));
  ag_print_fmt("->prev         " AG_ADDR_FMT "\n", ag_addr(te->prev));
  ag_print_fmt("->owner        " AG_ADDR_FMT "\n", ag_addr(te->owner));
  ag_print_fmt("->edge         " AG_ADDR_FMT "\n", ag_addr(te->edge));
  ag_print_fmt("->pedge        " AG_ADDR_FMT "\n", ag_addr(te->pedge));
  ag_print_fmt("->e_tol        %f\n", te->e_tol);
  ag_print_fmt("->pe_tol       %f\n", te->pe_tol);
  ag_print_fmt("->revedge      %d\n", te->revedge);
  ag_print_fmt("->gcon         %d\n", te->gcon);
  ag_print_fmt("->mono         %d\n", te->mono);
  ag_print_fmt("->twin         " AG_ADDR_FMT "\n", ag_addr(te->twin));
  if (level == 1) return 0;
  int result = 0;
  double S[3];
  if (te->edge) {
    if (ag_ob_print(te->edge, level - 1) != 0) result = -1;
  } else if (ag_q_te_sing(te, 0, S) > 0) {
    ag_print_fmt("Singular twin edge at ( %g %g %g )\n", S[0], S[1], S[2]);
  }
  if (ag_ob_print(te->pedge, level - 1) != 0) result = -1;
  return result;
}

/* ------------------------------------------------------------------------
 * Stream
 * ------------------------------------------------------------------------ */

/* Writes the present flag and, when present, the curve's frame. */
static int write_curve(AG_CURVE *crv, void *stream) {
  if (ag_write_int(crv ? 1 : 0, stream) != 0) return -1;
  if (!crv) return 0;
  if (!ag_is_a(crv->rec, AG_ID_POB1)) return -1;
  return ag_ob_write(crv, stream);
}

static int te_write(AG_OB *ob, void *stream) {
  const AG_TEDGE *te = Te(ob);
  if (te->gcon < -2 || te->gcon > 3 || !(te->e_tol >= 0.0) || !(te->pe_tol >= 0.0))
    return -1;
  if (write_curve(te->edge, stream) != 0 || write_curve(te->pedge, stream) != 0) return -1;
  if (ag_write_int(te->revedge, stream) != 0 || ag_write_int(te->gcon, stream) != 0 ||
      ag_write_int(te->mono ? 1 : 0, stream) != 0 || ag_write_dbl(te->e_tol, stream) != 0 ||
      ag_write_dbl(te->pe_tol, stream) != 0)
    return -1;
  return 0;
}

/* Reads a present flag and the curve: 0 with *crv null or a curve of the
 * dimension dim owned by te; -1 for another flag, a failed read or any
 * other object (which is deleted). */
static int read_curve(void *stream, int dim, AG_TEDGE *te, AG_CURVE **crv) {
  int present = 0;
  if (ag_read_int(&present, stream) != 0 || present < 0 || present > 1) return -1;
  if (!present) return 0;
  AG_OB *ob = ag_ob_read(stream);
  if (!ob) return -1;
  if (ob->rec != AG_ID_CURVE || ag_dim(ob) != dim) {
    ag_ob_delete(&ob);
    return -1;
  }
  *crv = static_cast<AG_CURVE *>(ob);
  (*crv)->owner = te;
  return 0;
}

static int te_read(void *stream, AG_OB *ob) {
  AG_TEDGE *te = Te(ob);
  te->next = te->prev = te;
  if (read_curve(stream, 3, te, &te->edge) != 0 || read_curve(stream, 2, te, &te->pedge) != 0)
    return -1;
  int revedge = 0, gcon = 0, mono = 0;
  double e_tol = 0.0, pe_tol = 0.0;
  if (ag_read_int(&revedge, stream) != 0 || ag_read_int(&gcon, stream) != 0 ||
      ag_read_int(&mono, stream) != 0 || ag_read_dbl(&e_tol, stream) != 0 ||
      ag_read_dbl(&pe_tol, stream) != 0)
    return -1;
  if (gcon < -2 || gcon > 3 || mono < 0 || mono > 1 || !(e_tol >= 0.0) || !(pe_tol >= 0.0))
    return -1;
  te->revedge = revedge;
  te->gcon = gcon;
  te->mono = mono;
  te->e_tol = e_tol;
  te->pe_tol = pe_tol;
  return 0;
}

/* ------------------------------------------------------------------------
 * Object slots and the class record
 * ------------------------------------------------------------------------ */

static AG_OB *te_next(AG_OB *ob) { return Te(ob)->next; }
static AG_OB *te_prev(AG_OB *ob) { return Te(ob)->prev; }
static AG_OB *te_owner(AG_OB *ob) { return Te(ob)->owner; }

static AG_OB *te_sub(AG_OB *ob, int i) {
  AG_TEDGE *te = Te(ob);
  switch (i) {
    case 0: return te->edge;
    case 1: return te->pedge;
    case 2: return te->twin;
    default: return nullptr;
  }
}

static int te_count(AG_OB *) { return 2; }

static long te_mem_size(AG_OB *ob) {
  AG_TEDGE *te = Te(ob);
  return (long)sizeof(AG_TEDGE) + ag_ob_size(te->edge) + ag_ob_size(te->pedge);
}

static AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_TEDGE";
  r.size = sizeof(AG_TEDGE);
  r.messages = &kMessages;
  r.ob.check = te_check;
  r.ob.compare = te_compare;
  r.ob.copy = te_copy;
  r.ob.new_ob = te_new;
  r.ob.delete_ob = te_delete;
  r.ob.print = te_print;
  r.ob.read = te_read;
  r.ob.write = te_write;
  r.ob.next = te_next;
  r.ob.prev = te_prev;
  r.ob.owner_of = te_owner;
  r.ob.sub_ob = te_sub;
  r.ob.count_sub = te_count;
  r.ob.mem_size = te_mem_size;
  ag_te_geo_slots(&r);
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_tedge(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB1;
  table[AG_ID_TEDGE] = &s_record;
}
