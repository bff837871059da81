/* iges_test_util.h: builds small IGES files record by record for the reader
 * tests, independently of the library's writer, and opens byte strings as
 * files. */
#ifndef ZT_TESTS_AF_IGES_TEST_UTIL_H
#define ZT_TESTS_AF_IGES_TEST_UTIL_H

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "af/af.h"
#include "igesr_internal.h"

/* One entity of a built file: its directory fields and parameter text
 * (without the entity type, which is put in front). */
struct IgesEntity {
  int type = 0;
  std::string params;  /* e.g. "1.0,2.0;" */
  int form = 0;
  int xform = 0;
  int level = 0;
  int color = 0;
  int status[4] = {0, 0, 0, 0}; /* blank, subordinate, use, hierarchy */
  std::string label;
  int subscript = 0;
};

/* An entity of the given type, parameter text, form and transformation. */
inline IgesEntity EntityOf(int type, const std::string &params, int form = 0, int xform = 0) {
  IgesEntity e;
  e.type = type;
  e.params = params;
  e.form = form;
  e.xform = xform;
  return e;
}

/* OCCT keeps its IGES session objects for the life of the process; they are
 * not this library's allocations, so peer tests let the leak checker skip
 * what OCCT makes while this guard lives. */
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define ZT_PEER_ALLOCATIONS_NOT_CHECKED __lsan::ScopedDisabler peer_allocations_not_checked
#else
#define ZT_PEER_ALLOCATIONS_NOT_CHECKED
#endif

/* The sample IGES files Debian ships (occt-misc's bearing and hammer,
 * freecad-common's Idf parts), read in place by the peer tests. */
inline const char *const kIgesSampleFiles[] = {
    "/usr/share/opencascade/data/iges/bearing.iges",
    "/usr/share/opencascade/data/iges/hammer.iges",
    "/usr/share/freecad/Mod/Idf/Idflibs/RLF_12545.igs",
    "/usr/share/freecad/Mod/Idf/Idflibs/SOD_323.igs",
    "/usr/share/freecad/Mod/Idf/Idflibs/SOT23.igs",
    "/usr/share/freecad/Mod/Idf/Idflibs/SOT404.igs",
};

/* Pads to 72 columns and adds the section letter and sequence number. */
inline std::string IgesRecord(const std::string &data, char letter, int seq) {
  std::string r = data.substr(0, 72);
  r.resize(72, ' ');
  char tail[16];
  snprintf(tail, sizeof tail, "%c%7d", letter, seq);
  return r + tail;
}

struct IgesBuilder {
  std::vector<std::string> start = {"Test file."};
  std::string global = "1H,,1H;,4Htest,8Htest.igs,4Hzt  ,4Hzt  ,32,38,6,308,15,4Htest,1.0,"
                       "2,2HMM,1,0.01,13H970318.142501,0.001,100.0,2Hme,2Hus,11,0,"
                       "13H970318.142501;";
  std::vector<IgesEntity> entities;
  std::string line_end = "\n";
  std::string type_delimiter = ","; /* after each entity type in P */

  /* Directory pointer the next added entity gets. */
  int Add(const IgesEntity &e) {
    entities.push_back(e);
    return 2 * (int)entities.size() - 1;
  }

  std::vector<std::string> Records() const {
    std::vector<std::string> out;
    int global_records = 0;
    int seq = 1;
    for (const std::string &s : start) out.push_back(IgesRecord(s, 'S', seq++));
    seq = 1;
    // Global records break after a comma, as writers do, so that no number
    // runs over the end of a record.
    for (size_t i = 0, n; i < global.size(); i += n) {
      n = global.size() - i < 72 ? global.size() - i : 72;
      if (i + n < global.size()) {
        const size_t comma = global.rfind(',', i + n - 1);
        if (comma != std::string::npos && comma > i + 8) n = comma + 1 - i;
      }
      out.push_back(IgesRecord(global.substr(i, n), 'G', seq++));
      global_records++;
    }
    std::vector<std::string> p;
    std::vector<int> pstart, pcount;
    for (size_t k = 0; k < entities.size(); k++) {
      const IgesEntity &e = entities[k];
      const std::string text = std::to_string(e.type) + type_delimiter + e.params;
      pstart.push_back((int)p.size() + 1);
      char ptr[16];
      snprintf(ptr, sizeof ptr, " %7d", (int)(2 * k + 1));
      // Like the global section, P records break after a delimiter when one
      // stands in the last 56 columns; otherwise the text runs on.
      size_t n = 0;
      for (size_t i = 0, len; i < text.size(); i += len, n++) {
        len = text.size() - i < 64 ? text.size() - i : 64;
        if (i + len < text.size()) {
          const size_t cut = text.find_last_of(type_delimiter, i + len - 1);
          if (cut != std::string::npos && cut > i + 8) len = cut + 1 - i;
        }
        std::string chunk = text.substr(i, len);
        chunk.resize(64, ' ');
        p.push_back(chunk + ptr);
      }
      pcount.push_back((int)n);
    }
    for (size_t k = 0; k < entities.size(); k++) {
      const IgesEntity &e = entities[k];
      char l1[128], l2[128];
      snprintf(l1, sizeof l1, "%8d%8d%8d%8d%8d%8d%8d%8d%02d%02d%02d%02d", e.type, pstart[k], 0, 0,
               e.level, 0, e.xform, 0, e.status[0], e.status[1], e.status[2], e.status[3]);
      std::string label = e.label;
      label.resize(8, ' ');
      snprintf(l2, sizeof l2, "%8d%8d%8d%8d%8d%16s%s%8d", e.type, 0, e.color, pcount[k], e.form,
               "", label.c_str(), e.subscript);
      out.push_back(IgesRecord(l1, 'D', (int)(2 * k + 1)));
      out.push_back(IgesRecord(l2, 'D', (int)(2 * k + 2)));
    }
    for (size_t i = 0; i < p.size(); i++) out.push_back(IgesRecord(p[i], 'P', (int)i + 1));
    char t[80];
    snprintf(t, sizeof t, "S%07dG%07dD%07dP%07d", (int)start.size(),
             global_records, (int)(2 * entities.size()), (int)p.size());
    out.push_back(IgesRecord(t, 'T', 1));
    return out;
  }

  std::string Text() const {
    std::string s;
    for (const std::string &r : Records()) s += r + line_end;
    return s;
  }
};

/* An anonymous file holding the bytes, positioned at the start. */
inline FILE *OpenBytes(const std::string &bytes) {
  FILE *f = tmpfile();
  if (!f) return nullptr;
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

/* A reader over the given bytes, after AF_IGESR_Begin; journal optional. */
struct IgesReader {
  AF_IGESR_FILE r;
  int rc = 0;
  explicit IgesReader(const std::string &bytes, FILE *journal = nullptr) {
    memset(&r, 0, sizeof r);
    strcpy(r.current_file_name, "test.igs");
    r.pFile = OpenBytes(bytes);
    r.pJournal = journal;
    rc = AF_IGESR_Begin(&r);
  }
  ~IgesReader() {
    AF_IGESR_End(&r);
    if (r.pFile) fclose(r.pFile);
  }
  IgesReader(const IgesReader &) = delete;
  IgesReader &operator=(const IgesReader &) = delete;
  /* Positions the tokenizer on the first P record of entry DE pointer de,
   * just after the entity type and its delimiter. */
  int SeekParams(int de) {
    AF_IGES_DE *e = nullptr;
    if (AF_IGESR_GetDE(&r, de, &e)) return -100;
    if (fseek(r.pFile, r.P_offset + (long)(e->pdata - 1) * r.record_length, SEEK_SET)) return -101;
    int rc2 = AF_IGESR_ReadLine(&r);
    if (rc2) return rc2;
    int type;
    if ((rc2 = AF_IGESR_ReadInt(&r, 0, &type))) return rc2;
    return AF_IGESR_SkipParamDelimiter(&r);
  }
};

/* The bytes of a file of tests/data, empty when it cannot be read. */
inline std::string DataFileBytes(const std::string &name) {
  std::string s;
  FILE *f = fopen((std::string(ZT_TEST_DATA_DIR) + "/" + name).c_str(), "rb");
  if (!f) return s;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

/* Everything written to a journal file, as text. */
inline std::string ReadAll(FILE *f) {
  std::string s;
  rewind(f);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

/* Point of a surface record: each u row of cvs is a non-rational curve in
 * homogeneous coordinates, evaluated at v; the column of results at u. */
inline void SurfacePoint(const AF_NURB_SRF &s, double u, double v, double P[3]) {
  const int cvdim = 3 + s.is_rat;
  std::vector<double> column((size_t)s.cv_count[0] * cvdim);
  for (int i = 0; i < s.cv_count[0]; i++) {
    AF_NURB row;
    AF_InitNurb(cvdim, 0, s.order[1], s.cv_count[1], s.cv + (size_t)i * s.cv_count[1] * cvdim,
                s.knot[1], &row);
    AF_EvNurbPoint(&row, 0, v, column.data() + (size_t)i * cvdim);
  }
  AF_NURB col;
  AF_InitNurb(cvdim, 0, s.order[0], s.cv_count[0], column.data(), s.knot[0], &col);
  double H[4];
  AF_EvNurbPoint(&col, 0, u, H);
  for (int k = 0; k < 3; k++) P[k] = s.is_rat ? H[k] / H[3] : H[k];
}

#endif
