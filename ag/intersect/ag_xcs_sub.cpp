/* ag_xcs_sub.cpp: curve/surface intersection by simultaneous subdivision.
 * A bisection tree of the curve and a patch tree of the surface are
 * descended in pairs while their boxes meet, down to pairs of one Bezier
 * span and one bi-Bezier patch.  Such a leaf pair is solved by the span's
 * crossings with the patch's four sides, by its two ends, and by Newton
 * iterations on sub-pairs of capsules and patch bounds; its points get
 * working side codes from samples of the span on either side. */
#include <math.h>

#include <initializer_list>

#include "ag_xcc_int.h"
#include "ag_xcs_sub.h"

// Finds where a curve meets a surface by walking a tree over each in step. ag_csxd_subdiv obtains
// the two roots, and ag_csxd_subdiv_pair recurses through pair_body, dropping pairs whose boxes
// are apart. A pair of leaves goes to ag_csxd_leaf, which makes the span and patch records and
// gathers points into the leaf's ring, ordered by t; pair_body then hands that ring to the header.
// Inside a leaf, side crossings and span ends go in first, the Newton solver adds the rest, and
// side codes are written once the ring is complete. A nonzero *status stops the descent, and this
// global only counts work done.
AG_CSX_STATS ag_csx_stats;

/* Distance tolerance the boxes are grown by. */
static const double kGrow = 1e-6;
/* Newton boxes: widened while iterating, and for accepting a result. */
static const double kIterWiden = 2e-6;
// An iterate may stray 2e-6 outside its sub-pair, but a result counts only within 1e-9 of it. A
// root further out is left to the sub-pair that contains it.
static const double kAcceptWiden = 10.0 * 1e-10;
static const int kNewtonSteps = 10;

/* ------------------------------------------------------------------------
 * Small helpers
 * ------------------------------------------------------------------------ */
int ag_xcs_seg_near_box(const double *P0, const double *P1, const AG_MMBOX *box, double tol) {
  // s0..s1 is the part of the segment still inside the slabs tried so far. It starts as the whole
  // segment and can only shrink.
  double s0 = 0.0, s1 = 1.0;
  for (int k = 0; k < 3; k++) {
    const double lo = box->min[k] - tol, hi = box->max[k] + tol, d = P1[k] - P0[k];
    // A segment parallel to this slab cannot be divided by d, so its fixed coordinate alone
    // decides: outside rejects, inside leaves s0..s1 as it is.
    if (fabs(d) < 1e-300) {
      if (P0[k] < lo || P0[k] > hi) return 0;
      continue;
    }
    double a = (lo - P0[k]) / d, b = (hi - P0[k]) / d;
    // A segment running in the negative direction meets the upper face first, so entry and exit
    // are swapped to keep a <= b.
    if (a > b) {
      const double x = a;
      a = b;
      b = x;
    }
    s0 = a > s0 ? a : s0;
    s1 = b < s1 ? b : s1;
    // An empty interval means the slabs are crossed at different times. From (0,0,0) to (10,10,0)
    // against x 6..8, y 0..2 with tol 0, x gives 0.6..0.8 and y lowers s1 to 0.2, so the answer is
    // 0.
    if (s0 > s1) return 0;
  }
  return 1;
}

/* A single straight, polynomial, plain span. */
static bool straight_spline(const AG_SPLINE *bs) {
  return bs && bs->m == 1 && bs->n == 1 && bs->rat == 0 && !ag_bs_spec_prop(bs);
}

/* The Euclidean point of a stored control point. */
static void euclid(const double *Pw, int hom, double *P) {
  // A zero weight is replaced by 1, so the coordinates pass through undivided instead of becoming
  // infinite.
  const double w = hom && Pw[3] != 0.0 ? Pw[3] : 1.0;
  for (int k = 0; k < 3; k++) P[k] = Pw[k] / w;
}

/* The projected-box hull test: the frame X, Y across the line through P0,
 * each point projected relative to P0; 1 as soon as the running box of the
 * projections comes within tol of the origin in both coordinates. */
struct HullRun {
  // x0, y0 are the line's own coordinates in the frame, so after subtraction the whole line sits
  // at the origin. lo and hi hold nothing valid until seeded is set.
  double X[3], Y[3], x0, y0, tol;
  double lo[2], hi[2];
  bool seeded;
};

static bool hull_init(HullRun *h, const double *P0, const double *P1, double tol) {
  double D[3], U[3];
  ag_v_sub(P1, P0, D, 3);
  // A line this short gives no dependable direction for the frame. Both callers turn the false
  // into 1, undecided, so the pair is still solved.
  if (fabs(D[0]) < 1e-6 && fabs(D[1]) < 1e-6 && fabs(D[2]) < 1e-6) return false;
  ag_v_frame(D, U, h->X, h->Y);
  h->x0 = ag_v_dot(P0, h->X, 3);
  h->y0 = ag_v_dot(P0, h->Y, 3);
  h->tol = tol < 1e-6 ? 1e-6 : tol;
  h->seeded = false;
  return true;
}

// The box of the projections encloses their convex hull, so a box clear of the origin proves the
// line misses the hull. It only grows, so a yes cannot be undone by later points. With projections
// (2,1) and (3,-1) lo[0] is 2 and the line is clear; adding (-1,0) makes the box straddle the
// origin.
static bool hull_add(HullRun *h, const double *P) {
  const double x = ag_v_dot(P, h->X, 3) - h->x0, y = ag_v_dot(P, h->Y, 3) - h->y0;
  if (!h->seeded) {
    h->lo[0] = h->hi[0] = x;
    h->lo[1] = h->hi[1] = y;
    h->seeded = true;
  } else {
    h->lo[0] = x < h->lo[0] ? x : h->lo[0];
    h->hi[0] = x > h->hi[0] ? x : h->hi[0];
    h->lo[1] = y < h->lo[1] ? y : h->lo[1];
    h->hi[1] = y > h->hi[1] ? y : h->hi[1];
  }
  return h->lo[0] <= h->tol && h->hi[0] >= -h->tol && h->lo[1] <= h->tol &&
         h->hi[1] >= -h->tol;
}

int ag_line_patch_hull(AG_SPLINE *span, AG_SURFACE *patch, double tol) {
  // Each unsupported case answers 1, because 0 makes ag_csxd_leaf drop the pair without solving
  // it.
  if (!span || !patch || span->m != 1 || span->rat != 0 || ag_bs_spec_prop(span) ||
      ag_srf_spec_prop(patch) || span->dim != 3 || patch->dim != 3)
    return 1;
  HullRun h;
  if (!hull_init(&h, span->node0->Pw, span->node0->next->Pw, tol)) return 1;
  // Only a negative ratu or ratv makes euclid divide by the weight; otherwise the stored
  // coordinates are taken as they stand.
  const int hom = patch->ratu < 0 || patch->ratv < 0;
  const AG_SNODE *row = patch->node0;
  // A single Bezier patch has (mu+1) by (mv+1) control points reached from node0, so a bicubic one
  // gives 16.
  for (int j = 0; j <= patch->mv && row; j++, row = row->vnext) {
    const AG_SNODE *x = row;
    for (int i = 0; i <= patch->mu && x; i++, x = x->unext) {
      if (!x->Pw) continue;
      double P[3];
      euclid(x->Pw, hom, P);
      if (hull_add(&h, P)) return 1;
    }
  }
  return 0;
}

int ag_line_edge_hull(AG_SPLINE *span, AG_SPLINE *edge, double tol) {
  if (!span || !edge || span->m != 1 || span->rat != 0 || edge->rat != 0 ||
      ag_bs_spec_prop(span) || ag_bs_spec_prop(edge) || span->dim != 3 || edge->dim != 3)
    return 1;
  HullRun h;
  if (!hull_init(&h, span->node0->Pw, span->node0->next->Pw, tol)) return 1;
  // The walk has to stop at noden by comparison, since the list goes on beyond it; the loop
  // further down takes those later nodes.
  for (AG_CNODE *c = edge->node0; c; c = c == edge->noden ? nullptr : c->next) {
    if (!c->Pw) continue;
    if (hull_add(&h, c->Pw)) return 1;
  }
  // The last control points of a span sit past its end node.
  AG_CNODE *c = edge->noden;
  for (int i = 0; c && i < edge->m; i++) {
    c = c->next;
    if (c && c->Pw && hull_add(&h, c->Pw)) return 1;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Descent of the two trees
 * ------------------------------------------------------------------------ */
static void free_scv_children(AG_SCV_NODE *n) {
  // A child still counted in uses belongs to a pair being worked on and is kept. Others are
  // unlinked in both directions before being freed, so the parent holds no stale pointer.
  for (AG_SCV_NODE **c : {&n->child0, &n->child1}) {
    if (!*c || (*c)->uses) continue;
    AG_SCV_NODE *x = *c;
    x->parent = nullptr;
    *c = nullptr;
    ag_scv_node_free(&x, 3);
  }
}

static void free_spa_children(AG_SPA_NODE *n) {
  for (AG_SPA_NODE **c : {&n->child0, &n->child1}) {
    // A patch node is also spared while hold is set, a second claim that curve nodes do not have.
    if (!*c || (*c)->uses || (*c)->hold) continue;
    AG_SPA_NODE *x = *c;
    x->parent = nullptr;
    *c = nullptr;
    ag_spa_tree_free(&x);
  }
}

static bool scv_leaf(const AG_SCV_NODE *n) { return n->piece->node && n->piece->count <= 1; }
static bool spa_leaf(const AG_SPA_NODE *n) { return n->region->nu <= 1 && n->region->nv <= 1; }

static void pair_body(AG_SCV_NODE *cn, AG_SPA_NODE *sn, int keep_c, int keep_s,
                      AG_XCS_HEADER *h, int *status) {
  // Distances are compared squared, and a pair exactly tol apart is already dropped.
  const double tol = h->eps + kGrow;
  if (ag_box_box_dist2(cn->box, sn->box, 3) >= tol * tol) return;
  AG_SPLINE *bs = cn->piece->spline;
  // The box of a slanted line is mostly empty, so boxes can meet where the line does not. When the
  // curve is one straight span, the segment itself is clipped against the patch box.
  if (h->crv->nbs == 1 && straight_spline(bs) &&
      !ag_xcs_seg_near_box(bs->node0->Pw, bs->noden->Pw, sn->box, tol))
    return;
  if (scv_leaf(cn) && spa_leaf(sn)) {
    // The leaf works with the header's eps already grown by 1e-6, and ag_csxd_leaf adds the same
    // amount once more for its own box and hull tests.
    AG_CSX_LEAF leaf = {h->eps + kGrow, nullptr, nullptr, nullptr};
    ag_csxd_leaf(cn, sn, h->srf, &leaf, status);
    // The ring is handed over even when the leaf set *status, so points found before an error are
    // kept.
    if (leaf.ring) ag_csxd_add_ring(h, &leaf.ring);
    return;
  }
  AG_SCV_NODE *cc[2] = {cn, nullptr};
  AG_SPA_NODE *sc[2] = {sn, nullptr};
  int ncn = 1, nsn = 1;
  if (!scv_leaf(cn) && ag_scv_split(cn, &ncn, cc, 3) < 0) {
    *status = 1;
    return;
  }
  if (ag_spa_subdiv(h->srf, sn, &nsn, sc) < 0) {
    *status = 1;
    return;
  }
  // Where one box lies inside the other, halving the inner one would rarely separate anything, so
  // only the outer is descended. A curve box 2..3 within a patch box 0..10 on each axis gives two
  // pairs instead of four. The outer must really have split, or the same pair would come round
  // again.
  if (nsn == 2 && ag_box_in_box(cn->box, sn->box, 3)) {
    cc[0] = cn;
    ncn = 1;
  } else if (ncn == 2 && ag_box_in_box(sn->box, cn->box, 3)) {
    sc[0] = sn;
    nsn = 1;
  }
  for (int i = 0; i < ncn && !*status; i++)
    for (int j = 0; j < nsn && !*status; j++)
      ag_csxd_subdiv_pair(cc[i], sc[j], keep_c, keep_s, h, status);
}

void ag_csxd_subdiv_pair(AG_SCV_NODE *cn, AG_SPA_NODE *sn, int keep_c, int keep_s,
                         AG_XCS_HEADER *h, int *status) {
  // Both nodes are marked in use before the recursion, so a nested call on a relative cannot free
  // them. Their children go only after the marks are taken off.
  cn->uses++;
  sn->uses++;
  pair_body(cn, sn, keep_c, keep_s, h, status);
  cn->uses--;
  sn->uses--;
  if (!keep_c) free_scv_children(cn);
  if (!keep_s) free_spa_children(sn);
}

void ag_csxd_subdiv(AG_XCS_HEADER *h, AG_SCV_NODE **ctree, AG_SPA_NODE **stree, int keep_c,
                    int keep_s, int *status) {
  const double tol = h->eps + kGrow;
  AG_MMBOX *cb = ag_box(h->crv);
  if (!h->srf->box && ag_srf_box(h->srf) < 0) {
    *status = 1;
    return;
  }
  // This exit comes before the trees are touched, so the caller's holders stay as they were. A
  // curve without a box skips the test and is descended.
  if (cb && h->srf->box && ag_box_box_dist2(cb, h->srf->box, 3) >= tol * tol) return;
  AG_SCV_NODE *cr = ctree && *ctree ? *ctree : ag_scv_node_new(h->crv);
  AG_SPA_NODE *sr = stree && *stree ? *stree : ag_spa_node_bld(h->srf);
  if (cr && sr) {
    // A tree handed in from an earlier run may carry old counts, so the roots start again from
    // zero.
    cr->uses = 0;
    sr->uses = 0;
    ag_csxd_subdiv_pair(cr, sr, keep_c, keep_s, h, status);
  } else {
    *status = 1;
  }
  // A tree survives only with both the keep flag and a holder to put it in. Otherwise it is freed
  // here, even if the caller supplied it, and the holder is cleared so that it does not point at
  // freed memory.
  if (keep_c && ctree) {
    *ctree = cr;
  } else {
    if (ctree) *ctree = nullptr;
    ag_scv_node_free(&cr, 3);
  }
  if (keep_s && stree) {
    *stree = sr;
  } else {
    if (stree) *stree = nullptr;
    ag_spa_tree_free(&sr);
  }
}

/* ------------------------------------------------------------------------
 * One leaf pair
 * ------------------------------------------------------------------------ */
void ag_csxd_leaf(AG_SCV_NODE *cn, AG_SPA_NODE *sn, AG_SURFACE *srf, AG_CSX_LEAF *leaf,
                  int *status) {
  const double tol = leaf->eps + kGrow;
  ag_csx_stats.leaves++;
  // Taken before the span record is made. Together with fresh_s it tells whether the boxes may
  // have been tightened, which makes a second distance test worthwhile.
  const bool fresh_c = cn->piece->count != 0;
  leaf->span = ag_ply_dat_of_span(cn, 3);
  if (!leaf->span) {
    *status = 1;
    return;
  }
  // The last member asks for tightening only while the node is not yet tight. The same patch can
  // meet many spans, and sn->tight stops the work being repeated.
  AG_SRF_SPAN_REC rec = {sn->region->node, sn->box, sn->tight ? 0 : 1};
  int st = 0;
  const int fresh_s = ag_bsrep_from_node(&rec, srf, &leaf->patch, &st);
  if (!leaf->patch) {
    *status = st ? st : 1;
    ag_ply_dat_free(&leaf->span);
    return;
  }
  if (fresh_s) sn->tight = 1;
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  if ((fresh_c || fresh_s) && ag_box_box_dist2(cn->box, sn->box, 3) > tol * tol) {
    // the tightened boxes are apart
  } else if (!ag_line_patch_hull(bs, patch, tol)) {
    ag_csx_stats.hull_rejects++;
  } else {
    ag_csxd_leaf_solve(leaf, status);
  }
  // Span and patch records end here on the solved and the rejected path alike, while leaf->ring
  // stays for the caller to take.
  ag_ply_dat_free(&leaf->span);
  ag_bsrep_free(&leaf->patch);
}

void ag_csxd_patch_side_x(AG_CSX_LEAF *leaf, int side, AG_CCXD **crossings, int *status) {
  *crossings = nullptr;
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  // The domain is ordered umin, vmin, umax, vmax. For u in 0..2 and v in 0..5, d is {0, 0, 2, 5}
  // and side 1 is the iso-curve u = 2.
  double d[4];
  if (!patch || !bs || ag_srf_domain(patch, d) < 0) {
    *status = 1;
    return;
  }
  AG_SPLINE *iso = side == 0   ? ag_srf_iso_bs_v(d[1], patch, nullptr)
                   : side == 1 ? ag_srf_iso_bs_u(d[2], patch, nullptr)
                   : side == 2 ? ag_srf_iso_bs_v(d[3], patch, nullptr)
                               : ag_srf_iso_bs_u(d[0], patch, nullptr);
  if (!iso) {
    *status = 1;
    return;
  }
  const AG_MMBOX *ib = ag_bs_box_calc(iso), *sb = ag_bs_box_calc(bs);
  bool run = ib && sb && ag_box_box_dist2(ib, sb, 3) <= leaf->eps * leaf->eps;
  if (run) {
    double diag = 0.0;
    for (int k = 0; k < 3; k++) diag += (ib->max[k] - ib->min[k]) * (ib->max[k] - ib->min[k]);
    // diag is a squared length, so a side whose box diagonal is under 1e-3 is treated as collapsed
    // and skipped: 0.0005 gives 2.5e-7. The hull test then drops sides that a straight span's line
    // clearly misses.
    run = diag >= 1e-6 && ag_line_edge_hull(bs, iso, leaf->eps);
  }
  if (run) {
    // The two-piece solver prunes the capsule trees it grows, so each side
    // gets a record of the span of its own.
    AG_PLY_DAT *rec = ag_ply_dat_new(3), *own = ag_ply_dat_new(3);
    if (rec && own) {
      iso->node = iso->node0;
      rec->bez = ag_bs_bez_span(iso, nullptr);
      own->bez = ag_bs_copy_bez(bs, nullptr);
    }
    if (!rec || !own || !rec->bez || !own->bez) {
      *status = 1;
    } else {
      rec->bez->ctype = own->bez->ctype = AG_BEZIER;
      rec->bez->node = rec->bez->node0;
      own->bez->node = own->bez->node0;
      // The span goes in first and the side second, so a crossing's s is the span parameter and t
      // the side parameter, which is how ag_csxd_side_pts reads them.
      AG_PLY2_PAIR pair = {leaf->eps, own, rec, nullptr};
      int st = 0;
      ag_ply2_x(&pair, &st);
      if (st) *status = 1;
      *crossings = pair.ring;
    }
    ag_ply_dat_free(&rec);
    ag_ply_dat_free(&own);
  }
  ag_db_bs(&iso);
}

void ag_csxd_leaf_solve(AG_CSX_LEAF *leaf, int *status) {
  // The four rings belong to this function and are freed at its end on success and failure alike;
  // the assembler only reads them.
  AG_CCXD *cr[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int side = 0; side < 4 && !*status; side++)
    ag_csxd_patch_side_x(leaf, side, &cr[side], status);
  if (!*status) {
    AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
    double td[2], uv[2][2];
    bool have[2] = {false, false};
    if (bs && ag_bs_domain(bs, td) >= 0) {
      // An end lying in the patch's interior crosses no side, so both ends are projected onto the
      // patch separately. An end that cannot be evaluated is passed over, whereas an error from
      // the projection stops the leaf.
      for (int e = 0; e < 2 && !*status; e++) {
        double P[3];
        if (ag_eval1_0(td[e], bs, P) < 0) continue;
        AG_BIPLY_PT out;
        int st = 0;
        if (ag_pt_biply(P, leaf->patch, leaf->eps, &out, &st) && out.found) {
          uv[e][0] = out.uv[0];
          uv[e][1] = out.uv[1];
          have[e] = true;
        }
        if (st) *status = st;
      }
    } else {
      *status = 1;
    }
    if (!*status)
      ag_csxd_leaf_pts(leaf, have[0] ? uv[0] : nullptr, have[1] ? uv[1] : nullptr, cr, 0,
                       status);
  }
  for (AG_CCXD *&c : cr) ag_free_ring(&c);
}

/* ------------------------------------------------------------------------
 * The leaf assembler
 * ------------------------------------------------------------------------ */
static void insert_or_free(AG_CSXD *p, AG_CSX_LEAF *leaf) {
  // Ownership of p ends here: the leaf ring takes it, or it is freed because an equal point was
  // already there. A null p is ignored.
  if (p && !ag_csxd_insert(p, leaf)) ag_mem_free(&p);
}

void ag_csxd_side_pts(AG_CCXD *crossings, int side, AG_CSX_LEAF *leaf) {
  if (!crossings) return;
  double d[4];
  if (ag_srf_domain(ag_bsrep_first(leaf->patch), d) < 0) return;
  AG_CCXD *c = crossings;
  do {
    const double s = c->t;
    // The crossing supplies the span parameter and the parameter along the side; the fixed one
    // comes from the domain. On side 1 with umax 2, a crossing s = 0.4, t = 3 becomes the point
    // (0.4, 2, 3).
    AG_CSXD *p = side == 0   ? ag_bld_csxd_pt2(c->s, s, d[1], leaf)
                 : side == 1 ? ag_bld_csxd_pt2(c->s, d[2], s, leaf)
                 : side == 2 ? ag_bld_csxd_pt2(c->s, s, d[3], leaf)
                             : ag_bld_csxd_pt2(c->s, d[0], s, leaf);
    insert_or_free(p, leaf);
    c = c->next;
  } while (c && c != crossings);
}

void ag_csxd_end_pt(const double *uv, double t, AG_CSX_LEAF *leaf) {
  if (uv) insert_or_free(ag_bld_csxd_pt2(t, uv[0], uv[1], leaf), leaf);
}

/* The closed forms on the patch's analytic type, the points moved into
 * the leaf ring. */
static void leaf_closed_form(AG_CSX_LEAF *leaf, int *status) {
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  AG_CURVE wrap;
  ag_xcc_wrap(&wrap, bs);
  // The closed forms write into a header, so a temporary one is built around the span and patch.
  // It lives only for this call.
  AG_XCS_HEADER *loc = ag_bld_xcsh(&wrap, patch, leaf->eps, nullptr);
  if (!loc) {
    *status = 1;
    return;
  }
  // The candidate arrays have a fixed size tied to AG_XCC_MAX_DEGREE, so the span's degree must
  // stay within that limit.
  double A[8 * AG_XCC_MAX_DEGREE + 2], B[8 * AG_XCC_MAX_DEGREE + 2];
  int nA = 0, nB = 0, f = 0;
  switch (ag_srf_type(patch)) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: ag_xcs_pln(bs, loc, A, &nA, B, &nB, &f); break;
    case AG_SRF_CYLINDER: ag_xcs_cyl(bs, loc, A, &nA, B, &nB, &f); break;
    case AG_SRF_CONE: ag_xcs_cone(bs, loc, A, &nA, B, &nB, &f); break;
    case AG_SRF_SPHERE: ag_xcs_sph(bs, loc, A, &nA, B, &nB, &f); break;
    case AG_SRF_TORUS: ag_xcs_tor(bs, loc, A, &nA, B, &nB, &f); break;
    default: break;
  }
  // Types without a closed form leave both counts at 0 and add nothing. A negative count is passed
  // on as 0.
  if (nA > 0 || nB > 0) ag_xcs_add_cands(bs, loc, nA > 0 ? nA : 0, A, nB > 0 ? nB : 0, B, &f);
  if (f == 1) *status = 1;
  AG_CSXD *ring = loc->csxd0;
  // The points are detached before the header is freed, so that they outlive it. Cutting the
  // circular ring at its last point gives the loop below a null to stop on.
  loc->csxd0 = nullptr;
  if (ring) ring->prev->next = nullptr;
  while (ring) {
    AG_CSXD *n = ring->next;
    // Each point is made a ring of one again, and its codes are reset because ag_csxd_leaf_codes
    // assigns them from the finished leaf ring.
    ring->next = ring->prev = ring;
    ring->from = ring->to = AG_CSX_UNKNOWN;
    insert_or_free(ring, leaf);
    ring = n;
  }
  ag_db_xcsh(&loc);
}

void ag_csxd_leaf_pts(AG_CSX_LEAF *leaf, const double *start_uv, const double *end_uv,
                      AG_CCXD *const *crossings, int closed_form, int *status) {
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  double td[2];
  if (!bs || !patch || ag_bs_domain(bs, td) < 0) {
    *status = 1;
    return;
  }
  // Sides and ends must go in before the solver, because ag_csxd_on_patch judges coincidence from
  // the points already in the ring.
  if (crossings)
    for (int side = 0; side < 4; side++) ag_csxd_side_pts(crossings[side], side, leaf);
  ag_csxd_end_pt(start_uv, td[0], leaf);
  ag_csxd_end_pt(end_uv, td[1], leaf);
  if (closed_form) leaf_closed_form(leaf, status);
  else ag_csxd_leaf_general(leaf, status);
  // Codes depend on each point's neighbours in t, so they wait until the ring is complete, and
  // they are set before the thinning removes points.
  ag_csxd_leaf_codes(leaf);
  ag_csxd_thin(bs, patch, &leaf->ring, leaf->eps);
}

/* ------------------------------------------------------------------------
 * The general leaf solver
 * ------------------------------------------------------------------------ */
void ag_csxd_leaf_general(AG_CSX_LEAF *leaf, int *status) {
  AG_SPLINE *h = ag_ply_dat_hbs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  double td[2];
  if (!h || !patch || ag_bs_domain(h, td) < 0) {
    *status = 1;
    return;
  }
  // The root node covers the whole span and carries one capsule. ag_ssx_tnode_split later divides
  // it on the same hbs form of the curve that is fitted here.
  AG_SSX_TNODE *sn = ag_ssx_tnode_bld(td[0], td[1], 0, nullptr, nullptr, 3);
  int st = sn ? 0 : 1;
  if (sn) {
    const double breaks[2] = {td[0], td[1]};
    ag_ssx_capsule_fit(h, 1, breaks, &sn->capsule, &st);
  }
  AG_PTREE *pn = st ? nullptr : ag_bsrep_tree_root(patch, &st);
  if (st || !pn) {
    *status = 1;
  } else if (ag_patch_dist(sn->capsule, pn->bound) <= leaf->eps) {
    // A span lying on the patch would keep nearly all sub-pairs within eps and drive the splitting
    // to its depth limit. Such a leaf gets three Newton starts on the undivided pair instead.
    int on = ag_csxd_on_patch(leaf, status);
    if (!*status) {
      if (on) ag_csxd_newton3(leaf, sn, pn);
      else ag_csxd_leaf_subdiv(leaf, sn, pn, 0, status);
    }
  }
  ag_ssx_tnode_free(&sn);
  ag_ptree_free(&pn);
}

int ag_csxd_on_patch(AG_CSX_LEAF *leaf, int *status) {
  AG_CSXD *ring = leaf->ring;
  // With fewer than two points there is no stretch to sample, and the span counts as not on the
  // patch.
  if (!ring || ring->next == ring) return 0;
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  if (!bs || !patch) {
    *status = 1;
    return 0;
  }
  // The loop ends at the last point, so the closing link back to the first is not taken for a
  // stretch. Parts of the span before the first and after the last point are not sampled either.
  for (AG_CSXD *p = ring; p->next != ring; p = p->next) {
    AG_CSXD *q = p->next;
    for (int k = 1; k <= 2; k++) {
      // Samples sit at one and two thirds of each gap, with the interpolated u and v as the
      // starting guess. Between t = 0 and t = 0.9 the curve is tried at 0.3 and 0.6.
      const double f = k / 3.0;
      const double t = p->t + f * (q->t - p->t);
      double u = p->uv[0] + f * (q->uv[0] - p->uv[0]);
      double v = p->uv[1] + f * (q->uv[1] - p->uv[1]);
      double P[3], S[3];
      if (ag_eval1_0(t, bs, P) < 0) return 0;
      ag_pt_to_srf_iter(patch, P, &u, &v, 0);
      double Su[3], Sv[3];
      if (ag_eval_srf_d1(u, v, patch, S, Su, Sv) < 0) return 0;
      // The limit is a distance of 2 eps, written squared. One sample beyond it settles the answer
      // as 0.
      if (ag_v_dist2(P, S, 3) > 4.0 * leaf->eps * leaf->eps) return 0;
    }
  }
  return 1;
}

// Returns 0 to drop the pair, 1 to split it, 2 for a near-tangent pair and 3 for a pair flat
// enough to cross cleanly.
int ag_csxd_pair_kind(const AG_SSX_TNODE *sn, const AG_PTREE *pn, double eps) {
  const AG_SSX_CAPSULE *c = sn->capsule;
  const AG_PATCH_BOUND *b = pn->bound;
  if (ag_patch_dist(c, b) > eps) return 0;
  // Pieces under 1e-6 in length or in either patch extent are dropped too, without a Newton start.
  if (c->length < 1e-6 || b->e1 < 1e-6 || b->e2 < 1e-6) return 0;
  const double a = c->sin2max, f = b->f;
  if (a > 0.2 || f > 0.2) return 1;
  const double dn = ag_v_dot(c->axis, b->n, 3);
  // dn is near 0 when the axis runs along the patch, and the threshold widens with the spread of
  // both pieces. For a = f = 0.005 the limit is 0.02: dn = 0.1 gives 0.01, kind 2, while dn = 0.5
  // gives 0.25, kind 3. With a = 0.05 and f = 0.02 the same dn = 0.5 passes the limit of 0.14, but
  // the pair is still too curved and is split.
  if (dn * dn < 2.0 * (a + f)) return 2;
  if (a >= 0.01 || f >= 0.01) return 1;
  return 3;
}

void ag_csxd_leaf_subdiv(AG_CSX_LEAF *leaf, AG_SSX_TNODE *sn, AG_PTREE *pn, int depth,
                         int *status) {
  const int kind = ag_csxd_pair_kind(sn, pn, leaf->eps);
  if (kind == 0) return;
  // A pair that still wants splitting at the depth limit is solved as it stands, with the same
  // starts as a near-tangent one.
  const bool deep = kind == 1 && depth >= AG_CSX_MAX_DEPTH;
  if (kind == 2 || deep) ag_csxd_newton_mid(leaf, sn, pn);
  // A near-tangent pair may hold two crossings close together, of which
  // the middle start finds one: the three starts follow there too.
  if (kind == 3 || kind == 2 || deep) ag_csxd_newton3(leaf, sn, pn);
  if (kind != 1 || deep) return;
  ag_csx_stats.splits++;
  const double L = sn->capsule->length, e1 = pn->bound->e1, e2 = pn->bound->e2;
  // A side votes for itself when it is more than eight times longer than an extent of the other,
  // and a tie splits both. L = 10 with e1 = e2 = 1 gives 2 votes to 0, so only the span is halved;
  // with all three equal to 1 both split, making 2 by 4 pairs.
  const int span_votes = (8.0 * e1 < L) + (8.0 * e2 < L);
  const int patch_votes = (8.0 * L < e1) + (8.0 * L < e2);
  const bool split_span = span_votes >= patch_votes, split_patch = patch_votes >= span_votes;
  int st = 0;
  if (split_span) ag_ssx_tnode_split(sn, ag_ply_dat_hbs(leaf->span), &st);
  if (!st && split_patch) ag_ptree_build(pn, ag_bsrep_first(leaf->patch), &st);
  if (st || (split_span && (!sn->child0 || !sn->child1)) ||
      (split_patch && (!pn->child[0] || !pn->child[1] || !pn->child[2] || !pn->child[3]))) {
    *status = 1;
    return;
  }
  // A side that is not split stands in as its own only piece, so one double loop serves all three
  // cases.
  AG_SSX_TNODE *ss[2] = {sn, nullptr};
  AG_PTREE *ps[4] = {pn, nullptr, nullptr, nullptr};
  int ns = 1, np = 1;
  if (split_span) {
    ss[0] = sn->child0;
    ss[1] = sn->child1;
    ns = 2;
  }
  if (split_patch) {
    for (int k = 0; k < 4; k++) ps[k] = pn->child[k];
    np = 4;
  }
  for (int i = 0; i < ns && !*status; i++)
    for (int j = 0; j < np && !*status; j++)
      ag_csxd_leaf_subdiv(leaf, ss[i], ps[j], depth + 1, status);
}

/* ------------------------------------------------------------------------
 * Newton solves
 * ------------------------------------------------------------------------ */
namespace {

struct NewtonBox {
  AG_CS_SEG_HOLDER seg;
  AG_CS_PATCH_HOLDER patch;
  double tr[2], ur[2], vr[2];  // iteration box
  double ta[2], ua[2], va[2];  // acceptance box
};

void newton_box(const AG_SSX_TNODE *sn, const AG_PTREE *pn, NewtonBox *b) {
  b->seg.t0 = sn->t0;
  b->seg.t1 = sn->t1;
  // The capsule, and likewise the patch bound, are borrowed from the tree nodes, so a NewtonBox
  // must not outlive them.
  b->seg.seg = sn->capsule;
  b->patch.ulo = pn->ulo;
  b->patch.uhi = pn->uhi;
  b->patch.vlo = pn->vlo;
  b->patch.vhi = pn->vhi;
  b->patch.bound = pn->bound;
  const double lo[3] = {sn->t0, pn->ulo, pn->vlo}, hi[3] = {sn->t1, pn->uhi, pn->vhi};
  double *it[3] = {b->tr, b->ur, b->vr}, *ac[3] = {b->ta, b->ua, b->va};
  for (int k = 0; k < 3; k++) {
    it[k][0] = lo[k] - kIterWiden;
    it[k][1] = hi[k] + kIterWiden;
    ac[k][0] = lo[k] - kAcceptWiden;
    ac[k][1] = hi[k] + kAcceptWiden;
  }
}

// Both limits are included, and a NaN counts as outside because its comparisons fail.
bool inside(double x, const double *r) { return x >= r[0] && x <= r[1]; }

/* A converged result inside the acceptance box becomes a leaf point (its
 * parameters held to the leaf's span and patch). */
void accept(AG_CSX_LEAF *leaf, const NewtonBox *b, double t, double u, double v) {
  // The test comes before the clamping, which then only trims the tiny overhang. On a span ending
  // at 1, t = 1 + 5e-10 is accepted and becomes 1, but t = 1 + 1e-6 is refused even though the
  // iteration may pass through it.
  if (!inside(t, b->ta) || !inside(u, b->ua) || !inside(v, b->va)) return;
  double td[2], d[4];
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  if (ag_bs_domain(bs, td) < 0 || ag_srf_domain(patch, d) < 0) return;
  t = ag_clamp(t, td[0], td[1]);
  u = ag_clamp(u, d[0], d[2]);
  v = ag_clamp(v, d[1], d[3]);
  insert_or_free(ag_bld_csxd_pt2(t, u, v, leaf), leaf);
}

/* Newton from (t, u, v): 1 when it converged (results written back). */
int run_newton(AG_CSX_LEAF *leaf, const NewtonBox *b, int second, double *t, double *u,
               double *v) {
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  double S[3];
  ag_csx_stats.newton_runs++;
  const int r = second ? ag_crv_srf_newton2(bs, patch, leaf->eps, kNewtonSteps, b->tr, b->ur,
                                            b->vr, t, u, v, S)
                       : ag_crv_srf_newton(bs, patch, leaf->eps, kNewtonSteps, b->tr, b->ur,
                                           b->vr, t, u, v, S);
  // Any other result counts as not converged, and t, u and v are then not to be relied on.
  return r == 1;
}

/* One start at chord fraction s: the second variant first when asked,
 * then the plain iteration from the start, then from the box's middle. */
void solve_from(AG_CSX_LEAF *leaf, const NewtonBox *b, double s, bool second_first) {
  double t0, u0, v0;
  ag_newton_step_clamp(&b->seg, &b->patch, s, &t0, &u0, &v0);
  double t = t0, u = u0, v = v0;
  if (second_first && run_newton(leaf, b, 1, &t, &u, &v)) {
    accept(leaf, b, t, u, v);
    return;
  }
  // The failed run may have moved t, u and v, so the start is restored.
  t = t0, u = u0, v = v0;
  // Convergence ends the attempt even if accept then refuses the point; the start from the middle
  // is for runs that do not converge.
  if (run_newton(leaf, b, 0, &t, &u, &v)) {
    accept(leaf, b, t, u, v);
    return;
  }
  t = 0.5 * (b->seg.t0 + b->seg.t1);
  u = 0.5 * (b->patch.ulo + b->patch.uhi);
  v = 0.5 * (b->patch.vlo + b->patch.vhi);
  if (run_newton(leaf, b, 0, &t, &u, &v)) accept(leaf, b, t, u, v);
}

}  // namespace

void ag_csxd_newton_mid(AG_CSX_LEAF *leaf, const AG_SSX_TNODE *sn, const AG_PTREE *pn) {
  NewtonBox b;
  newton_box(sn, pn, &b);
  solve_from(leaf, &b, 0.5, false);
}

void ag_csxd_newton3(AG_CSX_LEAF *leaf, const AG_SSX_TNODE *sn, const AG_PTREE *pn) {
  NewtonBox b;
  newton_box(sn, pn, &b);
  // The middle and both ends of the chord are tried so that two nearby crossings can both be
  // reached. Starts that arrive at the same root are harmless, since ag_csxd_insert absorbs the
  // repeat.
  solve_from(leaf, &b, 0.5, true);
  solve_from(leaf, &b, 0.0, false);
  solve_from(leaf, &b, 1.0, false);
}

/* ------------------------------------------------------------------------
 * Leaf side codes
 * ------------------------------------------------------------------------ */
int ag_csxd_same_t_run(AG_CSXD *ring, AG_CSXD *p, AG_CSXD **last) {
  // Each t is compared with that of p, not of its predecessor, so close points cannot chain into a
  // long run. With t = 0, 6e-11 and 1.2e-10 the third point starts a new run.
  AG_CSXD *q = p;
  while (q->next != ring && fabs(q->next->t - p->t) < ag_zero_10) q = q->next;
  *last = q;
  return q->next == ring;
}

void ag_csxd_set_codes(int mode, int code, AG_CSXD *first, AG_CSXD *last) {
  for (AG_CSXD *p = first;; p = p->next) {
    if (mode == 0) p->from = code;
    else p->to = code;
    if (p == last) break;
  }
}

/* The surface point S and unit normal N at (u, v) of the patch: 0, or -1
 * when the evaluation fails (N is zero when it cannot be had). */
static int srf_pt_nrm(AG_SURFACE *patch, double u, double v, double *S, double *N) {
  double Su[3], Sv[3];
  if (ag_eval_srf_d1(u, v, patch, S, Su, Sv) < 0) return -1;
  ag_v_cross(Su, Sv, N);
  // At a collapsed side the derivatives give no normal, so the surface's own normal evaluation is
  // tried next. If that fails too, N is zero and the callers' dot products come out as 0.
  if (!ag_v_unit(N, 3) && ag_eval_srf_nrm(u, v, patch, N) < 0) ag_v_set3(N, 0.0, 0.0, 0.0);
  return 0;
}

/* The code at one end of a run (side 0 before x, 1 after it). */
static int run_end_code(AG_CSX_LEAF *leaf, const AG_CSXD *x, int side) {
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  double td[2], d[4];
  if (ag_bs_domain(bs, td) < 0 || ag_srf_domain(patch, d) < 0) return AG_CSX_IN4;
  // The exact comparison relies on t having been snapped to the span's end when the point was
  // built.
  if (x->at_t_knot && x->t == td[side]) return AG_CSX_SPAN_END;
  if ((x->at_u_knot || x->at_v_knot) && x->parallel) return AG_CSX_IN4;
  // The probe lies 5% of the way from the point to the span's end. On a span 0..1 with x->t = 0.4
  // it is 0.38 before the point and 0.43 after it.
  const double ts = side == 0 ? x->t - 0.05 * (x->t - td[0]) : x->t + 0.05 * (td[1] - x->t);
  double Y[3], F[3], N[3];
  if (ag_eval1_0(ts, bs, Y) < 0) return AG_CSX_IN4;
  double u = x->uv[0], v = x->uv[1];
  const double lo[2] = {d[0], d[1]}, hi[2] = {d[2], d[3]};
  // The projection only has to be precise relative to the step taken, so it gets a fifth of the
  // distance between probe and crossing. If that distance is zero, ag_zero_10 is used.
  const double tol = 0.2 * sqrt(ag_v_dist2(Y, x->C, 3));
  ag_pt_srf_newton_box(patch, Y, &u, &v, lo, hi, F, tol > 0.0 ? tol : ag_zero_10);
  if (srf_pt_nrm(patch, u, v, F, N) < 0) return AG_CSX_IN4;
  double D[3];
  ag_v_sub(Y, F, D, 3);
  const double h = ag_v_dot(D, N, 3);
  // The sign of the height along the normal picks the side; a height of exactly 0, as with a zero
  // normal, gives AG_CSX_IN4.
  return h > 0.0 ? AG_CSX_ABOVE3 : h < 0.0 ? AG_CSX_BELOW3 : AG_CSX_IN4;
}

/* The code of the stretch between the runs ending at p and starting at q. */
static int between_code(AG_CSX_LEAF *leaf, const AG_CSXD *p, const AG_CSXD *q) {
  AG_SPLINE *bs = ag_ply_dat_bs(leaf->span);
  AG_SURFACE *patch = ag_bsrep_first(leaf->patch);
  double d[4];
  if (ag_srf_domain(patch, d) < 0) return AG_CSX_WITHIN;
  const double tm = 0.5 * (p->t + q->t);
  double u = 0.5 * (p->uv[0] + q->uv[0]), v = 0.5 * (p->uv[1] + q->uv[1]);
  double P[3], F[3], N[3];
  if (ag_eval1_0(tm, bs, P) < 0) return AG_CSX_WITHIN;
  const double lo[2] = {d[0], d[1]}, hi[2] = {d[2], d[3]};
  // The foot point is found to a tenth of eps, finer than the eps test that follows, so its error
  // hardly affects the verdict.
  ag_pt_srf_newton_box(patch, P, &u, &v, lo, hi, F, 0.1 * leaf->eps);
  if (srf_pt_nrm(patch, u, v, F, N) < 0) return AG_CSX_WITHIN;
  // Closeness is tested before the sign, because within eps the side of the surface means nothing.
  if (ag_v_dist2(P, F, 3) <= leaf->eps * leaf->eps) return AG_CSX_WITHIN;
  double D[3];
  ag_v_sub(P, F, D, 3);
  return ag_v_dot(D, N, 3) < 0.0 ? AG_CSX_BELOW : AG_CSX_ABOVE;
}

void ag_csxd_leaf_codes(AG_CSX_LEAF *leaf) {
  AG_CSXD *ring = leaf->ring;
  if (!ring) return;
  AG_CSXD *first = ring, *last;
  ag_csxd_same_t_run(ring, first, &last);
  // Points sharing one t form a run and get the same codes. For runs A, B, C the first call sets
  // A's from, the loop sets A's to and B's from to one code and B's to and C's from to the next,
  // and the last call sets C's to. Neighbouring runs therefore agree on the stretch between them.
  ag_csxd_set_codes(0, run_end_code(leaf, first, 0), first, last);
  while (last->next != ring) {
    AG_CSXD *qf = last->next, *ql;
    ag_csxd_same_t_run(ring, qf, &ql);
    const int c = between_code(leaf, last, qf);
    ag_csxd_set_codes(1, c, first, last);
    ag_csxd_set_codes(0, c, qf, ql);
    first = qf;
    last = ql;
  }
  ag_csxd_set_codes(1, run_end_code(leaf, last, 1), first, last);
}
