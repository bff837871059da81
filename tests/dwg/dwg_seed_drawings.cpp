// dwg_seed_drawings.cpp: the sample drawings of the drawing-reader tests.
#include "dwg_seed_drawings.h"

#include <string.h>

namespace dwgseed {

using dwgtw::Bytes;
using dwgtw::EntityIn;

// Builds one sample drawing as bytes, in format version 2 or 3, and the shape font that its text
// style names. SeedDrawing fills a DrawingIn with header bytes, encoded table records, blocks and
// entities, and dwgtw::BuildDrawing turns that into a file. The small helpers pair the fields they
// set with option bits, because the encoder writes an optional field only when its bit is on.
// Append notes where records start within their run; adding the section starts from the layout
// gives the file offsets in SeedMap. Blocks are named by index, so their order must not change.
static EntityIn SeedLine(double x0, double y0, double x1, double y1) {
  EntityIn in = dwgtw::Entity(DWG_LINE);
  in.e.u.line.start[0] = x0, in.e.u.line.start[1] = y0;
  in.e.u.line.end[0] = x1, in.e.u.line.end[1] = y1;
  return in;
}

// Option bits 0x1 and 0x4 put x_scale and rotation in the record. The y and z scales have bits of
// their own, 0x2 and 0x8, and are left out.
static EntityIn SeedInsert(int block, double x) {
  EntityIn in = dwgtw::Entity(DWG_INSERT, 0, 0x1 | 0x4);
  in.e.u.insert.block = (uint16_t)block;
  in.e.u.insert.insertion[0] = x;
  in.e.u.insert.x_scale = 2, in.e.u.insert.rotation = 0.5;
  return in;
}

// Bit 0x8 is set for every vertex, so vertex_flags is written even when it is 0; more adds bits
// for further fields, such as 0x4 for a bulge.
static EntityIn SeedVertex(double x, double y, int flags, uint16_t more = 0) {
  EntityIn in = dwgtw::Entity(DWG_VERTEX, 0, (uint16_t)(0x8 | more));
  in.e.u.vertex.point[0] = x, in.e.u.vertex.point[1] = y;
  in.e.u.vertex.vertex_flags = flags;
  return in;
}

// Appends records, noting where each starts relative to the run.
static void Append(Bytes &run, std::vector<int32_t> &starts, const std::vector<EntityIn> &ins, int version,
                   bool in_block) {
  for (const EntityIn &in : ins) {
    // The offset is taken before the bytes go in, so the first record of an empty run starts at 0.
    starts.push_back((int32_t)run.size());
    const Bytes r = dwgtw::EncodeEntity(in, version, in_block);
    run.insert(run.end(), r.begin(), r.end());
  }
}

Bytes SeedDrawing(int version, SeedMap *map) {
  dwgtw::DrawingIn d;
  d.version = version;
  // 160 is above the limits 80 and 159 but not above 204, so a version 2 header lacks just the one
  // item that needs more than 204.
  d.header_size = version == 3 ? (int16_t)DWG_HEADER_FULL_SIZE : (int16_t)160;
  // Neighbouring bytes differ by 7, wrapping at 256, so a field read one byte off gives another
  // value. Byte 0x5E, for example, is 94 * 7 = 658, stored as 146.
  for (int i = 0; i < DWG_HEADER_FULL_SIZE; i++) d.vars[i] = (uint8_t)(i * 7);
  const double height = 2.0;
  // Must follow the fill loop, which would overwrite these eight bytes with its pattern.
  memcpy(d.vars + 0x0E0, &height, 8);
  // Tables: one record or two each.
  DwgAppIdRecord app = {};
  strcpy(app.name, "ACAD");
  d.tables[DWG_TABLE_APPID].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_APPID, &app, version));
  DwgDimStyleRecord dim = {};
  strcpy(dim.name, "STANDARD");
  d.tables[DWG_TABLE_DIMSTYLE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_DIMSTYLE, &dim, version));
  DwgLayerRecord l0 = dwgtw::LayerRecord("0", 7), l1 = dwgtw::LayerRecord("WALLS", 3);
  d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &l0, version));
  d.tables[DWG_TABLE_LAYER].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LAYER, &l1, version));
  DwgLtypeRecord lt = {};
  strcpy(lt.name, "DASHED");
  // The encoder writes as many dashes as dash_count says, so the count must match the values set.
  // The pattern length is the sum of the dash sizes without sign: 0.5 + 0.25 = 0.75.
  lt.dash_count = 2, lt.dashes[0] = 0.5, lt.dashes[1] = -0.25, lt.pattern_length = 0.75;
  d.tables[DWG_TABLE_LTYPE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_LTYPE, &lt, version));
  DwgStyleRecord st = dwgtw::StyleRecord("STANDARD", "dwg_seed_font");
  d.tables[DWG_TABLE_STYLE].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_STYLE, &st, version));
  DwgUcsRecord ucs = {};
  strcpy(ucs.name, "U");
  ucs.x_axis[0] = ucs.y_axis[1] = 1;
  d.tables[DWG_TABLE_UCS].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_UCS, &ucs, version));
  DwgViewRecord view = {};
  strcpy(view.name, "V");
  d.tables[DWG_TABLE_VIEW].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_VIEW, &view, version));
  DwgViewportRecord vp = {};
  strcpy(vp.name, "*ACTIVE");
  d.tables[DWG_TABLE_VIEWPORT].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_VIEWPORT, &vp, version));
  // Blocks: 0 a plain one, 1 inserting itself, 2 and 3 inserting each
  // other, 4 an external reference.
  Bytes blocks;
  // block_starts gets an entry for each record, offsets one for each whole block; both count from
  // the start of the block section.
  std::vector<int32_t> block_starts, offsets;
  // Wraps a body in its BLOCK head and an ENDBLK. The body is taken by value, so adding to it
  // leaves the caller's list alone. Passing true for in_block makes the encoder drop handles in
  // version 2.
  auto block = [&](std::vector<EntityIn> body, EntityIn head) {
    offsets.push_back((int32_t)blocks.size());
    body.insert(body.begin(), head);
    body.push_back(dwgtw::Entity(DWG_ENDBLK));
    Append(blocks, block_starts, body, version, true);
  };
  EntityIn plain = dwgtw::Entity(DWG_BLOCK);
  block({SeedLine(0, 0, 1, 0), SeedLine(1, 0, 1, 1)}, plain);
  block({SeedLine(0, 0, 0, 1), SeedInsert(1, 1)}, plain);
  block({SeedLine(0, 0, 2, 0), SeedInsert(3, 1)}, plain);
  block({SeedLine(0, 0, 0, 2), SeedInsert(2, 1)}, plain);
  // The encoder writes block_text1 in version 3 only, so in version 2 the option bit stays off;
  // set, it would announce a string that is not in the record.
  EntityIn xref = dwgtw::Entity(DWG_BLOCK, 0, version == 3 ? 0x2 : 0);
  DwgSetString(&xref.e.u.block.block_text1, "dwg_seed_child");
  EntityIn hidden = dwgtw::Entity(DWG_TEXT);
  DwgSetString(&hidden.e.u.text.text, "xref text");
  block({hidden, SeedLine(3, 3, 4, 4)}, xref);
  const uint16_t block_flags[] = {0, 0, 0, 0, 0x04};
  const char *names[] = {"PLAIN", "SELF", "A", "B", "XREF"};
  // Records go in the order in which the blocks were built, so index i in the table, names,
  // offsets and block_flags is the same block that SeedInsert(i, x) refers to.
  for (int i = 0; i < 5; i++) {
    DwgBlockRecord b = dwgtw::BlockRecord(names[i], offsets[i], block_flags[i]);
    d.tables[DWG_TABLE_BLOCK].push_back(dwgtw::EncodeTableRecord(DWG_TABLE_BLOCK, &b, version));
  }
  // Entities: every type once, with options, xdata and a handle.
  std::vector<EntityIn> ents;
  EntityIn line = SeedLine(-1, -1, 5, 5);
  // 0x01 writes the color, 0x08 the thickness, 0x20 the handle and 0x40 the extra_flags byte,
  // whose bit 0x02 in turn brings in the extended data.
  line.flags = 0x01 | 0x20 | 0x40 | 0x08;
  line.extra_flags = 0x02;
  line.xdata = {0xE8, 3, 0, 'A', 'B', 'C'};
  line.e.color = 1, line.e.thickness = 1.5;
  // A handle sits at the right end of its eight bytes: with length 2 the encoder takes handle[6]
  // and handle[7], giving 1F 02.
  line.e.handle_length = 2, line.e.handle[6] = 0x1F, line.e.handle[7] = 0x02;
  // Kept so that the map can find this record's offset in entity_starts, which runs parallel to
  // ents.
  const size_t xdata_index = ents.size();
  ents.push_back(line);
  // With flag 0x04 the point is written as x and y, without z.
  EntityIn point = dwgtw::Entity(DWG_POINT, 0x04);
  ents.push_back(point);
  EntityIn circle = dwgtw::Entity(DWG_CIRCLE, 0x02, 0x1);
  circle.e.u.circle.radius = 2, circle.e.extrusion[2] = 1, circle.e.linetype = 0;
  ents.push_back(circle);
  EntityIn arc = dwgtw::Entity(DWG_ARC);
  arc.e.u.arc.radius = 1, arc.e.u.arc.end_angle = 2;
  ents.push_back(arc);
  // Bits 0x1, 0x2 and 0x8 write rotation, width factor and style. The entity is built here but
  // joins ents near the end.
  EntityIn text = dwgtw::Entity(DWG_TEXT, 0, 0x1 | 0x2 | 0x8);
  text.e.u.text.height = 1, text.e.u.text.width_factor = 1, text.e.u.text.rotation = 0.25;
  DwgSetString(&text.e.u.text.text, "Ab%%d%%065");
  EntityIn trace = dwgtw::Entity(DWG_TRACE);
  trace.e.u.trace.corner2[0] = 1, trace.e.u.trace.corner3[1] = 1;
  ents.push_back(trace);
  EntityIn solid = dwgtw::Entity(DWG_SOLID, 0x08);
  solid.e.thickness = 1, solid.e.u.solid.corner2[0] = 1, solid.e.u.solid.corner3[1] = 1, solid.e.u.solid.corner4[0] = 1;
  solid.e.u.solid.corner4[1] = 1;
  ents.push_back(solid);
  // Inserts each of the five blocks once, at x = 0, 10, 20, 30 and 40, so the self-inserting and
  // mutually inserting ones are reached from the entities too.
  for (int b = 0; b < 5; b++) ents.push_back(SeedInsert(b, b * 10.0));
  EntityIn attdef = dwgtw::Entity(DWG_ATTDEF);
  DwgSetString(&attdef.e.u.attdef.tag, "T");
  attdef.e.u.attdef.height = 1, attdef.e.u.attdef.width_factor = 1;
  EntityIn attrib = dwgtw::Entity(DWG_ATTRIB);
  DwgSetString(&attrib.e.u.attrib.value, "V");
  attrib.e.u.attrib.height = 1, attrib.e.u.attrib.width_factor = 1;
  EntityIn pline = dwgtw::Entity(DWG_POLYLINE, 0, 0x1);
  pline.e.u.polyline.polyline_flags = 0x01;
  ents.push_back(pline);
  EntityIn bulged = SeedVertex(0, 0, 0, 0x4);
  bulged.e.u.vertex.bulge = 0.5;
  ents.push_back(bulged);
  ents.push_back(SeedVertex(2, 0, 0));
  ents.push_back(SeedVertex(2, 2, 0));
  ents.push_back(dwgtw::Entity(DWG_SEQEND));
  // Bits 0x10 and 0x20 write m_count and n_count; 2 by 2 calls for the four vertices that follow.
  EntityIn mesh = dwgtw::Entity(DWG_POLYLINE, 0, 0x1 | 0x10 | 0x20);
  mesh.e.u.polyline.polyline_flags = 0x10 | 0x01 | 0x20;
  mesh.e.u.polyline.m_count = 2, mesh.e.u.polyline.n_count = 2;
  ents.push_back(mesh);
  // k % 2 and k / 2 walk the grid row by row: (0,0), (1,0), (0,1), (1,1).
  for (int k = 0; k < 4; k++) ents.push_back(SeedVertex(k % 2, k / 2, 0x40));
  ents.push_back(dwgtw::Entity(DWG_SEQEND));
  EntityIn pface = dwgtw::Entity(DWG_POLYLINE, 0, 0x1);
  pface.e.u.polyline.polyline_flags = 0x40;
  ents.push_back(pface);
  for (int k = 0; k < 3; k++) ents.push_back(SeedVertex(k, k * k, 0xC0));
  // 0x4000 leaves out the point, 0x8 writes the flags, and the bits 0x20 to 0x100 write the four
  // indices.
  EntityIn face = dwgtw::Entity(DWG_VERTEX, 0, 0x4000 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100);
  face.e.u.vertex.vertex_flags = 0x80;
  face.e.u.vertex.indices[0] = 1, face.e.u.vertex.indices[1] = 2, face.e.u.vertex.indices[2] = -3;
  // Taken before the push. In version 2 no face is added and this index belongs to the SEQEND,
  // which is why the map then gets -1.
  const size_t face_index = ents.size();
  if (version == 3) ents.push_back(face);
  ents.push_back(dwgtw::Entity(DWG_SEQEND));
  ents.push_back(dwgtw::Entity(DWG_LINE3D));
  ents.push_back(dwgtw::Entity(DWG_SHAPE));
  EntityIn face3d = dwgtw::Entity(DWG_3DFACE, 0, 0x1);
  face3d.e.u.face3d.corner2[0] = 1, face3d.e.u.face3d.corner3[1] = 1, face3d.e.u.face3d.corner4[1] = 1;
  ents.push_back(face3d);
  EntityIn dimension = dwgtw::Entity(DWG_DIMENSION, 0, 0x1 | 0x4);
  dimension.e.u.dimension.dim_block = 0;
  DwgSetString(&dimension.e.u.dimension.dim_text, "12.5");
  ents.push_back(dimension);
  EntityIn viewport = dwgtw::Entity(DWG_VIEWPORT);
  viewport.e.u.viewport.width = 4;
  ents.push_back(viewport);
  // Texts last: without their font the flattening ends at the first.
  ents.push_back(text);
  ents.push_back(attdef);
  ents.push_back(attrib);
  Bytes entities;
  std::vector<int32_t> entity_starts;
  Append(entities, entity_starts, ents, version, false);
  d.entities = entities;
  d.blocks = blocks;
  dwgtw::Layout layout;
  const Bytes file = dwgtw::BuildDrawing(d, &layout);
  if (map) {
    map->layout = layout;
    for (int t = 0; t < DWG_TABLE_COUNT; t++) {
      // Repeats the writer's own rule, the longest record but at least 8 bytes, and must stay
      // equal to it. It holds as long as d.record_size is not set.
      int size = 8;
      for (const Bytes &r : d.tables[t]) size = (int)r.size() > size ? (int)r.size() : size;
      for (size_t i = 0; i < d.tables[t].size(); i++)
        map->record_starts.push_back(layout.table_address[t] + (int32_t)i * size);
    }
    map->ltype_record = layout.table_address[DWG_TABLE_LTYPE];
    for (int32_t s : entity_starts) map->entity_starts.push_back(layout.entities_start + s);
    for (int32_t s : block_starts) map->entity_starts.push_back(layout.blocks_start + s);
    // Table records come first, then entities, then block records, so entity_starts must be
    // complete before this copy.
    map->record_starts.insert(map->record_starts.end(), map->entity_starts.begin(), map->entity_starts.end());
    map->xdata_record = layout.entities_start + entity_starts[xdata_index];
    map->face_record = version == 3 ? layout.entities_start + entity_starts[face_index] : -1;
  }
  // The strings may go only now: both Append calls had to read them while encoding.
  for (EntityIn *in : {&xref, &hidden, &text, &attdef, &attrib, &dimension}) DwgFreeEntityData(&in->e);
  return file;
}

Bytes SeedFont() {
  using dwgtw::FontShape;
  // Covers every character of the sample text "Ab%%d%%065" as well as '?' and the 'V' of the
  // attribute value. Numbers rise from 0 to 129, the same bounds that are passed to
  // BuildShapeFont.
  const std::vector<FontShape> shapes = {
      {0, {'s', 'e', 'e', 'd', 0, 9, 3, 0, 0}},
      {'%', {1, 0x24, 2, 0x20, 1, 0x2C, 0}},
      {'0', {1, 12, 4, 0, 127, 12, (uint8_t)-4, 0, 127, 2, 8, 6, 0, 0}},
      {'5', {1, 9, 4, 0, 0, 4, (uint8_t)-4, 0, 0, 4, 0, 0, 2, 0x60, 0}},
      {'6', {1, 13, 3, 3, 40, 3, (uint8_t)-3, 40, 0, 0, 0}},
      {'?', {1, 0x34, 0x30, 0x3C, 2, 0x40, 0}},
      {'A', {2, 5, 1, 0x4A, 0x46, 6, 2, 0x20, 1, 0x4E, 2, 0x20, 0}},
      {'V', {14, 9, 1, 1, 2, 2, 0, 0, 1, 0x4C, 0x44, 2, 0x20, 0}},
      {'b', {3, 2, 7, 'A', 4, 2, 10, 1, 2, 11, 1, 2, 3, 4, 5, 8, 6, 0, 0}},
      {'d', {1, 0x50, 0x56, 2, 0x20, 0}},
      {127, {1, 0x22, 0x26, 0x2A, 0x2E, 0}},
      {128, {1, 0x30, 2, 0x1B, 1, 0x34, 0}},
      {129, {1, 12, 6, 0, 127, 12, (uint8_t)-6, 0, 127, 0}}};
  return dwgtw::BuildShapeFont(" 1.0", 0, 129, shapes);
}

}  // namespace dwgseed
