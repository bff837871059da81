/* AF_AG_IGESR.cpp: IGES entities, as the in-house reader parsed them, to
 * kernel objects: the guarded walk of the structure entities, attributes,
 * curves, surfaces, points and primitives, and composite-curve repair.
 * Faces of trimmed and bounded surfaces are built in AF_AG_IGESF.cpp. */
#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include "AF_AG_IGES_internal.h"
#include "ag/ag_constr.h"

// Turns parsed IGES entries into kernel objects and hands them to a callback.
// AF_ReadIGESToAG_Objects starts a fresh walk and calls AF_ConvertIGESEntityTree, which first
// tries AF_ConvertIGESEntityToAG; result 1 means no single object, and then faces or members are
// walked with placement, attributes and orientation passed down. Entities built from other
// entities fetch them through AF_AG_IgesConvertSub, without delivery. Both routes share
// s_igesr_walk, whose path, depth and visit budget stop cycles and runaway nesting. An entry has
// to be entered before its members are converted and left afterwards.
static const double kTwoPi = 6.283185307179586;

/* ------------------------------------------------------------------------
 * Walk state and journal
 * ------------------------------------------------------------------------ */

struct IgesrWalkState {
  AF_IGESR_FILE *file = nullptr;
  int depth = 0;
  int path[AF_IGESR_MAX_ENTITY_DEPTH + 1] = {};
  long long visits = 0;
  long long budget = 0;
  int delivered = 0;
  const char *last_class = nullptr; /* of the object delivered last */
};
// One state for the whole module: the functions reach it without passing it along, so a walk needs
// the module to itself until its owning scope ends.
static IgesrWalkState s_igesr_walk;

// Inside a running walk of the same file the scope is passive: owner stays false, and path, budget
// and counts carry on. With fresh set, another file or a null file, it takes over and starts from
// zero. This lets AF_ConvertIGESEntityToAG be called both alone and from within a walk.
AF_AG_IGES_WALK_SCOPE::AF_AG_IGES_WALK_SCOPE(AF_IGESR_FILE *f, bool fresh) : owner(false) {
  if (!fresh && s_igesr_walk.file == f && f) return;
  owner = true;
  s_igesr_walk = IgesrWalkState();
  s_igesr_walk.file = f;
  const long long entries = f && f->DE_count > 0 ? f->DE_count : 1;
  s_igesr_walk.budget = AF_AG_IGES_VISITS_PER_ENTRY * entries;
}

AF_AG_IGES_WALK_SCOPE::~AF_AG_IGES_WALK_SCOPE() {
  if (owner) s_igesr_walk = IgesrWalkState();
}

// Adds no line end, so the format must bring its own. Without a file or a journal the call does
// nothing, which lets callers write journal lines without testing first.
void AF_AG_IgesJournal(AF_IGESR_FILE *f, const char *format, ...) {
  if (!f || !f->pJournal) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(f->pJournal, format, ap);
  va_end(ap);
}

// Pushes the entry on the path and charges one visit, or returns the reason for refusing it. Only
// AF_AG_WALK_ENTERED changes the state, so a caller must pair that result, and no other, with
// AF_AG_IgesWalkLeave; a leave after a refusal would pop the parent.
int AF_AG_IgesWalkEnter(AF_IGESR_FILE *f, const AF_IGES_DE *de) {
  IgesrWalkState &w = s_igesr_walk;
  const int ptr = de->sequence_number;
  // The search covers the current path and not earlier visits: if DE 5 holds 7 and 9, and both
  // hold 11, then 11 is entered twice, but 11 naming 5 is refused.
  for (int i = 0; i < w.depth; i++)
    if (w.path[i] == ptr) {
      AF_AG_IgesJournal(f, "DE %d (type %d, form %d): skipped, it names itself through its members\n",
                        ptr, de->type, de->form);
      return AF_AG_WALK_ON_PATH;
    }
  if (w.depth >= AF_IGESR_MAX_ENTITY_DEPTH) {
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): skipped, nested deeper than %d\n", ptr,
                      de->type, de->form, AF_IGESR_MAX_ENTITY_DEPTH);
    return AF_AG_WALK_TOO_DEEP;
  }
  // Cycles are caught above; the budget bounds sharing without cycles. Ten levels below the root,
  // each entry naming the next level twice, would already give 1024 visits at the lowest.
  if (w.visits >= w.budget) {
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): skipped, visit budget of %lld spent\n", ptr,
                      de->type, de->form, w.budget);
    return AF_AG_WALK_BUDGET;
  }
  w.visits++;
  w.path[w.depth++] = ptr;
  return AF_AG_WALK_ENTERED;
}

void AF_AG_IgesWalkLeave(void) {
  if (s_igesr_walk.depth > 0) s_igesr_walk.depth--;
}

// Counts objects handed to the callback since the owning scope began. The end of that scope resets
// it, so read it while the walk runs, for instance from the callback.
int AF_AG_IgesDelivered(void) { return s_igesr_walk.delivered; }

static const char *igesr_class_name(const AG_OB *ob);

/* One journal line for a walked entry: what it made or why not. */
static void igesr_journal_outcome(AF_IGESR_FILE *f, const AF_IGES_DE *de, int rc,
                                  int delivered_before, const char *made) {
  if (!f || !f->pJournal) return;
  // The difference covers what was delivered below this entry too: a group whose members gave
  // three objects gets "3 objects", while one that gave a single surface is journalled with that
  // surface's class, taken from last_class.
  const int made_now = s_igesr_walk.delivered - delivered_before;
  if (!made) made = s_igesr_walk.last_class;
  if (rc < 0)
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): code %d (%s)\n", de->sequence_number,
                      de->type, de->form, rc, AF_ReturnCodeName(rc));
  else if (made && made_now == 1)
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): %s\n", de->sequence_number, de->type,
                      de->form, made);
  else if (made_now > 0)
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): %d objects\n", de->sequence_number,
                      de->type, de->form, made_now);
  else
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): nothing made (result %d)\n",
                      de->sequence_number, de->type, de->form, rc);
}

static const char *igesr_class_name(const AG_OB *ob) {
  if (!ob) return "nothing";
  switch (ob->rec) {
    case AG_ID_SPLINE: return "AG_SPLINE";
    case AG_ID_CURVE: return "AG_CURVE";
    case AG_ID_SURFACE: return "AG_SURFACE";
    case AG_ID_FACE: return "AG_FACE";
    case AG_ID_SHELL: return ((const AG_SHELL *)ob)->outer ? "AG_SHELL" : "AG_SHELL (open shell)";
    case AG_ID_POINT: return "AG_POINT";
    default: return "object";
  }
}

/* ------------------------------------------------------------------------
 * Transformations
 * ------------------------------------------------------------------------ */

bool AF_AG_XformIsIdentity(const AF_XFORM x) { return !x || AF_IsIdentityXform(x); }

// Gives parent times own, so own acts first and the parent's placement after it; a null parent
// stands for identity. The product is built in a local array, so with a parent given, out may be
// the same array as either input.
void AF_AG_XformCompose(const AF_XFORM parent, const AF_XFORM own, AF_XFORM out) {
  if (!parent) {
    memcpy(out, own, sizeof(AF_XFORM));
    return;
  }
  AF_XFORM product;
  AF_MultiplyXform(parent, own, product);
  memcpy(out, product, sizeof(AF_XFORM));
}

int AF_AG_XformObject(AG_OB *ob, const AF_XFORM x) {
  if (!ob || AF_AG_XformIsIdentity(x)) return 0;
  return ag_xform(ob, &x[0][0]) < 0 ? -1 : 0;
}

/* A placement the walk can apply: finite entries and a linear part whose
 * determinant is not 0. */
static bool igesr_xform_usable(const AF_XFORM x) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (!isfinite(x[i][j])) return false;
  // Cofactor expansion of the upper-left 3 by 3 part. A mirror passes with -1 and a uniform scale
  // of 0.001 with about 1e-9, since just an exact 0 is refused. Finite entries can still overflow
  // here, such as 1e200 on the diagonal, which the second test catches.
  const double det = x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
                     x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
                     x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
  return det != 0.0 && isfinite(det);
}

/* ------------------------------------------------------------------------
 * Attributes
 * ------------------------------------------------------------------------ */

int AF_AG_IGESSkipped(const AF_IGES_DE *pDE) {
  if (!pDE) return 1;
  // Definitions (308) and colours (314) fall in the 300 range: they are not walked in their own
  // right, but igesr_walk_408 and AF_AG_IGESAttributes reach them by pointer. A 124 is likewise
  // read where an item names it.
  return pDE->type < 100 || pDE->type == 124 || (pDE->type >= 300 && pDE->type <= 399);
}

// Chooses whose level and colour count: hierarchy 0 takes the parent's entry, another value the
// entity's own. The tree walk passes the chosen entry down, so hierarchy 0 through several levels
// leads back to the topmost entry.
AF_IGES_DE *AF_AG_IGESAttributeEntry(AF_IGES_DE *parent, AF_IGES_DE *entry) {
  if (!parent) return entry;
  if (!entry) return parent;
  return AF_AG_Hierarchy(parent->status) == 0 ? parent : entry;
}

int AF_AG_IGESAttributes(AF_IGESR_FILE *pIGESRfile, const AF_IGES_DE *pAttrDE, int *level,
                         float colour[3]) {
  int lv = 0;
  float rgb[3] = {AF_AG_IGES_DEFAULT_GREY, AF_AG_IGES_DEFAULT_GREY, AF_AG_IGES_DEFAULT_GREY};
  if (pAttrDE) {
    lv = pAttrDE->level;
    // A positive value is a colour number and a negative one points to a 314 entry, so -45 means
    // DE 45. INT_MIN is excluded because its negation does not fit an int. Zero, or an entry that
    // is unreadable or of another type, leaves the default grey in rgb.
    if (pAttrDE->color > 0) {
      AF_IGES_ColorNumberToRGB(pAttrDE->color, &rgb[0], &rgb[1], &rgb[2]);
    } else if (pAttrDE->color < 0 && pIGESRfile && pAttrDE->color != INT_MIN) {
      AF_IGES_DE *cde = nullptr;
      void *ent = nullptr;
      if (AF_IGESR_GetDE(pIGESRfile, -pAttrDE->color, &cde) == 0 && cde && cde->type == 314 &&
          AF_IGESR_GetEntity(pIGESRfile, cde, &ent) >= 0 && ent) {
        const AF_IGES_ENTITY_314 *c = static_cast<const AF_IGES_ENTITY_314 *>(ent);
        for (int i = 0; i < 3; i++) rgb[i] = c->rgb[i];
      }
    }
  }
  if (level) *level = lv;
  if (colour) memcpy(colour, rgb, sizeof rgb);
  return 0;
}

// Takes over ob: without a callback it is freed here, otherwise the callback receives it and this
// function does not touch it again, which is why the class name is noted before the call. The
// callback's result goes back unchanged, and that is how AF_CANCEL reaches the walk.
int AF_AG_IgesDeliver(AF_IGESR_FILE *f, void *user_data, AF_AG_IGES_USER_FUNCTION fn,
                      AF_IGES_DE *attr, AF_IGES_DE *de, AG_OB *ob) {
  if (!ob) return AF_ILLEGAL_INPUT;
  if (!fn) {
    ag_ob_delete(&ob);
    return AF_ILLEGAL_INPUT;
  }
  int level;
  float rgb[3];
  AF_AG_IGESAttributes(f, AF_AG_IGESAttributeEntry(attr, de), &level, rgb);
  s_igesr_walk.delivered++;
  s_igesr_walk.last_class = igesr_class_name(ob);
  return fn(f, user_data, attr, de, level, rgb, ob);
}

/* ------------------------------------------------------------------------
 * Splines, curves and surfaces from in-house records
 * ------------------------------------------------------------------------ */

/* The in-house curve as a spline clamped at both ends, its form settled. */
static int igesr_nurb_to_bs(const AF_NURB *nurb, AG_SPLINE **bs) {
  if (!nurb) return AF_NOT_SUPPORTED;
  int rc = AF_ConvertNurbToAG_SPLINE(nurb, bs);
  // Positive results become an error code, since a 1 coming out of AF_ConvertIGESEntityToAG would
  // tell the tree walk to look for members instead.
  if (rc) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  // Clamping puts the first and last control points on the ends of the curve. AF_JoinAG_SPLINEs
  // needs this, because it moves an end by overwriting a control point. The form is then cleared
  // and worked out afresh from the clamped spline.
  ag_bs_clamp(*bs, 0);
  (*bs)->form = 0;
  ag_bs_set_form(*bs);
  ag_bs_changed(*bs);
  return 0;
}

/* A curve made with its own arrays (arcs, conics, lines), freed here. */
struct IgesrOwnNurb {
  // Both pointers start null, so the destructor has nothing to free if the library function fails
  // before it allocates. The arrays belong to this object; a copy of it would free them twice.
  AF_NURB n = {0, 0, 0, 0, nullptr, nullptr};
  ~IgesrOwnNurb() {
    free(n.cv);
    free(n.knot);
  }
  /* The curve as a spline into *ob: igesr_nurb_to_bs's result. */
  int ToSpline(AG_OB **ob) {
    AG_SPLINE *bs = nullptr;
    const int rc = igesr_nurb_to_bs(&n, &bs);
    *ob = bs;
    return rc;
  }
};

static int igesr_surface(const AF_NURB_SRF *nsrf, AG_OB **ob) {
  if (!nsrf) return AF_NOT_SUPPORTED;
  AG_SURFACE *srf = nullptr;
  int rc = AF_ConvertNurbSrfToAG_SURFACE(nsrf, &srf);
  if (rc) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  ag_srf_clamp_sides(srf, 0, 0);
  if (srf->formu > 0) srf->formu = 1;
  if (srf->formv > 0) srf->formv = 1;
  ag_srf_box(srf);
  *ob = srf;
  return 0;
}

/* A sub-entity that must come back as one spline (curves merged). */
static int igesr_sub_spline(AF_IGESR_FILE *f, int pointer, int wrong_kind, AG_SPLINE **bs) {
  AG_OB *ob = nullptr;
  int rc = AF_AG_IgesConvertSub(f, pointer, nullptr, &ob);
  // 1 means the pointer leads to something other than a single object, such as a group or a face.
  // Callers report that with different codes, so they pass theirs in.
  if (rc == 1) return wrong_kind;
  if (rc) return rc;
  if (ob->rec == AG_ID_SPLINE) {
    *bs = static_cast<AG_SPLINE *>(ob);
    return 0;
  }
  if (ob->rec == AG_ID_CURVE) {
    AG_SPLINE *merged = nullptr;
    const int mrc = ag_ob_to_bs(ob, &merged);
    ag_ob_delete(&ob);
    if (mrc < 0 || !merged) {
      if (merged) ag_db_bs(&merged);
      return AF_UNEXPECTED_VALUE;
    }
    *bs = merged;
    return 0;
  }
  ag_ob_delete(&ob);
  return AF_UNEXPECTED_VALUE;
}

static void igesr_bs_domain(const AG_SPLINE *bs, double *t0, double *t1) {
  *t0 = *bs->node0->t;
  *t1 = *bs->noden->t;
}

/* ------------------------------------------------------------------------
 * Joining splines
 * ------------------------------------------------------------------------ */

int AF_JoinAG_SPLINEs(AG_SPLINE *bs0, AG_SPLINE *bs1) {
  // Makes the end of bs0 and the start of bs1 meet in one point M, or closes a spline on itself
  // when both arguments are the same. Both need the same dimension, 2 or 3, and clamped ends. Two
  // different splines must not both have a positive form, because at least one end has to be free
  // to move.
  AF_AG_CHECK(!(!bs0 || !bs1 || bs0->dim != bs1->dim || bs0->dim < 2 || bs0->dim > 3));
  AF_AG_CHECK(!(bs0 != bs1 && (bs0->form > 0 && bs1->form > 0)));
  if (!bs0->node0 || !bs0->noden || !bs1->node0 || !bs1->noden) return -1;
  const int dim = bs0->dim;
  double a0, a1, b0, b1, P[3], Q[3], M[3];
  igesr_bs_domain(bs0, &a0, &a1);
  igesr_bs_domain(bs1, &b0, &b1);
  if (ag_eval1_0(a1, bs0, P) < 0 || ag_eval1_0(b0, bs1, Q) < 0) return -1;
  bool same = true;
  for (int c = 0; c < dim; c++) same = same && P[c] == Q[c];
  if (same) {
    ag_bs_set_form(bs0);
    if (bs1 != bs0) ag_bs_set_form(bs1);
    return 0;
  }
  const bool differ = bs0 != bs1;
  // A spline with a positive form keeps its end and the other one comes to it. Otherwise they meet
  // halfway, so ends at (10, 0) and (9.8, 0) give M = (9.9, 0).
  for (int c = 0; c < dim; c++)
    M[c] = differ && bs0->form > 0 ? P[c] : differ && bs1->form > 0 ? Q[c] : 0.5 * (P[c] + Q[c]);
  // If M falls strictly inside bs0, the part beyond it is cut off and the old parameter range is
  // put back. A line from (0, 0) to (10, 0) that meets a start at (9.8, 0) is cut at (9.9, 0). If
  // M is not inside, nothing is cut, and the control point moved below closes the gap.
  if (bs0->form <= 0 || !differ) {
    double t = a1;
    if (ag_pt_crv_param(bs0, M, 1, &t) == 0 && t > a0 && t < a1 && ag_bs_set_end_t(bs0, t))
      ag_bs_reparam(bs0, a0, a1);
  }
  if (bs1->form <= 0 || !differ) {
    double t = b0;
    if (bs1 != bs0) igesr_bs_domain(bs1, &b0, &b1);
    if (ag_pt_crv_param(bs1, M, 1, &t) == 0 && t > b0 && t < b1 && ag_bs_set_start_t(bs1, t))
      ag_bs_reparam(bs1, b0, b1);
  }
  // Last control point of bs0 and first of bs1 (plain coordinates: a
  // rational spline keeps its weight).
  AG_CNODE *last = bs0->node0;
  // A clamped spline of degree m with n spans has m + n control points, so m + n - 1 steps from
  // the first reach the last: three steps for a single cubic span.
  for (int i = 0; i < bs0->m + bs0->n - 1 && last && last->next; i++) last = last->next;
  if (last && last->Pw) memcpy(last->Pw, M, dim * sizeof(double));
  if (bs1->node0->Pw) memcpy(bs1->node0->Pw, M, dim * sizeof(double));
  bs0->form = 0;
  ag_bs_set_form(bs0);
  ag_bs_changed(bs0);
  if (bs1 != bs0) {
    bs1->form = 0;
    ag_bs_set_form(bs1);
    ag_bs_changed(bs1);
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Composite curves (102)
 * ------------------------------------------------------------------------ */

static AG_SPLINE *igesr_last_bs(AG_CURVE *crv) { return crv->bs0 ? crv->bs0->prev : nullptr; }

// The splines of a curve form a ring, so bs0->prev is the last one; the far end is evaluated on it
// and the start on bs0. On false, P must not be used.
static bool igesr_crv_end(AG_CURVE *crv, int end, double *P) {
  AG_SPLINE *bs = end ? igesr_last_bs(crv) : crv->bs0;
  if (!bs || !bs->node0 || !bs->noden) return false;
  return ag_eval1_0(end ? *bs->noden->t : *bs->node0->t, bs, P) >= 0;
}

static bool igesr_bs_end(AG_SPLINE *bs, int end, double *P) {
  return ag_eval1_0(end ? *bs->noden->t : *bs->node0->t, bs, P) >= 0;
}

/* Pairs the composite's ends with the new piece's after a gap: the closest
 * pairing wins (G end with piece start by default). */
static void igesr_repair_gap(AF_IGESR_FILE *f, int comp_de, int piece_no, int piece_de,
                             AG_CURVE *G, AG_SPLINE *bs, int *reversals, double tol) {
  double Ge[3] = {0, 0, 0}, Gs[3] = {0, 0, 0}, Ps[3] = {0, 0, 0}, Pe[3] = {0, 0, 0};
  const int dim = G->dim;
  if (!igesr_crv_end(G, 1, Ge) || !igesr_crv_end(G, 0, Gs) || !igesr_bs_end(bs, 0, Ps) ||
      !igesr_bs_end(bs, 1, Pe))
    return;
  const double d = AF_Distance(dim, Ge, Ps);
  if (!(d > tol)) return;
  AF_AG_IgesJournal(f,
                    "ERROR in composite curve (DE %d):\n  Start of sub-curve %d (DE %d) is not "
                    "within tolerance of end of sub-curve %d\n",
                    comp_de, piece_no, piece_de, piece_no - 1);
  // The pairings in order: as given, piece reversed, composite reversed, both reversed. For a
  // composite from (0, 0) to (1, 0) and a piece from (5, 0) to (0, 0) the distances are 4, 1, 5
  // and 0, so index 3 wins and the chain runs (1, 0), (0, 0), (5, 0). On a tie the earlier index
  // stays.
  const double cand[4] = {d, AF_Distance(dim, Ge, Pe), AF_Distance(dim, Gs, Ps),
                          AF_Distance(dim, Gs, Pe)};
  int best = 0;
  for (int k = 1; k < 4; k++)
    if (cand[k] < cand[best]) best = k;
  if (best >= 2) {
    ag_crv_reverse(G);
    *reversals ^= 1;
    AF_AG_IgesJournal(f, "  Reversing curve.\n");
  }
  if (best == 1 || best == 3) {
    ag_bs_reverse(bs);
    AF_AG_IgesJournal(f, "  Reversing sub-curve %d\n", piece_no);
  }
  if (cand[best] > tol) AF_AG_IgesJournal(f, "  Attempting to force ends to match.\n");
}

// Chains the pieces in file order into one curve G, which takes over their splines. The first
// piece becomes G; a later one is joined to G's end while both have form 0 and the same dimension.
// One failing piece drops the whole composite, and an empty list is not supported.
static int igesr_composite(AF_IGESR_FILE *f, AF_IGES_DE *de, const AF_IGES_ENTITY_102 *e,
                           AG_OB **out) {
  AG_CURVE *G = nullptr;
  int reversals = 0;
  const double tol = f->min_resolution > 0.0 ? f->min_resolution : AG_BS_POINT_TOL;
  for (int i = 0; i < e->count; i++) {
    AF_IGES_DE *pde = nullptr;
    AG_OB *ob = nullptr;
    int rc = AF_AG_IgesConvertSub(f, e->curves[i], &pde, &ob);
    if (rc) {
      if (G) ag_db_crv(&G);
      // A 1 from a piece must not leave here as the composite's own result, or the tree walk would
      // take the composite for a structure.
      return rc > 0 ? AF_NOT_SUPPORTED : rc;
    }
    if (ob->rec == AG_ID_SPLINE) {
      AG_SPLINE *bs = static_cast<AG_SPLINE *>(ob);
      if (!G) {
        G = ag_crv_from_bs(bs);
        if (!G) {
          ag_db_bs(&bs);
          return AF_OUT_OF_MEMORY;
        }
        continue;
      }
      if (G->form == 0 && bs->form == 0 && G->dim == bs->dim)
        igesr_repair_gap(f, de->sequence_number, i + 1, pde ? pde->sequence_number : 0, G, bs,
                         &reversals, tol);
      // Form -1 sticks: once a piece has a nonzero form or another dimension, it and the later
      // ones are appended without being joined. The mark is cleared after the loop.
      if (G->form != 0 || bs->form != 0 || G->dim != bs->dim) G->form = -1;
      if (G->form == 0) AF_JoinAG_SPLINEs(igesr_last_bs(G), bs);
      ag_crv_add_bs(G, bs);
    } else if (ob->rec == AG_ID_CURVE) {
      AG_CURVE *piece = static_cast<AG_CURVE *>(ob);
      if (!G) {
        G = piece;
        continue;
      }
      if (G->form != 0 || piece->form != 0 || G->dim != piece->dim || !piece->bs0) G->form = -1;
      if (G->form == 0) AF_JoinAG_SPLINEs(igesr_last_bs(G), piece->bs0);
      AG_SPLINE *first = piece->bs0;
      // The ring of splines is taken out of the piece before the piece is freed; otherwise
      // ag_db_crv would free splines that G now holds.
      piece->bs0 = piece->bs = nullptr;
      piece->nbs = 0;
      if (first) ag_crv_add_bs(G, first);
      ag_db_crv(&piece);
    } else {
      ag_ob_delete(&ob);
      if (G) ag_db_crv(&G);
      return AF_UNEXPECTED_VALUE;
    }
  }
  if (!G) return AF_NOT_SUPPORTED;
  G->form = 0;
  ag_crv_set_form(G);
  // An odd number of reversals leaves G running against the direction it started with, so one more
  // restores it. An even number has already cancelled out.
  if (reversals & 1) {
    ag_crv_reverse(G);
    AF_AG_IgesJournal(f, "  Reversing curve.\n");
  }
  *out = G;
  return 0;
}

/* ------------------------------------------------------------------------
 * Surfaces built from sub-entities
 * ------------------------------------------------------------------------ */

static int igesr_revolution(AF_IGESR_FILE *f, const AF_IGES_ENTITY_120 *e, AG_OB **out) {
  double D[3];
  // The axis direction runs from axis_end to axis_start, which sets the sense in which the angles
  // turn. Coinciding points give length 0 and are refused before the generatrix is converted,
  // while there is still nothing to free.
  for (int c = 0; c < 3; c++) D[c] = e->axis_start[c] - e->axis_end[c];
  const double len = sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
  if (!(len > 0.0) || !isfinite(len)) return AF_ILLEGAL_INPUT;
  for (int c = 0; c < 3; c++) D[c] /= len;
  const double SA = e->start_angle, TA = e->end_angle;
  if (!isfinite(SA) || !isfinite(TA)) return AF_ILLEGAL_INPUT;
  // An end angle not above the start angle counts as a full turn, as does a sweep within
  // AF_AG_IGES_FULL_TURN_GAP of one. So 1 to 1 is a full turn, while 0 to 1.5708 is a quarter.
  const bool full = TA <= SA || TA - SA >= kTwoPi - AF_AG_IGES_FULL_TURN_GAP;
  if (!full && TA - SA < AF_AG_IGES_MIN_SWEEP) return AF_ILLEGAL_INPUT;
  AG_SPLINE *bs = nullptr;
  int rc = igesr_sub_spline(f, e->generatrix, AF_NOT_SUPPORTED, &bs);
  if (rc) return rc;
  if (bs->dim != 3) {
    ag_db_bs(&bs);
    return AF_UNEXPECTED_VALUE;
  }
  // Tolerance 0: the exact rational surface, not a cubic approximation.
  const double exact = 0.0;
  int status = 0;
  AG_SURFACE *srf = full ? ag_srf_rev_full(bs, e->axis_start, D, 0, exact, &status)
                         : ag_srf_revolve(bs, e->axis_start, D, SA, TA, 0, exact, &status);
  ag_db_bs(&bs);
  if (!srf) return AF_ILLEGAL_INPUT;
  // Makes v the angle in radians: a quarter from 0 to 1.5708 gets that same v range, while a full
  // turn gets 0 to two pi whatever its start angle was.
  if (full)
    ag_srf_reparam_v(srf, 0.0, kTwoPi);
  else
    ag_srf_reparam_v(srf, SA, TA);
  ag_srf_box(srf);
  *out = srf;
  return 0;
}

static int igesr_tabulated(AF_IGESR_FILE *f, const AF_IGES_ENTITY_122 *e, AG_OB **out) {
  AG_SPLINE *bs = nullptr;
  int rc = igesr_sub_spline(f, e->directrix, AF_UNEXPECTED_VALUE, &bs);
  if (rc) return rc;
  double S[3] = {0, 0, 0};
  if (bs->dim != 3 || !igesr_bs_end(bs, 0, S)) {
    ag_db_bs(&bs);
    return AF_UNEXPECTED_VALUE;
  }
  double dir[3];
  // The sweep goes from the start of the converted directrix to the given end point: S = (0, 0, 0)
  // and end = (0, 0, 5) give direction (0, 0, 1) and length 5, with v running from 0 to 1. The
  // length is tested before it divides.
  for (int c = 0; c < 3; c++) dir[c] = e->end[c] - S[c];
  const double len = sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  if (!(len > 0.0) || !isfinite(len)) {
    ag_db_bs(&bs);
    return AF_ILLEGAL_INPUT;
  }
  for (int c = 0; c < 3; c++) dir[c] /= len;
  AG_SURFACE *srf = ag_srf_rul_ln(bs, dir, len, 0.0, 1.0);
  ag_db_bs(&bs);
  if (!srf) return AF_ILLEGAL_INPUT;
  *out = srf;
  return 0;
}

/* One rail of a ruled surface (118): a point (*bs null, P written) or a
 * curve merged into one spline. */
static int igesr_rail(AF_IGESR_FILE *f, int pointer, AG_SPLINE **bs, double *P) {
  *bs = nullptr;
  AG_OB *ob = nullptr;
  int rc = AF_AG_IgesConvertSub(f, pointer, nullptr, &ob);
  if (rc == 1) return AF_UNEXPECTED_VALUE;
  if (rc) return rc;
  if (ob->rec == AG_ID_POINT) {
    const AG_POINT *pt = static_cast<const AG_POINT *>(ob);
    const int ok = pt->dim == 3 && pt->array;
    if (ok) memcpy(P, pt->array, 3 * sizeof(double));
    ag_ob_delete(&ob);
    return ok ? 0 : AF_UNEXPECTED_VALUE;
  }
  if (ob->rec == AG_ID_SPLINE) {
    *bs = static_cast<AG_SPLINE *>(ob);
    return 0;
  }
  if (ob->rec == AG_ID_CURVE) {
    *bs = ag_crv_to_bs(static_cast<AG_CURVE *>(ob));
    ag_ob_delete(&ob);
    return *bs ? 0 : AF_UNEXPECTED_VALUE;
  }
  ag_ob_delete(&ob);
  return AF_UNEXPECTED_VALUE;
}

/* An offset curve (130) of one uniform distance: the base curve offset in
 * the entity's plane to side 0 at tolerance 0.001; other distance kinds
 * and an offset that gives nothing are not supported. */
static int igesr_offset(AF_IGESR_FILE *f, const AF_IGES_ENTITY_130 *e, AG_OB **out) {
  if (e->distance_flag != 1) return AF_NOT_SUPPORTED;
  AG_OB *ob = nullptr;
  int rc = AF_AG_IgesConvertSub(f, e->base_curve, nullptr, &ob);
  if (rc == 1) return AF_NOT_SUPPORTED;
  if (rc) return rc;
  AG_CURVE *base = nullptr;
  if (ob->rec == AG_ID_CURVE) {
    base = static_cast<AG_CURVE *>(ob);
  } else if (ob->rec == AG_ID_SPLINE) {
    if (!(base = ag_crv_from_bs(static_cast<AG_SPLINE *>(ob)))) {
      ag_ob_delete(&ob);
      return AF_OUT_OF_MEMORY;
    }
  } else {
    ag_ob_delete(&ob);
    return AF_UNEXPECTED_VALUE;
  }
  AG_OFFSEG *head = ag_bld_offseg(nullptr, AG_OFFSEG_HEAD, nullptr, nullptr, 0.0, 0.0, nullptr,
                                  nullptr, 0.0, 0.0);
  // The record takes the head segment over: once it exists, freeing the record is enough, whereas
  // after a failure the head has to be freed on its own.
  AG_OFFCRV_REC *rec = head ? ag_bld_offcrv_rec(e->normal, 0, e->d1, AG_TOL_SMALL, head) : nullptr;
  if (!rec) {
    ag_db_offseg_ring(&head);
    ag_db_crv(&base);
    return AF_OUT_OF_MEMORY;
  }
  int st = 0;
  AG_CURVE *off = ag_crv_off(base, rec, &st);
  ag_db_offcrv_rec(&rec);
  ag_db_crv(&base);
  if (!off) return AF_NOT_SUPPORTED;
  ag_crv_set_form(off);
  *out = off;
  return 0;
}

/* A ruled surface (118) between two curves made compatible on [0, 1], or
 * from a curve to a point (v running from the first rail). */
static int igesr_ruled(AF_IGESR_FILE *f, const AF_IGES_ENTITY_118 *e, AG_OB **out) {
  AG_SPLINE *a = nullptr, *b = nullptr;
  double Pa[3] = {0, 0, 0}, Pb[3] = {0, 0, 0};
  int rc = igesr_rail(f, e->curve1, &a, Pa);
  if (rc == 0) rc = igesr_rail(f, e->curve2, &b, Pb);
  AG_SURFACE *srf = nullptr;
  // Two points span no surface, and 2D rails are refused; srf then stays null and the result is
  // AF_ILLEGAL_INPUT. A failed rail also runs on to the shared cleanup, so a first rail already
  // converted is freed.
  if (rc == 0 && (a || b) && (!a || a->dim == 3) && (!b || b->dim == 3)) {
    if (b && e->direction_flag != 0) ag_bs_reverse(b);
    if (a) ag_bs_reparam01(a);
    if (b) ag_bs_reparam01(b);
    if (a && b) {
      if (ag_bs_compat(a, b) == 0) srf = ag_srf_rul(a, b, 0.0, 1.0, 1);
    } else if (a) {
      srf = ag_srf_rul_ext(a, Pb, 0.0, 1.0, 1.0, 0.0);
    } else {
      // The helper builds from the curve to the point. With the point as the first rail, v
      // therefore has to be reversed and set back to [0, 1] so that it starts at the point.
      srf = ag_srf_rul_ext(b, Pa, 0.0, 1.0, 1.0, 0.0);
      if (srf) {
        ag_srf_rev_v(srf);
        ag_srf_reparam_v(srf, 0.0, 1.0);
      }
    }
  }
  if (a) ag_db_bs(&a);
  if (b) ag_db_bs(&b);
  if (rc) return rc;
  if (!srf) return AF_ILLEGAL_INPUT;
  *out = srf;
  return 0;
}

/* A plane (108, 190): bounded, a planar face on its bounding curve (the
 * curve itself when the face cannot be made); unbounded, its square. */
static int igesr_plane(AF_IGESR_FILE *f, const AF_IGES_PLANE *e, AG_OB **out) {
  if (!e->bounding_curve) return igesr_surface(e->srf, out);
  AG_OB *ob = nullptr;
  int rc = AF_AG_IgesConvertSub(f, e->bounding_curve, nullptr, &ob);
  if (rc == 1) return AF_NOT_SUPPORTED;
  if (rc) return rc;
  AG_CURVE *crv = nullptr;
  if (ob->rec == AG_ID_SPLINE) {
    crv = ag_crv_from_bs(static_cast<AG_SPLINE *>(ob));
    if (!crv) {
      ag_ob_delete(&ob);
      return AF_OUT_OF_MEMORY;
    }
  } else if (ob->rec == AG_ID_CURVE) {
    crv = static_cast<AG_CURVE *>(ob);
  } else {
    ag_ob_delete(&ob);
    return AF_UNEXPECTED_VALUE;
  }
  // A 2D curve gives no face. The fallback below returns crv, so it relies on ag_face_planar
  // leaving the curve intact when it returns null; on success the curve belongs to the face.
  AG_FACE *face = crv->dim == 3 ? ag_face_planar(&crv, e->origin, e->frame + 6, e->frame,
                                                 e->frame + 3)
                                : nullptr;
  if (face) {
    *out = face;
    return 0;
  }
  *out = crv;
  return 0;
}

/* ------------------------------------------------------------------------
 * Result finishing
 * ------------------------------------------------------------------------ */

/* Splits a curve (not a single degree-1 piece) at its knots and merges
 * what joins smoothly. */
static void igesr_tidy_curve(AG_CURVE *crv) {
  // A polyline held in one degree-1 spline stays whole; splitting it at its knots would break it
  // into its separate segments.
  if (crv->nbs == 1 && crv->bs0 && crv->bs0->m == 1) return;
  crv->bs = crv->bs0;
  ag_crv_split_at_knots(crv);
  crv->bs = crv->bs0;
  ag_crv_simplify(crv);
  crv->bs = crv->bs0;
}

// Last step for a converted object: places it, then breaks up curves that are not smooth. Parent
// and own placement are applied here, so the converters above must return their results without
// the entity's own placement.
static int igesr_finish(const AF_XFORM parent, const void *entity, AG_OB **ob) {
  if (!*ob) return AF_NOT_SUPPORTED;
  AF_XFORM X;
  AF_AG_XformCompose(parent, AF_AG_EntityXform(entity), X);
  if (AF_AG_XformObject(*ob, X)) {
    ag_ob_delete(ob);
    return AF_UNEXPECTED_VALUE;
  }
  if ((*ob)->rec == AG_ID_SPLINE) {
    AG_SPLINE *bs = static_cast<AG_SPLINE *>(*ob);
    // A spline with a kink becomes a curve, which igesr_tidy_curve can then split. A single span
    // has no inner knot and skips the test. A degree-1 polyline with corners ends up as a curve
    // holding one spline.
    if (bs->n > 1 && !ag_is_smooth(bs)) {
      AG_CURVE *crv = ag_crv_from_bs(bs);
      if (!crv) {
        ag_ob_delete(ob);
        return AF_OUT_OF_MEMORY;
      }
      *ob = crv;
    }
  }
  if ((*ob)->rec == AG_ID_CURVE) igesr_tidy_curve(static_cast<AG_CURVE *>(*ob));
  return 0;
}

/* ------------------------------------------------------------------------
 * One entity
 * ------------------------------------------------------------------------ */

static int igesr_primitive(int type, const void *entity, AG_OB **out, int *open_shell) {
  int rc = 0;
  switch (type) {
    case 150:
    case 152: {
      // The record's placement is the entity's own, applied when the
      // result is finished.
      AF_BLOCK block = *static_cast<const AF_BLOCK *>(entity);
      memset(block.placement, 0, sizeof block.placement);
      AG_SHELL *sh = nullptr;
      rc = AF_ConvertBlockToAG_SHELL(&block, &sh);
      *out = sh;
      break;
    }
    case 154: case 156: case 192: case 194: {
      AG_SHELL *sh = nullptr;
      rc = AF_ConvertFrustrumToAG_SHELL(&static_cast<const AF_IGES_FRUSTRUM_ENTITY *>(entity)->frustrum,
                                        &sh);
      *out = sh;
      // 1 together with a shell is a usable result, so it is reported through open_shell and
      // turned into 0 before the error test below.
      if (rc == 1 && sh) *open_shell = 1, rc = 0;
      break;
    }
    case 158: case 168: case 196: {
      AG_SURFACE *srf = nullptr;
      rc = AF_ConvertSphereToAG_SURFACE(&static_cast<const AF_IGES_SPHERE_ENTITY *>(entity)->sphere,
                                        &srf);
      *out = srf;
      break;
    }
    default: {
      AG_SURFACE *srf = nullptr;
      rc = AF_ConvertTorusToAG_SURFACE(&static_cast<const AF_IGES_TORUS_ENTITY *>(entity)->torus,
                                       &srf);
      *out = srf;
      break;
    }
  }
  if (rc) {
    ag_ob_delete(out);
    return rc < 0 ? rc : AF_FAILURE;
  }
  return 0;
}

// Converts one entity without delivering it. 0 means *ob holds the placed object, which now
// belongs to the caller; the default branch returns 1 for types that give no single object here
// and are left to the tree walk. On other results *ob stays null. pDE is not put on the path: that
// is up to the caller.
int AF_ConvertIGESEntityToAG(AF_IGESR_FILE *pIGESRfile, const AF_XFORM parent, AF_IGES_DE *pDE,
                             void *pEntity, AG_OB **ob) {
  if (!ob) return AF_ILLEGAL_INPUT;
  *ob = nullptr;
  if (!pIGESRfile || !pDE || !pEntity) return AF_ILLEGAL_INPUT;
  AF_AG_IGES_WALK_SCOPE scope(pIGESRfile, false);
  AF_IGESR_FILE *f = pIGESRfile;
  // Arcs, conics and lines meant for a surface's parameter plane are built with two coordinates.
  // The dimension comes from this entry's own status, so a composite's pieces each decide for
  // themselves.
  const int dim = AF_AG_EntityUse(pDE->status) == AF_IGES_USE_PARAMETRIC ? 2 : 3;
  AG_OB *res = nullptr;
  int rc = 0, open_shell = 0;
  switch (pDE->type) {
    case 100: {
      const AF_IGES_ENTITY_100 *e = static_cast<const AF_IGES_ENTITY_100 *>(pEntity);
      IgesrOwnNurb n;
      rc = AF_IGES_100ToNurb(e->z, e->center, e->start, e->end, dim, &n.n);
      if (rc == 0) rc = n.ToSpline(&res);
      break;
    }
    case 104: {
      const AF_IGES_ENTITY_104 *e = static_cast<const AF_IGES_ENTITY_104 *>(pEntity);
      IgesrOwnNurb n;
      rc = AF_IGES_104ToNurb(pDE->form, e->coefficients, e->z, e->start, e->end, dim, &n.n);
      if (rc == AF_FAILURE) {
        // Hyperbolas are not converted by the library.
        AF_AG_IgesJournal(f, "DE %d (type 104, form %d): hyperbola not converted\n",
                          pDE->sequence_number, pDE->form);
        rc = AF_NOT_SUPPORTED;
      } else if (rc >= 0) {
        rc = n.ToSpline(&res);
      }
      break;
    }
    case 110: {
      const AF_IGES_ENTITY_110 *e = static_cast<const AF_IGES_ENTITY_110 *>(pEntity);
      IgesrOwnNurb n;
      rc = AF_IGES_110ToNurb(e->start, e->end, dim, &n.n);
      if (rc >= 0) rc = n.ToSpline(&res);
      break;
    }
    case 102:
      rc = igesr_composite(f, pDE, static_cast<const AF_IGES_ENTITY_102 *>(pEntity), &res);
      break;
    case 106: {
      const AF_IGES_ENTITY_106 *e = static_cast<const AF_IGES_ENTITY_106 *>(pEntity);
      if (!e->polyline) {
        rc = AF_NOT_SUPPORTED;
        break;
      }
      AG_SPLINE *bs = nullptr;
      rc = igesr_nurb_to_bs(e->polyline, &bs);
      res = bs;
      break;
    }
    case 108:
    case 190:
      rc = igesr_plane(f, static_cast<const AF_IGES_PLANE *>(pEntity), &res);
      break;
    case 112:
    case 126: {
      AG_SPLINE *bs = nullptr;
      rc = igesr_nurb_to_bs(static_cast<const AF_IGES_ENTITY_126 *>(pEntity)->nurb, &bs);
      res = bs;
      break;
    }
    case 114:
    case 128:
      rc = igesr_surface(static_cast<const AF_IGES_ENTITY_128 *>(pEntity)->srf, &res);
      break;
    case 116: {
      AG_POINT *pt = ag_bld_pnt(3, nullptr);
      if (!pt) {
        rc = AF_OUT_OF_MEMORY;
        break;
      }
      memcpy(pt->array, static_cast<const AF_IGES_ENTITY_116 *>(pEntity)->point, 3 * sizeof(double));
      res = pt;
      break;
    }
    case 118:
      rc = igesr_ruled(f, static_cast<const AF_IGES_ENTITY_118 *>(pEntity), &res);
      break;
    case 120:
      rc = igesr_revolution(f, static_cast<const AF_IGES_ENTITY_120 *>(pEntity), &res);
      break;
    case 122:
      rc = igesr_tabulated(f, static_cast<const AF_IGES_ENTITY_122 *>(pEntity), &res);
      break;
    case 130:
      rc = igesr_offset(f, static_cast<const AF_IGES_ENTITY_130 *>(pEntity), &res);
      break;
    case 140:
      rc = AF_NOT_SUPPORTED;
      break;
    case 150: case 152: case 154: case 156: case 158: case 160:
    case 168: case 192: case 194: case 196: case 198:
      rc = igesr_primitive(pDE->type, pEntity, &res, &open_shell);
      break;
    default:
      return 1;
  }
  if (rc) {
    ag_ob_delete(&res);
    return rc;
  }
  if (open_shell)
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): open shell\n", pDE->sequence_number,
                      pDE->type, pDE->form);
  rc = igesr_finish(parent, pEntity, &res);
  if (rc) return rc;
  *ob = res;
  return 0;
}

// Fetches an entity that another one is built from. The null parent means that just its own
// placement is applied; the referring entity's placement follows when that result is finished, so
// nothing is placed twice. *ppDE is filled once the entry is found, even if the conversion then
// fails.
int AF_AG_IgesConvertSub(AF_IGESR_FILE *f, int pointer, AF_IGES_DE **ppDE, AG_OB **ob) {
  *ob = nullptr;
  if (ppDE) *ppDE = nullptr;
  AF_IGES_DE *de = nullptr;
  int rc = AF_IGESR_GetDE(f, pointer, &de);
  if (rc) return rc;
  if (ppDE) *ppDE = de;
  // A refused entry is an error here, unlike in igesr_walk_member, because the referring entity
  // cannot be built without this part.
  if (AF_AG_IgesWalkEnter(f, de) != AF_AG_WALK_ENTERED) return AF_UNEXPECTED_VALUE;
  void *ent = nullptr;
  rc = AF_IGESR_GetEntity(f, de, &ent);
  if (rc >= 0 && ent)
    rc = AF_ConvertIGESEntityToAG(f, nullptr, de, ent, ob);
  else if (rc >= 0)
    rc = AF_NOT_SUPPORTED;
  AF_AG_IgesWalkLeave();
  return rc;
}

/* ------------------------------------------------------------------------
 * The walk
 * ------------------------------------------------------------------------ */

/* The member at the pointer walked below the entry; unreadable members
 * and members a guard stops are skipped (0). */
static int igesr_walk_member(AF_IGESR_FILE *f, int pointer, int reverse, const AF_XFORM X,
                             AF_IGES_DE *attr, void *ud, AF_AG_IGES_USER_FUNCTION fn,
                             int owner_de) {
  AF_IGES_DE *de = nullptr;
  void *ent = nullptr;
  int rc = AF_IGESR_GetDE(f, pointer, &de);
  if (!rc) rc = AF_IGESR_GetEntity(f, de, &ent);
  if (rc < 0 || !de || !ent) {
    AF_AG_IgesJournal(f, "DE %d: member DE %d skipped, unreadable (code %d)\n", owner_de, pointer,
                      rc);
    return 0;
  }
  if (AF_AG_IgesWalkEnter(f, de) != AF_AG_WALK_ENTERED) return 0;
  rc = AF_ConvertIGESEntityTree(reverse, X, de, ent, attr, f, ud, fn);
  AF_AG_IgesWalkLeave();
  return rc;
}

// Serves 184 with matrices and 514 with orientation flags; either array may be null. A failing
// item does not stop the others: the first nonzero result is kept and returned at the end, while
// AF_CANCEL ends the loop at once.
static int igesr_walk_items(AF_IGESR_FILE *f, AF_IGES_DE *de, int count, const int *items,
                            const int *reversed, const int *matrices, int reverse,
                            const AF_XFORM X, AF_IGES_DE *attr, void *ud,
                            AF_AG_IGES_USER_FUNCTION fn) {
  int first = 0;
  for (int i = 0; i < count; i++) {
    AF_XFORM Xi;
    memcpy(Xi, X, sizeof Xi);
    if (matrices && matrices[i]) {
      AF_IGES_DE *mde = nullptr;
      void *ment = nullptr;
      if (AF_IGESR_GetDE(f, matrices[i], &mde) == 0 && mde->type == 124 &&
          AF_IGESR_GetEntity(f, mde, &ment) >= 0 && ment) {
        const AF_IGES_ENTITY_124 *m = static_cast<const AF_IGES_ENTITY_124 *>(ment);
        AF_XFORM full;
        // The matrix entry can carry a placement of its own, which is multiplied in front of its
        // matrix; the item is then placed by X times this product. An unusable product skips just
        // this item.
        AF_MultiplyXform(m->xform, m->matrix, full);
        if (!igesr_xform_usable(full)) {
          AF_AG_IgesJournal(f, "DE %d: item %d has a singular transformation (DE %d)\n",
                            de->sequence_number, i + 1, matrices[i]);
          if (!first) first = AF_UNEXPECTED_VALUE;
          continue;
        }
        AF_AG_XformCompose(X, full, Xi);
      }
    }
    // Two reversals cancel: with reverse at 1 and the item's flag set, the item is walked with 0.
    const int rev = reversed && reversed[i] ? !reverse : reverse;
    const int rc = igesr_walk_member(f, items[i], rev, Xi, attr, ud, fn, de->sequence_number);
    if (rc == AF_CANCEL) return rc;
    if (rc && !first) first = rc;
    if (rc < 0)
      AF_AG_IgesJournal(f, "DE %d: item %d (DE %d) failed with code %d, going on\n",
                        de->sequence_number, i + 1, items[i], rc);
  }
  return first;
}

static int igesr_walk_408(AF_IGESR_FILE *f, AF_IGES_DE *de, const AF_IGES_ENTITY_408 *e,
                          int reverse, const AF_XFORM parent, AF_IGES_DE *attr, void *ud,
                          AF_AG_IGES_USER_FUNCTION fn) {
  AF_IGES_DE *dde = nullptr;
  void *dent = nullptr;
  if (AF_IGESR_GetDE(f, e->definition, &dde) || !dde || dde->type != 308 ||
      AF_IGESR_GetEntity(f, dde, &dent) < 0 || !dent)
    return AF_UNEXPECTED_VALUE;
  // A scale of 0 would flatten the members and a non-finite one would spoil the matrices built
  // below. Negative scales go through.
  if (!isfinite(e->scale) || e->scale == 0.0) return AF_UNEXPECTED_VALUE;
  const AF_IGES_ENTITY_308 *d = static_cast<const AF_IGES_ENTITY_308 *>(dent);
  AF_XFORM Tr, Sc, X, tmp;
  AF_TranslationXform(e->translation, Tr);
  const double origin[3] = {0, 0, 0};
  AF_ScaleXform(e->scale, origin, Sc);
  // Builds parent * translation * instance matrix * scale * definition matrix, with X and tmp
  // taking turns so that no product overwrites its own input. The rightmost acts first: with scale
  // 2, translation (10, 0, 0) and the others identity, a member point (1, 0, 0) goes to (2, 0, 0)
  // and then to (12, 0, 0).
  AF_AG_XformCompose(parent, Tr, X);
  AF_MultiplyXform(X, e->xform, tmp);
  AF_MultiplyXform(tmp, Sc, X);
  AF_MultiplyXform(X, d->xform, tmp);
  if (!igesr_xform_usable(tmp)) return AF_UNEXPECTED_VALUE;
  // The definition is on the path while its members are walked, so that a
  // member naming the instance again is caught.
  if (AF_AG_IgesWalkEnter(f, dde) != AF_AG_WALK_ENTERED) return 0;
  for (int i = 0; i < d->count; i++) {
    const int rc = igesr_walk_member(f, d->members[i], reverse, tmp, attr, ud, fn,
                                     de->sequence_number);
    // The definition has to come off the path before the early return too. Other member results
    // are dropped, so a bad member does not fail the instance.
    if (rc == AF_CANCEL) {
      AF_AG_IgesWalkLeave();
      return rc;
    }
  }
  AF_AG_IgesWalkLeave();
  return 0;
}

// Walks one entry: first an attempt at a single object, then its members if the converter answers
// 1. Callers here enter pDE on the path beforehand. The reverse flag goes down to members and
// faces but not into the single-object conversion.
int AF_ConvertIGESEntityTree(int reverse, const AF_XFORM parent, AF_IGES_DE *pDE, void *pEntity,
                             AF_IGES_DE *pParentAttrDE, AF_IGESR_FILE *pIGESRfile,
                             void *user_data, AF_AG_IGES_USER_FUNCTION UserFunction) {
  if (!pIGESRfile || !pDE || !pEntity || !UserFunction) return AF_ILLEGAL_INPUT;
  AF_IGESR_FILE *f = pIGESRfile;
  if (AF_AG_IGESSkipped(pDE)) {
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): skipped\n", pDE->sequence_number, pDE->type,
                      pDE->form);
    return 0;
  }
  AF_AG_IGES_WALK_SCOPE scope(f, false);
  const int before = s_igesr_walk.delivered;
  AF_IGES_DE *A = AF_AG_IGESAttributeEntry(pParentAttrDE, pDE);
  if (!igesr_xform_usable(AF_AG_EntityXform(pEntity))) {
    igesr_journal_outcome(f, pDE, AF_UNEXPECTED_VALUE, before, nullptr);
    return AF_UNEXPECTED_VALUE;
  }
  AG_OB *ob = nullptr;
  int rc = AF_ConvertIGESEntityToAG(f, parent, pDE, pEntity, &ob);
  if (ob) {
    const char *made = igesr_class_name(ob);
    rc = AF_AG_IgesDeliver(f, user_data, UserFunction, A, pDE, ob);
    igesr_journal_outcome(f, pDE, rc, before, made);
    return rc;
  }
  if (rc != 1) {
    igesr_journal_outcome(f, pDE, rc, before, nullptr);
    return rc;
  }
  AF_XFORM X;
  // Used for members alone: a single object has already had the same product applied by
  // igesr_finish.
  AF_AG_XformCompose(parent, AF_AG_EntityXform(pEntity), X);
  switch (pDE->type) {
    case 141: case 142: case 143: case 144: case 510:
      rc = AF_AG_IgesConvertFaceEntity(reverse, parent, pDE, A, f, user_data, UserFunction);
      break;
    case 402: {
      const AF_IGES_ENTITY_402 *e = static_cast<const AF_IGES_ENTITY_402 *>(pEntity);
      for (int i = 0; i < e->count; i++) {
        const int mrc = igesr_walk_member(f, e->members[i], reverse, X, A, user_data,
                                          UserFunction, pDE->sequence_number);
        // Cancelling returns at once, without a journal line for this entry. Other member results
        // are dropped, so a group with a failed member still returns 0.
        if (mrc == AF_CANCEL) return mrc;
      }
      rc = 0;
      break;
    }
    case 408:
      // Gets parent and not X, because igesr_walk_408 multiplies the instance matrix in itself,
      // behind the translation; X would apply that matrix twice.
      rc = igesr_walk_408(f, pDE, static_cast<const AF_IGES_ENTITY_408 *>(pEntity), reverse,
                          parent, A, user_data, UserFunction);
      break;
    case 186: {
      const AF_IGES_ENTITY_186 *e = static_cast<const AF_IGES_ENTITY_186 *>(pEntity);
      for (int i = 0; i < e->count; i++) {
        const int rev = e->reversed && e->reversed[i] ? !reverse : reverse;
        const int mrc = igesr_walk_member(f, e->shells[i], rev, X, A, user_data, UserFunction,
                                          pDE->sequence_number);
        if (mrc == AF_CANCEL) return mrc;
      }
      rc = 0;
      break;
    }
    case 184: {
      const AF_IGES_ENTITY_184 *e = static_cast<const AF_IGES_ENTITY_184 *>(pEntity);
      rc = igesr_walk_items(f, pDE, e->count, e->items, nullptr, e->matrices, reverse, X, A,
                            user_data, UserFunction);
      break;
    }
    case 514: {
      const AF_IGES_ENTITY_514 *e = static_cast<const AF_IGES_ENTITY_514 *>(pEntity);
      rc = igesr_walk_items(f, pDE, e->count, e->faces, e->reversed, nullptr, reverse, X, A,
                            user_data, UserFunction);
      break;
    }
    default:
      rc = AF_NOT_SUPPORTED;
      break;
  }
  igesr_journal_outcome(f, pDE, rc, before, nullptr);
  return rc;
}

// Entry point for one directory entry. 0 covers a skipped type as well as success, and 1 can mean
// an entity without parameter data; errors and the callback's own result are passed through.
int AF_ReadIGESToAG_Objects(AF_IGESR_FILE *pIGESRfile, AF_IGES_DE *pDE, void *user_data,
                            AF_AG_IGES_USER_FUNCTION UserFunction) {
  // Checked through the source-named form, so that NULL stays NULL in the
  // quoted condition.
  AF_AG_CHECK_AS(AF_AG_SOURCE, pIGESRfile != NULL);
  AF_AG_CHECK_AS(AF_AG_SOURCE, pIGESRfile->DE_count > 0);
  AF_AG_CHECK_AS(AF_AG_SOURCE, pDE != NULL);
  AF_AG_CHECK_AS(AF_AG_SOURCE, UserFunction);
  AF_IGESR_FILE *f = pIGESRfile;
  if (AF_AG_IGESSkipped(pDE)) {
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): skipped\n", pDE->sequence_number, pDE->type,
                      pDE->form);
    return 0;
  }
  void *ent = nullptr;
  int rc = AF_IGESR_GetEntity(f, pDE, &ent);
  if (rc < 0) {
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): code %d (%s)\n", pDE->sequence_number,
                      pDE->type, pDE->form, rc, AF_ReturnCodeName(rc));
    return rc;
  }
  if (!ent) {
    AF_AG_IgesJournal(f, "DE %d (type %d, form %d): skipped, no parameter data\n",
                      pDE->sequence_number, pDE->type, pDE->form);
    return 1;
  }
  // Visits, path and delivery count start over for this entry. The scope has to open before the
  // enter below, which charges its visit to the new budget.
  AF_AG_IGES_WALK_SCOPE scope(f, true);
  if (AF_AG_IgesWalkEnter(f, pDE) != AF_AG_WALK_ENTERED) return 0;
  // The null parent stands for the identity placement, and the null attribute entry makes the
  // entity use its own level and colour.
  rc = AF_ConvertIGESEntityTree(0, nullptr, pDE, ent, nullptr, f, user_data, UserFunction);
  AF_AG_IgesWalkLeave();
  return rc;
}
