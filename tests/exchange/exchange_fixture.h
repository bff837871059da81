// exchange_fixture.h: the application started as zt_main starts it, the
// exchange layer included, with helpers to write input files, list the
// model's meshes in creation order, and run the independent readers
// (ezdxf through Debian's python, assimp's command-line tool) when they
// are installed.
#ifndef TESTS_EXCHANGE_EXCHANGE_FIXTURE_H
#define TESTS_EXCHANGE_EXCHANGE_FIXTURE_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "display/objects.h"
#include "document/object.h"
#include "exchange/exchange.h"
#include "viewport_fixture.h"

namespace exchange_fixture {

// The model's objects of a class, oldest (first created) first.
inline std::vector<ObjectHeader *> ObjectsOfClass(int32_t classId) {
  std::vector<ObjectHeader *> v;
  for (ObjectHeader *h = FirstHeader; h; h = h->next)
    if (h->classId == classId) v.insert(v.begin(), h);
  return v;
}

inline std::vector<MeshObject *> Meshes() {
  std::vector<MeshObject *> v;
  for (ObjectHeader *h : ObjectsOfClass(MeshObjectClassId)) v.push_back(MeshOf(h));
  return v;
}

// A mesh of the points and faces (copied), linked into the model.
inline ObjectHeader *AddTestMesh(const std::vector<double> &points, const std::vector<int32_t> &faces) {
  double *p = (double *)malloc(points.size() * sizeof(double));
  int32_t *f = (int32_t *)malloc(faces.size() * sizeof(int32_t));
  memcpy(p, points.data(), points.size() * sizeof(double));
  memcpy(f, faces.data(), faces.size() * sizeof(int32_t));
  ObjectHeader *h = NewMeshObject((int32_t)(points.size() / 3), (int32_t)(faces.size() / 4), p, f);
  if (h) HookupHeader(h);
  return h;
}

// Output of a shell command, and whether it exited with 0.
inline bool RunCapture(const std::string &command, std::string *out) {
  out->clear();
  FILE *p = popen(command.c_str(), "r");
  if (!p) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  return pclose(p) == 0;
}

inline bool HaveEzdxf() {
  return system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

inline bool HaveAssimp() { return system("assimp version >/dev/null 2>&1") == 0; }

// The number after "label:" in assimp's report of a raw import (no
// post-processing); -1 when it fails.
inline long AssimpCount(const std::string &path, const char *label) {
  std::string out;
  if (!RunCapture("assimp info '" + path + "' -r 2>/dev/null", &out)) return -1;
  const size_t at = out.find(label);
  if (at == std::string::npos) return -1;
  return strtol(out.c_str() + at + strlen(label), NULL, 10);
}

// Runs a python script (ezdxf); its output.
inline bool RunPython(const std::string &folder, const std::string &script, std::string *out) {
  const std::string path = folder + "/peer.py";
  FILE *f = fopen(path.c_str(), "w");
  if (!f) return false;
  fputs(script.c_str(), f);
  fclose(f);
  return RunCapture("cd '" + folder + "' && /usr/bin/python3 peer.py 2>&1", out);
}

}  // namespace exchange_fixture

class ExchangeTest : public ViewportTest {
 protected:
  void SetUp() override {
    AddApplicationLayer(&g_ExchangeLayer);
    ViewportTest::SetUp();
  }
  std::string Path(const std::string &name) { return folder_ + "/" + name; }
  std::string Write(const std::string &name, const std::string &text) {
    const std::string p = Path(name);
    EXPECT_TRUE(WriteFile(p, text));
    return p;
  }
  // True when some console line holds the text.
  bool Holds(const std::string &text) {
    for (const std::string &l : Lines())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

#endif
