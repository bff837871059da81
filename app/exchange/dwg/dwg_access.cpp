// dwg_access.cpp: copies of table record names and style font files by
// index, case-blind lookups by name, the list of ordinary blocks and the
// active viewport.  Nothing here reads the file: the tables must be loaded.
#include "dwg/dwg_internal.h"

#include <string.h>
#include <strings.h>

// The table's records when it is loaded and index is inside it, else null
// with the error in *rc.
static const DwgTableRecordHead *DwgRecordAt(DwgReader *reader, int16_t handle, int32_t table,
                                             int32_t index, int32_t *rc) {
  *rc = DWG_FAIL;
  // The error is preset to DWG_FAIL, and a null reader leaves with it because DwgError needs a
  // reader to report through.
  if (!reader) return nullptr;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) {
    *rc = DwgError(reader, DWG_ERR_HANDLE);
    return nullptr;
  }
  // The range test comes before the table number is used to index file->records and file->tables.
  if (table < 0 || table >= DWG_TABLE_COUNT) {
    *rc = DwgError(reader, DWG_ERR_TABLE_INDEX);
    return nullptr;
  }
  // Both tests are needed: the loaded state must be DWG_LOADED and the record storage must exist,
  // since the pointer arithmetic below starts from it.
  if (DwgTableLoaded(reader, handle, table) != DWG_LOADED || !file->records[table]) {
    *rc = DwgError(reader, DWG_ERR_TABLE_NOT_LOADED);
    return nullptr;
  }
  // Index checks use the low 16 bits of the count.
  const int16_t count = (int16_t)(file->tables[table].count & 0xFFFF);
  // A viewport table whose count is below 1 still has one usable record, so index 0 is accepted
  // there and index 1 is refused. In another table a count of 0 refuses every index.
  // DwgFindTableRecord and DwgFindActiveViewport follow the same rule, so change all three
  // together.
  const int32_t usable = table == DWG_TABLE_VIEWPORT && file->tables[table].count < 1 ? 1 : count;
  if (index < 0 || index >= usable) {
    *rc = DwgError(reader, DWG_ERR_TABLE_INDEX);
    return nullptr;
  }
  *rc = DWG_OK;
  // Record types differ in size, so the step is taken in bytes from DwgTableRecordSize and not by
  // pointer type. The result points into the table's own storage: callers read from it and must
  // not free it.
  return reinterpret_cast<const DwgTableRecordHead *>(
      static_cast<const uint8_t *>(file->records[table]) +
      (size_t)index * (size_t)DwgTableRecordSize(table));
}

// The shared body of the name getters. It copies the whole fixed-size name field, not just the
// text, so buffer must be at least as large as DwgTableRecordHead::name however short the name is.
static int32_t DwgCopyName(DwgReader *reader, int16_t handle, int32_t table, int32_t index,
                           char *buffer) {
  if (!buffer) return DWG_FAIL;
  int32_t rc;
  const DwgTableRecordHead *r = DwgRecordAt(reader, handle, table, index, &rc);
  // A null record always comes with the reason in rc, so the error code reaches the caller
  // unchanged and buffer is not written.
  if (!r) return rc;
  memcpy(buffer, r->name, sizeof r->name);
  // The last byte is forced to zero because a name that fills its field would otherwise leave
  // buffer unterminated.
  buffer[sizeof r->name - 1] = 0;
  return DWG_OK;
}

int32_t DwgGetRecordName(DwgReader *reader, int16_t handle, int32_t table, int32_t index,
                         char *buffer) {
  return DwgCopyName(reader, handle, table, index, buffer);
}
int32_t DwgGetAppId(DwgReader *reader, int16_t handle, int32_t index, char *buffer) {
  return DwgCopyName(reader, handle, DWG_TABLE_APPID, index, buffer);
}
int32_t DwgGetBlock(DwgReader *reader, int16_t handle, int32_t index, char *buffer) {
  return DwgCopyName(reader, handle, DWG_TABLE_BLOCK, index, buffer);
}
int32_t DwgGetDimStyle(DwgReader *reader, int16_t handle, int32_t index, char *buffer) {
  return DwgCopyName(reader, handle, DWG_TABLE_DIMSTYLE, index, buffer);
}
int32_t DwgGetLayer(DwgReader *reader, int16_t handle, int32_t index, char *buffer) {
  return DwgCopyName(reader, handle, DWG_TABLE_LAYER, index, buffer);
}
int32_t DwgGetLtype(DwgReader *reader, int16_t handle, int32_t index, char *buffer) {
  return DwgCopyName(reader, handle, DWG_TABLE_LTYPE, index, buffer);
}
int32_t DwgGetStyle(DwgReader *reader, int16_t handle, int32_t index, char *buffer) {
  return DwgCopyName(reader, handle, DWG_TABLE_STYLE, index, buffer);
}

// A style's font file (big = 0) or big-font file (big = 1).
static int32_t DwgStyleFile(DwgReader *reader, int16_t handle, int32_t index, char *buffer,
                            bool big) {
  if (!buffer) return DWG_FAIL;
  int32_t rc;
  const DwgStyleRecord *r = reinterpret_cast<const DwgStyleRecord *>(
      DwgRecordAt(reader, handle, DWG_TABLE_STYLE, index, &rc));
  if (!r) return rc;
  // Bit 0x80 of generation blanks both files, while bit 0x01 blanks only the big-font file. With
  // generation 0x01, for example, DwgGetStyleFontFile still gives the font file and
  // DwgGetStyleBigFontFile gives an empty string with DWG_OK.
  const uint8_t empty_mask = big ? 0x81 : 0x80;
  const char *text = (r->generation & empty_mask) ? "" : (big ? r->bigfont_file : r->font_file);
  // strncpy pads with zeros up to 63 bytes and the next line writes the 64th, so buffer needs 64
  // bytes even for an empty name. A longer name is cut to 63 characters.
  strncpy(buffer, text, 63);
  buffer[63] = 0;
  return DWG_OK;
}

int32_t DwgGetStyleFontFile(DwgReader *reader, int16_t handle, int32_t index, char *buffer) {
  return DwgStyleFile(reader, handle, index, buffer, false);
}
int32_t DwgGetStyleBigFontFile(DwgReader *reader, int16_t handle, int32_t index, char *buffer) {
  return DwgStyleFile(reader, handle, index, buffer, true);
}

// Works from the table number alone: the table need not be loaded, but the handle must be valid.
// No length is passed, so buffer must have room for the longest table name.
int32_t DwgGetTableName(DwgReader *reader, int16_t handle, int32_t table, char *buffer) {
  if (!reader || !buffer) return DWG_FAIL;
  if (!DwgFileFromHandle(reader, handle)) return DwgError(reader, DWG_ERR_HANDLE);
  const char *name = DwgTableTypeName(table);
  if (!name) return DwgError(reader, DWG_ERR_TABLE_INDEX);
  strcpy(buffer, name);
  return DWG_OK;
}

// Returns the index of the first record whose name matches, ignoring case, so with duplicates the
// lowest index wins. Index and error share the return value: 0 is a valid hit, and callers must
// test for a negative result as DwgFindIn does.
int32_t DwgFindTableRecord(DwgReader *reader, int16_t handle, int32_t table, const char *name) {
  if (!reader || !name) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  if (table < 0 || table >= DWG_TABLE_COUNT) return DwgError(reader, DWG_ERR_TABLE_INDEX);
  // A table that is not loaded has no records to search.
  if (DwgTableLoaded(reader, handle, table) != DWG_LOADED) return DWG_FAIL;
  if (!file->records[table]) return DWG_FAIL;
  const int32_t size = DwgTableRecordSize(table);
  // The viewport exception again: a count below 1 searches one viewport record, and no records in
  // other tables.
  const int32_t count = file->tables[table].count < 1 ? (table == DWG_TABLE_VIEWPORT ? 1 : 0)
                                                      : file->tables[table].count;
  for (int32_t i = 0; i < count; i++) {
    const DwgTableRecordHead *r = reinterpret_cast<const DwgTableRecordHead *>(
        static_cast<const uint8_t *>(file->records[table]) + (size_t)i * (size_t)size);
    if (strcasecmp(r->name, name) == 0) return i;
  }
  return DWG_FAIL;
}

// A lookup that needs the table loaded: -118 when not, -1 when not found.
static int32_t DwgFindIn(DwgReader *reader, int16_t handle, int32_t table, const char *name,
                         int16_t *index) {
  if (!reader || !name || !index) return DWG_FAIL;
  // The handle and the loaded state are checked here although DwgFindTableRecord checks them too,
  // because its failures are all folded into DWG_FAIL below. Without these checks a caller could
  // not tell an unloaded table from a missing name.
  if (!DwgFileFromHandle(reader, handle)) return DwgError(reader, DWG_ERR_HANDLE);
  if (DwgTableLoaded(reader, handle, table) != DWG_LOADED)
    return DwgError(reader, DWG_ERR_TABLE_NOT_LOADED);
  const int32_t found = DwgFindTableRecord(reader, handle, table, name);
  // On failure *index is left as the caller had it.
  if (found < 0) return DWG_FAIL;
  *index = (int16_t)found;
  return DWG_OK;
}

int32_t DwgFindAppId(DwgReader *reader, int16_t handle, const char *name, int16_t *index) {
  return DwgFindIn(reader, handle, DWG_TABLE_APPID, name, index);
}
int32_t DwgFindBlock(DwgReader *reader, int16_t handle, const char *name, int16_t *index) {
  return DwgFindIn(reader, handle, DWG_TABLE_BLOCK, name, index);
}
int32_t DwgFindDimStyle(DwgReader *reader, int16_t handle, const char *name, int16_t *index) {
  return DwgFindIn(reader, handle, DWG_TABLE_DIMSTYLE, name, index);
}
int32_t DwgFindLayer(DwgReader *reader, int16_t handle, const char *name, int16_t *index) {
  return DwgFindIn(reader, handle, DWG_TABLE_LAYER, name, index);
}
int32_t DwgFindLtype(DwgReader *reader, int16_t handle, const char *name, int16_t *index) {
  return DwgFindIn(reader, handle, DWG_TABLE_LTYPE, name, index);
}
int32_t DwgFindStyle(DwgReader *reader, int16_t handle, const char *name, int16_t *index) {
  return DwgFindIn(reader, handle, DWG_TABLE_STYLE, name, index);
}

// Hands out a pointer into the loaded viewport table, not a copy, so the caller must not free it
// and may use it only while that table's storage stands. *record is written only on success.
int32_t DwgFindActiveViewport(DwgReader *reader, int16_t handle, DwgViewportRecord **record) {
  if (!reader || !record) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  DwgViewportRecord *records = static_cast<DwgViewportRecord *>(file->records[DWG_TABLE_VIEWPORT]);
  // 0x200 is the viewport table's bit in file->loaded.
  if (!records || !(file->loaded & 0x200)) return DWG_FAIL;
  const int32_t count = file->tables[DWG_TABLE_VIEWPORT].count;
  // With a count below 1 the first record is taken as the active one without looking at its name.
  if (count < 1) {
    *record = records;
    return DWG_OK;
  }
  for (int32_t i = 0; i < count; i++) {
    // When several records are named *ACTIVE, the first one is returned.
    if (strcasecmp(records[i].name, "*ACTIVE") == 0) {
      *record = &records[i];
      return DWG_OK;
    }
  }
  return DWG_FAIL;
}

// Anonymous, external, dependent and referenced-only blocks are left out.
static const uint16_t kDwgBlockListExcluded = 0x01 | 0x04 | 0x10 | 0x80;

// Builds the list in two passes with the same flag test: one counts, one fills. The excluded bits
// add up to 0x95, so a block with flags 0x02 is kept and one with 0x41 is dropped. On success the
// caller owns the array.
int32_t DwgListBlocks(DwgReader *reader, int16_t handle, DwgBlockListEntry **list,
                      int32_t *count) {
  if (!reader || !list || !count) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  const DwgBlockRecord *blocks = static_cast<const DwgBlockRecord *>(file->records[DWG_TABLE_BLOCK]);
  if (!(file->loaded & 0x2) || !blocks) return DwgError(reader, DWG_ERR_TABLE_NOT_LOADED);
  const int32_t total = file->tables[DWG_TABLE_BLOCK].count;
  int32_t n = 0;
  for (int32_t i = 0; i < total; i++)
    if (!(blocks[i].flags & kDwgBlockListExcluded)) n++;
  *list = nullptr;
  *count = 0;
  // A table with no ordinary blocks is a success with a null list and a count of 0, so callers
  // must check the count before reading the list.
  if (n == 0) return DWG_OK;
  DwgBlockListEntry *entries = static_cast<DwgBlockListEntry *>(DwgCalloc((size_t)n, sizeof *entries));
  if (!entries) return DwgError(reader, DWG_ERR_MEMORY);
  int32_t k = 0;
  for (int32_t i = 0; i < total; i++) {
    // This test must stay identical to the one in the counting pass, since entries has room for
    // exactly n items.
    if (blocks[i].flags & kDwgBlockListExcluded) continue;
    memcpy(entries[k].name, blocks[i].name, 31);
    entries[k].name[31] = 0;
    // The index kept is the position in the block table, not in the list. With flags 0, 1 and 0
    // the list has two entries, with indexes 0 and 2.
    entries[k].index = i;
    k++;
  }
  *list = entries;
  *count = n;
  return DWG_OK;
}
