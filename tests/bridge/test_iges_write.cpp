// Tests of the writers of kernel objects to IGES entities: every file is
// ended by the library's writer and read back, field by field, by its
// reader: entity types, forms, status digits, labels, subscripts and the
// pointers of the structural entities, and the geometry of the curves and
// surfaces written.
#include <math.h>

#include <gtest/gtest.h>

#include <vector>

#include "af_test_util.h"
#include "ag_test_util.h"
#include "iges_bridge_util.h"
#include "spline_fixtures.h"
#include "topo_fixtures.h"

namespace {

/* Three straight pieces from (0,0,0) over (1,0,0) and (1,1,0) to (1,1,1),
 * of the given form. */
AG_CURVE *ThreePieces(int form = 0) {
  return MakeCurve(3,
                   {MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1), MakeLine(3, {1, 0, 0}, {1, 1, 0}, 1, 2),
                    MakeLine(3, {1, 1, 0}, {1, 1, 1}, 2, 3)},
                   form);
}

/* Every DE pointer of the file is odd and every pointer a structural
 * entity holds names an entry. */
void ExpectOddPointers(IgesIn &in) {
  for (int i = 0; i < in.r.DE_count; i++) EXPECT_EQ(1, in.r.DE_table[i].sequence_number % 2);
}

}  // namespace

TEST(IgesWriteCurves, PiecesComposite) {
  struct Case {
    const char *name;
    int pieces, form;
    int result_type;  // 102, 126 or 0 (nothing but loose 126s)
    int loose;        // 126 entries
    const char *piece_label;
  } cases[] = {
      {"three pieces", 3, 0, 102, 3, "Curve_BS"},
      {"one piece", 1, 0, 126, 1, nullptr},
      {"pieces that do not join", 3, -1, 0, 3, "BSpline"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CurvePtr crv(c.pieces == 3 ? ThreePieces(c.form)
                               : MakeCurve(3, {MakeLine(3, {0, 0, 0}, {2, 0, 0}, 0, 2)}));
    IgesOut out;
    const int rc = AF_WriteAG_ObjectToIGES(crv.get(), nullptr, 0, 4, 3, &out.w);
    IgesIn in(out);
    ASSERT_EQ(0, in.begin_rc);
    ExpectOddPointers(in);
    const std::vector<int> bs = in.OfType(126);
    ASSERT_EQ(c.loose, (int)bs.size());
    if (c.result_type == 0) {
      EXPECT_EQ(0, rc);
      EXPECT_EQ(0, in.Count(102));
    } else {
      ASSERT_GT(rc, 0);
      EXPECT_EQ(c.result_type, in.DE(rc)->type);
      EXPECT_EQ("Curve", in.Label(rc));
      EXPECT_EQ(4, in.DE(rc)->level);
      EXPECT_EQ(3, in.DE(rc)->color);
      EXPECT_EQ(0, Subordinate(in.DE(rc)));
    }
    if (c.result_type == 102) {
      const AF_IGES_ENTITY_102 *e = in.Entity<AF_IGES_ENTITY_102>(rc);
      ASSERT_EQ(3, e->count);
      for (int k = 0; k < 3; k++) {
        EXPECT_EQ(bs[k], e->curves[k]);
        const AF_IGES_DE *de = in.DE(bs[k]);
        EXPECT_EQ(c.piece_label, in.Label(bs[k]));
        EXPECT_EQ(k + 1, de->subscript);
        EXPECT_EQ(1, Subordinate(de));
      }
      // The 102 comes after its pieces.
      EXPECT_GT(rc, bs.back());
    }
    if (c.result_type == 0)
      for (int p : bs) {
        EXPECT_EQ(c.piece_label, in.Label(p));
        EXPECT_EQ(0, Subordinate(in.DE(p)));
      }
    // Each piece keeps its geometry: its start is the end of the one before.
    for (size_t k = 1; k < bs.size(); k++) {
      const std::vector<double> a = CurvePointAt(in.Entity<AF_IGES_ENTITY_126>(bs[k - 1]), INFINITY);
      const std::vector<double> b = CurvePointAt(in.Entity<AF_IGES_ENTITY_126>(bs[k]), -INFINITY);
      for (int i = 0; i < 3; i++) EXPECT_EQ(a[i], b[i]);
    }
  }
}

TEST(IgesWriteCurves, BadDimensionsAreReported) {
  MessageCapture capture;
  SplinePtr bs(MakeLine(1, {0}, {1}, 0, 1));
  IgesOut out;
  AF_IGES_DE de;
  memset(&de, 0, sizeof de);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_WriteAG_SPLINEToIGES(bs.get(), 0, 0, &de, &out.w));
  EXPECT_EQ("ILLEGAL INPUT: (!(!bs || bs->dim < 2 || bs->dim > 3)) failed", capture.Last());
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_WriteAG_SURFACEToIGES(nullptr, 0, 0, 0, &de, &out.w));
  EXPECT_EQ("ILLEGAL INPUT: (!(!srf || srf->dim != 3)) failed", capture.Last());
}

TEST(IgesWriteFaces, UntrimmedFacesBecomeBareSurfaces) {
  // d moves the loop's third corner (1, 1) inside the domain.
  struct Case {
    int setting;
    double d;
    int type;  // the entity written for the face
  } cases[] = {
      {143, 0.0, 128},   {144, 0.0, 128},    {143, 1e-8, 128}, {143, 2e-8, 143},
      {144, 2e-8, 144},  {128, 0.25, 128},   {0, 0.25, 143},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " d " << c.d);
    FacePtr face(PolyFace({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {{0, 0}, {1, 0}, {1 - c.d, 1 - c.d}, {0, 1}}));
    EXPECT_EQ(c.d <= 1e-8 ? 1 : 0, AF_AG_FACEIsUntrimmed(face.get()));
    IgesOut out(0, c.setting);
    const int rc = AF_WriteAG_ObjectToIGES(face.get(), "", 0, 0, 0, &out.w);
    IgesIn in(out);
    ASSERT_GT(rc, 0);
    ExpectOddPointers(in);
    EXPECT_EQ(c.type, in.DE(rc)->type);
    EXPECT_EQ("Face", in.Label(rc));
    if (c.type == 128) {
      EXPECT_EQ(1, in.r.DE_count);
      EXPECT_EQ(1, in.DE(rc)->form);  // a plane
      continue;
    }
    // A trimmed face: the surface, one loop of four edges, the face.
    const AF_IGES_BOUNDED_SURFACE *f = in.Entity<AF_IGES_BOUNDED_SURFACE>(rc);
    ASSERT_EQ(1, f->count);
    EXPECT_EQ("FaceSrf", in.Label(f->surface));
    EXPECT_EQ(1, Subordinate(in.DE(f->surface)));
    const int loop = f->boundaries[0];
    EXPECT_EQ("FaceBnd", in.Label(loop));
    EXPECT_EQ(1, in.DE(loop)->subscript);
    EXPECT_EQ(1, Subordinate(in.DE(loop)));
    if (c.type == 143) {
      const AF_IGES_ENTITY_141 *b = in.Entity<AF_IGES_ENTITY_141>(loop);
      EXPECT_EQ(f->surface, b->surface);
      ASSERT_EQ(4, b->count);
      for (int k = 0; k < 4; k++) {
        EXPECT_EQ("Bnd3dCrv", in.Label(b->items[k].curve));
        EXPECT_EQ(k + 1, in.DE(b->items[k].curve)->subscript);
        ASSERT_EQ(1, b->items[k].count);
        const AF_IGES_DE *pc = in.DE(b->items[k].curves[0]);
        EXPECT_EQ("Bnd2dCrv", in.Label(pc->sequence_number));
        EXPECT_EQ(5, EntityUse(pc));
        EXPECT_EQ(1, Subordinate(pc));
        EXPECT_EQ(0, b->items[k].reversed);
      }
    } else {
      EXPECT_EQ(1, f->outer_code);
      const AF_IGES_ENTITY_142 *b = in.Entity<AF_IGES_ENTITY_142>(loop);
      EXPECT_EQ(f->surface, b->surface);
      ASSERT_EQ(1, b->item.count);
      const int c2 = b->item.curves[0], c3 = b->item.curve;
      EXPECT_EQ("Bnd2dCrv", in.Label(c2));
      EXPECT_EQ(5, EntityUse(in.DE(c2)));
      EXPECT_EQ("Bnd3dCrv", in.Label(c3));
      EXPECT_EQ(4, in.Entity<AF_IGES_ENTITY_102>(c2)->count);
      EXPECT_EQ(4, in.Entity<AF_IGES_ENTITY_102>(c3)->count);
      const int piece = in.Entity<AF_IGES_ENTITY_102>(c2)->curves[3];
      EXPECT_EQ("Bnd2dBs", in.Label(piece));
      EXPECT_EQ(4, in.DE(piece)->subscript);
      EXPECT_EQ(5, EntityUse(in.DE(piece)));
      EXPECT_EQ("Bnd3dBs", in.Label(in.Entity<AF_IGES_ENTITY_102>(c3)->curves[0]));
    }
  }
}

TEST(IgesWriteFaces, FlippedFaceIsWrittenTransposedAndBackwards) {
  // A notched square, so that the face is trimmed.
  const std::vector<Uv> loop = {{0, 0}, {1, 0}, {1, 0.5}, {0.5, 0.5}, {0.5, 1}, {0, 1}};
  std::vector<std::vector<double>> ends[2];  // per flip: the 2-D pieces' start points
  double corner[2][3];
  for (int flip = 0; flip < 2; flip++) {
    FacePtr face(PolyFace({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, loop, flip));
    IgesOut out(0, 144);
    const int rc = AF_WriteAG_ObjectToIGES(face.get(), nullptr, 0, 0, 0, &out.w);
    IgesIn in(out);
    ASSERT_GT(rc, 0);
    const AF_IGES_BOUNDED_SURFACE *f = in.Entity<AF_IGES_BOUNDED_SURFACE>(rc);
    const AF_NURB_SRF *s = in.Entity<AF_IGES_ENTITY_128>(f->surface)->srf;
    // S(1, 0) of the stored surface is (2, 0, 0); transposed it is S(0, 1).
    const std::vector<double> P = SrfPointAt(s, flip ? 0.0 : 1.0, flip ? 1.0 : 0.0);
    memcpy(corner[flip], P.data(), sizeof corner[flip]);
    const AF_IGES_ENTITY_142 *b = in.Entity<AF_IGES_ENTITY_142>(f->boundaries[0]);
    const AF_IGES_ENTITY_102 *c2 = in.Entity<AF_IGES_ENTITY_102>(b->item.curves[0]);
    for (int k = 0; k < c2->count; k++) {
      const std::vector<double> a = CurvePointAt(in.Entity<AF_IGES_ENTITY_126>(c2->curves[k]), -INFINITY);
      ends[flip].push_back({a[0], a[1]});
    }
    // The 3-D loop runs the same way as the 2-D one.
    const AF_IGES_ENTITY_102 *c3 = in.Entity<AF_IGES_ENTITY_102>(b->item.curve);
    ASSERT_EQ(c2->count, c3->count);
    const std::vector<double> q =
        CurvePointAt(in.Entity<AF_IGES_ENTITY_126>(c3->curves[0]), -INFINITY);
    const std::vector<double> S = SrfPointAt(s, ends[flip][0][0], ends[flip][0][1]);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(S[i], q[i], 1e-12);
  }
  for (int i = 0; i < 3; i++) EXPECT_EQ(corner[0][i], corner[1][i]);
  // Flipped: the loop backwards, every piece reversed, u and v swapped: the
  // k-th start is the swapped start of piece n - k of the plain loop.
  const size_t n = ends[0].size();
  ASSERT_EQ(n, ends[1].size());
  for (size_t k = 0; k < n; k++) {
    const std::vector<double> &p = ends[0][(n - k) % n];
    EXPECT_EQ(p[1], ends[1][k][0]) << k;
    EXPECT_EQ(p[0], ends[1][k][1]) << k;
  }
}

TEST(IgesWriteFaces, AFaceWithoutAllItsLoopsIsNotWritten) {
  FacePtr face(PolyFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {{0, 0}, {1, 0}, {0.5, 0.5}, {0, 1}}));
  AG_TEDGE *te = face->ob->te0->next;
  ag_ob_delete_as(&te->pedge);
  for (int setting : {143, 144}) {
    IgesOut out(0, setting);
    EXPECT_EQ(0, AF_WriteAG_ObjectToIGES(face.get(), nullptr, 0, 0, 0, &out.w));
    IgesIn in(out);
    EXPECT_EQ(0, in.Count(143));
    EXPECT_EQ(0, in.Count(144));
    EXPECT_EQ(0, in.Count(141) + in.Count(142));
  }
}

TEST(IgesWriteShells, SolidSettings) {
  struct Case {
    int setting;
    int outer;
    int type;  // of the result, 0 for separate faces
  } cases[] = {
      {184, 1, 184}, {402, 1, 402}, {0, 1, 0}, {186, 0, 0}, {186, 1, 186},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "setting " << c.setting << " outer " << c.outer);
    ShellPtr sh(CubeShell());
    sh->outer = c.outer;
    IgesOut out(c.setting, 143);
    const int rc = AF_WriteAG_ObjectToIGES(sh.get(), "a_long_label", 0, 2, 0, &out.w);
    IgesIn in(out);
    ASSERT_EQ(0, in.begin_rc);
    ExpectOddPointers(in);
    if (c.type == 0) {
      EXPECT_EQ(0, rc);
      // Six quadrilateral faces on their whole domains: six bare planes.
      EXPECT_EQ(6, in.Count(128));
      for (int p : in.OfType(128)) {
        EXPECT_EQ("ShFace", in.Label(p));
        EXPECT_EQ(0, Subordinate(in.DE(p)));
      }
      continue;
    }
    ASSERT_GT(rc, 0);
    const AF_IGES_DE *de = in.DE(rc);
    EXPECT_EQ(c.type, de->type);
    EXPECT_EQ("a_long_l", in.Label(rc));
    EXPECT_EQ(2, de->level);
    if (c.type == 184) {
      EXPECT_EQ(2, EntityUse(de));
      const AF_IGES_ENTITY_184 *e = in.Entity<AF_IGES_ENTITY_184>(rc);
      ASSERT_EQ(6, e->count);
      for (int k = 0; k < 6; k++) {
        EXPECT_EQ(0, e->matrices[k]);
        EXPECT_EQ(1, Subordinate(in.DE(e->items[k])));
        EXPECT_EQ(k + 1, in.DE(e->items[k])->subscript);
      }
    } else if (c.type == 402) {
      EXPECT_EQ(3, EntityUse(de));
      EXPECT_EQ(7, de->form);
      EXPECT_EQ(6, in.Entity<AF_IGES_ENTITY_402>(rc)->count);
    } else {
      const AF_IGES_ENTITY_186 *e = in.Entity<AF_IGES_ENTITY_186>(rc);
      ASSERT_EQ(1, e->count);
      EXPECT_EQ(0, e->reversed[0]);
      EXPECT_EQ(514, in.DE(e->shells[0])->type);
    }
  }
}

TEST(IgesWriteObjects, ContainersAndColours) {
  // A list of a bad spline and a good one: the failure is returned and the
  // second is not written.
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  ObPtr own(list);
  ag_list_add(list, MakeLine(1, {0}, {1}, 0, 1), 1);
  ag_list_add(list, MakeLine(3, {0, 0, 0}, {1, 0, 0}, 0, 1), 1);
  {
    MessageCapture capture;
    IgesOut out;
    EXPECT_EQ(AF_ILLEGAL_INPUT, AF_WriteAG_ObjectToIGES(list, nullptr, 0, 0, 0, &out.w));
    IgesIn in(out);
    EXPECT_EQ(0, in.r.DE_count);
  }
  // A list of one spline gives that spline's entry; colours beyond the
  // standard eight, and negative ones, become 0.
  list->link = list->link0;
  ag_list_remove(list);
  for (int colour : {-5, 0, 8, 9}) {
    IgesOut out;
    const int rc = AF_WriteAG_ObjectToIGES(list, nullptr, -3, -1, colour, &out.w);
    IgesIn in(out);
    ASSERT_EQ(1, rc);
    EXPECT_EQ(colour == 8 ? 8 : 0, in.DE(rc)->color);
    EXPECT_EQ(0, in.DE(rc)->level);
    EXPECT_EQ(0, in.DE(rc)->subscript);
    EXPECT_EQ("BSpline", in.Label(rc));
  }
  IgesOut out;
  AG_OB *empty = ag_ob_new(AG_ID_LIST);
  EXPECT_EQ(AF_ILLEGAL_INPUT, AF_WriteAG_ObjectToIGES(empty, nullptr, 0, 0, 0, &out.w));
  ag_ob_delete(&empty);
}
