// The platform layer: windows, the message queue, software GDI with FreeType
// text, dialogs and controls, menus, the clipboard, profile strings and bitmap
// files, under the Win32 names and with their documented behaviour.
#ifndef PLATFORM_PLATFORM_H
#define PLATFORM_PLATFORM_H

#include <stddef.h>
#include <stdint.h>

// ---------------------------------------------------------------------------
// How a program uses this layer
//
// Entry point.  A program defines
//     int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show);
// and links the target `platform_main` (besides `platform`).  Its `main`
// starts the backend (X11 when DISPLAY is set and ZT_BACKEND is not
// "headless", headless otherwise), joins argv[1..] with blanks into the
// command line, calls WinMain (instance, NULL, command line, SW_SHOWDEFAULT)
// and returns its result.  Tests call PlatformStart/PlatformStop themselves.
//
// Resources in code.  Dialog templates, menus, bitmaps, icons and cursors are
// registered by name (or MAKEINTRESOURCE number) before use:
//     static const PL_DIALOG_ITEM items[] = {
//       {"STATIC", "Name:", 100, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 40, 10},
//       {"EDIT", "", 101, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, 50, 6, 90, 12},
//       {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 30, 30, 40, 14}};
//     static const PL_DIALOG_TEMPLATE dlg = {"NAMEDLG", DS_MODALFRAME | WS_POPUP |
//       WS_CAPTION | WS_SYSMENU, 0, 0, 150, 52, "Name", "MS Sans Serif", 8, NULL, 3, items};
//     PlatformRegisterDialog(&dlg);   ... DialogBoxParam(inst, "NAMEDLG", owner, Proc, 0);
// Coordinates are dialog units (x * base width / 4, y * base height / 8 of
// the template's font).  Menus are PL_MENU_ITEM lists (MF_POPUP opens a
// nested list, MF_END closes the current one), registered with
// PlatformRegisterMenu and loaded with LoadMenu.
//
// Environment.
//   ZT_BACKEND=headless  forces the headless backend.
//   ZT_CONSOLE_LOG=FILE  appends every text given to PlatformConsoleText.
//   ZT_CHILD_SCRIPT=FILE, ZT_CHILD_CONSOLE_LOG=FILE  (tests only) a program
//                        started with WinExec never inherits ZT_SCRIPT or
//                        ZT_CONSOLE_LOG; these give it its own instead.
//   ZT_SCRIPT=FILE       input events, one per line, one delivered each time
//                        the program waits for input (WaitMessage, or
//                        GetMessage with only timers pending):
//     type TEXT | enter | key [Ctrl+][Shift+][Alt+]NAME
//     click [left|right] WINDOW X Y | move WINDOW X Y
//     drag [left|right] WINDOW X0 Y0 X1 Y1   (a straight drag in small steps)
//     press [left|right] WINDOW X Y | release [left|right] WINDOW X Y
//                          (one button alone, so that move and key lines can
//                          come between: curved strokes, keys mid-stroke)
//     keydown NAME | keyup NAME   (a key held across lines: Ctrl, Shift, Alt
//                          or a key name)
//     answer yes|no|cancel|ok|TEXT | snap FILE.png [WINDOW] | wait MS | quit
//   WINDOW is a window title ("main" is the main window; "screen" the whole
//   screen, in screen pixels, its snap showing every top-level window in
//   place), X Y client pixels
//   (negative Y reaches a menu bar); an open popup menu is titled with the
//   text of the item that opened it ("&File").
//   Lines starting with '#' and blank lines are skipped.  A bad line or an
//   unknown title prints "ZT_SCRIPT line N: ..." to stderr and exits with 3.
// Headless: console text goes to stdout; each stdin line is typed into the
// focused window followed by Enter; message boxes and file dialogs print
// their question and read the next line; end of input closes the main window.
//
// End-to-end tests (CMake, after include(ZtEndToEnd)):
//     zt_add_e2e_test(NAME n PROGRAM target SCRIPT file.txt
//                     [LOG golden.log] [SNAPS a.png b.png ...] [XVFB])
// runs the program headless (or under Xvfb) in a fresh temporary folder with
// ZT_SCRIPT and ZT_CONSOLE_LOG, checks the exit status 0, and compares the
// log and each snap (named as in the script) with the golden files in
// tests/data, pixel for pixel; a mismatch keeps <snap>.diff.png.
// ---------------------------------------------------------------------------

#define WINAPI
#define CALLBACK
#define APIENTRY
#define FAR
#define NEAR
#define CONST const

typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;
typedef const void *LPCVOID;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef BOOL *LPBOOL;
typedef DWORD *LPDWORD;
typedef LONG *LPLONG;

// Handles are opaque and pointer-sized.  Window handles are checked on every
// use: a destroyed window's handle is refused, never dereferenced.
typedef struct HWND__ *HWND;
typedef struct HDC__ *HDC;
typedef struct HGDIOBJ__ *HGDIOBJ;
typedef HGDIOBJ HPEN, HBRUSH, HFONT, HBITMAP, HPALETTE, HRGN;
typedef struct HMENU__ *HMENU;
typedef struct HINSTANCE__ *HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HCURSOR__ *HCURSOR;
typedef HCURSOR HICON;
typedef void *HANDLE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAKEWORD(a, b) ((WORD)(((BYTE)((a)&0xff)) | ((WORD)((BYTE)((b)&0xff))) << 8))
#define MAKELONG(a, b) ((LONG)(((WORD)((a)&0xffff)) | ((DWORD)((WORD)((b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#define MAKEINTRESOURCE(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define PALETTERGB(r, g, b) (0x02000000 | RGB(r, g, b))
#define PALETTEINDEX(i) ((COLORREF)(0x01000000 | (DWORD)(WORD)(i)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

typedef struct tagPOINT { LONG x, y; } POINT, *LPPOINT;
typedef struct tagSIZE { LONG cx, cy; } SIZE, *LPSIZE;
typedef struct tagRECT { LONG left, top, right, bottom; } RECT, *LPRECT;
typedef const RECT *LPCRECT;
typedef struct tagPOINTS { SHORT x, y; } POINTS;

typedef LRESULT(CALLBACK *WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK *DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void(CALLBACK *TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);
typedef UINT_PTR(CALLBACK *LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

// ---------------------------------------------------------------------------
// Messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_PAINTICON 0x0026
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_QUERYDRAGICON 0x0037
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0108
#define WM_INITDIALOG 0x0110
#define WM_NOTIFY 0x004E
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_SYSTIMER 0x0118
#define WM_MENUSELECT 0x011F
#define WM_ENTERIDLE 0x0121
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSTATIC 0x0138
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_MOUSELAST 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_CAPTURECHANGED 0x0215
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_QUERYNEWPALETTE 0x030F
#define WM_PALETTEISCHANGING 0x0310
#define WM_PALETTECHANGED 0x0311
#define WM_USER 0x0400

// WM_ACTIVATE
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
// WM_MOUSEACTIVATE results
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4
// WM_SIZE
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
// WM_SYSCOMMAND
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_RESTORE 0xF120
// WM_NCHITTEST results
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTBOTTOM 15
#define HTBORDER 18
#define HTCLOSE 20
// Mouse key flags in wParam
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// ---------------------------------------------------------------------------
// Window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_CLIENTEDGE 0x00000200L
// Class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
// Dialog styles
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L
// Button styles and messages
#define BS_PUSHBUTTON 0x0L
#define BS_DEFPUSHBUTTON 0x1L
#define BS_CHECKBOX 0x2L
#define BS_AUTOCHECKBOX 0x3L
#define BS_RADIOBUTTON 0x4L
#define BS_3STATE 0x5L
#define BS_AUTO3STATE 0x6L
#define BS_GROUPBOX 0x7L
#define BS_AUTORADIOBUTTON 0x9L
#define BS_OWNERDRAW 0xBL
#define BS_TYPEMASK 0xFL
#define BS_LEFTTEXT 0x20L
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_CLICKED 0
#define BN_DOUBLECLICKED 5
// Edit styles, messages and notifications
#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_READONLY 0x0800L
#define ES_WANTRETURN 0x1000L
#define ES_NUMBER 0x2000L
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETREADONLY 0x00CF
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
// List box styles, messages, notifications
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_NOINTEGRALHEIGHT 0x0100L
#define LBS_WANTKEYBOARDINPUT 0x0400L
// Extended selection: a click takes the item alone, Ctrl+click toggles it,
// Shift+click selects the range from the last click.
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_STANDARD (LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_SELECTSTRING 0x018C
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRING 0x018F
#define LB_SETTOPINDEX 0x0197
#define LB_GETITEMRECT 0x0198
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_FINDSTRINGEXACT 0x01A2
// Lists with multiple or extended selection: the number of selected items,
// and up to wParam of their indices written to the int array at lParam
// (returns the number written); LB_ERR for a single-selection list.
#define LB_GETSELCOUNT 0x0190
#define LB_GETSELITEMS 0x0191
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5
// Combo boxes ("COMBOBOX").  A drop-down list stands in as a list box
// shown open at its template size (no drop-down button, no edit field):
// CBS_SORT sorts it, a click or an arrow key selects and notifies
// CBN_SELCHANGE, and the messages below answer as Win32's do.  CB_GETCURSEL
// and CB_SETCURSEL are also answered by list boxes (the file dialog's
// file-type list).
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L
#define CB_ADDSTRING 0x0143
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_FINDSTRINGEXACT 0x0158
#define CB_SELECTSTRING 0x014D
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CBN_SELCHANGE 1
// Up-down controls ("msctls_updown32", UPDOWN_CLASSA): a pair of arrow
// buttons holding a position in a range.  A press on an arrow moves at
// once and, while held, again after UPDOWN_FIRST_REPEAT_MS and then every
// UPDOWN_REPEAT_MS, by the increment of the acceleration table for the
// time held.  Before each move the parent gets WM_NOTIFY with an NMUPDOWN
// (code UDN_DELTAPOS, iPos the position, iDelta the change asked); a
// nonzero answer keeps the position, else iDelta (the parent may change
// it) is added, clamped to the range or wrapped under UDS_WRAP.  The up
// (or, with UDS_HORZ, the right) arrow moves towards the range's second
// end.  No buddy window is kept: the parent shows the value.
#define UPDOWN_CLASSA "msctls_updown32"
#define UDS_WRAP 0x0001L
#define UDS_SETBUDDYINT 0x0002L
#define UDS_ALIGNRIGHT 0x0004L
#define UDS_ALIGNLEFT 0x0008L
#define UDS_AUTOBUDDY 0x0010L
#define UDS_ARROWKEYS 0x0020L
#define UDS_HORZ 0x0040L
#define UDS_NOTHOUSANDS 0x0080L
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDN_FIRST (0U - 721U)
#define UDN_DELTAPOS (UDN_FIRST - 1)
// The most acceleration entries a control keeps (UDM_SETACCEL takes the
// first this many).
#define UPDOWN_MAX_ACCEL 8
#define UPDOWN_FIRST_REPEAT_MS 400
#define UPDOWN_REPEAT_MS 100
typedef struct _UDACCEL {
  UINT nSec;  // seconds held before this increment applies (ascending)
  UINT nInc;
} UDACCEL, *LPUDACCEL;
// WM_NOTIFY's header (lParam); wParam is the control's id.
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
typedef struct _NM_UPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
} NMUPDOWN, *LPNMUPDOWN;
// Static styles
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_BLACKRECT 0x00000004L
#define SS_GRAYRECT 0x00000005L
#define SS_WHITERECT 0x00000006L
#define SS_BLACKFRAME 0x00000007L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_OWNERDRAW 0x0000000DL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
#define SS_SUNKEN 0x00001000L

// Dialog codes and standard control ids
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTCHARS 0x0080
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000
#define DWL_MSGRESULT 0
#define DWLP_MSGRESULT 0
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)

// Owner-draw
#define ODT_MENU 1
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_GRAYED 0x0002
#define ODS_DISABLED 0x0004
#define ODS_CHECKED 0x0008
#define ODS_FOCUS 0x0010

// ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_DESKTOP ((HWND)0)
// GetWindow
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// Window words
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_ID GWL_ID
#define DWL_DLGPROC 4
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_STYLE (-26)
// RedrawWindow
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400

// ---------------------------------------------------------------------------
// Message queue
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
#define QS_KEY 0x0001
#define QS_MOUSEMOVE 0x0002
#define QS_MOUSEBUTTON 0x0004
#define QS_POSTMESSAGE 0x0008
#define QS_TIMER 0x0010
#define QS_PAINT 0x0020
#define QS_SENDMESSAGE 0x0040
#define QS_HOTKEY 0x0080
#define QS_ALLPOSTMESSAGE 0x0100
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_ALLEVENTS | QS_SENDMESSAGE)

// A queued message.  lPrivate carries the character a key press typed, so
// that TranslateMessage makes the same WM_CHAR the user's keyboard gave.
typedef struct tagMSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
  DWORD lPrivate;
} MSG, *LPMSG;

// ---------------------------------------------------------------------------
// Virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_NUMPAD0 0x60
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// ---------------------------------------------------------------------------
// Windows and classes
typedef struct tagWNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
} WNDCLASSA, WNDCLASS, *LPWNDCLASS;

typedef struct tagCREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy, cx, y, x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
} CREATESTRUCTA, CREATESTRUCT, *LPCREATESTRUCT;

typedef struct tagMINMAXINFO {
  POINT ptReserved, ptMaxSize, ptMaxPosition, ptMinTrackSize, ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

typedef struct tagWINDOWPOS {
  HWND hwnd, hwndInsertAfter;
  int x, y, cx, cy;
  UINT flags;
} WINDOWPOS, *LPWINDOWPOS;

typedef struct tagWINDOWPLACEMENT {
  UINT length, flags, showCmd;
  POINT ptMinPosition, ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT;

typedef struct tagDRAWITEMSTRUCT {
  UINT CtlType, CtlID, itemID, itemAction, itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;

typedef struct tagMEASUREITEMSTRUCT {
  UINT CtlType, CtlID, itemID, itemWidth, itemHeight;
  ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore, fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

#define CW_USEDEFAULT ((int)0x80000000)

// Registers a window class.  Returns its atom, or 0 when the name is taken
// by a class of the same instance, the procedure or name is missing, or
// memory fails.
ATOM RegisterClassA(const WNDCLASSA *wc);
#define RegisterClass RegisterClassA
// The registration of a class (any instance).  FALSE when it is unknown.
BOOL GetClassInfoA(HINSTANCE inst, LPCSTR name, WNDCLASSA *wc);
#define GetClassInfo GetClassInfoA
// Removes a class that no window uses.  FALSE when it is unknown or in use.
BOOL UnregisterClassA(LPCSTR name, HINSTANCE inst);
#define UnregisterClass UnregisterClassA
// Creates a window: sends WM_GETMINMAXINFO (top level), WM_NCCREATE, WM_CREATE,
// then WM_SIZE and WM_MOVE, and shows it when WS_VISIBLE is set.  NULL when
// the class is unknown, a child has no valid parent, WM_NCCREATE returns 0,
// WM_CREATE returns -1 (the window is destroyed) or memory fails.
HWND CreateWindowExA(DWORD exstyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y,
                     int w, int h, HWND parent, HMENU menu_or_id, HINSTANCE inst,
                     LPVOID param);
#define CreateWindowEx CreateWindowExA
#define CreateWindowA(c, t, s, x, y, w, h, p, m, i, a) \
  CreateWindowExA(0, c, t, s, x, y, w, h, p, m, i, a)
#define CreateWindow CreateWindowA
// Destroys the window, its owned windows and its children (WM_DESTROY to the
// window first, then down the tree; WM_NCDESTROY last).  Queued messages
// for them are dropped.  FALSE for an invalid handle.
BOOL DestroyWindow(HWND w);
// TRUE when w is a live window.
BOOL IsWindow(HWND w);
// TRUE when w and every parent have WS_VISIBLE; FALSE for a bad handle.
BOOL IsWindowVisible(HWND w);
// TRUE unless w has WS_DISABLED; FALSE for a bad handle.
BOOL IsWindowEnabled(HWND w);
// TRUE while w is minimised; FALSE for a bad handle.
BOOL IsIconic(HWND w);
// TRUE while w is maximised; FALSE for a bad handle.
BOOL IsZoomed(HWND w);
// TRUE when w is a child (at any depth) of parent; FALSE for bad handles.
BOOL IsChild(HWND parent, HWND w);
// Enables or disables input; sends WM_ENABLE on a change.  Returns TRUE
// when the window was disabled before.
BOOL EnableWindow(HWND w, BOOL enable);
// Shows, hides, maximises, minimises or restores.  Returns TRUE when the
// window was visible before.
BOOL ShowWindow(HWND w, int cmd);
// Moves and sizes (WM_WINDOWPOSCHANGING, WM_MOVE, WM_SIZE on change), and
// repaints the exposed parts when repaint is TRUE.  FALSE for a bad handle.
BOOL MoveWindow(HWND w, int x, int y, int cx, int cy, BOOL repaint);
// Position, size and z-order by the SWP_ flags.  FALSE for a bad handle.
BOOL SetWindowPos(HWND w, HWND after, int x, int y, int cx, int cy, UINT flags);
// Puts w at the top of its siblings' z-order.  FALSE for a bad handle.
BOOL BringWindowToTop(HWND w);
// Sends WM_PAINT at once when the update region is not empty.
BOOL UpdateWindow(HWND w);
// Invalidates, validates, repaints the frame and/or paints at once by the RDW_ flags.  FALSE for a
// bad handle.
BOOL RedrawWindow(HWND w, const RECT *r, HRGN rgn, UINT flags);
// The client area, origin 0,0.  FALSE for a bad handle or a NULL rectangle.
BOOL GetClientRect(HWND w, LPRECT r);
// The window's rectangle in screen coordinates.  FALSE for a bad handle.
BOOL GetWindowRect(HWND w, LPRECT r);
// Client to screen coordinates, in place.  FALSE for a bad handle.
BOOL ClientToScreen(HWND w, LPPOINT p);
// Screen to client coordinates, in place.  FALSE for a bad handle.
BOOL ScreenToClient(HWND w, LPPOINT p);
int MapWindowPoints(HWND from, HWND to, LPPOINT pts, UINT n);
// The parent of a child, the owner of a top-level window, or NULL.
HWND GetParent(HWND w);
// Moves a child under another parent; returns the old parent, NULL on failure.
HWND SetParent(HWND w, HWND parent);
// The window related to w by the GW_ code, or NULL.
HWND GetWindow(HWND w, UINT cmd);
// The desktop: NULL, which the coordinate functions take as the screen.
HWND GetDesktopWindow(void);
// The window that holds the screen point: the top-most visible, enabled
// top-level window there and its deepest visible child.  NULL over nothing.
HWND WindowFromPoint(POINT p);
// The child of parent containing the client point, parent itself when none, NULL outside.
HWND ChildWindowFromPoint(HWND parent, POINT client_pt);
// Finds a top-level window by class and/or title (NULL matches any).
HWND FindWindowA(LPCSTR cls, LPCSTR title);
#define FindWindow FindWindowA
// Window words: index >= 0 addresses the class's extra bytes (each 4-byte
// word holds a pointer-sized value); negative indexes are the GWL_ values.
// Return the old value, 0 for a bad handle or index.
LONG_PTR GetWindowLongA(HWND w, int index);
// Sets a window word (see GetWindowLong); returns the old value, 0 for a bad handle or index.
LONG_PTR SetWindowLongA(HWND w, int index, LONG_PTR value);
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongA
#define SetWindowLongPtr SetWindowLongA
#define GetWindowLongPtrA GetWindowLongA
#define SetWindowLongPtrA SetWindowLongA
// A class value (GCL_); 0 for a bad handle.
ULONG_PTR GetClassLongA(HWND w, int index);
// Sets a class value (GCL_); returns the old one, 0 for a bad handle.
ULONG_PTR SetClassLongA(HWND w, int index, LONG_PTR value);
#define GetClassLong GetClassLongA
#define SetClassLong SetClassLongA
int GetClassNameA(HWND w, LPSTR buf, int n);
#define GetClassName GetClassNameA
// Text through WM_SETTEXT / WM_GETTEXT.  GetWindowText returns the copied
// length (cut to n - 1), 0 for a bad handle.
BOOL SetWindowTextA(HWND w, LPCSTR text);
int GetWindowTextA(HWND w, LPSTR buf, int n);
int GetWindowTextLengthA(HWND w);
#define SetWindowText SetWindowTextA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
// Show state and normal rectangle.  FALSE for a bad handle.
BOOL GetWindowPlacement(HWND w, WINDOWPLACEMENT *wp);
// Sets the normal rectangle and shows by showCmd.  FALSE for a bad handle.
BOOL SetWindowPlacement(HWND w, const WINDOWPLACEMENT *wp);
// Default handling of every message (non-client frame, activation, close,
// erase, cursor, text, system commands).
LRESULT DefWindowProcA(HWND w, UINT msg, WPARAM wp, LPARAM lp);
#define DefWindowProc DefWindowProcA
// Calls proc for w (a subclassed window's old procedure); 0 when proc is NULL.
LRESULT CallWindowProcA(WNDPROC proc, HWND w, UINT msg, WPARAM wp, LPARAM lp);
#define CallWindowProc CallWindowProcA

// Focus, activation, capture
HWND SetFocus(HWND w);
// The window with the keyboard focus, or NULL.
HWND GetFocus(void);
// Activates w's top-level window (WM_NCACTIVATE, WM_ACTIVATE); returns the previous one, NULL for a
// bad handle.
HWND SetActiveWindow(HWND w);
// The active top-level window, or NULL.
HWND GetActiveWindow(void);
// As SetActiveWindow.  FALSE for a bad handle.
BOOL SetForegroundWindow(HWND w);
// The active top-level window, or NULL.
HWND GetForegroundWindow(void);
// Mouse messages go to w wherever the pointer is, until ReleaseCapture.
// Returns the previous capture window.
HWND SetCapture(HWND w);
// Ends the capture (WM_CAPTURECHANGED to its window).  Always TRUE.
BOOL ReleaseCapture(void);
// The capturing window, or NULL.
HWND GetCapture(void);

// ---------------------------------------------------------------------------
// Messages and the queue
// Posts to w's queue (NULL: a thread message).  FALSE when w is not a live window.
BOOL PostMessageA(HWND w, UINT msg, WPARAM wp, LPARAM lp);
#define PostMessage PostMessageA
// Posts a thread message (hwnd NULL).  FALSE when memory fails.
BOOL PostThreadMessageA(DWORD thread, UINT msg, WPARAM wp, LPARAM lp);
// Posts WM_QUIT with the code, retrieved once the queue holds no posted or
// input messages.
void PostQuitMessage(int code);
// Calls w's procedure at once and returns its result; 0 for a bad handle.
LRESULT SendMessageA(HWND w, UINT msg, WPARAM wp, LPARAM lp);
#define SendMessage SendMessageA
// Retrieval order: posted, input, WM_QUIT, WM_PAINT, WM_TIMER.  hwnd NULL:
// any window and thread messages; (HWND)-1: thread messages only.
// GetMessage blocks; returns 0 for WM_QUIT, -1 for a bad hwnd filter, else 1.
BOOL GetMessageA(LPMSG m, HWND hwnd, UINT min, UINT max);
#define GetMessage GetMessageA
// TRUE when a message was found; PM_REMOVE takes it off the queue (a
// WM_PAINT stays until its window is validated).
BOOL PeekMessageA(LPMSG m, HWND hwnd, UINT min, UINT max, UINT flags);
#define PeekMessage PeekMessageA
// Blocks until a message arrives that the queue did not hold when it was
// last looked at.
BOOL WaitMessage(void);
// HIWORD: the QS_ kinds in the queue; LOWORD: kinds that arrived since the
// last GetQueueStatus, GetMessage or PeekMessage.
DWORD GetQueueStatus(UINT flags);
// Posts WM_CHAR (or WM_SYSCHAR) for a key down that typed a character.
// TRUE when it posted.
BOOL TranslateMessage(const MSG *m);
// Calls the procedure of the message's window (or the TIMERPROC of a
// WM_TIMER); returns its result, 0 for thread messages.
LRESULT DispatchMessageA(const MSG *m);
#define DispatchMessage DispatchMessageA
// Time of the last message retrieved.
DWORD GetMessageTime(void);
// Screen position of the pointer for the last message retrieved (x low, y high).
DWORD GetMessagePos(void);
// Returns a message number unique to the name (0xC000 and up), the same
// number for the same name.
UINT RegisterWindowMessageA(LPCSTR name);
#define RegisterWindowMessage RegisterWindowMessageA
// FALSE: one thread sends only to itself.
BOOL InSendMessage(void);

// Timers: WM_TIMER is made when the queue has nothing else for the window
// and at most once per timer between retrievals.  hwnd NULL makes a thread
// timer with a new id.  Returns the id, 0 on failure.
UINT_PTR SetTimer(HWND w, UINT_PTR id, UINT ms, TIMERPROC proc);
// Stops the timer.  FALSE when w has no timer of that id.
BOOL KillTimer(HWND w, UINT_PTR id);

// Painting
BOOL InvalidateRect(HWND w, const RECT *r, BOOL erase);
// Removes r (NULL: all) from the update region.  FALSE for a bad handle.
BOOL ValidateRect(HWND w, const RECT *r);
// Invalidates the region's bounding box (NULL: all).  FALSE for a bad handle.
BOOL InvalidateRgn(HWND w, HRGN rgn, BOOL erase);
// The update rectangle; TRUE when it is not empty.
BOOL GetUpdateRect(HWND w, LPRECT r, BOOL erase);
// Starts painting: erases (WM_ERASEBKGND) when asked, validates, and returns a context clipped to
// the update rectangle; NULL for a bad handle.
HDC BeginPaint(HWND w, LPPAINTSTRUCT ps);
// Ends painting and releases the context.  FALSE for a NULL paint record.
BOOL EndPaint(HWND w, const PAINTSTRUCT *ps);
// Moves the client pixels by dx, dy within scroll (NULL: all) and clip, and invalidates the
// uncovered band.  FALSE for a bad handle.
BOOL ScrollWindow(HWND w, int dx, int dy, const RECT *scroll, const RECT *clip);

// Keyboard and mouse state
// High bit set while the key is down as of the last message retrieved, low
// bit toggled by each press.
SHORT GetKeyState(int vk);
// High bit set while the key is down now (as the input arrived).
SHORT GetAsyncKeyState(int vk);
// The pointer's screen position.  FALSE for NULL.
BOOL GetCursorPos(LPPOINT p);
// Moves the pointer (inside the ClipCursor rectangle).  Always TRUE.
BOOL SetCursorPos(int x, int y);
// Sets the pointer shape; returns the previous one.
HCURSOR SetCursor(HCURSOR c);
// The pointer shape set last.
HCURSOR GetCursor(void);
int ShowCursor(BOOL show);
// Keeps the pointer inside r (NULL: anywhere).  Always TRUE.
BOOL ClipCursor(const RECT *r);
// Milliseconds within which two presses make a double click (500).
UINT GetDoubleClickTime(void);
void MessageBeep(UINT type);
// Sounds the bell.  Always TRUE.
BOOL Beep(DWORD freq, DWORD ms);

// Carets (one per queue), drawn by inverting the caret rectangle.
BOOL CreateCaret(HWND w, HBITMAP bmp, int width, int height);
// Removes the caret.  FALSE when there is none.
BOOL DestroyCaret(void);
// Undoes one HideCaret (the caret starts hidden).  FALSE when w does not own it.
BOOL ShowCaret(HWND w);
// Hides the caret (counted).  FALSE when w does not own it.
BOOL HideCaret(HWND w);
// Moves the caret (client coordinates).  FALSE without a caret.
BOOL SetCaretPos(int x, int y);
// The caret position.  FALSE without a caret.
BOOL GetCaretPos(LPPOINT p);
// The nominal blink period; the caret is drawn steadily.
UINT GetCaretBlinkTime(void);

// Scroll bars (WS_VSCROLL / WS_HSCROLL and SB_CTL), drawn and tracked by the layer.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
typedef struct tagSCROLLINFO {
  UINT cbSize, fMask;
  int nMin, nMax;
  UINT nPage;
  int nPos, nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
int SetScrollPos(HWND w, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND w, int bar);
// Sets a bar's range.  FALSE for a bad handle or bar.
BOOL SetScrollRange(HWND w, int bar, int min, int max, BOOL redraw);
// A bar's range.  FALSE for a bad handle or bar.
BOOL GetScrollRange(HWND w, int bar, int *min, int *max);
int SetScrollInfo(HWND w, int bar, const SCROLLINFO *si, BOOL redraw);
// Fills the fields asked by fMask.  FALSE for a bad handle or bar.
BOOL GetScrollInfo(HWND w, int bar, LPSCROLLINFO si);
// Adds or removes the window's bars (the frame is measured again).  FALSE for a bad handle.
BOOL ShowScrollBar(HWND w, int bar, BOOL show);

// ---------------------------------------------------------------------------
// Rectangles
BOOL SetRect(LPRECT r, int l, int t, int rt, int b);
// All four sides 0.  FALSE for NULL.
BOOL SetRectEmpty(LPRECT r);
// Copies s to d.  FALSE for NULL.
BOOL CopyRect(LPRECT d, const RECT *s);
// TRUE when right <= left or bottom <= top (or NULL).
BOOL IsRectEmpty(const RECT *r);
// TRUE when p lies in left..right-1, top..bottom-1.
BOOL PtInRect(const RECT *r, POINT p);
// Moves r by dx, dy.  FALSE for NULL.
BOOL OffsetRect(LPRECT r, int dx, int dy);
// Grows r by dx, dy on each side.  FALSE for NULL.
BOOL InflateRect(LPRECT r, int dx, int dy);
// TRUE when the result is not empty (an empty result is all zero).
BOOL IntersectRect(LPRECT d, const RECT *a, const RECT *b);
// The smallest rectangle holding both; FALSE when both are empty.
BOOL UnionRect(LPRECT d, const RECT *a, const RECT *b);
// TRUE when all four sides are equal.
BOOL EqualRect(const RECT *a, const RECT *b);
// (a * b) / c rounded to nearest, -1 when c is 0.
int MulDiv(int a, int b, int c);

// ---------------------------------------------------------------------------
// System
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
int GetSystemMetrics(int index);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
// The system colour of the COLOR_ index (a Windows NT grey scheme); 0 for others.
DWORD GetSysColor(int index);
// A stock solid brush of the system colour (never deleted).
HBRUSH GetSysColorBrush(int index);

typedef struct _OSVERSIONINFOA {
  DWORD dwOSVersionInfoSize, dwMajorVersion, dwMinorVersion, dwBuildNumber, dwPlatformId;
  CHAR szCSDVersion[128];
} OSVERSIONINFOA, OSVERSIONINFO, *LPOSVERSIONINFO;
#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2
// Reports Windows NT 4.0 (build 1381).  FALSE when the size field is not
// sizeof(OSVERSIONINFOA).
BOOL GetVersionExA(LPOSVERSIONINFO v);
#define GetVersionEx GetVersionExA
// The program's path from /proc/self/exe (module NULL), cut to n - 1.
// Returns the copied length, 0 on failure.
DWORD GetModuleFileNameA(HMODULE m, LPSTR buf, DWORD n);
#define GetModuleFileName GetModuleFileNameA
// The program's instance.
HMODULE GetModuleHandleA(LPCSTR name);
#define GetModuleHandle GetModuleHandleA

// Starts a program and does not wait for it.  The command line is split as
// a Windows process start splits it: the program path (within double
// quotes, or up to the first blank), then everything after the blanks that
// follow it as one argument, unchanged; no shell sees it.  The child gets
// the environment without ZT_SCRIPT and ZT_CONSOLE_LOG (see ZT_CHILD_* at
// the top).  Returns 33 (above 31) when the program was started,
// ERROR_FILE_NOT_FOUND (2) when it is missing or cannot be run, 0 for a
// null or empty command line or when no process can be made.  The show
// command is not used by this layer.
UINT WinExec(LPCSTR cmdline, UINT show);
#define ERROR_FILE_NOT_FOUND 2

// Resources registered with PlatformRegisterBitmap (type RT_BITMAP) and
// PlatformRegisterIcon (RT_ICON or RT_GROUP_ICON), looked up by name.  The
// data of a bitmap is its packed DIB (header, colour table, bits).
typedef struct HRSRC__ *HRSRC;
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
// The resource, or null when none of that name and type is registered.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
#define FindResource FindResourceA
// The resource's data handle (null for a null resource).
HGLOBAL LoadResource(HMODULE module, HRSRC res);
// The data itself (null for a null handle).
LPVOID LockResource(HGLOBAL data);
// Resources live as long as the registration: FALSE, as Win32 answers.
BOOL FreeResource(HGLOBAL data);
// Bytes of the resource's data, 0 for null.
DWORD SizeofResource(HMODULE module, HRSRC res);
// Milliseconds of the monotonic clock (wraps at 2^32).
DWORD GetTickCount(void);
// Milliseconds of the monotonic clock, as GetTickCount.
DWORD timeGetTime(void);
void Sleep(DWORD ms);
// The id of the layer's one thread (1).
DWORD GetCurrentThreadId(void);
// The last value given to SetLastError.
DWORD GetLastError(void);
void SetLastError(DWORD e);
// The working folder; returns its length, or the size needed (with the NUL) when buf is too small;
// 0 on failure.
DWORD GetCurrentDirectoryA(DWORD n, LPSTR buf);
// Changes the working folder.  FALSE when it does not exist.
BOOL SetCurrentDirectoryA(LPCSTR dir);
#define GetCurrentDirectory GetCurrentDirectoryA
#define SetCurrentDirectory SetCurrentDirectoryA

// Run-time modules, help and the debugger (pl_module.cpp).  No vendor
// module exists in this process model: LoadLibrary finds none.
typedef INT_PTR(WINAPI *FARPROC)(void);
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOOPENFILEERRORBOX 0x8000
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_INVALID_HANDLE 6
// Sets the process's error mode; returns the previous one (0 at start).
UINT SetErrorMode(UINT mode);
// NULL, with GetLastError ERROR_MOD_NOT_FOUND, for every name (also a null
// one): no loadable module exists here.
HMODULE LoadLibraryA(LPCSTR name);
#define LoadLibrary LoadLibraryA
// NULL with ERROR_PROC_NOT_FOUND (ERROR_INVALID_HANDLE for a null module).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// FALSE with ERROR_INVALID_HANDLE: no handle LoadLibrary gave is live.
BOOL FreeLibrary(HMODULE module);
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003
#define HELP_KEY 0x0101
#define HELP_FINDER 0x000B
// There is no help viewer: records the request (PlatformLastHelpRequest)
// and returns FALSE.
BOOL WinHelpA(HWND owner, LPCSTR file, UINT command, ULONG_PTR data);
#define WinHelp WinHelpA
// The last WinHelp request since the layer started: the file (cut to 1023
// characters), the command and, for HELP_KEY, the keyword (cut to 255;
// empty otherwise).  Returns the number of requests made, 0 for none (the
// outputs are then empty and 0); any output may be null.
int PlatformLastHelpRequest(char *file, size_t file_size, UINT *command, char *key, size_t key_size);
// The text (cut to 2047 characters) and caption (cut to 255) of the last
// MessageBox since the layer started, however it was answered.  Returns the
// number of boxes asked, 0 for none (the outputs are then empty); any
// output may be null.
int PlatformLastMessageBox(char *text, size_t text_size, char *caption, size_t caption_size);
// TRUE while a tracer (debugger) is attached to the process.
BOOL IsDebuggerPresent(void);
// Raises SIGTRAP when a debugger is attached; otherwise does nothing, so the
// program goes on.
void DebugBreak(void);

// Global memory (one-thread heap blocks with a size; lock returns the block).
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
// NULL when memory fails.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
// Resizes a block (zeroing the new bytes with GMEM_ZEROINIT); NULL on failure, the old block then
// stays.
HGLOBAL GlobalReAlloc(HGLOBAL h, size_t bytes, UINT flags);
// The block's bytes; NULL for a bad handle.
LPVOID GlobalLock(HGLOBAL h);
// Undoes one lock; TRUE while the block stays locked.
BOOL GlobalUnlock(HGLOBAL h);
// Returns NULL on success, the handle when it is not a global block.
HGLOBAL GlobalFree(HGLOBAL h);
size_t GlobalSize(HGLOBAL h);

// ---------------------------------------------------------------------------
// Clipboard: CF_TEXT through the X11 CLIPBOARD selection when X11 is up,
// in process otherwise; CF_DIB in process.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_DIB 8
// FALSE when the clipboard is already open.
BOOL OpenClipboard(HWND owner);
// FALSE when the clipboard is not open.
BOOL CloseClipboard(void);
// Frees every format.  FALSE when the clipboard is not open.
BOOL EmptyClipboard(void);
// The clipboard takes the global block; NULL when it is not open.
HANDLE SetClipboardData(UINT fmt, HANDLE h);
// The clipboard's block (owned by the clipboard), NULL when absent or closed.
HANDLE GetClipboardData(UINT fmt);
// TRUE when the format is on the clipboard (CF_TEXT: also another X client's).
BOOL IsClipboardFormatAvailable(UINT fmt);

// ---------------------------------------------------------------------------
// Profile strings (INI files)
// Copies the value (trimmed, one pair of enclosing quotes dropped) or the
// default, cut to n - 1; returns the copied length.  section NULL: all section
// names, key NULL: all keys of the section, each NUL-ended with a final NUL;
// a list cut short returns n - 2.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf,
                               DWORD n, LPCSTR file);
#define GetPrivateProfileString GetPrivateProfileStringA
// The value read as a decimal integer (leading digits, optional sign), def
// when the key is missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file);
#define GetPrivateProfileInt GetPrivateProfileIntA
// The section names, as GetPrivateProfileString with a NULL section.
DWORD GetPrivateProfileSectionNamesA(LPSTR buf, DWORD n, LPCSTR file);
#define GetPrivateProfileSectionNames GetPrivateProfileSectionNamesA
// value writes the key, value NULL deletes it, key NULL deletes the section,
// all NULL flushes.  Every change reaches the file through a temporary file
// and a rename onto the file (onto the target of a symbolic link, keeping
// its permissions); every other line keeps its bytes.  FALSE when the file
// cannot be written, and FALSE with the file untouched (and one line on
// standard error) when it cannot be read whole: larger than
// PL_INI_MAX_FILE, unreadable or not a regular file.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
#define WritePrivateProfileString WritePrivateProfileStringA
// Longest line read from a settings file; longer lines are skipped.
#define PL_INI_MAX_LINE 4096
// Largest settings file read; a larger one reads as empty and is never
// rewritten.
#define PL_INI_MAX_FILE (16u << 20)

// ---------------------------------------------------------------------------
// GDI
typedef struct tagRGBQUAD { BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved; } RGBQUAD;
typedef struct tagPALETTEENTRY { BYTE peRed, peGreen, peBlue, peFlags; } PALETTEENTRY, *LPPALETTEENTRY;
typedef struct tagLOGPALETTE {
  WORD palVersion, palNumEntries;
  PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;
#define PC_RESERVED 0x01
#define PC_EXPLICIT 0x02
#define PC_NOCOLLAPSE 0x04

typedef struct tagBITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth, biHeight;
  WORD biPlanes, biBitCount;
  DWORD biCompression, biSizeImage;
  LONG biXPelsPerMeter, biYPelsPerMeter;
  DWORD biClrUsed, biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;
typedef struct tagBITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;
typedef struct tagBITMAP {
  LONG bmType, bmWidth, bmHeight, bmWidthBytes;
  WORD bmPlanes, bmBitsPixel;
  LPVOID bmBits;
} BITMAP;
typedef struct tagDIBSECTION {
  BITMAP dsBm;
  BITMAPINFOHEADER dsBmih;
  DWORD dsBitfields[3];
  HANDLE dshSection;
  DWORD dsOffset;
} DIBSECTION;
#define BI_RGB 0
#define BI_RLE8 1
#define BI_RLE4 2
#define BI_BITFIELDS 3
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

typedef struct tagLOGPEN { UINT lopnStyle; POINT lopnWidth; COLORREF lopnColor; } LOGPEN;
typedef struct tagLOGBRUSH { UINT lbStyle; COLORREF lbColor; ULONG_PTR lbHatch; } LOGBRUSH;
#define LF_FACESIZE 32
typedef struct tagLOGFONTA {
  LONG lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight;
  BYTE lfItalic, lfUnderline, lfStrikeOut, lfCharSet, lfOutPrecision, lfClipPrecision,
      lfQuality, lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, LOGFONT, *LPLOGFONT;
typedef struct tagTEXTMETRICA {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth,
      tmMaxCharWidth, tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  BYTE tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar, tmItalic, tmUnderlined,
      tmStruckOut, tmPitchAndFamily, tmCharSet;
} TEXTMETRICA, TEXTMETRIC, *LPTEXTMETRIC;

// Pens, brushes, stock objects
#define PS_SOLID 0
#define PS_DASH 1
#define PS_DOT 2
#define PS_DASHDOT 3
#define PS_DASHDOTDOT 4
#define PS_NULL 5
#define PS_INSIDEFRAME 6
#define BS_SOLID 0
#define BS_NULL 1
#define BS_HOLLOW BS_NULL
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16
#define DEFAULT_GUI_FONT 17
// Font description values
#define FW_DONTCARE 0
#define FW_NORMAL 400
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define TMPF_FIXED_PITCH 0x01
#define TMPF_VECTOR 0x02
#define TMPF_TRUETYPE 0x04
// Raster operations
#define R2_BLACK 1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN 3
#define R2_NOTCOPYPEN 4
#define R2_MASKPENNOT 5
#define R2_NOT 6
#define R2_XORPEN 7
#define R2_NOTMASKPEN 8
#define R2_MASKPEN 9
#define R2_NOTXORPEN 10
#define R2_NOP 11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN 13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN 15
#define R2_WHITE 16
#define SRCCOPY 0x00CC0020
#define SRCPAINT 0x00EE0086
#define SRCAND 0x008800C6
#define SRCINVERT 0x00660046
#define NOTSRCCOPY 0x00330008
#define PATCOPY 0x00F00021
#define PATINVERT 0x005A0049
#define DSTINVERT 0x00550009
#define BLACKNESS 0x00000042
#define WHITENESS 0x00FF0062
#define TRANSPARENT 1
#define OPAQUE 2
#define ALTERNATE 1
#define WINDING 2
#define BLACKONWHITE 1
#define WHITEONBLACK 2
#define COLORONCOLOR 3
#define HALFTONE 4
#define STRETCH_DELETESCANS COLORONCOLOR
// Text alignment and DrawText
#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_NOCLIP 0x0100
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
// Regions
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5
// Device capabilities
#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define NUMCOLORS 24
#define RASTERCAPS 38
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define SIZEPALETTE 104
#define NUMRESERVED 106
#define COLORRES 108
#define RC_BITBLT 1
#define RC_PALETTE 0x0100
#define RC_DI_BITMAP 0x0080
#define RC_STRETCHBLT 0x0800
#define RC_STRETCHDIB 0x2000
#define OBM_RESTORE 32754
#define GDI_ERROR (0xFFFFFFFFL)
#define CLR_INVALID 0xFFFFFFFF

// Device contexts.  GetDC(NULL) is a screen context; a CS_OWNDC window
// returns the same context each time, keeping its state.  Window contexts
// draw only where the window is visible (children and windows above it are
// clipped).
HDC GetDC(HWND w);
// A context of the whole window, frame included (NULL for a bad handle).
HDC GetWindowDC(HWND w);
int ReleaseDC(HWND w, HDC dc);
// A memory context with a 1x1 monochrome-like default bitmap; NULL on failure.
HDC CreateCompatibleDC(HDC dc);
// A device context by driver name: "DISPLAY" (driver or device) gives a
// context of the screen's format, the printer's names (PL_PRINTER_DRIVER,
// PL_PRINTER_DEVICE) a page context of the PDF printer (its resolution
// from the DEVMODE when one is given); deleted with DeleteDC.  Null for
// any other name.
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR port, const void *devmode);
#define CreateDC CreateDCA
// Frees a memory context.  FALSE for a bad or owned context.
BOOL DeleteDC(HDC dc);
int SaveDC(HDC dc);
// Restores the state saved by SaveDC (negative: relative).  FALSE when there is no such state.
BOOL RestoreDC(HDC dc, int saved);
int GetDeviceCaps(HDC dc, int index);
// Shows every window's drawing on the screen now.  Always TRUE.
BOOL GdiFlush(void);
// Objects
HPEN CreatePen(int style, int width, COLORREF color);
// A pen from a LOGPEN; NULL on failure.
HPEN CreatePenIndirect(const LOGPEN *lp);
// A solid brush; NULL when memory fails.
HBRUSH CreateSolidBrush(COLORREF color);
// A solid or hollow brush from a LOGBRUSH; NULL on failure.
HBRUSH CreateBrushIndirect(const LOGBRUSH *lb);
// A font (face mapped to DejaVu Sans or Sans Mono; negative height = character height, positive =
// cell height); NULL when the face file cannot be loaded.
HFONT CreateFontA(int height, int width, int esc, int orient, int weight, DWORD italic,
                  DWORD underline, DWORD strike, DWORD charset, DWORD outprec, DWORD clipprec,
                  DWORD quality, DWORD pitch, LPCSTR face);
#define CreateFont CreateFontA
// As CreateFont from a LOGFONT.
HFONT CreateFontIndirectA(const LOGFONTA *lf);

// Metafiles.  CreateMetaFile gives a recording context: the drawing calls
// made on it (pens, brushes and fonts created or selected, deleted
// objects, MoveToEx, LineTo, Polyline, Polygon, Rectangle, Ellipse,
// SetPixel, TextOut and ExtTextOut, SetTextColor, SetBkColor, SetBkMode,
// SetMapMode, SetWindowExtEx, SetWindowOrgEx) become the standard
// Windows metafile records (16-bit coordinates, clamped), written to the
// file by CloseMetaFile.  Stock objects are recorded as objects of their
// own.  Text and measurements use the font as on a screen context.
typedef struct HMETAFILE__ *HMETAFILE;
#define MM_TEXT 1
#define MM_ANISOTROPIC 8
// The recording context, or null when the file cannot be created (a null
// file name records in memory only).
HDC CreateMetaFileA(LPCSTR file);
#define CreateMetaFile CreateMetaFileA
// Ends the recording, writes the file and frees the context.  The
// metafile's handle, or null when the context is not a metafile's or the
// file could not be written (the file is then removed).
HMETAFILE CloseMetaFile(HDC dc);
// Frees the handle; the file stays.  FALSE for null.
BOOL DeleteMetaFile(HMETAFILE mf);
// Bytes of the metafile (header and records) as written; 0 for null.
UINT GetMetaFileBitsEx(HMETAFILE mf, UINT n, LPVOID out);
// The mapping mode: recorded on a metafile context; other contexts draw in
// MM_TEXT whatever is set.  The previous mode, 0 for a bad context.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
// The window extent and origin (recorded on a metafile context); the old
// values go to old when it is not null.  FALSE for a bad context.
BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE old);
BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old);

// ---------------------------------------------------------------------------
// Printing.  The one printer is a PDF file printer: Letter paper, 300 dots
// per inch (600 when a DEVMODE asks for 600 in dmPrintQuality), vector
// output.  StartDoc names the file after the document ("<name>.pdf" in the
// current folder); EndDoc writes it through a temporary file and a rename,
// with no creation date, so that the same pages give the same bytes.
#define PL_PRINTER_DEVICE "Zento PDF Printer"
#define PL_PRINTER_DRIVER "zt_pdf"
#define PL_PRINTER_PORT "FILE:"
#define PL_PRINTER_DPI 300
#define PL_PRINTER_HIGH_DPI 600
#define PHYSICALWIDTH 110
#define PHYSICALHEIGHT 111
#define CCHDEVICENAME 32
#define CCHFORMNAME 32
#define DM_ORIENTATION 0x00000001
#define DM_COPIES 0x00000100
#define DM_PRINTQUALITY 0x00000400
#define DMORIENT_PORTRAIT 1
typedef struct _devicemodeA {
  BYTE dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion, dmDriverVersion, dmSize, dmDriverExtra;
  DWORD dmFields;
  short dmOrientation, dmPaperSize, dmPaperLength, dmPaperWidth, dmScale, dmCopies, dmDefaultSource,
      dmPrintQuality;
  short dmColor, dmDuplex, dmYResolution, dmTTOption, dmCollate;
  BYTE dmFormName[CCHFORMNAME];
} DEVMODEA, DEVMODE, *LPDEVMODE;
// Offsets (in characters from the start) of three zero-ended names after
// the record.
typedef struct tagDEVNAMES {
  WORD wDriverOffset, wDeviceOffset, wOutputOffset, wDefault;
} DEVNAMES, *LPDEVNAMES;
typedef struct _DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName, lpszOutput, lpszDatatype;
  DWORD fwType;
} DOCINFOA, DOCINFO;
typedef BOOL(CALLBACK *ABORTPROC)(HDC, int);
#define SP_ERROR (-1)
// The printer's context by driver or device name (PL_PRINTER_DRIVER or
// PL_PRINTER_DEVICE; "DISPLAY" gives a screen context), its resolution from
// the DEVMODE when one is given.  Null for any other name.
// (CreateDCA is declared with the contexts above.)
// A document: its number (above 0), or SP_ERROR for a context that is not
// a printer's, a document already started or a name that gives no file.
int StartDocA(HDC dc, const DOCINFOA *di);
#define StartDoc StartDocA
// A page, ended by EndPage (which calls the abort procedure with 0: a
// FALSE answer aborts the document).  Above 0, or SP_ERROR.
int StartPage(HDC dc);
int EndPage(HDC dc);
// Writes the file.  Above 0; SP_ERROR when no document was started, it was
// aborted, or the file could not be written (nothing is left then).
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
// The [windows] "device" entry names the printer: "Zento PDF Printer,
// zt_pdf,FILE:".  Other entries give the default.  The characters copied.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buf, DWORD n);
#define GetProfileString GetProfileStringA

// The print dialog.  With PD_ENABLEPRINTTEMPLATE the template named by
// lpPrintTemplateName is the dialog (it must hold the range buttons 1056
// "all" and 1057 "selection", and may hold the copies edit 1154); the
// hook, with PD_ENABLEPRINTHOOK, sees every message first (WM_INITDIALOG
// with the PRINTDLG as its long parameter) and 0 lets the dialog go on.
// A script answers it: "answer cancel", or "answer ok" followed by
// ID=VALUE words that check buttons (1 or 0) and set edit texts before OK.
// Without a script answer the dialog is shown and waits.  PD_PRINTSETUP
// (0x40) answers at once with OK.  On OK hDevMode and hDevNames (global
// memory, made when null) name the printer, nCopies the copies, PD_SELECTION
// the selection button, and with PD_RETURNDC hDC the printer's context.
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_PRINTSETUP 0x00000040
#define PD_RETURNDC 0x00000100
#define PD_ENABLEPRINTHOOK 0x00001000
#define PD_ENABLEPRINTTEMPLATE 0x00004000
#define PL_PRINT_RANGE_ALL 1056
#define PL_PRINT_RANGE_SELECTION 1057
#define PL_PRINT_COPIES 1154
typedef UINT_PTR(CALLBACK *LPPRINTHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagPDA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode, hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage, nToPage, nMinPage, nMaxPage, nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook, lpfnSetupHook;
  LPCSTR lpPrintTemplateName, lpSetupTemplateName;
  HGLOBAL hPrintTemplate, hSetupTemplate;
} PRINTDLGA, PRINTDLG, *LPPRINTDLG;
// TRUE on OK; FALSE when cancelled or pd is unusable.
BOOL PrintDlgA(LPPRINTDLG pd);
#define PrintDlg PrintDlgA

#define CreateFontIndirect CreateFontIndirectA
// A stock pen, brush, font or palette (never deleted); NULL for an unknown index.
HGDIOBJ GetStockObject(int index);
// Selects a pen, brush, font or bitmap; returns the previous one, NULL on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// FALSE for stock objects, objects selected into a context, or bad handles.
BOOL DeleteObject(HGDIOBJ obj);
int GetObjectA(HGDIOBJ obj, int n, LPVOID out);
#define GetObject GetObjectA
// The object of the OBJ_ kind selected into the context, or NULL.
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
#define OBJ_PEN 1
#define OBJ_BRUSH 2
#define OBJ_PAL 5
#define OBJ_FONT 6
#define OBJ_BITMAP 7
// State
COLORREF SetTextColor(HDC dc, COLORREF c);
// The text colour; 0 for a bad context.
COLORREF GetTextColor(HDC dc);
// Sets the background colour of opaque text and pen gaps; returns the old one.
COLORREF SetBkColor(HDC dc, COLORREF c);
// The background colour.
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int rop);
int GetROP2(HDC dc);
// Sets the TA_ alignment; returns the old one.
UINT SetTextAlign(HDC dc, UINT align);
// The TA_ alignment.
UINT GetTextAlign(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int SetPolyFillMode(HDC dc, int mode);
int IntersectClipRect(HDC dc, int l, int t, int r, int b);
int SelectClipRgn(HDC dc, HRGN rgn);
int GetClipBox(HDC dc, LPRECT r);
// Drawing.  Lines leave out their last pixel; shapes cover left..right-1 and
// top..bottom-1, filled with the brush and outlined with the pen.
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT old);
// A line from the current position to x, y (x, y left out), which becomes current.  FALSE for a bad
// context.
BOOL LineTo(HDC dc, int x, int y);
// Lines through the points.  FALSE for a bad context or fewer than 2 points.
BOOL Polyline(HDC dc, const POINT *p, int n);
// A closed polygon filled by the fill mode and outlined.  FALSE for a bad context or fewer than 2
// points.
BOOL Polygon(HDC dc, const POINT *p, int n);
// Filled with the brush, outlined with the pen (with a null pen the fill is one pixel smaller). 
// FALSE for a bad context.
BOOL Rectangle(HDC dc, int l, int t, int r, int b);
// The ellipse inscribed in the box, filled and outlined.  FALSE for a bad context.
BOOL Ellipse(HDC dc, int l, int t, int r, int b);
// Sets one pixel; returns the colour set, CLR_INVALID outside or for a bad context.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c);
// As SetPixel; TRUE on success.
BOOL SetPixelV(HDC dc, int x, int y, COLORREF c);
// The pixel's colour; CLR_INVALID outside the visible part or for a bad context.
COLORREF GetPixel(HDC dc, int x, int y);
int FillRect(HDC dc, const RECT *r, HBRUSH br);
int FrameRect(HDC dc, const RECT *r, HBRUSH br);
// Inverts every pixel of r.  FALSE for a bad context.
BOOL InvertRect(HDC dc, const RECT *r);
// The dotted focus frame, drawn by inversion (twice removes it).  FALSE for a bad context.
BOOL DrawFocusRect(HDC dc, const RECT *r);
// Calls proc for each point of the line from (x1, y1) towards (x2, y2),
// the end point itself excluded (so a walk each way gives both ends), in
// the steps a pen draws.  TRUE; FALSE without a procedure.
typedef void(CALLBACK *LINEDDAPROC)(int x, int y, LPARAM data);
BOOL LineDDA(int x1, int y1, int x2, int y2, LINEDDAPROC proc, LPARAM data);
// Fills with the brush or inverts by the ternary code (PATCOPY, PATINVERT, DSTINVERT, BLACKNESS,
// WHITENESS).  FALSE for a bad context.
BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
// Copies pixels between contexts by the ternary code, converting through colour tables.  FALSE for
// a bad context.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// As BitBlt, scaled to the target size (nearest pixel; negative sizes mirror).  FALSE for a bad
// context.
BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh,
                DWORD rop);
// Draws DIB pixels scaled (nearest pixel); sy counts from the DIB's bottom
// row for bottom-up DIBs.  Returns the number of scan lines, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                  const void *bits, const BITMAPINFO *bmi, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT start,
                      UINT lines, const void *bits, const BITMAPINFO *bmi, UINT usage);
// Bitmaps.  A DIB section's pixels are at *bits (the layer owns them).
// NULL for sizes or depths other than 1, 4, 8, 24, 32 bits, or on failure.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO *bmi, UINT usage, void **bits,
                         HANDLE section, DWORD offset);
// A bitmap like the context's: 32 bits for window and screen contexts, the selected bitmap's format
// for memory ones; NULL on failure.
HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h);
// A device bitmap of 1, 4, 8, 24 or 32 bits with word-aligned rows (bits may be NULL); NULL on
// failure.
HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void *bits);
// Lines of the bitmap written into the DIB (bits NULL: only the header's
// biSizeImage and colour table are filled); 0 on failure.
int GetDIBits(HDC dc, HBITMAP bmp, UINT start, UINT lines, void *bits, BITMAPINFO *bmi,
              UINT usage);
int SetDIBits(HDC dc, HBITMAP bmp, UINT start, UINT lines, const void *bits,
              const BITMAPINFO *bmi, UINT usage);
// A registered bitmap (inst given) or OBM_RESTORE (inst NULL); NULL when unknown.
HBITMAP LoadBitmapA(HINSTANCE inst, LPCSTR name);
#define LoadBitmap LoadBitmapA
// Palettes: index tables.  The display is true colour, so realising a
// palette changes no system entries and returns 0.
HPALETTE CreatePalette(const LOGPALETTE *lp);
// Selects a palette for PALETTEINDEX colours and DIB_PAL_COLORS; returns the old one, NULL on
// failure.
HPALETTE SelectPalette(HDC dc, HPALETTE pal, BOOL background);
// 0 entries changed (true-colour display); GDI_ERROR for a bad context.
UINT RealizePalette(HDC dc);
// Sets entries; returns how many were set (0 for stock palettes or bad arguments).
UINT SetPaletteEntries(HPALETTE pal, UINT start, UINT n, const PALETTEENTRY *pe);
// Copies entries (pe NULL: the entry count); returns how many.
UINT GetPaletteEntries(HPALETTE pal, UINT start, UINT n, LPPALETTEENTRY pe);
// Replaces the entries made with PC_RESERVED.  FALSE for a bad palette.
BOOL AnimatePalette(HPALETTE pal, UINT start, UINT n, const PALETTEENTRY *pe);
// The index of the nearest entry; CLR_INVALID for a bad palette.
UINT GetNearestPaletteIndex(HPALETTE pal, COLORREF c);
// 0: a true-colour display has no system palette.
UINT GetSystemPaletteEntries(HDC dc, UINT start, UINT n, LPPALETTEENTRY pe);
// Regions: rectangles and polygons (ALTERNATE or WINDING); a pixel belongs
// to a polygon region when its centre lies inside.
HRGN CreateRectRgn(int l, int t, int r, int b);
// A polygon region (WINDING or ALTERNATE); NULL for fewer than 2 points or on memory failure.
HRGN CreatePolygonRgn(const POINT *p, int n, int mode);
// TRUE when the pixel at x, y belongs to the region.
BOOL PtInRegion(HRGN rgn, int x, int y);
int GetRgnBox(HRGN rgn, LPRECT r);
// Fills the region's pixels with the brush.  FALSE for bad arguments.
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH br);
// Text (FreeType, DejaVu faces, unsmoothed).
BOOL TextOutA(HDC dc, int x, int y, LPCSTR s, int n);
#define TextOut TextOutA
// Text with ETO_OPAQUE (fills r with the background) and ETO_CLIPPED; dx gives advances.  FALSE for
// a bad context.
BOOL ExtTextOutA(HDC dc, int x, int y, UINT opts, const RECT *r, LPCSTR s, UINT n,
                 const INT *dx);
#define ExtTextOut ExtTextOutA
// Draws or (DT_CALCRECT) measures; returns the text height, 0 on failure.
int DrawTextA(HDC dc, LPCSTR s, int n, LPRECT r, UINT fmt);
#define DrawText DrawTextA
// The selected font's metrics.  FALSE for a bad context.
BOOL GetTextMetricsA(HDC dc, LPTEXTMETRIC tm);
#define GetTextMetrics GetTextMetricsA
// Width (sum of advances) and height of the text.  FALSE for bad arguments.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR s, int n, LPSIZE sz);
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define GetTextExtentPointA GetTextExtentPoint32A
#define GetTextExtentPoint GetTextExtentPoint32A
// Advances of the characters first..last (at most 255).  FALSE for bad arguments.
BOOL GetCharWidthA(HDC dc, UINT first, UINT last, INT *widths);

// Glyph outlines of the selected TrueType font, unhinted.  A negative
// lfHeight is the em height in device units, so a font made at minus its
// em square gives outlines in font units (no size limit applies to
// outlines).  Coordinates are 16.16 fixed point (value + fract / 65536),
// y up from the baseline at the glyph's origin.
typedef struct _FIXED { WORD fract; SHORT value; } FIXED;
typedef struct tagPOINTFX { FIXED x, y; } POINTFX;
// One record of a polygon: cpfx points of wType.  A line record's points
// each end a straight segment; a quadratic record's points are control
// points, the last one on the curve, with the curve points between two
// neighbouring controls implied at their midpoint.
typedef struct tagTTPOLYCURVE { WORD wType; WORD cpfx; POINTFX apfx[1]; } TTPOLYCURVE;
// A closed polygon: cb bytes in all (this header and its records).
typedef struct tagTTPOLYGONHEADER { DWORD cb; DWORD dwType; POINTFX pfxStart; } TTPOLYGONHEADER;
typedef struct _MAT2 { FIXED eM11, eM12, eM21, eM22; } MAT2;
typedef struct _GLYPHMETRICS {
  UINT gmBlackBoxX, gmBlackBoxY;
  POINT gmptGlyphOrigin;
  SHORT gmCellIncX, gmCellIncY;
} GLYPHMETRICS, *LPGLYPHMETRICS;
#define GGO_METRICS 0
#define GGO_NATIVE 2
#define TT_POLYGON_TYPE 24
#define TT_PRIM_LINE 1
#define TT_PRIM_QSPLINE 2
#define TT_PRIM_CSPLINE 3
// The character's metrics into gm and, for GGO_NATIVE, its outline: the
// byte count needed when cb is 0 (0 for a glyph without contours, e.g. a
// blank), else the outline written to buf (cb at least that count) and the
// count.  mat transforms the outline (x' = eM11 x + eM21 y, y' = eM12 x +
// eM22 y).  GDI_ERROR for a bad context or argument, a glyph that cannot
// be loaded or has cubic pieces, a coordinate past the 16.16 range, or a
// buffer too small.
DWORD GetGlyphOutlineA(HDC dc, UINT ch, UINT format, LPGLYPHMETRICS gm, DWORD cb, LPVOID buf,
                       const MAT2 *mat);
#define GetGlyphOutline GetGlyphOutlineA
// Metrics of a scalable font.  The string fields hold byte offsets from
// the record's start to the names that follow it.
typedef struct _OUTLINETEXTMETRICA {
  UINT otmSize;
  TEXTMETRICA otmTextMetrics;
  BYTE otmFiller;
  UINT otmfsSelection, otmfsType;
  INT otmsCharSlopeRise, otmsCharSlopeRun, otmItalicAngle;
  UINT otmEMSquare;
  INT otmAscent, otmDescent;
  UINT otmLineGap;
  RECT otmrcFontBox;
  UINT otmusMinimumPPEM;
  LPSTR otmpFamilyName, otmpFaceName, otmpStyleName, otmpFullName;
} OUTLINETEXTMETRICA, OUTLINETEXTMETRIC, *LPOUTLINETEXTMETRIC;
// The byte count of the metrics with their names when otm is null (0 for
// a bad context); else fills otm when cb holds the whole record (the names
// as far as cb reaches) and returns the count; 0 when cb is smaller than
// the record.  Font-unit fields (ascent, descent, line gap, font box) are
// at the font's size, otmEMSquare in font units.
UINT GetOutlineTextMetricsA(HDC dc, UINT cb, LPOUTLINETEXTMETRIC otm);
#define GetOutlineTextMetrics GetOutlineTextMetricsA
// Icons and cursors
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
// Standard cursors (inst NULL) or cursors registered in code; NULL when unknown.
HCURSOR LoadCursorA(HINSTANCE inst, LPCSTR name);
#define LoadCursor LoadCursorA
// A registered icon (inst given) or a standard one; NULL when unknown.
HICON LoadIconA(HINSTANCE inst, LPCSTR name);
#define LoadIcon LoadIconA
// Draws a registered icon at x, y.  FALSE for a standard or unknown icon.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
// Icons belong to the layer; nothing to free.  TRUE.
BOOL DestroyIcon(HICON icon);
// Cursors belong to the layer; nothing to free.  TRUE.
BOOL DestroyCursor(HCURSOR c);

// ---------------------------------------------------------------------------
// Menus, drawn and tracked by the layer
#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_HILITE 0x0080
#define MF_END 0x0080
#define MF_RIGHTJUSTIFY 0x4000
#define TPM_LEFTALIGN 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_RETURNCMD 0x0100
// One item of a menu described in code: MF_POPUP opens a nested list that
// runs to the item flagged MF_END (which closes it); the last item of the
// whole list also carries MF_END.
typedef struct PL_MENU_ITEM {
  UINT flags;
  UINT_PTR id;
  const char *text;
} PL_MENU_ITEM;
// An empty menu bar; NULL when memory fails.
HMENU CreateMenu(void);
// An empty popup menu; NULL when memory fails.
HMENU CreatePopupMenu(void);
// Frees the menu and its submenus.  FALSE for a bad handle.
BOOL DestroyMenu(HMENU m);
// Appends an item (MF_POPUP: id is the submenu).  FALSE on a bad menu or
// memory failure.
BOOL AppendMenuA(HMENU m, UINT flags, UINT_PTR id, LPCSTR text);
#define AppendMenu AppendMenuA
// Inserts before the item given by position or command.  FALSE on failure.
BOOL InsertMenuA(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCSTR text);
#define InsertMenu InsertMenuA
// Replaces the item given by position or command.  FALSE when not found.
BOOL ModifyMenuA(HMENU m, UINT pos, UINT flags, UINT_PTR id, LPCSTR text);
#define ModifyMenu ModifyMenuA
// Removes (and for a popup, destroys) an item; searched through submenus by command.
BOOL DeleteMenu(HMENU m, UINT pos, UINT flags);
// Removes an item without destroying its submenu.  FALSE when not found.
BOOL RemoveMenu(HMENU m, UINT pos, UINT flags);
// Previous state (MF_ENABLED/MF_GRAYED/MF_CHECKED bits), -1 when not found.
DWORD CheckMenuItem(HMENU m, UINT id, UINT flags);
// MF_ENABLED / MF_GRAYED / MF_DISABLED; returns the previous state, -1 when not found.
BOOL EnableMenuItem(HMENU m, UINT id, UINT flags);
// The item's MF_ flags, (UINT)-1 when not found.
UINT GetMenuState(HMENU m, UINT id, UINT flags);
int GetMenuItemCount(HMENU m);
// The command id at pos; (UINT)-1 for a popup or a bad position.
UINT GetMenuItemID(HMENU m, int pos);
// The popup at pos, or NULL.
HMENU GetSubMenu(HMENU m, int pos);
int GetMenuStringA(HMENU m, UINT id, LPSTR buf, int n, UINT flags);
#define GetMenuString GetMenuStringA
// A top-level window's menu, or NULL.
HMENU GetMenu(HWND w);
// Gives a top-level window a menu bar (the frame is measured again).  FALSE for a child or a bad
// handle.
BOOL SetMenu(HWND w, HMENU m);
// Draws the menu bar again.  FALSE for a bad handle.
BOOL DrawMenuBar(HWND w);
// Shows the popup at the screen point and tracks it; with TPM_RETURNCMD
// returns the chosen id, else posts WM_COMMAND to owner and returns TRUE.
BOOL TrackPopupMenu(HMENU m, UINT flags, int x, int y, int reserved, HWND owner,
                    const RECT *r);
// A menu from a registered PL_MENU_ITEM list; NULL when the name is unknown.
HMENU LoadMenuA(HINSTANCE inst, LPCSTR name);
#define LoadMenu LoadMenuA

// ---------------------------------------------------------------------------
// Dialogs and controls ("BUTTON", "EDIT", "LISTBOX", "COMBOBOX", "STATIC")
typedef struct PL_DIALOG_ITEM {
  const char *class_name;
  const char *text;
  WORD id;
  DWORD style;
  short x, y, cx, cy;
} PL_DIALOG_ITEM;
typedef struct PL_DIALOG_TEMPLATE {
  const char *name;  // template name, or MAKEINTRESOURCE(number)
  DWORD style;
  short x, y, cx, cy;
  const char *caption;
  const char *font_face;  // NULL: the system font
  WORD point_size;
  const char *menu;  // registered menu name or NULL
  int item_count;
  const PL_DIALOG_ITEM *items;
} PL_DIALOG_TEMPLATE;
// Runs a modal dialog until EndDialog; returns EndDialog's result, -1 when
// the template is unknown or the dialog cannot be made.
INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
#define DialogBoxParam DialogBoxParamA
#define DialogBox(i, n, o, p) DialogBoxParamA(i, n, o, p, 0)
// A modeless dialog; NULL when the template is unknown.
HWND CreateDialogParamA(HINSTANCE inst, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param);
#define CreateDialogParam CreateDialogParamA
#define CreateDialog(i, n, o, p) CreateDialogParamA(i, n, o, p, 0)
// Ends a modal dialog with the result (hidden at once, destroyed by its loop).  FALSE for a window
// that is not a dialog.
BOOL EndDialog(HWND dlg, INT_PTR result);
// Handles keyboard navigation of a dialog (Tab, Enter, Escape, arrows in a
// radio group).  TRUE when the message was for the dialog and was handled.
BOOL IsDialogMessageA(HWND dlg, LPMSG m);
#define IsDialogMessage IsDialogMessageA
// The child of the dialog with the id, or NULL.
HWND GetDlgItem(HWND dlg, int id);
int GetDlgCtrlID(HWND w);
// The item's text cut to n - 1; returns its length, 0 when there is no such item.
UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int n);
// Sets the item's text.  FALSE when there is no such item.
BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text);
#define GetDlgItemText GetDlgItemTextA
#define SetDlgItemText SetDlgItemTextA
// The item's text as a whole number; *ok FALSE (result 0) when it is not one.
UINT GetDlgItemInt(HWND dlg, int id, BOOL *ok, BOOL is_signed);
// Sets the item's text to the number.  FALSE when there is no such item.
BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL is_signed);
// SendMessage to the item; 0 when there is no such item.
LRESULT SendDlgItemMessageA(HWND dlg, int id, UINT msg, WPARAM wp, LPARAM lp);
#define SendDlgItemMessage SendDlgItemMessageA
// BM_SETCHECK to the item.  FALSE when there is no such item.
BOOL CheckDlgButton(HWND dlg, int id, UINT check);
// BM_GETCHECK of the item; 0 when there is no such item.
UINT IsDlgButtonChecked(HWND dlg, int id);
// Checks check and clears the others of first..last.  FALSE for a bad dialog.
BOOL CheckRadioButton(HWND dlg, int first, int last, int check);
// The next (or previous) WS_TABSTOP item in creation order, wrapping.
HWND GetNextDlgTabItem(HWND dlg, HWND ctl, BOOL previous);
// The next (or previous) item of ctl's WS_GROUP group, wrapping.
HWND GetNextDlgGroupItem(HWND dlg, HWND ctl, BOOL previous);
// Default dialog handling (erase, close as Cancel, focus, DM_GETDEFID).
LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wp, LPARAM lp);
#define DefDlgProc DefDlgProcA
// Dialog units to pixels for the dialog's font.  FALSE for a bad handle.
BOOL MapDialogRect(HWND dlg, LPRECT r);
// Base units of the system font (width low, height high).
LONG GetDialogBaseUnits(void);

// Message boxes
#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ABORTRETRYIGNORE 0x00000002L
#define MB_YESNOCANCEL 0x00000003L
#define MB_YESNO 0x00000004L
#define MB_RETRYCANCEL 0x00000005L
#define MB_TYPEMASK 0x0000000FL
#define MB_ICONHAND 0x00000010L
#define MB_ICONQUESTION 0x00000020L
#define MB_ICONEXCLAMATION 0x00000030L
#define MB_ICONASTERISK 0x00000040L
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000L
#define MB_DEFBUTTON2 0x00000100L
#define MB_DEFBUTTON3 0x00000200L
#define MB_APPLMODAL 0x00000000L
#define MB_SYSTEMMODAL 0x00001000L
#define MB_TASKMODAL 0x00002000L
#define MB_SETFOREGROUND 0x00010000L
// Asks the question (a script answer, the terminal, or a modal window) and
// returns IDOK, IDCANCEL, IDYES or IDNO (an answer that does not fit the
// buttons gives the cancel button, or the default one).
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
#define MessageBox MessageBoxA

// Open and save file dialogs
#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_EXPLORER 0x00080000
// Items of the file dialog, for hooks: the typed name, the file-type list,
// the file list and the folder list.
#define edt1 0x0480
#define cmb1 0x0470
#define lst1 0x0460
#define lst2 0x0461
#define stc1 0x0440
typedef struct tagOFNA {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCSTR lpstrFilter;
  LPSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPSTR lpstrFile;
  DWORD nMaxFile;
  LPSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCSTR lpstrInitialDir;
  LPCSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
} OPENFILENAMEA, OPENFILENAME, *LPOPENFILENAME;
// TRUE with the chosen path in lpstrFile (and its name in lpstrFileTitle,
// the filter index in nFilterIndex); FALSE when cancelled or the buffer is
// too small.  The hook gets WM_INITDIALOG and the dialog's WM_COMMANDs first.
// The dialog opens in the folder lpstrFile names when it holds one ("dir/"),
// else in lpstrInitialDir, else in the working directory; a name typed
// without a folder is taken in it.
BOOL GetOpenFileNameA(LPOPENFILENAME ofn);
// The save form of GetOpenFileName.
BOOL GetSaveFileNameA(LPOPENFILENAME ofn);

// The font dialog.  It is answered by the script ("answer FACE,POINTS",
// e.g. "answer DejaVu Sans,12"; "answer cancel" cancels); without a script
// answer it is cancelled.  On OK the LOGFONT gets the face name and a
// screen height of the size, iPointSize the size in tenths of a point.
// With CF_ENABLETEMPLATE the dialog is a real one instead, made from the
// registered template lpTemplateName, which holds the standard controls:
// the face list cmb1 (the installed TrueType faces), the style list cmb2
// ("Regular", "Bold"), the size list cmb3 (points), the sample stc5 (shown
// in the chosen font) and OK and Cancel.  CF_INITTOLOGFONTSTRUCT selects
// the LOGFONT's face, weight and size at start.  With CF_ENABLEHOOK the
// hook gets every message first (WM_INITDIALOG with the CHOOSEFONT as
// lParam); a non-zero answer stops the dialog's own handling.  OK takes the
// face, weight and size into the LOGFONT and iPointSize.
#define CF_SCREENFONTS 0x00000001
#define CF_ENABLEHOOK 0x00000008
#define CF_ENABLETEMPLATE 0x00000010
#define CF_INITTOLOGFONTSTRUCT 0x00000040
#define cmb1 0x0470
#define cmb2 0x0471
#define cmb3 0x0472
#define stc5 0x0444
#define CF_FORCEFONTEXIST 0x00010000
#define CF_TTONLY 0x00040000
typedef UINT_PTR(CALLBACK *LPCFHOOKPROC)(HWND, UINT, WPARAM, LPARAM);
typedef struct tagCHOOSEFONTA {
  DWORD lStructSize;
  HWND hwndOwner;
  HDC hDC;
  LPLOGFONT lpLogFont;
  INT iPointSize;
  DWORD Flags;
  COLORREF rgbColors;
  LPARAM lCustData;
  LPCFHOOKPROC lpfnHook;
  LPCSTR lpTemplateName;
  HINSTANCE hInstance;
  LPSTR lpszStyle;
  WORD nFontType;
  INT nSizeMin, nSizeMax;
} CHOOSEFONTA, CHOOSEFONT, *LPCHOOSEFONT;
// TRUE when a font was chosen; FALSE when cancelled or cf is unusable.
BOOL ChooseFontA(LPCHOOSEFONT cf);
#define ChooseFont ChooseFontA
// Calls of ChooseFont so far, and the flags of the last one (tests).
int PlatformChooseFontCalls(DWORD *last_flags);
#define GetOpenFileName GetOpenFileNameA
#define GetSaveFileName GetSaveFileNameA
// FNERR_BUFFERTOOSMALL after a name that did not fit, else 0.
DWORD CommDlgExtendedError(void);
#define FNERR_BUFFERTOOSMALL 0x3003

// ---------------------------------------------------------------------------
// Bitmap files: the imaging library.  A handle is a caller-zeroed block of
// PL_IMAGE_HANDLE_BYTES; a loaded or converted picture stays in it until
// ImageFree.  Results: 1 success; the IMAGE_ERR_ codes below otherwise.
#define PL_IMAGE_HANDLE_BYTES 1280
#define IMAGE_FORMAT_PCX 1
#define IMAGE_FORMAT_TGA 4
#define IMAGE_FORMAT_BMP 6
#define IMAGE_FORMAT_JPG 10
#define IMAGE_FORMAT_PNG 75
#define IMAGE_SUCCESS 1
#define IMAGE_ERR_NOMEMORY (-1)
#define IMAGE_ERR_OPEN (-2)
#define IMAGE_ERR_FORMAT (-3)
#define IMAGE_ERR_WRITE (-4)
#define IMAGE_ERR_BADHANDLE (-5)
#define IMAGE_ERR_TOOLARGE (-6)
#define IMAGE_ERR_BADARG (-7)
// Largest picture read: width times height.
#define PL_IMAGE_MAX_PIXELS (64u << 20)
// Largest width or height read.
#define PL_IMAGE_MAX_SIDE 32768
// Reads the file (format by content: BMP, TGA, PCX, PNG, JPEG) into the
// handle.  flags unused, bits_per_pixel 0 keeps the file's depth (1 is
// the same).  IMAGE_ERR_OPEN: no file; IMAGE_ERR_FORMAT: not readable;
// IMAGE_ERR_TOOLARGE: over the caps; IMAGE_ERR_NOMEMORY.
int ImageFileLoad(const char *file, void *handle, int flags, int reserved);
// Same from memory (used by the fuzz targets and tests).
int ImageMemoryLoad(const void *data, size_t n, void *handle);
// A global block holding a packed DIB (40-byte header, colour table, rows
// bottom-up) of the picture: 1, 4, 8 or 24 bits.  NULL without a picture
// or when memory fails.  The handle keeps its picture.
HGLOBAL ImageToDIB(void *handle);
// Copies a packed DIB (header and colour table at dib, rows at bits) into
// the handle.  IMAGE_ERR_BADARG for a header that is not 40 bytes or a
// depth other than 1, 4, 8, 24; IMAGE_ERR_NOMEMORY.
int ImageFromDIB(void *handle, const BITMAPINFO *dib, const void *bits);
// Writes the handle's picture in the format.  IMAGE_ERR_BADHANDLE without a
// picture, IMAGE_ERR_FORMAT for an unknown format code, IMAGE_ERR_OPEN or
// IMAGE_ERR_WRITE when the file cannot be written.
int ImageFileSave(const char *file, void *handle, int format, int bits_per_pixel, int flags);
// Prints the handle's picture as one page on the printer: at (x, y) in
// w by h printer pixels, or (flags 1, or no size) fitted to the page with
// its aspect kept and centred.  The document is PL_IMAGE_PRINT_DOCUMENT.
// 1; IMAGE_ERR_BADHANDLE without a picture, IMAGE_ERR_NOMEMORY, or
// IMAGE_ERR_WRITE when the printer fails.
#define PL_IMAGE_PRINT_DOCUMENT "Bitmap"
int ImagePrint(void *handle, int x, int y, int w, int h, int flags);
// Frees the handle's picture (zeroing the handle).  1, or IMAGE_ERR_BADHANDLE.
int ImageFree(void *handle);
// The format of the file's bytes, or 0 when not recognised.
int ImageFormatOfData(const void *data, size_t n);

// ---------------------------------------------------------------------------
// The program's entry point, called by the layer's main (target platform_main).
int WINAPI WinMain(HINSTANCE instance, HINSTANCE prev, LPSTR cmdline, int show);

// ---------------------------------------------------------------------------
// Our extras
typedef enum PL_BACKEND { PL_BACKEND_HEADLESS = 0, PL_BACKEND_X11 = 1 } PL_BACKEND;
// Starts the layer: X11 when DISPLAY is set and ZT_BACKEND is not
// "headless" (falls back to headless when the display cannot be opened),
// then reads ZT_SCRIPT and ZT_CONSOLE_LOG.  Returns the backend in use, or
// -1 when the script file cannot be read.
int PlatformStart(void);
// Starts the headless backend whatever the environment (tests); no script.
int PlatformStartHeadless(void);
// Destroys every window and object left and closes the backend.
void PlatformStop(void);
// The backend in use.
PL_BACKEND PlatformBackend(void);
// The instance handle given to WinMain.
HINSTANCE PlatformInstance(void);
// Every text the console shows: to stdout when headless, appended to the
// ZT_CONSOLE_LOG file with either backend.
void PlatformConsoleText(const char *text);
// The main window: set by the program, else the first unowned top-level
// window with a caption.
void PlatformSetMainWindow(HWND w);
// The main window, or NULL.
HWND PlatformMainWindow(void);
// Writes a PNG of the window as it shows on screen (frame included; a
// child is cut out of its top-level window).  1 on success, 0 otherwise.
int PlatformSnapWindow(HWND w, const char *png_file);
// Finds a visible window by its title ("main": the main window); NULL when none.
HWND PlatformFindWindowByTitle(const char *title);
// Runs the given script text instead of ZT_SCRIPT (tests).  0 on success,
// the number of the first bad line otherwise.
int PlatformSetScript(const char *text);
// TRUE while script events remain.
BOOL PlatformScriptPending(void);
// Lines fed as if typed at the terminal (headless tests); NULL: end of input.
void PlatformFeedTerminal(const char *line);
// Resource registration, by name or MAKEINTRESOURCE number.  0 on memory failure.
int PlatformRegisterDialog(const PL_DIALOG_TEMPLATE *t);
int PlatformRegisterMenu(const char *name, const PL_MENU_ITEM *items);
// The layer copies the packed DIB.
int PlatformRegisterBitmap(const char *name, const BITMAPINFO *dib);
int PlatformRegisterIcon(const char *name, const BITMAPINFO *dib);
int PlatformRegisterCursor(const char *name, LPCSTR standard_cursor);
// Name of the TrueType file a face maps to (DejaVu Sans or DejaVu Sans Mono).
const char *PlatformFontFile(const char *face, int fixed_pitch);
// Directory holding the DejaVu faces.
#define PL_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#define PL_FONT_SANS PL_FONT_DIR "/DejaVuSans.ttf"
#define PL_FONT_SANS_BOLD PL_FONT_DIR "/DejaVuSans-Bold.ttf"
#define PL_FONT_MONO PL_FONT_DIR "/DejaVuSansMono.ttf"
// Headless screen size.
#define PL_SCREEN_WIDTH 1024
#define PL_SCREEN_HEIGHT 768
#define PL_LOGPIXELS 96

#endif
