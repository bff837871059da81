/* ag_x_cne_qd.cpp: a cone's generators against another quadric.  The
 * cone is parametrised by the angle t about its axis; its generator
 * A + s g(t) through the apex meets a sphere, cylinder or cone (written as
 * (P - X)^T M (P - X) = rho) where qa s^2 + 2 qb s + qc = 0.  The two
 * roots are the branches +1 and -1 of the quartic intersection curve; they
 * meet where the discriminant D = qb^2 - qa qc vanishes, which is a
 * trigonometric equation in t of the form a(cos t) + sin t b(cos t) = 0. */
#include <math.h>

#include "ag_xqd_int.h"

namespace {

/* Discriminant below -kNegD: no point; the branch-point rule of the
 * tangent below kBranchD; a root at infinity for |qa| below kQaMin. */
const double kNegD = 1e-8;
const double kBranchD = 1e-8;
const double kQaMin = 1e-8;

void mat_vec(const double *M, const double *v, double *out) {
  for (int i = 0; i < 3; i++) out[i] = M[3 * i] * v[0] + M[3 * i + 1] * v[1] + M[3 * i + 2] * v[2];
}

double form(const double *M, const double *a, const double *b) {
  double Mb[3];
  mat_vec(M, b, Mb);
  return ag_v_dot(a, Mb, 3);
}

struct Coef {
  double g[3], dg[3];
  double qa, qb, qc, D;
  double dqa, dqb, dD;
};

void coef(double t, const AG_XQQ_FRAME *f, Coef *c) {
  const double cs = cos(t), sn = sin(t);
  for (int i = 0; i < 3; i++) {
    c->g[i] = f->d[i] + f->k * (sn * f->x[i] + cs * f->y[i]);
    c->dg[i] = f->k * (cs * f->x[i] - sn * f->y[i]);
  }
  double Q[3], MQ[3];
  ag_v_sub(f->A, f->X, Q, 3);
  mat_vec(f->M, Q, MQ);
  c->qa = form(f->M, c->g, c->g);
  c->qb = ag_v_dot(c->g, MQ, 3);
  c->qc = ag_v_dot(Q, MQ, 3) - f->rho;
  c->D = c->qb * c->qb - c->qa * c->qc;
  c->dqa = 2.0 * form(f->M, c->dg, c->g);
  c->dqb = ag_v_dot(c->dg, MQ, 3);
  c->dD = 2.0 * c->qb * c->dqb - c->dqa * c->qc;
}

/* The zero-discriminant threshold of the frame at qa. */
double d_zero(const AG_XQQ_FRAME *f, double qa) {
  return f->other_cone ? 1e-12 * fmax(1.0, fabs(qa)) : f->dzero;
}

/* The root of branch b: 1 with *s; 0 for none. */
int root(const AG_XQQ_FRAME *f, const Coef &c, int b, double *s) {
  if (c.D < -kNegD) return 0;
  if (c.D < d_zero(f, c.qa)) {
    if (fabs(c.qa) < kQaMin) return 0;
    *s = -c.qb / c.qa;
    return 1;
  }
  const double r = sqrt(c.D);
  // The root that stays finite as qa tends to 0 is the one of branch
  // sign(qb); its stable form has no cancellation.
  if ((b > 0) == (c.qb > 0.0)) {
    *s = -c.qc / (c.qb + b * r);
    return 1;
  }
  if (fabs(c.qa) < kQaMin) return 0;
  *s = (b * r - c.qb) / c.qa;
  return 1;
}

}  // namespace

double ag_x_qd_disc(double t, const AG_XQQ_FRAME *f) {
  Coef c;
  coef(t, f, &c);
  return c.D;
}

int ag_x_qd_at(double t, const AG_XQQ_FRAME *f, double *P, int b) {
  Coef c;
  coef(t, f, &c);
  double s = 0.0;
  if (!root(f, c, b, &s)) {
    for (int i = 0; i < 3; i++) P[i] = 0.0;
    return 0;
  }
  ag_v_add_s(f->A, s, c.g, P, 3);
  return 1;
}

int ag_x_qd_tan(double t, const AG_XQQ_FRAME *f, double *T, int b) {
  Coef c;
  coef(t, f, &c);
  double s = 0.0;
  for (int i = 0; i < 3; i++) T[i] = 0.0;
  if (!root(f, c, b, &s)) return 0;
  if (c.D >= kBranchD) {
    // qa s^2 + 2 qb s + qc = 0 differentiated; qa s + qb = b sqrt(D).
    const double ds = -(c.dqa * s * s + 2.0 * c.dqb * s) / (2.0 * b * sqrt(c.D));
    for (int i = 0; i < 3; i++) T[i] = ds * c.g[i] + s * c.dg[i];
    return ag_v_unit(T, 3) == 1;
  }
  // A branch point.  Where D crosses zero the curve runs along the
  // generator there (s' is unbounded); the side of the current angle pair
  // the curve leaves to fixes the sense.  Where D only touches zero the
  // branches cross with the one-sided slope of sqrt(D).
  const double *pair = f->work ? f->work->pair : nullptr;
  const int start = pair && fabs(t - pair[0]) < 1e-9, end = pair && fabs(t - pair[1]) < 1e-9;
  const double h = 1e-5;
  Coef l, r;
  coef(t - h, f, &l);
  coef(t + h, f, &r);
  const double ddD = (r.dD - l.dD) / (2.0 * h);
  if (fabs(c.dD) > 1e-4) {
    double sense = (b * c.qa > 0.0) ? 1.0 : -1.0;
    if (end || (!start && c.dD < 0.0)) sense = -sense;
    ag_v_scale(sense, c.g, T, 3);
    return ag_v_unit(T, 3) == 1;
  }
  const double root_slope = sqrt(fmax(0.0, ddD) / 2.0);
  double ds = 0.0;
  if (start)
    ds = (b * root_slope - c.dqb - s * c.dqa) / c.qa;
  else if (end)
    ds = (-b * root_slope - c.dqb - s * c.dqa) / c.qa;
  else
    ds = (-c.dqb - s * c.dqa) / c.qa;
  for (int i = 0; i < 3; i++) T[i] = ds * c.g[i] + s * c.dg[i];
  return ag_v_unit(T, 3) == 1;
}

int ag_x_qd_branch(const AG_XQQ_FRAME *f) {
  const double *G[3] = {f->d, nullptr, nullptr};
  double Gc[3], Gs[3], Q[3], MQ[3];
  ag_v_scale(f->k, f->y, Gc, 3);
  ag_v_scale(f->k, f->x, Gs, 3);
  G[1] = Gc, G[2] = Gs;
  ag_v_sub(f->A, f->X, Q, 3);
  mat_vec(f->M, Q, MQ);
  double m[3][3], n[3];
  for (int i = 0; i < 3; i++) {
    n[i] = ag_v_dot(G[i], MQ, 3);
    for (int j = 0; j < 3; j++) m[i][j] = form(f->M, G[i], G[j]);
  }
  const double qc = ag_v_dot(Q, MQ, 3) - f->rho;
  // Indices: 0 constant, 1 cosine, 2 sine; sin^2 = 1 - cos^2.
  const double a[3] = {n[0] * n[0] + n[2] * n[2] - qc * (m[0][0] + m[2][2]),
                       2.0 * n[0] * n[1] - 2.0 * qc * m[0][1],
                       n[1] * n[1] - n[2] * n[2] - qc * (m[1][1] - m[2][2])};
  const double bb[2] = {2.0 * n[0] * n[2] - 2.0 * qc * m[0][2],
                        2.0 * n[1] * n[2] - 2.0 * qc * m[1][2]};
  double ang[8];
  const int na = ag_xss_tang_pt(a, 2, bb, 1, ang);
  int added = 0;
  for (int i = 0; i < na; i++) {
    if (fabs(ag_x_qd_disc(ang[i], f)) >= 1e-6) continue;
    if (!ag_xqd_add_angle(f->work, ang[i])) return -1;
    added++;
  }
  return added;
}

int ag_x_qd_tang_pts(const double *q, double k, const double *x, const double *y,
                     const double *dir, double *ang, int *count, double *a1, double *a2) {
  const double a[2] = {-ag_v_dot(dir, q, 3), k * ag_v_dot(y, q, 3)};
  const double b[1] = {k * ag_v_dot(x, q, 3)};
  double r[4];
  const int n = ag_xss_tang_pt(a, 1, b, 0, r);
  if (n <= 0) return 0;
  for (int i = 0; i < n; i++) ang[(*count)++] = r[i];
  if (n > 0) *a1 = r[0];
  if (n > 1) *a2 = r[1];
  return n;
}
