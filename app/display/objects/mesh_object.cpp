// mesh_object.cpp: the class "Mesh": construction from point and face
// arrays, the wireframe of unique edges per viewport, picks, transforms,
// control-point editing and the older scene chunk.  The normals and edge
// tables are in mesh_utils.cpp, the model-file chunks in the model file.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "display/objects.h"
#include "display/palette.h"
#include "display/view.h"
#include "document/layer.h"
#include "objects_internal.h"
#include "shell/console.h"
#include "shell/settings.h"

// Holds a mesh as owned arrays of points, four-index faces and unique edges, and supplies the
// slots the object system calls on it. Creation checks the faces, builds the edges, then the
// normals and the box; a transform changes the points in place and renews normals and box.
// Regeneration projects points and edges into a viewport's display list, which normal drawing and
// picks then read. With pointsOn set, selection moves from the header's bit to one byte per point,
// and drawing, transforming and unselecting follow that.
int32_t g_HardCopyDrawing = 0;

// Returns null for a null header or one of another class, so callers can test and cast in one
// step. The id test keeps a negative class id from matching a header that carries the same
// negative value.
MeshObject *MeshOf(ObjectHeader *h) {
  return h && MeshObjectClassId >= 0 && h->classId == MeshObjectClassId ? (MeshObject *)h : NULL;
}

// Frees every array the mesh owns (not the record).
static void FreeMeshArrays(MeshObject *m) {
  // A new array of the mesh must be added here, since the failure paths of creation and
  // MeshObjectFree both rely on this list. Null entries are harmless to free, which lets a
  // half-built mesh be released.
  void *arrays[] = {m->points,       m->faces,         m->edges,         m->screenPoints,
                    m->outCodes,     m->workPoints,    m->textureCoords, m->faceNormals,
                    m->vertexNormals, m->pointSelected, m->pointHidden};
  for (void *a : arrays) free(a);
}

static void MeshBox(MeshObject *m) {
  BoundingBoxOfPoints((const double(*)[3])m->points, m->pointCount, &m->box);
}

// The face-index check of CreateMeshObject: the first index outside the
// points, in the order index1 to index4 of each face, is reported.
static int32_t MeshFacesInRange(int32_t n, int32_t m, const int32_t *faces) {
  for (int32_t f = 0; f < m; f++)
    for (int32_t k = 0; k < 4; k++) {
      // The index is computed in 64 bits because 4 * f leaves the 32-bit range from 536870912
      // faces on.
      const int32_t i = faces[4 * (int64_t)f + k];
      // With 8 points the valid indices are 0 to 7 and 8 is refused. The drawing loops later index
      // the points through the edges without checking again.
      if (i < 0 || i >= n) {
        ConsolePrint("face index%d out of bounds: %d max = %d\n", (int)k + 1, (int)i, (int)n);
        return 0;
      }
    }
  return 1;
}

// Takes ownership of all four arrays, on failure as well: they are either kept by the new mesh or
// freed here, so the caller must not touch them after a null return. points and faces are
// required; textureCoords and vertexNormals may be null.
ObjectHeader *CreateMeshObject(int32_t n, int32_t m, double *points, double *textureCoords,
                               double *vertexNormals, int32_t *faces) {
  MeshObject *mesh = NULL;
  if (n > 0 && m > 0 && points && faces && MeshFacesInRange(n, m, faces))
    mesh = (MeshObject *)calloc(1, sizeof *mesh);
  if (!mesh) {
    free(points);
    free(textureCoords);
    free(vertexNormals);
    free(faces);
    return NULL;
  }
  InitHeader(&mesh->header, MeshObjectClassId, NULL);
  mesh->pointCount = n;
  mesh->faceCount = m;
  mesh->points = points;
  mesh->faces = faces;
  mesh->textureCoords = textureCoords;
  mesh->vertexNormals = vertexNormals;
  // From here the mesh owns the input arrays, so FreeMeshArrays releases them with the rest;
  // calloc left the members not yet set null.
  if (!BuildUniqueMeshEdges(mesh)) {
    ConsolePrint("Failed to create edges.\n");
    FreeMeshArrays(mesh);
    free(mesh);
    return NULL;
  }
  mesh->screenPoints = (double *)MeshAllocArray(2 * (int64_t)n, sizeof(double));
  mesh->outCodes = (uint8_t *)MeshAllocArray(n, 1);
  mesh->workPoints = (double *)MeshAllocArray(3 * (int64_t)n, sizeof(double));
  mesh->pointSelected = (uint8_t *)MeshCallocArray(n, 1);
  mesh->pointHidden = (uint8_t *)MeshCallocArray(n, 1);
  mesh->faceNormals = (double *)MeshAllocArray(3 * (int64_t)m, sizeof(double));
  // normalsGiven separates normals supplied by the caller, which are kept and mapped with the
  // points, from computed ones, which are remade from the faces.
  if (vertexNormals)
    mesh->normalsGiven = 1;
  else
    mesh->vertexNormals = (double *)MeshAllocArray(3 * (int64_t)n, sizeof(double));
  if (!mesh->screenPoints || !mesh->outCodes || !mesh->workPoints || !mesh->pointSelected ||
      !mesh->pointHidden || !mesh->faceNormals || !mesh->vertexNormals) {
    FreeMeshArrays(mesh);
    free(mesh);
    return NULL;
  }
  MeshFaceNormals(m, points, faces, mesh->faceNormals);
  if (!mesh->normalsGiven) MeshVertexNormals(n, m, faces, mesh->faceNormals, mesh->vertexNormals);
  MeshBox(mesh);
  return &mesh->header;
}

ObjectHeader *NewMeshObject(int32_t n, int32_t m, double *points, int32_t *faces) {
  return CreateMeshObject(n, m, points, NULL, NULL, faces);
}

ObjectHeader *NewMeshObjectFromRecord(const MeshArrays *a) {
  return CreateMeshObject(a->pointCount, a->faceCount, a->points, a->textureCoords,
                          a->vertexNormals, a->faces);
}

// ---- Slots ----

int32_t MeshObjectFree(ObjectHeader *h) {
  MeshObject *m = (MeshObject *)h;
  // The header is unhooked while the record is still whole. The display lists are reached through
  // the header, so they and the arrays go before the record itself.
  UnhookHeader(h);
  FreeDisplayLists(ObjectListChain(h));
  FreeMeshArrays(m);
  free(m);
  return 1;
}

static int32_t MeshObjectDeleteSelected(ObjectHeader *h) { return ((MeshObject *)h)->pointsOn ? 0 : 1; }

// A copy of count x size bytes, or null (also for a null source).
static void *CopyMeshArray(const void *from, int64_t count, size_t size) {
  // Null means either no source or no memory, so a caller copying an optional array must compare
  // the result with the source.
  if (!from) return NULL;
  void *to = MeshAllocArray(count, size);
  if (to) memcpy(to, from, (size_t)count * size);
  return to;
}

static ObjectHeader *MeshObjectDuplicate(ObjectHeader *h) {
  MeshObject *m = (MeshObject *)h;
  const int64_t n = m->pointCount, f = m->faceCount;
  double *points = (double *)CopyMeshArray(m->points, 3 * n, sizeof(double));
  int32_t *faces = (int32_t *)CopyMeshArray(m->faces, 4 * f, sizeof(int32_t));
  double *uv = (double *)CopyMeshArray(m->textureCoords, 2 * n, sizeof(double));
  // Computed normals are not copied: handing them to CreateMeshObject would mark them as given,
  // and the copy makes its own.
  double *normals = m->normalsGiven ? (double *)CopyMeshArray(m->vertexNormals, 3 * n, sizeof(double)) : NULL;
  if (!points || !faces || (m->textureCoords && !uv) || (m->normalsGiven && !normals)) {
    free(points);
    free(faces);
    free(uv);
    free(normals);
    return NULL;
  }
  ObjectHeader *c = CreateMeshObject(m->pointCount, m->faceCount, points, uv, normals, faces);
  if (!c) return NULL;
  MeshObject *d = (MeshObject *)c;
  char *texture = h->textureFile ? strdup(h->textureFile) : NULL;
  char *bump = h->bumpFile ? strdup(h->bumpFile) : NULL;
  // The names are attached to the copy only after both were duplicated, so here they are freed
  // apart from it.
  if ((h->textureFile && !texture) || (h->bumpFile && !bump)) {
    free(texture);
    free(bump);
    MeshObjectFree(c);
    return NULL;
  }
  c->layer = h->layer;
  memcpy(c->color, h->color, sizeof c->color);
  c->shine = h->shine;
  c->transparency = h->transparency;
  c->textureFile = texture;
  c->bumpFile = bump;
  d->pointsOn = m->pointsOn;
  d->normalsGiven = m->normalsGiven;
  memcpy(d->pointSelected, m->pointSelected, (size_t)n);
  memcpy(d->pointHidden, m->pointHidden, (size_t)n);
  c->flags |= h->flags & HEADER_SELECTED;
  return c;
}

// The out code of a projected point against the viewport's clip bounds.
static uint8_t MeshOutCode(const Viewport *vp, const double s[2]) {
  // Positions on a bound count as inside, and y grows downwards. For clip bounds 0, 0, 640, 480
  // the position (700, -5) gives right and top, while (640, 480) gives 0. Two ends that share a
  // side's bit lie beyond the same side, so their edge cannot cross the view.
  const double *c = vp->clipRect;
  uint8_t code = 0;
  if (s[0] < c[0]) code |= MESH_OUT_LEFT;
  if (s[0] > c[2]) code |= MESH_OUT_RIGHT;
  if (s[1] < c[1]) code |= MESH_OUT_TOP;
  if (s[1] > c[3]) code |= MESH_OUT_BOTTOM;
  return code;
}

// Projects the point with out codes (when clip is set); behind the eye
// gives MESH_OUT_BEHIND and no position.
static uint8_t ProjectMeshPoint(const Viewport *vp, const double p[3], int32_t clip, double s[2]) {
  if (!WorldToScreenInline(p, s, vp)) {
    s[0] = s[1] = 0.0;
    return MESH_OUT_BEHIND;
  }
  if (!clip) return 0;
  const uint8_t code = MeshOutCode(vp, s);
  // A clipped position can lie far outside what a 16-bit pixel holds, so it is parked at the
  // origin and the code tells that it is no real place.
  if (code) s[0] = s[1] = 0.0;
  return code;
}

// Rounds to the nearest pixel with halves going up: 2.5 gives 3, and -2.5 gives -2.
static inline int16_t MeshPixel(double v) { return (int16_t)floor(v + 0.5); }

// One edge into the list: the end with the smaller y first (the second
// end first when both y are equal).
static int32_t AddMeshEdgeSegment(DisplayList *dl, const double a[2], const double b[2]) {
  ScreenSegment s;
  const int16_t ay = MeshPixel(a[1]), by = MeshPixel(b[1]);
  // The ends are ordered by their rounded y: 4.6 and 5.2 both become 5, count as equal, and put
  // the second end first.
  if (ay < by)
    s = {MeshPixel(a[0]), ay, MeshPixel(b[0]), by};
  else
    s = {MeshPixel(b[0]), by, MeshPixel(a[0]), ay};
  return AddDisplayLine(dl, &s);
}

// The same from ends already rounded to pixels.
static inline int32_t AddMeshEdgePixels(DisplayList *dl, const int16_t a[2], const int16_t b[2]) {
  const ScreenSegment s = a[1] < b[1] ? ScreenSegment{a[0], a[1], b[0], b[1]} : ScreenSegment{b[0], b[1], a[0], a[1]};
  if (dl->lineCount < dl->lineCapacity) {
    dl->lines[dl->lineCount++] = s;
    return 1;
  }
  return AddDisplayLine(dl, &s);
}

static int32_t MeshObjectRegenerate(ObjectHeader *h, Viewport *vp) {
  MeshObject *m = (MeshObject *)h;
  // Sized for one line per edge, which is the most this mesh can add, since an edge yields at most
  // one segment.
  DisplayList *dl = GetOrCreateDisplayList(ObjectListChain(h), vp, m->edgeCount, m->pointCount);
  if (!dl) {
    ConsolePrint("Couldn't allocate a display list for a mesh object\n");
    return 0;
  }
  // Emptied before the visibility test, so a mesh out of view or on a hidden layer leaves an empty
  // list rather than its old lines.
  dl->lineCount = 0;
  dl->pointCount = 0;
  // A result of 2 skips the mesh and 1 turns on clipping of points and edges; with another result
  // the side tests are left out.
  const int32_t where = ClipTestBoxInViewport(vp, &m->box);
  if (where != 2 && ObjectLayerIsVisible(h)) {
    const int32_t clip = where == 1;
    // With room for every point, each point's pixel is rounded once into
    // the list and its edges take their ends from there; a list made
    // smaller elsewhere rounds the ends per edge.
    const int32_t pixelsFirst = dl->pointCapacity >= m->pointCount;
    const double *points = m->points;
    double *screen = m->screenPoints;
    uint8_t *codes = m->outCodes;
    const uint8_t *hidden = m->pointHidden;
    int16_t(*pixels)[2] = dl->points;
    for (int32_t i = 0; i < m->pointCount; i++) {
      codes[i] = 0;
      // A hidden point is not projected, so its old screen position stays in the array; the tests
      // of hidden below keep that from being used.
      if (!hidden[i]) codes[i] = ProjectMeshPoint(vp, points + 3 * (int64_t)i, clip, screen + 2 * (int64_t)i);
      if (!pixelsFirst) continue;
      const double *s = screen + 2 * (int64_t)i;
      const int32_t off = codes[i] || hidden[i];
      pixels[i][0] = off ? 0 : MeshPixel(s[0]);
      pixels[i][1] = off ? 0 : MeshPixel(s[1]);
    }
    const int32_t *edges = m->edges;
    const int32_t edgeCount = m->edgeCount;
    uint8_t anyHidden = 0;
    for (int32_t i = 0; i < m->pointCount; i++) anyHidden |= hidden[i];
    // This branch writes straight past lineCount without asking for room, so space for all edges
    // must be sure beforehand.
    if (pixelsFirst && !anyHidden && !clip && dl->lineCapacity - dl->lineCount >= edgeCount) {
      // Every edge is drawn from its ends' pixels.
      ScreenSegment *out = dl->lines + dl->lineCount;
      for (int32_t e = 0; e < edgeCount; e++) {
        const int16_t *pa = pixels[edges[2 * e]], *pb = pixels[edges[2 * e + 1]];
        out[e] = pa[1] < pb[1] ? ScreenSegment{pa[0], pa[1], pb[0], pb[1]} : ScreenSegment{pb[0], pb[1], pa[0], pa[1]};
      }
      dl->lineCount += edgeCount;
    } else {
      // The list's fill is kept here and handed back around every call that
      // may add a line or grow the list.
      ScreenSegment *lines = dl->lines;
      int32_t count = dl->lineCount, room = dl->lineCapacity;
      for (int32_t e = 0; e < edgeCount; e++) {
        const int32_t a = edges[2 * e], b = edges[2 * e + 1];
        if (anyHidden && (hidden[a] || hidden[b])) continue;
        const uint8_t ca = codes[a], cb = codes[b];
        if (!clip || (ca == 0 && cb == 0)) {
          if (pixelsFirst && count < room) {
            const int16_t *pa = pixels[a], *pb = pixels[b];
            lines[count++] =
                pa[1] < pb[1] ? ScreenSegment{pa[0], pa[1], pb[0], pb[1]} : ScreenSegment{pb[0], pb[1], pa[0], pa[1]};
            continue;
          }
          dl->lineCount = count;
          if (pixelsFirst)
            AddMeshEdgePixels(dl, pixels[a], pixels[b]);
          else
            AddMeshEdgeSegment(dl, screen + 2 * a, screen + 2 * b);
        } else if (!(ca & cb)) {
          // The ends share no side, so the edge may still cross the view, for example from beyond
          // the left bound to beyond the right one. It is clipped from the 3D points, because the
          // screen position of a clipped end was zeroed.
          dl->lineCount = count;
          double seg[1][2][3];
          memcpy(seg[0][0], points + 3 * (int64_t)a, sizeof seg[0][0]);
          memcpy(seg[0][1], points + 3 * (int64_t)b, sizeof seg[0][1]);
          ScreenSegment out;
          int32_t made = 0;
          ProjectSegmentsToScreen(vp, seg, 1, &out, &made);
          // A line is added only if the projection produced a segment; an edge can pass a corner
          // of the view without entering it.
          if (made == 1) AddDisplayLine(dl, &out);
        } else {
          continue;
        }
        // Adding may have moved or enlarged the array, so the local copies are read again.
        lines = dl->lines;
        count = dl->lineCount;
        room = dl->lineCapacity;
      }
      dl->lineCount = count;
    }
    if (!pixelsFirst)
      for (int32_t i = 0; i < m->pointCount && i < dl->pointCapacity; i++) {
        const double *s = m->screenPoints + 2 * (int64_t)i;
        dl->points[i][0] = m->outCodes[i] || m->pointHidden[i] ? 0 : MeshPixel(s[0]);
        dl->points[i][1] = m->outCodes[i] || m->pointHidden[i] ? 0 : MeshPixel(s[1]);
      }
    dl->pointCount = m->pointCount < dl->pointCapacity ? m->pointCount : dl->pointCapacity;
  }
  if (m->pointsOn && m->pointCount > 0)
    dl->screenBox = ScreenRect{0, 0, (int16_t)vp->screenBounds[2], (int16_t)vp->screenBounds[3], 1};
  else
    BoundsOfScreenLines(dl->lines, dl->lineCount, &dl->screenBox);
  return 1;
}

static int32_t MeshObjectDrawNormal(ObjectHeader *h, Viewport *vp, InterruptFunction) {
  MeshObject *m = (MeshObject *)h;
  if (vp->hidden || !ObjectLayerIsVisible(h)) return 1;
  // A mesh selected as a whole is left to MeshObjectDrawSelected, whose test is the counterpart of
  // this one, so it is not drawn twice.
  if ((h->flags & HEADER_SELECTED) && !m->pointsOn) return 1;
  const DisplayList *dl = ObjectList(h, vp);
  if (!dl) return 0;
  const uint8_t color = (uint8_t)ObjectLayerPaletteIndex(h);
  DrawObjectListSegments(dl, vp, color);
  if (!m->pointsOn) return 1;
  // Unselected points first, then the selected ones over them.  The
  // rasteriser only draws markers wholly inside the frame, so the points
  // parked at (0, 0) by clipping never show.
  for (int32_t pass = 0; pass < 2; pass++) {
    SetRasterColor(pass ? g_SelectColorIndex : color);
    for (int32_t i = 0; i < dl->pointCount; i++) {
      if (m->pointHidden[i] || m->outCodes[i]) continue;
      if (((m->pointSelected[i] & MESH_POINT_SELECTED) != 0) == (pass == 1)) RasterPointMarker(dl->points[i]);
    }
  }
  return 1;
}

static int32_t MeshObjectDrawSelected(ObjectHeader *h, Viewport *vp, InterruptFunction) {
  MeshObject *m = (MeshObject *)h;
  if (vp->hidden || !ObjectLayerIsVisible(h) || m->pointsOn || !(h->flags & HEADER_SELECTED)) return 1;
  const DisplayList *dl = ObjectList(h, vp);
  if (dl) DrawObjectListSegments(dl, vp, g_SelectColorIndex);
  return 1;
}

static int32_t MeshObjectDynamicDraw(ObjectHeader *h, Viewport *vp, InterruptFunction interrupt,
                                     PointMapFunction map, void *context, int32_t, void *) {
  MeshObject *m = (MeshObject *)h;
  if (interrupt && interrupt()) return 0;
  HPEN made = NULL, old = NULL;
  if (!g_HardCopyDrawing) {
    HPEN pen = (h->flags & HEADER_SELECTED) && !m->pointsOn ? g_SelectPen : NULL;
    if (!pen) pen = made = CreateObjectLayerPen(h);
    if (pen) old = (HPEN)SelectObject(vp->windowDC, pen);
  }
  // Point mode is off for hard copy, so the whole mesh is mapped and drawn even with points on.
  const int32_t pointMode = m->pointsOn && !g_HardCopyDrawing;
  if (pointMode)
    for (int32_t e = 0; e < m->edgeCount; e++) {
      // Marks both ends of an edge that touches a selected point. In a chain 0-1-2-3 with only 1
      // selected, points 0, 1 and 2 are marked; point 3 is not copied and edge 2-3 is not drawn.
      const int32_t a = m->edges[2 * e], b = m->edges[2 * e + 1];
      if ((m->pointSelected[a] | m->pointSelected[b]) & MESH_POINT_SELECTED) {
        m->pointSelected[a] |= MESH_POINT_AFFECTED;
        m->pointSelected[b] |= MESH_POINT_AFFECTED;
      }
    }
  int32_t ok = 1;
  for (int32_t i = 0; i < m->pointCount && ok; i++) {
    if (pointMode && !(m->pointSelected[i] & MESH_POINT_AFFECTED)) continue;
    const double *p = m->points + 3 * (int64_t)i;
    double *w = m->workPoints + 3 * (int64_t)i;
    // Unselected neighbours are copied unmoved, so the edges to them stretch from their fixed
    // ends.
    if (map && (!pointMode || (m->pointSelected[i] & MESH_POINT_SELECTED)))
      map(p, w, context);
    else
      memcpy(w, p, 3 * sizeof(double));
    // The interrupt is polled once per MESH_DRAG_POLL points, and a hit ends both loops without
    // skipping the cleanup below.
    if (interrupt && (i + 1) % MESH_DRAG_POLL == 0 && interrupt()) ok = 0;
  }
  for (int32_t e = 0; e < m->edgeCount && ok; e++) {
    const int32_t a = m->edges[2 * e], b = m->edges[2 * e + 1];
    if (pointMode && !((m->pointSelected[a] | m->pointSelected[b]) & MESH_POINT_SELECTED)) continue;
    double seg[2][3];
    memcpy(seg[0], m->workPoints + 3 * (int64_t)a, sizeof seg[0]);
    memcpy(seg[1], m->workPoints + 3 * (int64_t)b, sizeof seg[1]);
    DrawLine3d(vp, seg, DRAW_WINDOW);
    if (interrupt && (e + 1) % MESH_DRAG_POLL == 0 && interrupt()) ok = 0;
  }
  // Removes the temporary marks, also after an interrupt; left in place they would widen the next
  // drag and show up in the flags of MeshObjectGetEditPoints.
  if (pointMode)
    for (int32_t i = 0; i < m->pointCount; i++) m->pointSelected[i] &= MESH_POINT_SELECTED;
  // A pen must not be deleted while it is selected into a device context, so the made pen is
  // swapped out first.
  if (old) SelectObject(vp->windowDC, made ? GetStockObject(BLACK_PEN) : old);
  if (made) DeleteObject(made);
  return ok;
}

static int32_t MeshObjectGetBox(ObjectHeader *h, BoundingBox *box) {
  *box = ((MeshObject *)h)->box;
  return 1;
}

static int32_t MeshObjectGetScreenRect(ObjectHeader *h, Viewport *vp, double rect[4]) {
  if (!ListObjectScreenRect(h, vp, rect)) return 0;
  // Points can be switched on before the next regeneration, while the box still fits only the
  // lines; the margin then makes room around it, cut to the viewport.
  if (((MeshObject *)h)->pointsOn) {
    rect[0] = fmax(rect[0] - MESH_POINTS_RECT_MARGIN, vp->screenBounds[0]);
    rect[1] = fmax(rect[1] - MESH_POINTS_RECT_MARGIN, vp->screenBounds[1]);
    rect[2] = fmin(rect[2] + MESH_POINTS_RECT_MARGIN, vp->screenBounds[2]);
    rect[3] = fmin(rect[3] + MESH_POINTS_RECT_MARGIN, vp->screenBounds[3]);
  }
  return 1;
}

static int32_t MeshHasSelectedPoint(const MeshObject *m) {
  for (int32_t i = 0; i < m->pointCount; i++)
    if (m->pointSelected[i] & MESH_POINT_SELECTED) return 1;
  return 0;
}

int32_t MeshObjectCanTransform(ObjectHeader *h, PointMapFunction, void *, int32_t, int32_t) {
  const MeshObject *m = (const MeshObject *)h;
  return !m->pointsOn || MeshHasSelectedPoint(m);
}

int32_t MeshObjectTransform(ObjectHeader *h, PointMapFunction map, void *context, int32_t,
                            int32_t mirror) {
  MeshObject *m = (MeshObject *)h;
  if (m->pointsOn && !MeshHasSelectedPoint(m)) return 1;
  for (int32_t i = 0; i < m->pointCount; i++) {
    if (m->pointsOn && !(m->pointSelected[i] & MESH_POINT_SELECTED)) continue;
    // Given normals move with their points; computed ones are made again.
    MapMeshPointAndNormal(m->points + 3 * (int64_t)i, m->normalsGiven ? m->vertexNormals + 3 * (int64_t)i : NULL,
                          map, context);
  }
  // A mirror turns the faces inside out, so their point order is reversed before the normals are
  // computed. When only some points move, the order stays.
  if (mirror && !m->pointsOn) ReverseMeshFaces(m->faceCount, m->faces);
  // Vertex normals are built from the face normals, so those come first. The display lists are not
  // touched and keep the old lines until the next regeneration.
  MeshFaceNormals(m->faceCount, m->points, m->faces, m->faceNormals);
  if (!m->normalsGiven) MeshVertexNormals(m->pointCount, m->faceCount, m->faces, m->faceNormals, m->vertexNormals);
  MeshBox(m);
  return 1;
}

static uint32_t ReadLe32(const uint8_t *p) {
  // Assembles the value byte by byte, so it depends neither on the machine's byte order nor on
  // alignment: the bytes 16, 39, 0, 0 give 16 + 39 * 256 = 10000.
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

ObjectHeader *MeshObjectReadChunk(ObjectHeader *, const uint8_t *chunk, size_t size) {
  if (size < 8) {
    ConsolePrint("mesh chunk is empty\n");
    return NULL;
  }
  const uint32_t n = ReadLe32(chunk), m = ReadLe32(chunk + 4);
  if (n == 0 || m == 0) {
    ConsolePrint("found an empty mesh.. not parsing\n");
    return NULL;
  }
  // In 64 bits: a 32-bit product can wrap round to the chunk's size.
  const uint64_t expected = 24 * (uint64_t)n + 16 * (uint64_t)m + 8;
  // For 4 points and 2 faces the size must be 96 + 32 + 8 = 136 bytes. The exact match bounds the
  // two loops below, which read without further checks.
  if (expected != size || n > INT32_MAX || m > INT32_MAX) {
    ConsolePrint("error - incorrect chunksize for a mesh entity:\n");
    ConsolePrint("pts = %u faces = %u chunksize = %llu ch->chunksize = %llu\n", n, m,
                 (unsigned long long)expected, (unsigned long long)size);
    return NULL;
  }
  double *points = (double *)MeshAllocArray(3 * (int64_t)n, sizeof(double));
  int32_t *faces = (int32_t *)MeshAllocArray(4 * (int64_t)m, sizeof(int32_t));
  if (!points || !faces) {
    ConsolePrint("Not enough memory to parse chunk\n");
    free(points);
    free(faces);
    return NULL;
  }
  const uint8_t *p = chunk + 8;
  for (int64_t i = 0; i < 3 * (int64_t)n; i++, p += 8) points[i] = LeDoubleAt(p);
  // An index above INT32_MAX turns negative here and is refused by the range check at creation.
  for (int64_t i = 0; i < 4 * (int64_t)m; i++, p += 4) faces[i] = (int32_t)ReadLe32(p);
  // Both arrays change owner here, so they are not freed even if this returns null.
  return NewMeshObject((int32_t)n, (int32_t)m, points, faces);
}

static int32_t MeshObjectGetPlane(ObjectHeader *, PlaneFrame *plane) {
  *plane = PlaneFrame{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  return 1;
}

static int32_t MeshObjectGetRenderMesh(ObjectHeader *h, RenderMeshInfo *info) {
  MeshObject *m = (MeshObject *)h;
  // Lends the mesh's own arrays without copying: they are freed with the mesh and rewritten by a
  // transform, and the receiver must not free them.
  info->points = m->points;
  info->faces = m->faces;
  info->pointCount = m->pointCount;
  info->faceCount = m->faceCount;
  info->faceNormals = m->faceNormals;
  info->vertexNormals = m->vertexNormals;
  info->textureCoords = m->textureCoords;
  return 1;
}

static int32_t MeshObjectPointsOn(ObjectHeader *h) {
  ((MeshObject *)h)->pointsOn = 1;
  return 1;
}

static int32_t MeshObjectPointsOff(ObjectHeader *h) {
  ((MeshObject *)h)->pointsOn = 0;
  h->flags &= ~HEADER_SELECTED;
  return 1;
}

static int32_t MeshObjectPointsAreOn(ObjectHeader *h) { return h ? ((MeshObject *)h)->pointsOn : 0; }

int32_t MeshObjectGetEditPoints(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count) {
  MeshObject *m = (MeshObject *)h;
  // Presets the outputs to null and 0, which is what the caller sees on the early returns below,
  // including success with all points hidden.
  NoEditPointsSlot(h, points, flags, count);
  if (!m->pointsOn) return 0;
  int32_t shown = 0;
  for (int32_t i = 0; i < m->pointCount; i++) shown += !m->pointHidden[i];
  if (shown == 0) return 1;
  double *p = (double *)MeshAllocArray(3 * (int64_t)shown, sizeof(double));
  uint8_t *f = (uint8_t *)MeshAllocArray(shown, 1);
  if (!p || !f) {
    free(p);
    free(f);
    return 0;
  }
  for (int32_t i = 0, k = 0; i < m->pointCount; i++) {
    if (m->pointHidden[i]) continue;
    memcpy(p + 3 * (int64_t)k, m->points + 3 * (int64_t)i, 3 * sizeof(double));
    f[k++] = m->pointSelected[i];
  }
  // The caller receives copies and hands them back through MeshObjectPutEditPoints; one it did not
  // ask for is freed at once.
  if (points) *points = p; else free(p);
  if (flags) *flags = f; else free(f);
  if (count) *count = shown;
  return 1;
}

int32_t MeshObjectPutEditPoints(ObjectHeader *h, double **points, uint8_t **flags, int32_t *count) {
  MeshObject *m = (MeshObject *)h;
  // The points are only released, so changes the caller made to them do not reach the mesh; just
  // the flags are written back.
  if (points) {
    free(*points);
    *points = NULL;
  }
  if (flags && *flags) {
    const int32_t n = count ? *count : 0;
    // Repeats the walk of MeshObjectGetEditPoints. With point 1 of 4 hidden, flags 0, 1 and 2 go
    // to points 0, 2 and 3, so the hidden points must be the same in both calls. A null count
    // gives n = 0 and writes no flags.
    for (int32_t i = 0, k = 0; i < m->pointCount && k < n; i++)
      if (!m->pointHidden[i]) m->pointSelected[i] = (*flags)[k++];
    free(*flags);
    *flags = NULL;
  }
  if (count) *count = 0;
  return 1;
}

static int32_t MeshObjectUnselect(ObjectHeader *h) {
  MeshObject *m = (MeshObject *)h;
  // In point mode only the point flags are cleared and the header's bit is left as it is.
  if (m->pointsOn)
    memset(m->pointSelected, 0, (size_t)m->pointCount);
  else
    h->flags &= ~HEADER_SELECTED;
  return 1;
}

static int32_t MeshObjectPickInRect(ObjectHeader *h, Viewport *vp, const double c0[2], const double c1[2]) {
  return ListObjectPickInRect(h, vp, c0, c1, "Couldn't find a dlist for selectrect on a mesh\n");
}

void FillMeshClass(ObjectClass *c) {
  c->Free = MeshObjectFree;
  c->DropViewportData = ListObjectDropViewportData;
  c->DeleteSelected = MeshObjectDeleteSelected;
  c->Duplicate = MeshObjectDuplicate;
  c->ResetDisplay = ListObjectResetDisplay;
  c->Regenerate = MeshObjectRegenerate;
  c->DrawNormal = MeshObjectDrawNormal;
  c->DrawSelected = MeshObjectDrawSelected;
  c->DynamicDraw = MeshObjectDynamicDraw;
  c->GetBox = MeshObjectGetBox;
  c->GetScreenRect = MeshObjectGetScreenRect;
  c->CanTransform = MeshObjectCanTransform;
  c->Transform = MeshObjectTransform;
  c->ReadChunk = MeshObjectReadChunk;
  c->GetPlane = MeshObjectGetPlane;
  c->GetRenderMesh = MeshObjectGetRenderMesh;
  c->PointsOn = MeshObjectPointsOn;
  c->PointsOff = MeshObjectPointsOff;
  c->PointsAreOn = MeshObjectPointsAreOn;
  c->GetEditPoints = MeshObjectGetEditPoints;
  c->PutEditPoints = MeshObjectPutEditPoints;
  // Select is the shared bit setter while Unselect is the mesh's own, because unselecting must
  // clear the point bytes in point mode.
  c->Select = SetSelectedBitSlot;
  c->Unselect = MeshObjectUnselect;
  c->PickAtPoint = ListObjectPickAtPoint;
  c->PickInRect = MeshObjectPickInRect;
}

int32_t InitMeshClass(void) {
  ObjectClass c = {};
  FillMeshClass(&c);
  // Registration is given the address of MeshObjectClassId, which new headers and MeshOf use, so
  // it has to come before the first mesh is made.
  return RegisterObjectClass(MESH_CLASS_NAME, &c, &MeshObjectClassId) >= 0;
}
