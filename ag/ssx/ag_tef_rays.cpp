/* ag_tef_rays.cpp: the rays of an intersection line at a point where a
 * face's boundary crosses the other face's surface transversally, decided
 * for one face from the kinds of the boundary pieces around the point, the
 * boundary's turn there and, for pieces on the other surface, their sense
 * along the other boundary and the side of the twin face. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_tef_rays.h"

namespace {

/* The 3D edge a tedge runs on: its own or its twin's. */
AG_CURVE *rays_edge(AG_TEDGE *te) {
  if (!te) return nullptr;
  if (te->edge) return te->edge;
  return te->twin ? te->twin->edge : nullptr;
}

/* Kind classes of the crossing point's piece codes. */
enum RaysClass { RAYS_I, RAYS_O, RAYS_N };
RaysClass rays_class(int c) { return c < 0 ? RAYS_I : (c <= 2 ? RAYS_O : RAYS_N); }

void rays_set(int *tr, int p, int e, int s) {
  tr[AG_RAY_PRESENT] = p;
  tr[AG_RAY_ON_TEDGE] = e;
  tr[AG_RAY_SIDE] = s;
}

int rays_fail(int error, int *status) {
  ag_error_hook(AG_ERR_TEF_VTX_CASE, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  return 1;
}

/* The twin-face test of one tangent: q (the side test as given) and
 * whether q' is clear (the same test from the other face turned over). */
struct RaysTwin {
  int side;
  const double *T, *N_own, *N_other;
  AG_FACE *G, *F, *twin;
  const double *pG, *pOwn, *pTwin;
  int s;         /* the boundary sense of T, 0 when not along a boundary */
  int *status;
  int q() const {
    return ag_face_dir_side(side, T, N_other, N_own, G, F, twin, pG, pOwn, pTwin, status);
  }
  bool qprime_clear() const {
    if (s != 0 || !twin) return true;
    double mN[3];
    ag_v_neg(N_other, mN, 3);
    G->flipnorm = !G->flipnorm;
    const int r =
        ag_face_dir_side(0, T, mN, N_own, G, F, twin, pG, pOwn, pTwin, status);
    G->flipnorm = !G->flipnorm;
    return r == 0;
  }
  /* The ray along a tedge on the other surface leaving into this face. */
  bool along() const { return (s == -1 || s == 0) && q() && qprime_clear(); }
  /* The ray along a tedge on the other surface against the boundary. */
  bool against() const { return s == -1 && q(); }
};

/* The kind code of a piece read as a class code: 0 is 3; outside -2..4
 * is -99. */
int rays_kind(int c) {
  if (c == 0) return 3;
  return c < -2 || c > 4 ? -99 : c;
}

/* The decision table over the classes of the arriving and leaving pieces. */
void rays_table(RaysClass k1, RaysClass k2, int r, double d1, double d2, const RaysTwin &q1,
                const RaysTwin &q2, int *F1, int *F2) {
  const bool turns = r == -1 || r == 2;
  if (k1 == RAYS_I && k2 == RAYS_I) {
    if (turns || (r == 0 && d1 > 0)) {
      rays_set(F1, 1, 0, 0);
      rays_set(F2, 1, 0, 0);
    }
  } else if (k1 == RAYS_I && k2 == RAYS_O) {
    rays_set(F1, 1, 1, 0);
  } else if (k1 == RAYS_I && k2 == RAYS_N) {
    if (d2 <= 0) {
      if (q2.against()) rays_set(F1, 1, 1, -1);
    } else {
      rays_set(F1, 1, 1, 0);
      if (q2.along()) rays_set(F2, 1, 1, 1);
    }
  } else if (k1 == RAYS_O && k2 == RAYS_I) {
    rays_set(F2, 1, 1, 0);
  } else if (k1 == RAYS_O && k2 == RAYS_O) {
    if (turns || (r == 0 && d1 < 0)) {
      rays_set(F1, 1, 1, 0);
      rays_set(F2, 1, 1, 0);
    }
  } else if (k1 == RAYS_O && k2 == RAYS_N) {
    if (d2 < 0) {
      rays_set(F2, 1, 1, 0);
      if (q2.against()) rays_set(F1, 1, 1, -1);
    } else if (q2.along()) {
      rays_set(F2, 1, 1, 1);
    }
  } else if (k1 == RAYS_N && k2 == RAYS_I) {
    if (d1 <= 0) {
      if (q1.against()) rays_set(F2, 1, 1, -1);
    } else {
      rays_set(F2, 1, 1, 0);
      if (q1.along()) rays_set(F1, 1, 1, 1);
    }
  } else if (k1 == RAYS_N && k2 == RAYS_O) {
    if (d1 <= 0) {
      rays_set(F1, 1, 1, 0);
      if (q1.against()) rays_set(F2, 1, 1, -1);
    } else if (q1.along()) {
      rays_set(F1, 1, 1, 1);
    }
  } else {
    if (d1 <= 0) {
      if (q1.against()) rays_set(F2, 1, 1, -1);
      if (q2.against()) rays_set(F1, 1, 1, -1);
    } else {
      if (q1.along()) rays_set(F1, 1, 1, 1);
      if (q2.along()) rays_set(F2, 1, 1, 1);
    }
  }
}

}  // namespace

int ag_tef_bnd_sense(const double *T, AG_FACE *face, const AG_TEFXD_PT *x) {
  AG_TEDGE *o = x ? x->bte : nullptr;
  AG_CURVE *e = rays_edge(o);
  if (!e) return 2;
  if (ag_te_face(o) != face) return 3;
  double tau[3];
  if (ag_eval1_geom(x->bt, e, 1, nullptr, tau, nullptr) < 0) return 4;
  const double d = ag_v_dot(T, tau, 3);
  if (d == 0.0) return 5;
  const int s = d > 0 ? 1 : -1;
  return o->revedge == face->flipnorm ? s : -s;
}

int ag_tef_vtx_case(int side, AG_TEDGE *te1, AG_TEFXD *r1, AG_TEDGE *te2, AG_TEFXD *r2,
                    const double *N_own, const double *N_other, int first[3], int second[3],
                    int *status) {
  rays_set(first, 0, 0, 0);
  rays_set(second, 0, 0, 0);
  double D[3];
  if (ag_v_unit_normal(N_other, N_own, D) != 0) return rays_fail(AG_VTXC_ERR_PARALLEL, status);
  AG_FACE *F = ag_te_face(te1);
  AG_TEFXD_PT *x1 = r1 ? r1->cur : nullptr, *x2 = r2 ? r2->cur : nullptr;
  if (!F || !x1 || !x2) return rays_fail(AG_VTXC_ERR_EDGE1, status);
  AG_FACE *G = x1->face;
  AG_CURVE *e1 = rays_edge(te1), *e2 = rays_edge(te2);
  if (!e1) return rays_fail(AG_VTXC_ERR_EDGE1, status);
  if (!e2) return rays_fail(AG_VTXC_ERR_EDGE2, status);
  const int rev1 = te1->revedge != F->flipnorm, rev2 = te2->revedge != F->flipnorm;

  double T1[3], T2[3];
  int word = 0;
  const int r = ag_tef_vtx_curv(N_own, rev1, r1->t, e1, rev2, r2->t, e2, T1, T2, &word);
  if (word != 0 || r < -1 || r > 2) {
    static const int kByWord[5] = {AG_VTXC_ERR_TURN, AG_VTXC_ERR_TAN1, AG_VTXC_ERR_TAN2,
                                   AG_VTXC_ERR_PERP1, AG_VTXC_ERR_PERP2};
    return rays_fail(word >= 0 && word <= 4 ? kByWord[word] : AG_VTXC_ERR_TURN, status);
  }

  const int c1 = rays_kind(rev1 ? x1->side1 : x1->side0);
  const int c2 = rays_kind(rev2 ? x2->side0 : x2->side1);
  if (c1 == -99 || c2 == -99) return rays_fail(AG_VTXC_ERR_KIND, status);

  const int s1 = c1 == 4 ? ag_tef_bnd_sense(T1, G, x1) : 0;
  const int s2 = c2 == 4 ? ag_tef_bnd_sense(T2, G, x2) : 0;
  if (s1 > 1 || s2 > 1) return 1;

  /* Parameter points of the records on each tedge's own side and its twin
   * side: a record is kept under the tedge holding the edge, whose face
   * is side A of the record. */
  const double *own1 = te1->edge ? r1->uvA : r1->uvB;
  const double *twin1 = te1->edge ? r1->uvB : r1->uvA;
  const double *twin2 = te2->edge ? r2->uvB : r2->uvA;
  AG_FACE *tf1 = te1->twin ? ag_te_face(te1->twin) : nullptr;
  AG_FACE *tf2 = te2->twin ? ag_te_face(te2->twin) : nullptr;
  const RaysTwin q1 = {side, T1, N_own, N_other, G, F, tf1, x1->uv, own1, twin1, s1, status};
  const RaysTwin q2 = {side, T2, N_own, N_other, G, F, tf2, x1->uv, own1, twin2, s2, status};

  const int before = status ? *status : 0;
  rays_table(rays_class(c1), rays_class(c2), r, ag_v_dot(T1, D, 3), ag_v_dot(T2, D, 3), q1,
             q2, first, second);
  if (status && *status != before) {
    rays_set(first, 0, 0, 0);
    rays_set(second, 0, 0, 0);
    return 1;
  }
  return 0;
}

int ag_te_dir_sense(const double *T, double t, AG_TEDGE *te, int *status) {
  AG_FACE *F = te ? ag_te_face(te) : nullptr;
  AG_CURVE *e = rays_edge(te);
  double tau[3];
  if (!F || !e || ag_crv_d1_neg_if(F->flipnorm != te->revedge, t, e, tau) < 0) {
    ag_error_hook(AG_ERR_TE_DIR_SENSE, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    return 0;
  }
  return ag_v_dot(T, tau, 3) <= 0.0 ? -1 : 1;
}

int ag_dir_between(const double *X, const double *A, const double *B, const double *N) {
  const double eps = ag_mach_eps_sqrt;
  double c[3];
  ag_v_cross(A, X, c);
  const double s1 = ag_v_dot(N, c, 3);
  if (fabs(s1) < eps) return ag_v_dot(A, X, 3) > 0 ? 1 : 0;
  if (s1 < 0) return 0;
  ag_v_cross(X, B, c);
  const double s2 = ag_v_dot(N, c, 3);
  if (fabs(s2) >= eps) return s2 > 0 ? 1 : 0;
  return ag_v_dot(B, X, 3) > 0 ? 1 : 0;
}
