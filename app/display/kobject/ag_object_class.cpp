// ag_object_class.cpp: the object class "ag_object": start-up of the class
// and the kernel, the normalisation that makes any kernel object a curve,
// face or shell with a header and a tree, the ways commands add objects,
// the attribute operations, point mapping, and the slots that are not
// drawing, picking or selection (those are in ag_object_display.cpp).
#include <stdlib.h>
#include <string.h>

#include "kobject_internal.h"
#include "display/kernel_mesh.h"
#include "display/objects.h"
#include "display/input.h"
#include "display/palette.h"
#include "document/document.h"
#include "shell/command.h"
#include "shell/console.h"
#include "shell/mainwnd.h"

int32_t g_IsoDensity = 1;
AgPointEditor g_AgPointEditor;

// ---- Small helpers ----

AgObjectHeader *AgHeader(ObjectHeader *h) {
  if (!h || AgObjectClassId < 0 || h->classId != (uint16_t)AgObjectClassId) return NULL;
  return (AgObjectHeader *)h;
}

HangerRecord *AgTopRecord(ObjectHeader *h) {
  return AgHeader(h) ? (HangerRecord *)h->objectData : NULL;
}

AG_OB *GetHeaderAgObject(ObjectHeader *h) {
  HangerRecord *top = AgTopRecord(h);
  return top ? top->object : NULL;
}

ObjectHeader *GetAgObjectHeader(AG_OB *ob) {
  HangerRecord *r = HangerOf(ob);
  return r ? r->header : NULL;
}

int32_t IsTopLevelAgObject(AG_OB *ob) {
  HangerRecord *r = HangerOf(ob);
  return r && !r->parent ? 1 : 0;
}

int32_t AgPointsMode(ObjectHeader *h) {
  HangerRecord *top = AgTopRecord(h);
  return top ? top->pointsMode : 0;
}

uint32_t AgSelectionMark(void) { return g_SelectColorIndex ? g_SelectColorIndex : 1u; }

void FreeAgRenderMesh(AgObjectHeader *a) {
  free(a->meshPoints);
  free(a->meshVertexNormals);
  free(a->meshTextureCoords);
  free(a->meshFaces);
  free(a->meshFaceNormals);
  a->meshPoints = a->meshVertexNormals = a->meshTextureCoords = a->meshFaceNormals = NULL;
  a->meshFaces = NULL;
  a->meshPointCount = a->meshFaceCount = 0;
}

// Maps every mesh point and the end of its normal; the new normal is the
// unit vector between the two mapped points (the old one kept where they
// coincide).  A mirror turns each face over (a quadrangle swaps its
// second and fourth corners, a triangle its second and third, keeping
// the fourth equal to the third).  The face normals are made again.
void MapAgRenderMesh(AgObjectHeader *a, PointMapFunction map, void *context, int32_t mirror) {
  for (int32_t i = 0; i < a->meshPointCount; i++)
    MapMeshPointAndNormal(a->meshPoints + 3 * i, a->meshVertexNormals ? a->meshVertexNormals + 3 * i : NULL,
                          map, context);
  if (mirror) ReverseMeshFaces(a->meshFaceCount, a->meshFaces);
  MeshFaceNormals(a->meshFaceCount, a->meshPoints, a->meshFaces, a->meshFaceNormals);
}

static char *CopyText(const char *s) {
  if (!s) return NULL;
  const size_t n = strlen(s) + 1;
  char *c = (char *)malloc(n);
  if (c) memcpy(c, s, n);
  return c;
}

// A copy of n bytes, or null (also for a null source or n 0).
static void *CopyBytes(const void *src, size_t n) {
  if (!src || n == 0) return NULL;
  void *c = malloc(n);
  if (c) memcpy(c, src, n);
  return c;
}

// ---- Normalisation ----

static void ConvertFailed(int type) {
  const char *name = ag_class_name(type);
  ConsolePrint("NewAgObject(): Couldn't convert input object: %s\n", name ? name : "");
}

// A spline becomes a curve; the spline goes.
static AG_OB *SplineToCurve(AG_OB *ob) {
  AG_CURVE *crv = NULL;
  if (ag_ob_to_crv(ob, &crv) < 0) crv = NULL;
  ag_ob_delete(&ob);
  return crv;
}

// A planar surface becomes a face, any other a shell; the surface goes.
static AG_OB *SurfaceToObject(AG_OB *ob) {
  AG_SURFACE *srf = (AG_SURFACE *)ob;
  AG_OB *out = NULL;
  if (ag_is_planar(srf, AG_DISTANCE_TOL, NULL, NULL)) {
    AG_FACE *face = NULL;
    if (ag_ob_to_face(srf, &face) >= 0) out = face;
  } else {
    out = ag_srf_to_sh(&srf);
  }
  ag_ob_delete_as(&srf);
  return out;
}

// A shell of several faces gets its outer flag and, with orient, is turned
// to face outward; a shell of one face gives its face; the shell goes
// otherwise.
static AG_OB *NormaliseShell(AG_OB *ob, int orient) {
  AG_SHELL *sh = (AG_SHELL *)ob;
  const int n = ag_ob_count(sh);
  if (n > 1) {
    sh->outer = 0;
    ag_sh_set_outer(sh);
    if (orient && sh->outer < 0) ag_sh_flip(sh);
    return sh;
  }
  AG_FACE *face = n == 1 ? sh->f : NULL;
  if (face) {
    sh->f = NULL;
    face->owner = NULL;
  }
  ag_ob_delete_as(&sh);
  return face;
}

// Every piece one span: the kernel's split cuts only where the curve
// kinks, so a piece still spanning several knots is cut again.
static AG_CURVE *SplitCurveAtKnots(AG_CURVE *crv) {
  ag_crv_split_at_knots(crv);
  AG_SPLINE *bs = crv->bs0;
  int32_t multi = 0;
  for (int32_t i = 0; bs && i < crv->nbs; i++, bs = bs->next)
    if (ag_bs_nspans(bs) > 1) multi = 1;
  if (!multi) return crv;
  AG_CURVE *cut = NULL;
  if (ag_ob_to_crv(crv, &cut) < 0 || !cut) return crv;
  ag_ob_delete_as(&crv);
  return cut;
}

// A face that shares no edge takes the outward orientation of the closed
// shell it would make alone.
static void OrientSingleFace(AG_FACE *face) {
  if (!ag_face_is_single(face)) return;
  AG_SHELL *sh = ag_sh_from_faces(face);
  if (!sh) return;
  if (sh->outer < 0) face->flipnorm = face->flipnorm == 0 ? 1 : 0;
  face->owner = NULL;
  sh->f = NULL;
  ag_ob_delete_as(&sh);
}

// Each edge curve is owned by its trimmed edge.
static void SetEdgeOwners(AG_OB *ob) {
  const int type = ag_type(ob);
  if (type == AG_ID_TEDGE) {
    AG_TEDGE *te = (AG_TEDGE *)ob;
    if (te->edge) te->edge->owner = te;
    return;
  }
  if (type != AG_ID_FACE && type != AG_ID_SHELL && type != AG_ID_BOUNDARY) return;
  const int n = ag_ob_count(ob);
  for (int i = 0; i < n; i++) SetEdgeOwners(ag_ob_get(ob, i));
}

// Normalises ob into a curve, face or shell; null when it cannot (the
// message printed; the input consumed for splines, surfaces and shells).
// With orient, a shell of several faces and a face that shares no edge
// are turned to face outward; without it they keep the sides they have.
static AG_OB *NormaliseAgObject(AG_OB *ob, int orient) {
  const int type = ag_type(ob);
  AG_OB *out = NULL;
  switch (type) {
    case AG_ID_SPLINE:
      out = SplineToCurve(ob);
      break;
    case AG_ID_CURVE:
    case AG_ID_FACE:
      out = ob;
      break;
    case AG_ID_SURFACE:
      out = SurfaceToObject(ob);
      break;
    case AG_ID_SHELL:
      out = NormaliseShell(ob, orient);
      break;
    default:
      break;
  }
  if (!out) {
    ConvertFailed(type);
    return NULL;
  }
  if (ag_type(out) == AG_ID_CURVE) {
    AG_CURVE *crv = (AG_CURVE *)out;
    if (crv->dim == 2) ag_crv_add_dim(crv, 0.0);
    out = SplitCurveAtKnots(crv);
  } else if (orient && ag_type(out) == AG_ID_FACE) {
    OrientSingleFace((AG_FACE *)out);
  }
  SetEdgeOwners(out);
  return out;
}

static ObjectHeader *NewAgObjectOriented(AG_OB *ob, int orient) {
  if (!ob) return NULL;
  ob = NormaliseAgObject(ob, orient);
  if (!ob) return NULL;
  AgObjectHeader *a = (AgObjectHeader *)calloc(1, sizeof *a);
  if (!a) {
    ConsolePrint("Not enough memory to create object\n");
    ag_ob_delete(&ob);
    return NULL;
  }
  InitHeader(&a->header, AgObjectClassId, NULL);
  if (!AttachAgObject(&a->header, ob)) {
    ConsolePrint("Failed to create object...\n");
    free(a);
    ag_ob_delete(&ob);
    return NULL;
  }
  return &a->header;
}

ObjectHeader *NewAgObject(AG_OB *ob) { return NewAgObjectOriented(ob, 1); }

ObjectHeader *NewAgObjectAsGiven(AG_OB *ob) { return NewAgObjectOriented(ob, 0); }

int32_t AttachAgObject(ObjectHeader *h, AG_OB *ob) {
  if (!h || !ob) return 0;
  if (h->objectData) {
    MessageBoxA(g_MainWindow, "New header has object attached", NULL, MB_OK);
    return 0;
  }
  ((AgObjectHeader *)h)->isoDensity = g_IsoDensity;
  return BuildHangerTree(h, ob);
}

int32_t AddAgObject(AG_OB *ob) {
  ObjectHeader *h = NewAgObject(ob);
  if (!h) return 0;
  AddObjectToDocument(h);
  return 1;
}

int32_t AddNurbsCurve(const AF_NURB *curve) {
  AG_SPLINE *bs = NurbsToAgCurve(curve);
  return bs ? AddAgObject(bs) : 0;
}

int32_t AddNurbsSurface(const AF_NURB_SRF *surface) {
  AG_SURFACE *srf = NurbsToAgSurface(surface);
  return srf ? AddAgObject(srf) : 0;
}

int32_t AddAgObjectWithAttributes(AG_OB *oldOb, AG_OB *newOb) {
  if (!oldOb || !newOb) return 0;
  ObjectHeader *h = NewAgObject(newOb);
  if (!h) return 0;
  CopyAgObjectAttributes(oldOb, GetHeaderAgObject(h));
  RemoveObjectFromModel(&oldOb);
  CreateHeader(h);
  DrawObjectInViewports(h);
  return 1;
}

int32_t DeleteAgObjectHeader(AG_OB **ob) {
  if (!ob || !IsTopLevelAgObject(*ob)) return 0;
  DeleteHeader(GetAgObjectHeader(*ob));
  *ob = NULL;
  return 1;
}

// ---- Attributes ----

static void SetAgPointsMode(AG_OB *ob, int32_t mode) {
  if (g_AgPointEditor.setPointsMode) g_AgPointEditor.setPointsMode(ob, mode);
}

int32_t CopyAgObjectPointsMode(AG_OB *from, AG_OB *to) {
  ObjectHeader *a = GetAgObjectHeader(from), *b = GetAgObjectHeader(to);
  const int32_t mode = AgPointsMode(a);
  if (!mode || !b) return 0;
  SetAgPointsMode(to, mode);
  DrawObjectInViewports(b);
  b->flags |= HEADER_SELECTED;
  return mode;
}

void CopyAgObjectAttributes(AG_OB *from, AG_OB *to) {
  ObjectHeader *a = GetAgObjectHeader(from), *b = GetAgObjectHeader(to);
  if (!a || !b) return;
  CopyAgObjectPointsMode(from, to);
  b->layer = a->layer;
  if (a->textureFile) {
    char *t = CopyText(a->textureFile);
    if (t) {
      free(b->textureFile);
      b->textureFile = t;
    }
  }
  if (a->bumpFile) {
    char *t = CopyText(a->bumpFile);
    if (t) {
      free(b->bumpFile);
      b->bumpFile = t;
    }
  }
  b->transparency = a->transparency;
  memcpy(b->color, a->color, sizeof b->color);
  b->shine = a->shine;
}

// ---- Point mapping ----

// Maps one stored control point: homogeneous points in plain coordinates.
static void MapStoredPoint(double *pw, int32_t dim, int32_t homogeneous, PointMapFunction map,
                           void *context) {
  const double w = homogeneous ? pw[dim] : 1.0;
  double p[3] = {0, 0, 0};
  for (int32_t k = 0; k < dim && k < 3; k++) p[k] = w != 0.0 ? pw[k] / w : pw[k];
  map(p, p, context);
  for (int32_t k = 0; k < dim && k < 3; k++) pw[k] = w != 0.0 ? p[k] * w : p[k];
}

static void MapSpline(AG_SPLINE *bs, PointMapFunction map, void *context) {
  if (bs->dim != 3 || !bs->node0) return;
  AG_CNODE *n = bs->node0;
  for (int32_t i = 0; n && i < bs->m + bs->n; i++, n = n->next)
    if (n->Pw) MapStoredPoint(n->Pw, 3, bs->rat == -1, map, context);
  ag_bs_changed(bs);
}

static void MapSurface(AG_SURFACE *srf, PointMapFunction map, void *context) {
  if (srf->dim != 3 || srf->nu + srf->mu < 2 || srf->nv + srf->mv < 2 || !srf->node0) return;
  const int32_t homogeneous = srf->ratu == -1 || srf->ratv == -1;
  AG_SNODE *row = srf->node0;
  for (int32_t j = 0; row && j < srf->nv + srf->mv; j++, row = row->vnext) {
    AG_SNODE *n = row;
    for (int32_t i = 0; n && i < srf->nu + srf->mu; i++, n = n->unext)
      if (n->Pw) MapStoredPoint(n->Pw, 3, homogeneous, map, context);
  }
  ag_srf_box(srf);
  ag_srf_set_props(srf);
  ag_srf_set_sing(srf);
}

void MapAgObjectPoints(AG_OB *ob, PointMapFunction map, void *context) {
  if (!ob || !map) return;
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
      MapSpline((AG_SPLINE *)ob, map, context);
      break;
    case AG_ID_CURVE: {
      AG_CURVE *c = (AG_CURVE *)ob;
      AG_SPLINE *bs = c->bs0;
      for (int32_t i = 0; bs && i < c->nbs; i++, bs = bs->next) MapSpline(bs, map, context);
      ag_crv_split_at_knots(c);
      break;
    }
    case AG_ID_SURFACE:
      MapSurface((AG_SURFACE *)ob, map, context);
      break;
    case AG_ID_TEDGE:
      if (((AG_TEDGE *)ob)->edge) MapAgObjectPoints(((AG_TEDGE *)ob)->edge, map, context);
      break;
    case AG_ID_BOUNDARY:
    case AG_ID_FACE:
    case AG_ID_SHELL: {
      if (ag_type(ob) == AG_ID_FACE) MapAgObjectPoints(((AG_FACE *)ob)->srf, map, context);
      const int n = ag_ob_count(ob);
      for (int i = 0; i < n; i++) MapAgObjectPoints(ag_ob_get(ob, i), map, context);
      if (ag_type(ob) == AG_ID_SHELL) {
        AG_SHELL *sh = (AG_SHELL *)ob;
        ag_sh_set_outer(sh);
        if (sh->outer < 0) ag_sh_flip(sh);
      }
      break;
    }
    default:
      break;
  }
  ag_box_update(ob);
}

void TransformAgObjectBetweenFrames(AG_OB *ob, const double source[9], const double target[9]) {
  FramePairXform xf;
  memcpy(&xf.source, source, sizeof xf.source);
  memcpy(&xf.target, target, sizeof xf.target);
  MapAgObjectPoints(ob, MapPointByFramePair, &xf);
}

// ---- Slots other than drawing, picking and selection ----

int32_t AgObjectFree(ObjectHeader *h) {
  UnhookHeader(h);
  if (AgPointsMode(h)) SetAgPointsMode(GetHeaderAgObject(h), 0);
  AgObjectHeader *a = (AgObjectHeader *)h;
  FreeAgRenderMesh(a);
  HangerRecord *top = (HangerRecord *)h->objectData;
  AG_OB *ob = top ? top->object : NULL;
  FreeHangerTree(top);
  h->objectData = NULL;
  free(h);
  if (ob) ag_ob_delete(&ob);
  return 1;
}

// A copy of the curve record without its selected control points (at
// the running index, so that later indices follow the removals); null
// when memory fails or nothing is left to make a curve of.
static AG_CURVE *CurveWithoutSelectedPoints(HangerRecord *top) {
  const AF_NURB &c = top->nurbsCurve;
  if (!c.cv || !c.knot || !top->pointSelected) return NULL;
  AF_NURB copy = c;
  const size_t cvBytes = (size_t)c.cv_count * (size_t)(c.dim + c.is_rat) * sizeof(double);
  const size_t knotBytes = (size_t)(c.order + c.cv_count - 2) * sizeof(double);
  copy.cv = (double *)malloc(cvBytes);
  copy.knot = (double *)malloc(knotBytes);
  AG_CURVE *made = NULL;
  if (copy.cv && copy.knot) {
    memcpy(copy.cv, c.cv, cvBytes);
    memcpy(copy.knot, c.knot, knotBytes);
    const int closed = AF_IsNurbClosed(&copy);
    int32_t removed = 0, ok = 1;
    for (int32_t i = 0; i < top->pointCount && ok; i++)
      if (top->pointSelected[i]) ok = AF_RemoveNurbCv(&copy, closed, i - removed++) == 0;
    if (ok) made = NurbsToAgCurveAtKnots(&copy);
  }
  FreeNurbsCurve(&copy);
  return made;
}

int32_t AgObjectDeleteSelected(ObjectHeader *h) {
  HangerRecord *top = AgTopRecord(h);
  const int32_t mode = AgPointsMode(h);
  if (mode == 0) return 1;
  if (mode != 1 || !top || ag_type(top->object) != AG_ID_CURVE) return 0;
  // The curve without the selected control points replaces the old one,
  // which the caller deletes.
  AG_CURVE *made = CurveWithoutSelectedPoints(top);
  ObjectHeader *d = made ? NewAgObject(made) : NULL;
  if (!d) return 0;
  d->flags |= HEADER_SELECTED;
  SetAgPointsMode(GetHeaderAgObject(d), 1);
  CopyAgObjectAttributes(top->object, GetHeaderAgObject(d));
  DrawObjectInViewports(d);
  CreateHeader(d);
  return 1;
}

static void MarkSelection(HangerRecord *r, void *value) { r->selection = *(uint32_t *)value; }

ObjectHeader *AgObjectDuplicate(ObjectHeader *h) {
  AG_OB *ob = GetHeaderAgObject(h);
  AG_OB *copy = ob ? ag_ob_copy(ob) : NULL;
  if (!copy) return NULL;
  const int32_t density = g_IsoDensity;
  g_IsoDensity = AgHeader(h)->isoDensity;
  ObjectHeader *d = NewAgObject(copy);
  g_IsoDensity = density;
  if (!d) return NULL;
  HangerRecord *from = AgTopRecord(h), *to = AgTopRecord(d);
  if (from->pointsMode) {
    // The copy shows the same points with the same selected and hidden
    // ones; a copy that cannot show any is no copy.
    SetAgPointsMode(to->object, from->pointsMode);
    if (to->pointCount <= 0) {
      FreeHeader(d);
      return NULL;
    }
    if (to->pointCount == from->pointCount && from->pointSelected && to->pointSelected) {
      memcpy(to->pointSelected, from->pointSelected, (size_t)from->pointCount);
      memcpy(to->pointHidden, from->pointHidden, (size_t)from->pointCount);
    }
  } else {
    uint32_t mark = (h->flags & HEADER_SELECTED) ? AgSelectionMark() : 0;
    ForEachHangerRecord(to, MarkSelection, &mark);
  }
  AgObjectHeader *src = AgHeader(h), *dst = AgHeader(d);
  d->layer = h->layer;
  memcpy(d->color, h->color, sizeof d->color);
  d->shine = h->shine;
  d->flags = (d->flags & ~HEADER_SELECTED) | (h->flags & HEADER_SELECTED);
  d->textureFile = CopyText(h->textureFile);
  d->bumpFile = CopyText(h->bumpFile);
  d->transparency = h->transparency;
  if (src->meshPointCount > 0 && src->meshFaceCount > 0) {
    const size_t np = (size_t)src->meshPointCount, nf = (size_t)src->meshFaceCount;
    dst->meshPoints = (double *)CopyBytes(src->meshPoints, np * 3 * sizeof(double));
    dst->meshVertexNormals = (double *)CopyBytes(src->meshVertexNormals, np * 3 * sizeof(double));
    dst->meshTextureCoords = (double *)CopyBytes(src->meshTextureCoords, np * 2 * sizeof(double));
    dst->meshFaces = (int32_t *)CopyBytes(src->meshFaces, nf * 4 * sizeof(int32_t));
    dst->meshFaceNormals = (double *)CopyBytes(src->meshFaceNormals, nf * 3 * sizeof(double));
    dst->meshPointCount = src->meshPointCount;
    dst->meshFaceCount = src->meshFaceCount;
    // A copy that cannot be had is no mesh: the object is meshed again.
    if (!dst->meshPoints || !dst->meshFaces || !dst->meshFaceNormals ||
        (src->meshVertexNormals && !dst->meshVertexNormals) ||
        (src->meshTextureCoords && !dst->meshTextureCoords))
      FreeAgRenderMesh(dst);
  }
  return d;
}

int32_t AgObjectGetBox(ObjectHeader *h, struct BoundingBox *box) {
  AG_MMBOX *b = ag_box(GetHeaderAgObject(h));
  if (!b) {
    box->valid = 0;
    return 1;
  }
  for (int k = 0; k < 3; k++) {
    box->min[k] = b->min[k];
    box->max[k] = b->max[k];
  }
  box->valid = 1;
  return 1;
}

int32_t AgObjectCanTransform(ObjectHeader *h, PointMapFunction, void *, int32_t kind, int32_t) {
  HangerRecord *top = AgTopRecord(h);
  if (!top) return 0;
  if (top->pointsMode && CountSelectedPoints(h) <= 0) return 0;
  if (ag_type(top->object) == AG_ID_SHELL) return kind != TRANSFORM_DEFORM ? 1 : 0;
  return 1;
}

// The cached mesh moved onto the edited surface copy: each point and its
// normal evaluated again at its texture parameters over the domain.
// Returns 1; 0 when there is no mesh or copy to move.
static int32_t MoveAgRenderMeshToSurface(AgObjectHeader *a, HangerRecord *top) {
  AF_NURB_SRF *s = &top->nurbsSurface;
  if (a->meshPointCount <= 0 || !a->meshTextureCoords || !a->meshPoints || !a->meshFaceNormals ||
      !s->cv || !top->surfacePoints || ag_type(top->object) != AG_ID_FACE)
    return 0;
  if (g_AgPointEditor.buildControlPointGrid)
    g_AgPointEditor.buildControlPointGrid(s, ((AG_FACE *)top->object)->srf, top->surfacePoints,
                                          top->pointCount);
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  AF_GetNurbSrfDomain(s, 0, &u0, &u1);
  AF_GetNurbSrfDomain(s, 1, &v0, &v1);
  int hint[2] = {0, 0};
  for (int32_t i = 0; i < a->meshPointCount; i++) {
    const double u = u0 + a->meshTextureCoords[2 * i] * (u1 - u0);
    const double v = v0 + a->meshTextureCoords[2 * i + 1] * (v1 - v0);
    double n[3], *p = a->meshPoints + 3 * i;
    if (AF_EvNurbSrfNormal(s, hint, u, v, 0, p, NULL, NULL, n) != 0) continue;
    if (a->meshVertexNormals) memcpy(a->meshVertexNormals + 3 * i, n, sizeof n);
  }
  MeshFaceNormals(a->meshFaceCount, a->meshPoints, a->meshFaces, a->meshFaceNormals);
  return 1;
}

int32_t AgObjectTransform(ObjectHeader *h, PointMapFunction map, void *context, int32_t kind,
                          int32_t mirror) {
  AG_OB *ob = GetHeaderAgObject(h);
  if (!ob) return 0;
  AgObjectHeader *a = AgHeader(h);
  HangerRecord *top = AgTopRecord(h);
  if (top->pointsMode) {
    if (g_AgPointEditor.transformSelectedPoints) g_AgPointEditor.transformSelectedPoints(ob, map, context);
    RebuildDisplayTree(h);
    const int32_t shading = g_AgPointEditor.isDynamicShading && g_AgPointEditor.isDynamicShading();
    if (!shading || !MoveAgRenderMeshToSurface(a, AgTopRecord(h))) FreeAgRenderMesh(a);
    return 1;
  }
  const int type = ag_type(ob);
  if (type == AG_ID_SHELL && kind == TRANSFORM_DEFORM) return 0;
  MapAgObjectPoints(ob, map, context);
  if (type == AG_ID_FACE && kind == TRANSFORM_DEFORM) RebuildAgIsoEdges((AG_FACE *)ob);
  if (mirror) {
    ag_ob_flip(&ob);
    // The reflection turned the shell's faces inward; the flip turns them
    // out again but also marks the material as outside, which the mirror
    // image of a solid is not.
    if (type == AG_ID_SHELL) ((AG_SHELL *)ob)->outer = -((AG_SHELL *)ob)->outer;
  }
  RebuildDisplayTree(h);
  // A rigid map carries the cached mesh along; any other change meshes
  // the object again when the mesh is next asked for.
  if (kind == TRANSFORM_RIGID && a->meshPointCount > 0 && a->meshFaceCount > 0 && a->meshPoints &&
      a->meshFaces && a->meshFaceNormals)
    MapAgRenderMesh(a, map, context, mirror);
  else
    FreeAgRenderMesh(a);
  return 1;
}

ObjectHeader *AgObjectReadChunk(ObjectHeader *, const uint8_t *chunk, size_t size) {
  AG_MEM_BUF buf = {(int64_t)size, chunk};
  AG_OB *ob = chunk && size > 0 && size <= (size_t)INT64_MAX ? ag_ob_read_mem(&buf) : NULL;
  if (!ob) {
    ConsolePrint("error reading databuffer\n");
    return NULL;
  }
  return NewAgObject(ob);
}

int32_t AgObjectGetPlane(ObjectHeader *h, struct PlaneFrame *plane) {
  static const PlaneFrame k_DefaultFrame = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  *plane = k_DefaultFrame;
  double p[3], x[3], y[3], n[3];
  if (ag_ob_plane(GetHeaderAgObject(h), p, x, y, n) < 0) return 0;
  // The y axis is made from the plane's normal and the x axis, so that it
  // lies in the plane whatever second direction the kernel gives.
  if (VecIsZero(x) || VecIsZero(n)) return 0;
  memcpy(plane->origin, p, sizeof p);
  VecUnitize(x);
  memcpy(plane->xaxis, x, sizeof x);
  VecCross(n, x, plane->yaxis);
  if (!VecUnitizeOrZero(plane->yaxis)) return 0;
  return 1;
}

// A face may have RENDER_MESH_FACE_BUDGET triangles; a shell
// RENDER_MESH_FACES_PER_FACE per face, never fewer than a face.
static int32_t RenderMeshBudget(AG_OB *ob) {
  if (ag_type(ob) != AG_ID_SHELL) return RENDER_MESH_FACE_BUDGET;
  const int64_t n = (int64_t)ag_ob_count(ob) * RENDER_MESH_FACES_PER_FACE;
  if (n < RENDER_MESH_FACE_BUDGET) return RENDER_MESH_FACE_BUDGET;
  return n > INT32_MAX ? INT32_MAX : (int32_t)n;
}

// Meshes the object into its cached render mesh.  Returns 1; 0 when the
// mesher gives nothing or memory fails (no cache).
static int32_t BuildAgRenderMesh(AgObjectHeader *a, AG_OB *ob) {
  MeshArrays m;
  if (!MeshKernelObject(ob, &m, RENDER_MESH_ANGLE, RENDER_MESH_SECOND, 0, RenderMeshBudget(ob), 0, 0))
    return 0;
  double *faceNormals = (double *)malloc((size_t)m.faceCount * 3 * sizeof(double));
  if (!faceNormals) {
    FreeMeshArrays(&m);
    return 0;
  }
  MeshFaceNormals(m.faceCount, m.points, m.faces, faceNormals);
  FreeAgRenderMesh(a);
  a->meshPoints = m.points;
  a->meshVertexNormals = m.vertexNormals;
  a->meshTextureCoords = m.textureCoords;
  a->meshFaces = m.faces;
  a->meshFaceNormals = faceNormals;
  a->meshPointCount = m.pointCount;
  a->meshFaceCount = m.faceCount;
  return 1;
}

int32_t AgObjectGetRenderMesh(ObjectHeader *h, struct RenderMeshInfo *mesh) {
  AgObjectHeader *a = AgHeader(h);
  AG_OB *ob = GetHeaderAgObject(h);
  if (!a || !ob || ag_type(ob) == AG_ID_CURVE) return 0;
  if ((a->meshPointCount <= 0 || a->meshFaceCount <= 0) && !BuildAgRenderMesh(a, ob)) return 0;
  mesh->points = a->meshPoints;
  mesh->faces = a->meshFaces;
  mesh->pointCount = a->meshPointCount;
  mesh->faceCount = a->meshFaceCount;
  mesh->faceNormals = a->meshFaceNormals;
  mesh->vertexNormals = a->meshVertexNormals;
  mesh->textureCoords = a->meshTextureCoords;
  return 1;
}

int32_t AgObjectPointsOn(ObjectHeader *h) {
  SetAgPointsMode(GetHeaderAgObject(h), 1);
  return 1;
}

int32_t AgObjectPointsOff(ObjectHeader *h) {
  if (AgPointsMode(h)) SetAgPointsMode(GetHeaderAgObject(h), 0);
  return 1;
}

int32_t AgObjectPointsAreOn(ObjectHeader *h) { return AgPointsMode(h) != 0 ? 1 : 0; }

// The editable points (hidden flag clear) of the top record, in order.
static int32_t VisiblePoints(HangerRecord *top, int32_t *index, int32_t max) {
  int32_t n = 0;
  for (int32_t i = 0; i < top->pointCount; i++)
    if (!top->pointHidden || !top->pointHidden[i]) {
      if (index && n < max) index[n] = i;
      n++;
    }
  return n;
}

int32_t AgObjectGetEditPoints(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count) {
  if (points) *points = NULL;
  if (flags) *flags = NULL;
  if (count) *count = 0;
  HangerRecord *top = AgTopRecord(h);
  if (!top || !top->pointsMode) return 0;
  const int32_t n = VisiblePoints(top, NULL, 0);
  int32_t *index = (int32_t *)malloc((size_t)(n > 0 ? n : 1) * sizeof(int32_t));
  double *p = (double *)malloc((size_t)(n > 0 ? n : 1) * 3 * sizeof(double));
  uint8_t *f = (uint8_t *)malloc((size_t)(n > 0 ? n : 1));
  if (!index || !p || !f) {
    free(index);
    free(p);
    free(f);
    return 1;
  }
  VisiblePoints(top, index, n);
  const int32_t isCurve = ag_type(top->object) == AG_ID_CURVE;
  for (int32_t k = 0; k < n; k++) {
    const int32_t i = index[k];
    const double *src = isCurve ? top->pointPointers[i] : top->surfacePoints + 3 * i;
    memcpy(p + 3 * k, src, 3 * sizeof(double));
    f[k] = top->pointSelected ? top->pointSelected[i] : 0;
  }
  free(index);
  if (points) *points = p; else free(p);
  if (flags) *flags = f; else free(f);
  if (count) *count = n;
  return 1;
}

int32_t AgObjectPutEditPoints(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count) {
  HangerRecord *top = AgTopRecord(h);
  if (points) {
    free(*points);
    *points = NULL;
  }
  if (flags && *flags && top && top->pointSelected) {
    for (int32_t i = 0, k = 0; i < top->pointCount; i++)
      if (!top->pointHidden || !top->pointHidden[i]) top->pointSelected[i] = (*flags)[k++];
  }
  if (flags) {
    free(*flags);
    *flags = NULL;
  }
  if (count) *count = 0;
  return 1;
}

// ---- The class ----

int KernelPrintCallback(const char *text) {
  ConsolePrint("%s", text);
  return (int)strlen(text);
}

void FillAgObjectClass(ObjectClass *c) {
  c->Free = AgObjectFree;
  c->DropViewportData = AgObjectDropViewportData;
  c->DeleteSelected = AgObjectDeleteSelected;
  c->Duplicate = AgObjectDuplicate;
  c->ResetDisplay = AgObjectResetDisplay;
  c->Regenerate = AgObjectRegenerate;
  c->DrawNormal = AgObjectDrawNormal;
  c->DrawSelected = AgObjectDrawSelected;
  c->DynamicDraw = AgObjectDynamicDraw;
  c->GetBox = AgObjectGetBox;
  c->GetScreenRect = AgObjectGetScreenRect;
  c->CanTransform = AgObjectCanTransform;
  c->Transform = AgObjectTransform;
  c->ReadChunk = AgObjectReadChunk;
  c->GetPlane = AgObjectGetPlane;
  c->GetRenderMesh = AgObjectGetRenderMesh;
  c->PointsOn = AgObjectPointsOn;
  c->PointsOff = AgObjectPointsOff;
  c->PointsAreOn = AgObjectPointsAreOn;
  c->GetEditPoints = AgObjectGetEditPoints;
  c->PutEditPoints = AgObjectPutEditPoints;
  c->Select = AgObjectSelect;
  c->Unselect = AgObjectUnselect;
  c->PickAtPoint = AgObjectPickAtPoint;
  c->PickInRect = AgObjectPickInRect;
}

// The undo list's steps for kernel objects: no cached mesh or Bezier
// lists while a header waits there, rebuilt when it comes back.
static void AgObjectToUndo(ObjectHeader *h) {
  if (!AgHeader(h)) return;
  FreeAgRenderMesh(AgHeader(h));
  FreeDisplayTree(h);
}

static void AgObjectFromUndo(ObjectHeader *h) {
  if (AgHeader(h)) RebuildDisplayTree(h);
}

// The class's commands ("srf1crv", "ShowCV", "HideCV" and "ShowGrev" come
// with their handlers).
static const CommandEntry k_AgClassCommands[] = {
    {"agdebug", AgDebugCommand, 0},
    {"cp", ConstantParameterDensityCommand, 0},
    {"setcheck", SetCheckCommand, 0},
    {"oldmeshoptions", OldMeshOptionsCommand, 0},
};

int32_t InitAgObjectClass(void) {
  ObjectClass slots;
  memset(&slots, 0, sizeof slots);
  FillAgObjectClass(&slots);
  if (RegisterObjectClass(AG_OBJECT_CLASS_NAME, &slots, &AgObjectClassId) < 0) return 0;
  ag_init();
  InstallHangerCallbacks();
  ag_set_print_fn(KernelPrintCallback);
  ag_glvars02_reset();
  ag_check_off();
  ag_set_tol_angle(AG_START_ANGLE_TOL);
  g_DocumentKernelObjects.to_undo = AgObjectToUndo;
  g_DocumentKernelObjects.from_undo = AgObjectFromUndo;
  RegisterCommandTable(k_AgClassCommands,
                       (int32_t)(sizeof k_AgClassCommands / sizeof k_AgClassCommands[0]));
  return 1;
}
