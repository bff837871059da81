// iges.h: the IGES import front end of Open and Merge: the kept directory
// entries converted through the bridge, each object tidied and linked, the
// progress on the console and, with [IGES] CreateImportLog, the import
// journal beside the file ("part.igs" gives "part.log").
#ifndef ZT_EXCHANGE_IGES_H
#define ZT_EXCHANGE_IGES_H

#include <stdint.h>

#include "af_ag/af_ag.h"

// 1 when the file was read (also after Escape interrupted it); 0 when it
// cannot be opened (silently) or its sections cannot be read ("Unable to
// read IGES file %s\n").
int32_t ReadIgesFile(const char *path);
// The same with another object callback (tests count through it); the
// number the callback counted goes to *count when given.
int32_t ReadIgesFileWithCallback(const char *path, AF_AG_IGES_USER_FUNCTION add, int32_t *count);
// The object callback of ReadIgesFile: counts the object in *(int32_t *)
// counter, tidies it and links it (a point as a point object).  Returns 0.
int AddIgesImportObject(AF_IGESR_FILE *file, void *counter, AF_IGES_DE *attributes, AF_IGES_DE *entry,
                        int level, const float *colour, AG_OB *ob);
// The journal's line writer: the text and a line feed into the file.
void PrintIgesJournalLine(void *file, const char *text);

#endif
