// The clipboard: CF_TEXT goes through the backend's selection when it has
// one (X11 CLIPBOARD), with CR LF line ends inside and LF outside; other
// formats (CF_DIB) stay in process.
#include "pl_internal.h"

#include <stdlib.h>
#include <string.h>

// Keeps one global memory handle per format number below 16 and exchanges text with the backend
// when it offers the hooks. Setting, getting and emptying work only while g_open is set, between
// OpenClipboard and CloseClipboard. Text set here is returned from its slot; the backend is asked
// for text only while that slot is empty.
static int g_open;
static HGLOBAL g_data[16];
static HGLOBAL g_foreign_text;  // a copy of another program's text, owned here

static int slot(UINT fmt) { return fmt < 16 ? (int)fmt : -1; }

BOOL OpenClipboard(HWND) {
  if (g_open) return FALSE;
  g_open = 1;
  return TRUE;
}

BOOL CloseClipboard(void) {
  if (!g_open) return FALSE;
  g_open = 0;
  return TRUE;
}

static void drop_all(void) {
  for (HGLOBAL &g : g_data) {
    if (g) GlobalFree(g);
    g = NULL;
  }
  if (g_foreign_text) GlobalFree(g_foreign_text);
  g_foreign_text = NULL;
}

BOOL EmptyClipboard(void) {
  if (!g_open) return FALSE;
  drop_all();
  if (g_pl_backend && g_pl_backend->clip_set_text) g_pl_backend->clip_set_text(NULL);
  return TRUE;
}

HANDLE SetClipboardData(UINT fmt, HANDLE h) {
  int s = slot(fmt);
  if (!g_open || s < 0 || !h) return NULL;
  // Setting the same handle again must not free it. From here on the clipboard owns h; after the
  // NULL return above, the caller still does.
  if (g_data[s] && g_data[s] != h) GlobalFree(g_data[s]);
  g_data[s] = h;
  if (fmt == CF_TEXT && g_pl_backend && g_pl_backend->clip_set_text) {
    const char *t = (const char *)GlobalLock(h);
    // The block size bounds the scan, so text without a terminator is not read past its end.
    size_t n = t ? strnlen(t, GlobalSize(h)) : 0;
    char *lf = (char *)malloc(n + 1);
    if (lf) {
      size_t j = 0;
      for (size_t i = 0; i < n; ++i)
        if (!(t[i] == '\r' && i + 1 < n && t[i + 1] == '\n')) lf[j++] = t[i];
      lf[j] = 0;
      g_pl_backend->clip_set_text(lf);
      free(lf);
    }
    GlobalUnlock(h);
  }
  return h;
}

HANDLE GetClipboardData(UINT fmt) {
  int s = slot(fmt);
  if (!g_open || s < 0) return NULL;
  if (fmt == CF_TEXT && !g_data[s] && g_pl_backend && g_pl_backend->clip_get_text) {
    char *t = g_pl_backend->clip_get_text();
    if (!t) return NULL;
    size_t n = strlen(t), extra = 0;
    for (size_t i = 0; i < n; ++i)
      if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) ++extra;
    // Each fetch from the backend replaces the last copy, so a handle returned earlier by this
    // path becomes invalid.
    if (g_foreign_text) GlobalFree(g_foreign_text);
    // For "a\nb", n = 3 and extra = 1 give 5 bytes, terminator included. The copy loop must insert
    // CR by the same test as the count.
    g_foreign_text = GlobalAlloc(GMEM_MOVEABLE, n + extra + 1);
    if (g_foreign_text) {
      char *d = (char *)GlobalLock(g_foreign_text);
      size_t j = 0;
      for (size_t i = 0; i < n; ++i) {
        if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) d[j++] = '\r';
        d[j++] = t[i];
      }
      d[j] = 0;
      GlobalUnlock(g_foreign_text);
    }
    free(t);
    return g_foreign_text;
  }
  return g_data[s];
}

BOOL IsClipboardFormatAvailable(UINT fmt) {
  int s = slot(fmt);
  if (s < 0) return FALSE;
  if (g_data[s]) return TRUE;
  if (fmt == CF_TEXT && g_pl_backend && g_pl_backend->clip_has_text) return g_pl_backend->clip_has_text();
  return FALSE;
}

// Works whether or not the clipboard is open, unlike EmptyClipboard, and does not call the
// backend.
void pl_clipboard_shutdown(void) {
  drop_all();
  g_open = 0;
}
