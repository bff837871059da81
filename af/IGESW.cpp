/* IGESW.cpp: the IGES writer: fixed 80-column records of the S, G, D, P and
 * T sections, the line functions entity writers build their parameter data
 * with, and the rational B-spline curve (126) and surface (128) entities.
 * P records wait in a temporary file and are copied behind D at the end. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "writer_internal.h"

static const char kPreprocessor[] = "Alder Ford IGES Preprocessor 0004 Mar 11 1997";
/* Longest text written for one global text field. */
static const size_t kMaxGlobalText = 1023;
/* Longest string a Hollerith field is written for. */
static const size_t kMaxHollerith = 32767;
/* Records per section the sequence-number columns can count. */
static const long kMaxSectionLines = 10000000L;
/* P records copied per block at the end. */
static const int kCopyBlockRecords = 200;

static const char *const kStartRecords[] = {
    "This file was created with Zento.",
    "  Mossbank",
    "  Mossbank Software Ltd, 14 Quarry Lane",
    "  Alder Ford AF1 2MB, United Kingdom",
    "  Telephone +44 1632 960018",
    "  Fax +44 1632 960019",
    "  Electronic mail support@mossbank.example",
    "  World wide web www.mossbank.example",
};

/* Bytes of one record on disk. */
static int RecordBytes(const AF_IGESW_FILE *f) { return f->line_end == 1 ? 82 : 81; }

/* Keeps the first write failure; returns the code given. */
static int Fail(AF_IGESW_FILE *f, int rc) {
  if (rc && !f->write_error) f->write_error = rc;
  return rc;
}

/* The text of value right-aligned in width columns, padded with pad (the
 * text printf gives for "%7ld" or "%07ld" with a non-negative value), into
 * text of size bytes (at least 24).  Its length. */
static int FormatPadded(long value, int width, char pad, char *text, size_t size) {
  char digits[24];
  const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
  const int n = (int)(r.ptr - digits);
  int k = 0;
  // A minus sign leads the zeros, as printf puts it.
  int from = 0;
  if (pad == '0' && n > 0 && digits[0] == '-') text[k++] = '-', from = 1;
  while (k + (n - from) < width && k < (int)size - 1) text[k++] = pad;
  for (int i = from; i < n && k < (int)size - 1; i++) text[k++] = digits[i];
  text[k] = 0;
  return k;
}

/* Writes 72 data columns, the section letter, the sequence number and the
 * line end to file.  Returns 0 or AF_UNABLE_TO_WRITE. */
static int WriteRecord(AF_IGESW_FILE *f, FILE *file, const char *data72, char letter, long seq) {
  char rec[88];
  memcpy(rec, data72, 72);
  rec[72] = letter;
  char num[24];
  FormatPadded(seq, 7, ' ', num, sizeof num);
  memcpy(rec + 73, num, 7);
  int n = 80;
  if (f->line_end == 1) {
    rec[n++] = '\r';
    rec[n++] = '\n';
  } else {
    rec[n++] = f->line_end == 2 ? '\r' : '\n';
  }
  if (fwrite(rec, 1, (size_t)n, file) != (size_t)n) return Fail(f, AF_UNABLE_TO_WRITE);
  return 0;
}

/* Writes the pending record of the current section when it holds at least
 * one character.  Returns 0, -1 when the section already has 10^7 records
 * (the line is dropped), or AF_UNABLE_TO_WRITE. */
int AF_IGESW_FlushLine(AF_IGESW_FILE *pIGESfile) {
  AF_IGESW_FILE *f = pIGESfile;
  if (f->column == 0) return 0;
  char data[72];
  memset(data, ' ', sizeof data);
  memcpy(data, f->buffer, (size_t)f->column);
  f->column = 0;
  if (f->line_count >= kMaxSectionLines) return Fail(f, -1);
  if (f->section == 'P') {
    char ptr[24];
    FormatPadded(f->D_count + 1, 7, '0', ptr, sizeof ptr);
    memcpy(data + 65, ptr, 7);
  }
  const int rc = WriteRecord(f, f->pOut, data, f->section, f->line_count + 1);
  if (rc) return rc;
  f->line_count++;
  return 0;
}

/* Flushes the current section and starts another.  Returns 0, -1 for a
 * letter other than S, G, D, P, T, or the flush failure. */
int AF_IGESW_BeginSection(char letter, AF_IGESW_FILE *pIGESfile) {
  AF_IGESW_FILE *f = pIGESfile;
  if (letter != 'S' && letter != 'G' && letter != 'D' && letter != 'P' && letter != 'T') return -1;
  const int rc = AF_IGESW_FlushLine(f);
  if (rc) return rc;
  if (letter == 'G') f->S_count = f->line_count;
  if (letter == 'D') f->G_count = f->line_count;
  f->width = letter == 'P' ? 64 : 72;
  f->section = letter;
  f->line_count = 0;
  return 0;
}

int AF_IGESW_PutChar(char character, AF_IGESW_FILE *pIGESfile) {
  AF_IGESW_FILE *f = pIGESfile;
  if (f->column >= f->width) {
    const int rc = AF_IGESW_FlushLine(f);
    if (rc) return rc;
  }
  f->buffer[f->column++] = character;
  return 0;
}

/* Writes count characters, continuing on the next records as needed. */
int AF_IGESW_PutChars(int count, const char *text, AF_IGESW_FILE *pIGESfile) {
  AF_IGESW_FILE *f = pIGESfile;
  while (count > 0) {
    if (f->column >= f->width) {
      const int rc = AF_IGESW_FlushLine(f);
      if (rc) return rc;
    }
    int run = f->width - f->column;
    if (run > count) run = count;
    memcpy(f->buffer + f->column, text, (size_t)run);
    f->column += run;
    text += run;
    count -= run;
  }
  return 0;
}

int AF_IGESW_PutString(const char *text, AF_IGESW_FILE *pIGESfile) {
  if (!text || !*text) return 0;
  return AF_IGESW_PutChars((int)strlen(text), text, pIGESfile);
}

/* Writes a token that must not be split, flushing first when it and one
 * more character (room for a delimiter) do not fit. */
static int PutToken(const char *text, AF_IGESW_FILE *f) {
  const int n = (int)strlen(text);
  if (f->column + n + 1 > f->width) {
    const int rc = AF_IGESW_FlushLine(f);
    if (rc) return rc;
  }
  return AF_IGESW_PutChars(n, text, f);
}

int AF_IGESW_PutInt(int value, AF_IGESW_FILE *pIGESfile) {
  char text[16];
  *std::to_chars(text, text + sizeof text - 1, value).ptr = 0;
  return PutToken(text, pIGESfile);
}

/* Gives a real text a decimal point: ".0" before its exponent letter, or
 * at its end.  text needs room for two more characters.  Returns 0. */
int AF_IGES_FixRealText(char *text) {
  if (!text || strchr(text, '.')) return 0;
  char *e = strchr(text, 'E');
  if (!e) e = text + strlen(text);
  memmove(e + 2, e, strlen(e) + 1);
  e[0] = '.';
  e[1] = '0';
  return 0;
}

/* The IGES text of a real: 16 significant digits, or 17 when 16 would not
 * read back as the same double, a decimal point, and a "D" exponent. */
static void FormatReal(double value, char *text, size_t size) {
  // The texts printf's "%.16G" and "%.17G" give, without its locale.
  std::to_chars_result r = std::to_chars(text, text + size - 4, value, std::chars_format::general, 16);
  double back = 0.0;
  if (r.ec != std::errc() || std::from_chars(text, r.ptr, back).ec != std::errc() || back != value)
    r = std::to_chars(text, text + size - 4, value, std::chars_format::general, 17);
  *r.ptr = 0;
  for (char *p = text; *p; p++)
    if (*p == 'e') *p = 'E';
  AF_IGES_FixRealText(text);
  int has_exponent = 0;
  for (char *p = text; *p; p++)
    if (*p == 'E') {
      *p = 'D';
      has_exponent = 1;
    }
  if (!has_exponent) strcat(text, "D0");
}

/* Writes one real.  Returns 0, AF_ILLEGAL_INPUT for a value that is not
 * finite (nothing written), or a flush failure. */
int AF_IGESW_PutReal(double value, AF_IGESW_FILE *pIGESfile) {
  if (!isfinite(value)) return Fail(pIGESfile, AF_ILLEGAL_INPUT);
  char text[48];
  FormatReal(value, text, sizeof text);
  return PutToken(text, pIGESfile);
}

int AF_IGESW_PutReals(int count, const double *values, AF_IGESW_FILE *pIGESfile) {
  for (int i = 0; i < count; i++) {
    int rc = 0;
    if (i > 0) rc = AF_IGESW_PutChar(pIGESfile->param_delimiter, pIGESfile);
    if (!rc) rc = AF_IGESW_PutReal(values[i], pIGESfile);
    if (rc) return rc;
  }
  return 0;
}

/* Length of a text up to its first control character (below 32, or 127). */
static size_t PrintableLength(const char *text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] && (unsigned char)text[n] >= 32 && text[n] != 127) n++;
  return n;
}

/* Writes "nH" and the n characters of the text up to its first control
 * character; nothing for an empty text or one over 32767 characters. */
int AF_IGESW_PutHollerith(const char *text, AF_IGESW_FILE *pIGESfile) {
  AF_IGESW_FILE *f = pIGESfile;
  if (!text) return 0;
  const size_t n = PrintableLength(text, kMaxHollerith + 1);
  if (n == 0 || n > kMaxHollerith) return 0;
  char prefix[16];
  snprintf(prefix, sizeof prefix, "%dH", (int)n);
  const int rc = PutToken(prefix, f);
  if (rc) return rc;
  return AF_IGESW_PutChars((int)n, text, f);
}

static int DaysInMonth(int month) {
  static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[month - 1];
}

/* Writes the 13 characters "YYMMDD.HHNNSS" into text (room for 14),
 * replacing out-of-range parts; returns how many parts it replaced. */
int AF_IGES_FormatDate(int year, int month, int day, int hour, int minute, int second,
                       char *text) {
  int replaced = 0;
  if (year < 0 || (year >= 100 && year < 1970)) year = 60, replaced++;
  if (month < 1 || month > 12) month = 1, replaced++;
  if (day < 1 || day > DaysInMonth(month)) day = 1, replaced++;
  if (hour < 0 || hour > 23) hour = 0, replaced++;
  if (minute < 0 || minute > 59) minute = 0, replaced++;
  if (second < 0 || second > 59) second = 0, replaced++;
  /* Every part is now two digits, so the text has exactly 13 characters. */
  char full[64];
  snprintf(full, sizeof full, "%02d%02d%02d.%02d%02d%02d", year % 100, month, day, hour, minute,
           second);
  memcpy(text, full, 14);
  return replaced;
}

/* Writes "13H" and the date on one record. */
int AF_IGESW_PutDate(int year, int month, int day, int hour, int minute, int second,
                     AF_IGESW_FILE *pIGESfile) {
  AF_IGESW_FILE *f = pIGESfile;
  char text[20] = "13H";
  AF_IGES_FormatDate(year, month, day, hour, minute, second, text + 3);
  if (f->column + 16 > f->width) {
    const int rc = AF_IGESW_FlushLine(f);
    if (rc) return rc;
  }
  return AF_IGESW_PutChars(16, text, f);
}

/* ------------------------------------------------------------------------
 * Start and global sections
 * ------------------------------------------------------------------------ */

static int AF_IGESW_WriteStart(AF_IGESW_FILE *f) {
  int rc = AF_IGESW_BeginSection('S', f);
  for (size_t i = 0; !rc && i < sizeof kStartRecords / sizeof kStartRecords[0]; i++) {
    rc = AF_IGESW_PutString(kStartRecords[i], f);
    if (!rc) rc = AF_IGESW_FlushLine(f);
  }
  return rc ? AF_UNABLE_TO_WRITE : 0;
}

/* A global text field: the text up to its first control character and at
 * most 1023 characters, then the parameter delimiter. */
static int PutTextField(const char *text, AF_IGESW_FILE *f) {
  char cut[kMaxGlobalText + 1];
  const size_t n = PrintableLength(text, kMaxGlobalText);
  memcpy(cut, text, n);
  cut[n] = 0;
  int rc = AF_IGESW_PutHollerith(cut, f);
  if (!rc) rc = AF_IGESW_PutChar(f->param_delimiter, f);
  return rc;
}

static int PutIntField(int value, AF_IGESW_FILE *f) {
  int rc = AF_IGESW_PutInt(value, f);
  if (!rc) rc = AF_IGESW_PutChar(f->param_delimiter, f);
  return rc;
}

static int PutRealField(double value, AF_IGESW_FILE *f) {
  int rc = AF_IGESW_PutReal(value, f);
  if (!rc) rc = AF_IGESW_PutChar(f->param_delimiter, f);
  return rc;
}

/* The maximum coordinate's record: written in G with its own record, then
 * rewritten in place by AF_IGESW_End with the final value. */
static int AF_IGESW_PatchReal(AF_IGESW_FILE *f, int final_value) {
  if (!final_value) {
    int rc = AF_IGESW_FlushLine(f);
    if (rc) return rc;
    f->max_coord_position = ftell(f->pOut);
    if (f->max_coord_position < 0) return Fail(f, AF_UNABLE_TO_WRITE);
    f->max_coord_sequence = f->line_count + 1;
    rc = PutRealField(f->max_coord, f);
    if (!rc) rc = AF_IGESW_FlushLine(f);
    return rc;
  }
  const long here = ftell(f->pFile);
  if (here < 0 || fseek(f->pFile, f->max_coord_position, SEEK_SET) != 0)
    return Fail(f, AF_UNABLE_TO_WRITE);
  char data[72];
  memset(data, ' ', sizeof data);
  char text[48];
  FormatReal(f->max_coord, text, sizeof text);
  const size_t n = strlen(text);
  memcpy(data, text, n);
  data[n] = f->param_delimiter;
  int rc = WriteRecord(f, f->pFile, data, 'G', f->max_coord_sequence);
  if (fseek(f->pFile, here, SEEK_SET) != 0) rc = Fail(f, AF_UNABLE_TO_WRITE);
  return rc;
}

static const char *UnitText(int unit_system) {
  static const char *const names[12] = {"",  "INCH", "MM", "UNIT", "FT", "MI",
                                         "M", "KM",   "MIL", "UM",  "CM", "UIN"};
  return names[unit_system];
}

/* Heaviest line width (G17) by unit. */
static double MaxLineWidth(int unit_system) {
  switch (unit_system) {
    case AF_INCHES: return 0.01;
    case AF_MILLIMETERS: return 0.2054;
    case AF_FEET: return 0.0008333333333333333;
    case AF_MILES: return 1.5782828282828283e-7;
    case AF_METERS: return 2.54e-5;
    case AF_KILOMETERS: return 2.54e-7;
    case AF_MILS: return 0.1;
    case AF_MICRONS: return 254.0;
    case AF_CENTIMETERS: return 0.0254;
    case AF_MICROINCHES: return 1000.0;
    default: return 1.0;
  }
}

static int AF_IGESW_WriteGlobal(AF_IGESW_FILE *f) {
  int now[6];
  AF_GetCurrentTime(now, now + 1, now + 2, now + 3, now + 4, now + 5);
  int rc = AF_IGESW_BeginSection('G', f);
  const char pd[2] = {f->param_delimiter, 0}, rd[2] = {f->record_delimiter, 0};
  if (!rc) rc = AF_IGESW_PutHollerith(pd, f);
  if (!rc) rc = AF_IGESW_PutChar(f->param_delimiter, f);
  if (!rc) rc = AF_IGESW_PutHollerith(rd, f);
  if (!rc) rc = AF_IGESW_PutChar(f->param_delimiter, f);
  if (!rc) rc = PutTextField(f->sender_product_id, f);
  if (!rc) rc = PutTextField(f->file_name, f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  if (!rc) rc = PutTextField(f->system_id, f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  if (!rc) rc = PutTextField(kPreprocessor, f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  const int precision[5] = {32, 38, 6, 308, 15};
  for (int i = 0; i < 5 && !rc; i++) rc = PutIntField(precision[i], f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  if (!rc) rc = PutTextField(f->receiver_product_id, f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  if (!rc) rc = PutRealField(f->scale, f);
  if (!rc) rc = PutIntField(f->unit_system, f);
  if (!rc) rc = PutTextField(UnitText(f->unit_system), f);
  if (!rc) rc = PutIntField(1, f);
  if (!rc) rc = PutRealField(MaxLineWidth(f->unit_system), f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  if (!rc) rc = AF_IGESW_PutDate(now[0], now[1], now[2], now[3], now[4], now[5], f);
  if (!rc) rc = AF_IGESW_PutChar(f->param_delimiter, f);
  if (!rc) rc = PutRealField(f->tolerance, f);
  if (!rc) rc = AF_IGESW_PatchReal(f, 0);
  if (!rc) rc = PutTextField(f->author, f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  if (!rc) rc = PutTextField(f->organization, f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  if (!rc) rc = PutIntField(10, f);
  if (!rc) rc = PutIntField(0, f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  if (!rc) {
    if (f->year >= 1)
      rc = AF_IGESW_PutDate(f->year, f->month, f->date, f->hour, f->minute, f->second, f);
    else
      rc = AF_IGESW_PutDate(now[0], now[1], now[2], now[3], now[4], now[5], f);
  }
  if (!rc) rc = AF_IGESW_PutChar(f->record_delimiter, f);
  if (!rc) rc = AF_IGESW_FlushLine(f);
  return rc ? AF_UNABLE_TO_WRITE : 0;
}

/* ------------------------------------------------------------------------
 * File level
 * ------------------------------------------------------------------------ */

/* Creates the temporary parameter file without a name anyone can predict;
 * it disappears when closed.  Returns 0, AF_ILLEGAL_INPUT or
 * AF_UNABLE_TO_WRITE. */
int AF_IGESW_CreateTempFile(AF_IGESW_FILE *pIGESfile) {
  AF_CHECK(pIGESfile != NULL);
  pIGESfile->pTempFile = tmpfile();
  pIGESfile->temp_file_name[0] = 0;
  return pIGESfile->pTempFile ? 0 : AF_UNABLE_TO_WRITE;
}

/* Checks the record, writes S and G and prepares D and P.  Returns 0,
 * AF_ILLEGAL_INPUT or AF_UNABLE_TO_WRITE. */
int AF_IGESW_Begin(AF_IGESW_FILE *pIGESfile) {
  AF_CHECK(pIGESfile != NULL);
  AF_CHECK(pIGESfile->pFile != NULL);
  AF_CHECK(pIGESfile->pTempFile != NULL);
  if (pIGESfile->year != 0) {
    AF_CHECK(pIGESfile->year >= 1960);
    AF_CHECK(pIGESfile->month >= 1 && pIGESfile->month <= 12);
    AF_CHECK(pIGESfile->date >= 1 && pIGESfile->date <= 31);
    AF_CHECK(pIGESfile->hour >= 0 && pIGESfile->hour <= 23);
    AF_CHECK(pIGESfile->minute >= 0 && pIGESfile->minute <= 59);
    AF_CHECK(pIGESfile->second >= 0 && pIGESfile->second <= 59);
  }
  AF_CHECK(pIGESfile->scale > 0.0);
  AF_CHECK(pIGESfile->unit_system >= AF_NO_UNITS && pIGESfile->unit_system <= AF_MICROINCHES);
  AF_CHECK(pIGESfile->tolerance > 0.0);
  AF_IGESW_FILE *f = pIGESfile;
  f->pOut = f->pFile;
  f->param_delimiter = ',';
  f->record_delimiter = ';';
  f->max_coord = 10.0 * f->tolerance;
  f->S_count = f->G_count = f->D_count = f->P_count = 0;
  f->line_count = f->P_end_count = 0;
  f->section = 'S';
  f->width = 72;
  f->column = 0;
  f->write_error = 0;
  int rc = AF_IGESW_WriteStart(f);
  if (!rc) rc = AF_IGESW_WriteGlobal(f);
  if (!rc && AF_IGESW_BeginSection('D', f)) rc = AF_UNABLE_TO_WRITE;
  if (rc) return rc;
  f->pOut = f->pTempFile;
  return AF_IGESW_BeginSection('P', f) ? AF_UNABLE_TO_WRITE : 0;
}

/* Completes the file: patches the maximum coordinate, copies the P records
 * behind D and writes T.  Returns 0, AF_ILLEGAL_INPUT, AF_UNABLE_TO_WRITE,
 * AF_UNABLE_TO_READ, -1 after a section overflow, or the first write
 * failure met since AF_IGESW_Begin. */
int AF_IGESW_End(AF_IGESW_FILE *pIGESfile) {
  AF_CHECK(pIGESfile != NULL);
  AF_CHECK(pIGESfile->pFile != NULL);
  AF_CHECK(pIGESfile->pTempFile != NULL);
  AF_IGESW_FILE *f = pIGESfile;
  int rc = AF_IGESW_FlushLine(f);
  if (rc) return rc;
  f->P_count = f->line_count;
  if ((rc = AF_IGESW_PatchReal(f, 1))) return rc;
  if (fflush(f->pFile) != 0 || fflush(f->pTempFile) != 0) return Fail(f, AF_UNABLE_TO_WRITE);
  rewind(f->pTempFile);
  const int bytes = RecordBytes(f);
  char block[kCopyBlockRecords * 82];
  for (long left = f->P_count; left > 0;) {
    const long records = left < kCopyBlockRecords ? left : kCopyBlockRecords;
    const size_t n = (size_t)records * (size_t)bytes;
    if (fread(block, 1, n, f->pTempFile) != n) return AF_UNABLE_TO_READ;
    if (fwrite(block, 1, n, f->pFile) != n) return Fail(f, AF_UNABLE_TO_WRITE);
    left -= records;
  }
  f->pOut = f->pFile;
  if (AF_IGESW_BeginSection('T', f)) return Fail(f, AF_UNABLE_TO_WRITE);
  char data[80];
  memset(data, ' ', sizeof data);
  const int n = snprintf(data, sizeof data, "S%07ldG%07ldD%07ldP%07ld", f->S_count, f->G_count,
                         f->D_count, f->P_count);
  data[n] = ' ';
  if ((rc = WriteRecord(f, f->pFile, data, 'T', 1))) return rc;
  if (fflush(f->pFile) != 0) return Fail(f, AF_UNABLE_TO_WRITE);
  return f->write_error;
}

/* ------------------------------------------------------------------------
 * Colours
 * ------------------------------------------------------------------------ */

static const float kIgesColors[9][3] = {
    {1, 1, 1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
    {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1},
};

static float Clamp01(float x, int *clamped) {
  if (x < 0.0f) return *clamped = 1, 0.0f;
  if (x > 1.0f) return *clamped = 1, 1.0f;
  return x;
}

/* Nearest IGES colour number 1..8 in squared RGB distance (the first
 * minimum wins).  Returns 1 when a component was clamped to [0, 1], else
 * 0, or AF_ILLEGAL_INPUT without an output. */
int AF_IGES_RGBToColorNumber(float r, float g, float b, int *number) {
  AF_CHECK(!(!number));
  int clamped = 0;
  const float c[3] = {Clamp01(r, &clamped), Clamp01(g, &clamped), Clamp01(b, &clamped)};
  float best = 4.0f;
  *number = 1;
  for (int k = 1; k <= 8; k++) {
    float d = 0.0f;
    for (int i = 0; i < 3; i++) d += (c[i] - kIgesColors[k][i]) * (c[i] - kIgesColors[k][i]);
    if (d < best) best = d, *number = k;
  }
  return clamped;
}

/* The colour of an IGES colour number; outputs may be null.  Returns 0; 1
 * for a number below 1 and 2 for one above 8, both giving white. */
int AF_IGES_ColorNumberToRGB(int number, float *r, float *g, float *b) {
  int rc = 0;
  if (number < 1) rc = 1, number = 0;
  if (number > 8) rc = 2, number = 0;
  if (r) *r = kIgesColors[number][0];
  if (g) *g = kIgesColors[number][1];
  if (b) *b = kIgesColors[number][2];
  return rc;
}

/* ------------------------------------------------------------------------
 * Directory entries
 * ------------------------------------------------------------------------ */

/* Ends the entity's P data and writes its two D records.  Returns the DE
 * pointer; AF_ILLEGAL_INPUT for a missing argument or a value too wide for
 * its 8 columns; a negative code from a write or from the cancel hook. */
int AF_IGESW_WriteDE(AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile) {
  AF_CHECK(!(!de || !pIGESfile));
  AF_IGESW_FILE *f = pIGESfile;
  int rc = AF_IGESW_FlushLine(f);
  if (rc) return rc;
  de->sequence_number = (int)(f->D_count + 1);
  de->pdata = (int)(f->P_end_count + 1);
  de->param_line_count = (int)(f->line_count - de->pdata + 1);
  f->P_end_count = f->line_count;
  char label[9];
  int k = 0;
  for (; k < 8 && de->label[k]; k++)
    label[k] = ((unsigned char)de->label[k] < 32 || de->label[k] == 127) ? ' ' : de->label[k];
  for (; k < 8; k++) label[k] = ' ';
  label[8] = 0;
  const int st = de->status;
  char r1[96], r2[96];
  const int n1 = snprintf(r1, sizeof r1, "%8d%8d%8d%8d%8d%8d%8d%8d%02d%02d%02d%02d", de->type,
                          de->pdata, de->structure, de->line_font, de->level, de->view,
                          de->xform_pointer, de->label_display, st & 0xF, (st >> 4) & 0xF,
                          (st >> 8) & 0xF, (st >> 12) & 0xF);
  const int n2 = snprintf(r2, sizeof r2, "%8d%8d%8d%8d%8d%8d%8d%s%8d", de->type, de->line_weight,
                          de->color, de->param_line_count, de->form, 0, 0, label, de->subscript);
  if (n1 != 72 || n2 != 72) return AF_ILLEGAL_INPUT;
  if (f->D_count + 2 > kMaxSectionLines) return Fail(f, -1);
  if ((rc = WriteRecord(f, f->pFile, r1, 'D', f->D_count + 1))) return rc;
  if ((rc = WriteRecord(f, f->pFile, r2, 'D', f->D_count + 2))) return rc;
  f->D_count += 2;
  rc = AF_CheckCancel();
  if (rc < 0) return rc;
  return de->sequence_number;
}

/* ------------------------------------------------------------------------
 * Entities 126 and 128
 * ------------------------------------------------------------------------ */

int AF_IGESW_GetTolerance(const AF_IGESW_FILE *pIGESfile, double *tolerance) {
  AF_CHECK(!(!pIGESfile || !tolerance));
  *tolerance = pIGESfile->tolerance;
  return 0;
}

/* Properties of a curve written as 126; every output may be null.  Linear:
 * the cvs lie within tolerance of the chord (not for a closed curve);
 * planar with its normal: a 2D curve, a box thinner than the tolerance in
 * z, y or x, a plane fit within tolerance, or a line (any normal
 * perpendicular to it).  Returns 0, AF_ILLEGAL_INPUT, or the failure of the
 * box. */
int AF_IGESW_GetNurbProperties(const AF_NURB *pNurb, double tolerance, int *linear, int *planar,
                               int *closed, int *periodic, double *max_coord, double *normal) {
  if (linear) *linear = 0;
  if (planar) *planar = 0;
  if (closed) *closed = 0;
  if (periodic) *periodic = 0;
  if (max_coord) *max_coord = 0.0;
  if (normal) normal[0] = normal[1] = normal[2] = 0.0;
  AF_CHECK(!(!pNurb || pNurb->dim < 2 || pNurb->dim > 3));
  AF_CHECK_NURB(pNurb);
  const int dim = pNurb->dim, n = pNurb->cv_count, stride = dim + pNurb->is_rat;
  double box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0};
  if (max_coord || linear || planar || normal) {
    const int rc = AF_GetNurbBox(pNurb, 0, box_min, box_max);
    if (rc) return rc;
  }
  const int closedness = AF_IsNurbClosed(pNurb);
  if (closed) *closed = closedness > 0;
  if (periodic) *periodic = closedness == 2;
  int is_linear = 0;
  if ((linear || ((planar || normal) && dim == 3)) && closedness <= 0) {
    is_linear = n == 2 ||
                AF_PointsNearLine(dim, pNurb->is_rat, n - 2, pNurb->cv + stride, pNurb->cv,
                                  pNurb->cv + (size_t)(n - 1) * stride, tolerance, nullptr) == 1;
  }
  if (linear) *linear = is_linear;
  if (planar || normal) {
    double N[3] = {0, 0, 0};
    int is_planar = 0;
    if (dim == 2) {
      N[2] = 1.0, is_planar = 1;
    } else if (!is_linear) {
      for (int axis = 2; axis >= 0 && !is_planar; axis--)
        if (box_max[axis] - box_min[axis] <= tolerance) N[axis] = 1.0, is_planar = 1;
      if (!is_planar && n >= 3 &&
          AF_PointsNearPlane(pNurb->is_rat, n, pNurb->cv, tolerance, nullptr, N) == 1)
        is_planar = 1;
    } else {
      const double *A = pNurb->cv, *B = pNurb->cv + (pNurb->is_rat ? (size_t)(n - 1) * stride : stride);
      const double wa = pNurb->is_rat ? A[dim] : 1.0, wb = pNurb->is_rat ? B[dim] : 1.0;
      double D[3];
      for (int i = 0; i < 3; i++) D[i] = B[i] / wb - A[i] / wa;
      if (wa != 0.0 && wb != 0.0 && AF_UnitVector(3, D, D) == 0 &&
          AF_GetPerpendicularVector(D, N) == 0)
        is_planar = 1;
    }
    if (!is_planar) N[0] = N[1] = N[2] = 0.0;
    if (planar) *planar = is_planar;
    if (normal) memcpy(normal, N, sizeof N);
  }
  if (max_coord)
    for (int i = 0; i < dim; i++) {
      if (fabs(box_min[i]) > *max_coord) *max_coord = fabs(box_min[i]);
      if (fabs(box_max[i]) > *max_coord) *max_coord = fabs(box_max[i]);
    }
  return 0;
}

/* Raises the file's maximum coordinate to the largest |value|.  Returns 0
 * or AF_ILLEGAL_INPUT. */
int AF_IGESW_UpdateMaxCoord(int dim, const double *values, AF_IGESW_FILE *pIGESfile) {
  AF_CHECK(!(dim < 1 || !values || !pIGESfile));
  for (int i = 0; i < dim; i++)
    if (fabs(values[i]) > pIGESfile->max_coord) pIGESfile->max_coord = fabs(values[i]);
  return 0;
}

/* 1 for non-rational cvs or when every weight equals the first exactly. */
int AF_IGESW_IsPolynomial(int dim, int is_rat, int cv_count, const double *cv) {
  if (!is_rat) return 1;
  const int stride = dim + 1;
  for (int i = 1; i < cv_count; i++)
    if (cv[i * stride + dim] != cv[dim]) return 0;
  return 1;
}

static int PutDelimiter(AF_IGESW_FILE *f) { return AF_IGESW_PutChar(f->param_delimiter, f); }

/* The IGES knot vector: the library's knots with the first and last values
 * repeated once more; reversed: negated and in reverse order. */
static int AF_IGESW_WriteKnots(int order, int cv_count, const double *knot, int reversed, AF_IGESW_FILE *f) {
  const int n = order + cv_count - 2;
  int rc = 0;
  for (int i = -1; i <= n && !rc; i++) {
    const int j = i < 0 ? 0 : (i >= n ? n - 1 : i);
    const double v = reversed ? -knot[n - 1 - j] : knot[j];
    rc = AF_IGESW_PutReal(v, f);
    if (!rc) rc = PutDelimiter(f);
  }
  return rc;
}

static int AF_IGESW_WriteParamRange(int order, int cv_count, const double *knot, int reversed,
                           AF_IGESW_FILE *f) {
  double v[2] = {knot[order - 2], knot[cv_count - 1]};
  if (reversed) {
    const double t = v[0];
    v[0] = -v[1];
    v[1] = -t;
  }
  return AF_IGESW_PutReals(2, v, f);
}

/* Writes the weights and then the points of count cvs; cv_at(i) gives the
 * i-th written cv.  Points are divided by their weights (by the common
 * weight for a polynomial set, unless it is 1 or 0). */
template <typename CvAt>
static int WriteWeightsAndPoints(int dim, int is_rat, int count, int polynomial, int swap_xy,
                                 CvAt cv_at, AF_IGESW_FILE *f) {
  int rc = 0;
  for (int i = 0; i < count && !rc; i++) {
    const double w = (is_rat && !polynomial) ? cv_at(i)[dim] : 1.0;
    rc = AF_IGESW_PutReal(w, f);
    if (!rc) rc = PutDelimiter(f);
  }
  double common = 1.0;
  if (is_rat && polynomial && count > 0) {
    common = cv_at(0)[dim];
    if (common == 0.0) common = 1.0;
  }
  for (int i = 0; i < count && !rc; i++) {
    const double *p = cv_at(i);
    double w = 1.0;
    if (is_rat) w = polynomial ? common : (p[dim] == 0.0 ? 1.0 : p[dim]);
    double xyz[3] = {p[0] / w, p[1] / w, dim > 2 ? p[2] / w : 0.0};
    if (swap_xy) {
      const double t = xyz[0];
      xyz[0] = xyz[1];
      xyz[1] = t;
    }
    rc = AF_IGESW_PutReals(3, xyz, f);
    if (!rc) rc = PutDelimiter(f);
  }
  return rc;
}

static int PutIntsWithDelimiters(int count, const int *values, AF_IGESW_FILE *f) {
  int rc = 0;
  for (int i = 0; i < count && !rc; i++) {
    rc = AF_IGESW_PutInt(values[i], f);
    if (!rc) rc = PutDelimiter(f);
  }
  return rc;
}

/* Ends an entity whose last parameter's write gave last_rc: an entity that
 * could not be completed gets a directory entry of type 0 and the result 0;
 * otherwise its entry is written and, when raise is set and the entry was
 * written, the file's maximum coordinate raised to max_coord.  A write
 * failure met anywhere in the file since AF_IGESW_Begin is returned. */
static int FinishEntity(int last_rc, int raise, double max_coord, AF_IGES_DE *de, AF_IGESW_FILE *f) {
  if (last_rc) {
    de->type = 0;
    AF_IGESW_WriteDE(de, f);
    return f->write_error ? f->write_error : 0;
  }
  const int rc = AF_IGESW_WriteDE(de, f);
  if (raise && rc > 0 && max_coord > f->max_coord) f->max_coord = max_coord;
  return f->write_error ? f->write_error : rc;
}

/* Writes one rational B-spline curve (126) and its directory entry.
 * Returns the DE pointer; 0 when the parameter data could not be completed
 * (the entry is written with type 0); AF_ILLEGAL_INPUT; or the first write
 * failure of the file, which sticks once met. */
int AF_IGESW_Write126(const AF_NURB *pNurb, int reversed, int swap_xy, int planar, int closed,
                      int periodic, double max_coord, const double *normal, AF_IGES_DE *de,
                      AF_IGESW_FILE *pIGESfile) {
  AF_CHECK(!(!pNurb || !de || !pIGESfile || pNurb->dim < 2 || pNurb->dim > 3));
  AF_CHECK_NURB(pNurb);
  AF_IGESW_FILE *f = pIGESfile;
  de->type = 126;
  de->structure = 0;
  de->status &= 0x0FFF;
  const int dim = pNurb->dim, order = pNurb->order, n = pNurb->cv_count;
  const int stride = dim + pNurb->is_rat;
  const int polynomial = AF_IGESW_IsPolynomial(dim, pNurb->is_rat, n, pNurb->cv);
  const int head[7] = {126, n - 1, order - 1, planar ? 1 : 0, closed ? 1 : 0, polynomial,
                       periodic ? 1 : 0};
  PutIntsWithDelimiters(7, head, f);
  AF_IGESW_WriteKnots(order, n, pNurb->knot, reversed, f);
  WriteWeightsAndPoints(
      dim, pNurb->is_rat, n, polynomial, swap_xy,
      [&](int i) { return pNurb->cv + (size_t)(reversed ? n - 1 - i : i) * stride; }, f);
  AF_IGESW_WriteParamRange(order, n, pNurb->knot, reversed, f);
  PutDelimiter(f);
  const double zero[3] = {0.0, 0.0, 0.0};
  int rc = AF_IGESW_PutReals(3, normal ? normal : zero, f);
  if (!rc) rc = AF_IGESW_PutChar(f->record_delimiter, f);
  const int raise = ((de->status >> 8) & 0xF) != AF_IGES_USE_PARAMETRIC;
  return FinishEntity(rc, raise, max_coord, de, f);
}

/* Index of the stored cv for written index i1 (fastest, written direction
 * 1) and i2. */
static int AF_IGESW_MapSrfIndex(const AF_NURB_SRF *s, int swap_uv, const int reversed[2], int i1, int i2) {
  const int d1 = swap_uv ? 1 : 0, d2 = 1 - d1;
  int idx[2];
  idx[d1] = reversed[d1] ? s->cv_count[d1] - 1 - i1 : i1;
  idx[d2] = reversed[d2] ? s->cv_count[d2] - 1 - i2 : i2;
  return idx[0] * s->cv_count[1] + idx[1];
}

/* Writes one rational B-spline surface (128) and its directory entry.
 * Returns as AF_IGESW_Write126. */
int AF_IGESW_WriteNurbSrf(const AF_NURB_SRF *pNurbSrf, const int reversed[2], int swap_uv,
                          int closed[2], int periodic[2], double max_coord, AF_IGES_DE *de,
                          AF_IGESW_FILE *pIGESfile) {
  AF_CHECK(!(!pNurbSrf || pNurbSrf->dim != 3));
  AF_CHECK(!(!reversed || !closed || !periodic || !de || !pIGESfile));
  const AF_NURB_SRF *s = pNurbSrf;
  AF_CHECK(!(!s->cv || !s->knot[0] || !s->knot[1] || s->is_rat < 0 || s->is_rat > 1 ||
             s->order[0] < 2 || s->order[1] < 2 || s->cv_count[0] < s->order[0] ||
             s->cv_count[1] < s->order[1]));
  AF_IGESW_FILE *f = pIGESfile;
  de->type = 128;
  de->structure = 0;
  de->status &= 0x0FFF;
  for (int d = 0; d < 2; d++) {
    closed[d] = closed[d] ? 1 : 0;
    periodic[d] = periodic[d] ? 1 : 0;
  }
  const int d1 = swap_uv ? 1 : 0, d2 = 1 - d1;
  const int stride = 3 + s->is_rat;
  const int total = s->cv_count[0] * s->cv_count[1];
  const int polynomial = AF_IGESW_IsPolynomial(3, s->is_rat, total, s->cv);
  const int head[10] = {128, s->cv_count[d1] - 1, s->cv_count[d2] - 1, s->order[d1] - 1,
                        s->order[d2] - 1, closed[d1], closed[d2], polynomial,
                        periodic[d1], periodic[d2]};
  PutIntsWithDelimiters(10, head, f);
  AF_IGESW_WriteKnots(s->order[d1], s->cv_count[d1], s->knot[d1], reversed[d1], f);
  AF_IGESW_WriteKnots(s->order[d2], s->cv_count[d2], s->knot[d2], reversed[d2], f);
  const int n1 = s->cv_count[d1];
  WriteWeightsAndPoints(
      3, s->is_rat, total, polynomial, 0,
      [&](int i) { return s->cv + (size_t)AF_IGESW_MapSrfIndex(s, swap_uv, reversed, i % n1, i / n1) * stride; },
      f);
  AF_IGESW_WriteParamRange(s->order[d1], s->cv_count[d1], s->knot[d1], reversed[d1], f);
  PutDelimiter(f);
  int rc = AF_IGESW_WriteParamRange(s->order[d2], s->cv_count[d2], s->knot[d2], reversed[d2], f);
  if (!rc) rc = AF_IGESW_PutChar(f->record_delimiter, f);
  return FinishEntity(rc, 1, max_coord, de, f);
}
