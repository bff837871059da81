// ai.h: the steps of the Illustrator path reader: the statement list, the
// reader with its curve callback, and the repair of degenerate cubic
// tangents.
#ifndef ZT_EXCHANGE_AI_H
#define ZT_EXCHANGE_AI_H

#include <stdint.h>
#include <stdio.h>

#include "exchange/exchange_sink.h"

struct AG_CURVE;

// A line holds at most this many characters; a longer one is skipped whole.
constexpr int32_t AI_LINE_MAX = 254;
// Statements are added to the list this many at a time.
constexpr int32_t AI_STATEMENT_GROWTH = 16;
// A control point closer than this in x and in y to its end point makes a
// degenerate tangent (the kernel's fixed small tolerance).
constexpr double AI_TANGENT_TOL = 1e-6;
// The share of the chord a repaired control point moves by.
constexpr double AI_TANGENT_REPAIR = 0.05;

// The receiver of each finished curve (which it takes): 1 to go on, 0 to
// stop the read.
typedef int32_t (*AiCurveCallback)(AG_CURVE *curve, void *data);

// The construction statements of the path being collected.
struct AiStatementList {
  char **lines;       // owned copies
  int32_t count, room;
  AiCurveCallback callback;
  void *data;
};

// Reads the page body of an open file.  0 when the page was read; -1 when
// no "%%EndSetup" line was found, memory ran out or the callback refused a
// curve.
int32_t ReadIllustratorFile(FILE *file, AiCurveCallback callback, void *data);
// The callback of ReadAiFile: the curve becomes a document object, linked
// with CreateHeader (recorded for undo, also on Open) and drawn.  1; 0
// when no object can be made of it.
int32_t AddIllustratorCurve(AG_CURVE *curve, void *data);
// Moves the inner control points of a cubic (4 points of 3 doubles) off
// their end points as the reader does.  x and y only.
void RepairAiCubicTangents(double P[4][3]);
// ReadAiFile into any sink (its curve operation): same results.
int32_t ReadAiFileWithSink(const char *path, const ExchangeSink *sink);

#endif
