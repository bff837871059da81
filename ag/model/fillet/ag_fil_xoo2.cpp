/* ag_fil_xoo2.cpp: face-level steps of the corner fillets against faces:
 * the square plane tangent to the corner ball at a foot, and the
 * extension of a fillet face beyond one end with its boundary rebuilt.
 * The ball, arc and cut-back steps are in ag_fil_xoo.cpp. */
#include <math.h>

#include "ag/ag_constr.h"
#include "ag/ag_xss.h"
#include "ag/ag_face_split.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_fil_xoo.h"
#include "ag/ag_invert.h"
#include "ag/ag_prj.h"
#include "ag/ag_planar.h"
#include "ag/ag_srf_type.h"
#include "ag/ag_xff.h"
#include "ag_fil_pln.h"

/* ------------------------------------------------------------------------
 * Tangent plane at a foot
 * ------------------------------------------------------------------------ */

AG_FACE *ag_xoo_tan_plane(const double *K, double r, const double *Pa, const double *F,
                          const double *Pb, double size, int cls1) {
  double n[3], d[3], e1[3], e2[3];
  ag_v_sub(K, F, n, 3);
  if (!ag_v_unit_tol(n, n, 3, AG_XOO_DIST_TOL)) return nullptr;
  ag_v_sub(Pa, F, d, 3);
  ag_v_add_s(d, -ag_v_dot(d, n, 3), n, e1, 3);
  if (!ag_v_unit_tol(e1, e1, 3, AG_XOO_DIST_TOL)) return nullptr;
  ag_v_cross(n, e1, e2);
  ag_v_sub(Pb, F, d, 3);
  if (ag_v_dot(d, e2, 3) < 0) ag_v_neg(e2, e2, 3);
  const double s = size * r, h = s / 2;
  double P0[3], P1[3], P2[3];
  ag_v_add_s(F, h, e1, P0, 3);
  ag_v_add_s(F, -h, e1, P1, 3);
  ag_v_add_s(P0, s, e2, P2, 3);
  AG_SURFACE *srf = ag_srf_pln_3pt(P0, P1, P2);
  if (!srf) return nullptr;
  double ur[2], vr[2], P[3], N[3];
  if (ag_srf_get_domain(srf, ur, vr) != 0 ||
      ag_eval2_pt_nrm(0.5 * (ur[0] + ur[1]), 0.5 * (vr[0] + vr[1]), srf, 1, P, N) < 0) {
    ag_ob_delete_as(&srf);
    return nullptr;
  }
  AG_FACE *face = ag_face_from_srf(srf);
  if (!face) {
    ag_ob_delete_as(&srf);
    return nullptr;
  }
  const double c = ag_v_dot(N, n, 3);
  face->flipnorm = cls1 ? (c < 0) : (c > 0);
  return face;
}

/* ------------------------------------------------------------------------
 * Extending a fillet face
 * ------------------------------------------------------------------------ */

/* The iso-curve at v (along u, dir 0) or at u (along v, dir 1) between a
 * and b of srf, running from a to b, with its straight p-curve, as a new
 * tedge (tolerances 0, revedge 0, gcon -1, mono 1) between prev and next
 * of bnd's ring; null when a curve cannot be made. */
static AG_TEDGE *xoo_iso_te(AG_SURFACE *srf, int dir, double c, double a, double b,
                            AG_BOUNDARY *bnd, AG_TEDGE *prev, AG_TEDGE *next) {
  AG_CURVE *iso = dir ? ag_srf_iso_crv_u(c, srf, nullptr) : ag_srf_iso_crv_v(c, srf, nullptr);
  AG_CURVE *piece = iso ? ag_crv_sub(iso, fmin(a, b), fmax(a, b)) : nullptr;
  ag_ob_delete_as(&iso);
  if (!piece) return nullptr;
  if (b < a) {
    ag_crv_reverse(piece);
  }
  double d[2];
  if (ag_domain(piece, d) != 0) {
    ag_ob_delete_as(&piece);
    return nullptr;
  }
  const double P0[2] = {dir ? c : a, dir ? a : c}, P1[2] = {dir ? c : b, dir ? b : c};
  AG_CURVE *line = ag_line_crv_t(d[0], d[1], P0, P1, 2);
  if (!line) {
    ag_ob_delete_as(&piece);
    return nullptr;
  }
  AG_TEDGE *te = ag_bld_te(next, prev, bnd, piece, 0, 0, -1, 1, line, 0, nullptr);
  if (!te) {
    ag_ob_delete_as(&piece);
    ag_ob_delete_as(&line);
  }
  return te;
}

/* The p-curve's point at its start (end 0) or end (end 1). */
static int xoo_pcrv_end(AG_TEDGE *te, int end, double *uv) {
  double d[2];
  if (!te || !te->pedge || ag_domain(te->pedge, d) != 0) return -1;
  return end ? (ag_eval1_0_left(d[1], te->pedge, uv) < 0 ? -1 : 0)
             : (ag_eval1_0(d[0], te->pedge, uv) < 0 ? -1 : 0);
}

int ag_xoo_face_extend(int end, AG_FACE *face, double L) {
  if (!face || !face->srf || !face->ob || !face->ob->te0) return 1;
  double ur[2], vr[2];
  if (ag_srf_get_domain(face->srf, ur, vr) != 0) return 1;
  // The end spans carried on: exactly by L for degree 1, by about L
  // otherwise (the speed at the end taken along).  Carrying them on puts
  // no knot at the old end, where the end face's cut usually runs (the
  // fillet of a face pair stops where the faces stop); a strip joined
  // there would put the cut on the seam of two patches.  A span that
  // cannot be carried on gets the strip.
  double P[3], Su[3], Sv[3];
  if (ag_eval2_1(end ? ur[1] : ur[0], vr[0], face->srf, P, Su, Sv) < 0) return 1;
  const double len = ag_v_len(Su, 3);
  if (len < ag_mach_eps10) return 1;
  const int carried = end ? ag_srf_extend_side(face->srf, ur[1] + L / len)
                          : ag_srf_extend_side2(face->srf, ur[0] - L / len);
  if (!carried && (face->srf->mu == 1 || ag_srf_extend_by_seg(&face->srf, end ? 1 : 3, L) != 0))
    return 1;
  double nr[2], nv[2];
  if (ag_srf_get_domain(face->srf, nr, nv) != 0) return 1;
  const double u_new = end ? nr[1] : nr[0];
  // The tedge of the old end.
  AG_BOUNDARY *bnd = face->ob;
  AG_TEDGE *old = nullptr;
  for (AG_TEDGE *te = bnd->te0; te && !old; te = te->next == bnd->te0 ? nullptr : te->next) {
    AG_MMBOX *box = te->pedge ? ag_box(te->pedge) : nullptr;
    if (!box || !box->min) continue;
    if (end ? box->min[0] > ur[1] - AG_XOO_PAR_TOL : box->max[0] < ur[0] + AG_XOO_PAR_TOL) old = te;
  }
  if (!old || old->next == old) return 1;
  AG_TEDGE *prev = old->prev, *next = old->next;
  if (bnd->te0 == old) bnd->te0 = prev;
  prev->next = next;
  next->prev = prev;
  old->next = old->prev = old;
  old->owner = nullptr;
  ag_ob_delete_as(&old);
  // The new run in the loop's order.
  AG_TEDGE *a, *b, *c;
  if (end == 0) {
    a = xoo_iso_te(face->srf, 0, vr[1], ur[0], u_new, bnd, prev, next);
    b = a ? xoo_iso_te(face->srf, 1, u_new, vr[1], vr[0], bnd, a, next) : nullptr;
    c = b ? xoo_iso_te(face->srf, 0, vr[0], u_new, ur[0], bnd, b, next) : nullptr;
  } else {
    a = xoo_iso_te(face->srf, 0, vr[0], ur[1], u_new, bnd, prev, next);
    b = a ? xoo_iso_te(face->srf, 1, u_new, vr[0], vr[1], bnd, a, next) : nullptr;
    c = b ? xoo_iso_te(face->srf, 0, vr[1], u_new, ur[1], bnd, b, next) : nullptr;
  }
  if (!c) return 1;
  ag_bnd_set_box(bnd);
  ag_face_box_from_srf(face);
  double p[2], q[2];
  if (xoo_pcrv_end(prev, 1, p) != 0 || xoo_pcrv_end(a, 0, q) != 0 ||
      ag_v_dist(p, q, 2) > AG_XOO_PAR_TOL)
    return 1;
  if (xoo_pcrv_end(c, 1, p) != 0 || xoo_pcrv_end(next, 0, q) != 0 ||
      ag_v_dist(p, q, 2) > AG_XOO_PAR_TOL)
    return 1;
  return 0;
}

/* ------------------------------------------------------------------------
 * The intersection curve of two faces as a pair of new tedges
 * ------------------------------------------------------------------------ */

/* A one-span bilinear plane grown to twice its size about its centre:
 * each corner moved out by half of its two edge vectors, each parameter
 * range [a, b] to [1.5a - 0.5b, 1.5b - 0.5a].  Other nets are left as
 * they are. */
static void xoo_plane_double(AG_SURFACE *s) {
  if (s->mu != 1 || s->mv != 1 || s->nu != 1 || s->nv != 1) return;
  AG_SNODE *n00 = s->node0, *n10 = n00 ? n00->unext : nullptr;
  AG_SNODE *n01 = n00 ? n00->vnext : nullptr, *n11 = n10 ? n10->vnext : nullptr;
  if (!n00 || !n10 || !n01 || !n11 || !n00->Pw || !n10->Pw || !n01->Pw || !n11->Pw) return;
  const int w = s->ratu || s->ratv;
  double P[4][3];
  AG_SNODE *c[4] = {n00, n10, n11, n01};
  for (int k = 0; k < 4; k++) {
    const double f = s->ratu < 0 || s->ratv < 0 ? 1 / c[k]->Pw[3] : 1;
    for (int i = 0; i < 3; i++) P[k][i] = f * c[k]->Pw[i];
  }
  for (int k = 0; k < 4; k++) {
    const double *a = P[(k + 1) % 4], *b = P[(k + 3) % 4];
    for (int i = 0; i < 3; i++) {
      const double x = P[k][i] + 0.5 * (P[k][i] - a[i]) + 0.5 * (P[k][i] - b[i]);
      c[k]->Pw[i] = (s->ratu < 0 || s->ratv < 0) ? x * c[k]->Pw[3] : x;
    }
  }
  (void)w;
  double ur[2], vr[2];
  if (ag_srf_get_domain(s, ur, vr) == 0) {
    const double u0 = 1.5 * ur[0] - 0.5 * ur[1], u1 = 1.5 * ur[1] - 0.5 * ur[0];
    const double v0 = 1.5 * vr[0] - 0.5 * vr[1], v1 = 1.5 * vr[1] - 0.5 * vr[0];
    ag_srf_reparam_u(s, u0, u1);
    ag_srf_reparam_v(s, v0, v1);
  }
  ag_srf_box(s);
}

/* The middle data of a new tedge on face: X = N x T and the side normal
 * M (N turned by the face's flipnorm and, for a convex corner, once
 * more).  0, or -1. */
static int xoo_te_frame(AG_TEDGE *te, AG_FACE *face, int cls1, double *T, double *X, double *M) {
  double d[2], uv[2], P[3], N[3];
  if (ag_domain(te->pedge, d) != 0) return -1;
  const double t = 0.5 * (d[0] + d[1]);
  if (ag_eval1_0(t, te->pedge, uv) < 0 || ag_eval1_1(t, te->edge, P, T) < 0 ||
      ag_eval2_nrm(uv[0], uv[1], face->srf, 1, N) < 0)
    return -1;
  ag_v_cross(N, T, X);
  ag_v_copy(N, M, 3);
  if (face->flipnorm) ag_v_neg(M, M, 3);
  if (!cls1) ag_v_neg(M, M, 3);
  return 0;
}

static void xoo_te_reverse(AG_TEDGE *te) {
  ag_crv_reverse(te->edge);
  ag_crv_reverse(te->pedge);
  ag_box_update(te->edge);
  ag_box_update(te->pedge);
}

/* The only tedge of a ring of new edges, taken out of it; null when the
 * ring holds other than one. */
static AG_TEDGE *xoo_take_only(AG_TEDL *ring) {
  if (!ring || ring->next != ring || !ring->te) return nullptr;
  AG_TEDGE *te = ring->te;
  ring->te = nullptr;
  return te;
}

/* The one curve where the surfaces sa and sb meet (the surface
 * intersection) as a tedge on each.  The face intersection of the two
 * untrimmed faces can miss a curve that ends where the surfaces touch at
 * a common corner, as two equal fillets rolled off one tangent plane do at
 * their mitre; the surfaces' own intersection still holds it.  Nothing is
 * made unless there is exactly one curve with its three curves. */
static void xoo_srf_x_srf(AG_SURFACE *sa, AG_SURFACE *sb, double tol, const double *const *mitre,
                          AG_TEDGE **ta, AG_TEDGE **tb, int *status) {
  AG_CURVE *c3a = nullptr, *c3b = nullptr, *pa = nullptr, *pb = nullptr;
  // Two fillets rolled off one plane about a ball (mitre: its centre and
  // a foot on each side): their mirror plane's exact section of each.
  int exact = mitre ? ag_fil_mitre_section(sa, sb, mitre[0], mitre[1], mitre[2], &c3a, &pa, &c3b, &pb)
                    : 0;
  if (exact < 0) return;
  // A plane across a fillet with straight rulings: its exact section,
  // running as the surface intersection would (along nB x nA).
  if (exact == 0) exact = ag_fil_pln_section(sa, sb, &c3a, &pa, &pb);
  if (exact == 0 && (exact = ag_fil_pln_section(sb, sa, &c3a, &pb, &pa)) == 1) {
    ag_crv_reverse(c3a);
    ag_crv_reverse(pa);
    ag_crv_reverse(pb);
  }
  if (exact < 0) return;
  if (exact == 1) {
    if (!c3b) c3b = ag_crv_copy(c3a, nullptr);
  } else {
    AG_XSS_HEADER *xh = ag_bld_xssh(sa, sb, AG_XOO_DIST_TOL, tol, nullptr, nullptr, nullptr);
    if (!xh) return;
    const int r = ag_xss_3cv(xh, nullptr, 1, status);
    AG_XSS_CSEG *cs = xh->cseg0;
    if (r >= 0 && !*status && cs && cs->next == cs && cs->crv && cs->pcrvA && cs->pcrvB) {
      c3a = ag_crv_copy(cs->crv, nullptr);
      c3b = ag_crv_copy(cs->crv, nullptr);
      pa = ag_crv_copy(cs->pcrvA, nullptr);
      pb = ag_crv_copy(cs->pcrvB, nullptr);
    }
    ag_db_xss_data(xh);
    AG_OB *xo = xh;
    ag_ob_delete(&xo);
  }
  AG_CURVE *all[4] = {c3a, c3b, pa, pb};
  for (AG_CURVE *c : all)
    if (c) c->owner = nullptr;
  if (c3a && c3b && pa && pb) {
    *ta = ag_bld_te(nullptr, nullptr, nullptr, c3a, tol, 0, 1, 0, pa, tol, nullptr);
    if (*ta) c3a = pa = nullptr;
    *tb = *ta ? ag_bld_te(nullptr, nullptr, nullptr, c3b, tol, 0, 1, 0, pb, tol, nullptr) : nullptr;
    if (*tb) c3b = pb = nullptr;
    else ag_ob_delete_as(ta);
  }
  ag_ob_delete_as(&c3a);
  ag_ob_delete_as(&c3b);
  ag_ob_delete_as(&pa);
  ag_ob_delete_as(&pb);
}

/* ag_xoo_face_x_face, with the mitre's ball centre and feet when the two
 * are fillets carried on past a corner (else null). */
static int xoo_face_x_face(AG_FACE *A, AG_FACE *B, double tol, int cls1,
                           const double *const *mitre, AG_TEDGE **teA, AG_TEDGE **teB,
                           int *status) {
  *teA = *teB = nullptr;
  if (!A || !B || !A->srf || !B->srf) return 0;
  AG_SURFACE *sa = ag_srf_copy(A->srf, nullptr), *sb = ag_srf_copy(B->srf, nullptr);
  if (!sa || !sb) {
    ag_ob_delete_as(&sa);
    ag_ob_delete_as(&sb);
    return 0;
  }
  const bool pa = ag_srf_type(sa) == AG_SRF_PLANE, pb = ag_srf_type(sb) == AG_SRF_PLANE;
  if (pa != pb) xoo_plane_double(pa ? sa : sb);
  AG_FACE *fa = ag_face_from_srf(sa), *fb = ag_face_from_srf(sb);
  if (!fa) ag_ob_delete_as(&sa);
  if (!fb) ag_ob_delete_as(&sb);
  // Both faces are whole surfaces: their one intersection curve is the
  // surfaces' own, asked first (the face intersection finds nothing where
  // the two touch tangentially, as a mitre's continuations do), and the
  // face intersection when the surfaces give no single curve.
  AG_TEDGE *ta = nullptr, *tb = nullptr;
  if (fa && fb) xoo_srf_x_srf(sa, sb, tol, mitre, &ta, &tb, status);
  if ((!ta || !tb) && fa && fb) {
    ag_ob_delete_as(&ta);
    ag_ob_delete_as(&tb);
    *status = 0;
    AG_XFF_HEADER *h = ag_bld_xffh(fa, fb, nullptr, nullptr, tol);
    if (h) ag_x_face_face(h, status);
    if (h && !*status) {
      ta = xoo_take_only(h->nteAdp);
      tb = xoo_take_only(h->nteBdp);
    }
    AG_OB *ho = h;
    ag_ob_delete(&ho);
  }
  ag_ob_delete_as(&fa);
  ag_ob_delete_as(&fb);
  if (!ta || !tb || (!ta->edge && !tb->edge) || !ta->pedge || !tb->pedge) {
    ag_ob_delete_as(&ta);
    ag_ob_delete_as(&tb);
    return 0;
  }
  // Both tedges get their own 3D edge running with their p-curves.
  AG_TEDGE *both[2] = {ta, tb};
  for (int k = 0; k < 2; k++) {
    // The twin's curve; this tedge's revedge says how its p-curve runs
    // along it.
    AG_TEDGE *te = both[k], *other = both[1 - k];
    if (!te->edge) {
      te->edge = ag_crv_copy(other->edge, nullptr);
      if (!te->edge) {
        ag_ob_delete_as(&ta);
        ag_ob_delete_as(&tb);
        return 0;
      }
      te->edge->owner = te;
    }
  }
  for (AG_TEDGE *te : both) {
    te->twin = nullptr;
    if (te->revedge) {
      te->revedge = 0;
      ag_crv_reverse(te->edge);
      ag_box_update(te->edge);
    }
  }
  double TA[3], XA[3], MA[3], TB[3], XB[3], MB[3];
  if (xoo_te_frame(ta, A, cls1, TA, XA, MA) != 0 || xoo_te_frame(tb, B, cls1, TB, XB, MB) != 0) {
    ag_ob_delete_as(&ta);
    ag_ob_delete_as(&tb);
    return 0;
  }
  bool w = ag_v_dot(TA, TB, 3) < 0;
  if (ag_v_dot(XA, MB, 3) < 0) {
    xoo_te_reverse(ta);
    w = !w;
  }
  if (ag_v_dot(XB, MA, 3) < 0) {
    xoo_te_reverse(tb);
    w = !w;
  }
  *teA = ta;
  *teB = tb;
  return w ? -1 : 1;
}

int ag_xoo_face_x_face(AG_FACE *A, AG_FACE *B, double tol, int cls1, AG_TEDGE **teA,
                       AG_TEDGE **teB, int *status) {
  return xoo_face_x_face(A, B, tol, cls1, nullptr, teA, teB, status);
}

int ag_xoo_mitre_x_face(AG_FACE *A, AG_FACE *B, const double *K, const double *FA,
                        const double *FB, double tol, int cls1, AG_TEDGE **teA, AG_TEDGE **teB,
                        int *status) {
  const double *mitre[3] = {K, FA, FB};
  return xoo_face_x_face(A, B, tol, cls1, mitre, teA, teB, status);
}

/* ------------------------------------------------------------------------
 * Cutting a new tedge to the part that borders a new face
 * ------------------------------------------------------------------------ */

/* The accepted parameter of P on crv: the end or foot candidate closer
 * than tol (the nearer of both, the end first on a tie); false when
 * neither is. */
static bool xoo_param_on(AG_CURVE *crv, const double *P, double tol, double *t) {
  AG_PT_CRV_HIT hit = {};
  int st = 0;
  ag_pt_on_bnd(P, crv, nullptr, tol, &hit, &st);
  const bool e = hit.end_found && hit.end_d < tol, f = hit.foot_found && hit.foot_d < tol;
  if (e && (!f || hit.end_d <= hit.foot_d)) *t = hit.end_t;
  else if (f) *t = hit.foot_t;
  else return false;
  return true;
}

int ag_xoo_te_cut(AG_FACE *F, AG_FACE *G, double tol, AG_TEDGE **T, AG_TEDGE **own,
                  int *status) {
  if (own) *own = nullptr;
  AG_TEDGE *te = T ? *T : nullptr;
  if (!te) return 0;
  auto drop = [&]() {
    ag_ob_delete_as(T);
    if (own) *own = nullptr;
    return 0;
  };
  if (!F || !G || !te->edge || !te->pedge) return drop();
  // The first run of pieces of T's curve inside G or along its boundary
  // (a rail on F runs along the new face's own edge).
  AG_SPLIT_SEG *segs = ag_split_segs_build(G, te->edge, tol, status);
  if (!segs || *status) {
    ag_db_split_segs(&segs);
    return drop();
  }
  bool found = false;
  double lo = 0, hi = 0;
  for (AG_SPLIT_SEG *s = segs; s->next != segs; s = s->next) {
    if (s->cls != AG_SPLIT_OUT) {
      if (!found) lo = s->s;
      found = true;
      hi = s->next->s;
    } else if (found) {
      break;
    }
  }
  ag_db_split_segs(&segs);
  if (!found) return drop();
  // G's tedge through the middle of that run.
  double P[3], TT[3], t_own = 0, foot[3];
  AG_TEDGE *g = nullptr;
  if (ag_eval1_1(0.5 * (lo + hi), te->edge, P, TT) < 0 ||
      ag_face_pt_on_te(P, G, tol, &g, &t_own, foot) != 1 || !g)
    return drop();
  AG_CURVE *gc = g->edge ? g->edge : g->twin ? g->twin->edge : nullptr;
  double gd[2], G0[3], G1[3];
  if (!gc || ag_domain(gc, gd) != 0 || ag_eval1_0(gd[0], gc, G0) < 0 ||
      ag_eval1_0_left(gd[1], gc, G1) < 0)
    return drop();
  double a, b;
  if (!xoo_param_on(te->edge, G0, tol, &a) || !xoo_param_on(te->edge, G1, tol, &b)) return drop();
  // Cut both curves to the range (a failed cut would leave a curve past G:
  // the tedge goes instead).
  AG_CURVE *e3 = ag_crv_sub(te->edge, fmin(a, b), fmax(a, b));
  AG_CURVE *e2 = ag_crv_sub(te->pedge, fmin(a, b), fmax(a, b));
  if (!e3 || !e2) {
    ag_ob_delete_as(&e3);
    ag_ob_delete_as(&e2);
    return drop();
  }
  ag_ob_delete_as(&te->edge);
  ag_ob_delete_as(&te->pedge);
  te->edge = e3;
  te->pedge = e2;
  e3->owner = te;
  e2->owner = te;
  ag_box_update(e3);
  ag_box_update(e2);
  // Onto F's surface again where an end has left it.
  double d[2], uv[2], Q[3], S[3];
  bool off = false;
  if (F->srf && ag_domain(e3, d) == 0)
    for (int k = 0; k < 2 && !off; k++) {
      const double t = d[k];
      if ((k ? ag_eval1_0_left(t, e3, Q) : ag_eval1_0(t, e3, Q)) < 0 ||
          (k ? ag_eval1_0_left(t, e2, uv) : ag_eval1_0(t, e2, uv)) < 0 ||
          ag_eval2_0(uv[0], uv[1], F->srf, S) < 0 || ag_v_dist(Q, S, 3) >= AG_XOO_DIST_TOL)
        off = true;
    }
  if (off) {
    int st = 0;
    AG_CURVE *p = ag_prj_crv_srf(e3, F->srf, tol, tol, &st);
    if (p && !st) {
      ag_ob_delete_as(&te->pedge);
      te->pedge = p;
      p->owner = te;
      ag_box_update(p);
    } else {
      ag_ob_delete_as(&p);
    }
  }
  if (own) *own = g;
  double GP[3], GT[3];
  if (ag_eval1_1(t_own, gc, GP, GT) < 0) return 1;
  // The own tedge's direction: its curve's, turned when it runs against it.
  if (gc != g->edge || g->revedge) ag_v_neg(GT, GT, 3);
  return ag_v_dot(TT, GT, 3) >= 0 ? 1 : -1;
}

/* ------------------------------------------------------------------------
 * Splitting a face and keeping the piece around a point
 * ------------------------------------------------------------------------ */

/* Deletes every face of the ring from face. */
static void xoo_faces_delete(AG_FACE *face) {
  while (face) {
    AG_FACE *next = face->next != face ? face->next : nullptr;
    if (next) {
      face->prev->next = face->next;
      face->next->prev = face->prev;
      face->next = face->prev = face;
    }
    face->owner = nullptr;
    ag_ob_delete_as(&face);
    face = next;
  }
}

int ag_xoo_split_keep(AG_FACE **face, int n, AG_TEDGE **tes, double tol, const double *P,
                      int *status) {
  AG_FACE *f = face ? *face : nullptr;
  if (!f || !f->srf || n < 1 || !tes || !P) {
    if (face && f) {
      ag_ob_delete_as(face);
    }
    return 1;
  }
  // One split segment per tedge, each a loop of a copy carrying tol.
  AG_SPLIT_SEG *segs = nullptr;
  bool ok = true;
  for (int i = 0; i < n && ok; i++) {
    AG_TEDGE *src = tes[i];
    AG_CURVE *e3 = src && src->edge ? ag_crv_copy(src->edge, nullptr) : nullptr;
    AG_CURVE *e2 = src && src->pedge ? ag_crv_copy(src->pedge, nullptr) : nullptr;
    AG_TEDGE *te = e3 && e2 ? ag_bld_te(nullptr, nullptr, nullptr, e3, tol, 0, 1, 0, e2, tol, nullptr)
                            : nullptr;
    if (!te) {
      ag_ob_delete_as(&e3);
      ag_ob_delete_as(&e2);
      ok = false;
      break;
    }
    ag_sh_edge_pass(te, te, f->srf, status);
    AG_BOUNDARY *bnd = *status ? nullptr : ag_bld_bnd(nullptr, nullptr, nullptr, 0, te);
    AG_SPLIT_SEG *rec = nullptr;
    if (bnd) {
      ag_bnd_set_box(bnd);
      rec = segs ? ag_bld_split_seg(segs, segs->prev, 0.0, 0.0, nullptr, 0.0, 0)
                 : ag_bld_split_seg(nullptr, nullptr, 0.0, 0.0, nullptr, 0.0, 0);
    }
    if (!rec) {
      if (bnd) ag_ob_delete_as(&bnd);
      else ag_ob_delete_as(&te);
      ok = false;
      break;
    }
    if (!segs) segs = rec;
    rec->chain = bnd;
  }
  int nf = 0, nb = 0, ns = 0;
  // The loops are rebuilt with the tolerance the new tedges carry; no
  // kernel-wide tolerance is touched.
  const int r = ok && !*status ? ag_split_face_loops(f, segs, &nf, &nb, &ns, status) : -1;
  ag_db_split_segs(&segs);
  *face = nullptr;
  if (r < 0 || *status) {
    xoo_faces_delete(f);
    return 1;
  }
  // The pieces follow the face in its ring: keep the one around P.
  AG_FACE *keep = nullptr;
  AG_FACE *x = f;
  do {
    double uv[2] = {0, 0}, Q[3];
    double ur[2], vr[2];
    if (ag_srf_get_domain(x->srf, ur, vr) == 0) {
      uv[0] = 0.5 * (ur[0] + ur[1]);
      uv[1] = 0.5 * (vr[0] + vr[1]);
    }
    int st = 0, cls = -4;
    if (ag_pt_on_bs_srf(x->srf, P, uv, &st) == 1 && !st && ag_eval2_0(uv[0], uv[1], x->srf, Q) >= 0 &&
        ag_v_dist(P, Q, 3) < tol) {
      ag_face_pt_class(x, uv, tol, &cls, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      if (cls > -2) keep = x;
    }
    x = x->next;
  } while (!keep && x != f);
  if (!keep) {
    xoo_faces_delete(f);
    return 1;
  }
  if (keep->next != keep) {
    keep->prev->next = keep->next;
    keep->next->prev = keep->prev;
    AG_FACE *rest = keep->next;
    keep->next = keep->prev = keep;
    xoo_faces_delete(rest);
  }
  keep->owner = nullptr;
  *face = keep;
  return 0;
}
