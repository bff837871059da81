// The menu bar of zt_main: what its items queue (with or without the
// cancel token), the View and Tools actions taken at once, and the popups
// brought up to date when they open.
#include <string.h>

#include <string>
#include <vector>

#include "display/input.h"
#include "display/menus.h"
#include "display/redraw.h"
#include "display/view_commands.h"
#include "document/undo.h"
#include "shell/app.h"
#include "shell/command.h"
#include "viewport_fixture.h"

namespace {

// Drives the main window's menu bar by sending it the messages a user's click would cause, then
// checks the result. An item either puts a command text into g_CommandQueue, which RunQueue then
// executes, or acts at once on the active viewport or a global such as g_Ortho. Check and grey
// marks are brought up to date when a popup opens, so a test must call Open before State to see a
// change. Popups are addressed by their position in the bar and items by their command id.
class MenuTest : public ViewportTest {
 protected:
  void TearDown() override {
    // These toggles are globals and outlive the fixture. The Ortho test ends with item 804 still
    // checked, so without this reset its state would leak into the next test.
    g_Ortho = g_GridSnap = 0;
    ViewportTest::TearDown();
  }
  static HMENU Popup(int position) { return GetSubMenu(GetMenu(g_MainWindow), position); }
  // The popup's WM_INITMENUPOPUP, as the menu bar sends it when it opens.
  static void Open(int position) {
    // WM_INITMENUPOPUP carries the popup handle in wParam and its position in the low word of
    // lParam. The high word stays 0, which means it is not the window menu.
    SendMessageA(g_MainWindow, WM_INITMENUPOPUP, (WPARAM)Popup(position), position);
  }
  // The search by command also descends into submenus. An id that is not found gives (UINT)-1
  // rather than 0.
  static UINT State(int position, UINT id) { return GetMenuState(Popup(position), id, MF_BYCOMMAND); }
  // SendMessageA returns after the window procedure has handled the item, so an immediate action
  // is visible on the next line while a command text is still waiting in the queue.
  static void Choose(UINT id) { SendMessageA(g_MainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // Runs what the queue holds, one command a pass, as the main loop does.
  static void RunQueue() {
    while (g_CommandQueue[0]) ExecutePendingCommand();
  }
  bool Shows(const std::string &text) { return ViewportTest::Shows(text); }
  // Reads by position because popups in the bar have no command id. The buffer must exceed the
  // longest label tested, "&3 " plus 300 characters.
  static std::string Label(HMENU m, int pos) {
    char buf[512];
    GetMenuStringA(m, (UINT)pos, buf, sizeof buf, MF_BYPOSITION);
    return buf;
  }
  // The cast is unchecked: the header must belong to a segment object. Index 2 is the z of the
  // first end.
  static const double *Ends(const ObjectHeader *h) { return ((const SegmentObject *)h)->ends; }
};

TEST_F(MenuTest, TheMenuBarHasTheTenPopupsAndNoItemStartsGreyedOrChecked) {
  HMENU bar = GetMenu(g_MainWindow);
  ASSERT_NE(bar, nullptr);
  const char *titles[] = {"&File", "&Edit",      "&View",  "&Curve",  "&Surface",
                          "S&olid", "&Transform", "Too&ls", "&Render", "&Help"};
  // The order of the titles matters to the whole fixture: positions 0, 1, 2 and 7 are used
  // elsewhere as File, Edit, View and Tools.
  ASSERT_EQ(GetMenuItemCount(bar), 10);
  for (int i = 0; i < 10; i++) EXPECT_EQ(Label(bar, i), titles[i]);
  // Items by id reach nested popups.
  EXPECT_EQ(State(2, 357) & (MF_GRAYED | MF_CHECKED), 0u);
  char text[64];
  GetMenuStringA(bar, 357, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "90  Degrees around the X axis");
  GetMenuStringA(bar, 528, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Raise Degree");
  // "Menu" puts a fresh copy on the window.
  CheckMenuItem(bar, 803, MF_BYCOMMAND | MF_CHECKED);
  // The mark was set by hand on the old bar. State asks the window for its menu again, so it reads
  // the new copy; the handle in bar should not be used after this.
  RunCommand(FindCommand("Menu"));
  EXPECT_EQ(State(7, 803) & MF_CHECKED, 0u);
}

TEST_F(MenuTest, SelectAllAnswersAWaitingObjectPromptAndRunsAllAtTheCommandPrompt) {
  ObjectHeader *h = AddSegments({0, 0, 5, 1, 1, 5});
  // ProjCP asks for objects; the item's text is its answer, then Enter.
  PostMessageA(g_MainWindow, WM_COMMAND, 207, 0);
  // The item was posted, not sent, so it is still waiting when ProjCP starts and prompts. It
  // supplies the answer All, and this scripted Enter ends the selection.
  ASSERT_EQ(PlatformSetScript("enter\n"), 0);
  RunCommand(FindCommand("ProjCP"));
  EXPECT_TRUE(Shows("All"));
  // The segment started at z = 5, so a 0 here shows that the projection really ran.
  EXPECT_EQ(Ends(FirstHeader)[2], 0.0) << "the command did not go on";
  EXPECT_NE(FirstHeader, h);
  // At the command prompt the text runs the command All.
  Choose(208);  // Deselect All: "None"
  // Clears the selection first, so that the flag checked below can come only from the queued All.
  RunQueue();
  EXPECT_FALSE(FirstHeader->flags & HEADER_SELECTED);
  Choose(207);
  EXPECT_EQ(std::string(g_CommandQueue), " All");  // no cancel token
  RunQueue();
  EXPECT_TRUE(FirstHeader->flags & HEADER_SELECTED);
}

TEST_F(MenuTest, MostItemsCancelFirstAndUnregisteredTextsAreUnknown) {
  Choose(372);  // 3 Viewports
  EXPECT_EQ(std::string(g_CommandQueue), " ! 3View");
  // Drops the text without running it, so the next Choose starts from an empty queue.
  g_CommandQueue[0] = 0;
  struct Case {
    UINT id;
    const char *unknown;
  } cases[] = {{806, "end"}, {525, "Not_Implemented"}, {228, "Edit"},
               {430, "EllipseEnd"}, {461, "Rebuild"}};
  for (const Case &c : cases) {
    Choose(c.id);
    RunQueue();
    EXPECT_TRUE(Shows(std::string("Unknown Command: ") + c.unknown)) << c.id;
  }
  // Shortcut Keys opens inside a running command: no cancel token.
  Choose(801);
  EXPECT_EQ(std::string(g_CommandQueue), " ShortCuts");
  g_CommandQueue[0] = 0;
}

TEST_F(MenuTest, OrthoTwiceTurnsOnAndOffAndTheCheckMarkFollowsAtTheNextOpening) {
  Open(7);
  EXPECT_EQ(State(7, 803) & MF_CHECKED, 0u);
  Choose(803);
  EXPECT_EQ(g_Ortho, 1);
  // Choosing the item changes g_Ortho but not the menu; the popup has not been opened again yet.
  EXPECT_EQ(State(7, 803) & MF_CHECKED, 0u) << "marks change only when the popup opens";
  Open(7);
  EXPECT_NE(State(7, 803) & MF_CHECKED, 0u);
  Choose(803);
  Open(7);
  EXPECT_EQ(g_Ortho, 0);
  EXPECT_EQ(State(7, 803) & MF_CHECKED, 0u);
  Choose(804);
  Open(7);
  EXPECT_NE(State(7, 804) & MF_CHECKED, 0u);
}

TEST_F(MenuTest, ProjectionItemsActOnTheActiveViewportAndTelephotoNeedsPerspective) {
  Viewport *top = Named("Top");
  ASSERT_TRUE(top);
  SetActiveViewport(top);
  const double lens = top->lens;
  Choose(331);  // Telephoto on a parallel view
  EXPECT_EQ(top->lens, lens);
  // An unused first slot shows that the refused Telephoto recorded no view change to undo.
  EXPECT_FALSE(top->viewUndo[0].used);
  Choose(329);  // Parallel on a parallel view: only a redraw
  EXPECT_EQ(top->projection, VIEW_PARALLEL);
  Open(2);
  EXPECT_NE(State(2, 329) & MF_CHECKED, 0u);
  EXPECT_NE(State(2, 331) & MF_GRAYED, 0u);
  EXPECT_NE(State(2, 301) & MF_GRAYED, 0u);
  Choose(330);
  EXPECT_NE(top->projection, VIEW_PARALLEL);
  // A new baseline is read here because switching the projection may itself change the lens.
  const double perspectiveLens = top->lens;
  Choose(331);
  EXPECT_NE(top->lens, perspectiveLens);
  Open(2);
  EXPECT_NE(State(2, 330) & MF_CHECKED, 0u);
  EXPECT_EQ(State(2, 331) & MF_GRAYED, 0u);
  EXPECT_EQ(State(2, 301) & MF_GRAYED, 0u);
  // Interruption marks follow the mode; no bitmap greys Remove to Show.
  Choose(328);
  Open(2);
  EXPECT_EQ(g_RedrawInterruptMode, 2);
  EXPECT_NE(State(2, 328) & MF_CHECKED, 0u);
  EXPECT_EQ(State(2, 326) & MF_CHECKED, 0u);
  EXPECT_EQ(State(2, 364) & MF_GRAYED, 0u);
  for (UINT id = 365; id <= 370; id++) EXPECT_NE(State(2, id) & MF_GRAYED, 0u) << id;
}

TEST_F(MenuTest, WithoutAnActiveViewportViewItemsKeepTheirStateAndDoNothing) {
  Viewport *top = Named("Top");
  SetActiveViewport(top);
  Open(2);
  const UINT before = State(2, 329);
  // Cleared directly, so Top itself is untouched and can be checked and made active again below.
  g_ActiveViewport = NULL;
  Choose(301);
  Choose(330);
  EXPECT_EQ(top->projection, VIEW_PARALLEL);
  Open(2);
  EXPECT_EQ(State(2, 329), before);
  SetActiveViewport(top);
}

TEST_F(MenuTest, EditUndoAndRedoAreGreyedWhileTheirStacksAreEmpty) {
  Open(1);
  EXPECT_NE(State(1, 201) & MF_GRAYED, 0u);
  // AddSegments leaves an undo record, which enables Undo. Nothing has been undone, so Redo stays
  // grey.
  AddSegments({0, 0, 0, 1, 0, 0});
  Open(1);
  EXPECT_EQ(State(1, 201) & MF_GRAYED, 0u);
  EXPECT_NE(State(1, 202) & MF_GRAYED, 0u);
}

TEST_F(MenuTest, TheFilePopupEndsWithExitAndListsAtMostElevenRecentFiles) {
  HMENU file = Popup(0);
  const int fixed = GetMenuItemCount(file);
  Open(0);
  EXPECT_EQ(GetMenuItemCount(file), fixed);
  EXPECT_EQ(GetMenuItemID(file, fixed - 1), (UINT)MENU_EXIT_ID);
  std::vector<std::string> names;
  for (int i = 0; i < 13; i++) names.push_back("m" + std::to_string(i) + ".3dm");
  // One overlong name, to show that a label keeps 300 characters of it.
  names[2] = std::string(400, 'x');
  std::vector<const char *> p;
  for (const std::string &n : names) p.push_back(n.c_str());
  BuildRecentFileItems(file, p.data(), (int32_t)p.size(), 40);
  // The fixed items, one separator and eleven of the thirteen names. The maximum of 40 passed in
  // does not raise that bound.
  ASSERT_EQ(GetMenuItemCount(file), fixed + 1 + 11);
  EXPECT_NE(GetMenuState(file, (UINT)fixed, MF_BYPOSITION) & MF_SEPARATOR, 0u);
  EXPECT_EQ(Label(file, fixed + 1), "&1 m0.3dm");
  EXPECT_EQ(Label(file, fixed + 3), "&3 " + std::string(300, 'x'));
  // The tenth entry takes 0 as its access key by marking the second digit; the eleventh has none.
  EXPECT_EQ(Label(file, fixed + 10), "1&0 m9.3dm");
  EXPECT_EQ(Label(file, fixed + 11), "11 m10.3dm");
  EXPECT_EQ(GetMenuItemID(file, fixed + 11), 130u);
  // The settings' maximum also bounds the list; opening again rebuilds it.
  BuildRecentFileItems(file, p.data(), (int32_t)p.size(), 2);
  EXPECT_EQ(GetMenuItemCount(file), fixed + 1 + 2);
  Open(0);
  // Opening the popup rebuilds the list from the program's own recent files, here none, so the
  // separator goes too.
  EXPECT_EQ(GetMenuItemCount(file), fixed);
}

TEST_F(MenuTest, ItemsWithBoxesShowTheirTextAndHelpTopicsOpensTheFinder) {
  // Two answers for the two message boxes below; the help item needs none.
  ASSERT_EQ(PlatformSetScript("answer ok\nanswer ok\n"), 0);
  char text[256], caption[64];
  Choose(303);
  PlatformLastMessageBox(text, sizeof text, caption, sizeof caption);
  EXPECT_STREQ(text, "This Dialog box is not finished yet.");
  EXPECT_STREQ(caption, "Not finished");
  Choose(1009);
  PlatformLastMessageBox(text, sizeof text, caption, sizeof caption);
  EXPECT_STREQ(caption, "About Zentrovale");
  UINT command = 0;
  Choose(1001);
  PlatformLastHelpRequest(text, sizeof text, &command, NULL, 0);
  EXPECT_EQ(command, (UINT)HELP_FINDER);
  EXPECT_EQ(std::string(text), std::string(g_ProgramDirectory) + "zentohlp.hlp");
}

TEST_F(MenuTest, TheRestoreItemOfAMaximisedViewportRestoresTheLayout) {
  Viewport *top = Named("Top");
  MaximizeViewport(top);
  EXPECT_EQ(g_MaximizedViewport, top);
  // The restore item exists only while a viewport is maximised, and (UINT)-1 is GetMenuState's
  // answer for an absent id.
  EXPECT_NE(GetMenuState(GetMenu(g_MainWindow), RESTORE_VIEWPORT_MENU_ID, MF_BYCOMMAND), (UINT)-1);
  Choose(RESTORE_VIEWPORT_MENU_ID);
  EXPECT_EQ(g_MaximizedViewport, nullptr);
  EXPECT_EQ(GetMenuState(GetMenu(g_MainWindow), RESTORE_VIEWPORT_MENU_ID, MF_BYCOMMAND), (UINT)-1);
  for (Viewport *vp = FirstViewport; vp; vp = vp->next) EXPECT_EQ(vp->hidden, 0);
}

}  // namespace
