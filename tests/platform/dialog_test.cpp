// Dialogs, controls and menus: templates registered in code, keyboard
// navigation, edit fields, list boxes (owner-drawn included) and combo
// boxes, EndDialog, WM_QUIT in a modal loop, and menu items by command.
#include <string.h>

#include <algorithm>

#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

class DialogTest : public PlatformTest {};

// The order of the items is the Tab order: edit field, check box, list box, OK, Cancel. The label
// is no tab stop. The scripted keys in the tests depend on this order.
const PL_DIALOG_ITEM k_items[] = {
    {"STATIC", "&Name:", 100, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, 7, 30, 10},
    {"EDIT", "start", 101, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 6, 90, 12},
    {"BUTTON", "Show", 102, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 7, 24, 50, 10},
    {"LISTBOX", "", 103, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_OWNERDRAWFIXED,
     7, 38, 120, 40},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 30, 84, 40, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 80, 84, 40, 14}};
// The number before the item array is its length and has to be changed with it. Positions and
// sizes are in dialog units, which scale with the font named here.
const PL_DIALOG_TEMPLATE k_dlg = {"TESTDLG", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 10, 140, 104,
                                  "Edit Layers", "MS Sans Serif", 8, NULL, 6, k_items};

// What the dialog procedure saw, kept outside the dialog so that it can be checked after the
// window is gone. A check_at_ok of -1 means neither OK nor Cancel was handled.
struct DlgLog {
  std::vector<std::string> events;
  std::string text_at_ok;
  int check_at_ok = -1, measured = 0, drawn = 0;
};
// Must point to a log before the dialog is created, since the procedure uses it without a test for
// null, starting with the messages sent during creation.
DlgLog *g_log;

// Records what reaches the dialog and closes it with results of its own. TRUE means the message
// was handled; FALSE leaves it to the default dialog handling.
INT_PTR CALLBACK TestDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      g_log->events.push_back("init");
      for (const char *s : {"Default", "Layer 01", "Layer 02"}) SendDlgItemMessageA(h, 103, LB_ADDSTRING, 0, (LPARAM)s);
      SetFocus(GetDlgItem(h, 101));
      // FALSE keeps the focus just set on the edit field. TRUE would let the dialog manager choose
      // the focus itself.
      return FALSE;
    case WM_MEASUREITEM:
      ((MEASUREITEMSTRUCT *)lp)->itemHeight = 15;
      // An owner-drawn list with a fixed row height asks for it once, not once for each item, so
      // the test expects a count of exactly 1.
      g_log->measured++;
      return TRUE;
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT *di = (const DRAWITEMSTRUCT *)lp;
      // The whole row is filled in either state, so no trace of the old selection remains when it
      // moves.
      FillRect(di->hDC, &di->rcItem, (HBRUSH)GetStockObject((di->itemState & ODS_SELECTED) ? BLACK_BRUSH : WHITE_BRUSH));
      g_log->drawn++;
      return TRUE;
    }
    case WM_COMMAND:
      // For a control's notification the low word of wp is the control's id and the high word is
      // the code.
      if (LOWORD(wp) == 101 && HIWORD(wp) == EN_CHANGE) g_log->events.push_back("change");
      if (LOWORD(wp) == 103 && HIWORD(wp) == LBN_SELCHANGE) g_log->events.push_back("sel");
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) {
        char buf[64];
        // The controls are read before EndDialog, because the dialog and its children are
        // destroyed by the time DialogBoxParamA returns.
        GetDlgItemTextA(h, 101, buf, sizeof buf);
        g_log->text_at_ok = buf;
        g_log->check_at_ok = (int)IsDlgButtonChecked(h, 102);
        // 42 and 7 differ from IDOK (1) and IDCANCEL (2), so the tests can tell that the caller
        // gets the value passed here and not the button's id.
        EndDialog(h, LOWORD(wp) == IDOK ? 42 : 7);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

TEST_F(DialogTest, ModalDialogFromATemplateTakesKeysAndEndsWithItsResult) {
  ASSERT_TRUE(PlatformRegisterDialog(&k_dlg));
  HWND owner = make_window("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  pump();
  DlgLog log;
  g_log = &log;
  // Type into the focused field, tick the box with Tab and Space, then Enter.
  ASSERT_EQ(PlatformSetScript("key End\ntype X\nkey Tab\nkey Space\nkey Tab\nkey Down\nkey Enter\n"), 0);
  // A timer without a window posts WM_TIMER to the thread, so the modal loop keeps waking about
  // every 10 ms while the script plays.
  UINT_PTR t = SetTimer(NULL, 0, 10, NULL);
  INT_PTR r = DialogBoxParamA(PlatformInstance(), "TESTDLG", owner, TestDlgProc, 0);
  KillTimer(NULL, t);
  EXPECT_EQ(r, 42);
  EXPECT_EQ(log.text_at_ok, "startX");
  EXPECT_EQ(log.check_at_ok, 1);
  EXPECT_EQ(log.events.front(), "init");
  EXPECT_NE(std::find(log.events.begin(), log.events.end(), "change"), log.events.end());
  EXPECT_NE(std::find(log.events.begin(), log.events.end(), "sel"), log.events.end());
  EXPECT_EQ(log.measured, 1);
  EXPECT_GT(log.drawn, 0);
  // The owner is disabled while a modal dialog runs and must be usable again afterwards.
  EXPECT_TRUE(IsWindowEnabled(owner));
  // #32770 is the window class of dialogs, so finding none shows that the dialog was really
  // destroyed.
  EXPECT_EQ(FindWindowA("#32770", NULL), (HWND)NULL);
}

TEST_F(DialogTest, EscapeCancelsAndQuitEndsTheModalLoopAndIsPostedAgain) {
  ASSERT_TRUE(PlatformRegisterDialog(&k_dlg));
  HWND owner = make_window("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  DlgLog log;
  g_log = &log;
  ASSERT_EQ(PlatformSetScript("key Escape\n"), 0);
  UINT_PTR t = SetTimer(NULL, 0, 10, NULL);
  // Escape arrives as the command IDCANCEL, which the procedure turns into 7.
  EXPECT_EQ(DialogBoxParamA(PlatformInstance(), "TESTDLG", owner, TestDlgProc, 0), 7);
  // The quit message is already waiting when the next dialog opens. That dialog's loop has to end
  // with -1 and post the message again, or the program's own loop would never learn that it should
  // stop. The exit code 5 must survive the second posting.
  PostQuitMessage(5);
  EXPECT_EQ(DialogBoxParamA(PlatformInstance(), "TESTDLG", owner, TestDlgProc, 0), -1);
  KillTimer(NULL, t);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, NULL, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, (UINT)WM_QUIT);
  EXPECT_EQ(m.wParam, 5u);
  // A template name that was never registered gives the same -1, without opening a window.
  EXPECT_EQ(DialogBoxParamA(PlatformInstance(), "NOSUCHDLG", owner, TestDlgProc, 0), -1);
}

// A sorted drop-down list: the combo box messages, and a scripted click on
// an item that the dialog hears as CBN_SELCHANGE and reads back.
const PL_DIALOG_ITEM k_combo_items[] = {
    {"COMBOBOX", "", 201, WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 7, 7, 80,
     40},
    {"BUTTON", "OK", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 95, 7, 40, 14}};
// The caption is also the name by which the scripted click finds this window.
const PL_DIALOG_TEMPLATE k_combo_dlg = {"COMBODLG", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 10, 10, 145, 54,
                                        "Pick a Unit", "MS Sans Serif", 8, NULL, 2, k_combo_items};

// The starting values differ from the expected results (1, CB_ERR and 0), so a field that the
// procedure never filled in makes its check fail.
struct ComboLog {
  std::vector<std::string> changes;  // the text selected at each change
  int found = -2, bad_select = 0, after_reset = -1;
};
// Null while no log is wanted, as for the probe dialog; the procedure tests it before each use.
ComboLog *g_combo;

// Returns the text of item i, or "(error)" when the length query reports a bad index. The length
// leaves out the terminator, so "mile" needs a buffer of 5, which is cut back to 4 characters
// afterwards.
std::string ComboText(HWND h, int i) {
  const LRESULT n = SendDlgItemMessageA(h, 201, CB_GETLBTEXTLEN, (WPARAM)i, 0);
  if (n < 0) return "(error)";
  std::string s((size_t)n + 1, '\0');
  SendDlgItemMessageA(h, 201, CB_GETLBTEXT, (WPARAM)i, (LPARAM)&s[0]);
  s.resize((size_t)n);
  return s;
}

INT_PTR CALLBACK ComboDlgProc(HWND h, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    // Filled twice: the reset empties it.
    SendDlgItemMessageA(h, 201, CB_ADDSTRING, 0, (LPARAM)"stale");
    SendDlgItemMessageA(h, 201, CB_RESETCONTENT, 0, 0);
    if (g_combo) g_combo->after_reset = (int)SendDlgItemMessageA(h, 201, CB_GETCOUNT, 0, 0);
    for (const char *s : {"mile", "inch", "foot"}) SendDlgItemMessageA(h, 201, CB_ADDSTRING, 0, (LPARAM)s);
    // Sorting turns mile, inch, foot into foot, inch, mile, so "INCH" is found at index 1. A start
    // of -1 searches from the first item.
    const LRESULT i = SendDlgItemMessageA(h, 201, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"INCH");
    if (g_combo) {
      g_combo->found = (int)i;
      // The three items have indices 0 to 2, so 3 is refused. A refused index also clears the
      // selection, so the valid one has to be set after this.
      g_combo->bad_select = (int)SendDlgItemMessageA(h, 201, CB_SETCURSEL, 3, 0);
    }
    SendDlgItemMessageA(h, 201, CB_SETCURSEL, (WPARAM)i, 0);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wp) == 201 && HIWORD(wp) == CBN_SELCHANGE && g_combo) {
    // The new selection is already in place when the notification arrives, so it can be read back
    // at once.
    g_combo->changes.push_back(ComboText(h, (int)SendDlgItemMessageA(h, 201, CB_GETCURSEL, 0, 0)));
    return TRUE;
  }
  if (LOWORD(wp) == IDOK) {
    // The index of the chosen item becomes the dialog's result, 2 for "mile".
    EndDialog(h, SendDlgItemMessageA(h, 201, CB_GETCURSEL, 0, 0));
    return TRUE;
  }
  return FALSE;
}

// Opens the dialog twice: first without a modal loop, to measure where an item lies, then modally
// with a scripted click on that spot.
TEST_F(DialogTest, ComboBoxesAreSortedListsThatAScriptedClickSelects) {
  ASSERT_TRUE(PlatformRegisterDialog(&k_combo_dlg));
  HWND owner = make_window("Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  pump();
  // Where the third item ("mile") lies in the dialog's client area.
  HWND probe = CreateDialogParamA(PlatformInstance(), "COMBODLG", owner, ComboDlgProc, 0);
  ASSERT_NE(probe, (HWND)NULL);
  HWND combo = GetDlgItem(probe, 201);
  EXPECT_EQ(ComboText(probe, 0), "foot");
  EXPECT_EQ(ComboText(probe, 2), "mile");
  EXPECT_EQ(ComboText(probe, 3), "(error)");
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 1);
  RECT r;
  GetWindowRect(combo, &r);
  // The combo box here answers the list box message for the row height, and its rows are taken to
  // start at the top of its window.
  const int item_h = (int)SendMessageA(combo, LB_GETITEMHEIGHT, 0, 0);
  // The middle of the third row: two full rows plus half of one. With rows of 16 pixels that is 32
  // + 8 = 40 below the top.
  POINT pt = {r.left + 10, r.top + 2 * item_h + item_h / 2};
  ScreenToClient(probe, &pt);
  // The probe has to go before the script runs, or two windows would carry the caption that the
  // click looks for.
  DestroyWindow(probe);
  ComboLog log;
  // Set only now, so the log holds nothing from the probe.
  g_combo = &log;
  const std::string script =
      "click Pick a Unit " + std::to_string(pt.x) + " " + std::to_string(pt.y) + "\nkey Enter\n";
  ASSERT_EQ(PlatformSetScript(script.c_str()), 0);
  UINT_PTR t = SetTimer(NULL, 0, 10, NULL);
  const INT_PTR chosen = DialogBoxParamA(PlatformInstance(), "COMBODLG", owner, ComboDlgProc, 0);
  KillTimer(NULL, t);
  // The log is a local variable, so the pointer is cleared before it can outlive it.
  g_combo = nullptr;
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(log.after_reset, 0);
  EXPECT_EQ(log.found, 1);  // "inch", matched without regard to case
  EXPECT_EQ(log.bad_select, CB_ERR);
  // Selecting in code is silent; the click is heard once.
  ASSERT_EQ(log.changes.size(), 1u);
  EXPECT_EQ(log.changes[0], "mile");
}

// Drives both controls by messages alone, with no dialog and no input.
TEST_F(DialogTest, ListBoxAndEditMessages) {
  HWND p = make_window("P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  HWND lb = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_NOTIFY, 0, 0, 100, 80, p,
                            (HMENU)5, NULL, NULL);
  for (const char *s : {"pear", "Apple", "fig"}) SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)s);
  char buf[32];
  SendMessageA(lb, LB_GETTEXT, 0, (LPARAM)buf);
  EXPECT_STREQ(buf, "Apple");
  EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 3);
  // The sorted order is Apple, fig, pear, so "FIG" matches index 1 without regard to case.
  EXPECT_EQ(SendMessageA(lb, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"FIG"), 1);
  EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessageA(lb, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(lb, LB_GETTEXTLEN, 2, 0), 4);
  EXPECT_EQ(SendMessageA(lb, LB_SETCURSEL, 9, 0), LB_ERR);
  SendMessageA(lb, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageA(lb, LB_GETCOUNT, 0, 0), 0);
  HWND ed = CreateWindowExA(0, "EDIT", "hello", WS_CHILD | WS_VISIBLE, 0, 100, 100, 20, p, (HMENU)6, NULL, NULL);
  EXPECT_EQ(GetWindowTextLengthA(ed), 5);
  SendMessageA(ed, EM_SETSEL, 1, 3);
  // Characters 1 and 2, "el", are selected and replaced, turning "hello" into "hEElo".
  SendMessageA(ed, EM_REPLACESEL, 0, (LPARAM)"EE");
  GetWindowTextA(ed, buf, sizeof buf);
  EXPECT_STREQ(buf, "hEElo");
  // The range 0 to -1 selects the whole text. After the copy the selection is collapsed to
  // position 5, the end, so the paste appends instead of replacing.
  SendMessageA(ed, EM_SETSEL, 0, -1);
  SendMessageA(ed, WM_COPY, 0, 0);
  SendMessageA(ed, EM_SETSEL, 5, 5);
  SendMessageA(ed, WM_PASTE, 0, 0);
  GetWindowTextA(ed, buf, sizeof buf);
  EXPECT_STREQ(buf, "hEElohEElo");
  EXPECT_EQ(GetDlgCtrlID(ed), 6);
}

TEST_F(DialogTest, ClipboardKeepsTextAndDibsInProcess) {
  ASSERT_TRUE(OpenClipboard(NULL));
  // An open clipboard can't be opened again until it is closed.
  EXPECT_FALSE(OpenClipboard(NULL));
  EmptyClipboard();
  // Five letters and the terminator, which CF_TEXT needs to mark its end.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, 6);
  memcpy(GlobalLock(g), "Line1", 6);
  GlobalUnlock(g);
  // The clipboard owns the memory from here on, so the test must not free it.
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(NULL));
  // This handle still belongs to the clipboard: it is locked, read and unlocked, but not freed.
  HGLOBAL t = GetClipboardData(CF_TEXT);
  ASSERT_TRUE(t);
  EXPECT_STREQ((const char *)GlobalLock(t), "Line1");
  GlobalUnlock(t);
  EXPECT_EQ(GlobalSize(t), 6u);
  CloseClipboard();
}

// The menu tree is laid out flat. The items of a popup follow it directly, and MF_END marks the
// last item of a level. "&View" ends the top level, "In" ends "&Zoom", and "Out" ends "&View".
const PL_MENU_ITEM k_menu[] = {{MF_POPUP, 0, "&File"},         {MF_STRING, 10, "&Open..."},
                               {MF_SEPARATOR, 0, NULL},        {MF_STRING | MF_END, 11, "E&xit"},
                               {MF_POPUP | MF_END, 0, "&View"}, {MF_POPUP, 0, "&Zoom"},
                               {MF_STRING | MF_END, 20, "In"}, {MF_STRING | MF_END, 21, "Out"}};

TEST_F(DialogTest, MenusFromCodeAreAddressedByCommandThroughSubmenus) {
  ASSERT_TRUE(PlatformRegisterMenu("MAINMENU", k_menu));
  HMENU m = LoadMenuA(PlatformInstance(), "MAINMENU");
  ASSERT_TRUE(m);
  EXPECT_EQ(GetMenuItemCount(m), 2);
  HMENU file = GetSubMenu(m, 0), view = GetSubMenu(m, 1);
  // The separator counts as an item, so "E&xit" is at position 2.
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 2), 11u);
  EXPECT_EQ(GetMenuItemCount(view), 2);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(view, 0), 0), 20u);
  EXPECT_EQ(GetMenuItemID(view, 1), 21u);
  // Command 20 lies two levels down and is still found from the top menu. The return value is the
  // state before the change, hence unchecked.
  EXPECT_EQ(CheckMenuItem(m, 20, MF_BYCOMMAND | MF_CHECKED), (DWORD)MF_UNCHECKED);
  EXPECT_EQ(GetMenuState(m, 20, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
  EnableMenuItem(m, 10, MF_BYCOMMAND | MF_GRAYED);
  EXPECT_EQ(GetMenuState(file, 10, MF_BYCOMMAND) & MF_GRAYED, (UINT)MF_GRAYED);
  // An unknown command gives -1, which can't be confused with an earlier state.
  EXPECT_EQ(CheckMenuItem(m, 99, MF_BYCOMMAND), (DWORD)-1);
  HWND w = CreateWindowExA(0, "PlTest", "M", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, NULL, m, NULL, NULL);
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  // The window is 8 + 19 + 19 = 46 pixels taller than its client area, for the frame edges, the
  // caption and the menu bar.
  EXPECT_EQ((wr.bottom - wr.top) - cr.bottom, 2 * 4 + 19 + 19);
  // For a bitmap item the text argument carries the bitmap handle, hence the cast.
  EXPECT_TRUE(AppendMenuA(m, MF_BITMAP | MF_RIGHTJUSTIFY, 999, (LPCSTR)LoadBitmapA(NULL, MAKEINTRESOURCE(OBM_RESTORE))));
  EXPECT_TRUE(DrawMenuBar(w));
  EXPECT_TRUE(DeleteMenu(m, 999, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(m), 2);
  EXPECT_FALSE(DeleteMenu(m, 999, MF_BYCOMMAND));
}

TEST_F(DialogTest, SystemFacts) {
  OSVERSIONINFOA v = {};
  // The caller must fill in the structure's size first; with it still zero the call is refused.
  EXPECT_FALSE(GetVersionExA(&v));
  v.dwOSVersionInfoSize = sizeof v;
  ASSERT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwPlatformId, (DWORD)VER_PLATFORM_WIN32_NT);
  EXPECT_EQ(v.dwMajorVersion, 4u);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
  EXPECT_EQ(GetDeviceCaps(NULL, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(NULL, LOGPIXELSY), 96);
  char path[400];
  DWORD n = GetModuleFileNameA(NULL, path, sizeof path);
  EXPECT_GT(n, 0u);
  EXPECT_NE(strstr(path, "platform_tests"), nullptr);
  // A buffer of 4 holds three characters and the terminator, and the result counts only the
  // characters.
  EXPECT_EQ(GetModuleFileNameA(NULL, path, 4), 3u);
  // The result is rounded to the nearest whole number: 768 / 72 = 10.67 gives 11, and -960 / 72 =
  // -13.33 gives -13. A divisor of zero gives -1.
  EXPECT_EQ(MulDiv(8, 96, 72), 11);
  EXPECT_EQ(MulDiv(-10, 96, 72), -13);
  EXPECT_EQ(MulDiv(1, 2, 0), -1);
  DWORD a = GetTickCount();
  Sleep(20);
  // Unsigned subtraction gives the right elapsed time even if the tick count wraps around between
  // the two readings.
  EXPECT_GE(GetTickCount() - a, 20u);
  // Message names are compared without regard to case, so both spellings share one number, in the
  // range from 0xC000 up that is set aside for registered messages.
  EXPECT_EQ(RegisterWindowMessageA("MscribeUpdate"), RegisterWindowMessageA("mscribeupdate"));
  EXPECT_GE(RegisterWindowMessageA("MscribeUpdate"), 0xC000u);
}

}  // namespace

// Extended selection: a click takes one item, Ctrl+click adds or removes
// one, Shift+click takes the range from the last click.
TEST_F(DialogTest, ExtendedSelectionListsKeepSeveralItems) {
  HWND p = make_window("P", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200);
  HWND lb = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_EXTENDEDSEL | LBS_MULTIPLESEL | LBS_NOTIFY,
                            0, 0, 100, 150, p, (HMENU)5, NULL, NULL);
  for (const char *s : {"a", "b", "c", "d", "e"}) SendMessageA(lb, LB_ADDSTRING, 0, (LPARAM)s);
  const int h = (int)SendMessageA(lb, LB_GETITEMHEIGHT, 0, 0);
  // Clicks one pixel below the top of row i, with the modifier keys passed in wp as a real mouse
  // message carries them.
  auto click = [&](int i, WPARAM keys) { SendMessageA(lb, WM_LBUTTONDOWN, MK_LBUTTON | keys, MAKELPARAM(5, i * h + 1)); };
  // Turns the selected indices into letters, 0 to "a" and so on, so that a selection reads as a
  // short string. Eight places are enough for the five items.
  auto selected = [&]() {
    int items[8];
    const int n = (int)SendMessageA(lb, LB_GETSELITEMS, 8, (LPARAM)items);
    std::string s;
    for (int i = 0; i < n; i++) s += (char)('a' + items[i]);
    return s;
  };
  click(1, 0);
  EXPECT_EQ(selected(), "b");
  click(3, MK_CONTROL);
  EXPECT_EQ(selected(), "bd");
  // The last click was on "d", so the range runs upwards from there to "a" and takes in "c", which
  // wasn't selected before.
  click(0, MK_SHIFT);
  EXPECT_EQ(selected(), "abcd");
  click(1, MK_CONTROL);
  EXPECT_EQ(selected(), "acd");
  EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageA(lb, LB_GETSEL, 4, 0), 0);
  // An index of -1 applies the change to the whole list.
  EXPECT_EQ(SendMessageA(lb, LB_SETSEL, TRUE, -1), 0);
  EXPECT_EQ(SendMessageA(lb, LB_GETSELCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageA(lb, LB_SETSEL, FALSE, 2), 0);
  EXPECT_EQ(selected(), "abde");
  EXPECT_EQ(SendMessageA(lb, LB_GETSELITEMS, 2, (LPARAM)nullptr), LB_ERR);
  // A single-selection list answers LB_GETSEL by its current item only.
  HWND one = CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 80, p, (HMENU)6, NULL, NULL);
  SendMessageA(one, LB_ADDSTRING, 0, (LPARAM)"x");
  SendMessageA(one, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(SendMessageA(one, LB_GETSEL, 0, 0), 1);
  // Counting selected items makes sense only for lists that allow several, so a single-selection
  // list reports an error.
  EXPECT_EQ(SendMessageA(one, LB_GETSELCOUNT, 0, 0), LB_ERR);
}
