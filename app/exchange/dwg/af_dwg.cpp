// af_dwg.cpp: the converter's context, the walk of a drawing, the dispatch
// over entity types, block definitions and references with the transform
// stack, and the emission of records.  The per-type conversions are in
// af_dwg_entities.cpp, polylines in af_dwg_polyline.cpp, AME solids in
// af_dwg_ame.cpp.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dwg/af_dwg_internal.h"

// Entities arrive one at a time through a reader callback and leave as records handed to the
// output function of the options. ConvertDwgFile installs the callback and runs the reader;
// DispatchEntity filters by layer and colour, a conversion fills a record, and EmitDwgExport
// places, delivers and frees it. Placement comes from a stack whose top is already the full
// product of the enclosing transforms. Expanding an insert enters the same callback again through
// the reader, with the insert arrays tracking the nesting. The first nonzero result is kept in
// stop_code, which tells a requested stop from a reader error.
const AF_XFORM kDwgIdentity = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

// The converter allocates at most this many doubles for one array.
static const int64_t kMaxDoubles = (int64_t)1 << 31;

// The division tests b before the product is formed, so the multiplication cannot overflow. With a
// = 3 the largest b let through is 2^31 / 3 = 715827882. A zero count gives 0 and true; a refusal
// by the first two tests leaves *out unset.
bool DwgCheckedDoubles(int64_t a, int64_t b, int64_t *out) {
  if (a < 0 || b < 0) return false;
  if (a != 0 && b > kMaxDoubles / a) return false;
  *out = a * b;
  return *out <= kMaxDoubles;
}

// One buffer serves all callers and only grows. A later, larger request may move it, so a pointer
// from an earlier call must not be used after that. The contents are not cleared, and on failure
// the old buffer stays with the converter.
double *DwgScratch(AF_DwgConverter *converter, int64_t n) {
  if (n < 1) n = 1;
  if ((size_t)n <= converter->scratch_doubles) return converter->scratch;
  if (n > kMaxDoubles || Grow_Array((void **)&converter->scratch, n, (int64_t)sizeof(double)) != 0)
    return nullptr;
  converter->scratch_doubles = (size_t)n;
  return converter->scratch;
}

// ---------------------------------------------------------------- context

AF_DwgConverter *CreateDwgConverter(const AF_DwgConverterOptions *options) {
  if (!options) return nullptr;
  AF_DwgConverter *c = static_cast<AF_DwgConverter *>(calloc(1, sizeof(AF_DwgConverter)));
  if (!c) {
    AF_DWG_REPORT("CreateDwgConverter: out of memory");
    return nullptr;
  }
  c->options = *options;
  // Written as a negated comparison so that a NaN tolerance is also replaced by the minimum.
  if (!(c->options.tolerance >= AF_DWG_MIN_TOLERANCE)) c->options.tolerance = AF_DWG_MIN_TOLERANCE;
  c->output = options->output;
  c->output_data = options->output_data;
  c->tolerance = c->options.tolerance;
  c->apply_transforms = options->no_transforms == 0;
  c->skip_frozen = options->keep_frozen == 0;
  c->skip_ame = options->skip_ame != 0;
  c->file_handle = -1;
  c->cached_layer = -1;
  // A record's colour is made nonnegative before it is compared with this, so -1 forces a lookup
  // for the first record.
  c->cached_color = -1;
  return c;
}

// Takes the address of the caller's pointer in order to null it, so a second call does nothing.
// The reader is not owned by the converter and is left alone.
void FreeDwgConverter(AF_DwgConverter **converter) {
  if (!converter || !*converter) return;
  AF_DwgConverter *c = *converter;
  free(c->xforms);
  free(c->points);
  free(c->bulges);
  free(c->widths);
  free(c->faces);
  free(c->scratch);
  c->xform_count = c->xform_capacity = 0;
  c->vertex_count = c->vertex_capacity = c->face_count = c->face_capacity = 0;
  free(c);
  *converter = nullptr;
}

// The copy holds the tolerance after it was raised to the minimum, so it can differ from the
// options given at creation.
void GetDwgConverterOptions(const AF_DwgConverter *converter, AF_DwgConverterOptions *options) {
  if (!converter || !options) return;
  *options = converter->options;
}

// ---------------------------------------------------------- memory helpers

int32_t Grow_Array(void **pointer, int64_t length, int64_t element_size) {
  void **pointer_address = pointer;
  AF_DWG_CHECK(!(length < 1 || element_size < 1 || !pointer_address));
  // The length is the whole new size, not the increase. The division comes first because the
  // product could overflow; the second test matters where size_t is narrower than 64 bits.
  if (length > INT64_MAX / element_size || (uint64_t)(length * element_size) > (uint64_t)SIZE_MAX) {
    AF_DWG_REPORT("Grow_Array: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  // The result is held apart until it is known to be good: when realloc fails, *pointer still owns
  // the old block. Added elements are uninitialized.
  void *block = realloc(*pointer, (size_t)(length * element_size));
  if (!block) {
    AF_DWG_REPORT("Grow_Array: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  *pointer = block;
  return 0;
}

// Frees only what the record owns. Arrays lent by AllocDwgExport are not in array_block and are
// untouched. The knot and point pointers inside the union keep their old addresses and must not be
// followed afterwards.
void FreeExport(DwgExportRecord *record) {
  if (!record) return;
  free(record->array_block);
  record->array_block = nullptr;
  record->array_doubles = 0;
}

// Doubles for a NURB's arrays; false outside the checked range.
static bool NurbDoubles(const AF_NURB &n, int64_t *knots, int64_t *total) {
  int64_t cvs;
  // The knot vector has order + cv_count - 2 entries, with no extra knot at the ends. A rational
  // cubic in 3D with 4 control points needs 4 + 4 - 2 = 6 knots and (3 + 1) * 4 = 16 control
  // doubles, 22 in all.
  if (n.order < 1 || n.cv_count < 1 || n.dim < 1 || n.is_rat < 0 || n.is_rat > 1) return false;
  *knots = (int64_t)n.order + n.cv_count - 2;
  if (!DwgCheckedDoubles((int64_t)n.dim + n.is_rat, n.cv_count, &cvs)) return false;
  *total = *knots + cvs;
  return *total <= kMaxDoubles;
}

static bool SrfDoubles(const AF_NURB_SRF &s, int64_t knots[2], int64_t *total) {
  int64_t net, cvs;
  for (int d = 0; d < 2; d++) {
    if (s.order[d] < 1 || s.cv_count[d] < 1) return false;
    knots[d] = (int64_t)s.order[d] + s.cv_count[d] - 2;
  }
  if (s.dim < 1 || s.is_rat < 0 || s.is_rat > 1) return false;
  // The product of three counts is checked in two steps, first the net of control points and then
  // the doubles per point, since either multiplication could leave the range.
  if (!DwgCheckedDoubles(s.cv_count[0], s.cv_count[1], &net)) return false;
  if (!DwgCheckedDoubles((int64_t)s.dim + s.is_rat, net, &cvs)) return false;
  *total = knots[0] + knots[1] + cvs;
  return *total <= kMaxDoubles;
}

// The kind and the sizes (order, cv_count, capacities) must be set before the call, because they
// determine the one zeroed block that holds all the record's arrays. On failure the record keeps
// the block it had.
int32_t AllocExport(DwgExportRecord *record) {
  if (!record) return AF_ILLEGAL_INPUT;
  int64_t total = 0, knots = 0, srf_knots[2] = {0, 0};
  bool ok = true;
  switch (record->kind) {
    case DWG_EXPORT_NURB: ok = NurbDoubles(record->u.nurb, &knots, &total); break;
    case DWG_EXPORT_NURBSRF:
    case DWG_EXPORT_REVOLUTION: ok = SrfDoubles(record->u.nurb_srf, srf_knots, &total); break;
    case DWG_EXPORT_SLAB: {
      const AF_POLYCRV &p = record->u.slab.profile;
      int64_t points;
      ok = p.point_capacity >= 0 && p.type_capacity >= 0 && DwgCheckedDoubles(2, p.point_capacity, &points);
      // Segment types are single bytes stored behind the points in the same block of doubles, so
      // their number is rounded up: 9 types take (9 + 7) / 8 = 2 doubles.
      total = points + ((int64_t)p.type_capacity + 7) / 8;
      break;
    }
    // Ten knots, then nine control points of four doubles each: 46 in all. This agrees with the
    // knot rule for order 3, as 3 + 9 - 2 = 10.
    case DWG_EXPORT_FILLET: total = 10 + 9 * 4; break;
    // Other kinds get no arrays here; that counts as success.
    default: return 0;
  }
  if (!ok || total > kMaxDoubles) {
    AF_DWG_REPORT("AllocExport: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  // At least one double is requested, because calloc may return null for a size of zero and that
  // would be taken for a lack of memory.
  double *block = static_cast<double *>(calloc((size_t)(total > 0 ? total : 1), sizeof(double)));
  if (!block) {
    AF_DWG_REPORT("AllocExport: out of memory");
    return AF_OUT_OF_MEMORY;
  }
  // The old block goes only once the new one is in hand. Pointers into the old arrays are invalid
  // from here on, and their values are not carried over.
  free(record->array_block);
  record->array_block = block;
  record->array_doubles = (size_t)total;
  switch (record->kind) {
    case DWG_EXPORT_NURB:
      record->u.nurb.knot = block;
      record->u.nurb.cv = block + knots;
      break;
    case DWG_EXPORT_NURBSRF:
    case DWG_EXPORT_REVOLUTION:
      // The u knots come first, then the v knots, then the control points; the offsets must match
      // the total from SrfDoubles.
      record->u.nurb_srf.knot[0] = block;
      record->u.nurb_srf.knot[1] = block + srf_knots[0];
      record->u.nurb_srf.cv = block + srf_knots[0] + srf_knots[1];
      break;
    case DWG_EXPORT_SLAB: {
      AF_POLYCRV &p = record->u.slab.profile;
      p.points = block;
      p.segment_type = reinterpret_cast<unsigned char *>(block + 2 * (int64_t)p.point_capacity);
      break;
    }
    case DWG_EXPORT_FILLET:
      record->u.fillet.profile.knot = block;
      record->u.fillet.profile.cv = block + 10;
      break;
  }
  return 0;
}

// A NURB of up to AF_DWG_RECORD_ARRAYS doubles borrows the converter's own array instead of
// allocating. Unlike a block from AllocExport it is not zeroed, and the next small NURB overwrites
// it, so only one such record can be in use at a time. Sizes that fail the check go to
// AllocExport, which reports them.
int32_t AllocDwgExport(AF_DwgConverter *converter, DwgExportRecord *record) {
  int64_t knots, total;
  if (record->kind != DWG_EXPORT_NURB || !NurbDoubles(record->u.nurb, &knots, &total) ||
      total > AF_DWG_RECORD_ARRAYS)
    return AllocExport(record);
  record->u.nurb.knot = converter->record_arrays;
  record->u.nurb.cv = converter->record_arrays + knots;
  return 0;
}

// ---------------------------------------------------------- transform stack

int32_t PushXform(AF_DwgConverter *converter, const AF_XFORM xform) {
  // Growing may move the stack before the matrix is copied, so xform must not point into the stack
  // itself. PushOnTop therefore builds its product in a local.
  if (converter->xform_count >= converter->xform_capacity) {
    const int64_t capacity = (int64_t)converter->xform_capacity + AF_DWG_XFORM_GROWTH;
    if (Grow_Array((void **)&converter->xforms, capacity, (int64_t)sizeof(AF_XFORM)) != 0) {
      AF_DWG_REPORT("PushXform");
      return AF_OUT_OF_MEMORY;
    }
    converter->xform_capacity = (int32_t)capacity;
  }
  memcpy(converter->xforms[converter->xform_count++], xform, sizeof(AF_XFORM));
  return 0;
}

int32_t PopXform(AF_DwgConverter *converter) {
  if (converter->xform_count <= 0) {
    AF_DWG_REPORT("PopXform: pDWG->xform_count <= 0");
    return -1;
  }
  converter->xform_count--;
  return 0;
}

// An empty stack reads as the identity, so entities outside any block need no base entry.
void TopXform(const AF_DwgConverter *converter, AF_XFORM xform) {
  memcpy(xform, converter->xform_count > 0 ? converter->xforms[converter->xform_count - 1] : kDwgIdentity,
         sizeof(AF_XFORM));
}

// Pushes `first` followed by the top of the stack (top x first).
static int32_t PushOnTop(AF_DwgConverter *converter, const AF_XFORM first) {
  // Storing the full product lets a pop restore the outer placement without an inverse. If the top
  // moves by (10, 0, 0) and first scales by 2, the point (1, 0, 0) goes to (2, 0, 0) and then to
  // (12, 0, 0).
  AF_XFORM top, product;
  TopXform(converter, top);
  AF_MultiplyXform(top, first, product);
  return PushXform(converter, product);
}

// ------------------------------------------------------------ entity facts

void DwgHandleText(const uint8_t handle[DWG_MAX_HANDLE_BYTES], char *out) {
  static const char kHex[] = "0123456789ABCDEF";
  int first = 0;
  while (first < DWG_MAX_HANDLE_BYTES && handle[first] == 0) first++;
  // A handle of zero bytes alone still needs one digit. Otherwise leading zero bytes and then a
  // leading zero digit are dropped: the last bytes 01 2F give 012F and then 12F. The caller's
  // buffer needs room for two digits per handle byte and the terminator.
  if (first == DWG_MAX_HANDLE_BYTES) {
    strcpy(out, "0");
    return;
  }
  char digits[2 * DWG_MAX_HANDLE_BYTES + 1];
  int n = 0;
  for (int i = first; i < DWG_MAX_HANDLE_BYTES; i++) {
    digits[n++] = kHex[handle[i] >> 4];
    digits[n++] = kHex[handle[i] & 15];
  }
  digits[n] = 0;
  const char *p = digits;
  while (*p == '0' && p[1]) p++;
  strcpy(out, p);
}

static const DwgLayerRecord *LayerOf(const DwgFile *file, int32_t layer) {
  const DwgLayerRecord *layers = static_cast<const DwgLayerRecord *>(file->records[DWG_TABLE_LAYER]);
  if (!layers || !(file->loaded & 0x8) || layer < 0 || layer >= file->tables[DWG_TABLE_LAYER].count)
    return nullptr;
  return &layers[layer];
}

static int32_t LayerColor(const DwgFile *file, int32_t layer) {
  const DwgLayerRecord *r = LayerOf(file, layer);
  return r ? r->color : 7;
}

int32_t DwgEntityColor(const DwgFile *file, uint16_t color, int32_t layer) {
  // Colour 0 means by block. Inside a block the colour is taken from the layer the block's
  // entities inherit, not from a colour of the insert; outside any block it is 7.
  if (color == 0) {
    const DwgReadContext *c = file->contexts;
    return c && c->block_depth > 0 ? LayerColor(file, c->inherit_layer) : 7;
  }
  // 256 means by layer. A layer that is switched off can give a negative colour here, which
  // DispatchEntity then tests.
  if (color == 256) return LayerColor(file, layer);
  // A colour word with its sign bit set reads as negative: layer off.
  return (int16_t)color;
}

// Walks the extended data from `position`: the size of the item there, or
// -1 for an unknown code or one that runs past the end.
static int32_t XdataItemSize(const uint8_t *x, int32_t length, int32_t position) {
  // Each size includes the code byte. A point is 1 + 3 * 8 = 25 bytes and a real 1 + 8 = 9.
  // Strings and binary chunks carry their own length, whose bytes must lie inside the data before
  // they are read.
  if (position >= length) return -1;
  const int code = x[position];
  int32_t size;
  switch (code) {
    case 0:
      if (position + 1 >= length) return -1;
      size = 2 + x[position + 1];
      break;
    case 1: size = 3; break;
    case 2: size = 2; break;
    case 3: size = 3; break;
    case 4: {
      if (position + 3 > length) return -1;
      const int32_t n = (int32_t)(uint16_t)(x[position + 1] | (x[position + 2] << 8));
      size = 3 + n;
      break;
    }
    case 5: size = 9; break;
    case 10: case 11: case 12: case 13: size = 25; break;
    case 40: case 41: case 42: size = 9; break;
    case 70: size = 3; break;
    case 71: size = 5; break;
    default: return -1;
  }
  return position + size <= length ? size : -1;
}

int32_t GetDwgXdataAppName(AF_DwgConverter *converter, const DwgEntity *entity, char *name,
                           int32_t *after) {
  name[0] = 0;
  const int32_t length = entity->xdata_length;
  const uint8_t *x = entity->xdata;
  if (!x || length <= 0 || !converter->reader) return 0;
  int32_t at = 0;
  while (at < length) {
    const int32_t size = XdataItemSize(x, length, at);
    if (size < 0) return 0;
    // Code 1 names an application by its index in the drawing's table, low byte first. The first
    // such item decides, and *after is set only when its name was found.
    if (x[at] == 1) {
      const int32_t index = (int32_t)(uint16_t)(x[at + 1] | (x[at + 2] << 8));
      char buffer[32];
      if (DwgGetAppId(converter->reader, converter->file_handle, index, buffer) != 0) {
        // A failed name lookup concerns this entity only, so the reader's error is cleared and the
        // drawing can be read on.
        converter->reader->last_error = 0;
        return 0;
      }
      memcpy(name, buffer, 32);
      name[31] = 0;
      *after = at + 3;
      return 1;
    }
    at += size;
  }
  return 0;
}

void DwgEntityXform(const AF_DwgConverter *converter, const DwgEntity *entity, AF_XFORM placement) {
  TopXform(converter, placement);
  switch (entity->type) {
    case DWG_CIRCLE:
    case DWG_ARC:
    case DWG_TRACE:
    case DWG_SOLID: {
      // The world z axis is the identity system: nothing to multiply.
      const double *n = entity->extrusion;
      // Any positive length along z will do, so (0, 0, 2) is also left alone.
      if (n[0] == 0.0 && n[1] == 0.0 && n[2] > 0.0) break;
      AF_XFORM ocs;
      AF_GetOCSXform(n, ocs);
      // The entity's own system is applied first and the enclosing placement after it. The result
      // overwrites one of the inputs, so AF_MultiplyXform has to allow that.
      AF_MultiplyXform(placement, ocs, placement);
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------- emission

static void XformPoints(const AF_XFORM x, int32_t count, double *points) {
  AF_XformPoints(x, 3, 0, count, 3, points, 3, points);
}

static void XformGeometry(const AF_XFORM x, DwgExportRecord *r) {
  switch (r->kind) {
    case DWG_EXPORT_POINT: XformPoints(x, 1, r->u.point); break;
    case DWG_EXPORT_LINE: XformPoints(x, 2, r->u.line[0]); break;
    case DWG_EXPORT_TRIANGLE: XformPoints(x, 3, r->u.corner[0]); break;
    case DWG_EXPORT_QUADRANGLE: XformPoints(x, 4, r->u.corner[0]); break;
    case DWG_EXPORT_NURB: AF_XformNurb(x, &r->u.nurb); break;
    case DWG_EXPORT_NURBSRF:
    case DWG_EXPORT_REVOLUTION: AF_XformNurbSrf(x, &r->u.nurb_srf); break;
    case DWG_EXPORT_WEDGE: AF_XformWedge(x, &r->u.wedge); break;
    case DWG_EXPORT_BLOCK: AF_XformBlock(x, &r->u.block); break;
    case DWG_EXPORT_SPHERE: AF_XformSphere(x, &r->u.sphere); break;
    case DWG_EXPORT_FRUSTRUM: AF_XformFrustrum(x, &r->u.frustrum); break;
    case DWG_EXPORT_TORUS: AF_XformTorus(x, &r->u.torus); break;
    case DWG_EXPORT_SLAB: AF_XformSlab(x, &r->u.slab); break;
    case DWG_EXPORT_MESH:
      if (r->u.mesh.vertices) XformPoints(x, r->u.mesh.vertex_count, r->u.mesh.vertices);
      break;
    // These kinds keep their geometry in local coordinates with a matrix beside it, so the
    // transform is multiplied onto the matrix and the numbers stay as they are.
    case DWG_EXPORT_FILLET: AF_MultiplyXform(x, r->u.fillet.placement, r->u.fillet.placement); break;
    case DWG_EXPORT_CHAMFER: AF_MultiplyXform(x, r->u.chamfer.placement, r->u.chamfer.placement); break;
    case DWG_EXPORT_BOOLEAN: AF_MultiplyXform(x, r->u.boolean.placement, r->u.boolean.placement); break;
    case DWG_EXPORT_TEXT: {
      DwgExportText &t = r->u.text;
      AF_Xform3DPoint(x, t.insertion, t.insertion);
      AF_Xform3DPoint(x, t.alignment, t.alignment);
      double v[3];
      // Baseline and up are directions: they take the rotation and scale of the transform but not
      // its translation, unlike the two points above.
      AF_Xform3DVector(x, t.baseline, v);
      DwgCopy3(t.baseline, v);
      AF_Xform3DVector(x, t.up, v);
      DwgCopy3(t.up, v);
      break;
    }
    default: break;
  }
}

// True when every entry of x has the bits of the identity's; compared a
// word at a time, inline, for every record emitted.
static inline bool HasIdentityBits(const AF_XFORM x) {
  uint64_t diff = 0;
  for (int r = 0; r < 4; r++)
    for (int c = 0; c < 4; c++) {
      uint64_t a, b;
      // Copying the bytes gives the bit pattern without breaking the aliasing rules. One differing
      // bit in any of the sixteen entries leaves diff nonzero.
      memcpy(&a, &x[r][c], sizeof a);
      memcpy(&b, &kDwgIdentity[r][c], sizeof b);
      diff |= a ^ b;
    }
  return diff == 0;
}

// Takes over the record's arrays and frees them on every return, so a callback that wants to keep
// them must copy them. A nonzero result from the callback is passed up unchanged and stops the
// conversion.
int32_t EmitDwgExport(AF_DwgConverter *converter, DwgExportRecord *record) {
  const int32_t kind = record->kind;
  if (kind == DWG_EXPORT_NOTHING) {
    FreeExport(record);
    return 0;
  }
  if (kind < 1 || kind > DWG_EXPORT_END_GROUP) {
    FreeExport(record);
    return -1;
  }
  // The bits of the identity (a -0 entry merely costs a transform).
  if (converter->apply_transforms && kind <= DWG_EXPORT_TEXT && !HasIdentityBits(record->placement))
    XformGeometry(record->placement, record);
  // Without an output function the record counts as accepted.
  int32_t rc = converter->output ? converter->output(converter->output_data, record) : 0;
  FreeExport(record);
  if (rc != 0) return rc;
  // The cancel poll is thinned for the simple records.
  if (kind > DWG_EXPORT_QUADRANGLE || converter->entity_count % 256 == 0) rc = AF_CheckCancel();
  return rc;
}

// ---------------------------------------------------------------- blocks

static void RecordFacts(AF_DwgConverter *converter, const DwgEntity *e, int32_t color,
                        DwgExportRecord *record) {
  // The sign only says that the layer is off. The record carries the plain index, so -5 becomes 5.
  const int32_t c = color < 0 ? -color : color;
  record->color = c;
  if (c != converter->cached_color) {
    AF_AutoCADColorToRGB(c, &converter->cached_rgb[0], &converter->cached_rgb[1], &converter->cached_rgb[2]);
    converter->cached_color = c;
  }
  record->red = converter->cached_rgb[0];
  record->green = converter->cached_rgb[1];
  record->blue = converter->cached_rgb[2];
  if (e->layer != converter->cached_layer) {
    char layer[32];
    if (DwgGetLayer(converter->reader, converter->file_handle, e->layer, layer) == 0) {
      layer[31] = 0;
    } else {
      // A layer that cannot be read gives an empty name. That result is cached too, so a run of
      // entities on the same layer asks once.
      converter->reader->last_error = 0;
      layer[0] = 0;
    }
    memcpy(converter->cached_layer_name, layer, sizeof layer);
    converter->cached_layer = e->layer;
  }
  memcpy(record->layer, converter->cached_layer_name, sizeof converter->cached_layer_name);
  DwgHandleText(e->handle, record->handle);
}

static int32_t BeginDwgBlock(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  AF_XFORM back;
  // Moves the block's base point to the origin, where the insert's transform expects it. With base
  // (5, 2, 0) the point (6, 2, 0) becomes (1, 0, 0) before it is placed.
  const double minus[3] = {-e->u.block.base[0], -e->u.block.base[1], -e->u.block.base[2]};
  AF_TranslationXform(minus, back);
  const int32_t rc = PushOnTop(converter, back);
  if (rc != 0) return rc;
  record->kind = DWG_EXPORT_BEGIN_GROUP;
  const DwgString &t = e->u.block.block_text2;
  int32_t n = t.text ? t.length : 0;
  if (n < 0) n = 0;
  // The text is copied by length, so it is cut to leave room for the terminator; a missing text
  // gives an empty name.
  if (n > AF_DWG_GROUP_NAME_SIZE - 1) n = AF_DWG_GROUP_NAME_SIZE - 1;
  if (n) memcpy(record->u.group_name, t.text, (size_t)n);
  record->u.group_name[n] = 0;
  return EmitDwgExport(converter, record);
}

static int32_t EndDwgBlock(AF_DwgConverter *converter, DwgExportRecord *record) {
  record->kind = DWG_EXPORT_END_GROUP;
  const int32_t rc = EmitDwgExport(converter, record);
  PopXform(converter);
  PopXform(converter);
  return rc;
}

// Prints one remark on the drawing through the reader's print hook.
static void Remark(const char *format, const char *value) {
  char line[160];
  snprintf(line, sizeof line, format, value);
  DwgPrint(line);
}

static bool OnInsertPath(const AF_DwgConverter *converter, int32_t block) {
  for (int32_t i = 0; i < converter->insert_depth; i++)
    if (converter->insert_path[i] == block) return true;
  return false;
}

// Reads the block's entities through this converter.  A failure of the
// block's own records ends that block only; a stop asked by a callback or
// a conversion ends the drawing.  A block already on the expansion path,
// or one past the depth limit, is refused.
static int32_t ExpandBlock(AF_DwgConverter *converter, const DwgEntity *e, int32_t block, int32_t saved) {
  // A block that contains itself, directly or through others, would otherwise expand without end.
  // The refusal returns 0, so only this insert is lost.
  if (OnInsertPath(converter, block) || converter->insert_depth >= AF_DWG_INSERT_DEPTH_MAX) {
    AF_Warning(AF_DWG_SOURCE, __LINE__, "ConvertDwgEntity: block %d is already being inserted", block);
    return 0;
  }
  const int32_t depth = converter->insert_depth++;
  converter->insert_path[depth] = block;
  // The stack height from before the insert is kept for ConvertBlockMarks, which goes back to it
  // at the block's end mark.
  converter->insert_saved[depth] = saved;
  const int32_t rc = DwgReadBlockEntities(converter->reader, converter->file_handle, block, e->layer);
  converter->insert_depth = depth;
  // A polyline the block left open must not capture what follows.
  if (converter->reading_pline && converter->pline_depth > depth) ResetDwgPolyline(converter);
  // stop_code is tested before rc because a stop requested inside the block must reach the outer
  // levels, while a read error of the block is dropped below.
  if (converter->stop_code) return converter->stop_code;
  if (rc != 0) converter->reader->last_error = 0;
  return 0;
}

// Begins with the given text (the application names are up to 31 bytes).
static bool Begins(const char *name, const char *prefix) {
  return strncmp(name, prefix, strlen(prefix)) == 0;
}

// The AME solid of a block reference: parsed, placed by the reference and
// emitted.  Its header result is returned (negative: malformed).
static int32_t EmitAmeSolid(AF_DwgConverter *converter, const DwgEntity *e, int32_t position,
                            DwgExportRecord *record, int32_t *emit_rc) {
  *emit_rc = 0;
  const int32_t rc = ReadAmeData(converter, e, position, record);
  if (rc == 0) {
    TopXform(converter, record->placement);
    *emit_rc = EmitDwgExport(converter, record);
  } else {
    FreeExport(record);
  }
  return rc;
}

static int32_t ConvertInsert(AF_DwgConverter *converter, const DwgEntity *e, int32_t on_ame,
                             DwgExportRecord *record) {
  const DwgInsertFields &f = e->u.insert;
  AF_XFORM insert, ocs, m;
  const double scale[3] = {f.x_scale, f.y_scale, f.z_scale};
  AF_GetInsertXform(f.insertion, scale, f.rotation, insert);
  AF_GetOCSXform(e->extrusion, ocs);
  // A point of the block is scaled, rotated and moved by the insert first, then turned into world
  // axes by the extrusion, and PushOnTop adds the enclosing placement last.
  AF_MultiplyXform(ocs, insert, m);
  // Taken before the push, so the loop at the end removes this transform and any the block left
  // behind. From a height of 2, the insert makes 3 and the block's begin mark 4, and the loop or
  // the end mark returns to 2.
  const int32_t saved = converter->xform_count;
  int32_t rc = PushOnTop(converter, m);
  if (rc != 0) return rc;
  char block_name[32];
  char app[32];
  int32_t after = 0;
  const int32_t block = f.block;
  if (DwgGetBlock(converter->reader, converter->file_handle, block, block_name) != 0) {
    // An insert of an unreadable block gives nothing, and the drawing goes on.
    converter->reader->last_error = 0;
  } else if (strcmp(block_name, "AME_NIL") == 0) {
    if (on_ame && e->xdata_length > 0 && !converter->skip_ame &&
        GetDwgXdataAppName(converter, e, app, &after) && Begins(app, "AME_SOL"))
      EmitAmeSolid(converter, e, after, record, &rc);
  } else if (Begins(block_name, "*X")) {
    // Nothing: the entities that follow are placed as without it.
  } else if (Begins(block_name, "*U")) {
    // A block of this kind is judged by its application name; without a readable one it gives
    // nothing.
    if (GetDwgXdataAppName(converter, e, app, &after)) {
      if (Begins(app, "ZENTO")) {
        if (converter->options.expand_own_blocks) rc = ExpandBlock(converter, e, block, saved);
      } else if (Begins(app, "AME_SOL") && !converter->skip_ame) {
        // A malformed header costs this solid only.
        if (EmitAmeSolid(converter, e, after, record, &rc) < 0)
          Remark("AME solid of entity %s has a malformed header; skipped.\n", record->handle);
      }
    }
  } else if (!on_ame) {
    // Ordinary blocks are expanded unless the insert lies on the AME layer, where only the two
    // special forms above give output.
    rc = ExpandBlock(converter, e, block, saved);
  }
  while (converter->xform_count > saved) PopXform(converter);
  return rc;
}

// BLOCK and ENDBLK keep the transform stack in step whatever their layer.
static int32_t ConvertBlockMarks(AF_DwgConverter *converter, const DwgEntity *e, DwgExportRecord *record) {
  if (e->type == DWG_BLOCK) return BeginDwgBlock(converter, e, record);
  if (converter->insert_depth == 0) return EndDwgBlock(converter, record);
  record->kind = DWG_EXPORT_END_GROUP;
  const int32_t rc = EmitDwgExport(converter, record);
  // The end mark of an expanded block drops both the block's and the insert's transforms, even
  // when the emission failed. ConvertInsert then finds the stack at its saved height.
  const int32_t saved = converter->insert_saved[converter->insert_depth - 1];
  while (converter->xform_count > saved) PopXform(converter);
  return rc;
}

// The layer filter: 1 skip, 0 keep; *on_ame set for the AME layer.
static int32_t LayerSkips(const AF_DwgConverter *converter, const DwgFile *file, const DwgEntity *e,
                          int32_t *on_ame) {
  *on_ame = 0;
  if (!converter->skip_frozen && !converter->skip_ame) return 0;
  const DwgLayerRecord *layer = LayerOf(file, e->layer);
  // Only a layer with this flag set can be skipped. An entity whose layer is not in the table is
  // kept.
  if (!layer || !(layer->flags & 0x01)) return 0;
  char name[33];
  // The stored name may fill all 32 bytes without a terminator, so it is copied into a longer
  // buffer before strcmp.
  memcpy(name, layer->name, 32);
  name[32] = 0;
  if (strcmp(name, AF_DWG_AME_LAYER) == 0) {
    // The AME layer follows skip_ame alone: when solids are wanted its entities are kept although
    // skip_frozen may be set.
    if (converter->skip_ame) return 1;
    *on_ame = 1;
    return 0;
  }
  return converter->skip_frozen;
}

static int32_t DispatchEntity(AF_DwgConverter *converter, DwgCallbackArgs *args) {
  DwgFile *file = args->file;
  const DwgEntity *e = args->entity;
  converter->entity_count++;
  if (e->erased) return 0;
  DwgExportRecord record;
  ClearDwgRecord(&record);
  if (e->type == DWG_BLOCK || e->type == DWG_ENDBLK) {
    RecordFacts(converter, e, DwgEntityColor(file, e->color, e->layer), &record);
    return ConvertBlockMarks(converter, e, &record);
  }
  int32_t on_ame;
  const int32_t skip = LayerSkips(converter, file, e, &on_ame);
  // A skipped polyline still takes its vertices, so that they are not
  // read as strays.
  if (e->type == DWG_POLYLINE) {
    const int32_t rc = StartPolyline(converter, args);
    if (rc == 0) converter->ignore_vertices = skip;
    return rc;
  }
  if (skip) return 0;
  const int32_t color = DwgEntityColor(file, e->color, e->layer);
  // A negative colour marks a layer that is switched off. This also drops an insert on such a
  // layer, with everything its block would have given.
  if (color < 0 && !converter->options.keep_off) return 0;
  RecordFacts(converter, e, color, &record);
  int32_t rc;
  switch (e->type) {
    case DWG_LINE: rc = ConvertDwgLine(converter, e, &record); break;
    case DWG_POINT: rc = ConvertDwgPoint(converter, e, &record); break;
    case DWG_CIRCLE: rc = ConvertDwgCircle(converter, e, &record); break;
    case DWG_TEXT: rc = ConvertDwgText(converter, e, &record); break;
    case DWG_ARC: rc = ConvertDwgArc(converter, e, &record); break;
    case DWG_TRACE:
    case DWG_SOLID: rc = ConvertDwgTraceSolid(converter, e, &record); break;
    // Returns directly because ConvertInsert emits or frees the record itself.
    case DWG_INSERT: return ConvertInsert(converter, e, on_ame, &record);
    case DWG_VERTEX: return -1;
    case DWG_LINE3D: rc = ConvertDwgLine3d(converter, e, &record); break;
    case DWG_3DFACE: rc = ConvertDwg3dFace(converter, e, &record); break;
    default: return 0;
  }
  if (rc != 0) {
    FreeExport(&record);
    // A positive result means that the entity gives nothing and reading goes on; a negative one is
    // passed up and ends the drawing.
    return rc > 0 ? 0 : rc;
  }
  return EmitDwgExport(converter, &record);
}

int32_t ConvertDwgEntity(DwgCallbackArgs *args) {
  if (!args || !args->file || !args->entity || !args->user_data) return -1;
  AF_DwgConverter *converter = reinterpret_cast<AF_DwgConverter *>(args->user_data);
  const int32_t rc = DispatchEntity(converter, args);
  // Only the first nonzero result is kept, so the levels above an expanded block cannot replace
  // the original reason.
  if (rc != 0 && !converter->stop_code) converter->stop_code = rc;
  return rc;
}

int32_t ConvertDwgFile(AF_DwgConverter *converter, DwgReader *reader, int32_t handle) {
  AF_DwgConverter *pConverterContext = converter;
  DwgReader *pDR = reader;
  const int32_t DwgID = handle;
  AF_DWG_CHECK(!(!pConverterContext || !pDR || DwgID < 0));
  converter->reader = reader;
  converter->file_handle = (int16_t)handle;
  // State of an earlier run is cleared, so a converter that was stopped halfway can take another
  // drawing.
  converter->stop_code = 0;
  converter->insert_depth = 0;
  converter->xform_count = 0;
  // Layer indices belong to one file, so the cached name is dropped. The colour cache stays, since
  // an index maps to the same RGB in any drawing.
  converter->cached_layer = -1;
  const intptr_t saved = DwgGetUserData(reader);
  DwgSetEntityCallback(reader, ConvertDwgEntity);
  DwgSetUserData(reader, reinterpret_cast<intptr_t>(converter));
  int32_t read = DWG_FAIL;
  const int32_t tables = DwgReadHeaderAndTables(reader, (int16_t)handle);
  // Entities refer to layers and blocks by table index, so they are read only after the tables
  // were. Otherwise read stays DWG_FAIL.
  if (tables == 0) read = DwgReadEntities(reader, (int16_t)handle);
  // A polyline the section left open gives nothing.
  if (converter->reading_pline) ResetDwgPolyline(converter);
  DwgSetEntityCallback(reader, nullptr);
  // The caller's user data is put back, while the entity callback is cleared rather than restored.
  // A caller with its own callback has to set it again.
  DwgSetUserData(reader, saved);
  converter->xform_count = 0;
  converter->reader = nullptr;
  converter->file_handle = -1;
  // Only a read that reached DWG_END counts as success. Records delivered before a failure have
  // already gone to the output function and are not taken back.
  return tables == 0 && read == DWG_END ? AF_SUCCESS : AF_FAILURE;
}
