// layer_dialog.h: the Edit Layers dialog of the command "Layer": a table
// of the layers (Name, Show, Pick, Color) in the grid control on a working
// copy that OK makes the layer table, with New, Delete and Set Current.
// Deleting a layer that existed before the dialog acts on the real table
// and the model at once.
#ifndef ZT_DISPLAY_LAYER_DIALOG_H
#define ZT_DISPLAY_LAYER_DIALOG_H

#include <stdint.h>

#include "platform/grid.h"
#include "platform/platform.h"
#include "shell/list.h"

#define LAYER_DIALOG_NAME "LAYER"
// The dialog's items.
#define LAYER_TABLE_ID 101
#define LAYER_COLUMN_HEADING_ID 102
#define LAYER_ROW_HEADING_ID 103
#define LAYER_NEW_ID 104
#define LAYER_DELETE_ID 105
#define LAYER_SET_CURRENT_ID 106
#define LAYER_CURRENT_NAME_ID 107
// The table's columns and their widths in pixels.
#define LAYER_COLUMN_NAME 0
#define LAYER_COLUMN_SHOW 1
#define LAYER_COLUMN_PICK 2
#define LAYER_COLUMN_COLOR 3
#define LAYER_COLUMNS 4
// The most characters typed into a name, the working copy's growth, and
// the shade of the current row's heading.
#define LAYER_NAME_TYPED_MAX 47
#define LAYER_WORK_GROWTH 100

// The working copy of the layer table (LayerRecords) and the working
// current layer, alive while the dialog is.
extern List g_LayerWork;
extern int32_t g_LayerWorkCurrent;

// Registers the "LAYER" dialog template.  Returns 1; 0 when memory fails.
int32_t RegisterLayerEditDialog(void);
// Command "Layer": the modal dialog over the main window.  Returns 1 with
// OK (the working copy becomes the layer table, the model is marked
// changed and redrawn), 0 with Cancel, Escape, or when the working copy or
// the dialog cannot be made.
int32_t LayerDialog(void);
// The two halves of LayerDialog around the dialog itself: the working copy
// made from the table (1; 0 after "Error - out of memory ..." when it
// cannot be), and the end with OK (ok 1) or Cancel (0).
int32_t BeginLayerDialog(void);
void EndLayerDialog(int32_t ok);
INT_PTR CALLBACK LayerDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// The Delete button on row r: refuses the current layer ("Can't delete
// the current layer.") and the last one ("Can't delete the last layer.");
// a layer added in the dialog leaves the working copy only; an existing
// one leaves the real table too, after its objects are freed for good
// (asked first) and the undo and redo stacks are cleared when only undo
// holds objects on it.  Objects on later layers move down one.
void DeleteLayerFromDialog(HWND dlg, int32_t row);

#endif
