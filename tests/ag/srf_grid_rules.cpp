/* srf_grid_rules.cpp: the grid-rule checker.  It walks the grid from its
 * bottom-left node by links alone and checks each rule against indices it
 * counts itself, without calling the kernel's own walkers. */
#include "srf_grid_rules.h"

#include <math.h>

#include <vector>

namespace {

std::string Fault(const char *rule, int i, int j) {
  return std::string(rule) + " at column " + std::to_string(i) + " row " + std::to_string(j);
}

/* The knots of node0's row (u) or column (v), first line first. */
std::vector<const double *> Knots(const std::vector<std::vector<AG_SNODE *>> &g, bool u) {
  // Addresses are kept instead of values, because a multiple knot and two equal knots differ only
  // by identity.
  std::vector<const double *> k;
  if (u)
    for (AG_SNODE *x : g[0]) k.push_back(x->u);
  else
    for (auto &row : g) k.push_back(row[0]->v);
  return k;
}

std::string KnotRule(const std::vector<const double *> &k, int m, int n, int form,
                     const char *dir) {
  // k[m - 1] is node0's knot and k[m - 1 + n] is noden's; with m = 3 and n = 4 the domain runs
  // from k[2] to k[6]. The negated test below also rejects a NaN length.
  const double len = *k[(size_t)(m - 1 + n)] - *k[(size_t)(m - 1)];
  if (!(len > 0)) return std::string("rule 3: empty ") + dir + " domain";
  int run = 1;
  for (size_t a = 1; a < k.size(); a++) {
    if (k[a] == k[a - 1]) {
      // A run is a stretch of lines sharing one double; its length is the multiplicity.
      if (++run > m) return std::string("rule 4: ") + dir + " multiplicity above the degree";
    } else {
      run = 1;
      // Separate doubles must rise by more than the tolerance scaled by the domain length, so
      // equal values in two doubles fail here.
      if (!(*k[a] - *k[a - 1] > AG_SRF_KNOT_TOL * len))
        return std::string("rule 4: ") + dir + " knots not increasing by the tolerance";
    }
  }
  // Periodic continuation, checked where the end knots are simple.
  if (form == 2 && m > 1 && k[(size_t)(m - 2)] != k[(size_t)(m - 1)] &&
      k[(size_t)(m + n)] != k[(size_t)(m - 1 + n)]) {
    // The m - 1 knots outside each end must equal those inside the other end, shifted by the
    // period. For m = 2, n = 4 and knots -1 to 5, k[0] = 3 - 4 = -1 and k[6] = 1 + 4 = 5.
    for (int i = 1; i <= m - 1; i++) {
      const double lo = *k[(size_t)(m - 1 + n - i)] - len, hi = *k[(size_t)(m - 1 + i)] + len;
      if (fabs(*k[(size_t)(m - 1 - i)] - lo) > 1e-9 * (1 + fabs(lo)) ||
          fabs(*k[(size_t)(m - 1 + n + i)] - hi) > 1e-9 * (1 + fabs(hi)))
        return std::string("rule 6: ") + dir + " knots do not continue by the period";
    }
  }
  return "";
}

}  // namespace

// Checks run from the shape of the grid to its contents and stop at the first fault. The complete
// rectangle must be proved first, because the later rules index g directly and read knots and
// control points without testing for null.
std::string GridRuleFault(const AG_SURFACE *s) {
  if (!s) return "null surface";
  if (!s->node0 || !s->noden) return "rule 1: node0 or noden missing";
  const int mu = s->mu, mv = s->mv, nu = s->nu, nv = s->nv;
  // mu - 1 lines lie before node0 and nu + mu start at it; for mu = 3 and nu = 4 that makes 9
  // columns.
  const int cols = nu + 2 * mu - 1, rows = nv + 2 * mv - 1;
  AG_SNODE *corner = s->node0;
  // Exactly mu - 1 steps left and mv - 1 steps down must succeed, and the test after them allows
  // no node farther out.
  for (int i = 0; i < mu - 1; i++)
    if (!(corner = corner->uprev)) return "rule 1: too few columns left of node0";
  for (int j = 0; j < mv - 1; j++)
    if (!(corner = corner->vprev)) return "rule 1: too few rows below node0";
  if (corner->uprev || corner->vprev) return "rule 1: nodes beyond the first column or row";
  // Collect the grid by rows through vnext and unext.
  std::vector<std::vector<AG_SNODE *>> g;
  for (AG_SNODE *row = corner; row; row = row->vnext) {
    // Testing the size before adding a row also ends the walk when vnext links form a loop; the
    // row walk below does the same for unext.
    if ((int)g.size() == rows) return "rule 1: too many rows";
    std::vector<AG_SNODE *> r;
    for (AG_SNODE *x = row; x; x = x->unext) {
      if ((int)r.size() == cols) return Fault("rule 1: row too long", (int)r.size(), (int)g.size());
      r.push_back(x);
    }
    if ((int)r.size() != cols) return Fault("rule 1: row too short", (int)r.size(), (int)g.size());
    g.push_back(r);
  }
  if ((int)g.size() != rows) return "rule 1: too few rows";
  if (g[(size_t)(mv - 1)][(size_t)(mu - 1)] != s->node0) return "rule 1: node0 misplaced";
  if (g[(size_t)(mv - 1 + nv)][(size_t)(mu - 1 + nu)] != s->noden) return "rule 1: noden misplaced";
  // A null cursor is accepted; any other must be met in the walk over the grid.
  bool cursor_found = s->node == nullptr;
  const int w = s->dim + ((s->ratu || s->ratv) ? 1 : 0);
  for (int j = 0; j < rows; j++)
    for (int i = 0; i < cols; i++) {
      const AG_SNODE *x = g[(size_t)j][(size_t)i];
      if (x == s->node) cursor_found = true;
      // Rule 7: links.
      if (x->unext != (i + 1 < cols ? g[(size_t)j][(size_t)i + 1] : nullptr) ||
          x->uprev != (i > 0 ? g[(size_t)j][(size_t)i - 1] : nullptr) ||
          x->vnext != (j + 1 < rows ? g[(size_t)j + 1][(size_t)i] : nullptr) ||
          x->vprev != (j > 0 ? g[(size_t)j - 1][(size_t)i] : nullptr))
        return Fault("rule 7: inconsistent links", i - mu + 1, j - mv + 1);
      // Rule 2: control points exactly at i, j >= 0.
      const bool want = i >= mu - 1 && j >= mv - 1;
      // Reported positions count from node0, so column -1 is the one just left of it. Rule 6 reads
      // Pw unchecked and relies on this test.
      if (want != (x->Pw != nullptr)) return Fault("rule 2: control point presence", i - mu + 1, j - mv + 1);
      // Rule 3: one u double per column, one v double per row.
      if (!x->u || !x->v) return Fault("rule 3: missing knot", i - mu + 1, j - mv + 1);
      // The address is compared, since a copy of equal value would not follow a change to the
      // column's knot.
      if (x->u != g[0][(size_t)i]->u) return Fault("rule 3: column u differs", i - mu + 1, j - mv + 1);
      if (x->v != g[(size_t)j][0]->v) return Fault("rule 3: row v differs", i - mu + 1, j - mv + 1);
    }
  // Rule 4 (and 3): no double shared by lines that are not consecutive.
  for (int along = 0; along < 2; along++) {
    const std::vector<const double *> k = Knots(g, along == 0);
    // Neighbours may share a double. A match two or more lines on, while the very next line
    // differs, means a run was left and taken up again, as in p, q, p.
    for (size_t a = 0; a < k.size(); a++)
      for (size_t b = a + 2; b < k.size(); b++)
        if (k[a] == k[b] && k[a + 1] != k[a]) return "rule 4: a knot double shared by separate runs";
    // One pass over the u knots is enough, as the comparison is symmetric.
    for (size_t a = 0; a < k.size(); a++)
      if (along == 0 && a < g[0].size()) {
        // u doubles never double as v doubles.
        for (auto &row : g)
          if (row[0]->v == k[a]) return "rule 4: a u knot double is also a v knot";
      }
  }
  std::string r = KnotRule(Knots(g, true), mu, nu, s->formu, "u");
  if (r.empty()) r = KnotRule(Knots(g, false), mv, nv, s->formv, "v");
  if (!r.empty()) return r;
  // Rule 6: periodic control columns (rows) repeat, where the knots are.
  if (s->formu == 2 && mu > 1 && g[0][(size_t)(mu - 2)]->u != g[0][(size_t)(mu - 1)]->u)
    for (int j = mv - 1; j < rows; j++)
      for (int i = 0; i < mu; i++)
        for (int c = 0; c < w; c++)
          if (fabs(g[(size_t)j][(size_t)(mu - 1 + nu + i)]->Pw[c] -
                   g[(size_t)j][(size_t)(mu - 1 + i)]->Pw[c]) > 1e-9)
            return "rule 6: periodic u columns do not repeat";
  // Where row mv - 2 shares the knot of node0's row the end is not simple, and no repetition is
  // required. Otherwise the mv rows from node0 up must return nv rows later, the last being the
  // top row of the grid; columns before mu - 1 hold no points.
  if (s->formv == 2 && mv > 1 && g[(size_t)(mv - 2)][0]->v != g[(size_t)(mv - 1)][0]->v)
    for (int j = 0; j < mv; j++)
      for (int i = mu - 1; i < cols; i++)
        for (int c = 0; c < w; c++)
          if (fabs(g[(size_t)(mv - 1 + nv + j)][(size_t)i]->Pw[c] -
                   g[(size_t)(mv - 1 + j)][(size_t)i]->Pw[c]) > 1e-9)
            return "rule 6: periodic v rows do not repeat";
  if (!cursor_found) return "cursor: node is not a grid node";
  return "";
}
