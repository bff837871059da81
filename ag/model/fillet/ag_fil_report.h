/* ag_fil_report.h: filling the fillet entries' failure report, for the
 * fillet sources only (readers use ag_fil_last_report). */
#ifndef ZT_AG_FIL_REPORT_H
#define ZT_AG_FIL_REPORT_H

#include "ag/ag_fil_solid.h"

/* Clears the report (a success). */
void ag_fil_report_clear(void);
/* Clears the report, sets code and stage and returns it for the entity
 * fields. */
AG_FIL_REPORT *ag_fil_report_set(int code, int stage);
/* The report as it stands, for a caller that adds to it. */
AG_FIL_REPORT *ag_fil_report_edit(void);

#endif
