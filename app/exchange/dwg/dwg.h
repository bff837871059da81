// dwg.h: the drawing-file reader library (releases AC1006 and AC1009): its
// records, the reader and file operations, table access, the default
// flattener and the shape-font text stroker.  Headless: it links nothing of
// the application; console output goes through an installable print hook.
#ifndef ZT_EXCHANGE_DWG_H
#define ZT_EXCHANGE_DWG_H

#include <stdint.h>
#include <stdio.h>

// ---------------------------------------------------------------- constants

enum {
  DWG_WORK_BUFFER_SIZE = 16896,  // room of the one record buffer
  DWG_RECORD_HEAD_SIZE = 8,      // type, flags, length, layer, options
  DWG_PATH_MAX = 256,            // paths incl. the terminating zero
  DWG_TABLE_COUNT = 10,
  DWG_ENTITY_SLOTS = 32,          // entity-type slots, codes 0..31
  DWG_HEADER_FULL_SIZE = 0x6BF,  // header of a full AC1009 file
  DWG_HEADER_LOADED_BIT = 0x1000,
  DWG_MAX_HANDLE_BYTES = 8,
  DWG_MAX_DASHES = 15,
  DWG_SEGMENT_CHUNK = 2048,
  DWG_INSERT_DEPTH_MAX = 64,     // nested INSERT / DIMENSION expansions
  DWG_XREF_DEPTH_MAX = 16,       // nested external drawings
  DWG_SUBSHAPE_DEPTH_MAX = 16,   // nested shape code 7
  DWG_PEN_STACK = 8,
  DWG_POLYFACE_BLOCKS = 256,
  DWG_POLYFACE_BLOCK_POINTS = 128,
  DWG_FONT_SHAPES_MAX = 65536,
  DWG_WINDOW_SIZE = 65536,       // bytes of one record-read window
  DWG_WINDOW_COUNT = 4           // windows kept: the entity section and nested blocks
};

// Result codes.  Every failure marked "error" in the comments below is
// stored in the reader's last_error and the operation returns the error
// callback's answer for it, or -1 when no error callback is set.
enum {
  DWG_OK = 0,
  DWG_FAIL = -1,             // null reader, missing argument, unhandled type
  DWG_END = -3,              // end of the entity section
  DWG_SEGMENT_FAILED = -4,   // a segment could not be stored (flattener)
  DWG_LOADED = 100,
  DWG_NOT_LOADED = -100,
  DWG_ERR_STREAM = -102,     // stream missing, or seek/position query failed
  DWG_ERR_OPEN = -103,       // the file could not be opened
  DWG_ERR_READ = -104,       // a record or field could not be read whole
  DWG_ERR_VERSION = -105,    // neither AC1006 nor AC1009
  DWG_ERR_NOT_READ = -106,   // header (or BLOCK table) not read yet
  DWG_ERR_MEMORY = -107,
  DWG_ERR_HANDLE = -110,     // unknown file handle
  DWG_ERR_SEEK = -111,       // seek to the next record failed
  DWG_ERR_BLOCK_INDEX = -114,
  DWG_ERR_TABLE_INDEX = -116,
  DWG_ERR_TABLE_NOT_LOADED = -118,
  DWG_ERR_CRC = -119,        // record check value mismatch
  DWG_ERR_FONT = -120        // a text's font could not be had
};

// Table indices.
enum {
  DWG_TABLE_APPID = 0,
  DWG_TABLE_BLOCK = 1,
  DWG_TABLE_DIMSTYLE = 2,
  DWG_TABLE_LAYER = 3,
  DWG_TABLE_LTYPE = 4,
  DWG_TABLE_STYLE = 5,
  DWG_TABLE_UCS = 6,
  DWG_TABLE_VIEW = 7,
  DWG_TABLE_VIEWPORT = 8,
  DWG_TABLE_VIEWPORTENT = 9
};

// Entity type codes.
enum {
  DWG_LINE = 1, DWG_POINT = 2, DWG_CIRCLE = 3, DWG_SHAPE = 4, DWG_REPEAT = 5,
  DWG_ENDREP = 6, DWG_TEXT = 7, DWG_ARC = 8, DWG_TRACE = 9, DWG_ENT10 = 10,
  DWG_SOLID = 11, DWG_BLOCK = 12, DWG_ENDBLK = 13, DWG_INSERT = 14,
  DWG_ATTDEF = 15, DWG_ATTRIB = 16, DWG_SEQEND = 17, DWG_ENT18 = 18,
  DWG_POLYLINE = 19, DWG_VERTEX = 20, DWG_LINE3D = 21, DWG_3DFACE = 22,
  DWG_DIMENSION = 23, DWG_VIEWPORT = 24
};

// ------------------------------------------------------------------ records

struct DwgReader;
struct DwgFile;
struct DwgReadContext;
struct DwgCallbackArgs;

// A counted string of a record: `text` holds length+1 bytes, zero-ended.
struct DwgString {
  int16_t length;
  char *text;
};

struct DwgTableHeader {
  int16_t record_size;
  int32_t count;
  int32_t address;
};

// The head every decoded table record starts with.
#define DWG_TABLE_RECORD_HEAD \
  uint16_t flags;             \
  char name[32];              \
  uint16_t record_word

struct DwgTableRecordHead { DWG_TABLE_RECORD_HEAD; };
struct DwgAppIdRecord { DWG_TABLE_RECORD_HEAD; };
struct DwgBlockRecord {
  DWG_TABLE_RECORD_HEAD;
  int32_t block_offset;  // relative to blocks_start, top two bits cleared
  int32_t index;         // the record's own position in the table
};
struct DwgDimStyleRecord {
  DWG_TABLE_RECORD_HEAD;
  double dim_values[15];
  uint16_t dim_bytes[14];
  char dim_text1[17], dim_text2[17];
  char dim_name1[34], dim_name2[34], dim_name3[34];
  int16_t dim_words[3];
  double dim_values2[2];
};
struct DwgLayerRecord {
  DWG_TABLE_RECORD_HEAD;
  int16_t color;
  int16_t linetype;
};
struct DwgLtypeRecord {
  DWG_TABLE_RECORD_HEAD;
  char description[48];
  uint8_t alignment;
  uint8_t dash_count;  // dashes kept: at most DWG_MAX_DASHES
  double pattern_length;
  double dashes[DWG_MAX_DASHES];
};
struct DwgStyleRecord {
  DWG_TABLE_RECORD_HEAD;
  double height, width_factor, oblique;
  uint8_t generation;
  double last_height;
  char font_file[64];
  char bigfont_file[64];
};
struct DwgUcsRecord {
  DWG_TABLE_RECORD_HEAD;
  double origin[3], x_axis[3], y_axis[3];
};
struct DwgViewRecord {
  DWG_TABLE_RECORD_HEAD;
  double view_height, view_width;
  double view_center[3];
  double view_vector1[3], view_vector2[3];
  double view_value1, view_value2, view_value3, view_value4;
  int16_t view_mode, view_word;
};
struct DwgViewportRecord {
  DWG_TABLE_RECORD_HEAD;
  double lower_left[2], upper_right[2];
  double vp_vector1[3], vp_vector2[3];
  double vp_value1, vp_height;
  double vp_center[3];
  double vp_value2, vp_value3, vp_value4, vp_value5;
  int16_t vp_word1, vp_word2, vp_word3, vp_word4, vp_word5, vp_word6, vp_word7, vp_word8;
  double vp_value6;
  double vp_pair1[3], vp_pair2[2], vp_pair3[2];
};
struct DwgViewportEntRecord { DWG_TABLE_RECORD_HEAD; };

// The type fields of the entities (points are x, y, z).
struct DwgLineFields { double start[3], end[3]; };
struct DwgPointFields { double point[3]; double angle; };
struct DwgCircleFields { double center[3]; double radius; };
struct DwgTextFields {
  uint16_t style;
  double insertion[3], alignment[3];
  double height, width_factor, rotation, oblique;
  uint16_t h_justify, v_justify, generation;
  DwgString text;
};
struct DwgArcFields { double center[3]; double radius, start_angle, end_angle; };
struct DwgCornerFields { double corner1[3], corner2[3], corner3[3], corner4[3]; };
struct DwgBlockFields {
  uint16_t block_flags;
  int32_t block_index;
  double base[3];
  DwgString block_text1, block_text2;
};
struct DwgEndblkFields { int32_t block_start; };
struct DwgInsertFields {
  uint16_t block;
  double insertion[3];
  double x_scale, y_scale, z_scale, rotation;
  uint16_t has_attributes, columns, rows;
  double column_spacing, row_spacing;
};
struct DwgAttdefFields {
  DwgString default_value, prompt, tag;
  uint16_t style;
  double insertion[3], alignment[3];
  double height, width_factor, rotation, oblique;
  uint16_t attribute_flags, generation, h_justify, field_length, v_justify;
};
struct DwgAttribFields {
  DwgString value, tag;
  uint16_t style;
  double insertion[3], alignment[3];
  double height, width_factor, rotation, oblique;
  uint16_t attribute_flags, generation, h_justify, field_length, v_justify;
};
struct DwgSeqendFields { int32_t sequence_word; };
struct DwgPolylineFields {
  double start_width, end_width;
  uint16_t m_count, polyline_flags, n_count, n_density, m_density, surface_type;
};
struct DwgVertexFields {
  double point[3];
  double start_width, end_width, bulge, tangent;
  int32_t vertex_flags;
  int16_t index_count;
  int16_t indices[4];
};
struct Dwg3dFaceFields {
  double corner1[3], corner2[3], corner3[3], corner4[3];
  uint16_t edge_flags;
};
struct DwgDimensionFields {
  DwgString dim_text;
  int16_t dim_block, dim_style;
  double dim_point1[3], dim_point2[3], dim_point3[3], dim_point4[3];
  double dim_point5[3], dim_point6[3], dim_point7[3];
  double dim_value1, dim_value2, dim_value5, dim_value3, dim_value4;
  uint16_t dim_type;
};
struct DwgViewportFields {
  double center[3];
  double width, height;
  int16_t viewport_word;
};

// The decoded entity: the common fields, then the type's own in `u`.  It
// belongs to its reading context and is valid only during the callback.
struct DwgEntity {
  int32_t file_offset;
  uint16_t type;
  uint16_t erased;
  int16_t layer;
  uint16_t color;     // 1..255, 0 by block, 256 by layer (default)
  uint16_t linetype;  // 0xFFFF when absent
  int16_t space_flag;
  double elevation;
  double thickness;
  uint16_t handle_length;
  uint8_t handle[DWG_MAX_HANDLE_BYTES];  // right-aligned
  int16_t xdata_length;
  uint8_t *xdata;
  double extrusion[3];
  union {
    DwgLineFields line;
    DwgPointFields point;
    DwgCircleFields circle;
    DwgTextFields text;
    DwgArcFields arc;
    DwgCornerFields trace;  // TRACE and SOLID
    DwgCornerFields solid;
    DwgBlockFields block;
    DwgEndblkFields endblk;
    DwgInsertFields insert;
    DwgAttdefFields attdef;
    DwgAttribFields attrib;
    DwgSeqendFields seqend;
    DwgPolylineFields polyline;
    DwgVertexFields vertex;
    Dwg3dFaceFields face3d;
    DwgDimensionFields dimension;
    DwgViewportFields viewport;
  } u;
};

// The common head of the record being decoded.
struct DwgRecordHeader {
  int32_t offset;
  int16_t length;
  int16_t bytes_read;
  uint8_t flags;
  uint16_t options;
  uint8_t extra_flags;
};

struct DwgCallbackArgs {
  DwgFile *file;
  DwgEntity *entity;
  int32_t status;
  intptr_t user_data;
};

typedef int32_t (*DwgEntityCallback)(DwgCallbackArgs *args);
typedef int32_t (*DwgErrorCallback)(DwgReader *reader, int32_t code);
// (found path out, DWG_PATH_MAX bytes; name; the drawing's file_name;
// kind 1 drawing, 2 font) -> 0 when found.
typedef int32_t (*DwgFileFinder)(char *found, const char *name, const char *drawing, int32_t kind);
typedef void (*DwgPrintHook)(const char *text);
// (file, world end 1, world end 2) -> -1 abort, 0 drop, other keep.
typedef int32_t (*DwgSegmentFilter)(DwgFile *file, const double *q1, const double *q2);

struct DwgReadContext {
  DwgReadContext *previous;
  DwgFile *file;
  FILE *stream;
  int32_t position;
  DwgEntity *entity;
  int16_t block_depth;
  int32_t block_start;
  uint16_t inherit_layer;
  DwgBlockRecord *block_record;
  double polyline_extrusion[3];
  int64_t section_end;  // records must end at or before this offset
};

struct DwgSegment {
  float p1[3], p2[3];
  int16_t color;
};
struct DwgSegmentChunk {
  DwgSegmentChunk *next;
  int32_t capacity, used;
  DwgSegment segments[DWG_SEGMENT_CHUNK];
};

// A piece of the file kept for the record reads, so that a block expanded
// by seeking away and back costs no system call.  `valid` bytes from `base`.
struct DwgWindow {
  FILE *stream;
  int64_t base;
  int32_t valid;
  uint32_t last_use;
};

struct DwgReader {
  int32_t last_error;
  int16_t next_handle;
  DwgEntityCallback entity_callback;
  intptr_t user_data;
  intptr_t aux_callback;
  DwgFileFinder file_finder;
  DwgErrorCallback error_callback;
  DwgFile *files;
  uint8_t *work_buffer;  // DWG_WORK_BUFFER_SIZE bytes
  uint16_t crc_table[256];
};

struct DwgFile {
  DwgFile *next;
  DwgReader *reader;
  int16_t handle;
  FILE *header_stream;
  FILE *table_stream, *block_stream, *entity_stream;
  DwgReadContext *contexts;
  char file_name[DWG_PATH_MAX];
  uint32_t loaded;
  const uint8_t *cursor;      // decoding position in the work buffer
  const uint8_t *cursor_end;  // end of the record being decoded
  int32_t cursor_fault;       // a field ran past cursor_end
  char version_string[7];
  int16_t version;
  int16_t header_size;
  int32_t entities_start, entities_end, blocks_start, blocks_end, extras_start, extras_end;
  DwgTableHeader tables[DWG_TABLE_COUNT];
  void *records[DWG_TABLE_COUNT];
  double extents_min[3], extents_max[3];
  DwgSegmentChunk *segment_chunks;
  DwgSegmentChunk *spare_chunks;  // emptied chunks of an earlier flattening, for the next
  struct DwgBlockReplays *block_replays;  // blocks decoded once in this reading, for the next insertions
  char header_bytes[15];
  int64_t file_size;
  DwgWindow windows[DWG_WINDOW_COUNT];
  uint8_t *window_bytes;  // DWG_WINDOW_COUNT * DWG_WINDOW_SIZE bytes
  uint32_t window_clock;
  DwgWindow *last_window;  // the window the last record read used
  DwgReadContext *spare_contexts;  // popped contexts kept for the next push
  // The header variables, each at its offset of the full AC1009 layout
  // whatever the presence rules moved it to in the file (bytes as stored).
  uint8_t header_vars[DWG_HEADER_FULL_SIZE];
};

// ----------------------------------------------------- reader and files

// A new reader (flattener installed as entity callback), or null when
// memory is short.
DwgReader *DwgCreateReader(void);
// Closes every open file, frees the reader and nulls *reader.
void DwgDestroyReader(DwgReader **reader);
void DwgSetEntityCallback(DwgReader *reader, DwgEntityCallback callback);
void DwgSetUserData(DwgReader *reader, intptr_t word);
// The user data; 0 for a null reader.
intptr_t DwgGetUserData(DwgReader *reader);
void DwgSetErrorCallback(DwgReader *reader, DwgErrorCallback callback);
void DwgSetFileFinder(DwgReader *reader, DwgFileFinder finder);
void DwgSetAuxCallback(DwgReader *reader, intptr_t word);
// Where "CRC error\n" goes (null: nowhere).  Library-wide.
void DwgSetPrintHook(DwgPrintHook hook);
// Hands a finished line to the print hook (nothing without one).  The
// library's users print their own remarks on a drawing through it too.
void DwgPrint(const char *text);

// Opens path for reading.  Returns the handle (>= 0); -1 for a null reader
// or a null path or while last_error is not 0 (nothing stored); error -103
// when the file cannot be opened or its path does not fit; error -107 when
// memory is short.
int32_t DwgOpenFile(DwgReader *reader, const char *path);
// Closes and frees the file.  0, or error -110 for an unknown handle.
int32_t DwgCloseFile(DwgReader *reader, int16_t handle);
// Closes the file's stream; its header and tables stay.  No result.
void DwgCloseStream(DwgReader *reader, int16_t handle);
// Frees the file with its contexts, tables and segments (null ignored).
void DwgFreeFile(DwgFile *file);
// The file taken out of the list (next nulled), or null when unknown.
DwgFile *DwgUnlinkFile(DwgReader *reader, int16_t handle);
// The file of a handle, or null.
DwgFile *DwgFileFromHandle(DwgReader *reader, int16_t handle);

// Header, then tables 0..8 that are not yet loaded.  0, or the first
// failure of DwgReadHeader / DwgReadTable.
int32_t DwgReadHeaderAndTables(DwgReader *reader, int16_t handle);
// 100 when the header is read, -100 when not; -1 null reader; error -110
// unknown handle; while last_error is set, the error result for it.
int32_t DwgHeaderLoaded(DwgReader *reader, int16_t handle);
// Reads the entity section, handing each entity to the callback.  Returns
// -3 at the section's end, the callback's first non-zero answer, -1 null
// reader, or error -110, -106 (header not read), -102 (stream), -104
// (record out of bounds), -107, -111, -1 (type without reader).
int32_t DwgReadEntities(DwgReader *reader, int16_t handle);
// Reads one block definition up to its ENDBLK.  0 after the ENDBLK (or at
// once for a BLOCK record with flag 0x80), the callback's first non-zero
// answer, -1 null reader, or error -110, -106 (BLOCK table not loaded),
// -114 (index out of range), -102, or a record failure as above.
int32_t DwgReadBlockEntities(DwgReader *reader, int16_t handle, int32_t block_index,
                             int16_t inherit_layer);
// Reads and decodes the next record of the file's top context.  0, -3 at
// the end of the entity section, -1 type without reader, or error -102,
// -104, -107, -111.
int32_t DwgReadEntityRecord(DwgFile *file);
// Decodes the type's fields at the file's cursor.  0, -1 when the type has
// no field reader, -104 when a field runs past the record (stored), -107.
int32_t DwgParseEntityFields(DwgReadContext *context, DwgRecordHeader *header);

// -------------------------------------------- entity types and utilities

// The type's name; null outside 1..25 and for unnamed slots.
const char *DwgEntityTypeName(int32_t code);
// Size of the type's decoded record; 0 outside 1..25 or without a reader.
int32_t DwgEntityRecordSize(int32_t code);
// The code (1..25) of the first slot named exactly `name`; 0 when none.
int32_t DwgEntityTypeFromName(const char *name);
// A zeroed record for the type, or null (no size, or memory short).
DwgEntity *DwgAllocEntity(int32_t code);
void DwgFreeEntityData(DwgEntity *entity);
void DwgFreeEntity(DwgEntity *entity);
typedef int32_t (*DwgFieldReader)(DwgReadContext *context, DwgRecordHeader *header);
// The field reader of a type: null for 0, 5, 6, 10 and above 24.
DwgFieldReader DwgFieldReaderForType(int32_t code);
void DwgInitEntityTypes(void);

// Copy n little-endian values from *cursor and advance it (the caller
// bounds the bytes, e.g. by xdata_length).
void DwgCopyShorts(int16_t *dest, int32_t n, const uint8_t **cursor);
void DwgCopyLongs(int32_t *dest, int32_t n, const uint8_t **cursor);
void DwgCopyDoubles(double *dest, int32_t n, const uint8_t **cursor);
// Reads an i16 length and the text into the string.  0; -1 when memory is
// short or the length is negative.
int32_t DwgCopyString(DwgString *string, const uint8_t **cursor);
// Stores a zero-ended text.  0; -1 when memory is short or text is null.
int32_t DwgSetString(DwgString *string, const char *text);
void DwgFreeString(DwgString *string);
// Pushes a fresh context.  0, or error -107.
int32_t DwgPushContext(DwgFile *file);
// Pops and frees the top context.  0, or -1 when the stack is empty.
int32_t DwgPopContext(DwgFile *file);
// Zeroed memory, null when either argument is 0 or memory is short.
void *DwgCalloc(size_t count, size_t size);
void *DwgRealloc(void *block, size_t size);
void DwgFree(void *block);
// 1 "AC1004", 2 "AC1006", 3 "AC1009", 0 otherwise.
int16_t DwgVersionCode(const char *text);

// ------------------------------------------------------- header and tables

// Reads the header.  0; -1 null reader; error -110, -102, -104 (short
// header), -105 (version); while last_error is set the error result for it.
int32_t DwgReadHeader(DwgReader *reader, int16_t handle);
// Reads table t.  0 (also for an empty table, left not loaded, and for an
// empty VIEWPORT table, given its *ACTIVE record); -1 null reader; error
// -116, -110, -106, -102, -104 (record size or count out of bounds, short
// record, field past the record), -107.
int32_t DwgReadTable(DwgReader *reader, int16_t handle, int32_t table);
// 100 loaded, -100 not; error -110, -116.
int32_t DwgTableLoaded(DwgReader *reader, int16_t handle, int32_t table);
// 0, or -1 for an unknown handle or table.
int32_t DwgMarkTableLoaded(DwgReader *reader, int16_t handle, int32_t table);
// 0, or error -110 / -116.
int32_t DwgClearTableLoaded(DwgReader *reader, int16_t handle, int32_t table);
// The table's count; error -110 / -116.
int32_t DwgTableCount(DwgReader *reader, int16_t handle, int32_t table);
// 0, or error -107 / -116.
int32_t DwgAllocTable(DwgFile *file, int32_t table);
// 0, or error -116.
int32_t DwgFreeTable(DwgFile *file, int32_t table);
void DwgFreeTables(DwgFile *file);
// Decodes record `index` of the table from the cursor.  0, -1 no reader,
// -104 field past the record.
int32_t DwgParseTableRecord(DwgFile *file, int32_t table, int32_t index);
typedef int32_t (*DwgTableReader)(DwgFile *file, void *record);
DwgTableReader DwgTableReaderFor(int32_t table);
void DwgInitTableTypes(void);
// The table's name ("APPID" ... "VIEWPORTENT"), null outside 0..9.
const char *DwgTableTypeName(int32_t table);
// Size of one decoded record of the table, 0 outside 0..9.
int32_t DwgTableRecordSize(int32_t table);
// Stream readers: n items, little-endian.  DwgReadChars zero-ends and gives
// 0 or -1 on a short read; DwgReadTableHeader 1 when whole, else 0.
int32_t DwgReadChars(char *dest, int32_t n, FILE *stream);
void DwgReadBytes(uint8_t *dest, int32_t n, FILE *stream);
void DwgReadShorts(int16_t *dest, int32_t n, FILE *stream);
void DwgReadLongs(int32_t *dest, int32_t n, FILE *stream);
void DwgReadDoubles(double *dest, int32_t n, FILE *stream);
int32_t DwgReadTableHeader(DwgTableHeader *header, FILE *stream);
// Header variable accessors by offset of the full AC1009 layout (0 when
// the offset does not fit).
double DwgHeaderDouble(const DwgFile *file, int32_t offset);
int16_t DwgHeaderShort(const DwgFile *file, int32_t offset);
// The table of the reflected CRC-16 (polynomial 0xA001).
void DwgInitCrcTable(uint16_t *table);
// CRC of the bytes from seed (0xC0C1 when its low 16 bits are 0).
uint16_t DwgCrc16(const uint8_t *bytes, int32_t count, uint32_t seed, const uint16_t *table);

// ------------------------------------------------------------ table access
// Common failures: -1 null reader or buffer; error -110 unknown handle;
// error -118 table not loaded; error -116 index below 0 or not below the
// low 16 bits of the table's count.  Name buffers hold 32 bytes, font file
// buffers 64.

struct DwgBlockListEntry {
  char name[32];
  int32_t index;
};

int32_t DwgGetAppId(DwgReader *reader, int16_t handle, int32_t index, char *buffer);
int32_t DwgGetBlock(DwgReader *reader, int16_t handle, int32_t index, char *buffer);
int32_t DwgGetDimStyle(DwgReader *reader, int16_t handle, int32_t index, char *buffer);
int32_t DwgGetLayer(DwgReader *reader, int16_t handle, int32_t index, char *buffer);
int32_t DwgGetLtype(DwgReader *reader, int16_t handle, int32_t index, char *buffer);
int32_t DwgGetStyle(DwgReader *reader, int16_t handle, int32_t index, char *buffer);
// The style's font file; empty when its generation has 0x80.
int32_t DwgGetStyleFontFile(DwgReader *reader, int16_t handle, int32_t index, char *buffer);
// The style's big-font file; empty when its generation has 0x01 or 0x80.
int32_t DwgGetStyleBigFontFile(DwgReader *reader, int16_t handle, int32_t index, char *buffer);
// Any table's record name; also error -116 for a table outside 0..9.
int32_t DwgGetRecordName(DwgReader *reader, int16_t handle, int32_t table, int32_t index,
                         char *buffer);
// The table's name; needs no loaded table.  0, error -110 / -116.
int32_t DwgGetTableName(DwgReader *reader, int16_t handle, int32_t table, char *buffer);
// Case-blind lookups, first match from index 0: 0 with *index stored; -1
// when nothing matches (nothing stored); error -110 / -118.
int32_t DwgFindAppId(DwgReader *reader, int16_t handle, const char *name, int16_t *index);
int32_t DwgFindBlock(DwgReader *reader, int16_t handle, const char *name, int16_t *index);
int32_t DwgFindDimStyle(DwgReader *reader, int16_t handle, const char *name, int16_t *index);
int32_t DwgFindLayer(DwgReader *reader, int16_t handle, const char *name, int16_t *index);
int32_t DwgFindLtype(DwgReader *reader, int16_t handle, const char *name, int16_t *index);
int32_t DwgFindStyle(DwgReader *reader, int16_t handle, const char *name, int16_t *index);
// The index of the first record named `name`; -1 when none or the table
// is not loaded; error -110 / -116.
int32_t DwgFindTableRecord(DwgReader *reader, int16_t handle, int32_t table, const char *name);
// 0 and the *ACTIVE viewport (the made one for an empty table); -1 when
// there is none or the table is not loaded; error -110.
int32_t DwgFindActiveViewport(DwgReader *reader, int16_t handle, DwgViewportRecord **record);
// 0 and a new list (free with DwgFree; null when empty) of the blocks whose
// flags have none of 0x01, 0x04, 0x10, 0x80; -1 null argument; error -110,
// -118, -107.
int32_t DwgListBlocks(DwgReader *reader, int16_t handle, DwgBlockListEntry **list,
                      int32_t *count);

// ------------------------------------------------------------- flattener
// The library's own entity callback: entities become coloured segments in
// world coordinates, stored in the file's chunks.  One flattening at a time.

// Flattens the file (header and tables read first).  0 when the entity
// section was read to its end; -1 unknown handle; else the first non-zero
// result of a handler (-4 segment refused, -107 memory, -120 font) or of
// the read.
int32_t DwgReadAll(DwgReader *reader, int16_t handle);
// The entity callback: 0 go on; -4 segment not stored or filter abort;
// -107 memory; a text failure.
int32_t DwgFlattenEntity(DwgCallbackArgs *args);
void DwgSetSegmentFilter(DwgSegmentFilter filter);
// The records the flattenings may hand to the handlers through block
// insertions, all nesting levels together (insertions that would go past
// it draw nothing); 0 or less sets the default, 2^20.  The records of the
// entity section itself do not count.
void DwgSetExpandBudget(int64_t records);
// Finds a bare name in the folders of the ACAD variable (";"-separated):
// 0 and the full path in found (DWG_PATH_MAX bytes), 1 otherwise (also for
// names that are not bare).
int32_t DwgFindSupportFile(char *found, const char *name, const char *drawing, int32_t kind);
// 1 when name has no "/", "\\", ":" and no "..": a name a drawing may give.
int32_t DwgIsBareName(const char *name);
// Stores one segment through the current transform: 0 (also when dropped);
// -1 filter abort; -107 memory.
int32_t DwgAddSegment(DwgFile *file, const double *p1, const double *p2, int32_t color);
// An arc of bulge b from p1 to p2 (z of p1), split until |b| <= 0.2.  0,
// -4 when a segment failed, -107 memory.
int32_t DwgAddBulgeSegment(DwgFile *file, const double *p1, const double *p2, double bulge,
                           double thickness, int32_t color);
// 0, or -107 when the copy cannot be had.
int32_t DwgPushTransform(const double m[4][4]);
void DwgPopTransform(double m[4][4]);
void DwgResetTransform(void);
// The library's current transform (read/write).
double (*DwgCurrentTransform(void))[4];
// Frees the file's segment chunks, the spare ones too.
void DwgFreeSegments(DwgFile *file);

void DwgIdentity(double m[4][4]);
void DwgMultiply(const double a[4][4], const double b[4][4], double out[4][4]);
void DwgTranslation(const double *v, double m[4][4]);
void DwgScaling(double sx, double sy, double sz, double m[4][4]);
void DwgCoordRotation(double angle, int32_t axis, double m[4][4]);
void DwgAxisRotation(double *axis, double angle, double m[4][4]);
void DwgArbitraryAxis(const double *normal, double *out);
void DwgOcsMatrix(const double *normal, double m[4][4]);
// 1 when the extrusion's OCS is the world's (DwgOcsMatrix gives the identity).
int32_t DwgOcsIsWorld(const double *normal);
void DwgApplyOcs(const double *normal, double m[4][4]);
// m := translation(point) x rotation about z x scaling(scales).
void DwgInsertMatrix(double m[4][4], const double *point, const double *scales, double rotation);
void DwgTransformPoint(const double m[4][4], const double *p, double *out);
void DwgTransformVector(const double m[4][4], const double *v, double *out);
void DwgAdd(const double *a, const double *b, double *out);
void DwgSubtract(const double *a, const double *b, double *out);
void DwgScaleVector(const double *v, double s, double *out);
double DwgDot(const double *a, const double *b);
void DwgCross(const double *a, const double *b, double *out);
double DwgLength(const double *v);
double DwgDistance(const double *a, const double *b);
double DwgDistanceSquared(const double *a, const double *b);
void DwgCopyVector(double *dest, const double *src, int32_t n);
// 0, or -1 (nothing written) when the length is below 1e-10.
int32_t DwgNormalize(const double *v, double *out);

// ------------------------------------------------------------ shape fonts

struct DwgShapeDef {
  uint8_t *bytes;
  int32_t length;
};

// A loaded .shx font.  shapes[k] holds shape number first + k.
struct DwgShapeFont {
  DwgShapeFont *next;
  char path[DWG_PATH_MAX];
  int32_t kind;  // 0 " 1.0", 1 " 1.1", -1 other
  int16_t first, last;
  int16_t above, below;
  DwgShapeDef *shapes;  // last - first + 1 entries
};

struct DwgTextStroke {
  int32_t code;
  double origin[3];
  double pen[2];
  double step[2];
  double unit, scale;
  double sin_rotation, cos_rotation;
  double width_factor, oblique_tan;
  uint16_t generation;  // 0x02 backwards, 0x04 upside down, 0x10 vertical
  int32_t pen_down;
  int32_t color;
  DwgFile *file;
  const DwgShapeFont *font;
  double saved[DWG_PEN_STACK][2];
  int32_t saved_depth;
  int32_t subshape_depth;
};

// Loads a font (not cached).  0, or -1 when the file cannot be read, lacks
// the signature, or its counts, numbers or lengths do not fit the file, or
// its above value is 0.
int32_t DwgLoadShapeFont(const char *path, DwgShapeFont **font);
void DwgFreeShapeFont(DwgShapeFont **font);
// The font from the cache (case-blind path match), loaded when needed.
// 0, or -1 as DwgLoadShapeFont.  The cache keeps the 16 last used fonts.
int32_t DwgGetShapeFont(const char *path, const DwgShapeFont **font);
// Empties the font cache.
void DwgFlushFontCache(void);
// The font path of a style: 0 and the path (DWG_PATH_MAX bytes); -1 when
// the style has no font file, its extension is neither shx nor pfb, or its
// name is not bare.
int32_t DwgFontFilePath(DwgReader *reader, int16_t handle, int32_t style, char *path);
// Strokes a string.  0; -1 when a character has neither its shape nor "?";
// -4 / -107 when a segment failed.
int32_t DwgDrawText(DwgTextStroke *stroke, const DwgString *text);
// Strokes shape `code` (or "?").  0; -1 neither exists or the definition
// is malformed; -4 / -107 segment failure.
int32_t DwgDrawShape(DwgTextStroke *stroke);
// Moves the pen by step, drawing when it is down.  0 or a segment failure.
int32_t DwgStrokeVector(DwgTextStroke *stroke);
// An arc from the pen by (dx, dy) font units with bulge b.  0 or failure.
int32_t DwgStrokeBulge(DwgTextStroke *stroke, double dx, double dy, double bulge);
// The displacement of a vector byte (length high nibble, direction low).
void DwgDecodeVector(uint8_t byte, double *step);
// Bytes of the command at bytes[0] (0 for the end byte), or -1 when it
// runs past `available` bytes.
int32_t DwgShapeCommandLength(const uint8_t *bytes, int32_t available);
// The box in place of a text without font: 0, or -4.
int32_t DwgDrawTextBox(DwgFile *file, const DwgEntity *entity, int32_t color);

#endif
