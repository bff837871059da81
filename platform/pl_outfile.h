// pl_outfile.h: files the layer writes for others (3D Studio files, the
// printer's PDF pages) go through a temporary file made beside the target
// (mkstemp) and renamed over it only when everything was written, so that
// a failed write leaves no half file and keeps the file it would replace.
#ifndef PLATFORM_PL_OUTFILE_H
#define PLATFORM_PL_OUTFILE_H

#include <stdint.h>
#include <stdio.h>

struct PlOutFile {
  FILE *file;      // open for binary writing
  char *tempPath;  // owned
  char *path;      // owned copy of the target
};

// Makes the temporary file beside path.  1; 0 when it cannot be made
// (nothing is left behind).
int32_t PlOpenOutFile(PlOutFile *out, const char *path);
// Closes the file; when keep is set and the close succeeded renames it
// over the target, else removes it.  1 when the target now holds it.
int32_t PlCloseOutFile(PlOutFile *out, int32_t keep);

#endif
