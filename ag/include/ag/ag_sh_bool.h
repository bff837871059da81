/* ag_sh_bool.h: booleans of two closed shells: the union driver, the
 * intersection and difference through complements, the front half they
 * share with the shell sections (the chains of new tedges on both
 * shells), and the record of the last failure, which says at which stage,
 * in which inner routine and on which faces or tedge a call failed. */
#ifndef AG_AG_SH_BOOL_H
#define AG_AG_SH_BOOL_H

#include "ag/ag_sh_segs.h"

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
  int error;    /* its error number */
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

#endif
