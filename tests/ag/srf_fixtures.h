/* srf_fixtures.h: kernel surfaces for tests, made the way outside input
 * makes them: the test writes the object-stream bytes of a surface field by
 * field (big-endian items) and the kernel's reader builds the record. */
#ifndef ZT_TESTS_AG_SRF_FIXTURES_H
#define ZT_TESTS_AG_SRF_FIXTURES_H

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ag_test_util.h"

/* The stream fields of one surface.  Knots are (multiplicity, value) runs;
 * points go row by row from node0's row, nu+mu points per row, dim doubles
 * each (dim+1 with the weight last when ratu or ratv is not 0); an empty
 * box writes the item of no box. */
struct SrfSpec {
  int dim = 3, formu = 0, formv = 0, stype = 0;
  int mu = 1, mv = 1, nu = 1, nv = 1;
  int ratu = 0, ratv = 0, poleu = 0, polev = 0;
  std::vector<std::pair<int, double>> uk, vk;
  std::vector<double> pts;
  std::vector<double> box; /* dim minima then dim maxima, or empty */
};

/* Clamped runs of degree m over the breakpoints (each interior one with
 * multiplicity mult). */
std::vector<std::pair<int, double>> ClampedRuns(int m, const std::vector<double> &breaks,
                                                int mult = 1);
/* A spec of degrees (mu, mv) over the breakpoints, clamped, whose control
 * point (i, j) is point(i, j) (dim or dim+1 values). */
SrfSpec GridSpec(int dim, int mu, int mv, const std::vector<double> &ubreaks,
                 const std::vector<double> &vbreaks,
                 const std::function<std::vector<double>(int, int)> &point, int rat = 0,
                 int umult = 1, int vmult = 1);
/* The object bytes ("AG_SURFACE", a zero byte, then the fields). */
Bytes SurfaceBytes(const SrfSpec &spec);
/* The field bytes alone (what follows the class name). */
Bytes SurfaceFieldBytes(const SrfSpec &spec);

struct SrfDeleter {
  void operator()(AG_SURFACE *s) const { ag_ob_delete_as(&s); }
};
typedef std::unique_ptr<AG_SURFACE, SrfDeleter> SrfPtr;

/* The surface read from SurfaceBytes(spec); null when the reader refused. */
SrfPtr ReadSurface(const SrfSpec &spec);
/* The bicubic Bezier patch on [0, 1]^2 with P(i, j) = (i/3, j/3, z) for
 * z = u^2 v (exact). */
SrfSpec CubicPatchSpec();
/* A cubic by quadratic sheet over u breaks {0, 0.5, 1.25, 2} with a double
 * knot at 1.25 and v breaks {0, 1, 3}; rational (weights 1/2, 1, 2) when
 * asked.  No two control points coincide. */
SrfSpec SheetSpec(int rat = 0);
/* The number of distinct knot doubles along node0's row and column. */
int DistinctKnotsU(const AG_SURFACE *s);
int DistinctKnotsV(const AG_SURFACE *s);

/* Distance from Q to the 3D curve over [t0, t1]: a scan of n + 1 points
 * refined by Newton; the parameter of the nearest point into *t_at when
 * given. */
double DistToCurve(AG_OB *crv, double t0, double t1, const double *Q, int n = 2000,
                   double *t_at = nullptr);
/* The largest distance of S(c(s)) from the 3D curve over [t0, t1] at 201
 * parameters s of the 2D spline c. */
double ImageError(AG_SURFACE *srf, AG_SPLINE *pc, AG_OB *crv, double t0, double t1);

#endif
