// stl_write.cpp: STL export of the model's closed NURBS solids: which
// objects may go and the boxes that warn about the others, the "STL"
// option dialog, meshing through the mesh dialog, and the triangles handed
// to the in-house STL writer.  The meshes made here are temporary; they
// never join the model.
#include "exchange/stl.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "af/af.h"
#include "commands/mesh_commands.h"
#include "display/ag_object.h"
#include "display/objects.h"
#include "exchange/exchange.h"
#include "exchange/exchange_output.h"
#include "shell/app.h"
#include "shell/console.h"
#include "shell/list.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"

// Exports the model's closed NURBS faces and shells as an STL file, either binary or text.
// WriteStlFile drives it: it sorts the exported objects by kind, warns about those left out, asks
// for the file form, has the mesh dialog build the meshes, and only then opens the output and
// writes facets. Leaving either dialog ends the export before the output is opened. The chosen
// form is kept in the settings file between runs, and RegisterStlDialog must have run before the
// options dialog can be opened by name.
static const char k_StlSection[] = "STL";
static const char k_StlDefaultKey[] = "Default";
static const char k_StlBinaryValue[] = "Binary";
static const char k_StlAsciiValue[] = "Ascii";
static const int32_t STL_SETTING_SIZE = 200;

// The filter condition of a face closed onto itself, and of a closed shell.
static const uint32_t STL_FACE_CLOSED = 0x1000000;
static const uint32_t STL_SHELL_CLOSED = 0x8000000;

// ---- The dialog ----

INT_PTR CALLBACK StlOptionsDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog);
    char value[STL_SETTING_SIZE];
    // A missing key reads as Binary. "ascii" and "text" in either letter case select the text
    // form, and every other value falls back to binary.
    GetPrivateProfileStringA(k_StlSection, k_StlDefaultKey, k_StlBinaryValue, value, sizeof value, g_IniPath);
    const int text = strcasecmp(value, "ascii") == 0 || strcasecmp(value, "text") == 0;
    // CheckRadioButton clears the whole id range between its two bounds before checking one
    // button, so the two ids must stay in ascending order with no unrelated button between them.
    CheckRadioButton(dialog, STL_BINARY_BUTTON, STL_ASCII_BUTTON, text ? STL_ASCII_BUTTON : STL_BINARY_BUTTON);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wp) == IDOK) {
    const int binary = IsDlgButtonChecked(dialog, STL_BINARY_BUTTON) == BST_CHECKED;
    // The choice is stored only on OK; Cancel leaves the earlier default as it was. The value
    // given to EndDialog is what DialogBoxParamA returns to WriteStlFile.
    WritePrivateProfileStringA(k_StlSection, k_StlDefaultKey, binary ? k_StlBinaryValue : k_StlAsciiValue,
                               g_IniPath);
    EndDialog(dialog, binary ? STL_BINARY : STL_TEXT);
    return TRUE;
  }
  if (LOWORD(wp) == IDCANCEL) {
    EndDialog(dialog, -1);
    return TRUE;
  }
  return FALSE;
}

int32_t RegisterStlDialog(void) {
  // Only the Binary button carries WS_GROUP, so Ascii falls into the same group and checking one
  // automatically clears the other.
  static const PL_DIALOG_ITEM k_Items[] = {
      {"BUTTON", "Choose STL File Type", 100, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 7, 100, 44},
      {"BUTTON", "Binary", STL_BINARY_BUTTON, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON,
       14, 19, 80, 10},
      {"BUTTON", "Ascii", STL_ASCII_BUTTON, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 14, 33, 80, 10},
      {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 115, 10, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 115, 30, 50, 14},
  };
  static const PL_DIALOG_TEMPLATE k_Template = {
      STL_DIALOG_NAME, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 172, 58, "Export STL File",
      "MS Sans Serif", 8, NULL, (int)(sizeof k_Items / sizeof k_Items[0]), k_Items};
  return PlatformRegisterDialog(&k_Template) ? 1 : 0;
}

// ---- Which objects go ----

StlExportKind StlExportKindOf(ObjectHeader *h) {
  if (!h || h->classId != AgObjectClassId) return STL_NOT_SOLID;
  AG_OB *ob = GetHeaderAgObject(h);
  // A single face is a solid only when it closes onto itself. An open face counts as not solid
  // while an open shell counts as open, and this decides which warning the user sees.
  if (ag_type(ob) == AG_ID_FACE) return FilterAGObject(STL_FACE_CLOSED, ob) ? STL_EXPORTABLE : STL_NOT_SOLID;
  if (ag_type(ob) == AG_ID_SHELL) return FilterAGObject(STL_SHELL_CLOSED, ob) ? STL_EXPORTABLE : STL_OPEN;
  return STL_NOT_SOLID;
}

static const char k_StlNoSolidsText[] =
    "Zento can only export NURBS solids as STL files.\nThe objects you are trying to export aren't NURBS "
    "solids.\n\nThe STL file will not be created.";
static const char k_StlSomeNotSolidText[] =
    "Zento can only export NURBS solids as STL files.\nSome of the objects that you are trying to export "
    "aren't NURBS solids.\n\nOnly the NURBS solids will be exported.";
static const char k_StlAllOpenText[] =
    "Zento can only export completely closed off solids as STL files.\nThe objects you are trying to export "
    "are unfinished solids.\n\nThe STL file will not be created.";
static const char k_StlSomeOpenText[] =
    "Zento can only export completely closed off solids as STL files.\nSome of the objects that you are "
    "trying to export aren't completely closed.\n\nOnly the completely closed objects will be exported.";
static const char k_StlThoseTitle[] = "Unable to export those objects";
static const char k_StlSomeTitle[] = "Unable to export some objects";

// The warnings for what is left out.
static void StlWarn(int32_t exportable, int32_t notSolid, int32_t open, int32_t selectedOnly) {
  // With nothing exportable the box says that no file will be made. With something exportable, the
  // box about the rest appears only when exporting a selection; a whole-model export passes over
  // them silently. Both kinds can be present, giving two boxes in a row.
  if (notSolid) {
    if (!exportable) MessageBoxA(g_MainWindow, k_StlNoSolidsText, k_StlThoseTitle, MB_OK);
    else if (selectedOnly) MessageBoxA(g_MainWindow, k_StlSomeNotSolidText, k_StlSomeTitle, MB_OK);
  }
  if (open) {
    if (!exportable) MessageBoxA(g_MainWindow, k_StlAllOpenText, k_StlThoseTitle, MB_OK);
    else if (selectedOnly) MessageBoxA(g_MainWindow, k_StlSomeOpenText, k_StlThoseTitle, MB_OK);
  }
}

// ---- Writing ----

static void FreeStlMeshes(List *meshes) {
  // The list holds pointers to the headers, so each header is freed before the list that leads to
  // it.
  for (int32_t i = 0; i < meshes->count; i++) {
    ObjectHeader *h = *(ObjectHeader **)ListItem(meshes, i);
    if (h) FreeHeader(h);
  }
  ListFree(meshes);
}

// Every triangle of the meshes: a quad (a, b, c, d) gives (a, b, c) and
// (a, c, d).  0; an in-house error code on a failed write.
static int StlWriteMeshes(const List *meshes, AF_STL_FILE *stl) {
  int rc = 0;
  for (int32_t i = 0; i < meshes->count && !rc; i++) {
    ObjectHeader *h = *(ObjectHeader **)ListItem(meshes, i);
    const MeshObject *m = h ? MeshOf(h) : NULL;
    if (!m || !m->points || !m->faces) continue;
    for (int32_t k = 0; k < m->faceCount && !rc; k++) {
      const int32_t *f = m->faces + 4 * (size_t)k;
      const double *P = m->points;
      rc = AF_STLW_WriteFacet(P + 3 * (size_t)f[0], P + 3 * (size_t)f[1], P + 3 * (size_t)f[2], stl);
      // A triangle is stored with its last index repeated: face (4, 5, 6, 6) gives one facet,
      // while (4, 5, 6, 7) gives (4, 5, 6) and then (4, 6, 7).
      if (!rc && f[3] != f[2])
        rc = AF_STLW_WriteFacet(P + 3 * (size_t)f[0], P + 3 * (size_t)f[2], P + 3 * (size_t)f[3], stl);
    }
  }
  return rc;
}

int32_t WriteStlFile(const char *path, int32_t selectedOnly) {
  List objects;
  InitList(&objects, (int32_t)sizeof(AG_OB *), 16);
  int32_t notSolid = 0, open = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!ExchangeObjectIsExported(h, selectedOnly)) continue;
    const StlExportKind kind = StlExportKindOf(h);
    if (kind == STL_EXPORTABLE) {
      AG_OB *ob = GetHeaderAgObject(h);
      if (!ListAppend(&objects, &ob)) notSolid = 1;
    } else if (kind == STL_OPEN) {
      open = 1;
    } else {
      notSolid = 1;
    }
  }
  StlWarn(objects.count, notSolid, open, selectedOnly);
  if (objects.count == 0) {
    ListFree(&objects);
    return 0;
  }
  const INT_PTR form = DialogBoxParamA(g_hInstance, STL_DIALOG_NAME, g_MainWindow, StlOptionsDialogProc, 0);
  // Anything but the two known forms ends the export, which covers both Cancel and a dialog that
  // could not be opened, since each returns -1.
  if (form != STL_BINARY && form != STL_TEXT) {
    ListFree(&objects);
    return 0;
  }
  List meshes;
  const int32_t meshed = RunMeshDialog((AG_OB **)objects.data, objects.count, &meshes);
  // Only the array of pointers is released; the objects themselves still belong to the model.
  ListFree(&objects);
  // On a negative result the mesh list is neither read nor freed here.
  if (meshed < 0) {
    MessageBeep(0);
    ConsolePrint("\nMeshing canceled - STL file not created.\n");
    return 0;
  }
  ExchangeOutput out;
  if (!OpenExchangeOutput(&out, path)) {
    ConsolePrint("Unable to create file %s", path);
    FreeStlMeshes(&meshes);
    return 0;
  }
  AF_STL_FILE *stl = (AF_STL_FILE *)malloc(sizeof *stl);
  // Starting from the out-of-memory code makes a failed malloc skip both the begin and the facets
  // and end as a failed write.
  int rc = AF_OUT_OF_MEMORY, begun = 0;
  if (stl) begun = (rc = AF_STLW_Begin(form == STL_BINARY, out.file, 0, NULL, stl)) == 0;
  if (!rc) rc = StlWriteMeshes(&meshes, stl);
  // A writer that began is ended even after a facet failed, and the earlier error code is kept
  // over the one from the end call.
  if (begun) {
    const int end = AF_STLW_End(stl);
    if (!rc) rc = end;
  }
  free(stl);
  FreeStlMeshes(&meshes);
  if (rc) out.failed = 1;
  if (!CloseExchangeOutput(&out, !rc)) {
    ConsolePrint("Unable to create file %s", path);
    return 0;
  }
  return 1;
}
