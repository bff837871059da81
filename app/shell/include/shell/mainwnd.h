// mainwnd.h: the main window and the frame that holds the viewports, their
// window classes and procedures, the layout of the main window's client
// area, the Exit and CommandHistory commands and small window utilities.
#ifndef ZT_SHELL_MAINWND_H
#define ZT_SHELL_MAINWND_H

#include <stdint.h>

#include "platform/platform.h"
#include "shell/statusbar.h"

extern HWND g_MainWindow;
extern HWND g_FrameWindow;
extern HWND g_CommandWindow;
extern StatusBar *g_StatusBar;
// The class names, formatted with the instance handle.
extern char g_ParentClassName[];
extern char g_FrameClassName[];
extern char g_ViewportClassName[];
extern char g_RenderDisplayClassName[];
extern char g_ColorClassName[];
extern char g_TextureEditClassName[];

// Registers the classes and creates, places and shows the main window, the
// frame, the console and the status bar.  Returns 1; 0 after "Could not
// register window class" when a console or status-bar class fails, after
// "Could not create the main window" or "Could not create the frame window"
// when those fail, or when the console or status bar cannot be made.
int32_t CreateMainWindows(void);
// Unregisters the five window classes of the main windows.
void UnregisterMainWindowClasses(void);
LRESULT CALLBACK MainWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK FrameWndProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
// Lays out the status bar (bottom), the command window (top or bottom), the
// layers' docked strips and the frame (the rest); nothing while the main
// window is absent or minimised.
void LayoutDockedToolboxes(void);
// Command "Exit": posts WM_CLOSE to the main window.  Returns 1.
int32_t ExitCommand(void);
// Command "CommandHistory": shows or hides the history window.  Returns 1.
int32_t CommandHistoryCommand(void);
// The coordinates, "%.3lf" each, into status panes 1, 3 and 5.
void ShowCursorCoordinates(const double xyz[3]);
// The distance, "%.3lf", into status pane 6.
void ShowStatusDistance(double d);
// A single blank into status pane 6.
void ClearStatusDistance(void);
// The status bar's height, 0 without one.
int32_t MainStatusBarHeight(void);

// Window utilities.
// Centres the window on the screen, keeping its size.
void CenterWindow(HWND w);
// Formats the double into the item's text.
void SetDlgItemDouble(HWND dlg, int32_t item, const char *format, double value);
// Returns 1 with the item's text (at most 299 characters) read by "%lf";
// 0 (value unchanged) when nothing converts.
int32_t GetDlgItemDouble(HWND dlg, int32_t item, double *value);
// "%d" into the item's text.
void SetDlgItemInteger(HWND dlg, int32_t item, int32_t value);
// Returns 1 with the item's text (at most 199 characters) read by "%d"; 0
// (value unchanged) when nothing converts.
int32_t GetDlgItemInteger(HWND dlg, int32_t item, int32_t *value);
// The window's rectangle in its parent's client coordinates.
void GetChildWindowRect(HWND w, RECT *r);
// GetChildWindowRect of the item; returns the item, null when there is none.
HWND GetDlgItemRect(HWND dlg, int32_t item, RECT *r);
// A heap copy of the window's text (caller frees); null for a null window
// or when memory fails.
char *GetWindowTextCopy(HWND w);
// 1 while Shift (Ctrl) is held, else 0.
int32_t ShiftKeyDown(void);
int32_t ControlKeyDown(void);
// Width and height of the window's screen rectangle.
int32_t WindowWidth(HWND w);
int32_t WindowHeight(HWND w);
// Moves the window keeping its size, repainting.
void MoveWindowTo(HWND w, int32_t x, int32_t y);
// Moves the rectangle, keeping its size, so that it lies on the screen.
void ClampRectToScreen(RECT *r);
// The notification code (high word of wParam) of a control's WM_COMMAND.
int32_t GetCommandNotifyCode(WPARAM wp, LPARAM lp);
// A font of the face at the point size on the screen (a zeroed description
// with the height and normal weight); null when it cannot be made.
HFONT CreateScreenPointFont(const char *face, int32_t points);
// Puts the text on the clipboard as CF_TEXT.  Returns 1; 0 when memory
// fails or the clipboard cannot be opened.
int32_t CopyTextToClipboard(const char *text);

#endif
