/* ag_con_sweep2.cpp: shape curves swept along one or two rails.  Each
 * segment between two consecutive shapes starts as the Coons-type sum of
 * the surface ruled between the rails, the surface ruled between the
 * shapes and their bilinear corner patch; the shape-modification solver
 * then pulls its cross-sections onto the shapes carried along the rails by
 * the sweep frame (scaled by the rails' separation, blended from one shape
 * to the next).  Segments are made compatible and joined along u. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_constr.h"
#include "ag/ag_mvs.h"
#include "ag/ag_sweep2.h"

/* ------------------------------------------------------------------------
 * Principal axes
 * ------------------------------------------------------------------------ */
void ag_pts_principal_axis(int n, const double *const *pts, double *axis, double *mean,
                           double *axes, int *status) {
  int dummy = 0;
  // The status starts as -1, so each early return below reports failure without setting it again.
  // A caller that passes no status is served by the local one.
  if (!status) status = &dummy;
  *status = -1;
  if (n < 1 || !pts || !axis || !mean) return;
  double c[10] = {0.0};
  for (int k = 0; k < n; k++) {
    const double *p = pts[k];
    if (!p) return;
    // The sums are laid out as count, three coordinates, three squares, then the products yz, xz
    // and xy.
    c[0] += 1.0;
    for (int i = 0; i < 3; i++) c[1 + i] += p[i], c[4 + i] += p[i] * p[i];
    c[7] += p[1] * p[2];
    c[8] += p[0] * p[2];
    c[9] += p[0] * p[1];
  }
  for (int i = 0; i < 3; i++) mean[i] = c[1 + i] / n;
  const double origin[3] = {0.0, 0.0, 0.0};
  double X[3][3], m[3];
  int st = 0;
  // The tolerance grows with the sum of the squared coordinates, so it keeps pace with the size of
  // the input; the added 1 keeps it above zero when all points lie at the origin.
  ag_quadric_axes(c, origin, mean, ag_mach_eps * (c[4] + c[5] + c[6] + 1.0), X[0], X[1], X[2],
                  &m[0], &m[1], &m[2], &st);
  if (st) return;
  // The least spread along an axis is the largest moment of inertia about
  // it; order the axes by increasing moment.
  int order[3] = {0, 1, 2};
  // Sorts the indices rather than the vectors, so X and m stay paired. Moments 5, 2, 9 give the
  // order 1, 0, 2.
  for (int a = 0; a < 3; a++)
    for (int b = a + 1; b < 3; b++)
      if (m[order[b]] < m[order[a]]) {
        const int x = order[a];
        order[a] = order[b];
        order[b] = x;
      }
  ag_v_copy(X[order[2]], axis, 3);
  if (!ag_v_unit(axis, 3)) return;
  // The three axes are stored by increasing moment, so the last one has the direction of the
  // result axis.
  if (axes)
    for (int k = 0; k < 3; k++) ag_v_copy(X[order[k]], axes + 3 * k, 3);
  *status = 0;
}

/* ------------------------------------------------------------------------
 * Small helpers on splines
 * ------------------------------------------------------------------------ */
static void sw2_start(AG_SPLINE *bs, double *P) { ag_eval_crv_pt(*bs->node0->t, bs, P); }
static void sw2_end(AG_SPLINE *bs, double *P) { ag_eval_crv_pt(*bs->noden->t, bs, P); }
static void sw2_at(AG_SPLINE *bs, double t, double *P) { ag_eval_crv_pt(t, bs, P); }

// Closed means that the end points coincide within a tolerance; tangents are not compared.
static int sw2_closed(AG_SPLINE *bs) {
  double a[3], b[3];
  sw2_start(bs, a);
  sw2_end(bs, b);
  return ag_v_dist(a, b, 3) <= AG_SWEEP2_CLOSED_TOL;
}

/* A copy of ob as one 3D spline on [0, 1], or null. */
static AG_SPLINE *sw2_spline(AG_OB *ob) {
  AG_SPLINE *bs = nullptr;
  if (!ob || ag_ob_to_bs(ob, &bs) < 0 || !bs) return nullptr;
  // The frames and the control-point sums further down work on three coordinates, so a spline of
  // another dimension is refused.
  if (bs->dim != 3) {
    ag_db_bs(&bs);
    return nullptr;
  }
  return bs;
}

/* Cuts the rail to [r0, r1] (ordered; ends within AG_SWEEP2_SNAP_FRAC of
 * their span moved onto the nearer knot). */
static AG_SPLINE *sw2_trim_rail(AG_SPLINE *bs, const double *range) {
  // The spline passed in may be freed here, so the caller has to go on with the returned pointer.
  // Without a range the rail is kept whole.
  if (!range) return bs;
  double r[2] = {fmin(range[0], range[1]), fmax(range[0], range[1])};
  for (int e = 0; e < 2; e++) {
    for (AG_CNODE *x = bs->node0; x && x != bs->noden; x = x->next) {
      const double a = *x->t, b = *x->next->t;
      // Spans of zero length at repeated knots are passed over. The first real span that contains
      // the value decides, which is why the loop stops there.
      if (b <= a || r[e] < a || r[e] > b) continue;
      // Moving a near end onto the knot keeps the cut from leaving a sliver of a span. The
      // tolerance is a fraction of that one span, so it adapts to uneven knots.
      const double tol = AG_SWEEP2_SNAP_FRAC * (b - a);
      if (r[e] - a <= tol) r[e] = a;
      else if (b - r[e] <= tol) r[e] = b;
      break;
    }
  }
  double dom[2];
  ag_bs_domain(bs, dom);
  const double eps = AG_BS_KNOT_TOL;
  if (r[0] > dom[0] + eps) {
    // The split returns the part before r[0], which is dropped, while bs goes on as the part after
    // it.
    AG_SPLINE *before = ag_bs_split(bs, r[0]);
    if (before && before != bs) ag_db_bs(&before);
  }
  // The first cut has moved the start of the domain, so it is read again before the second.
  ag_bs_domain(bs, dom);
  if (r[1] < dom[1] - eps) {
    AG_SPLINE *before = ag_bs_split(bs, r[1]);
    if (before && before != bs) {
      // The part before r1 is kept.
      ag_db_bs(&bs);
      bs = before;
      // The piece is now linked to itself alone, so no link can lead back to the spline just
      // freed.
      bs->next = bs->prev = bs;
    }
  }
  return bs;
}

/* ------------------------------------------------------------------------
 * Frames
 * ------------------------------------------------------------------------ */
int ag_sweep2_frame(AG_SPLINE *rail1, AG_SPLINE *rail2, const double *axis, double t,
                    AG_SWEEP2_FRAME *f) {
  // With two rails X runs from rail 2 to rail 1, the origin is midway and Z is the mean tangent
  // freed of its X part. With one rail Z is the tangent and X the axis freed of its Z part.
  // Returns -1 when a direction vanishes, for instance where the rails touch or the rail runs
  // along the axis.
  if (!rail1 || !f) return -1;
  double P[3], T1[3];
  if (ag_eval_crv_d1(t, rail1, P, T1) < 0) return -1;
  if (rail2) {
    double Q[3], T2[3];
    if (ag_eval_crv_d1(t, rail2, Q, T2) < 0) return -1;
    ag_v_sub(P, Q, f->X, 3);
    f->width = ag_v_len(f->X, 3);
    for (int i = 0; i < 3; i++) f->O[i] = 0.5 * (P[i] + Q[i]);
    if (!ag_v_unit(f->X, 3)) return -1;
    double M[3];
    for (int i = 0; i < 3; i++) M[i] = 0.5 * (T1[i] + T2[i]);
    ag_v_add_s(M, -ag_v_dot(M, f->X, 3), f->X, f->Z, 3);
    if (!ag_v_unit(f->Z, 3)) return -1;
    // Y is X cross Z here but Z cross X for a single rail, so the two kinds of frame have opposite
    // handedness. A transform must pair two frames of the same kind, or it would mirror the shape.
    ag_v_cross(f->X, f->Z, f->Y);
    return ag_v_unit(f->Y, 3) ? 0 : -1;
  }
  if (!axis) return -1;
  ag_v_copy(P, f->O, 3);
  ag_v_copy(T1, f->Z, 3);
  if (!ag_v_unit(f->Z, 3)) return -1;
  ag_v_add_s(axis, -ag_v_dot(axis, f->Z, 3), f->Z, f->X, 3);
  if (!ag_v_unit(f->X, 3)) return -1;
  ag_v_cross(f->Z, f->X, f->Y);
  // With one rail there is no separation to follow; a width of 1 makes the ratio of two widths 1,
  // so shapes are carried without scaling.
  f->width = 1.0;
  return 0;
}

// Maps a point p to B->O + s R (p - A->O), where R turns A's axes onto B's. The matrix is stored
// by rows with the shift in the last column. Both frames must have unit axes at right angles, as
// ag_sweep2_frame makes them.
void ag_sweep2_frame_xform(const AG_SWEEP2_FRAME *A, const AG_SWEEP2_FRAME *B, double s,
                           double *m16) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      m16[4 * i + j] = s * (B->X[i] * A->X[j] + B->Y[i] * A->Y[j] + B->Z[i] * A->Z[j]);
  for (int i = 0; i < 3; i++) {
    double r = 0.0;
    for (int j = 0; j < 3; j++) r += m16[4 * i + j] * A->O[j];
    // The shift takes back what the turn and scale do to A's origin, so that A->O lands exactly on
    // B->O.
    m16[4 * i + 3] = B->O[i] - r;
  }
  m16[12] = m16[13] = m16[14] = 0.0;
  m16[15] = 1.0;
}

/* A copy of shape moved from frame A to frame B and scaled by s. */
static AG_SPLINE *sw2_moved(AG_SPLINE *shape, const AG_SWEEP2_FRAME *A, const AG_SWEEP2_FRAME *B,
                            double s) {
  // The copy is what gets moved, so the same shape can be carried again from its start position
  // for the next sample.
  AG_SPLINE *c = ag_bs_copy(shape, nullptr, nullptr);
  if (!c) return nullptr;
  double m[16];
  ag_sweep2_frame_xform(A, B, s, m);
  if (ag_xform(c, m) < 0) ag_db_bs(&c);
  return c;
}

/* ------------------------------------------------------------------------
 * Entry helpers
 * ------------------------------------------------------------------------ */
int ag_sweep2_shape_param(AG_OB *rail, AG_OB *shape, double *t) {
  // Finds where the shape meets the rail and gives the rail's parameter there. Returns 0; -1 when
  // a curve cannot be had or nothing meets; -2 when the first contact is marked parallel, in which
  // case t is set all the same.
  AG_CURVE *a = nullptr, *b = nullptr;
  if (!t || ag_ob_to_crv(rail, &a) != 0 || ag_ob_to_crv(shape, &b) != 0) {
    ag_db_crv(&a);
    ag_db_crv(&b);
    return -1;
  }
  double tol = AG_TOL_DIST;
  ag_tol_dist(&tol);
  AG_XCC_HEADER *x = ag_bld_xcch(a, b, 2.0 * tol, nullptr);
  int status = 0, code = -1;
  if (x) ag_xcc_eps(x, &status);
  if (x && x->ccxd0) {
    *t = x->ccxd0->s;
    code = x->ccxd0->parallel ? -2 : 0;
  }
  if (x) ag_db_xcch(&x);
  ag_db_crv(&a);
  ag_db_crv(&b);
  return code;
}

// The seam of a closed rail has two parameters, and a shape there may have been given the wrong
// one. The second and third values tell the direction. On [0, 1], the values 0, 0.3, 0.6, 0 are
// rising, so the last becomes 1; without the change the last segment would run back over the rail.
void ag_sweep2_fix_closed(double *t, int n, const double *dom) {
  if (!t || !dom || n < 3) return;
  const double tol = 1e-10 * fmax(1.0, dom[1] - dom[0]);
  if (t[1] > t[2]) {
    if (fabs(t[0] - dom[0]) <= tol) t[0] = dom[1];
    if (fabs(t[n - 1] - dom[1]) <= tol) t[n - 1] = dom[0];
  } else {
    if (fabs(t[0] - dom[1]) <= tol) t[0] = dom[0];
    if (fabs(t[n - 1] - dom[0]) <= tol) t[n - 1] = dom[1];
  }
}

/* ------------------------------------------------------------------------
 * The segment worker
 * ------------------------------------------------------------------------ */
struct SW2_WORK {
  // These are copies owned by the worker, freed by sw2_free. r2 and sb may be null on entry and
  // are made from the other curves; with a closed rail and closed shapes and no second rail given,
  // r2 stays null.
  AG_SPLINE *r1, *r2, *sa, *sb;
  // Filled when rail 1 is closed and no second rail is given; the other cases use two-rail frames.
  double axis[3];
  int closed_r1, closed_sa;
  AG_SURFACE *srf;
};

static void sw2_free(SW2_WORK *w) {
  // Should two members name the same spline, one is cleared first so that it is not freed twice.
  if (w->r2 == w->r1) w->r2 = nullptr;
  if (w->sb == w->sa) w->sb = nullptr;
  ag_db_bs(&w->r1);
  ag_db_bs(&w->r2);
  ag_db_bs(&w->sa);
  ag_db_bs(&w->sb);
  if (w->srf) ag_db_srf(&w->srf);
}

static int sw2_meet(const double *a, const double *b) {
  double small = AG_TOL_SMALL;
  ag_tol_small(&small);
  return ag_v_dist2(a, b, 3) <= small * small;
}

/* Rail 1 starting at shape a's start, shape b at rail 1's end: 0 or -4. */
static int sw2_orient(SW2_WORK *w) {
  // The rail is put right first, because the tests on the shapes compare with its start and end.
  // Each reversal is followed by a return to [0, 1], and the end points in use are read again. A
  // closed rail is not reversed, since both its ends lie at the same place.
  double r0[3], r1[3], a0[3], a1[3];
  sw2_start(w->r1, r0);
  sw2_end(w->r1, r1);
  sw2_start(w->sa, a0);
  sw2_end(w->sa, a1);
  if (!w->closed_r1 && (sw2_meet(r1, a0) || sw2_meet(r1, a1))) {
    ag_bs_reverse(w->r1);
    ag_bs_reparam01(w->r1);
    sw2_start(w->r1, r0);
    sw2_end(w->r1, r1);
  }
  if (!sw2_meet(r0, a0) && sw2_meet(r0, a1)) {
    ag_bs_reverse(w->sa);
    ag_bs_reparam01(w->sa);
    sw2_start(w->sa, a0);
  }
  if (!sw2_meet(r0, a0)) return -4;
  if (w->sb) {
    double b0[3], b1[3];
    sw2_start(w->sb, b0);
    sw2_end(w->sb, b1);
    if (!sw2_meet(b0, r1)) {
      if (!sw2_meet(b1, r1)) return -4;
      ag_bs_reverse(w->sb);
      ag_bs_reparam01(w->sb);
    }
  }
  return 0;
}

/* Rail 2 starting at shape a's end: 0 or -4. */
static int sw2_orient_rail2(SW2_WORK *w) {
  double a0[3], a1[3], q0[3], q1[3];
  sw2_start(w->sa, a0);
  sw2_end(w->sa, a1);
  sw2_start(w->r2, q0);
  sw2_end(w->r2, q1);
  if (sw2_meet(q0, a1)) return 0;
  if (sw2_meet(q1, a1)) {
    ag_bs_reverse(w->r2);
    ag_bs_reparam01(w->r2);
    return 0;
  }
  // Here rail 2 touches the shape at the end where rail 1 already starts, so the two cannot bound
  // the surface. A rail 2 that touches neither end is let through for a closed rail 1 alone.
  if (sw2_meet(q0, a0) || sw2_meet(q1, a0)) return -4;
  return w->closed_r1 ? 0 : -4;
}

/* The axis of a closed rail: the direction of least spread of its unit
 * tangents at AG_SWEEP2_AXIS_SAMPLES parameters.  0 or -1. */
static int sw2_axis(AG_SPLINE *r1, double *axis) {
  // The unit tangents are treated as points. For a flat closed rail they lie in one plane, so the
  // direction of least spread is the normal of that plane.
  double T[AG_SWEEP2_AXIS_SAMPLES][3], mean[3];
  const double *pts[AG_SWEEP2_AXIS_SAMPLES];
  double dom[2];
  ag_bs_domain(r1, dom);
  for (int k = 0; k < AG_SWEEP2_AXIS_SAMPLES; k++) {
    // The division is by the number of samples, not one less, so the end of the domain is left
    // out; on a closed rail it would count the seam twice.
    const double t = dom[0] + k * (dom[1] - dom[0]) / AG_SWEEP2_AXIS_SAMPLES;
    if (ag_eval_crv_tan(t, r1, T[k]) < 0) return -1;
    pts[k] = T[k];
  }
  int status = 0;
  ag_pts_principal_axis(AG_SWEEP2_AXIS_SAMPLES, pts, axis, mean, nullptr, &status);
  return status;
}

/* Rotates the spline about the axis through C so that direction a turns
 * onto direction b (nothing when they are parallel). */
static int sw2_turn(AG_SPLINE *bs, const double *C, const double *a, const double *b) {
  // The cross product supplies the axis, and atan2 of its length and the dot product the angle, so
  // a and b need not be unit vectors. Exactly opposite directions also return early, since they
  // leave no axis.
  double N[3];
  ag_v_cross(a, b, N);
  const double s = ag_v_len(N, 3), c = ag_v_dot(a, b, 3);
  if (s <= ag_mach_eps_sqrt * ag_v_len(a, 3) * ag_v_len(b, 3)) return 0;
  return ag_rotate(bs, C, N, atan2(s, c) / AG_DEG_TO_RAD) < 0 ? -1 : 0;
}

/* The end shape made from shape a at rail 1's end.  0 or -2. */
static int sw2_end_shape(SW2_WORK *w) {
  AG_SPLINE *b = ag_bs_copy(w->sa, nullptr, nullptr);
  if (!b) return -2;
  // Stored at once, so that sw2_free releases the copy when a later step fails.
  w->sb = b;
  double T0[3], T1[3], a0[3], r1[3], d[3];
  // The parameters 0 and 1 are the rail's ends only because the rail was brought to [0, 1] before.
  if (ag_eval_crv_tan(0.0, w->r1, T0) < 0 || ag_eval_crv_tan(1.0, w->r1, T1) < 0) return -2;
  sw2_start(b, a0);
  // Turns the copy about its start as the rail's tangent turns from end to end, and then shifts
  // that start onto the end of rail 1.
  if (sw2_turn(b, a0, T0, T1)) return -2;
  sw2_end(w->r1, r1);
  ag_v_sub(r1, a0, d, 3);
  if (ag_translate(b, d) < 0) return -2;
  if (!w->r2) return 0;
  double b0[3], b1[3], q1[3], c[3], e[3];
  sw2_start(b, b0);
  sw2_end(b, b1);
  sw2_end(w->r2, q1);
  const double chord = ag_v_dist(b0, b1, 3);
  if (chord <= 0.0) return -2;
  // The scale about the start makes the chord as long as the distance to the end of rail 2, and
  // the turn below points it there. A chord of 2 with rail 2 ending 3 away is scaled by 1.5. A
  // shape without a chord fails before this.
  if (ag_scale(b, b0, ag_v_dist(b0, q1, 3) / chord) < 0) return -2;
  sw2_end(b, b1);
  if (ag_v_dist(b1, q1, 3) > AG_BS_KNOT_TOL * fmax(1.0, ag_v_len(q1, 3))) {
    ag_v_sub(b1, b0, c, 3);
    ag_v_sub(q1, b0, e, 3);
    if (sw2_turn(b, b0, c, e)) return -2;
  }
  return 0;
}

/* Far end of a shape: its end, or for a closed one its middle. */
static void sw2_far(AG_SPLINE *s, int closed, double *P) {
  // On a closed shape the end is the start again, so the middle of the domain serves as the point
  // across from rail 1.
  if (closed) {
    double dom[2];
    ag_bs_domain(s, dom);
    sw2_at(s, 0.5 * (dom[0] + dom[1]), P);
  } else {
    sw2_end(s, P);
  }
}

/* The second rail of an open rail 1: a copy through shape a's far end,
 * scaled and turned to end at shape b's far end.  0 or -3. */
static int sw2_make_rail2(SW2_WORK *w) {
  // The shape at the end has to exist already, given or made by sw2_end_shape, since its far end
  // fixes where the new rail stops. Both shapes must be closed or both open.
  const int closed_sb = w->sb ? sw2_closed(w->sb) : 0;
  if (w->closed_sa != closed_sb) return -3;
  double fa[3], fb[3], r0[3], r1[3], d[3];
  sw2_far(w->sa, w->closed_sa, fa);
  sw2_far(w->sb, closed_sb, fb);
  sw2_start(w->r1, r0);
  sw2_end(w->r1, r1);
  AG_SPLINE *q = ag_bs_copy(w->r1, nullptr, nullptr);
  if (!q) return -3;
  w->r2 = q;
  ag_v_sub(fa, r0, d, 3);
  if (ag_translate(q, d) < 0) return -3;
  const double len = ag_v_dist(r0, r1, 3);
  // The scale is about the far end of shape a, so the new rail keeps its start there while its
  // chord takes the length from fa to fb.
  if (len <= 0.0 || ag_scale(q, fa, ag_v_dist(fa, fb, 3) / len) < 0) return -3;
  double q1[3], a[3], b[3];
  sw2_end(q, q1);
  // The compared value is a squared distance, so 1e-12 stands for a gap of 1e-6.
  if (ag_v_dist2(q1, fb, 3) > 1e-12) {
    ag_v_sub(q1, fa, a, 3);
    ag_v_sub(fb, fa, b, 3);
    if (sw2_turn(q, fa, a, b)) return -3;
  }
  return 0;
}

/* The second rail of a closed rail 1 with an open shape: rail 1 moved by
 * shape a's chord, held at that chord in rail 1's frame by the
 * shape-modification solver.  0 or -3. */
static int sw2_rail2_closed(SW2_WORK *w) {
  double a0[3], a1[3], chord[3];
  sw2_start(w->sa, a0);
  sw2_end(w->sa, a1);
  ag_v_sub(a1, a0, chord, 3);
  AG_SPLINE *q = ag_bs_copy(w->r1, nullptr, nullptr);
  if (!q) return -3;
  w->r2 = q;
  if (ag_translate(q, chord) < 0) return -3;
  AG_SWEEP2_FRAME f0;
  if (ag_sweep2_frame(w->r1, nullptr, w->axis, 0.0, &f0)) return -3;
  // The chord's components in the frame at the start. Used again with the frame at t, they give
  // the point the second rail should pass through there.
  const double abc[3] = {ag_v_dot(chord, f0.X, 3), ag_v_dot(chord, f0.Y, 3),
                         ag_v_dot(chord, f0.Z, 3)};
  int err = 0;
  AG_MVS_PROBLEM *p = ag_mvs_bld(q, 1, &err);
  if (!p || err) {
    if (p) ag_mvs_db(&p, &err);
    return -3;
  }
  // A spline of degree m with n spans has m + n control points. The first and last are held, so
  // the new rail stays closed at the shape's far end.
  const int first = 0, last = q->m + q->n - 1;
  ag_mvs_fix_var(p, 0, &first, 0, &err);
  if (!err) ag_mvs_fix_var(p, 0, &last, 0, &err);
  if (!err) ag_mvs_setup(p, &err);
  for (AG_CNODE *x = q->node0; !err && x && x != q->noden; x = x->next) {
    const double a = *x->t, b = *x->next->t;
    if (b <= a) continue;
    for (int k = 0; k <= q->m; k++) {
      // Takes m + 1 samples per span, beginning at its left knot and stopping short of its right
      // one. A cubic span [0, 0.4] is sampled at 0, 0.1, 0.2 and 0.3, and no knot is sampled
      // twice.
      const double t = a + (b - a) * k / (q->m + 1);
      AG_SWEEP2_FRAME f;
      // A sample without a frame is left out, and the others still shape the rail.
      if (ag_sweep2_frame(w->r1, nullptr, w->axis, t, &f)) continue;
      double P[3];
      for (int i = 0; i < 3; i++) P[i] = f.O[i] + abc[0] * f.X[i] + abc[1] * f.Y[i] + abc[2] * f.Z[i];
      int e = 0;
      ag_mvs_pt_cnstr_w(p, P, 0, &t, 1.0, &e);
    }
  }
  if (!err) ag_mvs_apply(p, &err);
  int e2 = 0;
  ag_mvs_db(&p, &e2);
  return err ? -3 : 0;
}

/* Raises the surface's degree in u (dir 0) or v to m: 0 or -1. */
static int sw2_raise(AG_SURFACE **s, int dir, int m) {
  // The surface is replaced after each successful step, so on failure the pointer still names a
  // surface that the caller can free.
  while ((dir == 0 ? (*s)->mu : (*s)->mv) < m) {
    AG_SURFACE *r = dir == 0 ? ag_srf_raise_deg_u(*s) : ag_srf_raise_deg_v(*s);
    if (!r) return -1;
    ag_db_srf(s);
    *s = r;
  }
  return 0;
}

/* The Coons-type start surface: rail surface + shape surface - corner
 * patch, control point by control point.  Null on failure. */
static AG_SURFACE *sw2_coons(SW2_WORK *w) {
  // With a closed rail and closed shapes there is no second rail, and rail 1 stands in for it.
  AG_SPLINE *rail2 = w->r2 ? w->r2 : w->r1;
  AG_SPLINE *shape2 = w->sb ? w->sb : w->sa;
  double a0[3], a1[3], b0[3], b1[3];
  sw2_start(w->sa, a0);
  sw2_end(w->sa, a1);
  sw2_start(shape2, b0);
  sw2_end(shape2, b1);
  // R has u along the rails and v across them; S has v along the shapes and u from one to the
  // other. Both contain the straight patch between the corners, so C is subtracted once.
  AG_SURFACE *R = ag_srf_rul(w->r1, rail2, 0.0, 1.0, 1);
  AG_SURFACE *S = ag_srf_rul(w->sa, shape2, 0.0, 1.0, 0);
  AG_SURFACE *C = ag_srf_bilinear(a0, a1, b0, b1);
  AG_SURFACE *out = nullptr;
  const int mu = w->r1->m, mv = w->sa->m;
  // The sum goes point by point, which needs equal degrees and knots in all three. Degrees are
  // raised first, then the knots of rail and shape are merged into the surfaces that lack them.
  if (R && S && C && !sw2_raise(&R, 1, mv) && !sw2_raise(&S, 0, mu) && !sw2_raise(&C, 0, mu) &&
      !sw2_raise(&C, 1, mv)) {
    ag_srf_merge_kn(S, w->r1, 0);
    ag_srf_merge_kn(C, w->r1, 0);
    ag_srf_merge_kn(R, w->sa, 1);
    ag_srf_merge_kn(C, w->sa, 1);
    // The weights come from the rational one (the shapes' first).
    AG_SURFACE *base = (S->ratu || S->ratv || !(R->ratu || R->ratv)) ? S : R;
    AG_SURFACE *o1 = base == S ? R : S;
    // Merged grids that still differ in size have no matching points, and the result stays null.
    if (R->nu == S->nu && R->nv == S->nv && C->nu == S->nu && C->nv == S->nv) {
      // Plain coordinates are needed here, since coordinates multiplied by different weights
      // cannot be added. The sum is written into base, which keeps its own weights.
      ag_srf_to_nonhomog(R);
      ag_srf_to_nonhomog(S);
      ag_srf_to_nonhomog(C);
      AG_SNODE *rb = base->node0, *ro = o1->node0, *rc = C->node0;
      for (; rb && ro && rc; rb = rb->vnext, ro = ro->vnext, rc = rc->vnext)
        for (AG_SNODE *xb = rb, *xo = ro, *xc = rc; xb && xo && xc;
             xb = xb->unext, xo = xo->unext, xc = xc->unext)
          for (int i = 0; i < 3; i++) xb->Pw[i] += xo->Pw[i] - xc->Pw[i];
      out = base;
      // The returned surface is taken out of the cleanup below, which frees the other two.
      if (base == S) S = nullptr;
      else R = nullptr;
    }
  }
  if (R) ag_db_srf(&R);
  if (S) ag_db_srf(&S);
  if (C) ag_db_srf(&C);
  return out;
}

/* The correction of the start surface toward the carried shapes.  0; -4
 * a frame that fails at a sample; -5 the problem cannot be built or
 * solved. */
static int sw2_correct(SW2_WORK *w, const AG_SWEEP2_FRAME *f0, const AG_SWEEP2_FRAME *f1) {
  // Samples the start surface inside each span, asks the solver for the point of the carried shape
  // at every sample, and applies all the conditions together at the end.
  AG_SURFACE *s = w->srf;
  int err = 0;
  AG_MVS_PROBLEM *p = ag_mvs_bld(s, 1, &err);
  if (!p || err) {
    if (p) ag_mvs_db(&p, &err);
    return -5;
  }
  ag_mvs_fix_ends(p, 0, 1, 1, 1, 1, &err);
  if (!err) ag_mvs_setup(p, &err);
  int code = err ? -5 : 0;
  AG_SPLINE *rail2 = w->r2;
  const double *axis = rail2 ? nullptr : w->axis;
  bool first_t = true;
  for (AG_SNODE *cu = s->node0; !code && cu && cu->unext; cu = cu->unext) {
    const double ua = *cu->u, ub = *cu->unext->u;
    if (ub <= ua) continue;
    for (int k = 0; !code && k <= s->mu; k++, first_t = false) {
      // The sample at u = 0 is left out, because the surface has shape a there already; the
      // spacing below stops short of u = 1 as well.
      if (first_t) continue;
      const double t = ua + (ub - ua) * k / (s->mu + 1);
      AG_SWEEP2_FRAME f;
      if (ag_sweep2_frame(w->r1, rail2, axis, t, &f)) {
        code = -4;
        break;
      }
      // The shape grows with the distance between the rails: where they stand 3 apart after
      // starting 2 apart, it is scaled by 1.5.
      AG_SPLINE *A = sw2_moved(w->sa, f0, &f, f0->width > 0 ? f.width / f0->width : 1.0);
      AG_SPLINE *B = nullptr;
      // On a closed rail the end shape is a copy of shape a, so there is nothing to blend and A
      // alone is carried.
      if (A && !w->closed_r1 && w->sb)
        B = sw2_moved(w->sb, f1, &f, f1->width > 0 ? f.width / f1->width : 1.0);
      if (!A || (!w->closed_r1 && w->sb && !B)) {
        ag_db_bs(&A);
        ag_db_bs(&B);
        code = -5;
        break;
      }
      if (B) {
        // Blending point by point relies on the two shapes having been made compatible by the
        // caller. The homogeneous form lets the weights blend along with the coordinates.
        ag_bs_to_homog(A);
        ag_bs_to_homog(B);
        // The blend factor rises from 0 to 1 with zero slope at both ends, so near each end the
        // shape given there prevails. At t = 0.25 it is 0.0625 * 2.5 = 0.15625. It depends on the
        // rails running over [0, 1].
        const double h = t * t * (3.0 - 2.0 * t), wdt = A->dim + (A->rat ? 1 : 0);
        for (AG_CNODE *x = A->node0, *y = B->node0; x && y && x->Pw && y->Pw; x = x->next, y = y->next)
          for (int i = 0; i < wdt; i++) x->Pw[i] = (1.0 - h) * x->Pw[i] + h * y->Pw[i];
        ag_bs_changed(A);
      }
      bool first_s = true;
      for (AG_SNODE *cv = s->node0; cv && cv->vnext; cv = cv->vnext) {
        const double va = *cv->v, vb = *cv->vnext->v;
        if (vb <= va) continue;
        for (int j = 0; j <= s->mv; j++, first_s = false) {
          // The first sample in v lies on rail 1, which the start surface already follows.
          if (first_s) continue;
          const double v = va + (vb - va) * j / (s->mv + 1);
          double P[3];
          sw2_at(A, v, P);
          const double par[2] = {t, v};
          int e = 0;
          ag_mvs_pt_cnstr_w(p, P, 0, par, 1.0, &e);
        }
      }
      ag_db_bs(&A);
      ag_db_bs(&B);
    }
  }
  if (!code) {
    ag_mvs_apply(p, &err);
    if (err) code = -5;
  }
  // The problem is released on success and failure alike; its own status is kept apart from the
  // result.
  int e2 = 0;
  ag_mvs_db(&p, &e2);
  return code;
}

/* 1 when the surface is degree 1 with one span in u or in v. */
static int sw2_straight(const AG_SURFACE *s) {
  // One span of degree 1 has just two lines of control points, and both are edges of the surface,
  // so there is no inside left to correct.
  return (s->mu == 1 && s->nu == 1) || (s->mv == 1 && s->nv == 1);
}

// Builds one segment. Returns 0; -1 for missing arguments; -2 for a shape, -3 for a rail that
// cannot be used or made; -4 when curves do not meet or a frame fails; -5 when the surface cannot
// be built or corrected. After a failure the surface is null and the lengths are 0.
int ag_con_sweep2_rec(AG_OB *rail1, const double *range1, AG_OB *rail2, const double *range2,
                      AG_OB *shape_a, AG_OB *shape_b, AG_SURFACE **srf, double *len_u,
                      double *len_v) {
  if (srf) *srf = nullptr;
  if (len_u) *len_u = 0.0;
  if (len_v) *len_v = 0.0;
  if (!srf || (!shape_a && !shape_b) || (!rail1 && !rail2)) return -1;
  if (!rail1) {
    // The second rail takes the place of the first, and turning v around afterwards puts it back
    // on its own side.
    const int r = ag_con_sweep2_rec(rail2, range2, nullptr, nullptr, shape_a, shape_b, srf, len_u,
                                    len_v);
    if (r == 0) ag_srf_rev_v(*srf);
    return r;
  }
  if (!shape_a) {
    // Shape b takes the place of a, so the result runs from b, and u is reversed to make it end
    // there.
    const int r = ag_con_sweep2_rec(rail1, range1, rail2, range2, shape_b, nullptr, srf, len_u,
                                    len_v);
    if (r == 0) ag_srf_rev_u(*srf);
    return r;
  }
  SW2_WORK w;
  // All members start null, so sw2_free can be called after a failure at any stage.
  memset(&w, 0, sizeof(w));
  int code = 0;
  w.r1 = sw2_spline(rail1);
  if (!w.r1) return -3;
  w.r1 = sw2_trim_rail(w.r1, range1);
  ag_bs_reparam01(w.r1);
  w.closed_r1 = sw2_closed(w.r1);
  if (w.closed_r1 && !rail2 && sw2_axis(w.r1, w.axis)) code = -3;
  // A closed rail ends where it starts, so there is no room for a second, different shape.
  if (!code && w.closed_r1 && shape_b) code = -2;
  if (!code) {
    w.sa = sw2_spline(shape_a);
    w.sb = shape_b ? sw2_spline(shape_b) : nullptr;
    if (!w.sa || (shape_b && !w.sb)) code = -2;
  }
  if (!code) {
    ag_bs_reparam01(w.sa);
    if (w.sb) ag_bs_reparam01(w.sb);
    w.closed_sa = sw2_closed(w.sa);
    code = sw2_orient(&w);
  }
  if (!code && rail2) {
    w.r2 = sw2_spline(rail2);
    if (!w.r2) code = -3;
    if (!code) {
      w.r2 = sw2_trim_rail(w.r2, range2);
      ag_bs_reparam01(w.r2);
      code = sw2_orient_rail2(&w);
    }
  }
  // The end shape is made before the second rail, because sw2_make_rail2 needs its far end, while
  // sw2_end_shape uses a second rail if one was given.
  if (!code && !w.sb) {
    if (w.closed_r1) {
      w.sb = ag_bs_copy(w.sa, nullptr, nullptr);
      if (!w.sb) code = -2;
    } else {
      code = sw2_end_shape(&w);
    }
  }
  if (!code && !w.r2) {
    if (w.closed_r1 && !w.closed_sa) code = sw2_rail2_closed(&w);
    else if (!w.closed_r1) code = sw2_make_rail2(&w);
    // Doing without a second rail is accepted just when both the rail and the shape are closed;
    // there the frames use the axis.
    if (!code && !w.r2 && (!w.closed_r1 || !w.closed_sa)) code = -3;
  }
  AG_SWEEP2_FRAME f0, f1;
  if (!code) {
    // Made and moved curves are brought back to [0, 1] so that each pair has one domain before its
    // degrees and knots are matched.
    ag_bs_reparam01(w.r1);
    if (w.r2) ag_bs_reparam01(w.r2);
    ag_bs_reparam01(w.sa);
    ag_bs_reparam01(w.sb);
    if (w.r2 && ag_bs_compat_tol(w.r1, AG_SWEEP2_COMPAT_TOL, w.r2, AG_SWEEP2_COMPAT_TOL)) code = -3;
    if (!code && ag_bs_compat_tol(w.sa, AG_SWEEP2_COMPAT_TOL, w.sb, AG_SWEEP2_COMPAT_TOL)) code = -2;
  }
  if (!code) {
    const double *axis = w.r2 ? nullptr : w.axis;
    if (ag_sweep2_frame(w.r1, w.r2, axis, 0.0, &f0) || ag_sweep2_frame(w.r1, w.r2, axis, 1.0, &f1))
      code = -4;
  }
  if (!code) {
    // The lengths are those of the control polygons, the longer of each pair. The caller uses them
    // as parameter ranges.
    if (len_u) *len_u = fmax(ag_bs_cp_len(w.r1), w.r2 ? ag_bs_cp_len(w.r2) : 0.0);
    if (len_v) *len_v = fmax(ag_bs_cp_len(w.sa), ag_bs_cp_len(w.sb));
    w.srf = sw2_coons(&w);
    if (!w.srf) code = -5;
  }
  if (!code && !sw2_straight(w.srf)) code = sw2_correct(&w, &f0, &f1);
  if (code) {
    sw2_free(&w);
    if (len_u) *len_u = 0.0;
    if (len_v) *len_v = 0.0;
    return code;
  }
  AG_SURFACE *s = w.srf;
  // Taken out of the worker first, or sw2_free would free the surface that is about to be
  // returned.
  w.srf = nullptr;
  sw2_free(&w);
  s->formu = s->formv = 0;
  s->poleu = s->polev = 0;
  s->stype = 0;
  ag_srf_box(s);
  ag_srf_set_props(s);
  ag_srf_set_sing(s);
  *srf = s;
  return 0;
}

/* ------------------------------------------------------------------------
 * The entry
 * ------------------------------------------------------------------------ */
/* Appends *seg after *result along u, both made compatible first (a
 * raised surface takes the old one's place); consumes *seg.
 * 0, or -1 when the two cannot be joined. */
static int sw2_append(AG_SURFACE **result, AG_SURFACE **seg) {
  // On success the segment has been joined into the first surface. On failure both pointers still
  // follow any replaced surface, and the caller deals with what is left in *seg.
  AG_SURFACE *a = *result, *b = *seg;
  for (int dir = 1; dir >= 0; dir--) {
    // v first, then u.
    while ((dir ? a->mv : a->mu) < (dir ? b->mv : b->mu)) {
      AG_SURFACE *r = dir ? ag_srf_raise_deg_v(a) : ag_srf_raise_deg_u(a);
      if (!r) return -1;
      ag_db_srf(result);
      *result = a = r;
    }
    while ((dir ? b->mv : b->mu) < (dir ? a->mv : a->mu)) {
      AG_SURFACE *r = dir ? ag_srf_raise_deg_v(b) : ag_srf_raise_deg_u(b);
      if (!r) return -1;
      ag_db_srf(seg);
      *seg = b = r;
    }
  }
  // As soon as one surface is rational, both are made so, because a single grid cannot mix points
  // with and without weights.
  if ((a->ratu || a->ratv || b->ratu || b->ratv) &&
      (ag_srf_make_rat(a) < 0 || ag_srf_make_rat(b) < 0))
    return -1;
  // Copying the knots in both directions leaves each surface with all the v knots of the two, so
  // their rows match along the seam.
  ag_srf_copy_kn_v(a, b, AG_BS_KNOT_TOL);
  ag_srf_copy_kn_v(b, a, AG_BS_KNOT_TOL);
  // The join is judged by its effect: the u spans of the first surface must have grown.
  const int before = a->nu;
  ag_srf_join_u(a, seg);
  return a->nu > before ? 0 : -1;
}

// Returns 0 for a full sweep, 1 when a later segment failed and the surface covers just the
// segments before it, and a negative code when there is no surface.
int ag_con_sweep2(AG_OB *rail1, AG_OB *rail2, int n, AG_OB **shapes, AG_SURFACE **srf) {
  if (!srf) return -1;
  *srf = nullptr;
  if (!shapes || n < 1 || n > AG_SWEEP2_MAX_SHAPES) return -2;
  for (int k = 0; k < n; k++)
    if (!shapes[k]) return -2;
  if (!rail1 && !rail2) return -3;
  double lu = 0.0, lv = 0.0;
  if (n == 1) {
    const int r = ag_con_sweep2_rec(rail1, nullptr, rail2, nullptr, shapes[0], nullptr, srf, &lu,
                                    &lv);
    if (r) return r;
    if (lu > 0.0) ag_srf_reparam_u(*srf, 0.0, lu);
    if (lv > 0.0) ag_srf_reparam_v(*srf, 0.0, lv);
    return 0;
  }
  double t1[AG_SWEEP2_MAX_SHAPES], t2[AG_SWEEP2_MAX_SHAPES];
  for (int k = 0; k < n; k++) {
    // With several shapes, each one has to meet every rail given, since its parameter there marks
    // where a segment begins or ends.
    int r = rail1 ? ag_sweep2_shape_param(rail1, shapes[k], &t1[k]) : 0;
    if (!r && rail2) r = ag_sweep2_shape_param(rail2, shapes[k], &t2[k]);
    if (r) return r;
  }
  for (int rail = 0; rail < 2; rail++) {
    AG_OB *ob = rail ? rail2 : rail1;
    AG_SPLINE *bs = ob ? sw2_spline(ob) : nullptr;
    // The direction is read from the second and third shapes, so fewer than three leave the seam
    // parameters as found.
    if (bs && sw2_closed(bs) && n >= 3) {
      double dom[2];
      ag_bs_domain(bs, dom);
      ag_sweep2_fix_closed(rail ? t2 : t1, n, dom);
    }
    ag_db_bs(&bs);
  }
  AG_SURFACE *result = nullptr;
  double lu_sum = 0.0, lv_max = 0.0;
  int failed = 0;
  for (int k = 0; k + 1 < n; k++) {
    const double r1[2] = {t1[k], t1[k + 1]}, r2[2] = {t2[k], t2[k + 1]};
    AG_SURFACE *seg = nullptr;
    failed = ag_con_sweep2_rec(rail1, rail1 ? r1 : nullptr, rail2, rail2 ? r2 : nullptr,
                               shapes[k], shapes[k + 1], &seg, &lu, &lv);
    if (!failed) {
      double d[4];
      ag_srf_domain(seg, d);
      // Each segment is placed right behind the one before in u, with its length as the range.
      // Lengths 4 and 6 give [0, 4] and [4, 10]; without this the ranges would overlap at the
      // join.
      const double L = lu > 0.0 ? lu : d[2] - d[0];
      ag_srf_reparam_u(seg, lu_sum, lu_sum + L);
      lu_sum += L;
      lv_max = fmax(lv_max, lv);
      if (!result) {
        result = seg;
      } else if (sw2_append(&result, &seg)) {
        // A segment that could not be appended is freed here, while the surface joined so far is
        // kept.
        if (seg) ag_db_srf(&seg);
        failed = -5;
      }
    }
    if (failed) break;
  }
  // Nothing was built, which means that the first segment failed, and its code is passed on.
  if (!result) return failed;
  // All segments share one v direction by now, so its range is set once, from the longest shape.
  if (lv_max > 0.0) ag_srf_reparam_v(result, 0.0, lv_max);
  ag_srf_box(result);
  *srf = result;
  return failed ? 1 : 0;
}
