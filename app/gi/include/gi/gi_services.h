// gi_services.h: the geometry-interface services the modeling commands
// share: kernel objects added to and deleted from the model inside the
// running undo record, a kernel object's planarity, the distance prompt
// with its bounds, and the delete-inputs policy.
#ifndef ZT_GI_GI_SERVICES_H
#define ZT_GI_GI_SERVICES_H

#include <stdint.h>

#include "ag/ag.h"

// Bound modes of GI_GetDistance.
constexpr int32_t GI_BOUND_NONE = 0;
constexpr int32_t GI_BOUND_INCLUSIVE = 1;  // at least / at most
constexpr int32_t GI_BOUND_STRICT = 2;     // greater than / less than

// Adds the kernel object to the model, recorded in the running undo
// record and drawn (no viewport update): a list member by member (then
// the list is deleted), the face of a shell of one face, a 3-D point as a
// point object.  The document owns the object afterwards.  Returns 0; -1
// for null, a failed member of a list (the rest stays in the list), a
// point that is not three-dimensional (deleted) or when no header can be
// made.
int32_t AddObjectToModel(AG_OB *ob);
// AddObjectToModel of *ob with *ob nulled first, then every viewport
// brought up to date.  word is unused (0).  Returns AddObjectToModel's
// result; -1 for a null address.
int32_t GI_AddObject(AG_OB **ob, int32_t word);
// Removes the top-level object (a face alone in its shell stands for the
// shell) into the running undo record, nulls *ob and redraws.  Returns 0;
// -1 for a null address or object, or an object that is not top level
// (it stays in the model).
int32_t GI_DeleteObject(AG_OB **ob);

// Non-zero when the curve, face or shell lies in one plane within tol (0:
// the kernel's distance tolerance); a straight curve counts as planar.  0
// for other objects and for null.
int32_t IsAGObjectPlanar(AG_OB *ob, double tol);

// A distance, typed or measured by picks (from base when given): prompt
// (null: "Choose a distance"), lower and upper bound modes with their
// bounds, a no-zero flag, the default mode (1 shows "<%g> " and Enter
// keeps *value; any other non-zero mode accepts Enter), option words
// (null for none; on a choice the word is copied over the caller's text,
// which must have room for the whole list) and the value.  A value
// breaking a bound or a refused zero prints why and asks again.  Returns
// 0 with *value stored (or kept on Enter in default mode 1); 1 for Enter
// in another default mode; 3 for an option word; -2 when cancelled.
int32_t GI_GetDistanceEx(const char *prompt, const double *base, int32_t lowMode, double low,
                         int32_t highMode, double high, int32_t noZero, int32_t defaultMode,
                         char *options, double *value);
// GI_GetDistanceEx without option words.
int32_t GI_GetDistance(const char *prompt, const double *base, int32_t lowMode, double low,
                       int32_t highMode, double high, int32_t noZero, int32_t defaultMode,
                       double *value);

// The delete-inputs policy: 0 keep the inputs (at start), 1 delete them,
// 2 ask.  With the policy 2 and ask non-zero asks "Delete input objects?"
// (Yes and No, No the default button) and returns 1 for Yes, 0 for No;
// otherwise returns the policy.
int32_t GI_AskDeleteInputs(int32_t ask);
// Stores the policy when it is 0, 1 or 2 (other values are ignored);
// returns the policy held before.
int32_t GI_SetDeleteInputsMode(int32_t mode);

#endif
