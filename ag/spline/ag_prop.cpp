/* ag_prop.cpp: property lists of splines and surfaces, and the records of
 * special evaluators: making, sharing, freeing and copying them, and the
 * evaluation that the core spline evaluator hands to them.  The sampling
 * defaults of the special-spline operations are in ag_bs_spec.cpp. */
#include "ag/ag.h"
#include "ag_spec_share.h"

/* ------------------------------------------------------------------------
 * Property list
 * ------------------------------------------------------------------------ */

void *ag_prop_get(AG_PROP **head, int tag) {
  if (!head) return nullptr;
  for (AG_PROP *p = *head; p; p = p->next)
    if (p->tag == tag) return p->data;
  return nullptr;
}

/* Unlinks the first node of the tag and returns it; null when none. */
static AG_PROP *unlink_tag(AG_PROP **head, int tag) {
  for (AG_PROP **link = head; *link; link = &(*link)->next) {
    if ((*link)->tag == tag) {
      AG_PROP *p = *link;
      *link = p->next;
      p->next = nullptr;
      return p;
    }
  }
  return nullptr;
}

int ag_prop_add(AG_PROP **head, void *data, int tag, int size, int mode) {
  if (!head) return 0;
  if (*head && mode >= 0 && mode <= 2) {
    if (mode == 1) {
      for (AG_PROP *p = *head; p; p = p->next)
        if (p->tag == tag) return 0;
    } else if (AG_PROP *old = unlink_tag(head, tag)) {
      ag_prop_free(&old->data, old->tag, old->size);
      ag_mem_free(&old);
    }
  }
  AG_PROP *p = (AG_PROP *)ag_mem_alloc(sizeof(AG_PROP));
  if (!p) return 0;
  p->next = *head;
  p->tag = tag;
  p->size = size;
  p->data = data;
  *head = p;
  return 1;
}

void *ag_prop_take(AG_PROP **head, int tag) {
  if (!head) return nullptr;
  AG_PROP *p = unlink_tag(head, tag);
  if (!p) return nullptr;
  void *data = p->data;
  ag_mem_free(&p);
  return data;
}

void ag_prop_free(void **data, int tag, int size) {
  (void)size;
  if (!data || !*data) return;
  // The revolution data (37) own their row views' node arrays; the special
  // surfaces (38) share their data between copies through a user count.
  // Every other block is one allocation.
  if (tag == AG_PROP_SPEC_CRV) {
    ag_spec_prop_free_crv(data);
    return;
  }
  if (tag == AG_PROP_SPEC_SRF) {
    ag_spec_prop_free_srf(data);
    return;
  }
  if (tag == AG_PROP_REVOLVE) {
    ag_srf_rev_data_free((AG_REV_DATA *)*data);
    ag_mem_free(data);
    return;
  }
  if (tag == AG_PROP_LENGTH) {
    AG_LENG_REC *rec = (AG_LENG_REC *)*data;
    ag_leng_rec_free(&rec);
    *data = nullptr;
    return;
  }
  ag_mem_free(data);
}

void ag_prop_free_all(AG_PROP **head) {
  if (!head) return;
  for (AG_PROP *p = *head; p;) {
    AG_PROP *next = p->next;
    ag_prop_free(&p->data, p->tag, p->size);
    ag_mem_free(&p);
    p = next;
  }
  *head = nullptr;
}

/* ------------------------------------------------------------------------
 * Special-evaluator records
 * ------------------------------------------------------------------------ */

AG_SPEC_PROP *ag_spec_prop_new(void *object, double parameter, int flag,
                               AG_SPEC_PROP *owner, void *data,
                               AG_SPEC_EVAL_FN eval, AG_SPEC_FREE_FN free_fn) {
  AG_SPEC_PROP *r = (AG_SPEC_PROP *)ag_mem_zalloc(sizeof(AG_SPEC_PROP));
  if (!r) return nullptr;
  r->table = (AG_SPEC_FN *)ag_mem_zalloc(AG_SPEC_SLOTS * sizeof(AG_SPEC_FN));
  if (!r->table) {
    ag_mem_free(&r);
    return nullptr;
  }
  r->object = object;
  r->parameter = parameter;
  r->flag = flag;
  r->data = data;
  r->table[AG_SPEC_CRV_EVAL] = reinterpret_cast<AG_SPEC_FN>(eval);
  r->table[AG_SPEC_CRV_FREE] = reinterpret_cast<AG_SPEC_FN>(free_fn);
  // A record made for an owner shares its data and counts as its user.
  r->owner = owner ? owner->owner : r;
  r->owner->users++;
  return r;
}

AG_SPEC_FN ag_spec_prop_slot(const AG_SPEC_PROP *record, int i) {
  if (!record || !record->table || i < 0 || i >= AG_SPEC_SLOTS) return nullptr;
  return record->table[i];
}

void ag_spec_prop_set_slot(AG_SPEC_PROP *record, int i, AG_SPEC_FN fn) {
  if (record && record->table && i >= 0 && i < AG_SPEC_SLOTS) record->table[i] = fn;
}

/* Drops one user of an owner record; the last one frees the data through
 * the owner's free callback (a spline's takes the record, a surface's the
 * address of a word holding it), then the owner's table and the owner. */
static void release_owner(AG_SPEC_PROP *owner, int tag) {
  if (--owner->users > 0) return;
  if (AG_SPEC_FN fn = ag_spec_prop_slot(owner, AG_SPEC_CRV_FREE)) {
    if (tag == AG_PROP_SPEC_SRF) {
      void *word = owner;
      reinterpret_cast<AG_SPEC_SRF_FREE_FN>(fn)(&word);
    } else {
      reinterpret_cast<AG_SPEC_FREE_FN>(fn)(owner);
    }
  }
  ag_mem_free(&owner->table);
  ag_mem_free(&owner);
}

static int spec_prop_free(void **data, int tag) {
  if (!data || !*data) return 0;
  AG_SPEC_PROP *r = (AG_SPEC_PROP *)*data;
  *data = nullptr;
  AG_SPEC_PROP *owner = r->owner ? r->owner : r;
  if (owner == r) {
    // The owner outlives its holder while copies still read its data.
    r->object = nullptr;
  } else {
    ag_mem_free(&r->table);
    ag_mem_free(&r);
  }
  release_owner(owner, tag);
  return 0;
}

int ag_spec_prop_free_crv(void **data) { return spec_prop_free(data, AG_PROP_SPEC_CRV); }

int ag_spec_prop_free_srf(void **data) { return spec_prop_free(data, AG_PROP_SPEC_SRF); }

AG_SPEC_PROP *ag_bs_spec_prop(const AG_SPLINE *bs) {
  if (!bs || !bs->prop) return nullptr;
  AG_PROP *head = bs->prop;
  return (AG_SPEC_PROP *)ag_prop_get(&head, AG_PROP_SPEC_CRV);
}

int ag_bs_has_eval(const AG_SPLINE *bs) { return ag_bs_spec_prop(bs) ? 1 : 0; }

int ag_bs_prop_eval(double t, int nd, AG_SPLINE *bs, double **out) {
  AG_SPEC_PROP *r = ag_bs_spec_prop(bs);
  if (!r) return 2;
  AG_SPEC_FN fn = ag_spec_prop_slot(r, AG_SPEC_CRV_EVAL);
  if (!fn) return 2;
  return reinterpret_cast<AG_SPEC_EVAL_FN>(fn)(t, nd, bs, out);
}

int ag_bs_copy_spec_prop(AG_SPLINE *source, AG_SPLINE *target, int flag) {
  AG_SPEC_PROP *src = ag_bs_spec_prop(source);
  if (!src) return 1;
  if (AG_SPEC_FN fn = ag_spec_prop_slot(src, AG_SPEC_CRV_COPY))
    return reinterpret_cast<AG_SPEC_COPY_FN>(fn)(source, target, flag);
  if (!target) return -1;
  return ag_spec_prop_share(src, target, &target->prop, AG_PROP_SPEC_CRV, 2);
}

int ag_spec_prop_share(AG_SPEC_PROP *src, void *object, AG_PROP **head, int tag, int mode) {
  AG_SPEC_PROP *copy = ag_spec_prop_new(object, src->parameter, src->flag, src,
                                        src->owner->data, nullptr, nullptr);
  if (!copy) return -1;
  for (int i = 0; i < AG_SPEC_SLOTS; i++) copy->table[i] = src->table[i];
  void *word = copy;
  if (!ag_prop_add(head, copy, tag, (int)sizeof(AG_SPEC_PROP), mode)) {
    spec_prop_free(&word, tag);
    return -1;
  }
  return 0;
}
