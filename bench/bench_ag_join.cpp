// Speed of sewing faces into a shell beside OCCT's BRepBuilderAPI_Sewing
// in the same run: the cube [0, 13]^3 with each side cut into 13 x 13
// unit squares (1014 loose planar faces).  Ours: the faces joined one by
// one in place (ag_sh_add_face_join, the join under ag_join_face_sh) in
// an order where each meets the faces before it, and the two halves of
// the sewn cube (its lower and upper 507 faces, each sewn alone) joined
// by ag_join_sh_sh.  Before timing, the free (naked) edges of each result
// are printed beside OCCT's free edges.
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <stdio.h>

#include <map>
#include <queue>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_join_sh.h"
#include "ag/ag_te_join.h"
#include "ag/ag_tefx.h"
#include "bench_util.h"

namespace {

const int kN = 13;
const double kTol = 0.02;  // twice the distance tolerance, as the joins use

struct Quad {
  double P[4][3];
};

/* The 6 kN^2 unit squares of the cube's sides, each counter-clockwise
 * seen from outside. */
std::vector<Quad> CubeQuads() {
  std::vector<Quad> all;
  for (int axis = 0; axis < 3; axis++)
    for (int side = 0; side < 2; side++)
      for (int i = 0; i < kN; i++)
        for (int j = 0; j < kN; j++) {
          const int u = (axis + 1) % 3, v = (axis + 2) % 3;
          const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
          Quad q;
          for (int k = 0; k < 4; k++) {
            // The far side runs the other way round to face outwards.
            const int kk = side ? k : (4 - k) % 4;
            q.P[k][axis] = side ? kN : 0;
            q.P[k][u] = i + uv[kk][0];
            q.P[k][v] = j + uv[kk][1];
          }
          all.push_back(q);
        }
  return all;
}

/* The squares in an order where every one after the first shares an
 * edge with one before it (a breadth-first walk over shared edges from
 * the first; squares it cannot reach come last). */
std::vector<Quad> BfsOrder(const std::vector<Quad> &all) {
  auto key = [](const double *P) {
    return (long)(P[0] + 0.5) * 10000 + (long)(P[1] + 0.5) * 100 + (long)(P[2] + 0.5);
  };
  auto edge = [&](const Quad &q, int k) {
    long a = key(q.P[k]), b = key(q.P[(k + 1) % 4]);
    return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
  };
  std::map<std::pair<long, long>, std::vector<int>> by_edge;
  for (int f = 0; f < (int)all.size(); f++)
    for (int k = 0; k < 4; k++) by_edge[edge(all[f], k)].push_back(f);
  std::vector<int> seen(all.size(), 0);
  std::vector<Quad> order;
  for (int start = 0; start < (int)all.size(); start++) {
    if (seen[start]) continue;
    std::queue<int> q;
    q.push(start);
    seen[start] = 1;
    while (!q.empty()) {
      const int f = q.front();
      q.pop();
      order.push_back(all[f]);
      for (int k = 0; k < 4; k++)
        for (int g : by_edge[edge(all[f], k)])
          if (!seen[g]) {
            seen[g] = 1;
            q.push(g);
          }
    }
  }
  return order;
}

/* A loose planar face on the square (ag_con_srf_4pt, then a face). */
AG_FACE *AgQuadFace(const Quad &q) {
  AG_SURFACE *s = nullptr;
  AG_FACE *f = nullptr;
  if (ag_con_srf_4pt(q.P[0], q.P[1], q.P[2], q.P[3], &s) == 0) ag_ob_to_face(s, &f);
  ag_ob_delete_as(&s);
  return f;
}

/* The squares from first to last sewn one by one in place. */
AG_SHELL *AgSew(const std::vector<Quad> &quads, size_t first, size_t last) {
  AG_SHELL *sh = nullptr;
  for (size_t i = first; i < last; i++) {
    AG_FACE *f = AgQuadFace(quads[i]);
    if (!f) continue;
    if (!sh) {
      ag_ob_to_sh(f, &sh);
      ag_ob_delete_as(&f);
      continue;
    }
    AG_OB *unused = nullptr;
    if (ag_sh_add_face_join(sh, f, kTol, &unused) <= 0) ag_ob_delete_as(&f);
    ag_ob_delete(&unused);
  }
  return sh;
}

int AgFaces(AG_SHELL *sh) {
  int n = 0;
  for (AG_FACE *f = sh ? sh->f : nullptr; f; f = f->next == sh->f ? nullptr : f->next) n++;
  return n;
}

TopoDS_Shape OcSew(const std::vector<Quad> &quads, int *free_edges) {
  BRepBuilderAPI_Sewing sew(1e-6);
  for (const Quad &q : quads) {
    BRepBuilderAPI_MakePolygon poly;
    for (int k = 0; k < 4; k++) poly.Add(gp_Pnt(q.P[k][0], q.P[k][1], q.P[k][2]));
    poly.Close();
    sew.Add(BRepBuilderAPI_MakeFace(poly.Wire(), true).Face());
  }
  sew.Perform();
  if (free_edges) *free_edges = sew.NbFreeEdges();
  return sew.SewedShape();
}

const std::vector<Quad> &Quads() {
  static const std::vector<Quad> q = BfsOrder(CubeQuads());
  return q;
}

/* The sewn cube's two halves: the first half of the walk and the rest,
 * each sewn alone in its own walk order. */
void Halves(AG_SHELL **lo, AG_SHELL **hi) {
  const std::vector<Quad> &q = Quads();
  const size_t half = q.size() / 2;
  const std::vector<Quad> rest = BfsOrder(std::vector<Quad>(q.begin() + half, q.end()));
  *lo = AgSew(q, 0, half);
  *hi = AgSew(rest, 0, rest.size());
}

void Report() {
  static bool done = false;
  if (done) return;
  done = true;
  ag_init();
  const std::vector<Quad> &q = Quads();
  AG_SHELL *sh = AgSew(q, 0, q.size());
  AG_SHELL *lo = nullptr, *hi = nullptr;
  Halves(&lo, &hi);
  AG_SHELL *joined = nullptr;
  const int rc = ag_join_sh_sh(lo, hi, &joined);
  int oc_free = -1;
  OcSew(q, &oc_free);
  printf("%zu faces: zento one by one %d faces, %d naked edges, outer %d; halves of %d and %d "
         "faces joined (code %d) %d faces, %d naked; occt free edges %d\n",
         q.size(), AgFaces(sh), sh ? ag_sh_naked_te(sh, 0) : -1, sh ? sh->outer : 0, AgFaces(lo),
         AgFaces(hi), rc, AgFaces(joined), joined ? ag_sh_naked_te(joined, 0) : -1, oc_free);
  ag_ob_delete_as(&sh);
  ag_ob_delete_as(&lo);
  ag_ob_delete_as(&hi);
  ag_ob_delete_as(&joined);
}

void SewZento(benchmark::State &state) {
  Report();
  for (auto _ : state) {
    AG_SHELL *sh = AgSew(Quads(), 0, Quads().size());
    state.PauseTiming();
    ag_ob_delete_as(&sh);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations());
}

void HalvesZento(benchmark::State &state) {
  Report();
  AG_SHELL *lo = nullptr, *hi = nullptr;
  Halves(&lo, &hi);
  for (auto _ : state) {
    AG_SHELL *joined = nullptr;
    ag_join_sh_sh(lo, hi, &joined);
    state.PauseTiming();
    ag_ob_delete_as(&joined);
    state.ResumeTiming();
  }
  ag_ob_delete_as(&lo);
  ag_ob_delete_as(&hi);
  state.SetItemsProcessed(state.iterations());
}

void SewOcc(benchmark::State &state) {
  Report();
  for (auto _ : state) {
    TopoDS_Shape s = OcSew(Quads(), nullptr);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(SewZento)->Name("sew 1014 faces/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(SewOcc)->Name("sew 1014 faces/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(HalvesZento)->Name("join two 507-face halves/zento")->Unit(benchmark::kMillisecond);

}  // namespace

ZT_BENCHMARK_MAIN();
