/* ag_fil_topo.cpp: the topology of the solid-edge fillet: corner types
 * from the edges at each vertex, the fold check of a segment, the fillet
 * face and its two new rail tedges made from a segment, collecting the
 * new faces into one shell with twins, and the assembly that cuts the
 * solid's faces back along the rails and sews everything into the copy.
 * Not here: the face-pair fillet, the corner handlers, the entry. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_off_srf.h"

/* ------------------------------------------------------------------------
 * Corner types
 * ------------------------------------------------------------------------ */

int ag_fil_corner_type(AG_FIL_EDGE **recs, const int *ends, int n) {
  int s1 = 0, s2 = 0, u1 = 0, u2 = 0, b = 0, sel = 0;
  const int m = n < 3 ? n : 3;
  for (int k = 0; k < m; k++) {
    const AG_FIL_EDGE *e = recs[k];
    if (e->selected) sel++;
    if (e->cls == AG_FIL_OPEN)
      b++;
    else if (e->cls == AG_FIL_CONCAVE)
      (e->selected ? s1 : u1)++;
    else
      (e->selected ? s2 : u2)++;
  }
  (void)ends;
  if (sel == 0) return 0;
  if (n == 1) return 0;
  if (n == 2 && recs[0] == recs[1]) return 0;
  if (n != 3) return -2;
  if (s1 == 3 || s2 == 3) return 1;
  if ((s1 == 2 && s2 == 1) || (s1 == 1 && s2 == 2)) return 2;
  if ((s1 == 2 && u2 == 1) || (s2 == 2 && u1 == 1)) return 3;
  if ((s1 == 1 && u2 == 2) || (s2 == 1 && u1 == 2)) return 4;
  if ((s1 == 1 && u1 == 2) || (s2 == 1 && u2 == 2)) return 5;
  if (s1 + s2 == 1 && b == 2) return 6;
  if ((s1 == 2 && u1 == 1) || (s2 == 2 && u2 == 1)) return 7;
  return -2;
}

int ag_fil_vtx_types(AG_SHELL *copy, AG_FIL_EDGE *edges, AG_FIL_VTX **vtxs, int nvtx) {
  (void)copy;
  int bad = 0;
  for (int vid = 1; vid <= nvtx; vid++) {
    AG_FIL_EDGE *recs[3] = {nullptr, nullptr, nullptr};
    int ends[3] = {0, 0, 0};
    const int n = ag_sh_edges_at(edges, vid, 3, recs, ends);
    if (n == 0) continue;
    int type;
    if (n > 3) {
      // Only a selected edge makes such a vertex matter.
      int sel = 0;
      AG_FIL_EDGE *e = edges;
      do {
        if ((e->vid0 == vid || e->vid1 == vid) && e->selected) sel++;
        e = e->next;
      } while (e != edges);
      type = sel ? -2 : 0;
      e = edges;
      do {
        if (e->vid0 == vid) e->case0 = type;
        if (e->vid1 == vid) e->case1 = type;
        e = e->next;
      } while (e != edges);
    } else {
      type = ag_fil_corner_type(recs, ends, n);
      for (int k = 0; k < n; k++) (ends[k] == 0 ? recs[k]->case0 : recs[k]->case1) = type;
    }
    if (type == -2) bad++;
    if (!ag_sh_pair_node(vtxs, vid, type, nullptr)) return -1;
  }
  return bad;
}

/* ------------------------------------------------------------------------
 * Fold check and the fillet face of a segment
 * ------------------------------------------------------------------------ */

namespace {

/* The distinct knots of a spline, increasing. */
std::vector<double> distinct_knots(AG_SPLINE *bs) {
  std::vector<double> t;
  for (AG_CNODE *x = bs ? bs->node0 : nullptr; x; x = x->next) {
    if (t.empty() || *x->t != t.back()) t.push_back(*x->t);
    if (x == bs->noden) break;
  }
  return t;
}

/* A negative dot product of the normals of srf and its offset at the
 * parameter curve's point at t: the offset has folded over there. */
bool folds_at(AG_SURFACE *srf, AG_SURFACE *off, AG_SPLINE *pcrv, double t, double *uv) {
  double q[3] = {0, 0, 0}, P[3], N[3], O[3], M[3];
  if (ag_eval_pt_crv(t, pcrv, q) < 0) return false;
  uv[0] = q[0], uv[1] = q[1];
  if (ag_eval_srf_nrm_d1(q[0], q[1], srf, P, N) < 0) return false;
  // The offset's own normal: Su x Sv of its partials.
  double Su[3], Sv[3];
  if (ag_eval_srf_d1(q[0], q[1], off, O, Su, Sv) < 0) return false;
  ag_v_cross(Su, Sv, M);
  return ag_v_dot(N, M, 3) < 0.0;
}

}  // namespace

int ag_fil_seg_fold(AG_FIL_CTX *ctx, AG_XOO_SEG *seg, int *face, double *uv) {
  if (!ctx || !seg) return 0;
  const std::vector<double> ka = distinct_knots(seg->pcrv_a), kb = distinct_knots(seg->pcrv_b);
  const size_t n = ka.size() < kb.size() ? ka.size() : kb.size();
  for (size_t k = 0; k < n; k++) {
    if (ctx->off_a && folds_at(ctx->srf_a, ctx->off_a, seg->pcrv_a, ka[k], uv)) {
      if (face) *face = 1;
      return 1;
    }
    if (ctx->off_b && folds_at(ctx->srf_b, ctx->off_b, seg->pcrv_b, kb[k], uv)) {
      if (face) *face = 2;
      return 1;
    }
  }
  return 0;
}

int ag_fil_seg_check(AG_FIL_CTX *ctx, AG_XOO_SEG *seg) {
  double uv[2];
  return ag_fil_seg_fold(ctx, seg, nullptr, uv);
}

namespace {

/* A rail and its parameter curve taken from the segment as a new tedge
 * (reversed when asked); null when either is missing or a build fails
 * (the curves then are deleted). */
AG_TEDGE *rail_te(AG_SPLINE **rail, AG_SPLINE **pcrv, int reverse, double tol) {
  if (!*rail || !*pcrv) return nullptr;
  AG_CURVE *c = ag_crv_from_bs(*rail);
  if (!c) return nullptr;
  *rail = nullptr;
  AG_CURVE *p = ag_crv_from_bs(*pcrv);
  if (!p) {
    ag_db_crv(&c);
    return nullptr;
  }
  *pcrv = nullptr;
  if (reverse) {
    ag_crv_reverse(c);
    ag_crv_reverse(p);
  }
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, c, tol, 0, -1, 1, p, tol, nullptr);
  if (!te) {
    ag_db_crv(&c);
    ag_db_crv(&p);
  }
  return te;
}

void delete_te(AG_TEDGE **te) { ag_ob_delete(reinterpret_cast<AG_OB **>(te)); }
void delete_face(AG_FACE **f) { ag_ob_delete(reinterpret_cast<AG_OB **>(f)); }

}  // namespace

int ag_fil_seg_topo(AG_SHELL *copy, double tol, AG_FIL_EDGE *edge, AG_FACE *fa, AG_FACE *fb,
                    AG_FIL_CTX *ctx, AG_XOO_SEG *seg) {
  if (!seg || !seg->srf || !edge || !fa || !fb) return 1;
  if (ag_fil_seg_check(ctx, seg)) return 1;
  AG_FACE *F = ag_face_from_srf(seg->srf);
  if (!F) return 1;
  seg->srf = nullptr;
  F->flipnorm = 1;
  AG_TEDGE *ta = rail_te(&seg->rail_a, &seg->pcrv_a, fa->flipnorm, tol);
  AG_TEDGE *tb = rail_te(&seg->rail_b, &seg->pcrv_b, !fb->flipnorm, tol);
  AG_TEDGE *own_a = F->ob ? F->ob->te0 : nullptr;
  AG_TEDGE *own_b = own_a && own_a->next ? own_a->next->next : nullptr;
  AG_FIL_SIDE *sides = nullptr;
  if (!ta || !tb || !own_a || !own_b ||
      !ag_sh_edge_node(&sides, nullptr, own_a, copy, fa, ta, 0, fa->flipnorm)) {
    delete_te(&ta);
    delete_te(&tb);
    delete_face(&F);
    return 1;
  }
  if (!ag_sh_edge_node(&sides, nullptr, own_b, copy, fb, tb, 0, fb->flipnorm)) {
    ag_fil_sides_free(&sides);  // frees ta
    delete_te(&tb);
    delete_face(&F);
    return 1;
  }
  AG_FIL_FACE *ff = nullptr;
  if (!ag_sh_vtx_node(&ff, F, 0, sides)) {
    ag_fil_sides_free(&sides);
    delete_face(&F);
    return 1;
  }
  if (!ag_sh_chain_node(&edge->pieces, edge, fa, fb, ff)) {
    ag_fil_faces_free(&ff);
    return 1;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Collecting faces into one shell
 * ------------------------------------------------------------------------ */

/* Twin tolerance of the collection: 100 times the distance zero. */
#define AG_FIL_TWIN_TOL 1e-4

int ag_sh_add_face_twin(AG_FACE *face, AG_SHELL **sh, int *status) {
  (void)status;
  if (!face || !sh) return -1;
  if (!*sh) {
    AG_SHELL *s = ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr);
    if (!s) return -1;
    *sh = s;
  }
  AG_SHELL *s = *sh;
  face->next = face->prev = face;
  if (!s->f) {
    s->f = face;
    face->owner = s;
    ag_sh_box_faces(s);
    s->outer = 0;
    ag_sh_set_outer(s);
    return 0;
  }
  int n = 0;
  AG_FACE *g = s->f;
  do {
    n += ag_te_pair_join(face, g, AG_FIL_TWIN_TOL);
    g = g->next;
  } while (g != s->f);
  face->next = s->f;
  face->prev = s->f->prev;
  s->f->prev->next = face;
  s->f->prev = face;
  face->owner = s;
  ag_sh_box_faces(s);
  s->outer = 0;
  ag_sh_set_outer(s);
  return n > 0 ? 1 : 0;
}

int ag_fil_collect_faces(AG_SHELL *copy, double tol, AG_FIL_EDGE *edges, AG_SHELL **result,
                         int *status) {
  (void)copy, (void)tol;
  if (!edges) return 0;
  AG_FIL_EDGE *e = edges;
  do {
    AG_FIL_PIECE *p = e->pieces;
    if (p) do {
        if (p->fface && p->fface->face && !p->fface->taken) {
          if (ag_sh_add_face_twin(p->fface->face, result, status) < 0 || (status && *status))
            return 1;
          p->fface->taken = 1;
        }
        p = p->next;
      } while (p != e->pieces);
    e = e->next;
  } while (e != edges);
  return 0;
}

int ag_fil_collect_corners(AG_SHELL *copy, double tol, AG_FIL_EDGE *edges, AG_SHELL **result,
                           AG_FIL_VTX *vtxs, int *status) {
  (void)copy, (void)tol, (void)edges;
  if (!vtxs) return 0;
  AG_FIL_VTX *v = vtxs;
  do {
    AG_FIL_FACE *f = v->patches;
    if (f) do {
        if (f->face && !f->taken) {
          if (ag_sh_add_face_twin(f->face, result, status) < 0 || (status && *status)) return 1;
          f->taken = 1;
        }
        f = f->next;
      } while (f != v->patches);
    v = v->next;
  } while (v != vtxs);
  return 0;
}

/* ------------------------------------------------------------------------
 * Assembly
 * ------------------------------------------------------------------------ */

int ag_face_has_te(AG_TEDGE *te, AG_FACE *face) {
  if (!te || !face || !face->ob) return 0;
  AG_BOUNDARY *b = face->ob;
  do {
    AG_TEDGE *x = b->te0;
    if (x) do {
        if (x == te) return 1;
        x = x->next;
      } while (x && x != b->te0);
    b = b->next;
  } while (b && b != face->ob);
  return 0;
}

namespace {

/* Calls fn on every side of every piece and corner patch. */
template <class F>
bool each_side(AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs, F fn) {
  auto sides_of = [&](AG_FIL_FACE *ring) {
    AG_FIL_FACE *f = ring;
    if (f) do {
        AG_FIL_SIDE *s = f->sides;
        if (s) do {
            if (!fn(s)) return false;
            s = s->next;
          } while (s != f->sides);
        f = f->next;
      } while (f != ring);
    return true;
  };
  if (edges) {
    AG_FIL_EDGE *e = edges;
    do {
      AG_FIL_PIECE *p = e->pieces;
      if (p) do {
          if (!sides_of(p->fface)) return false;
          p = p->next;
        } while (p != e->pieces);
      e = e->next;
    } while (e != edges);
  }
  if (vtxs) {
    AG_FIL_VTX *v = vtxs;
    do {
      if (!sides_of(v->patches)) return false;
      v = v->next;
    } while (v != vtxs);
  }
  return true;
}

/* Restores the kernel's distance zero when it leaves scope, on every path. */
struct DistZeroGuard {
  double saved;
  explicit DistZeroGuard(double value) : saved(ag_zero_6) { ag_zero_6 = value; }
  ~DistZeroGuard() { ag_zero_6 = saved; }
};

}  // namespace

int ag_fil_rail_bnd(AG_FACE *face, AG_FIL_SIDE *side, AG_SPLIT_SEG **list, int *status) {
  AG_TEDGE *te = side->new_te;
  ag_sh_edge_pass(te, te, face->srf, status);
  if (status && *status) return -1;
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, te);
  if (!bnd) return -1;
  ag_box(bnd);
  AG_SPLIT_SEG *rec = *list ? ag_bld_split_seg(*list, (*list)->prev, 0.0, 0.0, nullptr, 0.0, 0)
                            : ag_bld_split_seg(nullptr, nullptr, 0.0, 0.0, nullptr, 0.0, 0);
  if (!rec) {
    bnd->te0 = nullptr;
    ag_ob_delete(reinterpret_cast<AG_OB **>(&bnd));
    return -1;
  }
  if (!*list) *list = rec;
  rec->chain = bnd;
  // The tedge now goes with its loop, whether the split takes it or not.
  side->taken = 1;
  return 0;
}

int ag_fil_face_rails(AG_FACE *face, AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs, AG_SPLIT_SEG **list,
                      int *status) {
  int n = 0;
  const bool ok = each_side(edges, vtxs, [&](AG_FIL_SIDE *s) {
    if (s->face != face || s->taken || !s->new_te) return true;
    if (ag_fil_rail_bnd(face, s, list, status) != 0) return false;
    n++;
    return true;
  });
  return ok ? n : -1;
}

int ag_fil_piece_keep(AG_FACE *piece, AG_FACE *before, AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs) {
  int keep = 0;
  each_side(edges, vtxs, [&](AG_FIL_SIDE *s) {
    if (s->face == before && ag_face_has_te(s->new_te, piece)) {
      keep = 1;
      return false;
    }
    return true;
  });
  return keep;
}

namespace {

/* The faces of the shell's ring now, in order. */
std::vector<AG_FACE *> ring_faces(AG_SHELL *sh) {
  std::vector<AG_FACE *> v;
  AG_FACE *f = sh ? sh->f : nullptr;
  if (f) do {
      v.push_back(f);
      f = f->next;
    } while (f != sh->f);
  return v;
}

/* Takes face out of sh's ring (the shell's twins with it are given their
 * own edges). */
void take_out(AG_SHELL *sh, AG_FACE *face) {
  if (ag_sh_remove_face(sh, face) == 0) {
    // The only face: the shell is empty now.
    sh->f = nullptr;
  }
  face->next = face->prev = face;
  face->owner = nullptr;
}

/* Takes face out of sh's ring, keeping its twins. */
void unlink_face(AG_SHELL *sh, AG_FACE *face) {
  if (sh->f == face) sh->f = face->next != face ? face->next : nullptr;
  face->prev->next = face->next;
  face->next->prev = face->prev;
  face->next = face->prev = face;
  face->owner = nullptr;
}

/* 1 when one of face's tedges has its twin in a face of sh. */
bool twinned_into(AG_FACE *face, AG_SHELL *sh) {
  if (!sh) return false;
  AG_BOUNDARY *b = face->ob;
  if (b) do {
      AG_TEDGE *te = b->te0;
      if (te) do {
          if (te->twin && te->twin->owner && te->twin->owner->owner &&
              te->twin->owner->owner->owner == sh)
            return true;
          te = te->next;
        } while (te && te != b->te0);
      b = b->next;
    } while (b && b != face->ob);
  return false;
}

/* Clears the twin links between face's tedges and their partners. */
void untwin(AG_FACE *face) {
  AG_BOUNDARY *b = face->ob;
  if (b) do {
      AG_TEDGE *te = b->te0;
      if (te) do {
          if (te->twin && te->twin->twin == te) te->twin->twin = nullptr;
          te->twin = nullptr;
          te = te->next;
        } while (te && te != b->te0);
      b = b->next;
    } while (b && b != face->ob);
}

void put_in(AG_SHELL *sh, AG_FACE *face) {
  face->owner = sh;
  if (!sh->f) {
    sh->f = face;
    face->next = face->prev = face;
    return;
  }
  face->next = sh->f;
  face->prev = sh->f->prev;
  sh->f->prev->next = face;
  sh->f->prev = face;
}

}  // namespace

int ag_fil_face_in(AG_FACE *face, AG_SHELL *sh) {
  return face && sh && face->owner == sh ? 1 : 0;
}

int ag_fil_assemble(AG_SHELL *copy, double tol, AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs,
                    AG_SHELL **result, int *status) {
  if (!copy || !result) return 1;
  for (AG_FACE *face : ring_faces(copy)) {
    AG_SPLIT_SEG *list = nullptr;
    const int n = ag_fil_face_rails(face, edges, vtxs, &list, status);
    if (n < 0 || (status && *status)) {
      ag_db_split_segs(&list);
      return 1;
    }
    if (n == 0) continue;
    take_out(copy, face);
    int nf = 0, nb = 0, ns = 0, r;
    {
      DistZeroGuard guard(0.5 * (1e-6 + tol));
      r = ag_split_face_loops(face, list, &nf, &nb, &ns, status);
    }
    ag_db_split_segs(&list);
    if (r < 1 || (status && *status)) {
      delete_face(&face);
      return 1;
    }
    // The pieces follow the face in its ring.
    std::vector<AG_FACE *> pieces;
    AG_FACE *p = face;
    do {
      pieces.push_back(p);
      p = p->next;
    } while (p != face);
    for (AG_FACE *x : pieces) x->next = x->prev = x, x->owner = nullptr;
    // The pieces under a fillet go first, their twin links with the kept
    // pieces (the split twins both sides of each cut) undone, so that the
    // kept pieces' rail edges are free to meet the fillet faces.
    std::vector<AG_FACE *> kept;
    for (AG_FACE *x : pieces) {
      // Pieces are told apart from the face before the split by its address
      // alone, so deleting one on the way does not disturb the others' test.
      if (ag_fil_piece_keep(x, face, edges, vtxs)) {
        kept.push_back(x);
        continue;
      }
      untwin(x);
      AG_FACE *d = x;
      delete_face(&d);
    }
    bool failed = false;
    for (AG_FACE *x : kept) {
      const int t = failed ? -1 : ag_sh_add_face_twin(x, result, status);
      if (t < 1 || (status && *status)) failed = true;
      if (failed && !ag_fil_face_in(x, *result)) {
        untwin(x);
        AG_FACE *d = x;
        delete_face(&d);
      }
    }
    if (failed) return 1;
  }
  // The faces the fillets do not touch: added while they twin with
  // something in the result, the others kept back.  They move with the
  // twins they have among themselves (all of them end in the result of a
  // closed solid), so only their naked edges are matched again; what stays
  // behind is untwinned before it goes.
  for (bool added = true; added;) {
    added = false;
    for (AG_FACE *face : ring_faces(copy)) {
      unlink_face(copy, face);
      if (*result && (*result)->f) {
        AG_FACE *g = (*result)->f;
        do {
          ag_te_pair_join(face, g, AG_FIL_TWIN_TOL);
          g = g->next;
        } while (g != (*result)->f);
      }
      if (twinned_into(face, *result)) {
        put_in(*result, face);
        added = true;
      } else {
        put_in(copy, face);
      }
    }
  }
  for (AG_FACE *face : ring_faces(copy)) {
    unlink_face(copy, face);
    untwin(face);
    delete_face(&face);
  }
  // Every face of the result into the copy.
  std::vector<AG_FACE *> all = ring_faces(*result);
  (*result)->f = nullptr;
  copy->f = nullptr;
  for (AG_FACE *face : all) put_in(copy, face);
  ag_ob_delete(reinterpret_cast<AG_OB **>(result));
  ag_sh_box_faces(copy);
  copy->outer = 0;
  ag_sh_set_outer(copy);
  return 0;
}
