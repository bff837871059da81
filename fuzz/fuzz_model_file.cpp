// Fuzz target of the model file's reader: any bytes are read as a model
// file, once as an Open (viewports refused here: no frame window) and once
// as a Merge, into a document of the product's object classes.  The reader
// must refuse or read each input without a sanitizer report, a leak, a
// hang or an allocation sized by the file; the document is emptied after
// each read.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "display/ag_object.h"
#include "display/model_file.h"
#include "display/named_views.h"
#include "display/objects.h"
#include "document/document.h"
#include "document/layer.h"
#include "document/undo.h"

// The input as a file: the reader takes a name.
static char s_Path[] = "/tmp/fuzz_model_file_XXXXXX";

static bool StartDocument(void) {
  AllocObjectClassTable();
  InitMeshClass();
  InitAgObjectClass();
  InitSpotlightClass();
  InitPointClass();
  InitUndoStacks();
  InitLayerTable();
  InitNamedLists();
  const int fd = mkstemp(s_Path);
  if (fd >= 0) close(fd);
  return fd >= 0;
}

static void EmptyDocument(void) {
  ClearUndoList();
  ClearRedoList();
  FreeAllHeaders();
  ListFree(&LayerTable);
  CurrentLayer = 0;
  ClearNamedLists();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool started = StartDocument();
  if (!started) return 0;
  FILE *f = fopen(s_Path, "wb");
  if (!f) return 0;
  const bool written = fwrite(data, 1, size, f) == size;
  fclose(f);
  if (!written) return 0;
  for (int32_t merge = 0; merge < 2; merge++) {
    ModelReadStatus status;
    g_ReadIntoUndo = 0;
    ReadModelFile(s_Path, merge, &status);
    EmptyDocument();
  }
  return 0;
}
