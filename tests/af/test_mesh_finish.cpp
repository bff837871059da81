// End-to-end tests of trimmed meshing: cell faces, the front fill, sorting
// and closing open boundaries, the culling, cleaning, and the invariants a
// trimmed mesh must keep: exact tiling of the trimmed (u, v) region, one
// orientation, boundary edges only on trim loops or the border, vertices on
// the surface, and watertight closed surfaces.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "af_test_util.h"
#include "mesh_test_util.h"

using namespace meshtest;

namespace {

// A loop in (u, v). The loop makers below repeat the first point as the last, so n corners give n
// + 1 entries. Outer loops run counter-clockwise and holes clockwise, which makes PolygonArea
// positive for the first and negative for the second; the tests rely on this when they add hole
// areas to get the expected area. RandomTrim also uses the type for open pieces, which have no
// repeated point.
typedef std::vector<std::pair<double, double>> Polygon;

Polygon Circle(double cu, double cv, double r, int n, bool clockwise) {
  Polygon uv;
  for (int k = 0; k < n; k++) {
    const double a = 2 * kPi * k / n * (clockwise ? -1 : 1);
    uv.push_back({cu + r * cos(a), cv + r * sin(a)});
  }
  // The closing point is a copy of the first, not a new evaluation at angle 2 pi, so the two are
  // equal to the last bit and Trimmed::Vertex can give both the same vertex.
  uv.push_back(uv[0]);
  return uv;
}

/* The domain border counter-clockwise with `per_side` segments a side. */
Polygon Border(int per_side) {
  Polygon uv;
  // Each side leaves out its end corner, which the next side starts with. With per_side 7 this
  // gives 28 distinct points plus the closing one, and no corner twice.
  for (int k = 0; k < per_side; k++) uv.push_back({(double)k / per_side, 0});
  for (int k = 0; k < per_side; k++) uv.push_back({1, (double)k / per_side});
  for (int k = 0; k < per_side; k++) uv.push_back({1 - (double)k / per_side, 1});
  for (int k = 0; k < per_side; k++) uv.push_back({0, 1 - (double)k / per_side});
  uv.push_back(uv[0]);
  return uv;
}

/* A mesh of a test surface with trim loops added the way the bridge adds
 * them: existing vertices reused, new ones evaluated. */
struct Trimmed {
  // Held by reference, so the surface must outlive this object. The mesh m is owned and destroyed
  // with it.
  const Surface &s;
  AF_MESH *m = nullptr;
  // Outlines of the holes, against which triangle centres are tested. Loop() records them; code
  // that adds a hole by another call has to push its outline itself, as RandomTrim does.
  std::vector<Polygon> holes;
  Trimmed(const Surface &surface, const AF_MESH_PARAMS &p) : s(surface) {
    // EXPECT rather than ASSERT, because a fatal gtest assertion returns from the function and
    // cannot be used in a constructor.
    EXPECT_EQ(0, AF_MeshSurface(&p, &m));
  }
  ~Trimmed() { AF_DestroyMesh(&m); }
  int Vertex(double u, double v) {
    const int found = AF_MeshFindVertexAtParam(m, u, v);
    // Index 0 means that no vertex was found; real vertices start at 1.
    if (found) return found;
    double P[3], N[3];
    s.Eval(u, v, P, N);
    return AF_MeshAddParamVertex(m, AF_MeshAddPoint(m, P), AF_MeshAddNormal(m, N), u, v, nullptr);
  }
  std::vector<int> Vertices(const Polygon &uv) {
    std::vector<int> vi;
    // The repeated last point finds the vertex made for the first one, so a closed polygon yields
    // an index list that starts and ends with the same vertex.
    for (const auto &p : uv) vi.push_back(Vertex(p.first, p.second));
    return vi;
  }
  int Loop(const Polygon &uv, int inner) {
    std::vector<int> vi = Vertices(uv);
    if (inner) holes.push_back(uv);
    return AF_AddMeshTrimBoundary(m, inner, (int)vi.size(), vi.data(), nullptr);
  }
};

bool OnDomainSide(const AF_MESH *m, int a, int b) {
  const AF_MESH_VERTEX &p = m->vtx[a], &q = m->vtx[b];
  double u0, u1, v0, v1;
  AF_GetMeshDomain(m, 0, &u0, &u1);
  AF_GetMeshDomain(m, 1, &v0, &v1);
  // Both ends must lie on the same side, compared exactly. On the unit square an edge from (0,
  // 0.5) to (0.5, 0) has both ends on the border but cuts through the inside, so it does not
  // count.
  return (p.u == q.u && (p.u == u0 || p.u == u1)) || (p.v == q.v && (p.v == v0 || p.v == v1));
}

/* The invariants of a trimmed mesh; expected_area is the trimmed (u, v)
 * area. */
void ExpectTrimmedTiling(const Trimmed &t, double expected_area, const char *name) {
  const AF_MESH *m = t.m;
  const auto tris = Triangles(m);
  // A fatal failure here leaves only this helper; the calling test goes on.
  ASSERT_FALSE(tris.empty()) << name;
  double area = 0;
  int flat = 0, in_hole = 0;
  std::map<std::pair<int, int>, int> directed;
  for (const auto &tri : tris) {
    const double a = UvArea(m, tri);
    area += a;
    // Written as a negation so that zero, negative and NaN areas are all counted.
    flat += !(a > 0);
    // The centroid stands for the triangle in the hole test. Corners may lie on the hole's
    // outline, where inside or outside is undecided, while the centroid of a triangle with
    // positive area is strictly within it.
    double cu = 0, cv = 0;
    for (int k = 0; k < 3; k++) {
      cu += m->vtx[tri[k]].u / 3;
      cv += m->vtx[tri[k]].v / 3;
      // Edges are counted with their direction. Two neighbours of the same orientation walk their
      // common edge in opposite directions, so a count above one means an overlap or a flipped
      // triangle.
      directed[{tri[k], tri[(k + 1) % 3]}]++;
    }
    for (const Polygon &h : t.holes) in_hole += InsidePolygon(h, cu, cv);
  }
  // The sum alone could hide a gap balanced by an overlap; the edge counts below rule that out.
  EXPECT_NEAR(expected_area, area, 1e-9) << name;
  EXPECT_EQ(0, flat) << name << ": triangles not counter-clockwise in (u, v)";
  EXPECT_EQ(0, in_hole) << name << ": triangles inside a hole";
  /* Every directed edge once; an edge walked one way only lies on a
   * boundary or the domain border. */
  std::set<std::pair<int, int>> boundary_edges;
  for (int b = 1; b < m->bnd_count; b++) {
    const AF_MESH_BOUNDARY &bd = m->bnd[b];
    if (bd.skipped) continue;
    // Edges are stored in the direction the boundary is walked. Counter-clockwise outer loops and
    // clockwise holes both keep the meshed region on their left, so the triangle beside a boundary
    // walks the edge the same way.
    for (int k = 0; k + 1 < bd.count; k++) boundary_edges.insert({bd.vertex[k], bd.vertex[k + 1]});
  }
  int repeated = 0, stray = 0;
  for (const auto &d : directed) {
    repeated += d.second > 1;
    const auto back = std::make_pair(d.first.second, d.first.first);
    if (!directed.count(back) && !boundary_edges.count(d.first) && !OnDomainSide(m, d.first.first, d.first.second))
      stray++;
  }
  EXPECT_EQ(0, repeated) << name << ": overlapping triangles";
  EXPECT_EQ(0, stray) << name << ": open edges off the trim loops and border";
  int missing = 0;
  // Each boundary segment must appear as one whole triangle edge in its own direction; a segment
  // that was bridged, split without updating the boundary, or meshed from the wrong side is
  // counted here.
  for (const auto &e : boundary_edges) missing += !directed.count(e);
  EXPECT_EQ(0, missing) << name << ": boundary edges without their triangle";
  /* Every vertex of a face lies on the surface. */
  double worst = 0;
  for (const auto &tri : tris)
    for (int v : tri) {
      double P[3], N[3];
      t.s.Eval(m->vtx[v].u, m->vtx[v].v, P, N);
      worst = std::max(worst, Dist(P, Pt(m, v)));
    }
  EXPECT_LT(worst, 1e-12) << name;
}

AF_MESH_PARAMS Refined(Params &p, double height_tol) {
  p.p.height_tol = height_tol;
  p.p.cos_tol = 0.98;
  return p.p;
}

}  // namespace

TEST(MeshFinish, PatchWithCircularHoleTilesTheTrimmedRegion) {
  struct Case {
    const char *name;
    int grid;
    double height_tol;
    bool explicit_outer;
    int hole_points;
    double cu, cv, r;
  } cases[] = {
      {"coarse grid, outer loop given", 4, 1e-2, true, 48, 0.5, 0.45, 0.2},
      {"refined, border added by the mesher", 4, 1e-3, false, 64, 0.5, 0.45, 0.2},
      {"hole across grid lines", 3, 2e-3, true, 100, 1.0 / 3, 2.0 / 3, 0.25},
      {"small hole in one cell", 2, 1e-2, false, 12, 0.3, 0.3, 0.05},
      {"fine hole, coarse cells", 1, 5e-2, true, 400, 0.5, 0.5, 0.3},
  };
  for (const Case &c : cases) {
    Bicubic s;
    Params p(s, c.grid, c.grid);
    Trimmed t(s, Refined(p, c.height_tol));
    if (c.explicit_outer) {
      // Seven segments a side put border vertices at multiples of 1/7, which miss the inner lines
      // of the 4 and 3 cell grids, so the fill has to join unmatched points.
      ASSERT_EQ(AF_SUCCESS, t.Loop(Border(7), 0)) << c.name;
    }
    const Polygon hole = Circle(c.cu, c.cv, c.r, c.hole_points, true);
    ASSERT_EQ(AF_SUCCESS, t.Loop(hole, 1)) << c.name;
    ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(t.m)) << c.name;
    // The hole's area is negative, and it is the polygon's, not the circle's. For 48 points and
    // radius 0.2 it is 0.125305 against 0.125664 for the true circle, a difference far above the
    // 1e-9 allowed.
    ExpectTrimmedTiling(t, 1.0 + PolygonArea(hole), c.name);
  }
}

TEST(MeshFinish, SeveralHolesAndAnOuterLoopInsideTheDomain) {
  Bicubic s;
  Params p(s, 5, 5);
  Trimmed t(s, Refined(p, 2e-3));
  // The circle stays 0.05 away from every domain side, so the whole border strip has to be removed
  // and no outer edge can pass as a domain side.
  const Polygon outer = Circle(0.5, 0.5, 0.45, 90, false);
  const Polygon h1 = Circle(0.35, 0.5, 0.1, 30, true), h2 = Circle(0.7, 0.45, 0.12, 40, true);
  Polygon square = {{0.45, 0.72}, {0.45, 0.8}, {0.55, 0.8}, {0.55, 0.72}, {0.45, 0.72}}; /* clockwise */
  ASSERT_EQ(AF_SUCCESS, t.Loop(outer, 0));
  ASSERT_EQ(AF_SUCCESS, t.Loop(h1, 1));
  ASSERT_EQ(AF_SUCCESS, t.Loop(h2, 1));
  ASSERT_EQ(AF_SUCCESS, t.Loop(square, 1));
  ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(t.m));
  t.holes.push_back({});
  t.holes.pop_back();
  const double area = PolygonArea(outer) + PolygonArea(h1) + PolygonArea(h2) + PolygonArea(square);
  ExpectTrimmedTiling(t, area, "outer circle, three holes");
  /* Nothing outside the outer loop. */
  for (const auto &tri : Triangles(t.m)) {
    // The area check does not tell where the triangles lie, so each centre is tested against the
    // outer loop as well.
    double cu = 0, cv = 0;
    for (int v : tri) cu += t.m->vtx[v].u / 3, cv += t.m->vtx[v].v / 3;
    ASSERT_TRUE(InsidePolygon(outer, cu, cv));
  }
}

TEST(MeshFinish, TenThousandVertexLoopIsFilledExactly) {
  /* The front fill's apex search stays local: a loop of 10^4 vertices fills
   * like any other (its time is measured in bench/bench_mesh). */
  Bicubic s;
  Params p(s, 4, 4);
  Trimmed t(s, Refined(p, 1e-2));
  // The loop's segments are about 1.9e-4 long while a cell is 0.25 wide, so more than a thousand
  // loop edges can face a single cell side.
  const Polygon hole = Circle(0.5, 0.5, 0.3, 10000, true);
  ASSERT_EQ(AF_SUCCESS, t.Loop(hole, 1));
  ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(t.m));
  ExpectTrimmedTiling(t, 1.0 + PolygonArea(hole), "10^4 hole");
}

TEST(MeshFinish, ClosedSurfacesAreWatertight) {
  struct Case {
    const char *name;
    Surface *s;
    int nu, nv;
    int closed_u, closed_v, poles;
  };
  Sphere sphere;
  Torus torus;
  Case cases[] = {
      {"sphere", &sphere, 6, 4, 2, 0, 1},
      {"sphere, one cell per direction", &sphere, 1, 1, 2, 0, 1},
      {"torus", &torus, 5, 3, 2, 2, 0},
  };
  for (const Case &c : cases) {
    Params p(*c.s, c.nu, c.nv);
    p.p.closed[0] = c.closed_u;
    p.p.closed[1] = c.closed_v;
    // The sides at the lowest and highest v each collapse to one point on the sphere.
    p.p.singular[AF_MESH_N] = p.p.singular[AF_MESH_S] = c.poles;
    p.p.cos_tol = 0.97;
    p.p.height_tol = 0.01;
    AF_MESH *m = nullptr;
    ASSERT_EQ(0, AF_MeshSurface(&p.p, &m)) << c.name;
    ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(m)) << c.name;
    // Makes sure that refinement took place, so the edge counts below also cover seams and poles
    // whose cells were split.
    EXPECT_GT(m->split_count, 0) << c.name;
    int open = 0, over = 0;
    // Edges are keyed by point, not by vertex. The two sides of a seam have separate vertices with
    // different (u, v) but share their points, so an edge on a closed seam is still counted twice.
    for (const auto &e : PointEdgeUse(m)) open += e.second == 1, over += e.second > 2;
    EXPECT_EQ(0, open) << c.name << ": edges with one triangle";
    EXPECT_EQ(0, over) << c.name << ": edges with more than two triangles";
    double area = 0;
    int backwards = 0;
    for (const auto &tri : Triangles(m)) {
      area += UvArea(m, tri);
      /* Outward in 3D wherever the triangle is not degenerate. */
      const double *a = Pt(m, tri[0]), *b = Pt(m, tri[1]), *d = Pt(m, tri[2]);
      const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
      const double ad[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
      double n[3], P[3], N[3];
      Cross(ab, ad, n);
      const double nl = sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      // Beside a pole two corners can be the same point; such a triangle has no 3D normal to
      // compare, though its (u, v) area still counts.
      if (nl < 1e-12) continue;
      c.s->Eval((m->vtx[tri[0]].u + m->vtx[tri[1]].u + m->vtx[tri[2]].u) / 3,
                (m->vtx[tri[0]].v + m->vtx[tri[1]].v + m->vtx[tri[2]].v) / 3, P, N);
      backwards += n[0] * N[0] + n[1] * N[1] + n[2] * N[2] <= 0;
    }
    EXPECT_EQ(0, backwards) << c.name;
    EXPECT_NEAR((c.s->u1 - c.s->u0) * (c.s->v1 - c.s->v0), area, 1e-9) << c.name;
    // Goes through every vertex, not only those used by faces.
    for (int i = 1; i < m->vtx_count; i++) {
      double P[3], N[3];
      c.s->Eval(m->vtx[i].u, m->vtx[i].v, P, N);
      ASSERT_LT(Dist(P, Pt(m, i)), 1e-12) << c.name;
    }
    AF_DestroyMesh(&m);
  }
}

TEST(MeshFinish, TrimmedTorusStaysWatertightAwayFromTheHole) {
  Torus torus;
  Params p(torus, 6, 4);
  p.p.closed[0] = p.p.closed[1] = 2;
  p.p.cos_tol = 0.97;
  Trimmed t(torus, p.p);
  /* A hole that crosses neither seam but refines the cells near the u seam. */
  const Polygon hole = Circle(0.25, 3.0, 0.2, 60, true);
  ASSERT_EQ(AF_SUCCESS, t.Loop(hole, 1));
  ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(t.m));
  std::set<int> hole_points;
  for (int b = 1; b < t.m->bnd_count; b++)
    if (t.m->bnd[b].inner)
      for (int k = 0; k < t.m->bnd[b].count; k++) hole_points.insert(t.m->vtx[t.m->bnd[b].vertex[k]].point);
  int open = 0;
  for (const auto &e : PointEdgeUse(t.m))
    if (e.second != 2 && !(hole_points.count(e.first.first) && hole_points.count(e.first.second))) open++;
  EXPECT_EQ(0, open);
}

TEST(MeshFinish, RefinementMeetsTheHeightTolerance) {
  for (double tol : {1e-2, 2e-3, 5e-4}) {
    Bicubic s;
    Params p(s, 3, 3);
    // Only the height tolerance is set by this test, so it is the one the measurements are
    // compared with.
    p.p.height_tol = tol;
    AF_MESH *m = nullptr;
    ASSERT_EQ(0, AF_MeshSurface(&p.p, &m));
    ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(m));
    double worst_mid = 0, worst_centroid = 0;
    for (const auto &tri : Triangles(m)) {
      const double *P[3] = {Pt(m, tri[0]), Pt(m, tri[1]), Pt(m, tri[2])};
      for (int k = 0; k < 3; k++) {
        const int a = tri[k], b = tri[(k + 1) % 3];
        double X[3];
        // Vertices lie on the surface, so the error is sampled between them: at the middle of each
        // edge and at the centroid of each triangle. The matching mean of the corner parameters is
        // passed along with the point.
        for (int d = 0; d < 3; d++) X[d] = 0.5 * (P[k][d] + P[(k + 1) % 3][d]);
        worst_mid = std::max(worst_mid, DistanceToPatch(s, X, 0.5 * (m->vtx[a].u + m->vtx[b].u),
                                                        0.5 * (m->vtx[a].v + m->vtx[b].v)));
      }
      double X[3];
      for (int d = 0; d < 3; d++) X[d] = (P[0][d] + P[1][d] + P[2][d]) / 3;
      worst_centroid = std::max(
          worst_centroid, DistanceToPatch(s, X, (m->vtx[tri[0]].u + m->vtx[tri[1]].u + m->vtx[tri[2]].u) / 3,
                                          (m->vtx[tri[0]].v + m->vtx[tri[1]].v + m->vtx[tri[2]].v) / 3));
    }
    EXPECT_LE(worst_mid, tol) << "edge midpoints, tolerance " << tol;
    EXPECT_LE(worst_centroid, tol) << "centroids, tolerance " << tol;
    AF_DestroyMesh(&m);
  }
}

namespace {

// Points run clockwise, as a hole needs, with radius r1 at even k and r0 at odd k. When the radii
// differ n must be even, or two points of radius r1 meet at the closing edge; equal radii give a
// regular polygon for any n.
Polygon Star(double cu, double cv, double r0, double r1, int n, double phase) {
  Polygon uv;
  for (int k = 0; k < n; k++) {
    const double a = phase - 2 * kPi * k / n, r = (k % 2) ? r0 : r1;
    uv.push_back({cu + r * cos(a), cv + r * sin(a)});
  }
  uv.push_back(uv[0]);
  return uv;
}

// The stated direction holds only for u0 < u1 and v0 < v1.
Polygon Rect(double u0, double v0, double u1, double v1, bool clockwise) {
  return clockwise ? Polygon{{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}}
                   : Polygon{{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}};
}

/* A random trimmed patch: up to four holes (stars, circles, rectangles on
 * or near cell lines), and an outer rectangle or open outer pieces cutting
 * off corners (some given as two joined pieces).  refine 0 adds the holes
 * without refining around them; jitter moves rectangle corners off the
 * cell lines by up to that much.  Returns the expected trimmed area;
 * `cut` receives the regions that must stay empty and `keep` the outer
 * rectangle (if any) that must hold every triangle. */
double RandomTrim(Trimmed &t, std::mt19937 &rng, int grid, int refine, double jitter,
                  std::vector<Polygon> &cut, Polygon &keep) {
  std::uniform_real_distribution<double> U(0, 1);
  double area = 1.0;
  // 0 leaves the domain border as the outline, 1 adds an outer rectangle and 2 cuts off one or two
  // corners.
  const int outer = rng() % 3;
  auto add = [&](const Polygon &uv, int inner) {
    std::vector<int> vi = t.Vertices(uv);
    return AF_AddMeshBoundary(t.m, inner, refine, (int)vi.size(), vi.data(), nullptr);
  };
  if (outer == 1) {
    // The sides lie 0 to 0.08 inside the domain, and a draw of 0 puts a side exactly on the
    // border. Holes stay between 0.09 and 0.91, so they cannot touch the rectangle.
    const Polygon r = Rect(0.02 * (rng() % 5), 0.02 * (rng() % 5), 1 - 0.02 * (rng() % 5), 1 - 0.02 * (rng() % 5), false);
    EXPECT_EQ(AF_SUCCESS, add(r, 0));
    area = PolygonArea(r);
    keep = r;
  }
  int slots[4] = {0, 1, 2, 3};
  std::shuffle(slots, slots + 4, rng);
  int holes = 1 + rng() % 4;
  if (outer == 2) {
    // A bit mask from 1 to 3, so at least one corner is cut: bit 0 for the corner (1, 0), bit 1
    // for (0, 1).
    const int which = 1 + rng() % 3;
    const double snap = 1.0 / (grid * 4);
    for (int c = 0; c < 2; c++) {
      if (!(which & (1 << c))) continue;
      double a = 0.55 + 0.3 * U(rng), b = 0.15 + 0.3 * U(rng);
      // Half of the pieces end on quarter-cell lines. With grid 1 the snap is 0.25, and a = 0.6
      // becomes 0.5.
      if (rng() % 2) {
        a = std::min(1 - snap, round(a / snap) * snap);
        b = std::max(snap, round(b / snap) * snap);
      }
      const int n = 1 + rng() % 12;
      Polygon piece{{a, 0}};
      for (int k = 1; k < n; k++) {
        // The sideways shift w fades to zero at both ends. It is at most 0.15 * min(1 - a, b) *
        // sin(pi * s), less than half the point's own distance from the sides v = 0 and u = 1, so
        // the inner points stay within the domain.
        const double s = (double)k / n, w = 0.3 * (U(rng) - 0.5) * std::min(1 - a, b) * sin(kPi * s);
        piece.push_back({a + (1 - a) * s - w, b * s + w});
      }
      piece.push_back({1, b});
      // A half turn about (0.5, 0.5) carries the piece to the corner (0, 1). Unlike a mirror image
      // it keeps the direction, so the kept region stays on the left.
      if (c == 1)
        for (auto &q : piece) q = {1 - q.first, 1 - q.second};
      std::vector<int> vi = t.Vertices(piece);
      const int split = n > 2 ? 1 + rng() % (n - 1) : 0;
      if (split && rng() % 2) {
        // Both parts contain vi[split], the vertex where they join. With n = 5 there are 6
        // vertices, and split 2 gives parts of 3 and 4.
        EXPECT_EQ(AF_SUCCESS, AF_AddMeshTrimBoundary(t.m, 0, split + 1, vi.data(), nullptr));
        EXPECT_EQ(AF_SUCCESS, AF_AddMeshTrimBoundary(t.m, 0, (int)vi.size() - split, vi.data() + split, nullptr));
      } else {
        EXPECT_EQ(AF_SUCCESS, AF_AddMeshTrimBoundary(t.m, 0, (int)vi.size(), vi.data(), nullptr));
      }
      Polygon corner{c == 0 ? std::make_pair(1.0, 0.0) : std::make_pair(0.0, 1.0)};
      // Walking the piece backwards from the domain corner closes the cut region
      // counter-clockwise, so its area is positive and is subtracted.
      for (int k = (int)piece.size() - 1; k >= 0; k--) corner.push_back(piece[k]);
      corner.push_back(corner[0]);
      area -= PolygonArea(corner);
      cut.push_back(corner);
    }
    // Slots 0 and 3 are the quadrants around (0.27, 0.27) and (0.73, 0.73), away from both cut
    // corners, which leaves room for two holes at most.
    slots[0] = 0;
    slots[1] = 3;
    holes = std::min(holes, 2);
  }
  for (int h = 0; h < holes; h++) {
    // One hole per quadrant, centred at 0.27 or 0.73 in each direction. With radii below 0.18 the
    // holes of neighbouring quadrants stay at least 0.1 apart.
    const double cu = 0.27 + 0.46 * (slots[h] % 2), cv = 0.27 + 0.46 * (slots[h] / 2);
    const double snap = 1.0 / (grid * 8);
    Polygon hp;
    switch (rng() % 4) {
      case 0: hp = Star(cu, cv, 0.05 + 0.13 * U(rng), 0.05 + 0.13 * U(rng), 6 + 2 * (rng() % 20), U(rng)); break;
      case 1: {
        const double r = 0.05 + 0.13 * U(rng);
        hp = Star(cu, cv, r, r, 3 + rng() % 60, 0);
        break;
      }
      case 2: {
        const double a = std::min(0.17, snap * (1 + rng() % 3)), b = std::min(0.17, snap * (1 + rng() % 3));
        // Rounds inward to multiples of an eighth of a cell. With grid 1, centre 0.27 and a =
        // 0.125, the range 0.145 to 0.395 becomes 0.25 to 0.375.
        double u0 = ceil((cu - a) / snap) * snap, v0 = ceil((cv - b) / snap) * snap;
        double u1 = floor((cu + a) / snap) * snap, v1 = floor((cv + b) / snap) * snap;
        if (u1 <= u0) u1 = u0 + 0.5 * snap;
        if (v1 <= v0) v1 = v0 + 0.5 * snap;
        // Draws a number even when jitter is 0, so every variant consumes the same random sequence
        // and a seed gives the same trims in each, apart from the jitter. Each corner coordinate
        // moves by at most half of jitter.
        auto j = [&]() { return jitter * (U(rng) - 0.5); };
        hp = Rect(u0 + j(), v0 + j(), u1 + j(), v1 + j(), true);
        break;
      }
      default: {
        const double r = 0.05 + 0.13 * U(rng);
        hp = Star(cu, cv, r, 0.5 * r, 4 + 2 * (rng() % 8), kPi / 4);
      }
    }
    EXPECT_EQ(AF_SUCCESS, add(hp, 1));
    t.holes.push_back(hp);
    // Holes are clockwise, so this lowers the area.
    area += PolygonArea(hp);
  }
  return area;
}

}  // namespace

TEST(MeshFinish, RandomTrimsTileExactly) {
  /* Each variant runs the same generator: holes refined or not, and
   * rectangle corners exactly on cell lines, within rounding of them (the
   * vertices snap), or just beyond rounding (slivers the fill must take). */
  struct Variant {
    const char *name;
    int refine;
    double jitter;
  } variants[] = {
      {"refined, on cell lines", 1, 0},
      {"unrefined, on cell lines", 0, 0},
      {"refined, within rounding of cell lines", 1, 3e-15},
      {"refined, just off cell lines", 1, 1e-13},
      {"unrefined, off cell lines", 0, 1e-10},
  };
  for (const Variant &var : variants) {
    for (int seed = 0; seed < 60; seed++) {
      // Seeded afresh for each case, so a failing seed can be run alone. Adding or reordering
      // draws here or in RandomTrim changes the cases that follow from a seed.
      std::mt19937 rng(seed);
      Bicubic s;
      const int grid = 1 + rng() % 6;
      Params p(s, grid, grid);
      p.p.height_tol = 0.002 + 0.02 * std::uniform_real_distribution<double>(0, 1)(rng);
      p.p.cos_tol = 0.97;
      Trimmed t(s, p.p);
      std::vector<Polygon> cut;
      Polygon keep;
      const double area = RandomTrim(t, rng, grid, var.refine, var.jitter, cut, keep);
      ASSERT_EQ(AF_SUCCESS, AF_FinishMesh(t.m));
      double sum = 0;
      int flat = 0, overlap = 0, in_cut = 0;
      std::map<std::pair<int, int>, int> directed;
      for (const auto &tri : Triangles(t.m)) {
        const double a = UvArea(t.m, tri);
        sum += a;
        flat += !(a > 0);
        double cu = 0, cv = 0;
        for (int k = 0; k < 3; k++) {
          cu += t.m->vtx[tri[k]].u / 3, cv += t.m->vtx[tri[k]].v / 3;
          // The increment comes first, so the first use of a directed edge adds nothing and each
          // later use adds one.
          overlap += ++directed[{tri[k], tri[(k + 1) % 3]}] > 1;
        }
        if (a < 1e-12) continue; /* a sliver's centre may round into its hole */
        for (const Polygon &h : t.holes) in_cut += InsidePolygon(h, cu, cv);
        for (const Polygon &c : cut) in_cut += InsidePolygon(c, cu, cv);
        // keep stays empty unless RandomTrim chose an outer rectangle; cut corners are covered by
        // the loop over cut.
        if (!keep.empty()) in_cut += !InsidePolygon(keep, cu, cv);
      }
      ASSERT_NEAR(area, sum, 1e-9) << var.name << ", seed " << seed;
      ASSERT_EQ(0, flat) << var.name << ", seed " << seed;
      ASSERT_EQ(0, overlap) << var.name << ", seed " << seed;
      ASSERT_EQ(0, in_cut) << var.name << ", seed " << seed;
    }
  }
}
