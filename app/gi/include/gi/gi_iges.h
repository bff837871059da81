// gi_iges.h: what IGES import keeps of a file and how it tidies what it
// keeps, shared by the Open/Merge front end and the readiges command: the
// directory entries that are converted, and each converted kernel
// object's parameters put in order before it joins the model.
#ifndef ZT_GI_GI_IGES_H
#define ZT_GI_GI_IGES_H

#include <stdint.h>

#include "af/af.h"
#include "ag/ag.h"

// Parts of the directory-entry status word.
constexpr int32_t IGES_SUBORDINATE_SHIFT = 4;
constexpr int32_t IGES_ENTITY_USE_SHIFT = 8;
constexpr int32_t IGES_STATUS_FIELD_MASK = 0xF;
// The tolerance of the curves' reparametrisation.
constexpr double IGES_TIDY_TOLERANCE = 0.01;

// 1 when the entry is converted: not of type 0, 124 (a transformation) or
// 300 to 399 (annotation), of entity use 0 (geometry) or 3, and
// independent (subordinate switch 0); else 0 (also for null).
int32_t IgesEntryIsImported(const AF_IGES_DE *de);

// Tidies a converted object in place by class: splines and curves
// reparametrised by control-polygon length (knot intervals rescaled, no
// knot removed), surfaces to control-polygon-length domains, a face's
// surface cut to its first loop's snapped parameter box and the face
// reparametrised the same way; other classes (points included) are left
// as they are.  Nothing for null.
void TidyIgesObject(AG_OB *ob);

#endif
