/* bool_fixtures.h: the hard cases of shell booleans, shared by the driver's
 * tests, the boolean entries' tests and the benchmark: each row two closed
 * shells built with the kernel's constructors and the exact volume and
 * area of their union, intersection and difference (with genus and
 * pieces), and the checks every result must pass: valid, closed, twins
 * paired, oriented outward, Euler-Poincare, exact measures. */
#ifndef ZT_TESTS_AG_BOOL_FIXTURES_H
#define ZT_TESTS_AG_BOOL_FIXTURES_H

#include <string>
#include <vector>

#include "ag/ag.h"

/* The area of the bicubic face z = 1 + 5.4 x(1-x) y(1-y) over [0, 1]^2. */
extern const double kBoolAf;
/* The area of the two lunes between the Villarceau circles of the torus
 * R 2, r 0.5 cut by its bitangent plane: 8 pi - 16 acos(1/4) + sqrt(15). */
extern const double kBoolLunes;

/* What one boolean of a row must give. */
enum BoolKind {
  kBoolShell = 0,  /* a shell with the volume and area given */
  kBoolEmpty = 1,  /* null with status 0 (never a shell of zero volume) */
  kBoolSameA = 2   /* a shell equal to A, or null with status 0 (nesting
                      settled by the caller) */
};
struct BoolExpect {
  BoolKind kind;
  double volume, area;
  int genus;   /* of each piece */
  int pieces;  /* shells (or pieces meeting at points or lines) */
  int pinched; /* pieces meet along a line or at points: a valid shell
                  with the pinch as coincident edges or a shared vertex,
                  or a failure naming stage and entity */
};

struct BoolCase {
  std::string name;
  AG_SHELL *(*build_a)();
  AG_SHELL *(*build_b)();
  BoolExpect uni, inter, diff;
  int general;   /* curves come from the general method: measures within
                    tol times the new edges' length */
  int scaled;    /* also run scaled by 1000 and 0.01 */
  const char *known; /* a known exception of the row's shapes, or null */
};
/* The table of hard cases, in the order of the list. */
const std::vector<BoolCase> &BoolCases();

/* Shapes of the table. */
AG_SHELL *BoolBox(double x0, double y0, double z0, double x1, double y1, double z1);
AG_SHELL *BoolCylinder(const double *B, const double *T, double r);
AG_SHELL *BoolCone(const double *B, const double *T, double r);
AG_SHELL *BoolSphere(const double *c, double r);
AG_SHELL *BoolTorus(double R, double r);
/* The bicubic face extruded by (0, 0, 0.5), moved by d: z = 1 + 9 rise
 * x(1-x) y(1-y) over [0, 1]^2 (its inner control points at 1 + rise). */
AG_SHELL *BoolSlab(const double *d, double rise = 0.6);
/* The top face of the slab of the given rise (moved by nothing) after the
 * bore of radius 0.2 along z through (0.5, 0.5), copied out of the
 * difference (the higher of its two faces with a hole): the bicubic z =
 * 1.5 + 9 rise x(1-x) y(1-y), x = u and y = v, trimmed by the cylinder.
 * Null when a step fails. */
AG_FACE *BoolBoredSlabTop(double rise);
/* A copy of sh scaled by s about the origin (a new shell). */
AG_SHELL *BoolScaled(AG_SHELL *sh, double s);
/* sh with every face's surface made free-form (type code 0), so that no
 * closed form takes a pair of its faces; sh itself (null stays null). */
AG_SHELL *BoolFreeFormShell(AG_SHELL *sh);
/* The length of the new edges a boolean of A and B at tol makes (the
 * curves of A's chains, each once), on copies of the shells; -1 when the
 * front half fails. */
double BoolNewEdgeLength(AG_SHELL *A, AG_SHELL *B, double tol);

/* Measures of a result: volume by the divergence theorem on the exact
 * faces (ag_volume_centroid to the centroid accuracy given), closed across
 * the gaps its tolerances leave between twin faces (BoolClosureFlux about
 * the measure's centre: without it a shell closed only to within 1e-3
 * gives a volume that moves by the gaps' area vector over three times the
 * distance from the centre, so that a result right within its tolerances
 * reads right or wrong by where its box centre falls), and area
 * (ag_sh_area to the relative tolerance given), each with its error
 * bound; -1 where a measure failed.  The defaults are tight and slow
 * (seconds under the sanitizers on curved faces).  A negative area_rel
 * measures the volume alone (area -1). */
struct BoolMeasure {
  double volume = -1, volume_err = 0, area = -1, area_err = 0;
};
BoolMeasure BoolMeasureShell(AG_SHELL *sh, double accuracy = 1e-6, double area_rel = 1e-8);
/* The same measures asked for rel relative: the volume integral of the
 * faces (ag_sh_vol_integ about the box's centre, closed as above) and the
 * area each to rel of a first estimate to a thousandth.  -1 where a
 * measure failed. */
BoolMeasure BoolMeasurePrecise(AG_SHELL *sh, double rel = 1e-9);
/* The volume about Q of the thin strips that close a shell whose twin
 * tedges' images on their two faces lie apart (within the tolerances):
 * for each twin pair, the ruled strip between the two images at the same
 * parameter of the 3D curve. */
double BoolClosureFlux(AG_SHELL *sh, const double *Q);

/* The checks every result must pass: ag_check 0, no naked tedge, every
 * tedge with one twin whose twin it is, in the same shell, running the
 * other way, ag_sh_set_outer giving 1 after a reset, and V - E + F - R =
 * 2 (S - G) with the given genus and pieces (R the inner loops, V the
 * rings of edge ends round each vertex, so that pieces meeting at a point
 * count apart).  Empty when all hold, else what failed. */
std::string BoolCheckShell(AG_SHELL *sh, int genus, int pieces);

/* While alive, records every error-hook call and passes it on to the
 * default hook (which stores the routine id in the status word). */
struct BoolHookCall {
  int routine, error;
};
class BoolHookScope {
 public:
  BoolHookScope();
  ~BoolHookScope();
  BoolHookScope(const BoolHookScope &) = delete;
  BoolHookScope &operator=(const BoolHookScope &) = delete;
  static std::vector<BoolHookCall> calls;

 private:
  static int Record(int routine, int error, int category, int severity, int *status);
  AG_ERROR_HOOK saved_;
};

#endif
