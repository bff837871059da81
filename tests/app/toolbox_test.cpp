// Toolbox palettes and workspace files over zt_main's windows: the grid,
// names, strips, docking drags and presses, the workspace file's bytes
// field by field, save-open round trips, and bad files refused with the
// layout kept.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../app/display/toolbox/toolbox_internal.h"
#include "display/bitmap_files.h"
#include "display/input.h"
#include "display/toolbox.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/mainwnd.h"
#include "viewport_fixture.h"

namespace {

// Shared base of the fixtures below. Make builds live toolboxes, while Long, Text, Record and
// Strip build the bytes of a workspace file by hand, so a malformed file can be put on disk
// without going through the writer. Bytes and Le read a saved file back at fixed offsets. The
// toolbox list and the workspace path are globals, so state carries from step to step within a
// test.
class ToolboxTest : public ViewportTest {
 protected:
  // The list and the path outlive the test object, so both are emptied here or the next test would
  // start with this one's toolboxes. The toolboxes go before the base fixture's teardown runs.
  void TearDown() override {
    DestroyAllToolboxes();
    g_WorkspacePath[0] = 0;
    ViewportTest::TearDown();
  }
  // A toolbox of n buttons "b<i>" running "cmd<i>", cell i filled with
  // the grey 10 * i.
  ToolboxRecord *Make(int n, const char *name = nullptr) {
    ToolboxRecord *t = NewToolbox();
    // EXPECT and not ASSERT, because the fatal gtest macros work only in functions that return
    // void.
    EXPECT_NE(t, nullptr);
    if (name) SetToolboxName(t, name);
    for (int i = 0; i < n; i++) {
      ToolboxButton *b = AddToolboxButton(t);
      // A new button already owns allocated strings, so the old ones are freed before being
      // replaced. The replacements come from strdup because the button's strings are released with
      // free.
      free(b->title);
      free(b->leftCommand);
      b->title = strdup(("b" + std::to_string(i)).c_str());
      b->leftCommand = strdup(("cmd" + std::to_string(i)).c_str());
      DIBHeader *d = CreateDIB(t->cellWidth, t->cellHeight, 24);
      // The grey value is the button's fingerprint: button 2 gets 20, and later tests read a pixel
      // to see which button's picture ended up where. The bitmap is freed right after it is set,
      // so the strip holds its own copy.
      FillDIB(d, (uint8_t)(10 * i), (uint8_t)(10 * i), (uint8_t)(10 * i));
      SetButtonCellBitmap(b, d);
      free(d);
    }
    // Runs after the loop, once the number of buttons is final, since the window is sized from the
    // grid they form.
    RebuildToolboxBitmap(t);
    FitToolboxWindow(t);
    return t;
  }
  std::string Path(const char *name) { return folder_ + "/" + name; }
  static std::string Bytes(const std::string &path) {
    // A file that can't be opened gives an empty string rather than a failure. Binary mode keeps
    // line-end bytes as they are.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void Put(const std::string &path, const std::string &bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a test may open it on its next line.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string LastBox() {
    // Joins caption and text with a bar so that one comparison covers both. It reports the latest
    // box only, so read it before another one can appear.
    char text[512], caption[128];
    PlatformLastMessageBox(text, sizeof text, caption, sizeof caption);
    return std::string(caption) + "|" + text;
  }
  static int32_t Le(const std::string &s, size_t at) {
    // Reads a little-endian 32-bit value. Each byte passes through uint8_t so that a char above
    // 127 isn't sign-extended over the others, and the top byte is shifted as unsigned to stay
    // clear of signed overflow. The caller must make sure that at + 3 lies inside the string.
    return (int32_t)((uint8_t)s[at] | (uint8_t)s[at + 1] << 8 | (uint8_t)s[at + 2] << 16 | (uint32_t)(uint8_t)s[at + 3] << 24);
  }
  static std::string Long(int32_t v) {
    std::string s(4, 0);
    // The inverse of Le, low byte first: 40 becomes 28 00 00 00 in hex. Shifting the unsigned
    // value keeps negative numbers well defined.
    for (int i = 0; i < 4; i++) s[i] = (char)((uint32_t)v >> (8 * i));
    return s;
  }
  // A length followed by that many bytes, without a terminator: "title" takes 4 + 5 = 9 bytes, and
  // an empty text is just four zero bytes.
  static std::string Text(const std::string &t) { return Long((int32_t)t.size()) + t; }
  // A toolbox record of the file: 56-byte block, name, strip and buttons.
  static std::string Record(const std::string &name, int32_t buttons, int32_t cell, const std::string &strip,
                            int32_t cells, int32_t dock = 0, int32_t order = 0) {
    std::string s;
    // Fourteen 32-bit fields make the 56 bytes. The offsets the tests rely on are 0 for the button
    // count, 4 and 8 for the cell size, 12 to 19 for the position, 40 for the dock side, 44 for
    // the dock order, 48 for visible and 52 for the cell count. Inserting a field here would shift
    // the substr and replace calls in the malformed-file cases.
    const int32_t block[14] = {buttons, cell, cell, 50, 60, 0, 0, 1, buttons ? buttons : 3, 0, dock, order, 1, cells};
    for (int32_t v : block) s += Long(v);
    s += Text(name);
    s += Long((int32_t)strip.size()) + strip;
    for (int i = 0; i < buttons; i++) {
      // A button is its cell index and its flags, then five counted texts in this order: linked
      // toolbox, title, spare, left command, right command. The byte test below walks the same
      // order in a file that the program wrote.
      s += Long(i) + Long(0);
      for (const char *t : {"", "title", "", "left", "right"}) s += Text(t);
    }
    return s;
  }
  // A 24-bit strip of cells x cell pixels, as the file holds it.
  static std::string Strip(int32_t cells, int32_t cell, int32_t height = -1, int32_t width = -1) {
    if (height < 0) height = cell;
    // Bitmap rows are padded to a multiple of four bytes: 48 pixels take 144 bytes as they are,
    // while the odd width of 50 takes 150 and is padded to 152.
    const int32_t w = width < 0 ? cells * cell : width, row = (w * 3 + 3) / 4 * 4;
    // The header comes to 40 bytes: three longs, the planes and bit depth, and six more longs. The
    // explicit length 4 is needed because the literal contains zero bytes, which would otherwise
    // end the string early. The bit depth lands at offset 14, where one of the strip cases
    // overwrites it.
    std::string s = Long(40) + Long(w) + Long(height) + std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; i++) s += Long(0);
    return s + std::string((size_t)row * height, '\x7f');
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> v;
    // Follows the list from its head, where a new toolbox is put, so the newest name comes first.
    for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next) v.push_back(t->name);
    return v;
  }
};

TEST_F(ToolboxTest, GridOfEmptyAndResizedToolboxesNeverBelowOne) {
  ToolboxRecord *t = Make(0);
  EXPECT_EQ(t->rows, 1);
  EXPECT_EQ(t->columns, 3);
  ToolboxRecord *u = Make(6);
  // Each cell takes its picture plus 4 pixels, and the frame counts once on either side.
  const int32_t px = u->cellWidth + 4, fx = ToolboxFrameWidth(u);
  // Two and a half columns wide: two columns, three rows, whole cells.
  RECT r;
  GetWindowRect(u->window, &r);
  // The width is rounded down to 2 whole columns, and 6 buttons then need 3 rows. The 500 asked
  // for as the height is replaced by what those rows take, so the window fits the grid whatever
  // size was requested.
  MoveWindow(u->window, r.left, r.top, 2 * px + px / 2 + 2 * fx, 500, TRUE);
  EXPECT_EQ(u->columns, 2);
  EXPECT_EQ(u->rows, 3);
  EXPECT_EQ(WindowWidth(u->window), 2 * px + 2 * fx);
  EXPECT_EQ(WindowHeight(u->window), 3 * (u->cellHeight + 4) + 2 * ToolboxFrameHeight(u) + g_ToolboxCaptionHeight - 1);
  // Narrower than one cell, and wider than all: one column; six.
  MoveWindow(u->window, r.left, r.top, 3, 3, TRUE);
  EXPECT_EQ(u->columns, 1);
  EXPECT_EQ(u->rows, 6);
  MoveWindow(u->window, r.left, r.top, 4000, 3, TRUE);
  EXPECT_EQ(u->columns, 6);
  EXPECT_EQ(u->rows, 1);
  // Hit tests and indices on the grid.
  RECT c;
  // These points refer to the one-row grid left by the last resize. The close box at (2, 2)
  // belongs to no button, hence the index -1 there.
  ToolboxButtonRect(u, 4, &c);
  EXPECT_EQ(ButtonIndexAt(u, c.left + 3, c.top + 3), 4);
  EXPECT_EQ(ToolboxHitTest(u, c.left + 3, c.top + 3), TOOLBOX_HIT_BUTTONS);
  EXPECT_EQ(ToolboxHitTest(u, 2, 2), TOOLBOX_HIT_CLOSE);
  EXPECT_EQ(ButtonIndexAt(u, 2, 2), -1);
  EXPECT_EQ(ToolboxHitTest(u, 1000, 2), TOOLBOX_HIT_OUTSIDE);
}

TEST_F(ToolboxTest, NamesAreFreeNonameOrUniqueWithoutRegardToCase) {
  for (int i = 0; i < 100; i++) ASSERT_NE(NewToolbox(), nullptr);
  EXPECT_NE(FindToolbox("NONAME42"), nullptr);
  ToolboxRecord *t = NewToolbox();
  EXPECT_STREQ(t->name, "noname101");
  SetToolboxName(t, "Curves");
  EXPECT_EQ(FindToolbox("cURVES"), t);
  ToolboxRecord *u = NewToolbox();
  SetToolboxName(u, "CURVES");
  // "CURVES" clashes with "Curves" because names compare without case. The number is added to the
  // toolbox's own spelling, and the other toolbox keeps its name.
  ASSERT_EQ(MakeUniqueToolboxName(u), 1);
  EXPECT_STREQ(u->name, "CURVES001");
  // A name longer than the work buffer is cut before the number.
  SetToolboxName(u, std::string(9000, 'n').c_str());
  ASSERT_EQ(MakeUniqueToolboxName(u), 1);
  // The 9000 letters are cut to the buffer size less 16, and three digits follow. The number is
  // added here although no other toolbox has this name.
  EXPECT_EQ(strlen(u->name), (size_t)TOOLBOX_UNIQUE_BUFFER - 16 + 3);
}

TEST_F(ToolboxTest, StripCellsCentreOrCropAndPackGivesOneCellPerButton) {
  ToolboxRecord *t = Make(3);
  ToolboxButton *b = ToolboxButtonAt(t, 1);
  // A 2 x 2 white picture sits in the middle of grey; a 40 x 40 one whose
  // middle is red fills the cell with red.
  DIBHeader *small = CreateDIB(2, 2, 24);
  FillDIB(small, 255, 255, 255);
  SetButtonCellBitmap(b, small);
  DIBHeader *cell = CopyButtonCellBitmap(b);
  uint8_t r, g, bl;
  // The 2 x 2 picture starts at (24 - 2) / 2 = 11 and so covers pixels 11 and 12 both ways. Pixel
  // 0 shows the filler around it.
  GetDIBPixelRGBAt(cell, 11, 11, &r, &g, &bl);
  EXPECT_EQ(r, 255);
  GetDIBPixelRGBAt(cell, 0, 0, &r, &g, &bl);
  EXPECT_EQ(r, TOOLBOX_CELL_GREY);
  free(cell);
  DIBHeader *big = CreateDIB(40, 40, 24);
  FillDIB(big, 0, 0, 255);
  // Cropping 40 to 24 drops (40 - 24) / 2 = 8 pixels on each side, which leaves exactly this
  // square. Checking the cell's corners 0 and 23 would show blue if the crop were off by one.
  const IntRect middle = {8, 8, 32, 32};
  SetDIBColorRect(big, &middle, 255, 0, 0);
  SetButtonCellBitmap(b, big);
  cell = CopyButtonCellBitmap(b);
  for (int p : {0, 23}) {
    GetDIBPixelRGBAt(cell, p, p, &r, &g, &bl);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(bl, 0);
  }
  free(cell);
  free(small);
  free(big);
  // Two spare cells, then packing: one per button, the last button cell 0.
  AddStripCell(t);
  AddStripCell(t);
  EXPECT_EQ(t->cellCount, 5);
  ASSERT_EQ(PackToolboxStrip(t), 1);
  // Packing brings 5 cells down to 3 and reverses them: button 0 moves to cell 2 and button 2 to
  // cell 0. Both the pixels and the buttons' cell indices must change together, which the grey
  // value 20 read through button 2 confirms.
  EXPECT_EQ(t->cellCount, 3);
  EXPECT_EQ(DIBWidth(t->strip), 3 * t->cellWidth);
  EXPECT_EQ(ToolboxButtonAt(t, 2)->cell, 0);
  EXPECT_EQ(ToolboxButtonAt(t, 0)->cell, 2);
  cell = CopyButtonCellBitmap(ToolboxButtonAt(t, 2));
  GetDIBPixelRGBAt(cell, 5, 5, &r, &g, &bl);
  EXPECT_EQ(r, 20) << "button 2 kept its picture";
  free(cell);
}

TEST_F(ToolboxTest, DropNearTheFrameTopDocksAtTheTopEvenNearTheLeft) {
  RECT f;
  GetWindowRect(g_FrameWindow, &f);
  // The side codes are 1 left, 2 top, 3 right, 4 bottom and 0 for none. The two points near the
  // bottom pin the edge of the zone: 29 pixels from the frame's bottom docks and 30 does not. The
  // last case repeats the first point with docking suppressed, so only the flag can make the
  // difference.
  struct Case {
    int x, y, suppressed, side;
  } cases[] = {
      {(int)f.left + 5, (int)f.top + 10, 0, 2},  // near top and left: top
      {(int)f.left + 5, (int)(f.top + f.bottom) / 2, 0, 1},
      {(int)f.right - 5, (int)(f.top + f.bottom) / 2, 0, 3},
      {(int)(f.left + f.right) / 2, (int)f.bottom - 29, 0, 4},
      {(int)(f.left + f.right) / 2, (int)f.bottom - 30, 0, 0},
      {(int)f.left + 5, (int)f.top + 10, 1, 0},  // Ctrl (or a torn-off cascade)
  };
  for (const Case &c : cases) {
    POINT p = {c.x, c.y};
    EXPECT_EQ(DockSideAt(p, c.suppressed), c.side) << c.x << "," << c.y;
  }
}

TEST_F(ToolboxTest, DragDocksFloatsAndEscapeKeepsTheToolbox) {
  ToolboxRecord *t = Make(4, "Tools");
  ShowWindow(t->window, SW_SHOWNOACTIVATE);
  RECT f, before;
  GetWindowRect(g_FrameWindow, &f);
  GetWindowRect(t->window, &before);
  // Escape during the drag: nothing changes.
  PostMessageA(t->window, WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  PostMessageA(g_MainWindow, WM_KEYDOWN, VK_ESCAPE, 0);
  DragToolboxWindow(t, 0);
  RECT after;
  GetWindowRect(t->window, &after);
  EXPECT_TRUE(EqualRect(&before, &after));
  EXPECT_EQ(t->dockSide, TOOLBOX_FLOATING);
  // A script drag of the caption to the frame's top docks it there, and
  // the frame gives up the strip's height.
  char line[256];
  // The grip is 3 pixels below the top of the client area, inside the caption. The script takes
  // points relative to the toolbox's client area, so the target on the screen has the client
  // origin subtracted.
  const int x0 = WindowWidth(t->window) / 2, y0 = 3;
  POINT o = {0, 0};
  ClientToScreen(t->window, &o);
  snprintf(line, sizeof line, "drag Tools %d %d %d %d\n", x0, y0, (int)(f.left + 200 - o.x), (int)(f.top + 5 - o.y));
  ASSERT_EQ(PlatformSetScript(line), 0);
  MSG m;
  // Setting the script only queues it. The loop dispatches messages until the script has been used
  // up, and only then can the dock side be checked.
  while (PlatformScriptPending()) {
    WaitMessage();
    while (PeekMessageA(&m, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  }
  EXPECT_EQ(t->dockSide, TOOLBOX_TOP);
  RECT f2;
  GetWindowRect(g_FrameWindow, &f2);
  // The frame's top moves down by one row of cells: 24 + 4 + 2 = 30 pixels at the default cell
  // size.
  EXPECT_EQ(f2.top - f.top, t->cellHeight + 4 + 2);
  EXPECT_EQ(GetParent(t->window), g_MainWindow);
  // Forced floating (Ctrl) never docks: it comes off at the point.
  PostMessageA(g_MainWindow, WM_LBUTTONUP, 0, MAKELPARAM(f.left + 10, f.top + 10));
  DragToolboxWindow(t, 1);
  EXPECT_EQ(t->dockSide, TOOLBOX_FLOATING);
  RECT f3;
  GetWindowRect(g_FrameWindow, &f3);
  EXPECT_TRUE(EqualRect(&f, &f3));
}

TEST_F(ToolboxTest, ReleaseOnAnotherButtonQueuesItsCommandAndCloseHides) {
  ToolboxRecord *t = Make(3, "Press");
  ShowWindow(t->window, SW_SHOWNOACTIVATE);
  RECT a, c;
  ToolboxButtonRect(t, 0, &a);
  ToolboxButtonRect(t, 2, &c);
  // Press on button 0, slide to button 2, release there.
  PostMessageA(t->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(c.left + 5, c.top + 5));
  PostMessageA(t->window, WM_LBUTTONUP, 0, MAKELPARAM(c.left + 5, c.top + 5));
  PressToolboxButton(t, 1, a.left + 5, a.top + 5);
  EXPECT_NE(Queue().find("cmd2"), std::string::npos) << Queue();
  EXPECT_EQ(ToolboxButtonAt(t, 0)->up, 1);
  EXPECT_EQ(ToolboxButtonAt(t, 2)->up, 1);
  // Closing hides the window but leaves the record in the list, so the toolbox can still be found
  // by name and shown again.
  SendMessageA(t->window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(t->window));
  EXPECT_EQ(FindToolbox("Press"), t) << "closing only hides";
}

TEST_F(ToolboxTest, WorkspaceBytesFieldByFieldAndSecondCycleIsIdentical) {
  ToolboxRecord *a = Make(2, "Alpha");
  ToolboxRecord *b = Make(1, "Beta");
  ToolboxButtonAt(b, 0)->flags = TOOLBOX_FLOAT_TO_TOP;
  free(ToolboxButtonAt(b, 0)->linkedToolbox);
  // The link is stored as typed, in lower case, although the toolbox is called "Alpha". It must
  // come through the file with that spelling.
  ToolboxButtonAt(b, 0)->linkedToolbox = strdup("alpha");
  AddStripCell(a);  // a spare cell: packed on save
  ShowWindow(a->window, SW_SHOWNOACTIVATE);
  const std::string p1 = Path("one.ws"), p2 = Path("two.ws"), p3 = Path("three.ws");
  ASSERT_EQ(SaveWorkspace(p1.c_str()), 1);
  EXPECT_EQ(IsWorkspaceModified(), 0);
  const std::string s = Bytes(p1);
  ASSERT_GE(s.size(), 8u);
  EXPECT_EQ(s.substr(0, 4), std::string("ws3\0", 4));
  EXPECT_EQ(Le(s, 4), 2);
  // Beta first (the list's head), then Alpha.
  size_t at = 8;
  EXPECT_EQ(Le(s, at), 1);  // buttons
  EXPECT_EQ(Le(s, at + 4), 24);
  EXPECT_EQ(Le(s, at + 8), 24);
  EXPECT_EQ(Le(s, at + 40), 0);  // floating
  EXPECT_EQ(Le(s, at + 48), 0);  // hidden
  EXPECT_EQ(Le(s, at + 52), 1);  // cells
  EXPECT_EQ(Le(s, at + 56), 4);
  EXPECT_EQ(s.substr(at + 60, 4), "Beta");
  at += 64;
  const int32_t strip = Le(s, at);
  // A 40-byte header plus 24 rows of 24 * 3 = 72 bytes, which need no padding. The strip's own
  // offsets start 4 bytes on, after its length, so the bit depth at 14 is read at 18.
  EXPECT_EQ(strip, 40 + 24 * 72);
  EXPECT_EQ(Le(s, at + 4), 40);
  EXPECT_EQ(Le(s, at + 8), 24);  // width: one cell
  EXPECT_EQ((uint8_t)s[at + 18], 24);  // bits
  at += 4 + strip;
  EXPECT_EQ(Le(s, at), 0);  // cell
  EXPECT_EQ(Le(s, at + 4), 1);  // Float to Top
  EXPECT_EQ(Le(s, at + 8), 5);
  EXPECT_EQ(s.substr(at + 12, 5), "alpha");
  at += 17;
  EXPECT_EQ(Le(s, at), 2);
  EXPECT_EQ(s.substr(at + 4, 2), "b0");
  at += 6;
  EXPECT_EQ(Le(s, at), 0);  // spare
  EXPECT_EQ(Le(s, at + 4), 4);
  EXPECT_EQ(s.substr(at + 8, 4), "cmd0");
  EXPECT_EQ(Le(s, at + 12), 0);  // right
  at += 16;
  EXPECT_EQ(Le(s, at), 2);  // Alpha's buttons
  EXPECT_EQ(Le(s, at + 48), 1) << "visible";
  // Alpha had three cells in memory, counting the spare one. The count of 2 shows that the save
  // packed the strip first.
  EXPECT_EQ(Le(s, at + 52), 2) << "packed to one cell per button";
  // Open reverses the list; a second cycle writes the same bytes.
  ASSERT_EQ(OpenWorkspace(p1.c_str()), 1);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(IsWorkspaceModified(), 0);
  ToolboxRecord *beta = FindToolbox("beta");
  ASSERT_NE(beta, nullptr);
  EXPECT_STREQ(ToolboxButtonAt(beta, 0)->linkedToolbox, "alpha");
  EXPECT_STREQ(ToolboxButtonAt(beta, 0)->leftCommand, "cmd0");
  // The third file is compared with the first and not the second, because a load puts each toolbox
  // at the head of the list and so turns the order round. The files hold Beta, Alpha, then Alpha,
  // Beta, then Beta, Alpha again.
  ASSERT_EQ(SaveWorkspace(p2.c_str()), 1);
  ASSERT_EQ(OpenWorkspace(p2.c_str()), 1);
  ASSERT_EQ(SaveWorkspace(p3.c_str()), 1);
  EXPECT_EQ(Bytes(p3), Bytes(p1));
}

TEST_F(ToolboxTest, DockOrderSurvivesAndSelfLinksAreEmptied) {
  ToolboxRecord *t = Make(2, "Left");
  ToolboxRecord *u = Make(3, "Top");
  free(ToolboxButtonAt(u, 1)->linkedToolbox);
  // The toolbox "Top" links to itself in another case. A save and an open must leave that link
  // empty.
  ToolboxButtonAt(u, 1)->linkedToolbox = strdup("TOP");
  for (ToolboxRecord *r : {t, u}) {
    ShowWindow(r->window, SW_SHOWNOACTIVATE);
    DockToolboxWindow(r);
  }
  // Side and order are set by hand after docking, with a gap between 3 and 7, so that the values
  // read back can't be mistaken for ones handed out in sequence.
  t->dockSide = TOOLBOX_LEFT, t->dockOrder = 7;
  u->dockSide = TOOLBOX_TOP, u->dockOrder = 3;
  LayoutDockedToolboxes();
  const std::string p = Path("docks.ws");
  ASSERT_EQ(SaveWorkspace(p.c_str()), 1);
  ASSERT_EQ(OpenWorkspace(p.c_str()), 1);
  // Opening replaces the records, so the old pointers are stale and both toolboxes are looked up
  // again.
  t = FindToolbox("Left");
  u = FindToolbox("Top");
  ASSERT_TRUE(t && u);
  EXPECT_EQ(t->dockSide, TOOLBOX_LEFT);
  EXPECT_EQ(t->dockOrder, 7);
  EXPECT_EQ(u->dockOrder, 3);
  // One more than the highest order in the file, 7, so the next toolbox docked sorts after those
  // already there.
  EXPECT_EQ(g_NextDockOrder, 8);
  EXPECT_STREQ(ToolboxButtonAt(u, 1)->linkedToolbox, "");
  // The top strip lies above the left one, which starts below it.
  RECT rt, rl;
  GetWindowRect(u->window, &rt);
  GetWindowRect(t->window, &rl);
  EXPECT_EQ(rl.top, rt.bottom);
  EXPECT_EQ(t->columns, 2);
  EXPECT_GE(t->rows, 1);
}

TEST_F(ToolboxTest, ShortAndStrangeFilesOpenAsFarAsTheyHold) {
  // "Keep" is there to be replaced: it appears in none of the expected lists, not even for the
  // file with no toolboxes. An open that succeeds discards the old layout however little the file
  // holds.
  ToolboxRecord *keep = Make(1, "Keep");
  const std::string p = Path("odd.ws");
  // The names are those left in the list, last read first, so A then B gives B, A. Toolboxes read
  // in full before the damage are kept, and the one it falls in is dropped whole. For example,
  // cutting a record at 62 bytes leaves the block, the length and two of the four letters of
  // "Name". Impossible counts and a zero cell width drop the toolbox too, while an unknown dock
  // side only makes it float.
  struct Case {
    const char *name;
    std::string bytes;
    std::vector<std::string> names;
  } cases[] = {
      {"header only", std::string("ws3\0", 4) + Long(0), {}},
      {"capital magic, T 3 with two", std::string("WS3\0", 4) + Long(3) + Record("A", 1, 24, Strip(1, 24), 1) +
                                          Record("B", 0, 24, "", 0),
       {"B", "A"}},
      {"cut inside a block", std::string("ws3\0", 4) + Long(2) + Record("A", 0, 24, "", 0) + Long(1), {"A"}},
      {"cut inside a name", std::string("ws3\0", 4) + Long(1) + Record("Name", 0, 24, "", 0).substr(0, 62), {}},
      {"huge name length", std::string("ws3\0", 4) + Long(1) + Record("A", 0, 24, "", 0).substr(0, 56) + Long(INT32_MAX), {}},
      {"huge button count", std::string("ws3\0", 4) + Long(1) + Long(INT32_MAX) + Record("A", 0, 24, "", 0).substr(4), {}},
      {"zero cell width", std::string("ws3\0", 4) + Long(1) + Record("A", 0, 0, "", 0), {}},
      {"dock side 9 floats", std::string("ws3\0", 4) + Long(1) + Record("A", 0, 24, "", 0, 9), {"A"}},
      {"position at the int limits", std::string("ws3\0", 4) + Long(1) + Record("A", 0, 24, "", 0).replace(12, 8, Long(INT32_MAX) + Long(INT32_MAX)), {"A"}},
  };
  for (const Case &c : cases) {
    Put(p, c.bytes);
    // A damaged body still counts as success. Only a file that can't be opened or has a bad header
    // returns 0, as the next test shows.
    ASSERT_EQ(OpenWorkspace(p.c_str()), 1) << c.name;
    EXPECT_EQ(Names(), c.names) << c.name;
    for (ToolboxRecord *t = g_FirstToolbox; t; t = t->next) EXPECT_EQ(t->dockSide, TOOLBOX_FLOATING) << c.name;
  }
  (void)keep;
}

TEST_F(ToolboxTest, BadFilesKeepTheLayoutWithTheirMessages) {
  Make(2, "Kept");
  const std::string p = Path("bad.ws");
  // Empty bytes stand for a file that isn't there. The magic is four bytes including a zero, so
  // "ws3x" is refused just like "ws4" and a file of only three bytes.
  struct Case {
    const char *name;
    std::string bytes;
    const char *box;
  } cases[] = {
      {"missing", "", "File Error|Cannot open file"},
      {"wrong magic", std::string("ws4\0", 4) + Long(0), "File Error|Unknown file format"},
      {"no terminator", "ws3x" + Long(0), "File Error|Unknown file format"},
      {"short header", "ws3", "File Error|Unknown file format"},
  };
  for (const Case &c : cases) {
    // The path is reused, so the file of the previous case has to go or the missing-file case
    // would find one.
    remove(p.c_str());
    if (c.bytes.size()) Put(p, c.bytes);
    EXPECT_EQ(OpenWorkspace(p.c_str()), 0) << c.name;
    EXPECT_EQ(LastBox(), c.box) << c.name;
    EXPECT_EQ(Names(), std::vector<std::string>{"Kept"}) << c.name;
  }
}

TEST_F(ToolboxTest, StripProblemsAreReportedAndTheToolboxStays) {
  const std::string p = Path("strips.ws");
  struct Case {
    const char *name;
    std::string strip;
    const char *message;
  } cases[] = {
      {"no strip", "", "Error reading bitmap data in toolbox S.\n"},
      {"depth 16", [] {
         std::string s = Strip(2, 24);
         // Offset 14 of the header holds the bits per pixel. The pixel data stays as it was, so
         // the depth is the only thing wrong.
         s[14] = 16;
         return s;
       }(),
       "Error reading bitmap data in toolbox S.\n"},
      {"header size 12", Long(12) + Strip(2, 24).substr(4), "Error reading bitmap data in toolbox S.\n"},
      {"rows beyond the size", Strip(2, 24).substr(0, 100), "Error reading bitmap data in toolbox S.\n"},
      {"height not the cell", Strip(2, 24, 20), "Error reading bitmap data in toolbox S.\n"},
      {"width not whole cells", Strip(2, 24, 24, 50),
       "Error reading workspace - numbitmaps doesn't synchronize with bitmap width.\n"},
  };
  for (const Case &c : cases) {
    // Each record has two buttons and claims two cells of 24, so the strip alone is at fault. The
    // one cut to 100 bytes has its whole header but 60 bytes of pixels, where 24 rows of 144 are
    // needed. The one 50 wide isn't a multiple of 24, which has a message of its own.
    Put(p, std::string("ws3\0", 4) + Long(1) + Record("S", 2, 24, c.strip, 2));
    const size_t lines = Lines().size();
    ASSERT_EQ(OpenWorkspace(p.c_str()), 1) << c.name;
    ToolboxRecord *t = FindToolbox("S");
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(ToolboxButtonCount(t), 2) << c.name;
    std::string shown;
    const std::vector<std::string> now = Lines();
    // Starts one line back because new output may have been appended to the line that was last
    // before the open. The message is compared without its final newline.
    for (size_t i = lines ? lines - 1 : 0; i < now.size(); i++) shown += now[i] + "\n";
    EXPECT_NE(shown.find(std::string(c.message, strlen(c.message) - 1)), std::string::npos) << c.name << shown;
    // Saving repairs the strip: one grey cell per button.
    ASSERT_EQ(SaveWorkspace(Path("repaired.ws").c_str()), 1);
    EXPECT_EQ(t->cellCount, 2);
  }
}

TEST_F(ToolboxTest, NoWorkspaceSettingStartsEmptyAndSaveWsAsksForAName) {
  RestoreWorkspace();
  EXPECT_EQ(g_FirstToolbox, nullptr);
  EXPECT_STREQ(g_WorkspacePath, "");
  // A remembered workspace that no longer exists must start empty and also clear the path. A later
  // save then asks for a name instead of writing to the missing one.
  WritePrivateProfileStringA("Stuff", "Workspace", Path("missing.ws").c_str(), g_IniPath);
  RestoreWorkspace();
  EXPECT_EQ(g_FirstToolbox, nullptr);
  EXPECT_STREQ(g_WorkspacePath, "");
  // SaveWS without a path runs the save dialog; its answer is the name.
  Make(1, "Saved");
  const std::string p = Path("asked.ws");
  // The script has to hold the answer before the command runs, because the save dialog waits for a
  // reply.
  ASSERT_EQ(PlatformSetScript(("answer " + p + "\n").c_str()), 0);
  EXPECT_EQ(SaveWorkspaceCommand(), 1);
  EXPECT_EQ(std::string(g_WorkspacePath), p);
  EXPECT_EQ(Bytes(p).substr(0, 3), "ws3");
  // Remembered at close and restored at the next start.
  SaveWorkspaceSetting();
  DestroyAllToolboxes();
  RestoreWorkspace();
  EXPECT_EQ(Names(), std::vector<std::string>{"Saved"});
}

TEST_F(ToolboxTest, FailedSaveKeepsTheOldFile) {
  Make(1, "Old");
  const std::string p = Path("keep.ws");
  ASSERT_EQ(SaveWorkspace(p.c_str()), 1);
  const std::string before = Bytes(p);
  Make(1, "New");
  // The folder doesn't exist, so the write fails. The earlier file must keep its bytes, and the
  // layout must still count as modified, since "New" has not been saved anywhere.
  EXPECT_EQ(SaveWorkspace((folder_ + "/no such folder/x.ws").c_str()), 0);
  EXPECT_EQ(Bytes(p), before);
  EXPECT_EQ(IsWorkspaceModified(), 1);
}

}  // namespace

namespace {

// Cascades: toolbox A's button 0 links to B, whose buttons run "cmd<i>".
class CascadeTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    b_ = Make(3, "B");
    a_ = Make(2, "A");
    link_ = ToolboxButtonAt(a_, 0);
    free(link_->linkedToolbox);
    // The lower-case link must find the toolbox "B", as links ignore case like names do. With an
    // empty left command the button has nothing of its own to run, so a press opens the cascade
    // without a delay.
    link_->linkedToolbox = strdup("b");
    free(link_->leftCommand);
    link_->leftCommand = strdup("");
    ShowWindow(a_->window, SW_SHOWNOACTIVATE);
    ClearQueue();
  }
  static void ClearQueue() {
    // Empties the queue in place. The pointer may still be null when nothing has been queued.
    if (g_CommandQueue) g_CommandQueue[0] = 0;
  }
  // Where the cascade's client area starts on the screen, by the placement
  // rule: right of and above the button's centre, or to the left near the
  // screen's right edge.
  POINT CascadeOrigin() {
    RECT c;
    ToolboxButtonRect(a_, 0, &c);
    POINT p = {(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    ClientToScreen(a_->window, &p);
    const int w = (b_->cellWidth + 4) * b_->columns + 2 * GetSystemMetrics(SM_CXBORDER);
    // With 24-pixel cells this is 28 / 3 + 1 = 10 across and 28 / 2 = 14 up from the button's
    // centre. The test for the screen edge uses the centre plus the cascade's full width, and the
    // border is added last to go from the window's corner to its client area. This repeats the
    // program's placement rule, so the two must change together.
    const int dx = (a_->cellWidth + 4) / 3 + 1, dy = (a_->cellHeight + 4) / 2;
    POINT o = {p.x + w > GetSystemMetrics(SM_CXSCREEN) ? p.x - dx - w : p.x + dx, p.y - dy};
    o.x += GetSystemMetrics(SM_CXBORDER);
    o.y += GetSystemMetrics(SM_CYBORDER);
    return o;
  }
  // A script line clicking cascade button i (through the main window's
  // client coordinates).
  std::string ClickCascade(int i, const char *verb = "click") {
    // A shallow copy, so that button positions can be computed as for a cascade while the real
    // record stays floating. It shares the original's pointers and must not be used to free or
    // change them.
    ToolboxRecord shown = *b_;
    shown.dockSide = TOOLBOX_CASCADE;
    RECT c;
    ToolboxButtonRect(&shown, i, &c);
    const POINT o = CascadeOrigin();
    POINT m = {0, 0};
    ClientToScreen(g_MainWindow, &m);
    char line[128];
    snprintf(line, sizeof line, "%s main %d %d\n", verb, (int)(o.x + c.left + 6 - m.x), (int)(o.y + c.top + 6 - m.y));
    return line;
  }
  void Press(int which = 1) {
    RECT c;
    ToolboxButtonRect(a_, 0, &c);
    // Returns only when the press is over, including any cascade it opened. The posted messages or
    // the script that end it must therefore be set up before this call.
    PressToolboxButton(a_, which, c.left + 5, c.top + 5);
  }
  ToolboxRecord *a_ = nullptr, *b_ = nullptr;
  ToolboxButton *link_ = nullptr;
};

TEST_F(CascadeTest, EmptyLeftCommandOpensAtOnceAndThePickRuns) {
  ASSERT_EQ(PlatformSetScript(ClickCascade(1).c_str()), 0);
  Press();
  EXPECT_NE(Queue().find("cmd1"), std::string::npos) << Queue();
  // After the pick both toolboxes must be back to rest: neither marked as open, B floating again
  // and A's window accepting input. Anything left over would break the next press.
  EXPECT_EQ(b_->cascadeOpen, 0);
  EXPECT_EQ(a_->cascadeOpen, 0);
  EXPECT_EQ(b_->dockSide, TOOLBOX_FLOATING) << "the record comes back";
  EXPECT_TRUE(IsWindowEnabled(a_->window));
}

TEST_F(CascadeTest, WithALeftCommandAQuickReleaseRunsItAndAHoldOpens) {
  free(link_->leftCommand);
  link_->leftCommand = strdup("own");
  RECT c;
  ToolboxButtonRect(a_, 0, &c);
  // The release is already queued, so the press ends well before the hold time and the button's
  // own command runs.
  PostMessageA(a_->window, WM_LBUTTONUP, 0, MAKELPARAM(c.left + 5, c.top + 5));
  Press();
  EXPECT_NE(Queue().find("own"), std::string::npos);
  ClearQueue();
  // Held 400 ms: the cascade, and its pick instead of the own command.
  ASSERT_EQ(PlatformSetScript(("wait 600\n" + ClickCascade(2)).c_str()), 0);
  Press();
  const std::string q = Queue();
  EXPECT_NE(q.find("cmd2"), std::string::npos) << q;
  EXPECT_EQ(q.find("own"), std::string::npos) << q;
  ClearQueue();
  // The other mouse button during the press opens it too.
  PostMessageA(a_->window, WM_RBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.left + 5, c.top + 5));
  ASSERT_EQ(PlatformSetScript(ClickCascade(0).c_str()), 0);
  Press();
  EXPECT_NE(Queue().find("cmd0"), std::string::npos);
}

TEST_F(CascadeTest, NearTheRightEdgeItOpensToTheLeft) {
  MoveWindowTo(a_->window, GetSystemMetrics(SM_CXSCREEN) - WindowWidth(a_->window), 200);
  const POINT o = CascadeOrigin();
  RECT c;
  GetWindowRect(a_->window, &c);
  // Checks that the helper took its left-hand branch. Otherwise the click below would test the
  // ordinary placement once more.
  ASSERT_LT(o.x, c.left + 20);
  ASSERT_EQ(PlatformSetScript(ClickCascade(1).c_str()), 0);
  Press();
  EXPECT_NE(Queue().find("cmd1"), std::string::npos);
}

TEST_F(CascadeTest, AnyKeyClosesWithoutACommand) {
  ASSERT_EQ(PlatformSetScript("key A\n"), 0);
  Press();
  EXPECT_EQ(Queue(), "");
  EXPECT_EQ(b_->cascadeOpen, 0);
}

TEST_F(CascadeTest, FloatToTopMakesTheLinkedButtonThePickedOne) {
  link_->flags = TOOLBOX_FLOAT_TO_TOP;
  // Cleared first, so that the 1 checked below can only come from the pick.
  a_->modified = 0;
  ASSERT_EQ(PlatformSetScript(ClickCascade(2).c_str()), 0);
  Press();
  // The picked button's title, command and picture are copied onto the linking one, but the link
  // stays, so the cascade can be opened again for another choice.
  EXPECT_STREQ(link_->title, "b2");
  EXPECT_STREQ(link_->leftCommand, "cmd2");
  EXPECT_STREQ(link_->linkedToolbox, "b") << "the link stays";
  EXPECT_EQ(a_->modified, 1);
  DIBHeader *cell = CopyButtonCellBitmap(link_);
  uint8_t r, g, bl;
  GetDIBPixelRGBAt(cell, 5, 5, &r, &g, &bl);
  EXPECT_EQ(r, 20);
  free(cell);
  // Now a left command: a quick press runs the picked one.
  RECT c;
  ToolboxButtonRect(a_, 0, &c);
  ClearQueue();
  // The link button now has a left command of its own, so the same press that used to open the
  // cascade runs cmd2 on a quick release.
  PostMessageA(a_->window, WM_LBUTTONUP, 0, MAKELPARAM(c.left + 5, c.top + 5));
  Press();
  EXPECT_NE(Queue().find("cmd2"), std::string::npos);
}

TEST_F(CascadeTest, CaptionPressTearsTheToolboxOffFloating) {
  // Hidden first, so that being visible at the end shows that tearing off opened the real window.
  ShowWindow(b_->window, SW_HIDE);
  const POINT o = CascadeOrigin();
  POINT m = {0, 0};
  ClientToScreen(g_MainWindow, &m);
  RECT f;
  GetWindowRect(g_FrameWindow, &f);
  // From the caption to the frame's top edge: it would dock, but a torn-off
  // toolbox floats.
  char line[128];
  snprintf(line, sizeof line, "drag main %d %d %d %d\n", (int)(o.x + 10 - m.x), (int)(o.y + 3 - m.y),
           (int)(f.left + 300 - m.x), (int)(f.top + 4 - m.y));
  ASSERT_EQ(PlatformSetScript(line), 0);
  Press();
  EXPECT_EQ(b_->dockSide, TOOLBOX_FLOATING);
  EXPECT_TRUE(IsWindowVisible(b_->window));
  EXPECT_EQ(b_->cascadeOpen, 0);
  EXPECT_EQ(Queue(), "");
  RECT r;
  GetWindowRect(b_->window, &r);
  // It followed the mouse from the cascade's place: its top went with the
  // drag to the frame's top.
  EXPECT_NEAR(r.top, f.top - 2, 2);
}

TEST_F(CascadeTest, NoQuickHelpWhileTextIsQueued) {
  QueueCommandText("Line");
  // Text in the queue means that the user is in the middle of a command, so the tracked button
  // shows no help window. ShowQuickHelp itself is called directly further down, and an empty text
  // takes the window away.
  TrackQuickHelp(ToolboxButtonAt(b_, 0));
  EXPECT_EQ(QuickHelpWindow(), nullptr);
  ClearQueue();
  // Shown, it is sized to its text and follows no owner activation.
  ShowQuickHelp("Circle: center, radius", 100, 100);
  HWND h = QuickHelpWindow();
  ASSERT_NE(h, nullptr);
  char text[64];
  GetWindowTextA(h, text, sizeof text);
  EXPECT_STREQ(text, "Circle: center, radius");
  EXPECT_GT(WindowWidth(h), 60);
  ShowQuickHelp("", 0, 0);
  EXPECT_EQ(QuickHelpWindow(), nullptr);
}

}  // namespace

namespace {

// A picture for a button: a light face with a dark mark of the kind.
DIBHeader *MarkPicture(int kind) {
  // The pictures must stay the same from run to run, since they go into the golden file byte for
  // byte. Changing a colour or a mark here changes that file. The caller frees the result.
  DIBHeader *d = CreateDIB(24, 24, 24);
  FillDIB(d, 220, 220, 200);
  for (int i = 4; i < 20; i++) {
    switch (kind % 4) {
      case 0:  // a grid
        for (int k = 4; k < 20; k += 5) SetDIBPixelRGB(d, i, k, 0, 0, 128), SetDIBPixelRGB(d, k, i, 0, 0, 128);
        break;
      case 1:  // an L
        SetDIBPixelRGB(d, 6, i, 128, 0, 0), SetDIBPixelRGB(d, i, 4, 128, 0, 0);
        break;
      case 2:  // a diagonal
        SetDIBPixelRGB(d, i, i, 0, 96, 0), SetDIBPixelRGB(d, i, i + 1 < 24 ? i + 1 : i, 0, 96, 0);
        break;
      default:  // a box
        SetDIBPixelRGB(d, i, 5, 0, 0, 0), SetDIBPixelRGB(d, i, 18, 0, 0, 0), SetDIBPixelRGB(d, 5, i, 0, 0, 0),
            SetDIBPixelRGB(d, 18, i, 0, 0, 0);
    }
  }
  return d;
}

void Button(ToolboxRecord *t, int kind, const char *title, const char *left, const char *link = "") {
  ToolboxButton *b = AddToolboxButton(t);
  // The first entry names the pair type because the list's element type is deduced from it alone;
  // the two bare braces after it could not supply one.
  for (auto [field, text] : {std::pair<char **, const char *>{&b->title, title}, {&b->leftCommand, left},
                             {&b->linkedToolbox, link}}) {
    free(*field);
    *field = strdup(text);
  }
  DIBHeader *d = MarkPicture(kind);
  SetButtonCellBitmap(b, d);
  free(d);
  RebuildToolboxBitmap(t);
}

// The workspace zt_main's end-to-end run opens: a floating "Snaps" with a
// "gridsnap toggle" button, a "Draw Bar" docked at the top (one button
// opening "Snaps" as a cascade) and an "Edit Bar" docked at the left.
// The writer's bytes are the golden file's.
TEST_F(ToolboxTest, WriterMatchesTheGoldenLayoutFile) {
  // The order of creation matters: each new toolbox goes to the head of the list, so the file
  // holds Edit Bar, Draw Bar, Snaps. Reordering these blocks would change the golden bytes.
  ToolboxRecord *snaps = NewToolbox();
  SetToolboxName(snaps, "Snaps");
  Button(snaps, 0, "Grid Snap", "gridsnap toggle");
  Button(snaps, 1, "Ortho", "o");
  Button(snaps, 2, "Line", "Line");
  ToolboxRecord *draw = NewToolbox();
  SetToolboxName(draw, "Draw Bar");
  Button(draw, 2, "Line", "Line");
  Button(draw, 3, "Box", "Box");
  Button(draw, 0, "Snaps", "", "Snaps");
  ToolboxRecord *edit = NewToolbox();
  SetToolboxName(edit, "Edit Bar");
  Button(edit, 3, "Delete", "Delete");
  Button(edit, 1, "Undo", "Undo");
  Button(edit, 2, "Redo", "Redo");
  for (ToolboxRecord *t : {snaps, draw, edit}) {
    // Button adds to the grid but leaves the window's size alone, so each window is fitted once
    // its buttons are in.
    FitToolboxWindow(t);
    ShowWindow(t->window, SW_SHOWNOACTIVATE);
  }
  DockToolboxWindow(draw);
  // Side and order are written explicitly because both go into the file. The bytes then don't
  // depend on how many toolboxes were docked earlier in the run.
  draw->dockSide = TOOLBOX_TOP, draw->dockOrder = 0;
  DockToolboxWindow(edit);
  edit->dockSide = TOOLBOX_LEFT, edit->dockOrder = 1;
  LayoutDockedToolboxes();
  const std::string out = Path("layout.ws"), golden = std::string(ZT_TEST_DATA_DIR) + "/toolbox_layout.ws";
  ASSERT_EQ(SaveWorkspace(out.c_str()), 1);
  // With this variable set, the golden file is rewritten from the current output and the
  // comparison below passes by construction. Set it only to accept an intended change of format.
  if (getenv("ZT_UPDATE_GOLDEN")) Put(golden, Bytes(out));
  EXPECT_EQ(Bytes(out), Bytes(golden));
  // Read back, it saves to the same bytes after a second cycle.
  ASSERT_EQ(OpenWorkspace(golden.c_str()), 1);
  ASSERT_EQ(SaveWorkspace(Path("again.ws").c_str()), 1);
  ASSERT_EQ(OpenWorkspace(Path("again.ws").c_str()), 1);
  ASSERT_EQ(SaveWorkspace(Path("third.ws").c_str()), 1);
  EXPECT_EQ(Bytes(Path("third.ws")), Bytes(out));
}

}  // namespace

namespace {

class EditingTest : public ToolboxTest {
 protected:
  void TearDown() override {
    // A button may already have closed a dialog, hence the IsWindow check. The dialogs go before
    // the toolboxes because some were given pointers to a toolbox or a button.
    for (HWND d : dialogs_)
      if (IsWindow(d)) DestroyWindow(d);
    ToolboxTest::TearDown();
  }
  HWND Dialog(const char *name, DLGPROC proc, LPARAM param) {
    // Modeless, so the call returns and the test can send messages to the dialog. A modal one
    // would hold the test in its own loop.
    HWND d = CreateDialogParamA(g_hInstance, name, g_MainWindow, proc, param);
    EXPECT_NE(d, nullptr);
    dialogs_.push_back(d);
    return d;
  }
  static void Command(HWND d, int id, int code = BN_CLICKED) {
    // Builds the notification a real control would send: id in the low word, code in the high
    // word, and the control's handle. SendMessage returns after the handler has finished, so
    // results can be checked at once, but any message box it opens needs its scripted answer
    // beforehand.
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(id, code), (LPARAM)GetDlgItem(d, id));
  }
  static std::vector<std::string> Titles(const ToolboxRecord *t) {
    std::vector<std::string> v;
    // Starting at the tail and following next gives the buttons in display order, so b0 comes
    // first.
    for (ToolboxButton *b = ToolboxButtonListTail(t); b; b = b->next) v.push_back(b->title);
    return v;
  }
  // Drags button `from` of s with the mouse released at the screen point.
  void DragTo(ToolboxRecord *s, int from, POINT screen, int mode) {
    RECT c;
    ToolboxButtonRect(s, from, &c);
    POINT p = screen;
    // The point is given relative to the source window even when the drop is on another toolbox,
    // so it may be negative or beyond the window's size. Both messages are queued first because
    // the drag runs until the release. A link drag ends with the right button, the other two with
    // the left.
    ScreenToClient(s->window, &p);
    PostMessageA(s->window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    PostMessageA(s->window, mode == TOOLBOX_DRAG_LINK ? WM_RBUTTONUP : WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    DragToolboxButton(s, c.left + 5, c.top + 5, mode);
  }
  static POINT CellCentre(const ToolboxRecord *t, int i) {
    // The index may equal the number of buttons, which gives the empty cell after the last one
    // when the grid has room for it.
    RECT c;
    ToolboxButtonRect(t, i, &c);
    POINT p = {(c.left + c.right) / 2, (c.top + c.bottom) / 2};
    ClientToScreen(t->window, &p);
    return p;
  }
  ToolboxRecord *Shown(int n, const char *name, int x, int y) {
    ToolboxRecord *t = Make(n, name);
    // A drop finds its target by the screen position, so tests with two toolboxes place them apart
    // from each other.
    MoveWindowTo(t->window, x, y);
    ShowWindow(t->window, SW_SHOWNOACTIVATE);
    return t;
  }
  std::vector<HWND> dialogs_;
};

TEST_F(EditingTest, RenameRefusesTakenAndEmptyNamesAndFollowsLinks) {
  ToolboxRecord *t = Make(1);
  ToolboxRecord *u = Make(1, "Other");
  free(ToolboxButtonAt(u, 0)->linkedToolbox);
  // Written in another case than the name itself, so that following the rename also depends on a
  // comparison without case.
  ToolboxButtonAt(u, 0)->linkedToolbox = strdup("NONAME00");
  ASSERT_STREQ(t->name, "noname00");
  HWND d = Dialog(RENAME_TOOLBOX_DIALOG, RenameToolboxDlgProc, (LPARAM)t);
  char text[64];
  GetDlgItemTextA(d, 101, text, sizeof text);
  EXPECT_STREQ(text, "noname00");
  // One answer for each of the two refusals below. The dialog stays open after a refusal, so the
  // same handle can be used again.
  ASSERT_EQ(PlatformSetScript("answer ok\nanswer ok\n"), 0);
  // This is the toolbox's own name in another case, and it is refused as taken all the same.
  SetDlgItemTextA(d, 101, "NoName00");
  Command(d, IDOK);
  EXPECT_EQ(LastBox(), "Duplicate Name|A Toolbox named NoName00 is already in use. Please choose a different name.");
  SetDlgItemTextA(d, 101, "");
  Command(d, IDOK);
  EXPECT_EQ(LastBox(), "Error|Invalid Name. Please choose a different name.") << "no caption: the default";
  EXPECT_STREQ(t->name, "noname00");
  SetDlgItemTextA(d, 101, "Curves");
  Command(d, IDOK);
  EXPECT_STREQ(t->name, "Curves");
  EXPECT_STREQ(ToolboxButtonAt(u, 0)->linkedToolbox, "Curves");
}

TEST_F(EditingTest, MovesCopiesLinksAndDeletesByDragging) {
  ToolboxRecord *s = Shown(3, "S", 300, 300);
  // First onto third: third place; third onto first: first place.
  DragTo(s, 0, CellCentre(s, 2), TOOLBOX_DRAG_MOVE);
  EXPECT_EQ(Titles(s), (std::vector<std::string>{"b1", "b2", "b0"}));
  DragTo(s, 2, CellCentre(s, 0), TOOLBOX_DRAG_MOVE);
  EXPECT_EQ(Titles(s), (std::vector<std::string>{"b0", "b1", "b2"}));
  EXPECT_EQ(ToolboxButtonCount(s), 3);
  // A copy from another toolbox onto the empty cell after the last button
  // appends it with its picture.
  ToolboxRecord *t = Shown(5, "T", 500, 300);
  // Three columns for five buttons give two rows, which leaves cell 5 empty as a place to drop on.
  MoveWindow(t->window, 500, 300, 3 * (t->cellWidth + 4) + 2 * ToolboxFrameWidth(t), 200, TRUE);
  ASSERT_EQ(t->columns, 3);
  ASSERT_EQ(t->rows, 2);
  DragTo(s, 1, CellCentre(t, 5), TOOLBOX_DRAG_COPY);
  EXPECT_EQ(Titles(t).back(), "b1");
  EXPECT_EQ(ToolboxButtonCount(t), 6);
  DIBHeader *cell = CopyButtonCellBitmap(ToolboxButtonAt(t, 5));
  uint8_t r, g, b;
  GetDIBPixelRGBAt(cell, 3, 3, &r, &g, &b);
  EXPECT_EQ(r, 10);
  free(cell);
  EXPECT_EQ(ToolboxButtonCount(s), 3) << "a copy keeps the source";
  // Ctrl + right drag: a link onto another toolbox; onto its own, nothing.
  DragTo(s, 0, CellCentre(t, 0), TOOLBOX_DRAG_LINK);
  EXPECT_STREQ(ToolboxButtonAt(t, 0)->linkedToolbox, "S");
  EXPECT_EQ(ToolboxButtonCount(t), 7);
  DragTo(s, 0, CellCentre(s, 1), TOOLBOX_DRAG_LINK);
  EXPECT_EQ(ToolboxButtonCount(s), 3);
  // A move dropped outside every toolbox asks; Cancel keeps, OK deletes.
  RECT f;
  GetWindowRect(g_FrameWindow, &f);
  const POINT away = {f.left + 40, f.bottom - 40};
  // The answers are used in order by the two drags below: the first question is cancelled and the
  // second confirmed.
  ASSERT_EQ(PlatformSetScript("answer cancel\nanswer ok\n"), 0);
  DragTo(s, 1, away, TOOLBOX_DRAG_MOVE);
  EXPECT_EQ(LastBox(), "Delete Button|Ok to delete button?");
  EXPECT_EQ(ToolboxButtonCount(s), 3);
  DragTo(s, 1, away, TOOLBOX_DRAG_MOVE);
  EXPECT_EQ(Titles(s), (std::vector<std::string>{"b0", "b2"}));
}

TEST_F(EditingTest, ImportOfATakenNameAnsweredNoAppendsANumber) {
  Make(1, "Curves");
  Make(2, "Solids");
  const std::string p = Path("import.ws");
  ASSERT_EQ(SaveWorkspace(p.c_str()), 1);
  DestroyAllToolboxes();
  Make(1, "Curves");
  // With "Curves001" taken as well, the first free number is 002. The test would miss a failure to
  // look past the first number without it.
  Make(1, "Curves001");
  HWND d = Dialog(IMPORT_TOOLBOX_DIALOG, ImportToolboxDlgProc, (LPARAM)p.c_str());
  HWND list = GetDlgItem(d, 101);
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Curves001", "Curves"})) << "listing reads nothing in";
  // The list allows several selections, so LB_SETSEL is used and not LB_SETCURSEL. Starting the
  // search at -1 covers the list from its first entry.
  SendMessageA(list, LB_SETSEL, TRUE, SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"Curves"));
  ASSERT_EQ(PlatformSetScript("answer no\n"), 0);
  Command(d, IDOK);
  EXPECT_EQ(LastBox(), "Duplicate Toolbox Name|A Toolbox named Curves is already in use. Do you want to overwrite it?");
  EXPECT_NE(FindToolbox("Curves002"), nullptr);
  EXPECT_NE(FindToolbox("Curves"), nullptr);
  EXPECT_EQ(FindToolbox("Solids"), nullptr) << "not selected";
  EXPECT_TRUE(IsWindowVisible(FindToolbox("Curves002")->window));
}

TEST_F(EditingTest, EditButtonOkTakesTheTextsAndCancelRestoresOnlyThePicture) {
  ToolboxRecord *t = Make(2, "Edit");
  ToolboxButton *b = ToolboxButtonAt(t, 1);
  free(b->spare);
  b->spare = strdup("kept until OK");
  HWND d = Dialog(EDIT_BUTTON_DIALOG, EditButtonDlgProc, (LPARAM)b);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, EDITBUTTON_FLOAT))) << "no linked toolbox";
  SetDlgItemTextA(d, EDITBUTTON_TITLE, "Circle");
  DIBHeader *white = CreateDIB(24, 24, 24);
  FillDIB(white, 255, 255, 255);
  // Changes the strip directly while the dialog is open. Cancel can put the old picture back only
  // if the dialog kept a copy of it when it opened.
  SetButtonCellBitmap(b, white);  // an edit of the picture
  Command(d, IDCANCEL);
  EXPECT_STREQ(b->title, "b1");
  DIBHeader *cell = CopyButtonCellBitmap(b);
  uint8_t r, g, bl;
  GetDIBPixelRGBAt(cell, 3, 3, &r, &g, &bl);
  EXPECT_EQ(r, 10) << "the old picture";
  free(cell);
  d = Dialog(EDIT_BUTTON_DIALOG, EditButtonDlgProc, (LPARAM)b);
  SetDlgItemTextA(d, EDITBUTTON_TITLE, "Circle");
  // Far longer than a typical fixed text buffer, so a cut would show up in the length checked
  // after OK.
  SetDlgItemTextA(d, EDITBUTTON_LEFT, std::string(3000, 'x').c_str());
  SetButtonCellBitmap(b, white);
  t->modified = 0;
  Command(d, IDOK);
  EXPECT_STREQ(b->title, "Circle");
  EXPECT_EQ(strlen(b->leftCommand), 3000u) << "read in full";
  EXPECT_STREQ(b->spare, "");
  EXPECT_EQ(t->modified, 1);
  cell = CopyButtonCellBitmap(b);
  GetDIBPixelRGBAt(cell, 3, 3, &r, &g, &bl);
  EXPECT_EQ(r, 255);
  free(cell);
  free(white);
}

TEST_F(EditingTest, ToolboxesDialogShowsHidesAndRefusesDockedButtonSize) {
  ToolboxRecord *t = Make(2, "Floating");
  ToolboxRecord *u = Make(2, "Docked");
  ShowWindow(u->window, SW_SHOWNOACTIVATE);
  DockToolboxWindow(u);
  u->dockSide = TOOLBOX_LEFT;
  HWND d = Dialog(TOOLBOXES_DIALOG, ToolboxesDlgProc, 0);
  HWND list = GetDlgItem(d, TOOLBOXES_LIST);
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 2);
  auto select = [&](const char *name) {
    // LB_SETCURSEL sends no selection notice to the dialog, so the buttons have to be updated by
    // hand as a user's click would cause.
    SendMessageA(list, LB_SETCURSEL, SendMessageA(list, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name), 0);
    UpdateToolboxesDlgButtons(d);
  };
  select("Floating");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, TOOLBOXES_OPEN)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, TOOLBOXES_CLOSE)));
  Command(d, TOOLBOXES_OPEN);
  EXPECT_TRUE(IsWindowVisible(t->window));
  // Closed from its own box it hides; the dialog shows it again.
  SendMessageA(t->window, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(t->window));
  Command(d, TOOLBOXES_OPEN);
  EXPECT_TRUE(IsWindowVisible(t->window));
  Command(d, TOOLBOXES_NEW_BUTTON);
  EXPECT_EQ(ToolboxButtonCount(t), 3);
  select("Docked");
  ASSERT_EQ(PlatformSetScript("answer ok\n"), 0);
  Command(d, TOOLBOXES_BUTTON_SIZE);
  EXPECT_EQ(LastBox(),
            "Can't change button size|You can only change the button size on a floating toolbox. You can drag the "
            "toolbox to make it floating, and then change the button size");
  // Delete asks, and No keeps the toolbox.
  ASSERT_EQ(PlatformSetScript("answer no\nanswer yes\n"), 0);
  Command(d, TOOLBOXES_DELETE);
  EXPECT_EQ(LastBox(), "Delete Toolbox?|Do you want to delete the toolbox named Docked?");
  EXPECT_NE(FindToolbox("Docked"), nullptr);
  Command(d, TOOLBOXES_DELETE);
  EXPECT_EQ(FindToolbox("Docked"), nullptr);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 1);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, TOOLBOXES_RENAME))) << "nothing selected";
}

TEST_F(EditingTest, NewButtonSizeCentresThePictures) {
  ToolboxRecord *t = Make(2, "Sized");
  // Going from 24 x 24 to 32 x 16 adds (32 - 24) / 2 = 4 grey columns on each side and crops 4
  // rows at the top and bottom. Column 1 is therefore filler, while column 16 still shows button
  // 1's grey of 10.
  ASSERT_EQ(SetToolboxButtonSize(t, 32, 16), 1);
  EXPECT_EQ(t->cellWidth, 32);
  EXPECT_EQ(DIBWidth(t->strip), 64);
  DIBHeader *cell = CopyButtonCellBitmap(ToolboxButtonAt(t, 1));
  uint8_t r, g, b;
  GetDIBPixelRGBAt(cell, 1, 8, &r, &g, &b);
  EXPECT_EQ(r, TOOLBOX_CELL_GREY) << "grey beside the old 24 pixels";
  GetDIBPixelRGBAt(cell, 16, 8, &r, &g, &b);
  EXPECT_EQ(r, 10);
  free(cell);
}

}  // namespace

namespace {

class BitmapEditorTest : public EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    t_ = Make(2, "Pictures");
    b_ = ToolboxButtonAt(t_, 1);
    // The editor's state is global and outlives the dialog, so zoom and colours are set before the
    // dialog is created. Colour 15 is white and 0 is black in the checks below.
    g_BitmapEditor.zoom = BITMAP_EDITOR_FIRST_ZOOM;
    g_BitmapEditor.leftColor = 15;
    g_BitmapEditor.rightColor = 0;
    dlg_ = Dialog(EDIT_BITMAP_DIALOG, EditBitmapDlgProc, (LPARAM)b_);
    canvas_ = ChildWindowFromPoint(dlg_, POINT{15, 15});
  }
  void TearDown() override {
    // Releases the editor's global state before the base class destroys the dialog and the toolbox
    // whose button was being edited.
    FreeBitmapEditorState();
    EditingTest::TearDown();
  }
  // The cell's pixel (x, y from the top) as one RGB value.
  uint32_t Pixel(int x, int y) {
    DIBHeader *c = CopyButtonCellBitmap(b_);
    uint8_t r = 0, g = 0, b = 0;
    // The bitmap's rows are numbered from the bottom, so y is turned round: with 24 rows, y = 0
    // reads row 23.
    GetDIBPixelRGBAt(c, x, t_->cellHeight - 1 - y, &r, &g, &b);
    free(c);
    return (uint32_t)r << 16 | g << 8 | b;
  }
  LPARAM At(int px, int py) {
    const int z = g_BitmapEditor.zoom;
    // The middle of a pixel's square on the canvas, which starts one pixel in. At a zoom of 15,
    // pixel 1 gives 15 + 1 + 7 = 23.
    return MAKELPARAM(px * z + 1 + z / 2, py * z + 1 + z / 2);
  }
  ToolboxRecord *t_ = nullptr;
  ToolboxButton *b_ = nullptr;
  HWND dlg_ = NULL, canvas_ = NULL;
};

TEST_F(BitmapEditorTest, ZoomStepsAndItsCap) {
  EXPECT_EQ(EditBitmapZoomOut(4), 2);
  EXPECT_EQ(EditBitmapZoomOut(2), 2);
  EXPECT_EQ(EditBitmapZoomOut(15), 13);
  EXPECT_EQ(EditBitmapZoomIn(15), 17);
  // Zoom In stops where the canvas would leave the screen.
  int z = 15;
  // Enough steps to reach the cap from any start. One more step must then return the same zoom, so
  // the limit holds and doesn't swing back.
  for (int i = 0; i < 100; i++) z = EditBitmapZoomIn(z);
  EXPECT_LE(z * t_->cellWidth, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(EditBitmapZoomIn(z), z);
  EditBitmapCommand(BITMAP_EDITOR_ZOOM_OUT);
  EXPECT_EQ(g_BitmapEditor.zoom, 13);
  // Each of the 24 pixels is 13 wide and one closing grid line is added: 313 in all.
  EXPECT_EQ(WindowWidth(canvas_), 24 * 13 + 1);
}

TEST_F(BitmapEditorTest, ClearUsesTheRightColourAndUndoTwiceRedoes) {
  const uint32_t before = Pixel(5, 5);
  EXPECT_EQ(before, 0x0a0a0au);
  EditBitmapCommand(BITMAP_EDITOR_CLEAR);
  EXPECT_EQ(Pixel(5, 5), 0u) << "black at first";
  // Undo swaps the picture with the saved one and so keeps a single level: the first call brings
  // back the grey, the second the cleared picture.
  EditBitmapCommand(BITMAP_EDITOR_UNDO);
  EXPECT_EQ(Pixel(5, 5), before);
  EditBitmapCommand(BITMAP_EDITOR_UNDO);
  EXPECT_EQ(Pixel(5, 5), 0u) << "the second Undo returns to before the first";
}

TEST_F(BitmapEditorTest, PaletteRowsPickColoursAndTheEmptyRowNothing) {
  RECT c;
  GetWindowRect(canvas_, &c);
  // The palette lies below the preview and the hidden arrows.
  HWND palette = NULL;
  // The palette is found by its window class, as the walk goes over the dialog's children in turn.
  for (HWND w = GetWindow(dlg_, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[80];
    GetClassNameA(w, name, sizeof name);
    if (strstr(name, "Bmp Palette")) palette = w;
  }
  ASSERT_NE(palette, nullptr);
  // Rows are 20 pixels high and start at 5, so y = 35 falls in row 1, which is empty and leaves
  // the colour at 15. The two picks after it fit column * 8 + row - 2: column 1, row 2 is colour
  // 8, and column 0, row 5 is colour 3. The mouse button decides whether the left or the right
  // colour is set.
  SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 35));  // row 1
  EXPECT_EQ(g_BitmapEditor.leftColor, 15);
  SendMessageA(palette, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 50));  // column 1, row 2
  EXPECT_EQ(g_BitmapEditor.leftColor, 8);
  SendMessageA(palette, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 5 + 20 * 5 + 3));  // column 0, row 5
  EXPECT_EQ(g_BitmapEditor.rightColor, 3);
}

TEST_F(BitmapEditorTest, PenAndLineIncludeTheirEndPoints) {
  SendMessageA(canvas_, WM_LBUTTONDOWN, MK_LBUTTON, At(1, 1));
  SendMessageA(canvas_, WM_LBUTTONUP, 0, At(1, 1));
  EXPECT_EQ(Pixel(1, 1), 0xffffffu);
  g_BitmapEditor.tool = BITMAP_TOOL_LINE;
  // Drawn with the right mouse button, so in the right colour, black. From (2, 3) to (10, 7) the
  // line falls 1 for every 2 across, so (6, 5) is its midpoint, while (10, 3) lies off it and
  // keeps the old grey.
  SendMessageA(canvas_, WM_RBUTTONDOWN, MK_RBUTTON, At(2, 3));
  SendMessageA(canvas_, WM_MOUSEMOVE, MK_RBUTTON, At(10, 7));
  SendMessageA(canvas_, WM_RBUTTONUP, 0, At(10, 7));
  EXPECT_EQ(Pixel(2, 3), 0u);
  EXPECT_EQ(Pixel(10, 7), 0u);
  EXPECT_EQ(Pixel(6, 5), 0u);
  EXPECT_EQ(Pixel(10, 3), 0x0a0a0au);
  // Flood fill takes the 4-connected region of the old colour.
  g_BitmapEditor.tool = BITMAP_TOOL_FILL;
  // The line doesn't reach the edges, so the grey from (20, 20) runs round it to the corner (0,
  // 23). The black line is another colour and must survive the fill.
  SendMessageA(canvas_, WM_LBUTTONDOWN, MK_LBUTTON, At(20, 20));
  SendMessageA(canvas_, WM_LBUTTONUP, 0, At(20, 20));
  EXPECT_EQ(Pixel(0, 23), 0xffffffu);
  EXPECT_EQ(Pixel(6, 5), 0u);
}

TEST_F(BitmapEditorTest, ImportCropsOrCentresAndABadFileIsReported) {
  DIBHeader *big = CreateDIB(40, 40, 24);
  FillDIB(big, 0, 0, 255);
  const IntRect middle = {8, 8, 32, 32};
  SetDIBColorRect(big, &middle, 255, 0, 0);
  const std::string p = Path("big.bmp"), bad = Path("bad.bmp");
  ASSERT_EQ(WriteBMPFile(big, p.c_str()), 1);
  free(big);
  ASSERT_EQ(PlatformSetScript(("answer " + p + "\n").c_str()), 0);
  EditBitmapCommand(BITMAP_EDITOR_IMPORT);
  // The crop takes the middle 24 x 24, which was painted red, so blue at either corner would mean
  // a wrong offset.
  EXPECT_EQ(Pixel(0, 0), 0xff0000u);
  EXPECT_EQ(Pixel(23, 23), 0xff0000u);
  DIBHeader *small = CreateDIB(4, 2, 24);
  FillDIB(small, 0, 255, 0);
  ASSERT_EQ(WriteBMPFile(small, p.c_str()), 1);
  free(small);
  ASSERT_EQ(PlatformSetScript(("answer " + p + "\n").c_str()), 0);
  EditBitmapCommand(BITMAP_EDITOR_IMPORT);
  // A 4 x 2 picture is centred at (24 - 4) / 2 = 10 and (24 - 2) / 2 = 11, so it covers columns 10
  // to 13 and rows 11 to 12. The four points checked are two of its corners and two neighbours
  // just outside.
  EXPECT_EQ(Pixel(10, 11), 0x00ff00u);
  EXPECT_EQ(Pixel(13, 12), 0x00ff00u);
  EXPECT_EQ(Pixel(9, 11), 0xbebebeu) << "grey around";
  EXPECT_EQ(Pixel(10, 10), 0xbebebeu);
  Put(bad, "BM not a bitmap");
  // Two answers are needed here: the file name for the open dialog and OK for the error box that
  // follows.
  ASSERT_EQ(PlatformSetScript(("answer " + bad + "\nanswer ok\n").c_str()), 0);
  EditBitmapCommand(BITMAP_EDITOR_IMPORT);
  EXPECT_EQ(LastBox(), "File Error|Error reading bitmap file");
  EXPECT_EQ(Pixel(10, 11), 0x00ff00u) << "nothing changes";
}

}  // namespace
