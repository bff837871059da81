// named_views.h: views and construction planes stored under names, the
// two lists the model owns, their dialogs with Save, Get, Rename and Delete,
// and the small "Rename" dialog that asks for a name.  Names are unique in
// a list, compared without regard to case.
#ifndef ZT_DISPLAY_NAMED_VIEWS_H
#define ZT_DISPLAY_NAMED_VIEWS_H

#include <stdint.h>

#include "display/viewport.h"
#include "platform/platform.h"
#include "shell/list.h"

struct NamedViewRecord {
  char *name;  // owned
  ViewRecord view;
  PlaneFrame cplane;
  double gridSpacing;
  int32_t gridSections;
  int32_t gridThickEvery;
  int32_t showGrid, showAxes, showAxesIcon;
};

struct NamedCplaneRecord {
  char *name;  // owned
  PlaneFrame cplane;
  double gridSpacing;
  int32_t gridSections;
  int32_t gridThickEvery;
};

// Lists of NamedViewRecord and NamedCplaneRecord.
extern List g_NamedViews;
extern List g_NamedCplanes;
constexpr int32_t NAMED_LIST_GROWTH = 10;

// Dialog items of "NamedViews" and "NamedCplanes".
constexpr int32_t NAMED_LIST_ID = 101;
constexpr int32_t NAMED_SAVE_ID = 102;
constexpr int32_t NAMED_GET_ID = 103;
constexpr int32_t NAMED_RENAME_ID = 104;
constexpr int32_t NAMED_DELETE_ID = 105;
constexpr int32_t RENAME_EDIT_ID = 101;

// Start-up: both lists empty with growth NAMED_LIST_GROWTH.
void InitNamedLists(void);
// Frees every record's name and empties both lists (shutdown, new model).
void ClearNamedLists(void);
// Registers "NamedViews", "NamedCplanes" and "Rename".  Returns 1; 0 when
// memory fails.
int32_t RegisterNamedViewDialogs(void);

// The index of the record of that name (any case), -1 when none.
int32_t FindNamedView(const char *name);
int32_t FindNamedCplane(const char *name);
// The record whose name the dialog's list box has selected; -1 when none
// is selected or memory fails.
int32_t SelectedNamedView(HWND dlg);
int32_t SelectedNamedCplane(HWND dlg);
// Refills the list box from the list.
void RefreshNamedViewList(HWND dlg);
void RefreshNamedCplaneList(HWND dlg);
// "Rename" and "Delete" need a selection, "Save" an active viewport, "Get"
// both.
void UpdateNamedViewButtons(HWND dlg);
// Asks for a name (overwriting an existing one only on Yes) and appends a
// record of the active viewport.  Nothing without an active viewport, on
// Cancel, on No, or when memory fails.
void SaveNamedView(HWND dlg);
void SaveNamedCplane(HWND dlg);
// Puts the selected record into the active viewport without a view-undo
// entry (a view also sets the title and switches), rebuilds and redraws.
// Returns 1; 0 without an active viewport or a selection.
int32_t RestoreNamedView(HWND dlg);
int32_t RestoreNamedCplane(HWND dlg);
// Asks for a new name for the selected record; one in use (its own, in
// any case, included) shows "There is already a view with that name." (a
// cplane: "... cplane ...") and changes nothing.
void RenameNamedView(HWND dlg);
void RenameNamedCplane(HWND dlg);
void DeleteNamedView(HWND dlg);
void DeleteNamedCplane(HWND dlg);
INT_PTR CALLBACK NamedViewsDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK NamedCplanesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);

// The modal "Rename" dialog centred on owner with the initial text (or
// none) and title.  Returns the typed name on the heap (caller frees); null
// on Cancel or when memory fails.
char *RenameDialog(HWND owner, const char *initial, const char *title);

// Commands "NamedViews"/"NamedView" and "NamedCplanes"/"NamedCplane": the
// dialog; 1.
int32_t NamedViewsCommand(void);
int32_t NamedCplanesCommand(void);

#endif
