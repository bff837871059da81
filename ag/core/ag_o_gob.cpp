/* ag_o_gob.cpp: the AG_GOB class (id 2), base of every object with a
 * place in space.  An AG_GOB is the object header alone; its geometric
 * slots answer null or 0. */
#include "ag_o_base.h"

static const char *const kCheckMessages[] = {
    "0: 1 (number of valid AG_GOB ag_check() messages)",
    "1: The AG_GOB object class record is corrupt.",
};
static const char *const kCompareMessages[] = {
    "0: 0 (number of valid AG_GOB ag_compare() messages)",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

static int gob_check(AG_OB *ob) {
  (void)ob;
  return ag_class_verify(AG_ID_GOB, AG_ID_OB, "AG_GOB", sizeof(AG_OB))
             ? 1
             : 0;
}

static AG_OB *gob_new(void) { return ag_base_new(AG_ID_GOB); }

static AG_CLASS_RECORD s_record =
    ag_base_record(AG_ID_GOB, "AG_GOB", &kMessages, gob_new, gob_check);

void ag_reg_gob(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_OB;
  table[AG_ID_GOB] = &s_record;
}
