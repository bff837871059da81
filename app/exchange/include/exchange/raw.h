// raw.h: the raw-triangle reader into any sink.
#ifndef ZT_EXCHANGE_RAW_H
#define ZT_EXCHANGE_RAW_H

#include <stdint.h>

#include "exchange/exchange_sink.h"

// A line holds at most this many characters; a longer one is read on as
// the next line.
constexpr int32_t RAW_LINE_MAX = 2500;
// Room each object's buffer starts with.
constexpr int32_t RAW_START_ROOM = 1000;

// ReadRawTriangles into any sink: same results and messages.
int32_t ReadRawTrianglesWithSink(const char *path, const ExchangeSink *sink);

#endif
