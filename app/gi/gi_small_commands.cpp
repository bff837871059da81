// gi_small_commands.cpp: the small commands of the set that work on one
// picked kernel object (explode, print, check, testfilter), the commands
// without effect here (mesh, unmesh, writestl), and the program's debug
// commands that run the validity report over the model.
#include <stdio.h>

#include "display/ag_object.h"
#include "display/input.h"
#include "display/redraw.h"
#include "document/object.h"
#include "gi/gi_commands.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "shell/console.h"

// One pick of a curve, trimmed edge, boundary, face or shell with the
// pick's default prompt; null when it gives no object.
static AG_OB *PickOneObject(void) {
  GETOBJ go;
  InitGetObj(&go);
  if (GetObj(&go) != PICK_POINT) return NULL;
  return (AG_OB *)go.picked;
}

static int32_t CancelCommand(void) {
  GI_Printf("*Cancel*");
  GI_EndAction();
  return 0;
}

static const char *ClassName(AG_OB *ob) {
  const char *name = ag_class_name(ag_type(ob));
  return name ? name : "";
}

// ---- explode ----

// Adds a copy of every member (B-splines of a curve, faces of a shell).
static void AddMemberCopies(AG_OB *ob) {
  const int count = ag_ob_count(ob);
  for (int i = 0; i < count; i++) {
    AG_OB *copy = ag_ob_copy(ag_ob_get(ob, i));
    if (copy) GI_AddObject(&copy, 0);
  }
}

int32_t GI_ExplodeCommand(void) {
  GI_BeginAction();
  AG_OB *ob = PickOneObject();
  if (!ob) return CancelCommand();
  GI_HighlightObject(ob);
  GI_CopyAttributes(ob, NULL);
  const int type = ag_type(ob);
  if (type == AG_ID_CURVE) {
    // The copy is split, not the object: undo brings the curve back as
    // it was.
    AG_OB *copy = ag_ob_copy(ob);
    if (!copy) return CancelCommand();
    ag_crv_split_at_knots((AG_CURVE *)copy, 1);
    AddMemberCopies(copy);
    ag_ob_delete(&copy);
  } else if (type == AG_ID_SHELL) {
    AddMemberCopies(ob);
  } else {
    return CancelCommand();
  }
  GI_UnhighlightObject(ob);
  GI_DeleteObject(&ob);
  GI_EndAction();
  return 1;
}

// ---- print ----

int GI_PrintHook(const char *text) {
  ConsolePrint("%s", text ? text : "");
  return 0;
}

int32_t GI_PrintCommand(void) {
  GI_BeginAction();
  AG_OB *ob = PickOneObject();
  if (!ob) return CancelCommand();
  GI_HighlightObject(ob);
  double amount = 1.0;
  if (GI_GetNumber("Amount to print? (-1 prints everything)", GI_BOUND_INCLUSIVE, -1.0,
                   GI_BOUND_NONE, 0.0, 0, 1, 1, &amount) != 0)
    amount = 1.0;
  GI_UnhighlightObject(ob);
  if (amount == 0.0) {
    ConsolePrint("Kernel object name: \"%s\"\n", ClassName(ob));
  } else {
    const AG_PRINT_FN previous = ag_set_print_fn(GI_PrintHook);
    ag_ob_print(ob, (int)amount);
    ag_set_print_fn(previous);
  }
  GI_EndAction();
  return 1;
}

// ---- check ----

int32_t GI_CheckCommand(void) {
  GI_BeginAction();
  AG_OB *ob = PickOneObject();
  if (!ob) return CancelCommand();
  if (GI_CheckObjectData(ob) != 0) return CancelCommand();
  ConsolePrint("\nNo errors detected in the %s object.\n", ClassName(ob));
  GI_EndAction();
  return 1;
}

// ---- testfilter ----

// The condition bits of each class that has some.
static uint32_t FilterBitsOfClass(int type) {
  switch (type) {
    case AG_ID_CURVE: return 0xFu;
    case AG_ID_TEDGE: return 0x3FF0u;
    case AG_ID_BOUNDARY: return 0x7C000u;
    case AG_ID_FACE: return 0x1F80000u;
    case AG_ID_SHELL: return 0x1C000000u;
    default: return 0u;
  }
}

// Sub-objects are followed this deep at most (shell, face, boundary,
// edge, curve, spline and some room).
static const int32_t GI_FILTER_MAX_DEPTH = 8;

// Every condition of the object's class and the top-level bit, on the
// object and on everything below it; the answers are only exercised.
static int32_t ExerciseFilter(AG_OB *ob, int32_t depth) {
  int32_t passed = FilterAGObject(GO_WHOLE_OBJECT, ob);
  const uint32_t bits = FilterBitsOfClass(ag_type(ob));
  for (uint32_t bit = 1; bit; bit <<= 1)
    if (bits & bit) passed += FilterAGObject(bit, ob);
  if (depth >= GI_FILTER_MAX_DEPTH) return passed;
  const int count = ag_ob_count(ob);
  AG_OB *part = ag_ob_get(ob, 0);
  for (int i = 0; part && i < count; i++, part = ag_ob_next(part)) passed += ExerciseFilter(part, depth + 1);
  return passed;
}

int32_t GI_TestFilterCommand(void) {
  GI_BeginAction();
  AG_OB *ob = PickOneObject();
  if (ob) ExerciseFilter(ob, 0);
  GI_EndAction();
  return 1;
}

// ---- Commands without effect here ----

int32_t GI_MeshCommand(void) {
  GI_BeginAction();
  GI_EndAction();
  return 1;
}

int32_t GI_UnmeshCommand(void) {
  GI_BeginAction();
  GI_EndAction();
  return 1;
}

int32_t GI_WriteStlCommand(void) {
  GI_BeginAction();
  GI_Printf("Zento STL export not available yet.");
  GI_EndAction();
  return 1;
}

// ---- The program's debug commands ----

// The kernel object of a kernel-object header, else null.
static AG_OB *HeaderKernelObject(ObjectHeader *h) {
  return h->classId == AgObjectClassId ? GetHeaderAgObject(h) : NULL;
}

int32_t SelectBadObjectsCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    AG_OB *ob = HeaderKernelObject(h);
    const ObjectClass *cls = HeaderClass(h);
    if (ob && GI_CheckObjectData(ob) != 0 && cls && cls->Select) cls->Select(h);
  }
  RedrawAllViewports();
  return 1;
}

int32_t WriteBadObjectsCommand(void) {
  int32_t counter = 0;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    AG_OB *ob = HeaderKernelObject(h);
    if (!ob || GI_CheckObjectData(ob) == 0) continue;
    char name[64];
    snprintf(name, sizeof name, "c:\\bad%d.ag", (int)counter++);
    FILE *f = fopen(name, "wb");
    if (!f) continue;
    const int written = ag_ob_write(ob, f);
    if (fclose(f) != 0 || written != 0) {
      remove(name);
      continue;
    }
    ConsolePrint("Wrote bad object to %s\n", name);
  }
  return 1;
}

int32_t DebugDatabaseCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    AG_OB *ob = HeaderKernelObject(h);
    if (!ob) continue;
    const int type = ag_type(ob);
    if (type == AG_ID_CURVE || type == AG_ID_FACE || type == AG_ID_SHELL) {
      GI_CheckObjectData(ob);
    } else {
      MessageBeep(0);
      ConsolePrint("Bogus object id = %d\n", type);
    }
  }
  return 1;
}
