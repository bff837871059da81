/* ag_o_io.cpp: the kernel object stream: the replaceable print, read and
 * write functions and their defaults (big-endian items on any host), item
 * helpers for the class modules, the object frame, memory images and the
 * box item.  Readers treat every byte as outside input: names, nesting
 * depth, sizes and dimensions are bounded before anything is allocated. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "ag/ag.h"

// Moves kernel objects to and from a stream, and text to a print function, through three
// replaceable function pointers shared by the whole process. An object is written as its class
// name with a closing zero, followed by whatever its class's write slot puts out; reading looks
// the name up, creates an empty object and lets the class's read slot fill it. Numbers and names
// pass through write_items and read_items, which fail while no function is set, whereas printing
// without one succeeds silently. Reading from memory swaps in its own read function and cursor for
// the length of one call.
static AG_PRINT_FN s_print;
static AG_READ_FN s_read;
static AG_WRITE_FN s_write;

AG_PRINT_FN ag_set_print_fn(AG_PRINT_FN fn) {
  // A null argument changes nothing, so it can be used to ask for the current function. It also
  // means null cannot be set again this way.
  AG_PRINT_FN previous = s_print;
  if (fn) s_print = fn;
  return previous;
}

AG_READ_FN ag_set_read_fn(AG_READ_FN fn) {
  AG_READ_FN previous = s_read;
  if (fn) s_read = fn;
  return previous;
}

AG_WRITE_FN ag_set_write_fn(AG_WRITE_FN fn) {
  AG_WRITE_FN previous = s_write;
  if (fn) s_write = fn;
  return previous;
}

/* ------------------------------------------------------------------------
 * Text
 * ------------------------------------------------------------------------ */

/* Texts up to this length are formatted on the stack. */
#define AG_PRINT_STACK 512

int ag_print_fmt(const char *format, ...) {
  if (!format) return -1;
  char stack[AG_PRINT_STACK];
  va_list args;
  va_start(args, format);
  const int length = vsnprintf(stack, sizeof stack, format, args);
  va_end(args);
  if (length < 0) return -1;
  // vsnprintf returns the length without the closing zero, so 511 characters still fit the 512
  // bytes and 512 do not.
  if ((size_t)length < sizeof stack) return s_print ? s_print(stack) : 0;
  char *text = (char *)ag_mem_alloc((size_t)length + 1);
  if (!text) return -1;
  // The first pass used up the argument list, so it has to be started again for the second.
  va_start(args, format);
  vsnprintf(text, (size_t)length + 1, format, args);
  va_end(args);
  const int result = s_print ? s_print(text) : 0;
  ag_mem_free(&text);
  return result;
}

/* ------------------------------------------------------------------------
 * Items
 * ------------------------------------------------------------------------ */

static int write_items(const void *items, int size, int count, void *stream) {
  // The arguments are tested before the zero count, so a null array fails even when there is
  // nothing to write.
  if (!stream || !items || count < 0 || !s_write) return -1;
  if (count == 0) return 0;
  return s_write(items, size, count, stream) == count ? 0 : -1;
}

static int read_items(void *items, int size, int count, void *stream) {
  if (!stream || !items || count < 0 || !s_read) return -1;
  if (count == 0) return 0;
  // A short read is a failure, but the items that did arrive have been consumed and may already be
  // in the array.
  return s_read(items, size, count, stream) == count ? 0 : -1;
}

int ag_write_int(int value, void *stream) {
  // A fixed 32-bit item keeps the size in the stream at 4 bytes whatever the host's int is.
  const int32_t item = (int32_t)value;
  return write_items(&item, 4, 1, stream);
}

int ag_write_dbl(double value, void *stream) {
  return write_items(&value, 8, 1, stream);
}

int ag_write_dbls(const double *values, int count, void *stream) {
  return write_items(values, 8, count, stream);
}

int ag_read_int(int *value, void *stream) {
  int32_t item = 0;
  // The caller's value is left alone when the read fails.
  if (!value || read_items(&item, 4, 1, stream) != 0) return -1;
  *value = (int)item;
  return 0;
}

int ag_read_dbl(double *value, void *stream) {
  return read_items(value, 8, 1, stream);
}

int ag_read_dbls(double *values, int count, void *stream) {
  return read_items(values, 8, count, stream);
}

/* ------------------------------------------------------------------------
 * Default stream functions
 * ------------------------------------------------------------------------ */

int ag_stream_read_plain(void *buffer, int size, int count, void *stream) {
  if (!buffer || !stream || size <= 0 || count <= 0) return 0;
  // Size and count are passed in this order so that the result counts whole items, which
  // read_items compares with the count it asked for.
  return (int)fread(buffer, (size_t)size, (size_t)count, (FILE *)stream);
}

int ag_stream_write_plain(const void *buffer, int size, int count,
                          void *stream) {
  if (!buffer || !stream || size <= 0 || count <= 0) return 0;
  return (int)fwrite(buffer, (size_t)size, (size_t)count, (FILE *)stream);
}

static void reverse_bytes(unsigned char *item, int size) {
  // With 4 bytes, 0 changes with 3 and 1 with 2; then i = 2 and j = 1 end the loop.
  for (int i = 0, j = size - 1; i < j; i++, j--) {
    const unsigned char c = item[i];
    item[i] = item[j];
    item[j] = c;
  }
}

int ag_stream_read_swap(void *buffer, int size, int count, void *stream) {
  if (!buffer || !stream || size <= 0 || count <= 0) return 0;
  // Other sizes keep their byte order; class names, for example, travel as single bytes.
  if (size != 4 && size != 8)
    return ag_stream_read_plain(buffer, size, count, stream);
  unsigned char *item = (unsigned char *)buffer;
  for (int i = 0; i < count; i++, item += size) {
    if (fread(item, (size_t)size, 1, (FILE *)stream) != 1) return i;
    reverse_bytes(item, size);
  }
  return count;
}

int ag_stream_write_swap(const void *buffer, int size, int count,
                         void *stream) {
  if (!buffer || !stream || size <= 0 || count <= 0) return 0;
  if (size != 4 && size != 8)
    return ag_stream_write_plain(buffer, size, count, stream);
  const unsigned char *item = (const unsigned char *)buffer;
  for (int i = 0; i < count; i++, item += size) {
    // The caller's data is const, so a copy is reversed. Eight bytes are enough because size is 4
    // or 8 here.
    unsigned char reversed[8];
    memcpy(reversed, item, (size_t)size);
    reverse_bytes(reversed, size);
    if (fwrite(reversed, (size_t)size, 1, (FILE *)stream) != 1) return i;
  }
  return count;
}

/* ------------------------------------------------------------------------
 * Memory images
 * ------------------------------------------------------------------------ */

static const unsigned char *s_mem_at;
static int64_t s_mem_left;
static int64_t s_mem_size;

// Reads from the cursor set by ag_ob_read_mem, not from the stream argument.
int ag_mem_read(void *buffer, int size, int count, void *stream) {
  (void)stream;
  if (!buffer || !s_mem_at || s_mem_left <= 0 || size <= 0 || count <= 0)
    return 0;
  // Both factors are positive ints, so the product fits in 64 bits.
  const int64_t bytes = (int64_t)size * (int64_t)count;
  // All or nothing: a request for more than is left returns 0 and does not move the cursor.
  if (bytes > s_mem_left) return 0;
  memcpy(buffer, s_mem_at, (size_t)bytes);
  s_mem_at += bytes;
  s_mem_left -= bytes;
  return count;
}

AG_OB *ag_ob_read_mem(const AG_MEM_BUF *buf) {
  if (!buf || buf->count <= 0 || !buf->bytes) return nullptr;
  // The cursor of an outer image is kept and put back, so one image can be read in the middle of
  // another.
  const unsigned char *saved_at = s_mem_at;
  const int64_t saved_left = s_mem_left, saved_size = s_mem_size;
  s_mem_at = buf->bytes;
  s_mem_left = s_mem_size = buf->count;
  AG_READ_FN previous = ag_set_read_fn(ag_mem_read);
  // The image serves as the stream argument merely because ag_ob_read and the item helpers refuse
  // a null stream.
  AG_OB *ob = ag_ob_read((void *)buf);
  // Assigned directly because ag_set_read_fn ignores null, and previous is null when no read
  // function had been set.
  s_read = previous;
  s_mem_at = saved_at;
  s_mem_left = saved_left;
  s_mem_size = saved_size;
  return ob;
}

/* ------------------------------------------------------------------------
 * Room in the stream
 * ------------------------------------------------------------------------ */

/* The size of a FILE * stream and the bytes left in it: 0, or -1 when it
 * cannot tell (a pipe).  A stream over memory has no descriptor; a seek
 * finds its end and the position is restored. */
static int file_room(FILE *f, int64_t *size, int64_t *left) {
  const long at = ftell(f);
  if (at < 0) return -1;
  int64_t end = 0;
  const int fd = fileno(f);
  if (fd >= 0) {
    struct stat st;
    // The recorded size tells how many bytes can be read for a regular file, not for a pipe or
    // device.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    end = (int64_t)st.st_size;
  } else {
    if (fseek(f, 0, SEEK_END) != 0) return -1;
    const long last = ftell(f);
    // The position is restored before last is tested, so a failed ftell does not leave the stream
    // at its end.
    if (fseek(f, at, SEEK_SET) != 0 || last < 0) return -1;
    end = (int64_t)last;
  }
  *size = end;
  *left = end > at ? end - at : 0;
  return 0;
}

/* The room of the stream being read: 0, or -1 when it is not known. */
static int stream_room(void *stream, int64_t *size, int64_t *left) {
  if (!stream) return -1;
  if (s_read == ag_mem_read) {
    if (!s_mem_at) return -1;
    *size = s_mem_size;
    *left = s_mem_left;
    return 0;
  }
  // With any other read function the stream may not be a FILE at all, so it must not be cast to
  // one.
  if (s_read != ag_stream_read_plain && s_read != ag_stream_read_swap) return -1;
  return file_room((FILE *)stream, size, left);
}

// Returns 0 when the items fit or the room is unknown, so 0 is no proof that the data is there.
int ag_stream_holds(void *stream, int64_t count, int64_t item_bytes) {
  if (count < 0 || item_bytes < 0) return -1;
  int64_t size = 0, left = 0;
  if (stream_room(stream, &size, &left) != 0) return 0;
  // Dividing avoids an overflow of count times item_bytes: with 100 bytes left and items of 8, 12
  // pass and 13 do not.
  return item_bytes > 0 && count > left / item_bytes ? -1 : 0;
}

int ag_stream_allows(void *stream, int64_t bytes) {
  if (bytes < 0) return -1;
  int64_t size = 0, left = 0;
  if (stream_room(stream, &size, &left) != 0) return 0;
  // Measured against the whole stream, not the rest of it. The division rounds down, so with size
  // 10 the first refused value is 11 times AG_STREAM_MAX_GROWTH.
  return bytes / AG_STREAM_MAX_GROWTH > size ? -1 : 0;
}

/* ------------------------------------------------------------------------
 * Objects
 * ------------------------------------------------------------------------ */

int ag_ob_print(AG_OB *ob, int level) {
  if (!ob) return -1;
  const AG_CLASS_RECORD *rec = ag_class(ob->rec);
  if (!rec) return -1;
  ag_print_fmt("CLASS: %s  (" AG_ADDR_FMT ")\n", rec->name ? rec->name : "",
               ag_addr(ob));
  // Level 0 ends after the class line, which is how a container lists its members without their
  // contents.
  if (level == 0) return 0;
  return rec->ob.print ? rec->ob.print(ob, level) : -1;
}

int ag_ob_write(AG_OB *ob, void *stream) {
  if (!ob || !stream) return -1;
  const AG_CLASS_RECORD *rec = ag_class(ob->rec);
  if (!rec || !rec->name || !rec->ob.write) return -1;
  const size_t length = strlen(rec->name);
  // ag_ob_read has the same limit, so a longer name could be written but not read back.
  if (length > AG_CLASS_NAME_MAX) return -1;
  // The closing zero is written too; the reader finds the end of the name by it.
  if (write_items(rec->name, 1, (int)length + 1, stream) != 0) return -1;
  return rec->ob.write(ob, stream);
}

static int s_read_depth;

AG_OB *ag_ob_read(void *stream) {
  if (!stream || s_read_depth >= AG_STREAM_MAX_DEPTH) return nullptr;
  char name[AG_CLASS_NAME_MAX + 2];
  int length = 0;
  for (;;) {
    if (length > AG_CLASS_NAME_MAX) return nullptr;  // 99 bytes, no zero
    // The name has no length in front, so it is read byte by byte; a larger read could swallow the
    // start of the object's data.
    if (read_items(&name[length], 1, 1, stream) != 0) return nullptr;
    if (name[length] == '\0') break;
    length++;
  }
  const int id = ag_class_id(name);
  if (id == 0) return nullptr;
  const AG_CLASS_RECORD *rec = ag_class(id);
  if (!rec->ob.read) return nullptr;
  AG_OB *ob = ag_ob_new(id);
  if (!ob) return nullptr;
  // Class readers call back here for their members, as lists_read does, so this counts nesting. It
  // is raised just around the slot call, which leaves it balanced on the early returns.
  s_read_depth++;
  const int result = rec->ob.read(stream, ob);
  s_read_depth--;
  // A reader that fails must leave the object fit to be deleted. The null result relies on
  // ag_ob_delete clearing the pointer.
  if (result != 0) ag_ob_delete(&ob);
  return ob;
}

/* ------------------------------------------------------------------------
 * Boxes
 * ------------------------------------------------------------------------ */

int ag_box_write(const AG_MMBOX *box, int dim, void *stream) {
  if (!stream) return -1;
  // A missing box becomes a single 0, which ag_box_read_dim accepts as no box. Otherwise the
  // dimension, all minima and then all maxima follow.
  const int n = box && box->min && box->max && dim > 0 ? dim : 0;
  if (ag_write_int(n, stream) != 0) return -1;
  if (n == 0) return 0;
  if (ag_write_dbls(box->min, n, stream) != 0) return -1;
  return ag_write_dbls(box->max, n, stream);
}

/* Reads the corners of a box of dimension n (1 to AG_STREAM_MAX_DIM). */
static AG_MMBOX *read_corners(void *stream, int n) {
  AG_MMBOX *box = ag_bld_mmbox(n);
  if (!box) return nullptr;
  // A box with half its corners read is released, and the cleared pointer tells the caller of the
  // failure.
  if (ag_read_dbls(box->min, n, stream) != 0 ||
      ag_read_dbls(box->max, n, stream) != 0)
    ag_db_mmbox(&box, n);
  return box;
}

AG_MMBOX *ag_box_read(void *stream) {
  int n = 0;
  if (!stream || ag_read_int(&n, stream) != 0) return nullptr;
  // A stored 0 also gives null here, so the caller cannot tell a missing box from a failed read;
  // ag_box_read_dim can.
  if (n <= 0 || n > AG_STREAM_MAX_DIM) return nullptr;
  return read_corners(stream, n);
}

// The old pointer is overwritten without being released, so the caller must free any box it holds
// beforehand.
int ag_box_read_dim(void *stream, int dim, AG_MMBOX **box) {
  if (!box) return -1;
  *box = nullptr;
  int n = 0;
  if (!stream || ag_read_int(&n, stream) != 0) return -1;
  if (n == 0) return 0;
  // The class will use the box with its own dimension, so a box of another size is refused even
  // when it is well formed.
  if (n != dim || n < 1 || n > AG_STREAM_MAX_DIM) return -1;
  *box = read_corners(stream, n);
  return *box ? 0 : -1;
}
