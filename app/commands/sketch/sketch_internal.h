// sketch_internal.h: steps the hands-on curve tools share, for this
// folder's sources only.
#ifndef ZT_COMMANDS_SKETCH_INTERNAL_H
#define ZT_COMMANDS_SKETCH_INTERNAL_H

#include "ag/ag.h"
#include "document/object.h"

// The object as a new header of the running command, drawn in every
// viewport (the caller blits).  Returns the header; null when the object
// is null or cannot become one.
ObjectHeader *AddDrawnObject(AG_OB *ob);

#endif
