/* ag_prj_crv_srf.cpp: a 3D spline lying on a surface pulled back into the
 * surface's (u, v) plane patch by patch.  The spline is cut where it
 * crosses the sides of the surface's Bezier patches (each side's crossings
 * are found once and shared with the neighbour across it), each piece is
 * fitted as a 2D cubic on its patch, and the pieces are joined; across a
 * periodic seam the pieces are moved by whole periods so that the result
 * stays continuous.  A plane takes the exact affine mapping. */
#include <math.h>
#include <string.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_prj.h"
#include "ag_bs_wrap.h"
#include "ag_o_ring.h"

namespace {

// Below this gap two curve parameters, or two surface parameters, count as equal.
const double kParTol = 1e-10;
// Serves as a floor under the caller's tolerance in the side intersections and inversions, and as
// the largest (u, v) gap allowed where two pieces meet.
const double kSideTol = 1e-6;
const int kFitDepth = 10;

// A patch's parameter rectangle, copied out of the shared knots.
struct Corners {
  double ul, uh, vl, vh;
};

// Reads unext and vnext without a test: ag_prj_patch_grid makes a patch only on a node that has
// both.
Corners corners_of(const AG_PRJ_PATCH *p) {
  Corners c;
  c.ul = *p->snode->u;
  c.uh = *p->snode->unext->u;
  c.vl = *p->snode->v;
  c.vh = *p->snode->vnext->v;
  return c;
}

// The rectangle is closed and widened by kParTol, so a point on a common side is held by both
// neighbours. Callers that test two patches in turn therefore favour the first.
bool holds(const AG_PRJ_PATCH *p, double u, double v) {
  const Corners c = corners_of(p);
  return u >= c.ul - kParTol && u <= c.uh + kParTol && v >= c.vl - kParTol &&
         v <= c.vh + kParTol;
}

/* The neighbour across side s (0 v_lo, 1 u_hi, 2 v_hi, 3 u_lo). */
AG_PRJ_PATCH *across(AG_PRJ_PATCH *p, int s) {
  if (!p) return nullptr;
  switch (s) {
    case 0: return p->vprev;
    case 1: return p->unext;
    case 2: return p->vnext;
    default: return p->uprev;
  }
}

/* The neighbour named by a code +-2 along u (dir 0) or v (dir 1). */
AG_PRJ_PATCH *by_code(AG_PRJ_PATCH *p, int dir, int code) {
  // Only the sign of code matters, so callers may pass 2 or a doubled 1 alike. Code 0 stays on p,
  // and a step off the grid gives null.
  if (!p || code == 0) return p;
  if (dir == 0) return code > 0 ? p->unext : p->uprev;
  return code > 0 ? p->vnext : p->vprev;
}

// Moves f one closer to zero. In ag_prj_patch_step, 3 (on the high side, heading out) becomes 2, 2
// (on the side, no clear heading) becomes 1, and 1 (on the side, heading back in) becomes 0.
int toward_zero(int f) { return f > 0 ? f - 1 : f < 0 ? f + 1 : 0; }

/* 1 when every control point of bs lies within tol of the first. */
bool collapsed(const AG_SPLINE *bs, double tol) {
  const AG_CNODE *a = bs->node0;
  // A spline without control points counts as collapsed, so it is not intersected.
  if (!a || !a->Pw) return true;
  double P0[3], P[3];
  const int w = bs->dim;
  // With rat == -1 the coordinates are stored multiplied by the weight and must be divided before
  // distances mean anything.
  for (int i = 0; i < 3; i++) P0[i] = i < w ? a->Pw[i] / (bs->rat == -1 ? a->Pw[w] : 1.0) : 0;
  for (const AG_CNODE *x = a; x && x->Pw; x = x->next) {
    // noden itself is still compared; the walk ends just past it.
    if (x == bs->noden->next) break;
    for (int i = 0; i < 3; i++) P[i] = i < w ? x->Pw[i] / (bs->rat == -1 ? x->Pw[w] : 1.0) : 0;
    if (ag_v_dist(P, P0, 3) > tol) return false;
  }
  return true;
}

/* The (u, v) of a crossing record on side s of a patch. */
void cross_uv(const AG_PRJ_PATCH *p, int s, const AG_CCXD *x, double *uv) {
  // x->t is the parameter on the side curve: u on sides 0 and 2, v on sides 1 and 3. The other
  // coordinate is taken from the patch corner, so the point lies exactly on the side.
  const Corners c = corners_of(p);
  switch (s) {
    case 0: uv[0] = x->t, uv[1] = c.vl; break;
    case 1: uv[0] = c.uh, uv[1] = x->t; break;
    case 2: uv[0] = x->t, uv[1] = c.vh; break;
    default: uv[0] = c.ul, uv[1] = x->t; break;
  }
}

/* The patch holding the surface span at (u, v). */
AG_PRJ_PATCH *patch_at(AG_SURFACE *srf, AG_PRJ_PATCH *first, const double *uv) {
  // The span search leaves its result in srf->node, so this call moves the surface's cursor. Null
  // comes back when no patch of the grid covers that span.
  ag_find_srf_span(uv[0], uv[1], srf);
  return srf->node ? ag_prj_patch_find(first, srf->node) : nullptr;
}

/* Inverts the curve point at t; the candidate of a and b holding it.  *uv
 * receives its (u, v). */
AG_PRJ_PATCH *holder_of(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *a, AG_PRJ_PATCH *b,
                        double t, double tol, double *uv, int *status) {
  double X[3];
  if (ag_eval1_0(t, bs, X) < 0) return nullptr;
  int st = 0;
  // The inversion tolerance never drops below kSideTol, however small the caller's tol is.
  if (!ag_pt_on_srf_uv2(srf, X, &uv[0], &uv[1], fmax(tol, kSideTol), &st)) {
    if (st && status) *status = st;
    return nullptr;
  }
  // On a side common to both patches, a wins because it is tested first.
  if (holds(a, uv[0], uv[1])) return a;
  if (holds(b, uv[0], uv[1])) return b;
  return nullptr;
}

}  // namespace

/* ------------------------------------------------------------------------
 * The patch cache
 * ------------------------------------------------------------------------ */

AG_PRJ_PATCH *ag_prj_patch_grid(AG_SURFACE *srf) {
  // Walks the node net row by row, makes one patch for each span of nonzero size and links it to
  // its neighbours. The result is the patch at the low corner, from which the others are reached
  // through unext and vnext; the caller frees the grid with ag_prj_patch_grid_free.
  if (!srf || !srf->node0) return nullptr;
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return nullptr;
  std::vector<std::vector<AG_PRJ_PATCH *>> rows;
  bool failed = false;
  for (AG_SNODE *r = srf->node0; r && r->vnext && !failed; r = r->vnext) {
    if (*r->v >= d[3]) break;
    // Repeated knots give spans of zero height, which get no patches. Knots 0, 0, 1, 2 yield two
    // rows, and the links run straight from one to the next.
    if (!(*r->vnext->v > *r->v)) continue;
    std::vector<AG_PRJ_PATCH *> row;
    for (AG_SNODE *x = r; x && x->unext; x = x->unext) {
      if (*x->u >= d[2]) break;
      if (!(*x->unext->u > *x->u) || !x->vnext) continue;
      // Zeroed memory matters here: side_state 0 means the side is not yet intersected, and a null
      // bez means the Bezier form is still to be built.
      AG_PRJ_PATCH *p = (AG_PRJ_PATCH *)ag_mem_zalloc(sizeof(AG_PRJ_PATCH));
      if (!p) {
        failed = true;
        break;
      }
      p->snode = x;
      if (!row.empty()) {
        row.back()->unext = p;
        p->uprev = row.back();
      }
      row.push_back(p);
    }
    if (!row.empty()) {
      // Rows are joined index by index, which is meaningful only when both hold the same number of
      // patches.
      if (!rows.empty() && rows.back().size() == row.size()) {
        for (size_t i = 0; i < row.size(); i++) {
          rows.back()[i]->vnext = row[i];
          row[i]->vprev = rows.back()[i];
        }
      }
      rows.push_back(row);
    }
  }
  // A row cut short by a failed allocation was still pushed above, so this loop reaches its
  // patches too.
  if (failed || rows.empty()) {
    for (auto &row : rows)
      for (AG_PRJ_PATCH *p : row) ag_mem_free(&p);
    return nullptr;
  }
  return rows[0][0];
}

// Mode 0 frees everything and clears *first, mode 1 keeps the patches but drops their Bezier forms
// and side rings, and a higher mode drops the rings alone. The walk goes only toward higher u and
// v, so *first must be the low corner patch.
void ag_prj_patch_grid_free(int mode, AG_PRJ_PATCH **first) {
  if (!first || !*first) return;
  for (AG_PRJ_PATCH *row = *first; row;) {
    // The link is read now because in mode 0 the row's first patch is gone by the end of the inner
    // loop.
    AG_PRJ_PATCH *next_row = row->vnext;
    for (AG_PRJ_PATCH *p = row; p;) {
      AG_PRJ_PATCH *next = p->unext;
      for (int s = 0; s < 4; s++) {
        // State 1 owns its ring and state 2 borrows the neighbour's. Freeing on state 1 alone
        // releases a shared ring once; the borrowed pointer is just cleared, without being
        // followed.
        if (p->side_state[s] == 1) ag_free_ring(&p->side_x[s]);
        p->side_x[s] = nullptr;
        p->side_state[s] = 0;
      }
      if (mode <= 1) {
        if (p->bez) ag_db_srf(&p->bez);
        if (p->bez2) ag_db_srf(&p->bez2);
      }
      if (mode == 0) ag_mem_free(&p);
      p = next;
    }
    row = next_row;
  }
  if (mode == 0) *first = nullptr;
}

// Walks the links from p, first along u and then along v, forward or back as needed. Knots are
// compared by value, so any node of a repeated knot finds the same patch.
AG_PRJ_PATCH *ag_prj_patch_find(AG_PRJ_PATCH *p, AG_SNODE *sn) {
  if (!p || !sn || !sn->u || !sn->v) return nullptr;
  const double u = *sn->u, v = *sn->v;
  while (p && *p->snode->u < u && p->unext && *p->unext->snode->u <= u) p = p->unext;
  while (p && *p->snode->u > u) p = p->uprev;
  while (p && *p->snode->v < v && p->vnext && *p->vnext->snode->v <= v) p = p->vnext;
  while (p && *p->snode->v > v) p = p->vprev;
  if (!p || *p->snode->u > u || *p->snode->v > v) return nullptr;
  const Corners c = corners_of(p);
  // Patches are half open here: a node on the high side belongs to the next patch, and one at the
  // end of the domain has no patch.
  if (u >= c.uh || v >= c.vh) return nullptr;
  return p;
}

int ag_prj_patch_sides(AG_SPLINE *bs, double tol, AG_PRJ_PATCH *p, AG_SURFACE *srf,
                       int *status) {
  if (!bs || !p || !srf) return 1;
  // A nonzero state means the side has been dealt with, even when its ring is empty, so a patch
  // the curve does not cross is not intersected again.
  if (p->bez && p->side_state[0] && p->side_state[1] && p->side_state[2] && p->side_state[3])
    return 0;
  if (!p->bez) {
    // The span to convert is chosen through srf->node, so the cursor is lent to this patch and
    // then put back.
    AG_SNODE *cursor = srf->node;
    srf->node = p->snode;
    int st = 0;
    p->bez = ag_srf_span_bibez(srf, nullptr, &st);
    srf->node = cursor;
    if (!p->bez || st) {
      if (p->bez) ag_db_srf(&p->bez);
      if (status) *status = st ? st : 1;
      return 1;
    }
  }
  // New rings wait here until all the sides have succeeded. A failure then frees them and leaves
  // the patch's states and its neighbours untouched.
  AG_CCXD *made[4] = {nullptr, nullptr, nullptr, nullptr};
  bool fresh[4] = {false, false, false, false};  // sides intersected in this call
  int fail = 0;
  {
    Wrapped wa(bs);
    if (!wa.crv) fail = 1;
    for (int s = 0; s < 4 && !fail; s++) {
      // Either an earlier call did this side or the neighbour across it has lent its ring.
      if (p->side_state[s]) continue;
      fresh[s] = true;
      // Sides 0 and 2 are the constant-v edges and run along u; sides 1 and 3 are the constant-u
      // edges and run along v.
      AG_SPLINE *side = s == 0   ? ag_srf_edge_bez1(0, p->bez, nullptr)
                        : s == 2 ? ag_srf_edge_bez1(1, p->bez, nullptr)
                        : s == 1 ? ag_srf_edge_bez0(1, p->bez, nullptr)
                                 : ag_srf_edge_bez0(0, p->bez, nullptr);
      if (!side) {
        fail = 1;
        break;
      }
      // A side shrunk to a point has no usable curve to intersect. It stays marked fresh, so it
      // ends in state 1 with an empty ring.
      if (collapsed(side, ag_zero_12)) {
        ag_db_bs(&side);
        continue;
      }
      int st = 0;
      {
        // The inner block ends wb's life before the side spline it wraps is freed.
        Wrapped wb(side);
        AG_XCC_HEADER *x =
            wb.crv ? ag_bld_xcch(wa.crv, wb.crv, fmax(tol, kSideTol), nullptr) : nullptr;
        if (!x) {
          st = 1;
        } else {
          ag_xcc_eps(x, &st);
          // The ring is detached before the header is freed, which leaves made[s] as its owner.
          // This happens even on an error status, so the cleanup below can release it.
          made[s] = x->ccxd0;
          x->ccxd0 = nullptr;
          ag_db_xcch(&x);
        }
      }
      ag_db_bs(&side);
      if (st) {
        if (status) *status = st;
        fail = 1;
      }
    }
  }
  if (fail) {
    for (int s = 0; s < 4; s++) ag_free_ring(&made[s]);
    if (status && !*status) *status = 1;
    return 1;
  }
  for (int s = 0; s < 4; s++) {
    if (!fresh[s]) continue;
    p->side_x[s] = made[s];
    p->side_state[s] = 1;
    AG_PRJ_PATCH *nb = across(p, s);
    // Sides are numbered around the patch, so the opposite one is two further on: side 3 (u_lo)
    // meets side (3 + 2) % 4 = 1 (u_hi) of the patch before it.
    const int o = (s + 2) % 4;
    // The neighbour gets the same ring marked as borrowed, unless it already has one of its own.
    if (nb && nb->side_state[o] == 0) {
      nb->side_x[o] = made[s];
      nb->side_state[o] = 2;
    }
  }
  return 0;
}

// Finds the crossing with the smallest curve parameter: from t on, t included, in mode 0, and
// strictly after t otherwise. The outputs are left unset when none is found. The rings must
// already exist through ag_prj_patch_sides, or the patch looks uncrossed.
int ag_prj_side_cross(double t, AG_PRJ_PATCH *p, int mode, double *tx, AG_CCXD **x,
                      int *side) {
  if (!p) return 0;
  int found = 0;
  double best = 0.0;
  for (int s = 0; s < 4; s++) {
    for (AG_CCXD *r = p->side_x[s]; r; r = ag_ring_step(r, p->side_x[s])) {
      const bool ok = mode == 0 ? r->s >= t - kParTol : r->s > t + kParTol;
      // Equal parameters, as at a patch corner, keep the crossing found first, which is the one on
      // the lower side number.
      if (!ok || (found && r->s >= best)) continue;
      found = 1;
      best = r->s;
      if (tx) *tx = r->s;
      if (x) *x = r;
      if (side) *side = s;
    }
  }
  return found;
}

/* ------------------------------------------------------------------------
 * Choosing the patch
 * ------------------------------------------------------------------------ */

AG_PRJ_PATCH *ag_prj_patch_choose(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *a,
                                  AG_PRJ_PATCH *b, double t, double tol, int *corner,
                                  int *status) {
  *corner = 0;
  // A lone candidate is returned untested. With two, the choice rests on where the curve next
  // crosses the sides of each, and on inverting a curve point where that does not decide.
  if (!a || !b) return a ? a : b;
  if (ag_prj_patch_sides(bs, tol, a, srf, status) || ag_prj_patch_sides(bs, tol, b, srf, status))
    return nullptr;
  double ta = 0.0, tb = 0.0, uv[2];
  const int ha = ag_prj_side_cross(t, a, 1, &ta, nullptr, nullptr);
  const int hb = ag_prj_side_cross(t, b, 1, &tb, nullptr, nullptr);
  // Neither patch is crossed after t, so the rest of the curve stays on one side of their borders
  // and its end point tells which patch holds it.
  if (!ha && !hb) {
    double dom[2];
    if (ag_bs_domain(bs, dom) != 0) return nullptr;
    return holder_of(bs, srf, a, b, dom[1], tol, uv, status);
  }
  // Only one patch has a crossing ahead, and that one is taken.
  if (ha != hb) return ha ? a : b;
  // The earlier crossing wins: with ta = 0.4 and tb = 0.3 the result is b.
  if (fabs(ta - tb) > kParTol) return tb <= ta ? b : a;
  // Both are crossed at the same parameter, so the curve point halfway to that crossing is
  // inverted to see which patch it lies in.
  AG_PRJ_PATCH *h = holder_of(bs, srf, a, b, 0.5 * (t + ta), tol, uv, status);
  const bool adj_u = a->unext == b || b->unext == a, adj_v = a->vnext == b || b->vnext == a;
  // When that halfway point lies on the side common to a and b, the curve runs along the border
  // and either patch would do; *corner reports this. uv is read only after h is known, since a
  // failed inversion may leave it unset.
  if (h && (adj_u || adj_v)) {
    const Corners ca = corners_of(a), cb = corners_of(b);
    if (adj_u) {
      const double edge = a->unext == b ? ca.uh : cb.uh;
      if (fabs(uv[0] - edge) <= kParTol) *corner = 1;
    } else {
      const double edge = a->vnext == b ? ca.vh : cb.vh;
      if (fabs(uv[1] - edge) <= kParTol) *corner = 1;
    }
  }
  return h;
}

// Finds the patch the curve enters as it goes on from t, where it is at uv in cur. Position and
// direction are turned into small codes per axis, the codes name candidates, and
// ag_prj_patch_choose settles between them. *amb = 1 with cur returned means undecided; null means
// the point or tangent was unusable.
AG_PRJ_PATCH *ag_prj_patch_step(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *cur, double t,
                                const double *uv, double tol, int *amb, int *status) {
  *amb = 0;
  if (!bs || !srf || !cur) return nullptr;
  const Corners c = corners_of(cur);
  double C00[3], C10[3], C11[3], C01[3];
  ag_eval_srf_pt(c.ul, c.vl, srf, C00);
  ag_eval_srf_pt(c.uh, c.vl, srf, C10);
  ag_eval_srf_pt(c.uh, c.vh, srf, C11);
  ag_eval_srf_pt(c.ul, c.vh, srf, C01);
  double dom[2];
  if (ag_bs_domain(bs, dom) != 0) return nullptr;
  t = ag_clamp(t, dom[0], dom[1]);
  ag_bs_find_node(t, bs);
  if (bs->node && bs->node->t) {
    // A parameter a rounding error away from a knot is moved onto it, so the tangent is taken at
    // the knot itself: 0.49999999999 becomes 0.5 when 0.5 is a knot.
    if (fabs(t - *bs->node->t) <= kParTol) t = *bs->node->t;
    AG_CNODE *nx = bs->node->next;
    if (nx && nx->t && fabs(t - *nx->t) <= kParTol) t = *nx->t;
  }
  double X[3], T[3];
  if (ag_eval1_1(t, bs, X, T) < 0 || !ag_v_unit_tol(T, T, 3, ag_mach_eps10)) return nullptr;
  // The curve's direction in (u, v): the least-squares fit of the tangent
  // on the partials (0 where they are degenerate).
  double S[3], Su[3], Sv[3], duv[2] = {0.0, 0.0};
  const double zero[3] = {0.0, 0.0, 0.0};
  if (ag_eval_srf_d1(uv[0], uv[1], srf, S, Su, Sv) < 0) return nullptr;
  if (!ag_lsq_2dir(T, zero, Su, Sv, duv)) duv[0] = duv[1] = 0.0;
  const double u = uv[0], v = uv[1];
  // Distance in space backs up the parameter tests: near a collapsed side the point may coincide
  // with a corner while its parameter is far from it.
  auto nearX = [&](const double *C) { return ag_v_dist(X, C, 3) < kSideTol; };
  int cu = 0, cv = 0;
  // cu is -2 on the low u side, 2 on the high one and 0 on neither; cv does the same for v.
  if (fabs(u - c.ul) < kSideTol || nearX(C00) || nearX(C01)) {
    cu = -2;
  } else if (fabs(u - c.uh) < kSideTol || nearX(C10) || nearX(C11)) {
    cu = 2;
  }
  if (fabs(v - c.vl) < kSideTol || nearX(C00) || nearX(C10)) {
    cv = -2;
  } else if (fabs(v - c.vh) < kSideTol || nearX(C11) || nearX(C01)) {
    cv = 2;
  }
  // On no side by the tight test, the point may still be within a tenth of the patch's width of
  // one. Only the nearer axis is kept: at (0.05, 0.97) on a unit patch, du = 0.05 and dv = 0.03,
  // so cu is dropped and cv = 2 stays.
  if (cu == 0 && cv == 0) {
    const double mv = 0.1 * fabs(c.vh - c.vl), mu = 0.1 * fabs(c.uh - c.ul);
    double dv = 0.0, du = 0.0;
    if (fabs(v - c.vl) < mv) {
      cv = -2, dv = fabs(v - c.vl);
    } else if (fabs(v - c.vh) < mv) {
      cv = 2, dv = fabs(v - c.vh);
    }
    if (fabs(u - c.ul) < mu) {
      cu = -2, du = fabs(u - c.ul);
    } else if (fabs(u - c.uh) < mu) {
      cu = 2, du = fabs(u - c.uh);
    }
    if (cu && cv) {
      if (dv <= du) {
        cu = 0;
      } else {
        cv = 0;
      }
    }
  }
  if (cu || cv) {
    double N[3];
    if (ag_eval_srf_nrm(u, v, srf, N) < 0) return nullptr;
    // T has unit length and a curve on the surface runs across the normal, so a larger product
    // means that this point does not fit the surface.
    if (fabs(ag_v_dot(N, T, 3)) > 0.1) return nullptr;
  }
  const int su = fabs(duv[0]) < kParTol ? 0 : duv[0] > 0 ? 1 : -1;
  const int sv = fabs(duv[1]) < kParTol ? 0 : duv[1] >= 0 ? 1 : -1;
  // A code of size 2 crosses the side, 1 makes the patch over it an alternative, and 0 stays. On
  // the high side, cu = 2 with su = 1 gives 2, with su = 0 gives 1, and with su = -1 gives 0.
  const int fu = toward_zero(cu + su), fv = toward_zero(cv + sv);
  AG_PRJ_PATCH *cand = cur, *alt = nullptr;
  const int au = fu < 0 ? -fu : fu, av = fv < 0 ? -fv : fv;
  if (au == 2 && av == 2) {
    // Leaving through a corner takes two steps. The route over u is tried first and the one over v
    // is used when the first finds no patch.
    AG_PRJ_PATCH *nu = by_code(cur, 0, fu), *nv = by_code(cur, 1, fv);
    cand = nu ? by_code(nu, 1, fv) : nullptr;
    if (!cand && nv) cand = by_code(nv, 0, fu);
  } else if (au == 2) {
    cand = by_code(cur, 0, fu);
    if (av == 1) alt = by_code(cur, 1, 2 * fv);
  } else if (av == 2) {
    cand = by_code(cur, 1, fv);
    if (au == 1) alt = by_code(cur, 0, 2 * fu);
  } else if (au == 1) {
    alt = by_code(cur, 0, 2 * fu);
  } else if (av == 1) {
    alt = by_code(cur, 1, 2 * fv);
  }
  if (alt && cand) {
    int corner = 0;
    AG_PRJ_PATCH *r = ag_prj_patch_choose(bs, srf, cand, alt, t, tol, &corner, status);
    // The curve follows the side between cur and the alternative, so the step stays put and says
    // so.
    if (cand == cur && corner) {
      *amb = 1;
      return cur;
    }
    if (r) cand = r;
  }
  // There is no patch that way, as at the edge of the grid. The flag lets ag_prj_next_patch look
  // across a seam.
  if (!cand) {
    *amb = 1;
    return cur;
  }
  if (cand != cur) {
    // A move away from cur must be confirmed: unless the comparison with cur picks cand clearly,
    // the step is reported as undecided.
    int corner = 0;
    AG_PRJ_PATCH *r = ag_prj_patch_choose(bs, srf, cand, cur, t, tol, &corner, status);
    if (corner || r != cand) {
      *amb = 1;
      return cur;
    }
  }
  return cand;
}

// Takes an ordinary step first. If that is undecided or fails, the same point is tried from the
// other side of the seam: in u (mode 0), in v (mode 1), then in both. uv is rewritten only when
// such a jump is accepted, which is how ag_prj_bs_srf notices the wrap.
AG_PRJ_PATCH *ag_prj_next_patch(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *first,
                                AG_PRJ_PATCH *cur, double t, double *uv, double tol,
                                int *status) {
  int amb = 0;
  AG_PRJ_PATCH *p = ag_prj_patch_step(bs, srf, cur, t, uv, tol, &amb, status);
  if (p && !amb) return p;
  double d[4];
  if (ag_srf_domain(srf, d) != 0) return p;
  for (int mode = 0; mode < 3; mode++) {
    double w[2] = {uv[0], uv[1]};
    bool moved = false;
    for (int k = 0; k < 2; k++) {
      if ((mode == 0 && k == 1) || (mode == 1 && k == 0)) continue;
      const int form = k == 0 ? srf->formu : srf->formv;
      const double lo = d[k], hi = d[k + 2];
      if (form <= 0) {
        moved = false;
        break;
      }
      // The point must sit on the seam to be moved: with a domain of 0 to 1, u = 1 becomes 0 and u
      // = 0 becomes 1, while u = 0.5 rules this mode out.
      if (fabs(w[k] - lo) <= kParTol) {
        w[k] = hi, moved = true;
      } else if (fabs(w[k] - hi) <= kParTol) {
        w[k] = lo, moved = true;
      } else {
        moved = false;
        break;
      }
    }
    if (!moved) continue;
    AG_PRJ_PATCH *c2 = patch_at(srf, first, w);
    if (!c2) continue;
    int amb2 = 0;
    AG_PRJ_PATCH *p2 = ag_prj_patch_step(bs, srf, c2, t, w, tol, &amb2, status);
    if (p2 && !amb2) {
      uv[0] = w[0], uv[1] = w[1];
      return p2;
    }
  }
  // No seam image helped, so the first step's answer stands, even when it was undecided.
  return p;
}

/* ------------------------------------------------------------------------
 * Projection
 * ------------------------------------------------------------------------ */

/* Moves every control point of a 2D spline by (du, dv). */
static void shift_uv(AG_SPLINE *bs, double du, double dv) {
  if (du == 0.0 && dv == 0.0) return;
  for (AG_CNODE *x = bs->node0; x && x->Pw; x = x->next) {
    // Weighted coordinates need a weighted shift: u = 0.3 with weight 2 is stored as 0.6, and a
    // shift of 1 makes it 2.6, which is u = 1.3.
    const double w = bs->rat == -1 ? x->Pw[2] : 1.0;
    x->Pw[0] += du * w;
    x->Pw[1] += dv * w;
  }
  ag_bs_changed(bs);
}

/* Frees a ring of 2D pieces. */
static void free_pieces(std::vector<AG_SPLINE *> &pieces) {
  for (AG_SPLINE *&p : pieces) ag_db_bs(&p);
  pieces.clear();
}

AG_SPLINE *ag_prj_bs_srf(AG_SPLINE *bs, AG_SURFACE *srf, AG_PRJ_PATCH *cache, double tol,
                         double ftol, int *flag, int *status) {
  int dummy = 0;
  if (!flag) flag = &dummy;
  *flag = -1;
  if (!bs || !srf || bs->dim != 3 || srf->dim != 3) return nullptr;
  AG_PLN_PT pr;
  // An exact affine map needs no patches, so this path runs before cache is checked. *flag tells
  // the outcomes apart: -1 for failure, 0 for this path, 1 for fitted pieces.
  if (bs->m < 3 && srf->stype == AG_SRF_PLANE && ag_pln_pt_set(srf, &pr)) {
    AG_SPLINE *out = ag_pcrv_on_pln(bs, &pr, status);
    if (out) *flag = 0;
    return out;
  }
  if (!cache) return nullptr;
  // A plane's patches all evaluate through its analytic record.
  if (srf->stype == AG_SRF_PLANE && !ag_srf_type_data(srf, nullptr)) return nullptr;
  double dom[2];
  if (ag_bs_domain(bs, dom) != 0 || !(dom[1] > dom[0])) return nullptr;
  const double t0 = dom[0], t1 = dom[1];
  double sd[4];
  if (ag_srf_domain(srf, sd) != 0) return nullptr;
  // Start: the pole fix-up at a collapsed side, else inversion.
  double P0[3], T0[3], uv[2] = {0.0, 0.0}, duv[2];
  if (ag_eval1_1(t0, bs, P0, T0) < 0) return nullptr;
  int st = 0;
  // At a pole a whole side of the domain maps to one point, so inverting the point alone cannot
  // settle the parameter along it; the start tangent does.
  if (!ag_prj_pole_fix(srf, P0, T0, 0, uv, duv, &st)) {
    st = 0;
    if (!ag_pt_on_bs_srf(srf, P0, uv, &st) || st) {
      if (status && st) *status = st;
      return nullptr;
    }
  }
  double S0[3];
  ag_eval_srf_pt(uv[0], uv[1], srf, S0);
  // A curve whose start does not lie on the surface is turned away before any patch work.
  if (ag_v_dist(S0, P0, 3) > tol + kSideTol) return nullptr;
  AG_PRJ_PATCH *cur = patch_at(srf, cache, uv);
  if (!cur || ag_prj_patch_sides(bs, tol, cur, srf, status)) return nullptr;
  double tx = 0.0;
  // Notes whether the curve starts on a patch side, or for a closed curve reaches one at its end.
  // The closing step after the join depends on it.
  bool start_cross = ag_prj_side_cross(t0, cur, 0, &tx, nullptr, nullptr) && tx <= t0 + kParTol;
  if (!start_cross && bs->form > 0)
    start_cross = ag_prj_side_cross(t1, cur, 0, &tx, nullptr, nullptr) != 0;
  std::vector<AG_SPLINE *> pieces;
  // uv stays inside the surface's domain for the patch search, while off collects the whole
  // periods added to the finished pieces.
  double ts = t0, off[2] = {0.0, 0.0}, prev_end[2] = {0.0, 0.0};
  const double period[2] = {sd[2] - sd[0], sd[3] - sd[1]};
  const int max_pieces = 100000;
  bool ok = true;
  while (ok && ts < t1 - kParTol) {
    if ((int)pieces.size() >= max_pieces) {
      ok = false;
      break;
    }
    // Kept because ag_prj_next_patch may move uv across a seam.
    const double before[2] = {uv[0], uv[1]};
    AG_PRJ_PATCH *p = ag_prj_next_patch(bs, srf, cache, cur, ts, uv, tol, status);
    if (!p || ag_prj_patch_sides(bs, tol, p, srf, status)) {
      ok = false;
      break;
    }
    // A wrap across a periodic seam moves the pieces after it by a period.
    for (int k = 0; k < 2; k++) {
      // With period 1, a jump from u = 1 to u = 0 is -1, below -0.5, so off grows by 1 and the
      // next piece starts at 1 again. An ordinary step leaves uv alone and adds nothing.
      if (uv[k] - before[k] < -0.5 * period[k]) off[k] += period[k];
      if (uv[k] - before[k] > 0.5 * period[k]) off[k] -= period[k];
    }
    double te = t1, uv1[2];
    AG_CCXD *x = nullptr;
    int side = 0;
    // The exit lies strictly after ts, so each pass moves forward. A crossing within kParTol of t1
    // is treated as the curve's end, which avoids a tiny last piece.
    const bool has_exit = ag_prj_side_cross(ts, p, 1, &te, &x, &side) && te < t1 - kParTol;
    if (has_exit) {
      cross_uv(p, side, x, uv1);
    } else {
      te = t1;
    }
    AG_SPLINE *piece = nullptr;
    const int rc = ag_pcrv_from_crv(srf, bs, ts, uv, nullptr, te, has_exit ? uv1 : nullptr,
                                    nullptr, ftol, kFitDepth, &piece);
    if (rc < 0 || !piece) {
      if (piece) ag_db_bs(&piece);
      ok = false;
      break;
    }
    double a[2], b[2], pd[2];
    ag_bs_domain(piece, pd);
    // The end is read before the shift, because the next patch search needs it inside the
    // surface's domain.
    ag_bs_end_pt(piece, 1, b);
    shift_uv(piece, off[0], off[1]);
    ag_bs_end_pt(piece, 0, a);
    if (!pieces.empty()) {
      // Let the joint meet exactly.
      if (ag_v_dist(a, prev_end, 2) > kSideTol) {
        ag_db_bs(&piece);
        ok = false;
        break;
      }
      // Overwriting the first control point closes the small remaining gap; it is multiplied by
      // its weight to match the stored form.
      AG_CNODE *f = piece->node0;
      const double w = piece->rat == -1 ? f->Pw[2] : 1.0;
      f->Pw[0] = prev_end[0] * w, f->Pw[1] = prev_end[1] * w;
      ag_bs_changed(piece);
    }
    ag_bs_end_pt(piece, 1, prev_end);
    pieces.push_back(piece);
    uv[0] = b[0], uv[1] = b[1];
    cur = p;
    ts = te;
  }
  if (!ok || pieces.empty()) {
    free_pieces(pieces);
    return nullptr;
  }
  AG_SPLINE *out = pieces[0];
  for (size_t i = 1; i < pieces.size(); i++) {
    AG_SPLINE *b = pieces[i];
    // The slot is cleared since b now holds the piece; the error path then frees each remaining
    // spline once.
    pieces[i] = nullptr;
    if (ag_bs_join(out, &b) < 0) {
      if (b) ag_db_bs(&b);
      for (size_t j = i + 1; j < pieces.size(); j++) ag_db_bs(&pieces[j]);
      ag_db_bs(&out);
      return nullptr;
    }
  }
  pieces.clear();
  ag_bs_set_form(out);
  if (out->form >= 1 && start_cross) {
    AG_CNODE *last = out->node0;
    // A spline of degree m with n spans has m + n control points, so the last is m + n - 1 steps
    // from the first: 6 steps for m = 3 and n = 4.
    for (int k = 0; k < out->m + out->n - 1 && last->next; k++) last = last->next;
    // The last control point takes the first one's values, weight included when there is one, so
    // that the closed result meets itself exactly.
    ag_v_copy(out->node0->Pw, last->Pw, 2 + (out->rat ? 1 : 0));
    ag_bs_changed(out);
    ag_bs_normalize(out, 0, 1, 1, 1e-6);
  }
  *flag = 1;
  return out;
}

// Projects a single spline with a grid built and freed within the call. The flag is dropped, so
// the caller cannot tell an exact plane result from a fitted one.
AG_SPLINE *ag_prj_bs_to_uv(AG_SPLINE *bs, AG_SURFACE *srf, double tol, double ftol,
                           int *status) {
  AG_PRJ_PATCH *cache = ag_prj_patch_grid(srf);
  if (!cache) return nullptr;
  int flag = 0;
  AG_SPLINE *out = ag_prj_bs_srf(bs, srf, cache, tol, ftol, &flag, status);
  ag_prj_patch_grid_free(0, &cache);
  return out;
}

// Projects the splines of a curve in order over one shared grid. It is all or nothing: if one
// spline fails, those already projected are freed and null is returned.
AG_CURVE *ag_prj_crv_srf(AG_CURVE *crv, AG_SURFACE *srf, double tol, double ftol,
                         int *status) {
  if (!crv || !srf || !crv->bs0 || crv->nbs < 1) return nullptr;
  AG_PRJ_PATCH *cache = ag_prj_patch_grid(srf);
  if (!cache) return nullptr;
  AG_CURVE *out = ag_bld_crv(2);
  if (!out) {
    ag_prj_patch_grid_free(0, &cache);
    return nullptr;
  }
  AG_SPLINE *bs = crv->bs0;
  bool ok = true;
  for (int i = 0; i < crv->nbs && bs && ok; i++, bs = bs->next) {
    int flag = 0;
    AG_SPLINE *p = ag_prj_bs_srf(bs, srf, cache, tol, ftol, &flag, status);
    // The side rings belong to one spline.
    ag_prj_patch_grid_free(2, &cache);
    if (!p) {
      ok = false;
      break;
    }
    ag_crv_add_bs(out, p);
  }
  ag_prj_patch_grid_free(0, &cache);
  if (!ok || out->nbs < 1) {
    ag_db_crv(&out);
    return nullptr;
  }
  ag_crv_set_form(out);
  return out;
}
