/* ag_tess_cap.cpp: the choice of the apex that closes the next triangle
 * on a front edge of the advancing-front fill, in the plane of the first
 * two vertex coordinates.  The front is the run of flagged edges along
 * the edge ring; the candidates are the run of flagged vertices along
 * the vertex ring.  The fill itself is ag_tess_fill.cpp. */
#include <math.h>

#include "ag/ag_tess.h"
#include "ag_tess_int.h"

void ag_edge2_frame(const double *p, const double *q, double *mx, double *my, double *nx,
                    double *ny) {
  *mx = 0.5 * (p[0] + q[0]);
  *my = 0.5 * (p[1] + q[1]);
  *nx = p[1] - q[1];
  *ny = q[0] - p[0];
}

void ag_box2_of_pts(const double *p, const double *q, double *box) {
  box[0] = fmin(p[0], q[0]);
  box[1] = fmin(p[1], q[1]);
  box[2] = fmax(p[0], q[0]);
  box[3] = fmax(p[1], q[1]);
}

int ag_box2_overlap(const double *a, const double *b) {
  return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
}

/* (r - M) . N */
static inline double side_of(const double *r, const double *M, const double *N) {
  return (r[0] - M[0]) * N[0] + (r[1] - M[1]) * N[1];
}

AG_MESHVERTEX *ag_front_nbr(const AG_MESHVERTEX *V, const double *Vpt, int which,
                            const double *M, const double *N, double h, const double *dir) {
  AG_MESHVERTEX *best = nullptr;
  double far = 0.0;
  for (unsigned i = 0; i < V->edgecnt; i++) {
    const AG_MESHEDGE *e = V->edge[i];
    if (!e || !e->flag) continue;
    // Edges ending at A (which 0) give their start, edges starting at B
    // their end.
    if (e->vertex[which ? 0 : 1] != V) continue;
    AG_MESHVERTEX *o = e->vertex[which ? 1 : 0];
    const double *r = o->coordinates;
    if (!(side_of(r, M, N) >= h)) continue;
    const double along = (r[0] - Vpt[0]) * dir[0] + (r[1] - Vpt[1]) * dir[1];
    if (!best || along > far) {
      best = o;
      far = along;
    }
  }
  return best;
}

int ag_tri_angle_score(double best, const double *a, const double *b, const double *v,
                       double *score) {
  const double ax = a[0] - v[0], ay = a[1] - v[1], bx = b[0] - v[0], by = b[1] - v[1];
  const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
  if (la == 0.0 || lb == 0.0)
    *score = -1.0;
  else
    *score = 1.0 - (ax * bx + ay * by) / sqrt(la * lb);
  return *score >= best;
}

/* Whether the segments s (p -> q) and f (f0 -> f1) cross strictly. */
static bool crosses(const double *p, const double *q, const double *f0, const double *f1,
                    double tol) {
  double M[2], N[2];
  ag_edge2_frame(p, q, &M[0], &M[1], &N[0], &N[1]);
  // Side values are distances times the segment's length; the tolerance
  // is the segment's length times tol.
  const double hs = (N[0] * N[0] + N[1] * N[1]) * tol;
  const double d0 = side_of(f0, M, N), d1 = side_of(f1, M, N);
  if (!((d0 > hs && d1 < -hs) || (d0 < -hs && d1 > hs))) return false;
  double Mf[2], Nf[2];
  ag_edge2_frame(f0, f1, &Mf[0], &Mf[1], &Nf[0], &Nf[1]);
  const double Lf2 = Nf[0] * Nf[0] + Nf[1] * Nf[1];
  const double hf = Lf2 * tol;
  const double e0 = side_of(p, Mf, Nf), e1 = side_of(q, Mf, Nf);
  return (e0 > hf && e1 < -hf) || (e0 < -hf && e1 > hf);
}

int ag_tri_front_clear(const AG_MESHVERTEX *v, const double *vpt, const AG_MESHEDGE *E,
                       const AG_MESHVERTEX *A, const double *a, const AG_MESHVERTEX *B,
                       const double *b, double tol) {
  const double *ends[2] = {a, b};
  const AG_MESHVERTEX *endv[2] = {A, B};
  for (int s = 0; s < 2; s++) {
    double box[4];
    ag_box2_of_pts(ends[s], vpt, box);
    for (const AG_MESHEDGE *f = E->next; f && f != E && f->flag; f = f->next) {
      const AG_MESHVERTEX *f0 = f->vertex[0], *f1 = f->vertex[1];
      // Only an edge sharing an end with this side cannot cross it.  The
      // front edges at the far end of E must be tested: when the front
      // runs nearly straight through A (or B) the new side from B (or A)
      // can cut across the front edge there.
      if (f0 == v || f1 == v || f0 == endv[s] || f1 == endv[s]) continue;
      double fb[4];
      ag_box2_of_pts(f0->coordinates, f1->coordinates, fb);
      if (!ag_box2_overlap(box, fb)) continue;
      if (crosses(ends[s], vpt, f0->coordinates, f1->coordinates, tol)) return 0;
    }
  }
  return 1;
}

AG_MESHVERTEX *ag_cap_mesh_loop(AG_MESHEDGE *E, AG_MESHVERTEX *A, AG_MESHVERTEX *B,
                                AG_MESHVERTEX *K, double tol) {
  if (!E || !A || !B) return nullptr;
  const double *a = A->coordinates, *b = B->coordinates;
  double M[2], N[2];
  ag_edge2_frame(a, b, &M[0], &M[1], &N[0], &N[1]);
  // The height an apex needs is at most a small share of the edge's own
  // length: a height tolerance fixed by the loop's box would rule out every
  // near neighbour once the front edges grow short against the box, and a
  // fine front would stay open.
  const double L = sqrt(N[0] * N[0] + N[1] * N[1]);
  tol = fmin(tol, AG_CAP_HEIGHT_REL * L);
  const double h = tol * L;
  const double ab[2] = {b[0] - a[0], b[1] - a[1]}, ba[2] = {-ab[0], -ab[1]};
  AG_MESHVERTEX *P = ag_front_nbr(A, a, 0, M, N, h, ab);
  AG_MESHVERTEX *Q = ag_front_nbr(B, b, 1, M, N, h, ba);
  if (P && P == Q) return P;
  if (!K || !K->flag) return nullptr;
  double Mp[2] = {0, 0}, Np[2] = {0, 0}, hp = 0.0, Mq[2] = {0, 0}, Nq[2] = {0, 0}, hq = 0.0;
  if (P) {
    ag_edge2_frame(P->coordinates, a, &Mp[0], &Mp[1], &Np[0], &Np[1]);
    hp = tol * sqrt(Np[0] * Np[0] + Np[1] * Np[1]);
  }
  if (Q) {
    ag_edge2_frame(b, Q->coordinates, &Mq[0], &Mq[1], &Nq[0], &Nq[1]);
    hq = tol * sqrt(Nq[0] * Nq[0] + Nq[1] * Nq[1]);
  }
  AG_MESHVERTEX *best = nullptr;
  double best_score = -1.0;
  AG_MESHVERTEX *v = K;
  do {
    if (v != A && v != B) {
      const double *r = v->coordinates;
      double score;
      if (side_of(r, M, N) >= h && (!P || v == P || side_of(r, Mp, Np) >= hp) &&
          (!Q || v == Q || side_of(r, Mq, Nq) >= hq) &&
          ag_tri_angle_score(best_score, a, b, r, &score) &&
          ag_tri_front_clear(v, r, E, A, a, B, b, AG_CAP_CROSS_REL)) {
        best = v;
        best_score = score;
      }
    }
    v = v->next;
  } while (v && v != K && v->flag);
  return best;
}
