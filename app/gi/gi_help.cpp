// gi_help.cpp: the help listing of the geometry-interface set, grouped by
// category, on the console (help) or into a text file (writehelp), with
// descriptions wrapped at blanks.  The rows themselves are in
// gi_command_table.cpp.
#include <stdio.h>
#include <string.h>

#include "af/af.h"
#include "gi/gi_commands.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "shell/console.h"

// The widest description line.
static const size_t GI_HELP_LINE_WIDTH = 60;
// Console listings leave out the categories that begin with this.
static const char GI_HELP_DEBUG_PREFIX[] = "DEBUG";

static int32_t s_HelpTableSorted = 0;

static int CompareHelpText(const char *a, const char *b) { return strcmp(a ? a : "", b ? b : ""); }

static int CompareHelpRows(const void *pa, const void *pb) {
  const GiHelpRow *a = (const GiHelpRow *)pa, *b = (const GiHelpRow *)pb;
  int c = CompareHelpText(a->category, b->category);
  if (c == 0) c = CompareHelpText(a->name, b->name);
  if (c == 0) c = CompareHelpText(a->description, b->description);
  return c;
}

void GI_SortHelpTable(void) {
  unsigned rows = 0;
  while (GI_HelpTable[rows].name) rows++;
  AF_HeapSort(GI_HelpTable, rows, (unsigned)sizeof GI_HelpTable[0], CompareHelpRows);
}

// One listing line, on the console or into the file.
static void HelpLine(FILE *file, const char *format, const char *text) {
  if (file) fprintf(file, format, text);
  else ConsolePrint(format, text);
}

// The description in lines of at most GI_HELP_LINE_WIDTH characters, cut
// at the last blank within reach.  A stretch without a blank is cut at the
// width, so that nothing is lost.
static void HelpDescription(FILE *file, const char *text) {
  size_t left = text ? strlen(text) : 0;
  while (left > 0) {
    if (left <= GI_HELP_LINE_WIDTH) {
      HelpLine(file, "    %s\n", text);
      return;
    }
    size_t cut = GI_HELP_LINE_WIDTH;
    while (cut > 0 && text[cut] != ' ') cut--;
    char line[GI_HELP_LINE_WIDTH + 1];
    const size_t n = cut > 0 ? cut : GI_HELP_LINE_WIDTH;
    memcpy(line, text, n);
    line[n] = 0;
    HelpLine(file, "    %s\n", line);
    const size_t skip = cut > 0 ? n + 1 : n;
    text += skip;
    left -= skip;
  }
}

void GI_ListFunctions(FILE *file) {
  if (!s_HelpTableSorted) {
    GI_SortHelpTable();
    s_HelpTableSorted = 1;
  }
  if (file) fputs("Geometry Interface Functions\n", file);
  else ConsolePrint("\n\nGeometry Interface Functions\n");
  const char *lastCategory = NULL;
  for (const GiHelpRow *row = GI_HelpTable; row->name; row++) {
    const char *category = row->category ? row->category : "";
    if (!file && strncmp(category, GI_HELP_DEBUG_PREFIX, sizeof GI_HELP_DEBUG_PREFIX - 1) == 0)
      continue;
    if (row == GI_HelpTable || !lastCategory || strcmp(category, lastCategory) != 0)
      HelpLine(file, "%s\n", category);
    lastCategory = category;
    HelpLine(file, "  %s:\n", row->name);
    HelpDescription(file, row->description);
  }
  if (file) fputs("\n", file);
}

int32_t GI_HelpCommand(void) {
  GI_BeginAction();
  GI_ListFunctions(NULL);
  GI_EndAction();
  return 1;
}

int32_t GI_WriteHelpCommand(void) {
  GI_BeginAction();
  FILE *file = NULL;
  if (GI_GetSaveFile(NULL, NULL, "txt", 0, NULL, &file) != 0) {
    GI_Printf("*Cancel*");
    GI_EndAction();
    return 0;
  }
  GI_ListFunctions(file);
  GI_CloseFile(&file);
  GI_EndAction();
  return 1;
}
