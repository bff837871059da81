/* ag_frame.cpp: derivative frames over caller storage: chains of curve
 * nodes (point, first, second, .. derivative) and triangles of surface
 * nodes linked in u and v (the partial of order (i, j) i steps in u and j
 * in v from the point).  Nothing here allocates. */
#include "ag/ag.h"

/* ------------------------------------------------------------------------
 * Surface frames
 * ------------------------------------------------------------------------ */

/* Links the nodes of a triangle of order n: node(i, j) and vector(i, j)
 * give the node and vector of the partial of order (i, j), i + j <= n. */
template <typename Node, typename Vec>
static AG_DRV_NODE *link_triangle(int n, Node node, Vec vec) {
  for (int t = 0; t <= n; t++)
    for (int j = 0; j <= t; j++) {
      const int i = t - j;
      AG_DRV_NODE *x = node(i, j);
      x->P = vec(i, j);
      x->unext = t < n ? node(i + 1, j) : nullptr;
      x->vnext = t < n ? node(i, j + 1) : nullptr;
      x->uprev = i > 0 ? node(i - 1, j) : nullptr;
      x->vprev = j > 0 ? node(i, j - 1) : nullptr;
    }
  return node(0, 0);
}

/* The index of the partial (i, j) in triangle-row order: rows of equal
 * total order, each from pure u to pure v. */
static int tri_index(int i, int j) {
  const int t = i + j;
  return t * (t + 1) / 2 + j;
}

AG_DRV_NODE *ag_frame_list3(AG_DRV_NODE *a, AG_DRV_NODE *b, AG_DRV_NODE *c, double *Pa,
                            double *Pb, double *Pc) {
  AG_DRV_NODE *const nodes[3] = {a, b, c};
  double *const vecs[3] = {Pa, Pb, Pc};
  return link_triangle(1, [&](int i, int j) { return nodes[tri_index(i, j)]; },
                       [&](int i, int j) { return vecs[tri_index(i, j)]; });
}

AG_DRV_NODE *ag_frame_list6(AG_DRV_NODE *a, AG_DRV_NODE *b, AG_DRV_NODE *c, AG_DRV_NODE *d,
                            AG_DRV_NODE *e, AG_DRV_NODE *f, double *Pa, double *Pb,
                            double *Pc, double *Pd, double *Pe, double *Pf) {
  // Triangle order: S, Su, Sv, Suu, Suv, Svv.
  AG_DRV_NODE *const nodes[6] = {a, b, c, d, e, f};
  double *const vecs[6] = {Pa, Pb, Pc, Pd, Pe, Pf};
  return link_triangle(2, [&](int i, int j) { return nodes[tri_index(i, j)]; },
                       [&](int i, int j) { return vecs[tri_index(i, j)]; });
}

template <typename Frame>
static AG_DRV_NODE *init_fixed(Frame *f, int n) {
  return link_triangle(n, [&](int i, int j) { return &f->N[tri_index(i, j)]; },
                       [&](int i, int j) { return f->V[tri_index(i, j)]; });
}

AG_DRV_NODE *ag_frame_init_o1(AG_FRAME_O1 *f) { return init_fixed(f, 1); }
AG_DRV_NODE *ag_frame_init_o2(AG_FRAME_O2 *f) { return init_fixed(f, 2); }
AG_DRV_NODE *ag_frame_init_o3(AG_FRAME_O3 *f) { return init_fixed(f, 3); }
AG_DRV_NODE *ag_frame_init_o4(AG_FRAME_O4 *f) { return init_fixed(f, 4); }

AG_DRV_NODE *ag_frame_init_o5(AG_FRAME_O5 *f) {
  // The unused corner of the 6 by 6 grid (i + j > 5) stays unlinked.
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 6; j++) f->N[i][j] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  return link_triangle(5, [&](int i, int j) { return &f->N[i][j]; },
                       [&](int i, int j) { return f->V[i][j]; });
}

/* ------------------------------------------------------------------------
 * Curve chains
 * ------------------------------------------------------------------------ */

/* Links count nodes into a chain; node k points at vec(k). */
template <typename Node, typename Vec>
static AG_DRV_CNODE *link_chain(int count, Node node, Vec vec) {
  for (int k = 0; k < count; k++) {
    AG_DRV_CNODE *x = node(k);
    x->P = vec(k);
    x->prev = k > 0 ? node(k - 1) : nullptr;
    x->next = k + 1 < count ? node(k + 1) : nullptr;
  }
  return node(0);
}

void ag_frame_link2(AG_DRV_CNODE *a, AG_DRV_CNODE *b, double *Pa, double *Pb) {
  AG_DRV_CNODE *const n[2] = {a, b};
  double *const v[2] = {Pa, Pb};
  link_chain(2, [&](int k) { return n[k]; }, [&](int k) { return v[k]; });
}

void ag_frame_link3(AG_DRV_CNODE *a, AG_DRV_CNODE *b, AG_DRV_CNODE *c, double *Pa, double *Pb,
                    double *Pc) {
  AG_DRV_CNODE *const n[3] = {a, b, c};
  double *const v[3] = {Pa, Pb, Pc};
  link_chain(3, [&](int k) { return n[k]; }, [&](int k) { return v[k]; });
}

void ag_frame_link4(AG_DRV_CNODE *a, AG_DRV_CNODE *b, AG_DRV_CNODE *c, AG_DRV_CNODE *d,
                    double *Pa, double *Pb, double *Pc, double *Pd) {
  AG_DRV_CNODE *const n[4] = {a, b, c, d};
  double *const v[4] = {Pa, Pb, Pc, Pd};
  link_chain(4, [&](int k) { return n[k]; }, [&](int k) { return v[k]; });
}

AG_DRV_CNODE *ag_frame_chain_init(AG_DRV_CNODE *nodes, double *base, int n, int dim) {
  if (!nodes || !base || n < 0 || dim < 1) return nullptr;
  return link_chain(n + 1, [&](int k) { return &nodes[k]; },
                    [&](int k) { return base + (size_t)k * (size_t)dim; });
}

AG_DRV_CNODE *ag_frame_chain_alloc(AG_DRV_CNODE **nodes, double **doubles, int n, int dim) {
  if (!nodes || !doubles) return nullptr;
  AG_DRV_CNODE *chain = ag_frame_chain_init(*nodes, *doubles, n, dim);
  if (!chain) return nullptr;
  *nodes += n + 1;
  *doubles += (size_t)(n + 1) * (size_t)dim;
  return chain;
}
