/* topo_fixtures.h: boundary-representation fixtures for tests, built with
 * the kernel's constructors: planar quadrilateral faces on bilinear
 * patches, the six faces of the unit cube as one closed shell with twin
 * edges, and a seam face on a quadratic tube closed in u whose two seam
 * edges are twins of each other.  The kernel and the bridge tests share
 * them. */
#ifndef ZT_TESTS_AG_TOPO_FIXTURES_H
#define ZT_TESTS_AG_TOPO_FIXTURES_H

#include <array>
#include <memory>
#include <vector>

#include "srf_fixtures.h"

typedef std::array<double, 3> Pt3;

/* The bilinear patch on [0, 1]^2 with corners S(0,0) = p00, S(1,0) = p10,
 * S(0,1) = p01 and S(1,1) = p10 + p01 - p00, with its box. */
AG_SURFACE *PlanePatch(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01);
/* A curve of one straight degree-1 piece from a to b over [t0, t1]
 * (dimension 2 or 3 from the point sizes). */
AG_CURVE *LineCurve(const std::vector<double> &a, const std::vector<double> &b, double t0,
                    double t1);
/* A lone face on PlanePatch with a counter-clockwise outer loop of four
 * edges along the sides of [0, 1]^2, each with its own 3D line. */
AG_FACE *QuadFace(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01, int flipnorm = 0);
/* A lone face on PlanePatch whose outer loop runs straight through the
 * (u, v) points of loop and back to the first, each side with its own 3D
 * line (points along a side of [0, 1]^2 split it into several edges). */
typedef std::array<double, 2> Uv;
AG_FACE *PolyFace(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01, const std::vector<Uv> &loop,
                  int flipnorm = 0);

/* The closed shell of the unit cube: six quadrilateral faces with outward
 * normals; each shared edge has one owner of the 3D line (revedge 0) and
 * a twin without a curve (revedge 1); outer 1 and the box set. */
AG_SHELL *CubeShell();

/* Pairs the shell's edges with equal ends in opposite order (to 1e-6):
 * the first met keeps its line, the other becomes its twin (MakeTwin).
 * Then the boxes are renewed. */
void PairTwins(AG_SHELL *sh);

/* The seam face: a two-span quadratic tube of height 1 closed in u, its
 * loop vmin, seam at u = 1, vmax, seam at u = 0; the u = 0 seam edge has
 * no curve, revedge 1, and the u = 1 one as twin. */
AG_FACE *SeamFace();

/* A triangle face on a bilinear patch of [0, 1]^2 whose v-maximum side
 * collapses to the apex (0.5, 1, 0): S(0,0) = (0,0,0), S(1,0) = (1,0,0).
 * Its loop runs along v minimum, u maximum, v maximum and u minimum; the
 * v-maximum edge has no 3D curve and no twin (a singular edge). */
AG_FACE *ApexFace();

/* Turns te into the twin of owner: te gives up its 3D curve, runs against
 * it (revedge 1) and gets its p-curve's line over [-1, 0]. */
void MakeTwin(AG_TEDGE *owner, AG_TEDGE *te);

/* The edges of a face (or of every face of a shell) in stream order. */
std::vector<AG_TEDGE *> FaceEdges(AG_FACE *face);
std::vector<AG_TEDGE *> ShellEdges(AG_SHELL *sh);

/* The number of faces of a shell's ring. */
int FaceCount(AG_SHELL *sh);
/* The shell's 3D edges (edges owning a curve) into *edges, and the number
 * of distinct edge ends (to 1e-6): the vertices of V - E + F. */
int VertexCount(AG_SHELL *sh, int *edges);
/* The vertices as rings of edge ends joined along loops and across twins:
 * a pinch (faces meeting at one point from two sides) counts once per
 * side. */
int VertexRingCount(AG_SHELL *sh);

/* Owners that delete with ag_ob_delete. */
template <typename T>
struct TopoDeleter {
  void operator()(T *x) const { ag_ob_delete_as(&x); }
};
typedef std::unique_ptr<AG_FACE, TopoDeleter<AG_FACE>> FacePtr;
typedef std::unique_ptr<AG_SHELL, TopoDeleter<AG_SHELL>> ShellPtr;

#endif
