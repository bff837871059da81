// mesh_primitives.cpp: polygon meshes of a sphere, cone, cylinder, plane
// and box with fixed topologies at the densities of the "density" dialog,
// and their commands.  The builders refuse densities that give no usable
// mesh and every count that does not fit the mesh's int indices; all
// counts are taken in 64-bit arithmetic before anything is allocated.
#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "commands/mesh_primitives.h"
#include "commands/primitive_commands.h"
#include "commands/primitive_inputs.h"
#include "commands/shapes.h"
#include "display/geom_util.h"
#include "display/objects.h"
#include "shell/app.h"
#include "shell/mainwnd.h"

int32_t MeshDensityX = MESH_DENSITY_START;
int32_t MeshDensityY = MESH_DENSITY_START;
int32_t MeshDensityZ = MESH_DENSITY_START;
int32_t MeshCirclePoints = MESH_DENSITY_START;
int32_t MeshLayers = MESH_DENSITY_START;

// ---- The arrays ----

// A builder's arrays with room for the counts; null when a count is
// negative, beyond the int indices, or memory fails.
static MeshArrays *NewMeshArrays(int64_t points, int64_t faces) {
  if (points < 1 || faces < 1 || points > INT32_MAX || faces > INT32_MAX) return NULL;
  if ((uint64_t)points > SIZE_MAX / (3 * sizeof(double)) || (uint64_t)faces > SIZE_MAX / (4 * sizeof(int32_t)))
    return NULL;
  MeshArrays *m = (MeshArrays *)calloc(1, sizeof *m);
  if (!m) return NULL;
  m->points = (double *)malloc((size_t)points * 3 * sizeof(double));
  m->faces = (int32_t *)malloc((size_t)faces * 4 * sizeof(int32_t));
  if (!m->points || !m->faces) {
    free(m->points);
    free(m->faces);
    free(m);
    return NULL;
  }
  m->pointCount = (int32_t)points;
  m->faceCount = (int32_t)faces;
  return m;
}

void FreeMeshArrays(MeshArrays **m) {
  if (!m || !*m) return;
  free((*m)->points);
  free((*m)->faces);
  free(*m);
  *m = NULL;
}

// Writes points and faces in order into the arrays.
struct MeshWriter {
  MeshArrays *m;
  const ShapeInput *s;
  double n[3];  // unit X x Y
  int32_t point;
  int32_t face;
};

static void StartWriter(MeshWriter *w, MeshArrays *m, const ShapeInput *s) {
  w->m = m;
  w->s = s;
  VecCross(s->frame.xaxis, s->frame.yaxis, w->n);
  VecUnitizeOrZero(w->n);
  w->point = 0;
  w->face = 0;
}

// The local point (x, y, z) of the shape's frame.
static void PutPoint(MeshWriter *w, double x, double y, double z) {
  double *p = w->m->points + 3 * (size_t)w->point++;
  PointAddScaled3(w->s->frame.origin, w->s->frame.xaxis, x, w->s->frame.yaxis, y, w->n, z, p);
}

static void PutFace(MeshWriter *w, int32_t a, int32_t b, int32_t c, int32_t d) {
  int32_t *f = w->m->faces + 4 * (size_t)w->face++;
  f[0] = a;
  f[1] = b;
  f[2] = c;
  f[3] = d;
}

static void PutTriangle(MeshWriter *w, int32_t a, int32_t b, int32_t c) { PutFace(w, a, b, c, c); }

// Every point and face written: the counts were right.
static MeshArrays *FinishWriter(MeshWriter *w) {
  if (w->point != w->m->pointCount || w->face != w->m->faceCount) {
    FreeMeshArrays(&w->m);
    return NULL;
  }
  return w->m;
}

// ---- Builders ----

static double CircleAngle(int32_t j, int32_t n) { return j * (2.0 * DISPLAY_PI) / n; }

MeshArrays *BuildSphereMesh(const ShapeInput *s, int32_t n, int32_t m) {
  if (n < MESH_CIRCLE_POINTS_MIN || m < MESH_DENSITY_MIN) return NULL;
  const int64_t N = n, M = m;
  MeshArrays *arrays = NewMeshArrays(N * M + 2, 2 * N * M);
  if (!arrays) return NULL;
  MeshWriter w;
  StartWriter(&w, arrays, s);
  const double r = s->a;
  for (int32_t i = 0; i < m; i++) {
    const double phi = (i + 1) * DISPLAY_PI / (m + 1.0);
    for (int32_t j = 0; j < n; j++) {
      const double t = CircleAngle(j, n);
      PutPoint(&w, r * cos(t) * sin(phi), r * sin(t) * sin(phi), r * cos(phi));
    }
  }
  PutPoint(&w, 0, 0, r);
  PutPoint(&w, 0, 0, -r);
  for (int32_t i = 0; i + 1 < m; i++) {
    const int32_t a = i * n;
    for (int32_t j = 0; j + 1 < n; j++) {
      PutTriangle(&w, a + j, a + n + j, a + n + j + 1);
      PutTriangle(&w, a + j, a + n + j + 1, a + j + 1);
    }
    PutTriangle(&w, a + n - 1, a + 2 * n - 1, a + n);
    PutTriangle(&w, a + n - 1, a + n, a);
  }
  const int32_t top = n * m, bottom = n * m + 1, b = (m - 1) * n;
  for (int32_t j = 0; j + 1 < n; j++) PutTriangle(&w, top, j, j + 1);
  PutTriangle(&w, top, n - 1, 0);
  for (int32_t j = 0; j + 1 < n; j++) PutTriangle(&w, bottom, b + j + 1, b + j);
  PutTriangle(&w, bottom, b, b + n - 1);
  return FinishWriter(&w);
}

// The side bands between consecutive rings k - 1 and k, k = 1 .. last.
static void PutBands(MeshWriter *w, int32_t n, int32_t last) {
  for (int32_t k = 1; k <= last; k++) {
    const int32_t a = (k - 1) * n, c = k * n;
    for (int32_t j = 0; j + 1 < n; j++) {
      PutTriangle(w, a + j, c + j + 1, c + j);
      PutTriangle(w, a + j, a + j + 1, c + j + 1);
    }
    PutTriangle(w, a + n - 1, c, c + n - 1);
    PutTriangle(w, a + n - 1, a, c);
  }
}

// The cap fan about the centre p on the ring from q, facing down
// (against the normal) or up.
static void PutCap(MeshWriter *w, int32_t p, int32_t q, int32_t n, int32_t up) {
  for (int32_t j = 0; j + 1 < n; j++) {
    if (up) PutTriangle(w, p, q + j, q + j + 1);
    else PutTriangle(w, p, q + j + 1, q + j);
  }
  if (up) PutTriangle(w, p, q + n - 1, q);
  else PutTriangle(w, p, q, q + n - 1);
}

// A ring of n points of radius r at height z.
static void PutRing(MeshWriter *w, int32_t n, double r, double z) {
  for (int32_t j = 0; j < n; j++) {
    const double t = CircleAngle(j, n);
    PutPoint(w, r * cos(t), r * sin(t), z);
  }
}

MeshArrays *BuildConeMesh(const ShapeInput *s, int32_t n, int32_t m) {
  if (n < MESH_CIRCLE_POINTS_MIN || m < MESH_DENSITY_MIN || !(s->b >= SHAPE_ZERO_LENGTH)) return NULL;
  const int64_t N = n, M = m;
  MeshArrays *arrays = NewMeshArrays(N * (M + 2) + 1, 2 * N * M);
  if (!arrays) return NULL;
  MeshWriter w;
  StartWriter(&w, arrays, s);
  const double r = s->a, h = s->b;
  for (int32_t k = 0; k < m; k++) PutRing(&w, n, r * (m - k) / m, h * k / m);
  PutRing(&w, n, r, 0.0);
  for (int32_t j = 0; j < n; j++) PutPoint(&w, 0, 0, h);
  PutPoint(&w, 0, 0, 0);
  PutBands(&w, n, m - 1);
  PutCap(&w, n * (m + 2), n * m, n, 0);
  const int32_t t = n * (m + 1), sr = (m - 1) * n;
  for (int32_t j = 0; j + 1 < n; j++) PutTriangle(&w, t + j, sr + j, sr + j + 1);
  PutTriangle(&w, t + n - 1, sr + n - 1, sr);
  return FinishWriter(&w);
}

MeshArrays *BuildCylinderMesh(const ShapeInput *s, int32_t n, int32_t m) {
  if (n < MESH_CIRCLE_POINTS_MIN || m < MESH_DENSITY_MIN || !(s->b >= SHAPE_ZERO_LENGTH)) return NULL;
  const int64_t N = n, M = m;
  MeshArrays *arrays = NewMeshArrays(N * (M + 3) + 2, 2 * N * (M + 1));
  if (!arrays) return NULL;
  MeshWriter w;
  StartWriter(&w, arrays, s);
  const double r = s->a, h = s->b;
  for (int32_t k = 0; k <= m; k++) PutRing(&w, n, r, h * k / m);
  PutRing(&w, n, r, 0.0);
  PutRing(&w, n, r, h);
  PutPoint(&w, 0, 0, 0);
  PutPoint(&w, 0, 0, h);
  PutBands(&w, n, m);
  PutCap(&w, n * (m + 3), n * (m + 1), n, 0);
  PutCap(&w, n * (m + 3) + 1, n * (m + 2), n, 1);
  return FinishWriter(&w);
}

MeshArrays *BuildPlaneMesh(const ShapeInput *s, int32_t nx, int32_t ny) {
  if (nx < MESH_DENSITY_MIN || ny < MESH_DENSITY_MIN) return NULL;
  const int64_t NX = nx, NY = ny;
  MeshArrays *arrays = NewMeshArrays((NX + 1) * (NY + 1), NX * NY);
  if (!arrays) return NULL;
  MeshWriter w;
  StartWriter(&w, arrays, s);
  for (int32_t j = 0; j <= ny; j++)
    for (int32_t i = 0; i <= nx; i++) PutPoint(&w, i * (s->a / nx), j * (s->b / ny), 0.0);
  for (int32_t j = 0; j < ny; j++)
    for (int32_t i = 0; i < nx; i++) {
      const int32_t p = j * (nx + 1) + i;
      PutFace(&w, p, p + 1, p + nx + 2, p + nx + 1);
    }
  return FinishWriter(&w);
}

// One side of the box: a grid of rows x cols points, origin + u U + v V
// for u, v the local steps; its cells as two triangles each, turned for
// the opposite sides.
struct BoxSide {
  double offset[3];   // local offset of the grid's first point
  int32_t uAxis, vAxis;  // 0 x, 1 y, 2 normal: the column and row axes
  int32_t reversed;
};

static void PutBoxSide(MeshWriter *w, const BoxSide *side, const int32_t counts[3],
                       const double steps[3]) {
  const int32_t cols = counts[side->uAxis] + 1, rows = counts[side->vAxis] + 1;
  for (int32_t r = 0; r < rows; r++)
    for (int32_t c = 0; c < cols; c++) {
      double local[3] = {side->offset[0], side->offset[1], side->offset[2]};
      local[side->uAxis] += c * steps[side->uAxis];
      local[side->vAxis] += r * steps[side->vAxis];
      PutPoint(w, local[0], local[1], local[2]);
    }
}

static void PutBoxSideFaces(MeshWriter *w, int32_t first, const BoxSide *side, const int32_t counts[3]) {
  const int32_t width = counts[side->uAxis] + 1, rows = counts[side->vAxis] + 1;
  for (int32_t r = 0; r + 1 < rows; r++)
    for (int32_t c = 0; c + 1 < width; c++) {
      const int32_t p = first + r * width + c;
      if (side->reversed) {
        PutTriangle(w, p, p + width + 1, p + 1);
        PutTriangle(w, p, p + width, p + width + 1);
      } else {
        PutTriangle(w, p, p + 1, p + width + 1);
        PutTriangle(w, p, p + width + 1, p + width);
      }
    }
}

MeshArrays *BuildBoxMesh(const ShapeInput *s, int32_t nx, int32_t ny, int32_t nz) {
  if (nx < MESH_DENSITY_MIN || ny < MESH_DENSITY_MIN || nz < MESH_DENSITY_MIN) return NULL;
  const int64_t X = nx, Y = ny, Z = nz;
  const int64_t points = 2 * ((Z + 1) * (X + 1) + (Y + 1) * (X + 1) + (Z + 1) * (Y + 1));
  const int64_t faces = 4 * (Z * X + Y * X + Z * Y);
  MeshArrays *arrays = NewMeshArrays(points, faces);
  if (!arrays) return NULL;
  MeshWriter w;
  StartWriter(&w, arrays, s);
  const double a = s->a, b = s->b, c = s->c;
  const int32_t counts[3] = {nx, ny, nz};
  const double steps[3] = {a / nx, b / ny, c / nz};
  // The sides y = 0, y = b, z = c, z = 0, x = a, x = 0.
  const BoxSide sides[6] = {{{0, 0, 0}, 0, 2, 0}, {{0, b, 0}, 0, 2, 1}, {{0, 0, c}, 0, 1, 0},
                            {{0, 0, 0}, 0, 1, 1}, {{a, 0, 0}, 1, 2, 0}, {{0, 0, 0}, 1, 2, 1}};
  int32_t firsts[6];
  for (int i = 0; i < 6; i++) {
    firsts[i] = w.point;
    PutBoxSide(&w, &sides[i], counts, steps);
  }
  for (int i = 0; i < 6; i++) PutBoxSideFaces(&w, firsts[i], &sides[i], counts);
  return FinishWriter(&w);
}

// ---- Commands ----

// The mesh of the arrays added to the model; the arrays go to the mesh.
static int32_t AddMeshArrays(MeshArrays *m) {
  if (!m) return 0;
  ObjectHeader *h = NewMeshObject(m->pointCount, m->faceCount, m->points, m->faces);
  m->points = NULL;
  m->faces = NULL;
  FreeMeshArrays(&m);
  if (!h) return 0;
  AddObjectToDocument(h);
  return 1;
}

int32_t MeshSphereCommand(void) {
  ShapeInput s;
  if (!GetSphereInput(&s)) return 0;
  return AddMeshArrays(BuildSphereMesh(&s, MeshCirclePoints, MeshLayers));
}

int32_t MeshConeCommand(void) {
  ShapeInput s;
  if (!GetConeInput(&s)) return 0;
  return AddMeshArrays(BuildConeMesh(&s, MeshCirclePoints, MeshLayers));
}

int32_t MeshCylinderCommand(void) {
  ShapeInput s;
  if (!GetCylinderInput(&s)) return 0;
  return AddMeshArrays(BuildCylinderMesh(&s, MeshCirclePoints, MeshLayers));
}

int32_t MeshPlaneCommand(void) {
  ShapeInput s;
  if (!GetRectangleInput(&s)) return 0;
  return AddMeshArrays(BuildPlaneMesh(&s, MeshDensityX, MeshDensityY));
}

int32_t MeshBoxCommand(void) {
  ShapeInput s;
  if (!GetBoxInput(&s)) return 0;
  return AddMeshArrays(BuildBoxMesh(&s, MeshDensityX, MeshDensityY, MeshDensityZ));
}

// ---- The "density" dialog ----

enum { kDensityX = 101, kDensityY, kDensityZ, kDensityCircle, kDensityLayers };
// The text of a field is read into this many characters.
static constexpr int kDensityFieldChars = 2499;

static int32_t *const k_DensityFields[5] = {&MeshDensityX, &MeshDensityY, &MeshDensityZ,
                                            &MeshCirclePoints, &MeshLayers};

int32_t ParseDensityField(const char *text, int32_t *value) {
  if (!text) return 0;
  char *end = NULL;
  const long v = strtol(text, &end, 10);
  if (end == text) return 0;
  // Beyond the int range the value is held at its end; the builders then
  // refuse the counts it gives.
  *value = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : (int32_t)v;
  return 1;
}

static void CentreOverParent(HWND dlg) {
  HWND owner = GetParent(dlg);
  RECT o, d;
  if (!owner || !GetWindowRect(owner, &o)) {
    CenterWindow(dlg);
    return;
  }
  GetWindowRect(dlg, &d);
  const int x = (o.left + o.right - (d.right - d.left)) / 2, y = (o.top + o.bottom - (d.bottom - d.top)) / 2;
  SetWindowPos(dlg, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

static INT_PTR CALLBACK DensityDlgProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  (void)lp;
  if (msg == WM_INITDIALOG) {
    CentreOverParent(dlg);
    for (int i = 0; i < 5; i++) {
      char text[32];
      snprintf(text, sizeof text, "%u", (unsigned)*k_DensityFields[i]);
      SetDlgItemTextA(dlg, kDensityX + i, text);
    }
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  if (LOWORD(wp) == IDOK) {
    static char text[kDensityFieldChars + 1];
    for (int i = 0; i < 5; i++) {
      text[0] = 0;
      GetDlgItemTextA(dlg, kDensityX + i, text, kDensityFieldChars);
      int32_t v = 0;
      if (ParseDensityField(text, &v)) *k_DensityFields[i] = v;
    }
    EndDialog(dlg, 1);
    return TRUE;
  }
  if (LOWORD(wp) == IDCANCEL) {
    EndDialog(dlg, 0);
    return TRUE;
  }
  return FALSE;
}

#define DENSITY_LABEL(text, y) {"STATIC", text, 0xFFFF, WS_CHILD | WS_VISIBLE | SS_LEFT, 7, y, 50, 10}
#define DENSITY_EDIT(id, y) \
  {"EDIT", "", id, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 60, y - 1, 50, 12}
static const PL_DIALOG_ITEM s_DensityItems[] = {
    DENSITY_LABEL("X", 8),  DENSITY_EDIT(kDensityX, 8),
    DENSITY_LABEL("Y", 24), DENSITY_EDIT(kDensityY, 24),
    DENSITY_LABEL("Z", 40), DENSITY_EDIT(kDensityZ, 40),
    DENSITY_LABEL("Circle Points:", 56), DENSITY_EDIT(kDensityCircle, 56),
    DENSITY_LABEL("Layers:", 72), DENSITY_EDIT(kDensityLayers, 72),
    {"BUTTON", "Ok", IDOK, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 7, 45, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 120, 26, 45, 14}};
static const PL_DIALOG_TEMPLATE s_DensityDialog = {
    "density", DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 172, 92,
    "Densities for Mesh Primitives", "MS Sans Serif", 8, NULL,
    (int)(sizeof s_DensityItems / sizeof s_DensityItems[0]), s_DensityItems};

int32_t RegisterDensityDialog(void) { return PlatformRegisterDialog(&s_DensityDialog) ? 1 : 0; }

int32_t MeshDensityCommand(void) {
  DialogBoxParamA(g_hInstance, "density", g_MainWindow, DensityDlgProc, 0);
  return 1;
}
