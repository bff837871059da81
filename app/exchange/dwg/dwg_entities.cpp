// dwg_entities.cpp: the entity-type slots and the field readers that decode
// each type's fields from the record buffer, with their option bits and the
// values absent fields take.  Every read is bounded by the record.
#include "dwg/dwg_internal.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

// Decodes the type-specific part of one entity record into a DwgEntity. A static table, filled on
// first use, ties each type code to a name, a record size and a field reader, and
// DwgParseEntityFields picks the reader by the entity's type. The readers take values from the
// file cursor in stored order, with option bits telling which ones are present, and a bad read
// shows up in cursor_fault, which is tested once after the reader returns. The read context
// carries state between records: POLYLINE stores its extrusion, VERTEX inherits it and SEQEND
// resets it. Strings taken along the way belong to the entity and are released by
// DwgFreeEntityData.
struct DwgEntityType {
  const char *name;
  int32_t record_size;
  DwgFieldReader reader;
};

static DwgEntityType s_dwg_entity_types[DWG_ENTITY_SLOTS];
// Set only after the whole table is filled. There is no lock, so the first call to
// DwgInitEntityTypes must finish before other threads use the table.
static bool s_dwg_entity_types_ready;

// The position in this array is the type code, so LINE is 1 and VIEWPORT is 24, and an entry may
// not be moved. REPEAT, ENDREP and ENT10 have a name here but no field reader.
static const char *const kDwgEntityNames[DWG_ENTITY_SLOTS] = {
    nullptr,   "LINE",   "POINT",  "CIRCLE", "SHAPE",    "REPEAT",   "ENDREP", "TEXT",
    "ARC",     "TRACE",  "ENT10",  "SOLID",  "BLOCK",    "ENDBLK",   "INSERT", "ATTDEF",
    "ATTRIB",  "SEQEND", "ENT18",  "POLYLINE", "VERTEX", "LINE3D",   "3DFACE", "DIMENSION",
    "VIEWPORT", nullptr, nullptr,  nullptr,  nullptr,    nullptr,    nullptr,  nullptr};

// xy into a point whose z is z.
static void DwgTakeXy(DwgFile *file, double *p, double z) {
  // Only two values are consumed; z comes from the caller because a flat point does not store it.
  p[0] = DwgTakeDouble(file);
  p[1] = DwgTakeDouble(file);
  p[2] = z;
}

static void DwgTakeXyz(DwgFile *file, double *p) { DwgTakeDoubles(file, p, 3); }

// A point of LINE, POINT and 3DFACE: xy with z = z_flat when flags has 0x04.
static void DwgTakeFlaggedPoint(DwgFile *file, const DwgRecordHeader *h, double *p, double z_flat) {
  // The bit sits in the record header, so it holds for all the points of a record: a LINE takes
  // four doubles when it is set and six when it is clear.
  if (h->flags & 0x04) DwgTakeXy(file, p, z_flat);
  else DwgTakeXyz(file, p);
}

static bool DwgIsAc1009(const DwgFile *file) { return file->version == 3; }

static int32_t DwgFieldsLine(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  // The elevation must already be in the entity when a reader runs, as it becomes the z of flat
  // points.
  DwgTakeFlaggedPoint(f, h, e->u.line.start, e->elevation);
  DwgTakeFlaggedPoint(f, h, e->u.line.end, e->elevation);
  // Without the bit the extrusion keeps the value it had on entry, so its default has to be set
  // before the reader is called. The other readers that take an extrusion rely on this too, except
  // VERTEX.
  if (h->options & 0x1) DwgTakeXyz(f, e->extrusion);
  return 0;
}

static int32_t DwgFieldsPoint(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgTakeFlaggedPoint(f, h, e->u.point.point, e->elevation);
  // One bit covers both the extrusion and the angle: they are present or absent together.
  if (h->options & 0x1) {
    DwgTakeXyz(f, e->extrusion);
    e->u.point.angle = DwgTakeDouble(f);
  }
  return 0;
}

static int32_t DwgFieldsCircle(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  // The center is always stored flat, whatever the header flags say, unlike the points of a LINE.
  DwgTakeXy(f, e->u.circle.center, e->elevation);
  e->u.circle.radius = DwgTakeDouble(f);
  if (h->options & 0x1) DwgTakeXyz(f, e->extrusion);
  return 0;
}

// SHAPE, LINE3D and ENT18: not decoded, the cursor goes to the record's end.
static int32_t DwgFieldsSkip(DwgReadContext *c, DwgRecordHeader *) {
  // Moving to the end leaves nothing of the record unread, and the entity gets no fields from it.
  c->file->cursor = c->file->cursor_end;
  return 0;
}

static int32_t DwgFieldsText(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgTextFields *t = &e->u.text;
  DwgTakeXy(f, t->insertion, e->elevation);
  t->height = DwgTakeDouble(f);
  // A failed string stops the reader at once, since the fields after it could no longer be taken
  // from the right place.
  if (DwgTakeString(f, &t->text) != 0) return DwgError(f->reader, DWG_ERR_MEMORY);
  const uint16_t o = h->options;
  // The order of these lines is the order of the values in the record, and moving one shifts every
  // value after it. With options 0x5 the first double is the rotation, the second is the oblique
  // angle, and the width factor becomes 1.0 without a read.
  t->rotation = (o & 0x1) ? DwgTakeDouble(f) : 0.0;
  t->width_factor = (o & 0x2) ? DwgTakeDouble(f) : 1.0;
  t->oblique = (o & 0x4) ? DwgTakeDouble(f) : 0.0;
  t->style = (o & 0x8) ? DwgTakeByte(f) : 0;
  t->generation = (o & 0x10) ? DwgTakeByte(f) : 0;
  t->h_justify = (o & 0x20) ? DwgTakeByte(f) : 0;
  if (o & 0x40) DwgTakeXy(f, t->alignment, e->elevation);
  if (o & 0x80) DwgTakeXyz(f, e->extrusion);
  // The byte is taken only in version 3 files; in others the bit is ignored and the cursor does
  // not move.
  if ((o & 0x100) && DwgIsAc1009(f)) t->v_justify = DwgTakeByte(f);
  return 0;
}

static int32_t DwgFieldsArc(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgTakeXy(f, e->u.arc.center, e->elevation);
  e->u.arc.radius = DwgTakeDouble(f);
  // Both angles are stored unconditionally and are kept as read, with no conversion or ordering.
  e->u.arc.start_angle = DwgTakeDouble(f);
  e->u.arc.end_angle = DwgTakeDouble(f);
  if (h->options & 0x1) DwgTakeXyz(f, e->extrusion);
  return 0;
}

static int32_t DwgFieldsCorners(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  // TRACE and SOLID share this reader, so a SOLID is also written through the trace member and
  // must be read back from there.
  DwgCornerFields *k = &e->u.trace;
  DwgTakeXy(f, k->corner1, e->elevation);
  DwgTakeXy(f, k->corner2, e->elevation);
  DwgTakeXy(f, k->corner3, e->elevation);
  DwgTakeXy(f, k->corner4, e->elevation);
  if (h->options & 0x1) DwgTakeXyz(f, e->extrusion);
  return 0;
}

static int32_t DwgFieldsBlock(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgBlockFields *b = &e->u.block;
  // In a BLOCK bit 0x1 means that the base point has its own z, not that an extrusion follows.
  if (h->options & 0x1) DwgTakeXyz(f, b->base);
  else DwgTakeXy(f, b->base, e->elevation);
  if (DwgIsAc1009(f)) {
    // The bit is tested first, so a string is consumed only when it is present.
    if ((h->options & 0x2) && DwgTakeString(f, &b->block_text1) != 0) return DWG_FAIL;
    if ((h->options & 0x4) && DwgTakeString(f, &b->block_text2) != 0) return DWG_FAIL;
  }
  // A BLOCK met outside a block definition has no table record: no flags
  // and no index.
  if (c->block_record) {
    b->block_flags = c->block_record->flags;
    b->block_index = c->block_record->index;
  } else {
    b->block_index = -1;
  }
  return 0;
}

static int32_t DwgFieldsEndblk(DwgReadContext *c, DwgRecordHeader *) {
  // Nothing is taken from the record: the link back to the block's start comes from the context,
  // which must hold it before the ENDBLK is read.
  c->entity->u.endblk.block_start = c->block_start;
  return 0;
}

static int32_t DwgFieldsInsert(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgInsertFields *n = &e->u.insert;
  const uint16_t o = h->options;
  // The cast keeps block numbers of 0x8000 and above positive.
  n->block = (uint16_t)DwgTakeShort(f);
  DwgTakeXy(f, n->insertion, e->elevation);
  n->x_scale = (o & 0x1) ? DwgTakeDouble(f) : 1.0;
  n->y_scale = (o & 0x2) ? DwgTakeDouble(f) : 1.0;
  n->rotation = (o & 0x4) ? DwgTakeDouble(f) : 0.0;
  // The z scale is stored after the rotation, not beside the x and y scales, so these lines cannot
  // be regrouped by meaning.
  n->z_scale = (o & 0x8) ? DwgTakeDouble(f) : 1.0;
  // Absent counts become 1, not 0, so that a plain INSERT is a grid of one column and one row.
  n->columns = (o & 0x10) ? (uint16_t)DwgTakeShort(f) : 1;
  n->rows = (o & 0x20) ? (uint16_t)DwgTakeShort(f) : 1;
  n->column_spacing = (o & 0x40) ? DwgTakeDouble(f) : 0.0;
  n->row_spacing = (o & 0x80) ? DwgTakeDouble(f) : 0.0;
  if (o & 0x100) DwgTakeXyz(f, e->extrusion);
  // This comes from the header flags, not from the option bits tested above.
  n->has_attributes = (h->flags & 0x80) ? 1 : 0;
  return 0;
}

// The fields ATTDEF and ATTRIB share after their strings.
struct DwgAttributeTail {
  // Pointers are used because ATTDEF and ATTRIB keep these fields in separate structures. Both
  // callers fill this by position, six uint16_t pointers and then six double pointers, so
  // reordering members of the same type compiles without complaint but sends values to the wrong
  // fields.
  uint16_t *style, *attribute_flags, *generation, *h_justify, *field_length, *v_justify;
  double *insertion, *alignment, *height, *width_factor, *rotation, *oblique;
};

static void DwgTakeAttributeOptions(DwgFile *f, DwgEntity *e, const DwgRecordHeader *h,
                                    const DwgAttributeTail &t) {
  // The flags byte is stored in every record, ahead of the optional values. The bits are one place
  // higher than in TEXT because the field length takes 0x1: rotation is 0x2 here and 0x1 there.
  const uint16_t o = h->options;
  *t.attribute_flags = DwgTakeByte(f);
  *t.field_length = (o & 0x1) ? DwgTakeByte(f) : 0;
  *t.rotation = (o & 0x2) ? DwgTakeDouble(f) : 0.0;
  *t.width_factor = (o & 0x4) ? DwgTakeDouble(f) : 1.0;
  *t.oblique = (o & 0x8) ? DwgTakeDouble(f) : 0.0;
  *t.style = (o & 0x10) ? DwgTakeByte(f) : 0;
  *t.generation = (o & 0x20) ? DwgTakeByte(f) : 0;
  *t.h_justify = (o & 0x40) ? DwgTakeByte(f) : 0;
  // The alignment point is written only when its bit is set; otherwise the entity keeps what it
  // held.
  if (o & 0x80) DwgTakeXy(f, t.alignment, e->elevation);
  if (o & 0x100) DwgTakeXyz(f, e->extrusion);
  if ((o & 0x200) && DwgIsAc1009(f)) *t.v_justify = DwgTakeByte(f);
}

static int32_t DwgFieldsAttdef(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgAttdefFields *a = &e->u.attdef;
  DwgTakeXy(f, a->insertion, e->elevation);
  a->height = DwgTakeDouble(f);
  // The strings are stored as default value, prompt, tag, and the || chain keeps that order and
  // stops at the first failure. Strings already taken stay in the entity for DwgFreeEntityData to
  // release.
  if (DwgTakeString(f, &a->default_value) != 0 || DwgTakeString(f, &a->prompt) != 0 ||
      DwgTakeString(f, &a->tag) != 0)
    return DwgError(f->reader, DWG_ERR_MEMORY);
  DwgTakeAttributeOptions(f, e, h,
                          {&a->style, &a->attribute_flags, &a->generation, &a->h_justify,
                           &a->field_length, &a->v_justify, a->insertion, a->alignment, &a->height,
                           &a->width_factor, &a->rotation, &a->oblique});
  return 0;
}

static int32_t DwgFieldsAttrib(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgAttribFields *a = &e->u.attrib;
  DwgTakeXy(f, a->insertion, e->elevation);
  a->height = DwgTakeDouble(f);
  // An ATTRIB has no prompt, so only the value and the tag come before the shared tail.
  if (DwgTakeString(f, &a->value) != 0 || DwgTakeString(f, &a->tag) != 0)
    return DwgError(f->reader, DWG_ERR_MEMORY);
  DwgTakeAttributeOptions(f, e, h,
                          {&a->style, &a->attribute_flags, &a->generation, &a->h_justify,
                           &a->field_length, &a->v_justify, a->insertion, a->alignment, &a->height,
                           &a->width_factor, &a->rotation, &a->oblique});
  return 0;
}

static int32_t DwgFieldsSeqend(DwgReadContext *c, DwgRecordHeader *) {
  c->entity->u.seqend.sequence_word = DwgTakeLong(c->file);
  // Ends the sequence by putting the inherited extrusion back to 0, 0, 1, so a later VERTEX does
  // not pick up the direction of a finished polyline.
  c->polyline_extrusion[0] = c->polyline_extrusion[1] = 0.0;
  c->polyline_extrusion[2] = 1.0;
  return 0;
}

static int32_t DwgFieldsPolyline(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgPolylineFields *p = &e->u.polyline;
  const uint16_t o = h->options;
  p->polyline_flags = (o & 0x1) ? DwgTakeByte(f) : 0;
  p->start_width = (o & 0x2) ? DwgTakeDouble(f) : 0.0;
  p->end_width = (o & 0x4) ? DwgTakeDouble(f) : 0.0;
  if (o & 0x8) DwgTakeXyz(f, e->extrusion);
  p->m_count = (o & 0x10) ? (uint16_t)DwgTakeShort(f) : 0;
  p->n_count = (o & 0x20) ? (uint16_t)DwgTakeShort(f) : 0;
  p->m_density = (o & 0x40) ? (uint16_t)DwgTakeShort(f) : 0;
  p->n_density = (o & 0x80) ? (uint16_t)DwgTakeShort(f) : 0;
  p->surface_type = (o & 0x100) ? (uint16_t)DwgTakeShort(f) : 0;
  // This must come after the optional extrusion is read. If the record has none, the entity's
  // preset extrusion is what the vertices inherit.
  memcpy(c->polyline_extrusion, e->extrusion, sizeof c->polyline_extrusion);
  return 0;
}

static int32_t DwgFieldsVertex(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgVertexFields *v = &e->u.vertex;
  const uint16_t o = h->options;
  const bool r12 = DwgIsAc1009(f);
  // Only version 3 files can leave the point out; in others bit 0x4000 is ignored and the point is
  // read.
  const bool no_point = r12 && (o & 0x4000);
  if (!no_point) DwgTakeXy(f, v->point, e->elevation);
  v->start_width = (o & 0x1) ? DwgTakeDouble(f) : 0.0;
  v->end_width = (o & 0x2) ? DwgTakeDouble(f) : 0.0;
  v->bulge = (o & 0x4) ? DwgTakeDouble(f) : 0.0;
  v->vertex_flags = (o & 0x8) ? DwgTakeByte(f) : 0;
  v->tangent = (o & 0x10) ? DwgTakeDouble(f) : 0.0;
  // A vertex without a stored extrusion takes the one saved by the POLYLINE before it, so the
  // records must be read in file order.
  if ((o & 0x20) && !no_point) DwgTakeXyz(f, e->extrusion);
  else memcpy(e->extrusion, c->polyline_extrusion, sizeof e->extrusion);
  if (r12) {
    static const uint16_t kIndexBits[4] = {0x20, 0x40, 0x80, 0x100};
    int16_t n = 0;
    // Each of the four bits stands for one stored index, so n is at most 4. The indices are packed
    // from slot 0 and do not show which bits were set: options 0x4140 give two, in indices[0] and
    // indices[1].
    for (uint16_t bit : kIndexBits)
      if (o & bit) n++;
    v->index_count = n;
    for (int16_t i = 0; i < n; i++) v->indices[i] = DwgTakeShort(f);
  }
  return 0;
}

static int32_t DwgFields3dFace(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  Dwg3dFaceFields *k = &e->u.face3d;
  // A flat face gets z = 0.0 here, not the entity's elevation as LINE and POINT do.
  DwgTakeFlaggedPoint(f, h, k->corner1, 0.0);
  DwgTakeFlaggedPoint(f, h, k->corner2, 0.0);
  DwgTakeFlaggedPoint(f, h, k->corner3, 0.0);
  DwgTakeFlaggedPoint(f, h, k->corner4, 0.0);
  if ((h->options & 0x1) && DwgIsAc1009(f)) k->edge_flags = (uint16_t)DwgTakeShort(f);
  return 0;
}

static int32_t DwgFieldsDimension(DwgReadContext *c, DwgRecordHeader *h) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  DwgDimensionFields *d = &e->u.dimension;
  const uint16_t o = h->options;
  d->dim_block = DwgTakeShort(f);
  DwgTakeXyz(f, d->dim_point1);
  // The second, third and seventh points are stored as xy with z set to 0.0; the others carry
  // their own z.
  DwgTakeXy(f, d->dim_point2, 0.0);
  if (o & 0x1) DwgTakeXy(f, d->dim_point3, 0.0);
  d->dim_type = (o & 0x2) ? DwgTakeByte(f) : 0;
  // The text sits in the middle of the record, so the points and values after it can be found only
  // once it has been taken whole.
  if ((o & 0x4) && DwgTakeString(f, &d->dim_text) != 0) return DwgError(f->reader, DWG_ERR_MEMORY);
  if (o & 0x8) DwgTakeXyz(f, d->dim_point4);
  if (o & 0x10) DwgTakeXyz(f, d->dim_point5);
  if (o & 0x20) DwgTakeXyz(f, d->dim_point6);
  if (o & 0x40) DwgTakeXy(f, d->dim_point7, 0.0);
  d->dim_value1 = (o & 0x80) ? DwgTakeDouble(f) : 0.0;
  d->dim_value2 = (o & 0x100) ? DwgTakeDouble(f) : 0.0;
  d->dim_value3 = (o & 0x200) ? DwgTakeDouble(f) : 0.0;
  d->dim_value4 = (o & 0x400) ? DwgTakeDouble(f) : 0.0;
  // The bits jump from 0x400 to 0x2000; 0x800 and 0x1000 are not tested and consume nothing.
  d->dim_value5 = (o & 0x2000) ? DwgTakeDouble(f) : 0.0;
  if (o & 0x4000) DwgTakeXyz(f, e->extrusion);
  // In version 3 files -1 marks a dimension that names no style, as 0 could be a real index. In
  // other versions the field is not written.
  if (DwgIsAc1009(f)) d->dim_style = (o & 0x8000) ? DwgTakeShort(f) : -1;
  return 0;
}

static int32_t DwgFieldsViewport(DwgReadContext *c, DwgRecordHeader *) {
  DwgFile *f = c->file;
  DwgEntity *e = c->entity;
  // No option bits apply: every field is present, and the center has its own z.
  DwgTakeXyz(f, e->u.viewport.center);
  e->u.viewport.width = DwgTakeDouble(f);
  e->u.viewport.height = DwgTakeDouble(f);
  e->u.viewport.viewport_word = DwgTakeShort(f);
  return 0;
}

// Gives null for codes that have no reader. ENT18 gets the skipping reader here, but
// DwgInitEntityTypes leaves its slot empty, so the two answers differ for that type.
DwgFieldReader DwgFieldReaderForType(int32_t code) {
  switch (code) {
    case DWG_LINE: return DwgFieldsLine;
    case DWG_POINT: return DwgFieldsPoint;
    case DWG_CIRCLE: return DwgFieldsCircle;
    case DWG_SHAPE: case DWG_LINE3D: case DWG_ENT18: return DwgFieldsSkip;
    case DWG_TEXT: return DwgFieldsText;
    case DWG_ARC: return DwgFieldsArc;
    case DWG_TRACE: case DWG_SOLID: return DwgFieldsCorners;
    case DWG_BLOCK: return DwgFieldsBlock;
    case DWG_ENDBLK: return DwgFieldsEndblk;
    case DWG_INSERT: return DwgFieldsInsert;
    case DWG_ATTDEF: return DwgFieldsAttdef;
    case DWG_ATTRIB: return DwgFieldsAttrib;
    case DWG_SEQEND: return DwgFieldsSeqend;
    case DWG_POLYLINE: return DwgFieldsPolyline;
    case DWG_VERTEX: return DwgFieldsVertex;
    case DWG_3DFACE: return DwgFields3dFace;
    case DWG_DIMENSION: return DwgFieldsDimension;
    case DWG_VIEWPORT: return DwgFieldsViewport;
    default: return nullptr;
  }
}

// Size of the decoded record: the common fields and the type's own.
static int32_t DwgTypeFieldsSize(int32_t code) {
  // The pointer is never followed: sizeof does not evaluate its operand and needs only the
  // member's type.
  const DwgEntity *e = nullptr;
  switch (code) {
    case DWG_LINE: return (int32_t)sizeof e->u.line;
    case DWG_POINT: return (int32_t)sizeof e->u.point;
    case DWG_CIRCLE: return (int32_t)sizeof e->u.circle;
    case DWG_TEXT: return (int32_t)sizeof e->u.text;
    case DWG_ARC: return (int32_t)sizeof e->u.arc;
    case DWG_TRACE: case DWG_SOLID: return (int32_t)sizeof e->u.trace;
    case DWG_BLOCK: return (int32_t)sizeof e->u.block;
    case DWG_ENDBLK: return (int32_t)sizeof e->u.endblk;
    case DWG_INSERT: return (int32_t)sizeof e->u.insert;
    case DWG_ATTDEF: return (int32_t)sizeof e->u.attdef;
    case DWG_ATTRIB: return (int32_t)sizeof e->u.attrib;
    case DWG_SEQEND: return (int32_t)sizeof e->u.seqend;
    case DWG_POLYLINE: return (int32_t)sizeof e->u.polyline;
    case DWG_VERTEX: return (int32_t)sizeof e->u.vertex;
    case DWG_3DFACE: return (int32_t)sizeof e->u.face3d;
    case DWG_DIMENSION: return (int32_t)sizeof e->u.dimension;
    case DWG_VIEWPORT: return (int32_t)sizeof e->u.viewport;
    default: return 0;  // types without fields of their own
  }
}

void DwgInitEntityTypes(void) {
  if (s_dwg_entity_types_ready) return;
  for (int32_t code = 0; code < DWG_ENTITY_SLOTS; code++) {
    DwgEntityType *slot = &s_dwg_entity_types[code];
    slot->name = kDwgEntityNames[code];
    // With a null reader ENT18 also gets size 0, so DwgAllocEntity refuses it and
    // DwgParseEntityFields returns DWG_FAIL. Its name is still found.
    slot->reader = code == DWG_ENT18 ? nullptr : DwgFieldReaderForType(code);
    // SHAPE and LINE3D have a reader but no fields of their own, so their size is that of the
    // common part alone.
    slot->record_size =
        slot->reader ? (int32_t)offsetof(DwgEntity, u) + DwgTypeFieldsSize(code) : 0;
  }
  s_dwg_entity_types_ready = true;
}

const char *DwgEntityTypeName(int32_t code) {
  DwgInitEntityTypes();
  // The range check keeps other codes from indexing outside the table. Code 25 passes it but has
  // no name, so the result is null as well.
  return code >= 1 && code <= 25 ? s_dwg_entity_types[code].name : nullptr;
}

// A size of 0 means that records of this type cannot be decoded, which DwgAllocEntity uses as its
// test.
int32_t DwgEntityRecordSize(int32_t code) {
  DwgInitEntityTypes();
  return code >= 1 && code <= 25 ? s_dwg_entity_types[code].record_size : 0;
}

// The match is exact, with case, unlike the lookups of table names. 0 means not found, which is
// unambiguous because slot 0 has no name.
int32_t DwgEntityTypeFromName(const char *name) {
  if (!name) return 0;
  DwgInitEntityTypes();
  for (int32_t code = 1; code <= 25; code++)
    if (s_dwg_entity_types[code].name && strcmp(s_dwg_entity_types[code].name, name) == 0)
      return code;
  return 0;
}

// The type is only checked, not stored: the caller must set it before parsing or freeing, since
// both choose their path by it.
DwgEntity *DwgAllocEntity(int32_t code) {
  if (DwgEntityRecordSize(code) == 0) return nullptr;
  // Every record gets the room of the largest, so that any view of it as a
  // DwgEntity stays inside the block.
  return static_cast<DwgEntity *>(DwgCalloc(1, sizeof(DwgEntity)));
}

void DwgFreeEntityData(DwgEntity *e) {
  if (!e) return;
  // The type tells which union member holds the strings, so it must not change between parsing and
  // this call; otherwise other data would be taken for string pointers.
  switch (e->type) {
    case DWG_TEXT: DwgFreeString(&e->u.text.text); break;
    case DWG_BLOCK:
      DwgFreeString(&e->u.block.block_text1);
      DwgFreeString(&e->u.block.block_text2);
      break;
    case DWG_ATTDEF:
      DwgFreeString(&e->u.attdef.default_value);
      DwgFreeString(&e->u.attdef.prompt);
      DwgFreeString(&e->u.attdef.tag);
      break;
    case DWG_ATTRIB:
      DwgFreeString(&e->u.attrib.value);
      DwgFreeString(&e->u.attrib.tag);
      break;
    case DWG_DIMENSION: DwgFreeString(&e->u.dimension.dim_text); break;
    default: break;
  }
  if (e->xdata_length > 0 || e->xdata) {
    e->xdata_length = 0;
    free(e->xdata);
    // Cleared so that a second call on the same entity does not free the block twice.
    e->xdata = nullptr;
  }
}

// The contents go first, because the string and xdata pointers are lost once the record itself is
// freed.
void DwgFreeEntity(DwgEntity *e) {
  if (!e) return;
  DwgFreeEntityData(e);
  free(e);
}

// The context's entity and file must be set, as only the context and header pointers themselves
// are checked.
int32_t DwgParseEntityFields(DwgReadContext *context, DwgRecordHeader *header) {
  if (!context || !header) return DWG_FAIL;
  DwgInitEntityTypes();
  const uint16_t type = context->entity->type;
  DwgFieldReader reader = type < DWG_ENTITY_SLOTS ? s_dwg_entity_types[type].reader : nullptr;
  if (!reader) return DWG_FAIL;
  DwgFile *file = context->file;
  const int32_t rc = reader(context, header);
  // The reader's own error takes precedence over a read fault.
  if (rc != 0) return rc;
  // The take calls do not report a failed read one by one, so a record that is too short is
  // noticed only here, when the entity may already be partly filled. The fault is not cleared in
  // this function: one left from an earlier record would fail this one too.
  if (file->cursor_fault) return DwgError(file->reader, DWG_ERR_READ);
  return 0;
}
