/* ag_spec_share.h: internal to the kernel: the record that a copy of a
 * special spline or surface gets, sharing its source's data and
 * callbacks. */
#ifndef AG_SPEC_SHARE_H
#define AG_SPEC_SHARE_H

#include "ag/ag.h"

/* Adds to *head (with tag and the ag_prop_add mode) a record for object
 * that shares src's data (counted on its owner) and copies all seven
 * slots: 0; -1 when the record cannot be made or added (nothing is left
 * behind). */
int ag_spec_prop_share(AG_SPEC_PROP *src, void *object, AG_PROP **head, int tag, int mode);

#endif
