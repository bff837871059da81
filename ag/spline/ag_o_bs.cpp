/* ag_o_bs.cpp: the AG_SPLINE class module (id 11): the class record, the
 * check with its 31 messages, the compare with its 12, new, delete, print,
 * the stream form and the memory size.  The parameter slots are in
 * ag_o_bs_geo.cpp, building and copying in ag_bld_bs.cpp. */
#include <math.h>

#include "ag_bs_span.h"
#include "ag_o_bs.h"
#include "ag_o_text.h"
#include "ag_work.h"

static const char *const kCheckMessages[] = {
    "0: 31 (number of valid AG_SPLINE ag_check() messages)",
    "1: The AG_SPLINE object class record is corrupt.",
    "2: NULL ->node pointer",
    "3: NULL ->noden pointer",
    "4: dimension < 1",
    "5: degree < 1",
    "6: illegal number of spans",
    "7: illegal ->rat flag",
    "8: illegal ->form flag",
    "9: illegal ->ctype flag",
    "10: too few nodes to the left of ->node0",
    "11: too many nodes to the left of ->node0",
    "12: NULL ->node0->next pointer",
    "13: too few nodes to the right of ->node0",
    "14: ->noden incorrectly set",
    "15: too few nodes to the right of ->noden",
    "16: too many nodes to the right of ->noden",
    "17: illegal ->node pointer",
    "18: node has a NULL ->t pointer",
    "19: *bs->noden->t <= *bs->node0->t",
    "20: knot with multiplicity > degree",
    "21: knots descending or too close together",
    "22: node has NULL ->Pw pointer",
    "23: illegal non-positive weight",
    "24: non-positive denominator at ->node0->t",
    "25: non-positive denominator at ->noden->t",
    "26: non-positive denominator",
    "27: an incorrect ->form flag",
    "28: ->ctype = AG_POWER.. or AG_BEZIER.. but not a Bezier",
    "29: ->ctype = AG_C2_CUBIC but spline is not a cubic",
    "30: ->ctype != an allowed curve or spline type",
    "31: bspline is not G1 and has degree >= 2",
};
static const char *const kCompareMessages[] = {
    "0: 12 (number of valid AG_SPLINE ag_compare() messages)",
    "1: Different dimensions",
    "2: Different ->ctype flags",
    "3: Different ->form flags",
    "4: Different degrees",
    "5: Different number of spans",
    "6: Different ->rat flags",
    "7: Different domains",
    "8: Different knot values",
    "9: Different knot multiplicities",
    "10: Corrupt knot vector found",
    "11: Different control points",
    "12: Different bounding boxes",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

static int s_g1_check = 1;

void ag_bs_g1_check_off(void) { s_g1_check = 0; }
void ag_bs_g1_check_on(void) { s_g1_check = 1; }

static AG_SPLINE *Bs(AG_OB *ob) { return static_cast<AG_SPLINE *>(ob); }

/* The number of coordinates a control point holds. */
static int point_width(const AG_SPLINE *bs) { return bs->dim + (bs->rat ? 1 : 0); }

/* ------------------------------------------------------------------------
 * Check
 * ------------------------------------------------------------------------ */

/* Work vectors of the end evaluations up to this dimension stay on the
 * stack. */
#define AG_BS_CHECK_STACK 10

/* The node list's shape (tests 10 to 17); 0 or the failed test's number. */
static int check_shape(const AG_SPLINE *bs) {
  const int m = bs->m, n = bs->n;
  const AG_CNODE *x = bs->node0;
  for (int i = 0; i < m - 1; i++, x = x->prev)
    if (!x->prev) return 10;
  if (x->prev) return 11;
  if (!bs->node0->next) return 12;
  x = bs->node0;
  for (int i = 0; i < n; i++, x = x->next)
    if (!x->next) return 13;
  if (x != bs->noden) return 14;
  for (int i = 0; i < m - 1; i++, x = x->next)
    if (!x->next) return 15;
  if (x->next) return 16;
  if (bs->node) {
    const AG_CNODE *y = ag_bs_first_node(bs);
    while (y && y != bs->node) y = y->next;
    if (!y) return 17;
  }
  return 0;
}

/* The homogeneous weight of the curve at an end (the control points taken
 * as plain coordinates with the weight as one more), evaluated with the
 * cursor on the end span; false when it cannot be evaluated. */
static bool end_weight(AG_SPLINE *bs, int end, double *weight) {
  AG_WORK<double, AG_BS_CHECK_STACK> w((size_t)bs->dim + 1);
  if (!w.ok()) return false;
  AG_CNODE *saved = bs->node;
  bs->node = end ? bs->noden->prev : bs->node0;
  AG_CPOINT point = {nullptr, nullptr, w.p};
  const double t = end ? *bs->noden->t : *bs->node0->t;
  const int r = ag_eval_bs_homog(t, 0, bs, &point);
  bs->node = saved;
  *weight = w[(size_t)bs->dim];
  return r == 0;
}

/* Tests 20 to 26 over the runs of shared knots from the first node. */
static int check_runs(AG_SPLINE *bs) {
  const int m = bs->m;
  const AG_CNODE *first = ag_bs_first_node(bs);
  const double L = *bs->noden->t - *bs->node0->t;
  for (const AG_CNODE *x = first; x;) {
    int k = 1;
    while (x->next && x->next->t == x->t) x = x->next, k++;
    if (k > m) return 20;
    x = x->next;
  }
  for (const AG_CNODE *x = first; x && x->next; x = x->next)
    if (x->next->t != x->t && *x->next->t - *x->t <= ag_zero_10 * L) return 21;
  const int dim = bs->dim;
  for (const AG_CNODE *x = bs->node0; x; x = x->next)
    if (!x->Pw) return 22;
  if (bs->rat == 1) {
    for (const AG_CNODE *x = bs->node0; x; x = x->next)
      if (x->Pw[dim] <= 0.0) return 23;
  }
  if (bs->rat != -1) return 0;
  // Runs of full multiplicity: their last node's weight must be positive;
  // one ending at node0 or at the last node clamps that end.
  int start_clamped = 0, end_clamped = 0;
  for (const AG_CNODE *x = first; x;) {
    int k = 1;
    while (x->next && x->next->t == x->t) x = x->next, k++;
    if (k == m) {
      if (x == bs->node0) start_clamped = 1;
      if (!x->next) end_clamped = 1;
      if (x->Pw && x->Pw[dim] <= 0.0) return 26;
    }
    x = x->next;
  }
  double weight = 0.0;
  if (!start_clamped && (!end_weight(bs, 0, &weight) || weight <= 0.0)) return 24;
  if (!end_clamped && (!end_weight(bs, 1, &weight) || weight <= 0.0)) return 25;
  return 0;
}

static int ctype_allowed(int ctype) {
  return !(ctype > AG_BEZIER01 || (ctype >= 6 && ctype <= 9) ||
           (ctype >= 11 && ctype <= 100));
}

int ag_bs_check(AG_OB *ob) {
  AG_SPLINE *bs = Bs(ob);
  if (ag_class_verify(bs->rec, AG_ID_POB1, "AG_SPLINE", sizeof(AG_SPLINE))) return 1;
  if (!bs->node0) return 2;
  if (!bs->noden) return 3;
  if (bs->dim < 1) return 4;
  if (bs->m < 1) return 5;
  if (bs->n < 1) return 6;
  if (bs->rat < -1 || bs->rat > 1) return 7;
  if (bs->form < 0 || bs->form > 2) return 8;
  if (bs->ctype < 0 || bs->ctype > 255) return 9;
  if (const int shape = check_shape(bs)) return shape;
  for (const AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next)
    if (!x->t) return 18;
  if (*bs->noden->t <= *bs->node0->t) return 19;
  if (const int runs = check_runs(bs)) return runs;
  if (bs->form != 0 && ag_crv_form(bs, ag_zero_10, ag_zero_6) != bs->form) return 27;
  if (bs->ctype >= AG_POWER && bs->ctype <= AG_BEZIER01) {
    const int ctype = bs->ctype;
    bs->ctype = 0;
    const int bez = ag_bs_is_bez(bs);
    bs->ctype = ctype;
    if (!bez) return 28;
  }
  if (bs->ctype == AG_C2_CUBIC && bs->m != 3) return 29;
  if (!ctype_allowed(bs->ctype)) return 30;
  if (bs->m >= 2 && s_g1_check && !ag_ob_is_g1(bs)) return 31;
  return 0;
}

/* ------------------------------------------------------------------------
 * Compare
 * ------------------------------------------------------------------------ */

int ag_bs_compare(AG_OB *oa, AG_OB *ob) {
  const AG_SPLINE *a = Bs(oa), *b = Bs(ob);
  if (a->dim != b->dim) return 1;
  if (a->ctype != b->ctype) return 2;
  if (a->form != b->form) return 3;
  if (a->m != b->m) return 4;
  if (a->n != b->n) return 5;
  if (a->rat != b->rat) return 6;
  double da[2], db[2];
  if (ag_bs_domain(oa, da) < 0 || ag_bs_domain(ob, db) < 0) return 10;
  const double La = da[1] - da[0], Lb = db[1] - db[0];
  const double tol = fabs(1e-10 * (La > Lb ? La : Lb));
  if (fabs(La - Lb) > tol) return 7;
  const int count = 2 * a->m + a->n - 1;
  const AG_CNODE *x = ag_bs_first_node(a), *y = ag_bs_first_node(b);
  for (int i = 0; i < count && x && y; i++, x = x->next, y = y->next)
    if (!x->t || !y->t || fabs(*x->t - *y->t) > tol) return 8;
  x = ag_bs_first_node(a), y = ag_bs_first_node(b);
  for (int i = 0; i < count && x && y; i++, x = x->next, y = y->next)
    if (x->next && y->next && x->next->t == x->t && y->next->t != y->t) return 9;
  int na = 0, nb = 0;
  for (x = ag_bs_first_node(a); x && na <= count; x = x->next) na++;
  for (y = ag_bs_first_node(b); y && nb <= count; y = y->next) nb++;
  if (na != count || nb != count) return 10;
  const AG_MMBOX *box_a = ag_bs_box(Bs(oa)), *box_b = ag_bs_box(Bs(ob));
  const AG_MMBOX *box = box_a ? box_a : box_b;
  double D = 1.0;
  if (box) D = ag_v_dist2(box->min, box->max, a->dim);
  const double tol2 = ag_mach_eps * (D > 1.0 ? D : 1.0);
  const int w = point_width(a);
  x = a->node0, y = b->node0;
  for (int i = 0; i < a->m + a->n; i++, x = x->next, y = y->next) {
    if (!x || !y || !x->Pw || !y->Pw) return 11;
    if (ag_v_dist2(x->Pw, y->Pw, w) > tol2) return 11;
  }
  if (ag_box_compare(box_a, box_b, a->dim)) return 12;
  return 0;
}

/* ------------------------------------------------------------------------
 * New and delete
 * ------------------------------------------------------------------------ */

static AG_OB *bs_new(void) {
  AG_SPLINE *bs = (AG_SPLINE *)ag_mem_zalloc(sizeof(AG_SPLINE));
  if (!bs) return nullptr;
  bs->rec = AG_ID_SPLINE;
  bs->next = bs->prev = bs;
  return bs;
}

/* The parts go back in the reverse of the order the builders make them
 * (box, nodes, then what later calls add), so that the allocator's cache
 * hands them to the next spline in the order this one had them. */
int ag_bs_delete(AG_OB **ob) {
  AG_SPLINE *bs = Bs(*ob);
  ag_prop_free_all(&bs->prop);
  if (bs->next && bs->next != bs) bs->next->prev = bs->prev;
  if (bs->prev && bs->prev != bs) bs->prev->next = bs->next;
  ag_bs_span_index_drop(bs);
  ag_bs_db_nodes(bs);
  ag_db_mmbox(&bs->box, bs->dim);
  ag_bs_free_record(&bs);
  *ob = nullptr;
  return 0;
}

/* ------------------------------------------------------------------------
 * Print
 * ------------------------------------------------------------------------ */

static const char *ctype_name(int ctype) {
  switch (ctype) {
    case AG_LINE: return "LINE";
    case AG_PARABOLA: return "PARABOLA";
    case AG_CIRCLE: return "CIRCLE";
    case AG_ELLIPSE: return "ELLIPSE";
    case AG_HYPERBOLA: return "HYPERBOLA";
    case AG_C2_CUBIC: return "C2_CUBIC";
    default: return ag_o_basis_type_name(ctype);
  }
}

static void print_point(const double *Pw, int w) {
  ag_print_fmt("{");
  if (!Pw) {
    ag_print_fmt(" NULL ");
  } else {
    for (int i = 0; i < w; i++) ag_print_fmt(i + 1 < w ? " %g," : " %g ", Pw[i]);
  }
  ag_print_fmt("}");
}

int ag_bs_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_SPLINE *bs = Bs(ob);
  const int m = bs->m, n = bs->n, w = point_width(bs);
  ag_print_fmt("dimension: %d\n", bs->dim);
  ag_print_fmt("degree %d  spans %d\n", m, n);
  ag_print_fmt("->rat %d (%s", bs->rat, ag_o_rat_text(bs->rat));
  ag_print_fmt("B-spline type: %d (%s)\n", bs->ctype, ctype_name(bs->ctype));
  ag_print_fmt("->form %d  (%s", bs->form, ag_o_form_text(bs->form));
  ag_print_fmt("->prev " AG_ADDR_FMT "  ->next " AG_ADDR_FMT "\n", ag_addr(bs->prev),
               ag_addr(bs->next));
  if (level >= 2) ag_box_print(ag_bs_box(Bs(ob)), bs->dim);
  if (level == 1 || !bs->node0) return 0;
  const AG_CNODE *x = bs->node0;
  for (int i = 0; i < m - 1; i++) {
    if (!x->prev) {
      ag_print_fmt("This bspline data structure contains errors.\n");
      return -1;
    }
    x = x->prev;
  }
  ag_print_fmt("knot vector (multiplicity) value\n");
  const int count = 2 * m + n - 1;
  int done = 0, entries = 0;
  while (done < count) {
    if (!x || !x->t) {
      ag_print_fmt("Not enough knots\n");
      return -1;
    }
    int k = 1;
    while (done + k < count && x->next && x->next->t == x->t) x = x->next, k++;
    done += k;
    entries++;
    ag_print_fmt("(%d) %g", k, *x->t);
    ag_print_fmt(entries % 5 == 0 ? "\n" : "  ");
    x = x->next;
  }
  if (entries % 5 != 0) ag_print_fmt("\n");
  ag_print_fmt("\nControl points:");
  if (level == 2) {
    ag_print_fmt(" ");
    if (bs->node0->Pw)
      print_point(bs->node0->Pw, w);
    else
      ag_print_fmt("{ NULL!? }");
    ag_print_fmt(", ");
    if (m + n > 2) ag_print_fmt("... ( %d control points ) ..., ", m + n - 2);
    const AG_CNODE *last = bs->noden;
    for (int i = 0; i < m - 1 && last; i++) last = last->next;
    if (last && last->Pw)
      print_point(last->Pw, w);
    else
      ag_print_fmt("{ NULL!? }");
    ag_print_fmt("\n");
    return 0;
  }
  ag_print_fmt("\n\n");
  int index = 0;
  for (const AG_CNODE *y = bs->node0; y && index <= m + n; y = y->next, index++) {
    ag_print_fmt("%3d: ", index);
    print_point(y->Pw, w);
    ag_print_fmt("\n");
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Stream
 * ------------------------------------------------------------------------ */

int ag_bs_write(AG_OB *ob, void *stream) {
  const AG_SPLINE *bs = Bs(ob);
  const int m = bs->m, n = bs->n;
  if (bs->dim < 1 || m < 1 || n < 1 || bs->form < -1 || bs->form > 2 ||
      bs->rat < -1 || bs->rat > 1 || !bs->node0 || !bs->noden)
    return -1;
  const int fields[6] = {bs->dim, bs->form, bs->ctype, m, n, bs->rat};
  for (int f : fields)
    if (ag_write_int(f, stream) != 0) return -1;
  const int64_t count = 2 * (int64_t)m + n - 1;
  int64_t total = 0;
  for (const AG_CNODE *x = ag_bs_first_node(bs); total < count;) {
    if (!x || !x->t) return -1;
    int k = 1;
    while (total + k < count && x->next && x->next->t == x->t) x = x->next, k++;
    if (k > m || ag_write_int(k, stream) != 0 || ag_write_dbl(*x->t, stream) != 0)
      return -1;
    total += k;
    x = x->next;
  }
  const int w = point_width(bs);
  int64_t points = 0;
  for (const AG_CNODE *x = bs->node0; x; x = x->next, points++)
    if (!x->Pw || ag_write_dbls(x->Pw, w, stream) != 0) return -1;
  if (points != (int64_t)m + n) return -1;
  ag_box_write(ag_bs_box(Bs(ob)), bs->dim, stream);
  return 0;
}

/* Reads the runs of knots, appending their nodes: node0 stands on the
 * first node meanwhile so that a failed read frees what was made. */
static int read_knots(void *stream, AG_SPLINE *bs, int64_t count) {
  AG_CNODE *last = nullptr;
  for (int64_t total = 0; total < count;) {
    int k = 0;
    double value = 0.0;
    if (ag_read_int(&k, stream) != 0 || ag_read_dbl(&value, stream) != 0) return -1;
    if (k < 1 || k > bs->m || total + k > count) return -1;
    double *t = (double *)ag_mem_alloc(sizeof(double));
    if (!t) return -1;
    *t = value;
    for (int i = 0; i < k; i++) {
      AG_CNODE *node = ag_bld_node(nullptr, last, nullptr, t);
      if (!node) {
        if (i == 0) ag_mem_free(&t);
        return -1;
      }
      if (!bs->node0) bs->node0 = node;
      last = node;
    }
    total += k;
  }
  return 0;
}

int ag_bs_read(void *stream, AG_OB *ob) {
  AG_SPLINE *bs = Bs(ob);
  int fields[6];
  for (int &f : fields)
    if (ag_read_int(&f, stream) != 0) return -1;
  const int dim = fields[0], form = fields[1], ctype = fields[2], m = fields[3],
            n = fields[4], rat = fields[5];
  if (dim < 1 || dim > AG_BS_MAX_DIM || form < -1 || form > 2 || m < 1 ||
      m > AG_BS_MAX_DEGREE || n < 1 || n > AG_BS_MAX_SPANS || rat < -1 || rat > 1)
    return -1;
  bs->dim = dim;
  bs->form = form;
  bs->ctype = ctype;
  bs->m = m;
  bs->n = n;
  bs->rat = rat;
  if (read_knots(stream, bs, 2 * (int64_t)m + n - 1) != 0) return -1;
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < m - 1; i++) x = x->next;
  bs->node0 = bs->node = x;
  for (int i = 0; i < n; i++) x = x->next;
  bs->noden = x;
  const int w = point_width(bs);
  for (x = bs->node0; x; x = x->next) {
    x->Pw = (double *)ag_mem_alloc((size_t)w * sizeof(double));
    if (!x->Pw || ag_read_dbls(x->Pw, w, stream) != 0) return -1;
  }
  return ag_box_read_dim(stream, dim, &bs->box);
}

/* ------------------------------------------------------------------------
 * Memory size and the class record
 * ------------------------------------------------------------------------ */

long ag_bs_mem_size(AG_OB *ob) {
  const AG_SPLINE *bs = Bs(ob);
  long bytes = (long)sizeof(AG_SPLINE) + ag_box_bytes(bs->box, bs->dim);
  if (!bs->node0) return bytes;
  const long point = (long)point_width(bs) * (long)sizeof(double);
  bytes += ag_bs_pts_bytes(bs);
  for (const AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next) {
    bytes += (long)sizeof(AG_CNODE);
    if (x->t && (!x->next || x->next->t != x->t)) bytes += (long)sizeof(double);
    if (x->Pw && !ag_bs_pts_owns(bs, x->Pw)) bytes += point;
  }
  return bytes;
}

static AG_OB *bs_next(AG_OB *ob) { return Bs(ob)->next; }
static AG_OB *bs_prev(AG_OB *ob) { return Bs(ob)->prev; }
static int bs_count(AG_OB *ob) { return Bs(ob)->m + Bs(ob)->n; }

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_SPLINE";
  r.size = sizeof(AG_SPLINE);
  r.messages = &kMessages;
  r.ob.check = ag_bs_check;
  r.ob.compare = ag_bs_compare;
  r.ob.copy = ag_bs_copy_method;
  r.ob.new_ob = bs_new;
  r.ob.delete_ob = ag_bs_delete;
  r.ob.print = ag_bs_print;
  r.ob.read = ag_bs_read;
  r.ob.write = ag_bs_write;
  r.ob.next = bs_next;
  r.ob.prev = bs_prev;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = bs_count;
  r.ob.mem_size = ag_bs_mem_size;
  r.ob.visit = ag_bs_visit;
  r.gob.box_of = ag_bs_box_calc;
  r.gob.box_update = ag_bs_box_update;
  r.gob.box_get = ag_bs_box_get;
  r.gob.box_set = ag_bs_box_set;
  r.gob.dim = ag_bs_dim;
  r.gob.mirror = ag_bs_mirror;
  r.gob.scale = ag_bs_scale;
  r.gob.matrix = ag_bs_matrix;
  r.gob.translate = ag_bs_translate;
  r.pob.pt_param = ag_bs_pt_param;
  r.pob.pt_on = ag_bs_pt_on;
  r.pob.domain = ag_bs_domain;
  r.pob.nparam = 1;
  r.pob1.locate = ag_bs_param_locate;
  r.pob1.eval = ag_bs_eval_slot;
  r.pob1.nknots = ag_bs_nknots;
  r.pob1.knots = ag_bs_knots;
  r.pob1.split = ag_bs_split_slot;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_spline(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB1;
  table[AG_ID_SPLINE] = &s_record;
}
