/* ag_io.h: the kernel object stream and text output: the replaceable
 * print, read and write functions, item encodings (4- and 8-byte items
 * big-endian in files), the object frame (class name and zero byte, then
 * the class's fields), memory images, and the stream form of boxes. */
#ifndef AG_AG_IO_H
#define AG_AG_IO_H

#include <inttypes.h>
#include <stdint.h>

struct AG_OB;
struct AG_MMBOX;

/* print(text): outputs one piece of text, adding no newline. */
typedef int (*AG_PRINT_FN)(const char *text);
/* read(buffer, item size, item count, stream): the number of whole items
 * read.  write(...): the number of whole items written.  The stream is
 * opaque to the kernel (a FILE * opened in binary mode for the defaults). */
typedef int (*AG_READ_FN)(void *buffer, int size, int count, void *stream);
typedef int (*AG_WRITE_FN)(const void *buffer, int size, int count,
                           void *stream);

/* Outside input bounds: the deepest nesting of objects ag_ob_read follows
 * and the largest dimension a stream item may give (boxes, points). */
#define AG_STREAM_MAX_DEPTH 32
#define AG_STREAM_MAX_DIM 16

/* The most a reader allocates for a count that has no bytes of its own in
 * the stream: this many times the bytes the whole stream holds. */
#define AG_STREAM_MAX_GROWTH 16

/* Checks for readers before they allocate from a count they have read.
 * The stream's size is known for memory images and for the default FILE *
 * functions over a regular or in-memory file; over a pipe or through a read
 * function of the caller's it is not, and both checks then pass.
 * ag_stream_holds: 0 when the rest of the stream holds count items of
 * item_bytes bytes each; -1 when it holds fewer, or count or item_bytes is
 * negative.
 * ag_stream_allows: 0 when bytes is at most AG_STREAM_MAX_GROWTH times the
 * size of the whole stream; -1 when it is more, or negative. */
int ag_stream_holds(void *stream, int64_t count, int64_t item_bytes);
int ag_stream_allows(void *stream, int64_t bytes);

/* Install a function and return the one installed before; a null argument
 * changes nothing. */
AG_PRINT_FN ag_set_print_fn(AG_PRINT_FN fn);
AG_READ_FN ag_set_read_fn(AG_READ_FN fn);
AG_WRITE_FN ag_set_write_fn(AG_WRITE_FN fn);

/* Text of an address for the "%X" fields of kernel prints: the full
 * pointer value in upper-case hexadecimal. */
#define AG_ADDR_FMT "%" PRIXPTR
inline uintptr_t ag_addr(const void *p) { return (uintptr_t)p; }

/* Formats the text (printf rules, no length limit) and passes it to the
 * print function: the print function's result, or -1 when the text cannot
 * be formatted or its buffer allocated. */
int ag_print_fmt(const char *format, ...)
    __attribute__((format(printf, 1, 2)));

/* Items through the write and read functions: 0 when the whole item or
 * array went through, -1 otherwise (a short transfer, a null stream or
 * array, a negative count).  Reads leave the destination's value
 * unspecified on failure. */
int ag_write_int(int value, void *stream);
int ag_write_dbl(double value, void *stream);
int ag_write_dbls(const double *values, int count, void *stream);
int ag_read_int(int *value, void *stream);
int ag_read_dbl(double *value, void *stream);
int ag_read_dbls(double *values, int count, void *stream);

/* Prints "CLASS: %s  (%X)\n" with the class name and the address; level 0
 * stops there with 0, any other level returns the class's print(ob,
 * level); -1 for a null object or an unregistered class. */
int ag_ob_print(AG_OB *ob, int level);

/* Writes the class name and its zero byte, then the class's fields
 * (write slot): the slot's result; -1 for a null object or stream, an
 * unregistered class, a name of 99 or more characters, or a short write. */
int ag_ob_write(AG_OB *ob, void *stream);

/* Reads one object: its class name (at most 98 characters and a zero
 * byte), an empty object of that class (ag_ob_new), then the class's
 * fields (read slot).  Null for a null stream, a short read, a name
 * without a zero within 99 bytes, an unregistered name, nesting deeper
 * than AG_STREAM_MAX_DEPTH, a failed allocation, or a failing read slot
 * (the half-read object is deleted). */
AG_OB *ag_ob_read(void *stream);

/* A memory image of one object: items in the host's byte order. */
struct AG_MEM_BUF {
  int64_t count;              /* number of bytes */
  const unsigned char *bytes; /* the image */
};

/* Reads one object from a memory image with ag_ob_read through the memory
 * read function, then restores the previous read function.  Null when buf
 * is null, the count is not positive or the bytes are null, or when the
 * object cannot be read. */
AG_OB *ag_ob_read_mem(const AG_MEM_BUF *buf);

/* Writes the box item: an int n (the dimension, or 0 for a null box, a
 * missing corner array or a negative dimension), then n minima and n
 * maxima.  0; -1 for a null stream or a short write. */
int ag_box_write(const AG_MMBOX *box, int dim, void *stream);

/* Reads a box item into a new box (ag_bld_mmbox).  Null for a null stream,
 * a short read, a dimension of 0 or below or above AG_STREAM_MAX_DIM, or
 * a failed allocation. */
AG_MMBOX *ag_box_read(void *stream);

/* Reads the box item of an object of dimension dim: 0 with *box null for
 * the item of no box (n = 0), 0 with a new box for n = dim; -1 for a short
 * read, any other n, or a failed allocation (*box then null). */
int ag_box_read_dim(void *stream, int dim, AG_MMBOX **box);

/* The stream functions ag_init chooses between.  The swapping pair reads
 * or writes 4- and 8-byte items one at a time with their bytes reversed
 * and passes other item sizes to the plain block transfer; the plain pair
 * is fread/fwrite.  Each returns the number of whole items transferred
 * (0 for a null buffer or stream, size 0 or count 0). */
int ag_stream_read_swap(void *buffer, int size, int count, void *stream);
int ag_stream_write_swap(const void *buffer, int size, int count,
                         void *stream);
int ag_stream_read_plain(void *buffer, int size, int count, void *stream);
int ag_stream_write_plain(const void *buffer, int size, int count,
                          void *stream);

/* The memory read function used by ag_ob_read_mem: copies size * count
 * bytes from the current position of the image being read and advances;
 * 0 when no image is being read or fewer bytes remain than asked for,
 * else count.  The stream argument is ignored. */
int ag_mem_read(void *buffer, int size, int count, void *stream);

#endif
