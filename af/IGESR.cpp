/* IGESR.cpp: the IGES reader's file layer: record length detection and
 * records, the parameter-data tokenizer, the journal messages, the start
 * and global sections, and opening and closing a file.  The directory,
 * the entities and their conversion live in the other IGESR and IGES
 * files. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "igesr_internal.h"

const char AF_IGESR_SOURCE[] = __FILE__;

/* Bytes examined to find the record length and to refuse binary files. */
static const int kProbeBytes = 420;
/* Most digits a Hollerith length may have. */
static const int kMaxHollerithDigits = 179;
/* Longest journal line, terminator excluded. */
static const int kJournalLineMax = 1023;

/* ------------------------------------------------------------------------
 * Record length and records
 * ------------------------------------------------------------------------ */

static int IsSectionLetter(int c) {
  return c == 'D' || c == 'G' || c == 'P' || c == 'S' || c == 'T';
}

/* Whether section letter b may follow a record of section a in a file. */
static int MayFollow(int a, int b) {
  switch (b) {
    case 'D': return a == 'G' || a == 'D';
    case 'G': return a == 'S' || a == 'G';
    case 'P': return a == 'D' || a == 'P';
    case 'S': return a == 'S';
    case 'T': return a == 'P';
    default: return 0;
  }
}

/* Finds the length of every record (80 columns and 1 to 4 line-end bytes)
 * from the first 420 bytes at the current position, which is kept.
 * Returns 0; AF_ILLEGAL_INPUT; AF_UNABLE_TO_READ for a shorter file;
 * AF_UNABLE_TO_SEEK; AF_NOT_ASCII_FILE for control bytes other than line
 * ends; AF_UNEXPECTED_VALUE when no length fits the records. */
int AF_IGESR_GetRecordLength(FILE *pFile, int *record_length) {
  AF_CHECK(!(!record_length));
  *record_length = 0;
  AF_CHECK(!(!pFile));
  const long start = ftell(pFile);
  if (start < 0) return AF_UNABLE_TO_SEEK;
  unsigned char b[kProbeBytes];
  const size_t got = fread(b, 1, sizeof b, pFile);
  if (fseek(pFile, start, SEEK_SET) != 0) return AF_UNABLE_TO_SEEK;
  if (got < sizeof b) return AF_UNABLE_TO_READ;
  for (int i = 0; i < kProbeBytes; i++)
    if (b[i] < 32 && b[i] != '\n' && b[i] != '\r') return AF_NOT_ASCII_FILE;
  if (b[72] != 'S' && b[72] != 'G') return AF_UNEXPECTED_VALUE;
  for (int L = 81; L <= 84; L++) {
    int ok = 1;
    for (int k = 80; k < L && ok; k++)
      if (b[k] >= 32 && b[k] <= 127) ok = 0;
    for (int r = 1; r <= 3 && ok; r++) {
      const unsigned char *rec = b + r * L;
      for (int k = 80; k < L && ok; k++)
        if (rec[k] != b[k]) ok = 0;
      const int letter = rec[72];
      if (!ok || letter < 'D' || letter > 'T' || !IsSectionLetter(letter)) {
        ok = 0;
        break;
      }
      if (!MayFollow(b[(r - 1) * L + 72], letter)) return AF_UNEXPECTED_VALUE;
    }
    if (ok) {
      *record_length = L;
      return 0;
    }
  }
  return AF_UNEXPECTED_VALUE;
}

/* Reads the next record into line.  Returns 0, AF_UNABLE_TO_READ for a
 * short read, or AF_UNEXPECTED_VALUE for a section change out of order or a
 * malformed directory pointer on a P record. */
int AF_IGESR_ReadLine(AF_IGESR_FILE *f) {
  const size_t n = (size_t)f->record_length;
  if (n < 81 || n > 84 || fread_unlocked(f->line, 1, n, f->pFile) != n) return AF_UNABLE_TO_READ;
  f->line[80] = 0;
  f->column = 0;
  f->line_DE_pointer = 0;
  const char letter = f->line[72];
  int rc = 0;
  if (letter != f->section &&
      !((f->section == 'S' && letter == 'G') || (f->section == 'G' && letter == 'D') ||
        (f->section == 'D' && letter == 'P')))
    rc = AF_UNEXPECTED_VALUE;
  f->section = letter;
  if (letter != 'P') {
    f->line_columns = 72;
    return rc;
  }
  f->line_columns = 64;
  if (rc) return rc;
  if (f->line[64] != ' ' && f->line[64] != '0') return AF_UNEXPECTED_VALUE;
  int i = 65;
  while (i < 72 && f->line[i] == ' ') i++;
  if (i == 72 || f->line[i] < '0' || f->line[i] > '9') return AF_UNEXPECTED_VALUE;
  int value = 0;
  for (; i < 72 && f->line[i] >= '0' && f->line[i] <= '9'; i++) value = value * 10 + (f->line[i] - '0');
  for (; i < 72; i++)
    if (f->line[i] != ' ') return AF_UNEXPECTED_VALUE;
  if (value < 1 || value % 2 != 1) return AF_UNEXPECTED_VALUE;
  f->line_DE_pointer = value;
  return 0;
}

/* The integer of one fixed-width directory field: the decimal integer its
 * text begins with (blanks and a sign allowed) when its last column holds a
 * digit, else 0. */
int AF_IGESR_ParseField(const char *line, int offset, int width) {
  if (!line || offset < 0 || width < 1) return 0;
  const char *p = line + offset;
  const char last = p[width - 1];
  if (last < '0' || last > '9') return 0;
  int i = 0;
  while (i < width && p[i] == ' ') i++;
  int sign = 1;
  if (i < width && (p[i] == '+' || p[i] == '-')) {
    if (p[i] == '-') sign = -1;
    i++;
  }
  long long value = 0;
  for (; i < width && p[i] >= '0' && p[i] <= '9'; i++) {
    value = value * 10 + (p[i] - '0');
    if (value > INT_MAX) return 0; /* at most 8 digits reach here */
  }
  return (int)(sign * value);
}

/* ------------------------------------------------------------------------
 * Tokenizer
 * ------------------------------------------------------------------------ */

/* Makes sure column points into the data columns, reading on if needed.
 * While an entity is being read, a P record of another entry ends its
 * parameters with AF_UNEXPECTED_VALUE: a list that runs on into the next
 * entities would otherwise let each of them re-read all that follow. */
static inline int EnsureData(AF_IGESR_FILE *f) {
  while (f->column >= f->line_columns) {
    const int rc = AF_IGESR_ReadLine(f);
    if (rc) return rc;
    if (f->entity_pointer && f->section == 'P' && f->line_DE_pointer != f->entity_pointer)
      return AF_UNEXPECTED_VALUE;
  }
  return 0;
}

/* Skips blanks, reading further records when the data columns are used up.
 * Returns 0 or the failure of reading a record. */
int AF_IGESR_SkipBlanks(AF_IGESR_FILE *f) {
  for (;;) {
    const int rc = EnsureData(f);
    if (rc) return rc;
    if (f->line[f->column] != ' ') return 0;
    f->column++;
  }
}

/* Steps over the given character.  Returns 0, AF_UNEXPECTED_VALUE when
 * another character stands there, or a read failure. */
int AF_IGESR_ExpectChar(AF_IGESR_FILE *f, char character) {
  const int rc = EnsureData(f);
  if (rc) return rc;
  if (f->line[f->column] != character) return AF_UNEXPECTED_VALUE;
  f->column++;
  return 0;
}

int AF_IGESR_SkipParamDelimiter(AF_IGESR_FILE *f) {
  return AF_IGESR_ExpectChar(f, f->param_delimiter);
}

/* 1 when the character at column is the given one, else 0 (also when no
 * further record can be read). */
int AF_IGESR_IsNextChar(AF_IGESR_FILE *f, char character) {
  if (EnsureData(f)) return 0;
  return f->line[f->column] == character;
}

int AF_IGESR_AtRecordDelimiter(AF_IGESR_FILE *f) {
  return AF_IGESR_IsNextChar(f, f->record_delimiter);
}

/* Skips blanks and sees whether the field there is empty.  Returns 0 with
 * *empty 0 when a value follows; with *empty 1: 0 at the parameter
 * delimiter, 1 at the record delimiter when the default is allowed; or a
 * failure (an empty field without default gives AF_UNEXPECTED_VALUE). */
static int BeginField(AF_IGESR_FILE *f, int default_allowed, int *empty) {
  *empty = 0;
  int rc = AF_IGESR_SkipBlanks(f);
  if (rc) return rc;
  const char c = f->line[f->column];
  if (c != f->param_delimiter && c != f->record_delimiter) return 0;
  *empty = 1;
  if (!default_allowed) return AF_UNEXPECTED_VALUE;
  return c == f->record_delimiter ? 1 : 0;
}

/* Reads one integer (rules in the file's header comment of the tokenizer:
 * it and the character after it lie in one record).  Returns 0 when a
 * number was read or the field was empty, 1 at the record delimiter (default
 * allowed only), AF_UNEXPECTED_VALUE for a malformed or overlong number, or
 * a read failure. */
int AF_IGESR_ReadInt(AF_IGESR_FILE *f, int default_allowed, int *out) {
  if (!default_allowed && out) *out = 0;
  int empty;
  int rc = BeginField(f, default_allowed, &empty);
  if (rc || empty) return rc;
  int i = f->column;
  const int end = f->line_columns;
  if (i >= end - 1) return AF_UNEXPECTED_VALUE;
  int negative = 0;
  if (f->line[i] == '+' || f->line[i] == '-') {
    negative = f->line[i] == '-';
    i++;
  }
  if (i >= end || f->line[i] < '0' || f->line[i] > '9') return AF_UNEXPECTED_VALUE;
  long long value = 0;
  for (; i < end && f->line[i] >= '0' && f->line[i] <= '9'; i++) {
    value = value * 10 + (f->line[i] - '0');
    if (value > (long long)INT_MAX + 1) return AF_UNEXPECTED_VALUE;
  }
  if (i >= end) return AF_UNEXPECTED_VALUE;
  if (negative) value = -value;
  if (value > INT_MAX || value < INT_MIN) return AF_UNEXPECTED_VALUE;
  f->column = i;
  if (out) *out = (int)value;
  return AF_IGESR_SkipBlanks(f);
}

/* Converts a real token of at most 72 characters ("D" exponents allowed).
 * Characters after the longest convertible prefix are ignored.  Returns 0
 * or AF_UNEXPECTED_VALUE when nothing converts or the value overflows. */
static int ConvertReal(const char *text, int length, double *value) {
  char buf[80];
  int n = 0;
  int negative = 0;
  int i = 0;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  for (; i < length; i++) buf[n++] = text[i] == 'D' ? 'E' : text[i];
  buf[n] = 0;
  double v = 0.0;
  const std::from_chars_result r = std::from_chars(buf, buf + n, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    /* Overflow is refused; an underflowing value keeps what strtod gives. */
    v = strtod(buf, nullptr);
    if (!isfinite(v)) return AF_UNEXPECTED_VALUE;
  } else if (r.ec != std::errc()) {
    return AF_UNEXPECTED_VALUE;
  }
  *value = negative ? -v : v;
  return 0;
}

/* Reads one real.  Same results as AF_IGESR_ReadInt. */
int AF_IGESR_ReadReal(AF_IGESR_FILE *f, int default_allowed, double *out) {
  if (!default_allowed && out) *out = 0.0;
  int empty;
  int rc = BeginField(f, default_allowed, &empty);
  if (rc || empty) return rc;
  const int start = f->column;
  const int end = f->line_columns;
  if (start >= end - 1) return AF_UNEXPECTED_VALUE;
  int i = start;
  if (f->line[i] == '+' || f->line[i] == '-') i++;
  if (i < end && f->line[i] == '.') i++;
  if (i >= end || f->line[i] < '0' || f->line[i] > '9') return AF_UNEXPECTED_VALUE;
  const char pd = f->param_delimiter, rd = f->record_delimiter;
  for (; i < end; i++) {
    const char c = f->line[i];
    if (c == pd || c == rd || c == ' ') break;
  }
  if (i >= end) return AF_UNEXPECTED_VALUE;
  double v;
  rc = ConvertReal(f->line + start, i - start, &v);
  if (rc) return rc;
  f->column = i;
  if (out) *out = v;
  return AF_IGESR_SkipBlanks(f);
}

/* Reads count values with read, separated by the parameter delimiter (none
 * consumed after the last); out may be null.  A list whose later values
 * take their defaults may end early at the record delimiter (1).  Returns
 * as read, the first result that is not 0 ending the call. */
template <typename T>
static int ReadList(AF_IGESR_FILE *f, int default_allowed, int count, T *out,
                    int (*read)(AF_IGESR_FILE *, int, T *)) {
  for (int i = 0; i < count; i++) {
    if (i > 0) {
      if (default_allowed && f->line[f->column] == f->record_delimiter) return 1;
      const int rc = AF_IGESR_SkipParamDelimiter(f);
      if (rc) return rc;
    }
    const int rc = read(f, default_allowed, out ? out + i : nullptr);
    if (rc) return rc;
  }
  return 0;
}

/* Reads count integers.  Returns as ReadList, or AF_ILLEGAL_INPUT. */
int AF_IGESR_ReadInts(AF_IGESR_FILE *f, int default_allowed, int count, int *out) {
  AF_CHECK(!(count < 0));
  if (!default_allowed && out) memset(out, 0, (size_t)count * sizeof(int));
  return ReadList(f, default_allowed, count, out, AF_IGESR_ReadInt);
}

/* Reads dim reals.  As AF_IGESR_ReadInts. */
int AF_IGESR_ReadReals(AF_IGESR_FILE *f, int default_allowed, int dim, double *out) {
  AF_CHECK(!(dim < 0));
  if (!default_allowed && out)
    for (int i = 0; i < dim; i++) out[i] = 0.0;
  return ReadList(f, default_allowed, dim, out, AF_IGESR_ReadReal);
}

/* Characters the file can still supply to a string from here on. */
long long AF_IGESR_RemainingCharacters(AF_IGESR_FILE *f) {
  long long left = f->line_columns - f->column;
  const long pos = ftell(f->pFile);
  if (pos >= 0 && f->file_size > pos) left += f->file_size - pos;
  return left;
}

/* The n of an "nH" string.  Returns 0 (n = 0 for an empty field, its
 * delimiter not consumed), 1 at the record delimiter, AF_UNEXPECTED_VALUE
 * for a malformed length or one longer than the rest of the file, or a read
 * failure. */
int AF_IGESR_ReadHollerithLength(AF_IGESR_FILE *f, int *n) {
  *n = 0;
  int rc = AF_IGESR_SkipBlanks(f);
  if (rc) return rc;
  char c = f->line[f->column];
  if (c == f->record_delimiter) return 1;
  if (c == f->param_delimiter) return 0;
  if (c < '0' || c > '9') return AF_UNEXPECTED_VALUE;
  long long value = 0;
  int digits = 0;
  for (;;) {
    rc = EnsureData(f);
    if (rc) return rc;
    c = f->line[f->column];
    if (c < '0' || c > '9') break;
    if (++digits > kMaxHollerithDigits) return AF_UNEXPECTED_VALUE;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return AF_UNEXPECTED_VALUE;
    f->column++;
  }
  if (c != 'H') return AF_UNEXPECTED_VALUE;
  f->column++;
  if (value > AF_IGESR_RemainingCharacters(f)) return AF_UNEXPECTED_VALUE;
  *n = (int)value;
  return 0;
}

/* Reads the next n characters of a string, across records, into buffer
 * (may be null; no terminator is added).  Returns 0, AF_ILLEGAL_INPUT for
 * n < 0 (no report), AF_UNEXPECTED_VALUE for a character outside 32..126,
 * or a read failure. */
int AF_IGESR_ReadChars(AF_IGESR_FILE *f, int n, char *buffer) {
  if (n < 0) return AF_ILLEGAL_INPUT;
  while (n > 0) {
    const int rc = EnsureData(f);
    if (rc) return rc;
    int run = f->line_columns - f->column;
    if (run > n) run = n;
    const char *src = f->line + f->column;
    for (int k = 0; k < run; k++)
      if ((unsigned char)src[k] < 32 || (unsigned char)src[k] > 126) return AF_UNEXPECTED_VALUE;
    if (buffer) {
      memcpy(buffer, src, (size_t)run);
      buffer += run;
    }
    f->column += run;
    n -= run;
  }
  return 0;
}

/* Reads a whole string field and the delimiter after it, keeping at most
 * size - 1 characters.  Returns 0, 1 when the record delimiter stands in
 * place of the field or after it, or a failure. */
int AF_IGESR_ReadHollerithField(AF_IGESR_FILE *f, int size, char *buffer) {
  if (buffer && size >= 1) buffer[0] = 0;
  int n;
  int rc = AF_IGESR_ReadHollerithLength(f, &n);
  if (rc) return rc;
  if (f->line[f->column] == f->param_delimiter && n == 0) {
    f->column++;
    return 0;
  }
  const int keep = (buffer && size >= 2) ? (n < size - 1 ? n : size - 1) : 0;
  rc = AF_IGESR_ReadChars(f, keep, buffer);
  if (rc) return rc;
  if (keep > 0) buffer[keep] = 0;
  rc = AF_IGESR_ReadChars(f, n - keep, nullptr);
  if (rc) return rc;
  rc = AF_IGESR_SkipBlanks(f);
  if (rc) return rc;
  if (f->line[f->column] == f->record_delimiter) return 1;
  return AF_IGESR_SkipParamDelimiter(f);
}

/* Value of a two-character date pair; a blank counts as the digit 0. */
static int DatePair(const char *p) {
  const int hi = p[0] == ' ' ? 0 : p[0] - '0';
  const int lo = p[1] == ' ' ? 0 : p[1] - '0';
  return hi * 10 + lo;
}

/* Reads a "13HYYMMDD.HHNNSS" date, or the "15HYYYYMMDD.HHNNSS" form of
 * later IGES versions; every output may be null.  Returns 0 (the outputs
 * untouched for an empty field), 1 at the record delimiter (default
 * allowed), AF_UNEXPECTED_VALUE for any other form or an out-of-range part,
 * or a read failure. */
int AF_IGESR_ReadDateField(AF_IGESR_FILE *f, int default_allowed, int *year, int *month,
                           int *day, int *hour, int *minute, int *second) {
  int empty;
  int rc = BeginField(f, default_allowed, &empty);
  if (rc || empty) return rc;
  int n;
  rc = AF_IGESR_ReadHollerithLength(f, &n);
  if (rc) return AF_IGESR_Required(rc);
  if (n != 13 && n != 15) return AF_UNEXPECTED_VALUE;
  char d[15];
  rc = AF_IGESR_ReadChars(f, n, d);
  if (rc) return rc;
  const int point = n - 7; /* the date part has 6 or 8 characters */
  for (int i = 0; i < n; i++) {
    if (i == point) {
      if (d[i] != '.') return AF_UNEXPECTED_VALUE;
    } else if (d[i] != ' ' && (d[i] < '0' || d[i] > '9')) {
      return AF_UNEXPECTED_VALUE;
    }
  }
  const char *t = d + point + 1;
  const int s = DatePair(t + 4), mi = DatePair(t + 2), h = DatePair(t);
  const int dd = DatePair(d + point - 2), mo = DatePair(d + point - 4);
  if (s > 59 || mi > 59 || h > 23 || dd < 1 || dd > 31 || mo < 1 || mo > 12)
    return AF_UNEXPECTED_VALUE;
  int y;
  if (n == 15) {
    y = DatePair(d) * 100 + DatePair(d + 2);
  } else {
    y = 1900 + DatePair(d);
    if (y < 1960) y += 100;
  }
  if (year) *year = y;
  if (month) *month = mo;
  if (day) *day = dd;
  if (hour) *hour = h;
  if (minute) *minute = mi;
  if (second) *second = s;
  return AF_IGESR_SkipBlanks(f);
}

/* ------------------------------------------------------------------------
 * Journal messages
 * ------------------------------------------------------------------------ */

static void JournalLine(AF_IGESR_FILE *f, const char *kind, const char *format, va_list args) {
  if (!f || !f->pJournal) return;
  int line = 0, column = 0;
  if (f->pFile && f->record_length > 0) {
    const long pos = ftell(f->pFile);
    line = pos > 0 ? (int)(pos / f->record_length) : 0;
    column = f->column;
  }
  char text[kJournalLineMax + 1];
  int n = snprintf(text, sizeof text, "%s line %d  column %d: ", kind, line, column);
  if (n < 0) n = 0;
  if (n < (int)sizeof text) vsnprintf(text + n, sizeof text - (size_t)n, format, args);
  fprintf(f->pJournal, "%s\n", text);
}

/* Writes "WARNING line %d  column %d: " and the message as one journal
 * line; nothing without a journal.  The level is not used. */
void AF_IGESR_Warning(AF_IGESR_FILE *f, int level, const char *format, ...) {
  (void)level;
  va_list args;
  va_start(args, format);
  JournalLine(f, "WARNING", format, args);
  va_end(args);
}

/* As AF_IGESR_Warning with "ERROR". */
void AF_IGESR_ErrorMessage(AF_IGESR_FILE *f, int level, const char *format, ...) {
  (void)level;
  va_list args;
  va_start(args, format);
  JournalLine(f, "ERROR", format, args);
  va_end(args);
}

/* ------------------------------------------------------------------------
 * Start and global sections
 * ------------------------------------------------------------------------ */

static const char kIncompleteGlobal[] =
    "G section incomplete. Using default values for missing entries.";

static int AF_IGESR_ReadStart(AF_IGESR_FILE *f) {
  f->section = 'S';
  int kept = 0;
  for (;;) {
    const int rc = AF_IGESR_ReadLine(f);
    if (rc) return rc;
    if (f->section != 'S') break;
    if (kept < 32) {
      memcpy(f->start_line[kept], f->line, 72);
      f->start_line[kept][72] = 0;
      kept++;
    }
  }
  return f->section == 'G' ? 0 : AF_UNEXPECTED_VALUE;
}

/* Reads a one-character string field ("1H" and the character). */
static int ReadDelimiterString(AF_IGESR_FILE *f, char *out) {
  int n;
  int rc = AF_IGESR_ReadHollerithLength(f, &n);
  if (rc) return AF_IGESR_Required(rc);
  if (n != 1) return AF_UNEXPECTED_VALUE;
  return AF_IGESR_ReadChars(f, 1, out);
}

enum GlobalKind { kGlobalString, kGlobalInt, kGlobalReal, kGlobalDate };

struct GlobalField {
  GlobalKind kind;
  const char *missing; /* warning when the record delimiter stands in its place */
};

/* Fields 3 to 25 of the global section, in file order. */
static const GlobalField kGlobalFields[23] = {
    {kGlobalString, "G section missing sender's product ID."},
    {kGlobalString, "G section missing file name."},
    {kGlobalString, "G section missing system ID."},
    {kGlobalString, "G section missing preprocessor version."},
    {kGlobalInt, "G section missing integer bit count."},
    {kGlobalInt, "G section missing max float exponent. Skipping to D section."},
    {kGlobalInt, "G section missing float significant digits. Skipping to D section."},
    {kGlobalInt, "G section missing max double exponent. Skipping to D section."},
    {kGlobalInt, "G section missing double significant digits. Skipping to D section."},
    {kGlobalString, "G section missing receiver's product ID. Skipping to D section."},
    {kGlobalReal, "G section missing model space scale. Skipping to D section."},
    {kGlobalInt, "G section missing unit flag. Skipping to D section."},
    {kGlobalString, "G section missing units name. Skipping to D section."},
    {kGlobalInt, "G section missing max line weight. Skipping to D section."},
    {kGlobalReal, "G section missing max line thickness. Skipping to D section."},
    {kGlobalDate, "G section missing file creation date. Skipping to D section."},
    {kGlobalReal, "G section missing tolerance. Skipping to D section."},
    {kGlobalReal, "G section missing max coordinate value. Skipping to D section."},
    {kGlobalString, "G section missing author name. Skipping to D section."},
    {kGlobalString, "G section missing organization name. Skipping to D section."},
    {kGlobalInt, "G section missing iges specification. Skipping to D section."},
    {kGlobalInt, "G section missing drafting standard. Skipping to D section."},
    {kGlobalDate, "G section missing model last modified date."},
};

/* Destination of a string field. */
static char *GlobalString(AF_IGESR_FILE *f, int field, int *size) {
  switch (field) {
    case 3: *size = (int)sizeof f->sender_product_id; return f->sender_product_id;
    case 4: *size = (int)sizeof f->sender_file_name; return f->sender_file_name;
    case 5: *size = (int)sizeof f->system_id; return f->system_id;
    case 6: *size = (int)sizeof f->preprocessor_version; return f->preprocessor_version;
    case 12: *size = (int)sizeof f->receiver_product_id; return f->receiver_product_id;
    case 15: *size = (int)sizeof f->unit_name; return f->unit_name;
    case 21: *size = (int)sizeof f->author; return f->author;
    default: *size = (int)sizeof f->organization; return f->organization;
  }
}

/* The integer fields of the global section: where each goes, the values
 * it accepts and the warning that keeps the default otherwise (empty: any
 * value is taken). */
struct GlobalIntField {
  int field;
  int AF_IGESR_FILE::*member;
  int low, high;
  const char *warning;
};

static const GlobalIntField kGlobalInts[] = {
    {7, &AF_IGESR_FILE::integer_bits, 1, INT_MAX,
     "G section read integer bit count = %d. Expecting positive value; will use 32."},
    {8, &AF_IGESR_FILE::float_max_power, 1, INT_MAX,
     "G section read max float exponent = %d. Expecting positive value; will use 38."},
    {9, &AF_IGESR_FILE::float_digits, 1, INT_MAX,
     "G section read float significant digits = %d. Expecting positive value; will use 6."},
    {10, &AF_IGESR_FILE::double_max_power, 1, INT_MAX,
     "G section read max double exponent = %d. Expecting positive value; will use 308."},
    {11, &AF_IGESR_FILE::double_digits, 1, INT_MAX,
     "G section read double significant digits = %d. Expecting positive value; will use 15."},
    {14, &AF_IGESR_FILE::unit_flag, 1, 11,
     "G section read unit flag = %d. Expected a value from 1 to 10; will use 1 (inches)"},
    {16, &AF_IGESR_FILE::line_weight_count, INT_MIN, INT_MAX, ""},
    {23, &AF_IGESR_FILE::iges_version, 1, INT_MAX,
     "G section read IGES specificaton = %d. Expected a positive value; will use 1."},
    {24, &AF_IGESR_FILE::drafting_standard, 0, INT_MAX,
     "G section read drafting standard = %d. Expected a nonnegative value; will use 0."},
};

static const GlobalIntField &GlobalInt(int field) {
  for (const GlobalIntField &g : kGlobalInts)
    if (g.field == field) return g;
  return kGlobalInts[sizeof kGlobalInts / sizeof kGlobalInts[0] - 1];
}

/* Stores an integer field, or warns and keeps the default. */
static void StoreGlobalInt(AF_IGESR_FILE *f, int field, int v) {
  const GlobalIntField &g = GlobalInt(field);
  if (v >= g.low && v <= g.high)
    f->*g.member = v;
  else
    AF_IGESR_Warning(f, 1, g.warning, v);
}

static int GlobalIntDefault(const AF_IGESR_FILE *f, int field) { return f->*GlobalInt(field).member; }

static double *GlobalReal(AF_IGESR_FILE *f, int field) {
  switch (field) {
    case 13: return &f->model_scale;
    case 17: return &f->max_line_width;
    case 19: return &f->min_resolution;
    default: return &f->max_coordinate;
  }
}

/* After a number or date: the parameter delimiter goes on (0), the record
 * delimiter ends the section (1), anything else is a failure. */
static int EndOfValue(AF_IGESR_FILE *f) {
  if (f->line[f->column] == f->record_delimiter) return 1;
  return AF_IGESR_SkipParamDelimiter(f);
}

/* Reads fields 3 to 25.  Returns 0 or a failure; *read_all is set when
 * field 25 was read. */
static int ReadGlobalFields(AF_IGESR_FILE *f, int *read_all) {
  *read_all = 0;
  for (int field = 3; field <= 25; field++) {
    const GlobalField &g = kGlobalFields[field - 3];
    int rc = 0;
    switch (g.kind) {
      case kGlobalString: {
        int size;
        char *dest = GlobalString(f, field, &size);
        rc = AF_IGESR_ReadHollerithField(f, size, dest);
        if (rc == 1) {
          AF_IGESR_Warning(f, 1, "%s", g.missing);
          return 0;
        }
        if (rc) return rc;
        continue;
      }
      case kGlobalInt: {
        int v = GlobalIntDefault(f, field);
        rc = AF_IGESR_ReadInt(f, 1, &v);
        if (rc == 1) break;
        if (rc) return rc;
        StoreGlobalInt(f, field, v);
        break;
      }
      case kGlobalReal: {
        double *dest = GlobalReal(f, field);
        double v = *dest;
        rc = AF_IGESR_ReadReal(f, 1, &v);
        if (rc == 1) break;
        if (rc) return rc;
        if (field == 13 && v <= 0.0)
          AF_IGESR_Warning(f, 1, "G section read model space scale = %g. Expected a positive value; will use 1.0.", v);
        else
          *dest = v;
        break;
      }
      case kGlobalDate: {
        int *date = field == 18 ? f->file_date : f->model_date;
        int d[6] = {-1, 0, 0, 0, 0, 0};
        rc = AF_IGESR_ReadDateField(f, 1, d, d + 1, d + 2, d + 3, d + 4, d + 5);
        if (rc == 1) break;
        if (rc) return rc;
        if (d[0] >= 0) {
          memcpy(date, d, sizeof d);
        } else if (field == 18) {
          const int empty_date[6] = {1960, 1, 1, 0, 0, 0};
          memcpy(date, empty_date, sizeof empty_date);
        } else {
          memcpy(date, f->file_date, sizeof f->file_date);
        }
        break;
      }
    }
    if (rc == 1) {
      AF_IGESR_Warning(f, 1, "%s", g.missing);
      return 0;
    }
    if (field == 25) *read_all = 1;
    rc = EndOfValue(f);
    if (rc == 1) return 0;
    if (rc) return rc;
  }
  return 0;
}

/* The delimiter after each of the two delimiter fields.  Writers put either
 * the new parameter delimiter there or the comma that a reader expects
 * before it knows the new one ("1H/,1H#,"); both are taken. */
static int SkipOpeningDelimiter(AF_IGESR_FILE *f) {
  if (f->line[f->column] == ',') {
    f->column++;
    return 0;
  }
  return AF_IGESR_SkipParamDelimiter(f);
}

static int AF_IGESR_ReadGlobal(AF_IGESR_FILE *f) {
  f->section = 'G';
  int rc = AF_IGESR_SkipBlanks(f);
  if (rc) return rc;
  int read_all = 0;
  char c = f->line[f->column];
  if (c < 33 || c > 126) return AF_UNEXPECTED_VALUE;
  if (c != ';') {
    if (c != ',') {
      rc = ReadDelimiterString(f, &f->param_delimiter);
      if (rc) return rc;
    }
    if ((rc = AF_IGESR_SkipBlanks(f)) || (rc = SkipOpeningDelimiter(f)) ||
        (rc = AF_IGESR_SkipBlanks(f)))
      return rc;
    c = f->line[f->column];
    if (c != ';') {
      if (c != f->param_delimiter) {
        rc = ReadDelimiterString(f, &f->record_delimiter);
        if (rc) return rc;
      }
      if ((rc = AF_IGESR_SkipBlanks(f)) || (rc = SkipOpeningDelimiter(f))) return rc;
      rc = ReadGlobalFields(f, &read_all);
      if (rc) return rc;
    }
  }
  if (!read_all) AF_IGESR_Warning(f, 1, "%s", kIncompleteGlobal);
  while (f->section == 'G') {
    rc = AF_IGESR_ReadLine(f);
    if (rc) return rc;
  }
  return f->section == 'D' ? 0 : AF_UNEXPECTED_VALUE;
}

/* ------------------------------------------------------------------------
 * Opening and closing
 * ------------------------------------------------------------------------ */

static void SetDefaults(AF_IGESR_FILE *f) {
  char name[sizeof f->current_file_name];
  memcpy(name, f->current_file_name, sizeof name);
  FILE *file = f->pFile;
  FILE *journal = f->pJournal;
  memset(f, 0, sizeof *f);
  memcpy(f->current_file_name, name, sizeof name);
  f->pFile = file;
  f->pJournal = journal;
  f->param_delimiter = ',';
  f->record_delimiter = ';';
  f->integer_bits = 32;
  f->float_max_power = 38;
  f->float_digits = 6;
  f->double_max_power = 308;
  f->double_digits = 15;
  f->model_scale = 1.0;
  f->unit_flag = 1;
  f->line_weight_count = 1;
  f->iges_version = 1;
  f->line_columns = 72;
  f->section = 'S';
}

/* Reads the start, global and directory sections.  Returns 0;
 * AF_ILLEGAL_INPUT; AF_UNABLE_TO_READ, AF_UNABLE_TO_SEEK; AF_NOT_ASCII_FILE;
 * AF_UNEXPECTED_VALUE for any breach of the format; AF_OUT_OF_MEMORY; or
 * the code of a stop request from AF_CheckCancel. */
int AF_IGESR_Begin(AF_IGESR_FILE *pIGESRfile) {
  AF_CHECK(pIGESRfile != NULL);
  AF_CHECK(pIGESRfile->pFile != NULL);
  AF_IGESR_FILE *f = pIGESRfile;
  SetDefaults(f);
  const long start = ftell(f->pFile);
  if (start < 0 || fseek(f->pFile, 0, SEEK_END) != 0) return AF_UNABLE_TO_SEEK;
  f->file_size = ftell(f->pFile);
  if (f->file_size < 0 || fseek(f->pFile, start, SEEK_SET) != 0) return AF_UNABLE_TO_SEEK;
  int rc = AF_IGESR_GetRecordLength(f->pFile, &f->record_length);
  if (rc) return rc;
  if ((rc = AF_CheckCancel())) return rc;
  if ((rc = AF_IGESR_ReadStart(f))) return rc;
  if ((rc = AF_CheckCancel())) return rc;
  if ((rc = AF_IGESR_ReadGlobal(f))) return rc;
  if ((rc = AF_CheckCancel())) return rc;
  return AF_IGESR_ReadDirectory(f);
}

/* Frees every entity record and the directory table.  Returns 0 or
 * AF_ILLEGAL_INPUT; closes no file. */
int AF_IGESR_End(AF_IGESR_FILE *pIGESRfile) {
  AF_CHECK(pIGESRfile != NULL);
  for (int i = 0; i < pIGESRfile->DE_count; i++) AF_IGESR_FreeEntityData(&pIGESRfile->DE_table[i]);
  AF_FreeVector(&pIGESRfile->DE_table);
  pIGESRfile->DE_count = 0;
  return 0;
}
