// exchange.h: the exchange layer's public face: the readers and writers of
// the mesh and path formats (DXF, raw triangles, LightWave objects,
// Illustrator paths, the older object and scene files) that the file
// commands call by extension, and the layer record zt_main adds.  Readers
// take a path; writers take a path and the selected-only flag.  Problems
// are reported on the console.  The lower steps of each format are in its
// own header (dxf.h, raw.h, lwo.h, ai.h, old_scene.h).
#ifndef ZT_EXCHANGE_EXCHANGE_H
#define ZT_EXCHANGE_EXCHANGE_H

#include <stdint.h>

#include "shell/app.h"

// The layer: its start makes the drawing reader (dwg_import.h), fills the
// file commands' rows of these formats and the scene-file test of Open
// and Merge, and registers the "DXF" dialog; its stop frees the reader.
extern const APP_LAYER g_ExchangeLayer;
// The start on its own (tests without the whole shell): 1; 0 when the
// drawing reader cannot be made or the dialog template registered.
int32_t ExchangeStart(void);

// ---- DXF ----

// 1 when the ENTITIES section was found (also when the file ends inside
// it); 0 when the file cannot be opened ("Unable to find file %s\n") or has
// no ENTITIES section.
int32_t ReadDxf(const char *path);
// Asks for the mesh form (dialog "DXF"), then writes.  1 when written; 0
// when the dialog was cancelled or the file could not be written (a
// partial file is removed, an existing one kept).
int32_t WriteDxf(const char *path, int32_t selectedOnly);

// ---- Raw triangles ----

// 1 after the file was read (also when memory ran out part way); 0 when it
// cannot be opened or the first buffer cannot be allocated.
int32_t ReadRawTriangles(const char *path);
// 1 when written; 0 when the file could not be written.
int32_t WriteRawTriangles(const char *path, int32_t selectedOnly);

// ---- LightWave objects ----

// 1 when mesh objects were made; 0 when the file cannot be opened or
// parsed or holds no usable data.
int32_t ReadLwoFile(const char *path);
// 1 when written; 0 on any failure (no objects, more than 65535 points, a
// failed write).
int32_t WriteLwoFile(const char *path, int32_t selectedOnly);

// ---- Illustrator paths ----

// 1 when the file could be opened ("Unable to open file %s.\n" else 0).
int32_t ReadAiFile(const char *path);

// ---- Older object and scene files ----

// 1 when the file could be opened ("File Error - Invalid filename\n"
// else 0); the one object record in it is read.
int32_t ReadOldObjectFile(const char *path);
// 1 when the header was read and matched; else 0.
int32_t ReadOldScene(const char *path);
// 1 when the file opens and starts with "SCN20" in any case, else 0.
int32_t IsSceneFile(const char *path);
// 1 after the chunks were read (also when reading stopped at a bad
// chunk); 0 when the file cannot be opened or does not start with "SCN20".
int32_t OpenScene(const char *path);

#endif
