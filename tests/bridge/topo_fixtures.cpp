/* topo_fixtures.cpp: the seam face and the cube shell of topo_fixtures.h. */
#include "topo_fixtures.h"

#include <map>
#include <utility>
#include <vector>

#include "spline_fixtures.h"
#include "srf_fixtures.h"

namespace {

typedef std::vector<double> Pt;

/* The bilinear surface through four corners. */
AG_SURFACE *Bilinear(const double *const C[4]) {
  SrfSpec spec = GridSpec(3, 1, 1, {0, 1}, {0, 1}, [&](int i, int j) {
    const double *P = C[i + 2 * j];
    return Pt{P[0], P[1], P[2]};
  });
  return ReadSurface(spec).release();
}

/* The corner (i, j) of the parameter square, walked counter-clockwise. */
const double kSquare[5][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};

/* A face on the corners with its square loop; edge k of the loop runs
 * from square corner k to k + 1.  twin_of(k, edge) may return an edge to
 * pair with; such an edge gets no 3D curve of its own. */
template <typename TwinOf>
AG_FACE *SquareFace(const double *const C[4], TwinOf twin_of) {
  const int corner[4] = {0, 1, 3, 2};  // square corners as net indices
  AG_TEDGE *head = nullptr;
  AG_BOUNDARY *loop = ag_bld_bnd(nullptr, nullptr, nullptr, 0, nullptr);
  for (int k = 0; k < 4; k++) {
    const double *A = C[corner[k]], *B = C[corner[(k + 1) % 4]];
    AG_TEDGE *twin = twin_of(k, nullptr);
    AG_CURVE *edge =
        twin ? nullptr : MakeCurve(3, {MakeLine(3, Pt(A, A + 3), Pt(B, B + 3), 0, 1)});
    AG_CURVE *pedge = MakeCurve(2, {MakeLine(2, Pt(kSquare[k], kSquare[k] + 2),
                                             Pt(kSquare[k + 1], kSquare[k + 1] + 2), 0, 1)});
    AG_TEDGE *te = ag_bld_te(head, nullptr, loop, edge, 1e-6, twin ? 1 : 0, -1, 1, pedge, 1e-6,
                             twin);
    if (!head) head = te;
    twin_of(k, te);
  }
  loop->te0 = head;
  loop->box->min[0] = loop->box->min[1] = 0;
  loop->box->max[0] = loop->box->max[1] = 1;
  return ag_bld_face(nullptr, nullptr, nullptr, Bilinear(C), 0, 0, loop);
}

}  // namespace

AG_FACE *MakeQuadFace(const double P00[3], const double P10[3], const double P01[3],
                      const double P11[3], bool seam) {
  const double *C[4] = {P00, P10, P01, P11};
  AG_TEDGE *right = nullptr;
  return SquareFace(C, [&](int k, AG_TEDGE *made) -> AG_TEDGE * {
    if (!seam) return nullptr;
    if (made) {
      if (k == 1) right = made;
      return nullptr;
    }
    return k == 3 ? right : nullptr;
  });
}

AG_SHELL *MakeBoxShell() {
  // Corner (x, y, z) of the cube is number x + 2y + 4z; each face lists
  // its net corners (i, j) = (0,0) (1,0) (0,1) (1,1), outward.
  static const int kFaces[6][4] = {{0, 2, 1, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                   {2, 6, 3, 7}, {0, 4, 2, 6}, {1, 3, 5, 7}};
  double V[8][3];
  for (int c = 0; c < 8; c++) {
    V[c][0] = c & 1;
    V[c][1] = (c >> 1) & 1;
    V[c][2] = (c >> 2) & 1;
  }
  std::map<std::pair<int, int>, AG_TEDGE *> open;
  AG_FACE *head = nullptr;
  for (const auto &f : kFaces) {
    const double *C[4] = {V[f[0]], V[f[1]], V[f[2]], V[f[3]]};
    const int corner[4] = {f[0], f[1], f[3], f[2]};
    AG_FACE *face = SquareFace(C, [&](int k, AG_TEDGE *made) -> AG_TEDGE * {
      const int a = corner[k], b = corner[(k + 1) % 4];
      const auto key = std::make_pair(a < b ? a : b, a < b ? b : a);
      auto it = open.find(key);
      if (!made) return it == open.end() ? nullptr : it->second;
      if (it == open.end()) {
        open[key] = made;
      } else if (it->second != made) {
        open.erase(it);
      }
      return nullptr;
    });
    ag_sh_append_face(face, &head);
  }
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 1, head);
  sh->box->min[0] = sh->box->min[1] = sh->box->min[2] = 0;
  sh->box->max[0] = sh->box->max[1] = sh->box->max[2] = 1;
  return sh;
}
