// Crude tessellation: polylines of curves, grids of surfaces, sampled and
// filled faces, shells with their seams, and the class dispatch.
#include <gtest/gtest.h>
#include <math.h>

#include <memory>

#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "tess_fixtures.h"
#include "topo_fixtures.h"

namespace {

// Exercises the crude tessellator from single curves up to closed shells, checking the counts,
// labels, marks and geometry of the meshes it returns. Fixtures build each object and smart
// pointers own both object and mesh. Crude covers the class dispatch, while other tests call the
// grid, boundary, fill and shell stages directly. Mesh vertices can refer back to the object they
// came from, so where that is queried the source must still be alive. Shell tests run over the
// kShells table and compare topology after coincident seam vertices are matched.
struct MeshDeleter {
  void operator()(AG_MESH *m) const { ag_ob_delete_as(&m); }
};
typedef std::unique_ptr<AG_MESH, MeshDeleter> MeshPtr;

// Checks the status first and then wraps whatever came back, so a failed call yields an empty
// pointer. EXPECT does not stop the test, which is why callers follow with ASSERT_TRUE before
// reading the mesh.
MeshPtr Crude(AG_OB *ob, int expect = 0) {
  AG_MESH *m = nullptr;
  EXPECT_EQ(ag_tess_crude(ob, &m), expect);
  return MeshPtr(m);
}

int Count(const AG_MESH *m, int sel) { return ag_mesh_ring_count(m, sel); }

/* A closed degree-1 polygon through the points (x, y, 0), one span per
 * side. */
AG_SPLINE *Polygon(const std::vector<std::pair<double, double>> &pts) {
  std::vector<double> knots, cps;
  const int n = (int)pts.size();
  // The knot list has control points + degree - 1 entries, with no extra knots at the ends. A
  // triangle has 4 control points at degree 1, hence the 4 knots 0, 1, 2, 3.
  for (int i = 0; i <= n; i++) knots.push_back(i);
  for (int i = 0; i <= n; i++) {
    // The index wraps at i == n, so the last control point repeats the first and the curve closes
    // exactly. An empty pts would divide by zero here.
    const auto &p = pts[(size_t)(i % n)];
    cps.insert(cps.end(), {p.first, p.second, 0});
  }
  return MakeSpline(3, 1, knots, cps, 0, 1);
}

TEST(TessCrude, SingleSpanLineIsOneEdgeWithBothEndMarks) {
  SplinePtr line(MakeLine(3, {0, 0, 0}, {1, 2, 3}, 0, 1));
  MeshPtr m = Crude(line.get());
  ASSERT_TRUE(m);
  EXPECT_EQ(Count(m.get(), 0), 2);
  ASSERT_EQ(Count(m.get(), 1), 1);
  EXPECT_EQ(Count(m.get(), 2), 0);
  const AG_MESHEDGE *e = m->edge0;
  // End marks are 1 at the curve's start and 2 at its end. With a single span, one edge carries
  // both.
  EXPECT_EQ(e->at_end0, 1u);
  EXPECT_EQ(e->at_end1, 2u);
  EXPECT_EQ(e->vertex[0], m->vertex0);
  EXPECT_DOUBLE_EQ(e->vertex[1]->coordinates[2], 3.0);
}

TEST(TessCrude, ClosedCurveClosesOnItsFirstVertex) {
  SplinePtr tri(Polygon({{0, 0}, {1, 0}, {0, 1}}));
  MeshPtr m = Crude(tri.get());
  ASSERT_TRUE(m);
  EXPECT_EQ(Count(m.get(), 0), 3);
  ASSERT_EQ(Count(m.get(), 1), 3);
  // Edges form a ring, so the one before edge0 is the last. It must end on the first vertex
  // itself, not on a copy at the same place, which is why three sides give three vertices and not
  // four.
  const AG_MESHEDGE *last = m->edge0->prev;
  EXPECT_EQ(last->vertex[1], m->vertex0);
  EXPECT_EQ(last->at_end1, 2u);
  EXPECT_EQ(last->label, 3);
  EXPECT_EQ(m->edge0->at_end0, 1u);
}

TEST(TessCrude, ManySpansStillGiveOneVertexPerKnot) {
  // n spans have n + 1 distinct knots, so these sizes ask for 127, 128 and 201 vertices. The curve
  // is open, hence one edge fewer than vertices.
  for (int n : {126, 127, 200}) {
    std::vector<double> knots, cps;
    for (int i = 0; i <= n; i++) knots.push_back(i);
    for (int i = 0; i <= n; i++) cps.insert(cps.end(), {(double)i, sin(0.1 * i), 0});
    SplinePtr bs(MakeSpline(3, 1, knots, cps));
    MeshPtr m = Crude(bs.get());
    ASSERT_TRUE(m);
    EXPECT_EQ(Count(m.get(), 0), n + 1) << n;
    EXPECT_EQ(Count(m.get(), 1), n) << n;
    // Labels count from 1 in ring order, so the vertex before vertex0 carries the total.
    EXPECT_EQ(m->vertex0->prev->label, (uint32_t)(n + 1));
  }
}

TEST(TessCrude, UnsupportedClassesAndBadArguments) {
  // The point takes this array over, so it is allocated from the library's heap and is not freed
  // separately below.
  double *P = static_cast<double *>(ag_mem_alloc(3 * sizeof(double)));
  P[0] = 1, P[1] = 2, P[2] = 3;
  AG_POINT *pt = ag_bld_pnt(3, P);  // takes the array
  static double dummy;
  // Starting from a non-null address lets the first check show that the failing call itself clears
  // the output.
  AG_MESH *m = reinterpret_cast<AG_MESH *>(&dummy);
  EXPECT_EQ(ag_tess_crude(pt, &m), -2);
  EXPECT_EQ(m, nullptr);
  AG_OB *x = ag_ob_new(AG_ID_XCC_HEADER);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(ag_tess_crude(x, &m), -2);
  EXPECT_EQ(m, nullptr);
  // Each bad argument has its own status: -3 for no place to put the mesh, -4 for no object. Both
  // differ from the -2 of an unsupported class.
  EXPECT_EQ(ag_tess_crude(pt, nullptr), -3);
  EXPECT_EQ(ag_tess_crude(nullptr, &m), -4);
  ag_ob_delete_as(&pt);
  ag_ob_delete(&x);
}

TEST(TessCrude, ListMergesCurveThenFaceWithLabelsRestarting) {
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  SplinePtr line(MakeLine(3, {0, 0, 5}, {1, 0, 5}, 0, 1));
  FacePtr face(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  // The smart pointers keep owning both members and delete them after the list is gone, so
  // deleting the list must leave its members alive.
  ag_list_add(list, line.get(), 0);
  ag_list_add(list, face.get(), 0);
  MeshPtr m = Crude(list);
  ASSERT_TRUE(m);
  const auto verts = MeshVerts(m.get());
  // The line gives 2 vertices and the face 8, two samples on each of its four sides. The order
  // follows the list, so index 2 is the first face vertex.
  ASSERT_EQ(verts.size(), 2u + 8u);
  EXPECT_EQ(ag_mvert_get_ob(verts[0], nullptr, nullptr), 0);
  AG_OB *o = nullptr;
  ag_mvert_get_ob(verts[1], &o, nullptr);
  EXPECT_EQ(o, line.get());
  EXPECT_EQ(verts[2]->label, 1u);  // the face's labels start again
  ag_mvert_get_ob(verts[2], &o, nullptr);
  EXPECT_EQ(ag_type(o), AG_ID_TEDGE);
  EXPECT_EQ(Count(m.get(), 2), 6);
  ag_ob_delete_as(&list);
}

// ---------------------------------------------------------------------------
// Grids
// ---------------------------------------------------------------------------

TEST(TessGrid, KnotSubdivision) {
  struct Case {
    std::vector<double> in;
    // Number of values inserted evenly inside each span. With k = 2 the span 0 to 3 gains 1 and 2.
    int k;
    std::vector<double> out;
  } cases[] = {
      {{0, 1, 3}, 1, {0, 0.5, 1, 2, 3}},
      {{0, 3}, 2, {0, 1, 2, 3}},
      {{0, 1, 3}, 0, {0, 1, 3}},
      {{2}, 3, {2}},
  };
  for (const Case &c : cases) {
    std::vector<double> t(c.in);
    // Subdivision works in place, so the array needs room for the result: n knots grow to n + (n -
    // 1) * k, for example 3 + 2 * 1 = 5. A single knot has no span and stays as it is.
    t.resize(c.out.size() + 4);
    ASSERT_EQ(ag_knots_subdiv(t.data(), (int)c.in.size(), c.k), (int)c.out.size());
    for (size_t i = 0; i < c.out.size(); i++) EXPECT_DOUBLE_EQ(t[i], c.out[i]);
  }
}

TEST(TessGrid, BicubicPatchIsFourByFour) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(s);
  MeshPtr m(ag_sftri(s.get()));
  ASSERT_TRUE(m);
  EXPECT_EQ(Count(m.get(), 0), 16);
  // A 4 by 4 grid has 12 edges in each direction and one diagonal in each of its 9 cells. Each
  // cell gives two triangles, and 16 - 33 + 18 = 1 is the Euler number of a disc.
  EXPECT_EQ(Count(m.get(), 1), 24 + 9);
  EXPECT_EQ(Count(m.get(), 2), 18);
  EXPECT_EQ(VertexDrift(m.get()), 0.0);
  for (AG_MESHFACE *f : MeshFaces(m.get())) EXPECT_EQ(ag_mface_uv_reversed(f), 0);
}

TEST(TessGrid, BilinearSquareCutsFromTheFirstCorner) {
  SrfPtr s(PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  MeshPtr m(ag_sftri(s.get()));
  ASSERT_TRUE(m);
  EXPECT_EQ(Count(m.get(), 0), 4);
  EXPECT_EQ(Count(m.get(), 1), 5);
  EXPECT_EQ(Count(m.get(), 2), 2);
  const auto v = MeshVerts(m.get());
  // In a 2 by 2 grid, vertices 0 and 3 are opposite corners, so an edge from 0 to 3 can only be
  // the cut across the cell.
  bool diagonal = false;
  for (AG_MESHEDGE *e : MeshEdges(m.get()))
    diagonal |= e->vertex[0] == v[0] && e->vertex[1] == v[3];
  EXPECT_TRUE(diagonal);
}

TEST(TessGrid, SpherePolesAreSingleVerticesWithTriangles) {
  const double C[3] = {0, 0, 0};
  int status = 0;
  SrfPtr s(ag_srf_sphere(C, 2.0, &status));
  ASSERT_TRUE(s);
  MeshPtr m(ag_sftri(s.get()));
  ASSERT_TRUE(m);
  std::vector<int> singular;
  for (AG_MESHVERTEX *v : MeshVerts(m.get()))
    if (v->singular) singular.push_back((int)v->singular);
  ASSERT_EQ(singular.size(), 2u);
  // The mark tells which side collapsed, and a collapsed top is 3 in the face test further down.
  // Marks 1 and 3 add up to 4 whichever pole comes first.
  EXPECT_EQ(singular[0] + singular[1], 4);  // one pole on each collapsed side
  EXPECT_EQ(MatchedTopo(m.get(), 1e-9).degenerate, 0);
  EXPECT_EQ(MatchedTopo(m.get(), 1e-9).open_edges, 0);
  EXPECT_LT(VertexDrift(m.get()), 1e-12);
}

TEST(TessGrid, ClosedDirectionGivesTwoSeamColumns) {
  const double C[3] = {0, 0, 0}, A[3] = {0, 0, 1};
  int status = 0;
  SrfPtr s(ag_srf_torus(C, A, 3.0, 1.0, &status));
  ASSERT_TRUE(s);
  // The seam checks below mean something only if the surface is closed in u.
  ASSERT_NE(s->formu, 0);
  MeshPtr m(ag_sftri(s.get()));
  ASSERT_TRUE(m);
  double d[4];
  ag_domain(s.get(), d);
  int first = 0, last = 0;
  for (AG_MESHVERTEX *v : MeshVerts(m.get())) {
    double p[2];
    ag_mvert_get_ob(v, nullptr, p);
    // d[0] and d[2] are the ends of the u range. Exact comparison works because the outer grid
    // columns must carry the domain ends unrounded.
    if (p[0] == d[0]) first += v->on_seam == 1;
    if (p[0] == d[2]) last += v->on_seam == 1;
  }
  EXPECT_GT(first, 0);
  EXPECT_EQ(first, last);
  const MeshTopo t = MatchedTopo(m.get(), 1e-9);
  EXPECT_EQ(t.open_edges, 0);
  // A torus has Euler number 0. The sum comes out right only once both seam columns are matched,
  // since the raw mesh holds two copies of the seam.
  EXPECT_EQ(t.V - t.E + t.F, 0);
}

// ---------------------------------------------------------------------------
// Face boundaries and fill
// ---------------------------------------------------------------------------

/* A face on the unit plane patch bounded by straight pedges through the
 * (u, v) corners in order, each tedge with its own 3-D line. */
AG_FACE *PolyFace(const std::vector<std::pair<double, double>> &uv) {
  AG_SURFACE *srf = PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  AG_TEDGE *first = nullptr;
  for (size_t k = 0; k < uv.size(); k++) {
    const auto &a = uv[k], &b = uv[(k + 1) % uv.size()];
    // The patch maps (u, v) to (u, v, 0), so the same corner numbers serve for the 3-D edge and
    // for the pedge, and both run over 0 to 1 in step.
    AG_CURVE *edge = LineCurve({a.first, a.second, 0}, {b.first, b.second, 0}, 0, 1);
    AG_CURVE *pedge = LineCurve({a.first, a.second}, {b.first, b.second}, 0, 1);
    // The first call gets null and starts the ring; later calls pass first and join it. The corner
    // order is kept, so te[k] in the sample test is the side leaving corner k.
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  return ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0,
                     ag_bld_bnd(nullptr, nullptr, nullptr, 0, first));
}

int Samples(AG_TEDGE *te) {
  double buf[AG_TESS_KNOT_LOCAL], *t = nullptr;
  const int k = ag_te_samples(te, buf, AG_TESS_KNOT_LOCAL, &t);
  // The samples land in the caller's buffer or in an array allocated by the call. Only the latter
  // may be freed, hence the comparison with buf.
  if (t && t != buf) ag_mem_free(&t);
  return k;
}

TEST(TessBoundary, StraightTedgesGiveTwoOrThreeSamples) {
  FacePtr f(PolyFace({{0, 0}, {1, 0}, {1, 1}}));
  const auto te = FaceEdges(f.get());
  EXPECT_EQ(Samples(te[0]), 2);  // along u
  EXPECT_EQ(Samples(te[1]), 2);  // along v
  EXPECT_EQ(Samples(te[2]), 3);  // diagonal in (u, v)
  double buf[AG_TESS_KNOT_LOCAL], *t = nullptr;
  ASSERT_EQ(ag_te_samples(te[2], buf, AG_TESS_KNOT_LOCAL, &t), 3);
  // The samples are 0, 1/3 and 2/3. The end value 1 is left out because that corner is the first
  // sample of the next tedge.
  EXPECT_DOUBLE_EQ(t[1], 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(t[2], 2.0 / 3.0);
}

TEST(TessBoundary, FlatThinRemovesOnlyFlatRuns) {
  SplinePtr line(MakeLine(3, {0, 0, 0}, {4, 0, 0}, 0, 4));
  double t[5] = {0, 1, 2, 3, 4};
  // The return value is the number removed, and the array is packed in place: 5 values minus 3
  // leaves {0, 4}.
  EXPECT_EQ(ag_prm_flat_thin(0.01, 0, 4, t, 5, line.get()), 3);
  EXPECT_DOUBLE_EQ(t[1], 4.0);
  SplinePtr bent(MakeSpline(3, 2, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 0, 2, 0, 0}));
  double s[3] = {0, 0.5, 1};
  // Nothing is removed at this tolerance, so s is still intact for the next call. The curve rises
  // 0.5 above a chord of length 2. It is thinned at 0.3 although 0.5 is larger, which fits a
  // height measured relative to the chord, here 0.25.
  EXPECT_EQ(ag_prm_flat_thin(0.01, 0, 2, s, 3, bent.get()), 0);
  EXPECT_EQ(ag_prm_flat_thin(0.3, 0, 2, s, 3, bent.get()), 1);
}

TEST(TessBoundary, RectangularFaceGivesEightVerticesAndSixTriangles) {
  FacePtr f(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 1, 0}));
  // This step makes only the closed ring of boundary edges; the fill then adds triangles to the
  // same mesh.
  MeshPtr front(ag_face_bnd_mesh(f.get(), 0));
  ASSERT_TRUE(front);
  EXPECT_EQ(Count(front.get(), 0), 8);
  EXPECT_EQ(Count(front.get(), 1), 8);
  for (AG_MESHEDGE *e : MeshEdges(front.get())) {
    EXPECT_EQ(e->flag, 1u);
    EXPECT_EQ(e->on_tedge, 1u);
  }
  EXPECT_EQ(ag_face_tess_fill(front.get(), f.get()), 0);
  EXPECT_EQ(Count(front.get(), 0), 8);
  // The fill adds no interior vertex here, and a polygon of 8 corners splits into 8 - 2 = 6
  // triangles.
  EXPECT_EQ(Count(front.get(), 2), 6);
  EXPECT_EQ(VertexDrift(front.get()), 0.0);
  for (AG_MESHFACE *x : MeshFaces(front.get())) {
    AG_MESHVERTEX *v[3];
    ASSERT_EQ(ag_mface_verts(x, &v[0], &v[1], &v[2]), 0);
    // The plane patch maps (u, v) to (2u, v, 0): counter-clockwise in x, y.
    const double *a = v[0]->coordinates, *b = v[1]->coordinates, *c = v[2]->coordinates;
    EXPECT_GT((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]), 0.0);
  }
}

TEST(TessBoundary, FlipnormReversesEveryTriangle) {
  FacePtr a(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0));
  FacePtr b(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1));
  MeshPtr ma(ag_face_tess(a.get())), mb(ag_face_tess(b.get()));
  ASSERT_TRUE(ma && mb);
  const auto fa = MeshFaces(ma.get()), fb = MeshFaces(mb.get());
  ASSERT_EQ(fa.size(), fb.size());
  for (size_t i = 0; i < fa.size(); i++) {
    AG_MESHVERTEX *p[3], *q[3];
    ag_mface_verts(fa[i], &p[0], &p[1], &p[2]);
    ag_mface_verts(fb[i], &q[0], &q[1], &q[2]);
    // Same corners (by label), opposite cycles.
    const uint32_t A[3] = {p[0]->label, p[1]->label, p[2]->label};
    const uint32_t B[3] = {q[0]->label, q[1]->label, q[2]->label};
    // The two meshes are paired by index, so flipnorm must not change the triangle order. The
    // starting corner is free, so all three rotations are tried: labels 1, 2, 3 against 1, 3, 2
    // match at r = 0.
    bool reversed = false;
    for (int r = 0; r < 3; r++)
      reversed |= A[0] == B[r] && A[1] == B[(r + 2) % 3] && A[2] == B[(r + 1) % 3];
    EXPECT_TRUE(reversed) << i;
  }
}

TEST(TessBoundary, CollapsedTopSideIsOneSingularVertex) {
  FacePtr f(ApexFace());
  MeshPtr front(ag_face_bnd_mesh(f.get(), 0));
  ASSERT_TRUE(front);
  int tops = 0;
  for (AG_MESHVERTEX *v : MeshVerts(front.get())) tops += v->singular == 3;
  EXPECT_EQ(tops, 1);
  EXPECT_EQ(Count(front.get(), 0), 6);  // two samples on each of three tedges
}

TEST(TessBoundary, SeamFaceMarksBothSeamCopies) {
  FacePtr f(SeamFace());
  MeshPtr m(ag_face_tess(f.get()));
  ASSERT_TRUE(m);
  int seam = 0;
  for (AG_MESHVERTEX *v : MeshVerts(m.get())) {
    AG_OB *o = nullptr;
    double p[2];
    ag_mvert_get_ob(v, &o, p);
    // Vertices inside the face refer to something other than a tedge and have no twin to look at.
    if (ag_type(o) != AG_ID_TEDGE) continue;
    AG_TEDGE *te = static_cast<AG_TEDGE *>(o);
    if (te->twin) {
      EXPECT_EQ(v->on_seam, 1u);
      seam++;
    }
  }
  EXPECT_GE(seam, 4);
  EXPECT_GT(Count(m.get(), 2), 0);
}

TEST(TessBoundary, TwinsSampleTheSamePointsAndCubeEdgesAreCreases) {
  ShellPtr sh(CubeShell());
  for (AG_TEDGE *te : ShellEdges(sh.get())) {
    ASSERT_NE(te->twin, nullptr);
    EXPECT_EQ(ag_te_is_crease(te), 1);
    double b1[AG_TESS_KNOT_LOCAL], b2[AG_TESS_KNOT_LOCAL], *t1 = nullptr, *t2 = nullptr;
    const int k1 = ag_te_samples(te, b1, AG_TESS_KNOT_LOCAL, &t1);
    const int k2 = ag_te_samples(te->twin, b2, AG_TESS_KNOT_LOCAL, &t2);
    ASSERT_EQ(k1, k2);
    // The twin runs the other way: its samples after its start are this
    // edge's samples before its end, negated.
    double d[2];
    ag_domain(te, d);
    std::vector<double> mine(t1, t1 + k1), theirs;
    mine.push_back(d[1]);
    for (int i = 0; i < k2; i++) theirs.push_back(-t2[i]);
    // Sample i of the twin pairs with sample k1 - i here. With two samples on 0 to 1, mine is {0,
    // 0.5, 1} and theirs is {1, 0.5}, so 0.5 meets 0.5 at i = 1. Starts are skipped because each
    // tedge starts where its twin ends.
    for (int i = 1; i < k1; i++) EXPECT_NEAR(mine[(size_t)(k1 - i)], theirs[(size_t)i], 1e-12);
  }
  MeshPtr m(ag_sh_tri(sh.get()));
  ASSERT_TRUE(m);
  for (AG_MESHEDGE *e : MeshEdges(m.get()))
    if (e->on_tedge) {
      EXPECT_EQ(e->crease, 1u);
    }
}

TEST(TessBoundary, SmoothTwinsAreNoCrease) {
  ShellPtr sh(CubeShell());
  AG_TEDGE *te = ShellEdges(sh.get())[0];
  // The cube's edge is still geometrically sharp, so the result shows that the stored gcon decides
  // and not the angle between the faces. Both twins are set so that they agree.
  te->gcon = te->twin->gcon = 1;
  EXPECT_EQ(ag_te_is_crease(te), 0);
}

// ---------------------------------------------------------------------------
// Fill helpers
// ---------------------------------------------------------------------------

TEST(TessFill, KnotClipAndBand) {
  double t[10] = {-1, 0, 1e-11, 0.3, 0.7, 1.0 - 1e-11, 2};
  // Values outside 0 to 1 are dropped, 1e-11 merges into 0, and the value just below 1 gives way
  // to exactly 1. The 7 inputs become 0, 0.3, 0.7, 1.
  ASSERT_EQ(ag_knots_clip(t, 7, 0, 1), 4);
  EXPECT_DOUBLE_EQ(t[0], 0);
  EXPECT_DOUBLE_EQ(t[1], 0.3);
  EXPECT_DOUBLE_EQ(t[2], 0.7);
  EXPECT_DOUBLE_EQ(t[3], 1);
  double b[12] = {0, 0.05, 0.1, 0.2, 0.3, 0.9, 0.95, 1};
  ASSERT_EQ(ag_knots_band(b, 8), 5);
  // These are the inputs rounded to the nearest eighth with repeats dropped: 0.05 goes to 0, 0.1
  // to 0.125, 0.2 and 0.3 both to 0.25, 0.9 to 0.875 and 0.95 to 1.
  const double want[5] = {0, 0.125, 0.25, 0.875, 1};
  for (int i = 0; i < 5; i++) EXPECT_DOUBLE_EQ(b[i], want[i]);
}

TEST(TessFill, NoFrontAndNullArguments) {
  EXPECT_EQ(ag_face_tess_fill(nullptr, nullptr), -1);
  EXPECT_EQ(ag_face_bnd_mesh(nullptr, 0), nullptr);
  EXPECT_EQ(ag_sftri(nullptr), nullptr);
}

// ---------------------------------------------------------------------------
// Shells
// ---------------------------------------------------------------------------

struct ShellCase {
  const char *name;
  // Builds a new shell on each call and hands it to the caller, so one loop pass cannot affect the
  // next.
  AG_SHELL *(*make)();
  // Expected V - E + F after matching: 2 for shapes without a hole, 0 for the torus.
  int euler;
  bool crude_closed; /* the torus's crude mesh is too coarse: two chords
                        through its seams meet the same points */
};

// These wrappers fix the sizes so that each shape fits the parameterless make pointer.
AG_SHELL *Cube() { return CubeShell(); }
AG_SHELL *Box() { return ExtrudedBox(0.5); }
AG_SHELL *Sphere() { return SphereShell(1.0); }
AG_SHELL *Torus() { return TorusShell(2.0, 0.5); }

const ShellCase kShells[] = {
    {"cube", Cube, 2, true},
    {"extruded box", Box, 2, true},
    {"sphere", Sphere, 2, true},
    {"torus", Torus, 0, false}};

TEST(TessShell, CrudeShellsAreClosedOnceSeamsMatch) {
  for (const ShellCase &c : kShells) {
    ShellPtr sh(c.make());
    ASSERT_TRUE(sh) << c.name;
    MeshPtr m = Crude(sh.get());
    ASSERT_TRUE(m) << c.name;
    EXPECT_LT(VertexDrift(m.get()), 1e-12) << c.name;
    for (AG_MESHEDGE *e : MeshEdges(m.get()))
      if (e->on_tedge) {
        // In a closed shell each tedge borders two faces, so its vertices exist once per face and
        // must be marked for matching.
        EXPECT_EQ(e->vertex[0]->on_seam, 1u) << c.name;
      }
    // The torus still goes through the drift and seam checks above; only the topology counts are
    // skipped.
    if (!c.crude_closed) continue;
    const MeshTopo t = MatchedTopo(m.get(), 1e-9);
    EXPECT_EQ(t.open_edges, 0) << c.name;
    EXPECT_EQ(t.degenerate, 0) << c.name;
    EXPECT_EQ(t.V - t.E + t.F, c.euler) << c.name;
  }
}

TEST(TessShell, EveryTriangleKnowsItsTurnInTheParameterPlane) {
  // Each triangle of a shell's mesh, crude and refined, lies on a face:
  // its turn in the face's parameter plane is known (never a failure), and
  // a triangle that runs counter-clockwise for the face (flipnorm counted)
  // has its corner normal along the face normal, a clockwise one against.
  for (const ShellCase &c : kShells) {
    for (int refine : {0, 1}) {
      SCOPED_TRACE(testing::Message() << c.name << (refine ? " refined" : " crude"));
      ShellPtr sh(c.make());
      ASSERT_TRUE(sh);
      MeshPtr m = Crude(sh.get());
      ASSERT_TRUE(m);
      if (refine) {
        ASSERT_GE(ag_refine_mesh(m.get(), 0.01, 0, 0, 3, 0), 0);
      }
      int counted = 0;
      for (AG_MESHFACE *f : MeshFaces(m.get())) {
        const int r = ag_mface_uv_reversed(f);
        ASSERT_GE(r, 0);
        // 0 is counter-clockwise and 1 clockwise; 2 is neither, so no side can be expected of the
        // normal.
        if (r == 2) continue;
        AG_OB *srf = nullptr;
        int flip = 0;
        double uv[3][2];
        ASSERT_EQ(0, mbk_get_meshface_uv(f, &srf, &flip, uv[0], uv[1], uv[2]));
        AG_MESHVERTEX *v[3];
        ASSERT_EQ(0, ag_mface_verts(f, &v[0], &v[1], &v[2]));
        double a[3], b[3], n[3], N[3];
        ag_v_sub(v[1]->coordinates, v[0]->coordinates, a, 3);
        ag_v_sub(v[2]->coordinates, v[0]->coordinates, b, 3);
        ag_v_cross(a, b, n);
        // The mean of the three corners lies inside the triangle in the parameter plane, away from
        // corners that may sit on a pole or seam.
        const double mu = (uv[0][0] + uv[1][0] + uv[2][0]) / 3;
        const double mv = (uv[0][1] + uv[1][1] + uv[2][1]) / 3;
        ASSERT_GE(ag_eval_srf_nrm(mu, mv, static_cast<AG_SURFACE *>(srf), N), 0);
        // The evaluated normal belongs to the surface, so a flipped face needs the sign turned to
        // get the face normal.
        const double along = (flip ? -1 : 1) * ag_v_dot(n, N, 3);
        // A triangle almost edge-on to the normal has no reliable sign. The limit scales with the
        // length of n, so it judges the angle and does not reject refined triangles for being
        // small.
        if (fabs(along) < 1e-9 * ag_v_len(n, 3)) continue;
        EXPECT_EQ(r == 0, along > 0) << "triangle turn " << r;
        counted++;
      }
      // Without this, a mesh whose triangles were all skipped would pass.
      EXPECT_GT(counted, 0);
    }
  }
}

TEST(TessShell, ProgressStopDeletesTheShellMesh) {
  ShellPtr sh(CubeShell());
  // A lambda converts to a plain function pointer only if it captures nothing, and a static can be
  // used without capture. It keeps its value between runs, hence the reset below.
  static int calls;
  calls = 0;
  AG_TICK_FN saved = ag_tick_callback;
  // The callback answers 0 three times and then asks to stop, so the stop comes after work has
  // begun.
  ag_tick_callback = [](int, int) { return ++calls > 3 ? 1 : 0; };
  AG_MESH *m = ag_sh_tri(sh.get());
  // The callback is global, so it is put back before the check, and later tests do not inherit the
  // stop.
  ag_tick_callback = saved;
  EXPECT_EQ(m, nullptr);
}

}  // namespace
