/* ssx_step_fixtures.cpp: work records over subdivided surface pairs,
 * random sheets and the crossing walk of the engine's step tests. */
#include "ssx_step_fixtures.h"

#include <math.h>
#include <string.h>

#include <random>
#include <vector>

// Sets up input for the step tests and walks what the first step produces. An SsxRun reads two
// surfaces and subdivides them into its work record; a test should go on only when ok is set,
// since a refused surface leaves the trees null.
SsxRun::SsxRun(const SrfSpec &sa, const SrfSpec &sb, double tol_) : tol(tol_) {
  // Cleared before the early return, because the destructor passes the record on in every case.
  memset(&w, 0, sizeof(w));
  a = ReadSurface(sa);
  b = ReadSurface(sb);
  if (!a || !b) return;
  w.srfA = a.get();
  w.srfB = b.get();
  w.tol = tol;
  w.ftol = 1e-6;
  ag_xss_subdivide(w.srfA, w.srfB, nullptr, tol, &w.treeA, &w.treeB, &status);
  ok = status == 0 && w.treeA && w.treeB;
}

// The destructor body runs before the members are destroyed, so both surfaces still exist here.
SsxRun::~SsxRun() { ag_db_xss_segs(&w); }

SrfSpec SsxWavySheet(unsigned seed, double lift) {
  // The same seed reproduces the same sheet.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> ripple(-0.02, 0.02), phase(0.0, 1.0);
  const double ph = phase(gen);
  // Greville abscissae of the clamped cubic knots {0, 1, 2, 3}.
  const double g[6] = {0, 1.0 / 3, 1, 2, 8.0 / 3, 3};
  return GridSpec(3, 3, 3, {0, 1, 2, 3}, {0, 1, 2, 3}, [&](int i, int j) {
    const double x = g[i], y = g[j];
    return std::vector<double>{x, y, lift + 0.3 * sin(x + ph) * cos(y - ph) + ripple(gen)};
  });
}

void SsxForEachCrossing(AG_SBX_NODE *tree,
                        const std::function<void(AG_SBX_NODE *, AG_SBX_LINK *, int, AG_CSXD *)> &f) {
  for (AG_SBX_NODE *L = ag_sbx_first_leaf(tree); L; L = ag_sbx_next_leaf(L))
    for (AG_SBX_LINK *l = L->links; l; l = l->next)
      for (int s = 0; s < 4; s++) {
        AG_CSXD *r = l->xres[s];
        // The crossings form a ring, so the loop ends on returning to its head; f must leave r
        // valid, as r->next is read afterwards.
        if (r) do {
            f(L, l, s, r);
            r = r->next;
          } while (r != l->xres[s]);
      }
}
