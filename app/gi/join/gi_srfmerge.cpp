// gi_srfmerge.cpp: the surface merge: two untrimmed free faces meeting
// along a whole side replaced by one face on one surface.  Copies of the
// two surfaces are brought into one parameter layout (orientation,
// clamping, degrees, the interval and knots along the common side,
// rationality), their control rows along the side compared within the
// fitting tolerance, and the second appended to the first across the side.
// Sides: 1 v minimum, 2 u maximum, 3 v maximum, 4 u minimum.
#include <math.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag_brep_pieces.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_srf.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_topo_ops.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_services.h"

// The kernel's parameter tolerance, the knot match along the side.
static const double GI_MERGE_KNOT_TOL = 1e-10;

// Kept until the program exits.
static double g_MergeTolerance = AG_TOL_DIST;

static void DeleteSurface(AG_SURFACE **srf) {
  AG_OB *ob = *srf;
  if (ob) ag_ob_delete(&ob);
  *srf = NULL;
}

int32_t GI_ClampSurface(AG_SURFACE *srf) {
  if (!srf) return -1;
  double u[2], v[2];
  if (ag_srf_get_domain(srf, u, v) != 0) return -1;
  if (!ag_srf_clamped_u(srf)) {
    ag_srf_clamp_u(u[0], u[1], srf);
    if (srf->formu == 2) srf->formu = 1;
  }
  if (!ag_srf_clamped_v(srf)) {
    ag_srf_clamp_v(v[0], v[1], srf);
    if (srf->formv == 2) srf->formv = 1;
  }
  return 0;
}

// Raises srf by one in u (dir odd) or v, replacing it.
static int32_t RaiseOnce(AG_SURFACE **srf, int32_t dir) {
  AG_SURFACE *raised = dir % 2 ? ag_srf_raise_deg_u(*srf) : ag_srf_raise_deg_v(*srf);
  if (!raised) return -1;
  DeleteSurface(srf);
  *srf = raised;
  return 0;
}

int32_t GI_MatchSurfaceDegrees(AG_SURFACE **a, AG_SURFACE **b, int32_t dir) {
  if (!a || !b || !*a || !*b) return -1;
  for (;;) {
    const int da = dir % 2 ? (*a)->mu : (*a)->mv, db = dir % 2 ? (*b)->mu : (*b)->mv;
    if (da == db) return 0;
    if (RaiseOnce(da < db ? a : b, dir) != 0) return -1;
  }
}

int32_t GI_MatchSurfaceDomains(AG_SURFACE *a, AG_SURFACE *b, int32_t side) {
  if (!a || !b) return -1;
  double ua[2], va[2], ub[2], vb[2];
  if (ag_srf_get_domain(a, ua, va) != 0 || ag_srf_get_domain(b, ub, vb) != 0) return -1;
  const int32_t alongU = side % 2;
  const double *ia = alongU ? ua : va, *ib = alongU ? ub : vb;
  if (ia[0] == ib[0] && ia[1] == ib[1]) return 0;
  if (ia[1] - ia[0] >= ib[1] - ib[0]) {
    if (alongU) ag_srf_reparam_u(b, ia[0], ia[1]);
    else ag_srf_reparam_v(b, ia[0], ia[1]);
  } else {
    if (alongU) ag_srf_reparam_u(a, ib[0], ib[1]);
    else ag_srf_reparam_v(a, ib[0], ib[1]);
  }
  return 0;
}

int32_t GI_MatchSurfaceKnots(AG_SURFACE **a, AG_SURFACE **b, int32_t side) {
  if (!a || !b || !*a || !*b) return -1;
  if (GI_MatchSurfaceDomains(*a, *b, side) != 0) return -1;
  const int32_t dir = side % 2 ? 1 : 2;
  if (GI_MatchSurfaceDegrees(a, b, dir) != 0) return -1;
  if (dir == 1) {
    ag_srf_copy_kn_u(*a, *b, GI_MERGE_KNOT_TOL);
    ag_srf_copy_kn_u(*b, *a, GI_MERGE_KNOT_TOL);
  } else {
    ag_srf_copy_kn_v(*a, *b, GI_MERGE_KNOT_TOL);
    ag_srf_copy_kn_v(*b, *a, GI_MERGE_KNOT_TOL);
  }
  return 0;
}

int32_t GI_MatchSurfaceRational(AG_SURFACE *a, AG_SURFACE *b) {
  if (!a || !b) return -1;
  const int32_t ra = a->ratu || a->ratv, rb = b->ratu || b->ratv;
  if (ra && !rb && ag_srf_make_rat(b) < 0) return -1;
  if (rb && !ra && ag_srf_make_rat(a) < 0) return -1;
  // Rational storage is marked by direction; the marks agree.
  if (a->ratu && !b->ratu) b->ratu = a->ratu;
  if (b->ratu && !a->ratu) a->ratu = b->ratu;
  if (a->ratv && !b->ratv) b->ratv = a->ratv;
  if (b->ratv && !a->ratv) a->ratv = b->ratv;
  return 0;
}

// The first node of a side's control row and the step along it: 1 unext,
// 0 vnext.  Null for a side outside 1..4.
static AG_SNODE *SideRow(AG_SURFACE *srf, int32_t side, int32_t *count, int32_t *alongU) {
  const int32_t cu = srf->mu + srf->nu, cv = srf->mv + srf->nv;
  AG_SNODE *n = srf->node0;
  switch (side) {
    case 1:
      *count = cu;
      *alongU = 1;
      return n;
    case 3:
      for (int32_t i = 1; n && i < cv; i++) n = n->vnext;
      *count = cu;
      *alongU = 1;
      return n;
    case 4:
      *count = cv;
      *alongU = 0;
      return n;
    case 2:
      for (int32_t i = 1; n && i < cu; i++) n = n->unext;
      *count = cv;
      *alongU = 0;
      return n;
    default:
      return NULL;
  }
}

int32_t GI_SidesCoincide(AG_SURFACE *a, int32_t sa, AG_SURFACE *b, int32_t sb, double tol) {
  if (!a || !b) return 0;
  int32_t na = 0, nb = 0, ua = 0, ub = 0;
  AG_SNODE *p = SideRow(a, sa, &na, &ua), *q = SideRow(b, sb, &nb, &ub);
  if (!p || !q || na != nb) return 0;
  const int dim = (a->ratu || a->ratv) ? 4 : 3;
  const double tol2 = tol * tol;
  for (int32_t i = 0; i < na; i++) {
    if (!p || !q || !p->Pw || !q->Pw) return 0;
    if (!AF_PointsCoincide(dim, p->Pw, q->Pw, tol2)) return 0;
    p = ua ? p->unext : p->vnext;
    q = ub ? q->unext : q->vnext;
  }
  return 1;
}

int32_t GI_SrfmergeLayout(AG_SURFACE **a, int32_t s1, AG_SURFACE **b, int32_t *s2, int32_t rev) {
  if (!a || !b || !*a || !*b || !s2) return -1;
  GI_ClampSurface(*a);
  GI_ClampSurface(*b);
  if (rev == -1) {
    if (*s2 % 2 == 0) ag_srf_rev_v(*b);
    else ag_srf_rev_u(*b);
  }
  if (s1 % 2 != *s2 % 2) {
    ag_srf_transpose(*b);
    *s2 = 5 - *s2;
  }
  if (s1 == *s2) {
    if (*s2 % 2 == 0) {
      ag_srf_rev_u(*b);
      *s2 = *s2 == 2 ? 4 : 2;
    } else {
      ag_srf_rev_v(*b);
      *s2 = *s2 == 1 ? 3 : 1;
    }
  }
  if (GI_MatchSurfaceDegrees(a, b, 1) != 0 || GI_MatchSurfaceDegrees(a, b, 2) != 0) return -1;
  if (GI_MatchSurfaceKnots(a, b, s1) != 0) return -1;
  return GI_MatchSurfaceRational(*a, *b);
}

int32_t GI_SrfmergeJoin(AG_SURFACE **a, int32_t s1, AG_SURFACE **b, int32_t s2) {
  if (!a || !b || !*a || !*b || s1 < 1 || s1 > 4 || (s1 + 1) % 4 + 1 != s2) return -1;
  // The surface on the far side of the start comes first.
  if (s1 == 1 || s1 == 4) {
    AG_SURFACE *t = *a;
    *a = *b;
    *b = t;
    s1 = s2;
  }
  double u[2], v[2];
  if (ag_srf_get_domain(*a, u, v) != 0) return -1;
  if (s1 == 3) {
    ag_srf_shift_v(v[1], *b);
    ag_srf_join_v(*a, b);
  } else {
    ag_srf_shift_u(u[1], *b);
    ag_srf_join_u(*a, b);
  }
  if (*b) return -1;
  ag_box_update(*a);
  return 0;
}

// Two untrimmed free faces, or null when the pick ends otherwise.
static int32_t PickTwoFaces(AG_FACE *faces[2]) {
  for (;;) {
    void *picked[2] = {NULL, NULL};
    GETOBJ go;
    InitGetObj(&go);
    go.kinds = GO_KIND_FACE;
    go.attributes = FILTER_FACE_UNTRIMMED | FILTER_FACE_ALONE;
    go.options = "Tolerance";
    go.min_count = 2;
    go.max_count = 2;
    go.objects = picked;
    go.flags |= GO_KEEP_SELECTION;
    const int32_t r = GetObjectsNoDuplicates(&go);
    if (r == PICK_POINT && go.count == 2) {
      faces[0] = (AG_FACE *)picked[0];
      faces[1] = (AG_FACE *)picked[1];
      return 0;
    }
    GI_UnhighlightObjects(go.count > 0 ? go.count : 1, (AG_OB **)picked);
    if (r != PICK_OPTION) return -1;
    if (GI_GetNumber("Fitting tolerance", GI_BOUND_STRICT, 0.0, GI_BOUND_NONE, 0.0, 0, 0, 1, &g_MergeTolerance) !=
        0)
      return -1;
  }
}

// The surface of a face as a copy in the face's orientation.
static AG_SURFACE *OrientedCopy(AG_FACE *face) {
  AG_OB *copy = ag_ob_copy(face->srf);
  if (!copy) return NULL;
  if (face->flipnorm) ag_srf_transpose((AG_SURFACE *)copy);
  return (AG_SURFACE *)copy;
}

static int32_t Cancel(AG_SURFACE **a, AG_SURFACE **b) {
  if (a) DeleteSurface(a);
  if (b) DeleteSurface(b);
  GI_Printf("*Cancel*");
  GI_EndAction();
  return 0;
}

int32_t GI_SrfmergeCommand(void) {
  GI_BeginAction();
  AG_FACE *faces[2];
  if (PickTwoFaces(faces) != 0) return Cancel(NULL, NULL);
  AG_SURFACE *S1 = OrientedCopy(faces[0]);
  AG_SURFACE *S2 = OrientedCopy(faces[1]);
  if (!S1 || !S2) return Cancel(&S1, &S2);
  int s1 = 0, s2 = 0, rev = 1;
  if (ag_srfs_common_side(S1, S2, g_MergeTolerance, &s1, &s2, &rev) != 1) {
    DeleteSurface(&S1);
    DeleteSurface(&S2);
    GI_Printf("These surfaces do not have a common side.");
    return Cancel(NULL, NULL);
  }
  int32_t side2 = s2;
  if (GI_SrfmergeLayout(&S1, s1, &S2, &side2, rev) != 0) return Cancel(&S1, &S2);
  if (!GI_SidesCoincide(S1, s1, S2, side2, g_MergeTolerance)) {
    GI_Printf("The result of the merge operation will differ from the input by more than the allowed fitting "
              "tolerance.");
    int32_t yes = 1;
    if (GI_AskYesNo("Do you want to continue?", 1, &yes) != 0) return Cancel(&S1, &S2);
    if (!yes) {
      DeleteSurface(&S1);
      DeleteSurface(&S2);
      GI_EndAction();
      return 1;
    }
  }
  if (GI_SrfmergeJoin(&S1, s1, &S2, side2) != 0) return Cancel(&S1, &S2);
  AG_OB *result = S1;
  if (!ag_ob_is_g1(S1)) {
    GI_Printf("The result of the merge operation contains a crease.");
    static const char *const kForms[] = {"one", "multiple"};
    int32_t form = 0;
    if (GI_ChooseWord("Do you want one creased face or a shell with multiple smooth faces?", 2, kForms, 1,
                      &form) != 0)
      return Cancel(&S1, NULL);
    if (form == 0) {
      AG_FACE *face = ag_face_from_srf(S1);
      if (!face) return Cancel(&S1, NULL);
      result = face;
    } else {
      // The shell of the smooth pieces, cut at the creases.
      AG_SHELL *sh = ag_srf_to_sh(&S1);
      if (!sh) return Cancel(&S1, NULL);
      result = sh;
    }
  }
  AG_OB *inputs[2] = {faces[0], faces[1]};
  GI_DeleteObjects(2, inputs);
  GI_AddObject(&result, 0);
  GI_EndAction();
  return 1;
}
