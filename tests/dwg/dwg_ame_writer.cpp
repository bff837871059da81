// dwg_ame_writer.cpp: extended-data items, AME solid data and the small
// drawing builder of the converter's tests.
#include "dwg_ame_writer.h"

#include <string.h>

namespace dwgame {

// Writes code byte 0, one length byte, then the characters without a terminating zero. The length
// has a single byte, so a string must stay within 255 characters.
Xdata &Xdata::text(const char *s) {
  const int n = (int)strlen(s);
  o.u8(0), o.u8(n);
  for (int i = 0; i < n; i++) o.u8((uint8_t)s[i]);
  return *this;
}

// The value goes in big-endian, in the last four of the eight bytes: 0xA3F leaves 0x0A in out[6]
// and 0x3F in out[7], which the converter's handle text shows as "A3F".
void Handle(uint32_t value, uint8_t out[8]) {
  memset(out, 0, 8);
  for (int i = 0; i < 4; i++) out[7 - i] = (uint8_t)(value >> (8 * i));
}

// The order and size of the header items matter beyond the reader: tests damage single code bytes
// by offset, such as 3 + 2 for the first 16-bit item after the name and the opening control, and 3
// + 2 + 3 for the 32-bit one.
Bytes Ame(int app, int code, const Xdata &body, int flags) {
  Xdata x;
  // The primitive code keeps only its low four bits and the flags sit above them: code 8 with
  // flags 1 gives 24, while a code of 16 would wrap to 0.
  x.app(app).control('{').i16(1).i32(7).i16((code & 0xF) | (flags << 4)).i16(0);
  x.o.raw(body.bytes());
  x.control('}');
  return x.bytes();
}

// For primitives whose whole parameter set fits in one point item; callers pass 0 for the
// coordinates they do not need.
static Bytes PointSolid(int app, int code, double x, double y, double z) {
  Xdata b;
  b.point(x, y, z);
  return Ame(app, code, b);
}

Bytes AmeBox(int app, double x, double y, double z) { return PointSolid(app, 0, x, y, z); }
Bytes AmeCone(int app, double r0, double r1, double h) { return PointSolid(app, 1, r0, r1, h); }
Bytes AmeCylinder(int app, double r0, double r1, double h) { return PointSolid(app, 2, r0, r1, h); }
Bytes AmeSphere(int app, double r) { return PointSolid(app, 3, r, 0, 0); }
Bytes AmeTorus(int app, double major, double minor) { return PointSolid(app, 4, major, minor, 0); }
Bytes AmeWedge(int app, double x, double y, double z) { return PointSolid(app, 10, x, y, z); }

static void Points(Xdata &b, const std::vector<double> &xyw) {
  // The bound drops an incomplete last triple, matching the rounded-down count the callers write:
  // seven numbers give a count of 2 and two points.
  for (size_t i = 0; i + 2 < xyw.size(); i += 3) b.point(xyw[i], xyw[i + 1], xyw[i + 2]);
}

// The count comes first and must agree with the points that follow. Two reals stand between them
// here, the height and a fixed 0, where a revolution has just one.
Bytes AmeExtrusion(int app, double height, const std::vector<double> &xyw) {
  Xdata b;
  b.i16((int)(xyw.size() / 3)).real(height).real(0.0);
  Points(b, xyw);
  return Ame(app, 8, b);
}

Bytes AmeRevolution(int app, double degrees, const std::vector<double> &xyw) {
  Xdata b;
  b.i16((int)(xyw.size() / 3)).real(degrees);
  Points(b, xyw);
  return Ame(app, 9, b);
}

// The parameters are packed as the type, then (radius, theta, length or sweep), then (c, rotation,
// 0), then the two axes as given; they are not made unit here.
Bytes AmeFillet(int app, int type, double radius, double theta, double length_or_sweep, double c,
                double rotation, const double R[3], const double S[3]) {
  Xdata b;
  b.i16(type).point(radius, theta, length_or_sweep).point(c, rotation, 0);
  b.point(R[0], R[1], R[2]).point(S[0], S[1], S[2]);
  return Ame(app, 5, b);
}

// The operands are named by handle, so they must equal the handles given to the AmeInsert calls of
// the two solids.
Bytes AmeBoolean(int app, int operation, uint32_t handle1, uint32_t handle2) {
  uint8_t h1[8], h2[8];
  Handle(handle1, h1);
  Handle(handle2, h2);
  Xdata b;
  b.i16(operation).handle(h1).handle(h2);
  return Ame(app, 7, b);
}

// ------------------------------------------------------ drawing builder

Bytes Build(const Sketch &s) {
  // Records refer to applications, layers and blocks by position, so the order of the sketch's
  // vectors fixes the indices its entities must use.
  dwgtw::DrawingIn d;
  d.version = s.version;
  d.header_size = s.version == 3 ? (int16_t)DWG_HEADER_FULL_SIZE : (int16_t)160;
  for (const std::string &a : s.apps) {
    DwgAppIdRecord r = {};
    // The record starts zeroed and the copy stops one byte short, so a name that is too long is
    // cut but still terminated.
    strncpy(r.name, a.c_str(), sizeof r.name - 1);
    d.tables[DWG_TABLE_APPID].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_APPID, &r, s.version));
  }
  for (const Layer &l : s.layers) {
    DwgLayerRecord r = dwgtw::LayerRecord(l.name.c_str(), l.color, l.flags);
    d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &r, s.version));
  }
  Bytes blocks;
  for (const Block &b : s.blocks) {
    // The size is taken before this block's entities are appended, so it is the block's start
    // offset within the block section; the first block gets 0.
    DwgBlockRecord r = dwgtw::BlockRecord(b.name.c_str(), (int32_t)blocks.size());
    d.tables[DWG_TABLE_BLOCK].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_BLOCK, &r, s.version));
    // Works on a copy, as the sketch is const, and wraps the body between the BLOCK head and an
    // ENDBLK so callers supply neither.
    std::vector<dwgtw::EntityIn> body = b.body;
    body.insert(body.begin(), b.head);
    body.push_back(dwgtw::Entity(DWG_ENDBLK));
    for (const dwgtw::EntityIn &e : body) {
      const Bytes rec = dwgtw::EncodeEntity(e, s.version, true);
      blocks.insert(blocks.end(), rec.begin(), rec.end());
    }
  }
  for (const dwgtw::EntityIn &e : s.entities) {
    const Bytes rec = dwgtw::EncodeEntity(e, s.version, false);
    d.entities.insert(d.entities.end(), rec.begin(), rec.end());
  }
  d.blocks = blocks;
  return dwgtw::BuildDrawing(d);
}

// Flags 0x04 (elevation) for a point off z = 0 on the types that keep z
// apart from their points.
static void Elevate(dwgtw::EntityIn &in, double z) {
  // The comma keeps both assignments under the test: flag and value are set together, or neither
  // is for z = 0.
  if (z != 0.0) in.flags |= 0x04, in.e.elevation = z;
}

dwgtw::EntityIn Line(const double a[3], const double b[3]) {
  dwgtw::EntityIn in = dwgtw::Entity(DWG_LINE);
  memcpy(in.e.u.line.start, a, 3 * sizeof(double));
  memcpy(in.e.u.line.end, b, 3 * sizeof(double));
  return in;
}

dwgtw::EntityIn Insert(int block, const double at[3], const double scale[3], double rotation,
                       const double extrusion[3]) {
  dwgtw::EntityIn in = dwgtw::Entity(DWG_INSERT);
  DwgInsertFields &n = in.e.u.insert;
  n.block = (uint16_t)block;
  memcpy(n.insertion, at, 3 * sizeof(double));
  Elevate(in, at[2]);
  // Without a scale, rotation or extrusion the matching option bits stay clear. The three scales
  // use 0x1, 0x2 and 0x8, since 0x4 belongs to the rotation.
  if (scale) {
    n.x_scale = scale[0], n.y_scale = scale[1], n.z_scale = scale[2];
    in.options |= 0x1 | 0x2 | 0x8;
  }
  if (rotation != 0) n.rotation = rotation, in.options |= 0x4;
  if (extrusion) {
    memcpy(in.e.extrusion, extrusion, 3 * sizeof(double));
    in.options |= 0x100;
  }
  return in;
}

// Places the solid at the origin. A caller may overwrite the x and y of the insertion afterwards,
// but a height also needs flag 0x04 and the elevation, because Insert has already run Elevate with
// z = 0.
dwgtw::EntityIn AmeInsert(int block, int layer, uint32_t handle, const Bytes &xdata) {
  const double origin[3] = {0, 0, 0};
  dwgtw::EntityIn in = Insert(block, origin);
  in.e.layer = (int16_t)layer;
  in.flags |= 0x40 | 0x20;
  in.extra_flags |= 0x02;
  in.xdata = xdata;
  // Matches the four low-order bytes that Handle fills.
  in.e.handle_length = 4;
  Handle(handle, in.e.handle);
  return in;
}

// The option bits are set whatever the values, zeros included. The vertices and a Seqend must
// follow as separate entities.
dwgtw::EntityIn Polyline(uint16_t flags, uint16_t m, uint16_t n, uint16_t surface_type) {
  dwgtw::EntityIn in = dwgtw::Entity(DWG_POLYLINE, 0, 0x1 | 0x10 | 0x20 | 0x100);
  DwgPolylineFields &p = in.e.u.polyline;
  p.polyline_flags = flags, p.m_count = m, p.n_count = n, p.surface_type = surface_type;
  return in;
}

dwgtw::EntityIn Vertex(double x, double y, double z, int flags, double bulge, double w0, double w1) {
  dwgtw::EntityIn in = dwgtw::Entity(DWG_VERTEX, 0, 0x1 | 0x2 | 0x4 | 0x8);
  DwgVertexFields &v = in.e.u.vertex;
  v.point[0] = x, v.point[1] = y, v.point[2] = z;
  Elevate(in, z);
  v.vertex_flags = flags, v.bulge = bulge, v.start_width = w0, v.end_width = w1;
  return in;
}

// Indices count the polyface's vertices from 1, and 0 leaves a corner out, so (1, 2, 3, 0) is a
// triangle.
dwgtw::EntityIn FaceRecord(int i0, int i1, int i2, int i3) {
  dwgtw::EntityIn in = dwgtw::Entity(DWG_VERTEX, 0, 0x4000 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100);
  DwgVertexFields &v = in.e.u.vertex;
  v.vertex_flags = 0x80;
  v.indices[0] = (int16_t)i0, v.indices[1] = (int16_t)i1, v.indices[2] = (int16_t)i2, v.indices[3] = (int16_t)i3;
  return in;
}

dwgtw::EntityIn Seqend() { return dwgtw::Entity(DWG_SEQEND); }

}  // namespace dwgame

namespace dwgame {

// Fixes the indices used below: application 1 is AME_SOL, layer 1 is AME_FRZ, layer 2 is WALLS,
// block 0 is AME_NIL and block 1 is *U1. Append new entries at the end, or those numbers shift.
static Sketch AmeBase() {
  Sketch s;
  s.apps = {"ACAD", "AME_SOL"};
  s.layers = {{"0", 7, 0}, {"AME_FRZ", 7, 0x01}, {"WALLS", 3, 0}};
  Block nil, u;
  nil.name = "AME_NIL";
  u.name = "*U1";
  s.blocks = {nil, u};
  return s;
}

// A test compares these bytes with the checked-in drawing and expects 21 records from the
// converter, so a change here means regenerating that copy with ZT_UPDATE_GOLDEN set and perhaps
// adjusting the count.
Bytes ImportScene() {
  Sketch s = AmeBase();
  Block mark;
  mark.name = "MARK";
  const double m0[3] = {0, 0, 0}, m1[3] = {2, 0, 0}, m2[3] = {0, 1, 0};
  mark.body = {Line(m0, m1), Line(m0, m2)};
  // Lands at index 2, after the two blocks of AmeBase, which is the number the Insert below uses.
  s.blocks.push_back(mark);
  std::vector<dwgtw::EntityIn> &e = s.entities;
  const double frame[4][3] = {{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}};
  // The modulo closes the frame: at i = 3 the line runs from corner 3 back to corner 0.
  for (int i = 0; i < 4; i++) e.push_back(Line(frame[i], frame[(i + 1) % 4]));
  dwgtw::EntityIn circle = dwgtw::Entity(DWG_CIRCLE);
  circle.e.u.circle.center[0] = -5, circle.e.u.circle.center[1] = 5, circle.e.u.circle.radius = 3;
  e.push_back(circle);
  dwgtw::EntityIn tube = dwgtw::Entity(DWG_CIRCLE, 0x08);
  tube.e.u.circle.center[0] = 5, tube.e.u.circle.center[1] = 5, tube.e.u.circle.radius = 2;
  tube.e.thickness = 4;
  e.push_back(tube);
  dwgtw::EntityIn arc = dwgtw::Entity(DWG_ARC);
  // Angles are in radians, here about 17 to 160 degrees.
  arc.e.u.arc.center[1] = -5, arc.e.u.arc.radius = 4, arc.e.u.arc.start_angle = 0.3, arc.e.u.arc.end_angle = 2.8;
  e.push_back(arc);
  // A closed polyline of four half circles and a wide open one.
  e.push_back(Polyline(1));
  const double sq[4][2] = {{-8, -8}, {-6, -8}, {-6, -6}, {-8, -6}};
  // A bulge is the tangent of a quarter of the arc's angle, so 1 gives a half circle; the closed
  // flag adds the fourth arc, from the last vertex to the first.
  for (const auto &p : sq) e.push_back(Vertex(p[0], p[1], 0, 0, 1));
  e.push_back(Seqend());
  e.push_back(Polyline(0));
  for (int i = 0; i < 4; i++) e.push_back(Vertex(2 + i, -8 + (i % 2), 0, 0, 0, 0.5, 0.5));
  e.push_back(Seqend());
  dwgtw::EntityIn face = dwgtw::Entity(DWG_3DFACE);
  face.e.u.face3d.corner1[0] = 6, face.e.u.face3d.corner2[0] = 9, face.e.u.face3d.corner3[0] = 9;
  face.e.u.face3d.corner3[1] = 3, face.e.u.face3d.corner4[0] = 6, face.e.u.face3d.corner4[1] = 2;
  e.push_back(face);
  // A polygon mesh 3 x 3 and a polyface of two triangles.
  e.push_back(Polyline(16, 3, 3));
  // The nine vertices must match the 3 x 3 given to Polyline, with j running fastest; the middle
  // one is raised to z = 1.
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) e.push_back(Vertex(-3 + i, -3 + j, (i == 1 && j == 1) ? 1 : 0, 64));
  e.push_back(Seqend());
  e.push_back(Polyline(64));
  const double pf[4][3] = {{3, -3, 0}, {5, -3, 0}, {5, -1, 1}, {3, -1, 0}};
  // All positions come before the face records that index them.
  for (const auto &p : pf) e.push_back(Vertex(p[0], p[1], p[2], 128 | 64));
  e.push_back(FaceRecord(1, 2, 3, 0));
  e.push_back(FaceRecord(1, 3, 4, 0));
  e.push_back(Seqend());
  // The block turned and scaled, on the layer WALLS.
  const double at[3] = {-2, 6, 0}, scale[3] = {1.5, 1.5, 1};
  dwgtw::EntityIn insert = Insert(2, at, scale, 0.5);
  insert.e.layer = 2;
  e.push_back(insert);
  // AME solids: a box and a cylinder, and two kept boxes joined.
  e.push_back(AmeInsert(1, 0, 0x101, AmeBox(1, 2, 2, 2)));
  e.push_back(AmeInsert(1, 0, 0x102, AmeCylinder(1, 1, 1, 3)));
  // The operands go through block 0 on layer AME_FRZ; the converter keeps that layer although it
  // is frozen.
  dwgtw::EntityIn a = AmeInsert(0, 1, 0x103, AmeBox(1, 2, 2, 2));
  a.e.u.insert.insertion[0] = -8, a.e.u.insert.insertion[1] = 1;
  dwgtw::EntityIn b = AmeInsert(0, 1, 0x104, AmeBox(1, 2, 2, 2));
  b.e.u.insert.insertion[0] = -7, b.e.u.insert.insertion[1] = 2;
  // Set by hand because the insertion was moved after Insert had run. The second box is thus
  // shifted by (1, 1, 1) from the first, and the two 2 x 2 x 2 boxes share a unit cube: their
  // union has volume 8 + 8 - 1 = 15.
  b.flags |= 0x04, b.e.elevation = 1;
  e.push_back(a);
  e.push_back(b);
  e.push_back(AmeInsert(1, 0, 0x105, AmeBoolean(1, 2, 0x103, 0x104)));
  return Build(s);
}

// Compared with its own checked-in copy as well, with 4 records expected. The lines and insertion
// points start at x = 12, beyond the scene's frame that ends at 10, and the handles differ from
// the scene's.
Bytes ImportParts() {
  Sketch s = AmeBase();
  std::vector<dwgtw::EntityIn> &e = s.entities;
  const double a[3] = {12, -10, 0}, b[3] = {16, -10, 0}, c[3] = {16, -6, 0};
  e.push_back(Line(a, b));
  e.push_back(Line(b, c));
  dwgtw::EntityIn wedge = AmeInsert(1, 0, 0x201, AmeWedge(1, 3, 2, 1));
  wedge.e.u.insert.insertion[0] = 12, wedge.e.u.insert.insertion[1] = 2;
  e.push_back(wedge);
  dwgtw::EntityIn ball = AmeInsert(1, 0, 0x202, AmeSphere(1, 1.5));
  ball.e.u.insert.insertion[0] = 14, ball.e.u.insert.insertion[1] = 7;
  e.push_back(ball);
  return Build(s);
}

}  // namespace dwgame
