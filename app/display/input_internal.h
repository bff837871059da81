// input_internal.h: what the interactive input's files share inside the
// display layer.
#ifndef ZT_DISPLAY_INPUT_INTERNAL_H
#define ZT_DISPLAY_INPUT_INTERNAL_H

#include <stdint.h>

// The wait at the top of every input loop: returns at once when a message
// is pending (or, with tokens set, a typed token is queued), else waits
// for the next message.  A loop entered with input already queued (a
// nested wait started by a press whose release is queued) must not sleep
// on it: the platform's wait returns for new input only.
void WaitUnlessPending(int32_t tokens);

#endif
