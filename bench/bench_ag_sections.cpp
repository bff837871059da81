// Speed and accuracy of plane sections and silhouettes of a smooth
// 20 x 20-span bicubic height field, and of plane sections of Newell's
// teapot (tests/data/teapot.bpt, 32 bicubic Bezier patches, each cut by 20
// tilted planes): the kernel's level-set tracer
// (ag_ob_plane_section, ag_ob_horizon) beside SISL (s1851 + s1314 for a
// plane, s1860 + s1319 for a silhouette) and, for the planes, OCCT's
// GeomAPI_IntSS of a Geom_Plane with the Geom_BSplineSurface, all with the
// same planes, view direction and tolerance.
//
// Silhouettes are also taken of every teapot patch along the same view.
//
// Before timing, each case prints the curve counts and, for every library,
// the largest deviation of its curves from the exact set (distance to the
// surface and to the plane; for a silhouette the sine of the angle between
// the surface normal and the view plane, and the distance to the true
// silhouette: the nearest point where (Su x Sv).V = 0, found by Newton on
// OCCT's evaluation of the surface), and the Hausdorff distance between
// its curves and the kernel's (both sampled densely, each point measured
// to the other side's polyline).
//
// At the shared tolerance the kernel's silhouettes lie closer to the true
// silhouette than SISL's.  The rows marked EqualError time the kernel at the
// loosest tolerance of a ladder (the shared one times 2^k) whose distance to
// the true silhouette is still within SISL's at the shared tolerance; both
// distances and the tolerance are printed before the first of them runs.
#include <GeomAPI_IntSS.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomLProp_SLProps.hxx>
#include <Geom_BezierSurface.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Plane.hxx>
#include <math.h>
#include <sisl.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_level_crvs.h"
#include "ag/ag_list.h"
#include "bench_graph_srf.h"
#include "bez_patch.h"
#include "bench_util.h"

namespace {

const double kTol = 1e-6;
const int kPlanes = 50;
const int kSamples = 400;    // points measured per curve
const int kPolyline = 4000;  // polyline points per curve of the other side

double Field(double x, double y) {
  return 2.0 * sin(0.45 * x) * cos(0.35 * y) + 0.5 * sin(0.2 * x + 0.3 * y);
}

const double kNormal[3] = {0.12, 0.07, 1.0};
// The silhouette's view direction: the field's slopes reach it in places.
const double kView[3] = {1.0, 0.3, -0.5};

typedef std::vector<double> Polyline;  // x, y, z triples

struct Case {
  Graph g;
  SISLSurf *sisl = nullptr;
  double zlo = 0, zhi = 0;
  Case() {
    const double zero[4] = {0, 0, 0, 0};
    g = MakeGraph(zero, zero, 0, 20, 0, 20, 20, Field);
    const int m = g.n + 3;
    std::vector<double> coef;  // first parameter fastest
    for (int j = 0; j < m; j++)
      for (int i = 0; i < m; i++)
        for (int d = 0; d < 3; d++) coef.push_back(g.P[3 * (i * m + j) + d]);
    sisl = newSurf(m, m, 4, 4, g.ku.data(), g.kv.data(), coef.data(), 1, 3, 1);
    // The planes' offsets span the field's range along the normal.
    zlo = 1e300;
    zhi = -1e300;
    for (size_t k = 0; k < g.P.size(); k += 3) {
      const double h = kNormal[0] * g.P[k] + kNormal[1] * g.P[k + 1] + kNormal[2] * g.P[k + 2];
      zlo = fmin(zlo, h);
      zhi = fmax(zhi, h);
    }
  }
  // A point of the k-th plane (its offset along the normal, scaled so that
  // P . kNormal is the level).
  void PlanePoint(int k, double *P) const {
    const double level = zlo + (zhi - zlo) * (k + 0.37) / kPlanes;
    const double nn = kNormal[0] * kNormal[0] + kNormal[1] * kNormal[1] + kNormal[2] * kNormal[2];
    for (int d = 0; d < 3; d++) P[d] = kNormal[d] * level / nn;
  }
};

Case &TheCase() {
  static Case c;
  return c;
}

/* Samples n + 1 points of a kernel curve. */
Polyline SampleAg(AG_CURVE *c, int n) {
  Polyline out;
  double d[2];
  ag_domain(c, d);
  for (int k = 0; k <= n; k++) {
    double X[3];
    ag_eval1_0(d[0] + (d[1] - d[0]) * k / n, c, X);
    out.insert(out.end(), X, X + 3);
  }
  return out;
}

Polyline SampleSisl(SISLCurve *c, int n) {
  Polyline out;
  const double t0 = c->et[c->ik - 1], t1 = c->et[c->in];
  int left = 0, stat = 0;
  for (int k = 0; k <= n; k++) {
    double X[3];
    s1227(c, 0, t0 + (t1 - t0) * k / n, &left, X, &stat);
    out.insert(out.end(), X, X + 3);
  }
  return out;
}

Polyline SampleOcct(const Handle(Geom_Curve) &c, int n) {
  Polyline out;
  const double t0 = c->FirstParameter(), t1 = c->LastParameter();
  for (int k = 0; k <= n; k++) {
    const gp_Pnt p = c->Value(t0 + (t1 - t0) * k / n);
    out.insert(out.end(), {p.X(), p.Y(), p.Z()});
  }
  return out;
}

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

/* The segments of polylines hashed into cubes of side kCell, so that the
 * distance of a point near them is found among the 27 cubes around it. */
const double kCell = 0.25;
struct SegGrid {
  std::unordered_map<long, std::vector<const double *>> cells;  // segment starts
  std::vector<const double *> all;
  static long Key(long i, long j, long k) { return (i * 73856093) ^ (j * 19349663) ^ (k * 83492791); }
  static long Cell(double x) { return (long)floor(x / kCell); }
  explicit SegGrid(const std::vector<Polyline> &lines) {
    for (const Polyline &b : lines)
      for (size_t j = 3; j < b.size(); j += 3) {
        const double *a = &b[j - 3];
        all.push_back(a);
        cells[Key(Cell(a[0]), Cell(a[1]), Cell(a[2]))].push_back(a);
      }
  }
  double Distance(const double *p) const {
    double best = 1e300;
    const long ci = Cell(p[0]), cj = Cell(p[1]), ck = Cell(p[2]);
    for (long i = ci - 1; i <= ci + 1; i++)
      for (long j = cj - 1; j <= cj + 1; j++)
        for (long k = ck - 1; k <= ck + 1; k++) {
          auto it = cells.find(Key(i, j, k));
          if (it == cells.end()) continue;
          for (const double *a : it->second) best = fmin(best, SegDist(p, a, a + 3));
        }
    // Beyond the neighbouring cubes (a curve the other side lacks): all.
    if (best > kCell)
      for (const double *a : all) best = fmin(best, SegDist(p, a, a + 3));
    return best;
  }
};

/* The largest distance of a sample of one side to the polylines of the
 * other (one-sided); 1e300 when the other side is empty. */
double OneSided(const std::vector<Polyline> &from, const std::vector<Polyline> &to) {
  const SegGrid grid(to);
  double worst = 0;
  for (const Polyline &a : from)
    for (size_t i = 0; i < a.size(); i += 3) worst = fmax(worst, grid.Distance(&a[i]));
  return worst;
}

/* The largest deviation of sampled points from a plane section: distance
 * to the surface and to the plane. */
double PlaneDeviation(const std::vector<Polyline> &curves, const double *P) {
  const Case &c = TheCase();
  const double nl = sqrt(kNormal[0] * kNormal[0] + kNormal[1] * kNormal[1] + kNormal[2] * kNormal[2]);
  double worst = 0;
  for (const Polyline &q : curves)
    for (size_t i = 0; i < q.size(); i += 3) {
      const double h = ((q[i] - P[0]) * kNormal[0] + (q[i + 1] - P[1]) * kNormal[1] +
                        (q[i + 2] - P[2]) * kNormal[2]) / nl;
      worst = fmax(worst, fmax(fabs(h), Dist(c.g.occt, gp_Pnt(q[i], q[i + 1], q[i + 2]))));
    }
  return worst;
}

/* The largest deviation of sampled points from the silhouette: distance to
 * the surface, and |n . v| with both unit at the point's projection. */
double SilhouetteDeviation(const std::vector<Polyline> &curves) {
  const Case &c = TheCase();
  const double vl = sqrt(kView[0] * kView[0] + kView[1] * kView[1] + kView[2] * kView[2]);
  double worst = 0;
  for (const Polyline &q : curves)
    for (size_t i = 0; i < q.size(); i += 3) {
      GeomAPI_ProjectPointOnSurf pr(gp_Pnt(q[i], q[i + 1], q[i + 2]), c.g.occt);
      if (pr.NbPoints() == 0) return 1e300;
      double u, v;
      pr.LowerDistanceParameters(u, v);
      GeomLProp_SLProps props(c.g.occt, u, v, 1, 1e-12);
      if (!props.IsNormalDefined()) continue;
      const gp_Dir n = props.Normal();
      const double s = (n.X() * kView[0] + n.Y() * kView[1] + n.Z() * kView[2]) / vl;
      worst = fmax(worst, fmax(fabs(s), pr.LowerDistance()));
    }
  return worst;
}

/* The silhouette function g = (Su x Sv).V of s at (u, v) and its
 * gradient; S, Su, Sv the point and partials there. */
void HorizonFn(const Handle(Geom_Surface) &s, double u, double v, const double *V, double *g,
               double *gu, double *gv, gp_Pnt *S, gp_Vec *Su, gp_Vec *Sv) {
  gp_Vec Suu, Svv, Suv;
  s->D2(u, v, *S, *Su, *Sv, Suu, Svv, Suv);
  const gp_Vec W(V[0], V[1], V[2]);
  *g = Su->Crossed(*Sv).Dot(W);
  *gu = (Suu.Crossed(*Sv) + Su->Crossed(Suv)).Dot(W);
  *gv = (Suv.Crossed(*Sv) + Su->Crossed(Svv)).Dot(W);
}

/* The distance of Q to the true silhouette of s along V near (u, v),
 * which it updates: alternate Newton steps onto g = 0 along its gradient
 * and slides along the zero curve to the foot of Q, kept in the domain.
 * Negative when it does not settle (a vanishing gradient). */
double HorizonDistanceFrom(const Handle(Geom_Surface) &s, const double *V, const gp_Pnt &Q,
                           double *u, double *v) {
  double u0, u1, v0, v1;
  s->Bounds(u0, u1, v0, v1);
  gp_Pnt S;
  gp_Vec Su, Sv;
  for (int it = 0; it < 60; it++) {
    double g, gu, gv;
    HorizonFn(s, *u, *v, V, &g, &gu, &gv, &S, &Su, &Sv);
    const double gg = gu * gu + gv * gv;
    if (!(gg > 0)) return -1;
    const double du = -g * gu / gg, dv = -g * gv / gg;
    // Along the zero curve: the parameter direction (gv, -gu).
    const gp_Vec T = Su * gv - Sv * gu;
    const double TT = T.SquareMagnitude();
    const double t = TT > 0 ? gp_Vec(S, Q).Dot(T) / TT : 0.0;
    const double nu = std::min(u1, std::max(u0, *u + du + t * gv));
    const double nv = std::min(v1, std::max(v0, *v + dv - t * gu));
    const double step = fabs(nu - *u) + fabs(nv - *v);
    *u = nu, *v = nv;
    if (step < 1e-15 * (1 + fabs(*u) + fabs(*v))) break;
  }
  double g, gu, gv;
  HorizonFn(s, *u, *v, V, &g, &gu, &gv, &S, &Su, &Sv);
  // The point must be on the zero set (within rounding of the unit normal).
  if (fabs(g) > 1e-10 * Su.Crossed(Sv).Magnitude() * sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]))
    return -1;
  return S.Distance(Q);
}

/* The largest distance of sampled curve points to the true silhouette of
 * s along V: each point starts from the previous one's foot, the first of
 * a curve (and any that does not settle) from its projection. */
double HorizonDistance(const Handle(Geom_Surface) &s, const double *V,
                       const std::vector<Polyline> &curves) {
  double worst = 0;
  for (const Polyline &q : curves) {
    double u = 0, v = 0;
    bool have = false;
    for (size_t i = 0; i < q.size(); i += 3) {
      const gp_Pnt Q(q[i], q[i + 1], q[i + 2]);
      double d = -1;
      if (have) d = HorizonDistanceFrom(s, V, Q, &u, &v);
      if (d < 0) {
        GeomAPI_ProjectPointOnSurf pr(Q, s);
        if (pr.NbPoints() == 0) return 1e300;
        pr.LowerDistanceParameters(u, v);
        d = HorizonDistanceFrom(s, V, Q, &u, &v);
      }
      if (d < 0) return 1e300;
      have = true;
      worst = fmax(worst, d);
    }
  }
  return worst;
}

/* The kernel's curves of one section (or the silhouette when P is null),
 * at tolerance tol, sampled with n points each when out is given; the
 * number of curves. */
int OursAt(const double *P, double tol, int n, std::vector<Polyline> *out) {
  const Case &c = TheCase();
  AG_LIST *list = nullptr;
  if (P)
    ag_ob_plane_section(c.g.ag, P, kNormal, tol, &list);
  else
    ag_ob_horizon(c.g.ag, kView, 0, tol, &list);
  const int count = list ? ag_ob_count(list) : 0;
  if (out)
    for (int i = 0; i < count; i++)
      out->push_back(SampleAg(static_cast<AG_CURVE *>(ag_ob_get(list, i)), n));
  ag_ob_delete_as(&list);
  return count;
}

int OursOnce(const double *P, int n, std::vector<Polyline> *out) { return OursAt(P, kTol, n, out); }

int SislOnce(const double *P, int n, std::vector<Polyline> *out) {
  const Case &c = TheCase();
  int jpt = 0, jcrv = 0, stat = 0;
  double *gpar = nullptr;
  SISLIntcurve **wcurve = nullptr;
  double point[3] = {0, 0, 0}, normal[3] = {kNormal[0], kNormal[1], kNormal[2]};
  double view[3] = {kView[0], kView[1], kView[2]};
  if (P) {
    for (int d = 0; d < 3; d++) point[d] = P[d];
    s1851(c.sisl, point, normal, 3, 0.0, kTol, &jpt, &gpar, &jcrv, &wcurve, &stat);
  } else {
    s1860(c.sisl, view, 3, 0.0, kTol, &jpt, &gpar, &jcrv, &wcurve, &stat);
  }
  int made = 0;
  for (int i = 0; i < jcrv && stat >= 0; i++) {
    int st = 0;
    if (P)
      s1314(c.sisl, point, normal, 3, 0.0, kTol, 0.0, wcurve[i], 1, 0, &st);
    else
      s1319(c.sisl, view, 3, 0.0, kTol, 0.0, wcurve[i], 1, 0, &st);
    if (st >= 0 && wcurve[i]->pgeom) {
      made++;
      if (out) out->push_back(SampleSisl(wcurve[i]->pgeom, n));
    }
  }
  free(gpar);
  if (wcurve) freeIntcrvlist(wcurve, jcrv);
  return made;
}

int OcctOnce(const double *P, int n, std::vector<Polyline> *out) {
  const Case &c = TheCase();
  Handle(Geom_Plane) plane =
      new Geom_Plane(gp_Pnt(P[0], P[1], P[2]), gp_Dir(kNormal[0], kNormal[1], kNormal[2]));
  GeomAPI_IntSS x(plane, c.g.occt, kTol);
  if (!x.IsDone()) return -1;
  if (out)
    for (int i = 1; i <= x.NbLines(); i++) out->push_back(SampleOcct(x.Line(i), n));
  return x.NbLines();
}

typedef int (*Once)(const double *P, int n, std::vector<Polyline> *out);

/* All planes; the total number of curves. */
int Sections(Once once) {
  int total = 0;
  for (int k = 0; k < kPlanes; k++) {
    double P[3];
    TheCase().PlanePoint(k, P);
    total += once(P, 0, nullptr);
  }
  return total;
}

void Report() {
  static bool done = false;
  // ZT_BENCH_NO_REPORT set: timings only (for profiling the timed loops).
  if (done || getenv("ZT_BENCH_NO_REPORT")) return;
  done = true;
  const Once libs[3] = {OursOnce, SislOnce, OcctOnce};
  const char *names[3] = {"zento", "sisl", "occt"};
  int counts[3] = {0, 0, 0};
  double dev[3] = {0, 0, 0}, to_ours[3] = {0, 0, 0}, from_ours[3] = {0, 0, 0};
  for (int k = 0; k < kPlanes; k++) {
    double P[3];
    TheCase().PlanePoint(k, P);
    std::vector<Polyline> ours_dense;
    OursOnce(P, kPolyline, &ours_dense);
    for (int l = 0; l < 3; l++) {
      std::vector<Polyline> s, dense;
      counts[l] += libs[l](P, kSamples, &s);
      dev[l] = fmax(dev[l], PlaneDeviation(s, P));
      if (l == 0) continue;
      libs[l](P, kPolyline, &dense);
      std::vector<Polyline> ours;
      OursOnce(P, kSamples, &ours);
      to_ours[l] = fmax(to_ours[l], OneSided(s, ours_dense));
      from_ours[l] = fmax(from_ours[l], OneSided(ours, dense));
    }
  }
  printf("%d plane sections: curves", kPlanes);
  for (int l = 0; l < 3; l++) printf(" %s %d", names[l], counts[l]);
  printf("; largest deviation");
  for (int l = 0; l < 3; l++) printf(" %s %.2e", names[l], dev[l]);
  printf("; Hausdorff to zento: sisl %.2e (its curves to ours %.2e, ours to its %.2e), occt %.2e "
         "(%.2e, %.2e)\n",
         fmax(to_ours[1], from_ours[1]), to_ours[1], from_ours[1], fmax(to_ours[2], from_ours[2]),
         to_ours[2], from_ours[2]);

  std::vector<Polyline> ours, ours_dense, sisl, sisl_dense;
  const int co = OursOnce(nullptr, kSamples, &ours), cs = SislOnce(nullptr, kSamples, &sisl);
  OursOnce(nullptr, kPolyline, &ours_dense);
  SislOnce(nullptr, kPolyline, &sisl_dense);
  printf("silhouette: curves zento %d, sisl %d; largest deviation zento %.2e, sisl %.2e; "
         "distance to the true silhouette zento %.2e, sisl %.2e; Hausdorff %.2e\n",
         co, cs, SilhouetteDeviation(ours), SilhouetteDeviation(sisl),
         HorizonDistance(TheCase().g.occt, kView, ours), HorizonDistance(TheCase().g.occt, kView, sisl),
         fmax(OneSided(ours, sisl_dense), OneSided(sisl, ours_dense)));
  fflush(stdout);
}

/* The loosest tolerance kTol 2^k (k < 20) at which ours(tol) gives curves
 * no farther from the true silhouette than SISL's at kTol (err the
 * distance function of a sampled set), printed with both distances. */
template <typename Ours, typename Err>
double EqualErrorTol(const char *what, Ours ours, const std::vector<Polyline> &sisl, Err err) {
  const double target = err(sisl);
  double best = kTol, best_err = -1, shared = -1;
  for (int k = 0; k < 20; k++) {
    const double tol = kTol * ldexp(1.0, k);
    std::vector<Polyline> o;
    ours(tol, &o);
    const double e = err(o);
    if (k == 0) shared = e;
    if (e > target) break;
    best = tol, best_err = e;
  }
  printf("%s from the true silhouette at the shared tolerance %.0e: zento %.2e, sisl %.2e; at "
         "equal error: zento at tolerance %.3g (%.0fx the shared) is %.2e\n",
         what, kTol, shared, target, best, best / kTol, best_err < 0 ? shared : best_err);
  fflush(stdout);
  return best;
}

/* The kernel's silhouette tolerance of the equal-error row (found once). */
double SilhouetteEqualTol() {
  static double tol = 0;
  if (tol > 0) return tol;
  std::vector<Polyline> sisl;
  SislOnce(nullptr, kSamples, &sisl);
  tol = EqualErrorTol(
      "silhouette", [](double t, std::vector<Polyline> *o) { OursAt(nullptr, t, kSamples, o); },
      sisl, [](const std::vector<Polyline> &c) { return HorizonDistance(TheCase().g.occt, kView, c); });
  return tol;
}

template <typename Q>
void Loop(benchmark::State &state, Q q) {
  Report();
  long sum = 0;
  for (auto _ : state) sum += q();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void SectionsOurs(benchmark::State &s) { Loop(s, [] { return Sections(OursOnce); }); }
void SectionsSisl(benchmark::State &s) { Loop(s, [] { return Sections(SislOnce); }); }
void SectionsOcct(benchmark::State &s) { Loop(s, [] { return Sections(OcctOnce); }); }
void SilhouetteOurs(benchmark::State &s) { Loop(s, [] { return OursOnce(nullptr, 0, nullptr); }); }
void SilhouetteSisl(benchmark::State &s) { Loop(s, [] { return SislOnce(nullptr, 0, nullptr); }); }
void SilhouetteEqualOurs(benchmark::State &s) {
  const double tol = SilhouetteEqualTol();
  Loop(s, [tol] { return OursAt(nullptr, tol, 0, nullptr); });
}
void SilhouetteEqualSisl(benchmark::State &s) {
  SilhouetteEqualTol();
  Loop(s, [] { return SislOnce(nullptr, 0, nullptr); });
}

BENCHMARK(SectionsOurs)->Name("PlaneSections50/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(SectionsSisl)->Name("PlaneSections50/sisl")->Unit(benchmark::kMillisecond);
BENCHMARK(SectionsOcct)->Name("PlaneSections50/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(SilhouetteOurs)->Name("Silhouette/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(SilhouetteSisl)->Name("Silhouette/sisl")->Unit(benchmark::kMillisecond);
BENCHMARK(SilhouetteEqualOurs)->Name("SilhouetteEqualError/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(SilhouetteEqualSisl)->Name("SilhouetteEqualError/sisl")->Unit(benchmark::kMillisecond);

/* ------------------------------------------------------------------------
 * Newell's teapot: every patch against each of kTeapotPlanes planes
 * ------------------------------------------------------------------------ */

const int kTeapotPlanes = 20;
const double kTeapotNormal[3] = {0.15, 0.1, 1.0};

struct Teapot {
  std::vector<AG_SURFACE *> ag;
  std::vector<SISLSurf *> sisl;
  std::vector<Handle(Geom_BezierSurface)> occt;
  Teapot() {
    ag_init();
    FILE *f = fopen(ZT_BENCH_DATA_DIR "/teapot.bpt", "r");
    int n = 0;
    if (!f || fscanf(f, "%d", &n) != 1) {
      fprintf(stderr, "teapot.bpt: cannot read\n");
      exit(1);
    }
    for (int k = 0; k < n; k++) {
      int mu = 0, mv = 0;
      std::vector<double> cps(48);
      bool ok = fscanf(f, "%d %d", &mu, &mv) == 2 && mu == 3 && mv == 3;
      for (int i = 0; i < 48 && ok; i++) ok = fscanf(f, "%lf", &cps[i]) == 1;
      if (!ok) {
        fprintf(stderr, "teapot.bpt: patch %d unreadable\n", k);
        exit(1);
      }
      ag.push_back(MakeBezPatch(3, 3, 3, 0, cps));
      // SISL's first parameter runs fastest; OCCT's poles are (u, v) from 1.
      double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
      std::vector<double> coef;
      for (int j = 0; j < 4; j++)
        for (int i = 0; i < 4; i++)
          for (int d = 0; d < 3; d++) coef.push_back(cps[3 * (4 * i + j) + d]);
      sisl.push_back(newSurf(4, 4, 4, 4, knots, knots, coef.data(), 1, 3, 1));
      TColgp_Array2OfPnt poles(1, 4, 1, 4);
      for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
          const double *q = &cps[3 * (4 * i + j)];
          poles.SetValue(i + 1, j + 1, gp_Pnt(q[0], q[1], q[2]));
        }
      occt.push_back(new Geom_BezierSurface(poles));
    }
    fclose(f);
  }
  /* The k-th plane meets the z axis from just under the bottom to just
   * under the lid's top. */
  static void PlanePoint(int k, double *P) {
    P[0] = P[1] = 0.0;
    P[2] = -0.2 + 3.3 * (k + 0.37) / kTeapotPlanes;
  }
};

Teapot &TheTeapot() {
  static Teapot t;
  return t;
}

/* The curves of patch i by plane k, sampled with n points each when out is
 * given; the count. */
int TeapotOurs(int i, const double *P, int n, std::vector<Polyline> *out) {
  AG_LIST *list = nullptr;
  ag_ob_plane_section(TheTeapot().ag[i], P, kTeapotNormal, kTol, &list);
  const int count = list ? ag_ob_count(list) : 0;
  if (out)
    for (int j = 0; j < count; j++)
      out->push_back(SampleAg(static_cast<AG_CURVE *>(ag_ob_get(list, j)), n));
  ag_ob_delete_as(&list);
  return count;
}

int TeapotSisl(int i, const double *P, int n, std::vector<Polyline> *out) {
  SISLSurf *s = TheTeapot().sisl[i];
  int jpt = 0, jcrv = 0, stat = 0;
  double *gpar = nullptr;
  SISLIntcurve **wcurve = nullptr;
  double point[3] = {P[0], P[1], P[2]};
  double normal[3] = {kTeapotNormal[0], kTeapotNormal[1], kTeapotNormal[2]};
  s1851(s, point, normal, 3, 0.0, kTol, &jpt, &gpar, &jcrv, &wcurve, &stat);
  int made = 0;
  for (int j = 0; j < jcrv && stat >= 0; j++) {
    int st = 0;
    s1314(s, point, normal, 3, 0.0, kTol, 0.0, wcurve[j], 1, 0, &st);
    if (st >= 0 && wcurve[j]->pgeom) {
      made++;
      if (out) out->push_back(SampleSisl(wcurve[j]->pgeom, n));
    }
  }
  free(gpar);
  if (wcurve) freeIntcrvlist(wcurve, jcrv);
  return made;
}

int TeapotOcct(int i, const double *P, int n, std::vector<Polyline> *out) {
  Handle(Geom_Plane) plane = new Geom_Plane(
      gp_Pnt(P[0], P[1], P[2]), gp_Dir(kTeapotNormal[0], kTeapotNormal[1], kTeapotNormal[2]));
  GeomAPI_IntSS x(plane, TheTeapot().occt[i], kTol);
  if (!x.IsDone()) return 0;
  if (out)
    for (int j = 1; j <= x.NbLines(); j++) out->push_back(SampleOcct(x.Line(j), n));
  return x.NbLines();
}

typedef int (*PatchOnce)(int i, const double *P, int n, std::vector<Polyline> *out);

/* Every patch against every plane; the number of curves. */
int TeapotSections(PatchOnce once) {
  int total = 0;
  const int patches = (int)TheTeapot().ag.size();
  for (int k = 0; k < kTeapotPlanes; k++) {
    double P[3];
    Teapot::PlanePoint(k, P);
    for (int i = 0; i < patches; i++) total += once(i, P, 0, nullptr);
  }
  return total;
}

/* The largest distance of sampled points from the plane through P. */
double TeapotPlaneDistance(const std::vector<Polyline> &curves, const double *P) {
  const double *N = kTeapotNormal;
  const double nl = sqrt(N[0] * N[0] + N[1] * N[1] + N[2] * N[2]);
  double worst = 0;
  for (const Polyline &q : curves)
    for (size_t i = 0; i < q.size(); i += 3)
      worst = fmax(worst, fabs((q[i] - P[0]) * N[0] + (q[i + 1] - P[1]) * N[1] +
                               (q[i + 2] - P[2]) * N[2]) / nl);
  return worst;
}

void TeapotReport() {
  static bool done = false;
  if (done || getenv("ZT_BENCH_NO_REPORT")) return;
  done = true;
  const PatchOnce libs[3] = {TeapotOurs, TeapotSisl, TeapotOcct};
  const char *names[3] = {"zento", "sisl", "occt"};
  int counts[3] = {0, 0, 0};
  double dev[3] = {0, 0, 0}, to_ours[3] = {0, 0, 0}, from_ours[3] = {0, 0, 0};
  const int patches = (int)TheTeapot().ag.size();
  for (int k = 0; k < kTeapotPlanes; k++) {
    double P[3];
    Teapot::PlanePoint(k, P);
    for (int i = 0; i < patches; i++) {
      std::vector<Polyline> ours, ours_dense;
      TeapotOurs(i, P, kSamples, &ours);
      TeapotOurs(i, P, kPolyline, &ours_dense);
      for (int l = 0; l < 3; l++) {
        std::vector<Polyline> s, dense;
        counts[l] += libs[l](i, P, kSamples, &s);
        dev[l] = fmax(dev[l], TeapotPlaneDistance(s, P));
        if (l == 0 || (s.empty() && ours.empty())) continue;
        libs[l](i, P, kPolyline, &dense);
        to_ours[l] = fmax(to_ours[l], OneSided(s, ours_dense));
        from_ours[l] = fmax(from_ours[l], OneSided(ours, dense));
      }
    }
  }
  printf("teapot, %d patches x %d planes: curves", patches, kTeapotPlanes);
  for (int l = 0; l < 3; l++) printf(" %s %d", names[l], counts[l]);
  printf("; largest distance from the plane");
  for (int l = 0; l < 3; l++) printf(" %s %.2e", names[l], dev[l]);
  printf("; Hausdorff to zento: sisl %.2e (its curves to ours %.2e, ours to its %.2e), occt %.2e "
         "(%.2e, %.2e)\n",
         fmax(to_ours[1], from_ours[1]), to_ours[1], from_ours[1], fmax(to_ours[2], from_ours[2]),
         to_ours[2], from_ours[2]);
  fflush(stdout);
}

template <typename Q>
void TeapotLoop(benchmark::State &state, Q q) {
  TeapotReport();
  long sum = 0;
  for (auto _ : state) sum += q();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}

void TeapotOursBench(benchmark::State &s) { TeapotLoop(s, [] { return TeapotSections(TeapotOurs); }); }
void TeapotSislBench(benchmark::State &s) { TeapotLoop(s, [] { return TeapotSections(TeapotSisl); }); }
void TeapotOcctBench(benchmark::State &s) { TeapotLoop(s, [] { return TeapotSections(TeapotOcct); }); }

BENCHMARK(TeapotOursBench)->Name("TeapotSections20/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(TeapotSislBench)->Name("TeapotSections20/sisl")->Unit(benchmark::kMillisecond);
BENCHMARK(TeapotOcctBench)->Name("TeapotSections20/occt")->Unit(benchmark::kMillisecond);

/* ------------------------------------------------------------------------
 * Silhouettes of every teapot patch along kView
 * ------------------------------------------------------------------------ */

/* The curves of patch i's silhouette at tolerance tol, sampled with n
 * points each when out is given; the count. */
int TeapotHorizonOurs(int i, double tol, int n, std::vector<Polyline> *out) {
  AG_LIST *list = nullptr;
  ag_ob_horizon(TheTeapot().ag[i], kView, 0, tol, &list);
  const int count = list ? ag_ob_count(list) : 0;
  if (out)
    for (int j = 0; j < count; j++)
      out->push_back(SampleAg(static_cast<AG_CURVE *>(ag_ob_get(list, j)), n));
  ag_ob_delete_as(&list);
  return count;
}

/* SISL's; a patch it gives up on (an error status) counts -1. */
int TeapotHorizonSisl(int i, int n, std::vector<Polyline> *out) {
  SISLSurf *s = TheTeapot().sisl[i];
  int jpt = 0, jcrv = 0, stat = 0;
  double *gpar = nullptr;
  SISLIntcurve **wcurve = nullptr;
  double view[3] = {kView[0], kView[1], kView[2]};
  s1860(s, view, 3, 0.0, kTol, &jpt, &gpar, &jcrv, &wcurve, &stat);
  int made = stat < 0 ? -1 : 0;
  for (int j = 0; j < jcrv && stat >= 0; j++) {
    int st = 0;
    s1319(s, view, 3, 0.0, kTol, 0.0, wcurve[j], 1, 0, &st);
    if (st < 0) {
      made = -1;
      break;
    }
    if (wcurve[j]->pgeom) {
      made++;
      if (out) out->push_back(SampleSisl(wcurve[j]->pgeom, n));
    }
  }
  free(gpar);
  if (wcurve) freeIntcrvlist(wcurve, jcrv);
  return made;
}

/* The largest distance to the true silhouette over the patches' curves
 * (per[i] patch i's curves); patches SISL gave up on (skip[i]) left out. */
double TeapotHorizonDistance(const std::vector<std::vector<Polyline>> &per,
                             const std::vector<bool> &skip) {
  double worst = 0;
  for (size_t i = 0; i < per.size(); i++)
    if (!skip[i]) worst = fmax(worst, HorizonDistance(TheTeapot().occt[i], kView, per[i]));
  return worst;
}

/* The loosest kernel tolerance of the teapot's equal-error row (found
 * once, after the counts and distances at the shared tolerance). */
double TeapotHorizonEqualTol() {
  static double tol = 0;
  if (tol > 0) return tol;
  const int patches = (int)TheTeapot().ag.size();
  std::vector<std::vector<Polyline>> ours(patches), ours_dense(patches), sisl(patches),
      sisl_dense(patches);
  std::vector<bool> skip(patches, false);
  int co = 0, cs = 0, failed = 0;
  double h = 0;
  for (int i = 0; i < patches; i++) {
    co += TeapotHorizonOurs(i, kTol, kSamples, &ours[i]);
    TeapotHorizonOurs(i, kTol, kPolyline, &ours_dense[i]);
    const int m = TeapotHorizonSisl(i, kSamples, &sisl[i]);
    if (m < 0) {
      skip[i] = true;
      failed++;
      continue;
    }
    cs += m;
    TeapotHorizonSisl(i, kPolyline, &sisl_dense[i]);
    if (!ours[i].empty() || !sisl[i].empty())
      h = fmax(h, fmax(OneSided(ours[i], sisl_dense[i]), OneSided(sisl[i], ours_dense[i])));
  }
  printf("teapot silhouettes, %d patches: curves zento %d, sisl %d (sisl gave up on %d patches, "
         "left out of the distances); distance to the true silhouette zento %.2e, sisl %.2e; "
         "Hausdorff %.2e\n",
         patches, co, cs, failed, TeapotHorizonDistance(ours, skip),
         TeapotHorizonDistance(sisl, skip), h);
  const double target = TeapotHorizonDistance(sisl, skip);
  double best = kTol, best_err = -1;
  for (int k = 0; k < 20; k++) {
    const double t = kTol * ldexp(1.0, k);
    std::vector<std::vector<Polyline>> o(patches);
    for (int i = 0; i < patches; i++) TeapotHorizonOurs(i, t, kSamples, &o[i]);
    const double e = TeapotHorizonDistance(o, skip);
    if (e > target) break;
    best = t, best_err = e;
  }
  if (best_err < 0) best_err = TeapotHorizonDistance(ours, skip);
  printf("teapot silhouettes at equal error: zento at tolerance %.3g (%.0fx the shared %.0e) is "
         "%.2e from the true silhouette, sisl at the shared one %.2e\n",
         best, best / kTol, kTol, best_err, target);
  fflush(stdout);
  return tol = best;
}

int TeapotHorizons(double tol) {
  int total = 0;
  for (int i = 0; i < (int)TheTeapot().ag.size(); i++) total += TeapotHorizonOurs(i, tol, 0, nullptr);
  return total;
}

int TeapotHorizonsSisl() {
  int total = 0;
  for (int i = 0; i < (int)TheTeapot().ag.size(); i++) total += TeapotHorizonSisl(i, 0, nullptr);
  return total;
}

/* The equal-error tolerance is found (and its lines printed) before the
 * first teapot silhouette row, with ZT_BENCH_NO_REPORT set too: the row
 * needs it. */
void TeapotHorizonOursBench(benchmark::State &s) {
  TeapotHorizonEqualTol();
  TeapotLoop(s, [] { return TeapotHorizons(kTol); });
}
void TeapotHorizonSislBench(benchmark::State &s) {
  TeapotHorizonEqualTol();
  TeapotLoop(s, [] { return TeapotHorizonsSisl(); });
}
void TeapotHorizonEqualOursBench(benchmark::State &s) {
  const double tol = TeapotHorizonEqualTol();
  TeapotLoop(s, [tol] { return TeapotHorizons(tol); });
}

BENCHMARK(TeapotHorizonOursBench)->Name("TeapotSilhouette/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(TeapotHorizonSislBench)->Name("TeapotSilhouette/sisl")->Unit(benchmark::kMillisecond);
BENCHMARK(TeapotHorizonEqualOursBench)
    ->Name("TeapotSilhouetteEqualError/zento")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TeapotHorizonSislBench)
    ->Name("TeapotSilhouetteEqualError/sisl")
    ->Unit(benchmark::kMillisecond);

}  // namespace

ZT_BENCHMARK_MAIN();
