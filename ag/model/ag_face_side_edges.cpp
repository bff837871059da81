/* ag_face_side_edges.cpp: a loose face's 3D edge curves made again from
 * their parameter curves after its surface was edited, all or none; and
 * the face and shell tests that go with it (straight parameter curves,
 * untrimmed faces, faces and shells that close on themselves).  The fit
 * of a non-iso edge is the curve-on-surface image's (ag_xcs_pcrv.cpp). */
#include <stdlib.h>

#include "ag/ag.h"
#include "ag/ag_face_rebuild.h"

namespace {

/* The one polynomial degree-1 one-span 2D spline of a parameter curve,
 * or null. */
AG_SPLINE *pcrv_line(AG_CURVE *pcrv) {
  if (!pcrv || pcrv->nbs != 1 || !pcrv->bs0) return nullptr;
  AG_SPLINE *bs = pcrv->bs0;
  if (bs->rat || bs->m != 1 || bs->n != 1 || bs->dim != 2 || !bs->node0 || !bs->noden ||
      !bs->node0->Pw || !bs->noden->Pw)
    return nullptr;
  return bs;
}

/* A new 3D curve of an edge, built but not yet put in. */
struct TeNew {
  AG_TEDGE *te;
  AG_SPLINE *bs;
  AG_MMBOX *box; /* a box for the edge's curve when it has none */
  double etol;
  bool iso;
};

void te_new_free(TeNew *n) {
  ag_db_bs(&n->bs);
  ag_db_mmbox(&n->box, 3);
}

/* The surface's iso-spline under the straight parameter line of code
 * code, cut to the line's stretch and mapped onto [t0, t1] the way the
 * line runs; null when it cannot be had. */
AG_SPLINE *te_iso_spline(AG_SURFACE *srf, const AG_SPLINE *line, int code, double t0,
                         double t1) {
  const double *P0 = line->node0->Pw, *P1 = line->noden->Pw;
  const bool along_u = code == AG_PCRV_PLUS_U || code == AG_PCRV_MINUS_U;
  double a = along_u ? P0[0] : P0[1], b = along_u ? P1[0] : P1[1];
  AG_SPLINE *bs = along_u ? ag_srf_iso_bs_v(P0[1], srf, nullptr) : ag_srf_iso_bs_u(P0[0], srf, nullptr);
  if (!bs || ag_bs_clamp(bs, 0) != 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  const bool reverse = b < a;
  if (reverse) {
    const double x = a;
    a = b;
    b = x;
  }
  double d[2];
  if (ag_bs_domain(bs, d) < 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  if (d[0] < a - ag_zero_10) {
    AG_SPLINE *before = ag_bs_split(bs, a);
    if (!before || before == bs) {
      ag_db_bs(&bs);
      return nullptr;
    }
    ag_db_bs(&before);
  }
  if (ag_bs_domain(bs, d) < 0) {
    ag_db_bs(&bs);
    return nullptr;
  }
  if (d[1] > b + ag_zero_10) {
    AG_SPLINE *before = ag_bs_split(bs, b);
    if (!before || before == bs) {
      ag_db_bs(&bs);
      return nullptr;
    }
    ag_db_bs(&bs);
    bs = before;
  }
  if (reverse) ag_bs_reverse(bs);
  ag_bs_reparam(bs, t0, t1);
  return bs;
}

/* Builds the new curve of an edge that holds a 3D curve: 0, or -1 (n
 * holds nothing then). */
int te_build(AG_SURFACE *srf, AG_TEDGE *te, double tol, TeNew *n) {
  *n = TeNew{te, nullptr, nullptr, 0.0, false};
  if (!srf || !te || !te->pedge || !te->edge) return -1;
  double d[2];
  if (ag_crv_domain(te->pedge, d) < 0 || !(d[1] > d[0])) return -1;
  const int code = ag_pcrv_side(te->pedge);
  if (code != AG_PCRV_NOT_ISO) {
    n->bs = te_iso_spline(srf, pcrv_line(te->pedge), code, d[0], d[1]);
    n->iso = true;
  } else {
    /* A fit that ended at its depth limit is not within tol: refused, so
     * that no edge claims a tolerance it does not keep. */
    if (ag_crv_from_pcrv(te->pedge, srf, d[0], nullptr, nullptr, d[1], nullptr, nullptr, tol,
                         AG_TE_REBUILD_DEPTH, &n->bs) != 0)
      ag_db_bs(&n->bs);
    n->etol = tol;
  }
  if (!n->bs || !ag_bs_box(n->bs) || (!te->edge->box && !(n->box = ag_bld_mmbox(3)))) {
    te_new_free(n);
    return -1;
  }
  return 0;
}

/* Puts a built curve in: nothing here can fail. */
void te_put(TeNew *n) {
  AG_TEDGE *te = n->te;
  AG_CURVE *crv = te->edge;
  ag_ob_ring_delete(&crv->bs0);
  crv->bs0 = crv->bs = n->bs;
  crv->nbs = 1;
  crv->form = n->bs->form != 0 ? 1 : 0;
  if (!crv->box) crv->box = n->box;
  ag_box_copy(ag_bs_box(n->bs), crv->box, 3);
  n->bs = nullptr;
  n->box = nullptr;
  te->e_tol = n->etol;
  if (n->iso) te->pe_tol = 0.0;
  te->gcon = -1;
  te->revedge = 0;
  if (AG_TEDGE *tw = te->twin) {
    tw->e_tol = n->etol;
    tw->gcon = -1;
    tw->revedge = 1;
  }
}

/* The edges of the loops to rebuild: those holding a 3D curve.  -1 when
 * an edge's twin lies on another face than face (any face, for a loop
 * without one). */
int loops_check(AG_BOUNDARY *first, bool all, AG_FACE *face, int *count) {
  *count = 0;
  AG_BOUNDARY *b = first;
  do {
    AG_TEDGE *te = b->te0;
    if (te) do {
        if (te->twin && (!face || ag_te_face(te->twin) != face)) return -1;
        if (te->edge) (*count)++;
        te = te->next;
      } while (te && te != b->te0);
    b = all ? b->next : nullptr;
  } while (b && b != first);
  return 0;
}

/* Every curve of the loops (all of the ring from first, or first alone)
 * rebuilt on srf, all or none: 0 or -1. */
int loops_update(AG_SURFACE *srf, AG_BOUNDARY *first, bool all, double tol) {
  int count = 0;
  AG_FACE *face = first->owner;
  if (loops_check(first, all, face, &count) < 0) return -1;
  if (count == 0) return 0;
  TeNew *made = static_cast<TeNew *>(calloc((size_t)count, sizeof(TeNew)));
  if (!made) return -1;
  int k = 0, rc = 0;
  AG_BOUNDARY *b = first;
  do {
    AG_TEDGE *te = b->te0;
    if (te) do {
        if (te->edge && (rc = te_build(srf, te, tol, &made[k])) == 0) k++;
        te = te->next;
      } while (rc == 0 && te && te != b->te0);
    b = all ? b->next : nullptr;
  } while (rc == 0 && b && b != first);
  for (int i = 0; i < k; i++) {
    if (rc == 0)
      te_put(&made[i]);
    else
      te_new_free(&made[i]);
  }
  free(made);
  return rc < 0 ? -1 : 0;
}

}  // namespace

int ag_pcrv_side(AG_CURVE *pcrv) {
  const AG_SPLINE *bs = pcrv_line(pcrv);
  if (!bs) return AG_PCRV_NOT_ISO;
  const double *P0 = bs->node0->Pw, *P1 = bs->noden->Pw;
  if (P0[0] == P1[0]) {
    if (P0[1] < P1[1]) return AG_PCRV_PLUS_V;
    if (P0[1] > P1[1]) return AG_PCRV_MINUS_V;
  } else if (P0[1] == P1[1]) {
    if (P1[0] > P0[0]) return AG_PCRV_PLUS_U;
    if (P1[0] < P0[0]) return AG_PCRV_MINUS_U;
  }
  return AG_PCRV_NOT_ISO;
}

int ag_te_rebuild_edge(AG_SURFACE *srf, AG_TEDGE *te, double tol) {
  TeNew n;
  if (te_build(srf, te, tol, &n) < 0) return -1;
  te_put(&n);
  return 0;
}

int ag_te_update_side_edge(AG_SURFACE *srf, AG_TEDGE *te, double tol) {
  if (!te) return -1;
  if (!te->edge) return 0;
  return ag_te_rebuild_edge(srf, te, tol);
}

int ag_bnd_update_side_edges(AG_SURFACE *srf, AG_BOUNDARY *bnd, double tol) {
  if (!srf || !bnd) return -1;
  return loops_update(srf, bnd, false, tol);
}

int ag_face_update_side_edges(AG_FACE *face, double tol) {
  if (!face || face->owner || !face->ob || !face->srf) return -1;
  return loops_update(face->srf, face->ob, true, tol);
}

int ag_face_is_untrimmed(AG_FACE *face) {
  if (!face || !face->ob || !face->srf) return 0;
  AG_BOUNDARY *b = face->ob;
  if (b->next && b->next != b) return 0;
  double d[4];
  if (ag_srf_domain(face->srf, d) < 0) return 0;
  /* Edge k runs from corner k to corner k + 1 of the rectangle. */
  const double corner[5][2] = {{d[0], d[1]}, {d[2], d[1]}, {d[2], d[3]}, {d[0], d[3]}, {d[0], d[1]}};
  AG_TEDGE *te = b->te0;
  for (int k = 0; k < 4; k++, te = te->next) {
    if (!te || (k > 0 && te == b->te0)) return 0;
    const AG_SPLINE *line = pcrv_line(te->pedge);
    if (!line || ag_pcrv_side(te->pedge) != k + 1) return 0;
    const double *P0 = line->node0->Pw, *P1 = line->noden->Pw;
    if (P0[0] != corner[k][0] || P0[1] != corner[k][1] || P1[0] != corner[k + 1][0] ||
        P1[1] != corner[k + 1][1])
      return 0;
  }
  if (te != b->te0) return 0;
  return face->flipnorm ? -1 : 1;
}

int ag_face_is_single(AG_OB *ob) {
  if (!ob) return 0;
  if (ob->rec == AG_ID_SHELL) {
    AG_SHELL *sh = static_cast<AG_SHELL *>(ob);
    ag_sh_set_outer(sh);
    return sh->outer != 0 ? 1 : 0;
  }
  if (ob->rec != AG_ID_FACE) return 0;
  AG_FACE *face = static_cast<AG_FACE *>(ob);
  AG_BOUNDARY *b = face->ob;
  if (b) do {
      AG_TEDGE *te = b->te0;
      if (te) do {
          const bool seam = te->twin && ag_te_face(te->twin) == face;
          const bool collapsed = !te->twin && !te->edge;
          if (!seam && !collapsed) return 0;
          te = te->next;
        } while (te && te != b->te0);
      b = b->next;
    } while (b && b != face->ob);
  return 1;
}
