/* entry_fixtures.cpp: the check counter, mesh volumes and curve builders
 * of the entry-point tests. */
#include "entry_fixtures.h"

#include <math.h>

#include "tess_fixtures.h"

namespace {

// Original check of each class, indexed by class id and null where there is none. The table is
// shared, so one counter may be alive at a time: a second would save the counting hook as an
// original, which would then call itself without end.
int (*g_entry_checks[AG_CLASS_TABLE_SIZE])(AG_OB *) = {};
int g_entry_check_calls = 0;

// A null object or an id outside the table still counts as a call, then passes with 0.
int EntryCountingCheck(AG_OB *ob) {
  g_entry_check_calls++;
  const int id = ob ? ob->rec : 0;
  if (id <= 0 || id >= AG_CLASS_TABLE_SIZE || !g_entry_checks[id]) return 0;
  return g_entry_checks[id](ob);
}

}  // namespace

EntryCheckCounter::EntryCheckCounter() {
  g_entry_check_calls = 0;
  for (int id = 1; id < AG_CLASS_TABLE_SIZE; id++) {
    AG_CLASS_RECORD *rec = ag_class(id);
    g_entry_checks[id] = rec ? rec->ob.check : nullptr;
    if (rec && rec->ob.check) rec->ob.check = EntryCountingCheck;
  }
}

EntryCheckCounter::~EntryCheckCounter() {
  for (int id = 1; id < AG_CLASS_TABLE_SIZE; id++) {
    AG_CLASS_RECORD *rec = ag_class(id);
    if (rec && g_entry_checks[id]) rec->ob.check = g_entry_checks[id];
    g_entry_checks[id] = nullptr;
  }
}

int EntryCheckCounter::calls() const { return g_entry_check_calls; }

// The previous state is read before the switch, so nested instances unwind correctly.
EntryCheckState::EntryCheckState(bool on) : was_(ag_check_enabled()) {
  if (on)
    ag_check_on();
  else
    ag_check_off();
}

EntryCheckState::~EntryCheckState() {
  if (was_)
    ag_check_on();
  else
    ag_check_off();
}

double EntryMeshVolume(AG_OB *ob) {
  AG_MESH *m = nullptr;
  if (ag_tess_crude(ob, &m) != 0 || !m) {
    ag_ob_delete_as(&m);
    return -1.0;
  }
  RefineAndSettle(m, 1e-3, 0.0, 0.0, 12);
  double vol = 0.0;
  for (AG_MESHFACE *f : MeshFaces(m)) {
    AG_MESHVERTEX *c[3];
    if (ag_mface_verts(f, &c[0], &c[1], &c[2]) != 0) continue;
    const double *a = c[0]->coordinates, *b = c[1]->coordinates, *d = c[2]->coordinates;
    // Signed volume of the tetrahedron from the origin to the triangle: corners (1,0,0), (0,1,0),
    // (0,0,1) add 1/6. Over a closed, consistently oriented mesh the parts outside cancel,
    // wherever the origin lies.
    vol += (a[0] * (b[1] * d[2] - b[2] * d[1]) - a[1] * (b[0] * d[2] - b[2] * d[0]) +
            a[2] * (b[0] * d[1] - b[1] * d[0])) /
           6.0;
  }
  ag_ob_delete_as(&m);
  // Inward-facing triangles make the sum negative, hence the absolute value.
  return fabs(vol);
}

AG_SPLINE *EntryLine(const std::vector<double> &A, const std::vector<double> &B) {
  AG_SPLINE *bs = nullptr;
  ag_con_line(A.data(), B.data(), &bs);
  return bs;
}

std::vector<double> EntryEval(AG_OB *ob, double t) {
  std::vector<double> P(3, 0.0);
  ag_eval1_0(t, ob, P.data());
  return P;
}

double EntryDist(const std::vector<double> &a, const std::vector<double> &b) {
  return ag_v_dist(a.data(), b.data(), 3);
}
