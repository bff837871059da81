// hanger_tree.cpp: the tree of hanger records a kernel object carries and
// the Bezier lists of its nodes: the kernel visit hooks that build it, the
// node stack, twins, rebuilding and freeing the lists, freeing the tree,
// and its debug dump.  Projecting the lists to screen is ag_object_display.
#include <stdlib.h>
#include <string.h>

#include "kobject_internal.h"
#include "display/vec_math.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

// The build state: the header being built and the stack of open records.
// Entry 0 is null, meaning "no parent".
static ObjectHeader *s_CurrentHeader;
// Entries 1 to s_NodeTop are the open records, outermost first, so at most AG_NODE_STACK_SIZE - 1
// records can be open at once.
static HangerRecord *s_NodeStack[AG_NODE_STACK_SIZE];
static int32_t s_NodeTop;
// Above zero while the edge curve of a trimmed edge is visited.
static int32_t s_TedgeDepth;

static void HangerMessage(const char *text) { MessageBoxA(g_MainWindow, text, NULL, MB_OK); }

// ---- Bezier lists ----

int32_t AllocBezier(AF_BEZIER *b, int32_t dim, int32_t isRat, int32_t order) {
  b->dim = dim;
  b->is_rat = isRat;
  b->order = order;
  b->cv = NULL;
  // Doubles for all control points: dim 3, rational, order 4 needs (3 + 1) * 4 = 16. The
  // multiplication by order is done in 64 bits, ahead of the size test below.
  const int64_t n = (int64_t)(dim + isRat) * order;
  if (dim < 1 || order < 1 || n > (int64_t)(SIZE_MAX / sizeof(double))) return 0;
  b->cv = (double *)malloc((size_t)n * sizeof(double));
  return b->cv ? 1 : 0;
}

// Copies the struct, not the control points, so on success the list owns b->cv. On 0 the list is
// unchanged and the caller still has to free cv, as CollectSpan does.
int32_t AddBezlistBezier(BezierList *list, const AF_BEZIER *b) {
  if (list->count == list->capacity) {
    if (list->capacity > INT32_MAX - BEZLIST_GROWTH) return 0;
    const int32_t capacity = list->capacity + BEZLIST_GROWTH;
    AF_BEZIER *p = list->pieces
                       ? (AF_BEZIER *)realloc(list->pieces, (size_t)capacity * sizeof(AF_BEZIER))
                       : (AF_BEZIER *)malloc((size_t)capacity * sizeof(AF_BEZIER));
    if (!p) return 0;
    list->pieces = p;
    list->capacity = capacity;
  }
  list->pieces[list->count++] = *b;
  return 1;
}

// Gives back the unused capacity. An empty list is freed and zeroed apart, because realloc to size
// 0 has no dependable result. If shrinking fails the old array is still valid and the list stays
// usable.
int32_t CompactBezierList(BezierList *list) {
  if (list->count == 0) {
    free(list->pieces);
    memset(list, 0, sizeof *list);
    return 1;
  }
  if (list->count == list->capacity) return 1;
  AF_BEZIER *p = (AF_BEZIER *)realloc(list->pieces, (size_t)list->count * sizeof(AF_BEZIER));
  if (!p) return 0;
  list->pieces = p;
  list->capacity = list->count;
  return 1;
}

// Frees the control points of each piece before the array holding the pieces. The list ends
// zeroed, so it can be filled again at once, which RebuildRecord relies on.
void FreeBezierList(BezierList *list) {
  for (int32_t i = 0; i < list->count; i++) free(list->pieces[i].cv);
  free(list->pieces);
  memset(list, 0, sizeof *list);
}

struct SpanCollect {
  BezierList *list;
  int32_t failed;
};

// Receives one span as order homogeneous points of four doubles and copies it, since the list must
// own its control points. Until AddBezlistBezier succeeds, the copy is freed here.
static int CollectSpan(void *user, int, double, double, int order, const double *piece) {
  SpanCollect *c = (SpanCollect *)user;
  AF_BEZIER b;
  if (!AllocBezier(&b, 3, 1, order)) {
    ConsolePrint("AllocBezier failure\n");
    c->failed = 1;
    return 1;
  }
  memcpy(b.cv, piece, (size_t)order * 4 * sizeof(double));
  if (!AddBezlistBezier(c->list, &b)) {
    free(b.cv);
    ConsolePrint("AddBezlistBezier failure\n");
    c->failed = 1;
    return 1;
  }
  return 0;
}

int32_t CollectBezierSpans(BezierList *list, const AF_NURB *curve) {
  if (!list || !curve) return 0;
  SpanCollect c = {list, 0};
  const int rc = AF_ForEachHomogeneousBezierSpan(curve, &c, CollectSpan);
  // CollectSpan reports trouble with 1 while only a negative rc counts as an error here, so its
  // failures are read from the flag. Spans added before a failure stay in the list.
  return c.failed || rc < 0 ? 0 : 1;
}

// A straight two-point spline whose points coincide draws nothing.
static int32_t IsDegenerateLine(const AF_NURB *c) {
  if (c->is_rat || c->order != 2 || c->cv_count != 2) return 0;
  const int32_t s = c->dim;
  // Compares the two points coordinate by coordinate; s is both the dimension and the offset of
  // the second point. The test is written as a negation so that a NaN coordinate counts as not
  // degenerate.
  for (int32_t k = 0; k < s; k++)
    if (!(c->cv[k] - c->cv[s + k] <= POINTS_EQUAL_TOL && c->cv[s + k] - c->cv[k] <= POINTS_EQUAL_TOL))
      return 0;
  return 1;
}

// The spline's spans appended to the list (degenerate lines skipped).
static int32_t AppendSpline(BezierList *list, AG_SPLINE *bs) {
  AF_NURB c;
  memset(&c, 0, sizeof c);
  if (!AgToNurbsCurve(&c, bs)) return 0;
  const int32_t ok = IsDegenerateLine(&c) ? 1 : CollectBezierSpans(list, &c);
  FreeNurbsCurve(&c);
  return ok;
}

// Lists are taken apart by recursion until curves and splines remain. A type not handled here adds
// nothing and still counts as success; a failure stops the walk but keeps what was already
// appended.
int32_t AppendObjectSplines(BezierList *list, AG_OB *ob) {
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
      return AppendSpline(list, (AG_SPLINE *)ob);
    case AG_ID_CURVE: {
      AG_CURVE *c = (AG_CURVE *)ob;
      AG_SPLINE *bs = c->bs0;
      for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next)
        if (!AppendSpline(list, bs)) return 0;
      return 1;
    }
    case AG_ID_CRVS_LIST:
      for (AG_CRVS *n = ((AG_CRVS_LIST *)ob)->crvs0; n; n = n->next) {
        if (!AppendObjectSplines(list, n->crv)) return 0;
        // The nodes may form a ring, so the walk ends at the first node as well as at null.
        if (n->next == ((AG_CRVS_LIST *)ob)->crvs0) break;
      }
      return 1;
    case AG_ID_LIST: {
      AG_LIST *l = (AG_LIST *)ob;
      AG_LINK *k = l->link0;
      for (int32_t i = 0; k && i < l->length; i++, k = k->next)
        if (!AppendObjectSplines(list, k->ob)) return 0;
      return 1;
    }
    default:
      return 1;
  }
}

// ---- The node stack ----

int32_t DisplayStartObj(AG_OB *ob) {
  if (!s_CurrentHeader) {
    HangerMessage("Display with no object list");
    return 0;
  }
  // Zeroed memory gives the record empty links, no twin and an empty Bezier list, which
  // AddBezlistBezier can grow from nothing.
  HangerRecord *r = (HangerRecord *)calloc(1, sizeof *r);
  if (!r) {
    HangerMessage("Malloc failed in DisplayStartObj ()");
    return 0;
  }
  // The innermost open record becomes the parent. Null means that no record is open, so the new
  // one is the top of the tree and hangs on the header.
  HangerRecord *parent = s_NodeStack[s_NodeTop];
  if (!parent) {
    s_CurrentHeader->objectData = r;
  } else if (!parent->child) {
    parent->child = r;
  } else {
    // New records go behind the last sibling, which keeps the children in the order the kernel
    // visits them.
    HangerRecord *last = parent->child;
    while (last->next) last = last->next;
    last->next = r;
    r->prev = last;
  }
  r->parent = parent;
  r->object = ob;
  r->header = s_CurrentHeader;
  // The object points back to its record. LinkTwin finds the twin's record from its object, and
  // FreeHangerTree checks this pointer before clearing it.
  ob->mbk_hanger = r;
  // The record stays linked even when the stack is full, so that freeing
  // the tree frees it; nothing is written past the stack.
  if (s_NodeTop + 1 >= AG_NODE_STACK_SIZE) {
    HangerMessage("Obj stack overflow in DisplayStartObj ()");
    return 0;
  }
  s_NodeStack[++s_NodeTop] = r;
  return 1;
}

// Closes the innermost record and trims its list. Starts and stops must nest: if ob is not the
// object on top, nothing is popped and 0 is returned.
int32_t DisplayStopObj(AG_OB *ob) {
  if (s_NodeTop < 1) {
    HangerMessage("Obj stack underflow in DisplayStopObj()");
    return 0;
  }
  HangerRecord *r = s_NodeStack[s_NodeTop];
  if (!r || r->object != ob) return 0;
  CompactBezierList(&r->bezlist);
  s_NodeStack[s_NodeTop--] = NULL;
  return 1;
}

// ---- Visit hooks ----

static int ShellDisplayVisit(AG_OB *ob) {
  if (!DisplayStartObj(ob)) return -1;
  int result = 0;
  AG_SHELL *sh = (AG_SHELL *)ob;
  AG_FACE *f = sh->f;
  while (f) {
    if (ag_ob_visit(f) != 0) {
      result = -1;
      break;
    }
    f = f->next;
    if (f == sh->f) break;
  }
  // Reached after a failed face too, so the stack is balanced again before the error goes up.
  DisplayStopObj(ob);
  return result;
}

static int FaceDisplayVisit(AG_OB *ob) {
  if (!DisplayStartObj(ob)) return -1;
  const int result = ag_face_visit(ob);
  DisplayStopObj(ob);
  return result;
}

static int TedgeDisplayVisit(AG_OB *ob) {
  if (!DisplayStartObj(ob)) return -1;
  int result = 0;
  AG_TEDGE *te = (AG_TEDGE *)ob;
  if (te->edge) {
    s_TedgeDepth++;
    result = ag_ob_visit(te->edge);
    s_TedgeDepth--;
  }
  DisplayStopObj(ob);
  return result;
}

static int CurveDisplayVisit(AG_OB *ob) {
  // A curve gets its own record only as the top object or as the edge curve of a trimmed edge.
  // Otherwise, for example straight under a face, its splines go into the list of the record
  // already open.
  const int32_t open = s_NodeStack[s_NodeTop] == NULL || s_TedgeDepth != 0;
  if (open && !DisplayStartObj(ob)) return -1;
  // The pieces of an edge curve are not themselves edge curves.
  const int32_t depth = s_TedgeDepth;
  s_TedgeDepth = 0;
  int result = 0;
  AG_CURVE *c = (AG_CURVE *)ob;
  AG_SPLINE *bs = c->bs0;
  for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next)
    if (ag_ob_visit(bs) != 0) result = -1;
  s_TedgeDepth = depth;
  if (open) DisplayStopObj(ob);
  return result;
}

// Adds the spans to whichever record is open, be it that of a curve or of a face. With no record
// open, nothing is kept.
static int SplineDisplayVisit(AG_OB *ob) {
  HangerRecord *top = s_NodeStack[s_NodeTop];
  if (top) AppendSpline(&top->bezlist, (AG_SPLINE *)ob);
  return 0;
}

static int BezierDisplayCallback(int, double *) {
  ConsolePrint("shouldn't reach here...\n");
  return 0;
}

// These hooks are set per kernel class, not per object. TraverseAgObjectForDisplay replaces most
// of them for its own walk and calls this afterwards; BuildHangerTree calls it before its visit.
void InstallHangerCallbacks(void) {
  ag_class_set_visit(AG_ID_SHELL, ShellDisplayVisit);
  ag_class_set_visit(AG_ID_FACE, FaceDisplayVisit);
  ag_class_set_visit(AG_ID_TEDGE, TedgeDisplayVisit);
  ag_class_set_visit(AG_ID_SPLINE, SplineDisplayVisit);
  ag_class_set_visit(AG_ID_CURVE, CurveDisplayVisit);
  ag_set_bez_callback(BezierDisplayCallback);
}

static void RebuildRecord(HangerRecord *r, void *);
// Lets BuildHangerTree redo the faces alone; curve records keep the lists that the visit has just
// filled.
static void RebuildFaceRecord(HangerRecord *r, void *) {
  if (ag_type(r->object) == AG_ID_FACE) RebuildRecord(r, NULL);
}

// ---- Trees ----

void ForEachHangerRecord(HangerRecord *r, void (*f)(HangerRecord *, void *), void *context) {
  // Handles a record before its children, and goes on to the later siblings of the starting record
  // too. The links are read after the callback returns, so f must not free the record.
  for (; r; r = r->next) {
    f(r, context);
    ForEachHangerRecord(r->child, f, context);
  }
}

// Sets both directions at once. The twin can only be found when its record already exists, which
// is why BuildHangerTree links twins after the whole visit. A twin without a record is skipped.
static void LinkTwin(HangerRecord *r, void *) {
  if (ag_type(r->object) != AG_ID_TEDGE) return;
  AG_TEDGE *twin = ((AG_TEDGE *)r->object)->twin;
  HangerRecord *t = twin ? HangerOf(twin) : NULL;
  if (!t) return;
  r->twin = t;
  t->twin = r;
}

void LinkHangerTwins(HangerRecord *r) { ForEachHangerRecord(r, LinkTwin, NULL); }

// Frees r, its later siblings and everything below them. The kernel objects must still exist,
// because each one's back pointer is read and cleared here. A record whose object points elsewhere
// is reported and freed all the same.
void FreeHangerTree(HangerRecord *r) {
  while (r) {
    HangerRecord *next = r->next;
    FreeHangerTree(r->child);
    FreeBezierList(&r->bezlist);
    FreeDisplayLists(&r->lists);
    if (!r->object || r->object->mbk_hanger != r)
      HangerMessage("Serious error - obj->agobject->mbk_hanger != obj");
    else
      r->object->mbk_hanger = NULL;
    free(r);
    r = next;
  }
}

// The stack and the hooks must be set up before the visit, and the twins and face lists need the
// finished tree. If the visit fails, the partial tree is freed and the header is left without one.
int32_t BuildHangerTree(ObjectHeader *h, AG_OB *ob) {
  s_CurrentHeader = h;
  s_NodeTop = 0;
  s_NodeStack[0] = NULL;
  s_TedgeDepth = 0;
  ag_set_iso_mode(((AgObjectHeader *)h)->isoDensity);
  InstallHangerCallbacks();
  const int rc = ag_ob_visit(ob);
  // A visit stopped part-way leaves records open: close them all.
  while (s_NodeTop > 0) s_NodeStack[s_NodeTop--] = NULL;
  s_CurrentHeader = NULL;
  HangerRecord *top = (HangerRecord *)h->objectData;
  if (rc != 0 || !top) {
    FreeHangerTree(top);
    h->objectData = NULL;
    return 0;
  }
  LinkHangerTwins(top);
  // The kernel's face visit hands over iso-curves only for untrimmed
  // faces; the faces' lists are made from the header's density instead.
  ForEachHangerRecord(top, RebuildFaceRecord, NULL);
  return 1;
}

// ---- Rebuilding the lists ----

// The iso-curves of a face for its header's density (u, then v): at every
// interior knot and at the extra steps, never on the domain's ends.
static int32_t AddFaceIsoCurves(BezierList *list, AG_FACE *face, int32_t density) {
  int nu = 0, nv = 0;
  if (ag_nknots2(face, &nu, &nv) != 0) return -1;
  const int n[2] = {nu, nv};
  double *knots[2] = {NULL, NULL};
  for (int d = 0; d < 2; d++) {
    // A direction with n spans has n + 1 knots, and the loop below reads knots[d][i + 1] up to the
    // last of them.
    knots[d] = (double *)malloc(((size_t)(n[d] > 0 ? n[d] : 0) + 1) * sizeof(double));
    if (!knots[d]) {
      free(knots[0]);
      return -1;
    }
  }
  int32_t result = 0;
  if (ag_knots2(face, knots[0], knots[1]) != 0) result = -1;
  for (int d = 0; d < 2 && result == 0; d++) {
    if (n[d] < 1 || (density == 0 && n[d] == 1)) continue;
    // Steps per knot span. Density 3 on knots 0, 1, 2 gives curves at 1/3, 2/3, 1, 4/3 and 5/3.
    // Density 1 gives only the curve at 1 there, but on a single span it uses two steps, so that
    // one curve falls in the middle.
    const int32_t steps = density > 1 ? density : (density == 1 && n[d] == 1 ? 2 : 1);
    for (int i = 0; i < n[d] && result == 0; i++) {
      const double step = (knots[d][i + 1] - knots[d][i]) / steps;
      for (int32_t j = 0; j < steps; j++) {
        // This is the start of the domain. The end needs no test, since j stays below steps in the
        // last span.
        if (i == 0 && j == 0) continue;
        AG_OB *iso = ag_iso_crv(face, knots[d][i] + j * step, d + 1);
        if (!iso) {
          result = -1;
          break;
        }
        AppendObjectSplines(list, iso);
        // The list holds copies of the spans, so the temporary iso-curve can go at once.
        ag_ob_delete(&iso);
      }
    }
  }
  free(knots[0]);
  free(knots[1]);
  return result;
}

// Refills the list from the geometry, for curves and faces only; other records are left alone. The
// old list is freed first, as the new pieces would otherwise be added behind the old ones.
static void RebuildRecord(HangerRecord *r, void *) {
  const int type = ag_type(r->object);
  if (type != AG_ID_CURVE && type != AG_ID_FACE) return;
  FreeBezierList(&r->bezlist);
  if (type == AG_ID_CURVE)
    AppendObjectSplines(&r->bezlist, r->object);
  else
    AddFaceIsoCurves(&r->bezlist, (AG_FACE *)r->object, ((AgObjectHeader *)r->header)->isoDensity);
  CompactBezierList(&r->bezlist);
}

void RebuildDisplayTree(ObjectHeader *h) {
  HangerRecord *top = AgTopRecord(h);
  if (top) ForEachHangerRecord(top, RebuildRecord, NULL);
}

static void FreeRecordList(HangerRecord *r, void *) { FreeBezierList(&r->bezlist); }

// Drops the Bezier lists but keeps the records and their links, so RebuildDisplayTree can later
// fill the curve and face lists again.
void FreeDisplayTree(ObjectHeader *h) {
  HangerRecord *top = AgTopRecord(h);
  if (top) ForEachHangerRecord(top, FreeRecordList, NULL);
}

// ---- Records made by the model-file reader ----

// The record of a part of an object, or null.
static HangerRecord *PartRecord(AG_OB *ob) { return HangerOf(ob); }

// Links the records of the children of ob, in order, under parent.
static void LinkReadHangerTree(AG_OB *ob, HangerRecord *parent, ObjectHeader *h);

// The records exist already; only their links and header are set. A child without a record is
// passed over: for A, B, C with none for B, A and C become neighbours.
static void LinkChildren(HangerRecord *parent, AG_OB **kids, int32_t n, ObjectHeader *h) {
  HangerRecord *prev = NULL;
  for (int32_t i = 0; i < n; i++) {
    HangerRecord *r = PartRecord(kids[i]);
    if (!r) continue;
    r->header = h;
    r->parent = parent;
    r->prev = prev;
    r->next = NULL;
    if (prev)
      prev->next = r;
    else if (parent)
      parent->child = r;
    prev = r;
    LinkReadHangerTree(kids[i], r, h);
  }
}

// The sub-objects of a shell (faces), a face (trimmed edges boundary by
// boundary) or a trimmed edge (its edge curve), into a heap array.
static int32_t ReadChildren(AG_OB *ob, AG_OB ***out) {
  *out = NULL;
  int32_t n = 0, cap = 0;
  AG_OB **kids = NULL;
  // Grows the array to 16, 32, 64 and so on. When memory fails it returns false, and the children
  // gathered so far remain valid.
  auto push = [&](AG_OB *k) {
    if (n == cap) {
      const int32_t c = cap ? 2 * cap : 16;
      AG_OB **p = (AG_OB **)realloc(kids, (size_t)c * sizeof *p);
      if (!p) return false;
      kids = p;
      cap = c;
    }
    kids[n++] = k;
    return true;
  };
  const int type = ag_type(ob);
  if (type == AG_ID_SHELL) {
    AG_SHELL *sh = (AG_SHELL *)ob;
    for (AG_FACE *f = sh->f; f; f = f->next) {
      if (!push(f)) break;
      if (f->next == sh->f) break;
    }
  } else if (type == AG_ID_FACE) {
    AG_FACE *face = (AG_FACE *)ob;
    // Here face->ob is the first boundary of a ring, and each boundary has its own ring of trimmed
    // edges.
    for (AG_BOUNDARY *b = face->ob; b; b = b->next) {
      for (AG_TEDGE *te = b->te0; te; te = te->next) {
        if (!push(te)) break;
        if (te->next == b->te0) break;
      }
      if (b->next == face->ob) break;
    }
  } else if (type == AG_ID_TEDGE && ((AG_TEDGE *)ob)->edge) {
    push(((AG_TEDGE *)ob)->edge);
  }
  *out = kids;
  return n;
}

// The parameter parent is the record of ob itself, under which the children of ob are linked. It
// calls LinkChildren, which calls back for each child that has a record, down to the edge curves,
// which have no children here.
static void LinkReadHangerTree(AG_OB *ob, HangerRecord *parent, ObjectHeader *h) {
  AG_OB **kids = NULL;
  const int32_t n = ReadChildren(ob, &kids);
  if (ag_type(ob) == AG_ID_TEDGE) {
    AG_TEDGE *twin = ((AG_TEDGE *)ob)->twin;
    // Sets this edge's side only, unlike LinkTwin, which sets both.
    parent->twin = twin ? PartRecord(twin) : NULL;
  }
  LinkChildren(parent, kids, n, h);
  free(kids);
}

// Needs a record on ob with its header already set, else returns 0. Links come first, because the
// rebuild walks the tree through them and reads the density from each record's header.
int32_t FinishReadAgObject(AG_OB *ob) {
  HangerRecord *top = HangerOf(ob);
  if (!top || !top->header) return 0;
  top->parent = top->next = top->prev = NULL;
  LinkReadHangerTree(ob, top, top->header);
  RebuildDisplayTree(top->header);
  return 1;
}

// ---- Debug ----

void DumpHangerTree(HangerRecord *r) {
  // Siblings are printed by the loop and children by recursion, right after their parent.
  for (; r; r = r->next) {
    const char *name = ag_class_name(ag_type(r->object));
    ConsolePrint("%s ptr %p parent %p  next %p  prev %p  child %p  twin %p agobp %p hanger %p\n",
                 name ? name : "", (void *)r, (void *)r->parent, (void *)r->next, (void *)r->prev,
                 (void *)r->child, (void *)r->twin, (void *)r->object,
                 r->object ? r->object->mbk_hanger : NULL);
    ConsolePrint("    bezlist num = %d max = %d\n", r->bezlist.count, r->bezlist.capacity);
    for (DisplayList *dl = r->lists; dl; dl = dl->next)
      ConsolePrint("    dlist viewptr = %p numlines = %d max = %d numpoints = %d max = %d\n",
                   (void *)dl->viewport, dl->lineCount, dl->lineCapacity, dl->pointCount,
                   dl->pointCapacity);
    DumpHangerTree(r->child);
    ConsolePrint("\n");
  }
}
