// ag_object_commands.cpp: the kernel-object class's own commands, the
// parameter curves of a face as objects, and the files that hold bare
// kernel objects (the kernel's object stream) for the file commands.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kobject_internal.h"
#include "display/input.h"
#include "display/redraw.h"
#include "document/document.h"
#include "shell/console.h"
#include "shell/prompt.h"

int32_t g_AgCheckFlag;
double g_OldMeshChordRatio = 0.03;
double g_OldMeshSecond = 0.0;
double g_OldMeshEdgeLength = 0.0;
int32_t g_OldMeshCount = 5;

// ---- Commands ----

int32_t AgDebugCommand(void) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if ((h->flags & HEADER_SELECTED) && AgTopRecord(h)) DumpHangerTree(AgTopRecord(h));
  return 1;
}

int32_t ConstantParameterDensityCommand(void) {
  int32_t d = g_IsoDensity;
  if (GetInteger("Constant parameter density", 1, &d) != 0) return 0;
  g_IsoDensity = d;
  return 1;
}

int32_t SetCheckCommand(void) {
  g_AgCheckFlag = !g_AgCheckFlag;
  ConsolePrint(g_AgCheckFlag ? "Checking is on\n" : "Checking is off\n");
  return 1;
}

int32_t OldMeshOptionsCommand(void) {
  double ratio = g_OldMeshChordRatio;
  if (GetNumber("Maximum edge height / (chord length)", 1, &ratio) != 0) return 0;
  g_OldMeshChordRatio = ratio;
  double length = g_OldMeshEdgeLength;
  if (GetNumber("Maximium edge chord length", 1, &length) == 0) g_OldMeshEdgeLength = length;
  return 1;
}

// A header made, recorded in the running command, regenerated and drawn.
static int32_t AddRegenerated(AG_OB *ob) {
  ObjectHeader *h = NewAgObject(ob);
  if (!h) return 0;
  CreateHeader(h);
  DrawObjectInViewports(h);
  DrawObjectOverlays(h);
  return 1;
}

int32_t CreatePCurvesCommand(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Select object";
  if (GetObj(&go) != PICK_POINT) return 0;
  UnhighlightAllAgObjects();
  AG_OB *ob = (AG_OB *)go.picked;
  const int n = ag_ob_count(ob);
  for (int i = 0; i < n; i++) {
    AG_OB *sub = ag_ob_get(ob, i);
    const int m = ag_ob_count(sub);
    for (int j = 0; j < m; j++) {
      AG_OB *pcurve = ag_ob_get(ag_ob_get(sub, j), 1);
      AG_OB *copy = pcurve ? ag_ob_copy(pcurve) : NULL;
      if (copy) AddRegenerated(copy);
    }
  }
  FlushAllViewports();
  return 1;
}

// ---- Kernel object files ----

int32_t ReadAgObjects(const char *name) {
  FILE *f = name ? fopen(name, "rb") : NULL;
  if (!f) {
    ConsolePrint("Couldn't open %s\n", name ? name : "");
    return 0;
  }
  // Every object is read before any is added: a file that fails part-way
  // leaves the model as it was.
  AG_OB **obs = NULL;
  int32_t count = 0, capacity = 0, ok = 1;
  for (;;) {
    const int c = fgetc(f);
    if (c == EOF) break;
    ungetc(c, f);
    AG_OB *ob = ag_ob_read(f);
    if (!ob) {
      ConsolePrint("Error reading kernel objects from %s\n", name);
      ok = 0;
      break;
    }
    if (count == capacity) {
      const int32_t grown = capacity ? 2 * capacity : 16;
      AG_OB **p = capacity < INT32_MAX / 2 ? (AG_OB **)realloc(obs, (size_t)grown * sizeof *p) : NULL;
      if (!p) {
        ConsolePrint("Not enough memory to read %s\n", name);
        ag_ob_delete(&ob);
        ok = 0;
        break;
      }
      obs = p;
      capacity = grown;
    }
    obs[count++] = ob;
  }
  fclose(f);
  if (!ok) {
    for (int32_t i = 0; i < count; i++) ag_ob_delete(&obs[i]);
    free(obs);
    return 0;
  }
  for (int32_t i = 0; i < count; i++) {
    const int type = ag_type(obs[i]);
    ObjectHeader *h = NewAgObject(obs[i]);
    if (!h) {
      // Classes that are no document object stay with the caller.
      if (type != AG_ID_SPLINE && type != AG_ID_CURVE && type != AG_ID_FACE &&
          type != AG_ID_SURFACE && type != AG_ID_SHELL)
        ag_ob_delete(&obs[i]);
      continue;
    }
    if (g_ReadIntoUndo)
      CreateHeader(h);
    else
      HookupHeader(h);
    DrawObjectInViewports(h);
    DrawObjectOverlays(h);
  }
  free(obs);
  FlushAllViewports();
  return 1;
}

// Whether the header's object goes into the file.
static int32_t WritesHeader(ObjectHeader *h, int32_t selectedOnly) {
  if (!GetHeaderAgObject(h)) return 0;
  if (!selectedOnly) return 1;
  return (h->flags & HEADER_SELECTED) && !AgPointsMode(h);
}

int32_t WriteAgObjects(const char *name, int32_t selectedOnly) {
  if (!name || !name[0]) return 0;
  // A temporary file in the target's folder, renamed over the target only
  // when every write and the close succeeded.
  const size_t n = strlen(name);
  char *tmp = (char *)malloc(n + 8);
  if (!tmp) {
    ConsolePrint("Not enough memory to write %s\n", name);
    return 0;
  }
  snprintf(tmp, n + 8, "%sXXXXXX", name);
  const int fd = mkstemp(tmp);
  if (fd >= 0) fchmod(fd, 0644);
  FILE *f = fd >= 0 ? fdopen(fd, "wb") : NULL;
  if (!f) {
    if (fd >= 0) {
      close(fd);
      unlink(tmp);
    }
    ConsolePrint("Couldn't create %s\n", name);
    free(tmp);
    return 0;
  }
  int32_t ok = 1;
  for (ObjectHeader *h = FirstHeader; h && ok; h = h->next)
    if (WritesHeader(h, selectedOnly) && ag_ob_write(GetHeaderAgObject(h), f) < 0) ok = 0;
  if (fflush(f) != 0 || ferror(f)) ok = 0;
  if (fclose(f) != 0) ok = 0;
  if (ok && rename(tmp, name) != 0) ok = 0;
  if (!ok) {
    unlink(tmp);
    ConsolePrint("Couldn't write %s\n", name);
  }
  free(tmp);
  return ok;
}
