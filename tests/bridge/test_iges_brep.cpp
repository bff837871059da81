// Tests of closed shells written as IGES B-rep entities: the vertex, edge,
// loop, face and shell entities read back by the library's reader, the
// shared vertices against the topology of the shell, the vertex matching
// by distance and by loop neighbours, the indexed search against the plain
// one, and the caller's shell left as it was.
#include <math.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "AF_AG_IGES_internal.h"
#include "ag_test_util.h"
#include "iges_bridge_util.h"
#include "prim_fixtures.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* The B-rep of a shell, written and read back. */
struct Brep {
  IgesOut out;
  int rc = 0;
  IgesIn *in = nullptr;
  explicit Brep(AG_SHELL *sh) : out(186, 143) {
    rc = AF_WriteAG_ObjectToIGES(sh, nullptr, 0, 0, 0, &out.w);
    in = new IgesIn(out);
  }
  ~Brep() { delete in; }
  Brep(const Brep &) = delete;
  Brep &operator=(const Brep &) = delete;
  /* The 514 of the 186 written. */
  int Shell() {
    EXPECT_EQ(186, in->DE(rc)->type);
    return in->Entity<AF_IGES_ENTITY_186>(rc)->shells[0];
  }
};

/* Moves the end of the carrying edge's line that lies at P by d along
 * (1, 2, 2) / 3. */
void MoveEnd(AG_TEDGE *te, const double *P, double d) {
  AG_SPLINE *bs = te->edge->bs0;
  for (AG_CNODE *nd : {bs->node0, bs->node0->next}) {
    if (fabs(nd->Pw[0] - P[0]) + fabs(nd->Pw[1] - P[1]) + fabs(nd->Pw[2] - P[2]) > 1e-12) continue;
    nd->Pw[0] += d / 3;
    nd->Pw[1] += 2 * d / 3;
    nd->Pw[2] += 2 * d / 3;
  }
  ag_bs_changed(bs);
  ag_crv_changed(te->edge);
}

/* The carrying edges in the writer's order (faces, loops, edges). */
std::vector<AG_TEDGE *> Carriers(AG_SHELL *sh) {
  std::vector<AG_TEDGE *> out;
  for (AG_TEDGE *te : ShellEdges(sh))
    if (te->edge) out.push_back(te);
  return out;
}

/* The topology both ways; expects the indexed and the plain search to
 * agree exactly and returns the vertex count (or the failure). */
int Vertices(AG_SHELL *sh, std::vector<double> *points = nullptr) {
  const int E = (int)Carriers(sh).size();
  std::vector<double> P[2] = {std::vector<double>(6 * E + 3), std::vector<double>(6 * E + 3)};
  std::vector<int> ev[2] = {std::vector<int>(2 * E + 1), std::vector<int>(2 * E + 1)};
  int V[2] = {0, 0}, rc[2];
  for (int k = 0; k < 2; k++) rc[k] = AF_AG_BrepTopology(sh, 1, k, &V[k], P[k].data(), ev[k].data());
  EXPECT_EQ(rc[0], rc[1]);
  if (rc[0] < 0) return rc[0];
  EXPECT_EQ(E, rc[0]);
  EXPECT_EQ(V[0], V[1]);
  EXPECT_EQ(ev[0], ev[1]);
  EXPECT_EQ(P[0], P[1]);
  if (points) points->assign(P[1].begin(), P[1].begin() + 3 * V[1]);
  return V[1];
}

}  // namespace

TEST(IgesBrep, CubeEntities) {
  ShellPtr sh(CubeShell());
  ShellPtr before(static_cast<AG_SHELL *>(ag_ob_copy(sh.get())));
  Brep b(sh.get());
  ASSERT_GT(b.rc, 0);
  IgesIn &in = *b.in;
  const int shell = b.Shell();
  EXPECT_EQ(1, in.DE(shell)->form);
  EXPECT_EQ(1, Subordinate(in.DE(shell)));
  const AF_IGES_ENTITY_514 *s = in.Entity<AF_IGES_ENTITY_514>(shell);
  ASSERT_EQ(6, s->count);
  ASSERT_EQ(1, in.Count(502));
  ASSERT_EQ(1, in.Count(504));
  EXPECT_EQ(6, in.Count(508));
  EXPECT_EQ(6, in.Count(510));
  const AF_IGES_ENTITY_502 *vl = in.Entity<AF_IGES_ENTITY_502>(in.OfType(502)[0]);
  const AF_IGES_ENTITY_504 *el = in.Entity<AF_IGES_ENTITY_504>(in.OfType(504)[0]);
  EXPECT_EQ(8, vl->count);
  ASSERT_EQ(12, el->count);
  EXPECT_EQ(1, Hierarchy(in.DE(in.OfType(504)[0])));
  // Every vertex is a corner of the unit cube; every edge joins two of them
  // one unit apart along its curve.
  std::set<std::vector<double>> corners;
  for (int v = 0; v < vl->count; v++) {
    std::vector<double> p(vl->points + 3 * v, vl->points + 3 * v + 3);
    for (double x : p) EXPECT_TRUE(x == 0.0 || x == 1.0);
    corners.insert(p);
  }
  EXPECT_EQ(8u, corners.size());
  for (int k = 0; k < el->count; k++) {
    const AF_IGES_EDGE &e = el->edges[k];
    ASSERT_NE(e.start_index, e.end_index);
    const double *a = vl->points + 3 * (e.start_index - 1), *c = vl->points + 3 * (e.end_index - 1);
    EXPECT_EQ(1.0, fabs(a[0] - c[0]) + fabs(a[1] - c[1]) + fabs(a[2] - c[2]));
    const AF_IGES_ENTITY_126 *crv = in.Entity<AF_IGES_ENTITY_126>(e.curve);
    ASSERT_NE(nullptr, crv);
    const std::vector<double> p0 = CurvePointAt(crv, -INFINITY), p1 = CurvePointAt(crv, INFINITY);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(a[i], p0[i]);
      EXPECT_EQ(c[i], p1[i]);
    }
  }
  // Each edge is used twice: once along its curve, once against it.
  std::map<int, std::vector<int>> orientation;
  for (int f = 0; f < s->count; f++) {
    EXPECT_EQ(0, s->reversed[f]);
    const AF_IGES_BOUNDED_SURFACE *face = in.Entity<AF_IGES_BOUNDED_SURFACE>(s->faces[f]);
    ASSERT_EQ(510, in.DE(s->faces[f])->type);
    ASSERT_EQ(1, face->count);
    EXPECT_EQ(128, in.DE(face->surface)->type);
    const AF_IGES_ENTITY_508 *loop = in.Entity<AF_IGES_ENTITY_508>(face->boundaries[0]);
    ASSERT_EQ(4, loop->count);
    for (int u = 0; u < 4; u++) {
      const AF_IGES_BOUNDARY_ITEM &it = loop->items[u];
      EXPECT_EQ(0, it.vertex_flag);
      ASSERT_EQ(1, it.count);
      EXPECT_EQ(5, EntityUse(in.DE(it.curves[0])));
      orientation[it.curve].push_back(it.reversed ? 0 : 1);
    }
  }
  ASSERT_EQ(12u, orientation.size());
  for (auto &kv : orientation) {
    std::sort(kv.second.begin(), kv.second.end());
    EXPECT_EQ((std::vector<int>{0, 1}), kv.second);
  }
  EXPECT_EQ(0, ag_compare(before.get(), sh.get()));
}

TEST(IgesBrep, FlippedFaceIsWrittenFromTheUnflippedCopy) {
  ShellPtr sh(CubeShell());
  // The bottom face keeps its outward side with its surface turned inward.
  AG_FACE *bottom = sh->f;
  ag_face_reverse(bottom);
  bottom->flipnorm = 1;
  ShellPtr before(static_cast<AG_SHELL *>(ag_ob_copy(sh.get())));
  Brep b(sh.get());
  ASSERT_GT(b.rc, 0);
  IgesIn &in = *b.in;
  const AF_IGES_ENTITY_514 *s = in.Entity<AF_IGES_ENTITY_514>(b.Shell());
  ASSERT_EQ(6, s->count);
  // Every 510's surface normal points out of the cube.
  for (int f = 0; f < s->count; f++) {
    const AF_IGES_BOUNDED_SURFACE *face = in.Entity<AF_IGES_BOUNDED_SURFACE>(s->faces[f]);
    const AF_NURB_SRF *srf = in.Entity<AF_IGES_ENTITY_128>(face->surface)->srf;
    double u0, u1, v0, v1;
    AF_GetKnotDomain(srf->order[0], srf->cv_count[0], srf->knot[0], &u0, &u1);
    AF_GetKnotDomain(srf->order[1], srf->cv_count[1], srf->knot[1], &v0, &v1);
    const double u = 0.5 * (u0 + u1), v = 0.5 * (v0 + v1);
    const std::vector<double> P = SrfPointAt(srf, u, v), Pu = SrfPointAt(srf, u + 1e-3, v),
                              Pv = SrfPointAt(srf, u, v + 1e-3);
    const double a[3] = {Pu[0] - P[0], Pu[1] - P[1], Pu[2] - P[2]};
    const double c[3] = {Pv[0] - P[0], Pv[1] - P[1], Pv[2] - P[2]};
    const double N[3] = {a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0]};
    const double out = N[0] * (P[0] - 0.5) + N[1] * (P[1] - 0.5) + N[2] * (P[2] - 0.5);
    EXPECT_GT(out, 0.0) << "face " << f;
  }
  EXPECT_EQ(0, ag_compare(before.get(), sh.get()));
}

TEST(IgesBrep, VerticesByDistanceAndByLoopNeighbours) {
  // With e_tol 0.01 on every edge each edge record's tolerance is 0.02, and
  // two ends meet within sqrt(2) (0.02 + 0.02).
  struct Case {
    const char *name;
    bool neighbour;  // move the end of the first edge's loop neighbour
    double factor;   // times the sum of the two tolerances
    int vertices;    // or the failure
  } cases[] = {
      {"third edge 1.4 apart", false, 1.4, 8},
      {"third edge 1.5 apart", false, 1.5, -1},
      {"loop neighbour 1.5 apart", true, 1.5, 8},
      {"loop neighbour far apart", true, 10.0, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ShellPtr sh(CubeShell());
    for (AG_TEDGE *te : ShellEdges(sh.get())) te->e_tol = 0.01;
    const std::vector<AG_TEDGE *> carriers = Carriers(sh.get());
    AG_TEDGE *first = carriers[0];
    double P[3];
    ag_ob_start_pt(first->edge, P);
    // The first edge's start meets its loop neighbour by the loop, and the
    // third edge at that corner by distance alone.
    AG_TEDGE *neighbour = first->prev->edge ? first->prev : first->prev->twin;
    AG_TEDGE *third = nullptr;
    for (AG_TEDGE *te : carriers) {
      if (te == first || te == neighbour) continue;
      double a[3], b[3];
      ag_ob_start_pt(te->edge, a);
      ag_ob_end_pt(te->edge, b);
      if (AF_PointsCoincide(3, a, P, 0) || AF_PointsCoincide(3, b, P, 0)) third = te;
    }
    ASSERT_NE(nullptr, third);
    MoveEnd(c.neighbour ? neighbour : third, P, c.factor * 0.04);
    EXPECT_EQ(c.vertices, Vertices(sh.get()));
    if (c.vertices < 0) {
      // The B-rep fails before writing anything: the shell goes out as
      // separate faces.
      Brep b(sh.get());
      EXPECT_EQ(0, b.rc);
      EXPECT_EQ(0, b.in->Count(502));
      EXPECT_EQ(6, b.in->Count(143) + b.in->Count(128));
    }
  }
}

TEST(IgesBrep, ClosedEdgesAndApexes) {
  struct Case {
    const char *name;
    double r1;
    int vertices, edges, vertex_uses;
  } cases[] = {{"cylinder", 2.0, 2, 3, 0}, {"cone", 0.0, 2, 2, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AF_FRUSTRUM f = Frustum(2.0, 2.0, c.r1);
    AG_SHELL *sh = nullptr;
    ASSERT_EQ(0, AF_ConvertFrustrumToAG_SHELL(&f, &sh));
    ShellPtr own(sh);
    EXPECT_EQ(c.vertices, Vertices(sh));
    Brep b(sh);
    ASSERT_GT(b.rc, 0);
    IgesIn &in = *b.in;
    const AF_IGES_ENTITY_502 *vl = in.Entity<AF_IGES_ENTITY_502>(in.OfType(502)[0]);
    const AF_IGES_ENTITY_504 *el = in.Entity<AF_IGES_ENTITY_504>(in.OfType(504)[0]);
    EXPECT_EQ(c.vertices, vl->count);
    ASSERT_EQ(c.edges, el->count);
    int circles = 0;
    for (int k = 0; k < el->count; k++) {
      const AF_IGES_EDGE &e = el->edges[k];
      // A circle starts and ends on its one vertex.
      const AF_IGES_ENTITY_126 *crv = in.Entity<AF_IGES_ENTITY_126>(e.curve);
      const std::vector<double> p0 = CurvePointAt(crv, -INFINITY), p1 = CurvePointAt(crv, INFINITY);
      if (fabs(p0[2] - p1[2]) < 1e-12) {
        circles++;
        EXPECT_EQ(e.start_index, e.end_index);
      } else {
        EXPECT_NE(e.start_index, e.end_index);
      }
    }
    EXPECT_EQ(c.r1 > 0 ? 2 : 1, circles);
    int vertex_uses = 0;
    for (int loop : in.OfType(508)) {
      const AF_IGES_ENTITY_508 *l = in.Entity<AF_IGES_ENTITY_508>(loop);
      for (int u = 0; u < l->count; u++) {
        if (!l->items[u].vertex_flag) continue;
        vertex_uses++;
        // The apex: the cone's collapsed side.
        EXPECT_EQ(0.0, l->items[u].vertex[0]);
        EXPECT_EQ(0.0, l->items[u].vertex[1]);
        EXPECT_NEAR(2.0, l->items[u].vertex[2], 1e-12);
      }
    }
    EXPECT_EQ(c.vertex_uses, vertex_uses);
  }
}
