/* ag_sh_bool_segs.cpp: the front half of a shell boolean, stages 1 to 6:
 * crossings of both shells' tedges with the other shell's faces, segment
 * nodes, the face pairs' chains of new tedges, the split of existing
 * tedges at chain ends and the joins at vertices; and the record of the
 * last failure with its stage, inner routine and entity.  The result
 * assembly is ag_sh_bool.cpp's. */
#include <time.h>

#include "ag/ag.h"
#include "ag/ag_numeric.h"
#include "ag/ag_sh_bool.h"
#include "ag/ag_xff.h"
#include "ag/ag_xff_segs.h"

namespace {

AG_SH_BOOL_FAIL sbs_fail;
/* The case of the last failing segment-node builder (stage 2), 0 none. */
int sbs_node_case = 0;
/* Seconds spent in each stage (index 1 to 7) of the last call. */
double sbs_times[8];
double sbs_mark;

double sbs_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + 1e-9 * ts.tv_nsec;
}

/* The first report of the error hook during a stage, captured on its way
 * to the installed hook. */
AG_ERROR_HOOK sbs_saved_hook = nullptr;
int sbs_first_routine = 0, sbs_first_error = 0;

int sbs_capture(int routine, int error, int category, int severity, int *status) {
  if (sbs_first_routine == 0) {
    sbs_first_routine = routine;
    sbs_first_error = error;
  }
  return sbs_saved_hook(routine, error, category, severity, status);
}

void sbs_capture_begin() {
  sbs_first_routine = sbs_first_error = 0;
  sbs_saved_hook = ag_error_hook;
  ag_error_hook = sbs_capture;
}

void sbs_capture_end() {
  if (ag_error_hook == sbs_capture) ag_error_hook = sbs_saved_hook;
}

int sbs_face_index(const AG_SHELL *sh, const AG_FACE *f) {
  if (!sh || !f) return -1;
  int i = 0;
  for (AG_FACE *g = sh->f; g; g = g->next == sh->f ? nullptr : g->next, i++)
    if (g == f) return i;
  return -1;
}

int sbs_te_index(const AG_FACE *f, const AG_TEDGE *te) {
  if (!f || !te) return -1;
  int i = 0;
  for (AG_BOUNDARY *b = f->ob; b; b = b->next == f->ob ? nullptr : b->next)
    for (AG_TEDGE *t = b->te0; t; t = t->next == b->te0 ? nullptr : t->next, i++)
      if (t == te) return i;
  return -1;
}

int sbs_shell_of(const AG_FACE *f, const AG_SHELL *A, const AG_SHELL *B) {
  if (sbs_face_index(A, f) >= 0) return 0;
  if (sbs_face_index(B, f) >= 0) return 1;
  return -1;
}

/* Fills the entity of the failure at stage from where the steps were. */
void sbs_locate(int stage, int side, AG_SHELL *A, AG_SHELL *B) {
  const AG_SH_SEGS_WHERE *w = ag_sh_segs_where();
  sbs_fail.at = AG_SH_BOOL_AT_SHELL;
  sbs_fail.shell = side;
  sbs_fail.face = sbs_fail.face_b = sbs_fail.tedge = -1;
  if (stage == AG_SH_BOOL_STAGE_PAIRS && w->fa && w->fb) {
    sbs_fail.at = AG_SH_BOOL_AT_PAIR;
    sbs_fail.shell = 0;
    sbs_fail.face = sbs_face_index(A, w->fa);
    sbs_fail.face_b = sbs_face_index(B, w->fb);
  } else if ((stage == AG_SH_BOOL_STAGE_SPLIT || stage == AG_SH_BOOL_STAGE_REFINE) && w->te) {
    AG_FACE *f = ag_te_face(w->te);
    const int s = sbs_shell_of(f, A, B);
    if (s >= 0) {
      sbs_fail.at = AG_SH_BOOL_AT_TEDGE;
      sbs_fail.shell = s;
      sbs_fail.face = sbs_face_index(s ? B : A, f);
      sbs_fail.tedge = sbs_te_index(f, w->te);
    }
  } else if (stage == AG_SH_BOOL_STAGE_JOIN && w->face) {
    const int s = sbs_shell_of(w->face, A, B);
    if (s >= 0) {
      sbs_fail.at = AG_SH_BOOL_AT_FACE;
      sbs_fail.shell = s;
      sbs_fail.face = sbs_face_index(s ? B : A, w->face);
    }
  }
}

/* The segment nodes of both data sets into a new holder (stage 2); null
 * with *status set on failure.  A stop at the tick gives 1, a failing
 * builder its own status word. */
AG_FFX_HOLDER *sbs_nodes(AG_TEFX *TA, AG_TEFX *TB, int *counter, int *status) {
  ag_tef_link_ends(TA, TB);
  AG_FFX_HOLDER *holder = ag_bld_holder(nullptr);
  if (!holder) {
    *status = 1;
    return nullptr;
  }
  AG_XFF_SEGS_FAIL f = {};
  const int r = ag_xff_segs_ex(TA, TB, counter, holder, 1, &f);
  sbs_node_case = f.kase;
  if (r == 0) {
    // Nodes of the face pairs at one point are one vertex, as in a single
    // face/face intersection.
    ag_xff_unify_ids(holder, TA, TB);
    return holder;
  }
  *status = r == 99 ? 1 : (f.status ? f.status : 1);
  ag_db_holder(&holder);
  return nullptr;
}

}  // namespace

const AG_SH_BOOL_FAIL *ag_sh_bool_last_fail(void) { return &sbs_fail; }

int ag_sh_bool_eval_check(long *count, int *status) {
  const AG_EVAL_FAIL *e = ag_eval_last_fail();
  if (e->count == *count) return 0;
  *count = e->count;
  ag_error_hook(e->routine, e->error, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  if (*status == 0) *status = 1;
  return 1;
}

const double *ag_sh_bool_stage_times(void) { return sbs_times; }

void ag_sh_bool_time_stage(int stage) {
  const double t = sbs_now();
  if (stage >= 1 && stage <= 7) sbs_times[stage] += t - sbs_mark;
  sbs_mark = t;
}

void ag_sh_bool_note_fail(int stage, int routine, int error, int status, int at, int shell,
                          int face) {
  sbs_fail = AG_SH_BOOL_FAIL{};
  sbs_fail.stage = stage;
  sbs_fail.routine = routine;
  sbs_fail.error = error;
  sbs_fail.status = status;
  sbs_fail.at = at;
  sbs_fail.shell = shell;
  sbs_fail.face = face;
  sbs_fail.face_b = sbs_fail.tedge = -1;
}

int ag_sh_bool_segs(AG_SHELL *A, AG_SHELL *B, double tol, AG_FACE_TEDLS **XA,
                    AG_FACE_TEDLS **XB, int *status) {
  *XA = *XB = nullptr;
  sbs_fail = AG_SH_BOOL_FAIL{};
  for (double &t : sbs_times) t = 0.0;
  sbs_mark = sbs_now();
  ag_sh_segs_where_reset();
  sbs_node_case = 0;
  AG_TEFX *TA = ag_bld_tefx(nullptr), *TB = ag_bld_tefx(nullptr);
  AG_FFX_HOLDER *holder = nullptr;
  int counter = 0, stage = 0, side = 0, refused = 0;
  sbs_capture_begin();
  long evals_failed = ag_eval_last_fail()->count;
  // Each stage leaves a status or, at its end, asks the progress callback
  // whether to go on; either ends the front half at that stage.  A stage
  // during which an evaluation failed fails too, naming the evaluator,
  // even when its routines went on (what they made may rest on a point or
  // a derivative they never had), or stopped without naming a routine.
  auto done = [&](int k) {
    ag_sh_bool_time_stage(k);
    if (!*status || !sbs_first_routine) ag_sh_bool_eval_check(&evals_failed, status);
    if (*status) {
      stage = k;
      return true;
    }
    if (!ag_tick(AG_SH_BOOL_TICK)) {
      stage = k;
      refused = 1;
      return true;
    }
    sbs_first_routine = sbs_first_error = 0;
    return false;
  };
  do {
    if (!TA || !TB) {
      *status = 1;
      stage = AG_SH_BOOL_STAGE_DATA;
      break;
    }
    ag_tef_get_data(A, B, tol, 0.0, 0, TA, status);
    if (!*status) {
      side = 1;
      ag_tef_get_data(B, A, tol, 0.0, 0, TB, status);
    }
    if (done(AG_SH_BOOL_STAGE_DATA)) break;
    side = 0;
    holder = sbs_nodes(TA, TB, &counter, status);
    if (done(AG_SH_BOOL_STAGE_NODES)) break;
    ag_te_newseg(A, B, holder, &counter, tol, XA, XB, status);
    ag_db_holder(&holder);
    if (done(AG_SH_BOOL_STAGE_PAIRS)) break;
    ag_te_refine_ends(TA, status);
    if (!*status) {
      side = 1;
      ag_te_refine_ends(TB, status);
    }
    if (done(AG_SH_BOOL_STAGE_SPLIT)) break;
    side = 0;
    ag_te_refine(TA, *XA, status);
    if (!*status) {
      side = 1;
      ag_te_refine(TB, *XB, status);
    }
    ag_db_tefx(&TA);
    ag_db_tefx(&TB);
    if (done(AG_SH_BOOL_STAGE_REFINE)) break;
    side = 0;
    int open = 0;
    ag_segs_upd(XA, &open, status);
    if (!*status) {
      side = 1;
      open = 0;
      ag_segs_upd(XB, &open, status);
    }
    if (done(AG_SH_BOOL_STAGE_JOIN)) break;
  } while (false);
  sbs_capture_end();
  ag_db_holder(&holder);
  ag_db_tefx(&TA);
  ag_db_tefx(&TB);
  if (!stage) return 0;
  if (*status == 0) *status = 1;
  sbs_fail.stage = stage;
  sbs_fail.routine = refused ? AG_SH_BOOL_TICK : (sbs_first_routine ? sbs_first_routine : AG_ERR_SH_BOOL);
  sbs_fail.error = refused ? 0 : sbs_first_error;
  // A segment-node builder that failed without a report: its case.
  if (!refused && !sbs_first_routine && stage == AG_SH_BOOL_STAGE_NODES) sbs_fail.error = sbs_node_case;
  sbs_fail.status = *status;
  sbs_locate(stage, side, A, B);
  ag_db_ffseg_list(XA, 1);
  ag_db_ffseg_list(XB, 1);
  ag_error_hook(AG_ERR_SH_BOOL, stage, AG_ERR_CATEGORY, AG_ERR_SEVERE, status);
  return stage;
}
