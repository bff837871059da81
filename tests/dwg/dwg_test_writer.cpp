// dwg_test_writer.cpp: the test-only drawing writer.  Its header layout,
// record layouts and check value are written here from the format's byte
// tables, apart from the reader, so that a round trip checks both.
#include "dwg_test_writer.h"

#include <stdio.h>
#include <string.h>

namespace dwgtw {

// Turns drawing structures into the bytes of a drawing file, and shape lists into a font file. The
// Out methods append little-endian numbers and strings to a buffer; EncodeEntity and
// EncodeTableRecord use them to make single records. Callers join the entity and block records
// into runs, put all parts in a DrawingIn and pass it to BuildDrawing, which works out every
// address before it writes the first byte. Several inputs can override a length, count or size, so
// a test can also write a file that contradicts itself.
void Out::i16(int v) {
  u8(v & 0xFF);
  u8((v >> 8) & 0xFF);
}

void Out::i32(int32_t v) {
  // Shifting the unsigned copy keeps the sign out of the shifts; -1 becomes FF FF FF FF.
  const uint32_t u = (uint32_t)v;
  for (int i = 0; i < 4; i++) u8((u >> (8 * i)) & 0xFF);
}

void Out::dbl(double v) {
  uint64_t u;
  // Copies the bit pattern and then writes it low byte first, whatever the byte order of the host.
  // 2.0 gives seven zero bytes and then 0x40.
  memcpy(&u, &v, 8);
  for (int i = 0; i < 8; i++) u8((int)((u >> (8 * i)) & 0xFF));
}

// Fills a field of exactly n bytes. Shorter text is padded with zeros, longer text is cut, and
// text of n or more characters leaves no terminator. A null pointer gives n zeros.
void Out::text(const char *s, int n) {
  const int have = s ? (int)strlen(s) : 0;
  for (int i = 0; i < n; i++) u8(i < have ? (uint8_t)s[i] : 0);
}

// Writes a 16-bit length and then the characters, with no terminator: "12.5" becomes 04 00 and
// four bytes. Null is written as length 0.
void Out::counted(const char *s) {
  const int n = s ? (int)strlen(s) : 0;
  i16(n);
  for (int i = 0; i < n; i++) u8((uint8_t)s[i]);
}

// A bitwise CRC with the reflected polynomial 0xA001. No input at all returns the start value
// 0xC0C1.
uint16_t Crc16(const uint8_t *bytes, size_t n) {
  uint16_t crc = 0xC0C1;
  for (size_t i = 0; i < n; i++) {
    crc ^= bytes[i];
    // The bit shifted out decides whether the polynomial is mixed in. For a first byte of 0xC1 the
    // value becomes 0xC000, whose eight low bits are all zero, so eight plain shifts leave 0x00C0.
    for (int bit = 0; bit < 8; bit++) crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
  }
  return crc;
}

static const char *StringOf(const DwgString &s) { return s.text ? s.text : ""; }

// The type's fields in file order.
static void TypeFields(Out &o, const EntityIn &in, int version) {
  const DwgEntity &e = in.e;
  // Each option bit below switches one field on. The order of the tests is the order in the file,
  // which is not always the order of the bits, so lines must not be regrouped.
  const uint16_t op = in.options;
  const bool r12 = version == 3;
  // Flag 0x04 drops z from these points, which makes each one 16 bytes instead of 24.
  auto flagged_point = [&](const double *p) {
    if (in.flags & 0x04) o.xy(p);
    else o.xyz(p);
  };
  switch (e.type) {
    case DWG_LINE:
      flagged_point(e.u.line.start);
      flagged_point(e.u.line.end);
      if (op & 0x1) o.xyz(e.extrusion);
      break;
    case DWG_POINT:
      flagged_point(e.u.point.point);
      if (op & 0x1) o.xyz(e.extrusion), o.dbl(e.u.point.angle);
      break;
    case DWG_CIRCLE:
      o.xy(e.u.circle.center);
      o.dbl(e.u.circle.radius);
      if (op & 0x1) o.xyz(e.extrusion);
      break;
    case DWG_TEXT: {
      const DwgTextFields &t = e.u.text;
      o.xy(t.insertion);
      o.dbl(t.height);
      o.counted(StringOf(t.text));
      if (op & 0x1) o.dbl(t.rotation);
      if (op & 0x2) o.dbl(t.width_factor);
      if (op & 0x4) o.dbl(t.oblique);
      if (op & 0x8) o.u8(t.style);
      if (op & 0x10) o.u8(t.generation);
      if (op & 0x20) o.u8(t.h_justify);
      if (op & 0x40) o.xy(t.alignment);
      if (op & 0x80) o.xyz(e.extrusion);
      // Bit 0x100 counts in version 3 alone; in version 2 it stays in the options word but no byte
      // follows.
      if ((op & 0x100) && r12) o.u8(t.v_justify);
      break;
    }
    case DWG_ARC:
      o.xy(e.u.arc.center);
      o.dbl(e.u.arc.radius), o.dbl(e.u.arc.start_angle), o.dbl(e.u.arc.end_angle);
      if (op & 0x1) o.xyz(e.extrusion);
      break;
    case DWG_TRACE:
    case DWG_SOLID:
      // SOLID is read through u.trace as well, though callers fill u.solid, so the corners of both
      // union members must lie at the same places.
      o.xy(e.u.trace.corner1), o.xy(e.u.trace.corner2), o.xy(e.u.trace.corner3), o.xy(e.u.trace.corner4);
      if (op & 0x1) o.xyz(e.extrusion);
      break;
    case DWG_BLOCK:
      // The base point is always present; the bit only chooses between three coordinates and two.
      if (op & 0x1) o.xyz(e.u.block.base);
      else o.xy(e.u.block.base);
      if (r12 && (op & 0x2)) o.counted(StringOf(e.u.block.block_text1));
      if (r12 && (op & 0x4)) o.counted(StringOf(e.u.block.block_text2));
      break;
    case DWG_INSERT: {
      const DwgInsertFields &n = e.u.insert;
      o.i16(n.block);
      o.xy(n.insertion);
      if (op & 0x1) o.dbl(n.x_scale);
      if (op & 0x2) o.dbl(n.y_scale);
      if (op & 0x4) o.dbl(n.rotation);
      if (op & 0x8) o.dbl(n.z_scale);
      if (op & 0x10) o.i16(n.columns);
      if (op & 0x20) o.i16(n.rows);
      if (op & 0x40) o.dbl(n.column_spacing);
      if (op & 0x80) o.dbl(n.row_spacing);
      if (op & 0x100) o.xyz(e.extrusion);
      break;
    }
    case DWG_ATTDEF:
    case DWG_ATTRIB: {
      // The two types share order and option bits and differ in their strings: ATTDEF has three,
      // ATTRIB two.
      const bool def = e.type == DWG_ATTDEF;
      const DwgAttdefFields &d = e.u.attdef;
      const DwgAttribFields &a = e.u.attrib;
      o.xy(def ? d.insertion : a.insertion);
      o.dbl(def ? d.height : a.height);
      if (def) o.counted(StringOf(d.default_value)), o.counted(StringOf(d.prompt)), o.counted(StringOf(d.tag));
      else o.counted(StringOf(a.value)), o.counted(StringOf(a.tag));
      o.u8(def ? d.attribute_flags : a.attribute_flags);
      if (op & 0x1) o.u8(def ? d.field_length : a.field_length);
      if (op & 0x2) o.dbl(def ? d.rotation : a.rotation);
      if (op & 0x4) o.dbl(def ? d.width_factor : a.width_factor);
      if (op & 0x8) o.dbl(def ? d.oblique : a.oblique);
      if (op & 0x10) o.u8(def ? d.style : a.style);
      if (op & 0x20) o.u8(def ? d.generation : a.generation);
      if (op & 0x40) o.u8(def ? d.h_justify : a.h_justify);
      if (op & 0x80) o.xy(def ? d.alignment : a.alignment);
      if (op & 0x100) o.xyz(e.extrusion);
      if ((op & 0x200) && r12) o.u8(def ? d.v_justify : a.v_justify);
      break;
    }
    case DWG_SEQEND: o.i32(e.u.seqend.sequence_word); break;
    case DWG_POLYLINE: {
      const DwgPolylineFields &p = e.u.polyline;
      if (op & 0x1) o.u8(p.polyline_flags);
      if (op & 0x2) o.dbl(p.start_width);
      if (op & 0x4) o.dbl(p.end_width);
      if (op & 0x8) o.xyz(e.extrusion);
      if (op & 0x10) o.i16(p.m_count);
      if (op & 0x20) o.i16(p.n_count);
      if (op & 0x40) o.i16(p.m_density);
      if (op & 0x80) o.i16(p.n_density);
      if (op & 0x100) o.i16(p.surface_type);
      break;
    }
    case DWG_VERTEX: {
      const DwgVertexFields &v = e.u.vertex;
      // Leaving out the point is possible in version 3 only; in version 2 bit 0x4000 has no effect
      // here.
      const bool no_point = r12 && (op & 0x4000);
      if (!no_point) o.xy(v.point);
      if (op & 0x1) o.dbl(v.start_width);
      if (op & 0x2) o.dbl(v.end_width);
      if (op & 0x4) o.dbl(v.bulge);
      if (op & 0x8) o.u8(v.vertex_flags);
      if (op & 0x10) o.dbl(v.tangent);
      if ((op & 0x20) && !no_point) o.xyz(e.extrusion);
      if (r12) {
        // k moves on only when a bit is set, so the indices are packed: with 0x40 as the only bit,
        // indices[0] is written, not indices[1]. With all four bits, indices[0] to indices[3]
        // follow in order.
        int k = 0;
        for (uint16_t bit : {0x20, 0x40, 0x80, 0x100})
          if (op & bit) o.i16(v.indices[k++]);
      }
      break;
    }
    case DWG_3DFACE: {
      const Dwg3dFaceFields &f = e.u.face3d;
      flagged_point(f.corner1), flagged_point(f.corner2), flagged_point(f.corner3), flagged_point(f.corner4);
      // Version 2 never gets the edge flags, even with the bit set.
      if ((op & 0x1) && r12) o.i16(f.edge_flags);
      break;
    }
    case DWG_DIMENSION: {
      const DwgDimensionFields &d = e.u.dimension;
      o.i16(d.dim_block);
      o.xyz(d.dim_point1);
      o.xy(d.dim_point2);
      if (op & 0x1) o.xy(d.dim_point3);
      if (op & 0x2) o.u8(d.dim_type);
      if (op & 0x4) o.counted(StringOf(d.dim_text));
      if (op & 0x8) o.xyz(d.dim_point4);
      if (op & 0x10) o.xyz(d.dim_point5);
      if (op & 0x20) o.xyz(d.dim_point6);
      if (op & 0x40) o.xy(d.dim_point7);
      if (op & 0x80) o.dbl(d.dim_value1);
      if (op & 0x100) o.dbl(d.dim_value2);
      if (op & 0x200) o.dbl(d.dim_value3);
      if (op & 0x400) o.dbl(d.dim_value4);
      // The bits jump from 0x400 to 0x2000: 0x800 and 0x1000 write no field.
      if (op & 0x2000) o.dbl(d.dim_value5);
      if (op & 0x4000) o.xyz(e.extrusion);
      if (r12 && (op & 0x8000)) o.i16(d.dim_style);
      break;
    }
    case DWG_VIEWPORT:
      o.xyz(e.u.viewport.center);
      o.dbl(e.u.viewport.width), o.dbl(e.u.viewport.height);
      o.i16(e.u.viewport.viewport_word);
      break;
    default: break;  // SHAPE, ENDBLK, LINE3D, unknown codes: no fields
  }
}

// Writes the common head, the fields chosen by flags, the type's own fields, the padding, and a
// check value over all of it. With in_block true, a version 2 record carries no handle.
Bytes EncodeEntity(const EntityIn &in, int version, bool in_block) {
  const DwgEntity &e = in.e;
  Out o;
  // The type takes seven bits; the top bit marks an erased entity.
  o.u8((e.type & 0x7F) | (in.erased ? 0x80 : 0));
  o.u8(in.flags);
  // Holds the place at bytes 2 and 3, since the length is known only when the whole record is
  // built.
  o.i16(0);  // the length, set below
  o.i16(e.layer);
  o.i16(in.options);
  if (in.flags & 0x40) o.u8(in.extra_flags);
  // Looks at extra_flags alone, so a caller who sets 0x02 must set flag 0x40 too, or the byte that
  // announces the data is not in the record.
  if (in.extra_flags & 0x02) {
    // -99 means the real size. Any other value, negative ones included, is written as given while
    // the data itself stays whole.
    o.i16(in.xdata_length != -99 ? in.xdata_length : (int)in.xdata.size());
    o.raw(in.xdata);
  }
  if (in.flags & 0x01) o.u8(e.color);
  if (in.flags & 0x02) o.i16(e.linetype);
  // For these type numbers flag 0x04 adds no elevation. TypeFields uses the same flag to choose
  // two or three coordinates for a point.
  const bool flat = e.type == 1 || e.type == 2 || e.type == 21 || e.type == 22;
  if ((in.flags & 0x04) && !flat) o.dbl(e.elevation);
  if (in.flags & 0x08) o.dbl(e.thickness);
  if ((in.flags & 0x20) && (version == 3 || !in_block)) {
    const int n = e.handle_length;
    // handle_count changes only the count byte; the number of handle bytes that follow is still
    // handle_length.
    o.u8(in.handle_count >= 0 ? in.handle_count : n);
    // The handle is right-aligned in eight bytes, so length 2 takes handle[6] and handle[7]. The
    // length must be from 0 to 8.
    for (int i = 0; i < n; i++) o.u8(e.handle[8 - n + i]);
  }
  if (version == 3 && (in.flags & 0x40) && (in.extra_flags & 0x04)) o.i16(e.space_flag);
  TypeFields(o, in, version);
  // Padding lies inside the record: both the length and the check value take it in.
  o.raw(in.padding);
  // The 2 is for the check value still to come. An entity with no flags, fields or padding has an
  // 8-byte head and so a length of 10.
  const int length = (int)o.b.size() + 2;
  const int written = in.length >= 0 ? in.length : length;
  o.b[2] = (uint8_t)(written & 0xFF);
  o.b[3] = (uint8_t)((written >> 8) & 0xFF);
  // Must come after the length is patched in, because the check value covers those two bytes as
  // well. An overridden length therefore still gets a matching check value.
  const uint16_t crc = Crc16(o.b.data(), o.b.size());
  o.i16(crc);
  return o.b;
}

// The record pointer must point to the struct that belongs to table, as nothing here can check it.
// The result has no length or check value and is not yet padded; BuildDrawing brings the records
// of a table to one size.
Bytes EncodeTableRecord(int table, const void *record, int version) {
  // Relies on every record struct starting with the same head.
  const DwgTableRecordHead *h = static_cast<const DwgTableRecordHead *>(record);
  Out o;
  o.u8(h->flags);
  o.text(h->name, 32);
  // This word makes version 3 records two bytes longer: a LAYER record is 39 bytes there and 37 in
  // version 2.
  if (version == 3) o.i16(h->record_word);
  switch (table) {
    case DWG_TABLE_BLOCK: o.i32(static_cast<const DwgBlockRecord *>(record)->block_offset); break;
    case DWG_TABLE_DIMSTYLE: {
      const DwgDimStyleRecord *r = static_cast<const DwgDimStyleRecord *>(record);
      for (double v : r->dim_values) o.dbl(v);
      for (uint16_t b : r->dim_bytes) o.u8(b);
      o.text(r->dim_text1, 16), o.text(r->dim_text2, 16);
      o.text(r->dim_name1, 33), o.text(r->dim_name2, 33), o.text(r->dim_name3, 33);
      for (int16_t w : r->dim_words) o.i16(w);
      o.dbl(r->dim_values2[0]), o.dbl(r->dim_values2[1]);
      break;
    }
    case DWG_TABLE_LAYER: {
      const DwgLayerRecord *r = static_cast<const DwgLayerRecord *>(record);
      o.i16(r->color), o.i16(r->linetype);
      break;
    }
    case DWG_TABLE_LTYPE: {
      const DwgLtypeRecord *r = static_cast<const DwgLtypeRecord *>(record);
      o.text(r->description, 48);
      o.u8(r->alignment), o.u8(r->dash_count);
      o.dbl(r->pattern_length);
      // Writes as many values as the count byte promises. Past the end of the array it uses 9.5 +
      // i as filler, so a count above DWG_MAX_DASHES still gives a record of matching length.
      for (int i = 0; i < r->dash_count; i++) o.dbl(i < DWG_MAX_DASHES ? r->dashes[i] : 9.5 + i);
      break;
    }
    case DWG_TABLE_STYLE: {
      const DwgStyleRecord *r = static_cast<const DwgStyleRecord *>(record);
      o.dbl(r->height), o.dbl(r->width_factor), o.dbl(r->oblique);
      o.u8(r->generation);
      o.dbl(r->last_height);
      o.text(r->font_file, 64), o.text(r->bigfont_file, 64);
      break;
    }
    case DWG_TABLE_UCS: {
      const DwgUcsRecord *r = static_cast<const DwgUcsRecord *>(record);
      o.xyz(r->origin), o.xyz(r->x_axis), o.xyz(r->y_axis);
      break;
    }
    case DWG_TABLE_VIEW: {
      const DwgViewRecord *r = static_cast<const DwgViewRecord *>(record);
      o.dbl(r->view_height), o.xy(r->view_center), o.dbl(r->view_width), o.xyz(r->view_vector1);
      o.i16(r->view_mode), o.xyz(r->view_vector2);
      o.dbl(r->view_value1), o.dbl(r->view_value2), o.dbl(r->view_value3), o.dbl(r->view_value4);
      o.i16(r->view_word);
      break;
    }
    case DWG_TABLE_VIEWPORT: {
      const DwgViewportRecord *r = static_cast<const DwgViewportRecord *>(record);
      o.xy(r->lower_left), o.xy(r->upper_right), o.xyz(r->vp_vector1), o.xyz(r->vp_vector2);
      o.dbl(r->vp_value1), o.dbl(r->vp_height), o.xy(r->vp_center);
      o.dbl(r->vp_value2), o.dbl(r->vp_value3), o.dbl(r->vp_value4), o.dbl(r->vp_value5);
      for (int16_t w : {r->vp_word1, r->vp_word2, r->vp_word3, r->vp_word4, r->vp_word5, r->vp_word6,
                        r->vp_word7, r->vp_word8})
        o.i16(w);
      o.dbl(r->vp_value6), o.xy(r->vp_pair1), o.xy(r->vp_pair2), o.xy(r->vp_pair3);
      break;
    }
    default: break;  // APPID, VIEWPORTENT: the head alone
  }
  return o.b;
}

// The header after the section addresses: offset in the full AC1009
// layout, size, table index (-1 none) and presence: 0 always, 1 when
// header_size > 80, 2 the APPID table header (header_size > 159; AC1006
// files hold 12 other bytes here), 3 when header_size > 159, 4 when > 204.
struct HeaderItem {
  // offset is the index into DrawingIn::vars. It equals the position in the file only while no
  // earlier item is left out or has another size.
  int offset, size, table, rule;
};

// Entries stand in file order and join without gaps from 0x02C to 0x6BF. Each table index from 0
// to 9 occurs once, in an order unlike the one in which the tables themselves are written.
static const HeaderItem kHeader[] = {
    {0x02C, 10, 1, 0}, {0x036, 10, 3, 0}, {0x040, 10, 5, 0}, {0x04A, 10, 4, 0}, {0x054, 10, 7, 0},
    {0x05E, 24, -1, 0}, {0x076, 2, -1, 0}, {0x078, 48, -1, 0}, {0x0A8, 32, -1, 0}, {0x0C8, 24, -1, 0},
    {0x0E0, 8, -1, 0}, {0x0E8, 2, -1, 0}, {0x0EA, 16, -1, 0}, {0x0FA, 16, -1, 0}, {0x10A, 8, -1, 0},
    {0x112, 6, -1, 0}, {0x118, 16, -1, 0}, {0x128, 10, -1, 0}, {0x132, 24, -1, 0}, {0x14A, 2, -1, 0},
    {0x14C, 10, -1, 0}, {0x156, 4, -1, 0}, {0x15A, 10, -1, 0}, {0x164, 6, -1, 0}, {0x16A, 16, -1, 0},
    {0x17A, 16, -1, 0}, {0x18A, 10, -1, 0}, {0x194, 15, -1, 0}, {0x1A3, 80, -1, 0}, {0x1F3, 7, -1, 0},
    {0x1FA, 2, -1, 0}, {0x1FC, 45, -1, 0}, {0x229, 16, -1, 0}, {0x239, 24, -1, 0}, {0x251, 146, -1, 0},
    {0x2E3, 2, -1, 0}, {0x2E5, 1, -1, 0}, {0x2E6, 16, -1, 0}, {0x2F6, 31, -1, 0}, {0x315, 4, -1, 0},
    {0x319, 6, -1, 0}, {0x31F, 32, -1, 0}, {0x33F, 6, -1, 0}, {0x345, 14, -1, 0}, {0x353, 8, -1, 0},
    {0x35B, 4, -1, 0}, {0x35F, 16, -1, 0}, {0x36F, 10, -1, 0}, {0x379, 40, -1, 0}, {0x3A1, 4, -1, 0},
    {0x3A5, 16, -1, 0}, {0x3B5, 16, -1, 0}, {0x3C5, 16, -1, 0}, {0x3D5, 8, -1, 0}, {0x3DD, 16, -1, 0},
    {0x3ED, 2, -1, 1}, {0x3EF, 10, 6, 0}, {0x3F9, 2, -1, 0}, {0x3FB, 72, -1, 0}, {0x443, 24, -1, 0},
    {0x45B, 32, -1, 0}, {0x47B, 2, -1, 0}, {0x47D, 1, -1, 0}, {0x47E, 32, -1, 0}, {0x49E, 1, -1, 0},
    {0x49F, 32, -1, 0}, {0x4BF, 1, -1, 0}, {0x4C0, 3, -1, 0}, {0x4C3, 8, -1, 0}, {0x4CB, 32, -1, 0},
    {0x4EB, 1, -1, 0}, {0x4EC, 2, -1, 0}, {0x4EE, 8, -1, 0}, {0x4F6, 10, -1, 0}, {0x500, 10, 8, 0},
    {0x50A, 8, -1, 0}, {0x512, 10, 0, 2}, {0x51C, 2, -1, 3}, {0x51E, 4, -1, 0}, {0x522, 10, 2, 0},
    {0x52C, 2, -1, 0}, {0x52E, 3, -1, 0}, {0x531, 10, -1, 0}, {0x53B, 2, -1, 0}, {0x53D, 2, -1, 0},
    {0x53F, 160, -1, 0}, {0x5DF, 8, -1, 0}, {0x5E7, 72, -1, 0}, {0x62F, 8, -1, 0}, {0x637, 48, -1, 0},
    {0x667, 32, -1, 0}, {0x687, 24, -1, 0}, {0x69F, 10, 9, 0}, {0x6A9, 2, -1, 0}, {0x6AB, 16, -1, 0},
    {0x6BB, 2, -1, 4}, {0x6BD, 2, -1, 0}};

static bool Present(const DrawingIn &in, int rule) {
  switch (rule) {
    case 1: return in.header_size > 80;
    // Rules 2 and 3 share a limit but stay apart, because the item under rule 2 changes its
    // content and size in version 2.
    case 2: case 3: return in.header_size > 159;
    case 4: return in.header_size > 204;
    default: return true;
  }
}

// The header's length in the file.
static int HeaderLength(const DrawingIn &in) {
  // 0x2C is the fixed start: 20 bytes up to the section addresses, then six addresses of 4 bytes.
  int n = 0x2C;
  for (const HeaderItem &h : kHeader)
    if (Present(in, h.rule)) n += (h.rule == 2 && in.version == 2) ? 12 : h.size;
  return n;
}

// A positive record_size wins, even when it is smaller than the records. Otherwise the longest
// record decides, with 8 as the least, which is also the size given for an empty table.
static int RecordSize(const DrawingIn &in, int t) {
  if (in.record_size[t] > 0) return in.record_size[t];
  size_t longest = 8;
  for (const Bytes &r : in.tables[t]) longest = r.size() > longest ? r.size() : longest;
  return (int)longest;
}

// Works in two passes: the first adds up sizes to get the addresses, the second writes the bytes
// in that same order. A change to what one pass counts or writes must be made in the other as
// well.
Bytes BuildDrawing(const DrawingIn &in, Layout *layout) {
  Layout l;
  const int header_length = HeaderLength(in);
  int at = header_length;
  for (int t = 0; t < DWG_TABLE_COUNT; t++) {
    // An empty table still gets an address, the one where the next table starts.
    l.table_address[t] = at;
    at += RecordSize(in, t) * (int)in.tables[t].size();
  }
  l.entities_start = at;
  l.entities_end = at + (int)in.entities.size();
  l.blocks_start = l.entities_end;
  l.blocks_end = l.blocks_start + (int)in.blocks.size();
  l.header_end = header_length;
  Out o;
  // version_text replaces only the six characters at the start; the layout still follows version.
  o.text(in.version_text ? in.version_text : (in.version == 2 ? "AC1006" : "AC1009"), 6);
  for (int i = 6; i < 0x14; i++) o.u8(in.vars[i]);
  // Patches header_size over the two bytes just copied from vars; 160 is stored as A0 00.
  o.b[0x11] = (uint8_t)(in.header_size & 0xFF);
  o.b[0x12] = (uint8_t)((in.header_size >> 8) & 0xFF);
  // Six addresses fill 0x14 to 0x2B, so the items of kHeader begin at 0x2C. The end of the blocks
  // is written three times.
  for (int32_t v : {l.entities_start, l.entities_end, l.blocks_start, l.blocks_end, l.blocks_end, l.blocks_end})
    o.i32(v);
  // Stays -1 for a table whose header is not written, such as APPID in version 2.
  for (int t = 0; t < DWG_TABLE_COUNT; t++) l.table_header_at[t] = -1;
  for (const HeaderItem &h : kHeader) {
    if (!Present(in, h.rule)) continue;
    if (h.rule == 2 && in.version == 2) {
      // Takes the place of the APPID table header. HeaderLength counts the same 12 bytes.
      for (int i = 0; i < 12; i++) o.u8(0xEE);
      continue;
    }
    if (h.table >= 0) {
      // Noted before the ten bytes of size, count and address go out, so tests can find and change
      // them.
      l.table_header_at[h.table] = (int)o.b.size();
      o.i16(RecordSize(in, h.table));
      o.i32((int32_t)in.tables[h.table].size());
      o.i32(l.table_address[h.table]);
      continue;
    }
    // Reads vars at the full-layout offset, even when earlier items are missing and the bytes land
    // elsewhere in the file.
    for (int i = 0; i < h.size; i++) o.u8(in.vars[h.offset + i]);
  }
  for (int t = 0; t < DWG_TABLE_COUNT; t++) {
    const int size = RecordSize(in, t);
    for (const Bytes &r : in.tables[t]) {
      Bytes padded = r;
      // Gives each record the table's size, so record i lies at address + i * size. Short records
      // get zeros; a smaller record_size cuts long ones.
      padded.resize((size_t)size, 0);
      o.raw(padded);
    }
  }
  o.raw(in.entities);
  o.raw(in.blocks);
  if (layout) *layout = l;
  return o.b;
}

bool WriteFile(const std::string &path, const Bytes &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the test, so the file is closed even after a short write, and a failure
  // while flushing also gives false.
  return fclose(f) == 0 && ok;
}

// Sets only type, flags and options. Callers fill the fields and must choose the bits that go with
// them, since the encoder does not infer one from the other.
EntityIn Entity(int type, uint8_t flags, uint16_t options) {
  EntityIn in;
  in.e.type = (uint16_t)type;
  in.flags = flags;
  in.options = options;
  return in;
}

DwgBlockRecord BlockRecord(const char *name, int32_t offset, uint16_t flags) {
  DwgBlockRecord r = {};
  r.flags = flags;
  // Cuts a name that is too long and still ends it with a zero.
  snprintf(r.name, sizeof r.name, "%s", name);
  r.block_offset = offset;
  return r;
}

DwgLayerRecord LayerRecord(const char *name, int16_t color, uint16_t flags) {
  DwgLayerRecord r = {};
  r.flags = flags;
  snprintf(r.name, sizeof r.name, "%s", name);
  r.color = color;
  return r;
}

DwgStyleRecord StyleRecord(const char *name, const char *font, uint8_t generation) {
  DwgStyleRecord r = {};
  snprintf(r.name, sizeof r.name, "%s", name);
  snprintf(r.font_file, sizeof r.font_file, "%s", font);
  // Height and width factor start at 1, as the zeroed record would otherwise give 0 for both.
  r.height = 1.0;
  r.width_factor = 1.0;
  r.generation = generation;
  return r;
}

Bytes BuildShapeFont(const char *version, int first, int last, const std::vector<FontShape> &shapes) {
  Out o;
  // The signature has exactly 17 characters, so the field holds no terminator.
  o.text("AutoCAD-86 shapes", 17);
  o.text(version, 4);
  o.u8(0x0D), o.u8(0x0A), o.u8(0x1A);
  o.i16(first), o.i16(last), o.i16((int)shapes.size());
  // The index lists number and length but no position: a definition starts at the sum of the
  // lengths before it, so both loops must keep the same order. With lengths 9 and 7, the third
  // shape starts 16 bytes into the data.
  for (const FontShape &s : shapes) o.i16(s.number), o.i16((int)s.bytes.size());
  for (const FontShape &s : shapes) o.raw(s.bytes);
  return o.b;
}

}  // namespace dwgtw
