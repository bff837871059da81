/* mass_fixtures.cpp: closed shells with exact measures for the area,
 * volume and centroid tests and the benchmark, built with the kernel's own
 * constructors. */
#include "mass_fixtures.h"

#include <math.h>

#include "ag/ag_entry.h"
#include "face_near_fixtures.h"
#include "srf_fixtures.h"
#include "analytic_fixtures.h"
#include "tess_fixtures.h"
#include "topo_fixtures.h"

AG_PART *MassPart(AG_SHELL *sh) { return sh ? ag_bld_part(nullptr, nullptr, nullptr, sh) : nullptr; }

/* Sets the face's flipnorm so that its normal at the middle of its
 * surface's domain points away from the interior point I. */
static void mass_orient(AG_FACE *f, const double *I) {
  if (!f) return;
  AG_SURFACE *s = f->srf;
  const double u = (*s->node0->u + *s->noden->u) / 2, v = (*s->node0->v + *s->noden->v) / 2;
  double P[3], N[3];
  ag_eval_srf_pt(u, v, s, P);
  ag_eval_srf_nrm(u, v, s, N);
  double D[3];
  ag_v_sub(P, I, D, 3);
  f->flipnorm = ag_v_dot(N, D, 3) < 0;
}

/* A face on the surface (taken over) with the loop of its whole domain. */
static AG_FACE *mass_srf_face(AG_SURFACE *srf) {
  AG_FACE *f = srf ? ag_face_from_srf(srf) : nullptr;
  if (!f && srf) ag_ob_delete_as(&srf);
  return f;
}

/* The planar disc about c of radius r in the plane z = c[2]. */
static AG_FACE *mass_disc(const double *c, double r) {
  const double N[3] = {0, 0, 1}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0};
  int st = 0;
  AG_CURVE *circle = ag_crv_circle_crn(c, r, N, 3, &st);
  AG_FACE *disc = circle ? ag_face_planar(&circle, c, N, X, Y) : nullptr;
  if (circle) ag_db_crv(&circle);
  return disc;
}

/* Loose faces (all present, or all freed) as one shell, each turned to
 * face away from the interior point I; no twins: the measures need
 * none. */
static AG_SHELL *mass_faces_shell(std::vector<AG_FACE *> faces, const double *I) {
  bool ok = true;
  for (AG_FACE *f : faces) ok = ok && f;
  if (!ok) {
    for (AG_FACE *f : faces)
      if (f) ag_db_face(&f);
    return nullptr;
  }
  const size_t n = faces.size();
  for (size_t i = 0; i < n; i++) {
    mass_orient(faces[i], I);
    faces[i]->next = faces[(i + 1) % n];
    faces[i]->prev = faces[(i + n - 1) % n];
  }
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 1, faces[0]);
  if (sh) ag_sh_box_faces(sh);
  return sh;
}

static AG_SHELL *mass_cylinder() {
  const double B[3] = {10, 20, 30}, T[3] = {10, 20, 32}, I[3] = {10, 20, 31};
  int st = 0;
  return mass_faces_shell({mass_srf_face(ag_srf_cylinder(B, T, 1.0, &st)), mass_disc(B, 1.0),
                           mass_disc(T, 1.0)},
                          I);
}

static AG_SHELL *mass_cone() {
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 3}, I[3] = {0, 0, 0.75};
  int st = 0;
  return mass_faces_shell({mass_srf_face(ag_srf_cone(B, T, 2.0, 0.0, &st)), mass_disc(B, 2.0)}, I);
}

/* The northern half of the sphere of radius 3 about the origin (the upper
 * u span of the test sphere) and the disc closing it at z = 0, facing
 * down. */
static AG_SHELL *mass_half_ball() {
  SrfPtr sphere = ReadSurface(SphereSpec(3.0));
  if (!sphere) return nullptr;
  const double lo[2] = {1.0, 0.0}, hi[2] = {2.0, 4.0}, O[3] = {0, 0, 0}, I[3] = {0, 0, 1};
  return mass_faces_shell({mass_srf_face(ag_srf_sub_uv(lo, hi, sphere.get())), mass_disc(O, 3.0)},
                          I);
}

static AG_SHELL *mass_plate() { return MassHoledPlate(10, 10, 1, 5, 5, 2); }
static AG_SHELL *mass_sphere() { return SphereShell(2.0); }
static AG_SHELL *mass_torus() { return TorusShell(5.0, 1.0); }
static AG_SHELL *mass_cube() { return CubeShell(); }

AG_SHELL *MassHoledPlate(double w, double h, double t, double cx, double cy, double r) {
  AG_FACE *face = NearHoledPlate(w, h, {{cx, cy, r}});
  if (!face) return nullptr;
  const double V[3] = {0, 0, t};
  AG_SHELL *sh = ag_face_extrude_sh(&face, V);
  if (!sh && face) ag_db_face(&face);
  if (!sh) return nullptr;
  // The plate's normal runs with the extrusion: the shell comes out
  // inside out.
  if (sh->outer < 0) {
    ag_sh_flip(sh);
    sh->outer = 1;
  }
  ag_sh_box_faces(sh);
  return sh;
}

AG_SHELL *MassInwardCube() {
  AG_SHELL *sh = CubeShell();
  if (!sh) return nullptr;
  // Turning every face over makes its surface face inward; the flag then
  // says the face normal is the reversed surface normal.
  AG_FACE *f = sh->f;
  do {
    f->flipnorm = 1;
    f = f->next;
  } while (f != sh->f);
  ag_sh_unflip_faces(sh);
  do {
    f->flipnorm = 1;
    f = f->next;
  } while (f != sh->f);
  return sh;
}

const std::vector<MassCase> &MassCases() {
  static const double pi = AG_PI;
  static const std::vector<MassCase> cases = {
      {"sphere_r2", mass_sphere, 1, 16 * pi, 32 * pi / 3, {0, 0, 0}, 4},
      {"torus_R5_r1", mass_torus, 1, 20 * pi * pi, 10 * pi * pi, {0, 0, 0}, 12},
      {"half_ball_r3", mass_half_ball, 1, 18 * pi + 9 * pi, 18 * pi, {0, 0, 9.0 / 8.0}, 6},
      {"cylinder_r1_h2_placed", mass_cylinder, 1, 6 * pi, 2 * pi, {10, 20, 31}, 2},
      {"cone_r2_h3", mass_cone, 1, 4 * pi + 2 * pi * sqrt(13.0), 4 * pi, {0, 0, 0.75}, 4},
      {"plate_10x10x1_hole_r2", mass_plate, 1, 240 - 4 * pi, 100 - 4 * pi, {5, 5, 0.5}, 10},
      {"unit_cube", mass_cube, 1, 6, 1, {0.5, 0.5, 0.5}, 1},
      {"unit_cube_inward_flipped", MassInwardCube, 1, 6, 1, {0.5, 0.5, 0.5}, 1},
  };
  return cases;
}
