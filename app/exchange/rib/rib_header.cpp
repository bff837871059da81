// rib_header.cpp: the RenderMan RIB header: the structure comments and the
// version line a renderer expects first.  No geometry is written.
#include "exchange/exchange_output.h"
#include "exchange/rib.h"

int32_t WriteRibFile(const char *path, int32_t) {
  ExchangeOutput out;
  if (!OpenExchangeOutput(&out, path)) return 0;
  ExchangePrintf(&out, "##RenderMan RIB-Structure 1.1\n");
  ExchangePrintf(&out, "##Scene %s\n", path);
  ExchangePrintf(&out, "##Frames 1\n");
  ExchangePrintf(&out, "##CapabilitiesNeeded TrimCurves\n");
  ExchangePrintf(&out, "version 3.03\n");
  ExchangePrintf(&out, "  ");
  return CloseExchangeOutput(&out, 1);
}
