// workspace_file.cpp: workspace files (".WS"), which store every toolbox
// with its placement, grid, picture strip and buttons, and the commands
// and start-up and close steps that open and save them.  A workspace file
// travels between users, so the reader checks every count and length
// against the bytes the file still holds before it allocates.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/toolbox.h"
#include "shell/app.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/settings.h"

char g_WorkspacePath[WORKSPACE_PATH_SIZE];

namespace {

constexpr int32_t k_ButtonFixedBytes = 8;  // cell index and flags
constexpr int32_t k_WorkspaceTexts = 5;
// The least a button record takes: its fixed part and five empty texts.
constexpr int64_t k_ButtonMinBytes = k_ButtonFixedBytes + 4 * k_WorkspaceTexts;
constexpr int32_t k_DibHeaderBytes = 40;
const char k_FileError[] = "File Error";
const char k_WorkspaceFilter[] = "Workspace Files (*.WS)\0*.WS\0";

int64_t PitchOf(int32_t cell) { return (int64_t)cell + TOOLBOX_CELL_BORDER; }

// ---- Writing ----

struct Writer {
  FILE *f;
  int ok;
};

void PutBytes(Writer *w, const void *p, size_t n) {
  if (w->ok && n && fwrite(p, 1, n, w->f) != n) w->ok = 0;
}

void PutLong(Writer *w, int64_t v) {
  const uint32_t u = (uint32_t)v;
  const uint8_t b[4] = {(uint8_t)u, (uint8_t)(u >> 8), (uint8_t)(u >> 16), (uint8_t)(u >> 24)};
  PutBytes(w, b, 4);
}

void PutText(Writer *w, const char *s) {
  const size_t n = s ? strlen(s) : 0;
  PutLong(w, (int64_t)n);
  PutBytes(w, s, n);
}

// The packed DIB as it lies in memory: the header field by field, then the
// colour table and rows.
void PutStrip(Writer *w, const DIBHeader *d) {
  PutLong(w, d->biSize);
  PutLong(w, d->biWidth);
  PutLong(w, d->biHeight);
  const uint8_t planes[4] = {(uint8_t)d->biPlanes, (uint8_t)(d->biPlanes >> 8), (uint8_t)d->biBitCount,
                             (uint8_t)(d->biBitCount >> 8)};
  PutBytes(w, planes, 4);
  PutLong(w, d->biCompression);
  PutLong(w, d->biSizeImage);
  PutLong(w, d->biXPelsPerMeter);
  PutLong(w, d->biYPelsPerMeter);
  PutLong(w, d->biClrUsed);
  PutLong(w, d->biClrImportant);
  PutBytes(w, (const uint8_t *)d + k_DibHeaderBytes, (size_t)(DIBTotalSize(d) - k_DibHeaderBytes));
}

void PutToolbox(Writer *w, ToolboxRecord *t) {
  if (ToolboxButtonCount(t) != t->cellCount) PackToolboxStrip(t);
  WINDOWPLACEMENT wp;
  memset(&wp, 0, sizeof wp);
  wp.length = sizeof wp;
  GetWindowPlacement(t->window, &wp);
  const int visible = g_MainWindow && IsIconic(g_MainWindow) ? t->savedVisible : IsWindowVisible(t->window) != 0;
  const int64_t block[14] = {ToolboxButtonCount(t),    t->cellWidth,         t->cellHeight,
                             wp.rcNormalPosition.left, wp.rcNormalPosition.top, wp.ptMinPosition.x,
                             wp.ptMinPosition.y,       t->rows,              t->columns,
                             IsIconic(t->window) != 0, t->dockSide,          t->dockOrder,
                             visible,                  t->cellCount};
  for (int64_t v : block) PutLong(w, v);
  PutText(w, t->name);
  PutLong(w, t->strip ? DIBTotalSize(t->strip) : 0);
  if (t->strip) PutStrip(w, t->strip);
  for (ToolboxButton *b = ToolboxButtonListTail(t); b; b = b->next) {
    PutLong(w, b->cell);
    PutLong(w, b->flags);
    const char *texts[k_WorkspaceTexts] = {b->linkedToolbox, b->title, b->spare, b->leftCommand, b->rightCommand};
    for (const char *s : texts) PutText(w, s);
  }
}

// ---- Reading ----

struct Reader {
  FILE *f;
  int64_t left;  // bytes of the file not yet read
};

int GetBytes(Reader *r, void *p, int64_t n) {
  if (n < 0 || n > r->left) return 0;
  if (n && fread(p, 1, (size_t)n, r->f) != (size_t)n) {
    r->left = 0;
    return 0;
  }
  r->left -= n;
  return 1;
}

int Skip(Reader *r, int64_t n) {
  if (n < 0 || n > r->left || fseek(r->f, (long)n, SEEK_CUR) != 0) return 0;
  r->left -= n;
  return 1;
}

int32_t Long(const uint8_t *b) {
  return (int32_t)((uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24);
}

int GetLong(Reader *r, int32_t *v) {
  uint8_t b[4];
  if (!GetBytes(r, b, 4)) return 0;
  *v = Long(b);
  return 1;
}

// A text of length L (checked against the file) into a zeroed buffer of
// L + 2 bytes; null when it cannot be read or memory fails.
char *GetText(Reader *r) {
  int32_t n;
  if (!GetLong(r, &n) || n < 0 || n > r->left) {
    r->left = 0;  // what follows cannot be found
    return nullptr;
  }
  char *s = (char *)calloc((size_t)n + 2, 1);
  if (s && !GetBytes(r, s, n)) s[0] = 0;
  return s;
}

// A strip of S bytes, checked field by field; null (the S bytes passed)
// when it is not a DIB whose cells this toolbox can show.
DIBHeader *GetStrip(Reader *r, int32_t size, const ToolboxRecord *t, int *readable) {
  *readable = 1;
  uint8_t h[k_DibHeaderBytes];
  if (size < k_DibHeaderBytes) return Skip(r, size) ? nullptr : (*readable = 0, nullptr);
  if (!GetBytes(r, h, k_DibHeaderBytes)) return *readable = 0, nullptr;
  const int64_t rest = (int64_t)size - k_DibHeaderBytes;
  const int32_t hsize = Long(h), width = Long(h + 4), height = Long(h + 8);
  const int32_t bits = h[14] | h[15] << 8, compression = Long(h + 16);
  const uint32_t used = (uint32_t)Long(h + 32);
  const int depthOk = bits == 1 || bits == 4 || bits == 8 || bits == 24;
  const int64_t tableMax = bits <= 8 ? (int64_t)1 << bits : 0;
  const int64_t table = used ? (int64_t)used : tableMax;
  const int64_t rowBytes = ((int64_t)width * bits + 31) / 32 * 4;
  int ok = hsize == k_DibHeaderBytes && depthOk && compression == 0 && width > 0 && height == t->cellHeight &&
           width >= t->cellWidth && table <= tableMax && 4 * table + rowBytes * height <= rest;
  DIBHeader *d = ok ? CreateDIB(width, height, bits) : nullptr;
  if (d) {
    uint8_t *tab = (uint8_t *)d + k_DibHeaderBytes;
    ok = GetBytes(r, tab, 4 * table) && GetBytes(r, DIBBits(d), rowBytes * height) &&
         Skip(r, rest - 4 * table - rowBytes * height);
    if (!ok) {
      free(d);
      *readable = 0;
      return nullptr;
    }
    d->biXPelsPerMeter = Long(h + 24);
    d->biYPelsPerMeter = Long(h + 28);
    return d;
  }
  if (!Skip(r, rest)) *readable = 0;
  return nullptr;
}

// Opens the file and checks the header; the reader then stands after it.
// 0 after the Part's message when the file does not open or is no
// workspace.
int OpenWorkspaceFile(const char *path, Reader *r, int32_t *count) {
  r->f = fopen(path, "rb");
  if (!r->f) {
    MessageBoxA(g_MainWindow, "Cannot open file", k_FileError, MB_OK);
    return 0;
  }
  r->left = 0;
  if (fseek(r->f, 0, SEEK_END) == 0) {
    const long n = ftell(r->f);
    r->left = n > 0 ? n : 0;
  }
  rewind(r->f);
  uint8_t head[WORKSPACE_HEADER_BYTES];
  // The magic compares as a zero-terminated text, without regard to case.
  if (!GetBytes(r, head, WORKSPACE_HEADER_BYTES) || head[3] != 0 || strcasecmp((const char *)head, WORKSPACE_MAGIC)) {
    fclose(r->f);
    r->f = NULL;
    MessageBoxA(g_MainWindow, "Unknown file format", k_FileError, MB_OK);
    return 0;
  }
  *count = Long(head + 4);
  return 1;
}

void PlaceLoadedWindow(ToolboxRecord *t, const int32_t *block) {
  const int32_t fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  const int64_t w = PitchOf(t->cellWidth) * block[8] + 2 * fx + 2;
  const int64_t h = PitchOf(t->cellHeight) * block[7] + 2 * fy + g_ToolboxCaptionHeight + 2;
  const int32_t sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The file's position, held within a screen's width and height of the
  // screen (the clamp below then moves it on), so that adding the size
  // cannot overflow.
  auto within = [](int32_t v, int32_t span) { return v < -span ? -span : v > span ? span : v; };
  RECT r = {within(block[3], sw), within(block[4], sh), 0, 0};
  r.right = r.left + (int32_t)(w < sw ? w : sw);
  r.bottom = r.top + (int32_t)(h < sh ? h : sh);
  ClampRectToScreen(&r);
  MoveWindow(t->window, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  if (block[9])
    ShowWindow(t->window, SW_SHOWMINNOACTIVE);
  else if (block[12])
    ShowWindow(t->window, SW_SHOWNOACTIVATE);
}

// One toolbox record; 1 when it was read whole (and handed over), 0 when
// reading must stop (the toolbox is gone).
int ReadToolbox(Reader *r, WorkspaceCallback callback) {
  uint8_t raw[WORKSPACE_BLOCK_BYTES];
  if (!GetBytes(r, raw, WORKSPACE_BLOCK_BYTES)) return 0;
  int32_t block[14];
  for (int i = 0; i < 14; i++) block[i] = Long(raw + 4 * i);
  const int32_t buttons = block[0];
  // Cells are divided by and laid out by: a size outside 1..cap is refused.
  if (block[1] < 1 || block[1] > TOOLBOX_MAX_CELL || block[2] < 1 || block[2] > TOOLBOX_MAX_CELL) return 0;
  if (buttons < 0 || (int64_t)buttons * k_ButtonMinBytes > r->left) return 0;
  ToolboxRecord *t = NewToolbox();
  if (!t) return 0;
  UnlinkToolbox(t);
  t->cellWidth = block[1];
  t->cellHeight = block[2];
  t->rows = block[7] < 1 ? 1 : block[7];
  t->columns = block[8] < 1 ? 1 : block[8];
  t->minimized = block[9] != 0;
  t->dockSide = block[10] >= TOOLBOX_FLOATING && block[10] <= TOOLBOX_BOTTOM ? block[10] : TOOLBOX_FLOATING;
  t->dockOrder = block[11];
  t->savedVisible = block[12] != 0;
  int32_t n;
  char *name = nullptr;
  if (!GetLong(r, &n) || n < 1 || n > r->left || !(name = (char *)calloc((size_t)n + 2, 1)) ||
      !GetBytes(r, name, n)) {
    free(name);
    DestroyWindow(t->window);
    return 0;
  }
  free(t->name);
  t->name = name;
  SetWindowTextA(t->window, name);
  int32_t size;
  if (!GetLong(r, &size) || size < 0 || size > r->left) {
    DestroyWindow(t->window);
    return 0;
  }
  if (size > 0) {
    int readable;
    DIBHeader *strip = GetStrip(r, size, t, &readable);
    if (!readable) {
      DestroyWindow(t->window);
      return 0;
    }
    DIBHeader *strip24 = strip && DIBBitCount(strip) != 24 ? DIBTo24Bit(strip) : strip;
    if (strip24 != strip) free(strip);
    if (strip24) {
      free(t->strip);
      t->strip = strip24;
      t->cellCount = DIBWidth(strip24) / t->cellWidth;
      RebuildToolboxBitmap(t);
    } else if (buttons > 0) {
      ConsolePrint("Error reading bitmap data in toolbox %s.\n", t->name);
    }
  } else if (buttons > 0) {
    ConsolePrint("Error reading bitmap data in toolbox %s.\n", t->name);
  }
  for (int32_t i = 0; i < buttons; i++) {
    ToolboxButton *b = NewToolboxButton(t);
    uint8_t fixed[k_ButtonFixedBytes];
    if (!b || !GetBytes(r, fixed, k_ButtonFixedBytes)) {
      DestroyWindow(t->window);
      return 0;
    }
    b->cell = Long(fixed);
    if (b->cell < 0 || b->cell >= t->cellCount) b->cell = -1;  // no picture
    b->flags = Long(fixed + 4);
    char **texts[k_WorkspaceTexts] = {&b->linkedToolbox, &b->title, &b->spare, &b->leftCommand, &b->rightCommand};
    for (char **p : texts) {
      *p = GetText(r);
      if (!*p) *p = (char *)calloc(1, 1);
      if (!*p) {
        DestroyWindow(t->window);
        return 0;
      }
    }
    if (strcasecmp(b->linkedToolbox, t->name) == 0) b->linkedToolbox[0] = 0;
  }
  PlaceLoadedWindow(t, block);
  t->modified = 0;
  if (buttons > 0 && t->strip && DIBWidth(t->strip) != (int64_t)t->cellCount * t->cellWidth)
    ConsolePrint("Error reading workspace - numbitmaps doesn't synchronize with bitmap width.\n");
  callback(t);
  return 1;
}

void ReadWorkspaceBody(Reader *r, int32_t count, WorkspaceCallback callback) {
  for (int32_t i = 0; i < count; i++)
    if (!ReadToolbox(r, callback)) break;
  fclose(r->f);
  r->f = NULL;
}

// The open or save dialog on the workspace filter; 1 with the chosen path.
int ChooseWorkspace(int save, char *path, size_t size, const char *title, const char *folder) {
  OPENFILENAMEA ofn;
  memset(&ofn, 0, sizeof ofn);
  char fileTitle[70] = "";
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_MainWindow;
  ofn.lpstrFilter = k_WorkspaceFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = (DWORD)size;
  ofn.lpstrFileTitle = fileTitle;
  ofn.nMaxFileTitle = sizeof fileTitle;
  ofn.lpstrInitialDir = folder && folder[0] ? folder : NULL;
  ofn.lpstrTitle = title;
  ofn.lpstrDefExt = "WS";
  ofn.Flags = save ? OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR
                   : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  return save ? GetSaveFileNameA(&ofn) != 0 : GetOpenFileNameA(&ofn) != 0;
}

}  // namespace

// ---- The file ----

int32_t SaveWorkspace(const char *path) {
  const size_t n = strlen(path);
  char *temp = (char *)malloc(n + 8);
  if (!temp) return 0;
  snprintf(temp, n + 8, "%s.wstmp", path);
  Writer w = {fopen(temp, "wb"), 1};
  if (!w.f) {
    free(temp);
    return 0;
  }
  const uint8_t magic[4] = {'w', 's', '3', 0};
  PutBytes(&w, magic, 4);
  PutLong(&w, ToolboxCount());
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next) PutToolbox(&w, t);
  if (fclose(w.f) != 0) w.ok = 0;
  if (!w.ok || rename(temp, path) != 0) {
    remove(temp);
    free(temp);
    return 0;
  }
  free(temp);
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next) t->modified = 0;
  return 1;
}

int32_t ReadWorkspace(const char *path, WorkspaceCallback callback) {
  Reader r;
  int32_t count;
  if (!OpenWorkspaceFile(path, &r, &count)) return 0;
  ReadWorkspaceBody(&r, count, callback);
  return 1;
}

int32_t AddLoadedToolbox(ToolboxRecord *t) {
  LinkToolbox(t);
  if (t->dockSide != TOOLBOX_FLOATING) DockToolboxWindow(t);
  return 1;
}

int32_t OpenWorkspace(const char *path) {
  // The old layout goes only once the new file is known to be a workspace.
  Reader r;
  int32_t count;
  if (!OpenWorkspaceFile(path, &r, &count)) return 0;
  DestroyAllToolboxes();
  if (g_FirstToolbox) MessageBoxA(NULL, "Error - didn't delete previous toolboxes", NULL, MB_OK);
  ReadWorkspaceBody(&r, count, AddLoadedToolbox);
  LayoutDockedToolboxes();
  int32_t order = 0;
  for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next)
    if (t->dockOrder > order) order = t->dockOrder;
  g_NextDockOrder = order < INT32_MAX ? order + 1 : order;
  return 1;
}

// ---- Commands and the program's steps ----

int32_t OpenWorkspaceCommand(void) {
  if (g_WorkspacePath[0] && IsWorkspaceModified() &&
      MessageBoxA(g_MainWindow, "Workspace has changed. Would you like to save it?", "Save Changes?", MB_YESNO) ==
          IDYES)
    SaveWorkspace(g_WorkspacePath);
  char path[250] = "";
  if (!ChooseWorkspace(0, path, sizeof path, "Open Workspace", NULL)) return 0;
  if (!OpenWorkspace(path)) return 0;
  snprintf(g_WorkspacePath, sizeof g_WorkspacePath, "%s", path);
  return 1;
}

int32_t SaveWorkspaceAsCommand(void) {
  char folder[WORKSPACE_PATH_SIZE] = "", path[250] = "";
  const char *slash = strrchr(g_WorkspacePath, '/');
  if (slash) {
    snprintf(folder, sizeof folder, "%.*s", (int)(slash - g_WorkspacePath), g_WorkspacePath);
    snprintf(path, sizeof path, "%.*s", (int)sizeof path - 1, slash + 1);
  } else {
    snprintf(path, sizeof path, "%.*s", (int)sizeof path - 1, g_WorkspacePath);
  }
  if (!ChooseWorkspace(1, path, sizeof path, "Save Workspace As", folder)) return 0;
  if (SaveWorkspace(path)) snprintf(g_WorkspacePath, sizeof g_WorkspacePath, "%s", path);
  return 1;
}

int32_t SaveWorkspaceCommand(void) {
  if (!g_WorkspacePath[0]) return SaveWorkspaceAsCommand();
  SaveWorkspace(g_WorkspacePath);
  return 1;
}

void SaveWorkspaceSetting(void) {
  if (!g_WorkspacePath[0]) return;
  SaveWorkspace(g_WorkspacePath);
  WritePrivateProfileStringA("Stuff", "Workspace", g_WorkspacePath, g_IniPath);
}

void RestoreWorkspace(void) {
  char path[WORKSPACE_PATH_SIZE];
  GetPrivateProfileStringA("Stuff", "Workspace", WORKSPACE_NONE, path, sizeof path, g_IniPath);
  if (strcasecmp(path, WORKSPACE_NONE) == 0) return;
  FILE *f = fopen(path, "rb");
  if (!f) return;
  fclose(f);
  if (OpenWorkspace(path))
    snprintf(g_WorkspacePath, sizeof g_WorkspacePath, "%s", path);
  else
    g_WorkspacePath[0] = 0;
}
