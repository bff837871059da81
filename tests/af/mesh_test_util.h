/* mesh_test_util.h: exact test surfaces (plane, bicubic Bezier patch,
 * sphere, torus) as mesher callbacks, mesh set-up, and readers of the
 * finished faces (triangles in (u, v) and by 3D point) for the mesher's
 * tests. */
#ifndef ZT_TESTS_AF_MESH_TEST_UTIL_H
#define ZT_TESTS_AF_MESH_TEST_UTIL_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "af/af.h"
#include "af_test_util.h"
#include "mesh_internal.h"

namespace meshtest {

constexpr double kPi = 3.14159265358979323846;

/* A surface with exact point, normal and parameter domain. */
struct Surface {
  double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
  virtual ~Surface() {}
  virtual void Eval(double u, double v, double P[3], double N[3]) const = 0;
  static int Callback(void *ud, double u, double v, int quadrant, double *P, double *N) {
    (void)quadrant;
    static_cast<const Surface *>(ud)->Eval(u, v, P, N);
    return 0;
  }
};

/* z = 0 plane with a scale in x and y. */
struct Plane : Surface {
  double sx = 1, sy = 1;
  void Eval(double u, double v, double P[3], double N[3]) const override {
    P[0] = sx * u;
    P[1] = sy * v;
    P[2] = 0;
    N[0] = N[1] = 0;
    N[2] = 1;
  }
};

inline void Bernstein3(double t, double B[4], double D[4]) {
  const double s = 1 - t;
  B[0] = s * s * s;
  B[1] = 3 * t * s * s;
  B[2] = 3 * t * t * s;
  B[3] = t * t * t;
  D[0] = -3 * s * s;
  D[1] = 3 * s * s - 6 * t * s;
  D[2] = 6 * t * s - 3 * t * t;
  D[3] = 3 * t * t;
}

inline void Cross(const double a[3], const double b[3], double c[3]) {
  c[0] = a[1] * b[2] - a[2] * b[1];
  c[1] = a[2] * b[0] - a[0] * b[2];
  c[2] = a[0] * b[1] - a[1] * b[0];
}
inline void Normalise(double v[3]) {
  const double l = sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (l > 0) {
    v[0] /= l;
    v[1] /= l;
    v[2] /= l;
  }
}
inline double Dist(const double *a, const double *b) {
  return sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
              (a[2] - b[2]) * (a[2] - b[2]));
}

/* Bicubic Bezier patch over [0,1]^2 with control points (i/3*scale, j/3*scale,
 * z[i][j]). */
struct Bicubic : Surface {
  double z[4][4] = {{0, 0.5, 0.2, 0}, {0.3, 1.2, -0.4, 0.1}, {-0.2, 0.8, 1.0, 0.4}, {0, 0.3, 0.6, 0.2}};
  double scale = 1;
  void Derivs(double u, double v, double P[3], double Su[3], double Sv[3]) const {
    double Bu[4], Du[4], Bv[4], Dv[4];
    Bernstein3(u, Bu, Du);
    Bernstein3(v, Bv, Dv);
    for (int k = 0; k < 3; k++) P[k] = Su[k] = Sv[k] = 0;
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        const double c[3] = {scale * i / 3.0, scale * j / 3.0, z[i][j]};
        for (int k = 0; k < 3; k++) {
          P[k] += Bu[i] * Bv[j] * c[k];
          Su[k] += Du[i] * Bv[j] * c[k];
          Sv[k] += Bu[i] * Dv[j] * c[k];
        }
      }
  }
  void Eval(double u, double v, double P[3], double N[3]) const override {
    double Su[3], Sv[3];
    Derivs(u, v, P, Su, Sv);
    Cross(Su, Sv, N);
    Normalise(N);
  }
};

/* Distance from X to the patch by Gauss-Newton from (u, v), clamped to
 * the domain; an independent check of how far mesh points stray. */
inline double DistanceToPatch(const Bicubic &s, const double X[3], double u, double v) {
  for (int it = 0; it < 30; it++) {
    double P[3], Su[3], Sv[3];
    s.Derivs(u, v, P, Su, Sv);
    const double r[3] = {P[0] - X[0], P[1] - X[1], P[2] - X[2]};
    const double a = Su[0] * Su[0] + Su[1] * Su[1] + Su[2] * Su[2];
    const double b = Su[0] * Sv[0] + Su[1] * Sv[1] + Su[2] * Sv[2];
    const double c = Sv[0] * Sv[0] + Sv[1] * Sv[1] + Sv[2] * Sv[2];
    const double gu = Su[0] * r[0] + Su[1] * r[1] + Su[2] * r[2];
    const double gv = Sv[0] * r[0] + Sv[1] * r[1] + Sv[2] * r[2];
    const double det = a * c - b * b;
    if (det <= 0) break;
    const double du = (c * gu - b * gv) / det, dv = (a * gv - b * gu) / det;
    u = std::min(1.0, std::max(0.0, u - du));
    v = std::min(1.0, std::max(0.0, v - dv));
    if (fabs(du) + fabs(dv) < 1e-15) break;
  }
  double P[3], N[3];
  s.Eval(u, v, P, N);
  return Dist(P, X);
}

/* Even-odd point in polygon (closed: last point repeats the first). */
inline bool InsidePolygon(const std::vector<std::pair<double, double>> &poly, double u, double v) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 2; i + 1 < poly.size(); j = i++) {
    const auto &a = poly[i], &b = poly[j];
    if ((a.second > v) != (b.second > v) &&
        u < (b.first - a.first) * (v - a.second) / (b.second - a.second) + a.first)
      in = !in;
  }
  return in;
}

inline double PolygonArea(const std::vector<std::pair<double, double>> &poly) {
  double a = 0;
  for (size_t i = 0; i + 1 < poly.size(); i++)
    a += poly[i].first * poly[i + 1].second - poly[i + 1].first * poly[i].second;
  return 0.5 * a;
}

/* Sphere of radius R: u around the z axis on [0, 2pi] (a seam), v the
 * latitude on [-pi/2, pi/2] (poles at south and north). */
struct Sphere : Surface {
  double R = 2;
  Sphere() {
    u1 = 2 * kPi;
    v0 = -kPi / 2;
    v1 = kPi / 2;
  }
  void Eval(double u, double v, double P[3], double N[3]) const override {
    N[0] = cos(v) * cos(u);
    N[1] = cos(v) * sin(u);
    N[2] = sin(v);
    if (v == v0 || v == v1) N[0] = N[1] = 0, N[2] = v == v0 ? -1 : 1;
    for (int k = 0; k < 3; k++) P[k] = R * N[k];
  }
};

/* Torus with radii R (tube centre) and r (tube), closed in u and v. */
struct Torus : Surface {
  double R = 3, r = 1;
  Torus() {
    u1 = 2 * kPi;
    v1 = 2 * kPi;
  }
  void Eval(double u, double v, double P[3], double N[3]) const override {
    N[0] = cos(v) * cos(u);
    N[1] = cos(v) * sin(u);
    N[2] = sin(v);
    P[0] = (R + r * cos(v)) * cos(u);
    P[1] = (R + r * cos(v)) * sin(u);
    P[2] = r * sin(v);
  }
};

/* Parameter record over the surface's domain with nu x nv even cells. */
struct Params {
  std::vector<double> gu, gv;
  AF_MESH_PARAMS p;
  Params(const Surface &s, int nu, int nv) {
    memset(&p, 0, sizeof p);
    for (int i = 0; i <= nu; i++) gu.push_back(i == nu ? s.u1 : s.u0 + (s.u1 - s.u0) * i / nu);
    for (int j = 0; j <= nv; j++) gv.push_back(j == nv ? s.v1 : s.v0 + (s.v1 - s.v0) * j / nv);
    p.grid_count[0] = nu + 1;
    p.grid_count[1] = nv + 1;
    p.grid[0] = gu.data();
    p.grid[1] = gv.data();
    p.user_data = const_cast<Surface *>(&s);
    p.evaluate = Surface::Callback;
  }
  /* The sphere's seam in u (sharing normals) and its two poles. */
  Params &SeamAndPoles() {
    p.closed[0] = 2;
    p.singular[AF_MESH_N] = p.singular[AF_MESH_S] = 1;
    return *this;
  }
};

inline const double *Pt(const AF_MESH *m, int vertex) {
  return m->pt + 3 * (size_t)m->vtx[vertex].point;
}

/* Corner k of a face: the start of edge k, or its end when the face walks
 * it backwards. */
inline int FaceCorner(const AF_MESH *m, const AF_MESH_FACE &f, int k) {
  const AF_MESH_EDGE &e = m->edge[f.edge[k]];
  return ((f.flags >> k) & 1) ? e.end : e.start;
}

/* Every face as triangles of vertex indices, quads split by their kind. */
inline std::vector<std::array<int, 3>> Triangles(const AF_MESH *m) {
  std::vector<std::array<int, 3>> t;
  for (int f = 1; f < m->face_count; f++) {
    const AF_MESH_FACE &face = m->face[f];
    int c[4];
    const int n = face.edge[3] ? 4 : 3;
    for (int k = 0; k < n; k++) c[k] = FaceCorner(m, face, k);
    if (n == 3) {
      t.push_back({c[0], c[1], c[2]});
    } else if (((face.flags >> AF_MESH_FACE_KIND_SHIFT) & 3) == AF_MESH_KIND_QUAD_13) {
      t.push_back({c[0], c[1], c[3]});
      t.push_back({c[1], c[2], c[3]});
    } else {
      t.push_back({c[0], c[1], c[2]});
      t.push_back({c[0], c[2], c[3]});
    }
  }
  return t;
}

inline double UvArea(const AF_MESH *m, const std::array<int, 3> &t) {
  const AF_MESH_VERTEX &a = m->vtx[t[0]], &b = m->vtx[t[1]], &c = m->vtx[t[2]];
  return 0.5 * ((b.u - a.u) * (c.v - a.v) - (c.u - a.u) * (b.v - a.v));
}

/* Triangles of a NURBS surface meshed over its domain with the options
 * (quads count two); -1 when a step fails. */
inline int NurbSrfTriangles(const AF_NURB_SRF &s, const AF_MESH_OPTIONS &options) {
  AF_MESH_PARAMS *p = nullptr;
  if (AF_MeshNurbSrf(&s, 0, 0, 0, 0, &options, &p) != AF_SUCCESS) return -1;
  AF_MESH *m = nullptr;
  int triangles = -1;
  if (AF_MeshSurface(p, &m) == 0 && AF_FinishMesh(m) == AF_SUCCESS) triangles = (int)Triangles(m).size();
  AF_DestroyMesh(&m);
  free(p);
  return triangles;
}

/* Undirected 3D edges (by point index) of the non-degenerate triangles with
 * the number of triangles using each. */
inline std::map<std::pair<int, int>, int> PointEdgeUse(const AF_MESH *m) {
  std::map<std::pair<int, int>, int> use;
  for (const auto &t : Triangles(m)) {
    const int p[3] = {m->vtx[t[0]].point, m->vtx[t[1]].point, m->vtx[t[2]].point};
    if (p[0] == p[1] || p[1] == p[2] || p[2] == p[0]) continue;
    for (int k = 0; k < 3; k++) {
      const int a = p[k], b = p[(k + 1) % 3];
      use[{std::min(a, b), std::max(a, b)}]++;
    }
  }
  return use;
}

/* Leaf cells of the mesh. */
inline std::vector<AF_MESH_CELL *> Leaves(AF_MESH *m) {
  std::vector<AF_MESH_CELL *> leaves;
  AF_MeshForEachCell(m, &leaves, [](AF_MESH *, AF_MESH_CELL *c, void *arg) {
    static_cast<std::vector<AF_MESH_CELL *> *>(arg)->push_back(c);
    return 0;
  });
  return leaves;
}

inline int Depth(const AF_MESH_CELL *c) {
  int d = 0;
  for (; c->parent; c = c->parent) d++;
  return d;
}

/* Allocation filter that refuses every allocation after a budget. */
struct AllocBudget {
  static inline long remaining = -1;
  static int Filter(size_t) {
    if (remaining < 0) return 0;
    if (remaining == 0) return 1;
    remaining--;
    return 0;
  }
  explicit AllocBudget(long n) {
    remaining = n;
    previous_ = AF_SetMeshAllocFilter(Filter);
  }
  ~AllocBudget() {
    AF_SetMeshAllocFilter(previous_);
    remaining = -1;
  }
  bool Exhausted() const { return remaining == 0; }

 private:
  AF_MESH_ALLOC_FILTER previous_;
};

/* Runs attempt(budget) for allocation budgets 0, step, 2 step, ... below
 * max_budget until it succeeds (a result of 0 or more); every earlier run
 * must have failed with AF_OUT_OF_MEMORY and reported it.  attempt scopes
 * an AllocBudget around the calls under test and checks what they left.
 * Returns whether some budget sufficed. */
template <typename F>
bool SucceedsOnceAllocationsSuffice(long max_budget, long step, F attempt) {
  for (long budget = 0; budget < max_budget; budget += step) {
    MessageCapture cap;
    const int r = attempt(budget);
    if (r >= 0) return true;
    EXPECT_EQ(AF_OUT_OF_MEMORY, r) << "budget " << budget;
    EXPECT_NE(std::string::npos, cap.All().find("OUT_OF_MEMORY")) << "budget " << budget;
  }
  return false;
}

}  // namespace meshtest

#endif
