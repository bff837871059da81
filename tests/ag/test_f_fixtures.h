/* test_f_fixtures.h: small helpers of the face-pair tests: an owning
 * face pointer, a face on a whole surface read from its description, and
 * the face-pair node with its crossings and the two result rings. */
#ifndef ZT_TESTS_AG_TEST_F_FIXTURES_H
#define ZT_TESTS_AG_TEST_F_FIXTURES_H

#include <gtest/gtest.h>

#include "ag/ag.h"
#include "srf_fixtures.h"

struct FaceHold {
  AG_FACE *f;
  explicit FaceHold(AG_FACE *x) : f(x) {}
  ~FaceHold() { ag_db_face(&f); }
  FaceHold(const FaceHold &) = delete;
  FaceHold &operator=(const FaceHold &) = delete;
};

/* A face over the whole domain of the described surface; null when the
 * surface cannot be read. */
inline AG_FACE *FaceOn(const SrfSpec &desc) {
  SrfPtr s = ReadSurface(desc);
  return s ? ag_face_from_srf(s.release()) : nullptr;
}

/* Parameters of P on the face's surface. */
inline void UvOf(AG_FACE *f, const double *P, double *uv) {
  double Q[3] = {P[0], P[1], P[2]};
  double d[4];
  ag_srf_domain(f->srf, d);
  uv[0] = 0.5 * (d[0] + d[2]);
  uv[1] = 0.5 * (d[1] + d[3]);
  int st = 0;
  /* A loose tolerance: some tests place crossings off the surfaces. */
  EXPECT_EQ(ag_pt_on_srf_uv2(f->srf, Q, &uv[0], &uv[1], 0.1, &st), 1);
}

/* The parameter direction of the 3D direction T at uv. */
inline void Duv(AG_FACE *f, const double *uv, const double *T, double *duv) {
  double S[3], Su[3], Sv[3];
  int st = 0;
  ag_eval_srf_d1(uv[0], uv[1], f->srf, S, Su, Sv);
  ag_uv_tan_from_form(0, T, Su, Sv, duv, &st);
}

/* The pair node with crossings appended by Add.  (Its own name: another
 * fixture of the same test program defines a Pair.) */
struct PairNode {
  AG_FFXD_NODE *node;
  PairNode(AG_FACE *a, AG_FACE *b) : node(ag_bld_ffx_link(nullptr, a, b, nullptr)) {}
  ~PairNode() { ag_db_ffxd_node(&node); }
  AG_FFSEG *Add(const double *P, const double *T, int code, int id, int tan = 0) {
    double uvA[2], uvB[2], duvA[2] = {0, 0}, duvB[2] = {0, 0};
    UvOf(node->fA, P, uvA);
    UvOf(node->fB, P, uvB);
    Duv(node->fA, uvA, T, duvA);
    Duv(node->fB, uvB, T, duvB);
    AG_FFSEG *s = ag_bld_ffseg(node->segs, id, id, P, T, code, tan, uvA, uvB, duvA, duvB, 0, 0,
                               nullptr, nullptr, 0, 0, 0, 0);
    if (!node->segs) node->segs = s;
    return s;
  }
};

struct Rings {
  AG_TEDL *a = nullptr, *b = nullptr;
  ~Rings() {
    ag_db_tedl_ring(&b);
    ag_db_tedl_ring(&a);
  }
  int Count() const {
    int n = 0;
    for (AG_TEDL *t = a; t; t = t->next == a ? nullptr : t->next) n++;
    return n;
  }
};

#endif
