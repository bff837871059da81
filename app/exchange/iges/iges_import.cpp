// iges_import.cpp: IGES files opened or merged into the model: the
// in-house reader parses the sections, the bridge turns each kept entry
// into kernel objects, and each object is tidied and joins the model.  An
// import journal can be written beside the file.  Texts taken from the
// file reach the journal as values, never as formats.
#include "exchange/iges.h"

#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "display/ag_object.h"
#include "display/model_file.h"
#include "display/objects.h"
#include "document/object.h"
#include "gi/gi_iges.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "shell/settings.h"

static const char k_IgesSection[] = "IGES";
static const char k_IgesLogKey[] = "CreateImportLog";
static const char k_IgesJournalBuildDate[] = "Mar 18 1997";

void PrintIgesJournalLine(void *file, const char *text) {
  if (file && text) fprintf((FILE *)file, "%s\n", text);
}

int AddIgesImportObject(AF_IGESR_FILE *, void *counter, AF_IGES_DE *, AF_IGES_DE *, int, const float *,
                        AG_OB *ob) {
  if (!ob) return 0;
  if (counter) ++*(int32_t *)counter;
  TidyIgesObject(ob);
  ObjectHeader *h = NULL;
  if (ag_type(ob) == AG_ID_POINT) {
    // A point joins as a point object; the kernel point goes.
    const AG_POINT *p = (const AG_POINT *)ob;
    double xyz[3] = {0, 0, 0};
    for (int k = 0; k < 3 && k < p->dim; k++) xyz[k] = p->array[k];
    h = NewPointHeader(xyz);
    ag_ob_delete(&ob);
  } else {
    h = NewAgObject(ob);
  }
  if (!h) return 0;
  if (g_ReadIntoUndo) CreateHeader(h);
  else HookupHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
  return 0;
}

static void IgesJournalHead(FILE *j, const char *path, AF_IGESR_FILE *r) {
  fprintf(j, "Zento IGES import journal (build date: %s)\n", k_IgesJournalBuildDate);
  IgesJournalRule(j);
  fprintf(j, "IGES File: %s\n", path);
  char when[IGES_JOURNAL_TIME_SIZE];
  IgesJournalNow(when);
  fprintf(j, "Time: %s\n", when);
  IgesJournalRule(j);
  fputs("Start Section:\n", j);
  AF_IGESR_ReportStart(r, j, PrintIgesJournalLine);
  IgesJournalRule(j);
  fputs("Global Section:\n", j);
  AF_IGESR_ReportGlobal(r, j, PrintIgesJournalLine);
  IgesJournalRule(j);
  fputs("Directory Entries (sorted):\n", j);
  IgesJournalDirectory(r, j);
}

int32_t ReadIgesFileWithCallback(const char *path, AF_AG_IGES_USER_FUNCTION add, int32_t *count) {
  if (!path || !add) return 0;
  AF_IGESR_FILE *r = (AF_IGESR_FILE *)calloc(1, sizeof *r);
  if (!r) return 0;
  const int n = snprintf(r->current_file_name, sizeof r->current_file_name, "%s", path);
  FILE *file = n >= 0 && (size_t)n < sizeof r->current_file_name ? fopen(path, "rb") : NULL;
  if (!file) {
    free(r);
    return 0;
  }
  r->pFile = file;
  ConsolePrint("Reading IGES file %s\n", path);
  if (AF_IGESR_Begin(r) < 0) {
    AF_IGESR_End(r);
    fclose(file);
    free(r);
    ConsolePrint("Unable to read IGES file %s\n", path);
    return 0;
  }
  FILE *journal = NULL;
  int32_t wantLog = 0;
  if (IniReadBool(k_IgesSection, k_IgesLogKey, &wantLog) && wantLog) {
    char logPath[sizeof r->current_file_name];
    if (IgesJournalPath(path, logPath, sizeof logPath)) journal = fopen(logPath, "w");
    if (journal) IgesJournalHead(journal, path, r);
    // The conversions write their own lines into it.
    r->pJournal = journal;
  }
  int32_t added = 0;
  // A group's members come with it, not again on their own.
  uint8_t *grouped = IgesGroupedEntries(r);
  for (int64_t de = 1; de <= 2 * (int64_t)r->DE_count - 1; de += 2) {
    AF_IGES_DE *entry = NULL;
    if (AF_IGESR_GetDE(r, (int)de, &entry) != 0 || !entry) continue;
    if (EscapePressed()) {
      ConsolePrint("\nImport interrupted.\n");
      break;
    }
    ConsoleNewLine();
    ConsolePrint("Reading IGES entity %d of %d ...", (int)((de + 1) / 2), r->DE_count);
    if (!IgesEntryIsImported(entry) || IgesEntryIsGrouped(grouped, r, de)) continue;
    if (AF_ReadIGESToAG_Objects(r, entry, &added, add) == AF_CANCEL) break;
  }
  free(grouped);
  AF_IGESR_End(r);
  fclose(file);
  if (journal) fclose(journal);
  free(r);
  ConsoleNewLine();
  ConsolePrint("Imported %d entities from IGES file %s.\n", added, path);
  if (count) *count = added;
  return 1;
}

int32_t ReadIgesFile(const char *path) { return ReadIgesFileWithCallback(path, AddIgesImportObject, NULL); }
