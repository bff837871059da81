/* ag_sh_bool.h: booleans of two closed shells: the union driver, the
 * intersection and difference through complements, the front half they
 * share with the shell sections (the chains of new tedges on both
 * shells), and the record of the last failure, which says at which stage,
 * in which inner routine and on which faces or tedge a call failed. */
#ifndef AG_AG_SH_BOOL_H
#define AG_AG_SH_BOOL_H

#include "ag/ag_sh_split.h"

/* Progress routine (12 steps) and failure routine of the driver. */
#define AG_SH_BOOL_TICK 6188
#define AG_SH_BOOL_TICK_STEPS 12
#define AG_ERR_SH_BOOL 6189
/* Boxes farther apart than this many distance tolerances give no result
 * (no failure). */
#define AG_SH_BOOL_BOX_TOLS 2.0

/* Stages of the driver, the error number of AG_ERR_SH_BOOL. */
enum {
  AG_SH_BOOL_STAGE_DATA = 1,    /* tedge x face data of both shells */
  AG_SH_BOOL_STAGE_NODES = 2,   /* end links and segment nodes */
  AG_SH_BOOL_STAGE_PAIRS = 3,   /* face pairs and chains of new tedges */
  AG_SH_BOOL_STAGE_SPLIT = 4,   /* existing tedges split at chain ends */
  AG_SH_BOOL_STAGE_REFINE = 5,  /* chain ends re-pointed at the pieces */
  AG_SH_BOOL_STAGE_JOIN = 6,    /* chains joined at their vertices */
  AG_SH_BOOL_STAGE_BUILD = 7    /* result assembled and checked */
};

/* What the entity of a failure is. */
enum {
  AG_SH_BOOL_AT_NONE = 0,
  AG_SH_BOOL_AT_SHELL = 1,     /* shell (0 A, 1 B, 2 the result) */
  AG_SH_BOOL_AT_PAIR = 2,      /* face_a of A with face_b of B */
  AG_SH_BOOL_AT_FACE = 3,      /* shell, face */
  AG_SH_BOOL_AT_TEDGE = 4      /* shell, face, tedge */
};

/* The last failure of a boolean call (all zero after a call that did not
 * fail).  Indices count from 0 in ring order: faces from the shell's
 * first face, tedges through the face's loops from the first loop's first
 * tedge. */
struct AG_SH_BOOL_FAIL {
  int stage;    /* 1 .. 7, 0 none */
  int routine;  /* first inner routine id reported to the error hook in
                   the stage, or the driver's own (AG_ERR_SH_BOOL, or the
                   tick id when the progress callback refused) */
  int error;    /* its error number; for a segment-node builder of stage
                   2 that failed without a report (routine AG_ERR_SH_BOOL),
                   its case (AG_XFF_CASE_*) */
  int status;   /* the status word the stage left */
  int at;       /* AG_SH_BOOL_AT_* */
  int shell;
  int face;     /* face index in its shell (or face of A for a pair) */
  int face_b;   /* face index in B (pairs) */
  int tedge;    /* tedge index in its face */
};
/* The record of the last call of ag_sh_bool, its flips or
 * ag_sh_bool_segs; never null. */
const AG_SH_BOOL_FAIL *ag_sh_bool_last_fail(void);

/* Seconds spent in each stage of the last call (index 1 to 7; 0 unused),
 * for the benchmarks. */
const double *ag_sh_bool_stage_times(void);
/* Adds the time since the last mark to stage (1 to 7) and sets the mark. */
void ag_sh_bool_time_stage(int stage);

/* The front half of a boolean: tedge x face data of A against B and B
 * against A, end links and segment nodes, every face pair intersected
 * into chains of new tedges (*XA on A's faces, *XB on B's, both cleared
 * first), existing tedges split at the chain ends and the ends
 * re-pointed, and the chains joined at their vertices with no open end
 * allowed.  The shells' tedges are split in place.  The progress run is
 * the caller's (a refusal at a stage's end is that stage's failure).
 * @return 0 done (lists may be empty); the number of the failing stage
 *         (1 to 6): *status nonzero (1 when the stage left none: a refused
 *         tick, or a stop of the segment nodes), both lists freed with
 *         their tedges, the failure recorded (ag_sh_bool_last_fail) and
 *         the error hook called with AG_ERR_SH_BOOL and the stage. */
int ag_sh_bool_segs(AG_SHELL *A, AG_SHELL *B, double tol, AG_FACE_TEDLS **XA,
                    AG_FACE_TEDLS **XB, int *status);

/* Whether an evaluation failed since the evaluations' failure count was
 * *count (ag_eval_last_fail): 0 when none did; 1 when one did, after the
 * error hook was called with the last failed evaluator's routine id
 * (AG_EVAL_ERR_CRV or AG_EVAL_ERR_SRF) and code, *status set (1 when the
 * hook left it 0) and *count brought up to date.  Each stage runs it at
 * its end, unless it failed naming an inner routine, so that a failed
 * evaluation a routine passed over fails the stage it fell in, and one
 * that stopped a routine without a report is named. */
int ag_sh_bool_eval_check(long *count, int *status);

/* Records a failure of a stage outside the front half: stage, the inner
 * routine and error, the status, and the entity (shell 0 A, 1 B, 2 the
 * result; face index in that shell or -1). */
void ag_sh_bool_note_fail(int stage, int routine, int error, int status, int at, int shell,
                          int face);

/* The union of the closed shells A and B: the pieces of A's faces outside
 * B and of B's outside A joined along the curves where they meet, a new
 * shell.  Null with *status untouched when a shell is null, the boxes lie
 * farther apart than AG_SH_BOOL_BOX_TOLS distance tolerances, or no chain
 * crosses a face (the caller settles nesting).  The shells are worked on
 * in place (the callers pass copies and delete them afterwards); after a
 * result they keep no faces.  A progress run of AG_SH_BOOL_TICK_STEPS
 * steps under AG_SH_BOOL_TICK is opened and ended here; a refusal after a
 * stage fails that stage.  The result must be closed (no naked tedge,
 * every twin its twin's twin, outer set), turned the way its operands
 * imply (outer 1 when both operands' outer is 1, -1 when either's is -1;
 * not checked when an operand's is unset), and valid by ag_check when
 * checking is on; otherwise it is deleted as a stage 7 failure.  On a
 * failure at stage k: null, *status nonzero, the error hook called with
 * AG_ERR_SH_BOOL and k, the record of ag_sh_bool_last_fail filled. */
AG_SHELL *ag_sh_bool(AG_SHELL *A, AG_SHELL *B, double tol, int *status);
/* A minus B: A turned inside out, the union with B, the result turned.
 * After a failure or a result A stays turned; after a null without error
 * it is turned back. */
AG_SHELL *ag_sh_bool_flip1(AG_SHELL *A, AG_SHELL *B, double tol, int *status);
/* A intersect B: both turned, their union turned; both stay turned after
 * a failure or a result and are turned back after a null without error. */
AG_SHELL *ag_sh_bool_flip2(AG_SHELL *A, AG_SHELL *B, double tol, int *status);

#endif
