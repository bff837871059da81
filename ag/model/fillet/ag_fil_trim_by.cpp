/* ag_fil_trim_by.cpp: a fillet face cut by the surface of another face:
 * their one intersection curve becomes a new edge of the fillet face and a
 * new tedge for the cutting face (a side of the fillet face record), the
 * piece on the kept side replacing the fillet face (a plane across a fillet
 * with straight rulings cuts it exactly).  The corner cases that call it
 * are not here. */
#include "ag/ag_face_edit.h"
#include "ag/ag_face_split.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_tefx.h"
#include "ag/ag_xss.h"
#include "ag_fil_pln.h"

static void trim_by_reverse(AG_CURVE *c3, AG_CURVE *c2) {
  ag_crv_reverse(c3);
  ag_crv_reverse(c2);
}

int ag_xoo_face_trim_by(AG_SHELL *shell, AG_FIL_FACE *ffc, AG_FACE *C, int cls1, double tol,
                        int *status) {
  AG_FACE *fil = ffc ? ffc->face : nullptr;
  if (!fil || !fil->srf || !C || !C->srf) return -1;
  int result = 1;
  AG_CURVE *c3a = nullptr, *c3b = nullptr, *pa = nullptr, *pb = nullptr;
  // A plane across a fillet with straight rulings cuts it in a curve of
  // its own cross-section's kind, made exactly; otherwise the surfaces are
  // intersected.
  const int exact = ag_fil_pln_section(C->srf, fil->srf, &c3a, &pa, &pb);
  if (exact < 0) return -1;
  if (exact == 1) {
    c3b = ag_crv_copy(c3a, nullptr);
    if (!c3b) result = -1;
  } else {
    AG_XSS_HEADER *xh =
        ag_bld_xssh(C->srf, fil->srf, AG_XOO_DIST_TOL, tol, nullptr, nullptr, nullptr);
    if (!xh) return -1;
    const int r = ag_xss_3cv(xh, nullptr, 1, status);
    AG_XSS_CSEG *cs = xh->cseg0;
    if (r < 0 || *status) result = -1;
    else if (!cs) result = 0;
    else if (cs->next != cs || !cs->crv || !cs->pcrvA || !cs->pcrvB) result = -1;
    if (result == 1) {
      c3a = ag_crv_copy(cs->crv, nullptr);
      c3b = ag_crv_copy(cs->crv, nullptr);
      pa = ag_crv_copy(cs->pcrvA, nullptr);
      pb = ag_crv_copy(cs->pcrvB, nullptr);
      if (!c3a || !c3b || !pa || !pb) result = -1;
    }
    ag_db_xss_data(xh);
    AG_OB *xo = xh;
    ag_ob_delete(&xo);
  }
  auto cleanup = [&]() {
    ag_ob_delete_as(&c3a);
    ag_ob_delete_as(&c3b);
    ag_ob_delete_as(&pa);
    ag_ob_delete_as(&pb);
  };
  if (result != 1) {
    cleanup();
    return result;
  }
  AG_CURVE *copies[4] = {c3a, c3b, pa, pb};
  for (AG_CURVE *c : copies) c->owner = nullptr;
  // Both new edges run the way their faces' orientations and the corner's
  // class ask.
  const int fc = C->flipnorm ? 1 : 0, ff = fil->flipnorm ? 1 : 0;
  if ((fc == ff && !cls1) || (fc != ff && cls1)) {
    if (!fc) trim_by_reverse(c3a, pa);
    if (ff) trim_by_reverse(c3b, pb);
  } else {
    if (fc) trim_by_reverse(c3a, pa);
    if (!ff) trim_by_reverse(c3b, pb);
  }
  AG_TEDGE *tf = ag_bld_te(nullptr, nullptr, nullptr, c3b, tol, 0, 0, 0, pb, tol, nullptr);
  if (!tf) {
    cleanup();
    return -1;
  }
  c3b = pb = nullptr;
  ag_sh_edge_pass(tf, tf, fil->srf, status);
  AG_BOUNDARY *bnd = *status ? nullptr : ag_bld_bnd(nullptr, nullptr, nullptr, 0, tf);
  AG_SPLIT_SEG *seg = bnd ? ag_bld_split_seg(nullptr, nullptr, 0.0, 0.0, nullptr, 0.0, 0) : nullptr;
  if (!seg) {
    if (bnd) ag_ob_delete_as(&bnd);
    else ag_ob_delete_as(&tf);
    cleanup();
    return -1;
  }
  ag_bnd_set_box(bnd);
  seg->chain = bnd;
  AG_TEDGE *tc = ag_bld_te(nullptr, nullptr, nullptr, c3a, tol, 0, 0, 0, pa, tol, nullptr);
  if (!tc) {
    ag_db_split_segs(&seg);
    cleanup();
    return -1;
  }
  c3a = pa = nullptr;
  int nf = 0, nb = 0, ns = 0;
  const int n = ag_split_face_loops(fil, seg, &nf, &nb, &ns, status);
  ag_db_split_segs(&seg);
  if (n != 1 || *status) {
    ag_ob_delete_as(&tc);
    return -1;
  }
  // The piece whose loop holds the new edge stays; the other goes.
  AG_FACE *keep = tf->owner && tf->owner->owner == fil ? fil : fil->next;
  AG_SHELL *sh = ag_sh_from_faces(fil);
  if (!sh) {
    ag_ob_delete_as(&tc);
    return -1;
  }
  ag_sh_remove_face(sh, keep);
  ag_ob_delete_as(&sh);
  keep->owner = nullptr;
  keep->next = keep->prev = keep;
  ffc->face = keep;
  if (!ag_sh_edge_node(&ffc->sides, ffc, tf, shell, C, tc, 0, fc == ff ? 1 : 0)) {
    ag_ob_delete_as(&tc);
    return -1;
  }
  return 1;
}
