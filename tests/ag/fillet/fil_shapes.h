/* fil_shapes.h: shells for the fillet tests built from planar faces:
 * prisms over a polygon, with sides that run over several segments as one
 * face (so no edge ends at their inner vertices) and sides on reversed
 * surfaces with flipnorm set; twins paired whichever way the loops run. */
#ifndef ZT_TESTS_AG_FILLET_FIL_SHAPES_H
#define ZT_TESTS_AG_FILLET_FIL_SHAPES_H

#include <array>
#include <set>
#include <vector>

#include "topo_fixtures.h"

typedef std::array<double, 2> Xy;

/* A lone face on srf whose loop runs straight through the (u, v) points,
 * each side with its own 3D line between the images of its ends. */
AG_FACE *SrfPolyFace(AG_SURFACE *srf, const std::vector<Uv> &loop, int flipnorm);
/* Pairs the shell's edges with equal ends (to 1e-9) in either order: the
 * first met keeps its line; the other gives it up and runs against it
 * (revedge 1) or with it (revedge 0, a face with flipnorm set). */
void PairTwinsEitherWay(AG_SHELL *sh);
/* A prism of height h over the counter-clockwise polygon poly.  Each side
 * face covers one segment, except that chain[i] > 0 makes the side from
 * vertex i one face over chain[i] segments; side faces whose first vertex
 * index is in flipped are built on a surface with u reversed and flipnorm
 * set.  Bottom first, then top, then the sides in polygon order. */
AG_SHELL *PrismShell(const std::vector<Xy> &poly, double h, std::vector<int> chain = {},
                     std::set<int> flipped = {});

#endif
