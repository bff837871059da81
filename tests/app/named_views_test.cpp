// Named views and construction planes through their dialog procedures:
// saving over a name in other case asks first and appends, renaming to
// one's own name in other case is refused, restoring pushes no view-undo
// entry; the "Rename" dialog answered by script.
#include "display/input.h"
#include "display/named_views.h"
#include "shell/app.h"
#include "shell/mainwnd.h"
#include "viewport_fixture.h"

namespace {

// SendMessageA returns only once the dialog procedure is done, so a box or prompt opened by a
// button has to be answered from inside that call. Each test therefore sets its script before it
// presses the button.
class NamedViewTest : public ViewportTest {
 protected:
  void SetUp() override {
    ViewportTest::SetUp();
    top_ = Named("Top");
    ASSERT_TRUE(top_);
    SetActiveViewport(top_);
    dlg_ = CreateDialogParamA(g_hInstance, "NamedViews", g_MainWindow, NamedViewsDlgProc, 0);
    ASSERT_TRUE(dlg_);
  }
  // gtest runs TearDown even after a failed assertion in SetUp, so dlg_ may still be null here.
  void TearDown() override {
    if (dlg_) DestroyWindow(dlg_);
    ViewportTest::TearDown();
  }
  static void Script(const std::string &s) { ASSERT_EQ(PlatformSetScript(s.c_str()), 0); }
  void Press(int id) { SendMessageA(dlg_, WM_COMMAND, (WPARAM)id, 0); }
  void Select(const char *name) {
    // A wParam of -1 searches from the top of the list. The match ignores case, so "TOP" would
    // also find "Top"; a miss gives LB_ERR, which is negative.
    const LRESULT i = SendDlgItemMessageA(dlg_, NAMED_LIST_ID, LB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)name);
    ASSERT_GE(i, 0) << name;
    SendDlgItemMessageA(dlg_, NAMED_LIST_ID, LB_SETCURSEL, (WPARAM)i, 0);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (int32_t i = 0; i < g_NamedViews.count; i++) v.push_back(((NamedViewRecord *)ListItem(&g_NamedViews, i))->name);
    return v;
  }
  // Saves the active view under its window title (the dialog's initial text).
  void SaveUnderTitle(const char *title, const char *answer = nullptr) {
    SetWindowTextA(top_->window, title);
    // Enter accepts the title as the name. The answer line is needed only where the name is
    // already taken and the question comes up.
    Script(std::string("key Enter\n") + (answer ? std::string("answer ") + answer + "\n" : ""));
    Press(NAMED_SAVE_ID);
  }
  Viewport *top_ = nullptr;
  HWND dlg_ = NULL;
};

TEST_F(NamedViewTest, SavingOverANameInOtherCaseAsksAndYesAppendsAtTheEnd) {
  SaveUnderTitle("Top");
  SaveUnderTitle("Side");
  ASSERT_EQ(Names(), (std::vector<std::string>{"Top", "Side"}));
  // The new lens tells the view saved as "TOP" from the one saved earlier as "Top".
  top_->lens = 3.5;
  SaveUnderTitle("TOP", "no");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Top", "Side"}));
  SaveUnderTitle("TOP", "yes");
  // The old record leaves index 0, "Side" moves down to 0 and the new record lands at 1, which is
  // also where the lookup in lower case finds it.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Side", "TOP"}));
  EXPECT_EQ(((NamedViewRecord *)ListItem(&g_NamedViews, 1))->view.lens, 3.5);
  EXPECT_EQ(FindNamedView("top"), 1);
  EXPECT_EQ(SendDlgItemMessageA(dlg_, NAMED_LIST_ID, LB_GETCOUNT, 0, 0), 2);
}

TEST_F(NamedViewTest, RenamingToItsOwnNameInOtherCaseIsRefused) {
  SaveUnderTitle("Top");
  Select("Top");
  // Three BackSpaces clear the three letters of "Top" before the new name is typed; the last line
  // is kept for the refusal's box.
  Script("key End\nkey BackSpace\nkey BackSpace\nkey BackSpace\ntype TOP\nkey Enter\nanswer ok\n");
  Press(NAMED_RENAME_ID);
  EXPECT_FALSE(PlatformScriptPending()) << "the refusal's message box took the answer";
  EXPECT_EQ(Names(), (std::vector<std::string>{"Top"}));
  Select("Top");
  Script("key End\ntype 2\nkey Enter\n");
  Press(NAMED_RENAME_ID);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Top2"}));
  Select("Top2");
  Press(NAMED_DELETE_ID);
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg_, NAMED_DELETE_ID)));
}

TEST_F(NamedViewTest, RestoringPushesNoViewUndoSoHomeGoesPastIt) {
  const double lens0 = top_->lens;
  SetWindowTextA(top_->window, "Saved");
  top_->lens = 2.0;
  top_->showAxes = 0;
  Script("key Enter\n");
  Press(NAMED_SAVE_ID);
  SetWindowTextA(top_->window, "Top");
  top_->lens = lens0;
  top_->showAxes = 1;
  // This zoom makes the only undo entry the test counts on. If the restore pushed another,
  // UndoView would return to the zoomed view and not to lens0.
  ZoomViewport(top_, 0.5);  // the view before it: lens0
  Select("Saved");
  EXPECT_EQ(RestoreNamedView(dlg_), 1);
  EXPECT_EQ(top_->lens, 2.0);
  EXPECT_EQ(top_->showAxes, 0);
  char t[64];
  GetWindowTextA(top_->window, t, sizeof t);
  EXPECT_STREQ(t, "Saved");
  ASSERT_EQ(UndoView(top_), 1);
  EXPECT_EQ(top_->lens, lens0);
}

TEST_F(NamedViewTest, NamedCplanesKeepOnlyThePlaneAndGrid) {
  HWND c = CreateDialogParamA(g_hInstance, "NamedCplanes", g_MainWindow, NamedCplanesDlgProc, 0);
  ASSERT_TRUE(c);
  top_->gridSpacing = 4;
  Script("type Plane\nkey Enter\n");
  SendMessageA(c, WM_COMMAND, NAMED_SAVE_ID, 0);
  ASSERT_EQ(g_NamedCplanes.count, 1);
  EXPECT_EQ(FindNamedCplane("PLANE"), 0);
  // The spacing is changed so that a 4 after the restore can only come from the saved plane.
  top_->gridSpacing = 1;
  const double lens = top_->lens;
  SendDlgItemMessageA(c, NAMED_LIST_ID, LB_SETCURSEL, 0, 0);
  EXPECT_EQ(RestoreNamedCplane(c), 1);
  EXPECT_EQ(top_->gridSpacing, 4);
  EXPECT_EQ(top_->lens, lens);
  DestroyWindow(c);
}

TEST_F(NamedViewTest, TheRenameDialogReturnsTheTextOrNullOnCancel) {
  Script("type abc\nkey Enter\n");
  char *s = RenameDialog(g_MainWindow, NULL, "Name it");
  ASSERT_TRUE(s);
  EXPECT_STREQ(s, "abc");
  // The returned text is a heap string that the caller frees.
  free(s);
  Script("key Escape\n");
  // Escape gives null even though the dialog started with a text.
  EXPECT_EQ(RenameDialog(g_MainWindow, "x", "Name it"), nullptr);
}

}  // namespace
