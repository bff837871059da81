// The grid control: cells asked of the owner as they are drawn (check
// boxes and owner-drawn cells), headings that follow the table's rows,
// click, key and Enter notifications with the cell they concern, and the
// cell editor bounded by its mask.
#include <string.h>

#include <string>
#include <vector>

#include "pl_test_util.h"
#include "platform/grid.h"

namespace {

constexpr int kTable = 101, kRowHeading = 103;

// What the owner saw of each notification.
struct Note {
  int id, code, key, press, column, row;
  std::string text;
};
std::vector<Note> g_notes;
// Cell (1, 2) is drawn by the owner in red; column 1 shows check boxes.
LRESULT CALLBACK OwnerProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_COMMAND) return DefWindowProcA(h, msg, wp, lp);
  UG_NOTIFY *n = (UG_NOTIFY *)SendMessageA((HWND)lp, UGM_GETNOTIFY, 0, 0);
  if (LOWORD(wp) == kRowHeading) n = (UG_NOTIFY *)SendMessageA(GetDlgItem(h, kTable), UGM_GETNOTIFY, 0, 0);
  if (!n) return 0;
  if (n->code == UGN_GETCELL && LOWORD(wp) == kTable) {
    EXPECT_EQ(n->text, n->textBuffer);
    if (n->column == 1 && n->row == 2) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(n->dc, &n->cell, red);
      DeleteObject(red);
      n->ownerDrawn = 1;
    } else if (n->column == 1) {
      n->cellFlags = n->row % 2 ? UG_CELL_CHECKED : UG_CELL_UNCHECKED;
    } else {
      snprintf(n->textBuffer, sizeof n->textBuffer, "r%d", n->row);
    }
    return 0;
  }
  if (n->code == UGN_GETCELL) snprintf(n->textBuffer, sizeof n->textBuffer, "%d", n->row);
  g_notes.push_back({LOWORD(wp), n->code, n->key, n->press, n->column, n->row, n->textBuffer});
  return 0;
}

class GridTest : public PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    g_notes.clear();
    ASSERT_TRUE(TB_InitTable(PlatformInstance()));
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "GridOwner";
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "GridOwner", "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, NULL,
                             NULL, NULL, NULL);
    heading_ = CreateWindowExA(0, UG_TABLE_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 30, 200, owner_,
                               (HMENU)(intptr_t)kRowHeading, NULL, NULL);
    table_ = CreateWindowExA(0, UG_TABLE_CLASS, "", WS_CHILD | WS_VISIBLE, 50, 10, 200, 200, owner_,
                             (HMENU)(intptr_t)kTable, NULL, NULL);
    ASSERT_TRUE(owner_ && table_ && heading_);
    const int widths[2] = {80, 40};
    ASSERT_TRUE(TB_SetupTable(table_, NULL, heading_, 30, 2, widths, 0, 0));
    SendMessageA(table_, UGM_SETROWHEIGHT, 20, 0);
    ASSERT_TRUE(TB_FitHeadingToTable(table_, 1, 5));
  }
  void TearDown() override {
    DestroyWindow(owner_);
    UnregisterClassA("GridOwner", NULL);
    PlatformTest::TearDown();
  }
  COLORREF Pixel(HWND w, int x, int y) {
    UpdateWindow(w);
    HDC dc = GetDC(w);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  }
  const Note *Last(int code) {
    for (size_t i = g_notes.size(); i-- > 0;)
      if (g_notes[i].code == code) return &g_notes[i];
    return nullptr;
  }
  void Click(HWND w, int x, int y) {
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  HWND owner_ = NULL, table_ = NULL, heading_ = NULL;
};

TEST_F(GridTest, CellsAreAskedAsTheyAreDrawnWithCheckBoxesAndOwnerDrawnCells) {
  // Column 1 spans x 80..119: row 2 is the owner's red, row 1 a crossed
  // box, row 0 an empty one (white inside, black centre only when
  // crossed).
  EXPECT_EQ(Pixel(table_, 100, 2 * 20 + 10), RGB(255, 0, 0));
  EXPECT_EQ(Pixel(table_, 100, 1 * 20 + 10), RGB(0, 0, 0));
  EXPECT_EQ(Pixel(table_, 100, 0 * 20 + 10), RGB(255, 255, 255));
  // The heading sits 5 pixels left of the table, as tall.
  RECT hr, tr;
  GetWindowRect(heading_, &hr);
  GetWindowRect(table_, &tr);
  EXPECT_EQ(hr.right, tr.left - 5);
  EXPECT_EQ(hr.bottom - hr.top, tr.bottom - tr.top);
}

TEST_F(GridTest, ClicksKeysAndEnterNameTheirCellAndHeadingsFollowTheScroll) {
  Click(table_, 10, 3 * 20 + 5);
  const Note *moved = Last(UGN_CURRENTMOVED);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->row, 3);
  ASSERT_GE(g_notes.size(), 3u);
  const Note &down = g_notes[g_notes.size() - 2], &up = g_notes.back();
  EXPECT_EQ(down.code, UGN_CLICK);
  EXPECT_EQ(down.press, 1);
  EXPECT_EQ(up.press, 0);
  EXPECT_EQ(up.row, 3);
  EXPECT_EQ(up.column, 0);
  EXPECT_EQ(SendMessageA(table_, UGM_GETCURROW, 0, 0), 3);
  SendMessageA(table_, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(Last(UGN_KEY)->key, -VK_ESCAPE);
  SendMessageA(table_, WM_CHAR, 'q', 0);
  EXPECT_EQ(Last(UGN_KEY)->key, 'q');
  SendMessageA(table_, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Last(UGN_ENTER)->row, 3);
  // End goes to the last row and scrolls: the heading's first label is
  // then a later row.
  SendMessageA(table_, WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(SendMessageA(table_, UGM_GETCURROW, 0, 0), 29);
  g_notes.clear();
  InvalidateRect(heading_, NULL, TRUE);
  UpdateWindow(heading_);
  EXPECT_EQ(SendMessageA(heading_, WM_GETDLGCODE, VK_TAB, 0) & DLGC_WANTALLKEYS, 0);
  Click(heading_, 5, 5);
  const Note *h = Last(UGN_CLICK);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->id, kRowHeading);
  EXPECT_GT(h->row, 10);
  EXPECT_EQ(Last(UGN_HEADINGFOCUS)->id, kRowHeading);
}

TEST_F(GridTest, TheEditorKeepsItsStartingTextAndTakesNoMoreThanTheMask) {
  SendMessageA(table_, UGM_SETCURROW, 0, 4);
  ASSERT_TRUE(TB_StartEdit(table_, "abcdef", "aaaa", 0, 0));
  HWND e = GetFocus();
  ASSERT_NE(e, table_);
  SendMessageA(e, WM_KEYDOWN, VK_END, 0);
  SendMessageA(e, WM_CHAR, 'x', 0);  // already longer than the mask
  SendMessageA(e, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Last(UGN_EDITKEY)->key, UG_EDITKEY_UP);
  ASSERT_TRUE(TB_EndEdit(table_));
  EXPECT_EQ(Last(UGN_EDITDONE)->text, "abcdef");
  EXPECT_EQ(Last(UGN_EDITDONE)->row, 4);
  EXPECT_FALSE(TB_EndEdit(table_));
  ASSERT_TRUE(TB_StartEdit(table_, "", "aaa", 0, 0));
  for (const char *p = "hello"; *p; ++p) SendMessageA(GetFocus(), WM_CHAR, (WPARAM)*p, 0);
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Last(UGN_EDITKEY)->key, UG_EDITKEY_ENTER);
  // Losing the focus ends the editing too.
  SetFocus(owner_);
  EXPECT_EQ(Last(UGN_EDITDONE)->text, "hel");
  EXPECT_FALSE(TB_EndEdit(table_));
}

TEST_F(GridTest, BadArgumentsAreRefused) {
  EXPECT_FALSE(TB_SetupTable(owner_, NULL, NULL, 1, 1, NULL, 0, 0));
  EXPECT_FALSE(TB_SetupTable(table_, NULL, NULL, -1, 1, NULL, 0, 0));
  EXPECT_FALSE(TB_SetupTable(table_, owner_, NULL, 1, 1, NULL, 0, 0));
  EXPECT_FALSE(TB_SetEditClassEx(table_, "NoSuchClass", 0));
  EXPECT_FALSE(TB_FitHeadingToTable(table_, 0, 3));  // no column heading
  ASSERT_TRUE(TB_SetupTable(table_, NULL, NULL, 0, 1, NULL, 0, 0));
  EXPECT_EQ(SendMessageA(table_, UGM_GETCURROW, 0, 0), -1);
  EXPECT_FALSE(TB_StartEdit(table_, "x", "a", 0, 0));
}

}  // namespace
