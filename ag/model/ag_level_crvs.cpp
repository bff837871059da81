/* ag_level_crvs.cpp: plane sections, silhouettes and reflection curves of
 * objects: each surface met in the object's structure gets the zero-set
 * curves of its level function, and a plane section adds the edges lying
 * in the plane.  The level functions and the tracer are the intersection
 * engine's (ag_srf_level.cpp, ag_srf_zero.cpp). */
#include <math.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_ffx.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_xcf.h"
#include "ag/ag_xfit.h"

namespace {

AG_SURFACE *lv_plane_fn(AG_SURFACE *patch, void *data) {
  return ag_srf_plane_dist_srf(patch, static_cast<const double *>(data));
}
AG_SURFACE *lv_horizon_fn(AG_SURFACE *patch, void *data) {
  return ag_srf_horizon_fn_srf(patch, static_cast<const double *>(data));
}
AG_SURFACE *lv_reflect_fn(AG_SURFACE *patch, void *data) {
  return ag_srf_reflect_fn_srf(patch, static_cast<const AG_SRF_REFLECT *>(data));
}

/* The walk's own code for a container met inside itself or nested too
 * deep: it ends the walk, which then answers -1. */
const int kLvRefused = -1000001;

/* The containers walked by index. */
bool lv_container(int id) {
  return id == AG_ID_LIST || id == AG_ID_SHELL || id == AG_ID_PART || id == AG_ID_ASSEMBLY;
}

/* The objects on the walk from the top down to the current one, to refuse
 * a container met again inside itself and nesting past the stream's. */
struct LvPath {
  AG_OB *at[AG_STREAM_MAX_DEPTH + 1];
  int n;
};

bool lv_enter(LvPath *path, AG_OB *ob) {
  if (path->n > AG_STREAM_MAX_DEPTH) return false;
  for (int k = 0; k < path->n; k++)
    if (path->at[k] == ob) return false;
  path->at[path->n++] = ob;
  return true;
}

/* The surface's curves moved into the list: the tracer's status. */
int lv_surface(AG_SURFACE *srf, AG_ZERO_FN fn, void *data, double tol, AG_LIST *list) {
  AG_XSS_3D_HEADER *h = ag_bld_xss3dh(nullptr, srf, nullptr, nullptr, nullptr, tol);
  if (!h) return -1;
  int status = 0;
  ag_srf_zero_crvs(h, fn, data, 1, &status);
  if (h->x_crvs) {
    for (AG_CRVS *c = h->x_crvs->crvs0; c; c = c->next) {
      if (c->crv && ag_list_add(list, c->crv, 1) == 0) c->crv = nullptr;
      if (c->next == h->x_crvs->crvs0) break;
    }
  }
  ag_db_xss3dh(&h);
  return status;
}

/* The face's trimmed level curves moved into the list: the face
 * routine's result. */
int lv_face(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, AG_LIST *list) {
  AG_TEDL *ring = nullptr;
  const int r = ag_level_crvs_face(face, fn, data, tol, &ring);
  for (AG_TEDL *t = ring; t;) {
    AG_CURVE *crv = t->te ? t->te->edge : nullptr;
    if (crv) {
      t->te->edge = nullptr;
      crv->owner = nullptr;
      if (ag_list_add(list, crv, 1) != 0) ag_db_crv(&crv);
    }
    t = t->next == ring ? nullptr : t->next;
  }
  ag_db_tedl_ring(&ring);
  return r;
}

int lv_walk(AG_OB *ob, AG_ZERO_FN fn, void *data, double tol, AG_LIST *list, LvPath *path) {
  if (!ob) return -1;
  if (lv_container(ob->rec)) {
    if (!lv_enter(path, ob)) return kLvRefused;
    int counted = 0;
    const int n = ag_ob_count(ob);
    for (int i = 0; i < n; i++) {
      const int r = lv_walk(ag_ob_get(ob, i), fn, data, tol, list, path);
      if (r == AG_LEVEL_CANCELLED || r == kLvRefused) {
        path->n--;
        return r;
      }
      if (r != 0) counted++;
    }
    path->n--;
    return counted;
  }
  if (ob->rec == AG_ID_SURFACE) return lv_surface(static_cast<AG_SURFACE *>(ob), fn, data, tol, list);
  if (ob->rec == AG_ID_FACE) return lv_face(static_cast<AG_FACE *>(ob), fn, data, tol, list);
  return -1;
}

/* 1 when every control point of every piece of crv lies within tol of the
 * plane (P, unit N). */
bool lv_in_plane(AG_CURVE *crv, const double *P, const double *N, double tol) {
  if (!crv || !crv->bs0 || crv->dim != 3) return false;
  AG_SPLINE *bs = crv->bs0;
  do {
    AG_CNODE *x = bs->node0;
    for (int k = 0; x && k < bs->m + bs->n; k++, x = x->next) {
      if (!x->Pw) return false;
      double X[3];
      const double w = bs->rat == -1 ? x->Pw[3] : 1.0;
      if (w == 0.0) return false;
      for (int i = 0; i < 3; i++) X[i] = x->Pw[i] / w - P[i];
      if (fabs(ag_v_dot(N, X, 3)) > tol) return false;
    }
    bs = bs->next;
  } while (bs && bs != crv->bs0);
  return true;
}

void lv_edges(int flag, AG_OB *ob, const double *P, const double *N, double tol,
              AG_LIST *list, int depth) {
  if (!ob || depth > AG_STREAM_MAX_DEPTH) return;
  switch (ob->rec) {
    case AG_ID_TEDGE: {
      AG_TEDGE *te = static_cast<AG_TEDGE *>(ob);
      AG_CURVE *edge = te->edge;
      if (flag && te->twin && te->twin->owner && te->owner &&
          te->twin->owner->owner != te->owner->owner)
        edge = ag_te_edge(te);
      if (!lv_in_plane(edge, P, N, tol)) return;
      AG_CURVE *copy = ag_crv_copy(edge, nullptr);
      if (copy && ag_list_add(list, copy, 1) != 0) ag_db_crv(&copy);
      return;
    }
    case AG_ID_BOUNDARY:
    case AG_ID_FACE:
    case AG_ID_SHELL:
    case AG_ID_PART:
    case AG_ID_ASSEMBLY: {
      const int sub = (ob->rec == AG_ID_BOUNDARY || ob->rec == AG_ID_FACE) ? flag : 0;
      const int n = ag_ob_count(ob);
      for (int i = 0; i < n; i++) lv_edges(sub, ag_ob_get(ob, i), P, N, tol, list, depth + 1);
      return;
    }
    default:
      return;
  }
}

/* Samples of a level curve compared with a seam edge. */
const int kLvSeamSamples = 16;

/* 1 when every sample of crv lies within tol of the 3D edge of one
 * trimmed edge of the face whose twin bounds the same face: a seam, which
 * lies inside the face's point set although its loop runs along it. */
bool lv_on_seam(AG_FACE *face, AG_CURVE *crv, double tol) {
  double d[2];
  if (!crv || ag_crv_domain(crv, d) < 0) return false;
  for (AG_BOUNDARY *b = face->ob; b;) {
    for (AG_TEDGE *te = b->te0; te;) {
      AG_TEDGE *tw = te->twin;
      AG_CURVE *edge = ag_te_edge(te);
      if (tw && tw != te && tw->owner && tw->owner->owner == face && edge) {
        bool along = true;
        for (int k = 0; k <= kLvSeamSamples && along; k++) {
          double X[3], Y[3], t = 0;
          along = ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / kLvSeamSamples, crv, X) >= 0 &&
                  ag_pt_crv_param(edge, X, 0, &t) == 0 && ag_eval_crv_pt(t, edge, Y) >= 0 &&
                  ag_v_dist(X, Y, 3) <= tol;
        }
        if (along) return true;
      }
      te = te->next == b->te0 ? nullptr : te->next;
    }
    b = b->next == face->ob ? nullptr : b->next;
  }
  return false;
}

/* The pair whole, as one segment of the face (copies of both curves):
 * null when memory runs out. */
AG_TEDL *lv_whole(AG_CURVE *crv, AG_CURVE *pcrv, double tol) {
  AG_CURVE *c = ag_crv_copy(crv, nullptr), *pc = ag_crv_copy(pcrv, nullptr);
  AG_TEDGE *te = c && pc ? ag_bld_te(nullptr, nullptr, nullptr, c, tol, 0, -1, 1, pc, tol, nullptr)
                         : nullptr;
  if (!te) {
    ag_db_crv(&c);
    ag_db_crv(&pc);
    return nullptr;
  }
  AG_TEDL *n = ag_bld_ffxd_ring();
  if (!n) {
    ag_db_te(&te);
    return nullptr;
  }
  n->te = te;
  return n;
}

}  // namespace

int ag_level_crvs_face(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, AG_TEDL **out) {
  if (!out) return -1;
  if (!face || !face->srf || !fn) return -1;
  if (AF_CheckCancel()) return AG_LEVEL_CANCELLED;
  AG_XSS_HEADER *h = ag_bld_xssh(nullptr, face->srf, 0.0, 0.25 * tol, nullptr, nullptr, nullptr);
  if (!h) return -1;
  int status = 0;
  ag_bld_off(h, fn, data, 1, &status);
  if (AF_CheckCancel()) {
    ag_ob_delete_as(&h);
    return AG_LEVEL_CANCELLED;
  }
  AG_TEDL *ring = nullptr;
  for (AG_XSS_CSEG *c = h->cseg0; c;) {
    if (c->crv && c->pcrvA) {
      if (face->flipnorm) {
        ag_crv_flip(c->crv);
        ag_crv_flip(c->pcrvA);
      }
      // The clipping takes a curve that runs along the face's loop as
      // lying outside it; along a seam it lies inside and is kept whole,
      // except in a plane section, which adds the seam as an in-plane
      // edge.
      int st = 0;
      AG_TEDL *part = fn != lv_plane_fn && lv_on_seam(face, c->crv, tol)
                          ? lv_whole(c->crv, c->pcrvA, tol)
                          : ag_x_crv_face(face, c->pcrvA, c->crv, tol, 1, &st);
      ag_ring_splice(&ring, &part);
      if (AF_CheckCancel()) {
        ag_db_tedl_ring(&ring);
        ag_ob_delete_as(&h);
        return AG_LEVEL_CANCELLED;
      }
    }
    c = c->next == h->cseg0 ? nullptr : c->next;
  }
  ag_ring_splice(out, &ring);
  ag_ob_delete_as(&h);
  return 0;
}

int ag_ob_level_crvs_rec(AG_OB *ob, AG_ZERO_FN fn, void *data, double tol, AG_LIST *list) {
  if (!list) return -1;
  LvPath path;
  path.n = 0;
  const int r = lv_walk(ob, fn, data, tol, list, &path);
  return r == kLvRefused ? -1 : r;
}

int ag_ob_level_crvs(AG_OB *ob, AG_ZERO_FN fn, void *data, double tol, AG_LIST **list) {
  if (!ob || !list) return -1;
  if (!*list && !(*list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST)))) return -1;
  return ag_ob_level_crvs_rec(ob, fn, data, tol, *list);
}

int ag_ob_plane_section(AG_OB *ob, const double *P, const double *N, double tol,
                        AG_LIST **list) {
  if (!P || !N) return -1;
  double plane[4] = {N[0], N[1], N[2], -ag_v_dot(N, P, 3)};
  const int r = ag_ob_level_crvs(ob, lv_plane_fn, plane, tol, list);
  if (ob && list && *list) ag_ob_plane_edges(1, ob, P, N, tol, *list);
  return r;
}

int ag_ob_horizon(AG_OB *ob, const double *e, int mode, double tol, AG_LIST **list) {
  if (!e) return -1;
  double data[4] = {e[0], e[1], e[2], mode ? 1.0 : 0.0};
  return ag_ob_level_crvs(ob, lv_horizon_fn, data, tol, list);
}

double ag_reflect_cosine(double angle) {
  const double a = angle + 90.0;
  if (a <= 0.0) return 1.0;
  if (a >= 180.0) return -1.0;
  return cos(a * AG_DEG_TO_RAD);
}

int ag_ob_reflect_crvs(AG_OB *ob, const double *V, const double *L, double angle, double tol,
                       AG_LIST **list) {
  if (!V || !L) return -1;
  double v[3] = {V[0], V[1], V[2]}, l[3] = {L[0], L[1], L[2]};
  double c = ag_reflect_cosine(angle);
  AG_SRF_REFLECT rec = {v, l, &c};
  return ag_ob_level_crvs(ob, lv_reflect_fn, &rec, tol, list);
}

void ag_ob_plane_edges(int flag, AG_OB *ob, const double *P, const double *N, double tol,
                       AG_LIST *list) {
  if (!ob || !P || !N || !list) return;
  double n[3] = {N[0], N[1], N[2]};
  if (ag_v_unit(n, 3) != 1) return;
  lv_edges(flag, ob, P, n, tol, list, 0);
}
