/* ag_fil_scan.cpp: the fillet edge records of a shell: the class of each
 * edge (open, concave or convex crease; smooth edges are passed over),
 * vertex ids by point, the selection, the chaining of records that
 * continue each other through a vertex, the working copy of the shell and
 * the faces on either side of every selected run.  The ring records
 * themselves are in ag_fil_ring.cpp. */
#include "ag/ag_fil_ring.h"

#include <vector>

/* Ends closer than this are one vertex. */
static const double kFilVtxTol = 1e-6;
/* Records at one vertex looked at by the chaining. */
static const int kFilChainLimit = 10;

static AG_FACE *fil_te_face(AG_TEDGE *te) { return te && te->owner ? te->owner->owner : nullptr; }

/* The 3D curve of a run element: its own, else its twin's. */
static AG_CURVE *fil_te_curve(const AG_FIL_TE *side) {
  AG_TEDGE *te = side ? side->te : nullptr;
  if (!te) return nullptr;
  if (te->edge) return te->edge;
  return te->twin ? te->twin->edge : nullptr;
}

int ag_fil_te_end(const AG_FIL_TE *side, int end, double *P, double *T) {
  AG_CURVE *crv = fil_te_curve(side);
  double d[2], Q[3], D[3];
  if (!crv || ag_domain(crv, d) != 0) return -1;
  const int at_start = (side->sense == 1) == (end == 0);
  const int rc = at_start ? ag_eval1_1(d[0], crv, Q, D) : ag_eval1_1_left(d[1], crv, Q, D);
  if (rc < 0) return -1;
  if (P) ag_v_copy(Q, P, 3);
  if (side->sense == -1) ag_v_neg(D, D, 3);
  double U[3];
  if (!ag_v_unit_tol(D, U, 3, ag_mach_eps10)) return 1;
  if (T) ag_v_copy(U, T, 3);
  return 0;
}

int ag_fil_edge_end(const AG_FIL_EDGE *rec, int end, double *P, double *T) {
  if (!rec || !rec->sides) return -1;
  return ag_fil_te_end(end == 0 ? rec->sides : rec->sides->prev, end, P, T);
}

/* The middle of te's p-curve: (u, v) and (du, dv). */
static int fil_pedge_mid(AG_TEDGE *te, double *uv, double *duv) {
  double d[2];
  if (!te->pedge || ag_domain(te->pedge, d) != 0) return -1;
  return ag_eval1_1(0.5 * (d[0] + d[1]), te->pedge, uv, duv) >= 0 ? 0 : -1;
}

int ag_fil_te_class(AG_TEDGE *te, int *status) {
  if (!te) return -1;
  AG_TEDGE *tw = te->twin;
  if (!tw) return te->edge ? AG_FIL_OPEN : -1;
  // The continuity is computed afresh for the test; the caller's cached
  // codes are put back so that the shell is left as it was.
  const int g_te = te->gcon, g_tw = tw->gcon;
  te->gcon = -1;
  const int g = ag_te_gcon(te, status);
  te->gcon = g_te;
  tw->gcon = g_tw;
  if (*status) return -1;
  if (g > 0) return -1;
  AG_FACE *f1 = fil_te_face(te), *f2 = fil_te_face(tw);
  double uv[2], duv[2], P[3], Su[3], Sv[3], N1[3], N2[3], T[3];
  if (!f1 || !f2 || !f1->srf || !f2->srf || fil_pedge_mid(te, uv, duv) != 0 ||
      ag_eval2_nrm_side(uv[0], uv[1], f1->srf, 1, P, Su, Sv, N1) < 0) {
    *status = -1;
    return -1;
  }
  for (int i = 0; i < 3; i++) T[i] = duv[0] * Su[i] + duv[1] * Sv[i];
  if (f1->flipnorm) {
    ag_v_neg(N1, N1, 3);
    ag_v_neg(T, T, 3);
  }
  if (fil_pedge_mid(tw, uv, duv) != 0 || ag_eval2_pt_nrm(uv[0], uv[1], f2->srf, 1, P, N2) < 0) {
    *status = -1;
    return -1;
  }
  if (f2->flipnorm) ag_v_neg(N2, N2, 3);
  double X[3];
  ag_v_cross(N2, N1, X);
  return ag_v_dot(X, T, 3) > 0 ? AG_FIL_CONCAVE : AG_FIL_CONVEX;
}

/* ------------------------------------------------------------------------
 * Vertex ids
 * ------------------------------------------------------------------------ */

/* The ends of the records met so far in ring order, so that each is
 * evaluated once: a record's ends do not move while the walk adds
 * records. */
struct FilEnds {
  AG_FIL_EDGE *rec;
  int ok[2];
  double P[2][3];
};

/* The id of the vertex at P: that of the first record whose start (else
 * whose end) lies within the vertex tolerance, or a new one. */
static int fil_vertex_id(AG_FIL_EDGE *ring, const double *P, int *counter,
                         std::vector<FilEnds> *ends) {
  const double tol2 = kFilVtxTol * kFilVtxTol;
  if (ring) {
    AG_FIL_EDGE *e = ring;
    size_t i = 0;
    do {
      if (i == ends->size() || (*ends)[i].rec != e) {
        FilEnds x;
        x.rec = e;
        for (int k = 0; k < 2; k++) x.ok[k] = ag_fil_edge_end(e, k, x.P[k], nullptr) >= 0;
        if (i == ends->size()) ends->push_back(x);
        else (*ends)[i] = x;
      }
      const FilEnds &x = (*ends)[i];
      if (x.ok[0] && ag_v_dist2(P, x.P[0], 3) < tol2) return e->vid0;
      if (x.ok[1] && ag_v_dist2(P, x.P[1], 3) < tol2) return e->vid1;
      e = e->next;
      i++;
    } while (e != ring);
  }
  return ++*counter;
}

/* Whether te or a tedge whose twin te is already stands in a run. */
static int fil_te_recorded(AG_FIL_EDGE *ring, AG_TEDGE *te) {
  if (!ring) return 0;
  AG_FIL_EDGE *e = ring;
  do {
    AG_FIL_TE *s = e->sides;
    if (s) do {
        if (s->te == te || (s->te && s->te->twin == te)) return 1;
        s = s->next;
      } while (s != e->sides);
    e = e->next;
  } while (e != ring);
  return 0;
}

/* The selection of a new record of class cls for te. */
static void fil_select(AG_TEDGE *te, int cls, int nsel, AG_TEDGE **sel, const double *radii,
                       int *selected, double *radius) {
  *selected = 0;
  *radius = 0;
  if (cls == AG_FIL_OPEN) return;
  if (nsel == 0) {
    *selected = 1;
    *radius = radii[0];
    return;
  }
  for (int i = 0; i < nsel; i++)
    if (sel[i] && (sel[i] == te || sel[i]->twin == te)) {
      *selected = 1;
      *radius = radii[i];
      return;
    }
}

/* ------------------------------------------------------------------------
 * Chaining
 * ------------------------------------------------------------------------ */

/* -2 when the classes differ or the two ends are not at one vertex; else
 * from the unit end tangents' dot product d: -1 below -cos(0.5 degree), 1
 * above cos(0.5 degree), 0 between. */
static int fil_end_test(AG_FIL_EDGE *a, int ea, AG_FIL_EDGE *b, int eb) {
  if (a->cls != b->cls) return -2;
  if ((ea ? a->vid1 : a->vid0) != (eb ? b->vid1 : b->vid0)) return -2;
  double ta[3], tb[3];
  if (ag_fil_edge_end(a, ea, nullptr, ta) != 0 || ag_fil_edge_end(b, eb, nullptr, tb) != 0)
    return 0;
  const double d = ag_v_dot(ta, tb, 3);
  if (d < -AG_COS_HALF_DEG) return -1;
  if (d > AG_COS_HALF_DEG) return 1;
  return 0;
}

/* Turns a record around: ids and end cases swapped, its runs in reverse
 * order with every sense negated; the old last side becomes the head. */
static void fil_edge_reverse(AG_FIL_EDGE *e) {
  int t = e->vid0;
  e->vid0 = e->vid1;
  e->vid1 = t;
  t = e->case0;
  e->case0 = e->case1;
  e->case1 = t;
  t = e->word0;
  e->word0 = e->word1;
  e->word1 = t;
  AG_FIL_TE *head = e->sides;
  if (!head) return;
  AG_FIL_TE *s = head;
  do {
    AG_FIL_TE *n = s->next;
    s->next = s->prev;
    s->prev = n;
    s->sense = -s->sense;
    s = n;
  } while (s != head);
  e->sides = head->next;  // the old last side
}

/* Links o's sides after r's last side, takes o's end and, when r was not
 * selected, o's selection; frees o. */
static void fil_edge_append(AG_FIL_EDGE **ring, AG_FIL_EDGE *r, AG_FIL_EDGE *o) {
  AG_FIL_TE *h1 = r->sides, *h2 = o->sides;
  if (!h1) {
    r->sides = h2;
  } else if (h2) {
    AG_FIL_TE *t1 = h1->prev, *t2 = h2->prev;
    t1->next = h2;
    h2->prev = t1;
    t2->next = h1;
    h1->prev = t2;
  }
  o->sides = nullptr;
  r->vid1 = o->vid1;
  if (!r->selected && o->selected) {
    r->selected = 1;
    r->radius = o->radius;
  }
  ag_fil_edge_free(ring, o);
}

/* One merge at an end of r, or 0. */
static int fil_chain_at(AG_FIL_EDGE **ring, AG_FIL_EDGE *r, int end) {
  AG_FIL_EDGE *recs[kFilChainLimit];
  int ends[kFilChainLimit];
  const int n = ag_sh_edges_at(*ring, end ? r->vid1 : r->vid0, kFilChainLimit, recs, ends);
  if (n != 2 || recs[1] == r) return 0;
  AG_FIL_EDGE *o = recs[1];
  if (end == 0) {
    if (fil_end_test(r, 0, o, 0) == -1) {
      fil_edge_reverse(r);
    } else if (fil_end_test(r, 0, o, 1) == 1) {
      fil_edge_reverse(r);
      fil_edge_reverse(o);
    } else {
      return 0;
    }
  } else {
    if (fil_end_test(r, 1, o, 0) == 1) {
    } else if (fil_end_test(r, 1, o, 1) == -1) {
      fil_edge_reverse(o);
    } else {
      return 0;
    }
  }
  fil_edge_append(ring, r, o);
  return 1;
}

static void fil_chain(AG_FIL_EDGE **ring) {
  int merged = 1;
  while (merged && *ring) {
    merged = 0;
    AG_FIL_EDGE *r = *ring;
    do {
      if (fil_chain_at(ring, r, 0) || fil_chain_at(ring, r, 1)) {
        merged = 1;
        break;
      }
      r = r->next;
    } while (r != *ring);
  }
}

/* ------------------------------------------------------------------------
 * The working copy
 * ------------------------------------------------------------------------ */

AG_TEDGE *ag_sh_te_in_copy(AG_SHELL *sh, AG_SHELL *cp, AG_TEDGE *te) {
  if (!sh || !cp || !te) return nullptr;
  AG_FACE *f = sh->f, *g = cp->f;
  if (!f || !g) return nullptr;
  do {
    AG_BOUNDARY *b = f->ob, *c = g->ob;
    if (b && c) do {
        AG_TEDGE *t = b->te0, *u = c->te0;
        if (t && u) do {
            if (t == te) return u;
            t = t->next;
            u = u->next;
          } while (t != b->te0 && u != c->te0);
        b = b->next;
        c = c->next;
      } while (b != f->ob && c != g->ob);
    f = f->next;
    g = g->next;
  } while (f != sh->f && g != cp->f);
  return nullptr;
}

static int fil_fref_has(AG_FIL_FREF *ring, AG_FACE *face) {
  if (!ring) return 0;
  AG_FIL_FREF *r = ring;
  do {
    if (r->face == face) return 1;
    r = r->next;
  } while (r != ring);
  return 0;
}

/* Adds face to the ring unless it is there: 0, or -1 out of memory. */
static int fil_fref_add(AG_FIL_FREF **ring, AG_FACE *face) {
  if (!face || fil_fref_has(*ring, face)) return 0;
  return ag_fil_fref_node(ring, face) ? 0 : -1;
}

/* Adds te's face, and the face beyond each smooth neighbour of te in its
 * loop, to the ring: 0; -1 out of memory; 2 a continuity error. */
static int fil_side_faces(AG_FIL_FREF **ring, AG_TEDGE *te, int *status) {
  if (fil_fref_add(ring, fil_te_face(te)) != 0) return -1;
  AG_TEDGE *nb[2] = {te->next, te->prev};
  for (AG_TEDGE *n : nb) {
    if (!n || n == te || !n->twin) continue;
    n->gcon = -1;
    const int g = ag_te_gcon(n, status);
    if (*status) return 2;
    if (g > 0 && fil_fref_add(ring, fil_te_face(n->twin)) != 0) return -1;
  }
  return 0;
}

static int fil_faces_of_runs(AG_FIL_EDGE *ring, int *status) {
  AG_FIL_EDGE *e = ring;
  do {
    if (e->selected && e->sides) {
      AG_FIL_TE *s = e->sides;
      do {
        AG_TEDGE *te = s->te, *tw = te->twin;
        if (tw) {
          AG_FACE *ft = fil_te_face(te);
          const int x = ft && (ft->flipnorm != 0) != (te->revedge == 1);
          AG_TEDGE *first = x == (s->sense == 1) ? tw : te;
          AG_TEDGE *second = first == tw ? te : tw;
          int rc = fil_side_faces(&e->faces1, first, status);
          if (rc == 0) rc = fil_side_faces(&e->faces2, second, status);
          if (rc != 0) return rc;
        }
        s = s->next;
      } while (s != e->sides);
    }
    e = e->next;
  } while (e != ring);
  return 0;
}

/* ------------------------------------------------------------------------
 * The scan
 * ------------------------------------------------------------------------ */

/* One record for te when it is recorded: 0 (also when passed over); 2 a
 * failed evaluation; -1 out of memory. */
static int fil_record_te(AG_FIL_EDGE **ring, AG_TEDGE *te, int nsel, AG_TEDGE **sel,
                         const double *radii, int *vcount, int *status,
                         std::vector<FilEnds> *ends) {
  if (fil_te_recorded(*ring, te)) return 0;
  const int cls = ag_fil_te_class(te, status);
  if (*status) return 2;
  if (cls < 0) return 0;
  AG_FIL_TE *sides = nullptr;
  if (!ag_fil_te_node(&sides, te, 1)) return -1;
  double P0[3], P1[3];
  if (ag_fil_te_end(sides, 0, P0, nullptr) < 0 || ag_fil_te_end(sides, 1, P1, nullptr) < 0) {
    ag_fil_tes_free(&sides);
    *status = -1;
    return 2;
  }
  const int vid0 = fil_vertex_id(*ring, P0, vcount, ends);
  const int vid1 = ag_v_dist2(P0, P1, 3) < kFilVtxTol * kFilVtxTol
                       ? vid0
                       : fil_vertex_id(*ring, P1, vcount, ends);
  int selected;
  double radius;
  fil_select(te, cls, nsel, sel, radii, &selected, &radius);
  if (!ag_fil_edge_node(ring, cls, vid0, vid1, selected, radius, sides, nullptr, nullptr, -1, 0,
                        -1, 0, nullptr)) {
    ag_fil_tes_free(&sides);
    return -1;
  }
  return 0;
}

static int fil_walk(AG_SHELL *sh, int nsel, AG_TEDGE **sel, const double *radii,
                    AG_FIL_EDGE **ring, int *vcount, int *status) {
  AG_FACE *f = sh->f;
  if (!f) return 0;
  std::vector<FilEnds> ends;
  do {
    AG_BOUNDARY *b = f->ob;
    if (b) do {
        AG_TEDGE *te = b->te0;
        if (te) do {
            const int rc = fil_record_te(ring, te, nsel, sel, radii, vcount, status, &ends);
            if (rc != 0) return rc;
            te = te->next;
          } while (te != b->te0);
        b = b->next;
      } while (b != f->ob);
    f = f->next;
  } while (f != sh->f);
  return 0;
}

static int fil_any_selected(AG_FIL_EDGE *ring) {
  AG_FIL_EDGE *e = ring;
  do {
    if (e->selected) return 1;
    e = e->next;
  } while (e != ring);
  return 0;
}

/* Points every run element at the tedge of the same position in cp: 0, or
 * 4 when one is not found. */
static int fil_repoint(AG_FIL_EDGE *ring, AG_SHELL *sh, AG_SHELL *cp) {
  AG_FIL_EDGE *e = ring;
  do {
    AG_FIL_TE *s = e->sides;
    if (s) do {
        s->te = ag_sh_te_in_copy(sh, cp, s->te);
        if (!s->te) return 4;
        s = s->next;
      } while (s != e->sides);
    e = e->next;
  } while (e != ring);
  return 0;
}

int ag_sh_loop_scan(AG_SHELL *sh, int nsel, AG_TEDGE **sel, const double *radii,
                    AG_FIL_EDGE **ring, int *vcount, AG_SHELL **copy, int *status) {
  if (ring) *ring = nullptr;
  if (copy) *copy = nullptr;
  if (!sh || !ring || !vcount || !copy || !status || !radii || nsel < 0 || (nsel > 0 && !sel))
    return -1;
  int rc = fil_walk(sh, nsel, sel, radii, ring, vcount, status);
  if (rc == 0 && !*ring) return 1;
  if (rc == 0) {
    fil_chain(ring);
    if (!fil_any_selected(*ring)) rc = 3;
  }
  if (rc == 0) {
    *copy = ag_sh_copy_faces(sh);
    rc = *copy ? fil_repoint(*ring, sh, *copy) : 4;
  }
  if (rc == 0) rc = fil_faces_of_runs(*ring, status);
  if (rc != 0) {
    ag_fil_edges_free(ring);
    ag_ob_delete_as(copy);
  }
  return rc;
}
