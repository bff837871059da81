// gi_files.cpp: the geometry-interface file dialogs (save and open, with
// the file opened for the caller) and the frames the commands read from
// the active viewport: its construction plane and its camera.
#include <stdio.h>
#include <string.h>

#include "display/vec_math.h"
#include "display/viewport.h"
#include "gi/gi_services.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

// ---- File dialogs ----

// Appends text and its zero byte at *at; 0 when it does not fit.
static int32_t AppendFilterPart(char *filter, size_t size, size_t *at, const char *text) {
  // The zero byte is counted, because it separates the parts of the filter.
  const size_t n = strlen(text) + 1;
  // Equality is refused too, which keeps one byte free for the final zero. With size 32 and 27
  // bytes used, "*.*" needs 4 and fits, leaving index 31 for that zero.
  if (*at + n >= size) return 0;
  memcpy(filter + *at, text, n);
  *at += n;
  return 1;
}

// Builds the list the Windows dialogs expect: pairs of label and pattern, each ended by a zero
// byte, with an extra zero after the last. For "stl" the parts take 11, 6, 10 and 4 bytes, so 32
// with the final zero. A null ext gives the "All Files" pair alone.
int32_t GI_FileFilter(const char *ext, char *filter, size_t size) {
  if (!filter || size == 0) return 0;
  size_t at = 0;
  if (ext) {
    char name[GI_FILE_NAME_SIZE], pattern[GI_FILE_NAME_SIZE];
    const int a = snprintf(name, sizeof name, ".%s Files", ext);
    const int b = snprintf(pattern, sizeof pattern, "*.%s", ext);
    if (a < 0 || (size_t)a >= sizeof name || b < 0 || (size_t)b >= sizeof pattern) return 0;
    if (!AppendFilterPart(filter, size, &at, name) || !AppendFilterPart(filter, size, &at, pattern))
      return 0;
  }
  if (!AppendFilterPart(filter, size, &at, "All Files") || !AppendFilterPart(filter, size, &at, "*.*"))
    return 0;
  filter[at] = 0;
  return 1;
}

// Returns 0 with the file open and owned by the caller, -2 when the user cancels, and -1 on
// failure. A non-null path must have room for GI_FILE_NAME_SIZE bytes; it stays empty unless the
// open succeeds.
static int32_t FileDialog(int32_t save, const char *title, const char *initial, const char *ext,
                          int32_t binary, char *path, FILE **file) {
  if (path) path[0] = 0;
  if (!file) return -1;
  *file = NULL;
  char name[GI_FILE_NAME_SIZE] = "";
  // An initial name that does not fit is refused, never cut.
  if (initial && snprintf(name, sizeof name, "%s", initial) >= (int)sizeof name) return -1;
  char filter[2 * GI_FILE_NAME_SIZE];
  if (!GI_FileFilter(ext, filter, sizeof filter)) return -1;
  OPENFILENAMEA ofn;
  // Fields not set below must be zero, since the dialog reads the whole structure.
  memset(&ofn, 0, sizeof ofn);
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = g_MainWindow;
  ofn.lpstrFilter = filter;
  // Filters count from 1, so the extension's pair is preselected when there is one.
  ofn.nFilterIndex = 1;
  // This buffer carries the initial name in and the chosen path out.
  ofn.lpstrFile = name;
  ofn.nMaxFile = sizeof name;
  ofn.lpstrTitle = title;
  // The overwrite question is left to the dialog, because the write modes below empty an existing
  // file.
  if (save) ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
  else ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  const BOOL chosen = save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  // A path longer than the buffer comes back as an error, not a cut name.
  if (!chosen) return CommDlgExtendedError() ? -1 : -2;
  const char *mode = save ? (binary ? "wb" : "w") : (binary ? "rb" : "r");
  FILE *f = fopen(name, mode);
  if (!f) {
    ConsolePrint("Unable to open file \"%s\".\n", name);
    return -1;
  }
  if (path) memcpy(path, name, strlen(name) + 1);
  *file = f;
  return 0;
}

int32_t GI_GetSaveFile(const char *title, const char *initial, const char *ext, int32_t binary,
                       char *path, FILE **file) {
  return FileDialog(1, title, initial, ext, binary, path, file);
}

int32_t GI_GetOpenFile(const char *title, const char *initial, const char *ext, int32_t binary,
                       char *path, FILE **file) {
  return FileDialog(0, title, initial, ext, binary, path, file);
}

// Clearing the caller's pointer makes a second call return -1 instead of closing twice.
int32_t GI_CloseFile(FILE **file) {
  if (!file || !*file) return -1;
  fclose(*file);
  *file = NULL;
  return 0;
}

// ---- The active viewport's frames ----

int32_t GI_GetCPlane(double *origin, double x[3], double y[3], double normal[3]) {
  // Without an active viewport the world plane stands in: origin at zero, X and Y along the world
  // axes, normal (0, 0, 1).
  PlaneFrame world;
  memset(&world, 0, sizeof world);
  world.xaxis[0] = world.yaxis[1] = 1.0;
  const PlaneFrame *plane = g_ActiveViewport ? &g_ActiveViewport->cplane : &world;
  if (origin) memcpy(origin, plane->origin, sizeof plane->origin);
  if (x) memcpy(x, plane->xaxis, sizeof plane->xaxis);
  if (y) memcpy(y, plane->yaxis, sizeof plane->yaxis);
  if (normal) {
    // The normal is derived from the two axes, so it follows their order.
    VecCross(plane->xaxis, plane->yaxis, normal);
    VecUnitizeOrZero(normal);
  }
  return 0;
}

int32_t GI_GetCPlaneNormal(double normal[3]) { return GI_GetCPlane(NULL, NULL, NULL, normal); }

// Unlike GI_GetCPlane, this has no fallback: without a viewport it returns -1 and leaves the
// outputs untouched.
int32_t GI_GetViewFrame(double *target, double x[3], double y[3], double normal[3]) {
  const Viewport *vp = g_ActiveViewport;
  if (!vp) return -1;
  if (target) memcpy(target, vp->target, sizeof vp->target);
  if (x) memcpy(x, vp->viewX, sizeof vp->viewX);
  if (y) memcpy(y, vp->viewY, sizeof vp->viewY);
  // The normal is opposite to the view direction: (0, 0, -1) gives a Z of 1.
  if (normal)
    for (int k = 0; k < 3; k++) normal[k] = -vp->viewDir[k];
  return 0;
}
