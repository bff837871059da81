// Malformed IGES files, read completely (sections, then every entity): each
// breach ends in the reader's code or a clean failure of that entity, never
// a crash, hang or unbounded allocation (the sanitizers watch).
#include <gtest/gtest.h>

#include "af_test_util.h"
#include "iges_test_util.h"

namespace {

IgesEntity Entity(int type, const std::string &params, int xform = 0) {
  return EntityOf(type, params, 0, xform);
}

/* Begin's code, and the code of the first entity that failed (0 if none). */
void ReadAllOf(const std::string &bytes, int *begin_rc, int *entity_rc) {
  IgesReader r(bytes);
  *begin_rc = r.rc;
  *entity_rc = 0;
  // Entities are read only if Begin succeeded; otherwise entity_rc stays 0, as the cases cut in
  // the start section or directory expect. A failure does not stop the loop: later entities are
  // still read, but the first code is kept.
  for (int i = 0; r.rc == 0 && i < r.r.DE_count; i++) {
    void *rec;
    const int rc = AF_IGESR_GetEntity(&r.r, &r.r.DE_table[i], &rec);
    if (rc < 0 && *entity_rc == 0) *entity_rc = rc;
    if (rc < 0) {
      // A failed entity must not leave a half-built record in the table.
      EXPECT_EQ(nullptr, r.r.DE_table[i].pEntity);
    }
  }
}

std::string Text(const IgesBuilder &b) { return b.Text(); }

}  // namespace

TEST(IgesMalformed, EveryBreachFailsCleanly) {
  const std::string good = [] {
    IgesBuilder b;
    // Parameter data over two records, so that a cut can fall inside them.
    b.Add(Entity(126, "1,1,0,0,1,0,0.000000,0.000000,1.000000,1.000000,1.000000,1.000000,"
                      "0.000000,0.000000,0.000000,1.000000,1.000000,1.000000,0.000000,1.000000;"));
    return b.Text();
  }();
  // The directory and parameter cuts fall inside a record: its section letter and number start at
  // offset 72, so the found position minus 40 keeps 32 characters of it. Begin still succeeds with
  // cut parameter data; the failure shows when the entity is fetched.
  struct Case {
    const char *name;
    std::string bytes;
    int begin_rc, entity_rc;
  } cases[] = {
      {"truncated in the start section", good.substr(0, 430), AF_UNABLE_TO_READ, 0},
      {"truncated in the directory", good.substr(0, good.find("D      2") - 40), AF_UNABLE_TO_READ, 0},
      {"truncated in the parameter data", good.substr(0, good.find("P      2") - 40), 0,
       AF_UNABLE_TO_READ},
      {"huge order", [] {
         IgesBuilder b;
         b.Add(Entity(126, "1000000,1000000,0,0,1,0,0,0,1,1;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"order above the cap", [] {
         IgesBuilder b;
         // Degree 65 means order 66; the upper index 70 gives 71 control points, enough for that
         // order.
         b.Add(Entity(126, "70,65,0,0,1,0,0;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"negative count", [] {
         IgesBuilder b;
         b.Add(Entity(102, "-3,1;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"count far beyond the file", [] {
         IgesBuilder b;
         b.Add(Entity(504, "2000000000,1,1,1,1,1;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"negative member pointer", [] {
         IgesBuilder b;
         b.Add(Entity(102, "1,-1;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"member pointer past the directory", [] {
         IgesBuilder b;
         b.Add(Entity(102, "1,99;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"parameter pointer past the P section", [] {
         IgesBuilder b;
         b.Add(Entity(110, "0,0,0,1,1,1;"));
         std::string t = b.Text();
         // The finished text is patched. The label sits at offset 72, so d - 72 is the start of
         // the record and + 8 its second 8-column field, the parameter pointer. The new text must
         // be 8 characters wide or the later columns shift.
         const size_t d = t.find("D      1");
         t.replace(d - 72 + 8, 8, "99999999");
         return t;
       }(), 0, AF_UNEXPECTED_VALUE},
      {"negative parameter pointer", [] {
         IgesBuilder b;
         b.Add(Entity(110, "0,0,0,1,1,1;"));
         std::string t = b.Text();
         const size_t d = t.find("D      1");
         t.replace(d - 72 + 8, 8, "      -5");
         return t;
       }(), 0, AF_ILLEGAL_INPUT},
      {"surface of revolution whose axis is itself", [] {
         IgesBuilder b;
         // The first entity has directory number 1, so axis and generatrix both point back at the
         // surface; following them unchecked would recurse without end.
         b.Add(Entity(120, "1,1,0,1;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"loop through its own edge list", [] {
         IgesBuilder b;
         // The third value, 1, points to the edge list and names the loop itself.
         b.Add(Entity(508, "1,0,1,1,1,0;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"overlong Hollerith in a colour name", [] {
         IgesBuilder b;
         b.Add(Entity(314, "1,2,3,900000H;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"subfigure name over 255 characters", [] {
         IgesBuilder b;
         b.Add(Entity(308, "0,300H" + std::string(300, 'n') + ",1,1;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
      {"control character in a string", [] {
         IgesBuilder b;
         b.Add(Entity(314, "1,2,3,2Ha\x01;"));
         return Text(b);
       }(), 0, AF_UNEXPECTED_VALUE},
  };
  for (const Case &c : cases) {
    int begin_rc, entity_rc;
    ReadAllOf(c.bytes, &begin_rc, &entity_rc);
    EXPECT_EQ(c.begin_rc, begin_rc) << c.name;
    EXPECT_EQ(c.entity_rc, entity_rc) << c.name;
  }
}

TEST(IgesMalformed, CyclicTransformationsAndDeepChainsEnd) {
  // Two transformations naming each other, and a chain of 200 through the
  // depth limit: every entity still reads (placements stop short).
  IgesBuilder b;
  b.Add(Entity(124, "1,0,0,1,0,1,0,0,0,0,1,0;", 3));
  b.Add(Entity(124, "1,0,0,0,0,1,0,1,0,0,1,0;", 1));
  // Counting from 0, entity k has directory number 2k + 1. The pair above takes 1 and 3, so chain
  // entry i is 2i + 5 and names the next one: 5 names 7, 7 names 9.
  for (int i = 0; i < 200; i++) b.Add(Entity(124, "1,0,0,1,0,1,0,0,0,0,1,0;", 2 * i + 7));
  // The last entry, 403, would name 405, which does not exist, so its pointer is cleared to end
  // the chain.
  b.entities.back().xform = 0;
  int begin_rc, entity_rc;
  ReadAllOf(b.Text(), &begin_rc, &entity_rc);
  EXPECT_EQ(0, begin_rc);
  EXPECT_EQ(0, entity_rc);
}
