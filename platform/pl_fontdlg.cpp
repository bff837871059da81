// pl_fontdlg.cpp: the font dialog, answered by the script: a face name and
// a size in points.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "pl_internal.h"

static int g_ChooseFontCalls;
static DWORD g_ChooseFontFlags;

int PlatformChooseFontCalls(DWORD *last_flags) {
  if (last_flags) *last_flags = g_ChooseFontFlags;
  return g_ChooseFontCalls;
}

// ---- The dialog made from a template ----

static const int k_Sizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

struct FontDialog {
  LPCHOOSEFONT cf;
  HFONT sample;
};
// The dialog running now (it is modal: one at a time).
static FontDialog *g_FontDialog;

// The size selected in the size list, in points; 0 when none is.
static int selected_points(HWND dlg) {
  char buf[16] = "";
  const LRESULT i = SendDlgItemMessageA(dlg, cmb3, CB_GETCURSEL, 0, 0);
  if (i < 0 || SendDlgItemMessageA(dlg, cmb3, CB_GETLBTEXTLEN, (WPARAM)i, 0) >= (LRESULT)sizeof buf) return 0;
  SendDlgItemMessageA(dlg, cmb3, CB_GETLBTEXT, (WPARAM)i, (LPARAM)buf);
  return atoi(buf);
}

// The controls' choice as a font description; 0 when a list has none.
static int chosen_font(HWND dlg, LOGFONTA *lf, int *points) {
  char face[LF_FACESIZE + 1] = "";
  const LRESULT i = SendDlgItemMessageA(dlg, cmb1, CB_GETCURSEL, 0, 0);
  if (i < 0 || SendDlgItemMessageA(dlg, cmb1, CB_GETLBTEXTLEN, (WPARAM)i, 0) >= LF_FACESIZE) return 0;
  SendDlgItemMessageA(dlg, cmb1, CB_GETLBTEXT, (WPARAM)i, (LPARAM)face);
  *points = selected_points(dlg);
  if (*points <= 0) return 0;
  memcpy(lf->lfFaceName, face, sizeof lf->lfFaceName);
  lf->lfFaceName[LF_FACESIZE - 1] = 0;
  lf->lfWeight = SendDlgItemMessageA(dlg, cmb2, CB_GETCURSEL, 0, 0) == 1 ? FW_BOLD : FW_NORMAL;
  lf->lfHeight = -(LONG)((*points * PL_LOGPIXELS + 36) / 72);
  return 1;
}

// Shows the sample in the chosen font.
static void update_sample(HWND dlg, FontDialog *fd) {
  LOGFONTA lf = *fd->cf->lpLogFont;
  int points = 0;
  if (!chosen_font(dlg, &lf, &points)) return;
  HFONT f = CreateFontIndirectA(&lf);
  if (!f) return;
  SendDlgItemMessageA(dlg, stc5, WM_SETFONT, (WPARAM)f, TRUE);
  if (fd->sample) DeleteObject(fd->sample);
  fd->sample = f;
  InvalidateRect(GetDlgItem(dlg, stc5), NULL, TRUE);
}

static void fill_lists(HWND dlg, const CHOOSEFONTA *cf) {
  const char *faces[16];
  const int nf = pl_font_faces(faces, 16);
  for (int i = 0; i < nf; ++i) SendDlgItemMessageA(dlg, cmb1, CB_ADDSTRING, 0, (LPARAM)faces[i]);
  SendDlgItemMessageA(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM) "Regular");
  SendDlgItemMessageA(dlg, cmb2, CB_ADDSTRING, 0, (LPARAM) "Bold");
  char buf[16];
  for (int s : k_Sizes) {
    snprintf(buf, sizeof buf, "%d", s);
    SendDlgItemMessageA(dlg, cmb3, CB_ADDSTRING, 0, (LPARAM)buf);
  }
  const LOGFONTA *lf = cf->lpLogFont;
  int face = 0, bold = 0, points = 12;
  if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
    LRESULT at = lf->lfFaceName[0] ? SendDlgItemMessageA(dlg, cmb1, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)lf->lfFaceName) : CB_ERR;
    if (at >= 0) face = (int)at;
    bold = lf->lfWeight >= 600;
    const LONG h = lf->lfHeight < 0 ? -lf->lfHeight : lf->lfHeight;
    if (h > 0 && h < 100000) points = (int)((h * 72 + PL_LOGPIXELS / 2) / PL_LOGPIXELS);
  }
  // The listed size nearest the asked one.
  int best = 0;
  for (int i = 1; i < (int)(sizeof k_Sizes / sizeof k_Sizes[0]); ++i)
    if (abs(k_Sizes[i] - points) < abs(k_Sizes[best] - points)) best = i;
  SendDlgItemMessageA(dlg, cmb1, CB_SETCURSEL, (WPARAM)face, 0);
  SendDlgItemMessageA(dlg, cmb2, CB_SETCURSEL, (WPARAM)bold, 0);
  SendDlgItemMessageA(dlg, cmb3, CB_SETCURSEL, (WPARAM)best, 0);
}

static INT_PTR CALLBACK FontDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  FontDialog *fd = g_FontDialog;
  if (!fd) return FALSE;
  LPCHOOSEFONT cf = fd->cf;
  const int hooked = (cf->Flags & CF_ENABLEHOOK) && cf->lpfnHook;
  if (msg == WM_INITDIALOG) {
    fill_lists(dlg, cf);
    update_sample(dlg, fd);
    return hooked ? (INT_PTR)cf->lpfnHook(dlg, msg, wp, (LPARAM)cf) : TRUE;
  }
  if (hooked && cf->lpfnHook(dlg, msg, wp, lp)) return TRUE;
  if (msg != WM_COMMAND) return FALSE;
  const int id = LOWORD(wp);
  if ((id == cmb1 || id == cmb2 || id == cmb3) && HIWORD(wp) == CBN_SELCHANGE) {
    update_sample(dlg, fd);
    return TRUE;
  }
  if (id == IDOK) {
    LOGFONTA lf = *cf->lpLogFont;
    int points = 0;
    if (!chosen_font(dlg, &lf, &points)) return TRUE;
    *cf->lpLogFont = lf;
    cf->iPointSize = points * 10;
    EndDialog(dlg, 1);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

static BOOL choose_font_from_template(LPCHOOSEFONT cf) {
  if (g_FontDialog || !cf->lpTemplateName) return FALSE;
  const PL_DIALOG_TEMPLATE *t = pl_find_dialog(cf->lpTemplateName);
  if (!t) return FALSE;
  FontDialog fd = {cf, NULL};
  g_FontDialog = &fd;
  const INT_PTR r = pl_dialog_box_indirect(cf->hInstance, t, cf->hwndOwner, FontDialogProc, (LPARAM)cf);
  g_FontDialog = NULL;
  if (fd.sample) DeleteObject(fd.sample);
  return r == 1;
}

BOOL ChooseFontA(LPCHOOSEFONT cf) {
  if (!cf || !cf->lpLogFont) return FALSE;
  g_ChooseFontCalls++;
  g_ChooseFontFlags = cf->Flags;
  if (cf->Flags & CF_ENABLETEMPLATE) return choose_font_from_template(cf);
  char ans[256];
  if (!pl_script_take_answer(ans, sizeof ans)) return FALSE;
  // "FACE,POINTS": the face before the last comma, the size after it.
  char *comma = strrchr(ans, ',');
  if (!comma || !strcasecmp(ans, "cancel")) return FALSE;
  *comma = 0;
  char *end = NULL;
  const double points = strtod(comma + 1, &end);
  char *face = ans;
  while (isspace((unsigned char)*face)) ++face;
  size_t n = strlen(face);
  while (n > 0 && isspace((unsigned char)face[n - 1])) face[--n] = 0;
  if (!n || end == comma + 1 || !(points > 0 && points <= 1000)) return FALSE;
  LOGFONTA *lf = cf->lpLogFont;
  // A face name longer than the field is cut.
  const size_t keep = n < sizeof lf->lfFaceName - 1 ? n : sizeof lf->lfFaceName - 1;
  memcpy(lf->lfFaceName, face, keep);
  lf->lfFaceName[keep] = 0;
  cf->iPointSize = (INT)(points * 10 + 0.5);
  lf->lfHeight = -(LONG)((points * PL_LOGPIXELS + 36) / 72);
  return TRUE;
}
