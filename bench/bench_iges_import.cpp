// The IGES front ends end to end, in the application started headless:
// ReadIgesFile's road (sections, entry filter, conversion, tidying, the
// progress on the console) with a callback that counts and drops each
// object, on Debian's hammer.iges (occt-misc) and on a generated file of
// 10^4 trimmed faces (144), beside OCCT's IGESControl_Reader ReadFile and
// TransferRoots on the same files.  Then WriteIgesFile of the 10^4 faces
// (the write dialog answered by the platform's script) beside
// IGESControl_Writer (AddShape, Write) of the shape OCCT read from the same
// file.  Items are files.
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <TopoDS_Shape.hxx>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_planar.h"
#include "ag/ag_topo_ops.h"
#include "bench_occt_iges.h"
#include "bench_util.h"
#include "display/display.h"
#include "display/model_file.h"
#include "document/document.h"
#include "exchange/exchange.h"
#include "exchange/iges.h"
#include "gi/gi_iges.h"
#include "shell/app.h"

extern const char *g_ProgramPathOverride;

namespace {

const char kHammer[] = "/usr/share/opencascade/data/iges/hammer.iges";
const int kFaces = 10000;

bool FileExists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// The application as zt_main starts it, once, in a folder of its own.
bool StartApplication() {
  static int started = -1;
  if (started >= 0) return started == 1;
  started = 0;
  if (PlatformStartHeadless() < 0) return false;
  static char dir[] = "/tmp/zt_bench_igesappXXXXXX";
  if (!mkdtemp(dir)) return false;
  static std::string program = std::string(dir) + "/zt_main";
  g_ProgramPathOverride = program.c_str();
  AddApplicationLayer(&g_DocumentLayer);
  AddApplicationLayer(&g_DisplayLayer);
  AddApplicationLayer(&g_ExchangeLayer);
  if (InitApplication(PlatformInstance(), "", SW_SHOWDEFAULT) != 1) return false;
  started = 1;
  return true;
}

// A ring of radii 1 and 0.5 about (x, y) in z = 0: a planar face with a
// hole, written as a 144 with its two loops.
AG_FACE *Ring(double x, double y) {
  const double c[3] = {x, y, 0}, n[3] = {0, 0, 1};
  int status = 0;
  AG_CURVE *outer = ag_crv_circle_crn(c, 1.0, n, 3, &status);
  AG_CURVE *inner = ag_crv_circle_crn(c, 0.5, n, 3, &status);
  AG_FACE *f = outer && inner ? ag_face_planar_2crv(outer, inner, 1e-6, 1e-8, &status) : nullptr;
  ag_ob_delete_as(&outer);
  ag_ob_delete_as(&inner);
  return f;
}

char g_generated[64];
void RemoveGenerated() { unlink(g_generated); }

// The 10^4 rings on a 100 x 100 grid through the bridge's writer.
std::string Generate() {
  strcpy(g_generated, "/tmp/zt_bench_facesXXXXXX");
  const int fd = mkstemp(g_generated);
  if (fd < 0) return "";
  atexit(RemoveGenerated);
  AF_IGESW_FILE *w = (AF_IGESW_FILE *)calloc(1, sizeof *w);
  strcpy(w->file_name, "faces.igs");
  w->pFile = fdopen(fd, "wb");
  bool ok = w->pFile && AF_IGESW_CreateTempFile(w) == 0;
  w->unit_system = AF_MILLIMETERS;
  w->scale = 1.0;
  w->tolerance = 1e-6;
  w->surface_setting = 144;
  ok = ok && AF_IGESW_Begin(w) == 0;
  for (int i = 0; ok && i < kFaces; i++) {
    AG_FACE *f = Ring(3.0 * (i % 100), 3.0 * (i / 100));
    ok = f && AF_WriteAG_ObjectToIGES(f, nullptr, 0, 0, 0, w) > 0;
    AG_OB *o = f;
    if (o) ag_ob_delete(&o);
  }
  ok = ok && AF_IGESW_End(w) == 0;
  if (w->pFile) fclose(w->pFile);
  if (w->pTempFile) fclose(w->pTempFile);
  free(w);
  return ok ? g_generated : "";
}

const std::string &Faces() {
  static const std::string path = StartApplication() ? Generate() : "";
  return path;
}

int CountAndDrop(AF_IGESR_FILE *, void *counter, AF_IGES_DE *, AF_IGES_DE *, int, const float *, AG_OB *ob) {
  if (!ob) return 0;
  ++*(int32_t *)counter;
  TidyIgesObject(ob);
  ag_ob_delete(&ob);
  return 0;
}

void ImportZento(benchmark::State &state, const std::string &path) {
  if (path.empty() || !FileExists(path.c_str()) || !StartApplication()) {
    state.SkipWithError("file not available (install occt-misc)");
    return;
  }
  int32_t objects = 0;
  for (auto _ : state) {
    if (ReadIgesFileWithCallback(path.c_str(), CountAndDrop, &objects) != 1) {
      state.SkipWithError("the file did not read");
      break;
    }
  }
  state.counters["objects"] = objects;
  state.SetItemsProcessed(state.iterations());
}

void BM_HammerZento(benchmark::State &state) { ImportZento(state, kHammer); }
void BM_HammerOcct(benchmark::State &state) { OcctImportIges(state, kHammer); }
void BM_FacesZento(benchmark::State &state) { ImportZento(state, Faces()); }
void BM_FacesOcct(benchmark::State &state) { OcctImportIges(state, Faces()); }

void BM_ExportZento(benchmark::State &state) {
  const std::string path = Faces();
  if (path.empty()) {
    state.SkipWithError("the faces could not be made");
    return;
  }
  ClearModel();
  if (ReadIgesFile(path.c_str()) != 1) {
    state.SkipWithError("the faces did not import");
    return;
  }
  char out[] = "/tmp/zt_bench_exportXXXXXX";
  const int fd = mkstemp(out);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  for (auto _ : state) {
    PlatformSetScript("key Enter\n");
    if (WriteIgesFile(out, 0) != 1) {
      state.SkipWithError("the export failed");
      break;
    }
  }
  PlatformSetScript("");
  unlink(out);
  ClearModel();
  state.SetItemsProcessed(state.iterations());
}

void BM_ExportOcct(benchmark::State &state) {
  const std::string path = Faces();
  if (path.empty()) {
    state.SkipWithError("the faces could not be made");
    return;
  }
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  IGESControl_Controller::Init();
  IGESControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
    state.SkipWithError("OCCT did not read the file");
    return;
  }
  reader.TransferRoots();
  const TopoDS_Shape shape = reader.OneShape();
  char out[] = "/tmp/zt_bench_occtoutXXXXXX";
  const int fd = mkstemp(out);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  for (auto _ : state) {
    IGESControl_Writer writer("MM", 0);
    writer.AddShape(shape);
    writer.ComputeModel();
    if (!writer.Write(out)) state.SkipWithError("OCCT did not write the file");
  }
  unlink(out);
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_HammerZento)->Name("import_hammer/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HammerOcct)->Name("import_hammer/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacesZento)->Name("import_faces_1e4/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FacesOcct)->Name("import_faces_1e4/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportZento)->Name("export_faces_1e4/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOcct)->Name("export_faces_1e4/occt")->Unit(benchmark::kMillisecond);

}  // namespace

ZT_BENCHMARK_MAIN();
