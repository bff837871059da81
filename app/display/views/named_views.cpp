// named_views.cpp: the named views and named construction planes, their
// two dialogs and the "Rename" dialog.  Both lists hold records whose first
// field is the owned name; one set of operations serves both through a
// description of each kind.
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "display/grid.h"
#include "display/named_views.h"
#include "display/redraw.h"
#include "display/view.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/mainwnd.h"

// Stores views and construction planes under names in two lists, and runs the dialogs that save,
// restore, rename and delete them. A NamedKind joins a list to its texts and to the functions that
// copy between a record and a viewport; the shared functions take a kind, and the public ones only
// choose it. The dialog procedure passes button presses to those functions, which look up the
// selected list box text in the list, do their work and refill the box after a change.
// InitNamedLists has to run before the lists are used, and RegisterNamedViewDialogs before a
// command opens a dialog by name.
List g_NamedViews;
List g_NamedCplanes;

// What differs between the two lists.
struct NamedKind {
  List *list;
  int32_t recordSize;
  int32_t titleAsInitial;  // the save dialog starts with the window title
  const char *saveTitle;
  const char *renameTitle;
  const char *inUse;
  // Copies the viewport into a record that SaveNamed has zeroed. It leaves the name alone, because
  // the caller sets that and owns it until the append succeeds.
  void (*fill)(void *record, const Viewport *vp);
  // Writes a record back to the viewport without redrawing; RestoreNamed rebuilds the grid and
  // redraws afterwards.
  void (*restore)(const void *record, Viewport *vp);
};

// The plane and grid values are passed one by one because the two record types are separate
// structs that merely have these fields in common. A new grid setting has to be added here, in
// RestoreCplaneBlock and in both records.
static void FillCplaneBlock(PlaneFrame *c, double *spacing, int32_t *sections, int32_t *thick,
                            const Viewport *vp) {
  *c = vp->cplane;
  *spacing = vp->gridSpacing;
  *sections = vp->gridSections;
  *thick = vp->gridThickEvery;
}

static void RestoreCplaneBlock(const PlaneFrame &c, double spacing, int32_t sections, int32_t thick,
                               Viewport *vp) {
  vp->cplane = c;
  vp->gridSpacing = spacing;
  vp->gridSections = sections;
  vp->gridThickEvery = thick;
}

static void FillView(void *record, const Viewport *vp) {
  NamedViewRecord *r = (NamedViewRecord *)record;
  SaveViewToRecord(vp, &r->view);
  r->view.used = 1;
  FillCplaneBlock(&r->cplane, &r->gridSpacing, &r->gridSections, &r->gridThickEvery, vp);
  r->showGrid = vp->showGrid;
  r->showAxes = vp->showAxes;
  r->showAxesIcon = vp->showAxesIcon;
}

static void RestoreView(const void *record, Viewport *vp) {
  const NamedViewRecord *r = (const NamedViewRecord *)record;
  // The window takes the view's name as its title. SaveNamed offers the title as the first
  // suggestion, so saving again after a restore proposes the same name and leads to the overwrite
  // question.
  SetWindowTextA(vp->window, r->name);
  LoadViewFromRecord(vp, &r->view);
  RestoreCplaneBlock(r->cplane, r->gridSpacing, r->gridSections, r->gridThickEvery, vp);
  vp->showGrid = r->showGrid;
  vp->showAxes = r->showAxes;
  vp->showAxesIcon = r->showAxesIcon;
}

static void FillCplane(void *record, const Viewport *vp) {
  NamedCplaneRecord *r = (NamedCplaneRecord *)record;
  FillCplaneBlock(&r->cplane, &r->gridSpacing, &r->gridSections, &r->gridThickEvery, vp);
}

static void RestoreCplane(const void *record, Viewport *vp) {
  const NamedCplaneRecord *r = (const NamedCplaneRecord *)record;
  RestoreCplaneBlock(r->cplane, r->gridSpacing, r->gridSections, r->gridThickEvery, vp);
}

// The values are matched to the fields of NamedKind by position, so both tables must follow any
// change in the order there.
static const NamedKind s_Views = {&g_NamedViews,
                                  (int32_t)sizeof(NamedViewRecord),
                                  1,
                                  "Choose a name for this view",
                                  "Rename View",
                                  "There is already a view with that name.",
                                  FillView,
                                  RestoreView};
static const NamedKind s_Cplanes = {&g_NamedCplanes,
                                    (int32_t)sizeof(NamedCplaneRecord),
                                    0,
                                    "Choose a name for this cplane",
                                    "Rename Cplane",
                                    "There is already a cplane with that name.",
                                    FillCplane,
                                    RestoreCplane};

// The address of a record is also the address of its name, since the name is the first field. The
// result points into the list, so a caller can replace the name through it.
static char **NameAt(const NamedKind &k, int32_t i) { return (char **)ListItem(k.list, i); }

void InitNamedLists(void) {
  InitList(&g_NamedViews, (int32_t)sizeof(NamedViewRecord), NAMED_LIST_GROWTH);
  InitList(&g_NamedCplanes, (int32_t)sizeof(NamedCplaneRecord), NAMED_LIST_GROWTH);
}

void ClearNamedLists(void) {
  const NamedKind *kinds[2] = {&s_Views, &s_Cplanes};
  for (const NamedKind *k : kinds) {
    // The records own their names, so these are freed while the list can still reach them; after
    // ListFree the pointers would be lost.
    for (int32_t i = 0; i < k->list->count; i++) free(*NameAt(*k, i));
    ListFree(k->list);
  }
}

// Gives the index of the first record whose name matches without regard to case, so "TOP" finds
// "Top". A null name or no match gives -1.
static int32_t FindNamed(const NamedKind &k, const char *name) {
  if (!name) return -1;
  for (int32_t i = 0; i < k.list->count; i++)
    if (!strcasecmp(*NameAt(k, i), name)) return i;
  return -1;
}

int32_t FindNamedView(const char *name) { return FindNamed(s_Views, name); }
int32_t FindNamedCplane(const char *name) { return FindNamed(s_Cplanes, name); }

// Turns the selected row into a list index by way of its text. The box has LBS_STANDARD, which
// sorts, so rows and records can differ in order: after saving "Top" and then "Front", row 0 shows
// "Front", which is record 1. The result is -1 with no selection, a failed allocation or an
// unknown name.
static int32_t SelectedNamed(const NamedKind &k, HWND dlg) {
  const LRESULT sel = SendDlgItemMessageA(dlg, NAMED_LIST_ID, LB_GETCURSEL, 0, 0);
  if (sel < 0) return -1;
  const LRESULT len = SendDlgItemMessageA(dlg, NAMED_LIST_ID, LB_GETTEXTLEN, (WPARAM)sel, 0);
  if (len < 0) return -1;
  // LB_GETTEXTLEN does not count the terminator, hence the extra byte.
  char *text = (char *)calloc((size_t)len + 1, 1);
  if (!text) return -1;
  SendDlgItemMessageA(dlg, NAMED_LIST_ID, LB_GETTEXT, (WPARAM)sel, (LPARAM)text);
  const int32_t i = FindNamed(k, text);
  free(text);
  return i;
}

int32_t SelectedNamedView(HWND dlg) { return SelectedNamed(s_Views, dlg); }
int32_t SelectedNamedCplane(HWND dlg) { return SelectedNamed(s_Cplanes, dlg); }

// Refills the box from the list. The reset also drops the selection, which is why rename and
// delete update the buttons afterwards.
static void RefreshNamedList(const NamedKind &k, HWND dlg) {
  HWND box = GetDlgItem(dlg, NAMED_LIST_ID);
  SendMessageA(box, LB_RESETCONTENT, 0, 0);
  for (int32_t i = 0; i < k.list->count; i++) SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)*NameAt(k, i));
  InvalidateRect(box, NULL, TRUE);
  UpdateWindow(box);
}

void RefreshNamedViewList(HWND dlg) { RefreshNamedList(s_Views, dlg); }
void RefreshNamedCplaneList(HWND dlg) { RefreshNamedList(s_Cplanes, dlg); }

// Serves both dialogs despite its name, since they share the control ids. Get needs a selected
// record and a viewport to receive it; Save needs only the viewport.
void UpdateNamedViewButtons(HWND dlg) {
  const int selected = SendDlgItemMessageA(dlg, NAMED_LIST_ID, LB_GETCURSEL, 0, 0) >= 0;
  const int active = g_ActiveViewport != NULL;
  EnableWindow(GetDlgItem(dlg, NAMED_RENAME_ID), selected);
  EnableWindow(GetDlgItem(dlg, NAMED_DELETE_ID), selected);
  EnableWindow(GetDlgItem(dlg, NAMED_SAVE_ID), active);
  EnableWindow(GetDlgItem(dlg, NAMED_GET_ID), selected && active);
}

// Saves the active viewport under a name the user types. The name string belongs to this function
// until ListAppend succeeds; a refused overwrite or a failed append frees it here.
static void SaveNamed(const NamedKind &k, HWND dlg) {
  Viewport *vp = g_ActiveViewport;
  if (!vp) return;
  char *initial = k.titleAsInitial ? GetWindowTextCopy(vp->window) : NULL;
  char *name = RenameDialog(dlg, initial, k.saveTitle);
  // The dialog is closed by now, so the suggestion is no longer read. For a cplane it is NULL,
  // which free accepts.
  free(initial);
  if (!name) return;
  const int32_t old = FindNamed(k, name);
  if (old >= 0) {
    if (MessageBoxA(dlg, "That name is already in use - do you want to overwrite it?", "Overwrite?",
                    MB_YESNO) != IDYES) {
      free(name);
      return;
    }
  }
  // The record of the viewport.  Removing the old record first leaves its
  // room in the list, so that the append cannot fail after an overwrite.
  union {
    NamedViewRecord view;
    NamedCplaneRecord cplane;
  } record;
  memset(&record, 0, sizeof record);
  k.fill(&record, vp);
  record.view.name = name;  // name leads both records
  if (old >= 0) {
    // The old name goes first, because removing the record drops the only pointer to it. An
    // overwritten record ends up last in the list, not in its former place.
    free(*NameAt(k, old));
    ListRemoveAt(k.list, old);
  }
  if (!ListAppend(k.list, &record)) free(name);
  RefreshNamedList(k, dlg);
}

void SaveNamedView(HWND dlg) { SaveNamed(s_Views, dlg); }
void SaveNamedCplane(HWND dlg) { SaveNamed(s_Cplanes, dlg); }

// Returns 1 only when a record was applied. The dialog closes on 1 and stays open when there is no
// viewport or no selection.
static int32_t RestoreNamed(const NamedKind &k, HWND dlg) {
  Viewport *vp = g_ActiveViewport;
  const int32_t i = SelectedNamed(k, dlg);
  if (!vp || i < 0) return 0;
  k.restore(ListItem(k.list, i), vp);
  BuildGrid(vp);
  RedrawViewport(vp);
  return 1;
}

int32_t RestoreNamedView(HWND dlg) { return RestoreNamed(s_Views, dlg); }
int32_t RestoreNamedCplane(HWND dlg) { return RestoreNamed(s_Cplanes, dlg); }

static void RenameNamed(const NamedKind &k, HWND dlg) {
  const int32_t i = SelectedNamed(k, dlg);
  if (i < 0) return;
  char *name = RenameDialog(dlg, *NameAt(k, i), k.renameTitle);
  if (!name) return;
  if (FindNamed(k, name) >= 0) {
    MessageBoxA(dlg, k.inUse, "Can't rename", MB_OK);
    free(name);
    return;
  }
  // Only the name pointer is exchanged, so the record keeps its place and its saved settings. The
  // old string was still needed as the dialog's initial text, so it is freed only now.
  free(*NameAt(k, i));
  *NameAt(k, i) = name;
  RefreshNamedList(k, dlg);
  UpdateNamedViewButtons(dlg);
}

void RenameNamedView(HWND dlg) { RenameNamed(s_Views, dlg); }
void RenameNamedCplane(HWND dlg) { RenameNamed(s_Cplanes, dlg); }

static void DeleteNamed(const NamedKind &k, HWND dlg) {
  const int32_t i = SelectedNamed(k, dlg);
  if (i < 0) return;
  free(*NameAt(k, i));
  ListRemoveAt(k.list, i);
  RefreshNamedList(k, dlg);
  UpdateNamedViewButtons(dlg);
}

void DeleteNamedView(HWND dlg) { DeleteNamed(s_Views, dlg); }
void DeleteNamedCplane(HWND dlg) { DeleteNamed(s_Cplanes, dlg); }

static INT_PTR NamedDlgProc(const NamedKind &k, HWND dlg, UINT msg, WPARAM wp) {
  if (msg == WM_INITDIALOG) {
    CenterWindow(dlg);
    RefreshNamedList(k, dlg);
    EnableWindow(GetDlgItem(dlg, NAMED_SAVE_ID), g_ActiveViewport != NULL);
    EnableWindow(GetDlgItem(dlg, NAMED_GET_ID), FALSE);
    EnableWindow(GetDlgItem(dlg, NAMED_RENAME_ID), FALSE);
    EnableWindow(GetDlgItem(dlg, NAMED_DELETE_ID), FALSE);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wp)) {
    // Both buttons just close the dialog: saves, renames and deletions have taken effect already,
    // so Cancel takes nothing back.
    case IDOK:
    case IDCANCEL:
      EndDialog(dlg, 1);
      return TRUE;
    case NAMED_LIST_ID:
      UpdateNamedViewButtons(dlg);
      // A double click acts like Get. Other notifications from the box only bring the buttons up
      // to date.
      if (HIWORD(wp) == LBN_DBLCLK && RestoreNamed(k, dlg)) EndDialog(dlg, 1);
      return TRUE;
    case NAMED_SAVE_ID:
      SaveNamed(k, dlg);
      return TRUE;
    case NAMED_GET_ID:
      if (RestoreNamed(k, dlg)) EndDialog(dlg, 1);
      return TRUE;
    case NAMED_RENAME_ID:
      RenameNamed(k, dlg);
      return TRUE;
    case NAMED_DELETE_ID:
      DeleteNamed(k, dlg);
      return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK NamedViewsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  return NamedDlgProc(s_Views, dlg, msg, wp);
}

INT_PTR CALLBACK NamedCplanesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  return NamedDlgProc(s_Cplanes, dlg, msg, wp);
}

// ---- The "Rename" dialog ----

struct RenameState {
  HWND owner;
  const char *initial;
  const char *title;
  char *result;
};
// The state of the open "Rename" dialog, through which its procedure and RenameDialog share data.
// It is null when none is open, and the procedure then handles nothing.
static RenameState *s_Rename;

// Places the dialog over the centre of its owner.
static void CentreOnOwner(HWND dlg, HWND owner) {
  RECT o, d;
  if (!owner || !GetWindowRect(owner, &o)) {
    CenterWindow(dlg);
    return;
  }
  GetWindowRect(dlg, &d);
  // Half of what the owner's width leaves over goes on each side. An owner from 100 to 500 and a
  // dialog 200 wide give x = (600 - 200) / 2 = 200, with 100 free left and right.
  const int x = (o.left + o.right - (d.right - d.left)) / 2, y = (o.top + o.bottom - (d.bottom - d.top)) / 2;
  SetWindowPos(dlg, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

static INT_PTR CALLBACK RenameDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  RenameState *s = s_Rename;
  if (!s) return FALSE;
  if (msg == WM_INITDIALOG) {
    CentreOnOwner(dlg, s->owner);
    if (s->initial) SetDlgItemTextA(dlg, RENAME_EDIT_ID, s->initial);
    if (s->title) SetWindowTextA(dlg, s->title);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wp) == IDOK) {
    const int len = GetWindowTextLengthA(GetDlgItem(dlg, RENAME_EDIT_ID));
    // The buffer is zeroed and longer than the text, so it is always terminated. An empty field
    // gives an empty string, not NULL, and callers receive that as a name.
    s->result = (char *)calloc((size_t)(len > 0 ? len : 0) + 2, 1);
    if (s->result) GetDlgItemTextA(dlg, RENAME_EDIT_ID, s->result, len + 1);
    // A failed allocation ends the dialog with 0, which the caller sees as a cancel.
    EndDialog(dlg, s->result != NULL);
    return TRUE;
  }
  if (LOWORD(wp) == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

// Returns a string the caller must free, or NULL when the user cancels or the dialog cannot be
// opened.
char *RenameDialog(HWND owner, const char *initial, const char *title) {
  RenameState state = {owner, initial, title, NULL};
  RenameState *outer = s_Rename;
  s_Rename = &state;
  const INT_PTR r = DialogBoxParamA(g_hInstance, "Rename", owner, RenameDlgProc, 0);
  // Putting back the previous pointer keeps an outer dialog working after a nested call, and stops
  // the static from pointing at a dead local.
  s_Rename = outer;
  if (r != 1) {
    free(state.result);
    return NULL;
  }
  return state.result;
}

// ---- Templates and commands ----

#define NAMED_BUTTON(text, id, y) {"BUTTON", text, id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 120, y, 50, 14}
static const PL_DIALOG_ITEM s_NamedItems[] = {
    {"LISTBOX", "", NAMED_LIST_ID, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_STANDARD, 7, 7, 105, 110},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 7, 50, 14},
    NAMED_BUTTON("Save", NAMED_SAVE_ID, 30), NAMED_BUTTON("Get", NAMED_GET_ID, 48),
    NAMED_BUTTON("Rename", NAMED_RENAME_ID, 66), NAMED_BUTTON("Delete", NAMED_DELETE_ID, 84)};
static const PL_DIALOG_ITEM s_RenameItems[] = {
    {"EDIT", "", RENAME_EDIT_ID, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 7, 7, 150, 12},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 30, 26, 45, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 90, 26, 45, 14}};
#define NAMED_STYLE (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)
// The first string of each entry is the name passed to DialogBoxParamA. The numbers 6 and 3 are
// the lengths of the item arrays and must change with them.
static const PL_DIALOG_TEMPLATE s_NamedDialogs[] = {
    {"NamedViews", NAMED_STYLE, 0, 0, 177, 124, "Named Views", "MS Sans Serif", 8, NULL, 6, s_NamedItems},
    {"NamedCplanes", NAMED_STYLE, 0, 0, 177, 124, "Named Construction Planes", "MS Sans Serif", 8, NULL, 6,
     s_NamedItems},
    {"Rename", NAMED_STYLE, 0, 0, 164, 47, "Rename", "MS Sans Serif", 8, NULL, 3, s_RenameItems}};

int32_t RegisterNamedViewDialogs(void) {
  for (const PL_DIALOG_TEMPLATE &t : s_NamedDialogs)
    if (!PlatformRegisterDialog(&t)) return 0;
  return 1;
}

int32_t NamedViewsCommand(void) {
  DialogBoxParamA(g_hInstance, "NamedViews", g_MainWindow, NamedViewsDlgProc, 0);
  return 1;
}

int32_t NamedCplanesCommand(void) {
  DialogBoxParamA(g_hInstance, "NamedCplanes", g_MainWindow, NamedCplanesDlgProc, 0);
  return 1;
}
