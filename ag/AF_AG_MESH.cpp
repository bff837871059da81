/* AF_AG_MESH.cpp: kernel surfaces and trimmed faces meshed by the in-house
 * adaptive mesher through their in-house form (a face's trimmed edges
 * tessellated in 3-D and cut into its mesh as trimming boundaries), and
 * kernel curve objects (splines, curves, trimmed edges, boundaries)
 * tessellated into in-house polylines. */
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "AF_AG_internal.h"

#define AF_AG_CHECK(...) AF_AG_CHECK_AS(AF_AG_SOURCE, __VA_ARGS__)

/* A sub-domain end within this share of the domain of its end is the
 * end. */
static const double kSubDomainShare = 1.490116119385e-8;

void AF_FreeMeshNurbSrf(void *surface) {
  AF_NURB_SRF *s = static_cast<AF_NURB_SRF *>(surface);
  if (!s) return;
  free(s->cv);
  free(s->knot[0]);
  free(s->knot[1]);
  free(s);
}

/* The grid spacing of one direction of the mesher's record: the iso-curve
 * length over the grid intervals, 0 for a single grid value. */
static double grid_spacing(const AF_MESH_PARAMS *p, int dir) {
  return p->grid_count[dir] > 1 ? p->length[dir] / (p->grid_count[dir] - 1) : 0.0;
}

int AF_MeshAG_SURFACE(AG_SURFACE *srf, const double *low_uv, const double *high_uv,
                      const AF_MESH_OPTIONS *options, double *spacing, AF_MESH **ppMesh) {
  AF_AG_CHECK(!(!ppMesh));
  *ppMesh = nullptr;
  AF_AG_CHECK(!(!srf || !options));
  AF_NURB_SRF *nsrf = static_cast<AF_NURB_SRF *>(calloc(1, sizeof(AF_NURB_SRF)));
  if (!nsrf) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, nsrf);
    return AF_OUT_OF_MEMORY;
  }
  if (AF_ConvertAG_SURFACEToNurbSrf(srf, nsrf) != 0) {
    AF_FreeMeshNurbSrf(nsrf);
    return -1;
  }
  double lo[2], hi[2];
  AF_GetNurbSrfDomain(nsrf, 0, &lo[0], &hi[0]);
  AF_GetNurbSrfDomain(nsrf, 1, &lo[1], &hi[1]);
  if (low_uv && high_uv)
    for (int d = 0; d < 2; d++) {
      if (!(high_uv[d] > low_uv[d])) continue;
      const double margin = (hi[d] - lo[d]) * kSubDomainShare;
      if (low_uv[d] > lo[d] + margin) lo[d] = low_uv[d];
      if (high_uv[d] < hi[d] - margin) hi[d] = high_uv[d];
    }
  AF_MESH_PARAMS *params = nullptr;
  if (AF_MeshNurbSrf(nsrf, lo[0], hi[0], lo[1], hi[1], options, &params) < 0 || !params) {
    free(params);
    AF_FreeMeshNurbSrf(nsrf);
    return -2;
  }
  if (spacing) *spacing = 0.5 * (grid_spacing(params, 1) + grid_spacing(params, 0));
  // The mesh owns the converted surface from now on and frees it with
  // itself.
  params->free_user_data = AF_FreeMeshNurbSrf;
  AF_MESH *mesh = nullptr;
  const int made = AF_MeshSurface(params, &mesh);
  free(params);
  if (!mesh) {
    // No mesh: the surface was not handed over.
    AF_FreeMeshNurbSrf(nsrf);
    return made ? made : -2;
  }
  const int r = AF_FinishMesh(mesh);
  if (r != AF_CANCEL)
    AF_CleanMesh(&mesh);
  else
    AF_DestroyMesh(&mesh);
  *ppMesh = mesh;
  return r;
}

int AF_MeshAG_Object(AG_OB *ob, const AF_MESH_OPTIONS *pParams, int *mesh_count,
                     AF_MESH ***pppMesh) {
  AF_AG_CHECK(!(!pppMesh));
  *pppMesh = nullptr;
  AF_AG_CHECK(!(!ob || !pParams));
  if (mesh_count) *mesh_count = 0;
  if (AF_CheckCancel()) return AF_CANCEL;
  AF_MESH *mesh = nullptr;
  int r;
  if (ag_type(ob) == AG_ID_SURFACE)
    r = AF_MeshAG_SURFACE(static_cast<AG_SURFACE *>(ob), nullptr, nullptr, pParams, nullptr,
                          &mesh);
  else if (ag_type(ob) == AG_ID_FACE)
    r = AF_MeshAG_FACE(static_cast<AG_FACE *>(ob), pParams, &mesh);
  else
    return AF_ILLEGAL_INPUT;
  if (!mesh) return r;
  AF_MESH **array = static_cast<AF_MESH **>(malloc(sizeof(AF_MESH *)));
  if (!array) {
    AF_DestroyMesh(&mesh);
    AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, array);
    return AF_OUT_OF_MEMORY;
  }
  array[0] = mesh;
  *pppMesh = array;
  if (mesh_count) *mesh_count = 1;
  return r;
}

/* ------------------------------------------------------------------------
 * Curve objects to polylines
 * ------------------------------------------------------------------------ */

/* The tessellation settings of the options: the angle in radians, the
 * chord and the distance tolerance. */
struct PolylineTols {
  double angle, chord, distance;
};

static PolylineTols polyline_tols(const AF_MESH_OPTIONS *options) {
  double a = options->angle;
  if (options->angle_unit == AF_ANGLE_DEGREES)
    a = AF_DegreesToRadians(a);
  else if (options->angle_unit == AF_ANGLE_GRADS)
    a = AF_GradiansToRadians(a);
  return {a, options->rel_height, options->max_height};
}

/* One spline piece appended to the polyline, reversed first when asked. */
static int spline_to_polyline(AG_SPLINE *bs, const PolylineTols &tol, int start, bool reverse,
                              AF_POLYLINE *pl) {
  AF_NURB n;
  int r = AF_ConvertAG_SPLINEToNurb(bs, &n);
  if (r) return r;
  if (reverse) r = AF_ReverseNurb(&n);
  if (!r) r = AF_NurbToPolyline(&n, 0, 0, start, 0, 0, tol.angle, tol.chord, 0, tol.distance, 0, pl);
  free(n.cv);
  free(n.knot);
  return r;
}

/* The pieces of a curve from bs0 round the ring, or from the last piece
 * backwards each reversed; the start flag on the first piece only. */
static int curve_to_polyline(const AG_CURVE *crv, const PolylineTols &tol, int start, bool reverse,
                             AF_POLYLINE *pl) {
  AG_SPLINE *first = crv->bs0;
  if (!first) return AF_ILLEGAL_INPUT;
  if (reverse && !(first = first->prev)) return AF_ILLEGAL_INPUT;
  int r = 0;
  AG_SPLINE *bs = first;
  for (int i = 0; i < crv->nbs && bs; i++) {
    if ((r = spline_to_polyline(bs, tol, i == 0 ? start : 0, reverse, pl)) < 0) return r;
    bs = reverse ? bs->prev : bs->next;
    if (bs == first) break;
  }
  return r;
}

int AF_ConvertAG_ObjectToPolyline(AG_OB *ob, const AF_MESH_OPTIONS *options, int start,
                                  AF_POLYLINE *pPolyline) {
  if (AF_CheckCancel()) return AF_CANCEL;
  if (!ob || !options || !pPolyline) return AF_ILLEGAL_INPUT;
  const PolylineTols tol = polyline_tols(options);
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
      return spline_to_polyline(static_cast<AG_SPLINE *>(ob), tol, start, false, pPolyline);
    case AG_ID_CURVE:
      return curve_to_polyline(static_cast<AG_CURVE *>(ob), tol, start, false, pPolyline);
    case AG_ID_TEDGE: {
      const AG_TEDGE *te = static_cast<AG_TEDGE *>(ob);
      const AG_CURVE *edge = ag_te_edge(te);
      if (!edge) return AF_ILLEGAL_INPUT;
      return curve_to_polyline(edge, tol, start, te->revedge > 0, pPolyline);
    }
    case AG_ID_BOUNDARY: {
      const AG_BOUNDARY *bnd = static_cast<AG_BOUNDARY *>(ob);
      int r = AF_ILLEGAL_INPUT;
      bool first = true;
      AG_TEDGE *te = bnd->te0;
      for (int guard = 0; te && guard < (1 << 24); guard++) {
        if (te->edge || te->twin) {
          if ((r = AF_ConvertAG_ObjectToPolyline(te, options, first ? start : 0, pPolyline)) < 0)
            return r;
          first = false;
        }
        if ((te = te->next) == bnd->te0) break;
      }
      return r;
    }
    default:
      return AF_ILLEGAL_INPUT;
  }
}

/* ------------------------------------------------------------------------
 * Trimmed faces
 * ------------------------------------------------------------------------ */

/* The mesher's state for one face: its surface in in-house form (arrays
 * owned), the mesher's record for it (owned) and its mesh. */
struct FaceMeshRec {
  int index; /* 1-based position of the face in its shell */
  AG_FACE *face;
  AF_MESH_PARAMS *params;
  AF_NURB_SRF surface;
  AF_MESH *mesh;
};

/* One trimmed edge tessellated for the face mesh: its 3-D curve and the
 * polyline of it (parameters and points owned). */
struct EdgeMeshRec {
  int index;
  FaceMeshRec *face;
  AG_CURVE *curve;
  AG_TEDGE *te;
  int boundary; /* index of the boundary added to the face mesh, -1 none */
  int count;
  int closed;
  double *t;
  double *P;
};

/* Boundary complexity: at this sum of degrees and spans the walks stop. */
static const int kComplexityCap = 200;
/* Share of the trimming box width within which a domain end stays. */
static const double kBoxShare = 0.015625;
/* Five and ten degrees in radians. */
static const double kFiveDegrees = 0.08726646259971647;
static const double kTenDegrees = 0.17453292519943295;

static void free_nurb_srf_arrays(AF_NURB_SRF *s) {
  free(s->cv);
  free(s->knot[0]);
  free(s->knot[1]);
  memset(s, 0, sizeof *s);
}

/* True when the 2-D box of the edge's p-curve overlaps the surface's
 * domain strictly. */
static bool pedge_box_overlaps_domain(AG_TEDGE *te, const AG_SURFACE *srf) {
  double lo[3], hi[3];
  if (!te->pedge || ag_box_get(te->pedge, lo, hi) != 0) return false;
  const double u0 = *srf->node0->u, u1 = *srf->noden->u;
  const double v0 = *srf->node0->v, v1 = *srf->noden->v;
  return u0 < hi[0] && u1 > lo[0] && v0 < hi[1] && v1 > lo[1];
}

/* The initial cell count of a face from its boundaries: n x n cells, n
 * from the sum of degrees and spans of the p-curve pieces and from the
 * number of boundaries. */
static int face_cell_side(AG_FACE *face) {
  int s = 0;
  AG_BOUNDARY *bnd = face->ob;
  while (bnd && s < kComplexityCap) {
    AG_TEDGE *te = bnd->te0;
    while (te && s < kComplexityCap) {
      AG_SPLINE *bs = te->pedge ? te->pedge->bs0 : nullptr;
      while (bs && s < kComplexityCap) {
        s += bs->m + bs->n;
        if ((bs = bs->next) == te->pedge->bs0) break;
      }
      if ((te = te->next) == bnd->te0) break;
    }
    if ((bnd = bnd->next) == face->ob) break;
  }
  int n = s >= 200 ? 10 : s >= 100 ? 8 : s >= 50 ? 7 : s >= 25 ? 4 : 0;
  const int loops = ag_ob_count(face);
  if (loops >= 3)
    n = 10;
  else if (loops == 2 && n < 7)
    n = 7;
  return n;
}

/* Converts the face's surface, limits its domain to the box of the first
 * boundary and builds the mesher's record.  0; -1 conversion failed; -2
 * the mesher refused the surface. */
static int prepare_face_mesh_surface(AG_FACE *face, const AF_MESH_OPTIONS *options,
                                     FaceMeshRec *rec) {
  rec->face = face;
  // A failed allocation keeps its own code: it is no fault of the surface.
  const int converted = face->srf ? AF_ConvertAG_SURFACEToNurbSrf(face->srf, &rec->surface) : -1;
  if (converted != 0) {
    free_nurb_srf_arrays(&rec->surface);
    return converted == AF_OUT_OF_MEMORY ? AF_OUT_OF_MEMORY : -1;
  }
  double lo[2], hi[2];
  AF_GetNurbSrfDomain(&rec->surface, 0, &lo[0], &hi[0]);
  AF_GetNurbSrfDomain(&rec->surface, 1, &lo[1], &hi[1]);
  double blo[3], bhi[3];
  if (face->ob && ag_box_get(face->ob, blo, bhi) == 0)
    for (int d = 0; d < 2; d++) {
      if (!(bhi[d] > blo[d])) continue;
      const double margin = (bhi[d] - blo[d]) * kBoxShare;
      if (blo[d] > lo[d] + margin) lo[d] = blo[d];
      if (bhi[d] < hi[d] - margin) hi[d] = bhi[d];
    }
  AF_MESH_OPTIONS local = *options;
  if (local.min_cells < 100) {
    const int n = face_cell_side(face);
    if (local.min_cells < n * n) {
      local.min_cells = n * n;
      if (local.max_triangles > 1 && n * n > local.max_triangles / 2)
        local.min_cells = local.max_triangles / 2;
    }
  }
  const int made = AF_MeshNurbSrf(&rec->surface, lo[0], hi[0], lo[1], hi[1], &local, &rec->params);
  if (made < 0 || !rec->params) {
    free(rec->params);
    rec->params = nullptr;
    free_nurb_srf_arrays(&rec->surface);
    return made == AF_OUT_OF_MEMORY ? AF_OUT_OF_MEMORY : -2;
  }
  return 0;
}

/* The larger grid spacing of the face's mesher record; 0 for none. */
static double face_grid_spacing(const FaceMeshRec *rec) {
  if (!rec || !rec->params) return 0.0;
  return fmax(grid_spacing(rec->params, 0), grid_spacing(rec->params, 1));
}

/* The (u, v) where the edge starts (which 0: the end of the previous
 * edge's p-curve) or ends (which 1: the end of its own p-curve). */
static bool tedge_corner_uv(const AG_TEDGE *te, int which, double *uv) {
  const AG_TEDGE *e = which ? te : te->prev;
  if (!e || !e->pedge || !e->pedge->bs0 || !e->pedge->bs0->prev) return false;
  const AG_CNODE *node = e->pedge->bs0->prev->noden;
  if (!node) return false;
  while (node->next) node = node->next;
  if (!node->Pw) return false;
  uv[0] = node->Pw[0];
  uv[1] = node->Pw[1];
  return true;
}

/* Tessellates the edge curve into the record's polyline, its segments no
 * longer than three quarters of the face's grid spacing. */
static int trim_curve_to_polyline(const AF_MESH_OPTIONS *options, EdgeMeshRec *rec) {
  PolylineTols tol = polyline_tols(options);
  if (tol.angle >= kTenDegrees)
    tol.angle *= 0.5;
  else if (tol.angle > kFiveDegrees)
    tol.angle = kFiveDegrees;
  const double h = 0.75 * face_grid_spacing(rec->face);
  AF_POLYLINE pl;
  AF_InitPolyline(3, &pl);
  AG_SPLINE *bs = rec->curve->bs0;
  for (int i = 0; bs && i < rec->curve->nbs; i++) {
    AF_NURB n;
    int r = AF_ConvertAG_SPLINEToNurb(bs, &n);
    if (r == AF_OUT_OF_MEMORY) {
      AF_FreePolyline(&pl);
      return r;
    }
    if (r == 0) {
      r = AF_NurbToPolyline(&n, *bs->node0->t, *bs->noden->t, i == 0, 0, 0, tol.angle,
                            tol.chord, 0, tol.distance, h, &pl);
      free(n.cv);
      free(n.knot);
      if (r == AF_OUT_OF_MEMORY) {
        AF_FreePolyline(&pl);
        return r;
      }
    }
    if ((bs = bs->next) == rec->curve->bs0) break;
  }
  rec->count = pl.count;
  rec->t = pl.t;
  rec->P = pl.P;
  pl.t = pl.P = nullptr;
  AF_FreePolyline(&pl);
  rec->closed = rec->count >= 4 && rec->P &&
                (rec->curve->form > 0 ||
                 AF_PointsNearlyEqual(3, rec->P, rec->P + 3 * (rec->count - 1)));
  return 0;
}

/* The mesh vertex at (u, v), made from point P when the mesh has none
 * there; negative on a failed allocation. */
static int mesh_vertex_at(AF_MESH *mesh, AG_SURFACE *srf, double u, double v, const double *P) {
  const int found = AF_MeshFindVertexAtParam(mesh, u, v);
  if (found > 0) return found;
  double N[3] = {0, 0, 0};
  if (ag_eval2_nrm(u, v, srf, 0, N) != 0) N[0] = N[1] = N[2] = 0;
  const int pi = AF_MeshAddPoint(mesh, P);
  if (pi < 0) return pi;
  const int ni = AF_MeshAddNormal(mesh, N);
  if (ni < 0) return ni;
  return AF_MeshAddParamVertex(mesh, pi, ni, u, v, nullptr);
}

/* Adds the edge's polyline as a trimming boundary of the face mesh, its
 * vertices placed at the p-curve points of the polyline's parameters in
 * the direction of the trimmed edge. */
static int add_face_boundary_to_mesh(EdgeMeshRec *rec) {
  rec->boundary = -1;
  AF_MESH *mesh = rec->face->mesh;
  const AG_TEDGE *te = rec->te;
  if (!mesh || rec->count < 1) return 0;
  int *vi = static_cast<int *>(malloc(sizeof(int) * (rec->count + 1)));
  if (!vi) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, vi);
    return AF_OUT_OF_MEMORY;
  }
  double lo[2], hi[2];
  AF_GetMeshDomain(mesh, 0, &lo[0], &hi[0]);
  AF_GetMeshDomain(mesh, 1, &lo[1], &hi[1]);
  AG_SURFACE *srf = rec->face->face->srf;
  const bool closed = rec->closed && te->pedge->form > 0;
  int nv = 0;
  for (int k = 0; k < rec->count; k++) {
    const int i = te->revedge > 0 ? rec->count - 1 - k : k;
    double uv[3];
    bool have = false;
    if (k == 0 || k == rec->count - 1) {
      have = tedge_corner_uv(te, k == 0 ? 0 : 1, uv);
    } else {
      double s = 0;
      if (ag_te_pcrv_params(const_cast<AG_TEDGE *>(te), rec->t[i], &s, nullptr) == 0 &&
          ag_eval1_0(s, te->pedge, uv) >= 0) {
        uv[0] = fmin(fmax(uv[0], lo[0]), hi[0]);
        uv[1] = fmin(fmax(uv[1], lo[1]), hi[1]);
        have = true;
      }
    }
    if (!have) continue;
    const int v = mesh_vertex_at(mesh, srf, uv[0], uv[1], rec->P + 3 * i);
    if (v < 0) {
      free(vi);
      return v;
    }
    if (nv == 0 || vi[nv - 1] != v) vi[nv++] = v;
  }
  if (closed) {
    if (nv > 3) {
      vi[nv - 1] = vi[0];
    } else {
      AF_Error(AF_AG_SOURCE, __LINE__, "%s", "Mesher will ignore degenerate closed boundary");
      nv = 0;
    }
  } else if (rec->closed && nv > 1) {
    mesh->vtx[vi[nv - 1]].point = mesh->vtx[vi[0]].point;
    mesh->vtx[vi[nv - 1]].normal = mesh->vtx[vi[0]].normal;
  }
  int r = 0;
  if (nv > 1) {
    r = AF_AddMeshTrimBoundary(mesh, te->owner ? te->owner->btype : 0, nv, vi, nullptr);
    if (r == 0) rec->boundary = mesh->bnd_count - 1;
  }
  free(vi);
  return r == AF_OUT_OF_MEMORY ? r : 0;
}

int AF_MeshAG_FACE(AG_FACE *face, const AF_MESH_OPTIONS *options, AF_MESH **ppMesh) {
  AF_AG_CHECK(!(!ppMesh));
  *ppMesh = nullptr;
  AF_AG_CHECK(!(!face || !options));
  FaceMeshRec frec;
  memset(&frec, 0, sizeof frec);
  frec.index = 1;
  int r = prepare_face_mesh_surface(face, options, &frec);
  if (r) return r;
  // The trimmed edges with a curve of their own or of a twin in another
  // face, whose p-curve reaches into the surface's domain.
  std::vector<EdgeMeshRec> edges;
  AG_BOUNDARY *bnd = face->ob;
  while (bnd) {
    AG_TEDGE *te = bnd->te0;
    while (te) {
      AG_CURVE *curve = te->edge ? te->edge : te->twin ? te->twin->edge : nullptr;
      const bool seam = te->twin && ag_te_face(te->twin) == face;
      if (!seam && curve && pedge_box_overlaps_domain(te, face->srf)) {
        EdgeMeshRec e;
        memset(&e, 0, sizeof e);
        e.index = static_cast<int>(edges.size()) + 1;
        e.face = &frec;
        e.curve = curve;
        e.te = te;
        e.boundary = -1;
        edges.push_back(e);
      }
      if ((te = te->next) == bnd->te0) break;
    }
    if ((bnd = bnd->next) == face->ob) break;
  }
  r = AF_MeshSurface(frec.params, &frec.mesh);
  for (size_t k = 0; k < edges.size() && frec.mesh && r == 0; k++)
    r = trim_curve_to_polyline(options, &edges[k]);
  for (size_t k = 0; k < edges.size() && frec.mesh && r == 0; k++)
    r = add_face_boundary_to_mesh(&edges[k]);
  if (frec.mesh && r == 0) {
    r = AF_FinishMesh(frec.mesh);
    if (r != AF_CANCEL) {
      if (face->flipnorm) AF_FlipMesh(frec.mesh);
      // An uncleaned mesh still refers to the surface freed below.
      const int cleaned = AF_CleanMesh(&frec.mesh);
      if (cleaned) r = cleaned;
    }
  } else if (!frec.mesh && r == 0) {
    r = -2;
  }
  if (r == AF_CANCEL || r == AF_OUT_OF_MEMORY || (frec.mesh && !frec.mesh->cleaned))
    AF_DestroyMesh(&frec.mesh);
  *ppMesh = frec.mesh;
  for (EdgeMeshRec &e : edges) {
    free(e.t);
    free(e.P);
  }
  free(frec.params);
  free_nurb_srf_arrays(&frec.surface);
  return r;
}
