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

static int lv_face_crvs(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, AG_LIST *held,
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
 * routine's result. */
int lv_face(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, AG_LIST *list) {
  AG_TEDL *ring = nullptr;
  const int r = lv_face_crvs(face, fn, data, tol, list, &ring);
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

int lv_walk(AG_OB *ob, AG_ZERO_FN fn, void *data, double tol, AG_LIST *list,
            LvPath *path) {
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
  if (ob->rec == AG_ID_FACE)
    return lv_face(static_cast<AG_FACE *>(ob), fn, data, tol, list);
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
 * the loops; those along an edge are kept.  Along an edge shared with
 * another face the other face traces the curve too where its level
 * function vanishes there (a smooth join, or a crease where both do), and
 * the stretch is kept once: by whichever face comes first into the result,
 * so that a face given later finds it there, whether the faces are walked
 * through their shell or given one by one into one list.  A face given
 * alone keeps every stretch along its loops, shared edges too.
 * ------------------------------------------------------------------------ */

/* Left-out stretches shorter than this share of the curve's domain are
 * not tested. */
const double kLvParamGap = 1e-9;
/* Samples of a left-out stretch tested against the loops. */
const int kLvEdgeSamples = 32;
/* Halvings placing the point where a stretch leaves an edge. */
const int kLvEdgeHalvings = 40;
/* Between two samples that lie off the loops, a stretch along an edge is
 * looked for by halving unless the samples' distances to the loops rule
 * it out: no point of the arc between them comes nearer than (d0 + d1 -
 * arc) / 2, and the arc is taken as this many times the chord, which
 * holds for any arc turning less than about 170 degrees (a judgement: the
 * arcs between samples are short pieces of a traced curve). */
const double kLvArcSlack = 1.5;
/* Levels of halving below one sample step, and the probes one left-out
 * part may spend on them (a curve running just outside the tolerance
 * along an edge would otherwise be halved down to the tolerance). */
const int kLvHiddenDepth = 10;
const int kLvHiddenProbes = 512;
/* A stretch found around a single sample, or between samples, is kept
 * when it is at least this many tolerances long: a curve that merely
 * crosses the loop at a shallow angle, as every clipped piece's end does,
 * stays within the tolerance for tol / sin(angle) only. */
const double kLvStretchMin = 32.0;
/* Points inside a stretch along a shared edge tested against the curves
 * already in the result. */
const int kLvHeldSamples = 5;
/* Edges one stretch is followed across, from vertex to vertex, where the
 * curve runs on along the next edge of the loop (edges on one line). */
const int kLvBeyondEdges = 8;
/* Stretches of one curve remembered, so that one found twice (by a run
 * of samples and from a lone sample or past a vertex) is kept once. */
const int kLvTakenRoom = 64;

/* The distance from X to the curve edge, or cap when that is not nearer
 * (its box first). */
double lv_crv_dist(AG_CURVE *edge, const double *X, double cap) {
  if (!edge) return cap;
  const AG_MMBOX *box = ag_box(edge);
  if (box && box->min && box->max) {
    double s = 0;
    for (int i = 0; i < 3; i++) {
      const double g = fmax(fmax(box->min[i] - X[i], X[i] - box->max[i]), 0.0);
      s += g * g;
    }
    if (s >= cap * cap) return cap;
  }
  double t = 0, Y[3];
  if (ag_pt_crv_param(edge, X, 0, &t) != 0 || ag_eval_crv_pt(t, edge, Y) < 0) return cap;
  return fmin(cap, ag_v_dist(X, Y, 3));
}

/* The distance from X to the 3D curve of te (its own or its twin's), or
 * cap when that is not nearer. */
double lv_edge_dist(AG_TEDGE *te, const double *X, double cap) {
  return lv_crv_dist(ag_te_edge(te), X, cap);
}

/* 1 when X lies within tol of the 3D curve of te. */
bool lv_near_edge(AG_TEDGE *te, const double *X, double tol) {
  return lv_edge_dist(te, X, 2 * tol) <= tol;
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
 * te's curve; *off, when given, the nearest parameter found off it. */
double lv_leave(const LvPair &c, AG_TEDGE *te, double a, double b, double tol,
                double *off = nullptr) {
  for (int k = 0; k < kLvEdgeHalvings; k++) {
    const double m = 0.5 * (a + b);
    double X[3];
    if (lv_pt(c, m, X) && lv_near_edge(te, X, tol))
      a = m;
    else
      b = m;
  }
  if (off) *off = b;
  return a;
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

/* A stretch of the current curve found along te, over [s, e]. */
struct LvTaken {
  AG_TEDGE *te;
  double s, e;
};

/* One face's run: the result so far (a list, or the ring of trimmed
 * edges), the seam stretches kept so far, the probes left for the current
 * left-out part, and the stretches found on the current curve. */
struct LvRun {
  AG_FACE *face;
  AG_LIST *held;
  AG_TEDL *held_ring;
  double tol;
  LvSeamSeen seen;
  int probes;
  LvTaken taken[kLvTakenRoom];
  int ntaken;
};

/* 1 when the result so far holds the stretch of c over [a, b]: each of
 * its inner test points within twice the tolerance of one of the result's
 * curves (the two faces' tracings each lie within the tolerance of the
 * edge). */
bool lv_held(LvRun *run, const LvPair &c, double a, double b) {
  if (!run->held && !run->held_ring) return false;
  const double cap = 2 * run->tol;
  for (int k = 1; k <= kLvHeldSamples; k++) {
    double X[3];
    if (!lv_pt(c, a + (b - a) * k / (kLvHeldSamples + 1), X)) return false;
    bool near = false;
    if (run->held)
      for (AG_LINK *l = run->held->link0; l && !near;) {
        if (l->ob && l->ob->rec == AG_ID_CURVE)
          near = lv_crv_dist(static_cast<AG_CURVE *>(l->ob), X, cap) < cap;
        l = l->next == run->held->link0 ? nullptr : l->next;
      }
    for (AG_TEDL *t = run->held_ring; t && !near;) {
      if (t->te) near = lv_crv_dist(t->te->edge, X, cap) < cap;
      t = t->next == run->held_ring ? nullptr : t->next;
    }
    if (!near) return false;
  }
  return true;
}

/* Whether the stretch of c over [a, b] along te is this face's to keep
 * (see the section's head). */
bool lv_keep_along(LvRun *run, AG_TEDGE *te, const LvPair &c, double a, double b) {
  AG_TEDGE *tw = te->twin;
  AG_FACE *other = tw && tw->owner ? tw->owner->owner : nullptr;
  if (tw && tw != te && other == run->face) {
    double A[3], B[3];
    return lv_pt(c, a, A) && lv_pt(c, b, B) && !lv_seam_seen(&run->seen, A, B, c.tol);
  }
  if (!tw || tw == te || !other) return true;
  return !lv_held(run, c, a, b);
}

/* The kept stretch of c over [a, b] appended to *ring. */
void lv_add_stretch(const LvPair &c, double a, double b, double tol, AG_TEDL **ring) {
  AG_TEDL *n = lv_pair(ag_crv_sub(c.crv, lv_t3(c, a), lv_t3(c, b)), ag_crv_sub(c.pcrv, a, b), tol);
  if (!n) return;
  if (c.d3[0] != c.d[0] || c.d3[1] != c.d[1]) ag_crv_reparam(n->te->edge, a, b);
  ag_ring_splice(ring, &n);
}

/* The part of [s, e] along te not found before on this curve, appended
 * to *ring when it is the face's to keep; the rest of it from k on. */
void lv_take_new(LvRun *run, const LvPair &c, AG_TEDGE *te, double s, double e, int k,
                 AG_TEDL **ring) {
  const double ptol = (c.d[1] - c.d[0]) * kLvParamGap;
  for (; k < run->ntaken; k++) {
    const LvTaken &w = run->taken[k];
    if (w.te != te || w.e <= s || w.s >= e) continue;
    if (w.s - s > ptol) lv_take_new(run, c, te, s, w.s, k + 1, ring);
    s = w.e;
    if (!(e - s > ptol)) return;
  }
  if (run->ntaken < kLvTakenRoom) run->taken[run->ntaken++] = {te, s, e};
  if (lv_keep_along(run, te, c, s, e)) lv_add_stretch(c, s, e, run->tol, ring);
}

/* The stretch of c over [s, e] along te, appended to *ring when it is the
 * face's to keep and was not found before: over two samples or more
 * (long) always, else when it is kLvStretchMin tolerances long.  false
 * when it is too short to be a stretch at all. */
bool lv_take(LvRun *run, const LvPair &c, AG_TEDGE *te, double s, double e, bool long_,
             AG_TEDL **ring) {
  if (!(e > s)) return false;
  if (!long_) {
    double len = 0, X0[3], X[3];
    const int n = 4;
    if (!lv_pt(c, s, X0)) return false;
    for (int k = 1; k <= n; k++) {
      if (!lv_pt(c, s + (e - s) * k / n, X)) return false;
      len += ag_v_dist(X0, X, 3);
      ag_v_copy(X, X0, 3);
    }
    if (len < kLvStretchMin * run->tol) return false;
  }
  lv_take_new(run, c, te, s, e, 0, ring);
  return true;
}

/* A point of the curve and the loops about it: te the trimmed edge
 * within tol (hint first), null for none; d the distance to the nearest
 * edge, or cap when none is nearer. */
struct LvProbe {
  double t;
  double X[3];
  double d;
  AG_TEDGE *te;
};

void lv_probe(AG_FACE *face, const LvPair &c, double t, double cap, AG_TEDGE *hint,
              LvProbe *p) {
  p->t = t;
  p->d = cap;
  p->te = nullptr;
  if (!lv_pt(c, t, p->X)) return;
  const double tol = c.tol;
  if (hint) {
    const double dh = lv_edge_dist(hint, p->X, cap);
    if (dh <= tol) {
      p->d = dh;
      p->te = hint;
      return;
    }
    p->d = dh;
  }
  AG_TEDGE *best = nullptr;
  for (AG_BOUNDARY *b = face->ob; b;) {
    for (AG_TEDGE *te = b->te0; te;) {
      if (te != hint) {
        const double de = lv_edge_dist(te, p->X, p->d);
        if (de < p->d) p->d = de, best = te;
      }
      te = te->next == b->te0 ? nullptr : te->next;
    }
    b = b->next == face->ob ? nullptr : b->next;
  }
  if (p->d <= tol) p->te = best;
}

/* Where a stretch along te ends at x, toward lim (off the nearest
 * parameter found off te), the curve may run on along the next edge of
 * the loop, past their vertex: that stretch too, appended to *ring when
 * kept, and on across further vertices, unless it is along lim_te, the
 * edge of the sample at lim (the run from that sample holds it). */
void lv_beyond(LvRun *run, const LvPair &c, AG_TEDGE *te, double x, double off, double lim,
               AG_TEDGE *lim_te, AG_TEDL **ring) {
  for (int k = 0; k < kLvBeyondEdges; k++) {
    if (!((off - x) * (lim - off) > 0)) return;
    LvProbe q;
    lv_probe(run->face, c, off, 2 * run->tol, nullptr, &q);
    if (!q.te || q.te == te || q.te == lim_te) return;
    double next = lim;
    const double y = lv_leave(c, q.te, off, lim, run->tol, &next);
    if (!lv_take(run, c, q.te, fmin(x, y), fmax(x, y), false, ring)) return;
    te = q.te;
    x = y;
    off = next;
  }
}

/* Stretches along an edge hidden between the probes p0 and p1, both off
 * the loops, found by halving (see kLvArcSlack) and appended to *ring. */
void lv_hidden(LvRun *run, const LvPair &c, const LvProbe &p0, const LvProbe &p1, int depth,
               AG_TEDL **ring) {
  const double tol = run->tol, chord = ag_v_dist(p0.X, p1.X, 3);
  if (p0.d + p1.d - kLvArcSlack * chord > 2 * tol) return;
  if (depth >= kLvHiddenDepth || chord <= tol || run->probes <= 0) return;
  run->probes--;
  const double cap = kLvArcSlack * chord + 2 * tol;
  LvProbe m;
  lv_probe(run->face, c, 0.5 * (p0.t + p1.t), cap, nullptr, &m);
  if (!m.te) {
    lv_hidden(run, c, p0, m, depth + 1, ring);
    lv_hidden(run, c, m, p1, depth + 1, ring);
    return;
  }
  double s_off = p0.t, e_off = p1.t;
  const double s = lv_leave(c, m.te, m.t, p0.t, tol, &s_off);
  const double e = lv_leave(c, m.te, m.t, p1.t, tol, &e_off);
  if (lv_take(run, c, m.te, s, e, false, ring)) {
    lv_beyond(run, c, m.te, s, s_off, p0.t, nullptr, ring);
    lv_beyond(run, c, m.te, e, e_off, p1.t, nullptr, ring);
  }
  LvProbe ps, pe;
  lv_probe(run->face, c, s_off, cap, nullptr, &ps);
  lv_probe(run->face, c, e_off, cap, nullptr, &pe);
  if (!ps.te) lv_hidden(run, c, p0, ps, depth + 1, ring);
  if (!pe.te) lv_hidden(run, c, pe, p1, depth + 1, ring);
}

/* A stretch about the lone sample p (near an edge, its neighbours lo
 * and hi not near that edge) that is long enough to keep holds a point
 * half the least length away from p on one side, near an edge: the
 * stretch through the first such point, appended to *ring when kept,
 * unless that edge is one a neighbour sample lies near (its run, placed
 * from that sample, holds the stretch).  At a corner p may be near
 * another edge than the stretch's, and where a clipped piece ends p is
 * only where the curve crosses the loop. */
void lv_single(LvRun *run, const LvPair &c, const LvProbe &p, double lo, double hi,
               const double *X, AG_TEDGE *lo_te, AG_TEDGE *hi_te, AG_TEDL **ring) {
  if (!X) return;
  const double tol = run->tol;
  const double ends[2] = {hi, lo};
  for (double to : ends) {
    if (to == p.t) continue;
    double Y[3];
    if (!lv_pt(c, to, Y)) continue;
    const double chord = ag_v_dist(X, Y, 3);
    if (!(chord > 0)) continue;
    const double dt = 0.5 * kLvStretchMin * tol / chord * (to - p.t);
    if (fabs(dt) >= fabs(to - p.t)) continue;
    LvProbe q;
    lv_probe(run->face, c, p.t + dt, 2 * tol, p.te, &q);
    if (!q.te) continue;
    if (q.te == lo_te || q.te == hi_te) return;
    double lo_off = lo, hi_off = hi;
    const double s = lv_leave(c, q.te, q.t, lo, tol, &lo_off);
    const double e = lv_leave(c, q.te, q.t, hi, tol, &hi_off);
    if (lv_take(run, c, q.te, fmin(s, e), fmax(s, e), false, ring)) {
      lv_beyond(run, c, q.te, s, lo_off, lo, lo_te, ring);
      lv_beyond(run, c, q.te, e, hi_off, hi, hi_te, ring);
    }
    return;
  }
}

/* The stretches of the left-out part [a, b] of c that run along an edge
 * of the face, appended to *ring: runs of samples near one edge, ends
 * inside the part placed where the curve leaves the edge, and stretches
 * too short to hold two samples, around one sample or between two. */
void lv_gap_stretches(LvRun *run, const LvPair &c, double a, double b, AG_TEDL **ring) {
  const int N = kLvEdgeSamples;
  const double tol = run->tol;
  double t[N + 1], X[N + 1][3];
  bool ok[N + 1];
  for (int k = 0; k <= N; k++) {
    t[k] = k == N ? b : a + (b - a) * k / N;
    ok[k] = lv_pt(c, t[k], X[k]);
  }
  LvProbe p[N + 1];
  AG_TEDGE *hint = nullptr;
  for (int k = 0; k <= N; k++) {
    // The distance matters up to what rules out a stretch on either side.
    double chord = 0;
    if (ok[k] && k > 0 && ok[k - 1]) chord = ag_v_dist(X[k], X[k - 1], 3);
    if (ok[k] && k < N && ok[k + 1]) chord = fmax(chord, ag_v_dist(X[k], X[k + 1], 3));
    lv_probe(run->face, c, t[k], kLvArcSlack * chord + 2 * tol, hint, &p[k]);
    if (p[k].te) hint = p[k].te;
  }
  run->probes = kLvHiddenProbes;
  for (int i = 0; i <= N;) {
    if (!p[i].te) {
      if (i < N && !p[i + 1].te) lv_hidden(run, c, p[i], p[i + 1], 0, ring);
      i++;
      continue;
    }
    int j = i;
    while (j < N && p[j + 1].te == p[i].te) j++;
    const double lo = i == 0 ? a : t[i - 1], hi = j == N ? b : t[j + 1];
    if (j > i) {
      double s_off = lo, e_off = hi;
      const double s = i == 0 ? a : lv_leave(c, p[i].te, t[i], lo, tol, &s_off);
      const double e = j == N ? b : lv_leave(c, p[i].te, t[j], hi, tol, &e_off);
      lv_take(run, c, p[i].te, s, e, true, ring);
      if (i > 0) lv_beyond(run, c, p[i].te, s, s_off, lo, p[i - 1].te, ring);
      if (j < N) lv_beyond(run, c, p[i].te, e, e_off, hi, p[j + 1].te, ring);
    } else {
      lv_single(run, c, p[i], lo, hi, ok[i] ? X[i] : nullptr, i > 0 ? p[i - 1].te : nullptr,
                i < N ? p[i + 1].te : nullptr, ring);
    }
    i = j + 1;
  }
}

/* The stretches of the pair that the clipped pieces in part leave out and
 * that run along the face's loops, appended to *ring. */
void lv_boundary_stretches(LvRun *run, AG_CURVE *crv, AG_CURVE *pcrv, AG_TEDL *part,
                           AG_TEDL **ring) {
  LvPair c = {crv, pcrv, {0, 0}, {0, 0}, run->tol};
  run->ntaken = 0;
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
    if (to - from > ptol) lv_gap_stretches(run, c, from, to, ring);
    if (k < n && hi[k] > from) from = hi[k];
  }
}

}  // namespace

/* ag_level_crvs_face, with held the list the result goes into (its
 * curves, and those already in *out, hold the stretches found before). */
static int lv_face_crvs(AG_FACE *face, AG_ZERO_FN fn, void *data, double tol, AG_LIST *held,
                        AG_TEDL **out) {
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
  LvRun run;
  run.face = face;
  run.held = held;
  run.held_ring = *out;
  run.tol = tol;
  run.seen.n = 0;
  run.probes = 0;
  run.ntaken = 0;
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
        if (!lv_seam_seen(&run.seen, A, B, tol)) part = lv_whole(c->crv, c->pcrvA, tol);
      } else {
        part = ag_x_crv_face(face, c->pcrvA, c->crv, tol, 1, &st);
        if (level) lv_boundary_stretches(&run, c->crv, c->pcrvA, part, &along);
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
  return lv_face_crvs(face, fn, data, tol, nullptr, out);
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
