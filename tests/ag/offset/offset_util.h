/* offset_util.h: shared pieces of the offset tests: owned kernel
 * surfaces and faces, analytic surfaces from the kernel's builders, frame
 * nodes by (i, j), a recording error hook, and the distance invariant of
 * an offset (each sample at |d| from its foot on the base, along the
 * base normal there). */
#ifndef ZT_TESTS_AG_OFFSET_UTIL_H
#define ZT_TESTS_AG_OFFSET_UTIL_H

#include <memory>
#include <vector>

#include "ag/ag.h"
#include "srf_fixtures.h"

struct SurfDel {
  void operator()(AG_SURFACE *s) const { ag_db_srf(&s); }
};
typedef std::unique_ptr<AG_SURFACE, SurfDel> SurfPtr;
struct ObDel {
  void operator()(AG_OB *o) const { ag_ob_delete(&o); }
};
typedef std::unique_ptr<AG_OB, ObDel> OwnedOb;

AG_SURFACE *MakeSphere(const double *C, double r);
AG_SURFACE *MakeTorus(const double *C, const double *A, double R, double r);
AG_SURFACE *MakeCylinder(const double *A, const double *B, double r);
AG_SURFACE *MakeCone(const double *A, const double *B, double rA, double rB);

/* The node (i, j) of a frame. */
AG_DRV_NODE *NodeAt(AG_DRV_NODE *f, int i, int j);
inline void ag_v_set(double *P, double x) { P[0] = P[1] = P[2] = x; }

/* Records the calls of the error hook while alive (and stores the routine
 * id in the status word, as the default hook does). */
struct HookCall {
  int routine, error, category, severity;
};
struct HookLog {
  std::vector<HookCall> calls;
  AG_ERROR_HOOK saved;
  HookLog();
  ~HookLog();
};

/* The largest deviation of | |X - F| - |d| | over a grid of n x n samples
 * of off (X) inverted onto base (foot F), with *side_bad counting samples
 * on the wrong side of the base normal (sign of d along Su x Sv, or
 * sign_n times it).  Samples whose foot cannot be found are skipped and
 * counted in *missed. */
double OffsetDeviation(AG_SURFACE *base, AG_SURFACE *off, double d, int n, int *side_bad,
                       int *missed);


#endif
