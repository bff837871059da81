// gi_readiges.cpp: the readiges command, the geometry interface's IGES
// import.  It reads the files the Open/Merge front end reads, with the same
// reader, bridge, entry filter and tidying, but asks on the command line,
// takes its journal file from a dialog and adds objects through the
// geometry interface.  The answers are remembered for the next run.
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "gi/gi_commands.h"
#include "gi/gi_frame.h"
#include "gi/gi_iges.h"
#include "gi/gi_services.h"
#include "shell/console.h"

static const char k_ReadigesBuildDate[] = "Mar 11 1997";

// Remembered between runs (not saved).
static char s_IgesDirectory[GI_FILE_NAME_SIZE];
static int32_t s_IgesWriteLog = 1;
static int32_t s_IgesReadBlanked = 0;
static int32_t s_IgesMapLevels = 1;
static int32_t s_IgesUseColours = 1;

void GI_IgesJournalLine(void *file, const char *text) {
  if (file && text) fprintf((FILE *)file, "%s\n", text);
}

int GI_AddIgesObject(AF_IGESR_FILE *, void *counter, AF_IGES_DE *, AF_IGES_DE *, int, const float *, AG_OB *ob) {
  if (!ob) return 0;
  if (counter) ++*(int32_t *)counter;
  TidyIgesObject(ob);
  GI_AddObject(&ob, 0);
  return 0;
}

// Everything after the last slash or backslash of the path removed.
static void ReadigesKeepDirectory(const char *path) {
  const char *slash = strrchr(path, '/');
  const char *back = strrchr(path, '\\');
  if (back && (!slash || back > slash)) slash = back;
  const size_t n = slash ? (size_t)(slash + 1 - path) : 0;
  memcpy(s_IgesDirectory, path, n);
  s_IgesDirectory[n] = 0;
}

static void ReadigesJournalHead(FILE *j, const char *path) {
  fprintf(j, "Title: Zento (build %s) IGES import journal.\n", k_ReadigesBuildDate);
  IgesJournalRule(j);
  fprintf(j, "File: %s\n", path);
  char when[IGES_JOURNAL_TIME_SIZE];
  IgesJournalNow(when);
  fprintf(j, "Time: %s\n", when);
  IgesJournalRule(j);
}

static void ReadigesJournalSections(FILE *j, AF_IGESR_FILE *r) {
  fputs("Start Section:\n", j);
  AF_IGESR_ReportStart(r, j, GI_IgesJournalLine);
  IgesJournalRule(j);
  fputs("Global Section:\n", j);
  AF_IGESR_ReportGlobal(r, j, GI_IgesJournalLine);
  IgesJournalRule(j);
  fprintf(j, "%d Directory Entries (sorted):\n", r->DE_count);
  if (r->DE_count > 0) IgesJournalDirectory(r, j);
}

// The three questions whose answers are kept; 0 or the cancel's code.
static int32_t ReadigesAskOptions(void) {
  const struct {
    const char *question;
    int32_t *answer;
  } questions[] = {{"Read blanked (invisible) entities", &s_IgesReadBlanked},
                   {"Map IGES level N to AutoCAD layer IGES_N", &s_IgesMapLevels},
                   {"Use IGES file's colors", &s_IgesUseColours}};
  for (const auto &q : questions) {
    const int32_t rc = GI_AskYesNo(q.question, 1, q.answer);
    if (rc != 0) return rc;
  }
  return 0;
}

// Every kept entry in file order; 0, or the cancel's code.
static int32_t ReadigesEntries(AF_IGESR_FILE *r, int32_t *count) {
  ConsolePrint("\n");
  // A group's members come with it, not again on their own.
  uint8_t *grouped = IgesGroupedEntries(r);
  int32_t rc = 0;
  for (int64_t de = 1; de <= 2 * (int64_t)r->DE_count - 1 && rc == 0; de += 2) {
    AF_IGES_DE *entry = NULL;
    if (AF_IGESR_GetDE(r, (int)de, &entry) != 0 || !entry) continue;
    rc = AF_CheckCancel();
    if (rc) break;
    // The progress text replaces itself.
    ConsoleNewLine();
    ConsolePrint("Reading IGES entity %d of %d ... ", (int)((de + 1) / 2), r->DE_count);
    if (!IgesEntryIsImported(entry) || IgesEntryIsGrouped(grouped, r, de)) continue;
    if (AF_ReadIGESToAG_Objects(r, entry, count, GI_AddIgesObject) == AF_CANCEL) rc = AF_CANCEL;
  }
  free(grouped);
  return rc;
}

int32_t GI_ReadIgesFile(void) {
  char path[GI_FILE_NAME_SIZE];
  FILE *igs = NULL;
  int32_t rc = GI_GetOpenFile("IGES import file name", s_IgesDirectory[0] ? s_IgesDirectory : NULL, "igs", 1, path,
                              &igs);
  if (rc != 0) return rc;
  ReadigesKeepDirectory(path);
  FILE *journal = NULL;
  rc = GI_AskYesNo("Write log file", 1, &s_IgesWriteLog);
  if (rc == 0 && s_IgesWriteLog) {
    char proposed[GI_FILE_NAME_SIZE];
    const int32_t fits = IgesJournalPath(path, proposed, sizeof proposed);
    rc = GI_GetSaveFile("IGES log file name", fits ? proposed : NULL, "log", 0, NULL, &journal);
  }
  if (rc == 0) rc = ReadigesAskOptions();
  AF_IGESR_FILE *r = rc == 0 ? (AF_IGESR_FILE *)calloc(1, sizeof *r) : NULL;
  if (rc == 0 && !r) rc = -1;
  if (rc != 0) {
    GI_CloseFile(&journal);
    GI_CloseFile(&igs);
    return rc;
  }
  snprintf(r->current_file_name, sizeof r->current_file_name, "%s", path);
  r->pFile = igs;
  if (journal) ReadigesJournalHead(journal, path);
  const int begun = AF_IGESR_Begin(r);
  if (begun < 0) {
    AF_IGESR_End(r);
    free(r);
    GI_CloseFile(&journal);
    GI_CloseFile(&igs);
    GI_Printf("AF_IGESR_Begin() return code = \"%s\"  ", AF_ReturnCodeName(begun));
    return -1;
  }
  if (journal) {
    ReadigesJournalSections(journal, r);
    // The conversions write their own lines into it.
    r->pJournal = journal;
  }
  int32_t count = 0;
  rc = ReadigesEntries(r, &count);
  GI_Printf("\nImported %d objects.  ", count);
  AF_IGESR_End(r);
  free(r);
  GI_CloseFile(&igs);
  GI_CloseFile(&journal);
  return rc;
}

int32_t GI_ReadigesCommand(void) {
  GI_BeginAction();
  const int32_t rc = GI_ReadIgesFile();
  if (rc != 0) GI_Printf("*Cancel*");
  GI_EndAction();
  return rc == 0 ? 1 : 0;
}
