// counting_sink.h: a sink for the exchange readers that keeps what they
// hand over in plain vectors instead of making document objects, for the
// tests that look at meshes without the model and for the fuzz targets.
// Like the mesh constructor it refuses meshes with no faces or a face
// index outside the points.
#ifndef TESTS_EXCHANGE_COUNTING_SINK_H
#define TESTS_EXCHANGE_COUNTING_SINK_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "ag/ag_curve.h"
#include "exchange/exchange_sink.h"

namespace exchange_sink_test {

struct SunkMesh {
  std::vector<double> points;   // 3 per point
  std::vector<int32_t> faces;   // 4 per face
  ExchangeMeshStyle style;
  std::string layerName;
};

struct SunkRecord {
  bool keep = true;  // false: only count (fuzzing)
  std::vector<SunkMesh> meshes;
  int32_t refusedMeshes = 0;
  std::vector<std::vector<double>> points;  // point objects
  std::vector<std::vector<double>> lines;   // 6 each
  int32_t curves = 0;
  std::vector<std::string> chunks;
  std::vector<ExchangeViewport> viewports;
  int32_t finishes = 0;
  // Kept curves (freed by the record's owner through FreeSunkCurves).
  std::vector<AG_CURVE *> curveList;
};

inline int32_t SunkMeshCall(void *d, int32_t np, int32_t nf, double *p, int32_t *f,
                            const ExchangeMeshStyle *style) {
  SunkRecord *r = (SunkRecord *)d;
  bool ok = np > 0 && nf > 0 && p && f;
  for (int64_t i = 0; ok && i < 4 * (int64_t)nf; i++) ok = f[i] >= 0 && f[i] < np;
  if (ok) {
    // Every point must be readable: the sanitizers see a short array.
    volatile double sum = 0;
    for (int64_t i = 0; i < 3 * (int64_t)np; i++) sum = sum + p[i];
    (void)sum;
  }
  if (ok && r->keep) {
    SunkMesh m;
    m.points.assign(p, p + 3 * (size_t)np);
    m.faces.assign(f, f + 4 * (size_t)nf);
    m.style = *style;
    m.layerName = style->layerName ? style->layerName : "";
    m.style.layerName = NULL;
    r->meshes.push_back(m);
  } else if (ok) {
    r->meshes.emplace_back();
  } else {
    r->refusedMeshes++;
  }
  free(p);
  free(f);
  return ok ? 1 : 0;
}

inline int32_t SunkPointCall(void *d, const double p[3]) {
  ((SunkRecord *)d)->points.push_back({p[0], p[1], p[2]});
  return 1;
}

inline int32_t SunkLineCall(void *d, const double a[3], const double b[3]) {
  ((SunkRecord *)d)->lines.push_back({a[0], a[1], a[2], b[0], b[1], b[2]});
  return 1;
}

inline int32_t SunkCurveCall(void *d, AG_CURVE *c) {
  SunkRecord *r = (SunkRecord *)d;
  r->curves++;
  if (r->keep) r->curveList.push_back(c);
  else ag_db_crv(&c);
  return 1;
}

inline int32_t SunkChunkCall(void *d, const char *name, const uint8_t *bytes, size_t size) {
  SunkRecord *r = (SunkRecord *)d;
  volatile uint8_t x = 0;
  for (size_t i = 0; i < size; i++) x = x ^ bytes[i];
  (void)x;
  r->chunks.push_back(name);
  return 1;
}

inline int32_t SunkViewportCall(void *d, const ExchangeViewport *vp) {
  ((SunkRecord *)d)->viewports.push_back(*vp);
  return 1;
}

inline void SunkFinishCall(void *d) { ((SunkRecord *)d)->finishes++; }

inline ExchangeSink MakeSink(SunkRecord *r) {
  ExchangeSink s = {r, SunkMeshCall, SunkPointCall, SunkLineCall, SunkCurveCall, SunkChunkCall,
                    SunkViewportCall, SunkFinishCall};
  return s;
}

inline void FreeSunkCurves(SunkRecord *r) {
  for (AG_CURVE *&c : r->curveList) ag_db_crv(&c);
  r->curveList.clear();
}

}  // namespace exchange_sink_test

#endif
