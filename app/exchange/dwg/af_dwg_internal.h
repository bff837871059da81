// af_dwg_internal.h: what the converter's sources share: the report
// helpers, the argument check that quotes its condition, and small vector
// steps.  Only the converter (and, privately, its tests) includes it.
#ifndef ZT_EXCHANGE_DWG_AF_DWG_INTERNAL_H
#define ZT_EXCHANGE_DWG_AF_DWG_INTERNAL_H

#include <string.h>

#include "dwg/af_dwg.h"

// The source name of every converter report.
#define AF_DWG_SOURCE "af_dwg"

// Reports "ILLEGAL INPUT: (<condition>) failed" and returns
// AF_ILLEGAL_INPUT when the condition fails.
#define AF_DWG_CHECK(...)                                                             \
  do {                                                                                \
    if (!(__VA_ARGS__)) {                                                             \
      AF_Error(AF_DWG_SOURCE, __LINE__, "%s", "ILLEGAL INPUT: (" #__VA_ARGS__ ") failed"); \
      return AF_ILLEGAL_INPUT;                                                        \
    }                                                                                 \
  } while (0)

#define AF_DWG_REPORT(...) AF_Error(AF_DWG_SOURCE, __LINE__, __VA_ARGS__)

// Squared distance of two 3D points.
inline double DwgDist2(const double *a, const double *b) {
  const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

inline void DwgCopy3(double *dest, const double *src) { memcpy(dest, src, 3 * sizeof(double)); }

// The record's kind and placement after a conversion filled it.
inline int32_t DwgFilled(const AF_DwgConverter *converter, const DwgEntity *entity,
                         DwgExportRecord *record, int32_t kind) {
  record->kind = kind;
  DwgEntityXform(converter, entity, record->placement);
  return 0;
}

// The identity transform, for the per-record copies and tests.
extern const AF_XFORM kDwgIdentity;

// A record cleared for the next entity: heads and names empty, no arrays,
// the identity placement.  The geometry is not cleared here, since zeroing
// it for every simple record costs more than its conversion: each
// conversion writes every field of its kind's geometry (clearing the
// record of its kind first where it fills only some).
inline void ClearDwgRecord(DwgExportRecord *r) {
  r->kind = r->color = r->red = r->green = r->blue = 0;
  r->layer[0] = 0;
  r->handle[0] = 0;
  r->array_block = nullptr;
  r->array_doubles = 0;
  memcpy(r->placement, kDwgIdentity, sizeof(AF_XFORM));
}

// The record's arrays as AllocExport lays them out, in the converter's
// own room when they fit it (nothing to free then), else AllocExport's.
int32_t AllocDwgExport(AF_DwgConverter *converter, DwgExportRecord *record);

// Sizes in doubles for AllocExport, checked in 64 bits: false when the
// product or sum leaves the range the converter allocates (2^31 doubles).
bool DwgCheckedDoubles(int64_t a, int64_t b, int64_t *out);

// The reusable scratch array of the converter: at least n doubles.  Null
// when memory runs out (reported).
double *DwgScratch(AF_DwgConverter *converter, int64_t n);

// The polyline state back to idle: the collector's pushed transform popped
// for a 2D polyline, the reading flag cleared and the converter's own
// entity callback restored.
void ResetDwgPolyline(AF_DwgConverter *converter);

#endif
