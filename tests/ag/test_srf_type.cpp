// Tests of analytic surface recognition and its cached records, and of
// iso-parameter and side curves, on exact rational nets (quarter circles
// with weights 1, sqrt(2)/2, 1) built in analytic_fixtures.
#include <gtest/gtest.h>
#include <math.h>

#include <vector>

#include "../af/af_malloc_fail.h"
#include "analytic_fixtures.h"
#include "spline_fixtures.h"

namespace {

// ag_db_bs wants the address of the pointer, so the deleter hands it its own by-value parameter;
// the unique_ptr's copy is not touched.
struct BsDel {
  void operator()(AG_SPLINE *b) const { ag_db_bs(&b); }
};
typedef std::unique_ptr<AG_SPLINE, BsDel> BsPtr;

void ExpectVec(const double *a, double x, double y, double z, double tol = 1e-12) {
  EXPECT_NEAR(a[0], x, tol);
  EXPECT_NEAR(a[1], y, tol);
  EXPECT_NEAR(a[2], z, tol);
}

// The point comes back through P; the return value is a constant 0 and carries no error.
double SrfPt(AG_SURFACE *s, double u, double v, double *P) {
  ag_eval_srf_pt(u, v, s, P);
  return 0;
}

/* The largest distance between the spline and S(u0, v) (dir 0) or S(u,
 * v0) over 200 samples of the spline's domain. */
double IsoError(AG_SURFACE *s, AG_SPLINE *bs, int dir, double t) {
  // The spline's own parameter is fed to the surface unchanged, so a curve of the right shape but
  // with a shifted or reversed parameter also shows up as an error.
  const double a = *bs->node0->t, b = *bs->noden->t;
  double worst = 0;
  for (int k = 0; k <= 200; k++) {
    const double x = a + (b - a) * k / 200.0;
    double P[3], Q[3];
    ag_eval_crv_pt(x, bs, P);
    if (dir == 0)
      SrfPt(s, t, x, Q);
    else
      SrfPt(s, x, t, Q);
    worst = fmax(worst, ag_v_dist(P, Q, 3));
  }
  return worst;
}

}  // namespace

/* ------------------------------------------------------------------------
 * Recognition
 * ------------------------------------------------------------------------ */

TEST(SrfType, CylinderOfFourSpansIsRecognisedFiveIsNot) {
  SrfPtr four = ReadSurface(CylinderSpec(2.0, 3.0, 4));
  ASSERT_TRUE(four);
  EXPECT_EQ(ag_srf_type(four.get()), AG_SRF_CYLINDER);
  // The record stays attached to the surface and goes with it, so the test reads it without
  // freeing it.
  auto *cyl = (AG_CYL_DATA *)ag_srf_type_data(four.get(), nullptr);
  ASSERT_TRUE(cyl);
  EXPECT_EQ(cyl->ruling, 2);
  EXPECT_EQ(cyl->nspans, 4);
  EXPECT_EQ(cyl->sense, 1);
  EXPECT_NEAR(cyl->radius, 2.0, 1e-12);
  EXPECT_NEAR(cyl->height, 3.0, 1e-12);
  ExpectVec(cyl->C0, 0, 0, 0);
  ExpectVec(cyl->C1, 0, 0, 3);
  ExpectVec(cyl->axis, 0, 0, 1);
  SrfPtr five = ReadSurface(CylinderSpec(2.0, 3.0, 5));
  ASSERT_TRUE(five);
  EXPECT_EQ(ag_srf_type(five.get()), 0);
  EXPECT_EQ(ag_srf_type_data(five.get(), nullptr), nullptr);
  // A refusal must leave no trace: the property list is still empty after both calls, so no record
  // was attached for the five-span surface.
  EXPECT_EQ(five->prop, nullptr);
}

TEST(SrfType, InwardNormalsGiveSenseMinusOne) {
  // The last argument turns the normals inward; the only field checked for it is sense, which goes
  // from 1 to -1.
  SrfPtr s = ReadSurface(CylinderSpec(1.0, 1.0, 3, true));
  ASSERT_TRUE(s);
  ASSERT_EQ(ag_srf_type(s.get()), AG_SRF_CYLINDER);
  EXPECT_EQ(((AG_CYL_DATA *)ag_srf_type_data(s.get(), nullptr))->sense, -1);
  // The sphere fixture runs south to north in u and counter-clockwise in
  // v, so its normals point to the centre.
  SrfPtr sph = ReadSurface(SphereSpec(2.0));
  ASSERT_TRUE(sph);
  ASSERT_EQ(ag_srf_type(sph.get()), AG_SRF_SPHERE);
  auto *d = (AG_SPH_DATA *)ag_srf_type_data(sph.get(), nullptr);
  EXPECT_EQ(d->sense, -1);
  EXPECT_EQ(d->layout, 2);
  EXPECT_NEAR(d->radius, 2.0, 1e-12);
  ExpectVec(d->centre, 0, 0, 0);
  // The conic layer's plane normal of a counter-clockwise arc is -z.
  ExpectVec(d->axis, 0, 0, -1);
  ExpectVec(d->ref, 1, 0, 0);
}

TEST(SrfType, ConesKeepRadiiAscending) {
  struct Case {
    double r0, r1;
    int type, layout;
    double axis_z;
  } cases[] = {
      {1.0, 2.0, AG_SRF_CONE, 0, 1.0},   // small end first
      {2.0, 1.0, AG_SRF_CONE, 2, -1.0},  // large end first: axis negated
      {0.0, 2.0, AG_SRF_CONE, 0, 1.0},   // apex at v min
      {1.0, 1.0 + 1e-15, 0, 0, 0},       // radii within 10 eps: no cone
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.r0);
    SrfPtr s = ReadSurface(ConeSpec(c.r0, c.r1, 2.0));
    ASSERT_TRUE(s);
    // In the last case the radii differ by about 1.1e-15, below 10 eps = 2.2e-15, and the answer
    // is 0: such a surface is not reported as a cylinder either.
    ASSERT_EQ(ag_srf_type(s.get()), c.type);
    if (!c.type) continue;
    auto *d = (AG_CNE_DATA *)ag_srf_type_data(s.get(), nullptr);
    EXPECT_EQ(d->layout, c.layout);
    EXPECT_EQ(d->sense, 1);
    // r1 is the smaller radius whatever the order along v. For radii 2 then 1 the record holds r1
    // = 1 and r2 = 2.
    EXPECT_NEAR(d->r1, fmin(c.r0, c.r1), 1e-12);
    EXPECT_NEAR(d->r2, fmax(c.r0, c.r1), 1e-12);
    EXPECT_NEAR(d->height, 2.0, 1e-12);
    ExpectVec(d->axis, 0, 0, c.axis_z);
    // C2 is the centre of the larger circle. With the large end first it lies at z = 0 and the
    // axis points down to it; otherwise it lies at the top, z = 2.
    ExpectVec(d->C2, 0, 0, c.axis_z > 0 ? 2.0 : 0.0);
  }
}

TEST(SrfType, TorusAndRevolution) {
  SrfPtr t = ReadSurface(TorusSpec(3.0, 1.0));
  ASSERT_TRUE(t);
  ASSERT_EQ(ag_srf_type(t.get()), AG_SRF_TORUS);
  auto *d = (AG_TOR_DATA *)ag_srf_type_data(t.get(), nullptr);
  EXPECT_EQ(d->layout, 1);
  EXPECT_EQ(d->sense, 1);
  EXPECT_NEAR(d->R, 3.0, 1e-12);
  EXPECT_NEAR(d->r, 1.0, 1e-12);
  ExpectVec(d->centre, 0, 0, 0);
  ExpectVec(d->axis, 0, 0, -1);
  ExpectVec(d->ref, 1, 0, 0);
  SrfPtr r = ReadSurface(RevolveSpec());
  ASSERT_TRUE(r);
  ASSERT_EQ(ag_srf_type(r.get()), AG_SRF_REV);
  auto *e = (AG_REV_DATA *)ag_srf_type_data(r.get(), nullptr);
  EXPECT_EQ(e->layout, 1);
  EXPECT_EQ(e->nspans, 4);
  EXPECT_NEAR(e->radius, 1.0, 1e-12);
  ExpectVec(e->axis, 0, 0, -1);
  ExpectVec(e->ref, 1, 0, 0);
  // The v view holds the profile, which is cubic here, while u carries the four circular spans.
  EXPECT_EQ(e->vview.bs.m, 3);
}

TEST(SrfType, PlaneThroughTheOppositeCorner) {
  const double P00[3] = {0, 0, 0}, P01[3] = {0, 2, 0}, P11[3] = {1, 2, 0};
  // The second corner repeats P00, so the v = 0 side has no length and cannot give a u direction.
  // The u edge has to come from the opposite side, P11 - P01 = (1, 0, 0), and the v edge is P11 -
  // P00 = (1, 2, 0).
  SrfPtr s = ReadSurface(QuadSpec(P00, P00, P01, P11, AG_SRF_PLANE));
  ASSERT_TRUE(s);
  ASSERT_EQ(ag_srf_type(s.get()), AG_SRF_PLANE);
  auto *d = (AG_PLN_DATA *)ag_srf_type_data(s.get(), nullptr);
  ExpectVec(d->uedge, 1, 0, 0);
  ExpectVec(d->vedge, 1, 2, 0);
  ExpectVec(d->normal, 0, 0, 1);
  // det is (u.v)^2 - (u.u)(v.v) for the two edges: u.v = 1, u.u = 1 and v.v = 5, which gives 1 - 5
  // = -4.
  EXPECT_NEAR(d->det, 1 - 5.0, 1e-12);
  // Code 21 keeps only the point and normal at the centre.
  const double Q10[3] = {2, 0, 0}, Q01[3] = {0, 1, 0}, Q11[3] = {3, 3, 0};
  SrfPtr q = ReadSurface(QuadSpec(P00, Q10, Q01, Q11, AG_SRF_PLNQUAD));
  ASSERT_TRUE(q);
  ASSERT_EQ(ag_srf_type(q.get()), AG_SRF_PLNQUAD);
  auto *e = (AG_PLN_DATA *)ag_srf_type_data(q.get(), nullptr);
  EXPECT_EQ(e->det, 0.0);
  // The centre is the mean of the four corners: x = (0 + 2 + 0 + 3) / 4 = 5/4 and y = (0 + 0 + 1 +
  // 3) / 4 = 1.
  ExpectVec(e->origin, 5.0 / 4, 1.0, 0);
  ExpectVec(e->normal, 0, 0, 1);
}

TEST(SrfType, AskingTwiceBuildsOnceWithoutAllocating) {
  SrfPtr s = ReadSurface(SphereSpec(1.0));
  ASSERT_TRUE(s);
  ASSERT_EQ(ag_srf_type(s.get()), AG_SRF_SPHERE);
  void *first = ag_srf_type_data(s.get(), nullptr);
  // The limit is far too high to be reached, so this only counts allocations. It has to start
  // after the first pair of calls, which build the record.
  MallocFailure counter(1 << 30);
  EXPECT_EQ(ag_srf_type(s.get()), AG_SRF_SPHERE);
  EXPECT_EQ(ag_srf_type_data(s.get(), nullptr), first);
  EXPECT_EQ(counter.calls(), 0);
}

TEST(SrfType, SpecialSurfaceIsGeneral) {
  SrfPtr s = ReadSurface(CylinderSpec(1.0, 1.0));
  ASSERT_TRUE(s);
  ASSERT_EQ(ag_srf_type(s.get()), AG_SRF_CYLINDER);
  AG_SPEC_PROP *rec =
      ag_srf_spec_prop_new(s.get(), 0.0, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(rec);
  ASSERT_EQ(ag_prop_add(&s->prop, rec, AG_PROP_SPEC_SRF, (int)sizeof(*rec), 3), 1);
  // The same net was answered as a cylinder a moment ago, so the 0 comes from the attached
  // property and not from the geometry.
  EXPECT_EQ(ag_srf_type(s.get()), 0);
}

TEST(SrfType, EditsDropTheRecordAndTheNextCallRebuildsIt) {
  // Every edit receives T so that all of them fit one function pointer type, but only the
  // translation reads it.
  const double T[3] = {1, 2, 3};
  struct Case {
    const char *name;
    void (*edit)(AG_SURFACE *, const double *);
    double c0z;  // base centre height after the edit
  } cases[] = {
      {"reverse u", [](AG_SURFACE *s, const double *) { ag_srf_rev_u(s); }, 0.0},
      {"reverse v", [](AG_SURFACE *s, const double *) { ag_srf_rev_v(s); }, 5.0},
      {"transpose", [](AG_SURFACE *s, const double *) { ag_srf_transpose(s); }, 0.0},
      {"reparam", [](AG_SURFACE *s, const double *) { ag_srf_reparam_u(s, 3, 7); }, 0.0},
      {"translate", [](AG_SURFACE *s, const double *t) { ag_srf_translate(s, t); }, 3.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SrfPtr s = ReadSurface(CylinderSpec(1.0, 5.0));
    ASSERT_TRUE(s);
    ASSERT_EQ(ag_srf_type(s.get()), AG_SRF_CYLINDER);
    c.edit(s.get(), T);
    // This must be checked before ag_srf_type runs again, since that call puts a new record in
    // place and would hide a stale one that had survived the edit.
    EXPECT_EQ(ag_prop_get(&s->prop, AG_PROP_CYLINDER), nullptr);
    ASSERT_EQ(ag_srf_type(s.get()), AG_SRF_CYLINDER);
    auto *d = (AG_CYL_DATA *)ag_prop_get(&s->prop, AG_PROP_CYLINDER);
    ASSERT_TRUE(d);
    // C0 is the centre at the start of v, so it shows whether the record was really rebuilt:
    // reversing v moves it to the top, z = 5, and the translation lifts it to T[2] = 3.
    EXPECT_NEAR(d->C0[2], c.c0z, 1e-12);
  }
}

TEST(SrfType, FailedRevolutionBuildFreesItsNodeArrays) {
  SrfPtr s = ReadSurface(RevolveSpec());
  ASSERT_TRUE(s);
  // The same surface is used in each pass, so a failed build must also leave it fit for another
  // try. A pass in which no allocation failed makes no claim about the type.
  for (int nth = 1; nth <= 3; nth++) {
    MallocFailure fail(nth);
    const int type = ag_srf_type(s.get());
    if (fail.fired()) {
      EXPECT_EQ(type, 0);
    }
  }
  EXPECT_EQ(ag_srf_type(s.get()), AG_SRF_REV);
  // A record of the caller's frees through ag_srf_rev_data_free; the
  // cached one goes with the surface (the sanitizer sees both).
  AG_SRF_TYPE_REC rec;
  ASSERT_EQ(ag_srf_type_rec(s.get(), &rec), 1);
  EXPECT_EQ(rec.type, AG_SRF_REV);
  ag_srf_rev_data_free(&rec.data.rev);
  // The free also resets the pointer to null, so the caller's record is not left with a dangling
  // node array.
  EXPECT_EQ(rec.data.rev.uview.nodes, nullptr);
}

TEST(SrfType, GenConicsRefusesFiveSpans) {
  for (int n = 1; n <= 6; n++) {
    SrfPtr s = ReadSurface(CylinderSpec(1.0, 1.0, n < 2 ? 2 : n));
    ASSERT_TRUE(s);
    // The row view does not bring its own storage: nodes must be sized for a full u row and set in
    // the view before ag_srf_row_bs fills it, and must outlive the view.
    std::vector<AG_CNODE> nodes((size_t)ag_srf_nnodes_dir(s.get(), 1));
    AG_ROW_VIEW view;
    view.nodes = nodes.data();
    ASSERT_EQ(ag_srf_row_bs(s.get(), s->node0, 1, &view), 1);
    AG_CONIC_DATA rec[AG_SRF_CONICS];
    // The fixture is never asked for fewer than 2 spans, so n = 1 repeats n = 2 and expects 2.
    // Counts 3 and 4 come back as they are, and 5 and 6 give 0.
    const int expect = n < 2 ? 2 : (n >= 5 ? 0 : n);
    EXPECT_EQ(ag_srf_gen_conics(&view, rec), expect);
    // Half circles have a collinear control triangle: no conic.
    if (expect > 2) {
      EXPECT_EQ(rec[0].kind, AG_CIRCLE);
    }
  }
}

/* ------------------------------------------------------------------------
 * Iso and side curves
 * ------------------------------------------------------------------------ */

TEST(SrfIso, AtAFullMultiplicityKnotTheIsoIsTheColumn) {
  SrfPtr s = ReadSurface(CylinderSpec(1.5, 2.0));
  ASSERT_TRUE(s);
  // Column of the doubled knot u = 1: the second node sharing it.
  AG_SNODE *col = s->node0;
  while (*col->u != 1.0) col = col->unext;
  // The scan stops at the first node with u = 1. Equal knots share one stored value, which is why
  // the next check compares addresses and not numbers.
  col = col->unext;
  ASSERT_EQ(col->u, col->uprev->u);
  // An offset of 5e-11 to either side still counts as the knot, so the control points must be
  // copied exactly and not merely lie close.
  for (double du : {0.0, 5e-11, -5e-11}) {
    BsPtr bs(ag_srf_iso_bs_u(1.0 + du, s.get(), nullptr));
    ASSERT_TRUE(bs);
    const AG_SNODE *x = col;
    for (AG_CNODE *c = bs->node0; c; c = c->next, x = x->vnext) {
      for (int i = 0; i < 4; i++) EXPECT_EQ(c->Pw[i], x->Pw[i]);
    }
  }
  // u ends at 4 and this surface is not periodic, so 2e-10 past the end is already outside and
  // gives null.
  EXPECT_EQ(ag_srf_iso_bs_u(4.0 + 2e-10, s.get(), nullptr), nullptr);
}

TEST(SrfIso, MatchesTheSurfaceAtDenseParameters) {
  SrfPtr sheet = ReadSurface(SheetSpec(1));
  SrfPtr torus = ReadSurface(TorusSpec(2.0, 0.5));
  ASSERT_TRUE(sheet && torus);
  for (AG_SURFACE *s : {sheet.get(), torus.get()}) {
    double d[4];
    ag_srf_domain(s, d);
    for (double f : {0.0, 0.13, 0.5, 0.77, 1.0}) {
      // ag_srf_domain fills u min, v min, u max, v max, so each direction pairs entries two apart.
      // The fractions 0 and 1 take in both ends.
      const double u = d[0] + f * (d[2] - d[0]), v = d[1] + f * (d[3] - d[1]);
      BsPtr a(ag_srf_iso_bs_u(u, s, nullptr)), b(ag_srf_iso_bs_v(v, s, nullptr));
      ASSERT_TRUE(a && b);
      EXPECT_LT(IsoError(s, a.get(), 0, u), 1e-12);
      EXPECT_LT(IsoError(s, b.get(), 1, v), 1e-12);
    }
    // The filled spline is the one given.
    BsPtr a(ag_srf_iso_bs_u(d[0], s, nullptr));
    // When a spline is passed in, it is refilled and returned, so a stays its only owner; putting
    // the result in a second BsPtr would free it twice.
    EXPECT_EQ(ag_srf_iso_bs_u(0.5 * (d[0] + d[2]), s, a.get()), a.get());
    EXPECT_LT(IsoError(s, a.get(), 0, 0.5 * (d[0] + d[2])), 1e-12);
  }
}

TEST(SrfIso, PeriodicDirectionWraps) {
  SrfSpec spec = CylinderSpec(1.0, 1.0);
  spec.formu = 1;
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  // With a period of 4, u = 4.7 wraps to 0.7. The subtraction rounds, hence a tolerance where an
  // exact match might be expected.
  BsPtr a(ag_srf_iso_bs_u(0.7, s.get(), nullptr)), b(ag_srf_iso_bs_u(4.7, s.get(), nullptr));
  ASSERT_TRUE(a && b);
  for (AG_CNODE *x = a->node0, *y = b->node0; x; x = x->next, y = y->next) {
    for (int i = 0; i < 4; i++) EXPECT_NEAR(x->Pw[i], y->Pw[i], 1e-14);
  }
}

TEST(SrfSide, UnclampedStartGivesTheClampedIso) {
  // Biquadratic, clamped in u, unclamped v start (knots -1, 0, 1, 2, 3).
  SrfSpec spec;
  spec.mu = spec.mv = 2;
  spec.nu = 2;
  spec.nv = 2;
  spec.uk = {{2, 0.0}, {1, 1.0}, {2, 2.0}};
  // With degree 2 and 2 spans the domain runs from the second knot to the fourth, so v covers [0,
  // 2] and the outer knots -1 and 3 lie beyond it.
  spec.vk = {{1, -1.0}, {1, 0.0}, {1, 1.0}, {1, 2.0}, {1, 3.0}};
  // u runs fastest in the point list; each direction has spans + degree = 2 + 2 = 4 control
  // points.
  for (int j = 0; j < 4; j++)
    for (int i = 0; i < 4; i++)
      spec.pts.insert(spec.pts.end(), {i * 1.0, j * 1.0, 0.1 * i * j + 0.05 * i * i});
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  BsPtr side(ag_srf_side_bs(s.get(), 0));
  ASSERT_TRUE(side);
  EXPECT_LT(IsoError(s.get(), side.get(), 1, 0.0), 1e-12);
  EXPECT_EQ(ag_bs_ends_clamped(side.get()), 1);
  double P[3], Q[3];
  SrfPt(s.get(), 0.0, 0.0, P);
  // Only a clamped spline starts at its first control point, so this would fail if the unclamped
  // bottom row had been copied as it stands.
  ag_v_copy(side->node0->Pw, Q, 3);
  EXPECT_LT(ag_v_dist(P, Q, 3), 1e-14);
  // The right side copies the last column, clamped in v as the side is.
  BsPtr right(ag_srf_side_bs(s.get(), 1));
  ASSERT_TRUE(right);
  EXPECT_LT(IsoError(s.get(), right.get(), 0, 2.0), 1e-12);
  // A clamped start: the bottom row itself, bit for bit.
  SrfPtr sheet = ReadSurface(SheetSpec(1));
  ASSERT_TRUE(sheet);
  BsPtr bottom(ag_srf_side_bs(sheet.get(), 0));
  ASSERT_TRUE(bottom);
  const AG_SNODE *x = sheet->node0;
  for (AG_CNODE *c = bottom->node0; c; c = c->next, x = x->unext) {
    for (int i = 0; i < 4; i++) EXPECT_EQ(c->Pw[i], x->Pw[i]);
  }
}

TEST(SrfSide, SidesRunCounterClockwiseOverTheirIntervals) {
  SrfPtr s = ReadSurface(SheetSpec(1));
  ASSERT_TRUE(s);
  double d[4];
  ag_srf_domain(s.get(), d);
  // Start corners in (u, v), counter-clockwise from the lower left; sides 2 and 3 therefore run
  // against their parameter direction.
  const double starts[4][2] = {{d[0], d[1]}, {d[2], d[1]}, {d[2], d[3]}, {d[0], d[3]}};
  for (int side = 0; side < 4; side++) {
    SCOPED_TRACE(side);
    BsPtr bs(ag_srf_side_bs(s.get(), side));
    ASSERT_TRUE(bs);
    const bool along_u = side % 2 == 0;
    // The knots still increase on the reversed sides: side 2 has the domain u min to u max, though
    // its first point lies at u max. That is why only the start point is compared here, and not
    // IsoError.
    EXPECT_EQ(*bs->node0->t, along_u ? d[0] : d[1]);
    EXPECT_EQ(*bs->noden->t, along_u ? d[2] : d[3]);
    double P[3], Q[3];
    ag_eval_crv_pt(*bs->node0->t, bs.get(), P);
    SrfPt(s.get(), starts[side][0], starts[side][1], Q);
    EXPECT_LT(ag_v_dist(P, Q, 3), 1e-12);
    // Parameter lines: their own side, and -1 reversed.
    BsPtr pl(ag_srf_side_pbs(s.get(), side));
    ASSERT_TRUE(pl);
    EXPECT_EQ(ag_pline_is_domain_side(pl.get(), s.get()), side);
    // Exchanging the two (u, v) end points reverses the line. It still covers the same side, but
    // the direction counts, so it is no longer recognised.
    ag_v_swap(pl->node0->Pw, pl->noden->Pw, 2);
    EXPECT_EQ(ag_pline_is_domain_side(pl.get(), s.get()), -1);
  }
  ObPtr crv((AG_OB *)ag_srf_side_crv(s.get(), 2));
  ASSERT_TRUE(crv);
  ObPtr pcrv((AG_OB *)ag_srf_side_pcrv(s.get(), 3));
  ASSERT_TRUE(pcrv);
  EXPECT_EQ(((AG_CURVE *)pcrv.get())->dim, 2);
}

TEST(SrfSide, SpherePoleHasNoSideOtherSidesAreCircles) {
  SrfPtr s = ReadSurface(SphereSpec(1.0));
  ASSERT_TRUE(s);
  // Sides 1 and 3 are the u ends, which collapse to the sphere's poles. A side of no length gives
  // null, both as a spline and as a curve.
  EXPECT_EQ(ag_srf_side_bs(s.get(), 1), nullptr);
  EXPECT_EQ(ag_srf_side_bs(s.get(), 3), nullptr);
  EXPECT_EQ(ag_srf_side_crv(s.get(), 3), nullptr);
  BsPtr bs(ag_srf_side_bs(s.get(), 0));
  ASSERT_TRUE(bs);
  EXPECT_EQ(bs->ctype, AG_CIRCLE);
  EXPECT_LT(IsoError(s.get(), bs.get(), 1, 0.0), 1e-12);
}

TEST(SrfLine, DeBoorOnOneControlLine) {
  SrfPtr s = ReadSurface(SheetSpec(1));
  ASSERT_TRUE(s);
  // The row of node0 along u, degree 3: its first span [0, 0.5].
  double pts[4 * 4], out[3], P[3];
  ag_snode_line_get(3, s->node0, 1, 1, 1, pts, 3);
  double knots[6];
  const AG_SNODE *x = s->node0;
  // Degree 3 needs 2 * 3 = 6 knots around the span. Stepping back two nodes puts the span's start,
  // 0, at knots[2] and its end, 0.5, at knots[3], so the parameter 0.3 used below lies between
  // them.
  for (int i = 0; i < 2; i++) x = x->uprev;
  for (int i = 0; i < 6; i++, x = x->unext) knots[i] = *x->u;
  ag_deboor_line_pt(0.3, 0, knots, pts, 3, 1, out, 3);
  SrfPt(s.get(), 0.3, 0.0, P);
  EXPECT_LT(ag_v_dist(out, P, 3), 1e-12);
}
