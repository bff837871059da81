/* ag_x_cne_pairs.cpp: sphere/cone, cone/cone and cylinder/cone by angle
 * and branch.  The cone's generators (ag_x_cne_qd.cpp) give two branches
 * of points; the angle scheme (ag_xqd_scheme.cpp) cuts them at the
 * iso-line crossings and the branch-meeting angles, and each interval
 * whose middle lies on both bounded surfaces becomes cubic pieces fitted
 * within the header's ftol: branch +1 forward, branch -1 backward, so
 * that the two join head to tail.  Special positions give straight lines
 * or are left to the general engine. */
#include <math.h>
#include <stdlib.h>

#include "ag_xqd_int.h"

namespace {

// Intersects a cone with a sphere, a cylinder or another cone and delivers the result as one
// curve. The three entry functions check the surface types and call run, whose setup step
// describes the cone by its generators and the other surface by a quadratic form, in two frames
// that differ only in branch. Both frames point to one work record holding the points, angles and
// valid intervals, so the order is fixed: setup, angle sorting, the pieces of each branch, then
// isolated points. Special positions found by the setup replace this with straight lines, or make
// run decline the pair.
enum Other { SPHERE, CONE, CYLINDER };

// The branch comes from the frame and not from an argument, which is why each branch needs a frame
// of its own.
int at_op(double t, const void *frame, double *P) {
  const AG_XQQ_FRAME *f = (const AG_XQQ_FRAME *)frame;
  return ag_x_qd_at(t, f, P, f->branch);
}

// The result points into f, so it must not outlive the frames.
AG_XQD_OPS ops_of(AG_XQQ_FRAME f[2]) {
  AG_XQD_OPS ops = {};
  ops.frame[0] = &f[0];
  ops.frame[1] = &f[1];
  ops.nbr = 2;
  ops.at = at_op;
  ops.s1 = f[0].cne;
  ops.s2 = f[0].other;
  return ops;
}

// Either output may be null and is then skipped, so the same callback serves for points, tangents
// or both.
int eval_cb(double t, void *frame, double *P, double *T) {
  const AG_XQQ_FRAME *f = (const AG_XQQ_FRAME *)frame;
  if (P) ag_x_qd_at(t, f, P, f->branch);
  if (T) ag_x_qd_tan(t, f, T, f->branch);
  return 0;
}

/* The apex, reversed axis, cross vectors and slope of a cone record. */
int cone_frame(const AG_CNE_DATA *e, AG_XQQ_FRAME *f) {
  // The radius must grow from r1 to r2, which makes k negative: r1 = 1, r2 = 3 and height = 4 give
  // k = -0.5 and an apex 6 units back from C2 along the axis. A cylinder-like or reversed record
  // is refused before the divisions.
  if (e->height <= 0.0 || e->r2 - e->r1 <= 0.0) return 0;
  f->k = (e->r1 - e->r2) / e->height;
  ag_v_add_s(e->C2, e->height * e->r2 / (e->r1 - e->r2), e->axis, f->A, 3);
  ag_v_neg(e->axis, f->d, 3);
  double u[3];
  ag_v_frame(f->d, u, f->x, f->y);
  return 1;
}

/* M = I - c a a^T. */
void axis_form(const double *a, double c, double *M) {
  // Together with X and rho this describes the other quadric as (P - X)^T M (P - X) = rho. c = 0
  // gives the identity for a sphere, and c = 1 removes the axial part for a cylinder. For a cone c
  // is 1 + k^2: with k = -0.5, a point 2 along the axis and 1 away from it gives 5 - 1.25 * 4 = 0.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) M[3 * i + j] = (i == j ? 1.0 : 0.0) - c * a[i] * a[j];
}

// Adds the angle about the cone's axis of each of the n points, measured from f->y towards f->x,
// so a point straight along x gets pi/2. Returns 0 if an angle cannot be stored.
int angles_of(const AG_XQQ_FRAME *f, const double *pts, int n) {
  for (int i = 0; i < n; i++) {
    double q[3];
    ag_v_sub(pts + 3 * i, f->A, q, 3);
    const double a = ag_v_dot(q, f->x, 3), b = ag_v_dot(q, f->y, 3);
    double t = 0.0;
    if (fabs(a) < f->apex_tol && fabs(b) < f->apex_tol) {
      // A point on the axis has no angle of its own. It is passed over, except for two cones,
      // where it is entered as angle 0.
      if (!f->other_cone) continue;
    } else {
      t = atan2(a, b);
    }
    if (!ag_xqd_add_angle(f->work, t)) return 0;
  }
  return 1;
}

/* Fills both frames and the characteristic points with their angles. */
int frames(AG_SURFACE *cne, AG_SURFACE *other, Other kind, AG_XQQ_FRAME f[2], int *status) {
  *status = 0;
  // The caller must have set f[0].work beforehand; f[1] receives the same pointer when the frame
  // is copied.
  AG_XQD_WORK *w = f[0].work;
  const AG_CNE_DATA *e = (const AG_CNE_DATA *)ag_srf_type_data(cne, status);
  const void *rec = e ? ag_srf_type_data(other, status) : nullptr;
  if (!e || !rec || !cone_frame(e, &f[0])) {
    if (!*status) *status = 1;
    return 0;
  }
  f[0].cne = cne;
  f[0].other = other;
  f[0].apex_tol = 1e-8;
  if (kind == SPHERE) {
    const AG_SPH_DATA *s = (const AG_SPH_DATA *)rec;
    axis_form(s->axis, 0.0, f[0].M);
    ag_v_copy(s->centre, f[0].X, 3);
    f[0].size = s->radius;
    f[0].rho = s->radius * s->radius;
    f[0].dzero = 1e-12;
  } else if (kind == CYLINDER) {
    const AG_CYL_DATA *c = (const AG_CYL_DATA *)rec;
    axis_form(c->axis, 1.0, f[0].M);
    ag_v_copy(c->C0, f[0].X, 3);
    f[0].size = c->radius;
    f[0].rho = c->radius * c->radius;
    f[0].dzero = 1e-8;
  } else {
    AG_XQQ_FRAME g = {};
    const AG_CNE_DATA *b = (const AG_CNE_DATA *)rec;
    if (!cone_frame(b, &g)) {
      *status = 1;
      return 0;
    }
    // k is negative by construction, so size becomes the positive slope of the second cone.
    // cne_cne_mode later uses it as that cone's k, where only its square counts.
    f[0].size = -g.k;
    axis_form(b->axis, 1.0 + g.k * g.k, f[0].M);
    ag_v_copy(g.A, f[0].X, 3);
    f[0].rho = 0.0;
    f[0].other_cone = 1;
  }
  f[0].branch = 1;
  // The copy comes after the geometry is filled in, so that both frames agree on everything but
  // the branch.
  f[1] = f[0];
  f[1].branch = -1;
  // The iso-line search may refresh the boxes and so drop the cached
  // records: callers fetch them again afterwards.
  if (ag_xss_qd_crv(cne, other, &w->pts, status) == 0 && *status) return 0;
  // nchar marks where the characteristic points end. Later steps append piece ends to the same
  // array, and the line code must read only the first nchar.
  w->nchar = w->pts.n;
  if (!angles_of(&f[0], w->pts.P, w->nchar)) {
    *status = 1;
    return 0;
  }
  return 1;
}

/* The apex-touching angles when the cone's real apex lies on the other
 * quadric: the generators through it along the other's tangent plane. */
int apex_angles(AG_XQQ_FRAME *f, const AG_CNE_DATA *e) {
  // For a quadric through A, M (A - X) is its normal there; for a sphere that is simply the vector
  // from the centre to the apex.
  AG_XQD_WORK *w = f->work;
  double Q[3], MQ[3], a1 = 0.0, a2 = 0.0;
  ag_v_sub(f->A, f->X, Q, 3);
  for (int i = 0; i < 3; i++)
    MQ[i] = f->M[3 * i] * Q[0] + f->M[3 * i + 1] * Q[1] + f->M[3 * i + 2] * Q[2];
  // The angles are written straight into the list through w->ang, so the room has to be made
  // beforehand.
  if (!ag_xqd_reserve(w, w->nang + 4)) return 0;
  ag_x_qd_tang_pts(MQ, f->k, f->x, f->y, e->axis, w->ang, &w->nang, &a1, &a2);
  return 1;
}

// Both branches share the work record, so one call through f[0] prepares the list for both. It
// must come before pieces.
int sort_angles(AG_XQQ_FRAME f[2], int *status) {
  const AG_XQD_OPS ops = ops_of(f);
  return ag_xqd_sort(f[0].work, &ops, status);
}

// Tests the interval by its middle angle alone: for 0.2 to 0.6 the point at 0.4 decides. Returns 1
// to keep it, 0 to drop it and a negative value on failure.
int mid_ok(const AG_XQQ_FRAME *f, double a, double b, int *status) {
  double P[3];
  *status = 0;
  if (!ag_x_qd_at(0.5 * (a + b), f, P, f->branch)) return 0;
  // All generators meet at the apex, so a middle point there says nothing about the interval.
  if (ag_v_dist(P, f->A, 3) <= AG_XQD_ON_TOL) return 0;
  return ag_xqd_on_both(f->cne, f->other, P, status);
}

int pieces(AG_XQQ_FRAME *f, double ftol, AG_CURVE *crv, int *status) {
  *status = 0;
  AG_XQD_WORK *w = f->work;
  const int bi = f->branch > 0 ? 0 : 1, nv = w->nvalid[bi];
  // The entries are indices into w->ang, and neighbouring entries bound one interval.
  const int *v = w->valid[bi];
  const double tol = ftol > 0.0 ? ftol : AG_XSS_TOL;
  for (int j = 0; j + 1 < nv; j++) {
    // Branch -1 takes the intervals from last to first: with nv = 4, j = 0, 1, 2 gives i = 2, 1,
    // 0. Each is also fitted from b to a, which keeps the pieces in running order.
    const int i = f->branch > 0 ? j : nv - 2 - j;
    const double a = w->ang[v[i]], b = w->ang[v[i + 1]];
    // The interval in hand is recorded in the shared work, in ascending order for both branches,
    // before any point on it is evaluated.
    w->pair[0] = a, w->pair[1] = b;
    const int on = mid_ok(f, a, b, status);
    if (on < 0) return 0;
    if (!on) continue;
    int err = 0;
    AG_SPLINE *bs = f->branch > 0 ? ag_pcrv_fit_fn(a, b, eval_cb, f, tol, &err)
                                  : ag_pcrv_fit_fn(b, a, eval_cb, f, tol, &err);
    if (bs && (err == 5 || err == 6)) ag_db_bs(&bs);  // not within ftol: skipped
    if (bs) ag_crv_add_bs(crv, bs);
    const double ends[2] = {a, b};
    // The ends of a kept interval join the point list after the characteristic points, so they are
    // in the count that isolated passes on.
    for (double t : ends) {
      double P[3];
      if (ag_x_qd_at(t, f, P, f->branch) && ag_xqd_add_new_pt(w, w->nchar, P) < 0) {
        *status = 1;
        return 0;
      }
    }
  }
  return 1;
}

// Reads the point count at the time of the call, so it must run after the pieces of both branches
// have added their ends.
int isolated(AG_XSS_3D_HEADER *xh, AG_XQQ_FRAME f[2], int *status) {
  const AG_XQD_OPS ops = ops_of(f);
  return ag_xqd_isolated(xh, f[0].work, &ops, f[0].work->pts.n, status);
}

/* The segments of the line B + s D lying on both surfaces, between the
 * given points on it (those within AG_XSS_TOL of the line), in order of s:
 * each gap between neighbours whose middle lies on both surfaces becomes
 * a line.  Their number; -1 on a failure (*status set when a kernel
 * error). */
int line_runs(const AG_XQQ_FRAME *f, const double *B, const double *D, const double *pts,
              int n, AG_CURVE *crv, int *status) {
  // D must be a unit vector, so that s measures length and can be compared with AG_XSS_TOL. Fewer
  // than two points bound no segment.
  if (n < 2) return 0;
  double *s = (double *)calloc((size_t)n, sizeof(double));
  int *idx = (int *)calloc((size_t)n, sizeof(int));
  if (!s || !idx) {
    free(s);
    free(idx);
    return -1;
  }
  int m = 0, made = 0;
  for (int i = 0; i < n; i++) {
    const double *P = pts + 3 * i;
    if (ag_dist_pt_ln(P, B, D, 3) <= AG_XSS_TOL) s[m++] = ag_v_dot_diff(P, B, D, 3);
  }
  ag_xqd_order(s, m, idx);
  for (int i = 0; made >= 0 && i + 1 < m; i++) {
    const double s0 = s[idx[i]], s1 = s[idx[i + 1]];
    // Coinciding points leave no gap to fill. With s = 0, 0, 2 and 5 the first gap is skipped, and
    // the other two are judged by their middles at 1 and 3.5.
    if (s1 - s0 <= AG_XSS_TOL) continue;
    double P0[3], P1[3], M[3];
    ag_v_add_s(B, s0, D, P0, 3);
    ag_v_add_s(B, s1, D, P1, 3);
    ag_v_mid(P0, P1, M, 3);
    const int on = ag_xqd_on_both(f->cne, f->other, M, status);
    // The negative count also ends the loop through its condition, so both arrays are still freed
    // below.
    if (on < 0) made = -1;
    if (on <= 0) continue;
    const int r = ag_xqd_line(crv, P0, P1);
    made = r < 0 ? -1 : made + r;
  }
  free(s);
  free(idx);
  return made;
}

/* The candidate ends of a line: the characteristic points and the given
 * extra points that lie on both surfaces. */
int line_pts(const AG_XQQ_FRAME *f, const double *extra, int nextra, AG_PT3_ARRAY *out,
             int *status) {
  // Only the extra points are tested against the surfaces; the characteristic points are copied as
  // they are. The reservation covers just these two groups, so out should be empty on entry.
  const AG_XQD_WORK *w = f->work;
  if (!ag_pt3_array_reserve(out, w->nchar + nextra)) return 0;
  for (int i = 0; i < w->nchar; i++) ag_v_copy(w->pts.P + 3 * i, out->P + 3 * out->n++, 3);
  for (int i = 0; i < nextra; i++) {
    const int on = ag_xqd_on_both(f->cne, f->other, extra + 3 * i, status);
    if (on < 0) return 0;
    if (on) ag_v_copy(extra + 3 * i, out->P + 3 * out->n++, 3);
  }
  return 1;
}

/* Lines along one known line through the cone's apex. */
int lines_along(AG_XQQ_FRAME *f, const double *D, const double *extra, int nextra,
                AG_CURVE *crv) {
  // A kernel error stays in this local status. The caller sees only -1, which run turns into
  // *status = 1.
  int st = 0;
  AG_PT3_ARRAY p = {};
  int r = line_pts(f, extra, nextra, &p, &st) ? line_runs(f, f->A, D, p.P, p.n, crv, &st) : -1;
  ag_pt3_array_free(&p);
  return r;
}

/* Lines through the common apex of two cones: one run along each
 * direction from the apex to a characteristic point. */
int apex_lines(AG_XQQ_FRAME *f, AG_CURVE *crv) {
  AG_XQD_WORK *w = f->work;
  int st = 0, made = 0;
  AG_PT3_ARRAY p = {}, dirs = {};
  // The apex is offered as an extra point, so that a line can end there when it belongs to both
  // bounded surfaces.
  if (!line_pts(f, f->A, 1, &p, &st)) made = -1;
  for (int i = 0; i < w->nchar && made >= 0; i++) {
    double D[3];
    ag_v_sub(w->pts.P + 3 * i, f->A, D, 3);
    // A characteristic point at the apex gives no direction.
    if (ag_v_len(D, 3) <= AG_XSS_TOL) continue;
    ag_v_unit(D, 3);
    if (!ag_pt3_array_reserve(&dirs, dirs.n + 1)) {
      made = -1;
      break;
    }
    // The direction is written into the free slot first and counted only if it proves new;
    // otherwise the next one overwrites it. The absolute value treats opposite directions as one
    // line, since line_runs covers both sides of the apex and would make the segments twice.
    ag_v_copy(D, dirs.P + 3 * dirs.n, 3);
    int seen = 0;
    for (int j = 0; j < dirs.n && !seen; j++)
      seen = fabs(ag_v_dot(D, dirs.P + 3 * j, 3)) > 1.0 - 1e-12;
    if (seen) continue;
    dirs.n++;
    const int r = line_runs(f, f->A, D, p.P, p.n, crv, &st);
    made = r < 0 ? -1 : made + r;
  }
  ag_pt3_array_free(&p);
  ag_pt3_array_free(&dirs);
  return made;
}

/* The common line of two cones through both apexes. */
int apexes_line(AG_XQQ_FRAME *f, AG_CURVE *crv) {
  double D[3], ends[6];
  ag_v_sub(f->X, f->A, D, 3);
  // Coinciding apexes define no line, and the result is then no lines rather than an error.
  if (ag_v_unit(D, 3) != 1) return 0;
  ag_v_copy(f->A, ends, 3);
  ag_v_copy(f->X, ends + 3, 3);
  return lines_along(f, D, ends, 2, crv);
}

/* sin^2 of a cone's half-angle from its slope. */
double sin2_half(double k) { return k * k / (1.0 + k * k); }

/* 1 when the line from P along unit D makes the cone's half-angle with
 * its axis. */
int on_cone_dirs(const double *D, const double *axis, double k) {
  // c is the cosine of the angle to the axis, so 1 - c^2 is its squared sine. For k = -0.5 that
  // must be 0.25 / 1.25 = 0.2. Squaring makes the senses of D and the axis irrelevant.
  const double c = ag_v_dot(D, axis, 3);
  return fabs(1.0 - c * c - sin2_half(k)) < 1e-7;
}

// Returns 1 for a common apex, 2 when the first cone's real apex lies on the second cone, 3 when
// the line through both apexes is a generator of each, 0 for the general case and -1 on an error.
// The common apex is tested first, because the last test needs a direction between two distinct
// apexes.
int cne_cne_mode(AG_XQQ_FRAME *f, const AG_CNE_DATA *ea, const AG_CNE_DATA *eb,
                 AG_SURFACE *cneB, int *status) {
  if (ag_v_dist(f->A, f->X, 3) < 1e-7) return 1;
  double u = 0.0, v = 0.0;
  // A small r1 means the bounded cone really reaches its apex. A cone cut off before it has only a
  // virtual apex, which does not count here.
  if (ea->r1 < 1e-7 && ag_pt_on_cne(cneB, f->A, &u, &v, 1e-7, status)) return 2;
  if (*status) return -1;
  double D[3];
  ag_v_sub(f->X, f->A, D, 3);
  if (ag_v_unit(D, 3) == 1 && on_cone_dirs(D, ea->axis, f->k) && on_cone_dirs(D, eb->axis, f->size))
    return 3;
  return 0;
}

/* The general case: branch-meeting angles, the angle list, the pieces of
 * both branches and the isolated points. */
int general(AG_XSS_3D_HEADER *xh, AG_XQQ_FRAME f[2], int skip_plus, AG_CURVE *crv,
            int *status) {
  // The branch step must precede the sort, so that the angles it finds are in the list when the
  // intervals are formed.
  if (ag_x_qd_branch(&f[0]) < 0 || !sort_angles(f, status)) {
    if (!*status) *status = 1;
    return 0;
  }
  // When the apex lies on the sphere, each generator meets the sphere at the apex and at one
  // further point, so one branch would be nothing but the apex.
  if (!skip_plus && !pieces(&f[0], xh->ftol, crv, status)) return 0;
  if (!pieces(&f[1], xh->ftol, crv, status)) return 0;
  return isolated(xh, f, status);
}

/* Runs one pair: the frames made by `setup`, then lines or the general
 * case; the curve delivered.  0 when setup declines or fails. */
int run(AG_XSS_3D_HEADER *xh, AG_SURFACE *cne, AG_SURFACE *other, Other kind, int *status) {
  AG_XQD_WORK work = {};
  AG_XQQ_FRAME f[2] = {};
  // The setups reach the shared work through this pointer, so it has to be set before any of them
  // is called.
  f[0].work = &work;
  AG_CURVE *crv = ag_bld_crv(3);
  int ok = crv != nullptr, mode = 0;
  if (!crv) *status = 1;
  if (ok) {
    if (kind == SPHERE) ok = ag_x_sph_cne_setup(other, cne, f, &mode, status);
    else if (kind == CYLINDER) ok = ag_x_cyl_cne_setup(other, cne, f, &mode, status);
    else ok = ag_x_cne_cne_setup(cne, other, f, &mode, status);
  }
  // Clearing ok without setting *status tells the caller that the pair was declined, not that it
  // failed.
  if (ok && kind == CONE && mode == 2) ok = 0;  // the general engine's case
  if (ok) {
    int lines = 0;
    if (kind == CONE && mode == 1) lines = ag_x_cne_cne_apex_lines(f, crv);
    else if (kind == CONE && mode == 3) lines = ag_x_cne_cne_lines(f, crv);
    else if (kind == CYLINDER && mode == 1) lines = ag_x_cyl_cne_lines(f, crv);
    else ok = general(xh, f, kind == SPHERE && mode == 1, crv, status);
    if (lines < 0) {
      ok = 0;
      if (!*status) *status = 1;
    }
  }
  if (ok) ok = ag_xqd_deliver(xh, &crv, status);
  // There is no early return above, so the curve and the work arrays are released on success and
  // failure alike.
  ag_db_crv(&crv);
  ag_xqd_work_free(&work);
  return ok ? 1 : 0;
}

}  // namespace

// Sets *apex_flag when the cone's real apex lies on the sphere, and then adds the angles at which
// generators touch it there. run uses the flag to leave out branch +1.
int ag_x_sph_cne_setup(AG_SURFACE *sph, AG_SURFACE *cne, AG_XQQ_FRAME f[2], int *apex_flag,
                       int *status) {
  *apex_flag = 0;
  if (!frames(cne, sph, SPHERE, f, status)) return 0;
  // The record is fetched again because frames may have dropped the cached one.
  const AG_CNE_DATA *e = (const AG_CNE_DATA *)ag_srf_type_data(cne, status);
  if (!e) return 0;
  if (e->r1 < 1e-10 && fabs(ag_v_dist(f[0].X, f[0].A, 3) - f[0].size) < 1e-10) {
    *apex_flag = 1;
    if (!apex_angles(&f[0], e)) {
      *status = 1;
      return 0;
    }
  }
  f[1] = f[0];
  f[1].branch = -1;
  return 1;
}

// cneA supplies the generators and cneB the quadratic form, so exchanging them changes the frames
// and can change the mode. On an error *mode may be left at -1.
int ag_x_cne_cne_setup(AG_SURFACE *cneA, AG_SURFACE *cneB, AG_XQQ_FRAME f[2], int *mode,
                       int *status) {
  *mode = 0;
  if (!frames(cneA, cneB, CONE, f, status)) return 0;
  const AG_CNE_DATA *pa = (const AG_CNE_DATA *)ag_srf_type_data(cneA, status);
  const AG_CNE_DATA *pb = pa ? (const AG_CNE_DATA *)ag_srf_type_data(cneB, status) : nullptr;
  if (!pa || !pb) return 0;
  const AG_CNE_DATA ea = *pa, eb = *pb;  // kept apart from the surfaces' caches
  *mode = cne_cne_mode(&f[0], &ea, &eb, cneB, status);
  if (*mode < 0) return 0;
  return 1;
}

int ag_x_cyl_cne_setup(AG_SURFACE *cyl, AG_SURFACE *cne, AG_XQQ_FRAME f[2], int *line_mode,
                       int *status) {
  *line_mode = 0;
  if (!frames(cne, cyl, CYLINDER, f, status)) return 0;
  const AG_CNE_DATA *pe = (const AG_CNE_DATA *)ag_srf_type_data(cne, status);
  const AG_CYL_DATA *pc = pe ? (const AG_CYL_DATA *)ag_srf_type_data(cyl, status) : nullptr;
  if (!pe || !pc) return 0;
  const AG_CNE_DATA e0 = *pe;
  const AG_CYL_DATA c0 = *pc;
  const AG_CNE_DATA *e = &e0;
  const AG_CYL_DATA *c = &c0;
  double Q[3];
  ag_v_sub(f[0].A, c->C0, Q, 3);
  const double ax = ag_v_dot(Q, c->axis, 3);
  // The apex's distance from the cylinder's axis: with the axis along z, Q = (3, 4, 5) gives
  // sqrt(50 - 25) = 5. fmax keeps rounding from making the root's argument negative.
  const double radial = sqrt(fmax(0.0, ag_v_dot(Q, Q, 3) - ax * ax));
  // apex_angles runs only when the cone has a real apex that lies on the cylinder, and only its
  // failure enters the branch.
  if (e->r1 < 1e-6 && fabs(radial - c->radius) < 1e-6 && !apex_angles(&f[0], e)) {
    *status = 1;
    return 0;
  }
  *line_mode = ag_x_cyl_cne_special(c, e);
  f[1] = f[0];
  f[1].branch = -1;
  return 1;
}

// From here on the pair-named functions pass their arguments unchanged to the shared routines, so
// a change in one of those affects all three pairs.
int ag_x_sph_cne_at(double t, const AG_XQQ_FRAME *f, double *P, int b) { return ag_x_qd_at(t, f, P, b); }
int ag_x_cne_cne_at(double t, const AG_XQQ_FRAME *f, double *P, int b) { return ag_x_qd_at(t, f, P, b); }
int ag_x_cyl_cne_at(double t, const AG_XQQ_FRAME *f, double *P, int b) { return ag_x_qd_at(t, f, P, b); }
int ag_x_sph_cne_tan(double t, const AG_XQQ_FRAME *f, double *T, int b) { return ag_x_qd_tan(t, f, T, b); }
int ag_x_cne_cne_tan(double t, const AG_XQQ_FRAME *f, double *T, int b) { return ag_x_qd_tan(t, f, T, b); }
int ag_x_cyl_cne_tan(double t, const AG_XQQ_FRAME *f, double *T, int b) { return ag_x_qd_tan(t, f, T, b); }
int ag_x_sph_cne_eval(double t, void *frame, double *P, double *T) { return eval_cb(t, frame, P, T); }
int ag_x_cne_cne_eval(double t, void *frame, double *P, double *T) { return eval_cb(t, frame, P, T); }
int ag_x_cyl_cne_eval(double t, void *frame, double *P, double *T) { return eval_cb(t, frame, P, T); }
int ag_x_sph_cne_branch(const AG_XQQ_FRAME *f) { return ag_x_qd_branch(f); }
int ag_x_cne_cne_branch(const AG_XQQ_FRAME *f) { return ag_x_qd_branch(f); }
int ag_x_cyl_cne_branch(const AG_XQQ_FRAME *f) { return ag_x_qd_branch(f); }
double ag_x_sph_cne_disc(double t, const AG_XQQ_FRAME *f) { return ag_x_qd_disc(t, f); }
double ag_x_cne_cne_disc(double t, const AG_XQQ_FRAME *f) { return ag_x_qd_disc(t, f); }
double ag_x_cyl_cne_disc(double t, const AG_XQQ_FRAME *f) { return ag_x_qd_disc(t, f); }
int ag_x_sph_cne_angles(const AG_XQQ_FRAME *f, const double *pts, int n) { return angles_of(f, pts, n); }
int ag_x_cne_cne_angles(const AG_XQQ_FRAME *f, const double *pts, int n) { return angles_of(f, pts, n); }
int ag_x_cyl_cne_angles(const AG_XQQ_FRAME *f, const double *pts, int n) { return angles_of(f, pts, n); }
int ag_x_sph_cne_sort(AG_XQQ_FRAME f[2], int *status) { return sort_angles(f, status); }
int ag_x_cne_cne_sort(AG_XQQ_FRAME f[2], int *status) { return sort_angles(f, status); }
int ag_x_cyl_cne_sort(AG_XQQ_FRAME f[2], int *status) { return sort_angles(f, status); }
int ag_x_sph_cne_mid_ok(const AG_XQQ_FRAME *f, double a, double b, int *status) { return mid_ok(f, a, b, status); }
int ag_x_cne_cne_mid_ok(const AG_XQQ_FRAME *f, double a, double b, int *status) { return mid_ok(f, a, b, status); }
int ag_x_cyl_cne_mid_ok(const AG_XQQ_FRAME *f, double a, double b, int *status) { return mid_ok(f, a, b, status); }
int ag_x_sph_cne_pieces(AG_XQQ_FRAME *f, double ftol, AG_CURVE *crv, int *status) { return pieces(f, ftol, crv, status); }
int ag_x_cne_cne_pieces(AG_XQQ_FRAME *f, double ftol, AG_CURVE *crv, int *status) { return pieces(f, ftol, crv, status); }
int ag_x_cyl_cne_pieces(AG_XQQ_FRAME *f, double ftol, AG_CURVE *crv, int *status) { return pieces(f, ftol, crv, status); }
int ag_x_sph_cne_pts(AG_XSS_3D_HEADER *xh, AG_XQQ_FRAME f[2], int *status) { return isolated(xh, f, status); }
int ag_x_cne_cne_pts(AG_XSS_3D_HEADER *xh, AG_XQQ_FRAME f[2], int *status) { return isolated(xh, f, status); }
int ag_x_cyl_cne_pts(AG_XSS_3D_HEADER *xh, AG_XQQ_FRAME f[2], int *status) { return isolated(xh, f, status); }
// Sets the interval in hand as pieces does, for callers that evaluate points without going through
// it.
void ag_x_sph_cne_span(AG_XQQ_FRAME *f, double a, double b) {
  f->work->pair[0] = a;
  f->work->pair[1] = b;
}

int ag_x_cne_cne_apex_lines(AG_XQQ_FRAME *f, AG_CURVE *crv) { return apex_lines(f, crv); }
int ag_x_cne_cne_lines(AG_XQQ_FRAME *f, AG_CURVE *crv) { return apexes_line(f, crv); }
int ag_x_cyl_cne_lines(AG_XQQ_FRAME *f, AG_CURVE *crv) {
  // The common generator runs along the cylinder's axis (the M's null
  // direction), through the cone's apex.
  double D[3] = {0, 0, 0};
  // Each pass projects a coordinate axis onto the cylinder's axis, giving a vector as long as that
  // component. A unit axis has a component of at least 0.57, so one pass reaches 0.5: for (0.6, 0,
  // 0.8) the first already does. The sign of D does not matter to line_runs.
  for (int i = 0; i < 3 && ag_v_len(D, 3) < 0.5; i++) {
    const double e[3] = {i == 0 ? 1.0 : 0.0, i == 1 ? 1.0 : 0.0, i == 2 ? 1.0 : 0.0};
    double Me[3];
    for (int r = 0; r < 3; r++) Me[r] = f->M[3 * r] * e[0] + f->M[3 * r + 1] * e[1] + f->M[3 * r + 2] * e[2];
    ag_v_sub(e, Me, D, 3);  // (a a^T) e
  }
  if (ag_v_unit(D, 3) != 1) return 0;
  return lines_along(f, D, f->A, 1, crv);
}

// Returns 1 when the axes meet, the apex lies at the cylinder's radius from its axis, and the
// angle between the axes equals the cone's half-angle. The generator parallel to the cylinder's
// axis then lies on both surfaces. A cone that cone_frame refuses gives 0.
int ag_x_cyl_cne_special(const AG_CYL_DATA *c, const AG_CNE_DATA *e) {
  AG_XQQ_FRAME g = {};
  if (!cone_frame(e, &g)) return 0;
  double X[3], Q[3];
  if (!ag_x_ln_ln(c->C0, c->axis, e->C2, e->axis, X, 3)) return 0;
  ag_v_sub(g.A, X, Q, 3);
  const double ax = ag_v_dot(Q, c->axis, 3);
  if (fabs(ag_v_dot(Q, Q, 3) - c->radius * c->radius - ax * ax) >= 1e-7) return 0;
  const double ca = ag_v_dot(e->axis, c->axis, 3);
  // For a slope of -1 the half-angle is 45 degrees, so the squared cosine must be 0.5 for 1 - 0.5
  // - 0.5 to vanish.
  return fabs(1.0 - sin2_half(g.k) - ca * ca) < 1e-7;
}

// swap tells that the sphere is the header's second surface. A pair of other types returns 0 with
// *status clear, which marks it as not handled here.
int ag_x_sph_cne(AG_XSS_3D_HEADER *xh, int swap, int *status) {
  *status = 0;
  if (!xh) return 0;
  AG_SURFACE *sph = swap ? xh->srfB : xh->srfA, *cne = swap ? xh->srfA : xh->srfB;
  if (ag_srf_type(sph) != AG_SRF_SPHERE || ag_srf_type(cne) != AG_SRF_CONE) return 0;
  return run(xh, cne, sph, SPHERE, status);
}

// The header's first cone always supplies the generators, so the order of the surfaces matters to
// the special cases.
int ag_x_cne_cne(AG_XSS_3D_HEADER *xh, int *status) {
  *status = 0;
  if (!xh) return 0;
  if (ag_srf_type(xh->srfA) != AG_SRF_CONE || ag_srf_type(xh->srfB) != AG_SRF_CONE) return 0;
  return run(xh, xh->srfA, xh->srfB, CONE, status);
}

// As for the sphere, swap names the cylinder's place in the header, and run still receives the
// cone first.
int ag_x_cyl_cne(AG_XSS_3D_HEADER *xh, int swap, int *status) {
  *status = 0;
  if (!xh) return 0;
  AG_SURFACE *cyl = swap ? xh->srfB : xh->srfA, *cne = swap ? xh->srfA : xh->srfB;
  if (ag_srf_type(cyl) != AG_SRF_CYLINDER || ag_srf_type(cne) != AG_SRF_CONE) return 0;
  return run(xh, cne, cyl, CYLINDER, status);
}
