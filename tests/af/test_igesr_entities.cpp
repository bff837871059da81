// Tests of AF_IGESR_GetEntity: locating and checking entities, dispatch by
// type, placements through transformation chains and the curve records.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "af_malloc_fail.h"
#include "af_test_util.h"
#include "iges_test_util.h"

namespace {

// xform is the directory pointer of the placement, or 0 for none. Entries are numbered 1, 3, 5 and
// so on in the order they are added, so entry DE sits at DE_table[(DE - 1) / 2].
IgesEntity Entity(int type, const std::string &params, int xform = 0) {
  return EntityOf(type, params, 0, xform);
}

// Writes a 3 by 4 matrix row by row, with the shift as the last value of each row. The format %g
// keeps six significant digits, so use short numbers where a test compares exactly.
IgesEntity Translation(double x, double y, double z, int xform = 0) {
  char p[128];
  snprintf(p, sizeof p, "1,0,0,%g,0,1,0,%g,0,0,1,%g;", x, y, z);
  return Entity(124, p, xform);
}

}  // namespace

TEST(IgesEntity, TypesOutsideTheReaderAreRefused) {
  struct Case {
    int type;
    int rc;
  } cases[] = {
      {0, AF_UNEXPECTED_VALUE}, {101, AF_NOT_SUPPORTED}, {999, AF_NOT_SUPPORTED},
      {50, AF_ILLEGAL_INPUT},   {1002, AF_ILLEGAL_INPUT},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    b.Add(Entity(c.type, "1.0,2.0;"));
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc) << c.type;
    MessageCapture cap;
    // Starts as a non-null pointer, so the null check below proves that the failing call cleared
    // it.
    void *rec = &r;
    EXPECT_EQ(c.rc, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec)) << c.type;
    EXPECT_EQ(nullptr, rec) << c.type;
    EXPECT_EQ(nullptr, r.r.DE_table[0].pEntity) << c.type;
    char report[200];
    snprintf(report, sizeof report,
             "AF_IGESR_GetEntity:\n     type = %d  DE ptr = 1  rc = %s  Failed to read entity.\n",
             c.type, AF_ReturnCodeName(c.rc));
    EXPECT_TRUE(cap.Has(report)) << cap.All();
  }
}

// The directory stays correct while the first parameter record is rewritten to contradict it,
// either in its type or in the entry it names. Separate codes, -1 and -2, tell the two apart.
TEST(IgesEntity, ParameterDataMustBelongToTheEntry) {
  struct Case {
    const char *name;
    int p_type;          // entity type written in the P data
    const char *p_ptr;   // DE pointer written in columns 66-72
    int rc;
    const char *report;
  } cases[] = {
      {"other type", 116, "      1", -1, "AF_IGESR_GetEntity: P section entity type != DE entity type"},
      {"other entry", 110, "      3", -2, "AF_IGESR_GetEntity: P section DE pointer != DE sequence number"},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    b.Add(Entity(110, "0,0,0,1,1,1;"));
    b.Add(Entity(110, "0,0,0,1,1,1;"));
    std::vector<std::string> recs = b.Records();
    // Index 72 is column 73, which holds the section letter, so the search stops at the first
    // parameter record.
    size_t p = 0;
    while (recs[p][72] != 'P') p++;
    std::string data = std::to_string(c.p_type) + ",0,0,0,1,1,1;";
    // The data fills columns 1 to 64, the added space is column 65, and the seven characters of
    // p_ptr end in column 72. Without the padding the pointer would land in the wrong columns.
    data.resize(64, ' ');
    recs[p] = IgesRecord(data + " " + c.p_ptr, 'P', 1);
    std::string text;
    for (const std::string &s : recs) text += s + "\n";
    IgesReader r(text);
    ASSERT_EQ(0, r.rc) << c.name;
    MessageCapture cap;
    void *rec;
    EXPECT_EQ(c.rc, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec)) << c.name;
    EXPECT_EQ(nullptr, r.r.DE_table[0].pEntity) << c.name;
    EXPECT_TRUE(cap.Has(c.report)) << c.name;
  }
}

TEST(IgesEntity, PointerBeyondTheParameterSection) {
  IgesBuilder b;
  b.Add(Entity(110, "0,0,0,1,1,1;"));
  std::vector<std::string> recs = b.Records();
  size_t d = 0;
  while (recs[d][72] != 'D') d++;
  // Overwrites columns 9 to 16, the second field of the directory record, which points to the
  // parameter data. Opening the file still succeeds, and the bad pointer is found when the entity
  // is asked for.
  recs[d].replace(8, 8, "  999999");
  std::string text;
  for (const std::string &s : recs) text += s + "\n";
  IgesReader r(text);
  ASSERT_EQ(0, r.rc);
  void *rec;
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
}

// The line names matrix 3, which names matrix 5, so the shifts (10, 0, 0) and (0, 20, 0) add up to
// (10, 20, 0). The record keeps the end points untransformed and holds the combined placement
// beside them in xform.
TEST(IgesEntity, PlacementsComposeAlongTheChain) {
  IgesBuilder b;
  const int line = b.Add(Entity(110, "1,2,3,4,5,6;", 3));
  b.Add(Translation(10, 0, 0, 5));  // 3: names the next one
  b.Add(Translation(0, 20, 0));     // 5
  const int self = b.Add(Translation(1, 1, 1, 7));  // 7: names itself
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  AF_IGES_DE *de;
  ASSERT_EQ(0, AF_IGESR_GetDE(&r.r, line, &de));
  void *rec;
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, de, &rec));
  const AF_IGES_ENTITY_110 *l = static_cast<const AF_IGES_ENTITY_110 *>(rec);
  EXPECT_EQ(1.0, l->start[0]);  // as written
  EXPECT_EQ(6.0, l->end[2]);
  const double p[3] = {0, 0, 0};
  double q[3];
  AF_Xform3DPoint(l->xform, p, q);
  EXPECT_EQ(10.0, q[0]);
  EXPECT_EQ(20.0, q[1]);
  EXPECT_EQ(0.0, q[2]);
  // A second read returns the same record.
  void *again;
  EXPECT_EQ(0, AF_IGESR_GetEntity(&r.r, de, &again));
  // The record stays attached to its directory entry and the same pointer is handed out again, so
  // callers must not free it.
  EXPECT_EQ(rec, again);
  ASSERT_EQ(0, AF_IGESR_GetDE(&r.r, self, &de));
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, de, &rec));
  const AF_IGES_ENTITY_124 *m = static_cast<const AF_IGES_ENTITY_124 *>(rec);
  EXPECT_EQ(1.0, m->matrix[2][3]);
  // Naming itself ends at once: its placement is its own matrix, once.
  EXPECT_EQ(1.0, m->xform[2][3]);
  EXPECT_EQ(1.0, m->xform[2][2]);
}

TEST(IgesEntity, LongAndCyclicChainsEndCleanly) {
  IgesBuilder b;
  const int n = 60;
  b.Add(Entity(110, "0,0,0,1,1,1;", 3));
  // Matrix i sits at entry 2i + 3 and names 2i + 5, the next one. The first is entry 3 and names
  // 5; the last, i = 59, is entry 121 and names nothing.
  for (int i = 0; i < n; i++) b.Add(Translation(1, 0, 0, i + 1 < n ? 2 * i + 5 : 0));
  const int a = b.Add(Entity(116, "1,2,3;", 0));
  // Two points whose placements name each other.
  b.entities.back().xform = a + 2;
  b.Add(Entity(116, "4,5,6;", a));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  void *rec;
  EXPECT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
  ASSERT_NE(nullptr, rec);
  // The chain is cut at the depth limit: fewer than n translations apply.
  const AF_IGES_ENTITY_110 *l = static_cast<const AF_IGES_ENTITY_110 *>(rec);
  // Each matrix shifts x by 1, so this value counts how many were applied. Reaching the limit is
  // not an error: the read above still gives 0.
  EXPECT_GT(l->xform[0][3], 0.0);
  EXPECT_LT(l->xform[0][3], n);
  AF_IGES_DE *de;
  ASSERT_EQ(0, AF_IGESR_GetDE(&r.r, a, &de));
  EXPECT_EQ(0, AF_IGESR_GetEntity(&r.r, de, &rec));
}

// Of the members 5, 5, 5, 7 the reader keeps 5 and 7, and reports the two it dropped in the
// journal while the call still succeeds. A bad member pointer or an empty list fails the whole
// curve.
TEST(IgesEntity, CompositeCurveDropsRepeatedMembers) {
  IgesBuilder b;
  b.Add(Entity(102, "4,5,5,5,7;"));
  b.Add(Entity(110, "0,0,0,1,0,0;"));
  b.Add(Entity(110, "1,0,0,2,0,0;"));
  b.Add(Entity(110, "2,0,0,3,0,0;"));
  b.Add(Entity(102, "2,3,4;"));  // 9: an even pointer
  b.Add(Entity(102, "0;"));      // 11: no members
  FILE *journal = tmpfile();
  {
    // The reader lives in an inner block so that it is finished with the journal before the file
    // is read back and closed.
    IgesReader r(b.Text(), journal);
    ASSERT_EQ(0, r.rc);
    void *rec;
    ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
    const AF_IGES_ENTITY_102 *c = static_cast<const AF_IGES_ENTITY_102 *>(rec);
    ASSERT_EQ(2, c->count);
    EXPECT_EQ(5, c->curves[0]);
    EXPECT_EQ(7, c->curves[1]);
    EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[4], &rec));
    EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[5], &rec));
  }
  const std::string j = ReadAll(journal);
  fclose(journal);
  EXPECT_NE(std::string::npos,
            j.find(": Composite curve (DE 1) had 2 duplicate subcurves.  Duplicates removed.\n"))
      << j;
  EXPECT_EQ("ERROR line", j.substr(0, 10));
}

TEST(IgesEntity, LongCompositeCurveKeepsTheFirstOfEachMember) {
  // 200 members cycling through 0..39 backwards, then 3, 5 and 7 again: the
  // first occurrences stay in file order, as for short lists.
  IgesBuilder b;
  std::string members = "203";
  std::vector<int> want;
  for (int i = 0; i < 200; i++) {
    // Entry 1 is the composite curve and the 40 lines are entries 3 to 81. i = 0 gives 81, i = 39
    // gives 3, and i = 40 starts again at 81.
    const int p = 2 * (39 - i % 40) + 3;
    members += "," + std::to_string(p);
    // The first 40 members are the distinct ones, in falling order. A list left in sorted order
    // would come out rising and fail the comparison at the end.
    if (i < 40) want.push_back(p);
  }
  members += ",3,5,7;";
  b.Add(Entity(102, members));
  for (int i = 0; i < 40; i++) b.Add(Entity(110, "0,0,0,1,0,0;"));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  void *rec;
  {
    // Out of memory while sorting: no record, and a later call tries again.
    MessageCapture cap;
    MallocFailure fail(1);
    EXPECT_EQ(AF_OUT_OF_MEMORY, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
    EXPECT_TRUE(fail.fired());
    EXPECT_EQ(nullptr, r.r.DE_table[0].pEntity);
  }
  // The simulated failure ended with its block. Running out of memory must not mark the entry as
  // failed for good, as bad parameter data does, so this call parses it again and succeeds.
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
  const AF_IGES_ENTITY_102 *c = static_cast<const AF_IGES_ENTITY_102 *>(rec);
  ASSERT_EQ(40, c->count);
  EXPECT_EQ(want, std::vector<int>(c->curves, c->curves + c->count));
}

TEST(IgesEntity, CurveRecordsKeepTheFileValues) {
  IgesBuilder b;
  // The z value comes first, then centre (1, 2), start (3, 2) and end (1, 4).
  b.Add(Entity(100, "0.5,1,2,3,2,1,4;"));
  b.Add(Entity(104, "1,0,1,0,0,-1,2.5,1,0,0,1;"));
  b.Add(Entity(116, "7,8;"));  // z defaults, the list ends early
  b.Add(Entity(123, "7,8;"));  // no defaults
  b.Add(Entity(124, "2,0,0,5;"));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  void *rec;
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
  const AF_IGES_ENTITY_100 *arc = static_cast<const AF_IGES_ENTITY_100 *>(rec);
  EXPECT_EQ(0.5, arc->z);
  EXPECT_EQ(1.0, arc->center[0]);
  EXPECT_EQ(3.0, arc->start[0]);
  EXPECT_EQ(4.0, arc->end[1]);
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[1], &rec));
  const AF_IGES_ENTITY_104 *conic = static_cast<const AF_IGES_ENTITY_104 *>(rec);
  EXPECT_EQ(-1.0, conic->coefficients[5]);
  EXPECT_EQ(2.5, conic->z);
  EXPECT_EQ(1.0, conic->start[0]);
  EXPECT_EQ(1.0, conic->end[1]);
  // The code 1 comes with a usable record whose missing values were filled in. The point gets z =
  // 0 from its default.
  EXPECT_EQ(1, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[2], &rec));
  ASSERT_NE(nullptr, rec);
  EXPECT_EQ(0.0, static_cast<const AF_IGES_ENTITY_116 *>(rec)->point[2]);
  // The same short list fails here, because this type has no default for the missing value.
  EXPECT_EQ(AF_UNEXPECTED_VALUE, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[3], &rec));
  EXPECT_EQ(nullptr, rec);
  // The matrix data ends after its first row, and the remaining entries keep the values of the
  // identity.
  EXPECT_EQ(1, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[4], &rec));
  const AF_IGES_ENTITY_124 *m = static_cast<const AF_IGES_ENTITY_124 *>(rec);
  EXPECT_EQ(2.0, m->matrix[0][0]);
  EXPECT_EQ(5.0, m->matrix[0][3]);
  EXPECT_EQ(1.0, m->matrix[1][1]);  // the identity's entry stays
}

TEST(IgesEntity, OffsetCurveChecks) {
  // By position the values are the base curve, the offset flag, the function pointer, one value
  // not checked here, the taper flag, d1, three more values, the normal vector, and the two ends
  // of the parameter range. The file has just entries 1 and 3, so function pointer 9 names
  // nothing.
  struct Case {
    const char *params;
    int rc;
  } cases[] = {
      {"3,1,0,0,0,1.5,0,0,0,0,0,2,0,1;", 0},
      {"3,2,0,0,1,1.5,0,2,0,0,0,2,0,1;", 0},
      {"3,4,0,0,0,1.5,0,0,0,0,0,2,0,1;", AF_UNEXPECTED_VALUE},   // flag 4
      {"4,1,0,0,0,1.5,0,0,0,0,0,2,0,1;", AF_UNEXPECTED_VALUE},   // even base pointer
      {"3,3,9,1,1,1.5,0,0,0,0,0,2,0,1;", AF_UNEXPECTED_VALUE},   // function pointer beyond
      {"3,2,0,0,3,1.5,0,0,0,0,0,2,0,1;", AF_UNEXPECTED_VALUE},   // taper 3
      {"3,1,0,0,0,1.5,0,0,0,0,0,0,0,1;", AF_UNEXPECTED_VALUE},   // zero normal
      {"3,1,0,0,0,1.5,0,0,0,0,0,2,1,1;", AF_UNEXPECTED_VALUE},   // TT1 = TT2
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    b.Add(Entity(130, c.params));
    b.Add(Entity(110, "0,0,0,1,0,0;"));
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc);
    void *rec;
    EXPECT_EQ(c.rc, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec)) << c.params;
    if (c.rc == 0) {
      const AF_IGES_ENTITY_130 *o = static_cast<const AF_IGES_ENTITY_130 *>(rec);
      // The file gives the normal as (0, 0, 2) and the record holds it scaled to unit length. This
      // is why a zero normal has to be refused.
      EXPECT_EQ(1.0, o->normal[2]);
      EXPECT_EQ(1.5, o->d1);
      EXPECT_EQ(1.0, o->tt2);
    }
  }
}

TEST(IgesEntity, CopiousDataPointsAndPolylines) {
  struct Case {
    const char *name;
    int form;
    const char *params;
    int rc;
    // Form 63 adds a closing point, so three points give 4. One repeated point is dropped, 0, 1,
    // 1, 2 giving 3, but of three equal points in a row two stay, 0, 1, 1, 1, 2 giving 4. An end
    // 1e-20 away from the start is moved onto it.
    int count;            // points or polyline cvs
    int closed_exactly;   // last cv equals the first
  } cases[] = {
      {"closed form 63 of three points", 63, "1,3,0,0,0,1,0,1,1;", 0, 4, 1},
      {"form 12 ending at its start", 12, "2,3,0,0,0,1,0,0,1e-20,0,0;", 0, 3, 1},
      {"repeated point removed", 12, "2,4,0,0,0,1,0,0,1,0,0,2,0,0;", 0, 3, 0},
      {"three in a row keep one repeat", 12, "2,5,0,0,0,1,0,0,1,0,0,1,0,0,2,0,0;", 0, 4, 0},
      {"point list with vectors", 3, "3,2,1,2,3,0,0,1,4,5,6,0,1,0;", 0, 2, 0},
      {"common z", 1, "1,2,7,1,2,3,4;", 0, 2, 0},
      {"form 4", 4, "1,2,7,1,2,3,4;", AF_NOT_SUPPORTED, 0, 0},
      {"interpretation flag 4", 1, "4,2,7,1,2,3,4;", AF_UNEXPECTED_VALUE, 0, 0},
      {"count beyond the data", 12, "2,999999,0,0,0;", AF_UNEXPECTED_VALUE, 0, 0},
      {"single-point polyline", 11, "2,1,0,0,0;", AF_UNEXPECTED_VALUE, 0, 0},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    IgesEntity e = Entity(106, c.params);
    // Entity always passes form 0, so the form is set before the entry is added.
    e.form = c.form;
    b.Add(e);
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc);
    void *rec;
    EXPECT_EQ(c.rc, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec)) << c.name;
    if (c.rc) continue;
    ASSERT_NE(nullptr, rec) << c.name;
    const AF_IGES_ENTITY_106 *d = static_cast<const AF_IGES_ENTITY_106 *>(rec);
    // Forms below 10 give a plain point list and no polyline. Points are stored as x, y, z triples
    // even when the file holds pairs: with common z 7, points[5] is the z of the second point.
    // Vectors go to their own array, so vectors[4] is the y of the second one.
    if (c.form < 10) {
      EXPECT_EQ(c.count, d->count) << c.name;
      EXPECT_EQ(nullptr, d->polyline);
      if (c.form == 1) {
        EXPECT_EQ(7.0, d->points[5]);
      }
      if (c.form == 3) {
        ASSERT_NE(nullptr, d->vectors);
        EXPECT_EQ(1.0, d->vectors[4]);
      }
      continue;
    }
    const AF_NURB *n = d->polyline;
    ASSERT_NE(nullptr, n) << c.name;
    EXPECT_EQ(2, n->order);
    EXPECT_EQ(c.count, n->cv_count) << c.name;
    // The polylines are not rational, so control points lie dim values apart.
    const double *last = n->cv + (size_t)(n->cv_count - 1) * n->dim;
    if (c.closed_exactly) {
      // Compares exactly, because a closed curve has to repeat its first point bit for bit and not
      // merely come near it.
      for (int k = 0; k < n->dim; k++) EXPECT_EQ(n->cv[k], last[k]) << c.name;
    }
    // An order 2 curve has as many knots as control points, which bounds this loop. The knots must
    // rise strictly even where a repeated point was kept.
    for (int i = 0; i + 1 < n->cv_count; i++) EXPECT_LT(n->knot[i], n->knot[i + 1]) << c.name;
    if (c.form == 63) {
      // The knots count segments. Chord lengths would give 1 + 1 + 1.414 here instead of 3.
      EXPECT_EQ(3.0, n->knot[3]);
    }
  }
}

TEST(IgesEntity, ParametricSplineSegments) {
  // Two cubic segments on breakpoints 0, 1, 3 with a corner at the joint:
  // x = t on [0, 1], then x = 1 - (t - 1) / 2 ... written in local powers.
  // Segment 1: x = s, y = s^2, z = 0; segment 2 (h = 2): x = 1 + 2 s_local
  // ... the coefficients are of (t - T), not scaled.
  const std::string params =
      "3,1,3,2,0,1,3,"
      "0,1,0,0, 0,0,1,0, 0,0,0,0,"
      "1,0,0.25,0, 1,-1,0,0.125, 0,0,0,0,"
      "2,0,0,0, 0,0,0,0, 0,0,0,0;";
  // In the third block, x = 2 and y = 0 are the values at the last breakpoint. They agree with the
  // second segment at s = 2: 1 + 0.25 * 4 = 2 and 1 - 2 + 0.125 * 8 = 0.
  IgesBuilder b;
  b.Add(Entity(112, params));
  IgesReader r(b.Text());
  ASSERT_EQ(0, r.rc);
  void *rec;
  ASSERT_EQ(0, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec));
  const AF_NURB *n = static_cast<const AF_IGES_ENTITY_126 *>(rec)->nurb;
  EXPECT_EQ(4, n->order);
  // At t = 1 the slope jumps from (1, 2) to (0, -1), so the joint cannot be smoothed. Two cubic
  // pieces sharing one point need 2 * 3 + 1 = 7 control points, and 7 + 4 - 2 = 9 knots.
  EXPECT_EQ(7, n->cv_count);  // the corner keeps the triple knot
  const double knots[9] = {0, 0, 0, 1, 1, 1, 3, 3, 3};
  for (int i = 0; i < 9; i++) EXPECT_EQ(knots[i], n->knot[i]) << i;
  for (double t : {0.0, 0.3, 0.9, 1.0, 1.5, 2.2, 3.0}) {
    double P[3];
    AF_EvNurbPoint(n, 0, t, P);
    // The local parameter starts from 0 at each breakpoint. Both pieces give (1, 1) at t = 1, so
    // it does not matter which one covers the joint.
    const double s = t <= 1.0 ? t : t - 1.0;
    const double x = t <= 1.0 ? s : 1.0 + 0.25 * s * s;
    const double y = t <= 1.0 ? s * s : 1.0 - s + 0.125 * s * s * s;
    EXPECT_NEAR(x, P[0], 1e-12) << t;
    EXPECT_NEAR(y, P[1], 1e-12) << t;
    EXPECT_NEAR(0.0, P[2], 1e-12) << t;
  }
}

// The first two values are the last control point index and the degree, so 3,1 means four control
// points of order 2. Then come four flags, the knots, the weights, the points and the parameter
// range. Equal weights cancel out and give a non-rational curve; a single different one makes it
// rational, with each point stored multiplied by its weight.
TEST(IgesEntity, RationalCurvesWeightsRangesAndDimension) {
  struct Case {
    const char *name;
    const char *params;
    int use;  // entity use digit
    int rc, is_rat, dim;
    double t0, t1;
  } cases[] = {
      {"common weight 2", "3,1,0,0,0,0,0,0,0.3,0.6,1,1,2,2,2,2,1,2,3,4,5,6,7,8,0,10,11,12,0,1;", 0, 0, 0, 3, 0, 1},
      {"one weight differs", "3,1,0,0,0,0,0,0,0.3,0.6,1,1,2,2,1,2,1,2,3,4,5,6,7,8,0,10,11,12,0,1;", 0, 0, 1, 3, 0, 1},
      {"range inside", "2,2,0,0,1,0,0,0,0,1,1,1,1,1,1,0,0,0,1,1,0,2,0,0,0.25,0.75;", 0, 0, 0, 3, 0.25, 0.75},
      {"parameter space", "1,1,0,0,1,0,0,0,1,1,1,1,0,0,9,1,1,9,0,1;", 5, 0, 0, 2, 0, 1},
      {"order above the cap", "99,99,0,0,1,0,0;", 0, AF_UNEXPECTED_VALUE, 0, 0, 0, 0},
      {"fewer cvs than the order", "1,2,0,0,1,0,0,0,0,1,1,1;", 0, AF_UNEXPECTED_VALUE, 0, 0, 0, 0},
      {"knots cut short", "3,1,0,0,1,0,0,0,0;", 0, AF_UNEXPECTED_VALUE, 0, 0, 0, 0},
      {"empty domain", "1,1,0,0,1,0,0,0,0,0,1,1,0,0,0,1,1,1,0,0;", 0, AF_UNEXPECTED_VALUE, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    IgesBuilder b;
    IgesEntity e = Entity(126, c.params);
    // Use digit 5 marks a curve in the parameter space of a surface, which is read with two
    // coordinates. It has to be set before the entry is added.
    e.status[2] = c.use;
    b.Add(e);
    IgesReader r(b.Text());
    ASSERT_EQ(0, r.rc);
    void *rec;
    EXPECT_EQ(c.rc, AF_IGESR_GetEntity(&r.r, &r.r.DE_table[0], &rec)) << c.name;
    if (c.rc) {
      EXPECT_EQ(nullptr, r.r.DE_table[0].pEntity) << c.name;
      continue;
    }
    ASSERT_NE(nullptr, rec) << c.name;
    const AF_NURB *n = static_cast<const AF_IGES_ENTITY_126 *>(rec)->nurb;
    EXPECT_EQ(c.is_rat, n->is_rat) << c.name;
    EXPECT_EQ(c.dim, n->dim) << c.name;
    double t0, t1;
    AF_GetNurbDomain(n, &t0, &t1);
    EXPECT_EQ(c.t0, t0) << c.name;
    EXPECT_EQ(c.t1, t1) << c.name;
    if (!strcmp(c.name, "common weight 2")) {
      EXPECT_EQ(4.0, n->cv[3]);  // as written, not multiplied
      EXPECT_EQ(12.0, n->cv[11]);
    }
    if (!strcmp(c.name, "one weight differs")) {
      EXPECT_EQ(8.0, n->cv[4]);  // second cv (4, 5, 6) times its weight 2
      EXPECT_EQ(2.0, n->cv[7]);
    }
    // The points are (0, 0, 9) and (1, 1, 9). In two dimensions cv[2] is the x of the second
    // point, 1, where a kept z would show 9.
    if (c.dim == 2) {
      EXPECT_EQ(1.0, n->cv[2]);  // z of the file dropped
    }
    // The range 0.25 to 0.75 narrows the domain without changing the shape or the speed, so t =
    // 0.5 still gives the middle of the full curve.
    if (c.t0 == 0.25) {
      double P[3];
      AF_EvNurbPoint(n, 0, 0.5, P);
      EXPECT_NEAR(1.0, P[0], 1e-12);  // quadratic (0,0) (1,1) (2,0) at 0.5
      EXPECT_NEAR(0.5, P[1], 1e-12);
    }
  }
}

TEST(IgesEntity, EveryTypeOfTheSampleFileReads) {
  const std::string path = std::string(ZT_TEST_DATA_DIR) + "/entity_types.igs";
  FILE *f = fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f) << path;
  AF_IGESR_FILE r;
  // The reader struct is plain C data and has no constructor, so it is cleared before the file
  // handle is set and reading begins.
  memset(&r, 0, sizeof r);
  r.pFile = f;
  ASSERT_EQ(0, AF_IGESR_Begin(&r));
  EXPECT_EQ(45, r.DE_count);
  std::vector<int> types;
  for (int i = 0; i < r.DE_count; i++) {
    void *rec;
    EXPECT_EQ(0, AF_IGESR_GetEntity(&r, &r.DE_table[i], &rec)) << "type " << r.DE_table[i].type;
    EXPECT_NE(nullptr, rec);
    types.push_back(r.DE_table[i].type);
  }
  // The placement of the line comes from its translation.
  EXPECT_EQ(5.0, (*static_cast<AF_XFORM *>(r.DE_table[4].pEntity))[0][3]);
  // Ends the reader and clears its table, so records must be examined before this call. The file
  // handle remains the caller's to close.
  EXPECT_EQ(0, AF_IGESR_End(&r));
  EXPECT_EQ(nullptr, r.DE_table);
  fclose(f);
  std::sort(types.begin(), types.end());
  // Sorting brings equal types together, and unique returns the end only when there are none. The
  // sample file therefore holds one entity of each type, and an added entry must bring a new type
  // and raise the count of 45.
  EXPECT_EQ(types.end(), std::unique(types.begin(), types.end()));
}
