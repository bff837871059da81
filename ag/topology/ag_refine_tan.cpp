/* ag_refine_tan.cpp: after refinement, every vertex is settled onto the
 * surface under it and every mesh edge gets its end tangents: along a
 * trimmed edge shared by two faces from the edge curve (so both faces
 * see one tangent), elsewhere from the surface's partial derivatives in
 * the direction of the parameter step.  At a collapsed side the missing
 * parameter is borrowed from the neighbour so that tangents stay defined
 * at poles. */
#include <math.h>

#include "ag/ag_tess.h"
#include "ag_tess_int.h"

int ag_mvert_to_srf(AG_MESHVERTEX *v) {
  if (!v || v->type == 0) return -1;
  AG_MESHVERTEX_OB *x = ag_mvert_ext(v);
  const int t = ag_type(x->object);
  if (t == AG_ID_SURFACE) return 0;
  double uv[2] = {x->param[0], x->param[1]};
  AG_FACE *f = nullptr;
  if (t == AG_ID_TEDGE) {
    AG_TEDGE *te = static_cast<AG_TEDGE *>(x->object);
    f = ag_te_face(te);
    if (!f || ag_tess_pedge_uv(te, x->param[1], uv) != 0) return -1;
  } else if (t == AG_ID_FACE) {
    f = static_cast<AG_FACE *>(x->object);
  } else {
    return -1;
  }
  if (!f || !f->srf) return -1;
  return ag_mvert_set_ob(f->srf, uv, v) == 0 ? 0 : -1;
}

/* The other vertex's parameter on te, or the curve's domain end for an
 * end flagged at_end: 0, or -1. */
static int end_param(const AG_MESHEDGE *e, int k, AG_TEDGE *te, const double *dom, double *t) {
  const unsigned at = k ? e->at_end1 : e->at_end0;
  if (at) {
    *t = at == 1 ? dom[0] : dom[1];
    return 0;
  }
  AG_OB *o = nullptr;
  double p[2];
  if (ag_mvert_get_ob(e->vertex[k], &o, p) != 0 || o != te) return -1;
  *t = p[0];
  return 0;
}

int ag_mesh_tedge_tangents(AG_MESHVERTEX *v, AG_TEDGE *te, double t) {
  double dom[2];
  if (!v || !te || ag_domain(te, dom) < 0) return v ? (int)v->edgecnt : 0;
  int unsettled = 0;
  for (unsigned i = 0; i < v->edgecnt; i++) {
    AG_MESHEDGE *e = v->edge[i];
    if (!e || !e->on_tedge || e->vertex[0] == e->vertex[1]) continue;
    const int k = e->vertex[0] == v ? 0 : 1;
    if (k ? e->at_end1 : e->at_end0) continue;
    double tt[2];
    tt[k] = t;
    if (end_param(e, 1 - k, te, dom, &tt[1 - k]) != 0) {
      unsettled++;
      continue;
    }
    double P0[3], P1[3];
    if (ag_medge_pts(e, P0, P1) != 0) {
      unsettled++;
      continue;
    }
    const double L2 = ag_tess_d2(P0, P1);
    const bool forward = tt[1] >= tt[0];
    // One-sided derivatives from inside [tt0, tt1]; each tangent points
    // from its vertex into the edge.
    double P[3], D[2][3];
    const int r0 = forward ? ag_eval1_1(tt[0], te, P, D[0]) : ag_eval1_1_left(tt[0], te, P, D[0]);
    const int r1 = forward ? ag_eval1_1_left(tt[1], te, P, D[1]) : ag_eval1_1(tt[1], te, P, D[1]);
    if (r0 < 0 || r1 < 0) {
      unsettled++;
      continue;
    }
    e->on_tedge = 0;
    for (int j = 0; j < 2; j++) {
      const double D2 = ag_tess_dot3(D[j], D[j]);
      double s = D2 > 0.0 ? sqrt(L2 / D2) : 0.0;
      // Along the edge from vertex[0] at its start; back from vertex[1].
      if (forward != (j == 0)) s = -s;
      ag_v_scale(s, D[j], e->tangent[j], 3);
    }
    e->tangent0 = e->tangent1 = 1;
  }
  return unsettled;
}

/* The first partials at (u, v): 0, or -1. */
static int partials(AG_OB *srf, double u, double v, double *Su, double *Sv) {
  double P[3], A[3], B[3];
  double *rows[3] = {P, A, B};
  if (ag_eval2_side(u, v, srf, 1, 1, rows) < 0) return -1;
  ag_v_copy(A, Su, 3);
  ag_v_copy(B, Sv, 3);
  return 0;
}

/* The surface tangents of every unset edge end at v: the number of ends
 * that could not be settled. */
static int surface_tangents(AG_MESHVERTEX *v) {
  AG_OB *S = nullptr;
  double p[2];
  if (ag_mvert_get_ob(v, &S, p) != 0 || ag_type(S) != AG_ID_SURFACE) return 1;
  int unsettled = 0;
  bool have = false;
  double Su[3], Sv[3];
  for (unsigned i = 0; i < v->edgecnt; i++) {
    AG_MESHEDGE *e = v->edge[i];
    if (!e || e->vertex[0] == e->vertex[1]) continue;
    const int k = e->vertex[0] == v ? 0 : 1;
    if (k ? e->tangent1 : e->tangent0) continue;
    AG_MESHVERTEX *w = e->vertex[1 - k];
    AG_OB *So = nullptr;
    double q[2];
    if (ag_mvert_get_ob(w, &So, q) != 0 || So != S) {
      unsettled++;
      continue;
    }
    double here[2] = {p[0], p[1]};
    if (v->singular) ag_fix_singular_uv((int)v->singular, here, q);
    if (w->singular && !v->singular) ag_fix_singular_uv((int)w->singular, q, here);
    if (v->singular || !have) {
      if (partials(S, here[0], here[1], Su, Sv) != 0) {
        unsettled++;
        continue;
      }
      have = !v->singular;
    }
    const double du = q[0] - here[0], dv = q[1] - here[1];
    for (int c = 0; c < 3; c++) e->tangent[k][c] = du * Su[c] + dv * Sv[c];
    if (k)
      e->tangent1 = 1;
    else
      e->tangent0 = 1;
  }
  return unsettled;
}

int ag_mesh_fix_singular_vtx(AG_MESH *mesh) {
  if (!mesh || !mesh->vertex0) return -1;
  int result = 0;
  AG_MESHVERTEX *v = mesh->vertex0;
  do {
    AG_OB *o = nullptr;
    double p[2];
    if (ag_mvert_get_ob(v, &o, p) == 0 && ag_type(o) == AG_ID_TEDGE) {
      AG_TEDGE *te = static_cast<AG_TEDGE *>(o);
      if (ag_te_edge(te) && te->twin && ag_mesh_tedge_tangents(v, te, p[0]) != 0) result = 1;
    }
    if (ag_mvert_to_srf(v) != 0) result = 1;
    v = v->next;
  } while (v && v != mesh->vertex0);
  v = mesh->vertex0;
  do {
    if (surface_tangents(v) != 0) result = 1;
    v = v->next;
  } while (v && v != mesh->vertex0);
  return result;
}
