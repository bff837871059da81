/* ag_o_te.h: the geometric, parametric and one-parameter slots of the
 * AG_TEDGE class module (internal to the kernel), which answer through the
 * edge's own or its twin's 3D curve, turned by revedge. */
#ifndef AG_O_TE_H
#define AG_O_TE_H

#include "ag/ag.h"

/* Fills the geometric, parametric and one-parameter slots and the visit
 * of the trimmed edge's class record. */
void ag_te_geo_slots(AG_CLASS_RECORD *r);

#endif
