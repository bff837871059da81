/* ag_fil_report.cpp: the failure report of the fillet entries, one
 * record for the process (the kernel runs on one thread), and its stage
 * names.  Not here: what fills it. */
#include "ag_fil_report.h"

static AG_FIL_REPORT g_report = {0, 0, -1, 0, 0, 0, 0.0, 0.0, 0.0, nullptr, nullptr};

const AG_FIL_REPORT *ag_fil_last_report(void) { return &g_report; }

void ag_fil_report_clear(void) { g_report = {0, 0, -1, 0, 0, 0, 0.0, 0.0, 0.0, nullptr, nullptr}; }

AG_FIL_REPORT *ag_fil_report_set(int code, int stage) {
  ag_fil_report_clear();
  g_report.code = code;
  g_report.stage = stage;
  return &g_report;
}

AG_FIL_REPORT *ag_fil_report_edit(void) { return &g_report; }

const char *ag_fil_stage_name(int stage) {
  static const char *const names[] = {"",         "input",          "scan",      "corner typing",
                                      "offset",   "intersection",   "fit",       "fold check",
                                      "trim",     "corner handler", "collect",   "twin",
                                      "split",    "result check"};
  if (stage < 0 || stage >= (int)(sizeof(names) / sizeof(names[0]))) return "";
  return names[stage];
}
