/* fil_shapes.cpp: prisms of planar faces for the fillet tests. */
#include "fil_shapes.h"

#include <algorithm>

#include "srf_fixtures.h"

/* A lone face on srf whose loop runs straight through the (u, v) points,
 * each side with its own 3D line between the images of its ends. */
AG_FACE *SrfPolyFace(AG_SURFACE *srf, const std::vector<Uv> &loop, int flipnorm) {
  AG_TEDGE *first = nullptr;
  const size_t n = loop.size();
  for (size_t k = 0; k < n; k++) {
    const Uv &a = loop[k], &b = loop[(k + 1) % n];
    std::vector<double> A(3), B(3);
    ag_eval2_0(a[0], a[1], srf, A.data());
    ag_eval2_0(b[0], b[1], srf, B.data());
    AG_TEDGE *te = ag_bld_te(first, nullptr, nullptr, LineCurve(A, B, 0, 1), 0, 0, -1, 1,
                             LineCurve({a[0], a[1]}, {b[0], b[1]}, 0, 1), 0, nullptr);
    if (!first) first = te;
  }
  AG_BOUNDARY *bnd = ag_bld_bnd(nullptr, nullptr, nullptr, 0, first);
  return ag_bld_face(nullptr, nullptr, nullptr, srf, flipnorm, 0, bnd);
}

/* Pairs the shell's edges with equal ends (to 1e-9) in either order: the
 * first met keeps its line; the other gives it up and runs against it
 * (revedge 1, p-curve over [-1, 0]) or with it (revedge 0).  A face with
 * flipnorm set has its loop running the same way as its neighbour's. */
void PairTwinsEitherWay(AG_SHELL *sh) {
  std::vector<AG_TEDGE *> owners;
  for (AG_TEDGE *te : ShellEdges(sh)) {
    double a[3], b[3];
    ag_ob_start_pt(te->edge, a);
    ag_ob_end_pt(te->edge, b);
    AG_TEDGE *found = nullptr;
    int same = 0;
    for (AG_TEDGE *o : owners) {
      if (o->twin) continue;
      double c[3], d[3];
      ag_ob_start_pt(o->edge, c);
      ag_ob_end_pt(o->edge, d);
      if (ag_v_dist2(a, d, 3) < 1e-18 && ag_v_dist2(b, c, 3) < 1e-18) found = o;
      if (ag_v_dist2(a, c, 3) < 1e-18 && ag_v_dist2(b, d, 3) < 1e-18) found = o, same = 1;
      if (found) break;
    }
    if (!found) {
      owners.push_back(te);
    } else if (!same) {
      MakeTwin(found, te);
    } else {
      ag_ob_delete_as(&te->edge);
      te->revedge = 0;
      te->twin = found;
      found->twin = te;
    }
  }
  ag_box_update(sh);
}


/* The degree-1 surface over the polygon chain pts (one span per segment)
 * extruded by h in z; with flip the u direction is reversed. */
static AG_SURFACE *ChainSurface(const std::vector<Xy> &pts, double h, int flip) {
  const int k = (int)pts.size() - 1;
  std::vector<double> breaks;
  for (int i = 0; i <= k; i++) breaks.push_back(i);
  SrfSpec s = GridSpec(3, 1, 1, breaks, {0, 1}, [&](int i, int j) {
    const Xy &p = pts[flip ? k - i : i];
    return std::vector<double>{p[0], p[1], j * h};
  });
  std::vector<double> lo(3, 1e300), hi(3, -1e300);
  for (size_t q = 0; q < s.pts.size(); q += 3)
    for (int c = 0; c < 3; c++) {
      lo[c] = std::min(lo[c], s.pts[q + c]);
      hi[c] = std::max(hi[c], s.pts[q + c]);
    }
  s.box = lo;
  s.box.insert(s.box.end(), hi.begin(), hi.end());
  return ReadSurface(s).release();
}

/* A prism of height h over the counter-clockwise polygon poly.  Each side
 * face covers one segment, except that chain[i] > 0 makes the side from
 * vertex i one face over chain[i] segments (one span each, split edges on
 * the bottom and top).  Side faces whose first vertex index is in flipped
 * are built on a surface with u reversed and flipnorm set. */
AG_SHELL *PrismShell(const std::vector<Xy> &poly, double h, std::vector<int> chain,
                     std::set<int> flipped) {
  const int n = (int)poly.size();
  chain.resize(n, 0);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const Xy &p : poly) {
    x0 = std::min(x0, p[0]);
    y0 = std::min(y0, p[1]);
    x1 = std::max(x1, p[0]);
    y1 = std::max(y1, p[1]);
  }
  const double W = x1 - x0, H = y1 - y0;
  AG_FACE *head = nullptr;
  // Bottom (outward -z): u along y, v along x, the loop reversed.
  std::vector<Uv> bot, top;
  for (int i = n - 1; i >= 0; i--) bot.push_back({(poly[i][1] - y0) / H, (poly[i][0] - x0) / W});
  for (int i = 0; i < n; i++) top.push_back({(poly[i][0] - x0) / W, (poly[i][1] - y0) / H});
  ag_sh_append_face(PolyFace({x0, y0, 0}, {x0, y1, 0}, {x1, y0, 0}, bot), &head);
  ag_sh_append_face(PolyFace({x0, y0, h}, {x1, y0, h}, {x0, y1, h}, top), &head);
  for (int i = 0; i < n;) {
    const int k = std::max(1, chain[i]);
    std::vector<Xy> pts;
    for (int j = 0; j <= k; j++) pts.push_back(poly[(i + j) % n]);
    const int flip = flipped.count(i) ? 1 : 0;
    AG_SURFACE *srf = ChainSurface(pts, h, flip);
    std::vector<Uv> loop;
    for (int j = 0; j <= k; j++) loop.push_back({(double)(flip ? k - j : j), 0});
    for (int j = k; j >= 0; j--) loop.push_back({(double)(flip ? k - j : j), 1});
    // Drop the repeated corner points: (k, 0) -> (k, 1) closes the side.
    std::vector<Uv> ring;
    for (const Uv &p : loop)
      if (ring.empty() || ring.back() != p) ring.push_back(p);
    // Loops run counter-clockwise in (u, v): on the reversed surface the
    // face's loop runs the other way in space.
    if (flip) std::reverse(ring.begin(), ring.end());
    ag_sh_append_face(SrfPolyFace(srf, ring, flip), &head);
    i += k;
  }
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 1, head);
  PairTwinsEitherWay(sh);
  return sh;
}

