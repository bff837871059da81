/* ag_isect.cpp: the pair workers of the object/object intersection entry.
 * Each turns its inputs into what one intersection engine takes, runs it
 * with the kernel tolerances and hands back points and curves in one
 * form; the list workers gather the results of their members. */
#include <string.h>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_isect.h"
#include "ag/ag_sh_csec.h"
#include "ag/ag_tefx.h"
#include "ag/ag_xcc.h"
#include "ag/ag_xcs.h"
#include "ag/ag_ssx.h"
#include "ag/ag_xff.h"
#include "ag/ag_xres.h"

/* ------------------------------------------------------------------------
 * What every worker shares
 * ------------------------------------------------------------------------ */

/* The points and curves a worker is gathering. */
struct IsectGather {
  int n;           /* points stored */
  double *pts;     /* n x 3 doubles, null while none */
  AG_LIST *crvs;   /* owning list, null until the first curve */
  int failed;      /* an allocation failed on the way */
};

static double isect_tol_small() {
  double t = AG_TOL_SMALL;
  ag_tol_small(&t);
  return t;
}

static double isect_tol_dist() {
  double t = AG_TOL_DIST;
  ag_tol_dist(&t);
  return t;
}

/* Out-parameters tested, then cleared, then the inputs: 0 to go on, or
 * the worker's answer. */
static int isect_open(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs) {
  if (!npts || !pts || !crvs) return -1;
  *npts = 0;
  *pts = nullptr;
  *crvs = nullptr;
  if (!A || !B) return -2;
  return 0;
}

/* Takes curve into the gathered list (owned); deletes it when it cannot
 * be stored. */
static void isect_keep_crv(IsectGather *g, AG_OB *crv) {
  if (!crv) return;
  if (!g->crvs) g->crvs = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  if (!g->crvs || ag_list_add(g->crvs, crv, 1) != 0) {
    ag_ob_delete(&crv);
    g->failed = 1;
  }
}

/* The piece of c between t0 and t1 into the gathered curves. */
static void isect_keep_piece(IsectGather *g, AG_OB *c, double t0, double t1) {
  AG_CURVE *piece = nullptr;
  if (ag_trim_crv_t(c, nullptr, nullptr, t0, t1, &piece) == 0 && piece)
    isect_keep_crv(g, piece);
}

/* Takes a worker's curve result over: the members of a list are moved
 * into the gathered list, a single curve is added as it is. */
static void isect_take_crvs(IsectGather *g, AG_OB **crvs) {
  AG_OB *c = *crvs;
  *crvs = nullptr;
  if (!c) return;
  if (ag_type(c) != AG_ID_LIST) {
    isect_keep_crv(g, c);
    return;
  }
  AG_LIST *l = static_cast<AG_LIST *>(c);
  if (AG_LINK *k = l->link0) {
    do {
      AG_OB *m = k->ob;
      if (m && !k->flag) m = ag_ob_copy(m);
      k->ob = nullptr;
      k->flag = 0;
      isect_keep_crv(g, m);
      k = k->next;
    } while (k && k != l->link0);
  }
  ag_ob_delete(&c);
}

/* Appends m points (taken over) to the gathered ones. */
static void isect_take_pts(IsectGather *g, int m, double **newpts) {
  if (m <= 0 || !*newpts) {
    ag_mem_free(newpts);
    return;
  }
  if (!g->pts) {
    g->pts = *newpts;
    g->n = m;
    *newpts = nullptr;
    return;
  }
  if (ag_isect_alloc(g->n, &g->pts, m, newpts) == 0) {
    g->n += m;
  } else {
    ag_mem_free(newpts);
    g->failed = 1;
  }
}

/* Hands the gathered result to the caller: the points as they are; no
 * curve gives null, one curve the curve itself, more an AG_LIST joined in
 * place. */
static void isect_hand_back(IsectGather *g, int *npts, double **pts, AG_OB **crvs) {
  *npts = g->n;
  *pts = g->pts;
  g->n = 0;
  g->pts = nullptr;
  AG_LIST *l = g->crvs;
  g->crvs = nullptr;
  if (!l) return;
  if (l->length == 0) {
    ag_ob_delete_as(&l);
    return;
  }
  if (l->length == 1) {
    AG_LINK *k = l->link0;
    *crvs = k->ob;
    k->ob = nullptr;
    k->flag = 0;
    ag_ob_delete_as(&l);
    return;
  }
  AG_OB *h = l;
  ag_join_list(&h);
  *crvs = h;
}

/* Stores the point P (three doubles) at the end of the array g->pts that
 * was allocated for cap points. */
static void isect_store(IsectGather *g, int cap, const double *P) {
  if (g->n >= cap) return;
  memcpy(g->pts + 3 * g->n, P, 3 * sizeof(double));
  g->n++;
}

static int isect_room(IsectGather *g, int cap) {
  if (cap <= 0) return 0;
  g->pts = static_cast<double *>(ag_mem_alloc(sizeof(double) * 3 * static_cast<size_t>(cap)));
  return g->pts ? 0 : -1;
}

static void isect_drop(IsectGather *g) {
  ag_mem_free(&g->pts);
  g->n = 0;
  ag_ob_delete_as(&g->crvs);
}

/* ------------------------------------------------------------------------
 * Supporting services
 * ------------------------------------------------------------------------ */

int ag_isect_alloc(int n, double **pts, int m, double **newpts) {
  if (!pts || !newpts || n < 0 || m < 0) return -1;
  const size_t total = static_cast<size_t>(n) + static_cast<size_t>(m);
  double *all = nullptr;
  if (total > 0) {
    all = static_cast<double *>(ag_mem_alloc(sizeof(double) * 3 * total));
    if (!all) return -1;
    if (n > 0 && *pts) memcpy(all, *pts, sizeof(double) * 3 * static_cast<size_t>(n));
    if (m > 0 && *newpts)
      memcpy(all + 3 * static_cast<size_t>(n), *newpts, sizeof(double) * 3 * static_cast<size_t>(m));
  }
  ag_mem_free(pts);
  ag_mem_free(newpts);
  *pts = all;
  return 0;
}

int ag_isect_uniq_pts(int *count, double **pts) {
  if (!count || !pts) return -1;
  const int n = *count;
  if (n < 2 || !*pts) return -2;
  double *out = static_cast<double *>(ag_mem_alloc(sizeof(double) * 3 * static_cast<size_t>(n)));
  if (!out) return -3;
  const double tol = isect_tol_small();
  const double *P = *pts;
  int k = 0;
  for (int i = 0; i < n; i++) {
    int later = 0;
    for (int j = i + 1; j < n && !later; j++) later = ag_v_eq_tol(P + 3 * i, P + 3 * j, tol, 3);
    if (later) continue;
    memcpy(out + 3 * k, P + 3 * i, 3 * sizeof(double));
    k++;
  }
  ag_mem_free(pts);
  *pts = out;
  *count = k;
  return 0;
}

int ag_ob_to_srf(AG_OB *ob, AG_SURFACE **srf) {
  if (!srf) return -1;
  *srf = nullptr;
  if (!ob) return -2;
  AG_SURFACE *copy = nullptr;
  switch (ag_type(ob)) {
    case AG_ID_LIST:
    case AG_ID_SRFS_LIST:
    case AG_ID_SHELL:
    case AG_ID_PART:
    case AG_ID_ASSEMBLY: {
      AG_OB *first = ag_ob_get(ob, 0);
      if (first && first != ob) ag_ob_to_srf(first, &copy);
      // The inner conversion has checked its copy already.
      if (!copy) return -3;
      *srf = copy;
      return 0;
    }
    case AG_ID_SURFACE:
      copy = static_cast<AG_SURFACE *>(ag_ob_copy(ob));
      break;
    case AG_ID_FACE: {
      AG_FACE *f = static_cast<AG_FACE *>(ob);
      if (f->srf) copy = static_cast<AG_SURFACE *>(ag_ob_copy(f->srf));
      if (copy && f->flipnorm) ag_srf_transpose(copy);
      break;
    }
    default:
      break;
  }
  if (!copy) return -3;
  ag_box_update(copy);
  ag_box(copy);
  int rc = 0;
  if (ag_check_enabled()) {
    const int msg = ag_check(copy);
    if (msg == AG_CHECK_SRF_NOT_G1) {
      rc = 1;
    } else if (msg != 0) {
      ag_ob_delete_as(&copy);
      return AG_RES_CHECK_FAILED;
    }
  }
  *srf = copy;
  return rc;
}

/* ------------------------------------------------------------------------
 * Curve workers
 * ------------------------------------------------------------------------ */

/* The one curve of a curve-like object, with its box (the engines prune
 * by boxes); null when the object gives none. */
static AG_CURVE *isect_curve_of(AG_OB *ob) {
  AG_CURVE *c = nullptr;
  if (ag_ob_to_crv(ob, &c) != 0 || !c) {
    ag_ob_delete_as(&c);
    return nullptr;
  }
  ag_box(c);
  return c;
}

/* Rule of isolated points: stored unless a point is stored already and
 * this one lies within the small tolerance of the one stored last. */
static void isect_store_once(IsectGather *g, int cap, const double *P, double tol) {
  if (g->n > 0 && ag_v_eq_tol(g->pts + 3 * (g->n - 1), P, tol, 3)) return;
  isect_store(g, cap, P);
}

int ag_isect_crv_crv(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs) {
  if (int rc = isect_open(A, B, npts, pts, crvs)) return rc;
  AG_CURVE *cA = isect_curve_of(A);
  if (!cA) return -3;
  AG_CURVE *cB = isect_curve_of(B);
  if (!cB) {
    ag_ob_delete_as(&cA);
    return -4;
  }
  const double tol = isect_tol_small();
  AG_XCC_HEADER *h = ag_bld_xcch(cA, cB, 2.0 * tol, nullptr);
  int status = 0;
  if (h) ag_xcc_eps(h, &status);
  if (!h || status != 0 || !h->ccxd0) {
    ag_db_xcch(&h);
    ag_ob_delete_as(&cA);
    ag_ob_delete_as(&cB);
    return -5;
  }
  int cap = 0;
  AG_CCXD *first = h->ccxd0, *p = first;
  do {
    cap++;
    p = p->next;
  } while (p && p != first);
  IsectGather g = {0, nullptr, nullptr, 0};
  if (isect_room(&g, cap) != 0) {
    ag_db_xcch(&h);
    ag_ob_delete_as(&cA);
    ag_ob_delete_as(&cB);
    return -5;
  }
  p = first;
  do {
    if (p->next == p || p->to != 0) {
      isect_store_once(&g, cap, p->A, tol);
      p = p->next;
      continue;
    }
    // A stretch where the curves run together starts here.
    isect_store(&g, cap, p->A);
    const double s0 = p->s;
    AG_CCXD *q = p->next;
    while (q != first && q->from == 0 && q->to == 0) q = q->next;
    if (q == first) break;  // it runs to the last point: no curve
    isect_keep_piece(&g, cA, s0, q->s);
    isect_store_once(&g, cap, q->A, tol);
    p = q->next;
  } while (p && p != first);
  isect_hand_back(&g, npts, pts, crvs);
  ag_db_xcch(&h);
  ag_ob_delete_as(&cA);
  ag_ob_delete_as(&cB);
  return 0;
}

/* After-side code of a crossing above which the tedge runs on in the
 * face. */
#define ISECT_TE_RUNS_IN_FACE 2

int ag_isect_crv_face(AG_OB *crv, AG_OB *F, int *npts, double **pts, AG_OB **crvs) {
  if (int rc = isect_open(crv, F, npts, pts, crvs)) return rc;
  const double tol = isect_tol_dist();
  AG_CURVE *c = isect_curve_of(crv);
  if (!c) return -3;
  AG_TEDGE *te = ag_bld_te(nullptr, nullptr, nullptr, c, tol, 0, -1, 0, nullptr, tol, nullptr);
  if (!te) {
    ag_ob_delete_as(&c);
    return -3;
  }
  AG_FACE *fcopy = nullptr;
  if (ag_ob_to_face(F, &fcopy) != 0 || !fcopy) {
    ag_ob_delete_as(&fcopy);
    ag_ob_delete_as(&te);
    return -4;
  }
  // The engine works on the face itself; the copy proves the conversion
  // (and stands in for an object that is not a face).
  AG_FACE *face = ag_type(F) == AG_ID_FACE ? static_cast<AG_FACE *>(F) : fcopy;
  AG_TEFXD *ring = nullptr;
  int flag = 0, status = 0;
  ag_x_te_fac(te, face, tol, &ring, &flag, &status);
  int cap = 0;
  if (ring) {
    AG_TEFXD *x = ring;
    do {
      cap++;
      x = x->next;
    } while (x && x != ring);
  }
  IsectGather g = {0, nullptr, nullptr, 0};
  if (status != 0 || flag != 0 || !ring || isect_room(&g, cap) != 0) {
    ag_db_tefxd_ring(&ring);
    ag_ob_delete_as(&fcopy);
    ag_ob_delete_as(&te);
    return -5;
  }
  AG_TEFXD *x = ring;
  do {
    const AG_TEFXD_PT *xp = x->cur ? x->cur : x->pts;
    if (xp && xp->side1 > ISECT_TE_RUNS_IN_FACE) {
      const AG_TEFXD *nx = x->next ? x->next : ring;
      isect_keep_piece(&g, te, x->t, nx->t);
    }
    isect_store(&g, cap, x->P);
    x = x->next;
  } while (x && x != ring);
  isect_hand_back(&g, npts, pts, crvs);
  ag_db_tefxd_ring(&ring);
  ag_ob_delete_as(&fcopy);
  ag_ob_delete_as(&te);
  return 0;
}

int ag_isect_crv_srf(AG_OB *crv, AG_OB *S, int *npts, double **pts, AG_OB **crvs) {
  if (int rc = isect_open(crv, S, npts, pts, crvs)) return rc;
  AG_CURVE *c = isect_curve_of(crv);
  if (!c) return -3;
  AG_SURFACE *s = nullptr;
  if (ag_ob_to_srf(S, &s) != 0 || !s) {
    ag_ob_delete_as(&s);
    ag_ob_delete_as(&c);
    return -4;
  }
  AG_XCS_HEADER *h = ag_bld_xcsh(c, s, 2.0 * isect_tol_small(), nullptr);
  int status = 0;
  if (h) ag_x_cs_eps(h, &status);
  int cap = 0;
  if (h && h->csxd0) {
    AG_CSXD *p = h->csxd0;
    do {
      cap++;
      p = p->next;
    } while (p && p != h->csxd0);
  }
  IsectGather g = {0, nullptr, nullptr, 0};
  if (!h || status != 0 || !h->csxd0 || isect_room(&g, cap) != 0) {
    ag_db_xcsh(&h);
    ag_ob_delete_as(&s);
    ag_ob_delete_as(&c);
    return -5;
  }
  AG_CSXD *first = h->csxd0, *p = first;
  do {
    if (p->to == AG_CSX_WITHIN) {
      const AG_CSXD *np = p->next ? p->next : first;
      isect_keep_piece(&g, c, p->t, np->t);
    }
    isect_store(&g, cap, p->C);
    p = p->next;
  } while (p && p != first);
  isect_hand_back(&g, npts, pts, crvs);
  ag_db_xcsh(&h);
  ag_ob_delete_as(&s);
  ag_ob_delete_as(&c);
  return 0;
}

int ag_isect_crv_shell(AG_OB *crv, AG_OB *S, int *npts, double **pts, AG_OB **crvs) {
  if (int rc = isect_open(crv, S, npts, pts, crvs)) return rc;
  AG_SHELL *sh = nullptr;
  if (ag_ob_to_sh(S, &sh) != 0 || !sh) {
    ag_ob_delete_as(&sh);
    return -3;
  }
  IsectGather g = {0, nullptr, nullptr, 0};
  AG_OB *first = ag_ob_get(sh, 0);
  AG_OB *f = first;
  while (f) {
    int m = 0;
    double *mp = nullptr;
    AG_OB *mc = nullptr;
    if (ag_isect_crv_face(crv, f, &m, &mp, &mc) == 0) {
      isect_take_pts(&g, m, &mp);
      isect_take_crvs(&g, &mc);
    }
    ag_mem_free(&mp);
    ag_ob_delete(&mc);
    f = ag_ob_next(f);
    if (f == first) break;
  }
  if (g.n >= 2) ag_isect_uniq_pts(&g.n, &g.pts);
  const int found = g.n > 0 || (g.crvs && g.crvs->length > 0);
  isect_hand_back(&g, npts, pts, crvs);
  ag_ob_delete_as(&sh);
  return found ? 0 : -4;
}

/* ------------------------------------------------------------------------
 * List workers
 * ------------------------------------------------------------------------ */

/* The call made for one member m of the list; the other object is o. */
typedef int (*IsectMemberCall)(AG_OB *o, AG_OB *m, int *npts, double **pts, AG_OB **crvs);

static int isect_obs_om(AG_OB *o, AG_OB *m, int *n, double **p, AG_OB **c) {
  return ag_isect_obs(o, m, n, p, c);
}
static int isect_obs_mo(AG_OB *o, AG_OB *m, int *n, double **p, AG_OB **c) {
  return ag_isect_obs(m, o, n, p, c);
}
static int isect_crv_crv_om(AG_OB *o, AG_OB *m, int *n, double **p, AG_OB **c) {
  return ag_isect_crv_crv(o, m, n, p, c);
}
static int isect_crv_list_mo(AG_OB *o, AG_OB *m, int *n, double **p, AG_OB **c) {
  return ag_isect_crv_list(m, o, n, p, c);
}
static int isect_crv_shell_mo(AG_OB *o, AG_OB *m, int *n, double **p, AG_OB **c) {
  return ag_isect_crv_shell(m, o, n, p, c);
}
static int isect_crv_face_mo(AG_OB *o, AG_OB *m, int *n, double **p, AG_OB **c) {
  return ag_isect_crv_face(m, o, n, p, c);
}
static int isect_crv_srf_mo(AG_OB *o, AG_OB *m, int *n, double **p, AG_OB **c) {
  return ag_isect_crv_srf(m, o, n, p, c);
}

/* The common frame of the list workers: o against every member of L. */
static int isect_over_list(AG_OB *o, AG_OB *L, IsectMemberCall on_list,
                           IsectMemberCall on_crvs, int *npts, double **pts, AG_OB **crvs) {
  if (int rc = isect_open(o, L, npts, pts, crvs)) return rc;
  const int type = ag_type(L);
  if (type != AG_ID_LIST && type != AG_ID_CRVS_LIST) return -3;
  AG_LIST *list = type == AG_ID_LIST ? static_cast<AG_LIST *>(L) : nullptr;
  const int n = list ? list->length : static_cast<AG_CRVS_LIST *>(L)->n;
  // Pops start at the cursor; a list without one starts at its head.
  if (list && !list->link) list->link = list->link0;
  IsectGather g = {0, nullptr, nullptr, 0};
  int code = 0;
  for (int i = 0; i < n; i++) {
    AG_OB *m = list ? ag_list_pop(list) : ag_ob_get(L, i);
    int mn = 0;
    double *mp = nullptr;
    AG_OB *mc = nullptr;
    code = m ? (list ? on_list : on_crvs)(o, m, &mn, &mp, &mc) : -2;
    if (code == 0 && mn > 0 && mp) {
      isect_take_pts(&g, mn, &mp);
      isect_take_crvs(&g, &mc);
    }
    ag_mem_free(&mp);
    ag_ob_delete(&mc);
  }
  const int found = g.n > 0 || (g.crvs && g.crvs->length > 0);
  isect_hand_back(&g, npts, pts, crvs);
  if (found) return 0;
  return (n == 0 || code == 0) ? -6 : code;
}

int ag_isect_crv_list(AG_OB *crv, AG_OB *L, int *npts, double **pts, AG_OB **crvs) {
  return isect_over_list(crv, L, isect_obs_om, isect_crv_crv_om, npts, pts, crvs);
}

int ag_isect_list_list(AG_OB *L1, AG_OB *L2, int *npts, double **pts, AG_OB **crvs) {
  // The members of L1 go first, each against the whole of L2.
  return isect_over_list(L2, L1, isect_obs_mo, isect_crv_list_mo, npts, pts, crvs);
}

int ag_isect_list_shell(AG_OB *S, AG_OB *L, int *npts, double **pts, AG_OB **crvs) {
  return isect_over_list(S, L, isect_obs_om, isect_crv_shell_mo, npts, pts, crvs);
}

int ag_isect_list_face(AG_OB *F, AG_OB *L, int *npts, double **pts, AG_OB **crvs) {
  return isect_over_list(F, L, isect_obs_om, isect_crv_face_mo, npts, pts, crvs);
}

int ag_isect_list_srf(AG_OB *S, AG_OB *L, int *npts, double **pts, AG_OB **crvs) {
  return isect_over_list(S, L, isect_obs_om, isect_crv_srf_mo, npts, pts, crvs);
}

/* ------------------------------------------------------------------------
 * Surface/surface
 * ------------------------------------------------------------------------ */

static void isect_copy_crvl(IsectGather *g, AG_CRVS_LIST *l) {
  if (!l) return;
  for (int i = 0; i < l->n; i++) {
    AG_OB *m = ag_ob_get(l, i);
    if (m) isect_keep_crv(g, ag_ob_copy(m));
  }
}

int ag_isect_srf_srf(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs) {
  if (int rc = isect_open(A, B, npts, pts, crvs)) return rc;
  AG_SURFACE *sA = nullptr, *sB = nullptr;
  if (ag_ob_to_srf(A, &sA) != 0 || !sA) {
    ag_ob_delete_as(&sA);
    return -3;
  }
  if (ag_ob_to_srf(B, &sB) != 0 || !sB) {
    ag_ob_delete_as(&sA);
    ag_ob_delete_as(&sB);
    return -4;
  }
  AG_XSS_3D_HEADER *h = ag_bld_xss3dh(sA, sB, nullptr, nullptr, nullptr, isect_tol_dist());
  int status = 0;
  if (h) ag_x_surf_surf(h, 2.0 * isect_tol_small(), nullptr, 1, &status);
  if (!h || status != 0) {
    ag_db_xss3dh(&h);
    ag_ob_delete_as(&sA);
    ag_ob_delete_as(&sB);
    return -5;
  }
  IsectGather g = {0, nullptr, nullptr, 0};
  isect_copy_crvl(&g, h->x_crvs);
  isect_copy_crvl(&g, h->x_crvs_ov);
  const int cap = h->x_pts ? h->x_pts->n : 0;
  if (cap > 0 && isect_room(&g, cap) == 0) {
    const AG_CPOINT *cp = h->x_pts->cp1;
    for (int i = 0; i < cap && cp; i++, cp = cp->next) {
      double P[3] = {0.0, 0.0, 0.0};
      for (int k = 0; k < h->x_pts->dim && k < 3; k++) P[k] = cp->P[k];
      isect_store(&g, cap, P);
    }
  }
  const int found = g.n > 0 || (g.crvs && g.crvs->length > 0);
  if (g.failed && !found) isect_drop(&g);
  isect_hand_back(&g, npts, pts, crvs);
  ag_db_xss3dh(&h);
  ag_ob_delete_as(&sA);
  ag_ob_delete_as(&sB);
  return found ? 0 : -6;
}

/* ------------------------------------------------------------------------
 * Face and shell pairs: the 3D curves of the new tedges on A's side
 * ------------------------------------------------------------------------ */

/* Curves-only workers clear their one output first. */
static int isect_open_crvs(AG_OB *A, AG_OB *B, AG_OB **crvs) {
  if (!crvs) return -1;
  *crvs = nullptr;
  if (!A || !B) return -2;
  return 0;
}

/* A copy of te's 3D curve (its own or its twin's) into the gathered
 * curves. */
static void isect_keep_te_edge(IsectGather *g, AG_TEDGE *te) {
  AG_CURVE *e = te ? ag_te_edge(te) : nullptr;
  if (e) isect_keep_crv(g, ag_ob_copy(e));
}

/* The gathered curves handed back (points are never gathered here). */
static int isect_hand_back_crvs(IsectGather *g, AG_OB **crvs, int none) {
  const int found = g->crvs && g->crvs->length > 0;
  int n = 0;
  double *p = nullptr;
  isect_hand_back(g, &n, &p, crvs);
  ag_mem_free(&p);
  return found ? 0 : none;
}

int ag_isect_srf_face(AG_OB *A, AG_OB *B, AG_OB **crvs) {
  if (int rc = isect_open_crvs(A, B, crvs)) return rc;
  AG_FACE *fA = nullptr, *fB = nullptr;
  if (ag_ob_to_face(A, &fA) != 0 || !fA) {
    ag_ob_delete_as(&fA);
    return -3;
  }
  if (ag_ob_to_face(B, &fB) != 0 || !fB) {
    ag_ob_delete_as(&fA);
    ag_ob_delete_as(&fB);
    return -4;
  }
  AG_XFF_HEADER *h = ag_bld_xffh(fA, fB, nullptr, nullptr, isect_tol_dist());
  int status = 0;
  if (h) ag_x_face_face(h, &status);
  if (!h || status != 0 || !h->nteAdp) {
    ag_db_xffh(&h);
    ag_ob_delete_as(&fA);
    ag_ob_delete_as(&fB);
    return -5;
  }
  IsectGather g = {0, nullptr, nullptr, 0};
  AG_TEDL *d = h->nteAdp;
  do {
    for (AG_TEDGE *te = d->te; te; te = te->next == d->te ? nullptr : te->next)
      isect_keep_te_edge(&g, te);
    d = d->next;
  } while (d && d != h->nteAdp);
  const int rc = isect_hand_back_crvs(&g, crvs, -6);
  ag_db_xffh(&h);
  ag_ob_delete_as(&fA);
  ag_ob_delete_as(&fB);
  return rc;
}

int ag_isect_shell(AG_OB *A, AG_OB *B, AG_OB **crvs) {
  if (int rc = isect_open_crvs(A, B, crvs)) return rc;
  const double tol = isect_tol_dist();
  AG_SHELL *shA = nullptr, *shB = nullptr;
  if (ag_ob_to_sh(A, &shA) != 0 || !shA) {
    ag_ob_delete_as(&shA);
    return -3;
  }
  if (ag_ob_to_sh(B, &shB) != 0 || !shB) {
    ag_ob_delete_as(&shA);
    ag_ob_delete_as(&shB);
    return -4;
  }
  AG_MMBOX *ba = ag_box(shA), *bb = ag_box(shB);
  if (!ba || !bb || !ag_box_overlap_tol(ba, bb, tol, 3)) {
    ag_ob_delete_as(&shA);
    ag_ob_delete_as(&shB);
    return -5;
  }
  AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
  int code = 0, rc = -10;
  ag_sh_sh_segs(shA, shB, tol, &XA, &XB, &code);
  if (code == 0 && XA && XB) {
    IsectGather g = {0, nullptr, nullptr, 0};
    AG_FACE_TEDLS *f = XA;
    do {
      for (AG_TEDL_CHAIN *c = f->chains; c; c = c->next)
        for (AG_TEDL *e = c->first; e; e = e == c->last ? nullptr : e->next)
          isect_keep_te_edge(&g, e->te);
      f = f->next;
    } while (f && f != XA);
    rc = isect_hand_back_crvs(&g, crvs, -11);
  }
  ag_db_ffseg_list(&XA, 1);
  ag_db_ffseg_list(&XB, 1);
  ag_ob_delete_as(&shA);
  ag_ob_delete_as(&shB);
  return rc;
}
