/* IGESR.cpp: the IGES reader's file layer: record length detection, the
 * start, global and directory sections, the directory table and its sort,
 * the parameter-data tokenizer and the journal messages. */
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "af_check.h"

/* Bytes examined to find the record length and to refuse binary files. */
static const int kProbeBytes = 420;
/* Directory entries added to the table at a time. */
static const int kDirectoryGrowth = 1000;
/* Entries read between two polls of the cancel hook. */
static const int kDirectoryCancelPeriod = 128;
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

/* Makes sure column points into the data columns, reading on if needed. */
static inline int EnsureData(AF_IGESR_FILE *f) {
  while (f->column >= f->line_columns) {
    const int rc = AF_IGESR_ReadLine(f);
    if (rc) return rc;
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

/* Reads count integers separated by the parameter delimiter (none consumed
 * after the last).  out may be null.  Returns as AF_IGESR_ReadInt, the first
 * result that is not 0 ending the call, or AF_ILLEGAL_INPUT. */
int AF_IGESR_ReadInts(AF_IGESR_FILE *f, int default_allowed, int count, int *out) {
  AF_CHECK(!(count < 0));
  if (!default_allowed && out) memset(out, 0, (size_t)count * sizeof(int));
  for (int i = 0; i < count; i++) {
    if (i > 0) {
      /* A list whose later values take their defaults may end early. */
      if (default_allowed && f->line[f->column] == f->record_delimiter) return 1;
      const int rc = AF_IGESR_SkipParamDelimiter(f);
      if (rc) return rc;
    }
    const int rc = AF_IGESR_ReadInt(f, default_allowed, out ? out + i : nullptr);
    if (rc) return rc;
  }
  return 0;
}

/* Reads dim reals separated by the parameter delimiter.  As ReadInts. */
int AF_IGESR_ReadReals(AF_IGESR_FILE *f, int default_allowed, int dim, double *out) {
  AF_CHECK(!(dim < 0));
  if (!default_allowed && out)
    for (int i = 0; i < dim; i++) out[i] = 0.0;
  for (int i = 0; i < dim; i++) {
    if (i > 0) {
      /* A list whose later values take their defaults may end early. */
      if (default_allowed && f->line[f->column] == f->record_delimiter) return 1;
      const int rc = AF_IGESR_SkipParamDelimiter(f);
      if (rc) return rc;
    }
    const int rc = AF_IGESR_ReadReal(f, default_allowed, out ? out + i : nullptr);
    if (rc) return rc;
  }
  return 0;
}

/* Characters the file can still supply to a string from here on. */
static long long RemainingCharacters(AF_IGESR_FILE *f) {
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
  if (value > RemainingCharacters(f)) return AF_UNEXPECTED_VALUE;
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
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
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
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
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
 * Directory section
 * ------------------------------------------------------------------------ */

/* Fills one entry from its two records. */
static void ParseEntry(const char *l1, const char *l2, AF_IGES_DE *de) {
  memset(de, 0, sizeof *de);
  de->type = AF_IGESR_ParseField(l1, 0, 8);
  de->pdata = AF_IGESR_ParseField(l1, 8, 8);
  de->structure = AF_IGESR_ParseField(l1, 16, 8);
  de->line_font = AF_IGESR_ParseField(l1, 24, 8);
  de->level = AF_IGESR_ParseField(l1, 32, 8);
  de->view = AF_IGESR_ParseField(l1, 40, 8);
  de->xform_pointer = AF_IGESR_ParseField(l1, 48, 8);
  de->label_display = AF_IGESR_ParseField(l1, 56, 8);
  de->status = (AF_IGESR_ParseField(l1, 64, 2) & 0xF) | (AF_IGESR_ParseField(l1, 66, 2) & 0xF) << 4 |
               (AF_IGESR_ParseField(l1, 68, 2) & 0xF) << 8 | (AF_IGESR_ParseField(l1, 70, 2) & 0xF) << 12;
  de->sequence_number = AF_IGESR_ParseField(l1, 73, 7);
  de->line_weight = AF_IGESR_ParseField(l2, 8, 8);
  de->color = AF_IGESR_ParseField(l2, 16, 8);
  de->param_line_count = AF_IGESR_ParseField(l2, 24, 8);
  de->form = AF_IGESR_ParseField(l2, 32, 8);
  memcpy(de->label, l2 + 56, 8);
  de->label[8] = 0;
  de->subscript = AF_IGESR_ParseField(l2, 64, 8);
}

static int AF_IGESR_ReadDirectory(AF_IGESR_FILE *f) {
  AF_IGES_DE *table = nullptr;
  int count = 0, capacity = 0;
  int rc = 0;
  while (f->section == 'D') {
    if (count % kDirectoryCancelPeriod == 0 && count > 0 && (rc = AF_CheckCancel())) break;
    char line1[88];
    memcpy(line1, f->line, sizeof line1);
    if ((rc = AF_IGESR_ReadLine(f))) break;
    if (f->section != 'D') {
      rc = AF_UNEXPECTED_VALUE;
      break;
    }
    const int n1 = AF_IGESR_ParseField(line1, 73, 7);
    const int n2 = AF_IGESR_ParseField(f->line, 73, 7);
    if (memcmp(line1, f->line, 8) != 0 || n1 < 1 || n2 != n1 + 1 || n2 % 2 != 0 ||
        n2 != 2 * (count + 1)) {
      rc = AF_UNEXPECTED_VALUE;
      break;
    }
    if (count == capacity) {
      if (capacity > INT_MAX - kDirectoryGrowth) {
        rc = AF_UNEXPECTED_VALUE;
        break;
      }
      const int grown = capacity + kDirectoryGrowth;
      AF_IGES_DE *bigger = static_cast<AF_IGES_DE *>(realloc(table, (size_t)grown * sizeof *table));
      if (!bigger) {
        AF_REPORT_NO_MEMORY(bigger);
        rc = AF_OUT_OF_MEMORY;
        break;
      }
      table = bigger;
      capacity = grown;
    }
    ParseEntry(line1, f->line, &table[count]);
    count++;
    if ((rc = AF_IGESR_ReadLine(f))) break;
  }
  if (rc) {
    free(table);
    return rc;
  }
  if (count > 0 && (long long)capacity * 9 > (long long)count * 10) {
    AF_IGES_DE *exact = static_cast<AF_IGES_DE *>(realloc(table, (size_t)count * sizeof *table));
    if (exact) table = exact; /* a refused shrink keeps the larger block */
  }
  f->DE_table = table;
  f->DE_count = count;
  if (count == 0) return 0;
  if (f->section != 'P') return AF_UNEXPECTED_VALUE;
  const long pos = ftell(f->pFile);
  if (pos < f->record_length) return AF_UNABLE_TO_SEEK;
  f->P_offset = pos - f->record_length;
  return 0;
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
  free(pIGESRfile->DE_table);
  pIGESRfile->DE_table = nullptr;
  pIGESRfile->DE_count = 0;
  return 0;
}

/* ------------------------------------------------------------------------
 * Directory lookup and order
 * ------------------------------------------------------------------------ */

/* Sets *ppDE to the entry with the directory pointer DE_Pointer.  Returns 0
 * or AF_ILLEGAL_INPUT (*ppDE null). */
int AF_IGESR_GetDE(AF_IGESR_FILE *pIGESRfile, int DE_Pointer, AF_IGES_DE **ppDE) {
  AF_CHECK(!(!ppDE));
  *ppDE = nullptr;
  AF_CHECK(!(!pIGESRfile || DE_Pointer < 1 || (DE_Pointer % 2) != 1));
  const int i = DE_Pointer / 2;
  AF_CHECK(!(i >= pIGESRfile->DE_count));
  *ppDE = &pIGESRfile->DE_table[i];
  return 0;
}

/* Nonzero when the pointer names no entry (below 1, even, or too large). */
int AF_IGESR_BadDEPointer(const AF_IGESR_FILE *pIGESRfile, int pointer) {
  return pointer < 1 || pointer % 2 != 1 || pointer / 2 >= pIGESRfile->DE_count;
}

static int SortKey(const AF_IGES_DE *de, int code, int part) {
  switch (code) {
    case AF_IGES_SORT_TYPE_FORM: return part == 0 ? de->type : de->form;
    case AF_IGES_SORT_LEVEL: return de->level;
    case AF_IGES_SORT_COLOR: return de->color;
    case AF_IGES_SORT_ENTITY_USE: return (de->status >> 8) & 0xF;
    case AF_IGES_SORT_BLANK: return de->status & 0xF;
    case AF_IGES_SORT_SUBORDINATE: return (de->status >> 4) & 0xF;
    case AF_IGES_SORT_LABEL: return de->subscript;
    default: return de->sequence_number;
  }
}

/* -1 when entry i sorts before entry j under the key list of the context,
 * 1 when after, 0 when every listed key is equal. */
int AF_IGESR_CompareEntities(void *context, int i, int j) {
  const AF_IGESR_SORT_CONTEXT *c = static_cast<const AF_IGESR_SORT_CONTEXT *>(context);
  const AF_IGES_DE *a = &c->DE_table[i], *b = &c->DE_table[j];
  for (const int *k = c->keys; k && *k; k++) {
    const int code = *k;
    if (code < AF_IGES_SORT_TYPE_FORM || code > AF_IGES_SORT_SEQUENCE) continue;
    if (code == AF_IGES_SORT_LABEL) {
      const int d = memcmp(a->label, b->label, 8);
      if (d) return d < 0 ? -1 : 1;
    }
    const int parts = code == AF_IGES_SORT_TYPE_FORM ? 2 : 1;
    for (int p = 0; p < parts; p++) {
      const int x = SortKey(a, code, p), y = SortKey(b, code, p);
      if (x != y) return x < y ? -1 : 1;
    }
  }
  return 0;
}

/* Frees the curve lists that boundary items keep outside themselves. */
static void FreeItemLists(AF_IGES_BOUNDARY_ITEM *items, int count) {
  for (int i = 0; i < count; i++)
    if (items[i].curves && items[i].curves != items[i].curve_room) {
      free(items[i].curves);
      items[i].curves = nullptr;
    }
}

/* Frees the entry's entity record, if any.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESR_FreeEntityData(AF_IGES_DE *pDE) {
  AF_CHECK(!(!pDE));
  if (pDE->pEntity && pDE->type == 141) {
    AF_IGES_ENTITY_141 *e = static_cast<AF_IGES_ENTITY_141 *>(pDE->pEntity);
    FreeItemLists(e->items, e->count);
  }
  if (pDE->pEntity && pDE->type == 508) {
    AF_IGES_ENTITY_508 *e = static_cast<AF_IGES_ENTITY_508 *>(pDE->pEntity);
    FreeItemLists(e->items, e->count);
  }
  free(pDE->pEntity);
  pDE->pEntity = nullptr;
  return 0;
}

/* Fills index (DE_count ints) with the directory pointers of all entries in
 * the order of the key list (codes ending with 0).  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_IGESR_SortEntities(AF_IGESR_FILE *pIGESRfile, const int *keys, int *index) {
  AF_CHECK(pIGESRfile != NULL);
  AF_CHECK(index != NULL);
  AF_IGESR_SORT_CONTEXT context = {pIGESRfile->DE_table, keys};
  AF_HeapSortIndex(0, &context, index, pIGESRfile->DE_count, AF_IGESR_CompareEntities);
  for (int i = 0; i < pIGESRfile->DE_count; i++) index[i] = 2 * index[i] + 1;
  return 0;
}

/* ------------------------------------------------------------------------
 * Entity records: location, the common frame and the curve entities
 * ------------------------------------------------------------------------ */

/* One zero-filled block for a record of record_size bytes and, when extra
 * is at least 1 and extra_out is given, an extra area behind it (8-byte
 * aligned) whose address goes to *extra_out.  The placement starts as the
 * identity and the block hangs on the entry.  Null when out of memory. */
static void *MallocEntity(AF_IGES_DE *pDE, size_t record_size, size_t extra, void **extra_out) {
  const size_t head = (record_size + 7) & ~(size_t)7;
  const size_t total = head + ((extra >= 1 && extra_out) ? extra : 0);
  void *block = calloc(1, total);
  if (extra_out) *extra_out = nullptr;
  if (!block) {
    AF_Error(__FILE__, __LINE__, "%s", "MallocEntity: out of memory");
    return nullptr;
  }
  AF_IdentityXform(*static_cast<AF_XFORM *>(block));
  if (extra >= 1 && extra_out) *extra_out = static_cast<char *>(block) + head;
  pDE->pEntity = block;
  return block;
}

/* Whether count items of per_item values each can still stand in the
 * parameter data: every value takes at least one character (its
 * delimiter).  Guards every allocation sized by the file. */
static int CountFits(AF_IGESR_FILE *f, long long count, long long per_item) {
  if (count < 0 || per_item < 1) return 0;
  const long long left = RemainingCharacters(f);
  return count <= left / per_item;
}

/* Reads the leading item count of a list entity: at least 1, and no more
 * items of per_item fields than the rest of the input can hold.  Returns 0,
 * a read code, or AF_UNEXPECTED_VALUE. */
static int ReadListCount(AF_IGESR_FILE *f, int per_item, int *n) {
  const int rc = AF_IGESR_ReadInt(f, 0, n);
  if (rc) return rc;
  if (*n < 1 || !CountFits(f, *n, per_item)) return AF_UNEXPECTED_VALUE;
  return 0;
}

/* Reads count reals (no defaults) after a parameter delimiter. */
static int NextReals(AF_IGESR_FILE *f, int default_allowed, int count, double *out) {
  const int rc = AF_IGESR_SkipParamDelimiter(f);
  return rc ? rc : AF_IGESR_ReadReals(f, default_allowed, count, out);
}

static int NextInt(AF_IGESR_FILE *f, int default_allowed, int *out) {
  const int rc = AF_IGESR_SkipParamDelimiter(f);
  return rc ? rc : AF_IGESR_ReadInt(f, default_allowed, out);
}

/* Frees the record of a reader that failed after allocating it. */
static int Drop(AF_IGES_DE *pDE, int rc) {
  AF_IGESR_FreeEntityData(pDE);
  return rc;
}

/* 100 circular arc (and type 0, whose delimiter is not consumed). */
static int ReadEntity100(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[7];
  const int rc = AF_IGESR_ReadReals(f, 0, 7, v);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  AF_IGES_ENTITY_100 *e = static_cast<AF_IGES_ENTITY_100 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  e->z = v[0];
  e->center[0] = v[1], e->center[1] = v[2];
  e->start[0] = v[3], e->start[1] = v[4];
  e->end[0] = v[5], e->end[1] = v[6];
  return 0;
}

/* 102 composite curve: the member pointers, later repeats removed. */
static int ReadEntity102(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int n;
  int rc = ReadListCount(f, 1, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_102 *e = static_cast<AF_IGES_ENTITY_102 *>(
      MallocEntity(pDE, sizeof *e, (size_t)n * sizeof(int), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->curves = static_cast<int *>(extra);
  for (int i = 0; i < n; i++) {
    if ((rc = NextInt(f, 0, &e->curves[i]))) return Drop(pDE, rc);
    if (AF_IGESR_BadDEPointer(f, e->curves[i])) return Drop(pDE, AF_UNEXPECTED_VALUE);
  }
  unsigned char *seen = static_cast<unsigned char *>(calloc((size_t)f->DE_count, 1));
  if (!seen) {
    AF_REPORT_NO_MEMORY(seen);
    return Drop(pDE, AF_OUT_OF_MEMORY);
  }
  int kept = 0;
  for (int i = 0; i < n; i++) {
    const int k = e->curves[i] / 2;
    if (seen[k]) continue;
    seen[k] = 1;
    e->curves[kept++] = e->curves[i];
  }
  free(seen);
  e->count = kept;
  if (kept < n)
    AF_IGESR_ErrorMessage(f, 1, "Composite curve (DE %d) had %d duplicate subcurves.  Duplicates removed.",
                          pDE->sequence_number, n - kept);
  return 0;
}

/* 104 conic arc: eleven reals as the file writes them. */
static int ReadEntity104(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[11];
  const int rc = AF_IGESR_ReadReals(f, 0, 11, v);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  AF_IGES_ENTITY_104 *e = static_cast<AF_IGES_ENTITY_104 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->coefficients, v, sizeof e->coefficients);
  e->z = v[6];
  e->start[0] = v[7], e->start[1] = v[8];
  e->end[0] = v[9], e->end[1] = v[10];
  return 0;
}

/* 110 line. */
static int ReadEntity110(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[6];
  const int rc = AF_IGESR_ReadReals(f, 0, 6, v);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  AF_IGES_ENTITY_110 *e = static_cast<AF_IGES_ENTITY_110 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->start, v, 3 * sizeof(double));
  memcpy(e->end, v + 3, 3 * sizeof(double));
  return 0;
}

/* 116 point (defaults 0) and 123 direction (no defaults). */
static int ReadEntity116(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[3] = {0.0, 0.0, 0.0};
  const int allowed = pDE->type == 116;
  const int rc = AF_IGESR_ReadReals(f, allowed, 3, v);
  if (rc < 0 || (rc > 0 && !allowed)) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_116 *e = static_cast<AF_IGES_ENTITY_116 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->point, v, sizeof v);
  return rc;
}

/* 124 transformation matrix: twelve reals with the identity's entries as
 * defaults; a list cut short by the record delimiter keeps the record and
 * gives 1. */
static int ReadEntity124(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  AF_IGES_ENTITY_124 *e = static_cast<AF_IGES_ENTITY_124 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  AF_IdentityXform(e->matrix);
  const int rc = AF_IGESR_ReadReals(f, 1, 12, &e->matrix[0][0]);
  return rc < 0 ? Drop(pDE, rc) : rc;
}

/* 130 offset curve. */
static int ReadEntity130(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int k[5];
  double v[9];
  int rc = AF_IGESR_ReadInts(f, 0, 5, k);
  if (!rc) rc = NextReals(f, 0, 9, v);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  const int flag = k[1];
  if (AF_IGESR_BadDEPointer(f, k[0]) || flag < 1 || flag > 3) return AF_UNEXPECTED_VALUE;
  if (flag == 3 && (AF_IGESR_BadDEPointer(f, k[2]) || k[3] < 1 || k[3] > 3)) return AF_UNEXPECTED_VALUE;
  if (flag >= 2 && k[4] != 1 && k[4] != 2) return AF_UNEXPECTED_VALUE;
  double N[3];
  if (AF_UnitVector(3, v + 4, N) != 0 || !(v[7] < v[8])) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_130 *e = static_cast<AF_IGES_ENTITY_130 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  e->base_curve = k[0], e->distance_flag = k[1], e->function_curve = k[2];
  e->function_index = k[3], e->taper_type = k[4];
  e->d1 = v[0], e->td1 = v[1], e->d2 = v[2], e->td2 = v[3];
  memcpy(e->normal, N, sizeof N);
  e->tt1 = v[7], e->tt2 = v[8];
  return 0;
}

/* ------------------------------------------------------------------------
 * Knot vectors of the spline entities
 * ------------------------------------------------------------------------ */

/* Brings stray end knots into the domain and makes the vector
 * non-decreasing.  Returns 0, or AF_UNEXPECTED_VALUE for an empty domain. */
int AF_IGESR_ClampKnotDomain(int order, int cv_count, double *knot) {
  const int n = order + cv_count - 2;
  const double t0 = knot[order - 2], t1 = knot[cv_count - 1];
  for (int i = 0; i < order - 2; i++)
    if (knot[i] > t0) knot[i] = t0;
  for (int i = order - 1; i <= cv_count - 2; i++) knot[i] = knot[i] < t0 ? t0 : (knot[i] > t1 ? t1 : knot[i]);
  for (int i = cv_count; i < n; i++)
    if (knot[i] < t1) knot[i] = t1;
  for (int i = 0; i + 1 < n; i++)
    if (knot[i] > knot[i + 1]) knot[i] = knot[i + 1];
  return knot[order - 2] == knot[cv_count - 1] ? AF_UNEXPECTED_VALUE : 0;
}

/* 0 for a sound vector, else the first defect: -2 cv_count < order; -3 an
 * empty first span; -4 an empty last span; -5 an empty domain; -6 a knot
 * below its predecessor; -7 an inner knot of multiplicity order or more. */
int AF_IGESR_CheckKnotVector(int order, int cv_count, const double *knot) {
  if (cv_count < order) return -2;
  if (knot[order - 1] <= knot[order - 2]) return -3;
  if (knot[cv_count - 2] >= knot[cv_count - 1]) return -4;
  if (knot[cv_count - 1] <= knot[order - 2]) return -5;
  for (int i = 1; i < order + cv_count - 2; i++)
    if (knot[i] < knot[i - 1]) return -6;
  for (int i = 2 * order - 2; i <= cv_count - 2; i++)
    if (knot[i] == knot[i - (order - 1)]) return -7;
  return 0;
}

/* Removes empty end spans and full-multiplicity inner knots, then cuts the
 * spline to [t0, t1] clamped into its domain.  Works in place, moving the
 * starts of *knot and *cv and lowering *cv_count.  Returns 0, the defect
 * code of AF_IGESR_CheckKnotVector that remains, or AF_TrimNurb's failure. */
int AF_IGESR_TrimToParamRange(double t0, double t1, int point_size, int order, int *cv_count,
                              double **knot, double **cv) {
  int n = *cv_count;
  double *k = *knot, *c = *cv;
  while (n >= order && k[order - 1] == k[order - 2]) k++, c += point_size, n--;
  while (n >= order && k[n - 2] == k[n - 1]) n--;
  for (int i = order - 1; i < n - 1; i++) {
    while (n >= order && i + order - 1 < order + n - 2 && k[i + order - 1] == k[i]) {
      const int kn = order + n - 2;
      memmove(k + i + order - 1, k + i + order, (size_t)(kn - (i + order)) * sizeof(double));
      memmove(c + (size_t)(i + 1) * point_size, c + (size_t)(i + 2) * point_size,
              (size_t)(n - (i + 2)) * point_size * sizeof(double));
      n--;
    }
  }
  *cv_count = n, *knot = k, *cv = c;
  int rc = AF_IGESR_CheckKnotVector(order, n, k);
  if (rc) return rc;
  if (t0 < k[order - 2]) t0 = k[order - 2];
  if (t1 > k[n - 1]) t1 = k[n - 1];
  if (!(t0 < t1)) return 0;
  AF_NURB piece;
  AF_InitNurb(point_size, 0, order, n, c, k, &piece);
  if (k[order - 2] < t0 && (rc = AF_TrimNurb(t0, 1, &piece))) return rc;
  if (piece.knot[piece.cv_count - 1] > t1 && (rc = AF_TrimNurb(t1, -1, &piece))) return rc;
  *cv_count = piece.cv_count, *knot = piece.knot, *cv = piece.cv;
  return 0;
}

/* segment_count + 1 breakpoints (empty: the previous one plus 1, the first
 * 0), each written order - 1 times, then the domain clamped.  Returns 0 or a
 * failure. */
int AF_IGESR_ReadBreakpoints(AF_IGESR_FILE *pIGESRfile, int order, int segment_count,
                             double *knot) {
  double t = 0.0;
  for (int s = 0; s <= segment_count; s++) {
    double v = s ? t + 1.0 : 0.0;
    const int rc = NextReals(pIGESRfile, 1, 1, &v);
    if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
    t = v;
    for (int r = 0; r < order - 1; r++) knot[s * (order - 1) + r] = t;
  }
  return AF_IGESR_ClampKnotDomain(order, (order - 1) * segment_count + 1, knot);
}

/* The IGES knot vector: its first and last values are dropped and the
 * order + cv_count - 2 inner ones kept; then the domain is clamped. */
int AF_IGESR_ReadKnotsAndWeights(AF_IGESR_FILE *pIGESRfile, int order, int cv_count,
                                 double *knot) {
  const int n = order + cv_count - 2;
  int rc = NextReals(pIGESRfile, 0, 1, nullptr);
  if (!rc) rc = NextReals(pIGESRfile, 0, n, knot);
  if (!rc) rc = NextReals(pIGESRfile, 0, 1, nullptr);
  if (rc) return rc;
  return AF_IGESR_ClampKnotDomain(order, cv_count, knot);
}

/* ------------------------------------------------------------------------
 * Surface entities
 * ------------------------------------------------------------------------ */

/* Half size of the square that stands for a plane. */
static const double kPlaneMinHalfSize = 1.0;
static const double kPlaneMaxHalfSize = 1e10;

/* Fills the plane record of 108 and 190 and its square surface. */
static int AF_IGESR_MakePlaneRecord(AF_IGESR_FILE *f, AF_IGES_DE *pDE, int bounding_curve,
                           const double origin[3], const double frame[9], const double equation[4]) {
  void *extra;
  const size_t cv_bytes = 12 * sizeof(double), knot_bytes = 4 * sizeof(double);
  AF_IGES_PLANE *e = static_cast<AF_IGES_PLANE *>(
      MallocEntity(pDE, sizeof *e, cv_bytes + knot_bytes + sizeof(AF_NURB_SRF), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->frame, frame, sizeof e->frame);
  memcpy(e->origin, origin, sizeof e->origin);
  memcpy(e->equation, equation, sizeof e->equation);
  e->bounding_curve = bounding_curve;
  double s = AF_VectorLength(3, origin) + 2.0 * f->max_coordinate;
  if (!(s >= kPlaneMinHalfSize)) s = kPlaneMinHalfSize;
  if (s > kPlaneMaxHalfSize) s = kPlaneMaxHalfSize;
  double *cv = static_cast<double *>(extra), *knot = cv + 12;
  AF_NURB_SRF *srf = reinterpret_cast<AF_NURB_SRF *>(knot + 4);
  for (int i = 0; i < 2; i++)
    for (int j = 0; j < 2; j++)
      for (int c = 0; c < 3; c++)
        cv[(i * 2 + j) * 3 + c] = origin[c] + (i ? s : -s) * frame[c] + (j ? s : -s) * frame[3 + c];
  knot[0] = knot[2] = -s;
  knot[1] = knot[3] = s;
  srf->dim = 3, srf->is_rat = 0;
  srf->order[0] = srf->order[1] = 2;
  srf->cv_count[0] = srf->cv_count[1] = 2;
  srf->knot[0] = knot, srf->knot[1] = knot + 2, srf->cv = cv;
  e->srf = srf;
  return 0;
}

/* 108 plane a x + b y + c z = d. */
static int ReadEntity108(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double abcd[4];
  int rc = AF_IGESR_ReadReals(f, 0, 4, abcd);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  int curve = 0;
  double display[3] = {0.0, 0.0, 0.0};
  if (!AF_IGESR_AtRecordDelimiter(f)) {
    rc = NextInt(f, 1, &curve);
    if (rc == 0 && !AF_IGESR_AtRecordDelimiter(f)) rc = NextReals(f, 1, 3, display);
    if (rc < 0) return rc;
  }
  const double equation[4] = {abcd[0], abcd[1], abcd[2], -abcd[3]};
  double frame[9];
  if (AF_UnitVector(3, abcd, frame + 6) != 0) return AF_UNEXPECTED_VALUE;
  AF_GetPerpendicularPair(frame + 6, frame, frame + 3);
  double origin[3];
  AF_ProjectPointToPlane(equation, display, origin);
  return AF_IGESR_MakePlaneRecord(f, pDE, curve, origin, frame, equation);
}

/* Whether order and count from the file make a usable spline direction. */
static int SaneSpline(int order, int cv_count) {
  return order >= 2 && order <= AF_IGESR_MAX_ORDER && cv_count >= order;
}

/* Trims one direction of a net when its knots have a defect or the range
 * does not cover the domain.  dir 1 works on the transposed net. */
static int TrimSurfaceDirection(AF_NURB_SRF *s, int dir, double t0, double t1, int force) {
  const int stride = 3 + s->is_rat;
  double d0, d1;
  AF_GetKnotDomain(s->order[dir], s->cv_count[dir], s->knot[dir], &d0, &d1);
  const int defect = AF_IGESR_CheckKnotVector(s->order[dir], s->cv_count[dir], s->knot[dir]);
  if (!defect && !force && t0 <= d0 && t1 >= d1) return 0;
  const int other = s->cv_count[1 - dir];
  if (dir == 0)
    return AF_IGESR_TrimToParamRange(t0, t1, stride * other, s->order[0], &s->cv_count[0],
                                     &s->knot[0], &s->cv);
  const size_t total = (size_t)s->cv_count[0] * s->cv_count[1] * stride;
  double *t = static_cast<double *>(malloc(total * sizeof(double)));
  if (!t) {
    AF_REPORT_NO_MEMORY(t);
    return AF_OUT_OF_MEMORY;
  }
  int rc = AF_TransposeMatrix(s->cv_count[0], s->cv_count[1], stride * sizeof(double), s->cv, t);
  double *tc = t;
  if (!rc)
    rc = AF_IGESR_TrimToParamRange(t0, t1, stride * s->cv_count[0], s->order[1],
                                   &s->cv_count[1], &s->knot[1], &tc);
  if (!rc) rc = AF_TransposeMatrix(s->cv_count[1], s->cv_count[0], stride * sizeof(double), tc, s->cv);
  free(t);
  return rc;
}

/* Carves the extra area of a spline surface entity: both knot vectors, the
 * net of stride doubles per cv and the surface record. */
static AF_NURB_SRF *MallocSurfaceEntity(AF_IGESR_FILE *f, AF_IGES_DE *pDE, const int order[2],
                                        const int cv_count[2], int stride, int *rc) {
  const long long cvs = (long long)cv_count[0] * cv_count[1];
  const long long knots = (long long)order[0] + cv_count[0] - 2 + order[1] + cv_count[1] - 2;
  *rc = AF_UNEXPECTED_VALUE;
  if (!CountFits(f, cvs, 3)) return nullptr;
  const size_t doubles = (size_t)(knots + cvs * stride);
  void *extra;
  AF_IGES_ENTITY_128 *e = static_cast<AF_IGES_ENTITY_128 *>(
      MallocEntity(pDE, sizeof *e, doubles * sizeof(double) + sizeof(AF_NURB_SRF), &extra));
  *rc = AF_OUT_OF_MEMORY;
  if (!e) return nullptr;
  double *d = static_cast<double *>(extra);
  AF_NURB_SRF *s = reinterpret_cast<AF_NURB_SRF *>(d + doubles);
  s->dim = 3;
  for (int k = 0; k < 2; k++) s->order[k] = order[k], s->cv_count[k] = cv_count[k];
  s->knot[0] = d;
  s->knot[1] = d + order[0] + cv_count[0] - 2;
  s->cv = d + knots;
  e->srf = s;
  *rc = 0;
  return s;
}

/* 114 parametric spline surface: bicubic (or lower) patches in power form. */
static int ReadEntity114(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int k[4];
  int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  const int M = k[2], N = k[3];
  const int degree = k[0] == 1 ? 1 : (k[0] == 2 ? 2 : 3);
  if (M < 1 || N < 1 || !CountFits(f, (long long)M * N, 48)) return AF_UNEXPECTED_VALUE;
  const int order[2] = {degree + 1, degree + 1};
  const int cv_count[2] = {degree * M + 1, degree * N + 1};
  AF_NURB_SRF *s = MallocSurfaceEntity(f, pDE, order, cv_count, 3, &rc);
  if (!s) return rc;
  if ((rc = AF_IGESR_ReadBreakpoints(f, order[0], M, s->knot[0])) ||
      (rc = AF_IGESR_ReadBreakpoints(f, order[1], N, s->knot[1])))
    return Drop(pDE, rc);
  double B[4][4];
  AF_PowerToBezierMatrix(degree, B);
  const int n1 = cv_count[1];
  for (int i = 0; i < M; i++) {
    if (i > 0)
      for (int skip = 0; skip < 48; skip++)
        if ((rc = NextReals(f, 0, 1, nullptr))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    const double hu = s->knot[0][(i + 1) * degree] - s->knot[0][(i + 1) * degree - 1];
    for (int j = 0; j < N; j++) {
      double c[48];
      if ((rc = NextReals(f, 0, 48, c))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
      const double hv = s->knot[1][(j + 1) * degree] - s->knot[1][(j + 1) * degree - 1];
      for (int x = 0; x < 3; x++) {
        double *cc = c + 16 * x;  /* coefficient 4a + b multiplies u^b v^a */
        for (int a = 0; a < 4; a++)
          for (int b = 0; b < 4; b++) cc[4 * a + b] *= pow(hu, b) * pow(hv, a);
        for (int ku = 0; ku <= degree; ku++)
          for (int lv = 0; lv <= degree; lv++) {
            double sum = 0.0;
            for (int b = 0; b <= degree; b++)
              for (int a = 0; a <= degree; a++) sum += B[ku][b] * B[lv][a] * cc[4 * a + b];
            s->cv[((size_t)(i * degree + ku) * n1 + (j * degree + lv)) * 3 + x] = sum;
          }
      }
    }
  }
  for (int dir = 0; dir < 2; dir++) {
    double t0, t1;
    AF_GetKnotDomain(s->order[dir], s->cv_count[dir], s->knot[dir], &t0, &t1);
    if (AF_IGESR_CheckKnotVector(s->order[dir], s->cv_count[dir], s->knot[dir]) &&
        (rc = TrimSurfaceDirection(s, dir, t0, t1, 1)))
      return Drop(pDE, rc);
  }
  return 0;
}

/* 118 ruled surface. */
static int ReadEntity118(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0 && pDE->form != 1) return AF_NOT_SUPPORTED;
  int k[4];
  const int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (AF_IGESR_BadDEPointer(f, k[0]) || AF_IGESR_BadDEPointer(f, k[1])) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_118 *e = static_cast<AF_IGES_ENTITY_118 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  e->curve1 = k[0], e->curve2 = k[1], e->direction_flag = k[2], e->developable_flag = k[3];
  e->arc_length = pDE->form == 0;
  return 0;
}

/* 120 surface of revolution: the axis must be a line, copied as written. */
static int ReadEntity120(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int k[2];
  double angles[2];
  int rc = AF_IGESR_ReadInts(f, 0, 2, k);
  if (!rc) rc = NextReals(f, 0, 2, angles);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (AF_IGESR_BadDEPointer(f, k[0]) || AF_IGESR_BadDEPointer(f, k[1])) return AF_UNEXPECTED_VALUE;
  AF_IGES_DE *axis_de = &f->DE_table[k[0] / 2];
  if (axis_de->type != 110) return AF_UNEXPECTED_VALUE;
  void *axis;
  rc = AF_IGESR_GetEntity(f, axis_de, &axis);
  if (rc < 0 || !axis) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  const AF_IGES_ENTITY_110 *line = static_cast<const AF_IGES_ENTITY_110 *>(axis);
  AF_IGES_ENTITY_120 *e = static_cast<AF_IGES_ENTITY_120 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->axis_start, line->start, sizeof e->axis_start);
  memcpy(e->axis_end, line->end, sizeof e->axis_end);
  e->start_angle = angles[0], e->end_angle = angles[1];
  e->generatrix = k[1];
  return 0;
}

/* 122 tabulated cylinder. */
static int ReadEntity122(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int directrix;
  double end[3];
  int rc = AF_IGESR_ReadInt(f, 0, &directrix);
  if (!rc) rc = NextReals(f, 0, 3, end);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (AF_IGESR_BadDEPointer(f, directrix)) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_122 *e = static_cast<AF_IGES_ENTITY_122 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->end, end, sizeof end);
  e->directrix = directrix;
  return 0;
}

/* 128 rational B-spline surface. */
static int ReadEntity128(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int k[4], prop[5] = {0, 0, 0, 0, 0};
  int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (!rc) rc = AF_IGESR_SkipParamDelimiter(f);
  if (!rc) rc = AF_IGESR_ReadInts(f, 1, 5, prop);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (k[0] < 1 || k[1] < 1 || k[2] < 1 || k[3] < 1 || k[0] >= INT_MAX || k[1] >= INT_MAX)
    return AF_UNEXPECTED_VALUE;
  const int cv_count[2] = {k[0] + 1, k[1] + 1}, order[2] = {k[2] + 1, k[3] + 1};
  if (!SaneSpline(order[0], cv_count[0]) || !SaneSpline(order[1], cv_count[1]))
    return AF_UNEXPECTED_VALUE;
  AF_NURB_SRF *s = MallocSurfaceEntity(f, pDE, order, cv_count, 4, &rc);
  if (!s) return rc;
  s->is_rat = (prop[2] == 0 || prop[2] == 1) ? 1 - prop[2] : 1;
  for (int dir = 0; dir < 2; dir++)
    if ((rc = AF_IGESR_ReadKnotsAndWeights(f, order[dir], cv_count[dir], s->knot[dir])))
      return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
  const int n0 = cv_count[0], n1 = cv_count[1];
  const long long total = (long long)n0 * n1;
  int all_equal = 1;
  double first = 1.0;
  for (long long q = 0; q < total; q++) {
    double w = 1.0;
    if ((rc = NextReals(f, 1, 1, &w))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    const long long i = q % n0, j = q / n0;
    s->cv[(i * n1 + j) * 4 + 3] = w;
    if (q == 0) first = w;
    else if (w != first) all_equal = 0;
  }
  if (all_equal) s->is_rat = 0;
  const int stride = 3 + s->is_rat;
  for (long long q = 0; q < total; q++) {
    double p[3];
    if ((rc = NextReals(f, 0, 3, p))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    const long long i = q % n0, j = q / n0;
    double *cv = s->cv + (i * n1 + j) * stride;
    const double w = s->is_rat ? cv[3] : 1.0;
    for (int c = 0; c < 3; c++) cv[c] = s->is_rat ? p[c] * w : p[c];
  }
  for (int dir = 0; dir < 2; dir++) {
    double range[2];
    AF_GetKnotDomain(s->order[dir], s->cv_count[dir], s->knot[dir], range, range + 1);
    rc = NextReals(f, 1, 2, range);
    if (rc < 0) return Drop(pDE, rc);
    if ((rc = TrimSurfaceDirection(s, dir, range[0], range[1], 0)))
      return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
  }
  return 0;
}

/* 140 offset surface. */
static int ReadEntity140(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double v[4];
  int surface;
  int rc = AF_IGESR_ReadReals(f, 0, 4, v);
  if (!rc) rc = NextInt(f, 0, &surface);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (AF_IGESR_BadDEPointer(f, surface)) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_140 *e = static_cast<AF_IGES_ENTITY_140 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = surface;
  e->distance = v[3];
  return 0;
}

/* Gives a boundary item room for count parameter-space curve pointers:
 * inside the item up to 16, else a separate block. */
static int ItemCurves(AF_IGES_BOUNDARY_ITEM *item, int count) {
  item->count = count;
  if (count <= AF_IGES_ITEM_CURVE_ROOM) {
    item->curves = item->curve_room;
    return 0;
  }
  item->curves = static_cast<int *>(malloc((size_t)count * sizeof(int)));
  if (!item->curves) {
    AF_REPORT_NO_MEMORY(item->curves);
    return AF_OUT_OF_MEMORY;
  }
  return 0;
}

/* 141 boundary. */
static int ReadEntity141(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int k[4];
  int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  const int type = k[0], pref = k[1], n = k[3];
  if (type < 0 || type > 1 || pref < 0 || pref > 3 || AF_IGESR_BadDEPointer(f, k[2]) || n < 1 ||
      !CountFits(f, n, 3))
    return AF_UNEXPECTED_VALUE;
  void *extra;
  AF_IGES_ENTITY_141 *e = static_cast<AF_IGES_ENTITY_141 *>(
      MallocEntity(pDE, sizeof *e, (size_t)n * sizeof(AF_IGES_BOUNDARY_ITEM), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[2];
  e->items = static_cast<AF_IGES_BOUNDARY_ITEM *>(extra);
  for (int i = 0; i < n; i++) {
    int c[3];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 3, c)))
      return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    const int K = c[2];
    if (AF_IGESR_BadDEPointer(f, c[0]) || (c[1] != 1 && c[1] != 2) ||
        (type == 1 ? K < 1 : K != 0) || !CountFits(f, K, 1))
      return Drop(pDE, AF_UNEXPECTED_VALUE);
    AF_IGES_BOUNDARY_ITEM *item = &e->items[i];
    item->curve = c[0];
    item->reversed = c[1] == 2;
    item->preference = pref;
    if ((rc = ItemCurves(item, K))) return Drop(pDE, rc);
    e->count = i + 1; /* the items so far are freed with the record */
    for (int q = 0; q < K; q++) {
      if ((rc = NextInt(f, 0, &item->curves[q]))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
      if (AF_IGESR_BadDEPointer(f, item->curves[q])) return Drop(pDE, AF_UNEXPECTED_VALUE);
    }
  }
  return 0;
}

/* 142 curve on a parametric surface. */
static int ReadEntity142(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int crtn = 0, k[3], pref = 0;
  int rc = AF_IGESR_ReadInt(f, 1, &crtn);
  if (!rc) rc = AF_IGESR_SkipParamDelimiter(f);
  if (!rc) rc = AF_IGESR_ReadInts(f, 0, 3, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (!AF_IGESR_AtRecordDelimiter(f) && (rc = NextInt(f, 1, &pref)) < 0) return rc;
  if (crtn < 0 || crtn > 3 || AF_IGESR_BadDEPointer(f, k[0]) || AF_IGESR_BadDEPointer(f, k[1]) ||
      AF_IGESR_BadDEPointer(f, k[2]))
    return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_142 *e = static_cast<AF_IGES_ENTITY_142 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[0];
  e->item.curve = k[2];
  ItemCurves(&e->item, 1);
  e->item.curves[0] = k[1];
  static const int kPreference[4] = {0, 2, 1, 3};
  e->item.preference = pref >= 0 && pref <= 3 ? kPreference[pref] : 0;
  return 0;
}

/* The list of a bounded-surface record (143, 144, 510). */
static AF_IGES_BOUNDED_SURFACE *MallocBoundedSurface(AF_IGESR_FILE *f, AF_IGES_DE *pDE, int count) {
  if (!CountFits(f, count, 1)) return nullptr;
  void *extra;
  AF_IGES_BOUNDED_SURFACE *e = static_cast<AF_IGES_BOUNDED_SURFACE *>(
      MallocEntity(pDE, sizeof *e, (size_t)count * sizeof(int), &extra));
  if (!e) return nullptr;
  e->type = pDE->type;
  e->count = count;
  e->boundaries = static_cast<int *>(extra);
  return e;
}

/* Reads count checked directory pointers into list. */
static int ReadPointers(AF_IGESR_FILE *f, int count, int *list) {
  for (int i = 0; i < count; i++) {
    const int rc = NextInt(f, 0, &list[i]);
    if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
    if (AF_IGESR_BadDEPointer(f, list[i])) return AF_UNEXPECTED_VALUE;
  }
  return 0;
}

/* 143 bounded surface. */
static int ReadEntity143(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int k[3];
  int rc = AF_IGESR_ReadInts(f, 0, 3, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (k[0] < 0 || k[0] > 1 || AF_IGESR_BadDEPointer(f, k[1]) || k[2] < 0) return AF_UNEXPECTED_VALUE;
  if (!CountFits(f, k[2], 1)) return AF_UNEXPECTED_VALUE;
  AF_IGES_BOUNDED_SURFACE *e = MallocBoundedSurface(f, pDE, k[2]);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[1];
  e->outer_code = 2;
  if ((rc = ReadPointers(f, k[2], e->boundaries))) return Drop(pDE, rc);
  return 0;
}

/* 144 trimmed surface: the outer boundary listed first when N1 = 1. */
static int ReadEntity144(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int k[4];
  int rc = AF_IGESR_ReadInts(f, 0, 4, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  const int n1 = k[1], n2 = k[2];
  if (AF_IGESR_BadDEPointer(f, k[0]) || n1 < 0 || n1 > 1 || n2 < 0 || !CountFits(f, n2, 1))
    return AF_UNEXPECTED_VALUE;
  if (n1 == 1 && AF_IGESR_BadDEPointer(f, k[3])) return AF_UNEXPECTED_VALUE;
  AF_IGES_BOUNDED_SURFACE *e = MallocBoundedSurface(f, pDE, n1 + n2);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[0];
  e->outer_code = n1;
  if (n1) e->boundaries[0] = k[3];
  if ((rc = ReadPointers(f, n2, e->boundaries + n1))) return Drop(pDE, rc);
  return 0;
}

/* A point (116), direction (123) or, except for a location, a line (110)
 * as a vector. */
static int ReadVectorEntity(AF_IGESR_FILE *f, int pointer, int is_location, double v[3]) {
  AF_IGES_DE *de = &f->DE_table[pointer / 2];
  if (de->type != 116 && de->type != 123 && (de->type != 110 || is_location)) return AF_UNEXPECTED_VALUE;
  void *x;
  const int rc = AF_IGESR_GetEntity(f, de, &x);
  if (rc < 0 || !x) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  if (de->type == 110) {
    const AF_IGES_ENTITY_110 *l = static_cast<const AF_IGES_ENTITY_110 *>(x);
    for (int i = 0; i < 3; i++) v[i] = l->end[i] - l->start[i];
  } else {
    memcpy(v, static_cast<const AF_IGES_ENTITY_116 *>(x)->point, 3 * sizeof(double));
  }
  return 0;
}

/* Z the unit axis; X the reference direction made perpendicular (or any
 * perpendicular without one); Y = Z x X. */
static int PrimitiveFrame(const double axis[3], const double *ref, double X[3], double Y[3],
                          double Z[3]) {
  if (AF_VectorLength(3, axis) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, axis, Z);
  if (!ref) return AF_GetPerpendicularPair(Z, X, Y) ? AF_UNEXPECTED_VALUE : 0;
  const double d = AF_DotProduct(3, ref, Z);
  double R[3] = {ref[0] - d * Z[0], ref[1] - d * Z[1], ref[2] - d * Z[2]};
  if (AF_VectorLength(3, R) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, R, X);
  double C[3] = {Z[1] * X[2] - Z[2] * X[1], Z[2] * X[0] - Z[0] * X[2], Z[0] * X[1] - Z[1] * X[0]};
  if (AF_VectorLength(3, C) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, C, Y);
  return 0;
}

/* The placement of an analytic surface: columns X, Y, Z, then the
 * translation to the location unless it is the origin. */
static void AF_IGESR_GetPrimitiveXform(const double location[3], const double X[3], const double Y[3],
                              const double Z[3], AF_XFORM placement) {
  AF_IdentityXform(placement);
  for (int r = 0; r < 3; r++) placement[r][0] = X[r], placement[r][1] = Y[r], placement[r][2] = Z[r];
  if (location[0] != 0.0 || location[1] != 0.0 || location[2] != 0.0) {
    AF_XFORM T;
    AF_TranslationXform(location, T);
    AF_MultiplyXform(T, placement, placement);
  }
}

static const double kDegreesToRadians = 3.14159265358979323846 / 180.0;

/* 190 to 198 analytic surfaces. */
static int AF_IGESR_ReadCsgPrimitive(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int type = pDE->type, form = pDE->form;
  if (form != 0 && form != 1) return AF_NOT_SUPPORTED;
  int location = 0, axis = 0, ref = 0;
  double size[2] = {0.0, 0.0};
  int rc = AF_IGESR_ReadInt(f, 0, &location);
  if (!rc && type != 196) rc = NextInt(f, 0, &axis);
  const int reals = type == 190 ? 0 : (type == 194 || type == 198 ? 2 : 1);
  if (!rc && reals) rc = NextReals(f, 0, reals, size);
  if (!rc && form == 1 && type == 196) rc = NextInt(f, 0, &axis);
  if (!rc && form == 1) rc = NextInt(f, 0, &ref);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (AF_IGESR_BadDEPointer(f, location) || ((type != 196 || form == 1) && AF_IGESR_BadDEPointer(f, axis)) ||
      (form == 1 && AF_IGESR_BadDEPointer(f, ref)))
    return AF_UNEXPECTED_VALUE;
  double L[3] = {0, 0, 0}, A[3] = {0, 0, 1}, R[3] = {0, 0, 0};
  if ((rc = ReadVectorEntity(f, location, 1, L))) return rc;
  if (axis && (rc = ReadVectorEntity(f, axis, 0, A))) return rc;
  if (ref && (rc = ReadVectorEntity(f, ref, 0, R))) return rc;
  double X[3], Y[3], Z[3];
  if ((rc = PrimitiveFrame(A, form == 1 ? R : nullptr, X, Y, Z))) return rc;
  if (type == 190) {
    const double frame[9] = {X[0], X[1], X[2], Y[0], Y[1], Y[2], Z[0], Z[1], Z[2]};
    const double equation[4] = {Z[0], Z[1], Z[2], -AF_DotProduct(3, L, Z)};
    return AF_IGESR_MakePlaneRecord(f, pDE, 0, L, frame, equation);
  }
  AF_XFORM placement;
  AF_IGESR_GetPrimitiveXform(L, X, Y, Z, placement);
  const double r = size[0];
  if (!(r > 0.0)) return AF_UNEXPECTED_VALUE;
  if (type == 192 || type == 194) {
    double height = 0.0, top = r;
    if (type == 194) {
      if (!(size[1] > 0.0 && size[1] < 90.0)) return AF_UNEXPECTED_VALUE;
      const double t = tan(size[1] * kDegreesToRadians);
      if (t == 0.0) return AF_UNEXPECTED_VALUE;
      height = r / t;
      top = 0.0;
    }
    AF_IGES_FRUSTRUM_ENTITY *e =
        static_cast<AF_IGES_FRUSTRUM_ENTITY *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
    if (!e) return AF_OUT_OF_MEMORY;
    memcpy(e->frustrum.placement, placement, sizeof placement);
    e->frustrum.height = height;
    e->frustrum.rx[0] = e->frustrum.ry[0] = r;
    e->frustrum.rx[1] = e->frustrum.ry[1] = top;
    return 0;
  }
  if (type == 196) {
    AF_IGES_SPHERE_ENTITY *e = static_cast<AF_IGES_SPHERE_ENTITY *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
    if (!e) return AF_OUT_OF_MEMORY;
    memcpy(e->sphere.placement, placement, sizeof placement);
    e->sphere.radius = r;
    return 0;
  }
  if (!(size[1] > 0.0 && size[1] < r)) return AF_UNEXPECTED_VALUE;
  AF_IGES_TORUS_ENTITY *e = static_cast<AF_IGES_TORUS_ENTITY *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  memcpy(e->torus.placement, placement, sizeof placement);
  e->torus.maj_radius = r;
  e->torus.min_radius = size[1];
  return 0;
}

/* ------------------------------------------------------------------------
 * Copious data, parametric splines and rational B-spline curves
 * ------------------------------------------------------------------------ */

/* Dimension of a curve entity: 2 for a curve in a surface's parameter
 * space, else 3. */
static int CurveDimension(const AF_IGES_DE *pDE) {
  return ((pDE->status >> 8) & 0xF) == AF_IGES_USE_PARAMETRIC ? 2 : 3;
}

/* The NURB record and its arrays at the end of an extra area. */
static AF_NURB *CarveNurb(void *extra, size_t knots, size_t cv_doubles, double **knot, double **cv) {
  double *d = static_cast<double *>(extra);
  *knot = d;
  *cv = d + knots;
  return reinterpret_cast<AF_NURB *>(d + knots + cv_doubles);
}

/* 106 copious data: point lists and polylines. */
static int ReadEntity106(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int form = pDE->form;
  const int polyline = form == 11 || form == 12 || form == 63;
  if (!polyline && form != 1 && form != 2 && form != 3) return AF_NOT_SUPPORTED;
  int k[2];
  int rc = AF_IGESR_ReadInts(f, 0, 2, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  const int ip = k[0], n = k[1];
  if (ip < 1 || ip > 3 || n < 1 || n >= INT_MAX || !CountFits(f, n, ip == 1 ? 2 : 3))
    return AF_UNEXPECTED_VALUE;
  const int dim = polyline ? CurveDimension(pDE) : 3;
  const size_t room = (size_t)n + (form == 63 ? 1 : 0);
  const size_t vec = (!polyline && form == 3) ? 3 * (size_t)n : 0;
  const size_t bytes = polyline ? (room + room * dim) * sizeof(double) + sizeof(AF_NURB)
                                : (3 * (size_t)n + vec) * sizeof(double);
  void *extra;
  AF_IGES_ENTITY_106 *e = static_cast<AF_IGES_ENTITY_106 *>(MallocEntity(pDE, sizeof *e, bytes, &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  double *knot = nullptr, *pts;
  AF_NURB *nurb = nullptr;
  if (polyline) {
    nurb = CarveNurb(extra, room, room * dim, &knot, &pts);
  } else {
    pts = static_cast<double *>(extra);
    e->count = n;
    e->points = pts;
    if (vec) e->vectors = pts + 3 * (size_t)n;
  }
  double common_z = 0.0;
  if (ip == 1 && (rc = NextReals(f, 1, 1, &common_z)) < 0) return Drop(pDE, rc);
  for (int i = 0; i < n; i++) {
    double p[6] = {0, 0, common_z, 0, 0, 0};
    const int values = ip == 1 ? 2 : (ip == 2 ? 3 : 6);
    if ((rc = NextReals(f, 0, values, p))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    memcpy(pts + (size_t)i * dim, p, (size_t)dim * sizeof(double));
    if (vec && ip == 3) memcpy(e->vectors + 3 * (size_t)i, p + 3, 3 * sizeof(double));
  }
  if (!polyline) return 0;
  int count = n;
  double *first = pts, *last = pts + (size_t)(count - 1) * dim;
  if (count > 1 && AF_PointsCoincide(dim, first, last, AF_EPSILON)) {
    memcpy(last, first, (size_t)dim * sizeof(double));
  } else if (form == 63) {
    memcpy(pts + (size_t)count * dim, first, (size_t)dim * sizeof(double));
    count++;
  }
  for (int i = 0; i < count; i++) knot[i] = i;
  for (int i = 1; i < count - 1; i++) {
    if (!AF_PointsCoincide(dim, pts + (size_t)i * dim, pts + (size_t)(i - 1) * dim, AF_EPSILON)) continue;
    memmove(pts + (size_t)i * dim, pts + (size_t)(i + 1) * dim, (size_t)(count - i - 1) * dim * sizeof(double));
    memmove(knot + i, knot + i + 1, (size_t)(count - i - 1) * sizeof(double));
    count--;
  }
  /* A polyline needs two distinct vertices to be a curve. */
  if (count < 2) return Drop(pDE, AF_UNEXPECTED_VALUE);
  AF_InitNurb(dim, 0, 2, count, pts, knot, nurb);
  e->polyline = nurb;
  if ((rc = AF_RemoveRedundantKnots(nurb)) < 0) return Drop(pDE, rc);
  return 0;
}

/* Reads the power-form segments of a 112 into Bezier control points. */
static int AF_IGESR_ReadSplineSegments(AF_IGESR_FILE *f, int dim, int order, int segments, const double *knot,
                              double *cv) {
  AF_CHECK(!(order < 2 || order > 4));
  double B[4][4];
  AF_PowerToBezierMatrix(order - 1, B);
  for (int s = 0; s < segments; s++) {
    const int at = (s + 1) * (order - 1);
    const double h = knot[at] - knot[at - 1];
    double c[12] = {0};
    const int rc = NextReals(f, 1, 12, c);
    if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
    for (int x = 0; x < dim; x++) {
      double a[4];
      for (int p = 0; p < 4; p++) a[p] = c[4 * x + p] * pow(h, p);
      for (int k = 0; k < order; k++) {
        double sum = 0.0;
        for (int p = 0; p < order; p++) sum += B[k][p] * a[p];
        cv[(size_t)(s * (order - 1) + k) * dim + x] = sum;
      }
    }
  }
  return 0;
}

/* 112 parametric spline curve. */
static int ReadEntity112(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int ctype = -1, h = -1, ndim = 0, n;
  int rc = AF_IGESR_ReadInt(f, 1, &ctype);
  if (!rc) rc = NextInt(f, 1, &h);
  if (!rc) rc = NextInt(f, 1, &ndim);
  if (!rc) rc = NextInt(f, 0, &n);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  const int order = ctype == 1 ? 2 : (ctype == 2 ? 3 : 4);
  if (n < 1 || !CountFits(f, n, 12)) return AF_UNEXPECTED_VALUE;
  const int dim = CurveDimension(pDE);
  const int cv_count = (order - 1) * n + 1;
  const size_t knots = (size_t)order + cv_count - 2, cvs = (size_t)dim * cv_count;
  void *extra;
  AF_IGES_ENTITY_126 *e = static_cast<AF_IGES_ENTITY_126 *>(
      MallocEntity(pDE, sizeof *e, (knots + cvs) * sizeof(double) + sizeof(AF_NURB), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  double *knot, *cv;
  AF_NURB *nurb = CarveNurb(extra, knots, cvs, &knot, &cv);
  if ((rc = AF_IGESR_ReadBreakpoints(f, order, n, knot)) ||
      (rc = AF_IGESR_ReadSplineSegments(f, dim, order, n, knot, cv)))
    return Drop(pDE, rc);
  double tp[9] = {0};
  if (NextReals(f, 1, 9, tp) >= 0) {
    double *end = cv + (size_t)(cv_count - 1) * dim;
    end[0] = tp[0], end[1] = tp[4];
    if (dim == 3) end[2] = tp[8];
    if (ndim == 2 && dim == 3)
      for (int i = 0; i < cv_count; i++) cv[(size_t)i * 3 + 2] = cv[2];
  }
  int count = cv_count;
  double t0, t1;
  AF_GetKnotDomain(order, count, knot, &t0, &t1);
  if (AF_IGESR_CheckKnotVector(order, count, knot) &&
      (rc = AF_IGESR_TrimToParamRange(t0, t1, dim, order, &count, &knot, &cv)))
    return Drop(pDE, rc);
  AF_InitNurb(dim, 0, order, count, cv, knot, nurb);
  e->nurb = nurb;
  if ((rc = AF_RemoveRedundantKnots(nurb)) < 0) return Drop(pDE, rc);
  return 0;
}

/* 126 rational B-spline curve. */
static int ReadEntity126(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int km[2], prop[4] = {0, 0, 0, 0};
  int rc = AF_IGESR_ReadInts(f, 0, 2, km);
  if (!rc) rc = AF_IGESR_SkipParamDelimiter(f);
  if (!rc) rc = AF_IGESR_ReadInts(f, 1, 4, prop);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (km[0] < 1 || km[1] < 1 || km[0] >= INT_MAX || km[1] >= INT_MAX) return AF_UNEXPECTED_VALUE;
  const int cv_count = km[0] + 1, order = km[1] + 1;
  if (!SaneSpline(order, cv_count) || !CountFits(f, cv_count, 4)) return AF_UNEXPECTED_VALUE;
  const int dim = CurveDimension(pDE);
  int is_rat = (prop[2] == 0 || prop[2] == 1) ? 1 - prop[2] : 1;
  const size_t knots = (size_t)order + cv_count - 2, cvs = (size_t)(dim + 1) * cv_count;
  void *extra;
  AF_IGES_ENTITY_126 *e = static_cast<AF_IGES_ENTITY_126 *>(
      MallocEntity(pDE, sizeof *e, (knots + cvs) * sizeof(double) + sizeof(AF_NURB), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  double *knot, *cv;
  AF_NURB *nurb = CarveNurb(extra, knots, cvs, &knot, &cv);
  if ((rc = AF_IGESR_ReadKnotsAndWeights(f, order, cv_count, knot)))
    return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
  int all_equal = 1;
  for (int i = 0; i < cv_count; i++) {
    double w = 1.0;
    if ((rc = NextReals(f, 1, 1, &w))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    cv[(size_t)i * (dim + 1) + dim] = w;
    if (w != cv[dim]) all_equal = 0;
  }
  if (is_rat && all_equal) is_rat = 0;
  const int stride = dim + is_rat;
  for (int i = 0; i < cv_count; i++) {
    double p[3];
    if ((rc = NextReals(f, 0, 3, p))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    double *q = cv + (size_t)i * stride;
    if (is_rat) {
      const double w = q[dim];
      for (int c = 0; c < dim; c++) q[c] = p[c] * w;
    } else {
      memcpy(q, p, (size_t)dim * sizeof(double));
    }
  }
  int count = cv_count;
  double range[2];
  AF_GetKnotDomain(order, count, knot, range, range + 1);
  const double t0 = range[0], t1 = range[1];
  if ((rc = NextReals(f, 1, 2, range)) < 0) return Drop(pDE, rc);
  if (AF_IGESR_CheckKnotVector(order, count, knot) || range[0] > t0 || range[1] < t1) {
    rc = AF_IGESR_TrimToParamRange(range[0], range[1], stride, order, &count, &knot, &cv);
    if (rc) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
  }
  AF_InitNurb(dim, is_rat, order, count, cv, knot, nurb);
  e->nurb = nurb;
  if ((rc = AF_RemoveRedundantKnots(nurb)) < 0) return Drop(pDE, rc);
  if (prop[0] && !AF_IGESR_AtRecordDelimiter(f) && (rc = NextReals(f, 1, 3, nullptr)) < 0)
    return Drop(pDE, rc);
  return 0;
}

/* ------------------------------------------------------------------------
 * Solids, structure and B-rep entities
 * ------------------------------------------------------------------------ */

/* 0 when the entry may be a B-rep edge's or a loop's curve. */
int AF_IGESR_IsEdgeCurveType(const AF_IGES_DE *pDE) {
  if (!pDE) return AF_UNEXPECTED_VALUE;
  switch (pDE->type) {
    case 100: case 102: case 104: case 110: case 112: case 126: case 130: return 0;
    case 106: return (pDE->form == 11 || pDE->form == 12 || pDE->form == 63) ? 0 : AF_UNEXPECTED_VALUE;
    default: return AF_UNEXPECTED_VALUE;
  }
}

/* 0 when the entry may be a face's surface. */
int AF_IGESR_IsFaceSurfaceType(const AF_IGES_DE *pDE) {
  if (!pDE) return AF_UNEXPECTED_VALUE;
  switch (pDE->type) {
    case 114: case 120: case 122: case 128: case 140:
    case 190: case 192: case 194: case 196: case 198: return 0;
    case 118: return pDE->form == 1 ? 0 : AF_UNEXPECTED_VALUE;
    default: return AF_UNEXPECTED_VALUE;
  }
}

/* The placement that turns (0, 0, 1) into the unit axis, then translates
 * to the location. */
static void DirectionPlacement(const double *location, const double *axis, AF_XFORM placement) {
  static const double kZ[3] = {0.0, 0.0, 1.0};
  AF_XFORM R, T;
  AF_GetAlignVectorsXform(kZ, axis, R);
  AF_TranslationXform(location, T);
  AF_MultiplyXform(T, R, placement);
}

/* Fills a frustum with its sizes and the placement along the axis (unit).
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESR_GetDirectionXform(double height, double base_radius, double top_radius,
                               const double *location, const double *axis,
                               AF_FRUSTRUM *pFrustrum) {
  AF_CHECK(!(!location || !axis || !pFrustrum));
  pFrustrum->height = height;
  pFrustrum->rx[0] = pFrustrum->ry[0] = base_radius;
  pFrustrum->rx[1] = pFrustrum->ry[1] = top_radius;
  DirectionPlacement(location, axis, pFrustrum->placement);
  return 0;
}

/* The optional placement parameters of a primitive after its sizes: the
 * location and one axis (Z) or two (X, Z; then Y = Z x X).  Axes come back
 * unit.  Returns 0 or a failure. */
static int ReadPrimitivePlacement(AF_IGESR_FILE *f, int two_axes, double L[3], double X[3],
                                  double Y[3], double Z[3]) {
  double v[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (!two_axes) v[3] = 0, v[5] = 1; /* the one axis defaults to (0, 0, 1) */
  const int count = two_axes ? 9 : 6;
  if (!AF_IGESR_AtRecordDelimiter(f)) {
    const int rc = NextReals(f, 1, count, v);
    if (rc < 0) return rc;
  }
  memcpy(L, v, 3 * sizeof(double));
  const double *zaxis = two_axes ? v + 6 : v + 3;
  if (AF_VectorLength(3, zaxis) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, zaxis, Z);
  if (!two_axes) return 0;
  if (AF_VectorLength(3, v + 3) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, v + 3, X);
  double C[3] = {Z[1] * X[2] - Z[2] * X[1], Z[2] * X[0] - Z[0] * X[2], Z[0] * X[1] - Z[1] * X[0]};
  if (AF_VectorLength(3, C) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, C, Y);
  return 0;
}

/* The eight corners of a box or wedge from the corner P0 and the edges. */
static void BoxCorners(const double P0[3], const double X[3], const double Y[3], const double Z[3],
                       double top_x, double corner[8][3]) {
  for (int c = 0; c < 3; c++) {
    corner[0][c] = P0[c];
    corner[1][c] = P0[c] + X[c];
    corner[3][c] = P0[c] + Y[c];
    corner[2][c] = corner[3][c] + top_x * X[c];
    for (int k = 0; k < 4; k++) corner[k + 4][c] = corner[k][c] + Z[c];
  }
}

/* Moves the corner by Z and negates Z when (X x Y) . Z is negative, so the
 * frame is right-handed and spans the same box. */
static void RightHanded(const double X[3], const double Y[3], double Z[3], double P0[3]) {
  const double C[3] = {X[1] * Y[2] - X[2] * Y[1], X[2] * Y[0] - X[0] * Y[2], X[0] * Y[1] - X[1] * Y[0]};
  if (AF_DotProduct(3, C, Z) >= 0.0) return;
  for (int c = 0; c < 3; c++) P0[c] += Z[c], Z[c] = -Z[c];
}

/* 150 block and 152 right angular wedge. */
static int ReadEntity150(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int wedge = pDE->type == 152;
  double size[4] = {0, 0, 0, 0};
  int rc = AF_IGESR_ReadReals(f, 0, wedge ? 4 : 3, size);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (size[0] == 0.0 || size[1] == 0.0 || size[2] == 0.0) return AF_UNEXPECTED_VALUE;
  if (wedge && size[3] * size[0] < 0.0) return AF_UNEXPECTED_VALUE;
  double L[3], X[3], Y[3], Z[3];
  if ((rc = ReadPrimitivePlacement(f, 1, L, X, Y, Z))) return rc;
  double lx = size[0], ltx = size[3];
  if (wedge && lx < 0.0) {
    for (int c = 0; c < 3; c++) X[c] = -X[c];
    lx = -lx, ltx = -ltx;
  }
  for (int c = 0; c < 3; c++) {
    if (!wedge) X[c] *= size[0];
    Y[c] *= size[1];
    Z[c] *= size[2];
  }
  RightHanded(X, Y, Z, L);
  double Xs[3];
  for (int c = 0; c < 3; c++) Xs[c] = wedge ? X[c] * lx : X[c];
  AF_BLOCK *e = static_cast<AF_BLOCK *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  if (wedge) {
    BoxCorners(L, Xs, Y, Z, 0.0, e->corner);
    for (int k = 0; k < 2; k++)
      for (int c = 0; c < 3; c++) e->corner[2 + 4 * k][c] = e->corner[3 + 4 * k][c] + (ltx > 0.0 ? ltx * X[c] : 0.0);
  } else {
    BoxCorners(L, X, Y, Z, 1.0, e->corner);
  }
  return 0;
}

/* 154 right circular cylinder and 156 cone frustum. */
static int ReadEntity154(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int cone = pDE->type == 156;
  double size[3] = {0, 0, 0};
  int rc = AF_IGESR_ReadReals(f, 0, 2, size);
  if (!rc && cone && !AF_IGESR_AtRecordDelimiter(f)) rc = NextReals(f, 1, 1, size + 2);
  if (rc < 0 || (rc > 0 && !cone)) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  if (!(size[0] > 0.0) || !(size[1] > 0.0) || size[2] < 0.0) return AF_UNEXPECTED_VALUE;
  double L[3], X[3], Y[3], Z[3];
  if ((rc = ReadPrimitivePlacement(f, 0, L, X, Y, Z))) return rc;
  AF_IGES_FRUSTRUM_ENTITY *e = static_cast<AF_IGES_FRUSTRUM_ENTITY *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  AF_IGESR_GetDirectionXform(size[0], size[1], cone ? size[2] : size[1], L, Z, &e->frustrum);
  return 0;
}

/* 158 sphere. */
static int ReadEntity158(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double r, C[3] = {0, 0, 0};
  int rc = AF_IGESR_ReadReal(f, 0, &r);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (!AF_IGESR_AtRecordDelimiter(f) && (rc = NextReals(f, 1, 3, C)) < 0) return rc;
  if (!(r > 0.0)) return AF_UNEXPECTED_VALUE;
  AF_IGES_SPHERE_ENTITY *e = static_cast<AF_IGES_SPHERE_ENTITY *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  AF_TranslationXform(C, e->sphere.placement);
  e->sphere.radius = r;
  return 0;
}

/* 160 torus. */
static int ReadEntity160(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double r[2];
  int rc = AF_IGESR_ReadReals(f, 0, 2, r);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  r[0] = fabs(r[0]), r[1] = fabs(r[1]);
  if (r[1] == 0.0 || !(r[1] < r[0])) return AF_UNEXPECTED_VALUE;
  double L[3], X[3], Y[3], Z[3];
  if ((rc = ReadPrimitivePlacement(f, 0, L, X, Y, Z))) return rc;
  AF_IGES_TORUS_ENTITY *e = static_cast<AF_IGES_TORUS_ENTITY *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  DirectionPlacement(L, Z, e->torus.placement);
  e->torus.maj_radius = r[0];
  e->torus.min_radius = r[1];
  return 0;
}

/* 168 ellipsoid: a unit sphere whose placement maps it onto the ellipsoid. */
static int ReadEntity168(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double size[3];
  int rc = AF_IGESR_ReadReals(f, 0, 3, size);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (!(size[0] > 0.0 && size[1] > 0.0 && size[2] > 0.0)) return AF_UNEXPECTED_VALUE;
  double L[3], X[3], Y[3], Z[3];
  if ((rc = ReadPrimitivePlacement(f, 1, L, X, Y, Z))) return rc;
  AF_IGES_SPHERE_ENTITY *e = static_cast<AF_IGES_SPHERE_ENTITY *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  AF_XFORM M, T;
  AF_IdentityXform(M);
  for (int r = 0; r < 3; r++) M[r][0] = X[r] * size[0], M[r][1] = Y[r] * size[1], M[r][2] = Z[r] * size[2];
  AF_TranslationXform(L, T);
  AF_MultiplyXform(T, M, e->sphere.placement);
  e->sphere.radius = 1.0;
  return 0;
}

/* An entry that must exist; with type > 0 it must have that type. */
static int RefersTo(AF_IGESR_FILE *f, int pointer, int type) {
  if (AF_IGESR_BadDEPointer(f, pointer)) return 0;
  return type <= 0 || f->DE_table[pointer / 2].type == type;
}

/* 184 solid assembly. */
static int ReadEntity184(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int n;
  int rc = ReadListCount(f, 1, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_184 *e = static_cast<AF_IGES_ENTITY_184 *>(
      MallocEntity(pDE, sizeof *e, 2 * (size_t)n * sizeof(int), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->items = static_cast<int *>(extra);
  e->matrices = e->items + n;
  if ((rc = ReadPointers(f, n, e->items))) return Drop(pDE, rc);
  if (!AF_IGESR_AtRecordDelimiter(f)) {
    for (int i = 0; i < n; i++) {
      if ((rc = NextInt(f, 1, &e->matrices[i])) < 0) return Drop(pDE, rc);
      if (rc == 1) break;
      if (e->matrices[i] != 0 && AF_IGESR_BadDEPointer(f, e->matrices[i])) return Drop(pDE, AF_UNEXPECTED_VALUE);
    }
  }
  return 0;
}

/* 186 manifold solid B-rep object. */
static int ReadEntity186(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int k[2], voids = 0;
  int rc = AF_IGESR_ReadInts(f, 0, 2, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (AF_IGESR_BadDEPointer(f, k[0])) return AF_UNEXPECTED_VALUE;
  if (!AF_IGESR_AtRecordDelimiter(f) && (rc = NextInt(f, 1, &voids)) < 0) return rc;
  if (voids < 0 || !CountFits(f, voids, 2)) return AF_UNEXPECTED_VALUE;
  const int n = voids + 1;
  void *extra;
  AF_IGES_ENTITY_186 *e = static_cast<AF_IGES_ENTITY_186 *>(
      MallocEntity(pDE, sizeof *e, 2 * (size_t)n * sizeof(int), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->shells = static_cast<int *>(extra);
  e->reversed = e->shells + n;
  e->shells[0] = k[0];
  e->reversed[0] = k[1] == 0;
  for (int i = 1; i < n; i++) {
    int pair[2];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 2, pair)))
      return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    if (AF_IGESR_BadDEPointer(f, pair[0])) return Drop(pDE, AF_UNEXPECTED_VALUE);
    e->shells[i] = pair[0];
    e->reversed[i] = pair[1] == 0;
  }
  return 0;
}

/* Longest subfigure name. */
static const int kMaxSubfigureName = 255;

/* 308 subfigure definition. */
static int ReadEntity308(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int depth, n, length;
  int rc = AF_IGESR_ReadInt(f, 0, &depth);
  if (!rc) rc = AF_IGESR_SkipParamDelimiter(f);
  if (!rc) rc = AF_IGESR_ReadHollerithLength(f, &length);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (length > kMaxSubfigureName) return AF_UNEXPECTED_VALUE;
  char name[kMaxSubfigureName + 1];
  if ((rc = AF_IGESR_ReadChars(f, length, name))) return rc;
  name[length] = 0;
  if ((rc = NextInt(f, 0, &n))) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (n < 1 || !CountFits(f, n, 1)) return AF_UNEXPECTED_VALUE;
  void *extra;
  AF_IGES_ENTITY_308 *e = static_cast<AF_IGES_ENTITY_308 *>(
      MallocEntity(pDE, sizeof *e, (size_t)n * sizeof(int) + (size_t)length + 1, &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->depth = depth;
  e->count = n;
  e->members = static_cast<int *>(extra);
  if (length > 0) {
    e->name = reinterpret_cast<char *>(e->members + n);
    memcpy(e->name, name, (size_t)length + 1);
  }
  for (int i = 0; i < n; i++)
    if ((rc = NextInt(f, 0, &e->members[i]))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
  return 0;
}

/* 314 colour definition. */
static int ReadEntity314(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  double rgb[3];
  int rc = AF_IGESR_ReadReals(f, 0, 3, rgb);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  int length = 0;
  if (!AF_IGESR_AtRecordDelimiter(f)) {
    rc = AF_IGESR_SkipParamDelimiter(f);
    if (!rc) rc = AF_IGESR_ReadHollerithLength(f, &length);
    if (rc < 0) return rc;
  }
  void *extra;
  AF_IGES_ENTITY_314 *e = static_cast<AF_IGES_ENTITY_314 *>(
      MallocEntity(pDE, sizeof *e, length > 0 ? (size_t)length + 1 : 0, &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  for (int c = 0; c < 3; c++) e->rgb[c] = (float)(rgb[c] * 0.01);
  if (length > 0) {
    e->name = static_cast<char *>(extra);
    if ((rc = AF_IGESR_ReadChars(f, length, e->name))) return Drop(pDE, rc);
    e->name[length] = 0;
  }
  return 0;
}

/* 402 associativity instance. */
static int ReadEntity402(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int form = pDE->form;
  if (form != 1 && form != 7 && form != 14 && form != 15) return AF_NOT_SUPPORTED;
  int n;
  int rc = ReadListCount(f, 1, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_402 *e = static_cast<AF_IGES_ENTITY_402 *>(
      MallocEntity(pDE, sizeof *e, (size_t)n * sizeof(int), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->members = static_cast<int *>(extra);
  for (int i = 0; i < n; i++) {
    if ((rc = NextInt(f, 0, &e->members[i]))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    AF_IGES_DE *member;
    if ((rc = AF_IGESR_GetDE(f, e->members[i], &member))) return Drop(pDE, rc);
  }
  return 0;
}

/* 408 singular subfigure instance. */
static int ReadEntity408(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int definition;
  double v[4] = {0.0, 0.0, 0.0, 1.0};
  int rc = AF_IGESR_ReadInt(f, 0, &definition);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (!AF_IGESR_AtRecordDelimiter(f) && (rc = NextReals(f, 1, 4, v)) < 0) return rc;
  if (v[3] == 0.0 || !RefersTo(f, definition, 308)) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_408 *e = static_cast<AF_IGES_ENTITY_408 *>(MallocEntity(pDE, sizeof *e, 0, nullptr));
  if (!e) return AF_OUT_OF_MEMORY;
  e->definition = definition;
  memcpy(e->translation, v, 3 * sizeof(double));
  e->scale = v[3];
  return 0;
}

/* Counts the warnings of a B-rep entry's directory fields. */
static void CheckBrepEntry(const AF_IGES_DE *pDE) {
  const char *what = nullptr;
  switch (pDE->type) {
    case 502: what = "ReadEntity502: Vertex list"; break;
    case 504: what = "ReadEntity504: Edge list"; break;
    case 508: what = "ReadEntity508: Loop"; break;
    case 510: what = "ReadEntity510: Face"; break;
    default: what = "ReadEntity514: Shell"; break;
  }
  if (((pDE->status >> 4) & 0xF) != 1)
    AF_Warning(__FILE__, __LINE__, "%s is not flagged as physically subordinate. Continuing.", what);
  if (pDE->xform_pointer != 0)
    AF_Warning(__FILE__, __LINE__, "%s has nonzero transformation. Continuing.", what);
  if (pDE->type == 504 && ((pDE->status >> 12) & 0xF) != 1)
    AF_Warning(__FILE__, __LINE__, "%s", "ReadEntity504: Edge list hieratchy flag is not 01. Continuing.");
}

/* 502 vertex list. */
static int ReadEntity502(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  if (pDE->form != 1) return AF_NOT_SUPPORTED;
  int n;
  int rc = ReadListCount(f, 3, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_502 *e = static_cast<AF_IGES_ENTITY_502 *>(
      MallocEntity(pDE, sizeof *e, 3 * (size_t)n * sizeof(double), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->points = static_cast<double *>(extra);
  for (int i = 0; i < n; i++)
    if ((rc = NextReals(f, 0, 3, e->points + 3 * i))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
  return 0;
}

/* 504 edge list. */
static int ReadEntity504(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  int n;
  int rc = ReadListCount(f, 5, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_504 *e = static_cast<AF_IGES_ENTITY_504 *>(
      MallocEntity(pDE, sizeof *e, (size_t)n * sizeof(AF_IGES_EDGE), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->edges = static_cast<AF_IGES_EDGE *>(extra);
  for (int i = 0; i < n; i++) {
    int k[5];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 5, k)))
      return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    if (!RefersTo(f, k[0], 0) || AF_IGESR_IsEdgeCurveType(&f->DE_table[k[0] / 2]) ||
        !RefersTo(f, k[1], 502) || !RefersTo(f, k[3], 502) || k[2] < 1 || k[4] < 1)
      return Drop(pDE, AF_UNEXPECTED_VALUE);
    AF_IGES_EDGE &edge = e->edges[i];
    edge.curve = k[0], edge.start_list = k[1], edge.start_index = k[2];
    edge.end_list = k[3], edge.end_index = k[4];
  }
  return 0;
}

/* One edge of a loop as read in the first pass. */
struct LoopEdge {
  int type, list, index, orientation, count;
  size_t curves; /* offset of its curve pointers in the scratch list */
};

/* 508 loop: the edges are read first, then their lists are looked up. */
static int ReadEntity508(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  int n;
  int rc = ReadListCount(f, 5, &n);
  if (rc) return rc;
  LoopEdge *edges = static_cast<LoopEdge *>(malloc((size_t)n * sizeof(LoopEdge)));
  int *curves = nullptr;
  size_t used = 0, room = 0;
  if (!edges) {
    AF_REPORT_NO_MEMORY(edges);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < n && !rc; i++) {
    int k[5];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 5, k))) break;
    const int type = k[0];
    if (!RefersTo(f, k[1], type == 0 ? 504 : (type == 1 ? 502 : -1)) || (type != 0 && type != 1) ||
        k[2] < 1 || k[4] < 0 || !CountFits(f, k[4], 2)) {
      rc = AF_UNEXPECTED_VALUE;
      break;
    }
    edges[i] = {type, k[1], k[2], k[3], k[4], used};
    if (used + (size_t)k[4] > room) {
      const size_t grown = (used + (size_t)k[4]) * 2 + 16;
      int *bigger = static_cast<int *>(realloc(curves, grown * sizeof(int)));
      if (!bigger) {
        AF_REPORT_NO_MEMORY(bigger);
        rc = AF_OUT_OF_MEMORY;
        break;
      }
      curves = bigger, room = grown;
    }
    for (int q = 0; q < k[4] && !rc; q++) {
      int pair[2];
      if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 2, pair))) break;
      if (!RefersTo(f, pair[1], 0) || AF_IGESR_IsEdgeCurveType(&f->DE_table[pair[1] / 2]))
        rc = AF_UNEXPECTED_VALUE;
      curves[used++] = pair[1];
    }
  }
  AF_IGES_ENTITY_508 *e = nullptr;
  if (!rc) {
    void *extra;
    e = static_cast<AF_IGES_ENTITY_508 *>(
        MallocEntity(pDE, sizeof *e, (size_t)n * sizeof(AF_IGES_BOUNDARY_ITEM), &extra));
    if (!e) rc = AF_OUT_OF_MEMORY;
    else e->items = static_cast<AF_IGES_BOUNDARY_ITEM *>(extra);
  }
  for (int i = 0; i < n && !rc; i++) {
    const LoopEdge &le = edges[i];
    void *list;
    rc = AF_IGESR_GetEntity(f, &f->DE_table[le.list / 2], &list);
    if (rc < 0 || !list) {
      rc = rc < 0 ? rc : AF_UNEXPECTED_VALUE;
      break;
    }
    rc = 0;
    AF_IGES_BOUNDARY_ITEM *item = &e->items[i];
    if (le.type == 0) {
      const AF_IGES_ENTITY_504 *el = static_cast<const AF_IGES_ENTITY_504 *>(list);
      if (le.index > el->count) rc = AF_UNEXPECTED_VALUE;
      else item->curve = el->edges[le.index - 1].curve, item->reversed = le.orientation == 0;
    } else {
      const AF_IGES_ENTITY_502 *vl = static_cast<const AF_IGES_ENTITY_502 *>(list);
      if (le.index > vl->count) rc = AF_UNEXPECTED_VALUE;
      else item->vertex_flag = 1, memcpy(item->vertex, vl->points + 3 * (le.index - 1), 3 * sizeof(double));
    }
    if (!rc) rc = ItemCurves(item, le.count);
    if (rc) break;
    e->count = i + 1;
    if (le.count) memcpy(item->curves, curves + le.curves, (size_t)le.count * sizeof(int));
    else item->preference = 1;
  }
  free(edges);
  free(curves);
  if (rc && e) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
  return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
}

/* 510 face. */
static int ReadEntity510(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  int k[3];
  int rc = AF_IGESR_ReadInts(f, 0, 3, k);
  if (rc) return rc > 0 ? AF_UNEXPECTED_VALUE : rc;
  if (!RefersTo(f, k[0], 0) || AF_IGESR_IsFaceSurfaceType(&f->DE_table[k[0] / 2]) || k[1] < 1 ||
      !CountFits(f, k[1], 1))
    return AF_UNEXPECTED_VALUE;
  AF_IGES_BOUNDED_SURFACE *e = MallocBoundedSurface(f, pDE, k[1]);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[0];
  e->outer_code = k[2] ? 1 : 2;
  for (int i = 0; i < k[1]; i++) {
    if ((rc = NextInt(f, 0, &e->boundaries[i]))) return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    if (!RefersTo(f, e->boundaries[i], 508)) return Drop(pDE, AF_UNEXPECTED_VALUE);
  }
  return 0;
}

/* 514 shell. */
static int ReadEntity514(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  int n;
  int rc = ReadListCount(f, 2, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_514 *e = static_cast<AF_IGES_ENTITY_514 *>(
      MallocEntity(pDE, sizeof *e, 2 * (size_t)n * sizeof(int), &extra));
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->faces = static_cast<int *>(extra);
  e->reversed = e->faces + n;
  for (int i = 0; i < n; i++) {
    int pair[2];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 2, pair)))
      return Drop(pDE, rc > 0 ? AF_UNEXPECTED_VALUE : rc);
    if (!RefersTo(f, pair[0], 510)) return Drop(pDE, AF_UNEXPECTED_VALUE);
    e->faces[i] = pair[0];
    e->reversed[i] = pair[1] == 0;
  }
  return 0;
}

typedef int (*EntityReader)(AF_IGESR_FILE *, AF_IGES_DE *);

static EntityReader ReaderOf(int type) {
  switch (type) {
    case 0:
    case 100: return ReadEntity100;
    case 102: return ReadEntity102;
    case 104: return ReadEntity104;
    case 110: return ReadEntity110;
    case 116:
    case 123: return ReadEntity116;
    case 124: return ReadEntity124;
    case 130: return ReadEntity130;
    case 106: return ReadEntity106;
    case 112: return ReadEntity112;
    case 126: return ReadEntity126;
    case 108: return ReadEntity108;
    case 114: return ReadEntity114;
    case 118: return ReadEntity118;
    case 120: return ReadEntity120;
    case 122: return ReadEntity122;
    case 128: return ReadEntity128;
    case 140: return ReadEntity140;
    case 141: return ReadEntity141;
    case 142: return ReadEntity142;
    case 143: return ReadEntity143;
    case 144: return ReadEntity144;
    case 190:
    case 192:
    case 194:
    case 196:
    case 198: return AF_IGESR_ReadCsgPrimitive;
    case 150:
    case 152: return ReadEntity150;
    case 154:
    case 156: return ReadEntity154;
    case 158: return ReadEntity158;
    case 160: return ReadEntity160;
    case 168: return ReadEntity168;
    case 184: return ReadEntity184;
    case 186: return ReadEntity186;
    case 308: return ReadEntity308;
    case 314: return ReadEntity314;
    case 402: return ReadEntity402;
    case 408: return ReadEntity408;
    case 502: return ReadEntity502;
    case 504: return ReadEntity504;
    case 508: return ReadEntity508;
    case 510: return ReadEntity510;
    case 514: return ReadEntity514;
    default: return nullptr;
  }
}

/* Sets the record's placement from the transformation its entry names.  A
 * failure leaves the identity. */
static void SetPlacement(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  AF_IGES_DE *xde = nullptr;
  if (AF_IGESR_BadDEPointer(f, pDE->xform_pointer) || AF_IGESR_GetDE(f, pDE->xform_pointer, &xde))
    return;
  void *x = nullptr;
  if (AF_IGESR_GetEntity(f, xde, &x) < 0 || !x || !pDE->pEntity) return;
  AF_XFORM &placement = *static_cast<AF_XFORM *>(pDE->pEntity);
  if (xde->type == 124) {
    const AF_IGES_ENTITY_124 *m = static_cast<const AF_IGES_ENTITY_124 *>(x);
    AF_MultiplyXform(m->xform, m->matrix, placement);
  } else {
    memcpy(placement, *static_cast<const AF_XFORM *>(x), sizeof placement);
  }
}

/* Reads the entity of pDE into a record that hangs on the entry, and sets
 * *ppEntity to it.  Returns 0; 1 when the record delimiter cut the
 * parameters short where defaults stand; -1 when the P data name another
 * entity type and -2 another entry; AF_NOT_SUPPORTED for a type or form the
 * reader does not read; AF_ILLEGAL_INPUT for a type outside 100..999 or a
 * failed check; AF_UNEXPECTED_VALUE for a format breach, a pointer beyond
 * the P section or a reference chain deeper than AF_IGESR_MAX_ENTITY_DEPTH;
 * AF_OUT_OF_MEMORY; or a read failure. */
int AF_IGESR_GetEntity(AF_IGESR_FILE *pIGESRfile, AF_IGES_DE *pDE, void **ppEntity) {
  AF_CHECK(!(!ppEntity));
  *ppEntity = nullptr;
  AF_CHECK(!(!pIGESRfile || !pDE));
  AF_CHECK(!(pDE->pdata < 1));
  AF_CHECK(!(pDE->sequence_number < 1));
  AF_IGESR_FILE *f = pIGESRfile;
  if (pDE->pEntity) {
    *ppEntity = pDE->pEntity;
    return 0;
  }
  if (f->record_length < 81 || f->entity_depth >= AF_IGESR_MAX_ENTITY_DEPTH) return AF_UNEXPECTED_VALUE;
  const long long p_records = (f->file_size - f->P_offset) / f->record_length;
  if ((long long)pDE->pdata > p_records) return AF_UNEXPECTED_VALUE;
  const long long offset = (long long)f->P_offset + (long long)(pDE->pdata - 1) * f->record_length;
  if (offset > LONG_MAX || fseek(f->pFile, (long)offset, SEEK_SET) != 0) return AF_UNABLE_TO_SEEK;
  f->section = 'P';
  int rc = AF_IGESR_ReadLine(f);
  int type = 0;
  if (!rc) rc = AF_IGESR_ReadInt(f, 0, &type);
  if (rc) {
    AF_Error(__FILE__, __LINE__, "%s", "AF_IGESR_GetEntity: Failed to read P section entity type");
    return rc;
  }
  if (type != pDE->type) {
    AF_Error(__FILE__, __LINE__, "%s", "AF_IGESR_GetEntity: P section entity type != DE entity type");
    return -1;
  }
  if (f->line_DE_pointer != pDE->sequence_number) {
    AF_Error(__FILE__, __LINE__, "%s", "AF_IGESR_GetEntity: P section DE pointer != DE sequence number");
    return -2;
  }
  if (type != 0 && (rc = AF_IGESR_SkipParamDelimiter(f))) {
    AF_Error(__FILE__, __LINE__, "%s",
             "AF_IGESR_GetEntity: Failed to find a comma after P section entity type");
    return rc;
  }
  const EntityReader reader = ReaderOf(type);
  if (reader) {
    f->entity_depth++;
    rc = reader(f, pDE);
    f->entity_depth--;
  } else {
    rc = (type >= 101 && type <= 999) ? AF_NOT_SUPPORTED : AF_ILLEGAL_INPUT;
  }
  const char *remark = nullptr;
  if (pDE->pEntity && rc == AF_NOT_SUPPORTED) remark = "Read entity but return code = AF_NOT_SUPPORTED.";
  else if (rc) remark = "Failed to read entity.";
  else if (!pDE->pEntity) remark = "Failed to read entity but return code = AF_SUCCESS.";
  if (remark)
    AF_Error(__FILE__, __LINE__, "AF_IGESR_GetEntity:\n     type = %d  DE ptr = %d  rc = %s  %s\n",
             type, pDE->sequence_number, AF_ReturnCodeName(rc), remark);
  if (pDE->pEntity && pDE->xform_pointer >= 1) {
    f->entity_depth++;
    SetPlacement(f, pDE);
    f->entity_depth--;
  }
  *ppEntity = pDE->pEntity;
  return rc;
}

/* ------------------------------------------------------------------------
 * Arcs, conics and lines to NURBS
 * ------------------------------------------------------------------------ */

static const double kTwoPi = 6.283185307179586;
/* Relative radius mismatch and end-point gap an arc tolerates. */
static const double kArcRelativeTolerance = 0.0001;
/* Values of a conic at its end points beyond (largest coefficient + 1)
 * times this are worth a warning. */
static const double kConicResidualWarning = 100000.0;
/* Relative size below which a conic's term counts as zero in a parabola. */
static const double kParabolaTermTolerance = 0.0001;

/* Angle of P about O brought into [0, 2 pi). */
static double ArcAngle(const double *O, const double *P) {
  double a = atan2(P[1] - O[1], P[0] - O[0]);
  if (a < 0.0) a += kTwoPi;
  if (a >= kTwoPi) a -= kTwoPi;
  if (a < 0.0) a = 0.0;
  return a;
}

/* The circular arc 100 as a rational quadratic, its domain its angle
 * range (a full circle from +x when start and end coincide, [0, 2 pi]).
 * Returns 0, AF_ILLEGAL_INPUT (also for unequal radii), or the failure of
 * the arc or ellipse routine. */
int AF_IGES_100ToNurb(double z, const double *Center, const double *StartPoint,
                      const double *EndPoint, int dim, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb));
  pNurb->is_rat = 1;
  pNurb->order = 3;
  pNurb->cv_count = 0;
  pNurb->dim = dim;
  AF_CHECK(!(dim < 2 || dim > 3));
  AF_CHECK(!(!Center || !StartPoint || !EndPoint));
  const double O[3] = {Center[0], Center[1], z}, S[3] = {StartPoint[0], StartPoint[1], z},
               E[3] = {EndPoint[0], EndPoint[1], z}, N[3] = {0.0, 0.0, 1.0};
  const double r0 = AF_Distance(2, O, S), r1 = AF_Distance(2, O, E);
  const double a0 = ArcAngle(O, S);
  double a1 = ArcAngle(O, E);
  if (a1 < a0) a1 += kTwoPi;
  const double r = 0.5 * (r0 + r1);
  if (fabs(r0 - r1) > kArcRelativeTolerance * r) {
    AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_100ToNurb: |StartPoint - Center| != |EndPoint - Center|");
    return AF_ILLEGAL_INPUT;
  }
  const double gap = kArcRelativeTolerance * r;
  int rc;
  if (!AF_PointsCoincide(3, S, E, gap * gap)) {
    const double am = 0.5 * (a0 + a1);
    const double M[3] = {O[0] + r * cos(am), O[1] + r * sin(am), z};
    rc = AF_Quadratic3dNurbArc(dim, N, O, r, S, M, E, a1 - a0, pNurb);
    if (!rc) rc = AF_SetNurbDomain(a0, a1, pNurb);
    if (rc) AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_100ToNurb: AF_Quadratic3dNurbArc() failed");
    return rc;
  }
  const double X[3] = {r, 0.0, 0.0}, Y[3] = {0.0, r, 0.0};
  rc = AF_QuadraticNurbEllipse(dim, O, X, Y, pNurb);
  if (!rc) rc = AF_SetNurbDomain(0.0, kTwoPi, pNurb);
  if (rc) AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_100ToNurb: AF_QuadraticNurbEllipse() failed");
  return rc;
}

/* The line 110 of two cvs with knots 0 and 1; arrays are allocated when the
 * record has none.  Returns 0; 1 when the points coincide (the curve is
 * built all the same); AF_ILLEGAL_INPUT; AF_OUT_OF_MEMORY. */
int AF_IGES_110ToNurb(const double *Point0, const double *Point1, int dim, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb));
  pNurb->dim = dim;
  pNurb->is_rat = 0;
  pNurb->order = 2;
  pNurb->cv_count = 2;
  AF_CHECK(!(dim < 2 || dim > 3 || !Point0 || !Point1));
  if (!pNurb->cv) pNurb->cv = static_cast<double *>(malloc(2 * (size_t)dim * sizeof(double)));
  if (!pNurb->knot) pNurb->knot = static_cast<double *>(malloc(2 * sizeof(double)));
  if (!pNurb->cv || !pNurb->knot) {
    AF_REPORT_NO_MEMORY(pNurb->cv);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(pNurb->cv, Point0, (size_t)dim * sizeof(double));
  memcpy(pNurb->cv + dim, Point1, (size_t)dim * sizeof(double));
  pNurb->knot[0] = 0.0;
  pNurb->knot[1] = 1.0;
  return AF_PointsCoincide(dim, Point0, Point1, AF_EPSILON) ? 1 : 0;
}

static double ConicValue(const double c[6], const double *p) {
  return c[0] * p[0] * p[0] + c[1] * p[0] * p[1] + c[2] * p[1] * p[1] + c[3] * p[0] + c[4] * p[1] + c[5];
}

/* Sets coefficients of magnitude up to m * AF_SQRT_EPSILON to 0. */
static void DropSmallTerms(double *c, const int *which, int count, double m) {
  for (int k = 0; k < count; k++)
    if (fabs(c[which[k]]) <= m * AF_SQRT_EPSILON) c[which[k]] = 0.0;
}

/* Cuts the full ellipse in pNurb to the arc from S to E (its own frame),
 * joining two pieces at a double knot when the arc runs through the seam.
 * owned: the record's arrays were allocated here and may grow.  Returns 0,
 * 1 when the ellipse is left whole, or a failure. */
static int CutEllipse(const double *S, const double *E, int owned, AF_NURB *pNurb) {
  double t0, t1;
  int rc = AF_GetNurbDomain(pNurb, &t0, &t1);
  if (rc) return rc;
  AF_NURB_TREE *tree = nullptr;
  double tS = t0, tE = t0;
  int found = AF_CreateNurbTree(pNurb, &tree) == 0;
  if (found) {
    found = AF_EvNurbClosestPoint(2, tree, t0, t1, S, &tS) == 0 &&
            AF_EvNurbClosestPoint(2, tree, t0, t1, E, &tE) == 0;
  }
  AF_FreeNurbTree(&tree);
  const double tau = (t1 - t0) * AF_SQRT_EPSILON;
  if (tE <= tS) {
    if (fabs(tS - t1) <= tau) tS = t0;
    if (fabs(tE - t0) <= tau) tE = t1;
  }
  if (!found || fabs(tS - tE) <= tau) {
    AF_Warning(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: Can't trim ellipse; returning untrimmed ellipse.");
    return 1;
  }
  if (tE > tS) {
    if ((rc = AF_TrimNurb(tS, 1, pNurb))) return rc;
    return AF_TrimNurb(tE, -1, pNurb);
  }
  if (fabs(tE) <= AF_SQRT_EPSILON) return AF_TrimNurb(tS, 1, pNurb);
  AF_NURB second = {0, 0, 0, 0, nullptr, nullptr};
  if ((rc = AF_CopyNurb(pNurb, &second))) {
    AF_REPORT_NO_MEMORY(second.cv);
    free(second.cv);
    free(second.knot);
    return rc;
  }
  if (!(rc = AF_TrimNurb(tS, 1, pNurb)) && !(rc = AF_TrimNurb(tE, -1, &second))) {
    double a, b, c, d;
    AF_GetNurbDomain(pNurb, &a, &b);
    AF_GetNurbDomain(&second, &c, &d);
    rc = AF_SetNurbDomain(b, b + (d - c), &second);
  }
  const int cvdim = pNurb->dim + 1;
  const int n1 = pNurb->cv_count, n2 = second.cv_count;
  const int cvs = n1 - 1 + n2, knots = (n1 + 1) - 2 + (n2 + 1);
  if (!rc && owned) {
    double *cv = static_cast<double *>(realloc(pNurb->cv, (size_t)cvs * cvdim * sizeof(double)));
    if (cv) pNurb->cv = cv;
    double *kn = cv ? static_cast<double *>(realloc(pNurb->knot, (size_t)knots * sizeof(double))) : nullptr;
    if (kn) pNurb->knot = kn;
    if (!cv || !kn) {
      AF_REPORT_NO_MEMORY(pNurb->cv);
      rc = AF_OUT_OF_MEMORY;
    }
  }
  if (!rc) {
    memcpy(pNurb->cv + (size_t)(n1 - 1) * cvdim, second.cv, (size_t)n2 * cvdim * sizeof(double));
    memcpy(pNurb->knot + (n1 + 1) - 2, second.knot, (size_t)(n2 + 1) * sizeof(double));
    pNurb->cv_count = cvs;
  }
  free(second.cv);
  free(second.knot);
  return rc;
}

/* The conic arc 104 as a NURBS curve: ellipse arcs rational quadratic,
 * parabolas non-rational quadratic; hyperbolas are not converted.  Returns
 * 0; 1 when an ellipse is left uncut; AF_FAILURE for a hyperbola;
 * AF_ILLEGAL_INPUT for a degenerate conic or a failed check; or the code of
 * a failed inner routine. */
int AF_IGES_104ToNurb(int form, const double *ConicCoeff, double z, const double *StartPoint,
                      const double *EndPoint, int dim, AF_NURB *pNurb) {
  AF_CHECK(!(!pNurb));
  pNurb->dim = dim;
  pNurb->is_rat = 0;
  pNurb->order = 2;
  pNurb->cv_count = 2;
  AF_CHECK(!(dim < 2 || dim > 3 || !ConicCoeff || !StartPoint || !EndPoint));
  double c[6];
  memcpy(c, ConicCoeff, sizeof c);
  double m = 0.0;
  for (int k = 0; k < 6; k++) m = fabs(c[k]) > m ? fabs(c[k]) : m;
  if (m == 0.0) {
    AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: All conic coefficients are zero.");
    return AF_ILLEGAL_INPUT;
  }
  double S[3] = {StartPoint[0], StartPoint[1], z}, E[3] = {EndPoint[0], EndPoint[1], z};
  double v0 = ConicValue(c, S), v1 = ConicValue(c, E);
  if (fabs(v0) > (m + 1.0) * kConicResidualWarning || fabs(v1) > (m + 1.0) * kConicResidualWarning)
    AF_Warning(__FILE__, __LINE__, "AF_IGES_104ToNurb: conic(p0) = %g and conic(p1) = %g", v0, v1);
  const int all[6] = {0, 1, 2, 3, 4, 5};
  DropSmallTerms(c, all, 6, m);
  double a = c[0], b = c[1], cc = c[2], d = c[3], e = c[4], f = c[5];
  double theta = 0.0;
  if (b != 0.0) {
    theta = a == cc ? 0.25 * M_PI : 0.5 * atan(b / (a - cc));
    const double si = sin(theta), co = cos(theta);
    const double a2 = a * co * co + cc * si * si + b * co * si;
    const double c2 = a * si * si + cc * co * co - b * co * si;
    const double d2 = d * co + e * si, e2 = e * co - d * si;
    a = a2, cc = c2, d = d2, e = e2, b = 0.0;
  }
  double q[6] = {a, 0.0, cc, d, e, f};
  double m2 = 0.0;
  const int five[5] = {0, 2, 3, 4, 5};
  for (int k : five) m2 = fabs(q[k]) > m2 ? fabs(q[k]) : m2;
  DropSmallTerms(q, five, 5, m2);
  a = q[0], cc = q[2], d = q[3], e = q[4], f = q[5];
  if (a == 0.0 && cc == 0.0) {
    AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: Conic has degree <= 1");
    return AF_ILLEGAL_INPUT;
  }
  if (fabs(a) < fabs(cc)) {
    if (form == 3 && fabs(a) <= kParabolaTermTolerance * fabs(d)) a = 0.0;
    if (a == 0.0) {
      theta += 0.5 * M_PI;
      const double old_d = d;
      a = cc, cc = 0.0, d = e, e = -old_d;
    }
  }
  if (form == 3 && fabs(cc) <= kParabolaTermTolerance * fabs(e)) cc = 0.0;
  if (a < 0.0) a = -a, cc = -cc, d = -d, e = -e, f = -f;
  double x0 = 0.0, y0 = 0.0;
  if (a != 0.0 && d != 0.0) {
    x0 = -d / (2.0 * a);
    const double delta = (x0 * a + d) * x0;
    f += delta;
    if (fabs(f) <= (fabs(delta) + 1.0) * AF_SQRT_EPSILON) f = 0.0;
    d = 0.0;
  }
  if (cc != 0.0 && e != 0.0) {
    y0 = -e / (2.0 * cc);
    const double delta = (y0 * cc + e) * y0;
    f += delta;
    if (fabs(f) <= (fabs(delta) + 1.0) * AF_SQRT_EPSILON) f = 0.0;
    e = 0.0;
  }
  const double si = sin(theta), co = cos(theta);
  double *const ends[2] = {S, E};
  for (double *p : ends) {
    const double x = co * p[0] + si * p[1], y = -si * p[0] + co * p[1];
    p[0] = x - x0, p[1] = y - y0;
  }
  const double std_form[6] = {a, 0.0, cc, d, e, f};
  v0 = ConicValue(std_form, S), v1 = ConicValue(std_form, E);
  if (fabs(v0) > (m2 + 1.0) * kConicResidualWarning || fabs(v1) > (m2 + 1.0) * kConicResidualWarning)
    AF_Warning(__FILE__, __LINE__, "AF_IGES_104ToNurb: (after xform) conic(p0) = %g and conic(p1) = %g",
               v0, v1);
  const int owned = !pNurb->cv && !pNurb->knot;
  int rc = 0;
  if (a > 0.0 && cc > 0.0) {
    if (!(f < 0.0)) {
      AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: Degenerate ellipse");
      return AF_ILLEGAL_INPUT;
    }
    if (form != 1) AF_Warning(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: conic is an ellipse and form != 1");
    const double O[3] = {0.0, 0.0, z}, X[3] = {sqrt(-f / a), 0.0, 0.0}, Y[3] = {0.0, sqrt(-f / cc), 0.0};
    if ((rc = AF_QuadraticNurbEllipse(dim, O, X, Y, pNurb))) {
      AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: AF_QuadraticNurbEllipse() failed.");
      return rc;
    }
    if (!AF_PointsCoincide(2, S, E, AF_EPSILON)) rc = CutEllipse(S, E, owned, pNurb);
    if (rc < 0) return rc;
  } else if (a > 0.0 && cc < 0.0) {
    if (f == 0.0) {
      AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: Degenerate hyperbola");
      return AF_ILLEGAL_INPUT;
    }
    if (form != 2)
      AF_Warning(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: conic is a hyperbola and form != 2; continuing.");
    AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: hyperbolas are not converted.");
    return AF_FAILURE;
  } else if (a > 0.0 && cc == 0.0) {
    if (e == 0.0 || S[0] == E[0]) {
      AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: Degenerate parabola");
      return AF_ILLEGAL_INPUT;
    }
    if (form != 3) AF_Warning(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: conic is a parabola and form != 3");
    /* Tangents of y = -(a x^2 + f) / e at the two ends: slope_i x - y = slope_i x_i - y_i. */
    const double k0 = -2.0 * a * S[0] / e, k1 = -2.0 * a * E[0] / e;
    const double y_s = -(a * S[0] * S[0] + f) / e, y_e = -(a * E[0] * E[0] + f) / e;
    double x, y, ratio;
    rc = AF_Solve2x2(k0, -1.0, k1, -1.0, k0 * S[0] - y_s, k1 * E[0] - y_e, &x, &y, &ratio);
    if (rc) {
      AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: parabola leads to poorly conditioned system of eqns.");
      return rc;
    }
    if (!pNurb->cv) pNurb->cv = static_cast<double *>(malloc(3 * (size_t)dim * sizeof(double)));
    if (!pNurb->knot) pNurb->knot = static_cast<double *>(malloc(4 * sizeof(double)));
    if (!pNurb->cv || !pNurb->knot) {
      AF_REPORT_NO_MEMORY(pNurb->cv);
      return AF_OUT_OF_MEMORY;
    }
    const double M[3] = {x, y, z};
    const double *pts[3] = {S, M, E};
    for (int k = 0; k < 3; k++) memcpy(pNurb->cv + (size_t)k * dim, pts[k], (size_t)dim * sizeof(double));
    const double s = S[0] < E[0] ? 1.0 : -1.0;
    pNurb->knot[0] = pNurb->knot[1] = s * S[0];
    pNurb->knot[2] = pNurb->knot[3] = s * E[0];
    pNurb->order = 3;
    pNurb->cv_count = 3;
  } else {
    AF_Error(__FILE__, __LINE__, "%s", "AF_IGES_104ToNurb: Degenerate conic");
    return AF_ILLEGAL_INPUT;
  }
  AF_XFORM back;
  AF_IdentityXform(back);
  back[0][0] = co, back[0][1] = -si, back[1][0] = si, back[1][1] = co;
  back[0][3] = co * x0 - si * y0;
  back[1][3] = si * x0 + co * y0;
  if (!AF_IsIdentityXform(back)) {
    const int xrc = AF_XformNurb(back, pNurb);
    if (xrc < 0) return xrc;
  }
  return rc;
}
