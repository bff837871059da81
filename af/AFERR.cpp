/* AFERR.cpp: the library's two reporters and their counters, the cancel
 * poll and the math-error hook with its thin wrappers.  The reporters only
 * count; nothing here prints. */
#include <errno.h>
#include <math.h>
#include <string.h>

#include "af_check.h"

// Keeps running counts of errors, warnings and math errors, and passes message and print text to
// hooks that the program installs. AF_Error and AF_Warning count first, then hand the unformatted
// message and its arguments to the observer. The math wrappers test their arguments before calling
// the run-time function; a failing argument goes through Repair to AF_MathErrorHandler, which
// picks the result, sets errno and, for every kind but underflow, raises the math count. Both
// hooks start out null, so text is dropped until one is set, while counting works from the start.
static uint32_t s_error_count;
static uint32_t s_warning_count;
static uint32_t s_math_error_count;
static uint32_t s_float_signal_count; /* raised by nothing in this system */
static AF_MESSAGE_OBSERVER s_observer;
static AF_PRINT_HOOK s_print_hook;

// Returns the previous observer so that a caller can put it back later. Passing null stops
// delivery but not counting.
AF_MESSAGE_OBSERVER AF_SetMessageObserver(AF_MESSAGE_OBSERVER observer) {
  AF_MESSAGE_OBSERVER old = s_observer;
  s_observer = observer;
  return old;
}

void AF_Error(const char *file, int line, const char *message, ...) {
  // Counting comes before the call, so an observer that reads AF_GetErrorCount already sees this
  // error included.
  s_error_count++;
  if (s_observer) {
    va_list args;
    va_start(args, message);
    // The leading 0 marks an error; AF_Warning passes 1 through the same observer. The argument
    // list is valid only during the call, so the observer must format the text before it returns.
    s_observer(0, file, line, message, args);
    va_end(args);
  }
}

void AF_Warning(const char *file, int line, const char *message, ...) {
  s_warning_count++;
  if (s_observer) {
    va_list args;
    va_start(args, message);
    s_observer(1, file, line, message, args);
    va_end(args);
  }
}

uint32_t AF_GetErrorCount(void) { return s_error_count; }
uint32_t AF_GetWarningCount(void) { return s_warning_count; }

/* The cancel poll always answers "go on" in this system. */
int AF_CheckCancel(void) { return 0; }

void AF_CountMathError(const char *type_text, const char *function_name) {
  (void)type_text;
  (void)function_name;
  s_math_error_count++;
}

uint32_t AF_GetMathErrorCount(void) { return s_math_error_count; }
uint32_t AF_GetFloatSignalCount(void) { return s_float_signal_count; }

AF_PRINT_HOOK AF_SetPrintHook(AF_PRINT_HOOK hook) {
  AF_PRINT_HOOK old = s_print_hook;
  s_print_hook = hook;
  return old;
}

int AF_Print(const char *format, ...) {
  // Without a hook the result is 0; otherwise it is whatever the hook returns.
  if (!s_print_hook) return 0;
  va_list args;
  va_start(args, format);
  int r = s_print_hook(format, args);
  va_end(args);
  return r;
}

/* Special values built from their bit patterns (high bytes given). */
static double BitsAsDouble(uint64_t bits) {
  double d;
  // Copying the bytes keeps the exact pattern and avoids the undefined behaviour of reading an
  // integer through a double pointer.
  memcpy(&d, &bits, sizeof d);
  return d;
}
static double QuietNaN(void) { return BitsAsDouble(0x7FF8000000000000ull); }
static double PlusInfinity(void) { return BitsAsDouble(0x7FF0000000000000ull); }
static double MinusInfinity(void) { return BitsAsDouble(0xFFF0000000000000ull); }
static double MinusZero(void) { return BitsAsDouble(0x8000000000000000ull); }

/* "Zero" means all bits clear apart from the sign bit. */
static int IsZero(double x) {
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return (bits & 0x7FFFFFFFFFFFFFFFull) == 0;
}
static int IsNegative(double x) {
  // The sign bit is read directly because -0.0 < 0.0 is false, and the atan2 repair must tell the
  // two zeros apart.
  uint64_t bits;
  memcpy(&bits, &x, sizeof bits);
  return (bits >> 63) != 0;
}

int AF_MathErrorHandler(AF_MATH_EXCEPTION *e) {
  if (!e) return 1;
  // strcmp below needs a string, so a null name is replaced first.
  const char *name = e->name ? e->name : "";
  switch (e->type) {
    case AF_MATH_DOMAIN:
      // NaN is the default for a domain error; the named cases below overwrite it after errno and
      // the count are set.
      e->retval = QuietNaN();
      errno = EDOM;
      AF_CountMathError("DOMAIN", name);
      if (!strcmp(name, "sqrt") && e->arg1 < 0.0) {
        // The root of the magnitude is returned: an argument of -9 gives 3.
        e->retval = sqrt(-e->arg1);
      } else if (!strcmp(name, "pow") && IsZero(e->arg1) && IsZero(e->arg2)) {
        e->retval = 1.0;
      } else if (!strcmp(name, "atan2") && IsZero(e->arg1) && IsZero(e->arg2)) {
        /* atan2(y, x): arg1 is y, arg2 is x */
        if (!IsNegative(e->arg1))
          e->retval = IsNegative(e->arg2) ? AF_PI : 0.0;
        else
          e->retval = IsNegative(e->arg2) ? -AF_PI : MinusZero();
      }
      break;
    case AF_MATH_SING:
      e->retval = QuietNaN();
      errno = EDOM;
      AF_CountMathError("ARGUMENT SINGULARITY", name);
      if ((!strcmp(name, "log") || !strcmp(name, "log10")) && IsZero(e->arg1))
        e->retval = MinusInfinity();
      break;
    case AF_MATH_OVERFLOW:
      e->retval = PlusInfinity();
      errno = ERANGE;
      AF_CountMathError("OVERFLOW", name);
      break;
    case AF_MATH_UNDERFLOW:
      e->retval = 0.0;
      errno = ERANGE;
      break;
    case AF_MATH_TLOSS:
      e->retval = QuietNaN();
      errno = ERANGE;
      AF_CountMathError("TOTAL LOSS OF SIGNIFICANCE", name);
      break;
    case AF_MATH_PLOSS:
      // retval is left as the caller set it, unlike in the other cases.
      errno = ERANGE;
      AF_CountMathError("PARTIAL LOSS OF SIGNIFICANCE", name);
      break;
    default:
      e->retval = QuietNaN();
      errno = EDOM;
      AF_CountMathError("UNDOCUMENTED ERROR", name);
      break;
  }
  return 1;
}

/* The wrappers recognise the failing arguments themselves and hand a record
 * to the hook, so the repairs and the count behave as with a run-time hook. */
static double Repair(int type, const char *name, double a1, double a2) {
  AF_MATH_EXCEPTION e = {type, name, a1, a2, 0.0};
  AF_MathErrorHandler(&e);
  return e.retval;
}

double AF_Sqrt(double x) {
  if (x < 0.0) return Repair(AF_MATH_DOMAIN, "sqrt", x, 0.0);
  return sqrt(x);
}

double AF_Pow(double x, double y) {
  if (IsZero(x) && IsZero(y)) return Repair(AF_MATH_DOMAIN, "pow", x, y);
  // A negative base needs a whole exponent: (-8, 2) goes on to pow, while (-8, 0.5) is repaired to
  // NaN.
  if (x < 0.0 && y != floor(y)) return Repair(AF_MATH_DOMAIN, "pow", x, y);
  return pow(x, y);
}

double AF_Atan2(double y, double x) {
  if (IsZero(y) && IsZero(x)) return Repair(AF_MATH_DOMAIN, "atan2", y, x);
  return atan2(y, x);
}

double AF_Log(double x) {
  // Zero of either sign is tested first and gives minus infinity; a negative argument gives NaN.
  if (IsZero(x)) return Repair(AF_MATH_SING, "log", x, 0.0);
  if (x < 0.0) return Repair(AF_MATH_DOMAIN, "log", x, 0.0);
  return log(x);
}

double AF_Log10(double x) {
  if (IsZero(x)) return Repair(AF_MATH_SING, "log10", x, 0.0);
  if (x < 0.0) return Repair(AF_MATH_DOMAIN, "log10", x, 0.0);
  return log10(x);
}
