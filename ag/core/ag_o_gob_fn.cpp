/* ag_o_gob_fn.cpp: generic operations of geometric objects: boxes,
 * dimension, the transforms with the matrices behind them (mirror, scale,
 * translate, general and 4 by 4 matrices, rotation, projection onto a
 * plane), the shared scratch matrix, and the whole-object flip and plane. */
#include <math.h>

#include "ag_o_fn.h"

/* ------------------------------------------------------------------------
 * Scratch matrix
 * ------------------------------------------------------------------------ */

#define AG_SCRATCH_STATIC 5

static double s_static_matrix[AG_SCRATCH_STATIC][AG_SCRATCH_STATIC];
static double *s_static_rows[AG_SCRATCH_STATIC];
static double **s_heap_rows;  // one block: n row pointers, then n*n doubles

double **ag_m_scratch(int n) {
  if (n < 1) return nullptr;
  ag_mem_free(&s_heap_rows);
  if (n <= AG_SCRATCH_STATIC) {
    for (int i = 0; i < AG_SCRATCH_STATIC; i++)
      s_static_rows[i] = s_static_matrix[i];
    return s_static_rows;
  }
  const size_t count = (size_t)n;
  s_heap_rows = (double **)ag_mem_alloc(count * sizeof(double *) +
                                        count * count * sizeof(double));
  if (!s_heap_rows) return nullptr;
  double *block = (double *)(s_heap_rows + count);
  for (size_t i = 0; i < count; i++) s_heap_rows[i] = block + i * count;
  return s_heap_rows;
}

/* ------------------------------------------------------------------------
 * Boxes and dimension
 * ------------------------------------------------------------------------ */

static const AG_GOB_SLOTS *gob_slots(AG_OB *ob) {
  const AG_CLASS_RECORD *rec = ag_ob_class_at(ob, AG_ID_GOB);
  return rec ? &rec->gob : nullptr;
}

AG_MMBOX *ag_box(AG_OB *ob) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  return g && g->box_of ? g->box_of(ob) : nullptr;
}

int ag_box_update(AG_OB *ob) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  return g && g->box_update ? g->box_update(ob) : -1;
}

int ag_box_get(AG_OB *ob, double *min, double *max) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  return g && g->box_get ? g->box_get(ob, min, max) : -1;
}

int ag_box_set(AG_OB *ob, const double *min, const double *max) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  return g && g->box_set ? g->box_set(ob, min, max) : -1;
}

int ag_dim(AG_OB *ob) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  return g && g->dim ? g->dim(ob) : -1;
}

/* ------------------------------------------------------------------------
 * Transforms
 * ------------------------------------------------------------------------ */

int ag_mirror(AG_OB *ob, const double *point, const double *normal) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  if (!g || !g->mirror || !point || !normal || ag_dim(ob) < 2) return -1;
  return g->mirror(ob, point, normal);
}

int ag_scale(AG_OB *ob, const double *centre, double factor) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  if (!g || !g->scale || !centre || ag_dim(ob) < 1) return -1;
  return g->scale(ob, centre, factor);
}

int ag_translate(AG_OB *ob, const double *vector) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  if (!g || !g->translate || !vector || ag_dim(ob) < 1) return -1;
  return g->translate(ob, vector);
}

int ag_transform(AG_OB *ob, double **rows) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  const int d = ag_dim(ob);
  if (!g || !g->matrix || d < 1 || !rows) return -1;
  for (int i = 0; i <= d; i++)
    if (!rows[i]) return -1;
  return g->matrix(ob, rows);
}

int ag_xform(AG_OB *ob, const double *m16) {
  const int d = ag_dim(ob);
  if (d < 1 || d > 3 || !m16) return -1;
  double m[4][4];
  double *rows[4] = {m[0], m[1], m[2], m[3]};
  for (int i = 0; i <= d; i++) {
    const double *src = m16 + 4 * (i < d ? i : 3);
    for (int j = 0; j < d; j++) m[i][j] = src[j];
    m[i][d] = src[3];
  }
  return ag_transform(ob, rows);
}

/* True when the axis lies along z (either sense): the plane rotation of a
 * two-dimensional object needs that axis. */
static int axis_along_z(const double *axis) {
  return axis[2] != 0.0 &&
         hypot(axis[0], axis[1]) <= ag_mach_eps10 * fabs(axis[2]);
}

int ag_rotate(AG_OB *ob, const double *point, const double *axis,
              double angle) {
  if (angle == 0.0) return 0;  // +0 and -0
  const AG_GOB_SLOTS *g = gob_slots(ob);
  const int d = ag_dim(ob);
  if (!g || !g->matrix || !point || !axis || (d != 2 && d != 3)) return -1;
  double radians = angle * AG_DEG_TO_RAD;
  if (d == 3) {
    // The axis is a direction of any length; a rotation needs it unit
    // (a longer one would scale the object as well).
    const double len = sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    if (!(len > 0.0) || !isfinite(len)) return -1;
    const double unit[3] = {axis[0] / len, axis[1] / len, axis[2] / len};
    double **M = ag_m_scratch(4);
    if (!M) return -1;
    ag_m_rot_about(point, unit, radians, M);
    return g->matrix(ob, M);
  }
  // Two dimensions: turn the plane about the point, counter-clockwise
  // seen from the side the axis points to.
  if (!axis_along_z(axis)) return -1;
  if (axis[2] < 0.0) radians = -radians;
  double **M = ag_m_scratch(3);
  if (!M) return -1;
  const double c = cos(radians), s = sin(radians);
  const double px = point[0], py = point[1];
  M[0][0] = c;
  M[0][1] = -s;
  M[0][2] = px - c * px + s * py;
  M[1][0] = s;
  M[1][1] = c;
  M[1][2] = py - s * px - c * py;
  M[2][0] = 0.0;
  M[2][1] = 0.0;
  M[2][2] = 1.0;
  return g->matrix(ob, M);
}

int ag_ob_proj_plane(AG_OB *ob, const double *point, const double *normal) {
  const AG_GOB_SLOTS *g = gob_slots(ob);
  const int d = ag_dim(ob);
  if (!g || !g->matrix || !point || !normal || d < 2) return -1;
  double **M = ag_m_scratch(d + 1);
  if (!M) return -1;
  // x -> x - (x . n - p . n) n
  const double pn = ag_v_dot(point, normal, d);
  for (int i = 0; i < d; i++) {
    for (int j = 0; j < d; j++) M[i][j] = (i == j ? 1.0 : 0.0) - normal[i] * normal[j];
    M[i][d] = normal[i] * pn;
  }
  for (int j = 0; j < d; j++) M[d][j] = 0.0;
  M[d][d] = 1.0;
  return g->matrix(ob, M);
}

/* ------------------------------------------------------------------------
 * Whole objects
 * ------------------------------------------------------------------------ */

/* Flips every member of a list, taking them from its cursor. */
static int flip_list(AG_LIST *list) {
  const int count = list->length;
  for (int i = 0; i < count; i++) {
    AG_OB *member = ag_list_pop(list);
    if (member) ag_ob_flip(&member);
  }
  return 0;
}

/* Flips every shell of a part. */
static void flip_shells(AG_PART *part) {
  for (AG_SHELL *sh = part->oshell; sh;) {
    ag_sh_flip(sh);
    sh = sh->next;
    if (sh == part->oshell) break;
  }
}

int ag_ob_flip(AG_OB **ob) {
  if (!ob || !*ob) return -1;
  switch ((*ob)->rec) {
    case AG_ID_LIST:
      return flip_list(static_cast<AG_LIST *>(*ob));
    case AG_ID_SPLINE:
      ag_bs_flip(static_cast<AG_SPLINE *>(*ob));
      return 0;
    case AG_ID_CURVE:
      ag_crv_flip(static_cast<AG_CURVE *>(*ob));
      return 0;
    case AG_ID_CRVS_LIST:
      for (AG_CRVS *x = static_cast<AG_CRVS_LIST *>(*ob)->crvs0; x; x = x->next)
        ag_crv_flip(x->crv);
      return 0;
    case AG_ID_SURFACE:
      // Exchanging u and v reverses the normal and keeps the shape.
      ag_srf_transpose(static_cast<AG_SURFACE *>(*ob));
      return 0;
    case AG_ID_FACE:
      ag_face_reverse(static_cast<AG_FACE *>(*ob));
      return 0;
    case AG_ID_SHELL:
      ag_sh_flip(static_cast<AG_SHELL *>(*ob));
      return 0;
    case AG_ID_PART:
      flip_shells(static_cast<AG_PART *>(*ob));
      return 0;
    case AG_ID_ASSEMBLY:
      for (AG_PART *p = static_cast<AG_ASSEMBLY *>(*ob)->part0; p;) {
        flip_shells(p);
        p = p->next;
        if (p == static_cast<AG_ASSEMBLY *>(*ob)->part0) break;
      }
      return 0;
    default:
      return -2;
  }
}

/* Nesting bound of the containers whose first member gives the plane. */
#define AG_PLANE_MAX_DEPTH 32

static int plane_of_surface(AG_OB *ob, double *P, double *X, double *Y,
                            double *N) {
  double dom[4];
  if (ag_dim(ob) != 3 || ag_domain(ob, dom) < 0) return -1;
  const double u = 0.5 * (dom[0] + dom[2]), v = 0.5 * (dom[1] + dom[3]);
  if (ag_eval2_nrm_side(u, v, ob, 1, P, X, Y, N) < 0) return -1;
  if (!ag_v_unit(X, 3) || !ag_v_unit(Y, 3)) return -1;
  return 0;
}

/* The plane of a curve; direct is 0 for a curve made from a loop, which
 * is only sampled. */
static int plane_of_curve(AG_OB *ob, double *P, double *X, double *Y,
                          double *N, int direct) {
  double dom[2];
  if (ag_dim(ob) != 3 || ag_domain(ob, dom) < 0) return -1;
  // A planar spline (its control points) or curve (its merged pieces)
  // gives its plane at once.
  const int planar = !direct ? 0
                     : ob->rec == AG_ID_SPLINE
                         ? ag_bs_cp_normal(static_cast<AG_SPLINE *>(ob), N)
                         : ag_crv_planar(static_cast<AG_CURVE *>(ob), N);
  if (planar == 1) {
    ag_v_neg(N, N, 3);
    if (ag_eval1_geom(dom[0], ob, 1, P, X, nullptr) >= 0 && ag_v_unit(X, 3)) {
      ag_v_cross(N, X, Y);
      if (ag_v_unit(Y, 3)) return 0;
    }
  }
  const double step = (dom[1] - dom[0]) * 0.1;
  int result = 1;
  for (int i = 0; i <= 10 && result == 1; i++) {
    const double t = i == 10 ? dom[1] : dom[0] + i * step;
    if (ag_eval1_geom(t, ob, 1, P, X, Y) < 0) return -1;
    if (!ag_v_unit(X, 3)) return -1;
    if (ag_v_unit(Y, 3)) {
      ag_v_cross(X, Y, N);
      if (ag_v_unit(N, 3)) result = 0;
    }
  }
  if (result == 1) {
    ag_v_set_zero(Y, 3);
    ag_v_set_zero(N, 3);
  }
  return result;
}

static int plane_at_depth(AG_OB *ob, double *P, double *X, double *Y,
                          double *N, int depth) {
  if (!ob || depth > AG_PLANE_MAX_DEPTH) return -1;
  switch (ob->rec) {
    case AG_ID_LIST:
    case AG_ID_TEDGE:
    case AG_ID_SHELL:
    case AG_ID_PART:
    case AG_ID_ASSEMBLY:
      return plane_at_depth(ag_ob_get(ob, 0), P, X, Y, N, depth + 1);
    case AG_ID_SURFACE:
      return plane_of_surface(ob, P, X, Y, N);
    case AG_ID_SPLINE:
    case AG_ID_CURVE:
      return plane_of_curve(ob, P, X, Y, N, 1);
    case AG_ID_BOUNDARY: {
      // The loop's edges as one temporary curve.
      AG_CURVE *crv = nullptr;
      if (ag_ob_to_crv(ob, &crv) != 0 || !crv) return -1;
      const int r = plane_of_curve(crv, P, X, Y, N, 0);
      ag_ob_delete_as(&crv);
      return r;
    }
    case AG_ID_FACE: {
      AG_SURFACE *srf = static_cast<AG_FACE *>(ob)->srf;
      if (!srf || srf->rec != AG_ID_SURFACE) return -1;
      return plane_of_surface(srf, P, X, Y, N);
    }
    default:
      return -1;
  }
}

int ag_ob_plane(AG_OB *ob, double *P, double *X, double *Y, double *N) {
  double p[3], x[3], y[3], n[3];
  return plane_at_depth(ob, P ? P : p, X ? X : x, Y ? Y : y, N ? N : n, 0);
}
