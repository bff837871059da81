/* bool_fixtures.cpp: shapes and exact answers of the boolean hard cases,
 * and the checks of a result shell.  The shapes come from the kernel's
 * own constructors (boxes, capped cylinders and cones, the two-patch
 * sphere, the torus on its whole domain, an extruded bicubic face). */
#include "bool_fixtures.h"

#include <math.h>

#include "ag/ag_entry.h"
#include "ag/ag_mass.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_sh_segs.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo_ops.h"
#include "bez_patch.h"

const double kBoolAf = 1.2747353751982291;
const double kBoolLunes = 8 * M_PI - 16 * acos(0.25) + sqrt(15.0);

AG_SHELL *BoolBox(double x0, double y0, double z0, double x1, double y1, double z1) {
  const double c[3] = {x0, y0, z0}, E[3] = {x1 - x0, y1 - y0, z1 - z0};
  AG_SHELL *sh = nullptr;
  return ag_con_box_xyz(c, E, &sh) == 0 ? sh : nullptr;
}

static AG_SHELL *bool_as_shell(int rc, AG_OB *ob) {
  if (rc != 0 || !ob || ob->rec != AG_ID_SHELL) {
    ag_ob_delete(&ob);
    return nullptr;
  }
  return static_cast<AG_SHELL *>(ob);
}

AG_SHELL *BoolCylinder(const double *B, const double *T, double r) {
  AG_OB *ob = nullptr;
  const int rc = ag_con_cylinder(B, T, r, 1, &ob);
  return bool_as_shell(rc, ob);
}

AG_SHELL *BoolCone(const double *B, const double *T, double r) {
  AG_OB *ob = nullptr;
  const int rc = ag_con_cone(B, T, r, 0.0, 1, &ob);
  return bool_as_shell(rc, ob);
}

/* A closed shell of one face on the whole domain of srf (taken over). */
static AG_SHELL *bool_one_face(AG_SURFACE *srf) {
  if (!srf) return nullptr;
  AG_FACE *f = ag_face_from_srf(srf);
  if (!f) {
    ag_ob_delete_as(&srf);
    return nullptr;
  }
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 1, f);
  if (sh) ag_box_update(sh);
  return sh;
}

AG_SHELL *BoolSphere(const double *c, double r) {
  int status = 0;
  return bool_one_face(ag_srf_sphere(c, r, &status));
}

AG_SHELL *BoolTorus(double R, double r) {
  const double c[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
  AG_SURFACE *srf = nullptr;
  if (ag_con_torus(c, axis, R - r, r, &srf) != 0) return nullptr;
  return bool_one_face(srf);
}

AG_SHELL *BoolSlab(const double *d, double rise) {
  std::vector<double> cps;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
      cps.insert(cps.end(), {i / 3.0, j / 3.0, inner ? 1.0 + rise : 1.0});
    }
  AG_SURFACE *srf = MakeBezPatch(3, 3, 3, 0, cps);
  if (!srf) return nullptr;
  AG_FACE *f = ag_face_from_srf(srf);
  if (!f) {
    ag_ob_delete_as(&srf);
    return nullptr;
  }
  // The face is the slab's bottom: its normal points down, against the
  // extrusion, so that the shell faces outward.
  f->flipnorm = 1;
  const double up[3] = {0, 0, 0.5};
  AG_SHELL *sh = ag_face_extrude_sh(&f, up);
  if (f) ag_ob_delete_as(&f);
  if (sh && d) ag_translate(sh, d);
  return sh;
}

AG_FACE *BoolBoredSlabTop(double rise) {
  AG_SHELL *slab = BoolSlab(nullptr, rise);
  const double B[3] = {0.5, 0.5, -1}, T[3] = {0.5, 0.5, 4};
  AG_SHELL *cyl = BoolCylinder(B, T, 0.2);
  int status = 0;
  AG_SHELL *sh = slab && cyl ? ag_sh_bool_flip1(slab, cyl, 1e-6, &status) : nullptr;
  ag_ob_delete_as(&slab);
  ag_ob_delete_as(&cyl);
  if (!sh) return nullptr;
  AG_FACE *top = nullptr;
  double zmax = -1e300;
  AG_FACE *f = sh->f;
  do {
    double lo[3], hi[3];
    const bool holed = f->ob && f->ob->next != f->ob;
    if (holed && ag_box_get(f, lo, hi) == 0 && hi[2] > zmax) zmax = hi[2], top = f;
    f = f->next;
  } while (f && f != sh->f);
  AG_FACE *copy = top ? static_cast<AG_FACE *>(ag_ob_copy(top)) : nullptr;
  ag_ob_delete_as(&sh);
  return copy;
}

AG_SHELL *BoolScaled(AG_SHELL *sh, double s) {
  AG_OB *c = ag_ob_copy(sh);
  if (!c) return nullptr;
  const double o[3] = {0, 0, 0};
  ag_scale(c, o, s);
  return static_cast<AG_SHELL *>(c);
}

AG_SHELL *BoolFreeFormShell(AG_SHELL *sh) {
  if (sh)
    for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) f->srf->stype = 0;
  return sh;
}

double BoolNewEdgeLength(AG_SHELL *A, AG_SHELL *B, double tol) {
  AG_OB *a = ag_ob_copy(A), *b = ag_ob_copy(B);
  double length = -1;
  if (a && b) {
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    int status = 0;
    if (ag_sh_bool_segs(static_cast<AG_SHELL *>(a), static_cast<AG_SHELL *>(b), tol, &XA, &XB,
                        &status) == 0) {
      length = 0;
      for (AG_FACE_TEDLS *n = XA; n; n = n->next == XA ? nullptr : n->next)
        for (AG_TEDL_CHAIN *ch = n->chains; ch; ch = ch->next)
          for (AG_TEDL *e = ch->first; e; e = e == ch->last ? nullptr : e->next) {
            AG_CURVE *crv = ag_te_edge(e->te);
            int fails = 0;
            if (crv) length += ag_leng_crv_tol(crv, 1e-10, &fails);
          }
    }
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
  }
  ag_ob_delete(&a);
  ag_ob_delete(&b);
  return length;
}

namespace {

/* The parameters of a curve's knots, in order (its pieces' domains
 * joined). */
std::vector<double> BoolCurveKnots(AG_CURVE *c) {
  std::vector<double> out;
  AG_SPLINE *bs = c->bs0;
  if (bs) do {
      for (AG_CNODE *nd = bs->node0; nd; nd = nd == bs->noden ? nullptr : nd->next)
        if (out.empty() || *nd->t > out.back()) out.push_back(*nd->t);
      bs = bs->next;
    } while (bs && bs != c->bs0);
  return out;
}

}  // namespace

double BoolClosureFlux(AG_SHELL *sh, const double *Q) {
  // Samples of each span of a tedge's parameter curve.
  const int kSpanSamples = 16;
  double flux = 0.0;
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next)
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *t = b->te0; t; t = t->next == b->te0 ? nullptr : t->next) {
        AG_TEDGE *w = t->twin;
        // Each pair once: from the tedge that owns the 3D curve.
        if (!w || !t->edge || !t->pedge || !w->pedge || !w->owner || !w->owner->owner) continue;
        AG_FACE *g = w->owner->owner;
        const std::vector<double> knots = BoolCurveKnots(t->pedge);
        double a0[3] = {0, 0, 0}, D0[3] = {0, 0, 0}, sum = 0.0;
        bool ok = knots.size() >= 2, first = true;
        for (size_t i = 0; i + 1 < knots.size() && ok; i++)
          for (int k = first ? 0 : 1; k <= kSpanSamples && ok; k++) {
            first = false;
            const double s = knots[i] + (knots[i + 1] - knots[i]) * k / kSpanSamples;
            // The twin's parameter at the same 3D point.
            const double e = t->revedge == 1 ? -s : s, sw = w->revedge == 1 ? -e : e;
            double uv[3], uw[3], a[3], bp[3], D[3];
            ok = ag_eval_crv_pt(s, t->pedge, uv) >= 0 && ag_eval_crv_pt(sw, w->pedge, uw) >= 0 &&
                 ag_eval_srf_pt(uv[0], uv[1], f->srf, a) >= 0 &&
                 ag_eval_srf_pt(uw[0], uw[1], g->srf, bp) >= 0;
            if (!ok) break;
            ag_v_sub(bp, a, D, 3);
            if (i || k) {
              // The ruled strip Y = a + r (b - a), r in [0, 1], over this
              // step: the integral of (Y - Q) . (Y_r x Y_s), at the step's
              // middle.
              double am[3], Dm[3], da[3], dD[3], c1[3], c2[3];
              for (int j = 0; j < 3; j++) {
                am[j] = 0.5 * (a[j] + a0[j]) - Q[j];
                Dm[j] = 0.5 * (D[j] + D0[j]);
                da[j] = a[j] - a0[j];
                dD[j] = D[j] - D0[j];
              }
              ag_v_cross(Dm, da, c1);
              ag_v_cross(Dm, dD, c2);
              sum += ag_v_dot(am, c1, 3) + 0.5 * ag_v_dot(am, c2, 3);
            }
            ag_v_copy(a, a0, 3);
            ag_v_copy(D, D0, 3);
          }
        // The strip faces the way its tedge's face does.
        if (ok) flux += (f->flipnorm ? -1.0 : 1.0) * sum / 3.0;
      }
  return flux;
}

BoolMeasure BoolMeasureShell(AG_SHELL *sh, double accuracy, double area_rel) {
  BoolMeasure m;
  if (!sh) return m;
  AG_OB *copy = ag_ob_copy(sh);
  if (!copy) return m;
  AG_PART *part = ag_bld_part(nullptr, nullptr, nullptr, static_cast<AG_SHELL *>(copy));
  double c[3], ce = 0;
  if (part && ag_volume_centroid(part, accuracy, c, &m.volume, &ce, &m.volume_err) == 2)
    m.volume = -1;
  else if (part && part->oshell->box) {
    // About the centre of the shell's box, as the measure: the volume of
    // the solid the faces bound, closed across the gaps between twins.
    double Q[3];
    for (int k = 0; k < 3; k++) Q[k] = 0.5 * (part->oshell->box->min[k] + part->oshell->box->max[k]);
    m.volume += BoolClosureFlux(part->oshell, Q);
  }
  if (area_rel < 0) {
    // The volume alone.
    if (part) ag_ob_delete_as(&part);
    else ag_ob_delete(&copy);
    return m;
  }
  // An absolute tolerance from the box's surface: faces of zero area (in
  // the fan of a trimmed plane) converge at once.
  double lo[3], hi[3], abs_tol = 0.0;
  if (ag_box_get(sh, lo, hi) == 0) {
    const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    abs_tol = area_rel * 2 * (dx * dy + dy * dz + dz * dx);
  }
  if (ag_sh_area(sh, abs_tol, area_rel, &m.area, &m.area_err) == 2) m.area = -1;
  if (part) ag_ob_delete_as(&part);
  else ag_ob_delete(&copy);
  return m;
}

BoolMeasure BoolMeasurePrecise(AG_SHELL *sh, double rel) {
  BoolMeasure m;
  if (!sh) return m;
  AG_OB *copy = ag_ob_copy(sh);
  AG_PART *part = copy ? ag_bld_part(nullptr, nullptr, nullptr, static_cast<AG_SHELL *>(copy)) : nullptr;
  if (!part) {
    ag_ob_delete(&copy);
    return m;
  }
  AG_SHELL *in = part->oshell;
  if (!in->box || in->box->min[0] > in->box->max[0]) ag_sh_box_faces(in);
  double Q[3], D = 0, Vbox = 1, Abox = 0;
  if (in->box && in->box->min[0] <= in->box->max[0]) {
    const double *lo = in->box->min, *hi = in->box->max;
    for (int k = 0; k < 3; k++) {
      Q[k] = 0.5 * (lo[k] + hi[k]);
      D += hi[k] - lo[k];
      Vbox *= hi[k] - lo[k];
    }
    Abox = 2 * ((hi[0] - lo[0]) * (hi[1] - lo[1]) + (hi[1] - lo[1]) * (hi[2] - lo[2]) +
                (hi[2] - lo[2]) * (hi[0] - lo[0]));
  }
  // A first estimate to a thousandth, then the measure with tolerances
  // taken from it: the moments loose, the volume integral to rel of the
  // estimate, absolute and relative alike (a piece of the sum meets
  // either its share of the first or rel of itself).
  double I[AG_MASS_VOL_COMP], E[AG_MASS_VOL_COMP], at[AG_MASS_VOL_COMP], rt[AG_MASS_VOL_COMP];
  for (int pass = 0; pass < 2 && D > 0; pass++) {
    const double r = pass ? rel : 1e-3, V = pass ? fabs(I[3]) / 3 : Vbox;
    for (int k = 0; k < 3; k++) {
      at[k] = r * V * D;
      rt[k] = r;
    }
    at[3] = 3 * r * V;
    rt[3] = r;
    if (ag_sh_vol_integ(part, Q, at, rt, I, E) == 2 || !(fabs(I[3]) > 0)) break;
    if (pass) {
      m.volume = I[3] / 3 + BoolClosureFlux(in, Q);
      m.volume_err = E[3] / 3;
    }
  }
  ag_ob_delete_as(&part);
  // The area likewise.
  double A = 0, Ae = 0;
  if (Abox > 0 && ag_sh_area(sh, 1e-3 * Abox, 1e-3, &A, &Ae) != 2 && A > 0 &&
      ag_sh_area(sh, rel * A, rel, &m.area, &m.area_err) == 2)
    m.area = -1;
  return m;
}

namespace {

const double pi = M_PI, r2 = sqrt(2.0), r5 = sqrt(5.0);

BoolExpect Sh(double v, double a, int genus = 0, int pieces = 1, int pinched = 0) {
  return {kBoolShell, v, a, genus, pieces, pinched};
}
const BoolExpect kEmpty = {kBoolEmpty, 0, 0, 0, 0, 0};
const BoolExpect kSameA = {kBoolSameA, 0, 0, 0, 1, 0};

const double kOrigin[3] = {0, 0, 0};

AG_SHELL *box02() { return BoolBox(0, 0, 0, 2, 2, 2); }
AG_SHELL *box13() { return BoolBox(1, 1, 1, 3, 3, 3); }
AG_SHELL *unit() { return BoolBox(0, 0, 0, 1, 1, 1); }
AG_SHELL *shifted_half() { return BoolBox(0.5, 0, 0, 1.5, 1, 1); }
AG_SHELL *shifted_half_1e7() { return BoolBox(0.5, 1e-7, 0, 1.5, 1 + 1e-7, 1); }
AG_SHELL *touching() { return BoolBox(1, 0.5, 0, 2, 1.5, 1); }
AG_SHELL *sliver() { return BoolBox(1 - 1e-4, 0, 0, 2 - 1e-4, 1, 1); }
AG_SHELL *turned() {
  AG_SHELL *sh = unit();
  const double z[3] = {0, 0, 1};
  if (sh) ag_rotate(sh, kOrigin, z, 45.0);
  return sh;
}
AG_SHELL *box10() { return BoolBox(0, 0, 0, 10, 10, 10); }
AG_SHELL *hole_cyl() {
  const double B[3] = {5, 5, -1}, T[3] = {5, 5, 11};
  return BoolCylinder(B, T, 3.0);
}
AG_SHELL *tan_box() { return BoolBox(0, -2, 0, 4, 2, 3); }
AG_SHELL *tan_cyl() {
  const double B[3] = {1, 0, 1}, T[3] = {5, 0, 1};
  return BoolCylinder(B, T, 1.0);
}
AG_SHELL *cyl_x() {
  const double B[3] = {-2, 0, 0}, T[3] = {2, 0, 0};
  return BoolCylinder(B, T, 1.0);
}
AG_SHELL *cyl_y() {
  const double B[3] = {0, -2, 0}, T[3] = {0, 2, 0};
  return BoolCylinder(B, T, 1.0);
}
/* The equal cylinders each turned by deg about its own axis: their seams
 * move off the touching points (0, 0, +-1) (30 degrees), cyl_y's onto
 * (0, 0, -1) (90 degrees), cyl_x's onto it (180 degrees). */
AG_SHELL *cyl_turned(AG_SHELL *sh, int axis, double deg) {
  double a[3] = {0, 0, 0};
  a[axis] = 1;
  if (sh) ag_rotate(sh, kOrigin, a, deg);
  return sh;
}
AG_SHELL *cyl_x30() { return cyl_turned(cyl_x(), 0, 30.0); }
AG_SHELL *cyl_y30() { return cyl_turned(cyl_y(), 1, 30.0); }
AG_SHELL *cyl_x90() { return cyl_turned(cyl_x(), 0, 90.0); }
AG_SHELL *cyl_y90() { return cyl_turned(cyl_y(), 1, 90.0); }
AG_SHELL *cyl_x180() { return cyl_turned(cyl_x(), 0, 180.0); }
AG_SHELL *cyl_y180() { return cyl_turned(cyl_y(), 1, 180.0); }
AG_SHELL *sph0() { return BoolSphere(kOrigin, 1.0); }
AG_SHELL *sph1() {
  const double c[3] = {1, 0, 0};
  return BoolSphere(c, 1.0);
}
AG_SHELL *sph4() { return BoolSphere(kOrigin, 4.0); }
AG_SHELL *sph_seam() { return ag_sh_conic(nullptr, 0.0); }
AG_SHELL *seam_box() { return BoolBox(-2, 1, -2, 2, 2, 2); }
/* The unit sphere's poles (+-1, 0, 0) and its seam meridian (through
 * (0, 0, 1)) lie in the box's face y = 0. */
AG_SHELL *pole_box() { return BoolBox(-2, 0, -2, 2, 2, 2); }
AG_SHELL *cube_c() { return BoolBox(-1, -1, -1, 1, 1, 1); }
AG_SHELL *cube_c_turned() {
  AG_SHELL *sh = cube_c();
  const double z[3] = {0, 0, 1};
  if (sh) ag_rotate(sh, kOrigin, z, 45.0);
  return sh;
}
AG_SHELL *cone() {
  const double B[3] = {0, 0, 0}, T[3] = {0, 0, 2};
  return BoolCone(B, T, 1.0);
}
AG_SHELL *apex_box() { return BoolBox(0, -2, -1, 2, 2, 3); }
AG_SHELL *cone_cyl() {
  const double B[3] = {0, 0, -1}, T[3] = {0, 0, 3};
  return BoolCylinder(B, T, 0.5);
}
AG_SHELL *torus() { return BoolTorus(2.0, 0.5); }
AG_SHELL *eq_box() { return BoolBox(-3, -3, 0, 3, 3, 1); }
AG_SHELL *bitan_box() {
  AG_SHELL *sh = BoolBox(-3, -3, 0, 3, 3, 3);
  const double y[3] = {0, 1, 0};
  if (sh) ag_rotate(sh, kOrigin, y, asin(0.25) * 180.0 / pi);
  return sh;
}
AG_SHELL *slab() { return BoolSlab(nullptr); }
AG_SHELL *cut_box() { return BoolBox(0, -1, -1, 0.5, 2, 3); }
AG_SHELL *slab_up25() {
  const double d[3] = {0, 0, 0.25};
  return BoolSlab(d);
}
AG_SHELL *slab_moved() {
  const double d[3] = {0.5, 0.5, 0};
  return BoolSlab(d);
}
AG_SHELL *slab_up5() {
  const double d[3] = {0, 0, 0.5};
  return BoolSlab(d);
}

}  // namespace

const std::vector<BoolCase> &BoolCases() {
  // The crossing slabs share [0.5, 1]^2, where the bottoms differ by
  // 27/80 (2x + 2y - 3)(8xy - 6x - 6y + 3); its integral of |.| is 63/1600
  // and the common volume I = 1/8 - 63/1600.  Each slab's faces inside the
  // other: its bicubic face over the quarter (area Af / 4, the two
  // triangles of its bottom and top) and two side pieces of 1/4 - 1.35/12.
  // A less B leaves the sliver of A under B's bottom where that lies
  // higher; it meets the rest of A only at (0.5, 1, 1) and (1, 0.5, 1),
  // so the difference is two pieces meeting at two points.
  const double Af = kBoolAf, S = kBoolLunes, I = 137.0 / 1600, Ain = Af / 4 + 0.275;
  static const std::vector<BoolCase> cases = {
      {"overlapping boxes", box02, box13, Sh(15, 42), Sh(1, 6), Sh(7, 24), 0, 0, nullptr},
      {"coincident faces", unit, shifted_half, Sh(1.5, 8), Sh(0.5, 4), Sh(0.5, 4), 0, 1, nullptr},
      {"touching faces", unit, touching, Sh(2, 11), kEmpty, Sh(1, 6), 0, 0, nullptr},
      {"identical copy", unit, unit, kSameA, kSameA, kEmpty, 0, 0, nullptr},
      {"sliver", unit, sliver, Sh(2 - 1e-4, 10 - 4e-4), Sh(1e-4, 2 + 4e-4),
       Sh(1 - 1e-4, 6 - 4e-4), 0, 0, nullptr},
      {"below tolerance", unit, shifted_half_1e7, Sh(1.5, 8), Sh(0.5, 4), Sh(0.5, 4), 0, 0, nullptr},
      {"turned copy", unit, turned, Sh(3 - r2, 14 - 4 * r2), Sh(r2 - 1, 4 * r2 - 2),
       Sh(2 - r2, 8 - 2 * r2), 0, 0, nullptr},
      {"through hole", box10, hole_cyl, Sh(1000 + 18 * pi, 600 + 12 * pi), Sh(90 * pi, 78 * pi),
       Sh(1000 - 90 * pi, 600 + 42 * pi, 1), 0, 0, nullptr},
      {"tangent cylinder", tan_box, tan_cyl, Sh(48 + pi, 80 + 2 * pi), Sh(3 * pi, 8 * pi),
       Sh(48 - 3 * pi, 80 + 6 * pi, 0, 1, 1), 0, 0, nullptr},
      {"equal perpendicular cylinders", cyl_x, cyl_y, Sh(8 * pi - 16.0 / 3, 20 * pi - 16),
       Sh(16.0 / 3, 16), Sh(4 * pi - 16.0 / 3, 10 * pi, 0, 2, 1), 0, 1, nullptr},
      {"spheres", sph0, sph1, Sh(9 * pi / 4, 6 * pi), Sh(5 * pi / 12, 2 * pi),
       Sh(11 * pi / 12, 4 * pi), 0, 1, nullptr},
      {"sphere at a corner", box10, sph4, Sh(1000 + 224 * pi / 3, 600 + 44 * pi),
       Sh(32 * pi / 3, 20 * pi), Sh(1000 - 32 * pi / 3, 600 - 4 * pi), 0, 0, nullptr},
      {"sphere on its seam", sph_seam, seam_box, Sh(16 + pi * (5 + 4 * r2) / 3, 48 + pi * (3 + 2 * r2)),
       Sh(pi * (4 * r2 - 5) / 3, pi * (5 - 2 * r2)), Sh(pi * (5 + 4 * r2) / 3, pi * (5 + 2 * r2)),
       0, 0, nullptr},
      {"cone apex on a face", cone, apex_box, Sh(32 + pi / 3, 62 + pi * (1 + r5) / 2),
       Sh(pi / 3, 2 + pi * (1 + r5) / 2), Sh(pi / 3, 2 + pi * (1 + r5) / 2), 1, 0, nullptr},
      {"cone in cylinder", cone, cone_cyl, Sh(4 * pi / 3, pi * (17 + 3 * r5) / 4),
       Sh(pi / 3, pi * (5 + r5) / 4), Sh(pi / 3, pi * (7 + 3 * r5) / 4, 1), 0, 0, nullptr},
      {"torus on its equator", torus, eq_box, Sh(36 + pi * pi / 2, 96 - 4 * pi + 2 * pi * pi),
       Sh(pi * pi / 2, 2 * pi * pi + 4 * pi, 1), Sh(pi * pi / 2, 2 * pi * pi + 4 * pi, 1), 0, 0, nullptr},
      {"torus on a bitangent plane", torus, bitan_box, Sh(108 + pi * pi / 2, 144 + 2 * pi * pi - S),
       Sh(pi * pi / 2, 2 * pi * pi + S, 0, 1, 1), Sh(pi * pi / 2, 2 * pi * pi + S, 0, 1, 1), 1, 0, nullptr},
      {"freeform cut", slab, cut_box, Sh(6.25, 31.5 + Af), Sh(0.25, 1.5 + Af), Sh(0.25, 1.5 + Af),
       1, 0, nullptr},
      {"freeform overlap", slab, slab_up25, Sh(0.75, 2 * Af + 3), Sh(0.25, 2 * Af + 1),
       Sh(0.25, 2 * Af + 1), 1, 0, nullptr},
      {"freeform crossing", slab, slab_moved, Sh(1 - I, 2 * (2 * Af + 2) - 2 * Ain), Sh(I, 2 * Ain),
       Sh(0.5 - I, 2 * Af + 2, 0, 2, 1), 1, 0, nullptr},
      {"freeform touching", slab, slab_up5, Sh(1, 2 * Af + 4), kEmpty, Sh(0.5, 2 * Af + 2), 1, 0, nullptr},
      // The boolean entries' own rows.
      {"sphere on its seam with poles", sph0, pole_box, Sh(32 + 2 * pi / 3, 64 + pi),
       Sh(2 * pi / 3, 3 * pi), Sh(2 * pi / 3, 3 * pi), 0, 0, nullptr},
      {"cube turned about its centre", cube_c, cube_c_turned, Sh(32 - 16 * r2, 96 - 48 * r2),
       Sh(16 * (r2 - 1), 48 * (r2 - 1)), Sh(24 - 16 * r2, 40 - 16 * r2, 0, 4), 0, 0, nullptr},
      // The equal cylinders with their seams elsewhere.
      {"equal cylinders turned 30 degrees", cyl_x30, cyl_y30, Sh(8 * pi - 16.0 / 3, 20 * pi - 16),
       Sh(16.0 / 3, 16), Sh(4 * pi - 16.0 / 3, 10 * pi, 0, 2, 1), 0, 1, nullptr},
      {"equal cylinders turned 90 degrees", cyl_x90, cyl_y90, Sh(8 * pi - 16.0 / 3, 20 * pi - 16),
       Sh(16.0 / 3, 16), Sh(4 * pi - 16.0 / 3, 10 * pi, 0, 2, 1), 0, 0, nullptr},
      {"equal cylinders turned 180 degrees", cyl_x180, cyl_y180, Sh(8 * pi - 16.0 / 3, 20 * pi - 16),
       Sh(16.0 / 3, 16), Sh(4 * pi - 16.0 / 3, 10 * pi, 0, 2, 1), 0, 0, nullptr},
  };
  return cases;
}
