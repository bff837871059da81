// dwg_ame_writer.h: the test writer's extended-data items and the AME solid
// data built from them, item by item as the AME table lays them out: the
// application name, the opening control item, the header words (a 16-bit,
// a 32-bit and a 16-bit item whose low four bits are the primitive code,
// then one more 16-bit item), the primitive's parameters and the closing
// control item.  Also a small drawing builder for the converter's tests:
// layers, application names, blocks with their bodies, entities.
#ifndef ZT_TESTS_DWG_AME_WRITER_H
#define ZT_TESTS_DWG_AME_WRITER_H

#include <stdint.h>

#include <string>
#include <vector>

#include "dwg_test_writer.h"

namespace dwgame {

using dwgtw::Bytes;

// Extended-data items: a code byte (the group code minus 1000) and the value.
struct Xdata {
  dwgtw::Out o;
  Xdata &app(int index) { return o.u8(1), o.i16(index), *this; }
  Xdata &control(char c) { return o.u8(2), o.u8(c), *this; }
  Xdata &text(const char *s);
  Xdata &i16(int v) { return o.u8(70), o.i16(v), *this; }
  Xdata &i32(int32_t v) { return o.u8(71), o.i32(v), *this; }
  Xdata &real(double v) { return o.u8(40), o.dbl(v), *this; }
  Xdata &point(double x, double y, double z) {
    const double p[3] = {x, y, z};
    return o.u8(10), o.xyz(p), *this;
  }
  Xdata &handle(const uint8_t h[8]) {
    o.u8(5);
    for (int i = 0; i < 8; i++) o.u8(h[i]);
    return *this;
  }
  Bytes bytes() const { return o.b; }
};

// An 8-byte handle with the value in its last bytes.
void Handle(uint32_t value, uint8_t out[8]);

// The AME data under the application name of APPID index `app`: header
// with the primitive code (and flags above it), then the items `body`
// gives, then the closing control item.
Bytes Ame(int app, int code, const Xdata &body, int flags = 0);
// The primitives by their parameters.
Bytes AmeBox(int app, double x, double y, double z);
Bytes AmeWedge(int app, double x, double y, double z);
Bytes AmeCylinder(int app, double r0, double r1, double h);
Bytes AmeCone(int app, double r0, double r1, double h);
Bytes AmeSphere(int app, double r);
Bytes AmeTorus(int app, double major, double minor);
// Profile points (x, y, w): w 1 ends an arc whose middle is the point before.
Bytes AmeExtrusion(int app, double height, const std::vector<double> &xyw);
Bytes AmeRevolution(int app, double degrees, const std::vector<double> &xyw);
// type 0 straight (length), 1 revolved (sweep degrees, axis offset c,
// rotation); theta in radians; axes R and S.
Bytes AmeFillet(int app, int type, double radius, double theta, double length_or_sweep, double c,
                double rotation, const double R[3], const double S[3]);
// operation 0 difference, 1 intersection, 2 union.
Bytes AmeBoolean(int app, int operation, uint32_t handle1, uint32_t handle2);

// ------------------------------------------------------ drawing builder

struct Layer {
  std::string name;
  int16_t color;
  uint16_t flags;  // 0x01 frozen
};

struct Block {
  std::string name;
  std::vector<dwgtw::EntityIn> body;  // between BLOCK and ENDBLK
  dwgtw::EntityIn head = dwgtw::Entity(DWG_BLOCK);
};

struct Sketch {
  int version = 3;
  std::vector<Layer> layers = {{"0", 7, 0}};
  std::vector<std::string> apps = {"ACAD"};
  std::vector<Block> blocks;
  std::vector<dwgtw::EntityIn> entities;
};

Bytes Build(const Sketch &s);

// Entity makers (record flags and options set for the fields given).
dwgtw::EntityIn Line(const double a[3], const double b[3]);
dwgtw::EntityIn Insert(int block, const double at[3], const double scale[3] = nullptr, double rotation = 0,
                       const double extrusion[3] = nullptr);
// An INSERT carrying extended data and a handle.
dwgtw::EntityIn AmeInsert(int block, int layer, uint32_t handle, const Bytes &xdata);
dwgtw::EntityIn Polyline(uint16_t flags, uint16_t m = 0, uint16_t n = 0, uint16_t surface_type = 0);
dwgtw::EntityIn Vertex(double x, double y, double z, int flags = 0, double bulge = 0, double w0 = 0,
                       double w1 = 0);
dwgtw::EntityIn FaceRecord(int i0, int i1, int i2, int i3);
dwgtw::EntityIn Seqend();

}  // namespace dwgame

#endif

namespace dwgame {

// The drawings of the import's end-to-end run and fuzz seeds (checked in
// as tests/data/dwg_import_scene.dwg and dwg_import_parts.dwg): the scene
// holds lines, circles, arcs, a thick circle, a bulged and a wide
// polyline, a 3DFACE, a polygon mesh, a polyface, a block inserted turned
// and scaled, and AME solids (a box, a cylinder, and a union of two kept
// boxes); the parts a few lines, a wedge and a sphere away from it.
Bytes ImportScene();
Bytes ImportParts();

}  // namespace dwgame
