// Tests of the surface list class (check, stream, sub-objects, union box,
// loops) and of the rational tensor-product basis derivatives (plain
// products, partition of unity, zero weights, values from sympy).
#include <gtest/gtest.h>
#include <math.h>
#include <stdio.h>

#include <string>

#include "srf_fixtures.h"

namespace {

// The caller owns the new list and must free it, through ObPtr or ag_ob_delete.
AG_SRFS_LIST *NewList() { return static_cast<AG_SRFS_LIST *>(ag_ob_new(AG_ID_SRFS_LIST)); }

// A bilinear patch on the unit square. In 3-D only the corner i = j = 1 is lifted, by 0.5, so z
// runs from z to z + 0.5; in 2-D the z argument has no effect.
SrfSpec Flat(int dim, double z) {
  SrfSpec s = GridSpec(dim, 1, 1, {0, 1}, {0, 1}, [dim, z](int i, int j) {
    std::vector<double> p = {(double)i, (double)j};
    if (dim == 3) p.push_back(z + 0.5 * i * j);
    return p;
  });
  // The box holds all lower limits, then all upper ones: (0, 0, z, 1, 1, z + 0.5) in 3-D and (0,
  // 0, 1, 1) in 2-D.
  s.box.assign(2 * dim, 0.0);
  for (int c = 0; c < dim; c++) s.box[dim + c] = 1.0;
  if (dim == 3) s.box[2] = z, s.box[5] = z + 0.5;
  return s;
}

TEST(SurfaceList, EmptyListWritesOneZero) {
  ObPtr l(NewList());
  EXPECT_EQ(0, ag_check(l.get()));
  const Bytes b = StreamBytes(l.get());
  const char name[] = "AG_SRFS_LIST";
  // sizeof counts the terminating NUL, so the name takes 13 bytes, and with the four zero bytes
  // the stream is 17 long.
  Bytes expect(name, name + sizeof name);
  expect.insert(expect.end(), {0, 0, 0, 0});
  EXPECT_EQ(Hex(expect), Hex(b));
  ObPtr back = ReadStream(b);
  ASSERT_TRUE(back);
  EXPECT_EQ(0, ag_ob_count(back.get()));
}

TEST(SurfaceList, MembersStreamAndIndex) {
  ObPtr l(NewList());
  auto *list = static_cast<AG_SRFS_LIST *>(l.get());
  SrfPtr a = ReadSurface(Flat(2, 0)), b = ReadSurface(Flat(3, -2)), c = ReadSurface(Flat(3, 1));
  // Plain pointers are kept for the index checks below, because release() empties the SrfPtrs when
  // the list takes over the surfaces.
  AG_SURFACE *pa = a.get(), *pc = c.get();
  ASSERT_EQ(0, ag_srfl_append(list, a.release()));
  ASSERT_EQ(0, ag_srfl_append(list, b.release()));
  ASSERT_EQ(0, ag_srfl_append(list, c.release()));
  EXPECT_EQ(0, ag_check(l.get()));
  EXPECT_EQ(3, ag_dim(l.get()));
  // Indices wrap round: with three members, -1 is the last one and 3 is the first again.
  EXPECT_EQ(pc, ag_ob_get(l.get(), -1));
  EXPECT_EQ(pa, ag_ob_get(l.get(), 3));
  // The union box takes its third coordinate from the 3-D surfaces alone.
  double lo[3], hi[3];
  // The 3-D members span z from -2 to -1.5 and from 1 to 1.5, so the union is -2 to 1.5. Counting
  // the flat 2-D member as z = 0 would not show in these limits.
  ASSERT_EQ(0, ag_box_get(l.get(), lo, hi));
  EXPECT_EQ(0.0, lo[0]);
  EXPECT_EQ(1.0, hi[1]);
  EXPECT_EQ(-2.0, lo[2]);
  EXPECT_EQ(1.5, hi[2]);
  ObPtr back = ReadStream(StreamBytes(l.get()));
  ASSERT_TRUE(back);
  EXPECT_EQ(0, ag_compare(l.get(), back.get()));
  EXPECT_GT(ag_ob_size(l.get()), 3 * (long)sizeof(AG_SURFACE));
  // srfs pointing into another list.
  ObPtr other(NewList());
  ag_srfl_append(static_cast<AG_SRFS_LIST *>(other.get()), ReadSurface(Flat(2, 0)).release());
  // The current-member pointer is saved and put back, since the list must be valid again for the
  // comparisons that follow and for its own deletion.
  AG_SRFS *keep = list->srfs;
  list->srfs = static_cast<AG_SRFS_LIST *>(other.get())->srfs0;
  EXPECT_EQ(9, ag_check(l.get()));
  list->srfs = keep;
  EXPECT_EQ(0, ag_compare(l.get(), back.get()));
  EXPECT_EQ(501, ag_compare(l.get(), other.get()));
  const double T[3] = {1, 2, 3};
  EXPECT_EQ(0, ag_translate(l.get(), T));
}

TEST(SurfaceList, ReadsTheSeedFile) {
  const Bytes bytes = DataFile("ag_srfs_list.ag");
  ObPtr l = ReadStream(bytes);
  ASSERT_TRUE(l);
  EXPECT_EQ(2, ag_ob_count(l.get()));
  EXPECT_EQ(0, ag_check(l.get()));
  EXPECT_EQ(0, ag_compare(ag_ob_get(l.get(), 0), ag_ob_get(l.get(), 1)));
  // Writing the list back must give the file's bytes exactly, not just an equal list.
  EXPECT_EQ(Hex(bytes), Hex(StreamBytes(l.get())));
}

TEST(SurfaceList, ReaderTakesOnlySurfaces) {
  ObPtr spline(ReadStream(DataFile("ag_spline.ag")));
  // The spline has to be readable by itself, so that the refusal below comes from its class and
  // not from bad data.
  ASSERT_TRUE(spline);
  const char name[] = "AG_SRFS_LIST";
  Bytes b(name, name + sizeof name);
  // The stream is laid out as the name, a four-byte 1, the member and a closing four-byte 0, so
  // the member's class is the only thing out of place.
  b.insert(b.end(), {0, 0, 0, 1});
  const Bytes member = StreamBytes(spline.get());
  b.insert(b.end(), member.begin(), member.end());
  b.insert(b.end(), {0, 0, 0, 0});
  EXPECT_FALSE(ReadStream(b));
  Bytes bad(name, name + sizeof name);
  bad.insert(bad.end(), {0, 0, 0, 2});
  EXPECT_FALSE(ReadStream(bad));
}

TEST(SurfaceList, LoopIsFreedOnce) {
  AG_SRFS_LIST *list = NewList();
  for (int k = 0; k < 3; k++) ag_srfl_append(list, ReadSurface(Flat(3, k)).release());
  // The last member is linked back to the first in both directions. A walk that waits for a null
  // next would never end here and would come back to members already freed. A raw pointer is used
  // because the deletion is itself under test and must also null it.
  AG_SRFS *last = list->srfs0->next->next;
  last->next = list->srfs0;
  list->srfs0->prev = last;
  AG_OB *ob = list;
  EXPECT_EQ(0, ag_ob_delete(&ob));
  EXPECT_EQ(nullptr, ob);
}

/* ---------------------------------------------------------------------- */

struct Span {
  // A span of degree p needs p knots on each side, and the pointer passed in stands on the span's
  // left end with p - 1 knots before it. For the cubic, U + 2 points at 0, with -2 and -1 behind
  // it and 1, 2, 3 ahead.
  double U[6] = {-2, -1, 0, 1, 2, 3};  // cubic window around [0, 1] (U + 2)
  double V[4] = {0, 0.5, 1.5, 2};      // quadratic window around [0.5, 1.5] (V + 1)
};

/* (mu+1) x (mv+1) storage as row pointers. */
struct Mat {
  std::vector<double> data;
  std::vector<double *> rows;
  // The row pointers refer to this object's own data, so a copied Mat would still point into the
  // storage of the first. Hand p() to the functions instead.
  Mat(int r, int c) : data((size_t)r * c), rows((size_t)r) {
    for (int a = 0; a < r; a++) rows[(size_t)a] = &data[(size_t)a * c];
  }
  double **p() { return rows.data(); }
};

TEST(RationalBasis, EqualWeightsGivePlainProducts) {
  Span s;
  const int mu = 3, mv = 2;
  Mat W(mu + 1, mv + 1), out(mu + 1, mv + 1), Nu(3, mu + 1), Nv(3, mv + 1);
  // A common weight cancels: w N M / (w * sum of N M) = N M, because each basis sums to 1.
  for (double &w : W.data) w = 2.5;
  // Row i of Nu and Nv holds the derivatives of order i, hence three rows for orders 0 to 2.
  ag_bs_basis_all(s.U + 2, mu, 0.3, Nu.p(), 2);
  ag_bs_basis_all(s.V + 1, mv, 0.9, Nv.p(), 2);
  for (int i = 0; i <= 2; i++)
    for (int j = 0; j <= 2; j++) {
      ASSERT_EQ(0, ag_eval_rat_srf_drv(s.U + 2, s.V + 1, W.p(), mu, mv, 0.3, 0.9, out.p(), i, j));
      double sum = 0;
      for (int a = 0; a <= mu; a++)
        for (int b = 0; b <= mv; b++) {
          EXPECT_NEAR(Nu.rows[i][a] * Nv.rows[j][b], out.rows[a][b], 1e-13) << i << j;
          sum += out.rows[a][b];
        }
      // The functions sum to 1, so the sum of any derivative of them is 0.
      EXPECT_NEAR(i == 0 && j == 0 ? 1.0 : 0.0, sum, 1e-13);
    }
}

TEST(RationalBasis, ZeroWeightsAndFreeing) {
  Span s;
  Mat W(4, 3), out(4, 3);
  // W is zero-filled by its vector, so the weighted sum in the denominator is zero, which is
  // reported as -2.
  EXPECT_EQ(-2, ag_eval_rat_srf_drv(s.U + 2, s.V + 1, W.p(), 3, 2, 0.3, 0.9, out.p(), 1, 0));
  // The plain products are left: order (1, 0) of the u basis.
  EXPECT_EQ(1, ag_eval_rat_srf_drv(nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0));
  // Repeating the call with null arguments gives 1 again, so it does not depend on a real
  // evaluation in between.
  EXPECT_EQ(1, ag_eval_rat_srf_drv(nullptr, nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0));
  EXPECT_EQ(-1, ag_eval_rat_srf_drv(s.U + 2, s.V + 1, W.p(), 3, 2, 0.3, 0.9, out.p(), -1, 0));
  AG_BASIS_WORK *w = ag_basis_work_new();
  ASSERT_TRUE(w);
  EXPECT_EQ(-1, ag_basis_work_size(w, -1, 0));
  EXPECT_EQ(0, ag_basis_work_size(w, 3, 2));
  EXPECT_EQ(3, w->p);
  // Sizes (0, 0) return -2 and set p back to -1, replacing the 3 stored by the call before.
  EXPECT_EQ(-2, ag_basis_work_size(w, 0, 0));
  EXPECT_EQ(-1, w->p);
  ag_mem_free(&w);
}

// The script's knot lists have one more knot at each end than Span, because sympy needs the full
// support of every function. Those outer knots do not affect values on the middle span, so the two
// sides agree.
TEST(RationalBasis, MatchesSympy) {
  // R(a,b) = w N_a M_b / sum w N M on one span of uniform cubic x
  // quadratic B-splines; the reference differentiates symbolically.
  const char *script =
      "import sympy as sp\n"
      "u,v=sp.symbols('u v')\n"
      "uu,vv=sp.Rational(3,10),sp.Rational(9,10)\n"
      "def piece(f,x,x0):\n"
      "  return next(e for e,c in f.args if c.subs(x,x0))\n"
      "KU=[sp.Integer(k) for k in range(-3,5)]\n"
      "KV=[sp.Rational(k,2) for k in (-1,0,1,3,4,5)]\n"
      "Nu=[piece(sp.bspline_basis(3,tuple(KU),i,u),u,uu) for i in range(4)]\n"
      "Nv=[piece(sp.bspline_basis(2,tuple(KV),i,v),v,vv) for i in range(3)]\n"
      "W=[[1+sp.Rational((a*3+b)%4,4) for b in range(3)] for a in range(4)]\n"
      "D=sum(W[a][b]*Nu[a]*Nv[b] for a in range(4) for b in range(3))\n"
      "for i,j in [(0,0),(1,0),(0,1),(2,1),(1,2),(3,0)]:\n"
      "  for a in range(4):\n"
      "    print(' '.join('%.17g'%float(sp.diff(W[a][b]*Nu[a]*Nv[b]/D,u,i,v,j).subs({u:uu,v:vv})) for b in range(3)))\n";
  const std::string path = std::string(ZT_TEST_TMP_DIR) + "/rat_basis.py";
  FILE *f = fopen(path.c_str(), "w");
  if (!f) GTEST_SKIP() << "no temporary directory";
  fputs(script, f);
  fclose(f);
  // popen starts a shell, so a missing interpreter does not give a null pointer here; it shows up
  // as empty output, which the count of values below catches.
  FILE *p = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
  if (!p) GTEST_SKIP() << "/usr/bin/python3 cannot be started";
  std::vector<double> ref;
  double x;
  while (fscanf(p, "%lf", &x) == 1) ref.push_back(x);
  pclose(p);
  // Six derivative orders with 4 x 3 values each make 72 numbers; any other count means the script
  // did not run through, and the test is skipped, not failed.
  if (ref.size() != 6 * 12) GTEST_SKIP() << "sympy (Debian python3-sympy) is not usable";
  Span s;
  Mat W(4, 3), out(4, 3);
  // These weights must match W in the script: a = 2, b = 1 gives 1 + 0.25 * (7 % 4) = 1.75.
  for (int a = 0; a < 4; a++)
    for (int b = 0; b < 3; b++) W.rows[a][b] = 1 + 0.25 * ((a * 3 + b) % 4);
  // The orders must stand in the script's sequence, since k simply walks through ref: order (2, 1)
  // with a = 1, b = 2 is entry 3 * 12 + 3 + 2 = 41.
  const int orders[6][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 1}, {1, 2}, {3, 0}};
  size_t k = 0;
  for (const auto &o : orders) {
    ASSERT_EQ(0, ag_eval_rat_srf_drv(s.U + 2, s.V + 1, W.p(), 3, 2, 0.3, 0.9, out.p(), o[0], o[1]));
    for (int a = 0; a < 4; a++)
      for (int b = 0; b < 3; b++, k++)
        EXPECT_NEAR(ref[k], out.rows[a][b], 1e-12 * (1 + fabs(ref[k]))) << o[0] << o[1] << a << b;
  }
}

}  // namespace
