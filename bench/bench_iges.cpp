// IGES reading speed in MB/s: Debian's bearing.iges (occt-misc) and a
// generated 20 MB file of rational B-spline curves (126) and surfaces (128)
// written by this library, each read completely (sections, directory and
// every entity record) beside OCCT's IGESControl_Reader::ReadFile on the
// same bytes in the same run.  Items are bytes, so the ratio table compares
// throughput.  Then the import of bearing.iges into kernel objects (every
// independent entry through AF_ReadIGESToAG_Objects) beside OCCT's ReadFile
// and TransferRoots, and the B-rep (186) exports of a prism on a 200-gon
// and of the block drilled with 100 holes beside IGESControl_Writer in
// B-rep mode (AddShape, Write) of the same shapes.
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Vec.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "af/af.h"
#include "af_ag/af_ag.h"
#include "bench_drilled_block.h"
#include "bench_occt_iges.h"
#include "bench_util.h"

namespace {

// In order of preference: SampleFile takes the first one that exists and is not empty, so the
// second is read only where the first is absent.
const char *const kSampleFiles[] = {"/usr/share/opencascade/data/iges/bearing.iges",
                                    "/usr/share/opencascade/data/iges/hammer.iges"};
const long kGeneratedBytes = 20L * 1000 * 1000;

// A missing path gives -1 and an empty file 0, so callers test for more than 0 to mean a usable
// file.
long FileSize(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

/* Writes cubic curves of 24 cvs and bicubic 12 x 12 surfaces, some of them
 * rational, until the file passes the size.  Returns the path or "". */
char g_generated[64];

// An atexit handler takes no arguments, which is why the path lives in a global buffer and not in
// Generate.
void RemoveGenerated() { unlink(g_generated); }

std::string Generate() {
  char *path = g_generated;
  // mkstemp overwrites the six X's in place, so the template has to sit in writable memory; from
  // here on g_generated holds the real name.
  strcpy(path, "/tmp/zt_bench_igesXXXXXX");
  const int fd = mkstemp(path);
  if (fd < 0) return "";
  // Registered only once mkstemp has created the file, so the handler removes nothing but this
  // process's own file, also when a later step fails.
  atexit(RemoveGenerated);
  AF_IGESW_FILE w;
  memset(&w, 0, sizeof w);
  strcpy(w.file_name, "generated.igs");
  w.pFile = fdopen(fd, "wb");
  if (!w.pFile || AF_IGESW_CreateTempFile(&w)) return "";
  w.unit_system = AF_MILLIMETERS;
  w.scale = 1.0;
  w.tolerance = 1e-6;
  if (AF_IGESW_Begin(&w)) return "";
  double ccv[24 * 4], cknot[26];
  double scv[12 * 12 * 4], sknot[14];
  // There are order + cvs - 2 = 4 + 24 - 2 = 26 knots, the ends three times and not four: 0, 0, 0,
  // 1, 2, .., 20, 21, 21, 21.
  for (int i = 0; i < 26; i++) cknot[i] = i < 3 ? 0.0 : (i > 22 ? 21.0 : i - 2);
  // The same rule for 12 cvs gives 14 knots: 0, 0, 0, 1, .., 8, 9, 9, 9.
  for (int i = 0; i < 14; i++) sknot[i] = i < 3 ? 0.0 : (i > 10 ? 9.0 : i - 2);
  // Output goes to two files, so the sum of both is held against the limit. The entity that
  // crosses it is still written whole, so the result ends slightly above the limit.
  for (int k = 0; FileSize(path) + ftell(w.pTempFile) < kGeneratedBytes; k++) {
    // Three curves are followed by one surface, and every third entity is rational. The pattern
    // repeats after twelve: curves 0, 6 and 9 and surface 3 are rational, the other eight have
    // unit weights.
    const int rational = k % 3 == 0;
    AF_IGES_DE de;
    memset(&de, 0, sizeof de);
    if (k % 4 != 3) {
      for (int i = 0; i < 24; i++) {
        // The weight stays within 0.75 and 1.25, hence positive. The coordinates below are
        // multiplied by it because the cvs are homogeneous (wx, wy, wz, w).
        const double wt = rational ? 1.0 + 0.25 * sin(i + k) : 1.0;
        ccv[4 * i + 0] = (i + 0.1 * k) * wt;
        ccv[4 * i + 1] = sin(0.37 * i + k) * wt;
        ccv[4 * i + 2] = cos(0.11 * i * k) * wt;
        ccv[4 * i + 3] = wt;
      }
      AF_NURB n;
      // The layout is the rational one, four doubles per cv, also for the entities whose weights
      // are all 1.
      AF_InitNurb(3, 1, 4, 24, ccv, cknot, &n);
      if (AF_IGESW_Write126(&n, 0, 0, 0, 0, 0, 100.0, nullptr, &de, &w) <= 0) return "";
    } else {
      for (int i = 0; i < 144; i++) {
        const double wt = rational ? 1.0 + 0.125 * cos(i) : 1.0;
        // Integer division gives the row and the remainder the column: i = 29 lands at x = 2, y =
        // 5 + 0.01 k before weighting. The shift by k keeps successive surfaces from being
        // identical.
        scv[4 * i + 0] = (i / 12) * wt;
        scv[4 * i + 1] = (i % 12 + 0.01 * k) * wt;
        scv[4 * i + 2] = sin(0.3 * i) * wt;
        scv[4 * i + 3] = wt;
      }
      AF_NURB_SRF s;
      memset(&s, 0, sizeof s);
      s.dim = 3, s.is_rat = 1, s.order[0] = s.order[1] = 4, s.cv_count[0] = s.cv_count[1] = 12;
      // Both directions share one knot array, which works because order and cv count are equal in
      // u and v.
      s.knot[0] = s.knot[1] = sknot, s.cv = scv;
      int rev[2] = {0, 0}, closed[2] = {0, 0}, periodic[2] = {0, 0};
      if (AF_IGESW_WriteNurbSrf(&s, rev, 0, closed, periodic, 100.0, &de, &w) <= 0) return "";
    }
  }
  // The writer has to finish while both streams are open. Its result is kept so that both are
  // closed either way, and fclose flushes the last buffered bytes before anyone reads the path.
  const int rc = AF_IGESW_End(&w);
  fclose(w.pFile);
  fclose(w.pTempFile);
  return rc == 0 ? path : "";
}

// The static makes the file on the first call and keeps it for the process, so both libraries read
// the same bytes. A failure is remembered as "" and not retried. Callers evaluate this before
// their timed loop.
const std::string &GeneratedFile() {
  static const std::string path = Generate();
  return path;
}

std::string SampleFile() {
  for (const char *p : kSampleFiles)
    if (FileSize(p) > 0) return p;
  return "";
}

/* Reads every entity of the file; returns the entities read or -1. */
int ReadOurs(const std::string &path) {
  AF_IGESR_FILE r;
  memset(&r, 0, sizeof r);
  r.pFile = fopen(path.c_str(), "rb");
  if (!r.pFile) return -1;
  // Stays -1 if the file's sections cannot be read; a file that opens but yields no record returns
  // 0 instead.
  int read = -1;
  if (AF_IGESR_Begin(&r) == 0) {
    read = 0;
    for (int i = 0; i < r.DE_count; i++) {
      void *rec;
      // The return code is tested first because rec is not initialised and is only looked at after
      // a call that succeeded.
      if (AF_IGESR_GetEntity(&r, &r.DE_table[i], &rec) >= 0 && rec) read++;
    }
  }
  AF_IGESR_End(&r);
  fclose(r.pFile);
  return read;
}

void Report(benchmark::State &state, long bytes) {
  state.SetItemsProcessed(state.iterations() * bytes);
  state.SetBytesProcessed(state.iterations() * bytes);
  // An iteration-invariant rate is multiplied by the iterations and divided by the time: 20 MB
  // read 10 times in 2 s shows as 100.
  state.counters["MB/s"] = benchmark::Counter((double)bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void Zento(benchmark::State &state, const std::string &path) {
  if (path.empty()) {
    state.SkipWithError("file not available (install occt-misc)");
    return;
  }
  int entities = 0;
  for (auto _ : state) {
    entities = ReadOurs(path);
    benchmark::DoNotOptimize(entities);
  }
  // Checked once after the loop, which keeps the branch out of the timing; entities holds the
  // result of the last pass.
  if (entities < 0) state.SkipWithError("the file did not read");
  Report(state, FileSize(path));
}

void Occt(benchmark::State &state, const std::string &path) {
  if (path.empty()) {
    state.SkipWithError("file not available (install occt-misc)");
    return;
  }
  // OCCT reports each load on its default messenger; keep the table clean.
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  for (auto _ : state) {
    // A new reader for each pass, so that no model is carried over; its construction and
    // destruction are part of the measured time.
    IGESControl_Reader reader;
    const IFSelect_ReturnStatus rc = reader.ReadFile(path.c_str());
    benchmark::DoNotOptimize(rc);
    if (rc != IFSelect_RetDone) {
      state.SkipWithError("OCCT did not read the file");
      break;
    }
  }
  Report(state, FileSize(path));
}

void BM_SampleZento(benchmark::State &state) { Zento(state, SampleFile()); }
void BM_SampleOcct(benchmark::State &state) { Occt(state, SampleFile()); }
void BM_GeneratedZento(benchmark::State &state) { Zento(state, GeneratedFile()); }
void BM_GeneratedOcct(benchmark::State &state) { Occt(state, GeneratedFile()); }

// Receives each converted object from ImportOurs. user_data is the int counter passed there, and
// the object belongs to this callback, which deletes it at once so that objects do not pile up
// during the import.
int DropObject(AF_IGESR_FILE *, void *user_data, AF_IGES_DE *, AF_IGES_DE *, int, const float *,
               AG_OB *ob) {
  ++*static_cast<int *>(user_data);
  ag_ob_delete(&ob);
  return 0;
}

/* Imports every independent entry into kernel objects; the objects made,
 * or -1. */
int ImportOurs(const std::string &path) {
  static const int started = ag_init();  // the kernel's classes, once
  (void)started;
  AF_IGESR_FILE r;
  memset(&r, 0, sizeof r);
  r.pFile = fopen(path.c_str(), "rb");
  if (!r.pFile) return -1;
  int made = -1;
  if (AF_IGESR_Begin(&r) == 0) {
    made = 0;
    for (int i = 0; i < r.DE_count; i++) {
      const int status = r.DE_table[i].status;
      // The status digits are packed one per four bits. With 0x300, sub is 0 and use is 3, so the
      // entry is imported; with 0x310, sub is 1 and the entry is skipped, since it depends on
      // another entity.
      const int sub = (status >> 4) & 0xF, use = (status >> 8) & 0xF;
      if (sub == 0 && (use == 0 || use == 3))
        AF_ReadIGESToAG_Objects(&r, &r.DE_table[i], &made, DropObject);
    }
  }
  AF_IGESR_End(&r);
  fclose(r.pFile);
  return made;
}

void BM_ImportZento(benchmark::State &state) {
  const std::string path = SampleFile();
  if (path.empty()) {
    state.SkipWithError("file not available (install occt-misc)");
    return;
  }
  int made = 0;
  for (auto _ : state) {
    made = ImportOurs(path);
    benchmark::DoNotOptimize(made);
  }
  // Stricter than the reading benchmark: zero objects also counts as a failure here.
  if (made <= 0) state.SkipWithError("the file did not import");
  state.counters["objects"] = made;
  state.SetItemsProcessed(state.iterations());
}

void BM_ImportOcct(benchmark::State &state) { OcctImportIges(state, SampleFile()); }

/* The prism on the regular polygon of kPrismSides sides of radius 10, 5
 * high: ours as a kernel shell (the slab primitive), OCCT's as a solid. */
const int kPrismSides = 200;

// Returns null if the conversion fails; otherwise the caller owns the shell and has to delete it.
AG_SHELL *OurPrism() {
  static const int started = ag_init();
  (void)started;
  static double points[2 * (kPrismSides + 1)];
  // One code per segment, all zero through static initialisation. 200 segments over 201 points
  // means each one simply joins two neighbouring points.
  static unsigned char codes[kPrismSides];
  for (int i = 0; i <= kPrismSides; i++) {
    points[2 * i] = 10.0 * cos(2 * M_PI * i / kPrismSides);
    points[2 * i + 1] = 10.0 * sin(2 * M_PI * i / kPrismSides);
  }
  // The loop computes the last point at the angle 2 pi, where sin gives about -2.4e-16 and not 0.
  // Copying the first point closes the polygon exactly.
  points[2 * kPrismSides] = points[0];
  points[2 * kPrismSides + 1] = points[1];
  AF_SLAB slab;
  memset(&slab, 0, sizeof slab);
  AF_IdentityXform(slab.placement);
  slab.height = 5.0;
  slab.profile.segment_count = kPrismSides;
  slab.profile.point_count = kPrismSides + 1;
  slab.profile.points = points;
  slab.profile.segment_type = codes;
  AG_SHELL *sh = nullptr;
  return AF_ConvertSlabToAG_SHELL(&slab, &sh) == 0 ? sh : nullptr;
}

TopoDS_Shape OcctPrism() {
  BRepBuilderAPI_MakePolygon poly;
  for (int i = 0; i < kPrismSides; i++)
    poly.Add(gp_Pnt(10.0 * cos(2 * M_PI * i / kPrismSides), 10.0 * sin(2 * M_PI * i / kPrismSides), 0));
  // Close adds the edge back to the first point, so the loop above stops at 200 points where our
  // profile needs 201.
  poly.Close();
  BRepBuilderAPI_MakeFace face(poly.Wire());
  return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 5)).Shape();
}

/* The B-rep (186) export of a closed shell, made once (not timed). */
void ExportZento(benchmark::State &state, AG_SHELL *sh) {
  // Null is how the shape makers report failure. The shell is only read here and stays with the
  // caller, as one caller deletes it and the other keeps it for later runs.
  if (!sh) {
    state.SkipWithError("the shape could not be made");
    return;
  }
  for (auto _ : state) {
    AF_IGESW_FILE w;
    memset(&w, 0, sizeof w);
    strcpy(w.file_name, "brep.igs");
    // tmpfile has no name to clean up and vanishes on fclose, so each pass writes to a new empty
    // file.
    w.pFile = tmpfile();
    if (!w.pFile || AF_IGESW_CreateTempFile(&w)) {
      state.SkipWithError("no temporary file");
      break;
    }
    w.unit_system = AF_MILLIMETERS;
    w.scale = 1.0;
    w.tolerance = 1e-6;
    w.solid_setting = 186;
    w.surface_setting = 143;
    int rc = AF_IGESW_Begin(&w);
    // The writer returns a positive value on success, mapped here to 0 so that rc has one meaning.
    // A failed Begin skips the write.
    if (!rc) rc = AF_WriteAG_ObjectToIGES(sh, nullptr, 0, 0, 0, &w) > 0 ? 0 : -1;
    // End stands first in the condition so that it runs even when rc already reports a failure.
    if (AF_IGESW_End(&w) || rc) state.SkipWithError("the export failed");
    fclose(w.pFile);
    if (w.pTempFile) fclose(w.pTempFile);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ExportZento(benchmark::State &state) {
  AG_SHELL *sh = OurPrism();
  ExportZento(state, sh);
  ag_ob_delete_as(&sh);
}

/* The drilled block, ours made once for the whole run. */
AG_SHELL *OurDrilledBlock() {
  static AG_SHELL *sh = nullptr;
  // Tells "not built yet" from "built and failed", as sh is null in both cases; a failed cut is
  // thus not repeated on every call. The shell is shared, so callers must not delete it.
  static bool tried = false;
  if (!tried) {
    tried = true;
    ag_init();
    int failed_at = -1;
    sh = DrilledBlockOurs(1e-6, &failed_at);
    if (!sh) printf("drilled block: our cut fails at hole %d\n", failed_at);
  }
  return sh;
}

void BM_ExportHolesZento(benchmark::State &state) { ExportZento(state, OurDrilledBlock()); }

/* IGESControl_Writer in B-rep mode (AddShape, Write) of the same shape. */
void ExportOcct(benchmark::State &state, const TopoDS_Shape &shape) {
  Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_Printer));
  // Done before the loop so that the one-time set-up of the IGES controller is not timed.
  IGESControl_Controller::Init();
  char path[] = "/tmp/zt_bench_brepXXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  // Only the name is needed, because the writer opens the path itself; each pass overwrites the
  // same file.
  close(fd);
  for (auto _ : state) {
    IGESControl_Writer writer("MM", 1);
    writer.AddShape(shape);
    writer.ComputeModel();
    if (!writer.Write(path)) state.SkipWithError("OCCT did not write the file");
  }
  unlink(path);
  state.SetItemsProcessed(state.iterations());
}

void BM_ExportOcct(benchmark::State &state) { ExportOcct(state, OcctPrism()); }

void BM_ExportHolesOcct(benchmark::State &state) {
  // The benchmark library may call this function several times while it settles the iteration
  // count; the static keeps the block from being drilled again each time.
  static const TopoDS_Shape block = DrilledBlockOcct();
  ExportOcct(state, block);
}

// The two sides of a comparison share the name before the slash, so a new benchmark should be
// added as such a pair.
BENCHMARK(BM_SampleZento)->Name("read_bearing/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleOcct)->Name("read_bearing/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedZento)->Name("read_generated_20MB/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeneratedOcct)->Name("read_generated_20MB/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportZento)->Name("import_bearing/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportOcct)->Name("import_bearing/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportZento)->Name("export_brep_prism200/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOcct)->Name("export_brep_prism200/occt")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHolesZento)->Name("export_brep_100_holes/zento")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHolesOcct)->Name("export_brep_100_holes/occt")->Unit(benchmark::kMillisecond);


}  // namespace

ZT_BENCHMARK_MAIN();
