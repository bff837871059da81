// Tests of the IGES solid, structure and B-rep entity readers.
#include <math.h>

#include <gtest/gtest.h>

#include "af_test_util.h"
#include "iges_test_util.h"

namespace {

// The subordinate flag defaults to 1 because the vertex list reader warns when it is not set; the
// last test of this file passes 0 to provoke that warning.
IgesEntity Entity(int type, const std::string &params, int form = 0, int subordinate = 1) {
  IgesEntity e = EntityOf(type, params, form);
  e.status[1] = subordinate;
  e.status[3] = type == 504 ? 1 : 0;
  return e;
}

// Turns a directory pointer into a table index by integer division: the odd pointers 1, 3, 5 give
// 0, 1, 2. The record comes back untyped, so the caller must cast it to the struct that fits the
// entity type, and should look at rc first.
void *Get(IgesReader &r, int de, int *rc) {
  void *rec = nullptr;
  *rc = AF_IGESR_GetEntity(&r.r, &r.r.DE_table[de / 2], &rec);
  return rec;
}

}  // namespace

TEST(IgesSolids, BlockAndWedgeCorners) {
  IgesBuilder b;
  b.Add(Entity(150, "2,3,-1;"));          // 1: default axes, LZ negative
  b.Add(Entity(152, "2,3,4,0;"));         // 3: LTX = 0
  b.Add(Entity(152, "-2,3,4,-1;"));       // 5: LX negative
  b.Add(Entity(150, "1,1,0;"));           // 7: zero size
  // After the three sizes and the corner point come the X and Z axes, here both (0, 0, 1). They
  // span no frame, so the entry is refused.
  b.Add(Entity(150, "1,1,1,0,0,0,0,0,1,0,0,1;"));  // 9: parallel axes
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  int rc;
  const AF_BLOCK *blk = static_cast<const AF_BLOCK *>(Get(r, 1, &rc));
  ASSERT_EQ(0, rc);
  // A size of -1 along Z puts the block between z = -1 and z = 0. Corner 0 still lies on the lower
  // face and corner 4 on the upper one.
  EXPECT_EQ(-1.0, blk->corner[0][2]);
  EXPECT_EQ(0.0, blk->corner[4][2]);
  EXPECT_EQ(2.0, blk->corner[2][0]);
  EXPECT_EQ(3.0, blk->corner[2][1]);
  for (int k = 0; k < 8; k++) {
    EXPECT_GE(blk->corner[k][2], -1.0);
    EXPECT_LE(blk->corner[k][2], 0.0);
  }
  const AF_BLOCK *w = static_cast<const AF_BLOCK *>(Get(r, 3, &rc));
  ASSERT_EQ(0, rc);
  // With LTX = 0 the far edge shrinks to a point on each face, so corners 3 and 2 coincide, as do
  // 7 and 6. The wedge is still stored with eight corners.
  for (int c = 0; c < 3; c++) {
    EXPECT_EQ(w->corner[3][c], w->corner[2][c]);
    EXPECT_EQ(w->corner[7][c], w->corner[6][c]);
  }
  EXPECT_EQ(2.0, w->corner[1][0]);
  const AF_BLOCK *w2 = static_cast<const AF_BLOCK *>(Get(r, 5, &rc));
  ASSERT_EQ(0, rc);
  EXPECT_EQ(-2.0, w2->corner[1][0]);  // X negated with LX
  EXPECT_EQ(-1.0, w2->corner[2][0]);  // P3 + |LTX| X
  Get(r, 7, &rc);
  EXPECT_EQ(AF_UNEXPECTED_VALUE, rc);
  Get(r, 9, &rc);
  EXPECT_EQ(AF_UNEXPECTED_VALUE, rc);
}

// Each case is a single solid read from its parameters; refused ones check the return code only.
// Radii given as negative numbers are taken by magnitude for the torus, but a negative top radius
// of the cone is an error. The torus tube must be smaller than the main radius, so 5 with 5 fails.
TEST(IgesSolids, RoundSolids) {
  struct Case {
    const char *name;
    int type;
    const char *params;
    int rc;
  } cases[] = {
      {"cylinder", 154, "4,1.5,1,2,3,0,1,0;", 0},
      {"cone without top radius", 156, "4,2;", 0},
      {"cone with negative top", 156, "4,2,-1;", AF_UNEXPECTED_VALUE},
      {"torus of negative radii", 160, "-5,-1;", 0},
      {"torus tube too large", 160, "5,5;", AF_UNEXPECTED_VALUE},
      {"sphere", 158, "2,1,1,1;", 0},
      {"ellipsoid", 168, "1,2,3,1,2,3;", 0},
      {"zero axis", 154, "4,1,0,0,0,0,0,0;", AF_UNEXPECTED_VALUE},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    b.Add(Entity(c.type, c.params));
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc);
    int rc;
    void *rec = Get(r, 1, &rc);
    EXPECT_EQ(c.rc, rc) << c.name;
    if (rc) continue;
    double q[3];
    if (c.type == 154) {
      const AF_FRUSTRUM &f = static_cast<const AF_IGES_FRUSTRUM_ENTITY *>(rec)->frustrum;
      EXPECT_EQ(4.0, f.height);
      EXPECT_EQ(1.5, f.rx[1]);
      // The placement maps the solid's own Z axis to the axis given in the file. The point 4 units
      // up goes to (1, 2, 3) + 4 * (0, 1, 0) = (1, 6, 3).
      const double top[3] = {0, 0, 4};
      AF_Xform3DPoint(f.placement, top, q);  // along the axis (0, 1, 0) from (1, 2, 3)
      EXPECT_NEAR(1.0, q[0], 1e-12);
      EXPECT_NEAR(6.0, q[1], 1e-12);
      EXPECT_NEAR(3.0, q[2], 1e-12);
    } else if (c.type == 156) {
      const AF_FRUSTRUM &f = static_cast<const AF_IGES_FRUSTRUM_ENTITY *>(rec)->frustrum;
      EXPECT_EQ(2.0, f.rx[0]);
      // The top radius was left out and defaults to 0, which makes the cone pointed. With no
      // position given, the placement is the identity.
      EXPECT_EQ(0.0, f.rx[1]);
      EXPECT_EQ(1, AF_IsIdentityXform(f.placement));
    } else if (c.type == 160) {
      const AF_TORUS &t = static_cast<const AF_IGES_TORUS_ENTITY *>(rec)->torus;
      EXPECT_EQ(5.0, t.maj_radius);
      EXPECT_EQ(1.0, t.min_radius);
    } else if (c.type == 158) {
      const AF_SPHERE &s = static_cast<const AF_IGES_SPHERE_ENTITY *>(rec)->sphere;
      EXPECT_EQ(2.0, s.radius);
      EXPECT_EQ(1.0, s.placement[2][3]);
    } else if (c.type == 168) {
      const AF_SPHERE &s = static_cast<const AF_IGES_SPHERE_ENTITY *>(rec)->sphere;
      // An ellipsoid is kept as a sphere of radius 1, with its semi-axes and centre in the
      // placement. The point (1, 0, 0) is scaled by the first semi-axis, 1, and moved by the
      // centre (1, 2, 3) to (2, 2, 3).
      EXPECT_EQ(1.0, s.radius);
      const double p[3] = {1, 0, 0};
      AF_Xform3DPoint(s.placement, p, q);
      EXPECT_EQ(2.0, q[0]);
      EXPECT_EQ(2.0, q[1]);
      EXPECT_EQ(3.0, q[2]);
    }
  }
}

TEST(IgesStructure, AssemblyBrepObjectSubfigureColour) {
  // The numbers in the parameters are directory pointers, and each entity added takes two, so the
  // order of the Add calls fixes them. Inserting an entry in the middle would shift every pointer
  // after it.
  IgesBuilder b;
  b.Add(Entity(184, "2,3,5,0,7;"));               // 1
  b.Add(Entity(158, "1;"));                       // 3
  b.Add(Entity(158, "2;"));                       // 5
  b.Add(Entity(124, "1,0,0,0,0,1,0,0,0,0,1,0;"));  // 7
  b.Add(Entity(186, "3,1,1,5,0;"));               // 9: one void
  b.Add(Entity(308, "0,4Hpart,2,3,5;"));          // 11
  b.Add(Entity(314, "100,50,0,6Horange;"));       // 13
  b.Add(Entity(408, "11,1,2,3,2;"));              // 15
  b.Add(Entity(402, "2,3,5;", 1));                // 17
  b.Add(Entity(408, "17;"));                      // 19: names a 402
  b.Add(Entity(402, "2,3,99;", 1));               // 21: no such member
  b.Add(Entity(402, "1,3;", 2));                  // 23: form 2
  b.Add(Entity(408, "11,0,0,0,0;"));              // 25: zero scale
  b.Add(Entity(314, "10,20,30;"));                // 27: no name
  b.Add(Entity(308, "0,0H,1,3;"));                // 29: empty name
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  int rc;
  const AF_IGES_ENTITY_184 *a = static_cast<const AF_IGES_ENTITY_184 *>(Get(r, 1, &rc));
  ASSERT_EQ(0, rc);
  EXPECT_EQ(2, a->count);
  EXPECT_EQ(5, a->items[1]);
  // The second half of the parameters pairs one matrix pointer with each item; 0 stands for no
  // matrix and is kept as 0.
  EXPECT_EQ(0, a->matrices[0]);
  EXPECT_EQ(7, a->matrices[1]);
  const AF_IGES_ENTITY_186 *o = static_cast<const AF_IGES_ENTITY_186 *>(Get(r, 9, &rc));
  ASSERT_EQ(0, rc);
  // The count includes the outer shell, which comes first, and the one void. The file gives an
  // orientation flag, and the record stores its opposite: flag 1 for shell 3 becomes reversed 0,
  // and flag 0 for shell 5 becomes reversed 1.
  EXPECT_EQ(2, o->count);
  EXPECT_EQ(0, o->reversed[0]);
  EXPECT_EQ(1, o->reversed[1]);
  EXPECT_EQ(5, o->shells[1]);
  const AF_IGES_ENTITY_308 *sub = static_cast<const AF_IGES_ENTITY_308 *>(Get(r, 11, &rc));
  ASSERT_EQ(0, rc);
  EXPECT_STREQ("part", sub->name);
  EXPECT_EQ(2, sub->count);
  const AF_IGES_ENTITY_314 *col = static_cast<const AF_IGES_ENTITY_314 *>(Get(r, 13, &rc));
  ASSERT_EQ(0, rc);
  // Colour components are percentages in the file and fractions in the record: 100 becomes 1.0 and
  // 50 becomes 0.5.
  EXPECT_EQ(1.0f, col->rgb[0]);
  EXPECT_EQ(0.5f, col->rgb[1]);
  EXPECT_STREQ("orange", col->name);
  const AF_IGES_ENTITY_408 *ins = static_cast<const AF_IGES_ENTITY_408 *>(Get(r, 15, &rc));
  ASSERT_EQ(0, rc);
  EXPECT_EQ(2.0, ins->scale);
  EXPECT_EQ(3.0, ins->translation[2]);
  Get(r, 17, &rc);
  EXPECT_EQ(0, rc);
  // The refusals differ in kind. Entry 19 points to an existing entry of the wrong type, 21 has a
  // member beyond the last pointer 29, and 23 is a form the reader does not handle.
  Get(r, 19, &rc);
  EXPECT_EQ(AF_UNEXPECTED_VALUE, rc);
  Get(r, 21, &rc);
  EXPECT_EQ(AF_ILLEGAL_INPUT, rc);
  Get(r, 23, &rc);
  EXPECT_EQ(AF_NOT_SUPPORTED, rc);
  Get(r, 25, &rc);
  EXPECT_EQ(AF_UNEXPECTED_VALUE, rc);
  col = static_cast<const AF_IGES_ENTITY_314 *>(Get(r, 27, &rc));
  ASSERT_EQ(0, rc);
  // A name left out and an empty string (0H, entry 29) both give a null name, so users of these
  // records must check before they print it.
  EXPECT_EQ(nullptr, col->name);
  sub = static_cast<const AF_IGES_ENTITY_308 *>(Get(r, 29, &rc));
  ASSERT_EQ(0, rc);
  EXPECT_EQ(nullptr, sub->name);
}

namespace {

/* A tetrahedron-free minimal B-rep: one face on a plane bounded by one loop
 * of one edge and one vertex item. */
IgesBuilder Brep(const std::string &loop_params, int surface_form = 1, int vertex_subordinate = 1) {
  // The entries refer to each other by position: shell 1 to face 3, face to surface 5 and loop 7,
  // and a loop normally to lists 11 and 13. The order of the Add calls must therefore stay as it
  // is.
  IgesBuilder b;
  b.Add(Entity(514, "1,3,1;"));                            // 1: shell
  b.Add(Entity(510, "5,1,1,7;"));                          // 3: face
  b.Add(Entity(118, "9,9,0,0;", surface_form));            // 5: surface
  b.Add(Entity(508, loop_params));                         // 7: loop
  b.Add(Entity(110, "0,0,0,1,0,0;"));                      // 9: curve
  // One edge: curve 9, starting at item 1 of vertex list 13 and ending at item 2 of the same list.
  // Those two vertices are the ends of the line in entry 9.
  b.Add(Entity(504, "1,9,13,1,13,2;"));                    // 11: edge list
  b.Add(Entity(502, "2,0,0,0,1,0,0;", 1, vertex_subordinate));  // 13: vertex list
  return b;
}

}  // namespace

TEST(IgesBrep, ShellFaceLoopEdgeVertex) {
  MessageCapture cap;
  // Two items. The first is an edge (type 0): item 1 of list 11, OF 0, with one parameter-space
  // curve, whose flag is 0 and pointer 9. The second is a vertex (type 1): item 2 of list 13, OF
  // 1, without curves.
  IgesBuilder b = Brep("2,0,11,1,0,1,0,9,1,13,2,1,0;");
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  int rc;
  const AF_IGES_ENTITY_514 *shell = static_cast<const AF_IGES_ENTITY_514 *>(Get(r, 1, &rc));
  ASSERT_EQ(0, rc);
  EXPECT_EQ(1, shell->count);
  EXPECT_EQ(3, shell->faces[0]);
  EXPECT_EQ(0, shell->reversed[0]);
  const AF_IGES_BOUNDED_SURFACE *face = static_cast<const AF_IGES_BOUNDED_SURFACE *>(Get(r, 3, &rc));
  ASSERT_EQ(0, rc);
  EXPECT_EQ(510, face->type);
  EXPECT_EQ(1, face->outer_code);
  EXPECT_EQ(7, face->boundaries[0]);
  const AF_IGES_ENTITY_508 *loop = static_cast<const AF_IGES_ENTITY_508 *>(Get(r, 7, &rc));
  ASSERT_EQ(0, rc);
  ASSERT_EQ(2, loop->count);
  // The loop text names only list 11 and item 1; the reader has looked the edge up there and
  // stored its curve pointer directly. The vertex item is resolved the same way, to the
  // coordinates of the second vertex, (1, 0, 0).
  EXPECT_EQ(9, loop->items[0].curve);
  EXPECT_EQ(1, loop->items[0].reversed);  // OF = 0
  ASSERT_EQ(1, loop->items[0].count);
  EXPECT_EQ(9, loop->items[0].curves[0]);
  EXPECT_EQ(1, loop->items[1].vertex_flag);
  EXPECT_EQ(1.0, loop->items[1].vertex[0]);
  EXPECT_EQ(1, loop->items[1].preference);  // no parameter-space curve
  EXPECT_EQ(0u, cap.warnings()) << cap.All();
}

TEST(IgesBrep, LoopEdgeWithAZeroParameterCurvePointer) {
  // The edge lists two parameter-space curves, the first given as 0: it
  // means none, is dropped and journalled; the other is kept.
  FILE *journal = tmpfile();
  {
    // After the edge (list 11, item 1, OF 1) comes the count 2, then the pairs 0, 0 and 1, 9. The
    // zero pointer goes and 9 moves up to index 0, so the stored count is 1.
    IgesBuilder b = Brep("1,0,11,1,1,2,0,0,1,9;");
    IgesReader r(b.Text(), journal);
    ASSERT_EQ(0, r.rc);
    int rc;
    const AF_IGES_ENTITY_508 *loop = static_cast<const AF_IGES_ENTITY_508 *>(Get(r, 7, &rc));
    ASSERT_EQ(0, rc);
    ASSERT_EQ(1, loop->count);
    ASSERT_EQ(1, loop->items[0].count);
    EXPECT_EQ(9, loop->items[0].curves[0]);
  }
  const std::string j = ReadAll(journal);
  fclose(journal);
  EXPECT_NE(std::string::npos, j.find(": Loop (DE 7) listed 1 parameter space curve pointers of 0.  None kept.\n"))
      << j;
}

// Each loop has one item and one fault. List 11 holds edges, so a vertex item cannot use it, and
// it has one edge, so item 2 is out of range; item types other than 0 and 1 are refused, and entry
// 13 is a vertex list, not a curve. The two face cases differ only in the form of the surface.
TEST(IgesBrep, MalformedLoopsFacesAndWarnings) {
  struct Case {
    const char *name;
    std::string loop;
    int surface_form;
    int entry;  // directory pointer read
    int rc;
  } cases[] = {
      {"vertex type names an edge list", "1,1,11,1,1,0;", 1, 7, AF_UNEXPECTED_VALUE},
      {"index beyond the edge list", "1,0,11,2,1,0;", 1, 7, AF_UNEXPECTED_VALUE},
      {"type 2", "1,2,11,1,1,0;", 1, 7, AF_UNEXPECTED_VALUE},
      {"curve that is no curve", "1,0,11,1,1,1,0,13;", 1, 7, AF_UNEXPECTED_VALUE},
      {"face on a ruled surface of form 0", "1,0,11,1,1,0;", 0, 3, AF_UNEXPECTED_VALUE},
      {"face on a ruled surface of form 1", "1,0,11,1,1,0;", 1, 3, 0},
  };
  for (const Case &c : cases) {
    IgesBuilder b = Brep(c.loop, c.surface_form);
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc);
    int rc;
    Get(r, c.entry, &rc);
    EXPECT_EQ(c.rc, rc) << c.name;
  }
  // Created after the loop, so messages from the refused cases are not counted.
  MessageCapture cap;
  // The final 0 clears the subordinate flag of the vertex list. That costs one warning, but the
  // list is still read with result 0.
  IgesBuilder b = Brep("1,0,11,1,1,0;", 1, 0);
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  int rc;
  Get(r, 13, &rc);
  EXPECT_EQ(0, rc);
  EXPECT_EQ(1u, cap.warnings());
  EXPECT_TRUE(cap.Has("ReadEntity502: Vertex list is not flagged as physically subordinate. Continuing."));
}
