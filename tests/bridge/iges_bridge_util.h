/* iges_bridge_util.h: IGES files of the bridge tests: a write file in a
 * temporary file with the entity settings, the written file read back by
 * the library's reader (entries by DE pointer and by type, their parsed
 * records), and the parameter curves and surfaces of read entities
 * evaluated. */
#ifndef ZT_TESTS_BRIDGE_IGES_BRIDGE_UTIL_H
#define ZT_TESTS_BRIDGE_IGES_BRIDGE_UTIL_H

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "af_ag/af_ag.h"

/* An open write file into an anonymous temporary file; Finish ends it. */
struct IgesOut {
  AF_IGESW_FILE w;
  explicit IgesOut(int solid = 0, int surface = 143, double tolerance = 1e-6) {
    memset(&w, 0, sizeof w);
    strcpy(w.file_name, "bridge.igs");
    w.pFile = tmpfile();
    AF_IGESW_CreateTempFile(&w);
    strcpy(w.sender_product_id, "bridge test");
    strcpy(w.author, "tests");
    strcpy(w.organization, "zento");
    w.year = 1997;
    w.month = 3;
    w.date = 18;
    w.unit_system = AF_MILLIMETERS;
    w.scale = 1.0;
    w.tolerance = tolerance;
    w.solid_setting = solid;
    w.surface_setting = surface;
    EXPECT_EQ(0, AF_IGESW_Begin(&w));
  }
  ~IgesOut() {
    if (w.pFile) fclose(w.pFile);
    if (w.pTempFile) fclose(w.pTempFile);
  }
  IgesOut(const IgesOut &) = delete;
  IgesOut &operator=(const IgesOut &) = delete;
  /* Ends the file and hands over its stream, rewound (the caller closes
   * it). */
  FILE *Finish() {
    EXPECT_EQ(0, AF_IGESW_End(&w));
    FILE *f = w.pFile;
    w.pFile = nullptr;
    rewind(f);
    return f;
  }
};

/* A file opened by the library's reader; every entity read on demand. */
struct IgesIn {
  AF_IGESR_FILE r;
  int begin_rc = -1;
  explicit IgesIn(FILE *f, FILE *journal = nullptr) {
    memset(&r, 0, sizeof r);
    strcpy(r.current_file_name, "bridge.igs");
    r.pFile = f;
    r.pJournal = journal;
    if (f) begin_rc = AF_IGESR_Begin(&r);
  }
  /* The written file of out, read back. */
  explicit IgesIn(IgesOut &out) : IgesIn(out.Finish()) {}
  ~IgesIn() {
    AF_IGESR_End(&r);
    if (r.pFile) fclose(r.pFile);
  }
  IgesIn(const IgesIn &) = delete;
  IgesIn &operator=(const IgesIn &) = delete;
  AF_IGES_DE *DE(int pointer) {
    AF_IGES_DE *de = nullptr;
    EXPECT_EQ(0, AF_IGESR_GetDE(&r, pointer, &de)) << "DE " << pointer;
    return de;
  }
  /* The parsed record of the entry, as T. */
  template <typename T>
  T *Entity(int pointer) {
    AF_IGES_DE *de = DE(pointer);
    void *e = nullptr;
    if (!de) return nullptr;
    EXPECT_GE(AF_IGESR_GetEntity(&r, de, &e), 0) << "DE " << pointer;
    return static_cast<T *>(e);
  }
  /* The DE pointers of every entry of the type, in file order. */
  std::vector<int> OfType(int type) const {
    std::vector<int> out;
    for (int i = 0; i < r.DE_count; i++)
      if (r.DE_table[i].type == type) out.push_back(r.DE_table[i].sequence_number);
    return out;
  }
  int Count(int type) const { return (int)OfType(type).size(); }
  /* The eight-character label, trailing blanks dropped. */
  std::string Label(int pointer) {
    AF_IGES_DE *de = DE(pointer);
    std::string s = de ? de->label : "";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

/* Status fields of an entry. */
inline int Subordinate(const AF_IGES_DE *de) { return (de->status >> 4) & 0xF; }
inline int EntityUse(const AF_IGES_DE *de) { return (de->status >> 8) & 0xF; }
inline int Hierarchy(const AF_IGES_DE *de) { return (de->status >> 12) & 0xF; }

/* The point of a read 126 at parameter t (its start for t = -inf, its end
 * for t = +inf). */
inline std::vector<double> CurvePointAt(const AF_IGES_ENTITY_126 *e, double t) {
  double t0, t1;
  AF_GetNurbDomain(e->nurb, &t0, &t1);
  if (t < t0) t = t0;
  if (t > t1) t = t1;
  std::vector<double> P(3, 0.0);
  AF_EvNurbPoint(e->nurb, 0, t, P.data());
  return P;
}

/* The point of a read surface at (u, v). */
inline std::vector<double> SrfPointAt(const AF_NURB_SRF *s, double u, double v) {
  std::vector<double> P(3 + s->is_rat, 0.0);
  double *rows[1] = {P.data()};
  EXPECT_EQ(0, AF_EvNurbSrfDerSided(s, nullptr, u, v, 0, 1, rows));
  P.resize(3);
  return P;
}

#endif
