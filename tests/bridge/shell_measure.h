/* shell_measure.h: area and enclosed volume of kernel faces and shells for
 * the tests, by Gauss quadrature independent of the code under test: over
 * each face's parameter region through Green's theorem along its loops'
 * parameter curves (the inner integral across the surface's knot spans),
 * with |Su x Sv| for the area and S . (Su x Sv) / 3 for the volume. */
#ifndef ZT_TESTS_BRIDGE_SHELL_MEASURE_H
#define ZT_TESTS_BRIDGE_SHELL_MEASURE_H

#include "ag/ag.h"

struct Measure {
  double area = 0.0;
  double volume = 0.0; /* signed: positive when the faces' normals point out */
  int faces = 0;
};

/* One face (its volume term taken about the origin). */
Measure MeasureFace(AG_FACE *face);
/* Every face of a shell. */
Measure MeasureShell(AG_SHELL *sh);

#endif
