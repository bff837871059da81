// Layers: the table and its rules, the queries about an object's layer,
// the layer commands and the quick layer chooser.
#include <gtest/gtest.h>

#include "display/palette.h"
#include "document_fixture.h"

// Checks the layer table, the repair of bad layer numbers and the layer commands against real
// objects. MakeLayers rebuilds the table with known names and colours, OnLayer puts new objects on
// a layer, and commands then run through Run, with scripted keys where they open the chooser.
// Objects refer to layers by index, so the tests look at both the table and each object's layer.
// OnLayer sets the layer and selection after its creating command has finished, because the end of
// a command can clear the selection.
class LayerTest : public DocumentTest {
 protected:
  // Layers named as given, colours (10 i, 20 i, 30 i) from 1.
  void MakeLayers(const std::vector<std::string> &names) {
    FreeLayerTable();
    for (size_t i = 0; i < names.size(); i++) {
      ASSERT_EQ(AddLayer(names[i].c_str()), (int32_t)i);
      LayerRecord *l = LayerAt((int32_t)i);
      l->color[0] = (uint8_t)(10 * (i + 1));
      l->color[1] = (uint8_t)(20 * (i + 1));
      l->color[2] = (uint8_t)(30 * (i + 1));
    }
  }
  ObjectHeader *OnLayer(int32_t layer, bool selected) {
    ObjectHeader *h = CreateOne(layer);
    h->layer = layer;
    if (selected) h->flags |= HEADER_SELECTED;
    return h;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> v;
    for (int32_t i = 0; i < LayerTable.count; i++) v.push_back(LayerAt(i)->name);
    return v;
  }
};

TEST_F(LayerTest, StartUpGivesOneVisibleCurrentDefaultLayer) {
  ASSERT_EQ(LayerTable.count, 1);
  EXPECT_STREQ(LayerAt(0)->name, "Default");
  EXPECT_EQ(CurrentLayer, 0);
  EXPECT_EQ(LayerAt(0)->visible, 1);
  EXPECT_EQ(LayerAt(0)->thawed, 1);
  EXPECT_EQ(LayerAt(0)->flag3, 1);
  EXPECT_EQ(LayerAt(0)->flag4, 1);
  // The components are unsigned, so a sum of zero means each is zero: black.
  EXPECT_EQ(LayerAt(0)->color[0] + LayerAt(0)->color[1] + LayerAt(0)->color[2], 0);
}

TEST_F(LayerTest, AnObjectOnLayerSevenOfThreeDrawsInLayerZerosColourAndThenHoldsZero) {
  MakeLayers({"a", "b", "c"});
  ObjectHeader *h = OnLayer(1, false);
  // Only 0 to 2 exist. The object was created for layer 1, so keeping that layer's colour would
  // also be wrong.
  h->layer = 7;
  // Drops the calls recorded while the object was created, so draws[0] belongs to the draw below.
  g_SlotCalls.clear();
  DrawObjectOverlays(h);
  const auto draws = CallsOf("DrawNormal");
  ASSERT_FALSE(draws.empty());
  EXPECT_EQ(draws[0].colorIndex, NearestPaletteIndex(10, 20, 30));
  // Shows that the palette tells the two layer colours apart, without which the check above would
  // prove little.
  EXPECT_NE(draws[0].colorIndex, NearestPaletteIndex(20, 40, 60));
  EXPECT_EQ(h->layer, 0);
  h->layer = -2;
  // Asking about the layer is enough to repair it: the query answers for layer 0 and writes 0
  // back.
  EXPECT_EQ(ObjectLayerIsVisible(h), 1);
  EXPECT_EQ(h->layer, 0);
}

TEST_F(LayerTest, AddLayerNamesAndCutsLongNames) {
  // A null name is replaced by one made from the new layer's index, 1.
  EXPECT_EQ(AddLayer(nullptr), 1);
  EXPECT_STREQ(LayerAt(1)->name, "Layer1");
  const std::string longName(300, 'w');
  const int32_t i = AddLayer(longName.c_str());
  // The last byte of the name field is kept for the closing zero.
  EXPECT_EQ(std::string(LayerAt(i)->name), longName.substr(0, LAYER_NAME_SIZE - 1));
  EXPECT_EQ(FindLayer("DEFAULT"), 0);
  EXPECT_EQ(FindLayer("nothing"), -1);
  // Names match regardless of case, so this finds "Layer1" and adds nothing.
  EXPECT_EQ(FindOrAddLayer("layer1"), 1);
  const int32_t added = FindOrAddLayer("New");
  EXPECT_EQ(added, LayerTable.count - 1);
  EXPECT_STREQ(LayerAt(added)->name, "New");
}

TEST_F(LayerTest, ValidateLayersRestoresTheRules) {
  MakeLayers({"a", "b", "c"});
  ObjectHeader *plain = OnLayer(1, true);
  ObjectHeader *withPoints = OnLayer(1, true);
  ObjectHeader *frozenPlain = OnLayer(2, true);
  ObjectHeader *frozenPoints = OnLayer(2, true);
  ObjectHeader *frozenPicked = OnLayer(2, true);
  ((SegmentObject *)withPoints)->pointsOn = 1;
  ((SegmentObject *)frozenPoints)->pointsOn = 1;
  ((SegmentObject *)frozenPicked)->pointsOn = 1;
  ((SegmentObject *)frozenPicked)->endFlags[1] = 1;
  ObjectHeader *stray = OnLayer(0, false);
  stray->layer = 5;
  // The rules are broken only after the objects exist, since each OnLayer call runs a whole
  // command of its own.
  LayerAt(1)->visible = 0;
  LayerAt(2)->thawed = 0;
  CurrentLayer = 9;
  const int32_t flushes = flushes_;
  const size_t lines = Lines().size();
  ValidateLayers();
  EXPECT_EQ(CurrentLayer, 0);
  EXPECT_EQ(stray->layer, 0);
  EXPECT_EQ(plain->flags & HEADER_SELECTED, 0u);
  EXPECT_EQ(ObjectPointsAreOn(withPoints), 0);  // its points went off, it stays selected
  EXPECT_NE(withPoints->flags & HEADER_SELECTED, 0u);
  EXPECT_EQ(frozenPlain->flags & HEADER_SELECTED, 0u);
  EXPECT_NE(frozenPoints->flags & HEADER_SELECTED, 0u);  // no point selected
  EXPECT_EQ(CountSelectedPoints(frozenPicked), 0);       // its points unselected
  // One flush serves the whole pass, however many objects were corrected.
  EXPECT_EQ(flushes_, flushes + 1);
  // The search begins one line early, so text added to what was then the last line is found too.
  EXPECT_TRUE(Printed(lines - 1, "Warning - there is a selected object on a hidden layer."));
  ValidateLayers();  // now with its points off it is unselected
  EXPECT_EQ(withPoints->flags & HEADER_SELECTED, 0u);
  // The current layer was reset to 0 above, so this hides the current layer itself.
  LayerAt(0)->visible = 0;
  ValidateLayers();
  EXPECT_EQ(LayerAt(0)->visible, 1);  // the current layer is always visible
}

TEST_F(LayerTest, HideAndShowThroughTheRememberedLayer) {
  MakeLayers({"Default", "Walls"});
  ObjectHeader *a = OnLayer(1, true), *b = OnLayer(1, true);
  Run("Hide");
  ASSERT_EQ(Names(), (std::vector<std::string>{"Default", "Walls", "Hidden"}));
  EXPECT_EQ(LayerAt(2)->visible, 0);
  for (ObjectHeader *h : {a, b}) {
    EXPECT_EQ(h->layer, 2);
    EXPECT_EQ(h->flags & HEADER_SELECTED, 0u);  // the command's end unselected it
    ObjectUserData *d = FindUserData(h, "ZtHidePrevLayer");
    ASSERT_NE(d, nullptr);
    // Five letters and the closing zero, which is stored with the name.
    EXPECT_EQ(d->size, 6u);
    EXPECT_EQ(std::string((const char *)d->value, d->size), std::string("Walls", 6));
  }
  // Hidden by hand so that Show has to turn it on again; otherwise the returned objects would stay
  // out of sight.
  LayerAt(1)->visible = 0;
  const int32_t redraws = redraws_;
  Run("Show");
  EXPECT_EQ(a->layer, 1);
  EXPECT_EQ(b->layer, 1);
  EXPECT_EQ(LayerAt(1)->visible, 1);
  EXPECT_EQ(FindUserData(a, "ZtHidePrevLayer"), nullptr);
  // Two objects came back, but the command redraws once.
  EXPECT_EQ(redraws_, redraws + 1);
}

TEST_F(LayerTest, ShowRecreatesADeletedLayerAndReadsOnlyUpToTheValuesZero) {
  ObjectHeader *a = OnLayer(0, false);
  ObjectUserData *d = FindOrAddUserData(a, "ZtHidePrevLayer");
  const char value[] = {'G', 'o', 'n', 'e', 0, 'x', 'y'};
  // All seven bytes are stored, so the zero after "Gone" has to end the name before "xy".
  ASSERT_TRUE(SetUserDataValue(d, value, sizeof value));
  ObjectHeader *b = OnLayer(0, false);
  d = FindOrAddUserData(b, "ZtHidePrevLayer");
  // Five bytes give "Unter", and the stored size is what must stop the reading.
  ASSERT_TRUE(SetUserDataValue(d, "Unterminated", 5));  // no zero in its bytes
  Run("Show");
  // The model is walked from its newest object.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Default", "Unter", "Gone"}));
  EXPECT_EQ(a->layer, 2);
  EXPECT_EQ(b->layer, 1);
}

TEST_F(LayerTest, FreezeMakesTheGreyFrozenLayerAndThawReturns) {
  ObjectHeader *a = OnLayer(0, true);
  Run("Freeze");
  const int32_t f = FindLayer("Frozen");
  ASSERT_GE(f, 0);
  const LayerRecord *l = LayerAt(f);
  EXPECT_EQ(l->color[0], 124);
  EXPECT_EQ(l->color[1], 124);
  EXPECT_EQ(l->color[2], 124);
  EXPECT_EQ(l->thawed, 0);
  EXPECT_EQ(l->visible, 1);
  EXPECT_EQ(a->layer, f);
  EXPECT_EQ(ObjectLayerIsFrozen(a), 1);
  EXPECT_EQ(a->flags & HEADER_SELECTED, 0u);
  // Built from the bare pointer, so this relies on the zero stored with the name.
  EXPECT_EQ(std::string((const char *)FindUserData(a, "ZtFreezePrevLayer")->value), "Default");
  Run("Thaw");
  EXPECT_EQ(a->layer, 0);
  EXPECT_EQ(FindUserData(a, "ZtFreezePrevLayer"), nullptr);
}

TEST_F(LayerTest, SortLayersOrdersByNameAndKeepsLayersByName) {
  struct Case {
    std::vector<std::string> names, sorted;
  } cases[] = {
      {{"b", "A", "c"}, {"A", "b", "c"}},
      {{"ab", "a", "B"}, {"a", "ab", "B"}},  // a prefix sorts first
  };
  for (const Case &c : cases) {
    MakeLayers(c.names);
    std::vector<ObjectHeader *> objects;
    for (int32_t i = 0; i < 3; i++) objects.push_back(OnLayer(i, false));
    // In the first case layer 0 is "b", which sorting moves to index 1, so CurrentLayer has to
    // follow it by name.
    CurrentLayer = 0;
    const std::string current = LayerAt(CurrentLayer)->name;
    const size_t lines = Lines().size();
    Run("SortLayers");
    EXPECT_TRUE(Printed(lines - 1, "Sorted layers alphabetically."));
    EXPECT_EQ(Names(), c.sorted);
    EXPECT_EQ(std::string(LayerAt(CurrentLayer)->name), current);
    // Object i began on the layer called names[i]; its index may change but must still lead to
    // that name.
    for (int32_t i = 0; i < 3; i++)
      EXPECT_EQ(std::string(LayerAt(objects[(size_t)i]->layer)->name), c.names[(size_t)i]);
    // Objects outlive MakeLayers, which rebuilds only the table, so they are removed before the
    // next case.
    FreeAllHeaders();
  }
}

// The chooser lists the layers with the current one selected: keys move
// the selection and Return (OK) or Escape (Cancel) end it.
TEST_F(LayerTest, SetLayerOnAHiddenFrozenLayerMakesItVisibleThawedAndCurrent) {
  MakeLayers({"a", "b", "c"});
  LayerAt(2)->visible = 0;
  LayerAt(2)->thawed = 0;
  // Cleared first, so that the 1 seen below can only come from the command.
  g_ModelChanged = 0;
  Run("SetLayer", "key Down\nkey Down\nkey Return\n");
  EXPECT_EQ(CurrentLayer, 2);
  EXPECT_EQ(LayerAt(2)->visible, 1);
  EXPECT_EQ(LayerAt(2)->thawed, 1);
  EXPECT_EQ(g_ModelChanged, 1);
  // Up moves the selection to layer 1, but Escape must discard that and leave layer 2 current.
  Run("SetLayer", "key Up\nkey Escape\n");
  EXPECT_EQ(CurrentLayer, 2);
}

TEST_F(LayerTest, HideAllFreezeAllAndTheirInverses) {
  MakeLayers({"a", "b", "c"});
  // Two steps down from layer 0 choose layer 2, which becomes current and is the one layer left
  // visible.
  Run("HideAll", "key Down\nkey Down\nkey Return\n");
  EXPECT_EQ(CurrentLayer, 2);
  EXPECT_EQ(LayerAt(0)->visible + LayerAt(1)->visible, 0);
  EXPECT_EQ(LayerAt(2)->visible, 1);
  Run("ShowAll");
  EXPECT_EQ(LayerAt(0)->visible + LayerAt(1)->visible + LayerAt(2)->visible, 3);
  // The chooser now opens on layer 2, where HideAll left it, so a single step up reaches layer 1.
  Run("FreezeAll", "key Up\nkey Return\n");
  EXPECT_EQ(CurrentLayer, 1);
  EXPECT_EQ(LayerAt(0)->thawed + LayerAt(2)->thawed, 0);
  EXPECT_EQ(LayerAt(1)->thawed, 1);
  Run("ThawAll");
  EXPECT_EQ(LayerAt(0)->thawed + LayerAt(1)->thawed + LayerAt(2)->thawed, 3);
}

TEST_F(LayerTest, ChangeLayerMovesTheSelectedObjects) {
  MakeLayers({"a", "b"});
  ObjectHeader *picked = OnLayer(0, true), *other = OnLayer(0, false);
  Run("ChangeLayer", "key Down\nkey Return\n");
  EXPECT_EQ(picked->layer, 1);
  EXPECT_EQ(other->layer, 0);
  EXPECT_EQ(LayerIsUsed(1), 1);
  EXPECT_EQ(LayerIsUsedByUndo(1), 0);
  // Deleting takes the object out of the model but keeps it for undo, so use of layer 1 passes
  // from the first query to the second.
  InCommand([&] { DeleteHeader(picked); });
  EXPECT_EQ(LayerIsUsed(1), 0);
  EXPECT_EQ(LayerIsUsedByUndo(1), 1);
}

TEST_F(LayerTest, LayerPensFollowTheLayerColour) {
  HPEN first = GetCurrentLayerPen();
  ASSERT_NE(first, nullptr);
  // With the colour unchanged the same pen is handed out again, not a new one.
  EXPECT_EQ(GetCurrentLayerPen(), first);
  LayerAt(0)->color[0] = 200;
  HPEN second = GetCurrentLayerPen();
  ASSERT_NE(second, nullptr);
  LOGPEN lp;
  ASSERT_GT(GetObjectA(second, sizeof lp, &lp), 0);
  // Reads the colour back from the pen itself, which shows that the change of layer colour reached
  // it.
  EXPECT_EQ(GetRValue(lp.lopnColor), 200);
  ObjectHeader *a = OnLayer(0, false);
  HPEN own = CreateObjectLayerPen(a);
  ASSERT_NE(own, nullptr);
  // This pen was created for the caller, who deletes it; the two from GetCurrentLayerPen are not
  // deleted here.
  DeleteObject(own);
}
