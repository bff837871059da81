/* ag_sh_csec.cpp: the section of one shell by another: A's faces split
 * along the chains B cuts into them and A's kept side handed back as a
 * new shell, checked to be sound with naked tedges only where it was cut
 * or was open before.  B is never changed.  The chains themselves come
 * from the front half the booleans share (ag_sh_segs.h). */
#include <stdint.h>
#include <stdlib.h>

#include "ag/ag.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_sh_csec.h"
#include "ag/ag_sh_split.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_xff.h"
#include "ag/ag_xff_segs.h"

namespace {

/* A naked tedge: its own curve, no twin, not on a collapsed side. */
bool csec_naked(const AG_TEDGE *te) { return te->edge && !te->twin && !ag_q_te_sing(te, 0, nullptr); }

/* Calls f on every tedge of every face of the ring from first; stops at
 * the first nonzero answer and returns it. */
template <typename F>
int csec_each_te(AG_FACE *first, F f) {
  for (AG_FACE *g = first; g; g = g->next == first ? nullptr : g->next)
    for (AG_BOUNDARY *b = g->ob; b; b = b->next == g->ob ? nullptr : b->next)
      for (AG_TEDGE *t = b->te0; t; t = t->next == b->te0 ? nullptr : t->next)
        if (int r = f(t)) return r;
  return 0;
}

/* The tedges a section may leave naked, sorted by address: the chains'
 * new tedges and A's tedges that were naked before the split. */
struct CsecAllowed {
  const AG_TEDGE **te = nullptr;
  size_t n = 0, cap = 0;
  bool failed = false;
  void add(const AG_TEDGE *t) {
    if (n == cap) {
      const size_t c = cap ? 2 * cap : 64;
      const AG_TEDGE **p =
          static_cast<const AG_TEDGE **>(ag_mem_alloc(c * sizeof(const AG_TEDGE *)));
      if (!p) {
        failed = true;
        return;
      }
      for (size_t i = 0; i < n; i++) p[i] = te[i];
      ag_mem_free(&te);
      te = p;
      cap = c;
    }
    te[n++] = t;
  }
  static int cmp(const void *a, const void *b) {
    const uintptr_t x = reinterpret_cast<uintptr_t>(*static_cast<const AG_TEDGE *const *>(a));
    const uintptr_t y = reinterpret_cast<uintptr_t>(*static_cast<const AG_TEDGE *const *>(b));
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  void sort() { qsort(te, n, sizeof(*te), cmp); }
  bool has(const AG_TEDGE *t) const {
    return bsearch(&t, te, n, sizeof(*te), cmp) != nullptr;
  }
  ~CsecAllowed() { ag_mem_free(&te); }
};

void csec_collect(AG_SHELL *A, AG_FACE_TEDLS *XA, CsecAllowed *ok) {
  csec_each_te(A->f, [&](AG_TEDGE *t) {
    if (csec_naked(t)) ok->add(t);
    return 0;
  });
  for (AG_FACE_TEDLS *f = XA; f; f = f->next == XA ? nullptr : f->next)
    for (AG_TEDL_CHAIN *c = f->chains; c; c = c->next)
      for (AG_TEDL *e = c->first; e; e = e == c->last ? nullptr : e->next)
        if (e->te) ok->add(e->te);
  ok->sort();
}

/* The new shell passes its check and leaves naked only what it may. */
bool csec_sound(AG_SHELL *sh, const CsecAllowed &ok) {
  if (ag_check(sh) != 0) return false;
  return !csec_each_te(sh->f, [&](AG_TEDGE *t) { return csec_naked(t) && !ok.has(t) ? 1 : 0; });
}

/* The boolean stage a section error belongs to. */
int csec_stage(int error) {
  return error == AG_SH_CSEC_ERR_CHECK ? AG_SH_BOOL_STAGE_BUILD : error;
}

/* Index of f in the faces of A (from its first face, as they were before
 * any split), -1 when not found. */
int csec_face_index(AG_FACE *first, const AG_FACE *f) {
  int i = 0;
  for (AG_FACE *g = first; g && f; g = g->next == first ? nullptr : g->next, i++)
    if (g == f) return i;
  return -1;
}

/* Names the failure in the booleans' last-failure record: the stage, the
 * section's routine and error, and the face of A being worked on. */
void csec_note(AG_FACE *first, int error, int status) {
  const AG_SH_SEGS_WHERE *w = ag_sh_segs_where();
  AG_FACE *f = w->face ? w->face : (w->te ? ag_te_face(w->te) : w->fa);
  const int i = csec_face_index(first, f);
  ag_sh_bool_note_fail(csec_stage(error), AG_ERR_SH_CSEC, error, status,
                       i >= 0 ? AG_SH_BOOL_AT_FACE : AG_SH_BOOL_AT_SHELL, 0, i);
}

}  // namespace

AG_SHELL *ag_sh_csec_finish(AG_SHELL *A, AG_FACE_TEDLS **XA, int *status) {
  if (!A || !XA || !*XA) return nullptr;
  ag_sh_split_faces(XA, status);
  if (*status) return nullptr;
  // The chains' tedges now belong to A's faces: the list goes without them
  // (freed with them, they would be cut out of A's loops, whose rest would
  // then be lost when A is deleted).
  ag_db_ffseg_list(XA, 0);
  if (!A->f) return nullptr;
  AG_SHELL *sh = ag_sh_from_faces(A->f);
  if (!sh) return nullptr;
  A->f = nullptr;
  return sh;
}

AG_SHELL *ag_sh_csec(AG_SHELL *A, AG_SHELL *B, double tol, int *status) {
  if (!A || !B || !status) return nullptr;
  AG_MMBOX *ba = ag_box(A), *bb = ag_box(B);
  if (!ba || !bb || !ag_box_overlap_tol(ba, bb, AG_SH_CSEC_BOX_TOL, 3)) return nullptr;
  AG_TEFX *TA = ag_bld_tefx(nullptr), *TB = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = nullptr;
  AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
  AG_SHELL *res = nullptr;
  CsecAllowed ok;
  int error = 0, counter = 0;
  ag_sh_segs_where_reset();
  // A step during which an evaluation failed fails, naming the evaluator,
  // as the booleans' stages do, even when its routines went on.
  long evals_failed = ag_eval_last_fail()->count;
  // (A step that stopped with a status names the evaluator too, on a word
  // of its own, leaving the status as the step left it.)
  auto failed = [&]() {
    if (!*status) return ag_sh_bool_eval_check(&evals_failed, status) != 0;
    int own = 0;
    ag_sh_bool_eval_check(&evals_failed, &own);
    return true;
  };
  do {
    error = AG_SH_CSEC_ERR_DATA;
    if (!TA || !TB) break;
    ag_tef_get_data(A, B, tol, 0.0, 0, TA, status);
    if (!*status) ag_tef_get_data(B, A, tol, 0.0, 0, TB, status);
    if (failed()) break;
    // Crossings at tedge ends are made to agree between the shells, as
    // the booleans do, so that chains on A end where A's tedges are cut.
    ag_tef_link_ends(TA, TB);
    error = AG_SH_CSEC_ERR_PAIRS;
    holder = ag_bld_holder(nullptr);
    if (!holder) break;
    ag_xff_segs(TA, TB, &counter, holder, 1);
    // Nodes of the face pairs at one point are one vertex, as in the
    // booleans (a pole or an edge end met from several faces).
    ag_xff_unify_ids(holder, TA, TB);
    ag_te_newseg(A, B, holder, &counter, tol, &XA, &XB, status);
    if (failed()) break;
    // B keeps nothing: its side of the chains goes, and A's new tedges
    // lose their twins with it.
    ag_db_tefx(&TB);
    ag_db_ffseg_list(&XB, 1);
    ag_db_holder(&holder);
    error = AG_SH_CSEC_ERR_ENDS;
    ag_te_refine_ends(TA, status);
    if (failed()) break;
    error = AG_SH_CSEC_ERR_REFINE;
    ag_te_refine(TA, XA, status);
    if (failed()) break;
    ag_db_tefx(&TA);
    error = AG_SH_CSEC_ERR_ORDER;
    int open = 0;
    ag_segs_upd(&XA, &open, status);
    if (failed()) break;
    if (!XA) {
      error = 0;
      break;
    }
    error = AG_SH_CSEC_ERR_SPLIT;
    csec_collect(A, XA, &ok);
    if (ok.failed) break;
    res = ag_sh_csec_finish(A, &XA, status);
    if (failed() || (!res && A->f)) break;
    ag_db_ffseg_list(&XA, 0);
    error = 0;
    if (!res) break;
    error = AG_SH_CSEC_ERR_CHECK;
    ag_sh_gcon_reset(res, 1);
    const bool sound = csec_sound(res, ok);
    if (failed() || !sound) break;
    error = 0;
  } while (false);
  ag_db_tefx(&TA);
  ag_db_tefx(&TB);
  ag_db_holder(&holder);
  ag_db_ffseg_list(&XA, 1);
  ag_db_ffseg_list(&XB, 1);
  if (!error) return res;
  ag_ob_delete_as(&res);
  ag_error_hook(AG_ERR_SH_CSEC, error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  if (!*status) *status = AG_ERR_SH_CSEC;
  csec_note(A->f, error, *status);
  return nullptr;
}
