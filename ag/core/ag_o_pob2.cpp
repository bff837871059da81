/* ag_o_pob2.cpp: the AG_POB2 class (id 5), base of two-parameter objects
 * (surfaces, faces, mesh faces, triangular patches), and its visit hook,
 * which hands the iso-parameter curves chosen by the iso-curve mode to
 * their own class's visit.  An AG_POB2 is the object header alone. */
#include "ag_o_base.h"
#include "ag_work.h"

static const char *const kCheckMessages[] = {
    "0: 1 (number of valid AG_POB2 ag_check() messages)",
    "1: The AG_POB2 class record has been corrupted.",
};
static const char *const kCompareMessages[] = {
    "0: 0 (number of valid AG_POB2 ag_compare() messages)",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* Knot values of one direction up to this count stay on the stack. */
#define AG_ISO_STACK_KNOTS 128

static int s_iso_mode = 1;

int ag_set_iso_mode(int mode) {
  s_iso_mode = mode < -1 ? -1 : mode;
  return s_iso_mode;
}

int ag_get_iso_mode(void) { return s_iso_mode; }

/* Visits the iso curves of one direction with n spans; 0 or -1. */
static int visit_direction(AG_OB *ob, int direction, int n, int mode) {
  if (mode == 0 && n == 1) return 0;
  if (n < 0) return -1;
  AG_WORK<double, AG_ISO_STACK_KNOTS> knots((size_t)n + 1);
  if (!knots.ok()) return -1;
  const int got = direction == 1 ? ag_knots2(ob, knots.p, nullptr)
                                 : ag_knots2(ob, nullptr, knots.p);
  if (got < 0) return -1;
  // Lines per span: the middle of a lone span in mode 1, the knot lines
  // in modes 0 and 1, the mode's count from 2 on.
  const int per_span = mode >= 2 ? mode : (mode == 1 && n == 1 ? 2 : 1);
  for (int i = 0; i < n; i++) {
    const double step = (knots[i + 1] - knots[i]) / per_span;
    for (int j = 0; j < per_span; j++) {
      if (i == 0 && j == 0) continue;  // the start of the domain
      AG_OB *iso = ag_iso_crv(ob, knots[i] + j * step, direction);
      const int visited = ag_ob_visit(iso);
      ag_ob_delete(&iso);
      if (visited != 0) return -1;
    }
  }
  return 0;
}

int ag_pob2_visit_isos(AG_OB *ob) {
  const int mode = s_iso_mode;
  if (mode < 0) return 0;
  // A face on its surface's whole domain shows the surface's own lines.
  if (ob && ob->rec == AG_ID_FACE) {
    AG_FACE *face = static_cast<AG_FACE *>(ob);
    if (face->srf && ag_face_has_natural_bnd(face)) ob = face->srf;
  }
  int nu = 0, nv = 0;
  if (ag_nknots2(ob, &nu, &nv) < 0) return -1;
  if (visit_direction(ob, 1, nu, mode) != 0) return -1;
  if (visit_direction(ob, 2, nv, mode) != 0) return -1;
  return 0;
}

static int pob2_check(AG_OB *ob) {
  (void)ob;
  return ag_class_verify(AG_ID_POB2, AG_ID_POB, "AG_POB2", sizeof(AG_OB))
             ? 1
             : 0;
}

static AG_OB *pob2_new(void) { return ag_base_new(AG_ID_POB2); }

static int pob2_locate(AG_OB *ob, double u, double v) {
  (void)ob;
  (void)u;
  (void)v;
  return 0;
}

static int pob2_eval(double u, double v, AG_OB *ob, int quadrant, int n,
                     double **P) {
  (void)u;
  (void)v;
  (void)ob;
  (void)quadrant;
  (void)n;
  (void)P;
  return 0;
}

static int pob2_nknots(AG_OB *ob, int *count_u, int *count_v) {
  (void)ob;
  if (count_u) *count_u = 0;
  if (count_v) *count_v = 0;
  return 0;
}

static int pob2_knots(AG_OB *ob, double *u_values, double *v_values) {
  (void)ob;
  (void)u_values;
  (void)v_values;
  return -1;
}

static AG_OB *pob2_iso(AG_OB *ob, double t, int direction) {
  (void)ob;
  (void)t;
  (void)direction;
  return nullptr;
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = ag_base_record(AG_ID_POB2, "AG_POB2", &kMessages,
                                     pob2_new, pob2_check);
  r.ob.visit = ag_pob2_visit_isos;
  r.pob2.locate = pob2_locate;
  r.pob2.eval = pob2_eval;
  r.pob2.nknots = pob2_nknots;
  r.pob2.knots = pob2_knots;
  r.pob2.iso = pob2_iso;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_pob2(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB;
  table[AG_ID_POB2] = &s_record;
}
