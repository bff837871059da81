/* ag_run.h: the kernel's run time: allocator, status word and error hook,
 * entry-point result codes and result checking, tolerances and numeric
 * constants, the binomial table, the clean-up list, start and stop, and
 * the console hook through which the default print function speaks. */
#ifndef AG_AG_RUN_H
#define AG_AG_RUN_H

#include <stddef.h>
#include <stdint.h>

struct AG_OB;

/* ------------------------------------------------------------------------
 * Memory
 * ------------------------------------------------------------------------ */

/* A block of size bytes from the process heap; null when memory is
 * exhausted (nothing is reported). */
void *ag_mem_alloc(size_t size);
/* As ag_mem_alloc with every byte cleared; null when exhausted. */
void *ag_mem_zalloc(size_t size);
/* Returns one block to the heap (a small one to the calling thread's
 * cache, from which ag_mem_alloc takes it again); nothing for null.  Any
 * heap block may be passed, whoever allocated it. */
void ag_mem_release(void *block);

/* Switches the calling thread's small-block cache on (on != 0) or off;
 * off returns the cached blocks to the heap, and from then on every
 * allocation and release is a heap call (fault injection counts them).
 * The previous state: 1 on, 0 off. */
int ag_mem_cache_set(int on);
/* Returns the calling thread's cached blocks to the heap (ag_exit does). */
void ag_mem_cache_drain(void);
/* The number of blocks the calling thread's cache holds. */
int ag_mem_cache_count(void);

/* Frees the block *p points at and sets *p to null; nothing when p or *p
 * is null.  The size some callers pass is ignored. */
template <typename T>
inline void ag_mem_free(T **p) {
  if (p && *p) {
    ag_mem_release((void *)*p);
    *p = nullptr;
  }
}
template <typename T>
inline void ag_mem_free(T **p, long size) {
  (void)size;
  ag_mem_free(p);
}

/* ------------------------------------------------------------------------
 * Status word and error hook
 * ------------------------------------------------------------------------ */

/* Error hook: (routine id, error number, category, severity, address of
 * the caller's status word) -> the value stored.  Every kernel routine
 * that can fail takes the status word last and calls the hook on failure;
 * callers test the word after each call and return at once. */
typedef int (*AG_ERROR_HOOK)(int routine, int error, int category,
                             int severity, int *status);

/* Categories and severities passed to the error hook. */
#define AG_ERR_CATEGORY 904
#define AG_ERR_CATEGORY_ALT 909
#define AG_ERR_SEVERE 2
#define AG_ERR_MILD 1
#define AG_ERR_GRAVE 3

/* The error hook; holds ag_error_default from load time on. */
extern AG_ERROR_HOOK ag_error_hook;

/* The default error hook: stores the routine id in *status (1 when the id
 * is 0) and returns the stored value; ignores the other arguments and
 * stores nothing when status is null. */
int ag_error_default(int routine, int error, int category, int severity,
                     int *status);

/* Entry-point results: 0 success (result stored through the caller's
 * pointer) and these failures. */
#define AG_RES_NO_OUTPUT (-1)
#define AG_RES_BAD_INPUT (-2)
#define AG_RES_FAILED (-3)
#define AG_RES_CHECK_FAILED (-99)

/* Result checking of entry points: 1 on at start. */
void ag_check_on(void);
void ag_check_off(void);
/* 1 when result checking is on, else 0. */
int ag_check_enabled(void);
/* Clears the second settings flag word (no kernel routine reads it). */
void ag_glvars02_reset(void);

/* The result check of an entry point: with checking on and a non-zero
 * ag_check of *result, deletes the result (*result becomes null) and gives
 * AG_RES_CHECK_FAILED; otherwise 0 and the result is left as it is. */
int ag_result_check(AG_OB **result);

/* ------------------------------------------------------------------------
 * Tolerances and constants
 * ------------------------------------------------------------------------ */

#define AG_PI 3.141592653589793
/* Degrees to radians. */
#define AG_DEG_TO_RAD 0.017453292519943295
/* The fixed distance and small tolerances. */
#define AG_TOL_DIST 0.01
#define AG_TOL_SMALL 0.001
/* The angle tolerance in degrees: start value and accepted range. */
#define AG_TOL_ANGLE_START 0.5
#define AG_TOL_ANGLE_MIN 0.1
#define AG_TOL_ANGLE_MAX 5.0

/* Store 0.01, 0.001 and the angle tolerance in degrees through tol;
 * 0, or -1 for a null address. */
int ag_tol_dist(double *tol);
int ag_tol_small(double *tol);
int ag_tol_angle(double *tol);

/* Sets the angle tolerance (degrees) with its sine, cosine and squared
 * sine: 0; -1 when degrees exceeds 5 + ag_mach_eps or is not a number;
 * -2 when it lies below 0.1 - ag_mach_eps.  A refused value changes
 * nothing. */
int ag_set_tol_angle(double degrees);

extern double ag_sin_ang_tol;  /* sine of the angle tolerance */
extern double ag_cos_ang_tol;  /* cosine of the angle tolerance */
extern double ag_sin2_ang_tol; /* squared sine of the angle tolerance */

/* Numeric constants, set by ag_init_consts. */
extern double ag_mach_eps;      /* 2^-52 */
extern double ag_mach_eps10;    /* 10 * 2^-52 */
extern double ag_mach_eps_sq;   /* 2^-104 */
extern double ag_mach_eps_sqrt; /* sqrt(2^-52) */
extern double ag_zero_5;        /* 9.999999999999999e-06 */
extern double ag_zero_6;        /* 1e-6 */
extern double ag_zero_10;       /* 1e-10, the parametric tolerance factor */
extern double ag_zero_12;       /* 1e-12 */
extern double ag_zero_20;       /* 1e-10 * 1e-10 */

/* Binomial table: row n (0 to 65) holds n choose 0 .. n choose n exactly;
 * the rows lie one after another in one block. */
#define AG_BINOM_ROWS 66
extern int64_t *ag_binom_rows[AG_BINOM_ROWS];

/* ------------------------------------------------------------------------
 * Clean-up list, start and stop
 * ------------------------------------------------------------------------ */

typedef int (*AG_EXIT_FN)(void);

/* Appends a clean-up function (duplicates are not detected): 0, or -1
 * when its list node cannot be allocated. */
int ag_at_exit(AG_EXIT_FN fn);

/* Runs the clean-up functions in registration order, freeing each node
 * (functions registered meanwhile run too), leaves the list empty and
 * returns the calling thread's cached small blocks to the heap. */
void ag_exit(void);

/* Sets the numeric constants, the binomial table and the sines and cosine
 * of the start angle tolerance. */
void ag_init_consts(void);

/* Kernel start: constants, the registry with every class module in id
 * order, the stream functions for the host's byte order and the default
 * print function; 0. */
int ag_init(void);

/* ------------------------------------------------------------------------
 * Console hook
 * ------------------------------------------------------------------------ */

/* The console print function the application installs: (format, ...). */
typedef int (*AG_CONSOLE_FN)(const char *format, ...);

/* Installs the console function that the default print function calls
 * with "%s" and the kernel text; a null argument changes nothing; returns
 * the function installed before.  The start value prints nothing. */
AG_CONSOLE_FN ag_set_console_fn(AG_CONSOLE_FN fn);

/* The default print function: passes text to the console function; 0. */
int ag_print_default(const char *text);

#endif
