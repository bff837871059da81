/* ag_o_pob1.cpp: the AG_POB1 class (id 4), base of one-parameter objects
 * (curves, trimmed edges, mesh edges).  An AG_POB1 is the object header
 * alone: it locates nothing, cannot be evaluated and has no knots. */
#include "ag_o_base.h"

static const char *const kCheckMessages[] = {
    "0: 1 (number of valid AG_POB1 ag_check() messages)",
    "1: The AG_POB1 class record has been corrupted.",
};
static const char *const kCompareMessages[] = {
    "0: 0 (number of valid AG_POB1 ag_compare() messages)",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

static int pob1_check(AG_OB *ob) {
  (void)ob;
  return ag_class_verify(AG_ID_POB1, AG_ID_POB, "AG_POB1", sizeof(AG_OB))
             ? 1
             : 0;
}

static AG_OB *pob1_new(void) { return ag_base_new(AG_ID_POB1); }

static int pob1_locate(AG_OB *ob, double t) {
  (void)ob;
  (void)t;
  return 0;
}

static int pob1_eval(double t, AG_OB *ob, int side, int n, double **P) {
  (void)t;
  (void)ob;
  (void)side;
  (void)n;
  (void)P;
  return -1;
}

static int pob1_knots(AG_OB *ob, double *values) {
  (void)ob;
  (void)values;
  return 0;
}

static AG_OB *pob1_split(AG_OB *ob, double t) {
  (void)ob;
  (void)t;
  return nullptr;
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = ag_base_record(AG_ID_POB1, "AG_POB1", &kMessages,
                                     pob1_new, pob1_check);
  r.pob1.locate = pob1_locate;
  r.pob1.eval = pob1_eval;
  r.pob1.nknots = ag_slot_zero;
  r.pob1.knots = pob1_knots;
  r.pob1.split = pob1_split;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_pob1(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB;
  table[AG_ID_POB1] = &s_record;
}
