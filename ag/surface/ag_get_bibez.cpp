/* ag_get_bibez.cpp: the cache of one-span (bi-Bezier) surfaces by the two
 * degrees and the kind (dimension, plus one when rational) that patch-wise
 * algorithms draw their short-lived surfaces from.  Boxes come from and go
 * back to the box cache of ag_get_bez.cpp.  A returned record is stripped
 * of everything that tied it to its last user before it is cached. */
#include <string.h>

#include "ag_o_srf.h"

static AG_SURFACE *s_bibez[AG_BEZ_CACHE_DEGREES][AG_BEZ_CACHE_DEGREES][AG_BEZ_CACHE_KINDS];
static int s_bibez_count[AG_BEZ_CACHE_DEGREES][AG_BEZ_CACHE_DEGREES][AG_BEZ_CACHE_KINDS];
static int s_needs_init = 1;
static int s_registered = 0;

void ag_bibez_cache_init(void) {
  memset(s_bibez, 0, sizeof(s_bibez));
  memset(s_bibez_count, 0, sizeof(s_bibez_count));
  s_needs_init = 0;
}

static void init_if_needed(void) {
  if (s_needs_init) ag_bibez_cache_init();
}

/* A cached surface is linked to the next one through its box field. */
static AG_SURFACE *link_of(const AG_SURFACE *s) {
  return reinterpret_cast<AG_SURFACE *>(s->box);
}

static bool fits(int mu, int mv, int kind) {
  return mu >= 1 && mu < AG_BEZ_CACHE_DEGREES && mv >= 1 && mv < AG_BEZ_CACHE_DEGREES &&
         kind >= 1 && kind < AG_BEZ_CACHE_KINDS;
}

AG_SURFACE *ag_get_bibez(int mu, int mv, int ratu, int ratv, int dim) {
  init_if_needed();
  const int kind = dim + ((ratu || ratv) ? 1 : 0);
  AG_SURFACE *s = nullptr;
  if (dim >= 1 && fits(mu, mv, kind) && s_bibez[mu][mv][kind]) {
    AG_MMBOX *box = ag_box_cache_get(dim);
    if (!box) return nullptr;
    s = s_bibez[mu][mv][kind];
    s_bibez[mu][mv][kind] = link_of(s);
    s_bibez_count[mu][mv][kind]--;
    s->box = box;
    s->dim = dim;
    s->ratu = ratu;
    s->ratv = ratv;
    s->prop = nullptr;
  } else {
    s = ag_bld_bez_srf(dim, 0, mu, mv, ratu, ratv, 0, 0);
    if (!s) return nullptr;
  }
  *s->node0->u = 0.0;
  *s->node0->v = 0.0;
  *s->noden->u = 1.0;
  *s->noden->v = 1.0;
  s->node = s->node0;
  return s;
}

int ag_bibez_cache_exit(void) {
  ag_bibez_cache_free();
  s_registered = 0;
  return 0;
}

void ag_ret_bibez(AG_SURFACE **srf) {
  init_if_needed();
  if (!srf || !*srf) return;
  if (!s_registered && ag_at_exit(ag_bibez_cache_exit) == 0) s_registered = 1;
  AG_SURFACE *s = *srf;
  *srf = nullptr;
  const int mu = s->mu, mv = s->mv, kind = s->dim + ((s->ratu || s->ratv) ? 1 : 0);
  // Only an intact one-span record can serve the next user unchanged.
  if (!fits(mu, mv, kind) || s->nu != 1 || s->nv != 1 || !s->node0 || !s->noden ||
      s_bibez_count[mu][mv][kind] >= AG_BEZ_CACHE_PER_LIST) {
    ag_db_srf(&s);
    return;
  }
  ag_prop_free_all(&s->prop);
  ag_box_cache_ret(&s->box, s->dim);
  s->mbk_hanger = nullptr;
  s->ratu = s->ratv = 0;
  s->stype = 0;
  s->formu = s->formv = 0;
  s->poleu = s->polev = 0;
  s->dim = kind;
  s->node = s->node0;
  s->box = reinterpret_cast<AG_MMBOX *>(s_bibez[mu][mv][kind]);
  s_bibez[mu][mv][kind] = s;
  s_bibez_count[mu][mv][kind]++;
}

int ag_bibez_cache_free(void) {
  init_if_needed();
  for (int a = 0; a < AG_BEZ_CACHE_DEGREES; a++)
    for (int b = 0; b < AG_BEZ_CACHE_DEGREES; b++)
      for (int k = 0; k < AG_BEZ_CACHE_KINDS; k++) {
        while (AG_SURFACE *s = s_bibez[a][b][k]) {
          s_bibez[a][b][k] = link_of(s);
          s->box = nullptr;
          ag_db_srf(&s);
        }
        s_bibez_count[a][b][k] = 0;
      }
  return ag_box_cache_free();
}

int ag_bibez_cache_count(int mu, int mv, int kind) {
  return fits(mu, mv, kind) ? s_bibez_count[mu][mv][kind] : 0;
}
