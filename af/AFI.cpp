/* AFI.cpp: small text services: return-code names, the current UTC time and
 * its text form, the names of IGES unit codes, and the IGES import journal
 * reports built from them. */
#include <math.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>

#include "igesr_internal.h"

// Turns codes, times, units and IGES file data into text. The small services at the top return
// constant names or fill the caller's buffers, and the reports build on them: the global report
// uses AF_FormatTime through DateText and AF_GetUnitName for its unit words. The start and global
// reports push lines to a writer callback, while AF_IGESR_ReportDirectory expands a format string
// into one caller-supplied buffer, taking its cells from DirectoryCell and the status, colour and
// entity name tables. Out-of-range codes in the file data are clamped, replaced by a fallback text
// or shown as a number, so they do not stop a report.
const char *AF_ReturnCodeName(int code) {
  switch (code) {
    case AF_SUCCESS: return "AF_SUCCESS";
    case AF_FAILURE: return "AF_FAILURE";
    case AF_ILLEGAL_INPUT: return "AF_ILLEGAL_INPUT";
    case AF_CANCEL: return "AF_CANCEL";
    case AF_OUT_OF_MEMORY: return "AF_OUT_OF_MEMORY";
    case AF_ILLEGAL_KNOTS: return "AF_ILLEGAL_KNOTS";
    case AF_ILLEGAL_CVS: return "AF_ILLEGAL_CVS";
    case AF_ILLEGAL_NURB: return "AF_ILLEGAL_NURB";
    case AF_UNABLE_TO_WRITE: return "AF_UNABLE_TO_WRITE";
    case AF_UNABLE_TO_READ: return "AF_UNABLE_TO_READ";
    case AF_UNABLE_TO_SEEK: return "AF_UNABLE_TO_SEEK";
    case AF_END_OF_FILE: return "AF_END_OF_FILE";
    case AF_CRC_FAILED: return "AF_CRC_FAILED";
    case AF_UNEXPECTED_VALUE: return "AF_UNEXPECTED_VALUE";
    case AF_NOT_ASCII_FILE: return "AF_NOT_ASCII_FILE";
    case AF_NOT_SUPPORTED: return "AF_NOT_SUPPORTED";
    default: return "Unknown return code";
  }
}

/* Current UTC time; every output may be null.  Returns 0, or -1 when the
 * system gives no time (the outputs then hold 1970-01-01 00:00:00). */
int AF_GetCurrentTime(int *year, int *month, int *day, int *hour, int *minute,
                      int *second) {
  // The defaults are written before the clock is read, so both failure returns below leave defined
  // values in the outputs.
  if (year) *year = 1970;
  if (month) *month = 1;
  if (day) *day = 1;
  if (hour) *hour = 0;
  if (minute) *minute = 0;
  if (second) *second = 0;
  const time_t now = time(nullptr);
  if (now == (time_t)-1) return -1;
  struct tm tmv;
  // gmtime_r fills the local structure instead of the shared one that gmtime uses.
  if (!gmtime_r(&now, &tmv)) return -1;
  int y = tmv.tm_year;
  // tm_year counts from 1900, so 125 becomes 2025.
  if (y < 200) y += 1900;
  if (y < 1970) y += 100;
  if (year) *year = y;
  // tm_mon runs from 0 to 11, while the outputs and AF_FormatTime use 1 to 12.
  if (month) *month = tmv.tm_mon + 1;
  if (day) *day = tmv.tm_mday;
  if (hour) *hour = tmv.tm_hour;
  if (minute) *minute = tmv.tm_min;
  if (second) *second = tmv.tm_sec;
  return 0;
}

static const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

/* "18 Mar 1997 14:25:01".  sTime needs room for 21 characters and the
 * terminator.  Returns 0 or AF_ILLEGAL_INPUT (sTime left empty). */
int AF_FormatTime(int year, int month, int date, int hour, int minute,
                  int second, char *sTime) {
  AF_CHECK(!(!sTime));
  // Cleared after the null check but before the range checks, so a refused date or time leaves an
  // empty string. DateText relies on this, since it ignores the result.
  sTime[0] = 0;
  AF_CHECK(!(year < 0 || year > 9999 || month < 1 || month > 12 || date < 1 || date > 31));
  AF_CHECK(!(hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59));
  // The checks above keep the text to 20 characters at most, as in "31 Dec 2024 23:59:59". %4d
  // pads a short year with blanks, so year 97 prints as "  97". The month check also keeps the
  // index into kMonths within 0 to 11.
  snprintf(sTime, 32, "%d %s %4d %02d:%02d:%02d", date, kMonths[month - 1], year, hour,
           minute, second);
  return 0;
}

// Rows are indexed by unit code. Columns run lower-case singular, lower-case plural, capitalised
// singular, capitalised plural, the order that the form index in AF_GetUnitName assumes.
static const char *const kUnitNames[12][4] = {
    {"unit", "units", "Unit", "Units"},
    {"inch", "inches", "Inch", "Inches"},
    {"millimeter", "millimeters", "Millimeter", "Millimeters"},
    {"user unit", "user units", "User unit", "User units"},
    {"foot", "feet", "Foot", "Feet"},
    {"mile", "miles", "Mile", "Miles"},
    {"meter", "meters", "Meter", "Meters"},
    {"kilometer", "kilometers", "Kilometer", "Kilometers"},
    {"mil", "mils", "Mil", "Mils"},
    {"micron", "microns", "Micron", "Microns"},
    {"centimeter", "centimeters", "Centimeter", "Centimeters"},
    {"microinch", "microinches", "Microinch", "Microinches"},
};

/* Copies the unit's name in the chosen form (at most 12 characters).  A code
 * outside 0..11 leaves sUnitName unchanged.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetUnitName(int capitalised, int singular, int unit_code,
                   char *sUnitName) {
  AF_CHECK(!(!sUnitName));
  // An unknown code still counts as success, so a caller that prints the name must give the buffer
  // a value beforehand, as AF_IGESR_ReportGlobal does.
  if (unit_code < 0 || unit_code > 11) return 0;
  // Capitalised adds 2 and plural adds 1: code 4 with capitalised 1 and singular 0 gives column 3,
  // "Feet".
  const int form = (capitalised ? 2 : 0) + (singular ? 0 : 1);
  strcpy(sUnitName, kUnitNames[unit_code][form]);
  return 0;
}

/* ------------------------------------------------------------------------
 * IGES import journal: the start, global and directory reports.  They hand
 * finished lines to the caller's line writer and print nothing themselves.
 * ------------------------------------------------------------------------ */

static const char *const kIgesVersions[12] = {
    "None", "1.0", "ANSI Y14.26M - 1981", "2.0", "3.0", "ASME/ANSI Y14.26M - 1987", "4.0",
    "ASME Y14.26M - 1989", "5.0", "5.1", "5.2", "Unknown"};

// The last entry, "Unknown", receives every larger value through ClampIndex, so an entry added to
// the table means changing the last index passed there too.
static const char *const kDraftingStandards[9] = {"None", "ISO", "AFNOR", "ANSI", "BSI",
                                                  "CSA",  "DIN", "JIS",   "Unknown"};

// Keeps values read from a file inside a table: with last 11, -3 becomes 0 and 42 becomes 11.
static int ClampIndex(int value, int last) { return value < 0 ? 0 : (value > last ? last : value); }

/* Hands each kept start-section line to the line writer, up to the first
 * empty one.  Returns 0. */
int AF_IGESR_ReportStart(const AF_IGESR_FILE *pIGESRfile, void *context,
                         AF_IGES_LINE_WRITER line_writer) {
  if (!pIGESRfile || !line_writer) return 0;
  // The count is tested before the line is read, so a file with all 32 lines filled ends the loop
  // without reading a 33rd.
  for (int i = 0; i < 32 && pIGESRfile->start_line[i][0]; i++)
    line_writer(context, pIGESRfile->start_line[i]);
  return 0;
}

/* The text of an IGES date, empty when its year is below 1 or it does not
 * format. */
static void DateText(const int date[6], char *text) {
  // Needed for the path that skips AF_FormatTime, where the buffer would otherwise keep an earlier
  // date.
  text[0] = 0;
  if (date[0] >= 1) AF_FormatTime(date[0], date[1], date[2], date[3], date[4], date[5], text);
}

/* A line of the global report; the values are the file's data. */
static void GlobalLine(void *context, AF_IGES_LINE_WRITER line_writer, const char *format, ...)
    AF_PRINTF_LIKE(3, 4);
// Formats into a local buffer and passes that to the writer, which must copy the line if it wants
// to keep it. File strings are passed as arguments and not as the format, so a percent sign in an
// author's name prints as it stands.
static void GlobalLine(void *context, AF_IGES_LINE_WRITER line_writer, const char *format, ...) {
  char line[1400];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 1399 characters and still terminated.
  vsnprintf(line, sizeof line, format, args);
  va_end(args);
  line_writer(context, line);
}

/* Hands the 25 lines of the global report to the line writer.  Returns 0. */
int AF_IGESR_ReportGlobal(const AF_IGESR_FILE *pIGESRfile, void *context,
                          AF_IGES_LINE_WRITER line_writer) {
  if (!pIGESRfile || !line_writer) return 0;
  const AF_IGESR_FILE *f = pIGESRfile;
  void *c = context;
  AF_IGES_LINE_WRITER w = line_writer;
  char date[32];
  GlobalLine(c, w, "%s", "Software that created the model and wrote this IGES file.");
  GlobalLine(c, w, "  Modeler:                %s", f->system_id);
  // One buffer serves both dates; this works because the first line is formatted and handed over
  // before the second DateText call overwrites it.
  DateText(f->model_date, date);
  GlobalLine(c, w, "  Model Last Modified On: %s", date);
  DateText(f->file_date, date);
  GlobalLine(c, w, "  File Created On:        %s", date);
  GlobalLine(c, w, "  IGES Preprocessor:      %s", f->preprocessor_version);
  // A version above 11 prints as "Unknown" and a negative one as "None".
  GlobalLine(c, w, "  IGES Specification:     %s", kIgesVersions[ClampIndex(f->iges_version, 11)]);
  GlobalLine(c, w, "  Parameter delimeter = \"%c\" and record delimeter = \"%c\".",
             f->param_delimiter, f->record_delimiter);
  GlobalLine(c, w, "%s", "Names.");
  GlobalLine(c, w, "  Current File Name:      %s", f->current_file_name);
  GlobalLine(c, w, "  Sender's File Name:     %s", f->sender_file_name);
  GlobalLine(c, w, "  Sender's Model Name:    %s", f->sender_product_id);
  GlobalLine(c, w, "  Receiver's Model Name:  %s", f->receiver_product_id);
  GlobalLine(c, w, "  Author:                 %s", f->author);
  GlobalLine(c, w, "  Author's Organization   %s", f->organization);
  GlobalLine(c, w, "%s", "Numeric precision of computer that created this file.");
  GlobalLine(c, w, "  Integers have %d bits.", f->integer_bits);
  // The file holds one maximum power, which is mirrored for the lower bound: 38 prints as "from
  // -38 to 38".
  GlobalLine(c, w, "  Float Precision:  %d significant figures with exponents from %d to %d.",
             f->float_digits, -f->float_max_power, f->float_max_power);
  GlobalLine(c, w, "  Double Precision: %d significant figures with exponents from %d to %d.",
             f->double_digits, -f->double_max_power, f->double_max_power);
  GlobalLine(c, w, "%s", "Model scale, tolerance and size.");
  // Both start empty because AF_GetUnitName leaves them alone for a unit code outside its table;
  // the lines below then print no unit name.
  char unit[32] = "", units[32] = "";
  AF_GetUnitName(0, 1, f->unit_flag, unit);
  AF_GetUnitName(0, 0, f->unit_flag, units);
  // The sign is ignored when choosing the singular, so a scale of -1 also reads "unit".
  const char *scale_unit = fabs(f->model_scale) == 1.0 ? "unit" : "units";
  GlobalLine(c, w, "  1 real world %s = %g model space %s.", unit, f->model_scale, scale_unit);
  GlobalLine(c, w, "  Minimum discernable distance = %g model space %s.", f->min_resolution,
             scale_unit);
  GlobalLine(c, w, "  Approximate maximum coordinate = %g model space %s.", f->max_coordinate,
             f->max_coordinate == 1.0 ? "unit" : "units");
  GlobalLine(c, w, "%s", "Drafting standard and line weights.");
  GlobalLine(c, w, "  Drafting standard: %s",
             kDraftingStandards[ClampIndex(f->drafting_standard, 8)]);
  // Line widths are given in the file's real-world unit, not in model space: with inches, 1 prints
  // "inch" and 0.02 prints "inches".
  const char *width_unit = f->max_line_width == 1.0 ? unit : units;
  if (f->line_weight_count == 1)
    GlobalLine(c, w, "  There is one line weight and it is %g %s thick.", f->max_line_width,
               width_unit);
  else
    GlobalLine(c, w, "  There are %d line weights.  The heaviest line is %g %s thick.",
               f->line_weight_count, f->max_line_width, width_unit);
  return 0;
}

/* Text of value in a table of count texts whose header comes with -2. */
static const char *TableText(int value, const char *header, const char *const *texts, int count) {
  // -2 is tested first because it would otherwise count as out of range. Other values without an
  // entry give null, which AF_IGESR_FormatField turns into a padded question mark.
  if (value == -2) return header;
  return value >= 0 && value < count ? texts[value] : nullptr;
}

// The texts here and in the tables below are padded with blanks to the width of their header,
// which keeps directory columns aligned. A new entry must have the same length.
const char *AF_IGESR_StatusText(int value) {
  static const char *const t[] = {"On ", "Off"};
  return TableText(value, "Vis", t, 2);
}

const char *AF_IGESR_SubordinateText(int value) {
  static const char *const t[] = {"Independent", "Physically ", "Logically  ", "Phys & Log "};
  return TableText(value, "Subordinate", t, 4);
}

const char *AF_IGESR_EntityUseText(int value) {
  static const char *const t[] = {"Geometry", "Annotate", "Def.    ", "Other   ",
                                  "Log./Pos", "2D Param", "Con. Geo"};
  return TableText(value, "Ent Use ", t, 7);
}

const char *AF_IGESR_HierarchyText(int value) {
  static const char *const t[] = {"Top Down ", "Defer    ", "Use Prop "};
  return TableText(value, "Hierarchy", t, 3);
}

// Null for a colour outside 0 to 8 makes DirectoryCell print the number instead.
const char *AF_IGESR_ColorText(int value) {
  static const char *const t[] = {"None   ", "Black  ", "Red    ", "Green  ", "Blue   ",
                                  "Yellow ", "Magenta", "Cyan   ", "White  "};
  return TableText(value, "Color  ", t, 9);
}

// Searches the list in order. Unlike the other lookups it does not return null: an unlisted type
// such as 999 gives "Not Supp", padded to the 12 characters of the header.
const char *AF_IGESR_EntityTypeText(int value) {
  static const struct {
    int type;
    const char *name;
  } names[] = {
      {0, "Null        "},   {100, "Circular Arc"}, {102, "Compos. Crv "}, {104, "Conic Arc   "},
      {106, "Copious Data"}, {108, "Plane       "}, {110, "Line        "}, {112, "Spline Crv  "},
      {114, "Spline Srf  "}, {116, "Point       "}, {118, "Ruled Srf   "}, {120, "Srf of Rev  "},
      {122, "Tab Cylinder"}, {123, "Direction   "}, {124, "Transform   "}, {126, "B-Spline Crv"},
      {128, "B-Spline Srf"}, {130, "Offset Crv  "}, {140, "Offset Srf  "}, {141, "Boundary    "},
      {142, "Crv on Srf  "}, {143, "Bounded Srf "}, {144, "Trimmed Srf "}, {150, "Block       "},
      {152, "Wedge       "}, {154, "Cylinder    "}, {156, "Cone        "}, {158, "Sphere      "},
      {160, "Torus       "}, {168, "Ellipsoid   "}, {184, "Solid       "}, {186, "B-Rep Solid "},
      {190, "Plane Srf   "}, {192, "Cyl Srf     "}, {194, "Conical Srf "}, {196, "Sphere Srf  "},
      {198, "Toridal Srf "}, {308, "Subfig Def  "}, {314, "Color Def   "}, {402, "Assoc Inst  "},
      {408, "Subfig Inst "}, {502, "B-rep Vert  "}, {504, "B-rep Edge  "}, {508, "B-rep Loop  "},
      {510, "B-rep Face  "}, {514, "B-rep Shell "},
  };
  if (value == -2) return "Entity Name ";
  for (const auto &n : names)
    if (n.type == value) return n.name;
  return "Not Supp    ";
}

/* Writes the text, or "?" padded with blanks to width characters when there
 * is none.  out must hold the longer of the two and a terminator. */
int AF_IGESR_FormatField(char *out, const char *text, int width) {
  AF_CHECK(!(!out));
  if (text) {
    // The text is copied whole; width neither cuts nor pads it.
    strcpy(out, text);
    return 0;
  }
  // The mark is written whatever the width, so width 3 gives "?" and two blanks, and a width of 1
  // or less gives "?" alone.
  out[0] = '?';
  int n = 1;
  for (; n < width; n++) out[n] = ' ';
  out[n] = 0;
  return 0;
}

/* Appends text to s within its capacity, always terminated. */
static void Append(char *s, size_t capacity, size_t *length, const char *text) {
  // One place is kept for the terminator: with capacity 5, copying stops at four characters. The
  // rest is dropped without notice, and *length stays at the end of the text for the next call.
  for (; *text && *length + 1 < capacity; text++) s[(*length)++] = *text;
  s[*length] = 0;
}

/* The cell of code for the entry (or its header without one) into cell,
 * which holds 32 characters; returns 0 when the code names no cell. */
static int DirectoryCell(const AF_IGES_DE *de, char code, char cell[32]) {
  const char *text = nullptr;
  const char *header = nullptr;
  int number = 0;
  const char *number_format = nullptr;
  switch (code) {
    case '%': strcpy(cell, "%"); return 1;
    case 'n': header = "Entity Name "; if (de) text = AF_IGESR_EntityTypeText(de->type); break;
    // The number format's width equals the header's length, here 3. A longer number is not cut and
    // widens its column.
    case 't': header = "Typ"; number_format = "%3d"; if (de) number = de->type; break;
    case 'f': header = "Form"; number_format = "%4d"; if (de) number = de->form; break;
    case 'd': header = "Dir E"; number_format = "%5d"; if (de) number = de->sequence_number; break;
    case 'v': header = "Level"; number_format = "%5d"; if (de) number = de->level; break;
    case 'x': header = "Xfrm"; number_format = "%4d"; if (de) number = de->xform_pointer; break;
    case '_': header = "Subsc"; number_format = "%5d"; if (de) number = de->subscript; break;
    case 'l':
      header = "Label   ";
      if (de) {
        // Pads a short label with blanks and cuts a long one, so the cell is 8 characters wide
        // like its header.
        snprintf(cell, 32, "%-8.8s", de->label);
        return 1;
      }
      break;
    // The status word packs four 4-bit fields, lowest first: visibility, subordinate, use and
    // hierarchy. For 0x0210 the cells are "On", "Physically", "Def." and "Top Down", with their
    // padding.
    case 'b': header = "Vis"; if (de) text = AF_IGESR_StatusText(de->status & 0xF); break;
    case 's': header = "Subordinate"; if (de) text = AF_IGESR_SubordinateText((de->status >> 4) & 0xF); break;
    case 'u': header = "Ent Use "; if (de) text = AF_IGESR_EntityUseText((de->status >> 8) & 0xF); break;
    case 'h': header = "Hierarchy"; if (de) text = AF_IGESR_HierarchyText((de->status >> 12) & 0xF); break;
    case 'c':
      header = "Color  ";
      if (de) {
        text = AF_IGESR_ColorText(de->color);
        if (!text) {
          // A colour without a name is shown as its number, left-aligned in the 7 characters of
          // the header; 12 gives "12" and five blanks.
          snprintf(cell, 32, "%-7d", de->color);
          return 1;
        }
      }
      break;
    default: return 0;
  }
  if (!de) {
    // The header is set here, because the cases that reach this point assign it and the others
    // have already returned.
    strcpy(cell, header);
  } else if (number_format) {
    snprintf(cell, 32, number_format, number);
  } else {
    // The header's length is the width used when text is null, so the question mark fills the
    // column.
    AF_IGESR_FormatField(cell, text, (int)strlen(header));
  }
  return 1;
}

/* Expands sFormat for the entry pDE (or the column headers when it is
 * null) into s, at most s_capacity - 1 characters.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_IGESR_ReportDirectory(const AF_IGES_DE *pDE, const char *sFormat, char *s,
                             size_t s_capacity) {
  AF_CHECK(!(!s));
  AF_CHECK(!(s_capacity < 1));
  // Done once the buffer and its capacity are known to be usable, and before the format check, so
  // a null format leaves an empty string.
  s[0] = 0;
  AF_CHECK(!(!sFormat));
  size_t length = 0;
  // Expands the format from left to right. For type 110 and form 0, "%t %f" gives "110    0", and
  // with a null entry it gives "Typ Form".
  for (const char *p = sFormat; *p; p++) {
    char cell[32];
    // The test of p[1] stops a percent sign at the end of the format from being taken as a code;
    // it is copied as plain text.
    if (*p == '%' && p[1] && DirectoryCell(pDE, p[1], cell)) {
      Append(s, s_capacity, &length, cell);
      // Steps over the code letter; the loop itself steps over the percent sign.
      p++;
    } else {
      // A percent sign before an unknown letter also lands here, and the letter follows on the
      // next turn, so "%q" comes out unchanged.
      const char one[2] = {*p, 0};
      Append(s, s_capacity, &length, one);
    }
  }
  // Text cut off by the capacity is not reported, so 0 does not mean that the whole line fitted.
  return 0;
}
