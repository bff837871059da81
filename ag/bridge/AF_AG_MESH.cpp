/* AF_AG_MESH.cpp: kernel surfaces and trimmed faces meshed by the in-house
 * adaptive mesher through their in-house form (a face's trimmed edges
 * tessellated in 3-D and cut into its mesh as trimming boundaries), and
 * kernel curve objects (splines, curves, trimmed edges, boundaries)
 * tessellated into in-house polylines. */
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "AF_AG_internal.h"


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

/* Hands a made mesh out in a new one-element array with the mesher's code
 * r; a null mesh hands out nothing and r. */
static int deliver_one_mesh(AF_MESH *mesh, int r, int *mesh_count, AF_MESH ***pppMesh) {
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
  else if (ag_type(ob) == AG_ID_SHELL) {
    int count = 0;
    r = AF_MeshAG_SHELL(static_cast<AG_SHELL *>(ob), pParams, &count, pppMesh);
    if (mesh_count) *mesh_count = count;
    return r;
  } else
    return AF_ILLEGAL_INPUT;
  return deliver_one_mesh(mesh, r, mesh_count, pppMesh);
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
  int grid_count[2]; /* replacement grid-line counts, 0 while none */
  double *grid[2];   /* replacement grid lines (owned), null while none */
  AF_NURB_SRF surface;
  AF_MESH *mesh;
};

/* One trimmed edge tessellated for the face meshes: its 3-D curve, the
 * polyline of it (parameters and points owned) and, per side (0 the edge,
 * 1 its twin in another face of a shell), the face, the trimmed edge and
 * the boundary added to that face's mesh. */
struct EdgeMeshRec {
  int index;
  FaceMeshRec *face[2];
  AG_CURVE *curve;
  AG_TEDGE *te[2];
  int id[2];       /* shared-point ids of the first and last point; 0 none */
  int boundary[2]; /* index of the boundary added to each side, -1 none */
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

/* The grid spacing of one direction of a face: its replacement grid's
 * when it has one, else the mesher's. */
static double face_dir_spacing(const FaceMeshRec *rec, int dir) {
  const int count = rec->grid_count[dir] >= 2 ? rec->grid_count[dir] : rec->params->grid_count[dir];
  return count > 1 ? rec->params->length[dir] / (count - 1) : 0.0;
}

/* The larger grid spacing of the face; 0 for none. */
static double face_grid_spacing(const FaceMeshRec *rec) {
  if (!rec || !rec->params) return 0.0;
  return fmax(face_dir_spacing(rec, 0), face_dir_spacing(rec, 1));
}

/* Replaces the face's grid lines of one direction by n + 1 lines equally
 * spaced in arc length along the iso-curve the mesher measured. */
static int regrid_face_by_arc_length(FaceMeshRec *rec, int dir, int n) {
  if (n < 1) n = 1;
  const AF_MESH_PARAMS *p = rec->params;
  const double lo = p->grid[dir][0], hi = p->grid[dir][p->grid_count[dir] - 1];
  if (!rec->grid[dir] || rec->grid_count[dir] < n + 1) {
    double *g = static_cast<double *>(malloc(sizeof(double) * (n + 2)));
    if (!g) {
      AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, g);
      return AF_OUT_OF_MEMORY;
    }
    free(rec->grid[dir]);
    rec->grid[dir] = g;
  }
  double *g = rec->grid[dir];
  for (int i = 0; i <= n; i++) g[i] = static_cast<double>(i) / n;
  g[0] = 0;
  g[n] = 1;
  AF_NURB curve;
  curve.dim = rec->surface.dim;
  curve.is_rat = rec->surface.is_rat;
  curve.order = rec->surface.order[dir];
  curve.cv_count = rec->surface.cv_count[dir];
  curve.cv = p->iso_cv[dir];
  curve.knot = rec->surface.knot[dir];
  const double tol = fmin(fmax(0.05 / (n + 1), 1e-5), 0.01);
  const int r = AF_ArcLengthPointsOnNurb(&curve, lo, hi, n + 1, g, tol, g, nullptr);
  if (r == AF_OUT_OF_MEMORY) return r;
  int kept = 1;
  for (int i = 1; i <= n; i++)
    if (g[i] != g[kept - 1]) g[kept++] = g[i];
  rec->grid_count[dir] = kept;
  return 0;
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
  // Only edges some side wants: a twin in another face, or a p-curve
  // reaching into its face's domain.
  bool wanted = false;
  for (int side = 0; side < 2; side++) {
    AG_TEDGE *te = rec->te[side];
    if (!te || !rec->face[side]) continue;
    if (te->twin ? ag_te_face(te->twin) != rec->face[side]->face
                 : pedge_box_overlaps_domain(te, rec->face[side]->face->srf))
      wanted = true;
  }
  if (!wanted) return 0;
  const double h0 = face_grid_spacing(rec->face[0]), h1 = face_grid_spacing(rec->face[1]);
  const double h = 0.75 * (h0 == 0 || (h1 > 0 && h1 < h0) ? h1 : h0);
  AF_POLYLINE pl;
  AF_InitPolyline(3, &pl);
  AG_SPLINE *bs = rec->curve->bs0;
  for (int i = 0; bs && i < rec->curve->nbs; i++) {
    AF_NURB n;
    // A piece that cannot be copied (its knots or points refused, or
    // memory failing) fails the edge with -1, as a surface that cannot be
    // converted fails its face: skipped, it would leave the polyline a
    // chord across it and the mesh short of its points, given as whole.
    int r = AF_ConvertAG_SPLINEToNurb(bs, &n);
    if (r != 0) {
      AF_FreePolyline(&pl);
      return -1;
    }
    r = AF_NurbToPolyline(&n, *bs->node0->t, *bs->noden->t, i == 0, 0, 0, tol.angle, tol.chord,
                          0, tol.distance, h, &pl);
    free(n.cv);
    free(n.knot);
    if (r == AF_OUT_OF_MEMORY) {
      AF_FreePolyline(&pl);
      return r;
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

/* Adds the edge's polyline as a trimming boundary of the mesh of one
 * side's face, its vertices placed at the p-curve points of the polyline's
 * parameters in the direction of that side's trimmed edge. */
static int add_side_boundary(EdgeMeshRec *rec, int side) {
  rec->boundary[side] = -1;
  FaceMeshRec *frec = rec->face[side];
  const AG_TEDGE *te = rec->te[side];
  AF_MESH *mesh = frec ? frec->mesh : nullptr;
  if (!mesh || !te || !te->pedge || rec->count < 1) return 0;
  int *vi = static_cast<int *>(malloc(sizeof(int) * (rec->count + 1)));
  if (!vi) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, vi);
    return AF_OUT_OF_MEMORY;
  }
  double lo[2], hi[2];
  AF_GetMeshDomain(mesh, 0, &lo[0], &hi[0]);
  AF_GetMeshDomain(mesh, 1, &lo[1], &hi[1]);
  AG_SURFACE *srf = frec->face->srf;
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
    if (r == 0) rec->boundary[side] = mesh->bnd_count - 1;
  }
  free(vi);
  return r == AF_OUT_OF_MEMORY ? r : 0;
}

/* Adds the polyline to the meshes of both sides. */
static int add_face_boundary_to_mesh(EdgeMeshRec *rec) {
  int r = add_side_boundary(rec, 0);
  if (r == 0) r = add_side_boundary(rec, 1);
  return r;
}

/* A new edge record of the 3-D curve for the face's trimmed edge. */
static EdgeMeshRec edge_rec(int index, FaceMeshRec *face, AG_CURVE *curve, AG_TEDGE *te) {
  EdgeMeshRec e;
  memset(&e, 0, sizeof e);
  e.index = index;
  e.face[0] = face;
  e.curve = curve;
  e.te[0] = te;
  e.boundary[0] = e.boundary[1] = -1;
  return e;
}

static void free_edge_recs(std::vector<EdgeMeshRec> &edges) {
  for (EdgeMeshRec &e : edges) {
    free(e.t);
    free(e.P);
  }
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
      if (!seam && curve && pedge_box_overlaps_domain(te, face->srf))
        edges.push_back(edge_rec(static_cast<int>(edges.size()) + 1, &frec, curve, te));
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
  free_edge_recs(edges);
  free(frec.params);
  free_nurb_srf_arrays(&frec.surface);
  return r;
}

/* ------------------------------------------------------------------------
 * Shells
 * ------------------------------------------------------------------------ */

/* The edge's 3-D curve for meshing: its own (null for none) unless its
 * twin lies in the same face (a seam, tessellated from the other side
 * never). */
static AG_CURVE *meshable_tedge_edge(const AG_TEDGE *te) {
  if (te->twin && ag_te_face(te->twin) == ag_te_face(te)) return nullptr;
  return te->edge;
}

/* Calls visit(face, tedge) for every trimmed edge of the face's outer and
 * inner boundaries with a meshable curve. */
template <typename Visit>
static void for_meshable_tedges(AG_FACE *face, Visit visit) {
  AG_BOUNDARY *bnd = face->ob;
  while (bnd) {
    AG_TEDGE *te = (bnd->btype == 0 || bnd->btype == 1) ? bnd->te0 : nullptr;
    while (te) {
      if (meshable_tedge_edge(te)) visit(te);
      if ((te = te->next) == bnd->te0) break;
    }
    if ((bnd = bnd->next) == face->ob) break;
  }
}

/* Same-size grids: every direction spaced wider than twice the finest
 * face's spacing is re-gridded to that spacing. */
static int same_size_grids(std::vector<FaceMeshRec> &faces) {
  double S = 1e300;
  for (const FaceMeshRec &f : faces)
    S = fmin(S, fmax(grid_spacing(f.params, 0), grid_spacing(f.params, 1)));
  S *= 2.0;
  if (!(S > 0)) return 0;
  for (FaceMeshRec &f : faces)
    for (int d = 0; d < 2; d++)
      if (grid_spacing(f.params, d) > S) {
        const int r = regrid_face_by_arc_length(&f, d, static_cast<int>(ceil(f.params->length[d] / S)));
        if (r) return r;
      }
  return 0;
}

void AF_AG_CellCountsToTarget(long *cu, long *cv, double lu, double lv, long target) {
  if (*cu * *cv < target) {
    // Refined in the coarser direction.
    while (*cu * *cv < target) {
      const double su = lu / *cu, sv = lv / *cv;
      if (sv < su || (sv == su && *cv > *cu))
        (*cu)++;
      else
        (*cv)++;
    }
    return;
  }
  if (target < 1) target = 1;
  // Coarsened in the finer direction, the mirror of refining, so that a
  // capped grid's cells grow no more stretched.
  while (*cu * *cv > target) {
    const double su = lu / *cu, sv = lv / *cv;
    if (*cv > 1 && sv < su)
      (*cv)--;
    else if (*cu > 1 && su < sv)
      (*cu)--;
    else if (*cv > *cu)
      (*cv)--;
    else if (*cu > 1)
      (*cu)--;
    else
      (*cv)--;
  }
}

/* Cell targets of the shell: grids refined until the cells reach the
 * minimum cell count, or coarsened down to the maximum, each face in
 * proportion. */
static int shell_cell_targets(std::vector<FaceMeshRec> &faces, const AF_MESH_OPTIONS *options) {
  const long F = static_cast<long>(faces.size());
  if (!(options->min_cells > 10 * F || options->max_cells > 10 * F)) return 0;
  double T = 0;
  for (const FaceMeshRec &f : faces)
    T += static_cast<double>(f.params->grid_count[0] - 1) * (f.params->grid_count[1] - 1);
  if (!(T > 0)) return 0;
  const bool refine = T < options->min_cells;
  const bool coarsen = !refine && options->max_cells > 10 * F && T > options->max_cells;
  if (!refine && !coarsen) return 0;
  const double ratio = (refine ? options->min_cells : options->max_cells) / T;
  for (FaceMeshRec &f : faces) {
    long cu = f.params->grid_count[0] - 1, cv = f.params->grid_count[1] - 1;
    const double lu = f.params->length[0], lv = f.params->length[1];
    const long target = static_cast<long>(ceil(static_cast<double>(cu) * cv * ratio));
    AF_AG_CellCountsToTarget(&cu, &cv, lu, lv, target);
    int r = regrid_face_by_arc_length(&f, 0, static_cast<int>(cu));
    if (!r) r = regrid_face_by_arc_length(&f, 1, static_cast<int>(cv));
    if (r) return r;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Shared edges of a shell's meshes
 * ------------------------------------------------------------------------ */

/* Faces whose normals at an end of their shared edge are further apart
 * than ten degrees meet at a crease. */
static const double kCosCrease = 0.98480775301220802;

/* One end of an edge record's polyline, for the search of coincident
 * ends. */
struct PolylineEnd {
  double x;
  int rec;   /* position of the record in the array */
  int which; /* 0 first point, 1 last point */
};

/* The record's first (which 0) or last (1) polyline point. */
static const double *polyline_end(const EdgeMeshRec &e, int which) {
  return e.P + 3 * (which ? e.count - 1 : 0);
}

/* Gives every polyline end a shared-point id: an end without one takes a
 * new id, and so does every end of a later record lying on the same point
 * that has none yet (checked first point, then last point, record by
 * record).  Points nearly equal in the in-house sense differ by at most
 * reach in each coordinate, so the ends sorted by x within reach of the
 * point are the only ones that can match; they are taken in record order,
 * which gives exactly the ids of comparing with every later record. */
static void stitch_end_ids(std::vector<EdgeMeshRec> &edges, int *counter,
                           std::vector<PolylineEnd> &ends) {
  double big = AF_SQRT_EPSILON;
  ends.clear();
  for (size_t k = 0; k < edges.size(); k++) {
    if (edges[k].count < 2) continue;
    for (int which = 0; which < 2; which++) {
      const double *P = polyline_end(edges[k], which);
      for (int d = 0; d < 3; d++) big = fmax(big, fabs(P[d]));
      ends.push_back({P[0], static_cast<int>(k), which});
    }
  }
  // Widened a little so that rounding never drops a pair at the limit.
  const double reach = big * AF_SQRT_EPSILON * (1 + 1e-9);
  std::sort(ends.begin(), ends.end(),
            [](const PolylineEnd &a, const PolylineEnd &b) { return a.x < b.x; });
  std::vector<PolylineEnd> near;
  for (size_t k = 0; k < edges.size(); k++) {
    EdgeMeshRec &e = edges[k];
    if (e.count < 2) continue;
    for (int which = 0; which < 2; which++) {
      if (e.id[which]) continue;
      e.id[which] = ++*counter;
      if (e.closed) e.id[1] = e.id[0];
      const double *P = polyline_end(e, which);
      auto lo = std::lower_bound(ends.begin(), ends.end(), P[0] - reach,
                                 [](const PolylineEnd &a, double x) { return a.x < x; });
      near.clear();
      for (auto it = lo; it != ends.end() && it->x <= P[0] + reach; ++it)
        if (it->rec > static_cast<int>(k)) near.push_back(*it);
      std::sort(near.begin(), near.end(), [](const PolylineEnd &a, const PolylineEnd &b) {
        return a.rec != b.rec ? a.rec < b.rec : a.which < b.which;
      });
      for (const PolylineEnd &c : near) {
        EdgeMeshRec &m = edges[c.rec];
        if (m.id[c.which] || !AF_PointsNearlyEqual(3, polyline_end(m, c.which), P)) continue;
        m.id[c.which] = e.id[which];
        if (c.which == 0 && m.closed) m.id[1] = e.id[which];
      }
    }
  }
}

/* The boundary an edge record added to one side's mesh, or null. */
static AF_MESH_BOUNDARY *side_boundary(const EdgeMeshRec &e, int side) {
  const FaceMeshRec *f = e.face[side];
  if (!f || !f->mesh || e.boundary[side] < 1 || e.boundary[side] >= f->mesh->bnd_count) return nullptr;
  AF_MESH_BOUNDARY *b = &f->mesh->bnd[e.boundary[side]];
  return b->count > 0 && b->vertex ? b : nullptr;
}

/* Position in the side's boundary of the j-th of c vertices counted along
 * the edge curve. */
static int along_curve(const EdgeMeshRec &e, int side, int c, int j) {
  return e.te[side]->revedge > 0 ? c - 1 - j : j;
}

/* Mesh edge of the side's boundary from the j-th to the (j+1)-th vertex
 * counted along the edge curve. */
static int edge_along_curve(const EdgeMeshRec &e, int side, const AF_MESH_BOUNDARY *b, int j) {
  return b->edge[e.te[side]->revedge > 0 ? b->count - 2 - j : j];
}

/* Links the meshes of a shell along their shared edges: polyline ends and
 * the boundary vertices on both sides of an edge get shared-point ids
 * (equal ids are one point), the boundary edges name their neighbour
 * mesh and edge, and bit 30 of their flags marks a crease.  One id counter
 * serves ends and interior vertices. */
static void stitch_shell_meshes(std::vector<EdgeMeshRec> &edges) {
  int counter = 0;
  std::vector<PolylineEnd> ends;
  stitch_end_ids(edges, &counter, ends);
  for (EdgeMeshRec &e : edges) {
    if (e.count < 2) continue;
    AF_MESH_BOUNDARY *b[2] = {side_boundary(e, 0), side_boundary(e, 1)};
    for (int side = 0; side < 2; side++) {
      if (!b[side]) continue;
      AF_MESH *m = e.face[side]->mesh;
      const bool rev = e.te[side]->revedge > 0;
      m->vtx[b[side]->vertex[0]].shared_id = e.id[rev ? 1 : 0];
      m->vtx[b[side]->vertex[b[side]->count - 1]].shared_id = e.id[rev ? 0 : 1];
    }
    if (!b[0] || !b[1] || b[0]->count != b[1]->count) continue;
    AF_MESH *m[2] = {e.face[0]->mesh, e.face[1]->mesh};
    const int c = b[0]->count;
    auto vertex = [&](int side, int j) -> AF_MESH_VERTEX & {
      return m[side]->vtx[b[side]->vertex[along_curve(e, side, c, j)]];
    };
    auto normals_dot = [&](int j) {
      return AF_DotProduct(3, m[0]->nrm + 3 * static_cast<size_t>(vertex(0, j).normal),
                           m[1]->nrm + 3 * static_cast<size_t>(vertex(1, j).normal));
    };
    bool crease = normals_dot(0) < kCosCrease;
    if (!crease) crease = normals_dot(c - 1) < kCosCrease;
    for (int j = 0; j + 1 < c; j++) {
      const int ei[2] = {edge_along_curve(e, 0, b[0], j), edge_along_curve(e, 1, b[1], j)};
      for (int side = 0; side < 2; side++) {
        AF_MESH_EDGE *me = &m[side]->edge[ei[side]];
        me->flags = crease ? me->flags | AF_MESH_EDGE_CREASE : me->flags & ~AF_MESH_EDGE_CREASE;
        me->nbr_face = m[1 - side]->id;
        me->nbr_edge = ei[1 - side];
      }
    }
    for (int j = 1; j + 1 < c; j++) {
      AF_MESH_VERTEX &v0 = vertex(0, j), &v1 = vertex(1, j);
      if (!v0.shared_id && !v1.shared_id) v0.shared_id = v1.shared_id = ++counter;
      else if (!v0.shared_id) v0.shared_id = v1.shared_id;
      else if (!v1.shared_id) v1.shared_id = v0.shared_id;
    }
  }
}

int AF_MeshAG_SHELL(AG_SHELL *sh, const AF_MESH_OPTIONS *options, int *mesh_count,
                    AF_MESH ***pppMesh) {
  AF_AG_CHECK(!(!pppMesh || !mesh_count));
  *pppMesh = nullptr;
  *mesh_count = 0;
  AF_AG_CHECK(!(!sh || !options));
  std::vector<AG_FACE *> ring;
  int E = 0;
  for (AG_FACE *face = sh->f; face;) {
    ring.push_back(face);
    for_meshable_tedges(face, [&](AG_TEDGE *) { E++; });
    if ((face = face->next) == sh->f) break;
  }
  const int F = static_cast<int>(ring.size());
  if (F < 1) return -1;
  if (F == 1) {
    AF_MESH *mesh = nullptr;
    const int r = AF_MeshAG_FACE(ring[0], options, &mesh);
    return deliver_one_mesh(mesh, r, mesh_count, pppMesh);
  }
  if (E < 1) return -2;
  std::vector<FaceMeshRec> faces(F);
  std::vector<EdgeMeshRec> edges;
  memset(faces.data(), 0, sizeof(FaceMeshRec) * F);
  int r = 0;
  for (int i = 0; i < F && r == 0; i++) {
    faces[i].index = i + 1;
    r = prepare_face_mesh_surface(ring[i], options, &faces[i]);
  }
  if (r == 0 && options->one_size) r = same_size_grids(faces);
  if (r == 0) r = shell_cell_targets(faces, options);
  if (r == 0) {
    for (int i = 0; i < F; i++)
      for_meshable_tedges(ring[i], [&](AG_TEDGE *te) {
        edges.push_back(edge_rec(static_cast<int>(edges.size()) + 1, &faces[i],
                                 meshable_tedge_edge(te), te));
      });
    for (EdgeMeshRec &e : edges) {
      if (!(e.te[1] = e.te[0]->twin)) continue;
      const AG_FACE *tf = ag_te_face(e.te[1]);
      for (int i = 0; i < F; i++)
        if (ring[i] == tf) e.face[1] = &faces[i];
    }
  }
  for (int i = 0; i < F && r == 0; i++) {
    FaceMeshRec &f = faces[i];
    for (int d = 0; d < 2; d++)
      if (f.grid[d]) {
        f.params->grid_count[d] = f.grid_count[d];
        f.params->grid[d] = f.grid[d];
      }
    r = AF_MeshSurface(f.params, &f.mesh);
    if (f.mesh) f.mesh->id = f.index;
  }
  for (size_t k = 0; k < edges.size() && r == 0; k++)
    r = trim_curve_to_polyline(options, &edges[k]);
  for (size_t k = 0; k < edges.size() && r == 0; k++)
    r = add_face_boundary_to_mesh(&edges[k]);
  for (int i = 0; i < F && r == 0; i++) {
    FaceMeshRec &f = faces[i];
    if (!f.mesh) continue;
    const int finished = AF_FinishMesh(f.mesh);
    if (finished == AF_CANCEL || finished == AF_OUT_OF_MEMORY) {
      r = finished;
      break;
    }
    // An uncleaned mesh still refers to the surface freed below.
    if ((r = AF_CleanMesh(&f.mesh)) == 0 && ring[i]->flipnorm) AF_FlipMesh(f.mesh);
  }
  if (r == 0) stitch_shell_meshes(edges);
  AF_MESH **array = nullptr;
  if (r == 0) {
    array = static_cast<AF_MESH **>(malloc(sizeof(AF_MESH *) * F));
    if (!array) {
      AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, array);
      r = AF_OUT_OF_MEMORY;
    }
  }
  for (int i = 0; i < F; i++) {
    if (array) {
      array[i] = faces[i].mesh;
    } else {
      AF_DestroyMesh(&faces[i].mesh);
    }
    free(faces[i].grid[0]);
    free(faces[i].grid[1]);
    free(faces[i].params);
    free_nurb_srf_arrays(&faces[i].surface);
  }
  free_edge_recs(edges);
  if (array) {
    *pppMesh = array;
    *mesh_count = F;
  }
  return r;
}
