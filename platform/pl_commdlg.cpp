// Message boxes and the open/save file dialog.  An answer comes from the
// script when it has one, else from the terminal (headless), else from a
// modal window built of the layer's controls.
#include "pl_internal.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fnmatch.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

// Answers message boxes and file name questions. MessageBoxA and file_dialog both try the script
// first, then read the terminal when the backend is headless, and otherwise build a dialog
// template in memory and run it through pl_dialog_box_indirect. file_dialog loops over ask_name,
// which leaves a candidate path in a heap FileCtx; the loop adds the default extension, checks the
// path against the OFN_ flags, and then asks again or copies it to the caller. Warnings inside
// that loop go through MessageBoxA, so they ask the script for an answer too.
INT_PTR pl_dialog_box_indirect(HINSTANCE inst, const PL_DIALOG_TEMPLATE *t, HWND owner, DLGPROC proc,
                               LPARAM param);

// Reset to 0 when a file dialog starts and set when the chosen path does not fit the caller's
// buffer. A cancel leaves it 0, so after a FALSE result a nonzero value here tells that error from
// a cancel.
static DWORD g_cderr;

// Joins into a fixed buffer; 0 when the result would not fit.
static int join(char *out, size_t n, const char *a, const char *sep, const char *b) {
  size_t la = strlen(a), ls = strlen(sep), lb = strlen(b);
  // The + 1 is for the terminating zero: with n = 1024 the three parts may total 1023 characters.
  // On failure out is left untouched, so its former value survives.
  if (la + ls + lb + 1 > n) return 0;
  memcpy(out, a, la);
  memcpy(out + la, sep, ls);
  // Copying lb + 1 bytes brings the terminator along from b, even when b is empty. Callers rely on
  // this to use join as a bounded copy with two empty strings. The parts must not overlap out,
  // because memcpy is used.
  memcpy(out + la + ls, b, lb + 1);
  return 1;
}
DWORD CommDlgExtendedError(void) { return g_cderr; }

// The buttons of a message box type, in order, and its default.
static int box_buttons(UINT type, int *ids) {
  // The mask strips the icon and default-button bits. A type with no case here gets a single OK
  // button. The caller's array needs room for three ids.
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: ids[0] = IDOK; ids[1] = IDCANCEL; return 2;
    case MB_ABORTRETRYIGNORE: ids[0] = IDABORT; ids[1] = IDRETRY; ids[2] = IDIGNORE; return 3;
    case MB_YESNOCANCEL: ids[0] = IDYES; ids[1] = IDNO; ids[2] = IDCANCEL; return 3;
    case MB_YESNO: ids[0] = IDYES; ids[1] = IDNO; return 2;
    case MB_RETRYCANCEL: ids[0] = IDRETRY; ids[1] = IDCANCEL; return 2;
  }
  ids[0] = IDOK;
  return 1;
}

// The ampersand marks the letter used as keyboard shortcut in a window; MessageBoxA skips it when
// it prints the choices at the terminal.
static const char *button_text(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
  }
  return "";
}

// An answer word to a button of the box: a word that names none of its
// buttons gives the cancel button when there is one, else the default.
static int answer_to_id(const char *a, UINT type) {
  int ids[3], n = box_buttons(type, ids);
  // Bits 8 and 9 of the type hold the index of the default button. MB_YESNO | MB_DEFBUTTON2 gives
  // index 1, so IDNO; an index beyond the box's buttons falls back to the first one.
  int def = ids[((type >> 8) & 3) < (UINT)n ? (type >> 8) & 3 : 0];
  while (isspace((unsigned char)*a)) ++a;
  // 0 is no button's id, so an unknown word matches nothing in the first loop below and goes on to
  // the cancel search.
  int want = 0;
  if (!strcasecmp(a, "yes") || !strcasecmp(a, "y")) want = IDYES;
  else if (!strcasecmp(a, "no") || !strcasecmp(a, "n")) want = IDNO;
  else if (!strcasecmp(a, "ok")) want = IDOK;
  else if (!strcasecmp(a, "cancel")) want = IDCANCEL;
  else if (!strcasecmp(a, "retry")) want = IDRETRY;
  else if (!strcasecmp(a, "abort")) want = IDABORT;
  else if (!strcasecmp(a, "ignore")) want = IDIGNORE;
  // A blank line or the end of input takes the default button, unlike an unknown word, which
  // prefers Cancel. Leading blanks are already skipped, so a line of spaces counts as empty.
  if (*a == 0) return def;
  for (int i = 0; i < n; ++i)
    if (ids[i] == want) return want;
  for (int i = 0; i < n; ++i)
    if (ids[i] == IDCANCEL) return IDCANCEL;
  return def;
}

struct BoxCtx {
  const char *text;
  UINT type;
};

static INT_PTR CALLBACK BoxProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    int id = LOWORD(wp);
    // The range runs from IDOK to IDNO and covers the ids box_buttons hands out; the text item's
    // id 0xFFFF lies outside it. The button id itself becomes the dialog's result.
    if (id >= IDOK && id <= IDNO) {
      EndDialog(h, id);
      return TRUE;
    }
  }
  return FALSE;
}

static int box_window(HWND owner, const char *text, const char *caption, UINT type) {
  int ids[3], n = box_buttons(type, ids);
  // Measure the text in dialog units of the box's font (base 6 x 13 px).
  HDC dc = GetDC(NULL);
  // A negative height asks for the character height, here 8 points. Face and size must agree with
  // those in the template below, or the text would be measured in one font and drawn in another.
  HFONT f = CreateFontA(-MulDiv(8, PL_LOGPIXELS, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ of = SelectObject(dc, f ? f : GetStockObject(DEFAULT_GUI_FONT));
  // The text wraps at 400 pixels. DT_CALCRECT draws nothing and writes the needed size back into
  // tr; DT_NOPREFIX matches SS_NOPREFIX on the text item, so an ampersand is measured as it is
  // shown.
  RECT tr = {0, 0, 400, 0};
  DrawTextA(dc, text, -1, &tr, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SIZE az;
  GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &az);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, of);
  if (f) DeleteObject(f);
  ReleaseDC(NULL, dc);
  // The horizontal base unit is the rounded average width of the 52 letters: a width of 312 gives
  // 312 / 26 = 12, and (12 + 1) / 2 = 6. The two checks that follow keep the divisions below from
  // dividing by zero.
  int bx = (int)((az.cx / 26 + 1) / 2), by = tm.tmHeight;
  if (bx < 1) bx = 1;
  if (by < 1) by = 1;
  // A dialog unit is a quarter of the base width and an eighth of the base height. With bx = 6,
  // 300 pixels become 300 * 4 / 6 + 2 = 202 units; the extra 2 make up for the rounding down,
  // which could otherwise wrap the last word.
  short tw = (short)(tr.right * 4 / bx + 2), th = (short)(tr.bottom * 8 / by + 2);
  short bw = 50, bh = 14, gap = 6;
  // Three buttons need 3 * 50 + 2 * 6 = 162 units. The box is as wide as the wider of text and
  // buttons, plus a margin of 10 on each side.
  short need = (short)(n * bw + (n - 1) * gap);
  short cw = (short)((tw > need ? tw : need) + 20);
  // The 24 units are 8 above the text, 8 between text and buttons, and 8 below the buttons, which
  // start at th + 16.
  short ch = (short)(th + bh + 24);
  // One text item and up to three buttons. The items borrow the caller's strings, which must stay
  // valid until the dialog has ended.
  PL_DIALOG_ITEM items[4];
  int ni = 0;
  items[ni++] = {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 10, 8, tw, th};
  short x0 = (short)((cw - need) / 2);
  int def = (int)((type >> 8) & 3) < n ? (int)((type >> 8) & 3) : 0;
  for (int i = 0; i < n; ++i)
    items[ni++] = {"BUTTON", button_text(ids[i]), (WORD)ids[i],
                   (DWORD)(WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                           (i == 0 ? WS_GROUP : 0)),
                   (short)(x0 + i * (bw + gap)), (short)(th + 16), bw, bh};
  PL_DIALOG_TEMPLATE t = {"#MessageBox", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                          0, 0, cw, ch, caption, "MS Sans Serif", 8, NULL, ni, items};
  BoxCtx ctx = {text, type};
  INT_PTR r = pl_dialog_box_indirect(PlatformInstance(), &t, owner, BoxProc, (LPARAM)&ctx);
  // No button id came back, as when the dialog could not be run. The answer is then Cancel if the
  // box has that button, else its default.
  if (r <= 0) {
    for (int i = 0; i < n; ++i)
      if (ids[i] == IDCANCEL) return IDCANCEL;
    return ids[def];
  }
  return (int)r;
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  if (!text) text = "";
  if (!caption) caption = "Error";
  // Recorded before an answer is sought, so the record is made whichever way the box is answered.
  pl_record_message_box(text, caption);
  char ans[1024];
  if (pl_script_take_answer(ans, sizeof ans)) return answer_to_id(ans, type);
  if (PlatformBackend() == PL_BACKEND_HEADLESS) {
    int ids[3], n = box_buttons(type, ids);
    pl_terminal_begin_line();
    char q[1200];
    int at = snprintf(q, sizeof q, "%s: %s [", caption, text);
    // snprintf returns the length it wanted to write, so at can pass the end of q after a long
    // text. The test stops the loop before sizeof q - at would wrap around. A short question ends
    // up as "Title: Text? [Yes/No] ".
    for (int i = 0; i < n && at > 0 && (size_t)at < sizeof q; ++i) {
      const char *b = button_text(ids[i]);
      at += snprintf(q + at, sizeof q - (size_t)at, "%s%s", i ? "/" : "", b[0] == '&' ? b + 1 : b);
    }
    pl_terminal_print(q);
    pl_terminal_print("] ");
    if (!pl_terminal_read_line(ans, sizeof ans)) ans[0] = 0;
    return answer_to_id(ans, type);
  }
  return box_window(owner, text, caption, type);
}

// ---------------------------------------------------------------------------
// File dialogs
static int is_dir(const char *p) {
  struct stat st;
  return stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}
// stat follows symbolic links, so a link to a missing target counts as absent, and a folder counts
// as existing.
static int exists(const char *p) {
  struct stat st;
  return stat(p, &st) == 0;
}

// The n-th (1-based) pattern of a filter list "name\0pattern\0...\0\0".
static const char *filter_pattern(const char *filter, int index) {
  if (!filter) return "*";
  const char *p = filter;
  // Steps over name and pattern pairs. In "Text\0*.txt\0All\0*.*\0\0" index 2 skips the first pair
  // and yields "*.*". A null list, index 0 or an index past the end yields "*", which lets names
  // of any kind through.
  for (int i = 1; *p; ++i) {
    const char *pat = p + strlen(p) + 1;
    if (!*pat) break;
    if (i == index) return pat;
    p = pat + strlen(pat) + 1;
  }
  return "*";
}

static int matches(const char *patterns, const char *name) {
  char buf[512];
  const char *p = patterns;
  while (*p) {
    const char *e = strchr(p, ';');
    size_t n = e ? (size_t)(e - p) : strlen(p);
    if (n >= sizeof buf) n = sizeof buf - 1;
    memcpy(buf, p, n);
    buf[n] = 0;
    // "*.*" is taken as every file, since fnmatch would ask for a dot and leave out a name like
    // README. Other patterns are compared without regard to case.
    if (!strcmp(buf, "*.*") || fnmatch(buf, name, FNM_CASEFOLD) == 0) return 1;
    p += n;
    if (*p == ';') ++p;
  }
  return 0;
}

// Lives through all attempts of one file_dialog call, so the folder and pattern reached in the
// window are still there when a refused name brings the question back. ofn stays the caller's.
struct FileCtx {
  OPENFILENAMEA *ofn;
  int save;
  char dir[1024];
  char pattern[256];
  char result[1024];
  int typed;  // the last answer came from the terminal
};

static void fill_lists(HWND h, FileCtx *c) {
  SendDlgItemMessageA(h, lst1, LB_RESETCONTENT, 0, 0);
  SendDlgItemMessageA(h, lst2, LB_RESETCONTENT, 0, 0);
  // Added before the folder is read, so there is a way out even when opendir fails.
  SendDlgItemMessageA(h, lst2, LB_ADDSTRING, 0, (LPARAM)"..");
  DIR *d = opendir(c->dir);
  if (d) {
    struct dirent *e;
    while ((e = readdir(d))) {
      // Leaves out hidden names, and with them "." and the ".." that was already added.
      if (e->d_name[0] == '.') continue;
      char full[2048];
      snprintf(full, sizeof full, "%s/%s", c->dir, e->d_name);
      // Folders are listed whatever the pattern is, otherwise a filter like "*.txt" would make
      // them unreachable.
      if (is_dir(full)) SendDlgItemMessageA(h, lst2, LB_ADDSTRING, 0, (LPARAM)e->d_name);
      else if (matches(c->pattern, e->d_name)) SendDlgItemMessageA(h, lst1, LB_ADDSTRING, 0, (LPARAM)e->d_name);
    }
    closedir(d);
  }
  SetDlgItemTextA(h, stc1, c->dir);
}

static UINT_PTR call_hook(FileCtx *c, HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if ((c->ofn->Flags & OFN_ENABLEHOOK) && c->ofn->lpfnHook) return c->ofn->lpfnHook(h, msg, wp, lp);
  return 0;
}

static INT_PTR CALLBACK FileProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  FileCtx *c = (FileCtx *)GetWindowLongA(h, GWL_USERDATA);
  if (msg == WM_INITDIALOG) {
    c = (FileCtx *)lp;
    SetWindowLongA(h, GWL_USERDATA, (LONG_PTR)c);
    const char *f = c->ofn->lpstrFilter;
    // Walks the pairs as filter_pattern does, so row i of the type list belongs to pattern i + 1.
    for (const char *p = f; p && *p;) {
      const char *pat = p + strlen(p) + 1;
      SendDlgItemMessageA(h, cmb1, LB_ADDSTRING, 0, (LPARAM)p);
      if (!*pat) break;
      p = pat + strlen(pat) + 1;
    }
    int idx = c->ofn->nFilterIndex ? (int)c->ofn->nFilterIndex : 1;
    SendDlgItemMessageA(h, cmb1, LB_SETCURSEL, (WPARAM)(idx - 1), 0);
    SetDlgItemTextA(h, edt1, c->ofn->lpstrFile ? c->ofn->lpstrFile : "");
    fill_lists(h, c);
    call_hook(c, h, WM_INITDIALOG, 0, (LPARAM)c->ofn);
    return TRUE;
  }
  // Messages that come before WM_INITDIALOG has stored the context find no record and get the
  // default handling.
  if (!c) return FALSE;
  if (msg == WM_COMMAND) {
    // The hook sees a command first; a nonzero result means it has dealt with it, and the built-in
    // handling is skipped.
    if (call_hook(c, h, msg, wp, lp)) return TRUE;
    int id = LOWORD(wp), code = HIWORD(wp);
    char name[1024];
    if (id == lst1 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
      int i = (int)SendDlgItemMessageA(h, lst1, LB_GETCURSEL, 0, 0);
      // LB_GETTEXT is given no buffer size, so the length is checked beforehand; fewer than 1024
      // characters leave room for the zero.
      if (i >= 0 && SendDlgItemMessageA(h, lst1, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof name) {
        SendDlgItemMessageA(h, lst1, LB_GETTEXT, (WPARAM)i, (LPARAM)name);
        SetDlgItemTextA(h, edt1, name);
      }
      // Posted, not sent, so the OK handling runs after this notification has returned to the list
      // box.
      if (code == LBN_DBLCLK) PostMessageA(h, WM_COMMAND, IDOK, 0);
      return TRUE;
    }
    if (id == lst2 && code == LBN_DBLCLK) {
      int i = (int)SendDlgItemMessageA(h, lst2, LB_GETCURSEL, 0, 0);
      if (i >= 0 && SendDlgItemMessageA(h, lst2, LB_GETTEXTLEN, (WPARAM)i, 0) < (LRESULT)sizeof name) {
        SendDlgItemMessageA(h, lst2, LB_GETTEXT, (WPARAM)i, (LPARAM)name);
        char nd[1024];
        if (!join(nd, sizeof nd, c->dir, "/", name)) return TRUE;
        // realpath resolves the "..", so "/home/a/.." becomes "/home" and the path does not grow
        // with each step. If it fails the folder stays as it was.
        char *rp = realpath(nd, NULL);
        if (rp) {
          snprintf(c->dir, sizeof c->dir, "%s", rp);
          free(rp);
        }
        fill_lists(h, c);
      }
      return TRUE;
    }
    if (id == cmb1 && code == LBN_SELCHANGE) {
      int i = (int)SendDlgItemMessageA(h, cmb1, LB_GETCURSEL, 0, 0);
      if (i >= 0) {
        // Written to the caller's structure at once, so the choice remains there even after a
        // cancel.
        c->ofn->nFilterIndex = (DWORD)(i + 1);
        snprintf(c->pattern, sizeof c->pattern, "%s", filter_pattern(c->ofn->lpstrFilter, i + 1));
        fill_lists(h, c);
      }
      return TRUE;
    }
    if (id == IDOK) {
      GetDlgItemTextA(h, edt1, name, sizeof name);
      // A name with wildcards is a new pattern for the file list, not an answer, and the dialog
      // stays open.
      if (strchr(name, '*') || strchr(name, '?')) {
        if (!join(c->pattern, sizeof c->pattern, name, "", "")) return TRUE;
        fill_lists(h, c);
        return TRUE;
      }
      if (!name[0]) return TRUE;
      char full[2048];
      if (!(name[0] == '/' ? join(full, sizeof full, name, "", "") : join(full, sizeof full, c->dir, "/", name))) return TRUE;
      if (is_dir(full)) {
        char *rp = realpath(full, NULL);
        if (rp) {
          snprintf(c->dir, sizeof c->dir, "%s", rp);
          free(rp);
        }
        SetDlgItemTextA(h, edt1, "");
        fill_lists(h, c);
        return TRUE;
      }
      // full can be longer than result. A path that does not fit leaves the dialog open, so a
      // result of 1 means c->result is filled.
      if (!join(c->result, sizeof c->result, full, "", "")) return TRUE;
      EndDialog(h, 1);
      return TRUE;
    }
    if (id == IDCANCEL) {
      EndDialog(h, 0);
      return TRUE;
    }
    return FALSE;
  }
  return (INT_PTR)call_hook(c, h, msg, wp, lp);
}

static int file_window(FileCtx *c, const char *title) {
  static const PL_DIALOG_ITEM items[] = {
      {"STATIC", "File &name:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 6, 6, 76, 9},
      {"EDIT", "", edt1, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 16, 90, 12},
      {"LISTBOX", "", lst1, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 6, 32, 90, 68},
      {"STATIC", "&Folders:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 110, 6, 96, 9},
      {"STATIC", "", stc1, WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX, 110, 16, 96, 9},
      {"LISTBOX", "", lst2, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 110, 32, 92, 68},
      {"STATIC", "List files of &type:", 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 6, 104, 90, 9},
      {"LISTBOX", "", cmb1, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 6, 114, 196, 30},
      {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | WS_GROUP, 212, 6, 50, 14},
      {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 212, 24, 50, 14}};
  PL_DIALOG_TEMPLATE t = {"#FileDialog", DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 268, 150,
                          title, "MS Sans Serif", 8, NULL, (int)(sizeof items / sizeof items[0]), items};
  return pl_dialog_box_indirect(PlatformInstance(), &t, c->ofn->hwndOwner, FileProc, (LPARAM)c) == 1;
}

// Asks at the terminal, saying how to get out; 1 with an answer.
static int ask_terminal(const char *title, char *ans, size_t n) {
  pl_terminal_begin_line();
  pl_terminal_print(title);
  pl_terminal_print(" (an empty line or the end of input cancels): ");
  return pl_terminal_read_line(ans, n);
}

// One answer (from the script, the terminal or the window): 1 with a path
// in c->result, 0 when cancelled.  c->typed tells a terminal answer.
static int ask_name(FileCtx *c, const char *title, int *attempts) {
  // Bounds the retry loop in file_dialog: a script that keeps giving refused names ends as a
  // cancel on the 51st call.
  if (++*attempts > 50) return 0;
  char ans[1024];
  c->typed = 0;
  if (pl_script_take_answer(ans, sizeof ans) ||
      (PlatformBackend() == PL_BACKEND_HEADLESS && (c->typed = ask_terminal(title, ans, sizeof ans)))) {
    char *a = ans;
    while (isspace((unsigned char)*a)) ++a;
    size_t n = strlen(a);
    while (n > 0 && isspace((unsigned char)a[n - 1])) a[--n] = 0;
    if (!*a || !strcasecmp(a, "cancel")) return 0;
    if (a[0] == '/') return join(c->result, sizeof c->result, a, "", "");
    return join(c->result, sizeof c->result, c->dir, "/", a);
  }
  // Reached when the terminal's input has ended, which cancels; no window may be opened in
  // headless mode.
  if (PlatformBackend() == PL_BACKEND_HEADLESS) return 0;
  return file_window(c, title);
}

// A typed name that cannot be used gets one line naming the file and the
// reason (no message box to answer), and the question comes again.
static int refused_at_terminal(const OPENFILENAMEA *ofn, int save, const char *folder, const char *path) {
  struct stat st;
  int err = 0;
  // The folder is judged first, so a missing folder is named as the reason before the file is
  // looked at. ENOTDIR covers a folder part that exists as something else. An empty folder part
  // means the current directory and is not tested.
  if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && folder[0] && !is_dir(folder))
    err = stat(folder, &st) != 0 ? errno : ENOTDIR;
  else if (!save && (ofn->Flags & OFN_FILEMUSTEXIST)) {
    if (stat(path, &st) != 0) err = errno;
    else if (S_ISDIR(st.st_mode)) err = EISDIR;
    else if (access(path, R_OK) != 0) err = errno;
  }
  if (!err) return 0;
  char m[1400];
  snprintf(m, sizeof m, "Cannot %s \"%s\": %s\n", save ? "save to" : "open", path, strerror(err));
  pl_terminal_begin_line();
  pl_terminal_print(m);
  return 1;
}

static BOOL file_dialog(LPOPENFILENAME ofn, int save) {
  g_cderr = 0;
  if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
  FileCtx *c = (FileCtx *)calloc(1, sizeof(FileCtx));
  if (!c) return FALSE;
  c->ofn = ofn;
  c->save = save;
  // An initial name that is a folder ("dir/") opens the dialog in it.
  const size_t initial = strnlen(ofn->lpstrFile, ofn->nMaxFile);
  // initial < nMaxFile shows that the buffer holds a terminator, which is_dir needs. initial > 1
  // leaves a lone "/" out, because removing its slash would leave nothing.
  if (initial > 1 && initial < sizeof c->dir && initial < ofn->nMaxFile && ofn->lpstrFile[initial - 1] == '/' &&
      is_dir(ofn->lpstrFile))
    snprintf(c->dir, sizeof c->dir, "%.*s", (int)(initial - 1), ofn->lpstrFile);
  else if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir && is_dir(ofn->lpstrInitialDir))
    snprintf(c->dir, sizeof c->dir, "%s", ofn->lpstrInitialDir);
  else if (!getcwd(c->dir, sizeof c->dir))
    snprintf(c->dir, sizeof c->dir, ".");
  snprintf(c->pattern, sizeof c->pattern, "%s", filter_pattern(ofn->lpstrFilter, ofn->nFilterIndex ? (int)ofn->nFilterIndex : 1));
  const char *title = ofn->lpstrTitle ? ofn->lpstrTitle : save ? "Save As" : "Open";
  int attempts = 0;
  BOOL ok = FALSE;
  while (ask_name(c, title, &attempts)) {
    char *path = c->result;
    const char *base = strrchr(path, '/');
    base = base ? base + 1 : path;
    char with_ext[1100];
    // Looks for a dot in the last part alone, so one in a folder name does not count.
    // "/tmp/report" with the extension "txt" becomes "/tmp/report.txt". It is built in with_ext
    // because path is c->result itself and join cannot write over its own input.
    if (!strchr(base, '.') && ofn->lpstrDefExt && *ofn->lpstrDefExt) {
      if (!join(with_ext, sizeof with_ext, path, ".", ofn->lpstrDefExt)) continue;
      if (!join(c->result, sizeof c->result, with_ext, "", "")) continue;
      base = strrchr(path, '/');
      base = base ? base + 1 : path;
    }
    char folder[1024];
    snprintf(folder, sizeof folder, "%.*s", (int)(base - path), path);
    char msg[2300];
    if (c->typed && refused_at_terminal(ofn, save, folder, path)) continue;
    if ((ofn->Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && folder[0] && !is_dir(folder)) {
      snprintf(msg, sizeof msg, "%s\nPath does not exist.\nPlease verify the correct path was given.", path);
      MessageBoxA(ofn->hwndOwner, msg, title, MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    if (!save && (ofn->Flags & OFN_FILEMUSTEXIST) && !exists(path)) {
      snprintf(msg, sizeof msg, "%s\nFile not found.\nPlease verify the correct file name was given.", base);
      MessageBoxA(ofn->hwndOwner, msg, title, MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    if (save && (ofn->Flags & OFN_OVERWRITEPROMPT) && exists(path)) {
      snprintf(msg, sizeof msg, "%s already exists.\nDo you want to replace it?", path);
      if (MessageBoxA(ofn->hwndOwner, msg, title, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) continue;
    }
    size_t len = strlen(path);
    // The needed size, zero included and capped at 0xFFFF, goes into the first two bytes of the
    // caller's buffer when it has that many. The caller can then read it and come back with a
    // larger one.
    if (len + 1 > ofn->nMaxFile) {
      g_cderr = FNERR_BUFFERTOOSMALL;
      if (ofn->nMaxFile >= 2) *(WORD *)ofn->lpstrFile = (WORD)(len + 1 > 0xFFFF ? 0xFFFF : len + 1);
      break;
    }
    memcpy(ofn->lpstrFile, path, len + 1);
    // Both offsets count from the start of the path: "/tmp/a.txt" gives 5 for the name and 7 for
    // the extension. Without a dot the extension offset is the length, which points at the
    // terminating zero.
    ofn->nFileOffset = (WORD)(base - path);
    const char *dot = strrchr(base, '.');
    ofn->nFileExtension = dot ? (WORD)(dot + 1 - path) : (WORD)len;
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
      snprintf(ofn->lpstrFileTitle, ofn->nMaxFileTitle, "%s", base);
    ok = TRUE;
    break;
  }
  free(c);
  return ok;
}

BOOL GetOpenFileNameA(LPOPENFILENAME ofn) { return file_dialog(ofn, 0); }
BOOL GetSaveFileNameA(LPOPENFILENAME ofn) { return file_dialog(ofn, 1); }
