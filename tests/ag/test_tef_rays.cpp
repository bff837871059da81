/* test_tef_rays.cpp: the rays of an intersection line at a transversal
 * crossing of a face's boundary with another surface: a tedge of a square
 * crossing a plane with either face flipped and the tedge reversed or not,
 * checked against a point stepped along each ray; the class rows of the
 * decision with every sign of the tangent against the line and every
 * boundary sense; the boundary-sense test and its failures; the errors;
 * the direction sense along a tedge and the direction-between test. */
#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <vector>

#include "ag/ag.h"
#include "topo_fixtures.h"

namespace {

typedef std::array<int, 3> RayTriple;

/* Error hook calls recorded. */
std::vector<int> g_rays_errors;
int RaysRecording(int routine, int error, int, int, int *status) {
  g_rays_errors.push_back(routine * 100 + error);
  if (status) *status = routine;
  return routine;
}
struct RaysHook {
  AG_ERROR_HOOK saved = ag_error_hook;
  RaysHook() {
    g_rays_errors.clear();
    ag_error_hook = RaysRecording;
  }
  ~RaysHook() { ag_error_hook = saved; }
};

/* A crossing record at edge parameter t, its one crossing point on face G
 * with the piece kinds before (lower parameters) and after, on G's
 * boundary tedge bte at bt. */
struct RaysRec {
  AG_TEFXD *r = nullptr;
  RaysRec(double t, const double *P, AG_FACE *G, int before, int after,
          AG_TEDGE *bte = nullptr, double bt = 0.0) {
    const int tan[2] = {0, 0}, side[2] = {before, after};
    const double uv[2] = {0.5, 0.5}, uv4[4] = {0.5, 0.0, 0.5, 0.0};
    AG_TEFXD_PT *x = ag_bld_tefxd_pt(nullptr, G, uv, tan, side, bte, bt);
    r = ag_bld_te_bnd_x(nullptr, 0, P, uv4, t, t, -t, 0, x);
  }
  ~RaysRec() { ag_db_tefxd_ring(&r); }
};

/* The face F on the unit square of z = 0 (edges: 0 bottom +x, 1 right +y,
 * 2 top -x, 3 left -y) and a face G on y = -1 whose edges run 0 +x,
 * 1 +z, 2 -x, 3 -z: they only serve as the other face and its boundary. */
struct RaysScene {
  FacePtr F{QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
  FacePtr G{QuadFace({0, -1, -1}, {1, -1, -1}, {0, -1, 1})};
  std::vector<AG_TEDGE *> fe = FaceEdges(F.get());
  std::vector<AG_TEDGE *> ge = FaceEdges(G.get());
};

RayTriple Tr(const int *t) { return {t[0], t[1], t[2]}; }
const RayTriple kNone = {0, 0, 0};

/* ------------------------------------------------------------------------
 * Against a stepped point
 * ------------------------------------------------------------------------ */

/* A square face crossed by the plane x = 0.5 along one of its tedges, with
 * either face flipped and the tedge's edge reversed or not.  The kinds of
 * the pieces come from the geometry, the ray +D belongs to the face when
 * the point a small step back along D (where a curve ending here with
 * direction D comes from) lies in the face, the ray -D when a step along
 * D does. */
TEST(TefVtxCase, TransversalCrossingInsideATedgeAgreesWithSteppedPoints) {
  const double h = 1e-4, delta = 1e-3;
  for (int flipF = 0; flipF < 2; flipF++)
    for (int flipG = 0; flipG < 2; flipG++)
      for (int which = 0; which < 2; which++)  // bottom or top tedge
        for (int reversed = 0; reversed < 2; reversed++) {
          SCOPED_TRACE(testing::Message() << "flipF " << flipF << " flipG " << flipG
                                          << " tedge " << which << " reversed " << reversed);
          FacePtr F(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, flipF));
          FacePtr G(QuadFace({0.5, -1, -1}, {0.5, 2, -1}, {0.5, -1, 1}, flipG));
          AG_TEDGE *te = FaceEdges(F.get())[which == 0 ? 0 : 2];
          if (reversed) {
            double a[3], b[3];
            ag_ob_start_pt(te->edge, a);
            ag_ob_end_pt(te->edge, b);
            AG_CURVE *old = te->edge;
            te->edge = LineCurve({b[0], b[1], b[2]}, {a[0], a[1], a[2]}, 0, 1);
            te->revedge = 1;
            ag_ob_delete_as(&old);
          }
          const double t = 0.5;
          double P[3], Pm[3], Pp[3];
          ag_eval1_0(t, te->edge, P);
          ag_eval1_0(t - delta, te->edge, Pm);
          ag_eval1_0(t + delta, te->edge, Pp);
          double Q[3], NG[3], NF[3];
          ASSERT_GE(ag_eval_face_nrm(0.5, 0.5, G.get(), Q, nullptr, nullptr, NG), 0);
          ASSERT_GE(ag_eval_face_nrm(P[0], P[1], F.get(), Q, nullptr, nullptr, NF), 0);
          auto kind = [&](const double *X) { return (X[0] - 0.5) * NG[0] > 0 ? 1 : -1; };
          RaysRec rec(t, P, G.get(), kind(Pm), kind(Pp));
          int first[3], second[3], status = 0;
          ASSERT_EQ(ag_tef_vtx_case(0, te, rec.r, te, rec.r, NF, NG, first, second, &status),
                    0);
          EXPECT_EQ(status, 0);
          double D[3];
          ag_v_cross(NG, NF, D);
          auto inF = [&](double s) {
            const double y = P[1] + s * D[1];
            return y > 0 && y < 1 ? 1 : 0;
          };
          const int back = inF(-h), ahead = inF(h);
          EXPECT_EQ(back + ahead, 1);
          EXPECT_EQ(Tr(first), (RayTriple{back, back, 0}));
          EXPECT_EQ(Tr(second), (RayTriple{ahead, ahead, 0}));
        }
}

/* ------------------------------------------------------------------------
 * The class rows
 * ------------------------------------------------------------------------ */

/* One row inside the bottom tedge (T = +x, no turn): kinds before and
 * after (0 read as 3), the other normal setting D (d = T . D), the
 * boundary tedge of G the point lies on (its sense +1 along +x, -1
 * against), and the triples.  Without a twin face every twin-face test
 * passes. */
struct RaysRow {
  int c1, c2;
  int d;     /* +1, 0, -1 */
  int s;     /* sense of the boundary tedge for kind 4 pieces */
  RayTriple first, second;
};

const double *RaysOther(int d) {
  static const double kPlus[3] = {0, 1, 0}, kZero[3] = {1, 0, 0}, kMinus[3] = {0, -1, 0};
  return d > 0 ? kPlus : (d < 0 ? kMinus : kZero);
}

TEST(TefVtxCase, ClassRowsInsideATedge) {
  const RayTriple on = {1, 1, 0}, in = {1, 0, 0}, along = {1, 1, 1}, back = {1, 1, -1};
  const RaysRow rows[] = {
      {-1, -2, 1, 0, in, in},        {-2, -1, -1, 0, kNone, kNone},
      {-1, 0, 0, 0, kNone, kNone},   {1, 2, -1, 0, on, on},
      {2, 1, 1, 0, kNone, kNone},    {1, 1, 0, 0, kNone, kNone},
      {-1, 1, 1, 0, on, kNone},      {-2, 2, -1, 0, on, kNone},
      {1, -1, 1, 0, kNone, on},      {2, -2, -1, 0, kNone, on},
      /* I then N */
      {-1, 3, 1, 0, on, along},      {-1, 3, 0, 0, kNone, kNone},
      {-1, 4, -1, -1, back, kNone},  {-1, 4, 0, 1, kNone, kNone},
      {-1, 4, 1, -1, on, along},     {-1, 4, 1, 1, on, kNone},
      /* O then N */
      {1, 3, -1, 0, kNone, on},      {1, 3, 0, 0, kNone, along},
      {1, 3, 1, 0, kNone, along},    {2, 4, -1, -1, back, on},
      {2, 4, -1, 1, kNone, on},      {1, 4, 0, -1, kNone, along},
      {1, 4, 1, 1, kNone, kNone},
      /* N then I */
      {3, -1, 1, 0, along, on},      {3, -1, 0, 0, kNone, kNone},
      {4, -1, 0, -1, kNone, back},   {4, -2, -1, 1, kNone, kNone},
      {4, -1, 1, 1, kNone, on},
      /* N then O */
      {3, 1, 0, 0, on, kNone},       {3, 1, 1, 0, along, kNone},
      {4, 1, -1, -1, on, back},      {4, 2, 1, 1, kNone, kNone},
      {4, 1, 1, -1, along, kNone},
      /* N then N */
      {3, 3, 1, 0, along, along},    {0, 0, 1, 0, along, along},
      {3, 3, -1, 0, kNone, kNone},   {4, 4, -1, -1, back, back},
      {4, 4, 0, 1, kNone, kNone},    {4, 4, 1, 1, kNone, kNone},
      {3, 4, 1, -1, along, along},   {4, 3, 0, -1, kNone, back},
  };
  RaysScene sc;
  AG_TEDGE *te = sc.fe[0];
  const double P[3] = {0.5, 0, 0}, up[3] = {0, 0, 1};
  for (const RaysRow &row : rows) {
    SCOPED_TRACE(testing::Message() << "c1 " << row.c1 << " c2 " << row.c2 << " d " << row.d
                                    << " s " << row.s);
    AG_TEDGE *bte = row.s < 0 ? sc.ge[2] : sc.ge[0];
    RaysRec rec(0.5, P, sc.G.get(), row.c1, row.c2, bte, 0.5);
    int first[3], second[3], status = 0;
    EXPECT_EQ(ag_tef_vtx_case(0, te, rec.r, te, rec.r, up, RaysOther(row.d), first, second,
                              &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Tr(first), row.first);
    EXPECT_EQ(Tr(second), row.second);
  }
}

/* At the corner (1, 0, 0) the boundary turns from +x to +y: left about
 * +z, right about -z.  Pieces on one side of the other surface give both
 * rays only where the boundary turns right. */
TEST(TefVtxCase, TurnAtAVertexDecidesPiecesOnOneSide) {
  RaysScene sc;
  const double P[3] = {1, 0, 0}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  const double other[3] = {0.6, 0.8, 0};
  struct Row {
    int c;
    const double *N;
    RayTriple both;
  } rows[] = {{-1, up, kNone}, {-1, down, {1, 0, 0}}, {1, up, kNone}, {1, down, {1, 1, 0}}};
  for (const Row &row : rows) {
    RaysRec r1(1.0, P, sc.G.get(), row.c, 1), r2(0.0, P, sc.G.get(), 1, row.c);
    int first[3], second[3], status = 0;
    EXPECT_EQ(ag_tef_vtx_case(0, sc.fe[0], r1.r, sc.fe[1], r2.r, row.N, other, first, second,
                              &status),
              0);
    EXPECT_EQ(Tr(first), row.both);
    EXPECT_EQ(Tr(second), row.both);
  }
}

/* ------------------------------------------------------------------------
 * Boundary sense and its failures
 * ------------------------------------------------------------------------ */

TEST(TefBndSense, SignFollowsTheTedgeInItsFacesOrientation) {
  RaysScene sc;
  const double T[3] = {1, 0, 0};
  const double uv[2] = {0.5, 0.5};
  const int tan[2] = {0, 0}, side[2] = {4, 4};
  struct Row {
    int edge;
    int flip;
    int want;
  } rows[] = {{0, 0, 1}, {2, 0, -1}, {0, 1, -1}, {2, 1, 1}, {1, 0, 5}};
  for (const Row &row : rows) {
    AG_TEFXD_PT *x = ag_bld_tefxd_pt(nullptr, sc.G.get(), uv, tan, side, sc.ge[row.edge], 0.5);
    sc.G->flipnorm = row.flip;
    EXPECT_EQ(ag_tef_bnd_sense(T, sc.G.get(), x), row.want) << row.edge << " " << row.flip;
    ag_db_tefxd_pt(&x);
  }
  sc.G->flipnorm = 0;
  AG_TEFXD_PT *x = ag_bld_tefxd_pt(nullptr, sc.G.get(), uv, tan, side, sc.fe[0], 0.5);
  EXPECT_EQ(ag_tef_bnd_sense(T, sc.G.get(), x), 3);  // a tedge of another face
  x->bte = nullptr;
  EXPECT_EQ(ag_tef_bnd_sense(T, sc.G.get(), x), 2);
  ag_db_tefxd_pt(&x);
}

/* Each failing sense test leaves both triples empty, sets no status and
 * calls no hook. */
TEST(TefVtxCase, FailingBoundarySenseGivesNoRaysAndNoStatus) {
  RaysScene sc;
  const double P[3] = {0.5, 0, 0}, up[3] = {0, 0, 1}, other[3] = {0, 1, 0};
  AG_TEDGE *bare = sc.ge[3];
  AG_CURVE *held = bare->edge;
  AG_CURVE *point = LineCurve({0, -1, 0}, {0, -1, 0}, 0, 1);
  struct Row {
    AG_TEDGE *bte;
    AG_CURVE *edge; /* put on bte for the call */
    int code;
  } rows[] = {{bare, nullptr, 2}, {sc.fe[2], nullptr, 3}, {bare, point, 4}, {sc.ge[1], nullptr, 5}};
  for (const Row &row : rows) {
    SCOPED_TRACE(row.code);
    AG_CURVE *saved = row.bte->edge;
    if (row.bte == bare) bare->edge = row.edge;
    if (row.code == 4) {
      const int tan[2] = {0, 0}, side[2] = {4, 4};
      const double uv[2] = {0.5, 0.5};
      AG_TEFXD_PT *x = ag_bld_tefxd_pt(nullptr, sc.G.get(), uv, tan, side, bare, 0.5);
      const double T[3] = {1, 0, 0};
      EXPECT_EQ(ag_tef_bnd_sense(T, sc.G.get(), x), 4);
      ag_db_tefxd_pt(&x);
    }
    RaysHook hook;
    for (int at = 0; at < 2; at++) {
      RaysRec rec(0.5, P, sc.G.get(), at ? 4 : -1, at ? 1 : 4, row.bte, 0.5);
      int first[3] = {7, 7, 7}, second[3] = {7, 7, 7}, status = 0;
      EXPECT_EQ(ag_tef_vtx_case(0, sc.fe[0], rec.r, sc.fe[0], rec.r, up, other, first, second,
                                &status),
                1);
      EXPECT_EQ(status, 0);
      EXPECT_EQ(Tr(first), kNone);
      EXPECT_EQ(Tr(second), kNone);
    }
    EXPECT_TRUE(g_rays_errors.empty());
    row.bte->edge = saved;
  }
  bare->edge = held;
  ag_ob_delete_as(&point);
}

/* ------------------------------------------------------------------------
 * Errors
 * ------------------------------------------------------------------------ */

TEST(TefVtxCase, ErrorsGoToTheHookWithTheirNumbers) {
  RaysScene sc;
  const double P[3] = {1, 0, 0}, up[3] = {0, 0, 1}, other[3] = {0.6, 0.8, 0};
  const double d1 = sin(M_PI / 180.0), c1 = cos(M_PI / 180.0);
  const double tiltY[3] = {d1, 0, c1}, tiltX[3] = {0, d1, c1};
  /* A short normal along T1: both tangents pass the plane test, yet it is
   * square to their turn. */
  const double tiny[3] = {1e-3, 0, 0};
  struct Row {
    const char *what;
    const double *Nown, *Nother;
    int c1;
    int drop;  /* 1 te1 without edge, 2 te2 without edge */
    int error;
  } rows[] = {
      {"parallel normals", up, up, -1, 0, 1},
      {"te1 without edge", up, other, -1, 1, 13},
      {"te2 without edge", up, other, -1, 2, 14},
      {"kind 5", up, other, 5, 0, 10},
      {"te1 off the plane", tiltY, other, -1, 0, 7},
      {"te2 off the plane", tiltX, other, -1, 0, 8},
      {"degenerate turn", tiny, other, -1, 0, 2},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    AG_TEDGE *te1 = sc.fe[0], *te2 = sc.fe[1];
    AG_TEDGE *dropped = row.drop == 1 ? te1 : (row.drop == 2 ? te2 : nullptr);
    AG_CURVE *held = dropped ? dropped->edge : nullptr;
    if (dropped) dropped->edge = nullptr;
    RaysRec r1(1.0, P, sc.G.get(), row.c1, 1), r2(0.0, P, sc.G.get(), 1, 1);
    int first[3] = {7, 7, 7}, second[3] = {7, 7, 7}, status = 0;
    {
      RaysHook hook;
      EXPECT_EQ(ag_tef_vtx_case(0, te1, r1.r, te2, r2.r, row.Nown, row.Nother, first, second,
                                &status),
                1);
      EXPECT_EQ(g_rays_errors, std::vector<int>{AG_ERR_TEF_VTX_CASE * 100 + row.error});
    }
    EXPECT_EQ(Tr(first), kNone);
    EXPECT_EQ(Tr(second), kNone);
    /* The default hook leaves the routine id in the status. */
    status = 0;
    ag_tef_vtx_case(0, te1, r1.r, te2, r2.r, row.Nown, row.Nother, first, second, &status);
    EXPECT_EQ(status, AG_ERR_TEF_VTX_CASE);
    if (dropped) dropped->edge = held;
  }
}

/* ------------------------------------------------------------------------
 * Direction sense along a tedge, direction between two others
 * ------------------------------------------------------------------------ */

TEST(TeDirSense, SignAlongTheTedgeAndMissingPieces) {
  RaysScene sc;
  const double T[3] = {1, 0.2, 0};
  EXPECT_EQ(ag_te_dir_sense(T, 0.5, sc.fe[0], nullptr), 1);
  EXPECT_EQ(ag_te_dir_sense(T, 0.5, sc.fe[2], nullptr), -1);
  sc.F->flipnorm = 1;
  EXPECT_EQ(ag_te_dir_sense(T, 0.5, sc.fe[0], nullptr), -1);
  sc.F->flipnorm = 0;
  RaysHook hook;
  int status = 0;
  EXPECT_EQ(ag_te_dir_sense(T, 0.5, nullptr, &status), 0);
  AG_CURVE *held = sc.fe[1]->edge;
  sc.fe[1]->edge = nullptr;
  EXPECT_EQ(ag_te_dir_sense(T, 0.5, sc.fe[1], &status), 0);
  sc.fe[1]->edge = held;
  EXPECT_EQ(g_rays_errors, (std::vector<int>{AG_ERR_TE_DIR_SENSE * 100 + 1,
                                             AG_ERR_TE_DIR_SENSE * 100 + 1}));
  EXPECT_EQ(status, AG_ERR_TE_DIR_SENSE);
}

TEST(DirBetween, InsideTheAngleFromAToB) {
  const double N[3] = {0, 0, 1}, A[3] = {1, 0, 0}, B[3] = {0, 1, 0};
  struct Row {
    double X[3];
    int want;
  } rows[] = {
      {{1, 0, 0}, 1},   {{-1, 0, 0}, 0}, {{1, 1, 0}, 1},  {{0, 1, 0}, 1},
      {{-1, 1, 0}, 0},  {{1, -1, 0}, 0}, {{0, -1, 0}, 0},
  };
  for (const Row &row : rows)
    EXPECT_EQ(ag_dir_between(row.X, A, B, N), row.want)
        << row.X[0] << " " << row.X[1];
  const double Nm[3] = {0, 0, -1}, X[3] = {1, 1, 0};
  EXPECT_EQ(ag_dir_between(X, A, B, Nm), 0);  // the angle turning the other way
}

}  // namespace
