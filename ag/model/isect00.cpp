/* isect00.cpp: the object/object intersection entry.  It only validates
 * and dispatches: one worker per pair of kinds (curve, list, surface,
 * face, shell) does the work, with the curve first and a list before a
 * surface, face or shell, and the entry checks the curve result. */
#include "ag/ag.h"
#include "ag/ag_entry.h"
#include "ag/ag_isect.h"

/* The kinds of objects the entry intersects. */
enum { ISECT_NONE = -1, ISECT_CURVE, ISECT_LIST, ISECT_SURFACE, ISECT_FACE, ISECT_SHELL,
       ISECT_KINDS };

static int isect_kind(const AG_OB *ob) {
  switch (ag_type(ob)) {
    case AG_ID_SPLINE:
    case AG_ID_CURVE:
    case AG_ID_TEDGE:
    case AG_ID_BOUNDARY:
      return ISECT_CURVE;
    case AG_ID_LIST:
    case AG_ID_CRVS_LIST:
      return ISECT_LIST;
    case AG_ID_SURFACE:
      return ISECT_SURFACE;
    case AG_ID_FACE:
      return ISECT_FACE;
    case AG_ID_SHELL:
      return ISECT_SHELL;
    default:
      return ISECT_NONE;
  }
}

/* The curves-only workers in the table's form: no points. */
static int isect_srf_face_slot(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs) {
  (void)npts;
  (void)pts;
  return ag_isect_srf_face(A, B, crvs);
}
static int isect_shell_slot(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs) {
  (void)npts;
  (void)pts;
  return ag_isect_shell(A, B, crvs);
}

/* A pair's worker and whether it takes the objects the other way round:
 * the curve goes first, of a list and another object the other object,
 * and surface, face and shell pairs keep their order. */
struct IsectSlot {
  AG_ISECT_WORKER worker;
  int swap;
};
static const IsectSlot kIsectTable[ISECT_KINDS][ISECT_KINDS] = {
    /* curve:   curve, list, surface, face, shell */
    {{ag_isect_crv_crv, 0},
     {ag_isect_crv_list, 0},
     {ag_isect_crv_srf, 0},
     {ag_isect_crv_face, 0},
     {ag_isect_crv_shell, 0}},
    /* list */
    {{ag_isect_crv_list, 1},
     {ag_isect_list_list, 0},
     {ag_isect_list_srf, 1},
     {ag_isect_list_face, 1},
     {ag_isect_list_shell, 1}},
    /* surface */
    {{ag_isect_crv_srf, 1},
     {ag_isect_list_srf, 0},
     {ag_isect_srf_srf, 0},
     {isect_srf_face_slot, 0},
     {isect_shell_slot, 0}},
    /* face */
    {{ag_isect_crv_face, 1},
     {ag_isect_list_face, 0},
     {isect_srf_face_slot, 0},
     {isect_srf_face_slot, 0},
     {isect_shell_slot, 0}},
    /* shell */
    {{ag_isect_crv_shell, 1},
     {ag_isect_list_shell, 0},
     {isect_shell_slot, 0},
     {isect_shell_slot, 0},
     {isect_shell_slot, 0}}};

int ag_isect_obs(AG_OB *A, AG_OB *B, int *npts, double **pts, AG_OB **crvs) {
  if (!npts || !pts || !crvs) return -1;
  *npts = 0;
  *pts = nullptr;
  *crvs = nullptr;
  if (!A || !B) return -2;
  const int ka = isect_kind(A), kb = isect_kind(B);
  // Pairs outside the table are not intersected.
  if (ka == ISECT_NONE || kb == ISECT_NONE) return 0;
  const IsectSlot &slot = kIsectTable[ka][kb];
  const int rc = slot.swap ? slot.worker(B, A, npts, pts, crvs) : slot.worker(A, B, npts, pts, crvs);
  if (rc != 0) {
    // The points stay as the worker left them; the curves go.
    ag_ob_delete(crvs);
    return rc;
  }
  return ag_result_check(crvs);
}
