// exchange_sink.h: what the mesh and path readers hand their results to.
// The readers parse and check the file; a sink turns each result into
// document objects (the model sink) or only counts them (the fuzz
// targets and some tests).  Every result is the sink's to keep or free.
#ifndef ZT_EXCHANGE_SINK_H
#define ZT_EXCHANGE_SINK_H

#include <stddef.h>
#include <stdint.h>

struct AG_CURVE;

// How a mesh is to be placed in the model.
struct ExchangeMeshStyle {
  int32_t hasColor;        // 1: color is the object's colour, else the default
  uint8_t color[3];        // red, green, blue
  const char *layerName;   // null: the current layer; else a new layer of this name
  int32_t draw;            // 1: drawn as soon as it is linked
};

// One viewport stored in a scene file, already checked (fractions finite,
// in [0, 1] and ordered, projection 1 or 2, lens, spacing finite and
// positive, grid count bounded).
struct ExchangeViewport {
  double frame[4];       // left, top, right, bottom as fractions of the frame window
  int32_t projection;    // 1 parallel, 2 perspective
  double target[3];
  double angles[3];      // twist, tilt, turn in radians
  double lens;           // the stored scale, divided by the divisor for a perspective view
  double distance;
  double cplane[9];      // origin, x axis, y axis
  double gridSpacing;
  int32_t gridCount;     // grid lines on each side of the origin
};

// The sink's operations.  Each returns 1 when the result became an object
// and 0 when it was refused; either way the arrays and the curve passed
// are the sink's (freed on refusal).
struct ExchangeSink {
  void *data;
  // A mesh of pointCount points (3 doubles each, malloc'd) and faceCount
  // faces (4 indices each, malloc'd); face indices are not yet checked.
  int32_t (*mesh)(void *data, int32_t pointCount, int32_t faceCount, double *points,
                  int32_t *faces, const ExchangeMeshStyle *style);
  // A point object (drawn at once).
  int32_t (*point)(void *data, const double p[3]);
  // A line curve from p0 to p1 (drawn at once).
  int32_t (*line)(void *data, const double p0[3], const double p1[3]);
  // A kernel curve (taken), recorded for undo and drawn at once.
  int32_t (*curve)(void *data, AG_CURVE *curve);
  // An object chunk of a scene file: the class name and its bytes (the
  // caller's, valid during the call).  1 an object was made, 0 the class
  // could not decode it, -1 no class has that name.
  int32_t (*chunk)(void *data, const char *className, const uint8_t *bytes, size_t size);
  // A stored viewport.
  int32_t (*viewport)(void *data, const ExchangeViewport *vp);
  // The end of a read that gave objects: the viewports are refreshed.
  void (*finish)(void *data);
};

// The sink that makes document objects: linked with CreateHeader while a
// Merge reads (g_ReadIntoUndo), else with HookupHeader; curves always with
// CreateHeader; scene chunks through their class's read-chunk slot and
// always HookupHeader.
extern const ExchangeSink g_ModelSink;

#endif
