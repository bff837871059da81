// file_commands.cpp: the commands that bind the document to files: New,
// Open, Save, SaveAs, Merge (and Import) and Export, with the choice of
// reader and writer by extension, the save question, the main window's
// title and the close sequence's question.  The recent-file list is in
// recent_files.cpp, the model file itself in model_read/model_write.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/ag_object.h"
#include "display/input.h"
#include "display/model_file.h"
#include "display/named_views.h"
#include "display/redraw.h"
#include "display/view_commands.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "document/undo.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/token.h"

// ---- File types ----

static const struct {
  const char *extension;
  int32_t type;
} k_Extensions[] = {
    {".3dm", FILE_TYPE_3DM}, {".igs", FILE_TYPE_IGES}, {".dwg", FILE_TYPE_DWG}, {".dxf", FILE_TYPE_DXF},
    {".3ds", FILE_TYPE_3DS}, {".raw", FILE_TYPE_RAW},  {".scn", FILE_TYPE_SCN}, {".3do", FILE_TYPE_3DO},
    {".ag", FILE_TYPE_AG},   {".ai", FILE_TYPE_AI},    {".obj", FILE_TYPE_OBJ}, {".stl", FILE_TYPE_STL},
    {".lwo", FILE_TYPE_LWO},
};

int32_t FileTypeFromExtension(const char *name) {
  if (!name) return FILE_TYPE_NONE;
  // The extension runs from the last dot of the last path part.
  const char *base = strrchr(name, '/');
  const char *dot = strrchr(base ? base + 1 : name, '.');
  if (!dot) return FILE_TYPE_NONE;
  for (const auto &e : k_Extensions)
    if (strcasecmp(dot, e.extension) == 0) return e.type;
  return FILE_TYPE_NONE;
}

static int32_t ReadModelForOpen(const char *name) { return ReadModelFile(name, 0) == 1; }
static int32_t ReadModelForMerge(const char *name) { return ReadModelFile(name, 1) == 1; }

// Readers and writers of the exchange formats: rows the layers above fill
// at start; until then their types behave as "none".
static ModelReader s_ExchangeReaders[FILE_TYPE_LWO + 1];
static ModelWriter s_ExchangeWriters[FILE_TYPE_LWO + 1];
SceneFileHooks g_SceneFileHooks;

int32_t SetFileTypeHandlers(int32_t type, ModelReader reader, ModelWriter writer) {
  if (type < 0 || type > FILE_TYPE_LWO || type == FILE_TYPE_3DM || type == FILE_TYPE_AG) return 0;
  s_ExchangeReaders[type] = reader;
  s_ExchangeWriters[type] = writer;
  return 1;
}

ModelReader FileTypeReader(int32_t type) {
  switch (type) {
    case FILE_TYPE_3DM: return ReadModelForOpen;
    case FILE_TYPE_AG: return ReadAgObjects;
  }
  return type >= 0 && type <= FILE_TYPE_LWO ? s_ExchangeReaders[type] : NULL;
}

ModelWriter FileTypeWriter(int32_t type) {
  switch (type) {
    case FILE_TYPE_3DM: return SaveScene;
    case FILE_TYPE_AG: return WriteAgObjects;
  }
  return type >= 0 && type <= FILE_TYPE_LWO ? s_ExchangeWriters[type] : NULL;
}

// 1 when the scene test claims the file.
static int32_t IsSceneFileName(const char *name) {
  return g_SceneFileHooks.isScene && g_SceneFileHooks.open && g_SceneFileHooks.isScene(name) == 1;
}

// ---- Filters and dialogs ----

static const char k_OpenFilter[] =
    "Zento 3D Models\0*.3dm\0IGES\0*.igs\0AutoCAD DWG\0*.dwg\0AutoCAD DXF\0*.dxf\0"
    "3D Studio\0*.3ds\0LightWave\0*.lwo\0Illustrator\0*.ai\0Raw Triangles\0*.raw\0"
    "Older Scenes\0*.scn;*.3do\0AG\0*.ag\0"
    "All Files\0*.3dm;*.igs;*.dwg;*.dxf;*.3ds;*.lwo;*.ai;*.raw;*.scn;*.3do;*.ag\0";
static const char k_SaveAsFilter[] =
    "Zento 3D Models\0*.3DM\0IGES\0*.igs\0Wavefront OBJ\0*.obj\0AutoCAD R12 DXF\0*.DXF\0"
    "3D Studio\0*.3ds\0LightWave\0*.lwo\0Raw Triangles\0*.raw\0STL\0*.stl\0AG\0*.ag\0";
static const char *const k_SaveAsExtensions[] = {".3dm", ".igs", ".obj", ".dxf", ".3ds",
                                                  ".lwo", ".raw", ".stl", ".ag"};
static const char k_SaveFilter[] = "Zento 3D Models\0*.3DM\0";

// The filter entries last chosen, one per command.
static DWORD s_OpenIndex = 1, s_MergeIndex = 1, s_SaveAsIndex = 1, s_ExportIndex = 1;

// The dialog record the file commands fill, owned by the main window.
static void InitFileDialog(OPENFILENAMEA *ofn, const char *filter, DWORD index, char *name,
                           const char *title, const char *defExt, DWORD flags) {
  memset(ofn, 0, sizeof *ofn);
  ofn->lStructSize = sizeof *ofn;
  ofn->hwndOwner = g_MainWindow;
  ofn->lpstrFilter = filter;
  ofn->nFilterIndex = index;
  ofn->lpstrFile = name;
  ofn->nMaxFile = FILE_NAME_MAX;
  ofn->lpstrTitle = title;
  ofn->lpstrDefExt = defExt;
  ofn->Flags = flags;
}

static int32_t AskOpenName(char *name, const char *title, DWORD *index) {
  OPENFILENAMEA ofn;
  InitFileDialog(&ofn, k_OpenFilter, *index, name, title, "3DM",
                 OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
  if (!GetOpenFileNameA(&ofn)) return 0;
  *index = ofn.nFilterIndex;
  return 1;
}

// The next typed token as a file name (quotes allowed), else the dialog.
static int32_t FileNameArgument(char *name, const char *title, DWORD *index) {
  name[0] = 0;
  NextQuotedToken(name, FILE_NAME_MAX);
  return name[0] ? 1 : AskOpenName(name, title, index);
}

// ---- Title, question, name checks ----

int32_t ModelNameIsUntitled(const char *name) { return !name || strncasecmp(name, "Untitled.", 9) == 0; }

void SetMainWindowTitle(void) {
  char title[MODEL_NAME_SIZE + 64];
  snprintf(title, sizeof title, MAIN_TITLE_FORMAT, g_ModelName);
  if (g_MainWindow) SetWindowTextA(g_MainWindow, title);
  AddRecentFile(g_ModelName);
}

static void SetModelName(const char *name) {
  snprintf(g_ModelName, sizeof g_ModelName, "%s", name);
  SetMainWindowTitle();
}

int32_t AskSaveChanges(void) {
  if (!FirstHeader) return IDNO;
  char text[MODEL_NAME_SIZE + 64];
  snprintf(text, sizeof text, "%s\nThis model has changed.\nSave current changes?", g_ModelName);
  return MessageBoxA(g_MainWindow, text, "Zentrovale", MB_YESNOCANCEL | MB_ICONQUESTION);
}

// The question before the model is replaced: 1 go on, 0 stop.
static int32_t AskToSave(void) {
  if (!g_ModelChanged) return 1;
  const int32_t answer = AskSaveChanges();
  if (answer == IDCANCEL) return 0;
  if (answer == IDYES && !SaveModel()) return 0;
  return 1;
}

int32_t AskSaveBeforeClosing(void) { return AskToSave(); }

// ---- Emptying the model ----

// The document without objects, undo, layers, named lists or viewports.
static void EmptyDocument(void) {
  g_ModelChanged = 0;
  ClearUndoList();
  ClearRedoList();
  FreeAllHeaders();
  DestroyAllViewports();
  ListFree(&LayerTable);
  CurrentLayer = 0;
  ClearNamedLists();
}

void ClearModel(void) {
  EmptyDocument();
  SetModelName(UNTITLED_MODEL_NAME);
  LayerRecord l = {};
  snprintf(l.name, sizeof l.name, "%s", DEFAULT_LAYER_NAME);
  l.visible = l.thawed = l.flag3 = l.flag4 = 1;
  ClearRgb(&l.color[0], &l.color[1], &l.color[2]);
  ListAppend(&LayerTable, &l);
}

void MergeDuplicateLayers(int32_t oldCount) {
  if (LayerTable.count == oldCount) return;
  List merged;
  InitList(&merged, (int32_t)sizeof(LayerRecord), LAYER_TABLE_GROWTH);
  const int32_t n = LayerTable.count;
  int32_t *map = (int32_t *)malloc((size_t)n * sizeof *map);
  if (!map) return;  // the appended layers stay as they are
  int32_t ok = 1;
  for (int32_t i = 0; i < n && ok; i++) {
    const LayerRecord *l = LayerAt(i);
    map[i] = -1;
    if (i >= oldCount)
      for (int32_t j = 0; j < oldCount && map[i] < 0; j++)
        if (strcasecmp(l->name, LayerAt(j)->name) == 0) map[i] = j;
    if (map[i] < 0) {
      map[i] = merged.count;
      ok = ListAppend(&merged, l);
    }
  }
  if (ok) {
    for (ObjectHeader *h = FirstHeader; h; h = h->next)
      if (h->layer >= 0 && h->layer < n) h->layer = map[h->layer];
    ListFree(&LayerTable);
    LayerTable = merged;
  } else {
    ListFree(&merged);
  }
  free(map);
}

// ---- New and Open ----

int32_t NewCommand(void) {
  if (!AskToSave()) return 0;
  ClearModel();
  CreateStandardViewports();
  return 1;
}

// The message of a model file that did not read to its end.
static void ReportDamagedRead(const char *name, const ModelReadStatus *s) {
  if (s->typecode)
    ConsolePrint("Error - %s is damaged: %s (chunk 0x%08X at byte %ld). %d objects were read.\n", name,
                 s->reason, s->typecode, s->offset, s->objects);
  else
    ConsolePrint("Error - %s is damaged: %s (at byte %ld). %d objects were read.\n", name, s->reason,
                 s->offset, s->objects);
}

int32_t OpenFile(void) {
  if (!AskToSave()) return 0;
  char name[FILE_NAME_MAX + 1];
  if (!FileNameArgument(name, "Open Scene", &s_OpenIndex)) return 0;
  if (!FileExists(name)) {
    ConsolePrint("File Error - Invalid filename in OpenFile - Aborting Open\n");
    return 0;
  }
  EmptyDocument();
  if (UndoHeader) MessageBoxA(NULL, "Error - UndoHeader != NULL", NULL, MB_OK);
  if (FirstHeader) MessageBoxA(NULL, "Error - FirstHeader != NULL", NULL, MB_OK);
  if (FirstViewport) MessageBoxA(NULL, "Error - FirstViewport != NULL", NULL, MB_OK);
  const int32_t scene = IsSceneFileName(name);
  const int32_t type = scene ? FILE_TYPE_SCN : FileTypeFromExtension(name);
  g_ReadIntoUndo = 0;
  ModelReader reader = scene ? g_SceneFileHooks.open : FileTypeReader(type);
  if (!reader) {
    ConsolePrint("Unknown file extension. Unable to read that file.\n");
    SetModelName(UNTITLED_MODEL_NAME);
    CreateStandardViewports();
    return 0;
  }
  int32_t ok;
  if (type == FILE_TYPE_3DM) {
    ModelReadStatus status;
    ok = ReadModelFile(name, 0, &status) == 1;
    if (!ok) ReportDamagedRead(name, &status);
  } else {
    ok = reader(name);
  }
  RedrawAllViewports();
  if (!FirstViewport) {
    CreateStandardViewports();
    ZoomExtentsAllCommand();
  } else {
    SetActiveViewport(FirstViewport);
  }
  // What a damaged file gave is kept for the user to recover, but it is
  // not that file: it has no name and counts as changed, so that no Save
  // overwrites the damaged file unasked.
  SetModelName(ok && type == FILE_TYPE_3DM ? name : UNTITLED_MODEL_NAME);
  if (!ok) g_ModelChanged = 1;
  return ok;
}

// ---- Save, SaveAs, Export ----

int32_t SaveModel(void) {
  if (ModelNameIsUntitled(g_ModelName)) {
    char name[FILE_NAME_MAX + 1] = "";
    OPENFILENAMEA ofn;
    InitFileDialog(&ofn, k_SaveFilter, 1, name, "Save", "3DM", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (!GetSaveFileNameA(&ofn)) return 0;
    if (!SaveScene(name, 0)) return 0;
    SetModelName(name);
  } else if (!SaveScene(g_ModelName, 0)) {
    return 0;
  }
  g_ModelChanged = 0;
  return 1;
}

// The shared road of SaveAs and Export (see the source of each step).
static int32_t WriteFileAs(int32_t exporting) {
  if (exporting && GetSelectedObjects(0) != 0) return 0;
  const char *title = exporting ? "Export Selected Objects" : "Save As";
  DWORD *index = exporting ? &s_ExportIndex : &s_SaveAsIndex;
  char name[FILE_NAME_MAX + 16] = "";
  if (!exporting) NextQuotedToken(name, FILE_NAME_MAX);
  while (!name[0]) {
    OPENFILENAMEA ofn;
    InitFileDialog(&ofn, k_SaveAsFilter, *index, name, title, NULL,
                   OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLEHOOK);
    ofn.lpfnHook = SaveAsHookProc;
    if (!GetSaveFileNameA(&ofn)) return 0;
    *index = ofn.nFilterIndex;
    const size_t len = strlen(name);
    if (ofn.nFileExtension < len && name[ofn.nFileExtension]) break;
    // No extension typed: the chosen entry's.
    if (*index >= 1 && *index <= 9) strcat(name, k_SaveAsExtensions[*index - 1]);
    if (!FileExists(name)) break;
    char question[FILE_NAME_MAX + 80];
    snprintf(question, sizeof question, "%s already exists.\nDo you want to replace it?", name);
    if (MessageBoxA(g_MainWindow, question, title, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) break;
    name[0] = 0;
  }
  const int32_t type = FileTypeFromExtension(name);
  ModelWriter writer = FileTypeWriter(type);
  if (!writer) {
    ConsolePrint("Unknown file extension - unable to write file.\n");
    return 0;
  }
  const int32_t ok = writer(name, exporting);
  if (!exporting && ok == 1 && type == FILE_TYPE_3DM) {
    SetModelName(name);
    g_ModelChanged = 0;
  }
  return ok;
}

int32_t SaveAsFile(void) { return WriteFileAs(0); }
int32_t ExportSelected(void) { return WriteFileAs(1); }

UINT_PTR CALLBACK SaveAsHookProc(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  if (message == WM_INITDIALOG) {
    HWND edit = GetDlgItem(dialog, edt1);
    SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    return 0;
  }
  if (message != WM_COMMAND || LOWORD(wp) != cmb1 || HIWORD(wp) != LBN_SELCHANGE) return 0;
  const int i = (int)SendDlgItemMessageA(dialog, cmb1, LB_GETCURSEL, 0, 0);
  if (i < 0 || i >= 9) return 0;
  char text[301];
  GetDlgItemTextA(dialog, edt1, text, sizeof text);
  if (text[0] == '*') return 0;
  // The pattern of entry i without its "*": "*.igs" gives ".igs".
  const char *entry = k_SaveAsFilter;
  for (int k = 0; k < 2 * i + 1; k++) entry += strlen(entry) + 1;
  char *slash = strrchr(text, '/');
  char *dot = strrchr(slash ? slash + 1 : text, '.');
  if (dot) *dot = 0;
  char joined[sizeof text + 16];
  snprintf(joined, sizeof joined, "%s%s", text, entry + 1);
  SetDlgItemTextA(dialog, edt1, joined);
  return 0;
}

// ---- Merge ----

int32_t Merge(void) {
  char name[FILE_NAME_MAX + 1];
  if (!FileNameArgument(name, "Merge File", &s_MergeIndex)) return 0;
  if (!FileExists(name)) {
    ConsolePrint("File Error - Invalid filename in Merge.\n");
    return 0;
  }
  const int32_t scene = IsSceneFileName(name);
  const int32_t type = scene ? FILE_TYPE_SCN : FileTypeFromExtension(name);
  ModelReader reader = scene ? g_SceneFileHooks.open
                       : type == FILE_TYPE_3DM ? ReadModelForMerge : FileTypeReader(type);
  if (!reader) {
    ConsolePrint("Unknown file extension. Unable to read that file.\n");
    return 0;
  }
  const int32_t layers = LayerTable.count;
  // Every object read is recorded in this command: one Undo removes the
  // whole merge, a damaged file's part included.
  g_ReadIntoUndo = 1;
  int32_t ok;
  if (type == FILE_TYPE_3DM) {
    ModelReadStatus status;
    ok = ReadModelFile(name, 1, &status) == 1;
    if (!ok) ReportDamagedRead(name, &status);
  } else {
    ok = reader(name);
  }
  g_ReadIntoUndo = 0;
  MergeDuplicateLayers(layers);
  FlushAllViewports();
  return ok;
}
