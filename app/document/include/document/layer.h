// layer.h: the layer table and the current layer, the queries drawing and
// selection ask about an object's layer, the rules that ValidateLayers
// restores after every command, the quick layer chooser and the layer
// commands.
#ifndef ZT_DOCUMENT_LAYER_H
#define ZT_DOCUMENT_LAYER_H

#include <stdint.h>

#include "document/object.h"
#include "platform/platform.h"
#include "shell/list.h"

typedef struct LayerRecord {
  char name[LAYER_NAME_SIZE];  // zero-terminated
  int32_t visible;             // 1 shown, 0 hidden
  int32_t thawed;              // 1 objects can be picked, 0 frozen
  int32_t flag3;               // 1 in every new layer
  int32_t flag4;               // 1 in every new layer
  uint8_t color[3];            // red, green, blue; 0, 0, 0 for a new layer
} LayerRecord;

// LayerRecords by value; an object's layer field indexes it.
extern List LayerTable;
extern int32_t CurrentLayer;

// An empty table (growth LAYER_TABLE_GROWTH) and current layer 0
// (start-up; frees nothing).
void InitLayerTable(void);
// Frees the table's storage.
void FreeLayerTable(void);
// The layer record of index i; null when i is out of range.
LayerRecord *LayerAt(int32_t i);

// The layer index of the header, corrected to 0 (and written back) when it
// lies outside the table.  -1 when the table is empty.
int32_t ObjectLayerIndex(ObjectHeader *h);
// The visible word of the object's layer (0 with no layers).
int32_t ObjectLayerIsVisible(ObjectHeader *h);
// 1 when the object's layer is frozen, else 0.
int32_t ObjectLayerIsFrozen(ObjectHeader *h);
// The palette index nearest the colour of the object's layer, or of the
// layer of index i (which must be in range); 0 when no viewport palette
// hook is set or there are no layers.
int32_t ObjectLayerPaletteIndex(ObjectHeader *h);
int32_t LayerPaletteIndex(int32_t i);
// A new solid pen of width 1 in the layer's colour, which the caller
// deletes; null with no layers.
HPEN CreateObjectLayerPen(ObjectHeader *h);
// The cached pen of the current layer's colour, remade when the colour
// changed; FreeCurrentLayerPen deletes it.
HPEN GetCurrentLayerPen(void);
void FreeCurrentLayerPen(void);
// 1 when some header of the model (LayerIsUsed) or of UndoHeader
// (LayerIsUsedByUndo) lies on layer i, else 0.
int32_t LayerIsUsed(int32_t i);
int32_t LayerIsUsedByUndo(int32_t i);
// The index of the layer named name ignoring case; -1 when none.
int32_t FindLayer(const char *name);
// The colour of a new layer (0, 0, 0) and of the layer "Frozen" (124 each).
void ClearRgb(uint8_t *r, uint8_t *g, uint8_t *b);
void SetGreyRgb(uint8_t *r, uint8_t *g, uint8_t *b);

// Appends a layer named name, cut to LAYER_NAME_SIZE - 1 characters, or
// "Layer%d" with the count before the append when name is null; visible,
// thawed, flags 1, colour black.  Returns its index; -1 when memory fails.
int32_t AddLayer(const char *name);
// FindLayer, else AddLayer.  -1 when memory fails.
int32_t FindOrAddLayer(const char *name);
// Restores the layer rules: a "Default" layer exists, the current layer is
// in range and visible, every header's layer is in range, and no selected
// object stays on a hidden layer or (with points selected or off) on a
// frozen one.
void ValidateLayers(void);
// The modal chooser "QUICKLAYER" with title (null: "Choose a layer").
// Returns the chosen layer's index; -1 on Cancel, with nothing selected, or
// when the dialog cannot be shown.
int32_t ChooseLayerDialog(const char *title);
// Registers the chooser's dialog template.  Returns 1; 0 when it fails.
int32_t RegisterLayerDialog(void);

// Layer commands: each returns 1 when done, 0 when the chooser was
// cancelled (or memory failed).
int32_t SetLayerCommand(void);
int32_t ChangeLayerCommand(void);
int32_t FreezeAllCommand(void);
int32_t ThawAllCommand(void);
int32_t HideAllCommand(void);
int32_t ShowAllCommand(void);
int32_t HideCommand(void);
int32_t ShowCommand(void);
int32_t FreezeCommand(void);
int32_t ThawCommand(void);
int32_t SortLayersCommand(void);

#endif
