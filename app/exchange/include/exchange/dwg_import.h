// dwg_import.h: the application's side of drawing import: the program's
// one drawing reader, the Open and Merge reader of ".dwg" files, the sink
// that turns the converter's export records into document objects, and
// the AME solids kept by name until the boolean that uses them arrives.
#ifndef ZT_EXCHANGE_DWG_IMPORT_H
#define ZT_EXCHANGE_DWG_IMPORT_H

#include <stdint.h>

#include "ag/ag.h"
#include "dwg/af_dwg.h"

// The converter's tolerance: the kernel's 1e-6.  Booleans of AME solids
// work to the kernel's distance tolerance.
#define DWG_IMPORT_TOLERANCE 1e-6
#define DWG_AME_BOOLEAN_TOLERANCE 0.01
// Names of kept solids: the first bytes of the handle text.
enum { DWG_AME_NAME_SIZE = 24 };

// The program's reader: made at start-up, null after shutdown.
extern DwgReader *g_DwgReader;

// Makes the reader, unless there is one, and points its print hook at the
// console.  The reader, also in g_DwgReader; null when memory runs out.
DwgReader *InitDwgLibrary(void);
// Destroys the reader with every file still open; nulls g_DwgReader.
void CloseDwgLibrary(void);

// Opens and converts a drawing into the model (Open and Merge: a Merge
// records the objects for one Undo).  1 when the file was opened, whatever
// the conversion gave ("Read %d entities from DWG file.\n"); 0 when it
// could not be opened ("Unable to open file %s.\n").
int32_t ReadDwg(const char *path);

// The converter's output callback; counter is an int32_t counting the
// document objects made.  Always 0 (go on).
int32_t AddDwgExportObject(void *counter, DwgExportRecord *record);

// A kept AME solid: the operand of a later boolean.
struct NamedAmeSolid {
  char name[DWG_AME_NAME_SIZE];
  AG_OB *object;
  NamedAmeSolid *next;
};
// The kept solids, newest first; empty before and after every read.
extern NamedAmeSolid *g_NamedAmeSolids;

// Keeps *object (taken over, *object nulled; a null address keeps none)
// under the record's handle text.  1; 0 when memory runs out (the object
// is deleted).
int32_t PushNamedAmeSolid(const DwgExportRecord *record, AG_OB **object);
// The first kept solid of the name (bounded comparison), unlinked: the
// caller owns it (free its object with the kernel, the node with free).
// *node null when there is none.
void TakeNamedAmeSolid(const char *name, NamedAmeSolid **node);
// Frees every kept solid with its kernel object and empties the list.
void FreeNamedAmeSolids(void);

#endif
