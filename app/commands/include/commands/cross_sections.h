// cross_sections.h: section curves through a set of curves where a
// vertical cutting plane meets them (csec).
#ifndef ZT_COMMANDS_CROSS_SECTIONS_H
#define ZT_COMMANDS_CROSS_SECTIONS_H

#include <stdint.h>

#include "ag/ag.h"
#include "display/viewport.h"

// csec's closed switch (life of the process; 1 at start).
extern int32_t g_CrossSectionClosed;

// The section through the curves (in order) cut by the plane that holds
// the line S-E and the frame's normal: a straight line for two curves,
// else a cubic through the points (periodic when closed).  Null when a
// curve misses the plane ("Couldn't find a cross-section point.\n"; the
// cutting plane is then added to the model) or the fit fails.  With
// several points on one curve the first is used ("Found more than one
// point for that cross-section.\n").
AG_OB *MakeCrossSectionCurve(const double S[3], const double E[3], const PlaneFrame *frame, AG_OB *const *curves,
                             int32_t count, int32_t closed);
// csec: curves in order, then section lines until Enter.  Returns 1 on
// Enter at a line prompt, 0 on cancel or fewer than two curves.
int32_t CsecCommand(void);

#endif
