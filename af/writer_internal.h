/* writer_internal.h: the steps of the IGES, STL and SLC writers that the
 * tests reach: record lines and sections, number and date texts, raw byte
 * writes and the patched fields.  Not installed; the public face is
 * af/af.h. */
#ifndef AF_WRITER_INTERNAL_H
#define AF_WRITER_INTERNAL_H

#include "af_check.h"

/* ------------------------------------------------------------------------
 * IGESW.cpp
 * ------------------------------------------------------------------------ */

/* 1 for non-rational cvs or when every weight equals the first exactly. */
int AF_IGESW_IsPolynomial(int dim, int is_rat, int cv_count, const double *cv);
/* Flushes the current section and starts another.  Returns 0, -1 for a
 * letter other than S, G, D, P, T, or the flush failure. */
int AF_IGESW_BeginSection(char letter, AF_IGESW_FILE *pIGESfile);
/* Writes the pending record of the current section when it holds at least
 * one character.  Returns 0, -1 when the section already has 10^7 records
 * (the line is dropped), or AF_UNABLE_TO_WRITE. */
int AF_IGESW_FlushLine(AF_IGESW_FILE *pIGESfile);
/* Gives a real text a decimal point: ".0" before its exponent letter, or
 * at its end.  text needs room for two more characters.  Returns 0. */
int AF_IGES_FixRealText(char *text);
/* Writes the 13 characters "YYMMDD.HHNNSS" into text (room for 14),
 * replacing out-of-range parts; returns how many parts it replaced. */
int AF_IGES_FormatDate(int year, int month, int day, int hour, int minute, int second,
                       char *text);

/* ------------------------------------------------------------------------
 * mesh_stl.cpp
 * ------------------------------------------------------------------------ */

/* Writes 4 bytes, least significant first.  Returns 0, or
 * AF_UNABLE_TO_WRITE on a short write. */
int AF_STLW_WriteInt32(uint32_t value, FILE *pFile);
/* Writes count doubles as IEEE single floats (nearest), least significant
 * byte first.  Returns 0 (also for count < 1), or AF_UNABLE_TO_WRITE at the
 * first short write. */
int AF_STLW_WriteFloats(const double *values, int count, FILE *pFile);

/* mesh_stl_normal.cpp: the float bits of the normal AF_NormalTo3Points
 * gives (zero where it fails) for each of count <= AF_STL_BATCH facets
 * whose corners are stored coordinate-major (P0 x y z, P1, P2); bits[d][l]
 * is component d of facet l's normal.  Lanes from count on are worked as
 * well, so they must hold numbers (earlier or zeroed corners). */
void AF_STLW_FacetNormalBits(int count, const double corners[9][AF_STL_BATCH],
                             uint32_t bits[3][AF_STL_BATCH]);
/* The same through the vector lanes of the given width: 2 (SSE2 or
 * portable), 4 (AVX2) or 8 (AVX-512), all giving the same bits.  Any other
 * width, or one the processor cannot run, takes the widest it can.
 * Returns the width used; for count <= 0 nothing is read or written. */
int AF_STLW_FacetNormalBitsWidth(int width, int count, const double corners[9][AF_STL_BATCH],
                                 uint32_t bits[3][AF_STL_BATCH]);

/* ------------------------------------------------------------------------
 * SLCIO.cpp
 * ------------------------------------------------------------------------ */

/* Appends x and y of a tessellation point.  Returns 0, AF_OUT_OF_MEMORY or
 * AF_ILLEGAL_INPUT. */
int AF_SLC_AddPoint(void *pInfo, double t, const double *point);
/* The tessellation's end callback: always 0. */
int AF_SLC_NoCancel(void *pInfo);
/* Writes count bytes.  Returns 0, AF_ILLEGAL_INPUT for a missing argument,
 * or AF_UNABLE_TO_WRITE (reported) for a short write. */
int AF_SLC_WriteByte(int count, const unsigned char *bytes, AF_SLC_INFO *pInfo);
/* Writes a non-empty string without its terminator; as AF_SLC_WriteByte. */
int AF_SLC_WriteString(const char *s, AF_SLC_INFO *pInfo);
/* Writes CR LF; as AF_SLC_WriteByte. */
int AF_SLC_WriteNewline(AF_SLC_INFO *pInfo);
/* Notes the current position in *old (when given) and seeks to offset from
 * the start.  Returns 0; AF_ILLEGAL_INPUT for offset <= 0 or no file;
 * AF_UNABLE_TO_SEEK. */
int AF_SLC_Seek(AF_SLC_INFO *pInfo, long offset, long *old);
/* Writes the "-EXTENTS" line; the first call notes where it stands, later
 * calls rewrite it there and come back.  Minima are rounded down and maxima
 * up to hundredths, so the rewritten line has the same length.  Returns 0,
 * a write failure or AF_UNABLE_TO_SEEK. */
int AF_SLC_WriteExtents(AF_SLC_INFO *pInfo);

#endif /* AF_WRITER_INTERNAL_H */
