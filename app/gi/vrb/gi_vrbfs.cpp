// gi_vrbfs.cpp: vrbfs, the variable-radius blend between two intersecting
// faces as a two-rail sweep: the engine's rails, extended to the faces'
// domain edges and trimmed at their boundaries as the mode word asks, the
// way each rail ends on its face's boundary (off it, inside an edge or at
// a vertex) with the direction the end section leaves along, cubic end
// sections, and cubic sections between the rails by the chord, at right
// angles to the rails, or turned by the interpolated end angles.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_entry.h"
#include "ag/ag_invert.h"
#include "ag/ag_list.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_srf.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xcc.h"
#include "ag/ag_xcs.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_vrb_internal.h"

// The tolerance and fit depth of a rail carried into 3-D.
static const double GI_VRB_RAIL_FIT_TOL = 0.001;
static const int GI_VRB_RAIL_FIT_DEPTH = 8;

// ---- Extending and trimming the rails ----

// The piece from the rail's end (0 start, 1 end) straight to the domain
// edge of the face's surface, as it runs out of the rail (the start
// piece runs towards the rail).  Null when the end lies on the boundary
// or outside the face, or the piece has no length.  *failed set when an
// evaluation fails.
static AG_CURVE *RunOut(AG_SPLINE *rail, AG_FACE *face, int end, bool *failed) {
  // The rail lives in the surface's parameter plane, so P and T are (u, v) pairs and their third
  // component plays no part.
  double t0, t1, P[3] = {0, 0, 0}, T[3] = {0, 0, 0};
  GI_VrbDomain(rail, &t0, &t1);
  if (ag_eval1_geom(end ? t1 : t0, rail, 1, P, T, NULL) < 0) {
    *failed = true;
    return NULL;
  }
  int on = 0;
  if (ag_pt_in_bnds(P[0], P[1], face->ob, &on) != 1 || on) return NULL;
  double d[4];
  if (ag_srf_domain(face->srf, d) != 0) {
    *failed = true;
    return NULL;
  }
  // Points the tangent out of the rail: as it stands at the end, reversed at the start, where it
  // leads into the rail.
  double du = end ? T[0] : -T[0], dv = end ? T[1] : -T[1];
  double q[2];
  // The larger component picks the domain edge to run to, which keeps the quotient at most 1 in
  // size. The domain is laid out umin, vmin, umax, vmax. From P = (0.4, 0.8) with direction (0.1,
  // 0.5) on a 0 to 1 domain, v runs to 1 and u becomes 0.4 + 0.2 * 0.2 = 0.44.
  if (fabs(du) <= fabs(dv)) {
    q[1] = dv <= 0 ? d[1] : d[3];
    q[0] = P[0] + (du / dv) * (q[1] - P[1]);
  } else {
    q[0] = du <= 0 ? d[0] : d[2];
    q[1] = P[1] + (dv / du) * (q[0] - P[0]);
  }
  // A zero tangent divides 0 by 0 above and is caught here as not finite; a rail end already on
  // the domain edge gives a piece without length.
  if (!isfinite(q[0]) || !isfinite(q[1]) || (q[0] == P[0] && q[1] == P[1])) return NULL;
  const double a[2] = {P[0], P[1]};
  return end ? ag_line_crv(a, q, 2) : ag_line_crv(q, a, 2);
}

// The join of A and B as one spline, or null.
static AG_SPLINE *Joined(AG_OB *A, AG_OB *B) {
  AG_CURVE *out = NULL;
  if (ag_join_crv_crv(A, B, &out) != 0 || !out) return NULL;
  AG_SPLINE *bs = GI_VrbOneSpline(out);
  ag_db_crv(&out);
  return bs;
}

// Both pieces are worked out from the rail as it came in, before either is joined on. The rail is
// owned through the pointer: each successful join frees the old spline and puts the longer one in
// its place. On -1 the pointer still holds a usable rail, which may already have its start piece
// if the join at the end failed.
int32_t GI_VrbExtendRail(AG_SPLINE **rail, AG_FACE *face) {
  if (!rail || !*rail || !face || !face->srf) return -1;
  bool failed = false;
  AG_CURVE *start = RunOut(*rail, face, 0, &failed);
  AG_CURVE *end = RunOut(*rail, face, 1, &failed);
  int32_t result = failed ? -1 : 0;
  if (result == 0 && start) {
    AG_SPLINE *j = Joined(start, *rail);
    if (j) {
      ag_db_bs(rail);
      *rail = j;
    } else {
      result = -1;
    }
  }
  if (result == 0 && end) {
    AG_SPLINE *j = Joined(*rail, end);
    if (j) {
      ag_db_bs(rail);
      *rail = j;
    } else {
      result = -1;
    }
  }
  ag_db_crv(&start);
  ag_db_crv(&end);
  return result;
}

// Cuts the rail back to the stretch around its middle parameter that no boundary edge crosses. It
// follows GI_VrbExtendRail when both are asked for, since extension carries the rail to the domain
// edge and this brings it back to the face's boundary. The splitting is done on a copy, and the
// caller's rail is replaced only once the new spline exists, so a failure leaves it unchanged.
int32_t GI_VrbTrimRail(AG_SPLINE **rail, AG_FACE *face) {
  if (!rail || !*rail || !face || !face->ob) return -1;
  AG_CURVE *c = ag_crv_from_bs_copy(*rail);
  if (!c) return -1;
  double d0, d1;
  GI_VrbDomain(*rail, &d0, &d1);
  const double mid = 0.5 * (d0 + d1);
  double lo = d0, hi = d1;
  const double tol = GI_DistanceTolerance();
  AG_TEDGE *te0 = face->ob->te0;
  for (AG_TEDGE *te = te0; te;) {
    // The crossings are sought in the parameter plane, against the edge's parameter curve; an edge
    // that has none is passed over.
    if (te->pedge) {
      AG_XCC_HEADER *h = ag_bld_xcch(c, te->pedge, 2 * tol, NULL);
      int st = 0;
      if (h) ag_xcc_eps(h, &st);
      AG_CCXD *p0 = h ? h->ccxd0 : NULL;
      for (AG_CCXD *p = p0; p;) {
        // Narrows lo and hi to the crossings nearest the middle on either side. With a domain of 0
        // to 1 and crossings at 0.1, 0.3 and 0.9, lo ends at 0.3 and hi at 0.9. A crossing exactly
        // at the middle moves neither.
        if (lo < p->s && p->s < mid) lo = p->s;
        if (mid < p->s && p->s < hi) hi = p->s;
        p = p->next == p0 ? NULL : p->next;
      }
      ag_db_xcch(&h);
    }
    te = te->next == te0 ? NULL : te->next;
  }
  AG_OB *ob = c;
  if (lo - d0 > tol * tol) {
    // The split hands back the part before the parameter and leaves the rest in ob, so here the
    // returned piece is thrown away.
    AG_OB *before = ag_pob1_split(ob, lo);
    if (before && before != ob) ag_ob_delete(&before);
  }
  if (d1 - hi > tol * tol) {
    // At the upper cut it is the other way round: the returned piece is the one to keep, and ob,
    // now the part beyond hi, is deleted.
    AG_OB *before = ag_pob1_split(ob, hi);
    if (before && before != ob) {
      ag_ob_delete(&ob);
      ob = before;
    }
  }
  AG_SPLINE *bs = GI_VrbOneSpline(ob);
  ag_ob_delete(&ob);
  if (!bs) return -1;
  ag_db_bs(rail);
  *rail = bs;
  return 0;
}

// ---- How the rails end ----

// The rail as a 3-D spline on its face's surface within tol.
static AG_SPLINE *Rail3d(AG_SPLINE *rail, AG_SURFACE *srf, double tol, int32_t *code) {
  double t0, t1;
  GI_VrbDomain(rail, &t0, &t1);
  AG_SPLINE *bs = NULL;
  const int r = ag_crv_from_pcrv(rail, srf, t0, NULL, NULL, t1, NULL, NULL, tol, GI_VRB_RAIL_FIT_DEPTH, &bs);
  if (code) *code = r < 0 ? r : 0;
  if (r < 0) ag_db_bs(&bs);
  return bs;
}

static double Dist2(const double *a, const double *b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return GI_BlendDot(d, d);
}

// Classifies each rail end against the face's boundary in 3-D and records the edge, parameter,
// point and kind. Kind 0 is off the boundary, 1 inside an edge, 2 at a vertex. For kind 0 the
// point and parameter are the rail's own; for the others they are the edge's, so endParam must be
// read together with endKind. GI_VrbRailEndDirections relies on these records.
int32_t GI_VrbRailEndOnBoundary(GI_VrbRail *R) {
  if (!R || !R->curve || !R->face || !R->face->ob) return -1;
  int32_t code = 0;
  AG_SPLINE *c3 = Rail3d(R->curve, R->face->srf, R->tolerance, &code);
  if (!c3) return code ? code : -1;
  double dom[2];
  GI_VrbDomain(c3, &dom[0], &dom[1]);
  const double tol2 = R->tolerance * R->tolerance;
  int32_t result = 0;
  for (int k = 0; k < 2 && result == 0; k++) {
    double E[3];
    if (ag_eval1_0(dom[k], c3, E) < 0) {
      result = -1;
      break;
    }
    double best = 1e99, bestT = 0, bestP[3] = {0, 0, 0};
    AG_TEDGE *bestEdge = NULL;
    bool vertex = false;
    AG_TEDGE *te0 = R->face->ob->te0;
    for (AG_TEDGE *te = te0; te && !vertex;) {
      AG_CURVE *ec = ag_te_edge(te);
      double d[2], S[3], F[3];
      if (!ec || ag_domain(ec, d) < 0 || ag_eval1_0(d[0], ec, S) < 0 || ag_eval1_0(d[1], ec, F) < 0) {
        result = -1;
        break;
      }
      double t = 0, Q[3];
      bool hit = false;
      // The edge's ends are tried before its nearest point, so a rail end within tolerance of a
      // vertex counts as that vertex even when an inner point of the edge lies closer.
      if (Dist2(S, E) < tol2) {
        t = d[0], memcpy(Q, S, sizeof Q), hit = true;
      } else if (Dist2(F, E) < tol2) {
        t = d[1], memcpy(Q, F, sizeof Q), hit = true;
      } else if (ag_pt_crv_param(ec, E, 0, &t) != 0 || ag_eval1_0(t, ec, Q) < 0) {
        // Without a nearest point the edge's start stands in. It has just been found to be out of
        // tolerance, so it cannot be chosen below.
        t = d[0], memcpy(Q, S, sizeof Q);
      }
      const double q = Dist2(Q, E);
      if (q < tol2 && q < best) {
        best = q, bestT = t, bestEdge = te;
        memcpy(bestP, Q, sizeof bestP);
        // A vertex taken as the best match ends the search; a match inside an edge lets it go on,
        // as a later edge may be closer.
        vertex = hit;
      }
      te = te->next == te0 ? NULL : te->next;
    }
    if (result != 0) break;
    if (!bestEdge) {
      R->endEdge[k] = NULL;
      R->endParam[k] = dom[k];
      memcpy(R->endPoint[k], E, sizeof E);
      R->endKind[k] = 0;
    } else {
      R->endEdge[k] = bestEdge;
      R->endParam[k] = bestT;
      memcpy(R->endPoint[k], bestP, sizeof bestP);
      R->endKind[k] = vertex ? 2 : 1;
    }
  }
  ag_db_bs(&c3);
  return result;
}

// The unit tangent of the curve at t; false when it fails.
static bool UnitTangent(AG_OB *c, double t, double T[3]) {
  return ag_eval1_tan(t, c, T) >= 0 && GI_BlendUnit(T, T);
}

// Finds the unit direction in which the end section leaves rail R, heading for the matching end of
// O. It reads the end points of both rails, so GI_VrbRailEndOnBoundary must have run on both.
// Inside an edge the section follows the edge, at a vertex it may continue one of the two edges,
// and elsewhere it follows the chord flattened into the surface's tangent plane.
int32_t GI_VrbRailEndDirections(GI_VrbRail *R, const GI_VrbRail *O) {
  if (!R || !O || !R->face) return -1;
  for (int k = 0; k < 2; k++) {
    double D[3];
    for (int x = 0; x < 3; x++) D[x] = O->endPoint[k][x] - R->endPoint[k][x];
    int32_t kind = R->endKind[k];
    double dir[3] = {0, 0, 0};
    AG_CURVE *ec = R->endEdge[k] ? ag_te_edge(R->endEdge[k]) : NULL;
    if (kind != 0 && !ec) return -1;
    if (kind == 1) {
      if (!UnitTangent(ec, R->endParam[k], dir)) return -1;
      if (GI_BlendDot(dir, D) < 0)
        for (double &c : dir) c = -c;
    } else if (kind == 2) {
      double d[2], T1[3], T2[3];
      if (ag_domain(ec, d) < 0) return -1;
      // The stored parameter was copied from one end of the edge's domain, so the nearer end tells
      // which vertex this is.
      const bool atEnd = fabs(R->endParam[k] - d[1]) < fabs(R->endParam[k] - d[0]);
      if (!UnitTangent(ec, atEnd ? d[1] : d[0], T1)) return -1;
      // After this T1 points from the vertex into its edge; T2 is turned the same way for the
      // neighbour, which makes the two dot products comparable.
      if (atEnd)
        for (double &c : T1) c = -c;
      // The neighbour sharing the vertex.
      AG_TEDGE *nb = atEnd ? R->endEdge[k]->next : R->endEdge[k]->prev;
      AG_CURVE *nc = nb ? ag_te_edge(nb) : NULL;
      double e[2], S[3];
      if (!nc || ag_domain(nc, e) < 0 || ag_eval1_0(e[0], nc, S) < 0) return -1;
      // The neighbour's curve may run either way, so its start point is compared with the vertex
      // instead of relying on the order of the edges.
      const bool fromStart = Dist2(S, R->endPoint[k]) < R->tolerance * R->tolerance;
      if (!UnitTangent(nc, fromStart ? e[0] : e[1], T2)) return -1;
      if (!fromStart)
        for (double &c : T2) c = -c;
      const double a = GI_BlendDot(T1, D), b = GI_BlendDot(T2, D);
      // When neither edge heads away from the other rail, there is no edge to continue backwards,
      // and the chord case below takes over. Only the local kind changes; endKind stays 2.
      if (a >= 0 && b >= 0) {
        kind = 0;
      } else {
        // Continues, past the vertex, the edge that heads away from the other rail the most. With
        // a = 0.5 and b = -2 the result is -T2, whose product with D is +2, so the section sets
        // off towards the other rail.
        for (int x = 0; x < 3; x++) dir[x] = b <= a ? -T2[x] : -T1[x];
      }
    }
    if (kind == 0) {
      double uv[2], N[3];
      if (ag_pt_srf_param(R->face->srf, R->endPoint[k], 0, uv) < 0 ||
          ag_eval2_nrm(uv[0], uv[1], R->face->srf, 1, N) < 0)
        return -1;
      // Taking the normal part out of the chord leaves its tangent-plane part. A chord that runs
      // along the normal leaves nothing to normalise, and the call fails.
      const double dn = GI_BlendDot(D, N);
      for (int x = 0; x < 3; x++) dir[x] = D[x] - dn * N[x];
      if (!GI_BlendUnit(dir, dir)) return -1;
    }
    memcpy(R->endDir[k], dir, sizeof dir);
  }
  return 0;
}

// The ends of both rails are settled before either direction, because each direction is taken from
// the end points of both.
int32_t GI_VrbRailEnds(GI_VrbRail *a, GI_VrbRail *b) {
  if (GI_VrbRailEndOnBoundary(a) != 0 || GI_VrbRailEndOnBoundary(b) != 0) return -1;
  if (GI_VrbRailEndDirections(a, b) != 0 || GI_VrbRailEndDirections(b, a) != 0) return -1;
  return 0;
}

// The cubic from P leaving along T0 to Q arriving along T1 as an in-house
// curve (new arrays).
static int32_t Section(const double P[3], const double T0[3], const double Q[3], const double T1[3], AF_NURB *out) {
  // Four 3-D points in a row: P at 0, Q at 9, and the two inner points, set from the end tangents,
  // at 3 and 6.
  double cv[12];
  memcpy(cv, P, 3 * sizeof(double));
  memcpy(cv + 9, Q, 3 * sizeof(double));
  AF_CubicBezierFromEndTangents(3, P, T0, Q, T1, cv + 3, cv + 6);
  AG_SPLINE *bs = NULL;
  if (AF_ConvertBezierToAG_SPLINE(3, 0, 4, cv, &bs) != 0 || !bs) return -1;
  memset(out, 0, sizeof *out);
  const int r = AF_ConvertAG_SPLINEToNurb(bs, out);
  ag_db_bs(&bs);
  return r == 0 ? 0 : -1;
}

// Builds the sections that close the blend at the rails' two ends, each running from a to b. It
// changes b->endDir in place, so it must run exactly once, after GI_VrbRailEnds and before
// GI_VrbSweep, whose mode 2 measures its angles from the turned directions.
int32_t GI_VrbEndShapes(GI_VrbRail *a, GI_VrbRail *b, AF_NURB *atEnd, AF_NURB *atStart) {
  for (int k = 0; k < 2; k++) {
    // endDir on b points back towards a, while the cubic needs the direction in which it arrives
    // at b.
    for (double &c : b->endDir[k]) c = -c;
    AF_NURB *out = k == 1 ? atEnd : atStart;
    // The result is not passed on; GI_VrbSweep refuses a section whose cv is null.
    if (out) Section(a->endPoint[k], a->endDir[k], b->endPoint[k], b->endDir[k], out);
  }
  return 0;
}

// ---- The sweep ----

static void FreeNurb(AF_NURB *n) {
  // Frees the arrays but not the struct, which belongs to the caller. The cleared pointers make a
  // second call harmless.
  free(n->cv);
  free(n->knot);
  n->cv = NULL;
  n->knot = NULL;
}

// The unit tangent of the in-house curve at t.
static bool NurbTangent(const AF_NURB *c, double t, double T[3]) {
  double P[3], D[3];
  return AF_EvNurb1Der(c, 0, t, 1, P, D) == 0 && GI_BlendUnit(D, T);
}

// The unit normal of the surface at the point nearest P.
static bool NormalNear(AG_SURFACE *srf, const double P[3], double N[3]) {
  double uv[2];
  return ag_pt_srf_param(srf, P, 0, uv) >= 0 && ag_eval2_nrm(uv[0], uv[1], srf, 1, N) >= 0;
}

// T turned by phi about the unit axis N.
static void Turn(const double T[3], const double N[3], double phi, double out[3]) {
  double NxT[3];
  GI_BlendCross(N, T, NxT);
  // Rodrigues' rotation formula. With N = (0, 0, 1), T = (1, 0, 0) and phi = pi/2, NxT is (0, 1,
  // 0) and so is the result. The last term vanishes when T is at right angles to N.
  const double c = cos(phi), s = sin(phi), nt = GI_BlendDot(N, T);
  for (int k = 0; k < 3; k++) out[k] = c * T[k] + s * NxT[k] + (1 - c) * nt * N[k];
}

// Called by AF_2RailSweep for a section between parameter t1 on rail A and t2 on rail B; it
// overwrites the four control points with a cubic tangent to both surfaces. An early return leaves
// the section as it was handed in, and the return value is 0 on every path.
int GI_VrbSectionCallback(void *data, double t1, double t2, AF_NURB *section) {
  GI_VrbSweepData *sd = (GI_VrbSweepData *)data;
  if (!sd || !section || !section->cv || section->cv_count != 4 || section->dim != 3 || section->is_rat) return 0;
  double P[3], Q[3], NA[3], NB[3];
  if (AF_EvNurbPoint(sd->rail[0], 0, t1, P) != 0 || AF_EvNurbPoint(sd->rail[1], 0, t2, Q) != 0) return 0;
  if (!NormalNear(sd->srfA, P, NA) || !NormalNear(sd->srfB, Q, NB)) return 0;
  const double D[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
  double TA[3], TB[3];
  if (sd->mode == 1) {
    double R1[3], R2[3];
    if (!NurbTangent(sd->rail[0], t1, R1) || !NurbTangent(sd->rail[1], t2, R2)) return 0;
    // The cross product lies in the surface's tangent plane at right angles to the rail, but its
    // sign depends on how the rail runs, so the chord decides it below.
    GI_BlendCross(NA, R1, TA);
    GI_BlendCross(NB, R2, TB);
    if (!GI_BlendUnit(TA, TA) || !GI_BlendUnit(TB, TB)) return 0;
    if (GI_BlendDot(TA, D) < 0)
      for (double &c : TA) c = -c;
    if (GI_BlendDot(TB, D) < 0)
      for (double &c : TB) c = -c;
  } else if (sd->mode == 2) {
    double R1[3], R2[3];
    if (!NurbTangent(sd->rail[0], t1, R1) || !NurbTangent(sd->rail[1], t2, R2)) return 0;
    const double *s = sd->domain[0], *u = sd->domain[1];
    // Linear between the angles at the rail's two ends: over a domain of 0 to 2 with angles 0.2
    // and 0.6, t1 = 0.5 gives (1.5 * 0.2 + 0.5 * 0.6) / 2 = 0.3. A domain without length takes the
    // start angle.
    const double phiA = s[1] > s[0] ? ((s[1] - t1) * sd->angle[0] + (t1 - s[0]) * sd->angle[1]) / (s[1] - s[0]) : sd->angle[0];
    const double phiB = u[1] > u[0] ? ((u[1] - t2) * sd->angle[2] + (t2 - u[0]) * sd->angle[3]) / (u[1] - u[0]) : sd->angle[2];
    Turn(R1, NA, phiA, TA);
    Turn(R2, NB, phiB, TB);
  } else {
    // Both tangents follow the chord from A to B, so the one at B already points the way the cubic
    // arrives and needs no turning.
    const double da = GI_BlendDot(D, NA), db = GI_BlendDot(D, NB);
    for (int k = 0; k < 3; k++) {
      TA[k] = D[k] - da * NA[k];
      TB[k] = D[k] - db * NB[k];
    }
    if (!GI_BlendUnit(TA, TA) || !GI_BlendUnit(TB, TB)) return 0;
  }
  double *cv = section->cv;
  memcpy(cv, P, sizeof P);
  memcpy(cv + 9, Q, sizeof Q);
  AF_CubicBezierFromEndTangents(3, P, TA, Q, TB, cv + 3, cv + 6);
  // Adds the section to the model as a curve of its own, from within the running sweep and
  // therefore before the command has checked the surface.
  if (sd->addShapes) {
    AG_SPLINE *bs = NULL;
    if (AF_ConvertBezierToAG_SPLINE(3, 0, 4, cv, &bs) == 0 && bs) {
      AG_OB *ob = bs;
      GI_AddObject(&ob, 0);
    }
  }
  return 0;
}

// The signed angle from the rail's tangent T to dir about N.
static double EndAngle(const double T[3], const double dir[3], const double N[3]) {
  // The reverse of Turn: turning T by the result about N gives dir back when both lie at right
  // angles to N. atan2 yields 0 to pi and the cross product adds the sign. For T = (1, 0, 0), N =
  // (0, 0, 1) and dir = (0, -1, 0) the angle is pi/2, made -pi/2 because T x dir points against N.
  const double along = GI_BlendDot(dir, T);
  double across[3], c[3];
  for (int k = 0; k < 3; k++) across[k] = dir[k] - along * T[k];
  double a = atan2(sqrt(GI_BlendDot(across, across)), along);
  GI_BlendCross(T, dir, c);
  if (GI_BlendDot(c, N) < 0) a = -a;
  return a;
}

// Carries both rails into 3-D, sets up the data for GI_VrbSectionCallback and sweeps between the
// two end sections; first belongs to the rails' ends and second to their starts. With srf null the
// sweep still runs, since its callback is what adds the section shapes, and the surface is
// dropped. Every path after the argument check reaches the frees at the bottom, which the zeroed
// structs make harmless when a step was skipped.
int32_t GI_VrbSweep(GI_VrbRail *a, GI_VrbRail *b, AF_NURB *first, AF_NURB *second, int32_t mode,
                    AG_SURFACE **srf) {
  if (srf) *srf = NULL;
  if (!a || !b || !first || !second || !first->cv || !second->cv || !first->knot) return -1;
  GI_VrbRail *rec[2] = {a, b};
  AF_NURB rail[2];
  memset(rail, 0, sizeof rail);
  int32_t result = 0;
  for (int i = 0; i < 2 && result == 0; i++) {
    AG_SPLINE *bs = Rail3d(rec[i]->curve, rec[i]->face->srf, GI_VRB_RAIL_FIT_TOL, NULL);
    if (!bs || AF_ConvertAG_SPLINEToNurb(bs, &rail[i]) != 0) result = -1;
    ag_db_bs(&bs);
  }
  GI_VrbSweepData sd;
  memset(&sd, 0, sizeof sd);
  sd.srfA = a->face->srf;
  sd.srfB = b->face->srf;
  sd.rail[0] = &rail[0];
  sd.rail[1] = &rail[1];
  sd.mode = mode;
  sd.addShapes = (GI_VrbMode() & GI_VRB_MAKE_SHAPES) ? 1 : 0;
  for (int i = 0; i < 2 && result == 0; i++) {
    AF_GetNurbDomain(&rail[i], &sd.domain[i][0], &sd.domain[i][1]);
    if (mode != 2) continue;
    for (int k = 0; k < 2 && result == 0; k++) {
      double T[3], N[3];
      if (!NurbTangent(&rail[i], sd.domain[i][k], T) || !NormalNear(rec[i]->face->srf, rec[i]->endPoint[k], N))
        result = -1;
      else
        sd.angle[2 * i + k] = EndAngle(T, rec[i]->endDir[k], N);
    }
  }
  AF_NURB_SRF out;
  memset(&out, 0, sizeof out);
  if (result == 0) {
    // The section at the rails' starts stands at their domain starts.
    const double *cvs[2] = {second->cv, first->cv};
    const double params[2][2] = {{sd.domain[0][0], sd.domain[0][1]}, {sd.domain[1][0], sd.domain[1][1]}};
    AF_SWEEP_INPUT in;
    memset(&in, 0, sizeof in);
    in.shape_count = 2;
    in.shape_is_rat = 0;
    in.shape_order = 4;
    in.shape_cv_count = 4;
    in.shape_knot = second->knot;
    in.shape_cv = cvs;
    // The sweep is closed only if both rails are.
    in.is_closed = AF_IsNurbClosed(&rail[0]) && AF_IsNurbClosed(&rail[1]);
    in.tolerance = GI_DistanceTolerance();
    in.apRail[0] = &rail[0];
    in.apRail[1] = &rail[1];
    in.aRailParameter[0] = params[0];
    in.aRailParameter[1] = params[1];
    if (AF_2RailSweep(&in, &sd, GI_VrbSectionCallback, &out) != 0) result = -1;
    if (result == 0 && srf && AF_ConvertNurbSrfToAG_SURFACE(&out, srf) != 0) {
      *srf = NULL;
      result = -1;
    }
  }
  free(out.cv);
  free(out.knot[0]);
  free(out.knot[1]);
  FreeNurb(&rail[0]);
  FreeNurb(&rail[1]);
  return result;
}

// ---- vrbfs ----

// The rail as a 3-D curve, or null.
static AG_OB *RailCurve(AG_SPLINE *rail, AG_SURFACE *srf) {
  AG_SPLINE *bs = Rail3d(rail, srf, GI_VRB_RAIL_FIT_TOL, NULL);
  return bs ? (AG_OB *)ag_crv_from_bs(bs) : NULL;
}

// Runs the blend from picking the faces to adding the results. Each step is tried only if the one
// before it worked, and the first to fail leaves its name in stage, which leads to the message and
// the cancelled action. Faces are cut, and the surface and rails added, only after every step has
// passed.
int32_t GI_VrbfsCommand(void) {
  GI_BeginAction();
  // The switch is cleared as it is read, so these questions come up once until GI_VrbResetSettings
  // sets it again; later runs use the stored mode word.
  if (GI_VrbfsTakeFirstUse()) GI_VrbAskMode();
  AG_FACE *faceA = NULL, *faceB = NULL;
  int32_t sideA = 0, sideB = 0;
  double angleA = 0, angleB = 0;
  AG_SPLINE *curveA = NULL, *radius = NULL;
  if (GI_VrbPickFaces(&faceA, &faceB, &sideA, &sideB, &angleA, &angleB, &curveA, &radius) != 0)
    return GI_CancelAction();
  double smallTol, tol, angleTol;
  GI_VrbCommandTolerances(&smallTol, &tol, &angleTol);
  GI_VrbRail A, B;
  memset(&A, 0, sizeof A);
  memset(&B, 0, sizeof B);
  const char *stage = NULL;
  GI_VrbBlend(faceA->srf, faceB->srf, sideA, sideB, angleA, angleB, smallTol, tol, angleTol, curveA, radius,
              &A.curve, &B.curve, NULL, &stage);
  const uint32_t mode = GI_VrbMode();
  AF_NURB atEnd, atStart;
  memset(&atEnd, 0, sizeof atEnd);
  memset(&atStart, 0, sizeof atStart);
  AG_SURFACE *srf = NULL;
  if (!A.curve || !B.curve) {
    // The missing rail is what marks the failure; this name is used when GI_VrbBlend gave none.
    if (!stage) stage = GI_VRB_STAGE_RAIL_A;
  } else if ((mode & GI_VRB_EXTEND_RAILS) &&
             (GI_VrbExtendRail(&A.curve, faceA) != 0 || GI_VrbExtendRail(&B.curve, faceB) != 0)) {
    stage = GI_VRB_STAGE_EXTEND;
  } else if ((mode & GI_VRB_TRIM_RAILS) &&
             (GI_VrbTrimRail(&A.curve, faceA) != 0 || GI_VrbTrimRail(&B.curve, faceB) != 0)) {
    stage = GI_VRB_STAGE_TRIM;
  } else {
    const double dist = GI_DistanceTolerance();
    A.face = faceA, A.side = sideA, A.tolerance = dist;
    B.face = faceB, B.side = sideB, B.tolerance = dist;
    if (GI_VrbRailEnds(&A, &B) != 0) {
      stage = GI_VRB_STAGE_RAIL_ENDS;
    } else {
      GI_VrbEndShapes(&A, &B, &atEnd, &atStart);
      if (GI_VrbSweep(&A, &B, &atEnd, &atStart, (int32_t)(mode & GI_VRB_SECTION_MODE),
                      (mode & GI_VRB_MAKE_SURFACE) ? &srf : NULL) != 0) {
        stage = GI_VRB_STAGE_SWEEP;
      } else if (srf && GI_VrbCheckSides(srf, 0, faceA->srf, faceB->srf, 2 * tol + GI_VRB_RAIL_FIT_TOL) != 0) {
        // The sides may stray by twice tol, which is the full distance tolerance, plus the 0.001
        // allowed in fitting the rails: 0.011 for a distance tolerance of 0.01. A surface beyond
        // that is freed, so srf is null on the failure path.
        ag_db_srf(&srf);
        stage = GI_VRB_STAGE_CHECK;
      } else {
        // Clears a name GI_VrbBlend may have left although both rails came out, which would be
        // taken for a failure below.
        stage = NULL;
      }
    }
  }
  FreeNurb(&atEnd);
  FreeNurb(&atStart);
  if (stage) {
    ag_db_bs(&A.curve);
    ag_db_bs(&B.curve);
    ag_db_bs(&curveA);
    ag_db_bs(&radius);
    GI_VrbPrintFailure(stage);
    return GI_CancelAction();
  }
  if (mode & GI_VRB_TRIM_FACES) {
    GI_VrbRail *recs[2] = {&A, &B};
    for (GI_VrbRail *r : recs) {
      AG_OB *cut = RailCurve(r->curve, r->face->srf);
      AG_LIST *pieces = NULL;
      if (cut && ag_cut_face_by_ob(r->face, cut, &pieces) > 0 && pieces) {
        // The pieces take the face's place in the model. If the rail does not cut the face, the
        // face stays as it is and any pieces are freed.
        AG_OB *face = r->face, *list = pieces;
        GI_DeleteObject(&face);
        GI_AddObject(&list, 0);
      } else if (pieces) {
        AG_OB *list = pieces;
        ag_ob_delete(&list);
      }
      ag_ob_delete(&cut);
    }
  }
  if (srf) {
    AG_OB *ob = srf;
    GI_AddObject(&ob, 0);
  }
  if (mode & GI_VRB_MAKE_RAILS) {
    AG_OB *ra = RailCurve(A.curve, faceA->srf), *rb = RailCurve(B.curve, faceB->srf);
    if (ra) GI_AddObject(&ra, 0);
    if (rb) GI_AddObject(&rb, 0);
  }
  ag_db_bs(&A.curve);
  ag_db_bs(&B.curve);
  ag_db_bs(&curveA);
  ag_db_bs(&radius);
  return GI_DoneAction();
}
