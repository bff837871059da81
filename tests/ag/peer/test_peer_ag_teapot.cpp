// test_peer_ag_teapot.cpp: plane sections of Newell's teapot
// (tests/data/teapot.bpt: 32 bicubic Bezier patches, z up) by the
// kernel's level-set tracer, patch by patch and plane by plane, beside
// SISL (s1851 + s1314) and OCCT (GeomAPI_IntSS of a Geom_Plane with the
// Geom_BezierSurface) at the same tolerance.  The patches hold every case
// a smooth height field lacks: poles (the lid's top, the bottom's centre),
// patches folded back on themselves (spout and handle), planes tangent to
// the rim and to the lid's knob.  On every patch and plane the kernel
// gives as many curves as the peers when the two agree, every point of
// its curves lies in the plane, and the two sides' curves lie within the
// tolerance of each other (sampled Hausdorff distance, both ways).
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_level_crvs.h"
#include "ag_test_util.h"
#include "bez_patch.h"

#if ZT_HAVE_OCCT
#include <GeomAPI_IntSS.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Plane.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif
#if ZT_HAVE_SISL
#include <sisl.h>
#endif

namespace {

/* The patches of a Bezier patch file: a count, then per patch its two
 * degrees and the (mu + 1)(mv + 1) points, rows of constant u first.  Only
 * bicubic patches are kept; an unreadable file gives none. */
std::vector<std::vector<double>> ReadPatches(const std::string &name) {
  const Bytes bytes = DataFile(name);
  std::string text(bytes.begin(), bytes.end());
  std::vector<std::vector<double>> out;
  const char *p = text.c_str();
  char *end = nullptr;
  const long n = strtol(p, &end, 10);
  if (end == p || n < 1 || n > 1000) return {};
  p = end;
  for (long k = 0; k < n; k++) {
    const long mu = strtol(p, &end, 10);
    p = end;
    const long mv = strtol(p, &end, 10);
    if (end == p || mu != 3 || mv != 3) return {};
    p = end;
    std::vector<double> cps;
    for (int i = 0; i < 48; i++) {
      cps.push_back(strtod(p, &end));
      if (end == p) return {};
      p = end;
    }
    out.push_back(cps);
  }
  return out;
}

const double kTol = 1e-6;
const int kPlanes = 20;
const double kNormal[3] = {0.15, 0.1, 1.0};
const int kSamples = 24;  // points of a curve measured against the other side
const int kDense = 1500;  // polyline points of a curve of the other side

/* The k-th plane meets the z axis at a height from just under the bottom
 * to just under the lid's top (no plane through a pole). */
void PlanePoint(int k, double *P) {
  P[0] = P[1] = 0.0;
  P[2] = -0.2 + 3.3 * (k + 0.37) / kPlanes;
}

typedef std::vector<double> Polyline;  // x, y, z triples

double SegDist(const double *p, const double *a, const double *b) {
  double ab[3], ap[3], ab2 = 0, t = 0;
  for (int d = 0; d < 3; d++) {
    ab[d] = b[d] - a[d];
    ap[d] = p[d] - a[d];
    ab2 += ab[d] * ab[d];
    t += ab[d] * ap[d];
  }
  t = ab2 > 0 ? std::min(1.0, std::max(0.0, t / ab2)) : 0.0;
  double s = 0;
  for (int d = 0; d < 3; d++) s += (ap[d] - t * ab[d]) * (ap[d] - t * ab[d]);
  return sqrt(s);
}

/* The largest distance of the points of from to the polylines of to.  A
 * segment whose start is farther than the best so far plus the longest
 * segment cannot be nearer, and is skipped. */
double OneSided(const std::vector<Polyline> &from, const std::vector<Polyline> &to) {
  double longest = 0;
  for (const Polyline &b : to)
    for (size_t j = 3; j < b.size(); j += 3) {
      const double *a = b.data() + j - 3;
      longest = fmax(longest, sqrt((a[3] - a[0]) * (a[3] - a[0]) + (a[4] - a[1]) * (a[4] - a[1]) +
                                   (a[5] - a[2]) * (a[5] - a[2])));
    }
  double worst = 0;
  for (const Polyline &a : from)
    for (size_t i = 0; i < a.size(); i += 3) {
      const double *p = a.data() + i;
      double best = HUGE_VAL;
      for (const Polyline &b : to) {
        const double *q = b.data();
        const size_t n = b.size() / 3;
        for (size_t j = 0; j + 1 < n; j++, q += 3) {
          const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
          const double reach = best + longest;
          if (dx * dx + dy * dy + dz * dz >= reach * reach) continue;
          best = fmin(best, SegDist(p, q, q + 3));
        }
      }
      worst = fmax(worst, best);
    }
  return worst;
}

/* The kernel's curves of the section of s by the plane through P, each
 * sampled with n + 1 points; false when the section fails. */
bool Ours(AG_SURFACE *s, const double *P, std::vector<Polyline> *out, std::vector<Polyline> *dense) {
  AG_LIST *list = nullptr;
  if (ag_ob_plane_section(s, P, kNormal, kTol, &list) != 0) {
    ag_ob_delete_as(&list);
    return false;
  }
  const int count = list ? ag_ob_count(list) : 0;
  for (int i = 0; i < count; i++) {
    AG_OB *c = ag_ob_get(list, i);
    double d[2];
    ag_domain(c, d);
    for (int pass = 0; pass < 2; pass++) {
      const int n = pass ? kDense : kSamples;
      Polyline q;
      for (int k = 0; k <= n; k++) {
        double X[3];
        ag_eval1_0(d[0] + (d[1] - d[0]) * k / n, c, X);
        q.insert(q.end(), X, X + 3);
      }
      (pass ? dense : out)->push_back(q);
    }
  }
  ag_ob_delete_as(&list);
  return true;
}

#if ZT_HAVE_SISL
/* SISL's curves of the same section (the marching of every start curve
 * s1851 gives, within the same tolerance). */
bool Sisl(SISLSurf *s, const double *P, std::vector<Polyline> *out, std::vector<Polyline> *dense) {
  int jpt = 0, jcrv = 0, stat = 0;
  double *gpar = nullptr;
  SISLIntcurve **wcurve = nullptr;
  double point[3] = {P[0], P[1], P[2]}, normal[3] = {kNormal[0], kNormal[1], kNormal[2]};
  s1851(s, point, normal, 3, 0.0, kTol, &jpt, &gpar, &jcrv, &wcurve, &stat);
  bool ok = stat >= 0;
  for (int i = 0; i < jcrv && ok; i++) {
    int st = 0;
    s1314(s, point, normal, 3, 0.0, kTol, 0.0, wcurve[i], 1, 0, &st);
    SISLCurve *c = wcurve[i]->pgeom;
    if (st < 0 || !c) {
      ok = false;
      break;
    }
    const double t0 = c->et[c->ik - 1], t1 = c->et[c->in];
    int left = 0;
    for (int pass = 0; pass < 2; pass++) {
      const int n = pass ? kDense : kSamples;
      Polyline q;
      for (int k = 0; k <= n; k++) {
        double X[3];
        s1227(c, 0, t0 + (t1 - t0) * k / n, &left, X, &st);
        q.insert(q.end(), X, X + 3);
      }
      (pass ? dense : out)->push_back(q);
    }
  }
  free(gpar);
  if (wcurve) freeIntcrvlist(wcurve, jcrv);
  return ok;
}
#endif

#if ZT_HAVE_OCCT
bool Occt(const Handle(Geom_BezierSurface) & s, const double *P, std::vector<Polyline> *out,
          std::vector<Polyline> *dense) {
  Handle(Geom_Plane) plane =
      new Geom_Plane(gp_Pnt(P[0], P[1], P[2]), gp_Dir(kNormal[0], kNormal[1], kNormal[2]));
  GeomAPI_IntSS x(plane, s, kTol);
  if (!x.IsDone()) return false;
  for (int i = 1; i <= x.NbLines(); i++) {
    const Handle(Geom_Curve) c = x.Line(i);
    const double t0 = c->FirstParameter(), t1 = c->LastParameter();
    for (int pass = 0; pass < 2; pass++) {
      const int n = pass ? kDense : kSamples;
      Polyline q;
      for (int k = 0; k <= n; k++) {
        const gp_Pnt p = c->Value(t0 + (t1 - t0) * k / n);
        q.insert(q.end(), {p.X(), p.Y(), p.Z()});
      }
      (pass ? dense : out)->push_back(q);
    }
  }
  return true;
}
#endif

/* The largest distance of the points from the plane through P. */
double PlaneDistance(const std::vector<Polyline> &curves, const double *P) {
  const double nl = sqrt(kNormal[0] * kNormal[0] + kNormal[1] * kNormal[1] + kNormal[2] * kNormal[2]);
  double worst = 0;
  for (const Polyline &q : curves)
    for (size_t i = 0; i < q.size(); i += 3) {
      double h = 0;
      for (int d = 0; d < 3; d++) h += (q[i + d] - P[d]) * kNormal[d];
      worst = fmax(worst, fabs(h) / nl);
    }
  return worst;
}

/* The teapot's parts, by their patches in the file. */
struct PatchGroup {
  const char *name;
  size_t first, last;  // [first, last)
  int least_met;       // patch sections that must meet the patches
};

class PeerTeapot : public ::testing::TestWithParam<PatchGroup> {};

TEST_P(PeerTeapot, PlaneSectionsMatchSislAndOcctPatchByPatch) {
#if !ZT_HAVE_OCCT || !ZT_HAVE_SISL
  GTEST_SKIP() << "needs OCCT and SISL";
#else
  static const bool started = (ag_init(), true);
  (void)started;
  const PatchGroup g = GetParam();
  const std::vector<std::vector<double>> patches = ReadPatches("teapot.bpt");
  ASSERT_EQ(patches.size(), 32u);
  int ours_total = 0, sisl_total = 0, occt_total = 0, agreed = 0, met = 0;
  double worst_plane = 0, worst_sisl = 0, worst_occt = 0;
  for (size_t k = g.first; k < g.last; k++) {
    const std::vector<double> &cps = patches[k];
    AG_SURFACE *ours = MakeBezPatch(3, 3, 3, 0, cps);
    ASSERT_TRUE(ours);
    // SISL's first parameter runs fastest through its coefficients; OCCT's
    // poles are indexed (u, v) from 1.
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<double> coef;
    for (int j = 0; j < 4; j++)
      for (int i = 0; i < 4; i++)
        for (int d = 0; d < 3; d++) coef.push_back(cps[3 * (4 * i + j) + d]);
    SISLSurf *sisl = newSurf(4, 4, 4, 4, knots, knots, coef.data(), 1, 3, 1);
    ASSERT_TRUE(sisl);
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        const double *q = &cps[3 * (4 * i + j)];
        poles.SetValue(i + 1, j + 1, gp_Pnt(q[0], q[1], q[2]));
      }
    Handle(Geom_BezierSurface) occt = new Geom_BezierSurface(poles);
    for (int p = 0; p < kPlanes; p++) {
      SCOPED_TRACE("patch " + std::to_string(k) + ", plane " + std::to_string(p));
      double P[3];
      PlanePoint(p, P);
      std::vector<Polyline> o, od, s, sd, c, cd;
      ASSERT_TRUE(Ours(ours, P, &o, &od));
      ASSERT_TRUE(Sisl(sisl, P, &s, &sd));
      ASSERT_TRUE(Occt(occt, P, &c, &cd));
      ours_total += (int)o.size();
      sisl_total += (int)s.size();
      occt_total += (int)c.size();
      if (o.empty() && s.empty() && c.empty()) continue;
      met++;
      if (s.size() == c.size()) {
        agreed++;
        EXPECT_EQ(o.size(), s.size());
      }
      worst_plane = fmax(worst_plane, PlaneDistance(o, P));
      const double hs = fmax(OneSided(o, sd), OneSided(s, od));
      const double hc = fmax(OneSided(o, cd), OneSided(c, od));
      worst_sisl = fmax(worst_sisl, hs);
      worst_occt = fmax(worst_occt, hc);
      EXPECT_LT(hs, 1e-4);
      EXPECT_LT(hc, 1e-4);
    }
    freeSurf(sisl);
    ag_ob_delete_as(&ours);
  }
  printf("teapot %s, %d planes: %d patch sections met, %d where the peers' counts agree; curves "
         "zento %d, sisl %d, occt %d; largest plane distance %.2e; Hausdorff to sisl %.2e, "
         "to occt %.2e\n",
         g.name, kPlanes, met, agreed, ours_total, sisl_total, occt_total, worst_plane, worst_sisl,
         worst_occt);
  EXPECT_GE(met, g.least_met);
  EXPECT_LT(worst_plane, 10 * kTol);
#endif
}

INSTANTIATE_TEST_SUITE_P(Parts, PeerTeapot,
                         ::testing::Values(PatchGroup{"RimAndUpperBody", 0, 8, 51},
                                           PatchGroup{"LowerBodyAndLid", 8, 20, 46},
                                           PatchGroup{"Bottom", 20, 24, 10},
                                           PatchGroup{"HandleAndSpout", 24, 32, 49}),
                         [](const ::testing::TestParamInfo<PatchGroup> &i) {
                           return std::string(i.param.name);
                         });

/* The kernel's silhouette curves of s seen along V, sampled twice. */
bool OursHorizon(AG_SURFACE *s, const double *V, std::vector<Polyline> *out,
                 std::vector<Polyline> *dense) {
  AG_LIST *list = nullptr;
  if (ag_ob_horizon(s, V, 0, kTol, &list) != 0) {
    ag_ob_delete_as(&list);
    return false;
  }
  const int count = list ? ag_ob_count(list) : 0;
  for (int i = 0; i < count; i++) {
    AG_OB *c = ag_ob_get(list, i);
    double d[2];
    ag_domain(c, d);
    for (int pass = 0; pass < 2; pass++) {
      const int n = pass ? kDense : kSamples;
      Polyline q;
      for (int k = 0; k <= n; k++) {
        double X[3];
        ag_eval1_0(d[0] + (d[1] - d[0]) * k / n, c, X);
        q.insert(q.end(), X, X + 3);
      }
      (pass ? dense : out)->push_back(q);
    }
  }
  ag_ob_delete_as(&list);
  return true;
}

#if ZT_HAVE_SISL
/* SISL's silhouette curves, sampled twice; on_edge tells for each whether
 * it runs along an edge of the patch. */
bool SislHorizon(SISLSurf *s, const double *V, std::vector<Polyline> *out,
                 std::vector<Polyline> *dense, std::vector<bool> *on_edge) {
  int jpt = 0, jcrv = 0, stat = 0;
  double *gpar = nullptr;
  SISLIntcurve **wcurve = nullptr;
  double view[3] = {V[0], V[1], V[2]};
  s1860(s, view, 3, 0.0, kTol, &jpt, &gpar, &jcrv, &wcurve, &stat);
  bool ok = stat >= 0;
  for (int i = 0; i < jcrv && ok; i++) {
    int st = 0;
    s1319(s, view, 3, 0.0, kTol, 0.0, wcurve[i], 2, 0, &st);
    SISLCurve *c = wcurve[i]->pgeom, *pc = wcurve[i]->ppar1;
    if (st < 0 || !c || !pc) {
      ok = false;
      break;
    }
    // Along an edge: every parameter point on one side of the unit square.
    bool side[4] = {true, true, true, true};
    for (int k = 0, left = 0; k <= kSamples; k++) {
      const double t = pc->et[pc->ik - 1] + (pc->et[pc->in] - pc->et[pc->ik - 1]) * k / kSamples;
      double uv[2];
      s1227(pc, 0, t, &left, uv, &st);
      side[0] = side[0] && fabs(uv[0]) < 1e-7;
      side[1] = side[1] && fabs(uv[0] - 1) < 1e-7;
      side[2] = side[2] && fabs(uv[1]) < 1e-7;
      side[3] = side[3] && fabs(uv[1] - 1) < 1e-7;
    }
    on_edge->push_back(side[0] || side[1] || side[2] || side[3]);
    const double t0 = c->et[c->ik - 1], t1 = c->et[c->in];
    int left = 0;
    for (int pass = 0; pass < 2; pass++) {
      const int n = pass ? kDense : kSamples;
      Polyline q;
      for (int k = 0; k <= n; k++) {
        double X[3];
        s1227(c, 0, t0 + (t1 - t0) * k / n, &left, X, &st);
        q.insert(q.end(), X, X + 3);
      }
      (pass ? dense : out)->push_back(q);
    }
  }
  free(gpar);
  if (wcurve) freeIntcrvlist(wcurve, jcrv);
  return ok;
}
#endif

/* Every patch's silhouette along a few view directions: every kernel
 * point lies on SISL's curves, and SISL's curves inside the patch on the
 * kernel's, as many of them.  Where the function vanishes along a whole
 * edge of the patch (the handle's rim, vertical there, seen from above)
 * SISL gives the edge while the kernel keeps only the parts where the
 * function changes sign across it: SISL's curves along an edge are left
 * out of the comparison. */
TEST(PeerTeapotHorizon, SilhouettesMatchSislPatchByPatch) {
#if !ZT_HAVE_SISL
  GTEST_SKIP() << "needs SISL";
#else
  static const bool started = (ag_init(), true);
  (void)started;
  const std::vector<std::vector<double>> patches = ReadPatches("teapot.bpt");
  ASSERT_EQ(patches.size(), 32u);
  const double views[3][3] = {{1.0, 0.3, -0.5}, {0.2, 1.0, 0.1}, {0.0, 0.0, 1.0}};
  int ours_total = 0, sisl_total = 0, met = 0, along_edges = 0, sisl_failed = 0;
  double worst = 0;
  for (size_t k = 0; k < patches.size(); k++) {
    const std::vector<double> &cps = patches[k];
    AG_SURFACE *ours = MakeBezPatch(3, 3, 3, 0, cps);
    ASSERT_TRUE(ours);
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::vector<double> coef;
    for (int j = 0; j < 4; j++)
      for (int i = 0; i < 4; i++)
        for (int d = 0; d < 3; d++) coef.push_back(cps[3 * (4 * i + j) + d]);
    SISLSurf *sisl = newSurf(4, 4, 4, 4, knots, knots, coef.data(), 1, 3, 1);
    ASSERT_TRUE(sisl);
    for (const auto &V : views) {
      SCOPED_TRACE("patch " + std::to_string(k) + ", view " + std::to_string(V[0]) + " " +
                   std::to_string(V[1]) + " " + std::to_string(V[2]));
      std::vector<Polyline> o, od, s, sd, inside;
      std::vector<bool> on_edge;
      ASSERT_TRUE(OursHorizon(ours, V, &o, &od));
      // SISL gives up on some patches (an error status): those are left
      // out and counted.
      if (!SislHorizon(sisl, V, &s, &sd, &on_edge)) {
        sisl_failed++;
        continue;
      }
      for (size_t i = 0; i < s.size(); i++)
        if (!on_edge[i]) inside.push_back(s[i]);
      const int edges = (int)(s.size() - inside.size());
      ours_total += (int)o.size();
      sisl_total += (int)s.size();
      along_edges += edges;
      if (o.empty() && s.empty()) continue;
      met++;
      if (edges == 0) {
        EXPECT_EQ(o.size(), s.size());
      }
      const double h = fmax(OneSided(o, sd), OneSided(inside, od));
      worst = fmax(worst, h);
      EXPECT_LT(h, 1e-4);
    }
    freeSurf(sisl);
    ag_ob_delete_as(&ours);
  }
  printf("teapot silhouettes: %d met; curves zento %d, sisl %d (%d of them along edges; "
         "sisl failed on %d); Hausdorff %.2e\n",
         met, ours_total, sisl_total, along_edges, sisl_failed, worst);
  EXPECT_GE(met, 60);
#endif
}

}  // namespace
