/* AF_AG_IGESF.cpp: IGES trimmed and bounded surfaces, B-rep faces and
 * stand-alone boundaries to kernel faces: the surface made uniform, each
 * boundary as a model curve and a parameter curve trimming the face by
 * face splitting, then orientation, plane cropping, slits and placement.
 * The walk that reaches these entities is in AF_AG_IGESR.cpp. */
#include <math.h>

#include "AF_AG_IGES_internal.h"

/* Loop kinds of the trimming step. */
static const int kLoopAny = 0;
static const int kLoopOuter = 1;
static const int kLoopInner = 2;
/* A parameter curve's start this close to a domain end lies on the seam;
 * pull-back hints must lie this far inside the knot domain. */
static const double kSeamTol = 1e-10;
/* Outside test: the least margin, the width from which it scales, and
 * the fraction of the width it then is. */
static const double kOutsideMargin = 1e-6;
static const double kOutsideScaleFrom = 100.0 * 1e-6;
static const double kOutsideFraction = 1e-7;
/* How far, as a fraction of the domain's width, the control points of a
 * loop built directly may reach past the domain. */
static const double kLoopBulge = 1e-2;
/* Inside-domain test: the shrink of the domain (fraction, least). */
static const double kInsideShrink = 1e-4;
static const double kInsideShrinkMin = 1e-10;
/* The depth limit handed to the recursive cubic fitter of the pull-back. */
static const int kPullFitDepth = 20;

/* ------------------------------------------------------------------------
 * Small helpers
 * ------------------------------------------------------------------------ */

static AG_SURFACE *igesf_surface_of(AG_OB *ob) {
  if (!ob) return nullptr;
  if (ob->rec == AG_ID_SURFACE) return static_cast<AG_SURFACE *>(ob);
  if (ob->rec == AG_ID_FACE) return static_cast<AG_FACE *>(ob)->srf;
  return nullptr;
}

/* A converted sub-object as a curve (splines wrapped); anything else is
 * deleted and gives null. */
static AG_CURVE *igesf_as_curve(AG_OB *ob) {
  if (!ob) return nullptr;
  if (ob->rec == AG_ID_CURVE) return static_cast<AG_CURVE *>(ob);
  if (ob->rec == AG_ID_SPLINE) {
    AG_CURVE *crv = ag_crv_from_bs(static_cast<AG_SPLINE *>(ob));
    if (crv) return crv;
  }
  ag_ob_delete(&ob);
  return nullptr;
}

static void igesf_db_crv(AG_CURVE **crv) {
  if (*crv) ag_db_crv(crv);
  *crv = nullptr;
}

/* Closes a curve on itself: its last piece's end meets its first's start,
 * form settled, box renewed. */
static void igesf_close_curve(AG_CURVE *crv) {
  if (!crv || !crv->bs0) return;
  AF_JoinAG_SPLINEs(crv->bs0->prev, crv->bs0);
  crv->form = 0;
  ag_crv_set_form(crv);
  ag_crv_changed(crv);
}

static bool igesf_crv_domain(AG_CURVE *crv, double *t0, double *t1) {
  double d[2];
  if (!crv || ag_crv_domain(crv, d) < 0) return false;
  *t0 = d[0];
  *t1 = d[1];
  return true;
}

/* The 2-D box of a face's first boundary, from its p-curves. */
static bool igesf_first_loop_box(AG_FACE *face, double lo[2], double hi[2]) {
  AG_BOUNDARY *bnd = face ? face->ob : nullptr;
  if (!bnd || !bnd->te0) return false;
  bool any = false;
  AG_TEDGE *te = bnd->te0;
  do {
    double l[3], h[3];
    if (te->pedge && ag_box_get(te->pedge, l, h) == 0) {
      for (int c = 0; c < 2; c++) {
        if (!any || l[c] < lo[c]) lo[c] = l[c];
        if (!any || h[c] > hi[c]) hi[c] = h[c];
      }
      any = true;
    }
    te = te->next;
  } while (te && te != bnd->te0);
  return any;
}

static void igesf_srf_domain(AG_SURFACE *srf, double lo[2], double hi[2]) {
  double d[4] = {0, 0, 0, 0};
  ag_domain(srf, d);
  lo[0] = d[0], lo[1] = d[1], hi[0] = d[2], hi[1] = d[3];
}

/* ------------------------------------------------------------------------
 * Region tests
 * ------------------------------------------------------------------------ */

/* 1 when every piece of the 2-D curve lies outside the face's region (the
 * surface domain within the first boundary's box). */
static int igesf_outside(AG_FACE *face, AG_CURVE *pcrv) {
  if (!face || !face->srf || !pcrv || !pcrv->bs0) return 0;
  double lo[2], hi[2], blo[2], bhi[2];
  igesf_srf_domain(face->srf, lo, hi);
  if (igesf_first_loop_box(face, blo, bhi))
    for (int c = 0; c < 2; c++) {
      if (blo[c] > lo[c]) lo[c] = blo[c];
      if (bhi[c] < hi[c]) hi[c] = bhi[c];
    }
  double e[2];
  for (int c = 0; c < 2; c++) {
    const double w = hi[c] - lo[c];
    e[c] = kOutsideMargin;
    if (w >= kOutsideScaleFrom) e[c] = fmax(kOutsideFraction * w, kOutsideMargin);
  }
  AG_SPLINE *bs = pcrv->bs0;
  do {
    double l[3], h[3];
    if (ag_box_get(bs, l, h) == 0) {
      const double f = bs->m > 1 ? 10.0 : 1.0;
      bool inside = true;
      for (int c = 0; c < 2; c++)
        inside = inside && h[c] > lo[c] + f * e[c] && l[c] < hi[c] - f * e[c];
      if (inside) return 0;
    } else {
      return 0;
    }
    bs = bs->next;
  } while (bs && bs != pcrv->bs0);
  return 1;
}

/* 0 when some sample of the 3-D piece inverts strictly inside the shrunken
 * domain of the surface, else 1. */
static int igesf_not_inside_domain(AG_SURFACE *srf, AG_SPLINE *bs) {
  double lo[2], hi[2];
  igesf_srf_domain(srf, lo, hi);
  for (int c = 0; c < 2; c++) {
    const double s = fmax(kInsideShrink * (hi[c] - lo[c]), kInsideShrinkMin);
    lo[c] += s, hi[c] -= s;
  }
  AG_CNODE *nd = bs->node0;
  for (int span = 0; span < bs->n && nd && nd->next; span++) {
    AG_CNODE *next = nd->next;
    while (next && next->t == nd->t && next != bs->noden) next = next->next;
    if (!next) break;
    const double a = *nd->t, b = *next->t;
    const int samples = span == bs->n - 1 ? 5 : 4;
    for (int k = 0; k < samples; k++) {
      double P[3], uv[2];
      if (ag_eval1_0(a + (b - a) * k / 4.0, bs, P) < 0) continue;
      if (ag_pt_srf_param(srf, P, 0, uv) < 0) continue;
      if (uv[0] > lo[0] && uv[0] < hi[0] && uv[1] > lo[1] && uv[1] < hi[1]) return 0;
    }
    nd = next;
  }
  return 1;
}

/* True when every piece of the model loop runs on the sides of the
 * surface's domain (no sample inverts strictly inside it). */
static bool igesf_loop_on_domain_sides(AG_SURFACE *srf, AG_CURVE *model) {
  if (!model || !model->bs0) return false;
  AG_SPLINE *bs = model->bs0;
  do {
    if (!igesf_not_inside_domain(srf, bs)) return false;
    bs = bs->next;
  } while (bs && bs != model->bs0);
  return true;
}

/* ------------------------------------------------------------------------
 * Pull-back of the model curve
 * ------------------------------------------------------------------------ */

/* A plane of one polynomial bilinear span over a parallelogram is affine
 * in its parameters: a model curve on it pulls back exactly, its control
 * points mapped through the inverse with the curve's own knots and
 * weights.  Null when the surface is not such a plane (or the mapping
 * fails): the caller fits the pull-back instead. */
static const double kAffinePlaneTol = 1e-12;

static AG_CURVE *igesf_pull_back_affine(AG_SURFACE *srf, AG_CURVE *model) {
  if (srf->stype != AG_SRF_PLANE || srf->mu != 1 || srf->mv != 1 || srf->nu != 1 ||
      srf->nv != 1 || srf->ratu || srf->ratv || !model->bs0)
    return nullptr;
  double lo[2], hi[2], O[3], PU[3], PV[3], PUV[3];
  igesf_srf_domain(srf, lo, hi);
  if (ag_eval_srf_pt(lo[0], lo[1], srf, O) < 0 || ag_eval_srf_pt(hi[0], lo[1], srf, PU) < 0 ||
      ag_eval_srf_pt(lo[0], hi[1], srf, PV) < 0 || ag_eval_srf_pt(hi[0], hi[1], srf, PUV) < 0)
    return nullptr;
  double A[3], B[3], scale = 0.0, skew = 0.0;
  for (int c = 0; c < 3; c++) {
    A[c] = PU[c] - O[c];
    B[c] = PV[c] - O[c];
    skew = fmax(skew, fabs(PUV[c] - PU[c] - PV[c] + O[c]));
    scale = fmax(scale, fmax(fabs(A[c]), fabs(B[c])));
  }
  const double aa = AF_DotProduct(3, A, A), ab = AF_DotProduct(3, A, B), bb = AF_DotProduct(3, B, B);
  const double det = aa * bb - ab * ab;
  if (!(scale > 0.0) || skew > kAffinePlaneTol * scale || !(det > kAffinePlaneTol * aa * bb))
    return nullptr;
  AG_CURVE *out = ag_bld_crv(2);
  if (!out) return nullptr;
  AG_SPLINE *bs = model->bs0;
  do {
    AG_SPLINE *piece = bs->dim == 3 ? ag_bld_bs_like(bs, 2, nullptr, nullptr, bs->ctype, bs->rat,
                                                     bs->form, 0.0)
                                    : nullptr;
    AG_CNODE *from = bs->node0, *to = piece ? piece->node0 : nullptr;
    bool ok = piece != nullptr;
    for (int k = 0; ok && k < bs->m + bs->n; k++, from = from->next, to = to->next) {
      if (!from || !to || !from->Pw || !to->Pw) {
        ok = false;
        break;
      }
      const double w = bs->rat ? from->Pw[3] : 1.0;
      if (!(w > 0.0)) {
        ok = false;
        break;
      }
      const double div = bs->rat == -1 ? w : 1.0;
      double d[3];
      for (int c = 0; c < 3; c++) d[c] = from->Pw[c] / div - O[c];
      const double da = AF_DotProduct(3, d, A), db = AF_DotProduct(3, d, B);
      const double s = (bb * da - ab * db) / det, t = (aa * db - ab * da) / det;
      const double u = lo[0] + s * (hi[0] - lo[0]), v = lo[1] + t * (hi[1] - lo[1]);
      to->Pw[0] = bs->rat == -1 ? u * w : u;
      to->Pw[1] = bs->rat == -1 ? v * w : v;
      if (bs->rat) to->Pw[2] = w;
    }
    if (!ok) {
      if (piece) ag_db_bs(&piece);
      igesf_db_crv(&out);
      return nullptr;
    }
    ag_crv_add_bs(out, piece);
    bs = bs->next;
  } while (bs && bs != model->bs0);
  out->form = 0;
  ag_crv_set_form(out);
  return out;
}

static AG_CURVE *igesf_pull_back(AG_SURFACE *srf, AG_CURVE *model, double tol) {
  if (AG_CURVE *exact = igesf_pull_back_affine(srf, model)) return exact;
  AG_CURVE *out = ag_bld_crv(2);
  if (!out || !model->bs0) {
    igesf_db_crv(&out);
    return nullptr;
  }
  double dlo[2], dhi[2];
  igesf_srf_domain(srf, dlo, dhi);
  double hint[2] = {0, 0}, first_start[2] = {0, 0};
  bool have_hint = false;
  AG_SPLINE *bs = model->bs0;
  int i = 0;
  do {
    const bool last = bs->next == model->bs0;
    const double *end_hint = nullptr;
    if (last && model->form >= 1 && srf->formu > 0 && i > 0 &&
        first_start[0] > dlo[0] + kSeamTol && first_start[0] < dhi[0] - kSeamTol &&
        first_start[1] > dlo[1] + kSeamTol && first_start[1] < dhi[1] - kSeamTol)
      end_hint = first_start;
    AG_SPLINE *piece = nullptr;
    const int rc = ag_pcrv_from_crv(srf, bs, *bs->node0->t, have_hint ? hint : nullptr, nullptr,
                                    *bs->noden->t, end_hint, nullptr, tol, kPullFitDepth, &piece);
    if (rc < 0 || !piece) {
      if (piece) ag_db_bs(&piece);
      igesf_db_crv(&out);
      return nullptr;
    }
    double S[3], E[3];
    if (i == 0 && ag_eval1_0(*piece->node0->t, piece, S) >= 0)
      first_start[0] = S[0], first_start[1] = S[1];
    if (ag_eval1_0(*piece->noden->t, piece, E) >= 0) {
      hint[0] = E[0], hint[1] = E[1];
      have_hint = true;
    }
    ag_crv_add_bs(out, piece);
    bs = bs->next;
    i++;
  } while (bs && bs != model->bs0);
  out->form = 0;
  ag_crv_set_form(out);
  return out;
}

/* ------------------------------------------------------------------------
 * The trimming step
 * ------------------------------------------------------------------------ */

/* 1 when the curve's pieces ask the face to be split and it was. */
static bool igesf_try_split(AG_FACE *face, AG_CURVE *crv, bool is_3d, bool seam_pieces,
                            double tol) {
  if (!crv) return false;
  int nfaces = 0, cuts = 0, status = 0;
  if (is_3d && seam_pieces) {
    // On a closed or poled surface every piece that passes through the
    // inside of the domain splits the face alone.
    bool trimmed = true, any = false;
    AG_SPLINE *bs = crv->bs0;
    if (!bs) return false;
    do {
      AG_SPLINE *next = bs->next;
      if (!igesf_not_inside_domain(face->srf, bs)) {
        AG_OB *copy = ag_ob_copy(bs);
        AG_CURVE *one = copy ? ag_crv_from_bs(static_cast<AG_SPLINE *>(copy)) : nullptr;
        if (!one && copy) ag_ob_delete(&copy);
        if (one) {
          any = true;
          nfaces = cuts = status = 0;
          const int rc = ag_xff_split_faces(face, one, nullptr, 1, tol, 0, &nfaces, &cuts, &status);
          if (rc < 1 && nfaces < 1 && cuts < 1) trimmed = false;
          ag_db_crv(&one);
        }
      }
      bs = next;
    } while (bs && bs != crv->bs0);
    return any && trimmed;
  }
  const int rc = is_3d ? ag_xff_split_faces(face, crv, nullptr, 1, tol, 0, &nfaces, &cuts, &status)
                       : ag_xff_split_faces(face, nullptr, crv, 1, tol, 0, &nfaces, &cuts, &status);
  return rc > 0 || nfaces > 0 || cuts > 0;
}

/* A closed, oriented 2-D loop inside the face's domain made a loop of the
 * face directly: one trimmed edge per piece, its 3-D curve the piece's
 * image on the surface.  An outer loop takes the place of the face's
 * natural boundary, an inner one is added as a hole.  The face splitter
 * cannot cut along a loop that runs on the domain's sides, which is how
 * most writers trim a surface just larger than its face; this builds such
 * loops as they stand.  True when the loop was built (the curve is left
 * with the caller); false, the face untouched, when the loop does not
 * qualify or an edge cannot be made. */
static bool igesf_build_loop(AG_FACE *face, AG_CURVE *loop, int loop_kind, double tol) {
  AG_SURFACE *srf = face->srf;
  if (!loop || !loop->bs0 || loop->dim != 2) return false;
  if (loop_kind == kLoopOuter && !ag_face_has_natural_bnd(face)) return false;
  if (loop_kind != kLoopOuter && loop_kind != kLoopInner) return false;
  double S[3], E[3], lo[3], hi[3], dlo[2], dhi[2];
  ag_crv_end_pt(loop, 0, S);
  ag_crv_end_pt(loop, 1, E);
  igesf_srf_domain(srf, dlo, dhi);
  if (ag_box_get(loop, lo, hi) != 0) return false;
  // The box is that of the control points, which bulge past the domain
  // where an arc runs along its side.
  for (int c = 0; c < 2; c++) {
    const double w = dhi[c] - dlo[c];
    const double gap = kOutsideFraction * w + kOutsideMargin, bulge = kLoopBulge * w;
    if (fabs(S[c] - E[c]) > gap || lo[c] < dlo[c] - bulge || hi[c] > dhi[c] + bulge) return false;
  }
  const int w = ag_crv2d_winding(loop);
  if (w != (loop_kind == kLoopOuter ? 1 : -1)) return false;
  AG_TEDGE *first = nullptr, *last = nullptr;
  AG_SPLINE *bs = loop->bs0;
  bool ok = true;
  do {
    AG_OB *copy = ag_ob_copy(bs);
    AG_SPLINE *piece = static_cast<AG_SPLINE *>(copy);
    AG_SPLINE *image = nullptr;
    const int rc = piece ? ag_crv_from_pcrv(piece, srf, *piece->node0->t, nullptr, nullptr,
                                            *piece->noden->t, nullptr, nullptr, tol,
                                            kPullFitDepth, &image)
                         : -1;
    AG_CURVE *pedge = piece && rc >= 0 && image ? ag_crv_from_bs(piece) : nullptr;
    AG_CURVE *edge = pedge ? ag_crv_from_bs(image) : nullptr;
    AG_TEDGE *te = edge ? ag_bld_te(first, last, nullptr, edge, tol, 0, -1, 0, pedge, tol, nullptr)
                        : nullptr;
    if (!te) {
      if (edge) ag_db_crv(&edge);
      else if (image) ag_db_bs(&image);
      if (pedge) ag_db_crv(&pedge);
      else if (piece) ag_db_bs(&piece);
      ok = false;
      break;
    }
    if (!first) first = te;
    last = te;
    bs = bs->next;
  } while (bs && bs != loop->bs0);
  if (!ok || !first) {
    if (first) ag_db_tes(&first);
    return false;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, face, loop_kind == kLoopOuter ? 0 : 1, first);
  if (!bnd) {
    ag_db_tes(&first);
    return false;
  }
  AG_TEDGE *te = first;
  do {
    te->owner = bnd;
    te = te->next;
  } while (te && te != first);
  if (loop_kind == kLoopOuter) {
    AG_BOUNDARY *natural = face->ob;
    natural->next = natural->prev = natural;
    natural->owner = nullptr;
    ag_db_bnd(&natural);
    face->ob = bnd;
  } else {
    AG_BOUNDARY *head = face->ob, *tail = head->prev;
    bnd->next = head;
    bnd->prev = tail;
    tail->next = bnd;
    head->prev = bnd;
  }
  ag_bnd_set_box(bnd);
  int status = 0;
  ag_bnd_make_mono(bnd, &status);
  return true;
}

/* ------------------------------------------------------------------------
 * Parameter curves on cylinders and cones
 * ------------------------------------------------------------------------ */

/* The angle about the axis of a cylinder or cone is what its parameter
 * curves give, but the surface's circle parameter is a rational one: equal
 * to the angle only at its knots.  The circle at one end is the gauge: its
 * centre C, its plane's normal n (turning with u) and its point P0 at the
 * domain start, from which angles are counted. */
struct IgesfCircleGauge {
  AG_SURFACE *srf;
  double lo, width, v;
  double C[3], n[3], R0[3];
};

/* Circumcentre of three points (false when they are collinear). */
static bool igesf_circumcentre(const double *A, const double *B, const double *P, double *C) {
  double a[3], b[3], axb[3];
  for (int c = 0; c < 3; c++) a[c] = B[c] - A[c], b[c] = P[c] - A[c];
  ag_v_cross(a, b, axb);
  const double d = 2.0 * AF_DotProduct(3, axb, axb);
  if (!(d > 0.0)) return false;
  double t1[3], t2[3], w[3];
  ag_v_cross(axb, a, t1);
  ag_v_cross(b, axb, t2);
  const double aa = AF_DotProduct(3, a, a), bb = AF_DotProduct(3, b, b);
  for (int c = 0; c < 3; c++) w[c] = (bb * t1[c] + aa * t2[c]) / d;
  for (int c = 0; c < 3; c++) C[c] = A[c] + w[c];
  return true;
}

static bool igesf_circle_gauge(AG_SURFACE *srf, IgesfCircleGauge *g) {
  double lo[2], hi[2];
  igesf_srf_domain(srf, lo, hi);
  g->srf = srf;
  g->lo = lo[0];
  g->width = hi[0] - lo[0];
  if (!(g->width > 0.0)) return false;
  // The end with the larger circle (a cone's other end may be its apex).
  double best = -1.0;
  const double ends[2] = {lo[1], hi[1]};
  for (double v : ends) {
    double A[3], B[3];
    if (ag_eval_srf_pt(lo[0], v, srf, A) < 0 || ag_eval_srf_pt(lo[0] + 0.5 * g->width, v, srf, B) < 0)
      return false;
    const double d = AF_Distance(3, A, B);
    if (d > best) best = d, g->v = v;
  }
  double P0[3], P1[3], P2[3];
  if (ag_eval_srf_pt(lo[0], g->v, srf, P0) < 0 ||
      ag_eval_srf_pt(lo[0] + g->width / 3.0, g->v, srf, P1) < 0 ||
      ag_eval_srf_pt(lo[0] + 2.0 * g->width / 3.0, g->v, srf, P2) < 0 ||
      !igesf_circumcentre(P0, P1, P2, g->C))
    return false;
  double a[3], b[3];
  for (int c = 0; c < 3; c++) a[c] = P0[c] - g->C[c], b[c] = P1[c] - g->C[c];
  ag_v_cross(a, b, g->n);
  const double len = sqrt(AF_DotProduct(3, g->n, g->n));
  if (!(len > 0.0)) return false;
  for (int c = 0; c < 3; c++) g->n[c] /= len, g->R0[c] = a[c];
  return true;
}

/* The surface's circle parameter at the angle of the linear reading u_lin
 * (the angle 2 pi (u_lin - lo) / width), by Newton's method from u_lin;
 * *dudl receives its derivative by u_lin.  False when it does not settle. */
static bool igesf_circle_param(const IgesfCircleGauge *g, double u_lin, double *u, double *dudl) {
  const double target = 2.0 * M_PI * (u_lin - g->lo) / g->width;
  double x = u_lin;
  for (int it = 0; it < 30; it++) {
    double P[3], Pu[3], Pv[3], r[3], rxR[3], rxPu[3];
    if (ag_eval2_1(x, g->v, g->srf, P, Pu, Pv) < 0) return false;
    for (int c = 0; c < 3; c++) r[c] = P[c] - g->C[c];
    ag_v_cross(g->R0, r, rxR);
    double angle = atan2(AF_DotProduct(3, rxR, g->n), AF_DotProduct(3, g->R0, r));
    ag_v_cross(r, Pu, rxPu);
    const double rate = AF_DotProduct(3, rxPu, g->n) / AF_DotProduct(3, r, r);
    if (!(rate > 0.0)) return false;
    double diff = angle - target;
    diff -= 2.0 * M_PI * floor((diff + M_PI) / (2.0 * M_PI));
    const double step = diff / rate;
    x -= step;
    *dudl = 2.0 * M_PI / g->width / rate;
    if (fabs(step) <= 1e-15 * g->width) break;
  }
  *u = fmin(fmax(x, g->lo), g->lo + g->width);
  return true;
}

struct IgesfAngleFit {
  const IgesfCircleGauge *g;
  AG_SPLINE *bs;
};

static int igesf_angle_fit_eval(void *ctx, double t, double *P, double *D) {
  const IgesfAngleFit *a = static_cast<const IgesfAngleFit *>(ctx);
  double p[2], dp[2], u, dudl;
  if (ag_eval1_1(t, a->bs, p, dp) < 0 || !igesf_circle_param(a->g, p[0], &u, &dudl)) return -1;
  if (P) P[0] = u, P[1] = p[1];
  if (D) D[0] = dp[0] * dudl, D[1] = dp[1];
  return 0;
}

/* How closely the parameter curves are refitted onto the circle
 * parameter, as a fraction of the domain's width (the faces' areas and
 * volumes then hold to a few parts in 1e7), and the halving depth. */
static const double kAngleFitTol = 1e-7;
static const int kAngleFitDepth = 16;
/* Room for the break parameters of one piece. */
static const int kAngleBreaks = 64;

/* The C1 cubic Hermite pieces of a refit: the control points after the
 * first (two inner ones and the end per piece) and the pieces' end
 * parameters, in arrays that grow. */
struct IgesfHermite {
  double *cv = nullptr;  // 3 points of 2 doubles per piece
  double *t = nullptr;   // end parameter per piece
  int pieces = 0, room = 0;
  bool ok = true;
  ~IgesfHermite() {
    free(cv);
    free(t);
  }
};

static void igesf_hermite_push(IgesfHermite *h, double t1, const double *C1, const double *C2,
                               const double *P3) {
  if (h->pieces == h->room) {
    const int room = h->room ? 2 * h->room : 32;
    double *cv = static_cast<double *>(realloc(h->cv, sizeof(double) * 6 * (size_t)room));
    if (cv) h->cv = cv;
    double *t = cv ? static_cast<double *>(realloc(h->t, sizeof(double) * (size_t)room)) : nullptr;
    if (t) h->t = t;
    if (!cv || !t) {
      h->ok = false;
      return;
    }
    h->room = room;
  }
  double *q = h->cv + 6 * h->pieces;
  q[0] = C1[0], q[1] = C1[1], q[2] = C2[0], q[3] = C2[1], q[4] = P3[0], q[5] = P3[1];
  h->t[h->pieces++] = t1;
}

/* The Hermite cubic of the piece's reading on [a, b] from its ends' points
 * and derivatives, halved until three inner samples lie within tol. */
static void igesf_hermite_fit(IgesfAngleFit *ctx, double a, const double *Pa, const double *Da,
                              double b, const double *Pb, const double *Db, int depth, double tol,
                              IgesfHermite *out) {
  if (!out->ok) return;
  const double h = b - a;
  double C1[2], C2[2];
  for (int c = 0; c < 2; c++) C1[c] = Pa[c] + h / 3.0 * Da[c], C2[c] = Pb[c] - h / 3.0 * Db[c];
  bool close = true;
  for (int k = 1; k <= 3 && close; k++) {
    const double s = 0.25 * k, r = 1.0 - s;
    double F[2], B[2];
    if (igesf_angle_fit_eval(ctx, a + s * h, F, nullptr) < 0) {
      out->ok = false;
      return;
    }
    for (int c = 0; c < 2; c++)
      B[c] = r * r * r * Pa[c] + 3.0 * r * r * s * C1[c] + 3.0 * r * s * s * C2[c] + s * s * s * Pb[c];
    close = AF_Distance(2, F, B) <= tol;
  }
  if (close || depth >= kAngleFitDepth) {
    if (!close) out->ok = false;
    else igesf_hermite_push(out, b, C1, C2, Pb);
    return;
  }
  const double m = 0.5 * (a + b);
  double Pm[2], Dm[2];
  if (igesf_angle_fit_eval(ctx, m, Pm, Dm) < 0) {
    out->ok = false;
    return;
  }
  igesf_hermite_fit(ctx, a, Pa, Da, m, Pm, Dm, depth + 1, tol, out);
  igesf_hermite_fit(ctx, m, Pm, Dm, b, Pb, Db, depth + 1, tol, out);
}

/* The C1 cubic through the piece's reading over the break parameters
 * (exact in value and derivative at each), null when it cannot be had. */
static AG_SPLINE *igesf_angle_refit(IgesfAngleFit *ctx, const double *breaks, int nb, double tol) {
  IgesfHermite h;
  double P0[2], D0[2];
  if (igesf_angle_fit_eval(ctx, breaks[0], P0, D0) < 0) return nullptr;
  double Pa[2] = {P0[0], P0[1]}, Da[2] = {D0[0], D0[1]};
  for (int i = 0; i + 1 < nb && h.ok; i++) {
    double Pb[2], Db[2];
    if (igesf_angle_fit_eval(ctx, breaks[i + 1], Pb, Db) < 0) return nullptr;
    igesf_hermite_fit(ctx, breaks[i], Pa, Da, breaks[i + 1], Pb, Db, 0, tol, &h);
    Pa[0] = Pb[0], Pa[1] = Pb[1], Da[0] = Db[0], Da[1] = Db[1];
  }
  if (!h.ok || h.pieces < 1) return nullptr;
  // Double interior knots: the pieces join with equal derivatives.
  const int k = h.pieces, cv_count = 2 * k + 2;
  AF_NURB n;
  memset(&n, 0, sizeof n);
  n.dim = 2;
  n.order = 4;
  n.cv_count = cv_count;
  n.cv = static_cast<double *>(malloc(sizeof(double) * 2 * (size_t)cv_count));
  n.knot = static_cast<double *>(malloc(sizeof(double) * (size_t)(cv_count + 2)));
  AG_SPLINE *bs = nullptr;
  if (n.cv && n.knot) {
    n.cv[0] = P0[0], n.cv[1] = P0[1];
    for (int i = 0; i < k; i++) {
      const double *q = h.cv + 6 * i;
      n.cv[2 + 4 * i] = q[0], n.cv[3 + 4 * i] = q[1];
      n.cv[4 + 4 * i] = q[2], n.cv[5 + 4 * i] = q[3];
    }
    n.cv[2 * cv_count - 2] = h.cv[6 * k - 2], n.cv[2 * cv_count - 1] = h.cv[6 * k - 1];
    int j = 0;
    for (int r = 0; r < 3; r++) n.knot[j++] = breaks[0];
    for (int i = 0; i + 1 < k; i++) n.knot[j++] = h.t[i], n.knot[j++] = h.t[i];
    for (int r = 0; r < 3; r++) n.knot[j++] = h.t[k - 1];
    if (AF_ConvertNurbToAG_SPLINE(&n, &bs) != 0) bs = nullptr;
  }
  free(n.cv);
  free(n.knot);
  return bs;
}

/* The parameters of the piece where it is less smooth or where the circle
 * parameter is (its own knots, and where its angle crosses a knot of the
 * surface's circle), with the domain's ends, in order: their count. */
static int igesf_angle_breaks(AG_SPLINE *bs, const double *d, const double *uknots, int nu,
                              double *out) {
  int n = 0;
  out[n++] = d[0];
  for (AG_CNODE *nd = bs->node0; nd && nd != bs->noden && n < kAngleBreaks - 1; nd = nd->next)
    if (*nd->t > out[n - 1] && *nd->t < d[1]) out[n++] = *nd->t;
  out[n++] = d[1];
  // Crossings of the circle's knots, found between samples of each stretch.
  double extra[kAngleBreaks];
  int ne = 0;
  const int samples = 16;
  for (int i = 0; i + 1 < n; i++)
    for (int k = 0; k < samples; k++) {
      const double a = out[i] + (out[i + 1] - out[i]) * k / samples;
      const double b = out[i] + (out[i + 1] - out[i]) * (k + 1) / samples;
      double pa[2], pb[2];
      if (ag_eval1_0(a, bs, pa) < 0 || ag_eval1_0(b, bs, pb) < 0) continue;
      for (int j = 0; j < nu && ne < kAngleBreaks; j++) {
        const double fa = pa[0] - uknots[j], fb = pb[0] - uknots[j];
        if (!(fa * fb < 0.0)) continue;
        double lo = a, hi = b, flo = fa;
        for (int it = 0; it < 60; it++) {
          const double m = 0.5 * (lo + hi);
          double pm[2];
          if (ag_eval1_0(m, bs, pm) < 0) break;
          const double fm = pm[0] - uknots[j];
          if ((fm < 0.0) == (flo < 0.0)) lo = m, flo = fm;
          else hi = m;
        }
        extra[ne++] = 0.5 * (lo + hi);
      }
    }
  // Merge (both lists are short).
  for (int e = 0; e < ne && n < kAngleBreaks; e++) {
    int at = 0;
    while (at < n && out[at] < extra[e]) at++;
    const double gap = 1e-9 * (d[1] - d[0]);
    if ((at < n && out[at] - extra[e] <= gap) || (at > 0 && extra[e] - out[at - 1] <= gap))
      continue;
    for (int m = n; m > at; m--) out[m] = out[m - 1];
    out[at] = extra[e];
    n++;
  }
  return n;
}

/* Refits each piece of a parameter curve on a cylinder or cone from the
 * linear reading of its angle onto the surface's circle parameter, stretch
 * by stretch between its break parameters; a piece whose refit fails keeps
 * its linear reading. */
static void igesf_angle_to_circle_param(AG_SURFACE *srf, AG_CURVE *pcrv) {
  IgesfCircleGauge g;
  if (!pcrv || !pcrv->bs0 || pcrv->dim != 2 || !igesf_circle_gauge(srf, &g)) return;
  double lo[2], hi[2];
  igesf_srf_domain(srf, lo, hi);
  const double tol = kAngleFitTol * fmax(hi[0] - lo[0], hi[1] - lo[1]);
  double uknots[kAngleBreaks];
  int nu = 0;
  for (AG_SNODE *nd = srf->node0; nd && nu < kAngleBreaks; nd = nd->unext) {
    if (*nd->u > lo[0] && *nd->u < hi[0] && (nu == 0 || uknots[nu - 1] < *nd->u))
      uknots[nu++] = *nd->u;
    if (nd->u == srf->noden->u) break;
  }
  AG_SPLINE *bs = pcrv->bs0;
  bool changed = false;
  do {
    AG_SPLINE *next = bs->next;
    double d[2], breaks[kAngleBreaks];
    const int nb = ag_bs_domain(bs, d) == 0 && d[1] > d[0]
                       ? igesf_angle_breaks(bs, d, uknots, nu, breaks)
                       : 0;
    IgesfAngleFit ctx = {&g, bs};
    AG_SPLINE *refit = nb >= 2 ? igesf_angle_refit(&ctx, breaks, nb, tol) : nullptr;
    if (refit) {
      ag_bs_take(bs, &refit);
      changed = true;
    }
    bs = next;
  } while (bs && bs != pcrv->bs0);
  if (changed) ag_crv_changed(pcrv);
}

/* Reverses a model curve keeping its domain. */
static void igesf_reverse_keep(AG_CURVE *crv) {
  double t0, t1;
  if (!igesf_crv_domain(crv, &t0, &t1)) return;
  ag_crv_reverse(crv);
  ag_crv_reparam(crv, t0, t1);
}

/* The face the trimming works on, from a surface, a face or a one-face
 * shell (the caller's object replaced); null for anything else. */
static AG_FACE *igesf_face_of(AG_OB **ppFace) {
  AG_OB *ob = *ppFace;
  if (!ob) return nullptr;
  if (ob->rec == AG_ID_FACE) return static_cast<AG_FACE *>(ob);
  if (ob->rec == AG_ID_SURFACE) {
    AG_FACE *face = ag_face_from_srf(static_cast<AG_SURFACE *>(ob));
    if (face) *ppFace = face;
    return face;
  }
  if (ob->rec == AG_ID_SHELL) {
    AG_SHELL *sh = static_cast<AG_SHELL *>(ob);
    AG_FACE *face = sh->f;
    if (!face || face->next != face) return nullptr;
    sh->f = nullptr;
    face->owner = nullptr;
    ag_ob_delete(ppFace);
    *ppFace = face;
    return face;
  }
  return nullptr;
}

int AF_BuildAG_FACEFromTrimLoops(int srf_type, AG_OB **ppFace, int close, int loop_kind,
                                 AG_CURVE **model_crv, AG_CURVE **param_crv) {
  AG_CURVE *model = model_crv ? *model_crv : nullptr;
  AG_CURVE *pcrv = param_crv ? *param_crv : nullptr;
  if (model_crv) *model_crv = nullptr;
  if (param_crv) *param_crv = nullptr;
  if (AF_AG_CHECK_FAILS(!(!ppFace))) {
    igesf_db_crv(&model);
    igesf_db_crv(&pcrv);
    return AF_ILLEGAL_INPUT;
  }
  AG_CURVE *aside = nullptr, *pulled = nullptr;
  if (model && model->form < 0) aside = model, model = nullptr;
  if (pcrv && pcrv->form < 0) igesf_db_crv(&pcrv);
  if (!model && !pcrv) {
    if (model_crv) *model_crv = aside;
    else igesf_db_crv(&aside);
    return 0;
  }
  AG_FACE *face = igesf_face_of(ppFace);
  if (AF_AG_CHECK_FAILS(!(!face))) {
    igesf_db_crv(&model);
    igesf_db_crv(&pcrv);
    if (model_crv) *model_crv = aside;
    else igesf_db_crv(&aside);
    return AF_ILLEGAL_INPUT;
  }
  AG_SURFACE *srf = face->srf;
  if (pcrv && igesf_outside(face, pcrv)) {
    igesf_db_crv(&model);
    igesf_db_crv(&pcrv);
    if (model_crv) *model_crv = aside;
    else igesf_db_crv(&aside);
    return 0;
  }
  const bool closed_srf = srf->formu > 0 || srf->formv > 0 || srf->poleu || srf->polev;
  const bool planar = srf->stype == AG_SRF_PLANE && !closed_srf;
  double tol = 0.0;
  ag_tol_dist(&tol);
  if (close) {
    igesf_close_curve(model);
    igesf_close_curve(pcrv);
  }
  AG_CURVE *both[2] = {model, pcrv};
  for (AG_CURVE *c : both)
    if (c) {
      ag_crv_split_at_knots(c);
      ag_crv_normalize(c, 1, 1, 0, tol);
    }
  if (pcrv && (srf_type == 192 || srf_type == 194)) igesf_angle_to_circle_param(srf, pcrv);
  double m0 = 0, m1 = 0;
  if (model && pcrv && igesf_crv_domain(model, &m0, &m1)) ag_crv_reparam(pcrv, m0, m1);
  if (model && pcrv) {
    if (model->form >= 1 && pcrv->form < 1) {
      double S[3] = {0, 0, 0}, lo[2], hi[2];
      igesf_srf_domain(srf, lo, hi);
      ag_crv_end_pt(pcrv, 0, S);
      const bool on_seam =
          (srf->formu > 0 && (fabs(S[0] - lo[0]) <= kSeamTol || fabs(S[0] - hi[0]) <= kSeamTol)) ||
          (srf->formv > 0 && (fabs(S[1] - lo[1]) <= kSeamTol || fabs(S[1] - hi[1]) <= kSeamTol));
      if (!on_seam) {
        igesf_close_curve(pcrv);
        if (pcrv->bs0) pcrv->form = pcrv->bs0->form;
      }
    } else if (pcrv->form >= 1 && model->form < 1) {
      igesf_close_curve(model);
      if (model->bs0) model->form = model->bs0->form;
    }
  }
  if (loop_kind == kLoopOuter || loop_kind == kLoopInner) {
    auto wants_reverse = [loop_kind](int w) {
      return (w == 1 && loop_kind == kLoopInner) || (w == -1 && loop_kind == kLoopOuter);
    };
    int pcrv_w = 0;
    if (pcrv) {
      pcrv_w = ag_crv2d_winding(pcrv);
      if (pcrv_w == 0) igesf_db_crv(&pcrv);
      else if (wants_reverse(pcrv_w)) igesf_reverse_keep(pcrv);
    }
    if (model && planar) {
      double P[3], N[3];
      const int w = ag_srf_mid_nrm(srf, P, N) < 0 ? 0 : ag_crv_winding(model, N);
      if (w == 0) igesf_db_crv(&model);
      else if (wants_reverse(w)) igesf_reverse_keep(model);
    } else if (model && !closed_srf) {
      pulled = igesf_pull_back(srf, model, tol);
      if (!pulled) {
        igesf_db_crv(&aside);
        aside = model, model = nullptr;
      } else if (igesf_outside(face, pulled)) {
        igesf_db_crv(&model);
        igesf_db_crv(&pcrv);
        igesf_db_crv(&pulled);
      } else {
        const int w = ag_crv2d_winding(pulled);
        if (w != 0 && wants_reverse(w)) {
          igesf_reverse_keep(model);
          igesf_reverse_keep(pulled);
        }
      }
    }
    (void)pcrv_w;
  }
  // A closed model loop on an open surface without a parameter curve is
  // pulled back on a plane as well, so that it can be built as it stands.
  if (close && model && !pcrv && !pulled && !closed_srf) {
    pulled = igesf_pull_back(srf, model, tol);
    if (pulled && igesf_outside(face, pulled)) igesf_db_crv(&pulled);
  }
  // Candidates in the order the surface's kind trusts most.
  struct Candidate {
    AG_CURVE *crv;
    bool is_3d;
  };
  const bool param_first = srf_type == 114 || srf_type == 128;
  const Candidate order_param[3] = {{pcrv, false}, {pulled, false}, {model, true}};
  const Candidate order_model[3] = {{pulled, false}, {model, true}, {pcrv, false}};
  const Candidate *order = param_first ? order_param : order_model;
  // A cylinder or cone is built over its loops' axial range: an outer
  // loop whose every piece runs along the sides of that domain (the two end
  // curves and the seam) is the face's natural boundary already.
  bool trimmed = (srf_type == 192 || srf_type == 194) && loop_kind == kLoopOuter &&
                 ag_face_has_natural_bnd(face) && igesf_loop_on_domain_sides(srf, model);
  // A closed loop of known kind is built into the face as it stands when
  // its 2-D form qualifies, the candidates in the same order.
  if (close)
    for (int k = 0; k < 3 && !trimmed; k++)
      if (order[k].crv && !order[k].is_3d)
        trimmed = igesf_build_loop(face, order[k].crv, loop_kind, tol);
  for (int k = 0; k < 3 && !trimmed; k++)
    if (order[k].crv)
      trimmed = igesf_try_split(face, order[k].crv, order[k].is_3d, order[k].is_3d && closed_srf,
                                tol);
  igesf_db_crv(&pulled);
  igesf_db_crv(&pcrv);
  if (trimmed) igesf_db_crv(&model);
  if (aside) {
    igesf_db_crv(&model);
    model = aside;
  }
  if (model_crv) *model_crv = model;
  else igesf_db_crv(&model);
  return 0;
}

/* ------------------------------------------------------------------------
 * Boundaries
 * ------------------------------------------------------------------------ */

/* Hands a curve to the caller's function as an object of its own,
 * transformed by X; the function's result is not used. */
static void igesf_deliver_curve(AF_IGESR_FILE *f, void *ud, AF_AG_IGES_USER_FUNCTION fn,
                                AF_IGES_DE *attr, AF_IGES_DE *de, const AF_XFORM X,
                                AG_CURVE **crv) {
  AG_OB *ob = *crv;
  *crv = nullptr;
  if (!ob) return;
  if (AF_AG_XformObject(ob, X)) {
    ag_ob_delete(&ob);
    return;
  }
  AF_AG_IgesDeliver(f, ud, fn, attr, de, ob);
}

/* The model curve and the parameter curve of one boundary item, the
 * parameter curve mapped by M. */
static void igesf_item_curves(AF_IGESR_FILE *f, const AF_IGES_BOUNDARY_ITEM *item,
                              const AF_XFORM M, AG_CURVE **model, AG_CURVE **pcrv) {
  *model = *pcrv = nullptr;
  if (item->curve) {
    AG_OB *ob = nullptr;
    if (AF_AG_IgesConvertSub(f, item->curve, nullptr, &ob) == 0) *model = igesf_as_curve(ob);
    else ag_ob_delete(&ob);
    if (*model && item->reversed) igesf_reverse_keep(*model);
  }
  AG_CURVE *p = nullptr;
  for (int k = 0; k < item->count && item->curves; k++) {
    AG_OB *ob = nullptr;
    if (AF_AG_IgesConvertSub(f, item->curves[k], nullptr, &ob) != 0) {
      ag_ob_delete(&ob);
      igesf_db_crv(&p);
      break;
    }
    AG_CURVE *c = igesf_as_curve(ob);
    if (!c) {
      igesf_db_crv(&p);
      break;
    }
    if (c->dim == 3) ag_crv_drop_coord(c, 2);
    if (c->dim != 2) {
      igesf_db_crv(&c);
      igesf_db_crv(&p);
      break;
    }
    if (!p) {
      p = c;
      continue;
    }
    if (p->bs0 && c->bs0) AF_JoinAG_SPLINEs(p->bs0->prev, c->bs0);
    AG_SPLINE *first = c->bs0;
    c->bs0 = c->bs = nullptr;
    c->nbs = 0;
    if (first) ag_crv_add_bs(p, first);
    ag_db_crv(&c);
  }
  if (p) {
    p->form = 0;
    ag_crv_set_form(p);
    if (M && ag_xform(p, &M[0][0]) < 0) igesf_db_crv(&p);
  }
  *pcrv = p;
}

int AF_ConvertIGESCurveOnSurface(const AF_XFORM X, int de_pointer, int loop_kind,
                                 AF_IGES_DE *pAttrDE, AF_IGES_DE *pDE, int srf_type,
                                 AG_OB **ppObject, const AF_XFORM M, AF_IGESR_FILE *pIGESRfile,
                                 void *user_data, AF_AG_IGES_USER_FUNCTION UserFunction) {
  AF_IGESR_FILE *f = pIGESRfile;
  AF_IGES_DE *cde = nullptr;
  void *ent = nullptr;
  if (!f || AF_IGESR_GetDE(f, de_pointer, &cde) || !cde || cde->type != 142)
    return AF_UNEXPECTED_VALUE;
  int rc = AF_IGESR_GetEntity(f, cde, &ent);
  if (rc < 0) return rc;
  if (!ent) return AF_UNEXPECTED_VALUE;
  const AF_IGES_ENTITY_142 *e = static_cast<const AF_IGES_ENTITY_142 *>(ent);
  if (!e->item.curve) return 0;
  AG_CURVE *model = nullptr, *pcrv = nullptr;
  igesf_item_curves(f, &e->item, M, &model, &pcrv);
  rc = AF_BuildAG_FACEFromTrimLoops(srf_type, ppObject, 1, loop_kind, &model, &pcrv);
  if (model) {
    AF_IGES_DE *a = AF_AG_IGESAttributeEntry(AF_AG_IGESAttributeEntry(pAttrDE, pDE), cde);
    igesf_deliver_curve(f, user_data, UserFunction, a, cde, X, &model);
  }
  return rc;
}

/* Appends the pieces of *piece to *loop (its ends made to meet), or
 * deletes both once the loop is no longer whole.  After a vertex use (a
 * collapsed edge, at a pole) the parameter curve is bridged by a straight
 * piece along the collapsed side instead. */
static void igesf_append_curve(AG_CURVE **loop, AG_CURVE **piece, bool whole, bool bridge) {
  if (!whole) {
    igesf_db_crv(loop);
    igesf_db_crv(piece);
    return;
  }
  if (!*loop) {
    *loop = *piece;
    *piece = nullptr;
    return;
  }
  AG_CURVE *p = *piece;
  *piece = nullptr;
  if ((*loop)->dim != p->dim || !p->bs0) {
    igesf_db_crv(&p);
    return;
  }
  double E[3] = {0, 0, 0}, S[3] = {0, 0, 0};
  ag_crv_end_pt(*loop, 1, E);
  ag_crv_end_pt(p, 0, S);
  AG_SPLINE *line = bridge && p->dim == 2 && AF_Distance(2, E, S) > AG_BS_POINT_TOL
                        ? ag_bld_line_bs(E, S, 2)
                        : nullptr;
  if (line)
    ag_crv_add_bs(*loop, line);
  else if ((*loop)->bs0)
    AF_JoinAG_SPLINEs((*loop)->bs0->prev, p->bs0);
  AG_SPLINE *first = p->bs0;
  p->bs0 = p->bs = nullptr;
  p->nbs = 0;
  ag_crv_add_bs(*loop, first);
  ag_db_crv(&p);
}

/* A boundary or loop of a face: loop_kind outer or inner as its face
 * entity lists it, or kLoopAny to take the first loop of a face still on
 * its whole surface as the outer one and later ones as holes. */
static int igesf_boundary(const AF_XFORM X, int de_pointer, AF_IGES_DE *pAttrDE, AF_IGES_DE *pDE,
                          int srf_type, AG_OB **ppObject, const AF_XFORM M, AF_IGESR_FILE *f,
                          void *user_data, AF_AG_IGES_USER_FUNCTION UserFunction, int loop_kind) {
  AF_IGES_DE *bde = nullptr;
  void *ent = nullptr;
  if (!f || AF_IGESR_GetDE(f, de_pointer, &bde) || !bde || (bde->type != 141 && bde->type != 508))
    return AF_UNEXPECTED_VALUE;
  int rc = AF_IGESR_GetEntity(f, bde, &ent);
  if (rc < 0) return rc;
  if (!ent) return AF_UNEXPECTED_VALUE;
  int count;
  const AF_IGES_BOUNDARY_ITEM *items;
  if (bde->type == 141) {
    count = static_cast<const AF_IGES_ENTITY_141 *>(ent)->count;
    items = static_cast<const AF_IGES_ENTITY_141 *>(ent)->items;
  } else {
    count = static_cast<const AF_IGES_ENTITY_508 *>(ent)->count;
    items = static_cast<const AF_IGES_ENTITY_508 *>(ent)->items;
  }
  AF_IGES_DE *a = AF_AG_IGESAttributeEntry(AF_AG_IGESAttributeEntry(pAttrDE, pDE), bde);
  // The edge uses run around one loop: their curves are joined into one
  // model curve and one parameter curve that trim the face together (an
  // open edge alone cannot cut a face).
  AG_CURVE *model = nullptr, *pcrv = nullptr;
  bool model_whole = true, pcrv_whole = true;
  bool at_vertex = false;  // a vertex use (a collapsed edge) comes next
  for (int i = 0; i < count && items; i++) {
    if (items[i].vertex_flag) {
      at_vertex = true;
      continue;
    }
    AG_CURVE *m = nullptr, *p = nullptr;
    igesf_item_curves(f, &items[i], M, &m, &p);
    if (!m) model_whole = false;
    if (!p) pcrv_whole = false;
    igesf_append_curve(&model, &m, model_whole, false);
    igesf_append_curve(&pcrv, &p, pcrv_whole, at_vertex);
    at_vertex = false;
  }
  // A vertex use that ends the loop collapses the edge back to its start.
  if (at_vertex && pcrv && pcrv->bs0) {
    double S[3] = {0, 0, 0}, E[3] = {0, 0, 0};
    ag_crv_end_pt(pcrv, 0, S);
    ag_crv_end_pt(pcrv, 1, E);
    AG_SPLINE *line = AF_Distance(2, E, S) > AG_BS_POINT_TOL ? ag_bld_line_bs(E, S, 2) : nullptr;
    if (line) ag_crv_add_bs(pcrv, line);
  }
  if (!model_whole) igesf_db_crv(&model);
  if (!pcrv_whole) igesf_db_crv(&pcrv);
  if (pcrv) {
    pcrv->form = 0;
    ag_crv_set_form(pcrv);
  }
  if (model) {
    model->form = 0;
    ag_crv_set_form(model);
  }
  if (loop_kind != kLoopOuter && loop_kind != kLoopInner) {
    // A loop that runs along the domain's sides leaves the face looking
    // whole, so this guess holds only for the first loop of a face.
    AG_OB *ob = *ppObject;
    const bool whole =
        ob && (ob->rec == AG_ID_SURFACE ||
               (ob->rec == AG_ID_FACE && ag_face_has_natural_bnd(static_cast<AG_FACE *>(ob))));
    loop_kind = whole ? kLoopOuter : kLoopInner;
  }
  rc = AF_BuildAG_FACEFromTrimLoops(srf_type, ppObject, 1, loop_kind, &model, &pcrv);
  if (model) igesf_deliver_curve(f, user_data, UserFunction, a, bde, X, &model);
  return rc == AF_CANCEL ? rc : 0;
}

int AF_ConvertIGESBoundary(const AF_XFORM X, int de_pointer, AF_IGES_DE *pAttrDE,
                           AF_IGES_DE *pDE, int srf_type, AG_OB **ppObject, const AF_XFORM M,
                           AF_IGESR_FILE *pIGESRfile, void *user_data,
                           AF_AG_IGES_USER_FUNCTION UserFunction) {
  return igesf_boundary(X, de_pointer, pAttrDE, pDE, srf_type, ppObject, M, pIGESRfile, user_data,
                        UserFunction, kLoopAny);
}

/* ------------------------------------------------------------------------
 * Uniform parameterisation and finishing
 * ------------------------------------------------------------------------ */

/* Reparametrises a surface or face by control-polygon length and sets M to
 * the map from the old domain onto the new; other objects keep theirs (M
 * the identity).  0, or AF_UNEXPECTED_VALUE for an empty domain. */
static int igesf_uniform(AG_OB *ob, AF_XFORM M) {
  AF_IdentityXform(M);
  AG_SURFACE *srf = igesf_surface_of(ob);
  if (!srf) return 0;
  double lo[2], hi[2];
  igesf_srf_domain(srf, lo, hi);
  if (!(hi[0] - lo[0] > 0.0) || !(hi[1] - lo[1] > 0.0)) return AF_UNEXPECTED_VALUE;
  const int rc = ob->rec == AG_ID_SURFACE ? ag_srf_reparam_cp_len(srf)
                                          : ag_face_reparam_cp_len(static_cast<AG_FACE *>(ob));
  if (rc < 0) return 0;
  double nlo[2], nhi[2];
  igesf_srf_domain(srf, nlo, nhi);
  for (int c = 0; c < 2; c++) {
    const double s = nhi[c] / (hi[c] - lo[c]);
    M[c][c] = s;
    M[c][3] = nlo[c] - s * lo[c];
  }
  return 0;
}

/* Crops a plane to its first boundary's box widened by half its size on
 * each side, unless every side reaches the plane's domain. */
static void igesf_crop_plane(AG_FACE *face) {
  AG_SURFACE *srf = face->srf;
  if (!srf || srf->stype != AG_SRF_PLANE) return;
  double lo[2], hi[2], dlo[2], dhi[2];
  if (!igesf_first_loop_box(face, lo, hi)) return;
  igesf_srf_domain(srf, dlo, dhi);
  bool inside_somewhere = false;
  for (int c = 0; c < 2; c++) {
    const double w = hi[c] - lo[c];
    lo[c] -= 0.5 * w;
    hi[c] += 0.5 * w;
    if (lo[c] <= dlo[c]) lo[c] = dlo[c];
    else inside_somewhere = true;
    if (hi[c] >= dhi[c]) hi[c] = dhi[c];
    else inside_somewhere = true;
  }
  if (!inside_somewhere) return;
  ag_srf_subrect(lo, hi, srf);
  ag_face_box_from_srf(face);
}

/* Keeps only this face of the ring the splits left. */
static void igesf_keep_one_face(AG_FACE *face) {
  if (!face->next || face->next == face) return;
  AG_FACE *others = face->next;
  face->prev->next = face->next;
  face->next->prev = face->prev;
  face->next = face->prev = face;
  ag_db_faces(&others);
}

/* The edges of a loop's ring (0 for a broken ring). */
static int igesf_edge_count(const AG_BOUNDARY *b) {
  const AG_TEDGE *te = b->te0;
  if (!te) return 0;
  int n = 0;
  do {
    n++;
    te = te->next;
  } while (te && te != b->te0 && n < (1 << 24));
  return te == b->te0 ? n : 0;
}

/* Removes one slit (two twin edges out and back) from a loop that has
 * other edges, handing back its 3-D curve: true when one was removed. */
static bool igesf_remove_one_slit(AG_BOUNDARY *b, AG_CURVE **curve) {
  const int n = igesf_edge_count(b);
  if (n <= 2) return false;
  AG_TEDGE *te = b->te0;
  for (int i = 0; i < n; i++, te = te->next) {
    AG_TEDGE *prev = te->prev;
    if (prev == te || prev->twin != te || te->twin != prev) continue;
    AG_TEDGE *before = prev->prev, *after = te->next;
    if (b->te0 == prev || b->te0 == te) b->te0 = before;
    before->next = after;
    after->prev = before;
    AG_TEDGE *holder = te->edge ? te : prev;
    *curve = holder->edge;
    holder->edge = nullptr;
    if (*curve) (*curve)->owner = nullptr;
    te->twin = prev->twin = nullptr;
    prev->prev = te;
    te->next = prev;
    AG_TEDGE *pair = te;
    ag_db_tes(&pair);
    return true;
  }
  return false;
}

/* Loose loops (negative btype) and slits leave the face as curves. */
static void igesf_take_out_curves(AG_FACE *face, AF_IGESR_FILE *f, void *ud,
                                  AF_AG_IGES_USER_FUNCTION fn, AF_IGES_DE *de, const AF_XFORM X) {
  AG_BOUNDARY *bnd = face->ob;
  if (!bnd) return;
  // Loose loops other than the first.
  for (AG_BOUNDARY *b = bnd->next; b && b != face->ob;) {
    AG_BOUNDARY *next = b->next;
    if (b->btype < 0) {
      b->prev->next = b->next;
      b->next->prev = b->prev;
      b->next = b->prev = b;
      b->owner = nullptr;
      AG_TEDGE *te = b->te0;
      for (int i = igesf_edge_count(b); i > 0; i--, te = te->next) {
        AG_CURVE *crv = te->edge;
        te->edge = nullptr;
        if (crv) crv->owner = nullptr;
        igesf_deliver_curve(f, ud, fn, de, de, X, &crv);
      }
      ag_db_bnd(&b);
    }
    b = next;
  }
  // Slits: an edge whose previous edge is its twin, in a loop with more.
  AG_BOUNDARY *b = face->ob;
  do {
    AG_CURVE *crv = nullptr;
    while (b->btype >= 0 && igesf_remove_one_slit(b, &crv))
      igesf_deliver_curve(f, ud, fn, de, de, X, &crv);
    b = b->next;
  } while (b && b != face->ob);
}

/* Finishes what a boundary walk built: orientation, cropping, one face,
 * loose curves, placement, then the caller's function. */
static int igesf_finish(int reverse, AG_OB **ob, const AF_XFORM X, AF_IGES_DE *attr,
                        AF_IGES_DE *de, AF_IGESR_FILE *f, void *ud, AF_AG_IGES_USER_FUNCTION fn) {
  if (!*ob) return AF_ILLEGAL_INPUT;
  if ((*ob)->rec == AG_ID_SURFACE && reverse) ag_srf_transpose(static_cast<AG_SURFACE *>(*ob));
  if ((*ob)->rec == AG_ID_FACE) {
    AG_FACE *face = static_cast<AG_FACE *>(*ob);
    igesf_crop_plane(face);
    igesf_keep_one_face(face);
    if (reverse) face->flipnorm = !face->flipnorm;
    igesf_take_out_curves(face, f, ud, fn, de, X);
  }
  if ((*ob)->rec == AG_ID_SHELL && reverse) ag_sh_flip(static_cast<AG_SHELL *>(*ob));
  if (AF_AG_XformObject(*ob, X)) {
    ag_ob_delete(ob);
    return AF_UNEXPECTED_VALUE;
  }
  AG_OB *out = *ob;
  *ob = nullptr;
  return AF_AG_IgesDeliver(f, ud, fn, attr, de, out);
}

/* ------------------------------------------------------------------------
 * Cylinders and cones under faces
 * ------------------------------------------------------------------------ */

/* A cylindrical (192) or conical (194) surface has no bound along its
 * axis.  Under a face it is built over exactly the axial range its
 * boundaries' model curves span: a band between two end curves (the
 * common case: cylinders, cone frustums, drilled holes) is then the face's
 * natural boundary, and its parameter v counts the axial distance from the
 * surface's location, as the file's parameter curves do. */

/* Widens [*lo, *hi] by the local axial coordinates (z after the inverse of W) of the
 * control points of a converted model curve (the curve lies in their
 * hull). */
static void igesf_axial_extent_of(AG_OB *ob, const AF_XFORM Winv, double *lo, double *hi) {
  AG_SPLINE *first = nullptr;
  if (ob->rec == AG_ID_SPLINE) first = static_cast<AG_SPLINE *>(ob);
  else if (ob->rec == AG_ID_CURVE) first = static_cast<AG_CURVE *>(ob)->bs0;
  AG_SPLINE *bs = first;
  while (bs) {
    AG_CNODE *node = bs->dim == 3 ? bs->node0 : nullptr;
    for (int k = 0; node && k < bs->m + bs->n; k++, node = node->next) {
      if (!node->Pw) continue;
      double P[3] = {node->Pw[0], node->Pw[1], node->Pw[2]};
      if (bs->rat == -1) {
        const double w = node->Pw[3];
        if (!(w > 0.0)) continue;
        for (double &c : P) c /= w;
      }
      double Q[3];
      if (AF_XformPoints(Winv, 3, 0, 1, 3, P, 3, Q) != 0) continue;
      if (Q[2] < *lo) *lo = Q[2];
      if (Q[2] > *hi) *hi = Q[2];
    }
    if (ob->rec != AG_ID_CURVE) break;
    bs = bs->next;
    if (bs == first) break;
  }
}

/* The items of a boundary entity (141, 508, or the one item of a 142);
 * false for anything else. */
static bool igesf_boundary_items(AF_IGESR_FILE *f, int pointer, int *count,
                                 const AF_IGES_BOUNDARY_ITEM **items) {
  AF_IGES_DE *de = nullptr;
  void *ent = nullptr;
  if (AF_IGESR_GetDE(f, pointer, &de) || !de || AF_IGESR_GetEntity(f, de, &ent) < 0 || !ent)
    return false;
  switch (de->type) {
    case 141:
      *count = static_cast<const AF_IGES_ENTITY_141 *>(ent)->count;
      *items = static_cast<const AF_IGES_ENTITY_141 *>(ent)->items;
      return true;
    case 508:
      *count = static_cast<const AF_IGES_ENTITY_508 *>(ent)->count;
      *items = static_cast<const AF_IGES_ENTITY_508 *>(ent)->items;
      return true;
    case 142:
      *count = 1;
      *items = &static_cast<const AF_IGES_ENTITY_142 *>(ent)->item;
      return true;
    default: return false;
  }
}

/* The axial range, in the surface entity's own frame, of the model curves
 * and vertices of the boundaries.  True when any was found. */
static bool igesf_loops_axial_range(AF_IGESR_FILE *f, const int *boundaries, int nb,
                                    const AF_XFORM Winv, double *lo, double *hi) {
  *lo = HUGE_VAL;
  *hi = -HUGE_VAL;
  for (int b = 0; b < nb; b++) {
    int count = 0;
    const AF_IGES_BOUNDARY_ITEM *items = nullptr;
    if (!igesf_boundary_items(f, boundaries[b], &count, &items)) continue;
    for (int i = 0; i < count && items; i++) {
      if (items[i].vertex_flag) {
        double Q[3];
        if (AF_XformPoints(Winv, 3, 0, 1, 3, items[i].vertex, 3, Q) == 0) {
          if (Q[2] < *lo) *lo = Q[2];
          if (Q[2] > *hi) *hi = Q[2];
        }
        continue;
      }
      AG_OB *ob = nullptr;
      if (!items[i].curve || AF_AG_IgesConvertSub(f, items[i].curve, nullptr, &ob) != 0 || !ob) {
        ag_ob_delete(&ob);
        continue;
      }
      igesf_axial_extent_of(ob, Winv, lo, hi);
      ag_ob_delete(&ob);
    }
  }
  return *lo <= *hi && isfinite(*lo) && isfinite(*hi);
}

/* The lateral surface of a 192 or 194 under a face, sized to the face's
 * boundaries and placed by the entity's own matrix.  0 with *ob; 1 when
 * the surface entity is not such a surface or no boundary gives a range
 * (the caller converts it as it stands); a conversion failure. */
static int igesf_axial_surface(AF_IGESR_FILE *f, int pointer, const int *boundaries, int nb,
                               AF_IGES_DE **sde, AG_OB **ob) {
  AF_IGES_DE *de = nullptr;
  void *ent = nullptr;
  if (AF_IGESR_GetDE(f, pointer, &de) || !de || (de->type != 192 && de->type != 194)) return 1;
  if (AF_IGESR_GetEntity(f, de, &ent) < 0 || !ent) return 1;
  const AF_IGES_FRUSTRUM_ENTITY *e = static_cast<const AF_IGES_FRUSTRUM_ENTITY *>(ent);
  const AF_FRUSTRUM &fr = e->frustrum;
  AF_XFORM W, Winv;
  AF_MultiplyXform(e->xform, fr.placement, W);
  if (AF_InvertXform(W, Winv) != 0) return 1;
  double lo = 0.0, hi = 0.0;
  if (!igesf_loops_axial_range(f, boundaries, nb, Winv, &lo, &hi)) return 1;
  double z0 = lo, z1 = hi;
  // The reader's record of a 194 holds the radius R at the location and,
  // as its height, R / tan(semi-angle).  The surface itself widens along
  // its axis: the radius at axial distance z is R (1 + z / height), the
  // apex lies at -height, and the sized surface ends there.
  const bool cone = de->type == 194 && fr.height > 0.0;
  const double r0 = fr.rx[0];
  if (cone && z0 < -fr.height) z0 = -fr.height;
  if (!(z1 > z0)) return 1;
  AF_FRUSTRUM sized = fr;
  AF_XFORM shift, placed;
  const double d[3] = {0.0, 0.0, z0};
  AF_TranslationXform(d, shift);
  AF_MultiplyXform(fr.placement, shift, placed);
  memcpy(sized.placement, placed, sizeof placed);
  sized.height = z1 - z0;
  const double rz0 = cone ? r0 * (1.0 + z0 / fr.height) : r0;
  const double rz1 = cone ? r0 * (1.0 + z1 / fr.height) : r0;
  sized.rx[0] = sized.ry[0] = rz0 > 0.0 ? rz0 : 0.0;
  sized.rx[1] = sized.ry[1] = rz1;
  AG_SURFACE *srf = nullptr;
  const int rc = AF_ConvertFrustrumToAG_SURFACE(&sized, &srf);
  if (rc) return rc;
  // v runs along the axis: from z0 to z1, as the file's parameter curves
  // count the axial distance from the surface's location.
  if (ag_srf_reparam_v(srf, z0, z1) != 1 || AF_AG_XformObject(srf, e->xform)) {
    ag_ob_delete_as(&srf);
    return AF_UNEXPECTED_VALUE;
  }
  *sde = de;
  *ob = srf;
  return 0;
}

/* The distances from the points of the surface at the two ends of a
 * parameter curve, read with its parameters times ku and kv, mapped by M
 * and the angle taken round into the domain, to the nearer end of the
 * model curve, summed; HUGE_VAL when either curve is empty or an
 * evaluation fails. */
static double igesf_pcurve_end_gaps(AG_SURFACE *srf, const AF_XFORM M, AG_CURVE *pcrv,
                                    AG_CURVE *model, double ku, double kv) {
  if (!pcrv->bs0 || !model->bs0) return HUGE_VAL;
  double lo[2], hi[2];
  igesf_srf_domain(srf, lo, hi);
  const double width = hi[0] - lo[0];
  double A[3] = {0, 0, 0}, B[3] = {0, 0, 0}, sum = 0.0;
  ag_crv_end_pt(model, 0, A);
  ag_crv_end_pt(model, 1, B);
  for (int end = 0; end < 2; end++) {
    double p[3] = {0, 0, 0}, P[3];
    ag_crv_end_pt(pcrv, end, p);
    double u = M[0][0] * ku * p[0] + M[0][3];
    const double v = M[1][1] * kv * p[1] + M[1][3];
    if (width > 0.0) u -= width * floor((u - lo[0]) / width);
    if (ag_eval_srf_pt(u, v, srf, P) < 0) return HUGE_VAL;
    sum += fmin(AF_Distance(3, P, A), AF_Distance(3, P, B));
  }
  return sum;
}

/* At most so many edges with both curves settle the reading. */
static const int kAngleUnitEdges = 8;

/* The parameters of a cylindrical or conical surface's parameter curves:
 * the first is the angle about the axis from the reference direction,
 * which the surface's domain spans once, so M reads a full turn onto the
 * domain's width (whatever the converted surface's own parameter was);
 * the second the distance along the axis, or on a cone along its
 * generator (the axial distance over cos_gen, the cosine of the
 * semi-angle; 1 for a cylinder).  Writers give the angle in degrees, as
 * the surface's own angles are, or in radians, and count it from any
 * turn.  The first edges that have both their model curve and their
 * parameter curve tell which reading puts the parameter curves' ends
 * nearest the model curves' ends; M takes it, shifted by whole turns so
 * that the loops land in the domain. */
static void igesf_angle_units(AF_IGESR_FILE *f, AG_SURFACE *srf, AF_XFORM M,
                              const int *boundaries, int nb, double cos_gen) {
  double lo[2], hi[2];
  igesf_srf_domain(srf, lo, hi);
  const double width = hi[0] - lo[0];
  M[0][0] = width / (2.0 * M_PI);
  M[0][1] = M[0][2] = 0.0;
  M[0][3] = lo[0];
  const double ku[2] = {1.0, M_PI / 180.0}, kv[2] = {1.0, cos_gen};
  double gaps[2][2] = {{0, 0}, {0, 0}}, starts = 0.0;
  int edges = 0;
  for (int b = 0; b < nb && edges < kAngleUnitEdges; b++) {
    int count = 0;
    const AF_IGES_BOUNDARY_ITEM *items = nullptr;
    if (!igesf_boundary_items(f, boundaries[b], &count, &items)) continue;
    for (int i = 0; i < count && items && edges < kAngleUnitEdges; i++) {
      if (items[i].vertex_flag || !items[i].curve || items[i].count < 1) continue;
      AG_CURVE *model = nullptr, *pcrv = nullptr;
      igesf_item_curves(f, &items[i], nullptr, &model, &pcrv);
      if (model && pcrv && pcrv->bs0) {
        for (int a = 0; a < 2; a++)
          for (int c = 0; c < 2; c++) gaps[a][c] += igesf_pcurve_end_gaps(srf, M, pcrv, model, ku[a], kv[c]);
        double p[3] = {0, 0, 0};
        ag_crv_end_pt(pcrv, 0, p);
        starts += p[0];
        edges++;
      }
      igesf_db_crv(&model);
      igesf_db_crv(&pcrv);
    }
  }
  if (!edges) return;
  int ba = 0, bc = 0;
  for (int a = 0; a < 2; a++)
    for (int c = 0; c < 2; c++)
      if (gaps[a][c] < gaps[ba][bc]) ba = a, bc = c;
  for (int r = 0; r < 4; r++) M[r][0] *= ku[ba], M[r][1] *= kv[bc];
  // Whole turns: the mean start of the edges read into the domain.
  if (width > 0.0) {
    const double mean = M[0][0] * starts / edges + M[0][3];
    M[0][3] -= width * floor((mean - lo[0]) / width);
  }
}

/* The surface entity of a face entity converted and made uniform; a
 * cylinder or cone is sized to the face's boundaries and its parameter
 * curves' angle unit settled. */
static int igesf_base_surface(AF_IGESR_FILE *f, int pointer, AF_IGES_DE **sde, AG_OB **ob,
                              AF_XFORM M, int owner_de, const int *boundaries, int nb) {
  int rc = igesf_axial_surface(f, pointer, boundaries, nb, sde, ob);
  if (rc == 1) rc = AF_AG_IgesConvertSub(f, pointer, sde, ob);
  if (rc) return rc;
  rc = igesf_uniform(*ob, M);
  if (rc) {
    AF_AG_IgesJournal(f, "DE %d: surface DE %d has an empty domain (code %d)\n", owner_de,
                      pointer, rc);
    ag_ob_delete(ob);
    return rc;
  }
  if (*sde && ((*sde)->type == 192 || (*sde)->type == 194)) {
    // The cosine of a cone's semi-angle from its record (radius R at the
    // location, height R / tan).
    double cos_gen = 1.0;
    void *ent = nullptr;
    if ((*sde)->type == 194 && AF_IGESR_GetEntity(f, *sde, &ent) >= 0 && ent) {
      const AF_FRUSTRUM &fr = static_cast<const AF_IGES_FRUSTRUM_ENTITY *>(ent)->frustrum;
      if (fr.height > 0.0) cos_gen = fr.height / hypot(fr.rx[0], fr.height);
    }
    igesf_angle_units(f, igesf_surface_of(*ob), M, boundaries, nb, cos_gen);
  }
  return 0;
}

/* The parsed record of a face entity: 0, AF_ILLEGAL_INPUT for a missing
 * argument, the reader's failure, or AF_UNEXPECTED_VALUE without one. */
static int igesf_read_face_entity(AF_IGESR_FILE *f, AF_IGES_DE *pDE, AF_AG_IGES_USER_FUNCTION fn,
                                  void **ent) {
  *ent = nullptr;
  if (!f || !pDE || !fn) return AF_ILLEGAL_INPUT;
  const int rc = AF_IGESR_GetEntity(f, pDE, ent);
  if (rc < 0) return rc;
  return *ent ? 0 : AF_UNEXPECTED_VALUE;
}

int AF_ConvertIGESTrimmedSurface(AF_IGES_DE *pAttrDE, int reverse, const AF_XFORM parent,
                                 AF_IGES_DE *pDE, AF_IGESR_FILE *pIGESRfile, void *user_data,
                                 AF_AG_IGES_USER_FUNCTION UserFunction) {
  AF_IGESR_FILE *f = pIGESRfile;
  void *ent = nullptr;
  int rc = igesf_read_face_entity(f, pDE, UserFunction, &ent);
  if (rc) return rc;
  AF_AG_IGES_WALK_SCOPE scope(f, false);
  const AF_IGES_BOUNDED_SURFACE *e = static_cast<const AF_IGES_BOUNDED_SURFACE *>(ent);
  AF_XFORM X, M;
  AF_AG_XformCompose(parent, e->xform, X);
  AF_IGES_DE *sde = nullptr;
  AG_OB *ob = nullptr;
  rc = igesf_base_surface(f, e->surface, &sde, &ob, M, pDE->sequence_number, e->boundaries,
                          e->boundaries ? e->count : 0);
  if (rc) return rc;
  const int srf_type = sde ? sde->type : 0;
  for (int i = 0; i < e->count && e->boundaries; i++) {
    if (pDE->type == 144) {
      const int kind = i == 0 && e->outer_code == 1 ? kLoopOuter : kLoopInner;
      rc = AF_ConvertIGESCurveOnSurface(X, e->boundaries[i], kind, pAttrDE, pDE, srf_type, &ob, M,
                                        f, user_data, UserFunction);
    } else {
      // A bounded surface lists its outer boundary first, as does a B-rep
      // face that says so; the loops after it are holes.
      const int kind = e->outer_code == 1 || pDE->type == 143 ? (i == 0 ? kLoopOuter : kLoopInner)
                                                              : kLoopAny;
      rc = igesf_boundary(X, e->boundaries[i], pAttrDE, pDE, srf_type, &ob, M, f, user_data,
                          UserFunction, kind);
    }
    if (rc == AF_CANCEL) {
      ag_ob_delete(&ob);
      return rc;
    }
    if (rc)
      AF_AG_IgesJournal(f, "DE %d: boundary DE %d dropped (code %d)\n", pDE->sequence_number,
                        e->boundaries[i], rc);
  }
  return igesf_finish(reverse, &ob, X, pAttrDE, pDE, f, user_data, UserFunction);
}

/* A stand-alone 141 or 142 on its surface. */
static int igesf_standalone(int reverse, const AF_XFORM parent, AF_IGES_DE *pDE,
                            AF_IGES_DE *pAttrDE, AF_IGESR_FILE *f, void *ud,
                            AF_AG_IGES_USER_FUNCTION fn) {
  void *ent = nullptr;
  int rc = igesf_read_face_entity(f, pDE, fn, &ent);
  if (rc) return rc;
  AF_AG_IGES_WALK_SCOPE scope(f, false);
  const int srf_ptr = pDE->type == 141 ? static_cast<const AF_IGES_ENTITY_141 *>(ent)->surface
                                       : static_cast<const AF_IGES_ENTITY_142 *>(ent)->surface;
  AF_XFORM X, M;
  AF_AG_XformCompose(parent, AF_AG_EntityXform(ent), X);
  AF_IGES_DE *sde = nullptr;
  AG_OB *ob = nullptr;
  const int self = pDE->sequence_number;
  rc = igesf_base_surface(f, srf_ptr, &sde, &ob, M, pDE->sequence_number, &self, 1);
  if (rc) {
    ag_ob_delete(&ob);
    return rc < -32099 ? rc : AF_UNEXPECTED_VALUE;
  }
  AF_IGES_DE *a = AF_AG_IGESAttributeEntry(pAttrDE, pDE);
  const int srf_type = sde ? sde->type : 0;
  rc = pDE->type == 141
           ? AF_ConvertIGESBoundary(X, pDE->sequence_number, a, pDE, srf_type, &ob, M, f, ud, fn)
           : AF_ConvertIGESCurveOnSurface(X, pDE->sequence_number, kLoopOuter, a, pDE, srf_type,
                                          &ob, M, f, ud, fn);
  if (rc == AF_CANCEL) {
    ag_ob_delete(&ob);
    return rc;
  }
  return igesf_finish(reverse, &ob, X, a, sde, f, ud, fn);
}

int AF_ConvertIGESBoundaryToFace(int reverse, const AF_XFORM parent, AF_IGES_DE *pAttrDE,
                                 AF_IGES_DE *pDE, AF_IGESR_FILE *pIGESRfile, void *user_data,
                                 AF_AG_IGES_USER_FUNCTION UserFunction) {
  return igesf_standalone(reverse, parent, pDE, pAttrDE, pIGESRfile, user_data, UserFunction);
}

int AF_ConvertIGESCurveOnSurfaceToFace(int reverse, const AF_XFORM parent, AF_IGES_DE *pDE,
                                       AF_IGES_DE *pAttrDE, AF_IGESR_FILE *pIGESRfile,
                                       void *user_data, AF_AG_IGES_USER_FUNCTION UserFunction) {
  return igesf_standalone(reverse, parent, pDE, pAttrDE, pIGESRfile, user_data, UserFunction);
}

int AF_AG_IgesConvertFaceEntity(int reverse, const AF_XFORM parent, AF_IGES_DE *pDE,
                                AF_IGES_DE *attr, AF_IGESR_FILE *f, void *user_data,
                                AF_AG_IGES_USER_FUNCTION fn) {
  switch (pDE->type) {
    case 141: return AF_ConvertIGESBoundaryToFace(reverse, parent, attr, pDE, f, user_data, fn);
    case 142:
      return AF_ConvertIGESCurveOnSurfaceToFace(reverse, parent, pDE, attr, f, user_data, fn);
    default: return AF_ConvertIGESTrimmedSurface(attr, reverse, parent, pDE, f, user_data, fn);
  }
}
