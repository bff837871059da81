// gi_coff.cpp: the curve offset command coff and the assembly of the
// in-house planar offset's Bezier segments into NURBS curves: segments cut
// at their self-intersections, the chain through the piece nearest the
// through point marked (the loops stay out), and consecutive meeting
// pieces joined into curves.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "af_ag/af_ag.h"
#include "ag/ag_run.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_loft.h"
#include "gi/gi_planar.h"
#include "gi/gi_services.h"

// Reports a failed condition and returns from the function that uses it, so it belongs in
// functions that return a status and ahead of allocations that would have to be freed. The
// do-while wrapper makes it act as one statement after an if.
#define GI_COFF_CHECK(cond)                                                  \
  do {                                                                       \
    if (!(cond)) {                                                           \
      AF_Error(GI_COFF_SOURCE, __LINE__, "ILLEGAL INPUT: (" #cond ") failed"); \
      return AF_ILLEGAL_INPUT;                                               \
    }                                                                        \
  } while (0)

// The pieces and curves grow by this many.
static const int32_t GI_OFFSET_GROWTH = 16;
// Parts shorter than this in Bezier parameter are dropped.
static const double GI_OFFSET_MIN_PART = 2.220446049250313e-16;
// Intersections up to this parameter are looked at; cuts above 1 do not
// count.
static const double GI_OFFSET_CUT_LIMIT = 1.1;
// Intersection flags whose record is skipped when it belongs to a group.
static const int32_t GI_OFFSET_SKIP_FLAGS = AF_CROSSING_END_I | AF_CROSSING_END_J;

// ---- Pieces ----

void GI_FreeOffsetPieces(GI_OffsetPieces *p) {
  // A null list is accepted. The list owns the control points of its pieces, so these go before
  // the array that holds their pointers. The final clearing leaves an empty list that can be
  // filled or freed again.
  if (!p) return;
  for (int32_t i = 0; i < p->count; i++) free(p->piece[i].bez.cv);
  free(p->piece);
  memset(p, 0, sizeof *p);
}

// Takes over the piece's control points whatever the outcome: on success the list holds them, and
// on failure they are freed here. A caller must therefore not free them after an error.
int32_t GI_AddOffsetPiece(GI_OffsetPieces *p, const GI_OffsetPiece *piece) {
  if (p->count == p->capacity) {
    // Checked before the addition, since a signed overflow in the new capacity would be undefined.
    if (p->capacity > INT32_MAX - GI_OFFSET_GROWTH) {
      free(piece->bez.cv);
      return AF_OUT_OF_MEMORY;
    }
    const int32_t grown = p->capacity + GI_OFFSET_GROWTH;
    void *more = realloc(p->piece, (size_t)grown * sizeof *p->piece);
    if (!more) {
      free(piece->bez.cv);
      return AF_OUT_OF_MEMORY;
    }
    // The old array pointer stays in the list until realloc has succeeded, so a failed growth
    // leaves the earlier pieces intact and still freeable.
    p->piece = (GI_OffsetPiece *)more;
    p->capacity = grown;
  }
  p->piece[p->count++] = *piece;
  return 0;
}

int32_t GI_CopyBezierPart(const AF_BEZIER *bez, double a, double b, AF_BEZIER *out) {
  // Written as a negated comparison so that a NaN bound is refused along with an empty or reversed
  // range.
  if (!bez || !out || !(a < b)) return AF_ILLEGAL_INPUT;
  memset(out, 0, sizeof *out);
  if (AF_CopyBezier(bez, out) != 0) return AF_OUT_OF_MEMORY;
  const int cvdim = out->dim + out->is_rat;
  int rc = 0;
  // The upper end is cut first. What is left runs from 0 to 1 again, so the lower cut has to be
  // rescaled to a / b: for [0.25, 0.5] the first cut keeps the lower half and the second cuts that
  // at 0.5. The division is sound because a > 0 and a < b make b positive.
  if (b < 1.0) rc = AF_TrimBezier(b, -1, cvdim, out->order, out->cv);
  if (rc == 0 && a > 0.0) rc = AF_TrimBezier(a / b, 1, cvdim, out->order, out->cv);
  if (rc != 0) {
    free(out->cv);
    out->cv = NULL;
  }
  return rc;
}

// Maps a Bezier parameter in 0..1 linearly to the parameter range the segment covers: with t = {2,
// 6}, s = 0.25 gives 3.
double GI_OffsetPieceParameter(const double t[2], double s) { return t[0] + (t[1] - t[0]) * s; }

// Finds the smallest cut on seg that lies beyond prev, so a caller walks the cuts in rising order
// by passing back the last one. The strict comparisons mean that of several crossings at the same
// parameter the first record is used and the others are passed over.
int32_t GI_NextOffsetCut(const AF_OFFSET_STATE *os, int32_t seg, double prev, double *param, int32_t *id) {
  double best = GI_OFFSET_CUT_LIMIT;
  int32_t found = 0;
  for (int32_t r = 0; r < os->crossing_count; r++) {
    const AF_OFFSET_CROSSING *x = &os->crossings[r];
    if (x->group && (x->flags & GI_OFFSET_SKIP_FLAGS)) continue;
    for (int side = 0; side < 2; side++) {
      // Both sides of a record are tested, because a segment that crosses itself stands on both
      // and is cut at two parameters.
      if ((side ? x->j : x->i) != seg) continue;
      const double s = side ? x->sj : x->si;
      if (s > prev && s < best) {
        best = s;
        *id = side ? -(r + 1) : r + 1;
        found = 1;
      }
    }
  }
  if (!found) return 0;
  *param = best;
  // A best cut above 1 ends the walk, since it was the smallest left and no cut inside the segment
  // can follow it.
  return best <= 1.0 ? 1 : 0;
}

// The part [a, b] of segment seg as a piece with the ids at its ends.
static int32_t AddPart(const AF_OFFSET_STATE *os, int32_t seg, double a, double b, int32_t idA, int32_t idB,
                       GI_OffsetPieces *pieces) {
  // A cut at the very start or end of a segment, or two cuts that fall together, would give a
  // piece without length. Leaving it out counts as success, so the split goes on.
  if (!(b - a > GI_OFFSET_MIN_PART)) return 0;
  GI_OffsetPiece piece;
  memset(&piece, 0, sizeof piece);
  const int32_t rc = GI_CopyBezierPart(&os->BezSeg[seg], a, b, &piece.bez);
  if (rc != 0) return rc;
  piece.t[0] = GI_OffsetPieceParameter(os->t[seg], a);
  piece.t[1] = GI_OffsetPieceParameter(os->t[seg], b);
  piece.id[0] = idA;
  piece.id[1] = idB;
  return GI_AddOffsetPiece(pieces, &piece);
}

int32_t GI_SplitOffsetSegments(const AF_OFFSET_STATE *os, GI_OffsetPieces *pieces) {
  for (int32_t seg = 0; seg < os->count; seg++) {
    // Starting below 0 lets a cut at parameter 0 be found, so its id reaches the first real part
    // although the empty part before it is dropped.
    double prev = -1.0, start = 0.0;
    int32_t startId = 0;
    for (;;) {
      double s;
      int32_t id = 0;
      if (!GI_NextOffsetCut(os, seg, prev, &s, &id)) break;
      const int32_t rc = AddPart(os, seg, start, s, startId, id, pieces);
      if (rc != 0) return rc;
      prev = s;
      start = s;
      startId = id;
    }
    const int32_t rc = AddPart(os, seg, start, 1.0, startId, 0, pieces);
    if (rc != 0) return rc;
  }
  return 0;
}

// Compares squared distances in at most three coordinates and keeps the earlier piece on a tie.
// Pieces that cannot be evaluated are passed over; if none is left the result is -1 and index and
// param stay untouched.
int32_t GI_NearestOffsetPiece(const GI_OffsetPieces *p, const double point[3], int32_t *index, double *param) {
  double best = 1e300;
  int32_t found = -1;
  for (int32_t i = 0; i < p->count; i++) {
    const AF_BEZIER *b = &p->piece[i].bez;
    double s = 0.0, Q[4] = {0, 0, 0, 0};
    if (AF_EvBezierClosestPoint(1, b->dim, b->is_rat, b->order, b->cv, 0.0, 1.0, point, &s) < 0) continue;
    if (AF_EvBezier(b, s, Q) < 0) continue;
    double d2 = 0;
    for (int k = 0; k < 3 && k < b->dim; k++) d2 += (Q[k] - point[k]) * (Q[k] - point[k]);
    if (d2 < best) {
      best = d2;
      found = i;
      if (param) *param = s;
    }
  }
  if (found < 0) return -1;
  *index = found;
  return 0;
}

// Follows the offset forward from start and changes branch at each cut. Say segment 0 crosses
// segment 2, giving pieces with ids (0,1), (1,0), (0,0), (0,-1), (-1,0). From piece 0 the end id 1
// leads to the piece starting with -1, piece 4, so pieces 1 to 3, the loop, stay unmarked.
void GI_MarkOffsetChain(GI_OffsetPieces *p, int32_t start) {
  if (start < 0 || start >= p->count) return;
  int32_t cur = start;
  // Every piece is visited at most once: the chain cannot run for ever.
  for (int32_t steps = 0; steps < p->count; steps++) {
    p->piece[cur].marked = 1;
    int32_t next = -1;
    // The two sides of a crossing carry ids of opposite sign, so the negated end id names a start
    // on the other branch.
    const int32_t e = p->piece[cur].id[1];
    if (e != 0)
      for (int32_t k = 0; k < p->count; k++)
        if (p->piece[k].id[0] == -e) {
          next = k;
          break;
        }
    // Without a partner, at a plain end or where the partner was too short to keep, the next piece
    // in order follows. The wrap to 0 lets a start in the middle also reach the pieces before it.
    if (next < 0) next = (cur + 1) % p->count;
    if (next == start || p->piece[next].marked) return;
    cur = next;
  }
}

// ---- Curves from pieces ----

static double g_CurveCounter = 0.0;

double GI_OffsetCurveCounter(void) { return g_CurveCounter; }

// The end point (end 1) or start point (end 0) of a piece.
static void PieceEnd(const GI_OffsetPiece *p, int end, double out[3]) {
  double Q[4] = {0, 0, 0, 0};
  // A failed evaluation yields infinite coordinates. Their differences are infinite or NaN, so the
  // comparison in Coincide fails and the piece is not joined.
  if (end ? AF_EvBezierEnd(&p->bez, Q) : AF_EvBezierStart(&p->bez, Q)) Q[0] = Q[1] = Q[2] = HUGE_VAL;
  memcpy(out, Q, 3 * sizeof(double));
}

// Compares the squared distance, so tol must already be squared.
static int Coincide(const double a[3], const double b[3], double tol) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z <= tol;
}

// Joins the first run of marked pieces in [i0, i1) into one curve. Returns the index of the marked
// piece that did not meet the run, from which the next call continues, 0 when the range is used
// up, -1 when it holds no marked piece, or an error code. Index 0 is free as the end sign because
// a break comes after the first piece.
int32_t GI_BuildOffsetCurve(GI_OffsetPieces *pbl, int32_t i0, int32_t i1, double t, AF_NURB *pNurb) {
  GI_COFF_CHECK(pbl != NULL);
  GI_COFF_CHECK(pbl->count > 0);
  GI_COFF_CHECK(i0 >= 0 && i0 < i1 && i1 <= pbl->count);
  GI_COFF_CHECK(pNurb != NULL);
  const double tol = t > 0.0 ? t * t : 0.0;
  int32_t first = i0;
  while (first < i1 && !pbl->piece[first].marked) first++;
  if (first >= i1) return -1;
  // The chain: the following marked pieces that meet their predecessor.
  int32_t last = first, broke = 0;
  for (int32_t j = first + 1; j < i1; j++) {
    if (!pbl->piece[j].marked) continue;
    double e[3], s[3];
    PieceEnd(&pbl->piece[last], 1, e);
    PieceEnd(&pbl->piece[j], 0, s);
    if (!Coincide(e, s, tol)) {
      broke = j;
      break;
    }
    last = j;
  }
  // The curve takes the highest order and dimension found in the run and is rational if one piece
  // is, so pieces only ever have to be raised to fit.
  int dim = 0, rat = 0, m = 0, k = 0;
  for (int32_t j = first; j <= last; j++) {
    const AF_BEZIER *b = &pbl->piece[j].bez;
    if (!pbl->piece[j].marked) continue;
    dim = b->dim > dim ? b->dim : dim;
    rat |= b->is_rat;
    m = b->order > m ? b->order : m;
    k++;
  }
  const int cvdim = dim + rat;
  // Neighbours share a joint: 3 pieces of order 4 need 3 * 3 + 1 = 10 control points and (3 + 1) *
  // 3 = 12 knots, which agrees with order + count - 2.
  const size_t cvCount = (size_t)k * (size_t)(m - 1) + 1;
  double *cv = (double *)calloc(cvCount * (size_t)cvdim, sizeof(double));
  double *knot = (double *)malloc((size_t)(k + 1) * (size_t)(m - 1) * sizeof(double));
  double *work = (double *)malloc((size_t)m * (size_t)cvdim * sizeof(double));
  if (!cv || !knot || !work) {
    free(cv);
    free(knot);
    free(work);
    return AF_OUT_OF_MEMORY;
  }
  size_t kn = 0;
  // The first knot comes from a running counter that rises by one per curve, so curves built one
  // after another start at different parameters.
  for (int a = 0; a < m - 1; a++) knot[kn++] = g_CurveCounter;
  g_CurveCounter += 1.0;
  size_t at = 0;
  double lastWeight = 1.0;
  int piecesDone = 0;
  for (int32_t j = first; j <= last; j++) {
    const GI_OffsetPiece *p = &pbl->piece[j];
    if (!p->marked) continue;
    const AF_BEZIER *b = &p->bez;
    double len = p->t[1] - p->t[0];
    // Corner pieces have no extent in the source curve's parameter. The length of their control
    // polygon stands in, so that their knot span does not collapse to nothing.
    if (!(len > 0.0)) {
      len = 0.0;
      AF_LengthBezierPolygon(b, &len);
    }
    const double prev = knot[kn - 1];
    // Each joint gets m - 1 equal knots, which keeps the pieces as separate Bezier spans that need
    // to agree only in position.
    for (int a = 0; a < m - 1; a++) knot[kn++] = prev + len;
    // The piece raised in place to the curve's order, dimension and
    // rationality: the work space holds m control points of the curve's size.
    const int bdim = b->dim + b->is_rat;
    memcpy(work, b->cv, (size_t)b->order * bdim * sizeof(double));
    int order = b->order, pdim = b->dim, prat = b->is_rat;
    if (order < m && AF_ChangeBezierOrder(pdim + prat, order, work, m) >= 0) order = m;
    if (pdim < dim && AF_ChangeBezierDim(pdim, prat, order, work, dim) == 0) pdim = dim;
    if (rat && !prat) AF_AddUnitWeights(pdim, order, work);
    if (rat && piecesDone > 0 && work[dim] != 0.0) {
      // The shared control point is about to be overwritten, so its weight must match the one
      // already stored. With a last weight of 0.5 and a first weight of 1, the whole piece is
      // scaled by 0.5. A common factor on weighted points and weights leaves the shape alone.
      const double scale = lastWeight / work[dim];
      for (size_t c = 0; c < (size_t)m * cvdim; c++) work[c] *= scale;
    }
    // Consecutive pieces share the joint: the first point overwrites.
    if (piecesDone > 0) at--;
    memcpy(cv + at * cvdim, work, (size_t)m * cvdim * sizeof(double));
    at += (size_t)m;
    if (rat) lastWeight = work[(size_t)(m - 1) * cvdim + dim];
    piecesDone++;
  }
  free(work);
  memset(pNurb, 0, sizeof *pNurb);
  AF_InitNurb(dim, rat, m, (int)cvCount, cv, knot, pNurb);
  return broke;
}

// ---- The offset ----

int32_t GI_CurveOffsetPlane(const AF_NURB *curve, double point[3], double normal[3]) {
  double fitted[3];
  const int rc = AF_GetPolygonNormal(curve->is_rat, curve->cv_count, curve->dim + curve->is_rat, curve->cv, point,
                                     fitted);
  if (rc < 0) return rc;
  normal[0] = normal[1] = 0.0;
  normal[2] = 1.0;
  return 0;
}

void GI_FreeOffsetCurves(AF_NURB **curves, int32_t count) {
  // Frees the slots that were counted, then the array. An array with a count of 0 is freed as
  // well, which happens when room was made but no curve came out.
  if (!curves || !*curves) return;
  for (int32_t i = 0; i < count; i++) {
    free((*curves)[i].cv);
    free((*curves)[i].knot);
  }
  free(*curves);
  *curves = NULL;
}

int32_t GI_OffsetCurveToNurbs(const AF_NURB *curve, const double planePoint[3], const double normal[3],
                              const double through[3], double tolerance, int32_t corner, int32_t trim,
                              AF_NURB **curves, int32_t *count, double *used) {
  *curves = NULL;
  *count = 0;
  AF_OFFSET_STATE os;
  memset(&os, 0, sizeof os);
  // The distance is left at zero here because the side point is given instead; the distance that
  // results is read back from the state after the call.
  os.bKeepZ = 1;
  os.bUseSidePoint = 1;
  memcpy(os.side_point, through, sizeof os.side_point);
  os.tolerance = tolerance;
  memcpy(os.plane_origin, planePoint, sizeof os.plane_origin);
  memcpy(os.plane_normal, normal, sizeof os.plane_normal);
  os.bFindCrossings = trim & 1;
  os.corner_style = corner == 1 || corner == 3 ? corner : 2;
  double t0, t1;
  AF_GetNurbDomain(curve, &t0, &t1);
  const int rc = AF_OffsetCurve(curve, t0, t1, &os);
  // Read before the state is freed, and handed out even when the offset failed, so the caller has
  // to look at the result first.
  if (used) *used = os.distance;
  if (rc != 0 || os.count < 1) {
    AF_FreeOffsetState(&os);
    return -1;
  }
  GI_OffsetPieces pieces;
  memset(&pieces, 0, sizeof pieces);
  int32_t result = GI_SplitOffsetSegments(&os, &pieces);
  int32_t nearest = 0;
  if (result == 0 && GI_NearestOffsetPiece(&pieces, through, &nearest, NULL) == 0)
    GI_MarkOffsetChain(&pieces, nearest);
  int32_t capacity = 0, i0 = 0;
  // The test for pieces comes first because the builder reports an empty list as illegal input.
  // Each pass builds one curve and moves i0 to where the chain broke.
  while (result == 0 && pieces.count > 0) {
    if (*count == capacity) {
      void *more = realloc(*curves, (size_t)(capacity + GI_OFFSET_GROWTH) * sizeof **curves);
      if (!more) {
        result = AF_OUT_OF_MEMORY;
        break;
      }
      *curves = (AF_NURB *)more;
      capacity += GI_OFFSET_GROWTH;
    }
    const int32_t next = GI_BuildOffsetCurve(&pieces, i0, pieces.count, tolerance * tolerance, &(*curves)[*count]);
    if (next < 0) {
      // -1 only says that no marked piece is left, which ends the loop without an error. On a real
      // error the curves already counted stay with the caller, who frees them.
      if (next != -1) result = next;
      break;
    }
    (*count)++;
    if (next == 0) break;
    i0 = next;
  }
  GI_FreeOffsetPieces(&pieces);
  AF_FreeOffsetState(&os);
  return result;
}

// ---- The command ----

// Kept until the program exits.
static int32_t g_CoffTrim = 1;
static double g_CoffDistance = 1.0;

// The corner words other than the mode's, as the prompt offers them.
static const char *OtherCornerWords(int32_t corner) {
  // The codes are 1 for Arcs, 2 for Blends and 3 for Points, as the option answers below set them.
  return corner == 1 ? "Blends Points" : corner == 3 ? "Arcs Blends" : "Arcs Points";
}

// Asks until a through point is known.  Returns 0 with it, or the
// prompt's answer (the caller cancels).
static int32_t AskThroughPoint(const AF_NURB *curve, const double P[3], const double N[3], int32_t *corner,
                               double through[3]) {
  for (;;) {
    char options[GI_PRINTF_MAX];
    // The words are rebuilt on each pass, since the prompt puts the chosen word into the same
    // buffer and a choice changes what is to be offered next.
    snprintf(options, sizeof options, "THrough %s %s", OtherCornerWords(*corner), g_CoffTrim ? "Notrim" : "TRim");
    double d = g_CoffDistance;
    const int32_t r = GI_GetDistanceEx("Offset distance", NULL, GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 1, 1,
                                       options, &d);
    if (r == GI_OPTION) {
      if (strcmp(options, "Arcs") == 0) *corner = 1;
      else if (strcmp(options, "Blends") == 0) *corner = 2;
      else if (strcmp(options, "Points") == 0) *corner = 3;
      else if (strcmp(options, "TRim") == 0) g_CoffTrim = 1;
      else if (strcmp(options, "Notrim") == 0) g_CoffTrim = 0;
      else if (strcmp(options, "THrough") == 0) return GI_GetPoint("Through point", NULL, 0, through, NULL, NULL);
      continue;
    }
    if (r != GI_OK && r != GI_ENTER) return r;
    g_CoffDistance = d;
    // The picked point gives the direction and the number gives the distance. With the nearest
    // curve point at (0,0,0), a pick at (0,5,0) and d = 2, the through point becomes (0,2,0).
    double side[3], onPlane[3], Q[3];
    const int32_t s = GI_GetPoint("Side to offset", NULL, 0, side, NULL, NULL);
    if (s != GI_OK) return s;
    if (GI_ProjectAlongView(side, P, N, onPlane) != 0) memcpy(onPlane, side, sizeof side);
    double t0, t1, t = 0;
    AF_GetNurbDomain(curve, &t0, &t1);
    if (AF_EvNurbClosestPoint(1, curve, t0, t1, onPlane, &t) < 0 || AF_EvNurbPoint(curve, 0, t, Q) < 0)
      return GI_FAIL;
    double q[3];
    if (GI_ProjectAlongView(Q, P, N, q) != 0) memcpy(q, Q, sizeof Q);
    double u[3] = {onPlane[0] - q[0], onPlane[1] - q[1], onPlane[2] - q[2]};
    const double len = sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // A pick on the curve itself names no side, and normalising would divide by zero.
    if (!(len > 0.0)) return GI_FAIL;
    for (int k = 0; k < 3; k++) through[k] = q[k] + u[k] / len * d;
    return GI_OK;
  }
}

static int32_t Coff(void) {
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = 1;
  if (GetObj(&go) != PICK_POINT) return 0;
  AG_OB *ob = (AG_OB *)go.picked;
  AF_NURB curve;
  memset(&curve, 0, sizeof curve);
  double P[3], N[3];
  if (AF_ConvertAG_ObjectToNurb(ob, &curve) != 0) return 0;
  if (GI_CurveOffsetPlane(&curve, P, N) != 0) {
    FreeNurbsCurve(&curve);
    return 0;
  }
  GI_HighlightObject(ob);
  int32_t corner = 2;
  double through[3];
  if (AskThroughPoint(&curve, P, N, &corner, through) != GI_OK) {
    GI_UnhighlightObject(ob);
    FreeNurbsCurve(&curve);
    return 0;
  }
  double tol = AG_TOL_DIST, used = 0.0;
  ag_tol_dist(&tol);
  AF_NURB *curves = NULL;
  int32_t count = 0;
  const int32_t rc = GI_OffsetCurveToNurbs(&curve, P, N, through, tol, corner, g_CoffTrim, &curves, &count, &used);
  FreeNurbsCurve(&curve);
  GI_UnhighlightObject(ob);
  // A failed offset keeps the distance the user had.
  if (rc == -1) return 0;
  // The distance can come back signed by side, while the prompt accepts positive values only.
  // After a through point this makes the measured distance the next default.
  g_CoffDistance = fabs(used);
  for (int32_t i = 0; i < count; i++) {
    AG_SPLINE *bs = NULL;
    // A curve that cannot be converted is skipped and the others are still added.
    if (AF_ConvertNurbToAG_SPLINE(&curves[i], &bs) != 0 || !bs) continue;
    AG_OB *add = bs;
    GI_AddObject(&add, 0);
  }
  GI_FreeOffsetCurves(&curves, count);
  return 1;
}

// Coff leaves by many returns, so the action is opened and closed here, around whichever one it
// takes.
int32_t GI_CoffCommand(void) {
  GI_BeginAction();
  const int32_t done = Coff();
  if (!done) GI_Printf("*Cancel*");
  GI_EndAction();
  return done;
}
