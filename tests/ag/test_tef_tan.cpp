/* test_tef_tan.cpp: the rays of the branches at a tangential crossing of
 * a face's boundary: one branch by the march-step sides of the surfaces
 * (sides alike give rays only along tedges on the other surface; a piece
 * going from one side to the other gives one ray on the boundary), two
 * branches with kind code 0 read from the neighbour or as 3, and the
 * errors of both workers. */
#include <gtest/gtest.h>
#include <math.h>

#include <array>
#include <vector>

#include "ag/ag.h"
#include "topo_fixtures.h"

namespace {

typedef std::array<int, 3> TanTriple;
TanTriple TanTr(const int *t) { return {t[0], t[1], t[2]}; }
const TanTriple kTanNone = {0, 0, 0};

std::vector<int> g_tan_errors;
int TanRecording(int routine, int error, int, int, int *status) {
  g_tan_errors.push_back(routine * 100 + error);
  if (status) *status = routine;
  return routine;
}
struct TanHook {
  AG_ERROR_HOOK saved = ag_error_hook;
  TanHook() {
    g_tan_errors.clear();
    ag_error_hook = TanRecording;
  }
  ~TanHook() { ag_error_hook = saved; }
};

/* A crossing record at t with one crossing point on G: kinds before and
 * after, tangency code tan, on G's boundary tedge bte at bt. */
struct TanRec {
  AG_TEFXD *r = nullptr;
  TanRec(double t, AG_FACE *G, int before, int after, AG_TEDGE *bte = nullptr,
         double bt = 0.5) {
    const int tan[2] = {1, 1}, side[2] = {before, after};
    const double uv[2] = {0.5, 0.5}, uv4[4] = {t, 0.0, t, 0.0};
    const double P[3] = {t, 0, 0};
    AG_TEFXD_PT *x = ag_bld_tefxd_pt(nullptr, G, uv, tan, side, bte, bt);
    r = ag_bld_te_bnd_x(nullptr, 0, P, uv4, t, t, -t, 0, x);
  }
  ~TanRec() { ag_db_tefxd_ring(&r); }
};

/* F: the unit square of z = 0 (bottom tedge along +x); G: a face of the
 * plane z = 0 too (the surfaces touch everywhere), whose bottom tedge
 * runs along +x and top tedge along -x (boundary senses +1 and -1). */
struct TanScene {
  FacePtr F{QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
  FacePtr G{QuadFace({-1, -1, 0}, {2, -1, 0}, {-1, 2, 0})};
  std::vector<AG_TEDGE *> fe = FaceEdges(F.get());
  std::vector<AG_TEDGE *> ge = FaceEdges(G.get());
};

const double kUp[3] = {0, 0, 1};

/* Inside the bottom tedge (T = +x) with the branch D = +x: rows of kinds,
 * march-step answers and the triples.  No twin face: the twin-face test
 * passes. */
TEST(TefVtxEdge, OneBranchByTheSidesOfTheMarch) {
  struct Row {
    int c1, c2, m1, m2, s;  /* s: boundary sense for kind 4 (+1 or -1) */
    TanTriple first, second;
  } rows[] = {
      /* Both surfaces on one side: rays only along tedges on the other
       * surface. */
      {-1, 1, 2, 2, 0, kTanNone, kTanNone},   {1, -1, 2, 2, 0, kTanNone, kTanNone},
      {-1, -2, -2, -2, 0, kTanNone, kTanNone}, {2, 1, -2, -2, 0, kTanNone, kTanNone},
      {3, -1, 2, 2, 0, {1, 1, 1}, kTanNone},   {-1, 3, 2, 2, 0, kTanNone, {1, 1, 1}},
      {3, 3, -2, -2, 0, kTanNone, kTanNone},   {4, 4, -2, -2, -1, {1, 1, 1}, {1, 1, 1}},
      {4, 1, 2, 2, 1, kTanNone, kTanNone},
      /* One side to the other: sg = +1 (m1 < 0 < m2) or -1. */
      {-1, 1, -2, 2, 0, {1, 1, 0}, kTanNone},  {-1, 1, 2, -2, 0, {-1, 1, 0}, kTanNone},
      {1, -1, -2, 2, 0, kTanNone, {1, 1, 0}},  {2, -2, 2, -2, 0, kTanNone, {-1, 1, 0}},
      {-1, -1, -2, 2, 0, kTanNone, kTanNone},  /* r = 0, T1 . (N_other x N_own) = 0 */
      {1, 2, -2, 2, 0, kTanNone, kTanNone},    /* r = 0, d1 > 0 */
      {1, 2, 2, -2, 0, {-1, 1, 0}, {-1, 1, 0}}, /* d1 < 0 */
      {-1, 3, -2, 2, 0, {1, 1, 0}, {1, 1, 1}}, {-1, 0, -2, 2, 0, {1, 1, 0}, {1, 1, 1}},
      {-1, 4, 2, -2, -1, {-1, 1, -1}, kTanNone}, {1, 4, 2, -2, -1, {-1, 1, -1}, {-1, 1, 0}},
      {3, -1, -2, 2, 0, {1, 1, 1}, {1, 1, 0}},  {4, 1, 2, -2, -1, {-1, 1, 0}, {-1, 1, -1}},
  };
  TanScene sc;
  AG_TEDGE *te = sc.fe[0];
  const double D[3] = {1, 0, 0};
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "c1 " << row.c1 << " c2 " << row.c2 << " m " << row.m1
                                    << "," << row.m2 << " s " << row.s);
    TanRec rec(0.5, sc.G.get(), row.c1, row.c2, row.s < 0 ? sc.ge[2] : sc.ge[0]);
    int first[3], second[3], status = 0;
    EXPECT_EQ(ag_tef_vtx_edge(0, te, rec.r, te, rec.r, D, row.m1, row.m2, kUp, kUp, nullptr,
                              nullptr, first, second, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(TanTr(first), row.first);
    EXPECT_EQ(TanTr(second), row.second);
  }
}

/* Two branches inside the bottom tedge, D1 = +x along it, D2 = +y into
 * the face.  A kind code 0 before the point takes the code after it when
 * the point lies inside the edge's domain, and is read as 3 within
 * sqrt(eps) of either end; 0 after the point takes the (new) code before. */
TEST(TefVtxFace, KindZeroTakesTheNeighboursCodeInsideTheEdge) {
  TanScene sc;
  AG_TEDGE *te = sc.fe[0];
  const double D1[3] = {1, 0, 0}, D2[3] = {0, 1, 0};
  auto run = [&](double t, int c1, int c2, int out1[2][3], int out2[2][3]) {
    TanRec rec(t, sc.G.get(), c1, c2);
    int status = 0;
    EXPECT_EQ(ag_tef_vtx_face(0, te, rec.r, te, rec.r, D1, D2, kUp, kUp, nullptr, nullptr,
                              out1, out2, &status),
              0);
    EXPECT_EQ(status, 0);
  };
  auto same = [](int a[2][3], int b[2][3]) {
    for (int k = 0; k < 2; k++)
      for (int i = 0; i < 3; i++)
        if (a[k][i] != b[k][i]) return false;
    return true;
  };
  struct Row {
    double t;
    int c1, c2;     /* given */
    int r1, r2;     /* read as */
  } rows[] = {
      {0.5, 0, -1, -1, -1}, {0.5, 0, 1, 1, 1},   {0.5, -2, 0, -2, -2}, {0.5, 1, 0, 1, 1},
      {1e-9, 0, -1, 3, -1}, {1 - 1e-9, 0, 1, 3, 1}, {1e-9, -1, 0, -1, 3}, {0.5, 0, 3, 3, 3},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "t " << row.t << " c " << row.c1 << "," << row.c2);
    int a1[2][3], a2[2][3], b1[2][3], b2[2][3];
    run(row.t, row.c1, row.c2, a1, a2);
    run(row.t, row.r1, row.r2, b1, b2);
    EXPECT_TRUE(same(a1, b1));
    EXPECT_TRUE(same(a2, b2));
  }
  /* The case the rule reads differently: 0 before an O piece inside the
   * edge gives the O/O rays, near the start the N/O ones. */
  int in1[2][3], in2[2][3], end1[2][3], end2[2][3];
  run(0.5, 0, 1, in1, in2);
  run(1e-9, 0, 1, end1, end2);
  EXPECT_FALSE(same(in1, end1) && same(in2, end2));
}

/* The two rows of two branches a tedge going from one side to the other
 * gives, with D1 = +x along the tedge and D2 = +y into the face. */
TEST(TefVtxFace, TwoBranchesAtATedgeInsideOnOneSide) {
  TanScene sc;
  AG_TEDGE *te = sc.fe[0];
  const double D1[3] = {1, 0, 0}, D2[3] = {0, 1, 0};
  struct Row {
    int c1, c2;
    TanTriple A1, A2, B1, B2;
  } rows[] = {
      /* T1 = T2 = +x, W = N x T1 = +y, so W . D1 = 0.  I then I, r = 0:
       * D1' = +D1, D2' = +D2, both rays off the boundary. */
      {-1, -1, {1, 0, 0}, kTanNone, {1, 0, 0}, kTanNone},
      /* I then O: r = 0 read as -1 (W . D1' = 0): the pair of k = 1 and
       * the ray back along the tedge. */
      {-1, 1, {1, 0, 0}, {-1, 1, 0}, {1, 0, 0}, kTanNone},
      /* O then I: D1' = -D1, D2' = -D2; r = 0 read as +1: only the D2 ray
       * on the boundary. */
      {1, -1, kTanNone, kTanNone, {1, 1, 0}, kTanNone},
      /* O then O, r = 0. */
      {1, 1, kTanNone, {-1, 1, 0}, {1, 1, 0}, kTanNone},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(testing::Message() << "c " << row.c1 << "," << row.c2);
    TanRec rec(0.5, sc.G.get(), row.c1, row.c2);
    int out1[2][3], out2[2][3], status = 0;
    EXPECT_EQ(ag_tef_vtx_face(0, te, rec.r, te, rec.r, D1, D2, kUp, kUp, nullptr, nullptr,
                              out1, out2, &status),
              0);
    EXPECT_EQ(TanTr(out1[0]), row.A1);
    EXPECT_EQ(TanTr(out1[1]), row.A2);
    EXPECT_EQ(TanTr(out2[0]), row.B1);
    EXPECT_EQ(TanTr(out2[1]), row.B2);
  }
}

/* Errors of both workers: 2 the turn (a tedge without edge), 3 a twin-face
 * test that fails (a twin face but no frames), 4 a boundary sense that
 * cannot be had (no boundary tedge), 1 a kind 0 on both sides inside the
 * edge (ag_tef_vtx_face only).  The status holds the routine id. */
TEST(TefVtxTan, ErrorsGoToTheHookUnderEachRoutine) {
  TanScene sc;
  FacePtr H(QuadFace({0, -1, 0}, {1, -1, 0}, {0, 0, 0}));
  AG_TEDGE *te = sc.fe[0];
  const double D1[3] = {1, 0, 0}, D2[3] = {0, 1, 0};
  struct Row {
    const char *what;
    int c1, c2;
    int drop, twin;
    int edge_error, face_error; /* 0: no error expected */
  } rows[] = {
      {"no edge", -1, 1, 1, 0, 2, 2},
      {"no boundary tedge", 4, -1, 0, 0, 4, 4},
      {"twin test fails", 3, -1, 0, 1, 3, 3},
      {"kind 0 on both sides", 0, 0, 0, 0, 0, 1},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    AG_CURVE *held = row.drop ? te->edge : nullptr;
    if (row.drop) te->edge = nullptr;
    AG_TEDGE *htop = FaceEdges(H.get())[2];
    if (row.twin) te->twin = htop;
    TanRec rec(0.5, sc.G.get(), row.c1, row.c2, nullptr);
    int first[3], second[3], out1[2][3], out2[2][3], status = 0;
    {
      TanHook hook;
      EXPECT_EQ(ag_tef_vtx_edge(0, te, rec.r, te, rec.r, D1, 2, 2, kUp, kUp, nullptr, nullptr,
                                first, second, &status),
                row.edge_error ? 1 : 0);
      if (row.edge_error) {
        EXPECT_EQ(g_tan_errors.back(), AG_ERR_TEF_VTX_EDGE * 100 + row.edge_error);
        EXPECT_EQ(status, AG_ERR_TEF_VTX_EDGE);
      }
      g_tan_errors.clear();
      status = 0;
      EXPECT_EQ(ag_tef_vtx_face(0, te, rec.r, te, rec.r, D1, D2, kUp, kUp, nullptr, nullptr,
                                out1, out2, &status),
                1);
      ASSERT_FALSE(g_tan_errors.empty());
      EXPECT_EQ(g_tan_errors.back(), AG_ERR_TEF_VTX_FACE * 100 + row.face_error);
      EXPECT_EQ(status, AG_ERR_TEF_VTX_FACE);
    }
    if (row.twin) te->twin = nullptr;
    if (row.drop) te->edge = held;
  }
}

}  // namespace
