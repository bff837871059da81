// af_dwg.h: the drawing-to-model converter: it walks an open drawing
// through the reader's entity callback and hands each entity out as export
// records of in-house geometry (points, lines, facets, curves, surfaces,
// primitive solids, meshes, text and group markers).  It knows nothing of
// the document: records go to the caller's output callback.  Diagnostics go
// to the in-house error reporter with the source name "af_dwg".
#ifndef ZT_EXCHANGE_DWG_AF_DWG_H
#define ZT_EXCHANGE_DWG_AF_DWG_H

#include <stdint.h>

#include "af/af.h"
#include "dwg/dwg.h"

// ---------------------------------------------------------------- constants

// The smallest tolerance the converter works with.
#define AF_DWG_MIN_TOLERANCE 1.490116119385e-8
// Transform stack growth, polyline vertex and face array growth.
enum { AF_DWG_XFORM_GROWTH = 32, AF_DWG_VERTEX_GROWTH = 512 };
// Curve records of up to this many doubles (circles and arcs) keep their
// arrays in the converter instead of a block of their own.
enum { AF_DWG_RECORD_ARRAYS = 64 };
// Deepest chain of block references expanded (as the reader's own).
enum { AF_DWG_INSERT_DEPTH_MAX = DWG_INSERT_DEPTH_MAX };
// Text sizes of the export record.
enum {
  AF_DWG_LAYER_NAME_SIZE = 256,
  AF_DWG_HANDLE_SIZE = 24,
  AF_DWG_OPERAND_NAME_SIZE = 17,
  AF_DWG_GROUP_NAME_SIZE = 256
};
// The layer whose frozen entities are AME solids kept for booleans.
#define AF_DWG_AME_LAYER "AME_FRZ"

// Kinds of export records.
enum {
  DWG_EXPORT_NOTHING = 0,
  DWG_EXPORT_POINT = 1,
  DWG_EXPORT_LINE = 2,
  DWG_EXPORT_TRIANGLE = 3,
  DWG_EXPORT_QUADRANGLE = 4,
  DWG_EXPORT_NURB = 5,
  DWG_EXPORT_NURBSRF = 6,
  DWG_EXPORT_WEDGE = 7,
  DWG_EXPORT_BLOCK = 8,
  DWG_EXPORT_SPHERE = 9,
  DWG_EXPORT_FRUSTRUM = 10,
  DWG_EXPORT_TORUS = 11,
  DWG_EXPORT_SLAB = 12,
  DWG_EXPORT_MESH = 13,
  DWG_EXPORT_FILLET = 14,
  DWG_EXPORT_CHAMFER = 15,
  DWG_EXPORT_REVOLUTION = 16,
  DWG_EXPORT_BOOLEAN = 17,
  DWG_EXPORT_TEXT = 18,
  DWG_EXPORT_BEGIN_GROUP = 19,
  DWG_EXPORT_END_GROUP = 20
};

// Operation codes of a BOOLEAN record.
enum { DWG_AME_UNKNOWN = 0, DWG_AME_DIFFERENCE = 1, DWG_AME_UNION = 2, DWG_AME_INTERSECTION = 3 };

// ------------------------------------------------------------------ records

struct DwgExportRecord;
struct AF_DwgConverter;

// (callback data, record) -> 0 to go on; nonzero stops the conversion.
typedef int32_t (*AF_DwgOutputCallback)(void *data, DwgExportRecord *record);

struct AF_DwgConverterOptions {
  double tolerance;  // raised to AF_DWG_MIN_TOLERANCE
  AF_DwgOutputCallback output;
  void *output_data;
  int32_t keep_frozen;     // 0: entities on frozen layers are skipped
  int32_t keep_off;        // 0: entities of negative colour are skipped
  int32_t smooth_straight; // straight polylines become interpolating cubics
  int32_t smooth_bulged;   // 2D polylines with bulges too, bulges ignored
  int32_t reserved1, reserved2, reserved3;
  int32_t no_transforms;       // 0: placements are applied to the geometry
  int32_t expand_own_blocks;   // "*U" blocks of the application "ZENTO" read
  int32_t x_blocks;            // read, no effect
  int32_t ame_surfaces;        // read, no effect
  int32_t skip_ame;            // AME solids and the AME layer skipped
  int32_t reserved4;
};

// The mesh of a polyface: four 0-based indices per face, -1 unused.
struct DwgExportMesh {
  int32_t vertex_count;
  int32_t face_count;
  double *vertices;  // vertex_count x 3
  int32_t *faces;    // face_count x 4
};

struct DwgExportBoolean {
  AF_XFORM placement;
  int32_t operation;  // DWG_AME_*
  char operand1[AF_DWG_OPERAND_NAME_SIZE];
  char operand2[AF_DWG_OPERAND_NAME_SIZE];
};

struct DwgExportText {
  double insertion[3];
  double alignment[3];
  double baseline[3];  // cos, sin of the rotation, 0
  double up[3];        // of rotation + 90 degrees - oblique, x width factor
  double height;
  int32_t backwards;    // generation flag 2
  int32_t upside_down;  // generation flag 4
  const char *text;     // the reader's, valid during the callback
};

struct DwgExportRecord {
  int32_t kind;  // DWG_EXPORT_*
  int32_t color;  // resolved, absolute value
  int32_t red, green, blue;
  char layer[AF_DWG_LAYER_NAME_SIZE];
  char handle[AF_DWG_HANDLE_SIZE];
  AF_XFORM placement;
  union {
    double point[3];
    double line[2][3];
    double corner[4][3];  // TRIANGLE (3), QUADRANGLE (4)
    AF_NURB nurb;
    AF_NURB_SRF nurb_srf;  // NURBSRF and REVOLUTION
    AF_WEDGE wedge;
    AF_BLOCK block;
    AF_SPHERE sphere;
    AF_FRUSTRUM frustrum;
    AF_TORUS torus;
    AF_SLAB slab;
    DwgExportMesh mesh;
    AF_FILLET fillet;
    AF_CHAMFER chamfer;
    DwgExportBoolean boolean;
    DwgExportText text;
    char group_name[AF_DWG_GROUP_NAME_SIZE];
  } u;
  // The record's arrays (AllocExport); freed after the callback returns.
  double *array_block;
  size_t array_doubles;  // the block's size in doubles
};

// One bulge arc of a polyline.
struct DwgBulgeArc {
  double center[3];
  double midpoint[3];
  double radius;
  double sweep;
  int32_t vertex;
};

// The leading fields of the POLYLINE entity being read.
struct DwgPolylineHead {
  uint16_t color;
  int16_t layer;
  uint8_t handle[DWG_MAX_HANDLE_BYTES];
  double thickness;
  double extrusion[3];
  DwgPolylineFields fields;
};

struct AF_DwgConverter {
  AF_DwgOutputCallback output;
  void *output_data;
  double tolerance;
  int32_t apply_transforms;
  int32_t skip_frozen;
  int32_t skip_ame;
  int64_t entity_count;  // every entity handed over, skipped or not
  // The transform stack.
  int32_t xform_capacity;
  int32_t xform_count;
  AF_XFORM *xforms;
  // The polyline state.
  int32_t reading_pline;
  int32_t ignore_vertices;
  DwgPolylineHead pline;
  int32_t curve_type;  // 0, 5, 6 or 8
  int32_t is_polyface, is_mesh, is_2d;
  int32_t vertex_capacity, vertex_count, bulge_count, width_count;
  double *points;   // 3 per vertex
  double *bulges;   // 1 per vertex
  double *widths;   // start, end per vertex
  int32_t face_capacity, face_count;
  int32_t *faces;   // 4 per face
  // Block references being expanded: the block indices on the path.
  int32_t insert_depth;
  int32_t insert_path[AF_DWG_INSERT_DEPTH_MAX];
  int32_t insert_saved[AF_DWG_INSERT_DEPTH_MAX];  // stack counts before each
  int32_t pline_depth;  // insert_depth when the polyline started
  // The first stop asked by a callback or a conversion (0: none): it ends
  // the drawing, where a failed block definition ends only that block.
  int32_t stop_code;
  // Scratch arrays of the polyline curves (reused; freed with the context).
  double *scratch;
  size_t scratch_doubles;
  // The arrays of the small curve record being emitted.
  double record_arrays[AF_DWG_RECORD_ARRAYS];
  // The last layer and colour looked up (layer -1: none yet).
  int32_t cached_layer;
  char cached_layer_name[32];
  int32_t cached_color;
  int32_t cached_rgb[3];
  // Set while ConvertDwgFile runs.
  DwgReader *reader;
  int16_t file_handle;
  AF_DwgConverterOptions options;
};

// ----------------------------------------------------------- the converter

// A new context from the options (copied; the tolerance raised to its
// least); null for null options or when memory runs out.
AF_DwgConverter *CreateDwgConverter(const AF_DwgConverterOptions *options);
// Frees the stack and the polyline arrays, then the context; nulls it.
void FreeDwgConverter(AF_DwgConverter **converter);
// Copies the options out; nothing for a null argument.
void GetDwgConverterOptions(const AF_DwgConverter *converter, AF_DwgConverterOptions *options);
// Runs the open file's header, tables and entities through the converter.
// @return AF_SUCCESS when the entity section was read to its end
// @return AF_FAILURE when a read failed or a callback stopped it
// @return AF_ILLEGAL_INPUT for a null converter or reader or a negative
//         handle ("ILLEGAL INPUT: (!(!pConverterContext || !pDR || DwgID <
//         0)) failed")
int32_t ConvertDwgFile(AF_DwgConverter *converter, DwgReader *reader, int32_t handle);
// The entity callback (user data: the converter).
// @return 0 to go on; a negative value stops the read (-1 for a VERTEX
//         outside a polyline, or the emission's or a conversion's failure)
int32_t ConvertDwgEntity(DwgCallbackArgs *args);

// Pushes the transform (copied).  0 or AF_OUT_OF_MEMORY ("PushXform").
int32_t PushXform(AF_DwgConverter *converter, const AF_XFORM xform);
// Drops the top.  0; -1 with "PopXform: pDWG->xform_count <= 0" when empty.
int32_t PopXform(AF_DwgConverter *converter);
// The top of the stack, or the identity when it is empty (into xform).
void TopXform(const AF_DwgConverter *converter, AF_XFORM xform);
// (Re)allocates *pointer to length x element_size bytes, checked in 64
// bits.  0; AF_OUT_OF_MEMORY ("Grow_Array: out of memory"; the old block
// stays); AF_ILLEGAL_INPUT ("ILLEGAL INPUT: (!(length < 1 || element_size <
// 1 || !pointer_address)) failed").
int32_t Grow_Array(void **pointer, int64_t length, int64_t element_size);
// Allocates the record's array block for its kind and points the
// geometry's arrays into it: NURB knots then cvs; NURBSRF and REVOLUTION u
// knots, v knots, cvs; SLAB the profile's points then segment types (its
// capacities); FILLET 10 knots and 9 homogeneous cvs.  Other kinds: none.
// @return 0; AF_OUT_OF_MEMORY ("AllocExport: out of memory", also for sizes
//         beyond the checked range)
int32_t AllocExport(DwgExportRecord *record);
// Frees the record's array block.
void FreeExport(DwgExportRecord *record);
// Places the geometry (unless transforms are off, for kinds up to TEXT),
// hands the record out and frees its array block.
// @return 0 (also for kind 0); -1 for a kind outside 0..20; the callback's
//         nonzero answer; the cancel poll's answer
int32_t EmitDwgExport(AF_DwgConverter *converter, DwgExportRecord *record);

// The handle as text: hex digits from the first nonzero byte, leading
// zeros removed; "0" for an all-zero handle.  out holds AF_DWG_HANDLE_SIZE.
void DwgHandleText(const uint8_t handle[DWG_MAX_HANDLE_BYTES], char *out);
// The first application name of the entity's extended data (32 bytes into
// name).  1 and the position just after its index in *after; 0 when there
// is none (an unknown code, the end of the data, an index not in the
// table).
int32_t GetDwgXdataAppName(AF_DwgConverter *converter, const DwgEntity *entity, char *name,
                           int32_t *after);
// The resolved colour number of an entity (negative: its layer is off).
int32_t DwgEntityColor(const DwgFile *file, uint16_t color, int32_t layer);

// ------------------------------------------------------ entity conversions
// Each fills the record and sets its placement.  0 filled; 1 nothing to
// export; a negative value (AF_OUT_OF_MEMORY) for a failure.

int32_t ConvertDwgLine(AF_DwgConverter *converter, const DwgEntity *entity, DwgExportRecord *record);
// LINE3D carries no decoded points: always 1.
int32_t ConvertDwgLine3d(AF_DwgConverter *converter, const DwgEntity *entity, DwgExportRecord *record);
int32_t ConvertDwgPoint(AF_DwgConverter *converter, const DwgEntity *entity, DwgExportRecord *record);
int32_t ConvertDwgCircle(AF_DwgConverter *converter, const DwgEntity *entity, DwgExportRecord *record);
int32_t ConvertDwgArc(AF_DwgConverter *converter, const DwgEntity *entity, DwgExportRecord *record);
int32_t ConvertDwg3dFace(AF_DwgConverter *converter, const DwgEntity *entity, DwgExportRecord *record);
int32_t ConvertDwgTraceSolid(AF_DwgConverter *converter, const DwgEntity *entity,
                             DwgExportRecord *record);
int32_t ConvertDwgText(AF_DwgConverter *converter, const DwgEntity *entity, DwgExportRecord *record);
// A NURB record (a copy of the curve) without thickness and widths, else a
// NURBSRF swept across by the thickness along z and by the widths (one per
// cv, or null) in the plane.
// @return 0; AF_OUT_OF_MEMORY; the extrusion's failure
int32_t ExportDwgCurveWithThickness(AF_DwgConverter *converter, double thickness,
                                    const double *widths, const AF_NURB *curve,
                                    DwgExportRecord *record);
// The two side points of a cv of a wide curve, half the width to either
// side of the mitred left normal of its segments (cvs of dim + is_rat
// doubles, homogeneous; previous and next may be null).  A zero width or a
// degenerate neighbourhood gives two copies of the cv.
void OffsetWideCv(int32_t dim, int32_t is_rat, double width, const double *previous, const double *cv,
                  const double *next, double *left, double *right);
// The placement of an entity's record: the OCS of its extrusion followed
// by the top of the stack for CIRCLE, ARC, TRACE and SOLID; the top of the
// stack (or the identity) for the others.
void DwgEntityXform(const AF_DwgConverter *converter, const DwgEntity *entity, AF_XFORM placement);

// ---------------------------------------------------------------- polylines

// @return 0; -1 with "StartPolyline: already reading a polyline"
int32_t StartPolyline(AF_DwgConverter *converter, DwgCallbackArgs *args);
// The entity callback while a polyline is read.
// @return 0; FinishPolyline's result at the SEQEND; AF_OUT_OF_MEMORY when
//         a vertex or face could not be kept
int32_t CollectDwgPolylineVertex(DwgCallbackArgs *args);
// @return the emission's result; 0 when nothing was made; -1 with
//         "FinishPolyline: not reading pline"
int32_t FinishPolyline(AF_DwgConverter *converter, DwgCallbackArgs *args);

// --------------------------------------------------------------- AME solids

// The AME primitive as parsed from extended data.
struct AmePrimitive {
  int32_t code;   // 0 box .. 10 wedge
  int32_t flags;  // the rest of the code word
  double p[3];    // the point of box, cone, cylinder, sphere, torus, wedge
  int32_t type;   // fillet and chamfer type, boolean operation
  double P[3], Q[3], R[3], S[3];  // fillet and chamfer points
  uint8_t handle1[DWG_MAX_HANDLE_BYTES], handle2[DWG_MAX_HANDLE_BYTES];
  int32_t count;  // profile points
  double real1, real2;
  double *points; // count x (x, y, w)
};

// Parses the AME solid whose extended data continues at position (just
// after the "AME_SOL" name item) and fills the record.
// @return 0 filled; 1 the data could not be used; -1 an item past the end,
//         -2 a wrong item code, -3 a primitive code above 10 (the header)
int32_t ReadAmeData(AF_DwgConverter *converter, const DwgEntity *entity, int32_t position,
                    DwgExportRecord *record);
// @return 0; a negative value of the fillet and chamfer builders, or
//         AF_OUT_OF_MEMORY
int32_t ConvertAmePrimitive(AF_DwgConverter *converter, const AmePrimitive *primitive,
                            DwgExportRecord *record);
// @return 0; -1 unknown type, -2 radius, -3 theta 0, -4 theta >= pi, -5 no
//         arc (each reported); AF_OUT_OF_MEMORY.  The kind is NOTHING on
//         failure.
int32_t ExportAMEFillet(const AmePrimitive *primitive, DwgExportRecord *record);
// @return 0; AF_ILLEGAL_INPUT for another type or a triangle of no area
//         ("Chamfer triangle profile has area <= AF_EPSILON").
int32_t ExportAmeChamfer(const AmePrimitive *primitive, DwgExportRecord *record);
// The segments and profile points of count (x, y, w) points.
void CountAmeProfileCvs(int32_t count, const double *points, int32_t *segment_count,
                        int32_t *point_count);
// Builds the profile into the polycurve, whose arrays hold the counts of
// CountAmeProfileCvs.  0; -1 for fewer than 3 points.
int32_t BuildAmeProfile(double tolerance, int32_t count, const double *points, AF_POLYCRV *profile);

#endif
