/* ag_face_reparam.cpp: surface and face domains set from control-polygon
 * lengths, so that a parameter step is about a step in space.  A face
 * takes its p-curves along with its surface through the same affine map
 * of (u, v). */
#include <math.h>

#include <algorithm>
#include <vector>

#include "ag_o_topo.h"

/* The longest polygon length of the net's lines from node0: rows along u
 * (along 0) or columns along v (along 1). */
static double longest_line(const AG_SURFACE *srf, int along) {
  const int d = std::min(srf->dim, 3);
  const int lines = along ? srf->nu + srf->mu : srf->nv + srf->mv;
  double L = 0.0;
  const AG_SNODE *start = srf->node0;
  for (int i = 0; start && i < lines; i++) {
    double len = 0.0;
    for (const AG_SNODE *x = start; x; x = along ? x->vnext : x->unext) {
      const AG_SNODE *y = along ? x->vnext : x->unext;
      if (y && x->Pw && y->Pw) len += ag_v_dist(x->Pw, y->Pw, d);
    }
    L = std::max(L, len);
    start = along ? start->unext : start->vnext;
  }
  return L;
}

int ag_srf_reparam_cp_len(AG_SURFACE *srf) {
  if (!srf || !srf->node0 || srf->dim < 1) return -1;
  const double Lu = longest_line(srf, 0), Lv = longest_line(srf, 1);
  if (!(Lu > 0.0) || !(Lv > 0.0)) return -1;
  if (ag_srf_reparam_u(srf, 0.0, Lu) != 1 || ag_srf_reparam_v(srf, 0.0, Lv) != 1) return -1;
  return 0;
}

/* The first and the last control point of a curve, or false. */
static bool end_points(const AG_CURVE *crv, const double **first, const double **last) {
  if (!crv || !crv->bs0 || !crv->bs0->node0 || !crv->bs0->prev) return false;
  const AG_CNODE *x = crv->bs0->prev->node0;
  if (!x) return false;
  while (x->next) x = x->next;
  *first = crv->bs0->node0->Pw;
  *last = x->Pw;
  return *first && *last;
}

int ag_face_reparam_cp_len(AG_FACE *face) {
  if (!face || !face->srf || !face->ob) return -1;
  // The singular sides of the first loop's edges, taken before the map.
  std::vector<int> codes;
  ag_ring_each(face->ob->te0, [&codes](AG_TEDGE *te) {
    codes.push_back(ag_q_te_sing(te, 0, nullptr));
    return 0;
  });
  double u0[2], v0[2], u1[2], v1[2];
  if (ag_srf_get_domain(face->srf, u0, v0) != 0) return -1;
  if (!(u0[1] > u0[0]) || !(v0[1] > v0[0])) return -1;
  if (ag_srf_reparam_cp_len(face->srf) != 0) return -1;
  if (ag_srf_get_domain(face->srf, u1, v1) != 0) return -1;
  const double su = (u1[1] - u1[0]) / (u0[1] - u0[0]), ou = u1[0] - u0[0] * su;
  const double sv = (v1[1] - v1[0]) / (v0[1] - v0[0]), ov = v1[0] - v0[0] * sv;
  double r0[3] = {su, 0, ou}, r1[3] = {0, sv, ov}, r2[3] = {0, 0, 1};
  double *rows[3] = {r0, r1, r2};
  size_t k = 0;
  int result = 0;
  ag_ring_each(face->ob, [&](AG_BOUNDARY *bnd) {
    ag_ring_each(bnd->te0, [&](AG_TEDGE *te) {
      if (te->pedge && ag_transform(te->pedge, rows) != 0) result = -1;
      const int code = k < codes.size() ? codes[k++] : 0;
      const double *a, *b;
      if (result == 0 && code >= 1 && code <= 4 && end_points(te->pedge, &a, &b)) {
        // A singular edge has no 3D curve to follow: its domain becomes
        // the stretch of the side it covers.
        const int c = code % 2 ? 0 : 1;
        ag_crv_reparam(te->pedge, std::min(a[c], b[c]), std::max(a[c], b[c]));
      }
      return 0;
    });
    ag_bnd_set_box(bnd);
    return 0;
  });
  return result;
}
