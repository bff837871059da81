// exchange_layer.cpp: the exchange layer's place in the shell's start-up
// and shutdown: it makes the drawing reader, fills the file commands' rows
// of its formats and the scene-file test of Open and Merge, and registers
// the formats' dialogs; at shutdown the drawing reader goes.
#include <string.h>

#include "display/model_file.h"
#include "exchange/dwg_import.h"
#include "exchange/dxf.h"
#include "exchange/exchange.h"
#include "exchange/hardcopy.h"
#include "exchange/iges.h"
#include "exchange/obj.h"
#include "exchange/stl.h"
#include "exchange/studio3ds.h"
#include "gi/gi_frame.h"
#include "shell/command.h"

int32_t ExchangeStart(void) {
  if (!InitDwgLibrary()) return 0;
  SetFileTypeHandlers(FILE_TYPE_DWG, ReadDwg, NULL);
  SetFileTypeHandlers(FILE_TYPE_IGES, ReadIgesFile, WriteIgesFile);
  SetFileTypeHandlers(FILE_TYPE_DXF, ReadDxf, WriteDxf);
  SetFileTypeHandlers(FILE_TYPE_RAW, ReadRawTriangles, WriteRawTriangles);
  SetFileTypeHandlers(FILE_TYPE_LWO, ReadLwoFile, WriteLwoFile);
  SetFileTypeHandlers(FILE_TYPE_3DS, Read3dsFile, Write3dsFile);
  SetFileTypeHandlers(FILE_TYPE_AI, ReadAiFile, NULL);
  SetFileTypeHandlers(FILE_TYPE_OBJ, NULL, WriteObjFile);
  SetFileTypeHandlers(FILE_TYPE_STL, NULL, WriteStlFile);
  GI_SetCommandHandler("writeOBJFile", GI_WriteOBJFileCommand);
  SetFileTypeHandlers(FILE_TYPE_3DO, ReadOldObjectFile, NULL);
  SetFileTypeHandlers(FILE_TYPE_SCN, ReadOldScene, NULL);
  g_SceneFileHooks.isScene = IsSceneFile;
  g_SceneFileHooks.open = OpenScene;
  return RegisterDxfDialog() && RegisterStlDialog() && RegisterIgesDialogs() && RegisterPrintDialog();
}

// Shutdown: the drawing reader and the printer choice go.
static void ExchangeStop(void) {
  FreePrintSettings();
  CloseDwgLibrary();
}

// The hard-copy commands, in the command set's listing order.
static const CommandEntry k_ExchangeCommands[] = {
    {"QWMF", QWMFCommand, 0},
    {"WMF", WMFCommand, 0},
    {"SetWMFRes", SetWMFResCommand, 0},
    {"SetWMFFont", SetWMFFontCommand, 0},
    {"Print", PrintCommand, 0},
    {"PrintSetup", PrintSetupCommand, 0},
};

void RegisterExchangeCommands(void) {
  RegisterCommandTable(k_ExchangeCommands, (int32_t)(sizeof k_ExchangeCommands / sizeof k_ExchangeCommands[0]));
}

static APP_LAYER ExchangeLayerRecord(void) {
  APP_LAYER layer;
  memset(&layer, 0, sizeof layer);
  layer.start = ExchangeStart;
  layer.stop = ExchangeStop;
  layer.register_commands = RegisterExchangeCommands;
  return layer;
}

const APP_LAYER g_ExchangeLayer = ExchangeLayerRecord();
