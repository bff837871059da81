/* mesh_stl.cpp: the STL writer, text and binary.  The caller meshes, opens
 * and closes the file; this file writes the header, one facet per triangle
 * with a normal computed from its corners, and the final facet count.
 * Binary numbers are laid out byte by byte, least significant first. */
#include <stddef.h>
#include <string.h>

#include "af_check.h"
#include "writer_internal.h"

/* The library's build date quoted in the binary header. */
static const char kBuildDate[] = "Mar 11 1997";
static const int kHeaderSize = 80;
/* Offset of the facet count in a binary file. */
static const long kCountOffset = 80;
/* Bytes of one binary facet: four 3D float vectors and the attribute. */
static const int kFacetBytes = 50;

/* Lays out 4 bytes, least significant first: one store of the value in
 * that order (the byte loop it replaces cost eight instructions a number,
 * and a facet has twelve). */
static inline unsigned char *PutInt32(uint32_t value, unsigned char *b) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  memcpy(b, &value, 4);
#else
  for (int k = 0; k < 4; k++) b[k] = (unsigned char)(value >> (8 * k));
#endif
  return b + 4;
}

static inline uint32_t FloatBits(double value) {
  const float f = (float)value;
  uint32_t bits;
  memcpy(&bits, &f, sizeof bits);
  return bits;
}

/* Writes 4 bytes, least significant first.  Returns 0, or
 * AF_UNABLE_TO_WRITE on a short write. */
int AF_STLW_WriteInt32(uint32_t value, FILE *pFile) {
  unsigned char b[4];
  PutInt32(value, b);
  return fwrite(b, 1, 4, pFile) == 4 ? 0 : AF_UNABLE_TO_WRITE;
}

/* Writes count doubles as IEEE single floats (nearest), least significant
 * byte first.  Returns 0 (also for count < 1), or AF_UNABLE_TO_WRITE at the
 * first short write. */
int AF_STLW_WriteFloats(const double *values, int count, FILE *pFile) {
  for (int i = 0; i < count; i++)
    if (AF_STLW_WriteInt32(FloatBits(values[i]), pFile)) return AF_UNABLE_TO_WRITE;
  return 0;
}

/* Fills the record and writes the header: binary, the 80 header bytes and
 * a count of 0; text, "solid OBJECT".  Returns 0, AF_UNABLE_TO_WRITE when
 * the header could not be written (reported), or AF_ILLEGAL_INPUT. */
int AF_STLW_Begin(int binary, FILE *pFile, int has_xform, const AF_XFORM xform,
                  AF_STL_FILE *pSTLFile) {
  AF_CHECK(pSTLFile != NULL);
  /* The buffer's bytes before `buffered` are the only ones ever read. */
  memset(pSTLFile, 0, offsetof(AF_STL_FILE, buffer));
  AF_CHECK(pFile != NULL);
  if (has_xform) AF_CHECK(xform != NULL);
  pSTLFile->pFile = pFile;
  pSTLFile->binary = binary ? 1 : 0;
  pSTLFile->has_xform = has_xform ? 1 : 0;
  if (has_xform)
    memcpy(pSTLFile->xform, xform, sizeof(AF_XFORM));
  else
    AF_IdentityXform(pSTLFile->xform);
  if (!binary) {
    if (fputs("solid OBJECT\n", pFile) < 0) {
      AF_Error(__FILE__, __LINE__, "AF_STLW_Begin: unable to write the STL header");
      return AF_UNABLE_TO_WRITE;
    }
    return 0;
  }
  char header[kHeaderSize + 1];
  memset(header, ' ', sizeof header);
  int n = snprintf(header, sizeof header, "Alder Ford Binary STL ( %s )", kBuildDate);
  header[n++] = '\r';
  header[n++] = '\n';
  for (; n < kHeaderSize - 2; n++) header[n] = ' ';
  header[kHeaderSize - 2] = '\n';
  header[kHeaderSize - 1] = '\r';
  /* A lost header would leave a file no reader accepts: report it. */
  if (fwrite(header, 1, (size_t)kHeaderSize, pFile) != (size_t)kHeaderSize ||
      AF_STLW_WriteInt32(0, pFile)) {
    AF_Error(__FILE__, __LINE__, "AF_STLW_Begin: unable to write the STL header");
    return AF_UNABLE_TO_WRITE;
  }
  return 0;
}

/* Writes the laid-out facets and empties the buffer.  Returns 0, or
 * AF_UNABLE_TO_WRITE on a short write. */
static int WriteBufferedFacets(AF_STL_FILE *pSTLFile) {
  const size_t n = (size_t)pSTLFile->buffered;
  pSTLFile->buffered = 0;
  return n == 0 || fwrite(pSTLFile->buffer, 1, n, pSTLFile->pFile) == n ? 0 : AF_UNABLE_TO_WRITE;
}

/* Lays out the batched facets (normal, three corners as floats, the zero
 * attribute) in the buffer, writing the buffer first when they would not
 * fit.  Returns 0, or AF_UNABLE_TO_WRITE when that write failed (the batch
 * is dropped). */
static int LayOutBatch(AF_STL_FILE *pSTLFile) {
  const int n = pSTLFile->batched;
  pSTLFile->batched = 0;
  if (n == 0) return 0;
  if (pSTLFile->buffered > AF_STL_BUFFER_BYTES - AF_STL_BATCH * kFacetBytes &&
      WriteBufferedFacets(pSTLFile))
    return AF_UNABLE_TO_WRITE;
  uint32_t normal[3][AF_STL_BATCH], corner[9][AF_STL_BATCH];
  AF_STLW_FacetNormalBits(n, pSTLFile->corners, normal);
  /* Whole rows of lanes, which the compiler converts a vector at a time. */
  for (int k = 0; k < 9; k++)
    for (int l = 0; l < AF_STL_BATCH; l++) corner[k][l] = FloatBits(pSTLFile->corners[k][l]);
  unsigned char *b = pSTLFile->buffer + pSTLFile->buffered;
  for (int l = 0; l < n; l++) {
    for (int k = 0; k < 3; k++) b = PutInt32(normal[k][l], b);
    for (int k = 0; k < 9; k++) b = PutInt32(corner[k][l], b);
    *b++ = 0;
    *b++ = 0;
  }
  pSTLFile->buffered += n * kFacetBytes;
  return 0;
}

/* Writes one facet with the unit normal of its plane (zero for collinear
 * or coincident corners) and counts it.  A binary facet joins a batch of
 * AF_STL_BATCH whose normals are computed together; full batches are laid
 * out in the record's buffer, which goes to the file whole: one write per
 * 1312 facets instead of thirteen small locked ones per facet.  Returns 0,
 * AF_UNABLE_TO_WRITE on a write failure (the facet is not counted; the file holds part of
 * it or of the gathered facets; a stream already in error takes no binary
 * facets), or AF_ILLEGAL_INPUT. */
int AF_STLW_WriteFacet(const double *P0, const double *P1, const double *P2,
                       AF_STL_FILE *pSTLFile) {
  AF_CHECK(pSTLFile != NULL);
  AF_CHECK(pSTLFile->pFile != NULL);
  AF_CHECK(P0 && P1 && P2);
  FILE *f = pSTLFile->pFile;
  if (pSTLFile->binary) {
    /* With nothing gathered, see whether the header or the last buffer
     * failed: the facets would be lost behind it. */
    if (pSTLFile->batched == 0 && pSTLFile->buffered == 0 && ferror(f)) return AF_UNABLE_TO_WRITE;
    if (pSTLFile->batched == AF_STL_BATCH && LayOutBatch(pSTLFile)) return AF_UNABLE_TO_WRITE;
    const int l = pSTLFile->batched++;
    const double *P[3] = {P0, P1, P2};
    for (int i = 0; i < 3; i++)
      for (int k = 0; k < 3; k++) pSTLFile->corners[3 * i + k][l] = P[i][k];
  } else {
    double N[3] = {0, 0, 0};
    if (AF_NormalTo3Points(P0, P1, P2, N) < 0) N[0] = N[1] = N[2] = 0.0;
    if (fprintf(f, "  facet normal %.6e %.6e %.6e\n", N[0], N[1], N[2]) < 0) return AF_UNABLE_TO_WRITE;
    if (fputs("    outer loop\n", f) < 0) return AF_UNABLE_TO_WRITE;
    const double *P[3] = {P0, P1, P2};
    for (int k = 0; k < 3; k++)
      if (fprintf(f, "      vertex %.6e %.6e %.6e\n", P[k][0], P[k][1], P[k][2]) < 0) return AF_UNABLE_TO_WRITE;
    if (fputs("    endloop\n", f) < 0 || fputs("  endfacet\n", f) < 0) return AF_UNABLE_TO_WRITE;
  }
  pSTLFile->facet_count++;
  return 0;
}

/* Text: writes "endsolid OBJECT".  Binary: writes the gathered facets,
 * flushes, writes the facet count at byte 80 and seeks back to the end; the
 * count is written even after a failed write, so an interrupted file still
 * carries its complete facets.
 * Returns 0, AF_UNABLE_TO_WRITE or AF_UNABLE_TO_SEEK (each reported), or
 * AF_ILLEGAL_INPUT. */
int AF_STLW_End(AF_STL_FILE *pSTLFile) {
  AF_CHECK(pSTLFile != NULL);
  AF_CHECK(pSTLFile->pFile != NULL);
  AF_CHECK(pSTLFile->facet_count >= 0);
  FILE *f = pSTLFile->pFile;
  if (!pSTLFile->binary) {
    if (fputs("endsolid OBJECT\n", f) < 0 || fflush(f)) {
      AF_Error(__FILE__, __LINE__, "AF_STLW_End: unable to write the end of the STL file");
      return AF_UNABLE_TO_WRITE;
    }
    return 0;
  }
  int result = 0;
  if (LayOutBatch(pSTLFile) || WriteBufferedFacets(pSTLFile) || fflush(f)) {
    AF_Error(__FILE__, __LINE__, "AF_STLW_End: unable to write the STL facets");
    result = AF_UNABLE_TO_WRITE;
  }
  if (fseek(f, kCountOffset, SEEK_SET)) {
    AF_Error(__FILE__, __LINE__, "AF_STLW_End: unable to seek to the STL facet count");
    return AF_UNABLE_TO_SEEK;
  }
  if (AF_STLW_WriteInt32((uint32_t)pSTLFile->facet_count, f) || fflush(f)) {
    AF_Error(__FILE__, __LINE__, "AF_STLW_End: unable to write the STL facet count");
    result = AF_UNABLE_TO_WRITE;
  }
  if (fseek(f, 0, SEEK_END)) {
    AF_Error(__FILE__, __LINE__, "AF_STLW_End: unable to seek to the end of the STL file");
    if (!result) result = AF_UNABLE_TO_SEEK;
  }
  return result;
}
