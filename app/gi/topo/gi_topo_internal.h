// gi_topo_internal.h: what the derived-curve commands of this folder share
// among themselves (not part of the layer's public face): the kernel's
// distance tolerance, the face-and-shell pick with the union of the boxes,
// and the chaining and adding of derived curves.
#ifndef ZT_GI_TOPO_GI_TOPO_INTERNAL_H
#define ZT_GI_TOPO_GI_TOPO_INTERNAL_H

#include <stdint.h>

#include "ag/ag.h"

// The kernel's distance tolerance.
double GI_TopoDistanceTolerance(void);
// The curves of the list, taken over from it, in a new array (free it).
// Returns their number; -1 when the array cannot be had.
int32_t GI_TakeListCurves(AG_LIST *list, AG_CURVE ***curves);
// Chains the n curves end to end (twice the distance tolerance), adds the
// chains until the first refused one and deletes every curve left.
void GI_AddChainedCurves(int32_t n, AG_CURVE **curves);
// GI_AddChainedCurves on the curves of *list, then the list deleted.
void GI_AddListChained(AG_LIST **list);
// 1 to GI_SECTION_MAX_OBJECTS faces and shells.  1 picked; 0 cancelled.
int32_t GI_PickFacesAndShells(AG_OB **objects, int32_t *count);
// The union of the objects' boxes.
void GI_UnionBox(int32_t n, AG_OB **objects, double min[3], double max[3]);

#endif
