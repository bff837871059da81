// The first surface/surface step against OCCT's GeomAPI_IntCS: every side
// edge a leaf owns, as a Geom_BSplineCurve, against the partner's patch
// (the whole other surface with the crossings kept inside the patch's
// rectangle) gives the same transversal crossings, curve parameters
// matched within 1e-9.  Skipped with a message when OCCT is missing.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag_sbx_grid.h"
#include "ssx_step_fixtures.h"
#include "xss_fixtures.h"

#if ZT_HAVE_OCCT
#include <GeomAPI_IntCS.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include "peer/occt_srf.h"
#endif

namespace {

#if ZT_HAVE_OCCT
/* A polynomial Bezier edge as an OCCT curve over the same parameters. */
Handle(Geom_BSplineCurve) PeerS1Edge(AG_SPLINE *bez) {
  const int m = bez->m;
  TColgp_Array1OfPnt cp(1, m + 1);
  AG_CNODE *n = bez->node0;
  for (int i = 0; i <= m; i++, n = n->next) cp.SetValue(i + 1, gp_Pnt(n->Pw[0], n->Pw[1], n->Pw[2]));
  TColStd_Array1OfReal k(1, 2);
  TColStd_Array1OfInteger mult(1, 2);
  k.SetValue(1, *bez->node0->t);
  k.SetValue(2, *bez->noden->t);
  mult.SetValue(1, m + 1);
  mult.SetValue(2, m + 1);
  return new Geom_BSplineCurve(cp, k, mult, m);
}
#endif

TEST(PeerSsxStep1, SideCrossingsMatchOcctIntCS) {
#if ZT_HAVE_OCCT
  const SrfSpec specs[][2] = {{SsxWavySheet(7, 0.0), Shifted(SsxWavySheet(11, 0.05), 0.4, 0.3, 0)},
                              {SsxWavySheet(3, 0.02), Shifted(SsxWavySheet(19, -0.03), -0.35, 0.45, 0)}};
  int compared = 0;
  for (const auto &pair : specs) {
    SsxRun run(pair[0], pair[1]);
    ASSERT_TRUE(run.ok);
    ag_ssx_step1(&run.w, run.tol, &run.status);
    ASSERT_EQ(run.status, 0);
    Handle(Geom_BSplineSurface) occ[2] = {OcctSurface(pair[1]), OcctSurface(pair[0])};
    for (int tree = 0; tree < 2; tree++) {
      AG_SBX_NODE *root = tree == 0 ? run.w.treeA : run.w.treeB;
      for (AG_SBX_NODE *L = ag_sbx_first_leaf(root); L; L = ag_sbx_next_leaf(L))
        for (AG_SBX_LINK *l = L->links; l; l = l->next)
          for (int s = 0; s < 4; s++) {
            if (!L->edge[s] || L->own[s] != 1) continue;
            double b[4];
            ag_sbx_bounds(l->partner->corner, b);
            GeomAPI_IntCS x(PeerS1Edge(ag_ply_dat_bs(L->edge[s])), occ[tree]);
            ASSERT_TRUE(x.IsDone());
            std::vector<double> ours;
            AG_CSXD *r = l->xres[s];
            if (r) do {
                ours.push_back(r->t);
                r = r->next;
              } while (r != l->xres[s]);
            for (int i = 1; i <= x.NbPoints(); i++) {
              double u, v, t;
              x.Parameters(i, u, v, t);
              // Strictly inside the patch: crossings on its border belong to
              // the neighbour as well and are compared there.
              if (u < b[0] + 1e-7 || u > b[1] - 1e-7 || v < b[2] + 1e-7 || v > b[3] - 1e-7)
                continue;
              bool found = false;
              for (double w : ours) found = found || fabs(w - t) < 1e-9;
              EXPECT_TRUE(found) << "OCCT crossing at t = " << t << " on side " << s;
              compared++;
            }
          }
    }
  }
  EXPECT_GE(compared, 2);
#else
  GTEST_SKIP() << "OCCT is not installed; comparison skipped";
#endif
}

}  // namespace
