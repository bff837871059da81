/* ag_fil_ff.cpp: the fillet between two faces and along a creased edge:
 * the worker that offsets both surfaces, runs the face-pair fillet, joins
 * and checks the pieces, makes the fillet faces and trims the faces along
 * the rails; the two entries with their argument checks, orientation and
 * result check; and the extension of a single fillet face at its ends.
 * Not here: the face-pair fillet and the trimming tests. */
#include <math.h>

#include <vector>

#include "ag/ag.h"
#include "ag/ag_fil_ff.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_off_srf.h"
#include "ag_fil_report.h"

namespace {

/* Deletes *f, first taking it out of its shell's ring when it has one. */
void delete_face(AG_FACE **f) {
  if (!f || !*f) return;
  if ((*f)->owner) ag_sh_remove_face((*f)->owner, *f);
  (*f)->owner = nullptr;
  ag_ob_delete(reinterpret_cast<AG_OB **>(f));
}
void delete_shell(AG_SHELL **s) { ag_ob_delete(reinterpret_cast<AG_OB **>(s)); }

/* Offsets, segments and rail curves of one worker run, freed on every
 * path. */
struct Work {
  AG_FIL_CTX ctx = {};
  AG_CURVE *rail[2] = {nullptr, nullptr}, *prail[2] = {nullptr, nullptr};
  int pieces[2] = {0, 0};
  ~Work() {
    ag_db_xoo_segs(&ctx.segs);
    ag_db_srf(&ctx.off_a);
    ag_db_srf(&ctx.off_b);
    for (int s = 0; s < 2; s++) {
      ag_db_crv(&rail[s]);
      ag_db_crv(&prail[s]);
    }
  }
  /* Appends a rail piece of side s. */
  void add(int s, AG_SPLINE *r, AG_SPLINE *p) {
    if (!rail[s]) {
      rail[s] = ag_crv_from_bs(r);
      prail[s] = ag_crv_from_bs(p);
    } else {
      rail[s]->form = -1;
      prail[s]->form = -1;
      ag_crv_add_bs(rail[s], r);
      ag_crv_add_bs(prail[s], p);
    }
    pieces[s]++;
  }
};

std::vector<AG_XOO_SEG *> segs_of(AG_XOO_SEG *ring) {
  std::vector<AG_XOO_SEG *> v;
  AG_XOO_SEG *s = ring;
  if (s) do {
      v.push_back(s);
      s = s->next;
    } while (s != ring);
  return v;
}

/* Joins segment surfaces that continue each other along u until a pass
 * joins nothing. */
void join_pass(AG_XOO_SEG *ring) {
  for (bool joined = true; joined;) {
    joined = false;
    std::vector<AG_XOO_SEG *> v = segs_of(ring);
    for (AG_XOO_SEG *s1 : v)
      for (AG_XOO_SEG *s2 : v) {
        if (s1 == s2 || !s1->srf || !s2->srf) continue;
        if ((s1->srf->poleu & 2) || (s2->srf->poleu & 1)) continue;
        if (!ag_srf_nodes_equal(s1->srf, s2->srf)) continue;
        ag_srf_join_u(s1->srf, &s2->srf);
        if (!s2->srf) joined = true;
      }
  }
}

/* Splits *face along its rail when the rules allow: always for a face
 * without neighbours, otherwise only for one closed rail that encloses all
 * its holes.  1 split (*face the first kept piece, the pieces free of any
 * shell); 0 not split (the face as it was); -1 a step failed or no piece
 * ran along the rail (*face deleted then when it was split). */
int trim_face(AG_FACE **face, AG_CURVE *rail, AG_CURVE *prail, int npieces, double tol,
              int *status) {
  AG_FACE *f = *face;
  bool split = !ag_face_has_nbr(f);
  if (!split && npieces == 1) {
    const int e = ag_face_rail_encloses(f, rail, prail, status);
    if (status && *status) return -1;
    split = e == 1;
  }
  if (!split) return 0;
  int nfaces = 0, cuts = 0;
  int n = ag_xff_split_faces_flag1(f, rail, prail, tol, 1, &nfaces, &cuts, status);
  if (status && *status) return -1;
  if (n < 0) n = 0;
  if (n == 0) return 0;
  // The pieces follow the face in its ring: keep those along the rail.
  std::vector<AG_FACE *> pieces;
  AG_FACE *p = f;
  do {
    pieces.push_back(p);
    p = p->next;
  } while (p && p != f);
  AG_SHELL *owner = f->owner;
  if (owner && owner->f) {
    // A face of a shell: its pieces leave that shell's ring.
    for (AG_FACE *x : pieces) ag_sh_remove_face(owner, x);
  }
  AG_FACE *first = nullptr, *last = nullptr;
  for (AG_FACE *x : pieces) {
    x->next = x->prev = x;
    x->owner = nullptr;
  }
  for (AG_FACE *x : pieces) {
    if (!ag_face_crv_on_edge(x, rail, tol)) {
      AG_FACE *d = x;
      delete_face(&d);
      continue;
    }
    // The kept pieces stay linked to each other, free of any shell.
    if (!first) {
      first = last = x;
    } else {
      x->prev = last;
      x->next = first;
      last->next = x;
      first->prev = x;
      last = x;
    }
  }
  *face = first;
  return first ? 1 : -1;
}

}  // namespace

AG_SHELL *ag_fil_ff_worker(AG_FACE **pa, AG_FACE **pb, double ra, double rb, double tol,
                           double sine, int flag, int mode, int *code, int *status) {
  int local = 0, c = 0;
  if (!status) status = &local;
  if (!code) code = &c;
  *code = 0;
  AG_FACE *fa = *pa, *fb = *pb;
  Work w;
  AG_FIL_CTX &ctx = w.ctx;
  const double sa = fa->flipnorm ? -ra : ra, sb = fb->flipnorm ? -rb : rb;
  ctx.srf_a = fa->srf;
  ctx.srf_b = fb->srf;
  ctx.off_a = ag_off_srf(fa->srf, sa, 1, status);
  if (!ctx.off_a || *status) {
    ag_fil_report_set(0, AG_FIL_STAGE_OFFSET)->face = 1;
    *code = 1;
    return nullptr;
  }
  ctx.off_b = ag_off_srf(fb->srf, sb, 1, status);
  if (!ctx.off_b || *status) {
    ag_fil_report_set(0, AG_FIL_STAGE_OFFSET)->face = 2;
    *code = 2;
    return nullptr;
  }
  ctx.xtol = AG_FIL_XTOL_MIN;
  ctx.ftol = tol;
  int stage = 0;
  ag_fil_face_pair_stage(fa, fb, &ctx, flag, sine, &stage, status);
  if (*status || !ctx.segs) {
    ag_fil_report_set(0, stage ? stage : AG_FIL_STAGE_INTERSECT);
    *code = 3;
    return nullptr;
  }
  // A radius past a face's curvature folds its offset: no fillet then.
  for (AG_XOO_SEG *s : segs_of(ctx.segs)) {
    int face = 0;
    double uv[2] = {0, 0};
    if (ag_fil_seg_fold(&ctx, s, &face, uv)) {
      AG_FIL_REPORT *r = ag_fil_report_set(0, AG_FIL_STAGE_FOLD);
      r->face = face;
      r->u = uv[0];
      r->v = uv[1];
      r->radius = face == 1 ? ra : rb;
      *code = 3;
      return nullptr;
    }
  }
  join_pass(ctx.segs);
  AG_SHELL *shell = nullptr;
  for (AG_XOO_SEG *s : segs_of(ctx.segs)) {
    if (s->srf) {
      AG_FACE *F = ag_face_from_srf(s->srf);
      if (F) {
        s->srf = nullptr;
        if (mode == 1 && F->ob && F->ob->te0) {
          AG_TEDGE *t1 = F->ob->te0, *t3 = t1->next->next;
          t1->e_tol = t3->e_tol = tol;
          t1->pe_tol = t3->pe_tol = tol;
        }
        int err = 0;
        ag_sh_add_face(F, &shell, 1, &err);
      }
    }
    for (int side = 0; side < 2; side++) {
      AG_SPLINE *r = nullptr, *p = nullptr;
      if (ag_fil_seg_rails(&ctx, s, side, &r, &p)) w.add(side, r, p);
    }
  }
  if (!shell) {
    ag_fil_report_set(0, AG_FIL_STAGE_FIT);
    *code = 4;
    return nullptr;
  }
  if (mode != 2) return shell;
  bool split[2] = {false, false};
  AG_FACE **face[2] = {pa, pb};
  for (int side = 0; side < 2; side++) {
    if (!w.rail[side]) {
      ag_fil_report_set(0, AG_FIL_STAGE_TRIM)->face = side + 1;
      *code = 7;
      return shell;
    }
    const int t = trim_face(face[side], w.rail[side], w.prail[side], w.pieces[side], tol, status);
    if (t < 0 || *status) {
      ag_fil_report_set(0, AG_FIL_STAGE_TRIM)->face = side + 1;
      *code = side == 0 ? 7 : (*face[1] ? 7 : 6);
      return shell;
    }
    split[side] = t == 1;
  }
  *code = split[0] ? (split[1] ? 0 : 6) : (split[1] ? 5 : 7);
  if (*code) ag_fil_report_set(0, AG_FIL_STAGE_TRIM)->face = *code == 5 ? 1 : *code == 6 ? 2 : 0;
  return shell;
}

/* ------------------------------------------------------------------------
 * Extension at the ends
 * ------------------------------------------------------------------------ */

int ag_fil_extend_end(AG_FACE *fa, AG_FACE *fb, AG_SURFACE *fil, double ra, double rb,
                      double tol, double sine, int end, AG_SURFACE **ext) {
  *ext = nullptr;
  if (!fil || fil->formv != 0) return -1;
  const double u_end = end ? *fil->noden->u : *fil->node0->u;
  double PA[3], PB[3];
  if (ag_eval_srf_pt(u_end, *fil->node0->v, fil, PA) < 0 ||
      ag_eval_srf_pt(u_end, *fil->noden->v, fil, PB) < 0)
    return -1;
  double uva[2] = {0, 0}, uvb[2] = {0, 0};
  if (ag_pt_srf_param(fa->srf, PA, 0, uva) < 0 || ag_pt_srf_param(fb->srf, PB, 0, uvb) < 0)
    return -1;
  double XA[3], NA[3], XB[3], NB[3];
  if (ag_eval_srf_nrm_d1(uva[0], uva[1], fa->srf, XA, NA) < 0 ||
      ag_eval_srf_nrm_d1(uvb[0], uvb[1], fb->srf, XB, NB) < 0)
    return -1;
  const int hitA = ag_face_pt_on_te(PA, fa, tol, nullptr, nullptr, nullptr);
  const int hitB = ag_face_pt_on_te(PB, fb, tol, nullptr, nullptr, nullptr);
  if (!hitA && !hitB) return -7;
  if (hitA && hitB) return 2;
  const double d = fmax(fabs(ra), fabs(rb));
  const int corner = hitA ? (end ? 1 : 0) : (end ? 2 : 3);
  AG_SURFACE *plane = ag_fil_end_plane(fil, corner, d);
  if (!plane) return -1;
  AG_FACE *hit = hitA ? fa : fb, *other = hitA ? fb : fa;
  double P[3], N[3];
  if (ag_eval_srf_nrm_d1(*plane->node0->u, *plane->node0->v, plane, P, N) >= 0 &&
      ag_v_dot(N, hitA ? NA : NB, 3) < 0)
    ag_srf_rev_u(plane);
  AG_FACE *wall = ag_face_from_srf(plane);
  if (!wall) {
    ag_db_srf(&plane);
    return -1;
  }
  wall->flipnorm = hit->flipnorm;
  // The wall stands where the face that ends stood, with its radius.
  AG_FACE *first = hitA ? wall : other, *second = hitA ? other : wall;
  const double r1 = first->flipnorm ? -ra : ra, r2 = second->flipnorm ? -rb : rb;
  AG_FIL_CTX ctx = {};
  int status = 0;
  ctx.srf_a = first->srf;
  ctx.srf_b = second->srf;
  ctx.off_a = ag_off_srf(first->srf, r1, 1, &status);
  ctx.off_b = ag_off_srf(second->srf, r2, 1, &status);
  ctx.xtol = AG_FIL_XTOL_MIN;
  ctx.ftol = tol;
  int result = -1;
  if (ctx.off_a && ctx.off_b && ag_fil_face_pair(first, second, &ctx, 1, sine, &status) == 0 &&
      !status) {
    for (AG_XOO_SEG *s : segs_of(ctx.segs)) {
      AG_SURFACE *S = s->srf;
      if (!S || S->formu != 0) continue;
      const bool at_start = end == 1;  // an extension past the end starts there
      if (at_start ? (S->poleu & 1) : (S->poleu & 2)) continue;
      double C[3];
      const double u = at_start ? *S->node0->u : *S->noden->u;
      if (ag_eval_srf_pt(u, *S->node0->v, S, C) < 0) continue;
      if (ag_v_dist2(C, PA, 3) <= tol * tol) {
        *ext = S;
        s->srf = nullptr;
        result = 0;
        break;
      }
    }
  }
  ag_db_xoo_segs(&ctx.segs);
  ag_db_srf(&ctx.off_a);
  ag_db_srf(&ctx.off_b);
  delete_face(&wall);
  return result;
}

int ag_fil_extend_ends(AG_FACE *fa, double ra, AG_FACE *fb, double rb, double tol,
                       double angle, AG_FACE **fil) {
  (void)tol;
  double dist = 0;
  ag_tol_dist(&dist);
  const double sine = sin(angle * AG_DEG_TO_RAD);
  AG_SURFACE *S = (*fil)->srf;
  AG_SURFACE *E[2] = {nullptr, nullptr};
  for (int end = 0; end < 2; end++) ag_fil_extend_end(fa, fb, S, ra, rb, dist, sine, end, &E[end]);
  bool joined = false;
  for (int end = 0; end < 2; end++) {
    AG_SURFACE *e = E[end];
    if (!e) continue;
    if (e->mv != S->mv || e->nv != S->nv) {
      ag_db_srf(&E[end]);
      continue;
    }
    // The raise works on one clamped span; stop when it does nothing.
    for (int m = e->mu; e->mu < S->mu; m = e->mu) {
      ag_srf_bez_raise_deg(e, 0);
      if (e->mu == m) break;
    }
    for (int m = S->mu; S->mu < e->mu; m = S->mu) {
      ag_srf_bez_raise_deg(S, 0);
      if (S->mu == m) break;
    }
    if (e->mu != S->mu) {
      ag_db_srf(&E[end]);
      continue;
    }
    ag_srf_reparam_v(e, *S->node0->v, *S->noden->v);
    if (end == 0) {
      ag_srf_join_u(e, &S);
      S = e;
    } else {
      ag_srf_join_u(S, &E[end]);
    }
    E[end] = nullptr;
    joined = true;
  }
  if (!joined) return 0;
  const int flip = (*fil)->flipnorm;
  (*fil)->srf = nullptr;
  delete_face(fil);
  AG_FACE *F = ag_face_from_srf(S);
  if (F) F->flipnorm = flip;
  *fil = F;
  return 0;
}

/* ------------------------------------------------------------------------
 * Entries
 * ------------------------------------------------------------------------ */

namespace {

/* Turns the shell so that its first face's normal agrees with face A's. */
void orient(AG_SHELL *sh, AG_FACE *fa) {
  AG_FACE *f = sh->f;
  AG_SURFACE *S = f->srf;
  const double um = 0.5 * (*S->node0->u + *S->noden->u);
  double P[3], N[3], uv[2] = {0, 0}, Q[3], M[3];
  if (ag_eval_srf_nrm_d1(um, *S->node0->v, S, P, N) < 0) return;
  if (f->flipnorm) ag_v_neg(N, N, 3);
  if (ag_pt_srf_param(fa->srf, P, 0, uv) < 0 || ag_eval_srf_nrm_d1(uv[0], uv[1], fa->srf, Q, M) < 0)
    return;
  const double dot = ag_v_dot(N, M, 3);
  if ((!fa->flipnorm && dot < 0) || (fa->flipnorm && dot >= 0)) ag_sh_flip(sh);
}

/* The shell or its one face as the result; the result check of the entry
 * contract. */
int finish(AG_SHELL *sh, AG_FACE *fa, int extend, double ra, AG_FACE *fb, double rb, double tol,
           double angle, AG_OB **result) {
  if (extend && sh->f && sh->f->next == sh->f) {
    AG_FACE *f = sh->f;
    sh->f = nullptr;
    f->owner = nullptr;
    ag_fil_extend_ends(fa, ra, fb, rb, tol, angle, &f);
    if (f) {
      f->next = f->prev = f;
      f->owner = sh;
      sh->f = f;
    }
  }
  if (!sh->f) {
    delete_shell(&sh);
    return AG_RES_FAILED;
  }
  if (fa && fb) orient(sh, fa);
  AG_OB *out;
  if (sh->f->next == sh->f) {
    AG_FACE *f = sh->f;
    sh->f = nullptr;
    f->owner = nullptr;
    f->next = f->prev = f;
    delete_shell(&sh);
    out = f;
  } else {
    out = sh;
  }
  *result = out;
  if (ag_result_check(result) != 0) {
    ag_fil_report_set(AG_RES_CHECK_FAILED, AG_FIL_STAGE_CHECK);
    return AG_RES_CHECK_FAILED;
  }
  return 0;
}

bool bad_radius(double r, double tol) { return !isfinite(r) || !(fabs(r) > 2.0 * tol); }

}  // namespace

int ag_fillet_faces(AG_FACE **pa, double ra, AG_FACE **pb, double rb, int trim, int extend,
                    double tol, double angle, AG_OB **result) {
  ag_fil_report_clear();
  if (!result) return ag_fil_report_set(-1, AG_FIL_STAGE_INPUT)->code;
  *result = nullptr;
  if (!pa || !pb || !*pa || !*pb || !(*pa)->srf || !(*pb)->srf || !(tol > 0) || !(angle > 0) ||
      bad_radius(ra, tol) || bad_radius(rb, tol)) {
    AG_FIL_REPORT *r = ag_fil_report_set(-1, AG_FIL_STAGE_INPUT);
    r->face = (!pa || !*pa) ? 1 : (!pb || !*pb) ? 2 : bad_radius(ra, tol) ? 1 : bad_radius(rb, tol) ? 2 : 0;
    return -1;
  }
  const double sine = sin(angle * AG_DEG_TO_RAD);
  int code = 0, status = 0;
  AG_FACE *fa = *pa, *fb = *pb;
  if (trim) {
    AG_SHELL *sh = ag_fil_ff_worker(pa, pb, ra, rb, tol, sine, 1, 2, &code, &status);
    if (!sh) {
      delete_face(pa);
      delete_face(pb);
      ag_fil_report_edit()->code = -2;
      return -2;
    }
    int rc = 0;
    switch (code) {
      case 0: break;
      case 5:
        delete_face(pa);
        rc = *pb ? 1 : 3;
        break;
      case 6:
        delete_face(pb);
        rc = 2 + (*pa ? 0 : 1);
        break;
      default:
        delete_face(pa);
        delete_face(pb);
        rc = 3;
        break;
    }
    if (code == 0) rc = (*pa ? 0 : 1) + (*pb ? 0 : 2);
    // Orientation against what is left of face A (nothing to orient by
    // when it is gone).
    AG_OB *out = nullptr;
    const int f = finish(sh, *pa, 0, ra, *pb, rb, tol, angle, &out);
    *result = out;
    if (f != 0) return f;
    ag_fil_report_edit()->code = rc;
    if (rc == 0) ag_fil_report_clear();
    return rc;
  }
  AG_SHELL *sh = ag_fil_ff_worker(&fa, &fb, ra, rb, tol, sine, 1, 1, &code, &status);
  if (!sh) {
    ag_fil_report_edit()->code = -2;
    return -2;
  }
  const int f = finish(sh, fa, extend, ra, fb, rb, tol, angle, result);
  if (f == 0) ag_fil_report_clear();
  return f;
}

int ag_fillet_edges(AG_TEDGE *te, double radius, int trim, int extend, double tol, double angle,
                    AG_OB **result) {
  (void)trim;
  ag_fil_report_clear();
  if (!result) return ag_fil_report_set(-1, AG_FIL_STAGE_INPUT)->code;
  *result = nullptr;
  AG_TEDGE *tw = te ? te->twin : nullptr;
  AG_FACE *fa = te && te->owner ? te->owner->owner : nullptr;
  AG_FACE *fb = tw && tw->owner ? tw->owner->owner : nullptr;
  if (!te || !tw || !ag_te_edge(te) || !fa || !fb || !(tol > 0) || !(angle > 0) ||
      !isfinite(radius) || !(radius > 2.0 * tol)) {
    AG_FIL_REPORT *r = ag_fil_report_set(-1, AG_FIL_STAGE_INPUT);
    r->radius = radius;
    return -1;
  }
  const double sine = sin(angle * AG_DEG_TO_RAD);
  // The side of the ball from the bend of the crease at both ends.
  double s = 0, d[2];
  AG_CURVE *edge = ag_te_edge(te);
  if (ag_domain(edge, d) < 0 || !te->pedge || !tw->pedge) return ag_fil_report_set(-1, AG_FIL_STAGE_INPUT)->code;
  for (int k = 0; k < 2; k++) {
    const double t = d[k];
    double P[3], T[3], uva[3] = {0, 0, 0}, uvb[3] = {0, 0, 0}, X[3], NA[3], NB[3], C[3];
    if (ag_eval_pt_crv_d1(t, edge, P, T) < 0) continue;
    const double len = ag_v_len(T, 3);
    if (len <= 0) continue;
    ag_v_scale(1.0 / len, T, T, 3);
    if (te->revedge == 1) ag_v_neg(T, T, 3);
    // A tedge that borrows its twin's edge runs over the negated range.
    const double ta = te->edge ? t : -t, tb = tw->edge ? t : -t;
    if (ag_eval_pt_crv(ta, te->pedge, uva) < 0 || ag_eval_pt_crv(tb, tw->pedge, uvb) < 0) continue;
    if (ag_eval_srf_nrm_d1(uva[0], uva[1], fa->srf, X, NA) < 0 ||
        ag_eval_srf_nrm_d1(uvb[0], uvb[1], fb->srf, X, NB) < 0)
      continue;
    ag_v_cross(NA, NB, C);
    const double x = ag_v_dot(T, C, 3);
    s += fb->flipnorm ? -x : x;
  }
  if (s > 0) radius = -radius;
  int code = 0, status = 0;
  AG_FACE *a = fa, *b = fb;
  AG_SHELL *sh = ag_fil_ff_worker(&a, &b, radius, radius, tol, sine, 1, 1, &code, &status);
  if (!sh) {
    ag_fil_report_edit()->code = -3;
    return -3;
  }
  const int f = finish(sh, fa, extend, radius, fb, radius, tol, angle, result);
  if (f == 0) ag_fil_report_clear();
  return f;
}
