// The test-only classes of ag_test_classes.h: an analytic helix, an
// analytic cone with an apex, a transformable point and a nesting
// container, each with the slots its tests reach.
#include "ag_test_classes.h"

#include <math.h>
#include <string.h>

// Supplies four small kernel classes whose slots compute closed-form answers, so generic
// operations can be compared with exact numbers. The record builders fill a zeroed AG_CLASS_RECORD
// with slot functions, then RegisterTestClasses sets the parents and enters the static records in
// ag_class_table. Objects carry in rec the same id that indexes the table, so registration has to
// precede generic calls on them. CurveEval also leaves its n in this global, where a test can read
// it after the call.
int g_test_curve_eval_n = -1;

namespace {

// No constructor runs: T has to be usable as zeroed storage with only rec set. Gives null when the
// allocation fails.
template <typename T>
T *NewRecord(int id) {
  T *ob = (T *)ag_mem_zalloc(sizeof(T));
  if (ob) ob->rec = id;
  return ob;
}

template <typename T>
int DeleteRecord(AG_OB **ob) {
  T *record = static_cast<T *>(*ob);
  ag_mem_free(&record);
  *ob = nullptr;
  return 0;
}

// Copies the whole struct, base fields included, and any pointer in it as a plain pointer. That
// suits records that own nothing else.
template <typename T>
AG_OB *CopyRecord(AG_OB *ob) {
  T *copy = NewRecord<T>(ob->rec);
  if (copy) *copy = *static_cast<T *>(ob);
  return copy;
}

int Zero(AG_OB *) { return 0; }
int Three(AG_OB *) { return 3; }

// ---- helix ----------------------------------------------------------------

TestCurve *Crv(AG_OB *ob) { return static_cast<TestCurve *>(ob); }

// Uses the same arithmetic as CurveKnots for i = 1, so the exact test t == k in CurveEval holds
// for a t taken from the knot list.
double FirstInteriorKnot(const TestCurve *c) {
  return c->t0 + (c->t1 - c->t0) / c->spans;
}

// Fills P[0] to P[n] with the point and its derivatives; a null P[order] is skipped. Returns 1
// when t equals an interior knot and 0 elsewhere, the end knots included.
int CurveEval(double t, AG_OB *ob, int side, int n, double **P) {
  const TestCurve *c = Crv(ob);
  g_test_curve_eval_n = n;
  const double k = FirstInteriorKnot(c);
  // At the knot itself side decides: zero or positive takes the right limit, negative the left
  // one.
  const bool kinked = c->kink != 0.0 && c->spans >= 2 && (t > k || (t == k && side >= 0));
  const double ct = cos(t), st = sin(t), r = c->r;
  // The k-th derivative of (cos, sin) is a quarter turn per order.
  for (int order = 0; order <= n; order++) {
    if (!P[order]) continue;
    double cx, cy;
    switch (order % 4) {
      case 0: cx = ct, cy = st; break;
      case 1: cx = -st, cy = ct; break;
      case 2: cx = -ct, cy = -st; break;
      default: cx = st, cy = -ct; break;
    }
    double z = 0.0;
    // The extra term is zero at t = k, so the position stays continuous and only the slope jumps.
    // With h = 1, kink = 0.5 and two spans on [0, 2], k is 1, z(2) is 2.5 and the slope goes from
    // 1 to 1.5.
    if (order == 0) z = c->h * t + (kinked ? c->kink * (t - k) : 0.0);
    if (order == 1) z = c->h + (kinked ? c->kink : 0.0);
    P[order][0] = r * cx;
    P[order][1] = r * cy;
    P[order][2] = z;
  }
  for (int i = 1; i < c->spans; i++)
    if (t == c->t0 + i * (c->t1 - c->t0) / c->spans) return 1;
  return 0;
}

int CurveDomain(AG_OB *ob, double *dom) {
  dom[0] = Crv(ob)->t0;
  dom[1] = Crv(ob)->t1;
  return 0;
}

int CurveNknots(AG_OB *ob) { return Crv(ob)->spans; }

// Writes spans + 1 values, both ends included, so the caller's array needs one place more than
// CurveNknots returns.
int CurveKnots(AG_OB *ob, double *values) {
  const TestCurve *c = Crv(ob);
  for (int i = 0; i <= c->spans; i++)
    values[i] = c->t0 + i * (c->t1 - c->t0) / c->spans;
  return c->spans + 1;
}

// Gives 1 for a different shape, 2 for the same shape on another interval. Spans and kink do not
// take part in the result.
int CurveCompare(AG_OB *a, AG_OB *b) {
  const TestCurve *x = Crv(a), *y = Crv(b);
  if (x->r != y->r || x->h != y->h) return 1;
  if (x->t0 != y->t0 || x->t1 != y->t1) return 2;
  return 0;
}

// The new object takes the part below t and ob itself keeps the part above. The copy is made
// first, so a failed allocation leaves ob unchanged.
AG_OB *CurveSplit(AG_OB *ob, double t) {
  TestCurve *c = Crv(ob);
  TestCurve *before = static_cast<TestCurve *>(CopyRecord<TestCurve>(ob));
  if (!before) return nullptr;
  before->t1 = t;
  c->t0 = t;
  return before;
}

AG_OB *CurveNew() { return NewRecord<TestCurve>(kTestCurveId); }

AG_CLASS_RECORD CurveRecord() {
  AG_CLASS_RECORD r = {};
  r.name = "TEST_HELIX";
  r.size = sizeof(TestCurve);
  r.ob.check = Zero;
  r.ob.compare = CurveCompare;
  r.ob.copy = CopyRecord<TestCurve>;
  r.ob.new_ob = CurveNew;
  r.ob.delete_ob = DeleteRecord<TestCurve>;
  r.ob.visit = Zero;
  r.gob.dim = Three;
  r.pob.domain = CurveDomain;
  r.pob.nparam = 1;
  r.pob1.eval = CurveEval;
  r.pob1.nknots = CurveNknots;
  r.pob1.knots = CurveKnots;
  r.pob1.split = CurveSplit;
  return r;
}

// ---- cone -----------------------------------------------------------------

TestPatch *Pat(AG_OB *ob) { return static_cast<TestPatch *>(ob); }

int PatchEval(double u, double v, AG_OB *ob, int quadrant, int n, double **P) {
  const TestPatch *p = Pat(ob);
  const double cv = cos(v), sv = sin(v);
  const double u1 = p->umax / p->nu;
  const bool from_below = quadrant == 2 || quadrant == 3;
  // At u1 quadrants 2 and 3 take the limit from smaller u, the others the creased side. The test
  // is exact, and PatchKnots gives the same value for i = 1.
  const bool creased = p->crease != 0.0 && p->nu >= 2 && (u > u1 || (u == u1 && !from_below));
  const double dz = creased ? p->crease : 0.0;
  // Row order is point, u, v, uu, uv, vv. With umax = 2, nu = 2 and crease = 0.5, u1 is 1 and at u
  // = 2 the height is 2.5 with slope 1.5.
  const double values[6][3] = {
      {u * cv, u * sv, u + dz * (u - u1)},
      {cv, sv, 1.0 + dz},
      {-u * sv, u * cv, 0.0},
      {0.0, 0.0, 0.0},
      {-sv, cv, 0.0},
      {-u * cv, -u * sv, 0.0},
  };
  // The rows wanted are 1, 3 or 6 for n = 0, 1 or 2; a larger n still gives the six rows up to
  // second order.
  const int count = n == 0 ? 1 : (n == 1 ? 3 : 6);
  for (int i = 0; i < count; i++)
    if (P[i]) memcpy(P[i], values[i], sizeof values[i]);
  return 0;
}

// Both lower bounds come first, then both upper bounds, not one pair per parameter.
int PatchDomain(AG_OB *ob, double *dom) {
  dom[0] = 0.0;
  dom[1] = 0.0;
  dom[2] = Pat(ob)->umax;
  dom[3] = Pat(ob)->vmax;
  return 0;
}

int PatchNknots(AG_OB *ob, int *nu, int *nv) {
  if (nu) *nu = Pat(ob)->nu;
  if (nv) *nv = Pat(ob)->nv;
  return 0;
}

int PatchKnots(AG_OB *ob, double *u, double *v) {
  const TestPatch *p = Pat(ob);
  if (u)
    for (int i = 0; i <= p->nu; i++) u[i] = i * p->umax / p->nu;
  if (v)
    for (int j = 0; j <= p->nv; j++) v[j] = j * p->vmax / p->nv;
  return 0;
}

// The iso curve's shape does not matter to its tests: a helix whose radius
// is the iso parameter.
AG_OB *PatchIso(AG_OB *, double t, int) {
  return NewTestCurve(t, 0.0, 0.0, 1.0, 1);
}

AG_OB *PatchNew() { return NewRecord<TestPatch>(kTestPatchId); }

AG_CLASS_RECORD PatchRecord() {
  AG_CLASS_RECORD r = {};
  r.name = "TEST_CONE";
  r.size = sizeof(TestPatch);
  r.ob.check = Zero;
  r.ob.copy = CopyRecord<TestPatch>;
  r.ob.new_ob = PatchNew;
  r.ob.delete_ob = DeleteRecord<TestPatch>;
  r.ob.visit = ag_pob2_visit_isos;
  r.gob.dim = Three;
  r.pob.domain = PatchDomain;
  r.pob.nparam = 2;
  r.pob2.eval = PatchEval;
  r.pob2.nknots = PatchNknots;
  r.pob2.knots = PatchKnots;
  r.pob2.iso = PatchIso;
  return r;
}

// ---- point ----------------------------------------------------------------

TestPoint *Pt(AG_OB *ob) { return static_cast<TestPoint *>(ob); }

int PointDim(AG_OB *ob) { return Pt(ob)->dim; }

// The result is written over p->x, so the transform reads from a copy; otherwise it would use
// coordinates it had already replaced.
int PointMatrix(AG_OB *ob, double **rows) {
  TestPoint *p = Pt(ob);
  double old[3];
  memcpy(old, p->x, sizeof old);
  return ag_m_xform_pt(rows, old, p->x, p->dim, p->dim);
}

int PointTranslate(AG_OB *ob, const double *v) {
  ag_v_add(Pt(ob)->x, v, Pt(ob)->x, Pt(ob)->dim);
  return 0;
}

AG_OB *PointNew() { return NewRecord<TestPoint>(kTestPointId); }

AG_CLASS_RECORD PointRecord() {
  AG_CLASS_RECORD r = {};
  r.name = "TEST_POINT";
  r.size = sizeof(TestPoint);
  r.ob.check = Zero;
  r.ob.copy = CopyRecord<TestPoint>;
  r.ob.new_ob = PointNew;
  r.ob.delete_ob = DeleteRecord<TestPoint>;
  r.gob.dim = PointDim;
  r.gob.matrix = PointMatrix;
  r.gob.translate = PointTranslate;
  return r;
}

// ---- nesting container ----------------------------------------------------

TestNest *Nest(AG_OB *ob) { return static_cast<TestNest *>(ob); }

// Flag 0 leaves inner as it was, which is null in an object from NestNew. Any other flag than 0 or
// 1, or a null inner read, fails the whole read.
int NestRead(void *stream, AG_OB *ob) {
  int flag = 0;
  if (ag_read_int(&flag, stream) != 0) return -1;
  if (flag == 0) return 0;
  if (flag != 1) return -1;
  Nest(ob)->inner = ag_ob_read(stream);
  return Nest(ob)->inner ? 0 : -1;
}

int NestWrite(AG_OB *ob, void *stream) {
  AG_OB *inner = Nest(ob)->inner;
  if (ag_write_int(inner ? 1 : 0, stream) != 0) return -1;
  return inner ? ag_ob_write(inner, stream) : 0;
}

// The nest owns inner, which must go first because the pointer to it lies in the record being
// freed.
int NestDelete(AG_OB **ob) {
  ag_ob_delete(&Nest(*ob)->inner);
  return DeleteRecord<TestNest>(ob);
}

AG_OB *NestNew() { return NewRecord<TestNest>(kTestNestId); }

// The copy slot stays null: CopyRecord would leave two nests holding one inner object, and both
// would delete it.
AG_CLASS_RECORD NestRecord() {
  AG_CLASS_RECORD r = {};
  r.name = "TEST_NEST";
  r.size = sizeof(TestNest);
  r.ob.check = Zero;
  r.ob.new_ob = NestNew;
  r.ob.delete_ob = NestDelete;
  r.ob.read = NestRead;
  r.ob.write = NestWrite;
  return r;
}

AG_CLASS_RECORD s_curve = CurveRecord();
AG_CLASS_RECORD s_patch = PatchRecord();
AG_CLASS_RECORD s_point = PointRecord();
AG_CLASS_RECORD s_nest = NestRecord();

}  // namespace

TestCurve *NewTestCurve(double r, double h, double t0, double t1, int spans,
                        double kink) {
  TestCurve *c = NewRecord<TestCurve>(kTestCurveId);
  // The assignment replaces the whole record, base part included, so the id has to be given again
  // here.
  if (c) *c = {{kTestCurveId, nullptr}, r, h, t0, t1, spans, kink};
  return c;
}

TestPatch *NewTestPatch(double umax, double vmax, int nu, int nv,
                        double crease) {
  TestPatch *p = NewRecord<TestPatch>(kTestPatchId);
  if (p) *p = {{kTestPatchId, nullptr}, umax, vmax, nu, nv, crease};
  return p;
}

TestPoint *NewTestPoint(int dim, double x, double y, double z) {
  TestPoint *p = NewRecord<TestPoint>(kTestPointId);
  if (p) *p = {{kTestPointId, nullptr}, dim, {x, y, z}};
  return p;
}

// The table keeps the addresses of the records, which is why they are static and not local.
void RegisterTestClasses() {
  s_curve.parent = AG_ID_POB1;
  s_patch.parent = AG_ID_POB2;
  s_point.parent = AG_ID_GOB;
  s_nest.parent = AG_ID_OB;
  ag_class_table[kTestCurveId] = &s_curve;
  ag_class_table[kTestPatchId] = &s_patch;
  ag_class_table[kTestPointId] = &s_point;
  ag_class_table[kTestNestId] = &s_nest;
}
