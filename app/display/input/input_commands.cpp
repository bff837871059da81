// input_commands.cpp: the selection commands (All, None, Invert,
// SelectLayer, w, c, lasso) and the registration of every command of the
// interactive input: ortho and grid snap, object snaps, view drags.
#include "display/input.h"
#include "document/layer.h"
#include "shell/command.h"

// Every point flag of an object whose points are shown, through set
// (value 0 or 1) or inverted (value -1).
static void SetAllPointFlags(ObjectHeader *h, int32_t value) {
  const ObjectClass *c = HeaderClass(h);
  double *points = NULL;
  uint8_t *flags = NULL;
  int32_t count = 0;
  if (!c->GetEditPoints(h, &points, &flags, &count)) return;
  for (int32_t i = 0; flags && i < count; ++i) flags[i] = value < 0 ? (uint8_t)!flags[i] : (uint8_t)value;
  c->PutEditPoints(h, &points, &flags, &count);
}

static int32_t Selectable(ObjectHeader *h) {
  return ObjectLayerIsVisible(h) && !ObjectLayerIsFrozen(h) && HeaderClass(h);
}

int32_t SelectAllCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!Selectable(h)) continue;
    if (ObjectPointsAreOn(h)) SetAllPointFlags(h, 1);
    else HeaderClass(h)->Select(h);
    DrawObjectOverlays(h);
  }
  FlushAllViewports();
  return 1;
}

int32_t SelectNoneCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!HeaderClass(h)) continue;
    HeaderClass(h)->Unselect(h);
    DrawObjectOverlays(h);
  }
  FlushAllViewports();
  return 1;
}

int32_t InvertSelectionCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!Selectable(h)) continue;
    if (ObjectPointsAreOn(h)) SetAllPointFlags(h, -1);
    else if (h->flags & HEADER_SELECTED) HeaderClass(h)->Unselect(h);
    else HeaderClass(h)->Select(h);
    DrawObjectOverlays(h);
  }
  FlushAllViewports();
  return 1;
}

int32_t SelectLayerCommand(void) {
  const int32_t layer = ChooseLayerDialog("Pick layer to select");
  if (layer < 0 || !LayerAt(layer) || !LayerAt(layer)->visible) return 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (h->layer != layer || !HeaderClass(h)) continue;
    HeaderClass(h)->Select(h);
    DrawObjectOverlays(h);
  }
  g_ModelChanged = 1;
  ValidateLayers();
  FlushAllViewports();
  return 1;
}

int32_t SelectWindowCommand(void) { return SelectByWindow(0, 0) == 0; }
int32_t SelectCrossingCommand(void) { return SelectByWindow(0, 1) == 0; }
int32_t LassoCommand(void) { return LassoPick(0) == 0; }
