// gi_iges.cpp: the entry filter and the per-class tidying of IGES import,
// and the journal's name and directory listing: one place for the
// Open/Merge front end and the readiges command.
#include "gi/gi_iges.h"

#include <stdlib.h>
#include <string.h>

#include "ag/ag_box.h"
#include "ag/ag_srf.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo.h"

// Entity types that are never converted on their own.
static const int IGES_TYPE_NULL = 0;
static const int IGES_TYPE_XFORM = 124;
static const int IGES_TYPE_ANNOTATION_FIRST = 300;
static const int IGES_TYPE_ANNOTATION_LAST = 399;
// Entity uses that are converted: geometry, and 3 ("other").
static const int IGES_USE_GEOMETRY = 0;
static const int IGES_USE_OTHER = 3;

// Returns 1 for an entry that is to be converted on its own. The type, the entity use and the
// subordinate field must all pass; a null entry gives 0.
int32_t IgesEntryIsImported(const AF_IGES_DE *de) {
  if (!de) return 0;
  if (de->type == IGES_TYPE_NULL || de->type == IGES_TYPE_XFORM) return 0;
  if (de->type >= IGES_TYPE_ANNOTATION_FIRST && de->type <= IGES_TYPE_ANNOTATION_LAST) return 0;
  const int use = (de->status >> IGES_ENTITY_USE_SHIFT) & IGES_STATUS_FIELD_MASK;
  if (use != IGES_USE_GEOMETRY && use != IGES_USE_OTHER) return 0;
  return ((de->status >> IGES_SUBORDINATE_SHIFT) & IGES_STATUS_FIELD_MASK) == 0;
}

// Flags the members of one container entry.
static void IgesFlagMembers(const AF_IGESR_FILE *r, const int *members, int count, uint8_t *grouped) {
  for (int i = 0; members && i < count; i++) {
    const int64_t p = members[i];
    // Members are directory pointers, which are odd and start at 1, two per entry: 1 is index 0
    // and 7 is index 3. Even, negative or too large values are skipped, which keeps the write
    // inside the array.
    if (p >= 1 && p % 2 == 1 && (p - 1) / 2 < r->DE_count) grouped[(p - 1) / 2] = 1;
  }
}

// Returns one byte per directory entry, 1 for a member of an imported container of type 402 or
// 184. The caller frees it. Null also comes back when no container was found, and
// IgesEntryIsGrouped reads null as nothing grouped.
uint8_t *IgesGroupedEntries(AF_IGESR_FILE *r) {
  if (!r || r->DE_count <= 0) return NULL;
  uint8_t *grouped = NULL;
  for (int i = 0; i < r->DE_count; i++) {
    AF_IGES_DE *de = &r->DE_table[i];
    if ((de->type != 402 && de->type != 184) || !IgesEntryIsImported(de)) continue;
    void *entity = NULL;
    // A container that cannot be read flags nothing, so its members can still be imported on their
    // own.
    if (AF_IGESR_GetEntity(r, de, &entity) < 0 || !entity) continue;
    if (!grouped && !(grouped = (uint8_t *)calloc((size_t)r->DE_count, 1))) return NULL;
    if (de->type == 402) {
      const AF_IGES_ENTITY_402 *g = (const AF_IGES_ENTITY_402 *)entity;
      IgesFlagMembers(r, g->members, g->count, grouped);
    } else {
      const AF_IGES_ENTITY_184 *a = (const AF_IGES_ENTITY_184 *)entity;
      IgesFlagMembers(r, a->items, a->count, grouped);
    }
  }
  return grouped;
}

// Takes the one-based directory pointer, not the table index, and does the same conversion as
// IgesFlagMembers.
int32_t IgesEntryIsGrouped(const uint8_t *grouped, const AF_IGESR_FILE *r, int64_t de) {
  return grouped && de >= 1 && (de - 1) / 2 < r->DE_count && grouped[(de - 1) / 2];
}

// The face's surface cut down to its first loop's parameter box, snapped
// to the surface's knots, then the face in control-polygon lengths.
static void TidyIgesFace(AG_FACE *face) {
  if (!face->srf) return;
  const AG_BOUNDARY *b = face->ob;
  if (b && b->box && b->box->min && b->box->max) {
    double ulo = b->box->min[0], uhi = b->box->max[0], vlo = b->box->min[1], vhi = b->box->max[1];
    // The four bounds are passed by address and cut the surface only after the snap succeeded;
    // otherwise the surface keeps its full extent and just the reparametrisation below is done.
    if (ag_srf_snap_rect(face->srf, &ulo, &uhi, &vlo, &vhi) == 0) {
      const double uv0[2] = {ulo, vlo}, uv1[2] = {uhi, vhi};
      ag_srf_subrect(uv0, uv1, face->srf);
    }
  }
  ag_face_reparam_cp_len(face);
}

// Changes the object in place, so it has to run before the object is handed on, as
// GI_AddIgesObject does. Other classes are left as they are.
void TidyIgesObject(AG_OB *ob) {
  switch (ag_type(ob)) {
    case AG_ID_SPLINE: ag_bs_normalize((AG_SPLINE *)ob, 1, 1, 0, IGES_TIDY_TOLERANCE); break;
    case AG_ID_CURVE: ag_crv_normalize((AG_CURVE *)ob, 1, 1, 0, IGES_TIDY_TOLERANCE); break;
    case AG_ID_SURFACE: ag_srf_reparam_cp_len((AG_SURFACE *)ob); break;
    case AG_ID_FACE: TidyIgesFace((AG_FACE *)ob); break;
    default: break;
  }
}

int32_t IgesJournalPath(const char *path, char *out, size_t size) {
  if (!path || !out || size == 0) return 0;
  const char *slash = strrchr(path, '/');
  const char *dot = strrchr(path, '.');
  // A dot counts as the start of the extension only after the last slash: "in/part.igs" becomes
  // "in/part.log", while "v1.2/part" keeps its whole name and becomes "v1.2/part.log".
  const size_t stem = dot && (!slash || dot > slash) ? (size_t)(dot - path) : strlen(path);
  const int n = snprintf(out, size, "%.*s.log", (int)stem, path);
  // A path that was cut to fit gives 0, so the caller must not use the buffer then.
  return n >= 0 && (size_t)n < size;
}

static const int IGES_JOURNAL_RULE_WIDTH = 78;

void IgesJournalRule(FILE *journal) {
  for (int i = 0; i < IGES_JOURNAL_RULE_WIDTH; i++) fputc('=', journal);
  fputc('\n', journal);
}

void IgesJournalNow(char *when) {
  // The fields start at a valid date, so the formatting has defined input even if the clock call
  // leaves them alone.
  int t[6] = {1970, 1, 1, 0, 0, 0};
  AF_GetCurrentTime(&t[0], &t[1], &t[2], &t[3], &t[4], &t[5]);
  when[0] = 0;
  AF_FormatTime(t[0], t[1], t[2], t[3], t[4], t[5], when);
}

// The directory report: sort keys, header and line pattern.
static const int k_IgesJournalKeys[] = {AF_IGES_SORT_BLANK,    AF_IGES_SORT_ENTITY_USE, AF_IGES_SORT_SUBORDINATE,
                                        AF_IGES_SORT_LEVEL,    AF_IGES_SORT_COLOR,      AF_IGES_SORT_TYPE_FORM,
                                        AF_IGES_SORT_SEQUENCE, 0};
static const char k_IgesJournalHeader[] =
    "Ent. Name  Blank Ent. use Subordinate Level Color  Type Form Hierarchy DEptr Xfrm Label   Subscr\n";
static const char k_IgesJournalPattern[] = "%n %b %u %s %v %c %t %f %h %d %x %l %_";
static const size_t IGES_JOURNAL_LINE_SIZE = 256;

int32_t IgesJournalDirectory(AF_IGESR_FILE *r, FILE *journal) {
  fputs(k_IgesJournalHeader, journal);
  if (r->DE_count <= 0) return 0;
  int *order = (int *)calloc((size_t)r->DE_count, sizeof *order);
  // Either failure ends here with just the header written; free accepts the null of a failed
  // allocation.
  if (!order || AF_IGESR_SortEntities(r, k_IgesJournalKeys, order) != 0) {
    free(order);
    return -1;
  }
  char line[IGES_JOURNAL_LINE_SIZE];
  for (int i = 0; i < r->DE_count; i++) {
    AF_IGES_DE *de = NULL;
    // An entry that cannot be fetched or formatted is left out, and the listing goes on with the
    // next one.
    if (AF_IGESR_GetDE(r, order[i], &de) != 0 || !de) continue;
    if (AF_IGESR_ReportDirectory(de, k_IgesJournalPattern, line, sizeof line) == 0) fprintf(journal, "%s\n", line);
  }
  free(order);
  return 0;
}
