/* ag_system.cpp: the kernel's error hook and its default.  A failing
 * routine hands its routine id to the hook, which leaves it in the
 * caller's status word so that the first failure travels to the entry
 * point unchanged. */
#include "ag/ag.h"

AG_ERROR_HOOK ag_error_hook = ag_error_default;

int ag_error_default(int routine, int error, int category, int severity,
                     int *status) {
  (void)error;
  (void)category;
  (void)severity;
  const int value = routine == 0 ? 1 : routine;
  if (status) *status = value;
  return value;
}
