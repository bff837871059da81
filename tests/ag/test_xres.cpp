/* test_xres.cpp: the intersection result classes (ids 14, 22, 23, 24, 31)
 * and the surface/surface records: ownership (shared geometry lives on,
 * owned records die with the header, ASan checks both), checks, compares,
 * prints, visits, sub-objects and the refused stream. */
#include <gtest/gtest.h>
#include <math.h>

#include <string>
#include <vector>

#include "af_malloc_fail.h"
#include "ag_o_ring.h"
#include "ag_test_util.h"
#include "topo_fixtures.h"

namespace {

// Drives the intersection result headers through the general object calls: create, check, compare,
// copy, print, visit, size, sub-object access and delete. Small helpers hang zero-filled or built
// records on a header's rings, storing the ring's head when the first one arrives. Curves,
// surfaces and faces are only borrowed by the headers, so tests declare their owner first and it
// is destroyed last. Visit tests swap the callback of a class, collect results in file-level
// variables and put the old callback back. Much of the ownership testing has no expectation of its
// own: the sanitizers report a leak or a double free.
template <typename T>
T *New(int id) {
  return static_cast<T *>(ag_ob_new(id));
}

/* A point record appended at the end of the ring at *head. */
template <typename T>
T *Append(T **head) {
  T *n = (T *)ag_mem_zalloc(sizeof(T));
  // Linking in front of the head of a closed ring puts the node last. The head changes only when
  // the ring was empty: appending s = 0.1, 0.5, 0.9 leaves the head at 0.1 and head->prev at 0.9.
  ag_ring_link(n, *head, (T *)nullptr);
  if (!*head) *head = n;
  return n;
}

// Places A at (s, 0, 0) and B at (s, dist, 0), so that |A - B| agrees with the stored dist. B is
// not taken from crvB at t; the check accepts such records all the same.
AG_CCXD *AddCcxd(AG_XCC_HEADER *h, double s, double t, double dist) {
  AG_CCXD *p = Append(&h->ccxd0);
  p->s = s;
  p->t = t;
  p->A[0] = s;
  p->B[0] = s;
  p->B[1] = dist;
  p->dist = dist;
  p->from = p->to = 1;
  return p;
}

// C and S coincide at (t, 0, 0) and dist stays 0. A caller that wants a gap must move S and set
// dist together, or the check returns 5.
AG_CSXD *AddCsxd(AG_XCS_HEADER *h, double t, int from, int to) {
  AG_CSXD *p = Append(&h->csxd0);
  p->t = t;
  p->uv[0] = t;
  p->C[0] = p->S[0] = t;
  p->from = from;
  p->to = to;
  return p;
}

AG_XSS_VTX *Vertex(int id) {
  AG_XSS_VTX *v = (AG_XSS_VTX *)ag_mem_zalloc(sizeof(AG_XSS_VTX));
  v->V_id = id;
  return v;
}

/* A pseg whose two vertices form their ring of two. */
AG_XSS_PSEG *AddPseg(AG_XSS_HEADER *h, int id) {
  // Uses the numbers id and id + 1, so callers adding two psegs pass 1 and then 3 to get vertices
  // 1 to 4.
  AG_XSS_VTX *v0 = Vertex(id), *v1 = Vertex(id + 1);
  ag_ring_link(v0, (AG_XSS_VTX *)nullptr, (AG_XSS_VTX *)nullptr);
  ag_ring_link(v1, v0, (AG_XSS_VTX *)nullptr);
  AG_XSS_PSEG *p = ag_bld_xss_pseg(h->pseg0, v0, v1, 0, 0, 0, 0);
  // The builder gets the head by value and cannot store it. Without this line the header would not
  // know its first pseg, and neither its walks nor its delete would reach it.
  if (!h->pseg0) h->pseg0 = p;
  return p;
}

// x goes into the end points of the space curve and both parameter curves, so csegs built with
// equal x compare alike and those with different x do not. The three new curves pass to the cseg
// and are freed with it.
AG_XSS_CSEG *AddCseg(AG_XSS_HEADER *h, double x) {
  AG_XSS_CSEG *c = ag_bld_xss_cseg(h->cseg0, 1, 2, LineCurve({0, 0, 0}, {x, 1, 0}, 0, 1),
                                   LineCurve({0, 0}, {x, 1}, 0, 1),
                                   LineCurve({0, 0}, {1, x}, 0, 1), 0, 0, 0, 0, 0, 0);
  if (!h->cseg0) h->cseg0 = c;
  return c;
}

AG_XSS_REFPT *AddRefpt(AG_XSS_HEADER *h, double x) {
  // Va and Vb lie 2 apart along z, matching the distance 2.0 handed to the builder.
  const double Va[3] = {x, 0, 0}, Vb[3] = {x, 0, 2}, p2[2] = {0.5, 0.5};
  AG_XSS_REFPT *r = ag_bld_xss_refpt(h->refpt0, 7, Va, Vb, p2, p2, 2.0, 1);
  if (!h->refpt0) h->refpt0 = r;
  return r;
}

/* Two surfaces and curves that outlive the headers holding them. */
struct Geometry {
  ObPtr sA{PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 1, 0})};
  ObPtr sB{PlanePatch({0, 0, 0}, {1, 0, 0}, {0, 0, 1})};
  // Runs along x with its parameter equal to x, so its point at t is (t, 0, 0), the same point
  // AddCcxd stores as A and AddCsxd as C.
  ObPtr cA{LineCurve({0, 0, 0}, {1, 0, 0}, 0, 1)};
  ObPtr cB{LineCurve({0, 0, 0}, {0, 1, 0}, 0, 1)};
  AG_SURFACE *A() { return static_cast<AG_SURFACE *>(sA.get()); }
  AG_SURFACE *B() { return static_cast<AG_SURFACE *>(sB.get()); }
  AG_CURVE *cvA() { return static_cast<AG_CURVE *>(cA.get()); }
  AG_CURVE *cvB() { return static_cast<AG_CURVE *>(cB.get()); }
};

// Only the number of entries may be used after a visit: an object handed to the callback can be a
// temporary that is deleted before the visit returns.
std::vector<AG_OB *> g_seen;
int Record(AG_OB *ob) {
  g_seen.push_back(ob);
  return 0;
}
std::vector<std::vector<double>> g_points;
int RecordPoint(AG_OB *ob) {
  AG_POINT *p = static_cast<AG_POINT *>(ob);
  // Copies the coordinates out while the point is still alive, so the tests can compare them after
  // the visit.
  g_points.emplace_back(p->array, p->array + p->dim);
  return 0;
}

}  // namespace

TEST(XResult, RegisteredAndNotStorable) {
  // Runs parallel to names[]; a further class needs an entry in both arrays and a larger loop
  // bound.
  const int ids[] = {AG_ID_XCC_HEADER, AG_ID_XCS_HEADER, AG_ID_XSS_3D_HEADER,
                     AG_ID_XSS_HEADER, AG_ID_XFF_HEADER};
  const char *names[] = {"AG_XCC_HEADER", "AG_XCS_HEADER", "AG_XSS_3D_HEADER",
                         "AG_XSS_HEADER", "AG_XFF_HEADER"};
  for (int k = 0; k < 5; k++) {
    SCOPED_TRACE(names[k]);
    EXPECT_STREQ(ag_class_name(ids[k]), names[k]);
    EXPECT_TRUE(ag_is_a(ids[k], AG_ID_OB));
    EXPECT_FALSE(ag_is_a(ids[k], AG_ID_GOB));
    ObPtr h(ag_ob_new(ids[k]));
    ASSERT_TRUE(h);
    EXPECT_EQ(ag_ob_next(h.get()), nullptr);
    EXPECT_EQ(ag_ob_owner(h.get()), nullptr);
    // The writer puts the name out and then gives up.
    char *buffer = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buffer, &size);
    ASSERT_TRUE(f);
    EXPECT_EQ(ag_ob_write(h.get(), f), -2);
    // The memory stream guarantees buffer and size only after a flush or close, so the bytes are
    // read after this call. The buffer then belongs to the test, which frees it.
    fclose(f);
    const std::string bytes(buffer, size);
    free(buffer);
    EXPECT_NE(bytes.find(names[k]), std::string::npos);
    // A stream holding the name (and whatever follows) reads as null.
    EXPECT_EQ(ReadStream(Bytes(bytes.begin(), bytes.end())), nullptr);
  }
}

TEST(XResult, XccCheckCopyCompare) {
  Geometry g;
  ObPtr h(ag_ob_new(AG_ID_XCC_HEADER));
  AG_XCC_HEADER *x = static_cast<AG_XCC_HEADER *>(h.get());
  // A new header has null curves and a negative eps, both of which the check refuses. The curves
  // are tested first (2), so eps shows up (4) only once they are set.
  EXPECT_EQ(x->eps, -1.0);
  EXPECT_EQ(ag_check(x), 2);
  x->crvA = g.cvA();
  x->crvB = g.cvB();
  EXPECT_EQ(ag_check(x), 4);
  x->eps = 1e-3;
  AddCcxd(x, 0.1, 0.2, 0.0);
  AddCcxd(x, 0.5, 0.6, 0.01)->md_B_to_A = 1;
  AddCcxd(x, 0.9, 0.3, 0.0);
  EXPECT_EQ(ag_check(x), 0);
  ObPtr c(ag_ob_copy(x));
  ASSERT_TRUE(c);
  AG_XCC_HEADER *y = static_cast<AG_XCC_HEADER *>(c.get());
  EXPECT_EQ(ag_compare(x, y), 0);
  EXPECT_EQ(y->eps, 1e-3);
  // The curves are shared by pointer, while the ring of points is duplicated.
  EXPECT_EQ(y->crvA, x->crvA);
  EXPECT_EQ(y->crvB, x->crvB);
  // Same order from the same first point; a ring of its own.
  const double want[] = {0.1, 0.5, 0.9};
  const AG_CCXD *p = y->ccxd0;
  for (double s : want) {
    EXPECT_EQ(p->s, s);
    EXPECT_EQ(p->next->prev, p);
    p = p->next;
  }
  EXPECT_EQ(p, y->ccxd0);
  EXPECT_NE(y->ccxd0, x->ccxd0);
  EXPECT_EQ(ag_ob_count(x), 0);
  EXPECT_EQ(ag_ob_get(x, 0), nullptr);
  // Header and three records only; the borrowed curves add nothing to the size.
  EXPECT_EQ(ag_ob_size(x), (long)(sizeof(AG_XCC_HEADER) + 3 * sizeof(AG_CCXD)));
  // Differences, first found wins; lengths first.
  y->ccxd0->next->md_B_to_A = 0;
  // ag_compare adds 500 to the number the class itself returns, so 513 is difference 13, and the
  // message for 503 below begins with 3.
  EXPECT_EQ(ag_compare(x, y), 513);
  y->ccxd0->next->md_B_to_A = 1;
  y->ccxd0->prev->t = 0.31;
  // The flag was set back first, since only one difference is reported. What remains is t of the
  // last point, 0.31 against 0.3.
  EXPECT_EQ(ag_compare(x, y), 506);
  AG_CCXD *last = y->ccxd0->prev;
  // Unlinked before it is freed, so the copy's ring closes over the two remaining points and its
  // later delete does not meet freed memory.
  ag_ring_unlink(last);
  ag_mem_free(&last);
  EXPECT_EQ(ag_compare(x, y), 503);
  // Swapping the arguments turns "first has more" (503) into "second has more" (504).
  EXPECT_EQ(ag_compare(y, x), 504);
  EXPECT_STREQ(ag_message(AG_ID_XCC_HEADER, 503), "3: The first header has more data points");
}

TEST(XResult, CopyOfPointRingOutOfMemoryFreesAll) {
  Geometry g;
  ObPtr h(ag_ob_new(AG_ID_XCS_HEADER));
  AG_XCS_HEADER *x = static_cast<AG_XCS_HEADER *>(h.get());
  for (int i = 0; i < 4; i++) AddCsxd(x, i, 1, 1);
  bool failed_once = false;
  // Makes the nth allocation fail, stopping the copy at a later stage on each round: the header
  // first, then records of the four-point ring. If nth lies beyond what the copy needs, nothing
  // fires and the copy has to be complete.
  for (int nth = 1; nth <= 6; nth++) {
    MallocFailure fail(nth);
    ObPtr c(ag_ob_copy(x));
    if (fail.fired()) {
      EXPECT_EQ(c, nullptr) << nth;  // and ASan sees nothing left over
      failed_once = true;
    } else {
      EXPECT_EQ(ag_compare(x, c.get()), 0);
    }
  }
  // Guards against a failure hook that does not fire, with which the loop would pass without
  // testing an aborted copy.
  EXPECT_TRUE(failed_once);
}

TEST(XResult, XcsCheckCompare) {
  Geometry g;
  ObPtr h(ag_ob_new(AG_ID_XCS_HEADER));
  AG_XCS_HEADER *x = static_cast<AG_XCS_HEADER *>(h.get());
  EXPECT_EQ(ag_check(x), 0);  // null curve and surface, eps 0, no points
  x->crv = g.cvA();
  x->srf = g.A();
  x->eps = 1e-6;
  AG_CSXD *p = AddCsxd(x, 0.25, -2, 1);
  // Lifts S to (0.25, 0, 0.5) over C = (0.25, 0, 0), which makes the dist of 0.5 on the next line
  // true.
  p->S[2] = 0.5;
  p->dist = 0.5;
  AddCsxd(x, 0.75, 1, -2);
  EXPECT_EQ(ag_check(x), 0);
  p->dist = 0.5 + 1e-15;  // dist^2 off by about 1e-15, beyond 2^-52
  EXPECT_EQ(ag_check(x), 5);
  p->dist = 0.5;
  x->eps = -1;
  EXPECT_EQ(ag_check(x), 4);
  x->eps = 1e-6;

  ObPtr c(ag_ob_copy(x));
  AG_XCS_HEADER *y = static_cast<AG_XCS_HEADER *>(c.get());
  EXPECT_EQ(ag_compare(x, y), 0);
  y->csxd0->next->md_C_to_sv = 1;
  EXPECT_EQ(ag_compare(x, y), 513);
  y->csxd0->next->md_C_to_sv = 0;
  y->csxd0->t += 0.5e-10;  // within 1e-10
  y->eps = 2e-6;
  // The shift of t is within tolerance and is passed over, so the eps difference is the one
  // reported.
  EXPECT_EQ(ag_compare(x, y), 518);
  EXPECT_EQ(ag_ob_count(x), 2);
}

TEST(XResult, XcsPrintLevels) {
  Geometry g;
  ObPtr h(ag_ob_new(AG_ID_XCS_HEADER));
  AG_XCS_HEADER *x = static_cast<AG_XCS_HEADER *>(h.get());
  AG_CSXD *p = AddCsxd(x, 0.5, -2, 0);
  // The two flags put "(knot)" behind u and add the tangent sentence to the text expected below.
  p->at_u_knot = 1;
  p->parallel = 1;
  {
    PrintCapture cap;
    EXPECT_EQ(x->rec, AG_ID_XCS_HEADER);
    EXPECT_EQ(ag_class(AG_ID_XCS_HEADER)->ob.print(x, 1), 0);
    EXPECT_EQ(cap.text(), "eps = 0  crv = 0  srf = 0  1 intersection points.\n");
  }
  x->crv = g.cvA();
  PrintCapture cap;
  EXPECT_EQ(ag_class(AG_ID_XCS_HEADER)->ob.print(x, 2), 0);
  // With a curve set, the first line holds its address, which changes from run to run. It is cut
  // off and only the rest is compared exactly.
  const std::string head = cap.text().substr(0, cap.text().find('\n') + 1);
  EXPECT_EQ(cap.text().substr(head.size()),
            "\nC = crv(0.5) = (0.5  0  0)\n"
            "S = srf(0.5(knot)  0) = (0.5  0  0)\n"
            "|C - S| = 0\n"
            "The curve's tangent is perpidicular to the surface's normal.\n"
            "Curve is from left end of curve, to within surface.\n");
  // Level 3 adds the curve (and the null surface prints nothing).
  cap.Clear();
  ag_class(AG_ID_XCS_HEADER)->ob.print(x, 3);
  EXPECT_NE(cap.text().find("AG_CURVE"), std::string::npos);
}

TEST(XResult, XccPrintPutsTUnderCrvA) {
  Geometry g;
  ObPtr h(ag_ob_new(AG_ID_XCC_HEADER));
  AG_XCC_HEADER *x = static_cast<AG_XCC_HEADER *>(h.get());
  x->crvA = g.cvA();
  x->crvB = g.cvB();
  // s and t differ so the text shows which goes where: t = 0.75 is printed in crvA( ) and s = 0.25
  // in crvB( ). The coordinates stay with their own curve, A = (0.25, 0, 0) and B = (0.25, 0.5,
  // 0).
  AddCcxd(x, 0.25, 0.75, 0.5);
  PrintCapture cap;
  ag_class(AG_ID_XCC_HEADER)->ob.print(x, 2);
  char want[256];
  snprintf(want, sizeof want, "crvA(%10g) = %12g    crvB(%10g) = %12g    |A-B| = %10g\n", 0.75,
           0.25, 0.25, 0.25, 0.5);
  EXPECT_NE(cap.text().find(want), std::string::npos) << cap.text();
  snprintf(want, sizeof want, "                   %12g                       %12g\n", 0.0, 0.5);
  EXPECT_NE(cap.text().find(want), std::string::npos) << cap.text();
}

TEST(XResult, PointVisits) {
  Geometry g;
  // The callback belongs to the class, not to one object, so the old one is kept and restored at
  // the end; otherwise later tests would record here too.
  const AG_VISIT_FN old_pt = ag_class_set_visit(AG_ID_POINT, RecordPoint);
  const AG_VISIT_FN old_crv = ag_class_set_visit(AG_ID_CURVE, Record);
  {
    ObPtr h(ag_ob_new(AG_ID_XCC_HEADER));
    AG_XCC_HEADER *x = static_cast<AG_XCC_HEADER *>(h.get());
    EXPECT_EQ(ag_ob_visit(x), -1);  // no curves
    x->crvA = g.cvA();
    x->crvB = g.cvB();
    AddCcxd(x, 0.2, 0.2, 0.0);
    AddCcxd(x, 0.6, 0.6, 0.25);
    g_points.clear();
    EXPECT_EQ(ag_ob_visit(x), 0);
    // A of each point, B only where the curves do not meet exactly.
    const std::vector<std::vector<double>> want = {{0.2, 0, 0}, {0.6, 0, 0}, {0.6, 0.25, 0}};
    EXPECT_EQ(g_points, want);
  }
  {
    ObPtr h(ag_ob_new(AG_ID_XCS_HEADER));
    AG_XCS_HEADER *x = static_cast<AG_XCS_HEADER *>(h.get());
    x->crv = g.cvA();
    AddCsxd(x, 0.1, -2, 1);
    // A record with to = 0 followed by one with from = 0 encloses a stretch within the surface.
    // Here that is 0.3 to 0.7 and gives the single curve visited; 0.1 to 0.3 gives none.
    AddCsxd(x, 0.3, 1, 0);   // enters the surface
    AddCsxd(x, 0.7, 0, -1);  // leaves it
    g_points.clear();
    g_seen.clear();
    EXPECT_EQ(ag_ob_visit(x), 0);
    EXPECT_EQ(g_points.size(), 3u);
    ASSERT_EQ(g_seen.size(), 1u);  // the piece along the surface, deleted since
  }
  ag_class_set_visit(AG_ID_POINT, old_pt);
  ag_class_set_visit(AG_ID_CURVE, old_crv);
}

TEST(XResult, XcsVisitPieceIsTheStretchWithin) {
  Geometry g;
  // Static because the lambda must convert to a plain function pointer and so cannot capture a
  // local. The domain is read inside the callback, while the piece still exists.
  static double s_ends[2];
  const AG_VISIT_FN old = ag_class_set_visit(AG_ID_CURVE, [](AG_OB *ob) {
    double d[2] = {0, 0};
    ag_domain(ob, d);
    s_ends[0] = d[0];
    s_ends[1] = d[1];
    return 0;
  });
  ObPtr h(ag_ob_new(AG_ID_XCS_HEADER));
  AG_XCS_HEADER *x = static_cast<AG_XCS_HEADER *>(h.get());
  x->crv = g.cvA();
  AddCsxd(x, 0.3, 1, 0);
  AddCsxd(x, 0.7, 0, -1);
  EXPECT_EQ(ag_ob_visit(x), 0);
  // The piece keeps the parameters of the curve it was cut from, so its domain is the stretch
  // itself.
  EXPECT_NEAR(s_ends[0], 0.3, 1e-12);
  EXPECT_NEAR(s_ends[1], 0.7, 1e-12);
  ag_class_set_visit(AG_ID_CURVE, old);
}

TEST(XResult, XssSubObjectsDeleteAndSize) {
  Geometry g;
  {
    AG_XSS_HEADER *x = ag_bld_xssh(g.A(), g.B(), 1e-6, 1e-4, nullptr, nullptr, nullptr);
    ObPtr h(x);
    EXPECT_EQ(ag_ob_get(x, -1), nullptr);
    AG_XSS_CSEG *c0 = AddCseg(x, 1);
    AG_XSS_CSEG *c1 = AddCseg(x, 2);
    AddPseg(x, 1);
    AddPseg(x, 3);
    AddRefpt(x, 0.5);
    EXPECT_EQ(ag_check(x), 0);
    EXPECT_EQ(ag_ob_get(x, 0), c0->crv);
    EXPECT_EQ(ag_ob_get(x, -1), c1->crv);
    EXPECT_EQ(ag_ob_get(x, 1), c1->crv);
    // Indices wrap: with two csegs, 2 comes back to the first, and -1 gives the last.
    EXPECT_EQ(ag_ob_get(x, 2), c0->crv);  // a ring
    EXPECT_EQ(ag_ob_count(x), 2);
    // Psegs, vertices, the reference point and the csegs with their three curves count as owned;
    // the two surfaces are left out.
    long want = (long)sizeof(AG_XSS_HEADER) + 2 * (long)sizeof(AG_XSS_PSEG) +
                4 * (long)sizeof(AG_XSS_VTX) + (long)sizeof(AG_XSS_REFPT);
    for (AG_XSS_CSEG *c : {c0, c1})
      want += (long)sizeof(AG_XSS_CSEG) + ag_ob_size(c->crv) + ag_ob_size(c->pcrvA) +
              ag_ob_size(c->pcrvB);
    EXPECT_EQ(ag_ob_size(x), want);
    EXPECT_EQ(ag_ob_copy(x), nullptr);
  }
  // Both surfaces are still whole after the delete (ASan would see a free).
  EXPECT_EQ(ag_check(g.A()), 0);
  EXPECT_EQ(ag_check(g.B()), 0);

  AG_XSS_3D_HEADER *d = ag_bld_xss3dh(g.A(), g.B(), nullptr, nullptr, nullptr, 0.0);
  ObPtr hd(d);
  // Null lists passed to the builder are replaced by new empty ones, so curves can be added
  // straight away.
  ASSERT_TRUE(d && d->x_crvs && d->x_pts && d->x_crvs_ov);
  EXPECT_EQ(d->x_pts->dim, 3);
  EXPECT_EQ(ag_ob_get(d, -1), nullptr);
  ag_crvl_add(d->x_crvs, LineCurve({0, 0, 0}, {1, 1, 1}, 0, 1));
  ag_crvl_add(d->x_crvs, LineCurve({0, 0, 0}, {2, 1, 1}, 0, 1));
  EXPECT_EQ(ag_ob_count(d), 2);
  EXPECT_EQ(ag_ob_get(d, 1), d->x_crvs->crvs0->next->crv);
  // Unlike the ring header above, this one does not wrap: with two curves, both -1 and 2 give
  // null.
  EXPECT_EQ(ag_ob_get(d, -1), nullptr);
  EXPECT_EQ(ag_ob_get(d, 2), nullptr);
  EXPECT_EQ(ag_ob_size(d), (long)sizeof(AG_XSS_3D_HEADER) + ag_ob_size(d->x_crvs) +
                               ag_ob_size(d->x_pts) + ag_ob_size(d->x_crvs_ov));
  ObPtr dc(ag_ob_copy(d));
  ASSERT_TRUE(dc);
  EXPECT_EQ(ag_compare(d, dc.get()), 0);
  EXPECT_NE(static_cast<AG_XSS_3D_HEADER *>(dc.get())->x_crvs, d->x_crvs);
}

TEST(XResult, XssDeleteFreesVerticesKeepsSurfaces) {
  Geometry g;
  AG_OB *h = ag_bld_xssh(g.A(), g.B(), 0, 0, nullptr, nullptr, nullptr);
  AG_XSS_HEADER *x = static_cast<AG_XSS_HEADER *>(h);
  AddPseg(x, 1);
  AddPseg(x, 3);
  EXPECT_EQ(ag_ring_count(x->pseg0), 2);
  EXPECT_EQ(ag_ring_count(x->pseg0->vtx0), 2);
  EXPECT_EQ(ag_ob_delete(&h), 0);  // LeakSanitizer reports any of the four left
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(ag_check(g.A()), 0);
}

TEST(XResult, HalfBuiltRingsWalkToTheNullLink) {
  Geometry g;
  AG_OB *h = ag_bld_xssh(g.A(), g.B(), 0, 0, nullptr, nullptr, nullptr);
  AG_XSS_HEADER *x = static_cast<AG_XSS_HEADER *>(h);
  AddCseg(x, 1);
  AddCseg(x, 2);
  AddRefpt(x, 1);
  AddRefpt(x, 2);
  AG_XSS_PSEG *p = AddPseg(x, 1);
  // A builder stopped half-way: the rings end in null links, a vertex is
  // not yet linked to its partner.
  x->cseg0->prev->next = nullptr;
  x->refpt0->prev->next = nullptr;
  p->vtx1->next = p->vtx1->prev = nullptr;
  // vtx0 becomes a ring of one and vtx1 can be reached only through the pseg. The delete must
  // therefore free both the ring and the stray vertex, yet not free vtx1 twice when the ring of
  // two is intact.
  p->vtx0->next = p->vtx0->prev = p->vtx0;
  EXPECT_EQ(ag_ob_count(x), 2);
  EXPECT_EQ(ag_check(x), 6);
  {
    PrintCapture cap;
    ag_ob_print(x, 1);
    EXPECT_NE(cap.text().find("Number of refpts: 2\n"), std::string::npos);
  }
  EXPECT_GT(ag_ob_size(x), 0);
  EXPECT_EQ(ag_ob_delete(&h), 0);  // nothing leaks, nothing is freed twice
}

TEST(XResult, XssChecksAndCompares) {
  Geometry g;
  ObPtr ha(ag_bld_xssh(g.A(), g.B(), 1e-6, 1e-4, nullptr, nullptr, nullptr));
  ObPtr hb(ag_bld_xssh(g.A(), g.B(), 1e-6, 1e-4, nullptr, nullptr, nullptr));
  AG_XSS_HEADER *a = static_cast<AG_XSS_HEADER *>(ha.get());
  AG_XSS_HEADER *b = static_cast<AG_XSS_HEADER *>(hb.get());
  EXPECT_EQ(ag_compare(a, b), 0);
  AddCseg(a, 1);
  AddCseg(b, 1);
  AddCseg(b, 2);
  EXPECT_EQ(ag_compare(a, b), 505);  // one cseg against two, the first alike
  AddCseg(a, 3);
  EXPECT_EQ(ag_compare(a, b), 510);  // a pair difference before the lengths
  // Empties both cseg rings and clears their heads, so the comparison gets past the csegs to the
  // reference points.
  ag_db_xss_csegs(&a->cseg0);
  ag_db_xss_csegs(&b->cseg0);
  AddRefpt(a, 1);
  AddRefpt(b, 1);
  EXPECT_EQ(ag_compare(a, b), 0);
  b->refpt0->Va[1] = 0.25;
  EXPECT_EQ(ag_compare(a, b), 520);
  AddPseg(a, 1);
  // The changed Va is still there, but the pseg count, one against none, is compared earlier and
  // hides it.
  EXPECT_EQ(ag_compare(a, b), 506);  // psegs only by number, before refpts

  EXPECT_EQ(ag_check(a), 0);
  a->srfA = nullptr;
  EXPECT_EQ(ag_check(a), 2);
  a->srfA = g.A();
  a->ftol = -1;
  EXPECT_EQ(ag_check(a), 5);
  EXPECT_STREQ(ag_message(AG_ID_XSS_HEADER, 9), "9: cseg loop has a bac ->pcrvB");
  a->ftol = 0;
  AG_XSS_CSEG *c = AddCseg(a, 1);
  ag_ob_delete_as(&c->pcrvB);
  EXPECT_EQ(ag_check(a), 9);

  // The print of the points: the heading keeps its spelling.
  PrintCapture cap;
  // Va[1] is still 0.25, so the true distance would be about 2.016. The expected 2 shows that the
  // stored dist is printed, not one computed from the points.
  EXPECT_EQ(ag_class(AG_ID_XSS_HEADER)->ob.print(b, 2), 0);
  EXPECT_NE(cap.text().find("\nReferenct Point 0:\n  Va = ( 1  0.25  0 )\n  Vb = ( 1  0  2 )\n"
                            "  |Va - Vb| = 2   ptype = 1\n"),
            std::string::npos);
  cap.Clear();
  b->srfA = nullptr;
  // The missing surface makes the print return -1, but the points are still written.
  EXPECT_EQ(ag_class(AG_ID_XSS_HEADER)->ob.print(b, 2), -1);
  EXPECT_NE(cap.text().find("Referenct Point 0"), std::string::npos);
}

TEST(XResult, Xss3dCompareNullMatchesAnything) {
  Geometry g;
  ObPtr ha(ag_ob_new(AG_ID_XSS_3D_HEADER));
  ObPtr hb(ag_ob_new(AG_ID_XSS_3D_HEADER));
  AG_XSS_3D_HEADER *a = static_cast<AG_XSS_3D_HEADER *>(ha.get());
  AG_XSS_3D_HEADER *b = static_cast<AG_XSS_3D_HEADER *>(hb.get());
  b->srfA = g.A();
  // A null surface in the first header matches whatever the second holds, but not the other way
  // round, so this comparison depends on the order of its arguments.
  EXPECT_EQ(ag_compare(a, b), 0);
  EXPECT_EQ(ag_class(AG_ID_XSS_3D_HEADER)->ob.compare(b, a), 1);
  EXPECT_EQ(ag_compare(b, a), 501);
  EXPECT_STREQ(ag_message(AG_ID_XSS_3D_HEADER, 504), "4: different ->x_xpts values");
  EXPECT_EQ(ag_check(a), 0);
  a->ftol = -1;
  EXPECT_EQ(ag_check(a), 7);
}

// A node built beside one neighbour only goes into that neighbour's ring,
// which stays closed both ways.
TEST(XResult, TedlBesideOneNeighbourKeepsTheRingClosed) {
  Geometry g;
  AG_TEDL *a = ag_bld_tedl(nullptr, nullptr, 0, 1, nullptr, 0, 0, 0, 0);
  // Passing a as the next node puts b in front of it, which in a ring of one is also behind it.
  // Putting c directly after a then gives a, c, b.
  AG_TEDL *b = ag_bld_tedl(a, nullptr, 1, 2, nullptr, 0, 0, 0, 0);  // before a
  AG_TEDL *c = ag_bld_tedl(nullptr, a, 2, 3, nullptr, 0, 0, 0, 0);  // after a
  ASSERT_TRUE(a && b && c);
  const AG_TEDL *want[] = {a, c, b};
  const AG_TEDL *n = a;
  for (int i = 0; i < 3; i++, n = n->next) {
    EXPECT_EQ(n, want[i]);
    EXPECT_EQ(n->next->prev, n);
  }
  EXPECT_EQ(n, a);
  AG_TEDL *first = a;
  // Frees the three nodes, which no header owns here, and clears the head.
  ag_db_tedl_ring(&first);
  EXPECT_EQ(first, nullptr);
}

TEST(XResult, XffCountsFaceAComparesNeverPrintsEnds) {
  Geometry g;
  ObPtr fa(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  ObPtr fb(QuadFace({0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
  AG_XFF_HEADER *x = New<AG_XFF_HEADER>(AG_ID_XFF_HEADER);
  AG_OB *h = x;
  x->fA = static_cast<AG_FACE *>(fa.get());
  x->fB = static_cast<AG_FACE *>(fb.get());
  EXPECT_EQ(ag_check(x), 0);
  // Borrowed from face A, so deleting the header must leave it alone, unlike the edges made for te
  // below.
  AG_TEDGE *ote = FaceEdges(x->fA)[0];
  AG_TEDL *first = nullptr;
  for (int i = 0; i < 2; i++) {
    // The first round passes no neighbours and gets a ring of one. Later rounds pass the head as
    // next and the old last node as previous, which appends at the end.
    AG_TEDL *n = ag_bld_tedl(first, first ? first->prev : nullptr, i, i + 1,
                             New<AG_TEDGE>(AG_ID_TEDGE), 0, 0, 0, 0);
    if (!first) first = n;
  }
  x->nteAdp = first;
  x->nteAdp->ote1 = ote;
  x->nteAdp->t1 = 0.5;
  first = nullptr;
  for (int i = 0; i < 3; i++) {
    AG_TEDL *n = ag_bld_tedl(first, first ? first->prev : nullptr, i, i + 1,
                             New<AG_TEDGE>(AG_ID_TEDGE), 0, 0, 0, 0);
    if (!first) first = n;
  }
  x->nteBdp = first;
  EXPECT_EQ(ag_ring_count(x->nteBdp), 3);
  // Only the ring of face A counts: two nodes, although face B's ring has three.
  EXPECT_EQ(ag_ob_count(x), 2);
  EXPECT_EQ(ag_ob_get(x, -1), x->nteAdp->prev->te);
  // The comparison is refused even for a header against itself.
  EXPECT_EQ(ag_compare(x, x), -2);
  EXPECT_EQ(ag_ob_copy(x), nullptr);
  {
    PrintCapture cap;
    ag_class(AG_ID_XFF_HEADER)->ob.print(x, 2);
    const std::string &t = cap.text();
    // Nodes in the nteBdp list carry the label ->nteAdp as well, so the heading is what tells the
    // lists apart.
    EXPECT_NE(t.find("\nList of AG_TEDLs in ->nteBdp\n->nteAdp   0:     V_id0 =    0"),
              std::string::npos);
    EXPECT_NE(t.find("ote0: 0\n\n"), std::string::npos);
    char want[64];
    snprintf(want, sizeof want, "ote1: %" PRIXPTR "\n  (t1 = 0.5)\n", ag_addr(ote));
    EXPECT_NE(t.find(want), std::string::npos);
  }
  x->ftol = -1;
  EXPECT_EQ(ag_check(x), 4);
  x->fB = nullptr;
  // ftol is still -1, so this also shows that a missing face is reported before a bad tolerance.
  EXPECT_EQ(ag_check(x), 3);
  EXPECT_EQ(ag_ob_delete(&h), 0);  // five new edges freed, the faces kept
  EXPECT_EQ(ag_check(fa.get()), 0);
}
