// launcher.cpp: the launcher's run: the splash window, the two timers and
// the start of zt_main.  The splash picture itself is splash.cpp's; the
// palettes and the DIB conversion are launcher_dib.cpp's.
#include <stdlib.h>
#include <string.h>

#include "launcher/launcher.h"

// One launcher per process.
static HBITMAP g_SplashBitmap;
static HPALETTE g_GreyPalette;
static HCURSOR g_CurrentCursor;
static UINT_PTR g_TimerId;
static int32_t g_Starting;      // 1 until zt_main was started
static int32_t g_ClosePending;  // a close came while starting

char *BuildMainCommandLine(const char *modulePath, const char *cmdline) {
  if (!modulePath) return NULL;
  const size_t n = strlen(modulePath);
  // A quote in the folder's name would end the quoted program path early
  // and hand the rest to another program: such a path is refused.
  if (n > (size_t)LAUNCHER_MODULE_MAX || strchr(modulePath, '"')) return NULL;
  const char *slash = strrchr(modulePath, '/');
  if (!slash) return NULL;
  const size_t dir = (size_t)(slash - modulePath) + 1;
  if (!cmdline) cmdline = "";
  const size_t m = strlen(cmdline);
  char *line = (char *)malloc(m + n + LAUNCHER_COMMAND_ROOM);
  if (!line) return NULL;
  // The program path is quoted so that blanks in the folder's name stay
  // in the path; the command line follows unchanged.
  size_t k = 0;
  line[k++] = '"';
  memcpy(line + k, modulePath, dir);
  k += dir;
  memcpy(line + k, LAUNCHER_MAIN_PROGRAM, sizeof LAUNCHER_MAIN_PROGRAM - 1);
  k += sizeof LAUNCHER_MAIN_PROGRAM - 1;
  line[k++] = '"';
  if (m) {
    line[k++] = ' ';
    memcpy(line + k, cmdline, m);
    k += m;
  }
  line[k] = 0;
  return line;
}

// The screen context's palette: the red ramp as a background palette.
static void RealizeRampPalette(void) {
  HDC dc = CreateDC("DISPLAY", NULL, NULL, NULL);
  HPALETTE ramp = MakeRampPalette();
  if (dc && ramp) {
    HPALETTE old = SelectPalette(dc, ramp, TRUE);
    RealizePalette(dc);
    if (old) SelectPalette(dc, old, TRUE);
  }
  if (ramp) DeleteObject(ramp);
  if (dc) DeleteDC(dc);
}

static HBITMAP LoadSplashBitmap(HINSTANCE instance) {
  HRSRC res = FindResource(instance, "zento", RT_BITMAP);
  if (!res) return NULL;
  HGLOBAL data = LoadResource(instance, res);
  const void *dib = LockResource(data);
  HBITMAP b = DibToBitmap(dib, g_GreyPalette);
  FreeResource(data);
  return b;
}

static void PaintSplash(HWND w) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  HDC mem = CreateCompatibleDC(dc);
  if (mem && g_SplashBitmap) {
    HGDIOBJ oldPalMem = SelectPalette(mem, g_GreyPalette, FALSE);
    HGDIOBJ oldPal = SelectPalette(dc, g_GreyPalette, FALSE);
    RealizePalette(dc);
    HGDIOBJ old = SelectObject(mem, g_SplashBitmap);
    BITMAP bm;
    GetObject(g_SplashBitmap, sizeof bm, &bm);
    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    (void)oldPalMem;
    (void)oldPal;
    SelectPalette(mem, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
    SelectPalette(dc, (HPALETTE)GetStockObject(DEFAULT_PALETTE), FALSE);
  }
  if (mem) DeleteDC(mem);
  EndPaint(w, &ps);
}

LRESULT CALLBACK LauncherWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      BITMAP bm;
      memset(&bm, 0, sizeof bm);
      if (g_SplashBitmap) GetObject(g_SplashBitmap, sizeof bm, &bm);
      const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
      MoveWindow(w, sw / 2 - bm.bmWidth / 2, sh / 2 - bm.bmHeight / 2, bm.bmWidth, bm.bmHeight, TRUE);
      return 0;
    }
    case WM_PAINT:
      PaintSplash(w);
      return 0;
    case WM_SETCURSOR:
      SetCursor(g_CurrentCursor);
      return 0;
    case WM_TIMER:
    case WM_LBUTTONDOWN:
      PostMessage(w, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      if (g_Starting) g_ClosePending = 1;
      else DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(w, msg, wp, lp);
  }
}

// Messages until this window's timer fires (not dispatched); 0 when the
// queue ended first.
static int32_t PumpUntilTimer(HWND w) {
  MSG m;
  for (;;) {
    const BOOL got = GetMessage(&m, NULL, 0, 0);
    if (got <= 0) return 0;
    if (m.message == WM_TIMER && m.hwnd == w) return 1;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

static void FreeLauncherState(HINSTANCE instance, char **command) {
  UnregisterClass(LAUNCHER_CLASS_NAME, instance);
  if (g_SplashBitmap) DeleteObject(g_SplashBitmap);
  if (g_GreyPalette) DeleteObject(g_GreyPalette);
  g_SplashBitmap = NULL;
  g_GreyPalette = NULL;
  g_TimerId = 0;
  free(*command);
  *command = NULL;
}

int LauncherMain(HINSTANCE instance, HINSTANCE, LPSTR cmdline, int show) {
  RealizeRampPalette();
  // One character more than the limit shows a path that is too long.
  char module[LAUNCHER_MODULE_MAX + 2];
  const DWORD n = GetModuleFileName(NULL, module, sizeof module);
  if (n == 0 || n > (DWORD)LAUNCHER_MODULE_MAX) return 0;
  char *command = BuildMainCommandLine(module, cmdline);
  if (!command) return 0;
  g_Starting = 1;
  g_ClosePending = 0;
  g_GreyPalette = MakeGreyPalette();
  g_SplashBitmap = LoadSplashBitmap(instance);

  WNDCLASS wc;
  memset(&wc, 0, sizeof wc);
  wc.lpfnWndProc = LauncherWndProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(NULL, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = LAUNCHER_CLASS_NAME;
  RegisterClass(&wc);
  g_CurrentCursor = LoadCursor(NULL, IDC_WAIT);
  HWND w = CreateWindowEx(WS_EX_TOPMOST, LAUNCHER_CLASS_NAME, NULL, WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                          instance, NULL);
  if (!w) {
    FreeLauncherState(instance, &command);
    return 0;
  }
  ShowWindow(w, SW_SHOW);
  UpdateWindow(w);

  g_TimerId = SetTimer(w, 1, LAUNCHER_START_MS, NULL);
  const int32_t queueOpen = PumpUntilTimer(w);
  KillTimer(w, 1);
  g_Starting = 0;
  if (g_ClosePending) PostMessage(w, WM_CLOSE, 0, 0);

  g_TimerId = SetTimer(w, 1, LAUNCHER_SHOW_MS, NULL);
  SetCursor(LoadCursor(NULL, IDC_WAIT));
  WinExec(command, (UINT)show);
  g_CurrentCursor = LoadCursor(NULL, IDC_ARROW);
  SetCursor(g_CurrentCursor);

  MSG m;
  while (queueOpen && GetMessage(&m, NULL, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (IsWindow(w)) DestroyWindow(w);
  if (g_TimerId) KillTimer(w, 1);
  g_TimerId = 0;
  FreeLauncherState(instance, &command);
  return 0;
}
