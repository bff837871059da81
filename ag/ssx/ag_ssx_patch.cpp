/* ag_ssx_patch.cpp: the small records the patch-pair recursion of the
 * surface/surface engine shares with its workers: the descriptor of one
 * patch and the copies of end records.  The ring operations are inline in
 * ag_ssx.h; the recursion itself lives with the fourth step. */
#include "ag/ag.h"

void ag_ssx_patch_init(AG_SURFACE *srf, AG_SNODE *node, AG_SSX_PATCH *patch) {
  if (!patch) return;
  patch->split = 0;
  patch->split_dir = -1;
  patch->srf = srf;
  patch->node = node;
  patch->patch = nullptr;
  patch->hpatch = nullptr;
}

void ag_ssx_patch_free(AG_SSX_PATCH *patch) {
  if (!patch) return;
  // A polynomial patch may stand in both slots: it goes back once.
  if (patch->hpatch == patch->patch) patch->hpatch = nullptr;
  ag_ret_bibez(&patch->patch);
  ag_ret_bibez(&patch->hpatch);
}

void ag_ssx_end_copy_into(const AG_SSX_END *end, AG_SSX_END *target) {
  if (!end || !target || end == target) return;
  AG_SSX_END *next = target->next, *prev = target->prev;
  *target = *end;
  target->next = next;
  target->prev = prev;
}

AG_SSX_END *ag_ssx_end_copy(const AG_SSX_END *end) {
  if (!end) return nullptr;
  AG_SSX_END *c = (AG_SSX_END *)ag_mem_alloc(sizeof(AG_SSX_END));
  if (!c) return nullptr;
  *c = *end;
  c->next = c->prev = c;
  return c;
}
