/* IGESR_DIR.cpp: the IGES directory: reading the D section into the table,
 * looking entries up by pointer, ordering them by sort keys and freeing
 * their entity records. */
#define AF_REPORT_FILE AF_IGESR_SOURCE

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "igesr_internal.h"

/* Directory entries added to the table at a time. */
static const int kDirectoryGrowth = 1000;
/* Entries read between two polls of the cancel hook. */
static const int kDirectoryCancelPeriod = 128;

/* Fills one entry from its two records. */
static void ParseEntry(const char *l1, const char *l2, AF_IGES_DE *de) {
  memset(de, 0, sizeof *de);
  de->type = AF_IGESR_ParseField(l1, 0, 8);
  de->pdata = AF_IGESR_ParseField(l1, 8, 8);
  de->structure = AF_IGESR_ParseField(l1, 16, 8);
  de->line_font = AF_IGESR_ParseField(l1, 24, 8);
  de->level = AF_IGESR_ParseField(l1, 32, 8);
  de->view = AF_IGESR_ParseField(l1, 40, 8);
  de->xform_pointer = AF_IGESR_ParseField(l1, 48, 8);
  de->label_display = AF_IGESR_ParseField(l1, 56, 8);
  de->status = (AF_IGESR_ParseField(l1, 64, 2) & 0xF) | (AF_IGESR_ParseField(l1, 66, 2) & 0xF) << 4 |
               (AF_IGESR_ParseField(l1, 68, 2) & 0xF) << 8 | (AF_IGESR_ParseField(l1, 70, 2) & 0xF) << 12;
  de->sequence_number = AF_IGESR_ParseField(l1, 73, 7);
  de->line_weight = AF_IGESR_ParseField(l2, 8, 8);
  de->color = AF_IGESR_ParseField(l2, 16, 8);
  de->param_line_count = AF_IGESR_ParseField(l2, 24, 8);
  de->form = AF_IGESR_ParseField(l2, 32, 8);
  memcpy(de->label, l2 + 56, 8);
  de->label[8] = 0;
  de->subscript = AF_IGESR_ParseField(l2, 64, 8);
}

int AF_IGESR_ReadDirectory(AF_IGESR_FILE *f) {
  AF_IGES_DE *table = nullptr;
  int count = 0, capacity = 0;
  int rc = 0;
  while (f->section == 'D') {
    if (count % kDirectoryCancelPeriod == 0 && count > 0 && (rc = AF_CheckCancel())) break;
    char line1[88];
    memcpy(line1, f->line, sizeof line1);
    if ((rc = AF_IGESR_ReadLine(f))) break;
    if (f->section != 'D') {
      rc = AF_UNEXPECTED_VALUE;
      break;
    }
    const int n1 = AF_IGESR_ParseField(line1, 73, 7);
    const int n2 = AF_IGESR_ParseField(f->line, 73, 7);
    if (memcmp(line1, f->line, 8) != 0 || n1 < 1 || n2 != n1 + 1 || n2 % 2 != 0 ||
        n2 != 2 * (count + 1)) {
      rc = AF_UNEXPECTED_VALUE;
      break;
    }
    if (count == capacity) {
      if (capacity > INT_MAX - kDirectoryGrowth) {
        rc = AF_UNEXPECTED_VALUE;
        break;
      }
      const int grown = capacity + kDirectoryGrowth;
      AF_IGES_DE *bigger = static_cast<AF_IGES_DE *>(realloc(table, (size_t)grown * sizeof *table));
      if (!bigger) {
        AF_REPORT_NO_MEMORY(bigger);
        rc = AF_OUT_OF_MEMORY;
        break;
      }
      table = bigger;
      capacity = grown;
    }
    ParseEntry(line1, f->line, &table[count]);
    count++;
    if ((rc = AF_IGESR_ReadLine(f))) break;
  }
  if (rc) {
    free(table);
    return rc;
  }
  if (count > 0 && (long long)capacity * 9 > (long long)count * 10) {
    AF_IGES_DE *exact = static_cast<AF_IGES_DE *>(realloc(table, (size_t)count * sizeof *table));
    if (exact) table = exact; /* a refused shrink keeps the larger block */
  }
  f->DE_table = table;
  f->DE_count = count;
  if (count == 0) return 0;
  if (f->section != 'P') return AF_UNEXPECTED_VALUE;
  const long pos = ftell(f->pFile);
  if (pos < f->record_length) return AF_UNABLE_TO_SEEK;
  f->P_offset = pos - f->record_length;
  return 0;
}

/* ------------------------------------------------------------------------
 * Directory lookup and order
 * ------------------------------------------------------------------------ */

/* Sets *ppDE to the entry with the directory pointer DE_Pointer.  Returns 0
 * or AF_ILLEGAL_INPUT (*ppDE null). */
int AF_IGESR_GetDE(AF_IGESR_FILE *pIGESRfile, int DE_Pointer, AF_IGES_DE **ppDE) {
  AF_CHECK(!(!ppDE));
  *ppDE = nullptr;
  AF_CHECK(!(!pIGESRfile || DE_Pointer < 1 || (DE_Pointer % 2) != 1));
  const int i = DE_Pointer / 2;
  AF_CHECK(!(i >= pIGESRfile->DE_count));
  *ppDE = &pIGESRfile->DE_table[i];
  return 0;
}

/* Nonzero when the pointer names no entry (below 1, even, or too large). */
int AF_IGESR_BadDEPointer(const AF_IGESR_FILE *pIGESRfile, int pointer) {
  return pointer < 1 || pointer % 2 != 1 || pointer / 2 >= pIGESRfile->DE_count;
}

static int SortKey(const AF_IGES_DE *de, int code, int part) {
  switch (code) {
    case AF_IGES_SORT_TYPE_FORM: return part == 0 ? de->type : de->form;
    case AF_IGES_SORT_LEVEL: return de->level;
    case AF_IGES_SORT_COLOR: return de->color;
    case AF_IGES_SORT_ENTITY_USE: return (de->status >> 8) & 0xF;
    case AF_IGES_SORT_BLANK: return de->status & 0xF;
    case AF_IGES_SORT_SUBORDINATE: return (de->status >> 4) & 0xF;
    case AF_IGES_SORT_LABEL: return de->subscript;
    default: return de->sequence_number;
  }
}

/* -1 when entry i sorts before entry j under the key list of the context,
 * 1 when after, 0 when every listed key is equal. */
int AF_IGESR_CompareEntities(void *context, int i, int j) {
  const AF_IGESR_SORT_CONTEXT *c = static_cast<const AF_IGESR_SORT_CONTEXT *>(context);
  const AF_IGES_DE *a = &c->DE_table[i], *b = &c->DE_table[j];
  for (const int *k = c->keys; k && *k; k++) {
    const int code = *k;
    if (code < AF_IGES_SORT_TYPE_FORM || code > AF_IGES_SORT_SEQUENCE) continue;
    if (code == AF_IGES_SORT_LABEL) {
      const int d = memcmp(a->label, b->label, 8);
      if (d) return d < 0 ? -1 : 1;
    }
    const int parts = code == AF_IGES_SORT_TYPE_FORM ? 2 : 1;
    for (int p = 0; p < parts; p++) {
      const int x = SortKey(a, code, p), y = SortKey(b, code, p);
      if (x != y) return x < y ? -1 : 1;
    }
  }
  return 0;
}

/* Frees the curve lists that boundary items keep outside themselves. */
static void FreeItemLists(AF_IGES_BOUNDARY_ITEM *items, int count) {
  for (int i = 0; i < count; i++)
    if (items[i].curves && items[i].curves != items[i].curve_room) {
      AF_FreeVector(&items[i].curves);
    }
}

/* Frees the entry's entity record, if any.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESR_FreeEntityData(AF_IGES_DE *pDE) {
  AF_CHECK(!(!pDE));
  if (pDE->pEntity && pDE->type == 141) {
    AF_IGES_ENTITY_141 *e = static_cast<AF_IGES_ENTITY_141 *>(pDE->pEntity);
    FreeItemLists(e->items, e->count);
  }
  if (pDE->pEntity && pDE->type == 508) {
    AF_IGES_ENTITY_508 *e = static_cast<AF_IGES_ENTITY_508 *>(pDE->pEntity);
    FreeItemLists(e->items, e->count);
  }
  AF_FreeVector(&pDE->pEntity);
  return 0;
}

/* Fills index (DE_count ints) with the directory pointers of all entries in
 * the order of the key list (codes ending with 0).  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_IGESR_SortEntities(AF_IGESR_FILE *pIGESRfile, const int *keys, int *index) {
  AF_CHECK(pIGESRfile != NULL);
  AF_CHECK(index != NULL);
  AF_IGESR_SORT_CONTEXT context = {pIGESRfile->DE_table, keys};
  AF_HeapSortIndex(0, &context, index, pIGESRfile->DE_count, AF_IGESR_CompareEntities);
  for (int i = 0; i < pIGESRfile->DE_count; i++) index[i] = 2 * index[i] + 1;
  return 0;
}
