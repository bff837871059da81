// rib.h: the RenderMan RIB header writer.  No command calls it.
#ifndef ZT_EXCHANGE_RIB_H
#define ZT_EXCHANGE_RIB_H

#include <stdint.h>

// Writes the RIB header lines (structure, scene path, frames, the
// trim-curve capability, version) and no geometry, whatever selectedOnly
// says.  1 when written; 0 when the file cannot be created or a write or
// the close fails (no file is left then).
int32_t WriteRibFile(const char *path, int32_t selectedOnly);

#endif
