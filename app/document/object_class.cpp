// object_class.cpp: the table of object classes: allocation at start-up,
// ids handed out in registration order, registration of a class's name and
// slots, lookup by name, and release at shutdown.
#include <stdlib.h>
#include <string.h>

#include "document/object.h"
#include "shell/token.h"

ObjectClass *g_ObjectClasses;
int32_t g_ObjectClassCount;
int32_t MeshObjectClassId = -1;
int32_t AgObjectClassId = -1;
int32_t SpotlightObjectClassId = -1;
int32_t PointObjectClassId = -1;

int32_t AllocObjectClassTable(void) {
  FreeObjectClasses();
  g_ObjectClasses = (ObjectClass *)calloc(OBJECT_CLASS_TABLE_SIZE, sizeof *g_ObjectClasses);
  return g_ObjectClasses != NULL;
}

// The table has a fixed size: counting on past it would hand out ids
// that index past the table, so the 26th registration gets -1.
int32_t NewObjectClassId(void) {
  if (!g_ObjectClasses || g_ObjectClassCount >= OBJECT_CLASS_TABLE_SIZE) return -1;
  return g_ObjectClassCount++;
}

// Slot pointers in the order the record holds them, so that a class with
// an empty slot can be refused before it gets an id.
static int32_t AllSlotsFilled(const ObjectClass *c) {
  const void *slots[] = {
      (const void *)c->Free,          (const void *)c->DropViewportData,
      (const void *)c->DeleteSelected, (const void *)c->Duplicate,
      (const void *)c->ResetDisplay,  (const void *)c->Regenerate,
      (const void *)c->DrawNormal,    (const void *)c->DrawSelected,
      (const void *)c->DynamicDraw,   (const void *)c->GetBox,
      (const void *)c->GetScreenRect, (const void *)c->CanTransform,
      (const void *)c->Transform,     (const void *)c->ReadChunk,
      (const void *)c->GetPlane,      (const void *)c->GetRenderMesh,
      (const void *)c->PointsOn,      (const void *)c->PointsOff,
      (const void *)c->PointsAreOn,   (const void *)c->GetEditPoints,
      (const void *)c->PutEditPoints, (const void *)c->Select,
      (const void *)c->Unselect,      (const void *)c->PickAtPoint,
      (const void *)c->PickInRect};
  static_assert(sizeof slots / sizeof slots[0] == 25, "an object class has 25 slots");
  for (const void *s : slots)
    if (!s) return 0;
  return 1;
}

int32_t RegisterObjectClass(const char *name, const ObjectClass *slots, int32_t *idGlobal) {
  if (idGlobal) *idGlobal = -1;
  if (!name || !slots || !idGlobal || !*name || strlen(name) >= OBJECT_CLASS_NAME_SIZE ||
      !AllSlotsFilled(slots))
    return -1;
  char *buffer = (char *)calloc(OBJECT_CLASS_NAME_SIZE, 1);
  if (!buffer) return -1;
  const int32_t id = NewObjectClassId();
  if (id < 0) {
    free(buffer);
    return -1;
  }
  strcpy(buffer, name);
  g_ObjectClasses[id] = *slots;
  g_ObjectClasses[id].name = buffer;
  *idGlobal = id;
  return id;
}

int32_t FindObjectClass(const char *name) {
  if (!name || !g_ObjectClasses) return -1;
  for (int32_t i = 0; i < g_ObjectClassCount; i++)
    if (g_ObjectClasses[i].name && CompareNoCase(g_ObjectClasses[i].name, name) == 0) return i;
  return -1;
}

const ObjectClass *HeaderClass(const ObjectHeader *h) {
  if (!h || !g_ObjectClasses || h->classId >= g_ObjectClassCount) return NULL;
  const ObjectClass *c = &g_ObjectClasses[h->classId];
  return c->name ? c : NULL;
}

void FreeObjectClasses(void) {
  if (g_ObjectClasses)
    for (int32_t i = 0; i < g_ObjectClassCount; i++) free(g_ObjectClasses[i].name);
  free(g_ObjectClasses);
  g_ObjectClasses = NULL;
  g_ObjectClassCount = 0;
}
