// gi_patch_fit.cpp: the patch fitting engine shared by patch, corner and
// ffc: points and normals sampled from curves and trimmed edges, a (u, v)
// for every sample (from a plane through them or from a starting
// surface), a flat bicubic starting patch over the widened parameter
// rectangle, and the kernel's fitter that deforms it through the samples.
// Also the engine's parameter set with its menu and debug switches.  The
// fitter's numerics are the kernel's; this file fixes what it is given.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_invert.h"
#include "ag/ag_srf_make.h"
#include "ag/ag_topo.h"
#include "gi/gi_frame.h"
#include "gi/gi_patch.h"
#include "gi/gi_services.h"

// Turns curves and trimmed edges into one fitted surface. GI_FitPatch drives the stages in a fixed
// order: lengths share out the samples, the sampled points get (u, v) values, the normals copy
// theirs from the points, and the spread of those values sizes the patch that the kernel deforms.
// The stages share one GiPatchSamples, whose counts F, G, X and Y tell how far its arrays are
// filled, so each stage depends on the ones before it. The settings live in g_PatchParameters,
// which the menu and switch commands change in place and GI_FitPatch copies on entry.
const PatchParameters GI_PATCH_DEFAULTS = {80, 6, 6, 0, 1, 1.0, 1.0, 0.001, 0.0, 0.0001, 1, 1};
PatchParameters g_PatchParameters = GI_PATCH_DEFAULTS;

// The running maximum of the lengths starts here, so that an object of
// any length beats it.
static const double LENGTH_FLOOR = 1e-300;
// The widening of the parameter rectangle at each end, in its widths.
static const double RECT_MARGIN = 0.1;
static const double RECT_START = 1e300;

double GI_PatchDistanceTolerance(void) {
  double d = AG_TOL_DIST;
  ag_tol_dist(&d);
  return d;
}

int32_t GI_PointsNear(const double a[3], const double b[3], double tol) {
  for (int k = 0; k < 3; k++)
    if (!(fabs(a[k] - b[k]) < tol)) return 0;
  return 1;
}

// The 3-D curve of a curve, spline or trimmed edge; null for other
// objects.
static AG_OB *SpaceCurve(AG_OB *ob) {
  if (!ob) return NULL;
  const int type = ag_type(ob);
  if (type == AG_ID_CURVE || type == AG_ID_SPLINE) return ob;
  if (type == AG_ID_TEDGE) return ag_te_edge((AG_TEDGE *)ob);
  return NULL;
}

static double SpaceLength(AG_OB *c) {
  if (!c) return 0.0;
  if (ag_type(c) == AG_ID_SPLINE) return ag_leng_bs_tol((AG_SPLINE *)c, GI_PATCH_LENGTH_TOL, NULL);
  return ag_leng_crv_tol((AG_CURVE *)c, GI_PATCH_LENGTH_TOL, NULL);
}

// Measures each object and sets D to the unit direction from start to end of the longest; among
// equals the first wins. An object without a 3-D curve gets length 0 and so no samples later. The
// lengths are already filled when -1 is returned for want of a direction.
int32_t GI_PatchCurveLengths(int32_t k, AG_OB **objects, double *lengths, double D[3]) {
  if (k < 1 || !objects || !lengths || !D) return -1;
  double longest = LENGTH_FLOOR;
  AG_OB *best = NULL;
  for (int32_t i = 0; i < k; i++) {
    AG_OB *c = SpaceCurve(objects[i]);
    lengths[i] = SpaceLength(c);
    if (lengths[i] > longest) {
      longest = lengths[i];
      best = c;
    }
  }
  double dom[2], S[3], E[3];
  if (!best || ag_domain(best, dom) < 0 || ag_eval1_0(dom[0], best, S) < 0 ||
      ag_eval1_0(dom[1], best, E) < 0)
    return -1;
  // A closed curve runs from its start to its middle.
  if (AF_PointsCoincide(3, S, E, GI_PATCH_CORNER_TOL) &&
      ag_eval1_0(0.5 * (dom[0] + dom[1]), best, E) < 0)
    return -1;
  // For a circle that starts at (1,0,0) with its middle at (-1,0,0), the difference is (-2,0,0)
  // and D becomes (-1,0,0).
  for (int j = 0; j < 3; j++) D[j] = E[j] - S[j];
  const double len = sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
  if (!(len > 0.0)) return -1;
  for (int j = 0; j < 3; j++) D[j] /= len;
  return 0;
}

// The parameter of sample j of n over [t0, t1]: t0 and then repeated
// steps, the last exactly t1; the only sample of one lies at t1.
static double SampleParam(int32_t j, int32_t n, double t0, double t1, double *t) {
  // Tested first, since a single sample would make n - 1 zero in the step below.
  if (n == 1 || j == n - 1) return t1;
  if (j == 0) {
    *t = t0;
    return t0;
  }
  *t += (t1 - t0) / (n - 1);
  return *t;
}

// The samples of one object: n = l / L x N, truncated.
static int32_t SampleCount(double l, double L, int32_t N) {
  if (!(L > 0.0) || !(l > 0.0)) return 0;
  // Three objects of equal length with N = 80 come to 26.67 each, cut to 26, so 78 samples in all.
  // Truncating keeps the sum within N, the size of the arrays. An object too short for one whole
  // sample gets none.
  const double n = l / L * N;
  return n >= N ? N : (int32_t)n;
}

// The index of a sample's point: fit point i as i, exact point i as
// -(i + 1).
static int32_t FitSource(int32_t i) { return i; }
static int32_t ExactSource(int32_t i) { return -(i + 1); }

// Samples through the p-curve, so that a point and its normal come from the same (u, v) of the
// edge's face. Inner samples go to the fit arrays; the first and last go to the exact arrays as
// far as the two switches ask. An edge without a face, surface or p-curve adds nothing.
static void SampleEdge(AG_TEDGE *te, int32_t n, int32_t N, int32_t exP, int32_t exN,
                       GiPatchSamples *s) {
  AG_FACE *face = ag_te_face(te);
  AG_CURVE *pc = te->pedge;
  double dom[2];
  if (!face || !face->srf || !pc || ag_domain(pc, dom) < 0) return;
  double t = dom[0];
  for (int32_t j = 0; j < n && s->F < N; j++) {
    const double tj = SampleParam(j, n, dom[0], dom[1], &t);
    double uv[3] = {0, 0, 0}, P[3], Nrm[3];
    if (ag_eval1_0(tj, pc, uv) < 0 || ag_eval2_pt_nrm(uv[0], uv[1], face->srf, 1, P, Nrm) < 0) continue;
    const int32_t end = j == 0 || j == n - 1;
    if ((!exP && !exN) || !end) {
      memcpy(s->fitP[s->F], P, sizeof P);
      memcpy(s->fitN[s->G], Nrm, sizeof Nrm);
      // Both counters step here together, so the normal's source is the slot its point has just
      // taken.
      s->fitNSrc[s->G++] = FitSource(s->F++);
      continue;
    }
    int32_t known = 0;
    // Edges that meet share a corner, and the first one sampled keeps it; the second drops its
    // point and its normal. Only exact points are compared, so with exactPoints off nothing is
    // dropped.
    for (int32_t x = 0; x < s->X && !known; x++) known = GI_PointsNear(P, s->exactP[x], GI_PATCH_CORNER_TOL);
    if (known) continue;
    // The switches are independent, so the point and the normal of one end can land in different
    // sets. src remembers where the point went: the third exact point, index 2, is noted as -3.
    int32_t src;
    if (exP) {
      memcpy(s->exactP[s->X], P, sizeof P);
      src = ExactSource(s->X++);
    } else {
      memcpy(s->fitP[s->F], P, sizeof P);
      src = FitSource(s->F++);
    }
    if (exN) {
      memcpy(s->exactN[s->Y], Nrm, sizeof Nrm);
      s->exactNSrc[s->Y++] = src;
    } else {
      memcpy(s->fitN[s->G], Nrm, sizeof Nrm);
      s->fitNSrc[s->G++] = src;
    }
  }
}

// Curves have no face here and give points without normals. A sample that fails to evaluate leaves
// F where it is, and its slot is used again.
static void SampleCurve(AG_OB *c, int32_t n, int32_t N, GiPatchSamples *s) {
  double dom[2];
  if (ag_domain(c, dom) < 0) return;
  double t = dom[0];
  for (int32_t j = 0; j < n && s->F < N; j++) {
    const double tj = SampleParam(j, n, dom[0], dom[1], &t);
    if (ag_eval1_0(tj, c, s->fitP[s->F]) >= 0) s->F++;
  }
}

// The two passes put the samples of edges ahead of those of curves, whatever the order of the
// objects. lengths must run parallel to objects, as GI_PatchCurveLengths fills it.
int32_t GI_SamplePatchCurves(int32_t n, int32_t exactPoints, int32_t exactNormals, int32_t k,
                             AG_OB **objects, const double *lengths, GiPatchSamples *s) {
  if (!s || !objects || !lengths || k < 0 || n < 0 || n > s->capacity) return -1;
  s->F = s->G = s->X = s->Y = 0;
  double L = 0.0;
  for (int32_t i = 0; i < k; i++) L += lengths[i];
  for (int32_t i = 0; i < k; i++)
    if (objects[i] && ag_type(objects[i]) == AG_ID_TEDGE)
      SampleEdge((AG_TEDGE *)objects[i], SampleCount(lengths[i], L, n), n, exactPoints, exactNormals, s);
  for (int32_t i = 0; i < k; i++)
    if (objects[i] && ag_type(objects[i]) != AG_ID_TEDGE && SpaceCurve(objects[i]))
      SampleCurve(objects[i], SampleCount(lengths[i], L, n), n, s);
  return 0;
}

// Takes the mean of the points as the origin of (u, v) and D as the direction of u. The plane is
// fitted to the fit points alone, while the mean counts the exact points too.
int32_t GI_ParamsFromPlane(GiPatchSamples *s, const double D[3]) {
  if (!s || !D || s->F + s->X < 1) return -1;
  double M[3] = {0, 0, 0};
  for (int32_t i = 0; i < s->F; i++)
    for (int k = 0; k < 3; k++) M[k] += s->fitP[i][k];
  for (int32_t i = 0; i < s->X; i++)
    for (int k = 0; k < 3; k++) M[k] += s->exactP[i][k];
  for (int k = 0; k < 3; k++) M[k] /= (s->F + s->X);
  double eq[4] = {0, 0, 0, 0};
  const int rc = AF_FitPlaneToPoints(3, 0, s->F, 3, &s->fitP[0][0], eq);
  if (rc != 0 && rc != 1) return -1;
  const double a = eq[0], b = eq[1], c = eq[2], d = eq[3];
  const double len = sqrt(a * a + b * b + c * c);
  if (!(len > 0.0) || !isfinite(len)) return -1;
  // What the plane equation leaves over at the mean, negated. For the plane z = 2, eq is (0, 0, 1,
  // -2); a mean at z = 2.5 gives r = -0.5, which brings it down to z = 2.
  const double r = -(a * M[0] + b * M[1] + c * M[2] + d);
  if (fabs(a) > fabs(b) && fabs(a) > fabs(c)) M[0] += r / a;
  else if (fabs(b) > fabs(a) && fabs(b) > fabs(c)) M[1] += r / b;
  else M[2] += r / c;
  const double W[3] = {a / len, b / len, c / len};
  // V is W x D, and U = V x W is then the part of D that lies in the plane. The two are
  // perpendicular and equally long, so u and v have one scale; for D already in the plane they are
  // unit vectors.
  const double V[3] = {W[1] * D[2] - W[2] * D[1], W[2] * D[0] - W[0] * D[2], W[0] * D[1] - W[1] * D[0]};
  const double U[3] = {V[1] * W[2] - V[2] * W[1], V[2] * W[0] - V[0] * W[2], V[0] * W[1] - V[1] * W[0]};
  for (int32_t i = 0; i < s->F + s->X; i++) {
    const double *p = i < s->F ? s->fitP[i] : s->exactP[i - s->F];
    double *uv = i < s->F ? s->fitUV[i] : s->exactUV[i - s->F];
    const double q[3] = {p[0] - M[0], p[1] - M[1], p[2] - M[2]};
    uv[0] = q[0] * U[0] + q[1] * U[1] + q[2] * U[2];
    uv[1] = q[0] * V[0] + q[1] * V[1] + q[2] * V[2];
  }
  return 0;
}

// The rectangle is the range of the given parameters, widened by a tenth at each end: u from 0 to
// 10 gives -1 to 11. The samples thus lie inside the patch, which leaves surface beyond them to
// trim away.
AG_SURFACE *GI_PatchStartSurface(int32_t n, const double (*uv)[2], int32_t spansU, int32_t spansV) {
  double umin = RECT_START, umax = -RECT_START, vmin = RECT_START, vmax = -RECT_START;
  for (int32_t i = 0; uv && i < n; i++) {
    umin = fmin(umin, uv[i][0]);
    umax = fmax(umax, uv[i][0]);
    vmin = fmin(vmin, uv[i][1]);
    vmax = fmax(vmax, uv[i][1]);
  }
  const double wu = umax - umin, wv = vmax - vmin;
  return ag_fit_patch_init_srf(spansU, spansV, umin - RECT_MARGIN * wu, umax + RECT_MARGIN * wu,
                               vmin - RECT_MARGIN * wv, vmax + RECT_MARGIN * wv);
}

// ---- Work arrays ----

static void FreeSamples(GiPatchSamples *s) {
  free(s->fitP);
  free(s->fitN);
  free(s->fitUV);
  free(s->fitNUV);
  free(s->fitNSrc);
  free(s->exactP);
  free(s->exactN);
  free(s->exactUV);
  free(s->exactNUV);
  free(s->exactNSrc);
  memset(s, 0, sizeof *s);
}

// N entries of every array; the exact ones only for objects to sample.
static int32_t AllocSamples(GiPatchSamples *s, int32_t N, int32_t k) {
  // Cleared first, so that FreeSamples can run after some of the allocations have failed: free
  // ignores the pointers still null.
  memset(s, 0, sizeof *s);
  const size_t n = N > 0 ? (size_t)N : 1;
  s->capacity = N;
  s->fitP = (double(*)[3])calloc(n, sizeof *s->fitP);
  s->fitN = (double(*)[3])calloc(n, sizeof *s->fitN);
  s->fitUV = (double(*)[2])calloc(n, sizeof *s->fitUV);
  s->fitNUV = (double(*)[2])calloc(n, sizeof *s->fitNUV);
  s->fitNSrc = (int32_t *)calloc(n, sizeof *s->fitNSrc);
  int32_t ok = s->fitP && s->fitN && s->fitUV && s->fitNUV && s->fitNSrc;
  if (k != 0) {
    s->exactP = (double(*)[3])calloc(n, sizeof *s->exactP);
    s->exactN = (double(*)[3])calloc(n, sizeof *s->exactN);
    s->exactUV = (double(*)[2])calloc(n, sizeof *s->exactUV);
    s->exactNUV = (double(*)[2])calloc(n, sizeof *s->exactNUV);
    s->exactNSrc = (int32_t *)calloc(n, sizeof *s->exactNSrc);
    ok = ok && s->exactP && s->exactN && s->exactUV && s->exactNUV && s->exactNSrc;
  }
  if (!ok) {
    FreeSamples(s);
    return -1;
  }
  return 0;
}

// Each normal takes the parameter of the point sampled with it.
static void NormalParams(GiPatchSamples *s) {
  for (int32_t i = 0; i < s->G; i++) {
    const int32_t src = s->fitNSrc[i];
    // -src - 1 undoes ExactSource: -3 gives exact point 2. The points' own (u, v) must be set
    // before this runs.
    memcpy(s->fitNUV[i], src >= 0 ? s->fitUV[src] : s->exactUV[-src - 1], sizeof s->fitNUV[i]);
  }
  for (int32_t i = 0; i < s->Y; i++) {
    const int32_t src = s->exactNSrc[i];
    memcpy(s->exactNUV[i], src >= 0 ? s->fitUV[src] : s->exactUV[-src - 1], sizeof s->exactNUV[i]);
  }
}

// A surface passed in *srf serves for parameters only, and *srf then receives a new one. When the
// fitter itself fails, its code is returned and *srf still holds the new surface, which the caller
// must delete.
int32_t GI_FitPatch(AG_SURFACE **srf, int32_t k, AG_OB **objects) {
  if (!srf) return -1;
  const PatchParameters pp = g_PatchParameters;
  const int32_t N = pp.totalPoints;
  GiPatchSamples s;
  if (k < 0 || !objects || N < 1 || AllocSamples(&s, N, k) != 0) return -1;
  double *lengths = (double *)calloc(k > 0 ? (size_t)k : 1, sizeof *lengths);
  double D[3] = {1, 0, 0};
  if (!lengths) {
    FreeSamples(&s);
    return -1;
  }
  GI_PatchCurveLengths(k, objects, lengths, D);
  GI_SamplePatchCurves(N, pp.exactPoints, pp.exactNormals, k, objects, lengths, &s);
  free(lengths);
  if (pp.showPoints) {
    for (int32_t i = 0; i < s.F; i++) GI_ShowDebugPoint(2, s.fitP[i]);
    for (int32_t i = 0; i < s.X; i++) GI_ShowDebugPoint(3, s.exactP[i]);
  }
  GI_Printf("Sampled %d fit points, %d fit normals, %d exact points, %d exact normals.\n", s.F, s.G,
            s.X, s.Y);
  int32_t params = 0;
  if (!*srf) {
    params = GI_ParamsFromPlane(&s, D);
  } else {
    for (int32_t i = 0; i < s.F; i++) ag_pt_srf_param(*srf, s.fitP[i], 0, s.fitUV[i]);
    for (int32_t i = 0; i < s.X; i++) ag_pt_srf_param(*srf, s.exactP[i], 0, s.exactUV[i]);
  }
  NormalParams(&s);
  // The starting surface passed in only gave the parameters.
  *srf = params == 0 ? GI_PatchStartSurface(s.F, s.fitUV, pp.spansU, pp.spansV) : NULL;
  if (!*srf) {
    FreeSamples(&s);
    return -1;
  }
  const int fixed[4] = {0, 0, 0, 0};
  // A weight of 0 takes the whole set out of the fit by passing a count of 0. The exact samples
  // are passed whatever the weights are.
  const int32_t np = pp.pointWeight > 0.0 ? s.F : 0;
  const int32_t nn = pp.normalWeight > 0.0 ? s.G : 0;
  const int32_t rc = mbk_srf_fit_points_and_normals(
      *srf, fixed, np, &s.fitUV[0][0], &s.fitP[0][0], s.X, s.exactUV ? &s.exactUV[0][0] : NULL,
      s.exactP ? &s.exactP[0][0] : NULL, nn, &s.fitNUV[0][0], &s.fitN[0][0], s.Y,
      s.exactNUV ? &s.exactNUV[0][0] : NULL, s.exactN ? &s.exactN[0][0] : NULL, pp.tension,
      pp.rigidity, pp.antiTwist, pp.pointWeight, pp.normalWeight);
  GI_Printf("mbk_srf_fit_points_and_normals returned %d", rc);
  FreeSamples(&s);
  return rc;
}

// ---- The parameter menu ----

static int32_t AskReal(const char *prompt, int32_t lowMode, double low, double high, double *value) {
  // The prompt works on a copy, so a cancelled one leaves the setting as it was.
  double v = *value;
  const int32_t r = GI_GetNumber(prompt, lowMode, low, GI_BOUND_INCLUSIVE, high, 0, 0, 1, &v);
  if (r == GI_OK) *value = v;
  return r;
}

static int32_t AskCount(const char *prompt, int32_t low, int32_t high, int32_t *value) {
  double v = *value;
  const int32_t r = GI_GetNumber(prompt, GI_BOUND_INCLUSIVE, low, GI_BOUND_INCLUSIVE, high, 1, 1, 1, &v);
  // The number comes back as a double; rounding and not truncating makes 5.9999 a 6.
  if (r == GI_OK) *value = (int32_t)lround(v);
  return r;
}

static int32_t AskSwitch(const char *question, int32_t *value) {
  int32_t v = *value;
  const int32_t r = GI_AskYesNo(question, 1, &v);
  if (r == GI_OK) *value = v;
  return r;
}

void GI_SetPatchSpans(void) {
  PatchParameters &p = g_PatchParameters;
  AskCount("Surface Spans in u", 1, GI_PATCH_SPANS_MAX, &p.spansU);
  // Asked also when the u prompt was cancelled.
  AskCount("Surface Spans in v", 1, GI_PATCH_SPANS_MAX, &p.spansV);
}

int32_t GI_PatchParameterMenu(void) {
  static const char *const words[] = {"Tension",      "Rigidity",     "Antitwist",   "pointWeight",
                                      "Normalweight", "eXactcorners", "totalPoints", "Surfacespans"};
  PatchParameters &p = g_PatchParameters;
  // The values are shown afresh after each change. Only leaving the word choice ends the menu; a
  // cancelled value prompt comes back to the list.
  for (;;) {
    GI_Printf("%s", "");
    GI_Printf("Tension:       %.5lf", p.tension);
    GI_Printf("Rigidity:      %.5lf", p.rigidity);
    GI_Printf("AntiTwist:     %.5lf", p.antiTwist);
    GI_Printf("Point weight:  %.5lf", p.pointWeight);
    GI_Printf("Normal weight: %.5lf", p.normalWeight);
    GI_Printf("Exact corners: %s", p.exactPoints ? "On" : "Off");
    GI_Printf("Total points:  %d", p.totalPoints);
    GI_Printf("Surface spans: %d x %d", p.spansU, p.spansV);
    int32_t index = 0;
    // The 8 and the case numbers below follow the order of words, so a new word means changing all
    // three.
    const int32_t r = GI_ChooseWord("Parameter to change", 8, words, -1, &index);
    if (r != GI_OK) return r;
    int32_t last = GI_OK;
    switch (index) {
      case 0: last = AskReal("Tension", GI_BOUND_NONE, 0.0, GI_PATCH_WEIGHT_MAX, &p.tension); break;
      case 1: last = AskReal("Rigidity", GI_BOUND_NONE, 0.0, GI_PATCH_WEIGHT_MAX, &p.rigidity); break;
      case 2: last = AskReal("Antitwist", GI_BOUND_NONE, 0.0, GI_PATCH_WEIGHT_MAX, &p.antiTwist); break;
      case 3:
        last = AskReal("Fitted point weight", GI_BOUND_INCLUSIVE, 0.0, GI_PATCH_WEIGHT_MAX, &p.pointWeight);
        break;
      case 4:
        last = AskReal("Fitted normal weight", GI_BOUND_INCLUSIVE, 0.0, GI_PATCH_WEIGHT_MAX, &p.normalWeight);
        break;
      case 5: {
        int32_t on = p.exactPoints;
        last = AskSwitch("Use exact corners?", &on);
        // One answer sets both switches, whereas the separate commands below set one each.
        if (last == GI_OK) p.exactPoints = p.exactNormals = on;
        break;
      }
      case 6: last = AskCount("Total points", GI_PATCH_POINTS_MIN, GI_PATCH_POINTS_MAX, &p.totalPoints); break;
      default: GI_SetPatchSpans(); break;
    }
    (void)last;
  }
}

// ---- Debug switches ----

static int32_t ToggleCommand(const char *question, int32_t *value) {
  GI_BeginAction();
  AskSwitch(question, value);
  GI_EndAction();
  return 1;
}

int32_t GI_ShowpointsCommand(void) { return ToggleCommand("Display sampled points?", &g_PatchParameters.showPoints); }
int32_t GI_AutotrimCommand(void) { return ToggleCommand("Trim automatically?", &g_PatchParameters.autoTrim); }
int32_t GI_ExpointsCommand(void) { return ToggleCommand("Use exact points?", &g_PatchParameters.exactPoints); }

// Exact normals can be switched here only while exact points are on; otherwise the message is
// shown and the setting stays as it is.
int32_t GI_ExnormalsCommand(void) {
  if (g_PatchParameters.exactPoints) return ToggleCommand("Use exact normals?", &g_PatchParameters.exactNormals);
  GI_BeginAction();
  GI_Printf("%s", "\nExact points must be enabled first\n");
  GI_EndAction();
  return 1;
}
