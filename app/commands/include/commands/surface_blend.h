// surface_blend.h: SrfBlend, a curvature-continuous surface between two
// chains of face edges, swept along the chains as rails with a quintic
// Bezier section whose end points follow each face.
#ifndef ZT_COMMANDS_SURFACE_BLEND_H
#define ZT_COMMANDS_SURFACE_BLEND_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"
#include "shell/list.h"

// One picked edge of a chain: its face, a copy of its 3-D curve (owned),
// whether the copy runs against the edge, and whether the edge follows a
// parameter line of its face.
struct BlendChainEdge {
  AG_FACE *face;
  AG_CURVE *curve;
  int32_t reversed;
  int32_t isoparametric;
};

// The two chains, their closed states, the side being picked and each
// chain's joined curve (owned).
struct BlendSides {
  List chain[2];
  int32_t closed[2];
  int32_t current;
  AG_CURVE *full[2];
};

// A rail at one parameter: point, unit tangent along the edge, the face's
// unit normal, the (u, v) of the point, the cross direction (tangent x
// normal) and the surface's partials.
struct BlendRailSample {
  double point[3], tangent[3], normal[3];
  double uv[2];
  double cross[3];
  double Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
};

// Section kinds: 0 by the edge (iso or normal), 1 normal, 2 iso, 3 planar.
enum { BLEND_SECTION_AUTO = 0, BLEND_SECTION_NORMAL = 1, BLEND_SECTION_ISO = 2, BLEND_SECTION_PLANAR = 3 };

struct BlendSectionContext {
  BlendSides *sides;
  double tangentFactor;
  double planeDirection[3];
  int32_t kind[2];
  AG_CURVE *full[2];
};

// The first leg of each section is this fraction of the distance between
// the two rail points.
constexpr double BLEND_LEG_FRACTION = 0.2;

void InitBlendSides(BlendSides *s);
void FreeBlendSides(BlendSides *s);
// Takes the edge into a chain (the first chain, or the second once Enter
// was given, the first is closed, or the edge does not extend it).
// Returns 1 when taken, 0 when not.
int32_t AddBlendEdge(BlendSides *s, AG_TEDGE *te, const double pick[3]);
int32_t StartBlendChain(BlendSides *s, int32_t side, AG_TEDGE *te, const double pick[3]);
int32_t ExtendBlendChain(BlendSides *s, int32_t side, AG_TEDGE *te);
// Consecutive domains along each chain from 0; each chain's curves
// joined into its full curve.
void ChainBlendParameters(BlendSides *s);
int32_t JoinBlendChains(BlendSides *s);
// The surface swept between the two full curves; null when it fails.
AG_SURFACE *BuildBlendSurface(BlendSides *s, double tangentFactor, const double planeDirection[3],
                              const int32_t kinds[2]);
// The sweep's section callback.
int BlendSectionCurve(void *context, double t0, double t1, AF_NURB *section);

// SrfBlend.  Returns 1 when the blend was attempted, 0 when cancelled or
// refused.
int32_t SrfBlendCommand(void);

#endif
