// ag_old_mesher.cpp: the older meshing path of kernel objects ("oldmesh"):
// the kernel's crude tessellation refined to the old mesher's settings,
// copied into the arrays of a mesh object with corner normals and texture
// coordinates, seam points doubled so that each side keeps its own.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "kobject_internal.h"
#include "ag/ag_mesh.h"
#include "ag/ag_tess.h"
#include "display/kernel_mesh.h"
#include "display/objects.h"
#include "display/viewport.h"
#include "document/document.h"
#include "shell/console.h"

// The kernel mesh of the object, refined, oriented, settled and numbered.
// Null after the kernel's failure.
static AG_MESH *OldMeshOf(AG_OB *ob) {
  ConsolePrint("before crude tesselation\n");
  AG_MESH *mesh = NULL;
  // Sampled to the tolerances the refinement asks for, so that it has
  // little left to split.
  const AG_TESS_TOL tol = {g_OldMeshSecond, g_OldMeshChordRatio};
  const int crude = ag_tess_crude_tol(ob, &tol, &mesh);
  ConsolePrint("after crude tesselation\n");
  if (crude != 0 || !mesh) {
    if (mesh) {
      AG_OB *m = mesh;
      ag_ob_delete(&m);
    }
    return NULL;
  }
  double lo[3], hi[3], length = 0.0;
  if (ag_box_get(ob, lo, hi) == 0) {
    const double d = sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                          (hi[2] - lo[2]) * (hi[2] - lo[2]));
    if (isfinite(d)) length = d * g_OldMeshEdgeLength;
  }
  ConsolePrint("Before ag_refine_mesh\n");
  const int refined = ag_refine_mesh(mesh, g_OldMeshSecond, g_OldMeshChordRatio, length,
                                     g_OldMeshCount, 0);
  ConsolePrint("After ag_refine_mesh\n");
  if (refined < 0) {
    AG_OB *m = mesh;
    ag_ob_delete(&m);
    return NULL;
  }
  if (AG_MESHFACE *f0 = mesh->face0) {
    AG_MESHFACE *f = f0;
    do {
      const int r = ag_mface_uv_reversed(f);
      if (r == 1 || r == 3) ag_mface_flip(f);
      f = f->next;
    } while (f && f != f0);
    ag_mesh_fix_singular_vtx(mesh);
  }
  ag_mesh_set_labels(mesh, "v");
  return mesh;
}

// The unit normal of the surface at (u, v), negated for a flipped face;
// zero when it cannot be had.
static void SurfaceNormalAt(AG_OB *surface, int flip, const double uv[2], double N[3]) {
  N[0] = N[1] = N[2] = 0.0;
  if (!surface || ag_type(surface) != AG_ID_SURFACE) return;
  double P[3], Su[3], Sv[3];
  if (ag_eval_srf_d1(uv[0], uv[1], (AG_SURFACE *)surface, P, Su, Sv) < 0) return;
  N[0] = Su[1] * Sv[2] - Su[2] * Sv[1];
  N[1] = Su[2] * Sv[0] - Su[0] * Sv[2];
  N[2] = Su[0] * Sv[1] - Su[1] * Sv[0];
  if (flip)
    for (int c = 0; c < 3; c++) N[c] = -N[c];
}

static int32_t UnitOrZero(double N[3]) {
  const double l = sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
  if (!(l > 0.0) || !isfinite(l)) return 0;
  for (int c = 0; c < 3; c++) N[c] /= l;
  return 1;
}

int32_t MeshAGObject(AG_OB *ob, MeshArrays *out) {
  memset(out, 0, sizeof *out);
  ConsolePrint("Before MeshAGObject\n");
  ConsolePrint("before mesh chr = %g edge_length = %g \n", g_OldMeshChordRatio, g_OldMeshEdgeLength);
  AG_MESH *mesh = ob ? OldMeshOf(ob) : NULL;
  if (!mesh) {
    ConsolePrint("After MeshAGObject\n");
    return 0;
  }
  const int faces = ag_mesh_ring_count(mesh, 2), vertices = ag_mesh_ring_count(mesh, 0);
  int32_t ok = faces > 0 && vertices > 0;
  // Room for three points per face: every corner may become a point of
  // its own on a seam.
  const int64_t room = 3 * (int64_t)(faces > 0 ? faces : 0);
  if (ok && vertices > room) {
    ConsolePrint("Mesh error\n");
    ok = 0;
  }
  if (ok && room > INT32_MAX / 4) ok = 0;
  MeshArrays a = {};
  uint8_t *used = NULL;
  if (ok) {
    a.points = (double *)calloc((size_t)room, 3 * sizeof(double));
    a.vertexNormals = (double *)calloc((size_t)room, 3 * sizeof(double));
    a.textureCoords = (double *)calloc((size_t)room, 2 * sizeof(double));
    a.faces = (int32_t *)calloc((size_t)faces, 4 * sizeof(int32_t));
    used = (uint8_t *)calloc((size_t)room, 1);
    ok = a.points && a.vertexNormals && a.textureCoords && a.faces && used;
  }
  // The points in label order (labels count from 1).
  if (ok) {
    AG_MESHVERTEX *v0 = mesh->vertex0, *v = v0;
    do {
      const int64_t i = (int64_t)v->label - 1;
      if (i < 0 || i >= vertices) {
        ok = 0;
        break;
      }
      memcpy(a.points + 3 * i, v->coordinates, 3 * sizeof(double));
      v = v->next;
    } while (v && v != v0);
  }
  int32_t next = vertices, kept = 0;
  static const char *const k_RoomMessages[3] = {"mesh error1\n", "mesh error2\n", "mesh error3\n"};
  AG_MESHFACE *f0 = mesh->face0, *f = f0;
  while (ok && f) {
    AG_MESHVERTEX *c[3] = {NULL, NULL, NULL};
    double N[3][3], uv[3][2];
    AG_OB *surface = NULL;
    int flip = 0;
    if (ag_mface_verts(f, &c[0], &c[1], &c[2]) != 0) {
      ok = 0;
      break;
    }
    if (ag_get_meshface_normal(f, N[0], N[1], N[2]) != 0) {
      ConsolePrint("ag_get_meshface_normal failure\n");
    } else {
      const int rc = mbk_get_meshface_uv(f, &surface, &flip, uv[0], uv[1], uv[2]);
      if (rc < 0) {
        ConsolePrint("mbk_get_meshface_uv failure\n");
      } else {
        if (rc > 0) ConsolePrint("mbk_get_meshface_uv problem rc = %d\n", rc);
        double d[4] = {0, 0, 1, 1};
        if (!surface || ag_srf_domain(surface, d) != 0) d[0] = d[1] = 0, d[2] = d[3] = 1;
        int32_t index[3];
        for (int k = 0; k < 3 && ok; k++) {
          int32_t i = (int32_t)c[k]->label - 1;
          if (c[k]->on_seam && used[i]) {
            // A seam point another face took: this side gets a copy.
            if (next >= room) {
              ConsolePrint("%s", k_RoomMessages[k]);
              ok = 0;
              break;
            }
            memcpy(a.points + 3 * next, a.points + 3 * i, 3 * sizeof(double));
            i = next++;
          }
          used[i] = 1;
          index[k] = i;
          const double du = d[2] - d[0], dv = d[3] - d[1];
          a.textureCoords[2 * i] = du != 0.0 ? (uv[k][0] - d[0]) / du : uv[k][0];
          a.textureCoords[2 * i + 1] = dv != 0.0 ? (uv[k][1] - d[1]) / dv : uv[k][1];
          double n[3] = {N[k][0], N[k][1], N[k][2]};
          if (!UnitOrZero(n)) {
            SurfaceNormalAt(surface, flip, uv[k], n);
            if (!UnitOrZero(n)) ConsolePrint("degenerate normal 1\n");
          }
          memcpy(a.vertexNormals + 3 * i, n, sizeof n);
        }
        if (ok) {
          int32_t *face = a.faces + 4 * kept++;
          face[0] = index[0];
          face[1] = index[1];
          face[2] = face[3] = index[2];
        }
      }
    }
    f = f->next;
    if (f == f0) break;
  }
  free(used);
  AG_OB *m = mesh;
  ag_ob_delete(&m);
  if (!ok || kept == 0) {
    FreeMeshArrays(&a);
    ConsolePrint("After MeshAGObject\n");
    return 0;
  }
  // The arrays shrunk to the points used.
  a.pointCount = next;
  a.faceCount = kept;
  double *p = (double *)realloc(a.points, (size_t)next * 3 * sizeof(double));
  double *n = (double *)realloc(a.vertexNormals, (size_t)next * 3 * sizeof(double));
  double *t = (double *)realloc(a.textureCoords, (size_t)next * 2 * sizeof(double));
  if (p) a.points = p;
  if (n) a.vertexNormals = n;
  if (t) a.textureCoords = t;
  *out = a;
  ConsolePrint("After MeshAGObject\n");
  return 1;
}

int32_t OldMeshCommand(void) {
  // The selection is taken first: the new mesh objects join the model.
  List picked;
  InitList(&picked, (int32_t)sizeof(ObjectHeader *), 16);
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    HangerRecord *top = (h->flags & HEADER_SELECTED) ? AgTopRecord(h) : NULL;
    if (!top || !top->object || ag_type(top->object) == AG_ID_CURVE) continue;
    if (!ListAppend(&picked, &h)) {
      ConsolePrint("Not enough memory to mesh the selection.\n");
      ListFree(&picked);
      return 0;
    }
  }
  int32_t result = 1;
  for (int32_t i = 0; i < picked.count && result; i++) {
    ObjectHeader *h = *(ObjectHeader **)ListItem(&picked, i);
    MeshArrays a;
    if (!MeshAGObject(AgTopRecord(h)->object, &a)) {
      result = 0;
      break;
    }
    ConsolePrint("Created a mesh with %d points  %d faces\n", a.pointCount, a.faceCount);
    ObjectHeader *mesh = NewMeshObjectFromRecord(&a);
    if (!mesh) {
      result = 0;
      break;
    }
    CreateHeader(mesh);
    DrawObjectInViewports(mesh);
    DrawObjectOverlays(mesh);
  }
  ListFree(&picked);
  if (result) FlushAllViewports();
  return result;
}
