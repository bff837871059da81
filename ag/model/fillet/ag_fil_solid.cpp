/* ag_fil_solid.cpp: the fillet of selected solid edges: argument checks,
 * the scan and corner typing, the face-pair fillet of every selected edge
 * with its signed radii, the corner pass with the end step that carries a
 * fillet past a face that stops short (and the handler of a fillet
 * running into two open edges), collection, assembly and the check of the
 * result; every failure fills the report.  Not here: the scan, the corner
 * handlers of the other types, the topology steps. */
#include <math.h>

#include "ag/ag.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_off_srf.h"
#include "ag_fil_report.h"

namespace {

/* Distance within which curve ends meet. */
const double kEndTol = 1e-6;

void delete_face(AG_FACE **f) { ag_ob_delete(reinterpret_cast<AG_OB **>(f)); }
void delete_shell(AG_SHELL **s) { ag_ob_delete(reinterpret_cast<AG_OB **>(s)); }

/* The signed ball offset of face for an edge of class cls and radius r:
 * toward the face's own side for a concave edge, away for a convex one. */
double ball_offset(int cls, double r, const AG_FACE *face) {
  const double s = cls == AG_FIL_CONCAVE ? r : -r;
  return face->flipnorm ? -s : s;
}

/* Swaps the A and B sides of every segment of the ring. */
void swap_sides(AG_XOO_SEG *ring) {
  AG_XOO_SEG *s = ring;
  if (s) do {
      AG_SPLINE *t = s->rail_a;
      s->rail_a = s->rail_b, s->rail_b = t;
      t = s->pcrv_a;
      s->pcrv_a = s->pcrv_b, s->pcrv_b = t;
      s = s->next;
    } while (s != ring);
}

/* Offsets, fillet and segments of one face pair; everything freed on
 * every path. */
struct PairRun {
  AG_FIL_CTX ctx = {};
  ~PairRun() {
    ag_db_xoo_segs(&ctx.segs);
    ag_db_srf(&ctx.off_a);
    ag_db_srf(&ctx.off_b);
  }
};

/* The tedge of the run between faces fa and fb (on either of them), or
 * null. */
AG_TEDGE *crease_between(AG_FIL_EDGE *edge, AG_FACE *fa, AG_FACE *fb) {
  AG_FIL_TE *s = edge->sides;
  if (s) do {
      AG_TEDGE *te = s->te;
      AG_FACE *f = te ? ag_te_face(te) : nullptr, *g = te && te->twin ? ag_te_face(te->twin) : nullptr;
      if ((f == fa && g == fb) || (f == fb && g == fa)) return te;
      s = s->next;
    } while (s != edge->sides);
  return nullptr;
}

/* Fills the report's fold fields; te is the crease in the working copy. */
void report_fold(AG_TEDGE *te, int face, const double *uv, double radius) {
  AG_FIL_REPORT *r = ag_fil_report_edit();
  r->stage = AG_FIL_STAGE_FOLD;
  r->te = te;
  r->face = face;
  r->u = uv[0];
  r->v = uv[1];
  r->radius = radius;
}

}  // namespace

/* ------------------------------------------------------------------------
 * Filleting the selected edges
 * ------------------------------------------------------------------------ */

int ag_fil_edge_faces(AG_SHELL *copy, double tol, AG_FIL_EDGE *edge, AG_FIL_FREF *na,
                      AG_FIL_FREF *nb, double sine, int *status) {
  AG_FACE *fa = na->face, *fb = nb->face;
  if (!fa || !fb || !fa->srf || !fb->srf) return 1;
  const double ra = ball_offset(edge->cls, edge->radius, fa);
  const double rb = ball_offset(edge->cls, edge->radius, fb);
  const bool same = fa->flipnorm == fb->flipnorm;
  const int flag = (edge->cls == AG_FIL_CONCAVE) == same ? 1 : 0;
  AG_FACE *first = flag ? fa : fb, *second = flag ? fb : fa;
  PairRun run;
  AG_FIL_CTX &c = run.ctx;
  c.srf_a = first->srf;
  c.srf_b = second->srf;
  c.off_a = ag_off_srf(first->srf, flag ? ra : rb, 1, status);
  c.off_b = ag_off_srf(second->srf, flag ? rb : ra, 1, status);
  c.xtol = AG_FIL_XTOL_MIN;
  c.ftol = tol;
  if (!c.off_a || !c.off_b) {
    ag_fil_report_edit()->stage = AG_FIL_STAGE_OFFSET;
    ag_fil_report_edit()->face = c.off_a ? (flag ? 2 : 1) : (flag ? 1 : 2);
    return 1;
  }
  int stage = 0;
  ag_fil_face_pair_stage(first, second, &c, flag, sine, &stage, status);
  if (!flag) {
    AG_SURFACE *t = c.srf_a;
    c.srf_a = c.srf_b, c.srf_b = t;
    t = c.off_a;
    c.off_a = c.off_b, c.off_b = t;
    swap_sides(c.segs);
  }
  if (status && *status) {
    ag_fil_report_edit()->stage = stage ? stage : AG_FIL_STAGE_INTERSECT;
    return 1;
  }
  if (!c.segs) {
    // The caller sees the missing chain; the report keeps why.
    ag_fil_report_edit()->stage = stage ? stage : AG_FIL_STAGE_INTERSECT;
    return 0;
  }
  AG_XOO_SEG *s = c.segs;
  do {
    AG_XOO_SEG *next = s->next;
    int face = 0;
    double uv[2] = {0, 0};
    if (ag_fil_seg_fold(&c, s, &face, uv)) {
      report_fold(crease_between(edge, fa, fb), face, uv, edge->radius);
      return 1;
    }
    if (ag_fil_seg_topo(copy, tol, edge, fa, fb, &c, s) != 0) {
      ag_fil_report_edit()->stage = AG_FIL_STAGE_FIT;
      return 1;
    }
    s = next;
  } while (s != c.segs);
  return 0;
}

int ag_fil_edge(AG_SHELL *copy, double tol, AG_FIL_EDGE *edge, double sine, int *status) {
  if (!edge->selected) return 0;
  if (!edge->faces1 || !edge->faces2) return 1;
  AG_FIL_FREF *a = edge->faces1;
  do {
    AG_FIL_FREF *b = edge->faces2;
    do {
      if (ag_fil_edge_faces(copy, tol, edge, a, b, sine, status) != 0 || (status && *status))
        return 1;
      b = b->next;
    } while (b != edge->faces2);
    a = a->next;
  } while (a != edge->faces1);
  return 0;
}

int ag_fil_edges_all(AG_SHELL *copy, double tol, AG_FIL_EDGE *edges, double sine, int *status,
                     AG_FIL_EDGE **failed) {
  if (!edges) return 0;
  AG_FIL_EDGE *e = edges;
  do {
    if (failed) *failed = e;
    if (ag_fil_edge(copy, tol, e, sine, status) != 0 || (status && *status)) return 1;
    if (e->selected && !e->pieces) {
      AG_FIL_REPORT *r = ag_fil_report_edit();
      if (r->stage == AG_FIL_STAGE_NONE) r->stage = AG_FIL_STAGE_INTERSECT;
      return 1;
    }
    e = e->next;
  } while (e != edges);
  if (failed) *failed = nullptr;
  return 0;
}

/* ------------------------------------------------------------------------
 * The end step and the open-edge corner
 * ------------------------------------------------------------------------ */

namespace {

AG_FIL_SIDE *side_on(AG_FIL_FACE *ff, AG_FACE *face) {
  AG_FIL_SIDE *s = ff ? ff->sides : nullptr;
  if (s) do {
      if (s->face == face) return s;
      s = s->next;
    } while (s != ff->sides);
  return nullptr;
}

/* The point of srf at (u, first or last v). */
bool srf_pt(AG_SURFACE *S, double u, int last_v, double *P) {
  return ag_eval_srf_pt(u, last_v ? *S->noden->v : *S->node0->v, S, P) >= 0;
}

}  // namespace

int ag_prc_off_seg(AG_SHELL *copy, AG_FIL_EDGE *edge, int end, AG_FIL_PIECE *chain, double tol,
                   double sine, AG_FIL_FACE **piece, int *status) {
  if (piece) *piece = nullptr;
  if (!edge || !chain || !chain->fface || !chain->fface->face) return -1;
  AG_FACE *F = chain->fface->face, *fa = chain->face_a, *fb = chain->face_b;
  AG_SURFACE *S = F->srf;
  const int bendF = ag_fil_face_bend(F);
  if (bendF < 0 || !fa || !fb || !S) return -1;
  const double u_end = end ? *S->noden->u : *S->node0->u;
  double PA[3], PB[3];
  if (!srf_pt(S, u_end, 0, PA) || !srf_pt(S, u_end, 1, PB)) return -1;
  const int hitA = ag_face_pt_on_te(PA, fa, tol, nullptr, nullptr, nullptr);
  const int hitB = ag_face_pt_on_te(PB, fb, tol, nullptr, nullptr, nullptr);
  if (hitA && hitB) return 1;
  if (!hitA && !hitB) return -1;
  const int corner = hitA ? (end ? 1 : 0) : (end ? 2 : 3);
  const double r = edge->radius;
  AG_FACE *wall = ag_fil_end_wall(F, corner, 2.0 * r);
  if (!wall) return -1;
  const int code = hitA ? 2 : 0;
  AG_FACE *other = hitA ? fb : fa;
  const double rw = wall->flipnorm ? -r : r;
  const double ro = ball_offset(edge->cls, r, other);
  PairRun run;
  AG_FIL_CTX &c = run.ctx;
  c.srf_a = wall->srf;
  c.srf_b = other->srf;
  c.off_a = ag_off_srf(wall->srf, rw, 1, status);
  c.off_b = ag_off_srf(other->srf, ro, 1, status);
  c.xtol = AG_FIL_XTOL_MIN;
  c.ftol = tol;
  int result = -1;
  if (c.off_a && c.off_b && ag_fil_face_pair(wall, other, &c, 1, sine, status) == 0 &&
      !(status && *status) && ag_xoo_seg_count(c.segs) == 1 && c.segs->srf &&
      c.segs->rail_b && c.segs->pcrv_b) {
    AG_XOO_SEG *seg = c.segs;
    AG_FACE *G = ag_face_from_srf(seg->srf);
    const int bendG = G ? ag_fil_face_bend(G) : -1;
    if (G) seg->srf = nullptr;
    AG_FIL_SIDE *old = side_on(chain->fface, other);
    AG_CURVE *O = old && old->new_te ? ag_te_edge(old->new_te) : nullptr;
    if (G && bendG >= 0 && O) {
      G->flipnorm = bendG != bendF ? 1 : 0;
      AG_CURVE *rail = ag_crv_from_bs(seg->rail_b);
      if (rail) seg->rail_b = nullptr;
      AG_CURVE *pc = rail ? ag_crv_from_bs(seg->pcrv_b) : nullptr;
      if (pc) seg->pcrv_b = nullptr;
      if (rail && pc) {
        double R0[3], R1[3], O0[3], O1[3];
        ag_crv_end_pt(rail, 0, R0);
        ag_crv_end_pt(rail, 1, R1);
        ag_crv_end_pt(O, 0, O0);
        ag_crv_end_pt(O, 1, O1);
        // The continuation chains on with the fillet's rail, head to tail:
        // it starts where the rail ends or ends where the rail starts.
        const bool rev = ag_v_dist(R0, O0, 3) < kEndTol || ag_v_dist(R1, O1, 3) < kEndTol;
        if (rev) {
          ag_crv_reverse(rail);
          ag_crv_reverse(pc);
        }
        AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, rail, tol, 0, -1, 1, pc, tol, nullptr);
        AG_TEDGE *own = G->ob && G->ob->te0 ? G->ob->te0->next->next : nullptr;
        AG_FIL_SIDE *sides = nullptr;
        AG_FIL_FACE *ring = nullptr;
        if (te && own && ag_sh_edge_node(&sides, nullptr, own, copy, other, te, 0, rev ? 0 : 1) &&
            ag_sh_vtx_node(&ring, G, 0, sides)) {
          if (piece) *piece = ring;
          G = nullptr;  // the record owns it now
          result = code;
        } else {
          if (sides) {
            ag_fil_sides_free(&sides);
          } else if (te) {
            ag_ob_delete(reinterpret_cast<AG_OB **>(&te));
          } else {
            ag_db_crv(&rail);
            ag_db_crv(&pc);
          }
        }
      } else {
        ag_db_crv(&rail);
        ag_db_crv(&pc);
      }
    }
    delete_face(&G);
  }
  delete_face(&wall);
  return result;
}

int ag_xoo_seg_case6(AG_SHELL *copy, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status) {
  (void)vtxs;
  AG_FIL_EDGE *recs[3] = {nullptr, nullptr, nullptr};
  int ends[3] = {0, 0, 0};
  if (!vtx || ag_sh_edges_at(edges, vtx->vid, 3, recs, ends) != 3) return 1;
  const int k = recs[0]->cls != AG_FIL_OPEN ? 0 : recs[1]->cls != AG_FIL_OPEN ? 1 : 2;
  AG_FIL_EDGE *e = recs[k];
  const int end = ends[k];
  AG_FIL_PIECE *chain = nullptr;
  if (ag_te_chain_order(e, end, &chain) == 1 && !chain) return 1;
  AG_FIL_FACE *piece = nullptr;
  const int r = ag_prc_off_seg(copy, e, end, chain, tol, sine, &piece, status);
  if (r == 1) return 0;
  if (r < 0 || (status && *status)) return 1;
  vtx->patches = piece;
  return 0;
}

namespace {

/* A corner handler in the dispatch's form (the handlers of types 1 and 3
 * take no sine; their entries adapt them). */
typedef int (*AG_FIL_CORNER_FN)(AG_SHELL *copy, double tol, double sine, AG_FIL_VTX *vtx,
                                AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs, int *status);

/* The handlers of types 1 and 3 in the dispatch's form. */
int corner1(AG_SHELL *copy, double tol, double, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
            AG_FIL_VTX *vtxs, int *status) {
  return ag_xoo_seg_case1(copy, tol, vtx, edges, vtxs, status);
}
int corner3(AG_SHELL *copy, double tol, double, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
            AG_FIL_VTX *vtxs, int *status) {
  return ag_xoo_seg_case3(copy, tol, vtx, edges, vtxs, status);
}

/* The handler of each corner type 0 .. 7.  A type without one here cannot
 * be closed yet: the pass fails at its vertex. */
const AG_FIL_CORNER_FN kCornerHandlers[8] = {
    nullptr, corner1, ag_xoo_seg_case2, corner3, ag_xoo_seg_case4, ag_xoo_seg_case5, ag_xoo_seg_case6,
    ag_xoo_seg_case,
};

}  // namespace

int ag_prc_off(AG_SHELL *copy, double tol, double sine, AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs,
               int *status) {
  if (!vtxs) return 0;
  AG_FIL_VTX *v = vtxs;
  do {
    int r = 0;
    if (v->vcase >= 1 && v->vcase <= 7) {
      AG_FIL_CORNER_FN fn = kCornerHandlers[v->vcase];
      r = fn ? fn(copy, tol, sine, v, edges, vtxs, status) : 1;
    }
    if (r != 0) {
      AG_FIL_REPORT *rep = ag_fil_report_edit();
      rep->stage = AG_FIL_STAGE_CORNER;
      rep->handler = v->vcase;
      rep->vertex = v->vid;
      return r;
    }
    v = v->next;
  } while (v != vtxs);
  return 0;
}

/* ------------------------------------------------------------------------
 * The entry
 * ------------------------------------------------------------------------ */

namespace {

/* The index in the caller's array of the tedge that selected edge e (its
 * curve's middle on one of the run's tedges); -1 when none. */
int caller_index(AG_FIL_EDGE *e, int count, AG_TEDGE **tedges) {
  if (!e || !e->sides || !tedges) return -1;
  for (int i = 0; i < count; i++) {
    AG_CURVE *c = tedges[i] ? ag_te_edge(tedges[i]) : nullptr;
    double d[2], P[3];
    if (!c || ag_domain(c, d) != 0 || ag_eval_pt_crv(0.5 * (d[0] + d[1]), c, P) < 0) continue;
    AG_FIL_TE *s = e->sides;
    do {
      AG_CURVE *rc = s->te ? ag_te_edge(s->te) : nullptr;
      AG_PT_CRV_HIT hit = {};
      int st = 0;
      if (rc && ag_pt_on_bnd(P, rc, nullptr, kEndTol, &hit, &st)) return i;
      s = s->next;
    } while (s != e->sides);
  }
  return -1;
}

/* The first vertex of type -2. */
int bad_vertex(AG_FIL_VTX *vtxs) {
  AG_FIL_VTX *v = vtxs;
  if (v) do {
      if (v->vcase == -2) return v->vid;
      v = v->next;
    } while (v != vtxs);
  return 0;
}

/* The first tedge of the shell without a twin that is not singular. */
AG_TEDGE *first_naked(AG_SHELL *sh) {
  AG_FACE *f = sh ? sh->f : nullptr;
  if (f) do {
      AG_BOUNDARY *b = f->ob;
      if (b) do {
          AG_TEDGE *te = b->te0;
          if (te) do {
              if (!te->twin && te->edge) return te;
              te = te->next;
            } while (te != b->te0);
          b = b->next;
        } while (b != f->ob);
      f = f->next;
    } while (f != sh->f);
  return nullptr;
}

int fail(int code, int stage, int edge = -1, int vertex = 0) {
  AG_FIL_REPORT *r = ag_fil_report_edit();
  r->code = code;
  if (stage) r->stage = stage;
  if (edge >= 0) r->edge = edge;
  if (vertex) r->vertex = vertex;
  return code;
}

}  // namespace

int ag_fil_solid_edges(AG_SHELL *solid, int mode, int count, AG_TEDGE **tedges,
                       const double *radii, double tol, double sine, AG_SHELL **result,
                       int *status) {
  int local = 0;
  if (!status) status = &local;
  ag_fil_report_clear();
  if (result) *result = nullptr;
  if (!solid || !result || count < 0 || (count > 0 && (!tedges || !radii)) || !radii)
    return fail(1, AG_FIL_STAGE_INPUT);
  for (int i = 0; i < (count > 0 ? count : 1); i++)
    if (!isfinite(radii[i]) || !(radii[i] > 2.0 * tol)) {
      AG_FIL_REPORT *r = ag_fil_report_set(1, AG_FIL_STAGE_INPUT);
      r->edge = count > 0 ? i : -1;
      r->radius = radii[i];
      return 1;
    }
  AG_FIL_EDGE *edges = nullptr;
  AG_FIL_VTX *vtxs = nullptr;
  AG_SHELL *copy = nullptr, *shell = nullptr;
  int nvtx = 0;
  const int scan = ag_sh_loop_scan(solid, count, tedges, radii, &edges, &nvtx, &copy, status);
  auto cleanup = [&](bool keep_copy, bool keep_shell) {
    ag_fil_edges_free(&edges);
    ag_fil_vtxs_free(&vtxs);
    if (!keep_copy) delete_shell(&copy);
    if (!keep_shell) delete_shell(&shell);
  };
  if (scan != 0 || *status || !copy) {
    cleanup(false, false);
    // No selected edge is a crease: the first of them is named.
    return fail(1, AG_FIL_STAGE_SCAN, scan == 3 && count > 0 ? 0 : -1);
  }
  const int bad = ag_fil_vtx_types(copy, edges, &vtxs, nvtx);
  if (bad != 0) {
    const int v = bad_vertex(vtxs);
    cleanup(false, false);
    return fail(bad < 0 ? 1 : 2, AG_FIL_STAGE_CORNER_TYPE, -1, v);
  }
  AG_FIL_EDGE *failed = nullptr;
  if (ag_fil_edges_all(copy, tol, edges, sine, status, &failed) != 0) {
    const int idx = caller_index(failed, count, tedges);
    // The report names the caller's tedge, not the copy's.
    AG_FIL_REPORT *r = ag_fil_report_edit();
    r->te = r->te ? ag_sh_te_in_copy(copy, solid, r->te) : nullptr;
    cleanup(false, false);
    return fail(3, AG_FIL_STAGE_NONE, idx);
  }
  if (mode != 1 && ag_prc_off(copy, tol, sine, edges, vtxs, status) != 0) {
    cleanup(false, false);
    return fail(4, AG_FIL_STAGE_CORNER);
  }
  if (ag_fil_collect_faces(copy, tol, edges, &shell, status) != 0) {
    cleanup(false, false);
    return fail(5, AG_FIL_STAGE_COLLECT);
  }
  // Every result shell has its outer flag found afresh.
  auto give = [&](AG_SHELL *sh) {
    *result = sh;
    if (sh) {
      sh->outer = 0;
      ag_sh_set_outer(sh);
    }
  };
  if (mode == 1) {
    give(shell);
    shell = nullptr;
    cleanup(false, false);
    return 0;
  }
  if (ag_fil_collect_corners(copy, tol, edges, &shell, vtxs, status) != 0) {
    cleanup(false, false);
    return fail(6, AG_FIL_STAGE_COLLECT);
  }
  if (mode == 2) {
    give(shell);
    shell = nullptr;
    cleanup(false, false);
    return 0;
  }
  if (ag_fil_assemble(copy, tol, edges, vtxs, &shell, status) != 0 || *status) {
    give(shell);
    shell = nullptr;
    cleanup(false, false);
    return fail(7, AG_FIL_STAGE_SPLIT);
  }
  // The result must be one closed, sound solid before it is called one.
  // (The assembly has just found the copy's outer flag afresh.)
  *result = copy;
  copy = nullptr;
  cleanup(false, false);
  AG_TEDGE *naked = first_naked(*result);
  if (naked || ag_check(*result) != 0) {
    AG_FIL_REPORT *r = ag_fil_report_set(8, AG_FIL_STAGE_CHECK);
    r->te = naked;
    return 8;
  }
  return 0;
}
