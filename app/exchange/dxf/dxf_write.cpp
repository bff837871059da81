// dxf_write.cpp: the DXF writer (one ENTITIES section of polyface meshes
// or 3DFACEs and POINTs), the "DXF" option dialog that chooses the form,
// and the two entries the file commands call.
#include <string.h>
#include <strings.h>

#include "display/objects.h"
#include "document/object.h"
#include "exchange/dxf.h"
#include "exchange/exchange.h"
#include "exchange/exchange_output.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"

// ---- Entities ----

static void DxfWritePoint(ExchangeOutput *out, ObjectHeader *h, const char *layer) {
  // A point is a single POINT record: group 8 carries the layer, and groups 10, 20 and 30 carry x,
  // y and z with six decimals.
  const PointObject *p = PointOf(h);
  ExchangePrintf(out, "  0\nPOINT\n  8\n%s\n 10\n%.6lf\n 20\n%.6lf\n 30\n%.6lf\n", layer, p->point[0],
                 p->point[1], p->point[2]);
}

// Writes one mesh as a POLYLINE header, a VERTEX record per point, a VERTEX record per face and a
// closing SEQEND. The order matters, because faces refer to points by their position among the
// vertex records.
static void DxfWritePolyface(ExchangeOutput *out, const RenderMeshInfo *m, const char *layer) {
  // Group 66 announces that vertex records follow, 70 = 64 marks a polyface mesh, and 71 and 72
  // give the point and face counts that the two loops below must match.
  ExchangePrintf(out,
                 "  0\nPOLYLINE\n  8\n%s\n66\n     1\n10\n0.0\n20\n0.0\n30\n0.0\n70\n    64\n71\n%ld\n72\n%ld\n",
                 layer, (long)m->pointCount, (long)m->faceCount);
  for (int32_t i = 0; i < m->pointCount && !out->failed; i++) {
    // The size_t cast makes the product with 3 wider than 32 bits on a 64-bit build, so a large
    // mesh does not overflow the index.
    const double *p = m->points + 3 * (size_t)i;
    // Flag 192 is 128 + 64, a vertex that carries a position; the face records below use 128
    // alone.
    ExchangePrintf(out, "  0\nVERTEX\n  8\n%s\n10\n%.6lf\n20\n%.6lf\n30\n%.6lf\n70\n   192\n", layer, p[0],
                   p[1], p[2]);
  }
  for (int32_t i = 0; i < m->faceCount && !out->failed; i++) {
    const int32_t *f = m->faces + 4 * (size_t)i;
    // Polyface indices count from 1, so the stored triangle 0, 1, 2 is written as 1, 2, 3. The
    // position of a face record is a dummy zero.
    ExchangePrintf(out,
                   "  0\nVERTEX\n  8\n%s\n10\n0.0\n20\n0.0\n30\n0.0\n70\n   128\n71\n    %d\n72\n    %d\n73\n    %d\n",
                   layer, f[0] + 1, f[1] + 1, f[2] + 1);
    // A triangle is stored with its third index repeated as the fourth. For 0, 1, 2, 2 group 74 is
    // left out; for the quad 0, 1, 2, 3 it is written as 4.
    if (f[3] != f[2]) ExchangePrintf(out, "74\n    %d\n", f[3] + 1);
  }
  ExchangePrintf(out, "  0\nSEQEND\n  8\n%s\n", layer);
}

// Writes independent faces with their coordinates in full, so shared points are repeated and no
// index table is needed.
static void DxfWrite3dFaces(ExchangeOutput *out, const RenderMeshInfo *m, const char *layer) {
  for (int32_t i = 0; i < m->faceCount && !out->failed; i++) {
    const int32_t *f = m->faces + 4 * (size_t)i;
    ExchangePrintf(out, "  0\n3DFACE\n  8\n%s\n", layer);
    for (int32_t k = 0; k < 4; k++) {
      const double *p = m->points + 3 * (size_t)f[k];
      // The corner number is the second digit of the group code: corner 2 gives 12, 22 and 32. A
      // triangle's repeated fourth index writes its third corner twice, which is how 3DFACE
      // expresses a triangle.
      ExchangePrintf(out, " 1%d\n%.6lf\n 2%d\n%.6lf\n 3%d\n%.6lf\n", k, p[0], k, p[1], k, p[2]);
    }
  }
}

// Walks the object list once and writes points directly and other objects through their render
// mesh. Returns 0 if the output cannot be opened, otherwise the result of closing it.
int32_t WriteDxfFile(const char *path, int32_t selectedOnly, int32_t meshType) {
  ExchangeOutput out;
  if (!OpenExchangeOutput(&out, path)) return 0;
  ExchangePrintf(&out, "  0\nSECTION\n  2\nENTITIES\n");
  for (ObjectHeader *h = FirstHeader; h && !out.failed; h = h->next) {
    if (!ExchangeObjectIsExported(h, selectedOnly)) continue;
    const char *layer = ExchangeLayerName(h);
    if (h->classId == PointObjectClassId) {
      DxfWritePoint(&out, h, layer);
      continue;
    }
    const ObjectClass *c = HeaderClass(h);
    RenderMeshInfo m;
    // Cleared for each object, so the null tests below do not see pointers left from the previous
    // mesh.
    memset(&m, 0, sizeof m);
    // An object without a class, a render mesh, points or faces is skipped, and the export carries
    // on.
    if (!c || !c->GetRenderMesh(h, &m) || !m.points || !m.faces) continue;
    if (meshType == DXF_MESH_3DFACE) DxfWrite3dFaces(&out, &m, layer);
    else DxfWritePolyface(&out, &m, layer);
  }
  ExchangePrintf(&out, "  0\nENDSEC\n  0\nEOF\n");
  return CloseExchangeOutput(&out, 1);
}

// ---- The option dialog ----

static const char k_DxfSection[] = "DXF";
static const char k_DxfMeshTypeKey[] = "MeshType";
static const char k_DxfPolyfaceValue[] = "pfacemesh";
static const char k_Dxf3dFaceValue[] = "3dface";
constexpr DWORD DXF_SETTING_SIZE = 200;

// Sets the radio buttons from the ini file and, on OK, stores the choice there and ends with the
// mesh form as the dialog's result.
INT_PTR CALLBACK DxfExportDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM) {
  if (message == WM_INITDIALOG) {
    CenterWindow(dialog);
    char value[DXF_SETTING_SIZE];
    GetPrivateProfileStringA(k_DxfSection, k_DxfMeshTypeKey, k_DxfPolyfaceValue, value, sizeof value,
                             g_IniPath);
    // The comparison ignores case, and a value other than "3dface" falls back to the polyface
    // button.
    const int checked = strcasecmp(value, k_Dxf3dFaceValue) == 0 ? DXF_3DFACE_BUTTON : DXF_POLYFACE_BUTTON;
    CheckRadioButton(dialog, DXF_POLYFACE_BUTTON, DXF_3DFACE_BUTTON, checked);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  if (LOWORD(wp) == IDOK) {
    const int polyface = IsDlgButtonChecked(dialog, DXF_POLYFACE_BUTTON) == BST_CHECKED;
    WritePrivateProfileStringA(k_DxfSection, k_DxfMeshTypeKey,
                               polyface ? k_DxfPolyfaceValue : k_Dxf3dFaceValue, g_IniPath);
    EndDialog(dialog, polyface ? DXF_MESH_POLYFACE : DXF_MESH_3DFACE);
    return TRUE;
  }
  if (LOWORD(wp) == IDCANCEL) {
    // Cancel must end with a negative value, since WriteDxf tells it from a chosen form by the
    // sign.
    EndDialog(dialog, -1);
    return TRUE;
  }
  return FALSE;
}

// Has to run before WriteDxf, which finds the dialog by its name; ExchangeStart does this at
// start-up.
int32_t RegisterDxfDialog(void) {
  static const PL_DIALOG_ITEM k_Items[] = {
      {"BUTTON", "Export Meshes as:", 100, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 7, 130, 44},
      {"BUTTON", "Polyface Mesh Entities", DXF_POLYFACE_BUTTON,
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 14, 19, 110, 10},
      {"BUTTON", "3DFACE Entities", DXF_3DFACE_BUTTON, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 14, 33,
       110, 10},
      {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 145, 10, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 145, 30, 50, 14},
  };
  static const PL_DIALOG_TEMPLATE k_Template = {
      DXF_DIALOG_NAME, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 202, 58, "DXF Options",
      "MS Sans Serif", 8, NULL, (int)(sizeof k_Items / sizeof k_Items[0]), k_Items};
  return PlatformRegisterDialog(&k_Template) ? 1 : 0;
}

// ---- Entries ----

int32_t ReadDxf(const char *path) { return ReadDxfWithSink(path, &g_ModelSink); }

int32_t WriteDxf(const char *path, int32_t selectedOnly) {
  const INT_PTR form = DialogBoxParamA(g_hInstance, DXF_DIALOG_NAME, g_MainWindow, DxfExportDialogProc, 0);
  // Covers Cancel as well as a dialog that could not be created, for which DialogBoxParamA returns
  // -1. No output has been opened by then.
  if (form < 0) return 0;
  return WriteDxfFile(path, selectedOnly, form == DXF_MESH_3DFACE ? DXF_MESH_3DFACE : DXF_MESH_POLYFACE);
}
