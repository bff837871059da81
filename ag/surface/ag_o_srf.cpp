/* ag_o_srf.cpp: the AG_SURFACE class module (id 20): the class record, the
 * check with its 60 messages, the compare with its 20, new, delete, print,
 * the stream form, the memory size, boxes, domain and knots.  Evaluation,
 * transforms and knot skeletons are in ag_o_srf_geo.cpp. */
#include <math.h>

#include "ag_o_srf.h"
#include "ag_o_text.h"
#include "ag_work.h"

// The position of each text equals both the number it opens with and the code that ag_srf_check
// returns, so a new test goes at the end and entry 0 has to follow the new highest number.
static const char *const kCheckMessages[] = {
    "0: 60 (number of valid AG_SURFACE ag_check() messages)",
    "1: The AG_OB object class record is corrupt.",
    "2: ->node0 is NULL.",
    "3: ->noden is NULL.",
    "4: ->dim < 1.",
    "5: ->mu < 1.",
    "6: ->mv < 1.",
    "7: ->nu < 1.",
    "8: ->nv < 1.",
    "9: ->ratu < -1 or ->ratu > 1.",
    "10: ->ratv < -1 or ->ratv > 1.",
    "11: ->formu < 0 or ->formu > 2.",
    "12: ->formv < 0 or ->formv > 2.",
    "13: ->stype < 0 or ->stype > 255.",
    "14: ->poleu < 0 or ->poleu > 3.",
    "15: ->polev < 0 or ->polev > 3.",
    "16: Too few u nodes to the left of node0.",
    "17: Too many u nodes to the left of node0.",
    "18: Too few v nodes below node0.",
    "19: Too many v nodes below node0.",
    "20: Nodes below and left of node0 are a cartesian array.",
    "21: ->node0->u is NULL.",
    "22: ->noden->u is NULL.",
    "23: *->noden->u <= *->node0->u.",
    "24: node in bottom row has non-NULL ->vprev.",
    "25: node in bottom row has NULL ->u.",
    "26: node in bottom row has ->v != ->node0->v.",
    "27: Too few nodes in u direction.",
    "28: Too many nodes in u direction.",
    "29: u knot has multiplicity > ->mu.",
    "30: ->u != ->unext->u but (->unext->u - *->u) <= knot tol.",
    "31: ->node0->v is NULL.",
    "32: ->noden->v is NULL.",
    "33: *->noden->v <= *->node0->v.",
    "34: Node on left side has non-NULL ->uprev.",
    "35: Node on left side has NULL ->u.",
    "36: Node on left side has ->u != ->node0->u.",
    "37: Too few nodes in v direction.",
    "38: Too many nodes in v direction.",
    "39: v knot has multiplicity > ->mv.",
    "40: ->v != ->vnext->v but (->vnext->v - *->v) <= knot tol.",
    "41: ->u != ->vprev->u.",
    "42: ->v != ->uprev->v.",
    "43: nd->uprev->vnext != nd->vnext->uprev.",
    "44: nd->uprev->unext != nd.",
    "45: nd->vprev->vnext != nd.",
    "46: Too many nodes in u direction.",
    "47: Too many nodes in u direction.",
    "48: Node on top row has non->NULL ->vnext.",
    "49: NULL control point.",
    "50: Non-singular edge has coincident control points.",
    "51: Internal control points are coincident.",
    "52: ->stype = AG_POWER.. or AG_BEZIER.. but not a Bezier",
    "53: ->stype = AG_C2_CUBIC but surface is not a cubic",
    "54: ->stype = AG_POWER or AG_POWER01 - convert to bi-Bezier",
    "55: surface is not G1",
    "56: non-NULL node->Pw found left of node0 column",
    "57: non-NULL node->Pw found below node0 row",
    "58: poleu flag is wrong",
    "59: polev flag is wrong",
    "60: both poleu and polev are nonzero",
};
// Codes 2 to 13 follow the order of the field arrays in ag_srf_compare, which returns the array
// index plus 2; reordering either side alone would report the wrong field.
static const char *const kCompareMessages[] = {
    "0: 20 (number of valid AG_SURFACE ag_compare() messages)",
    "1: null snode",
    "2: dim mismatch",
    "3: stype mismatch",
    "4: degree (mu) problem",
    "5: degree (mv) problem",
    "6: number of spans (nu)",
    "7: number of spans (nv)",
    "8: ratu problem",
    "9: ratv problem",
    "10: formu problem",
    "11: formv problem",
    "12: poleu problem",
    "13: polev problem",
    "14: min-max box problem",
    "15: snode mismatch",
    "16: snode u list mismatch",
    "17: snode v list mismatch",
    "18: different control point values",
    "19: different u knot values",
    "20: different v knot values",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* ------------------------------------------------------------------------
 * Grid helpers shared by the surface modules
 * ------------------------------------------------------------------------ */

AG_SNODE *ag_srf_walk(AG_SNODE *x, int du, int dv) {
  // The u steps come first and the v steps second, and a walk that leaves the grid ends as null
  // instead of stopping at the edge. At most one loop per direction does work, since a positive du
  // is 0 by the time the negative loop tests it.
  for (; x && du > 0; du--) x = x->unext;
  for (; x && du < 0; du++) x = x->uprev;
  for (; x && dv > 0; dv--) x = x->vnext;
  for (; x && dv < 0; dv++) x = x->vprev;
  return x;
}

AG_SNODE *ag_srf_corner(const AG_SURFACE *srf) {
  // node0 sits mu - 1 columns and mv - 1 rows in from the lower left corner, so with degree 3 in
  // both directions this walks two nodes left and two down. The result is null without node0 or
  // when those nodes are absent.
  return srf->node0 ? ag_srf_walk(srf->node0, 1 - srf->mu, 1 - srf->mv) : nullptr;
}

// Ownership is told by pointer and not by value: neighbours with the same pointer share one
// double, while two doubles of equal value count as two runs and are both freed. The caller has to
// pass the true lower left corner, since doubles used only left of or below the start would be
// missed.
void ag_srf_free_grid(AG_SNODE *corner) {
  // Knot doubles first: along the bottom row each run frees its double at
  // its last node, then the same up the left column.  Every other node
  // shares these doubles, so nodes are then freed without their knots.
  for (AG_SNODE *x = corner; x; x = x->unext)
    if (!x->unext || x->unext->u != x->u) ag_mem_free(&x->u);
  // The left column meets every row once, and a row shares one v double, so this frees each v run
  // a single time. The corner's u is already gone here, but only v is looked at.
  for (AG_SNODE *x = corner; x; x = x->vnext)
    if (!x->vnext || x->vnext->v != x->v) ag_mem_free(&x->v);
  ag_srf_free_grid_nodes(corner);
}

unsigned long ag_snode_generation;

// Links the new node both ways with whichever of the four neighbours are given, replacing the back
// links those had. Pw, u and v are stored as pointers, so nodes of one run get the same double by
// passing the same address. When memory runs out the result is null and no neighbour has been
// changed.
AG_SNODE *ag_bld_snode(AG_SNODE *unext, AG_SNODE *uprev, AG_SNODE *vnext,
                       AG_SNODE *vprev, double *Pw, double *u, double *v) {
  AG_SNODE *x = (AG_SNODE *)ag_mem_alloc(sizeof(AG_SNODE));
  if (!x) return nullptr;
  // Told before the grid changes, just as ag_srf_read does before it fills in each Pw.
  ag_srf_grid_changed();
  *x = {unext, uprev, vnext, vprev, Pw, u, v};
  if (unext) unext->uprev = x;
  if (uprev) uprev->unext = x;
  if (vnext) vnext->vprev = x;
  if (vprev) vprev->vnext = x;
  return x;
}

/* ------------------------------------------------------------------------
 * Check
 * ------------------------------------------------------------------------ */

/* Tests 16 to 20: the knot-only nodes left of and below node0. */
static int check_corner(const AG_SURFACE *s) {
  // Exactly mu - 1 nodes must lie left of node0. With mu = 3 two uprev links have to exist and a
  // third must not; with mu = 1 the loop does not run and node0 itself must have no left
  // neighbour. The v direction below works the same way with mv.
  AG_SNODE *x = s->node0;
  for (int i = 0; i < s->mu - 1; i++, x = x->uprev)
    if (!x->uprev) return 16;
  if (x->uprev) return 17;
  x = s->node0;
  for (int j = 0; j < s->mv - 1; j++, x = x->vprev)
    if (!x->vprev) return 18;
  if (x->vprev) return 19;
  // Down then left and left then down must meet in the same node, and that node must be a true
  // corner. Later tests and ag_srf_free_grid start from it, so they need both routes to agree.
  AG_SNODE *a = ag_srf_walk(ag_srf_walk(s->node0, 0, 1 - s->mv), 1 - s->mu, 0);
  AG_SNODE *b = ag_srf_walk(ag_srf_walk(s->node0, 1 - s->mu, 0), 0, 1 - s->mv);
  if (!a || a->uprev || a->vprev || a != b) return 20;
  return 0;
}

/* One edge walk (the bottom row along = 1, the left column along = 0) with
 * its four tests and the count tests; codes are those of the bottom row
 * plus offset 10 for the column.  The 43/45 link test of the walk is the
 * predecessor test of each direction. */
static int check_edge(const AG_SNODE *corner, int count, int along) {
  // The count bounds the walk, so it ends even on a row linked into a ring. Knots are compared by
  // address: the whole bottom row has to share the corner's v double, and the whole left column
  // its u double.
  const AG_SNODE *prev = nullptr, *x = corner;
  for (int k = 0;; k++) {
    if (along) {
      if (x->vprev) return 24;
      if (!x->u) return 25;
      if (x->v != corner->v) return 26;
      if (prev && x->uprev != prev) return 43;
    } else {
      if (x->uprev) return 34;
      if (!x->u) return 35;
      if (x->u != corner->u) return 36;
      if (prev && x->vprev != prev) return 45;
    }
    const AG_SNODE *next = along ? x->unext : x->vnext;
    // The last expected node must have no successor. With count 7 that is k = 6: a further link
    // there gives 28 or 38, and a link missing at any smaller k gives 27 or 37.
    if (k == count - 1) return next ? (along ? 28 : 38) : 0;
    if (!next) return along ? 27 : 37;
    prev = x;
    x = next;
  }
}

/* Multiplicity and spacing of the knots along one edge (29/30 or 39/40);
 * null knots on the left column's v are caught by the interior tests. */
static int check_knots(const AG_SNODE *corner, int degree, double length,
                       int along) {
  // The tolerance grows with the domain length, so scaling the parameters does not change the
  // verdict. The caller has already made sure that this length is positive.
  const double tol = AG_SRF_KNOT_TOL * length;
  int run = 1;
  for (const AG_SNODE *x = corner; x;) {
    const AG_SNODE *next = along ? x->unext : x->vnext;
    if (!next) break;
    const double *a = along ? x->u : x->v, *b = along ? next->u : next->v;
    if (a == b) {
      // With degree 3, three neighbouring nodes may share a double; the fourth raises run to 4 and
      // fails.
      if (++run > degree) return along ? 29 : 39;
    } else {
      run = 1;
      // The difference is negative for falling knots, so this one test also enforces rising order.
      // Two separate doubles of equal value fail here too, because a repeated knot must share its
      // double.
      if (!a || !b || *b - *a <= tol) return along ? 30 : 40;
    }
    x = next;
  }
  return 0;
}

/* Tests 41 to 47 over every row above the bottom one. */
static int check_interior(const AG_SNODE *corner) {
  // Each row is walked in step with the row below it, starting from the left column that
  // check_edge has already verified. The bottom row has the right length, so by carrying it upward
  // every row gets that length, and every column ends up sharing the one u double of its bottom
  // node. ag_srf_free_grid relies on that sharing.
  for (const AG_SNODE *below_row = corner, *row = corner->vnext; row;
       below_row = row, row = row->vnext) {
    const AG_SNODE *left = row, *below = below_row;
    for (;;) {
      const AG_SNODE *x = left->unext, *b = below->unext;
      if (!x && !b) break;
      if (!b) return 46;
      if (!x) return 47;
      if (x->u != b->u) return 41;
      if (x->v != left->v) return 42;
      if (x->uprev != left) return 44;
      if (x->vprev != b) return 45;
      if (left->unext != x) return 44;
      // Rows are entered through the left column, so the upward links inside the grid have not
      // been followed until now. check_points and check_coincident climb from node0 along such
      // links and need them right.
      if (b->vnext != x) return 45;
      left = x;
      below = b;
    }
  }
  return 0;
}

/* Tests 48, 49, 56 and 57 over the whole grid. */
static int check_points(const AG_SURFACE *s, const AG_SNODE *corner) {
  // Needs the links already proved by the edge and interior tests, since the walks below do not
  // test for a missing node.
  const AG_SNODE *top = corner;
  while (top->vnext) top = top->vnext;
  for (const AG_SNODE *x = top; x; x = x->unext)
    if (x->vnext) return 48;
  // Going right and up from node0 covers the nu + mu by nv + mv nodes that carry control points;
  // the nodes left of or below node0 carry knots only.
  for (const AG_SNODE *row = s->node0; row; row = row->vnext)
    for (const AG_SNODE *x = row; x; x = x->unext)
      if (!x->Pw) return 49;
  if (s->mu > 1) {
    // This takes in the rows below node0 as well, so a stray point in the lower left block is
    // reported as 56 and not as 57.
    for (const AG_SNODE *row = corner; row; row = row->vnext) {
      const AG_SNODE *x = row;
      for (int i = 0; i < s->mu - 1; i++, x = x->unext)
        if (x->Pw) return 56;
    }
  }
  if (s->mv > 1) {
    const AG_SNODE *row = corner;
    for (int j = 0; j < s->mv - 1; j++, row = row->vnext)
      for (const AG_SNODE *x = row; x; x = x->unext)
        if (x->Pw) return 57;
  }
  return 0;
}

/* Test 51: every interior control point against its lower and left
 * neighbours, and in the last interior row (column) the upper (right) one;
 * the sides belong to test 50. */
static int check_coincident(const AG_SURFACE *s) {
  // Control points run from 0 to nu + mu - 1 in u, so the interior ends one before that. With mu =
  // 3 and nu = 2 there are five points, 0 to 4, and last_i is 3. With mu = nu = 1 last_i is 0 and
  // there is no interior to test.
  const int last_i = s->nu + s->mu - 2, last_j = s->nv + s->mv - 2;
  const AG_SNODE *row = s->node0->vnext;
  for (int j = 1; j <= last_j; j++, row = row->vnext) {
    const AG_SNODE *x = row->unext;
    for (int i = 1; i <= last_i; i++, x = x->unext) {
      // Only dim coordinates are compared, so the extra entry of a rational point plays no part.
      // Looking left and down is enough for most pairs, because the right and upper neighbours
      // make the same comparison when their own turn comes.
      if (ag_v_eq_rel(x->Pw, x->uprev->Pw, s->dim) ||
          ag_v_eq_rel(x->Pw, x->vprev->Pw, s->dim))
        return 51;
      if (j == last_j && ag_v_eq_rel(x->Pw, x->vnext->Pw, s->dim)) return 51;
      if (i == last_i && ag_v_eq_rel(x->Pw, x->unext->Pw, s->dim)) return 51;
    }
  }
  return 0;
}

/* Tests 58 and 59: the pole flags derived from the geometry.  A wrong
 * poleu puts both stored flags back, a wrong polev its own; equal flags
 * stay as derived. */
static int check_poles(AG_SURFACE *s) {
  // Saved first, because ag_srf_set_sing writes its result into the surface itself.
  const int poleu = s->poleu, polev = s->polev;
  ag_srf_set_sing(s);
  if (s->poleu != poleu) {
    s->poleu = poleu;
    s->polev = polev;
    return 58;
  }
  if (s->polev != polev) {
    s->polev = polev;
    return 59;
  }
  return 0;
}

// Returns the code of the first test that fails, or 0. The order matters: the counts and degrees
// are proved before the grid walks use them, and the links before the points are read. The surface
// is not strictly read-only here, since the pole flags and stype are overwritten for a while and
// put back, so no one else should read it meanwhile.
int ag_srf_check(AG_OB *ob) {
  AG_SURFACE *s = Srf(ob);
  if (ag_class_verify(s->rec, AG_ID_POB2, "AG_SURFACE", sizeof(AG_SURFACE))) return 1;
  // Tested ahead of the grid, so these two types are reported as 54 whatever state the nodes are
  // in, and they never reach the Bezier test near the end.
  if (s->stype == AG_POWER || s->stype == AG_POWER01) return 54;
  if (!s->node0) return 2;
  if (!s->noden) return 3;
  if (s->dim < 1) return 4;
  if (s->mu < 1) return 5;
  if (s->mv < 1) return 6;
  if (s->nu < 1) return 7;
  if (s->nv < 1) return 8;
  if (s->ratu < -1 || s->ratu > 1) return 9;
  if (s->ratv < -1 || s->ratv > 1) return 10;
  if (s->formu < 0 || s->formu > 2) return 11;
  if (s->formv < 0 || s->formv > 2) return 12;
  if (s->stype < 0 || s->stype > 255) return 13;
  if (s->poleu < 0 || s->poleu > 3) return 14;
  if (s->polev < 0 || s->polev > 3) return 15;
  if (s->poleu && s->polev) return 60;
  if (const int r = check_corner(s)) return r;
  if (!s->node0->u) return 21;
  if (!s->noden->u) return 22;
  if (*s->noden->u <= *s->node0->u) return 23;
  // check_corner has proved that this node exists, so it is used without a null test.
  const AG_SNODE *corner = ag_srf_corner(s);
  // There are mu - 1 nodes before node0, nu steps from node0 to noden and mu - 1 nodes after
  // noden. With mu = 3 and nu = 2 that makes 7 columns, with node0 at index 2 and noden at index
  // 4.
  const int cols = s->nu + 2 * s->mu - 1, rows = s->nv + 2 * s->mv - 1;
  if (const int r = check_edge(corner, cols, 1)) return r;
  if (const int r = check_knots(corner, s->mu, *s->noden->u - *s->node0->u, 1)) return r;
  if (!s->node0->v) return 31;
  if (!s->noden->v) return 32;
  if (*s->noden->v <= *s->node0->v) return 33;
  if (const int r = check_edge(corner, rows, 0)) return r;
  if (const int r = check_knots(corner, s->mv, *s->noden->v - *s->node0->v, 0)) return r;
  // Has to follow both edge walks, since it takes the bottom row and the left column as correct.
  if (const int r = check_interior(corner)) return r;
  if (const int r = check_points(s, corner)) return r;
  if (const int r = check_poles(s)) return r;
  for (int side = 0; side < 4; side++)
    if (ag_srf_side_sing_tol(s, side)) return 50;
  if (const int r = check_coincident(s)) return r;
  if (s->stype == AG_C2_CUBIC && (s->mu != 3 || s->mv != 3)) return 53;
  if (s->stype >= AG_POWER && s->stype <= AG_BEZIER01) {
    // The Bezier test without the type, which would answer for itself.
    const int stype = s->stype;
    s->stype = 0;
    const int bezier = ag_srf_is_bezier(s);
    s->stype = stype;
    if (!bezier) return 52;
  }
  // Tangent continuity is a property of normals, which only 3-D surfaces
  // have; the G1 test answers 0 for every other dimension.
  if (s->dim == 3 && !ag_ob_is_g1(s)) return 55;
  return 0;
}

/* ------------------------------------------------------------------------
 * Compare
 * ------------------------------------------------------------------------ */

static int eq1(const double *a, const double *b) { return ag_v_eq_rel(a, b, 1); }

// Returns 0 for equal surfaces, else the code of the first difference found. Two surfaces without
// a grid are equal whatever their other fields say. Knots are compared by value, not by how they
// share doubles, and the boxes and properties take no part.
int ag_srf_compare(AG_OB *oa, AG_OB *ob) {
  const AG_SURFACE *a = Srf(oa), *b = Srf(ob);
  if (!a->node0 && !b->node0) return 0;
  if (!a->node0 || !b->node0) return 1;
  const int fa[12] = {a->dim, a->stype, a->mu, a->mv, a->nu, a->nv,
                      a->ratu, a->ratv, a->formu, a->formv, a->poleu, a->polev};
  const int fb[12] = {b->dim, b->stype, b->mu, b->mv, b->nu, b->nv,
                      b->ratu, b->ratv, b->formu, b->formv, b->poleu, b->polev};
  // Index 0 (dim) gives 2 and index 11 (polev) gives 13. Passing this loop also means that both
  // surfaces agree on dim, ratu and ratv, so the point width taken from a below fits b as well.
  for (int k = 0; k < 12; k++)
    if (fa[k] != fb[k]) return k + 2;
  const AG_SNODE *ra = ag_srf_corner(a), *rb = ag_srf_corner(b);
  if (!ra || !rb) return 1;
  const int w = ag_srf_width(a);
  for (; ra && rb; ra = ra->vnext, rb = rb->vnext) {
    const AG_SNODE *x = ra, *y = rb;
    for (; x && y; x = x->unext, y = y->unext) {
      // Differs when just one of the two has a point. Nodes left of or below node0 normally have
      // none on either side and go on to the knot tests.
      if (!x->Pw != !y->Pw) return 18;
      if (x->Pw && !ag_v_eq_rel(x->Pw, y->Pw, w)) return 18;
      if (!x->u || !y->u) return 19;
      if (!x->v || !y->v) return 20;
      if (!eq1(x->u, y->u)) return 19;
      if (!eq1(x->v, y->v)) return 20;
    }
    // One row ended before the other. A different number of rows shows only after the outer loop,
    // as 17.
    if (x || y) return 16;
  }
  if (ra || rb) return 17;
  return 0;
}

/* ------------------------------------------------------------------------
 * New and delete
 * ------------------------------------------------------------------------ */

/* The copy slot: a new record (ag_srf_copy into no target). */
static AG_OB *srf_copy(AG_OB *ob) { return ag_srf_copy(Srf(ob), nullptr); }

// The zeroed record has no grid, box or properties, and only the class id is set. Its dim and
// degrees are 0, so it does not pass ag_srf_check until it is filled, for example by ag_srf_read.
static AG_OB *srf_new(void) {
  AG_SURFACE *s = (AG_SURFACE *)ag_mem_zalloc(sizeof(AG_SURFACE));
  if (s) s->rec = AG_ID_SURFACE;
  return s;
}

int ag_srf_delete(AG_OB **ob) {
  AG_SURFACE *s = Srf(*ob);
  // The box goes while dim is still at hand, as its release needs the dimension.
  ag_db_mmbox(&s->box, s->dim);
  ag_prop_free_all(&s->prop);
  // The corner is found from node0, mu and mv, so these must still describe the grid; the node
  // pointers are cleared only afterwards.
  ag_srf_free_grid(ag_srf_corner(s));
  s->node0 = s->noden = s->node = nullptr;
  // This frees through the local pointer, so the caller's handle has to be cleared separately.
  ag_mem_free(&s);
  *ob = nullptr;
  return 0;
}

/* ------------------------------------------------------------------------
 * Print
 * ------------------------------------------------------------------------ */

static const char *stype_name(int stype) {
  // Types without a case here are passed on to ag_o_basis_type_name.
  switch (stype) {
    case AG_SRF_PLANE: return "PLANE";
    case AG_SRF_CYLINDER: return "CYLINDER";
    case AG_SRF_CONE: return "CONE";
    case AG_SRF_SPHERE: return "SPHERE";
    case AG_SRF_TORUS: return "TORUS";
    case AG_SRF_REV: return "SRF_REV";
    case AG_SRF_TAB_CYL: return "SRF_TAB_CYL";
    case AG_SRF_RULED: return "SRF_RULED";
    case AG_SRF_GEN_QUAD: return "SRF_GEN_QUAD";
    case AG_C2_CUBIC: return "SRF_C2_CUBIC";
    case AG_SRF_PLNQUAD: return "PLNQUAD";
    case AG_SRF_TRISRF: return "TRISRF";
    default: return ag_o_basis_type_name(stype);
  }
}

// The value works as two bits: 1 for the edge at the minimum, 2 for the edge at the maximum, and 3
// for both. Each text closes the parenthesis that the caller's format has opened and ends the
// line.
static const char *pole_text(int pole, int in_u) {
  static const char *const u_texts[] = {
      "umin and umax edges nonsingular)\n", "umin edge singular)\n",
      "umax edge singular)\n", "umin and umax edges singular)\n"};
  static const char *const v_texts[] = {
      "vmin and vmax edges nonsingular)\n", "vmin edge singular)\n",
      "vmax edge singular)\n", "vmin and vmax edges singular)\n"};
  // Keeps a bad flag from indexing past the four texts, since printing does not require a surface
  // that passed ag_srf_check.
  if (pole < 0 || pole > 3) return "Illegal value)\n";
  return in_u ? u_texts[pole] : v_texts[pole];
}

/* The knot vector along one edge from the corner: 0, or -1 after the
 * "Not enough" text when the edge is short. */
static int print_knots(const AG_SNODE *corner, int count, int along) {
  ag_print_fmt(along ? "u knot vector (multiplicity) value\n"
                     : "v knot vector (multiplicity) value\n");
  // done counts nodes and entries counts printed runs. For the 7 nodes 0 0 0 1 2 2 2 three entries
  // come out: (3) 0, (1) 1 and (3) 2.
  int done = 0, entries = 0;
  const AG_SNODE *x = corner;
  while (done < count) {
    const double *t = x ? (along ? x->u : x->v) : nullptr;
    if (!t) {
      ag_print_fmt(along ? "Not enough u knots\n" : "Not enough v knots\n");
      return -1;
    }
    int k = 1;
    for (;;) {
      const AG_SNODE *next = along ? x->unext : x->vnext;
      // A run ends at a different double or when the expected count is reached, so extra nodes at
      // the end of a longer edge are not printed.
      if (done + k >= count || !next || (along ? next->u : next->v) != t) break;
      x = next;
      k++;
    }
    done += k;
    entries++;
    ag_print_fmt("(%d) %g", k, *t);
    ag_print_fmt(entries % 5 == 0 ? "\n" : "   ");
    x = along ? x->unext : x->vnext;
  }
  // A full line of five has already been ended in the loop.
  if (entries % 5 != 0) ag_print_fmt("\n");
  return 0;
}

// Rows are printed from the top down, with one text line per coordinate, so a control point reads
// downward under its index pair. The index heading and the number format both take 12 characters,
// which keeps the columns aligned. A missing point prints as zeros.
static void print_points(const AG_SURFACE *s) {
  ag_print_fmt("\nControl points\n\n");
  const int w = ag_srf_width(s), ncol = s->nu + s->mu;
  int row_no = s->nv + s->mv - 1;
  for (const AG_SNODE *row = ag_srf_walk(s->node0, 0, row_no); row && row_no >= 0;
       row = row->vprev, row_no--) {
    for (int i = 0; i < ncol; i++) ag_print_fmt("(%3d,%3d )  ", i, row_no);
    ag_print_fmt("\n");
    for (int c = 0; c < w; c++) {
      const AG_SNODE *x = row;
      for (int i = 0; i < ncol && x; i++, x = x->unext)
        ag_print_fmt("%10g  ", x->Pw ? x->Pw[c] : 0.0);
      ag_print_fmt("\n");
    }
    ag_print_fmt("\n");
  }
}

// Level 0 prints nothing, 1 the scalar fields, 2 adds the box and both knot vectors, and 3 or more
// the control points. Level 1 never follows a node pointer, so it also works on a surface with a
// broken grid; deeper levels return -1 when the corner or a knot is missing.
int ag_srf_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_SURFACE *s = Srf(ob);
  ag_print_fmt("dimension: %d\n", s->dim);
  ag_print_fmt("u degree %d  u spans %d\n", s->mu, s->nu);
  ag_print_fmt("v degree %d  v spans %d\n", s->mv, s->nv);
  ag_print_fmt("->ratu  %d  (%s", s->ratu, ag_o_rat_text(s->ratu));
  ag_print_fmt("->ratv  %d  (%s", s->ratv, ag_o_rat_text(s->ratv));
  ag_print_fmt("surface type: %d (%s)\n", s->stype, stype_name(s->stype));
  ag_print_fmt("->formu %d  (%s", s->formu, ag_o_form_text(s->formu));
  ag_print_fmt("->formv %d  (%s", s->formv, ag_o_form_text(s->formv));
  ag_print_fmt("->poleu %d  (%s", s->poleu, pole_text(s->poleu, 1));
  ag_print_fmt("->polev %d  (%s", s->polev, pole_text(s->polev, 0));
  if (level == 1) return 0;
  ag_box_print(s->box, s->dim);
  if (!s->node0) return 0;
  const AG_SNODE *corner = ag_srf_corner(s);
  if (!corner) {
    ag_print_fmt("This surface data structure contains errors.\n");
    return -1;
  }
  if (print_knots(corner, s->nu + 2 * s->mu - 1, 1) != 0) return -1;
  if (print_knots(corner, s->nv + 2 * s->mv - 1, 0) != 0) return -1;
  if (level >= 3) print_points(s);
  return 0;
}

/* ------------------------------------------------------------------------
 * Stream
 * ------------------------------------------------------------------------ */

/* Writes the knot runs along one edge from its first node: 0, or -1 for a
 * missing knot, a run longer than the degree or a short edge. */
static int write_knots(const AG_SNODE *first, int degree, int64_t count, int along,
                       void *stream) {
  // Each run goes out as its multiplicity and then its value, so 0 0 0 1 2 2 2 becomes the pairs 3
  // 0, 1 1, 3 2. Whatever was written before a failure stays in the stream.
  int64_t total = 0;
  for (const AG_SNODE *x = first; total < count;) {
    const double *t = x ? (along ? x->u : x->v) : nullptr;
    if (!t) return -1;
    int k = 1;
    for (;;) {
      const AG_SNODE *next = along ? x->unext : x->vnext;
      if (total + k >= count || !next || (along ? next->u : next->v) != t) break;
      x = next;
      k++;
    }
    // A run longer than the degree is refused because read_runs would not accept it.
    if (k > degree || ag_write_int(k, stream) != 0 || ag_write_dbl(*t, stream) != 0)
      return -1;
    total += k;
    x = along ? x->unext : x->vnext;
  }
  return 0;
}

// The order in the stream is the twelve fields, the u runs, the v runs, the control points row by
// row from node0 upward, and the box. ag_srf_read takes them in the same order, so both functions
// have to change together.
int ag_srf_write(AG_OB *ob, void *stream) {
  const AG_SURFACE *s = Srf(ob);
  if (s->dim < 1 || s->formu < -1 || s->formu > 2 || s->formv < -1 || s->formv > 2 ||
      s->mu < 1 || s->mv < 1 || s->nu < 1 || s->nv < 1 || s->ratu < -1 || s->ratu > 1 ||
      s->ratv < -1 || s->ratv > 1 || s->poleu < 0 || s->poleu > 3 || s->polev < 0 ||
      s->polev > 3 || !s->node0 || !s->noden)
    return -1;
  // These positions are the indices of f in ag_srf_read, and they differ from the order used in
  // ag_srf_compare.
  const int fields[12] = {s->dim, s->formu, s->formv, s->stype, s->mu,   s->mv,
                          s->nu,  s->nv,    s->ratu,  s->ratv,  s->poleu, s->polev};
  for (int f : fields)
    if (ag_write_int(f, stream) != 0) return -1;
  // Both walks start at node0 and stay in its own row and column. That serves as well as the outer
  // edges, because all nodes of a column share u and all nodes of a row share v.
  const AG_SNODE *left = s->node0, *bottom = s->node0;
  while (left->uprev) left = left->uprev;
  while (bottom->vprev) bottom = bottom->vprev;
  // The cast comes before the doubling, so a huge degree cannot overflow int here; nothing above
  // sets an upper limit on the degrees.
  if (write_knots(left, s->mu, 2 * (int64_t)s->mu + s->nu - 1, 1, stream) != 0 ||
      write_knots(bottom, s->mv, 2 * (int64_t)s->mv + s->nv - 1, 0, stream) != 0)
    return -1;
  const int w = ag_srf_width(s);
  const AG_SNODE *row = s->node0;
  for (int j = 0; j < s->nv + s->mv; j++, row = row->vnext) {
    if (!row) return -1;
    const AG_SNODE *x = row;
    for (int i = 0; i < s->nu + s->mu; i++, x = x->unext)
      if (!x || !x->Pw || ag_write_dbls(x->Pw, w, stream) != 0) return -1;
  }
  return ag_box_write(s->box, s->dim, stream);
}

/* The knots of one direction as read: the double of every node index
 * (the indices of one run share it) and how many indices are filled. */
struct KnotRuns {
  // Entries past filled are still null, so a direction that was only partly read can be released
  // by free_runs.
  double **at = nullptr;
  int64_t filled = 0;
};

static void free_runs(KnotRuns *r) {
  // Frees each double at the last index of its run, comparing the pointers before the free. For a
  // direction that was never read, filled is 0 and the loop does nothing.
  for (int64_t k = 0; k < r->filled; k++)
    if (k + 1 == r->filled || r->at[k + 1] != r->at[k]) ag_mem_free(&r->at[k]);
  ag_mem_free(&r->at);
  r->filled = 0;
}

/* Reads runs until their multiplicities add up to count: each 1..degree,
 * each value finite and above the one before.  0 or -1. */
static int read_runs(void *stream, int degree, int64_t count, KnotRuns *r) {
  // On failure the doubles read so far stay in r, and the caller has to release them with
  // free_runs. The caller has also limited count before this allocation.
  r->at = (double **)ag_mem_zalloc((size_t)count * sizeof(double *));
  if (!r->at) return -1;
  while (r->filled < count) {
    int k = 0;
    double value = 0.0;
    if (ag_read_int(&k, stream) != 0 || ag_read_dbl(&value, stream) != 0) return -1;
    // Keeps the filling loop inside the array. With count 7 and 4 indices filled, a multiplicity
    // of 3 ends exactly at 7, while 4 would pass the end and is refused.
    if (k < 1 || k > degree || r->filled + k > count || !isfinite(value)) return -1;
    if (r->filled > 0 && !(value > *r->at[r->filled - 1])) return -1;
    double *t = (double *)ag_mem_alloc(sizeof(double));
    if (!t) return -1;
    *t = value;
    for (int i = 0; i < k; i++) r->at[r->filled++] = t;
  }
  return 0;
}

// Meant for a surface without a grid or box, such as one from srf_new, because the old pointers
// are replaced and not freed. The scalar fields are set early, but node0, noden, node and box only
// once everything has been read, so a failure leaves those four as they were.
int ag_srf_read(void *stream, AG_OB *ob) {
  AG_SURFACE *s = Srf(ob);
  int f[12];
  for (int &x : f)
    if (ag_read_int(&x, stream) != 0) return -1;
  const int dim = f[0], formu = f[1], formv = f[2], mu = f[4], mv = f[5], nu = f[6],
            nv = f[7], ratu = f[8], ratv = f[9], poleu = f[10], polev = f[11];
  if (dim < 1 || dim > AG_SRF_MAX_DIM || formu < 0 || formu > 2 || formv < 0 ||
      formv > 2 || mu < 1 || mu > AG_SRF_MAX_DEGREE || mv < 1 || mv > AG_SRF_MAX_DEGREE ||
      nu < 1 || nv < 1 || ratu < -1 || ratu > 1 || ratv < -1 || ratv > 1 || poleu < 0 ||
      poleu > 3 || polev < 0 || polev > 3)
    return -1;
  // Computed in 64 bits, since nu and nv come from the stream with no upper limit of their own.
  const int64_t cols = (int64_t)nu + 2 * (int64_t)mu - 1;
  const int64_t rows = (int64_t)nv + 2 * (int64_t)mv - 1;
  // A rational surface stores one more double per point, whichever direction is rational: dim 3
  // with ratu = 1 gives 4. This has to agree with the width that ag_srf_write uses.
  const int w = dim + ((ratu || ratv) ? 1 : 0);
  // The node limit is tested first for a reason: the control points are never more than the nodes,
  // so once it holds, the product multiplied by w in the second test is already bounded.
  if (cols * rows > AG_SRF_MAX_NODES ||
      ((int64_t)nu + mu) * ((int64_t)nv + mv) * w > AG_SRF_MAX_DOUBLES)
    return -1;
  s->dim = dim;
  s->formu = formu;
  s->formv = formv;
  s->stype = f[3];
  s->mu = mu;
  s->mv = mv;
  s->nu = nu;
  s->nv = nv;
  s->ratu = ratu;
  s->ratv = ratv;
  s->poleu = poleu;
  s->polev = polev;
  KnotRuns ur, vr;
  AG_SNODE *corner = nullptr;
  if (read_runs(stream, mu, cols, &ur) != 0 || read_runs(stream, mv, rows, &vr) != 0 ||
      !(corner = ag_srf_bld_grid((int)cols, (int)rows, mu, mv, 0, ur.at, vr.at))) {
    // Without a finished grid the knot doubles still belong to ur and vr, so they are freed from
    // there. If the u runs failed, vr was never filled and has no doubles to free.
    free_runs(&ur);
    free_runs(&vr);
    return -1;
  }
  // The grid owns the knot doubles now.
  ag_mem_free(&ur.at);
  ag_mem_free(&vr.at);
  // The reverse of the walk in ag_srf_corner, so that function finds this same corner again later.
  AG_SNODE *node0 = ag_srf_walk(corner, mu - 1, mv - 1);
  AG_SNODE *row = node0;
  for (int j = 0; j < nv + mv; j++, row = row->vnext) {
    AG_SNODE *x = row;
    for (int i = 0; i < nu + mu; i++, x = x->unext) {
      ag_srf_grid_changed();
      x->Pw = (double *)ag_mem_alloc((size_t)w * sizeof(double));
      if (!x->Pw || ag_read_dbls(x->Pw, w, stream) != 0) {
        // From here on the grid owns the knots, so freeing it from the corner releases them too,
        // and free_runs must not be used any more.
        ag_srf_free_grid(corner);
        return -1;
      }
    }
  }
  AG_MMBOX *box = nullptr;
  if (ag_box_read_dim(stream, dim, &box) != 0) {
    ag_srf_free_grid(corner);
    return -1;
  }
  s->box = box;
  s->node0 = s->node = node0;
  // nu and nv count node steps, repeated knots included, so noden lies exactly that far from
  // node0.
  s->noden = ag_srf_walk(node0, nu, nv);
  return 0;
}

/* ------------------------------------------------------------------------
 * Memory size
 * ------------------------------------------------------------------------ */

long ag_srf_mem_size(AG_OB *ob) {
  const AG_SURFACE *s = Srf(ob);
  long bytes = (long)sizeof(AG_SURFACE) + ag_box_bytes(s->box, s->dim);
  const long point = (long)ag_srf_width(s) * (long)sizeof(double);
  // Without a grid the corner is null, and only the record and the box are counted.
  for (const AG_SNODE *row = ag_srf_corner(s); row; row = row->vnext) {
    for (const AG_SNODE *x = row; x; x = x->unext) {
      bytes += (long)sizeof(AG_SNODE);
      if (!x->uprev || x->uprev->u != x->u) bytes += (long)sizeof(double);
      if (!x->vprev || x->vprev->v != x->v) bytes += (long)sizeof(double);
      if (x->Pw) bytes += point;
    }
  }
  return bytes;
}

/* ------------------------------------------------------------------------
 * Boxes, dimension, domain and knots
 * ------------------------------------------------------------------------ */

/* The kept box when it is not empty; a missing or empty one is computed
 * from the control net first (which drops the cached properties, as every
 * box recomputation does).  Null when no box can be had. */
static AG_MMBOX *srf_box_of(AG_OB *ob) {
  AG_SURFACE *s = Srf(ob);
  if (s->dim < 1) return nullptr;
  // Emptiness is judged by the first coordinate alone: max[0] below min[0] means empty.
  if (s->box && s->box->max[0] >= s->box->min[0]) return s->box;
  if (ag_srf_box(s) != 0 || s->box->max[0] < s->box->min[0]) return nullptr;
  return s->box;
}

// Computes nothing itself. The box is only emptied, and the next srf_box_of builds it again; a
// surface without a box needs no mark, since srf_box_of computes a missing one as well.
static int srf_box_update(AG_OB *ob) {
  AG_SURFACE *s = Srf(ob);
  if (s->box) ag_box_empty(s->box);
  return 0;
}

// Copies dim doubles into each array that is given; either may be null. Asking can trigger a
// recomputation, and when no box can be had neither array is written.
static int srf_box_get(AG_OB *ob, double *min, double *max) {
  const AG_MMBOX *box = srf_box_of(ob);
  if (!box) return -1;
  const int d = Srf(ob)->dim;
  if (min) ag_v_copy(box->min, min, d);
  if (max) ag_v_copy(box->max, max, d);
  return 0;
}

// Creates the box if there is none and stores the given sides without comparing them to the
// control net. srf_box_of then returns these values for as long as max[0] is not below min[0].
static int srf_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_SURFACE *s = Srf(ob);
  if (!s->box && !(s->box = ag_bld_mmbox(s->dim))) return -1;
  if (min) ag_v_copy(min, s->box->min, s->dim);
  if (max) ag_v_copy(max, s->box->max, s->dim);
  return 0;
}

static int srf_dim(AG_OB *ob) { return Srf(ob)->dim; }

// Both minima come before both maxima: u from 0 to 2 and v from 0 to 1 give 0, 0, 2, 1. srf_locate
// depends on this order. On -1 nothing is written to d.
int ag_srf_domain(AG_OB *ob, double *d) {
  const AG_SURFACE *s = Srf(ob);
  if (!s->node0 || !s->noden || !s->node0->u || !s->node0->v || !s->noden->u ||
      !s->noden->v)
    return -1;
  d[0] = *s->node0->u;
  d[1] = *s->node0->v;
  d[2] = *s->noden->u;
  d[3] = *s->noden->v;
  return 0;
}

/* Spans of positive length along one direction from node0. */
static int count_spans(const AG_SNODE *x, int n, int along) {
  // Steps between nodes that share a double have no length and are taken off n. For 0 0 0 1 1 2 2
  // 2 with degree 3, n is 3 and the two nodes at 1 share theirs, which leaves 2 spans.
  int shared = 0;
  for (int k = 0; k < n - 1 && x; k++) {
    const AG_SNODE *next = along ? x->unext : x->vnext;
    if (next && (along ? next->u == x->u : next->v == x->v)) shared++;
    x = next;
  }
  return n - shared;
}

// Either output may be null. ag_srf_knots writes at most one value more than the count given here,
// so its arrays need room for *ku + 1 and *kv + 1 doubles.
int ag_srf_nknots(AG_OB *ob, int *ku, int *kv) {
  const AG_SURFACE *s = Srf(ob);
  if (ku) *ku = count_spans(s->node0, s->nu, 1);
  if (kv) *kv = count_spans(s->node0, s->nv, 0);
  return 0;
}

static void list_knots(const AG_SNODE *x, const AG_SNODE *end, int n, int along,
                       double *out) {
  // A value is taken at the last node of its run, so each distinct knot appears once, and the end
  // of the domain is added after the loop. The example 0 0 0 1 1 2 2 2 gives 0, 1, 2.
  int k = 0;
  for (int i = 0; i < n && x; i++) {
    const AG_SNODE *next = along ? x->unext : x->vnext;
    if (next && (along ? next->u != x->u : next->v != x->v))
      out[k++] = along ? *x->u : *x->v;
    x = next;
  }
  out[k] = along ? *end->u : *end->v;
}

int ag_srf_knots(AG_OB *ob, double *uk, double *vk) {
  const AG_SURFACE *s = Srf(ob);
  // A surface without a grid also answers 0 and leaves both arrays untouched, so the return value
  // does not show whether knots were written.
  if (!s->node0 || !s->noden) return 0;
  if (uk) list_knots(s->node0, s->noden, s->nu, 1, uk);
  if (vk) list_knots(s->node0, s->noden, s->nv, 0, vk);
  return 0;
}

/* No operation reaches a two-parameter locate; it answers like the
 * one-parameter convention: 1 inside the domain (closed), 0 outside, -1
 * without a domain. */
static int srf_locate(AG_OB *ob, double u, double v) {
  double d[4];
  if (ag_srf_domain(ob, d) != 0) return -1;
  return u >= d[0] && u <= d[2] && v >= d[1] && v <= d[3] ? 1 : 0;
}

/* ------------------------------------------------------------------------
 * Class record
 * ------------------------------------------------------------------------ */

/* The parameters of the surface point nearest point: 0 when the
 * inversion succeeds without a status, else -1. */
static int srf_pt_param(AG_OB *ob, const double *point, double *params) {
  int status = 0;
  const int found = ag_pt_on_bs_srf(static_cast<AG_SURFACE *>(ob), point, params, &status);
  return found && !status ? 0 : -1;
}

// Slots that are not assigned here stay null from the empty initializer, so adding an operation to
// the class means adding its line here.
static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_SURFACE";
  r.size = sizeof(AG_SURFACE);
  r.messages = &kMessages;
  r.ob.check = ag_srf_check;
  r.ob.compare = ag_srf_compare;
  r.ob.copy = srf_copy;
  r.ob.new_ob = srf_new;
  r.ob.delete_ob = ag_srf_delete;
  r.ob.print = ag_srf_print;
  r.ob.read = ag_srf_read;
  r.ob.write = ag_srf_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = ag_slot_zero;
  r.ob.mem_size = ag_srf_mem_size;
  r.ob.visit = ag_srf_visit;
  r.gob.box_of = srf_box_of;
  r.gob.box_update = srf_box_update;
  r.gob.box_get = srf_box_get;
  r.gob.box_set = srf_box_set;
  r.gob.dim = srf_dim;
  r.gob.mirror = ag_srf_mirror;
  r.gob.scale = ag_srf_scale;
  r.gob.matrix = ag_srf_matrix;
  r.gob.translate = ag_srf_translate;
  r.pob.pt_param = srf_pt_param;
  r.pob.pt_on = ag_srf_pt_on;
  r.pob.domain = ag_srf_domain;
  // Two parameters, which is why ag_srf_domain fills four doubles.
  r.pob.nparam = 2;
  r.pob2.locate = srf_locate;
  r.pob2.eval = ag_srf_eval_slot;
  r.pob2.nknots = ag_srf_nknots;
  r.pob2.knots = ag_srf_knots;
  r.pob2.iso = ag_srf_iso;
  return r;
}

// Not const, because ag_reg_surface sets its parent. The class table keeps a pointer to this
// record, so it has to last as long as the program.
static AG_CLASS_RECORD s_record = make_record();

// The table must reach at least to index AG_ID_SURFACE. The parent is the same id that
// ag_srf_check hands to ag_class_verify, so the two have to stay equal.
void ag_reg_surface(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB2;
  table[AG_ID_SURFACE] = &s_record;
}
