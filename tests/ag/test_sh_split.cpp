/* test_sh_split.cpp: faces cut along the chains of a shell operation:
 * open chains keep their side and drop the faces beyond, closed chains
 * become holes or pieces, old holes stay in kept loops, straight ends
 * meet with widened tolerances; the rings, the delete set and the nesting
 * tree on their own; every error of the split, the faces' making and the
 * assembly, each leaving shells that delete cleanly. */
#include <gtest/gtest.h>

#include <math.h>

#include <algorithm>
#include <vector>

#include "af_malloc_fail.h"
#include "ag/ag.h"
#include "ag/ag_mass.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_srf_edit.h"
#include "bool_fixtures.h"

namespace {

struct Split {
  AG_SHELL *A = nullptr, *B = nullptr;
  AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
  Split(AG_SHELL *a, AG_SHELL *b, bool flip_b = false) : A(a), B(b) {
    if (flip_b) ag_sh_flip(B);
    int status = 0;
    EXPECT_EQ(ag_sh_bool_segs(A, B, 1e-6, &XA, &XB, &status), 0);
  }
  ~Split() {
    ag_db_ffseg_list(&XA, 1);
    ag_db_ffseg_list(&XB, 1);
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  /* Splits A along XA, freeing XA as the caller must (its tedges now the
   * faces'). */
  int SplitA() {
    int status = 0;
    ag_sh_split_faces(&XA, &status);
    ag_db_ffseg_list(&XA, 0);
    return status;
  }
};

int TelCount(AG_TEL *ring) {
  int n = 0;
  for (AG_TEL *x = ring; x; x = x->next == ring ? nullptr : x->next) n++;
  return n;
}

int Faces(AG_SHELL *sh) {
  int n = 0;
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) n++;
  return n;
}

int Loops(AG_FACE *f) {
  int n = 0;
  for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next) n++;
  return n;
}

double Area(AG_FACE *f) {
  double a = 0, e = 0;
  EXPECT_EQ(ag_face_area(f, 1e-9, 1e-9, &a, &e), 0);
  return a;
}

/* The faces' loops are closed rings owned by their faces, every tedge
 * owned by its loop, monotone, and every twin names it back. */
std::string LoopsSound(AG_SHELL *sh) {
  for (AG_FACE *f = sh->f; f; f = f->next == sh->f ? nullptr : f->next) {
    if (f->owner != sh) return "face owner";
    for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next) {
      if (b->owner != f) return "loop owner";
      int n = 0;
      AG_TEDGE *te = b->te0;
      do {
        if (!te) return "open loop";
        if (te->owner != b) return "tedge owner";
        if (te->mono != 1) return "tedge not monotone";
        if (te->twin && te->twin->twin != te) return "twin";
        if (te->next->prev != te) return "links";
        te = te->next;
      } while (te != b->te0 && ++n < 100000);
    }
  }
  return "";
}

/* The first entry of the chains of face f in list (null when none). */
AG_FACE_TEDLS *Entry(AG_FACE_TEDLS *list, int closed) {
  for (AG_FACE_TEDLS *n = list; n; n = n->next == list ? nullptr : n->next)
    for (AG_TEDL_CHAIN *c = n->chains; c; c = c->next)
      if ((c->first->ote0 == nullptr) == (closed != 0)) return n;
  return nullptr;
}

}  // namespace

TEST(ShSplit, AnOpenChainKeepsItsSideAndDropsTheFacesBeyond) {
  // B covers A beyond x = 1: four faces keep their halves, the face x = 2
  // goes with the run cut away from each, the face x = 0 stays whole.
  Split s(BoolBox(0, 0, 0, 2, 2, 2), BoolBox(1, -1, -1, 3, 3, 3));
  ASSERT_NE(s.XA, nullptr);
  ASSERT_EQ(s.SplitA(), 0);
  EXPECT_EQ(Faces(s.A), 5);
  EXPECT_EQ(LoopsSound(s.A), "");
  double total = 0;
  int whole = 0;
  for (AG_FACE *f = s.A->f; f; f = f->next == s.A->f ? nullptr : f->next) {
    EXPECT_EQ(Loops(f), 1);
    const double a = Area(f);
    total += a;
    whole += fabs(a - 4) < 1e-9;
  }
  EXPECT_EQ(whole, 1);
  EXPECT_NEAR(total, 4 + 4 * 2, 1e-9);
  // The open edges are the chains, whose twins lie on B.
  EXPECT_EQ(ag_sh_naked_te(s.A, 0), 0);
}

TEST(ShSplit, ClosedChainsBecomeHolesOrTopLevelPieces) {
  // The cylinder through the box: hole orientation on the top and bottom
  // faces, which keep their outer loops.
  {
    Split s(BoolBox(0, 0, 0, 10, 10, 10),
            BoolCylinder(std::vector<double>{5, 5, -1}.data(), std::vector<double>{5, 5, 11}.data(), 3));
    ASSERT_NE(Entry(s.XA, 1), nullptr);
    ASSERT_EQ(s.SplitA(), 0);
    EXPECT_EQ(Faces(s.A), 6);
    EXPECT_EQ(LoopsSound(s.A), "");
    int holed = 0;
    for (AG_FACE *f = s.A->f; f; f = f->next == s.A->f ? nullptr : f->next) {
      if (Loops(f) != 2) continue;
      holed++;
      EXPECT_EQ(f->ob->btype, 0);
      EXPECT_EQ(f->ob->next->btype, 1);
      EXPECT_NEAR(Area(f), 100 - 9 * M_PI, 1e-6);
    }
    EXPECT_EQ(holed, 2);
  }
  // The cylinder turned inside out (A's side kept inside it): the circles
  // run as outer loops, the roots and their old outer runs go, and the
  // side faces with them.
  {
    Split s(BoolBox(0, 0, 0, 10, 10, 10),
            BoolCylinder(std::vector<double>{5, 5, -1}.data(), std::vector<double>{5, 5, 11}.data(), 3),
            true);
    ASSERT_EQ(s.SplitA(), 0);
    EXPECT_EQ(Faces(s.A), 2);
    EXPECT_EQ(LoopsSound(s.A), "");
    for (AG_FACE *f = s.A->f; f; f = f->next == s.A->f ? nullptr : f->next) {
      EXPECT_EQ(Loops(f), 1);
      EXPECT_NEAR(Area(f), 9 * M_PI, 1e-6);
    }
  }
}

TEST(ShSplit, OldHolesStayInKeptLoopsAndGoWithTheRest) {
  // Two holes through the box, one in each half; the half beyond x = 5
  // goes with its hole and that hole's cylinder face.
  const double B1[3] = {2, 5, -1}, T1[3] = {2, 5, 11}, B2[3] = {8, 5, -1}, T2[3] = {8, 5, 11};
  AG_SHELL *A0 = BoolBox(0, 0, 0, 10, 10, 10), *c1 = BoolCylinder(B1, T1, 1), *c2 = BoolCylinder(B2, T2, 1);
  int status = 0;
  AG_SHELL *A1 = ag_sh_bool_flip1(A0, c1, 1e-6, &status);
  ASSERT_NE(A1, nullptr);
  AG_SHELL *A = ag_sh_bool_flip1(A1, c2, 1e-6, &status);
  ASSERT_NE(A, nullptr);
  EXPECT_EQ(BoolCheckShell(A, 2, 1), "");
  AG_SHELL *B = BoolBox(5, -1, -1, 11, 11, 11);
  AG_SHELL *R = ag_sh_bool_flip1(A, B, 1e-6, &status);
  ASSERT_NE(R, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(BoolCheckShell(R, 1, 1), "");
  int holes = 0;
  for (AG_FACE *f = R->f; f; f = f->next == R->f ? nullptr : f->next) holes += Loops(f) - 1;
  EXPECT_EQ(holes, 2);
  // The volume only: the area measure of cylinder faces is not right yet
  // (see the boolean table).
  const BoolMeasure m = BoolMeasureShell(R, 1e-4, 1e-2);
  EXPECT_NEAR(m.volume, 500 - 10 * M_PI, fmax(1e-6 * 500, 2 * m.volume_err));
  for (AG_SHELL **p : {&A0, &c1, &c2, &A1, &A, &B, &R}) ag_ob_delete_as(p);
}

TEST(ShSplit, StraightEndsMeetTheChainAndWidenByTheGap) {
  // The first chain's start moved off the boundary by d: the old tedge's
  // end follows it, and it and its twin widen by d; a gap of ten machine
  // epsilons or less widens nothing.
  for (double d : {1e-5, 1e-15}) {
    SCOPED_TRACE(d);
    Split s(BoolBox(0, 0, 0, 2, 2, 2), BoolBox(1, 1, 1, 3, 3, 3));
    AG_FACE_TEDLS *n = Entry(s.XA, 0);
    ASSERT_NE(n, nullptr);
    AG_TEDL *P = n->chains->first;
    AG_TEDGE *s0 = P->te, *O0 = P->ote0;
    AG_CURVE *se = ag_te_edge(s0), *oe = ag_te_edge(O0);
    ASSERT_TRUE(se && oe && O0->twin);
    ASSERT_EQ(se->bs0->m, 1);
    ASSERT_EQ(oe->bs0->m, 1);
    // The vertex moves along the chain's own line (so that it stays
    // straight), on every chain end there: the neighbouring face's chain
    // meets the same vertex.
    AG_CNODE *start = s0->revedge == 1 ? se->bs0->noden : se->bs0->node0;
    AG_CNODE *other = start == se->bs0->node0 ? se->bs0->noden : se->bs0->node0;
    double V[3], Q[3];
    for (int i = 0; i < 3; i++) V[i] = start->Pw[i];
    const double L = ag_v_dist(V, other->Pw, 3);
    for (int i = 0; i < 3; i++) Q[i] = V[i] + d * (V[i] - other->Pw[i]) / L;
    int moved = 0;
    for (AG_FACE_TEDLS *m = s.XA; m; m = m->next == s.XA ? nullptr : m->next)
      for (AG_TEDL_CHAIN *c = m->chains; c; c = c->next)
        for (AG_TEDL *e : {c->first, c->last}) {
          AG_CURVE *crv = ag_te_edge(e->te);
          for (AG_CNODE *k : {crv->bs0->node0, crv->bs0->noden})
            if (ag_v_dist(k->Pw, V, 3) == 0.0) {
              for (int i = 0; i < 3; i++) k->Pw[i] = Q[i];
              ag_crv_changed(crv);
              moved++;
            }
        }
    ASSERT_EQ(moved, 2);
    const double e0 = O0->e_tol, p0 = O0->pe_tol, t0 = O0->twin->e_tol;
    ASSERT_EQ(s.SplitA(), 0);
    AG_CNODE *end = O0->revedge == 1 ? oe->bs0->node0 : oe->bs0->noden;
    EXPECT_EQ(ag_v_dist(end->Pw, Q, 3), 0.0);
    EXPECT_EQ(LoopsSound(s.A), "");
    if (d > 2.220446049250313e-15) {
      EXPECT_NEAR(O0->e_tol, fmax(e0 + d, 1e-6), 1e-12);
      EXPECT_NEAR(O0->pe_tol, fmax(p0 + d, 1e-6), 1e-12);
      EXPECT_NEAR(O0->twin->e_tol, fmax(t0 + d, 1e-6), 1e-12);
    } else {
      EXPECT_EQ(O0->e_tol, e0);
      EXPECT_EQ(O0->pe_tol, p0);
      EXPECT_EQ(O0->twin->e_tol, t0);
    }
  }
}

TEST(ShSplit, RingsAndTheDeleteSet) {
  AG_TEDGE *t[4];
  for (AG_TEDGE *&x : t) x = ag_bld_te(nullptr, nullptr, nullptr, nullptr, 0, 0, -1, 1, nullptr, 0, nullptr);
  // New nodes go right after the head.
  AG_TEL *ring = nullptr;
  for (AG_TEDGE *x : t) ASSERT_NE(ag_tel_add(x, &ring), nullptr);
  EXPECT_EQ(ring->value, t[0]);
  EXPECT_EQ(ring->next->value, t[3]);
  EXPECT_EQ(ring->prev->value, t[1]);
  ag_tel_remove(t[0], &ring);
  EXPECT_EQ(ring->value, t[3]);
  ag_fdel_free_chain(&ring);
  EXPECT_EQ(ring, nullptr);
  // A run t0 -> t1 -> t2 (null after): shared with a loop start, broken,
  // or longer than the bound.
  t[0]->prev = nullptr;
  t[2]->next = nullptr;
  t[0]->next = t[1];
  t[1]->prev = t[0];
  t[1]->next = t[2];
  t[2]->prev = t[1];
  AG_TEL *runs = nullptr, *loops = nullptr;
  ag_tel_add(t[0], &runs);
  int flag = -1;
  ag_tel_any_shared(&runs, &loops, 10, &flag);
  EXPECT_EQ(flag, 0);
  ag_tel_any_shared(&runs, &loops, 2, &flag);
  EXPECT_EQ(flag, 3);
  ag_tel_add(t[2], &loops);
  ag_tel_any_shared(&runs, &loops, 10, &flag);
  EXPECT_EQ(flag, 1);
  ag_fdel_free_chain(&loops);
  t[2]->prev = t[3];
  ag_tel_any_shared(&runs, &loops, 10, &flag);
  EXPECT_EQ(flag, 2);
  t[2]->prev = t[1];
  // Prune: a node on the loop of an earlier one goes; a loop that does not
  // come back within the bound is refused.
  t[2]->next = t[0];
  t[0]->prev = t[2];
  ag_tel_add(t[0], &loops);
  ag_tel_add(t[2], &loops);
  ag_tel_add(t[3], &loops);
  t[3]->next = t[3]->prev = t[3];
  EXPECT_EQ(ag_tel_prune(&loops, 10), 0);
  EXPECT_EQ(TelCount(loops), 2);
  EXPECT_EQ(ag_tel_prune(&loops, 1), -1);
  ag_fdel_free_chain(&loops);
  // The run's tedges are deleted with the nodes.
  ag_tel_free_all(&runs);
  EXPECT_EQ(runs, nullptr);
  t[3]->next = t[3]->prev = nullptr;
  ag_db_te(&t[3]);
  // The delete set: each face once, the head moving back on removal.
  AG_SHELL *sh = BoolBox(0, 0, 0, 1, 1, 1);
  AG_FACE *f0 = sh->f, *f1 = sh->f->next, *f2 = f1->next;
  AG_TEL *set = nullptr;
  EXPECT_EQ(ag_fdel_add(f0, &set), 0);
  EXPECT_EQ(ag_fdel_add(f1, &set), 0);
  EXPECT_EQ(ag_fdel_add(f0, &set), 0);
  EXPECT_EQ(ag_fdel_add(f2, &set), 0);
  EXPECT_EQ(TelCount(set), 3);
  EXPECT_EQ(ag_fdel_absent(f2, &set), 0);
  EXPECT_EQ(ag_fdel_absent(f2->next, &set), 1);
  ag_fdel_unlink_id(f0, &set);
  EXPECT_EQ(set->value, f2);
  // Deleting one face of a closed shell reaches every face through twins.
  ag_fdel_free_chain(&set);
  ag_fdel_add(f1, &set);
  ag_fdel_faces(&set);
  EXPECT_EQ(set, nullptr);
  EXPECT_EQ(sh->f, nullptr);
  ag_ob_delete_as(&sh);
}

namespace {

bool Called(int routine, int error) {
  for (const BoolHookCall &c : BoolHookScope::calls)
    if (c.routine == routine && c.error == error) return true;
  return false;
}

/* Splits A of s expecting the error of routine 6125; the list is then
 * freed with its tedges (none are left in it) and A must delete cleanly
 * (the sanitizer sees to that). */
void ExpectSplitError(Split &s, int error) {
  BoolHookScope hook;
  int status = 0;
  ag_sh_split_faces(&s.XA, &status);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(Called(AG_ERR_SH_SPLIT, error)) << error;
  for (AG_FACE_TEDLS *n = s.XA; n; n = n->next == s.XA ? nullptr : n->next)
    for (AG_TEDL_CHAIN *c = n->chains; c; c = c->next)
      for (AG_TEDL *e = c->first; e; e = e == c->last ? nullptr : e->next) EXPECT_EQ(e->te, nullptr);
  ag_db_ffseg_list(&s.XA, 1);
}

AG_SHELL *HoleCylinder() {
  const double B[3] = {5, 5, -1}, T[3] = {5, 5, 11};
  return BoolCylinder(B, T, 3);
}

}  // namespace

TEST(ShSplitErrors, ChainsThatDoNotCloseOrLeaveAreError2) {
  {
    Split s(BoolBox(0, 0, 0, 2, 2, 2), BoolBox(1, 1, 1, 3, 3, 3));
    AG_FACE_TEDLS *n = Entry(s.XA, 0);
    ASSERT_NE(n, nullptr);
    n->chains->last->ote1 = nullptr;
    ExpectSplitError(s, AG_SH_SPLIT_CHAIN);
  }
  {
    Split s(BoolBox(0, 0, 0, 10, 10, 10), HoleCylinder());
    AG_FACE_TEDLS *n = Entry(s.XA, 1);
    ASSERT_NE(n, nullptr);
    n->chains->last->V_id1 = n->chains->first->V_id0 + 1000;
    ExpectSplitError(s, AG_SH_SPLIT_CHAIN);
  }
}

TEST(ShSplitErrors, ARunSharedWithALoopIsError9) {
  // The same chain twice on its face: the second pass cuts the old loop
  // after its entry tedge, now the chain's start.
  Split s(BoolBox(0, 0, 0, 2, 2, 2), BoolBox(1, 1, 1, 3, 3, 3));
  AG_FACE_TEDLS *n = Entry(s.XA, 0);
  ASSERT_NE(n, nullptr);
  AG_TEDL_CHAIN *dup = ag_bld_tedl_chain(nullptr, n->chains, n->chains->first, n->chains->last);
  ASSERT_NE(dup, nullptr);
  {
    BoolHookScope hook;
    int status = 0;
    ag_sh_split_faces(&s.XA, &status);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(Called(AG_ERR_SH_SPLIT, AG_SH_SPLIT_RUNS));
  }
  dup->first = dup->last = nullptr;
  ag_db_tedl_chain(&dup, 0);
  ag_db_ffseg_list(&s.XA, 1);
}

TEST(ShSplitErrors, ARunThatCannotBeMadeMonotoneIsError1) {
  Split s(BoolBox(0, 0, 0, 2, 2, 2), BoolBox(1, 1, 1, 3, 3, 3));
  AG_FACE_TEDLS *n = Entry(s.XA, 0);
  ASSERT_NE(n, nullptr);
  AG_TEDL *Q = n->chains->last;
  ASSERT_NE(Q, n->chains->first);
  AG_CURVE *pc = Q->te->pedge;
  Q->te->pedge = nullptr;
  ExpectSplitError(s, AG_SH_SPLIT_MONO);
  ag_ob_delete_as(&pc);
}

TEST(ShSplitErrors, AClosedLoopWithoutOrientationIsError8) {
  // Every parameter curve of the circle collapsed to one point.
  Split s(BoolBox(0, 0, 0, 10, 10, 10), HoleCylinder());
  AG_FACE_TEDLS *n = Entry(s.XA, 1);
  ASSERT_NE(n, nullptr);
  AG_TEDL_CHAIN *c = n->chains;
  while (c->first->ote0) c = c->next;
  double uv[2] = {5, 5};
  for (AG_TEDL *e = c->first; e; e = e == c->last ? nullptr : e->next) {
    for (AG_SPLINE *bs = e->te->pedge->bs0; bs; bs = bs->next == e->te->pedge->bs0 ? nullptr : bs->next)
      for (AG_CNODE *k = bs->node0; k; k = k->next) {
        k->Pw[0] = uv[0];
        k->Pw[1] = uv[1];
        if (bs->rat) k->Pw[2] = 1.0;
      }
    ag_crv_changed(e->te->pedge);
  }
  BoolHookScope hook;
  int status = 0;
  ag_sh_split_faces(&s.XA, &status);
  EXPECT_NE(status, 0);
  EXPECT_TRUE(Called(AG_ERR_SH_SPLIT, AG_SH_SPLIT_CLASS));
  ag_db_ffseg_list(&s.XA, 1);
}

TEST(ShSplitErrors, FacesOfBadTreesAreRefused) {
  // On the first face of a box with its own outer loop: a hole at the top
  // level (1), an outer loop directly inside an outer loop (2), a node
  // that is its own first child (3).  F keeps its loop.
  AG_SHELL *sh = BoolBox(0, 0, 0, 1, 1, 1);
  AG_FACE *F = sh->f;
  AG_BOUNDARY *B0 = F->ob;
  for (int error = 1; error <= 3; error++) {
    SCOPED_TRACE(error);
    AG_BNDN *n = ag_bndn_bld(nullptr, nullptr, error == 1 ? 0 : 1, B0, nullptr);
    ASSERT_NE(n, nullptr);
    if (error == 2) n->child = ag_bndn_bld(nullptr, nullptr, 1, B0, nullptr);
    if (error == 3) n->child = n;
    BoolHookScope hook;
    int status = 0;
    EXPECT_NE(ag_fdel_subrect_face(F, n, 0, &status), 0);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(Called(AG_ERR_FDEL_SUBRECT, error));
    EXPECT_EQ(F->ob, B0);
    EXPECT_EQ(B0->next, B0);
  }
  EXPECT_EQ(BoolCheckShell(sh, 0, 1), "");
  ag_ob_delete_as(&sh);
}

TEST(ShSplitErrors, AssemblyNeedsFacesOnBothShellsAndLinkedRings) {
  // Both lists empty: nothing, no error.
  {
    AG_SHELL *A = BoolBox(0, 0, 0, 1, 1, 1), *B = BoolBox(2, 0, 0, 3, 1, 1);
    AG_FACE_TEDLS *XA = nullptr, *XB = nullptr;
    BoolHookScope hook;
    int status = 0;
    EXPECT_EQ(ag_sh_bool_build(A, B, &XA, &XB, &status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(BoolHookScope::calls.empty());
    ag_ob_delete_as(&A);
    ag_ob_delete_as(&B);
  }
  // A shell without faces (1); a face ring without its previous link (2).
  for (int error = 1; error <= 2; error++) {
    SCOPED_TRACE(error);
    Split s(BoolBox(0, 0, 0, 2, 2, 2), BoolBox(1, 1, 1, 3, 3, 3));
    AG_SHELL *empty = ag_bld_sh(nullptr, nullptr, nullptr, 0, nullptr);
    AG_FACE *fa = s.A->f, *pa = fa->prev;
    if (error == 2) {
      ag_db_ffseg_list(&s.XA, 1);
      fa->prev = nullptr;
    }
    BoolHookScope hook;
    int status = 0;
    EXPECT_EQ(ag_sh_bool_build(s.A, error == 1 ? empty : s.B, &s.XA, &s.XB, &status), nullptr);
    EXPECT_NE(status, 0);
    EXPECT_TRUE(Called(AG_ERR_SH_BOOL_BUILD, error));
    EXPECT_EQ(s.XA, nullptr);
    EXPECT_EQ(s.XB, nullptr);
    if (error == 2) fa->prev = pa;
    ag_ob_delete_as(&empty);
  }
}

TEST(ShSplitBest, TheBoxCoveringMostSpansKeepsTheFaceTheFirstOnATie) {
  // A plane surface cut into four spans in u; nodes over loop boxes of 2,
  // 4 and 4 spans: the first of the two largest wins and the node after
  // it comes back.
  AG_SHELL *sh = BoolBox(0, 0, 0, 1, 1, 1);
  AG_SURFACE *S = static_cast<AG_SURFACE *>(ag_ob_copy(sh->f->srf));
  double d[4];
  ASSERT_EQ(ag_srf_domain(S, d), 0);
  const double u0 = d[0], L = d[2] - d[0], v0 = d[1], v1 = d[3];
  for (double f : {0.25, 0.5, 0.75}) ASSERT_EQ(ag_srf_ins_knot_u(u0 + f * L, 1, S, 1e-10), 1);
  const double boxes[3][2] = {{u0, u0 + 0.3 * L}, {u0, u0 + 0.8 * L}, {u0 + 0.2 * L, u0 + L}};
  AG_BOUNDARY *b[3];
  AG_BNDN *top = nullptr, *n[3];
  for (int i = 0; i < 3; i++) {
    b[i] = ag_bld_bnd(nullptr, nullptr, nullptr, 0, nullptr);
    b[i]->box->min[0] = boxes[i][0];
    b[i]->box->max[0] = boxes[i][1];
    b[i]->box->min[1] = v0;
    b[i]->box->max[1] = v1;
    n[i] = ag_bndn_bld(top, nullptr, 1, b[i], nullptr);
    if (!top) top = n[i];
  }
  EXPECT_EQ(ag_bndn_best_box(top, S), n[2]);
  // Without the middle one the last wins; the ring's head comes after it.
  n[1]->prev->next = n[1]->next;
  n[1]->next->prev = n[1]->prev;
  n[1]->next = n[1]->prev = n[1];
  EXPECT_EQ(ag_bndn_best_box(top, S), n[0]);
  ag_bndn_free(&top);
  ag_bndn_free(&n[1]);
  for (AG_BOUNDARY *x : b) ag_db_bnd(&x);
  ag_ob_delete_as(&S);
  ag_ob_delete_as(&sh);
}

TEST(ShSplitErrors, AllocationFailuresInTheSplitAreNamedAndLeaveDeletableShells) {
  // A bar cut in its middle: four faces in two pieces each.
  // Each allocation of the split refused in turn: the split stops with
  // 6125 (10 for its own records, 7 when a piece's surface or face cannot
  // be made, 1 or 8 from the inner passes), every list entry cleared, and
  // both shells delete cleanly; or it goes through.
  auto run = [](int n, int *error, int *calls) {
    Split s(BoolBox(0, 0, 0, 3, 1, 1), BoolBox(1, -1, -1, 2, 2, 2));
    BoolHookScope hook;
    int status = 0;
    {
      MallocFailure fail(n);
      ag_sh_split_faces(&s.XA, &status);
      *calls = fail.calls();
    }
    *error = 0;
    for (const BoolHookCall &c : BoolHookScope::calls)
      if (c.routine == AG_ERR_SH_SPLIT) *error = c.error;
    if (status) {
      EXPECT_NE(*error, 0) << n;
      for (AG_FACE_TEDLS *x = s.XA; x; x = x->next == s.XA ? nullptr : x->next)
        for (AG_TEDL_CHAIN *c = x->chains; c; c = c->next)
          for (AG_TEDL *e = c->first; e; e = e == c->last ? nullptr : e->next) EXPECT_EQ(e->te, nullptr);
    } else {
      EXPECT_EQ(Faces(s.A), 10) << n;
      EXPECT_EQ(LoopsSound(s.A), "") << n;
    }
    ag_db_ffseg_list(&s.XA, status ? 1 : 0);
    return status;
  };
  int error = 0, calls = 0;
  ASSERT_EQ(run(1 << 30, &error, &calls), 0);
  ASSERT_GT(calls, 10);
  int failed = 0, faces = 0;
  for (int n = 1; n <= calls; n++) {
    int c = 0;
    if (run(n, &error, &c)) failed++;
    if (error == AG_SH_SPLIT_FACES) faces++;
  }
  EXPECT_GT(failed, 0);
  EXPECT_GT(faces, 0);
}

TEST(ShSplit, TwoPiecesKeepTheFaceAndPutTheOtherNextToIt) {
  // A bar cut in its middle: each long face falls in two pieces; F keeps
  // one with its surface cut down to it, the other is a new face right
  // after F on a surface of its own.
  Split s(BoolBox(0, 0, 0, 3, 1, 1), BoolBox(1, -1, -1, 2, 2, 2));
  std::vector<AG_FACE *> before, split;
  for (AG_FACE *f = s.A->f; f; f = f->next == s.A->f ? nullptr : f->next) before.push_back(f);
  for (AG_FACE_TEDLS *n = s.XA; n; n = n->next == s.XA ? nullptr : n->next) split.push_back(n->face);
  ASSERT_EQ(split.size(), 4u);
  std::vector<double> span0;
  for (AG_FACE *F : split) {
    double lo[3], hi[3];
    ag_box_get(F->srf, lo, hi);
    span0.push_back((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2]));
  }
  ASSERT_EQ(s.SplitA(), 0);
  EXPECT_EQ(Faces(s.A), 10);
  EXPECT_EQ(LoopsSound(s.A), "");
  for (size_t i = 0; i < split.size(); i++) {
    AG_FACE *F = split[i], *G = F->next;
    EXPECT_EQ(F->owner, s.A);
    EXPECT_EQ(std::count(before.begin(), before.end(), G), 0) << i;
    EXPECT_NE(G->srf, F->srf);
    EXPECT_EQ(G->flipnorm, F->flipnorm);
    EXPECT_NEAR(Area(F), 1, 1e-9);
    EXPECT_NEAR(Area(G), 1, 1e-9);
    // F's surface was cut down: its box now spans one piece.
    double lo[3], hi[3];
    ag_box_get(F->srf, lo, hi);
    EXPECT_LT((hi[0] - lo[0]) + (hi[1] - lo[1]) + (hi[2] - lo[2]), span0[i] - 1.5);
  }
}
