// token.h: the queue tokenizers, the parsers of typed values (numbers,
// points, polar points, rectangles), option matching and prompt building,
// and the word utilities used on any string.
#ifndef ZT_SHELL_TOKEN_H
#define ZT_SHELL_TOKEN_H

#include <stddef.h>
#include <stdint.h>

// Takes the next token off g_CommandQueue into out (cut to size - 1
// characters, always terminated).  The whole token leaves the queue even
// when it is cut.  Only separators left: out is empty and so is the queue.
void NextCommandToken(char *out, size_t size);
// As NextCommandToken, but a token that begins with a double quote runs to
// the next double quote and may hold separators; the quotes are dropped.
// Without a closing quote the rest of the queue is taken.  Only separators
// left: out is empty and the queue is left as it is.
void NextQuotedToken(char *out, size_t size);

// Typed values: each returns 1 and writes its outputs, or returns 0 with
// the outputs unchanged when the text is null or does not read.
// A decimal number after leading separators ("%lf"); trailing characters
// are ignored.  A number that is not finite (inf, nan, 1e309) does not read.
int32_t ParseDouble(const char *text, double *value);
// 1 when the text starts with a number that is not finite (what ParseDouble
// refuses although it looks like a number), else 0.
int32_t TextIsNonFiniteNumber(const char *text);
// A decimal integer as "%d" reads it.
int32_t ParseInteger(const char *text, int32_t *value);
// A hexadecimal integer as "%x" reads it.
int32_t ParseHex(const char *text, int32_t *value);
// "<" then a number, after leading separators.
int32_t ParseAngleConstraint(const char *text, double *value);
// Exactly two commas and three non-empty numbers.
int32_t ParsePointXYZ(const char *text, double *x, double *y, double *z);
// Exactly one comma, fewer than 100 characters, two non-empty numbers.
int32_t ParsePointXY(const char *text, double *x, double *y);
// Exactly one "<", fewer than 100 characters: angle gets the number after
// it, distance the number before it.
int32_t ParsePolarPoint(const char *text, double *angle, double *distance);
// Exactly three commas, fewer than 100 characters, four non-empty integers.
int32_t ParseIntRect(const char *text, int32_t *left, int32_t *top, int32_t *right,
                     int32_t *bottom);

// The index of the option the typed word names (0 for the first word of
// the blank- or comma-separated list): an exact match ignoring case wins,
// else the one word beginning with it.  -1 when several begin with it
// (after printing "Ambiguous input - please uniquely identify an
// option.\n"), and -1 silently when none does or an argument is null.
int32_t MatchOption(const char *word, const char *options);
// A new heap string: the prompt (empty when null), " (" + options + ")"
// when the list is not empty, then ": ".  Null when memory fails; the
// caller frees it.
char *BuildOptionPrompt(const char *prompt, const char *options);

// Word utilities; words are maximal runs of non-separators, counted from 0.
// 1 for blank, tab, line feed, vertical tab, form feed and carriage return.
int32_t IsTokenSeparator(int c);
// The first non-separator of s.
const char *SkipSpaces(const char *s);
// Number of words of s (0 for null).
int32_t CountWords(const char *s);
// Word n of s, or null when s has fewer words.
const char *FindNthWord(const char *s, int32_t n);
// Copies word n (cut to size - 1).  Returns 1; 0 (out empty) when there is
// no word n.
int32_t CopyNthWord(char *out, size_t size, const char *s, int32_t n);
// 0 when a equals word n of s ignoring case (a missing word is ""),
// non-zero otherwise.
int32_t TokenEquals(const char *a, const char *s, int32_t n);
// Copies the first word (empty when none), cut to size - 1.
void CopyFirstWord(char *out, size_t size, const char *s);
// Cuts s at its first line feed.
void TruncateAtNewline(char *s);
// Numbers of "," and of "<" in s.
int32_t CountCommas(const char *s);
int32_t CountLessThan(const char *s);
// Case-insensitive comparison of the letters A to Z only: 0 when equal.
int32_t CompareNoCase(const char *a, const char *b);
// The same over at most n characters.
int32_t CompareNoCaseN(const char *a, const char *b, size_t n);

#endif
