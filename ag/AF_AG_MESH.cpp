/* AF_AG_MESH.cpp: kernel surfaces meshed by the in-house adaptive mesher
 * through their in-house form, and kernel curve objects (splines, curves,
 * trimmed edges, boundaries) tessellated into in-house polylines.  The
 * meshing of trimmed faces and shells is not here: it needs the mapping of
 * edge parameters onto parameter curves, which the kernel lacks yet. */
#include <stdlib.h>
#include <string.h>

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
  if (ag_type(ob) != AG_ID_SURFACE) return AF_ILLEGAL_INPUT;
  AF_MESH *mesh = nullptr;
  const int r = AF_MeshAG_SURFACE(static_cast<AG_SURFACE *>(ob), nullptr, nullptr, pParams,
                                  nullptr, &mesh);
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
