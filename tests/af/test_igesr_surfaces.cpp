// Tests of the IGES surface entity readers: planes, spline surfaces, the
// trimming and boundary entities and the analytic surfaces.
#include <math.h>
#include <string.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "iges_test_util.h"
#include "mesh_test_util.h"

namespace {

IgesEntity Entity(int type, const std::string &params, int form = 0) {
  return EntityOf(type, params, form);
}

/* Reads entry de of a file made of the given entities. */
struct Read {
  IgesReader reader;
  int rc;
  void *rec = nullptr;
  Read(const IgesBuilder &b, int de) : reader(b.Text()) {
    EXPECT_EQ(0, reader.rc);
    AF_IGES_DE *e = nullptr;
    rc = AF_IGESR_GetDE(&reader.r, de, &e);
    if (!rc) rc = AF_IGESR_GetEntity(&reader.r, e, &rec);
  }
};

}  // namespace

TEST(IgesPlane, EquationFrameAndSquare) {
  {
    IgesBuilder b;
    b.Add(Entity(108, "0,0,0,1;"));
    Read r(b, 1);
    EXPECT_EQ(AF_UNEXPECTED_VALUE, r.rc);
  }
  struct Case {
    const char *params;
    double max_coordinate;
    double normal[3], equation[4], origin[3], half;
  } cases[] = {
      {"0,0,2,4,0,0,0,0;", 0.0, {0, 0, 1}, {0, 0, 2, -4}, {0, 0, 2}, 2.0},
      {"0,0,1,0;", 0.0, {0, 0, 1}, {0, 0, 1, 0}, {0, 0, 0}, 1.0},
      {"0,3,0,0,0,5,7,9;", 1e12, {0, 1, 0}, {0, 3, 0, 0}, {5, 0, 9}, 1e10},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    char g[200];
    snprintf(g, sizeof g, "1H,,1H;,,,,,32,38,6,308,15,,1.0,1,,1,0.0,13H970318.142501,0.001,%g;",
             c.max_coordinate);
    b.global = g;
    b.Add(Entity(108, c.params));
    Read r(b, 1);
    ASSERT_EQ(0, r.rc) << c.params;
    const AF_IGES_PLANE *p = static_cast<const AF_IGES_PLANE *>(r.rec);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(c.normal[i], p->frame[6 + i]) << c.params;
      EXPECT_EQ(c.origin[i], p->origin[i]) << c.params;
    }
    for (int i = 0; i < 4; i++) EXPECT_EQ(c.equation[i], p->equation[i]) << c.params;
    // The square: corner (0, 0) is origin - s X - s Y, and it lies in the plane.
    const AF_NURB_SRF *s = p->srf;
    EXPECT_EQ(-c.half, s->knot[0][0]);
    EXPECT_EQ(c.half, s->knot[1][1]);
    for (int k = 0; k < 4; k++) {
      const double *q = s->cv + 3 * k;
      EXPECT_NEAR(0.0, AF_DotProduct(3, c.equation, q) + c.equation[3], 1e-9 * c.half) << c.params;
    }
    for (int i = 0; i < 3; i++)
      EXPECT_NEAR(c.origin[i] - c.half * (p->frame[i] + p->frame[3 + i]), s->cv[i], 1e-9 * c.half);
  }
}

TEST(IgesSplineSurface, BicubicPatchesBecomeOneNet) {
  // 2 x 3 patches of the surface (u, v, u v); each patch is written in its
  // local parameters s = u - TU(i), t = v - TV(j), not scaled.
  const double TU[3] = {0, 1, 3}, TV[4] = {0, 1, 2, 3};
  std::string params = "3,1,2,3,0,1,3,0,1,2,3";  // CTYPE, PTYPE, M, N, TU, TV
  auto patch = [](double u0, double v0) {
    double x[16] = {0}, y[16] = {0}, z[16] = {0};
    x[0] = u0, x[1] = 1;                         // u0 + s
    y[0] = v0, y[4] = 1;                         // v0 + t
    z[0] = u0 * v0, z[1] = v0, z[4] = u0, z[5] = 1;  // (u0 + s)(v0 + t)
    std::string p;
    for (const double *c : {x, y, z})
      for (int k = 0; k < 16; k++) p += "," + std::to_string(c[k]);
    return p;
  };
  for (int i = 0; i < 2; i++) {
    if (i > 0) params += [] {
      std::string junk;  // the closing patch of the previous column is dropped
      for (int k = 0; k < 48; k++) junk += ",9";
      return junk;
    }();
    for (int j = 0; j < 3; j++) params += patch(TU[i], TV[j]);
  }
  params += ";";
  IgesBuilder b;
  b.Add(Entity(114, params));
  Read r(b, 1);
  ASSERT_EQ(0, r.rc);
  const AF_NURB_SRF *s = static_cast<const AF_IGES_ENTITY_128 *>(r.rec)->srf;
  EXPECT_EQ(7, s->cv_count[0]);
  EXPECT_EQ(10, s->cv_count[1]);
  EXPECT_EQ(4, s->order[0]);
  EXPECT_EQ(0, s->is_rat);
  for (double u : {0.0, 0.25, 1.0, 1.7, 3.0})
    for (double v : {0.0, 0.5, 1.0, 2.2, 3.0}) {
      double P[3];
      SurfacePoint(*s, u, v, P);
      EXPECT_NEAR(u, P[0], 1e-12) << u << " " << v;
      EXPECT_NEAR(v, P[1], 1e-12) << u << " " << v;
      EXPECT_NEAR(u * v, P[2], 1e-12) << u << " " << v;
    }
}

namespace {

/* A bilinear-by-quadratic 128 text with the given weights and range. */
std::string Surface128(const double w[6], const char *range) {
  std::string p = "2,1,2,1,0,0,0,0,0,0,0,0,1,1,1,0,0,2,2";
  for (int k = 0; k < 6; k++) p += "," + std::to_string(w[k]);
  const double pts[6][3] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {0, 2, 0}, {1, 2, 1}, {2, 2, 0}};
  for (const auto &q : pts)
    for (double c : q) p += "," + std::to_string(c);
  return p + "," + range + ";";
}

}  // namespace

TEST(IgesSplineSurface, RationalSurfaceWeightsAndRange) {
  struct Case {
    const char *name;
    double w[6];
    const char *range;
    int is_rat;
    double u0, u1, v0, v1;  // the domain after reading
  } cases[] = {
      {"common weight", {3, 3, 3, 3, 3, 3}, "0,1,0,2", 0, 0, 1, 0, 2},
      {"one weight differs", {1, 2, 1, 1, 1, 1}, "0,1,0,2", 1, 0, 1, 0, 2},
      {"range inside the domain", {1, 1, 1, 1, 1, 1}, "0.25,0.75,0.5,1.5", 0, 0.25, 0.75, 0.5, 1.5},
      {"empty range fields", {1, 1, 1, 1, 1, 1}, ",,,", 0, 0, 1, 0, 2},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    b.Add(Entity(128, Surface128(c.w, c.range)));
    Read r(b, 1);
    ASSERT_EQ(0, r.rc) << c.name;
    const AF_NURB_SRF *s = static_cast<const AF_IGES_ENTITY_128 *>(r.rec)->srf;
    EXPECT_EQ(c.is_rat, s->is_rat) << c.name;
    EXPECT_EQ(c.u0, s->knot[0][s->order[0] - 2]) << c.name;
    EXPECT_EQ(c.u1, s->knot[0][s->cv_count[0] - 1]) << c.name;
    EXPECT_EQ(c.v0, s->knot[1][s->order[1] - 2]) << c.name;
    EXPECT_EQ(c.v1, s->knot[1][s->cv_count[1] - 1]) << c.name;
    if (c.is_rat) {
      // cv (1, 0) is the file's second point times its weight 2.
      EXPECT_EQ(2.0, s->cv[(1 * s->cv_count[1] + 0) * 4 + 0]) << c.name;
      EXPECT_EQ(2.0, s->cv[(1 * s->cv_count[1] + 0) * 4 + 3]) << c.name;
    } else if (c.u0 == 0) {
      EXPECT_EQ(1.0, s->cv[(1 * s->cv_count[1] + 0) * 3 + 2]) << c.name;  // as written
    }
    // Points of the surface keep their place: x = 2u along u, y = v; with
    // weight 2 at cv (1, 0), y(0.5, 1) = (0.5 * 1 * 2) / 1.25 = 0.8.
    double P[3];
    SurfacePoint(*s, 0.5, 1.0, P);
    EXPECT_NEAR(c.is_rat ? 0.8 : 1.0, P[1], 1e-12) << c.name;
    if (!c.is_rat) {
      EXPECT_NEAR(1.0, P[0], 1e-12) << c.name;
    }
  }
}

TEST(IgesSplineSurface, MalformedCountsAreRefused) {
  struct Case {
    const char *name;
    std::string params;
  } cases[] = {
      {"order above the cap", "100,1,99,1,0,0,0,0,0;"},
      {"fewer cvs than the order", "1,1,2,1,0,0,0,0,0;"},
      {"zero count", "0,1,1,1,0,0,0,0,0;"},
      {"count beyond the file", "99999,99999,1,1,0,0,0,0,0,0,0;"},
      {"knots cut short", "2,1,2,1,0,0,0,0,0,0,0,0;"},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    b.Add(Entity(128, c.params));
    Read r(b, 1);
    EXPECT_LT(r.rc, 0) << c.name;
    EXPECT_EQ(nullptr, r.reader.r.DE_table[0].pEntity) << c.name;
  }
}

TEST(IgesTrimming, BoundedTrimmedAndCurveOnSurface) {
  IgesBuilder b;
  b.Add(Entity(144, "3,0,2,0,5,7;"));  // 1: N1 = 0, two inner boundaries
  b.Add(Entity(108, "0,0,1,0;"));      // 3
  b.Add(Entity(142, "1,3,9,11,1;"));   // 5: PREF 1
  b.Add(Entity(142, "1,3,9,11,3;"));   // 7
  b.Add(Entity(110, "0,0,0,1,0,0;"));  // 9
  b.Add(Entity(110, "0,0,0,1,0,0;"));  // 11
  b.Add(Entity(143, "1,3,2,5,7;"));    // 13
  b.Add(Entity(144, "3,1,1,5,7;"));    // 15: N1 = 1
  b.Add(Entity(144, "3,1,0,0;"));      // 17: N1 = 1 with a zero outer pointer
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  void *rec;
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
  const AF_IGES_BOUNDED_SURFACE *t = static_cast<const AF_IGES_BOUNDED_SURFACE *>(rec);
  EXPECT_EQ(144, t->type);
  EXPECT_EQ(0, t->outer_code);
  ASSERT_EQ(2, t->count);
  EXPECT_EQ(5, t->boundaries[0]);
  EXPECT_EQ(7, t->boundaries[1]);
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[2], &rec));
  const AF_IGES_ENTITY_142 *c = static_cast<const AF_IGES_ENTITY_142 *>(rec);
  EXPECT_EQ(2, c->item.preference);
  EXPECT_EQ(11, c->item.curve);
  ASSERT_EQ(1, c->item.count);
  EXPECT_EQ(9, c->item.curves[0]);
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[3], &rec));
  EXPECT_EQ(3, static_cast<const AF_IGES_ENTITY_142 *>(rec)->item.preference);
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[6], &rec));
  EXPECT_EQ(2, static_cast<const AF_IGES_BOUNDED_SURFACE *>(rec)->outer_code);
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[7], &rec));
  t = static_cast<const AF_IGES_BOUNDED_SURFACE *>(rec);
  EXPECT_EQ(1, t->outer_code);
  ASSERT_EQ(2, t->count);
  EXPECT_EQ(5, t->boundaries[0]);
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[8], &rec));
}

TEST(IgesTrimming, BoundaryWithLongParameterCurveLists) {
  // One boundary curve with 20 parameter-space curves: the list lives
  // outside the item and is freed with the record (the leak checker sees).
  std::string params = "1,2,3,1,5,2,20";
  for (int i = 0; i < 20; i++) params += ",5";
  params += ";";
  IgesBuilder b;
  b.Add(Entity(141, params));
  b.Add(Entity(108, "0,0,1,0;"));
  b.Add(Entity(110, "0,0,0,1,0,0;"));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  void *rec;
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
  const AF_IGES_ENTITY_141 *e = static_cast<const AF_IGES_ENTITY_141 *>(rec);
  ASSERT_EQ(1, e->count);
  EXPECT_EQ(1, e->items[0].reversed);
  EXPECT_EQ(2, e->items[0].preference);
  EXPECT_EQ(20, e->items[0].count);
  EXPECT_NE(e->items[0].curve_room, e->items[0].curves);
  EXPECT_EQ(0, AF_IGESR_FreeEntityData(&r.r.DE_table[0]));
  EXPECT_EQ(nullptr, r.r.DE_table[0].pEntity);
  // TYPE 0 needs K = 0; SENSE must be 1 or 2.
  for (const char *bad : {"0,0,3,1,5,1,1,5;", "1,0,3,1,5,3,1,5;"}) {
    IgesBuilder c;
    c.Add(Entity(141, bad));
    c.Add(Entity(108, "0,0,1,0;"));
    c.Add(Entity(110, "0,0,0,1,0,0;"));
    IgesReader q(c.Text());
    EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&q.r, &q.r.DE_table[0], &rec)) << bad;
  }
}

TEST(IgesTrimming, ModelSpaceBoundaryWithZeroParameterCurvePointers) {
  // TYPE 0 gives model-space curves only; pointers of 0 counted for them
  // mean none: read, dropped and journalled.  A real pointer there is
  // still refused, as is a zero pointer where TYPE 1 promises curves.
  IgesBuilder b;
  b.Add(Entity(141, "0,0,3,2,5,1,2,0,0,5,2,0;"));
  b.Add(Entity(108, "0,0,1,0;"));
  b.Add(Entity(110, "0,0,0,1,0,0;"));
  b.Add(Entity(141, "1,0,3,1,5,1,1,0;"));
  FILE *journal = tmpfile();
  {
    IgesReader r(b.Text(), journal);
    ASSERT_EQ(0, r.rc);
    void *rec;
    ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
    const AF_IGES_ENTITY_141 *e = static_cast<const AF_IGES_ENTITY_141 *>(rec);
    ASSERT_EQ(2, e->count);
    for (int i = 0; i < 2; i++) {
      EXPECT_EQ(5, e->items[i].curve);
      EXPECT_EQ(0, e->items[i].count);
    }
    EXPECT_EQ(0, e->items[0].reversed);
    EXPECT_EQ(1, e->items[1].reversed);
    EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[3], &rec));
  }
  const std::string j = ReadAll(journal);
  fclose(journal);
  EXPECT_NE(std::string::npos,
            j.find(": Boundary (DE 1) listed 2 parameter space curve pointers of 0 for model space curves.  None kept.\n"))
      << j;
}

TEST(IgesSurfaces, RevolutionRuledTabulatedAndOffset) {
  IgesBuilder b;
  b.Add(Entity(120, "3,5,0,3.14;"));  // 1
  b.Add(Entity(110, "0,0,0,0,0,5;"));  // 3: the axis
  b.Add(Entity(110, "1,0,0,1,0,5;"));  // 5
  b.Add(Entity(120, "5,5,0,1;"));      // 7: axis not a line? it is: 5 is a line
  b.Add(Entity(120, "9,5,0,1;"));      // 9: axis names a 120
  b.Add(Entity(118, "3,5,0,1;", 1));   // 11
  b.Add(Entity(122, "5,1,2,3;"));      // 13
  b.Add(Entity(140, "0,0,1,2.5,11;")); // 15
  b.Add(Entity(118, "3,5,0,1;", 2));   // 17: form 2
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  void *rec;
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
  const AF_IGES_ENTITY_120 *rev = static_cast<const AF_IGES_ENTITY_120 *>(rec);
  EXPECT_EQ(5.0, rev->axis_end[2]);
  EXPECT_EQ(3.14, rev->end_angle);
  EXPECT_EQ(5, rev->generatrix);
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[4], &rec));
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[5], &rec));
  EXPECT_EQ(0, static_cast<const AF_IGES_ENTITY_118 *>(rec)->arc_length);
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[6], &rec));
  EXPECT_EQ(3.0, static_cast<const AF_IGES_ENTITY_122 *>(rec)->end[2]);
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[7], &rec));
  EXPECT_EQ(2.5, static_cast<const AF_IGES_ENTITY_140 *>(rec)->distance);
  EXPECT_EQ(AF_NOT_SUPPORTED, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[8], &rec));
}

TEST(IgesSurfaces, AnalyticSurfaces) {
  struct Case {
    const char *name;
    int type, form;
    const char *params;
    int rc;
  } cases[] = {
      {"cone 45 degrees", 194, 0, "3,5,2,45;", 0},
      {"cone 90 degrees", 194, 0, "3,5,2,90;", AF_UNEXPECTED_VALUE},
      {"torus minor = major", 198, 0, "3,5,2,2;", AF_UNEXPECTED_VALUE},
      {"torus", 198, 0, "3,5,4,1;", 0},
      {"cylinder zero radius", 192, 0, "3,5,0;", AF_UNEXPECTED_VALUE},
      {"sphere", 196, 0, "3,2;", 0},
      {"sphere with axes", 196, 1, "3,2,5,7;", 0},
      {"plane surface", 190, 1, "3,5,7;", 0},
      {"location is a line", 192, 0, "9,5,1;", AF_UNEXPECTED_VALUE},
      {"reference along the axis", 192, 1, "3,5,1,5;", AF_UNEXPECTED_VALUE},
      {"form 2", 192, 2, "3,5,1;", AF_NOT_SUPPORTED},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    b.Add(Entity(c.type, c.params, c.form));  // 1
    b.Add(Entity(116, "1,2,3;"));              // 3: location
    b.Add(Entity(123, "0,0,2;"));              // 5: axis
    b.Add(Entity(123, "1,0,1;"));              // 7: reference direction
    b.Add(Entity(110, "0,0,0,0,0,1;"));        // 9
    Read r(b, 1);
    EXPECT_EQ(c.rc, r.rc) << c.name;
    if (c.rc) continue;
    if (c.type == 194) {
      const AF_FRUSTRUM &f = static_cast<const AF_IGES_FRUSTRUM_ENTITY *>(r.rec)->frustrum;
      EXPECT_NEAR(2.0, f.height, 1e-12);
      EXPECT_EQ(2.0, f.rx[0]);
      EXPECT_EQ(0.0, f.rx[1]);
      EXPECT_EQ(0.0, f.ry[1]);
      EXPECT_EQ(3.0, f.placement[2][3]);
      EXPECT_EQ(1.0, f.placement[2][2]);
    } else if (c.type == 198) {
      const AF_TORUS &t = static_cast<const AF_IGES_TORUS_ENTITY *>(r.rec)->torus;
      EXPECT_EQ(4.0, t.maj_radius);
      EXPECT_EQ(1.0, t.min_radius);
    } else if (c.type == 196 && c.form == 1) {
      const AF_SPHERE &s = static_cast<const AF_IGES_SPHERE_ENTITY *>(r.rec)->sphere;
      EXPECT_EQ(2.0, s.radius);
      // X is the reference direction made perpendicular to the axis.
      EXPECT_EQ(1.0, s.placement[0][0]);
      EXPECT_EQ(0.0, s.placement[2][0]);
      EXPECT_EQ(1.0, s.placement[1][1]);
    } else if (c.type == 190) {
      const AF_IGES_PLANE *p = static_cast<const AF_IGES_PLANE *>(r.rec);
      EXPECT_EQ(-3.0, p->equation[3]);
      EXPECT_EQ(1.0, p->frame[0]);
    }
  }
}

namespace {

/* A bicubic 128 over [0, 1]^2 with one inner v knot at 0.5 and the v range
 * given as text (17 digits), u over the whole domain. */
std::string Bicubic128(const char *v_range) {
  std::string p = "3,4,3,3,0,0,1,0,0,0,0,0,0,1,1,1,1,0,0,0,0,0.5,1,1,1,1";
  for (int k = 0; k < 20; k++) p += ",1";
  const double z[5][4] = {{0, 0.4, 0.1, 0}, {0.3, 0.9, -0.3, 0.2}, {-0.2, 0.7, 0.8, 0.3},
                          {0.1, -0.4, 0.5, 0}, {0, 0.2, 0.6, 0.1}};
  char buf[96];
  for (int j = 0; j < 5; j++)
    for (int i = 0; i < 4; i++) {
      snprintf(buf, sizeof buf, ",%.17g,%.17g,%.17g", i / 3.0, j / 4.0, z[j][i]);
      p += buf;
    }
  return p + ",0,1," + v_range + ";";
}

/* Shortest span of one direction relative to its domain. */
double ShortestSpan(const AF_NURB_SRF &s, int dir) {
  const double *k = s.knot[dir];
  const double length = k[s.cv_count[dir] - 1] - k[s.order[dir] - 2];
  double shortest = 1.0;
  for (int i = s.order[dir] - 2; i < s.cv_count[dir] - 1; i++)
    if (k[i + 1] > k[i]) shortest = std::min(shortest, (k[i + 1] - k[i]) / length);
  return shortest;
}

/* Triangles of the surface meshed at 10 degrees and 1% of its size. */
int MeshTriangles(const AF_NURB_SRF &s) {
  AF_MESH_OPTIONS o;
  memset(&o, 0, sizeof o);
  o.angle_unit = AF_ANGLE_DEGREES;
  o.angle = 10;
  o.max_height = 0.01 * sqrt(2.0);
  return meshtest::NurbSrfTriangles(s, o);
}

}  // namespace

TEST(IgesSplineSurface, RangeEndsRoundingUnitsOffAKnotSnapToIt) {
  // Files carry range ends a few rounding units off their knots: here 3e-16
  // below the inner v knot and 2e-13 below the last one.
  IgesBuilder exact, off, inside;
  exact.Add(Entity(128, Bicubic128("0.5,1")));
  off.Add(Entity(128, Bicubic128("0.49999999999999970,0.99999999999980005")));
  inside.Add(Entity(128, Bicubic128("0.49999999,1")));  // a real cut, 2e-8 of the domain off
  IgesBuilder whole;
  whole.Add(Entity(128, Bicubic128("0,1")));
  Read e(exact, 1), o(off, 1), w(whole, 1), in(inside, 1);
  ASSERT_EQ(0, e.rc);
  ASSERT_EQ(0, o.rc);
  ASSERT_EQ(0, w.rc);
  ASSERT_EQ(0, in.rc);
  const AF_NURB_SRF &se = *static_cast<const AF_IGES_ENTITY_128 *>(e.rec)->srf;
  const AF_NURB_SRF &so = *static_cast<const AF_IGES_ENTITY_128 *>(o.rec)->srf;
  const AF_NURB_SRF &sw = *static_cast<const AF_IGES_ENTITY_128 *>(w.rec)->srf;
  const AF_NURB_SRF &si = *static_cast<const AF_IGES_ENTITY_128 *>(in.rec)->srf;
  EXPECT_GE(ShortestSpan(so, 1), AF_SPAN_TOLERANCE);
  EXPECT_EQ(0.5, so.knot[1][so.order[1] - 2]);
  EXPECT_EQ(1.0, so.knot[1][so.cv_count[1] - 1]);
  // The genuine cut stays where the file puts it.
  EXPECT_EQ(0.49999999, si.knot[1][si.order[1] - 2]);
  for (int a = 0; a <= 8; a++)
    for (int b = 0; b <= 8; b++) {
      const double u = a / 8.0, v = 0.5 + 0.5 * b / 8.0;
      double P[3], Q[3];
      SurfacePoint(so, u, v, P);
      SurfacePoint(sw, u, v, Q);
      for (int k = 0; k < 3; k++) EXPECT_NEAR(Q[k], P[k], 1e-12) << u << " " << v;
    }
  const int want = MeshTriangles(se);
  ASSERT_GT(want, 0);
  EXPECT_NEAR(want, MeshTriangles(so), 4);
}
