/* offset_util.cpp: see offset_util.h. */
#include "offset_util.h"

#include <math.h>

// Wraps the kernel's surface builders, walks frame nodes, records error hook calls and measures
// offsets. The builders' status words are dropped, so a caller has only the returned pointer to
// judge by.
AG_SURFACE *MakeSphere(const double *C, double r) {
  int st = 0;
  return ag_srf_sphere(C, r, &st);
}
AG_SURFACE *MakeTorus(const double *C, const double *A, double R, double r) {
  int st = 0;
  return ag_srf_torus(C, A, R, r, &st);
}
AG_SURFACE *MakeCylinder(const double *A, const double *B, double r) {
  int st = 0;
  return ag_srf_cylinder(A, B, r, &st);
}
AG_SURFACE *MakeCone(const double *A, const double *B, double rA, double rB) {
  int st = 0;
  return ag_srf_cone(A, B, rA, rB, &st);
}

// Takes i steps along unext, then j along vnext; a chain that ends early gives null.
AG_DRV_NODE *NodeAt(AG_DRV_NODE *f, int i, int j) {
  for (int k = 0; k < i && f; k++) f = f->unext;
  for (int k = 0; k < j && f; k++) f = f->vnext;
  return f;
}

// The hook receives no context pointer, so it reaches the log through this static. Keep one
// HookLog alive at a time: the destructor clears it rather than restoring an earlier log.
static HookLog *g_log = nullptr;
static int record_hook(int routine, int error, int category, int severity, int *status) {
  if (g_log) g_log->calls.push_back({routine, error, category, severity});
  if (status) *status = routine ? routine : 1;
  return routine;
}
HookLog::HookLog() : saved(ag_error_hook) {
  g_log = this;
  ag_error_hook = record_hook;
}
HookLog::~HookLog() {
  ag_error_hook = saved;
  g_log = nullptr;
}

double OffsetDeviation(AG_SURFACE *base, AG_SURFACE *off, double d, int n, int *side_bad,
                       int *missed) {
  double dom[4];
  *side_bad = *missed = 0;
  // Large enough to fail a tolerance check, as both counts are still 0 here.
  if (ag_srf_domain(off, dom) != 0) return 1e30;
  double worst = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      // Samples sit at cell middles, off the domain's border: n = 2 on [0, 1] gives 0.25 and 0.75.
      const double u = dom[0] + (i + 0.5) / n * (dom[2] - dom[0]);
      const double v = dom[1] + (j + 0.5) / n * (dom[3] - dom[1]);
      double X[3];
      if (ag_eval_srf_pt(u, v, off, X) < 0) {
        (*missed)++;
        continue;
      }
      double F[3], fu = u, fv = v;
      int err = 0;
      ag_pt_srf_sdist(base, X, F, &fu, &fv, 1e-12, &err);
      if (err == 1 || err == 2) {
        (*missed)++;
        continue;
      }
      double P[3], Su[3], Sv[3], N[3], D[3];
      ag_eval_srf_d1(fu, fv, base, P, Su, Sv);
      ag_v_cross(Su, Sv, N);
      ag_v_unit(N, 3);
      ag_v_sub(X, P, D, 3);
      const double dist = ag_v_len(D, 3);
      worst = fmax(worst, fabs(dist - fabs(d)));
      // With d = -0.5, a sample on the +N side gives a negative product and counts as bad.
      if (ag_v_dot(D, N, 3) * d < 0 && dist > 1e-9) (*side_bad)++;
    }
  // Stays 0 when every sample was missed, so check *missed too.
  return worst;
}
