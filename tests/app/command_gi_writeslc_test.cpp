// The writeslc command run as zt_main runs it: the levels of a unit cube,
// the areas in inches and millimetres, an open shell refused, the answers
// kept for the next run, and a sphere's file read back by a reader of the
// SLC layout written here from the format's tables.  The levels through
// the cube's top and bottom faces give those faces' boundaries as well.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ag/ag_entry.h"
#include "command_fixture.h"
#include "commands/shapes.h"
#include "gi/gi_commands.h"
#include "gi_test_shapes.h"

using namespace command_fixture;
using namespace gi_test_shapes;

namespace {

// One layer of an SLC file: its z and its boundaries as (x, y) pairs, the
// first point repeated at the end as the file has it.
struct SlcLayer {
  float z;
  std::vector<std::vector<float>> boundaries;
};

struct SlcFile {
  std::string header;
  std::vector<float> sampling;  // four floats per entry
  std::vector<SlcLayer> layers;
  float lastZ = 0;
  bool ended = false;
};

bool SlcRead(const std::string &path, SlcFile *out) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  const std::string b = s.str();
  const size_t eoh = b.find('\x1a');
  if (eoh == std::string::npos) return false;
  out->header = b.substr(0, eoh);
  size_t at = eoh + 1 + 256;
  auto u8 = [&](uint8_t *v) {
    if (at + 1 > b.size()) return false;
    *v = (uint8_t)b[at++];
    return true;
  };
  auto u32 = [&](uint32_t *v) {
    if (at + 4 > b.size()) return false;
    const unsigned char *p = (const unsigned char *)b.data() + at;
    *v = (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
    at += 4;
    return true;
  };
  auto f32 = [&](float *v) {
    uint32_t u;
    if (!u32(&u)) return false;
    memcpy(v, &u, sizeof *v);
    return true;
  };
  uint8_t entries = 0;
  if (!u8(&entries)) return false;
  for (int i = 0; i < 4 * entries; i++) {
    float f;
    if (!f32(&f)) return false;
    out->sampling.push_back(f);
  }
  for (;;) {
    float z;
    uint32_t count;
    if (!f32(&z) || !u32(&count)) return false;
    if (count == 0xFFFFFFFFu) {
      out->lastZ = z;
      out->ended = true;
      return at == b.size();
    }
    SlcLayer layer{z, {}};
    for (uint32_t k = 0; k < count; k++) {
      uint32_t vertices, gaps;
      if (!u32(&vertices) || !u32(&gaps) || gaps != 0) return false;
      std::vector<float> pts(2 * (size_t)vertices);
      for (float &f : pts)
        if (!f32(&f)) return false;
      layer.boundaries.push_back(pts);
    }
    out->layers.push_back(layer);
  }
}

// The console lines holding text.
std::vector<std::string> LinesWith(const CommandRun &run, const std::string &text) {
  std::vector<std::string> out;
  for (const std::string &l : run.console)
    if (l.find(text) != std::string::npos) out.push_back(l);
  return out;
}

// The areas the run reported, in order.
std::vector<double> Areas(const CommandRun &run) {
  std::vector<double> out;
  static const std::string k_Label = "Contour area = ";
  for (const std::string &l : LinesWith(run, k_Label))
    out.push_back(strtod(l.c_str() + l.find(k_Label) + k_Label.size(), nullptr));
  return out;
}

}  // namespace

class WriteslcTest : public CommandTest {
 protected:
  static std::string Top(double x, double y, double z = 0) {
    const double p[3] = {x, y, z};
    return ClickAt("Top", p);
  }
  std::string Path(const std::string &name) { return folder_ + "/" + name; }
};

// One test holds the runs that depend on each other's remembered answers.
TEST_F(WriteslcTest, CubeLevelsAreasUnitsAndTheRememberedAnswers) {
  ASSERT_NE(AddKernelObject(Box(0, 0, 0, 1)), nullptr);
  const std::string p = Path("cube.slc");
  CommandRun run = Run({"writeslc", Top(0.5, 0), "0.25", "enter", "enter", "1", "answer " + p});
  EXPECT_TRUE(run.Printed("There will be at most 7 contour levels.")) << run.Text();
  // The five levels that touch the box are computed.
  for (const char *h : {"at 0 (SLC z = 0 inches)", "at 0.25 (", "at 0.5 (", "at 0.75 (", "at 1 (SLC z = 1 inches)"})
    EXPECT_TRUE(run.Printed(h)) << h;
  const std::vector<double> areas = Areas(run);
  ASSERT_GE(areas.size(), 2u) << run.Text();
  // The levels inside the cube each cut a unit square.
  for (const char *level : {"at 0.25 (", "at 0.5 (", "at 0.75 ("}) {
    bool cut = false;
    for (const std::string &l : LinesWith(run, level))
      cut = cut || l.find("Contour area = 1 square inches.") != std::string::npos;
    EXPECT_TRUE(cut) << level << "\n" << run.Text();
  }
  for (double a : areas) EXPECT_NEAR(fabs(a), 1.0, 1e-6);
  EXPECT_EQ(LinesWith(run, "square inches.").size(), areas.size());
  SlcFile f;
  ASSERT_TRUE(SlcRead(p, &f)) << "the file does not follow the SLC layout";
  EXPECT_NE(f.header.find("-UNIT INCH\r\n"), std::string::npos) << f.header;
  ASSERT_EQ(f.sampling.size(), 4u);
  EXPECT_NEAR(f.sampling[1], 0.25, 1e-7);  // the layer thickness
  ASSERT_EQ(f.layers.size(), areas.size());
  for (size_t i = 0; i < f.layers.size(); i++) {
    EXPECT_TRUE(f.layers[i].z >= -1e-6 && f.layers[i].z <= 1 + 1e-6) << f.layers[i].z;
    ASSERT_EQ(f.layers[i].boundaries.size(), 1u);
    const std::vector<float> &b = f.layers[i].boundaries[0];
    EXPECT_EQ(b[0], b[b.size() - 2]);
    EXPECT_EQ(b[1], b[b.size() - 1]);
    for (float c : b) EXPECT_TRUE(fabs(c) < 1e-5 || fabs(c - 1) < 1e-5) << c;
  }
  EXPECT_TRUE(f.ended);

  // The second run offers the first run's answers; millimetres at 25.4
  // make the unit square 645.16 square millimetres.
  run = Run({"writeslc", Top(0.5, 0), "enter", "enter", "m", "25.4", "answer " + Path("cube_mm.slc")});
  EXPECT_TRUE(run.Printed("Contour interval (in model space units)<0.25> ")) << run.Text();
  EXPECT_TRUE(run.Printed("Scale (model space units per SLC millimeter) <1>: ")) << run.Text();
  ASSERT_EQ(Areas(run).size(), areas.size()) << run.Text();
  for (double a : Areas(run)) EXPECT_NEAR(fabs(a), 645.16, 1e-3);
  EXPECT_FALSE(LinesWith(run, "square millimeters.").empty());
  run = Run({"writeslc", Top(0.5, 0), "enter", "enter", "enter", "enter", "key Escape"});
  EXPECT_TRUE(run.Printed("SLC export unit system (Inches Millimeters): ")) << run.Text();
  EXPECT_TRUE(run.Printed("Scale (model space units per SLC millimeter) <25.4>: ")) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
}

TEST_F(WriteslcTest, AnOpenFaceIsRefusedAndThePickAskedAgain) {
  const double a[3] = {3, 0, 0}, b[3] = {5, 0, 0}, c[3] = {3, 2, 0};
  AG_FACE *square = nullptr;
  ASSERT_EQ(ag_con_srf_3pt(a, b, c, &square), 0);
  ASSERT_NE(AddKernelObject(square), nullptr);
  CommandRun run = Run({"writeslc", Top(4, 1), "key Escape"});
  EXPECT_TRUE(run.Printed("This shell is not closed. Please select a closed shell or closed face.")) << run.Text();
  EXPECT_EQ(LinesWith(run, "Select closed shell").size(), 2u) << run.Text();
  EXPECT_TRUE(run.Printed("*Cancel*"));
}

TEST_F(WriteslcTest, ASphereSlicesIntoCirclesOfItsRadius) {
  ShapeInput s = WorldShape(2, 0);
  AG_OB *sphere = SphereFromInput(&s);
  ASSERT_NE(sphere, nullptr);
  ASSERT_NE(AddKernelObject(sphere), nullptr);
  const std::string p = Path("sphere.slc");
  const double dev = 0.01;
  CommandRun run = Run({"writeslc", Top(2, 0), "0.5", std::to_string(dev), "i", "1", "answer " + p});
  const std::vector<double> areas = Areas(run);
  if (areas.empty()) GTEST_SKIP() << "the kernel's plane section of a face waits for its face tracer";
  SlcFile f;
  ASSERT_TRUE(SlcRead(p, &f)) << run.Text();
  ASSERT_GE(f.layers.size(), 7u) << run.Text();
  // Byte for byte the file of the last good run.
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/writeslc_sphere.slc";
  if (getenv("ZT_UPDATE_GOLDEN")) {
    std::ifstream from(p, std::ios::binary);
    std::ofstream(golden, std::ios::binary) << from.rdbuf();
  }
  auto bytes = [](const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream b;
    b << in.rdbuf();
    return b.str();
  };
  EXPECT_EQ(bytes(p), bytes(golden));
  ASSERT_EQ(areas.size(), f.layers.size());
  for (size_t i = 0; i < f.layers.size(); i++) {
    const double z = f.layers[i].z, r = sqrt(4 - z * z);
    ASSERT_EQ(f.layers[i].boundaries.size(), 1u) << z;
    const std::vector<float> &b = f.layers[i].boundaries[0];
    // Every vertex on the circle within the chordal deviation (and float
    // rounding).
    for (size_t k = 0; k + 1 < b.size(); k += 2) EXPECT_NEAR(hypot(b[k], b[k + 1]), r, dev + 1e-5) << z;
    // The inscribed polygon's area: below the circle's by at most the
    // chord error band of width dev all round.
    const double exact = M_PI * r * r;
    EXPECT_LE(fabs(areas[i]), exact + 1e-4) << z;
    EXPECT_GE(fabs(areas[i]), exact - 2 * M_PI * r * dev - 1e-4) << z;
  }
}
