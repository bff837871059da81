/* ag_face_extrude.cpp: a closed shell from one face swept along a vector:
 * the face as bottom, its translated copy as top, and a ruled side face on
 * every edge of every loop, all joined by twin edges. */
#include <cmath>

#include "ag_o_topo.h"

/* The shortest sweep is twice this (or twice the smallest edge
 * tolerance). */
#define AG_EXTRUDE_MIN_TOL 1e-6

namespace {

/* The side faces of one loop pair, appended to the ring from *ring. */
struct SideRun {
  AG_TEDGE *first_e3 = nullptr;  // waits for the last face's e1
  AG_TEDGE *last_e1 = nullptr;
};

/* The side face standing on bottom edge b (top edge t): 0, or -1 when
 * anything fails (nothing is linked then). */
int side_face(AG_TEDGE *b, AG_TEDGE *t, const double *D, double L, int flip, AG_FACE **ring,
              SideRun *run) {
  AG_SPLINE *bs = ag_crv_to_bs(b->edge);
  if (!bs) return -1;
  if (b->revedge) ag_bs_reverse(bs);
  double s[2];
  ag_domain(bs, s);
  AG_SURFACE *srf = ag_srf_rul_ln(bs, D, L, 0, L);
  ag_db_bs(&bs);
  if (!srf) return -1;
  AG_BOUNDARY *bnd = ag_bnd_srf_domain(srf, 0);
  AG_CURVE *e1_edge = bnd ? ag_srf_iso_crv_u(s[1], srf, nullptr) : nullptr;
  if (!e1_edge) {
    if (bnd) ag_db_bnd(&bnd);
    ag_db_srf(&srf);
    return -1;
  }
  AG_TEDGE *e0 = bnd->te0, *e1 = e0->next, *e2 = e1->next, *e3 = e2->next;
  const auto set = [](AG_TEDGE *e, int revedge, int gcon) {
    e->revedge = revedge;
    e->gcon = gcon;
    e->mono = 1;
    e->e_tol = e->pe_tol = 0;
  };
  set(e0, b->revedge, 0);
  e0->twin = b;
  b->twin = e0;
  b->gcon = 0;
  set(e1, 0, -1);
  e1->edge = e1_edge;
  e1_edge->owner = e1;
  set(e2, 1 - b->revedge, 0);
  ag_crv_reparam(e2->pedge, -s[1], -s[0]);
  e2->twin = t;
  t->twin = e2;
  t->gcon = 0;
  set(e3, 1, -1);
  ag_crv_reparam(e3->pedge, -L, 0);
  AG_FACE *face = ag_bld_face(nullptr, nullptr, nullptr, srf, flip, 0, bnd);
  if (!face) {
    b->twin = t->twin = nullptr;
    ag_db_bnd(&bnd);
    ag_db_srf(&srf);
    return -1;
  }
  ag_bnd_set_box(bnd);
  ag_face_box_from_srf(face);
  // Neighbouring side faces share the rulings at their ends.
  if (run->last_e1) {
    e3->twin = run->last_e1;
    run->last_e1->twin = e3;
  } else {
    run->first_e3 = e3;
  }
  run->last_e1 = e1;
  ag_sh_append_face(face, ring);
  return 0;
}

bool owns_an_edge(AG_BOUNDARY *bnd) {
  return ag_ring_each(bnd->te0, [](AG_TEDGE *te) { return te->edge ? 1 : 0; }) != 0;
}

}  // namespace

AG_SHELL *ag_face_extrude_sh(AG_FACE **pface, const double *vec) {
  if (!pface || !*pface || !vec || (*pface)->rec != AG_ID_FACE) return nullptr;
  AG_FACE *face = *pface;
  if (face->owner || (face->next && face->next != face) || (face->prev && face->prev != face))
    return nullptr;
  double d[4], N[3];
  if (ag_domain(face, d) != 0 ||
      ag_eval2_nrm((d[0] + d[2]) / 2, (d[1] + d[3]) / 2, face, 1, N) < 0)
    return nullptr;
  const double L = ag_v_len(vec, 3);
  // The smallest edge tolerance, raised to the kernel's distance zero: a
  // sweep of twice that or less would make side faces of no width.
  double m = HUGE_VAL;
  const int refused = ag_face_each_te(face, [&m](AG_TEDGE *te) {
    if (te->twin) return 1;
    m = std::fmin(m, std::fmin(te->e_tol, te->pe_tol));
    return 0;
  });
  m = std::fmax(m, AG_EXTRUDE_MIN_TOL);
  if (refused || 2 * m >= L || !face->ob) return nullptr;
  // Every loop needs an edge to stand a side face on; checked before the
  // face is taken over, so a refusal leaves it with the caller.
  if (ag_ring_each(face->ob, [](AG_BOUNDARY *b) { return owns_an_edge(b) ? 0 : 1; }))
    return nullptr;
  double D[3];
  for (int c = 0; c < 3; c++) D[c] = vec[c] / L;
  AG_FACE *top = static_cast<AG_FACE *>(ag_ob_copy(face));
  if (!top) return nullptr;
  if (ag_translate(top, vec) != 0) {
    ag_db_face(&top);
    return nullptr;
  }
  *pface = nullptr;
  face->next = face->prev = face;
  if (face->flipnorm)
    for (double &x : N) x = -x;
  const int side_flip = face->flipnorm ? 0 : 1;
  top->flipnorm = face->flipnorm ? 0 : 1;
  AG_FACE *ring = face;
  ag_sh_append_face(top, &ring);
  AG_BOUNDARY *bl = face->ob, *tl = top->ob;
  bool failed = false;
  do {
    SideRun run;
    AG_TEDGE *b = bl->te0, *t = tl->te0;
    do {
      if (b->edge && side_face(b, t, D, L, side_flip, &ring, &run) != 0) failed = true;
      b = b->next;
      t = t->next;
    } while (!failed && b != bl->te0);
    if (!failed) {
      run.first_e3->twin = run.last_e1;
      run.last_e1->twin = run.first_e3;
    }
    bl = bl->next;
    tl = tl->next;
  } while (!failed && bl != face->ob);
  AG_SHELL *sh = failed ? nullptr : ag_bld_sh(nullptr, nullptr, nullptr, 1, ring);
  if (!sh) {
    // The caller gave the face up: everything built goes with it.
    AG_FACE *head = ring;
    ag_db_faces(&head);
    return nullptr;
  }
  sh->outer = ag_v_dot(N, D, 3) <= 0 ? 1 : -1;
  ag_box_update(sh);
  return sh;
}
