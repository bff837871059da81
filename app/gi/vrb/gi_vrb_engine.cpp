// gi_vrb_engine.cpp: the variable-radius blend engine.  Two half tubes of
// the varying radius about the guide curve on surface A (each the chord
// carrier of a tube of one arc span), their meeting curves with surfaces A
// and B as the rails, cut to their common range, and the blend surface
// between the rails, closed on itself around a closed edge and checked
// before it is handed out; the frame and angles at the curve's ends that
// choose the tubes' start angles.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "af_ag/af_ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_srf.h"
#include "ag/ag_xcs.h"
#include "ag/ag_xres.h"
#include "ag/ag_xss.h"
#include "gi/gi_blend.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_vrb_internal.h"

const char *const GI_VRB_STAGE_TUBE_A = "tube A";
const char *const GI_VRB_STAGE_TUBE_B = "tube B";
const char *const GI_VRB_STAGE_HALF_TUBES = "half tubes";
const char *const GI_VRB_STAGE_RAIL_A = "rail A";
const char *const GI_VRB_STAGE_RAIL_B = "rail B";
const char *const GI_VRB_STAGE_SURFACE = "surface";
const char *const GI_VRB_STAGE_EXTEND = "extend rails";
const char *const GI_VRB_STAGE_TRIM = "trim rails";
const char *const GI_VRB_STAGE_RAIL_ENDS = "rail ends";
const char *const GI_VRB_STAGE_SWEEP = "sweep";
const char *const GI_VRB_STAGE_CHECK = "check";

// The angle range at which the kernel gives a tube two arc spans.
static constexpr double GI_VRB_TUBE_TWO_SPANS = 3.142592653589793;
// Samples per station interval along a rail-side boundary of a check.
static const int32_t GI_VRB_CHECK_SAMPLES = 4;
// The most stations a half tube's carrier is given while it strays.
static const int32_t GI_VRB_MAX_STATIONS = 193;
// The tolerance and fit depth of a rail carried into 3-D for the model.
static const double GI_VRB_RAIL_FIT_TOL = 0.001;
static const int GI_VRB_RAIL_FIT_DEPTH = 8;

void GI_VrbPrintFailure(const char *stage) {
  if (stage) GI_Printf("Variable radius blend failed in the %s stage.", stage);
}

void GI_VrbCommandTolerances(double *smallTol, double *tol, double *angleTol) {
  double s = AG_TOL_SMALL, d = AG_TOL_DIST, a = AG_TOL_ANGLE_START;
  ag_tol_small(&s);
  ag_tol_dist(&d);
  ag_tol_angle(&a);
  if (smallTol) *smallTol = s;
  if (tol) *tol = 0.5 * d;
  if (angleTol) *angleTol = 0.5 * a * GI_VRB_DEG;
}

AG_SPLINE *GI_VrbOneSpline(AG_OB *curve) {
  if (!curve) return NULL;
  if (ag_type(curve) == AG_ID_SPLINE) return ag_bs_copy((AG_SPLINE *)curve, NULL, NULL);
  if (ag_type(curve) != AG_ID_CURVE) return NULL;
  AG_CURVE *c = (AG_CURVE *)curve;
  if (!c->bs0) return NULL;
  return c->nbs == 1 ? ag_bs_copy(c->bs0, NULL, NULL) : ag_crv_to_bs(c);
}

void GI_VrbDomain(const AG_SPLINE *bs, double *t0, double *t1) {
  *t0 = bs && bs->node0 ? *bs->node0->t : 0.0;
  *t1 = bs && bs->noden ? *bs->noden->t : 0.0;
}

// ---- Counts ----

int32_t GI_VrbArcDivisions(double largestRadius, double tol) {
  double q = -1.0;
  if (!(largestRadius < 2.220446049250313e-16)) q = 1.0 - tol / largestRadius;
  if (!(q >= -1.0)) q = -1.0;
  if (q > 1.0) q = 1.0;
  const double half = acos(q);
  double m = half > 0 ? ceil(AG_PI / (2.0 * half)) : 10.0;
  if (!(m >= 3)) m = 3;
  if (m > 10) m = 10;
  return (int32_t)m;
}

// The distinct knot values of the spline's domain.
static int32_t DistinctKnots(const AG_SPLINE *bs) {
  if (!bs || !bs->node0) return 0;
  int32_t n = 0;
  double last = 0;
  for (AG_CNODE *c = bs->node0; c; c = c->next) {
    if (n == 0 || *c->t != last) n++;
    last = *c->t;
    if (c == bs->noden) break;
  }
  return n;
}

int32_t GI_VrbStationCount(AG_SPLINE *curveA, AG_SPLINE *radius, AG_SURFACE *srfA, AG_SURFACE *srfB) {
  int32_t n = 0;
  if (curveA) n += curveA->m + DistinctKnots(curveA) + 1;
  if (radius) n += radius->m + DistinctKnots(radius);
  AG_SURFACE *srfs[2] = {srfA, srfB};
  for (AG_SURFACE *s : srfs) {
    if (!s) continue;
    const int32_t u = s->mu + ag_srf_nkn_u(s), v = s->mv + ag_srf_nkn_v(s);
    if (u > n) n = u;
    if (v > n) n = v;
  }
  if (n < 5) n = 5;
  if (n > 25) n = 25;
  return n;
}

// ---- Rails ----

static double Dist3(const double *a, const double *b);
// Newton's steps a meeting point may take, and the gap that settles it.
static const int GI_VRB_MEET_STEPS = 30;
static const double GI_VRB_MEET_TOL = 1e-11;
// The stations a followed rail starts with.
static const int32_t GI_VRB_FOLLOW_STATIONS = 9;
// The share of tol by which a followed rail may stray from the meeting
// points halfway between its stations: on the tube itself, and on the
// half tube (its carrier, itself within tol of the tube).
static const double GI_VRB_TUBE_RAIL_FIT = 1e-3;
static const double GI_VRB_HALF_TUBE_RAIL_FIT = 0.25;

// The first coordinate of the 2-D spline at t.
static double FirstCoordAt(AG_SPLINE *bs, double t) {
  double P[3] = {0, 0, 0};
  if (ag_eval1_0(t, bs, P) < 0) return t;
  return P[0];
}

// One row across a tube at u: the half tube's carrier, or the tube itself
// by its frame there (exact, and one frame serves every point of the row).
struct TubeRow {
  AG_SURFACE *half;  // the carrier, when not null
  double u;
  double C[3], B[3], N[3];
};

static bool RowAt(AG_SURFACE *half, AG_SURFACE *tube, double u, TubeRow *row) {
  row->half = tube ? NULL : half;
  row->u = u;
  return !tube || ag_tube_frame(tube, u, row->C, row->B, row->N) == 0;
}

// The row's point at w and its derivative across the tube.
static bool RowPoint(const TubeRow &row, double w, double H[3], double Hw[3]) {
  if (row.half) {
    double Hu[3];
    return ag_eval2_1(row.u, w, row.half, H, Hu, Hw) >= 0;
  }
  ag_tube_frame_pt(row.C, row.B, row.N, w, H);
  const double c = cos(w), s = sin(w);
  for (int k = 0; k < 3; k++) Hw[k] = c * row.N[k] - s * row.B[k];
  return true;
}

// Where the row meets the surface: x = (s, t) on the surface and w across
// the tube (hd the tube's domain), by Newton's steps from the given x.
// False when a step fails, leaves the domains or does not settle.
static bool MeetRow(AG_SURFACE *srf, const double sd[4], const TubeRow &row, const double hd[4], double x[3]) {
  const double slack[3] = {1e-9 * (sd[2] - sd[0]), 1e-9 * (sd[3] - sd[1]), 1e-9 * (hd[3] - hd[1])};
  for (int it = 0; it < GI_VRB_MEET_STEPS; it++) {
    double S[3], Ss[3], St[3], H[3], Hw[3];
    if (ag_eval2_1(x[0], x[1], srf, S, Ss, St) < 0 || !RowPoint(row, x[2], H, Hw)) return false;
    const double F[3] = {H[0] - S[0], H[1] - S[1], H[2] - S[2]};
    // Ss ds + St dt - Hw dw = F by Cramer's rule.
    const double nHw[3] = {-Hw[0], -Hw[1], -Hw[2]};
    double c[3];
    GI_BlendCross(St, nHw, c);
    const double det = GI_BlendDot(Ss, c);
    if (!(fabs(det) > 0) || !isfinite(det)) return false;
    double c0[3], c1[3], c2[3];
    GI_BlendCross(St, nHw, c0);
    GI_BlendCross(nHw, Ss, c1);
    GI_BlendCross(Ss, St, c2);
    const double dx[3] = {GI_BlendDot(F, c0) / det, GI_BlendDot(F, c1) / det, GI_BlendDot(F, c2) / det};
    for (int k = 0; k < 3; k++) x[k] += dx[k];
    if (x[0] < sd[0] - slack[0] || x[0] > sd[2] + slack[0] || x[1] < sd[1] - slack[1] || x[1] > sd[3] + slack[1] ||
        x[2] < hd[1] - slack[2] || x[2] > hd[3] + slack[2])
      return false;
    if (sqrt(GI_BlendDot(F, F)) < GI_VRB_MEET_TOL) {
      x[0] = fmin(fmax(x[0], sd[0]), sd[2]);
      x[1] = fmin(fmax(x[1], sd[1]), sd[3]);
      x[2] = fmin(fmax(x[2], hd[1]), hd[3]);
      return true;
    }
  }
  return false;
}

// The rail of the surface and the tube followed row by row across the
// tube's whole length: the meeting point of the rows at stations evenly
// along u, interpolated by a cubic on the stations' u in the surface's
// parameters, with more stations (doubled, up to GI_VRB_MAX_STATIONS)
// while it strays from the meeting points halfway between them by more
// than fit times tol (the last one it may have is kept while it strays by
// no more than the half tube's share of tol); the meeting points halfway
// are the next stations.
// The rows are the tube's own when it is given (the half tube, its
// carrier, then gives the start), else the half tube's.  Null where the
// rows do not all meet the surface, so that the general intersection
// decides.
static AG_SPLINE *FollowedRail(AG_SURFACE *srf, AG_SURFACE *half, AG_SURFACE *tube, double tol, double fit) {
  double sd[4], hd[4];
  if (ag_srf_domain(srf, sd) != 0 || ag_srf_domain(half, hd) != 0 || !(hd[2] > hd[0])) return NULL;
  if (tube) {
    double td[4];
    if (ag_srf_domain(tube, td) != 0 || td[0] != hd[0] || td[2] != hd[2]) return NULL;
  }
  // x = (s, t, w) at each station.
  std::vector<double> x(3 * (size_t)GI_VRB_FOLLOW_STATIONS);
  {
    double P[3], uv[2];
    x[2] = 0.5 * (hd[1] + hd[3]);
    if (ag_eval_srf_pt(hd[0], x[2], half, P) < 0 || ag_pt_srf_param(srf, P, 0, uv) < 0) return NULL;
    x[0] = uv[0];
    x[1] = uv[1];
    TubeRow row;
    if (!RowAt(half, NULL, hd[0], &row) || !MeetRow(srf, sd, row, hd, &x[0])) return NULL;
    if (tube && (!RowAt(half, tube, hd[0], &row) || !MeetRow(srf, sd, row, hd, &x[0]))) return NULL;
  }
  int32_t n = GI_VRB_FOLLOW_STATIONS;
  for (int32_t i = 1; i < n; i++) {
    TubeRow row;
    double *xi = &x[3 * (size_t)i];
    memcpy(xi, xi - 3, 3 * sizeof(double));
    if (!RowAt(half, tube, hd[0] + (hd[2] - hd[0]) * i / (n - 1), &row) || !MeetRow(srf, sd, row, hd, xi))
      return NULL;
  }
  for (;;) {
    std::vector<double> uv(2 * (size_t)n), knot((size_t)n + 4);
    for (int32_t i = 0; i < n; i++) {
      uv[2 * i] = x[3 * (size_t)i];
      uv[2 * i + 1] = x[3 * (size_t)i + 1];
      knot[2 + i] = hd[0] + (hd[2] - hd[0]) * i / (n - 1);
    }
    AF_INTERP_INPUT in;
    memset(&in, 0, sizeof in);
    in.dim = 2;
    in.stride = 2;
    in.count = n;
    in.P = uv.data();
    in.bKnotsAreSet = 1;
    in.method[0] = in.method[1] = 2;
    AF_NURB nurb;
    memset(&nurb, 0, sizeof nurb);
    nurb.knot = knot.data();
    if (AF_InterpolateNurb(&in, &nurb) != 0) {
      free(nurb.cv);
      return NULL;
    }
    // Halfway between the stations, each meeting point from the station
    // before it; they interleave with the stations as the next ones.
    const int32_t next = 2 * n - 1;
    std::vector<double> y(3 * (size_t)next);
    double worst = 0;
    for (int32_t i = 0; i < n; i++) {
      memcpy(&y[6 * (size_t)i], &x[3 * (size_t)i], 3 * sizeof(double));
      if (i + 1 == n) break;
      double *yi = &y[6 * (size_t)i + 3];
      memcpy(yi, &x[3 * (size_t)i], 3 * sizeof(double));
      const double u = hd[0] + (hd[2] - hd[0]) * (i + 0.5) / (n - 1);
      TubeRow row;
      double Q[3], R[3], p[2];
      if (!RowAt(half, tube, u, &row) || !MeetRow(srf, sd, row, hd, yi) || AF_EvNurbPoint(&nurb, 0, u, p) < 0 ||
          ag_eval2_0(p[0], p[1], srf, Q) < 0 || ag_eval2_0(yi[0], yi[1], srf, R) < 0) {
        free(nurb.cv);
        return NULL;
      }
      worst = fmax(worst, Dist3(Q, R));
    }
    // The last carrier it may have is taken while it keeps to the half
    // tube's share of tol.
    const bool last = next > GI_VRB_MAX_STATIONS;
    if (worst <= fit * tol || (last && worst <= GI_VRB_HALF_TUBE_RAIL_FIT * tol)) {
      AG_SPLINE *bs = NULL;
      const int rc = AF_ConvertNurbToAG_SPLINE(&nurb, &bs);
      free(nurb.cv);
      return rc == 0 ? bs : NULL;
    }
    free(nurb.cv);
    if (last) return NULL;
    x.swap(y);
    n = next;
  }
}

// GI_VrbTubeRail, with the tube of which the half tube is the carrier
// when it is known: the rail then follows the tube itself, to within a
// small share of tol.
static int32_t TubeRail(AG_SURFACE *srf, AG_SURFACE *halfTube, AG_SURFACE *tube, double smallTol, double tol,
                        AG_SPLINE **rail) {
  if (!rail) return -1;
  *rail = NULL;
  if (!srf || !halfTube) return -1;
  if (tube && (*rail = FollowedRail(srf, halfTube, tube, tol, GI_VRB_TUBE_RAIL_FIT)) != NULL) return 0;
  if ((*rail = FollowedRail(srf, halfTube, NULL, tol, GI_VRB_HALF_TUBE_RAIL_FIT)) != NULL) return 0;
  AG_XSS_HEADER *h = ag_bld_xssh(srf, halfTube, smallTol, tol, NULL, NULL, NULL);
  if (!h) return -1;
  int status = 0;
  AG_CURVE *Ks = NULL, *Kt = NULL;
  if (ag_xss_3cv(h, NULL, 1, &status) >= 0 && status == 0) {
    double best = -1;
    AG_XSS_CSEG *c0 = h->cseg0;
    for (AG_XSS_CSEG *c = c0; c;) {
      double d[2];
      if (c->pcrvB && ag_domain(c->pcrvB, d) >= 0 && d[1] - d[0] > best) {
        best = d[1] - d[0];
        Ks = c->pcrvA;
        Kt = c->pcrvB;
      }
      c = c->next == c0 ? NULL : c->next;
    }
    // Retained out of the header before it goes.
    for (AG_XSS_CSEG *c = c0; c && Ks && Kt;) {
      if (c->pcrvA == Ks) c->pcrvA = NULL;
      if (c->pcrvB == Kt) c->pcrvB = NULL;
      c = c->next == c0 ? NULL : c->next;
    }
  }
  ag_db_xss_data(h);
  AG_OB *hob = h;
  ag_ob_delete(&hob);
  int32_t result = -1;
  AG_SPLINE *ks = NULL, *kt = NULL;
  if (Ks && Kt) {
    if (Ks->form < 0) ag_crv_set_form(Ks);
    if (Kt->form < 0) ag_crv_set_form(Kt);
    double d[2], S[3] = {0, 0, 0}, E[3] = {0, 0, 0};
    if (Ks->form >= 0 && Kt->form >= 0 && ag_domain(Kt, d) >= 0 && ag_eval1_0(d[0], Kt, S) >= 0 &&
        ag_eval1_0(d[1], Kt, E) >= 0) {
      if (E[0] < S[0]) {
        ag_crv_reverse(Ks);
        ag_crv_reverse(Kt);
      }
      ks = GI_VrbOneSpline(Ks);
      kt = GI_VrbOneSpline(Kt);
    }
  }
  if (ks && kt) {
    ag_bs_bez_knots(ks);
    std::vector<double *> knots;
    for (AG_CNODE *n = ag_bs_first_node(ks); n; n = n->next)
      if (n->t && (knots.empty() || knots.back() != n->t)) knots.push_back(n->t);
    std::vector<double> mapped;
    for (double *k : knots) mapped.push_back(FirstCoordAt(kt, *k));
    bool increasing = true;
    for (size_t i = 1; i < mapped.size(); i++) increasing = increasing && mapped[i] > mapped[i - 1];
    if (increasing) {
      for (size_t i = 0; i < knots.size(); i++) *knots[i] = mapped[i];
      ag_bs_changed(ks);
      *rail = ks;
      ks = NULL;
      result = 0;
    }
  }
  ag_db_bs(&ks);
  ag_db_bs(&kt);
  ag_db_crv(&Ks);
  ag_db_crv(&Kt);
  return result;
}

int32_t GI_VrbTubeRail(AG_SURFACE *srf, AG_SURFACE *halfTube, double smallTol, double tol, AG_SPLINE **rail) {
  return TubeRail(srf, halfTube, NULL, smallTol, tol, rail);
}

// ---- Frames ----

int32_t GI_VrbEdgeFrame(AG_SPLINE *curveA, AG_SURFACE *srfA, double t, double P[3], double X[3], double N[3]) {
  double uv[3] = {0, 0, 0}, duv[3] = {0, 0, 0};
  if (!curveA || !srfA || ag_eval1_geom(t, curveA, 1, uv, duv, NULL) < 0) return -1;
  double S[3], Su[3], Sv[3], n[3];
  if (ag_eval2_nrm_side(uv[0], uv[1], srfA, 1, S, Su, Sv, n) < 0) return -2;
  double T[3];
  for (int k = 0; k < 3; k++) T[k] = duv[0] * Su[k] + duv[1] * Sv[k];
  if (!GI_BlendUnit(T, T)) return -3;
  double x[3];
  GI_BlendCross(T, n, x);
  if (!GI_BlendUnit(x, x)) return -4;
  if (P) memcpy(P, S, sizeof S);
  if (X) memcpy(X, x, sizeof x);
  if (N) memcpy(N, n, sizeof n);
  return 0;
}

int32_t GI_VrbNormalAngle(const double X[3], const double N[3], AG_SURFACE *srfB, const double uvB[2],
                          double *angle) {
  double NB[3];
  if (!X || !N || !srfB || !uvB || !angle || ag_eval2_nrm(uvB[0], uvB[1], srfB, 1, NB) < 0) return -1;
  const double a = atan2(-GI_BlendDot(NB, N), -GI_BlendDot(NB, X));
  if (!isfinite(a)) return -1;
  *angle = a;
  return 0;
}

int32_t GI_VrbStartAngles(AG_SPLINE *curveA, AG_SURFACE *srfA, AG_SURFACE *srfB, const double uvB0[2],
                          const double uvB1[2], int32_t sideA, int32_t sideB, double *angleA,
                          double *angleB) {
  if (!curveA || !angleA || !angleB) return -1;
  double t[2], a[2];
  GI_VrbDomain(curveA, &t[0], &t[1]);
  const double *uv[2] = {uvB0, uvB1};
  for (int e = 0; e < 2; e++) {
    double X[3], N[3];
    if (GI_VrbEdgeFrame(curveA, srfA, t[e], NULL, X, N) != 0) return -1;
    if (GI_VrbNormalAngle(X, N, srfB, uv[e], &a[e]) != 0) return -1;
  }
  while (a[1] - a[0] > AG_PI) a[1] -= 2 * AG_PI;
  while (a[0] - a[1] > AG_PI) a[1] += 2 * AG_PI;
  *angleB = 0.5 * (a[0] + a[1]) + (sideB ? AG_PI : 0.0);
  *angleA = 0.5 * AG_PI + (sideA ? AG_PI : 0.0);
  return 0;
}

// ---- Checks ----

int32_t GI_VrbCheckSides(AG_SURFACE *blend, int32_t railsAlongV, AG_SURFACE *srfA, AG_SURFACE *srfB, double tol) {
  if (!blend || !srfA || !srfB || ag_check(blend) != 0 || !GI_BlendNetIsFinite(blend)) return -1;
  double d[4];
  if (ag_srf_domain(blend, d) != 0) return -1;
  const bool isU = railsAlongV != 0;
  const int32_t samples = GI_VRB_CHECK_SAMPLES * ((isU ? blend->nv : blend->nu) + 1);
  const double lo = isU ? d[1] : d[0], hi = isU ? d[3] : d[2];
  const double first = isU ? d[0] : d[1], last = isU ? d[2] : d[3];
  if (!GI_BlendIsoOnSurface(blend, isU, first, lo, hi, srfA, samples, tol) ||
      !GI_BlendIsoOnSurface(blend, isU, last, lo, hi, srfB, samples, tol))
    return -1;
  return 0;
}

int32_t GI_VrbCheckSurface(AG_SURFACE *blend, AG_SURFACE *srfA, AG_SURFACE *srfB, double tol) {
  return GI_VrbCheckSides(blend, 1, srfA, srfB, tol);
}

// ---- The blend ----

// Adds a copy of the surface to the model after its line.
static void ShowSurface(const char *line, AG_SURFACE *srf) {
  GI_Printf("%s", line);
  AG_OB *copy = ag_ob_copy(srf);
  if (copy) GI_AddObject(&copy, 0);
}

// Adds the rail as a 3-D curve on its surface after its line.
static void ShowRail(const char *name, AG_SPLINE *rail, AG_SURFACE *srf) {
  double t0, t1;
  GI_VrbDomain(rail, &t0, &t1);
  GI_Printf("%s domain = %g to %g", name, t0, t1);
  AG_SPLINE *bs = NULL;
  ag_crv_from_pcrv(rail, srf, t0, NULL, NULL, t1, NULL, NULL, GI_VRB_RAIL_FIT_TOL, GI_VRB_RAIL_FIT_DEPTH, &bs);
  AG_OB *c = bs ? ag_crv_from_bs(bs) : NULL;
  if (c) GI_AddObject(&c, 0);
  else ag_db_bs(&bs);
}

// Cuts the rail to [s, e], keeping what lies inside.
static void CutRail(AG_SPLINE **rail, double s, double e) {
  double t0, t1;
  GI_VrbDomain(*rail, &t0, &t1);
  if (t0 < s) {
    AG_SPLINE *before = ag_bs_split(*rail, s);
    if (before && before != *rail) ag_db_bs(&before);
  }
  GI_VrbDomain(*rail, &t0, &t1);
  if (t1 > e) {
    AG_SPLINE *before = ag_bs_split(*rail, e);
    if (before && before != *rail) {
      AG_SPLINE *after = *rail;
      *rail = before;
      ag_db_bs(&after);
    }
  }
}

static double Dist3(const double *a, const double *b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return sqrt(GI_BlendDot(d, d));
}

// Closes the blend along v when its first and last sections meet.
static void CloseAlongBlend(AG_SURFACE *srf, double tol) {
  if (!srf || srf->mu != 3 || srf->nu != 1 || srf->formv != 0 || srf->ratu || srf->ratv) return;
  AG_SNODE *first = srf->node0, *last = srf->node0;
  while (last && last->vnext && last->vnext->Pw) last = last->vnext;
  if (!first || !last || first == last) return;
  AG_SNODE *a = first, *b = last;
  for (int i = 0; i < 4; i++, a = a->unext, b = b->unext) {
    if (!a || !b) return;
    const double bound = (i == 0 || i == 3) ? 2 * tol : 25 * tol;
    if (!(Dist3(a->Pw, b->Pw) <= bound)) return;
  }
  a = first;
  b = last;
  for (int i = 0; i < 4; i++, a = a->unext, b = b->unext)
    for (int k = 0; k < 3; k++) a->Pw[k] = b->Pw[k] = 0.5 * (a->Pw[k] + b->Pw[k]);
  srf->formv = 1;
  ag_srf_box(srf);
}

// The tube's points at u on the carrier's m + 1 rows into pts (row j at
// pts + j * stride * 3): one frame serves them all.
static bool TubeColumn(AG_SURFACE *tube, const double dom[4], double u, int32_t m, size_t stride, double *pts) {
  double C[3], B[3], N[3];
  if (ag_tube_frame(tube, u, C, B, N) == 0) {
    for (int32_t j = 0; j <= m; j++) ag_tube_frame_pt(C, B, N, ag_tube_rails_v(dom, m, j), pts + (size_t)j * stride * 3);
    return true;
  }
  for (int32_t j = 0; j <= m; j++)
    if (ag_eval_srf_pt(u, ag_tube_rails_v(dom, m, j), tube, pts + (size_t)j * stride * 3) < 0) return false;
  return true;
}

// The tube's points at the carrier's n stations on its m + 1 rows, row by
// row, into pts.
static bool TubeGrid(AG_SURFACE *tube, const double dom[4], int32_t n, int32_t m, double *pts) {
  for (int32_t i = 0; i < n; i++)
    if (!TubeColumn(tube, dom, ag_tube_rails_u(dom, n, i), m, (size_t)n, pts + (size_t)i * 3)) return false;
  return true;
}

// The half tube's carrier with n stations, more (up to
// GI_VRB_MAX_STATIONS) while its rows stray from the tube by more than
// tol halfway between the stations: a closed or strongly curved guide
// curve needs more stations than its knots suggest.  The tube's points
// halfway are the next carrier's new stations, so each point of the tube
// is evaluated once.
static AG_SURFACE *HalfTube(AG_SURFACE *tube, int32_t n, int32_t m, double tol) {
  double dom[4];
  if (!tube || ag_srf_domain(tube, dom) != 0) return NULL;
  n = n < 2 ? 2 : n;
  m = m < 1 ? 1 : m;
  const size_t rows = (size_t)m + 1;
  double *pts = (double *)malloc(rows * (size_t)n * 3 * sizeof(double));
  int st = 0;
  AG_SURFACE *half = pts && TubeGrid(tube, dom, n, m, pts) ? ag_srf_blend_rails_pts(tube, n, m, pts, &st) : NULL;
  while (half && n < GI_VRB_MAX_STATIONS) {
    const int32_t next = 2 * n - 1;
    double *finer = (double *)malloc(rows * (size_t)next * 3 * sizeof(double));
    if (!finer) break;
    double worst = 0;
    bool ok = true;
    for (int32_t i = 0; i < n && ok; i++) {
      for (int32_t j = 0; j <= m; j++)
        memcpy(finer + ((size_t)j * next + 2 * i) * 3, pts + ((size_t)j * n + i) * 3, 3 * sizeof(double));
      if (i + 1 == n) break;
      const double u = ag_tube_rails_u(dom, next, 2 * i + 1);
      ok = TubeColumn(tube, dom, u, m, (size_t)next, finer + (size_t)(2 * i + 1) * 3);
      for (int32_t j = 0; j <= m && ok; j++) {
        double H[3];
        ok = ag_eval_srf_pt(u, ag_tube_rails_v(dom, m, j), half, H) >= 0;
        if (ok) worst = fmax(worst, Dist3(H, finer + ((size_t)j * next + 2 * i + 1) * 3));
      }
    }
    if (ok && worst <= tol) {
      free(finer);
      break;
    }
    int32_t count = next;
    if (next > GI_VRB_MAX_STATIONS) {
      // The last carrier's stations are not the halves of the last ones.
      count = GI_VRB_MAX_STATIONS;
      double *last = (double *)realloc(finer, rows * (size_t)count * 3 * sizeof(double));
      if (last) finer = last;
      ok = last && TubeGrid(tube, dom, count, m, finer);
    }
    AG_SURFACE *more = ok ? ag_srf_blend_rails_pts(tube, count, m, finer, &st) : NULL;
    free(pts);
    pts = finer;
    if (!more) break;
    ag_db_srf(&half);
    half = more;
    n = count;
  }
  free(pts);
  return half;
}

// ---- The blend slid along a line or turned about an axis ----

// The share of the scale within which places about an axis count as one.
static const double GI_VRB_TURN_SAME = 1e-9;
// Samples of the guide curve checked on its circle.
static const int32_t GI_VRB_TURN_SAMPLES = 48;

// The guide curve's point on surface A at t.
static bool GuidePoint(AG_SPLINE *curveA, AG_SURFACE *srfA, double t, double P[3], double T[3]) {
  double uv[3] = {0, 0, 0}, duv[3] = {0, 0, 0}, Su[3], Sv[3];
  if (ag_eval1_1(t, curveA, uv, duv) < 0 || ag_eval2_1(uv[0], uv[1], srfA, P, Su, Sv) < 0) return false;
  if (T)
    for (int k = 0; k < 3; k++) T[k] = duv[0] * Su[k] + duv[1] * Sv[k];
  return true;
}

// The rail's meeting with the tube itself at u, from the rail's point
// there: x = (s, t) on the surface and w across the tube.
static bool ExactContact(AG_SURFACE *srf, AG_SURFACE *tube, AG_SPLINE *rail, double u, double x[3]) {
  double sd[4], hd[4], q[3] = {0, 0, 0}, P[3];
  TubeRow row;
  if (ag_srf_domain(srf, sd) != 0 || ag_srf_domain(tube, hd) != 0 || ag_eval1_0(u, rail, q) < 0 ||
      ag_eval2_0(q[0], q[1], srf, P) < 0 || !RowAt(NULL, tube, u, &row))
    return false;
  // The angle across the row of the rail's point, into the tube's range.
  double d[3];
  for (int k = 0; k < 3; k++) d[k] = P[k] - row.C[k];
  double w = atan2(GI_BlendDot(d, row.N) / GI_BlendDot(row.N, row.N), GI_BlendDot(d, row.B) / GI_BlendDot(row.B, row.B));
  while (w < hd[1] - 1e-9) w += 2 * AG_PI;
  while (w > hd[3] + 1e-9) w -= 2 * AG_PI;
  x[0] = q[0];
  x[1] = q[1];
  x[2] = fmin(fmax(w, hd[1]), hd[3]);
  return MeetRow(srf, sd, row, hd, x);
}

// The rail's cross tangent as the round blend takes it (the p-curve's
// normal direction in the surface's parameters) at the contact x, made
// square to the circle's tangent D there.
static bool CrossTangent(AG_SURFACE *srf, AG_SPLINE *rail, double u, const double x[2], const double D[3],
                         double P[3], double X[3]) {
  double q[3] = {0, 0, 0}, dq[3] = {0, 0, 0}, Su[3], Sv[3];
  if (ag_eval1_1(u, rail, q, dq) < 0 || ag_eval2_1(x[0], x[1], srf, P, Su, Sv) < 0) return false;
  for (int k = 0; k < 3; k++) X[k] = dq[1] * Su[k] - dq[0] * Sv[k];
  const double along = GI_BlendDot(X, D);
  for (int k = 0; k < 3; k++) X[k] -= along * D[k];
  return GI_BlendUnit(X, X);
}

// True when the guide runs on the line through its ends (O, Z, within
// eps of the scale at GI_VRB_TURN_SAMPLES places).
static bool GuideOnLine(AG_SPLINE *curveA, AG_SURFACE *srfA, double d0, double d1, GI_BlendAxis *line) {
  double E[3], D[3];
  if (!GuidePoint(curveA, srfA, d0, line->O, NULL) || !GuidePoint(curveA, srfA, d1, E, NULL)) return false;
  for (int k = 0; k < 3; k++) D[k] = E[k] - line->O[k];
  const double eps = GI_VRB_TURN_SAME * (1 + Dist3(E, line->O));
  if (!GI_BlendUnit(D, line->Z)) return false;
  for (int32_t i = 1; i < GI_VRB_TURN_SAMPLES; i++) {
    double P[3], q[3], c[3];
    if (!GuidePoint(curveA, srfA, d0 + (d1 - d0) * i / GI_VRB_TURN_SAMPLES, P, NULL)) return false;
    for (int k = 0; k < 3; k++) q[k] = P[k] - line->O[k];
    GI_BlendCross(q, line->Z, c);
    if (!(sqrt(GI_BlendDot(c, c)) <= eps)) return false;
  }
  return true;
}

// True when the guide runs on one circle about the axis of three of its
// points (within eps of the scale at GI_VRB_TURN_SAMPLES places).
static bool GuideOnCircle(AG_SPLINE *curveA, AG_SURFACE *srfA, double d0, double d1, GI_BlendAxis *axis,
                          double *R) {
  double G[3][3];
  for (int i = 0; i < 3; i++)
    if (!GuidePoint(curveA, srfA, d0 + (d1 - d0) * i / 3, G[i], NULL)) return false;
  if (!GI_BlendCircleAxis(G[0], G[1], G[2], axis, R)) return false;
  const double eps = GI_VRB_TURN_SAME * (1 + *R);
  for (int32_t i = 0; i <= GI_VRB_TURN_SAMPLES; i++) {
    double P[3], rho, z, dir[3];
    if (!GuidePoint(curveA, srfA, d0 + (d1 - d0) * i / GI_VRB_TURN_SAMPLES, P, NULL) ||
        !GI_BlendAboutAxis(axis, P, &rho, &z, dir) || !(fabs(rho - *R) <= eps) || !(fabs(z) <= eps))
      return false;
  }
  return true;
}

// The blend of a constant radius along a guide line or circle between two
// surfaces that slide along the line or turn about the circle's axis:
// every section is the one at the rails' start slid or turned, so the
// surface is that section (the round blend's cubic between the exact
// contacts with the tube) carried from the rails' start to their end,
// exact to rounding.  Null where the case is not so, or a step fails: the
// general blend then decides.
static AG_SURFACE *MovedBlend(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_SURFACE *tubeA, AG_SURFACE *tubeB,
                              AG_SPLINE *curveA, AG_SPLINE *radius, AG_SPLINE *rA, AG_SPLINE *rB, int32_t sideA,
                              int32_t sideB) {
  AG_MMBOX *rbox = ag_bs_box(radius);
  if (!rbox || !rbox->min || !rbox->max || !(rbox->max[0] - rbox->min[0] <= 1e-12 * (1 + fabs(rbox->max[0]))))
    return NULL;
  double d0, d1, s, e, b0, b1;
  GI_VrbDomain(curveA, &d0, &d1);
  GI_VrbDomain(rA, &s, &e);
  GI_VrbDomain(rB, &b0, &b1);
  const double span = fmax(fabs(e - s), fabs(b1 - b0));
  if (!(d1 > d0) || !(span > 0) || !(fabs(b0 - s) <= 1e-12 * span) || !(fabs(b1 - e) <= 1e-12 * span))
    return NULL;
  s = fmax(s, b0);
  e = fmin(e, b1);
  GI_BlendAxis axis;
  double R = 0;
  const bool slid = GuideOnLine(curveA, srfA, d0, d1, &axis);
  if (!slid && !GuideOnCircle(curveA, srfA, d0, d1, &axis, &R)) return NULL;
  double GS[3], GT[3], GE[3];
  if (!GuidePoint(curveA, srfA, s, GS, GT) || !GuidePoint(curveA, srfA, e, GE, NULL)) return NULL;
  const double eps = GI_VRB_TURN_SAME * (1 + R + Dist3(GS, GE) + rbox->max[0]);
  if (slid ? !GI_BlendSrfSlidesAlong(srfA, axis.Z) || !GI_BlendSrfSlidesAlong(srfB, axis.Z)
           : !GI_BlendSrfTurnsAbout(srfA, &axis, eps) || !GI_BlendSrfTurnsAbout(srfB, &axis, eps))
    return NULL;
  // The section at the rails' start, between the exact contacts, square
  // to the guide's tangent D there.
  double rho = 0, z = 0, es[3] = {0, 0, 0}, ee[3] = {0, 0, 0}, D[3];
  if (slid) {
    memcpy(D, axis.Z, sizeof D);
  } else {
    if (!GI_BlendAboutAxis(&axis, GS, &rho, &z, es) || !GI_BlendAboutAxis(&axis, GE, &rho, &z, ee)) return NULL;
    GI_BlendCross(axis.Z, es, D);
  }
  double xA[3], xB[3], PA[3], PB[3], XA[3], XB[3];
  if (!ExactContact(srfA, tubeA, rA, s, xA) || !ExactContact(srfB, tubeB, rB, s, xB) ||
      !CrossTangent(srfA, rA, s, xA, D, PA, XA) || !CrossTangent(srfB, rB, s, xB, D, PB, XB))
    return NULL;
  // The round blend's cubic: inner points d / (3 cos^2(theta / 4)) along
  // the leaving and arriving cross tangents, theta the turn between them.
  const double sA = sideA ? -1.0 : 1.0, sB = sideB ? -1.0 : 1.0;
  double c = sA * sB * GI_BlendDot(XA, XB);
  c = c > 1 ? 1 : c < -1 ? -1 : c;
  const double dist = Dist3(PA, PB), share = 2.0 / (3.0 * (1.0 + cos(0.5 * acos(c))));
  double row[4][3];
  for (int k = 0; k < 3; k++) {
    row[0][k] = PA[k];
    row[1][k] = PA[k] + share * dist * sA * XA[k];
    row[2][k] = PB[k] - share * dist * sB * XB[k];
    row[3][k] = PB[k];
  }
  // Each point in the plane square to the guide at its start.
  for (int j = 0; j < 4; j++) {
    double p[3];
    for (int k = 0; k < 3; k++) p[k] = row[j][k] - GS[k];
    if (!(fabs(GI_BlendDot(p, D)) <= eps)) return NULL;
  }
  AG_SURFACE *srf = NULL;
  if (slid) {
    // The straight path from the guide's point at the rails' start to its
    // point at their end, on the rails' parameters.
    const double cv[6] = {GS[0], GS[1], GS[2], GE[0], GE[1], GE[2]};
    double off[4][3];
    for (int j = 0; j < 4; j++)
      for (int k = 0; k < 3; k++) off[j][k] = row[j][k] - GS[k];
    AG_SPLINE *path = NULL;
    if (GI_BlendDot(GT, axis.Z) > 0 && AF_ConvertBezierToAG_SPLINE(3, 0, 2, cv, &path) == 0 && path) {
      ag_bs_reparam(path, s, e);
      srf = GI_BlendSlidSurface(path, off, 4, 4, NULL, true);
    }
    ag_db_bs(&path);
    return srf;
  }
  double az[4][2];
  for (int j = 0; j < 4; j++) {
    double p[3];
    for (int k = 0; k < 3; k++) p[k] = row[j][k] - axis.O[k];
    az[j][0] = GI_BlendDot(p, es);
    az[j][1] = GI_BlendDot(p, axis.Z);
  }
  // The circle from the rails' start in the guide's direction, round to
  // their end (the whole turn when they close), on the rails' parameters.
  const bool forward = GI_BlendDot(D, GT) > 0;
  double N[3], X[3];
  for (int k = 0; k < 3; k++) N[k] = forward ? axis.Z[k] : -axis.Z[k];
  const bool closed = Dist3(GS, GE) <= eps;
  GI_BlendCross(es, ee, X);
  double sweep = atan2(GI_BlendDot(X, N), GI_BlendDot(es, ee));
  if (closed) sweep = 2 * AG_PI;
  else if (sweep <= 0) sweep += 2 * AG_PI;
  AG_SPLINE *path = ag_bs_arc(axis.O, N, R, es, 0.0, sweep, 3);
  if (!path) return NULL;
  ag_bs_reparam(path, s, e);
  // The arc's start and direction are the guide's.
  double P0[3], T0[3];
  if (ag_eval1_1(s, path, P0, T0) >= 0 && Dist3(P0, GS) <= eps && GI_BlendDot(T0, GT) > 0)
    srf = GI_BlendTurnedSurface(path, &axis, az, 4, 4, NULL, true, closed);
  ag_db_bs(&path);
  return srf;
}

int32_t GI_VrbBlend(AG_SURFACE *srfA, AG_SURFACE *srfB, int32_t sideA, int32_t sideB, double angleA,
                    double angleB, double smallTol, double tol, double angleTol, AG_SPLINE *curveA,
                    AG_SPLINE *radius, AG_SPLINE **railA, AG_SPLINE **railB, AG_SURFACE **srf,
                    const char **stage) {
  if (railA) *railA = NULL;
  if (railB) *railB = NULL;
  if (srf) *srf = NULL;
  const char *dummy = NULL;
  if (!stage) stage = &dummy;
  *stage = GI_VRB_STAGE_TUBE_A;
  sideA = sideA ? 1 : 0;
  sideB = sideB ? 1 : 0;
  if (!srfA || !srfB || !curveA || !radius || !isfinite(angleA)) return -1;
  double d0, d1;
  GI_VrbDomain(curveA, &d0, &d1);
  ag_bs_reparam(radius, d0, d1);
  AG_SURFACE *tubeA = ag_tube_srf(srfA, curveA, 0, radius, 0.0, angleA, angleA + AG_PI);
  if (!tubeA) return -1;
  *stage = GI_VRB_STAGE_TUBE_B;
  AG_SURFACE *tubeB = isfinite(angleB) ? ag_tube_srf(srfA, curveA, 0, radius, 0.0, angleB, angleB + AG_PI) : NULL;
  if (!tubeB) {
    ag_db_srf(&tubeA);
    return -2;
  }
  static_assert(AG_PI < GI_VRB_TUBE_TWO_SPANS, "a half turn stays one arc span");
  const int32_t n = GI_VrbStationCount(curveA, radius, srfA, srfB);
  AG_MMBOX *box = ag_bs_box(radius);
  const int32_t m = GI_VrbArcDivisions(box ? box->max[0] : 0.0, tol);
  AG_SURFACE *halfA = HalfTube(tubeA, n, m, tol);
  AG_SURFACE *halfB = halfA ? HalfTube(tubeB, n, m, tol) : NULL;
  AG_SPLINE *rA = NULL, *rB = NULL;
  int32_t result = 0;
  *stage = GI_VRB_STAGE_HALF_TUBES;
  if (halfA && halfB) {
    const uint32_t debug = GI_VrbDebugFlags();
    if (debug & GI_VRB_SHOW_TUBE_A) ShowSurface("srfA half tube", halfA);
    if (debug & GI_VRB_SHOW_TUBE_B) ShowSurface("srfB half tube", halfB);
    *stage = GI_VRB_STAGE_RAIL_A;
    if (TubeRail(srfA, halfA, tubeA, smallTol, tol, &rA) != 0) {
      result = -3;
    } else {
      *stage = GI_VRB_STAGE_RAIL_B;
      if (TubeRail(srfB, halfB, tubeB, smallTol, tol, &rB) != 0) result = -4;
    }
    if (result == 0) {
      if (debug & GI_VRB_SHOW_RAIL_A) ShowRail("railA", rA, srfA);
      if (debug & GI_VRB_SHOW_RAIL_B) ShowRail("railB", rB, srfB);
      double a0, a1, b0, b1;
      GI_VrbDomain(rA, &a0, &a1);
      GI_VrbDomain(rB, &b0, &b1);
      const double s = fmax(a0, b0), e = fmin(a1, b1);
      if (s < e) {
        CutRail(&rA, s, e);
        CutRail(&rB, s, e);
      }
      if (srf) {
        *stage = GI_VRB_STAGE_SURFACE;
        AG_CURVE *cA = ag_crv_from_bs_copy(rA), *cB = ag_crv_from_bs_copy(rB);
        // The rounded sections: a ball's between the tube contacts.
        AG_SURFACE *blend = MovedBlend(srfA, srfB, tubeA, tubeB, curveA, radius, rA, rB, sideA, sideB);
        if (!blend && cA && cB) blend = ag_bld_round_blend_srf(srfA, srfB, cA, cB, sideA, sideB, tol, angleTol);
        ag_db_crv(&cA);
        ag_db_crv(&cB);
        if (blend) {
          CloseAlongBlend(blend, tol);
          *stage = GI_VRB_STAGE_CHECK;
          if (GI_VrbCheckSurface(blend, srfA, srfB, tol) == 0) {
            *srf = blend;
            *stage = NULL;
          } else {
            ag_db_srf(&blend);
          }
        }
      } else {
        if (railA) {
          *railA = rA;
          rA = NULL;
        }
        if (railB) {
          *railB = rB;
          rB = NULL;
        }
        *stage = NULL;
      }
    }
  }
  ag_db_bs(&rA);
  ag_db_bs(&rB);
  ag_db_srf(&halfA);
  ag_db_srf(&halfB);
  ag_db_srf(&tubeA);
  ag_db_srf(&tubeB);
  return result;
}
