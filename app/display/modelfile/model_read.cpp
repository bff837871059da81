// model_read.cpp: ReadModelFile, the model file's reader, with the read
// and done hooks of the kernel-object storage.  The file is outside input:
// every length is checked against its chunk and its container before
// anything is read or allocated, and the first check that fails ends the
// read there, recorded in the caller's status (what was read before stays
// in the document).
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "af_ag/af_ag.h"
#include "display/ag_object.h"
#include "kobject_internal.h"
#include "display/bitmap_files.h"
#include "display/dib.h"
#include "display/dib_convert.h"
#include "display/grid.h"
#include "display/named_views.h"
#include "display/objects.h"
#include "display/palette.h"
#include "display/trace.h"
#include "display/view.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "modelfile_internal.h"
#include "../objects/objects_internal.h"
#include "shell/console.h"

int32_t g_ReadIntoUndo;

// ---- Kernel objects ----

// The header the read hook made for the top-level object being read, and
// every hanger record the done hook made for it and its parts: a read that
// fails frees them, since the storage frees only its own objects.
static AgObjectHeader *s_PendingHeader;
static List s_ReadRecords = {NULL, 0, 0, (int32_t)sizeof(HangerRecord *), 64};

static long ObjectReadEnd(void) { return g_MfRead ? g_MfRead->containerEnd : LONG_MAX; }

// The older render cache: counts, points, triangles, u values, v values.
static int ReadOldRenderCache(gooheader *c, AgObjectHeader *a) {
  uint32_t n = 0, m = 0;
  if (MfGetU32(c, &n) || MfGetU32(c, &m)) return -1;
  if (n == 0) {
    ConsolePrint("Error - no mesh points to read when there was supposed to be.\n");
    return 0;
  }
  if (m == 0) {
    ConsolePrint("Error - no mesh faces to read when there was supposed to be.\n");
    return 0;
  }
  if (n > INT32_MAX || m > INT32_MAX || MfChunkLeft(c) < 40 * (int64_t)n + 12 * (int64_t)m) return -1;
  double *p = (double *)MeshAllocArray(3 * (int64_t)n, sizeof(double));
  int32_t *f = (int32_t *)MeshAllocArray(4 * (int64_t)m, sizeof(int32_t));
  double *uv = (double *)MeshAllocArray(2 * (int64_t)n, sizeof(double));
  double *v = (double *)MeshAllocArray(n, sizeof(double));
  int ok = p && f && uv && v && MfGetDoubles(c, p, (int32_t)(3 * n)) == 0;
  for (int64_t i = 0; ok && i < m; i++) {
    uint32_t t[3];
    ok = !MfGetU32(c, &t[0]) && !MfGetU32(c, &t[1]) && !MfGetU32(c, &t[2]);
    f[4 * i] = (int32_t)t[0];
    f[4 * i + 1] = (int32_t)t[1];
    f[4 * i + 2] = f[4 * i + 3] = (int32_t)t[2];
  }
  ok = ok && MfGetDoubles(c, v, (int32_t)n) == 0;
  for (int64_t i = 0; ok && i < n; i++) uv[2 * i] = v[i];
  ok = ok && MfGetDoubles(c, v, (int32_t)n) == 0;
  for (int64_t i = 0; ok && i < n; i++) uv[2 * i + 1] = v[i];
  free(v);
  double *fn = ok ? (double *)MeshAllocArray(3 * (int64_t)m, sizeof(double)) : NULL;
  if (!fn) {
    free(p);
    free(f);
    free(uv);
    return ok ? 0 : -1;
  }
  FreeAgRenderMesh(a);
  a->meshPoints = p;
  a->meshFaces = f;
  a->meshTextureCoords = uv;
  a->meshFaceNormals = fn;
  a->meshPointCount = (int32_t)n;
  a->meshFaceCount = (int32_t)m;
  return 1;
}

// The render cache of a kernel object; a cache whose faces name points it
// does not have is dropped (the object stays).
static int ReadRenderCache(gooheader *c, AgObjectHeader *a) {
  int got;
  if (c->typecode == MDL_MESH_DATA) {
    int32_t n = 0, m = 0;
    double *p = NULL, *nv = NULL, *uv = NULL;
    int32_t *f = NULL;
    got = ReadMeshChunk(c, &n, &m, &p, &nv, &uv, &f);
    if (got < 0) return -1;
    if (got > 0) {
      double *fn = (double *)MeshAllocArray(3 * (int64_t)m, sizeof(double));
      if (!fn) {
        free(p), free(nv), free(uv), free(f);
        return 0;
      }
      FreeAgRenderMesh(a);
      a->meshPoints = p, a->meshVertexNormals = nv, a->meshTextureCoords = uv, a->meshFaces = f;
      a->meshFaceNormals = fn;
      a->meshPointCount = n, a->meshFaceCount = m;
    }
  } else {
    got = ReadOldRenderCache(c, a);
    if (got < 0) return -1;
  }
  if (a->meshPointCount > 0 && !CheckFaceIndices(a->meshPointCount, a->meshFaceCount, a->meshFaces)) {
    FreeAgRenderMesh(a);
    MfFail(c->typecode, c->length_position - 8, "a render mesh names points it does not have");
    return 0;
  }
  if (a->meshPointCount > 0) MeshFaceNormals(a->meshFaceCount, a->meshPoints, a->meshFaces, a->meshFaceNormals);
  return 0;
}

int ReadObjectAttributes(uint32_t, uint32_t bodyTypecode, void *userData, void **appData, FILE *file) {
  AgObjectHeader *a = NULL;
  if (!userData) {
    a = (AgObjectHeader *)calloc(1, sizeof *a);
    if (!a) return AF_OUT_OF_MEMORY;
    InitHeader(&a->header, AgObjectClassId, NULL);
    a->isoDensity = 1;
    a->header.color[0] = a->header.color[1] = a->header.color[2] = 0;
    if (s_PendingHeader) FreeHeader(&s_PendingHeader->header);
    s_PendingHeader = a;
    if (appData) *appData = a;
  }
  MfReadState outside = {file, LONG_MAX, LONG_MAX, NULL};
  MfReadState *saved = g_MfRead;
  if (!g_MfRead) g_MfRead = &outside;
  int rc = 0;
  for (;;) {
    gooheader c;
    const int at = MfNextChunk(&c, ObjectReadEnd());
    if (at) {
      rc = at > 0 ? AF_UNEXPECTED_VALUE : AF_UNABLE_TO_READ;
      break;
    }
    if (c.typecode == bodyTypecode) break;
    if (a) {
      const int attr = MfReadAttribute(&c, &a->header);
      if (attr < 0) {
        rc = AF_UNEXPECTED_VALUE;
        break;
      }
      if (attr) continue;
      if (c.typecode == MDL_MESH_DATA || c.typecode == MDL_OLD_MESH_CACHE) {
        if (ReadRenderCache(&c, a) < 0) {
          MfFail(c.typecode, c.length_position - 8, "a render mesh does not fit its chunk");
          rc = AF_UNEXPECTED_VALUE;
          break;
        }
      }
    }
    if (!(c.typecode & 0x80000000u) && MfSkipRest(&c)) {
      rc = AF_UNABLE_TO_READ;
      break;
    }
  }
  g_MfRead = saved;
  return rc;
}

int AttachDisplayNode(AG_OB *object, void *userData, void *appData) {
  const int type = ag_type(object);
  const int drawn = (type == AG_ID_CURVE && ((AG_CURVE *)object)->dim != 2) || type == AG_ID_TEDGE ||
                    type == AG_ID_FACE || type == AG_ID_SHELL;
  if (!drawn) return 0;
  HangerRecord *r = (HangerRecord *)calloc(1, sizeof *r);
  if (!r) return AF_OUT_OF_MEMORY;
  if (!ListAppend(&s_ReadRecords, &r)) {
    free(r);
    return AF_OUT_OF_MEMORY;
  }
  object->mbk_hanger = r;
  r->object = object;
  if (appData && userData) ConsolePrint("Error - have a header but it is supposed to be a child!\n");
  if (appData) {
    ObjectHeader *h = (ObjectHeader *)appData;
    h->objectData = r;
    r->header = h;
  }
  return 0;
}

// Frees the records of the read that the tree did not take (all of them
// when keep is null), unhooking them from their objects when those live.
static void DropReadRecords(const HangerRecord *keep, int32_t objectsLive) {
  HangerRecord **r = (HangerRecord **)s_ReadRecords.data;
  for (int32_t i = 0; i < s_ReadRecords.count; i++) {
    if (keep && (r[i] == keep || r[i]->parent)) continue;
    if (objectsLive && r[i]->object && r[i]->object->mbk_hanger == r[i]) r[i]->object->mbk_hanger = NULL;
    free(r[i]);
  }
  s_ReadRecords.count = 0;
}

static void DropPendingHeader(void) {
  if (!s_PendingHeader) return;
  s_PendingHeader->header.objectData = NULL;
  FreeHeader(&s_PendingHeader->header);
  s_PendingHeader = NULL;
}

// One top-level kernel object.  0 read (or passed over); -1 the read stops.
static int ReadKernelObject(gooheader *chunk, int32_t layerShift) {
  const long at = chunk->length_position - 8, end = MfChunkEnd(chunk);
  const long outer = g_MfRead->containerEnd;
  g_MfRead->containerEnd = end;
  s_ReadRecords.count = 0;
  AG_OB *ob = NULL;
  // The storage reads from just after the chunk header.
  const int rc = AF_ReadAG_Object(chunk, NULL, &ob);
  g_MfRead->containerEnd = outer;
  AgObjectHeader *a = s_PendingHeader;
  if (rc != 0 || !ob) {
    DropReadRecords(NULL, 0);
    DropPendingHeader();
    if (rc == 0) return AF_Seek(g_MfRead->file, end, SEEK_SET) == 0 ? 0 : -1;
    char reason[96];
    if (rc == AF_CRC_FAILED)
      snprintf(reason, sizeof reason, "a kernel object's checksum does not match");
    else
      snprintf(reason, sizeof reason, "a kernel object cannot be read (code %d)", rc);
    MfFail(chunk->typecode, at, reason);
    return -1;
  }
  s_PendingHeader = NULL;
  HangerRecord *top = (HangerRecord *)ob->mbk_hanger;
  if (!a || !top || top->header != &a->header || !FinishReadAgObject(ob)) {
    // An object of a class that is not drawn at the top level.
    DropReadRecords(NULL, 1);
    if (a) {
      a->header.objectData = NULL;
      FreeHeader(&a->header);
    }
    ag_ob_delete(&ob);
  } else {
    DropReadRecords(top, 1);
    MfLinkReadHeader(&a->header, layerShift);
  }
  const long now = AF_Tell(g_MfRead->file);
  if (now > end) {
    MfFail(chunk->typecode, at, "a kernel object runs past its chunk");
    return -1;
  }
  return AF_Seek(g_MfRead->file, end, SEEK_SET) == 0 ? 0 : -1;
}

// ---- Containers ----

// Runs each chunk of the container through the handler up to the end
// marker or the container's end, then stands at its end.  The handler
// returns 0 (chunk consumed or to be skipped) or -1 (damage).  0; -1.
template <typename F>
static int ReadContainer(gooheader *container, F handle) {
  const long end = MfChunkEnd(container);
  for (;;) {
    gooheader c;
    const int at = MfNextChunk(&c, end);
    if (at < 0) return -1;
    if (at > 0 || c.typecode == MDL_END) break;
    if (handle(c) < 0) return -1;
    if (!(c.typecode & 0x80000000u) && c.typecode != MDL_TRACE_HIDDEN && MfSkipRest(&c)) return -1;
  }
  return AF_Seek(g_MfRead->file, end, SEEK_SET) == 0 ? 0 : -1;
}

// Damage inside a container: its chunk and what is wrong.
static int Damaged(const gooheader &c, const char *reason) {
  MfFail(c.typecode, c.length_position - 8, reason);
  return -1;
}

static int ReadFrame(gooheader *c, PlaneFrame *f) {
  double v[9];
  if (MfGetDoubles(c, v, 9)) return -1;
  memcpy(f->origin, v, sizeof f->origin);
  memcpy(f->xaxis, v + 3, sizeof f->xaxis);
  memcpy(f->yaxis, v + 6, sizeof f->yaxis);
  return 0;
}

static int ReadViewRecord(gooheader *c, ViewRecord *v) {
  uint32_t projection, used;
  double d[8];
  if (MfGetU32(c, &projection) || MfGetU32(c, &used) || MfGetDoubles(c, d, 8)) return -1;
  v->projection = (int32_t)projection;
  v->used = (int32_t)used;
  memcpy(v->target, d, sizeof v->target);
  v->twist = d[3], v->tilt = d[4], v->turn = d[5], v->lens = d[6], v->distance = d[7];
  return 0;
}

static int ReadCplaneRecord(gooheader *c, PlaneFrame *f, double *spacing, int32_t *sections, int32_t *thick) {
  uint32_t s, t;
  if (ReadFrame(c, f) || MfGetDoubles(c, spacing, 1) || MfGetU32(c, &s) || MfGetU32(c, &t)) return -1;
  *sections = (int32_t)s;
  *thick = (int32_t)t;
  return 0;
}

static int ReadLayer(gooheader *container) {
  LayerRecord l = {};
  l.visible = l.thawed = l.flag3 = l.flag4 = 1;
  int32_t *flags[] = {&l.visible, &l.thawed, &l.flag3, &l.flag4};
  const uint32_t codes[] = {MDL_LAYER_VISIBLE, MDL_LAYER_THAWED, MDL_LAYER_FLAG3, MDL_LAYER_FLAG4};
  const int rc = ReadContainer(container, [&](gooheader &c) {
    if (c.typecode == MDL_LAYER_NAME)
      return MfGetStringFixed(&c, l.name, sizeof l.name) ? Damaged(c, "a layer name does not fit its chunk") : 0;
    if (c.typecode == MDL_COLOR) {
      l.color[0] = (uint8_t)c.length, l.color[1] = (uint8_t)(c.length >> 8), l.color[2] = (uint8_t)(c.length >> 16);
      return 0;
    }
    for (int i = 0; i < 4; i++)
      if (c.typecode == codes[i]) *flags[i] = c.length == 0 ? 0 : 1;
    return 0;
  });
  if (rc) return rc;
  if (!ListAppend(&LayerTable, &l)) return Damaged(*container, "no memory for a layer");
  return 0;
}

// Appends a named record read without damage (an empty name when the
// file gave none); on damage or a failed append its name is freed.
static int AppendNamedRecord(int rc, char **name, List *list, const void *record, const gooheader &container) {
  if (!rc && !*name) *name = strdup("");
  if (rc || !*name || !ListAppend(list, record)) {
    free(*name);
    return rc ? rc : Damaged(container, "no memory for a named plane or view");
  }
  return 0;
}

static int ReadNamedCplane(gooheader *container) {
  NamedCplaneRecord r = {};
  int rc = ReadContainer(container, [&](gooheader &c) {
    if (c.typecode == MDL_NAME) {
      free(r.name);
      return MfGetStringAlloc(&c, &r.name) ? Damaged(c, "a plane's name does not fit its chunk") : 0;
    }
    if (c.typecode == MDL_CPLANE &&
        ReadCplaneRecord(&c, &r.cplane, &r.gridSpacing, &r.gridSections, &r.gridThickEvery))
      return Damaged(c, "a construction plane record does not fit its chunk");
    return 0;
  });
  return AppendNamedRecord(rc, &r.name, &g_NamedCplanes, &r, *container);
}

static int ReadNamedView(gooheader *container) {
  NamedViewRecord r = {};
  int rc = ReadContainer(container, [&](gooheader &c) {
    switch (c.typecode) {
      case MDL_NAME:
        free(r.name);
        return MfGetStringAlloc(&c, &r.name) ? Damaged(c, "a view's name does not fit its chunk") : 0;
      case MDL_VIEW: return ReadViewRecord(&c, &r.view) ? Damaged(c, "a view record does not fit its chunk") : 0;
      case MDL_CPLANE:
        return ReadCplaneRecord(&c, &r.cplane, &r.gridSpacing, &r.gridSections, &r.gridThickEvery)
                   ? Damaged(c, "a construction plane record does not fit its chunk")
                   : 0;
      case MDL_SHOW_GRID: r.showGrid = c.length; return 0;
      case MDL_SHOW_AXES: r.showAxes = c.length; return 0;
      case MDL_SHOW_ICON: r.showAxesIcon = c.length; return 0;
    }
    return 0;
  });
  return AppendNamedRecord(rc, &r.name, &g_NamedViews, &r, *container);
}

// The tracing bitmap as viewport greys; nothing unless the name is a
// regular file that reads as an image.
static void LoadTraceBitmap(Viewport *vp) {
  DIBHeader *pic = NULL;
  uint8_t **rows = NULL;
  if (!LoadTracePicture(vp->traceFileName, &pic, &rows)) return;
  FreeTracePicture(vp);
  vp->traceBitmap = pic;
  vp->traceRows = rows;
}

// Moves the viewport to the tail of the list, so that the file's order is
// the list's order.
static void MoveViewportToTail(Viewport *vp) {
  Viewport *last = LastViewport();
  if (last == vp) return;
  if (vp->prev) vp->prev->next = vp->next;
  else FirstViewport = vp->next;
  if (vp->next) vp->next->prev = vp->prev;
  vp->prev = last;
  vp->next = NULL;
  last->next = vp;
}

static int ReadViewportContainer(gooheader *container) {
  Viewport *vp = CreateViewport();
  if (!vp) return Damaged(*container, "a viewport cannot be made");
  vp->snapSize = 0.0;
  const int rc = ReadContainer(container, [&](gooheader &c) {
    switch (c.typecode) {
      case MDL_NAME: {
        char title[MDL_TITLE_MAX + 1];
        if (MfGetStringFixed(&c, title, sizeof title)) return Damaged(c, "a viewport title does not fit its chunk");
        SetWindowTextA(vp->window, title);
        return 0;
      }
      case MDL_VIEW: {
        ViewRecord v;
        if (ReadViewRecord(&c, &v)) return Damaged(c, "a view record does not fit its chunk");
        LoadViewFromRecord(vp, &v);
        return 0;
      }
      case MDL_CPLANE:
        return ReadCplaneRecord(&c, &vp->cplane, &vp->gridSpacing, &vp->gridSections, &vp->gridThickEvery)
                   ? Damaged(c, "a construction plane record does not fit its chunk")
                   : 0;
      case MDL_EDGES: {
        double e[4];
        if (MfGetDoubles(&c, e, 4)) return Damaged(c, "viewport edges do not fit their chunk");
        // Fractions outside the frame (or not numbers) keep the default place.
        const bool fit = e[0] >= 0 && e[0] < e[2] && e[2] <= 1 && e[1] >= 0 && e[1] < e[3] && e[3] <= 1;
        if (fit) vp->leftFraction = e[0], vp->topFraction = e[1], vp->rightFraction = e[2], vp->bottomFraction = e[3];
        return 0;
      }
      case MDL_SNAP: return MfGetDoubles(&c, &vp->snapSize, 1) ? Damaged(c, "a snap size does not fit its chunk") : 0;
      case MDL_NEAR:
        return MfGetDoubles(&c, &vp->nearDistance, 1) ? Damaged(c, "a near distance does not fit its chunk") : 0;
      case MDL_TRACE_BITMAP:
        memset(vp->traceFileName, 0, sizeof vp->traceFileName);
        if (ReadFrame(&c, &vp->traceFrame) || MfGetDoubles(&c, vp->traceExtent, 2) ||
            MfGetStringFixed(&c, vp->traceFileName, sizeof vp->traceFileName))
          return Damaged(c, "a tracing bitmap record does not fit its chunk");
        return 0;
      case MDL_TRACE_HIDDEN: vp->traceHidden = c.length; return 0;
      case MDL_SHOW_GRID: vp->showGrid = c.length; return 0;
      case MDL_SHOW_AXES: vp->showAxes = c.length; return 0;
      case MDL_SHOW_ICON: vp->showAxesIcon = c.length; return 0;
    }
    return 0;
  });
  if (vp->snapSize == 0.0) vp->snapSize = vp->gridSpacing;
  MoveViewportToTail(vp);
  ResizeViewport(vp);
  BuildGrid(vp);
  ShowWindow(vp->window, SW_SHOW);
  if (!rc) LoadTraceBitmap(vp);
  return rc;
}

// An object whose container read without damage joins the model; else it
// is freed.  The container's result.
static int LinkOrDrop(int rc, ObjectHeader *h, int32_t layerShift) {
  if (rc)
    FreeHeader(h);
  else
    MfLinkReadHeader(h, layerShift);
  return rc;
}

static int ReadSpotlight(gooheader *container, int32_t layerShift) {
  double v[12];
  if (MfGetDoubles(container, v, 12)) return Damaged(*container, "a spotlight does not fit its chunk");
  ObjectHeader *h = NewSpotlightFromValues(v);
  if (!h) return Damaged(*container, "no memory for a spotlight");
  const int rc = ReadContainer(container, [&](gooheader &c) {
    if (c.typecode == MDL_COLOR) MfSetObjectColor(h, (uint32_t)c.length);
    if (c.typecode == MDL_OBJECT_LAYER) h->layer = c.length;
    return 0;
  });
  return LinkOrDrop(rc, h, layerShift);
}

ObjectUserData *ReadUserData(gooheader *c) {
  uint32_t k, s;
  MfBeginData(c);
  if (MfGetU32(c, &k) || MfGetU32(c, &s) || MfChunkLeft(c) < (int64_t)k + s) return NULL;
  ObjectUserData *u = (ObjectUserData *)calloc(1, sizeof *u);
  if (!u) return NULL;
  u->key = (char *)malloc((size_t)k + 1);
  u->value = s ? malloc(s) : NULL;
  if (!u->key || (s && !u->value) || MfGet(c, u->key, k) || MfGet(c, u->value, s)) {
    free(u->key);
    free(u->value);
    free(u);
    return NULL;
  }
  u->key[k] = 0;
  u->size = s;
  return u;
}

static int ReadPoint(gooheader *container, int32_t layerShift) {
  double p[3];
  if (MfGetDoubles(container, p, 3)) return Damaged(*container, "a point does not fit its chunk");
  ObjectHeader *h = NewPointHeader(p);
  if (!h) return Damaged(*container, "no memory for a point");
  const int rc = ReadContainer(container, [&](gooheader &c) {
    if (c.typecode == MDL_OBJECT_LAYER) h->layer = c.length;
    if (c.typecode != MDL_USER_DATA) return 0;
    ObjectUserData *u = ReadUserData(&c);
    if (!u) return Damaged(c, "a point's user data does not fit its chunk");
    // Each entry goes to the head: a save and a read reverse the list.
    u->next = h->userData;
    h->userData = u;
    return 0;
  });
  return LinkOrDrop(rc, h, layerShift);
}

// ---- The file ----

// One top-level chunk.  0 go on; -1 the read stops.
static int ReadTopChunk(gooheader *h, int32_t merge, int32_t layerShift) {
  const uint32_t t = h->typecode;
  if ((t & MDL_KERNEL_MASK) == MDL_KERNEL_RANGE) return ReadKernelObject(h, layerShift);
  switch (t) {
    case MDL_POINT: return ReadPoint(h, layerShift);
    case MDL_SPOTLIGHT: return ReadSpotlight(h, layerShift);
    case MDL_MESH_OBJECT: ReadMeshObjectChunk(h, layerShift); return 0;
    case MDL_OLD_MESH: ReadOldMeshChunk(h, layerShift); return 0;
    case MDL_CURRENT_LAYER:
      if (layerShift == 0) CurrentLayer = h->length;
      return 0;
    case MDL_LAYER: return ReadLayer(h);
    case MDL_NAMED_CPLANE: return ReadNamedCplane(h);
    case MDL_NAMED_VIEW: return ReadNamedView(h);
    case MDL_VIEWPORT:
      if (!merge) return ReadViewportContainer(h);
      break;
  }
  if ((t & 0x80000000u) || t == MDL_TRACE_HIDDEN) return 0;
  // A data chunk of length 0 cannot be skipped: the file is not sound.
  if (h->length == 0) return Damaged(*h, "an unknown chunk has no length");
  return AF_Seek(g_MfRead->file, MfChunkEnd(h), SEEK_SET) == 0 ? 0 : Damaged(*h, "a chunk cannot be skipped");
}

// The largest file read whole into memory; a larger one is read from
// the file.
static const long MODEL_READ_IMAGE_MAX = 1L << 30;

// The whole of the open model file in memory, for the chunk stream's
// memory read (AF_BeginMemoryRead), so that the reader's many small reads,
// skips and position queries cost no system call; null (and the file read
// from itself) when that cannot be done.  The caller frees it.
static char *ReadModelImage(FILE *f, size_t *size) {
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > MODEL_READ_IMAGE_MAX)
    return NULL;
  *size = (size_t)st.st_size;
  char *bytes = (char *)malloc(*size);
  if (!bytes) return NULL;
  if (fread(bytes, 1, *size, f) != *size || fgetc(f) != EOF || AF_BeginMemoryRead(f, bytes, *size) != 0) {
    free(bytes);
    rewind(f);
    return NULL;
  }
  return bytes;
}

int32_t ReadModelFile(const char *name, int32_t merge, ModelReadStatus *status) {
  ModelReadStatus local;
  if (!status) status = &local;
  memset(status, 0, sizeof *status);
  AF_SetAG_IOHooks(WriteObjectAttributes, ReadObjectAttributes, AttachDisplayNode);
  FILE *f = name ? fopen(name, "rb") : NULL;
  if (!f) {
    status->damaged = 1;
    snprintf(status->reason, sizeof status->reason, "the file cannot be opened");
    return 0;
  }
  size_t imageSize = 0;
  char *image = ReadModelImage(f, &imageSize);
  MfReadState state = {f, 0, 0, status};
  g_MfRead = &state;
  int32_t result = 0;
  int version = 0;
  if (AF_Seek(f, 0, SEEK_END) != 0 || (state.fileEnd = AF_Tell(f)) < 0 || AF_Seek(f, 0, SEEK_SET) != 0 ||
      AF_ReadFileStart(&version, NULL, f) != 0) {
    MfFail(0, 0, "it does not begin as a model file");
  } else {
    state.containerEnd = state.fileEnd;
    const int32_t layerShift = LayerTable.count;
    for (;;) {
      if (AF_CheckCancel()) {
        result = AF_CANCEL;
        break;
      }
      gooheader h;
      const int at = MfNextChunk(&h, state.fileEnd);
      if (at > 0) {
        result = 1;
        break;
      }
      if (at < 0 || ReadTopChunk(&h, merge, layerShift) < 0) break;
    }
  }
  g_MfRead = NULL;
  if (image) AF_EndMemoryRead(f);
  fclose(f);
  free(image);
  DropPendingHeader();
  if (CurrentLayer < 0 || CurrentLayer >= LayerTable.count) CurrentLayer = 0;
  return status->damaged && result == 1 ? 0 : result;
}
