// obj_write.cpp: kernel faces and shells as Wavefront OBJ free-form
// geometry: each boundary loop a degree-1 curve of the face's parameter
// space, the surface with its control points and knots, and the loops
// named as trim or hole.  Lines are built in a growable buffer ("%f" of a
// large value is long) and wrapped at the width other readers expect.
// This file only writes; nothing here reads OBJ files.
#include "exchange/obj.h"

#include <math.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "document/object.h"
#include "exchange/exchange.h"
#include "exchange/exchange_output.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "shell/console.h"

// ---- Text ----

int32_t WriteOBJText(const char *text, ObjOutput *out) {
  if (!text || !out || !out->file) return -1;
  if (out->failed) return -1;
  const char *s = text;
  while (*s) {
    const char *nl = out->crlf ? strchr(s, '\n') : NULL;
    const size_t n = nl ? (size_t)(nl - s) : strlen(s);
    if (n && fwrite(s, 1, n, out->file) != n) out->failed = 1;
    if (nl && !out->failed && fwrite("\r\n", 1, 2, out->file) != 2) out->failed = 1;
    if (out->failed) return -1;
    s += n + (nl ? 1 : 0);
  }
  return 0;
}

// One line under construction.
struct ObjLine {
  char *text;
  size_t len, cap;
  int32_t failed;  // memory ran out
};

static void ObjLineAppend(ObjLine *l, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void ObjLineAppend(ObjLine *l, const char *format, ...) {
  if (l->failed) return;
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(NULL, 0, format, ap);
  va_end(ap);
  if (n < 0) {
    l->failed = 1;
    return;
  }
  if (l->len + (size_t)n + 1 > l->cap) {
    size_t cap = l->cap ? l->cap : 128;
    while (cap < l->len + (size_t)n + 1) cap *= 2;
    char *grown = (char *)realloc(l->text, cap);
    if (!grown) {
      l->failed = 1;
      return;
    }
    l->text = grown;
    l->cap = cap;
  }
  va_start(ap, format);
  vsnprintf(l->text + l->len, l->cap - l->len, format, ap);
  va_end(ap);
  l->len += (size_t)n;
}

// Writes the line so far and empties it.  0; -1 on failure.
static int32_t ObjLineFlush(ObjLine *l, ObjOutput *out) {
  if (l->failed) return -1;
  const int32_t r = l->len ? WriteOBJText(l->text, out) : 0;
  l->len = 0;
  if (l->text) l->text[0] = 0;
  return r;
}

// Before each further item of a long line: once the line holds
// OBJ_WRAP_COLUMN characters it is continued on the next one.
static int32_t ObjLineItemRoom(ObjLine *l, ObjOutput *out) {
  if (l->len < OBJ_WRAP_COLUMN) return 0;
  ObjLineAppend(l, " \\\n");
  return ObjLineFlush(l, out);
}

// The line ended and written.
static int32_t ObjLineEnd(ObjLine *l, ObjOutput *out) {
  ObjLineAppend(l, "\n");
  return ObjLineFlush(l, out);
}

static void FreeObjLine(ObjLine *l) {
  free(l->text);
  memset(l, 0, sizeof *l);
}

// printf into the output through a line of its own.
static int32_t ObjPrint(ObjOutput *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
static int32_t ObjPrint(ObjOutput *out, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  char small[256];
  const int n = vsnprintf(small, sizeof small, format, ap);
  va_end(ap);
  if (n < 0) return -1;
  if ((size_t)n < sizeof small) return WriteOBJText(small, out);
  char *big = (char *)malloc((size_t)n + 1);
  if (!big) return -1;
  va_start(ap, format);
  vsnprintf(big, (size_t)n + 1, format, ap);
  va_end(ap);
  const int32_t r = WriteOBJText(big, out);
  free(big);
  return r;
}

double ObjChordTolerance(double angle) { return 0.5 * (1.0 - cos(angle / 2)) / sin(angle / 2); }

// ---- The surface ----

// The knots of the grid along one direction from the corner node: the
// corner's knot, every node's knot along the row (u) or column (v), and the
// last once more.
static int32_t ObjWriteKnots(const AG_SNODE *corner, int32_t alongU, ObjLine *l, ObjOutput *out) {
  const double *first = alongU ? corner->u : corner->v;
  if (!first) return -1;
  ObjLineAppend(l, "parm %c %f", alongU ? 'u' : 'v', *first);
  double last = *first;
  for (const AG_SNODE *n = corner; n; n = alongU ? n->unext : n->vnext) {
    const double *k = alongU ? n->u : n->v;
    if (!k) return -1;
    if (ObjLineItemRoom(l, out) < 0) return -1;
    ObjLineAppend(l, " %f", *k);
    last = *k;
  }
  if (ObjLineItemRoom(l, out) < 0) return -1;
  ObjLineAppend(l, " %f", last);
  return ObjLineEnd(l, out);
}

int32_t WriteOBJSurface(AG_SURFACE *srf, ObjOutput *out) {
  if (!srf || !srf->node0 || srf->dim < 1) return -1;
  const int32_t rational = srf->ratu != 0 || srf->ratv != 0;
  const int32_t cols = srf->nu + srf->mu, rows = srf->nv + srf->mv;
  int64_t m = 0;
  const AG_SNODE *row = srf->node0;
  for (int32_t r = 0; r < rows; r++, row = row->vnext) {
    if (!row) return -1;
    const AG_SNODE *n = row;
    for (int32_t c = 0; c < cols; c++, n = n->unext) {
      if (!n || !n->Pw) return -1;
      const double *P = n->Pw;
      const double x = P[0], y = srf->dim > 1 ? P[1] : 0.0, z = srf->dim > 2 ? P[2] : 0.0;
      const int32_t w =
          rational ? ObjPrint(out, "v %f %f %f %f\n", x, y, z, P[srf->dim]) : ObjPrint(out, "v %f %f %f\n", x, y, z);
      if (w < 0) return -1;
      m++;
    }
  }
  if (ObjPrint(out, "cstype %s%s\n", rational ? "rat " : "", "bspline") < 0) return -1;
  if (ObjPrint(out, "deg %d %d\n", srf->mu, srf->mv) < 0) return -1;
  double d[4];
  if (ag_domain(srf, d) < 0) return -1;
  ObjLine l = {NULL, 0, 0, 0};
  int32_t r = 0;
  ObjLineAppend(&l, "surf %f %f %f %f", d[0], d[2], d[1], d[3]);
  for (int64_t k = m; k >= 1 && r == 0; k--) {
    r = ObjLineItemRoom(&l, out);
    ObjLineAppend(&l, " -%lld", (long long)k);
  }
  if (r == 0) r = ObjLineEnd(&l, out);
  // The corner of the whole grid: left along the first row, then down.
  const AG_SNODE *corner = srf->node0;
  while (corner->uprev) corner = corner->uprev;
  while (corner->vprev) corner = corner->vprev;
  if (r == 0) r = ObjWriteKnots(corner, 1, &l, out);
  if (r == 0) r = ObjWriteKnots(corner, 0, &l, out);
  FreeObjLine(&l);
  return r;
}

// ---- Faces ----

// One loop's polyline in the surface's (u, v) space and the number its
// curve gets.
struct ObjLoop {
  AF_POLYLINE poly;
  int32_t hole;
  int32_t number;
};

static void FreeObjLoops(ObjLoop *loops, int32_t n) {
  for (int32_t i = 0; i < n; i++) AF_FreePolyline(&loops[i].poly);
  free(loops);
}

static int32_t CountFaceLoops(const AG_FACE *face) {
  int32_t n = 0;
  for (const AG_BOUNDARY *b = face->ob; b && n < INT32_MAX; b = b->next) {
    n++;
    if (b->next == face->ob) break;
  }
  return n;
}

// The polyline of a loop: the parameter curves of its edges in ring order,
// the first one's first point included.  0; -1 when an edge cannot be
// converted.
static int32_t ObjLoopPolyline(const AG_BOUNDARY *b, const AF_MESH_OPTIONS *options, AF_POLYLINE *pl) {
  int32_t first = 1;
  const AG_TEDGE *te = b->te0;
  for (int64_t guard = 0; te && guard < INT32_MAX; guard++) {
    if (te->pedge) {
      if (AF_ConvertAG_ObjectToPolyline(te->pedge, options, first, pl) < 0) return -1;
      first = 0;
    }
    if ((te = te->next) == b->te0) break;
  }
  return 0;
}

// The loops of the face, all converted before anything is written, so that
// a face that cannot be converted writes nothing.  The loops (null when the
// face has none); -1 in *n when a conversion or memory failed.
static ObjLoop *ObjFaceLoops(const AG_FACE *face, double angle, int32_t *n) {
  *n = CountFaceLoops(face);
  if (*n == 0) return NULL;
  ObjLoop *loops = (ObjLoop *)calloc((size_t)*n, sizeof *loops);
  if (!loops) {
    *n = -1;
    return NULL;
  }
  AF_MESH_OPTIONS options;
  memset(&options, 0, sizeof options);
  options.rel_height = ObjChordTolerance(angle);
  const AG_BOUNDARY *b = face->ob;
  for (int32_t i = 0; i < *n; i++, b = b->next) {
    AF_InitPolyline(2, &loops[i].poly);
    loops[i].hole = i > 0;
    if (ObjLoopPolyline(b, &options, &loops[i].poly) < 0 || loops[i].poly.count < 1 ||
        loops[i].poly.dim < 2) {
      FreeObjLoops(loops, i + 1);
      *n = -1;
      return NULL;
    }
  }
  return loops;
}

static int32_t ObjWriteLoop(ObjLoop *loop, int32_t *curves, ObjOutput *out) {
  loop->number = ++*curves;
  if (ObjPrint(out, "# ----- %s curve %d --- \n", loop->hole ? "hole" : "trim", loop->number) < 0) return -1;
  const AF_POLYLINE *pl = &loop->poly;
  for (int32_t k = 0; k < pl->count; k++) {
    const double *p = pl->P + (size_t)k * pl->dim;
    if (ObjPrint(out, "vp %f %f\n", p[0], p[1]) < 0) return -1;
  }
  if (ObjPrint(out, "cstype %s%s\n", "", "bezier") < 0 || ObjPrint(out, "deg %d\n", 1) < 0) return -1;
  ObjLine l = {NULL, 0, 0, 0};
  int32_t r = 0;
  ObjLineAppend(&l, "curv2");
  for (int32_t k = pl->count; k >= 1 && r == 0; k--) {
    r = ObjLineItemRoom(&l, out);
    ObjLineAppend(&l, " -%d", k);
  }
  if (r == 0) r = ObjLineEnd(&l, out);
  ObjLineAppend(&l, "parm u");
  for (int32_t k = 0; k < pl->count && r == 0; k++) {
    r = ObjLineItemRoom(&l, out);
    ObjLineAppend(&l, " %d", k);
  }
  if (r == 0) r = ObjLineEnd(&l, out);
  FreeObjLine(&l);
  if (r == 0) r = WriteOBJText("end\n", out);
  return r;
}

int32_t WriteOBJFace(AG_FACE *face, int32_t *curves, ObjOutput *out, double angle) {
  if (!face || !curves || !out || !face->srf) return -1;
  int32_t n = 0;
  ObjLoop *loops = ObjFaceLoops(face, angle, &n);
  if (n < 0) return OBJ_NOT_CONVERTED;
  int32_t r = 0;
  for (int32_t i = 0; i < n && r == 0; i++) r = ObjWriteLoop(&loops[i], curves, out);
  if (r == 0) r = WriteOBJText("# --- surface ---\n", out);
  if (r == 0) r = WriteOBJSurface(face->srf, out);
  for (int32_t i = 0; i < n && r == 0; i++)
    r = ObjPrint(out, "%s %d %d %d\n", loops[i].hole ? "hole" : "trim", 0, loops[i].poly.count - 1,
                 loops[i].number);
  if (r == 0) r = WriteOBJText("end\n", out);
  FreeObjLoops(loops, n);
  return r;
}

int32_t WriteOBJObject(AG_OB *ob, int32_t *curves, ObjOutput *out, double angle) {
  if (ag_type(ob) == AG_ID_FACE) return WriteOBJFace((AG_FACE *)ob, curves, out, angle);
  if (ag_type(ob) != AG_ID_SHELL) return 0;
  AG_SHELL *sh = (AG_SHELL *)ob;
  int32_t r = 0;
  AG_FACE *f = sh->f;
  for (int64_t guard = 0; f && guard < INT32_MAX; guard++) {
    if ((r = WriteOBJFace(f, curves, out, angle)) == -1) return r;
    if ((f = f->next) == sh->f) break;
  }
  return r;
}

// ---- Save As and Export ----

int32_t WriteObjFile(const char *path, int32_t selectedOnly) {
  ExchangeOutput file;
  if (!path || !OpenExchangeOutput(&file, path)) return 0;
  ObjOutput out = {file.file, 0, 0};
  int32_t curves = 0, r = 0;
  for (ObjectHeader *h = FirstHeader; h && r == 0; h = h->next) {
    if (h->classId != AgObjectClassId || !ExchangeObjectIsExported(h, selectedOnly)) continue;
    // An object that cannot be converted is passed over.
    if ((r = WriteOBJObject(GetHeaderAgObject(h), &curves, &out, OBJ_ANGLE_TOLERANCE)) == OBJ_NOT_CONVERTED)
      r = 0;
  }
  if (out.failed) file.failed = 1;
  if (r < 0 || !CloseExchangeOutput(&file, r == 0)) {
    ConsolePrint("Problem writing obj file.\n");
    return 0;
  }
  return 1;
}

// ---- The command ----

// The most faces one writeOBJFile writes.
static const int32_t OBJ_COMMAND_FACES_MAX = 512;

static int32_t ObjCommandCancel(void) {
  GI_Printf("*Cancel*");
  GI_EndAction();
  return 0;
}

int32_t GI_WriteOBJFileCommand(void) {
  GI_BeginAction();
  void **picked = (void **)calloc((size_t)OBJ_COMMAND_FACES_MAX, sizeof *picked);
  if (!picked) return ObjCommandCancel();
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  go.min_count = 1;
  go.max_count = OBJ_COMMAND_FACES_MAX;
  go.objects = picked;
  if (GetObjectsNoDuplicates(&go) != 0 || go.count < 1) {
    free(picked);
    return ObjCommandCancel();
  }
  char path[GI_FILE_NAME_SIZE];
  FILE *f = NULL;
  if (GI_GetSaveFile("FileName", NULL, "obj", 0, path, &f) != 0) {
    free(picked);
    return ObjCommandCancel();
  }
  // A text file: its lines end in carriage return and line feed.
  ObjOutput out = {f, 1, 0};
  int32_t curves = 0, written = 0, r = 0;
  for (int32_t i = 0; i < go.count && r != -1; i++)
    if ((r = WriteOBJObject((AG_OB *)picked[i], &curves, &out, OBJ_ANGLE_TOLERANCE)) == 0) written++;
  free(picked);
  if (fclose(f) != 0) out.failed = 1;
  if (out.failed) {
    // Nothing of a failed file is kept.
    remove(path);
    ConsolePrint("Problem writing obj file.\n");
    GI_EndAction();
    return 0;
  }
  ConsolePrint("Wrote %d faces to %s.\n", written, path);
  GI_EndAction();
  return 1;
}

// ---- Points of curve pieces on faces ----

int32_t OBJPieceSurfacePoint(const ObjPieceCurve *records, int32_t i, double t, double uv[2]) {
  if (!records || i < 0 || !uv) return -1;
  const ObjPieceCurve *rec = &records[i];
  for (const ObjPiece *p = rec->pieces; p; p = p->next) {
    if (t < p->t0 || t > p->t1) continue;
    if (!p->face || !p->face->srf || !rec->curve) return -1;
    double P[3];
    if (ag_eval1_0(t, rec->curve, P) < 0) return -1;
    return ag_pt_srf_param(p->face->srf, P, 0, uv);
  }
  return 0;
}
