// dwg_convert_util.h: what the converter's tests share: a recording output
// callback that keeps a deep copy of every export record, the run of a
// written drawing through the converter with its reports captured (the
// in-house reporter and the reader's print hook), and curve sampling.
#ifndef ZT_TESTS_DWG_CONVERT_UTIL_H
#define ZT_TESTS_DWG_CONVERT_UTIL_H

#include <stdarg.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "dwg/af_dwg.h"
#include "dwg_ame_writer.h"
#include "dwg_test_util.h"

namespace dwgconv {

// One record as the callback saw it, its arrays copied.
struct Rec {
  DwgExportRecord r;
  std::vector<double> a, b, c;  // knots / u knots, v knots, cvs; mesh vertices in a
  std::vector<int32_t> faces;
  std::vector<unsigned char> types;
  std::string text;
  // The geometry pointing into the copies.
  AF_NURB nurb() const {
    AF_NURB n = kind() == DWG_EXPORT_FILLET ? r.u.fillet.profile : r.u.nurb;
    n.knot = const_cast<double *>(a.data()), n.cv = const_cast<double *>(c.data());
    return n;
  }
  AF_NURB_SRF srf() const {
    AF_NURB_SRF s = r.u.nurb_srf;
    s.knot[0] = const_cast<double *>(a.data()), s.knot[1] = const_cast<double *>(b.data());
    s.cv = const_cast<double *>(c.data());
    return s;
  }
  AF_SLAB slab() const {
    AF_SLAB s = r.u.slab;
    s.profile.points = const_cast<double *>(a.data());
    s.profile.segment_type = const_cast<unsigned char *>(types.data());
    return s;
  }
  int kind() const { return r.kind; }
};

struct Recorder {
  std::vector<Rec> recs;
  int stop_after = -1;  // answer 1 after this many records
};

inline int32_t Record(void *data, DwgExportRecord *r) {
  Recorder *log = static_cast<Recorder *>(data);
  Rec k;
  k.r = *r;
  auto take = [](std::vector<double> &v, const double *p, long n) {
    if (p && n > 0) v.assign(p, p + n);
  };
  switch (r->kind) {
    case DWG_EXPORT_NURB: {
      const AF_NURB &n = r->u.nurb;
      take(k.a, n.knot, n.order + n.cv_count - 2);
      take(k.c, n.cv, (long)n.cv_count * (n.dim + n.is_rat));
      break;
    }
    case DWG_EXPORT_FILLET: {
      const AF_NURB &n = r->u.fillet.profile;
      take(k.a, n.knot, n.order + n.cv_count - 2);
      take(k.c, n.cv, (long)n.cv_count * (n.dim + n.is_rat));
      break;
    }
    case DWG_EXPORT_NURBSRF:
    case DWG_EXPORT_REVOLUTION: {
      const AF_NURB_SRF &s = r->u.nurb_srf;
      take(k.a, s.knot[0], s.order[0] + s.cv_count[0] - 2);
      take(k.b, s.knot[1], s.order[1] + s.cv_count[1] - 2);
      take(k.c, s.cv, (long)s.cv_count[0] * s.cv_count[1] * (s.dim + s.is_rat));
      break;
    }
    case DWG_EXPORT_MESH:
      take(k.a, r->u.mesh.vertices, 3L * r->u.mesh.vertex_count);
      if (r->u.mesh.faces) k.faces.assign(r->u.mesh.faces, r->u.mesh.faces + 4L * r->u.mesh.face_count);
      break;
    case DWG_EXPORT_SLAB: {
      const AF_POLYCRV &p = r->u.slab.profile;
      take(k.a, p.points, 2L * p.point_count);
      if (p.segment_type) k.types.assign(p.segment_type, p.segment_type + p.segment_count);
      break;
    }
    case DWG_EXPORT_TEXT:
      if (r->u.text.text) k.text = r->u.text.text;
      break;
  }
  log->recs.push_back(k);
  return log->stop_after >= 0 && (int)log->recs.size() >= log->stop_after ? 1 : 0;
}

// Every report of the run: the in-house reporter's texts, formatted, and
// the lines of the reader's print hook.
struct Reports {
  std::vector<std::string> lines;
  bool Holds(const std::string &text) const {
    for (const std::string &l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

inline Reports *&ActiveReports() {
  static Reports *active = nullptr;
  return active;
}

inline void Observe(int, const char *, int, const char *message, va_list args) {
  if (!ActiveReports()) return;
  char text[512];
  vsnprintf(text, sizeof text, message, args);
  ActiveReports()->lines.push_back(text);
}

inline void PrintLine(const char *text) {
  if (ActiveReports()) ActiveReports()->lines.push_back(text);
}

// Captures reports while alive.
struct Capture {
  Reports reports;
  AF_MESSAGE_OBSERVER previous;
  Capture() {
    ActiveReports() = &reports;
    previous = AF_SetMessageObserver(Observe);
    DwgSetPrintHook(PrintLine);
  }
  ~Capture() {
    AF_SetMessageObserver(previous);
    DwgSetPrintHook(nullptr);
    ActiveReports() = nullptr;
  }
  Capture(const Capture &) = delete;
  Capture &operator=(const Capture &) = delete;
};

struct Conversion {
  Recorder log;
  int32_t rc = 0;
  Reports reports;
  int64_t entities = 0;
  // The records of one kind, in order.
  std::vector<const Rec *> Of(int kind) const {
    std::vector<const Rec *> v;
    for (const Rec &k : log.recs)
      if (k.kind() == kind) v.push_back(&k);
    return v;
  }
};

inline AF_DwgConverterOptions DefaultOptions() {
  AF_DwgConverterOptions o;
  memset(&o, 0, sizeof o);
  o.tolerance = 1e-6;
  return o;
}

// Writes the drawing, runs it through a converter of the options (output
// and its data set here) and keeps what came out.
inline Conversion Convert(const std::string &name, const dwgtw::Bytes &bytes,
                   AF_DwgConverterOptions options = DefaultOptions(), int stop_after = -1) {
  Conversion run;
  run.log.stop_after = stop_after;
  const std::string path = dwgtest::TmpPath(name);
  if (!dwgtw::WriteFile(path, bytes)) {
    run.rc = -999;
    return run;
  }
  Capture capture;
  DwgReader *reader = DwgCreateReader();
  const int32_t h = DwgOpenFile(reader, path.c_str());
  options.output = Record;
  options.output_data = &run.log;
  AF_DwgConverter *c = CreateDwgConverter(&options);
  run.rc = ConvertDwgFile(c, reader, h);
  run.entities = c ? c->entity_count : 0;
  FreeDwgConverter(&c);
  reader->last_error = 0;
  if (h >= 0) DwgCloseFile(reader, (int16_t)h);
  DwgDestroyReader(&reader);
  run.reports = capture.reports;
  return run;
}

// The entities as a drawing of the layers (layer 0 alone by default),
// converted.
inline Conversion ConvertEntities(const std::string &name, const std::vector<dwgtw::EntityIn> &ents,
                                  AF_DwgConverterOptions o = DefaultOptions(),
                                  std::vector<dwgame::Layer> layers = {{"0", 7, 0}}) {
  dwgame::Sketch s;
  s.layers = layers;
  s.entities = ents;
  return Convert(name, dwgame::Build(s), o);
}

// A point of the curve (Euclidean, 3 coordinates).
inline void CurvePoint(const AF_NURB &n, double t, double *p) {
  double h[4] = {0, 0, 0, 1};
  AF_EvNurbPoint(&n, 0, t, h);
  for (int i = 0; i < 3; i++) p[i] = i < n.dim ? h[i] : 0.0;
}

inline void Domain(const AF_NURB &n, double *t0, double *t1) {
  *t0 = n.knot[n.order - 2];
  *t1 = n.knot[n.cv_count - 1];
}

}  // namespace dwgconv

#endif
