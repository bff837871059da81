/* face_near_fixtures.cpp: the plate with circular holes and the surface
 * face with (u, v) circle holes of face_near_fixtures.h. */
#include "face_near_fixtures.h"

#include "ag/ag_face_edit.h"

AG_FACE *NearHoledPlate(double w, double h, const std::vector<NearHole> &holes) {
  const double C[4][3] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
  AG_CURVE *poly = ag_bld_crv(3);
  if (!poly) return nullptr;
  for (int i = 0; i < 4; i++) {
    AG_CURVE *leg = ag_line_crv(C[i], C[(i + 1) % 4], 3);
    if (!leg) return nullptr;
    ag_crv_add_bs(poly, ag_bs_copy(leg->bs0, nullptr, nullptr));
    ag_db_crv(&leg);
  }
  ag_crv_set_form(poly);
  const double O[3] = {0, 0, 0}, N[3] = {0, 0, 1}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  AG_FACE *face = ag_face_planar(&poly, O, N, X, Y);
  if (!face) {
    ag_db_crv(&poly);
    return nullptr;
  }
  for (const NearHole &k : holes) {
    const double c[3] = {k.cx, k.cy, 0};
    int st = 0;
    AG_CURVE *circle = ag_crv_circle_crn(c, k.r, N, 3, &st);
    int r = circle ? ag_face_trim_crv(circle, face, 1e-6, 1e-6, &st) : 1;
    if (r == 2) {
      ag_crv_reverse(circle);
      r = ag_face_trim_crv(circle, face, 1e-6, 1e-6, &st);
    }
    if (circle) ag_db_crv(&circle);
    if (r != 0 || st) {
      ag_db_face(&face);
      return nullptr;
    }
  }
  return face;
}

/* A loop of one tedge per 2D curve (taken over), no 3D edges, not yet
 * monotone. */
static AG_BOUNDARY *near_uv_loop(const std::vector<AG_CURVE *> &pcs, int btype) {
  AG_TEDGE *first = nullptr;
  for (AG_CURVE *c : pcs) {
    ag_box_update(c);  // the loop box is the union of these
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, nullptr, 0, -1, -1, 0, c, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *b = ag_bld_bnd(nullptr, nullptr, nullptr, btype, first);
  if (b) ag_bnd_set_box(b);
  return b;
}

AG_FACE *NearUvLoopFace(AG_SURFACE *srf, const std::vector<std::array<double, 2>> &outer,
                        const std::vector<NearHole> &holes) {
  if (!srf || outer.size() < 3) return nullptr;
  std::vector<AG_CURVE *> sides;
  for (size_t i = 0; i < outer.size(); i++)
    sides.push_back(ag_line_crv(outer[i].data(), outer[(i + 1) % outer.size()].data(), 2));
  AG_BOUNDARY *head = near_uv_loop(sides, 0);
  for (const NearHole &k : holes) {
    const double c[2] = {k.cx, k.cy};
    int st = 0;
    AG_CURVE *circle = ag_crv_circle_crn(c, k.r, nullptr, 2, &st);  // clockwise: a hole
    AG_BOUNDARY *b = near_uv_loop({circle}, 1);
    b->next = head;
    b->prev = head->prev;
    head->prev->next = b;
    head->prev = b;
  }
  AG_FACE *face = ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, head);
  /* The ray test takes every p-curve piece as monotone in u. */
  int st = 0;
  if (face) ag_face_make_mono(face, &st);
  if (st) ag_db_face(&face);
  return face;
}

AG_FACE *NearUvHoledFace(AG_SURFACE *srf, const std::vector<NearHole> &holes) {
  double ud[2], vd[2];
  if (!srf || ag_srf_get_domain(srf, ud, vd) != 0) return nullptr;
  return NearUvLoopFace(srf, {{ud[0], vd[0]}, {ud[1], vd[0]}, {ud[1], vd[1]}, {ud[0], vd[1]}},
                        holes);
}
