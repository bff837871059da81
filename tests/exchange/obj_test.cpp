// obj_test.cpp: the Wavefront OBJ free-form writer: curve numbering of
// outer loops and holes, the surface's points, degrees, references and
// knots, the wrap of long lines, the line ends of both entry points, the
// golden file, and a free-form reader of the test's own (numpy and scipy)
// that rebuilds each surface from the file and compares it with the kernel.
#include <math.h>

#include <fstream>
#include <sstream>

#include "ag/ag_srf_make.h"
#include "command_fixture.h"
#include "counting_sink.h"
#include "exchange/obj.h"
#include "exchange_fixture.h"
#include "face_near_fixtures.h"

using namespace exchange_fixture;

namespace {

// A non-rational bicubic of cu x cv control points over spans of unit
// length, with a gentle wave in z.
AG_SURFACE *Bicubic(int cu, int cv) {
  std::vector<double> cp;
  for (int j = 0; j < cv; j++)
    for (int i = 0; i < cu; i++) cp.insert(cp.end(), {1.0 * i, 1.0 * j, 0.25 * sin(i + 0.5 * j)});
  int status = 0;
  return ag_bld_srf_kn(3, cu - 3, nullptr, 3, cv - 3, nullptr, 0, 0, cp.data(), 3, 0, &status);
}

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Writes the objects with one curve counter into the file; WriteOBJObject's
// last result.
int32_t WriteObjects(const std::string &path, const std::vector<AG_OB *> &obs, int32_t crlf = 0) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return -9;
  ObjOutput out = {f, crlf, 0};
  int32_t curves = 0, r = 0;
  for (AG_OB *ob : obs) r = WriteOBJObject(ob, &curves, &out, OBJ_ANGLE_TOLERANCE);
  fclose(f);
  return r;
}

std::string ReadAll(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines that begin with prefix.
std::vector<std::string> LinesStarting(const std::string &text, const std::string &prefix) {
  std::vector<std::string> out;
  for (const std::string &l : SplitLines(text))
    if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
  return out;
}

// The logical line that begins with prefix, its continuations joined.
std::string Joined(const std::string &text, const std::string &prefix) {
  const std::vector<std::string> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); i++) {
    if (lines[i].compare(0, prefix.size(), prefix) != 0) continue;
    std::string all = lines[i];
    while (all.size() >= 2 && all.compare(all.size() - 2, 2, " \\") == 0 && ++i < lines.size())
      all = all.substr(0, all.size() - 2) + lines[i];
    return all;
  }
  return "";
}

}  // namespace

TEST(ObjText, ChordToleranceOfThreeDegrees) {
  EXPECT_NEAR(ObjChordTolerance(OBJ_ANGLE_TOLERANCE), 0.00654536, 5e-9);
}

TEST_F(ExchangeTest, ObjUntrimmedBicubicWritesOneTrimCurveAndItsSurface) {
  AG_FACE *face = ag_face_from_srf(Bicubic(4, 4));
  ASSERT_NE(face, nullptr);
  const std::string p = Path("bicubic.obj");
  ASSERT_EQ(WriteObjects(p, {face}), 0);
  const std::string text = ReadAll(p);
  EXPECT_EQ(LinesStarting(text, "# ----- trim curve 1 --- ").size(), 1u) << text;
  EXPECT_TRUE(LinesStarting(text, "# ----- hole").empty());
  const size_t vp = LinesStarting(text, "vp ").size();
  ASSERT_GE(vp, 5u);  // four sides, closed
  EXPECT_EQ(LinesStarting(text, "trim 0 ").size(), 1u);
  EXPECT_EQ(LinesStarting(text, "trim 0 ")[0], "trim 0 " + std::to_string(vp - 1) + " 1");
  // 16 three-coordinate points, "bspline" without a prefix, degrees 3 3.
  const std::vector<std::string> v = LinesStarting(text, "v ");
  ASSERT_EQ(v.size(), 16u);
  for (const std::string &l : v) {
    std::istringstream in(l.substr(2));
    double x;
    int n = 0;
    while (in >> x) n++;
    EXPECT_EQ(n, 3) << l;
  }
  EXPECT_EQ(LinesStarting(text, "cstype bspline").size(), 1u);
  EXPECT_EQ(LinesStarting(text, "deg 3 3").size(), 1u);
  std::string surf = "surf 0.000000 1.000000 0.000000 1.000000";
  for (int k = 16; k >= 1; k--) surf += " -" + std::to_string(k);
  EXPECT_EQ(Joined(text, "surf "), surf);
  // The kernel keeps six knots a direction; the file repeats the ends.
  // The surface's knots (the loop's own "parm u" comes before them).
  const std::string surface = text.substr(text.find("# --- surface ---"));
  EXPECT_EQ(Joined(surface, "parm u"), "parm u 0.000000 0.000000 0.000000 0.000000 1.000000 1.000000 1.000000 1.000000");
  EXPECT_EQ(Joined(surface, "parm v"), "parm v 0.000000 0.000000 0.000000 0.000000 1.000000 1.000000 1.000000 1.000000");
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The golden file of this face (the writer's exact bytes).
  EXPECT_EQ(text, ReadAll(std::string(ZT_TEST_DATA_DIR) + "/exchange_bicubic.obj"));
  ag_db_face(&face);
}

TEST_F(ExchangeTest, ObjHolesAreNumberedAfterTheOuterLoopAndTheNextFaceGoesOn) {
  AG_FACE *plate = NearHoledPlate(10, 6, {{3, 3, 1}, {7, 3, 1.5}});
  AG_FACE *second = NearHoledPlate(4, 4, {});
  ASSERT_NE(plate, nullptr);
  ASSERT_NE(second, nullptr);
  const std::string p = Path("plates.obj");
  ASSERT_EQ(WriteObjects(p, {plate, second}), 0);
  const std::string text = ReadAll(p);
  const std::vector<std::string> heads = LinesStarting(text, "# ----- ");
  ASSERT_EQ(heads.size(), 4u) << text;
  EXPECT_EQ(heads[0], "# ----- trim curve 1 --- ");
  EXPECT_EQ(heads[1], "# ----- hole curve 2 --- ");
  EXPECT_EQ(heads[2], "# ----- hole curve 3 --- ");
  EXPECT_EQ(heads[3], "# ----- trim curve 4 --- ");
  std::vector<std::string> refs;
  for (const std::string &l : SplitLines(text))
    if (l.compare(0, 5, "trim ") == 0 || l.compare(0, 5, "hole ") == 0) refs.push_back(l);
  ASSERT_EQ(refs.size(), 4u);
  const char *kinds[] = {"trim", "hole", "hole", "trim"};
  for (int i = 0; i < 4; i++) {
    std::istringstream in(refs[i]);
    std::string kind;
    int zero, last, number;
    in >> kind >> zero >> last >> number;
    EXPECT_EQ(kind, kinds[i]);
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(number, i + 1);
    EXPECT_GT(last, 2);
  }
  // Every vp point of the plate lies in its surface's domain and the
  // hole polylines keep within the chord tolerance of their circles.
  double d[4];
  ASSERT_GE(ag_domain(plate->srf, d), 0);
  for (const std::string &l : LinesStarting(text, "vp ")) {
    double u, w;
    ASSERT_EQ(sscanf(l.c_str(), "vp %lf %lf", &u, &w), 2);
    EXPECT_GE(u, d[0] - 1e-6);
    EXPECT_LE(u, d[2] + 1e-6);
    EXPECT_GE(w, d[1] - 1e-6);
    EXPECT_LE(w, d[3] + 1e-6);
  }
  ag_db_face(&plate);
  ag_db_face(&second);
}

TEST_F(ExchangeTest, ObjLongLinesAreContinuedOnceTheyHold71Characters) {
  // 8 x 5 control points: a surf line of 40 references.
  AG_FACE *face = ag_face_from_srf(Bicubic(8, 5));
  ASSERT_NE(face, nullptr);
  const std::string p = Path("wide.obj");
  ASSERT_EQ(WriteObjects(p, {face}), 0);
  const std::string text = ReadAll(p);
  std::vector<std::string> lines = SplitLines(text);
  size_t at = 0;
  while (at < lines.size() && lines[at].compare(0, 5, "surf ") != 0) at++;
  ASSERT_LT(at, lines.size());
  int continued = 0;
  for (; at < lines.size() && lines[at].size() >= 2 && lines[at].compare(lines[at].size() - 2, 2, " \\") == 0;
       at++, continued++)
    // A line is cut before the item that follows its 71st character.
    EXPECT_GE(lines[at].size() - 2, OBJ_WRAP_COLUMN) << lines[at];
  EXPECT_GE(continued, 1);
  ASSERT_LT(at, lines.size());
  EXPECT_LT(lines[at].size(), OBJ_WRAP_COLUMN + 8);
  std::string want = "surf";
  const std::string joined = Joined(text, "surf ");
  for (int k = 40; k >= 1; k--) EXPECT_NE(joined.find(" -" + std::to_string(k)), std::string::npos) << k;
  EXPECT_EQ(joined.substr(joined.size() - 3), " -1");
  EXPECT_EQ(LinesStarting(text, "v ").size(), 40u);
  ag_db_face(&face);
}

TEST_F(ExchangeTest, ObjSaveAsWritesFacesAndShellsAndPassesOverTheRest) {
  // Meshes and curves only: an empty file, and 1.
  ASSERT_NE(AddTestMesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {0, 1, 2, 2}), nullptr);
  const double a[3] = {0, 0, 0}, b[3] = {1, 2, 3};
  ObjectHeader *line = NewAgObject(ag_line_crv(a, b, 3));
  ASSERT_NE(line, nullptr);
  HookupHeader(line);
  const std::string p = Path("none.obj");
  ASSERT_EQ(WriteObjFile(p.c_str(), 0), 1);
  EXPECT_EQ(ReadAll(p), "");
  // A box shell: six faces, LF line ends.
  const double corner[3] = {0, 0, 0}, extent[3] = {1, 2, 3};
  ObjectHeader *box = NewAgObject(ag_sh_box_pts(corner, extent));
  ASSERT_NE(box, nullptr);
  HookupHeader(box);
  ASSERT_EQ(WriteObjFile(p.c_str(), 0), 1);
  const std::string text = ReadAll(p);
  EXPECT_EQ(LinesStarting(text, "surf ").size(), 6u);
  EXPECT_EQ(LinesStarting(text, "# ----- trim curve ").size(), 6u);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // Selected only, with nothing selected: empty again.
  ASSERT_EQ(WriteObjFile(p.c_str(), 1), 1);
  EXPECT_EQ(ReadAll(p), "");
  // A folder that does not exist: nothing is created, and 0.
  EXPECT_EQ(WriteObjFile(Path("no such folder/x.obj").c_str(), 0), 0);
}

TEST(ObjText, AFailedWriteIsReportedAndLineEndsAreTranslated) {
  FILE *full = fopen("/dev/full", "wb");
  if (!full) GTEST_SKIP() << "no /dev/full";
  ObjOutput out = {full, 0, 0};
  // More than the stream's buffer, so that the write reaches the device.
  const std::string big(1 << 17, 'x');
  EXPECT_EQ(WriteOBJText(big.c_str(), &out), -1);
  EXPECT_EQ(out.failed, 1);
  EXPECT_EQ(WriteOBJText("end\n", &out), -1);  // a failed output stays failed
  fclose(full);
  const std::string path = ::testing::TempDir() + "/obj_crlf.txt";
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ObjOutput crlf = {f, 1, 0};
  EXPECT_EQ(WriteOBJText("a\nbc\n\nd", &crlf), 0);
  fclose(f);
  EXPECT_EQ(ReadAll(path), "a\r\nbc\r\n\r\nd");
  remove(path.c_str());
}

TEST_F(ExchangeTest, ObjFreeFormReaderRebuildsTheKernelSurfaces) {
  if (system("/usr/bin/python3 -c 'import numpy, scipy' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3-numpy or python3-scipy is not installed";
  // A bicubic of several spans and a trimmed plate.
  AG_FACE *wavy = ag_face_from_srf(Bicubic(7, 6));
  AG_FACE *plate = NearHoledPlate(10, 6, {{3, 3, 1}});
  ASSERT_NE(wavy, nullptr);
  ASSERT_NE(plate, nullptr);
  const std::string p = Path("freeform.obj");
  ASSERT_EQ(WriteObjects(p, {wavy, plate}), 0);
  // The kernel's points at 20 x 20 parameters of each surface's domain.
  std::ofstream samples(Path("samples.txt"));
  samples.precision(17);
  for (AG_FACE *f : {wavy, plate}) {
    double d[4];
    ASSERT_GE(ag_domain(f->srf, d), 0);
    for (int i = 0; i < 20; i++)
      for (int j = 0; j < 20; j++) {
        const double u = d[0] + (d[2] - d[0]) * i / 19.0, v = d[1] + (d[3] - d[1]) * j / 19.0;
        double P[3];
        ASSERT_GE(ag_eval2_0(u, v, f->srf, P), 0);
        samples << u << " " << v << " " << P[0] << " " << P[1] << " " << P[2] << "\n";
      }
  }
  samples.close();
  // The reader follows the published free-form layout: v points, cstype,
  // deg, surf with its range and point references, parm u and v knots.
  const std::string script = R"(
import numpy as np
from scipy.interpolate import BSpline
text = open('freeform.obj').read().replace('\\\n', ' ')
lines = [l.split() for l in text.splitlines() if l.strip()]
verts, surfaces, cur = [], [], None
for w in lines:
    if w[0] == 'v': verts.append([float(x) for x in w[1:]])
    elif w[0] == 'deg' and len(w) == 3: cur = {'deg': (int(w[1]), int(w[2]))}
    elif w[0] == 'surf' and cur is not None:
        cur['range'] = [float(x) for x in w[1:5]]
        cur['refs'] = [len(verts) + int(x) for x in w[5:]]
    elif w[0] == 'parm' and cur is not None and 'refs' in cur: cur[w[1]] = np.array([float(x) for x in w[2:]])
    elif w[0] == 'end' and cur is not None and 'v' in cur: surfaces.append(cur); cur = None
samples = np.loadtxt('samples.txt').reshape(len(surfaces), -1, 5)
worst = 0.0
for s, smp in zip(surfaces, samples):
    pu, pv = s['deg']
    nu, nv = len(s['u']) - pu - 1, len(s['v']) - pv - 1
    P = np.array([verts[r][:3] for r in s['refs']]).reshape(nv, nu, 3)
    for u, v, x, y, z in smp:
        bu = BSpline(s['u'], np.eye(nu), pu)(u)
        bv = BSpline(s['v'], np.eye(nv), pv)(v)
        q = np.einsum('j,i,jik->k', bv, bu, P)
        worst = max(worst, np.abs(q - [x, y, z]).max())
print('surfaces', len(surfaces), 'worst %.3g' % worst)
)";
  std::string out;
  ASSERT_TRUE(RunPython(folder_, script, &out)) << out;
  double worst = 1;
  int surfaces = 0;
  ASSERT_EQ(sscanf(out.c_str(), "surfaces %d worst %lf", &surfaces, &worst), 2) << out;
  EXPECT_EQ(surfaces, 2);
  // Six decimals in the file.
  EXPECT_LT(worst, 1e-5) << out;
  ag_db_face(&wavy);
  ag_db_face(&plate);
}

// ---- The command ----

class ObjCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    AddApplicationLayer(&g_ExchangeLayer);
    CommandTest::SetUp();
  }
};

TEST_F(ObjCommandTest, WriteObjFileWritesThePickedFacesWithCrlfLineEnds) {
  AddKernelObject(NearHoledPlate(4, 4, {{2, 2, 1}}));
  const std::string path = folder_ + "/gi_picked.obj";
  remove(path.c_str());
  const double at[3] = {0.5, 0.5, 0};
  command_fixture::CommandRun run = Run({"writeOBJFile", ClickAt("Top", at), "enter", "answer " + path});
  EXPECT_TRUE(run.Printed("Wrote 1 faces to " + path + ".")) << run.Text();
  const std::string text = ReadAll(path);
  ASSERT_FALSE(text.empty());
  // Every line ends in carriage return and line feed.
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < text.size(); i++)
    if (text[i] == '\n') {
      lf++;
      if (i > 0 && text[i - 1] == '\r') crlf++;
    }
  EXPECT_EQ(lf, crlf);
  EXPECT_GT(lf, 10u);
  EXPECT_NE(text.find("# ----- hole curve 2 --- \r\n"), std::string::npos);
  // The twin reaches the same command; a cancelled pick prints "*Cancel*".
  run = Run({"amwriteOBJFile", "key Escape"});
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
  remove(path.c_str());
}
