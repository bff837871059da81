/* ag_level_crvs.cpp: plane sections, silhouettes and reflection curves of
 * objects: each surface met in the object's structure gets the zero-set
 * curves of its level function, and a plane section adds the edges lying
 * in the plane.  The level functions and the tracer are the intersection
 * engine's (ag_srf_level.cpp, ag_srf_zero.cpp). */
#include <math.h>
#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_ffx.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_xcf.h"
#include "ag/ag_xfit.h"

static int lv_face_crvs(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, int shell,
                        AG_TEDL **out);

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
 * routine's result.  shell set for a face of a shell being walked. */
int lv_face(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, int shell, AG_LIST *list) {
  AG_TEDL *ring = nullptr;
  const int r = lv_face_crvs(face, fn, data, tol, shell, &ring);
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

/* shell set inside a shell. */
int lv_walk(AG_OB *ob, AG_ZERO_FN fn, void *data, double tol, int shell, AG_LIST *list,
            LvPath *path) {
  if (!ob) return -1;
  if (lv_container(ob->rec)) {
    if (!lv_enter(path, ob)) return kLvRefused;
    int counted = 0;
    const int n = ag_ob_count(ob);
    for (int i = 0; i < n; i++) {
      const int r = lv_walk(ag_ob_get(ob, i), fn, data, tol, shell || ob->rec == AG_ID_SHELL,
                            list, path);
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
  if (ob->rec == AG_ID_FACE)
    return lv_face(static_cast<AG_FACE *>(ob), fn, data, tol, shell, list);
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

/* The pair c, pc (both consumed) as one segment of the face: null when
 * either is missing or memory runs out. */
AG_TEDL *lv_pair(AG_CURVE *c, AG_CURVE *pc, double tol) {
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

/* The pair whole, as one segment of the face (copies of both curves):
 * null when memory runs out. */
AG_TEDL *lv_whole(AG_CURVE *crv, AG_CURVE *pcrv, double tol) {
  return lv_pair(ag_crv_copy(crv, nullptr), ag_crv_copy(pcrv, nullptr), tol);
}

/* ------------------------------------------------------------------------
 * Stretches along the face's loops
 *
 * The clipping takes a level curve lying along a loop of the face as
 * being on the boundary and drops it there, but a silhouette or a
 * reflection line running along an edge belongs to the result as much as
 * anywhere else.  The stretches the clipping left out are tested against
 * the loops; those along an edge are kept.  An edge shared with another
 * face of the shell being walked gives the stretch to one face only: to
 * this one when the two faces meet at a crease there (the other face's
 * level function need not vanish along the edge, so the other face gives
 * nothing), else, both faces tracing it alike, to the face whose trimmed
 * edge holds the 3D curve, the rule the in-plane edges follow.  A face
 * walked alone keeps every stretch along its loops.
 * ------------------------------------------------------------------------ */

/* Left-out stretches shorter than this share of the curve's domain are
 * not tested. */
const double kLvParamGap = 1e-9;
/* Samples of a left-out stretch tested against the loops. */
const int kLvEdgeSamples = 32;
/* Halvings placing the point where a stretch leaves an edge. */
const int kLvEdgeHalvings = 40;

/* 1 when X lies within tol of the 3D curve of te (its own or its
 * twin's), a box test first. */
bool lv_near_edge(AG_TEDGE *te, const double *X, double tol) {
  AG_CURVE *edge = ag_te_edge(te);
  if (!edge) return false;
  const AG_MMBOX *box = ag_box(edge);
  if (box && box->min && box->max)
    for (int i = 0; i < 3; i++)
      if (X[i] < box->min[i] - tol || X[i] > box->max[i] + tol) return false;
  double t = 0, Y[3];
  return ag_pt_crv_param(edge, X, 0, &t) == 0 && ag_eval_crv_pt(t, edge, Y) >= 0 &&
         ag_v_dist(X, Y, 3) <= tol;
}

/* The trimmed edge of the face within tol of X, hint first; null for none. */
AG_TEDGE *lv_edge_at(AG_FACE *face, const double *X, double tol, AG_TEDGE *hint) {
  if (hint && lv_near_edge(hint, X, tol)) return hint;
  for (AG_BOUNDARY *b = face->ob; b;) {
    for (AG_TEDGE *te = b->te0; te;) {
      if (te != hint && lv_near_edge(te, X, tol)) return te;
      te = te->next == b->te0 ? nullptr : te->next;
    }
    b = b->next == face->ob ? nullptr : b->next;
  }
  return nullptr;
}

/* The level curve's pair with its 3D parameter for a p-curve parameter
 * (the two run over one domain, else linearly mapped). */
struct LvPair {
  AG_CURVE *crv, *pcrv;
  double d[2], d3[2];
  double tol;
};

double lv_t3(const LvPair &c, double t) {
  if (c.d[1] == c.d[0]) return c.d3[0];
  return c.d3[0] + (t - c.d[0]) * (c.d3[1] - c.d3[0]) / (c.d[1] - c.d[0]);
}

bool lv_pt(const LvPair &c, double t, double *X) {
  return ag_eval_crv_pt(lv_t3(c, t), c.crv, X) >= 0;
}

/* The parameter between a (near te) and b (not) where the curve leaves
 * te's curve. */
double lv_leave(const LvPair &c, AG_TEDGE *te, double a, double b, double tol) {
  for (int k = 0; k < kLvEdgeHalvings; k++) {
    const double m = 0.5 * (a + b);
    double X[3];
    if (lv_pt(c, m, X) && lv_near_edge(te, X, tol))
      a = m;
    else
      b = m;
  }
  return a;
}

/* The unit normal of face at the surface point nearest X (uv a start
 * value when given), turned with the face. */
bool lv_face_nrm(AG_FACE *face, const double *X, const double *uv0, double *N) {
  double uv[2] = {0, 0};
  if (uv0) ag_v_copy(uv0, uv, 2);
  if (ag_pt_srf_param(face->srf, X, uv0 ? 1 : 0, uv) < 0 ||
      ag_eval2_nrm(uv[0], uv[1], face->srf, 1, N) < 0)
    return false;
  if (face->flipnorm) ag_v_neg(N, N, 3);
  return true;
}

/* The ends of the stretches kept along the face's seams: the tracer
 * gives a curve on a seam on both of its parameter sides, one stretch
 * each, and the face keeps one of them.  Past its room nothing more is
 * compared. */
const int kLvSeamRoom = 32;
struct LvSeamSeen {
  double end[kLvSeamRoom][2][3];
  int n;
};

/* 1 when a stretch from A to B (either way round) was kept before, within
 * 10 tol; else 0, and the stretch is recorded. */
bool lv_seam_seen(LvSeamSeen *seen, const double *A, const double *B, double tol) {
  for (int k = 0; k < seen->n; k++) {
    const double(*e)[3] = seen->end[k];
    if ((ag_v_dist(A, e[0], 3) <= 10 * tol && ag_v_dist(B, e[1], 3) <= 10 * tol) ||
        (ag_v_dist(A, e[1], 3) <= 10 * tol && ag_v_dist(B, e[0], 3) <= 10 * tol))
      return true;
  }
  if (seen->n < kLvSeamRoom) {
    ag_v_copy(A, seen->end[seen->n][0], 3);
    ag_v_copy(B, seen->end[seen->n][1], 3);
    seen->n++;
  }
  return false;
}

/* Whether the stretch of c over [a, b] along te is this face's to keep
 * (see the section's head); shell set when the face is walked as part of
 * a shell. */
bool lv_keep_along(AG_FACE *face, AG_TEDGE *te, const LvPair &c, double a, double b, int shell,
                   LvSeamSeen *seen) {
  AG_TEDGE *tw = te->twin;
  AG_FACE *other = tw && tw->owner ? tw->owner->owner : nullptr;
  if (tw && tw != te && other == face) {
    double A[3], B[3];
    return lv_pt(c, a, A) && lv_pt(c, b, B) && !lv_seam_seen(seen, A, B, c.tol);
  }
  if (!shell || !tw || tw == te || !other || !other->srf) return true;
  // A crease across the edge at the stretch's middle: only this face's
  // level function vanishes along it.
  const double m = 0.5 * (a + b);
  double X[3], uv[2], N[3], M[3];
  if (lv_pt(c, m, X) && ag_eval_crv_pt(m, c.pcrv, uv) >= 0 && lv_face_nrm(face, X, uv, N) &&
      lv_face_nrm(other, X, nullptr, M) && fabs(ag_v_dot(N, M, 3)) < ag_cos_ang_tol)
    return true;
  if (!te->edge != !tw->edge) return te->edge != nullptr;
  return reinterpret_cast<uintptr_t>(te) < reinterpret_cast<uintptr_t>(tw);
}

/* The kept stretch of c over [a, b] appended to *ring. */
void lv_add_stretch(const LvPair &c, double a, double b, double tol, AG_TEDL **ring) {
  AG_TEDL *n = lv_pair(ag_crv_sub(c.crv, lv_t3(c, a), lv_t3(c, b)), ag_crv_sub(c.pcrv, a, b), tol);
  if (!n) return;
  if (c.d3[0] != c.d[0] || c.d3[1] != c.d[1]) ag_crv_reparam(n->te->edge, a, b);
  ag_ring_splice(ring, &n);
}

/* The stretches of the left-out part [a, b] of c that run along an edge
 * of the face, appended to *ring: runs of samples near one edge, at least
 * two samples long, ends inside the part placed where the curve leaves
 * the edge. */
void lv_gap_stretches(AG_FACE *face, const LvPair &c, double a, double b, double tol, int shell,
                      LvSeamSeen *seen, AG_TEDL **ring) {
  AG_TEDGE *at[kLvEdgeSamples + 1];
  double t[kLvEdgeSamples + 1];
  AG_TEDGE *hint = nullptr;
  bool any = false;
  for (int k = 0; k <= kLvEdgeSamples; k++) {
    t[k] = k == kLvEdgeSamples ? b : a + (b - a) * k / kLvEdgeSamples;
    double X[3];
    at[k] = lv_pt(c, t[k], X) ? lv_edge_at(face, X, tol, hint) : nullptr;
    if (at[k]) hint = at[k];
    any = any || (k > 0 && at[k] && at[k] == at[k - 1]);
  }
  if (!any) return;
  for (int i = 0; i < kLvEdgeSamples;) {
    int j = i;
    while (j < kLvEdgeSamples && at[i] && at[j + 1] == at[i]) j++;
    if (j > i) {
      const double s = i == 0 ? a : lv_leave(c, at[i], t[i], t[i - 1], tol);
      const double e = j == kLvEdgeSamples ? b : lv_leave(c, at[i], t[j], t[j + 1], tol);
      if (e > s && lv_keep_along(face, at[i], c, s, e, shell, seen))
        lv_add_stretch(c, s, e, tol, ring);
    }
    i = j + 1;
  }
}

/* The stretches of the pair that the clipped pieces in part leave out and
 * that run along the face's loops, appended to *ring. */
void lv_boundary_stretches(AG_FACE *face, AG_CURVE *crv, AG_CURVE *pcrv, AG_TEDL *part,
                           double tol, int shell, LvSeamSeen *seen, AG_TEDL **ring) {
  LvPair c = {crv, pcrv, {0, 0}, {0, 0}, tol};
  if (ag_crv_domain(pcrv, c.d) < 0 || ag_crv_domain(crv, c.d3) < 0 || !(c.d[1] > c.d[0])) return;
  // The kept pieces' ranges on the p-curve, in order.
  const int max_kept = 64;
  double lo[max_kept], hi[max_kept];
  int n = 0;
  for (AG_TEDL *p = part; p && n < max_kept;) {
    double r[2];
    if (p->te && p->te->pedge && ag_crv_domain(p->te->pedge, r) == 0) {
      int k = n++;
      for (; k > 0 && lo[k - 1] > r[0]; k--) {
        lo[k] = lo[k - 1];
        hi[k] = hi[k - 1];
      }
      lo[k] = r[0];
      hi[k] = r[1];
    }
    p = p->next == part ? nullptr : p->next;
  }
  if (n == max_kept) return;  // too finely cut to be running along an edge
  const double ptol = (c.d[1] - c.d[0]) * kLvParamGap;
  double from = c.d[0];
  for (int k = 0; k <= n; k++) {
    const double to = k < n ? lo[k] : c.d[1];
    if (to - from > ptol) lv_gap_stretches(face, c, from, to, tol, shell, seen, ring);
    if (k < n && hi[k] > from) from = hi[k];
  }
}

}  // namespace

/* ag_level_crvs_face; shell set when the face is walked as part of a
 * shell (see lv_keep_along). */
static int lv_face_crvs(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, int shell, AG_TEDL **out) {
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
  LvSeamSeen seen;
  seen.n = 0;
  for (AG_XSS_CSEG *c = h->cseg0; c;) {
    if (c->crv && c->pcrvA) {
      AG_TEDL *along = nullptr;
      if (face->flipnorm) {
        ag_crv_flip(c->crv);
        ag_crv_flip(c->pcrvA);
      }
      // The clipping takes a curve that runs along the face's loop as
      // lying outside it.  Along a seam it lies inside: a curve on the
      // seam is kept whole, once (the tracer gives it on both sides of
      // the seam); elsewhere the stretches along the loops that the
      // clipping left out are added.  A plane section takes both as
      // in-plane edges instead.
      int st = 0;
      const bool level = fn != lv_plane_fn;
      AG_TEDL *part = nullptr;
      if (level && lv_on_seam(face, c->crv, tol)) {
        double A[3], B[3];
        ag_crv_end_pt(c->crv, 0, A);
        ag_crv_end_pt(c->crv, 1, B);
        if (!lv_seam_seen(&seen, A, B, tol)) part = lv_whole(c->crv, c->pcrvA, tol);
      } else {
        part = ag_x_crv_face(face, c->pcrvA, c->crv, tol, 1, &st);
        if (level)
          lv_boundary_stretches(face, c->crv, c->pcrvA, part, tol, shell, &seen, &along);
      }
      ag_ring_splice(&ring, &part);
      ag_ring_splice(&ring, &along);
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

int ag_level_crvs_face(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, AG_TEDL **out) {
  return lv_face_crvs(face, fn, data, tol, 0, out);
}

int ag_ob_level_crvs_rec(AG_OB *ob, AG_ZERO_FN fn, void *data, double tol, AG_LIST *list) {
  if (!list) return -1;
  LvPath path;
  path.n = 0;
  const int r = lv_walk(ob, fn, data, tol, 0, list, &path);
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
