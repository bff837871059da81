/* ag_mesh_ob.cpp: mesh queries on the geometry the vertices lie on: the
 * midpoint of an edge on its curve or surface (for refinement), the
 * corners of a face in its surface's parameter plane, and the test for
 * faces that run clockwise there.  Trimmed edges reach their face and
 * pedge through the generic owner and sub-object operations. */
#include <math.h>

#include "ag_mesh_int.h"

/* A face whose longest side is more than this many times its shortest is
 * a sliver. */
#define AG_MESH_SLIVER_RATIO 50.0

void ag_fix_singular_uv(int singular, double *target, const double *source) {
  if (singular == 1 || singular == 3)
    target[0] = source[0];
  else if (singular == 2 || singular == 4)
    target[1] = source[1];
}

/* The face a trimmed edge belongs to (the owner of its loop), or null.
 * Every caller has checked that te is a trimmed edge, so its fields are
 * read directly: these run for every edge middle and face corner. */
static AG_OB *tedge_face(AG_OB *te) { return ag_te_face(static_cast<AG_TEDGE *>(te)); }

/* The (u, v) of the trimmed edge's pedge at its parameter p[1], into p: 0,
 * or -1 when the pedge cannot be evaluated. */
static int pedge_point(AG_OB *te, double *p) {
  double uv[2];
  AG_OB *pedge = static_cast<AG_TEDGE *>(te)->pedge;
  if (ag_dim(pedge) != 2 || ag_eval1_0(p[1], pedge, uv) < 0)
    return -1;
  p[0] = uv[0];
  p[1] = uv[1];
  return 0;
}

/* The midpoint on one curve K of the parameters p0, p1 with the edge's
 * end flags: 1, or -1 (the object output back to null). */
static int mid_on_curve(const AG_MESHEDGE *e, AG_OB *K, double *p0, double *p1,
                        double *P, AG_OB **object, double *params) {
  const int e0 = (int)e->at_end0, e1 = (int)e->at_end1;
  if ((e0 || e1) && e0 == e1) return -1;
  double dom[2];
  if ((e0 || e1) && ag_domain(K, dom) < 0) return -1;
  if (e0) p0[0] = e0 == 1 ? dom[0] : dom[1];
  if (e1) p1[0] = e1 == 1 ? dom[0] : dom[1];
  params[0] = params[1] = 0.5 * (p0[0] + p1[0]);
  *object = K;
  if (ag_dim(K) != 3 || ag_eval1_0(params[0], K, P) < 0) {
    *object = nullptr;
    return -1;
  }
  return 1;
}

/* The midpoint on one two-parameter object F of the corners p0, p1, each
 * singular coordinate fixed from the other's: 2, or -1. */
static int mid_on_surface(const AG_MESHEDGE *e, AG_OB *F, double *p0, double *p1,
                          double *P, AG_OB **object, double *params) {
  ag_fix_singular_uv((int)e->vertex[0]->singular, p0, p1);
  ag_fix_singular_uv((int)e->vertex[1]->singular, p1, p0);
  params[0] = 0.5 * (p0[0] + p1[0]);
  params[1] = 0.5 * (p0[1] + p1[1]);
  *object = F;
  if (ag_dim(F) != 3 || ag_eval2_0(params[0], params[1], F, P) < 0) {
    *object = nullptr;
    return -1;
  }
  return 2;
}

/* The edge's ends both on one-parameter objects O0 and O1. */
static int mid_on_curves(const AG_MESHEDGE *e, AG_OB *O0, double *p0, AG_OB *O1,
                         double *p1, double *P, AG_OB **object, double *params) {
  const int t0 = ag_type(O0), t1 = ag_type(O1);
  if (O0 == O1 && (t0 != AG_ID_TEDGE || e->on_tedge))
    return mid_on_curve(e, O0, p0, p1, P, object, params);
  if (!e->on_tedge && t0 == AG_ID_TEDGE && t1 == AG_ID_TEDGE) {
    // Across a face between two of its trimmed edges: on its surface.
    AG_OB *F = tedge_face(O0);
    if (!F || F != tedge_face(O1)) return -1;
    if (pedge_point(O0, p0) != 0 || pedge_point(O1, p1) != 0) return -1;
    return mid_on_surface(e, F, p0, p1, P, object, params);
  }
  if (e->at_end0) {
    if (e->at_end1) return -1;
    return mid_on_curve(e, O1, p0, p1, P, object, params);
  }
  if (!e->at_end1) return -1;
  return mid_on_curve(e, O0, p0, p1, P, object, params);
}

int ag_medge_mid_pt(const AG_MESHEDGE *e, double *P, AG_OB **object,
                    double *params) {
  AG_MESHVERTEX *v0 = nullptr, *v1 = nullptr;
  if (ag_medge_verts(e, &v0, &v1) != 0 || !P || !params) return -1;
  if (object) *object = nullptr;
  if (object && v0->type != 0 && v1->type != 0) {
    AG_OB *O0 = nullptr, *O1 = nullptr;
    double p0[2], p1[2];
    if (ag_medge_get_obs(e, &O0, p0, &O1, p1) != 0) return -1;
    int k0 = (int)v0->type, k1 = (int)v1->type;
    if (k0 != k1) {
      // A trimmed edge's end onto the face it bounds.
      if (ag_type(O0) == AG_ID_TEDGE && ag_type(O1) == AG_ID_FACE && tedge_face(O0) == O1) {
        if (pedge_point(O0, p0) != 0) return -1;
        ag_fix_singular_uv((int)v0->singular, p0, p1);
        O0 = O1;
        k0 = 2;
      } else if (ag_type(O1) == AG_ID_TEDGE && ag_type(O0) == AG_ID_FACE &&
                 tedge_face(O1) == O0) {
        if (pedge_point(O1, p1) != 0) return -1;
        ag_fix_singular_uv((int)v1->singular, p1, p0);
        O1 = O0;
        k1 = 2;
      }
      if (k0 != k1) return -1;
    }
    if (k0 == 1) return mid_on_curves(e, O0, p0, O1, p1, P, object, params);
    if (O0 != O1) return -1;
    return mid_on_surface(e, O0, p0, p1, P, object, params);
  }
  double P0[3], P1[3];
  if (ag_medge_pts(e, P0, P1) != 0) return -1;
  ag_v_mid(P0, P1, P, 3);
  return 0;
}

int mbk_get_meshface_uv(const AG_MESHFACE *f, AG_OB **surface, int *flip,
                        double *uv0, double *uv1, double *uv2) {
  if (surface) *surface = nullptr;
  if (flip) *flip = 0;
  if (!surface || !flip || !f) return -1;
  AG_MESHVERTEX *c[3];
  if (ag_mface_verts(f, &c[0], &c[1], &c[2]) != 0 || !c[0] || !c[1] || !c[2]) return -8;
  AG_OB *O[3];
  double p[3][2];
  for (int k = 0; k < 3; k++) {
    if (ag_mvert_get_ob(c[k], &O[k], p[k]) != 0) return -1 - k;
    if (ag_type(O[k]) == AG_ID_TEDGE) {
      AG_OB *te = O[k];
      O[k] = tedge_face(te);
      if (O[k] && pedge_point(te, p[k]) != 0) return -4 - k;
    }
    if (!O[k]) return -1 - k;
  }
  if (O[0] != O[1] || O[1] != O[2]) return -7;
  for (int k = 0; k < 3; k++) {
    const int s = (int)c[k]->singular;
    const int x = s == 1 || s == 3 ? 0 : s == 2 || s == 4 ? 1 : -1;
    if (x < 0) continue;
    const double a = p[(k + 1) % 3][x], b = p[(k + 2) % 3][x];
    if (a != b) p[k][x] = 0.5 * (a + b);
  }
  double *const out[3] = {uv0, uv1, uv2};
  for (int k = 0; k < 3; k++)
    if (out[k]) {
      out[k][0] = p[k][0];
      out[k][1] = p[k][1];
    }
  if (ag_type(O[0]) == AG_ID_SURFACE) {
    *surface = O[0];
  } else if (ag_type(O[0]) == AG_ID_FACE) {
    const AG_FACE *face = static_cast<const AG_FACE *>(O[0]);
    *surface = face->srf;
    *flip = face->flipnorm ? 1 : 0;
  }
  return *surface ? 0 : -1;
}

int ag_mface_uv_reversed(const AG_MESHFACE *f) {
  AG_OB *surface = nullptr;
  int flip = 0;
  double uv[3][2];
  const int r = mbk_get_meshface_uv(f, &surface, &flip, uv[0], uv[1], uv[2]);
  if (r != 0) return r;
  double L[3], A = 0.0;
  for (int k = 0; k < 3; k++) {
    const double *a = uv[k], *b = uv[(k + 1) % 3];
    const double du = a[0] - b[0], dv = a[1] - b[1];
    L[k] = sqrt(du * du + dv * dv);
    A += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const double shortest = fmin(L[0], fmin(L[1], L[2]));
  const double longest = fmax(L[0], fmax(L[1], L[2]));
  if (shortest == 0.0) return 2;
  if (flip == 1) A = -A;
  if (A >= 0.0) return 0;
  return AG_MESH_SLIVER_RATIO * shortest < longest ? 3 : 1;
}
