/* xff_fit_fixtures.h: surface pairs whose intersection branch is known in
 * closed form (cylinder/plane, sphere/plane, two crossing cylinders, two
 * bicubics), the end data of a branch segment on them, and measures of a
 * fitted segment against the surfaces and against itself. */
#ifndef ZT_TESTS_AG_XFF_FIT_FIXTURES_H
#define ZT_TESTS_AG_XFF_FIT_FIXTURES_H

#include <functional>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "srf_fixtures.h"

/* One point of a branch on both surfaces: the 3D point, its unit tangent,
 * the (u, v) and unit parameter directions on A and on B. */
struct BranchEnd {
  double P[3], T[3];
  double uvA[2], dA[2];
  double uvB[2], dB[2];
};

/* A surface pair (read from the specs, which peers may read too) and its
 * branch s -> point, tangent (any length) over [s0, s1]. */
struct BranchPair {
  std::string name;
  SrfSpec specA, specB;
  SrfPtr A, B;
  std::function<void(double s, double *P, double *T)> branch;
  double s0, s1;
  double domA[4], domB[4];
};

/* The four pairs; domains filled. */
std::vector<BranchPair> BranchPairs();
/* The end data at s (inverted and resolved on each surface). */
BranchEnd EndAt(const BranchPair &bp, double s);

/* The distance of Q from the 3D curve over its whole domain: a coarse
 * scan refined by Newton (the parameter of the nearest point into *t when
 * given). */
double NearestOnCurve(AG_OB *crv, const double *Q, double *t = nullptr);
/* The distance of Q from the surface (inversion then evaluation). */
double DistToSurface(AG_SURFACE *srf, const double *Q);

/* The three curves of one fitted segment with its achieved tolerances. */
struct SegFit {
  int result = -9;
  AG_CURVE *crv = nullptr, *a = nullptr, *b = nullptr;
  double err[3] = {-1, -1, -1};
  ~SegFit();
};
/* ag_xff_fit_seg between the ends at s0 and s1 of the pair. */
void FitSegment(const BranchPair &bp, double s0, double s1, double tol, SegFit *out);

/* Largest deviations of a fit over n samples: of the 3D curve from A and
 * from B (dev[0] the larger), of the image of each parameter curve from
 * the 3D curve (dev[1] on A, dev[2] on B). */
void SegDeviations(const BranchPair &bp, AG_CURVE *crv, AG_CURVE *a, AG_CURVE *b, int n,
                   double *dev);

/* The largest distance, over n + 1 parameters spread evenly over the 3D
 * curve's domain, of each parameter curve's image from the 3D curve at the
 * same parameter (gap[0] on A, gap[1] on B). */
void SameParameterGaps(const BranchPair &bp, AG_CURVE *crv, AG_CURVE *a, AG_CURVE *b, int n,
                       double *gap);
/* The pieces of a curve: its spans of non-zero length. */
int CurvePieces(AG_CURVE *crv);
/* The fewest equal pieces in s over [s0, s1] with which the cubic Hermite
 * interpolant of the branch (its points and derivatives at the piece
 * ends) lies within tol of both surfaces (64 samples a piece); 0 when no
 * count up to max does. */
int HermitePiecesNeeded(const BranchPair &bp, double s0, double s1, double tol, int max);

#endif
