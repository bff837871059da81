// print_output.cpp: printing the active viewport, or every viewport in its
// window layout, with the construction grid and axes, optionally to scale:
// the print dialog with its hook, the abort procedure, and one page drawn
// by the objects' own GDI drawing.  The printer itself is the platform's.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "display/display_list.h"
#include "display/grid.h"
#include "display/objects.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "document/object.h"
#include "exchange/hardcopy.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

// Prints the active viewport or the whole viewport layout through a printer context obtained from
// the print dialog. The globals here carry choices from one command to the next: the printer
// handles, the viewport range and the scale that the dialog's hook reads and stores. For each copy
// a page is drawn, and each viewport on it is copied into a temporary output viewport, fitted to
// its rectangle, and drawn as grid first and objects after. The printer handles are owned here
// until FreePrintSettings releases them.
HGLOBAL g_PrintDevMode;
HGLOBAL g_PrintDevNames;
int32_t g_PrintAllViewports;
int32_t g_PrintToScale;
// Inches per model unit. At 300 dpi a scale of 0.5 makes one unit 150 dots long.
double g_PrintScale = 1.0;

// Fills the scale controls when the dialog opens and reads them on OK, so Cancel leaves both
// settings alone. The result 0 lets the dialog go on with its own handling, including closing on
// OK.
UINT_PTR CALLBACK PrintDialogHook(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    CheckDlgButton(dlg, PRINT_SCALE_CHECK, g_PrintToScale ? BST_CHECKED : BST_UNCHECKED);
    char text[64];
    snprintf(text, sizeof text, "%g", g_PrintScale);
    SetDlgItemText(dlg, PRINT_SCALE_EDIT, text);
  } else if (msg == WM_COMMAND && LOWORD(wp) == IDOK) {
    g_PrintToScale = IsDlgButtonChecked(dlg, PRINT_SCALE_CHECK) == BST_CHECKED;
    char text[64] = "";
    GetDlgItemText(dlg, PRINT_SCALE_EDIT, text, sizeof text);
    const double v = strtod(text, NULL);
    // Text that is not a number gives 0 from strtod and so becomes 1.0. The difference v - v is
    // not 0 for infinity or NaN, which also fall back to 1.0.
    g_PrintScale = fabs(v) < PRINT_SCALE_MIN || !(v - v == 0.0) ? 1.0 : v;
  }
  return 0;
}

// GDI calls this while the document is being produced. FALSE cancels the job; otherwise waiting
// messages are handled so that windows still repaint.
BOOL CALLBACK PrintAbortProc(HDC, int error) {
  if (error) return FALSE;
  MSG m;
  // PeekMessage returns at once when the queue is empty, where GetMessage would block the
  // printing.
  while (PeekMessage(&m, NULL, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  return TRUE;
}

void PrintViewportGrid(Viewport *out, HPEN thin, HPEN thick) {
  if (!BuildGrid(out)) return;
  // The flipped sign is needed just for projecting the grid and is reset right after, because it
  // is a global.
  g_ScreenYSign = -1.0;
  ProjectGrid(out);
  ResetScreenYSign();
  HDC dc = out->windowDC;
  auto draw = [dc](const ScreenSegment &s) {
    MoveToEx(dc, s.x0, s.y0, NULL);
    LineTo(dc, s.x1, s.y1);
  };
  if (out->showGrid) {
    SelectObject(dc, thin);
    // Thin lines come first so that thick lines and axes lie over them where they cross.
    for (int32_t i = 0; i < out->thinVisible; i++) draw(out->thinScreen[i]);
    SelectObject(dc, thick);
    for (int32_t i = 0; i < out->thickVisible; i++) draw(out->thickScreen[i]);
  }
  if (out->showAxes) {
    SelectObject(dc, thick);
    if (out->xAxisVisible) draw(out->xAxisScreen);
    if (out->yAxisVisible) draw(out->yAxisScreen);
  }
  // The grid built above belongs to this temporary viewport and must be released before its caller
  // frees the viewport.
  FreeGrid(out);
}

// The pens of one page at d dots per inch.
struct PrintPens {
  // PrintPage creates and deletes these; the drawing functions just select them. Its initialiser
  // depends on this order of fields.
  HPEN thin, thick, mesh, point, object;
};

static void PrintObjects(Viewport *out, const PrintPens &p) {
  HDC dc = out->windowDC;
  // Two walks over the list: other objects first, then points, so that the markers end up on top.
  for (int32_t points = 0; points <= 1; points++)
    for (ObjectHeader *h = FirstHeader; h; h = h->next) {
      if (!ObjectLayerIsVisible(h) || (h->classId == PointObjectClassId) != (points == 1)) continue;
      // The pen is selected anew for each object, so the drawing does not depend on what the
      // previous object left in the context.
      SelectObject(dc, points ? p.point : h->classId == MeshObjectClassId ? p.mesh : p.object);
      if (points) SelectObject(dc, GetStockObject(WHITE_BRUSH));
      const ObjectClass *c = HeaderClass(h);
      if (c && c->DynamicDraw) c->DynamicDraw(h, out, NULL, NULL, NULL, 1, NULL);
    }
}

// One viewport into the rectangle of the page; the layout form centres the
// view on the rectangle and keeps the drawing inside it.
static void PrintViewport(Viewport *src, HDC dc, const RECT &r, int32_t layout, int32_t dpi,
                          const PrintPens &pens) {
  Viewport *out = (Viewport *)calloc(1, sizeof(Viewport));
  if (!out) return;
  CopyViewportView(out, src);
  out->windowDC = dc;
  out->width = r.right - r.left;
  out->height = r.bottom - r.top;
  // A small viewport's fractions can round to an empty rectangle, which is skipped before a size
  // is used for scaling.
  if (out->width <= 0 || out->height <= 0) {
    free(out);
    return;
  }
  SetupViewportForOutput(out);
  out->scale *= AspectFitScale(src->sizeX, src->sizeY, out->sizeX, out->sizeY);
  // True scale replaces the fitted one in parallel projection alone, since in perspective the size
  // on paper varies with depth.
  if (out->projection == VIEW_PARALLEL && g_PrintToScale) out->scale = dpi * g_PrintScale;
  if (layout) {
    // For a rectangle from 600 to 1800 the width is 1200 and the centre 600 + 1199 / 2 = 1199.5.
    out->centreX = r.left + (out->width - 1) / 2.0;
    out->centreY = r.top + (out->height - 1) / 2.0;
    out->screenBounds[0] = out->clipRect[0] = r.left;
    out->screenBounds[1] = out->clipRect[1] = r.top;
    // A RECT excludes its right and bottom edges while these bounds include them, hence the minus
    // one: 1800 gives 1799.
    out->screenBounds[2] = out->clipRect[2] = r.right - 1;
    out->screenBounds[3] = out->clipRect[3] = r.bottom - 1;
  }
  // Taken after the scale has its last value, whether fitted or true, and before the transforms
  // are set up.
  out->unitsPerPixel = 1.0 / out->scale;
  SetupViewportTransforms(out);
  PrintViewportGrid(out, pens.thin, pens.thick);
  PrintObjects(out, pens);
  free(out);
}

static void PrintPage(HDC dc, int32_t all) {
  // The horizontal resolution stands for both directions in pen widths, marker size and true
  // scale.
  const int32_t d = GetDeviceCaps(dc, LOGPIXELSX);
  const int32_t w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  const COLORREF black = RGB(0, 0, 0);
  // The order is thin, thick, mesh, point, object. Point and object pens get wider above 300 dpi
  // so that they do not fade on fine printers.
  PrintPens pens = {CreatePen(PS_SOLID, 1, black), CreatePen(PS_SOLID, 2, black), CreatePen(PS_SOLID, 2, black),
                    CreatePen(PS_SOLID, d <= 300 ? 2 : 4, black), CreatePen(PS_SOLID, d <= 300 ? 3 : 5, black)};
  const int32_t oldEllipse = g_GdiMarkerIsEllipse, oldHalf = g_GdiMarkerHalfSize, oldHard = g_HardCopyDrawing;
  g_GdiMarkerIsEllipse = 1;
  g_GdiMarkerHalfSize = d <= 300 ? 4 : 9;
  g_HardCopyDrawing = 1;
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // Remembered so that the next print dialog opens with the same range selected.
  g_PrintAllViewports = all;
  if (all) {
    for (Viewport *vp = FirstViewport; vp; vp = vp->next) {
      if (vp->hidden) continue;
      // Neighbours that share a fraction get the same truncated edge, so they meet without a gap:
      // 0.5 of 2400 dots is 1200 for both.
      const RECT r = {(LONG)(vp->leftFraction * w), (LONG)(vp->topFraction * h), (LONG)(vp->rightFraction * w),
                      (LONG)(vp->bottomFraction * h)};
      PrintViewport(vp, dc, r, 1, d, pens);
    }
  } else {
    const RECT r = {0, 0, w, h};
    PrintViewport(g_ActiveViewport, dc, r, 0, d, pens);
  }
  // Stock objects take the place of the page's pens, which may then be deleted below.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  g_GdiMarkerIsEllipse = oldEllipse;
  g_GdiMarkerHalfSize = oldHalf;
  g_HardCopyDrawing = oldHard;
  for (HPEN p : {pens.thin, pens.thick, pens.mesh, pens.point, pens.object}) DeleteObject(p);
}

int32_t PrintCommand(void) {
  PRINTDLG pd;
  memset(&pd, 0, sizeof pd);
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = g_MainWindow;
  pd.hDevMode = g_PrintDevMode;
  pd.hDevNames = g_PrintDevNames;
  pd.nCopies = 1;
  pd.Flags = PD_RETURNDC | PD_NOPAGENUMS | PD_ENABLEPRINTHOOK | PD_ENABLEPRINTTEMPLATE;
  // The template names the standard selection button "Print All Viewports", so PD_SELECTION means
  // all viewports here and when the flags are read back. It is also preset when no viewport is
  // active.
  if (g_PrintAllViewports || !g_ActiveViewport) pd.Flags |= PD_SELECTION;
  pd.lpfnPrintHook = PrintDialogHook;
  pd.lpPrintTemplateName = PRINT_TEMPLATE_NAME;
  const BOOL ok = PrintDlg(&pd);
  // The printer chosen is kept, also after Cancel.
  g_PrintDevMode = pd.hDevMode;
  g_PrintDevNames = pd.hDevNames;
  if (!ok) {
    // The dialog may have created a context, and each early return has to delete it.
    if (pd.hDC) DeleteDC(pd.hDC);
    return 0;
  }
  const int32_t all = (pd.Flags & PD_SELECTION) != 0;
  if (!all && !g_ActiveViewport) {
    ConsolePrint("There is no active viewport.\n");
    if (pd.hDC) DeleteDC(pd.hDC);
    return 0;
  }
  if (!pd.hDC) return 0;
  HDC dc = pd.hDC;
  // PrintAbortProc dispatches messages during the job, so the main window is disabled to keep the
  // user from starting another command in the middle of it.
  EnableWindow(g_MainWindow, FALSE);
  SetAbortProc(dc, PrintAbortProc);
  DOCINFO di;
  memset(&di, 0, sizeof di);
  di.cbSize = sizeof di;
  di.lpszDocName = PRINT_DOCUMENT_NAME;
  int32_t printed = 0;
  if (StartDoc(dc, &di) > 0) {
    // A copy count of 0 is treated as one. Each copy is drawn again as its own page.
    for (int32_t i = 0; i < (pd.nCopies ? pd.nCopies : 1); i++) {
      if (StartPage(dc) <= 0) break;
      PrintPage(dc, all);
      if (EndPage(dc) <= 0) break;
    }
    // A document the printer could not finish is not reported as printed.
    printed = EndDoc(dc) > 0;
  }
  DeleteDC(dc);
  // Enabled before the focus call, because a disabled window cannot take the focus.
  EnableWindow(g_MainWindow, TRUE);
  SetFocus(g_MainWindow);
  return printed;
}

// Shares the printer handles with PrintCommand, so a printer set here is the one offered there.
// Returns 1 after Cancel too.
int32_t PrintSetupCommand(void) {
  PRINTDLG pd;
  memset(&pd, 0, sizeof pd);
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = g_MainWindow;
  pd.hDevMode = g_PrintDevMode;
  pd.hDevNames = g_PrintDevNames;
  pd.Flags = PD_PRINTSETUP;
  PrintDlg(&pd);
  g_PrintDevMode = pd.hDevMode;
  g_PrintDevNames = pd.hDevNames;
  return 1;
}

HDC GetDefaultPrinterDC(void) {
  char entry[PRINT_PROFILE_CHARS + 1] = "";
  // An entry "Laser,winspool,Ne00:" is split in place into device "Laser", driver "winspool" and
  // port "Ne00:".
  GetProfileString("windows", "device", "", entry, sizeof entry);
  // "device,driver,port": a missing field gives no context.
  char *device = entry, *driver = strchr(entry, ',');
  if (!driver) return NULL;
  *driver++ = 0;
  char *port = strchr(driver, ',');
  if (!port) return NULL;
  *port++ = 0;
  if (!*device || !*driver || !*port) return NULL;
  // CreateDC takes the driver before the device, the reverse of their order in the entry. The
  // caller owns the context.
  return CreateDC(driver, device, port, NULL);
}

// Clearing the handles after freeing them makes a second call harmless and lets a later print
// dialog start without a stored printer.
void FreePrintSettings(void) {
  if (g_PrintDevMode) GlobalFree(g_PrintDevMode);
  if (g_PrintDevNames) GlobalFree(g_PrintDevNames);
  g_PrintDevMode = NULL;
  g_PrintDevNames = NULL;
}

// The "Print" dialog: the standard items with the two range buttons
// named for viewports, and the scale check box and edit.
static const PL_DIALOG_ITEM k_PrintItems[] = {
    {"BUTTON", "Print Range", 0xFFFF, WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 7, 6, 150, 40},
    {"BUTTON", "Print Active Viewport", PL_PRINT_RANGE_ALL,
     WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14, 17, 130, 10},
    {"BUTTON", "Print All Viewports", PL_PRINT_RANGE_SELECTION, WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 14,
     30, 130, 10},
    {"STATIC", "&Copies:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 166, 17, 30, 10},
    {"EDIT", "1", PL_PRINT_COPIES, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 198, 15, 24, 12},
    {"BUTTON", "Print to scale: 1 Zento unit = ", PRINT_SCALE_CHECK,
     WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | WS_TABSTOP, 7, 54, 120, 10},
    {"EDIT", "", PRINT_SCALE_EDIT, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 128, 52, 40, 12},
    {"STATIC", "inches", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 172, 54, 30, 10},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 60, 74, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 120, 74, 50, 14}};
// The item count comes from the array's size, so a new row needs no other change here.
// RegisterPrintDialog must run before PrintCommand asks for this template by name.
static const PL_DIALOG_TEMPLATE k_PrintTemplate = {
    PRINT_TEMPLATE_NAME, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 232, 96, "Print",
    "MS Sans Serif", 8, NULL, (int)(sizeof k_PrintItems / sizeof k_PrintItems[0]), k_PrintItems};

int32_t RegisterPrintDialog(void) { return PlatformRegisterDialog(&k_PrintTemplate) ? 1 : 0; }
