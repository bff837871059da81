// gi_ffb.cpp: the face-face blend ffb along two chains of face edges: the
// chains picked edge by edge and joined into curves, the optional start
// and end shapes, the ranges picked on the chains (closed chains rotated
// to start where the user says), the boundary data the section rules read,
// and the two-rail sweep between the chains.  The rules are in
// gi_ffb_rules.cpp.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_curve.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_srf.h"
#include "ag/ag_topo.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_blend.h"
#include "gi_blend_vec.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"

// The pick kinds of trimmed edges and curves.
static const int32_t GI_FFB_KIND_CURVE = 1;
static const int32_t GI_FFB_KIND_EDGE = 2;
// The starting rule of both settings: "Smooth".
static const int32_t GI_FFB_DEFAULT_RULE = 3;
// Control points farther apart than this (squared) are moved to their
// midpoint before the chain's pieces are joined.
static const double GI_FFB_JOIN_GAP2 = 1e-12;
// A start point this close to a closed chain's seam leaves it as it is.
static const double GI_FFB_SEAM_EPS = 1e-10;
// The degree of the sweep's shapes.
static const int32_t GI_FFB_SHAPE_DEGREE = 5;

// The two settings are indices into GI_FfbRules and GI_FfbRuleWords. They outlive one run of the
// command, so the last accepted choice becomes the next default.
static int32_t s_ShapeType = GI_FFB_DEFAULT_RULE;
static int32_t s_EndType = GI_FFB_DEFAULT_RULE;

int32_t GI_FfbShapeTypeSetting(void) { return s_ShapeType; }
int32_t GI_FfbEndTypeSetting(void) { return s_EndType; }


// ---- Chains ----

static GI_FfbChainEdge *LastMember(const GI_FfbChain *c) {
  // Walks the list from its head because a chain stores no tail pointer. An empty or null chain
  // gives NULL.
  GI_FfbChainEdge *m = c ? c->members : NULL;
  while (m && m->next) m = m->next;
  return m;
}

// The 3-D curve's end point and forward tangent from inside its domain.
static bool CurveEnd(AG_CURVE *crv, int end, double P[3], double T[3]) {
  double d[2];
  if (!crv || ag_domain(crv, d) < 0) return false;
  // The side argument makes the end of the domain evaluate from the left and its start from the
  // right, so the tangent comes from within the curve at both ends.
  return ag_eval1_geom(end ? d[1] : d[0], crv, end ? -1 : 1, P, T, NULL) >= 0;
}

// A member's start (end 0) or end (1) along the chain with the chain's
// forward tangent there.
static bool MemberEnd(const GI_FfbChainEdge *m, int end, double P[3], double T[3]) {
  // A reversed member begins where its edge's curve ends, so the end index is swapped here and the
  // tangent negated below. Callers can then treat the chain as running one way.
  const int e = m->reversed ? 1 - end : end;
  if (!CurveEnd(ag_te_edge(m->edge), e, P, T)) return false;
  if (m->reversed)
    for (int k = 0; k < 3; k++) T[k] = -T[k];
  return true;
}

// The code tells where the edge joins and how: negative goes before the head, positive after the
// tail, and magnitude 2 means the edge runs against the chain. 0 means it does not join. An empty
// chain takes its first edge forward as 1.
int32_t GI_FfbClassifyEdge(const GI_FfbChain *chain, AG_TEDGE *edge, double tol2, double c) {
  if (!chain || !chain->members) return 1;
  double S[3], TS[3], E[3], TE[3], H[3], TH[3], Q[3], TQ[3];
  AG_CURVE *crv = ag_te_edge(edge);
  if (!CurveEnd(crv, 0, S, TS) || !CurveEnd(crv, 1, E, TE)) return 0;
  if (!MemberEnd(chain->members, 0, H, TH) || !MemberEnd(LastMember(chain), 1, Q, TQ)) return 0;
  // Here the edge starts at the chain's head, so it must be turned round to lead into it. Its
  // tangent is therefore compared with the sign changed. The head is tested before the tail, so an
  // edge that would close the chain is put in front.
  if (AF_PointsCoincide(3, S, H, tol2) && c <= -GI_BlendDot(TH, TS)) return -2;
  if (AF_PointsCoincide(3, E, H, tol2) && c <= GI_BlendDot(TH, TE)) return -1;
  if (AF_PointsCoincide(3, S, Q, tol2) && c <= GI_BlendDot(TQ, TS)) return 1;
  if (AF_PointsCoincide(3, E, Q, tol2) && c <= -GI_BlendDot(TQ, TE)) return 2;
  return 0;
}

// Compares positions only, so a closed chain may still have a corner at its seam. One edge that
// closes on itself counts as closed.
int32_t GI_FfbChainClosed(const GI_FfbChain *chain, double tol2) {
  if (!chain || !chain->members) return 0;
  double H[3], TH[3], Q[3], TQ[3];
  if (!MemberEnd(chain->members, 0, H, TH) || !MemberEnd(LastMember(chain), 1, Q, TQ)) return 0;
  return AF_PointsCoincide(3, H, Q, tol2);
}

// Trusts the code from GI_FfbClassifyEdge and does not test the geometry again. Nothing is linked
// until the allocation has succeeded, so a failure leaves the chain as it was.
int32_t GI_FfbAddMember(GI_FfbChain *chain, AG_TEDGE *edge, int32_t code) {
  if (!chain || !edge || code == 0) return -1;
  GI_FfbChainEdge *m = (GI_FfbChainEdge *)calloc(1, sizeof *m);
  if (!m) return -1;
  m->edge = edge;
  m->face = ag_te_face(edge);
  // The sign of the code picks the end of the list and the magnitude picks the direction, so both
  // 2 and -2 mean reversed.
  m->reversed = code == 2 || code == -2;
  if (code < 0) {
    m->next = chain->members;
    if (chain->members) chain->members->prev = m;
    chain->members = m;
  } else {
    GI_FfbChainEdge *last = LastMember(chain);
    m->prev = last;
    if (last) last->next = m;
    else chain->members = m;
  }
  return 0;
}

// Releases the list nodes and the curve copies made by GI_FfbJoinChain. The picked edges and faces
// are only referred to and stay in the model.
static void FreeChain(GI_FfbChain *c) {
  for (GI_FfbChainEdge *m = c->members; m;) {
    GI_FfbChainEdge *next = m->next;
    ag_db_crv(&m->curve);
    free(m);
    m = next;
  }
  c->members = NULL;
  ag_db_crv(&c->curve);
}

// The first and last control points of a curve's first and last pieces.
static double *FirstPoint(AG_CURVE *c) { return c && c->bs0 && c->bs0->node0 ? c->bs0->node0->Pw : NULL; }
static double *LastPoint(AG_CURVE *c) {
  // The pieces form a ring, so the one before the first is the last. Its control points are a
  // plain list that has to be walked to the end.
  AG_CNODE *n = c && c->bs0 ? c->bs0->prev->node0 : NULL;
  while (n && n->next) n = n->next;
  return n ? n->Pw : NULL;
}

// Lays the members end to end on one parameter line starting at 0, where each keeps the length of
// its own domain. Members with domain lengths 2 and 3 get the ranges [0, 2] and [2, 5], and the
// chain runs from 0 to 5. GI_FfbMemberAt later uses these ranges to get from a chain parameter
// back to an edge.
int32_t GI_FfbJoinChain(GI_FfbChain *chain) {
  if (!chain || !chain->members) return -1;
  ag_db_crv(&chain->curve);
  double a = 0;
  for (GI_FfbChainEdge *m = chain->members; m; m = m->next) {
    ag_db_crv(&m->curve);
    // Works on a copy, because the flip and the new parameters must not reach the edge's own
    // curve.
    m->curve = (AG_CURVE *)ag_ob_copy(ag_te_edge(m->edge));
    double d[2];
    if (!m->curve || ag_domain(m->curve, d) < 0) return -1;
    if (m->reversed) ag_crv_flip(m->curve);
    const double len = d[1] - d[0];
    ag_crv_reparam(m->curve, a, a + len);
    m->range[0] = a;
    m->range[1] = a + len;
    a += len;
    // The member keeps its own curve, so a second copy is the one joined into the chain and then
    // released.
    AG_CURVE *piece = ag_crv_copy(m->curve, NULL);
    if (!piece) return -1;
    if (!chain->curve) {
      chain->curve = piece;
      continue;
    }
    double *p = LastPoint(chain->curve), *q = FirstPoint(piece);
    // Both end points move to the shared midpoint so that the pieces meet exactly when joined. The
    // limit is squared, so it stands for a distance of 1e-6.
    if (p && q && !AF_PointsCoincide(3, p, q, GI_FFB_JOIN_GAP2))
      for (int k = 0; k < 3; k++) p[k] = q[k] = 0.5 * (p[k] + q[k]);
    ag_crv_concat(chain->curve, piece);
    ag_db_crv(&piece);
  }
  // A fresh join discards any earlier range and rotation, since both referred to the old curve.
  chain->start = 0;
  chain->end = a;
  chain->seamShift = 0;
  return 0;
}

static bool InChain(const GI_FfbChain *c, const AG_TEDGE *te) {
  for (const GI_FfbChainEdge *m = c->members; m; m = m->next)
    if (m->edge == te) return true;
  return false;
}

// Collects edges for one chain until the user ends the prompt or the chain closes, then does the
// same for the second. An edge that does not join, or is already in the chain, is ignored and the
// prompt comes again.
int32_t GI_FfbPickChains(GI_FfbContext *ctx) {
  if (!ctx) return -1;
  static const char *const kPrompts[2] = {"\nFirst edge", "\nSecond edge"};
  const double tol2 = ctx->tolerance;
  for (int i = 0; i < 2; i++) {
    GI_FfbChain *c = &ctx->chain[i];
    const char *prompt = kPrompts[i];
    bool added = false;
    for (;;) {
      GETOBJ go;
      InitGetObj(&go);
      go.prompt = prompt;
      go.kinds = GI_FFB_KIND_EDGE;
      go.flags |= GP_ENTER;
      if (GetObj(&go) != PICK_POINT || !go.picked) break;
      AG_TEDGE *te = (AG_TEDGE *)go.picked;
      if (ag_type(te) == AG_ID_TEDGE && !InChain(c, te)) {
        const int32_t code = GI_FfbClassifyEdge(c, te, tol2, ctx->tangentCos);
        if (code != 0 && GI_FfbAddMember(c, te, code) == 0) {
          GI_HighlightObject(te);
          added = true;
        }
      }
      if (GI_FfbChainClosed(c, tol2)) break;
      prompt = "more...";
    }
    if (!c->members) return -1;
    // A chain that gained no edge in this call keeps the curve and range it came with.
    if (added && GI_FfbJoinChain(c) != 0) return -1;
  }
  return 0;
}

// ---- Shapes and ranges ----

int32_t GI_FfbShapeOnChains(AG_OB *shape, int32_t end, AG_CURVE *chainCurve, double tolerance, double *param) {
  if (!shape || !chainCurve) return 0;
  double d[2], P[3], t = 0, Q[3];
  if (ag_domain(shape, d) < 0 || ag_eval1_0(end ? d[1] : d[0], shape, P) < 0) return 0;
  if (ag_pt_crv_param(chainCurve, P, 0, &t) != 0 || ag_eval1_0(t, chainCurve, Q) < 0) return 0;
  const double dx = P[0] - Q[0], dy = P[1] - Q[1], dz = P[2] - Q[2];
  // Written as a negated less-than so that a distance that is not a number is rejected too.
  if (!(dx * dx + dy * dy + dz * dz < tolerance * tolerance)) return 0;
  if (param) *param = t;
  return 1;
}

// One shape prompt: the picked curve spanning the chains, reversed when it
// runs from chain 2 to chain 1, with its parameters on both chains.
static AF_NURB *PickShape(GI_FfbContext *ctx, const char *prompt, double p[2]) {
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = prompt;
  go.kinds = GI_FFB_KIND_CURVE;
  go.flags |= GP_ENTER;
  if (GetObj(&go) != PICK_POINT || !go.picked) return NULL;
  AG_OB *ob = (AG_OB *)go.picked;
  AG_CURVE *c1 = ctx->chain[0].curve, *c2 = ctx->chain[1].curve;
  int reversed = -1;
  // Tries the shape as running from chain 1 to chain 2, then the other way round. A failed first
  // try may already have set p[0], but the second try overwrites it, and when both fail the caller
  // ignores p.
  if (GI_FfbShapeOnChains(ob, 0, c1, ctx->tolerance, &p[0]) && GI_FfbShapeOnChains(ob, 1, c2, ctx->tolerance, &p[1]))
    reversed = 0;
  else if (GI_FfbShapeOnChains(ob, 1, c1, ctx->tolerance, &p[0]) &&
           GI_FfbShapeOnChains(ob, 0, c2, ctx->tolerance, &p[1]))
    reversed = 1;
  if (reversed < 0) return NULL;
  AF_NURB *n = (AF_NURB *)calloc(1, sizeof *n);
  if (!n) return NULL;
  if (AF_ConvertAG_ObjectToNurb(ob, n) != 0) {
    free(n);
    return NULL;
  }
  // From here on the shape's first control point lies on chain 1, the order in which the section
  // rules and the sweep take their sections.
  if (reversed) AF_ReverseNurb(n);
  GI_HighlightObject(ob);
  return n;
}

// Shapes are optional, so an empty or unsuitable pick still returns 0. A picked shape fixes that
// end of the range on both chains, and PickRange then does not ask for it.
int32_t GI_FfbPickShapes(GI_FfbContext *ctx) {
  if (!ctx) return -1;
  double p[2];
  if ((ctx->startShape = PickShape(ctx, "Start shape", p)) != NULL) {
    ctx->chain[0].start = p[0];
    ctx->chain[1].start = p[1];
  }
  if ((ctx->endShape = PickShape(ctx, "End shape", p)) != NULL) {
    ctx->chain[0].end = p[0];
    ctx->chain[1].end = p[1];
  }
  return 0;
}

// Moves the seam of a closed chain to s by cutting there and putting the front part behind the
// rest. With the domain [0, 10] and s = 3, the part from 3 to 10 becomes [0, 7] and the part from
// 0 to 3 becomes [7, 10]. The members' ranges keep the old parameters, and seamShift records the
// offset between the two.
int32_t GI_FfbRotateClosedChain(GI_FfbChain *chain, double s) {
  double d[2];
  if (!chain || !chain->curve || ag_domain(chain->curve, d) < 0) return -1;
  AG_CURVE *before = ag_crv_split(chain->curve, s);
  if (!before) return -1;
  // The two parts must share the parameter d[1] - s before they are joined, so that the new curve
  // runs without a gap from 0 to the old length.
  ag_crv_reparam(chain->curve, 0, d[1] - s);
  ag_crv_reparam(before, d[1] - s, d[1] - d[0]);
  ag_crv_concat(chain->curve, before);
  ag_db_crv(&before);
  chain->seamShift = s;
  return 0;
}

// A point on the chain curve: 1 given (in *t), 0 not given, -1 cancelled.
static int32_t ChainPoint(const char *prompt, AG_CURVE *curve, double *t) {
  double param[2] = {0, 0}, P[3];
  // A result of 0 is a given point and -2 a cancel; other results leave the chain's present value
  // in place.
  const int32_t r = GI_GetPointOnObjectDefault(prompt, curve, param, P);
  if (r == 0) {
    *t = param[0];
    return 1;
  }
  return r == -2 ? -1 : 0;
}

// Settles one chain's start and end from the shapes, the user's points or the present range. A
// start greater than the end is allowed and means the chain is swept backwards; GI_FfbSweep turns
// the curve round in that case.
static int32_t PickRange(GI_FfbContext *ctx, int i, const char *startPrompt, const char *endPrompt) {
  GI_FfbChain *c = &ctx->chain[i];
  GI_HighlightObject(c->curve);
  double s = c->start, e = c->end;
  int32_t hasS = ctx->startShape ? 1 : ChainPoint(startPrompt, c->curve, &s);
  if (hasS < 0) return -1;
  int32_t hasE = ctx->endShape ? 1 : ChainPoint(endPrompt, c->curve, &e);
  if (hasE < 0) return -1;
  double d[2];
  if (ag_domain(c->curve, d) < 0) return -1;
  const bool closed = ag_crv_is_closed(c->curve) != 0;
  if (hasS && hasE) {
    if (!closed) {
      c->start = s;
      c->end = e;
    } else {
      if (GI_FfbRotateClosedChain(c, s) != 0) return -1;
      c->start = 0;
      // After the rotation the start is 0, and the end is the distance travelled forward from s to
      // e, through the old seam if needed. On [0, 10] with s = 8 and e = 3 this is 2 + 3 = 5.
      c->end = s <= e ? e - s : (d[1] - s) + (e - d[0]);
    }
  } else if (hasS) {
    if (!closed) {
      // With only a start given, the range runs to the farther old end. On a range from 0 to 10, a
      // start at 8 is nearer to 10, so the range becomes 8 to 0.
      if (fabs(s - c->end) < fabs(s - c->start)) c->end = c->start;
      c->start = s;
    } else if (fabs(s - d[0]) > GI_FFB_SEAM_EPS && fabs(s - d[1]) > GI_FFB_SEAM_EPS) {
      if (GI_FfbRotateClosedChain(c, s) != 0) return -1;
      c->start = 0;
      // A lone start on a closed chain means one full turn from that point.
      c->end = d[1] - d[0];
    }
  } else if (hasE) {
    // The mirror of the start case: on a range from 0 to 10, an end at 2 is nearer to 0, so the
    // range becomes 10 to 2.
    if (fabs(e - c->start) < fabs(e - c->end)) c->start = c->end;
    c->end = e;
  }
  GI_UnhighlightObject(c->curve);
  return hasS || hasE ? 1 : 0;
}

int32_t GI_FfbPickRanges(GI_FfbContext *ctx) {
  if (!ctx) return -1;
  for (int i = 0; i < 2; i++)
    for (GI_FfbChainEdge *m = ctx->chain[i].members; m; m = m->next) GI_UnhighlightObject(m->edge);
  static const char *const kPrompts[2][2] = {{"Start of first edge", "End of first edge"},
                                             {"Start of second edge", "End of second edge"}};
  int32_t given = 0;
  for (int i = 0; i < 2; i++) {
    const int32_t r = PickRange(ctx, i, kPrompts[i][0], kPrompts[i][1]);
    if (r < 0) return -1;
    given += r;
  }
  // When the user gave no ends, or a rotation reset a range to run forward from 0, the two chains
  // may run opposite ways and the sweep would twist. The tangents at the middle of the ranges
  // decide, and chain 2 swaps its ends when they oppose. Otherwise the given ends fix the
  // direction.
  if (given == 0 || ctx->chain[0].seamShift != 0 || ctx->chain[1].seamShift != 0) {
    double T[2][3];
    for (int i = 0; i < 2; i++) {
      const GI_FfbChain *c = &ctx->chain[i];
      if (ag_eval1_tan(0.5 * (c->start + c->end), c->curve, T[i]) < 0) return 0;
    }
    if (GI_BlendDot(T[0], T[1]) < 0) {
      const double t = ctx->chain[1].start;
      ctx->chain[1].start = ctx->chain[1].end;
      ctx->chain[1].end = t;
    }
  }
  return 0;
}

// ---- Boundary data ----

GI_FfbChainEdge *GI_FfbMemberAt(const GI_FfbChain *chain, double t, double *m) {
  if (!chain || !chain->curve) return NULL;
  double d[2];
  if (ag_domain(chain->curve, d) < 0) return NULL;
  double x;
  if (t >= 0) {
    x = chain->seamShift + t;
    // On a chain of length 10 rotated by 3, t = 8 gives 11, which wraps to 1.
    if (x > d[1]) x -= d[1];
  } else {
    x = t - chain->seamShift;
    // The reversed curve has the domain [-10, 0] in the same example, so t = -8 gives -11, wraps
    // to -1, and the absolute value finds the same member.
    if (x < d[0]) x -= d[0];
  }
  if (m) *m = x;
  const double a = fabs(x);
  // Ranges include both ends, so a parameter on a joint belongs to the earlier member.
  for (GI_FfbChainEdge *e = chain->members; e; e = e->next)
    if (a >= e->range[0] && a <= e->range[1]) return e;
  return NULL;
}

// Gives for both chains the face, point, edge tangent, surface parameters, surface normal and the
// direction B across the edge. The point is evaluated on the trimmed edge itself and not on the
// joined curve, so it is free of the midpoint moves made at the joints.
int32_t GI_FfbBoundaryData(GI_FfbContext *ctx, double t1, double t2, GI_FfbBoundary out[2]) {
  if (!ctx || !out) return -1;
  const double ts[2] = {t1, t2};
  for (int i = 0; i < 2; i++) {
    double m = 0;
    GI_FfbChainEdge *e = GI_FfbMemberAt(&ctx->chain[i], ts[i], &m);
    double d[2];
    if (!e || !e->face || ag_domain(e->edge, d) < 0) return -1;
    const double r0 = e->range[0], r1 = e->range[1];
    // The share of the member covered so far; a member of no length counts as its start.
    const double f = r1 > r0 ? (fabs(m) - r0) / (r1 - r0) : 0.0;
    // The share is measured from the near end of the edge's domain when the member's direction
    // agrees with the edge's sense on its face, else from the far end. With f = 0.25 on [0, 4]
    // this gives 1 or 3.
    const double s = (e->reversed != 0) == (e->edge->revedge == 1) ? d[0] + (d[1] - d[0]) * f
                                                                   : d[1] - (d[1] - d[0]) * f;
    GI_FfbBoundary &b = out[i];
    b.face = e->face;
    if (ag_eval1_geom(s, e->edge, 1, b.P, b.T, NULL) < 0) return -1;
    if (ag_pt_srf_param(b.face->srf, b.P, 0, b.uv) < 0) return -1;
    if (ag_eval2_nrm(b.uv[0], b.uv[1], b.face->srf, 0, b.N) < 0) return -1;
    // B is the tangent crossed with the normal, so it lies in the face's tangent plane, square to
    // the edge. The rules take their leaving directions from it or pick the sign of theirs by it.
    b.B[0] = b.T[1] * b.N[2] - b.T[2] * b.N[1];
    b.B[1] = b.T[2] * b.N[0] - b.T[0] * b.N[2];
    b.B[2] = b.T[0] * b.N[1] - b.T[1] * b.N[0];
  }
  return 0;
}

// ---- Sweep ----

int32_t GI_FfbEndShape(GI_FfbContext *ctx, double t1, double t2, GI_FfbRuleFn rule, AF_NURB *out) {
  if (!ctx || !out || !rule) return -1;
  memset(out, 0, sizeof *out);
  out->cv = (double *)calloc(6 * 3, sizeof(double));
  out->knot = (double *)malloc(10 * sizeof(double));
  if (!out->cv || !out->knot) {
    free(out->cv);
    free(out->knot);
    memset(out, 0, sizeof *out);
    return -1;
  }
  out->dim = 3;
  out->order = 6;
  out->cv_count = 6;
  // This knot convention leaves out the two outermost knots, so the count is order + points - 2 =
  // 10, five at each end.
  for (int i = 0; i < 10; i++) out->knot[i] = i < 5 ? 0.0 : 1.0;
  // With the flag set, the rules would take these parameters for a finished end section and leave
  // it untouched.
  ctx->inSweep = 0;
  rule(ctx, t1, t2, out);
  return 0;
}

// Frees the arrays but not the structure, and zeroes it so that a second call does no harm.
static void FreeNurb(AF_NURB *n) {
  if (!n) return;
  free(n->cv);
  free(n->knot);
  memset(n, 0, sizeof *n);
}

// A copy of the curve with its own arrays.
static bool CopyNurb(const AF_NURB *from, AF_NURB *to) {
  *to = *from;
  const size_t cvs = (size_t)from->cv_count * (from->dim + from->is_rat);
  const size_t knots = (size_t)from->order + from->cv_count - 2;
  // Both pointers are replaced before either is tested, so the cleanup on failure cannot free the
  // source's arrays.
  to->cv = (double *)malloc(cvs * sizeof(double));
  to->knot = (double *)malloc(knots * sizeof(double));
  if (!to->cv || !to->knot) {
    FreeNurb(to);
    return false;
  }
  memcpy(to->cv, from->cv, cvs * sizeof(double));
  memcpy(to->knot, from->knot, knots * sizeof(double));
  return true;
}

// The sweep's hook: the shape type's rule on every section.
static int SweepSection(void *context, double t0, double t1, AF_NURB *section) {
  GI_FfbContext *ctx = (GI_FfbContext *)context;
  // A type outside the table falls back to the first rule.
  const int32_t k = ctx->shapeType >= 0 && ctx->shapeType < GI_FFB_RULE_COUNT ? ctx->shapeType : 0;
  GI_FfbRules[k](ctx, t0, t1, section);
  return 0;
}

// Turns the chains into rails, gets the two end sections, brings them to one common form and runs
// the two-rail sweep. The surface goes to ctx->result; failures return a negative code. A backward
// range reverses the chain's curve in the context for good.
int32_t GI_FfbSweep(GI_FfbContext *ctx) {
  if (!ctx || !ctx->chain[0].curve || !ctx->chain[1].curve) return -1;
  AF_NURB rail[2];
  memset(rail, 0, sizeof rail);
  for (int i = 0; i < 2; i++) {
    GI_FfbChain *c = &ctx->chain[i];
    if (c->end < c->start) {
      // Reversing negates the parameters, so a range from 8 to 2 becomes -8 to -2: the same
      // points, now in rising order. GI_FfbMemberAt depends on that sign.
      ag_crv_reverse(c->curve);
      c->start = -c->start;
      c->end = -c->end;
    }
    const int rc = AF_ConvertAG_ObjectToNurb(c->curve, &rail[i]);
    if (rc != 0) {
      FreeNurb(&rail[0]);
      return rc < 0 ? rc : -1;
    }
  }
  const GI_FfbChain &c1 = ctx->chain[0], &c2 = ctx->chain[1];
  const int32_t endRule = ctx->endType >= 0 && ctx->endType < GI_FFB_RULE_COUNT ? ctx->endType : 0;
  AF_NURB made[2];
  memset(made, 0, sizeof made);
  int32_t rc = 0;
  const AF_NURB *ends[2] = {ctx->startShape, ctx->endShape};
  if (!ends[0]) {
    rc = GI_FfbEndShape(ctx, c1.start, c2.start, GI_FfbRules[endRule], &made[0]);
    ends[0] = &made[0];
  }
  if (rc == 0 && !ends[1]) {
    rc = GI_FfbEndShape(ctx, c1.end, c2.end, GI_FfbRules[endRule], &made[1]);
    ends[1] = &made[1];
  }
  AF_NURB shape[2];
  memset(shape, 0, sizeof shape);
  // Raising the degree and matching the knots change the shapes in place, so copies are used and
  // the context's shapes stay as picked.
  if (rc == 0 && (!CopyNurb(ends[0], &shape[0]) || !CopyNurb(ends[1], &shape[1]))) rc = -1;
  // The section rules return without acting on fewer than six control points, which is what degree
  // 5 guarantees.
  for (int k = 0; k < 2 && rc == 0; k++)
    if (AF_IncreaseNurbDegree(&shape[k], 1, 1, GI_FFB_SHAPE_DEGREE) < 0) rc = -1;
  // The sweep input has room for only one order, point count and knot vector, so both shapes must
  // agree in them first.
  if (rc == 0 && AF_MakeNurbsCompatible(ctx->tolerance, 2, shape, 1, 1) != 0) rc = -1;
  if (rc == 0) {
    AF_SWEEP_INPUT in;
    memset(&in, 0, sizeof in);
    in.shape_count = 2;
    in.shape_is_rat = shape[0].is_rat;
    in.shape_order = shape[0].order;
    in.shape_cv_count = shape[0].cv_count;
    in.shape_knot = shape[0].knot;
    const double *cvs[2] = {shape[0].cv, shape[1].cv};
    in.shape_cv = cvs;
    in.tolerance = ctx->tolerance;
    in.apRail[0] = &rail[0];
    in.apRail[1] = &rail[1];
    const double p1[2] = {c1.start, c1.end}, p2[2] = {c2.start, c2.end};
    in.aRailParameter[0] = p1;
    in.aRailParameter[1] = p2;
    double x[3], y[3];
    GI_GetCPlane(NULL, x, y, in.plane_normal);
    AF_NURB_SRF srf;
    memset(&srf, 0, sizeof srf);
    const size_t knots = (size_t)shape[0].order + shape[0].cv_count - 2;
    // The knots across the section are supplied here from the common shape, in an array of their
    // own, because the surface's arrays are freed separately from the shape's.
    srf.knot[1] = (double *)malloc(knots * sizeof(double));
    if (!srf.knot[1]) {
      rc = -1;
    } else {
      memcpy(srf.knot[1], shape[0].knot, knots * sizeof(double));
      // While this is set, the rules skip the sections at the two ends of the range, so the picked
      // or made end shapes survive unchanged.
      ctx->inSweep = 1;
      rc = AF_2RailSweep(&in, ctx, SweepSection, &srf);
      ctx->inSweep = 0;
      AG_SURFACE *out = NULL;
      if (rc == 0 && (rc = AF_ConvertNurbSrfToAG_SURFACE(&srf, &out)) == 0) ctx->result = out;
      if (rc > 0) rc = -rc;
    }
    free(srf.cv);
    free(srf.knot[0]);
    free(srf.knot[1]);
  }
  FreeNurb(&shape[0]);
  FreeNurb(&shape[1]);
  FreeNurb(&made[0]);
  FreeNurb(&made[1]);
  FreeNurb(&rail[0]);
  FreeNurb(&rail[1]);
  return rc;
}

// Frees the chains and the picked shapes but not ctx->result, which the owner must take out
// beforehand.
void GI_FfbFreeContext(GI_FfbContext *ctx) {
  if (!ctx) return;
  FreeChain(&ctx->chain[0]);
  FreeChain(&ctx->chain[1]);
  AF_NURB **shapes[2] = {&ctx->startShape, &ctx->endShape};
  for (AF_NURB **s : shapes) {
    FreeNurb(*s);
    free(*s);
    *s = NULL;
  }
}

// ---- The command ----

int32_t GI_FfbCommand(void) {
  GI_BeginAction();
  GI_FfbContext ctx;
  memset(&ctx, 0, sizeof ctx);
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  // Picks, shape ends and the sweep work to half the modelling tolerance.
  ctx.tolerance = tol / 2;
  ctx.tangentCos = cos(AG_PI);
  bool go = GI_FfbPickChains(&ctx) == 0 && GI_FfbPickShapes(&ctx) == 0;
  // Two picked shapes already fix both ends on both chains and leave no end section to make, so
  // the range and end type prompts are skipped.
  const bool bothShapes = ctx.startShape && ctx.endShape;
  if (go && !bothShapes) go = GI_FfbPickRanges(&ctx) == 0;
  if (s_EndType < 0) s_EndType = GI_FFB_DEFAULT_RULE;
  if (s_ShapeType < 0) s_ShapeType = GI_FFB_DEFAULT_RULE;
  if (go && !bothShapes) {
    int32_t index = s_EndType;
    // Only the first four words are offered: "Natural" adjusts points a section already has, and a
    // made end section starts with zeros.
    go = GI_ChooseWord("End type", 4, GI_FfbRuleWords, 1, &index) == 0;
    if (go) ctx.endType = s_EndType = index;
  }
  if (go) {
    int32_t index = s_ShapeType;
    go = GI_ChooseWord("Shape type", GI_FFB_RULE_COUNT, GI_FfbRuleWords, 1, &index) == 0;
    // The remembered setting changes only after the choice is accepted, so a cancel keeps the old
    // default.
    if (go) ctx.shapeType = s_ShapeType = index;
  }
  if (go) GI_FfbSweep(&ctx);
  ag_db_crv(&ctx.chain[0].curve);
  ag_db_crv(&ctx.chain[1].curve);
  if (ctx.result) {
    ag_srf_reparam_cp_len(ctx.result);
    AG_OB *ob = ctx.result;
    // Cleared because the object is handed to GI_AddObject through ob and must no longer be
    // reached through the context.
    ctx.result = NULL;
    GI_AddObject(&ob, 0);
  }
  GI_FfbFreeContext(&ctx);
  GI_EndAction();
  return 1;
}
