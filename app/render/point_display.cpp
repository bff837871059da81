// point_display.cpp: the editable points of kernel curves and faces: the
// display settings and the commands that switch point display, the point
// state kept in the object's top hanger record, the markers and dashed
// control polygons, the drag preview (shaded in the active viewport under
// dynamic shading) and the final edit of the selected points.
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/erase_restore.h"
#include "display/objects.h"
#include "display/palette.h"
#include "display/raster.h"
#include "display/redraw.h"
#include "display/viewport.h"
#include "document/layer.h"
#include "render/control_points.h"
#include "render/quick_render.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "shell/settings.h"

// Lets the user see, drag and edit the defining points of curves and faces. Switching an object's
// points mode builds the point state in its top hanger record, which drawing, preview and edit
// then share; a curve's points lie inside a kernel edit record, a face's in a gathered list. A
// preview moves the selected points, draws the shape and puts the points back, while the final
// edit keeps the move and rebuilds the object. Other code reaches these functions through a table
// of function pointers that has to be installed first.
int32_t g_ShowControlPolygon = 1;
int32_t g_ControlPolygonDash = 4;
int32_t g_DynamicShading = 0;

static const char k_StuffSection[] = "Stuff";

// ---- Settings ----

void LoadDisplaySettings(void) {
  IniReadBool(k_StuffSection, "ShowControlPolygon", &g_ShowControlPolygon);
  IniReadInt(k_StuffSection, "ControlPolygonDash", &g_ControlPolygonDash);
  // A stored interval below 1 is raised to 1, the smallest step the line drawing is given from the
  // settings.
  if (g_ControlPolygonDash < 1) g_ControlPolygonDash = 1;
}

void SaveDisplaySettings(void) {
  char text[32];
  WritePrivateProfileStringA(k_StuffSection, "ShowControlPolygon", g_ShowControlPolygon ? "y" : "n", g_IniPath);
  snprintf(text, sizeof text, "%d", g_ControlPolygonDash);
  WritePrivateProfileStringA(k_StuffSection, "ControlPolygonDash", text, g_IniPath);
}

int32_t IsDynamicShading(void) { return g_DynamicShading; }

// Returns the previous setting so that a caller can switch it for a while and put it back.
int32_t SetDynamicShading(int32_t on) {
  const int32_t old = g_DynamicShading;
  g_DynamicShading = on;
  return old;
}

// ---- Point state ----

static HangerRecord *TopRecordOf(AG_OB *ob) {
  // A record with a parent belongs to a part of a larger object and is refused, so the functions
  // below act only on whole objects.
  HangerRecord *r = ob ? (HangerRecord *)ob->mbk_hanger : NULL;
  return r && !r->parent ? r : NULL;
}

static int32_t IsCurve(const HangerRecord *r) { return ag_type(r->object) == AG_ID_CURVE; }

int32_t GetPointsMode(AG_OB *ob) {
  HangerRecord *r = TopRecordOf(ob);
  if (!r) return 0;
  const int type = ag_type(ob);
  return type == AG_ID_CURVE || type == AG_ID_FACE ? r->pointsMode : 0;
}

// The point i of the shown points: inside the edit record for curves, in
// the surface list for faces.
static double *PointAt(HangerRecord *r, int32_t i) {
  // A curve's pointer leads into the edit record, so writing through it changes what the next
  // apply reads. It becomes invalid once EndPointState ends that record.
  return IsCurve(r) ? r->pointPointers[i] : r->surfacePoints + 3 * (size_t)i;
}

// Can be called on a record without points, since it leaves freed pointers null. pointPointers is
// only cleared, not freed, because it came with the edit record.
static void EndPointState(HangerRecord *r) {
  free(r->pointSelected);
  free(r->pointHidden);
  free(r->pointWork);
  r->pointSelected = r->pointHidden = NULL;
  r->pointWork = NULL;
  if (IsCurve(r)) {
    AF_EDIT_INFO *info = (AF_EDIT_INFO *)r->pointExtra;
    // pointsMode selects the matching end call, so it must not be reset before this.
    if (r->pointsMode == 1) AF_EndCvEdit(&info);
    if (r->pointsMode == 2) AF_EndGrevilleEdit(&info);
  } else {
    free(r->surfacePoints);
  }
  r->pointExtra = NULL;
  r->surfacePoints = NULL;
  r->pointCount = 0;
  r->pointPointers = NULL;
  FreeNurbsCurve(&r->nurbsCurve);
  FreeNurbsSurface(&r->nurbsSurface);
  r->pointsMode = 0;
}

// Curve points of mode 1 (control points) or 2 (Greville points).
static void StartCurvePoints(HangerRecord *r, int32_t mode) {
  if (AgCurveToNurbs(&r->nurbsCurve, r->object) != 1) {
    FreeNurbsCurve(&r->nurbsCurve);
    // When conversion fails the count stays 0. Mode 1 is still recorded, while mode 2 leaves the
    // mode at 0.
    if (mode == 1) r->pointsMode = 1;
    return;
  }
  const int closed = AF_IsNurbClosed(&r->nurbsCurve);
  AF_EDIT_INFO *info = NULL;
  int count = 0;
  double **points = NULL;
  const int rc = mode == 1 ? AF_BeginCvEdit(&r->nurbsCurve, closed, &info, &count, &points)
                           : AF_BeginGrevilleEdit(&r->nurbsCurve, closed, &info, &count, &points);
  if (rc == 0 && info) {
    r->pointExtra = info;
    r->pointCount = count;
    r->pointPointers = points;
  }
  r->pointsMode = mode;
}

static void StartFacePoints(HangerRecord *r) {
  AG_SURFACE *srf = ((AG_FACE *)r->object)->srf;
  // The converted copy serves the previews; the editable points are gathered from the surface
  // itself and only when the conversion succeeds.
  if (srf && AF_ConvertAG_SURFACEToNurbSrf(srf, &r->nurbsSurface) == 0)
    GatherSurfaceControlPoints(srf, &r->surfacePoints, &r->pointCount);
  r->pointsMode = 1;
}

// Selection, hidden flags and the drag backup for the points; no points
// at all when they cannot be had.
static void AllocPointFlags(HangerRecord *r) {
  if (r->pointCount <= 0) return;
  r->pointSelected = (uint8_t *)calloc((size_t)r->pointCount, 1);
  r->pointHidden = (uint8_t *)calloc((size_t)r->pointCount, 1);
  r->pointWork = (double *)malloc((size_t)r->pointCount * 3 * sizeof(double));
  if (!r->pointSelected || !r->pointHidden || !r->pointWork) {
    // EndPointState sets the mode to 0, so it is saved and put back: the object stays in its mode
    // but has no points to draw or edit.
    const int32_t mode = r->pointsMode;
    EndPointState(r);
    r->pointsMode = mode;
    ConsolePrint("Not enough memory to show the points.\n");
    return;
  }
  SetHangerTreeSelection(r, 0);
}

void SetPointsMode(AG_OB *ob, int32_t mode) {
  HangerRecord *r = TopRecordOf(ob);
  if (!r) return;
  const int type = ag_type(ob);
  if (type != AG_ID_CURVE && type != AG_ID_FACE) return;
  // The old state is ended first, so going from mode 1 to mode 2 leaks nothing and closes the edit
  // record with the right call.
  EndPointState(r);
  if (mode == 0) {
    // Leaving points mode also deselects the object. A caller that wants it selected has to set
    // the flag again.
    if (r->header) r->header->flags &= ~HEADER_SELECTED;
    return;
  }
  if (mode == 1 && type == AG_ID_CURVE) StartCurvePoints(r, 1);
  if (mode == 1 && type == AG_ID_FACE) StartFacePoints(r);
  // Faces have no mode 2: such a request leaves them without points and in mode 0.
  if (mode == 2 && type == AG_ID_CURVE) StartCurvePoints(r, 2);
  AllocPointFlags(r);
}

// ---- Drawing ----

static void DashedSegment(HangerRecord *r, Viewport *vp, int32_t a, int32_t b) {
  // A segment needs both its ends visible, so hiding one point removes all segments that meet in
  // it.
  if (r->pointHidden[a] || r->pointHidden[b]) return;
  double seg[2][3];
  memcpy(seg[0], PointAt(r, a), sizeof seg[0]);
  memcpy(seg[1], PointAt(r, b), sizeof seg[1]);
  DrawDashedLine3d(vp, seg, DRAW_RASTER, g_ControlPolygonDash);
}

static void DrawSurfacePolygon(HangerRecord *r, Viewport *vp) {
  const AG_SURFACE *srf = ((AG_FACE *)r->object)->srf;
  int32_t total, nu, nv, poles[4];
  ControlPointGridIndex(srf, &total, &nu, &nv, &poles[0], &poles[1], &poles[2], &poles[3]);
  // The indices below come from the surface's present layout. If the list has another length they
  // could run past its end, so nothing is drawn.
  if (total != r->pointCount) return;
  for (int32_t j = 0; j < nv; j++)
    for (int32_t i = 0; i < nu; i++) {
      // Points are stored row by row, with i running fastest. With nu = 4, the point i = 2, j = 1
      // has index 6 and is joined to 10 in the next row and to 7 in its own.
      if (j + 1 < nv) DashedSegment(r, vp, nu * j + i, nu * (j + 1) + i);
      if (i + 1 < nu) DashedSegment(r, vp, nu * j + i, nu * j + i + 1);
    }
  // A surface closed in u gets a segment from the last point of each row back to the first; with
  // nu = 4, row 1 joins 4 and 7.
  if (srf->formu != 0 && nu > 1)
    for (int32_t j = 0; j < nv; j++) DashedSegment(r, vp, nu * j, nu * j + nu - 1);
  if (srf->formv != 0 && nv > 1)
    for (int32_t i = 0; i < nu; i++) DashedSegment(r, vp, i, nu * (nv - 1) + i);
  // Each pole to every point of the grid edge it closes.
  const int32_t present[4] = {(srf->poleu & 1) != 0, (srf->poleu & 2) != 0, (srf->polev & 1) != 0,
                              (srf->polev & 2) != 0};
  for (int32_t j = 0; j < nv; j++) {
    // The first two poles close the first and last column, the other two the first and last row. A
    // pole is a single point, so its segments fan out.
    if (present[0]) DashedSegment(r, vp, poles[0], nu * j);
    if (present[1]) DashedSegment(r, vp, poles[1], nu * j + nu - 1);
  }
  for (int32_t i = 0; i < nu; i++) {
    if (present[2]) DashedSegment(r, vp, poles[2], i);
    if (present[3]) DashedSegment(r, vp, poles[3], nu * (nv - 1) + i);
  }
}

void DrawControlPolygon(AG_OB *ob, Viewport *vp) {
  HangerRecord *r = TopRecordOf(ob);
  if (!r || !r->pointSelected || !vp || vp->hidden || !vp->rows) return;
  SetRasterTarget(vp);
  const uint8_t colour = (uint8_t)ObjectLayerPaletteIndex(r->header);
  SetRasterColor(colour);
  if (g_ShowControlPolygon) {
    if (!IsCurve(r)) {
      DrawSurfacePolygon(r, vp);
    } else if (r->pointsMode == 1) {
      for (int32_t i = 0; i + 1 < r->pointCount; i++) DashedSegment(r, vp, i, i + 1);
      const AF_EDIT_INFO *info = (const AF_EDIT_INFO *)r->pointExtra;
      // With only two points the closing segment would repeat the one already drawn.
      if (info && info->is_closed && r->pointCount > 2) DashedSegment(r, vp, r->pointCount - 1, 0);
    }
  }
  for (int32_t i = 0; i < r->pointCount; i++)
    if (!r->pointSelected[i] && !r->pointHidden[i]) DrawPointMarker(vp, PointAt(r, i), DRAW_RASTER);
  SetRasterColor(g_SelectColorIndex);
  // Selected markers come in a second pass so that they lie on top of unselected ones at the same
  // place.
  for (int32_t i = 0; i < r->pointCount; i++)
    if (r->pointSelected[i] && !r->pointHidden[i]) DrawPointMarker(vp, PointAt(r, i), DRAW_RASTER);
}

static int32_t AnySelected(const HangerRecord *r) {
  for (int32_t i = 0; i < r->pointCount; i++)
    if (r->pointSelected[i] && !r->pointHidden[i]) return 1;
  return 0;
}

// Moves the selected points through the map, drawing each moved marker
// on the window when vp is given.
static void MoveSelectedPoints(HangerRecord *r, PointMapFunction map, void *data, Viewport *vp) {
  for (int32_t i = 0; i < r->pointCount; i++) {
    if (!r->pointSelected[i] || r->pointHidden[i]) continue;
    double *p = PointAt(r, i);
    // Input and output are the same array, so a map must read all coordinates it needs before it
    // writes them.
    map(p, p, data);
    if (vp) DrawPointMarker(vp, p, DRAW_WINDOW);
  }
}

static void BackupPoints(HangerRecord *r) {
  for (int32_t i = 0; i < r->pointCount; i++) memcpy(r->pointWork + 3 * (size_t)i, PointAt(r, i), 3 * sizeof(double));
}

static void RestorePoints(HangerRecord *r) {
  for (int32_t i = 0; i < r->pointCount; i++) memcpy(PointAt(r, i), r->pointWork + 3 * (size_t)i, 3 * sizeof(double));
}

// Carries the moved points over into the NURBS curve, which both the preview and the final edit
// use afterwards.
static void ApplyCurveEdit(HangerRecord *r) {
  AF_EDIT_INFO *info = (AF_EDIT_INFO *)r->pointExtra;
  if (!info) return;
  if (r->pointsMode == 1) AF_ApplyCvEdit(info);
  else AF_ApplyGrevilleEdit(info);
}

// The active viewport shaded from scratch with the face's render mesh
// moved onto the edited surface copy.  The moved mesh is a copy swapped
// into the cache for the render only, so that a drag given up leaves the
// cached mesh as it was (the final edit moves the cache itself).
static void ShadeEditedSurface(HangerRecord *r, Viewport *vp) {
  ObjectHeader *h = r->header;
  const ObjectClass *c = HeaderClass(h);
  AgObjectHeader *a = AgHeader(h);
  RenderMeshInfo mesh;
  memset(&mesh, 0, sizeof mesh);
  // The texture coordinates serve as each vertex's place on the surface, so a mesh without them
  // cannot be moved.
  if (!a || !c || !c->GetRenderMesh(h, &mesh) || !mesh.textureCoords) return;
  const size_t np = (size_t)a->meshPointCount, nf = (size_t)a->meshFaceCount;
  double *points = (double *)malloc(np * 3 * sizeof(double));
  double *normals = (double *)malloc(np * 3 * sizeof(double));
  double *faceNormals = (double *)malloc(nf * 3 * sizeof(double));
  if (!points || !normals || !faceNormals) {
    free(points);
    free(normals);
    free(faceNormals);
    return;
  }
  // The copies start from the cached mesh, so a vertex for which the evaluation writes nothing
  // keeps its old place.
  memcpy(points, a->meshPoints, np * 3 * sizeof(double));
  if (a->meshVertexNormals) memcpy(normals, a->meshVertexNormals, np * 3 * sizeof(double));
  else memset(normals, 0, np * 3 * sizeof(double));
  const AF_NURB_SRF *s = &r->nurbsSurface;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  AF_GetNurbSrfDomain(s, 0, &u0, &u1);
  AF_GetNurbSrfDomain(s, 1, &v0, &v1);
  int hint[2] = {0, 0};
  for (size_t i = 0; i < np; i++) {
    // Maps a 0 to 1 texture coordinate onto the surface's range: for a range of 2 to 6, 0.25
    // becomes 3.
    const double u = u0 + a->meshTextureCoords[2 * i] * (u1 - u0);
    const double v = v0 + a->meshTextureCoords[2 * i + 1] * (v1 - v0);
    AF_EvNurbSrfNormal(s, hint, u, v, 0, points + 3 * i, NULL, NULL, normals + 3 * i);
  }
  // Face normals are made from the moved points, so this has to follow the loop.
  MeshFaceNormals(a->meshFaceCount, points, a->meshFaces, faceNormals);
  double *keep[3] = {a->meshPoints, a->meshVertexNormals, a->meshFaceNormals};
  a->meshPoints = points;
  a->meshVertexNormals = normals;
  a->meshFaceNormals = faceNormals;
  if (vp->bits) memset(vp->bits, g_BackgroundColorIndex, (size_t)vp->imageSize);
  QuickRenderViewport(vp, NULL);
  FlushViewport(vp);
  // The cached pointers must return before the copies are freed, or the object would be left
  // pointing at released memory.
  a->meshPoints = keep[0];
  a->meshVertexNormals = keep[1];
  a->meshFaceNormals = keep[2];
  free(points);
  free(normals);
  free(faceNormals);
}

// Returns 0 when the object has no points to drag, and 1 otherwise, even if nothing is selected or
// the drawing was interrupted.
int32_t DrawObjectPoints(AG_OB *ob, Viewport *vp, PointMapFunction map, void *data,
                         InterruptFunction interrupt) {
  HangerRecord *r = TopRecordOf(ob);
  if (!r || !r->pointSelected || !r->pointWork) return 0;
  if (!AnySelected(r) || !map) return 1;
  HGDIOBJ oldPen = SelectObject(vp->windowDC, g_SelectPen);
  HGDIOBJ oldBrush = SelectObject(vp->windowDC, GetStockObject(WHITE_BRUSH));
  // The backup must precede the move. Because each preview starts again from the original points,
  // steps do not add up: a move by 5 followed by one by 7 shows 7, not 12.
  BackupPoints(r);
  MoveSelectedPoints(r, map, data, vp);
  if (!IsCurve(r)) {
    AG_SURFACE *srf = ((AG_FACE *)r->object)->srf;
    // The interrupt is asked after the cheap rebuild and before the costly drawing, so a newer
    // drag position can cut the preview short. The moved markers are already on the window by
    // then.
    if (r->nurbsSurface.cv && BuildControlPointGrid(&r->nurbsSurface, srf, r->surfacePoints, r->pointCount) &&
        !(interrupt && interrupt())) {
      if (vp == g_ActiveViewport && g_DynamicShading) {
        ShadeEditedSurface(r, vp);
      } else {
        const AgObjectHeader *a = AgHeader(r->header);
        DrawNurbSurfaceWireframe(vp, &r->nurbsSurface, a ? a->isoDensity : 1, DRAW_WINDOW);
      }
    }
  } else {
    ApplyCurveEdit(r);
    if (r->nurbsCurve.cv && !(interrupt && interrupt())) DrawNurbCurve(vp, &r->nurbsCurve, DRAW_WINDOW);
  }
  RestorePoints(r);
  SelectObject(vp->windowDC, oldBrush);
  SelectObject(vp->windowDC, oldPen);
  return 1;
}

// ---- The edit ----

static void ResizePointState(HangerRecord *r, AG_SURFACE *srf) {
  int32_t total = 0;
  ControlPointGridIndex(srf, &total, NULL, NULL, NULL, NULL, NULL, NULL);
  // With the same count the list still fits, and the selection survives the edit.
  if (total == r->pointCount) return;
  // Poles appeared or vanished: the list is gathered again, unselected.
  free(r->surfacePoints);
  // Pointers and count are cleared before gathering, because AllocPointFlags returns at once for
  // an empty list and would otherwise leave freed pointers behind.
  r->surfacePoints = NULL;
  r->pointCount = 0;
  free(r->pointSelected);
  free(r->pointHidden);
  free(r->pointWork);
  r->pointSelected = r->pointHidden = NULL;
  r->pointWork = NULL;
  GatherSurfaceControlPoints(srf, &r->surfacePoints, &r->pointCount);
  AllocPointFlags(r);
}

static void TransformSurfacePoints(HangerRecord *r, PointMapFunction map, void *data) {
  AG_FACE *face = (AG_FACE *)r->object;
  AG_SURFACE *srf = face->srf;
  MoveSelectedPoints(r, map, data, NULL);
  if (!PutSurfaceControlPoints(srf, r->surfacePoints, r->pointCount)) return;
  // The type and closure described the old shape, so they are reset before the kernel works out
  // the properties again.
  srf->stype = 0;
  srf->formu = srf->formv = 0;
  ag_srf_set_props(srf);
  ag_srf_set_sing(srf);
  ag_srf_box(srf);
  // The face's box is derived from the surface's box, so the surface's comes first.
  ag_face_box_from_srf(face);
  RebuildAgIsoEdges(face);
  // Comes last, since the number of poles may have changed with the new shape.
  ResizePointState(r, srf);
}

static void TransformCurvePoints(HangerRecord *r, PointMapFunction map, void *data) {
  if (!r->pointExtra) return;
  MoveSelectedPoints(r, map, data, NULL);
  ApplyCurveEdit(r);
  AG_CURVE *made = NurbsToAgCurveAtKnots(&r->nurbsCurve);
  // No new curve means the old object stays in place and keeps its record.
  if (!made) return;
  AG_OB *old = r->object;
  // Closure has to be compared while both curves exist. If it changed, the edit record was begun
  // for the wrong kind of curve and must be started afresh.
  const int32_t sameClosure = AgCurveIsClosed(old) == AgCurveIsClosed(made);
  const int32_t mode = r->pointsMode;
  // This must run while the old curve still holds the record, because SetPointsMode finds the
  // record through the object.
  if (!sameClosure) SetPointsMode(old, 0);
  // Detaching the record first keeps it out of the deletion, so it can move on to the new curve.
  old->mbk_hanger = NULL;
  ag_ob_delete(&old);
  made->mbk_hanger = r;
  r->object = made;
  if (!sameClosure) {
    SetPointsMode(made, mode);
    // Ending the old points mode cleared the flag, so the selection is restored here.
    if (r->header) r->header->flags |= HEADER_SELECTED;
  }
}

void TransformSelectedPoints(AG_OB *ob, PointMapFunction map, void *data) {
  HangerRecord *r = TopRecordOf(ob);
  if (!r || !map || !r->pointSelected || !AnySelected(r)) return;
  if (IsCurve(r)) TransformCurvePoints(r, map, data);
  else TransformSurfacePoints(r, map, data);
}

// Drops the result of the build so that the function fits the pointer it is installed in.
static void BuildGrid(AF_NURB_SRF *target, AG_SURFACE *srf, const double *points, int32_t count) {
  BuildControlPointGrid(target, srf, points, count);
}

void InstallPointEditor(void) {
  g_AgPointEditor.setPointsMode = SetPointsMode;
  g_AgPointEditor.drawControlPolygon = DrawControlPolygon;
  g_AgPointEditor.drawObjectPoints = DrawObjectPoints;
  g_AgPointEditor.transformSelectedPoints = TransformSelectedPoints;
  g_AgPointEditor.isDynamicShading = IsDynamicShading;
  g_AgPointEditor.buildControlPointGrid = BuildGrid;
}

// ---- Commands ----

static void RedisplayAll(void) {
  RedrawViewportBackgrounds();
  FlushAllViewports();
}

int32_t CPTogCommand(void) {
  g_ShowControlPolygon = !g_ShowControlPolygon;
  ConsolePrint("Control polygon display is now %s\n", g_ShowControlPolygon ? "On" : "Off");
  RedisplayAll();
  return 1;
}

int32_t CPDashCommand(void) {
  int32_t n = g_ControlPolygonDash;
  // The prompt works on a copy, so giving it up leaves the current setting alone.
  if (GetInteger("Dashed line - draw once every n dots", 1, &n) != 0) return 0;
  g_ControlPolygonDash = n;
  RedisplayAll();
  return 1;
}

int32_t DynamicShadingCommand(void) {
  g_DynamicShading = !g_DynamicShading;
  ConsolePrint("Dyanmic shading is now %s.\n", g_DynamicShading ? "On" : "Off");
  return 1;
}

// Every kernel object (only the selected ones when selectedOnly) whose
// top record holds a curve (or a face, unless curvesOnly) in points mode
// from goes to mode to.
static void SwitchPoints(int32_t selectedOnly, int32_t curvesOnly, int32_t from, int32_t to) {
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (selectedOnly && !(h->flags & HEADER_SELECTED)) continue;
    HangerRecord *r = AgTopRecord(h);
    if (!r || !r->object) continue;
    const int type = ag_type(r->object);
    if (type != AG_ID_CURVE && (curvesOnly || type != AG_ID_FACE)) continue;
    // Objects in any other mode are passed over, so showing control points does not disturb a
    // curve that shows its Greville points.
    if (r->pointsMode != from) continue;
    SetPointsMode(r->object, to);
  }
  RedrawAllViewports();
}

int32_t ShowCVCommand(void) {
  SwitchPoints(1, 0, 0, 1);
  return 1;
}

// Limited to curves, as SetPointsMode makes no mode 2 points for a face.
int32_t ShowGrevCommand(void) {
  SwitchPoints(1, 1, 0, 2);
  return 1;
}

// Works on all objects, selected or not, but only on those in mode 1; Greville points stay shown.
int32_t HideCVCommand(void) {
  SwitchPoints(0, 0, 1, 0);
  return 1;
}
