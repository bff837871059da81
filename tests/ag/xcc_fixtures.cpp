// Helpers of the curve/curve intersection tests (see xcc_fixtures.h).
#include "xcc_fixtures.h"

#include <math.h>

// Walks next from head and copies each record, so the list stays readable after the ring is gone;
// the copied next and prev still hold the addresses of the original records. A null head gives an
// empty vector, and a null next or 100000 records also ends the walk.
std::vector<AG_CCXD> RingRecords(AG_CCXD *head) {
  std::vector<AG_CCXD> out;
  if (!head) return out;
  AG_CCXD *p = head;
  do {
    out.push_back(*p);
    p = p->next;
  } while (p && p != head && out.size() < 100000);
  return out;
}

XccResult Intersect(AG_CURVE *a, AG_CURVE *b, double eps) {
  XccResult r;
  AG_XCC_HEADER *h = ag_bld_xcch(a, b, eps, nullptr);
  if (!h) {
    r.status = -1;
    return r;
  }
  ag_xcc_eps(h, &r.status);
  r.eps = h->eps;
  // The records are copied out here, before ag_db_xcch takes the header.
  r.recs = RingRecords(h->ccxd0);
  // A null next marks the ring unsound and also ends this walk.
  for (AG_CCXD *p = h->ccxd0; p;) {
    if (!p->next || p->next->prev != p) r.ring_sound = false;
    p = p->next == h->ccxd0 ? nullptr : p->next;
  }
  ag_db_xcch(&h);
  return r;
}

AG_CURVE *MakeCircle(const std::vector<double> &c, double r, double a0) {
  // In the plane the reference direction is given as a point: c + (1, 0).
  const double N[3] = {0, 0, 1}, X[3] = {c[0] + 1.0, c[1], 0};
  AG_SPLINE *bs = ag_bs_arc(c.data(), N, r, X, a0, a0 + 2.0 * M_PI, 2);
  return bs ? MakeCurve(2, {bs}) : nullptr;
}

AG_CURVE *MakeWave(double dx, double amp, double freq, double phase, int n) {
  std::vector<double> pts;
  for (int i = 0; i < n; i++) {
    pts.push_back(i + dx);
    pts.push_back(amp * sin(freq * i + phase));
  }
  return MakeCurve(2, {MakeClamped(2, 3, pts)});
}
