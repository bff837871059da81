/* AF_AGIO.cpp: kernel objects as typed chunks of the model file.  Each
 * object is an object chunk holding the application's attribute chunks
 * (written and read by its hooks) and one body chunk: the record's fixed
 * fields, little-endian, then its parts as nested object chunks, then a
 * CRC-16 over the fixed fields only.  The model file is outside input:
 * every count is bounded by the bytes its chunk has left before anything
 * is allocated, and a failed read frees everything it built. */
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "AF_AG_internal.h"

#define AF_AGIO_CHECK(...) AF_AG_CHECK_AS(AF_AGIO_SOURCE, __VA_ARGS__)
#define AF_AGIO_CHECK_FAILS(...) AF_AG_CHECK_FAILS_AS(AF_AGIO_SOURCE, __VA_ARGS__)

/* The user data with which every nested part is read. */
static void *const kPartUserData = reinterpret_cast<void *>(1);

/* Rings of boundaries, edges and faces are walked at most this far (the
 * readers refuse longer ones, which no writer stores); the check of one
 * face loop's ring before writing at most kEdgeRingMax. */
static const int kRingMax = 10000;
static const int kEdgeRingMax = 1 << 24;
/* Twin lists up to this length live in a local buffer. */
static const int kTwinBuffer = 64;
/* The smallest object chunk: its 8 header bytes and a body of 10. */
static const long kMinPartBytes = 18;

/* ------------------------------------------------------------------------
 * Module state: the hooks, the current file, the twin marks
 * ------------------------------------------------------------------------ */
static AF_AG_WRITE_HOOK s_write_hook;
static AF_AG_READ_HOOK s_read_hook;
static AF_AG_READ_DONE_HOOK s_done_hook;
static FILE *s_file;
/* The end offset of s_end_file (-1 when it cannot be had), found once per
 * top-level read, so that the count checks do not seek. */
static FILE *s_end_file;
static long s_file_end = -1;

/* Finds the end of file, keeping its position. */
static void note_file_end(FILE *file) {
  const long here = AF_Tell(file);
  s_end_file = file;
  s_file_end = here >= 0 && AF_Seek(file, 0, SEEK_END) == 0 ? AF_Tell(file) : -1;
  if (here >= 0 && AF_Seek(file, here, SEEK_SET) != 0) s_file_end = -1;
}
static AG_TEDGE s_same_face_mark, s_other_face_mark;
static bool s_marks_ready;

void AF_SetAG_IOHooks(AF_AG_WRITE_HOOK write_hook, AF_AG_READ_HOOK read_hook,
                      AF_AG_READ_DONE_HOOK done_hook) {
  s_write_hook = write_hook;
  s_read_hook = read_hook;
  s_done_hook = done_hook;
}

uint32_t AF_AG_TypeCode(int class_id) {
  switch (class_id) {
    case AG_ID_SHELL: return AF_AG_SHELL_CHUNK;
    case AG_ID_FACE: return AF_AG_FACE_CHUNK;
    case AG_ID_BOUNDARY: return AF_AG_BOUNDARY_CHUNK;
    case AG_ID_TEDGE: return AF_AG_TEDGE_CHUNK;
    case AG_ID_SURFACE: return AF_AG_SURFACE_CHUNK;
    case AG_ID_CURVE: return AF_AG_CURVE_CHUNK;
    case AG_ID_SPLINE: return AF_AG_SPLINE_CHUNK;
    default: return 0;
  }
}

static void prepare_marks() {
  if (s_marks_ready) return;
  s_same_face_mark.revedge = 101;
  s_other_face_mark.revedge = 102;
  s_marks_ready = true;
}

int AF_AG_TwinMark(const AG_TEDGE *tedge) {
  if (!tedge || !tedge->twin) return 0;
  if (tedge->twin == &s_same_face_mark) return AF_AG_TWIN_SAME_FACE;
  if (tedge->twin == &s_other_face_mark) return AF_AG_TWIN_OTHER_FACE;
  return 0;
}

/* ------------------------------------------------------------------------
 * Fixed fields, little-endian, through the body header's running CRC
 * ------------------------------------------------------------------------ */
static int put_bytes(uint64_t v, int n, gooheader *h) {
  unsigned char b[8];
  for (int i = 0; i < n; i++) b[i] = (unsigned char)(v >> (8 * i));
  return AF_Write((size_t)n, b, h);
}
static int put_i8(int v, gooheader *h) { return put_bytes((uint64_t)(uint8_t)v, 1, h); }
static int put_i16(int v, gooheader *h) { return put_bytes((uint64_t)(uint16_t)v, 2, h); }
static int put_i32(int v, gooheader *h) { return put_bytes((uint64_t)(uint32_t)v, 4, h); }
static int put_f64(double x, gooheader *h) {
  uint64_t v;
  memcpy(&v, &x, sizeof v);
  return put_bytes(v, 8, h);
}
/* Doubles gathered little-endian and written a batch at a time: one
 * write (and one pass of the CRC) for up to kCap values instead of one
 * each. */
struct F64Out {
  static const int kCap = 64;
  unsigned char b[kCap * 8];
  int n = 0;
  gooheader *h;
  explicit F64Out(gooheader *hh) : h(hh) {}
  int put(double x) {
    uint64_t v;
    memcpy(&v, &x, sizeof v);
    unsigned char *p = b + 8 * n;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(p, &v, 8);
#else
    for (int i = 0; i < 8; i++) p[i] = (unsigned char)(v >> (8 * i));
#endif
    return ++n == kCap ? flush() : 0;
  }
  int flush() {
    const int rc = n ? AF_Write((size_t)n * 8, b, h) : 0;
    n = 0;
    return rc;
  }
};
static int get_bytes(uint64_t *v, int n, gooheader *h) {
  unsigned char b[8];
  const int rc = AF_Read((size_t)n, b, h);
  if (rc) return rc;
  *v = 0;
  for (int i = 0; i < n; i++) *v |= (uint64_t)b[i] << (8 * i);
  return 0;
}
/* An integer field of the type F (its width and signedness). */
template <typename F>
static int get_int(int *x, gooheader *h) {
  uint64_t v;
  const int rc = get_bytes(&v, (int)sizeof(F), h);
  if (!rc) *x = (int)(F)v;
  return rc;
}
static int get_i8(int *x, gooheader *h) { return get_int<int8_t>(x, h); }
static int get_u8(int *x, gooheader *h) { return get_int<uint8_t>(x, h); }
static int get_i16(int *x, gooheader *h) { return get_int<int16_t>(x, h); }
static int get_u16(int *x, gooheader *h) { return get_int<uint16_t>(x, h); }
static int get_i32(int *x, gooheader *h) { return get_int<int32_t>(x, h); }
static int get_f64(double *x, gooheader *h) {
  uint64_t v;
  const int rc = get_bytes(&v, 8, h);
  if (!rc) memcpy(x, &v, sizeof v);
  return rc;
}
/* The reading side of F64Out: a known count of doubles read a batch at a
 * time (never past the count). */
struct F64In {
  static const long kCap = 64;
  unsigned char b[kCap * 8];
  long have = 0, at = 0, left;
  gooheader *h;
  F64In(gooheader *hh, long count) : left(count), h(hh) {}
  int get(double *x) {
    if (at == have) {
      const long n = left < kCap ? left : kCap;
      if (n <= 0) return AF_UNABLE_TO_READ;
      const int rc = AF_Read((size_t)n * 8, b, h);
      if (rc) return rc;
      have = n, at = 0, left -= n;
    }
    const unsigned char *p = b + 8 * at++;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    memcpy(x, p, 8);
#else
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v |= (uint64_t)p[i] << (8 * i);
    memcpy(x, &v, sizeof v);
#endif
    return 0;
  }
};
static int get_f64s(double *x, int n, gooheader *h) {
  F64In in(h, n);
  int rc = 0;
  for (int i = 0; i < n && !rc; i++) rc = in.get(&x[i]);
  return rc;
}

/* A box as dim minima then dim maxima; an object without a box writes an
 * empty one (minima 1, maxima -1). */
static int put_box(AG_MMBOX *box, int dim, gooheader *h) {
  F64Out out(h);
  int rc = 0;
  for (int c = 0; c < dim && !rc; c++) rc = out.put(box ? box->min[c] : 1.0);
  for (int c = 0; c < dim && !rc; c++) rc = out.put(box ? box->max[c] : -1.0);
  return rc ? rc : out.flush();
}
static int get_box(AG_MMBOX *box, int dim, gooheader *h) {
  int rc = get_f64s(box->min, dim, h);
  if (!rc) rc = get_f64s(box->max, dim, h);
  return rc;
}

/* The bytes the body under h may still use: its chunk's end (kept in
 * length_position + length) less the current position; 0 when the stream
 * cannot tell. */
static long bytes_left(const gooheader *h) {
  const long here = AF_Tell(h->file);
  if (here < 0) return 0;
  long left = h->length_position + (long)h->length - here;
  // A length word can claim more than the file holds: bound by the file's
  // end as well, so no count of a truncated file sizes an allocation.
  if (h->file != s_end_file) note_file_end(h->file);
  if (s_file_end >= here && s_file_end - here < left) left = s_file_end - here;
  return left > 0 ? left : 0;
}

/* True when n items of size bytes, plus the trailing CRC, fit in what the
 * body has left. */
static bool fits(long long n, long long size, const gooheader *h) {
  return n >= 0 && size >= 0 && n * size + 2 <= (long long)bytes_left(h);
}

/* ------------------------------------------------------------------------
 * Writing
 * ------------------------------------------------------------------------ */

/* Begins a body chunk in the current file with its CRC running. */
static int begin_body(uint32_t typecode, gooheader *h) {
  int rc = AF_BeginWriteChunk(typecode, 0, h, s_file);
  if (!rc) rc = AF_BeginChunkCRC(h);
  return rc;
}
/* Appends the CRC of the fixed fields and closes the body chunk. */
static int end_body(gooheader *h) {
  int rc = AF_WriteChunkCRC(h);
  if (!rc) rc = AF_EndWriteChunk(h);
  return rc;
}

/* The widest values the readers take back.  A file we write must open
 * again, so the whole tree is measured against them before any byte is
 * written: a part too wide for its reader refuses the object at once. */
static bool storable_spline(const AG_SPLINE *bs) {
  return bs->dim >= 1 && bs->dim <= AF_AGIO_MAX_DIM && bs->m >= 1 &&
         bs->m <= AF_AGIO_MAX_DEGREE && bs->n >= 1 && bs->m + bs->n <= 32767;
}
static bool storable_surface(const AG_SURFACE *s) {
  return s->dim == 3 && s->mu >= 1 && s->mu <= AF_AGIO_MAX_DEGREE && s->mv >= 1 &&
         s->mv <= AF_AGIO_MAX_DEGREE && s->nu >= 1 && s->nu <= 32767 && s->nv >= 1 &&
         s->nv <= 32767 && s->ratu >= -1 && s->ratu <= 1 && s->ratv >= -1 && s->ratv <= 1 &&
         s->formu >= 0 && s->formu <= 2 && s->formv >= 0 && s->formv <= 2 && s->poleu >= 0 &&
         s->poleu <= 3 && s->polev >= 0 && s->polev <= 3;
}
/* Every member of the ring from head (at most limit of them) passes. */
template <typename T, typename F>
static bool storable_ring(T *head, int limit, F ok) {
  T *x = head;
  for (int i = 0; x && i < limit; i++) {
    if (!ok(x)) return false;
    x = x->next;
    if (x == head) break;
  }
  return true;
}
static bool storable(AG_OB *ob) {
  if (!ob) return true;  // the body writers report what is missing
  switch (ag_type(ob)) {
    case AG_ID_SPLINE: return storable_spline(static_cast<AG_SPLINE *>(ob));
    case AG_ID_CURVE: {
      const AG_CURVE *crv = static_cast<AG_CURVE *>(ob);
      if (crv->dim < 1 || crv->dim > AF_AGIO_MAX_DIM || crv->form < -1 || crv->form > 2 ||
          crv->nbs < 1 || crv->nbs > 32767)
        return false;
      return storable_ring(crv->bs0, crv->nbs, [](AG_SPLINE *bs) { return storable_spline(bs); });
    }
    case AG_ID_SURFACE: return storable_surface(static_cast<AG_SURFACE *>(ob));
    case AG_ID_TEDGE: {
      AG_TEDGE *te = static_cast<AG_TEDGE *>(ob);
      return storable(te->pedge) && storable(te->edge);
    }
    case AG_ID_BOUNDARY:
      return storable_ring(static_cast<AG_BOUNDARY *>(ob)->te0, kEdgeRingMax,
                           [](AG_TEDGE *te) { return storable(te); });
    case AG_ID_FACE: {
      AG_FACE *face = static_cast<AG_FACE *>(ob);
      return storable(face->srf) &&
             storable_ring(face->ob, kRingMax, [](AG_BOUNDARY *b) { return storable(b); });
    }
    case AG_ID_SHELL:
      return storable_ring(static_cast<AG_SHELL *>(ob)->f, kRingMax,
                           [](AG_FACE *f) { return storable(f); });
    default: return true;
  }
}

int AF_WriteAG_Object(AG_OB *object, FILE *fileptr) {
  AF_AGIO_CHECK(!(!object || !fileptr));
  s_file = fileptr;
  const uint32_t typecode = AF_AG_TypeCode(ag_type(object));
  if (!typecode) return AF_ILLEGAL_INPUT;
  AF_AGIO_CHECK(storable(object));
  gooheader h;
  int rc = AF_BeginWriteChunk(typecode, 0, &h, s_file);
  if (rc) return rc;
  if (s_write_hook && (rc = s_write_hook(object, typecode, s_file)) != 0) return rc;
  switch (typecode) {
    case AF_AG_SHELL_CHUNK: rc = AF_WriteAG_SHELL(static_cast<AG_SHELL *>(object)); break;
    case AF_AG_FACE_CHUNK: rc = AF_WriteAG_FACE(static_cast<AG_FACE *>(object)); break;
    case AF_AG_BOUNDARY_CHUNK: rc = AF_WriteAG_BOUNDARY(static_cast<AG_BOUNDARY *>(object)); break;
    case AF_AG_TEDGE_CHUNK: rc = AF_WriteAG_TEDGE(static_cast<AG_TEDGE *>(object)); break;
    case AF_AG_SURFACE_CHUNK: rc = AF_WriteAG_SURFACE(static_cast<AG_SURFACE *>(object)); break;
    case AF_AG_CURVE_CHUNK: rc = AF_WriteAG_CURVE(static_cast<AG_CURVE *>(object)); break;
    default: rc = AF_WriteAG_SPLINE(static_cast<AG_SPLINE *>(object)); break;
  }
  if (rc) return rc;
  return AF_EndWriteChunk(&h);
}

int AF_WriteAG_SPLINE(AG_SPLINE *bs) {
  AF_AGIO_CHECK(!(!bs || bs->rec != 11 || bs->dim < 1 || bs->m < 1 || bs->n < 1));
  AF_AGIO_CHECK(!(bs->dim > 127 || bs->m >= 127 || bs->m + bs->n > 32767 || bs->ctype < -128 || bs->ctype > 127));
  AG_CNODE *nd = bs->node0, *ndn = bs->noden;
  for (int i = 1; i < bs->m && nd; i++) nd = nd->prev;
  for (int i = 1; i < bs->m && ndn; i++) ndn = ndn->next;
  AF_AGIO_CHECK(!(!nd || !ndn));
  const int order = bs->m + 1, count = bs->m + bs->n, dim = bs->dim;
  const int kind = bs->rat < 0 ? 1 : bs->rat > 0 ? 2 : 0;
  const int w = dim + (kind ? 1 : 0);
  int flags = 0, knots = order + count - 2;
  const AG_CNODE *start = nd;
  if (order > 2) {
    if (!nd->t || !bs->node0->t || !ndn->t || !bs->noden->t) return -3;
    if (*nd->t == *bs->node0->t) {
      flags |= 1;
      knots -= order - 2;
      start = bs->node0;
    }
    if (*ndn->t == *bs->noden->t) {
      flags |= 2;
      knots -= order - 2;
    }
  }
  gooheader h;
  int rc = begin_body(AF_AG_SPLINE_CHUNK + AF_AG_BODY_OFFSET, &h);
  if (!rc) rc = put_i8(dim, &h);
  if (!rc) rc = put_i8(kind, &h);
  if (!rc) rc = put_i8(order, &h);
  if (!rc) rc = put_i16(count, &h);
  if (!rc) rc = put_i8(bs->form >= 0 && bs->form <= 2 ? bs->form : 0, &h);
  if (!rc) rc = put_i8(bs->ctype, &h);
  if (!rc) rc = put_box(ag_box(bs), dim, &h);
  if (!rc && order > 2) rc = put_bytes((uint64_t)flags, 1, &h);
  if (rc) return rc;
  const AG_CNODE *x = start;
  F64Out out(&h);
  for (int i = 0; i < knots; i++, x = x->next) {
    if (!x) return AF_ILLEGAL_INPUT;
    if (!x->t) return -3;
    if ((rc = out.put(*x->t)) != 0) return rc;
  }
  x = bs->node0;
  for (int i = 0; i < count; i++, x = x->next) {
    if (!x) return AF_ILLEGAL_INPUT;
    if (!x->Pw) return -3;
    for (int c = 0; c < w; c++)
      if ((rc = out.put(x->Pw[c])) != 0) return rc;
  }
  if ((rc = out.flush()) != 0) return rc;
  return end_body(&h);
}

int AF_WriteAG_CURVE(AG_CURVE *crv) {
  AF_AGIO_CHECK(!(!crv || crv->rec != 12 || crv->dim < 1 || crv->nbs < 1 || !crv->bs0));
  AF_AGIO_CHECK(!(crv->dim > 127 || crv->nbs > 32767 || crv->form < -128 || crv->form > 127));
  AG_SPLINE *const bs0 = crv->bs0, *bs = bs0;
  int i = 0;
  do {
    bs = bs->next;
    i++;
  } while (bs && bs != bs0 && i <= crv->nbs);
  AF_AGIO_CHECK(!(i != crv->nbs || bs != bs0));
  gooheader h;
  int rc = begin_body(AF_AG_CURVE_CHUNK + AF_AG_BODY_OFFSET, &h);
  if (!rc) rc = put_i8(crv->dim, &h);
  if (!rc) rc = put_i8(crv->form, &h);
  if (!rc) rc = put_i16(crv->nbs, &h);
  if (!rc) rc = put_box(ag_box(crv), crv->dim, &h);
  bs = bs0;
  for (int k = 0; k < crv->nbs && !rc; k++, bs = bs->next) rc = AF_WriteAG_Object(bs, s_file);
  if (rc) return rc;
  return end_body(&h);
}

int AF_WriteAG_SURFACE(AG_SURFACE *srf) {
  AF_AGIO_CHECK(!(!srf || srf->dim != 3 || srf->mu < 1 || srf->nu < 1 || srf->mv < 1 || srf->nv < 1 || !srf->node0));
  AF_AGIO_CHECK(!(srf->mu > 127 || srf->mv > 127 || srf->nu > 32767 || srf->nv > 32767 || srf->stype < -128 || srf->stype > 127));
  AG_SNODE *nd0 = srf->node0;
  for (int i = 1; i < srf->mu && nd0; i++) nd0 = nd0->uprev;
  for (int i = 1; i < srf->mv && nd0; i++) nd0 = nd0->vprev;
  AF_AGIO_CHECK(!(!nd0));
  const int ku = 2 * srf->mu + srf->nu - 1, kv = 2 * srf->mv + srf->nv - 1;
  const int w = srf->dim + ((srf->ratu || srf->ratv) ? 1 : 0);
  // Every node the body needs is there before anything is written.
  const AG_SNODE *nd = nd0;
  for (int i = 0; i < ku; i++, nd = nd->unext) {
    if (!nd) return AF_ILLEGAL_INPUT;
    AF_AGIO_CHECK(!(!nd->u));
  }
  nd = nd0;
  for (int i = 0; i < kv; i++, nd = nd->vnext) {
    if (!nd) return AF_ILLEGAL_INPUT;
    AF_AGIO_CHECK(!(!nd->v));
  }
  const AG_SNODE *col = srf->node0;
  for (int i = 0; i < srf->mu + srf->nu; i++, col = col->unext) {
    if (!col) return AF_ILLEGAL_INPUT;
    nd = col;
    for (int j = 0; j < srf->mv + srf->nv; j++, nd = nd->vnext) {
      if (!nd) return AF_ILLEGAL_INPUT;
      AF_AGIO_CHECK(!(!nd->Pw));
    }
  }
  gooheader h;
  int rc = begin_body(AF_AG_SURFACE_CHUNK + AF_AG_BODY_OFFSET, &h);
  const int fields[] = {srf->dim, srf->stype, srf->mu, srf->mv};
  for (int f : fields)
    if (!rc) rc = put_i8(f, &h);
  if (!rc) rc = put_i16(srf->nu, &h);
  if (!rc) rc = put_i16(srf->nv, &h);
  const int flags[] = {srf->ratu, srf->ratv, srf->formu, srf->formv, srf->poleu, srf->polev};
  for (int f : flags)
    if (!rc) rc = put_i8(f, &h);
  if (!rc) rc = put_box(ag_box(srf), srf->dim, &h);
  F64Out out(&h);
  nd = nd0;
  for (int i = 0; i < ku && !rc; i++, nd = nd->unext) rc = out.put(*nd->u);
  nd = nd0;
  for (int i = 0; i < kv && !rc; i++, nd = nd->vnext) rc = out.put(*nd->v);
  col = srf->node0;
  for (int i = 0; i < srf->mu + srf->nu && !rc; i++, col = col->unext) {
    nd = col;
    for (int j = 0; j < srf->mv + srf->nv && !rc; j++, nd = nd->vnext)
      for (int c = 0; c < w && !rc; c++) rc = out.put(nd->Pw[c]);
  }
  if (!rc) rc = out.flush();
  if (rc) return rc;
  return end_body(&h);
}

/* The face a trimmed edge's loop belongs to, or null. */
static const AG_FACE *face_of(const AG_TEDGE *te) { return te->owner ? te->owner->owner : nullptr; }

int AF_WriteAG_TEDGE(AG_TEDGE *tedge) {
  AF_AGIO_CHECK(!(!tedge || !tedge->pedge));
  int flags = tedge->edge ? 1 : 0;
  if (tedge->twin) {
    const AG_FACE *f = face_of(tedge);
    flags |= f && face_of(tedge->twin) == f ? 2 : 4;
  }
  gooheader h;
  int rc = begin_body(AF_AG_TEDGE_CHUNK + AF_AG_BODY_OFFSET, &h);
  if (!rc) rc = put_bytes((uint64_t)flags, 1, &h);
  if (!rc) rc = put_i32(tedge->revedge, &h);
  if (!rc) rc = put_i32(tedge->gcon, &h);
  if (!rc) rc = put_i32(tedge->mono, &h);
  if (!rc) rc = put_f64(tedge->e_tol, &h);
  if (!rc) rc = put_f64(tedge->pe_tol, &h);
  if (!rc) rc = AF_WriteAG_Object(tedge->pedge, s_file);
  if (!rc && tedge->edge) rc = AF_WriteAG_Object(tedge->edge, s_file);
  if (rc) return rc;
  return end_body(&h);
}

int AF_WriteAG_BOUNDARY(AG_BOUNDARY *bnd) {
  AF_AGIO_CHECK(!(!bnd || !bnd->te0 || !bnd->box));
  AG_TEDGE *const te0 = bnd->te0, *te = te0;
  int count = 0;
  do {
    te = te->next;
    count++;
  } while (te && te != te0 && count < kRingMax);
  AF_AGIO_CHECK(!(te != te0));
  gooheader h;
  int rc = begin_body(AF_AG_BOUNDARY_CHUNK + AF_AG_BODY_OFFSET, &h);
  if (!rc) rc = put_i32(count, &h);
  if (!rc) rc = put_i32(bnd->btype, &h);
  if (!rc) rc = put_box(bnd->box, 2, &h);
  te = te0;
  for (int i = 0; i < count && !rc; i++, te = te->next) rc = AF_WriteAG_Object(te, s_file);
  if (rc) return rc;
  return end_body(&h);
}

/* ------------------------------------------------------------------------
 * Twin lists of faces and shells
 * ------------------------------------------------------------------------ */

/* Walks the loops of a face and their edges in ring order, calling
 * visit(edge) for each; checks each ring as the writers require.  0, or
 * the failed check's AF_ILLEGAL_INPUT (reported). */
template <typename Visit>
static int walk_face_edges(const AG_FACE *face, bool bound_edges, Visit visit) {
  AG_BOUNDARY *const bnd0 = face->ob;
  AF_AGIO_CHECK(!(!bnd0));
  AG_BOUNDARY *bnd = bnd0;
  int loops = 0;
  do {
    AG_TEDGE *const te0 = bnd->te0;
    AF_AGIO_CHECK(!(!te0));
    AG_TEDGE *te = te0;
    int edges = 0;
    do {
      visit(te);
      te = te->next;
      edges++;
    } while (te && te != te0 && edges < (bound_edges ? kRingMax : kEdgeRingMax));
    AF_AGIO_CHECK(!(te != te0));
    bnd = bnd->next;
    loops++;
  } while (bnd && bnd != bnd0 && loops < kRingMax);
  AF_AGIO_CHECK(!(bnd != bnd0));
  return 0;
}

/* The number of loops of a face whose ring the writers have checked. */
static int loop_count(const AG_FACE *face) {
  int n = 0;
  const AG_BOUNDARY *b = face->ob;
  do {
    b = b->next;
    n++;
  } while (b != face->ob);
  return n;
}

/* One entry of a twin list and its position, for the search of twins. */
struct TwinEntry {
  const AG_TEDGE *te;
  int index;
};

/* Writes T and, for each of the T entries, the position of its twin in
 * the list.  Lists above the local buffer's size are searched through a
 * sorted copy.  0, AF_OUT_OF_MEMORY, a write code, or AF_ILLEGAL_INPUT
 * (reported) for an entry whose twin is not in the list. */
static int put_twin_list(AG_TEDGE *const *list, int twincnt, gooheader *h) {
  int rc = put_i32(twincnt, h);
  if (rc || twincnt == 0) return rc;
  TwinEntry *sorted = nullptr;
  if (twincnt > kTwinBuffer) {
    sorted = static_cast<TwinEntry *>(malloc((size_t)twincnt * sizeof(TwinEntry)));
    if (!sorted) {
      AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, sorted);
      return AF_OUT_OF_MEMORY;
    }
    for (int k = 0; k < twincnt; k++) sorted[k] = {list[k], k};
    std::sort(sorted, sorted + twincnt,
              [](const TwinEntry &a, const TwinEntry &b) { return a.te < b.te; });
  }
  for (int k = 0; k < twincnt && !rc; k++) {
    const AG_TEDGE *twin = list[k]->twin;
    int j = twincnt;
    if (sorted) {
      const TwinEntry *e = std::lower_bound(
          sorted, sorted + twincnt, twin,
          [](const TwinEntry &a, const AG_TEDGE *t) { return a.te < t; });
      if (e != sorted + twincnt && e->te == twin) j = e->index;
    } else {
      for (j = 0; j < twincnt && list[j] != twin; j++) {
      }
    }
    if (AF_AGIO_CHECK_FAILS(!(j >= twincnt))) {
      rc = AF_ILLEGAL_INPUT;
      break;
    }
    rc = put_bytes((uint64_t)j, 2, h);
  }
  free(sorted);
  return rc;
}

/* Room for a twin list: the local buffer, or an allocated array. */
struct TwinList {
  AG_TEDGE *local[kTwinBuffer];
  AG_TEDGE **p = local;
  bool ok = true;
  explicit TwinList(int n) {
    if (n > kTwinBuffer) {
      p = static_cast<AG_TEDGE **>(malloc((size_t)n * sizeof(AG_TEDGE *)));
      ok = p != nullptr;
    }
  }
  ~TwinList() {
    if (p != local) free(p);
  }
  TwinList(const TwinList &) = delete;
  TwinList &operator=(const TwinList &) = delete;
};

/* Fills list with the edges of face whose twin lies in the same face
 * (same_face) or another face, stopping at max entries; the count. */
static int collect_twins(const AG_FACE *face, bool same_face, AG_TEDGE **list, int max) {
  int i = 0;
  walk_face_edges(face, true, [&](AG_TEDGE *te) {
    if (!te->twin || i >= max) return;
    const bool same = face_of(te->twin) == face;
    if (same == same_face) {
      if (list) list[i] = te;
      i++;
    }
  });
  return i;
}

/* The twin-list width: positions are 16-bit. */
#define AF_AGIO_MAX_TWINS 65536

int AF_WriteAG_FACE(AG_FACE *face) {
  AF_AGIO_CHECK(!(!face || !face->box || !face->srf || face->srf->dim != 3));
  int rc = walk_face_edges(face, false, [](AG_TEDGE *) {});
  if (rc) return rc;
  const int twincnt = collect_twins(face, true, nullptr, AF_AGIO_MAX_TWINS + 1);
  AF_AGIO_CHECK(!(twincnt > AF_AGIO_MAX_TWINS));
  const int loops = loop_count(face);
  TwinList list(twincnt);
  if (!list.ok) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, list.p);
    return AF_OUT_OF_MEMORY;
  }
  collect_twins(face, true, list.p, twincnt);
  gooheader h;
  rc = begin_body(AF_AG_FACE_CHUNK + AF_AG_BODY_OFFSET, &h);
  if (!rc) rc = put_i32(face->flipnorm, &h);
  if (!rc) rc = put_i32(face->ftype, &h);
  if (!rc) rc = put_i32(2 * loops + 1, &h);
  if (!rc) rc = put_box(face->box, 3, &h);
  if (!rc) rc = put_twin_list(list.p, twincnt, &h);
  if (!rc) rc = AF_WriteAG_Object(face->srf, s_file);
  AG_BOUNDARY *bnd = face->ob;
  for (int i = 0; i < loops && !rc; i++, bnd = bnd->next) rc = AF_WriteAG_Object(bnd, s_file);
  if (rc) return rc;
  return end_body(&h);
}

int AF_WriteAG_SHELL(AG_SHELL *shell) {
  AF_AGIO_CHECK(!(!shell || !shell->box || !shell->f));
  AG_FACE *const face0 = shell->f, *face = face0;
  int faces = 0;
  do {
    face = face->next;
    faces++;
  } while (face && face != face0 && faces < kRingMax);
  AF_AGIO_CHECK(!(face != face0));
  int twincnt = 0;
  face = face0;
  for (int k = 0; k < faces; k++, face = face->next) {
    const int rc = walk_face_edges(face, true, [](AG_TEDGE *) {});
    if (rc) return rc;
    twincnt += collect_twins(face, false, nullptr, AF_AGIO_MAX_TWINS + 1);
    AF_AGIO_CHECK(!(twincnt > AF_AGIO_MAX_TWINS));
  }
  TwinList list(twincnt);
  if (!list.ok) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, list.p);
    return AF_OUT_OF_MEMORY;
  }
  int i = 0;
  face = face0;
  for (int k = 0; k < faces; k++, face = face->next)
    i += collect_twins(face, false, list.p + i, twincnt - i);
  AF_AGIO_CHECK(!(i != twincnt));
  gooheader h;
  int rc = begin_body(AF_AG_SHELL_CHUNK + AF_AG_BODY_OFFSET, &h);
  if (!rc) rc = put_i32(shell->outer, &h);
  if (!rc) rc = put_i32(faces, &h);
  if (!rc) rc = put_box(shell->box, 3, &h);
  if (!rc) rc = put_twin_list(list.p, twincnt, &h);
  face = face0;
  for (int k = 0; k < faces && !rc; k++, face = face->next) rc = AF_WriteAG_Object(face, s_file);
  if (rc) return rc;
  return end_body(&h);
}

/* ------------------------------------------------------------------------
 * Reading
 * ------------------------------------------------------------------------ */

/* Gives every edge of the object's tree that still holds a twin mark a
 * null twin. */
static void clear_marks(AG_OB *ob);

static void clear_edge_mark(AG_TEDGE *te) {
  if (AF_AG_TwinMark(te)) te->twin = nullptr;
}

static void clear_loop_marks(AG_BOUNDARY *bnd) {
  AG_TEDGE *te = bnd->te0;
  for (int i = 0; te && i < kRingMax; i++) {
    clear_edge_mark(te);
    if ((te = te->next) == bnd->te0) break;
  }
}

static void clear_face_marks(AG_FACE *face) {
  AG_BOUNDARY *bnd = face->ob;
  for (int i = 0; bnd && i < kRingMax; i++) {
    clear_loop_marks(bnd);
    if ((bnd = bnd->next) == face->ob) break;
  }
}

static void clear_marks(AG_OB *ob) {
  switch (ag_type(ob)) {
    case AG_ID_TEDGE: clear_edge_mark(static_cast<AG_TEDGE *>(ob)); break;
    case AG_ID_BOUNDARY: clear_loop_marks(static_cast<AG_BOUNDARY *>(ob)); break;
    case AG_ID_FACE: clear_face_marks(static_cast<AG_FACE *>(ob)); break;
    case AG_ID_SHELL: {
      AG_SHELL *sh = static_cast<AG_SHELL *>(ob);
      AG_FACE *face = sh->f;
      for (int i = 0; face && i < kRingMax; i++) {
        clear_face_marks(face);
        if ((face = face->next) == sh->f) break;
      }
      break;
    }
    default: break;
  }
}

/* The body reader of an object typecode, or null. */
typedef int (*BodyReader)(AG_OB **ob, gooheader *obheader);

template <typename T, int (*Read)(T **, gooheader *)>
static int read_as(AG_OB **ob, gooheader *h) {
  T *x = nullptr;
  const int rc = Read(&x, h);
  *ob = x;
  return rc;
}

static BodyReader body_reader(uint32_t typecode) {
  switch (typecode) {
    case AF_AG_SHELL_CHUNK: return read_as<AG_SHELL, AF_ReadAG_SHELL>;
    case AF_AG_FACE_CHUNK: return read_as<AG_FACE, AF_ReadAG_FACE>;
    case AF_AG_SURFACE_CHUNK: return read_as<AG_SURFACE, AF_ReadAG_SURFACE>;
    case AF_AG_BOUNDARY_CHUNK: return read_as<AG_BOUNDARY, AF_ReadAG_BOUNDARY>;
    case AF_AG_TEDGE_CHUNK: return read_as<AG_TEDGE, AF_ReadAG_TEDGE>;
    case AF_AG_CURVE_CHUNK: return read_as<AG_CURVE, AF_ReadAG_CURVE>;
    case AF_AG_SPLINE_CHUNK: return read_as<AG_SPLINE, AF_ReadAG_SPLINE>;
    default: return nullptr;
  }
}

int AF_ReadAG_Object(gooheader *objectheader, void *user_data, AG_OB **object) {
  if (object) *object = nullptr;
  AF_AGIO_CHECK(!(!objectheader || !objectheader->file));
  AF_AGIO_CHECK(!(((objectheader->typecode)&0x7FFF0000) != 0x00010000 || objectheader->length < 10));
  s_file = objectheader->file;
  const uint32_t typecode = objectheader->typecode;
  const long start = AF_Tell(s_file);
  if (start < 0) return AF_UNABLE_TO_SEEK;
  // Parts are read from the same file: its end is found once per object.
  if (user_data != kPartUserData) note_file_end(s_file);
  BodyReader read = body_reader(typecode);
  if (!read) {
    // Another object chunk: passed over.  A short chunk carries its value
    // in the length word.
    return typecode & 0x80000000u ? 0 : AF_Skip(objectheader->length, objectheader);
  }
  AF_AGIO_CHECK(!(!s_read_hook || !s_done_hook));
  void *app_data = nullptr;
  int rc = s_read_hook(typecode, typecode + AF_AG_BODY_OFFSET, user_data, &app_data, s_file);
  if (rc) return rc;
  // The body may use what the object chunk has left after the hook.
  gooheader body;
  memset(&body, 0, sizeof body);
  body.typecode = typecode + AF_AG_BODY_OFFSET;
  body.file = s_file;
  body.length_position = start;
  body.length = objectheader->length;
  if ((rc = AF_BeginChunkCRC(&body)) != 0) return rc;
  AG_OB *ob = nullptr;
  rc = read(&ob, &body);
  if (!rc) rc = AF_ReadChunkCRC(&body);
  if (!rc && AF_Tell(s_file) > start + (long)objectheader->length) rc = AF_UNEXPECTED_VALUE;
  if (rc) {
    if (ob) clear_marks(ob);
    ag_ob_delete(&ob);
    return rc;
  }
  if (user_data != kPartUserData) clear_marks(ob);
  rc = s_done_hook(ob, user_data, app_data);
  if (rc) {
    clear_marks(ob);
    ag_ob_delete(&ob);
    return rc;
  }
  if (object) *object = ob;
  else ag_ob_delete(&ob);
  return 0;
}

/* Reads the next part, which must be an object chunk of the expected
 * typecode that fits in what the enclosing body has left.  0 with *part
 * set, AF_UNEXPECTED_VALUE, or a read code. */
static int read_part(uint32_t expected, gooheader *parent, AG_OB **part) {
  *part = nullptr;
  gooheader h;
  int rc = AF_BeginReadChunk(&h, s_file);
  if (rc) return rc;
  if (h.typecode != expected || !fits(h.length, 1, parent)) return AF_UNEXPECTED_VALUE;
  rc = AF_ReadAG_Object(&h, kPartUserData, part);
  if (!rc && !*part) rc = AF_UNEXPECTED_VALUE;
  return rc;
}

/* Links x at the end of the ring headed by *head (a ring of its own when
 * there is none). */
template <typename T>
static void ring_append(T **head, T *x) {
  if (!*head) {
    *head = x;
    x->next = x->prev = x;
    return;
  }
  T *last = (*head)->prev;
  last->next = x;
  x->prev = last;
  x->next = *head;
  (*head)->prev = x;
}

/* The checks every body reader makes first. */
#define AF_AGIO_CHECK_BODY() AF_AGIO_CHECK(!(!ob || !obheader || !obheader->file))

/* A knot value read for the next node: shared with the previous node
 * when equal, else a new record that must lie above it.  0, or
 * AF_UNEXPECTED_VALUE, AF_OUT_OF_MEMORY. */
static int next_knot(double t, double **run) {
  if (!isfinite(t)) return AF_UNEXPECTED_VALUE;
  if (*run && t == **run) return 0;
  if (*run && !(t > **run)) return AF_UNEXPECTED_VALUE;
  double *cell = static_cast<double *>(ag_mem_alloc(sizeof(double)));
  if (!cell) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, cell);
    return AF_OUT_OF_MEMORY;
  }
  *cell = t;
  *run = cell;
  return 0;
}

/* Reads the stored knots into the nodes from first on: the start run
 * shares when clamped, the end run shares when clamped; no run may be
 * longer than the degree. */
static int read_spline_knots(AG_SPLINE *bs, int flags, int stored, gooheader *h) {
  const int order = bs->m + 1, total = 2 * bs->m + bs->n - 1;
  AG_CNODE *nd = ag_bs_first_node(bs);
  double *run = nullptr;
  int filled = 0, run_length = 0;
  // Gives the next node the knot; false past the last node or when the
  // run grows longer than the degree.
  auto assign = [&](double *cell) {
    if (!nd) return false;
    run_length = nd->prev && nd->prev->t == cell ? run_length + 1 : 1;
    nd->t = cell;
    nd = nd->next;
    filled++;
    return run_length <= bs->m;
  };
  F64In in(h, stored);
  for (int i = 0; i < stored; i++) {
    double t;
    int rc = in.get(&t);
    if (!rc) rc = next_knot(t, &run);
    if (rc) return rc;
    if (!assign(run)) return AF_UNEXPECTED_VALUE;
    if (i == 0 && (flags & 1))
      for (int k = 0; k < order - 2; k++)
        if (!assign(run)) return AF_UNEXPECTED_VALUE;
  }
  if (flags & 2)
    while (filled < total)
      if (!assign(run)) return AF_UNEXPECTED_VALUE;
  // Every node has its knot and the domain is not empty.
  if (filled != total || !(*bs->node0->t < *bs->noden->t)) return AF_UNEXPECTED_VALUE;
  return 0;
}

int AF_ReadAG_SPLINE(AG_SPLINE **ob, gooheader *obheader) {
  if (ob) *ob = nullptr;
  AF_AGIO_CHECK_BODY();
  int dim, kind, order, count, form, ctype, flags = 0;
  int rc = get_i8(&dim, obheader);
  if (!rc) rc = get_i8(&kind, obheader);
  if (!rc) rc = get_i8(&order, obheader);
  if (!rc) rc = get_i16(&count, obheader);
  if (!rc) rc = get_i8(&form, obheader);
  if (!rc) rc = get_i8(&ctype, obheader);
  if (rc) return rc;
  if (dim < 1 || dim > AF_AGIO_MAX_DIM || kind < 0 || kind > 2 || order < 2 ||
      order > AF_AGIO_MAX_DEGREE + 1 || count < order || form < 0 || form > 3)
    return AF_UNEXPECTED_VALUE;
  double lo[AF_AGIO_MAX_DIM], hi[AF_AGIO_MAX_DIM];
  if (!rc) rc = get_f64s(lo, dim, obheader);
  if (!rc) rc = get_f64s(hi, dim, obheader);
  if (!rc && order > 2) rc = get_u8(&flags, obheader);
  if (rc) return rc;
  if (flags & ~3) return AF_UNEXPECTED_VALUE;
  const int w = dim + (kind ? 1 : 0);
  const int stored = order + count - 2 - (order - 2) * (((flags & 1) ? 1 : 0) + ((flags & 2) ? 1 : 0));
  if (stored < 1 || !fits((long long)stored + (long long)count * w, 8, obheader)) return AF_UNEXPECTED_VALUE;
  const int m = order - 1, n = count - m;
  AG_SPLINE *bs = ag_bld_bs(dim, nullptr, nullptr, ctype, m, n, kind == 1 ? -1 : kind == 2 ? 1 : 0,
                            form == 3 ? 0 : form);
  if (!bs || !bs->box) {
    ag_db_bs(&bs);
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, bs);
    return AF_OUT_OF_MEMORY;
  }
  memcpy(bs->box->min, lo, (size_t)dim * sizeof(double));
  memcpy(bs->box->max, hi, (size_t)dim * sizeof(double));
  rc = read_spline_knots(bs, flags, stored, obheader);
  AG_CNODE *nd = bs->node0;
  F64In in(obheader, (long)count * w);
  for (int i = 0; i < count && !rc; i++, nd = nd->next)
    for (int c = 0; c < w && !rc; c++) rc = in.get(&nd->Pw[c]);
  if (rc) {
    ag_db_bs(&bs);
    return rc;
  }
  bs->node = bs->node0;
  *ob = bs;
  return 0;
}

int AF_ReadAG_CURVE(AG_CURVE **ob, gooheader *obheader) {
  if (ob) *ob = nullptr;
  AF_AGIO_CHECK_BODY();
  int dim, form, nbs;
  int rc = get_i8(&dim, obheader);
  if (!rc) rc = get_i8(&form, obheader);
  if (!rc) rc = get_i16(&nbs, obheader);
  if (rc) return rc;
  if (dim < 1 || dim > AF_AGIO_MAX_DIM || form < -1 || form > 2 || nbs < 1 ||
      !fits(2LL * dim * 8 + (long long)nbs * kMinPartBytes, 1, obheader))
    return AF_UNEXPECTED_VALUE;
  AG_CURVE *crv = ag_bld_crv(dim);
  if (!crv || !crv->box) {
    ag_db_crv(&crv);
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, crv);
    return AF_OUT_OF_MEMORY;
  }
  crv->form = form;
  rc = get_box(crv->box, dim, obheader);
  AG_SPLINE *head = nullptr;
  for (int i = 0; i < nbs && !rc; i++) {
    AG_OB *part = nullptr;
    rc = read_part(AF_AG_SPLINE_CHUNK, obheader, &part);
    AG_SPLINE *bs = static_cast<AG_SPLINE *>(part);
    // Pieces of another dimension would be read past their points.
    if (!rc && bs->dim != dim) rc = AF_UNEXPECTED_VALUE;
    if (rc) {
      ag_db_bs(&bs);
      break;
    }
    ring_append(&head, bs);
  }
  if (rc) {
    ag_ob_ring_delete(&head);
    ag_db_crv(&crv);
    return rc;
  }
  crv->bs0 = crv->bs = head;
  crv->nbs = nbs;
  *ob = crv;
  return 0;
}

int AF_ReadAG_TEDGE(AG_TEDGE **ob, gooheader *obheader) {
  if (ob) *ob = nullptr;
  AF_AGIO_CHECK_BODY();
  prepare_marks();
  int flags, revedge, gcon, mono;
  double e_tol, pe_tol;
  int rc = get_u8(&flags, obheader);
  if (!rc) rc = get_i32(&revedge, obheader);
  if (!rc) rc = get_i32(&gcon, obheader);
  if (!rc) rc = get_i32(&mono, obheader);
  if (!rc) rc = get_f64(&e_tol, obheader);
  if (!rc) rc = get_f64(&pe_tol, obheader);
  if (rc) return rc;
  if (flags & ~7) return AF_UNEXPECTED_VALUE;
  AG_OB *pedge = nullptr, *edge = nullptr;
  rc = read_part(AF_AG_CURVE_CHUNK, obheader, &pedge);
  if (!rc && (flags & 1)) rc = read_part(AF_AG_CURVE_CHUNK, obheader, &edge);
  // The parameter curve lies in the plane, the edge in space.
  if (!rc && (static_cast<AG_CURVE *>(pedge)->dim != 2 ||
              (edge && static_cast<AG_CURVE *>(edge)->dim != 3)))
    rc = AF_UNEXPECTED_VALUE;
  AG_TEDGE *te = nullptr;
  if (!rc) {
    te = ag_bld_te(nullptr, nullptr, nullptr, static_cast<AG_CURVE *>(edge), e_tol, revedge, gcon,
                   mono, static_cast<AG_CURVE *>(pedge), pe_tol, nullptr);
    if (!te) {
      AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, te);
      rc = AF_OUT_OF_MEMORY;
    }
  }
  if (rc) {
    ag_ob_delete(&pedge);
    ag_ob_delete(&edge);
    return rc;
  }
  static_cast<AG_CURVE *>(pedge)->owner = te;
  if (edge) static_cast<AG_CURVE *>(edge)->owner = te;
  if (flags & 2)
    te->twin = &s_same_face_mark;
  else if (flags & 4)
    te->twin = &s_other_face_mark;
  *ob = te;
  return 0;
}

int AF_ReadAG_BOUNDARY(AG_BOUNDARY **ob, gooheader *obheader) {
  if (ob) *ob = nullptr;
  AF_AGIO_CHECK_BODY();
  int count, btype;
  double lo[2], hi[2];
  int rc = get_i32(&count, obheader);
  if (!rc) rc = get_i32(&btype, obheader);
  if (!rc) rc = get_f64s(lo, 2, obheader);
  if (!rc) rc = get_f64s(hi, 2, obheader);
  if (rc) return rc;
  // No writer stores a longer loop, and the twin marks are cleared over
  // at most that many edges.
  if (count < 1 || count > kRingMax || !fits(count, kMinPartBytes, obheader))
    return AF_UNEXPECTED_VALUE;
  AG_TEDGE *head = nullptr;
  for (int i = 0; i < count && !rc; i++) {
    AG_OB *part = nullptr;
    if ((rc = read_part(AF_AG_TEDGE_CHUNK, obheader, &part)) == 0)
      ring_append(&head, static_cast<AG_TEDGE *>(part));
  }
  AG_BOUNDARY *bnd = nullptr;
  if (!rc && !(bnd = ag_bld_bnd(nullptr, nullptr, nullptr, btype, head))) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, bnd);
    rc = AF_OUT_OF_MEMORY;
  }
  if (rc) {
    for (AG_TEDGE *te = head; te;) {  // marks go before the edges do
      clear_edge_mark(te);
      if ((te = te->next) == head) break;
    }
    ag_ob_ring_delete(&head);
    return rc;
  }
  memcpy(bnd->box->min, lo, sizeof lo);
  memcpy(bnd->box->max, hi, sizeof hi);
  *ob = bnd;
  return 0;
}

/* ------------------------------------------------------------------------
 * Surfaces
 * ------------------------------------------------------------------------ */

static AG_SNODE *next_u(AG_SNODE *x) { return x->unext; }
static AG_SNODE *next_v(AG_SNODE *x) { return x->vnext; }
static double *&knot_u(AG_SNODE *x) { return x->u; }
static double *&knot_v(AG_SNODE *x) { return x->v; }

/* Reads count knots into the nodes from nd on along one direction: equal
 * neighbours share a record, others must increase; no run longer than
 * the degree m. */
template <typename Next, typename Knot>
static int read_knot_row(AG_SNODE *nd, int count, int m, Next next, Knot knot, gooheader *h) {
  double *run = nullptr;
  int run_length = 0;
  F64In in(h, count);
  for (int i = 0; i < count; i++, nd = next(nd)) {
    double t;
    int rc = in.get(&t);
    double *before = run;
    if (!rc) rc = next_knot(t, &run);
    if (rc) return rc;
    run_length = run == before ? run_length + 1 : 1;
    if (!nd || run_length > m) return AF_UNEXPECTED_VALUE;
    knot(nd) = run;
  }
  return 0;
}

int AF_ReadAG_SURFACE(AG_SURFACE **ob, gooheader *obheader) {
  if (ob) *ob = nullptr;
  AF_AGIO_CHECK_BODY();
  int f[4], nu, nv, g[6];
  int rc = 0;
  for (int &x : f)
    if (!rc) rc = get_i8(&x, obheader);
  if (!rc) rc = get_i16(&nu, obheader);
  if (!rc) rc = get_i16(&nv, obheader);
  for (int &x : g)
    if (!rc) rc = get_i8(&x, obheader);
  if (rc) return rc;
  const int dim = f[0], stype = f[1], mu = f[2], mv = f[3];
  const int ratu = g[0], ratv = g[1], formu = g[2], formv = g[3], poleu = g[4], polev = g[5];
  if (dim < 1 || dim > AF_AGIO_MAX_DIM || mu < 1 || mu > AF_AGIO_MAX_DEGREE || mv < 1 ||
      mv > AF_AGIO_MAX_DEGREE || nu < 1 || nv < 1 || ratu < -1 || ratu > 1 || ratv < -1 ||
      ratv > 1 || formu < 0 || formu > 2 || formv < 0 || formv > 2 || poleu < 0 || poleu > 3 ||
      polev < 0 || polev > 3)
    return AF_UNEXPECTED_VALUE;
  const long long ku = 2LL * mu + nu - 1, kv = 2LL * mv + nv - 1;
  const long long w = dim + ((ratu || ratv) ? 1 : 0);
  if (!fits(2LL * dim + ku + kv + ((long long)mu + nu) * ((long long)mv + nv) * w, 8, obheader))
    return AF_UNEXPECTED_VALUE;
  int status = 0;
  AG_SURFACE *srf = ag_bld_srf(dim, stype, mu, mv, nu, nv, ratu, ratv, formu, formv, &status);
  if (!srf || !srf->box) {
    ag_db_srf(&srf);
    if (status == AG_SRF_BLD_NO_MEMORY) {
      AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, srf);
      return AF_OUT_OF_MEMORY;
    }
    return AF_UNEXPECTED_VALUE;
  }
  srf->poleu = poleu;
  srf->polev = polev;
  AG_SNODE *corner = srf->node0;
  while (corner->uprev) corner = corner->uprev;
  while (corner->vprev) corner = corner->vprev;
  rc = get_box(srf->box, dim, obheader);
  if (!rc) rc = read_knot_row(corner, (int)ku, mu, next_u, knot_u, obheader);
  if (!rc) rc = read_knot_row(corner, (int)kv, mv, next_v, knot_v, obheader);
  if (!rc) {
    AF_AG_SpreadSurfaceKnots(corner);
    if (!(*srf->node0->u < *srf->noden->u && *srf->node0->v < *srf->noden->v))
      rc = AF_UNEXPECTED_VALUE;
  }
  long points = 0;
  for (AG_SNODE *col = srf->node0; col; col = col->unext)
    for (AG_SNODE *nd = col; nd; nd = nd->vnext) points++;
  F64In in(obheader, points * (long)w);
  for (AG_SNODE *col = srf->node0; col && !rc; col = col->unext)
    for (AG_SNODE *nd = col; nd && !rc; nd = nd->vnext)
      for (long c = 0; c < (long)w && !rc; c++) rc = in.get(&nd->Pw[c]);
  if (rc) {
    ag_db_srf(&srf);
    return rc;
  }
  srf->node = srf->node0;
  *ob = srf;
  return 0;
}

/* ------------------------------------------------------------------------
 * Faces and shells: twin lists
 * ------------------------------------------------------------------------ */

/* The twin positions of a face or shell body, checked as they are read:
 * each below T, not its own, and naming an entry that names it back. */
struct TwinIndex {
  int local[kTwinBuffer];
  int *p = local;
  int count = 0;
  TwinIndex() = default;
  TwinIndex(const TwinIndex &) = delete;
  TwinIndex &operator=(const TwinIndex &) = delete;
  ~TwinIndex() {
    if (p != local) free(p);
  }
};

static int read_twin_index(TwinIndex *index, gooheader *h) {
  int T;
  int rc = get_i32(&T, h);
  if (rc) return rc;
  if (T < 0 || T > AF_AGIO_MAX_TWINS || !fits(T, 2, h)) return AF_UNEXPECTED_VALUE;
  if (T > kTwinBuffer && !(index->p = static_cast<int *>(malloc((size_t)T * sizeof(int))))) {
    index->p = index->local;
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, index);
    return AF_OUT_OF_MEMORY;
  }
  index->count = T;
  for (int k = 0; k < T && !rc; k++) rc = get_u16(&index->p[k], h);
  if (rc) return rc;
  for (int k = 0; k < T; k++) {
    const int j = index->p[k];
    if (j >= T || j == k || index->p[j] != k) return AF_UNEXPECTED_VALUE;
  }
  return 0;
}

/* Collects the edges of a face that hold the mark, loops and edges in
 * ring order, up to max of them, into list (when given).  The count. */
static int collect_marked(AG_FACE *face, const AG_TEDGE *mark, AG_TEDGE **list, int max) {
  int i = 0;
  AG_BOUNDARY *bnd = face->ob;
  for (int b = 0; bnd && b < kRingMax && i < max; b++) {
    AG_TEDGE *te = bnd->te0;
    for (int e = 0; te && e < kEdgeRingMax && i < max; e++) {
      if (te->twin == mark) {
        if (list) list[i] = te;
        i++;
      }
      if ((te = te->next) == bnd->te0) break;
    }
    if ((bnd = bnd->next) == face->ob) break;
  }
  return i;
}

/* Pairs the T marked edges of the faces of the ring from face0 (one face
 * when single) as the index says.  0, AF_OUT_OF_MEMORY, or
 * AF_ILLEGAL_INPUT (reported) when fewer edges hold the mark. */
static int pair_twins(AG_FACE *face0, bool single, const AG_TEDGE *mark, const TwinIndex &index) {
  const int twincnt = index.count;
  if (twincnt == 0) return 0;
  TwinList list(twincnt);
  if (!list.ok) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, list.p);
    return AF_OUT_OF_MEMORY;
  }
  int i = 0;
  AG_FACE *face = face0;
  for (int k = 0; face && k < kRingMax && i < twincnt; k++) {
    i += collect_marked(face, mark, list.p + i, twincnt - i);
    if (single || (face = face->next) == face0) break;
  }
  AF_AGIO_CHECK(!(i != twincnt));
  for (int k = 0; k < twincnt; k++) list.p[k]->twin = list.p[index.p[k]];
  return 0;
}

int AF_ReadAG_FACE(AG_FACE **ob, gooheader *obheader) {
  if (ob) *ob = nullptr;
  AF_AGIO_CHECK_BODY();
  int flipnorm, ftype, word;
  double lo[3], hi[3];
  int rc = get_i32(&flipnorm, obheader);
  if (!rc) rc = get_i32(&ftype, obheader);
  if (!rc) rc = get_i32(&word, obheader);
  if (!rc) rc = get_f64s(lo, 3, obheader);
  if (!rc) rc = get_f64s(hi, 3, obheader);
  if (rc) return rc;
  const int loops = word / 2;
  if (word < 0 || loops > kRingMax || !fits(loops, kMinPartBytes, obheader))
    return AF_UNEXPECTED_VALUE;
  TwinIndex index;
  if ((rc = read_twin_index(&index, obheader)) != 0) return rc;
  AG_OB *srf = nullptr;
  if ((rc = read_part(AF_AG_SURFACE_CHUNK, obheader, &srf)) != 0) return rc;
  if (static_cast<AG_SURFACE *>(srf)->dim != 3) {
    ag_ob_delete(&srf);
    return AF_UNEXPECTED_VALUE;
  }
  AG_BOUNDARY *head = nullptr;
  // A face whose boundaries are not all stored (an even word) starts with
  // the loop of its surface's whole domain, with 3-D edges.
  if (!(word & 1) && !(head = ag_bnd_srf_domain(static_cast<AG_SURFACE *>(srf), 1))) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, head);
    ag_ob_delete(&srf);
    return AF_OUT_OF_MEMORY;
  }
  for (int i = 0; i < loops && !rc; i++) {
    AG_OB *part = nullptr;
    if ((rc = read_part(AF_AG_BOUNDARY_CHUNK, obheader, &part)) == 0)
      ring_append(&head, static_cast<AG_BOUNDARY *>(part));
  }
  AG_FACE *face = nullptr;
  if (!rc && !(face = ag_bld_face(nullptr, nullptr, nullptr, static_cast<AG_SURFACE *>(srf),
                                  flipnorm, ftype, head))) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, face);
    rc = AF_OUT_OF_MEMORY;
  }
  if (!rc) rc = pair_twins(face, true, &s_same_face_mark, index);
  if (rc) {
    if (face) {
      clear_face_marks(face);
      ag_db_face(&face);
    } else {
      for (AG_BOUNDARY *b = head; b;) {
        clear_loop_marks(b);
        if ((b = b->next) == head) break;
      }
      ag_ob_ring_delete(&head);
      ag_ob_delete(&srf);
    }
    return rc;
  }
  memcpy(face->box->min, lo, sizeof lo);
  memcpy(face->box->max, hi, sizeof hi);
  *ob = face;
  return 0;
}

int AF_ReadAG_SHELL(AG_SHELL **ob, gooheader *obheader) {
  if (ob) *ob = nullptr;
  AF_AGIO_CHECK_BODY();
  int outer, faces;
  double lo[3], hi[3];
  int rc = get_i32(&outer, obheader);
  if (!rc) rc = get_i32(&faces, obheader);
  if (!rc) rc = get_f64s(lo, 3, obheader);
  if (!rc) rc = get_f64s(hi, 3, obheader);
  if (rc) return rc;
  if (faces < 1 || faces > kRingMax || !fits(faces, kMinPartBytes, obheader))
    return AF_UNEXPECTED_VALUE;
  TwinIndex index;
  if ((rc = read_twin_index(&index, obheader)) != 0) return rc;
  AG_FACE *head = nullptr;
  for (int i = 0; i < faces && !rc; i++) {
    AG_OB *part = nullptr;
    if ((rc = read_part(AF_AG_FACE_CHUNK, obheader, &part)) == 0)
      ring_append(&head, static_cast<AG_FACE *>(part));
  }
  AG_SHELL *sh = nullptr;
  if (!rc && !(sh = ag_bld_sh(nullptr, nullptr, nullptr, outer, head))) {
    AF_AG_REPORT_NO_MEMORY_AS(AF_AGIO_SOURCE, sh);
    rc = AF_OUT_OF_MEMORY;
  }
  if (!rc) rc = pair_twins(head, false, &s_other_face_mark, index);
  if (rc) {
    if (sh) {
      clear_marks(sh);
      ag_ob_delete_as(&sh);
    } else {
      for (AG_FACE *f = head; f;) {
        clear_face_marks(f);
        if ((f = f->next) == head) break;
      }
      ag_ob_ring_delete(&head);
    }
    return rc;
  }
  memcpy(sh->box->min, lo, sizeof lo);
  memcpy(sh->box->max, hi, sizeof hi);
  *ob = sh;
  return 0;
}
