// toolbox_window.cpp: the toolbox windows: the module's class and
// resources, new toolboxes, the grid and its hit tests, painting, the
// docked strips of the main window's layout, docking drags and the window
// procedure.  Button presses and quick help are in toolbox_press.cpp.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/dib_device.h"
#include "display/input.h"
#include "display/palette.h"
#include "display/toolbox.h"
#include "display/viewport.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "toolbox_internal.h"

// Runs the toolbox windows from class registration to painting and docking. InitToolboxModule must
// come first, as the windows need its classes, pens and fonts. Each window carries its record in
// window word 0, where the window procedure looks it up and passes messages on to the drag, press
// and paint code. The rows and columns in the record link sizing with painting and hit testing.
// Docking and floating replace the window while the record lives on, so a window handle must not
// be kept across a drag.
char g_ToolboxClassName[64];
// Holds until LoadToolboxResources measures the caption font. Sizes, button positions and hit
// tests all use it, so they agree only while it stays the same.
int32_t g_ToolboxCaptionHeight = 14;

namespace {

// Where the next new floating toolbox goes.
POINT s_NextPosition = {TOOLBOX_FIRST_POSITION, TOOLBOX_FIRST_POSITION};
HFONT s_CaptionFont, s_HelpFont;
HPEN s_GreyPen, s_LightGreyPen, s_WhitePen;
HBITMAP s_CloseBox, s_MinimizeBox, s_CheckMark, s_NoDrop;
HCURSOR s_FourArrow, s_ShiftCursor, s_ControlCursor, s_ShiftControlCursor;
// Set once the classes exist; FreeToolboxResources unregisters them only then.
int s_ClassRegistered;
HBRUSH s_QuickHelpBrush;

// A button with this left command is drawn pressed while the grid snap is on.
const char k_GridSnapToggle[] = "gridsnap toggle";

// An 11 x 11 box picture: a grey frame on light grey with a black mark
// (a cross for close, a bar for minimise).
DIBHeader *BoxPicture(int cross) {
  DIBHeader *d = CreateDIB(TOOLBOX_BOX_SIZE, TOOLBOX_BOX_SIZE, 24);
  if (!d) return nullptr;
  FillDIB(d, 192, 192, 192);
  // Row 0 of a DIB is the bottom one, so the white lines lie at the top and left and the grey ones
  // at the bottom and right, which makes the box look raised.
  for (int32_t i = 0; i < TOOLBOX_BOX_SIZE; i++) {
    SetDIBPixelRGB(d, i, 0, 128, 128, 128);
    SetDIBPixelRGB(d, i, TOOLBOX_BOX_SIZE - 1, 255, 255, 255);
    SetDIBPixelRGB(d, 0, i, 255, 255, 255);
    SetDIBPixelRGB(d, TOOLBOX_BOX_SIZE - 1, i, 128, 128, 128);
  }
  for (int32_t i = 3; i <= 7; i++) {
    if (cross) {
      SetDIBPixelRGB(d, i, i, 0, 0, 0);
      SetDIBPixelRGB(d, i, 10 - i, 0, 0, 0);
    } else {
      SetDIBPixelRGB(d, i, 3, 0, 0, 0);
      SetDIBPixelRGB(d, i, 4, 0, 0, 0);
    }
  }
  return d;
}

// The 13 x 13 "check" mark and the 24 x 24 "nodrop" sign.
DIBHeader *MarkPicture(int check) {
  const int32_t n = check ? 13 : 24;
  DIBHeader *d = CreateDIB(n, n, 24);
  if (!d) return nullptr;
  FillDIB(d, check ? 255 : 192, check ? 255 : 192, check ? 255 : 192);
  for (int32_t i = 0; i < n; i++) {
    if (check) {
      // A tick: down from (2, 6) to (5, 9), up to (11, 3) (top-down rows).
      if (i >= 2 && i <= 5) SetDIBPixelRGB(d, i, n - 1 - (i + 4), 0, 0, 0), SetDIBPixelRGB(d, i, n - 1 - (i + 5), 0, 0, 0);
      // Each column sets two pixels, one above the other, to thicken the tick: column 6 fills
      // top-down rows 9 and 8, column 11 rows 4 and 3. Taking the row from n - 1 turns it into the
      // DIB's bottom-up count.
      if (i > 5 && i <= 11) SetDIBPixelRGB(d, i, n - 1 - (15 - i), 0, 0, 0), SetDIBPixelRGB(d, i, n - 1 - (14 - i), 0, 0, 0);
    } else if (i >= 4 && i < 20) {
      SetDIBPixelRGB(d, i, i, 200, 0, 0);
      SetDIBPixelRGB(d, i, 23 - i, 200, 0, 0);
    }
  }
  return d;
}

// Takes over d and frees it, so a caller can pass the result of MarkPicture straight in; null just
// gives a null handle.
HBITMAP RegisteredBitmap(const char *name, DIBHeader *d) {
  if (!d) return NULL;
  PlatformRegisterBitmap(name, (const BITMAPINFO *)d);
  free(d);
  return LoadBitmapA(g_hInstance, name);
}

HBITMAP RegisteredBoxBitmap(const char *name, int cross) {
  DIBHeader *d = BoxPicture(cross);
  if (!d) return NULL;
  PlatformRegisterBitmap(name, (const BITMAPINFO *)d);
  free(d);
  return LoadBitmapA(g_hInstance, name);
}

HFONT ToolboxFont(int weight) {
  LOGFONTA lf;
  memset(&lf, 0, sizeof lf);
  HDC dc = GetDC(NULL);
  // Turns 8 points into pixels: at 96 dots per inch 8 * 96 / 72 rounds to 11. The minus sign asks
  // for the height of the characters without the internal leading.
  lf.lfHeight = -MulDiv(8, GetDeviceCaps(dc, LOGPIXELSY), 72);
  ReleaseDC(NULL, dc);
  lf.lfWeight = weight;
  snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "MS Sans Serif");
  return CreateFontIndirectA(&lf);
}

TEXTMETRICA FontMetrics(HFONT f) {
  HDC dc = GetDC(NULL);
  HGDIOBJ old = SelectObject(dc, f);
  TEXTMETRICA tm;
  // Zeroed so that a failed query reports a height of 0 and not stray memory.
  memset(&tm, 0, sizeof tm);
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(NULL, dc);
  return tm;
}

int32_t CaptionHeightOfFont(HFONT f) {
  const TEXTMETRICA tm = FontMetrics(f);
  // A font 13 high with a descent of 3 gives a caption of 16.
  return tm.tmHeight + tm.tmDescent;
}

void LoadToolboxResources(void) {
  s_NextPosition.x = s_NextPosition.y = TOOLBOX_FIRST_POSITION;
  s_CloseBox = RegisteredBoxBitmap("bmSysBtn11", 1);
  s_MinimizeBox = RegisteredBoxBitmap("bmMinBtn11up", 0);
  s_CheckMark = RegisteredBitmap("check", MarkPicture(1));
  s_NoDrop = RegisteredBitmap("nodrop", MarkPicture(0));
  PlatformRegisterCursor("tbxcopy", IDC_CROSS);
  PlatformRegisterCursor("tbxmove", IDC_SIZEALL);
  PlatformRegisterCursor("tbxlink", IDC_SIZENWSE);
  // The cascade loop loads this cursor by name as well, so the name must stay the same in both
  // places and be registered before a cascade opens.
  PlatformRegisterCursor("fourarrow", IDC_SIZEALL);
  PlatformRegisterCursor("tbxshift", IDC_SIZEWE);
  PlatformRegisterCursor("tbxcontrol", IDC_CROSS);
  PlatformRegisterCursor("tbxshiftcontrol", IDC_SIZENS);
  s_FourArrow = LoadCursorA(g_hInstance, "fourarrow");
  s_ShiftCursor = LoadCursorA(g_hInstance, "tbxshift");
  s_ControlCursor = LoadCursorA(g_hInstance, "tbxcontrol");
  s_ShiftControlCursor = LoadCursorA(g_hInstance, "tbxshiftcontrol");
  s_GreyPen = CreatePen(PS_SOLID, 0, RGB(128, 128, 128));
  s_LightGreyPen = CreatePen(PS_SOLID, 0, RGB(192, 192, 192));
  s_WhitePen = CreatePen(PS_SOLID, 0, RGB(255, 255, 255));
  s_CaptionFont = ToolboxFont(FW_BOLD);
  s_HelpFont = ToolboxFont(FW_NORMAL);
  if (s_CaptionFont) g_ToolboxCaptionHeight = CaptionHeightOfFont(s_CaptionFont);
}

// Clears the handle, so a second call of FreeToolboxResources finds nothing left to delete.
void DeleteObjectOnce(HGDIOBJ *o) {
  if (*o) DeleteObject(*o);
  *o = NULL;
}

// The step from one button to the next: the picture plus the lines of its frame.
int32_t PitchX(const ToolboxRecord *t) { return t->cellWidth + TOOLBOX_CELL_BORDER; }
int32_t PitchY(const ToolboxRecord *t) { return t->cellHeight + TOOLBOX_CELL_BORDER; }

// Reads the style of the window itself, not the dock side, because during a change between docked
// and floating the two can differ for a moment.
int HasThickFrame(HWND w) { return w && (GetWindowLongA(w, GWL_STYLE) & WS_THICKFRAME) != 0; }

HWND CreateToolboxWindow(ToolboxRecord *t, int docked, int visible, int width, int height) {
  // A docked toolbox is a child of the main window with a thin border. A floating one is a popup
  // with a sizing frame, created hidden for the caller to place and show.
  const DWORD style = docked ? WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | (visible ? WS_VISIBLE : 0)
                             : WS_POPUP | WS_SYSMENU | WS_THICKFRAME;
  HWND w = CreateWindowExA(0, g_ToolboxClassName, t->name, style, 0, 0, width, height, g_MainWindow, NULL,
                           g_hInstance, NULL);
  // Set only after creation, so the size and move messages sent while the window is made find no
  // record and do not mark the toolbox as modified.
  if (w) SetWindowLongA(w, 0, (LONG_PTR)t);
  return w;
}

void Line3(HDC dc, HPEN pen, int x0, int y0, int x1, int y1, int x2, int y2) {
  // The pen stays selected on return; PaintToolbox puts the original back when all buttons are
  // drawn. LineTo leaves out its end point, which is why callers give ends one pixel further.
  SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, NULL);
  LineTo(dc, x1, y1);
  LineTo(dc, x2, y2);
}

int DrawnPressed(const ToolboxButton *b) {
  if (!b->up) return 1;
  return b->leftCommand && strcasecmp(b->leftCommand, k_GridSnapToggle) == 0 && g_GridSnap == 1;
}

void PaintButton(ToolboxRecord *t, const ToolboxButton *b, HDC dc, HDC mem, const RECT &c) {
  const int x0 = c.left, y0 = c.top, x1 = c.right, y1 = c.bottom;
  const int pressed = DrawnPressed(b);
  if (!pressed) {
    // The order matters at the corners: the grey lines come last and cover the ends of the white
    // ones, so the light seems to fall from the top left.
    Line3(dc, s_WhitePen, x1, y0, x0, y0, x0, y1);
    Line3(dc, s_LightGreyPen, x1, y0 + 1, x0 + 1, y0 + 1, x0 + 1, y1);
    Line3(dc, s_GreyPen, x1 - 1, y0, x1 - 1, y1 - 1, x0 - 1, y1 - 1);
    Line3(dc, s_GreyPen, x1 - 2, y0 + 1, x1 - 2, y1 - 2, x0, y1 - 2);
  } else {
    Line3(dc, s_GreyPen, x1, y0 + 1, x0 + 1, y0 + 1, x0 + 1, y1);
    Line3(dc, s_GreyPen, x1, y0, x0, y0, x0, y1);
    Line3(dc, s_WhitePen, x1 - 1, y0, x1 - 1, y1 - 1, x0 - 1, y1 - 1);
  }
  // A pressed picture moves one pixel right and down.
  const int inset = pressed ? 3 : 2;
  // A cell number outside the strip leaves the button with its frame alone. The caller has already
  // selected the strip's bitmap into mem.
  if (t->stripBitmap && b->cell >= 0 && b->cell < t->cellCount)
    BitBlt(dc, x0 + inset, y0 + inset, t->cellWidth, t->cellHeight, mem, b->cell * t->cellWidth, 0, SRCCOPY);
  if (!pressed && b->linkedToolbox && b->linkedToolbox[0]) {
    const ToolboxRecord *l = FindToolbox(b->linkedToolbox);
    // The small white square marks a link that can be opened. It is left out while the target is
    // open, so opening and closing a cascade needs a repaint of the owner.
    if (l && !l->cascadeOpen) {
      SelectObject(dc, s_GreyPen);
      HGDIOBJ ob = SelectObject(dc, GetStockObject(WHITE_BRUSH));
      Rectangle(dc, x1 - 5, y1 - 5, x1, y1);
      SelectObject(dc, ob);
    }
  }
}

void PaintCaption(ToolboxRecord *t, HDC dc, const RECT &client) {
  const int32_t H = g_ToolboxCaptionHeight;
  // The title keeps clear of the boxes at both ends. A cascade has no boxes and uses nearly the
  // whole width.
  RECT r = {H - 1, 0, client.right - H + 1, H - 2};
  if (t->dockSide == TOOLBOX_CASCADE) r.left = 2, r.right = client.right - 2;
  HGDIOBJ of = SelectObject(dc, s_CaptionFont ? s_CaptionFont : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  DrawTextA(dc, t->name ? t->name : "", -1, &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, of);
  if (t->dockSide != TOOLBOX_FLOATING) return;
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, s_CloseBox);
  BitBlt(dc, 0, 0, TOOLBOX_BOX_SIZE, TOOLBOX_BOX_SIZE, mem, 0, 0, SRCCOPY);
  SelectObject(mem, s_MinimizeBox);
  BitBlt(dc, client.right - TOOLBOX_BOX_SIZE, 0, TOOLBOX_BOX_SIZE, TOOLBOX_BOX_SIZE, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

// ---- Docking drags ----

struct DragState {
  ToolboxRecord *t;
  // Screen positions of the cursor at the start of the drag and at the last move; their difference
  // is the distance moved.
  POINT start, current;
  // When set, no edge attracts the toolbox for the whole drag.
  int32_t suppressed;
};

RECT FrameScreenRect(void) {
  RECT f = {0, 0, 0, 0};
  if (g_FrameWindow) GetWindowRect(g_FrameWindow, &f);
  return f;
}

void DrawDragFrame(const DragState *d) {
  HDC dc = GetDC(NULL);
  // Inverting the screen means a second call with the same state erases the frame. A change of
  // position, or of anything else the frame depends on, must therefore lie between an erasing and
  // a drawing call.
  const int rop = SetROP2(dc, R2_NOT);
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  HGDIOBJ op = SelectObject(dc, pen);
  HGDIOBJ ob = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
  const ToolboxRecord *t = d->t;
  const RECT f = FrameScreenRect();
  // The same test decides the drop, so the outline shows beforehand where the toolbox will go.
  const int32_t side = DockSideAt(d->current, d->suppressed);
  const int x = d->current.x, y = d->current.y;
  RECT r;
  if (side == 0) {
    if (t->dockSide == TOOLBOX_FLOATING) {
      GetWindowRect(t->window, &r);
      OffsetRect(&r, x - d->start.x, y - d->start.y);
    } else {
      const int w = t->floatingRect.right - t->floatingRect.left, h = t->floatingRect.bottom - t->floatingRect.top;
      // A docked toolbox pulled free is shown at its remembered floating size, placed by the
      // cursor.
      SetRect(&r, x - TOOLBOX_DOCK_DISTANCE, y - 5, x - TOOLBOX_DOCK_DISTANCE + w, y - 5 + h);
    }
  } else if (side == 1 || side == 3) {
    // The outline of a side strip is two cells wide and centred on the cursor: a cell width of 24
    // gives 56, so x = 100 spans 72 to 128.
    const int w = 2 * t->cellWidth + 8;
    SetRect(&r, x - w / 2, f.top, x - w / 2 + w, f.bottom);
  } else {
    const int h = t->cellHeight + 4;
    SetRect(&r, f.left, y - h / 2, f.right, y - h / 2 + h);
  }
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, ob);
  SelectObject(dc, op);
  DeleteObject(pen);
  SetROP2(dc, rop);
  ReleaseDC(NULL, dc);
}

POINT MessagePoint(void) {
  const DWORD p = GetMessagePos();
  // The halves are signed: 0xFFF6 must become -10 for a monitor left of the primary one, not
  // 65526.
  POINT pt = {(SHORT)LOWORD(p), (SHORT)HIWORD(p)};
  return pt;
}

void BringMainBack(void) {
  if (!g_MainWindow) return;
  BringWindowToTop(g_MainWindow);
  SetFocus(g_MainWindow);
}

void RealizeToolboxPalette(HWND w) {
  if (!g_ViewportPalette) return;
  HDC dc = GetDC(w);
  HPALETTE old = SelectPalette(dc, g_ViewportPalette, FALSE);
  // RealizePalette returns how many entries changed. Only then do the viewports and toolboxes need
  // new colours on the screen.
  const UINT changed = RealizePalette(dc);
  SelectPalette(dc, old, FALSE);
  ReleaseDC(w, dc);
  if (changed) {
    InvalidateAllViewports();
    RedrawToolboxes();
  }
}

void ToolboxLeftDown(ToolboxRecord *t, int32_t x, int32_t y) {
  switch (ToolboxHitTest(t, x, y)) {
    case TOOLBOX_HIT_CAPTION:
    case TOOLBOX_HIT_GRIP: DragToolboxWindow(t, 0); break;
    // Goes through the window procedure, so the drawn box and a close from the system behave
    // alike.
    case TOOLBOX_HIT_CLOSE: SendMessageA(t->window, WM_CLOSE, 0, 0); break;
    case TOOLBOX_HIT_MINIMIZE: SendMessageA(t->window, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case TOOLBOX_HIT_BUTTONS: {
      // Ctrl copies the button by dragging, Shift moves it, neither presses it, and both together
      // open the editor if there is a button at the point.
      const int shift = ShiftKeyDown(), ctrl = ControlKeyDown();
      ToolboxButton *b = ToolboxButtonAt(t, ButtonIndexAt(t, x, y));
      if (ctrl && !shift)
        DragToolboxButton(t, x, y, TOOLBOX_DRAG_COPY);
      else if (shift && !ctrl)
        DragToolboxButton(t, x, y, TOOLBOX_DRAG_MOVE);
      else if (!shift && !ctrl)
        PressToolboxButton(t, 1, x, y);
      else if (b)
        EditToolboxButton(b);
      break;
    }
  }
  BringMainBack();
}

}  // namespace

ToolboxRecord *ToolboxFromWindow(HWND w) {
  return w && IsWindow(w) ? (ToolboxRecord *)GetWindowLongA(w, 0) : nullptr;
}

void SetToolboxCursor(ToolboxRecord *t, int32_t x, int32_t y) {
  HCURSOR c = LoadCursorA(NULL, IDC_ARROW);
  const int32_t hit = ToolboxHitTest(t, x, y);
  if (hit == TOOLBOX_HIT_CAPTION || hit == TOOLBOX_HIT_GRIP) {
    c = s_FourArrow;
  } else if (hit == TOOLBOX_HIT_BUTTONS) {
    const int shift = ShiftKeyDown(), ctrl = ControlKeyDown();
    if (shift && ctrl)
      c = s_ShiftControlCursor;
    else if (shift)
      c = s_ShiftCursor;
    else if (ctrl)
      c = s_ControlCursor;
  }
  // SetCursor with null would make the cursor disappear, so a cursor that failed to load leaves
  // the present one.
  if (c) SetCursor(c);
}

HFONT ToolboxHelpFont(void) { return s_HelpFont; }
int32_t FontHeight(HFONT font) { return FontMetrics(font).tmHeight; }
HBITMAP CheckMarkBitmap(void) { return s_CheckMark; }
HBITMAP NoDropBitmap(void) { return s_NoDrop; }

// ---- Module ----

int32_t InitToolboxModule(void) {
  // The instance handle in the name keeps the classes of several program instances apart.
  snprintf(g_ToolboxClassName, sizeof g_ToolboxClassName, "Zento Toolbox Class %d", (int)(intptr_t)g_hInstance);
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ToolboxWndProc;
  // Room for the record pointer. Windows clears these bytes, so a new window reads as having no
  // record until one is stored.
  wc.cbWndExtra = (int)sizeof(LONG_PTR);
  wc.hInstance = g_hInstance;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszClassName = g_ToolboxClassName;
  if (!RegisterClassA(&wc)) return 0;
  snprintf(g_CascadeClassName, sizeof g_CascadeClassName, "Zento Cascade Class %d", (int)(intptr_t)g_hInstance);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = CascadeWndProc;
  wc.lpszClassName = g_CascadeClassName;
  RegisterClassA(&wc);
  snprintf(g_QuickHelpClassName, sizeof g_QuickHelpClassName, "Zento qhelp class %d", (int)(intptr_t)g_hInstance);
  // CS_SAVEBITS has Windows keep the screen under the small popup, which spares the windows below
  // a repaint when it goes.
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_SAVEBITS;
  wc.lpfnWndProc = QuickHelpWndProc;
  // Quick help has no toolbox record, so its windows need no extra bytes.
  wc.cbWndExtra = 0;
  s_QuickHelpBrush = CreateSolidBrush(RGB(255, 255, 150));
  wc.hbrBackground = s_QuickHelpBrush;
  wc.lpszClassName = g_QuickHelpClassName;
  RegisterClassA(&wc);
  s_ClassRegistered = 1;
  LoadToolboxResources();
  return RegisterBitmapEditorClasses();
}

void FreeToolboxResources(void) {
  // The toolboxes go first: their windows paint with the objects deleted below, and a class cannot
  // be unregistered while a window of it exists.
  DestroyAllToolboxes();
  HGDIOBJ *objects[] = {&s_CaptionFont, &s_HelpFont, &s_GreyPen, &s_LightGreyPen, &s_WhitePen,
                        &s_CloseBox,   &s_MinimizeBox, &s_CheckMark, &s_NoDrop};
  for (HGDIOBJ *o : objects) DeleteObjectOnce(o);
  // Closes the help window before its class is unregistered, for the same reason.
  HideQuickHelp();
  if (s_ClassRegistered) {
    UnregisterClassA(g_ToolboxClassName, g_hInstance);
    UnregisterClassA(g_CascadeClassName, g_hInstance);
    UnregisterClassA(g_QuickHelpClassName, g_hInstance);
    UnregisterBitmapEditorClasses();
  }
  DeleteObjectOnce(&s_QuickHelpBrush);
  s_ClassRegistered = 0;
}

// ---- Records with windows ----

ToolboxRecord *NewToolbox(void) {
  ToolboxRecord *t = (ToolboxRecord *)calloc(1, sizeof *t);
  if (!t) return nullptr;
  t->name = (char *)calloc(1, TOOLBOX_NAME_SIZE);
  if (!t->name) {
    free(t);
    return nullptr;
  }
  // Runs before the record is linked, so the search for a free name does not meet the record
  // itself.
  MakeNonameToolboxName(t->name);
  t->cellWidth = t->cellHeight = TOOLBOX_DEFAULT_CELL;
  t->modified = 1;
  t->window = CreateToolboxWindow(t, 0, 0, 10, 10);
  if (!t->window) {
    FreeToolbox(t);
    return nullptr;
  }
  MoveWindow(t->window, s_NextPosition.x, s_NextPosition.y, 100, 100, FALSE);
  // Each new toolbox is set off by a caption height and one pixel, so the caption of the one
  // before stays visible: 15 pixels right and down for a height of 14.
  s_NextPosition.x += g_ToolboxCaptionHeight + 1;
  s_NextPosition.y += g_ToolboxCaptionHeight + 1;
  // Starts over when the next window of 100 by 100 would cross the screen's edge; on a screen 768
  // high that is when y exceeds 668.
  if (GetSystemMetrics(SM_CXSCREEN) < s_NextPosition.x + 100 || GetSystemMetrics(SM_CYSCREEN) < s_NextPosition.y + 100)
    s_NextPosition.x = s_NextPosition.y = TOOLBOX_RESTART_POSITION;
  // Linked last, so a record whose window could not be made never enters the list. The window is
  // still hidden on return.
  LinkToolbox(t);
  return t;
}

// ---- Geometry ----

int32_t ToolboxFrameWidth(const ToolboxRecord *t) {
  return GetSystemMetrics(HasThickFrame(t->window) ? SM_CXFRAME : SM_CXBORDER);
}

int32_t ToolboxFrameHeight(const ToolboxRecord *t) {
  return GetSystemMetrics(HasThickFrame(t->window) ? SM_CYFRAME : SM_CYBORDER);
}

// Fits whole buttons into the given window width; the height is ignored and follows from the
// number of rows. A width of 200, a frame of 4 and a pitch of 30 give (200 - 8) / 30 = 6 columns,
// so 8 buttons take 2 rows and the window becomes 188 wide. The results for the window are
// optional, but rows and columns are stored in the record in any case.
void ComputeToolboxGrid(ToolboxRecord *t, int32_t width, int32_t, int32_t *windowWidth, int32_t *windowHeight) {
  const int32_t px = PitchX(t), py = PitchY(t), fx = ToolboxFrameWidth(t), fy = ToolboxFrameHeight(t);
  const int32_t n = ToolboxButtonCount(t);
  int32_t columns = px > 0 ? (width - 2 * fx) / px : 1;
  if (n < columns) columns = n;
  // Must come before the division below, since an empty toolbox has just set columns to 0.
  if (columns < 1) columns = 1;
  int32_t rows = n / columns + (n % columns ? 1 : 0);
  if (rows < 1) rows = 1;
  // A toolbox without buttons is given the room of three.
  if (n == 0) rows = 1, columns = 3;
  t->rows = rows;
  t->columns = columns;
  if (windowWidth) *windowWidth = px * columns + 2 * fx;
  // One pixel less, as the first row of buttons starts on the last line of the caption.
  if (windowHeight) *windowHeight = py * rows + 2 * fy + g_ToolboxCaptionHeight - 1;
}

void FitToolboxWindow(ToolboxRecord *t) {
  // A minimised window's rectangle says nothing about the size of its grid.
  if (!t->window || IsIconic(t->window)) return;
  RECT r;
  GetWindowRect(t->window, &r);
  int32_t w, h;
  ComputeToolboxGrid(t, r.right - r.left, r.bottom - r.top, &w, &h);
  // A docked window keeps its size here; LayoutToolboxStrips decides that.
  if (t->dockSide == TOOLBOX_FLOATING) MoveWindow(t->window, r.left, r.top, w, h, TRUE);
  InvalidateRect(t->window, NULL, TRUE);
}

void ToolboxButtonRect(const ToolboxRecord *t, int32_t index, RECT *r) {
  // Leaves r untouched for a negative index, so callers set it to zeros beforehand.
  if (index < 0) return;
  const int32_t columns = t->columns > 0 ? t->columns : 1;
  const int32_t px = PitchX(t), py = PitchY(t);
  // Buttons run along the rows. In a floating toolbox with a pitch of 30, 4 columns and a caption
  // of 14, index 6 is column 2 of row 1: left 60, top 30 + 13 = 43, right 90, bottom 73.
  r->left = px * (index % columns);
  r->top = py * (index / columns);
  if (t->dockSide == TOOLBOX_FLOATING || t->dockSide == TOOLBOX_CASCADE)
    r->top += g_ToolboxCaptionHeight - 1;
  else if (t->dockSide == TOOLBOX_LEFT || t->dockSide == TOOLBOX_RIGHT)
    r->top += TOOLBOX_GRIP;
  else
    r->left += TOOLBOX_GRIP;
  r->right = r->left + px;
  r->bottom = r->top + py;
}

// Tells which part of the window a client point is in. TOOLBOX_HIT_BUTTONS means the button area,
// including places without a button, so the caller still has to look up the index.
int32_t ToolboxHitTest(const ToolboxRecord *t, int32_t x, int32_t y) {
  RECT c;
  GetClientRect(t->window, &c);
  if (x < c.left || y < c.top || x >= c.right || y >= c.bottom) return TOOLBOX_HIT_OUTSIDE;
  const int32_t H = g_ToolboxCaptionHeight, W = c.right;
  switch (t->dockSide) {
    case TOOLBOX_FLOATING: {
      if (y >= H) return TOOLBOX_HIT_BUTTONS;
      // One column leaves little caption, so the box zones shrink to keep some of it for dragging.
      // With a caption height of 14 and a width of 30, x below 9 closes, x above 20 minimises, and
      // 9 to 20 drags.
      const int one = t->columns == 1;
      if (x < (one ? H - 5 : H - 1)) return TOOLBOX_HIT_CLOSE;
      if (x > (one ? W - H + 4 : W - H)) return TOOLBOX_HIT_MINIMIZE;
      return TOOLBOX_HIT_CAPTION;
    }
    case TOOLBOX_LEFT:
    case TOOLBOX_RIGHT: return y >= TOOLBOX_GRIP ? TOOLBOX_HIT_BUTTONS : TOOLBOX_HIT_GRIP;
    case TOOLBOX_TOP:
    case TOOLBOX_BOTTOM: return x >= TOOLBOX_GRIP ? TOOLBOX_HIT_BUTTONS : TOOLBOX_HIT_GRIP;
    // A cascade has a caption without boxes.
    default: return y >= H ? TOOLBOX_HIT_BUTTONS : TOOLBOX_HIT_CAPTION;
  }
}

// Turns a client point into a cell index, or -1 in the caption or grip and beside the columns. A
// floating toolbox with a pitch of 30, 4 columns and a caption of 14 gives for (70, 50) row 36 /
// 30 = 1 and column 2, so index 6. The index may lie past the last button; ToolboxButtonAt then
// returns null.
int32_t ButtonIndexAt(const ToolboxRecord *t, int32_t x, int32_t y) {
  if (t->dockSide == TOOLBOX_FLOATING || t->dockSide == TOOLBOX_CASCADE) {
    if (y < g_ToolboxCaptionHeight) return -1;
    y -= g_ToolboxCaptionHeight;
  } else if (t->dockSide == TOOLBOX_LEFT || t->dockSide == TOOLBOX_RIGHT) {
    if (y < TOOLBOX_GRIP) return -1;
    y -= TOOLBOX_GRIP;
  } else {
    if (x < TOOLBOX_GRIP) return -1;
    x -= TOOLBOX_GRIP;
  }
  // Integer division rounds towards zero, so without this test x = -5 would count as column 0.
  if (x < 0 || y < 0) return -1;
  const int32_t columns = t->columns > 0 ? t->columns : 1;
  const int32_t column = x / PitchX(t);
  // Without this a point right of the last column would name the first button of the next row.
  if (column >= columns) return -1;
  return columns * (y / PitchY(t)) + column;
}

// ---- Painting ----

void PaintToolbox(ToolboxRecord *t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(t->window, &ps);
  RECT client;
  GetClientRect(t->window, &client);
  HPALETTE oldPal = NULL;
  if (g_ViewportPalette) {
    oldPal = SelectPalette(dc, g_ViewportPalette, TRUE);
    RealizePalette(dc);
  }
  const RECT &u = ps.rcPaint;
  int draw = 1;
  if (t->dockSide == TOOLBOX_FLOATING || t->dockSide == TOOLBOX_CASCADE) {
    if (u.top <= g_ToolboxCaptionHeight) PaintCaption(t, dc, client);
    // When the damage lies wholly within the caption, the buttons are not drawn.
    if (u.bottom < g_ToolboxCaptionHeight) draw = 0;
  }
  if (draw) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ oldBitmap = t->stripBitmap ? SelectObject(mem, t->stripBitmap) : NULL;
    HGDIOBJ oldPen = SelectObject(dc, s_GreyPen);
    RECT wide = u;
    // Buttons just beside the damaged area are drawn too, as the lines of neighbouring frames
    // touch.
    InflateRect(&wide, 2, 2);
    const ToolboxButton *b = ToolboxButtonListTail(t);
    // Draws no more buttons than the grid has cells, so a docked strip that is too short leaves
    // out the last ones.
    for (int32_t i = 0; b && i < t->rows * t->columns; i++, b = b->next) {
      RECT c, hit;
      ToolboxButtonRect(t, i, &c);
      if (IntersectRect(&hit, &c, &wide)) PaintButton(t, b, dc, mem, c);
    }
    SelectObject(dc, oldPen);
    // A bitmap selected into a device context cannot be deleted, so the strip's bitmap is released
    // before the context goes.
    if (oldBitmap) SelectObject(mem, oldBitmap);
    DeleteDC(mem);
  }
  if (oldPal) SelectPalette(dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), TRUE);
  EndPaint(t->window, &ps);
}

void RedrawToolboxButton(ToolboxButton *b) {
  if (!b || !b->toolbox || !b->toolbox->window) return;
  RECT r;
  // Starts as an empty rectangle, which is what gets invalidated if the button is not in its
  // toolbox's list.
  r.left = r.top = r.right = r.bottom = 0;
  ToolboxButtonRect(b->toolbox, ToolboxButtonIndex(b), &r);
  InvalidateRect(b->toolbox->window, &r, TRUE);
  // Paints at once, since callers such as the press loop want the new look before they read the
  // next message.
  UpdateWindow(b->toolbox->window);
}

// ---- Docking and the layout ----

void DockToolboxWindow(ToolboxRecord *t) {
  // Grid and position are noted while the window still floats: FloatToolboxWindow goes back to
  // this place and a cascade uses this grid. The caller changes the dock side only after this
  // call.
  t->floatingRows = t->rows;
  t->floatingColumns = t->columns;
  GetWindowRect(t->window, &t->floatingRect);
  RECT c;
  GetClientRect(t->window, &c);
  const int visible = IsWindowVisible(t->window);
  HWND old = t->window;
  // Must come before DestroyWindow: WM_DESTROY frees the record it finds in word 0, and this
  // record is to live on with a new window.
  SetWindowLongA(old, 0, 0);
  t->window = NULL;
  DestroyWindow(old);
  // The client size plus one pixel of border on each side.
  t->window = CreateToolboxWindow(t, 1, visible, c.right + 2, c.bottom + 2);
}

void FloatToolboxWindow(ToolboxRecord *t) {
  HWND old = t->window;
  // As in DockToolboxWindow, the old window must lose the record before it is destroyed. The
  // caller has already set the dock side and the floating rectangle.
  SetWindowLongA(old, 0, 0);
  t->window = NULL;
  DestroyWindow(old);
  t->window = CreateToolboxWindow(t, 0, 0, 10, 10);
  // When creation fails, the record stays in the list without a window, so users of t->window have
  // to test it.
  if (!t->window) return;
  MoveWindowTo(t->window, t->floatingRect.left, t->floatingRect.top);
  ShowWindow(t->window, SW_SHOWNOACTIVATE);
}

// The docked toolbox with the lowest dock order above `after` (the first
// in the list among equals), or null.
static ToolboxRecord *NextDockedToolbox(int64_t after) {
  ToolboxRecord *best = nullptr;
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next)
    if (t->dockSide != TOOLBOX_FLOATING && t->dockOrder > after && (!best || t->dockOrder < best->dockOrder))
      best = t;
  return best;
}

// Places the visible docked toolboxes in dock order along the edges of r and leaves in r what
// remains for the viewports. From 800 by 600, a left toolbox with a pitch of 30 takes 62, and a
// top one after it starts at x = 62 with a width of 738.
void LayoutToolboxStrips(RECT *r) {
  // INT64_MIN lies below any stored order, so the first search skips no docked toolbox.
  for (ToolboxRecord *t = NextDockedToolbox(INT64_MIN); t; t = NextDockedToolbox(t->dockOrder)) {
    // Equal orders: the others of this order follow the first.
    for (ToolboxRecord *s = t; s; s = s->next) {
      // The search above also returns a toolbox now open as a cascade, whose dock side is changed
      // for that time; it has no place in the layout.
      if (s->dockSide == TOOLBOX_FLOATING || s->dockSide == TOOLBOX_CASCADE || s->dockOrder != t->dockOrder) continue;
      if (!s->window || !IsWindowVisible(s->window)) continue;
      const int32_t px = PitchX(s), py = PitchY(s);
      if (s->dockSide == TOOLBOX_LEFT || s->dockSide == TOOLBOX_RIGHT) {
        // Two buttons and a one-pixel border on each side. MoveWindow leads to
        // WM_WINDOWPOSCHANGING, where ComputeToolboxGrid works out the grid again from this width:
        // (62 - 2) / 30 = 2 columns. Without the 2 it would come to one.
        const int32_t w = 2 * px + 2, h = r->bottom - r->top;
        s->columns = 2;
        s->rows = py > 0 ? h / py : 1;
        if (s->dockSide == TOOLBOX_LEFT) {
          MoveWindow(s->window, r->left, r->top, w, h, TRUE);
          r->left += w;
        } else {
          MoveWindow(s->window, r->right - w, r->top, w, h, TRUE);
          r->right -= w;
        }
      } else {
        const int32_t w = r->right - r->left, h = py + 2;
        s->rows = 1;
        s->columns = px > 0 ? w / px : 1;
        if (s->dockSide == TOOLBOX_TOP) {
          MoveWindow(s->window, r->left, r->top, w, h, TRUE);
          r->top += h;
        } else {
          MoveWindow(s->window, r->left, r->bottom - h, w, h, TRUE);
          r->bottom -= h;
        }
      }
    }
  }
}

// Returns 1 for left, 2 for top, 3 for right, 4 for bottom and 0 for none. A point counts when it
// is closer than the dock distance to an edge of the frame window, inside or outside. Top and
// bottom are tested first, so they win at the corners.
int32_t DockSideAt(POINT p, int32_t suppressed) {
  if (suppressed) return 0;
  const RECT f = FrameScreenRect();
  const int32_t D = TOOLBOX_DOCK_DISTANCE;
  if (f.left - D < p.x && p.x < f.right + D) {
    if (abs(p.y - f.top) < D) return 2;
    if (abs(p.y - f.bottom) < D) return 4;
  }
  if (!(f.top - D < p.y && p.y < f.bottom + D)) return 0;
  if (abs(p.x - f.left) < D) return 1;
  if (abs(p.x - f.right) < D) return 3;
  return 0;
}

// Runs its own message loop until the mouse button is released, Escape is pressed or the program
// quits, and only then changes the toolbox. With forceFloat, or with Ctrl held at the start, the
// toolbox ends up floating wherever it is dropped. Its window may be a new one afterwards, or
// null.
void DragToolboxWindow(ToolboxRecord *t, int32_t forceFloat) {
  ClipCursor(NULL);
  DragState d;
  d.t = t;
  d.suppressed = forceFloat || ControlKeyDown();
  // The position of the message that began the drag, not where the cursor has got to since.
  d.start = d.current = MessagePoint();
  DrawDragFrame(&d);
  HWND w = t->window;
  SetCapture(w);
  MSG m;
  int cancelled = 0;
  for (;;) {
    if (GetMessageA(&m, NULL, 0, 0) <= 0) {
      if (m.message == WM_QUIT) PostQuitMessage((int)m.wParam);
      cancelled = 1;
      break;
    }
    if (m.message == WM_MOUSEMOVE) {
      // Erases the frame at the old position before the position changes.
      DrawDragFrame(&d);
      POINT p = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      ClientToScreen(m.hwnd, &p);
      d.current = p;
      DrawDragFrame(&d);
    } else if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) {
      POINT p = {GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
      ClientToScreen(m.hwnd, &p);
      DrawDragFrame(&d);
      d.current = p;
      DrawDragFrame(&d);
      break;
    } else if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) {
      cancelled = 1;
      break;
    } else if (m.message == WM_PAINT) {
      // The frame is taken off while the window paints. Otherwise the next erasing call would
      // invert fresh pixels and leave lines behind.
      DrawDragFrame(&d);
      UpdateWindow(m.hwnd);
      DrawDragFrame(&d);
    }
  }
  DrawDragFrame(&d);
  ReleaseCapture();
  // Escape and quit leave the toolbox as it was. It is also left alone if its window no longer
  // carries this record.
  if (cancelled || ToolboxFromWindow(w) != t) return;
  const int32_t found = DockSideAt(d.current, d.suppressed);
  // Only a floating toolbox needs a new window here; one that moves from edge to edge keeps its
  // child window.
  if (found && t->dockSide == TOOLBOX_FLOATING) DockToolboxWindow(t);
  if (!found && t->dockSide != TOOLBOX_FLOATING) {
    const int32_t fw = t->floatingRect.right - t->floatingRect.left, fh = t->floatingRect.bottom - t->floatingRect.top;
    t->floatingRect.left = d.current.x - TOOLBOX_DOCK_DISTANCE;
    t->floatingRect.top = d.current.y - 5;
    t->floatingRect.right = t->floatingRect.left + fw;
    t->floatingRect.bottom = t->floatingRect.top + fh;
    // Set before the new window is made and sized, because WM_WINDOWPOSCHANGING fits a window to
    // its grid only when the toolbox floats.
    t->dockSide = TOOLBOX_FLOATING;
    FloatToolboxWindow(t);
    if (t->window) MoveWindow(t->window, t->floatingRect.left, t->floatingRect.top, fw, fh, TRUE);
  } else if (!found) {
    RECT r;
    GetWindowRect(t->window, &r);
    // Moves by the distance dragged: from (100, 100) to (130, 90) is 30 right and 10 up.
    MoveWindowTo(t->window, r.left + d.current.x - d.start.x, r.top + d.current.y - d.start.y);
  } else {
    // Translates the result of DockSideAt. Entry 0 is not used here, as found is nonzero in this
    // branch.
    static const int32_t k_Sides[5] = {0, TOOLBOX_LEFT, TOOLBOX_TOP, TOOLBOX_RIGHT, TOOLBOX_BOTTOM};
    t->dockSide = k_Sides[found];
    // The highest order so far, so the toolbox is laid out after those already docked and lies
    // inside them.
    t->dockOrder = g_NextDockOrder++;
  }
  t->modified = 1;
  if (t->window) BringWindowToTop(t->window);
  LayoutDockedToolboxes();
  BringMainBack();
}

// ---- The window procedure ----

LRESULT CALLBACK ToolboxWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  ToolboxRecord *t = ToolboxFromWindow(w);
  // Covers messages sent while the window is being created and those after its record was taken
  // away for docking, floating or freeing.
  if (!t) return DefWindowProcA(w, msg, wp, lp);
  switch (msg) {
    case WM_DESTROY:
      // The record dies with its window, so t must not be used after this; DestroyAllToolboxes
      // depends on it.
      FreeToolbox(t);
      return 0;
    case WM_MOVE:
      t->modified = 1;
      return 0;
    case WM_SIZE:
      t->modified = 1;
      return 0;
    case WM_PAINT:
      PaintToolbox(t);
      return 0;
    case WM_CLOSE:
      // Closing just hides the window and keeps the record and its buttons. The layout then gives
      // a docked toolbox's room to the others.
      ShowWindow(w, SW_HIDE);
      t->modified = 1;
      LayoutDockedToolboxes();
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(w, &p);
        SetToolboxCursor(t, p.x, p.y);
        return TRUE;
      }
      break;
    case WM_SHOWWINDOW:
      // Hidden with the main window as it is minimised: remember the state.
      if (!wp && g_MainWindow && IsIconic(g_MainWindow)) t->savedVisible = IsWindowVisible(w);
      break;
    case WM_GETMINMAXINFO: {
      MINMAXINFO *mm = (MINMAXINFO *)lp;
      mm->ptMinTrackSize.x = mm->ptMinTrackSize.y = 10;
      return 0;
    }
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_WINDOWPOSCHANGING: {
      WINDOWPOS *pos = (WINDOWPOS *)lp;
      // Without a real change of size there is nothing to fit, and the size of a minimised window
      // would spoil the stored grid.
      if (t->minimized || IsIconic(w) || (pos->flags & SWP_NOSIZE)) break;
      int32_t ww, wh;
      ComputeToolboxGrid(t, pos->cx, pos->cy, &ww, &wh);
      // Makes a floating window snap to whole buttons while its frame is dragged. A docked one
      // keeps the size it was given and takes over just the new grid.
      if (t->dockSide == TOOLBOX_FLOATING) pos->cx = ww, pos->cy = wh;
      return 0;
    }
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command for itself, so they are masked out.
      if ((wp & 0xFFF0) == SC_MINIMIZE) {
        // Set before the window changes, so that WM_WINDOWPOSCHANGING already leaves the grid
        // alone.
        t->minimized = 1;
        ShowWindow(w, SW_MINIMIZE);
        if (g_MainWindow) BringWindowToTop(g_MainWindow);
        return 0;
      }
      break;
    case WM_QUERYNEWPALETTE: RealizeToolboxPalette(w); return 0;
    case WM_PALETTECHANGED:
      // The message also reaches the window that caused it; answering it there could set off an
      // endless exchange of palettes.
      if ((HWND)wp != w) RealizeToolboxPalette(w);
      return 0;
    case WM_MOUSEMOVE:
      if (!t->minimized && g_MainWindow && IsWindowEnabled(g_MainWindow)) {
        ToolboxButton *b = ToolboxButtonAt(t, ButtonIndexAt(t, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        // Does not return until the hover ends, so the moves over this window are then read by the
        // tracking loop and not here.
        if (b) TrackQuickHelp(b);
      }
      return 0;
    case WM_LBUTTONDOWN:
      ToolboxLeftDown(t, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return 0;
    case WM_RBUTTONDOWN: {
      const int32_t x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
      ToolboxButton *b = ToolboxButtonAt(t, ButtonIndexAt(t, x, y));
      // For the right button, Shift alone edits, Ctrl alone drags a link and neither presses the
      // button with its right command.
      const int shift = ShiftKeyDown(), ctrl = ControlKeyDown();
      if (b && shift && !ctrl)
        EditToolboxButton(b);
      else if (b && ctrl && !shift)
        DragToolboxButton(t, x, y, TOOLBOX_DRAG_LINK);
      else if (b && !shift && !ctrl)
        PressToolboxButton(t, 2, x, y);
      BringMainBack();
      return 0;
    }
  }
  return DefWindowProcA(w, msg, wp, lp);
}
