/* ag_ssx_step4.cpp: the fourth step of the surface/surface engine: every
 * leaf pair is resolved by its ends or split in two (one patch along u or
 * v), its ends shared between the halves, new ends and contact points made
 * where the intersection crosses the split line, and the halves resolved
 * in turn; then the loose ends are linked up and the chains joined across
 * seams. */
#include <math.h>

#include "ag/ag.h"
#include "ag_bsrep.h"
#include "ag_ply_dat.h"
#include "ag_sbx_grid.h"
#include "ag_ssx_xcache.h"
#include "../intersect/ag_xcs_sub.h"

/* A contact point within this many distance tolerances of a reference
 * point is that point. */
#define AG_SSX_CONTACT_SAME 10.0

// The bound is twice the largest of the four mu and mv values, plus one level when either surface
// is rational in u or v. If ag_srf_has_prop holds for either surface, 5 replaces that largest
// value, even a greater one. For example, a largest value of 4 with one rational surface gives 2 *
// 4 + 1 = 9, so the recursion still works at depth 9 and gives up at 10.
int ag_ssx_max_depth(const AG_SURFACE *A, const AG_SURFACE *B) {
  int g = A->mu;
  if (A->mv > g) g = A->mv;
  if (B->mu > g) g = B->mu;
  if (B->mv > g) g = B->mv;
  if (ag_srf_has_prop(A) || ag_srf_has_prop(B)) g = 5;
  return 2 * g + ((A->ratu || A->ratv || B->ratu || B->ratv) ? 1 : 0);
}

/* ------------------------------------------------------------------------
 * Splits
 * ------------------------------------------------------------------------ */
/* A new cached one-span surface holding a copy of src; null without
 * memory. */
static AG_SURFACE *ag_ssx_patch_copy(AG_SURFACE *src) {
  AG_SURFACE *s = ag_get_bibez(src->mu, src->mv, src->ratu, src->ratv, src->dim);
  if (!s) return nullptr;
  // A failed copy gives the new surface back, so the caller owns either a complete copy or
  // nothing.
  if (!ag_srf_copy(src, s)) {
    ag_ret_bibez(&s);
    return nullptr;
  }
  return s;
}

// Cuts the patch of A (which 0) or B (which 1) at t into two new patches owned by lower and upper.
// The parent's patch is left as it was, because the cutting is done on copies.
void ag_ssx_patch_split(int which, int dir, double t, AG_SSX_PATCH *A, AG_SSX_PATCH *B,
                        AG_SSX_PATCH *lower, AG_SSX_PATCH *upper, int *status) {
  AG_SSX_PATCH *P = which ? B : A;
  AG_SNODE *n = P->node;
  AG_SURFACE *S = P->srf;
  // The grid helpers number the directions the other way round from dir: 1 is u and 0 is v.
  const int along = dir == 0 ? 1 : 0;
  double r[4];
  ag_ssx_patch_rect(P->patch, r);
  const double lo = ag_sbx_knot(n, along), hi = ag_sbx_hi(n, along);
  // Inside the span and, after earlier splits, inside the patch itself.
  if (!(lo + AG_SSX_PAR_TOL < t && t <= hi - AG_SSX_PAR_TOL) ||
      !(r[2 * dir] + AG_SSX_PAR_TOL < t && t <= r[2 * dir + 1] - AG_SSX_PAR_TOL)) {
    ag_error_hook(AG_SSX_ERR_SPLIT, 1, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
    // Callers go by status alone, so it must end up nonzero even when the hook leaves it at zero.
    if (!*status) *status = AG_SSX_ERR_SPLIT;
    return;
  }
  // Both halves keep the parent's span node. The node therefore describes the whole span at any
  // depth, and only the patch rectangle tells how far a half reaches.
  ag_ssx_patch_init(S, n, lower);
  ag_ssx_patch_init(S, n, upper);
  AG_SURFACE **lo_s = &lower->patch, **up_s = &upper->patch;
  if (S->ratu || S->ratv) {
    if (!P->hpatch) {
      // The homogeneous form is made once and kept in the parent, so a later split of the same
      // patch finds it ready.
      if (!(P->hpatch = ag_ssx_patch_copy(P->patch))) {
        *status = AG_SSX_NO_MEMORY;
        return;
      }
      ag_srf_to_homog(P->hpatch);
    }
    lo_s = &lower->hpatch;
    up_s = &upper->hpatch;
  }
  // Bezier subdivision takes linear combinations of control points, which holds for a rational
  // patch only in homogeneous form. Such a patch is cut there and projected back afterwards.
  AG_SURFACE *src = (S->ratu || S->ratv) ? P->hpatch : P->patch;
  *up_s = ag_ssx_patch_copy(src);
  *lo_s = ag_ssx_patch_copy(src);
  if (!*up_s || !*lo_s) {
    ag_ssx_patch_free(lower);
    ag_ssx_patch_free(upper);
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  // The copy in up_s is cut in place and keeps the part above t, while lo_s receives the part
  // below.
  if (dir == 0) ag_srf_bez_split_u(*up_s, t, *lo_s);
  else ag_srf_bez_split_v(*up_s, t, *lo_s);
  if (S->ratu || S->ratv) {
    // Each half keeps its homogeneous form as well, so cutting it again needs no new conversion.
    lower->patch = ag_ssx_patch_copy(lower->hpatch);
    upper->patch = ag_ssx_patch_copy(upper->hpatch);
    if (!lower->patch || !upper->patch) {
      ag_ssx_patch_free(lower);
      ag_ssx_patch_free(upper);
      *status = AG_SSX_NO_MEMORY;
      return;
    }
    ag_srf_to_nonhomog(lower->patch);
    ag_srf_to_nonhomog(upper->patch);
  }
  lower->patch->stype = upper->patch->stype = AG_BEZIER;
  if (ag_srf_box(lower->patch) != 0 || ag_srf_box(upper->patch) != 0) {
    ag_ssx_patch_free(lower);
    ag_ssx_patch_free(upper);
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  lower->split = 1;
  lower->split_dir = dir;
}

// Empties ring into the two halves by each end's parameter on the split surface. With t = 0.5, an
// end at 0.3 goes to lower and one at 0.7 to upper. One within AG_SSX_PAR_TOL of 0.5 goes to lower
// with a copy in upper, since the curve through it may continue in either half.
void ag_ssx_ends_split(int which, int dir, double t, AG_SSX_END **ring, AG_SSX_END **lower,
                       AG_SSX_END **upper, int *status) {
  *lower = *upper = nullptr;
  if (!*ring) return;
  if (which < 0 || which > 1 || dir < 0 || dir > 1) {
    ag_error_hook(AG_SSX_ERR_ENDS_SPLIT, which < 0 || which > 1 ? 1 : 2, AG_ERR_CATEGORY,
                  AG_ERR_SEVERE, status);
    if (!*status) *status = AG_SSX_ERR_ENDS_SPLIT;
    return;
  }
  while (*ring) {
    AG_SSX_END *e = *ring;
    ag_sbx_ring_cut(ring, e, e);
    const double x = ag_ssx_end_param(0, dir, which, e);
    if (x < t - AG_SSX_PAR_TOL) {
      ag_sbx_ring_add(lower, e);
    } else if (x > t + AG_SSX_PAR_TOL) {
      ag_sbx_ring_add(upper, e);
    } else {
      // The end is filed before it is copied, so if the copy fails it is still held by a ring the
      // caller can release.
      ag_sbx_ring_add(lower, e);
      AG_SSX_END *c = ag_ssx_end_copy(e);
      if (!c) {
        *status = AG_SSX_NO_MEMORY;
        return;
      }
      ag_sbx_ring_add(upper, c);
    }
  }
}

/* Tries the seed (uvA, uvB) as a tangential contact point of the pair. */
static void ag_ssx_seed_contact(AG_SSX_WORK *work, AG_XSS_HEADER *xh, AG_SBX_PAIR *pair,
                                const double *uvA, const double *uvB, int *counter, int *status) {
  AG_SSX_PT *ring = nullptr;
  if (ag_ssx_contact_add(work->srfA, work->srfB, uvA, uvB, &ring, counter) && ring) {
    // A touching point met again (its Newton lands anywhere in a small
    // neighbourhood of a double root) is not a new one: nothing when a
    // reference point lies there already.
    int known = 0;
    const AG_XSS_REFPT *r = xh->refpt0;
    if (r) do {
        // Only the points on surface A are compared, in space, and the walk stops at the first
        // reference point that is near enough.
        known = ag_v_dist(r->Va, ring->P, 3) < AG_SSX_CONTACT_SAME * AG_XSS_TOL;
        r = r->next;
      } while (!known && r && r != xh->refpt0);
    if (!known)
      ag_ssx_contact_add_to_pair(ring, pair, work, xh, fmax(work->ftol, AG_XSS_TOL), status);
  }
  // Filing stores copies of the point in the pairs, so the ring found here is released whether or
  // not it was used.
  ag_db_sbx_ring(&ring);
}

// Intersects the split line, taken as a curve, with the patch that was not split. Each new
// crossing gives one end to each half under a shared id. Crossings, and then seeds from inside
// each half, are also tried as tangential contact points.
void ag_ssx_split_line_ends(AG_SSX_WORK *work, AG_XSS_HEADER *xh, int which, int dir, double t,
                            AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_PATCH *lower,
                            AG_SSX_PATCH *upper, AG_SSX_END **lo_ends, AG_SSX_END **up_ends,
                            AG_SBX_PAIR *pair, int *counter, double tol, int *status) {
  AG_SSX_PATCH *O = which ? A : B;
  AG_SURFACE *S = which ? work->srfB : work->srfA;
  // The split line: the lower half's side at the high end of the split.
  AG_SPLINE *iso = dir == 0 ? ag_srf_edge_bez0(1, lower->patch, nullptr)
                            : ag_srf_edge_bez1(1, lower->patch, nullptr);
  AG_SPLINE *bez = iso ? ag_bs_copy_bez(iso, nullptr) : nullptr;
  ag_db_bs(&iso);
  AG_PLY_DAT *line = bez ? ag_ply_dat_new(S->dim) : nullptr;
  AG_BSREP *rec = line ? ag_bsrep_new() : nullptr;
  AG_SURFACE *ocopy = rec ? ag_ssx_patch_copy(O->patch) : nullptr;
  if (!ocopy) {
    if (!line && bez) ag_ret_bez(&bez);
    ag_ply_dat_free(&line);
    ag_bsrep_free(&rec);
    *status = AG_SSX_NO_MEMORY;
    return;
  }
  bez->ctype = AG_BEZIER;
  bez->node = bez->node0;
  // The special curve type serves only while the leaf solver runs; the curve is set back to
  // AG_BEZIER straight after.
  const int hint = ag_ssx_edge_ctype(bez, ag_srf_type(S), dir == 0 ? 1 : 2);
  if (hint) bez->ctype = hint;
  if (bez->rat < 0) line->hbez = bez;
  else line->bez = bez;
  ocopy->stype = AG_BEZIER;
  rec->first = ocopy;
  AG_SPLINE *lbs = ag_ply_dat_bs(line);
  const double t0 = *lbs->node0->t, t1 = *lbs->noden->t;
  AG_CSX_LEAF leaf = {tol + AG_XSS_TOL, line, rec, nullptr};
  // The leaf solver without the thinning of the side-edge path: that merges
  // two crossings of a small loop whose chord stays near the other patch,
  // and every crossing here is wanted (repeats are screened below).
  if (ag_ssx_simple_case(lbs, ocopy)) {
    AG_CCXD *cr[4] = {nullptr, nullptr, nullptr, nullptr};
    ag_csxd_leaf_pts(&leaf, nullptr, nullptr, cr, 1, status);
  } else {
    ag_csxd_leaf_general(&leaf, status);
    ag_csxd_leaf_codes(&leaf);
  }
  bez->ctype = AG_BEZIER;
  double orr[4];
  ag_ssx_patch_rect(O->patch, orr);
  AG_CSXD *x = leaf.ring;
  if (x && !*status) do {
      x->dist = ag_v_dist(x->C, x->S, 3);
      // The split fixes one parameter and the crossing supplies the other: a u split at t = 0.5
      // crossed at x->t = 0.2 gives (0.5, 0.2).
      double uvS[2] = {dir == 0 ? t : x->t, dir == 0 ? x->t : t};
      const double *uvA = which ? x->uv : uvS, *uvB = which ? uvS : x->uv;
      // The distances start far above every limit tested below, so a lookup that finds nothing
      // counts as nothing near.
      double d1 = 100.0 * AG_XSS_TOL, d2 = d1, d3 = d1, d;
      if (ag_ssx_contact_near(pair->contacts, x, &d)) d1 = d;
      if (ag_ssx_end_at_xing(*lo_ends, x, &d)) d2 = d;
      if (ag_ssx_end_at_xing(*up_ends, x, &d)) d3 = d;
      const double m = AG_SSX_PAR_TOL;
      // A crossing counts only if the gap is really closed and no contact point or end stands
      // there already. It must also keep clear of the line's two ends and the other patch's
      // border: those are span sides or earlier split lines, with crossings of their own.
      const int ok = fabs(x->dist) < 0.1 * AG_XSS_TOL && d1 > 10.0 * AG_XSS_TOL &&
                     d2 > AG_XSS_TOL && d3 > AG_XSS_TOL && fabs(x->t - t0) > m &&
                     fabs(x->t - t1) > m && fabs(x->uv[0] - orr[0]) > m &&
                     fabs(x->uv[0] - orr[1]) > m && fabs(x->uv[1] - orr[2]) > m &&
                     fabs(x->uv[1] - orr[3]) > m;
      if (ok) {
        int fa[4], fb[4];
        // No end is made at a pole of either surface, but the point is still tried as a contact
        // below.
        if (!ag_srf_pole_sides(work->srfA, uvA, fa) && !ag_srf_pole_sides(work->srfB, uvB, fb)) {
          // Both ends carry the same id, which marks them as one point seen from two halves. The
          // counter moves on only once an end exists, so a failed attempt uses up no number.
          const int id = *counter + 1;
          for (int h = 0; h < 2 && !*status; h++) {
            // The line is the lower half's high side (1 for u, 2 for v) and the upper half's low
            // side (3 for u, 0 for v).
            const int side = h == 0 ? (dir == 0 ? 1 : 2) : (dir == 0 ? 3 : 0);
            AG_SSX_END *e = ag_ssx_end_make(work->srfA, work->srfB, A->node, B->node, !which, side,
                                            x, uvA, uvB, pair, id, status);
            if (e) {
              // The split line lies inside the span: the code is read there,
              // not on the span's own side.
              e->code = ag_ssx_end_code_uv(work->srfA, work->srfB, !which, side, uvS, x);
              *counter = id;
              ag_sbx_ring_add(h == 0 ? lo_ends : up_ends, e);
            }
          }
        }
        if (!*status) ag_ssx_seed_contact(work, xh, pair, uvA, uvB, counter, status);
      }
      x = x->next;
    } while (x && x != leaf.ring && !*status);
  // A contact point inside a half need not touch the split line, so each half is also searched
  // against the other patch.
  for (int h = 0; h < 2 && !*status; h++) {
    AG_SSX_PATCH *half = h ? upper : lower;
    AG_SURFACE *pa = which ? O->patch : half->patch, *pb = which ? half->patch : O->patch;
    double *buf = (double *)ag_mem_zalloc(4 * AG_SSX_SEED_MAX * sizeof(double));
    if (!buf) {
      *status = AG_SSX_NO_MEMORY;
      break;
    }
    // One buffer serves as four arrays of AG_SSX_SEED_MAX entries each: u and v on A, then u and v
    // on B.
    double *uA = buf, *vA = buf + AG_SSX_SEED_MAX, *uB = buf + 2 * AG_SSX_SEED_MAX,
           *vB = buf + 3 * AG_SSX_SEED_MAX;
    const int n = ag_ssx_plane_seeds(pa, pb, uA, vA, uB, vB, status);
    for (int k = 0; k < n && !*status; k++) {
      const double a[2] = {uA[k], vA[k]}, b[2] = {uB[k], vB[k]};
      ag_ssx_seed_contact(work, xh, pair, a, b, counter, status);
    }
    ag_mem_free(&buf);
  }
  ag_csxd_free_ring(&leaf.ring);
  ag_ply_dat_free(&line);
  ag_bsrep_free(&rec);
}

/* ------------------------------------------------------------------------
 * The recursion
 * ------------------------------------------------------------------------ */
/* Frees a ring of ends. */
static void ag_ssx_ends_free(AG_SSX_END **ring) {
  while (*ring) {
    AG_SSX_END *e = *ring;
    ag_sbx_ring_cut(ring, e, e);
    ag_mem_free(&e);
  }
}

// Resolves a patch pair or splits it and recurses on both halves. The code is 0 when settled, 1
// when some half was not, 2 when no split could be chosen and 6 when the depth limit was passed.
// With 2 or 6 the ends stay in ring for the caller to deal with.
void ag_ssx_patch_recurse(int depth, int maxd, AG_SSX_WORK *work, AG_XSS_HEADER *xh,
                          AG_SSX_PATCH *A, AG_SSX_PATCH *B, AG_SSX_END **ring, double tol,
                          AG_SSX_PT **contacts, AG_XSS_PSEG **psegs, AG_SBX_PAIR *pair,
                          int *counter, int *code, int *status) {
  (void)contacts;
  const int d = depth + 1;
  if (d > maxd || d > AG_SSX_DEPTH_MAX) {
    *code = 6;
    return;
  }
  *code = 0;
  ag_ssx_stats.levels++;
  if (ag_ssx_pair_resolve(d, maxd, work, A, B, ring, tol, pair, psegs, counter, status) ||
      *status)
    return;
  int which = 0, dir = 0;
  double t = 0.0;
  const int k = ag_ssx_split_choose(A, B, pair, ring, &which, &dir, &t, status);
  if (*status) return;
  if (k == 0) {
    *code = 2;
    return;
  }
  if (k == 2) ag_ssx_stats.contact_splits++;
  // A split made for a contact point (k of 2) grants its halves one more level, so it does not use
  // up the depth meant for ordinary splitting. AG_SSX_DEPTH_MAX still caps the whole.
  const int child_max = k == 2 ? maxd + 1 : maxd;
  AG_SSX_PATCH lower, upper;
  ag_ssx_patch_init(nullptr, nullptr, &lower);
  ag_ssx_patch_init(nullptr, nullptr, &upper);
  ag_ssx_patch_split(which, dir, t, A, B, &lower, &upper, status);
  // Nothing has been taken from ring yet, so the ends are still the caller's.
  if (*status) return;
  AG_SSX_END *le = nullptr, *ue = nullptr;
  ag_ssx_ends_split(which, dir, t, ring, &le, &ue, status);
  if (!*status)
    ag_ssx_split_line_ends(work, xh, which, dir, t, A, B, &lower, &upper, &le, &ue, pair, counter,
                           tol, status);
  int c[2] = {0, 0};
  for (int h = 0; h < 2 && !*status; h++) {
    AG_SSX_PATCH *half = h ? &upper : &lower;
    ag_ssx_patch_recurse(d, child_max, work, xh, which ? A : half, which ? half : B,
                         h ? &ue : &le, tol, contacts, psegs, pair, counter, &c[h], status);
  }
  if (*status) {
    // Everything still held here goes where the driver's release finds it.
    ag_sbx_ring_add(&work->ends, le);
    ag_sbx_ring_add(&work->ends, ue);
    ag_ssx_patch_free(&lower);
    ag_ssx_patch_free(&upper);
    return;
  }
  for (int h = 0; h < 2; h++) {
    AG_SSX_END **l = h ? &ue : &le;
    // The ends of an unsettled half are kept in work->ends for the linking after all pairs are
    // done. A half that returned 1 has already emptied its ring by splitting it, so in practice
    // this collects from codes 2 and 6.
    if (c[h] != 0 && *l) {
      ag_sbx_ring_add(&work->ends, *l);
      *l = nullptr;
    }
  }
  *code = c[0] == 0 && c[1] == 0 ? 0 : 1;
  ag_ssx_patch_free(&lower);
  ag_ssx_patch_free(&upper);
  // Only the ends of settled halves are left here, and they are no longer needed.
  ag_ssx_ends_free(&le);
  ag_ssx_ends_free(&ue);
}

// Running totals that start at zero: levels entered within the depth limit, and splits made for
// contact points.
AG_SSX_STATS ag_ssx_stats;

void ag_ssx_step4(AG_SSX_WORK *work, AG_XSS_HEADER *xh, double tol, int *counter, int *status) {
  if (!work || !xh || !status || *status) return;
  const int D = ag_ssx_max_depth(work->srfA, work->srfB);
  for (AG_SBX_NODE *L = ag_sbx_first_leaf(work->treeA); L; L = ag_sbx_next_leaf(L)) {
    for (AG_SBX_LINK *link = L->links; link; link = link->next) {
      // A false tick stops the whole step with status -1; pieces already found stay in the header.
      if (!ag_tick(AG_SSX_STEP4_TICK)) {
        *status = -1;
        return;
      }
      AG_SBX_NODE *M = link->partner;
      if (!M || !L->patch || !M->patch) continue;
      AG_SBX_PAIR *pair = ag_sbx_pair_find(work, L->corner, M->corner, nullptr);
      if (!pair) {
        *status = AG_SSX_NO_MEMORY;
        return;
      }
      AG_SSX_PATCH A, B;
      ag_ssx_patch_init(work->srfA, L->corner, &A);
      ag_ssx_patch_init(work->srfB, M->corner, &B);
      // These patches are borrowed from the leaves, not copied.
      A.patch = ag_bsrep_first(L->patch);
      B.patch = ag_bsrep_first(M->patch);
      if (!A.patch || !B.patch || ag_srf_box(A.patch) != 0 || ag_srf_box(B.patch) != 0) {
        *status = AG_SSX_NO_MEMORY;
        return;
      }
      int code = 0;
      ag_ssx_patch_recurse(0, D, work, xh, &A, &B, &pair->ends, tol, &pair->contacts, &xh->pseg0,
                           pair, counter, &code, status);
      // Clearing the borrowed pointers first keeps ag_ssx_patch_free from releasing the leaves'
      // own patches; a homogeneous copy made during splitting is still left for it to free.
      A.patch = B.patch = nullptr;
      ag_ssx_patch_free(&A);
      ag_ssx_patch_free(&B);
      if (*status) return;
    }
  }
  // Linking waits until every pair is done, since loose ends of different pairs may belong
  // together. Joining comes last because it works on the finished chains.
  ag_ssx_link_loose_ends(work, xh, status);
  if (!*status) ag_ssx_psegs_join(work, xh, status);
}
