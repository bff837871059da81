// mesh_dialog.cpp: the modeless "mesh" dialog that edits MeshSettings,
// previews the meshes of the chosen kernel objects in the viewports and
// hands back unlinked mesh objects, and the Mesh and ClearMesh commands.
// The meshing itself is MeshKernelObject's (display layer).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commands/mesh_commands.h"
#include "display/ag_object.h"
#include "display/erase_restore.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/viewport.h"
#include "document/object.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"

// One dialog runs at a time: its state.
struct MeshDialogState {
  // Borrowed from the caller of RunMeshDialog, so the array must stay valid until that call
  // returns; entries may be null.
  AG_OB **objects;
  int32_t count;
  int32_t result;               // -1 until OK
  // NULL whenever no dialog is open. CloseMeshDialog clears it, and the message loop reads that as
  // its signal to stop.
  HWND dialog;
  MeshSettingsRecord preview;   // the settings the previews were made with
  // Entry i normally belongs to objects[i]. An object that could not be meshed leaves a null
  // entry, so each reader checks for null.
  List meshes;                  // ObjectHeader *: previews, then the result
  // Decides whether DeletePreviewMeshes must unhook a header before freeing it, so it has to
  // change together with the actual linking.
  int32_t shown;                // 1 while the previews are linked in the model
};
static MeshDialogState s_Mesh;

// A field's text is read into this many characters.
static constexpr int kMeshFieldChars = 64;

HWND MeshDialogWindow(void) { return s_Mesh.dialog; }

// The list stores pointers, so the item address is dereferenced once; the result can be null.
static ObjectHeader *PreviewAt(int32_t i) { return *(ObjectHeader **)ListItem(&s_Mesh.meshes, i); }

// ---- Fields ----

static int32_t FieldDouble(HWND dlg, int id, double *v) {
  char text[kMeshFieldChars + 1] = "";
  GetDlgItemTextA(dlg, id, text, kMeshFieldChars);
  char *end = NULL;
  const double d = strtod(text, &end);
  if (end == text) return 0;
  *v = d;
  return 1;
}

// Follows the same contract as FieldDouble, but for whole numbers: "2.7" reads as 2, and
// "99999999999" is held at 2147483647.
static int32_t FieldInt(HWND dlg, int id, int32_t *v) {
  char text[kMeshFieldChars + 1] = "";
  GetDlgItemTextA(dlg, id, text, kMeshFieldChars);
  char *end = NULL;
  const long l = strtol(text, &end, 10);
  if (end == text) return 0;
  *v = l > INT32_MAX ? INT32_MAX : l < INT32_MIN ? INT32_MIN : (int32_t)l;
  return 1;
}

static void SetFieldDouble(HWND dlg, int id, double v) {
  char text[32];
  // %g keeps six significant digits, so 0.123456789 is shown, and later read back, as 0.123457.
  snprintf(text, sizeof text, "%g", v);
  SetDlgItemTextA(dlg, id, text);
}

static void SetFieldInt(HWND dlg, int id, int32_t v) {
  char text[32];
  snprintf(text, sizeof text, "%d", v);
  SetDlgItemTextA(dlg, id, text);
}

// A number field that does not parse keeps the value already in *s; the two check boxes are
// overwritten each time.
void ReadMeshDialogFields(HWND dlg, MeshSettingsRecord *s) {
  FieldDouble(dlg, MESH_ITEM_ANGLE, &s->maxAngle);
  FieldDouble(dlg, MESH_ITEM_ASPECT, &s->maxAspect);
  FieldInt(dlg, MESH_ITEM_MIN_TRIANGLES, &s->minTriangles);
  FieldInt(dlg, MESH_ITEM_MAX_TRIANGLES, &s->maxTriangles);
  s->sameSize = IsDlgButtonChecked(dlg, MESH_ITEM_SAME_SIZE) == BST_CHECKED ? 1 : 0;
  s->uniform = IsDlgButtonChecked(dlg, MESH_ITEM_UNIFORM) == BST_CHECKED ? 1 : 0;
}

// Steps the field that belongs to an arrow by rewriting its text. Returns 0 and changes nothing
// when the item is not one of the arrows or the field holds no number.
int32_t ApplyMeshDialogArrow(HWND dlg, int32_t arrowItem, int32_t delta) {
  switch (arrowItem) {
    case MESH_ITEM_ANGLE_ARROW: {
      double a;
      if (!FieldDouble(dlg, MESH_ITEM_ANGLE, &a)) return 0;
      a += delta;
      // With 0.5 in the field, a step of -1 gives -0.5, which becomes 0.
      if (a < 0.0) a = 0.0;
      if (a > MESH_ANGLE_LIMIT) a = MESH_ANGLE_LIMIT;
      SetFieldDouble(dlg, MESH_ITEM_ANGLE, a);
      return 1;
    }
    case MESH_ITEM_MIN_ARROW:
    case MESH_ITEM_MAX_ARROW: {
      const int id = arrowItem == MESH_ITEM_MIN_ARROW ? MESH_ITEM_MIN_TRIANGLES : MESH_ITEM_MAX_TRIANGLES;
      int32_t n;
      if (!FieldInt(dlg, id, &n)) return 0;
      // The sum is made in 64 bits because a count near INT32_MAX plus a step would overflow 32.
      // From 2147483647 an upward step is clamped back to 2147483647; from 3 a delta of -5 falls
      // below zero and becomes 0.
      int64_t v = (int64_t)n + (int64_t)delta * MESH_COUNT_STEP;
      if (v < 0) v = 0;
      if (v > INT32_MAX) v = INT32_MAX;
      SetFieldInt(dlg, id, (int32_t)v);
      return 1;
    }
    case MESH_ITEM_ASPECT_ARROW: {
      double r;
      if (!FieldDouble(dlg, MESH_ITEM_ASPECT, &r)) return 0;
      r += delta * MESH_ASPECT_STEP;
      // Only the lower end is limited; the ratio may grow freely.
      if (r < MESH_ASPECT_MIN) r = MESH_ASPECT_MIN;
      SetFieldDouble(dlg, MESH_ITEM_ASPECT, r);
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Previews ----

void DeletePreviewMeshes(void) {
  for (int32_t i = 0; i < s_Mesh.meshes.count; i++) {
    ObjectHeader *h = PreviewAt(i);
    if (!h) continue;
    if (s_Mesh.shown) UnhookHeader(h);
    FreeHeader(h);
  }
  s_Mesh.meshes.count = 0;
  s_Mesh.shown = 0;
}

// A mesh object of the arrays (taken) with the source's texture and bump
// names, transparency, layer and colour; null when it cannot be made.
static ObjectHeader *MeshFromArrays(MeshArrays *m, ObjectHeader *source) {
  ObjectHeader *h = CreateMeshObject(m->pointCount, m->faceCount, m->points, m->textureCoords,
                                     m->vertexNormals, m->faces);
  // The new object has taken the arrays, so the caller's copy is cleared to leave no second set of
  // pointers to them.
  memset(m, 0, sizeof *m);
  if (h && source) CopyMeshAttributes(h, source);
  return h;
}

// Replaces the list with one entry per object, made with s_Mesh.preview, which must be filled in
// beforehand. The new meshes are not linked; ShowPreviewMeshes does that.
static void BuildPreviewMeshes(void) {
  DeletePreviewMeshes();
  const MeshSettingsRecord &s = s_Mesh.preview;
  for (int32_t i = 0; i < s_Mesh.count; i++) {
    AG_OB *ob = s_Mesh.objects[i];
    ObjectHeader *h = NULL;
    if (ob) {
      MeshArrays m;
      if (MeshKernelObject(ob, &m, s.maxAngle, s.maxAspect, s.minTriangles, s.maxTriangles, s.sameSize,
                           s.uniform)) {
        // The counts must be printed before MeshFromArrays, which zeroes m.
        ConsolePrint("Created a mesh with %d points %d faces\n", m.pointCount, m.faceCount);
        h = MeshFromArrays(&m, GetAgObjectHeader(ob));
      }
      // Reached both when meshing fails and when the mesh object cannot be made; a null source
      // object is passed over silently.
      if (!h) ConsolePrint("Couldn't create a mesh.\n");
    }
    // A null h is appended too, to keep the entries in step with the objects. If the append fails,
    // nothing else holds h, so it is freed here.
    if (!ListAppend(&s_Mesh.meshes, &h) && h) FreeHeader(h);
  }
}

static void BuildPreviewMeshesWaiting(void) {
  ConsolePrint("Generating triangles - please wait.\n");
  HCURSOR old = SetCursor(LoadCursorA(NULL, IDC_WAIT));
  BuildPreviewMeshes();
  SetCursor(old);
}

// Links every preview into the model without undo and draws it.
static void ShowPreviewMeshes(void) {
  for (int32_t i = 0; i < s_Mesh.meshes.count; i++) {
    ObjectHeader *h = PreviewAt(i);
    if (!h) continue;
    HookupHeader(h);
    DrawObjectInViewports(h);
  }
  s_Mesh.shown = 1;
  RedrawViewportBackgrounds();
  FlushAllViewports();
}

// Exact comparison of doubles works here because both records are read from the dialog's text:
// unchanged text parses to the same value.
static int32_t SameSettings(const MeshSettingsRecord &a, const MeshSettingsRecord &b) {
  return a.maxAngle == b.maxAngle && a.maxAspect == b.maxAspect && a.minTriangles == b.minTriangles &&
         a.maxTriangles == b.maxTriangles && a.sameSize == b.sameSize && a.uniform == b.uniform;
}

static void CloseMeshDialog(void) {
  if (s_Mesh.dialog) DestroyWindow(s_Mesh.dialog);
  s_Mesh.dialog = NULL;
}

// ---- The dialog procedure ----

static void MeshDialogPreview(HWND dlg) {
  // Old previews leave the model and the screen before the new, possibly slow, meshing starts.
  if (s_Mesh.meshes.count > 0) {
    DeletePreviewMeshes();
    RedrawViewportBackgrounds();
  }
  // The settings go into s_Mesh.preview because the build reads them there and OK later compares
  // against them. MeshSettings stays unchanged until OK.
  ReadMeshDialogFields(dlg, &s_Mesh.preview);
  BuildPreviewMeshesWaiting();
  ShowPreviewMeshes();
}

// OK keeps the previews when they were made with exactly these settings;
// any change meshes again (unlinked).
static void MeshDialogOk(HWND dlg) {
  // The fields must be read before CloseMeshDialog destroys the controls.
  ReadMeshDialogFields(dlg, &MeshSettings);
  CloseMeshDialog();
  s_Mesh.result = 0;
  if (s_Mesh.meshes.count > 0 && SameSettings(s_Mesh.preview, MeshSettings)) {
    // The kept meshes are handed back unlinked, so they are unhooked but not freed. Clearing shown
    // afterwards stops a later delete from unhooking them twice.
    if (s_Mesh.shown)
      for (int32_t i = 0; i < s_Mesh.meshes.count; i++)
        if (ObjectHeader *h = PreviewAt(i)) UnhookHeader(h);
    s_Mesh.shown = 0;
    return;
  }
  PumpOneMessage();
  // This also resets shown to 0, so the meshes built below count as unlinked.
  DeletePreviewMeshes();
  s_Mesh.preview = MeshSettings;
  BuildPreviewMeshesWaiting();
}

static void MeshDialogCancel(void) {
  s_Mesh.result = -1;
  CloseMeshDialog();
  if (s_Mesh.meshes.count > 0) {
    DeletePreviewMeshes();
    RedrawViewportBackgrounds();
    FlushAllViewports();
  }
}

// The arrows move their fields at once by their first step; the count
// arrows speed up while held.
static const UDACCEL k_FineArrowSteps[] = {{0, 1}};
// Each pair is seconds held and step: 5 at first, 20 after two seconds, 50 after four.
// ApplyMeshDialogArrow multiplies the step by MESH_COUNT_STEP.
static const UDACCEL k_CountArrowSteps[] = {{0, 5}, {2, 20}, {4, 50}};

// The arrow's own position is never shown or read; only the change it reports is used. Starting at
// 0 in a symmetric range leaves room to move both ways.
static void SetUpMeshArrow(HWND dlg, int id, const UDACCEL *steps, int n) {
  HWND arrow = GetDlgItem(dlg, id);
  if (!arrow) return;
  SendMessageA(arrow, UDM_SETRANGE32, (WPARAM)-MESH_ARROW_RANGE, MESH_ARROW_RANGE);
  SendMessageA(arrow, UDM_SETPOS32, 0, 0);
  SendMessageA(arrow, UDM_SETACCEL, (WPARAM)n, (LPARAM)steps);
}

static INT_PTR CALLBACK MeshDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NOTIFY) {
    const NMHDR *h = (const NMHDR *)lp;
    // The range test relies on the arrow ids lying between MESH_ITEM_ANGLE_ARROW and
    // MESH_ITEM_ASPECT_ARROW in numeric order.
    if (!h || h->code != UDN_DELTAPOS || h->idFrom < MESH_ITEM_ANGLE_ARROW || h->idFrom > MESH_ITEM_ASPECT_ARROW)
      return FALSE;
    ApplyMeshDialogArrow(dlg, (int32_t)h->idFrom, ((const NMUPDOWN *)lp)->iDelta);
    return TRUE;
  }
  if (msg == WM_INITDIALOG) {
    SetFieldDouble(dlg, MESH_ITEM_ANGLE, MeshSettings.maxAngle);
    SetFieldDouble(dlg, MESH_ITEM_ASPECT, MeshSettings.maxAspect);
    SetFieldInt(dlg, MESH_ITEM_MIN_TRIANGLES, MeshSettings.minTriangles);
    SetFieldInt(dlg, MESH_ITEM_MAX_TRIANGLES, MeshSettings.maxTriangles);
    CheckDlgButton(dlg, MESH_ITEM_SAME_SIZE, MeshSettings.sameSize ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, MESH_ITEM_UNIFORM, MeshSettings.uniform ? BST_CHECKED : BST_UNCHECKED);
    SetUpMeshArrow(dlg, MESH_ITEM_ANGLE_ARROW, k_FineArrowSteps, 1);
    SetUpMeshArrow(dlg, MESH_ITEM_MIN_ARROW, k_CountArrowSteps, 3);
    SetUpMeshArrow(dlg, MESH_ITEM_MAX_ARROW, k_CountArrowSteps, 3);
    SetUpMeshArrow(dlg, MESH_ITEM_ASPECT_ARROW, k_FineArrowSteps, 1);
    CenterWindow(dlg);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wp)) {
    case IDOK:
      MeshDialogOk(dlg);
      return TRUE;
    case MESH_ITEM_PREVIEW:
      MeshDialogPreview(dlg);
      return TRUE;
    case IDCANCEL:
      MeshDialogCancel();
      return TRUE;
    default:
      return FALSE;
  }
}

// ---- The template ----

#define MESH_LABEL(text, y) {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, y, 100, 10}
// The box starts one unit above its label and is 12 high against 10, which centres the two on each
// other.
#define MESH_EDIT(id, y) \
  {"EDIT", "", id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 110, y - 1, 50, 12}
// Starts at x 160, exactly where the edit box ends (110 + 50). No buddy style is set, so the
// control does not write to the field itself.
#define MESH_ARROW(id, y) {UPDOWN_CLASSA, "", id, WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, 160, y - 1, 9, 12}
#define MESH_CHECK(id, text, y) \
  {"BUTTON", text, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, y, 150, 10}
#define MESH_BUTTON(id, text, y, style) \
  {"BUTTON", text, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 172, y, 45, 14}
static const PL_DIALOG_ITEM s_MeshItems[] = {
    MESH_LABEL("Maximum Angle", 8),
    MESH_EDIT(MESH_ITEM_ANGLE, 8),
    MESH_ARROW(MESH_ITEM_ANGLE_ARROW, 8),
    MESH_LABEL("Maximum aspect ratio", 24),
    MESH_EDIT(MESH_ITEM_ASPECT, 24),
    MESH_ARROW(MESH_ITEM_ASPECT_ARROW, 24),
    MESH_LABEL("Minimum number of triangles", 40),
    MESH_EDIT(MESH_ITEM_MIN_TRIANGLES, 40),
    MESH_ARROW(MESH_ITEM_MIN_ARROW, 40),
    MESH_LABEL("Maximum number of triangles", 56),
    MESH_EDIT(MESH_ITEM_MAX_TRIANGLES, 56),
    MESH_ARROW(MESH_ITEM_MAX_ARROW, 56),
    MESH_CHECK(MESH_ITEM_SAME_SIZE, "Same size for whole solid", 74),
    MESH_CHECK(MESH_ITEM_UNIFORM, "Uniform grid subdivision", 88),
    MESH_BUTTON(IDOK, "OK", 7, BS_DEFPUSHBUTTON),
    MESH_BUTTON(MESH_ITEM_PREVIEW, "Preview", 26, BS_PUSHBUTTON),
    MESH_BUTTON(IDCANCEL, "Cancel", 45, BS_PUSHBUTTON),
};
// The name "mesh" is also what RunMeshDialog passes to CreateDialogParamA, so the two must change
// together. The item count is computed from the table.
static const PL_DIALOG_TEMPLATE s_MeshDialog = {
    "mesh", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 224, 104,
    "Create mesh from NURBS object", "MS Sans Serif", 8, NULL,
    (int)(sizeof s_MeshItems / sizeof s_MeshItems[0]), s_MeshItems};

int32_t RegisterMeshDialog(void) { return PlatformRegisterDialog(&s_MeshDialog) ? 1 : 0; }

// ---- Running it ----

// One message of the dialog's loop; 0 ends the loop.
static int32_t MeshDialogMessage(MSG &m) {
  if (m.message == WM_QUIT) {
    // The quit message has been taken off the queue, so it is posted again for the outer message
    // loop to see.
    PostQuitMessage((int)m.wParam);
    return 0;
  }
  // Caught before IsDialogMessageA, so Escape cancels whichever window has the focus. The result
  // is still -1, and RunMeshDialog closes the dialog and drops the previews.
  if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) return 0;
  // Handling the message can run OK or Cancel, which clear s_Mesh.dialog, so it is tested again
  // afterwards.
  if (s_Mesh.dialog && IsDialogMessageA(s_Mesh.dialog, &m)) return s_Mesh.dialog != NULL;
  TranslateMessage(&m);
  DispatchMessageA(&m);
  return s_Mesh.dialog != NULL;
}

// Runs a modeless dialog in a loop of its own, so the other windows keep receiving messages.
// Returns 0 on OK, with *out holding unlinked meshes the caller now owns, and -1 on cancel, on
// failure to create the window or when a dialog is already open.
int32_t RunMeshDialog(AG_OB **objects, int32_t count, List *out) {
  memset(out, 0, sizeof *out);
  if (s_Mesh.dialog) return -1;
  s_Mesh.result = -1;
  s_Mesh.objects = objects;
  s_Mesh.count = count;
  s_Mesh.shown = 0;
  InitList(&s_Mesh.meshes, (int32_t)sizeof(ObjectHeader *), MESH_LIST_GROWTH);
  s_Mesh.dialog = CreateDialogParamA(g_hInstance, "mesh", g_MainWindow, MeshDialogProc, 0);
  if (s_Mesh.dialog) {
    ShowWindow(s_Mesh.dialog, SW_SHOW);
    UpdateWindow(s_Mesh.dialog);
  }
  int32_t go = s_Mesh.dialog != NULL;
  while (go) {
    WaitUnlessPending(0);
    MSG m;
    while (go && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) go = MeshDialogMessage(m);
    // PeekMessageA can also deliver sent messages without returning one, so the dialog may have
    // closed without MeshDialogMessage reporting it.
    if (!s_Mesh.dialog) go = 0;
  }
  CloseMeshDialog();
  if (s_Mesh.result < 0) {
    DeletePreviewMeshes();
    ListFree(&s_Mesh.meshes);
  }
  RedrawViewportBackgrounds();
  FlushAllViewports();
  *out = s_Mesh.meshes;
  // The caller's copy now owns the list, so the static one is cleared to avoid two owners.
  memset(&s_Mesh.meshes, 0, sizeof s_Mesh.meshes);
  s_Mesh.objects = NULL;
  s_Mesh.count = 0;
  return s_Mesh.result;
}

// ---- Commands ----

int32_t MeshCommand(void) {
  if (GetSelectedObjects(0) == -1) return 0;
  List objects;
  InitList(&objects, (int32_t)sizeof(AG_OB *), MESH_LIST_GROWTH);
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    // Selected objects whose points are on are left out, as are those without a kernel object and
    // curves, which have no surface to mesh.
    if (!(h->flags & HEADER_SELECTED) || ObjectPointsAreOn(h)) continue;
    AG_OB *ob = GetHeaderAgObject(h);
    if (!ob || ag_type(ob) == AG_ID_CURVE) continue;
    ListAppend(&objects, &ob);
  }
  if (objects.count == 0) {
    ListFree(&objects);
    return 0;
  }
  List meshes;
  if (RunMeshDialog((AG_OB **)objects.data, objects.count, &meshes) < 0) {
    ListFree(&objects);
    return 0;
  }
  for (int32_t i = 0; i < meshes.count; i++) {
    ObjectHeader *h = *(ObjectHeader **)ListItem(&meshes, i);
    if (!h) continue;
    // The final meshes enter the model through CreateHeader, not HookupHeader, which links the
    // previews without undo.
    CreateHeader(h);
    DrawObjectInViewports(h);
  }
  // Frees just the list of pointers; the mesh objects now belong to the model.
  ListFree(&meshes);
  ListFree(&objects);
  RedrawViewportBackgrounds();
  FlushAllViewports();
  return 1;
}

// Drops the render meshes held by the selected kernel objects; the objects stay in the model.
// Returns 1 even when nothing is selected.
int32_t ClearMeshCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if ((h->flags & HEADER_SELECTED) && AgHeader(h)) FreeAgRenderMesh(AgHeader(h));
  return 1;
}
