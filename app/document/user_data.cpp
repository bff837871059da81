// user_data.cpp: the named binary values an object carries (a list of
// key/value nodes hanging from its header), and the two file-name checks
// that the file commands share.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "document/object.h"
#include "shell/token.h"

ObjectUserData *FindUserData(ObjectHeader *h, const char *key) {
  if (!h || !key) return NULL;
  for (ObjectUserData *d = h->userData; d; d = d->next)
    if (d->key && CompareNoCase(d->key, key) == 0) return d;
  return NULL;
}

ObjectUserData *FindOrAddUserData(ObjectHeader *h, const char *key) {
  if (!h || !key) return NULL;
  ObjectUserData *d = FindUserData(h, key);
  if (d) return d;
  d = (ObjectUserData *)calloc(1, sizeof *d);
  if (!d) return NULL;
  d->key = strdup(key);
  if (!d->key) {
    free(d);
    return NULL;
  }
  d->next = h->userData;
  h->userData = d;
  return d;
}

static void FreeUserDataNode(ObjectUserData *d) {
  free(d->key);
  free(d->value);
  free(d);
}

void RemoveUserData(ObjectHeader *h, ObjectUserData *node) {
  if (!h || !node) return;
  for (ObjectUserData **link = &h->userData; *link; link = &(*link)->next)
    if (*link == node) {
      *link = node->next;
      FreeUserDataNode(node);
      return;
    }
}

void FreeUserData(ObjectHeader *h) {
  if (!h) return;
  while (h->userData) {
    ObjectUserData *next = h->userData->next;
    FreeUserDataNode(h->userData);
    h->userData = next;
  }
}

int32_t SetUserDataValue(ObjectUserData *node, const void *value, uint32_t size) {
  if (!node || (size && !value)) return 0;
  void *copy = NULL;
  if (size) {
    copy = malloc(size);
    if (!copy) return 0;
    memcpy(copy, value, size);
  }
  free(node->value);
  node->value = copy;
  node->size = size;
  return 1;
}

int32_t FileExists(const char *name) {
  if (!name) return 0;
  FILE *f = fopen(name, "rb");
  if (!f) return 0;
  fclose(f);
  return 1;
}

// realpath needs the file to exist; a name to be written may not yet, so
// a relative name is joined to the working directory instead.
char *CopyFileName(const char *name, char *buffer) {
  if (!name || !*name || !buffer) return NULL;
  char full[PATH_MAX];
  if (realpath(name, full)) {
    if (strlen(full) >= FILE_NAME_BUFFER_SIZE) return NULL;
    strcpy(buffer, full);
    return buffer;
  }
  if (name[0] == '/') {
    if (strlen(name) >= FILE_NAME_BUFFER_SIZE) return NULL;
    strcpy(buffer, name);
    return buffer;
  }
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return NULL;
  const int n = snprintf(buffer, FILE_NAME_BUFFER_SIZE, "%s/%s", cwd, name);
  if (n < 0 || n >= FILE_NAME_BUFFER_SIZE) return NULL;
  return buffer;
}
