/* tess_fixtures.h: what the tessellation tests share: ring walks of a
 * mesh, the application's mesh sequence (crude, refine, flip, settle),
 * the closed-shell invariants checked with coincident vertices matched
 * by position, and the closed shells the tests and benchmark mesh
 * (cube, extruded box, capped cylinder, sphere, torus). */
#ifndef ZT_TESTS_AG_TESS_FIXTURES_H
#define ZT_TESTS_AG_TESS_FIXTURES_H

#include <string>
#include <vector>

#include "ag/ag.h"

std::vector<AG_MESHVERTEX *> MeshVerts(const AG_MESH *m);
std::vector<AG_MESHEDGE *> MeshEdges(const AG_MESH *m);
std::vector<AG_MESHFACE *> MeshFaces(const AG_MESH *m);

/* The application's sequence on a crude mesh: refinement with the given
 * tolerances, faces that run clockwise in their parameter plane turned
 * over, vertices settled.  The refinement's result. */
int RefineAndSettle(AG_MESH *m, double dist, double rel, double len, int levels);

/* Topology of a mesh with vertices matched by position (within tol):
 * distinct points, distinct edges, faces, edges with other than two
 * faces, and faces with a repeated corner. */
struct MeshTopo {
  int V = 0, E = 0, F = 0, open_edges = 0, degenerate = 0;
};
MeshTopo MatchedTopo(const AG_MESH *m, double tol);

/* The largest distance from any vertex's coordinates to its object's
 * point at its parameters (-1 for a free vertex). */
double VertexDrift(const AG_MESH *m);

/* Closed shells: the unit cube (six quadrilateral faces), a unit square
 * face extruded into a box, a sphere and a torus as one face each on the
 * surface's whole domain, and a cylinder face closed in u. */
AG_SHELL *ExtrudedBox(double height);
AG_SHELL *SphereShell(double r);
AG_SHELL *TorusShell(double R, double r);
/* The box [0, 2] x [0, 2] x [0, 1] bored through by the vertical hole of
 * radius r about (1, 1): the holed square extruded up by 1 (a cylinder
 * face on the hole's one circular tedge). */
AG_SHELL *HoledBoxShell(double r);

#endif
