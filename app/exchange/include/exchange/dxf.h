// dxf.h: the steps of the DXF reader and writer: one group, the record of
// the entity being read, the reader into any sink, the writer with the
// mesh form given, and the option dialog.
#ifndef ZT_EXCHANGE_DXF_H
#define ZT_EXCHANGE_DXF_H

#include <stdint.h>
#include <stdio.h>

#include "exchange/exchange_sink.h"
#include "platform/platform.h"

// A code or value line holds at most this many characters (the buffers
// have one more for the terminator); the layer name as many less one.
constexpr int32_t DXF_LINE_MAX = 500;
constexpr int32_t DXF_LAYER_NAME_MAX = 499;
// Room the polyline buffer starts with.
constexpr int32_t DXF_POLYLINE_START_ROOM = 1000;
// Room a layer's 3DFACE collector starts with; it doubles as it fills, so
// that a file of many one-face layers costs memory in proportion to it.
constexpr int32_t DXF_LAYER_START_ROOM = 16;

// Mesh forms of the writer (the dialog's results).
constexpr int32_t DXF_MESH_POLYFACE = 0;
constexpr int32_t DXF_MESH_3DFACE = 1;

// The dialog template and its buttons.
#define DXF_DIALOG_NAME "DXF"
constexpr int DXF_POLYFACE_BUTTON = 101;
constexpr int DXF_3DFACE_BUTTON = 102;

// The values gathered from the groups of one entity; cleared at every
// group of code 0.
struct DxfGroupRecord {
  char layer[DXF_LAYER_NAME_MAX + 1];  // group 8
  double x[9], y[9], z[9];             // groups 10-18, 20-28, 30-38
  double thickness;                    // 39
  double real[9];                      // 40-48
  double angle[9];                     // 50-58
  double extrusion[3];                 // 210, 220, 230
  int32_t flags[10];                   // 70-79
};

// Reads one group: the code line (lines that are not an int32 are passed
// over) and its value line; numeric values that do not parse take the
// next line as their value.  Stores the value in the record by its code.
// Returns 1 with *code and both texts; 0 at the end of the file.
int32_t ReadDxfGroup(FILE *file, char codeLine[DXF_LINE_MAX + 1], char valueLine[DXF_LINE_MAX + 1],
                     int32_t *code, DxfGroupRecord *record);

// The reader of ReadDxf into any sink: same results and messages.
int32_t ReadDxfWithSink(const char *path, const ExchangeSink *sink);

// The writer of WriteDxf with the mesh form given (DXF_MESH_POLYFACE or
// DXF_MESH_3DFACE): 1 when written; 0 when the file could not be written.
int32_t WriteDxfFile(const char *path, int32_t selectedOnly, int32_t meshType);

// The procedure of the "DXF" dialog: ends with 0 (polyface), 1 (3DFACE)
// or -1 (Cancel), keeping the choice in [DXF] MeshType.
INT_PTR CALLBACK DxfExportDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
// Registers the template.  Returns 1; 0 when the platform refuses it.
int32_t RegisterDxfDialog(void);

#endif
