/* ag_xff_main.cpp: the face/face intersection entry: the set-up (box test,
 * tedge x face data both ways, segment nodes and crossing segments), the
 * method choice of one face pair (coincident surfaces, the closed forms of
 * planes, cylinders, cones and spheres in either order, the general
 * subdivision method), orientation and finishing of the new tedges. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_eval.h"
#include "ag/ag_io.h"
#include "ag/ag_xff.h"

int ag_xff_last_method = 0;

/* ------------------------------------------------------------------------
 * Pair helpers and the swapped closed forms
 * ------------------------------------------------------------------------ */
int ag_xff_pole_ends(const AG_FFXD_NODE *pair) {
  if (!pair || !pair->fA || !pair->fB) return 0;
  const AG_FFSEG *s = pair->segs;
  if (s) do {
      int flags[4];
      if (ag_ffx_pole_sides_near(pair->fA->srf, s->uvA, flags) ||
          ag_ffx_pole_sides_near(pair->fB->srf, s->uvB, flags))
        return 1;
      s = s->next;
    } while (s && s != pair->segs);
  return 0;
}

void ag_xff_swap_faces(AG_FFXD_NODE *pair) {
  if (!pair) return;
  AG_FACE *f = pair->fA;
  pair->fA = pair->fB;
  pair->fB = f;
  AG_FFSEG *s = pair->segs;
  if (s) do {
      ag_ffseg_flip(s, 1);
      s = s->next;
    } while (s && s != pair->segs);
}

typedef int (*AG_XFF_FORM_FN)(int *idc, const AG_FFXD_NODE *node, double tol, AG_TEDL **ringA,
                              AG_TEDL **ringB, int *status);

/* The opposite-order routine on the swapped pair, its curves reversed to
 * run as if computed in the given order; the pair always comes back in
 * the given order.  always: the pair counts as handled whatever the
 * routine says. */
static int ag_xff_swapped(AG_XFF_FORM_FN f, int always, int *idc, AG_FFXD_NODE *pair,
                          double tol, AG_TEDL **listA, AG_TEDL **listB, int *status) {
  ag_xff_swap_faces(pair);
  const int h = f(idc, pair, tol, listB, listA, status);
  ag_xff_flip_segs(*listA, *listB);
  ag_xff_swap_faces(pair);
  if (always) return 1;
  return *status ? 0 : h;
}

int ag_f_pln_cyl(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status) {
  return ag_xff_swapped(ag_f_cyl_pln, 1, idc, pair, tol, listA, listB, status);
}
int ag_f_pln_cne(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status) {
  return ag_xff_swapped(ag_f_cne_pln, 1, idc, pair, tol, listA, listB, status);
}
int ag_f_pln_sph(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status) {
  return ag_xff_swapped(ag_f_sph_pln, 0, idc, pair, tol, listA, listB, status);
}
int ag_f_cyl_sph(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status) {
  return ag_xff_swapped(ag_f_sph_cyl, 0, idc, pair, tol, listA, listB, status);
}
int ag_f_cne_cyl(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status) {
  return ag_xff_swapped(ag_f_cyl_cne, 0, idc, pair, tol, listA, listB, status);
}
int ag_f_cne_sph(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status) {
  return ag_xff_swapped(ag_f_sph_cne, 0, idc, pair, tol, listA, listB, status);
}

/* ------------------------------------------------------------------------
 * Method choice
 * ------------------------------------------------------------------------ */
/* The dispatch kind of a face's surface: 1 plane, 2 cylinder, 3 cone, 4
 * sphere, 0 no closed form. */
static int ag_xff_kind(AG_FACE *f) {
  int k = ag_srf_type(f->srf);
  if (k == 21) k = 1;
  return k >= 1 && k <= 4 ? k : 0;
}

/* The closed form of the kinds (kA, kB): 1 handled, 0 not (the general
 * method runs). */
static int ag_xff_closed_form(int kA, int kB, int *idc, AG_FFXD_NODE *pair, double tol,
                              AG_TEDL **listA, AG_TEDL **listB, int *status) {
  if (kA == 1 && kB == 1) {
    if (ag_f_pln_pln(pair, tol, listA, listB) < 0) *status = AG_SSX_NO_MEMORY;
    return 1;
  }
  switch (kA * 10 + kB) {
    case 12: return ag_f_pln_cyl(idc, pair, tol, listA, listB, status);
    case 13: return ag_f_pln_cne(idc, pair, tol, listA, listB, status);
    case 14: return ag_f_pln_sph(idc, pair, tol, listA, listB, status);
    case 21: ag_f_cyl_pln(idc, pair, tol, listA, listB, status); return 1;
    case 22: return ag_f_cyl_cyl(idc, pair, tol, listA, listB, status);
    case 23: return ag_f_cyl_cne(idc, pair, tol, listA, listB, status);
    case 24: return ag_f_cyl_sph(idc, pair, tol, listA, listB, status);
    case 31: ag_f_cne_pln(idc, pair, tol, listA, listB, status); return 1;
    case 32: return ag_f_cne_cyl(idc, pair, tol, listA, listB, status);
    case 33: return ag_f_cne_cne(idc, pair, tol, listA, listB, status);
    case 34: return ag_f_cne_sph(idc, pair, tol, listA, listB, status);
    case 41: return ag_f_sph_pln(idc, pair, tol, listA, listB, status);
    case 42: return ag_f_sph_cyl(idc, pair, tol, listA, listB, status);
    case 43: return ag_f_sph_cne(idc, pair, tol, listA, listB, status);
    case 44: ag_f_sph_sph(idc, pair, tol, listA, listB, status); return 1;
    default: return 0;
  }
}

/* A new tedge lying on a line of a closed surface's seam is put on the
 * side of the seam where the face lies on its left (the kept side of a
 * new tedge): on the domain's first u (v) line when it runs with the face
 * on that side, else a period on.  The tracer may give either. */
static void ag_xff_seam_side(AG_FACE *f, AG_TEDL *list) {
  AG_SURFACE *S = f ? f->srf : nullptr;
  double d[4];
  if (!S || !list || (S->formu < 1 && S->formv < 1) || ag_srf_domain(S, d) != 0) return;
  AG_TEDL *e = list;
  do {
    AG_CURVE *pc = e->te ? e->te->pedge : nullptr;
    double dom[2];
    if (pc && ag_crv_domain(pc, dom) == 0) {
      double uv[5][3];
      int ok = 1;
      for (int i = 0; i < 5 && ok; i++)
        ok = ag_eval_crv_pt(dom[0] + (dom[1] - dom[0]) * i / 4.0, pc, uv[i]) >= 0;
      for (int k = 0; k < 2 && ok; k++) {
        if ((k == 0 ? S->formu : S->formv) < 1) continue;
        const double lo = d[k], hi = d[k + 2], per = hi - lo, tol = 1e-9 * fmax(1.0, per);
        int on_lo = 1, on_hi = 1;
        for (int i = 0; i < 5; i++) {
          on_lo = on_lo && fabs(uv[i][k] - lo) <= tol;
          on_hi = on_hi && fabs(uv[i][k] - hi) <= tol;
        }
        // The run along the line: the left of (0, dv) is -dv in u, the
        // left of (du, 0) is +du in v.
        const double run = uv[4][1 - k] - uv[0][1 - k];
        const double left = k == 0 ? -run : run;
        double shift[2] = {0, 0};
        if (on_lo && left < 0) shift[k] = per;
        if (on_hi && left > 0) shift[k] = -per;
        if (shift[k] != 0.0) ag_translate(pc, shift);
      }
    }
    e = e->next;
  } while (e && e != list);
}

static void xff_main_steps(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA,
                           AG_TEDL **listB, int *status) {
  const int coincident = ag_xff_coincident(pair, tol, listA, listB, status);
  if (*status) return;
  int handled = coincident, closed = 0;
  if (coincident) {
    ag_xff_last_method = 1;
  } else {
    int kA = ag_xff_kind(pair->fA), kB = kA ? ag_xff_kind(pair->fB) : 0;
    // A node on a pole of a cone or sphere sends the pair to the general
    // method, but for a sphere and a plane: their closed form makes the
    // meridians through a pole and declines the rest.
    const int sph_pln = (kA == 4 && kB == 1) || (kA == 1 && kB == 4);
    if (!sph_pln && (kA >= 3 || kB >= 3) && ag_xff_pole_ends(pair)) kA = kB = 0;
    if (kA && kB) {
      handled = closed = ag_xff_closed_form(kA, kB, idc, pair, tol, listA, listB, status);
      // The crossings say that the faces meet: a closed form that fails
      // or finds nothing on face A hands the pair to the general method.
      // A stop asked by the progress callback stays a stop.
      if (handled && pair->segs && (*status || !*listA) && *status != -1) {
        *status = 0;
        handled = closed = 0;
      }
    }
    if (!kA || !kB) {
      // A torus and a plane across its axis meet in circles.
      const int tA = ag_srf_type(pair->fA->srf), tB = ag_srf_type(pair->fB->srf);
      const int plA = tA == AG_SRF_PLANE || tA == AG_SRF_PLNQUAD;
      const int plB = tB == AG_SRF_PLANE || tB == AG_SRF_PLNQUAD;
      if (tA == AG_SRF_TORUS && plB)
        handled = closed = ag_f_tor_pln(idc, pair, tol, listA, listB, status);
      else if (plA && tB == AG_SRF_TORUS)
        handled = closed = ag_xff_swapped(ag_f_tor_pln, 0, idc, pair, tol, listA, listB, status);
      if (handled && pair->segs && (*status || !*listA) && *status != -1) {
        *status = 0;
        handled = closed = 0;
      }
    }
    if (*status) return;
    if (closed) ag_xff_last_method = 2;
  }
  if (!handled) {
    ag_xff_last_method = 3;
    ag_xff_general(idc, pair, tol, listA, listB, status);
    if (*status) return;
  }
  if (closed)
    ag_xff_spec_orient(pair->fA, pair->fB, listA, listB);
  else if (!coincident && pair->fA->flipnorm != pair->fB->flipnorm)
    ag_xff_flip_segs(*listA, *listB);
  ag_xff_tedl_ends(pair, listA, listB);
  ag_xff_tedl_orient(pair, listA, listB);
  ag_xff_seam_side(pair->fA, *listA);
  ag_xff_seam_side(pair->fB, *listB);
  ag_xff_overlap_add(pair, tol, listA, listB, status);
}

void ag_xff_main(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA, AG_TEDL **listB,
                 int *status) {
  if (!pair || !pair->fA || !pair->fB || !listA || !listB) return;
  const long failed = ag_eval_fail_count();
  xff_main_steps(idc, pair, tol, listA, listB, status);
  // A failed evaluation the steps passed over (an end, a frame, a side
  // code read from a point never had) fails the pair, naming the
  // evaluator; a closed form that failed and handed the pair on counts
  // too.  No tedge pair is handed on.
  if (*status || ag_eval_fail_count() == failed) return;
  const AG_EVAL_FAIL *e = ag_eval_last_fail();
  ag_error_hook(e->routine, e->error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  if (!*status) *status = 1;
  ag_db_tedl_ring(listA);
  ag_db_tedl_ring(listB);
}

/* ------------------------------------------------------------------------
 * The general method
 * ------------------------------------------------------------------------ */
/* Gives the ends of the traced curves that lie at one point (within the
 * distance tolerance) one vertex id, the smallest, in both lists.  The
 * branches through a tangent point of the two surfaces (two cylinders of
 * one radius crossing, a torus on a bitangent plane) are traced as pieces
 * of their own, each end with an id of its own: one point is one
 * vertex, where the chains of each face are joined. */
static void ag_xff_unify_end_ids(AG_TEDL *listA, AG_TEDL *listB) {
  struct End {
    double P[3];
    int *idA, *idB;
  };
  std::vector<End> ends;
  AG_TEDL *a = listA, *b = listB;
  if (a && b) do {
      AG_CURVE *c = a->te ? ag_te_edge(a->te) : nullptr;
      double d[2];
      if (c && ag_crv_domain(c, d) == 0) {
        End s = {{0, 0, 0}, &a->V_id0, &b->V_id0}, e = {{0, 0, 0}, &a->V_id1, &b->V_id1};
        if (ag_eval_crv_pt(d[0], c, s.P) >= 0 && ag_eval_crv_pt(d[1], c, e.P) >= 0) {
          ends.push_back(s);
          ends.push_back(e);
        }
      }
      a = a->next;
      b = b->next;
    } while (a && b && a != listA && b != listB);
  for (size_t i = 0; i < ends.size(); i++)
    for (size_t j = i + 1; j < ends.size(); j++) {
      const int ii = *ends[i].idA, jj = *ends[j].idA;
      if (ii == jj || ii == 0 || jj == 0 || ag_v_dist(ends[i].P, ends[j].P, 3) >= AG_XSS_TOL)
        continue;
      const int keep = ii < jj ? ii : jj, drop = ii < jj ? jj : ii;
      for (End &x : ends) {
        if (*x.idA == drop) *x.idA = keep;
        if (*x.idB == drop) *x.idB = keep;
      }
    }
}

/* 1 when a segment node of the pair is a crossing of one face's boundary
 * with the other face's inside (on neither face's tedge): a curve of the
 * pair starts or ends there.  Nodes on tedges may stand for a boundary
 * lying in the other surface, which gives no curve of its own. */
static int ag_xff_ray_nodes(const AG_FFXD_NODE *pair, double tol, int *status) {
  const AG_FFSEG *s = pair ? pair->segs : nullptr;
  if (s) do {
      // Where the surfaces touch along a line no curve bounds anything.
      if (!s->onA && !s->onB && (s->code == 2 || s->code == -2) &&
          !ag_xff_node_on_contact(pair, s, tol, status) && !*status)
        return 1;
      if (*status) return 0;
      s = s->next;
    } while (s && s != pair->segs);
  return 0;
}

void ag_xff_general(int *idc, AG_FFXD_NODE *pair, double tol, AG_TEDL **listA,
                    AG_TEDL **listB, int *status) {
  ag_db_tedl_ring(listA);
  ag_db_tedl_ring(listB);
  if (!pair || !pair->fA || !pair->fB) return;
  AG_SURFACE *A = pair->fA->srf, *B = pair->fB->srf;
  if (!A || !B || !ag_srf_box_ovlp(A, B, tol)) return;
  AG_XSS_3D_HEADER *x3 = ag_bld_xss3dh(A, B, nullptr, nullptr, nullptr, tol);
  if (!x3) {
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  // The engine works to at least the distance tolerance.
  const double wtol = fmax(tol, AG_XSS_TOL);
  AG_SSX_WORK work;
  AG_XSS_HEADER xsh;
  ag_xss_setup(x3, wtol, &work, &xsh);
  ag_xss_subdivide(A, B, nullptr, wtol, &work.treeA, &work.treeB, status);
  if (!*status && (!work.treeA || !work.treeB)) {
    ag_print_fmt("error in tree prep\n");
    ag_error_hook(AG_XFF_ERR_TREE, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  } else if (!*status) {
    ag_ssx_step1(&work, wtol, status);
    ag_xss_free_stack(&work.xcache);
    if (!*status) ag_ssx_step2(&work, &xsh, wtol, idc, status);
    if (!*status) ag_ssx_step3(&work, wtol, idc, status);
    if (!*status) ag_ssx_step4(&work, &xsh, wtol, idc, status);
    if (!*status) {
      const int n = ag_xff_merge_pieces(pair, &xsh, &work, wtol, status);
      // Chains left inside both faces that give no tedge pair were not
      // fitted: a failure, never an empty success.  So is a crossing of a
      // boundary with the other face's inside without any chain: a curve
      // runs inside both faces from it, and none was traced.
      if (n <= 0 && !*status &&
          !ag_xff_tedls(pair->fA, pair->fB, &work, &xsh, listA, listB, status) && !*status) {
        if (xsh.pseg0)
          ag_error_hook(AG_XFF_ERR_FIT, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
        else if (ag_xff_ray_nodes(pair, wtol, status) && !*status)
          ag_error_hook(AG_XFF_ERR_MERGE, 4, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
      }
      if (!*status) ag_xff_unify_end_ids(*listA, *listB);
    }
  }
  ag_db_xss3dh(&x3);
  ag_db_xss_segs(&work);
  ag_db_xss_data(&xsh);
}

/* ------------------------------------------------------------------------
 * Set-up and entry
 * ------------------------------------------------------------------------ */
/* Crossings found apart on two tedges through one point (the two sides
 * of a seam that are not twins, say) are one vertex of the
 * intersection. */
/* Renames vertex id drop to keep in the crossing records of list. */
static void ag_xff_rename_vid(AG_TEFX *list, int drop, int keep) {
  AG_TEFX_NODE *n0 = list ? list->first : nullptr, *n = n0;
  if (n) do {
      for (AG_TEFXD *x = n->xd; x; x = x->next == n->xd ? nullptr : x->next)
        if (x->vid == drop) x->vid = keep;
      n = n->next;
    } while (n && n != n0);
}

void ag_xff_unify_ids(AG_FFX_HOLDER *holder, AG_TEFX *TA, AG_TEFX *TB) {
  std::vector<AG_FFSEG *> all;
  AG_FFXD_NODE *n = holder ? holder->head : nullptr;
  if (n) do {
      for (AG_FFSEG *s = n->segs; s; s = s->next == n->segs ? nullptr : s->next) all.push_back(s);
      n = n->next;
    } while (n && n != holder->head);
  for (size_t i = 0; i < all.size(); i++)
    for (size_t j = i + 1; j < all.size(); j++) {
      AG_FFSEG *a = all[i], *b = all[j];
      if (a->id0 == b->id0 || ag_v_dist(a->P, b->P, 3) >= AG_XSS_TOL) continue;
      const int keep = a->id0 < b->id0 ? a->id0 : b->id0, drop = a->id0 < b->id0 ? b->id0 : a->id0;
      for (AG_FFSEG *s : all) {
        if (s->id0 == drop) s->id0 = keep;
        if (s->id1 == drop) s->id1 = keep;
      }
      ag_xff_rename_vid(TA, drop, keep);
      ag_xff_rename_vid(TB, drop, keep);
    }
}

void ag_xff_setup(AG_XFF_HEADER *h, int cross, int *status) {
  if (!h || !status || !h->fA || !h->fB || h->fA == h->fB) return;
  const double T = fmax(2.0 * AG_XSS_TOL, h->ftol);
  AG_MMBOX *ba = ag_box(h->fA), *bb = ag_box(h->fB);
  if (!ba || !bb || !ag_box_overlap_tol(ba, bb, T, 3)) return;
  *status = 0;
  AG_TEFX *la = ag_bld_tefx(nullptr), *lb = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = ag_bld_holder(nullptr);
  int counter = 0;
  if (!la || !lb || !holder) {
    *status = AG_SSX_NO_MEMORY;
  } else {
    ag_tef_get_data(h->fA, h->fB, 0, 0, 1, la, status);
    if (!*status) ag_tef_get_data(h->fB, h->fA, 0, 0, 1, lb, status);
  }
  if (!*status) {
    ag_tef_link_ends(la, lb);
    AG_XFF_SEGS_FAIL fail = {0, 0, 0};
    const int r = ag_xff_segs_ex(la, lb, &counter, holder, 0, &fail);
    // A stop at the tick is a cancel, as in the data collection; a
    // failing builder stops the road with its status word.
    if (r == 99)
      *status = 1;
    else if (r)
      *status = fail.status ? fail.status : r;
  }
  if (!*status && cross) {
    ag_xff_prune_segs(&holder->head);
    ag_tef_cross_segs(la, lb, &counter, holder, 0, status);
    if (!*status) ag_tef_cross_segs(lb, la, &counter, holder, 1, status);
  }
  if (!*status) {
    ag_xff_unify_ids(holder, la, lb);
    AG_FFXD_NODE *pair = ag_ffx_pair_node(h->fA, h->fB, holder);
    if (!pair)
      *status = AG_SSX_NO_MEMORY;
    else
      ag_xff_main(&counter, pair, h->ftol, &h->nteAdp, &h->nteBdp, status);
  }
  ag_db_tefx(&la);
  ag_db_tefx(&lb);
  ag_db_holder(&holder);
}

void ag_x_face_face(AG_XFF_HEADER *h, int *status) {
  const long evals_failed = ag_eval_last_fail()->count;
  ag_xff_setup(h, 1, status);
  const AG_EVAL_FAIL *e = ag_eval_last_fail();
  if (!status || e->count == evals_failed) return;
  // An evaluation failed on the way.  When the steps went on, what they
  // made may rest on a point or a derivative they never had: the pair
  // fails, naming the evaluator, and hands back no curves.  When a step
  // stopped with a bare 1 (read as a cancel otherwise) the evaluator is
  // named the same way; a step's own code stays, the evaluator reported
  // beside it.
  if (*status == 0 || *status == 1) {
    ag_error_hook(e->routine, e->error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    if (*status == 0) *status = 1;
  } else if (*status != e->routine) {  // not named yet (by ag_xff_main)
    int own = 0;
    ag_error_hook(e->routine, e->error, AG_ERR_CATEGORY, AG_ERR_SEVERE, &own);
  }
  if (h) {
    ag_db_tedl_ring(&h->nteAdp);
    ag_db_tedl_ring(&h->nteBdp);
  }
}
