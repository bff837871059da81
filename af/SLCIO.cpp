/* SLCIO.cpp: the SLC slice-contour writer: a text header, a binary sampling
 * table and layers of closed 2D contours at rising heights.  Counts and
 * extents known only later are written as zeros first and patched in
 * place, so the file must allow seeking back. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "writer_internal.h"

/* Points the tessellation buffer grows by. */
static const int kPointGrowth = 625;
/* Bytes reserved after the header. */
static const int kReservedBytes = 256;
/* Longest package name written in the header. */
static const size_t kMaxPackage = 30;

static int Fail(AF_SLC_INFO *pInfo, int rc) {
  if (pInfo && rc && !pInfo->write_error) pInfo->write_error = rc;
  return rc;
}

/* Writes count bytes.  Returns 0, AF_ILLEGAL_INPUT for a missing argument,
 * or AF_UNABLE_TO_WRITE (reported) for a short write. */
int AF_SLC_WriteByte(int count, const unsigned char *bytes, AF_SLC_INFO *pInfo) {
  AF_CHECK(!(count < 1 || !bytes || !pInfo || !pInfo->pFile));
  if (fwrite(bytes, 1, (size_t)count, pInfo->pFile) != (size_t)count) {
    AF_Error(__FILE__, __LINE__, "%s", "ILLEGAL INPUT: (AF_SLC_WriteByte) failed");
    return Fail(pInfo, AF_UNABLE_TO_WRITE);
  }
  return 0;
}

/* Writes a non-empty string without its terminator. */
int AF_SLC_WriteString(const char *s, AF_SLC_INFO *pInfo) {
  AF_CHECK(!(!s));
  AF_CHECK(!(!(*s)));
  return AF_SLC_WriteByte((int)strlen(s), reinterpret_cast<const unsigned char *>(s), pInfo);
}

int AF_SLC_WriteNewline(AF_SLC_INFO *pInfo) {
  static const unsigned char crlf[2] = {'\r', '\n'};
  return AF_SLC_WriteByte(2, crlf, pInfo);
}

static int WriteLine(const char *s, AF_SLC_INFO *pInfo) {
  const int rc = AF_SLC_WriteString(s, pInfo);
  const int rc2 = AF_SLC_WriteNewline(pInfo);
  return rc ? rc : rc2;
}

/* 4 bytes, least significant first. */
static int WriteUint32(uint32_t v, AF_SLC_INFO *pInfo) {
  const unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                              (unsigned char)(v >> 24)};
  return AF_SLC_WriteByte(4, b, pInfo);
}

static int WriteFloat(double value, AF_SLC_INFO *pInfo) {
  const float f = (float)value;
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  return WriteUint32(bits, pInfo);
}

/* Notes the current position in *old (when given) and seeks to offset from
 * the start.  Returns 0; AF_ILLEGAL_INPUT for offset <= 0 or no file;
 * AF_UNABLE_TO_SEEK. */
int AF_SLC_Seek(AF_SLC_INFO *pInfo, long offset, long *old) {
  AF_CHECK(!(!pInfo || !pInfo->pFile || offset <= 0));
  const long here = ftell(pInfo->pFile);
  if (old) *old = here;
  if (here < 1 || fseek(pInfo->pFile, offset, SEEK_SET) != 0) return Fail(pInfo, AF_UNABLE_TO_SEEK);
  return 0;
}

/* Writes the "-EXTENTS" line; the first call notes where it stands, later
 * calls rewrite it there and come back.  Minima are rounded down and maxima
 * up to hundredths, so the rewritten line has the same length. */
int AF_SLC_WriteExtents(AF_SLC_INFO *pInfo) {
  AF_CHECK(!(!pInfo || !pInfo->pFile));
  long back = 0;
  if (pInfo->extents_position == 0) {
    pInfo->extents_position = ftell(pInfo->pFile);
    if (pInfo->extents_position < 1) return Fail(pInfo, AF_UNABLE_TO_SEEK);
  } else {
    const int rc = AF_SLC_Seek(pInfo, pInfo->extents_position, &back);
    if (rc) return rc;
  }
  const float *e = pInfo->extents;
  double v[6];
  for (int k = 0; k < 3; k++) {
    v[2 * k] = floor(e[k] * 100.0) * 0.01;
    v[2 * k + 1] = ceil(e[k + 3] * 100.0) * 0.01;
  }
  char line[200];
  snprintf(line, sizeof line, "-EXTENTS %11.2f,%11.2f %11.2f,%11.2f %11.2f,%11.2f", v[0], v[1], v[2],
           v[3], v[4], v[5]);
  int rc = WriteLine(line, pInfo);
  if (back && fseek(pInfo->pFile, back, SEEK_SET) != 0) rc = Fail(pInfo, AF_UNABLE_TO_SEEK);
  return rc;
}

/* Writes the header, the reserved bytes and an empty sampling table.
 * Returns 0 or AF_ILLEGAL_INPUT; write failures are kept for
 * AF_SLC_Finish. */
int AF_SLC_WriteHeader(AF_SLC_INFO *pInfo) {
  AF_CHECK(!(!pInfo || !pInfo->pFile));
  pInfo->extents_set = 0;
  for (int k = 0; k < 6; k++) pInfo->extents[k] = 0.0f;
  pInfo->extents_position = 0;
  pInfo->table_size = 0;
  pInfo->table_size_position = 0;
  pInfo->boundary_count = 0;
  pInfo->offset_boundary_count = 0;
  pInfo->point_count = 0;
  pInfo->write_error = 0;
  WriteLine("-SLCVER 2.0", pInfo);
  WriteLine(pInfo->unit == 2 ? "-UNIT MM" : "-UNIT INCH", pInfo);
  WriteLine("-TYPE PART", pInfo);
  char line[96];
  const size_t n = strnlen(pInfo->package, sizeof pInfo->package);
  if (n >= 1 && n <= kMaxPackage)
    snprintf(line, sizeof line, "-PACKAGE %.*s", (int)n, pInfo->package);
  else
    snprintf(line, sizeof line, "-PACKAGE Unknown");
  WriteLine(line, pInfo);
  AF_SLC_WriteExtents(pInfo);
  snprintf(line, sizeof line, "-CHORDDEV %f", pInfo->chord_deviation);
  WriteLine(line, pInfo);
  static const char *const kZeros[] = {"-ARCRES 0.0", "-SURFTOL 0.0", "-GAPTOL 0.0",
                                       "-MAXGAPFOUND 0.0", "-EXTLWC 0.0"};
  for (const char *z : kZeros) WriteLine(z, pInfo);
  const unsigned char eof_mark = 0x1A;
  AF_SLC_WriteByte(1, &eof_mark, pInfo);
  unsigned char reserved[kReservedBytes];
  memset(reserved, 0, sizeof reserved);
  AF_SLC_WriteByte(kReservedBytes, reserved, pInfo);
  pInfo->table_size_position = ftell(pInfo->pFile);
  const unsigned char zero = 0;
  AF_SLC_WriteByte(1, &zero, pInfo);
  return 0;
}

/* Adds one sampling-table entry.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_SLC_AddSampling(double min_z, double layer_thickness, double line_width_compensation,
                       AF_SLC_INFO *pInfo) {
  AF_CHECK(!(!pInfo || pInfo->table_size < 0 || pInfo->table_size >= 254));
  WriteFloat(min_z, pInfo);
  WriteFloat(layer_thickness, pInfo);
  WriteFloat(line_width_compensation, pInfo);
  WriteFloat(0.0, pInfo);
  pInfo->table_size++;
  return 0;
}

/* Writes count at offset and comes back. */
static void PatchAt(long offset, const unsigned char *bytes, int count, AF_SLC_INFO *pInfo) {
  long back;
  if (AF_SLC_Seek(pInfo, offset, &back)) return;
  AF_SLC_WriteByte(count, bytes, pInfo);
  if (fseek(pInfo->pFile, back, SEEK_SET) != 0) Fail(pInfo, AF_UNABLE_TO_SEEK);
}

/* Completes the previous layer and starts one at height z.  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_SLC_BeginLayer(double z, AF_SLC_INFO *pInfo) {
  AF_CHECK(!(!pInfo || !pInfo->pFile));
  if (pInfo->table_size > 0 && pInfo->table_size_position > 0) {
    const unsigned char size = (unsigned char)pInfo->table_size;
    PatchAt(pInfo->table_size_position, &size, 1, pInfo);
    pInfo->table_size_position = 0;
  }
  if (pInfo->boundary_count > 0 && pInfo->offset_boundary_count > 0) {
    const uint32_t n = (uint32_t)pInfo->boundary_count;
    const unsigned char b[4] = {(unsigned char)n, (unsigned char)(n >> 8), (unsigned char)(n >> 16),
                                (unsigned char)(n >> 24)};
    PatchAt(pInfo->offset_boundary_count, b, 4, pInfo);
  }
  WriteFloat(z, pInfo);
  pInfo->boundary_count = 0;
  pInfo->offset_boundary_count = 0;
  const float fz = (float)z;
  if (pInfo->extents_set) {
    if (fz < pInfo->extents[2]) pInfo->extents[2] = fz;
    else if (fz > pInfo->extents[5]) pInfo->extents[5] = fz;
  } else {
    pInfo->extents[2] = pInfo->extents[5] = fz;
  }
  return 0;
}

/* Writes one closed contour of vertex_count (x, y) pairs, the first pair
 * repeated at the end.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_SLC_WriteBoundary(int vertex_count, const float *aVertex, AF_SLC_INFO *pInfo) {
  AF_CHECK(!(vertex_count < 3 || !aVertex));
  AF_CHECK(pInfo != NULL);
  if (pInfo->offset_boundary_count) AF_CHECK(!(!pInfo->boundary_count));
  if (pInfo->boundary_count) AF_CHECK(!(!pInfo->offset_boundary_count));
  if (!pInfo->offset_boundary_count) {
    pInfo->offset_boundary_count = ftell(pInfo->pFile);
    WriteUint32(0, pInfo);
  }
  pInfo->boundary_count++;
  WriteUint32((uint32_t)vertex_count + 1, pInfo);
  WriteUint32(0, pInfo);
  for (int i = 0; i <= vertex_count; i++) {
    const float *p = aVertex + 2 * (i < vertex_count ? i : 0);
    WriteFloat(p[0], pInfo);
    WriteFloat(p[1], pInfo);
    if (!pInfo->extents_set) {
      pInfo->extents[0] = pInfo->extents[3] = p[0];
      pInfo->extents[1] = pInfo->extents[4] = p[1];
      pInfo->extents_set = 1;
    }
    for (int c = 0; c < 2; c++) {
      if (p[c] < pInfo->extents[c]) pInfo->extents[c] = p[c];
      if (p[c] > pInfo->extents[c + 3]) pInfo->extents[c + 3] = p[c];
    }
  }
  pInfo->point_count = 0;
  return 0;
}

/* Completes the last layer, writes a last z and the end marker, rewrites the
 * extents and frees the point buffer.  Returns 0 or the first write
 * failure of the file. */
int AF_SLC_Finish(double z, AF_SLC_INFO *pInfo) {
  AF_CHECK(!(!pInfo || !pInfo->pFile));
  AF_SLC_BeginLayer(z, pInfo);
  AF_SLC_WriteExtents(pInfo);
  WriteUint32(0xFFFFFFFFu, pInfo);
  if (fflush(pInfo->pFile) != 0) Fail(pInfo, AF_UNABLE_TO_WRITE);
  AF_FreeVector(&pInfo->points);
  pInfo->point_count = pInfo->point_capacity = 0;
  return pInfo->write_error;
}

/* Appends x and y of a tessellation point.  Returns 0, AF_OUT_OF_MEMORY or
 * AF_ILLEGAL_INPUT. */
int AF_SLC_AddPoint(void *user, double t, const double *point) {
  (void)t;
  AF_SLC_INFO *pInfo = static_cast<AF_SLC_INFO *>(user);
  AF_CHECK(!(!pInfo || !point));
  if (pInfo->point_count >= pInfo->point_capacity) {
    const int grown = pInfo->point_capacity + kPointGrowth;
    float *bigger = static_cast<float *>(realloc(pInfo->points, 2 * (size_t)grown * sizeof(float)));
    if (!bigger) {
      AF_REPORT_NO_MEMORY(bigger);
      return AF_OUT_OF_MEMORY;
    }
    pInfo->points = bigger;
    pInfo->point_capacity = grown;
  }
  pInfo->points[2 * pInfo->point_count] = (float)point[0];
  pInfo->points[2 * pInfo->point_count + 1] = (float)point[1];
  pInfo->point_count++;
  return 0;
}

int AF_SLC_NoCancel(void *pInfo) {
  (void)pInfo;
  return 0;
}

/* Fills the point buffer with one closed contour curve, its repeated last
 * point dropped.  Returns the tessellation's result or AF_ILLEGAL_INPUT. */
int AF_SLC_TessellateCurve(const AF_NURB *pNurb, AF_SLC_INFO *pInfo) {
  AF_CHECK(!(!pNurb || !pInfo));
  const int rc = AF_TessellateNurb(pNurb, pInfo->short_chord, pInfo->long_chord, pInfo->chord_deviation,
                                   pInfo->relative_deviation, pInfo->max_depth, pInfo, AF_SLC_AddPoint,
                                   AF_SLC_AddPoint, AF_SLC_NoCancel);
  if (rc >= 0 && pInfo->point_count >= 1) pInfo->point_count--;
  return rc;
}
