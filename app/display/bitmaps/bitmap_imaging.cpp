// bitmap_imaging.cpp: bitmap files of every format through the platform's
// imaging calls, and the open and save dialogs for them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/bitmap_files.h"
#include "document/object.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

// Moves bitmaps between image files, packed DIBs in memory and the printer, and asks the user for
// file names. Loading and saving pass through a zeroed image handle that is freed once the
// conversion or output is done. The two dialogs share one setup routine and keep the 1-based
// filter last accepted in a global, so the next dialog opens on it. The name's extension alone
// decides the format written.
DWORD g_BitmapOpenFilterIndex = 1;
DWORD g_BitmapSaveFilterIndex = 1;

// Label and pattern pairs, each string ended by a NUL; the last written NUL and the literal's own
// together end the list.
static const char s_OpenFilter[] =
    "Windows Bitmap (BMP)\0*.BMP\0Targa (TGA)\0*.TGA\0JPEG (JPG)\0*.JPG\0PCX (PCX)\0*.PCX\0PNG\0*.PNG\0"
    "All Bitmaps\0*.bmp;*.tga;*.jpg;*.pcx;*.png\0";
// The order must match s_SaveExtensions, which is indexed by the filter chosen here.
static const char s_SaveFilter[] =
    "Windows Bitmap (BMP)\0*.BMP\0Targa (TGA)\0*.TGA\0JPEG (JPG)\0*.JPG\0PCX (PCX)\0*.PCX\0PNG\0*.PNG\0";
// The extension each save filter appends, by filter index - 1.
static const char *const s_SaveExtensions[] = {".bmp", ".tga", ".jpg", ".pcx", ".png"};

// Looks from the last dot on, ignoring case: "a.b.PNG" gives IMAGE_FORMAT_PNG, while ".jpeg", no
// dot or a null name gives -1.
int32_t ImageTypeFromExtension(const char *name) {
  static const struct {
    const char *ext;
    int32_t code;
  } types[] = {{".bmp", IMAGE_FORMAT_BMP}, {".pcx", IMAGE_FORMAT_PCX}, {".tga", IMAGE_FORMAT_TGA},
               {".jpg", IMAGE_FORMAT_JPG}, {".png", IMAGE_FORMAT_PNG}};
  const char *dot = name ? strrchr(name, '.') : NULL;
  if (!dot) return -1;
  for (const auto &t : types)
    if (!strcasecmp(dot, t.ext)) return t.code;
  return -1;
}

// Returns a malloc block that the caller releases with free, or null on failure.
DIBHeader *LoadImageFileAsDIB(const char *name) {
  alignas(8) uint8_t handle[PL_IMAGE_HANDLE_BYTES];
  memset(handle, 0, sizeof handle);
  if (ImageFileLoad(name, handle, 0, 1) < 1) {
    ConsolePrint("Couldn't read bitmap %s\n", name);
    return NULL;
  }
  HGLOBAL g = ImageToDIB(handle);
  ImageFree(handle);
  if (!g) return NULL;
  const size_t n = GlobalSize(g);
  // A block too small for a header is refused, so callers can read the header fields.
  DIBHeader *dib = n >= sizeof(DIBHeader) ? (DIBHeader *)malloc(n) : NULL;
  const void *p = GlobalLock(g);
  if (dib && p) memcpy(dib, p, n);
  else {
    free(dib);
    dib = NULL;
  }
  GlobalUnlock(g);
  GlobalFree(g);
  return dib;
}

// The extension is checked before any conversion; a result below 1 is a failure code from the step
// that failed.
int32_t SaveDIBAsImageFile(const DIBHeader *dib, const char *name) {
  const int32_t code = ImageTypeFromExtension(name);
  if (code < 0) {
    ConsolePrint("Unable to save file %s : unknown file extension.\n", name ? name : "");
    return IMAGE_ERR_FORMAT;
  }
  alignas(8) uint8_t handle[PL_IMAGE_HANDLE_BYTES];
  memset(handle, 0, sizeof handle);
  int32_t r = ImageFromDIB(handle, (const BITMAPINFO *)dib, DIBBits(dib));
  if (r < 1) return r;
  r = ImageFileSave(name, handle, code, 0, 2);
  ImageFree(handle);
  return r;
}

int32_t PrintDIB(const DIBHeader *dib) {
  if (!dib) return IMAGE_ERR_BADARG;
  alignas(8) uint8_t handle[PL_IMAGE_HANDLE_BYTES];
  memset(handle, 0, sizeof handle);
  int32_t r = ImageFromDIB(handle, (const BITMAPINFO *)dib, DIBBits(dib));
  if (r < 1) return r;
  r = ImagePrint(handle, 0, 0, 0, 0, 1);
  ImageFree(handle);
  return r;
}

static void FillFileDialog(OPENFILENAMEA *ofn, HWND owner, const char *title, const char *filter,
                           DWORD index, char *buffer) {
  memset(ofn, 0, sizeof *ofn);
  ofn->lStructSize = sizeof *ofn;
  ofn->hwndOwner = owner ? owner : g_MainWindow;
  ofn->lpstrFilter = filter;
  ofn->nFilterIndex = index;
  ofn->lpstrFile = buffer;
  ofn->nMaxFile = BITMAP_NAME_SIZE;
  ofn->lpstrTitle = title;
}

// On success all BITMAP_NAME_SIZE bytes are copied, so name must be that large; on cancel it is
// left untouched.
int32_t ChooseBitmapFile(const char *title, HWND owner, char *name) {
  if (!name) return 0;
  char buffer[BITMAP_NAME_SIZE] = "";
  OPENFILENAMEA ofn;
  FillFileDialog(&ofn, owner, title ? title : "Choose a bitmap", s_OpenFilter, g_BitmapOpenFilterIndex, buffer);
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameA(&ofn)) return 0;
  g_BitmapOpenFilterIndex = ofn.nFilterIndex;
  memcpy(name, buffer, BITMAP_NAME_SIZE);
  return 1;
}

// An empty name after a null result means no file was chosen; a filled one means the chosen file
// failed to load.
DIBHeader *ChooseAndLoadBitmap(const char *title, HWND owner, char *name) {
  char chosen[BITMAP_NAME_SIZE] = "";
  if (name) name[0] = 0;
  if (!ChooseBitmapFile(title, owner, chosen)) return NULL;
  if (name) memcpy(name, chosen, BITMAP_NAME_SIZE);
  return LoadImageFileAsDIB(chosen);
}

// 1 when the file part of the path has an extension.
static int HasExtension(const char *path) {
  const char *base = strrchr(path, '/');
  return strchr(base ? base + 1 : path, '.') != NULL;
}

int32_t ChooseBitmapSaveFile(const char *title, HWND owner, char *name) {
  if (!name) return 0;
  if (!title) title = "Save Bitmap";
  char buffer[BITMAP_NAME_SIZE] = "";
  // Each retry reopens the dialog with the last name still in buffer.
  for (;;) {
    OPENFILENAMEA ofn;
    FillFileDialog(&ofn, owner, title, s_SaveFilter, g_BitmapSaveFilterIndex, buffer);
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    if (!GetSaveFileNameA(&ofn)) return 0;
    g_BitmapSaveFilterIndex = ofn.nFilterIndex;
    if (!HasExtension(buffer)) {
      // Filter 3 gives entry 2, ".jpg"; an index outside 1 to 5 falls back to ".bmp".
      const DWORD i = ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= 5 ? ofn.nFilterIndex : 1;
      const char *ext = s_SaveExtensions[i - 1];
      // A name the extension would push past the buffer is asked for again.
      if (strlen(buffer) + strlen(ext) >= (size_t)BITMAP_NAME_SIZE) continue;
      strcat(buffer, ext);
      // The dialog's own overwrite prompt saw the name without the extension, so the completed
      // name needs its own question.
      if (FileExists(buffer)) {
        char question[BITMAP_NAME_SIZE + 64];
        snprintf(question, sizeof question, "%s already exists.\nDo you want to replace it?", buffer);
        if (MessageBoxA(ofn.hwndOwner, question, title, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) continue;
      }
    }
    memcpy(name, buffer, BITMAP_NAME_SIZE);
    return 1;
  }
}
