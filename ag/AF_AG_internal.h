/* AF_AG_internal.h: what the bridge's source files share: the argument
 * check that reports through AF_Error under the bridge's source names, and
 * the out-of-memory report.  Not installed; the public face is
 * af_ag/af_ag.h. */
#ifndef AG_AF_AG_INTERNAL_H
#define AG_AF_AG_INTERNAL_H

#include "af_ag/af_ag.h"

/* Checks a condition; when it fails, reports "ILLEGAL INPUT: (<condition>)
 * failed" under source and returns AF_ILLEGAL_INPUT.  The condition is
 * quoted as written and passed as a "%s" argument, never as a format. */
#define AF_AG_CHECK_AS(source, ...)                                            \
  do {                                                                         \
    if (!(__VA_ARGS__)) {                                                      \
      AF_Error(source, __LINE__, "%s",                                         \
               "ILLEGAL INPUT: (" #__VA_ARGS__ ") failed");                    \
      return AF_ILLEGAL_INPUT;                                                 \
    }                                                                          \
  } while (0)

/* The same, true when the condition fails (for callers that must free
 * what they hold before returning). */
#define AF_AG_CHECK_FAILS_AS(source, ...)                                      \
  (!(__VA_ARGS__) &&                                                           \
   (AF_Error(source, __LINE__, "%s",                                           \
             "ILLEGAL INPUT: (" #__VA_ARGS__ ") failed"),                      \
    1))

/* Reports a failed allocation as "OUT_OF_MEMORY: <expression> = NULL". */
#define AF_AG_REPORT_NO_MEMORY_AS(source, expr)                                \
  AF_Error(source, __LINE__, "%s", "OUT_OF_MEMORY: " #expr " = NULL")

#endif
