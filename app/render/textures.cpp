// textures.cpp: the texture table of a full render (every texture and
// bump-map file named by the render objects, each loaded once whatever its
// letter case), and the SetBumpFactor command.  Names come from model
// files: they are opened only as regular files, printed only as %s
// arguments, and refused past TEXTURE_NAME_MAX characters.
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "display/bitmap_files.h"
#include "render/full_render.h"
#include "shell/console.h"
#include "shell/prompt.h"

double BumpFactor = BUMP_FACTOR_DEFAULT;

int32_t CountObjectTextures(const RenderObjectRecord *objects, int32_t count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ObjectHeader *h = objects[i].header;
    n += (h && h->textureFile) + (h && h->bumpFile);
  }
  return n;
}

void FreeRenderTextures(List *table) {
  for (int32_t i = 0; i < table->count; ++i) {
    RenderTextureEntry *e = (RenderTextureEntry *)ListItem(table, i);
    free(e->name);
    free(e->image);
  }
  ListFree(table);
}

// Appends a copy of the name; its index in *index.  Returns 0 when memory
// runs out.
static int32_t AddTextureName(List *table, const char *name, int32_t *index) {
  RenderTextureEntry e = {strdup(name), NULL};
  if (!e.name || !ListAppend(table, &e)) {
    free(e.name);
    return 0;
  }
  *index = table->count - 1;
  return 1;
}

// A report about a named file; a name past TEXTURE_NAME_MAX shows its
// first TEXTURE_NAME_SHOWN characters only.
static void ReportTexture(const char *what, const char *name) {
  if (strlen(name) > TEXTURE_NAME_MAX) ConsolePrint("%s %.*s...\n", what, (int)TEXTURE_NAME_SHOWN, name);
  else ConsolePrint("%s %s\n", what, name);
}

// The image of a named file that is a regular file and not too long a
// name; null (reported as unreadable) otherwise.
static DIBHeader *LoadTextureFile(const char *name) {
  struct stat st;
  if (strlen(name) > TEXTURE_NAME_MAX || stat(name, &st) != 0 || !S_ISREG(st.st_mode)) {
    ReportTexture("Couldn't read bitmap", name);
    return NULL;
  }
  return LoadImageFileAsDIB(name);
}

int32_t LoadRenderTextures(List *table, RenderObjectRecord *objects, int32_t count) {
  InitList(table, (int32_t)sizeof(RenderTextureEntry), 10);
  for (int32_t i = 0; i < count; ++i) {
    objects[i].textureIndex = -1;
    const ObjectHeader *h = objects[i].header;
    if (h && h->textureFile && !AddTextureName(table, h->textureFile, &objects[i].textureIndex)) return 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    objects[i].bumpIndex = -1;
    const ObjectHeader *h = objects[i].header;
    if (h && h->bumpFile && !AddTextureName(table, h->bumpFile, &objects[i].bumpIndex)) return 0;
  }
  const int32_t n = table->count;
  int32_t *map = (int32_t *)malloc(sizeof *map * (size_t)(n ? n : 1));
  if (!map) return 0;
  for (int32_t i = 0; i < n; ++i) map[i] = i;
  for (int32_t i = 0; i < n; ++i) {
    if (map[i] != i) continue;
    const char *a = ((RenderTextureEntry *)ListItem(table, i))->name;
    for (int32_t j = i + 1; j < n; ++j)
      if (map[j] == j && strcasecmp(a, ((RenderTextureEntry *)ListItem(table, j))->name) == 0) map[j] = i;
  }
  for (int32_t i = 0; i < count; ++i) {
    if (objects[i].textureIndex >= 0) objects[i].textureIndex = map[objects[i].textureIndex];
    if (objects[i].bumpIndex >= 0) objects[i].bumpIndex = map[objects[i].bumpIndex];
  }
  for (int32_t i = 0; i < n; ++i) {
    if (map[i] != i) continue;
    RenderTextureEntry *e = (RenderTextureEntry *)ListItem(table, i);
    e->image = LoadTextureFile(e->name);
    if (e->image) {
      ConsolePrint("Loaded a texture: %s\n", e->name);
      continue;
    }
    ReportTexture("Could not load texture", e->name);
    for (int32_t k = 0; k < count; ++k) {
      if (objects[k].textureIndex == i) objects[k].textureIndex = -1;
      if (objects[k].bumpIndex == i) objects[k].bumpIndex = -1;
    }
  }
  free(map);
  return 1;
}

int32_t SetBumpFactorCommand(void) {
  double f = BumpFactor;
  if (GetNumber("Bump Factor", 1, &f) != 0) return 0;
  BumpFactor = f;
  return 1;
}
