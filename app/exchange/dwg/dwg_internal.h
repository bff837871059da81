// dwg_internal.h: what the sources of the drawing reader share: the error
// path, the bounded field readers over the record buffer and the table and
// entity descriptors.  Only this library (and, privately, its tests) uses it.
#ifndef ZT_EXCHANGE_DWG_INTERNAL_H
#define ZT_EXCHANGE_DWG_INTERNAL_H

#include "dwg/dwg.h"

// Stores code in last_error; the error callback's answer, or -1.
int32_t DwgError(DwgReader *reader, int32_t code);

#include <math.h>
#include <stddef.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Little-endian decoding of raw bytes.
inline int16_t DwgLe16(const uint8_t *p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }

inline int32_t DwgLe32(const uint8_t *p) {
  return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) |
                   ((uint32_t)p[3] << 24));
}

inline double DwgLeDouble(const uint8_t *p) {
  uint64_t bits;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  memcpy(&bits, p, sizeof bits);
#else
  bits = 0;
  for (int i = 7; i >= 0; i--) bits = (bits << 8) | p[i];
#endif
  double value;
  memcpy(&value, &bits, sizeof value);
  return value;
}

// Bounded field readers over [file->cursor, file->cursor_end): a field that
// would run past the end sets cursor_fault, yields zeros and leaves the
// cursor where it was, so a decoder runs on and is refused once at the end.
inline const uint8_t *DwgTake(DwgFile *file, int32_t n) {
  if (n < 0 || file->cursor_fault || file->cursor_end - file->cursor < n) {
    file->cursor_fault = 1;
    return nullptr;
  }
  const uint8_t *p = file->cursor;
  file->cursor += n;
  return p;
}

inline uint8_t DwgTakeByte(DwgFile *file) {
  const uint8_t *p = DwgTake(file, 1);
  return p ? p[0] : 0;
}

inline int16_t DwgTakeShort(DwgFile *file) {
  const uint8_t *p = DwgTake(file, 2);
  return p ? DwgLe16(p) : 0;
}

inline int32_t DwgTakeLong(DwgFile *file) {
  const uint8_t *p = DwgTake(file, 4);
  return p ? DwgLe32(p) : 0;
}

inline double DwgTakeDouble(DwgFile *file) {
  const uint8_t *p = DwgTake(file, 8);
  return p ? DwgLeDouble(p) : 0.0;
}

inline void DwgTakeDoubles(DwgFile *file, double *out, int32_t n) {
  for (int32_t i = 0; i < n; i++) out[i] = DwgTakeDouble(file);
}

// text[n] into dest (n+1 bytes), zero-ended.
void DwgTakeText(DwgFile *file, char *dest, int32_t n);
// A counted string: 0, -1 when memory is short (a bad length faults).
int32_t DwgTakeString(DwgFile *file, DwgString *string);

// Gives a decoded entity (data freed) the type `type` with every other
// field zero.  Only the type fields of the type it last held and of the new
// one are cleared: decoding writes no others, so an entity zeroed once
// keeps all other bytes zero.
constexpr size_t DwgFieldsRoomOf(uint16_t type) {
  switch (type) {
    case DWG_LINE: return sizeof(DwgLineFields);
    case DWG_POINT: return sizeof(DwgPointFields);
    case DWG_CIRCLE: return sizeof(DwgCircleFields);
    case DWG_TEXT: return sizeof(DwgTextFields);
    case DWG_ARC: return sizeof(DwgArcFields);
    case DWG_TRACE: case DWG_SOLID: return sizeof(DwgCornerFields);
    case DWG_BLOCK: return sizeof(DwgBlockFields);
    case DWG_ENDBLK: return sizeof(DwgEndblkFields);
    case DWG_INSERT: return sizeof(DwgInsertFields);
    case DWG_ATTDEF: return sizeof(DwgAttdefFields);
    case DWG_ATTRIB: return sizeof(DwgAttribFields);
    case DWG_SEQEND: return sizeof(DwgSeqendFields);
    case DWG_POLYLINE: return sizeof(DwgPolylineFields);
    case DWG_VERTEX: return sizeof(DwgVertexFields);
    case DWG_3DFACE: return sizeof(Dwg3dFaceFields);
    case DWG_DIMENSION: return sizeof(DwgDimensionFields);
    case DWG_VIEWPORT: return sizeof(DwgViewportFields);
    default: return 0;  // types without fields of their own, or without a reader
  }
}
// The rooms by type code (a record's code is 7 bits), looked up rather than
// switched on: every record asks twice.
struct DwgFieldsRooms {
  uint16_t room[128];
  constexpr DwgFieldsRooms() : room() {
    for (uint16_t t = 0; t < 128; t++) room[t] = (uint16_t)DwgFieldsRoomOf(t);
  }
};
inline constexpr DwgFieldsRooms kDwgFieldsRooms{};
inline size_t DwgFieldsRoom(uint16_t type) { return type < 128 ? kDwgFieldsRooms.room[type] : 0; }

// Zeroes n bytes rounded up to a multiple of 8 (the caller's room must
// hold them) with plain vector stores: the string instruction a memset of
// a few dozen bytes may become starts slowly, and every record is cleared.
inline void DwgZero(void *at, size_t n) {
#if defined(__SSE2__)
  char *p = static_cast<char *>(at);
  const __m128i zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), zero);
    __asm__("" : : : "memory");  // kept as stores, not turned back into a memset
  }
  if (i < n) _mm_storel_epi64(reinterpret_cast<__m128i *>(p + i), zero);
#else
  memset(at, 0, n);
#endif
}

inline void DwgClearEntity(DwgEntity *e, uint16_t type) {
  static_assert(offsetof(DwgEntity, u) % 16 == 0 && sizeof(DwgEntity::u) % 8 == 0, "cleared in 8-byte steps");
  const size_t held = DwgFieldsRoom(e->type), wanted = DwgFieldsRoom(type);
  const size_t n = held > wanted ? held : wanted;
#if defined(__SSE2__)
  // The head and the first 128 bytes of the fields (the room of the
  // common types) in straight stores, a loop only for larger rooms: a
  // count of stores that changes with every record would be guessed wrong.
  static_assert(sizeof(DwgEntity::u) >= 128, "the fields hold 128 bytes");
  char *p = reinterpret_cast<char *>(e);
  const __m128i zero = _mm_setzero_si128();
  for (size_t i = 0; i < offsetof(DwgEntity, u) + 128; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p + i), zero);
    __asm__("" : : : "memory");
  }
  if (n > 128) DwgZero(reinterpret_cast<char *>(&e->u) + 128, n - 128);
#else
  DwgZero(&e->u, n);
  DwgZero(e, offsetof(DwgEntity, u));
#endif
  e->type = type;
}
// True when the entity holds memory DwgFreeEntityData would free.
inline bool DwgStringHeld(const DwgString &s) { return s.text || s.length != 0; }
constexpr bool DwgTypeHoldsStrings(uint16_t type) {
  return type == DWG_TEXT || type == DWG_BLOCK || type == DWG_ATTDEF || type == DWG_ATTRIB ||
         type == DWG_DIMENSION;
}
struct DwgStringTypes {
  bool holds[128];
  constexpr DwgStringTypes() : holds() {
    for (uint16_t t = 0; t < 128; t++) holds[t] = DwgTypeHoldsStrings(t);
  }
};
inline constexpr DwgStringTypes kDwgStringTypes{};
inline bool DwgEntityHoldsData(const DwgEntity *e) {
  if (e->xdata || e->xdata_length > 0) return true;
  // Most types hold no strings: a look-up, not a switch, tells them.
  if (e->type >= 128 || !kDwgStringTypes.holds[e->type]) return false;
  switch (e->type) {
    case DWG_TEXT: return DwgStringHeld(e->u.text.text);
    case DWG_BLOCK: return DwgStringHeld(e->u.block.block_text1) || DwgStringHeld(e->u.block.block_text2);
    case DWG_ATTDEF:
      return DwgStringHeld(e->u.attdef.default_value) || DwgStringHeld(e->u.attdef.prompt) ||
             DwgStringHeld(e->u.attdef.tag);
    case DWG_ATTRIB: return DwgStringHeld(e->u.attrib.value) || DwgStringHeld(e->u.attrib.tag);
    case DWG_DIMENSION: return DwgStringHeld(e->u.dimension.dim_text);
    default: return false;
  }
}

// The record buffer's bounds for a decoder.
void DwgSetCursor(DwgFile *file, const uint8_t *start, int32_t length);

// The stream's offset as a 64-bit value (-1 on failure) and a seek to one.
int64_t DwgTell(FILE *stream);
int32_t DwgSeek(FILE *stream, int64_t offset);

// ------------------------------------------------------------ flattener

// True when the extrusion is world z (within 1e-10 in x and y): the
// object's coordinate system is the world's.
inline bool DwgWorldNormal(const double *normal) {
  return fabs(normal[0]) < 1e-10 && fabs(normal[1]) < 1e-10 && normal[2] > 0.0;
}

// Where segments go: the file of the running DwgReadAll, else `file`.
DwgFile *DwgSegmentStore(DwgFile *file);
// A handler's result for a failed segment call: -107 stays, others -4.
int32_t DwgSegmentFailure(int32_t rc);
// The text handlers (shape-font stroking): 0, -4, -107 or the font error.
int32_t DwgFlattenText(DwgFile *file, DwgEntity *entity, int32_t color);
int32_t DwgFlattenAttrib(DwgFile *file, DwgEntity *entity, int32_t color);
int32_t DwgFlattenAttdef(DwgFile *file, DwgEntity *entity, int32_t color);
// Gives the shape interpreter its command budget afresh (per flattening).
void DwgResetShapeBudget(void);
// Starts (true) or ends (false) the text state of one flattening: the shape
// budget afresh and the remembered font file forgotten.
void DwgTextRun(bool active);

#endif
