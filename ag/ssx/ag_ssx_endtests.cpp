/* ag_ssx_endtests.cpp: the small tests on curve ends that the fourth step
 * decides by (sense, chord cosines, common iso-lines, nearest end ahead,
 * re-expression of an end in a pair's patches across seams and poles) and
 * the point chains they hand over to: a new chain extends, joins or closes
 * the chains already in the header. */
#include <math.h>

#include "ag/ag.h"
#include "ag_tef_int.h"

// Ends with code 0 or 4, and a null end, give 0. They have no sense along the curve, so searches
// that pair a start with a finish pass them over.
int ag_sbx_code_sign(const AG_SSX_END *e) {
  if (!e) return 0;
  if (e->code >= -3 && e->code <= -1) return -1;
  if (e->code >= 1 && e->code <= 3) return 1;
  return 0;
}

// Works in place: s->T and f->T come back as unit vectors, and s->T is already scaled when 2 is
// returned. A nonzero result names the vector that was too short (1 start tangent, 2 finish
// tangent, 3 chord) and leaves a, b and c unset, so test it before using them.
int ag_ssx_chord_cos(AG_SSX_END *s, AG_SSX_END *f, double *a, double *b, double *c) {
  const double tiny = 10.0 * AG_SSX_MACH_EPS;
  double ls = ag_v_len(s->T, 3), lf = ag_v_len(f->T, 3);
  if (ls < tiny) return 1;
  ag_v_scale(1.0 / ls, s->T, s->T, 3);
  if (lf < tiny) return 2;
  ag_v_scale(1.0 / lf, f->T, f->T, 3);
  double d[3];
  ag_v_sub(f->P, s->P, d, 3);
  const double ld = ag_v_len(d, 3);
  if (ld < tiny) return 3;
  ag_v_scale(1.0 / ld, d, d, 3);
  *a = ag_v_dot(s->T, d, 3);
  *b = ag_v_dot(f->T, d, 3);
  *c = ag_v_dot(s->T, f->T, 3);
  return 0;
}

static const AG_SSX_END_SRF *ag_ssx_sub(const AG_SSX_END *e, int i) { return i ? &e->B : &e->A; }

// Decides whether e1 and e2 lie on one iso-line of surface i (parameter c constant, k running)
// that also lies on the other surface. The parameters give a candidate, and the point halfway
// along it must then be found on the other surface within AG_XSS_TOL. The result is 1 when both
// ends run from e1 towards e2, -1 for any other confirmed line, and 0 when there is none.
int ag_ssx_ends_iso1(AG_SURFACE *SA, AG_SURFACE *SB, const AG_SSX_END *e1, const AG_SSX_END *e2,
                     int i, int c, int *status) {
  const AG_SSX_END_SRF *s1 = ag_ssx_sub(e1, i), *s2 = ag_ssx_sub(e2, i);
  const int k = 1 - c;
  // The drift in c is measured against the distance in k. Two ends with equal parameters compare 0
  // >= 0 and leave here, so the halfway point below lies strictly between distinct ends.
  if (fabs(s1->uv[c] - s2->uv[c]) >= AG_SSX_ISO_TOL * fabs(s1->uv[k] - s2->uv[k])) return 0;
  int r = 0;
  const int up1 = fabs(s1->duv[k] - 1.0) <= AG_SSX_ISO_TOL && fabs(s2->duv[k] - 1.0) <= AG_SSX_ISO_TOL;
  const int dn1 = fabs(s1->duv[k] + 1.0) <= AG_SSX_ISO_TOL && fabs(s2->duv[k] + 1.0) <= AG_SSX_ISO_TOL;
  // With e1 at 0.2 and e2 at 0.8 in k and both duv[k] at 1, r is 1; swap the two positions and it
  // is -1. Directions that disagree or are not along k leave 0.
  if (s2->uv[k] > s1->uv[k]) r = up1 ? 1 : (dn1 ? -1 : 0);
  else if (s2->uv[k] < s1->uv[k]) r = up1 ? -1 : (dn1 ? 1 : 0);
  AG_SURFACE *S = i ? SB : SA, *O = i ? SA : SB;
  double M[2];
  M[c] = s1->uv[c];
  M[k] = 0.5 * (s1->uv[k] + s2->uv[k]);
  // uvO goes in holding e1's parameters on the other surface and comes back with those of the
  // point found.
  double P[3], Q[3], uvO[2] = {ag_ssx_sub(e1, 1 - i)->uv[0], ag_ssx_sub(e1, 1 - i)->uv[1]};
  if (ag_eval_srf_pt(M[0], M[1], S, P) < 0) return 0;
  const int found = ag_pt_on_bs_srf(O, P, uvO, status);
  if (*status || !found) return 0;
  if (ag_eval_srf_pt(uvO[0], uvO[1], O, Q) < 0) return 0;
  if (!(ag_v_dist(P, Q, 3) < AG_XSS_TOL)) return 0;
  return r == 1 ? 1 : -1;
}

// Each surface gets 1 or -1 for a line of constant u and 2 or -2 for one of constant v, with u
// tried first. The result joins the two signs: opposite signs cancel, and a zero yields to the
// other. Codes -1 and 2 give 0, codes 0 and -2 give -1. When *status is set, codeA and codeB are
// not written.
int ag_ssx_ends_iso(AG_SURFACE *SA, AG_SURFACE *SB, const AG_SSX_END *e1, const AG_SSX_END *e2,
                    int *codeA, int *codeB, int *status) {
  int code[2] = {0, 0};
  for (int i = 0; i < 2; i++) {
    int r = ag_ssx_ends_iso1(SA, SB, e1, e2, i, 0, status);
    if (*status) return 0;
    if (r) {
      code[i] = r;
      continue;
    }
    r = ag_ssx_ends_iso1(SA, SB, e1, e2, i, 1, status);
    if (*status) return 0;
    code[i] = 2 * r;
  }
  if (codeA) *codeA = code[0];
  if (codeB) *codeB = code[1];
  if (code[0] < 0) return code[1] > 0 ? 0 : -1;
  if (code[0] == 0) return code[1] < 0 ? -1 : (code[1] > 0 ? 1 : 0);
  return code[1] < 0 ? 0 : 1;
}

// Only ends of the opposite sign qualify, and the pair is ordered so that the chord runs from the
// entering end to the leaving one. Both tangents must advance along that chord, which rules out
// ends lying behind. On equal distances the first in ring order stays. The tangents of the ends
// compared are normalised on the way.
AG_SSX_END *ag_ssx_end_nearest(AG_SSX_END *e, AG_SSX_END *ring) {
  const int se = ag_sbx_code_sign(e);
  if (!se || !ring) return nullptr;
  AG_SSX_END *best = nullptr;
  double bd = 0.0;
  AG_SSX_END *x = ring;
  do {
    if (x != e && ag_sbx_code_sign(x) == -se) {
      double a, b, c, d[3];
      AG_SSX_END *s = se < 0 ? e : x, *f = se < 0 ? x : e;
      if (ag_ssx_chord_cos(s, f, &a, &b, &c) == 0 && a > 0.0 && b > 0.0) {
        if (se < 0) ag_v_sub(x->P, e->P, d, 3);
        else ag_v_sub(e->P, x->P, d, 3);
        if (ag_v_dot(d, e->T, 3) > 0.0) {
          const double d2 = ag_v_dist2(x->P, e->P, 3);
          if (!best || d2 < bd) {
            best = x;
            bd = d2;
          }
        }
      }
    }
    x = x->next;
  } while (x && x != ring);
  return best;
}

int ag_ssx_uv_in_patch(double u, double v, const AG_SURFACE *patch, double tol) {
  const double u0 = *patch->node0->u, u1 = *patch->noden->u;
  const double v0 = *patch->node0->v, v1 = *patch->noden->v;
  return u0 - tol <= u && u <= u1 + tol && v0 - tol <= v && v <= v1 + tol;
}

// Stores the dominant parameter direction: 1 or -1 for u, 2 or -2 for v. A duv of (0.6, -0.8)
// gives -2; equal magnitudes go to v.
void ag_ssx_end_dir_code(AG_SSX_END *e, int i, int flag) {
  if (!flag || !e) return;
  AG_SSX_END_SRF *s = i ? &e->B : &e->A;
  if (fabs(s->duv[0]) > fabs(s->duv[1])) s->dir = s->duv[0] > 0.0 ? 1 : -1;
  else s->dir = s->duv[1] > 0.0 ? 2 : -2;
}

/* The parameters on the pole surface P (side `side` collapsed) of the
 * branch leaving e's point along e's tangent: 1 with them in uv. */
static int ag_ssx_end_pole_uv(AG_SURFACE *P, int side, AG_SURFACE *other, AG_SURFACE *opatch,
                              const AG_SSX_END *e, int is_b, double *uv) {
  const AG_SSX_END_SRF *o = is_b ? &e->A : &e->B;
  // The middle of the patch picks its span without doubt, where a point on its border could fall
  // to a neighbour. The search leaves other->node there before the solver is called, as
  // ag_ssx_pole_end1 does by assignment.
  const double mu = 0.5 * (*opatch->node0->u + *opatch->noden->u);
  const double mv = 0.5 * (*opatch->node0->v + *opatch->noden->v);
  ag_find_srf_span(mu, mv, other);
  int st = 0;
  AG_XSS_SING *chain = ag_xss_sing_pt(P, side, other, o->uv[0], o->uv[1], &st);
  // The solver calls the pole surface A. When the pole is really on B the normals change places in
  // nB x nA, so the sign of cross that means entering flips too.
  const int want = is_b ? -1 : 1;
  const AG_XSS_SING *best = nullptr;
  double bs = 0.0;
  for (const AG_XSS_SING *s = st ? nullptr : chain; s; s = s->next) {
    if (!s->cross || s->kind != 1 || s->degenerate) continue;
    if (!((s->afterA == 1 && s->beforeA == -1) || (s->afterA == -1 && s->beforeA == 1))) continue;
    // An entering end needs a branch with the wanted sign, a leaving end one with the other sign.
    // The latter runs against the curve's sense, so its cosine is negated below before comparing.
    if ((s->cross == want) != (e->code < 0)) continue;
    double sc = ag_v_dot(s->T, e->T, 3);
    if (s->cross != want) sc = -sc;
    if (!best || sc > bs) {
      best = s;
      bs = sc;
    }
  }
  int ok = 0;
  if (best && bs > AG_COS_HALF_DEG) {
    uv[0] = best->uvA[0];
    uv[1] = best->uvA[1];
    ok = 1;
  }
  ag_xss_sing_chain_free(&chain);
  return ok;
}

// Returns 1 when e can be used in the pair's patches, with parameters, nodes and directions
// rewritten if it had to move, and 0 when it cannot. e->pair is set in either case.
int ag_ssx_end_fix(AG_SURFACE *SA, AG_SURFACE *SB, AG_SURFACE *PA, AG_SURFACE *PB, AG_SSX_END *e,
                   AG_SBX_PAIR *pair, double tol, int *status) {
  e->pair = pair;
  // A surface closed in space need not say so in its form flags: an end
  // at one end of its domain is re-expressed in a patch at the other just
  // the same.
  if (!PA || !PB) return SA->formu || SA->formv || SB->formu || SB->formv ? 0 : 1;
  // New parameters are collected here and written to e only after both surfaces succeed, so a
  // failure on B does not leave A's half moved.
  double uv[2][2] = {{e->A.uv[0], e->A.uv[1]}, {e->B.uv[0], e->B.uv[1]}};
  int changed = 0;
  for (int i = 0; i < 2; i++) {
    AG_SSX_END_SRF *sub = i ? &e->B : &e->A;
    AG_SURFACE *S = i ? SB : SA, *P = i ? PB : PA, *O = i ? SA : SB, *OP = i ? PA : PB;
    if (ag_ssx_uv_in_patch(sub->uv[0], sub->uv[1], P, AG_SSX_PAR_TOL)) continue;
    if (!sub->bnd) {
      const int found = ag_pt_on_bs_srf(P, e->P, uv[i], status);
      if (*status || !found) return 0;
      double Q[3];
      if (ag_eval_srf_pt(uv[i][0], uv[i][1], P, Q) < 0 || ag_v_dist(Q, e->P, 3) > tol) return 0;
    } else {
      // A whole side of the domain maps to the pole, so the point alone cannot fix the parameter
      // along that side. The branch matching e's tangent does.
      int flags[4] = {0, 0, 0, 0};
      if (!ag_srf_pole_sides(S, sub->uv, flags)) return 0;
      int side = -1;
      for (int k = 0; k < 4; k++)
        if (flags[k]) side = k;
      if (!ag_ssx_end_pole_uv(P, side, O, OP, e, i, uv[i])) return 0;
    }
    changed |= 1 << i;
  }
  if (!changed) return 1;
  double SuA[3], SvA[3], SuB[3], SvB[3], PA3[3], PB3[3], NA[3], NB[3];
  for (int i = 0; i < 2; i++) {
    AG_SSX_END_SRF *sub = i ? &e->B : &e->A;
    sub->uv[0] = uv[i][0];
    sub->uv[1] = uv[i][1];
    AG_SURFACE *S = i ? SB : SA;
    if (changed & (1 << i)) {
      ag_find_srf_span(uv[i][0], uv[i][1], S);
      sub->node = S->node;
    }
  }
  // Both directions are recomputed even if one surface changed, since they share the tangent. If
  // the cross product is too short the old tangent is kept and projected again; if an evaluation
  // fails, tangent and directions stay as they were and the end still counts as fixed.
  const int ea = ag_eval_srf_nrm_all(uv[0][0], uv[0][1], SA, PA3, SuA, SvA, NA);
  const int eb = ag_eval_srf_nrm_all(uv[1][0], uv[1][1], SB, PB3, SuB, SvB, NB);
  if (ea >= 0 && eb >= 0) {
    double T[3];
    ag_v_cross(NB, NA, T);
    if (ag_v_len_l1(T, 3) > AG_SSX_SQRT_EPS && ag_v_unit_tol(T, T, 3, 10.0 * AG_SSX_MACH_EPS))
      ag_v_copy(T, e->T, 3);
    ag_ssx_set_dir(e->T, SuA, SvA, e->A.duv, status);
    if (!*status) ag_ssx_set_dir(e->T, SuB, SvB, e->B.duv, status);
  }
  return *status ? 0 : 1;
}

/* ------------------------------------------------------------------------
 * Point chains
 * ------------------------------------------------------------------------ */
int ag_ssx_pseg_touch(int mode, AG_SSX_END *s, AG_XSS_PSEG *p, double *dist) {
  AG_SSX_END *x = mode == 0 ? s : s->prev;
  AG_SSX_END *y = mode == 0 ? ag_ssx_pseg_last(p) : ag_ssx_pseg_first(p);
  if (!x || !y) return 0;
  // Only codes -1 and 1 can join. An end on the surface's boundary carries -2 or 2, and the curve
  // stops there.
  if (x->code != (mode == 0 ? -1 : 1) || y->code != (mode == 0 ? 1 : -1)) return 0;
  if (x->branch || y->branch) return 0;
  // A shared id is an exact match and returns without setting *dist.
  if (x->id == y->id) return 1;
  *dist = ag_v_dist(x->P, y->P, 3);
  return *dist < AG_XSS_TOL && ag_v_dot(x->T, y->T, 3) > AG_COS_HALF_DEG ? 2 : 0;
}

// Returns 0 with the outputs untouched when no end qualifies, so the caller must initialise them.
int ag_ssx_chain_sides(AG_SSX_END *s, int *lhsA, int *lhsB, int *rhsA, int *rhsB) {
  AG_SSX_END *e = s;
  if (e) do {
      if (!e->branch || !e->code) {
        *lhsA = e->A.lhs;
        *rhsA = e->A.rhs;
        *lhsB = e->B.lhs;
        *rhsB = e->B.rhs;
        return 1;
      }
      e = e->next;
    } while (e && e != s);
  return 0;
}

/* Appends the chain (ring) at `chain` behind the chain of p. */
static void ag_ssx_chain_append(AG_XSS_PSEG *p, AG_SSX_END *chain) {
  // Only vtx0 is refreshed; the caller must set vtx1 to the new last end.
  AG_SSX_END *head = ag_ssx_pseg_first(p);
  ag_sbx_ring_add(&head, chain);
  p->vtx0 = reinterpret_cast<AG_XSS_VTX *>(head);
}

// s must head a ring holding just its chain, because s->prev is taken as the finish. The ends pass
// to the segment that receives them.
void ag_ssx_pseg_add(AG_XSS_PSEG **ring, AG_SSX_END *s) {
  AG_SSX_END *f = s->prev;
  // Mode 0 looks for the segment the chain continues, mode 1 for the one
  // continuing it: an exact match (same id) ends the search, else the
  // nearest near one counts.
  AG_XSS_PSEG *found[2] = {nullptr, nullptr};
  int exact[2] = {0, 0};
  double best[2] = {0.0, 0.0};
  // A chain whose two ends share an id is closed already, and one running from boundary to
  // boundary has nothing to join, so both skip the search.
  if (s->id != f->id && *ring && !(s->code <= -2 && f->code >= 2)) {
    AG_XSS_PSEG *p = *ring;
    do {
      for (int m = 0; m < 2; m++) {
        if (exact[m]) continue;
        double d = 0.0;
        const int t = ag_ssx_pseg_touch(m, s, p, &d);
        if (t == 1) {
          found[m] = p;
          exact[m] = 1;
        } else if (t == 2 && (!found[m] || d < best[m])) {
          found[m] = p;
          best[m] = d;
        }
      }
      p = p->next;
    } while (p && p != *ring && !(exact[0] && exact[1]));
  }
  AG_XSS_PSEG *before = found[0], *after = found[1];
  if (!before && !after) {
    int sides[4] = {0, 0, 0, 0};
    ag_ssx_chain_sides(s, &sides[0], &sides[2], &sides[1], &sides[3]);
    AG_XSS_PSEG *n = ag_ssx_pseg_bld(*ring, s, f, sides[0], sides[1], sides[2], sides[3]);
    if (n) *ring = n;
    return;
  }
  // The chain goes in front: the old ends are added behind s and only vtx0 moves, as the last end
  // is unchanged.
  if (!before) {
    AG_SSX_END *pf = ag_ssx_pseg_first(after);
    AG_SSX_END *head = s;
    ag_sbx_ring_add(&head, pf);
    after->vtx0 = reinterpret_cast<AG_XSS_VTX *>(s);
    return;
  }
  ag_ssx_chain_append(before, s);
  // When the same segment matches at both ends the chain closes it, and there is no second segment
  // to merge.
  if (!after || after == before) {
    before->vtx1 = reinterpret_cast<AG_XSS_VTX *>(f);
    return;
  }
  ag_ssx_chain_append(before, ag_ssx_pseg_first(after));
  before->vtx1 = after->vtx1;
  // The ends now belong to before, so after must let go of them, and the ring head must leave it,
  // before it is disposed of.
  after->vtx0 = after->vtx1 = nullptr;
  if (*ring == after) *ring = before;
  ag_db_xss_pseg(&after);
}

// Cutting s to f out first makes f the predecessor of s, which ag_ssx_pseg_add relies on.
int ag_ssx_connect(AG_SSX_END **ring, AG_SSX_END *s, AG_SSX_END *f, AG_XSS_PSEG **psegs) {
  ag_sbx_ring_cut(ring, s, f);
  ag_ssx_pseg_add(psegs, s);
  return 1;
}

int ag_ssx_pseg_find(AG_XSS_PSEG *ring, int id1, int id2, AG_XSS_PSEG **pseg, AG_SSX_END **end1,
                     AG_SSX_END **end2) {
  AG_XSS_PSEG *p = ring;
  if (p) do {
      AG_SSX_END *first = ag_ssx_pseg_first(p), *x = first;
      if (x) do {
          if (x->id == id1 && ag_sbx_code_sign(x) < 0) {
            // The search stops at the chain's first end without wrapping, so id2 must come after
            // id1 in curve order.
            for (AG_SSX_END *y = x->next; y && y != first; y = y->next)
              if (y->id == id2 && ag_sbx_code_sign(y) > 0) {
                if (pseg) *pseg = p;
                if (end1) *end1 = x;
                if (end2) *end2 = y;
                return 1;
              }
          }
          x = x->next;
        } while (x && x != first);
      p = p->next;
    } while (p && p != ring);
  return 0;
}

void ag_ssx_end_move_to(AG_SSX_END **from, AG_SSX_END *x, AG_SSX_END **to) {
  ag_sbx_ring_cut(from, x, x);
  ag_sbx_ring_add(to, x);
}

// Ends with a pair stay in *ring and the rest move to *loose. The kept ones gather in a separate
// ring because the loop runs until *ring is empty.
void ag_ssx_ends_release(AG_SSX_END **ring, AG_SSX_END **loose) {
  AG_SSX_END *keep = nullptr;
  while (*ring) {
    AG_SSX_END *e = *ring;
    ag_sbx_ring_cut(ring, e, e);
    if (e->pair) ag_sbx_ring_add(&keep, e);
    else ag_sbx_ring_add(loose, e);
  }
  *ring = keep;
}
