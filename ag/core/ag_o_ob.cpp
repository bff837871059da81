/* ag_o_ob.cpp: the AG_OB class (id 1), root of every kernel class, and the
 * default slots that the five base classes share.  An AG_OB is the object
 * header alone; its stream form is its class name. */
#include "ag_o_base.h"

static const char *const kCheckMessages[] = {
    "0: 1 (number of valid AG_OB ag_check() messages)",
    "1: The AG_OB object class record is corrupt.",
};
static const char *const kCompareMessages[] = {
    "0: 0 (number of valid AG_OB ag_compare() messages)",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

AG_OB *ag_slot_null_ob(AG_OB *ob) {
  (void)ob;
  return nullptr;
}

AG_OB *ag_slot_null_sub(AG_OB *ob, int i) {
  (void)ob;
  (void)i;
  return nullptr;
}

int ag_slot_zero(AG_OB *ob) {
  (void)ob;
  return 0;
}

int ag_base_compare(AG_OB *a, AG_OB *b) {
  (void)a;
  (void)b;
  return 0;
}

AG_OB *ag_base_copy(AG_OB *ob) { return ag_ob_new(ob->rec); }

AG_OB *ag_base_new(int id) {
  AG_OB *ob = (AG_OB *)ag_mem_zalloc(sizeof(AG_OB));
  if (ob) ob->rec = id;
  return ob;
}

int ag_base_delete(AG_OB **ob) {
  ag_mem_free(ob);
  return 0;
}

int ag_base_print(AG_OB *ob, int level) {
  (void)ob;
  (void)level;
  return 0;
}

int ag_base_read(void *stream, AG_OB *ob) {
  (void)stream;
  (void)ob;
  return 0;
}

int ag_base_write(AG_OB *ob, void *stream) {
  (void)ob;
  (void)stream;
  return 0;
}

long ag_base_mem_size(AG_OB *ob) {
  (void)ob;
  return (long)sizeof(AG_OB);
}

AG_MMBOX *ag_base_box_of(AG_OB *ob) {
  (void)ob;
  return nullptr;
}

int ag_base_box_get(AG_OB *ob, double *min, double *max) {
  (void)ob;
  (void)min;
  (void)max;
  return 0;
}

int ag_base_box_set(AG_OB *ob, const double *min, const double *max) {
  (void)ob;
  (void)min;
  (void)max;
  return 0;
}

int ag_base_mirror(AG_OB *ob, const double *point, const double *normal) {
  (void)ob;
  (void)point;
  (void)normal;
  return 0;
}

int ag_base_scale(AG_OB *ob, const double *centre, double factor) {
  (void)ob;
  (void)centre;
  (void)factor;
  return 0;
}

int ag_base_matrix(AG_OB *ob, double **rows) {
  (void)ob;
  (void)rows;
  return 0;
}

int ag_base_translate(AG_OB *ob, const double *vector) {
  (void)ob;
  (void)vector;
  return 0;
}

int ag_base_pt_param(AG_OB *ob, const double *point, double *params) {
  (void)ob;
  (void)point;
  (void)params;
  return -1;
}

int ag_base_domain(AG_OB *ob, double *domain) {
  (void)ob;
  (void)domain;
  return -1;
}

int ag_base_pt_on(AG_OB *ob, const double *point, double tol, double *params) {
  (void)ob;
  (void)point;
  (void)tol;
  (void)params;
  return -1;
}

static int ob_check(AG_OB *ob) {
  (void)ob;
  return ag_class_verify(AG_ID_OB, 0, "AG_OB", sizeof(AG_OB)) ? 1 : 0;
}

static AG_OB *ob_new(void) { return ag_base_new(AG_ID_OB); }

static AG_CLASS_RECORD s_record =
    ag_base_record(AG_ID_OB, "AG_OB", &kMessages, ob_new, ob_check);

void ag_reg_ob(AG_CLASS_RECORD **table) {
  s_record.parent = 0;
  table[AG_ID_OB] = &s_record;
}
