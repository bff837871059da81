// Tessellation test helpers: ring walks, the application's mesh sequence,
// closed-shell topology with coincident vertices matched by position, and
// closed shells built from the kernel's surface and topology builders.
#include "tess_fixtures.h"

#include <math.h>

#include <map>
#include <set>
#include <utility>

#include "topo_fixtures.h"

// Walks and measures kernel meshes, and builds shells to tessellate. Ring turns the mesh's linked
// lists into vectors that the other helpers loop over. RefineAndSettle brings a mesh to its final
// state, after which MatchedTopo can count its topology and VertexDrift can compare vertices with
// the geometry they came from. The shell builders return null when a step they check fails.
template <typename T>
static std::vector<T *> Ring(T *head) {
  std::vector<T *> out;
  for (T *x = head; x; x = x->next) {
    out.push_back(x);
    // Stops on a closed ring as well as at a null end; a null head gives an empty vector.
    if (x->next == head) break;
  }
  return out;
}

std::vector<AG_MESHVERTEX *> MeshVerts(const AG_MESH *m) { return Ring(m->vertex0); }
std::vector<AG_MESHEDGE *> MeshEdges(const AG_MESH *m) { return Ring(m->edge0); }
std::vector<AG_MESHFACE *> MeshFaces(const AG_MESH *m) { return Ring(m->face0); }

int RefineAndSettle(AG_MESH *m, double dist, double rel, double len, int levels) {
  // The refinement's return value is kept and handed back, while the later steps run whatever it
  // is.
  const int r = ag_refine_mesh(m, dist, rel, len, levels, 0);
  // The faces are gathered into a vector first, so flipping one does not disturb the walk.
  for (AG_MESHFACE *f : MeshFaces(m)) {
    const int c = ag_mface_uv_reversed(f);
    if (c == 1 || c == 3) ag_mface_flip(f);
  }
  if (m->face0) ag_mesh_fix_singular_vtx(m);
  ag_mesh_set_labels(m, "v");
  return r;
}

MeshTopo MatchedTopo(const AG_MESH *m, double tol) {
  // Points matched on a grid of cells of size tol (each point looks in the
  // neighbouring cells too).
  std::map<std::vector<long>, std::vector<std::pair<const double *, int>>> cells;
  std::map<const AG_MESHVERTEX *, int> id;
  int next = 0;
  for (AG_MESHVERTEX *v : MeshVerts(m)) {
    const double *P = v->coordinates;
    long c[3];
    // floor rounds down for negative values too; truncation would merge the cells on both sides of
    // zero.
    for (int k = 0; k < 3; k++) c[k] = lround(floor(P[k] / tol));
    int found = -1;
    // Points within tol of each other differ by at most one cell per axis, so these 27 cells hold
    // every candidate.
    for (int dx = -1; dx <= 1 && found < 0; dx++)
      for (int dy = -1; dy <= 1 && found < 0; dy++)
        for (int dz = -1; dz <= 1 && found < 0; dz++) {
          auto it = cells.find({c[0] + dx, c[1] + dy, c[2] + dz});
          if (it == cells.end()) continue;
          for (auto &q : it->second) {
            const double d = hypot(hypot(P[0] - q.first[0], P[1] - q.first[1]), P[2] - q.first[2]);
            // Vertices are compared with the first point of a group, not with its later members.
            // Along a line, 0 and 0.8 tol join, but 1.6 tol starts a new group, so the vertex
            // order can matter.
            if (d <= tol) {
              found = q.second;
              break;
            }
          }
        }
    if (found < 0) {
      found = next++;
      cells[{c[0], c[1], c[2]}].push_back({P, found});
    }
    id[v] = found;
  }
  MeshTopo t;
  t.V = next;
  std::map<std::pair<int, int>, int> uses;
  for (AG_MESHFACE *f : MeshFaces(m)) {
    t.F++;
    AG_MESHVERTEX *c[3];
    // A face whose corners cannot be read counts as degenerate and adds no edges.
    if (ag_mface_verts(f, &c[0], &c[1], &c[2]) != 0) {
      t.degenerate++;
      continue;
    }
    const int a = id[c[0]], b = id[c[1]], d = id[c[2]];
    // A face collapsed by the matching still adds its edges: ids 5, 5, 7 add (5, 5) once and (5,
    // 7) twice.
    if (a == b || b == d || a == d) t.degenerate++;
    const int ids[3] = {a, b, d};
    for (int k = 0; k < 3; k++) {
      const int x = ids[k], y = ids[(k + 1) % 3];
      // The smaller id goes first, so both directions of an edge share one count; orientation is
      // not checked.
      uses[{std::min(x, y), std::max(x, y)}]++;
    }
  }
  t.E = (int)uses.size();
  // Edges used once and edges shared by three or more faces are both counted as open.
  for (auto &u : uses)
    if (u.second != 2) t.open_edges++;
  return t;
}

double VertexDrift(const AG_MESH *m) {
  double worst = 0.0;
  for (AG_MESHVERTEX *v : MeshVerts(m)) {
    AG_OB *o = nullptr;
    double p[2], P[3] = {0, 0, 0};
    // -1 marks a failed lookup or evaluation, which no real distance can equal.
    if (ag_mvert_get_ob(v, &o, p) != 0) return -1.0;
    // Type 1 is evaluated as a curve at one parameter, the rest as surfaces at two.
    const int r = v->type == 1 ? ag_eval1_0(p[0], o, P) : ag_eval2_0(p[0], p[1], o, P);
    if (r < 0) return -1.0;
    worst = fmax(worst, sqrt((P[0] - v->coordinates[0]) * (P[0] - v->coordinates[0]) +
                             (P[1] - v->coordinates[1]) * (P[1] - v->coordinates[1]) +
                             (P[2] - v->coordinates[2]) * (P[2] - v->coordinates[2])));
  }
  return worst;
}

AG_SHELL *ExtrudedBox(double height) {
  AG_FACE *f = QuadFace({0, 0, 0}, {0, 1, 0}, {1, 0, 0});
  const double D[3] = {0, 0, height};
  AG_SHELL *sh = ag_face_extrude_sh(&f, D);
  // Whatever the extrusion leaves in f is still owned here.
  if (f) ag_ob_delete_as(&f);
  return sh;
}

static AG_SHELL *OneFaceShell(AG_SURFACE *srf) {
  if (!srf) return nullptr;
  // Only a failed face leaves srf to be deleted here.
  AG_FACE *f = ag_face_from_srf(srf);
  if (!f) {
    ag_ob_delete_as(&srf);
    return nullptr;
  }
  return ag_bld_sh(nullptr, nullptr, nullptr, 1, f);
}

// Cuts a circle of radius r about (1, 1) from a square of side 2 and extrudes it by 1; r must stay
// below 1 to keep the hole inside.
AG_SHELL *HoledBoxShell(double r) {
  // The square as four line pieces, counter-clockwise about +z.
  const double sq[5][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  AG_CURVE *outer = ag_line_crv(sq[0], sq[1], 3);
  // The first corner is repeated at the end of sq, so k = 3 closes the loop.
  for (int k = 1; outer && k < 4; k++) ag_crv_add_bs(outer, ag_bld_line_bs(sq[k], sq[k + 1], 3));
  const double O[3] = {0, 0, 0}, X[3] = {1, 0, 0}, Y[3] = {0, 1, 0}, N[3] = {0, 0, 1};
  AG_FACE *f = outer ? ag_face_planar(&outer, O, N, X, Y) : nullptr;
  if (!f) return nullptr;
  // The hole: the circle clockwise about +z, one tedge, its (x, y) image
  // as pedge.
  const double c[3] = {1, 1, 0};
  int status = 0;
  AG_CURVE *circle = ag_crv_circle_crn(c, r, N, 3, &status);
  AG_CURVE *uv = circle ? ag_crv_to_plane_uv(circle, O, X, Y, N) : nullptr;
  AG_TEDGE *te = nullptr;
  // Only the first piece of each curve is used, so both must have exactly one.
  if (uv && circle->nbs == 1 && uv->nbs == 1) {
    // The tedge gets copies, because circle and uv are freed below on every path.
    AG_CURVE *e = ag_crv_from_bs(ag_bs_copy(circle->bs0, nullptr, nullptr));
    AG_CURVE *p = ag_crv_from_bs(ag_bs_copy(uv->bs0, nullptr, nullptr));
    te = ag_bld_te(nullptr, nullptr, nullptr, e, 0, 0, -1, 0, p, 0, nullptr);
  }
  ag_db_crv(&uv);
  ag_db_crv(&circle);
  AG_BOUNDARY *hole = te ? ag_bld_bnd(nullptr, f->ob, f, 0, te) : nullptr;
  if (!hole) {
    ag_ob_delete_as(&f);
    return nullptr;
  }
  ag_bnd_set_box(hole);
  const double D[3] = {0, 0, 1};
  // The hole has to be on the face before the extrusion for the shell to include it.
  AG_SHELL *sh = ag_face_extrude_sh(&f, D);
  if (f) ag_ob_delete_as(&f);
  return sh;
}

AG_SHELL *SphereShell(double r) {
  const double C[3] = {0, 0, 0};
  int status = 0;
  // status is not read; a null surface is what OneFaceShell tests for.
  return OneFaceShell(ag_srf_sphere(C, r, &status));
}

// The torus is centred at the origin with its axis along z.
AG_SHELL *TorusShell(double R, double r) {
  const double C[3] = {0, 0, 0}, A[3] = {0, 0, 1};
  int status = 0;
  return OneFaceShell(ag_srf_torus(C, A, R, r, &status));
}
