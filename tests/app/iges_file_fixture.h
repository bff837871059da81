// iges_file_fixture.h: small IGES files for the import tests, written by
// the bridge's IGES writer: n straight lines, one 126 entry each, with a
// fixed file date so that the bytes (and the journals made of them) do not
// change from run to run.
#ifndef TESTS_APP_IGES_FILE_FIXTURE_H
#define TESTS_APP_IGES_FILE_FIXTURE_H

#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "af_ag/af_ag.h"
#include "kobject_fixtures.h"

namespace iges_file_fixture {

// The lines run from (0, i, 0) to (4, i, 1); true when the file was written.
inline bool WriteIgesLines(const std::string &path, int n) {
  AF_IGESW_FILE *w = (AF_IGESW_FILE *)calloc(1, sizeof *w);
  if (!w) return false;
  snprintf(w->file_name, sizeof w->file_name, "%s", "lines.igs");
  w->pFile = fopen(path.c_str(), "wb");
  bool ok = w->pFile && AF_IGESW_CreateTempFile(w) == 0;
  w->unit_system = AF_INCHES;
  w->scale = 1;
  w->tolerance = 1e-6;
  w->year = 2026, w->month = 12, w->date = 20, w->hour = 3, w->minute = 30, w->second = 0;
  ok = ok && AF_IGESW_Begin(w) == 0;
  for (int i = 0; ok && i < n; i++) {
    const double a[3] = {0, (double)i, 0}, b[3] = {4, (double)i, 1};
    AG_OB *line = kobject_fixtures::LineCurve(a, b);
    ok = AF_WriteAG_ObjectToIGES(line, nullptr, 0, 0, 0, w) > 0;
    ag_ob_delete(&line);
  }
  ok = ok && AF_IGESW_End(w) == 0;
  if (w->pTempFile) fclose(w->pTempFile);
  if (w->pFile) fclose(w->pFile);
  free(w);
  return ok;
}

}  // namespace iges_file_fixture

#endif
