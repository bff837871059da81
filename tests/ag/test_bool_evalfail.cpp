/* test_bool_evalfail.cpp: evaluations that fail.  Evaluators refuse a
 * parameter that is not a number and count every failure in the
 * evaluations' record; shell booleans and shell sections whose
 * evaluations fail name the stage or step the failure fell in, and face
 * pairs fail or change nothing.  The linker's --wrap routes the kernel's
 * evaluators (by their C++ symbols) through a switch that makes the k-th
 * call of a run fail, and the progress tick and the sections' step
 * routines through recorders of where each stage or step begins. */
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ag/ag.h"
#include "ag/ag_eval.h"
#include "ag/ag_numeric.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_sh_csec.h"
#include "ag/ag_srf.h"
#include "ag/ag_tefx.h"
#include "ag/ag_xff.h"
#include "bool_fixtures.h"

/* ------------------------------------------------------------------------
 * The switch
 * ------------------------------------------------------------------------ */
namespace {

bool ef_on = false;      // counting (and failing) while set
long ef_calls = 0;       // wrapped evaluator calls since armed
long ef_fail_at = 0;     // the call that fails (0: none)
bool ef_fired = false;
const char *ef_fired_in = nullptr;
std::vector<long> ef_ticks;  // ef_calls at each tick of the boolean's run
int ef_code = 0;  // what the failed call returned
// ef_marks[s]: the calls made before step s of a section began (-1: not
// reached); steps 3 to 8 as the sections number their errors.
long ef_marks[9];

void ef_mark(int step) {
  if (ef_on && ef_marks[step] < 0) ef_marks[step] = ef_calls;
}

/* Whether this call is the one to fail; counts it. */
bool ef_fail_now(const char *name) {
  if (!ef_on) return false;
  if (++ef_calls != ef_fail_at) return false;
  ef_fired = true;
  ef_fired_in = name;
  return true;
}

}  // namespace

// The evaluators, by their C++ symbols.  The call that fails is made with
// a parameter that is not a number, which the evaluator refuses as it
// refuses any evaluation it cannot make: its own failure code, counted in
// the evaluations' record.
#define EF_WRAP(sym, name, params, args, nan_args)              \
  int __real_##sym params;                                       \
  int __wrap_##sym params {                                      \
    if (ef_fail_now(name)) return ef_code = __real_##sym nan_args; \
    return __real_##sym args;                                    \
  }
static const double kNaN = NAN;
extern "C" {
EF_WRAP(_Z16ag_eval_srf_coreddiiP10AG_SURFACEPPd, "ag_eval_srf_core",
        (double u, double v, int nu, int nv, AG_SURFACE *S, double **D), (u, v, nu, nv, S, D),
        (kNaN, v, nu, nv, S, D))
EF_WRAP(_Z11ag_eval_srfddiiP10AG_SURFACEP9AG_SPOINT, "ag_eval_srf",
        (double u, double v, int nu, int nv, AG_SURFACE *S, AG_SPOINT *G), (u, v, nu, nv, S, G),
        (kNaN, v, nu, nv, S, G))
EF_WRAP(_Z19ag_eval_srf_at_nodeddiiP10AG_SURFACEP9AG_SPOINT, "ag_eval_srf_at_node",
        (double u, double v, int nu, int nv, AG_SURFACE *S, AG_SPOINT *G), (u, v, nu, nv, S, G),
        (kNaN, v, nu, nv, S, G))
EF_WRAP(_Z14ag_eval_srf_ptddP10AG_SURFACEPd, "ag_eval_srf_pt",
        (double u, double v, AG_SURFACE *S, double *P), (u, v, S, P), (kNaN, v, S, P))
EF_WRAP(_Z14ag_eval_srf_d1ddP10AG_SURFACEPdS1_S1_, "ag_eval_srf_d1",
        (double u, double v, AG_SURFACE *S, double *P, double *Su, double *Sv),
        (u, v, S, P, Su, Sv), (kNaN, v, S, P, Su, Sv))
EF_WRAP(_Z14ag_eval_srf_d2ddP10AG_SURFACEPdS1_S1_S1_S1_S1_, "ag_eval_srf_d2",
        (double u, double v, AG_SURFACE *S, double *P, double *Su, double *Sv, double *Suu,
         double *Suv, double *Svv),
        (u, v, S, P, Su, Sv, Suu, Suv, Svv), (kNaN, v, S, P, Su, Sv, Suu, Suv, Svv))
EF_WRAP(_Z16ag_eval_srf_spanddiiP10AG_SURFACEPPd, "ag_eval_srf_span",
        (double u, double v, int nu, int nv, AG_SURFACE *S, double **D), (u, v, nu, nv, S, D),
        (kNaN, v, nu, nv, S, D))
EF_WRAP(_Z15ag_eval_bs_corediP9AG_SPLINEPPd, "ag_eval_bs_core",
        (double t, int nd, AG_SPLINE *S, double **D), (t, nd, S, D), (kNaN, nd, S, D))
EF_WRAP(_Z15ag_eval_bs_sidedP9AG_SPLINEPd, "ag_eval_bs_side", (double t, AG_SPLINE *S, double *P),
        (t, S, P), (kNaN, S, P))
EF_WRAP(_Z13ag_eval_bs_d1dP9AG_SPLINEPdS1_, "ag_eval_bs_d1",
        (double t, AG_SPLINE *S, double *P, double *D1), (t, S, P, D1), (kNaN, S, P, D1))
EF_WRAP(_Z13ag_eval_bs_d2dP9AG_SPLINEPdS1_S1_, "ag_eval_bs_d2",
        (double t, AG_SPLINE *S, double *P, double *D1, double *D2), (t, S, P, D1, D2),
        (kNaN, S, P, D1, D2))
EF_WRAP(_Z10ag_eval_bsdiP9AG_SPLINEP9AG_CPOINT, "ag_eval_bs",
        (double t, int nd, AG_SPLINE *S, AG_CPOINT *D), (t, nd, S, D), (kNaN, nd, S, D))
EF_WRAP(_Z14ag_eval_crv_nddiP8AG_CURVEP9AG_CPOINT, "ag_eval_crv_nd",
        (double t, int nd, AG_CURVE *crv, AG_CPOINT *D), (t, nd, crv, D), (kNaN, nd, crv, D))
EF_WRAP(_Z13ag_eval_crv_wdiP9AG_SPLINEP9AG_CPOINT, "ag_eval_crv_w",
        (double t, int nd, AG_SPLINE *S, AG_CPOINT *D), (t, nd, S, D), (kNaN, nd, S, D))

// The progress tick: the calls made by the end of each stage.
int __real__Z7ag_ticki(int owner);
int __wrap__Z7ag_ticki(int owner) {
  if (ef_on && owner == AG_SH_BOOL_TICK) ef_ticks.push_back(ef_calls);
  return __real__Z7ag_ticki(owner);
}

// Where the steps of a section begin: each of these routines marks the
// calls made before it was entered (the first entry counts).
#define EF_MARK(sym, step, ret, params, args)  \
  ret __real_##sym params;                     \
  ret __wrap_##sym params {                    \
    ef_mark(step);                             \
    return __real_##sym args;                  \
  }
EF_MARK(_Z16ag_tef_link_endsP7AG_TEFXS0_, 3, void, (AG_TEFX * a, AG_TEFX *b), (a, b))
EF_MARK(_Z17ag_te_refine_endsP7AG_TEFXPi, 4, void, (AG_TEFX * x, int *st), (x, st))
EF_MARK(_Z12ag_te_refineP7AG_TEFXP13AG_FACE_TEDLSPi, 5, void,
        (AG_TEFX * x, AG_FACE_TEDLS *l, int *st), (x, l, st))
EF_MARK(_Z11ag_segs_updPP13AG_FACE_TEDLSPiS2_, 6, void, (AG_FACE_TEDLS * *l, int *open, int *st),
        (l, open, st))
EF_MARK(_Z17ag_sh_split_facesPP13AG_FACE_TEDLSPi, 7, void, (AG_FACE_TEDLS * *l, int *st), (l, st))
EF_MARK(_Z16ag_sh_gcon_resetP8AG_SHELLi, 8, int, (AG_SHELL * sh, int f), (sh, f))
// The orientation of shells made during a boolean, reversed on request
// (never the operands'), as a miscounted ray would leave it.
AG_SHELL *eo_a = nullptr, *eo_b = nullptr;
bool eo_reverse = false;
void __real__Z15ag_sh_set_outerP8AG_SHELL(AG_SHELL *sh);
void __wrap__Z15ag_sh_set_outerP8AG_SHELL(AG_SHELL *sh) {
  __real__Z15ag_sh_set_outerP8AG_SHELL(sh);
  if (eo_reverse && sh && sh != eo_a && sh != eo_b) sh->outer = -sh->outer;
}
}  // extern "C"

namespace {

const char *const kOps[3] = {"union", "intersect", "difference"};

/* ------------------------------------------------------------------------
 * Evaluators refusing parameters that are not numbers
 * ------------------------------------------------------------------------ */

/* Every face surface and every tedge curve of the shells. */
void EfGeometry(AG_SHELL *sh, std::vector<AG_SURFACE *> *srfs, std::vector<AG_CURVE *> *crvs) {
  AG_FACE *f = sh->f;
  do {
    srfs->push_back(f->srf);
    AG_BOUNDARY *b = f->ob;
    do {
      AG_TEDGE *te = b->te0;
      do {
        if (AG_CURVE *c = ag_te_edge(te)) crvs->push_back(c);
        te = te->next;
      } while (te != b->te0);
      b = b->next;
    } while (b != f->ob);
    f = f->next;
  } while (f != sh->f);
}

struct EfSrfEntry {
  const char *name;
  int (*eval)(double u, double v, AG_SURFACE *S);
};
const EfSrfEntry kSrfEntries[] = {
    {"ag_eval_srf_pt", [](double u, double v, AG_SURFACE *S) {
       double P[3];
       return ag_eval_srf_pt(u, v, S, P);
     }},
    {"ag_eval_srf_d1", [](double u, double v, AG_SURFACE *S) {
       double P[3], Su[3], Sv[3];
       return ag_eval_srf_d1(u, v, S, P, Su, Sv);
     }},
    {"ag_eval_srf_d2", [](double u, double v, AG_SURFACE *S) {
       double P[3], Su[3], Sv[3], Suu[3], Suv[3], Svv[3];
       return ag_eval_srf_d2(u, v, S, P, Su, Sv, Suu, Suv, Svv);
     }},
    {"ag_eval_srf_core", [](double u, double v, AG_SURFACE *S) {
       double P[3], Su[3], Sv[3];
       double *D[3] = {P, Su, Sv};
       return ag_eval_srf_core(u, v, 1, 1, S, D);
     }},
    {"ag_eval2_0", [](double u, double v, AG_SURFACE *S) {
       double P[3];
       return ag_eval2_0(u, v, S, P);
     }},
    {"ag_eval2_1", [](double u, double v, AG_SURFACE *S) {
       double P[3], Pu[3], Pv[3];
       return ag_eval2_1(u, v, S, P, Pu, Pv);
     }},
};

struct EfCrvEntry {
  const char *name;
  int (*eval)(double t, AG_CURVE *crv);
};
const EfCrvEntry kCrvEntries[] = {
    {"ag_eval_crv_pt", [](double t, AG_CURVE *c) {
       double P[3];
       return ag_eval_crv_pt(t, c, P);
     }},
    {"ag_eval1_1", [](double t, AG_CURVE *c) {
       double P[3], D1[3];
       return ag_eval1_1(t, c, P, D1);
     }},
    {"ag_eval_crv_nd", [](double t, AG_CURVE *c) {
       double P[3], D1[3];
       AG_CPOINT d1 = {nullptr, nullptr, D1}, p = {&d1, nullptr, P};
       return ag_eval_crv_nd(t, 1, c, &p);
     }},
    {"ag_eval_crv_w", [](double t, AG_CURVE *c) {
       double P[3];
       AG_CPOINT p = {nullptr, nullptr, P};
       return ag_eval_crv_w(t, 0, c->bs0, &p);
     }},
    {"ag_eval_bs_d1", [](double t, AG_CURVE *c) {
       double P[3], D1[3];
       double u = *c->bs0->node0->t;
       if (ag_crv_locate_t(c, &u) < 0) return 0;  // the cursor for the core
       return ag_eval_bs_d1(t, c->bs, P, D1);
     }},
    {"ag_eval_bs", [](double t, AG_CURVE *c) {
       double P[3];
       AG_CPOINT p = {nullptr, nullptr, P};
       double u = *c->bs0->node0->t;
       if (ag_crv_locate_t(c, &u) < 0) return 0;
       return ag_eval_bs(t, 0, c->bs, &p);
     }},
};

}  // namespace

TEST(EvalRefusal, ParametersThatAreNotNumbersFailAndAreCounted) {
  // Planes (the bilinear fast path), a sphere and a bicubic slab; their
  // edges: lines, arcs, cubics.  A NaN in either parameter fails with a
  // negative code and one more failure in the record under the
  // evaluator's routine id; the middle of the domain evaluates and counts
  // nothing.
  const double c0[3] = {0, 0, 0}, d0[3] = {0, 0, 0};
  AG_SHELL *shells[3] = {BoolBox(0, 0, 0, 1, 2, 3), BoolSphere(c0, 2), BoolSlab(d0)};
  std::vector<AG_SURFACE *> srfs;
  std::vector<AG_CURVE *> crvs;
  for (AG_SHELL *sh : shells) {
    ASSERT_NE(sh, nullptr);
    EfGeometry(sh, &srfs, &crvs);
  }
  int quads = 0;
  for (AG_SURFACE *S : srfs) {
    quads += ag_srf_is_plane_quad(S);
    double ud[2], vd[2];
    ag_srf_get_domain(S, ud, vd);
    const double um = 0.5 * (ud[0] + ud[1]), vm = 0.5 * (vd[0] + vd[1]);
    for (const EfSrfEntry &e : kSrfEntries) {
      SCOPED_TRACE(e.name);
      const long n0 = ag_eval_last_fail()->count;
      EXPECT_GE(e.eval(um, vm, S), 0);
      EXPECT_EQ(ag_eval_last_fail()->count, n0);
      const double bad[2][2] = {{NAN, vm}, {um, NAN}};
      for (const auto &uv : bad) {
        const long n = ag_eval_last_fail()->count;
        EXPECT_LT(e.eval(uv[0], uv[1], S), 0);
        EXPECT_GT(ag_eval_last_fail()->count, n);
        EXPECT_EQ(ag_eval_last_fail()->routine, AG_EVAL_ERR_SRF);
        EXPECT_LT(ag_eval_last_fail()->error, 0);
      }
    }
  }
  EXPECT_GT(quads, 0);
  for (AG_CURVE *c : crvs) {
    const double tm = 0.5 * (*c->bs0->node0->t + *c->bs0->noden->t);
    for (const EfCrvEntry &e : kCrvEntries) {
      SCOPED_TRACE(e.name);
      const long n0 = ag_eval_last_fail()->count;
      EXPECT_GE(e.eval(tm, c), 0);
      EXPECT_EQ(ag_eval_last_fail()->count, n0);
      EXPECT_LT(e.eval(NAN, c), 0);
      EXPECT_GT(ag_eval_last_fail()->count, n0);
      EXPECT_EQ(ag_eval_last_fail()->routine, AG_EVAL_ERR_CRV);
      EXPECT_LT(ag_eval_last_fail()->error, 0);
    }
  }
  for (AG_SHELL *&sh : shells) ag_ob_delete_as(&sh);
}

/* ------------------------------------------------------------------------
 * Booleans whose evaluations fail
 * ------------------------------------------------------------------------ */
namespace {

AG_SHELL *EfRun(int op, AG_SHELL *A, AG_SHELL *B, int *status) {
  return op == 0   ? ag_sh_bool(A, B, 1e-6, status)
         : op == 1 ? ag_sh_bool_flip2(A, B, 1e-6, status)
                   : ag_sh_bool_flip1(A, B, 1e-6, status);
}

/* Arms the switch for one boolean: call fail_at fails (0: none). */
struct EfArm {
  explicit EfArm(long fail_at) {
    ef_calls = 0;
    ef_fail_at = fail_at;
    ef_fired = false;
    ef_fired_in = nullptr;
    ef_code = 0;
    ef_ticks.clear();
    for (long &m : ef_marks) m = -1;
    ef_on = true;
  }
  ~EfArm() { ef_on = false; }
};

const BoolCase *EfCase(const std::string &name) {
  for (const BoolCase &c : BoolCases())
    if (c.name == name) return &c;
  return nullptr;
}

/* The stage (1 to 7) of call k of a run whose stages ended at the calls
 * ticks (the driver ticks once at the end of each of stages 1 to 6 and
 * once in stage 7 before the result's checks). */
int EfStageOf(long k, const std::vector<long> &ticks) {
  for (size_t s = 0; s < ticks.size() && s < 6; s++)
    if (k <= ticks[s]) return (int)s + 1;
  return AG_SH_BOOL_STAGE_BUILD;
}

/* The entity a failure at stage names: the shell for the tedge data, the
 * nodes and the assembly (or a face of it), the face pair for the pairs,
 * a tedge for the split and the re-pointing, a face for the joins. */
bool EfEntityFits(const AG_SH_BOOL_FAIL *f) {
  switch (f->stage) {
    case AG_SH_BOOL_STAGE_PAIRS: return f->at == AG_SH_BOOL_AT_PAIR && f->face >= 0 && f->face_b >= 0;
    case AG_SH_BOOL_STAGE_SPLIT:
    case AG_SH_BOOL_STAGE_REFINE:
      return f->at == AG_SH_BOOL_AT_TEDGE && f->face >= 0 && f->tedge >= 0;
    case AG_SH_BOOL_STAGE_JOIN: return f->at == AG_SH_BOOL_AT_FACE && f->face >= 0;
    case AG_SH_BOOL_STAGE_BUILD:
      return f->at == AG_SH_BOOL_AT_SHELL || (f->at == AG_SH_BOOL_AT_FACE && f->face >= 0);
    default: return f->at == AG_SH_BOOL_AT_SHELL && (f->shell == 0 || f->shell == 1);
  }
}

/* A row of the sweeps: the table case and how many calls fail in each
 * stage or step (in each face or tedge pair for the pair sweeps), spread
 * evenly over it. */
struct EfRow {
  const char *name;
  int per;
};

std::string EfRowName(const ::testing::TestParamInfo<EfRow> &info) {
  std::string n = info.param.name;
  for (char &ch : n)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return n;
}

class BoolEvalFail : public ::testing::TestWithParam<EfRow> {};

}  // namespace

TEST_P(BoolEvalFail, EveryFailedEvaluationFailsItsStageByName) {
  // A run that goes through gives the number of evaluator calls and where
  // each stage ends; then calls spread over every stage fail in turn (all
  // of them with ZT_EVALFAIL_EVERY=n, every n-th).  Each must give null,
  // a nonzero status, the hook's last call 6189 with the stage the call
  // fell in, and a record naming that stage, an inner routine, its error
  // and the entity; never a shell, and nothing leaked (the sanitizer
  // build's leak check at exit).
  const EfRow row = GetParam();
  const BoolCase *c = EfCase(row.name);
  ASSERT_NE(c, nullptr) << row.name;
  for (int op = 0; op < 3; op++) {
    SCOPED_TRACE(std::string(row.name) + " " + kOps[op]);
    long total = 0;
    std::vector<long> ticks;
    {
      AG_SHELL *A = c->build_a(), *B = c->build_b();
      ASSERT_TRUE(A && B);
      int status = 0;
      AG_SHELL *sh;
      {
        EfArm arm(0);
        sh = EfRun(op, A, B, &status);
        total = ef_calls;
        ticks = ef_ticks;
      }
      ASSERT_EQ(status, 0);
      ASSERT_NE(sh, nullptr);
      ag_ob_delete_as(&sh);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
    ASSERT_EQ(ticks.size(), 7u);
    std::vector<long> ks;
    if (const char *every = getenv("ZT_EVALFAIL_EVERY")) {
      for (long k = 1, step = atol(every) > 0 ? atol(every) : 1; k <= total; k += step) ks.push_back(k);
    } else {
      long begin = 1;
      for (int s = 1; s <= 7; s++) {
        const long end = s <= 6 ? ticks[(size_t)s - 1] : total, n = end - begin + 1;
        const long m = n < row.per ? n : row.per;
        for (long i = 0; i < m; i++) ks.push_back(m == 1 ? begin : begin + (n - 1) * i / (m - 1));
        begin = end + 1;
      }
    }
    for (long k : ks) {
      const int stage = EfStageOf(k, ticks);
      AG_SHELL *A = c->build_a(), *B = c->build_b();
      int status = 0;
      AG_SHELL *sh;
      {
        BoolHookScope hook;
        {
          EfArm arm(k);
          sh = EfRun(op, A, B, &status);
          EXPECT_TRUE(ef_fired) << k;
          EXPECT_LT(ef_code, 0) << k << " " << ef_fired_in;
        }
        const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
        EXPECT_EQ(sh, nullptr) << k << " " << ef_fired_in;
        EXPECT_NE(status, 0) << k << " " << ef_fired_in;
        EXPECT_EQ(f->stage, stage) << k << " " << ef_fired_in << ": routine " << f->routine
                                   << " error " << f->error;
        EXPECT_NE(f->routine, 0) << k;
        EXPECT_NE(f->routine, AG_ERR_SH_BOOL) << k << " " << ef_fired_in;
        EXPECT_NE(f->status, 0) << k;
        EXPECT_TRUE(EfEntityFits(f)) << k << " stage " << f->stage << " at " << f->at << " ("
                                     << f->shell << " " << f->face << " " << f->face_b << " "
                                     << f->tedge << ")";
        ASSERT_FALSE(BoolHookScope::calls.empty()) << k;
        EXPECT_EQ(BoolHookScope::calls.back().routine, AG_ERR_SH_BOOL) << k;
        EXPECT_EQ(BoolHookScope::calls.back().error, f->stage) << k;
      }
      if (sh) ag_ob_delete_as(&sh);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BoolEvalFail,
                         ::testing::Values(EfRow{"overlapping boxes", 24},
                                           EfRow{"through hole", 24},
                                           EfRow{"sphere at a corner", 16},
                                           EfRow{"freeform cut", 12}),
                         EfRowName);

/* ------------------------------------------------------------------------
 * Face pairs and shell sections whose evaluations fail
 * ------------------------------------------------------------------------ */
namespace {

/* The calls to fail in a run of total calls whose steps begin after the
 * calls in begins (ascending): per calls spread evenly over each step, or
 * every n-th call with ZT_EVALFAIL_EVERY=n. */
std::vector<long> EfPick(long total, const std::vector<long> &begins, int per) {
  std::vector<long> ks;
  if (const char *every = getenv("ZT_EVALFAIL_EVERY")) {
    for (long k = 1, step = atol(every) > 0 ? atol(every) : 1; k <= total; k += step) ks.push_back(k);
    return ks;
  }
  std::vector<long> b = begins;
  b.push_back(total);
  long begin = 1;
  for (long end : b) {
    const long n = end - begin + 1;
    if (n <= 0) continue;
    const long m = n < per ? n : per;
    for (long i = 0; i < m; i++) ks.push_back(m == 1 ? begin : begin + (n - 1) * i / (m - 1));
    begin = end + 1;
  }
  return ks;
}

/* A face/face result as its curves' ends and middles (sorted), to tell a
 * run that recovered from a failed evaluation from one that went wrong. */
using EfCurves = std::vector<std::vector<double>>;

EfCurves EfXffCurves(AG_XFF_HEADER *h) {
  EfCurves out;
  for (AG_TEDL *a = h->nteAdp, *b = h->nteBdp; a && b;
       a = a->next == h->nteAdp ? nullptr : a->next, b = b->next) {
    AG_TEDGE *te = a->te && a->te->edge ? a->te : b->te;
    AG_CURVE *c = te ? te->edge : nullptr;
    double d[2];
    std::vector<double> row(9, 1e300);
    if (c && ag_crv_domain(c, d) == 0)
      for (int k = 0; k < 3; k++) ag_eval_crv_pt(d[0] + 0.5 * k * (d[1] - d[0]), c, &row[3 * k]);
    out.push_back(row);
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool EfSameCurves(const EfCurves &x, const EfCurves &y) {
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); i++)
    for (size_t j = 0; j < x[i].size(); j++)
      if (!(fabs(x[i][j] - y[i][j]) <= 1e-6)) return false;
  return true;
}

/* Intersects fa with fb: the status, the curves, the evaluator calls. */
int EfXff(AG_FACE *fa, AG_FACE *fb, EfCurves *curves) {
  AG_XFF_HEADER *h = ag_bld_xffh(fa, fb, nullptr, nullptr, 1e-6);
  int status = 0;
  ag_x_face_face(h, &status);
  const bool was_on = ef_on;
  ef_on = false;
  *curves = EfXffCurves(h);
  ef_on = was_on;
  ag_db_xffh(&h);
  return status;
}

std::vector<AG_FACE *> EfFaces(AG_SHELL *sh) {
  std::vector<AG_FACE *> v;
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) v.push_back(f);
  return v;
}

/* A tedge/face crossing ring as its records' parameters, points and side
 * codes, to tell a run that recovered from one that went wrong. */
EfCurves EfTefRing(const AG_TEFXD *ring) {
  EfCurves out;
  for (const AG_TEFXD *x = ring; x; x = x->next == ring ? nullptr : x->next) {
    std::vector<double> row = {x->t, x->P[0], x->P[1], x->P[2]};
    for (const AG_TEFXD_PT *p = x->pts; p; p = p->next == x->pts ? nullptr : p->next) {
      row.push_back(p->side0);
      row.push_back(p->side1);
    }
    out.push_back(row);
  }
  return out;
}

/* Every tedge of a shell, by face and position. */
std::vector<AG_TEDGE *> EfTedges(AG_SHELL *sh) {
  std::vector<AG_TEDGE *> v;
  for (AG_FACE *f : EfFaces(sh))
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
      for (AG_TEDGE *t = b->te0; t; t = t->next == b->te0 ? nullptr : t->next) v.push_back(t);
  return v;
}

/* The number of faces of A and B, and of the tedges of each. */
void EfCounts(const BoolCase *c, size_t *fa, size_t *fb, size_t *ta, size_t *tb) {
  AG_SHELL *A = c->build_a(), *B = c->build_b();
  *fa = *fb = *ta = *tb = 0;
  if (A && B) {
    *fa = EfFaces(A).size();
    *fb = EfFaces(B).size();
    *ta = EfTedges(A).size();
    *tb = EfTedges(B).size();
  }
  ag_ob_delete_as(&A);
  ag_ob_delete_as(&B);
}

/* Sweeps pairs (i, j) of ni x nj whose clean run (no failure) succeeds
 * with a result, up to most of them: run(i, j, k, &result, &calls) makes
 * call k fail (0: none) and gives the status.  Each chosen call fails in
 * turn; a run that reports success must give the clean run's result (an
 * evaluation the routines recovered from).  The number of pairs swept. */
template <typename Run>
int EfSweepPairs(size_t ni, size_t nj, int most, int per, const char *what, Run run) {
  int pairs = 0;
  for (size_t i = 0; i < ni && pairs < most; i++) {
    for (size_t j = 0; j < nj && pairs < most; j++) {
      EfCurves clean;
      long total = 0;
      if (run(i, j, 0, &clean, &total) != 0 || clean.empty()) continue;
      SCOPED_TRACE(std::string(what) + " " + std::to_string(i) + ", " + std::to_string(j));
      pairs++;
      for (long k : EfPick(total, {}, per)) {
        EfCurves got;
        long calls = 0;
        if (run(i, j, k, &got, &calls) == 0) {
          EXPECT_TRUE(EfSameCurves(got, clean))
              << k << " " << ef_fired_in << ": " << got.size() << " for " << clean.size();
        }
      }
    }
  }
  return pairs;
}

class XffEvalFail : public ::testing::TestWithParam<EfRow> {};
class SectionEvalFail : public ::testing::TestWithParam<EfRow> {};

}  // namespace

TEST_P(XffEvalFail, FailedEvaluationFailsThePairOrChangesNothing) {
  // Face pairs of a row that meet (up to three), each intersected once
  // without failures; then one evaluator call after another fails, on
  // fresh shapes each time (faces keep what they have computed).  The
  // pair must fail with a nonzero status, having named a routine to the
  // error hook, or give the same curves as the clean run (an evaluation
  // the routines recovered from): never other curves reported as success.
  const EfRow row = GetParam();
  const BoolCase *c = EfCase(row.name);
  ASSERT_NE(c, nullptr) << row.name;
  auto run = [&](size_t i, size_t j, long k, EfCurves *curves, long *total) {
    AG_SHELL *A = c->build_a(), *B = c->build_b();
    EXPECT_TRUE(A && B);
    BoolHookScope hook;
    int status;
    {
      EfArm arm(k);
      status = EfXff(EfFaces(A)[i], EfFaces(B)[j], curves);
      *total = ef_calls;
    }
    if (k && status != 0) {
      EXPECT_TRUE(ef_fired) << k;
      EXPECT_FALSE(BoolHookScope::calls.empty()) << k << " " << ef_fired_in << " status " << status;
    }
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
    return status;
  };
  size_t na, nb, ta, tb;
  EfCounts(c, &na, &nb, &ta, &tb);
  EXPECT_GT(EfSweepPairs(na, nb, 3, row.per, "faces", run), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, XffEvalFail,
                         ::testing::Values(EfRow{"through hole", 40},
                                           EfRow{"sphere at a corner", 40},
                                           EfRow{"equal perpendicular cylinders", 40},
                                           EfRow{"freeform cut", 30}),
                         EfRowName);

class TefEvalFail : public ::testing::TestWithParam<EfRow> {};

TEST_P(TefEvalFail, FailedEvaluationFailsTheTedgeOrChangesNothing) {
  // Tedges of each shell against faces of the other that cross (up to
  // three pairs each way, on fresh shapes each run), the way every shell
  // operation and face pair gathers its crossings: a failed evaluation
  // must give a nonzero status and no ring, or the clean run's ring (same
  // parameters, points and side codes), never crossings made from a point
  // never had.
  const EfRow row = GetParam();
  const BoolCase *c = EfCase(row.name);
  ASSERT_NE(c, nullptr) << row.name;
  size_t na, nb, ta, tb;
  EfCounts(c, &na, &nb, &ta, &tb);
  int pairs = 0;
  for (int way = 0; way < 2; way++) {
    auto run = [&](size_t i, size_t j, long k, EfCurves *got, long *total) {
      AG_SHELL *A = c->build_a(), *B = c->build_b();
      EXPECT_TRUE(A && B);
      int status = 0, flag = 0;
      AG_TEFXD *ring = nullptr;
      {
        EfArm arm(k);
        ag_x_te_fac(EfTedges(way ? B : A)[i], EfFaces(way ? A : B)[j], 1e-6, &ring, &flag, &status);
        *total = ef_calls;
      }
      *got = EfTefRing(ring);
      if (status) {
        EXPECT_EQ(ring, nullptr) << k << " " << ef_fired_in;
      }
      ag_db_tefxd_ring(&ring);
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
      return status;
    };
    pairs += EfSweepPairs(way ? tb : ta, way ? na : nb, 3, row.per,
                          way ? "B's tedge, A's face" : "A's tedge, B's face", run);
  }
  EXPECT_GT(pairs, 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, TefEvalFail,
                         ::testing::Values(EfRow{"overlapping boxes", 30},
                                           EfRow{"through hole", 30},
                                           EfRow{"sphere at a corner", 30},
                                           EfRow{"freeform cut", 30}),
                         EfRowName);

TEST_P(SectionEvalFail, FailedEvaluationFailsTheSectionStepByName) {
  // The section of A by B (ag_sh_csec) and the chains of both
  // (ag_sh_sh_segs), each run once without failures to find where its
  // steps begin; then calls spread over every step fail in turn.  Each
  // must fail in the step the call fell in (by where the steps began in
  // that same run: the order in which some steps walk their records, and
  // so the number of calls, may change from run to run): the section
  // null, status nonzero, the hook's last call its routine with that step
  // after an inner routine's report, and the booleans' record naming the
  // step; the chains freed, code minus the step and the same reports.
  const EfRow row = GetParam();
  const BoolCase *c = EfCase(row.name);
  ASSERT_NE(c, nullptr) << row.name;
  for (int which = 0; which < 2; which++) {
    SCOPED_TRACE(which ? "ag_sh_sh_segs" : "ag_sh_csec");
    // One run: 0 done, else the failing step (-1 a null section with a
    // status, -2 no result and no failure, -3 a result with a status);
    // the calls made and where the steps began.
    auto run = [&](long k, long *total, long marks[9]) {
      AG_SHELL *A = c->build_a(), *B = c->build_b();
      EXPECT_TRUE(A && B);
      int step = 0;
      {
        EfArm arm(k);
        if (which == 0) {
          int status = 0;
          AG_SHELL *sh = ag_sh_csec(A, B, 1e-6, &status);
          if (!sh) step = status ? -1 : -2;
          if (sh && status) step = -3;
          ag_ob_delete_as(&sh);
        } else {
          AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
          int code = 0;
          ag_sh_sh_segs(A, B, 1e-6, &XA, &XB, &code);
          step = code < 0 ? -code : (XA && XB && code == 0 ? 0 : -2);
          if (code < 0 && (XA || XB)) step = -3;
          ag_db_ffseg_list(&XA, 1);
          ag_db_ffseg_list(&XB, 1);
        }
        *total = ef_calls;
        for (int s = 0; s < 9; s++) marks[s] = ef_marks[s];
      }
      ag_ob_delete_as(&A);
      ag_ob_delete_as(&B);
      return step;
    };
    // The steps' first calls in a run: a section's error numbers, the
    // chains' (1 data, 3 pairs, 4 ordering).
    auto steps_of = [&](const long marks[9], std::vector<long> *begins, std::vector<int> *steps) {
      begins->clear();
      *steps = {1};
      for (int s = 3; s <= 8; s++) {
        if (marks[s] < 0 || (which == 1 && s != 3 && s != 6)) continue;
        begins->push_back(marks[s]);
        steps->push_back(which == 1 && s == 6 ? AG_SH_SH_SEGS_ERR_ORDER : s);
      }
    };
    long total = 0, marks[9];
    ASSERT_EQ(run(0, &total, marks), 0) << "the clean run";
    std::vector<long> begins;
    std::vector<int> steps;
    steps_of(marks, &begins, &steps);
    for (long k : EfPick(total, begins, row.per)) {
      BoolHookScope hook;
      long calls = 0;
      const int got = run(k, &calls, marks);
      if (!ef_fired) {  // this run made fewer calls
        EXPECT_EQ(got, 0) << k;
        continue;
      }
      steps_of(marks, &begins, &steps);
      int want = steps[0];
      for (size_t i = 0; i < begins.size(); i++)
        if (k > begins[i]) want = steps[i + 1];
      const int routine = which ? AG_ERR_SH_SH_SEGS : AG_ERR_SH_CSEC;
      if (which == 0) {
        EXPECT_EQ(got, -1) << k << " " << ef_fired_in << " (step " << want << ")";
      } else {
        EXPECT_EQ(got, want) << k << " " << ef_fired_in;
      }
      ASSERT_GE(BoolHookScope::calls.size(), 2u) << k << " " << ef_fired_in;
      EXPECT_EQ(BoolHookScope::calls.back().routine, routine) << k;
      EXPECT_EQ(BoolHookScope::calls.back().error, want) << k << " " << ef_fired_in;
      EXPECT_NE(BoolHookScope::calls.front().routine, routine) << k;
      if (which == 0) {
        const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
        EXPECT_EQ(f->stage, want == AG_SH_CSEC_ERR_CHECK ? AG_SH_BOOL_STAGE_BUILD : want) << k;
        EXPECT_EQ(f->routine, AG_ERR_SH_CSEC) << k;
        EXPECT_EQ(f->error, want) << k;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SectionEvalFail,
                         ::testing::Values(EfRow{"overlapping boxes", 12},
                                           EfRow{"through hole", 12},
                                           EfRow{"sphere at a corner", 10},
                                           EfRow{"freeform cut", 8}),
                         EfRowName);

TEST(BoolOrientation, AResultTurnedTheWrongWayFailsTheBuildStage) {
  // Each operation's result must bound the side its operands imply (the
  // union of two solids is a solid; with either turned inside out, the
  // outside of one).  A result whose faces bound the other side fails
  // stage 7 by name and is deleted, in every operation; the same runs
  // with the orientation as computed give their shells.
  for (const char *name : {"overlapping boxes", "sphere at a corner"}) {
    const BoolCase *c = EfCase(name);
    ASSERT_NE(c, nullptr) << name;
    for (int op = 0; op < 3; op++) {
      for (bool reverse : {false, true}) {
        SCOPED_TRACE(std::string(name) + " " + kOps[op] + (reverse ? " reversed" : ""));
        AG_SHELL *A = c->build_a(), *B = c->build_b();
        ASSERT_TRUE(A && B);
        int status = 0;
        AG_SHELL *sh;
        {
          BoolHookScope hook;
          eo_a = A;
          eo_b = B;
          eo_reverse = reverse;
          sh = EfRun(op, A, B, &status);
          eo_reverse = false;
          if (reverse) {
            const AG_SH_BOOL_FAIL *f = ag_sh_bool_last_fail();
            EXPECT_EQ(sh, nullptr);
            EXPECT_NE(status, 0);
            EXPECT_EQ(f->stage, AG_SH_BOOL_STAGE_BUILD);
            EXPECT_EQ(f->at, AG_SH_BOOL_AT_SHELL);
            ASSERT_FALSE(BoolHookScope::calls.empty());
            EXPECT_EQ(BoolHookScope::calls.back().routine, AG_ERR_SH_BOOL);
            EXPECT_EQ(BoolHookScope::calls.back().error, AG_SH_BOOL_STAGE_BUILD);
          } else {
            EXPECT_EQ(status, 0);
            ASSERT_NE(sh, nullptr);
            EXPECT_EQ(sh->outer, 1);
          }
        }
        if (sh) ag_ob_delete_as(&sh);
        ag_ob_delete_as(&A);
        ag_ob_delete_as(&B);
      }
    }
  }
}
