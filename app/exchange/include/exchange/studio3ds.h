// studio3ds.h: 3D Studio mesh files (".3ds") on the model's side: which
// objects go out through the platform's 3D Studio toolkit, and what is made
// of the meshes it reads.  The file commands call these by extension.
#ifndef ZT_EXCHANGE_STUDIO3DS_H
#define ZT_EXCHANGE_STUDIO3DS_H

#include <stdint.h>

// Frames of the keyframe header and of every object's motion keys.
constexpr int32_t STUDIO3DS_FRAMES = 30;

// Writes the render mesh of every exported object as mesh "obj<k>" with a
// motion node "obj<k>"/"inst<k>" (a mesh over 65535 points or triangles is
// reported and left out).  1 when the file was written (also with no mesh:
// the keyframe header alone); 0 when it could not be created or written
// ("Unable to create file %s\n"; a partial file is removed, an existing
// one kept).
int32_t Write3dsFile(const char *path, int32_t selectedOnly);
// Makes a mesh object of every mesh of the file with points and faces,
// linked for undo while a Merge reads.  1 when the file was read; 0 when it
// cannot be opened ("Unable to open file %s", no line end) or is not a
// sound .3ds file (the model is then unchanged).
int32_t Read3dsFile(const char *path);

#endif
