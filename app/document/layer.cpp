// layer.cpp: the layer table and the current layer, the queries about an
// object's layer (which correct a bad index on the spot), the current
// layer's cached pen, and ValidateLayers, which restores the layer rules
// after every command.  The chooser and the commands are in
// layer_commands.cpp.
#include <stdio.h>
#include <string.h>

#include "document/document.h"
#include "document_internal.h"
#include "shell/console.h"
#include "shell/token.h"

List LayerTable;
int32_t CurrentLayer;

// The cached pen of the current layer and the colour it was made for.
static HPEN s_CurrentLayerPen;
static uint8_t s_CurrentLayerPenColor[3];
// The table's length when the headers were last searched for strays
// (-1: not since the table was made).
static int32_t s_LayerCountWalked = -1;

void InitLayerTable(void) {
  InitList(&LayerTable, (int32_t)sizeof(LayerRecord), LAYER_TABLE_GROWTH);
  CurrentLayer = 0;
  s_LayerCountWalked = -1;
}

void FreeLayerTable(void) {
  ListFree(&LayerTable);
  CurrentLayer = 0;
  s_LayerCountWalked = -1;
}

LayerRecord *LayerAt(int32_t i) { return (LayerRecord *)ListItem(&LayerTable, i); }

int32_t ObjectLayerIndex(ObjectHeader *h) {
  if (!h || LayerTable.count == 0) return -1;
  if (h->layer < 0 || h->layer >= LayerTable.count) h->layer = 0;
  return h->layer;
}

int32_t ObjectLayerIsVisible(ObjectHeader *h) {
  const LayerRecord *l = LayerAt(ObjectLayerIndex(h));
  return l ? l->visible : 0;
}

int32_t ObjectLayerIsFrozen(ObjectHeader *h) {
  const LayerRecord *l = LayerAt(ObjectLayerIndex(h));
  return l && l->thawed == 0;
}

int32_t LayerPaletteIndex(int32_t i) {
  const LayerRecord *l = LayerAt(i);
  if (!l || !g_DocumentViewports.palette_index) return 0;
  return g_DocumentViewports.palette_index(l->color[0], l->color[1], l->color[2]);
}

int32_t ObjectLayerPaletteIndex(ObjectHeader *h) { return LayerPaletteIndex(ObjectLayerIndex(h)); }

HPEN CreateObjectLayerPen(ObjectHeader *h) {
  const LayerRecord *l = LayerAt(ObjectLayerIndex(h));
  if (!l) return NULL;
  return CreatePen(PS_SOLID, 1, PALETTERGB(l->color[0], l->color[1], l->color[2]));
}

HPEN GetCurrentLayerPen(void) {
  const LayerRecord *l = LayerAt(CurrentLayer);
  if (!l) return s_CurrentLayerPen;
  if (s_CurrentLayerPen && memcmp(s_CurrentLayerPenColor, l->color, sizeof l->color) == 0)
    return s_CurrentLayerPen;
  FreeCurrentLayerPen();
  s_CurrentLayerPen = CreatePen(PS_SOLID, 1, PALETTERGB(l->color[0], l->color[1], l->color[2]));
  memcpy(s_CurrentLayerPenColor, l->color, sizeof l->color);
  return s_CurrentLayerPen;
}

void FreeCurrentLayerPen(void) {
  if (s_CurrentLayerPen) DeleteObject(s_CurrentLayerPen);
  s_CurrentLayerPen = NULL;
}

static int32_t ListHasLayer(const ObjectHeader *list, int32_t i) {
  for (const ObjectHeader *h = list; h; h = h->next)
    if (h->layer == i) return 1;
  return 0;
}

int32_t LayerIsUsed(int32_t i) { return ListHasLayer(FirstHeader, i); }

int32_t LayerIsUsedByUndo(int32_t i) { return ListHasLayer(UndoHeader, i); }

int32_t FindLayer(const char *name) {
  if (!name) return -1;
  for (int32_t i = 0; i < LayerTable.count; i++)
    if (CompareNoCase(LayerAt(i)->name, name) == 0) return i;
  return -1;
}

void ClearRgb(uint8_t *r, uint8_t *g, uint8_t *b) { *r = *g = *b = 0; }

void SetGreyRgb(uint8_t *r, uint8_t *g, uint8_t *b) { *r = *g = *b = LAYER_FROZEN_GREY; }

// Names longer than the record's field (from model files and the layer
// dialog) are cut to fit it.
int32_t AddLayer(const char *name) {
  LayerRecord l;
  memset(&l, 0, sizeof l);
  if (name) snprintf(l.name, sizeof l.name, "%s", name);
  else snprintf(l.name, sizeof l.name, "Layer%d", LayerTable.count);
  l.visible = l.thawed = l.flag3 = l.flag4 = 1;
  ClearRgb(&l.color[0], &l.color[1], &l.color[2]);
  if (!ListAppend(&LayerTable, &l)) {
    ConsolePrint("Error - out of memory adding a layer.\n");
    return -1;
  }
  return LayerTable.count - 1;
}

int32_t FindOrAddLayer(const char *name) {
  const int32_t i = FindLayer(name);
  return i >= 0 ? i : AddLayer(name);
}

static void MoveStrayHeaders(ObjectHeader *list) {
  for (ObjectHeader *h = list; h; h = h->next) ObjectLayerIndex(h);
}

// Selected headers of a list that lie on hidden layers lose their points
// or their selection; the warning names what could not be unselected.
static void UnselectOnHiddenLayers(ObjectHeader *list, const char *warning) {
  for (ObjectHeader *h = list; h; h = h->next) {
    if (!(h->flags & HEADER_SELECTED) || ObjectLayerIsVisible(h)) continue;
    if (ObjectPointsAreOn(h)) ObjectPointsOff(h);
    else UnselectObject(h);
    if (h->flags & HEADER_SELECTED) ConsolePrint("%s", warning);
  }
}

// 1 when some layer of the table is hidden (field visible) or frozen
// (field thawed), else 0.
static int32_t SomeLayerIsOff(int32_t LayerRecord::*field) {
  for (int32_t i = 0; i < LayerTable.count; i++)
    if (!(LayerAt(i)->*field)) return 1;
  return 0;
}

// The walks of the whole model are skipped where they can change nothing,
// so that the check after every command does not make a long session
// quadratic: unselection while no layer is hidden or frozen, and after a
// command the search for strays while the table is no shorter than at the
// last search (headers come onto the lists with a layer of the table).
static void RestoreLayerRules(int32_t everyHeader) {
  if (LayerTable.count == 0 && AddLayer(DEFAULT_LAYER_NAME) < 0) return;
  if (CurrentLayer < 0 || CurrentLayer >= LayerTable.count) CurrentLayer = 0;
  LayerAt(CurrentLayer)->visible = 1;
  if (everyHeader || s_LayerCountWalked < 0 || LayerTable.count < s_LayerCountWalked) {
    MoveStrayHeaders(FirstHeader);
    MoveStrayHeaders(UndoHeader);
    s_LayerCountWalked = LayerTable.count;
  }
  if (SomeLayerIsOff(&LayerRecord::visible)) {
    UnselectOnHiddenLayers(FirstHeader, "Warning - there is a selected object on a hidden layer.\n");
    UnselectOnHiddenLayers(UndoHeader,
                           "Warning - there is a selected undo object on a hidden layer.\n");
  }
  if (!SomeLayerIsOff(&LayerRecord::thawed)) return;
  int32_t unselected = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!(h->flags & HEADER_SELECTED) || !ObjectLayerIsFrozen(h)) continue;
    if (!ObjectPointsAreOn(h) || CountSelectedPoints(h) > 0) {
      UnselectObject(h);
      unselected = 1;
    }
  }
  if (unselected) FlushDocumentViewports();
}

void ValidateLayers(void) { RestoreLayerRules(1); }

void ValidateLayersAfterCommand(void) { RestoreLayerRules(0); }
