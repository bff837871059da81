// Test splines from arrays; see spline_fixtures.h.
#include "spline_fixtures.h"

// Builds splines and curves node by node from flat arrays and reads knots back for checking.
// MakeClamped and MakeLine only prepare knots and points, then rely on MakeSpline for the count
// checks and the filling. Runs depends on MakeSpline giving equal neighbouring knots one shared
// double, since it compares addresses, not values.
AG_SPLINE *MakeSpline(int dim, int m, const std::vector<double> &knots,
                      const std::vector<double> &points, int rat, int form,
                      int ctype) {
  // Six knots at degree 3 give n = 1, so four control points are required.
  const int n = (int)knots.size() - 2 * m + 1;
  const int w = dim + (rat ? 1 : 0);
  if (n < 1 || (int)points.size() != (m + n) * w) return nullptr;
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, ctype, m, n, rat, form);
  if (!bs) return nullptr;
  AG_CNODE *x = ag_bs_first_node(bs);
  for (size_t i = 0; i < knots.size(); i++, x = x->next) {
    if (i > 0 && knots[i] == knots[i - 1]) {
      x->t = x->prev->t;
    } else {
      x->t = (double *)ag_mem_alloc(sizeof(double));
      *x->t = knots[i];
    }
  }
  x = bs->node0;
  for (int k = 0; k < m + n; k++, x = x->next)
    for (int c = 0; c < w; c++) x->Pw[c] = points[(size_t)k * w + c];
  return bs;
}

AG_SPLINE *MakeClamped(int dim, int m, const std::vector<double> &points, int rat) {
  const int w = dim + (rat ? 1 : 0);
  // A leftover partial point is dropped by this division, but MakeSpline then sees the size
  // mismatch and returns null.
  const int n = (int)points.size() / w - m;
  std::vector<double> knots;
  for (int i = 0; i < m - 1; i++) knots.push_back(0.0);
  for (int i = 0; i <= n; i++) knots.push_back(i);
  for (int i = 0; i < m - 1; i++) knots.push_back(n);
  return MakeSpline(dim, m, knots, points, rat);
}

std::vector<double> NodeKnots(const AG_SPLINE *bs) {
  std::vector<double> k;
  // The sentinel holds the place of a node without a knot, so indices still match node positions.
  for (const AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next)
    k.push_back(x->t ? *x->t : -1e300);
  return k;
}

std::vector<int> Runs(const AG_SPLINE *bs) {
  std::vector<int> runs;
  for (const AG_CNODE *x = ag_bs_first_node(bs); x; x = x->next) {
    // The first node has no predecessor and opens a run, so back() never meets an empty vector.
    if (x->prev && x->prev->t == x->t)
      runs.back()++;
    else
      runs.push_back(1);
  }
  return runs;
}

double *ControlPoint(AG_SPLINE *bs, int k) {
  AG_CNODE *x = bs->node0;
  for (int i = 0; i < k && x; i++) x = x->next;
  return x ? x->Pw : nullptr;
}

AG_CURVE *MakeCurve(int dim, const std::vector<AG_SPLINE *> &pieces, int form) {
  AG_CURVE *crv = ag_bld_crv(dim);
  if (!crv) return nullptr;
  for (AG_SPLINE *bs : pieces) {
    if (!crv->bs0) {
      crv->bs0 = bs;
    } else {
      // The ring's last piece is bs0->prev; this needs a lone piece to link to itself.
      AG_SPLINE *last = crv->bs0->prev;
      bs->prev = last;
      bs->next = crv->bs0;
      last->next = bs;
      crv->bs0->prev = bs;
    }
    crv->nbs++;
  }
  crv->bs = crv->bs0;
  crv->form = form;
  return crv;
}

AG_SPLINE *MakeLine(int dim, const std::vector<double> &P0, const std::vector<double> &P1,
                    double t0, double t1) {
  std::vector<double> points(P0.begin(), P0.begin() + dim);
  points.insert(points.end(), P1.begin(), P1.begin() + dim);
  return MakeSpline(dim, 1, {t0, t1}, points);
}
