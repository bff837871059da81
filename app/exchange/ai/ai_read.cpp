// ai_read.cpp: Illustrator path import: the page body's construction
// statements are collected until a paint operator, then made into one
// kernel curve of lines and cubic pieces in the plane z = 0.  Text,
// colours, fills and every other operator are passed over.
#include <ctype.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "ag/ag_curve.h"
#include "ag/ag_spline.h"
#include "af/af.h"
#include "af_ag/af_ag.h"
#include "display/viewport.h"
#include "exchange/ai.h"
#include "exchange/exchange.h"
#include "shell/console.h"

// ---- Lines ----

// The next line without its end and outer blanks, skipping empty lines and
// lines longer than AI_LINE_MAX.  0 at the end of the file.
static int32_t AiReadLine(FILE *f, char buf[AI_LINE_MAX + 1]) {
  for (;;) {
    int c;
    size_t n = 0;
    int32_t tooLong = 0, any = 0;
    while ((c = fgetc(f)) != EOF && c != '\r' && c != '\n') {
      any = 1;
      if (n < (size_t)AI_LINE_MAX) buf[n++] = (char)c;
      else tooLong = 1;
    }
    if (c == EOF && !any) return 0;
    if (tooLong) continue;
    buf[n] = 0;
    while (n > 0 && isspace((unsigned char)buf[n - 1])) buf[--n] = 0;
    size_t s = 0;
    while (buf[s] && isspace((unsigned char)buf[s])) s++;
    if (s) memmove(buf, buf + s, n - s + 1);
    if (buf[0]) return 1;
    if (c == EOF) return 0;
  }
}

// The operator of a line: its last character when that is the whole line
// or follows a blank; 0 otherwise.
static char AiOperator(const char *line) {
  const size_t n = strlen(line);
  if (n == 1) return line[0];
  if (n >= 2 && isspace((unsigned char)line[n - 2])) return line[n - 1];
  return 0;
}

static int32_t AiIsConstruction(char op) { return op && strchr("mlLcCvVyY", op) != NULL; }
static int32_t AiIsPaint(char op) { return op && strchr("BFNSbfns", op) != NULL; }

static int32_t AiStartsWith(const char *line, const char *prefix) {
  return strncasecmp(line, prefix, strlen(prefix)) == 0;
}

// ---- The statement list ----

static int32_t AiAppendStatement(AiStatementList *l, const char *line) {
  if (l->count == l->room) {
    if (l->room > INT32_MAX - AI_STATEMENT_GROWTH) return 0;
    char **more = (char **)realloc(l->lines, (size_t)(l->room + AI_STATEMENT_GROWTH) * sizeof(char *));
    if (!more) return 0;
    l->lines = more;
    l->room += AI_STATEMENT_GROWTH;
  }
  char *copy = strdup(line);
  if (!copy) return 0;
  l->lines[l->count++] = copy;
  return 1;
}

static void AiFreeStatements(AiStatementList *l) {
  for (int32_t i = 0; i < l->count; i++) free(l->lines[i]);
  l->count = 0;
}

// ---- Pieces ----

void RepairAiCubicTangents(double P[4][3]) {
  int32_t moved = 0;
  if (fabs(P[1][0] - P[0][0]) < AI_TANGENT_TOL && fabs(P[1][1] - P[0][1]) < AI_TANGENT_TOL) {
    for (int k = 0; k < 2; k++) P[1][k] += AI_TANGENT_REPAIR * (P[2][k] - P[0][k]);
    moved = 1;
  }
  if (fabs(P[2][0] - P[3][0]) < AI_TANGENT_TOL && fabs(P[2][1] - P[3][1]) < AI_TANGENT_TOL)
    for (int k = 0; k < 2; k++) P[2][k] += AI_TANGENT_REPAIR * ((moved ? P[0][k] : P[1][k]) - P[3][k]);
}

static AG_SPLINE *AiCubic(double P[4][3]) {
  RepairAiCubicTangents(P);
  double cv[12], knot[6] = {0, 0, 0, 1, 1, 1};
  memcpy(cv, P, sizeof cv);
  AF_NURB nurb = {3, 0, 4, 4, cv, knot};
  AG_SPLINE *bs = NULL;
  return AF_ConvertNurbToAG_SPLINE(&nurb, &bs) == 0 ? bs : NULL;
}

// The numbers of a statement from the start of its line; 0 when one is
// missing.
static int32_t AiNumbers(const char *line, int32_t n, double *v) {
  const char *s = line;
  for (int32_t i = 0; i < n; i++) {
    char *end = NULL;
    v[i] = strtod(s, &end);
    if (end == s || !(v[i] - v[i] == 0.0)) return 0;
    s = end;
  }
  return 1;
}

// The piece of one statement (null for a move, a statement whose numbers
// are missing or a piece that cannot be made); the current point moves.
static AG_SPLINE *AiPiece(const char *line, double cur[3]) {
  const char op = AiOperator(line);
  double v[6];
  double P[4][3] = {{cur[0], cur[1], 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  switch (op) {
    case 'm':
      if (AiNumbers(line, 2, v)) cur[0] = v[0], cur[1] = v[1];
      return NULL;
    case 'l':
    case 'L': {
      if (!AiNumbers(line, 2, v)) return NULL;
      const double a[3] = {cur[0], cur[1], 0}, b[3] = {v[0], v[1], 0};
      cur[0] = v[0], cur[1] = v[1];
      return ag_bld_line_bs(a, b, 3);
    }
    case 'c':
    case 'C':
      if (!AiNumbers(line, 6, v)) return NULL;
      P[1][0] = v[0], P[1][1] = v[1], P[2][0] = v[2], P[2][1] = v[3], P[3][0] = v[4], P[3][1] = v[5];
      break;
    case 'v':
    case 'V':
      if (!AiNumbers(line, 4, v)) return NULL;
      P[1][0] = cur[0], P[1][1] = cur[1], P[2][0] = v[0], P[2][1] = v[1], P[3][0] = v[2], P[3][1] = v[3];
      break;
    case 'y':
    case 'Y':
      if (!AiNumbers(line, 4, v)) return NULL;
      P[1][0] = v[0], P[1][1] = v[1], P[2][0] = v[2], P[2][1] = v[3], P[3][0] = v[2], P[3][1] = v[3];
      break;
    default: return NULL;
  }
  cur[0] = P[3][0], cur[1] = P[3][1];
  return AiCubic(P);
}

// The path of the collected statements, painted with op: 1 to go on, 0
// when the callback refused the curve.
static int32_t AiBuildPath(AiStatementList *l, char op) {
  int32_t result = 1;
  if (op == 'n' || op == 'N') {
    AiFreeStatements(l);
    return 1;
  }
  AG_CURVE *crv = NULL;
  double cur[3] = {0, 0, 0};
  for (int32_t i = 0; i < l->count; i++) {
    AG_SPLINE *bs = AiPiece(l->lines[i], cur);
    if (!bs) continue;
    if (!crv) {
      crv = ag_crv_from_bs(bs);
      if (!crv) ag_db_bs(&bs);
    } else {
      ag_crv_add_bs(crv, bs);
    }
  }
  if (crv) {
    ag_crv_simplify(crv);
    ag_crv_set_form(crv);
    crv->bs = crv->bs0;
    result = l->callback(crv, l->data) ? 1 : 0;
  }
  AiFreeStatements(l);
  return result;
}

int32_t ReadIllustratorFile(FILE *file, AiCurveCallback callback, void *data) {
  char line[AI_LINE_MAX + 1];
  int32_t found = 0;
  while (!found && AiReadLine(file, line)) found = AiStartsWith(line, "%%EndSetup");
  if (!found) return -1;
  AiStatementList list = {NULL, 0, 0, callback, data};
  int32_t result = 0;
  while (AiReadLine(file, line) && !AiStartsWith(line, "%%PageTrailer")) {
    if (line[0] == '%') continue;
    const char op = AiOperator(line);
    if (AiIsConstruction(op)) {
      if (!AiAppendStatement(&list, line)) {
        result = -1;
        break;
      }
    } else if (AiIsPaint(op) && !AiBuildPath(&list, op)) {
      result = -1;
      break;
    }
  }
  AiFreeStatements(&list);
  free(list.lines);
  return result;
}

// ---- Entries ----

static int32_t AiSinkCurve(AG_CURVE *curve, void *data) {
  const ExchangeSink *sink = (const ExchangeSink *)data;
  return sink->curve(sink->data, curve);
}

int32_t AddIllustratorCurve(AG_CURVE *curve, void *) { return AiSinkCurve(curve, (void *)&g_ModelSink); }

int32_t ReadAiFileWithSink(const char *path, const ExchangeSink *sink) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    ConsolePrint("Unable to open file %s.\n", path);
    return 0;
  }
  ReadIllustratorFile(f, AiSinkCurve, (void *)sink);
  fclose(f);
  if (sink->finish) sink->finish(sink->data);
  return 1;
}

int32_t ReadAiFile(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    ConsolePrint("Unable to open file %s.\n", path);
    return 0;
  }
  ReadIllustratorFile(f, AddIllustratorCurve, NULL);
  fclose(f);
  FlushAllViewports();
  return 1;
}
