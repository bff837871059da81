// Kernel meshes: the ring and array invariants of the builders (loop
// edges, growth steps, deletes), grids checked against V - E + F and the
// manifold edge counts, labels and corner order as the application reads
// them, corner normals of straight edges, copy (with heap tables and with
// stale links), the parametric slots of edges and faces, transforms, and
// the four classes' checks, compares, prints and stream fields.
#include <gtest/gtest.h>
#include <math.h>

#include <string>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag_test_classes.h"
#include "ag_test_util.h"
#include "mesh_fixtures.h"
#include "topo_fixtures.h"

namespace {

// Going through void * lets pointers of different element classes share one braced list. It also
// skips any base-class adjustment, so it holds only while the AG_OB part sits at the very start of
// the object.
AG_OB *Ob(void *p) { return static_cast<AG_OB *>(p); }

// The pointer arrives by value, so nothing done here changes the caller's variable. It still holds
// the old address afterwards and must not be used again.
void DeleteMesh(AG_MESH *m) { ag_ob_delete_as(&m); }

/* The entry-0 line of a class's check or compare table. */
std::string TableHead(int id, bool compare) {
  // Entry 0 of a table is its heading, which carries the number of messages; the messages proper
  // start at entry 1. The id must name a registered class, as the result of the lookup is
  // dereferenced straight away.
  const AG_MESSAGES *m = ag_class(id)->messages;
  return compare ? m->compare[0] : m->check[0];
}

/* Replaces every run of six or more upper-case hex digits with "@": the
 * addresses of a print. */
std::string MaskAddresses(const std::string &text) {
  // The scan goes run by run. Lower-case a to f end a run, so an address is masked only if it is
  // printed in upper case, and a plain decimal number of six or more digits is masked as well.
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t j = i;
    while (j < text.size() && isxdigit((unsigned char)text[j]) && !islower((unsigned char)text[j]))
      j++;
    // For "AB12 x" the run is 4 long, so "AB12 " is copied with its delimiter and i becomes 5. For
    // "7FFD12AB)" the run is 8 long, so "@" is written and i stops on ")", which the next pass
    // copies as a run of length 0. The delimiter can be skipped without a look because it has just
    // ended a run.
    if (j - i >= 6) {
      out += '@';
      i = j;
    } else {
      // The extra character is added only when the run stopped inside the text. At the end there
      // is no delimiter, and i = j + 1 then passes the size and ends the loop.
      out.append(text, i, j - i + (j < text.size() ? 1 : 0));
      i = j + 1;
    }
  }
  return out;
}

/* The print of ob at level, addresses masked. */
std::string Printed(AG_OB *ob, int level) {
  // The capture has to exist before the print starts, and its text is read while it is still in
  // scope.
  PrintCapture capture;
  ag_ob_print(ob, level);
  return MaskAddresses(capture.text());
}

/* The two-parameter locate slot of ob's class. */
int Locate2(AG_OB *ob, double u, double v) {
  // The call goes straight to the slot in the class record that ob->rec selects, with no test for
  // an empty slot, so ob must belong to a class that fills pob2.locate.
  return ag_class(ob->rec)->pob2.locate(ob, u, v);
}

// ---------------------------------------------------------------------------
// Builders and arrays
// ---------------------------------------------------------------------------

TEST(MeshBuild, LoopEdgeIsListedTwiceAndDeletedOnce) {
  const double P[3] = {1, 2, 3};
  AG_MESHVERTEX *v = ag_bld_mvert(P);
  // Both ends are the same vertex, so this one edge takes two entries in v's array. A walk over
  // edge[] therefore meets a loop twice, and code that frees or counts by entry has to allow for
  // that.
  AG_MESHEDGE *e = ag_bld_medge(v, v);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(v->edgecnt, 2u);
  EXPECT_EQ(v->edge[0], e);
  EXPECT_EQ(v->edge[1], e);
  EXPECT_EQ(ag_medge_find(v, v), e);
  EXPECT_EQ(ag_check(v), 0);
  EXPECT_EQ(ag_check(e), 0);
  AG_MESH *m = static_cast<AG_MESH *>(ag_ob_new(AG_ID_MESH));
  ag_mesh_add_vert(v, 0, m);
  ag_mesh_add_edge(e, 0, m);
  // The vertex has one edge arriving and one leaving, and both are the same loop, so it is counted
  // as a middle vertex with the directions in line.
  EXPECT_NE(Printed(m, 1).find("    1 middle --->---*--->---\n"), std::string::npos);
  // Unhook the edge from the ring so that only the vertex delete frees it
  // (once: a second free would stop the test under ASan).
  m->edge0 = nullptr;
  m->vertex0 = nullptr;
  DeleteMesh(m);
  EXPECT_EQ(ag_ob_delete_as(&v), 0);
}

// The ninth edge takes the hub from 8 entries to 16, and the third face takes an edge from 2
// entries to 4. The size of the object exposes the capacity, because the edge array is counted in
// it.
TEST(MeshBuild, ArraysGrowInStepsOfEightAndTwo) {
  AG_MESHVERTEX *hub = ag_bld_mvert(nullptr);
  std::vector<AG_MESHVERTEX *> rim;
  for (int i = 0; i < 9; i++) {
    rim.push_back(ag_bld_mvert(nullptr));
    ASSERT_NE(ag_bld_medge(hub, rim.back()), nullptr);
  }
  EXPECT_EQ(hub->edgecnt, 9u);
  // Capacity 16: the entries after the ninth are there and null (ASan
  // would flag a read past a smaller array).
  for (int i = 9; i < 16; i++) EXPECT_EQ(hub->edge[i], nullptr);
  EXPECT_EQ(ag_ob_size(hub), (long)sizeof(AG_MESHVERTEX) + 16 * (long)sizeof(void *));
  // Three faces on one edge leave a face array of capacity 4.
  AG_MESHEDGE *e = hub->edge[0];
  AG_MESHEDGE *a = hub->edge[1], *b = hub->edge[2];
  // The three faces use the same three edges, so e, a and b end with three faces apiece. The
  // builder accepts this although it is no manifold.
  for (int i = 0; i < 3; i++) ASSERT_NE(ag_bld_mface(e, 0, a, 0, b, 0), nullptr);
  EXPECT_EQ(e->facecnt, 3u);
  EXPECT_EQ(e->face[3], nullptr);
  // Deleting edges shrinks the hub's array back onto 8 entries.
  AG_OB *edge = hub->edge[8];
  ag_ob_delete(&edge);
  EXPECT_EQ(hub->edgecnt, 8u);
  EXPECT_EQ(ag_ob_size(hub), (long)sizeof(AG_MESHVERTEX) + 8 * (long)sizeof(void *));
  EXPECT_EQ(ag_check(hub), 0);
  // The faces go with their edges; the hub takes its edges with it.
  EXPECT_EQ(ag_ob_delete_as(&hub), 0);
  // The rim vertices outlive the hub. Deleting an edge takes it out of the arrays at both ends,
  // and a vertex that loses its last edge gives its array back and holds null.
  for (AG_MESHVERTEX *v : rim) {
    EXPECT_EQ(v->edgecnt, 0u);
    EXPECT_EQ(v->edge, nullptr);
    ag_ob_delete_as(&v);
  }
}

TEST(MeshBuild, FailedGrowthLeavesTheElementsUnchanged) {
  AG_MESHVERTEX *a = ag_bld_mvert(nullptr), *b = ag_bld_mvert(nullptr);
  // Eight parallel edges fill the arrays of both a and b to the capacity of 8, so the next edge
  // has to grow them and must allocate.
  for (int i = 0; i < 8; i++) ag_bld_medge(a, b);
  AG_MESHEDGE **before_a = a->edge, **before_b = b->edge;
  {
    // The first allocation after this point fails. The braces end the failure before the checks
    // and the deletes below, and fired() proves that the call did reach an allocation instead of
    // returning null for another reason.
    MallocFailure fail(1);
    EXPECT_EQ(ag_bld_medge(a, b), nullptr);
    EXPECT_TRUE(fail.fired());
  }
  EXPECT_EQ(a->edgecnt, 8u);
  EXPECT_EQ(b->edgecnt, 8u);
  // The array addresses are compared as well as the counts: after a failed call a caller may go on
  // using pointers it took from the arrays before.
  EXPECT_EQ(a->edge, before_a);
  EXPECT_EQ(b->edge, before_b);
  AG_MESHEDGE *e0 = a->edge[0], *e1 = a->edge[1];
  // An edge gets one entry for each slot it fills in the face. With e0 in two slots and e1 in one,
  // the counts expected further down are 2 and 1.
  ag_bld_mface(e0, 0, e1, 1, e0, 0);  // e0 now holds one face, e1 one
  {
    MallocFailure fail(1);
    EXPECT_EQ(ag_bld_mface(e0, 0, e1, 0, e1, 0), nullptr);  // e1 must grow
    EXPECT_TRUE(fail.fired());
  }
  EXPECT_EQ(e0->facecnt, 2u);
  EXPECT_EQ(e1->facecnt, 1u);
  // Deleting a removes the edges, which reach b too, and the faces on them. By the time b is
  // deleted its array is empty, so nothing is freed twice.
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

TEST(MeshBuild, GridIsValidWithEulerNumberOne) {
  for (int n : {1, 2, 5}) {
    Grid g = MakeGrid(n);
    for (AG_MESHVERTEX *v : g.verts) EXPECT_EQ(ag_check(v), 0);
    for (AG_MESHEDGE *e : g.edges) EXPECT_EQ(ag_check(e), 0);
    for (AG_MESHFACE *f : g.faces) EXPECT_EQ(ag_check(f), 0);
    EXPECT_EQ(ag_check(g.mesh), 0);
    // An n by n grid has (n+1)² vertices, 3n² + 2n edges and 2n² faces. For n = 2 that is 9 - 16 +
    // 8 = 1, the value for a flat patch without holes.
    const int V = ag_mesh_ring_count(g.mesh, 0), E = ag_mesh_ring_count(g.mesh, 1),
              F = ag_mesh_ring_count(g.mesh, 2);
    EXPECT_EQ(V, (n + 1) * (n + 1));
    EXPECT_EQ(V - E + F, 1);
    EXPECT_NE(Printed(g.mesh, 1).find("Euler Number: 1\n"), std::string::npos) << n;
    // Border edges carry one face, interior edges two (held with
    // opposite reverse bits: an oriented manifold).
    int border = 0;
    for (AG_MESHEDGE *e : g.edges) {
      const AG_MESHVERTEX *a = e->vertex[0], *b = e->vertex[1];
      // An edge lies on the border if its ends share an x or a y that is 0 or n. A diagonal
      // differs in both, so it never qualifies, even in the 1 by 1 grid where its ends are corners
      // of the square.
      const bool on_border = (a->coordinates[0] == b->coordinates[0] &&
                              (a->coordinates[0] == 0 || a->coordinates[0] == n)) ||
                             (a->coordinates[1] == b->coordinates[1] &&
                              (a->coordinates[1] == 0 || a->coordinates[1] == n));
      EXPECT_EQ(e->facecnt, on_border ? 1u : 2u);
      border += on_border;
    }
    EXPECT_EQ(border, 4 * n);
    char line[80];
    // What is left after the 4n border edges must be interior: for n = 2, 16 - 8 = 8. The width in
    // the format is part of the expected text, so the line matches only with the same padding.
    snprintf(line, sizeof line, "  %3d oriented manifold interior edges (two faces)\n",
             E - 4 * n);
    EXPECT_NE(Printed(g.mesh, 1).find(line), std::string::npos);
    // Index 3 is accepted and counts nothing in a plain grid, while 4 and -1 are out of range and
    // give -1. A caller can tell an empty result from a bad index.
    EXPECT_EQ(ag_mesh_ring_count(g.mesh, 3), 0);
    EXPECT_EQ(ag_mesh_ring_count(g.mesh, 4), -1);
    EXPECT_EQ(ag_mesh_ring_count(g.mesh, -1), -1);
    DeleteMesh(g.mesh);  // ASan reports anything left behind
  }
}

TEST(MeshBuild, DeletingEveryVertexFreesEverything) {
  Grid g = MakeGrid(3);
  // The vertices take their edges with them, and the edges their faces. v is a copy, so the
  // pointers in g.verts, g.edges and g.faces dangle after this loop.
  for (AG_MESHVERTEX *v : g.verts) EXPECT_EQ(ag_ob_delete_as(&v), 0);
  // The mesh still points at freed elements, and deleting it would walk its rings. Clearing the
  // three heads first leaves only the mesh object itself to free.
  g.mesh->vertex0 = nullptr;
  g.mesh->edge0 = nullptr;
  g.mesh->face0 = nullptr;
  DeleteMesh(g.mesh);
}

// ---------------------------------------------------------------------------
// Labels, corners, normals, flips
// ---------------------------------------------------------------------------

TEST(MeshLabels, LettersNumberRings) {
  Grid g = MakeGrid(2);
  // The result is more than success or failure: "vv" gives 1, yet the vertices are numbered 1 to 9
  // and the edges stay at 0. A null string gives 2 and numbers all three rings.
  EXPECT_EQ(ag_mesh_set_labels(g.mesh, "vv"), 1);
  EXPECT_EQ(g.verts.back()->label, 9u);
  EXPECT_EQ(g.edges[0]->label, 0);
  EXPECT_EQ(ag_mesh_set_labels(g.mesh, nullptr), 2);
  EXPECT_EQ(g.edges.back()->label, (int)g.edges.size());
  EXPECT_EQ(g.faces.back()->label, 8);
  EXPECT_EQ(ag_mesh_set_labels(g.mesh, "fev"), 0);
  EXPECT_EQ(ag_mesh_set_labels(g.mesh, "x"), 2);
  EXPECT_EQ(ag_mesh_set_labels(nullptr, "v"), -1);
  DeleteMesh(g.mesh);
}

TEST(MeshLabels, CornerLabelsGiveRingIndices) {
  Grid g = MakeGrid(3);
  // The vertices must be labelled first, since the corner labels are read from them. Labels start
  // at 1, which keeps 0 free for "no label" and lets the sign carry the sharing of an edge.
  ASSERT_EQ(ag_mesh_set_labels(g.mesh, "v"), 0);
  for (size_t i = 0; i < g.faces.size(); i++) {
    AG_MESHVERTEX *c[3];
    ASSERT_EQ(ag_mface_verts(g.faces[i], &c[0], &c[1], &c[2]), 0);
    int l[3];
    ASSERT_EQ(ag_mface_labels(g.faces[i], &l[0], &l[1], &l[2]), 0);
    for (int k = 0; k < 3; k++) {
      const int index = abs(l[k]) - 1;
      EXPECT_EQ(g.verts[(size_t)index], c[k]);
      // Negative exactly when the edge leaving the corner is shared.
      static const int kLeaving[3] = {2, 0, 1};
      // Edges 0, 1 and 2 run a to b, b to c and c to a, while the corners come as (c, a, b).
      // Corner 0 is thus left by edge 2, corner 1 by edge 0 and corner 2 by edge 1.
      EXPECT_EQ(l[k] < 0, g.faces[i]->edge[kLeaving[k]]->facecnt > 1);
    }
  }
  // The middle faces of a 3 by 3 grid have all three edges shared.
  int l[3];
  ag_mface_labels(g.faces[8], &l[0], &l[1], &l[2]);
  EXPECT_TRUE(l[0] < 0 && l[1] < 0 && l[2] < 0);
  DeleteMesh(g.mesh);
}

TEST(MeshLabels, UnlabelledCornersAreReported) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  const int flip[3] = {0, 1, 0};
  Tri3 t = MakeTriangle(a, b, c, flip);
  // Corners are (c, a, b): corner 1 is a.
  t.v[1]->label = 2;
  t.v[2]->label = 3;
  int l[3] = {9, 9, 9};
  // Corner 1 has no label, which gives -1 - 1 = -2. The other two are still filled in, and they
  // are positive because no edge of a lone triangle is shared.
  EXPECT_EQ(ag_mface_labels(t.f, &l[0], &l[1], &l[2]), -2);
  EXPECT_EQ(l[0], 3);
  EXPECT_EQ(l[1], 0);
  EXPECT_EQ(l[2], 2);
  t.v[0]->label = 1;
  t.v[2]->label = 0;
  EXPECT_EQ(ag_mface_labels(t.f, &l[0], &l[1], &l[2]), -1);
  EXPECT_EQ(ag_mface_labels(nullptr, &l[0], &l[1], &l[2]), -4);
  // The bitwise or is zero only if the three values are, so this shows that a null face still
  // clears the outputs.
  EXPECT_EQ(l[0] | l[1] | l[2], 0);
  DeleteMesh(t.mesh);
}

TEST(MeshFace, CornerOrderAndFlips) {
  const double a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 3, 0};
  for (int mask = 0; mask < 8; mask++) {
    // The three bits of mask run through the eight ways of storing the edges forwards or
    // backwards. Mask 5 gives {1, 0, 1}: the first and third edge are reversed. The corners must
    // come out the same every time.
    const int flip[3] = {mask & 1, (mask >> 1) & 1, (mask >> 2) & 1};
    Tri3 t = MakeTriangle(a, b, c, flip);
    AG_MESHVERTEX *k[3];
    ASSERT_EQ(ag_mface_verts(t.f, &k[0], &k[1], &k[2]), 0);
    EXPECT_EQ(k[0], t.v[2]);
    EXPECT_EQ(k[1], t.v[0]);
    EXPECT_EQ(k[2], t.v[1]);
    ASSERT_EQ(ag_check(t.f), 0) << mask;
    ASSERT_EQ(ag_mface_flip(t.f), 0);
    EXPECT_EQ(ag_check(t.f), 0) << mask;
    ASSERT_EQ(ag_mface_verts(t.f, &k[0], &k[1], &k[2]), 0);
    EXPECT_EQ(k[0], t.v[2]);  // (c, a, b) becomes (c, b, a)
    EXPECT_EQ(k[1], t.v[1]);
    EXPECT_EQ(k[2], t.v[0]);
    // A second flip undoes the first completely: the edges return to their slots and the reverse
    // bits to their values, not just to an equivalent face.
    ASSERT_EQ(ag_mface_flip(t.f), 0);
    EXPECT_EQ(t.f->edge[0], t.e[0]);
    EXPECT_EQ(t.f->edge[1], t.e[1]);
    EXPECT_EQ(t.f->edge[2], t.e[2]);
    EXPECT_EQ((int)t.f->reverse0, flip[0]);
    EXPECT_EQ((int)t.f->reverse1, flip[1]);
    EXPECT_EQ((int)t.f->reverse2, flip[2]);
    DeleteMesh(t.mesh);
  }
  EXPECT_EQ(ag_mface_flip(nullptr), -1);
}

TEST(MeshFace, StraightEdgeNormalsAreANinthOfTheSideCross) {
  const double a[3] = {0.5, -1, 2}, b[3] = {3, 0.25, 1}, c[3] = {-1, 2, 0.5};
  for (int mask = 0; mask < 8; mask++) {
    const int flip[3] = {mask & 1, (mask >> 1) & 1, (mask >> 2) & 1};
    Tri3 t = MakeTriangle(a, b, c, flip);
    double P[3][3], N[3][3];
    ASSERT_EQ(ag_mface_pts(t.f, P[0], P[1], P[2]), 0);
    ASSERT_EQ(ag_get_meshface_normal(t.f, N[0], N[1], N[2]), 0);
    for (int i = 0; i < 3; i++) {
      double s1[3], s2[3], x[3];
      // The sides are taken from corner i to the next two in cyclic order, so the three cross
      // products point the same way. The ninth comes from the edge tangents: a straight edge has
      // tangents of a third of its length, and 1/3 times 1/3 is 1/9.
      ag_v_sub(P[(i + 1) % 3], P[i], s1, 3);
      ag_v_sub(P[(i + 2) % 3], P[i], s2, 3);
      ag_v_cross(s1, s2, x);
      for (int d = 0; d < 3; d++) EXPECT_NEAR(N[i][d], x[d] / 9.0, 1e-14) << mask;
    }
    DeleteMesh(t.mesh);
  }
}

TEST(MeshFace, ParametricSlots) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 2, 1};
  const int flip[3] = {0, 0, 1};
  Tri3 t = MakeTriangle(a, b, c, flip);
  struct Row {
    double u, v;
    int where;
  };
  // The results are 1 inside, 2 on the border, 3 just outside but within tolerance and 0 outside.
  // With u + v <= 1 as the slanted side, (0.5, 0.5) lies on it and (0.6, 0.6) is beyond it. The
  // tolerance lies between 5e-11, which is accepted, and 2e-10, which is not.
  for (const Row &r : {Row{0.3, 0.3, 1}, Row{0.5, 0.5, 2}, Row{0.6, 0.6, 0},
                       Row{0, 0.5, 2}, Row{-5e-11, 0.5, 3}, Row{-2e-10, 0.5, 0}})
    EXPECT_EQ(Locate2(t.f, r.u, r.v), r.where) << r.u << " " << r.v;
  // Corners are (c, a, b): S = w c + u a + v b.
  double S[3], Su[3], Sv[3], Suu[3] = {9, 9, 9}, Suv[3], Svv[3];
  // Here w = 1 - 0.25 - 0.5 = 0.25. The face is flat and linear in u and v, so the first
  // derivatives are constant sides and the second ones are zero. Suu starts at 9 to show that the
  // zeros are really written.
  ASSERT_EQ(ag_eval2_2(0.25, 0.5, t.f, S, Su, Sv, Suu, Suv, Svv), 0);
  for (int d = 0; d < 3; d++) {
    EXPECT_DOUBLE_EQ(S[d], 0.25 * c[d] + 0.25 * a[d] + 0.5 * b[d]);
    EXPECT_DOUBLE_EQ(Su[d], a[d] - c[d]);
    EXPECT_DOUBLE_EQ(Sv[d], b[d] - c[d]);
    EXPECT_EQ(Suu[d], 0.0);
  }
  double dom[4];
  EXPECT_EQ(ag_domain(t.f, dom), 0);
  EXPECT_EQ(dom[2], 1.0);
  double lo[3], hi[3];
  EXPECT_EQ(ag_box_get(t.f, lo, hi), 0);
  // The box is spanned by the corners: b gives the 4 in x, c gives the 1 in z, and the lowest y is
  // 0.
  EXPECT_EQ(hi[0], 4.0);
  EXPECT_EQ(hi[2], 1.0);
  EXPECT_EQ(lo[1], 0.0);
  DeleteMesh(t.mesh);
}

TEST(MeshFace, IsoLines) {
  const double a[3] = {0, 0, 0}, b[3] = {4, 0, 0}, c[3] = {0, 2, 1};
  const int flip[3] = {1, 0, 0};
  Tri3 t = MakeTriangle(a, b, c, flip);
  // At parameter 1 the line across the triangle has shrunk to a corner, so there is no curve to
  // return. Callers have to expect null here.
  EXPECT_EQ(ag_iso_crv(t.f, 1.0, 1), nullptr);
  for (int dir : {1, 2}) {
    AG_OB *iso = ag_iso_crv(t.f, 0.25, dir);
    ASSERT_NE(iso, nullptr);
    AG_SPLINE *bs = static_cast<AG_SPLINE *>(iso);
    EXPECT_EQ(bs->m, 1);
    EXPECT_EQ(bs->rat, 0);
    double dom[2];
    ASSERT_EQ(ag_domain(iso, dom), 0);
    EXPECT_EQ(dom[0], 0.0);
    // The curve keeps the parameter range of the face: with one parameter fixed at 0.25 the other
    // can run only to 1 - 0.25 = 0.75, so the domain does not end at 1.
    EXPECT_EQ(dom[1], 0.75);
    double S0[3], S1[3];
    // Direction 1 holds u fixed and lets v run; direction 2 holds v fixed and lets u run. Mixing
    // them up would still give a line of the same domain, so both ends are compared with points on
    // the face.
    if (dir == 1) {
      ag_eval2_0(0.25, 0, t.f, S0);
      ag_eval2_0(0.25, 0.75, t.f, S1);
    } else {
      ag_eval2_0(0, 0.25, t.f, S0);
      ag_eval2_0(0.75, 0.25, t.f, S1);
    }
    for (int d = 0; d < 3; d++) {
      EXPECT_DOUBLE_EQ(bs->node0->Pw[d], S0[d]);
      EXPECT_DOUBLE_EQ(bs->noden->Pw[d], S1[d]);
    }
    ag_ob_delete(&iso);
  }
  DeleteMesh(t.mesh);
}

/* Collects the orders and points the Bezier-span callback receives. */
struct SpanLog {
  // The callback is a plain function without a user argument, so the log has to be static. It
  // keeps its contents between tests and visits, which is why it is cleared before each visit.
  static std::vector<std::vector<double>> spans;
  static int Record(int order, double *points) {
    // There are order points of four doubles, x, y, z and weight. Order 2 gives 8 numbers and
    // order 4 gives 16. They are copied, so the log does not depend on the caller's buffer.
    spans.emplace_back(points, points + 4 * order);
    return 0;
  }
};
std::vector<std::vector<double>> SpanLog::spans;

TEST(MeshVisit, EdgesFacesAndIsolatedVertices) {
  const double a[3] = {0, 0, 0}, b[3] = {3, 0, 0}, c[3] = {0, 3, 0};
  const int flip[3] = {0, 0, 0};
  Tri3 t = MakeTriangle(a, b, c, flip);
  // The callback is global state. The previous one is kept and put back at the end, otherwise
  // later visits would go on filling this log.
  AG_BEZ_CALLBACK before = ag_set_bez_callback(SpanLog::Record);
  SpanLog::spans.clear();
  EXPECT_EQ(ag_ob_visit(t.e[0]), 0);
  ASSERT_EQ(SpanLog::spans.size(), 1u);
  EXPECT_EQ(SpanLog::spans[0], (std::vector<double>{0, 0, 0, 1, 3, 0, 0, 1}));
  // With both tangents set the edge becomes a cubic with inner points one third of a tangent from
  // the ends: (0,0,0) + (3,3,0)/3 = (1,1,0) and (3,0,0) + (-3,3,0)/3 = (2,1,0). The second tangent
  // points back into the edge, hence the plus sign at both ends.
  t.e[0]->tangent0 = t.e[0]->tangent1 = 1;
  ag_v_set3(t.e[0]->tangent[0], 3, 3, 0);
  ag_v_set3(t.e[0]->tangent[1], -3, 3, 0);
  SpanLog::spans.clear();
  EXPECT_EQ(ag_ob_visit(t.e[0]), 0);
  ASSERT_EQ(SpanLog::spans.size(), 1u);
  EXPECT_EQ(SpanLog::spans[0],
            (std::vector<double>{0, 0, 0, 1, 1, 1, 0, 1, 2, 1, 0, 1, 3, 0, 0, 1}));
  t.e[0]->tangent0 = t.e[0]->tangent1 = 0;
  // A face: each corner's normal line, then its edge.
  SpanLog::spans.clear();
  EXPECT_EQ(ag_ob_visit(t.f), 0);
  ASSERT_EQ(SpanLog::spans.size(), 6u);
  EXPECT_EQ(SpanLog::spans[0], (std::vector<double>{0, 3, 0, 1, 0, 3, 1, 1}));  // c + 9/9 z
  // The mesh: its three edges, and an isolated vertex through a point.
  static std::vector<double> seen;
  seen.clear();
  // The lambda captures nothing, as it has to convert to a plain function pointer; that is why
  // seen is static. The former visit is restored below, because the slot belongs to the class and
  // outlasts this test.
  AG_VISIT_FN point_before = ag_class_set_visit(AG_ID_POINT, [](AG_OB *ob) {
    AG_POINT *p = static_cast<AG_POINT *>(ob);
    seen.assign(p->array, p->array + p->dim);
    return 0;
  });
  const double lone[3] = {7, 8, 9};
  ag_mesh_add_vert(ag_bld_mvert(lone), 0, t.mesh);
  SpanLog::spans.clear();
  EXPECT_EQ(ag_ob_visit(t.mesh), 0);
  EXPECT_EQ(SpanLog::spans.size(), 3u);
  EXPECT_EQ(seen, (std::vector<double>{7, 8, 9}));
  ag_class_set_visit(AG_ID_POINT, point_before);
  EXPECT_EQ(ag_ob_visit(t.mesh), -1);  // a point has no visit of its own
  ag_set_bez_callback(before);
  DeleteMesh(t.mesh);
}

TEST(MeshEdge, ParametricSlots) {
  const double P0[3] = {1, 1, 1}, P1[3] = {3, 1, 1};
  AG_MESHVERTEX *a = ag_bld_mvert(P0), *b = ag_bld_mvert(P1);
  AG_MESHEDGE *e = ag_bld_medge(a, b);
  struct Row {
    double t;
    int where;
  };
  // The codes are the same as for a face: 1 inside, 2 at an end, 3 outside within tolerance and 0
  // beyond it. The tolerance applies at both ends: 1 + 5e-11 is still accepted and 1 + 2e-10 is
  // not.
  for (const Row &r : {Row{-5e-11, 3}, Row{0, 2}, Row{0.5, 1}, Row{1, 2},
                       Row{1.0000000002, 0}, Row{1 + 5e-11, 3}, Row{-1, 0}})
    EXPECT_EQ(ag_pob1_locate(e, r.t), r.where) << r.t;
  double X[3], D1[3], D2[3] = {7, 7, 7};
  ASSERT_EQ(ag_eval1_2(0.25, e, X, D1, D2), 0);
  EXPECT_DOUBLE_EQ(X[0], 1.5);
  EXPECT_DOUBLE_EQ(D1[0], 2.0);
  EXPECT_EQ(D2[0], 0.0);
  // Q projects to x = 2.5, so t = (2.5 - 1) / 2 = 0.75, and it lies exactly 3 from the edge. A
  // tolerance of 3.0 therefore still counts as on the edge, and 2.9 does not.
  const double Q[3] = {2.5, 4, 1};
  double t = -1;
  EXPECT_EQ(ag_pt_param(e, Q, &t), 0);
  EXPECT_DOUBLE_EQ(t, 0.75);
  EXPECT_EQ(ag_pt_on_ob(e, Q, 3.0, &t), 1);
  EXPECT_EQ(ag_pt_on_ob(e, Q, 2.9, &t), 0);
  // The unclamped parameter would be (9 - 1) / 2 = 4. It is held to the range of the edge, so the
  // nearest point is the end at t = 1.
  const double far[3] = {9, 1, 1};
  EXPECT_EQ(ag_pt_param(e, far, &t), 0);
  EXPECT_EQ(t, 1.0);
  double T0[3], T1[3];
  // No tangents are stored, so they come from the chord: a third of its length 2 at either end,
  // each pointing into the edge, which makes the second one negative.
  EXPECT_EQ(ag_medge_tangents(e, T0, T1), 0);
  EXPECT_DOUBLE_EQ(T0[0], 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(T1[0], -2.0 / 3.0);
  ag_ob_delete_as(&a);
  ag_ob_delete_as(&b);
}

TEST(MeshVertex, TransformsMoveTheCoordinates) {
  const double X[3] = {1, 0, 0};
  AG_MESHVERTEX *v = ag_bld_mvert(X);
  const double origin[3] = {0, 0, 0}, two[3] = {2, 0, 0}, n[3] = {1, 0, 0};
  ASSERT_EQ(ag_mirror(v, origin, n), 0);
  EXPECT_DOUBLE_EQ(v->coordinates[0], -1.0);
  // The point is put back to x = 1 so that the second mirror starts afresh: reflected in the plane
  // x = 2 it lands on 3. Scaling by 2 about x = 2 then gives 2 + 2 · (3 - 2) = 4.
  ag_mvert_set_pt(X, v);
  ASSERT_EQ(ag_mirror(v, two, n), 0);
  EXPECT_DOUBLE_EQ(v->coordinates[0], 3.0);
  EXPECT_EQ(v->flag, 0u);  // a free vertex keeps its flag clear
  ASSERT_EQ(ag_scale(v, two, 2.0), 0);
  EXPECT_DOUBLE_EQ(v->coordinates[0], 4.0);
  const double d[3] = {0, 1, 2};
  ASSERT_EQ(ag_translate(v, d), 0);
  EXPECT_DOUBLE_EQ(v->coordinates[2], 2.0);
  double lo[3], hi[3];
  EXPECT_EQ(ag_box_get(v, lo, hi), 0);
  EXPECT_EQ(lo[1], 1.0);
  EXPECT_EQ(hi[1], 1.0);
  ag_ob_delete_as(&v);
}

TEST(MeshVertex, TransformingAMeshMovesEveryVertexOnce) {
  Grid g = MakeGrid(2);
  const double d[3] = {10, 0, 0};
  ASSERT_EQ(ag_translate(g.mesh, d), 0);
  // The corner starts at x = 2 and must end at 12. Moving vertices by way of the edges or faces
  // that share them would shift some more than once.
  EXPECT_DOUBLE_EQ(g.at(2, 2)->coordinates[0], 12.0);
  double lo[3], hi[3];
  ASSERT_EQ(ag_box_get(g.mesh, lo, hi), 0);
  EXPECT_EQ(lo[0], 10.0);
  EXPECT_EQ(hi[1], 2.0);
  // The first box query has stored its result in the mesh, and a transform does not refresh it.
  // After this move the lowest x is 20, yet the stored box still says 10, so anyone who needs
  // current bounds must update first.
  ASSERT_EQ(ag_translate(g.mesh, d), 0);
  EXPECT_EQ(ag_box_get(g.mesh, lo, hi), 0);
  EXPECT_EQ(lo[0], 10.0);  // the kept box until it is updated
  EXPECT_EQ(ag_box_update(g.mesh), 0);
  EXPECT_EQ(ag_box_get(g.mesh, lo, hi), 0);
  EXPECT_EQ(lo[0], 20.0);
  DeleteMesh(g.mesh);
}

// ---------------------------------------------------------------------------
// Copy
// ---------------------------------------------------------------------------

TEST(MeshCopy, LargeMeshCopiesThroughHeapTables) {
  Grid g = MakeGrid(44);  // 2025 vertices, 5896 edges, 3872 faces
  AG_OB *copy = ag_ob_copy(g.mesh);
  ASSERT_NE(copy, nullptr);
  // The copy leaves its source numbered from 1 in ring order, so labels a caller has set on a mesh
  // should not be relied on after copying it.
  for (size_t i = 0; i < g.verts.size(); i++) ASSERT_EQ(g.verts[i]->label, i + 1);
  EXPECT_EQ(g.faces.back()->label, (int)g.faces.size());
  EXPECT_EQ(ag_check(copy), 0);
  EXPECT_EQ(ag_compare(copy, g.mesh), 0);
  EXPECT_EQ(ag_ob_size(copy), ag_ob_size(g.mesh));
  ag_ob_delete(&copy);
  DeleteMesh(g.mesh);
}

TEST(MeshCopy, CopyKeepsTopologyAndFlags) {
  Grid g = MakeGrid(2);
  g.edges[3]->tangent0 = 1;
  ag_v_set3(g.edges[3]->tangent[0], 1, 2, 3);
  g.faces[1]->flag = 1;
  AG_MESH *c = static_cast<AG_MESH *>(ag_ob_copy(g.mesh));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ag_compare(c, g.mesh), 0);
  AG_MESHEDGE *e = c->edge0;
  // The copied ring keeps the order of the source, so three steps from the head reach the
  // counterpart of g.edges[3].
  for (int i = 0; i < 3; i++) e = e->next;
  EXPECT_EQ(e->tangent0, 1u);
  EXPECT_EQ(e->tangent[0][2], 3.0);
  EXPECT_EQ(c->face0->next->flag, 1u);
  EXPECT_NE(c->vertex0, g.mesh->vertex0);
  // The links inside the copy must lead to the copy's own elements. A link left pointing at the
  // source would compare equal in value but dangle once the source is deleted.
  EXPECT_EQ(c->vertex0->edge[0]->vertex[0], c->vertex0);
  DeleteMesh(c);
  DeleteMesh(g.mesh);
}

TEST(MeshCopy, LinkOutsideTheRingFailsTheCopy) {
  Grid g = MakeGrid(1);
  // An edge at two of the mesh's vertices that the edge ring does not
  // hold: its label is whatever it was, so the copy must refuse it.
  AG_MESHEDGE *stray = ag_bld_medge(g.at(0, 0), g.at(1, 1));
  // Label 1 also belongs to the first edge of the ring, so a range check alone would accept the
  // stray edge and link the copy to the wrong one. The copy has to confirm that the label leads
  // back to the same element.
  stray->label = 1;
  EXPECT_EQ(ag_ob_copy(g.mesh), nullptr);  // and leaves nothing behind
  ag_ob_delete_as(&stray);
  AG_OB *copy = ag_ob_copy(g.mesh);
  EXPECT_EQ(ag_compare(copy, g.mesh), 0);
  ag_ob_delete(&copy);
  DeleteMesh(g.mesh);
}

TEST(MeshCopy, AllocationFailuresGiveNullAndFreeEverything) {
  Grid g = MakeGrid(2);
  // Fail each allocation of the copy in turn: every attempt gives null
  // and frees what it made (ASan), until the copy needs no more.
  int failures = 0;
  // Each round repeats the whole copy with a later allocation failing. The loop ends at the first
  // k that is never reached, which means that the copy succeeded with fewer than k allocations.
  for (int k = 1;; k++) {
    MallocFailure fail(k);
    AG_OB *copy = ag_ob_copy(g.mesh);
    if (!fail.fired()) {
      ASSERT_NE(copy, nullptr);
      EXPECT_EQ(ag_compare(copy, g.mesh), 0);
      ag_ob_delete(&copy);
      break;
    }
    EXPECT_EQ(copy, nullptr) << k;
    ag_ob_delete(&copy);
    failures++;
  }
  // Without this lower bound the test would also pass if no allocation was ever made to fail and
  // the first round had simply succeeded.
  EXPECT_GT(failures, 10);
  DeleteMesh(g.mesh);
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

TEST(MeshCheck, FaceConditions) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  const int flip[3] = {0, 0, 0};
  {
    Tri3 t = MakeTriangle(a, b, c, flip);
    // Edge 1 now runs from c to b, which breaks the chain at both of its ends: edge 0 ends at b
    // but edge 1 starts at c, and edge 1 ends at b but edge 2 starts at c. Either message is
    // right, so both are accepted.
    t.f->reverse1 = 1;
    const int r = ag_check(t.f);
    EXPECT_TRUE(r == 14 || r == 15) << r;
    EXPECT_EQ(ag_check(t.mesh), 4);
    DeleteMesh(t.mesh);
  }
  {
    Tri3 t = MakeTriangle(a, b, c, flip);
    t.e[1]->facecnt = 0;  // the face is no longer among its entries
    EXPECT_EQ(ag_check(t.f), 9);
    EXPECT_EQ(ag_check(t.e[1]), 13);
    // The count is put back before the delete, so that the edge lists its face again.
    t.e[1]->facecnt = 1;
    EXPECT_EQ(ag_check(t.f), 0);
    DeleteMesh(t.mesh);
  }
  {
    AG_MESHVERTEX *v = ag_bld_mvert(a), *w = ag_bld_mvert(b);
    AG_MESHEDGE *e = ag_bld_medge(v, w), *back = ag_bld_medge(w, v);
    AG_MESHEDGE *loop = ag_bld_medge(v, v);
    // The cycle is v to w, w back to v, then the loop from v to v. Two vertices are enough for a
    // valid face as long as its edges differ.
    AG_MESHFACE *f = ag_bld_mface(e, 0, back, 0, loop, 0);
    EXPECT_EQ(ag_check(f), 0);  // a closed cycle of three distinct edges
    // This chain runs v, v, v, w and so ends at w but starts at v, which is the message for edges
    // 2 and 0. The variable f can be reused because the faces are reachable through their edges
    // and go when v and w are deleted.
    f = ag_bld_mface(loop, 0, loop, 0, e, 0);
    EXPECT_EQ(ag_check(f), 16);
    f = ag_bld_mface(loop, 0, loop, 1, loop, 0);
    EXPECT_EQ(ag_check(f), 17);  // closed, but on one edge
    ag_ob_delete_as(&v);
    ag_ob_delete_as(&w);
  }
}

TEST(MeshCheck, EdgeAndVertexConditions) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  const int flip[3] = {0, 0, 0};
  Tri3 t = MakeTriangle(a, b, c, flip);
  t.e[0]->at_end0 = 3;
  EXPECT_EQ(ag_check(t.e[0]), 17);
  // A check returns a single code, so each spoiled field is restored before the next one is set.
  // Otherwise an earlier fault could hide the one being tested.
  t.e[0]->at_end0 = 0;
  t.e[0]->at_end1 = 3;
  EXPECT_EQ(ag_check(t.e[0]), 18);
  t.e[0]->at_end1 = 0;
  AG_MESHVERTEX *v1 = t.e[0]->vertex[1];
  t.e[0]->vertex[1] = nullptr;
  EXPECT_EQ(ag_check(t.e[0]), 7);
  EXPECT_EQ(ag_check(v1), 6);  // v1 still lists the edge
  t.e[0]->vertex[1] = v1;
  // A vertex listing an edge twice that is not a loop.
  AG_MESHEDGE *saved = t.v[0]->edge[1];
  // The listed edge has different ends, so two entries for it are wrong. Only a loop may appear
  // twice, and for a loop that is required.
  t.v[0]->edge[1] = t.v[0]->edge[0];
  EXPECT_EQ(ag_check(t.v[0]), 7);
  t.v[0]->edge[1] = saved;
  // A free vertex is valid whatever its singular and on_seam fields.
  t.v[0]->singular = 6;
  t.v[0]->on_seam = 3;
  EXPECT_EQ(ag_check(t.v[0]), 0);
  t.v[0]->prev = nullptr;
  EXPECT_EQ(ag_check(t.v[0]), 9);
  // In the ring of three, the element before v[0] is v[2]. The link must be whole again for the
  // mesh check below and for the delete.
  t.v[0]->prev = t.v[2];
  EXPECT_EQ(ag_check(t.mesh), 0);
  DeleteMesh(t.mesh);
}

TEST(MeshCheck, MessageTexts) {
  EXPECT_EQ(TableHead(AG_ID_MESH, false), "0: 4 (number of valid AG_MESH ag_check() messages)");
  EXPECT_EQ(TableHead(AG_ID_MESHVERTEX, false),
            "0: 23 (number of valid AG_MESHVERTEX ag_check() messages)");
  EXPECT_EQ(TableHead(AG_ID_MESHEDGE, false),
            "0: 19 (number of valid AG_MESHEDGE ag_check() messages)");
  EXPECT_EQ(TableHead(AG_ID_MESHFACE, false),
            "0: 17 (number of valid AG_MESHFACE ag_check() messages)");
  EXPECT_EQ(TableHead(AG_ID_MESH, true), "0: 6 (number of valid AG_MESH ag_compare() messages)");
  EXPECT_EQ(TableHead(AG_ID_MESHVERTEX, true),
            "0: 7 (number of valid AG_MESHVERTEX ag_compare() messages)");
  EXPECT_EQ(TableHead(AG_ID_MESHEDGE, true),
            "0: 12 (number of valid AG_MESHEDGE ag_compare() messages)");
  EXPECT_EQ(TableHead(AG_ID_MESHFACE, true),
            "0: 7 (number of valid AG_MESHFACE ag_compare() messages)");
  EXPECT_STREQ(ag_message(AG_ID_MESHEDGE, 17), "17: ->ag_end0 has illegal value");
  EXPECT_STREQ(ag_message(AG_ID_MESHVERTEX, 8), "8: ->edge[] is a loop that is not listed twice.");
  // One call serves both tables: 506 gives compare entry 6 and 511 gives entry 11, so compare
  // codes lie 500 above the check codes and the two never mix.
  EXPECT_STREQ(ag_message(AG_ID_MESHVERTEX, 506), "6: ->on_seam values differ");
  EXPECT_STREQ(ag_message(AG_ID_MESHEDGE, 511),
               "11: ->tangent0 = 1 and ->tangent[0][...]'s differ");
  EXPECT_STREQ(ag_message(AG_ID_MESHFACE, 16), "16: end of ->edge[2] != start of ->edge[0]");
  EXPECT_STREQ(ag_message(AG_ID_MESH, 1), "1: The AG_MESH object class record is corrupt.");
}

TEST(MeshCompare, RingsSideBySide) {
  Grid with = MakeGrid(1);
  AG_MESH *without = static_cast<AG_MESH *>(ag_ob_copy(with.mesh));
  ASSERT_NE(without, nullptr);
  EXPECT_EQ(ag_compare(with.mesh, with.mesh), 0);
  // Drop the copy's faces.
  while (without->face0) {
    AG_MESHFACE *f = without->face0;
    without->face0 = f->next == f ? nullptr : f->next;
    ag_ob_delete_as(&f);
  }
  // The edges now carry no faces, so facecnt differs first: compare the
  // face rings alone by giving the source's edges back their count.
  EXPECT_EQ(ag_compare(without, with.mesh), AG_COMPARE_OFFSET + 2);
  // This is a shallow copy on the stack that shares the rings of the source. It may be compared,
  // but it must never be deleted as a mesh, because the elements belong to with.mesh.
  AG_MESH empty_faces = *with.mesh;
  empty_faces.face0 = nullptr;
  EXPECT_EQ(ag_compare(&empty_faces, with.mesh), AG_COMPARE_OFFSET + 6);
  AG_MESH fewer = *with.mesh;
  // The comparison goes element by element from the heads, so the same ring entered one vertex
  // later already counts as different coordinates.
  fewer.vertex0 = with.verts[0]->next;  // the same ring from its second vertex
  EXPECT_EQ(ag_compare(&fewer, with.mesh), AG_COMPARE_OFFSET + 1);
  const double P[3] = {1, 1, 1};
  AG_MESHVERTEX *v = ag_bld_mvert(P);
  AG_MESHVERTEX *w = static_cast<AG_MESHVERTEX *>(ag_ob_copy(v));
  EXPECT_EQ(ag_compare(v, w), 0);
  w->label = 4;
  EXPECT_EQ(ag_compare(v, w), AG_COMPARE_OFFSET + 3);
  // The labels still differ from the step before, yet the answer changes from 3 to 1: coordinates
  // are compared ahead of labels and the first difference is reported.
  w->coordinates[0] = 1.5;
  EXPECT_EQ(ag_compare(v, w), AG_COMPARE_OFFSET + 1);
  ag_ob_delete_as(&v);
  ag_ob_delete_as(&w);
  DeleteMesh(without);
  DeleteMesh(with.mesh);
}

// ---------------------------------------------------------------------------
// Prints
// ---------------------------------------------------------------------------

TEST(MeshPrint, ElementLines) {
  const double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0.5};
  const int flip[3] = {0, 1, 0};
  Tri3 t = MakeTriangle(a, b, c, flip);
  ag_mesh_set_labels(t.mesh, "vef");
  t.e[1]->tangent1 = 1;
  ag_v_set3(t.e[1]->tangent[1], 0.5, 0, -1);
  t.e[1]->at_end0 = 2;
  t.f->flag = 1;
  // Edge 2 is stored from c to b and edge 3 from c to a. Both start at this vertex, and the minus
  // sign marks them as leaving it.
  EXPECT_EQ(Printed(t.v[2], 1),
            "CLASS: AG_MESHVERTEX  (@)\n"
            "vertex label:      3  pointer: @\n"
            "  coordinates:    [ 0 1 0.5 ]\n"
            "  2 edges in vertex's ->edge[] array\n"
            "    { -e2 -e3 }\n");
  const std::string edge = Printed(t.e[1], 1);
  EXPECT_NE(edge.find("  v3  to  v2\n"), std::string::npos) << edge;
  EXPECT_NE(edge.find("  at_end0 = 2: (end of one parameter object)\n"), std::string::npos);
  // Only the second tangent is flagged, and the line shows its stored value. The -f1 in the line
  // below marks the face as using the edge against its stored direction, matching the -e2 in the
  // face's own print.
  EXPECT_NE(edge.find("  tangent1: 0.5 0 -1\n"), std::string::npos);
  EXPECT_NE(edge.find("  1 faces in edge's ->face[] array.\n    { -f1 }\n"), std::string::npos);
  const std::string face = Printed(t.f, 1);
  EXPECT_NE(face.find(" FLAG=1\n  { +e1 -e2 +e3 }\n"), std::string::npos) << face;
  // The three vertex lines come from the reversed second edge. One edge enters and one leaves at
  // a, both leave at c, and both enter at b, so each pattern is counted once.
  const std::string mesh = Printed(t.mesh, 2);
  EXPECT_NE(mesh.find("3 vertices\n    1 middle --->---*--->---\n"
                      "    1 middle ---<---*--->---\n    1 middle --->---*---<---\n"),
            std::string::npos)
      << mesh;
  EXPECT_NE(mesh.find("3 edges\n    3 manifold boundary edges (one face)\n1 faces\n"
                      "Euler Number: 1\n"),
            std::string::npos);
  EXPECT_NE(mesh.find("Mesh Vertex #  3 CLASS: AG_MESHVERTEX"), std::string::npos);
  EXPECT_NE(mesh.find("Mesh Face #  1 CLASS: AG_MESHFACE"), std::string::npos);
  EXPECT_EQ(Printed(t.f, 0).find("face label"), std::string::npos);
  DeleteMesh(t.mesh);
}

// ---------------------------------------------------------------------------
// Stream
// ---------------------------------------------------------------------------

TEST(MeshStream, ElementsRoundTripAndMeshesAreNotStored) {
  // 1e300 does not fit a float, so it comes back intact only if coordinates are stored in full
  // double precision.
  const double a[3] = {0.25, -1, 1e300}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0};
  const int flip[3] = {0, 0, 0};
  Tri3 t = MakeTriangle(a, b, c, flip);
  ag_mesh_set_labels(t.mesh, nullptr);
  t.e[0]->tangent1 = 1;
  ag_v_set3(t.e[0]->tangent[1], 1, -2, 3);
  // The element is written twice, as a byte stream and as a memory image, and both must be
  // readable again. Neighbours are not stored, so the results are single elements without links.
  for (AG_OB *ob : {Ob(t.v[0]), Ob(t.e[0]), Ob(t.f)}) {
    bool ok = false;
    const Bytes bytes = StreamBytes(ob, &ok);
    ASSERT_TRUE(ok);
    ObPtr back = ReadStream(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->rec, ob->rec);
    ObPtr image = ReadImage(MemImage(ob));
    ASSERT_NE(image, nullptr);
  }
  // The vertex keeps label, coordinates and an edge array of null entries.
  ObPtr v = ReadStream(StreamBytes(t.v[0]));
  AG_MESHVERTEX *rv = static_cast<AG_MESHVERTEX *>(v.get());
  EXPECT_EQ(rv->label, 1u);
  EXPECT_EQ(rv->coordinates[2], 1e300);
  EXPECT_EQ(rv->edgecnt, 2u);
  EXPECT_EQ(rv->edge[7], nullptr);
  EXPECT_EQ(ag_check(rv), 5);
  ObPtr e = ReadStream(StreamBytes(t.e[0]));
  AG_MESHEDGE *re = static_cast<AG_MESHEDGE *>(e.get());
  EXPECT_EQ(re->tangent0, 0u);
  EXPECT_EQ(re->tangent1, 1u);
  EXPECT_EQ(re->tangent[1][1], -2.0);
  // The record of a face is the class name, its closing zero byte and the label as four bytes with
  // the highest first. Its edges do not appear.
  EXPECT_EQ(Hex(StreamBytes(t.f)), Hex(Bytes({'A', 'G', '_', 'M', 'E', 'S', 'H', 'F', 'A',
                                              'C', 'E', 0, 0, 0, 0, 1})));
  // ok starts as true so that the refusal has to be written by the call; left at false it would
  // prove nothing.
  bool ok = true;
  StreamBytes(t.mesh, &ok);
  EXPECT_FALSE(ok);
  DeleteMesh(t.mesh);
}

TEST(MeshStream, OutsideInputIsRefused) {
  const Bytes name_e = {'A', 'G', '_', 'M', 'E', 'S', 'H', 'E', 'D', 'G', 'E', 0};
  // head is taken by value and returned, so the name arrays stay unchanged and can be extended
  // again for the next case.
  auto with = [](Bytes head, const Bytes &tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // label 5, first flag item 2.
  EXPECT_EQ(ReadStream(with(name_e, {0, 0, 0, 5, 0, 0, 0, 2})), nullptr);
  EXPECT_NE(ReadStream(with(name_e, {0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0})), nullptr);
  // The flag 1 announces a tangent, but just two bytes follow. Input that ends early must give
  // null and not a half-filled edge.
  EXPECT_EQ(ReadStream(with(name_e, {0, 0, 0, 5, 0, 0, 0, 1, 0, 0})), nullptr);  // short
  const Bytes name_v = {'A', 'G', '_', 'M', 'E', 'S', 'H', 'V', 'E', 'R', 'T', 'E', 'X', 0};
  Bytes coords(24, 0);
  Bytes vertex = with(with(name_v, {0, 0, 0, 1}), coords);
  // The count comes from the input and decides how much memory the edge array needs. 65535 is the
  // largest value accepted; one more, or four bytes of 0xFF, is turned away.
  EXPECT_NE(ReadStream(with(vertex, {0, 0, 0xFF, 0xFF})), nullptr);  // 65535 edges
  EXPECT_EQ(ReadStream(with(vertex, {0, 1, 0, 0})), nullptr);        // 65536
  EXPECT_EQ(ReadStream(with(vertex, {0xFF, 0xFF, 0xFF, 0xFF})), nullptr);
  const Bytes name_m = {'A', 'G', '_', 'M', 'E', 'S', 'H', 0};
  EXPECT_EQ(ReadStream(name_m), nullptr);
}

// ---------------------------------------------------------------------------
// Queries on the geometry under the vertices
// ---------------------------------------------------------------------------

TEST(MeshOnGeometry, EdgeMidpointOnACurve) {
  RegisterTestClasses();  // a test elsewhere may have restarted the kernel
  ObPtr helix(NewTestCurve(1.0, 0.5, 0.0, 2.0, 2));
  AG_MESHVERTEX *v0 = ag_bld_mvert_crv(helix.get(), 0.5);
  AG_MESHVERTEX *v1 = ag_bld_mvert_crv(helix.get(), 0.0);  // the end, stored as tmin
  ASSERT_NE(v0, nullptr);
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(v0->type, 1u);
  EXPECT_EQ(ag_check(v0), 0);
  AG_MESHEDGE *e = ag_bld_medge(v0, v1);
  // The value 2 says that this end stands for the upper end of the closed curve, although the
  // vertex stores parameter 0. The midpoint is then (0.5 + 2) / 2 = 1.25 and not (0.5 + 0) / 2 =
  // 0.25, which would lie on the other way round.
  e->at_end1 = 2;
  double P[3], params[2], Q[3];
  AG_OB *on = nullptr;
  EXPECT_EQ(ag_medge_mid_pt(e, P, &on, params), 1);
  EXPECT_EQ(on, helix.get());
  EXPECT_DOUBLE_EQ(params[0], 1.25);
  ag_eval1_0(1.25, helix.get(), Q);
  for (int d = 0; d < 3; d++) EXPECT_DOUBLE_EQ(P[d], Q[d]);
  // v0 sits at 0.5, which is no end of the curve, so it cannot stand for the upper end. The query
  // fails and also clears the object pointer, so no stale result remains.
  e->at_end0 = 2;
  EXPECT_EQ(ag_medge_mid_pt(e, P, &on, params), -1);
  EXPECT_EQ(on, nullptr);
  e->at_end0 = 0;
  e->at_end1 = 0;
  EXPECT_EQ(ag_medge_mid_pt(e, P, &on, params), 1);
  EXPECT_DOUBLE_EQ(params[0], 0.25);
  // Without a place for the object the query falls back to the straight line between the ends and
  // returns 0, so the point need not lie on the curve.
  EXPECT_EQ(ag_medge_mid_pt(e, P, nullptr, params), 0);  // the chord's midpoint
  EXPECT_DOUBLE_EQ(P[0], 0.5 * (v0->coordinates[0] + v1->coordinates[0]));
  ag_ob_delete_as(&v0);
  ag_ob_delete_as(&v1);
}

TEST(MeshOnGeometry, EdgeMidpointOnASurface) {
  RegisterTestClasses();  // a test elsewhere may have restarted the kernel
  ObPtr cone(NewTestPatch(2.0, 3.0, 1, 1));
  ObPtr other(NewTestPatch(2.0, 3.0, 1, 1));
  AG_MESHVERTEX *v0 = ag_bld_mvert_srf(cone.get(), 1.0, 0.5);
  AG_MESHVERTEX *v1 = ag_bld_mvert_srf(cone.get(), 2.0, 1.5);
  ASSERT_NE(v1, nullptr);
  EXPECT_EQ(ag_check(v1), 0);
  AG_MESHEDGE *e = ag_bld_medge(v0, v1);
  double P[3], params[2];
  AG_OB *on = nullptr;
  EXPECT_EQ(ag_medge_mid_pt(e, P, &on, params), 2);
  EXPECT_EQ(on, cone.get());
  EXPECT_DOUBLE_EQ(params[0], 1.5);
  EXPECT_DOUBLE_EQ(params[1], 1.0);
  EXPECT_NEAR(P[0], 1.5 * cos(1.0), 1e-14);
  EXPECT_NEAR(P[2], 1.5, 1e-14);
  // A singular end takes its collapsed coordinate from the other end.
  v0->singular = 1;
  EXPECT_EQ(ag_medge_mid_pt(e, P, &on, params), 2);
  EXPECT_DOUBLE_EQ(params[0], 2.0);
  v0->singular = 0;
  const double uv[2] = {1.0, 0.5};
  // The second patch has the same shape and the same parameters, but surfaces are told apart by
  // object and not by geometry. The edge now spans two of them and has no common midpoint.
  ASSERT_EQ(ag_mvert_set_ob(other.get(), uv, v0), 0);
  EXPECT_EQ(ag_medge_mid_pt(e, P, &on, params), -1);  // two surfaces
  EXPECT_EQ(ag_mvert_set_ob(other.get(), nullptr, v0), -1);
  AG_MESHVERTEX *free_v = ag_bld_mvert(nullptr);
  // A vertex that was built free cannot be attached to geometry afterwards; it has to be built on
  // a curve or surface from the start.
  EXPECT_EQ(ag_mvert_set_ob(other.get(), uv, free_v), -1);
  ag_ob_delete_as(&free_v);
  ag_ob_delete_as(&v0);
  ag_ob_delete_as(&v1);
}

/* A face whose corners (in corner order) lie at the given (u, v) of one
 * surface record. */
struct UvFace {
  // The vertices refer to both objects. The destructor body deletes the mesh before the members
  // are released, so the surface and the patch outlive the vertices that use them.
  ObPtr surface{ag_ob_new(AG_ID_SURFACE)};
  ObPtr patch{NewTestPatch(2.0, 3.0, 1, 1)};
  Tri3 t;
  UvFace(const double *uv0, const double *uv1, const double *uv2) {
    // Corners are (c, a, b) of the triangle a -> b -> c.
    const double *at[3] = {uv1, uv2, uv0};
    AG_MESHVERTEX *v[3];
    for (int k = 0; k < 3; k++) {
      v[k] = ag_bld_mvert_srf(patch.get(), 1.0 + at[k][0], at[k][1]);
      // The vertex is built on the patch with u shifted by 1 and is then moved to the surface
      // record with the unshifted pair, so the parameters read back later are exactly those passed
      // in.
      ag_mvert_set_ob(surface.get(), at[k], v[k]);
    }
    const int flip[3] = {0, 1, 0};
    t = MakeTriangleOf(v[0], v[1], v[2], flip);
  }
  ~UvFace() { DeleteMesh(t.mesh); }
};

TEST(MeshOnGeometry, FaceCornersInTheParameterPlane) {
  RegisterTestClasses();  // a test elsewhere may have restarted the kernel
  const double a[2] = {0.1, 0.2}, b[2] = {0.7, 0.3}, c[2] = {0.4, 0.9};
  UvFace f(a, b, c);
  AG_OB *srf = nullptr;
  // 7 is no expected result, so the 0 checked below must have been written by the call.
  int flip = 7;
  double uv[3][2];
  ASSERT_EQ(mbk_get_meshface_uv(f.t.f, &srf, &flip, uv[0], uv[1], uv[2]), 0);
  EXPECT_EQ(srf, f.surface.get());
  EXPECT_EQ(flip, 0);
  EXPECT_EQ(uv[0][0], 0.1);
  EXPECT_EQ(uv[1][1], 0.3);
  EXPECT_EQ(uv[2][0], 0.4);
  // A singular corner takes the mean of the others' collapsed coordinate.
  f.t.v[2]->singular = 3;  // corner 0
  ASSERT_EQ(mbk_get_meshface_uv(f.t.f, &srf, &flip, uv[0], uv[1], uv[2]), 0);
  EXPECT_DOUBLE_EQ(uv[0][0], 0.55);
  f.t.v[2]->singular = 0;
  EXPECT_EQ(mbk_get_meshface_uv(f.t.f, nullptr, &flip, uv[0], uv[1], uv[2]), -1);
  // Corners on another object, or on none.
  const double elsewhere[2] = {0.5, 0.5};
  ag_mvert_set_ob(f.patch.get(), elsewhere, f.t.v[0]);  // corner 1
  EXPECT_EQ(mbk_get_meshface_uv(f.t.f, &srf, &flip, uv[0], uv[1], uv[2]), -7);
  ag_mvert_set_ob(f.patch.get(), elsewhere, f.t.v[1]);
  ag_mvert_set_ob(f.patch.get(), elsewhere, f.t.v[2]);
  EXPECT_EQ(mbk_get_meshface_uv(f.t.f, &srf, &flip, uv[0], uv[1], uv[2]), -1);  // no surface
  const double P[3] = {0, 0, 0};
  for (int corner = 0; corner < 3; corner++) {
    const int flips[3] = {0, 0, 0};
    AG_MESHVERTEX *v[3] = {ag_bld_mvert_srf(f.patch.get(), 1, 0), ag_bld_mvert_srf(f.patch.get(), 1, 1),
                           ag_bld_mvert_srf(f.patch.get(), 2, 0)};
    // Corner k is triangle vertex (k + 2) % 3.
    AG_OB *dead = v[(corner + 2) % 3];
    // The vertex is deleted before its slot is overwritten, as the slot holds the last pointer to
    // it. The free vertex that replaces it makes the call fail with -1, -2 or -3 for corner 0, 1
    // or 2.
    ag_ob_delete(&dead);
    v[(corner + 2) % 3] = ag_bld_mvert(P);
    Tri3 t = MakeTriangleOf(v[0], v[1], v[2], flips);
    EXPECT_EQ(mbk_get_meshface_uv(t.f, &srf, &flip, uv[0], uv[1], uv[2]), -1 - corner);
    DeleteMesh(t.mesh);
  }
}

TEST(MeshOnGeometry, ClockwiseFacesAgreeWithTheShoelaceArea) {
  RegisterTestClasses();  // a test elsewhere may have restarted the kernel
  {
    const double a[2] = {0, 0}, b[2] = {0.005, 1}, c[2] = {0.01, 0};  // sides 1, 1, 0.01
    UvFace f(a, b, c);
    // Twice the signed area is 0.005 · 0 - 0.01 · 1 = -0.01, so the face runs clockwise although
    // it is very thin. Flipping it swaps two corners and turns the sign.
    EXPECT_EQ(ag_mface_uv_reversed(f.t.f), 3);
    ag_mface_flip(f.t.f);
    EXPECT_EQ(ag_mface_uv_reversed(f.t.f), 0);
  }
  {
    const double a[2] = {0.2, 0.2}, b[2] = {0.2, 0.2}, c[2] = {0.5, 0.9};
    UvFace f(a, b, c);
    // Two corners coincide and the area is zero, yet the answer is not 0. For such a face a
    // nonzero result does not mean a negative area.
    EXPECT_EQ(ag_mface_uv_reversed(f.t.f), 2);
  }
  unsigned seed = 7;
  // The seed is fixed, so every run tests the same 40 triangles. The unsigned product wraps
  // without error, and dividing by 2 to the power 32 brings the values into the range from 0 up to
  // but not including 1.
  auto next = [&]() { return (seed = seed * 1103515245u + 12345u) / 4294967296.0; };
  for (int i = 0; i < 40; i++) {
    double uv[3][2];
    for (auto &p : uv) p[0] = next(), p[1] = next();
    UvFace f(uv[0], uv[1], uv[2]);
    // This is twice the signed area, positive for counter-clockwise corners. Only its sign is
    // compared, so the factor of two does not matter.
    const double area = (uv[1][0] - uv[0][0]) * (uv[2][1] - uv[0][1]) -
                        (uv[2][0] - uv[0][0]) * (uv[1][1] - uv[0][1]);
    const int r = ag_mface_uv_reversed(f.t.f);
    EXPECT_EQ(r != 0, area < 0) << i;
    if (r != 0) {
      ag_mface_flip(f.t.f);
      EXPECT_EQ(ag_mface_uv_reversed(f.t.f), 0);
    }
  }
}

}  // namespace

TEST(MeshCheck, SingularVerticesSitOnCollapsedSides) {
  RegisterTestClasses();  // a test elsewhere may have restarted the kernel
  // The triangle face's surface collapses its top side (v = 1) to the
  // apex: a vertex there may be marked singular on the top (3) and on no
  // other side; a vertex on the face's collapsed edge may carry any mark,
  // one on an edge with a curve none.
  FacePtr apex(ApexFace());
  // The third edge in the face's loop is the top. It has no edge record behind it, which marks it
  // as collapsed, and the assertion makes sure of this before the cases rely on it.
  AG_TEDGE *top = apex->ob->te0->next->next, *bottom = apex->ob->te0;
  ASSERT_EQ(nullptr, top->edge);
  AG_MESHVERTEX *on_srf = ag_bld_mvert_srf(apex->srf, 0.5, 1.0);
  AG_MESHVERTEX *on_top = ag_bld_mvert_crv(top, 0.5);
  AG_MESHVERTEX *on_bottom = ag_bld_mvert_crv(bottom, 0.5);
  ASSERT_TRUE(on_srf && on_top && on_bottom);
  const struct {
    AG_MESHVERTEX *v;
    int singular, check;
  } cases[] = {{on_srf, 3, 0},     {on_srf, 1, 19},   {on_srf, 2, 20},   {on_srf, 4, 22},
               {on_top, 1, 0},     {on_top, 4, 0},    {on_bottom, 1, 19}, {on_bottom, 3, 21}};
  // The expected code is 18 plus the side, so 1 to 4 give 19 to 22, or 0 where the mark is
  // allowed. The vertices are shared between cases, so the mark is cleared after each one.
  for (const auto &c : cases) {
    c.v->singular = (unsigned)c.singular;
    EXPECT_EQ(c.check, ag_check(c.v)) << c.singular;
    c.v->singular = 0;
  }
  // The vertices lie on the surface and edges of apex, so they are deleted here, before apex is
  // released at the end of the scope.
  for (AG_MESHVERTEX *v : {on_srf, on_top, on_bottom}) {
    AG_OB *o = v;
    ag_ob_delete(&o);
  }
}
