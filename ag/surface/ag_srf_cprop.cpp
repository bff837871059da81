/* ag_srf_cprop.cpp: confirms a surface's claimed analytic type (plane,
 * cylinder, cone, sphere, torus, surface of revolution) against its
 * control net and caches the per-type record on its property list, so
 * that every closed-form branch reads one record.  Inversion onto the
 * types lives in ag_pt_on_srf.cpp. */
#include <math.h>
#include <string.h>

#include "ag/ag.h"

namespace {

const double kTol = AG_SRF_TYPE_TOL;

/* Row views of up to this many nodes need no allocation while a builder
 * runs (generating rows of one to four spans are far shorter). */
const int kLocalNodes = 64;

/* Node storage of a temporary view: local, or allocated for long rows. */
struct ViewNodes {
  AG_CNODE local[kLocalNodes];
  AG_CNODE *heap = nullptr;
  ~ViewNodes() { ag_mem_free(&heap); }
  AG_CNODE *get(int n) {
    if (n <= kLocalNodes) return local;
    heap = (AG_CNODE *)ag_mem_alloc(sizeof(AG_CNODE) * (size_t)n);
    return heap;
  }
};

/* The Euclidean point of a stored control point, zero padded to 3. */
void euclid(const AG_SURFACE *s, const double *Pw, double *X) {
  ag_v_set3(X, 0.0, 0.0, 0.0);
  const int d = s->dim < 3 ? s->dim : 3;
  const bool hom = s->ratu == -1 || s->ratv == -1;
  const double w = (s->ratu || s->ratv) ? Pw[s->dim] : 1.0;
  for (int i = 0; i < d; i++) X[i] = (hom && w != 0.0) ? Pw[i] / w : Pw[i];
}

int tag_of(int type) {
  switch (type) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: return AG_PROP_PLANE;
    case AG_SRF_CYLINDER: return AG_PROP_CYLINDER;
    case AG_SRF_CONE: return AG_PROP_CONE;
    case AG_SRF_SPHERE: return AG_PROP_SPHERE;
    case AG_SRF_TORUS: return AG_PROP_TORUS;
    case AG_SRF_REV: return AG_PROP_REVOLVE;
    default: return 0;
  }
}

size_t size_of(int type) {
  switch (type) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: return sizeof(AG_PLN_DATA);
    case AG_SRF_CYLINDER: return sizeof(AG_CYL_DATA);
    case AG_SRF_CONE: return sizeof(AG_CNE_DATA);
    case AG_SRF_SPHERE: return sizeof(AG_SPH_DATA);
    case AG_SRF_TORUS: return sizeof(AG_TOR_DATA);
    case AG_SRF_REV: return sizeof(AG_REV_DATA);
    default: return 0;
  }
}

int build(AG_SURFACE *srf, int type, void *rec) {
  switch (type) {
    case AG_SRF_PLANE:
    case AG_SRF_PLNQUAD: return ag_srf_pln_data(srf, (AG_PLN_DATA *)rec);
    case AG_SRF_CYLINDER: return ag_srf_cyl_data(srf, (AG_CYL_DATA *)rec);
    case AG_SRF_CONE: return ag_srf_cne_data(srf, (AG_CNE_DATA *)rec);
    case AG_SRF_SPHERE: return ag_srf_sph_data(srf, (AG_SPH_DATA *)rec);
    case AG_SRF_TORUS: return ag_srf_tor_data(srf, (AG_TOR_DATA *)rec);
    case AG_SRF_REV: return ag_srf_rev_data(srf, (AG_REV_DATA *)rec);
    default: return 0;
  }
}

/* The record of the stored type from the list, built and cached when
 * missing; null when the type has none or the build fails. */
void *cached_record(AG_SURFACE *srf) {
  const int tag = tag_of(srf->stype);
  if (!tag) return nullptr;
  if (void *data = ag_prop_get(&srf->prop, tag)) return data;
  const size_t size = size_of(srf->stype);
  void *rec = ag_mem_alloc(size);
  if (!rec) return nullptr;
  memset(rec, 0, size);
  if (!build(srf, srf->stype, rec)) {
    // A failed type-6 build has freed its node arrays already.
    ag_mem_free(&rec);
    return nullptr;
  }
  if (!ag_prop_add(&srf->prop, rec, tag, (int)size, 0)) {
    ag_prop_free(&rec, tag, (int)size);
    return nullptr;
  }
  return rec;
}

/* The mid-domain point and unit normal; false when they cannot be had. */
bool mid_point(AG_SURFACE *srf, double *M, double *N) {
  if (srf->dim != 3) return false;
  AG_SNODE *cursor = srf->node;
  const int r = ag_srf_mid_nrm(srf, M, N);
  srf->node = cursor;
  return r == 0;
}

/* The normal sense from the projection p of the unit normal on the
 * outward radial vector, E the value expected outward: +1, -1, or 0 when
 * it fits neither. */
int sense_of(double p, double E) {
  if (p > E - kTol && p <= E + kTol) return 1;
  if (p > -E - kTol && p <= kTol - E) return -1;
  return 0;
}

/* The circle of the view's first positive-length span. */
bool view_circle(AG_ROW_VIEW *view, double *centre, double *radius, double *normal) {
  AG_SPLINE *bs = &view->bs;
  AG_CNODE *x = bs->node0;
  while (x && x != bs->noden && x->t == x->next->t) x = x->next;
  if (!x || x == bs->noden) return false;
  AG_CNODE *cursor = bs->node;
  bs->node = x;
  const int r = ag_conic_circle(bs, nullptr, centre, radius, normal);
  bs->node = cursor;
  return r == 1;
}

/* A view of the row through node in dir (1 u, 2 v) over nodes. */
bool make_view(AG_SURFACE *srf, AG_SNODE *node, int dir, ViewNodes *store, AG_ROW_VIEW *view) {
  if (!node) return false;
  AG_SNODE *cursor = srf->node;
  srf->node = node;
  const int n = ag_srf_nnodes_dir(srf, dir);
  srf->node = cursor;
  view->nodes = store->get(n);
  return view->nodes && ag_srf_row_bs(srf, node, dir, view);
}

/* Circle data of one sampled row: conic records, count, centre, radius
 * and normal. */
struct RowCircle {
  AG_ROW_VIEW view;
  ViewNodes store;
  int nspans;
  double centre[3], radius, normal[3];
};

bool sample_row(AG_SURFACE *srf, AG_SNODE *node, int dir, RowCircle *rc,
                AG_CONIC_DATA *conics) {
  if (!make_view(srf, node, dir, &rc->store, &rc->view)) return false;
  rc->nspans = ag_srf_gen_conics(&rc->view, conics);
  if (rc->nspans == 0) return false;
  return view_circle(&rc->view, rc->centre, &rc->radius, rc->normal);
}

/* Whether the row through node in dir starts with a circular span. */
bool row_is_circle(AG_SURFACE *srf, AG_SNODE *node, int dir) {
  RowCircle rc;
  if (!make_view(srf, node, dir, &rc.store, &rc.view)) return false;
  return view_circle(&rc.view, rc.centre, &rc.radius, rc.normal);
}

/* (P - centre) less its part along axis, normalised: false when shorter
 * than the tolerance. */
bool radial_ref(const AG_SURFACE *srf, const AG_SNODE *node, const double *centre,
                const double *axis, double *ref) {
  if (!node || !node->Pw) return false;
  double X[3], d[3];
  euclid(srf, node->Pw, X);
  ag_v_sub(X, centre, d, 3);
  ag_v_sub_s(d, ag_v_dot(d, axis, 3), axis, ref, 3);
  return ag_v_unit_tol(ref, ref, 3, kTol) != 0;
}

/* Unit normal of (a - b) x (c - b): false below the tolerance. */
bool poly_normal(const AG_SURFACE *srf, const AG_SNODE *a, const AG_SNODE *b,
                 const AG_SNODE *c, double *n) {
  if (!a || !b || !c || !a->Pw || !b->Pw || !c->Pw) return false;
  double A[3], B[3], C[3], x[3], y[3];
  euclid(srf, a->Pw, A);
  euclid(srf, b->Pw, B);
  euclid(srf, c->Pw, C);
  ag_v_sub(A, B, x, 3);
  ag_v_sub(C, B, y, 3);
  ag_v_cross(x, y, n);
  return ag_v_unit_tol(n, n, 3, kTol) != 0;
}

/* The layout the pole flags give a sphere or surface of revolution, and
 * the rows it samples: v poles 1 (the u row after node0's in v), no u
 * poles 0 (both through node0), u poles 2 (the v row after node0's in u). */
int pole_layout(const AG_SURFACE *srf, AG_SNODE **urow, AG_SNODE **vrow) {
  AG_SNODE *n00 = srf->node0;
  *urow = *vrow = n00;
  if (srf->polev) {
    *urow = n00->vnext;
    return 1;
  }
  if (!srf->poleu) return 0;
  *vrow = n00->unext;
  return 2;
}

/* The first node of the line through node along u (dir 1) or v. */
AG_SNODE *line_start(AG_SNODE *node, int dir) {
  while (dir == 1 ? node->uprev : node->vprev) node = dir == 1 ? node->uprev : node->vprev;
  return node;
}

}  // namespace

/* ------------------------------------------------------------------------
 * Gate and records
 * ------------------------------------------------------------------------ */

int ag_srf_type(AG_SURFACE *srf) {
  if (!srf) return 0;
  const int type = srf->stype;
  const int tag = tag_of(type);
  // One walk of the list answers both questions: a special evaluator
  // anywhere makes the surface general, and a cached record is the answer.
  void *found = nullptr;
  for (const AG_PROP *p = srf->prop; p; p = p->next) {
    if (p->tag == AG_PROP_SPEC_SRF) return 0;
    if (tag && !found && p->tag == tag) found = p->data;
  }
  if (!tag || found) return type;
  return cached_record(srf) ? type : 0;
}

void *ag_srf_type_data(AG_SURFACE *srf, int *status) {
  if (status) *status = 0;
  if (!srf) return nullptr;
  return cached_record(srf);
}

int ag_srf_type_rec(AG_SURFACE *srf, AG_SRF_TYPE_REC *rec) {
  if (!srf || !rec) return 0;
  rec->type = srf->stype;
  if (!tag_of(srf->stype)) return 0;
  memset(&rec->data, 0, sizeof(rec->data));
  return build(srf, srf->stype, &rec->data);
}

void ag_srf_rev_data_free(AG_REV_DATA *rec) {
  if (!rec) return;
  ag_mem_free(&rec->uview.nodes);
  ag_mem_free(&rec->vview.nodes);
}

double ag_box_extent(const double *min, const double *max, int n) {
  double e = 0.0;
  for (int i = 0; i < n; i++) e = fmax(e, max[i] - min[i]);
  return n < 1 ? 0.0 : e;
}

int ag_is_planar(AG_SURFACE *srf, double tol, double *point, double *normal) {
  double P[3], N[3];
  return srf ? ag_srf_is_planar(srf, tol, point ? point : P, normal ? normal : N) : 0;
}

/* ------------------------------------------------------------------------
 * Row views and conic spans
 * ------------------------------------------------------------------------ */

int ag_srf_nnodes_dir(const AG_SURFACE *srf, int dir) {
  if (!srf || (dir != 1 && dir != 2)) return 0;
  const AG_SNODE *x = srf->node ? srf->node : srf->node0;
  if (!x) return 0;
  int n = 1;
  for (const AG_SNODE *y = dir == 1 ? x->uprev : x->vprev; y; y = dir == 1 ? y->uprev : y->vprev)
    n++;
  for (const AG_SNODE *y = dir == 1 ? x->unext : x->vnext; y; y = dir == 1 ? y->unext : y->vnext)
    n++;
  return n;
}

int ag_srf_row_bs(AG_SURFACE *srf, AG_SNODE *node, int dir, AG_ROW_VIEW *view) {
  if (!srf || !node || !view || !view->nodes || (dir != 1 && dir != 2)) return 0;
  const int m = dir == 1 ? srf->mu : srf->mv, n = dir == 1 ? srf->nu : srf->nv;
  const int count = n + 2 * m - 1;
  AG_SNODE *x = line_start(node, dir);
  AG_CNODE *nodes = view->nodes;
  int i = 0;
  for (; x && i < count; i++, x = dir == 1 ? x->unext : x->vnext) {
    nodes[i].Pw = x->Pw;
    nodes[i].t = dir == 1 ? x->u : x->v;
    nodes[i].prev = i ? &nodes[i - 1] : nullptr;
    nodes[i].next = nullptr;
    if (i) nodes[i - 1].next = &nodes[i];
  }
  if (i != count || x) return 0;
  AG_SPLINE *bs = &view->bs;
  memset(bs, 0, sizeof(*bs));
  bs->rec = AG_ID_SPLINE;
  bs->next = bs->prev = bs;
  bs->ctype = AG_CIRCLE;
  bs->dim = 3;
  bs->m = m;
  bs->n = n;
  // A row whose own direction is polynomial still reads the stored
  // weights when the other direction has them: equal weights along the
  // row give the same curve, and homogeneous storage needs them.
  const int own = dir == 1 ? srf->ratu : srf->ratv, other = dir == 1 ? srf->ratv : srf->ratu;
  bs->rat = own ? own : other;
  bs->form = dir == 1 ? srf->formu : srf->formv;
  bs->node0 = &nodes[m - 1];
  bs->noden = &nodes[m - 1 + n];
  bs->node = bs->node0;
  view->box.min = view->box_min;
  view->box.max = view->box_max;
  bs->box = &view->box;
  for (AG_CNODE *c = bs->node0; c; c = c->next) {
    if (!c->Pw) return 0;
    double X[3];
    euclid(srf, c->Pw, X);
    ag_box_add_pt(c == bs->node0 ? nullptr : &view->box, X, &view->box, 3);
  }
  return 1;
}

int ag_srf_gen_conics(AG_ROW_VIEW *view, AG_CONIC_DATA *records) {
  if (!view || !records) return 0;
  AG_SPLINE *bs = &view->bs;
  AG_CNODE *x = bs->node0;
  int count = 0;
  for (int k = 0; k < AG_SRF_CONICS; k++) {
    while (x != bs->noden && x->t == x->next->t) x = x->next;
    if (x == bs->noden) {
      bs->node = bs->node0;
      return count;
    }
    bs->node = x;
    memset(&records[count], 0, sizeof(records[count]));
    ag_conic_props(bs, &records[count]);
    count++;
    x = x->next;
  }
  // Five spans filled: a row of five or more is not a generator.
  bs->node = bs->node0;
  return 0;
}

/* ------------------------------------------------------------------------
 * Builders
 * ------------------------------------------------------------------------ */

int ag_srf_pln_data(AG_SURFACE *srf, AG_PLN_DATA *rec) {
  if (!srf || !rec || (srf->stype != AG_SRF_PLANE && srf->stype != AG_SRF_PLNQUAD)) return 0;
  rec->srf = srf;
  rec->kind = 1;
  if (!ag_srf_is_planar(srf, kTol, rec->origin, rec->normal)) return 0;
  rec->parallelogram = ag_srf_cp_parallelogram(srf);
  AG_SNODE *n00 = srf->node0, *n10 = n00 ? n00->unext : nullptr;
  AG_SNODE *n01 = n00 ? n00->vnext : nullptr, *n11 = n01 ? n01->unext : nullptr;
  if (srf->stype == AG_SRF_PLNQUAD) {
    ag_v_set_zero(rec->uedge, 3);
    ag_v_set_zero(rec->vedge, 3);
    rec->uu = rec->vv = rec->uv = rec->det = 0.0;
    double M[3], N[3];
    if (!mid_point(srf, M, N)) return 0;
    ag_v_copy(M, rec->origin, 3);
    ag_v_copy(N, rec->normal, 3);
    return 1;
  }
  if (!n10 || !n01 || !n11 || !n00->Pw || !n10->Pw || !n01->Pw || !n11->Pw) return 0;
  double P00[3], P10[3], P01[3], P11[3];
  euclid(srf, n00->Pw, P00);
  euclid(srf, n10->Pw, P10);
  euclid(srf, n01->Pw, P01);
  euclid(srf, n11->Pw, P11);
  const int d = srf->dim < 3 ? srf->dim : 3;
  ag_v_set_zero(rec->uedge, 3);
  ag_v_set_zero(rec->vedge, 3);
  ag_v_sub(P10, P00, rec->uedge, d);
  ag_v_sub(P01, P00, rec->vedge, d);
  auto normal_of = [&](double *N) {
    const double L = fmax(ag_v_len(rec->uedge, 3), ag_v_len(rec->vedge, 3));
    if (L < ag_mach_eps10) return -1.0;
    double a[3], b[3];
    ag_v_scale(1.0 / L, rec->uedge, a, 3);
    ag_v_scale(1.0 / L, rec->vedge, b, 3);
    ag_v_cross(a, b, N);
    return ag_v_len(N, 3);
  };
  double N[3];
  double len = normal_of(N);
  if (len < 0.0) return 0;
  if (len <= kTol) {
    // A collapsed first corner: the opposite corner spans the plane.
    ag_v_sub(P11, P01, rec->uedge, d);
    ag_v_sub(P11, P10, rec->vedge, d);
    len = normal_of(N);
    if (len < 0.0 || !ag_v_unit_tol(N, N, 3, kTol)) return 0;
  } else {
    ag_v_unit(N, 3);
  }
  ag_v_copy(N, rec->normal, 3);
  ag_v_copy(P00, rec->origin, 3);
  rec->uu = ag_v_dot(rec->uedge, rec->uedge, 3);
  rec->vv = ag_v_dot(rec->vedge, rec->vedge, 3);
  rec->uv = ag_v_dot(rec->uedge, rec->vedge, 3);
  rec->det = rec->uv * rec->uv - rec->uu * rec->vv;
  return 1;
}

int ag_srf_cyl_data(AG_SURFACE *srf, AG_CYL_DATA *rec) {
  if (!srf || !rec || srf->stype != AG_SRF_CYLINDER || !srf->node0) return 0;
  rec->srf = srf;
  AG_SNODE *n00 = srf->node0;
  const bool u_circles = srf->mu != 1;
  rec->ruling = u_circles ? 2 : 1;
  AG_SNODE *next = u_circles ? n00->vnext : n00->unext;
  if (!next || !next->Pw || !n00->Pw) return 0;
  RowCircle rc;
  double normal[3];
  if (!sample_row(srf, n00, u_circles ? 1 : 2, &rc, rec->conics)) return 0;
  rec->nspans = rc.nspans;
  ag_v_copy(rc.centre, rec->C0, 3);
  ag_v_copy(rc.normal, normal, 3);
  rec->radius = rc.radius;
  double P00[3], P1[3], ruling[3];
  euclid(srf, n00->Pw, P00);
  euclid(srf, next->Pw, P1);
  ag_v_sub(P1, P00, ruling, 3);
  rec->height = ag_v_len(ruling, 3);
  if (rec->height == 0.0) return 0;
  ag_v_add(rec->C0, ruling, rec->C1, 3);
  ag_v_scale(1.0 / rec->height, ruling, rec->axis, 3);
  double M[3], N[3], d[3], radial[3];
  if (!mid_point(srf, M, N)) return 0;
  ag_v_sub(M, rec->C0, d, 3);
  const double h = ag_v_dot(d, rec->axis, 3);
  if (h < rec->height / 2 - kTol || h > rec->height / 2 + kTol) return 0;
  ag_v_sub_s(d, h, rec->axis, radial, 3);
  if (fabs(ag_v_len(radial, 3) - rec->radius) > kTol) return 0;
  rec->sense = sense_of(ag_v_dot(radial, N, 3), rec->radius);
  return rec->sense != 0;
}

int ag_srf_cne_data(AG_SURFACE *srf, AG_CNE_DATA *rec) {
  if (!srf || !rec || srf->stype != AG_SRF_CONE || !srf->node0) return 0;
  rec->srf = srf;
  AG_SNODE *n00 = srf->node0;
  const bool u_circles = srf->mu != 1;
  const int dir = u_circles ? 1 : 2;
  rec->layout = u_circles ? 0 : 3;
  AG_SNODE *rows[2] = {n00, u_circles ? n00->vnext : n00->unext};
  if (!rows[1]) return 0;
  RowCircle rc[2];
  for (int i = 0; i < 2; i++)
    if (!make_view(srf, rows[i], dir, &rc[i].store, &rc[i].view)) return 0;
  const double e0 = ag_box_extent(rc[0].view.box_min, rc[0].view.box_max, 3);
  const double e1 = ag_box_extent(rc[1].view.box_min, rc[1].view.box_max, 3);
  const int gen = e0 > e1 ? 0 : 1;
  rec->nspans = ag_srf_gen_conics(&rc[gen].view, rec->conics);
  if (rec->nspans == 0) return 0;
  if (!view_circle(&rc[gen].view, rc[gen].centre, &rc[gen].radius, rc[gen].normal)) return 0;
  // The other row is an apex when the side across the rulings is a pole,
  // else it must be a circle too.
  const int other = 1 - gen;
  const int pole = u_circles ? srf->polev : srf->poleu;
  if (pole == other + 1) {
    rc[other].radius = 0.0;
    euclid(srf, rc[other].view.bs.node0->Pw, rc[other].centre);
  } else if (!view_circle(&rc[other].view, rc[other].centre, &rc[other].radius,
                          rc[other].normal)) {
    return 0;
  }
  ag_v_copy(rc[0].centre, rec->C1, 3);
  ag_v_copy(rc[1].centre, rec->C2, 3);
  rec->r1 = rc[0].radius;
  rec->r2 = rc[1].radius;
  double axis[3];
  ag_v_sub(rec->C2, rec->C1, axis, 3);
  rec->height = ag_v_len(axis, 3);
  if (rec->height < kTol) return 0;
  if (rec->r1 > rec->r2) {
    ag_v_swap(rec->C1, rec->C2, 3);
    const double r = rec->r1;
    rec->r1 = rec->r2;
    rec->r2 = r;
    ag_v_neg(axis, axis, 3);
    rec->layout = rec->layout == 3 ? 1 : 2;
  }
  ag_v_scale(1.0 / rec->height, axis, rec->axis, 3);
  if (fabs(rec->r1 - rec->r2) < ag_mach_eps10) return 0;
  double M[3], N[3], d[3], radial[3];
  if (!mid_point(srf, M, N)) return 0;
  ag_v_sub(M, rec->C1, d, 3);
  const double h = ag_v_dot(d, rec->axis, 3);
  if (h < rec->height / 2 - kTol || h > rec->height / 2 + kTol) return 0;
  ag_v_sub_s(d, h, rec->axis, radial, 3);
  const double k = (rec->r2 - rec->r1) / rec->height;
  const double E = (rec->r1 + rec->r2) / 2 / sqrt(1 + k * k);
  rec->sense = sense_of(ag_v_dot(radial, N, 3), E);
  return rec->sense != 0;
}

int ag_srf_sph_data(AG_SURFACE *srf, AG_SPH_DATA *rec) {
  if (!srf || !rec || srf->stype != AG_SRF_SPHERE || !srf->node0) return 0;
  rec->srf = srf;
  AG_SNODE *n00 = srf->node0, *urow = nullptr, *vrow = nullptr;
  rec->layout = pole_layout(srf, &urow, &vrow);
  if (!urow || !vrow) return 0;
  RowCircle u, v;
  if (!sample_row(srf, urow, 1, &u, rec->uconics)) return 0;
  if (!sample_row(srf, vrow, 2, &v, rec->vconics)) return 0;
  rec->nuspans = u.nspans;
  rec->nvspans = v.nspans;
  if (rec->layout == 0) rec->layout = (n00->vnext && row_is_circle(srf, n00->vnext, 1)) ? 1 : 2;
  ag_v_copy(u.centre, rec->ucentre, 3);
  ag_v_copy(v.centre, rec->vcentre, 3);
  rec->uradius = u.radius;
  rec->vradius = v.radius;
  const bool lay2 = rec->layout == 2;
  ag_v_copy(lay2 ? u.centre : v.centre, rec->centre, 3);
  ag_v_copy(lay2 ? v.normal : u.normal, rec->axis, 3);
  rec->radius = lay2 ? u.radius : v.radius;
  if (!radial_ref(srf, lay2 ? n00->unext : n00->vnext, rec->centre, rec->axis, rec->ref))
    return 0;
  double M[3], N[3], d[3];
  if (!mid_point(srf, M, N)) return 0;
  ag_v_sub(M, rec->centre, d, 3);
  if (fabs(ag_v_len(d, 3) - rec->radius) > kTol) return 0;
  rec->sense = sense_of(ag_v_dot(d, N, 3), rec->radius);
  return rec->sense != 0;
}

int ag_srf_tor_data(AG_SURFACE *srf, AG_TOR_DATA *rec) {
  if (!srf || !rec || srf->stype != AG_SRF_TORUS || !srf->node0) return 0;
  rec->srf = srf;
  AG_SNODE *n00 = srf->node0;
  RowCircle u, v;
  if (!sample_row(srf, n00, 1, &u, rec->uconics)) return 0;
  if (!sample_row(srf, n00, 2, &v, rec->vconics)) return 0;
  rec->nuspans = u.nspans;
  rec->nvspans = v.nspans;
  ag_v_copy(u.centre, rec->ucentre, 3);
  ag_v_copy(v.centre, rec->vcentre, 3);
  rec->uradius = u.radius;
  rec->vradius = v.radius;
  const bool lay1 = n00->vnext && row_is_circle(srf, n00->vnext, 1);
  rec->layout = lay1 ? 1 : 2;
  const RowCircle &major = lay1 ? u : v, &tube = lay1 ? v : u;
  double d[3];
  ag_v_copy(major.normal, rec->axis, 3);
  ag_v_sub(tube.centre, major.centre, d, 3);
  ag_v_add_s(major.centre, ag_v_dot(d, rec->axis, 3), rec->axis, rec->centre, 3);
  rec->r = tube.radius;
  ag_v_sub(tube.centre, rec->centre, rec->ref, 3);
  rec->R = ag_v_len(rec->ref, 3);
  if (rec->R < kTol) return 0;
  ag_v_scale(1.0 / rec->R, rec->ref, rec->ref, 3);
  double M[3], N[3], q[3], T[3], MT[3];
  if (!mid_point(srf, M, N)) return 0;
  ag_v_sub(M, rec->centre, d, 3);
  ag_v_sub_s(d, ag_v_dot(d, rec->axis, 3), rec->axis, q, 3);
  if (!ag_v_unit_tol(q, q, 3, kTol)) return 0;
  ag_v_add_s(rec->centre, rec->R, q, T, 3);
  ag_v_sub(M, T, MT, 3);
  if (fabs(ag_v_len(MT, 3) - rec->r) > kTol) return 0;
  rec->sense = sense_of(ag_v_dot(MT, N, 3), rec->r);
  return rec->sense != 0;
}

static int rev_build(AG_SURFACE *srf, AG_REV_DATA *rec) {
  AG_SNODE *n00 = srf->node0, *urow = nullptr, *vrow = nullptr;
  rec->layout = pole_layout(srf, &urow, &vrow);
  if (!urow || !vrow) return 0;
  AG_SNODE *cursor = srf->node;
  srf->node = n00;
  const int nu = ag_srf_nnodes_dir(srf, 1), nv = ag_srf_nnodes_dir(srf, 2);
  srf->node = cursor;
  rec->uview.nodes = (AG_CNODE *)ag_mem_alloc(sizeof(AG_CNODE) * (size_t)nu);
  rec->vview.nodes = (AG_CNODE *)ag_mem_alloc(sizeof(AG_CNODE) * (size_t)nv);
  if (!rec->uview.nodes || !rec->vview.nodes) return 0;
  if (!ag_srf_row_bs(srf, urow, 1, &rec->uview) || !ag_srf_row_bs(srf, vrow, 2, &rec->vview))
    return 0;
  double c[3], r, n[3];
  if (!view_circle(&rec->uview, c, &r, n)) rec->layout = 2;
  if (!view_circle(&rec->vview, c, &r, n)) rec->layout = 1;
  if (rec->layout == 0) {
    // Both rows are circles: the rows whose control polygons lie in
    // parallel planes are the circles of revolution.
    AG_SNODE *P10 = n00->unext, *P01 = n00->vnext;
    AG_SNODE *P20 = P10 ? P10->unext : nullptr, *P11 = P10 ? P10->vnext : nullptr;
    AG_SNODE *P21 = P11 ? P11->unext : nullptr, *P02 = P01 ? P01->vnext : nullptr;
    AG_SNODE *P12 = P11 ? P11->vnext : nullptr;
    double na[3], nb[3], nc[3], nd[3];
    if (!poly_normal(srf, n00, P10, P20, na) || !poly_normal(srf, P01, P11, P21, nb) ||
        !poly_normal(srf, n00, P01, P02, nc) || !poly_normal(srf, P10, P11, P12, nd))
      return 0;
    rec->layout = ag_v_dist2(nc, nd, 3) <= ag_v_dist2(na, nb, 3) ? 2 : 1;
  }
  AG_ROW_VIEW *circle = rec->layout == 1 ? &rec->uview : &rec->vview;
  rec->nspans = ag_srf_gen_conics(circle, rec->conics);
  if (rec->nspans == 0) return 0;
  if (!view_circle(circle, rec->centre, &rec->radius, rec->axis)) return 0;
  return radial_ref(srf, rec->layout == 1 ? n00->vnext : n00->unext, rec->centre, rec->axis,
                    rec->ref);
}

int ag_srf_rev_data(AG_SURFACE *srf, AG_REV_DATA *rec) {
  if (!srf || !rec || srf->stype != AG_SRF_REV || !srf->node0) return 0;
  rec->srf = srf;
  rec->uview.nodes = rec->vview.nodes = nullptr;
  if (rev_build(srf, rec)) return 1;
  ag_srf_rev_data_free(rec);
  return 0;
}
