// The Edit Layers dialog over zt_main's document: new layers, the Delete
// rules on the real table and the model, OK against Cancel, the name
// editor's bound and the table's cells, driven through the dialog's own
// procedure on a modeless copy of it.
#include <string.h>

#include <string>

#include "display/layer_dialog.h"
#include "document/layer.h"
#include "document/undo.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/mainwnd.h"
#include "viewport_fixture.h"

namespace {

class LayerDialogTest : public ViewportTest {
 protected:
  void TearDown() override {
    if (dlg_) Close(0);
    ViewportTest::TearDown();
  }
  // The dialog as the command opens it, but modeless.
  void Open() {
    ASSERT_EQ(BeginLayerDialog(), 1);
    dlg_ = CreateDialogParamA(g_hInstance, LAYER_DIALOG_NAME, g_MainWindow, LayerDlgProc, 0);
    ASSERT_NE(dlg_, nullptr);
    table_ = GetDlgItem(dlg_, LAYER_TABLE_ID);
  }
  void Close(int32_t ok) {
    DestroyWindow(dlg_);
    dlg_ = NULL;
    EndLayerDialog(ok);
  }
  void Button(int id) { SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void SetRow(int32_t row) { SendMessageA(table_, UGM_SETCURROW, 0, row); }
  // A click on a cell of the table (columns 210, 40, 40, 60 pixels wide).
  void ClickCell(int32_t column, int32_t row) {
    const int x[4] = {100, 230, 270, 320};
    const int h = (int)SendMessageA(table_, UGM_GETROWHEIGHT, 0, 0);
    const LPARAM at = MAKELPARAM(x[column], row * h + h / 2);
    SendMessageA(table_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(table_, WM_LBUTTONUP, 0, at);
  }
  void Type(const std::string &s) {
    for (char c : s) SendMessageA(GetFocus(), WM_CHAR, (WPARAM)(unsigned char)c, 0);
  }
  static std::string Name(const List &l, int32_t i) { return ((const LayerRecord *)ListItem(&l, i))->name; }
  static std::string LastBox() {
    char text[512], caption[128];
    PlatformLastMessageBox(text, sizeof text, caption, sizeof caption);
    return std::string(caption) + "|" + text;
  }
  // Three layers: Default, A, B; the current layer 0.
  void ThreeLayers() {
    ASSERT_EQ(AddLayer("A"), 1);
    ASSERT_EQ(AddLayer("B"), 2);
    CurrentLayer = 0;
  }
  HWND dlg_ = NULL, table_ = NULL;
};

TEST_F(LayerDialogTest, NewThreeTimesOnTwoLayersNamesThemByTheCountAndOkKeepsThem) {
  ASSERT_EQ(AddLayer("Second"), 1);
  Open();
  for (int i = 0; i < 3; i++) Button(LAYER_NEW_ID);
  EXPECT_EQ(SendMessageA(table_, UGM_GETCURROW, 0, 0), 4);
  EXPECT_EQ(LayerTable.count, 2) << "new layers wait for OK";
  g_ModelChanged = 0;
  Close(1);
  ASSERT_EQ(LayerTable.count, 5);
  EXPECT_EQ(Name(LayerTable, 2), "Layer 2");
  EXPECT_EQ(Name(LayerTable, 3), "Layer 3");
  EXPECT_EQ(Name(LayerTable, 4), "Layer 4");
  const LayerRecord *l = LayerAt(4);
  EXPECT_EQ(l->visible + l->thawed + l->flag3 + l->flag4, 4);
  EXPECT_EQ(l->color[0] + l->color[1] + l->color[2], 0);
  EXPECT_EQ(g_ModelChanged, 1);
}

TEST_F(LayerDialogTest, DeletingAnExistingLayerMovesLaterObjectsDownAndCancelKeepsItButDropsARename) {
  ThreeLayers();
  ObjectHeader *onB = AddSegments({0, 0, 0, 1, 0, 0});
  onB->layer = 2;
  ObjectHeader *held = AddSegments({0, 1, 0, 1, 1, 0});
  held->layer = 2;
  InCommand([&] { DeleteHeader(held); });  // now only undo holds it
  Open();
  // A rename of Default, then Delete on layer A.
  ClickCell(LAYER_COLUMN_NAME, 0);
  Type("Renamed");  // the editor starts with the name selected
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Name(g_LayerWork, 0), "Renamed");
  SetRow(1);
  Button(LAYER_DELETE_ID);
  EXPECT_EQ(LayerTable.count, 2) << "an existing layer goes at once";
  EXPECT_EQ(onB->layer, 1);
  EXPECT_EQ(held->layer, 1);
  EXPECT_EQ(SendMessageA(table_, UGM_GETCURROW, 0, 0), 1);
  Close(0);
  ASSERT_EQ(LayerTable.count, 2);
  EXPECT_EQ(Name(LayerTable, 0), "Default");
  EXPECT_EQ(Name(LayerTable, 1), "B");
}

TEST_F(LayerDialogTest, TheCurrentLayersOfTheDialogAndTheDocumentFollowADeletionBelowThem) {
  ThreeLayers();
  CurrentLayer = 2;
  Open();
  SetRow(1);
  Button(LAYER_DELETE_ID);
  EXPECT_EQ(CurrentLayer, 1);
  EXPECT_EQ(g_LayerWorkCurrent, 1);
  char name[64];
  GetDlgItemTextA(dlg_, LAYER_CURRENT_NAME_ID, name, sizeof name);
  EXPECT_STREQ(name, "B");
  // Set Current on row 0, then OK makes it the current layer.
  SetRow(0);
  Button(LAYER_SET_CURRENT_ID);
  Close(1);
  EXPECT_EQ(CurrentLayer, 0);
}

TEST_F(LayerDialogTest, DeletingALayerAddedInTheDialogTouchesNothingReal) {
  ThreeLayers();
  ObjectHeader *onB = AddSegments({0, 0, 0, 1, 0, 0});
  onB->layer = 2;
  Open();
  Button(LAYER_NEW_ID);
  Button(LAYER_DELETE_ID);  // the new row is current
  EXPECT_EQ(g_LayerWork.count, 3);
  EXPECT_EQ(LayerTable.count, 3);
  EXPECT_EQ(onB->layer, 2);
}

TEST_F(LayerDialogTest, TheCurrentAndTheLastLayerCannotBeDeleted) {
  Open();
  ASSERT_EQ(PlatformSetScript("answer ok\nanswer ok\n"), 0);
  SetRow(0);
  Button(LAYER_DELETE_ID);
  EXPECT_EQ(LastBox(), "Can't delete this layer|Can't delete the current layer.");
  // Only a current layer outside the table lets the last one be tried.
  g_LayerWorkCurrent = -1;
  DeleteLayerFromDialog(dlg_, 0);
  EXPECT_EQ(LastBox(), "Can't delete this layer|Can't delete the last layer.");
  EXPECT_EQ(LayerTable.count, 1);
  EXPECT_EQ(g_LayerWork.count, 1);
  g_LayerWorkCurrent = 0;
}

TEST_F(LayerDialogTest, AUsedLayerIsDeletedWithItsObjectsOnlyAfterYesAndUndoSkipsThem) {
  ThreeLayers();
  ObjectHeader *onA = AddSegments({0, 0, 0, 1, 0, 0});
  onA->layer = 1;
  AddSegments({0, 0, 0, 0, 1, 0});  // on Default
  Open();
  SetRow(1);
  ASSERT_EQ(PlatformSetScript("answer no\n"), 0);
  Button(LAYER_DELETE_ID);
  EXPECT_EQ(LastBox().substr(0, 40), "Layer is being used|This layer is being ");
  EXPECT_EQ(LayerTable.count, 3);
  EXPECT_EQ(FirstHeader->next, onA);
  ASSERT_EQ(PlatformSetScript("answer yes\n"), 0);
  Button(LAYER_DELETE_ID);
  EXPECT_EQ(LayerTable.count, 2);
  ASSERT_NE(FirstHeader, nullptr);
  EXPECT_EQ(FirstHeader->next, nullptr) << "the object on A is freed";
  Close(1);
  // Undoing the command that made it brings nothing back and frees
  // nothing twice.
  RunCommand(FindCommand("Undo"));
  RunCommand(FindCommand("Undo"));
  EXPECT_EQ(FirstHeader, nullptr);
}

TEST_F(LayerDialogTest, ObjectsHeldOnlyByUndoClearTheUndoAndRedoStacks) {
  ThreeLayers();
  ObjectHeader *keep = AddSegments({0, 0, 0, 1, 0, 0});
  ObjectHeader *gone = AddSegments({0, 1, 0, 1, 1, 0});
  gone->layer = 1;
  InCommand([&] { DeleteHeader(gone); });
  RunCommand(FindCommand("Undo"));  // a redo record now
  InCommand([&] { DeleteHeader(gone); });
  ASSERT_GT(g_UndoStack.count, 0);
  ASSERT_GT(g_RedoStack.count + g_UndoStack.count, 1);
  Open();
  SetRow(1);
  Button(LAYER_DELETE_ID);
  EXPECT_EQ(LayerTable.count, 2);
  EXPECT_EQ(g_UndoStack.count, 0);
  EXPECT_EQ(g_RedoStack.count, 0);
  EXPECT_EQ(UndoHeader, nullptr);
  EXPECT_EQ(FirstHeader, keep);
}

TEST_F(LayerDialogTest, ShowAndPickToggleAndTheNameEditorStopsAtFortySevenCharacters) {
  Open();
  ClickCell(LAYER_COLUMN_SHOW, 0);
  ClickCell(LAYER_COLUMN_PICK, 0);
  const LayerRecord *w = (const LayerRecord *)ListItem(&g_LayerWork, 0);
  EXPECT_EQ(w->visible, 0);
  EXPECT_EQ(w->thawed, 0);
  ClickCell(LAYER_COLUMN_NAME, 0);
  Type(std::string(60, 'n'));
  SendMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Name(g_LayerWork, 0), std::string(47, 'n'));
  // The row headings count from 0; the column headings name the columns.
  UG_NOTIFY *n = (UG_NOTIFY *)SendMessageA(table_, UGM_GETNOTIFY, 0, 0);
  n->code = UGN_GETCELL;
  n->row = 0;
  n->column = 0;
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(LAYER_ROW_HEADING_ID, UGN_GETCELL), 0);
  EXPECT_STREQ(n->textBuffer, "0");
  n->code = UGN_GETCELL;
  n->column = 3;
  SendMessageA(dlg_, WM_COMMAND, MAKEWPARAM(LAYER_COLUMN_HEADING_ID, UGN_GETCELL), 0);
  EXPECT_STREQ(n->textBuffer, "Color");
  // Escape in the table ends the dialog as Cancel: nothing is kept.
  SendMessageA(table_, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_FALSE(IsWindowVisible(dlg_));
  Close(0);
  EXPECT_EQ(LayerAt(0)->visible, 1);
  EXPECT_EQ(Name(LayerTable, 0), "Default");
}

}  // namespace
