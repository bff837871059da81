/* ag_o.cpp: the class registry: lookups by id and by name, the is-a walk
 * along parent ids, class verification, visit-hook replacement and the
 * texts of check and compare numbers.  Records are static data of their
 * class modules; registration only links them in. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ag/ag.h"

// Serves class lookups from one table indexed by id, which stays empty until ag_class_init has
// cleared it and run the registrars. Id 0 stands for no class and is rejected by the range check.
// Names are found by a linear scan, while verification, hook replacement and messages go through
// the checked lookup. Message texts are either constants or formatted into one static buffer, so a
// returned pointer must be used before the next ag_message call.
AG_CLASS_RECORD *ag_class_table[AG_CLASS_TABLE_SIZE];

static int id_in_table(int id) { return id > 0 && id < AG_CLASS_TABLE_SIZE; }

AG_CLASS_RECORD *ag_class(int id) {
  return id_in_table(id) ? ag_class_table[id] : nullptr;
}

int ag_type(const AG_OB *ob) { return ob ? ob->rec : 0; }

const char *ag_class_name(int id) {
  const AG_CLASS_RECORD *rec = ag_class(id);
  return rec ? rec->name : nullptr;
}

int ag_class_id(const char *name) {
  if (!name) return 0;
  for (int id = 1; id < AG_CLASS_TABLE_SIZE; id++) {
    const AG_CLASS_RECORD *rec = ag_class_table[id];
    if (rec && rec->name && strcmp(rec->name, name) == 0) return id;
  }
  return 0;
}

// Stops at the first difference, and the codes do not follow the test order: a wrong size (3) is
// reported before a wrong name (2).
int ag_class_verify(int id, int parent, const char *name, size_t size) {
  const AG_CLASS_RECORD *rec = ag_class(id);
  if (!rec) return 4;
  if (rec->parent != parent) return 1;
  if (rec->size != size) return 3;
  if (!rec->name || !name || strcmp(rec->name, name) != 0) return 2;
  return 0;
}

// A null hook only queries. The hook lives in the shared class record, so a change affects every
// object of the class, and the returned one lets the caller restore it.
AG_VISIT_FN ag_class_set_visit(int id, AG_VISIT_FN hook) {
  AG_CLASS_RECORD *rec = ag_class(id);
  if (!rec) return nullptr;
  AG_VISIT_FN previous = rec->ob.visit;
  if (hook) rec->ob.visit = hook;
  return previous;
}

AG_CLASS_RECORD **ag_class_init(void) {
  for (int id = 0; id < AG_CLASS_TABLE_SIZE; id++) ag_class_table[id] = nullptr;
  ag_reg_ob(ag_class_table);
  ag_reg_gob(ag_class_table);
  ag_reg_pob(ag_class_table);
  ag_reg_pob1(ag_class_table);
  ag_reg_pob2(ag_class_table);
  return ag_class_table;
}

/* ------------------------------------------------------------------------
 * Messages
 * ------------------------------------------------------------------------ */

static const char kUnknownId[] = "Unknown object ID.\n";
static const char kHangerMismatch[] = "AG object->(Vendrix id)->ob != object.";
static const char kHangerOwned[] = "AG object has Vendrix id an AG owner.";

static char s_message[AG_MESSAGE_BUFFER];

/* The count N that entry 0 states as "0: N (...)"; 0 for a missing table
 * or an entry 0 of another shape. */
static long table_count(const char *const *table) {
  if (!table || !table[0] || strncmp(table[0], "0:", 2) != 0) return 0;
  char *end = nullptr;
  // An entry of "0: 9 (...)" yields 9, since strtol skips the blank and stops at the bracket.
  const long count = strtol(table[0] + 2, &end, 10);
  return end != table[0] + 2 && count > 0 ? count : 0;
}

const char *ag_message(int id, int n) {
  if (!id_in_table(id)) return kUnknownId;
  // Both special codes are handled before n is split into check and compare numbers, so they never
  // index a table.
  if (n == AG_MSG_HANGER_MISMATCH) return kHangerMismatch;
  if (n == AG_MSG_HANGER_OWNED) return kHangerOwned;
  const int is_compare = n >= AG_COMPARE_OFFSET;
  const int number = is_compare ? n - AG_COMPARE_OFFSET : n;
  const AG_CLASS_RECORD *rec = ag_class(id);
  if (!rec) return kUnknownId;
  const char *name = rec->name ? rec->name : "";
  if (number == 0) {
    snprintf(s_message, sizeof s_message,
             "No errors or differences detected in %s object.\n", name);
    return s_message;
  }
  const char *const *table = nullptr;
  if (rec->messages)
    table = is_compare ? rec->messages->compare : rec->messages->check;
  // The count stated in entry 0 is the only bound on the index, so it must match the table's
  // length.
  if (number >= 1 && number <= table_count(table) && table[number])
    return table[number];
  snprintf(s_message, sizeof s_message, "No %s message for number %d.\n",
           name, number);
  return s_message;
}
