// toolbox.h: toolbox palettes: the toolbox and button records and the
// toolbox list, the picture strip, the toolbox windows (floating and
// docked) with their grid, hit tests, painting, docking drags and the
// docked strips of the main window's layout; and the workspace files that
// store every toolbox, with their commands.
#ifndef ZT_DISPLAY_TOOLBOX_H
#define ZT_DISPLAY_TOOLBOX_H

#include <stdint.h>

#include "display/dib.h"
#include "platform/platform.h"

// ---- Constants ----

// New toolboxes have cells of this size.
constexpr int32_t TOOLBOX_DEFAULT_CELL = 24;
// Every cell has a 2-pixel border on each side.
constexpr int32_t TOOLBOX_CELL_BORDER = 4;
// A docked toolbox keeps a grip strip this wide at its start.
constexpr int32_t TOOLBOX_GRIP = 8;
// The close and minimise boxes of a floating toolbox.
constexpr int32_t TOOLBOX_BOX_SIZE = 11;
// A drop this near an edge of the viewport frame docks there.
constexpr int32_t TOOLBOX_DOCK_DISTANCE = 30;
// The grey of a new, empty cell: RGB(190,190,190).
constexpr uint8_t TOOLBOX_CELL_GREY = 190;
// Bytes NewToolbox allocates for a name; a typed name holds at most 99.
constexpr int32_t TOOLBOX_NAME_SIZE = 255;
constexpr int32_t TOOLBOX_TYPED_NAME_MAX = 99;
constexpr int32_t TOOLBOX_NONAME_SIZE = 32;
// The work buffer of MakeUniqueToolboxName; longer names are cut to fit
// before the number is added.
constexpr int32_t TOOLBOX_UNIQUE_BUFFER = 5000;
// The first position of a new floating toolbox, and where it starts over.
constexpr int32_t TOOLBOX_FIRST_POSITION = 120;
constexpr int32_t TOOLBOX_RESTART_POSITION = 150;
// A press opens the linked cascade after it was held this long; quick help
// shows after the mouse rested this long on one button.
constexpr int32_t TOOLBOX_CASCADE_HOLD_MS = 400;
constexpr int32_t TOOLBOX_QUICK_HELP_MS = 900;
// Cells wider or higher than this are refused when read from a file.
constexpr int32_t TOOLBOX_MAX_CELL = 256;

// Dock sides.
enum {
  TOOLBOX_FLOATING = 0,
  TOOLBOX_LEFT = 1,
  TOOLBOX_RIGHT = 2,
  TOOLBOX_TOP = 3,
  TOOLBOX_BOTTOM = 4,
  TOOLBOX_CASCADE = 5,
};
// ToolboxHitTest results.
enum {
  TOOLBOX_HIT_CAPTION = 1,
  TOOLBOX_HIT_CLOSE = 2,
  TOOLBOX_HIT_MINIMIZE = 3,
  TOOLBOX_HIT_BUTTONS = 4,
  TOOLBOX_HIT_GRIP = 5,
  TOOLBOX_HIT_OUTSIDE = 6,
};
// Button flags.
constexpr int32_t TOOLBOX_FLOAT_TO_TOP = 1;

struct ToolboxRecord;

struct ToolboxButton {
  ToolboxButton *next;  // next in display order
  ToolboxButton *previous;
  char *linkedToolbox;  // owned; empty when none
  char *title;  // owned, the quick help
  char *spare;  // owned, kept and stored
  char *leftCommand;  // owned
  char *rightCommand;  // owned
  ToolboxRecord *toolbox;
  int32_t cell;  // index into the owner's strip
  int32_t up;  // 1 drawn raised, 0 pressed
  int32_t flags;  // TOOLBOX_FLOAT_TO_TOP
};

struct ToolboxRecord {
  ToolboxRecord *previous;
  ToolboxRecord *next;
  char *name;  // owned; unique without regard to case
  ToolboxButton *buttons;  // the LAST button in display order
  HBITMAP stripBitmap;  // device bitmap of the strip, or null
  int32_t cellCount;
  DIBHeader *strip;  // owned 24-bit DIB, cells side by side, or null
  int32_t cellWidth, cellHeight;
  int32_t rows, columns;
  int32_t modified;
  int32_t minimized;
  int32_t dockSide;
  int32_t dockOrder;
  RECT floatingRect;
  int32_t floatingRows, floatingColumns;
  HWND window;  // window word 0 holds the record
  int32_t savedVisible;
  int32_t cascadeOpen;
};

extern ToolboxRecord *g_FirstToolbox;
extern int32_t g_NextDockOrder;
// The caption height of floating toolboxes (set by InitToolboxModule).
extern int32_t g_ToolboxCaptionHeight;
// The class names, formatted with the instance handle.
extern char g_ToolboxClassName[];

// ---- Module ----

// Registers the toolbox class and makes the module's resources.  Returns
// 1; 0 when the class cannot be registered.
int32_t InitToolboxModule(void);
// Destroys every toolbox, deletes the resources and unregisters the class.
void FreeToolboxResources(void);

// ---- The list and the records ----

// A new hidden floating toolbox at the head of the list, named by
// MakeNonameToolboxName; null when memory or the window fails.
ToolboxRecord *NewToolbox(void);
// The first toolbox of that name (without regard to case), or null.
ToolboxRecord *FindToolbox(const char *name);
int32_t ToolboxNameInUse(const char *name);
int32_t ToolboxCount(void);
int32_t ToolboxButtonCount(const ToolboxRecord *t);
void LinkToolbox(ToolboxRecord *t);
void UnlinkToolbox(ToolboxRecord *t);
// Destroys every toolbox window; each destruction frees its record.
void DestroyAllToolboxes(void);
// Frees the buttons, the strip, the name and the record (the window is not
// destroyed; its word 0 is cleared).  Null does nothing.
void FreeToolbox(ToolboxRecord *t);
// 1 when any toolbox changed since it was last written or read.
int32_t IsWorkspaceModified(void);
void EnableToolboxWindows(int32_t enable);
void InvalidateToolboxes(void);
void RedrawToolboxes(void);
void UpdateToolboxWindows(void);

// ---- Names ----

// The first free "noname%2.2d" (0..99), else "noname%3.3d" (101..999),
// else "noname", into buffer (at least TOOLBOX_NONAME_SIZE bytes).
void MakeNonameToolboxName(char *buffer);
// Renames the toolbox to its name (cut to fit the work buffer) followed by
// the first free number "%3.3d" from 1.  Returns 1; 0 when memory fails.
int32_t MakeUniqueToolboxName(ToolboxRecord *t);
// Gives the toolbox a copy of the name and sets its window text.  1; 0 when
// memory fails (the old name stays).
int32_t SetToolboxName(ToolboxRecord *t, const char *name);

// ---- Buttons and the strip ----

ToolboxButton *ToolboxButtonListTail(const ToolboxRecord *t);
// The button of display index i, null when out of range.
ToolboxButton *ToolboxButtonAt(const ToolboxRecord *t, int32_t index);
// The button's display index, -1 when absent.
int32_t ToolboxButtonIndex(const ToolboxButton *b);
// A zeroed button (up = 1) at the end of the display order, texts null;
// marks the toolbox modified.  Null when memory fails.
ToolboxButton *NewToolboxButton(ToolboxRecord *t);
// NewToolboxButton with five empty texts and a new strip cell.  Null when
// memory fails (nothing is added).
ToolboxButton *AddToolboxButton(ToolboxRecord *t);
// Unlinks and frees the button and its texts.
void FreeToolboxButton(ToolboxButton *b);
// The new cell's index (the old cell count), the strip one cell wider in
// grey; -1 when memory fails (the strip stays).
int32_t AddStripCell(ToolboxRecord *t);
// A new one-cell 24-bit DIB of the button's picture; null for a null
// button, a toolbox without strip, or on memory failure.
DIBHeader *CopyButtonCellBitmap(const ToolboxButton *b);
// Puts a 24-bit DIB of any size into the button's cell: grey around a
// smaller picture, which is centred; the middle of a larger one.
void SetButtonCellBitmap(ToolboxButton *b, const DIBHeader *dib);
// A new button equal to b with copies of its texts (not linked into any
// list); null when memory fails.
ToolboxButton *CopyToolboxButton(const ToolboxButton *b);
// A copy of source (up, a new cell holding source's picture) in t just
// before `before`, or at the end when that is null; null on memory failure.
ToolboxButton *InsertButtonCopy(ToolboxRecord *t, ToolboxButton *before, const ToolboxButton *source);
// The target takes copies of the source's title, spare text and commands
// and its picture (its link stays).  Returns 1; 0 when memory fails (the
// target unchanged).
int32_t ReplaceButtonContents(ToolboxButton *target, const ToolboxButton *source);
// Makes the strip hold exactly one cell per button (the last button in
// display order gets cell 0).  Returns 1; 0 when memory fails.
int32_t PackToolboxStrip(ToolboxRecord *t);
// Remakes the device bitmap of the strip.
void RebuildToolboxBitmap(ToolboxRecord *t);

// ---- Geometry ----

int32_t ToolboxFrameWidth(const ToolboxRecord *t);
int32_t ToolboxFrameHeight(const ToolboxRecord *t);
// Rows and columns for a window width (never below 1), and the window size
// that fits them.
void ComputeToolboxGrid(ToolboxRecord *t, int32_t width, int32_t height, int32_t *windowWidth,
                        int32_t *windowHeight);
void FitToolboxWindow(ToolboxRecord *t);
// The client rectangle of cell index (nothing for a negative index).
void ToolboxButtonRect(const ToolboxRecord *t, int32_t index, RECT *r);
// TOOLBOX_HIT_ of a client point.
int32_t ToolboxHitTest(const ToolboxRecord *t, int32_t x, int32_t y);
// The display index under a client point, -1 in the caption or grip.
int32_t ButtonIndexAt(const ToolboxRecord *t, int32_t x, int32_t y);

// ---- Windows, docking and the layout ----

// Recreate the window docked (a child of the main window) or floating.
void DockToolboxWindow(ToolboxRecord *t);
void FloatToolboxWindow(ToolboxRecord *t);
// Takes the docked toolboxes' strips off the main window's client
// rectangle r, placing each visible docked toolbox in rising dock order.
void LayoutToolboxStrips(RECT *r);
// The dock side for a screen point (1 left, 2 top, 3 right, 4 bottom, as
// the drag's result; 0 none) against the viewport frame; 0 when suppressed.
int32_t DockSideAt(POINT p, int32_t suppressed);
// The modal drag of a toolbox by its caption or grip.
void DragToolboxWindow(ToolboxRecord *t, int32_t forceFloat);
void PaintToolbox(ToolboxRecord *t);

// ---- Presses, cascades and quick help ----

// Tracks a press (1 left, 2 right) that began at the client point on a
// button until its release, then queues the command of the button under
// the cursor; a linked button opens its cascade (at once for a left press
// without a left command, after a hold, or on the other button).
void PressToolboxButton(ToolboxRecord *t, int32_t which, int32_t x, int32_t y);
// Shows the button's linked toolbox as a cascade beside the button and
// lets the user pick in it; nothing when the link names no toolbox, the
// toolbox is open as a cascade already, or it is the button's own.
void OpenCascadeToolbox(ToolboxButton *b);
// 1 when the hold time passed with the mouse on the button, 0 as soon as
// anything else happened (the message stays queued).
int32_t WaitForCascadeHold(ToolboxButton *b);
LRESULT CALLBACK CascadeWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
// On a mouse move over a button: the title as quick help once the mouse
// rested on it, following the mouse over the buttons; nothing while the
// command queue holds text.
void TrackQuickHelp(ToolboxButton *b);
// The quick-help window with the text at the screen point; an empty or
// null text hides it.
void ShowQuickHelp(const char *text, int32_t x, int32_t y);
void HideQuickHelp(void);
LRESULT CALLBACK QuickHelpWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK ToolboxWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

// ---- Editing: the dialogs and button drags ----

#define TOOLBOXES_DIALOG "Toolboxes"
#define RENAME_TOOLBOX_DIALOG "renametoolbox"
#define BUTTON_SIZE_DIALOG "EditToolbox"
#define IMPORT_TOOLBOX_DIALOG "importtoolbox"
#define EDIT_BUTTON_DIALOG "EditButton"
enum {
  TOOLBOXES_LIST = 101,
  TOOLBOXES_OPEN = 102,
  TOOLBOXES_CLOSE = 103,
  TOOLBOXES_NEW = 104,
  TOOLBOXES_NEW_BUTTON = 105,
  TOOLBOXES_BUTTON_SIZE = 106,
  TOOLBOXES_IMPORT = 107,
  TOOLBOXES_RENAME = 108,
  TOOLBOXES_DELETE = 109,
};
enum {
  EDITBUTTON_TITLE = 101,
  EDITBUTTON_LEFT = 103,
  EDITBUTTON_RIGHT = 104,
  EDITBUTTON_PICTURE = 105,
  EDITBUTTON_EDIT_BITMAP = 106,
  EDITBUTTON_LINK_LABEL = 107,
  EDITBUTTON_LINK = 108,
  EDITBUTTON_FLOAT = 109,
};
// DragToolboxButton modes.
enum { TOOLBOX_DRAG_COPY = 0, TOOLBOX_DRAG_MOVE = 1, TOOLBOX_DRAG_LINK = 2 };

// Registers the five dialog templates: 1, 0 when memory fails.
int32_t RegisterToolboxDialogs(void);
// The character height of a font on the display.
int32_t FontHeight(HFONT font);
// 1 when the window is of the toolbox class.
int32_t IsToolboxWindow(HWND w);
// Command "toolbox": the Toolboxes dialog over the main window.  Returns 1.
int32_t CmdToolboxes(void);
INT_PTR CALLBACK ToolboxesDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
void UpdateToolboxesDlgButtons(HWND dlg);
// The "check" mark at the item's left when the toolbox's window is visible.
void DrawToolboxCheckMark(HDC dc, const ToolboxRecord *t, const RECT *r);
// The rename dialog's parameter is the toolbox; it ends with 1 renamed.
INT_PTR CALLBACK RenameToolboxDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// Renames the toolbox and every link to it.  1; 0 when memory fails.
int32_t RenameToolbox(ToolboxRecord *t, const char *name);
INT_PTR CALLBACK ButtonSizeDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
// New cell size w x h, each button's picture centred or cropped into its
// cell.  1; 0 when memory fails (nothing changes).
int32_t SetToolboxButtonSize(ToolboxRecord *t, int32_t w, int32_t h);
// The open dialog for a workspace file; nonzero when one was chosen.
int32_t ChooseWorkspaceFile(HWND owner, char *path, char *title, int32_t pathSize, int32_t titleSize,
                            const char *dialogTitle);
// Imports toolboxes picked from a workspace file.  1; 0 when cancelled.
int32_t CmdImportToolbox(HWND owner);
INT_PTR CALLBACK ImportToolboxDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
int32_t ImportListCallback(ToolboxRecord *t);
int32_t ImportToolboxCallback(ToolboxRecord *t);
// The Edit Command Button dialog on the button (parameter); Cancel puts
// back the strip as it was.
INT_PTR CALLBACK EditButtonDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
int32_t EditToolboxButton(ToolboxButton *b);
// Drags the button under the client point: TOOLBOX_DRAG_COPY, _MOVE or
// _LINK, dropped on a toolbox's buttons or (a move) outside to delete.
void DragToolboxButton(ToolboxRecord *t, int32_t x, int32_t y, int32_t mode);

// ---- The button bitmap editor ----

#define EDIT_BITMAP_DIALOG "EditBitmap"
enum {
  BITMAP_EDITOR_PREVIEW = 101,
  BITMAP_EDITOR_PREVIOUS = 901,
  BITMAP_EDITOR_NEXT = 902,
  // Menu commands.
  BITMAP_EDITOR_IMPORT = 101,
  BITMAP_EDITOR_EXPORT = 102,
  BITMAP_EDITOR_COPY = 201,
  BITMAP_EDITOR_CLEAR = 202,
  BITMAP_EDITOR_PASTE = 203,
  BITMAP_EDITOR_UNDO = 204,
  BITMAP_EDITOR_GRAB = 205,
  BITMAP_EDITOR_ZOOM_IN = 301,
  BITMAP_EDITOR_ZOOM_OUT = 302,
};
enum { BITMAP_TOOL_PEN = 0, BITMAP_TOOL_FILL = 1, BITMAP_TOOL_LINE = 2 };
constexpr int32_t BITMAP_EDITOR_FIRST_ZOOM = 15;

// The editor's state; the zoom and the two colours (indices into the VGA
// palette) last from one use of the dialog to the next.
struct BitmapEditorState {
  ToolboxButton *button;
  ToolboxRecord *toolbox;
  int32_t zoom;
  int32_t leftColor, rightColor;
  int32_t tool;
  DIBHeader *undo;  // the cell before the last change, or null
  int32_t tracking;
  POINT lineStart, lineEnd;
};
extern BitmapEditorState g_BitmapEditor;

// The editor's three window classes, tool pictures, menu and dialog
// template: 1, or 0 when one cannot be registered.
int32_t RegisterBitmapEditorClasses(void);
void UnregisterBitmapEditorClasses(void);
// The Edit Bitmap dialog on the button (parameter).
INT_PTR CALLBACK EditBitmapDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK BmpEditWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK BmpPaletteWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK BmpToolWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
void LayoutEditBitmapDialog(void);
void CreatePaletteBrushes(void);
// Deletes the brushes and drops the undo picture.
void FreeBitmapEditorState(void);
// The zoom after Zoom In (2 more, held so that the canvas fits the screen)
// and after Zoom Out (2 less, never below 2).
int32_t EditBitmapZoomIn(int32_t zoom);
int32_t EditBitmapZoomOut(int32_t zoom);
// A menu command of the open editor.
void EditBitmapCommand(int32_t id);
// A new 24-bit DIB of one cell copied from the screen where the user
// clicks; null when the grab ends otherwise.
DIBHeader *GrabScreenArea(void);
void DrawGrabFrame(int32_t x, int32_t y);

// ---- Workspace files ----

// The magic of a workspace file, with its zero byte.
#define WORKSPACE_MAGIC "ws3"
constexpr int32_t WORKSPACE_HEADER_BYTES = 8;
constexpr int32_t WORKSPACE_BLOCK_BYTES = 56;
// "_nows_" in [Stuff] Workspace means no workspace.
#define WORKSPACE_NONE "_nows_"
constexpr int32_t WORKSPACE_PATH_SIZE = 2500;
extern char g_WorkspacePath[WORKSPACE_PATH_SIZE];

typedef int32_t (*WorkspaceCallback)(ToolboxRecord *t);
// Writes every toolbox to path through a temporary file renamed on
// success.  Returns 1; 0 when a write fails (the old file stays).
int32_t SaveWorkspace(const char *path);
// Reads the file, handing each complete toolbox (not in the list) to the
// callback.  Returns 1 when the file is a workspace (even when reading
// stopped early); 0 after "Cannot open file" or "Unknown file format".
int32_t ReadWorkspace(const char *path, WorkspaceCallback callback);
// Replaces every toolbox by those of the file.  Returns 1; 0 (the old
// toolboxes kept) when the file cannot be opened or is not a workspace.
int32_t OpenWorkspace(const char *path);
int32_t AddLoadedToolbox(ToolboxRecord *t);
// Commands "OpenWS", "SaveWS" and "SaveWSAs": 1 done, 0 cancelled.
int32_t OpenWorkspaceCommand(void);
int32_t SaveWorkspaceCommand(void);
int32_t SaveWorkspaceAsCommand(void);
// Start-up: opens the workspace of [Stuff] Workspace when there is one.
void RestoreWorkspace(void);
// The main window's close: saves the current workspace and remembers it.
void SaveWorkspaceSetting(void);

#endif
