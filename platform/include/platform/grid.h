// The grid control of the platform (window class "DUNUG3220", cell editor
// class "DUN_Edit"): a table of cells whose texts its owner supplies, with
// optional column- and row-heading grids, check-box and owner-drawn cells
// and an in-place editor.  It is not a data store: every cell is asked for
// when it is drawn.
#ifndef PLATFORM_GRID_H
#define PLATFORM_GRID_H

#include "platform/platform.h"

#define UG_TABLE_CLASS "DUNUG3220"
#define UG_EDIT_CLASS "DUN_Edit"

// Messages the owner sends to a table (WM_USER + n).
#define UGM_SETROWCOUNT (WM_USER + 110)   // lParam: the number of rows
#define UGM_SETCOLWIDTH (WM_USER + 112)   // wParam column, lParam pixels
#define UGM_SETCURROW (WM_USER + 113)     // lParam: the row made current
#define UGM_SETCURCOL (WM_USER + 114)     // wParam: the column made current
#define UGM_GETCURROW (WM_USER + 115)     // the current row, -1 when none
#define UGM_SETCOLLINES (WM_USER + 140)   // wParam 0: no lines between columns
#define UGM_GETNOTIFY (WM_USER + 141)     // the address of the UG_NOTIFY record
#define UGM_SETROWHEIGHT (WM_USER + 144)  // wParam: row height in pixels (at least 1)
#define UGM_GETROWHEIGHT (WM_USER + 154)  // the row height in pixels
#define UGM_STRETCHLAST (WM_USER + 155)   // wParam 1: the last column reaches the right edge
#define UGM_REDRAWCELL (WM_USER + 161)    // wParam column, lParam row

// Notifications: WM_COMMAND to the grid's parent with the grid's id in the
// low word of wParam (the code in the high word) and the grid in lParam;
// the table's UG_NOTIFY record holds the details, also for its headings.
#define UGN_GETCELL (WM_USER + 120)       // fill the record for column, row
#define UGN_CURRENTMOVED (WM_USER + 121)  // the table's current cell moved
#define UGN_KEY (WM_USER + 124)           // key: a character, or -virtual key
#define UGN_CLICK (WM_USER + 126)         // left button on a cell; press 1 down, 0 up
#define UGN_ENTER (WM_USER + 129)         // Enter on the current cell
#define UGN_RCLICK (WM_USER + 130)        // right button on a cell; press as UGN_CLICK
#define UGN_HEADINGFOCUS (WM_USER + 131)  // a heading took the focus
#define UGN_EDITKEY (WM_USER + 150)       // key in the cell editor (UG_EDITKEY_)
#define UGN_EDITDONE (WM_USER + 152)      // the editor closed; its text is in the record

#define UG_EDITKEY_ENTER 1
#define UG_EDITKEY_UP 4
#define UG_EDITKEY_DOWN 5
#define UG_EDITKEY_ESCAPE 8

// Cell flags the owner sets at UGN_GETCELL.
#define UG_CELL_CHECKED 4    // a check box with a cross
#define UG_CELL_UNCHECKED 8  // an empty check box
// Alignment bits: centred across, centred down (text is always centred
// down; 0 is left).
#define UG_ALIGN_HCENTER 2
#define UG_ALIGN_VCENTER 4
#define UG_ALIGN_CENTER (UG_ALIGN_HCENTER | UG_ALIGN_VCENTER)

#define UG_TEXT_BUFFER_SIZE 1028
// The most characters the editor lets the user type into a cell (its
// starting text may be longer and is kept whole).
#define UG_EDIT_TYPED_MAX 249

// The record a table shares with its owner.  Before each notification the
// grid fills code, column and row (and key, press, or the editor's text);
// for UGN_GETCELL also the defaults the owner may change: text colour,
// background colour, alignment, an empty text, no cell flags, ownerDrawn
// 0, and the device context and cell rectangle of the drawing.  An owner
// that draws the cell itself sets ownerDrawn to 1.
typedef struct UG_NOTIFY {
  int32_t code;
  int32_t key;
  int32_t press;
  int32_t column;
  int32_t row;
  COLORREF textColor;
  COLORREF backColor;
  int32_t align;
  char *text;  // points at textBuffer
  int32_t cellFlags;
  int32_t reserved;
  int32_t ownerDrawn;
  HDC dc;
  RECT cell;
  char textBuffer[UG_TEXT_BUFFER_SIZE];
} UG_NOTIFY;

// Registers the two window classes (again: nothing).  TRUE; FALSE when
// they cannot be registered.
BOOL TB_InitTable(HINSTANCE instance);
// Makes the grid a table of rows by columns (widths: one per column, or
// NULL for equal widths) and the two grids (either may be NULL) its column
// and row headings.  options and reserved are not used.  The current cell
// becomes 0, 0 (none without rows).  FALSE for a window that is not a
// grid, negative counts, or when memory fails (the table keeps its shape).
BOOL TB_SetupTable(HWND table, HWND column_heading, HWND row_heading, int rows, int columns,
                   const int *widths, int options, int reserved);
// Redraws the table and its headings (after a change of rows).  FALSE for
// a window that is not a grid.
BOOL TB_RedrawTable(HWND table);
// Places a heading beside the table in the table's parent: which 0 puts
// the column heading above it, 1 the row heading to its left, gap pixels
// away, as wide (tall) as the table.  FALSE without such a heading.
BOOL TB_FitHeadingToTable(HWND table, int which, int gap);
// Opens the cell editor on the current cell with the text; the mask has
// one letter per character that may be typed ("a": any character), so its
// length (at most UG_EDIT_TYPED_MAX) bounds the text typed.  flags and
// reserved are not used.  An editor already open is closed first
// (UGN_EDITDONE).  FALSE without a current cell or when the editor cannot
// be made.
BOOL TB_StartEdit(HWND table, const char *text, const char *mask, int flags, int reserved);
// Closes the editor: its text goes into the record (cut to the buffer) and
// UGN_EDITDONE is sent with the edited cell's column and row.  FALSE when
// no editor is open.
BOOL TB_EndEdit(HWND table);
// The class and window style of the editor windows to come.  FALSE for a
// window that is not a grid or an unregistered class.
BOOL TB_SetEditClassEx(HWND table, const char *class_name, DWORD style);

#endif
