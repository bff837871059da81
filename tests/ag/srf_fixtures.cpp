/* srf_fixtures.cpp: writing surface stream bytes for tests and reading them
 * back through the kernel's reader. */
#include "srf_fixtures.h"

#include <math.h>
#include <string.h>

// Turns a SrfSpec into a kernel surface by way of stream bytes, and measures surfaces and curves
// for the tests. GridSpec fills a spec from breakpoints and a point callback, SurfaceFieldBytes
// writes its fields in stream order, SurfaceBytes puts the class name in front, and ReadSurface
// gives the result to the reader. The counts nu and nv must agree with the knot runs and the
// number of points. ImageError builds on DistToCurve, which it calls for each sampled point.
std::vector<std::pair<int, double>> ClampedRuns(int m, const std::vector<double> &breaks,
                                                int mult) {
  std::vector<std::pair<int, double>> runs;
  for (size_t k = 0; k < breaks.size(); k++) {
    // Degree 3 over {0, 1, 2} with mult 1 gives the runs (3, 0), (1, 1), (3, 2).
    const bool end = k == 0 || k + 1 == breaks.size();
    runs.push_back({end ? m : mult, breaks[k]});
  }
  return runs;
}

SrfSpec GridSpec(int dim, int mu, int mv, const std::vector<double> &ubreaks,
                 const std::vector<double> &vbreaks,
                 const std::function<std::vector<double>(int, int)> &point, int rat, int umult,
                 int vmult) {
  SrfSpec s;
  s.dim = dim;
  s.mu = mu;
  s.mv = mv;
  // Interior knots counted with multiplicity, plus one: {0, 1, 2, 3} with umult 1 gives nu = 3, so
  // a cubic has 6 points per row. At least two breakpoints are needed.
  s.nu = (int)(ubreaks.size() - 2) * umult + 1;
  s.nv = (int)(vbreaks.size() - 2) * vmult + 1;
  s.ratu = s.ratv = rat;
  s.uk = ClampedRuns(mu, ubreaks, umult);
  s.vk = ClampedRuns(mv, vbreaks, vmult);
  for (int j = 0; j < s.nv + mv; j++)
    for (int i = 0; i < s.nu + mu; i++) {
      const std::vector<double> p = point(i, j);
      s.pts.insert(s.pts.end(), p.begin(), p.end());
    }
  return s;
}

Bytes SurfaceFieldBytes(const SrfSpec &s) {
  return StreamOf([&](FILE *f) {
    const int fields[12] = {s.dim, s.formu, s.formv, s.stype, s.mu,    s.mv,
                            s.nu,  s.nv,    s.ratu,  s.ratv,  s.poleu, s.polev};
    for (int x : fields)
      if (ag_write_int(x, f)) return -1;
    // All u runs go out before the first v run, each as its multiplicity and then its value.
    for (const auto *runs : {&s.uk, &s.vk})
      for (const auto &r : *runs)
        if (ag_write_int(r.first, f) || ag_write_dbl(r.second, f)) return -1;
    for (double x : s.pts)
      if (ag_write_dbl(x, f)) return -1;
    if (s.box.empty()) return ag_write_int(0, f);
    if (ag_write_int(s.dim, f)) return -1;
    for (double x : s.box)
      if (ag_write_dbl(x, f)) return -1;
    return 0;
  });
}

Bytes SurfaceBytes(const SrfSpec &spec) {
  static const char kName[] = "AG_SURFACE";
  // sizeof counts the terminating zero, which is the byte that ends the name in the stream.
  Bytes bytes(kName, kName + sizeof kName);
  const Bytes fields = SurfaceFieldBytes(spec);
  bytes.insert(bytes.end(), fields.begin(), fields.end());
  return bytes;
}

SrfPtr ReadSurface(const SrfSpec &spec) {
  ObPtr ob = ReadStream(SurfaceBytes(spec));
  // On a wrong record type ob still owns the object and frees it on return; release below passes
  // ownership to the SrfPtr.
  if (!ob || ob->rec != AG_ID_SURFACE) return nullptr;
  return SrfPtr(static_cast<AG_SURFACE *>(ob.release()));
}

SrfSpec CubicPatchSpec() {
  return GridSpec(3, 3, 3, {0, 1}, {0, 1}, [](int i, int j) {
    // i (i - 1) / 6 gives 0, 0, 1/3, 1, the cubic Bezier coefficients of u^2.
    return std::vector<double>{i / 3.0, j / 3.0, i * (i - 1) / 6.0 * (j / 3.0)};
  });
}

SrfSpec SheetSpec(int rat) {
  SrfSpec s;
  s.mu = 3;
  s.mv = 2;
  s.uk = {{3, 0.0}, {1, 0.5}, {2, 1.25}, {3, 2.0}};
  s.vk = {{2, 0.0}, {1, 1.0}, {2, 3.0}};
  // The interior multiplicities 1 + 2, plus one; with nv = 2 the net has 7 columns and 4 rows.
  s.nu = 4;
  s.nv = 2;
  s.ratu = s.ratv = rat;
  static const double weights[3] = {0.5, 1.0, 2.0};
  for (int j = 0; j < s.nv + s.mv; j++)
    for (int i = 0; i < s.nu + s.mu; i++) {
      s.pts.push_back(i + 0.2 * sin(3.0 * j));
      s.pts.push_back(j - 0.1 * i * i);
      s.pts.push_back(0.3 * cos(i + 2.0 * j));
      if (rat) s.pts.push_back(weights[(i + 2 * j) % 3]);
    }
  return s;
}

static int distinct(const AG_SURFACE *s, bool along_u) {
  const AG_SNODE *x = s->node0;
  while (along_u ? x->uprev : x->vprev) x = along_u ? x->uprev : x->vprev;
  int count = 0;
  const double *last = nullptr;
  for (; x; x = along_u ? x->unext : x->vnext) {
    const double *t = along_u ? x->u : x->v;
    // Knots are told apart by address: the lines of a multiple knot share one double, while equal
    // values in two doubles count twice.
    if (t != last) count++;
    last = t;
  }
  return count;
}

int DistinctKnotsU(const AG_SURFACE *s) { return distinct(s, true); }
int DistinctKnotsV(const AG_SURFACE *s) { return distinct(s, false); }

/* Distance from Q to the 3D curve: a dense scan refined by Newton. */
double DistToCurve(AG_OB *crv, double t0, double t1, const double *Q, int n, double *t_at) {
  double best = 1e300, tb = t0, X[3], D1[3], D2[3];
  for (int i = 0; i <= n; i++) {
    const double t = t0 + (t1 - t0) * i / n;
    ag_eval1_0(t, crv, X);
    const double d = ag_v_dist(X, Q, 3);
    if (d < best) best = d, tb = t;
  }
  const double scan_t = tb;
  for (int k = 0; k < 8; k++) {
    ag_eval1_2(tb, crv, X, D1, D2);
    double R[3];
    ag_v_sub(X, Q, R, 3);
    // g and h are the first and second derivatives of half the squared distance from Q, so g / h
    // is the Newton step towards a stationary point.
    const double g = ag_v_dot(R, D1, 3), h = ag_v_dot(D1, D1, 3) + ag_v_dot(R, D2, 3);
    // Without positive curvature the step could head for a maximum or divide by zero, so the
    // current parameter stays.
    if (h <= 0) break;
    tb = ag_clamp(tb - g / h, t0, t1);
  }
  ag_eval1_0(tb, crv, X);
  const double d = ag_v_dist(X, Q, 3);
  // Newton may end farther away than the scan did; then the scan's parameter is the one reported,
  // matching the smaller distance returned.
  if (t_at) *t_at = d <= best ? tb : scan_t;
  return fmin(best, d);
}

/* The largest distance of S(c(s)) from the 3D curve at dense s. */
double ImageError(AG_SURFACE *srf, AG_SPLINE *pc, AG_OB *crv, double t0, double t1) {
  double d[2], worst = 0.0;
  ag_bs_domain(pc, d);
  // The measure is one way: it shows image points off the curve, not stretches of the curve that
  // the image misses.
  for (int i = 0; i <= 200; i++) {
    double uv[2], S[3];
    ag_eval1_0(d[0] + (d[1] - d[0]) * i / 200.0, pc, uv);
    ag_eval_srf_pt(uv[0], uv[1], srf, S);
    worst = fmax(worst, DistToCurve(crv, t0, t1, S));
  }
  return worst;
}
