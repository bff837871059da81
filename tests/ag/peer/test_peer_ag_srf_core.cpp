// The surface core against OCCT's Geom_BSplineSurface: copies, span
// patches, reparametrised, reversed and transposed surfaces evaluate like
// the original net in OCCT at dense parameters, and the power coefficients
// of a span, summed as a polynomial, reproduce it.  A last test counts the
// heap bytes around a run of the same operations: every double and node
// the kernel makes is freed once (the sanitizers catch a second free).
#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <vector>

#include "srf_fixtures.h"

#if ZT_HAVE_OCCT
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif

// The address sanitizer's allocator counts the bytes in use; its header
// ships with clang only, so the one call is declared here.
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#define ZT_HAVE_ALLOC_COUNT 1
#endif

namespace {

SrfSpec Sheet(int rat = 0) { return SheetSpec(rat); }


#if ZT_HAVE_OCCT
/* The OCCT surface of a kernel surface's grid: knots with multiplicities
 * from node0's row and column (one more at each clamped end, as the grid
 * leaves the outer knots out), poles and weights from node0 on. */
Handle(Geom_BSplineSurface) Occt(const AG_SURFACE *s) {
  auto knots = [](const AG_SNODE *x, bool u, int m, std::vector<double> &k, std::vector<int> &mult) {
    while (u ? x->uprev : x->vprev) x = u ? x->uprev : x->vprev;
    const double *last = nullptr;
    for (; x; x = u ? x->unext : x->vnext) {
      const double *t = u ? x->u : x->v;
      if (t == last) {
        mult.back()++;
      } else {
        k.push_back(*t);
        mult.push_back(1);
      }
      last = t;
    }
    mult.front()++;
    mult.back()++;
    (void)m;
  };
  std::vector<double> uk, vk;
  std::vector<int> um, vm;
  knots(s->node0, true, s->mu, uk, um);
  knots(s->node0, false, s->mv, vk, vm);
  const int cu = s->nu + s->mu, cv = s->nv + s->mv;
  const bool rat = s->ratu || s->ratv, homog = s->ratu == -1 || s->ratv == -1;
  TColgp_Array2OfPnt poles(1, cu, 1, cv);
  TColStd_Array2OfReal weights(1, cu, 1, cv);
  const AG_SNODE *row = s->node0;
  for (int j = 0; j < cv; j++, row = row->vnext) {
    const AG_SNODE *x = row;
    for (int i = 0; i < cu; i++, x = x->unext) {
      const double w = rat ? x->Pw[3] : 1.0, q = homog ? 1.0 / w : 1.0;
      poles.SetValue(i + 1, j + 1, gp_Pnt(x->Pw[0] * q, x->Pw[1] * q, x->Pw[2] * q));
      weights.SetValue(i + 1, j + 1, w);
    }
  }
  TColStd_Array1OfReal UK(1, (int)uk.size()), VK(1, (int)vk.size());
  TColStd_Array1OfInteger UM(1, (int)um.size()), VM(1, (int)vm.size());
  for (size_t k = 0; k < uk.size(); k++) {
    UK.SetValue((int)k + 1, uk[k]);
    UM.SetValue((int)k + 1, um[k]);
  }
  for (size_t k = 0; k < vk.size(); k++) {
    VK.SetValue((int)k + 1, vk[k]);
    VM.SetValue((int)k + 1, vm[k]);
  }
  if (rat) return new Geom_BSplineSurface(poles, weights, UK, VK, UM, VM, s->mu, s->mv);
  return new Geom_BSplineSurface(poles, UK, VK, UM, VM, s->mu, s->mv);
}

double Gap(AG_SURFACE *s, double u, double v, const Handle(Geom_BSplineSurface) &o, double ou,
           double ov) {
  double P[3];
  ag_eval_srf_pt(u, v, s, P);
  const gp_Pnt Q = o->Value(ou, ov);
  return sqrt((P[0] - Q.X()) * (P[0] - Q.X()) + (P[1] - Q.Y()) * (P[1] - Q.Y()) +
              (P[2] - Q.Z()) * (P[2] - Q.Z()));
}

const int kSteps = 24;
#endif

TEST(PeerSurfaceCore, EditsEvaluateLikeTheOriginalInOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  for (int rat = 0; rat <= 1; rat++) {
    SrfPtr s = ReadSurface(Sheet(rat));
    ASSERT_TRUE(s);
    Handle(Geom_BSplineSurface) o = Occt(s.get());
    // Each edit with its parameter map from the original (u, v).
    struct Edit {
      const char *name;
      std::function<void(AG_SURFACE *)> apply;
      std::function<std::pair<double, double>(double, double)> map;
    };
    const Edit edits[] = {
        {"copy", [](AG_SURFACE *) {}, [](double u, double v) { return std::make_pair(u, v); }},
        {"reparametrised", [](AG_SURFACE *c) { ag_srf_reparam_u(c, 10, 11); ag_srf_reparam_v(c, -1, 5); },
         [](double u, double v) { return std::make_pair(10 + u / 2, -1 + 2 * v); }},
        {"shifted", [](AG_SURFACE *c) { ag_srf_shift_v(7, c); },
         [](double u, double v) { return std::make_pair(u, 7 + v); }},
        {"u reversed", ag_srf_rev_u, [](double u, double v) { return std::make_pair(-u, v); }},
        {"v reversed", ag_srf_rev_v, [](double u, double v) { return std::make_pair(u, -v); }},
        {"transposed", ag_srf_transpose, [](double u, double v) { return std::make_pair(v, u); }},
        {"homogeneous and back", [](AG_SURFACE *c) { ag_srf_to_homog(c); ag_srf_to_nonhomog(c); },
         [](double u, double v) { return std::make_pair(u, v); }},
        {"made rational", [](AG_SURFACE *c) { ag_srf_make_rat(c); },
         [](double u, double v) { return std::make_pair(u, v); }},
    };
    for (const Edit &e : edits) {
      AG_SURFACE *c = ag_srf_copy(s.get(), nullptr);
      ASSERT_TRUE(c);
      e.apply(c);
      double worst = 0;
      for (int a = 0; a <= kSteps; a++)
        for (int b = 0; b <= kSteps; b++) {
          const double u = 2.0 * a / kSteps, v = 3.0 * b / kSteps;
          const auto m = e.map(u, v);
          worst = fmax(worst, Gap(c, m.first, m.second, o, u, v));
        }
      EXPECT_LT(worst, 1e-12) << e.name << " rat " << rat;
      ag_db_srf(&c);
    }
    // A homogeneous copy too: the peer divides its points by the weights.
    if (rat) {
      AG_SURFACE *h = ag_srf_copy(s.get(), nullptr);
      ag_srf_to_homog(h);
      Handle(Geom_BSplineSurface) oh = Occt(h);
      EXPECT_LT(Gap(s.get(), 0.3, 2.2, oh, 0.3, 2.2), 1e-12);
      ag_db_srf(&h);
    }
  }
#endif
}

TEST(PeerSurfaceCore, SpanPatchesAndTheirPowerForm) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  for (int rat = 0; rat <= 1; rat++) {
    SrfPtr s = ReadSurface(Sheet(rat));
    ASSERT_TRUE(s);
    Handle(Geom_BSplineSurface) o = Occt(s.get());
    int patches = 0;
    for (AG_SNODE *row = s->node0; row && row->v != s->noden->v; row = row->vnext)
      for (AG_SNODE *x = row; x && x->u != s->noden->u; x = x->unext) {
        s->node = x;
        int status = -1;
        AG_SURFACE *p = ag_srf_span_bibez(s.get(), nullptr, &status);
        ASSERT_EQ(0, status);
        if (!p) {
          EXPECT_EQ(x->u, x->unext->u);  // only the empty span
          continue;
        }
        patches++;
        const double u0 = *x->u, u1 = *x->unext->u, v0 = *x->v, v1 = *x->vnext->v;
        double worst = 0;
        for (int a = 0; a <= kSteps; a++)
          for (int b = 0; b <= kSteps; b++) {
            const double u = u0 + (u1 - u0) * a / kSteps, v = v0 + (v1 - v0) * b / kSteps;
            worst = fmax(worst, Gap(p, u, v, o, u, v));
          }
        EXPECT_LT(worst, 1e-12) << "patch at " << u0 << "," << v0;
        // The power coefficients (homogeneous when rational) summed as a
        // polynomial in the span's local parameters.
        ASSERT_EQ(p, ag_srf_bez_to_pow(p));
        worst = 0;
        for (int a = 0; a <= 8; a++)
          for (int b = 0; b <= 8; b++) {
            const double sl = a / 8.0, tl = b / 8.0;
            double H[4] = {0, 0, 0, 0};
            const AG_SNODE *r = p->node0;
            for (int j = 0; j <= p->mv; j++, r = r->vnext) {
              const AG_SNODE *y = r;
              for (int i = 0; i <= p->mu; i++, y = y->unext)
                for (int c = 0; c < (rat ? 4 : 3); c++)
                  H[c] += y->Pw[c] * pow(sl, i) * pow(tl, j);
            }
            const double w = rat ? H[3] : 1.0;
            const gp_Pnt Q = o->Value(u0 + (u1 - u0) * sl, v0 + (v1 - v0) * tl);
            worst = fmax(worst, fabs(H[0] / w - Q.X()) + fabs(H[1] / w - Q.Y()) +
                                    fabs(H[2] / w - Q.Z()));
          }
        EXPECT_LT(worst, 1e-12) << "power form at " << u0 << "," << v0;
        ag_db_srf(&p);
      }
    EXPECT_EQ(6, patches);
  }
#endif
}

TEST(PeerSurfaceCore, EveryBlockIsFreed) {
#if !ZT_HAVE_ALLOC_COUNT
  GTEST_SKIP() << "no sanitizer allocator interface; the byte count is skipped";
#else
  auto Run = [](AG_SURFACE *s, const std::function<void(AG_SURFACE *)> &edit) {
    AG_SURFACE *c = ag_srf_copy(s, nullptr);
    edit(c);
    ag_db_srf(&c);
  };
  auto sequence = [&]() {
    for (int rat = 0; rat <= 1; rat++) {
      SrfPtr s = ReadSurface(Sheet(rat));
      Run(s.get(), [](AG_SURFACE *c) { ag_srf_rev_u(c); ag_srf_rev_v(c); ag_srf_transpose(c); });
      Run(s.get(), [](AG_SURFACE *c) { ag_srf_make_rat(c); ag_srf_to_homog(c); ag_srf_box(c); });
      Run(s.get(), [](AG_SURFACE *c) { ag_kn_srf_u(c); ag_srf_copy_knots_v(c, c); });
      for (AG_SNODE *x = s->node0; x->u != s->noden->u; x = x->unext) {
        s->node = x;
        int status = 0;
        AG_SURFACE *p = ag_srf_span_bibez(s.get(), nullptr, &status);
        AG_SURFACE *q = p ? ag_srf_copy(p, nullptr) : nullptr;
        ag_srf_bez_to_pow(q);
        ag_ret_bibez(&q);
        ag_db_srf(&p);
      }
      AG_SURFACE *b = ag_bld_bez_srf(3, 0, 2, 2, rat, 0, 0, 0);
      ag_ret_bibez(&b);
    }
    ag_bibez_cache_free();
  };
  sequence();  // grows the evaluators' work arrays once
  const size_t before = __sanitizer_get_current_allocated_bytes();
  sequence();
  EXPECT_EQ(before, __sanitizer_get_current_allocated_bytes());
#endif
}

#if ZT_HAVE_OCCT
/* The largest distance between the poles of two OCCT surfaces of the same
 * net size (a large value when the sizes differ), and between weights. */
double PoleGap(const Handle(Geom_BSplineSurface) &a, const Handle(Geom_BSplineSurface) &b) {
  if (a->NbUPoles() != b->NbUPoles() || a->NbVPoles() != b->NbVPoles()) return 1e9;
  double worst = 0;
  for (int i = 1; i <= a->NbUPoles(); i++)
    for (int j = 1; j <= a->NbVPoles(); j++) {
      worst = fmax(worst, a->Pole(i, j).Distance(b->Pole(i, j)));
      worst = fmax(worst, fabs(a->Weight(i, j) - b->Weight(i, j)));
    }
  return worst;
}
#endif

TEST(PeerSurfaceCore, KnotInsertionAndDegreeRaisingMatchOcct) {
#if !ZT_HAVE_OCCT
  GTEST_SKIP() << "OCCT (Debian libocct-*-dev) is not installed; comparison skipped";
#else
  for (int rat = 0; rat <= 1; rat++) {
    // Insertion: u 0.3 twice, v 2.2 once.
    SrfPtr s = ReadSurface(Sheet(rat));
    Handle(Geom_BSplineSurface) o = Occt(s.get());
    ASSERT_EQ(ag_srf_ins_knot_u(0.3, 2, s.get(), 1e-10), 2);
    ASSERT_EQ(ag_srf_ins_knot_v(2.2, 1, s.get(), 1e-10), 1);
    o->InsertUKnot(0.3, 2, 1e-10);
    o->InsertVKnot(2.2, 1, 1e-10);
    EXPECT_LT(PoleGap(Occt(s.get()), o), 1e-13) << "insertion rat " << rat;
    // Degree raising by one in u and by two in v.
    SrfPtr t = ReadSurface(Sheet(rat));
    Handle(Geom_BSplineSurface) q = Occt(t.get());
    SrfPtr r1(ag_srf_raise_deg_u(t.get()));
    SrfPtr r2(ag_srf_raise_deg_v(r1.get()));
    SrfPtr r3(ag_srf_raise_deg_v(r2.get()));
    ASSERT_TRUE(r3);
    q->IncreaseDegree(4, 4);
    EXPECT_LT(PoleGap(Occt(r3.get()), q), 1e-12) << "raising rat " << rat;
  }
#endif
}

}  // namespace
