/* ag_init.cpp: kernel start and stop: the numeric constants and binomial
 * table, the tolerances, result checking, the clean-up list run at
 * shutdown, the class registrations in id order, and the default print
 * function with its console hook. */
#include <math.h>
#include <stdint.h>

#include "ag/ag.h"

/* ------------------------------------------------------------------------
 * Constants and tolerances
 * ------------------------------------------------------------------------ */

/* The values ag_init_consts sets; the globals start with them too, so a
 * routine reached before ag_init still reads the right numbers. */
#define AG_MACH_EPS_VALUE 2.220446049250313e-16
#define AG_ZERO_5_VALUE 9.999999999999999e-06

double ag_mach_eps = AG_MACH_EPS_VALUE;
double ag_mach_eps10 = 10.0 * AG_MACH_EPS_VALUE;
double ag_mach_eps_sq = AG_MACH_EPS_VALUE * AG_MACH_EPS_VALUE;
double ag_mach_eps_sqrt = 1.4901161193847656e-08;
double ag_zero_5 = AG_ZERO_5_VALUE;
double ag_zero_6 = 1e-6;
double ag_zero_10 = 1e-10;
double ag_zero_12 = 1e-12;
double ag_zero_20 = 1e-10 * 1e-10;

double ag_sin_ang_tol;
double ag_cos_ang_tol;
double ag_sin2_ang_tol;

static double s_tol_angle = AG_TOL_ANGLE_START;
static int s_check_flag = 1;
static int s_glvars02;

/* Row n begins after n(n+1)/2 entries; 65 choose 32 < 2^62 fits. */
#define AG_BINOM_ENTRIES (AG_BINOM_ROWS * (AG_BINOM_ROWS + 1) / 2)
static int64_t s_binom_block[AG_BINOM_ENTRIES];
int64_t *ag_binom_rows[AG_BINOM_ROWS];

static void set_angle_functions(double degrees) {
  const double radians = degrees * AG_DEG_TO_RAD;
  ag_sin_ang_tol = sin(radians);
  ag_cos_ang_tol = cos(radians);
  ag_sin2_ang_tol = ag_sin_ang_tol * ag_sin_ang_tol;
}

void ag_init_consts(void) {
  int64_t *row = s_binom_block;
  for (int n = 0; n < AG_BINOM_ROWS; n++) {
    ag_binom_rows[n] = row;
    row[0] = 1;
    row[n] = 1;
    for (int k = 1; k < n; k++)
      row[k] = ag_binom_rows[n - 1][k - 1] + ag_binom_rows[n - 1][k];
    row += n + 1;
  }
  ag_mach_eps = ldexp(1.0, -52);
  ag_mach_eps10 = 10.0 * ag_mach_eps;
  ag_mach_eps_sq = ldexp(1.0, -104);
  ag_mach_eps_sqrt = sqrt(ag_mach_eps);
  ag_zero_5 = AG_ZERO_5_VALUE;
  ag_zero_6 = 1e-6;
  ag_zero_10 = 1e-10;
  ag_zero_12 = 1e-12;
  ag_zero_20 = ag_zero_10 * ag_zero_10;
  s_tol_angle = AG_TOL_ANGLE_START;
  set_angle_functions(AG_TOL_ANGLE_START);
}

int ag_tol_dist(double *tol) {
  if (!tol) return -1;
  *tol = AG_TOL_DIST;
  return 0;
}

int ag_tol_small(double *tol) {
  if (!tol) return -1;
  *tol = AG_TOL_SMALL;
  return 0;
}

int ag_tol_angle(double *tol) {
  if (!tol) return -1;
  *tol = s_tol_angle;
  return 0;
}

int ag_set_tol_angle(double degrees) {
  if (!(degrees <= AG_TOL_ANGLE_MAX + ag_mach_eps)) return -1;  // NaN too
  if (degrees < AG_TOL_ANGLE_MIN - ag_mach_eps) return -2;
  s_tol_angle = degrees;
  set_angle_functions(degrees);
  return 0;
}

/* ------------------------------------------------------------------------
 * Result checking
 * ------------------------------------------------------------------------ */

void ag_check_on(void) { s_check_flag = 1; }
void ag_check_off(void) { s_check_flag = 0; }
int ag_check_enabled(void) { return s_check_flag >= 1 ? 1 : 0; }

void ag_glvars02_reset(void) {
  if (s_glvars02 != 0) s_glvars02 = 0;
}

int ag_result_check(AG_OB **result) {
  if (!result || !*result || !ag_check_enabled()) return 0;
  if (ag_check(*result) == 0) return 0;
  ag_ob_delete(result);
  return AG_RES_CHECK_FAILED;
}

/* ------------------------------------------------------------------------
 * Clean-up list
 * ------------------------------------------------------------------------ */

struct AG_EXIT_NODE {
  AG_EXIT_FN fn;
  AG_EXIT_NODE *next;
};

static AG_EXIT_NODE *s_exit_head;
static AG_EXIT_NODE *s_exit_tail;

int ag_at_exit(AG_EXIT_FN fn) {
  AG_EXIT_NODE *node = (AG_EXIT_NODE *)ag_mem_alloc(sizeof(AG_EXIT_NODE));
  if (!node) return -1;
  node->fn = fn;
  node->next = nullptr;
  if (s_exit_tail)
    s_exit_tail->next = node;
  else
    s_exit_head = node;
  s_exit_tail = node;
  return 0;
}

void ag_exit(void) {
  // A function may register another one while it runs; it lands behind
  // the tail and is reached by the same walk.
  while (s_exit_head) {
    AG_EXIT_NODE *node = s_exit_head;
    if (node->fn) node->fn();
    s_exit_head = node->next;
    if (!s_exit_head) s_exit_tail = nullptr;
    ag_mem_free(&node);
  }
  ag_mem_cache_drain();
}

/* ------------------------------------------------------------------------
 * Start
 * ------------------------------------------------------------------------ */

/* Registration functions of the class modules of ids 6 to 32, in id
 * order; a module adds its function here when it is built.  The list ends
 * with a null entry. */
static const AG_REG_FN s_class_regs[] = {
    ag_reg_list,       // 6 AG_LIST
    ag_reg_point,      // 7 AG_POINT
    ag_reg_cp_list,    // 8 AG_CP_LIST
    ag_reg_cpl_list,   // 9 AG_CPL_LIST
    ag_reg_sp_array,   // 10 AG_SP_ARRAY
    ag_reg_spline,     // 11 AG_SPLINE
    ag_reg_curve,      // 12 AG_CURVE
    ag_reg_crvs_list,  // 13 AG_CRVS_LIST
    ag_reg_xcc_header, // 14 AG_XCC_HEADER
    ag_reg_mesh,       // 15 AG_MESH
    ag_reg_mvert,      // 16 AG_MESHVERTEX
    ag_reg_medge,      // 17 AG_MESHEDGE
    ag_reg_mface,      // 18 AG_MESHFACE
    ag_reg_tribez,     // 19 AG_TRIBEZIER
    ag_reg_surface,    // 20 AG_SURFACE
    ag_reg_srfs_list,  // 21 AG_SRFS_LIST
    ag_reg_xcs_header, // 22 AG_XCS_HEADER
    ag_reg_xss_3d_header, // 23 AG_XSS_3D_HEADER
    ag_reg_xss_header, // 24 AG_XSS_HEADER
    ag_reg_tedge,      // 25 AG_TEDGE
    ag_reg_boundary,   // 26 AG_BOUNDARY
    ag_reg_face,       // 27 AG_FACE
    ag_reg_shell,      // 28 AG_SHELL
    ag_reg_part,       // 29 AG_PART
    ag_reg_assembly,   // 30 AG_ASSEMBLY
    ag_reg_xff_header, // 31 AG_XFF_HEADER
    ag_reg_plate,      // 32 AG_PLATE
    nullptr,
};

static int host_is_little_endian(void) {
  const int one = 1;
  return *(const unsigned char *)&one == 1;
}

int ag_init(void) {
  ag_init_consts();
  AG_CLASS_RECORD **table = ag_class_init();
  for (const AG_REG_FN *reg = s_class_regs; *reg; reg++) (*reg)(table);
  if (host_is_little_endian()) {
    ag_set_read_fn(ag_stream_read_swap);
    ag_set_write_fn(ag_stream_write_swap);
  } else {
    ag_set_read_fn(ag_stream_read_plain);
    ag_set_write_fn(ag_stream_write_plain);
  }
  ag_set_print_fn(ag_print_default);
  return 0;
}

/* ------------------------------------------------------------------------
 * Default print function and console hook
 * ------------------------------------------------------------------------ */

static int console_silent(const char *format, ...) {
  (void)format;
  return 0;
}

static AG_CONSOLE_FN s_console = console_silent;

AG_CONSOLE_FN ag_set_console_fn(AG_CONSOLE_FN fn) {
  AG_CONSOLE_FN previous = s_console;
  if (fn) s_console = fn;
  return previous;
}

int ag_print_default(const char *text) {
  if (text) s_console("%s", text);
  return 0;
}
