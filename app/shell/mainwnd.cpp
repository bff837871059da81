// mainwnd.cpp: the main window and the frame: their classes, creation and
// placement from the settings file, the main window's procedure with the
// close sequence, the layout of its client area, the Exit and
// CommandHistory commands and the status-bar helpers.
#include <stdio.h>
#include <string.h>

#include "shell/app.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"
#include "shell/shell_const.h"
#include "shell/token.h"

// Builds the main window with its child windows and divides its client area among them. A resize
// of the main window runs the layout, which moves the frame, whose own size message then lets the
// layers arrange what it holds. The layers take part through optional hooks in g_AppLayers, called
// in array order at each stage. Keyboard focus is kept on the main window, which passes typed
// characters to the command window. The handles here are shared state: they are null until
// creation reaches them, so code that runs during creation tests them first.
HWND g_MainWindow;
HWND g_FrameWindow;
HWND g_CommandWindow;
StatusBar *g_StatusBar;
char g_ParentClassName[64];
char g_FrameClassName[64];
char g_ViewportClassName[64];
char g_RenderDisplayClassName[64];
char g_ColorClassName[64];
char g_TextureEditClassName[64];

// The main status bar: label, value, label, value, label, value joined in
// one group, then the distance pane and a spare pane.
static const int32_t k_PaneWidths[MAIN_STATUS_PANES] = {2, 8, 2, 8, 2, 8, 8, 8};
// Flag 1 joins a pane to its left neighbour, so panes 0 to 5 form one block, while panes 6 and 7
// stand apart.
static const int32_t k_PaneJoins[MAIN_STATUS_PANES] = {0, 1, 1, 1, 1, 1, 0, 0};
// The smallest size the user may give the main window.
#define MAIN_MIN_TRACK 50
// The icon drawn in a minimised main window is 32 pixels square.
#define PROGRAM_ICON_SIZE 32

// Must run before any class is registered or window created, because both take their names from
// these buffers. The handle is narrowed to int just to make a number for the text.
static void FormatClassNames(void) {
  const int inst = (int)(intptr_t)g_hInstance;
  snprintf(g_ParentClassName, sizeof g_ParentClassName, "Zento Parent %d Class", inst);
  snprintf(g_FrameClassName, sizeof g_FrameClassName, "Zento Frame %d Class", inst);
  snprintf(g_ViewportClassName, sizeof g_ViewportClassName, "Zento Viewport %d Class", inst);
  snprintf(g_RenderDisplayClassName, sizeof g_RenderDisplayClassName, "Zento Render Display %d Class", inst);
  snprintf(g_ColorClassName, sizeof g_ColorClassName, "Zento Color %d Class", inst);
  snprintf(g_TextureEditClassName, sizeof g_TextureEditClassName, "Zento Texture Edit %d Class", inst);
}

// Registration results are not looked at here: a class that failed shows up as a null window in
// CreateMainWindows. The main class gets no icon, which is why MainWndProc paints and supplies one
// itself when minimised.
static void RegisterMainClasses(void) {
  WNDCLASSA wc;
  memset(&wc, 0, sizeof wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = g_hInstance;
  wc.hCursor = LoadCursorA(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(LTGRAY_BRUSH);
  wc.lpszMenuName = "MENU_1";
  wc.lpszClassName = g_ParentClassName;
  RegisterClassA(&wc);
  // The same record is reused, so style, instance and cursor carry over from the main class; a
  // field set for one class must be reset if the other should not have it.
  wc.lpfnWndProc = FrameWndProc;
  wc.hIcon = LoadIconA(NULL, IDI_APPLICATION);
  wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
  wc.lpszMenuName = NULL;
  wc.lpszClassName = g_FrameClassName;
  RegisterClassA(&wc);
}

// Call after the windows are destroyed, since a class with a living window cannot be unregistered.
void UnregisterMainWindowClasses(void) {
  UnregisterClassA(g_ParentClassName, g_hInstance);
  UnregisterClassA(g_FrameClassName, g_hInstance);
}

static int32_t Fail(const char *text) {
  MessageBoxA(NULL, text, NULL, MB_OK);
  return 0;
}

// The stored normal rectangle when it parses and lies on the screen.
static int32_t StoredWindowSize(RECT *r) {
  char buf[200];
  // The default "x" marks a missing key, as a stored rectangle cannot begin with that letter.
  GetPrivateProfileStringA("Stuff", "WindowSize", "x", buf, sizeof buf, g_IniPath);
  if (buf[0] == 'x') return 0;
  int32_t l, t, rt, b;
  if (!ParseIntRect(buf, &l, &t, &rt, &b)) return 0;
  // The right and bottom edges must be below the screen size: on a screen 1920 wide, 1919 passes
  // and 1920 is refused. On refusal r is left alone.
  if (l < 0 || t < 0 || rt >= GetSystemMetrics(SM_CXSCREEN) || b >= GetSystemMetrics(SM_CYSCREEN)) return 0;
  SetRect(r, l, t, rt, b);
  return 1;
}

// Reads the current placement first, so that a missing or refused stored rectangle leaves the
// system's own choice in place. Without a WindowMaximized key the window starts maximised.
static void PlaceMainWindow(void) {
  WINDOWPLACEMENT wp;
  memset(&wp, 0, sizeof wp);
  // The length must be set before the placement calls, which check it.
  wp.length = sizeof wp;
  GetWindowPlacement(g_MainWindow, &wp);
  StoredWindowSize(&wp.rcNormalPosition);
  int32_t maximized = 1;
  IniReadBool("Stuff", "WindowMaximized", &maximized);
  wp.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // The main window was created hidden; this call is what shows it.
  SetWindowPlacement(g_MainWindow, &wp);
  UpdateWindow(g_MainWindow);
  UpdateWindow(g_FrameWindow);
  UpdateWindow(g_CommandWindow);
  UpdateWindow(g_StatusBar->window);
}

int32_t CreateMainWindows(void) {
  FormatClassNames();
  RegisterMainClasses();
  if (!RegisterConsoleClasses(g_hInstance) || !RegisterStatusBarClass(g_hInstance))
    return Fail("Could not register window class");
  g_MainWindow = CreateWindowExA(0, g_ParentClassName, "Zentrovale", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, NULL, NULL,
                                 g_hInstance, NULL);
  if (!g_MainWindow) return Fail("Could not create the main window");
  // From here on the handle serves as parent: the frame, the console and the status bar are all
  // created under it.
  PlatformSetMainWindow(g_MainWindow);
  g_FrameWindow = CreateWindowExA(0, g_FrameClassName, "", WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                  0, 0, 10, 10, g_MainWindow, NULL, g_hInstance, NULL);
  if (!g_FrameWindow) return Fail("Could not create the frame window");
  g_Console = CreateConsole(g_MainWindow, g_hInstance);
  if (!g_Console) return 0;
  g_CommandWindow = g_Console->command.window;
  g_Console->command.lineEntered = QueueCommandText;
  g_Console->history.lineEntered = QueueCommandText;
  g_StatusBar = CreateStatusBar(g_MainWindow, g_hInstance);
  if (!g_StatusBar) return 0;
  // The panes must exist before the labels are set, because SetStatusPaneText refuses an index
  // outside the current count.
  if (!SetStatusPanes(g_StatusBar, MAIN_STATUS_PANES, k_PaneWidths, k_PaneJoins)) return 0;
  SetStatusPaneText(g_StatusBar, 0, "x");
  SetStatusPaneText(g_StatusBar, 2, "y");
  SetStatusPaneText(g_StatusBar, 4, "z");
  ShowWindow(g_FrameWindow, SW_SHOW);
  ShowWindow(g_CommandWindow, SW_SHOW);
  ShowWindow(g_StatusBar->window, SW_SHOW);
  // Comes last, since it uses the frame, command and status-bar windows, and showing the main
  // window sends the size message that lays them all out.
  PlaceMainWindow();
  return 1;
}

// Works by shrinking r: each part takes its strip and the next sees what is left. For a client
// area 600 high, a status bar of 20 and a command window of 60 at the bottom, the bar starts at
// 580, the command window at 520, and the frame gets 0 to 520 before the layers' strips.
void LayoutDockedToolboxes(void) {
  // Size messages arrive while the main window is still being created and its handle is null; a
  // minimised window has no useful client area to divide.
  if (!g_MainWindow || !IsWindow(g_MainWindow) || IsIconic(g_MainWindow)) return;
  RECT r;
  GetClientRect(g_MainWindow, &r);
  const int32_t width = r.right - r.left;
  if (g_StatusBar && g_StatusBar->window) {
    const int32_t h = StatusBarGetHeight(g_StatusBar);
    MoveWindow(g_StatusBar->window, 0, r.bottom - h, width, h, TRUE);
    r.bottom -= h;
  }
  if (g_CommandWindow) {
    const int32_t h = CommandWindowHeight();
    if (g_ConsoleOnTop) {
      MoveWindow(g_CommandWindow, 0, r.top, width, h, TRUE);
      r.top += h;
    } else {
      MoveWindow(g_CommandWindow, 0, r.bottom - h, width, h, TRUE);
      r.bottom -= h;
    }
  }
  // The rectangle is passed by address, so a layer claims space by changing it, and later layers
  // work on the result.
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->layout_strips) g_AppLayers[i]->layout_strips(&r);
  // In a very low window the strips can exceed the space: 50 minus 20 minus 60 leaves a bottom of
  // -30, and the frame then gets height 0.
  if (g_FrameWindow)
    MoveWindow(g_FrameWindow, r.left, r.top, r.right - r.left, r.bottom > r.top ? r.bottom - r.top : 0, TRUE);
}

// Writes the window's normal rectangle and whether it is maximised or
// minimised, for the next start.
static void SaveWindowSettings(HWND w) {
  WINDOWPLACEMENT wp;
  memset(&wp, 0, sizeof wp);
  wp.length = sizeof wp;
  // The placement holds the normal rectangle even while the window is maximised, so the size to
  // restore is not lost.
  GetWindowPlacement(w, &wp);
  char buf[100];
  snprintf(buf, sizeof buf, "%d,%d,%d,%d", (int)wp.rcNormalPosition.left, (int)wp.rcNormalPosition.top,
           (int)wp.rcNormalPosition.right, (int)wp.rcNormalPosition.bottom);
  WritePrivateProfileStringA("Stuff", "WindowSize", buf, g_IniPath);
  // A minimised window is also stored as "y" and therefore comes back maximised.
  WritePrivateProfileStringA("Stuff", "WindowMaximized", IsZoomed(w) || IsIconic(w) ? "y" : "n", g_IniPath);
}

// BeginPaint and EndPaint run even without an icon, because they validate the area; otherwise
// WM_PAINT would keep coming.
static void PaintIconic(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  RECT r;
  GetClientRect(w, &r);
  if (g_ProgramIcon)
    DrawIcon(dc, (r.right - PROGRAM_ICON_SIZE) / 2, (r.bottom - PROGRAM_ICON_SIZE) / 2, g_ProgramIcon);
  EndPaint(w, &ps);
}

// Layers see each message first, and a non-zero answer ends it with result 0, even for WM_CLOSE or
// WM_DESTROY. In the switch, break leads to the default procedure and return does not.
LRESULT CALLBACK MainWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  for (int32_t i = 0; i < g_AppLayerCount; i++)
    if (g_AppLayers[i]->main_message && g_AppLayers[i]->main_message(msg, wp, lp)) return 0;
  switch (msg) {
    case WM_DESTROY:
      // WM_DESTROY reaches the parent before its children are destroyed, so the hooks still find
      // the child windows alive.
      for (int32_t i = 0; i < g_AppLayerCount; i++)
        if (g_AppLayers[i]->main_destroy) g_AppLayers[i]->main_destroy();
      // The status bar's record goes with its window.
      g_StatusBar = NULL;
      PostQuitMessage(0);
      return 0;
    case WM_SIZE:
      LayoutDockedToolboxes();
      return 0;
    case WM_ACTIVATE:
      // Taking the focus back while another window is being activated
      // would activate this one again.
      if (LOWORD(wp) != WA_INACTIVE) SetFocus(w);
      return 0;
    case WM_SETFOCUS:
      // The caret is made for the command window although the focus is here, matching the
      // forwarding of WM_CHAR below.
      if (g_Console) ConsoleCreateCaret(&g_Console->command);
      return 0;
    case WM_KILLFOCUS:
      if (g_CommandWindow) HideCaret(g_CommandWindow);
      DestroyCaret();
      return 0;
    case WM_PAINT:
      if (!IsIconic(w)) break;
      PaintIconic(w);
      return 0;
    case WM_QUERYDRAGICON:
      return (LRESULT)g_ProgramIcon;
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
      // Only a user's close can be refused, and all layers are asked before any main_closing hook
      // runs, so a refusal leaves nothing half closed. The end of a session skips the questions
      // but still saves.
      if (msg == WM_CLOSE)
        for (int32_t i = 0; i < g_AppLayerCount; i++)
          if (g_AppLayers[i]->close_query && !g_AppLayers[i]->close_query()) return 0;
      for (int32_t i = 0; i < g_AppLayerCount; i++)
        if (g_AppLayers[i]->main_closing) g_AppLayers[i]->main_closing();
      // Must precede DestroyWindow, as the placement is read from the living window.
      SaveWindowSettings(w);
      if (msg == WM_QUERYENDSESSION) return 1;
      DestroyWindow(w);
      return 0;
    case WM_ENABLE:
      for (int32_t i = 0; i < g_AppLayerCount; i++)
        if (g_AppLayers[i]->main_enable) g_AppLayers[i]->main_enable((int32_t)wp);
      break;
    case WM_GETMINMAXINFO: {
      MINMAXINFO *mm = (MINMAXINFO *)lp;
      mm->ptMinTrackSize.x = MAIN_MIN_TRACK;
      mm->ptMinTrackSize.y = MAIN_MIN_TRACK;
      return 0;
    }
    case WM_CHAR:
      if (g_CommandWindow) SendMessageA(g_CommandWindow, WM_CHAR, wp, lp);
      return 0;
    case WM_KEYDOWN:
      for (int32_t i = 0; i < g_AppLayerCount; i++)
        if (g_AppLayers[i]->main_key_down && g_AppLayers[i]->main_key_down((uint32_t)wp)) return 0;
      break;
    // The menus read the viewports, undo and the recent files: the layers
    // that hold those act on them.
    case WM_COMMAND:
      // The break leaves only the loop: the first layer that handles the command stops the search,
      // and the message ends with 0 either way.
      for (int32_t i = 0; i < g_AppLayerCount; i++)
        if (g_AppLayers[i]->menu_command && g_AppLayers[i]->menu_command(LOWORD(wp))) break;
      return 0;
    case WM_INITMENUPOPUP:
      // Unlike commands, this goes to every layer with the hook, so several can update the same
      // menu.
      for (int32_t i = 0; i < g_AppLayerCount; i++)
        if (g_AppLayers[i]->init_menu_popup) g_AppLayers[i]->init_menu_popup((HMENU)wp, LOWORD(lp));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
      // A click brings typing back to the command line; the default procedure still runs, so
      // dragging by the caption keeps working.
      SetFocus(w);
      break;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

LRESULT CALLBACK FrameWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // The frame only holds the viewports, which the layers above tile on
  // WM_SIZE.
  if (msg == WM_SIZE) {
    for (int32_t i = 0; i < g_AppLayerCount; i++)
      if (g_AppLayers[i]->frame_size) g_AppLayers[i]->frame_size();
    return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

// Posting lets the command return before the close sequence starts. A layer may still refuse, so
// the result 1 does not mean that the program ends.
int32_t ExitCommand(void) {
  PostMessageA(g_MainWindow, WM_CLOSE, 0, 0);
  return 1;
}

int32_t CommandHistoryCommand(void) {
  ToggleHistoryWindow(g_Console);
  return 1;
}

void ShowCursorCoordinates(const double xyz[3]) {
  char buf[64];
  for (int i = 0; i < 3; ++i) {
    snprintf(buf, sizeof buf, "%.3lf", xyz[i]);
    // Values go to the odd panes 1, 3 and 5, beside the labels in 0, 2 and 4. A number longer than
    // the buffer is cut, not overrun.
    SetStatusPaneText(g_StatusBar, 1 + 2 * i, buf);
  }
}

void ShowStatusDistance(double d) {
  char buf[64];
  snprintf(buf, sizeof buf, "%.3lf", d);
  SetStatusPaneText(g_StatusBar, 6, buf);
}

void ClearStatusDistance(void) { SetStatusPaneText(g_StatusBar, 6, " "); }

int32_t MainStatusBarHeight(void) { return StatusBarGetHeight(g_StatusBar); }
