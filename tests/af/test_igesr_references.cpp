// Tests of how the IGES reader follows references between entities: curves
// on surfaces without a parameter curve, placements that name entities other
// than matrices, entities whose placement leads back to the entity that
// reads them, entities that many others name and that fail, and parameter
// lists that run on into other entries' records.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "af_test_util.h"
#include "iges_test_util.h"

namespace {

/* Failed parses reported per directory pointer. */
std::map<int, int> FailedParses(const MessageCapture &cap) {
  std::map<int, int> failed;
  for (const AfMessage &m : cap.messages()) {
    const size_t at = m.text.find("DE ptr = ");
    if (at == std::string::npos || m.text.find("Failed to read entity.") == std::string::npos) continue;
    failed[atoi(m.text.c_str() + at + 9)]++;
  }
  return failed;
}

size_t Occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

bool IsIdentity(const AF_XFORM &x) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (x[i][j] != (i == j ? 1.0 : 0.0)) return false;
  return true;
}

}  // namespace

TEST(IgesReferences, CurveOnSurfaceWithoutParameterCurve) {
  const std::string bytes = DataFileBytes("curve_on_surface.igs");
  ASSERT_FALSE(bytes.empty());
  IgesReader r(bytes);
  ASSERT_EQ(0, r.rc);
  ASSERT_EQ(5, r.r.DE_count);
  struct Case {
    int de, count, curve;
  } cases[] = {{7, 1, 3}, {9, 0, 0}};
  for (const Case &c : cases) {
    AF_IGES_DE *de;
    ASSERT_EQ(0, AF_IGESR_GetDE(&r.r, c.de, &de));
    void *rec = nullptr;
    ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, de, &rec)) << c.de;
    const AF_IGES_ENTITY_142 *e = static_cast<const AF_IGES_ENTITY_142 *>(rec);
    EXPECT_EQ(1, e->surface) << c.de;
    EXPECT_EQ(5, e->item.curve) << c.de;
    EXPECT_EQ(1, e->item.preference) << c.de;  // PREF 2: the model curve
    ASSERT_EQ(c.count, e->item.count) << c.de;
    if (c.count) {
      EXPECT_EQ(c.curve, e->item.curves[0]);
    }
  }
  // A nonzero BPTR must still name an entry, and SPTR and CPTR may not be 0.
  for (const char *bad : {"0,1,4,5,2;", "0,1,11,5,2;", "0,0,3,5,2;", "0,1,3,0,2;"}) {
    IgesBuilder b;
    b.Add(EntityOf(142, bad));
    b.Add(EntityOf(108, "0,0,1,0;"));
    b.Add(EntityOf(110, "0,0,0,1,0,0;"));
    IgesReader q(b.Text());
    void *rec;
    EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&q.r, &q.r.DE_table[0], &rec)) << bad;
  }
}

TEST(IgesReferences, SurfacesPlacedThroughTheirOwnAxisReadOnce) {
  // The axis line of a 120, the location of a 192 and the centre of a 196
  // name their surface as their transformation, and a matrix does too.
  // Reading the surfaces first must neither read them twice (the leak
  // checker sees a second record) nor take a surface as a placement.
  const std::string bytes = DataFileBytes("self_placed_surfaces.igs");
  ASSERT_FALSE(bytes.empty());
  FILE *journal = tmpfile();
  ASSERT_NE(nullptr, journal);
  {
    IgesReader r(bytes, journal);
    ASSERT_EQ(0, r.rc);
    for (int de : {1, 7, 13, 19, 3, 5, 9, 11, 15, 17}) {
      AF_IGES_DE *e;
      ASSERT_EQ(0, AF_IGESR_GetDE(&r.r, de, &e));
      void *rec = nullptr;
      EXPECT_EQ(0, AF_IGESR_GetEntity(&r.r, e, &rec)) << de;
      ASSERT_NE(nullptr, rec) << de;
      if (de == 19) {
        EXPECT_EQ(5.0, (*static_cast<AF_XFORM *>(rec))[0][3]);  // the matrix still applies
      } else {
        EXPECT_TRUE(IsIdentity(*static_cast<AF_XFORM *>(rec))) << de;
      }
    }
    const AF_IGES_ENTITY_120 *rev = static_cast<const AF_IGES_ENTITY_120 *>(r.r.DE_table[0].pEntity);
    EXPECT_EQ(1.0, rev->axis_end[2]);
    EXPECT_EQ(5, rev->generatrix);
    const AF_IGES_SPHERE_ENTITY *sph = static_cast<const AF_IGES_SPHERE_ENTITY *>(r.r.DE_table[6].pEntity);
    EXPECT_EQ(3.0, sph->sphere.placement[2][3]);
  }
  const std::string text = ReadAll(journal);
  fclose(journal);
  EXPECT_EQ(4u, Occurrences(text, "only a transformation matrix (124) can place an entity.  Placement ignored."))
      << text;
  EXPECT_NE(std::string::npos,
            text.find("Entity (DE 3) names entity (DE 1) of type 120 as its transformation")) << text;
}

TEST(IgesReferences, AnEntityMetAgainWhileItIsReadFails) {
  // No placement can lead back to a reader now; a reference that does is
  // refused all the same, without a record.
  const std::string bytes = DataFileBytes("self_placed_surfaces.igs");
  IgesReader r(bytes);
  ASSERT_EQ(0, r.rc);
  AF_IGES_DE *de = &r.r.DE_table[0];
  de->read_state = AF_IGES_READING;
  MessageCapture cap;
  void *rec = &r;
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, de, &rec));
  EXPECT_EQ(nullptr, rec);
  EXPECT_EQ(nullptr, de->pEntity);
  EXPECT_TRUE(cap.Has("AF_IGESR_GetEntity: entity (DE 1) refers back to itself")) << cap.All();
}

namespace {

/* A file where count points name a large composite curve (failing at its
 * last member) as their placement, count points name a failing matrix, and
 * count surfaces of revolution name one failing axis line. */
std::string SharedFailures(int count) {
  IgesBuilder b;
  std::string members = "3000";
  for (int i = 0; i < 2999; i++) members += ",3";
  b.Add(EntityOf(102, members + ",4;"));                      // 1: bad last member
  b.Add(EntityOf(110, "0,0,0,1,0,0;"));                        // 3
  b.Add(EntityOf(124, "1,0,0,0,0,1,0,0,0,0,1,x;"));            // 5: bad last value
  b.Add(EntityOf(110, "0,0,0,0,0,q;"));                        // 7: bad last value
  for (int i = 0; i < count; i++) {
    b.Add(EntityOf(116, "1,2,3;", 0, 1));
    b.Add(EntityOf(116, "4,5,6;", 0, 5));
    b.Add(EntityOf(120, "7,3,0,1;"));
  }
  return b.Text();
}

}  // namespace

TEST(IgesReferences, AFailedEntityIsParsedOncePerFile) {
  for (int count : {100, 2000}) {
    FILE *journal = tmpfile();
    ASSERT_NE(nullptr, journal);
    IgesReader r(SharedFailures(count), journal);
    ASSERT_EQ(0, r.rc) << count;
    ASSERT_EQ(4 + 3 * count, r.r.DE_count);
    MessageCapture cap;
    for (int pass = 0; pass < 2; pass++)
      for (int i = 0; i < r.r.DE_count; i++) {
        AF_IGES_DE *de = &r.r.DE_table[i];
        void *rec = nullptr;
        const int rc = AF_IGESR_GetEntity(&r.r, de, &rec);
        if (de->type == 116) {
          EXPECT_EQ(0, rc);
          ASSERT_NE(nullptr, rec);
          EXPECT_TRUE(IsIdentity(*static_cast<AF_XFORM *>(rec)));
        } else if (de->type == 120) {
          EXPECT_EQ(AF_UNEXPECTED_VALUE, rc);  // the axis line's failure
        }
      }
    const std::map<int, int> failed = FailedParses(cap);
    EXPECT_EQ(1, failed.at(1)) << count;
    EXPECT_EQ(1, failed.at(5)) << count;
    EXPECT_EQ(1, failed.at(7)) << count;
    EXPECT_EQ((size_t)(3 + count), failed.size()) << count;
    for (const auto &f : failed) EXPECT_EQ(1, f.second) << "DE " << f.first;
    const std::string text = ReadAll(journal);
    fclose(journal);
    EXPECT_EQ((size_t)count, Occurrences(text, "Placement ignored.")) << count;
  }
}

TEST(IgesReferences, ParametersEndAtTheEntrysLastRecord) {
  // The copious data list stops short of its nine values at the end of its
  // record; the next record, a line's, is not its continuation.
  IgesBuilder b;
  b.Add(EntityOf(106, "2,3,0,0,0,", 1));
  b.Add(EntityOf(110, "1,2,3,4,5,6;"));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  void *rec;
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
  EXPECT_EQ(nullptr, rec);
  EXPECT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[1], &rec));
  // A list that continues on the entry's own next record reads.
  IgesBuilder c;
  std::string params = "2,30";
  for (int i = 0; i < 90; i++) params += "," + std::to_string(i);
  c.Add(EntityOf(106, params + ";", 1));
  c.Add(EntityOf(110, "1,2,3,4,5,6;"));
  IgesReader q(c.Text());
  ASSERT_EQ(0, q.rc);
  ASSERT_EQ(0, AF_IGESR_GetEntity(&q.r, &q.r.DE_table[0], &rec));
  EXPECT_EQ(30, static_cast<const AF_IGES_ENTITY_106 *>(rec)->count);
  EXPECT_EQ(89.0, static_cast<const AF_IGES_ENTITY_106 *>(rec)->points[89]);
}
