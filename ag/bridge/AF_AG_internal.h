/* AF_AG_internal.h: what the bridge's source files share: the argument
 * check that reports through AF_Error under the bridge's source names, and
 * the out-of-memory report.  Not installed; the public face is
 * af_ag/af_ag.h. */
#ifndef AG_AF_AG_INTERNAL_H
#define AG_AF_AG_INTERNAL_H

#include <math.h>

#include "af_ag/af_ag.h"

/* Checks a condition; when it fails, reports "ILLEGAL INPUT: (<condition>)
 * failed" under source and returns AF_ILLEGAL_INPUT.  The condition is
 * quoted as written and passed as a "%s" argument, never as a format. */
#define AF_AG_CHECK_AS(source, ...)                                            \
  do {                                                                         \
    if (!(__VA_ARGS__)) {                                                      \
      AF_Error(source, __LINE__, "%s",                                         \
               "ILLEGAL INPUT: (" #__VA_ARGS__ ") failed");                    \
      return AF_ILLEGAL_INPUT;                                                 \
    }                                                                          \
  } while (0)

/* The same, true when the condition fails (for callers that must free
 * what they hold before returning). */
#define AF_AG_CHECK_FAILS_AS(source, ...)                                      \
  (!(__VA_ARGS__) &&                                                           \
   (AF_Error(source, __LINE__, "%s",                                           \
             "ILLEGAL INPUT: (" #__VA_ARGS__ ") failed"),                      \
    1))

/* The two checks under the bridge's conversion source, AF_AG. */
#define AF_AG_CHECK(...) AF_AG_CHECK_AS(AF_AG_SOURCE, __VA_ARGS__)
#define AF_AG_CHECK_FAILS(...) AF_AG_CHECK_FAILS_AS(AF_AG_SOURCE, __VA_ARGS__)

/* Reports a failed allocation as "OUT_OF_MEMORY: <expression> = NULL". */
#define AF_AG_REPORT_NO_MEMORY_AS(source, expr)                                \
  AF_Error(source, __LINE__, "%s", "OUT_OF_MEMORY: " #expr " = NULL")

/* Fills K[0 .. 2m-1] with the knots that one span of a power or Bezier
 * type stands for: m copies of t0 and m of t1 (AG_POWER, AG_BEZIER), or m
 * zeros and m ones (AG_POWER01, AG_BEZIER01).  False, K untouched, for
 * any other type. */
bool AF_AG_OneSpanKnots(int type, int m, double t0, double t1, double *K);

/* Copies count knots into K walking from start with next(node) and
 * reading knot(node) (a pointer to the knot double).  True when every node
 * and knot exists and no knot is smaller than the one before it (nor not
 * a number). */
template <typename Node, typename Next, typename Knot>
bool AF_AG_CopyKnotWalk(const Node *start, int count, Next next, Knot knot, double *K) {
  const Node *nd = start;
  for (int i = 0; i < count; i++, nd = next(nd)) {
    const double *t = nd ? knot(nd) : nullptr;
    if (!t || (i > 0 && !(*t >= K[i - 1]))) return false;
    K[i] = *t;
  }
  return true;
}

/* Gives count nodes from first on (walking next(node)) the knots in
 * order, through knot(node), a reference to the node's knot pointer:
 * equal neighbouring knots share one new kernel double, distinct ones
 * must increase.  0; -2 for a knot that is not finite or not above the
 * distinct knot before it; AF_OUT_OF_MEMORY (reported under AF_AG) when a
 * double cannot be had.  On failure the nodes hold what was given so far,
 * for the caller's delete of the whole object. */
template <typename Node, typename Next, typename Knot>
int AF_AG_ShareKnots(Node *first, const double *knot, int count, Next next, Knot knot_ref) {
  double *cell = nullptr;
  Node *nd = first;
  for (int i = 0; i < count; i++, nd = next(nd)) {
    if (!isfinite(knot[i])) return -2;
    if (!cell || knot[i] != *cell) {
      // A new distinct knot must lie above the one before it.
      if (cell && !(knot[i] > *cell)) return -2;
      cell = static_cast<double *>(ag_mem_alloc(sizeof(double)));
      if (!cell) {
        AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, cell);
        return AF_OUT_OF_MEMORY;
      }
      *cell = knot[i];
    }
    knot_ref(nd) = cell;
  }
  return 0;
}

/* Once the corner's row holds the u knots and its column the v knots,
 * every other node takes its column's u knot and its row's v knot. */
void AF_AG_SpreadSurfaceKnots(AG_SNODE *corner);

/* A face grid's cell counts *cu x *cv (over parameter lengths lu and lv)
 * brought to the shell mesher's target: below it, cells are added in the
 * direction whose spacing is the coarser; above it (target at least 1),
 * taken from the direction whose spacing is the finer; on equal spacings
 * the direction with fewer cells gains, the one with more loses. */
void AF_AG_CellCountsToTarget(long *cu, long *cv, double lu, double lv, long target);

#endif
