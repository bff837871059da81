/* igesr_internal.h: what the IGES reader's source files share: the
 * tokenizer of the parameter data, the journal messages, the directory
 * helpers, the entity allocation and the per-topic entity readers.  Every
 * report of the reader names IGESR.cpp, whichever file holds the code.
 * Not installed; the public face is af/af.h. */
#ifndef AF_IGESR_INTERNAL_H
#define AF_IGESR_INTERNAL_H

#include "af_check.h"

/* The source file every report of the reader names: IGESR.cpp's path as
 * the compiler gives it.  The reader's files define AF_REPORT_FILE as this
 * before their first include, so that their checks quote it too. */
extern const char AF_IGESR_SOURCE[];

/* Largest order read from a spline entity. */
#define AF_IGESR_MAX_ORDER 64

/* Context of AF_IGESR_CompareEntities: the directory and the key list. */
typedef struct AF_IGESR_SORT_CONTEXT {
  const AF_IGES_DE *DE_table;
  const int *keys;
} AF_IGESR_SORT_CONTEXT;

/* ------------------------------------------------------------------------
 * IGESR.cpp: records, tokenizer, journal, start and global sections
 * ------------------------------------------------------------------------ */

/* Finds the length of every record (80 columns and 1 to 4 line-end bytes)
 * from the first 420 bytes at the current position, which is kept.
 * Returns 0; AF_ILLEGAL_INPUT; AF_UNABLE_TO_READ for a shorter file;
 * AF_UNABLE_TO_SEEK; AF_NOT_ASCII_FILE for control bytes other than line
 * ends; AF_UNEXPECTED_VALUE when no length fits the records. */
int AF_IGESR_GetRecordLength(FILE *pFile, int *record_length);
/* The integer of one fixed-width directory field: the decimal integer its
 * text begins with (blanks and a sign allowed) when its last column holds a
 * digit, else 0 (also for a null line or a bad offset or width). */
int AF_IGESR_ParseField(const char *line, int offset, int width);

/* Reads the next record into line.  Returns 0, AF_UNABLE_TO_READ for a
 * short read, or AF_UNEXPECTED_VALUE for a section change out of order or a
 * malformed directory pointer on a P record. */
int AF_IGESR_ReadLine(AF_IGESR_FILE *pIGESRfile);
/* Skips blanks, reading further records when the data columns are used
 * up.  Returns 0 or the failure of reading a record. */
int AF_IGESR_SkipBlanks(AF_IGESR_FILE *pIGESRfile);
/* Steps over the given character.  Returns 0, AF_UNEXPECTED_VALUE when
 * another character stands there, or a read failure. */
int AF_IGESR_ExpectChar(AF_IGESR_FILE *pIGESRfile, char character);
/* AF_IGESR_ExpectChar with the parameter delimiter. */
int AF_IGESR_SkipParamDelimiter(AF_IGESR_FILE *pIGESRfile);
/* 1 when the character at the column is the given one, else 0 (also when
 * no further record can be read). */
int AF_IGESR_IsNextChar(AF_IGESR_FILE *pIGESRfile, char character);
/* AF_IGESR_IsNextChar with the record delimiter. */
int AF_IGESR_AtRecordDelimiter(AF_IGESR_FILE *pIGESRfile);
/* Reads one integer (it and the character after it lie in one record;
 * out may be null).  Returns 0 when a number was read or the field was
 * empty (default allowed), 1 at the record delimiter (default allowed
 * only), AF_UNEXPECTED_VALUE for a malformed or overlong number or an
 * empty field without default, or a read failure. */
int AF_IGESR_ReadInt(AF_IGESR_FILE *pIGESRfile, int default_allowed, int *out);
/* Reads one real ("D" exponents allowed; an overflow is refused).  Same
 * results as AF_IGESR_ReadInt. */
int AF_IGESR_ReadReal(AF_IGESR_FILE *pIGESRfile, int default_allowed, double *out);
/* Reads count integers separated by the parameter delimiter (none consumed
 * after the last); out may be null.  Returns as AF_IGESR_ReadInt, the
 * first result that is not 0 ending the call (1 also when a list with
 * defaults ends early), or AF_ILLEGAL_INPUT for count < 0. */
int AF_IGESR_ReadInts(AF_IGESR_FILE *pIGESRfile, int default_allowed, int count, int *out);
/* Reads dim reals separated by the parameter delimiter.  As
 * AF_IGESR_ReadInts (AF_ILLEGAL_INPUT for dim < 0). */
int AF_IGESR_ReadReals(AF_IGESR_FILE *pIGESRfile, int default_allowed, int dim, double *out);
/* The n of an "nH" string.  Returns 0 (n = 0 for an empty field, its
 * delimiter not consumed), 1 at the record delimiter, AF_UNEXPECTED_VALUE
 * for a malformed length or one longer than the rest of the file, or a
 * read failure. */
int AF_IGESR_ReadHollerithLength(AF_IGESR_FILE *pIGESRfile, int *n);
/* Reads the next n characters of a string, across records, into buffer
 * (may be null; no terminator added).  Returns 0, AF_ILLEGAL_INPUT for
 * n < 0 (no report), AF_UNEXPECTED_VALUE for a character outside 32..126,
 * or a read failure. */
int AF_IGESR_ReadChars(AF_IGESR_FILE *pIGESRfile, int n, char *buffer);
/* Reads a whole string field and the delimiter after it, keeping at most
 * size - 1 characters.  Returns 0, 1 when the record delimiter stands in
 * place of the field or after it, or a failure. */
int AF_IGESR_ReadHollerithField(AF_IGESR_FILE *pIGESRfile, int size, char *buffer);
/* Reads a "13HYYMMDD.HHNNSS" date or the "15HYYYYMMDD.HHNNSS" form; every
 * output may be null.  Returns 0 (outputs untouched for an empty field), 1
 * at the record delimiter (default allowed), AF_UNEXPECTED_VALUE for any
 * other form or an out-of-range part, or a read failure. */
int AF_IGESR_ReadDateField(AF_IGESR_FILE *pIGESRfile, int default_allowed, int *year,
                           int *month, int *day, int *hour, int *minute, int *second);
/* Characters the file can still supply to a string from the column on. */
long long AF_IGESR_RemainingCharacters(AF_IGESR_FILE *pIGESRfile);

/* Journal messages; the format is always the library's own text. */
#if defined(__GNUC__)
#define AF_PRINTF_LIKE(f, a) __attribute__((format(printf, f, a)))
#else
#define AF_PRINTF_LIKE(f, a)
#endif
/* Writes "WARNING line %d  column %d: " and the message as one journal
 * line; nothing without a journal.  The level is not used. */
void AF_IGESR_Warning(AF_IGESR_FILE *pIGESRfile, int level, const char *format, ...)
    AF_PRINTF_LIKE(3, 4);
/* As AF_IGESR_Warning with "ERROR". */
void AF_IGESR_ErrorMessage(AF_IGESR_FILE *pIGESRfile, int level, const char *format, ...)
    AF_PRINTF_LIKE(3, 4);

/* ------------------------------------------------------------------------
 * IGESR_DIR.cpp: the directory section, lookup, order and freeing
 * ------------------------------------------------------------------------ */

/* Reads the directory entries that follow the global section into the
 * table and notes where the P section starts.  Returns 0;
 * AF_UNEXPECTED_VALUE for a malformed pair of records or no P section after
 * them; AF_UNABLE_TO_READ; AF_UNABLE_TO_SEEK; AF_OUT_OF_MEMORY; or the
 * code of a stop request from AF_CheckCancel. */
int AF_IGESR_ReadDirectory(AF_IGESR_FILE *pIGESRfile);
/* Nonzero when the pointer names no entry (below 1, even, or too large). */
int AF_IGESR_BadDEPointer(const AF_IGESR_FILE *pIGESRfile, int pointer);
/* -1 when entry i sorts before entry j under the key list of the context
 * (an AF_IGESR_SORT_CONTEXT), 1 when after, 0 when every listed key is
 * equal; unknown key codes are skipped. */
int AF_IGESR_CompareEntities(void *context, int i, int j);
/* Frees the entry's entity record, if any.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESR_FreeEntityData(AF_IGES_DE *pDE);

/* ------------------------------------------------------------------------
 * IGESR_ENT.cpp: entity records, curves, spline knots and the dispatch
 * ------------------------------------------------------------------------ */

/* One zero-filled block for a record of record_size bytes and, when extra
 * is at least 1 and extra_out is given, an extra area behind it (8-byte
 * aligned) whose address goes to *extra_out.  The placement starts as the
 * identity and the block hangs on the entry.  Null (reported) when out of
 * memory. */
void *AF_IGESR_MallocEntity(AF_IGES_DE *pDE, size_t record_size, size_t extra, void **extra_out);
/* The record T of an entity, allocated by AF_IGESR_MallocEntity with
 * extra_bytes behind it. */
template <typename T>
T *AF_IGESR_NewEntity(AF_IGES_DE *pDE, size_t extra_bytes = 0, void **extra = nullptr) {
  return static_cast<T *>(AF_IGESR_MallocEntity(pDE, sizeof(T), extra_bytes, extra));
}
/* Frees the record of a reader that failed after allocating it and
 * returns rc. */
int AF_IGESR_Drop(AF_IGES_DE *pDE, int rc);
/* The result of reading fields that the entity requires: a list that the
 * record delimiter cut short (a positive result) is a format breach. */
static inline int AF_IGESR_Required(int rc) { return rc > 0 ? AF_UNEXPECTED_VALUE : rc; }
/* Whether count items of per_item values each can still stand in the
 * parameter data (every value takes at least its delimiter).  Guards every
 * allocation sized by the file. */
int AF_IGESR_CountFits(AF_IGESR_FILE *pIGESRfile, long long count, long long per_item);
/* Reads the leading item count of a list entity: at least 1, and no more
 * items of per_item fields than the rest of the input can hold.  Returns 0,
 * a read code, or AF_UNEXPECTED_VALUE. */
int AF_IGESR_ReadListCount(AF_IGESR_FILE *pIGESRfile, int per_item, int *n);
/* The parameter delimiter, then count reals or one integer.  Results of
 * the delimiter step or of AF_IGESR_ReadReals / AF_IGESR_ReadInt. */
int AF_IGESR_NextReals(AF_IGESR_FILE *pIGESRfile, int default_allowed, int count, double *out);
int AF_IGESR_NextInt(AF_IGESR_FILE *pIGESRfile, int default_allowed, int *out);
/* Whether order and count from the file make a usable spline direction. */
static inline int AF_IGESR_SaneSpline(int order, int cv_count) {
  return order >= 2 && order <= AF_IGESR_MAX_ORDER && cv_count >= order;
}

/* Knot-vector routines of the spline entities (library knot convention). */
/* Brings stray end knots into the domain and makes the vector
 * non-decreasing.  Returns 0, or AF_UNEXPECTED_VALUE for an empty domain. */
int AF_IGESR_ClampKnotDomain(int order, int cv_count, double *knot);
/* 0 for a sound vector, else the first defect: -2 cv_count < order; -3 an
 * empty first span; -4 an empty last span; -5 an empty domain; -6 a knot
 * below its predecessor; -7 an inner knot of multiplicity order or more. */
int AF_IGESR_CheckKnotVector(int order, int cv_count, const double *knot);
/* Removes empty end spans and full-multiplicity inner knots, then cuts the
 * spline to [t0, t1] clamped into its domain (a range end within
 * AF_SPAN_TOLERANCE of the domain's length from a knot is moved onto that
 * knot, so no sliver span is made), in place (the starts of
 * *knot and *cv move, *cv_count drops).  Returns 0, the defect code of
 * AF_IGESR_CheckKnotVector that remains, or AF_TrimNurb's failure. */
int AF_IGESR_TrimToParamRange(double t0, double t1, int point_size, int order, int *cv_count,
                              double **knot, double **cv);
/* segment_count + 1 breakpoints (empty: the previous one plus 1, the first
 * 0), each written order - 1 times, then the domain clamped.  Returns 0, a
 * read failure (AF_UNEXPECTED_VALUE for a list cut short) or
 * AF_IGESR_ClampKnotDomain's result. */
int AF_IGESR_ReadBreakpoints(AF_IGESR_FILE *pIGESRfile, int order, int segment_count,
                             double *knot);
/* The IGES knot vector: its first and last values are dropped and the
 * order + cv_count - 2 inner ones kept; then the domain is clamped.
 * Returns 0, a read failure or AF_IGESR_ClampKnotDomain's result. */
int AF_IGESR_ReadKnotsAndWeights(AF_IGESR_FILE *pIGESRfile, int order, int cv_count,
                                 double *knot);

/* Reads the parameters of one entity (after its type and delimiter) into a
 * record hung on the entry; the results are AF_IGESR_GetEntity's. */
typedef int (*AF_IGESR_ENTITY_READER)(AF_IGESR_FILE *pIGESRfile, AF_IGES_DE *pDE);

/* ------------------------------------------------------------------------
 * IGESR_SRF.cpp: surface entities
 * ------------------------------------------------------------------------ */

/* The reader of a surface entity type (108, 114, 118 to 122, 128, 140 to
 * 144, 190 to 198), else null. */
AF_IGESR_ENTITY_READER AF_IGESR_SurfaceReader(int type);
/* Sets the item's count and gives it room for count parameter-space curve
 * pointers: inside the item up to 16, else a separate block.  Returns 0 or
 * AF_OUT_OF_MEMORY (reported). */
int AF_IGESR_ItemCurves(AF_IGES_BOUNDARY_ITEM *item, int count);
/* The bounded-surface record (143, 144, 510) with room for count boundary
 * pointers; null when the count cannot stand in the file or out of
 * memory. */
AF_IGES_BOUNDED_SURFACE *AF_IGESR_MallocBoundedSurface(AF_IGESR_FILE *pIGESRfile, AF_IGES_DE *pDE,
                                                       int count);
/* Reads count directory pointers, each after a parameter delimiter.
 * Returns 0, AF_UNEXPECTED_VALUE for a bad pointer or a list cut short, or
 * a read failure. */
int AF_IGESR_ReadPointers(AF_IGESR_FILE *pIGESRfile, int count, int *list);

/* ------------------------------------------------------------------------
 * IGESR_SOL.cpp: solids, structure and B-rep entities
 * ------------------------------------------------------------------------ */

/* The reader of a solid, structure or B-rep entity type (150 to 186, 308,
 * 314, 402, 408, 502 to 514), else null. */
AF_IGESR_ENTITY_READER AF_IGESR_SolidReader(int type);
/* 0 when the entry may be a B-rep edge's or a loop's curve (100, 102,
 * 104, 110, 112, 126, 130, 106 forms 11, 12, 63); AF_UNEXPECTED_VALUE for
 * any other entry or a null one. */
int AF_IGESR_IsEdgeCurveType(const AF_IGES_DE *pDE);
/* 0 when the entry may be a face's surface (114, 120, 122, 128, 140, 190
 * to 198, 118 form 1); AF_UNEXPECTED_VALUE otherwise or for a null one. */
int AF_IGESR_IsFaceSurfaceType(const AF_IGES_DE *pDE);
/* Fills a frustum with its height and radii and the placement that turns
 * z into the unit axis at the location.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESR_GetDirectionXform(double height, double base_radius, double top_radius,
                               const double *location, const double *axis,
                               AF_FRUSTRUM *pFrustrum);

/* ------------------------------------------------------------------------
 * AFI.cpp: the cells of the directory report
 * ------------------------------------------------------------------------ */

/* Cell texts of the directory report; -2 gives the header, a value without
 * a text gives null (entity types give "Not Supp    "). */
const char *AF_IGESR_StatusText(int value);
const char *AF_IGESR_SubordinateText(int value);
const char *AF_IGESR_EntityUseText(int value);
const char *AF_IGESR_HierarchyText(int value);
const char *AF_IGESR_ColorText(int value);
const char *AF_IGESR_EntityTypeText(int value);
/* Writes the text, or "?" padded with blanks to width characters when
 * there is none; out must hold the longer and a terminator.  Returns 0, or
 * AF_ILLEGAL_INPUT for a null out. */
int AF_IGESR_FormatField(char *out, const char *text, int width);

#endif /* AF_IGESR_INTERNAL_H */
