/* ag_o_mvert.cpp: the AG_MESHVERTEX class (id 16): a mesh point, free or
 * lying on a one- or two-parameter object, with the array of the edges
 * that end at it; its builders, accessors and every class slot. */
#include <string.h>

#include "ag_mesh_int.h"

// Implements the mesh vertex: a 3D point with an array of the edges that end at it, optionally
// tied to a one- or two-parameter object. A tied vertex is a larger record under the same class
// id, and a nonzero type tells that the object and parameters are there. Builders evaluate the
// object or take a given point; later moves, transforms included, go through ag_mvert_set_pt,
// which raises flag on tied vertices. Edge arrays can hold null places after a copy or a read.
// Deleting a vertex deletes its edges but leaves the object it lies on alone.
static const char *const kCheckMessages[] = {
    "0: 23 (number of valid AG_MESHVERTEX ag_check() messages)",
    "1: class record is corrupt",
    "2: ->edgecnt is negative",
    "3: ->edgecnt is positive and ->edge array is NULL",
    "4: ->edgecnt is zero and ->edge is not NULL",
    "5: ->edgecnt is positive and ->edge[] is not an array of mesh edges",
    "6: neither ->edge[]->v[0] nor ->edge[]->v[1] equals vertex",
    "7: ->edge[] has multiply listed edges that are not loops",
    "8: ->edge[] is a loop that is not listed twice.",
    "9: ->prev is NULL",
    "10: ->next is NULL",
    "11: ->prev->next is not equal to vertex",
    "12: ->next->prev is not equal to vertex",
    "13: ->type == 1 and ->object is not a 1 parameter object",
    "14: ->type == 2 and ->object is not a 2 parameter object",
    "15: ->type > 2 is illegal",
    "16: ->type == 1 and ag_domain() failed",
    "17: ->type == 2 and ag_domain() failed",
    "18: ->on_seam = 1 or 2 but vertex is not on a seam",
    "19: ->singular = 1 but vertex not at a bottom singular point",
    "20: ->singular = 2 but vertex not at a right singular point",
    "21: ->singular = 3 but vertex not at a top singular point",
    "22: ->singular = 4 but vertex not at a left singular point",
    "23: illegal ->singular value",
};
// mvert_compare returns the position in this table of the first difference it meets.
static const char *const kCompareMessages[] = {
    "0: 7 (number of valid AG_MESHVERTEX ag_compare() messages)",
    "1: coordinates differ",
    "2: ->edgecnt values differ",
    "3: ->label values differ",
    "4: ->type values differ",
    "5: ->flag values differ",
    "6: ->on_seam values differ",
    "7: ->singular values differ",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* ------------------------------------------------------------------------
 * Builders and accessors
 * ------------------------------------------------------------------------ */

void ag_mvert_init(AG_MESHVERTEX *v) {
  v->rec = AG_ID_MESHVERTEX;
  v->next = v->prev = v;
  v->edge = nullptr;
  v->label = 0;
  v->edgecnt = 0;
  v->type = 0;
  v->singular = 0;
  v->on_seam = 0;
  v->flag = 0;
}

// A null point is allowed and leaves the vertex at the origin, where mvert_new put it.
AG_MESHVERTEX *ag_bld_mvert(const double *point) {
  AG_MESHVERTEX *v = ag_mvert_of(ag_ob_new(AG_ID_MESHVERTEX));
  if (v && point) ag_v_copy(point, v->coordinates, 3);
  return v;
}

/* A vertex with an object extension at the point P. */
static AG_MESHVERTEX_OB *new_on_object(AG_OB *object, int type,
                                       const double *P) {
  // The extended record is allocated directly, since the class's own constructor makes the smaller
  // plain one. The object is kept by pointer, so it must outlive its use through this vertex.
  AG_MESHVERTEX_OB *v =
      (AG_MESHVERTEX_OB *)ag_mem_zalloc(sizeof(AG_MESHVERTEX_OB));
  if (!v) return nullptr;
  ag_mvert_init(v);
  v->type = (unsigned)type;
  v->object = object;
  ag_v_copy(P, v->coordinates, 3);
  return v;
}

/* The second parameter of a vertex on a one-parameter object: t itself,
 * except on a trimmed edge, where it is the matching parameter of the
 * edge's pedge (asked with t negated on a reversed edge), or t when that
 * lookup fails. */
static double second_param(AG_OB *object, double t) {
  // For example, t = 0.3 on a reversed trimmed edge is looked up as -0.3.
  if (ag_type(object) != AG_ID_TEDGE) return t;
  AG_TEDGE *te = static_cast<AG_TEDGE *>(object);
  double s = t;
  if (ag_te_pcrv_params(te, te->revedge ? -t : t, &s, nullptr) != 0) return t;
  return s;
}

/* Objects of dimension 1 to 3 give vertex coordinates, the missing ones
 * zero. */
static int fits_vertex(AG_OB *object) {
  const int d = ag_dim(object);
  return d >= 1 && d <= 3;
}

// The point is evaluated before anything is allocated, so a failure leaves nothing to free. P
// starts as zeros, which gives a point from a two-dimensional object z = 0. Only a negative
// evaluation result counts as failure.
AG_MESHVERTEX *ag_bld_mvert_crv(AG_OB *object, double t) {
  double P[3] = {0, 0, 0};
  if (!fits_vertex(object) || ag_eval1_0(t, object, P) < 0) return nullptr;
  AG_MESHVERTEX_OB *v = new_on_object(object, 1, P);
  if (!v) return nullptr;
  v->param[0] = t;
  v->param[1] = second_param(object, t);
  return v;
}

// Works like ag_bld_mvert_crv but stores u and v as they are, with no lookup of a second
// parameter.
AG_MESHVERTEX *ag_bld_mvert_srf(AG_OB *object, double u, double v) {
  double P[3] = {0, 0, 0};
  if (!fits_vertex(object) || ag_eval2_0(u, v, object, P) < 0) return nullptr;
  AG_MESHVERTEX_OB *x = new_on_object(object, 2, P);
  if (!x) return nullptr;
  x->param[0] = u;
  x->param[1] = v;
  return x;
}

// Takes the point from the caller instead of evaluating the object, so P must hold three
// coordinates that match params. That type fits the object's class is not tested here; mvert_check
// reports a mismatch as 13 or 14.
AG_MESHVERTEX *ag_bld_mvert_ob_at(AG_OB *object, int type, const double *params,
                                  const double *P) {
  if ((type != 1 && type != 2) || !fits_vertex(object)) return nullptr;
  AG_MESHVERTEX_OB *x = new_on_object(object, type, P);
  if (!x) return nullptr;
  x->param[0] = params[0];
  // params[1] is read for type 2 alone, so a single number is enough for type 1.
  x->param[1] = type == 2 ? params[1] : second_param(object, params[0]);
  return x;
}

int ag_mvert_get_ob(const AG_MESHVERTEX *v, AG_OB **object, double *params) {
  // A vertex of type 0 was allocated without the extension, so reading an object from it would run
  // past its memory.
  if (!v || v->type == 0) return -1;
  const AG_MESHVERTEX_OB *x = ag_mvert_ext(v);
  if (object) *object = x->object;
  // Two numbers are written even for type 1, where the second is the one found by second_param;
  // the array must have room for both.
  if (params) {
    params[0] = x->param[0];
    params[1] = x->param[1];
  }
  return 0;
}

int ag_mvert_get_pt(const AG_MESHVERTEX *v, double *point) {
  if (!v || !point) return -1;
  ag_v_copy(v->coordinates, point, 3);
  return 0;
}

// A null point moves the vertex to the origin. The mirror, scale, matrix and translate slots all
// store their result through here.
int ag_mvert_set_pt(const double *point, AG_MESHVERTEX *v) {
  if (!v) return -1;
  if (point)
    ag_v_copy(point, v->coordinates, 3);
  else
    ag_v_set_zero(v->coordinates, 3);
  // The coordinates of a tied vertex have now been set apart from its object and parameters, and
  // flag records that.
  if (v->type != 0) v->flag = 1;
  return 0;
}

// Ties an already tied vertex to another object; a plain vertex is refused because its record has
// no room for one. Type may change between 1 and 2. The coordinates, flag, on_seam and singular
// keep their values, so the caller must see that they suit the new object.
int ag_mvert_set_ob(AG_OB *object, const double *params, AG_MESHVERTEX *v) {
  if (!object || !v || v->type == 0 || !params) return -1;
  // The type follows from the object's class, one-parameter classes being tried first; an object
  // of neither kind leaves the vertex unchanged.
  const int k = ag_is_a(object->rec, AG_ID_POB1)   ? 1
                : ag_is_a(object->rec, AG_ID_POB2) ? 2
                                                   : 0;
  if (k == 0) return -1;
  AG_MESHVERTEX_OB *x = ag_mvert_ext(v);
  x->type = (unsigned)k;
  x->object = object;
  x->param[0] = params[0];
  x->param[1] = k == 2 ? params[1] : second_param(object, params[0]);
  return 0;
}

/* ------------------------------------------------------------------------
 * Check and compare
 * ------------------------------------------------------------------------ */

/* How many entries of the vertex's array hold e. */
static unsigned times_listed(const AG_MESHVERTEX *v, const AG_MESHEDGE *e) {
  unsigned n = 0;
  for (unsigned i = 0; i < v->edgecnt; i++)
    if (v->edge[i] == e) n++;
  return n;
}

/* The message of the singular test of a vertex on its object, 0 when the
 * vertex may sit on a collapsed side there.  A trimmed edge qualifies only
 * when it has neither a 3D curve nor a twin (a singular edge of its face);
 * any other class but a surface never does.  On a surface the side must
 * collapse to one point, which the surface's side test decides. */
static int singular_message(const AG_MESHVERTEX *v) {
  const AG_OB *object = ag_mvert_ext(v)->object;
  // Singular values 1 to 4 map to messages 19 to 22, and to sides 0 to 3 in the surface test
  // below.
  const int failed = 18 + (int)v->singular;
  switch (ag_type(object)) {
    case AG_ID_SURFACE:
      return ag_srf_side_collapsed(static_cast<const AG_SURFACE *>(object), (int)v->singular - 1)
                 ? 0
                 : failed;
    case AG_ID_TEDGE: {
      AG_OB *te = const_cast<AG_OB *>(object);
      return ag_ob_get(te, 0) || ag_ob_get(te, 2) ? failed : 0;
    }
    default:
      return failed;
  }
}

static int object_messages(const AG_MESHVERTEX *v) {
  if (v->type == 3) return 15;
  AG_OB *object = ag_mvert_ext(v)->object;
  // Room for the two parameter ranges of a surface. The values are not used; only the success of
  // the call matters.
  double domain[4];
  if (v->type == 1) {
    if (!object || !ag_is_a(object->rec, AG_ID_POB1)) return 13;
    if (ag_domain(object, domain) < 0) return 16;
  } else {
    if (!object || !ag_is_a(object->rec, AG_ID_POB2)) return 14;
    if (ag_domain(object, domain) < 0) return 17;
  }
  // Tested first, so that singular_message sees values 1 to 4 alone and its message numbers stay
  // within the table.
  if (v->singular > 4) return 23;
  if (v->singular != 0) {
    const int r = singular_message(v);
    if (r) return r;
  }
  const int t = ag_type(object);
  // The object's class alone decides this test: only surfaces and trimmed edges are accepted under
  // a nonzero on_seam.
  if (v->on_seam != 0 && t != AG_ID_SURFACE && t != AG_ID_TEDGE) return 18;
  return 0;
}

static int mvert_check(AG_OB *ob) {
  const AG_MESHVERTEX *v = ag_mvert_of(ob);
  // The plain size is given for extended vertices too, as both share one class record.
  if (ag_class_verify(v->rec, AG_ID_GOB, "AG_MESHVERTEX", sizeof(AG_MESHVERTEX)))
    return 1;
  if (v->edgecnt > 0 && !v->edge) return 3;
  if (v->edgecnt == 0 && v->edge) return 4;
  // This form counts from the last entry down to 0 without the unsigned index wrapping, and does
  // nothing for an empty array.
  for (unsigned i = v->edgecnt; i-- > 0;) {
    const AG_MESHEDGE *e = v->edge[i];
    if (!e || !ag_is_a(e->rec, AG_ID_MESHEDGE)) return 5;
    if (e->vertex[0] != v && e->vertex[1] != v) return 6;
  }
  // A second pass, because it reads through entries that the first pass has proved to be mesh
  // edges. A loop edge starts and ends at this vertex and must be listed exactly twice; any other
  // edge must be listed once.
  for (unsigned i = v->edgecnt; i-- > 0;) {
    const AG_MESHEDGE *e = v->edge[i];
    const unsigned n = times_listed(v, e);
    const int loop = e->vertex[0] == e->vertex[1];
    if (!loop && n > 1) return 7;
    if (loop && n != 2) return 8;
  }
  if (!v->prev) return 9;
  if (!v->next) return 10;
  // The neighbours are followed only after both links have proved not to be null.
  if (v->prev->next != v) return 11;
  if (v->next->prev != v) return 12;
  return v->type == 0 ? 0 : object_messages(v);
}

// Compares the vertex's own values. Of the edges only the number counts, and neither the object
// nor the parameters are compared, so vertices on different objects can be equal.
static int mvert_compare(AG_OB *oa, AG_OB *ob) {
  const AG_MESHVERTEX *a = ag_mvert_of(oa), *b = ag_mvert_of(ob);
  if (!ag_v_eq_rel(a->coordinates, b->coordinates, 3)) return 1;
  if (a->edgecnt != b->edgecnt) return 2;
  if (a->label != b->label) return 3;
  if (a->type != b->type) return 4;
  if (a->flag != b->flag) return 5;
  if (a->on_seam != b->on_seam) return 6;
  if (a->singular != b->singular) return 7;
  return 0;
}

/* ------------------------------------------------------------------------
 * Life
 * ------------------------------------------------------------------------ */

static AG_OB *mvert_new(void) {
  AG_MESHVERTEX *v = (AG_MESHVERTEX *)ag_mem_zalloc(sizeof(AG_MESHVERTEX));
  if (v) ag_mvert_init(v);
  return v;
}

/* Gives a vertex an edge array of null entries for count edges: 0, or -1
 * when it cannot be allocated (the vertex keeps none). */
static int make_edge_array(AG_MESHVERTEX *v, unsigned count) {
  v->edgecnt = count;
  if (count == 0) return 0;
  // The capacity is rounded up to a whole number of steps; mvert_size repeats this rounding, so
  // the two must stay the same.
  const unsigned capacity = ag_mesh_round_up(count, AG_MVERT_EDGE_STEP);
  v->edge = ag_mesh_null_array<AG_MESHEDGE>(capacity);
  if (v->edge) return 0;
  // Resetting the count keeps the rule that a positive count comes with an array, which
  // mvert_check reports as 3 when broken.
  v->edgecnt = 0;
  return -1;
}

static AG_OB *mvert_copy(AG_OB *ob) {
  const AG_MESHVERTEX *v = ag_mvert_of(ob);
  AG_MESHVERTEX *c = nullptr;
  // A tied vertex is rebuilt from its object, which both vertices then share, and its second
  // parameter on a one-parameter object is looked up anew.
  if (v->type == 1)
    c = ag_bld_mvert_crv(ag_mvert_ext(v)->object, ag_mvert_ext(v)->param[0]);
  else if (v->type == 2)
    c = ag_bld_mvert_srf(ag_mvert_ext(v)->object, ag_mvert_ext(v)->param[0],
                         ag_mvert_ext(v)->param[1]);
  else
    c = ag_bld_mvert(v->coordinates);
  if (!c) return nullptr;
  c->label = v->label;
  c->flag = v->flag;
  c->on_seam = v->on_seam;
  c->singular = v->singular;
  // The copy gets as many edge places as the original, all null, so the counts compare equal
  // though no edge is shared. If the array cannot be had, the new vertex is deleted.
  if (make_edge_array(c, v->edgecnt) != 0) ag_ob_delete_as(&c);
  return c;
}

static int mvert_delete(AG_OB **ob) {
  AG_MESHVERTEX *v = ag_mvert_of(*ob);
  int result = 0;
  // Null places are counted before the next loop starts, because that loop makes nulls of its own
  // for repeated edges. They turn the result to -1 but do not stop the deletion.
  for (unsigned i = 0; i < v->edgecnt && v->edge; i++)
    if (!v->edge[i]) result = -1;
  // Each distinct edge once: a loop edge stands twice.  The edge's links to
  // this vertex are cut first, so that its delete leaves this array alone.
  for (unsigned i = 0; i < v->edgecnt && v->edge; i++) {
    AG_MESHEDGE *e = v->edge[i];
    if (!e) continue;
    // For a loop edge at places 0 and 3, place 3 is cleared while place 0 is handled, so the edge
    // is not deleted a second time.
    for (unsigned j = i + 1; j < v->edgecnt; j++)
      if (v->edge[j] == e) v->edge[j] = nullptr;
    // Both ends are tested separately, since a loop edge has this vertex at each of them.
    if (e->vertex[0] == v) e->vertex[0] = nullptr;
    if (e->vertex[1] == v) e->vertex[1] = nullptr;
    // A failed edge is remembered in the result, and the remaining edges and the vertex itself are
    // still released.
    if (ag_ob_delete_as(&e) != 0) result = -1;
  }
  ag_mem_free(&v->edge);
  ag_mesh_unlink(v);
  ag_mem_free(&v);
  *ob = nullptr;
  return result;
}

/* ------------------------------------------------------------------------
 * Print and stream
 * ------------------------------------------------------------------------ */

static void print_object(const AG_MESHVERTEX *v) {
  const AG_MESHVERTEX_OB *x = ag_mvert_ext(v);
  // The name can be null, for want of an object or of a class name, and is replaced below because
  // printing a null string with %s is undefined.
  const char *name = x->object ? ag_class_name(x->object->rec) : nullptr;
  ag_print_fmt("  object: " AG_ADDR_FMT " ( %s )  parameter: ( %g",
               ag_addr(x->object), name ? name : "NULL", x->param[0]);
  // Type 2 shows both parameters. For type 1 the second one is worth showing on a trimmed edge
  // alone, as elsewhere it merely repeats t.
  if (v->type == 2)
    ag_print_fmt(", %g", x->param[1]);
  else if (ag_type(x->object) == AG_ID_TEDGE)
    ag_print_fmt(" ) ( pedge parameter: %g", x->param[1]);
  ag_print_fmt(" )\n");
}

static void print_edges(const AG_MESHVERTEX *v) {
  ag_print_fmt("    {");
  if (!v->edge) {
    ag_print_fmt(" NULL ->edge[] array!");
  } else {
    for (unsigned i = 0; i < v->edgecnt; i++) {
      const AG_MESHEDGE *e = v->edge[i];
      if (!e) {
        ag_print_fmt(" ?NULL!");
        continue;
      }
      // A minus marks an edge that starts at this vertex and a plus one that ends here. The start
      // is tested first, so a loop edge shows a minus at both of its places. A question mark means
      // the edge does not name this vertex at all.
      const char sign = e->vertex[0] == v ? '-' : e->vertex[1] == v ? '+' : '?';
      if (e->label)
        ag_print_fmt(" %ce%d", sign, e->label);
      else
        ag_print_fmt(" %ce(" AG_ADDR_FMT ")", sign, ag_addr(e));
    }
  }
  ag_print_fmt(" }\n");
}

static int mvert_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_MESHVERTEX *v = ag_mvert_of(ob);
  ag_print_fmt("vertex label: %6u  pointer: " AG_ADDR_FMT "%s", (unsigned)v->label,
               ag_addr(v), v->flag ? " FLAG=1\n" : "\n");
  ag_print_fmt("  coordinates:    [ %g %g %g ]\n", v->coordinates[0],
               v->coordinates[1], v->coordinates[2]);
  if (v->type != 0) print_object(v);
  static const char *const kSingular[] = {
      nullptr,
      "  singular = 1: bottom singular point\n",
      "  singular = 2: right singular point\n",
      "  singular = 3: top singular point\n",
      "  singular = 4: left singular point\n",
  };
  // The range is tested before indexing because the table ends at 4; larger values get the line
  // below.
  if (v->singular >= 1 && v->singular <= 4)
    ag_print_fmt("%s", kSingular[v->singular]);
  else if (v->singular > 4)
    ag_print_fmt("  singular = ILLEGAL VALUE\n");
  static const char *const kSeam[] = {
      nullptr,
      "  on_seam = 1: possible double point\n",
      "  on_seam = 2: resolved double point\n",
      "  on_seam = ILLEGAL VALUE\n",
  };
  // on_seam indexes the table directly, so it must not exceed 3, the last entry.
  if (v->on_seam) ag_print_fmt("%s", kSeam[v->on_seam]);
  ag_print_fmt("  %d edges in vertex's ->edge[] array\n", (int)v->edgecnt);
  if (v->edgecnt) print_edges(v);
  return 0;
}

// Writes label, coordinates and edge count, in the order in which mvert_read takes them. Neither
// the edges nor the object, parameters, type and marks are streamed.
static int mvert_write(AG_OB *ob, void *stream) {
  const AG_MESHVERTEX *v = ag_mvert_of(ob);
  if (ag_write_int((int)v->label, stream) != 0 ||
      ag_write_dbls(v->coordinates, 3, stream) != 0 ||
      ag_write_int((int)v->edgecnt, stream) != 0)
    return -1;
  return 0;
}

static int mvert_read(void *stream, AG_OB *ob) {
  AG_MESHVERTEX *v = ag_mvert_of(ob);
  int label = 0, count = 0;
  // The coordinates are read straight into the vertex, so a failure at the count leaves them
  // changed while the label is still the old one.
  if (ag_read_int(&label, stream) != 0 ||
      ag_read_dbls(v->coordinates, 3, stream) != 0 ||
      ag_read_int(&count, stream) != 0)
    return -1;
  // The count comes from the stream and sets the size of an allocation, so it is bounded before
  // the cast to unsigned, which would turn -1 into a huge number.
  if (count < 0 || count > AG_MESH_COUNT_MAX) return -1;
  v->label = (uint32_t)label;
  // The array gets null places for the edges, to be filled later. The vertex must not have an
  // array yet, as its pointer is overwritten.
  return make_edge_array(v, (unsigned)count);
}

/* ------------------------------------------------------------------------
 * Ring, size and visit
 * ------------------------------------------------------------------------ */

static AG_OB *mvert_next(AG_OB *ob) { return ag_mvert_of(ob)->next; }
static AG_OB *mvert_prev(AG_OB *ob) { return ag_mvert_of(ob)->prev; }

static AG_OB *mvert_sub(AG_OB *ob, int i) {
  const AG_MESHVERTEX *v = ag_mvert_of(ob);
  return ag_mesh_entry(v->edge, v->edgecnt, i);
}

static int mvert_count(AG_OB *ob) { return (int)ag_mvert_of(ob)->edgecnt; }

static long mvert_size(AG_OB *ob) {
  const AG_MESHVERTEX *v = ag_mvert_of(ob);
  // The class record knows only the plain size, so the extension of a tied vertex is added here by
  // way of type.
  long bytes = v->type ? (long)sizeof(AG_MESHVERTEX_OB) : (long)sizeof(AG_MESHVERTEX);
  // The capacity is not stored, so it is derived again from the count.
  if (v->edge)
    bytes += (long)ag_mesh_round_up(v->edgecnt, AG_MVERT_EDGE_STEP) *
             (long)sizeof(AG_MESHEDGE *);
  return bytes;
}

/* The point through which isolated vertices are visited: made on the
 * first such visit and released at kernel stop. */
static AG_POINT *s_visit_point;
// One shared buffer serves all visits, so a point handed to a visitor holds its values only until
// the next isolated vertex.
static double s_visit_coords[3];

static int release_visit_point(void) {
  // The array must be detached before the delete, since static storage may not be freed.
  if (s_visit_point) s_visit_point->array = nullptr;  // static coordinates
  ag_ob_delete_as(&s_visit_point);
  return 0;
}

static AG_POINT *visit_point(void) {
  if (s_visit_point) return s_visit_point;
  AG_POINT *p = static_cast<AG_POINT *>(ag_ob_new(AG_ID_POINT));
  if (!p) return nullptr;
  // The release is registered before the static array is attached, so on failure the point can be
  // deleted as it is, with no detaching.
  if (ag_at_exit(release_visit_point) != 0) {
    ag_ob_delete_as(&p);
    return nullptr;
  }
  p->dim = 3;
  p->array = s_visit_coords;
  s_visit_point = p;
  return p;
}

static int mvert_visit(AG_OB *ob) {
  const AG_MESHVERTEX *v = ag_mvert_of(ob);
  // A vertex with edges is passed over with success; only an isolated one is visited, as a point.
  if (v->edgecnt) return 0;
  AG_POINT *p = visit_point();
  if (!p) return -1;
  ag_v_copy(v->coordinates, p->array, 3);
  return ag_ob_visit(p);
}

/* ------------------------------------------------------------------------
 * Geometric slots
 * ------------------------------------------------------------------------ */

static AG_MMBOX *mvert_box_of(AG_OB *) { return nullptr; }
// As no box is stored, setting one is refused; mvert_box_get answers from the coordinates.
static int mvert_box_set(AG_OB *, const double *, const double *) { return -1; }
static int mvert_dim(AG_OB *) { return 3; }

// The box of a point has no extent, so min and max receive the same values; either may be null.
static int mvert_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MESHVERTEX *v = ag_mvert_of(ob);
  if (min) ag_v_copy(v->coordinates, min, 3);
  if (max) ag_v_copy(v->coordinates, max, 3);
  return 0;
}

static int mvert_mirror(AG_OB *ob, const double *Q, const double *N) {
  AG_MESHVERTEX *v = ag_mvert_of(ob);
  double X[3];
  ag_v_copy(v->coordinates, X, 3);
  // Adds twice the signed distance to the plane along N, which must have unit length. With Q at
  // the origin, N = (0,0,1) and z = 3, the distance is -3, so -6 is added and z becomes -3.
  ag_v_inc_s(2.0 * ag_v_dot_diff(Q, X, N, 3), N, X, 3);
  return ag_mvert_set_pt(X, v);
}

static int mvert_scale(AG_OB *ob, const double *M, double s) {
  AG_MESHVERTEX *v = ag_mvert_of(ob);
  double X[3];
  // Scaling works on the offset from the centre M, which is added back afterwards: x = 5 about 2
  // with s = 3 gives 3 * 3 + 2 = 11.
  ag_v_sub(v->coordinates, M, X, 3);
  ag_v_scale_add(s, X, M, X, 3);
  return ag_mvert_set_pt(X, v);
}

static int mvert_matrix(AG_OB *ob, double **rows) {
  AG_MESHVERTEX *v = ag_mvert_of(ob);
  double X[3];
  const int r = ag_m_xform_pt(rows, v->coordinates, X, 3, 3);
  ag_mvert_set_pt(X, v);
  return r;
}

static int mvert_translate(AG_OB *ob, const double *d) {
  AG_MESHVERTEX *v = ag_mvert_of(ob);
  double X[3];
  ag_v_add(v->coordinates, d, X, 3);
  return ag_mvert_set_pt(X, v);
}

// The parameter slots stay null, since a vertex is a geometric object but has no parameters to
// evaluate over. The size given is that of the plain record, which mvert_new allocates.
static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_MESHVERTEX";
  r.size = sizeof(AG_MESHVERTEX);
  r.messages = &kMessages;
  r.ob.check = mvert_check;
  r.ob.compare = mvert_compare;
  r.ob.copy = mvert_copy;
  r.ob.new_ob = mvert_new;
  r.ob.delete_ob = mvert_delete;
  r.ob.print = mvert_print;
  r.ob.read = mvert_read;
  r.ob.write = mvert_write;
  r.ob.next = mvert_next;
  r.ob.prev = mvert_prev;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = mvert_sub;
  r.ob.count_sub = mvert_count;
  r.ob.mem_size = mvert_size;
  r.ob.visit = mvert_visit;
  r.gob.box_of = mvert_box_of;
  r.gob.box_update = ag_slot_zero;
  r.gob.box_get = mvert_box_get;
  r.gob.box_set = mvert_box_set;
  r.gob.dim = mvert_dim;
  r.gob.mirror = mvert_mirror;
  r.gob.scale = mvert_scale;
  r.gob.matrix = mvert_matrix;
  r.gob.translate = mvert_translate;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

// The record's address goes into the table, so it has to be static; its parent, the general
// geometric class, is filled in first.
void ag_reg_mvert(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  table[AG_ID_MESHVERTEX] = &s_record;
}
