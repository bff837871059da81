/* ag_sh_topo.cpp: orientation and copies of faces and shells: the flip of
 * a shell, the reversal of a face's normal, the face and shell copies
 * with their twin links rebuilt, a loop as one 3D curve, the
 * natural-boundary test, and small edge and curve queries (the next and
 * previous tedge with an edge in the face's orientation among them).  The
 * continuity codes these operations reset live in ag_te_gcon.cpp. */
#include <cmath>

#include "ag_o_topo.h"

/* Corners of a natural boundary match the ends of its edges within this
 * summed coordinate difference. */
#define AG_NAT_BND_TOL 1e-6

/* ------------------------------------------------------------------------
 * Orientation
 * ------------------------------------------------------------------------ */

void ag_sh_flip(AG_SHELL *sh) {
  if (!sh || !sh->f) return;
  ag_ring_each(sh->f, [](AG_FACE *face) {
    face->flipnorm = face->flipnorm ? 0 : 1;
    return 0;
  });
  sh->outer = -sh->outer;
}

/* Exchanges the first two coordinates of every control point and box of
 * a 2D curve, so that it lies in the transposed (v, u) plane. */
static void swap_uv(AG_CURVE *crv) {
  auto swap_box = [](AG_MMBOX *box) {
    if (!box) return;
    std::swap(box->min[0], box->min[1]);
    std::swap(box->max[0], box->max[1]);
  };
  AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs && bs; i++, bs = bs->next) {
    // A pending box is computed from the points before they turn.
    AG_MMBOX *box = ag_bs_box(bs);
    for (AG_CNODE *nd = bs->node0; nd; nd = nd->next)
      if (nd->Pw) std::swap(nd->Pw[0], nd->Pw[1]);
    swap_box(box);
  }
  swap_box(crv->box);
}

void ag_face_reverse(AG_FACE *face) {
  if (!face) return;
  if (face->srf) ag_srf_transpose(face->srf);
  ag_ring_each(face->ob, [](AG_BOUNDARY *bnd) {
    if (!bnd->te0 || !ag_ring_closed(bnd->te0)) return 0;
    // Turn the ring round: every record's links exchanged, the old last
    // record the new head.
    AG_TEDGE *last = bnd->te0->prev;
    AG_TEDGE *te = bnd->te0;
    do {
      AG_TEDGE *next = te->next;
      std::swap(te->next, te->prev);
      te = next;
    } while (te != bnd->te0);
    bnd->te0 = last;
    ag_ring_each(bnd->te0, [](AG_TEDGE *t) {
      if (!t->pedge) return 0;
      // An edge with a 3D curve keeps the curve's parameter tied to the
      // p-curve's: the p-curve is reversed with its domain negated and
      // revedge says the two now run apart (or together again).
      if (ag_te_edge(t)) {
        ag_crv_reverse(t->pedge);
        t->revedge = t->revedge ? 0 : 1;
      } else {
        ag_crv_flip(t->pedge);
      }
      swap_uv(t->pedge);
      return 0;
    });
    if (bnd->box) {
      std::swap(bnd->box->min[0], bnd->box->min[1]);
      std::swap(bnd->box->max[0], bnd->box->max[1]);
    }
    return 0;
  });
  ag_face_gcon_reset(face, 0);
  ag_face_box_from_srf(face);
}

void ag_sh_unflip_faces(AG_SHELL *sh) {
  if (!sh) return;
  ag_ring_each(sh->f, [](AG_FACE *face) {
    if (face->flipnorm) {
      ag_face_reverse(face);
      face->flipnorm = 0;
    }
    return 0;
  });
}

/* ------------------------------------------------------------------------
 * Copies
 * ------------------------------------------------------------------------ */

AG_TEDGE *ag_te_ring_copy(AG_TEDGE *te0, int mode) {
  AG_TEDGE *first = nullptr, *last = nullptr;
  const int failed = ag_ring_each(te0, [&](AG_TEDGE *te) {
    AG_CURVE *pedge = nullptr, *edge = nullptr;
    if (te->pedge && !(pedge = ag_crv_copy(te->pedge, nullptr))) return 1;
    const AG_CURVE *src = te->edge;
    // With mode 1 an edge whose twin holds the curve in another face (or
    // in no loop) gets its own copy: the copy stands alone.
    if (!src && mode == 1 && te->twin && te->twin->edge &&
        (!te->twin->owner || ag_te_face(te->twin) != ag_te_face(te)))
      src = te->twin->edge;
    if (src && !(edge = ag_crv_copy(src, nullptr))) {
      ag_db_crv(&pedge);
      return 1;
    }
    AG_TEDGE *copy = ag_bld_te(nullptr, last, nullptr, edge, te->e_tol, te->revedge, te->gcon,
                               te->mono, pedge, te->pe_tol, nullptr);
    if (!copy) {
      ag_db_crv(&pedge);
      ag_db_crv(&edge);
      return 1;
    }
    if (!first) first = copy;
    last = copy;
    return 0;
  });
  if (failed && first) {
    ag_db_tes(&first);
    first = nullptr;
  }
  return first;
}

/* Deletes a ring of loops that nothing owns; *first becomes null. */
static void free_loops(AG_BOUNDARY **first) {
  while (*first) {
    AG_BOUNDARY *next = ag_ring_successor(*first);
    ag_ring_unlink(*first);
    (*first)->owner = nullptr;
    ag_db_bnd(first);
    *first = next;
  }
}

AG_BOUNDARY *ag_bnd_ring_copy(AG_BOUNDARY *ob, AG_FACE *newface, int mode) {
  AG_BOUNDARY *first = nullptr, *last = nullptr;
  const int failed = ag_ring_each(ob, [&](AG_BOUNDARY *bnd) {
    AG_TEDGE *tes = ag_te_ring_copy(bnd->te0, mode);
    if (bnd->te0 && !tes) return 1;
    AG_BOUNDARY *copy = ag_bld_bnd(nullptr, last, newface, bnd->btype, tes);
    if (!copy) {
      if (tes) ag_db_tes(&tes);
      return 1;
    }
    ag_box_copy(bnd->box, copy->box, 2);
    if (!first) first = copy;
    last = copy;
    return 0;
  });
  if (failed) free_loops(&first);
  return first;
}

/* Gives the tedges of copy the twin links of the tedges of src at the same
 * places (faces, loops and edges in ring order); all_faces walks the whole
 * face rings from src and copy, else the one face.  Twins outside what is
 * walked are left out.  0; -1 when the work list cannot be had. */
static int copy_twins(AG_FACE *src, AG_FACE *copy, int all_faces) {
  AG_TEDGE **edges = nullptr;
  int n = 0;
  if (ag_te_collect(copy, all_faces, &edges, &n) != 0) return -1;
  int k = 0;
  const auto number = [&k](AG_FACE *f) {
    ag_te_number_face(f, &k);
    return 0;
  };
  if (all_faces) ag_ring_each(src, number);
  else number(src);
  int i = 0;
  const auto link = [&](AG_FACE *f) {
    ag_face_each_te(f, [&](AG_TEDGE *te) {
      const int j = te->twin && te->twin->owner ? ag_te_number(te->twin) : 0;
      AG_TEDGE *mine = i < n ? edges[i] : nullptr;
      i++;
      if (mine && j > 0 && j <= n && !mine->twin) {
        mine->twin = edges[j - 1];
        edges[j - 1]->twin = mine;
      }
      return 0;
    });
    return 0;
  };
  if (all_faces) ag_ring_each(src, link);
  else link(src);
  const auto restore = [](AG_FACE *f) {
    ag_te_restore_face(f);
    return 0;
  };
  if (all_faces) ag_ring_each(src, restore);
  else restore(src);
  ag_mem_free(&edges);
  return 0;
}

int ag_face_copy_twins(AG_FACE *src, AG_FACE *copy) {
  if (!src || !copy) return 0;
  return copy_twins(src, copy, 0);
}

int ag_sh_copy_twins(AG_SHELL *src, AG_SHELL *copy) {
  if (!src || !copy || !src->f || !copy->f) return 0;
  return copy_twins(src->f, copy->f, 1);
}

/* The copy of one face without twins: surface, loops (mode as
 * ag_te_ring_copy), flags and box; null when anything fails. */
static AG_FACE *face_copy_bare(AG_FACE *face, int mode) {
  AG_SURFACE *srf = nullptr;
  if (face->srf && !(srf = ag_srf_copy(face->srf, nullptr))) return nullptr;
  AG_BOUNDARY *loops = ag_bnd_ring_copy(face->ob, nullptr, mode);
  if (face->ob && !loops) {
    ag_db_srf(&srf);
    return nullptr;
  }
  AG_FACE *copy = ag_bld_face(nullptr, nullptr, nullptr, srf, face->flipnorm, face->ftype, loops);
  if (!copy) {
    ag_db_srf(&srf);
    free_loops(&loops);
    return nullptr;
  }
  if (face->box && copy->box) ag_box_copy(face->box, copy->box, 3);
  return copy;
}

AG_FACE *ag_face_copy(AG_FACE *face, int mode) {
  if (!face) return nullptr;
  AG_FACE *copy = face_copy_bare(face, mode);
  if (!copy) return nullptr;
  if (ag_face_copy_twins(face, copy) != 0) {
    ag_db_face(&copy);
    return nullptr;
  }
  // Edges whose twins stayed behind are free edges in the copy.
  ag_face_gcon_reset(copy, 1);
  return copy;
}

int ag_face_copy_append(AG_FACE *face, AG_FACE **first) {
  if (!face || !first) return -1;
  AG_FACE *copy = face_copy_bare(face, 0);
  if (!copy) return -1;
  ag_sh_append_face(copy, first);
  return 0;
}

AG_FACE *ag_face_ring_copy(AG_FACE *face0) {
  AG_FACE *first = nullptr;
  const int failed = ag_ring_each(face0, [&first](AG_FACE *face) {
    return ag_face_copy_append(face, &first) != 0 ? 1 : 0;
  });
  if (failed && first) {
    ag_db_faces(&first);
    first = nullptr;
  }
  return first;
}

AG_SHELL *ag_sh_copy_faces(AG_SHELL *sh) {
  if (!sh) return nullptr;
  AG_FACE *faces = ag_face_ring_copy(sh->f);
  if (sh->f && !faces) return nullptr;
  AG_SHELL *copy = ag_bld_sh(nullptr, nullptr, sh->owner, sh->outer, faces);
  if (!copy) {
    if (faces) ag_db_faces(&faces);
    return nullptr;
  }
  if (ag_sh_copy_twins(sh, copy) != 0) {
    AG_OB *ob = copy;
    ag_ob_delete(&ob);
    return nullptr;
  }
  if (sh->box && copy->box) ag_box_copy(sh->box, copy->box, 3);
  return copy;
}

/* ------------------------------------------------------------------------
 * Loops as curves, natural boundaries, small queries
 * ------------------------------------------------------------------------ */

AG_CURVE *ag_bnd_to_crv(AG_BOUNDARY *bnd) {
  if (!bnd) return nullptr;
  AG_CURVE *crv = ag_bld_crv(3);
  if (!crv) return nullptr;
  const int failed = ag_ring_each(bnd->te0, [crv](AG_TEDGE *te) {
    AG_CURVE *edge = ag_te_edge(te);
    if (!edge) return 0;
    if (te->revedge) {
      // Turn the stored curve to run with the loop; both edges of the
      // pair keep their relation to it.
      ag_crv_reverse(edge);
      te->revedge = 0;
      if (te->twin) te->twin->revedge = te->twin->revedge ? 0 : 1;
    }
    AG_SPLINE *pieces = ag_bs_ring_copy(edge->bs0);
    if (edge->bs0 && !pieces) return 1;
    if (pieces) ag_crv_add_bs(crv, pieces);
    return 0;
  });
  if (failed) {
    ag_db_crv(&crv);
    return nullptr;
  }
  ag_crv_count_bs(crv);
  ag_crv_set_form(crv);
  ag_crv_changed(crv);
  return crv;
}

int ag_bnd_is_srf_domain(AG_BOUNDARY *bnd, AG_SURFACE *srf) {
  if (!bnd || !srf || !bnd->te0) return 0;
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return 0;
  const int dim = srf->dim;
  if (dim < 1 || dim > 4) return 0;
  double C[4][4];
  const double cu[4] = {d[0], d[2], d[2], d[0]}, cv[4] = {d[1], d[1], d[3], d[3]};
  for (int k = 0; k < 4; k++)
    if (ag_eval_srf_pt(cu[k], cv[k], srf, C[k]) < 0) return 0;
  const bool open = srf->formu < 1 && srf->formv < 1 && srf->poleu < 1 && srf->polev < 1;
  // The corner an end point matches (the last one that does), or -1.
  const auto corner = [&](const double *P) {
    int found = -1;
    for (int k = 0; k < 4; k++)
      if (ag_v_eq_tol_l1(P, C[k], AG_NAT_BND_TOL, dim)) found = k;
    return found;
  };
  AG_TEDGE *te = bnd->te0;
  for (int i = 0; i < 4; i++) {
    const AG_CURVE *pc = te->pedge;
    if (!pc || pc->nbs != 1 || !pc->bs0 || pc->bs0->m != 1 || pc->bs0->n != 1) return 0;
    AG_CURVE *edge = ag_te_edge(te);
    if (edge) {
      if (edge->nbs > 1 || edge->dim != dim) return 0;
      double P0[4], P1[4];
      ag_crv_end_pt(edge, 0, P0);
      ag_crv_end_pt(edge, 1, P1);
      const int a = corner(P0), b = corner(P1);
      if (a < 0 || b < 0) return 0;
      if (open && (a + 1) % 4 != b && (b + 1) % 4 != a) return 0;
    }
    te = te->next;
    if (!te) return 0;
    if (te == bnd->te0) return 1;
  }
  return 0;
}

int ag_face_has_natural_bnd(AG_FACE *face) {
  if (!face || !face->ob || ag_ring_successor(face->ob)) return 0;
  if (face->ob->btype != 0) return 0;
  return ag_bnd_is_srf_domain(face->ob, face->srf);
}

int ag_te_t_near_end(double t, AG_TEDGE *te) {
  if (!te) return 0;
  AG_FACE *face = ag_te_face(te);
  AG_CURVE *crv = ag_te_edge(te);
  if (!crv) crv = te->pedge;
  double d[2];
  if (!face || !crv || ag_domain(crv, d) != 0) return 0;
  const int nearer_end = t - d[0] > d[1] - t ? 1 : 0;
  return te->revedge == face->flipnorm ? nearer_end : 1 - nearer_end;
}

/* Steps from te along the loop (forward: next, or prev on a flipped face)
 * to the first tedge with a 3D edge. */
static AG_TEDGE *te_step_edge(AG_TEDGE *te, int forward) {
  if (!te) return nullptr;
  AG_FACE *face = ag_te_face(te);
  if (!face) return nullptr;
  if (face->flipnorm) forward = !forward;
  for (AG_TEDGE *e = forward ? te->next : te->prev; e; e = forward ? e->next : e->prev) {
    if (e == te || ag_te_edge(e)) return e;
  }
  return nullptr;
}

AG_TEDGE *ag_te_next_edge(AG_TEDGE *te) { return te_step_edge(te, 1); }
AG_TEDGE *ag_te_prev_edge(AG_TEDGE *te) { return te_step_edge(te, 0); }

/* Removes coordinate i from every control point and box of one spline. */
static void drop_coord(AG_SPLINE *bs, int i) {
  const int dim = bs->dim, width = bs->rat ? dim + 1 : dim;
  for (AG_CNODE *nd = bs->node0 ? bs->node0 : nullptr; nd; nd = nd->next)
    if (nd->Pw)
      for (int k = i; k + 1 < width; k++) nd->Pw[k] = nd->Pw[k + 1];
  // Nodes before node0 carry no points; those after are walked above.
  bs->dim = dim - 1;
  if (bs->box) {
    ag_db_mmbox(&bs->box, dim);
    bs->box = ag_bld_mmbox(dim - 1);
  }
  ag_prop_free_all(&bs->prop);
  ag_bs_changed(bs);
}

void ag_bs_drop_coord(AG_SPLINE *bs, int i) {
  if (!bs || bs->dim < 2 || i < 0 || i >= bs->dim) return;
  drop_coord(bs, i);
}

void ag_crv_drop_coord(AG_CURVE *crv, int i) {
  if (!crv || crv->dim < 2 || i < 0 || i >= crv->dim) return;
  AG_SPLINE *bs = crv->bs0;
  for (int k = 0; k < crv->nbs && bs; k++, bs = bs->next)
    if (bs->dim == crv->dim) drop_coord(bs, i);
  const int dim = crv->dim;
  crv->dim = dim - 1;
  if (crv->box) {
    ag_db_mmbox(&crv->box, dim);
    crv->box = ag_bld_mmbox(dim - 1);
  }
  ag_crv_changed(crv);
}

/* ------------------------------------------------------------------------
 * Faces on whole surfaces
 * ------------------------------------------------------------------------ */

AG_FACE *ag_face_from_srf(AG_SURFACE *srf) {
  if (!srf) return nullptr;
  AG_BOUNDARY *bnd = ag_bnd_srf_domain(srf, 1);
  if (!bnd) return nullptr;
  AG_FACE *face = ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd);
  if (!face) {
    // The loop goes; the surface stays with the caller.
    ag_db_bnd(&bnd);
    return nullptr;
  }
  return face;
}

int ag_bnd_set_side_edge(int i, AG_BOUNDARY *bnd, AG_SURFACE *srf) {
  if (!bnd || !srf || i < 0 || i > 3) return -1;
  AG_TEDGE *te = ag_ring_at(bnd->te0, i);
  if (!te) return -1;
  AG_CURVE *edge = ag_srf_side_crv(srf, i);
  if (!edge) return -1;
  ag_db_crv(&te->edge);
  te->edge = edge;
  edge->owner = te;
  te->e_tol = 0;
  te->revedge = 0;
  return 0;
}
