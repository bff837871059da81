/* ag_tick.cpp: the progress-tick protocol through which long kernel
 * operations report progress and can be asked to stop.  One run is open
 * at a time for the whole kernel; nothing here advances the count. */
#include "ag/ag.h"

AG_TICK_FN ag_tick_callback = nullptr;

/* The open run: owner 0 means none. */
static int tick_owner = 0;
static int tick_total = 0;
static int tick_count = 0;

static void tick_close(void) {
  tick_owner = 0;
  tick_total = 0;
  tick_count = 0;
}

int ag_tick_begin(int owner, int total) {
  if (ag_tick_callback && tick_owner == 0) {
    if (owner < 1 || total < 1) return -1;
    tick_owner = owner;
    tick_total = total;
    tick_count = 0;
    ag_tick_callback(0, total);
    return 0;
  }
  // No callback, or a second begin inside a run: the open run is dropped
  // so that its owner's end does not reach the callback.
  tick_owner = 0;
  return 0;
}

int ag_tick(int owner) {
  (void)owner;
  if (!ag_tick_callback) return 1;
  return ag_tick_callback(tick_count, tick_total) != 0 ? 0 : 1;
}

void ag_tick_end(int owner) {
  if (owner < 1 || owner != tick_owner) return;
  tick_close();
  if (ag_tick_callback) ag_tick_callback(0, 0);
}
