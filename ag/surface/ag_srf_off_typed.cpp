/* ag_srf_off_typed.cpp: exact offsets of planes, cylinders, spheres, tori
 * and cones by moving the control points of a copy, the typed offset that
 * falls back to an approximation, and the exact offset evaluators that
 * the fitted approximation samples.  Not here: the bicubic approximation
 * itself (ag_srf_off.cpp) or the treatment of degenerate sides and faces
 * (model/ag_offset_ob.cpp). */
#include <math.h>

#include "ag_o_srf.h"
#include "ag_srf_proc.h"

/* Smallest new radius a cylinder, sphere or cone keeps, and the smallest
 * new tube radius of a torus; below them the handler declines. */
#define AG_OFF_MIN_RADIUS 1e-8
#define AG_OFF_MIN_TUBE 1e-6
/* Sides of a cone offset that collapse onto a point within this. */
#define AG_OFF_CONE_SNAP 1e-6
/* Refinement passes of the fitted approximation: enough for a bicubic
 * base to reach 1e-6 (four left it at 1.3e-6 there). */
#define AG_OFF_PROC_REFINE 8

int ag_srf_snap_poles(AG_SURFACE *srf, double tol) { return ag_srf_collapse_sides(srf, tol); }

namespace {

/* Control points as Cartesian 3-vectors, whatever the storage. */
struct CpIo {
  int homog;
  int rat;
  int dim;
  void get(const double *Pw, double *X) const {
    const double w = rat ? Pw[dim] : 1.0;
    for (int c = 0; c < 3; c++) X[c] = (homog && w != 0.0) ? Pw[c] / w : Pw[c];
  }
  void put(const double *X, double *Pw) const {
    const double w = rat ? Pw[dim] : 1.0;
    for (int c = 0; c < 3; c++) Pw[c] = homog ? X[c] * w : X[c];
  }
};

CpIo cp_io(const AG_SURFACE *s) {
  CpIo io;
  io.homog = (s->ratu == -1 || s->ratv == -1);
  io.rat = (s->ratu != 0 || s->ratv != 0);
  io.dim = s->dim;
  return io;
}

/* Every control point of the copy through fn(X, i, j), (i, j) counted in
 * u and v from node0. */
template <class F>
void each_cp(AG_SURFACE *s, F fn) {
  const CpIo io = cp_io(s);
  int j = 0;
  for (AG_SNODE *row = s->node0; row; row = row->vnext, j++) {
    int i = 0;
    for (AG_SNODE *n = row; n; n = n->unext, i++) {
      if (!n->Pw) continue;
      double X[3];
      io.get(n->Pw, X);
      fn(X, i, j);
      io.put(X, n->Pw);
    }
  }
}

/* The control point (i, j) as a Cartesian point; false when missing. */
bool cp_at(AG_SURFACE *s, int i, int j, double *X) {
  AG_SNODE *n = s->node0;
  for (int k = 0; k < j && n; k++) n = n->vnext;
  for (int k = 0; k < i && n; k++) n = n->unext;
  if (!n || !n->Pw) return false;
  cp_io(s).get(n->Pw, X);
  return true;
}

/* The copy whose control points the handler moves; null on failure. */
AG_SURFACE *copy_of(AG_SURFACE *srf) {
  AG_SURFACE *c = ag_srf_copy(srf, nullptr);
  return c;
}

void finish(AG_SURFACE *s) { ag_srf_box(s); }

/* The data block of the handler's type, or null (status 1 when it cannot
 * be read). */
template <class T>
T *type_data(AG_SURFACE *srf, int type, int type2, int *status) {
  if (!srf || srf->dim != 3) return nullptr;
  const int t = ag_srf_type(srf);
  if (t != type && t != type2) return nullptr;
  int st = 0;
  T *d = static_cast<T *>(ag_srf_type_data(srf, &st));
  if (!d || st) {
    if (status) *status = 1;
    return nullptr;
  }
  return d;
}
}  // namespace

AG_SURFACE *ag_srf_off_pln(AG_SURFACE *srf, double d, int *status) {
  AG_PLN_DATA *p = type_data<AG_PLN_DATA>(srf, AG_SRF_PLANE, AG_SRF_PLNQUAD, status);
  if (!p) return nullptr;
  // The plane's own normal may face either way: offsets follow Su x Sv.
  double P[3], N[3];
  if (ag_srf_mid_nrm(srf, P, N) < 0) return nullptr;
  const double s = ag_v_dot(N, p->normal, 3) < 0.0 ? -d : d;
  AG_SURFACE *c = copy_of(srf);
  if (!c) return nullptr;
  each_cp(c, [&](double *X, int, int) { ag_v_add_s(X, s, p->normal, X, 3); });
  finish(c);
  return c;
}

AG_SURFACE *ag_srf_off_cyl(AG_SURFACE *srf, double d, int *status) {
  AG_CYL_DATA *q = type_data<AG_CYL_DATA>(srf, AG_SRF_CYLINDER, -1, status);
  if (!q || q->radius <= 0.0) return nullptr;
  const double r1 = q->sense * d + q->radius;
  if (r1 < AG_OFF_MIN_RADIUS) return nullptr;
  const double k = r1 / q->radius;
  AG_SURFACE *c = copy_of(srf);
  if (!c) return nullptr;
  each_cp(c, [&](double *X, int, int) {
    double D[3], F[3];
    ag_v_sub(X, q->C0, D, 3);
    ag_v_add_s(q->C0, ag_v_dot(D, q->axis, 3), q->axis, F, 3);
    ag_v_sub(X, F, D, 3);
    ag_v_add_s(F, k, D, X, 3);
  });
  finish(c);
  return c;
}

AG_SURFACE *ag_srf_off_sph(AG_SURFACE *srf, double d, int *status) {
  AG_SPH_DATA *q = type_data<AG_SPH_DATA>(srf, AG_SRF_SPHERE, -1, status);
  if (!q || q->radius <= 0.0) return nullptr;
  const double r1 = q->sense * d + q->radius;
  if (r1 < AG_OFF_MIN_RADIUS) return nullptr;
  const double k = r1 / q->radius;
  AG_SURFACE *c = copy_of(srf);
  if (!c) return nullptr;
  each_cp(c, [&](double *X, int, int) {
    double D[3];
    ag_v_sub(X, q->centre, D, 3);
    ag_v_add_s(q->centre, k, D, X, 3);
  });
  finish(c);
  return c;
}

/* The height of X above the torus's equator plane. */
static double axial(const AG_TOR_DATA *q, const double *X) {
  double D[3];
  ag_v_sub(X, q->centre, D, 3);
  return ag_v_dot(D, q->axis, 3);
}

AG_SURFACE *ag_srf_off_tor(AG_SURFACE *srf, double d, int *status) {
  AG_TOR_DATA *q = type_data<AG_TOR_DATA>(srf, AG_SRF_TORUS, -1, status);
  if (!q || q->r <= 0.0 || q->R <= 0.0) return nullptr;
  const double r1 = q->sense * d + q->r;
  if (r1 < AG_OFF_MIN_TUBE) return nullptr;
  const double k = r1 / q->r;
  // The tube circles are the control rows whose heights vary; the rows
  // along the major circles keep one height.
  // A major-circle row keeps one height: when the first u row does, the
  // tube circles run in v.
  double A[3], B[3];
  if (!cp_at(srf, 0, 0, A)) return nullptr;
  int tube_along_v = 1;
  for (int i = 1; cp_at(srf, i, 0, B); i++)
    if (fabs(axial(q, A) - axial(q, B)) > 1e-9 * (q->R + q->r)) tube_along_v = 0;
  // Every tube row starts at the same tube angle, so one radial distance
  // rho of the first point serves all rows: a row whose points sit farther
  // out (the major circle's off-curve control rows) gets a tube centre
  // proportionally farther out.
  double P00[3];
  if (!cp_at(srf, 0, 0, P00)) return nullptr;
  double D[3];
  ag_v_sub(P00, q->centre, D, 3);
  ag_v_add_s(D, -ag_v_dot(D, q->axis, 3), q->axis, D, 3);
  const double rho = ag_v_len(D, 3);
  if (rho <= 0.0) return nullptr;
  AG_SURFACE *c = copy_of(srf);
  if (!c) return nullptr;
  bool ok = true;
  each_cp(c, [&](double *X, int i, int j) {
    // The tube centre of the row holding (i, j), from the row's first
    // point on the base.
    double Q[3], H[3], T[3], E[3];
    if (!cp_at(srf, tube_along_v ? i : 0, tube_along_v ? 0 : j, Q)) {
      ok = false;
      return;
    }
    ag_v_sub(Q, q->centre, H, 3);
    ag_v_add_s(H, -ag_v_dot(H, q->axis, 3), q->axis, H, 3);
    ag_v_add_s(q->centre, q->R / rho, H, T, 3);
    ag_v_sub(X, T, E, 3);
    ag_v_add_s(T, k, E, X, 3);
  });
  if (!ok) {
    ag_db_srf(&c);
    return nullptr;
  }
  finish(c);
  return c;
}

AG_SURFACE *ag_srf_off_cne(AG_SURFACE *srf, double d, int *status) {
  AG_CNE_DATA *q = type_data<AG_CNE_DATA>(srf, AG_SRF_CONE, -1, status);
  if (!q || q->height <= 0.0 || q->r2 <= 0.0) return nullptr;
  const double Rb = q->r2, Rs = q->r1, dR = Rb - Rs, h = q->height;
  const double L = sqrt(dR * dR + h * h);
  // An offset through the apex turns the cone inside out: decline, as for
  // a cylinder whose radius would pass through zero.
  if (Rs + q->sense * d * h / L < AG_OFF_MIN_RADIUS) return nullptr;
  double F[3];
  ag_v_add_s(q->C2, Rb * dR / h, q->axis, F, 3);
  const double k = q->sense * d * h / (Rb * L);
  // The straight direction: u when its degree is 1, else v.  Its end on
  // the larger circle holds the row B.
  const int straight_u = (srf->mu == 1);
  double dom[4];
  if (ag_srf_domain(srf, dom) != 0) return nullptr;
  double Pn[3], Pf[3];
  if (ag_eval_srf_pt(dom[0], dom[1], srf, Pn) < 0) return nullptr;
  if (ag_eval_srf_pt(straight_u ? dom[2] : dom[0], straight_u ? dom[1] : dom[3], srf, Pf) < 0)
    return nullptr;
  const double dev_n = fabs(ag_v_dist(Pn, q->C2, 3) - Rb);
  const double dev_f = fabs(ag_v_dist(Pf, q->C2, 3) - Rb);
  const int far_end = dev_f <= dev_n;
  const int last = straight_u ? srf->nu + srf->mu - 1 : srf->nv + srf->mv - 1;
  const int bidx = far_end ? last : 0;
  AG_SURFACE *c = copy_of(srf);
  if (!c) return nullptr;
  bool ok = true;
  each_cp(c, [&](double *X, int i, int j) {
    double B[3], V[3];
    if (!cp_at(srf, straight_u ? bidx : i, straight_u ? j : bidx, B)) {
      ok = false;
      return;
    }
    ag_v_sub(B, F, V, 3);
    ag_v_add_s(X, k, V, X, 3);
  });
  if (!ok) {
    ag_db_srf(&c);
    return nullptr;
  }
  if (!ag_srf_snap_poles(c, AG_OFF_CONE_SNAP)) {
    ag_srf_box(c);
    ag_srf_set_props(c);
  }
  return c;
}

/* ------------------------------------------------------------------------
 * Exact offset evaluators of the fitted approximation
 * ------------------------------------------------------------------------ */
int ag_srf_off_pt(double u, double v, void *data, double *out) {
  const AG_SRF_OFF_REC *rec = static_cast<const AG_SRF_OFF_REC *>(data);
  double P[3], Su[3], Sv[3], N[3];
  if (ag_eval_srf_d1(u, v, rec->srf, P, Su, Sv) < 0) return 1;
  ag_v_cross(Su, Sv, N);
  const double len = ag_v_len(N, 3);
  ag_v_add_s(P, len >= AG_DRV_EPS ? rec->d / len : rec->d, N, out, 3);
  return 0;
}

/* S_a + d (|N|^2 Na - (N . Na) N) / |N|^3: the first partial of the
 * offset along a (0 u, 1 v). */
static int off_partial(double u, double v, const AG_SRF_OFF_REC *rec, double *out, int a) {
  double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
  if (ag_eval_srf_d2(u, v, rec->srf, P, Su, Sv, Suu, Suv, Svv) < 0) return 1;
  double N[3], Na[3], X[3], Y[3];
  ag_v_cross(Su, Sv, N);
  if (a == 0) {
    ag_v_cross(Suu, Sv, X);
    ag_v_cross(Su, Suv, Y);
  } else {
    ag_v_cross(Suv, Sv, X);
    ag_v_cross(Su, Svv, Y);
  }
  ag_v_add(X, Y, Na, 3);
  const double g = ag_v_dot(N, N, 3), nn = ag_v_dot(N, Na, 3);
  const double l3 = g * sqrt(g);
  double W[3];
  for (int c = 0; c < 3; c++) W[c] = g * Na[c] - nn * N[c];
  ag_v_add_s(a == 0 ? Su : Sv, l3 >= AG_DRV_EPS ? rec->d / l3 : rec->d, W, out, 3);
  return 0;
}

int ag_srf_off_du(double u, double v, void *data, double *out) {
  return off_partial(u, v, static_cast<const AG_SRF_OFF_REC *>(data), out, 0);
}
int ag_srf_off_dv(double u, double v, void *data, double *out) {
  return off_partial(u, v, static_cast<const AG_SRF_OFF_REC *>(data), out, 1);
}

int ag_srf_off_d2(double u, double v, void *data, double *out) {
  const AG_SRF_OFF_REC *rec = static_cast<const AG_SRF_OFF_REC *>(data);
  AG_FRAME_O3 S;
  AG_FRAME_O2 O;
  AG_DRV_NODE *s = ag_frame_init_o3(&S), *o = ag_frame_init_o2(&O);
  if (ag_eval_srf(u, v, 3, 3, rec->srf, s) < 0) return 1;
  int status = 0;
  const int r = ag_fil_fit_entry(s, rec->d, 0, o, 2, 2, &status);
  if (r != 0 || status) return status ? status : 1;
  ag_v_copy(o->unext->vnext->P, out, 3);
  return 0;
}

/* ------------------------------------------------------------------------
 * Parameter lists and the typed offset
 * ------------------------------------------------------------------------ */
static AG_CP_LIST *distinct_knots(AG_SURFACE *s, int along) {
  if (!s || !s->node0 || !s->noden) return nullptr;
  AG_CP_LIST *list = ag_bld_cpl(nullptr, nullptr, 0, 1);
  if (!list) return nullptr;
  const double end = *ag_sn_knot(s->noden, along);
  double last = 0.0;
  int any = 0;
  for (AG_SNODE *x = s->node0; x; x = ag_sn_next(x, along)) {
    const double t = *ag_sn_knot(x, along);
    if (!any || t != last) {
      if (ag_cpl_add(list, &t, 1) != 0) {
        ag_db_cpl(&list);
        return nullptr;
      }
      last = t;
      any = 1;
    }
    if (t >= end) break;
  }
  return list;
}

AG_CP_LIST *ag_srf_off_knots_u(AG_SURFACE *srf) { return distinct_knots(srf, 1); }
AG_CP_LIST *ag_srf_off_knots_v(AG_SURFACE *srf) { return distinct_knots(srf, 0); }

AG_SURFACE *ag_srf_off_typed(AG_SURFACE *srf, double d, double tol, int flag, int *status) {
  int st = 0;
  if (!status) status = &st;
  *status = 0;
  if (!srf || srf->dim != 3) {
    *status = 1;
    return nullptr;
  }
  AG_SURFACE *out = nullptr;
  switch (ag_srf_type(srf)) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: out = ag_srf_off_pln(srf, d, status); break;
    case AG_SRF_CYLINDER: out = ag_srf_off_cyl(srf, d, status); break;
    case AG_SRF_CONE: out = ag_srf_off_cne(srf, d, status); break;
    case AG_SRF_SPHERE: out = ag_srf_off_sph(srf, d, status); break;
    case AG_SRF_TORUS: out = ag_srf_off_tor(srf, d, status); break;
    default: break;
  }
  if (*status) {
    ag_db_srf(&out);
    *status = 1;
    return nullptr;
  }
  if (out) return out;
  if (!flag) {
    int ast = 0, count = 0;
    double maxerr = 0, meanerr = 0;
    out = ag_srf_off_approx(srf, d, tol, &maxerr, &meanerr, &count, &ast);
    if (ast || !out) {
      ag_db_srf(&out);
      *status = 3;
    }
    return out;
  }
  AG_CP_LIST *ul = ag_srf_off_knots_u(srf), *vl = ag_srf_off_knots_v(srf);
  if (ul && vl) {
    AG_SRF_OFF_REC rec = {d, srf};
    int it = 0, pst = 0;
    out = ag_srf_proc(ag_srf_off_pt, ag_srf_off_du, ag_srf_off_dv, ag_srf_off_d2, ul->cp1,
                      vl->cp1, &rec, tol, AG_OFF_PROC_REFINE, &it, &pst);
    if (pst) ag_db_srf(&out);
    if (out) ag_srf_snap_poles(out, fmax(1e-6, 0.1 * tol));
  }
  if (!out) *status = 2;
  ag_db_cpl(&ul);
  ag_db_cpl(&vl);
  return out;
}
