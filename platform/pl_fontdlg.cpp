// pl_fontdlg.cpp: the font dialog, answered by the script: a face name and
// a size in points.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "pl_internal.h"

static int g_ChooseFontCalls;
static DWORD g_ChooseFontFlags;

int PlatformChooseFontCalls(DWORD *last_flags) {
  if (last_flags) *last_flags = g_ChooseFontFlags;
  return g_ChooseFontCalls;
}

BOOL ChooseFontA(LPCHOOSEFONT cf) {
  if (!cf || !cf->lpLogFont) return FALSE;
  g_ChooseFontCalls++;
  g_ChooseFontFlags = cf->Flags;
  char ans[256];
  if (!pl_script_take_answer(ans, sizeof ans)) return FALSE;
  // "FACE,POINTS": the face before the last comma, the size after it.
  char *comma = strrchr(ans, ',');
  if (!comma || !strcasecmp(ans, "cancel")) return FALSE;
  *comma = 0;
  char *end = NULL;
  const double points = strtod(comma + 1, &end);
  char *face = ans;
  while (isspace((unsigned char)*face)) ++face;
  size_t n = strlen(face);
  while (n > 0 && isspace((unsigned char)face[n - 1])) face[--n] = 0;
  if (!n || end == comma + 1 || !(points > 0 && points <= 1000)) return FALSE;
  LOGFONTA *lf = cf->lpLogFont;
  // A face name longer than the field is cut.
  const size_t keep = n < sizeof lf->lfFaceName - 1 ? n : sizeof lf->lfFaceName - 1;
  memcpy(lf->lfFaceName, face, keep);
  lf->lfFaceName[keep] = 0;
  cf->iPointSize = (INT)(points * 10 + 0.5);
  lf->lfHeight = -(LONG)((points * PL_LOGPIXELS + 36) / 72);
  return TRUE;
}
