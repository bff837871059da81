// Tests of the IGES import into kernel objects: small files built record
// by record (independently of the library's writer) for the entry checks,
// skipped and refused types, attributes, composite repair, curves and
// surfaces, the walk's guards against cycles, and the face builder; and
// files written by the bridge's own writer read back into the same shapes.
#include <math.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "af_test_util.h"
#include "iges_bridge_util.h"
#include "iges_read_util.h"
#include "iges_test_util.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* A file of the builder's entities opened by the reader, with a journal. */
struct BuiltFile {
  FILE *journal = tmpfile();
  IgesReader reader;
  IgesReadCollector got;
  explicit BuiltFile(const IgesBuilder &b) : reader(b.Text(), journal) {}
  ~BuiltFile() {
    if (journal) fclose(journal);
  }
  AF_IGESR_FILE *file() { return &reader.r; }
  AF_IGES_DE *DE(int pointer) {
    AF_IGES_DE *de = nullptr;
    EXPECT_EQ(0, AF_IGESR_GetDE(&reader.r, pointer, &de));
    return de;
  }
  int Read(int pointer) {
    return AF_ReadIGESToAG_Objects(&reader.r, DE(pointer), &got, &IgesReadCollector::Take);
  }
  std::string Journal() {
    fflush(journal);
    return ReadAll(journal);
  }
};

IgesEntity Line(double x0, double y0, double z0, double x1, double y1, double z1) {
  char p[256];
  snprintf(p, sizeof p, "%.17g,%.17g,%.17g,%.17g,%.17g,%.17g;", x0, y0, z0, x1, y1, z1);
  return EntityOf(110, p);
}

/* A polynomial B-spline curve (126) of the degree, knots and points (3
 * doubles each). */
IgesEntity Spline126(int degree, const std::vector<double> &knots, const std::vector<double> &pts) {
  const int n = (int)pts.size() / 3;
  std::string p = std::to_string(n - 1) + "," + std::to_string(degree) + ",0,0,1,0";
  char buf[64];
  auto put = [&](double v) {
    snprintf(buf, sizeof buf, ",%.17g", v);
    p += buf;
  };
  for (double k : knots) put(k);
  for (int i = 0; i < n; i++) put(1.0);
  for (double v : pts) put(v);
  put(knots[degree]);
  put(knots[knots.size() - 1 - degree]);
  p += ",0.,0.,1.;";
  return EntityOf(126, p);
}

double Dist(const double *a, const double *b) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
              (a[2] - b[2]) * (a[2] - b[2]));
}

/* A curve object's point at the start (end 0) or end of its domain. */
void CurveEnd(AG_OB *ob, int end, double *P) {
  double d[2] = {0, 0};
  ASSERT_GE(ag_domain(ob, d), 0);
  ASSERT_GE(ag_eval1_0(d[end], ob, P), 0);
}

}  // namespace

TEST(IgesReadEntry, ArgumentChecks) {
  IgesBuilder b;
  b.Add(Line(0, 0, 0, 1, 0, 0));
  BuiltFile f(b);
  ASSERT_EQ(0, f.reader.rc);
  AF_IGESR_FILE empty;
  memset(&empty, 0, sizeof empty);
  struct Case {
    const char *message;
    AF_IGESR_FILE *file;
    AF_IGES_DE *de;
    AF_AG_IGES_USER_FUNCTION fn;
  } cases[] = {
      {"ILLEGAL INPUT: (pIGESRfile != NULL) failed", nullptr, f.DE(1), &IgesReadCollector::Take},
      {"ILLEGAL INPUT: (pIGESRfile->DE_count > 0) failed", &empty, f.DE(1),
       &IgesReadCollector::Take},
      {"ILLEGAL INPUT: (pDE != NULL) failed", f.file(), nullptr, &IgesReadCollector::Take},
      {"ILLEGAL INPUT: (UserFunction) failed", f.file(), f.DE(1), nullptr},
  };
  for (const Case &c : cases) {
    MessageCapture cap;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_ReadIGESToAG_Objects(c.file, c.de, &f.got, c.fn)) << c.message;
    EXPECT_TRUE(cap.Has(c.message)) << cap.All();
  }
  EXPECT_TRUE(f.got.objects.empty());
}

TEST(IgesReadEntry, SkippedAndRefusedTypes) {
  IgesBuilder b;
  const int line = b.Add(Line(0, 0, 0, 1, 0, 0));
  const int def308 = b.Add(EntityOf(308, "0,3HSUB,1," + std::to_string(line) + ";"));
  const int off140 = b.Add(EntityOf(140, "0.,0.,1.,1.," + std::to_string(line) + ";"));
  const int off130 =
      b.Add(EntityOf(130, std::to_string(line) + ",2,0,0,1,0.5,0.,0.5,1.,0.,0.,1.,0.,1.;"));
  const int m124 = b.Add(EntityOf(124, "1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.;"));
  BuiltFile f(b);
  ASSERT_EQ(0, f.reader.rc);
  struct Case {
    const char *name;
    int de, rc;
  } cases[] = {
      {"subfigure definition alone", def308, 0},
      {"transformation matrix", m124, 0},
      {"offset surface", off140, AF_NOT_SUPPORTED},
      {"offset curve of a varying distance", off130, AF_NOT_SUPPORTED},
  };
  for (const Case &c : cases) EXPECT_EQ(c.rc, f.Read(c.de)) << c.name;
  EXPECT_TRUE(f.got.objects.empty());
  // One journal line for each entry read or skipped, with its pointer.
  const std::string j = f.Journal();
  for (const Case &c : cases)
    EXPECT_NE(std::string::npos, j.find("DE " + std::to_string(c.de) + " (")) << c.name << j;
}

TEST(IgesReadAttributes, HierarchyAndColours) {
  struct Case {
    const char *name;
    int hierarchy;
    int group_colour;
    int member_colour;
    int level;  // expected
    float rgb[3];
  } cases[] = {
      {"global top down: the group's", 0, 3, 2, 7, {0, 1, 0}},
      {"members keep theirs", 1, 3, 2, 5, {1, 0, 0}},
      {"no colour: grey", 0, 0, 4, 7, {0.75f, 0.75f, 0.75f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IgesBuilder b;
    IgesEntity m = Line(0, 0, 0, 1, 0, 0);
    m.level = 5;
    m.color = c.member_colour;
    m.status[1] = 1;  // physically dependent
    const int member = b.Add(m);
    IgesEntity g = EntityOf(402, "1," + std::to_string(member) + ";", 7);
    g.level = 7;
    g.color = c.group_colour;
    g.status[3] = c.hierarchy;
    const int group = b.Add(g);
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(group));
    ASSERT_EQ(1u, f.got.objects.size());
    const IgesReadObject &o = f.got.objects[0];
    EXPECT_EQ(AG_ID_SPLINE, o.ob->rec);
    EXPECT_EQ(member, o.de);
    EXPECT_EQ(c.level, o.level);
    for (int i = 0; i < 3; i++) EXPECT_FLOAT_EQ(c.rgb[i], o.rgb[i]);
  }
}

TEST(IgesReadCurves, CompositeRepair) {
  // Two unit lines meeting at (1, 0, 0), stored in the orders of each case.
  struct Case {
    const char *name;
    std::vector<double> a, b;  // the pieces' ends as stored
    const char *journal;
    double start[3], end[3];   // of the result
  } cases[] = {
      {"second piece backwards", {0, 0, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}, "  Reversing sub-curve 2\n",
       {0, 0, 0}, {1, 1, 0}},
      {"pieces meeting start to start", {1, 0, 0, 0, 0, 0}, {1, 0, 0, 1, 1, 0},
       "  Reversing curve.\n", {1, 1, 0}, {0, 0, 0}},
      {"pieces in order", {0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 1, 0}, nullptr, {0, 0, 0}, {1, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IgesBuilder b;
    IgesEntity la = Line(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5]);
    IgesEntity lb = Line(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]);
    la.status[1] = lb.status[1] = 1;
    const int pa = b.Add(la), pb = b.Add(lb);
    const int comp = b.Add(EntityOf(102, "2," + std::to_string(pa) + "," + std::to_string(pb) + ";"));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(comp));
    ASSERT_EQ(1u, f.got.objects.size());
    AG_OB *ob = f.got.objects[0].ob.get();
    ASSERT_EQ(AG_ID_CURVE, ob->rec);
    AG_CURVE *crv = static_cast<AG_CURVE *>(ob);
    EXPECT_EQ(2, crv->nbs);
    EXPECT_EQ(0, crv->form);
    double S[3], E[3];
    CurveEnd(ob, 0, S);
    CurveEnd(ob, 1, E);
    EXPECT_LT(Dist(S, c.start), 1e-12);
    EXPECT_LT(Dist(E, c.end), 1e-12);
    // The pieces meet where they are joined.
    double E0[3], S1[3];
    CurveEnd(crv->bs0, 1, E0);
    CurveEnd(crv->bs0->next, 0, S1);
    EXPECT_LT(Dist(E0, S1), 1e-12);
    const std::string j = f.Journal();
    if (c.journal) {
      EXPECT_NE(std::string::npos, j.find(c.journal)) << j;
      EXPECT_NE(std::string::npos,
                j.find("ERROR in composite curve (DE " + std::to_string(comp) +
                       "):\n  Start of sub-curve 2 (DE " + std::to_string(pb) +
                       ") is not within tolerance of end of sub-curve 1\n"))
          << j;
    } else {
      EXPECT_EQ(std::string::npos, j.find("ERROR in composite curve")) << j;
    }
  }
}

TEST(IgesReadCurves, ClosedPieceStopsJoining) {
  IgesBuilder b;
  IgesEntity circle = EntityOf(100, "0.,0.,0.,1.,0.,1.,0.;");
  IgesEntity far = Line(5, 0, 0, 6, 0, 0);
  circle.status[1] = far.status[1] = 1;
  const int pc = b.Add(circle), pl = b.Add(far);
  const int comp = b.Add(EntityOf(102, "2," + std::to_string(pc) + "," + std::to_string(pl) + ";"));
  BuiltFile f(b);
  ASSERT_EQ(0, f.reader.rc);
  EXPECT_EQ(0, f.Read(comp));
  ASSERT_EQ(1u, f.got.objects.size());
  AG_CURVE *crv = static_cast<AG_CURVE *>(f.got.objects[0].ob.get());
  ASSERT_EQ(AG_ID_CURVE, crv->rec);
  // The line was not pulled onto the circle.
  double S[3];
  CurveEnd(crv->bs0->prev, 0, S);
  const double want[3] = {5, 0, 0};
  EXPECT_LT(Dist(S, want), 1e-12);
  EXPECT_EQ(std::string::npos, f.Journal().find("ERROR in composite curve"));
}

TEST(IgesReadCurves, SplinesSmoothOrKinked) {
  // Quadratics and cubics; the quadratics' two spans meet at a double knot
  // at 1, where the kinked one turns a right angle at (1, 0, 0).  The
  // cubics' double knot at 1 has its two middle points on (2, 0, 0): the
  // curve stops there, C1 with zero speed, and leaves at a right angle or
  // straight on; the three-span one has a smooth simple knot at 2 after
  // the corner.
  struct Case {
    const char *name;
    int degree;
    std::vector<double> knots, pts;
    int rec;
    int pieces;              // of a curve
    std::vector<int> spans;  // of each piece of a curve
  } cases[] = {
      {"one span", 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0}, AG_ID_SPLINE, 0, {}},
      {"kink at the interior knot",
       2,
       {0, 0, 0, 1, 1, 2, 2, 2},
       {0, 0, 0, 0.5, 0, 0, 1, 0, 0, 1, 0.5, 0, 1, 1, 0},
       AG_ID_CURVE,
       2,
       {1, 1}},
      {"smooth through the interior knot",
       2,
       {0, 0, 0, 1, 1, 2, 2, 2},
       {0, 0, 0, 0.5, 0, 0, 1, 0, 0, 1.5, 0, 0, 2, 0, 0},
       AG_ID_SPLINE,
       0,
       {}},
      {"cubic stopping at a double knot, right angle",
       3,
       {0, 0, 0, 0, 1, 1, 2, 2, 2, 2},
       {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 0, 2, 1, 0, 2, 2, 0},
       AG_ID_CURVE,
       2,
       {1, 1}},
      {"cubic stopping at a double knot, straight on",
       3,
       {0, 0, 0, 0, 1, 1, 2, 2, 2, 2},
       {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 0, 3, 0, 0, 4, 1, 0},
       AG_ID_SPLINE,
       0,
       {}},
      {"cubic stopping at a double knot, then a smooth simple knot",
       3,
       {0, 0, 0, 0, 1, 1, 2, 3, 3, 3, 3},
       {0, 0, 0, 1, 0, 0, 2, 0, 0, 2, 0, 0, 2, 1, 0, 2, 2, 0, 3, 3, 0},
       AG_ID_CURVE,
       2,
       {1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IgesBuilder b;
    const int de = b.Add(Spline126(c.degree, c.knots, c.pts));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(de));
    ASSERT_EQ(1u, f.got.objects.size());
    AG_OB *ob = f.got.objects[0].ob.get();
    EXPECT_EQ(c.rec, ob->rec);
    // The file's curve, traced point for point by what was read.
    const std::vector<double> inner(c.knots.begin() + 1, c.knots.end() - 1);
    SplinePtr ref(MakeSpline(3, c.degree, inner, c.pts));
    ASSERT_TRUE(ref);
    for (int k = 0; k <= 64; k++) {
      const double t = c.knots.back() * k / 64;
      double P[3], Q[3];
      ASSERT_GE(ag_eval1_0(t, ob, P), 0);
      ASSERT_GE(ag_eval1_0(t, ref.get(), Q), 0);
      EXPECT_LT(Dist(P, Q), 1e-12) << t;
    }
    if (c.rec == AG_ID_SPLINE) continue;
    // Pieces smooth through their knots, meeting at corners: as few as
    // the corners allow.
    AG_CURVE *crv = static_cast<AG_CURVE *>(ob);
    ASSERT_EQ(c.pieces, crv->nbs);
    AG_SPLINE *bs = crv->bs0;
    for (int i = 0; i < crv->nbs; i++, bs = bs->next) {
      EXPECT_EQ(1, ag_ob_is_g1(bs)) << "piece " << i;
      EXPECT_EQ(c.spans[i], ag_bs_nspans(bs)) << "piece " << i;
      double d[2];
      ASSERT_GE(ag_domain(bs, d), 0);
      if (i > 0) {
        EXPECT_EQ(0, ag_crv_g1_at(crv, d[0])) << "joint before piece " << i;
      }
    }
  }
}

TEST(IgesReadSurfaces, RevolutionSweeps) {
  const double pi = 3.141592653589793;
  struct Case {
    const char *name;
    double sa, ta;
    int rc;
    double v0, v1;  // the v range of the surface
  } cases[] = {
      {"quarter turn", 0.0, pi / 2, 0, 0.0, pi / 2},
      {"two degrees", 0.0, 2 * pi / 180, 0, 0.0, 2 * pi / 180},
      {"350 degrees", 0.0, 350 * pi / 180, 0, 0.0, 350 * pi / 180},
      {"end before start: a full turn", 1.0, 0.5, 0, 0.0, 2 * pi},
      {"a sweep too small", 0.0, 1e-12, AF_ILLEGAL_INPUT, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IgesBuilder b;
    IgesEntity axis = Line(0, 0, 0, 0, 0, 1), gen = Line(1, 0, 0, 1, 0, 1);
    axis.status[1] = gen.status[1] = 1;
    const int pa = b.Add(axis), pg = b.Add(gen);
    char p[128];
    snprintf(p, sizeof p, "%d,%d,%.17g,%.17g;", pa, pg, c.sa, c.ta);
    const int rev = b.Add(EntityOf(120, p));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(c.rc, f.Read(rev));
    if (c.rc) {
      EXPECT_TRUE(f.got.objects.empty());
      continue;
    }
    ASSERT_EQ(1u, f.got.objects.size());
    AG_SURFACE *srf = static_cast<AG_SURFACE *>(f.got.objects[0].ob.get());
    ASSERT_EQ(AG_ID_SURFACE, srf->rec);
    double d[4];
    ASSERT_GE(ag_domain(srf, d), 0);
    EXPECT_NEAR(c.v0, d[1], 1e-12);
    EXPECT_NEAR(c.v1, d[3], 1e-12);
    if (c.v1 - c.v0 > 2 * pi - 1e-9) continue;
    // The sweep runs right-handed about the axis, from the generatrix.
    for (double frac : {0.0, 0.5, 1.0}) {
      const double a = c.v0 + frac * (c.v1 - c.v0);
      double P[3];
      ASSERT_GE(ag_eval_srf_pt(0.5 * (d[0] + d[2]), a, srf, P), 0);
      // Within the kernel's fitting tolerance of the exact circle.
      EXPECT_NEAR(cos(a), P[0], 1e-6) << frac;
      EXPECT_NEAR(sin(a), P[1], 1e-6) << frac;
      EXPECT_NEAR(0.5, P[2], 1e-9) << frac;
    }
  }
}

TEST(IgesReadSurfaces, RuledBetweenRailsOrToAPoint) {
  // Rails: a line along x at z = 0 and one along x at z = 2 (the second
  // reversed in the file when the direction flag is 1), or a point.
  struct Case {
    const char *name;
    bool second_reversed, first_point, second_point;
    int flag, rc;
  } cases[] = {
      {"two curves", false, false, false, 0, 0},
      {"second curve reversed, flag 1", true, false, false, 1, 0},
      {"curve to a point", false, false, true, 0, 0},
      {"point to a curve", false, true, false, 0, 0},
      {"two points", false, true, true, 0, AF_ILLEGAL_INPUT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IgesBuilder b;
    IgesEntity r1 = c.first_point ? EntityOf(116, "0.5,0.,2.;") : Line(0, 0, 0, 1, 0, 0);
    IgesEntity r2 = c.second_point      ? EntityOf(116, "0.5,0.,2.;")
                    : c.first_point     ? Line(0, 0, 0, 1, 0, 0)
                    : c.second_reversed ? Line(1, 0, 2, 0, 0, 2)
                                        : Line(0, 0, 2, 1, 0, 2);
    r1.status[1] = r2.status[1] = 1;
    const int p1 = b.Add(r1), p2 = b.Add(r2);
    char p[64];
    snprintf(p, sizeof p, "%d,%d,%d,0;", p1, p2, c.flag);
    const int rul = b.Add(EntityOf(118, p));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(c.rc, f.Read(rul));
    if (c.rc) continue;
    ASSERT_EQ(1u, f.got.objects.size());
    AG_SURFACE *srf = static_cast<AG_SURFACE *>(f.got.objects[0].ob.get());
    ASSERT_EQ(AG_ID_SURFACE, srf->rec);
    double d[4];
    ASSERT_GE(ag_domain(srf, d), 0);
    EXPECT_NEAR(0.0, d[1], 1e-12);
    EXPECT_NEAR(1.0, d[3], 1e-12);
    // v runs from the first rail to the second.
    for (double u : {0.0, 0.5, 1.0}) {
      double P[3];
      ASSERT_GE(ag_eval_srf_pt(d[0] + u * (d[2] - d[0]), 0.0, srf, P), 0);
      EXPECT_NEAR(c.first_point ? 2.0 : 0.0, P[2], 1e-12);
      ASSERT_GE(ag_eval_srf_pt(d[0] + u * (d[2] - d[0]), 1.0, srf, P), 0);
      EXPECT_NEAR(c.first_point ? 0.0 : 2.0, P[2], 1e-12);
      if (!c.first_point && !c.second_point) {
        EXPECT_NEAR(u, P[0], 1e-12);
      }
    }
  }
}

TEST(IgesReadWalk, CyclesAndDeepChainsEndCleanly) {
  // Each file names an entry from inside itself; the walk skips the repeat
  // (journalled) and goes on.
  {
    SCOPED_TRACE("group naming itself");
    IgesBuilder b;
    const int line = b.Add(Line(0, 0, 0, 1, 0, 0));
    const int g = b.Add(EntityOf(402, "2," + std::to_string(line) + ",3;", 1));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(g));
    EXPECT_EQ(1u, f.got.objects.size());
    EXPECT_NE(std::string::npos, f.Journal().find("DE 3 (type 402, form 1): skipped"));
  }
  {
    SCOPED_TRACE("instance of a definition holding the instance");
    IgesBuilder b;
    const int line = b.Add(Line(0, 0, 0, 1, 0, 0));
    b.Add(EntityOf(308, "0,3HSUB,2," + std::to_string(line) + ",5;"));
    const int inst = b.Add(EntityOf(408, "3,0.,0.,1.,1.;"));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(inst));
    ASSERT_EQ(1u, f.got.objects.size());
    double S[3];
    CurveEnd(f.got.objects[0].ob.get(), 0, S);
    EXPECT_NEAR(1.0, S[2], 1e-12);  // the instance's translation
    EXPECT_NE(std::string::npos, f.Journal().find("skipped, it names itself"));
  }
  {
    SCOPED_TRACE("composite naming itself");
    IgesBuilder b;
    const int line = b.Add(Line(0, 0, 0, 1, 0, 0));
    const int comp = b.Add(EntityOf(102, "2," + std::to_string(line) + ",3;"));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(AF_UNEXPECTED_VALUE, f.Read(comp));
    EXPECT_TRUE(f.got.objects.empty());
  }
  {
    SCOPED_TRACE("shell whose face names the shell as its surface");
    IgesBuilder b;
    IgesEntity e502 = EntityOf(502, "1,0.,0.,0.;", 1), e110 = Line(0, 0, 0, 0, 0, 0),
               e504 = EntityOf(504, "1,3,1,1,1,1;", 1), e508 = EntityOf(508, "1,0,5,1,1,0;", 1),
               e510 = EntityOf(510, "11,1,1,7;", 1), e514 = EntityOf(514, "2,9,1,9,0;", 1);
    for (IgesEntity *e : {&e502, &e110, &e504, &e508, &e510, &e514}) e->status[1] = 1;
    b.Add(e502), b.Add(e110), b.Add(e504), b.Add(e508), b.Add(e510);
    const int sh = b.Add(e514);
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    // The reader refuses the face (its surface is a shell); the walk skips
    // the unreadable member at both of its uses and ends.
    EXPECT_EQ(0, f.Read(sh));
    EXPECT_TRUE(f.got.objects.empty());
    const std::string j = f.Journal();
    const std::string skipped = "DE 11: member DE 9 skipped, unreadable";
    const size_t first = j.find(skipped);
    ASSERT_NE(std::string::npos, first) << j;
    EXPECT_NE(std::string::npos, j.find(skipped, first + 1)) << j;
  }
  {
    SCOPED_TRACE("a chain of groups deeper than the limit");
    IgesBuilder b;
    int inner = b.Add(Line(0, 0, 0, 1, 0, 0));
    for (int i = 0; i < AF_IGESR_MAX_ENTITY_DEPTH + 4; i++)
      inner = b.Add(EntityOf(402, "1," + std::to_string(inner) + ";", 1));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(inner));
    EXPECT_TRUE(f.got.objects.empty());
    EXPECT_NE(std::string::npos, f.Journal().find("nested deeper than"));
  }
}

TEST(IgesReadWalk, SingularSubfigureScale) {
  for (const char *scale : {"0.", "1.D400"}) {
    SCOPED_TRACE(scale);
    IgesBuilder b;
    const int line = b.Add(Line(0, 0, 0, 1, 0, 0));
    b.Add(EntityOf(308, "0,3HSUB,1," + std::to_string(line) + ";"));
    const int inst = b.Add(EntityOf(408, std::string("3,0.,0.,0.,") + scale + ";"));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    const int rc = f.Read(inst);
    EXPECT_TRUE(rc == AF_UNEXPECTED_VALUE || rc < 0) << rc;
    EXPECT_TRUE(f.got.objects.empty());
  }
}

namespace {

/* The object written by the bridge's writer under the settings and read
 * back through the entry point, entry by entry as the application does. */
struct RoundTrip {
  IgesOut out;
  IgesIn *in = nullptr;
  IgesReadCollector got;
  std::vector<int> rcs;
  /* The entity written for a group or an assembly is read on its own (the
   * 184 is a definition and the group's faces stand alone as well); other
   * files entry by entry. */
  RoundTrip(AG_OB *ob, int solid, int surface) : out(solid, surface) {
    const int top = AF_WriteAG_ObjectToIGES(ob, nullptr, 0, 0, 0, &out.w);
    EXPECT_GT(top, -1);
    in = new IgesIn(out);
    EXPECT_EQ(0, in->begin_rc);
    if ((solid == 184 || solid == 402) && top > 0)
      rcs.push_back(AF_ReadIGESToAG_Objects(&in->r, in->DE(top), &got, &IgesReadCollector::Take));
    else
      rcs = IgesReadEntries(&in->r, &got);
  }
  ~RoundTrip() {
    got.objects.clear();
    delete in;
  }
  RoundTrip(const RoundTrip &) = delete;
  RoundTrip &operator=(const RoundTrip &) = delete;
};

}  // namespace

TEST(IgesReadRoundTrip, FacesAndShells) {
  // A 2 x 3 rectangle, the same with a corner cut off (area 6 - 0.75 x
  // 0.5 x 3... in parameter space a quarter of the patch's corner), and the
  // unit cube.
  struct Case {
    const char *name;
    int object;  // 0 rectangle, 1 cut rectangle, 2 cube
    int solid, surface;
    int surfaces, faces;  // expected bare surfaces and faces
    double area;
  } cases[] = {
      {"rectangle, bare surface", 0, 0, 128, 1, 0, 6.0},
      {"rectangle under 143", 0, 0, 143, 1, 0, 6.0},
      {"cut rectangle under 143", 1, 0, 143, 0, 1, 6.0 - 0.75},
      {"cut rectangle under 144", 1, 0, 144, 0, 1, 6.0 - 0.75},
      {"cube, separate faces", 2, 0, 143, 6, 0, 6.0},
      {"cube as a solid assembly", 2, 184, 143, 6, 0, 6.0},
      {"cube as a group", 2, 402, 144, 6, 0, 6.0},
      {"cube as a B-rep", 2, 186, 143, 0, 6, 6.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AG_OB *ob = nullptr;
    if (c.object == 0) ob = QuadFace({0, 0, 0}, {2, 0, 0}, {0, 3, 0});
    if (c.object == 1)
      ob = PolyFace({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {{0, 0}, {1, 0}, {1, 0.5}, {0.5, 1}, {0, 1}});
    if (c.object == 2) ob = CubeShell();
    ObPtr keep(ob);
    RoundTrip rt(ob, c.solid, c.surface);
    for (int rc : rt.rcs) EXPECT_EQ(0, rc);
    EXPECT_EQ(c.surfaces, (int)rt.got.OfClass(AG_ID_SURFACE).size());
    EXPECT_EQ(c.faces, (int)rt.got.Faces().size());
    double area = rt.got.FaceArea();
    for (AG_OB *s : rt.got.OfClass(AG_ID_SURFACE)) {
      AG_FACE *face = ag_face_from_srf(static_cast<AG_SURFACE *>(ag_ob_copy(s)));
      ASSERT_NE(nullptr, face);
      area += MeasureFace(face).area;
      ag_db_face(&face);
    }
    EXPECT_NEAR(c.area, area, 1e-9 * c.area);
    // The faces and surfaces span the object's box.
    double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
    for (const IgesReadObject &o : rt.got.objects) {
      double l[3], h[3];
      ASSERT_EQ(0, ag_box_get(o.ob.get(), l, h));
      for (int k = 0; k < 3; k++) lo[k] = fmin(lo[k], l[k]), hi[k] = fmax(hi[k], h[k]);
    }
    const double want_hi[3] = {c.object == 2 ? 1.0 : 2.0, c.object == 2 ? 1.0 : 3.0,
                               c.object == 2 ? 1.0 : 0.0};
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(0.0, lo[k], 1e-9) << k;
      EXPECT_NEAR(want_hi[k], hi[k], 1e-9) << k;
    }
  }
}

TEST(IgesReadFaces, LoopDirectionAndPlaneCropping) {
  // Loops in (u, v) of a plane patch; the 144 reader turns an outer loop
  // stored clockwise before trimming, and crops a large plane to twice the
  // box of a small loop.
  struct Case {
    const char *name;
    double size;  // of the square patch
    std::vector<Uv> loop;
    double area;
    double box_lo[2], box_hi[2];  // of the face's surface in x and y
  } cases[] = {
      {"counter-clockwise", 2.0, {{0, 0}, {1, 0}, {1, 0.5}, {0.5, 1}, {0, 1}}, 4.0 - 0.5,
       {0, 0}, {2, 2}},
      {"clockwise", 2.0, {{0, 1}, {0.5, 1}, {1, 0.5}, {1, 0}, {0, 0}}, 4.0 - 0.5, {0, 0}, {2, 2}},
      {"small loop on a large plane", 1000.0,
       {{0.5, 0.5}, {0.501, 0.5}, {0.501, 0.501}, {0.5, 0.501}}, 1.0, {499.5, 499.5},
       {501.5, 501.5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    FacePtr face(PolyFace({0, 0, 0}, {c.size, 0, 0}, {0, c.size, 0}, c.loop));
    RoundTrip rt(face.get(), 0, 144);
    ASSERT_EQ(1u, rt.got.objects.size());
    ASSERT_EQ(1u, rt.got.Faces().size());
    AG_FACE *got = rt.got.Faces()[0];
    EXPECT_NEAR(c.area, MeasureFace(got).area, 1e-9 * c.area);
    double lo[3], hi[3];
    ASSERT_EQ(0, ag_box_get(got->srf, lo, hi));
    for (int k = 0; k < 2; k++) {
      EXPECT_NEAR(c.box_lo[k], lo[k], 1e-9 * c.size) << k;
      EXPECT_NEAR(c.box_hi[k], hi[k], 1e-9 * c.size) << k;
    }
  }
}

TEST(IgesReadFaces, TrimLoopArgumentsAndEmptyCurves) {
  {
    MessageCapture cap;
    AG_CURVE *model = LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1);
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BuildAG_FACEFromTrimLoops(128, nullptr, 1, 1, &model, nullptr));
    EXPECT_TRUE(cap.Has("ILLEGAL INPUT: (!(!ppFace)) failed")) << cap.All();
    EXPECT_EQ(nullptr, model);  // taken over and deleted
  }
  {
    MessageCapture cap;
    double P[3] = {0, 0, 0};
    AG_OB *pt = ag_bld_pnt(3, nullptr);
    memcpy(static_cast<AG_POINT *>(pt)->array, P, sizeof P);
    AG_CURVE *pcrv = LineCurve({0.2, 0.2}, {0.8, 0.2}, 0, 1);
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_BuildAG_FACEFromTrimLoops(128, &pt, 1, 1, nullptr, &pcrv));
    EXPECT_TRUE(cap.Has("ILLEGAL INPUT: (!(!face)) failed")) << cap.All();
    ag_ob_delete(&pt);
  }
  {
    SCOPED_TRACE("parameter curve outside the face");
    AG_OB *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_CURVE *pcrv = LineCurve({2, 2}, {3, 2}, 0, 1);
    AG_CURVE *model = LineCurve({2, 2, 0}, {3, 2, 0}, 0, 1);
    EXPECT_EQ(0, AF_BuildAG_FACEFromTrimLoops(128, &srf, 1, 1, &model, &pcrv));
    ASSERT_NE(nullptr, srf);
    EXPECT_EQ(AG_ID_FACE, srf->rec);  // the surface became an untrimmed face
    EXPECT_EQ(nullptr, model);
    EXPECT_NEAR(1.0, MeasureFace(static_cast<AG_FACE *>(srf)).area, 1e-12);
    ag_ob_delete(&srf);
  }
  {
    SCOPED_TRACE("model curve of pieces that do not join");
    AG_OB *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_CURVE *model = MakeCurve(3, {MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1),
                                    MakeLine(3, {0, 1, 0}, {1, 1, 0}, 1, 2)},
                                -1);
    AG_CURVE *given = model;
    EXPECT_EQ(0, AF_BuildAG_FACEFromTrimLoops(128, &srf, 1, 1, &model, nullptr));
    EXPECT_EQ(given, model);  // handed back untouched
    EXPECT_EQ(AG_ID_SURFACE, srf->rec);
    ag_db_crv(&model);
    ag_ob_delete(&srf);
  }
}

TEST(IgesReadFaces, CurveOnSurfaceWithoutModelCurve) {
  FacePtr face(PolyFace({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {{0, 0}, {1, 0}, {1, 0.5}, {0, 1}}));
  IgesOut out(0, 144);
  const int top = AF_WriteAG_ObjectToIGES(face.get(), nullptr, 0, 0, 0, &out.w);
  ASSERT_TRUE(top > 0 && top % 2 == 1);
  IgesIn in(out);
  ASSERT_EQ(0, in.begin_rc);
  const std::vector<int> loops = in.OfType(142);
  ASSERT_EQ(1u, loops.size());
  AF_IGES_ENTITY_142 *e = in.Entity<AF_IGES_ENTITY_142>(loops[0]);
  ASSERT_NE(nullptr, e);
  e->item.curve = 0;
  AG_OB *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  IgesReadCollector got;
  EXPECT_EQ(0, AF_ConvertIGESCurveOnSurface(nullptr, loops[0], 1, nullptr, in.DE(top), 128, &srf,
                                            nullptr, &in.r, &got, &IgesReadCollector::Take));
  EXPECT_EQ(AG_ID_SURFACE, srf->rec);  // nothing trimmed, nothing made
  EXPECT_TRUE(got.objects.empty());
  ag_ob_delete(&srf);
}

TEST(IgesReadFaces, CylinderFaceReadsItsAngleInEitherUnit) {
  // A 144 on a cylinder of radius 2 about the z axis (192 form 1, angle 0
  // along x): the band between the angles 0.5 and 2 and the heights 1 and
  // 3, its parameter curve the rectangle of those angles and heights,
  // written in radians by one file and in degrees by the other.  The
  // surface's circle parameter is not the angle: the face must still be
  // exactly the band, area R (a1 - a0) h = 6.
  const double R = 2.0, a0 = 0.5, a1 = 2.0;
  const struct {
    const char *unit;
    double per_radian;
  } rows[] = {{"radians", 1.0}, {"degrees", 180.0 / M_PI}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.unit);
    IgesBuilder b;
    auto num = [](double v) {
      char buf[64];
      snprintf(buf, sizeof buf, "%.17g", v);
      return std::string(buf);
    };
    auto at = [&](double a, double z) {
      return num(R * cos(a)) + "," + num(R * sin(a)) + "," + num(z);
    };
    const int loc = b.Add(EntityOf(116, "0.,0.,0.;"));
    const int axis = b.Add(EntityOf(123, "0.,0.,1.;"));
    const int ref = b.Add(EntityOf(123, "1.,0.,0.;"));
    const int cyl = b.Add(EntityOf(192, std::to_string(loc) + "," + std::to_string(axis) + ",2.," +
                                            std::to_string(ref) + ";",
                                   1));
    // The model loop: the lower arc, up at a1, the upper arc (an arc runs
    // counter-clockwise, so it is stored from a0 and comes in reversed),
    // down at a0.
    auto arc = [&](double z) {
      return EntityOf(100, num(z) + ",0.,0.," + num(R * cos(a0)) + "," + num(R * sin(a0)) + "," +
                               num(R * cos(a1)) + "," + num(R * sin(a1)) + ";");
    };
    const int m1 = b.Add(arc(1.0));
    const int m2 = b.Add(EntityOf(110, at(a1, 1.0) + "," + at(a1, 3.0) + ";"));
    const int m3 = b.Add(arc(3.0));
    const int m4 = b.Add(EntityOf(110, at(a0, 3.0) + "," + at(a0, 1.0) + ";"));
    const int model = b.Add(EntityOf(102, "4," + std::to_string(m1) + "," + std::to_string(m2) +
                                              "," + std::to_string(m3) + "," + std::to_string(m4) +
                                              ";"));
    const double u0 = a0 * row.per_radian, u1 = a1 * row.per_radian;
    const int p1 = b.Add(Line(u0, 1, 0, u1, 1, 0)), p2 = b.Add(Line(u1, 1, 0, u1, 3, 0));
    const int p3 = b.Add(Line(u1, 3, 0, u0, 3, 0)), p4 = b.Add(Line(u0, 3, 0, u0, 1, 0));
    const int pcrv = b.Add(EntityOf(102, "4," + std::to_string(p1) + "," + std::to_string(p2) +
                                             "," + std::to_string(p3) + "," + std::to_string(p4) +
                                             ";"));
    const int cos142 = b.Add(EntityOf(142, "0," + std::to_string(cyl) + "," + std::to_string(pcrv) +
                                               "," + std::to_string(model) + ",2;"));
    const int face = b.Add(EntityOf(144, std::to_string(cyl) + ",1,0," + std::to_string(cos142) + ";"));
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(face));
    const std::vector<AG_FACE *> faces = f.got.Faces();
    ASSERT_EQ(1u, faces.size());
    EXPECT_NEAR(R * (a1 - a0) * 2.0, MeasureFace(faces[0]).area, 1e-6);
    // Every edge lies on the band's border, within the kernel's distance
    // tolerance at which the edges are made from the parameter curves.
    double tol = 0.0;
    ag_tol_dist(&tol);
    AG_TEDGE *te = faces[0]->ob->te0;
    do {
      double d[2];
      ASSERT_GE(ag_crv_domain(te->edge, d), 0);
      for (int k = 0; k <= 8; k++) {
        double X[3];
        ag_eval_crv_pt(d[0] + (d[1] - d[0]) * k / 8.0, te->edge, X);
        const double angle = atan2(X[1], X[0]);
        EXPECT_NEAR(R, hypot(X[0], X[1]), tol);
        const double to_side = fmin(fmin(fabs(angle - a0), fabs(angle - a1)) * R,
                                    fmin(fabs(X[2] - 1.0), fabs(X[2] - 3.0)));
        EXPECT_LT(to_side, tol);
      }
      te = te->next;
    } while (te != faces[0]->ob->te0);
  }
}

TEST(IgesReadPrimitives, SolidsAgainstFormulas) {
  const double pi = 3.141592653589793;
  struct Case {
    const char *name;
    int type;
    const char *params;
    int xform;  // 1: placed by a translation (5, 0, 0) entity
    int rec;
    double volume, area;  // volume 0: a surface (area only)
  } cases[] = {
      {"block", 150, "2.,3.,4.,1.,1.,1.,1.,0.,0.,0.,0.,1.;", 0, AG_ID_SHELL, 24.0, 52.0},
      {"block placed", 150, "2.,3.,4.;", 1, AG_ID_SHELL, 24.0, 52.0},
      {"cylinder", 154, "3.,1.,0.,0.,0.,0.,0.,1.;", 0, AG_ID_SHELL, 3 * pi, 2 * pi * 3 + 2 * pi},
      {"cone frustum", 156, "3.,2.,1.,0.,0.,0.,0.,0.,1.;", 0, AG_ID_SHELL,
       pi * 3 * (4 + 2 + 1) / 3.0, pi * (2 + 1) * sqrt(9.0 + 1.0) + pi * 4 + pi},
      {"sphere", 158, "2.,5.,0.,0.;", 0, AG_ID_SURFACE, 0.0, 4 * pi * 4},
      {"torus", 160, "3.,1.,0.,0.,0.,0.,0.,1.;", 0, AG_ID_SURFACE, 0.0, 4 * pi * pi * 3 * 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IgesBuilder b;
    int de;
    if (c.xform) {
      const int m = b.Add(EntityOf(124, "1.,0.,0.,5.,0.,1.,0.,0.,0.,0.,1.,0.;"));
      de = b.Add(EntityOf(c.type, c.params, 0, m));
    } else {
      de = b.Add(EntityOf(c.type, c.params));
    }
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(de));
    ASSERT_EQ(1u, f.got.objects.size());
    AG_OB *ob = f.got.objects[0].ob.get();
    ASSERT_EQ(c.rec, ob->rec);
    if (c.rec == AG_ID_SHELL) {
      AG_SHELL *sh = static_cast<AG_SHELL *>(ob);
      EXPECT_EQ(1, sh->outer);
      EXPECT_EQ(0, ag_check(sh));
      const Measure m = MeasureShell(sh);
      EXPECT_NEAR(c.volume, m.volume, 1e-6 * c.volume);
      EXPECT_NEAR(c.area, m.area, 1e-6 * c.area);
    } else {
      AG_FACE *face = ag_face_from_srf(static_cast<AG_SURFACE *>(ag_ob_copy(ob)));
      ASSERT_NE(nullptr, face);
      EXPECT_NEAR(c.area, MeasureFace(face).area, 1e-6 * c.area);
      ag_db_face(&face);
    }
    double lo[3], hi[3];
    ASSERT_EQ(0, ag_box_get(ob, lo, hi));
    if (c.xform) {
      EXPECT_NEAR(5.0, lo[0], 1e-9);
      EXPECT_NEAR(7.0, hi[0], 1e-9);
    }
    if (c.type == 158) {
      EXPECT_NEAR(3.0, lo[0], 1e-6);  // about (5, 0, 0)
      EXPECT_NEAR(7.0, hi[0], 1e-6);
    }
  }
}

TEST(IgesReadFaces, ShellOrientationFlipsFaces) {
  // The cube as a B-rep, read as written and with the 514's orientation
  // flag of its first face set to 0 (reversed).
  ShellPtr cube(CubeShell());
  IgesOut out(186, 143);
  ASSERT_GT(AF_WriteAG_ObjectToIGES(cube.get(), nullptr, 0, 0, 0, &out.w), 0);
  FILE *fp = out.Finish();
  std::string text = ReadAll(fp);
  fclose(fp);
  // The 514's parameter line begins "514,6,<face DE>,1,".
  const size_t at = text.find("514,6,");
  ASSERT_NE(std::string::npos, at);
  const size_t flag = text.find(",1,", at + 6);
  ASSERT_NE(std::string::npos, flag);
  std::string flipped = text;
  flipped[flag + 1] = '0';
  int flips[2][6];
  int n = 0;
  for (const std::string *t : {&text, &flipped}) {
    IgesReader r(*t);
    ASSERT_EQ(0, r.rc);
    IgesReadCollector got;
    for (int rc : IgesReadEntries(&r.r, &got)) EXPECT_EQ(0, rc);
    const std::vector<AG_FACE *> faces = got.Faces();
    ASSERT_EQ(6u, faces.size());
    for (int i = 0; i < 6; i++) flips[n][i] = faces[i]->flipnorm;
    n++;
  }
  EXPECT_NE(flips[0][0], flips[1][0]);
  for (int i = 1; i < 6; i++) EXPECT_EQ(flips[0][i], flips[1][i]) << i;
}

TEST(IgesReadWalk, CycleFilesImportWithAJournalLinePerEntry) {
  struct Case {
    const char *file;
    size_t objects;
  } cases[] = {
      {"iges_cycle_group.igs", 1},
      {"iges_cycle_subfigure.igs", 1},
      {"iges_cycle_composite.igs", 0},
      {"iges_cycle_shell.igs", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const std::string bytes = DataFileBytes(c.file);
    ASSERT_FALSE(bytes.empty());
    FILE *journal = tmpfile();
    {
      IgesReader r(bytes, journal);
      ASSERT_EQ(0, r.rc);
      IgesReadCollector got;
      std::vector<int> entries;
      for (int i = 0; i < r.r.DE_count; i++)
        if (IgesIndependent(r.r.DE_table[i])) entries.push_back(r.r.DE_table[i].sequence_number);
      for (int de : entries) {
        AF_IGES_DE *pde = nullptr;
        ASSERT_EQ(0, AF_IGESR_GetDE(&r.r, de, &pde));
        const int rc = AF_ReadIGESToAG_Objects(&r.r, pde, &got, &IgesReadCollector::Take);
        EXPECT_TRUE(rc == 0 || rc == AF_UNEXPECTED_VALUE) << rc;
      }
      EXPECT_EQ(c.objects, got.objects.size());
      const std::string j = ReadAll(journal);
      for (int de : entries)
        EXPECT_NE(std::string::npos, j.find("DE " + std::to_string(de) + " (")) << de << "\n" << j;
    }
    fclose(journal);
  }
}

namespace {

/* The closed square loop [a, b]^2 in the (u, v) plane, or on the plane
 * z = 0 in space, counter-clockwise or clockwise, one line per side. */
AG_CURVE *SquareLoop(double a, double b, bool ccw, bool in_space) {
  std::vector<std::vector<double>> P = {{a, a}, {b, a}, {b, b}, {a, b}};
  if (!ccw) std::reverse(P.begin(), P.end());
  std::vector<AG_SPLINE *> sides;
  for (int i = 0; i < 4; i++) {
    std::vector<double> p0 = P[i], p1 = P[(i + 1) % 4];
    if (in_space) p0.push_back(0.0), p1.push_back(0.0);
    sides.push_back(MakeLine(in_space ? 3 : 2, p0, p1, i, i + 1));
  }
  return MakeCurve(in_space ? 3 : 2, sides);
}

}  // namespace

TEST(IgesReadFaces, TrimLoopsTurnedToTheirKind) {
  // The unit plane patch trimmed by an outer loop [0.1, 0.9]^2 and a hole
  // [0.4, 0.6]^2, each given in either direction, as parameter curves or
  // as model curves alone.
  struct Case {
    const char *name;
    bool outer_ccw, inner_ccw, in_space;
  } cases[] = {
      {"both as they should run", true, false, false},
      {"outer stored clockwise", false, false, false},
      {"inner stored counter-clockwise", true, true, false},
      {"model curves, both reversed", false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AG_OB *ob = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    for (int kind : {1, 2}) {
      const bool ccw = kind == 1 ? c.outer_ccw : c.inner_ccw;
      AG_CURVE *loop = kind == 1 ? SquareLoop(0.1, 0.9, ccw, c.in_space)
                                 : SquareLoop(0.4, 0.6, ccw, c.in_space);
      AG_CURVE *model = c.in_space ? loop : nullptr, *pcrv = c.in_space ? nullptr : loop;
      EXPECT_EQ(0, AF_BuildAG_FACEFromTrimLoops(128, &ob, 1, kind, &model, &pcrv));
      EXPECT_EQ(nullptr, model) << "the loop trimmed the face";
      EXPECT_EQ(nullptr, pcrv);
      ag_db_crv(&model);
    }
    ASSERT_EQ(AG_ID_FACE, ob->rec);
    AG_FACE *face = static_cast<AG_FACE *>(ob);
    EXPECT_NEAR(0.64 - 0.04, MeasureFace(face).area, 1e-9);
    EXPECT_EQ(face, face->next);  // one face, whatever the splits left
    ag_ob_delete(&ob);
  }
}

TEST(IgesReadAttributes, ColourDefinitionEntity) {
  // A negative colour number names a 314, whose percentages give the
  // colour; one that names anything else keeps the grey.
  struct Case {
    const char *name;
    bool names_314;
    float rgb[3];
  } cases[] = {
      {"colour definition", true, {0.2f, 0.4f, 0.6f}},
      {"pointer to a line", false, {0.75f, 0.75f, 0.75f}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    IgesBuilder b;
    const int def = b.Add(EntityOf(314, "20.,40.,60.;"));
    const int other = b.Add(Line(5, 5, 5, 6, 6, 6));
    IgesEntity m = Line(0, 0, 0, 1, 0, 0);
    m.color = -(c.names_314 ? def : other);
    const int de = b.Add(m);
    BuiltFile f(b);
    ASSERT_EQ(0, f.reader.rc);
    EXPECT_EQ(0, f.Read(de));
    ASSERT_EQ(1u, f.got.objects.size());
    for (int i = 0; i < 3; i++) EXPECT_NEAR(c.rgb[i], f.got.objects[0].rgb[i], 1e-6);
  }
}

TEST(IgesReadFaces, ACircleOnAPlanePullsBackExactly) {
  // A plane is affine in its parameters: the trimming circle maps onto
  // them exactly, so the face is the disc to rounding and every point of
  // its parameter curve lies on the circle.
  const double p00[3] = {-3, -2, 1}, p10[3] = {4, -2, 1}, p01[3] = {-3, 5, 1}, p11[3] = {4, 5, 1};
  AG_SURFACE *srf = ag_srf_bilinear(p00, p01, p10, p11);
  ASSERT_NE(nullptr, srf);
  srf->stype = AG_SRF_PLANE;
  AG_OB *ob = srf;
  const double centre[3] = {0.5, 1, 1}, normal[3] = {0, 0, 1}, r = 1.5;
  int status = 0;
  AG_CURVE *circle = ag_crv_circle_crn(centre, r, normal, 3, &status);
  ASSERT_NE(nullptr, circle);
  ASSERT_EQ(0, AF_BuildAG_FACEFromTrimLoops(108, &ob, 1, 1, &circle, nullptr));
  ag_ob_delete_as(&circle);
  ASSERT_EQ(AG_ID_FACE, ob->rec);
  AG_FACE *face = static_cast<AG_FACE *>(ob);
  EXPECT_NEAR(M_PI * r * r, MeasureFace(face).area, 1e-12 * M_PI * r * r);
  AG_TEDGE *te = face->ob->te0;
  do {
    AG_SPLINE *bs = te->pedge->bs0;
    for (int k = 0; k <= 16; k++) {
      const double t = *bs->node0->t + (*bs->noden->t - *bs->node0->t) * k / 16.0;
      double uv[3] = {0, 0, 0}, P[3];
      ASSERT_GE(ag_eval_crv_pt(t, te->pedge, uv), 0);
      ASSERT_GE(ag_eval_srf_pt(uv[0], uv[1], face->srf, P), 0);
      EXPECT_NEAR(r, hypot(P[0] - centre[0], P[1] - centre[1]), 1e-12);
    }
    te = te->next;
  } while (te != face->ob->te0);
  ag_ob_delete(&ob);
}

TEST(IgesReadEntry, UniformOffsetCurveIsOffsetInItsPlane) {
  // A line along x offset by 0.5 in the plane of +z: side 0 lies along
  // z x x = +y.
  IgesBuilder b;
  const int line = b.Add(Line(0, 0, 0, 1, 0, 0));
  const int off130 =
      b.Add(EntityOf(130, std::to_string(line) + ",1,0,0,1,0.5,0.,0.5,1.,0.,0.,1.,0.,1.;"));
  BuiltFile f(b);
  ASSERT_EQ(0, f.reader.rc);
  ASSERT_EQ(0, f.Read(off130));
  ASSERT_EQ(1u, f.got.objects.size());
  AG_OB *ob = f.got.objects[0].ob.get();
  ASSERT_EQ(AG_ID_CURVE, ob->rec);
  AG_CURVE *crv = static_cast<AG_CURVE *>(ob);
  double P0[3], P1[3];
  ag_crv_end_pt(crv, 0, P0);
  ag_crv_end_pt(crv, 1, P1);
  const double want0[3] = {0, 0.5, 0}, want1[3] = {1, 0.5, 0};
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(want0[i], P0[i], 1e-12);
    EXPECT_NEAR(want1[i], P1[i], 1e-12);
  }
}

TEST(IgesReadRoundTrip, HoleInAWholePlaneStaysAHole) {
  // A unit plane patch with the hole [0.4, 0.6]^2: its outer loop runs
  // along the patch's domain, so once read it leaves the face looking
  // whole; the bounded surface's second loop must still be a hole.
  for (int surface : {143, 144}) {
    SCOPED_TRACE(surface);
    AG_OB *ob = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    AG_CURVE *pcrv = SquareLoop(0.4, 0.6, false, false), *model = nullptr;
    ASSERT_EQ(0, AF_BuildAG_FACEFromTrimLoops(128, &ob, 1, 2, &model, &pcrv));
    ObPtr keep(ob);
    ASSERT_EQ(AG_ID_FACE, ob->rec);
    ASSERT_NEAR(0.96, MeasureFace(static_cast<AG_FACE *>(ob)).area, 1e-12);
    RoundTrip rt(ob, 0, surface);
    for (int rc : rt.rcs) EXPECT_EQ(0, rc);
    ASSERT_EQ(1u, rt.got.Faces().size());
    EXPECT_NEAR(0.96, rt.got.FaceArea(), 1e-9);
  }
}
