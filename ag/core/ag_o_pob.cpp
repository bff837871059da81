/* ag_o_pob.cpp: the AG_POB class (id 3), base of parametric objects.  An
 * AG_POB is the object header alone, with no parameters (nparam 0); its
 * parametric slots answer -1. */
#include "ag_o_base.h"

static const char *const kCheckMessages[] = {
    "0: 1 (number of valid AG_POB ag_check() messages)",
    "1: The AG_POB object class record is corrupt.",
};
static const char *const kCompareMessages[] = {
    "0: 0 (number of valid AG_POB ag_compare() messages)",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

static int pob_check(AG_OB *ob) {
  (void)ob;
  return ag_class_verify(AG_ID_POB, AG_ID_GOB, "AG_POB", sizeof(AG_OB))
             ? 1
             : 0;
}

static AG_OB *pob_new(void) { return ag_base_new(AG_ID_POB); }

static AG_CLASS_RECORD s_record =
    ag_base_record(AG_ID_POB, "AG_POB", &kMessages, pob_new, pob_check);

void ag_reg_pob(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_GOB;
  table[AG_ID_POB] = &s_record;
}
