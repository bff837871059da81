/* mass_fixtures.h: the closed shells and faces the measurement tests and
 * the benchmark share, each with its exact area, volume and centroid:
 * spheres, a torus, a placed cylinder, a cone, a half ball with its disc,
 * a plate with a round hole, the unit cube (also built from inward
 * surfaces with every face flipped). */
#ifndef ZT_TESTS_AG_MASS_FIXTURES_H
#define ZT_TESTS_AG_MASS_FIXTURES_H

#include <string>
#include <vector>

#include "ag/ag.h"

/* One shape with its exact measures; has_area 0 where no exact area is
 * claimed. */
struct MassCase {
  std::string name;
  AG_SHELL *(*build)();
  int has_area;
  double area, volume;
  double centroid[3];
  double size; /* the box's largest extent: the volume tests' scale */
};
const std::vector<MassCase> &MassCases();

/* The parts that own a shell (ag_bld_part); deleting the part deletes it. */
AG_PART *MassPart(AG_SHELL *sh);

/* The unit cube whose six surfaces face inward, every face flipped. */
AG_SHELL *MassInwardCube();
/* The plate [0, w] x [0, h] x [0, t] with a round hole about (cx, cy) of
 * radius r through it. */
AG_SHELL *MassHoledPlate(double w, double h, double t, double cx, double cy, double r);

#endif
