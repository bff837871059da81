// Tests of the kernel surface class: the node grid a read surface gets, the
// check and compare tables, the stream (golden bytes, round trips, refused
// input), print, and the geometric slots (transforms, knots, domain).
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <string>

#include "af_malloc_fail.h"
#include "spline_fixtures.h"
#include "srf_fixtures.h"
#include "topo_fixtures.h"

namespace {

// Runs the surface class on small surfaces whose results can be worked out by hand. A SrfSpec
// describes degrees, knot runs and points; ReadSurface or SurfaceBytes turns it into a surface or
// its stream, so bad values can be planted in the input, while faults of the grid are made
// afterwards through the node links. Nodes hang together by uprev, unext, vprev and vnext, and
// columns of one knot run point to the same double, so writing through one node moves the whole
// run. Transform tests keep an untouched twin as reference. The visit function and iso mode
// outlive a test and are put back by the one that sets them.
AG_SNODE *At(AG_SURFACE *s, int i, int j) { return ag_snode_at(s, i, j); }

/* The bottom node of x's column. */
AG_SNODE *ColumnBottom(AG_SNODE *x) {
  while (x->vprev) x = x->vprev;
  return x;
}

/* A bicubic with two spans each way and a simple interior knot; its net is
 * a gently curved sheet with no coincident points. */
SrfSpec TwoSpanBicubic(int rat = 0) {
  // Two spans of degree 3 give 2 + 3 = 5 control points each way, and the knot runs 3, 1, 3 make
  // seven columns. Point (2, 1), for example, is (2, 1, 0.4 - 0.05 + 0.04) = (2, 1, 0.39).
  return GridSpec(3, 3, 3, {0, 1, 2}, {0, 0.5, 1}, [rat](int i, int j) {
    std::vector<double> p = {(double)i, (double)j, 0.1 * (i * i) - 0.05 * (j * j) + 0.02 * i * j};
    // The weights go through 1.0, 1.1 and 1.2 with i + j; equal weights would cancel out and hide
    // a mistake in handling them.
    if (rat) p.push_back(1.0 + 0.1 * ((i + j) % 3));
    return p;
  }, rat);
}

TEST(SurfaceClass, BicubicPatchHasItsGrid) {
  SrfPtr s = ReadSurface(CubicPatchSpec());
  ASSERT_TRUE(s);
  // 6 x 6 nodes: the corner is two steps left and down of node0.
  AG_SNODE *corner = s->node0->uprev->uprev->vprev->vprev;
  EXPECT_EQ(nullptr, corner->uprev);
  EXPECT_EQ(nullptr, corner->vprev);
  int cols = 0, rows = 0;
  for (AG_SNODE *x = corner; x; x = x->unext) cols++;
  for (AG_SNODE *x = corner; x; x = x->vnext) rows++;
  EXPECT_EQ(6, cols);
  EXPECT_EQ(6, rows);
  // With a single span each way, noden lies one step right and one step up from node0.
  EXPECT_EQ(s->noden, s->node0->unext->vnext);
  EXPECT_EQ(2, DistinctKnotsU(s.get()));
  EXPECT_EQ(2, DistinctKnotsV(s.get()));
  // Multiplicity 3 at each end: node0 shares its knot with the two to its left.
  EXPECT_EQ(corner->u, s->node0->u);
  EXPECT_EQ(s->noden->u, s->noden->unext->unext->u);
  EXPECT_EQ(0.0, *s->node0->u);
  EXPECT_EQ(1.0, *s->noden->v);
  EXPECT_EQ(0, ag_check(s.get()));
  int ku = -1, kv = -1;
  EXPECT_EQ(0, ag_nknots2(s.get(), &ku, &kv));
  // ag_nknots2 counts the spans between distinct knots, not the knots: 0 and 1 make one span.
  EXPECT_EQ(1, ku);
  EXPECT_EQ(1, kv);
  double d[4];
  ASSERT_EQ(0, ag_domain(s.get(), d));
  EXPECT_EQ(0.0, d[0]);
  // The domain comes as u start, v start, u end, v end, so d[3] is the end in v.
  EXPECT_EQ(1.0, d[3]);
}

TEST(SurfaceClass, KnotsAndSpansCountSharedRunsOnce) {
  // u knots 0,0,0 | 1,1 | 2 | 3,3,3: four spans, one empty.
  SrfSpec spec = GridSpec(3, 3, 1, {0, 3}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.01 * i * i};
  });
  // nu, uk and pts have to change together. The runs must add up to nu + 2 * mu - 1, here 3 + 2 +
  // 1 + 3 = 9 = 4 + 6 - 1, and a row needs nu + mu = 7 points.
  spec.nu = 4;
  spec.uk = {{3, 0.0}, {2, 1.0}, {1, 2.0}, {3, 3.0}};
  spec.pts.clear();
  // Points are stored row by row with u running fastest; degree 1 with one span in v makes two
  // rows.
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 7; i++) spec.pts.insert(spec.pts.end(), {(double)i, (double)j, 0.01 * i * i});
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  int ku = 0;
  ag_nknots2(s.get(), &ku, nullptr);
  EXPECT_EQ(3, ku);
  // Room for one value more than the three spans counted above.
  double uk[4];
  ag_knots2(s.get(), uk, nullptr);
  EXPECT_EQ(0.0, uk[0]);
  EXPECT_EQ(1.0, uk[1]);
  EXPECT_EQ(2.0, uk[2]);
  EXPECT_EQ(3.0, uk[3]);
}

TEST(SurfaceClass, DegreeOneHasNoKnotOnlyColumns) {
  SrfPtr s = ReadSurface(GridSpec(3, 1, 2, {0, 1, 2}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.1 * j * j + 0.05 * i};
  }));
  ASSERT_TRUE(s);
  // Left of node0 stand mu - 1 columns that carry a knot but no points: two for degree 3, none for
  // degree 1, so node0 is itself the left edge.
  EXPECT_EQ(nullptr, s->node0->uprev);
  EXPECT_EQ(0, ag_check(s.get()));
}

/* One fault made in a sound surface and undone after the check. */
struct CheckFault {
  const char *name;
  int expected;
  std::function<std::function<void()>(AG_SURFACE *)> make;  // returns the undo
};

TEST(SurfaceClass, CheckFindsEachFault) {
  const CheckFault faults[] = {
      {"stype 101 and no node0", 54,
       [](AG_SURFACE *s) {
         // Kept by value in the undo, as the surface has no node0 to offer while the fault stands.
         AG_SNODE *n0 = s->node0;
         s->stype = AG_POWER;
         s->node0 = nullptr;
         return std::function<void()>([s, n0] { s->stype = 0, s->node0 = n0; });
       }},
      {"knot run longer than mu", 29,
       [](AG_SURFACE *s) {
         // The column of the interior knot 1 takes the knot of node0's column.
         AG_SNODE *col = s->node0->unext;
         double *own = col->u;
         // The whole column changes, so its nodes still agree with one another and the run length
         // is what is wrong: 3 + 1 = 4 columns on one knot, with degree 3.
         for (AG_SNODE *x = ColumnBottom(col); x; x = x->vnext) x->u = s->node0->u;
         return std::function<void()>([s, col, own] {
           for (AG_SNODE *x = ColumnBottom(col); x; x = x->vnext) x->u = own;
         });
       }},
      {"Pw left of node0's column", 56,
       [](AG_SURFACE *s) {
         // This column has a knot but no control point, so any Pw in it is a fault. The final
         // check passes only once the undo has cleared the pointer.
         AG_SNODE *x = s->node0->uprev;
         x->Pw = (double *)ag_mem_zalloc(3 * sizeof(double));
         return std::function<void()>([x] { ag_mem_free(&x->Pw); });
       }},
      {"both pole flags", 60,
       [](AG_SURFACE *s) {
         s->poleu = 1, s->polev = 2;
         return std::function<void()>([s] { s->poleu = s->polev = 0; });
       }},
      {"degree 0", 5,
       [](AG_SURFACE *s) {
         s->mu = 0;
         return std::function<void()>([s] { s->mu = 3; });
       }},
      {"extra node on the left", 17,
       [](AG_SURFACE *s) {
         // Degree 2 allows 2 - 1 = 1 column left of node0, but the grid was built for degree 3 and
         // has two.
         s->mu = 2;
         return std::function<void()>([s] { s->mu = 3; });
       }},
  };
  for (const CheckFault &f : faults) {
    // A fresh surface for each fault, checked before and after, ties the code to that one fault
    // and shows that the undo left the grid sound.
    SrfPtr s = ReadSurface(TwoSpanBicubic());
    ASSERT_TRUE(s);
    ASSERT_EQ(0, ag_check(s.get()));
    std::function<void()> undo = f.make(s.get());
    EXPECT_EQ(f.expected, ag_check(s.get())) << f.name;
    undo();
    EXPECT_EQ(0, ag_check(s.get())) << f.name;
  }
}

TEST(SurfaceClass, CheckFindsCloseKnots) {
  SrfSpec spec = TwoSpanBicubic();
  // The knots become 0, 2e-11 and 2. They still increase, so the reader takes them, and it is left
  // to ag_check to call the gap too small.
  spec.uk[1].second = spec.uk[0].second + 1e-11 * 2.0;  // 1e-11 of the length 2
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  EXPECT_EQ(30, ag_check(s.get()));
  EXPECT_STREQ("30: ->u != ->unext->u but (->unext->u - *->u) <= knot tol.",
               ag_message(AG_ID_SURFACE, 30));
}

TEST(SurfaceClass, CheckFindsCoincidentInteriorPoints) {
  SrfSpec spec = TwoSpanBicubic();
  // P(1,1) onto P(0,1).
  const int w = 3, row = spec.nu + spec.mu;
  // Point (i, j) starts at (row * j + i) * w. With row = 5 and w = 3 the values at 18 to 20 are
  // overwritten by those at 15 to 17.
  for (int c = 0; c < w; c++) spec.pts[(size_t)(row * 1 + 1) * w + c] = spec.pts[(size_t)(row * 1) * w + c];
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  EXPECT_EQ(51, ag_check(s.get()));
}

TEST(SurfaceClass, CompareTable) {
  ObPtr a(ag_ob_new(AG_ID_SURFACE)), b(ag_ob_new(AG_ID_SURFACE));
  EXPECT_EQ(0, ag_compare(a.get(), b.get()));
  SrfPtr s = ReadSurface(TwoSpanBicubic()), t = ReadSurface(TwoSpanBicubic());
  EXPECT_EQ(501, ag_compare(a.get(), s.get()));
  EXPECT_EQ(0, ag_compare(s.get(), t.get()));
  // Boxes never make a difference.
  double lo[3] = {0, 0, 0}, hi[3] = {9, 9, 9};
  ag_box_set(s.get(), lo, hi);
  EXPECT_EQ(0, ag_compare(s.get(), t.get()));
  // One difference stands at a time: the height and the pole flag are each put back before the
  // next change, so every code belongs to a single cause.
  At(t.get(), 2, 1)->Pw[2] += 1e-3;
  EXPECT_EQ(518, ag_compare(s.get(), t.get()));
  EXPECT_STREQ("18: different control point values", ag_message(AG_ID_SURFACE, 518));
  At(t.get(), 2, 1)->Pw[2] -= 1e-3;
  t->polev = 1;
  EXPECT_EQ(513, ag_compare(s.get(), t.get()));
  t->polev = 0;
  *t->noden->u += 1e-3;
  // The three end columns share noden's knot, so one addition moved them all from 2 to 2.001; the
  // runs still match and just the value differs.
  EXPECT_EQ(519, ag_compare(s.get(), t.get()));
}

TEST(SurfaceStream, BytesMatchTheGoldenFile) {
  SrfSpec spec = CubicPatchSpec();
  spec.box = {0, 0, 0, 1, 1, 1};
  SrfPtr s = ReadSurface(spec);
  ASSERT_TRUE(s);
  bool ok = false;
  const Bytes bytes = StreamBytes(s.get(), &ok);
  ASSERT_TRUE(ok);
  const Bytes golden = DataFile("ag_surface_bicubic.ag");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(Hex(golden), Hex(bytes));
}

TEST(SurfaceStream, RoundTripsKeepKnotSharing) {
  // A polynomial, a rational and a two-dimensional surface. The last has unequal degrees, 2 and 1,
  // and domains 0 to 3 and 0 to 4, so mixing up u and v would show.
  for (const SrfSpec &spec : {TwoSpanBicubic(), TwoSpanBicubic(1),
                              GridSpec(2, 2, 1, {0, 1, 2, 3}, {0, 4}, [](int i, int j) {
                                return std::vector<double>{(double)i, j + 0.1 * i * i};
                              }, 0, 2)}) {
    SrfPtr s = ReadSurface(spec);
    ASSERT_TRUE(s);
    ObPtr back = ReadStream(StreamBytes(s.get()));
    ASSERT_TRUE(back);
    EXPECT_EQ(0, ag_compare(s.get(), back.get()));
    auto *b = static_cast<AG_SURFACE *>(back.get());
    // Equal values are not enough: code that moves a knot through one node relies on the run
    // sharing it, so the number of distinct knots must survive as well.
    EXPECT_EQ(DistinctKnotsU(s.get()), DistinctKnotsU(b));
    EXPECT_EQ(DistinctKnotsV(s.get()), DistinctKnotsV(b));
    // The memory image (host order) round-trips as well.
    ObPtr image = ReadImage(MemImage(s.get()));
    ASSERT_TRUE(image);
    EXPECT_EQ(0, ag_compare(s.get(), image.get()));
    EXPECT_GT(ag_ob_size(s.get()), (long)sizeof(AG_SURFACE));
  }
}

TEST(SurfaceStream, WriterAndReaderBounds) {
  SrfPtr s = ReadSurface(TwoSpanBicubic());
  ASSERT_TRUE(s);
  // The writer accepts formu -1; the reader refuses it.
  s->formu = -1;
  bool ok = false;
  const Bytes bytes = StreamBytes(s.get(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(ReadStream(bytes));
  // Back to its old value, so that the next write has nothing but the knot run to refuse.
  s->formu = 0;
  // A knot run longer than the degree is refused by the writer.
  AG_SNODE *col = s->node0->unext;
  double *own = col->u;
  for (AG_SNODE *x = ColumnBottom(col); x; x = x->vnext) x->u = s->node0->u;
  StreamBytes(s.get(), &ok);
  EXPECT_FALSE(ok);
  // Until this is undone no node of the grid points to the knot kept in own.
  for (AG_SNODE *x = ColumnBottom(col); x; x = x->vnext) x->u = own;
}

TEST(SurfaceStream, ReaderRefusesCraftedInput) {
  const double nan = std::nan("");
  const struct {
    const char *name;
    std::function<void(SrfSpec &)> edit;
  } cases[] = {
      {"dim 17", [](SrfSpec &s) { s.dim = 17; }},
      {"degree 33", [](SrfSpec &s) { s.mu = 33; }},
      {"huge grid", [](SrfSpec &s) { s.nu = s.nv = 1 << 20; }},
      {"nan knot", [nan](SrfSpec &s) { s.uk.back().second = nan; }},
      {"infinite knot", [](SrfSpec &s) { s.vk.front().second = -INFINITY; }},
      {"decreasing knots", [](SrfSpec &s) { s.uk[1].second = -1.0; }},
      {"repeated value", [](SrfSpec &s) { s.uk[1].second = 0.0; }},
      {"run above degree", [](SrfSpec &s) { s.uk[0].first = 4; }},
      {"runs too long", [](SrfSpec &s) { s.uk[1].first = 2; }},
      {"pole flag 4", [](SrfSpec &s) { s.polev = 4; }},
  };
  // Each edit spoils one thing in a fresh copy. A second run of 2 makes 3 + 2 + 3 = 8 knots where
  // 7 are due, and a spec with 2^20 spans each way asks for about 2^40 nodes, more than a 32-bit
  // int can count.
  for (const auto &c : cases) {
    SrfSpec spec = TwoSpanBicubic();
    c.edit(spec);
    EXPECT_FALSE(ReadSurface(spec)) << c.name;
  }
  // A box item of another dimension than the surface's.
  Bytes b = SurfaceBytes(TwoSpanBicubic());
  const Bytes box2 = StreamOf([](FILE *f) {
    return ag_write_int(2, f) || ag_write_dbl(0, f) || ag_write_dbl(0, f) ||
           ag_write_dbl(1, f) || ag_write_dbl(1, f);
  });
  // The sound stream ends in the int 0 that stands for no box; those four bytes make way for an
  // item of dimension 2 in a surface of dimension 3.
  b.resize(b.size() - 4);
  b.insert(b.end(), box2.begin(), box2.end());
  EXPECT_FALSE(ReadStream(b));
  // Every cut of a sound stream fails cleanly (leaks and double frees are
  // the sanitizers' to find).
  const Bytes full = SurfaceBytes(TwoSpanBicubic(1));
  // Shows that the uncut stream reads, so the refusals below come from the cuts.
  ASSERT_TRUE(ReadStream(full));
  // As 7 has no factor in common with 4 or 8, the cuts fall at changing places within ints and
  // doubles, not just between them.
  for (size_t n = 0; n < full.size(); n += 7) {
    Bytes cut(full.begin(), full.begin() + (long)n);
    EXPECT_FALSE(ReadStream(cut)) << n;
  }
}

TEST(SurfaceStream, ReaderSurvivesEveryFailedAllocation) {
  // Each allocation of a read fails in turn: the read gives null and frees
  // what it built (the sanitizers find leaks and double frees).
  const Bytes bytes = SurfaceBytes(TwoSpanBicubic(1));
  for (int nth = 1;; nth++) {
    ObPtr ob;
    bool fired;
    {
      // The block ends the injected failure before the checks run, so it cannot strike what they
      // allocate themselves.
      MallocFailure fail(nth);
      ob = ReadStream(bytes);
      fired = fail.fired();
    }
    // When nth passes the number of allocations a read makes, nothing fails any more: the read
    // must then succeed, and the loop is done.
    if (!fired) {
      EXPECT_TRUE(ob);
      break;
    }
    EXPECT_FALSE(ob) << nth;
    // Stops a loop that would not end if the failure kept firing.
    ASSERT_LT(nth, 1000);
  }
}

TEST(SurfacePrint, LevelsShowKnotsThenPoints) {
  SrfPtr s = ReadSurface(TwoSpanBicubic());
  ASSERT_TRUE(s);
  PrintCapture one;
  EXPECT_EQ(0, ag_srf_print(s.get(), 1));
  EXPECT_NE(std::string::npos, one.text().find("u degree 3  u spans 2\n"));
  EXPECT_NE(std::string::npos, one.text().find("->ratu  0  (not rational)\n"));
  EXPECT_NE(std::string::npos, one.text().find("surface type: 0 (nothing special)\n"));
  EXPECT_NE(std::string::npos, one.text().find("->polev 0  (vmin and vmax edges nonsingular)\n"));
  EXPECT_EQ(std::string::npos, one.text().find("knot vector"));
  PrintCapture two;
  EXPECT_EQ(0, ag_srf_print(s.get(), 2));
  EXPECT_NE(std::string::npos,
            two.text().find("u knot vector (multiplicity) value\n(3) 0   (1) 1   (3) 2   \n"));
  EXPECT_NE(std::string::npos, two.text().find("(3) 0   (1) 0.5   (3) 1   \n"));
  EXPECT_EQ(std::string::npos, two.text().find("Control points"));
  PrintCapture three;
  EXPECT_EQ(0, ag_srf_print(s.get(), 3));
  const std::string &t = three.text();
  // Rows are printed from the highest v index down. The top one is 2 + 3 - 1 = 4, so its line has
  // to come before that of row 0.
  const size_t top = t.find("(  0,  4 )  "), bottom = t.find("(  0,  0 )  ");
  ASSERT_NE(std::string::npos, top);
  ASSERT_NE(std::string::npos, bottom);
  EXPECT_LT(top, bottom);
  EXPECT_NE(std::string::npos, t.find("\nControl points\n\n"));
}

TEST(SurfaceTransforms, EvaluationFollowsTheTransform) {
  for (int rat : {0, -1}) {
    // Both storage forms are tried because a translation differs between them: with (wx, wy, wz,
    // w) stored, the shift has to be added w times, which shows only for weights other than 1.
    SrfSpec spec = TwoSpanBicubic(rat ? 1 : 0);
    if (rat) {
      // Homogeneous storage: coordinates times the weight.
      spec.ratu = spec.ratv = -1;
      for (size_t k = 0; k + 3 < spec.pts.size(); k += 4)
        for (int c = 0; c < 3; c++) spec.pts[k + c] *= spec.pts[k + 3];
    }
    SrfPtr s = ReadSurface(spec), t = ReadSurface(spec);
    ASSERT_TRUE(s && t);
    // A quarter turn about z, z doubled, then a shift by (1, 2, 3), which stands in the last
    // column. The point (1, 2, 3) goes to (-1, 3, 9).
    double rows[4][4] = {{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 2, 3}, {0, 0, 0, 1}};
    double *M[4] = {rows[0], rows[1], rows[2], rows[3]};
    ASSERT_EQ(0, ag_transform(t.get(), M));
    // The u values reach both spans, the interior knot 1 and the start of the domain.
    for (double u : {0.0, 0.3, 1.0, 1.7}) {
      for (double v : {0.0, 0.45, 1.0}) {
        double P[3], Q[3];
        ag_eval_srf_pt(u, v, s.get(), P);
        ag_eval_srf_pt(u, v, t.get(), Q);
        const double X[3] = {-P[1] + 1, P[0] + 2, 2 * P[2] + 3};
        for (int c = 0; c < 3; c++) EXPECT_NEAR(X[c], Q[c], 1e-12) << rat;
      }
    }
  }
}

TEST(SurfaceTransforms, MirrorKeepsHomogeneousWeights) {
  SrfSpec spec = TwoSpanBicubic(1);
  spec.ratu = spec.ratv = -1;
  SrfPtr s = ReadSurface(spec), t = ReadSurface(spec);
  ASSERT_TRUE(s && t);
  // The plane z = 0.5 sends z to 1 - z, 0.2 to 0.8 for instance. In homogeneous form wz becomes w
  // - wz while w must stay exactly as it was.
  const double P0[3] = {0, 0, 0.5}, n[3] = {0, 0, 1};
  ASSERT_EQ(0, ag_mirror(t.get(), P0, n));
  // Going right and up from node0 meets the nodes with control points; the columns and rows before
  // it have no Pw to read.
  for (AG_SNODE *r = s->node0, *q = t->node0; r; r = r->vnext, q = q->vnext)
    for (AG_SNODE *x = r, *y = q; x; x = x->unext, y = y->unext) {
      EXPECT_EQ(x->Pw[3], y->Pw[3]);
    }
  double P[3], Q[3];
  ag_eval_srf_pt(0.7, 0.3, s.get(), P);
  ag_eval_srf_pt(0.7, 0.3, t.get(), Q);
  EXPECT_NEAR(P[0], Q[0], 1e-12);
  EXPECT_NEAR(1.0 - P[2], Q[2], 1e-12);
}

TEST(SurfaceTransforms, ScaleTranslateAndRefusals) {
  SrfPtr s = ReadSurface(TwoSpanBicubic()), t = ReadSurface(TwoSpanBicubic());
  ASSERT_TRUE(s && t);
  const double c[3] = {1, 1, 1}, T[3] = {0.5, -2, 4};
  // Cached derived data goes with the first transform.
  ASSERT_EQ(1, ag_prop_add(&t->prop, ag_mem_zalloc(8), AG_PROP_PLANE, 8, 0));
  ASSERT_EQ(0, ag_scale(t.get(), c, 3.0));
  EXPECT_EQ(nullptr, t->prop);
  ASSERT_EQ(1, ag_prop_add(&t->prop, ag_mem_zalloc(8), AG_PROP_PLANE, 8, 0));
  ASSERT_EQ(0, ag_translate(t.get(), T));
  double P[3], Q[3];
  ag_eval_srf_pt(1.2, 0.8, s.get(), P);
  ag_eval_srf_pt(1.2, 0.8, t.get(), Q);
  // Scaling by 3 about (1, 1, 1) comes first and the shift second: an x of 1.2 gives 3 * 0.2 + 1 +
  // 0.5 = 2.1.
  for (int k = 0; k < 3; k++) EXPECT_NEAR(3.0 * (P[k] - 1) + 1 + T[k], Q[k], 1e-12);
  // An affine matrix with a zero last diagonal moves nothing.
  double rows[4][4] = {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 0}};
  double *M[4] = {rows[0], rows[1], rows[2], rows[3]};
  SrfPtr u = ReadSurface(TwoSpanBicubic());
  EXPECT_EQ(-1, ag_transform(u.get(), M));
  // s was never transformed, so a match proves that the refused matrix left u as it was read.
  EXPECT_EQ(0, ag_compare(s.get(), u.get()));
}

TEST(SurfaceSkeleton, RowCurvesCopyTheKnots) {
  SrfPtr s = ReadSurface(GridSpec(3, 3, 2, {0, 1, 2, 5}, {0, 1}, [](int i, int j) {
    return std::vector<double>{(double)i, (double)j, 0.0};
  }, 0, 2));
  ASSERT_TRUE(s);
  SplinePtr bs(ag_srf_u_row_crv(s.get(), 0));
  ASSERT_TRUE(bs);
  EXPECT_EQ(3, bs->dim);
  EXPECT_EQ(3, bs->m);
  // The curve has the surface's five spans in u, two of them empty, since the interior knots 1 and
  // 2 are double: 3 + 2 + 2 + 3 = 10 = 5 + 6 - 1.
  EXPECT_EQ(s->nu, bs->n);
  const double expect[] = {0, 0, 0, 1, 1, 2, 2, 5, 5, 5};
  int k = 0;
  const double *last = nullptr;
  int distinct = 0;
  for (AG_CNODE *x = ag_bs_first_node(bs.get()); x; x = x->next, k++) {
    EXPECT_EQ(expect[k], *x->t);
    // Compares addresses, not values: a run that shares its knot counts once, giving 4, while a
    // copy for every node would give 10.
    if (x->t != last) distinct++;
    last = x->t;
  }
  EXPECT_EQ(10, k);
  EXPECT_EQ(DistinctKnotsU(s.get()), distinct);
  EXPECT_FALSE(ag_srf_v_row_crv(s.get(), -1));
  SplinePtr bv(ag_srf_v_row_crv(s.get(), 1));
  ASSERT_TRUE(bv);
  EXPECT_EQ(2, bv->m);
}

}  // namespace

// ---------------------------------------------------------------------------
// Slots reached through the generic operations
// ---------------------------------------------------------------------------

TEST(SurfaceSlots, IsoCurvesMatchTheSurface) {
  SrfPtr s = ReadSurface(TwoSpanBicubic());
  ASSERT_TRUE(s);
  // Direction 1 fixes u (the curve runs in v), 2 fixes v; a parameter a
  // fraction of the knot tolerance past the end is taken on it.
  const struct {
    int direction;
    double t;
  } cases[] = {{1, 1.3}, {2, 0.6}, {1, 0.0}, {2, 1.0}, {1, 2.0 + 0.2 * 2e-10}, {2, 0.5}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " t " << c.t);
    ObPtr iso(ag_iso_crv(s.get(), c.t, c.direction));
    ASSERT_TRUE(iso);
    double d[2];
    ASSERT_EQ(0, ag_domain(iso.get(), d));
    EXPECT_EQ(0.0, d[0]);
    // The iso curve keeps the domain of the direction it runs in: 0 to 1 when u is fixed, 0 to 2
    // when v is.
    EXPECT_EQ(c.direction == 1 ? 1.0 : 2.0, d[1]);
    // The fifth case lies 4e-11 past the end u = 2; the surface is evaluated at 2 itself, where
    // the curve must have been taken.
    const double t = fmin(c.t, c.direction == 1 ? 2.0 : 1.0);
    for (int k = 0; k <= 8; k++) {
      const double w = d[0] + (d[1] - d[0]) * k / 8.0;
      double P[3], Q[3];
      ASSERT_GE(ag_eval1_0(w, iso.get(), P), 0);
      if (c.direction == 1) ag_eval_srf_pt(t, w, s.get(), Q);
      else ag_eval_srf_pt(w, t, s.get(), Q);
      for (int i = 0; i < 3; i++) EXPECT_NEAR(Q[i], P[i], 1e-12) << w;
    }
  }
  // Outside the domain there is no iso curve.
  EXPECT_EQ(nullptr, ag_iso_crv(s.get(), 2.1, 1));
  EXPECT_EQ(nullptr, ag_iso_crv(s.get(), -0.1, 2));
}

TEST(SurfaceSlots, PointOnSurfaceWithinTolerance) {
  const double tol = 1e-6;
  // Spans of several shapes: multi-span polynomial and rational, one patch.
  const struct {
    const char *name;
    SrfSpec spec;
  } surfaces[] = {{"two-span bicubic", TwoSpanBicubic()},
                  {"rational bicubic", TwoSpanBicubic(1)},
                  {"one patch", CubicPatchSpec()}};
  for (const auto &c : surfaces) {
    SCOPED_TRACE(c.name);
    SrfPtr s = ReadSurface(c.spec);
    ASSERT_TRUE(s);
    double dom[4];
    ASSERT_EQ(0, ag_domain(s.get(), dom));
    for (double fu : {0.0, 0.37, 0.5, 0.81, 1.0}) {
      for (double fv : {0.0, 0.26, 0.5, 1.0}) {
        // The fractions are stretched over the domain: 0.37 of 0 to 2 is u = 0.74, and 0.5 falls
        // on the interior knot of the two-span surfaces.
        const double u = dom[0] + fu * (dom[2] - dom[0]), v = dom[1] + fv * (dom[3] - dom[1]);
        SCOPED_TRACE(testing::Message() << "u " << u << " v " << v);
        double P[3], N[3], uv[2] = {-9, -9};
        ASSERT_GE(ag_eval_srf_nrm_d1(u, v, s.get(), P, N), 0);
        // Saved after the evaluation, which may move it; the point search has to leave s->node as
        // it found it.
        AG_SNODE *const cursor = s->node;
        ASSERT_EQ(1, ag_pt_on_ob(s.get(), P, tol, uv));
        EXPECT_EQ(cursor, s->node);
        double Q[3];
        // The parameters found are judged by the point they give, not by equality with u and v,
        // since a search to a tolerance need not return the same numbers.
        ag_eval_srf_pt(uv[0], uv[1], s.get(), Q);
        EXPECT_LT(ag_v_dist(P, Q, 3), tol);
        double off[3];
        // Along the normal the point truly leaves the surface; a step in a tangent direction could
        // stay close to it.
        for (int i = 0; i < 3; i++) off[i] = P[i] + 0.01 * N[i];
        EXPECT_EQ(0, ag_pt_on_ob(s.get(), off, tol, uv));
      }
    }
    const double far[3] = {50, 50, 50};
    double uv[2];
    EXPECT_EQ(0, ag_pt_on_ob(s.get(), far, tol, uv));
  }
}

TEST(SurfaceSlots, PointOnFaceGoesToItsSurface) {
  FacePtr face(QuadFace({0, 0, 0}, {2, 0, 0}, {0, 0, 3}));
  ASSERT_TRUE(face);
  const double on[3] = {0.5, 0, 1.2}, off[3] = {0.5, 0.01, 1.2};
  double uv[2];
  ASSERT_EQ(1, ag_pt_on_ob(face.get(), on, 1e-6, uv));
  // The face spans 2 in x and 3 in z, so the point has u = 0.5 / 2 = 0.25 and v = 1.2 / 3 = 0.4.
  EXPECT_NEAR(0.25, uv[0], 1e-9);
  EXPECT_NEAR(0.4, uv[1], 1e-9);
  EXPECT_EQ(0, ag_pt_on_ob(face.get(), off, 1e-6, uv));
}

// One entry per visited spline, its start point and then its end point. It is global because a
// visit function receives the object and nothing else.
static std::vector<std::vector<double>> g_srf_visited;
static int RecordSplineVisit(AG_OB *ob) {
  double d[2], P[3], Q[3];
  if (ag_domain(ob, d) != 0 || ag_eval1_0(d[0], ob, P) < 0 || ag_eval1_0(d[1], ob, Q) < 0)
    return -1;
  g_srf_visited.push_back({P[0], P[1], P[2], Q[0], Q[1], Q[2]});
  return 0;
}
// Stands in for a visitor that fails; ag_ob_visit must pass the failure on to its caller.
static int RefuseSplineVisit(AG_OB *) { return -1; }

TEST(SurfaceSlots, VisitShowsIsoLinesAndTheOutline) {
  SrfPtr s = ReadSurface(TwoSpanBicubic());
  ASSERT_TRUE(s);
  AG_VISIT_FN previous = ag_class_set_visit(AG_ID_SPLINE, RecordSplineVisit);
  const int mode = ag_get_iso_mode();
  // Without iso lines the visit shows the four sides, u = 0, v = 0, u = 2,
  // v = 1; mode 0 adds the interior knot lines u = 1 and v = 0.5.
  const struct {
    int mode;
    size_t visits;
  } cases[] = {{-1, 4}, {0, 6}};
  for (const auto &c : cases) {
    ag_set_iso_mode(c.mode);
    g_srf_visited.clear();
    EXPECT_EQ(0, ag_ob_visit(s.get()));
    ASSERT_EQ(c.visits, g_srf_visited.size()) << c.mode;
    // The four sides come last: of six visits the first two are the interior lines and the sides
    // begin at index 2.
    const size_t first = c.visits - 4;
    double corner[4][3];
    // The parameters where the sides u = 0, v = 0, u = 2 and v = 1 begin, in the order of the
    // visit.
    const double uv[4][2] = {{0, 0}, {0, 0}, {2, 0}, {0, 1}};
    for (int k = 0; k < 4; k++) ag_eval_srf_pt(uv[k][0], uv[k][1], s.get(), corner[k]);
    for (int k = 0; k < 4; k++)
      for (int i = 0; i < 3; i++) EXPECT_NEAR(corner[k][i], g_srf_visited[first + k][i], 1e-12);
  }
  ag_class_set_visit(AG_ID_SPLINE, RefuseSplineVisit);
  ag_set_iso_mode(-1);
  EXPECT_EQ(-1, ag_ob_visit(s.get()));
  ag_class_set_visit(AG_ID_SPLINE, previous);
  ag_set_iso_mode(mode);
}

TEST(SurfaceSlots, RecordNormalFromThePartials) {
  SrfPtr s = ReadSurface(TwoSpanBicubic(1));
  ASSERT_TRUE(s);
  double uv[2] = {1.3, 0.6}, P[3], Su[3], Sv[3], N[3], expect[3];
  ag_eval_srf_nrm_d1(uv[0], uv[1], s.get(), P, expect);
  AG_SRF_PT rec = {};
  rec.srf = s.get();
  rec.uv = uv;
  rec.S = P;
  rec.Su = Su;
  rec.Sv = Sv;
  rec.N = N;
  // The span is looked up for the same parameters before the record is evaluated, here and again
  // for the apex.
  ASSERT_EQ(1, ag_find_srf_span(uv[0], uv[1], s.get()));
  ASSERT_EQ(1, ag_srf_rec_nrm(&rec));
  for (int i = 0; i < 3; i++) EXPECT_NEAR(expect[i], N[i], 1e-12);
  double D[3][3];
  // D holds the point, the u partial and the v partial, computed independently of the record.
  ag_eval_srf_d1(uv[0], uv[1], s.get(), D[0], D[1], D[2]);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(D[1][i], Su[i], 1e-12);
    EXPECT_NEAR(D[2][i], Sv[i], 1e-12);
  }
  // At the apex of a collapsed side Su vanishes: no unit normal.
  FacePtr apex(ApexFace());
  // The side v = 1 has shrunk to a point, so moving along u goes nowhere and the cross product of
  // the partials has no direction.
  double top[2] = {0.5, 1.0};
  rec.srf = apex->srf;
  rec.uv = top;
  ag_find_srf_span(top[0], top[1], apex->srf);
  EXPECT_EQ(0, ag_srf_rec_nrm(&rec));
  EXPECT_EQ(0, ag_srf_rec_nrm(nullptr));
  rec.srf = nullptr;
  EXPECT_EQ(0, ag_srf_rec_nrm(&rec));
}
