/* ag_o_bs.h: slots of the AG_SPLINE class that have no public name
 * (internal to the kernel). */
#ifndef AG_O_BS_H
#define AG_O_BS_H

#include "ag/ag.h"

/* The dim slot: the spline's dimension. */
int ag_bs_dim(AG_OB *ob);

#endif
