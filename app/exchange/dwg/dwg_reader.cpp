// dwg_reader.cpp: the reader and its open files, the reading contexts, the
// entity-section and block-definition loops and the reading of one record
// with its common fields.  The byte layouts of the fields are in
// dwg_entities.cpp (types) and dwg_header.cpp (header and tables).
#include "dwg/dwg_internal.h"

#include <stdlib.h>
#include <string.h>

static DwgPrintHook s_dwg_print_hook;

void DwgSetPrintHook(DwgPrintHook hook) { s_dwg_print_hook = hook; }

void DwgPrint(const char *text) {
  if (s_dwg_print_hook && text) s_dwg_print_hook(text);
}

int32_t DwgError(DwgReader *reader, int32_t code) {
  reader->last_error = code;
  return reader->error_callback ? reader->error_callback(reader, code) : DWG_FAIL;
}

// ------------------------------------------------------------- memory

void *DwgCalloc(size_t count, size_t size) {
  if (count == 0 || size == 0) return nullptr;
  return calloc(count, size);
}

void *DwgRealloc(void *block, size_t size) {
  if (!block) return DwgCalloc(1, size);
  return realloc(block, size);
}

void DwgFree(void *block) { free(block); }

int16_t DwgVersionCode(const char *text) {
  if (!text) return 0;
  if (strcmp(text, "AC1004") == 0) return 1;
  if (strcmp(text, "AC1006") == 0) return 2;
  if (strcmp(text, "AC1009") == 0) return 3;
  return 0;
}

// ------------------------------------------------------------- strings

static int32_t DwgStoreText(DwgString *string, const char *text, int32_t length) {
  if (length < 0) return DWG_FAIL;
  if (!string->text || length > string->length) {
    // Every byte is written below: a new string needs no clearing.
    char *grown = static_cast<char *>(string->text ? realloc(string->text, (size_t)length + 1)
                                                   : malloc((size_t)length + 1));
    if (!grown) return DWG_FAIL;
    string->text = grown;
  }
  memcpy(string->text, text, (size_t)length);
  string->text[length] = 0;
  string->length = (int16_t)length;
  return DWG_OK;
}

int32_t DwgCopyString(DwgString *string, const uint8_t **cursor) {
  if (!string || !cursor || !*cursor) return DWG_FAIL;
  const int16_t length = DwgLe16(*cursor);
  if (length < 0) return DWG_FAIL;
  if (DwgStoreText(string, reinterpret_cast<const char *>(*cursor + 2), length) != 0)
    return DWG_FAIL;
  *cursor += 2 + length;
  return DWG_OK;
}

int32_t DwgSetString(DwgString *string, const char *text) {
  if (!string || !text) return DWG_FAIL;
  const size_t length = strlen(text);
  if (length > 0x7FFF) return DWG_FAIL;
  return DwgStoreText(string, text, (int32_t)length);
}

void DwgFreeString(DwgString *string) {
  if (!string) return;
  free(string->text);
  string->text = nullptr;
  string->length = 0;
}

// --------------------------------------------------------- little-endian

void DwgCopyShorts(int16_t *dest, int32_t n, const uint8_t **cursor) {
  for (int32_t i = 0; i < n; i++, *cursor += 2) dest[i] = DwgLe16(*cursor);
}

void DwgCopyLongs(int32_t *dest, int32_t n, const uint8_t **cursor) {
  for (int32_t i = 0; i < n; i++, *cursor += 4) dest[i] = DwgLe32(*cursor);
}

void DwgCopyDoubles(double *dest, int32_t n, const uint8_t **cursor) {
  for (int32_t i = 0; i < n; i++, *cursor += 8) dest[i] = DwgLeDouble(*cursor);
}

// ------------------------------------------------- bounded field readers

void DwgSetCursor(DwgFile *file, const uint8_t *start, int32_t length) {
  file->cursor = start;
  file->cursor_end = start + length;
  file->cursor_fault = 0;
}

void DwgTakeText(DwgFile *file, char *dest, int32_t n) {
  const uint8_t *p = DwgTake(file, n);
  if (p) memcpy(dest, p, (size_t)n);
  else memset(dest, 0, (size_t)n);
  dest[n] = 0;
}

int32_t DwgTakeString(DwgFile *file, DwgString *string) {
  const int16_t length = DwgTakeShort(file);
  if (length < 0) {
    file->cursor_fault = 1;
    return DWG_OK;
  }
  const uint8_t *p = DwgTake(file, length);
  if (!p) return DWG_OK;
  return DwgStoreText(string, reinterpret_cast<const char *>(p), length);
}

// ------------------------------------------------------------ streams

int64_t DwgTell(FILE *stream) { return (int64_t)ftello(stream); }

int32_t DwgSeek(FILE *stream, int64_t offset) {
  if (offset < 0) return DWG_FAIL;
  return fseeko(stream, (off_t)offset, SEEK_SET) == 0 ? DWG_OK : DWG_FAIL;
}

// The record reads go through the file's windows: the window holding an
// offset is found or loaded (the least recently used one is refilled), and
// a record that crosses a window edge takes the next one.  The count of
// bytes copied falls short exactly where the file ends.
static void DwgDropWindows(DwgFile *file) {
  for (int i = 0; i < DWG_WINDOW_COUNT; i++) file->windows[i].stream = nullptr;
  file->last_window = nullptr;
}

static DwgWindow *DwgWindowAt(DwgFile *file, FILE *stream, int64_t base, int32_t *fault) {
  DwgWindow *oldest = &file->windows[0];
  for (int i = 0; i < DWG_WINDOW_COUNT; i++) {
    DwgWindow *w = &file->windows[i];
    if (w->stream == stream && w->base == base) {
      w->last_use = ++file->window_clock;
      return w;
    }
    if (!w->stream || (oldest->stream && w->last_use < oldest->last_use)) oldest = w;
  }
  oldest->stream = nullptr;
  if (DwgSeek(stream, base) != 0) {
    *fault = DWG_ERR_SEEK;
    return nullptr;
  }
  uint8_t *bytes = file->window_bytes + (oldest - file->windows) * (int64_t)DWG_WINDOW_SIZE;
  oldest->valid = (int32_t)fread(bytes, 1, DWG_WINDOW_SIZE, stream);
  oldest->stream = stream;
  oldest->base = base;
  oldest->last_use = ++file->window_clock;
  return oldest;
}

// Copies n bytes at offset into dest: 0, DWG_ERR_SEEK or DWG_ERR_READ.
static int32_t DwgReadAt(DwgFile *file, FILE *stream, int64_t offset, uint8_t *dest, size_t n) {
  if (offset < 0) return DWG_ERR_SEEK;
  // Most reads fall inside the window the last one used.
  DwgWindow *last = file->last_window;
  if (last && last->stream == stream && offset >= last->base && (int64_t)n <= last->base + last->valid - offset) {
    last->last_use = ++file->window_clock;
    memcpy(dest, file->window_bytes + (last - file->windows) * (int64_t)DWG_WINDOW_SIZE + (offset - last->base), n);
    return DWG_OK;
  }
  while (n > 0) {
    const int64_t base = offset - offset % DWG_WINDOW_SIZE;
    int32_t fault = DWG_ERR_READ;
    DwgWindow *w = DwgWindowAt(file, stream, base, &fault);
    if (!w) return fault;
    file->last_window = w;
    const int64_t skip = offset - base;
    if (skip >= w->valid) return DWG_ERR_READ;
    const size_t take = (size_t)(w->valid - skip) < n ? (size_t)(w->valid - skip) : n;
    memcpy(dest, file->window_bytes + (w - file->windows) * (int64_t)DWG_WINDOW_SIZE + skip, take);
    dest += take;
    offset += (int64_t)take;
    n -= take;
  }
  return DWG_OK;
}

// The n bytes at offset: inside the window the last read used when they lie
// there whole (no copy), else copied into scratch.  Null with *fault set
// (DWG_ERR_SEEK or DWG_ERR_READ) when they cannot be had.
static const uint8_t *DwgViewCopied(DwgFile *file, FILE *stream, int64_t offset, uint8_t *scratch,
                                    size_t n, int32_t *fault) {
  *fault = DwgReadAt(file, stream, offset, scratch, n);
  return *fault == 0 ? scratch : nullptr;
}

// *in_window is the count of bytes from offset the view holds in its window
// (0 for a copy).
static inline const uint8_t *DwgViewAt(DwgFile *file, FILE *stream, int64_t offset, uint8_t *scratch,
                                       size_t n, int32_t *fault, int64_t *in_window) {
  DwgWindow *last = file->last_window;
  if (last && last->stream == stream && offset >= last->base) {
    const int64_t held = last->base + last->valid - offset;
    if ((int64_t)n <= held) {
      last->last_use = ++file->window_clock;
      *in_window = held;
      return file->window_bytes + (last - file->windows) * (int64_t)DWG_WINDOW_SIZE + (offset - last->base);
    }
  }
  *in_window = 0;
  return DwgViewCopied(file, stream, offset, scratch, n, fault);
}

// ------------------------------------------------------------- reader

DwgEntityCallback DwgDefaultEntityCallback(void);

DwgReader *DwgCreateReader(void) {
  DwgReader *reader = static_cast<DwgReader *>(DwgCalloc(1, sizeof(DwgReader)));
  if (!reader) return nullptr;
  reader->work_buffer = static_cast<uint8_t *>(DwgCalloc(1, DWG_WORK_BUFFER_SIZE));
  if (!reader->work_buffer) {
    free(reader);
    return nullptr;
  }
  reader->entity_callback = DwgDefaultEntityCallback();
  DwgInitTableTypes();
  DwgInitEntityTypes();
  DwgInitCrcTable(reader->crc_table);
  return reader;
}

void DwgDestroyReader(DwgReader **reader) {
  if (!reader || !*reader) return;
  DwgReader *r = *reader;
  while (r->files) {
    DwgFile *file = r->files;
    r->files = file->next;
    if (file->header_stream) fclose(file->header_stream);
    DwgFreeFile(file);
  }
  free(r->work_buffer);
  memset(r, 0, sizeof *r);
  free(r);
  *reader = nullptr;
}

void DwgSetEntityCallback(DwgReader *reader, DwgEntityCallback callback) {
  if (reader) reader->entity_callback = callback;
}
void DwgSetUserData(DwgReader *reader, intptr_t word) {
  if (reader) reader->user_data = word;
}
intptr_t DwgGetUserData(DwgReader *reader) { return reader ? reader->user_data : 0; }
void DwgSetErrorCallback(DwgReader *reader, DwgErrorCallback callback) {
  if (reader) reader->error_callback = callback;
}
void DwgSetFileFinder(DwgReader *reader, DwgFileFinder finder) {
  if (reader) reader->file_finder = finder;
}
void DwgSetAuxCallback(DwgReader *reader, intptr_t word) {
  if (reader) reader->aux_callback = word;
}

// -------------------------------------------------------------- files

int32_t DwgOpenFile(DwgReader *reader, const char *path) {
  if (!reader || !path || reader->last_error != 0) return DWG_FAIL;
  if (strlen(path) >= DWG_PATH_MAX) return DwgError(reader, DWG_ERR_OPEN);
  FILE *stream = fopen(path, "rb");
  if (!stream) return DwgError(reader, DWG_ERR_OPEN);
  DwgFile *file = static_cast<DwgFile *>(DwgCalloc(1, sizeof(DwgFile)));
  uint8_t *window_bytes = static_cast<uint8_t *>(malloc((size_t)DWG_WINDOW_COUNT * DWG_WINDOW_SIZE));
  if (!file || !window_bytes) {
    free(file);
    free(window_bytes);
    fclose(stream);
    return DwgError(reader, DWG_ERR_MEMORY);
  }
  file->window_bytes = window_bytes;
  // The size bounds every record, count and offset the file names.
  file->file_size = 0;
  if (fseeko(stream, 0, SEEK_END) == 0) file->file_size = DwgTell(stream);
  if (file->file_size < 0) file->file_size = 0;
  rewind(stream);
  file->reader = reader;
  file->header_stream = file->table_stream = file->block_stream = file->entity_stream = stream;
  file->next = reader->files;
  reader->files = file;
  file->handle = reader->next_handle++;
  strcpy(file->file_name, path);
  return file->handle;
}

DwgFile *DwgFileFromHandle(DwgReader *reader, int16_t handle) {
  if (!reader) return nullptr;
  for (DwgFile *f = reader->files; f; f = f->next)
    if ((uint16_t)f->handle == (uint16_t)handle) return f;
  return nullptr;
}

DwgFile *DwgUnlinkFile(DwgReader *reader, int16_t handle) {
  if (!reader) return nullptr;
  for (DwgFile **link = &reader->files; *link; link = &(*link)->next) {
    if ((uint16_t)(*link)->handle == (uint16_t)handle) {
      DwgFile *file = *link;
      *link = file->next;
      file->next = nullptr;
      return file;
    }
  }
  return nullptr;
}

// ------------------------------------------------------ block replays

// A block is inserted many times: its records, once decoded, are kept for
// the next insertions of the same reading, each with the position after it,
// and handed on again without reading the file.  Only blocks of at most
// kDwgReplayRecords records that read through to their ENDBLK without
// fault, and hold no strings or extended data, are kept; a block that
// cannot be is remembered as such (count -1) so it is not tried again.
static const int32_t kDwgReplayRecords = 64;
static const int32_t kDwgReplayBuckets = 64;
// Bounds on what one reading keeps.
static const int32_t kDwgReplayBlocksMax = 4096;
static const int64_t kDwgReplayRecordsMax = 1 << 14;

struct DwgBlockReplay {
  DwgBlockReplay *next;
  // What the decoded records depend on besides the file's bytes.
  int64_t start;
  uint16_t flags;
  int16_t index;
  int32_t count;  // -1: not kept
  int32_t positions[kDwgReplayRecords];
  DwgEntity records[1];  // count of them (the allocation is sized to fit)
};

struct DwgBlockReplays {
  DwgBlockReplay *buckets[kDwgReplayBuckets];
  int32_t blocks;
  int64_t records;
};

static size_t DwgReplaySize(int32_t count) {
  return offsetof(DwgBlockReplay, records) + (size_t)(count > 1 ? count : 1) * sizeof(DwgEntity);
}

static void DwgDropBlockReplays(DwgFile *file) {
  DwgBlockReplays *all = file ? file->block_replays : nullptr;
  if (!all) return;
  for (DwgBlockReplay *&bucket : all->buckets)
    while (DwgBlockReplay *r = bucket) {
      bucket = r->next;
      free(r);
    }
  free(all);
  file->block_replays = nullptr;
}

static DwgBlockReplay *DwgFindReplay(const DwgFile *file, int32_t block, int64_t start, const DwgBlockRecord *record) {
  const DwgBlockReplays *all = file->block_replays;
  if (!all) return nullptr;
  for (DwgBlockReplay *r = all->buckets[block % kDwgReplayBuckets]; r; r = r->next)
    if (r->start == start && r->flags == record->flags && r->index == record->index) return r;
  return nullptr;
}

// A replay to fill while the block is read (count 0), or null when the
// reading keeps no more.
static DwgBlockReplay *DwgStartReplay(DwgFile *file, int64_t start, const DwgBlockRecord *record) {
  if (!file->block_replays) {
    file->block_replays = static_cast<DwgBlockReplays *>(calloc(1, sizeof(DwgBlockReplays)));
    if (!file->block_replays) return nullptr;
  }
  const DwgBlockReplays *all = file->block_replays;
  if (all->blocks >= kDwgReplayBlocksMax || all->records + kDwgReplayRecords > kDwgReplayRecordsMax) return nullptr;
  DwgBlockReplay *r = static_cast<DwgBlockReplay *>(malloc(DwgReplaySize(kDwgReplayRecords)));
  if (!r) return nullptr;
  r->next = nullptr;
  r->start = start;
  r->flags = record->flags;
  r->index = record->index;
  r->count = 0;
  return r;
}

// Files the replay under its block: trimmed to its records when `kept`,
// else as a block not to try again.
static void DwgKeepReplay(DwgFile *file, int32_t block, DwgBlockReplay *r, bool kept) {
  if (!kept) r->count = -1;
  DwgBlockReplay *trimmed = static_cast<DwgBlockReplay *>(realloc(r, DwgReplaySize(r->count)));
  if (trimmed) r = trimmed;
  DwgBlockReplays *all = file->block_replays;
  DwgBlockReplay *&bucket = all->buckets[block % kDwgReplayBuckets];
  r->next = bucket;
  bucket = r;
  all->blocks++;
  all->records += r->count > 0 ? r->count : 0;
}

void DwgFreeSegments(DwgFile *file);

void DwgFreeFile(DwgFile *file) {
  if (!file) return;
  while (DwgPopContext(file) == 0) {
  }
  while (DwgReadContext *spare = file->spare_contexts) {
    file->spare_contexts = spare->previous;
    DwgFreeEntity(spare->entity);
    free(spare);
  }
  DwgFreeTables(file);
  DwgFreeSegments(file);
  DwgDropBlockReplays(file);
  free(file->window_bytes);
  free(file);
}

int32_t DwgCloseFile(DwgReader *reader, int16_t handle) {
  if (!reader) return DWG_FAIL;
  DwgFile *file = DwgUnlinkFile(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  FILE *stream = file->header_stream ? file->header_stream : file->table_stream;
  if (stream) fclose(stream);
  DwgFreeFile(file);
  return DWG_OK;
}

void DwgCloseStream(DwgReader *reader, int16_t handle) {
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file || !file->header_stream) return;
  fclose(file->header_stream);
  DwgDropWindows(file);
  DwgDropBlockReplays(file);
  file->header_stream = file->table_stream = file->block_stream = file->entity_stream = nullptr;
}

// ----------------------------------------------------------- contexts

// Contexts popped are kept with their entity records for the next push, so
// that a block read per INSERT allocates nothing once the first has run.
int32_t DwgPushContext(DwgFile *file) {
  DwgReadContext *context = file->spare_contexts;
  DwgEntity *entity;
  if (context) {
    file->spare_contexts = context->previous;
    entity = context->entity;
    DwgZero(context, sizeof *context);
    DwgClearEntity(entity, 0);
  } else {
    context = static_cast<DwgReadContext *>(DwgCalloc(1, sizeof(DwgReadContext)));
    entity = static_cast<DwgEntity *>(DwgCalloc(1, sizeof(DwgEntity)));
    if (!context || !entity) {
      free(context);
      free(entity);
      return DwgError(file->reader, DWG_ERR_MEMORY);
    }
  }
  context->entity = entity;
  context->file = file;
  context->polyline_extrusion[2] = 1.0;
  context->previous = file->contexts;
  file->contexts = context;
  return DWG_OK;
}

int32_t DwgPopContext(DwgFile *file) {
  DwgReadContext *context = file ? file->contexts : nullptr;
  if (!context) return DWG_FAIL;
  file->contexts = context->previous;
  DwgFreeEntityData(context->entity);
  context->previous = file->spare_contexts;
  file->spare_contexts = context;
  return DWG_OK;
}

// -------------------------------------------------------------- reading

// The library's own flattener called directly when it is the callback (the
// usual one): a direct call is never mispredicted as to where it goes.
static inline int32_t DwgCallEntityCallback(DwgEntityCallback callback, DwgCallbackArgs *args) {
  return callback == DwgFlattenEntity ? DwgFlattenEntity(args) : callback(args);
}

int32_t DwgHeaderLoaded(DwgReader *reader, int16_t handle) {
  if (!reader) return DWG_FAIL;
  if (reader->last_error != 0) return DwgError(reader, reader->last_error);
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  return (file->loaded & DWG_HEADER_LOADED_BIT) ? DWG_LOADED : DWG_NOT_LOADED;
}

int32_t DwgReadHeaderAndTables(DwgReader *reader, int16_t handle) {
  int32_t rc = DwgHeaderLoaded(reader, handle);
  if (rc != DWG_LOADED) {
    if (rc != DWG_NOT_LOADED) return rc;
    rc = DwgReadHeader(reader, handle);
    if (rc != 0) return rc;
  }
  for (int32_t t = 0; t <= DWG_TABLE_VIEWPORT; t++) {
    rc = DwgTableLoaded(reader, handle, t);
    if (rc == DWG_LOADED) continue;
    if (rc != DWG_NOT_LOADED) return rc;
    rc = DwgReadTable(reader, handle, t);
    if (rc != 0) return rc;
  }
  return DWG_OK;
}

// Types whose records never carry an extrusion keep it all zero.
static bool DwgTypeHasExtrusion(int32_t type) {
  return !(type == DWG_SHAPE || type == DWG_ENDBLK || type == DWG_SEQEND || type == DWG_LINE3D ||
           type == DWG_3DFACE);
}

// The optional common fields after the 8-byte head; 0, or an error.
static int32_t DwgReadCommonFields(DwgFile *file, DwgReadContext *context, DwgRecordHeader *head) {
  DwgEntity *e = context->entity;
  if (head->flags & 0x40) head->extra_flags = DwgTakeByte(file);
  if (head->extra_flags & 0x02) {
    const int16_t n = DwgTakeShort(file);
    const uint8_t *bytes = n >= 0 ? DwgTake(file, n) : nullptr;
    if (!bytes) return DwgError(file->reader, DWG_ERR_READ);
    if (n > 0) {
      e->xdata = static_cast<uint8_t *>(DwgCalloc(1, (size_t)n));
      if (!e->xdata) return DwgError(file->reader, DWG_ERR_MEMORY);
      memcpy(e->xdata, bytes, (size_t)n);
      e->xdata_length = n;
    }
  }
  e->color = (head->flags & 0x01) ? DwgTakeByte(file) : 256;
  e->linetype = (head->flags & 0x02) ? (uint16_t)DwgTakeShort(file) : 0xFFFF;
  const bool flat_points = e->type == DWG_LINE || e->type == DWG_POINT || e->type == DWG_LINE3D ||
                           e->type == DWG_3DFACE;
  if ((head->flags & 0x04) && !flat_points) e->elevation = DwgTakeDouble(file);
  if (head->flags & 0x08) e->thickness = DwgTakeDouble(file);
  if ((head->flags & 0x20) && (file->version == 3 || context->block_depth == 0)) {
    const uint8_t n = DwgTakeByte(file);
    if (n > DWG_MAX_HANDLE_BYTES) return DwgError(file->reader, DWG_ERR_READ);
    const uint8_t *bytes = DwgTake(file, n);
    if (bytes) memcpy(e->handle + DWG_MAX_HANDLE_BYTES - n, bytes, n);
    e->handle_length = n;
  }
  if (file->version == 3 && (head->flags & 0x40) && (head->extra_flags & 0x04))
    e->space_flag = DwgTakeShort(file);
  if (file->cursor_fault) return DwgError(file->reader, DWG_ERR_READ);
  if (DwgTypeHasExtrusion(e->type)) e->extrusion[2] = 1.0;
  return DWG_OK;
}

int32_t DwgReadEntityRecord(DwgFile *file) {
  if (!file || !file->contexts) return DWG_FAIL;
  DwgReader *reader = file->reader;
  DwgReadContext *context = file->contexts;
  DwgEntity *e = context->entity;
  if (DwgEntityHoldsData(e)) DwgFreeEntityData(e);
  if (context->block_depth == 0 && context->position >= file->entities_end) {
    DwgClearEntity(e, 0);
    return DWG_END;
  }
  if (!context->stream) {
    DwgClearEntity(e, 0);
    return DwgError(reader, DWG_ERR_STREAM);
  }
  int32_t fault = 0;
  int64_t in_window = 0;
  const uint8_t *bytes = DwgViewAt(file, context->stream, context->position, reader->work_buffer,
                                   DWG_RECORD_HEAD_SIZE, &fault, &in_window);
  if (!bytes) {
    DwgClearEntity(e, 0);
    e->file_offset = context->position;
    return DwgError(reader, fault);
  }
  DwgClearEntity(e, bytes[0] & 0x7F);
  e->file_offset = context->position;
  DwgRecordHeader head = {};
  head.offset = context->position;
  head.length = DwgLe16(bytes + 2);
  head.flags = bytes[1];
  head.options = (uint16_t)DwgLe16(bytes + 6);
  e->erased = bytes[0] >> 7;
  e->layer = DwgLe16(bytes + 4);
  // The record must fit the buffer and end inside its section.
  if (head.length < DWG_RECORD_HEAD_SIZE || head.length > DWG_WORK_BUFFER_SIZE ||
      (int64_t)context->position + head.length > context->section_end)
    return DwgError(reader, DWG_ERR_READ);
  // The whole record, head included: where the head was when the window
  // holds it all, else read again from there.
  if (head.length > in_window) {
    bytes = DwgViewAt(file, context->stream, context->position, reader->work_buffer, (size_t)head.length,
                      &fault, &in_window);
    if (!bytes) return DwgError(reader, fault);
  }
  head.bytes_read = head.length;
  context->position += head.length;
  DwgSetCursor(file, bytes + DWG_RECORD_HEAD_SIZE, head.length - DWG_RECORD_HEAD_SIZE);
  const int32_t rc = DwgReadCommonFields(file, context, &head);
  if (rc != 0) return rc;
  return DwgParseEntityFields(context, &head);
}

int32_t DwgReadEntities(DwgReader *reader, int16_t handle) {
  if (!reader) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  if (!(file->loaded & DWG_HEADER_LOADED_BIT)) return DwgError(reader, DWG_ERR_NOT_READ);
  // The windows are loaded afresh for every reading of the drawing, and its
  // blocks decoded afresh.
  DwgDropWindows(file);
  DwgDropBlockReplays(file);
  if (!file->entity_stream || DwgSeek(file->entity_stream, file->entities_start) != 0)
    return DwgError(reader, DWG_ERR_STREAM);
  if (DwgPushContext(file) != 0)
    return reader->error_callback ? reader->error_callback(reader, reader->last_error) : DWG_FAIL;
  DwgReadContext *context = file->contexts;
  context->stream = file->entity_stream;
  context->position = file->entities_start;
  context->section_end = file->entities_end < file->file_size ? file->entities_end : file->file_size;
  int32_t result = 0;
  while (result == 0) {
    result = DwgReadEntityRecord(file);
    if (result != 0 && reader->last_error == DWG_ERR_CRC) {
      if (s_dwg_print_hook) s_dwg_print_hook("CRC error\n");
      result = 0;
    }
    if (reader->entity_callback && result == 0) {
      DwgCallbackArgs args = {file, context->entity, reader->last_error, reader->user_data};
      result = DwgCallEntityCallback(reader->entity_callback, &args);
    }
    if (DwgEntityHoldsData(context->entity)) DwgFreeEntityData(context->entity);
    reader->last_error = 0;
  }
  DwgPopContext(file);
  return result;
}

int32_t DwgReadBlockEntities(DwgReader *reader, int16_t handle, int32_t block_index,
                             int16_t inherit_layer) {
  if (!reader) return DWG_FAIL;
  DwgFile *file = DwgFileFromHandle(reader, handle);
  if (!file) return DwgError(reader, DWG_ERR_HANDLE);
  if (!(file->loaded & 0x2) || !file->records[DWG_TABLE_BLOCK])
    return DwgError(reader, DWG_ERR_NOT_READ);
  if (block_index < 0 || block_index >= file->tables[DWG_TABLE_BLOCK].count)
    return DwgError(reader, DWG_ERR_BLOCK_INDEX);
  if (!file->block_stream) return DwgError(reader, DWG_ERR_STREAM);
  DwgBlockRecord *record = static_cast<DwgBlockRecord *>(file->records[DWG_TABLE_BLOCK]) + block_index;
  if (record->flags & 0x80) return DWG_OK;
  const int64_t start = (int64_t)file->blocks_start + record->block_offset;
  if (start < 0 || start > file->file_size || start > INT32_MAX) return DwgError(reader, DWG_ERR_STREAM);
  if (DwgPushContext(file) != 0)
    return reader->error_callback ? reader->error_callback(reader, reader->last_error) : DWG_FAIL;
  DwgReadContext *context = file->contexts;
  context->stream = file->block_stream;
  context->position = (int32_t)start;
  // Positions are 32-bit: a block runs at most to the end of that range.
  context->section_end = file->file_size < INT32_MAX ? file->file_size : INT32_MAX;
  context->block_depth++;
  context->block_start = (int32_t)start;
  context->block_record = record;
  context->inherit_layer = (uint16_t)inherit_layer;
  int32_t result = 0;
  DwgBlockReplay *replay = DwgFindReplay(file, block_index, start, record);
  if (replay && replay->count > 0) {
    // The records as they were decoded, and where the reading stood after each.
    for (int32_t k = 0; k < replay->count && result == 0; k++) {
      DwgEntity *e = context->entity;
      // Past the room of its type a record is all zero, so only the head and
      // the larger of the two types' rooms need copying.
      const DwgEntity &kept = replay->records[k];
      const size_t held = DwgFieldsRoom(e->type), wanted = DwgFieldsRoom(kept.type);
      memcpy(static_cast<void *>(e), &kept, offsetof(DwgEntity, u) + (held > wanted ? held : wanted));
      context->position = replay->positions[k];
      if (reader->entity_callback) {
        DwgCallbackArgs args = {file, e, 0, reader->user_data};
        result = DwgCallEntityCallback(reader->entity_callback, &args);
      }
      if (DwgEntityHoldsData(e)) DwgFreeEntityData(e);
      if (e->type == DWG_ENDBLK) {
        context->block_depth--;
        break;
      }
    }
    DwgPopContext(file);
    return result;
  }
  DwgBlockReplay *filling = replay ? nullptr : DwgStartReplay(file, start, record);
  bool external = false;
  while (result == 0) {
    result = DwgReadEntityRecord(file);
    DwgEntity *e = context->entity;
    if (filling && filling->count >= 0) {
      if (result == 0 && filling->count < kDwgReplayRecords && !DwgEntityHoldsData(e)) {
        memcpy(static_cast<void *>(&filling->records[filling->count]), e, sizeof *e);
        filling->positions[filling->count++] = context->position;
      } else {
        filling->count = -1;
      }
    }
    if (result == 0 && external && e->type == DWG_TEXT) {
      DwgFreeEntityData(e);
      continue;
    }
    if (reader->entity_callback && result == 0) {
      DwgCallbackArgs args = {file, e, 0, reader->user_data};
      result = DwgCallEntityCallback(reader->entity_callback, &args);
    }
    const uint16_t type = e->type;
    if (type == DWG_BLOCK && (e->u.block.block_flags & 0x04)) external = true;
    if (DwgEntityHoldsData(e)) DwgFreeEntityData(e);
    if (type == DWG_ENDBLK) {
      context->block_depth--;
      break;
    }
  }
  // Kept when every record up to the ENDBLK was read and kept; external
  // blocks read another drawing and are never kept.
  if (filling) {
    const bool whole = filling->count > 0 && filling->records[filling->count - 1].type == DWG_ENDBLK;
    DwgKeepReplay(file, block_index, filling, whole && !external);
  }
  DwgPopContext(file);
  return result;
}
