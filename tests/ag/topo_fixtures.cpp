/* topo_fixtures.cpp: faces and shells for the topology tests, made with
 * the kernel's constructors from surfaces read through the stream and
 * straight-line curves. */
#include "topo_fixtures.h"

#include <math.h>

#include <algorithm>
#include <map>
#include <set>

#include "spline_fixtures.h"

static SrfSpec BoxedSpec(SrfSpec s) {
  std::vector<double> lo(3, 1e300), hi(3, -1e300);
  const int w = s.dim + (s.ratu || s.ratv ? 1 : 0);
  for (size_t k = 0; k < s.pts.size(); k += w)
    for (int i = 0; i < 3; i++) {
      lo[i] = std::min(lo[i], s.pts[k + i]);
      hi[i] = std::max(hi[i], s.pts[k + i]);
    }
  s.box = lo;
  s.box.insert(s.box.end(), hi.begin(), hi.end());
  return s;
}

AG_SURFACE *PlanePatch(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01) {
  SrfSpec s = GridSpec(3, 1, 1, {0, 1}, {0, 1}, [&](int i, int j) {
    std::vector<double> p(3);
    for (int c = 0; c < 3; c++) p[c] = p00[c] + i * (p10[c] - p00[c]) + j * (p01[c] - p00[c]);
    return p;
  });
  s.stype = AG_SRF_PLANE;
  return ReadSurface(BoxedSpec(s)).release();
}

AG_CURVE *LineCurve(const std::vector<double> &a, const std::vector<double> &b, double t0,
                    double t1) {
  const int dim = (int)a.size();
  return MakeCurve(dim, {MakeLine(dim, a, b, t0, t1)});
}

static std::vector<double> Corner(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01, double u,
                                  double v) {
  std::vector<double> p(3);
  for (int c = 0; c < 3; c++) p[c] = p00[c] + u * (p10[c] - p00[c]) + v * (p01[c] - p00[c]);
  return p;
}

/* The (u, v) corners of the unit square in counter-clockwise order. */
static const double kLoop[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

AG_FACE *PolyFace(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01, const std::vector<Uv> &loop,
                  int flipnorm) {
  AG_TEDGE *first = nullptr;
  const size_t n = loop.size();
  for (size_t k = 0; k < n; k++) {
    const Uv &a = loop[k], &b = loop[(k + 1) % n];
    AG_CURVE *edge = LineCurve(Corner(p00, p10, p01, a[0], a[1]),
                               Corner(p00, p10, p01, b[0], b[1]), 0, 1);
    AG_CURVE *pedge = LineCurve({a[0], a[1]}, {b[0], b[1]}, 0, 1);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, first);
  return ag_bld_face(nullptr, nullptr, nullptr, PlanePatch(p00, p10, p01), flipnorm, 0, bnd);
}

AG_FACE *QuadFace(const Pt3 &p00, const Pt3 &p10, const Pt3 &p01, int flipnorm) {
  return PolyFace(p00, p10, p01, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, flipnorm);
}

AG_FACE *ApexFace() {
  static const double kApex[3] = {0.5, 1, 0};
  SrfSpec s = GridSpec(3, 1, 1, {0, 1}, {0, 1}, [](int i, int j) {
    return j ? std::vector<double>(kApex, kApex + 3) : std::vector<double>{(double)i, 0, 0};
  });
  s.polev = 2;  // the v-maximum side is a pole
  AG_SURFACE *srf = ReadSurface(BoxedSpec(s)).release();
  AG_TEDGE *first = nullptr;
  for (int k = 0; k < 4; k++) {
    const double *a = kLoop[k], *b = kLoop[k + 1];
    std::vector<double> A(3), B(3);
    ag_eval2_0(a[0], a[1], srf, A.data());
    ag_eval2_0(b[0], b[1], srf, B.data());
    AG_CURVE *edge = k == 2 ? nullptr : LineCurve(A, B, 0, 1);
    AG_CURVE *pedge = LineCurve({a[0], a[1]}, {b[0], b[1]}, 0, 1);
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, edge, 0, 0, -1, 1, pedge, 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, first);
  return ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd);
}

/* Turns te into the twin of owner: te gives up its curve, runs against
 * it (revedge 1) and gets a p-curve over the negated parameter. */
void MakeTwin(AG_TEDGE *owner, AG_TEDGE *te) {
  double d[2], a[2], b[2];
  ag_domain(te->pedge, d);
  ag_eval1_0(d[0], te->pedge, a);
  ag_eval1_0(d[1], te->pedge, b);
  ag_ob_delete_as(&te->edge);
  ag_ob_delete_as(&te->pedge);
  te->pedge = LineCurve({a[0], a[1]}, {b[0], b[1]}, -1, 0);
  te->pedge->owner = te;
  te->revedge = 1;
  te->twin = owner;
  owner->twin = te;
}

AG_SHELL *CubeShell() {
  // Corners p00, p10, p01 of each face, (p10 - p00) x (p01 - p00) outward.
  const Pt3 faces[6][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 0, 1}},
  };
  AG_FACE *head = nullptr;
  for (const auto &f : faces) {
    AG_FACE *face = QuadFace(f[0], f[1], f[2]);
    ag_sh_append_face(face, &head);
  }
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 1, head);
  PairTwins(sh);
  return sh;
}

void PairTwins(AG_SHELL *sh) {
  // Pair the edges by their 3D ends (on a 1e-6 grid): the first met keeps
  // the line.
  std::map<std::vector<long>, AG_TEDGE *> seen;
  for (AG_TEDGE *te : ShellEdges(sh)) {
    double a[3], b[3];
    ag_ob_start_pt(te->edge, a);
    ag_ob_end_pt(te->edge, b);
    std::vector<long> key, rev;
    for (double x : a) key.push_back(lround(x * 1e6));
    for (double x : b) key.push_back(lround(x * 1e6));
    rev.assign(key.begin() + 3, key.end());
    rev.insert(rev.end(), key.begin(), key.begin() + 3);
    auto it = seen.find(rev);
    if (it != seen.end()) MakeTwin(it->second, te);
    else seen[key] = te;
  }
  ag_box_update(sh);
}

AG_FACE *SeamFace() {
  // Quadratic in u over two spans with columns P0, P1, P2, P0: each row a
  // closed curve, above y = 0 out to (-0.5, 0) and back below it.
  const double cols[4][2] = {{1, 0}, {0, 1}, {-1, -1}, {1, 0}};
  SrfSpec spec = GridSpec(3, 2, 1, {0, 0.5, 1}, {0, 1}, [&](int i, int j) {
    return std::vector<double>{cols[i][0], cols[i][1], (double)j};
  });
  spec.formu = 1;
  AG_SURFACE *srf = ReadSurface(BoxedSpec(spec)).release();
  std::vector<double> bottom, top;
  for (int i = 0; i < 4; i++) bottom.insert(bottom.end(), {cols[i][0], cols[i][1], 0});
  for (int i = 3; i >= 0; i--) top.insert(top.end(), {cols[i][0], cols[i][1], 1});
  AG_CURVE *e0 = MakeCurve(3, {MakeSpline(3, 2, {0, 0, 0.5, 1, 1}, bottom)});
  AG_CURVE *e2 = MakeCurve(3, {MakeSpline(3, 2, {0, 0, 0.5, 1, 1}, top)});
  AG_TEDGE *t0 = ag_bld_te(nullptr, nullptr, nullptr, e0, 0, 0, -1, 1,
                           LineCurve({0, 0}, {1, 0}, 0, 1), 0, nullptr);
  AG_TEDGE *t1 = ag_bld_te(t0, nullptr, nullptr, LineCurve({1, 0, 0}, {1, 0, 1}, 0, 1), 0, 0,
                           -1, 1, LineCurve({1, 0}, {1, 1}, 0, 1), 0, nullptr);
  ag_bld_te(t0, nullptr, nullptr, e2, 0, 0, -1, 1, LineCurve({1, 1}, {0, 1}, 0, 1), 0, nullptr);
  ag_bld_te(t0, nullptr, nullptr, nullptr, 0, 1, -1, 1, LineCurve({0, 1}, {0, 0}, -1, 0), 0,
            t1);
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, t0);
  return ag_bld_face(nullptr, nullptr, nullptr, srf, 0, 0, bnd);
}

std::vector<AG_TEDGE *> FaceEdges(AG_FACE *face) {
  std::vector<AG_TEDGE *> out;
  AG_BOUNDARY *b = face->ob;
  do {
    AG_TEDGE *te = b->te0;
    do {
      out.push_back(te);
      te = te->next;
    } while (te && te != b->te0);
    b = b->next;
  } while (b && b != face->ob);
  return out;
}

std::vector<AG_TEDGE *> ShellEdges(AG_SHELL *sh) {
  std::vector<AG_TEDGE *> out;
  AG_FACE *f = sh->f;
  do {
    const std::vector<AG_TEDGE *> e = FaceEdges(f);
    out.insert(out.end(), e.begin(), e.end());
    f = f->next;
  } while (f && f != sh->f);
  return out;
}

int FaceCount(AG_SHELL *sh) {
  int n = 0;
  AG_FACE *f = sh->f;
  do {
    n++;
    f = f->next;
  } while (f != sh->f);
  return n;
}

int VertexCount(AG_SHELL *sh, int *edges) {
  std::set<std::vector<long>> verts;
  *edges = 0;
  for (AG_TEDGE *te : ShellEdges(sh)) {
    if (!te->edge) continue;
    (*edges)++;
    for (int end = 0; end < 2; end++) {
      double P[3];
      ag_crv_end_pt(te->edge, end, P);
      verts.insert({lround(P[0] * 1e6), lround(P[1] * 1e6), lround(P[2] * 1e6)});
    }
  }
  return (int)verts.size();
}

int VertexRingCount(AG_SHELL *sh) {
  // Union-find over the tedges' starts in loop order (a tedge ends where
  // the next of its loop starts).  Twins running opposite ways along their
  // curve in their loops (revedge differs) meet start to end, else start
  // to start and end to end; a singular tedge starts and ends at one
  // point.
  const std::vector<AG_TEDGE *> all = ShellEdges(sh);
  std::map<const AG_TEDGE *, size_t> at;
  for (size_t i = 0; i < all.size(); i++) at[all[i]] = i;
  std::vector<size_t> up(all.size());
  for (size_t i = 0; i < up.size(); i++) up[i] = i;
  auto root = [&](size_t i) {
    while (up[i] != i) i = up[i] = up[up[i]];
    return i;
  };
  auto join = [&](const AG_TEDGE *a, const AG_TEDGE *b) {
    auto ia = at.find(a), ib = at.find(b);
    if (ia != at.end() && ib != at.end()) up[root(ia->second)] = root(ib->second);
  };
  for (AG_TEDGE *te : all) {
    if (te->twin && te->revedge != te->twin->revedge) {
      join(te, te->twin->next);
    } else if (te->twin) {
      join(te, te->twin);
      join(te->next, te->twin->next);
    } else if (!te->edge) {
      join(te, te->next);
    }
  }
  int n = 0;
  for (size_t i = 0; i < up.size(); i++) n += root(i) == i;
  return n;
}
