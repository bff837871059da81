/* ag_o_tri.cpp: the AG_TRIBEZIER class (id 19): triangular Bezier patches
 * of any degree, polynomial or homogeneous rational; de Casteljau
 * evaluation with derivatives to order 2, the rational quotient rule with
 * its limit where the weight vanishes, the box, the iso-parameter control
 * points and the class slots.  Patches are read from outside input. */
#include <math.h>
#include <string.h>

#include "ag_mesh_int.h"
#include "ag_work.h"

static const char *const kCheckMessages[] = {
    "0: 1 (number of valid AG_TRIBEZIER ag_check() messages)",
    "1: The AG_TRIBEZIER class record has been corrupted.",
};
static const char *const kCompareMessages[] = {
    "0: 5 (number of valid AG_TRIBEZIER ag_compare() messages)",
    "1: Different ->degree values",
    "2: Different ->dim values",
    "3: Different ->rat values",
    "4: Different ->type values",
    "5: Different control point values",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

/* The largest number of doubles per control point (dim 15, rational). */
#define AG_TRIBEZ_MAX_K (AG_TRIBEZ_MAX_DIM + 1)

static AG_TRIBEZIER *Tri(AG_OB *ob) { return static_cast<AG_TRIBEZIER *>(ob); }

/* Doubles per control point, and doubles of the whole net. */
static int coords_of(const AG_TRIBEZIER *p) { return (int)p->dim + (int)p->rat; }
static size_t net_size(const AG_TRIBEZIER *p) {
  return (size_t)ag_tribez_npts((int)p->degree) * (size_t)coords_of(p);
}

/* Index of P(i, j, l) in storage order: row n = j + l, place l. */
static inline int at(int j, int l) {
  const int n = j + l;
  return n * (n + 1) / 2 + l;
}

/* ------------------------------------------------------------------------
 * Net evaluation
 * ------------------------------------------------------------------------ */

/* One de Casteljau step in place on a net of degree m + 1 (k doubles per
 * point), leaving the net of degree m at (w, u, v) in the first places.
 * Storage order makes it safe: point (j, l) of the new net is written at
 * an index no later than any point it reads, and the later points it
 * reads are overwritten only after every reader of them is done. */
static void casteljau_step(double *N, int m, int k, double w, double u,
                           double v) {
  for (int n = 0; n <= m; n++)
    for (int l = 0; l <= n; l++) {
      const int j = n - l;
      double *out = N + (size_t)at(j, l) * k;
      const double *a = N + (size_t)at(j, l) * k;      // P(i + 1, j, l)
      const double *b = N + (size_t)at(j + 1, l) * k;  // P(i, j + 1, l)
      const double *c = N + (size_t)at(j, l + 1) * k;  // P(i, j, l + 1)
      for (int x = 0; x < k; x++) out[x] = w * a[x] + u * b[x] + v * c[x];
    }
}

int ag_tribez_net_eval(double w, double u, double v, int d, const double *P,
                       int k, double *S, double *Su, double *Sv, double *Suu,
                       double *Suv, double *Svv) {
  if (d <= 0) {
    ag_v_copy(P, S, k);
    double *const zero[5] = {Su, Sv, Suu, Suv, Svv};
    for (double *z : zero) ag_v_set_zero(z, k);
    return 0;
  }
  const size_t count = (size_t)ag_tribez_npts(d) * (size_t)k;
  AG_WORK<double, AG_TRIBEZ_NET_STACK> N(count);
  if (!N.ok()) return -1;
  memcpy(N.p, P, count * sizeof(double));
  for (int m = d - 1; m >= 2; m--) casteljau_step(N.p, m, k, w, u, v);
  if (d >= 2) {
    // The degree-2 net: N(2,0,0) N(1,1,0) N(1,0,1) N(0,2,0) N(0,1,1) N(0,0,2).
    const double *n0 = N.p, *n1 = N.p + k, *n2 = N.p + 2 * k;
    const double *n3 = N.p + 3 * k, *n4 = N.p + 4 * k, *n5 = N.p + 5 * k;
    const double f = (double)d * (double)(d - 1);
    for (int x = 0; x < k; x++) {
      Suu[x] = f * (n3[x] - 2.0 * n1[x] + n0[x]);
      Suv[x] = f * (n4[x] - n1[x] - n2[x] + n0[x]);
      Svv[x] = f * (n5[x] - 2.0 * n2[x] + n0[x]);
    }
    casteljau_step(N.p, 1, k, w, u, v);
  } else {
    ag_v_set_zero(Suu, k);
    ag_v_set_zero(Suv, k);
    ag_v_set_zero(Svv, k);
  }
  const double *m0 = N.p, *m1 = N.p + k, *m2 = N.p + 2 * k;
  for (int x = 0; x < k; x++) {
    Su[x] = d * (m1[x] - m0[x]);
    Sv[x] = d * (m2[x] - m0[x]);
    S[x] = w * m0[x] + u * m1[x] + v * m2[x];
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Rational conversion
 * ------------------------------------------------------------------------ */

/* The regular quotient rule (weight squared above ag_mach_eps). */
static int rat_regular(int dim, const double *A, const double *Au,
                       const double *Av, const double *Auu, const double *Auv,
                       const double *Avv, double *S, double *Su, double *Sv,
                       double *Suu, double *Suv, double *Svv) {
  const double w = A[dim];
  double s[AG_TRIBEZ_MAX_K] = {}, su[AG_TRIBEZ_MAX_K] = {}, sv[AG_TRIBEZ_MAX_K] = {};
  int result = 2;
  for (int x = 0; x < dim; x++) s[x] = A[x] / w;
  if (S) ag_v_copy(s, S, dim);
  if (Au)
    for (int x = 0; x < dim; x++) su[x] = (Au[x] - Au[dim] * s[x]) / w;
  if (Av)
    for (int x = 0; x < dim; x++) sv[x] = (Av[x] - Av[dim] * s[x]) / w;
  if (Su) Au ? ag_v_copy(su, Su, dim) : (void)(result = 0);
  if (Sv) Av ? ag_v_copy(sv, Sv, dim) : (void)(result = 0);
  if (Suu) {
    if (Au && Auu) {
      for (int x = 0; x < dim; x++)
        Suu[x] = (Auu[x] - 2.0 * Au[dim] * su[x] - Auu[dim] * s[x]) / w;
    } else {
      result = 0;
    }
  }
  if (Suv) {
    if (Au && Av && Auv) {
      for (int x = 0; x < dim; x++)
        Suv[x] = (Auv[x] - Au[dim] * sv[x] - Av[dim] * su[x] - Auv[dim] * s[x]) / w;
    } else {
      result = 0;
    }
  }
  if (Svv) {
    if (Av && Avv) {
      for (int x = 0; x < dim; x++)
        Svv[x] = (Avv[x] - 2.0 * Av[dim] * sv[x] - Avv[dim] * s[x]) / w;
    } else {
      result = 0;
    }
  }
  return result;
}

int ag_tribez_rat_derivs(int dim, const double *A, const double *Au,
                         const double *Av, const double *Auu,
                         const double *Auv, const double *Avv, double *S,
                         double *Su, double *Sv, double *Suu, double *Suv,
                         double *Svv) {
  if (!A || dim < 1 || dim > AG_TRIBEZ_MAX_DIM) return -1;
  const double e = ag_mach_eps;
  const double w = A[dim];
  if (w * w > e)
    return rat_regular(dim, A, Au, Av, Auu, Auv, Avv, S, Su, Sv, Suu, Suv, Svv);
  if (ag_v_len2(A, dim) > dim * e) return -2;  // a point at infinity
  // The limit along the parameter whose weight derivative is larger.
  const int along_u =
      (Au && Av && fabs(Au[dim]) > fabs(Av[dim])) || (Au && !Av);
  const double *Ax = along_u ? Au : Av, *Ay = along_u ? Av : Au;
  const double *Axx = along_u ? Auu : Avv, *Axy = Auv;
  double *Sx = along_u ? Su : Sv, *Sy = along_u ? Sv : Su;
  if (!Ax) return -1;
  const double wx = Ax[dim];
  if (wx * wx <= e) return -1;
  int result = 1;
  if (S)
    for (int x = 0; x < dim; x++) S[x] = Ax[x] / wx;
  if (Sx) {
    if (Axx) {
      for (int x = 0; x < dim; x++)
        Sx[x] = (Axx[x] - (Axx[dim] / wx) * Ax[x]) / (2.0 * wx);
    } else {
      result = 0;
    }
  }
  if (Sy) {
    if (Axx && Axy && Ay) {
      const double wy = Ay[dim], wxx = Axx[dim], wxy = Axy[dim];
      for (int x = 0; x < dim; x++)
        Sy[x] = (Axy[x] * wx - wxy * Ax[x] + (wxx * Ay[x] - wy * Axx[x]) / 2.0) /
                (wx * wx);
    } else {
      result = 0;
    }
  }
  return result;
}

/* ------------------------------------------------------------------------
 * Evaluation slot
 * ------------------------------------------------------------------------ */

static int tri_eval(double u, double v, AG_OB *ob, int quadrant, int n,
                    double **P) {
  (void)quadrant;
  const AG_TRIBEZIER *p = Tri(ob);
  if (n > 2) return -1;
  if (!p->P || p->dim < 1) return -1;
  const int k = coords_of(p), d = (int)p->degree;
  const int wanted = (n + 1) * (n + 2) / 2;  // outputs up to order n
  if (!p->rat) {
    double scratch[6][AG_TRIBEZ_MAX_K];
    double *out[6];
    for (int i = 0; i < 6; i++) out[i] = i < wanted && P[i] ? P[i] : scratch[i];
    return ag_tribez_net_eval(1.0 - u - v, u, v, d, p->P, k, out[0], out[1],
                              out[2], out[3], out[4], out[5]);
  }
  AG_WORK<double, AG_TRIBEZ_RAT_STACK> H((size_t)6 * (size_t)k);
  if (!H.ok()) return -1;
  double *h[6];
  for (int i = 0; i < 6; i++) h[i] = H.p + (size_t)i * k;
  if (ag_tribez_net_eval(1.0 - u - v, u, v, d, p->P, k, h[0], h[1], h[2], h[3],
                         h[4], h[5]) != 0)
    return -1;
  double *out[6];
  for (int i = 0; i < 6; i++) out[i] = i < wanted ? P[i] : nullptr;
  const int r = ag_tribez_rat_derivs((int)p->dim, h[0], h[1], h[2], h[3], h[4],
                                     h[5], out[0], out[1], out[2], out[3],
                                     out[4], out[5]);
  if (r == 1 && n > 1) return -1;  // the limit gives first derivatives only
  return r;
}

static int tri_locate(AG_OB *, double u, double v) { return ag_tri_locate(u, v); }

/* ------------------------------------------------------------------------
 * Iso-parameter control points
 * ------------------------------------------------------------------------ */

/* The d + 1 control points (k doubles each, into Q) of the patch's curve
 * at t in direction dir: u = t (1), v = t (2) or w = t (0), running over
 * s in [0, 1 - t] as S(t, s), S(s, t) and S(1 - t - s, s).  They are the
 * blossom values b(A^(d - l) B^l) of the curve's ends A and B: l steps of
 * de Casteljau at B reduce the net, and since A lies on a side of the
 * triangle the reduced net is then evaluated at A along that side alone.
 */
int ag_tribez_iso_pts(const AG_TRIBEZIER *p, double t, int dir, double *Q) {
  if (!p || !p->P || dir < 0 || dir > 2 || !Q) return -1;
  const int d = (int)p->degree, k = coords_of(p);
  // Barycentric (w, u, v) of the ends, and the side A lies on: v = 0 for
  // directions 1 and 0, u = 0 for direction 2.
  double A[3], B[3];
  if (dir == 1) {
    ag_v_set3(A, 1.0 - t, t, 0.0);
    ag_v_set3(B, 0.0, t, 1.0 - t);
  } else if (dir == 2) {
    ag_v_set3(A, 1.0 - t, 0.0, t);
    ag_v_set3(B, 0.0, 1.0 - t, t);
  } else {
    ag_v_set3(A, t, 1.0 - t, 0.0);
    ag_v_set3(B, t, 0.0, 1.0 - t);
  }
  if (t <= AG_MESH_PARAM_TOL) {
    // The boundary row itself.
    for (int l = 0; l <= d; l++) {
      const int i = dir == 1 ? at(0, l) : dir == 2 ? at(l, 0) : at(d - l, l);
      ag_v_copy(p->P + (size_t)i * k, Q + (size_t)l * k, k);
    }
    return 0;
  }
  const size_t count = net_size(p);
  AG_WORK<double, AG_TRIBEZ_NET_STACK> N(count + (size_t)(d + 1) * k);
  if (!N.ok()) return -1;
  memcpy(N.p, p->P, count * sizeof(double));
  double *row = N.p + count;
  const double a = dir == 2 ? A[2] : A[1];  // A's place along its side
  for (int l = 0; l <= d; l++) {
    if (l > 0) casteljau_step(N.p, d - l, k, B[0], B[1], B[2]);
    const int m = d - l;
    for (int r = 0; r <= m; r++) {
      const int i = dir == 2 ? at(0, r) : at(r, 0);
      ag_v_copy(N.p + (size_t)i * k, row + (size_t)r * k, k);
    }
    for (int s = m; s >= 1; s--)
      for (int r = 0; r < s; r++)
        ag_v_comb(1.0 - a, row + (size_t)r * k, a, row + (size_t)(r + 1) * k,
                  row + (size_t)r * k, k);
    ag_v_copy(row, Q + (size_t)l * k, k);
  }
  return 0;
}

/* 1 when a spline passed in can carry the patch's iso curves. */
static int iso_fits(const AG_SPLINE *bs, int d, int dim, int rat) {
  return bs->m == d && bs->n == 1 && bs->dim == dim && bs->rat == rat &&
         bs->node0 && bs->noden && bs->node0->t && bs->noden->t;
}

AG_SPLINE *ag_tribez_iso(AG_TRIBEZIER *p, double t, int dir, AG_SPLINE **out) {
  const double z = AG_MESH_PARAM_TOL;
  if (!p || !p->P || p->dim < 1 || p->degree < 1 || dir < 0 || dir > 2) return nullptr;
  if (!(t >= -z && t <= 1.0 - z)) return nullptr;
  const int d = (int)p->degree, dim = (int)p->dim, k = coords_of(p);
  const int rat = p->rat ? -1 : 0;
  AG_SPLINE *bs = out ? *out : nullptr;
  if (bs && !iso_fits(bs, d, dim, rat)) ag_ret_bez(&bs);
  if (!bs) bs = ag_get_bez(d, rat, AG_BEZIER, dim);
  if (out) *out = bs;
  if (!bs) return nullptr;
  AG_WORK<double, AG_TRIBEZ_NET_STACK> Q((size_t)(d + 1) * (size_t)k);
  if (!Q.ok() || ag_tribez_iso_pts(p, t, dir, Q.p) != 0) {
    ag_ret_bez(&bs);
    if (out) *out = nullptr;
    return nullptr;
  }
  bs->form = 0;
  *bs->node0->t = 0.0;
  *bs->noden->t = 1.0 - t;
  AG_CNODE *node = bs->node0;
  for (int l = 0; l <= d && node; l++, node = node->next)
    ag_v_copy(Q.p + (size_t)l * k, node->Pw, k);
  if (p->rat && bs->node0->Pw[dim] == 0.0) {
    // A curve that starts at infinity keeps no box.
    ag_box_cache_ret(&bs->box, dim);
    return bs;
  }
  ag_bs_changed(bs);
  return bs;
}

/* The three boundary curves, then, for an iso-curve mode n > 0, the
 * curves at t = 1/(n + 1) ... n/(n + 1), each in directions 2, 1 and 0,
 * through one spline: 0, or -1 when a curve cannot be made or its visit
 * fails (the others are still visited). */
static int tri_visit(AG_OB *ob) {
  AG_TRIBEZIER *p = Tri(ob);
  const int n = ag_get_iso_mode();
  AG_SPLINE *bs = nullptr;
  int result = 0;
  static const int kDirections[3] = {2, 1, 0};
  for (int i = 0; i <= (n > 0 ? n : 0); i++)
    for (int dir : kDirections) {
      const double t = i == 0 ? 0.0 : (double)i / (double)(n + 1);
      AG_SPLINE *c = ag_tribez_iso(p, t, dir, &bs);
      if (!c || ag_ob_visit(c) != 0) result = -1;
    }
  ag_ret_bez(&bs);
  return result;
}

/* The iso slot: a new spline for u = t (direction 1) or v = t (2). */
static AG_OB *tri_iso(AG_OB *ob, double t, int direction) {
  return ag_tribez_iso(Tri(ob), t, direction, nullptr);
}

/* ------------------------------------------------------------------------
 * Check, compare, life
 * ------------------------------------------------------------------------ */

static int tri_check(AG_OB *ob) {
  return ag_class_verify(ob->rec, AG_ID_POB2, "AG_TRIBEZIER", sizeof(AG_TRIBEZIER))
             ? 1
             : 0;
}

static int tri_compare(AG_OB *oa, AG_OB *ob) {
  const AG_TRIBEZIER *a = Tri(oa), *b = Tri(ob);
  if (a->degree != b->degree) return 1;
  if (a->dim != b->dim) return 2;
  if (a->rat != b->rat) return 3;
  if (a->type != b->type) return 4;
  if (!a->P || !b->P) return a->P == b->P ? 0 : 5;
  const int k = coords_of(a), n = ag_tribez_npts((int)a->degree);
  for (int i = 0; i < n; i++)
    if (!ag_v_eq_rel(a->P + (size_t)i * k, b->P + (size_t)i * k, k)) return 5;
  return 0;
}

static void box_empty(AG_TRIBEZIER *p) {
  p->box_min[0] = 1.0;
  p->box_max[0] = p->box_max[1] = p->box_max[2] = -1.0;
}

static AG_OB *tri_new(void) {
  AG_TRIBEZIER *p = (AG_TRIBEZIER *)ag_mem_zalloc(sizeof(AG_TRIBEZIER));
  if (!p) return nullptr;
  p->rec = AG_ID_TRIBEZIER;
  box_empty(p);
  return p;
}

static AG_OB *tri_copy(AG_OB *ob) {
  const AG_TRIBEZIER *p = Tri(ob);
  AG_TRIBEZIER *c = Tri(ag_ob_new(AG_ID_TRIBEZIER));
  if (!c) return nullptr;
  c->degree = p->degree;
  c->dim = p->dim;
  c->rat = p->rat;
  c->type = p->type;
  ag_v_copy(p->box_min, c->box_min, 3);
  ag_v_copy(p->box_max, c->box_max, 3);
  if (p->P) {
    const size_t count = net_size(p);
    c->P = (double *)ag_mem_alloc(count * sizeof(double));
    if (!c->P) {
      ag_ob_delete_as(&c);
      return nullptr;
    }
    memcpy(c->P, p->P, count * sizeof(double));
  }
  return c;
}

static int tri_delete(AG_OB **ob) {
  AG_TRIBEZIER *p = Tri(*ob);
  ag_mem_free(&p->P);
  ag_mem_free(&p);
  *ob = nullptr;
  return 0;
}

/* ------------------------------------------------------------------------
 * Print and stream
 * ------------------------------------------------------------------------ */

static int tri_print(AG_OB *ob, int level) {
  if (level == 0) return 0;
  const AG_TRIBEZIER *p = Tri(ob);
  ag_print_fmt("triangle pointer: " AG_ADDR_FMT "\n", ag_addr(p));
  ag_print_fmt("->dim             %u\n", (unsigned)p->dim);
  ag_print_fmt("->type            %u\n", (unsigned)p->type);
  ag_print_fmt("->degree          %u\n", (unsigned)p->degree);
  ag_print_fmt("->rat             %u%s", (unsigned)p->rat,
               p->rat ? "  (homogeneous rational)\n" : "  (not rational)\n");
  ag_print_fmt("->P              " AG_ADDR_FMT "\n", ag_addr(p->P));
  if (level < 2 || !p->P) return 0;
  const int k = coords_of(p), d = (int)p->degree;
  for (int n = 0, i = 0; n <= d; n++) {
    for (int l = 0; l <= n; l++, i++) {
      ag_print_fmt("[");
      for (int x = 0; x < k; x++) ag_print_fmt(" %g", p->P[(size_t)i * k + x]);
      ag_print_fmt(" ]");
    }
    ag_print_fmt("\n");
  }
  return 0;
}

/* A double as two 32-bit items, its low-order half first. */
static int write_halves(double value, void *stream) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  if (ag_write_int((int)(int32_t)(uint32_t)(bits & 0xFFFFFFFFu), stream) != 0) return -1;
  return ag_write_int((int)(int32_t)(uint32_t)(bits >> 32), stream);
}

static int read_halves(double *value, void *stream) {
  int low = 0, high = 0;
  if (ag_read_int(&low, stream) != 0 || ag_read_int(&high, stream) != 0) return -1;
  const uint64_t bits = (uint64_t)(uint32_t)low | ((uint64_t)(uint32_t)high << 32);
  memcpy(value, &bits, sizeof bits);
  return 0;
}

static int tri_write(AG_OB *ob, void *stream) {
  const AG_TRIBEZIER *p = Tri(ob);
  if (p->dim == 0 || p->degree == 0 || !p->P) return -1;
  if (ag_write_int((int)p->dim, stream) != 0 ||
      ag_write_int((int)p->degree, stream) != 0 ||
      ag_write_int((int)p->rat, stream) != 0 ||
      ag_write_int((int)p->type, stream) != 0)
    return -1;
  const size_t count = net_size(p);
  for (size_t i = 0; i < count; i++)
    if (write_halves(p->P[i], stream) != 0) return -1;
  // The block's second half is filler that readers skip.
  for (size_t i = 0; i < 2 * count; i++)
    if (ag_write_int(0, stream) != 0) return -1;
  return 0;
}

/* Control points are read in growing pieces of this many doubles, so
 * that a short stream never makes the whole net the counts announce. */
#define AG_TRIBEZ_READ_CHUNK 4096

static int read_net(AG_TRIBEZIER *p, void *stream) {
  const size_t count = net_size(p);
  // Each value is two halves and two filler items: 16 bytes.
  if (ag_stream_holds(stream, (int64_t)count, 16) != 0) return -1;
  size_t capacity = count < AG_TRIBEZ_READ_CHUNK ? count : AG_TRIBEZ_READ_CHUNK;
  p->P = (double *)ag_mem_alloc(capacity * sizeof(double));
  if (!p->P) return -1;
  for (size_t i = 0; i < count; i++) {
    if (i == capacity) {
      const size_t grown = capacity * 2 < count ? capacity * 2 : count;
      double *bigger = (double *)ag_mem_alloc(grown * sizeof(double));
      if (!bigger) return -1;
      memcpy(bigger, p->P, capacity * sizeof(double));
      ag_mem_free(&p->P);
      p->P = bigger;
      capacity = grown;
    }
    if (read_halves(&p->P[i], stream) != 0) return -1;
  }
  for (size_t i = 0; i < 2 * count; i++) {
    int filler = 0;
    if (ag_read_int(&filler, stream) != 0) return -1;
  }
  return 0;
}

static int tri_read(void *stream, AG_OB *ob) {
  AG_TRIBEZIER *p = Tri(ob);
  int dim = 0, degree = 0, rat = 0, type = 0;
  if (ag_read_int(&dim, stream) != 0 || ag_read_int(&degree, stream) != 0 ||
      ag_read_int(&rat, stream) != 0 || ag_read_int(&type, stream) != 0)
    return -1;
  if (dim < 1 || dim > AG_TRIBEZ_MAX_DIM || degree < 1 ||
      degree > AG_TRIBEZ_MAX_DEGREE || (rat != 0 && rat != 1) || type < 0 ||
      type > AG_TRIBEZ_MAX_TYPE)
    return -1;
  p->dim = (unsigned)dim;
  p->degree = (unsigned)degree;
  p->rat = (unsigned)rat;
  p->type = (unsigned)type;
  return read_net(p, stream);
}

/* ------------------------------------------------------------------------
 * Size and geometric slots
 * ------------------------------------------------------------------------ */

static long tri_size(AG_OB *ob) {
  const AG_TRIBEZIER *p = Tri(ob);
  return (long)sizeof(AG_TRIBEZIER) +
         (p->P ? (long)(net_size(p) * sizeof(double)) : 0L);
}

static int box_dims(const AG_TRIBEZIER *p) { return p->dim < 3 ? (int)p->dim : 3; }

static void compute_box(AG_TRIBEZIER *p) {
  const int k = coords_of(p), nb = box_dims(p), n = ag_tribez_npts((int)p->degree);
  for (int i = 0; i < n; i++) {
    const double *X = p->P + (size_t)i * k;
    double w = p->rat ? X[p->dim] : 1.0;
    if (w == 0.0) w = 1.0;
    for (int x = 0; x < nb; x++) {
      const double c = X[x] / w;
      if (i == 0 || c < p->box_min[x]) p->box_min[x] = c;
      if (i == 0 || c > p->box_max[x]) p->box_max[x] = c;
    }
  }
}

static AG_MMBOX *tri_box_of(AG_OB *) { return nullptr; }

static int tri_box_update(AG_OB *ob) {
  box_empty(Tri(ob));
  return 0;
}

static int tri_box_get(AG_OB *ob, double *min, double *max) {
  AG_TRIBEZIER *p = Tri(ob);
  if (p->box_max[0] < p->box_min[0] && p->P) compute_box(p);
  const int nb = box_dims(p);
  if (min) ag_v_copy(p->box_min, min, nb);
  if (max) ag_v_copy(p->box_max, max, nb);
  return 0;
}

static int tri_box_set(AG_OB *ob, const double *min, const double *max) {
  AG_TRIBEZIER *p = Tri(ob);
  const int nb = box_dims(p);
  if (min) ag_v_copy(min, p->box_min, nb);
  if (max) ag_v_copy(max, p->box_max, nb);
  return 0;
}

static int tri_dim(AG_OB *ob) { return (int)Tri(ob)->dim; }
static int tri_mirror(AG_OB *, const double *, const double *) { return 0; }
static int tri_scale(AG_OB *, const double *, double) { return 0; }
static int tri_matrix(AG_OB *, double **) { return 0; }
static int tri_translate(AG_OB *, const double *) { return 0; }
static int tri_no_param(AG_OB *, const double *, double *) { return -1; }
static int tri_no_pt_on(AG_OB *, const double *, double, double *) { return -1; }

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.name = "AG_TRIBEZIER";
  r.size = sizeof(AG_TRIBEZIER);
  r.messages = &kMessages;
  r.ob.check = tri_check;
  r.ob.compare = tri_compare;
  r.ob.copy = tri_copy;
  r.ob.new_ob = tri_new;
  r.ob.delete_ob = tri_delete;
  r.ob.print = tri_print;
  r.ob.read = tri_read;
  r.ob.write = tri_write;
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = ag_slot_zero;
  r.ob.mem_size = tri_size;
  r.ob.visit = tri_visit;
  r.gob.box_of = tri_box_of;
  r.gob.box_update = tri_box_update;
  r.gob.box_get = tri_box_get;
  r.gob.box_set = tri_box_set;
  r.gob.dim = tri_dim;
  r.gob.mirror = tri_mirror;
  r.gob.scale = tri_scale;
  r.gob.matrix = tri_matrix;
  r.gob.translate = tri_translate;
  r.pob.pt_param = tri_no_param;
  r.pob.domain = ag_tri_domain;
  r.pob.nparam = 2;
  r.pob.pt_on = tri_no_pt_on;
  r.pob2.locate = tri_locate;
  r.pob2.eval = tri_eval;
  r.pob2.nknots = ag_tri_nknots;
  r.pob2.knots = ag_tri_knots;
  r.pob2.iso = tri_iso;
  return r;
}

static AG_CLASS_RECORD s_record = make_record();

void ag_reg_tribez(AG_CLASS_RECORD **table) {
  s_record.parent = AG_ID_POB2;
  table[AG_ID_TRIBEZIER] = &s_record;
}
