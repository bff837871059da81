/* ag_xff_tedls.cpp: the traced point chains of a face pair's surfaces
 * turned into paired new tedges: each run of ends in one pair of leaves
 * is fitted into a 3D curve and a parameter curve on each surface, the
 * runs of a chain are joined into one piece except where the parameter
 * points jump across a closed surface's seam, and every piece becomes a
 * tedge of face A owning the curve with its twin on face B. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_xff.h"
#include "ag_sbx_grid.h"
#include "ag_xff_fit.h"

namespace {

/* One piece of a chain: its three curves and what its ends carry. */
struct XffPiece {
  AG_CURVE *crv = nullptr, *pa = nullptr, *pb = nullptr;
  double tol[3] = {0, 0, 0};
  int id0 = 0, id1 = 0, tan0 = 0, tan1 = 0;
  AG_SSX_END *last = nullptr;  // the last end fitted
};

void xff_piece_free(XffPiece &p) {
  ag_ob_delete_as(&p.crv);
  ag_ob_delete_as(&p.pa);
  ag_ob_delete_as(&p.pb);
}

void xff_pieces_free(std::vector<XffPiece> &v) {
  for (XffPiece &p : v) xff_piece_free(p);
  v.clear();
}

/* The leaves of the two trees holding the end: those of the patch pair
 * the end was traced in, else those of its span nodes.  A point on a
 * patch side lies in two leaves, and the span search picks one by the
 * knot, not by the way the curve runs: an end leaving its pair across
 * that side must still fall into its own pair's run. */
void xff_leaves(AG_SSX_WORK *work, const AG_SSX_END *e, AG_SBX_NODE **la, AG_SBX_NODE **lb) {
  if (e->pair && e->pair->owner) {
    *la = ag_sbx_find_leaf(work->treeA, e->pair->owner->corner, nullptr);
    *lb = ag_sbx_find_leaf(work->treeB, e->pair->corner, nullptr);
    if (*la && *lb) return;
  }
  *la = ag_sbx_find_leaf(work->treeA, e->A.node, nullptr);
  *lb = ag_sbx_find_leaf(work->treeB, e->B.node, nullptr);
}

/* 1 when the parameter points of a and b lie across a closed direction's
 * seam of srf from each other (farther apart than half the period). */
int xff_seam_jump(const AG_SURFACE *srf, const double *a, const double *b) {
  const int closed[2] = {srf->formu >= 1, srf->formv >= 1};
  for (int k = 0; k < 2; k++) {
    if (!closed[k]) continue;
    const double p = ag_sbx_last(srf, k == 0 ? 1 : 0) - ag_sbx_first(srf, k == 0 ? 1 : 0);
    if (p > 0.0 && fabs(a[k] - b[k]) > 0.5 * p) return 1;
  }
  return 0;
}

/* Fits the run s..r of one leaf pair: the three curves with their
 * tolerances; 1 fitted within the chord limit, 0 not (nothing made). */
int xff_fit_run(AG_SSX_WORK *work, double tol, AG_SSX_END *s, AG_SSX_END *r, XffPiece *out,
                int *status) {
  std::vector<AG_XFF_TRACE> tr;
  AG_SSX_END *prev = s;
  for (AG_SSX_END *x = s->next;; x = x->next) {
    const int at_end = x == r;
    if (ag_v_dist(x->P, prev->P, 3) > AG_XFF_SAME_FRAC * AG_XSS_TOL || (at_end && tr.empty())) {
      for (int k = 0; k < 2; k++) {
        const AG_SSX_END *q = k ? x : prev;
        AG_XFF_TRACE t = {};
        t.kind = k ? AG_XFF_PIECE_END : AG_XFF_SEG_START;
        ag_v_copy(q->P, t.P, 3);
        ag_v_copy(q->T, t.T, 3);
        ag_v_copy(q->A.uv, t.uvA, 2);
        ag_v_copy(q->A.duv, t.dA, 2);
        ag_v_copy(q->B.uv, t.uvB, 2);
        ag_v_copy(q->B.duv, t.dB, 2);
        tr.push_back(t);
      }
      prev = x;
    }
    if (at_end) break;
  }
  for (size_t i = 0; i + 1 < tr.size(); i++) tr[i].next = &tr[i + 1];
  AG_SBX_NODE *la, *lb;
  xff_leaves(work, s, &la, &lb);
  for (int mode = 0; mode < 2; mode++) {
    AG_XFF_RANGE ra, rb;
    AG_XFF_SRFW wA = {work->srfA, nullptr}, wB = {work->srfB, nullptr};
    if (mode == 1) {
      if (!la || !lb) return 0;
      double b[4];
      ag_sbx_bounds(la->corner, b);
      ra = {{b[0], b[2]}, {b[1], b[3]}};
      ag_sbx_bounds(lb->corner, b);
      rb = {{b[0], b[2]}, {b[1], b[3]}};
      wA.range = &ra;
      wB.range = &rb;
    }
    AG_CURVE *c = nullptr, *a = nullptr, *bb = nullptr;
    double errs[3] = {0, 0, 0};
    const int ok = ag_xff_fit_crvs(&wA, &wB, nullptr, nullptr, tol, AG_XFF_TEDLS_TOL2, &tr[0],
                                   &tr.back(), &c, &a, &bb, errs, status);
    if (*status) return 0;
    if (ok && c && a && bb && errs[0] <= ag_xff_chord_limit(tol)) {
      out->crv = c, out->pa = a, out->pb = bb;
      for (int k = 0; k < 3; k++) out->tol[k] = errs[k];
      return 1;
    }
    ag_ob_delete_as(&c);
    ag_ob_delete_as(&a);
    ag_ob_delete_as(&bb);
  }
  return 0;
}

/* Appends the run piece r to piece p (curves concatenated, tolerances the
 * larger, the end taken from r); r is consumed. */
void xff_piece_extend(XffPiece &p, XffPiece &r) {
  ag_crv_concat(p.crv, r.crv);
  ag_crv_concat(p.pa, r.pa);
  ag_crv_concat(p.pb, r.pb);
  for (int k = 0; k < 3; k++) p.tol[k] = fmax(p.tol[k], r.tol[k]);
  p.id1 = r.id1;
  p.tan1 = r.tan1;
  p.last = r.last;
  xff_piece_free(r);
}

/* The pieces of one chain; 0 when a run cannot be fitted (nothing kept). */
int xff_chain_pieces(AG_SSX_WORK *work, double tol, AG_XSS_PSEG *chain,
                     std::vector<XffPiece> &out, int *status) {
  AG_SSX_END *first = ag_ssx_pseg_first(chain);
  if (!first || first->next == first) return 0;
  AG_SSX_END *e = first;
  for (int g = 0; g < AG_SSX_CHAIN_MAX; g++) {
    AG_SBX_NODE *la, *lb;
    // A branch end at a tangent point was traced in no patch pair: its
    // span nodes may name other leaves than the step it ends, which
    // belongs to its neighbour's run.
    xff_leaves(work, e->branch && e->next != first ? e->next : e, &la, &lb);
    AG_SSX_END *r = e;
    while (r->next != first) {
      AG_SBX_NODE *na, *nb;
      xff_leaves(work, r->next, &na, &nb);
      if ((na != la || nb != lb) && !r->next->branch) break;
      r = r->next;
    }
    if (r != e) {
      XffPiece run;
      if (!xff_fit_run(work, tol, e, r, &run, status)) {
        xff_pieces_free(out);
        return 0;
      }
      run.id0 = e->id;
      run.id1 = r->id;
      run.tan0 = e->branch;
      run.tan1 = r->branch;
      run.last = r;
      if (out.empty()) {
        out.push_back(run);
      } else {
        XffPiece &p = out.back();
        if (xff_seam_jump(work->srfA, p.last->A.uv, e->A.uv) ||
            xff_seam_jump(work->srfB, p.last->B.uv, e->B.uv)) {
          // Cut at the seam: both pieces meet at one vertex.
          run.id0 = p.id1;
          out.push_back(run);
        } else {
          xff_piece_extend(p, run);
        }
      }
    }
    if (r->next == first) break;
    e = r->next;
  }
  // A closed chain cut at a seam starts and ends at that seam.
  if (out.size() >= 2 && first->id == ag_ssx_pseg_last(chain)->id &&
      !xff_seam_jump(work->srfA, out.back().last->A.uv, first->A.uv) &&
      !xff_seam_jump(work->srfB, out.back().last->B.uv, first->B.uv)) {
    XffPiece head = out.front();
    out.erase(out.begin());
    xff_piece_extend(out.back(), head);
  }
  return out.empty() ? 0 : 1;
}

/* The twin tedges of one piece appended to the lists; the piece's curves
 * are taken over.  0 without memory (the piece freed). */
int xff_piece_tedls(XffPiece &p, AG_TEDL **listA, AG_TEDL **listB) {
  for (AG_CURVE *c : {p.crv, p.pa, p.pb}) {
    const double t0 = c->bs0 && c->bs0->node0 ? *c->bs0->node0->t : 0.0;
    ag_crv_join_pieces(t0, c);
  }
  AG_TEDGE *teA = ag_bld_te(nullptr, nullptr, nullptr, p.crv, p.tol[0], 0, 0, 0, p.pa, p.tol[1],
                            nullptr);
  if (!teA) {
    xff_piece_free(p);
    return 0;
  }
  p.crv = p.pa = nullptr;
  AG_TEDGE *teB =
      ag_bld_te(nullptr, nullptr, nullptr, nullptr, p.tol[0], 0, 0, 0, p.pb, p.tol[2], teA);
  if (!teB) {
    ag_db_te(&teA);
    xff_piece_free(p);
    return 0;
  }
  p.pb = nullptr;
  AG_TEDL *a = ag_bld_tedl(nullptr, nullptr, p.id0, p.id1, teA, p.tan0, p.tan1, 1, -1);
  AG_TEDL *b = a ? ag_bld_tedl(nullptr, nullptr, p.id0, p.id1, teB, p.tan0, p.tan1, -1, 1)
                 : nullptr;
  if (!b) {
    if (a) {
      a->te = nullptr;
      ag_db_tedl_ring(&a);
    }
    ag_db_te(&teB);
    ag_db_te(&teA);
    return 0;
  }
  ag_tedl_ring_append(listA, a);
  ag_tedl_ring_append(listB, b);
  return 1;
}

}  // namespace

double ag_xff_chord_limit(double tol) {
  return AG_XFF_FIT_CHORD_FACTOR * fmax(tol, AG_XFF_FIT_MIN_TOL_FACTOR * AG_XSS_TOL);
}

int ag_xff_tedls(AG_FACE *fA, AG_FACE *fB, AG_SSX_WORK *work, AG_XSS_HEADER *xh,
                 AG_TEDL **listA, AG_TEDL **listB, int *status) {
  ag_db_tedl_ring(listA);
  ag_db_tedl_ring(listB);
  if (!fA || !fB || !work || !xh || !work->srfA || !work->srfB) return 0;
  AG_SURFACE *s[2] = {work->srfA, work->srfB};
  int forms[2][2];
  for (int i = 0; i < 2; i++) {
    forms[i][0] = s[i]->formu;
    forms[i][1] = s[i]->formv;
    if (s[i]->formu == 2) s[i]->formu = 1;
    if (s[i]->formv == 2) s[i]->formv = 1;
  }
  const double tol = fmax(xh->eps, AG_XSS_TOL);
  int made = 0;
  AG_XSS_PSEG *p = xh->pseg0;
  if (p) do {
      std::vector<XffPiece> pieces;
      if (xff_chain_pieces(work, tol, p, pieces, status)) {
        for (XffPiece &q : pieces) {
          if (*status) {
            xff_piece_free(q);
          } else if (xff_piece_tedls(q, listA, listB)) {
            made++;
          } else {
            *status = AG_SSX_NO_MEMORY;
          }
        }
      }
      p = p->next;
    } while (p && p != xh->pseg0 && !*status);
  for (int i = 0; i < 2; i++) {
    s[i]->formu = forms[i][0];
    s[i]->formv = forms[i][1];
  }
  if (!made) {
    ag_db_tedl_ring(listA);
    ag_db_tedl_ring(listB);
  }
  return made;
}
