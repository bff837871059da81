// control_grid.cpp: the list of distinct editable control points of a
// kernel surface.  The kernel's node grid repeats the first column (row)
// of a closed direction, the first degree columns of a periodic one, and
// one point along a whole collapsed edge (a pole); the list holds each of
// them once: the open grid first, then the poles.
#include <stdlib.h>
#include <string.h>

#include "display/surface_access.h"
#include "render/control_points.h"
#include "shell/console.h"

namespace {

// The list's shape for one surface.
struct GridShape {
  int32_t uCount, vCount;  // kernel points along u and v
  int32_t nu, nv;          // grid points along u and v
  int32_t su, sv;          // 1 when the u (v) start edge is a pole
  int32_t eu, ev;          // 1 when the u (v) end edge is a pole
  int32_t poles[4];        // list index of the u-start, u-end, v-start, v-end pole; 0 none
  int32_t total;
};

GridShape ShapeOf(const AG_SURFACE *srf) {
  GridShape g;
  memset(&g, 0, sizeof g);
  g.uCount = SurfaceCVCountU(srf);
  g.vCount = SurfaceCVCountV(srf);
  g.su = (srf->poleu & 1) != 0, g.eu = (srf->poleu & 2) != 0;
  g.sv = (srf->polev & 1) != 0, g.ev = (srf->polev & 2) != 0;
  g.nu = g.uCount - g.su - g.eu - (srf->formu == 1 ? 1 : srf->formu == 2 ? srf->mu : 0);
  g.nv = g.vCount - g.sv - g.ev - (srf->formv == 1 ? 1 : srf->formv == 2 ? srf->mv : 0);
  if (g.nu < 0) g.nu = 0;
  if (g.nv < 0) g.nv = 0;
  int32_t next = g.nu * g.nv;
  const int32_t present[4] = {g.su, g.eu, g.sv, g.ev};
  for (int k = 0; k < 4; k++)
    if (present[k]) g.poles[k] = next++;
  g.total = next;
  return g;
}

int32_t Homogeneous(const AG_SURFACE *srf) { return srf->ratu == -1 || srf->ratv == -1; }

// The node grid as an array, node (i, j) at j * uCount + i; null when
// memory fails or the grid is shorter than its counts.
AG_SNODE **NodeArray(const AG_SURFACE *srf, const GridShape &g) {
  if (g.uCount <= 0 || g.vCount <= 0 || !srf->node0) return NULL;
  AG_SNODE **a = (AG_SNODE **)malloc((size_t)g.uCount * (size_t)g.vCount * sizeof(AG_SNODE *));
  if (!a) return NULL;
  AG_SNODE *row = srf->node0;
  for (int32_t j = 0; j < g.vCount; j++, row = row->vnext) {
    AG_SNODE *n = row;
    for (int32_t i = 0; i < g.uCount; i++, n = n ? n->unext : NULL) {
      if (!n || !n->Pw) {
        free(a);
        return NULL;
      }
      a[(size_t)j * g.uCount + i] = n;
    }
    if (!row->vnext && j + 1 < g.vCount) {
      free(a);
      return NULL;
    }
  }
  return a;
}

void NodePoint(const AG_SURFACE *srf, const AG_SNODE *n, double p[3]) {
  const double w = Homogeneous(srf) ? n->Pw[srf->dim] : 1.0;
  for (int k = 0; k < 3; k++) p[k] = w != 0.0 ? n->Pw[k] / w : n->Pw[k];
}

void SetNodePoint(const AG_SURFACE *srf, AG_SNODE *n, const double p[3]) {
  const double w = Homogeneous(srf) ? n->Pw[srf->dim] : 1.0;
  for (int k = 0; k < 3; k++) n->Pw[k] = p[k] * w;
}

// Where the steps of a put write: the kernel surface's nodes or the
// in-house copy's control points, both by kernel index (i, j).
struct PointTarget {
  void (*set)(void *context, int32_t i, int32_t j, const double p[3]);
  void (*get)(void *context, int32_t i, int32_t j, double p[3]);
  void *context;
};

// The four steps of a put: grid points, poles along their edges, then
// the closed and periodic repeats from their originals.
void PutList(const GridShape &g, const AG_SURFACE *srf, const double *points, const PointTarget &t) {
  for (int32_t j = 0; j < g.nv; j++)
    for (int32_t i = 0; i < g.nu; i++) t.set(t.context, i + g.su, j + g.sv, points + 3 * (size_t)(g.nu * j + i));
  if (g.su)
    for (int32_t j = 0; j < g.vCount; j++) t.set(t.context, 0, j, points + 3 * (size_t)g.poles[0]);
  if (g.eu)
    for (int32_t j = 0; j < g.vCount; j++) t.set(t.context, g.uCount - 1, j, points + 3 * (size_t)g.poles[1]);
  if (g.sv)
    for (int32_t i = 0; i < g.uCount; i++) t.set(t.context, i, 0, points + 3 * (size_t)g.poles[2]);
  if (g.ev)
    for (int32_t i = 0; i < g.uCount; i++) t.set(t.context, i, g.vCount - 1, points + 3 * (size_t)g.poles[3]);
  double p[3];
  if (srf->formu == 1)
    for (int32_t j = 0; j < g.vCount; j++) {
      t.get(t.context, 0, j, p);
      t.set(t.context, g.uCount - 1, j, p);
    }
  if (srf->formv == 1)
    for (int32_t i = 0; i < g.uCount; i++) {
      t.get(t.context, i, 0, p);
      t.set(t.context, i, g.vCount - 1, p);
    }
  if (srf->formu == 2)
    for (int32_t k = 0; k < srf->mu; k++)
      for (int32_t j = 0; j < g.vCount; j++) {
        t.get(t.context, k, j, p);
        t.set(t.context, g.uCount - srf->mu + k, j, p);
      }
  if (srf->formv == 2)
    for (int32_t k = 0; k < srf->mv; k++)
      for (int32_t i = 0; i < g.uCount; i++) {
        t.get(t.context, i, k, p);
        t.set(t.context, i, g.vCount - srf->mv + k, p);
      }
}

struct KernelNodes {
  const AG_SURFACE *srf;
  AG_SNODE **nodes;
  int32_t uCount;
};

void SetKernelNode(void *c, int32_t i, int32_t j, const double p[3]) {
  KernelNodes *k = (KernelNodes *)c;
  SetNodePoint(k->srf, k->nodes[(size_t)j * k->uCount + i], p);
}

void GetKernelNode(void *c, int32_t i, int32_t j, double p[3]) {
  KernelNodes *k = (KernelNodes *)c;
  NodePoint(k->srf, k->nodes[(size_t)j * k->uCount + i], p);
}

// The in-house copy's points in plain x, y, z while the put runs (its
// weights applied at the end).
void SetCopyPoint(void *c, int32_t i, int32_t j, const double p[3]) {
  AF_NURB_SRF *s = (AF_NURB_SRF *)c;
  memcpy(s->cv + (size_t)(s->dim + s->is_rat) * ((size_t)s->cv_count[1] * i + j), p, 3 * sizeof(double));
}

void GetCopyPoint(void *c, int32_t i, int32_t j, double p[3]) {
  AF_NURB_SRF *s = (AF_NURB_SRF *)c;
  memcpy(p, s->cv + (size_t)(s->dim + s->is_rat) * ((size_t)s->cv_count[1] * i + j), 3 * sizeof(double));
}

}  // namespace

void ControlPointGridIndex(const AG_SURFACE *srf, int32_t *total, int32_t *nu, int32_t *nv,
                           int32_t *uStartPole, int32_t *uEndPole, int32_t *vStartPole,
                           int32_t *vEndPole) {
  const GridShape g = ShapeOf(srf);
  if (total) *total = g.total;
  if (nu) *nu = g.nu;
  if (nv) *nv = g.nv;
  if (uStartPole) *uStartPole = g.poles[0];
  if (uEndPole) *uEndPole = g.poles[1];
  if (vStartPole) *vStartPole = g.poles[2];
  if (vEndPole) *vEndPole = g.poles[3];
}

int32_t GatherSurfaceControlPoints(const AG_SURFACE *srf, double **points, int32_t *count) {
  *points = NULL;
  *count = 0;
  const GridShape g = ShapeOf(srf);
  AG_SNODE **nodes = NodeArray(srf, g);
  double *p = g.total > 0 ? (double *)malloc((size_t)g.total * 3 * sizeof(double)) : NULL;
  if (!nodes || !p) {
    free(nodes);
    free(p);
    return 0;
  }
  for (int32_t j = 0; j < g.nv; j++)
    for (int32_t i = 0; i < g.nu; i++)
      NodePoint(srf, nodes[(size_t)(j + g.sv) * g.uCount + (i + g.su)], p + 3 * (size_t)(g.nu * j + i));
  // The u-start and v-start poles sit at node (0, 0), the u-end pole at
  // (uCount - 1, 0), the v-end pole at (0, vCount - 1).
  const size_t at[4] = {0, (size_t)g.uCount - 1, 0, (size_t)(g.vCount - 1) * g.uCount};
  const int32_t present[4] = {g.su, g.eu, g.sv, g.ev};
  for (int k = 0; k < 4; k++)
    if (present[k]) NodePoint(srf, nodes[at[k]], p + 3 * (size_t)g.poles[k]);
  free(nodes);
  *points = p;
  *count = g.total;
  return 1;
}

int32_t PutSurfaceControlPoints(AG_SURFACE *srf, const double *points, int32_t count) {
  const GridShape g = ShapeOf(srf);
  if (count != g.total) {
    ConsolePrint("Error - numpoints don't synch up.\n");
    return 0;
  }
  AG_SNODE **nodes = NodeArray(srf, g);
  if (!nodes) return 0;
  KernelNodes k = {srf, nodes, g.uCount};
  PutList(g, srf, points, PointTarget{SetKernelNode, GetKernelNode, &k});
  free(nodes);
  return 1;
}

int32_t BuildControlPointGrid(AF_NURB_SRF *target, const AG_SURFACE *srf, const double *points,
                              int32_t count) {
  const GridShape g = ShapeOf(srf);
  if (count != g.total || !target->cv || target->dim < 3 || target->cv_count[0] != g.uCount ||
      target->cv_count[1] != g.vCount) {
    ConsolePrint("Error - numpoints don't synch up.\n");
    return 0;
  }
  PutList(g, srf, points, PointTarget{SetCopyPoint, GetCopyPoint, target});
  if (target->is_rat) {
    const size_t stride = (size_t)(target->dim + 1);
    for (size_t n = 0; n < (size_t)g.uCount * g.vCount; n++) {
      double *cv = target->cv + stride * n;
      for (int k = 0; k < 3; k++) cv[k] *= cv[target->dim];
    }
  }
  return 1;
}

// Selection of a kernel row (dir 1, index along v) or column (dir 0).
static int32_t SelectKernelLine(HangerRecord *r, int32_t dir, int32_t index, uint8_t flag) {
  if (!r || !r->pointSelected || !r->object || ag_type(r->object) != AG_ID_FACE) return 0;
  const AG_SURFACE *srf = ((AG_FACE *)r->object)->srf;
  if (!srf) return 0;
  const GridShape g = ShapeOf(srf);
  if (r->pointCount != g.total) {
    ConsolePrint("numpoints doesn't match up.\n");
    return 0;
  }
  const int32_t count = dir ? g.vCount : g.uCount;
  if (index < 0 || index >= count) {
    ConsolePrint("Index out of bounds.\n");
    return 0;
  }
  const int32_t startPole = dir ? g.poles[2] : g.poles[0], endPole = dir ? g.poles[3] : g.poles[1];
  const int32_t hasStart = dir ? g.sv : g.su, hasEnd = dir ? g.ev : g.eu;
  if (index == 0 && hasStart) {
    r->pointSelected[startPole] = flag;
    return 1;
  }
  if (index == count - 1 && hasEnd) {
    r->pointSelected[endPole] = flag;
    return 1;
  }
  const int32_t form = dir ? srf->formv : srf->formu, degree = dir ? srf->mv : srf->mu;
  if (form == 1 && index == count - 1) index = 0;
  if (form == 2) {
    const int32_t k = count - 1 - index;
    if (k < degree) index = degree - 1 - k;
  }
  if (dir) {
    const int32_t j = index - g.sv;
    if (j >= 0 && j < g.nv)
      for (int32_t i = 0; i < g.nu; i++) r->pointSelected[g.nu * j + i] = flag;
    if (g.su) r->pointSelected[g.poles[0]] = flag;
    if (g.eu) r->pointSelected[g.poles[1]] = flag;
  } else {
    const int32_t i = index - g.su;
    if (i >= 0 && i < g.nu)
      for (int32_t j = 0; j < g.nv; j++) r->pointSelected[g.nu * j + i] = flag;
    if (g.sv) r->pointSelected[g.poles[2]] = flag;
    if (g.ev) r->pointSelected[g.poles[3]] = flag;
  }
  return 1;
}

int32_t SelectSurfaceCVsAtV(HangerRecord *r, int32_t vIndex, uint8_t flag) {
  return SelectKernelLine(r, 1, vIndex, flag);
}

int32_t SelectSurfaceCVsAtU(HangerRecord *r, int32_t uIndex, uint8_t flag) {
  return SelectKernelLine(r, 0, uIndex, flag);
}
