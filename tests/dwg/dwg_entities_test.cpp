// Entity records: every field the test writer puts is given back by the
// reader, for every type, with each optional field present and absent, in
// both releases; the absent fields take their documented values.
#include <gtest/gtest.h>

#include <string.h>

#include "dwg_test_util.h"

using dwgtest::Opened;
using dwgtest::Seen;
using dwgtw::Bytes;
using dwgtw::EntityIn;

namespace {

// Distinct values for the fields of a record.
struct Filler {
  // The first next() gives 2.25, then 3.25 and so on. Quarters are exact in binary, so the values
  // can be compared for equality after the round trip.
  double d = 1.25;
  int i = 3;
  double next() { return d += 1.0; }
  // Counts 4, 5, 6 and up from a fresh Filler. The mask keeps the value within 0 to 127, so it
  // fits every integer field it is cast to and stays non-negative; after 127 it would wrap to 0.
  int small() { return (i += 1) & 0x7F; }
  void point(double *p) { p[0] = next(), p[1] = next(), p[2] = next(); }
};

// Every field of the type given a distinct value; strings set to names.
void FillEntity(DwgEntity &e, Filler &f) {
  // The calls run in a fixed order, so a given type gets the same values each time. Fields that
  // the reader derives itself, such as has_attributes of an INSERT or index_count of a VERTEX, are
  // not filled here; Expected works them out.
  switch (e.type) {
    case DWG_LINE: f.point(e.u.line.start), f.point(e.u.line.end); break;
    case DWG_POINT: f.point(e.u.point.point), e.u.point.angle = f.next(); break;
    case DWG_CIRCLE: f.point(e.u.circle.center), e.u.circle.radius = f.next(); break;
    case DWG_TEXT: {
      DwgTextFields &t = e.u.text;
      f.point(t.insertion), f.point(t.alignment);
      t.height = f.next(), t.width_factor = f.next(), t.rotation = f.next(), t.oblique = f.next();
      t.style = (uint16_t)f.small(), t.generation = (uint16_t)f.small(), t.h_justify = (uint16_t)f.small();
      t.v_justify = (uint16_t)f.small();
      DwgSetString(&t.text, "text value");
      break;
    }
    case DWG_ARC:
      f.point(e.u.arc.center);
      e.u.arc.radius = f.next(), e.u.arc.start_angle = f.next(), e.u.arc.end_angle = f.next();
      break;
    case DWG_TRACE:
    case DWG_SOLID:
      f.point(e.u.trace.corner1), f.point(e.u.trace.corner2), f.point(e.u.trace.corner3), f.point(e.u.trace.corner4);
      break;
    case DWG_BLOCK:
      f.point(e.u.block.base);
      DwgSetString(&e.u.block.block_text1, "xref name");
      DwgSetString(&e.u.block.block_text2, "second");
      break;
    case DWG_INSERT: {
      DwgInsertFields &n = e.u.insert;
      n.block = (uint16_t)f.small();
      f.point(n.insertion);
      n.x_scale = f.next(), n.y_scale = f.next(), n.z_scale = f.next(), n.rotation = f.next();
      n.columns = (uint16_t)f.small(), n.rows = (uint16_t)f.small();
      n.column_spacing = f.next(), n.row_spacing = f.next();
      break;
    }
    case DWG_ATTDEF: {
      DwgAttdefFields &a = e.u.attdef;
      DwgSetString(&a.default_value, "default"), DwgSetString(&a.prompt, "prompt?"), DwgSetString(&a.tag, "TAG");
      a.style = (uint16_t)f.small();
      f.point(a.insertion), f.point(a.alignment);
      a.height = f.next(), a.width_factor = f.next(), a.rotation = f.next(), a.oblique = f.next();
      a.attribute_flags = (uint16_t)f.small(), a.generation = (uint16_t)f.small(), a.h_justify = (uint16_t)f.small();
      a.field_length = (uint16_t)f.small(), a.v_justify = (uint16_t)f.small();
      break;
    }
    case DWG_ATTRIB: {
      DwgAttribFields &a = e.u.attrib;
      DwgSetString(&a.value, "value"), DwgSetString(&a.tag, "TAG2");
      a.style = (uint16_t)f.small();
      f.point(a.insertion), f.point(a.alignment);
      a.height = f.next(), a.width_factor = f.next(), a.rotation = f.next(), a.oblique = f.next();
      a.attribute_flags = (uint16_t)f.small(), a.generation = (uint16_t)f.small(), a.h_justify = (uint16_t)f.small();
      a.field_length = (uint16_t)f.small(), a.v_justify = (uint16_t)f.small();
      break;
    }
    // The four bytes all differ, so a swapped or truncated word would show in the comparison.
    case DWG_SEQEND: e.u.seqend.sequence_word = 0x12345678; break;
    case DWG_POLYLINE: {
      DwgPolylineFields &p = e.u.polyline;
      p.start_width = f.next(), p.end_width = f.next();
      p.m_count = (uint16_t)f.small(), p.polyline_flags = (uint16_t)f.small(), p.n_count = (uint16_t)f.small();
      p.n_density = (uint16_t)f.small(), p.m_density = (uint16_t)f.small(), p.surface_type = (uint16_t)f.small();
      break;
    }
    case DWG_VERTEX: {
      DwgVertexFields &v = e.u.vertex;
      f.point(v.point);
      v.start_width = f.next(), v.end_width = f.next(), v.bulge = f.next(), v.tangent = f.next();
      v.vertex_flags = f.small();
      // Negative values check that the sign survives. vertex_flags has just taken 4, so the
      // indices become -5, -6, -7 and -8.
      for (int16_t &k : v.indices) k = (int16_t)-f.small();
      break;
    }
    case DWG_3DFACE: {
      Dwg3dFaceFields &k = e.u.face3d;
      f.point(k.corner1), f.point(k.corner2), f.point(k.corner3), f.point(k.corner4);
      k.edge_flags = (uint16_t)f.small();
      break;
    }
    case DWG_DIMENSION: {
      DwgDimensionFields &d = e.u.dimension;
      DwgSetString(&d.dim_text, "<> mm");
      d.dim_block = (int16_t)f.small(), d.dim_style = (int16_t)f.small();
      for (double *p : {d.dim_point1, d.dim_point2, d.dim_point3, d.dim_point4, d.dim_point5, d.dim_point6, d.dim_point7})
        f.point(p);
      d.dim_value1 = f.next(), d.dim_value2 = f.next(), d.dim_value3 = f.next(), d.dim_value4 = f.next();
      d.dim_value5 = f.next();
      d.dim_type = (uint16_t)f.small();
      break;
    }
    case DWG_VIEWPORT:
      f.point(e.u.viewport.center);
      e.u.viewport.width = f.next(), e.u.viewport.height = f.next();
      e.u.viewport.viewport_word = (int16_t)f.small();
      break;
    // SHAPE, ENDBLK and LINE3D have no fields of their own filled, so they get only the extrusion
    // below.
    default: break;
  }
  // Filled for every type, also those whose record does not carry one. The written value differs
  // from (0, 0, 1) and from zero, so Expected has to replace it wherever the reader should not
  // return it.
  f.point(e.extrusion);
}

// Changes only the z coordinate; x and y stay as written.
void SetXy(double *p, double z) { p[2] = z; }
void Zero(double *p, int n = 3) { memset(p, 0, sizeof(double) * (size_t)n); }

// What the reader must give for the written entity: the input with each
// absent field at its documented value and each two-dimensional point at
// its z.
DwgEntity Expected(const EntityIn &in, int version, bool in_block) {
  // A bytewise copy, so its strings still point at the input's text. It may drop those pointers
  // but must not free them.
  DwgEntity x = in.e;
  // The common flag byte says which shared fields are present, while the option word is read per
  // type: the same bit means different things in different cases below.
  const uint8_t fl = in.flags;
  const uint16_t op = in.options;
  const bool r12 = version == 3;
  const int t = x.type;
  // For these types flag 0x04 does not carry an elevation but makes the points two-dimensional.
  // The expected elevation is therefore 0 with the flag set or clear, and their cases below zero
  // the z of the points instead.
  const bool flat = t == DWG_LINE || t == DWG_POINT || t == DWG_LINE3D || t == DWG_3DFACE;
  if (!(fl & 0x01)) x.color = 256;
  if (!(fl & 0x02)) x.linetype = 0xFFFF;
  if (!(fl & 0x04) || flat) x.elevation = 0.0;
  if (!(fl & 0x08)) x.thickness = 0.0;
  // The handle bytes are cleared along with the length because the whole record is compared
  // bytewise. In version 2 an entity inside a block loses its handle even with the flag set; in
  // version 3 the flag alone decides.
  if (!(fl & 0x20) || (!r12 && in_block)) x.handle_length = 0, memset(x.handle, 0, sizeof x.handle);
  // Three conditions together: version 3, flag 0x40 for the extra flags, and bit 0x04 within them.
  // The version 2 run thus expects 0 although the input holds 1.
  if (!(r12 && (fl & 0x40) && (in.extra_flags & 0x04))) x.space_flag = 0;
  if (!((fl & 0x40) && (in.extra_flags & 0x02)) || in.xdata.empty()) x.xdata_length = 0;
  // The pointer can't match between input and output; RoundTrip compares the xdata bytes on their
  // own.
  x.xdata = nullptr;
  x.erased = in.erased ? 1 : 0;
  // Must follow the elevation rule above, since the two-dimensional points below take this z: 7.5
  // when the test writes an elevation, 0 when it does not, and never the z that Filler put in the
  // point.
  const double z = x.elevation;
  double unit_z[3] = {0, 0, 1};
  // True means that x.extrusion already holds the expected value, be it the written one or the
  // zeros some cases set. False makes the end of the function put (0, 0, 1) there.
  bool extrusion_read = false;
  switch (t) {
    case DWG_LINE:
      if (fl & 0x04) SetXy(x.u.line.start, 0), SetXy(x.u.line.end, 0);
      extrusion_read = op & 0x1;
      break;
    case DWG_POINT:
      if (fl & 0x04) SetXy(x.u.point.point, 0);
      extrusion_read = op & 0x1;
      if (!(op & 0x1)) x.u.point.angle = 0;
      break;
    case DWG_CIRCLE: SetXy(x.u.circle.center, z), extrusion_read = op & 0x1; break;
    // These types are expected with an all-zero extrusion, not (0, 0, 1), so the flag is set to
    // keep the final default from overwriting the zeros.
    case DWG_SHAPE: case DWG_LINE3D: Zero(x.extrusion); extrusion_read = true; break;
    case DWG_TEXT: {
      DwgTextFields &a = x.u.text;
      SetXy(a.insertion, z);
      if (!(op & 0x1)) a.rotation = 0;
      // An absent factor means 1, not 0; the scales and the row and column counts of an INSERT
      // follow the same rule.
      if (!(op & 0x2)) a.width_factor = 1;
      if (!(op & 0x4)) a.oblique = 0;
      if (!(op & 0x8)) a.style = 0;
      if (!(op & 0x10)) a.generation = 0;
      if (!(op & 0x20)) a.h_justify = 0;
      if (op & 0x40) SetXy(a.alignment, z);
      else Zero(a.alignment);
      extrusion_read = op & 0x80;
      // Needs both the option bit and version 3, so version 2 expects 0 even when the bit is on.
      if (!((op & 0x100) && r12)) a.v_justify = 0;
      break;
    }
    case DWG_ARC: SetXy(x.u.arc.center, z), extrusion_read = op & 0x1; break;
    case DWG_TRACE:
    case DWG_SOLID:
      for (double *p : {x.u.trace.corner1, x.u.trace.corner2, x.u.trace.corner3, x.u.trace.corner4}) SetXy(p, z);
      extrusion_read = op & 0x1;
      break;
    case DWG_BLOCK:
      // With bit 0x1 the base point keeps its own z; without it the z comes from the elevation.
      // The case table has a BLOCK with 0x7 and one with 0x6 to cover both.
      if (!(op & 0x1)) SetXy(x.u.block.base, z);
      x.u.block.block_flags = 0;     // outside a definition: no table record
      x.u.block.block_index = -1;
      break;
    case DWG_ENDBLK: Zero(x.extrusion), extrusion_read = true; break;
    case DWG_INSERT: {
      DwgInsertFields &n = x.u.insert;
      SetXy(n.insertion, z);
      if (!(op & 0x1)) n.x_scale = 1;
      if (!(op & 0x2)) n.y_scale = 1;
      if (!(op & 0x4)) n.rotation = 0;
      if (!(op & 0x8)) n.z_scale = 1;
      if (!(op & 0x10)) n.columns = 1;
      if (!(op & 0x20)) n.rows = 1;
      if (!(op & 0x40)) n.column_spacing = 0;
      if (!(op & 0x80)) n.row_spacing = 0;
      // Comes from the common flag 0x80, not from the option word, so it stays 1 for the table's
      // INSERT even in the run with all options off.
      n.has_attributes = (fl & 0x80) ? 1 : 0;
      extrusion_read = op & 0x100;
      break;
    }
    case DWG_ATTDEF:
    case DWG_ATTRIB: {
      // The two share their tail; each in its own fields.
      auto tail = [&](double *ins, double *al, double &rot, double &wf, double &obl, uint16_t &fld,
                      uint16_t &style, uint16_t &gen, uint16_t &hj, uint16_t &vj) {
        // Captures x, op, z and r12 by reference and edits the fields passed in, so ATTDEF and
        // ATTRIB share one set of option bits though their structs differ. The extrusion bit 0x100
        // is handled after the call, for both types.
        SetXy(ins, z);
        if (!(op & 0x1)) fld = 0;
        if (!(op & 0x2)) rot = 0;
        if (!(op & 0x4)) wf = 1;
        if (!(op & 0x8)) obl = 0;
        if (!(op & 0x10)) style = 0;
        if (!(op & 0x20)) gen = 0;
        if (!(op & 0x40)) hj = 0;
        if (op & 0x80) SetXy(al, z);
        else Zero(al);
        if (!((op & 0x200) && r12)) vj = 0;
      };
      if (t == DWG_ATTDEF) {
        DwgAttdefFields &a = x.u.attdef;
        tail(a.insertion, a.alignment, a.rotation, a.width_factor, a.oblique, a.field_length, a.style,
             a.generation, a.h_justify, a.v_justify);
      } else {
        DwgAttribFields &a = x.u.attrib;
        tail(a.insertion, a.alignment, a.rotation, a.width_factor, a.oblique, a.field_length, a.style,
             a.generation, a.h_justify, a.v_justify);
      }
      extrusion_read = op & 0x100;
      break;
    }
    case DWG_SEQEND: Zero(x.extrusion), extrusion_read = true; break;
    case DWG_POLYLINE: {
      DwgPolylineFields &p = x.u.polyline;
      if (!(op & 0x1)) p.polyline_flags = 0;
      if (!(op & 0x2)) p.start_width = 0;
      if (!(op & 0x4)) p.end_width = 0;
      extrusion_read = op & 0x8;
      if (!(op & 0x10)) p.m_count = 0;
      if (!(op & 0x20)) p.n_count = 0;
      if (!(op & 0x40)) p.m_density = 0;
      if (!(op & 0x80)) p.n_density = 0;
      if (!(op & 0x100)) p.surface_type = 0;
      break;
    }
    case DWG_VERTEX: {
      DwgVertexFields &v = x.u.vertex;
      // Only version 3 lets bit 0x4000 leave out the point. In version 2 the same option word
      // still gives a point, with its z from the elevation.
      const bool no_point = r12 && (op & 0x4000);
      if (no_point) Zero(v.point);
      else SetXy(v.point, z);
      if (!(op & 0x1)) v.start_width = 0;
      if (!(op & 0x2)) v.end_width = 0;
      if (!(op & 0x4)) v.bulge = 0;
      if (!(op & 0x8)) v.vertex_flags = 0;
      if (!(op & 0x10)) v.tangent = 0;
      // Bit 0x20 has two roles in version 3: it announces an extrusion when there is a point, and
      // it counts as an index bit below in either case.
      extrusion_read = (op & 0x20) && !no_point;  // else the polyline's: (0, 0, 1) here
      int n = 0;
      if (r12)
        for (uint16_t bit : {0x20, 0x40, 0x80, 0x100})
          if (op & bit) n++;
      // The indices are packed from slot 0, whichever bits are set. In version 3, 0x41DF has 0x40,
      // 0x80 and 0x100 but not 0x20, so three are kept and the last slot is zeroed; 0x3F has only
      // 0x20, so one is kept. Version 2 keeps none.
      v.index_count = (int16_t)n;
      for (int i = n; i < 4; i++) v.indices[i] = 0;
      break;
    }
    case DWG_3DFACE: {
      Dwg3dFaceFields &k = x.u.face3d;
      // Without flag 0x04 the four corners keep the z they were written with.
      if (fl & 0x04)
        for (double *p : {k.corner1, k.corner2, k.corner3, k.corner4}) SetXy(p, 0);
      if (!((op & 0x1) && r12)) k.edge_flags = 0;
      Zero(x.extrusion), extrusion_read = true;
      break;
    }
    case DWG_DIMENSION: {
      DwgDimensionFields &d = x.u.dimension;
      // The two-dimensional points of a dimension take z 0, not the elevation: points 2, 3 and 7.
      // Points 1, 4, 5 and 6 keep all three coordinates when present.
      SetXy(d.dim_point2, 0);
      if (op & 0x1) SetXy(d.dim_point3, 0);
      else Zero(d.dim_point3);
      if (!(op & 0x2)) d.dim_type = 0;
      if (!(op & 0x8)) Zero(d.dim_point4);
      if (!(op & 0x10)) Zero(d.dim_point5);
      if (!(op & 0x20)) Zero(d.dim_point6);
      if (op & 0x40) SetXy(d.dim_point7, 0);
      else Zero(d.dim_point7);
      if (!(op & 0x80)) d.dim_value1 = 0;
      if (!(op & 0x100)) d.dim_value2 = 0;
      if (!(op & 0x200)) d.dim_value3 = 0;
      if (!(op & 0x400)) d.dim_value4 = 0;
      if (!(op & 0x2000)) d.dim_value5 = 0;
      extrusion_read = op & 0x4000;
      // Three outcomes: the written style in version 3 with bit 0x8000, -1 in version 3 without
      // it, and 0 in version 2 whatever the bit says.
      d.dim_style = r12 ? ((op & 0x8000) ? d.dim_style : -1) : 0;
      break;
    }
    // A VIEWPORT has no optional fields of its own, so its center, size and word are expected
    // exactly as written.
    default: break;
  }
  if (!extrusion_read) memcpy(x.extrusion, unit_z, sizeof unit_z);
  return x;
}

// The strings of a record, in the order the test's Seen keeps them.
std::vector<std::string> StringsOf(const DwgEntity &e, int version) {
  // A null text counts as an empty string, so an absent string and an empty one compare equal.
  auto s = [](const DwgString &d) { return std::string(d.text ? d.text : ""); };
  switch (e.type) {
    case DWG_TEXT: return {s(e.u.text.text)};
    // Version 2 still returns two entries, both empty, so that RoundTrip checks that the reader
    // gave no text for either.
    case DWG_BLOCK: return version == 3 ? std::vector<std::string>{s(e.u.block.block_text1), s(e.u.block.block_text2)}
                                        : std::vector<std::string>{"", ""};
    case DWG_ATTDEF: return {s(e.u.attdef.default_value), s(e.u.attdef.prompt), s(e.u.attdef.tag)};
    case DWG_ATTRIB: return {s(e.u.attrib.value), s(e.u.attrib.tag)};
    case DWG_DIMENSION: return {s(e.u.dimension.dim_text)};
    default: return {};
  }
}

// Nulls the string pointers of a record so that the rest compares bytewise.
void DropStrings(DwgEntity &e) {
  // Three slots are enough for the types listed; ATTDEF uses them all. Unused slots stay null and
  // are skipped below.
  DwgString *all[3] = {nullptr, nullptr, nullptr};
  switch (e.type) {
    case DWG_TEXT: all[0] = &e.u.text.text; break;
    case DWG_BLOCK: all[0] = &e.u.block.block_text1, all[1] = &e.u.block.block_text2; break;
    case DWG_ATTDEF: all[0] = &e.u.attdef.default_value, all[1] = &e.u.attdef.prompt, all[2] = &e.u.attdef.tag; break;
    case DWG_ATTRIB: all[0] = &e.u.attrib.value, all[1] = &e.u.attrib.tag; break;
    case DWG_DIMENSION: all[0] = &e.u.dimension.dim_text; break;
    default: break;
  }
  // Only clears the pointers and lengths in this copy and frees nothing, because the text still
  // belongs to the record it was copied from.
  for (DwgString *d : all)
    if (d) d->text = nullptr, d->length = 0;
  e.xdata = nullptr;
  // The inputs carry no position in the file, so the offset is left out of the comparison.
  e.file_offset = 0;
}

// options is the type's own option word; flags holds common flag bits that the case needs in every
// variant, such as 0x04 for two-dimensional points or 0x80 for an INSERT with attributes.
struct RoundTripCase {
  int type;
  uint16_t options;
  uint8_t flags;
  uint8_t extra_flags;
};

// Types and the option words that switch every optional field on.
const RoundTripCase kAllOptions[] = {
    {DWG_LINE, 0x1, 0, 0},        {DWG_POINT, 0x1, 0, 0},      {DWG_CIRCLE, 0x1, 0, 0},
    {DWG_SHAPE, 0, 0, 0},         {DWG_TEXT, 0x1FF, 0, 0},     {DWG_ARC, 0x1, 0, 0},
    {DWG_TRACE, 0x1, 0, 0},       {DWG_SOLID, 0x1, 0, 0},      {DWG_BLOCK, 0x7, 0, 0},
    {DWG_BLOCK, 0x6, 0, 0},       {DWG_ENDBLK, 0, 0, 0},       {DWG_INSERT, 0x1FF, 0x80, 0},
    {DWG_ATTDEF, 0x3FF, 0, 0},    {DWG_ATTRIB, 0x3FF, 0, 0},   {DWG_SEQEND, 0, 0, 0},
    // Vertices before the POLYLINE: after a SEQEND they take (0, 0, 1).
    {DWG_VERTEX, 0x3F, 0, 0},     {DWG_VERTEX, 0x41DF, 0, 0},  {DWG_POLYLINE, 0x1FF, 0, 0},
    {DWG_LINE3D, 0, 0, 0},        {DWG_3DFACE, 0x1, 0, 0},     {DWG_DIMENSION, 0xE7FF, 0, 0},
    {DWG_VIEWPORT, 0, 0, 0},      {DWG_LINE, 0x1, 0x04, 0},    {DWG_POINT, 0x1, 0x04, 0},
    {DWG_3DFACE, 0x1, 0x04, 0}};

// Reads back a run of entity records written after a bare header.
void RoundTrip(const std::vector<EntityIn> &ins, int version) {
  dwgtw::DrawingIn d;
  d.version = version;
  for (const EntityIn &in : ins) {
    const Bytes r = dwgtw::EncodeEntity(in, version, false);
    // The records are laid end to end in one entity section, so a record read with the wrong
    // length would also upset the ones after it.
    d.entities.insert(d.entities.end(), r.begin(), r.end());
  }
  Opened o;
  ASSERT_TRUE(o.Open("roundtrip.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  ASSERT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  // Must hold before the loop indexes seen by the input's position. Erased entities count too: the
  // reader is expected to report them, not skip them.
  ASSERT_EQ(o.log.seen.size(), ins.size());
  for (size_t i = 0; i < ins.size(); i++) {
    const EntityIn &in = ins[i];
    SCOPED_TRACE("type " + std::to_string(in.e.type) + " options " + std::to_string(in.options) + " flags " +
                 std::to_string(in.flags) + " version " + std::to_string(version));
    const Seen &got = o.log.seen[i];
    DwgEntity want = Expected(in, version, false);
    // Has to be taken before DropStrings clears the pointers in want.
    const std::vector<std::string> strings = StringsOf(want, version);
    for (size_t k = 0; k < strings.size(); k++) {
      // Only BLOCK and DIMENSION have optional strings: bits 0x2 and 0x4 for the two block texts
      // and 0x4 for the dimension text. The strings of the other types are expected even with an
      // option word of 0.
      const bool present = in.e.type == DWG_BLOCK       ? (in.options & (k == 0 ? 0x2 : 0x4)) != 0
                           : in.e.type == DWG_DIMENSION ? (in.options & 0x4) != 0
                                                        : true;
      EXPECT_EQ(got.s[k], present ? strings[k] : "") << "string " << k;
    }
    EXPECT_EQ(got.xdata, ((in.flags & 0x40) && (in.extra_flags & 0x02)) ? in.xdata : Bytes());
    // A copy, because DropStrings modifies its argument and the log is only read here.
    DwgEntity have = got.e;
    DropStrings(want);
    DropStrings(have);
    // These single checks name the field that went wrong; the memcmp at the end covers the rest
    // but can only say that something differs.
    EXPECT_EQ(have.type, want.type);
    EXPECT_EQ(have.color, want.color);
    EXPECT_EQ(have.linetype, want.linetype);
    EXPECT_EQ(have.handle_length, want.handle_length);
    EXPECT_EQ(have.elevation, want.elevation);
    EXPECT_EQ(have.extrusion[2], want.extrusion[2]);
    // Compares padding and unused union bytes as well, which is why CaseEntities zeroes the entity
    // before filling it. A new field that the reader sets by itself needs a rule in Expected or
    // DropStrings.
    EXPECT_EQ(memcmp(&have, &want, sizeof have), 0) << "decoded record differs";
  }
}

// Entities of one case: every common field on, and every common field off.
std::vector<EntityIn> CaseEntities(const RoundTripCase &c, bool options_on) {
  std::vector<EntityIn> out;
  // The first pass keeps only the case's own flags and the second adds the common ones, so each
  // case yields two entities.
  for (int common = 0; common < 2; common++) {
    EntityIn in = dwgtw::Entity(c.type, c.flags, options_on ? c.options : 0);
    // Wipes whatever dwgtw::Entity put in the record, padding included, so the type has to be set
    // again.
    memset(&in.e, 0, sizeof in.e);
    in.e.type = (uint16_t)c.type;
    Filler f;
    FillEntity(in.e, f);
    in.e.layer = 4;
    if (common) {
      // Color, linetype, thickness, handle and the extra flags. Bit 0x40 is what makes extra_flags
      // count, and through it the xdata and the space flag.
      in.flags |= 0x01 | 0x02 | 0x08 | 0x20 | 0x40;
      // 0x04 makes the points of these types two-dimensional: their own cases.
      const bool flat = c.type == DWG_LINE || c.type == DWG_POINT || c.type == DWG_3DFACE;
      if (!flat) in.flags |= 0x04;
      in.extra_flags = 0x02 | 0x04;
      in.xdata = {1, 2, 3, 0xFE};
      // Each value differs from what Expected gives for an absent field (256, 0xFFFF, 0 and 0), so
      // a field that is wrongly skipped can't pass.
      in.e.color = 5, in.e.linetype = 0x1234, in.e.elevation = 7.5, in.e.thickness = -2.0;
      // A handle of 3 bytes ends at the last of the 8 places, so it starts at index 8 - 3 = 5.
      in.e.handle_length = 3, in.e.handle[5] = 0x12, in.e.handle[6] = 0x34, in.e.handle[7] = 0x56;
      in.e.space_flag = 1;
      // Has to equal the size of in.xdata above, as Expected keeps this length when xdata is
      // present.
      in.e.xdata_length = 4;
      in.erased = true;
    }
    out.push_back(in);
  }
  return out;
}

// Call it once, on the final vector and after the last use of the strings. Copies of an EntityIn
// share their text pointers, so releasing through a second copy would hit the same memory again.
void FreeInputs(std::vector<EntityIn> &ins) {
  for (EntityIn &in : ins) DwgFreeEntityData(&in.e);
}

}  // namespace

TEST(DwgEntities, EveryTypeRoundTripsWithOptionalFieldsPresentAndAbsent) {
  // Four drawings, two versions by options on and off, each with the 25 cases twice, 50 entities
  // in all. A failed ASSERT in RoundTrip leaves only that function, so FreeInputs still runs and
  // the next drawing is still tried.
  for (int version : {2, 3})
    for (bool on : {true, false}) {
      std::vector<EntityIn> ins;
      for (const RoundTripCase &c : kAllOptions) {
        std::vector<EntityIn> more = CaseEntities(c, on);
        ins.insert(ins.end(), more.begin(), more.end());
      }
      RoundTrip(ins, version);
      FreeInputs(ins);
    }
}

TEST(DwgEntities, HandleBytesAreRightAligned) {
  EntityIn in = dwgtw::Entity(DWG_LINE, 0x20);
  in.e.handle_length = 3;
  in.e.handle[5] = 0x12, in.e.handle[6] = 0x34, in.e.handle[7] = 0x56;
  dwgtw::DrawingIn d;
  d.entities = dwgtw::EncodeEntity(in, 3, false);
  Opened o;
  ASSERT_TRUE(o.Open("handle.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  ASSERT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  ASSERT_EQ(o.log.seen.size(), 1u);
  const uint8_t want[8] = {0, 0, 0, 0, 0, 0x12, 0x34, 0x56};
  EXPECT_EQ(memcmp(o.log.seen[0].e.handle, want, 8), 0);
  EXPECT_EQ(o.log.seen[0].e.handle_length, 3);
}

TEST(DwgEntities, VertexOfAFaceTakesThePolylineExtrusionAndItsIndices) {
  // Bit 0x1 writes the polyline flags and 0x8 the extrusion that the face vertex should inherit.
  EntityIn poly = dwgtw::Entity(DWG_POLYLINE, 0, 0x1 | 0x8);
  poly.e.u.polyline.polyline_flags = 0x40;
  // 0.6 and 0.8 make a unit direction that can't be mistaken for the default (0, 0, 1).
  poly.e.extrusion[0] = 0.6, poly.e.extrusion[2] = 0.8;
  // 0x4000 leaves out the point, 0x8 writes vertex_flags, and 0x20, 0x40 and 0x80 announce three
  // indices. With no point, 0x20 does not bring an extrusion, so the vertex has to take it from
  // the polyline.
  EntityIn face = dwgtw::Entity(DWG_VERTEX, 0, 0x4000 | 0x20 | 0x40 | 0x80 | 0x8);
  face.e.u.vertex.vertex_flags = 0x80;
  face.e.u.vertex.indices[0] = 1, face.e.u.vertex.indices[1] = 2, face.e.u.vertex.indices[2] = -3;
  EntityIn seqend = dwgtw::Entity(DWG_SEQEND);
  EntityIn after = dwgtw::Entity(DWG_VERTEX);
  dwgtw::DrawingIn d;
  // The order is the point of the test: the face vertex lies between the POLYLINE and its SEQEND,
  // the plain vertex after both.
  for (const EntityIn *in : {&poly, &face, &seqend, &after}) {
    const Bytes r = dwgtw::EncodeEntity(*in, 3, false);
    d.entities.insert(d.entities.end(), r.begin(), r.end());
  }
  Opened o;
  ASSERT_TRUE(o.Open("vertex.dwg", dwgtw::BuildDrawing(d)));
  ASSERT_EQ(DwgReadHeaderAndTables(o.reader, o.handle), 0);
  ASSERT_EQ(DwgReadEntities(o.reader, o.handle), DWG_END);
  ASSERT_EQ(o.log.seen.size(), 4u);
  const DwgEntity &v = o.log.seen[1].e;
  // The left-out point reads as zero.
  EXPECT_EQ(v.u.vertex.point[0], 0.0);
  EXPECT_EQ(v.u.vertex.index_count, 3);
  EXPECT_EQ(v.u.vertex.indices[0], 1);
  EXPECT_EQ(v.u.vertex.indices[1], 2);
  // The negative index must keep its sign.
  EXPECT_EQ(v.u.vertex.indices[2], -3);
  EXPECT_EQ(v.extrusion[0], 0.6);
  EXPECT_EQ(v.extrusion[2], 0.8);
  // After the SEQEND a vertex takes (0, 0, 1) again.
  EXPECT_EQ(o.log.seen[3].e.extrusion[0], 0.0);
  EXPECT_EQ(o.log.seen[3].e.extrusion[2], 1.0);
}
