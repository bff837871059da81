// token.cpp: taking tokens off the command queue, reading typed values from
// tokens, option matching and prompt building, and the word utilities.
// The queue's buffers and their swap belong to command.cpp.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "shell/command.h"
#include "shell/console.h"
#include "shell/shell_const.h"
#include "shell/token.h"

int32_t IsTokenSeparator(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char *SkipSpaces(const char *s) {
  if (!s) return s;
  while (*s && IsTokenSeparator((unsigned char)*s)) ++s;
  return s;
}

static int LowerAZ(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Only A to Z are folded, whatever the locale, and bytes compare as unsigned so that those above
// 127 sort last. The terminator ends the comparison early, which lets CompareNoCase pass SIZE_MAX.
int32_t CompareNoCaseN(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int ca = LowerAZ((unsigned char)a[i]), cb = LowerAZ((unsigned char)b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
  }
  return 0;
}

int32_t CompareNoCase(const char *a, const char *b) { return CompareNoCaseN(a, b, SIZE_MAX); }

// Copies n bytes of src into out (size bytes), cut to size - 1, terminated.
static void CopyCut(char *out, size_t size, const char *src, size_t n) {
  if (!out || size == 0) return;
  const size_t c = n < size - 1 ? n : size - 1;
  memcpy(out, src, c);
  out[c] = 0;
}

void NextCommandToken(char *out, size_t size) {
  if (out && size) out[0] = 0;
  if (!g_CommandQueue) return;
  const char *q = g_CommandQueue;
  size_t start = 0;
  while (q[start] && IsTokenSeparator((unsigned char)q[start])) ++start;
  size_t end = start;
  while (q[end] && !IsTokenSeparator((unsigned char)q[end])) ++end;
  CopyCut(out, size, q + start, end - start);
  DropCommandQueueHead(end);
}

void NextQuotedToken(char *out, size_t size) {
  if (out && size) out[0] = 0;
  if (!g_CommandQueue) return;
  const char *q = g_CommandQueue;
  size_t start = 0;
  while (q[start] && IsTokenSeparator((unsigned char)q[start])) ++start;
  if (!q[start]) return;  // only separators: the queue stays as it is
  if (q[start] != '"') {
    NextCommandToken(out, size);
    return;
  }
  const char *close = strchr(q + start + 1, '"');
  if (!close) {
    // Without a closing quote the whole rest of the queue is the token.
    const size_t len = strlen(q);
    CopyCut(out, size, q + start + 1, len - start - 1);
    DropCommandQueueHead(len);
    return;
  }
  // For "my file" in quotes at the start, end is 8: 7 characters are copied from index 1, and 9
  // are dropped so that the closing quote goes too.
  const size_t end = (size_t)(close - q);
  CopyCut(out, size, q + start + 1, end - start - 1);
  DropCommandQueueHead(end + 1);
}

// Reads a leading number and ignores what follows it, so "12abc" gives 12. Infinities, NaNs and
// values that overflow to infinity are refused.
int32_t ParseDouble(const char *text, double *value) {
  if (!text || !value) return 0;
  // strtod reads what "%lf" reads, and takes back a partial exponent or hex
  // prefix ("1e", "0x") where a scan may fail.
  const char *s = SkipSpaces(text);
  char *end;
  const double v = strtod(s, &end);
  if (end == s || !isfinite(v)) return 0;
  *value = v;
  return 1;
}

// Tells a number that ParseDouble refused for its size or kind, such as "1e999", from text that is
// no number at all.
int32_t TextIsNonFiniteNumber(const char *text) {
  if (!text) return 0;
  const char *s = SkipSpaces(text);
  char *end;
  const double v = strtod(s, &end);
  return end != s && !isfinite(v);
}

// strtol within the 32-bit range; 1 when digits were read.
static int32_t ReadLong(const char *text, int base, long lo, long hi, long *out) {
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  char *end;
  const long v = strtol(text, &end, base);
  if (end == text || errno == ERANGE || v < lo || v > hi) return 0;
  *out = v;
  return 1;
}

int32_t ParseInteger(const char *text, int32_t *value) {
  if (!text || !value) return 0;
  long v;
  if (!ReadLong(text, 10, INT32_MIN, INT32_MAX, &v)) return 0;
  *value = (int32_t)v;
  return 1;
}

int32_t ParseHex(const char *text, int32_t *value) {
  if (!text || !value) return 0;
  const char *s = SkipSpaces(text);
  // strtol would accept a sign, so it is refused here, after the spaces that could hide it.
  if (*s == '-' || *s == '+') return 0;
  long v;
  // Where long has 64 bits, the range covers all 32-bit patterns, and the casts keep the bits:
  // "FFFFFFFF" is stored as -1.
  if (!ReadLong(s, 16, 0, (long)UINT32_MAX, &v)) return 0;
  *value = (int32_t)(uint32_t)v;
  return 1;
}

int32_t ParseAngleConstraint(const char *text, double *value) {
  if (!text || !value) return 0;
  const char *s = SkipSpaces(text);
  if (*s != '<') return 0;
  return ParseDouble(s + 1, value);
}

static int32_t CountChar(const char *s, char c) {
  int32_t n = 0;
  if (s)
    for (; *s; ++s) n += *s == c;
  return n;
}

int32_t CountCommas(const char *s) { return CountChar(s, ','); }
int32_t CountLessThan(const char *s) { return CountChar(s, '<'); }

// Splits text at each `sep` into parts (at most 4) and reads each with
// ParseDouble into v.  Each part is read in place: a number stops at the
// separator, and an empty part reads as nothing.
static int32_t ParseDoubleParts(const char *text, char sep, int32_t parts, double *v) {
  const char *p = text;
  for (int32_t i = 0; i < parts; ++i) {
    if (*p == sep || *p == 0) return 0;  // empty part
    if (!ParseDouble(p, &v[i])) return 0;
    const char *next = strchr(p, sep);
    if (i < parts - 1) {
      if (!next) return 0;
      p = next + 1;
    }
  }
  return 1;
}

int32_t ParsePointXYZ(const char *text, double *x, double *y, double *z) {
  // The exact comma count refuses "1,2,3,4", whose fourth part would otherwise be ignored.
  if (!text || CountCommas(text) != 2) return 0;
  double v[3];
  if (!ParseDoubleParts(text, ',', 3, v)) return 0;
  *x = v[0];
  *y = v[1];
  *z = v[2];
  return 1;
}

int32_t ParsePointXY(const char *text, double *x, double *y) {
  if (!text || strlen(text) >= SHORT_PARSE_LIMIT || CountCommas(text) != 1) return 0;
  double v[2];
  if (!ParseDoubleParts(text, ',', 2, v)) return 0;
  *x = v[0];
  *y = v[1];
  return 1;
}

// The text puts the distance first, though the parameters put the angle first: "5<45" gives
// distance 5 and angle 45.
int32_t ParsePolarPoint(const char *text, double *angle, double *distance) {
  if (!text || strlen(text) >= SHORT_PARSE_LIMIT || CountLessThan(text) != 1) return 0;
  double v[2];
  if (!ParseDoubleParts(text, '<', 2, v)) return 0;
  *angle = v[1];
  *distance = v[0];
  return 1;
}

int32_t ParseIntRect(const char *text, int32_t *left, int32_t *top, int32_t *right,
                     int32_t *bottom) {
  if (!text || strlen(text) >= SHORT_PARSE_LIMIT || CountCommas(text) != 3) return 0;
  int32_t v[4];
  const char *p = text;
  for (int i = 0; i < 4; ++i) {
    if (*p == ',' || *p == 0 || !ParseInteger(p, &v[i])) return 0;
    // strchr cannot fail here: three commas were counted and at most two have been passed.
    if (i < 3) p = strchr(p, ',') + 1;
  }
  *left = v[0];
  *top = v[1];
  *right = v[2];
  *bottom = v[3];
  return 1;
}

// Option words are separated by blanks and/or commas.
static int IsOptionSeparator(int c) { return c == ',' || IsTokenSeparator(c); }

// The next option word at or after *p: its start and length; 0 at the end.
static int NextOption(const char **p, const char **start, size_t *len) {
  const char *s = *p;
  while (*s && IsOptionSeparator((unsigned char)*s)) ++s;
  if (!*s) return 0;
  const char *e = s;
  while (*e && !IsOptionSeparator((unsigned char)*e)) ++e;
  *start = s;
  *len = (size_t)(e - s);
  *p = e;
  return 1;
}

// Returns the zero-based index of the option, or -1. An exact match wins even after earlier prefix
// matches: "line" against "Lines Line" gives 1. A prefix counts only if it fits a single option;
// otherwise a message is printed. An empty word is a prefix of each option, so it matches only a
// list of one.
int32_t MatchOption(const char *word, const char *options) {
  if (!word || !options) return -1;
  const size_t wl = strlen(word);
  const char *p = options, *s;
  size_t len;
  int32_t index = 0, prefixCount = 0, prefixIndex = -1;
  while (NextOption(&p, &s, &len)) {
    if (len == wl && CompareNoCaseN(s, word, wl) == 0) return index;
    if (len >= wl && CompareNoCaseN(s, word, wl) == 0) {
      if (prefixCount++ == 0) prefixIndex = index;
    }
    ++index;
  }
  if (prefixCount > 1) {
    ConsolePrint("Ambiguous input - please uniquely identify an option.\n");
    return -1;
  }
  return prefixCount == 1 ? prefixIndex : -1;
}

char *BuildOptionPrompt(const char *prompt, const char *options) {
  if (!prompt) prompt = "";
  const int hasOptions = options && *options;
  // The first 3 are for " (" and ")", the last 3 for ": " and the terminator: "Pick" with "A B"
  // needs 4 + 3 + 3 + 3 = 13 bytes. The caller frees the result.
  const size_t n = strlen(prompt) + (hasOptions ? strlen(options) + 3 : 0) + 3;
  char *out = (char *)malloc(n);
  if (!out) return NULL;
  if (hasOptions) snprintf(out, n, "%s (%s): ", prompt, options);
  else snprintf(out, n, "%s: ", prompt);
  return out;
}

// Each step searches again from the start of s, so the cost grows with the square of the word
// count.
int32_t CountWords(const char *s) {
  int32_t n = 0;
  while (s && FindNthWord(s, n)) ++n;
  return n;
}

// Counts words from zero and returns a pointer into s, so the word found runs on to the end of the
// text; WordLength gives its extent.
const char *FindNthWord(const char *s, int32_t n) {
  if (!s || n < 0) return NULL;
  s = SkipSpaces(s);
  for (int32_t i = 0; *s; ++i) {
    if (i == n) return s;
    while (*s && !IsTokenSeparator((unsigned char)*s)) ++s;
    s = SkipSpaces(s);
  }
  return NULL;
}

static size_t WordLength(const char *w) {
  size_t n = 0;
  while (w[n] && !IsTokenSeparator((unsigned char)w[n])) ++n;
  return n;
}

int32_t CopyNthWord(char *out, size_t size, const char *s, int32_t n) {
  const char *w = FindNthWord(s, n);
  if (!w) {
    CopyCut(out, size, "", 0);
    return 0;
  }
  CopyCut(out, size, w, WordLength(w));
  return 1;
}

// Returns 0 when the words are equal, ignoring case, and 1 when they differ, as strcmp callers
// expect. A missing word equals an empty or null a.
int32_t TokenEquals(const char *a, const char *s, int32_t n) {
  const char *w = FindNthWord(s, n);
  const size_t wl = w ? WordLength(w) : 0;
  if (!a) a = "";
  if (strlen(a) != wl) return 1;
  return wl == 0 ? 0 : CompareNoCaseN(a, w, wl) != 0;
}

void CopyFirstWord(char *out, size_t size, const char *s) { CopyNthWord(out, size, s, 0); }

// Cuts s in place at the first newline; a carriage return before it stays.
void TruncateAtNewline(char *s) {
  if (!s) return;
  char *nl = strchr(s, '\n');
  if (nl) *nl = 0;
}
