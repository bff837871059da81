// quick_render.cpp: the quick render of one viewport (every visible render
// mesh lit by the headlight, culled, projected and filled face by face)
// and the QRender1, QRender and QRenderAll commands.
#include <math.h>
#include <string.h>

#include "display/display_list.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/palette.h"
#include "display/previews.h"
#include "display/redraw.h"
#include "display/view.h"
#include "document/layer.h"
#include "render/quick_render.h"
#include "render/render_options.h"
#include "render/scan_fill.h"
#include "shell/console.h"
#include "shell/prompt.h"

namespace {

// What the faces of one mesh read from the work arrays.
struct QuickMesh {
  // Three doubles for each vertex, so vertex i starts at 3 * i.
  const double *points;
  const RenderBuffers *b;
  int32_t greyBase;  // palette index of grey 0, 16.16
  // Handed on to the near cut, so that corners made there get depths on the same scale as the
  // projected ones.
  double depthNear, depthScale;
};

// The fill record of corner i of a face with the given flag; the screen
// doubles and the world point are set when the face needs clipping.
void MakeScanVertex(const QuickMesh &m, int32_t i, int32_t flag, bool clipped, ScanVertex *v) {
  const RenderBuffers &b = *m.b;
  memset(v, 0, sizeof *v);
  v->x = b.screenPoints[i][0];
  v->y = b.screenPoints[i][1];
  int32_t intensity = b.intensities[i];
  v->depth = b.depths[i];
  // A face seen from behind is lit as if its normals were turned round: -40 becomes 40. The depth
  // bias sets it apart from a front face at the same place.
  if (flag == FACE_AWAY) {
    intensity = -intensity;
    v->depth += BACK_FACE_DEPTH_BIAS;
  }
  // The clamp keeps the colour inside the grey ramp; a front corner with a negative intensity gets
  // grey 0 instead of a palette entry below the ramp.
  if (intensity < 0) intensity = 0;
  if (intensity > QUICK_GREY_LEVELS - 1) intensity = QUICK_GREY_LEVELS - 1;
  v->colour = m.greyBase + intensity * FIXED_ONE;
  v->clipCode = b.clipCodes[i];
  if (clipped) {
    v->sx = b.screenDoubles[i][0];
    v->sy = b.screenDoubles[i][1];
    const double *p = m.points + 3 * (size_t)i;
    v->wx = p[0], v->wy = p[1], v->wz = p[2];
  }
}

// The position a corner is classified by: its rounded point, or its
// unrounded one when it has none (beyond the 16-bit range).
void ClassifyPosition(const QuickMesh &m, int32_t i, double out[2]) {
  const RenderBuffers &b = *m.b;
  const double *sd = b.screenDoubles[i];
  if (!(b.clipCodes[i] & CLIP_BEHIND) && (fabs(sd[0]) > SCREEN_COORD_LIMIT || fabs(sd[1]) > SCREEN_COORD_LIMIT)) {
    out[0] = sd[0], out[1] = sd[1];
  } else {
    out[0] = b.screenPoints[i][0], out[1] = b.screenPoints[i][1];
  }
}

// The sign of r's side of the line p -> q; zero counts as +1.
int32_t SideSign(const double p[2], const double q[2], const double r[2]) {
  const double e = (q[1] - p[1]) * (r[0] - p[0]) - (r[1] - p[1]) * (q[0] - p[0]);
  return e < 0 ? -1 : 1;
}

// With the corners called A, B, C, D in index order, the split names give the diagonal that is
// cut: BD makes triangles 0 1 3 and 1 2 3, AC makes 0 1 2 and 0 2 3.
enum QuadShape { QUAD_CONVEX, QUAD_SPLIT_BD, QUAD_SPLIT_AC };

// A quad is convex when each diagonal has the other two corners on opposite sides. For A (0,0), B
// (4,1), C (10,0), D (5,8), both B and D give -1 against AC; the product is 1, so the quad is
// notched there and is cut along BD.
QuadShape ClassifyQuad(const QuickMesh &m, const int32_t idx[4]) {
  double p[4][2];
  for (int32_t k = 0; k < 4; ++k) ClassifyPosition(m, idx[k], p[k]);
  if (SideSign(p[0], p[2], p[1]) * SideSign(p[0], p[2], p[3]) == 1) return QUAD_SPLIT_BD;
  if (SideSign(p[1], p[3], p[0]) * SideSign(p[1], p[3], p[2]) == 1) return QUAD_SPLIT_AC;
  return QUAD_CONVEX;
}

// A triangle of corners that some clip code puts partly outside.
void FillClippedIfVisible(const QuickMesh &m, const ScanVertex *a, const ScanVertex *b,
                          const ScanVertex *c, int32_t flag) {
  // The whole quad passed this test in DrawQuickFace, yet one of its halves can still lie entirely
  // beyond one side.
  if (a->clipCode & b->clipCode & c->clipCode) return;
  FillClippedTriangle(a, b, c, flag, m.depthNear, m.depthScale);
}

void DrawQuickFace(const QuickMesh &m, const int32_t *idx, int32_t flag) {
  if (flag == FACE_DEGENERATE || (flag == FACE_AWAY && SkipBackFaces)) return;
  const RenderBuffers &b = *m.b;
  // A triangle is stored as four indices with the last one repeated.
  const bool tri = idx[2] == idx[3];
  const int32_t n = tri ? 3 : 4;
  // A bit left in andCodes means all corners are beyond the same side, so nothing can show. Codes
  // LEFT, LEFT and LEFT|BELOW drop the face; LEFT, RIGHT and 0 leave andCodes empty but orCodes
  // set, so the face is clipped.
  int32_t andCodes = CLIP_SCREEN_BITS | CLIP_BEHIND, orCodes = 0;
  for (int32_t k = 0; k < n; ++k) {
    andCodes &= b.clipCodes[idx[k]];
    orCodes |= b.clipCodes[idx[k]];
  }
  if (andCodes) return;
  ScanVertex v[4];
  for (int32_t k = 0; k < n; ++k) MakeScanVertex(m, idx[k], flag, orCodes != 0, &v[k]);
  if (tri) {
    if (orCodes == 0) ScanFillTriangle(&v[0], &v[1], &v[2]);
    else FillClippedTriangle(&v[0], &v[1], &v[2], flag, m.depthNear, m.depthScale);
    return;
  }
  // A corner behind the eye has no screen position to judge the shape by, so such a quad is always
  // cut along AC and its triangles go through the near cut.
  const QuadShape shape = (orCodes & CLIP_BEHIND) ? QUAD_SPLIT_AC : ClassifyQuad(m, idx);
  if (orCodes == 0) {
    if (shape == QUAD_CONVEX) {
      ScanFillPolygon(v, 4);
    } else if (shape == QUAD_SPLIT_BD) {
      ScanFillTriangle(&v[0], &v[1], &v[3]);
      ScanFillTriangle(&v[1], &v[2], &v[3]);
    } else {
      ScanFillTriangle(&v[0], &v[1], &v[2]);
      ScanFillTriangle(&v[0], &v[2], &v[3]);
    }
  } else if (shape == QUAD_CONVEX) {
    ClipAndFillPolygon2d(&v[0], &v[1], &v[2], &v[3], flag, m.depthNear, m.depthScale);
  } else if (shape == QUAD_SPLIT_BD) {
    FillClippedIfVisible(m, &v[0], &v[1], &v[3], flag);
    FillClippedIfVisible(m, &v[1], &v[2], &v[3], flag);
  } else {
    FillClippedIfVisible(m, &v[0], &v[1], &v[2], flag);
    FillClippedIfVisible(m, &v[0], &v[2], &v[3], flag);
  }
}

// Culls, lights, projects and fills one mesh.
void QuickRenderMesh(Viewport *vp, const RenderMeshInfo &mesh) {
  // This may free and replace the shared arrays, so it comes before any pointer into them is used.
  // When it fails, the mesh is left out.
  if (!FitRenderBuffers(mesh.pointCount, mesh.faceCount)) return;
  const RenderBuffers &b = g_RenderBuffers;
  // Culling runs first because the face flags and vertex marks it is given are read by the
  // projection and the face loop below.
  CullBackFaces(vp, mesh.points, mesh.faces, mesh.faceNormals, mesh.faceCount, mesh.pointCount,
                b.faceFlags, b.vertexMarks);
  ComputeHeadlightIntensities(vp, mesh.pointCount, mesh.vertexNormals, b.intensities, HEADLIGHT_SCALE);
  // With back faces skipped, projecting the marked vertices is enough; otherwise faces turned away
  // are drawn too and all vertices are projected.
  if (SkipBackFaces)
    ProjectMarkedMeshVertices(vp, mesh.pointCount, mesh.points, b.screenPoints, b.screenDoubles,
                              b.depths, NULL, b.clipCodes, vp->depthOffset, vp->depthScale,
                              b.vertexMarks);
  else
    ProjectMeshVertices(vp, mesh.pointCount, mesh.points, b.screenPoints, b.screenDoubles, b.depths,
                        NULL, b.clipCodes, vp->depthOffset, vp->depthScale);
  // The grey ramp starts right after the static colours: with 20 of them, grey 0 is palette index
  // 20, held as 16.16.
  const QuickMesh m = {mesh.points, &b, NumStaticColors() * FIXED_ONE, vp->depthOffset, vp->depthScale};
  for (int32_t f = 0; f < mesh.faceCount; ++f) DrawQuickFace(m, mesh.faces + 4 * (size_t)f, b.faceFlags[f]);
}

// The render mesh of a visible object with valid indices.
bool QuickMeshOf(ObjectHeader *h, const ObjectClass *c, RenderMeshInfo *mesh) {
  memset(mesh, 0, sizeof *mesh);
  if (!ObjectLayerIsVisible(h) || !c->GetRenderMesh(h, mesh)) return false;
  return true;
}

// The pointers and counts are tested first, so the index check runs only on arrays that are
// present and not empty.
bool UsableMesh(const RenderMeshInfo &mesh) {
  return mesh.points && mesh.faces && mesh.faceNormals && mesh.pointCount > 0 && mesh.faceCount > 0 &&
         CheckFaceIndices(mesh.pointCount, mesh.faceCount, mesh.faces);
}

}  // namespace

// Returns 1 only for a complete picture; a missing buffer, a failed depth range and an interrupt
// all give 0.
int32_t QuickRenderViewport(Viewport *vp, InterruptFunction interrupt) {
  if (!vp) return 0;
  // Set before any early return, so LeaveQuickRenderMode also redraws a viewport whose render
  // failed.
  vp->quickRenderMode = 1;
  // The clipping code finds its viewport through this target, so it must be set before the first
  // face is drawn.
  SetScanFillTarget(vp);
  SetRasterTarget(vp);
  if (!vp->zBuffer || !vp->rows) return 0;
  // Sets all bits of every entry, so no depth from an earlier render remains.
  memset(vp->zBuffer, 0xFF, sizeof *vp->zBuffer * (size_t)vp->zWidth * (size_t)vp->zHeight);
  if (!ComputeViewDepthRange(vp, QUICK_DEPTH_MAX)) return 0;
  // Sized by the longer side plus one: a 640 x 480 viewport reserves 641 entries.
  ReserveReciprocalTable((vp->width > vp->height ? vp->width : vp->height) + 1);
  bool interrupted = false;
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    // Once set, the flag stays set and the callback is not asked again; the remaining objects are
    // drawn as plain boxes, so the picture still shows where they are.
    if (!interrupted && interrupt && interrupt()) interrupted = true;
    const ObjectClass *c = HeaderClass(h);
    RenderMeshInfo mesh;
    if (!c || !QuickMeshOf(h, c, &mesh)) continue;
    if (interrupted) {
      BoundingBox box;
      memset(&box, 0, sizeof box);
      if (c->GetBox(h, &box) && box.valid) {
        SetRasterColor(0);
        DrawBoxEdges3d(vp, &box, DRAW_RASTER);
      }
      continue;
    }
    if (UsableMesh(mesh)) QuickRenderMesh(vp, mesh);
  }
  // Reached after an interrupt as well, so the part already drawn is flushed too.
  FlushViewport(vp);
  return interrupted ? 0 : 1;
}

// Renders once without switching the quick render mode on or waiting for a key. The result is 1
// even when the render was interrupted.
int32_t QRender1Command(void) {
  if (!g_ActiveViewport) return 0;
  QuickRenderViewport(g_ActiveViewport, ViewportInterrupt);
  return 1;
}

// Back to wireframes in every viewport the mode shaded.
static void LeaveQuickRenderMode(void) {
  // The mode goes off before the redraws, which would otherwise run with it still on. Viewports
  // are picked by their own mark, so one shaded by QRender1 and still marked is redrawn too.
  SetQuickRenderMode(0);
  for (Viewport *vp = FirstViewport; vp; vp = vp->next)
    if (vp->quickRenderMode == 1) RedrawViewport(vp);
}

int32_t QRenderCommand(void) {
  if (!g_ActiveViewport) return 0;
  SetQuickRenderMode(1);
  RedrawViewport(g_ActiveViewport);
  ConsolePrint("Press the space bar to exit quick render mode.\n");
  WaitForEnterToken();
  LeaveQuickRenderMode();
  return 1;
}

// Needs no active viewport, unlike QRender, and waits without printing a hint.
int32_t QRenderAllCommand(void) {
  SetQuickRenderMode(1);
  RedrawAllViewports();
  WaitForEnterToken();
  LeaveQuickRenderMode();
  return 1;
}
