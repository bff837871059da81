/* AF_AG_PRIM.cpp: the in-house primitive solids (spheres, tori, blocks,
 * frustums, extruded profiles, fillet and chamfer pieces) as kernel shells
 * and surfaces, and the planar caps that close their open ends.  Surfaces
 * of revolution and extrusion are built by the in-house library and
 * converted by AF_AG_SRF.cpp; the placement of each record is applied to
 * the finished object. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "AF_AG_internal.h"
#include "ag/ag_brep_pieces.h"
#include "ag/ag_entry.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_planar.h"


/* Two block corners are one point within this squared distance. */
static const double kBlockCornerTol2 = 2.220446049250313e-16; /* 2^-52 */
/* A cap edge whose control points lie this close to the plane gets no
 * tolerance. */
static const double kCapFlatTol = 1e-6;
/* The cap rectangle's margin: this fraction of its size on each side. */
static const double kCapMargin = 1.0 / 16.0;

/* ------------------------------------------------------------------------
 * Shared helpers
 * ------------------------------------------------------------------------ */

/* An in-house surface whose arrays its constructor allocated. */
struct PrimSrf {
  AF_NURB_SRF s;
  PrimSrf() { memset(&s, 0, sizeof s); }
  ~PrimSrf() {
    free(s.cv);
    free(s.knot[0]);
    free(s.knot[1]);
  }
  PrimSrf(const PrimSrf &) = delete;
  PrimSrf &operator=(const PrimSrf &) = delete;
};

/* Applies the placement unless it is the identity or all zero. */
static void prim_place(AG_OB *ob, const AF_XFORM placement) {
  if (!ob || AF_IsIdentityXform(placement) || AF_IsZeroXform(placement)) return;
  ag_xform(ob, &placement[0][0]);
}

/* The face of a trimmed edge, or null. */
static AG_FACE *prim_face_of(const AG_TEDGE *te) { return te->owner ? te->owner->owner : nullptr; }

/* The order-2 in-house line from A to B over [0, |B - A|] in the caller's
 * arrays (6 and 2 doubles). */
static void prim_line(const double *A, const double *B, double *cv, double *knot, AF_NURB *n) {
  memcpy(cv, A, 3 * sizeof(double));
  memcpy(cv + 3, B, 3 * sizeof(double));
  knot[0] = 0.0;
  knot[1] = AF_Distance(3, A, B);
  AF_InitNurb(3, 0, 2, 2, cv, knot, n);
}

/* A heap copy of a 2-D curve in the plane z = 0.  0 or AF_OUT_OF_MEMORY
 * (reported). */
static int prim_lift(const AF_NURB *n, AF_NURB *out) {
  const int w2 = 2 + n->is_rat, w3 = 3 + n->is_rat, nk = n->order + n->cv_count - 2;
  double *cv = static_cast<double *>(malloc((size_t)n->cv_count * w3 * sizeof(double)));
  double *knot = static_cast<double *>(malloc((size_t)nk * sizeof(double)));
  if (!cv || !knot) {
    free(cv);
    free(knot);
    AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, cv);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < n->cv_count; i++) {
    const double *P = n->cv + (size_t)i * w2;
    double *T = cv + (size_t)i * w3;
    T[0] = P[0];
    T[1] = P[1];
    T[2] = 0.0;
    if (n->is_rat) T[3] = P[2];
  }
  memcpy(knot, n->knot, (size_t)nk * sizeof(double));
  AF_InitNurb(3, n->is_rat, n->order, n->cv_count, cv, knot, out);
  return 0;
}

/* ------------------------------------------------------------------------
 * Caps
 * ------------------------------------------------------------------------ */

/* The orientation flag of a cap edge against the given edge: set when the
 * given edge runs along its curve, inverted on a flipped face. */
static int cap_flag(const AG_TEDGE *te) {
  int flag = te->revedge ? 0 : 1;
  const AG_FACE *face = prim_face_of(te);
  if (face && face->flipnorm) flag = !flag;
  return flag;
}

/* Grows the rectangle [lo, hi] of plane coordinates by the control points
 * of the curve, and the largest distance from the plane. */
static void cap_cover(const AG_CURVE *crv, const double *O, const double *X, const double *Y,
                      const double *N, double *lo, double *hi, double *dist) {
  const AG_SPLINE *bs = crv->bs0;
  for (int k = 0; k < crv->nbs && bs; k++, bs = bs->next) {
    const AG_CNODE *nd = bs->node0;
    for (int i = 0; i < bs->m + bs->n && nd && nd->Pw; i++, nd = nd->next) {
      double P[3];
      const double w = (bs->rat < 0 && nd->Pw[3] != 0.0) ? nd->Pw[3] : 1.0;
      for (int c = 0; c < 3; c++) P[c] = nd->Pw[c] / w;
      const double x = AF_DotDifference(3, X, P, O), y = AF_DotDifference(3, Y, P, O);
      lo[0] = fmin(lo[0], x);
      hi[0] = fmax(hi[0], x);
      lo[1] = fmin(lo[1], y);
      hi[1] = fmax(hi[1], y);
      // Points below the plane are as far from it as points above.
      *dist = fmax(*dist, fabs(AF_DotDifference(3, N, P, O)));
    }
  }
}

/* The plane O + x X + y Y over the rectangle, u along x and v along y. */
static AG_SURFACE *cap_plane(const double *O, const double *X, const double *Y, const double *lo,
                             const double *hi) {
  double cv[12], ku[2] = {lo[0], hi[0]}, kv[2] = {lo[1], hi[1]};
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++) {
      const double x = i ? hi[0] : lo[0], y = j ? hi[1] : lo[1];
      for (int c = 0; c < 3; c++) cv[(i * 2 + j) * 3 + c] = O[c] + x * X[c] + y * Y[c];
    }
  AF_NURB_SRF s;
  memset(&s, 0, sizeof s);
  s.dim = 3;
  s.order[0] = s.order[1] = 2;
  s.cv_count[0] = s.cv_count[1] = 2;
  s.knot[0] = ku;
  s.knot[1] = kv;
  s.cv = cv;
  AG_SURFACE *srf = nullptr;
  if (AF_ConvertNurbSrfToAG_SURFACE(&s, &srf) != 0) return nullptr;
  srf->stype = AG_SRF_PLANE;
  return srf;
}

int AF_CapSurfaceToAG_SHELL(int edge_count, AG_TEDGE **edges) {
  AF_AG_CHECK(!(edge_count < 1 || !edges));
  const int k = edge_count;
  for (int i = 0; i < k; i++)
    if (!edges[i] || edges[i]->twin || !edges[i]->edge) return -1;
  // The loop points: where each edge ends along its face's loop.
  double V[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < k && i < 3; i++) {
    double d[2];
    if (ag_domain(edges[i], d) < 0) return -2;
    const AG_FACE *face = prim_face_of(edges[i]);
    if (ag_eval1_0(face && face->flipnorm ? d[0] : d[1], edges[i], V[i]) < 0) return -3;
  }
  double O[3], X[3], N[3], D[3];
  int nrc;
  if (k == 1) {
    // One closed edge: its start O, its middle M and the point a quarter
    // of the way from O along the cap's loop, which runs against the edge,
    // give the plane in which that loop turns counter-clockwise.
    double d[2], M[3], Q[3];
    if (ag_domain(edges[0], d) < 0) return -2;
    const double f = cap_flag(edges[0]) ? 0.75 : 0.25;
    if (ag_eval1_0(d[0], edges[0], O) < 0 || ag_eval1_0(0.5 * (d[0] + d[1]), edges[0], M) < 0 ||
        ag_eval1_0((1.0 - f) * d[0] + f * d[1], edges[0], Q) < 0)
      return -3;
    for (int c = 0; c < 3; c++) D[c] = O[c] - M[c];
    if (AF_UnitVector(3, D, X) != 0) return -4;
    nrc = AF_NormalTo3Points(O, Q, M, N);
  } else {
    memcpy(O, V[0], sizeof O);
    for (int c = 0; c < 3; c++) D[c] = V[1][c] - V[0][c];
    if (AF_UnitVector(3, D, X) != 0) return -4;
    nrc = k < 3 ? -1 : AF_NormalTo3Points(V[0], V[1], V[2], N);
  }
  if (nrc < 0) return -5;
  double Y[3];
  AF_CrossProduct(N, X, Y, nullptr);
  if (AF_UnitVector(3, Y, Y) != 0) return -5;
  // The rectangle of every control point, with a margin.
  double lo[2] = {0, 0}, hi[2] = {0, 0}, dist = 0.0;
  for (int i = 0; i < k; i++) cap_cover(edges[i]->edge, O, X, Y, N, lo, hi, &dist);
  const double mx = kCapMargin * (hi[0] - lo[0]), my = kCapMargin * (hi[1] - lo[1]);
  lo[0] -= mx;
  hi[0] += mx;
  lo[1] -= my;
  hi[1] += my;
  AG_SURFACE *plane = cap_plane(O, X, Y, lo, hi);
  if (!plane) return -6;
  // One cap edge per given edge, running against it.
  AG_TEDGE *first = nullptr, *last = nullptr;
  for (int i = 0; i < k; i++) {
    const int flag = cap_flag(edges[i]);
    AG_CURVE *pc = ag_crv_to_plane_uv(edges[i]->edge, O, X, Y, N);
    if (pc && flag) ag_crv_reverse(pc);
    double e_dist = 0.0, elo[2] = {0, 0}, ehi[2] = {0, 0};
    cap_cover(edges[i]->edge, O, X, Y, N, elo, ehi, &e_dist);
    const double tol = e_dist <= kCapFlatTol ? 0.0 : e_dist;
    AG_TEDGE *te = pc ? ag_bld_te(first, last, nullptr, nullptr, tol, flag, -1, 0, pc, tol, nullptr)
                      : nullptr;
    if (!te) {
      ag_ob_delete_as(&pc);
      if (first) ag_db_tes(&first);
      ag_ob_delete_as(&plane);
      return -7;
    }
    if (!first) first = te;
    last = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, first);
  AG_FACE *cap = bnd ? ag_bld_face(nullptr, nullptr, nullptr, plane, 0, 0, bnd) : nullptr;
  if (!cap) {
    if (bnd)
      ag_ob_delete_as(&bnd);
    else
      ag_db_tes(&first);
    ag_ob_delete_as(&plane);
    return -8;
  }
  ag_bnd_set_box(bnd);
  // A finished edge has a monotone parameter curve (a circle's turns in u
  // and v are cut into pieces).
  int status = 0;
  ag_bnd_make_mono(bnd, &status);
  // Every cap edge was given its parameter curve above.
  AG_TEDGE *te = first;
  for (int i = 0; i < k; i++, te = te->next) {
    if (!te->pedge) {
      ag_db_face(&cap);
      return -9;
    }
  }
  te = first;
  for (int i = 0; i < k; i++, te = te->next) {
    te->twin = edges[i];
    edges[i]->twin = te;
  }
  AG_FACE *face = prim_face_of(edges[0]);
  if (face) {
    // Into the face's ring just before it, with its owner.
    cap->next = face;
    cap->prev = face->prev;
    face->prev->next = cap;
    face->prev = cap;
    cap->owner = face->owner;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Spheres and tori
 * ------------------------------------------------------------------------ */

int AF_ConvertSphereToAG_SURFACE(const AF_SPHERE *pSphere, AG_SURFACE **srf_addr) {
  AF_AG_CHECK(!(!srf_addr));
  *srf_addr = nullptr;
  PrimSrf n;
  const int rc = AF_NurbSphere(pSphere, &n.s);
  if (rc < 0) return rc;
  return AF_ConvertNurbSrfToAG_SURFACE(&n.s, srf_addr);
}

int AF_ConvertSphereToAG_SHELL(const AF_SPHERE *pSphere, AG_SHELL **sh_addr) {
  AF_AG_CHECK(!(!sh_addr));
  *sh_addr = nullptr;
  AF_AG_CHECK(!(!pSphere));
  AF_AG_CHECK(!(pSphere->radius <= 0.0));
  AG_SHELL *sh = ag_sh_conic(nullptr, pSphere->radius);
  if (!sh) return -1;
  prim_place(sh, pSphere->placement);
  *sh_addr = sh;
  return 0;
}

int AF_ConvertTorusToAG_SURFACE(const AF_TORUS *pTorus, AG_SURFACE **srf_addr) {
  AF_AG_CHECK(!(!srf_addr));
  *srf_addr = nullptr;
  PrimSrf n;
  const int rc = AF_NurbTorus(pTorus, &n.s);
  if (rc < 0) return rc;
  return AF_ConvertNurbSrfToAG_SURFACE(&n.s, srf_addr);
}

/* ------------------------------------------------------------------------
 * Blocks
 * ------------------------------------------------------------------------ */

int AF_ConvertBlockToAG_SHELL(const AF_BLOCK *pBlock, AG_SHELL **sh_addr) {
  AF_AG_CHECK(!(!sh_addr));
  *sh_addr = nullptr;
  AF_AG_CHECK(!(!pBlock));
  const double(*P)[3] = pBlock->corner;
  for (int k = 0; k < 4; k++) {
    const int k1 = (k + 1) % 4;
    if (AF_PointsCoincide(3, P[k], P[k1], kBlockCornerTol2) &&
        AF_PointsCoincide(3, P[k + 4], P[4 + k1], kBlockCornerTol2)) {
      // Two collapsed opposite edges make the block a wedge: the corners
      // but the collapsed edge's second end, with the block's placement.
      AF_WEDGE wedge;
      memcpy(wedge.placement, pBlock->placement, sizeof(AF_XFORM));
      for (int j = 0, w = 0; j < 4; j++) {
        if (j == k1) continue;
        memcpy(wedge.corner[w], P[j], 3 * sizeof(double));
        memcpy(wedge.corner[w + 3], P[j + 4], 3 * sizeof(double));
        w++;
      }
      return AF_ConvertWedgeToAG_SHELL(&wedge, sh_addr);
    }
  }
  AG_SURFACE *srf = ag_srf_4pt(P[0], P[3], P[2], P[1]);
  if (!srf) return -1;
  AG_FACE *face = ag_face_from_srf(srf);
  if (!face) {
    ag_ob_delete_as(&srf);
    return -1;
  }
  double vec[3];
  for (int c = 0; c < 3; c++) vec[c] = P[4][c] - P[0][c];
  AG_SHELL *sh = ag_face_extrude_sh(&face, vec);
  if (!sh) {
    ag_ob_delete_as(&face);
    return -1;
  }
  prim_place(sh, pBlock->placement);
  *sh_addr = sh;
  return 0;
}

int AF_ConvertWedgeToAG_SHELL(const AF_WEDGE *pWedge, AG_SHELL **sh_addr) {
  AF_AG_CHECK(!(!sh_addr));
  *sh_addr = nullptr;
  AF_AG_CHECK(!(!pWedge));
  const double(*P)[3] = pWedge->corner;
  AG_SHELL *sh = ag_sh_wedge(P[0], P[1], P[2], P[3], P[4], P[5]);
  if (!sh) return -1;
  prim_place(sh, pWedge->placement);
  *sh_addr = sh;
  return 0;
}

/* ------------------------------------------------------------------------
 * Frustums
 * ------------------------------------------------------------------------ */

int AF_ConvertFrustrumToAG_SURFACE(const AF_FRUSTRUM *pFrustrum, AG_SURFACE **srf_addr) {
  AF_AG_CHECK(!(!srf_addr));
  *srf_addr = nullptr;
  AF_AG_CHECK(!(!pFrustrum));
  PrimSrf n;
  if (AF_NurbFrustrum(pFrustrum, &n.s) != 0) {
    AF_Error(AF_AG_SOURCE, __LINE__, "%s",
             "AF_ConvertFrustrumToAG_SURFACE: Unable to make valid AG surface");
    return -1;
  }
  const int rc = AF_ConvertNurbSrfToAG_SURFACE(&n.s, srf_addr);
  if (rc) return rc;
  const AF_FRUSTRUM *f = pFrustrum;
  (*srf_addr)->stype = (f->rx[1] == f->rx[0] && f->ry[1] == f->ry[0] && f->ry[0] == f->rx[0])
                           ? AG_SRF_CYLINDER
                           : AG_SRF_CONE;
  return 0;
}

int AF_ConvertFrustrumToAG_SHELL(const AF_FRUSTRUM *pFrustrum, AG_SHELL **sh_addr) {
  AF_AG_CHECK(!(!sh_addr));
  *sh_addr = nullptr;
  AF_AG_CHECK(!(!pFrustrum));
  AG_SURFACE *srf = nullptr;
  int rc = AF_ConvertFrustrumToAG_SURFACE(pFrustrum, &srf);
  if (rc) return rc;
  AG_FACE *face = ag_face_from_srf(srf);
  if (!face) {
    ag_ob_delete_as(&srf);
    return -1;
  }
  AG_SHELL *sh = ag_sh_from_faces(face);
  if (!sh) {
    ag_ob_delete_as(&face);
    return -1;
  }
  AG_TEDGE *ends[2] = {face->ob->te0, face->ob->te0->next->next};
  bool closed = true;
  for (int e = 0; e < 2; e++)
    if (pFrustrum->rx[e] > 0.0 && AF_CapSurfaceToAG_SHELL(1, &ends[e]) != 0) closed = false;
  ag_sh_box_faces(sh);
  *sh_addr = sh;
  if (!closed) return 1;
  sh->outer = 1;
  return 0;
}

/* ------------------------------------------------------------------------
 * Extruded profiles
 * ------------------------------------------------------------------------ */

/* The spline of one profile segment from point k: a line (code 0) or an
 * arc through the next three points (code 1), its points advanced in *k.
 * 0; AF_ILLEGAL_INPUT (reported) for another code or points beyond the
 * profile; the conversion's failure. */
static int slab_segment(const AF_POLYCRV *p, int s, int *k, AG_SPLINE **bs) {
  const int code = p->segment_type[s];
  AF_AG_CHECK(!(code != 0 && code != 1));
  const double *Q = p->points;
  const int i = *k;
  if (code == 0) {
    AF_AG_CHECK(!(i + 1 >= p->point_count));
    const double A[3] = {Q[2 * i], Q[2 * i + 1], 0.0}, B[3] = {Q[2 * i + 2], Q[2 * i + 3], 0.0};
    double cv[6], knot[2];
    AF_NURB n;
    prim_line(A, B, cv, knot, &n);
    *k = i + 1;
    return AF_ConvertNurbToAG_SPLINE(&n, bs);
  }
  AF_AG_CHECK(!(i + 3 >= p->point_count));
  // The arc record's slots: start k, centre k + 1, middle k + 2, end k + 3.
  AF_ARC arc;
  memset(&arc, 0, sizeof arc);
  double *slots[4] = {arc.start_point, arc.center, arc.midpoint, arc.end_point};
  for (int j = 0; j < 4; j++) {
    slots[j][0] = Q[2 * (i + j)];
    slots[j][1] = Q[2 * (i + j) + 1];
  }
  arc.normal[2] = 1.0;
  arc.dim = 3;
  // An arc takes at most four quadratic spans.
  double cv[9 * 4], knot[10];
  AF_NURB n;
  AF_InitNurb(0, 0, 0, 0, cv, knot, &n);
  int rc = AF_ArcToNurb(&arc, &n);
  *k = i + 3;
  if (rc) return rc < 0 ? rc : AF_ILLEGAL_INPUT;
  return AF_ConvertNurbToAG_SPLINE(&n, bs);
}

int AF_ConvertSlabToAG_SHELL(const AF_SLAB *pSlab, AG_SHELL **sh_addr) {
  AF_AG_CHECK(!(!sh_addr));
  *sh_addr = nullptr;
  AF_AG_CHECK(!(!pSlab));
  AF_AG_CHECK(!(pSlab->height == 0.0));
  const AF_POLYCRV *p = &pSlab->profile;
  AF_AG_CHECK(!(p->segment_count < 1 || !p->segment_type || !p->points || p->point_count < 2));
  AG_CURVE *crv = ag_bld_crv(3);
  if (!crv) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, crv);
    return AF_OUT_OF_MEMORY;
  }
  int k = 0;
  for (int s = 0; s < p->segment_count; s++) {
    AG_SPLINE *bs = nullptr;
    const int rc = slab_segment(p, s, &k, &bs);
    if (rc) {
      ag_db_crv(&crv);
      return rc;
    }
    ag_crv_add_bs(crv, bs);
  }
  crv->form = 1;
  const double O[3] = {0, 0, 0}, N[3] = {0, 0, 1}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  AG_FACE *face = ag_face_planar(&crv, O, N, X, Y);
  if (!face) {
    ag_db_crv(&crv);
    return -1;
  }
  face->flipnorm = pSlab->height > 0.0 ? 1 : 0;
  const double vec[3] = {0, 0, pSlab->height};
  AG_SHELL *sh = ag_face_extrude_sh(&face, vec);
  if (!sh) {
    ag_ob_delete_as(&face);
    return -1;
  }
  prim_place(sh, pSlab->placement);
  *sh_addr = sh;
  return 0;
}

/* ------------------------------------------------------------------------
 * Fillet and chamfer pieces
 * ------------------------------------------------------------------------ */

/* Deletes the faces made and the surfaces left without one. */
static void swept_free(AG_FACE **faces, AG_SURFACE **srfs) {
  for (int i = 0; i < 3; i++) {
    if (faces[i])
      ag_ob_delete_as(&faces[i]);
    else
      ag_ob_delete_as(&srfs[i]);
    srfs[i] = nullptr;
  }
}

AG_SHELL *AF_AssembleSweptPieceShell(AG_SURFACE **srfs) {
  if (!srfs) return nullptr;
  AG_FACE *faces[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; i++) {
    if (!srfs[i] || srfs[i]->formv || srfs[i]->polev) break;
    faces[i] = ag_face_from_srf(srfs[i]);
    if (!faces[i]) break;
  }
  if (!faces[2]) {
    swept_free(faces, srfs);
    return nullptr;
  }
  for (int i = 0; i < 3; i++) srfs[i] = nullptr;
  // Each face's first edge meets the third edge of the face before it.
  for (int i = 0; i < 3; i++) {
    const int j = (i + 2) % 3;
    AG_TEDGE *a = faces[i]->ob->te0, *b = faces[j]->ob->te0->next->next;
    a->twin = b;
    b->twin = a;
    b->revedge = 1;
    ag_ob_delete_as(&b->edge);
    double d[2] = {0, 1};
    ag_domain(a->edge, d);
    ag_crv_reparam(b->pedge, -d[1], -d[0]);
  }
  // The ring 0, 2, 1: face j after face i.
  faces[0]->next = faces[2];
  faces[2]->next = faces[1];
  faces[1]->next = faces[0];
  faces[0]->prev = faces[1];
  faces[1]->prev = faces[2];
  faces[2]->prev = faces[0];
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, faces[0]);
  if (!sh) {
    ag_db_faces(&faces[0]);
    return nullptr;
  }
  ag_sh_box_faces(sh);
  int closed_u = 0;
  for (int i = 0; i < 3; i++) closed_u += faces[i]->srf->formu > 0;
  if (closed_u == 3) {
    sh->outer = 1;
    return sh;
  }
  if (closed_u > 0) return sh;
  AG_TEDGE *start[3] = {faces[0]->ob->te0->prev, faces[1]->ob->te0->prev,
                        faces[2]->ob->te0->prev};
  AG_TEDGE *end[3] = {faces[0]->ob->te0->next, faces[2]->ob->te0->next, faces[1]->ob->te0->next};
  const int a = AF_CapSurfaceToAG_SHELL(3, start);
  const int b = AF_CapSurfaceToAG_SHELL(3, end);
  ag_sh_box_faces(sh);
  if (a == 0 && b == 0) sh->outer = 1;
  return sh;
}

/* Projects row 0 or 1 of an extruded surface's control points along z
 * onto the plane N . x + d = 0. */
static void swept_project_row(AF_NURB_SRF *s, int row, const double *N, double d) {
  const double plane[4] = {N[0], N[1], N[2], d};
  AF_XFORM xf;
  if (AF_GetSkewProjectionXform(plane, nullptr, xf) != 0) return;
  AF_NURB r;
  AF_InitNurb(3, s->is_rat, s->order[1], s->cv_count[1],
              s->cv + (size_t)row * s->cv_count[1] * (3 + s->is_rat), s->knot[1], &r);
  AF_XformNurb(xf, &r);
}

int ConvertFilletOrChamferToAG_SHELL(int revolve, const AF_NURB *profile, const double *K,
                                     double length_or_angle, const double *N0, const double *N1,
                                     const AF_XFORM placement, int want_shell, AG_OB **result) {
  AF_AG_CHECK(!(!result));
  *result = nullptr;
  AF_AG_CHECK(!(!profile || !K || !N0 || !N1 || !placement || profile->dim < 2 ||
                profile->dim > 3 || !profile->cv || !profile->knot));
  // A plane profile lies in the placement's xy plane.
  AF_NURB lifted;
  memset(&lifted, 0, sizeof lifted);
  const AF_NURB *p3 = profile;
  int rc = 0;
  if (profile->dim == 2) {
    rc = prim_lift(profile, &lifted);
    p3 = &lifted;
  }
  struct Lifted {
    AF_NURB *n;
    ~Lifted() {
      free(n->cv);
      free(n->knot);
    }
  } lifted_owner{&lifted};
  double S[3] = {0, 0, 0}, E[3] = {0, 0, 0};
  AF_NURB curves[3], *pc[3] = {const_cast<AF_NURB *>(p3), &curves[1], &curves[2]};
  double lcv[2][6], lknot[2][2];
  if (!rc && (AF_EvNurbStart(p3, S) || AF_EvNurbEnd(p3, E))) rc = AF_FAILURE;
  prim_line(E, K, lcv[0], lknot[0], &curves[1]);
  prim_line(K, S, lcv[1], lknot[1], &curves[2]);
  const int count = want_shell ? 3 : 1;
  PrimSrf nsrf[3];
  for (int i = 0; i < count && !rc; i++) {
    if (revolve) {
      AF_REVOLVE_INPUT in;
      memset(&in, 0, sizeof in);
      in.Point1[2] = 1.0;
      in.end_angle = length_or_angle;
      in.pProfileNurb = pc[i];
      rc = AF_RevolveNurb(&in, &nsrf[i].s);
    } else {
      AF_EXTRUDE_INPUT in;
      memset(&in, 0, sizeof in);
      in.Direction[2] = length_or_angle;
      in.pProfileNurb = pc[i];
      rc = AF_ExtrudeNurb(&in, &nsrf[i].s);
    }
  }
  if (!rc && count == 3) {
    // One u domain for the three, the widest, so that their edges match.
    double lo = 0, hi = 0;
    for (int i = 0; i < 3 && !rc; i++) {
      double a, b;
      rc = AF_GetNurbSrfDomain(&nsrf[i].s, 0, &a, &b);
      if (!rc && (i == 0 || b - a > hi - lo)) lo = a, hi = b;
    }
    for (int i = 0; i < 3 && !rc; i++) rc = AF_SetNurbSrfDomain(0, lo, hi, &nsrf[i].s);
  }
  if (!rc && !revolve)
    for (int i = 0; i < count; i++) {
      if (N0[2] != -1.0) swept_project_row(&nsrf[i].s, 0, N0, 0.0);
      if (N1[2] != 1.0) swept_project_row(&nsrf[i].s, 1, N1, -N1[2] * length_or_angle);
    }
  AG_SURFACE *srfs[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < count && !rc; i++) {
    rc = AF_ConvertNurbSrfToAG_SURFACE(&nsrf[i].s, &srfs[i]);
    if (!rc) srfs[i]->stype = i == 0 ? (revolve ? AG_SRF_TORUS : AG_SRF_CYLINDER)
                                     : (revolve ? AG_SRF_REV : AG_SRF_PLANE);
  }
  AG_OB *ob = nullptr;
  int open = 0;
  if (!rc && count == 1) {
    ob = srfs[0];
  } else if (!rc) {
    AG_SHELL *sh = AF_AssembleSweptPieceShell(srfs);
    if (sh) open = sh->outer != 1;
    ob = sh;
  }
  for (int i = 0; i < 3 && !ob; i++) ag_ob_delete_as(&srfs[i]);
  if (rc == AF_OUT_OF_MEMORY) return rc;
  if (!ob) {
    AF_Warning(AF_AG_SOURCE, __LINE__, "%s", "ConvertFilletOrChamferToAG_SHELL: unable to convert.");
    return AF_FAILURE;
  }
  prim_place(ob, placement);
  *result = ob;
  return open ? 1 : 0;
}

int AF_ConvertFilletToAG_SHELL(const AF_FILLET *pFillet, AG_SHELL **sh_addr) {
  AF_AG_CHECK(!(!sh_addr));
  *sh_addr = nullptr;
  AF_AG_CHECK(!(!pFillet));
  AG_OB *ob = nullptr;
  const int rc = ConvertFilletOrChamferToAG_SHELL(pFillet->revolve, &pFillet->profile, pFillet->K,
                                                  pFillet->length_or_angle, pFillet->N0,
                                                  pFillet->N1, pFillet->placement, 1, &ob);
  *sh_addr = static_cast<AG_SHELL *>(ob);
  return rc;
}

int AF_ConvertFilletToAG_SURFACE(const AF_FILLET *pFillet, AG_SURFACE **srf_addr) {
  AF_AG_CHECK(!(!srf_addr));
  *srf_addr = nullptr;
  AF_AG_CHECK(!(!pFillet));
  AG_OB *ob = nullptr;
  const int rc = ConvertFilletOrChamferToAG_SHELL(pFillet->revolve, &pFillet->profile, pFillet->K,
                                                  pFillet->length_or_angle, pFillet->N0,
                                                  pFillet->N1, pFillet->placement, 0, &ob);
  *srf_addr = static_cast<AG_SURFACE *>(ob);
  return rc;
}

/* The chamfer's profile segment A to B, or B to A when backward. */
static int chamfer_convert(const AF_CHAMFER *c, int backward, int want_shell, AG_OB **ob) {
  double cv[6], knot[2];
  AF_NURB n;
  prim_line(backward ? c->B : c->A, backward ? c->A : c->B, cv, knot, &n);
  return ConvertFilletOrChamferToAG_SHELL(c->revolve, &n, c->K, c->length_or_angle, c->N0, c->N1,
                                          c->placement, want_shell, ob);
}

int AF_ConvertChamferToAG_SHELL(const AF_CHAMFER *pChamfer, AG_SHELL **sh_addr) {
  AF_AG_CHECK(!(!sh_addr));
  *sh_addr = nullptr;
  AF_AG_CHECK(!(!pChamfer));
  AG_OB *ob = nullptr;
  const int rc = chamfer_convert(pChamfer, pChamfer->revolve ? 0 : 1, 1, &ob);
  *sh_addr = static_cast<AG_SHELL *>(ob);
  return rc;
}

int AF_ConvertChamferToAG_SURFACE(const AF_CHAMFER *pChamfer, AG_SURFACE **srf_addr) {
  AF_AG_CHECK(!(!srf_addr));
  *srf_addr = nullptr;
  AF_AG_CHECK(!(!pChamfer));
  AG_OB *ob = nullptr;
  const int rc = chamfer_convert(pChamfer, 0, 0, &ob);
  *srf_addr = static_cast<AG_SURFACE *>(ob);
  return rc;
}
