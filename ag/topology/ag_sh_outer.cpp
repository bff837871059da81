/* ag_sh_outer.cpp: shell queries cast on the tedge/face intersection:
 * the orientation flag of a closed shell, point in shell, nesting of two
 * shells, naked tedges and their curves, the tedge through a point and
 * the removal of a face from its shell.  Not here: loop orientation by
 * parameter lines. */
#include <math.h>

#include "ag/ag.h"

#define SHO_RETRIES 20
#define SHO_INNER_GAP2 1e-18 /* 100 times 1e-20 */
#define SHO_X_TOL 1e-5

static int face_count(AG_SHELL *sh) {
  int n = 0;
  AG_FACE *f = sh->f;
  if (f) do {
      n++;
      f = f->next;
    } while (f && f != sh->f);
  return n;
}

static void box_centre(const AG_MMBOX *b, double *c) {
  for (int i = 0; i < 3; i++) c[i] = 0.5 * (b->min[i] + b->max[i]);
}

/* The face whose box centre is strictly nearest P (the first minimum). */
static AG_FACE *nearest_face(AG_SHELL *sh, const double *P) {
  double best = 9999.9;
  AG_FACE *win = nullptr, *f = sh->f;
  int first = 1;
  do {
    if (f->box && f->box->min) {
      double c[3];
      box_centre(f->box, c);
      double d = ag_v_dist2(c, P, 3);
      if (first || d < best) best = d, win = f, first = 0;
    }
    f = f->next;
  } while (f && f != sh->f);
  return win ? win : sh->f;
}

int ag_face_naked_te(AG_FACE *face, int stop) {
  if (!face) return 0;
  int n = 0;
  AG_BOUNDARY *b0 = face->ob, *b = b0;
  while (b) {
    AG_TEDGE *t0 = b->te0, *te = t0;
    while (te) {
      if (te->edge && !te->twin && !ag_q_te_sing(te, 0, nullptr)) {
        n++;
        if (stop) return 1;
      }
      te = te->next;
      if (!te) return 0;
      if (te == t0) break;
    }
    b = b->next;
    if (!b) return 0;
    if (b == b0) break;
  }
  return n;
}

int ag_sh_naked_te(AG_SHELL *sh, int stop) {
  if (!sh || !sh->f) return 0;
  int n = 0;
  AG_FACE *f = sh->f;
  do {
    n += ag_face_naked_te(f, stop);
    if (stop > 0 && n > 0) return 1;
    f = f->next;
  } while (f && f != sh->f);
  return n;
}

/* A bare tedge holding the segment P0 P1; null when it cannot be made. */
static AG_TEDGE *seg_te(const double *P0, const double *P1) {
  AG_CURVE *c = ag_line_crv(P0, P1, 3);
  if (!c) return nullptr;
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, c, 0.0, 0, -1, 0, nullptr, 0.0, nullptr);
  if (!te) ag_db_crv(&c);
  return te;
}

/* An interior point of face or of the faces after it, at most n tries: the
 * face that gave it, or null. */
static AG_FACE *inner_pt(AG_FACE *f, int n, double *uv) {
  for (int i = 0; i < n && f; i++, f = f->next) {
    int on = 0;
    if (ag_face_inner_pt(f, &uv[0], &uv[1], SHO_INNER_GAP2, &on)) return f;
  }
  return nullptr;
}

/* The crossings of seg with face f; null when there are none or the
 * intersection set its status or flag (the face then contributes
 * nothing). */
static AG_TEFXD *face_ring(AG_TEDGE *seg, AG_FACE *f, double tol) {
  AG_TEFXD *ring = nullptr;
  int flag = 0, st = 0;
  ag_x_te_fac(seg, f, tol, &ring, &flag, &st);
  if (st || flag) ag_db_tefxd_ring(&ring);
  return ring;
}

/* Casts seg against every face: the crossings counted (-1 when a crossing
 * is ambiguous, *amb the face where it arose). */
/* The crossings of seg with the shell's faces but the one at its start P
 * on the face it leaves, from (the intersection finds that one on some
 * faces and not on others, a plane through P among them); -1 with *amb
 * the face of an ambiguous hit (on a side or an edge). */
static int count_crossings(AG_SHELL *sh, AG_TEDGE *seg, const double *P, AG_FACE *from, double tol,
                           AG_FACE **amb) {
  int c = 0;
  AG_FACE *f = sh->f;
  do {
    AG_TEFXD *ring = face_ring(seg, f, tol);
    if (ring) {
      AG_TEFXD *x = ring;
      do {
        if (f != from || ag_v_dist(x->P, P, 3) > 10 * tol) {
          AG_TEFXD_PT *p = x->pts;
          if (p && (p->side0 > 2 || p->side1 > 2 || p->bte)) {
            *amb = f;
            ag_db_tefxd_ring(&ring);
            return -1;
          }
          c++;
        }
        x = x->next;
      } while (x != ring);
    }
    ag_db_tefxd_ring(&ring);
    f = f->next;
  } while (f && f != sh->f);
  return c;
}

void ag_sh_set_outer(AG_SHELL *sh) {
  if (!sh) return;
  if (!sh->f) {
    sh->outer = 0;
    return;
  }
  if (ag_sh_naked_te(sh, 1)) {
    sh->outer = 0;
    return;
  }
  if (sh->outer != 0) return;
  if (!sh->box || !sh->box->min) ag_sh_box_faces(sh);
  if (!sh->box || !sh->box->min) return;
  AG_FACE *start = nearest_face(sh, sh->box->max);
  int n = face_count(sh);
  double L0 = 1.2 * ag_v_dist(sh->box->min, sh->box->max, 3);
  for (int retry = 0;; retry++) {
    double uv[2];
    AG_FACE *f = inner_pt(start, n + 1, uv);
    if (!f) return;
    double P[3], N[3], Q[3];
    if (ag_eval_srf_nrm_d1(uv[0], uv[1], f->srf, P, N) < 0) return;
    double L = f->flipnorm ? -L0 : L0;
    ag_v_add_s(P, L, N, Q, 3);
    AG_TEDGE *seg = seg_te(P, Q);
    if (!seg) return;
    AG_FACE *amb = nullptr;
    int c = count_crossings(sh, seg, P, f, SHO_X_TOL, &amb);
    ag_db_te(&seg);
    if (c >= 0) {
      // With the face the ray leaves counted once: an odd count means the
      // normals face out of the solid.
      sh->outer = (c + 1) % 2 == 1 ? 1 : -1;
      return;
    }
    if (retry >= SHO_RETRIES) {
      sh->outer = 2;
      return;
    }
    start = (amb == start) ? amb->next : amb;
  }
}

int ag_pt_in_sh(const double *P, AG_SHELL *sh, double tol) {
  if (!P || !sh || !sh->f) return 0;
  if (!sh->box || !sh->box->min) return 0;
  // A point on the shell may lie up to tol outside its box (a point of
  // a sphere's or a cylinder's extreme line, say).
  for (int i = 0; i < 3; i++)
    if (P[i] < sh->box->min[i] - tol || P[i] > sh->box->max[i] + tol) return 0;
  if (ag_sh_naked_te(sh, 1)) return 0;
  AG_FACE *start = nearest_face(sh, P);
  int n = face_count(sh);
  for (int retry = 0;; retry++) {
    double uv[2], Q[3];
    AG_FACE *f0 = inner_pt(start, n, uv);
    if (!f0 || ag_eval_srf_pt(uv[0], uv[1], f0->srf, Q) < 0) return 0;
    double d = ag_v_dist2(P, Q, 3);
    if (d < 1e-12) return -1;
    double limit = d + 2 * tol;
    AG_TEDGE *seg = seg_te(P, Q);
    if (!seg) return 0;
    int ans = 0, amb = 0;
    AG_FACE *ambf = nullptr, *f = sh->f;
    do {
      AG_TEFXD *ring = face_ring(seg, f, tol);
      if (ring) {
        AG_TEFXD *x = ring;
        do {
          double e = ag_v_dist2(P, x->P, 3);
          if (e < 1e-12) {
            ag_db_tefxd_ring(&ring);
            ag_db_te(&seg);
            return -1;
          }
          if (e < limit) {
            limit = e;
            int s = x->pts ? x->pts->side0 : 0;
            if (s < 0) ans = 1;
            else if (s == 1 || s == 2) ans = 0;
            else if (s > 2) amb = 1, ambf = f;
            /* Cut the segment back to end at the nearest crossing. */
            AG_TEDGE *cut = seg_te(P, x->P);
            if (cut) {
              ag_db_te(&seg);
              seg = cut;
            }
          }
          x = x->next;
        } while (!amb && x != ring);
      }
      ag_db_tefxd_ring(&ring);
      f = f->next;
    } while (!amb && f && f != sh->f);
    ag_db_te(&seg);
    if (!amb) {
      if (sh->outer < 0) ans = 1 - ans;
      return ans;
    }
    if (retry >= SHO_RETRIES) return 0;
    start = (ambf == start) ? ambf->next : ambf;
  }
}

int ag_sh_any_pt(AG_SHELL *sh, double *P) {
  if (!sh || !sh->f || !sh->f->ob || !sh->f->ob->te0) return 0;
  AG_TEDGE *te = sh->f->ob->te0;
  AG_CURVE *e = ag_te_edge(te);
  if (e && e->bs0) {
    double d[2];
    ag_bs_domain(e->bs0, d);
    return ag_eval_crv_pt(d[0], e, P) >= 0;
  }
  if (te->pedge && te->pedge->bs0 && sh->f->srf) {
    double d[2], w[3];
    ag_bs_domain(te->pedge->bs0, d);
    if (ag_eval_crv_pt(d[0], te->pedge, w) < 0) return 0;
    return ag_eval_srf_pt(w[0], w[1], sh->f->srf, P) >= 0;
  }
  return 0;
}

int ag_sh_nested(AG_SHELL *A, AG_SHELL *B, double tol) {
  if (!A || !B || !A->box || !B->box || !ag_box_overlap_tol(A->box, B->box, 0.0, 3)) return 0;
  double P[3];
  if (ag_sh_any_pt(A, P) && ag_pt_in_sh(P, B, tol) == 1) return 2;
  if (ag_sh_any_pt(B, P) && ag_pt_in_sh(P, A, tol) == 1) return 1;
  return 0;
}

AG_CRVS_LIST *ag_sh_naked_crvs(AG_SHELL *sh) {
  if (!sh || !sh->f) return nullptr;
  AG_CURVE *work = nullptr;
  AG_FACE *f = sh->f;
  do {
    AG_BOUNDARY *b0 = f->ob, *b = b0;
    while (b) {
      AG_TEDGE *t0 = b->te0, *te = t0;
      while (te) {
        if (te->edge && !te->twin) {
          if (te->revedge == 1) {
            ag_crv_reverse(te->edge);
            te->revedge = 0;
          }
          if (!work) {
            work = ag_bld_crv(3);
            if (!work) return nullptr;
            work->form = -1;
          }
          AG_SPLINE *s0 = te->edge->bs0, *s = s0;
          do {
            AG_SPLINE *c = ag_bs_copy(s, nullptr, nullptr);
            if (c) ag_crv_add_bs(work, c);
            s = s->next;
          } while (s && s != s0);
        }
        te = te->next;
        if (te == t0) break;
      }
      b = b->next;
      if (b == b0) break;
    }
    f = f->next;
  } while (f && f != sh->f);
  if (!work) return nullptr;
  work->form = -1;
  AG_CRVS_LIST *list = nullptr;
  ag_crv_split_runs(0.0, work, 1, &list);
  ag_db_crv(&work);
  return list;
}

int ag_bnd_te_at_pt(const double *P, AG_BOUNDARY *bnd, AG_TE_AT_PT *out, int *status) {
  out->te = nullptr;
  if (!bnd || !bnd->te0) return 0;
  AG_TEDGE *t0 = bnd->te0, *te = t0;
  do {
    AG_CURVE *e = ag_te_edge(te);
    if (e) {
      double t = 0;
      int flag = 0;
      if (ag_pt_on_crv_tol(P, e, 1e-6, &t, &flag)) {
        if (status && *status) return 0;
        int end = ag_crv_snap_t_end(e, &t);
        out->te = te;
        out->t = t;
        return end ? 2 : 1;
      }
      if (status && *status) return 0;
    }
    te = te->next;
  } while (te && te != t0);
  return 0;
}

int ag_face_te_at_pt(const double *P, AG_FACE *face, AG_TE_AT_PT *out, int *status) {
  out->te = nullptr;
  if (!face) return 0;
  AG_BOUNDARY *b0 = face->ob, *b = b0;
  while (b) {
    int r = ag_bnd_te_at_pt(P, b, out, status);
    if (r || (status && *status)) return r;
    b = b->next;
    if (b == b0) break;
  }
  return 0;
}

int ag_sh_remove_face(AG_SHELL *sh, AG_FACE *face) {
  if (!sh || !sh->f || !face) return 0;
  AG_FACE *f = sh->f;
  int found = 0;
  do {
    if (f == face) found = 1;
    f = f->next;
  } while (!found && f && f != sh->f);
  if (!found) return 0;
  if (face == sh->f) {
    if (face->next == face || !face->next) {
      sh->f = nullptr;
      face->owner = nullptr;
      return 0;
    }
    sh->f = face->next;
  }
  ag_face_gcon_reset(face, 0);
  AG_BOUNDARY *b0 = face->ob, *b = b0;
  while (b) {
    AG_TEDGE *t0 = b->te0, *te = t0;
    while (te) {
      AG_TEDGE *tw = te->twin;
      if (tw && ag_te_face(tw) != face) {
        te->twin = nullptr;
        tw->twin = nullptr;
        if (te->edge && !tw->edge) tw->edge = ag_crv_copy(te->edge, nullptr);
        else if (!te->edge && tw->edge) te->edge = ag_crv_copy(tw->edge, nullptr);
        if (tw->edge) tw->edge->owner = tw;
        if (te->edge) te->edge->owner = te;
      }
      te = te->next;
      if (te == t0) break;
    }
    b = b->next;
    if (b == b0) break;
  }
  face->prev->next = face->next;
  face->next->prev = face->prev;
  face->next = face->prev = face;
  face->owner = nullptr;
  ag_sh_box_faces(sh);
  if (sh->outer != 0) ag_sh_set_outer(sh);
  return 1;
}
