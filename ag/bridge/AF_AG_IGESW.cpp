/* AF_AG_IGESW.cpp: kernel objects into an open IGES write file: which
 * entity each class becomes, the directory-entry templates of every entity
 * written, and the parameter data of the structural entities (102, 141,
 * 142, 143, 144, 184, 186, 402).  Curve and surface parameter data and all
 * line formatting are the in-house writer's; B-rep shells are in
 * AF_AG_BREP.cpp. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "AF_AG_IGES_internal.h"

/* The shrink of the untrimmed-face test: a parameter-line end this close
 * (relative to the domain) to a domain end counts as on it. */
static const double kUntrimmedShrink = 1.490116119385e-8;

/* Colour numbers a writer may name without a colour definition. */
static const int kIgesColourCount = 9;

/* ------------------------------------------------------------------------
 * Shared pieces of the IGES writers
 * ------------------------------------------------------------------------ */

void AF_AG_DefaultLabel(AF_IGES_DE *de, const char *label) {
  if (de->label[0] || !label) return;
  // At most 8 characters; the ninth byte stays the terminator.
  memset(de->label, 0, sizeof de->label);
  for (int i = 0; i < 8 && label[i]; i++) de->label[i] = label[i];
}

void AF_AG_FreshDE(AF_IGES_DE *de, int subordinate, int use, int subscript, const char *label) {
  memset(de, 0, sizeof *de);
  de->status = ((subordinate ? 1 : 0) << AF_AG_STATUS_SUBORDINATE_SHIFT) |
               ((use & AF_AG_STATUS_FIELD) << AF_AG_STATUS_USE_SHIFT);
  de->subscript = subscript;
  AF_AG_DefaultLabel(de, label);
}

int AF_AG_PTRS::Reserve(int n, bool from_heap) {
  if (n <= capacity && !(from_heap && p == room)) return 0;
  if (n < 1) n = 1;
  int *q = static_cast<int *>(malloc((size_t)n * sizeof(int)));
  if (!q) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AG_SOURCE, q);
    return AF_OUT_OF_MEMORY;
  }
  if (count > 0) memcpy(q, p, (size_t)count * sizeof(int));
  if (p != room) free(p);
  p = q;
  capacity = n;
  return 0;
}

int AF_AG_PTRS::Push(int de) {
  if (count == capacity) {
    const int rc = Reserve(capacity > (1 << 29) ? capacity + 1 : 2 * capacity);
    if (rc) return rc;
  }
  p[count++] = de;
  return 0;
}

void AF_AG_PARAMS::Int(int value) {
  if (rc) return;
  if (count++ > 0) rc = AF_IGESW_PutChar(f->param_delimiter, f);
  if (!rc) rc = AF_IGESW_PutInt(value, f);
}

void AF_AG_PARAMS::Reals(int n, const double *values) {
  if (rc || n < 1) return;
  if (count++ > 0) rc = AF_IGESW_PutChar(f->param_delimiter, f);
  if (!rc) rc = AF_IGESW_PutReals(n, values, f);
}

int AF_AG_PARAMS::End() {
  if (!rc) rc = AF_IGESW_PutChar(f->record_delimiter, f);
  return rc;
}

int AF_AG_FinishDE(int rc, AF_IGES_DE *de, AF_IGESW_FILE *f) {
  if (rc) {
    // The entry still takes its place, as a null entity, so that the
    // pointers of the P records already written stay right.
    de->type = 0;
    AF_IGESW_WriteDE(de, f);
    return rc;
  }
  return AF_IGESW_WriteDE(de, f);
}

/* Plain coordinates of a control point stored with weight convention rat
 * (-1 homogeneous, 1 plain, 0 no weight). */
static void igesw_plain(const double *Pw, int dim, int rat, double *P) {
  const double w = (rat < 0 && Pw[dim] != 0.0) ? Pw[dim] : 1.0;
  for (int c = 0; c < dim; c++) P[c] = Pw[c] / w;
}

static void igesw_grow(const double *P, int dim, bool *first, double *lo, double *hi) {
  for (int c = 0; c < dim; c++) {
    lo[c] = *first ? P[c] : fmin(lo[c], P[c]);
    hi[c] = *first ? P[c] : fmax(hi[c], P[c]);
  }
  *first = false;
}

bool AF_AG_CurveCvBox(const AG_CURVE *crv, double *lo, double *hi) {
  const int n = AF_AG_RingCount(crv);
  if (n < 1 || crv->dim < 1 || crv->dim > 3) return false;
  bool first = true;
  const AG_SPLINE *bs = crv->bs0;
  for (int k = 0; k < n; k++, bs = bs->next) {
    const AG_CNODE *nd = bs->node0;
    for (int i = 0; i < bs->m + bs->n; i++, nd = nd->next) {
      if (!nd || !nd->Pw) return false;
      double P[3];
      igesw_plain(nd->Pw, crv->dim, bs->rat, P);
      igesw_grow(P, crv->dim, &first, lo, hi);
    }
  }
  return !first;
}

/* The box of a 3-D surface's control points, read without touching the
 * surface; false when a node is missing. */
static bool igesw_surface_cv_box(const AG_SURFACE *srf, double *lo, double *hi) {
  bool first = true;
  const int rat = srf->ratu ? srf->ratu : srf->ratv;
  const AG_SNODE *row = srf->node0;
  for (int j = 0; j < srf->mv + srf->nv; j++, row = row->vnext) {
    if (!row) return false;
    const AG_SNODE *nd = row;
    for (int i = 0; i < srf->mu + srf->nu; i++, nd = nd->unext) {
      if (!nd || !nd->Pw) return false;
      double P[3];
      igesw_plain(nd->Pw, 3, rat, P);
      igesw_grow(P, 3, &first, lo, hi);
    }
  }
  return !first;
}

/* The template of a structural entity: type, structure 0, form, the
 * default label; the hierarchy cleared. */
static void igesw_entity_de(AF_IGES_DE *de, int type, int form, const char *label) {
  de->type = type;
  de->structure = 0;
  de->form = form;
  de->status = AF_AG_WithoutHierarchy(de->status);
  AF_AG_DefaultLabel(de, label);
}

/* ------------------------------------------------------------------------
 * Splines (126) and surfaces (128)
 * ------------------------------------------------------------------------ */

/* The IGES form of a curve of the kernel's curve type. */
static int igesw_form_of_ctype(int ctype) {
  switch (ctype) {
    case AG_LINE: return 1;
    case AG_PARABOLA: return 4;
    case AG_CIRCLE: return 2;
    case AG_ELLIPSE: return 3;
    case AG_HYPERBOLA: return 5;
    default: return 0;
  }
}

int AF_WriteAG_SPLINEToIGES(AG_SPLINE *bs, int reverse, int swap, AF_IGES_DE *de,
                            AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!bs || bs->dim < 2 || bs->dim > 3));
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!de || !pIGESfile));
  igesw_entity_de(de, 126, (de->form >= 0 && de->form <= 5) ? de->form : 0, "BSpline");
  if (de->form == 0) de->form = igesw_form_of_ctype(bs->ctype);
  AF_NURB nurb;
  int rc = AF_ConvertAG_SPLINEToNurb(bs, &nurb);
  if (rc) return rc;
  double tol = 0.0, max_coord = 0.0, normal[3] = {0.0, 0.0, 0.0};
  int planar = 0, closed = 0, periodic = 0;
  AF_IGESW_GetTolerance(pIGESfile, &tol);
  // Parameter-space curves and other sub-curves with a use set do not
  // count toward the file's largest model coordinate.
  const bool want_max = AF_AG_EntityUse(de->status) == 0;
  rc = AF_IGESW_GetNurbProperties(&nurb, tol, nullptr, &planar, &closed, &periodic,
                                  want_max ? &max_coord : nullptr, normal);
  if (!rc)
    rc = AF_IGESW_Write126(&nurb, reverse, swap, planar, closed, periodic, max_coord, normal, de,
                           pIGESfile);
  free(nurb.cv);
  free(nurb.knot);
  return rc;
}

int AF_WriteAG_SURFACEToIGES(AG_SURFACE *srf, int reverse_u, int reverse_v, int transpose,
                             AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!srf || srf->dim != 3));
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!de || !pIGESfile));
  igesw_entity_de(de, 128, (de->form >= 0 && de->form <= 9) ? de->form : 0, "BS_Surf");
  if (de->form == 0 && srf->stype >= 1 && srf->stype <= 9) de->form = srf->stype;
  int closed[2] = {srf->formu > 0, srf->formv > 0};
  int periodic[2] = {srf->formu == 2, srf->formv == 2};
  // The file's largest coordinate is a magnitude: the box corner farthest
  // from zero in any coordinate, whatever its sign.  The box is that of
  // the control net, read without making the surface's own.
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}, max_coord = 0.0;
  if (igesw_surface_cv_box(srf, lo, hi))
    for (int i = 0; i < 3; i++) max_coord = fmax(max_coord, fmax(fabs(lo[i]), fabs(hi[i])));
  AF_NURB_SRF nsrf;
  int rc = AF_ConvertAG_SURFACEToNurbSrf(srf, &nsrf);
  if (rc) return rc;
  const int reversed[2] = {reverse_u ? 1 : 0, reverse_v ? 1 : 0};
  rc = AF_IGESW_WriteNurbSrf(&nsrf, reversed, transpose, closed, periodic, max_coord, de,
                             pIGESfile);
  free(nsrf.cv);
  free(nsrf.knot[0]);
  free(nsrf.knot[1]);
  return rc;
}

/* ------------------------------------------------------------------------
 * Composite curves (102)
 * ------------------------------------------------------------------------ */

int AF_WriteAG_CURVEToIGES(AG_CURVE *crv, int reverse, int swap, AF_IGES_DE *de,
                           AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!de || !pIGESfile));
  const int n = AF_AG_RingCount(crv);
  if (n < 1) return 0;
  igesw_entity_de(de, 102, 0, "Curve");
  if (n == 1) return AF_WriteAG_SPLINEToIGES(crv->bs0, reverse, swap, de, pIGESfile);
  const bool whole = crv->form >= 0;
  const int use = AF_AG_EntityUse(de->status) == AF_IGES_USE_PARAMETRIC ? AF_IGES_USE_PARAMETRIC : 0;
  AF_AG_PTRS ptrs;
  int rc = ptrs.Reserve(n);
  if (rc) return rc;
  AG_SPLINE *bs = reverse ? crv->bs0->prev : crv->bs0;
  for (int i = 0; i < n; i++, bs = reverse ? bs->prev : bs->next) {
    if (!bs) return AF_ILLEGAL_INPUT;
    AF_IGES_DE piece;
    if (whole)
      AF_AG_FreshDE(&piece, 1, use, i + 1, "Curve_BS");
    else
      AF_AG_FreshDE(&piece, 0, 0, 0, nullptr);
    rc = AF_WriteAG_SPLINEToIGES(bs, reverse, swap, &piece, pIGESfile);
    if (rc < 0) return rc;
    ptrs.p[ptrs.count++] = rc;
  }
  // Pieces that do not join stay independent curves.
  if (!whole) return 0;
  for (int i = 0; i < n; i++)
    if (!AF_AG_Written(ptrs.p[i])) return 0;
  AF_AG_PARAMS pd(pIGESfile);
  pd.Int(102);
  pd.Int(n);
  pd.Ints(n, ptrs.p);
  return AF_AG_FinishDE(pd.End(), de, pIGESfile);
}

/* ------------------------------------------------------------------------
 * Faces (128, 143, 144) and their loops (141, 142)
 * ------------------------------------------------------------------------ */

/* True when v lies at or below the shrunken lower end or at or above the
 * shrunken upper end. */
static bool igesw_on_domain_end(double v, double lo, double hi) { return v <= lo || v >= hi; }

int AF_AG_FACEIsUntrimmed(AG_FACE *face) {
  if (!face || !face->srf || !face->ob || face->ob->next != face->ob) return 0;
  const AG_SURFACE *srf = face->srf;
  if (!srf->node0 || !srf->noden || !srf->node0->u || !srf->noden->u || !srf->node0->v ||
      !srf->noden->v)
    return 0;
  double lo[2] = {*srf->node0->u, *srf->node0->v}, hi[2] = {*srf->noden->u, *srf->noden->v};
  for (int d = 0; d < 2; d++) {
    const double shrink = kUntrimmedShrink * (hi[d] - lo[d]);
    lo[d] += shrink;
    hi[d] -= shrink;
  }
  AG_TEDGE *te = face->ob->te0;
  if (!te) return 0;
  for (int k = 0; k < 4; k++, te = te->next) {
    if (!te || (k > 0 && te == face->ob->te0)) return 0;
    const AG_CURVE *pc = te->pedge;
    if (!pc || pc->nbs != 1 || !pc->bs0) return 0;
    const AG_SPLINE *bs = pc->bs0;
    if (bs->m != 1 || bs->n != 1 || bs->rat != 0 || !bs->node0 || !bs->node0->next) return 0;
    const double *ends[2] = {bs->node0->Pw, bs->node0->next->Pw};
    for (const double *P : ends) {
      if (!P) return 0;
      for (int d = 0; d < 2; d++)
        if (!igesw_on_domain_end(P[d], lo[d], hi[d])) return 0;
    }
  }
  return te == face->ob->te0 ? 1 : 0;
}

/* Loop walks stop at a non-zero answer of their visit: a negative code, or
 * this one for "nothing written" (given back as 0 by AF_AG_NotWritten). */
static const int kNotWritten = 1;

/* Writes the pieces of a curve, in the given direction, as separate 126
 * entities with running subscripts from *subscript, appending their DE
 * pointers: 0; kNotWritten for a missing or broken curve or a piece not
 * written; a negative failure. */
static int igesw_put_pieces(AG_CURVE *crv, int backward, int reverse, int swap, int use,
                            const char *label, int *subscript, AF_AG_PTRS *ptrs,
                            AF_IGESW_FILE *f) {
  const int n = AF_AG_RingCount(crv);
  if (n < 1) return kNotWritten;
  AG_SPLINE *bs = backward ? crv->bs0->prev : crv->bs0;
  for (int i = 0; i < n; i++, bs = backward ? bs->prev : bs->next) {
    AF_IGES_DE de;
    AF_AG_FreshDE(&de, 1, use, ++*subscript, label);
    const int rc = AF_WriteAG_SPLINEToIGES(bs, reverse, swap, &de, f);
    if (!AF_AG_Written(rc)) return rc < 0 ? rc : kNotWritten;
    const int prc = ptrs->Push(rc);
    if (prc) return prc;
  }
  return 0;
}

/* The 102 of the gathered pieces, subordinate, with the use and label
 * given: its DE pointer or the failure; 0 for no pieces. */
static int igesw_put_composite(const AF_AG_PTRS &ptrs, int use, const char *label,
                               AF_IGESW_FILE *f) {
  if (ptrs.count < 1) return 0;
  AF_IGES_DE de;
  AF_AG_FreshDE(&de, 1, use, 0, label);
  igesw_entity_de(&de, 102, 0, label);
  AF_AG_PARAMS pd(f);
  pd.Int(102);
  pd.Int(ptrs.count);
  pd.Ints(ptrs.count, ptrs.p);
  return AF_AG_FinishDE(pd.End(), &de, f);
}

/* The ring of a loop walked from te0 (flip: from the edge before it,
 * backwards) through at most a bounded number of steps; calls visit(te)
 * and stops at its first non-zero answer, which is returned. */
template <typename Visit>
static int igesw_walk_loop(AG_BOUNDARY *bnd, int flip, Visit visit) {
  AG_TEDGE *start = bnd->te0;
  if (!start) return 0;
  if (flip) start = start->prev;
  AG_TEDGE *te = start;
  do {
    if (!te) return kNotWritten;
    const int rc = visit(te);
    if (rc) return rc;
    te = flip ? te->prev : te->next;
  } while (te != start);
  return 0;
}

int AF_WriteIGESTrimCurves(AG_BOUNDARY *bnd, int flip, int srf_de, AF_IGES_DE *de,
                           AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!bnd || !de || !pIGESfile));
  igesw_entity_de(de, 142, 0, "TrimBnd");
  de->status |= 1 << AF_AG_STATUS_SUBORDINATE_SHIFT;
  flip = flip ? 1 : 0;
  // Parameter space: every piece of every edge's p-curve in walk order.
  AF_AG_PTRS p2;
  int sub = 0;
  int rc = igesw_walk_loop(bnd, flip, [&](AG_TEDGE *te) {
    return igesw_put_pieces(te->pedge, flip, flip, flip, AF_IGES_USE_PARAMETRIC, "Bnd2dBs", &sub,
                            &p2, pIGESfile);
  });
  if (rc) return AF_AG_NotWritten(rc);
  const int crv2d = igesw_put_composite(p2, AF_IGES_USE_PARAMETRIC, "Bnd2dCrv", pIGESfile);
  if (!AF_AG_Written(crv2d)) return AF_AG_NotWritten(crv2d);
  // Model space: each edge's own or twin's curve, along the loop.
  AF_AG_PTRS p3;
  sub = 0;
  rc = igesw_walk_loop(bnd, flip, [&](AG_TEDGE *te) {
    AG_CURVE *edge = ag_te_edge(te);
    if (!edge) return 0;
    const int dir = (te->revedge ? 1 : 0) ^ flip;
    return igesw_put_pieces(edge, dir, dir, 0, 0, "Bnd3dBs", &sub, &p3, pIGESfile);
  });
  if (rc) return AF_AG_NotWritten(rc);
  // A loop of singular edges only has no model-space curve: pointer 0.
  const int crv3d = igesw_put_composite(p3, 0, "Bnd3dCrv", pIGESfile);
  if (crv3d < 0 || (p3.count > 0 && !AF_AG_Written(crv3d))) return AF_AG_NotWritten(crv3d);
  AF_AG_PARAMS pd(pIGESfile);
  const int fields[6] = {142, 0, srf_de, crv2d, crv3d, 1};
  pd.Ints(6, fields);
  return AF_AG_FinishDE(pd.End(), de, pIGESfile);
}

int AF_WriteAG_BOUNDARYToIGES(int bnd_entity, AG_BOUNDARY *bnd, int flip, int srf_de,
                              AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!bnd || !de || !pIGESfile));
  if (bnd_entity == 142) return AF_WriteIGESTrimCurves(bnd, flip, srf_de, de, pIGESfile);
  igesw_entity_de(de, 141, 0, "TrimBnd");
  de->status |= 1 << AF_AG_STATUS_SUBORDINATE_SHIFT;
  flip = flip ? 1 : 0;
  if (!AF_AG_Written(srf_de) || !bnd->te0) return 0;
  // Every edge needs its p-curve, and some edge a model-space curve.
  bool any_edge = false;
  int rc = igesw_walk_loop(bnd, 0, [&](AG_TEDGE *te) {
    if (!te->pedge) return kNotWritten;
    any_edge = any_edge || ag_te_edge(te);
    return 0;
  });
  if (rc || !any_edge) return AF_AG_NotWritten(rc);
  AF_AG_PTRS ptrs;  // pairs: 3-D curve, 2-D curve
  int k = 0;
  rc = igesw_walk_loop(bnd, flip, [&](AG_TEDGE *te) {
    AG_CURVE *edge = ag_te_edge(te);
    if (!edge) return 0;
    k++;
    AF_IGES_DE d3, d2;
    AF_AG_FreshDE(&d3, 1, 0, k, "Bnd3dCrv");
    const int r3 = AF_WriteAG_CURVEToIGES(edge, (te->revedge ? 1 : 0) ^ flip, 0, &d3, pIGESfile);
    if (!AF_AG_Written(r3)) return r3 < 0 ? r3 : kNotWritten;
    AF_AG_FreshDE(&d2, 1, AF_IGES_USE_PARAMETRIC, k, "Bnd2dCrv");
    const int r2 = AF_WriteAG_CURVEToIGES(te->pedge, flip, flip, &d2, pIGESfile);
    if (!AF_AG_Written(r2)) return r2 < 0 ? r2 : kNotWritten;
    int prc = ptrs.Push(r3);
    if (!prc) prc = ptrs.Push(r2);
    return prc;
  });
  if (rc) return AF_AG_NotWritten(rc);
  AF_AG_PARAMS pd(pIGESfile);
  const int head[5] = {141, 1, 3, srf_de, ptrs.count / 2};
  pd.Ints(5, head);
  for (int i = 0; i < ptrs.count; i += 2) {
    const int item[4] = {ptrs.p[i], 1, 1, ptrs.p[i + 1]};
    pd.Ints(4, item);
  }
  return AF_AG_FinishDE(pd.End(), de, pIGESfile);
}

int AF_WriteAG_FACEToIGES(int srf_entity, AG_FACE *face, AF_IGES_DE *de,
                          AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!de || !pIGESfile));
  if (!face || !face->srf || !face->ob) return 0;
  const int entity = (srf_entity == 128 || srf_entity == 144) ? srf_entity : 143;
  igesw_entity_de(de, entity, 0, "Face");
  de->status = AF_AG_WithEntityUse(de->status, 0);
  // Loops: the outer one first, then every inner one.
  int loops = 0;
  AG_BOUNDARY *bnd = face->ob;
  if (bnd->btype == 0) {
    do {
      if (bnd == face->ob || bnd->btype == 1) loops++;
      bnd = bnd->next;
    } while (bnd && bnd != face->ob);
    if (!bnd) loops = 0;
  }
  const int flip = face->flipnorm ? 1 : 0;
  if (entity == 128 || loops == 0 || AF_AG_FACEIsUntrimmed(face))
    return AF_WriteAG_SURFACEToIGES(face->srf, 0, 0, flip, de, pIGESfile);
  AF_IGES_DE sde;
  AF_AG_FreshDE(&sde, 1, 0, 0, "FaceSrf");
  const int srf_de = AF_WriteAG_SURFACEToIGES(face->srf, 0, 0, flip, &sde, pIGESfile);
  if (!AF_AG_Written(srf_de)) return AF_AG_NotWritten(srf_de);
  AF_AG_PTRS ptrs;
  int rc = 0;
  bnd = face->ob;
  do {
    if (bnd->btype == 0 || bnd->btype == 1) {
      AF_IGES_DE bde;
      AF_AG_FreshDE(&bde, 1, 0, ptrs.count + 1, "FaceBnd");
      rc = AF_WriteAG_BOUNDARYToIGES(entity == 144 ? 142 : 141, bnd, flip, srf_de, &bde,
                                     pIGESfile);
      // A face without one of its loops would be another face: write none.
      if (!AF_AG_Written(rc)) return AF_AG_NotWritten(rc);
      const int prc = ptrs.Push(rc);
      if (prc) return prc;
    }
    bnd = bnd->next;
  } while (bnd != face->ob);
  const int L = ptrs.count;
  AF_AG_PARAMS pd(pIGESfile);
  if (entity == 143) {
    const int head[4] = {143, 1, srf_de, L};
    pd.Ints(4, head);
  } else {
    const int head[4] = {144, srf_de, 1, L - 1};
    pd.Ints(4, head);
  }
  pd.Ints(L, ptrs.p);
  return AF_AG_FinishDE(pd.End(), de, pIGESfile);
}

/* ------------------------------------------------------------------------
 * Shells (184, 186, 402 or separate faces)
 * ------------------------------------------------------------------------ */

int AF_WriteAG_SHELLToIGES(int solid_entity, int srf_entity, AG_SHELL *sh, AF_IGES_DE *de,
                           AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!de || !pIGESfile));
  AF_AG_DefaultLabel(de, "Shell");
  if (!sh || !sh->f) return 0;
  if (solid_entity != 184 && solid_entity != 186 && solid_entity != 402) solid_entity = 0;
  if (solid_entity == 186 && sh->outer != 1) solid_entity = 0;
  if (solid_entity == 186) {
    AF_IGES_DE bde;
    AF_AG_FreshDE(&bde, 1, 0, 0, nullptr);
    bde.type = 514;
    bde.form = 1;
    const int rc = AF_WriteAG_SHELLToIGESBrep(sh, 1, &bde, pIGESfile);
    if (AF_AG_Written(rc)) {
      igesw_entity_de(de, 186, 0, "Shell");
      AF_AG_PARAMS pd(pIGESfile);
      const int fields[4] = {186, rc, 1, 0};
      pd.Ints(4, fields);
      return AF_AG_FinishDE(pd.End(), de, pIGESfile);
    }
    // Only a shell that wrote nothing falls back to separate faces; a
    // failure in the middle of the file is the file's.
    if (rc != 0 && rc != -1) return rc;
    solid_entity = 0;
  }
  if (sh->f->next == sh->f) return AF_WriteAG_FACEToIGES(srf_entity, sh->f, de, pIGESfile);
  AF_AG_PTRS ptrs;
  int first_failure = 0;
  AG_FACE *face = sh->f;
  do {
    AF_IGES_DE fde;
    AF_AG_FreshDE(&fde, solid_entity == 184, 0, ptrs.count + 1, "ShFace");
    const int rc = AF_WriteAG_FACEToIGES(srf_entity, face, &fde, pIGESfile);
    if (rc < 0) {
      first_failure = rc;
      break;
    }
    if (AF_AG_Written(rc)) {
      const int prc = ptrs.Push(rc);
      if (prc) return prc;
    }
    face = face->next;
  } while (face && face != sh->f);
  if (first_failure) return first_failure;
  if (solid_entity == 0 || ptrs.count < 1) return 0;
  AF_AG_PARAMS pd(pIGESfile);
  if (solid_entity == 184) {
    igesw_entity_de(de, 184, 0, "Shell");
    de->status = AF_AG_WithEntityUse(de->status, AF_AG_USE_DEFINITION);
    pd.Int(184);
    pd.Int(ptrs.count);
    pd.Ints(ptrs.count, ptrs.p);
    for (int i = 0; i < ptrs.count; i++) pd.Int(0);
  } else {
    igesw_entity_de(de, 402, 7, "Shell");
    de->status = AF_AG_WithEntityUse(de->status, AF_AG_USE_OTHER);
    pd.Int(402);
    pd.Int(ptrs.count);
    pd.Ints(ptrs.count, ptrs.p);
  }
  return AF_AG_FinishDE(pd.End(), de, pIGESfile);
}

/* ------------------------------------------------------------------------
 * Entry point
 * ------------------------------------------------------------------------ */

int AF_WriteAG_ObjectToIGES(AG_OB *ob, const char *label, int subscript, int level, int colour,
                            AF_IGESW_FILE *pIGESfile) {
  AF_AG_CHECK_AS(AF_AG_SOURCE, !(!ob || !pIGESfile));
  AF_IGES_DE de;
  AF_AG_FreshDE(&de, 0, 0, subscript > 0 ? subscript : 0, label);
  de.level = level > 0 ? level : 0;
  // Only the standard colours can be named without a colour definition.
  de.color = (colour > 0 && colour < kIgesColourCount) ? colour : 0;
  const int s = pIGESfile->surface_setting;
  const int srf_entity = (s == 128 || s == 144) ? s : 143;
  const int o = pIGESfile->solid_setting;
  const int solid_entity = (o == 184 || o == 186 || o == 402) ? o : 0;
  switch (ob->rec) {
    case AG_ID_SPLINE:
      return AF_WriteAG_SPLINEToIGES(static_cast<AG_SPLINE *>(ob), 0, 0, &de, pIGESfile);
    case AG_ID_CURVE:
      return AF_WriteAG_CURVEToIGES(static_cast<AG_CURVE *>(ob), 0, 0, &de, pIGESfile);
    case AG_ID_SURFACE:
      return AF_WriteAG_SURFACEToIGES(static_cast<AG_SURFACE *>(ob), 0, 0, 0, &de, pIGESfile);
    case AG_ID_FACE:
      return AF_WriteAG_FACEToIGES(srf_entity, static_cast<AG_FACE *>(ob), &de, pIGESfile);
    case AG_ID_SHELL:
      return AF_WriteAG_SHELLToIGES(solid_entity, srf_entity, static_cast<AG_SHELL *>(ob), &de,
                                    pIGESfile);
    default: break;
  }
  const int n = ag_ob_count(ob);
  if (n < 1) return AF_ILLEGAL_INPUT;
  int rc = 0;
  for (int i = 0; i < n; i++) {
    rc = AF_WriteAG_ObjectToIGES(ag_ob_get(ob, i), label, subscript, level, colour, pIGESfile);
    if (rc < 0) return rc;
  }
  return n == 1 ? rc : 0;
}
