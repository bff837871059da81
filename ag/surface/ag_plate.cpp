/* ag_plate.cpp: the AG_PLATE class (id 32): the frame's normal and shift,
 * boundary records, the slab box, transforms, and the class slots with
 * their check, compare, print and stream.  Plates come from the generic
 * new and read operations; their streams are outside input. */
#include <string.h>

#include "ag/ag.h"

// The position of each text is the value plate_check returns for that fault, so texts and return
// codes must change together; entry 0 gives the number of the others.
static const char *const kCheckMessages[] = {
    "0: 7 (number of valid AG_PLATE ag_check() messages)",
    "1: The AG_PLATE object class record is corrupt.",
    "2: (->P10 - ->P00) and (->P01 - ->P00) are not orthoganal",
    "3: ->thickness <= 0.0",
    "4: ->boundary_count <= 0",
    "5: ->boundary[] array has a NULL boundary",
    "6: ->boundary[] array has a bad boundary component",
    "7: ->nurbs_representation is bad",
};
// Indexed by the result of plate_compare, including the 6 and 7 passed up from compare_boundary.
// The difference in shift has the last number because it is also tested last.
static const char *const kCompareMessages[] = {
    "0: 8 (number of valid AG_PLATE ag_compare() messages)",
    "1: Different P00",
    "2: Different P01",
    "3: Different P10",
    "4: Different thickness",
    "5: Different boundary_count",
    "6: Unable to compare boundaries",
    "7: Different boundary components",
    "8: Different shift",
};
static const AG_MESSAGES kMessages = {kCheckMessages, kCompareMessages};

// The downcast is unchecked, so ob must already be known to be a plate; the class slots below
// depend on that.
static AG_PLATE *Plate(AG_OB *ob) { return static_cast<AG_PLATE *>(ob); }

/* ------------------------------------------------------------------------
 * Frame and boundaries
 * ------------------------------------------------------------------------ */

/* The two sides of the frame. */
static void sides(const AG_PLATE *p, double *a, double *b) {
  // Neither side is normalized. Side a runs from P00 to P10 and b from P00 to P01, and swapping
  // them would turn the normal around.
  ag_v_sub(p->P10, p->P00, a, 3);
  ag_v_sub(p->P01, p->P00, b, 3);
}

// Takes the cross product of the sides and scales it to length 1. With P00 at the origin, P10 =
// (2,0,0) and P01 = (0,3,0), n is (0,0,1). A degenerate frame gives -1 and a zero n, so a caller
// that has a normal also knows the sides span a plane.
int ag_plate_normal(const AG_PLATE *p, double *n) {
  if (!p || !n) return -1;
  double a[3], b[3];
  sides(p, a, b);
  if (ag_v_cross_par(a, b, n) != 0 || !ag_v_unit(n, 3)) {
    ag_v_set_zero(n, 3);
    return -1;
  }
  return 0;
}

// The normal is taken once, before a corner moves, so all three corners move by the same vector
// and the sides stay as they were. A null plate or a degenerate frame gives -1 with nothing
// changed.
int ag_plate_shift(double d, AG_PLATE *p) {
  double n[3];
  if (ag_plate_normal(p, n) != 0) return -1;
  ag_v_dec_s(d, n, p->P00, 3);
  ag_v_dec_s(d, n, p->P10, 3);
  ag_v_dec_s(d, n, p->P01, 3);
  p->shift += d;
  return 0;
}

// Each output may be null when the caller doesn't need that corner.
int ag_plate_get_pts(const AG_PLATE *p, double *P00, double *P10, double *P01) {
  if (!p) return -1;
  if (P00) ag_v_copy(p->P00, P00, 3);
  if (P10) ag_v_copy(p->P10, P10, 3);
  if (P01) ag_v_copy(p->P01, P01, 3);
  return 0;
}

int ag_plate_nbnd(const AG_PLATE *p) { return p ? p->boundary_count : 0; }

// The boundary stays the property of the plate. Null can mean a bad index, no array, or an empty
// slot in the array.
AG_PLATE_BND *ag_plate_bnd(const AG_PLATE *p, int i) {
  if (!p || !p->boundary || i < 0 || i >= p->boundary_count) return nullptr;
  return p->boundary[i];
}

// A type byte is also the number of points its segment brings: 1 for a line (its start), 2 for an
// arc (its start and a point on it). The end is the next segment's start. A closed loop {1,1,2}
// has 4 points; an open one {1,2,0} has 1 + 2 + 0 and one more for its last point, also 4.
int ag_plate_bnd_npts(const AG_PLATE_BND *bnd) {
  if (!bnd || bnd->nseg < 1 || !bnd->segtype) return 0;
  long n = 0;
  for (int s = 0; s < bnd->nseg; s++) n += bnd->segtype[s];
  if (bnd->segtype[bnd->nseg - 1] == 0) n++;
  return (int)n;  // at most 255 per segment of at most 2^20 segments
}

void ag_plate_db_bnd(AG_PLATE_BND **bnd) {
  if (!bnd || !*bnd) return;
  AG_PLATE_BND *b = *bnd;
  *bnd = nullptr;
  // The arrays are released only when nseg is positive, so code that builds a boundary must set
  // nseg before it attaches them, as copy_boundary and read_boundary do.
  if (b->nseg > 0) {
    ag_mem_free(&b->segtype);
    ag_mem_free(&b->pts);
  }
  ag_mem_free(&b);
}

/* ------------------------------------------------------------------------
 * Check and compare
 * ------------------------------------------------------------------------ */

static int bad_boundary(const AG_PLATE_BND *b) {
  // The null tests come first because the loop reads segtype.
  if (b->nseg < 2 || !b->segtype || !b->pts) return 1;
  for (int s = 0; s < b->nseg; s++)
    if (b->segtype[s] != AG_PLATE_SEG_LINE && b->segtype[s] != AG_PLATE_SEG_ARC) return 1;
  return 0;
}

static int plate_check(AG_OB *ob) {
  const AG_PLATE *p = Plate(ob);
  // The class record is verified before the other fields are read, and the first failing test
  // decides the result.
  if (ag_class_verify(p->rec, AG_ID_GOB, "AG_PLATE", sizeof(AG_PLATE))) return 1;
  double a[3], b[3], c[3];
  sides(p, a, b);
  if (ag_v_cross_par(a, b, c) != 0) return 2;
  const double dot = ag_v_dot(a, b, 3);
  // This is the squared cosine of the angle between the sides, which equals the squared sine of
  // their deviation from a right angle, so it compares with the tolerance without a root or an arc
  // function. Sides (1,0,0) and (0.1,1,0) give 0.01 / 1.01, about 0.0099.
  if (dot * dot / (ag_v_len2(a, 3) * ag_v_len2(b, 3)) > ag_sin2_ang_tol) return 2;
  // Written as a negation so that a NaN thickness is refused too.
  if (!(p->thickness > 0.0)) return 3;
  if (p->boundary_count <= 0) return 4;
  if (!p->boundary) return 5;
  // The whole array is searched for nulls before bad_boundary runs, since that function
  // dereferences its argument. A null in slot 3 is therefore reported as 5 even when slot 0 is
  // bad.
  for (int i = 0; i < p->boundary_count; i++)
    if (!p->boundary[i]) return 5;
  for (int i = 0; i < p->boundary_count; i++)
    if (bad_boundary(p->boundary[i])) return 6;
  // The representation is optional, and its own check result is reduced to the single code 7.
  if (p->nurbs_representation && ag_check(p->nurbs_representation) != 0) return 7;
  return 0;
}

/* 0 when the boundaries agree, 6 when they cannot be compared, 7 when
 * they differ. */
static int compare_boundary(const AG_PLATE_BND *a, const AG_PLATE_BND *b) {
  if (!a || !b) return 6;
  if (a->nseg != b->nseg) return 7;
  if (a->nseg < 2 || !a->segtype || !b->segtype) return 6;
  // The segment counts are equal by now, so one length serves both arrays. Equal type bytes also
  // mean equal point counts, which is why n is taken from a alone.
  if (memcmp(a->segtype, b->segtype, (size_t)a->nseg) != 0) return 7;
  const int n = ag_plate_bnd_npts(a);
  // Fewer than 3 points cannot be compared: a closed loop of two lines has only 2, while a line
  // and an arc have 3.
  if (!a->pts || !b->pts || n < 3) return 6;
  for (int i = 0; i < n; i++)
    if (!ag_v_eq_rel(a->pts + 2 * i, b->pts + 2 * i, 2)) return 7;
  return 0;
}

// The representation takes no part in the comparison. Codes follow the order of the tests, so
// later differences stay hidden behind the first.
static int plate_compare(AG_OB *oa, AG_OB *ob) {
  const AG_PLATE *a = Plate(oa), *b = Plate(ob);
  if (!ag_v_eq_rel(a->P00, b->P00, 3)) return 1;
  if (!ag_v_eq_rel(a->P01, b->P01, 3)) return 2;
  if (!ag_v_eq_rel(a->P10, b->P10, 3)) return 3;
  if (!ag_v_eq_rel(&a->thickness, &b->thickness, 1)) return 4;
  if (a->boundary_count != b->boundary_count) return 5;
  if (a->boundary_count < 1 || !a->boundary || !b->boundary) return 6;
  // Boundaries are compared from the last to the first, so the code comes from the highest index
  // that disagrees. If boundary 2 gives 6 and boundary 0 gives 7, the result is 6.
  for (int i = a->boundary_count; i-- > 0;) {
    const int r = compare_boundary(a->boundary[i], b->boundary[i]);
    if (r) return r;
  }
  if (!ag_v_eq_rel(&a->shift, &b->shift, 1)) return 8;
  return 0;
}

/* ------------------------------------------------------------------------
 * Life
 * ------------------------------------------------------------------------ */

static AG_OB *plate_new(void) {
  // Zero filling leaves no boundaries and no representation, so a plate can be deleted right after
  // it is made. It does not pass plate_check until its corners, thickness and boundaries are set.
  AG_PLATE *p = (AG_PLATE *)ag_mem_zalloc(sizeof(AG_PLATE));
  if (p) p->rec = AG_ID_PLATE;
  return p;
}

static void free_boundaries(AG_PLATE *p) {
  // Empty slots are skipped by ag_plate_db_bnd, so an array that was only partly filled can be
  // released here.
  for (int i = 0; p->boundary && i < p->boundary_count; i++)
    ag_plate_db_bnd(&p->boundary[i]);
  // boundary_count is not reset, so the plate must not be used as one with boundaries after this;
  // plate_delete frees it next.
  ag_mem_free(&p->boundary);
}

static int plate_delete(AG_OB **ob) {
  AG_PLATE *p = Plate(*ob);
  // The plate owns its representation, so both go together.
  ag_ob_delete(&p->nurbs_representation);
  free_boundaries(p);
  ag_mem_free(&p);
  *ob = nullptr;
  return 0;
}

/* A copy of one boundary; *ok becomes 0 when it cannot be allocated. */
static AG_PLATE_BND *copy_boundary(const AG_PLATE_BND *b, int *ok) {
  // An empty slot is copied as an empty slot and leaves *ok alone, which is why the caller tests
  // ok and not the returned pointer.
  if (!b) return nullptr;
  AG_PLATE_BND *c = (AG_PLATE_BND *)ag_mem_zalloc(sizeof(AG_PLATE_BND));
  if (!c) {
    *ok = 0;
    return nullptr;
  }
  c->nseg = b->nseg;
  // Without a full set of source arrays the copy keeps nseg but has neither array.
  if (b->nseg < 1 || !b->segtype || !b->pts) return c;
  const int n = ag_plate_bnd_npts(b);
  c->segtype = (unsigned char *)ag_mem_alloc((size_t)b->nseg);
  // Room for at least one point is requested, so a count of 0 does not become a request for zero
  // bytes, whose null result could look like a failure.
  c->pts = (double *)ag_mem_alloc((size_t)(2 * (n > 0 ? n : 1)) * sizeof(double));
  if (!c->segtype || !c->pts) {
    // nseg is positive here, so this also frees whichever of the two arrays was obtained.
    ag_plate_db_bnd(&c);
    *ok = 0;
    return nullptr;
  }
  memcpy(c->segtype, b->segtype, (size_t)b->nseg);
  memcpy(c->pts, b->pts, (size_t)(2 * n) * sizeof(double));
  return c;
}

// Builds an independent plate with its own boundaries. The representation is not carried over.
static AG_OB *plate_copy(AG_OB *ob) {
  const AG_PLATE *p = Plate(ob);
  AG_PLATE *c = Plate(ag_ob_new(AG_ID_PLATE));
  if (!c) return nullptr;
  ag_plate_get_pts(p, c->P00, c->P10, c->P01);
  c->shift = p->shift;
  c->thickness = p->thickness;
  c->boundary_count = p->boundary_count;
  if (p->boundary_count <= 0 || !p->boundary) return c;
  // The slots must start as null: boundary_count is already set, so deleting the copy after a
  // failure halfway walks over slots that were never filled.
  c->boundary = (AG_PLATE_BND **)ag_mem_zalloc((size_t)p->boundary_count *
                                               sizeof(AG_PLATE_BND *));
  int ok = c->boundary != nullptr;
  for (int i = 0; ok && i < p->boundary_count; i++)
    c->boundary[i] = copy_boundary(p->boundary[i], &ok);
  if (!ok) ag_ob_delete_as(&c);
  return c;
}

/* ------------------------------------------------------------------------
 * Print
 * ------------------------------------------------------------------------ */

static void print_point(int number, const AG_PLATE_BND *b, int index) {
  // The printed number is separate from the index into pts, where point j takes entries 2j and 2j
  // + 1.
  ag_print_fmt("    point %d:  %g %g\n", number, b->pts[2 * index], b->pts[2 * index + 1]);
}

static void print_boundary(const AG_PLATE_BND *b, int i) {
  if (i == 0)
    ag_print_fmt("  OUTER PLATE BOUNDARY\n");
  else
    ag_print_fmt("  INNER PLATE BOUNDARY %d\n", i);
  if (!b || !b->segtype || !b->pts) return;
  const int n = ag_plate_bnd_npts(b);
  int at = 0;
  // Here at is the index of the segment's start point and moves on by the points the segment uses.
  // Types {1,2,1} start at points 0, 1 and 3, with point 2 as the arc's through point. The test
  // against n keeps damaged types from reading past pts.
  for (int s = 0; s < b->nseg && at < n; s++) {
    print_point(at, b, at);
    const int type = b->segtype[s];
    if (type == AG_PLATE_SEG_LINE) {
      ag_print_fmt("      line segment\n");
      at += 1;
    } else if (type == AG_PLATE_SEG_ARC && at + 1 < n) {
      ag_print_fmt("      arc segment through %g %g\n", b->pts[2 * (at + 1)],
                   b->pts[2 * (at + 1) + 1]);
      at += 2;
    } else {
      ag_print_fmt("      unknown segment ( %d )\n", type);
      at += 1;
    }
  }
  // Point 0 is printed again to show where the loop closes.
  if (n > 0) print_point(0, b, 0);
}

static int plate_print(AG_OB *ob, int level) {
  // Level 0 prints nothing, level 1 the plate's own values, and level 2 or more adds the points of
  // each boundary.
  if (level == 0) return 0;
  const AG_PLATE *p = Plate(ob);
  ag_print_fmt("  P00            %g %g %g\n", p->P00[0], p->P00[1], p->P00[2]);
  ag_print_fmt("  P10            %g %g %g\n", p->P10[0], p->P10[1], p->P10[2]);
  ag_print_fmt("  P01            %g %g %g\n", p->P01[0], p->P01[1], p->P01[2]);
  ag_print_fmt("  thickness      %g\n", p->thickness);
  ag_print_fmt("  shift          %g\n", p->shift);
  ag_print_fmt("  boundary_count %d\n", p->boundary_count);
  // A class without a name is printed as empty text, because a null must not reach %s.
  const char *name =
      p->nurbs_representation ? ag_class_name(p->nurbs_representation->rec) : nullptr;
  ag_print_fmt("  nurbs_representation: %s\n",
               p->nurbs_representation ? (name ? name : "") : "NULL");
  if (level < 2) return 0;
  for (int i = 0; p->boundary && i < p->boundary_count; i++)
    print_boundary(p->boundary[i], i);
  return 0;
}

/* ------------------------------------------------------------------------
 * Stream
 * ------------------------------------------------------------------------ */

/* Byte items go through the installed write and read functions as they
 * are (items of one byte have no byte order). */
static int write_bytes(const unsigned char *bytes, int count, void *stream) {
  // The setter is called with null to obtain the function now installed.
  AG_WRITE_FN write = ag_set_write_fn(nullptr);
  if (count == 0) return 0;
  // A short count is a failure, as is a missing function or stream; an empty item succeeded above
  // without needing either.
  return write && stream && write(bytes, 1, count, stream) == count ? 0 : -1;
}

static int read_bytes(unsigned char *bytes, int count, void *stream) {
  AG_READ_FN read = ag_set_read_fn(nullptr);
  if (count == 0) return 0;
  return read && stream && read(bytes, 1, count, stream) == count ? 0 : -1;
}

// The order of the items is the format that plate_read expects, so both must change together. The
// representation is not written. A failure can come after part of the plate has gone out.
static int plate_write(AG_OB *ob, void *stream) {
  const AG_PLATE *p = Plate(ob);
  if (ag_write_dbls(p->P00, 3, stream) != 0 || ag_write_dbls(p->P10, 3, stream) != 0 ||
      ag_write_dbls(p->P01, 3, stream) != 0 || ag_write_dbl(p->thickness, stream) != 0 ||
      ag_write_dbl(p->shift, stream) != 0 || ag_write_int(p->boundary_count, stream) != 0)
    return -1;
  for (int i = 0; i < p->boundary_count; i++) {
    const AG_PLATE_BND *b = ag_plate_bnd(p, i);
    // Boundaries that read_boundary would refuse for their segment count are not written. The
    // plate's count is already in the stream by then, so the output of a failed write is
    // incomplete.
    if (!b || b->nseg < 2 || !b->segtype || !b->pts) return -1;
    // Twice the number of points: an open loop keeps its last point.
    const int m = 2 * ag_plate_bnd_npts(b);
    // The number of doubles follows from the type bytes, but it is stored as well so that the
    // reader can compare the two.
    if (ag_write_int(b->nseg, stream) != 0 || write_bytes(b->segtype, b->nseg, stream) != 0 ||
        ag_write_int(m, stream) != 0 || ag_write_dbls(b->pts, m, stream) != 0)
      return -1;
  }
  return 0;
}

/* Items of outside input are taken in pieces of this many, the array
 * growing as they arrive, so that a short stream never makes the whole
 * array its counts announce. */
#define AG_PLATE_READ_CHUNK 4096

/* Reads count items of size bytes with read_one into a new array grown
 * piece by piece: the array, or null when an item cannot be read or the
 * array cannot grow. */
template <typename T, typename F>
static T *read_growing(int count, F read_one) {
  // For a count of 10000 the capacity goes 4096, 8192, 10000: it doubles, and the last step stops
  // at the count.
  size_t capacity = count < AG_PLATE_READ_CHUNK ? (size_t)count : AG_PLATE_READ_CHUNK;
  // One item is allocated even for a count of 0, so that null can only mean failure.
  T *items = (T *)ag_mem_alloc((capacity > 0 ? capacity : 1) * sizeof(T));
  for (size_t i = 0; items && i < (size_t)count; i++) {
    if (i == capacity) {
      const size_t grown = capacity * 2 < (size_t)count ? capacity * 2 : (size_t)count;
      T *bigger = (T *)ag_mem_alloc(grown * sizeof(T));
      // Items are moved as raw bytes, so T must be a type that may be copied with memcpy. All
      // capacity items are filled at this point.
      if (bigger) memcpy(bigger, items, capacity * sizeof(T));
      // The old array goes whether or not the bigger one was obtained; without one, items becomes
      // null and the loop ends.
      ag_mem_free(&items);
      items = bigger;
      capacity = grown;
      if (!items) break;
    }
    // Both the loop condition and the return value rely on ag_mem_free setting items to null.
    if (read_one(&items[i]) != 0) ag_mem_free(&items);
  }
  return items;
}

/* Type bytes 1 or 2, and a 0 only as the last byte. */
static int types_valid(const unsigned char *types, int nseg) {
  for (int s = 0; s < nseg; s++) {
    const int t = types[s];
    if (t != AG_PLATE_SEG_LINE && t != AG_PLATE_SEG_ARC && !(t == 0 && s == nseg - 1))
      return 0;
  }
  return 1;
}

static AG_PLATE_BND *read_boundary(void *stream) {
  int nseg = 0, m = 0;
  // The range is tested before anything is allocated or sized from nseg.
  if (ag_read_int(&nseg, stream) != 0 || nseg < 2 || nseg > AG_PLATE_MAX_SEGMENTS)
    return nullptr;
  AG_PLATE_BND *b = (AG_PLATE_BND *)ag_mem_zalloc(sizeof(AG_PLATE_BND));
  if (!b) return nullptr;
  // Set before the arrays arrive, so that ag_plate_db_bnd releases them on the failure paths
  // below.
  b->nseg = nseg;
  b->segtype = read_growing<unsigned char>(
      nseg, [&](unsigned char *x) { return read_bytes(x, 1, stream); });
  // The types are validated before the points are counted from them, and the stream's m must
  // agree. Types {1,2,0} mean 4 points, so m must be 8.
  if (!b->segtype || !types_valid(b->segtype, nseg) || ag_read_int(&m, stream) != 0 ||
      m != 2 * ag_plate_bnd_npts(b)) {
    ag_plate_db_bnd(&b);
    return nullptr;
  }
  b->pts = read_growing<double>(m, [&](double *x) { return ag_read_dbl(x, stream); });
  // Deleting clears b, so the return below gives null on failure.
  if (!b->pts) ag_plate_db_bnd(&b);
  return b;
}

// The plate must come in without boundaries, since the array is sized from a capacity of 0. On -1
// it keeps what was read so far, in a state that plate_delete can release.
static int plate_read(void *stream, AG_OB *ob) {
  AG_PLATE *p = Plate(ob);
  int count = 0;
  if (ag_read_dbls(p->P00, 3, stream) != 0 || ag_read_dbls(p->P10, 3, stream) != 0 ||
      ag_read_dbls(p->P01, 3, stream) != 0 || ag_read_dbl(&p->thickness, stream) != 0 ||
      ag_read_dbl(&p->shift, stream) != 0 || ag_read_int(&count, stream) != 0)
    return -1;
  // A count of 0 is accepted here, although plate_check reports such a plate with 4.
  if (count < 0 || count > AG_PLATE_MAX_BOUNDARIES) return -1;
  // Boundaries are made as they are read; the array grows with them and
  // boundary_count counts the ones held.
  int capacity = 0;
  for (int i = 0; i < count; i++) {
    if (i == capacity) {
      // The first array has up to 8 slots, then it doubles without passing count: 8, 16, 20 for a
      // count of 20.
      const int grown = capacity ? (2 * capacity < count ? 2 * capacity : count)
                                 : (count < 8 ? count : 8);
      AG_PLATE_BND **bigger =
          (AG_PLATE_BND **)ag_mem_zalloc((size_t)grown * sizeof(AG_PLATE_BND *));
      if (!bigger) return -1;
      for (int j = 0; j < p->boundary_count; j++) bigger[j] = p->boundary[j];
      // Only the old pointer array is freed; the boundaries themselves now hang on the bigger one.
      ag_mem_free(&p->boundary);
      p->boundary = bigger;
      capacity = grown;
    }
    AG_PLATE_BND *b = read_boundary(stream);
    if (!b) return -1;
    // The count goes up only once a complete boundary is in place, so it never includes an empty
    // slot.
    p->boundary[p->boundary_count++] = b;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Size, box, transforms
 * ------------------------------------------------------------------------ */

static long plate_size(AG_OB *ob) {
  const AG_PLATE *p = Plate(ob);
  long bytes = (long)sizeof(AG_PLATE);
  for (int i = 0; p->boundary && i < p->boundary_count; i++) {
    bytes += (long)sizeof(AG_PLATE_BND *);
    const AG_PLATE_BND *b = p->boundary[i];
    if (!b) continue;
    bytes += (long)sizeof(AG_PLATE_BND);
    // One byte for each segment and two doubles for each point: a closed loop of 4 lines adds 4 +
    // 64 = 68 bytes where a double has 8.
    if (b->nseg > 0)
      bytes += (long)b->nseg + 2L * ag_plate_bnd_npts(b) * (long)sizeof(double);
  }
  // A result of 0 or less from the representation adds nothing.
  const long nurbs = ag_ob_size(p->nurbs_representation);
  if (nurbs > 0) bytes += nurbs;
  return bytes;
}

// A plate stores no box, so there is none to hand out or to set; plate_box_get works it out on
// each call.
static AG_MMBOX *plate_box_of(AG_OB *) { return nullptr; }
static int plate_box_set(AG_OB *, const double *, const double *) { return -1; }
static int plate_dim(AG_OB *) { return 3; }

static int plate_box_get(AG_OB *ob, double *min, double *max) {
  const AG_PLATE *p = Plate(ob);
  double n[3];
  if (ag_plate_normal(p, n) != 0) return -1;
  double corner[8][3];
  ag_v_copy(p->P00, corner[0], 3);
  ag_v_copy(p->P10, corner[1], 3);
  ag_v_copy(p->P01, corner[2], 3);
  // The fourth corner completes the parallelogram as P10 + P01 - P00: (3,1,0) + (1,4,0) - (1,1,0)
  // = (3,4,0). The boundaries are not looked at, so the box is that of the frame.
  ag_v_comb_sub(1.0, p->P10, 1.0, p->P01, p->P00, corner[3], 3);
  for (int k = 0; k < 4; k++) {
    // The shift is applied first, because the opposite corner is then made from the moved one and
    // both faces must carry it. With n = (0,0,1), corners at z = 0, shift 0.5 and thickness 2, the
    // faces lie at z = -0.5 and -2.5.
    ag_v_dec_s(p->shift, n, corner[k], 3);
    ag_v_sub_s(corner[k], p->thickness, n, corner[k + 4], 3);
  }
  for (int x = 0; x < 3; x++) {
    double lo = corner[0][x], hi = corner[0][x];
    for (int k = 1; k < 8; k++) {
      if (corner[k][x] < lo) lo = corner[k][x];
      if (corner[k][x] > hi) hi = corner[k][x];
    }
    // Either output may be null.
    if (min) min[x] = lo;
    if (max) max[x] = hi;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Boundaries as curves, and the visit
 * ------------------------------------------------------------------------ */

/* The space point of the frame coordinates xy, moved by -shift along the
 * unit normal n. */
static void frame_point(const AG_PLATE *p, const double *n, const double *xy, double *X) {
  double a[3], b[3];
  sides(p, a, b);
  // Boundary coordinates are lengths along the sides, and dividing by the side's length turns them
  // into fractions: 1 along a side of length 4 gives s = 0.25. Both sides need a length above 0,
  // which callers establish by getting a normal first.
  const double s = xy[0] / ag_v_len(a, 3), t = xy[1] / ag_v_len(b, 3);
  for (int k = 0; k < 3; k++)
    X[k] = (1.0 - s - t) * p->P00[k] + s * p->P10[k] + t * p->P01[k] - p->shift * n[k];
}

/* Appends bs to crv over [*at, *at + 1]; false (bs deleted) for none. */
static bool append_piece(AG_CURVE *crv, AG_SPLINE *bs, double *at) {
  if (!bs) return false;
  // Each piece gets an interval of length 1 that starts where the previous one ended, so the
  // curve's parameter runs on without gaps.
  ag_bs_reparam(bs, *at, *at + 1.0);
  ag_crv_add_bs(crv, bs);
  *at += 1.0;
  return true;
}

// Walks the type bytes, lifts the points into space and joins one line or arc per segment. The
// caller owns the curve. Null is returned for a missing boundary, a degenerate frame, a bad type
// or a piece that cannot be built.
AG_CURVE *ag_plate_bnd_crv(AG_PLATE *p, int i) {
  const AG_PLATE_BND *b = ag_plate_bnd(p, i);
  double n[3];
  if (!b || ag_plate_normal(p, n) != 0) return nullptr;
  AG_CURVE *crv = ag_bld_crv(3);
  if (!crv) return nullptr;
  const bool open = b->nseg > 0 && b->segtype[b->nseg - 1] == 0;
  // The final 0 of an open loop only marks its last point and makes no piece.
  const int nseg = open ? b->nseg - 1 : b->nseg;
  const int npts = ag_plate_bnd_npts(b);
  // The last segment of a closed loop ends at point 0.
  const auto point2 = [b, npts](int j) { return b->pts + 2 * (j == npts ? 0 : j); };
  double at = 0.0;
  int k = 0;
  bool ok = true;
  for (int seg = 0; seg < nseg && ok; seg++) {
    const int type = b->segtype[seg];
    // A closed loop may end at index npts, which point2 maps to point 0; an open one must stop at
    // npts - 1. In the closed loop {1,1,2} with 4 points the arc starts at 2 and ends at 4, that
    // is, at point 0.
    if ((type != 1 && type != 2) || k + type > (open ? npts - 1 : npts)) {
      ok = false;
      break;
    }
    double S[3], E[3];
    frame_point(p, n, point2(k), S);
    frame_point(p, n, point2(k + type), E);
    if (type == 1) {
      ok = append_piece(crv, ag_bld_line_bs(S, E, 3), &at);
    } else {
      // The through point is copied because ag_pt2_push_mid works on its argument, and the stored
      // boundary must stay as it is.
      double T2[2] = {point2(k + 1)[0], point2(k + 1)[1]}, T[3];
      ag_pt2_push_mid(point2(k), point2(k + 2), T2);
      frame_point(p, n, T2, T);
      int status = 0;
      AG_SPLINE *arc = ag_bs_circle_bld(S, T, E, 3, &status);
      // If no circle can be built through the three points, two lines by way of T take its place,
      // and the segment then covers two units of the parameter instead of one.
      ok = arc ? append_piece(crv, arc, &at)
               : append_piece(crv, ag_bld_line_bs(S, T, 3), &at) &&
                     append_piece(crv, ag_bld_line_bs(T, E, 3), &at);
    }
    // The end point is shared with the next segment, so k moves by the type and not by the number
    // of points touched.
    k += type;
  }
  if (!ok) {
    ag_ob_delete_as(&crv);
    return nullptr;
  }
  crv->form = open ? 0 : 1;
  return crv;
}

static int plate_visit(AG_OB *ob) {
  AG_PLATE *p = Plate(ob);
  // A representation stands in for the boundaries, which are then not visited.
  if (p->nurbs_representation) return ag_ob_visit(p->nurbs_representation);
  int result = 0;
  for (int i = 0; i < p->boundary_count; i++) {
    AG_CURVE *crv = ag_plate_bnd_crv(p, i);
    // A failure is remembered but does not stop the loop, so the remaining boundaries still get
    // their visit.
    if (ag_ob_visit(crv) != 0) result = -1;
    // The curve was made only for this visit and belongs to this function.
    ag_ob_delete_as(&crv);
  }
  return result;
}

/* Brings shift back to 0 (moving the corners onto the shifted frame),
 * transforms the corners with op, then the representation with rep_op:
 * the representation's result, 0 without one; -1 when op fails. */
template <typename F, typename G>
static int transform(AG_PLATE *p, F op, G rep_op) {
  if (p->shift != 0.0) ag_plate_shift(-p->shift, p);
  double *const corners[3] = {p->P00, p->P10, p->P01};
  // Corners are changed in place one after the other. If op fails on a later one, the earlier ones
  // keep their new positions and the representation is not touched.
  for (double *X : corners)
    if (op(X) != 0) return -1;
  return p->nurbs_representation ? rep_op(p->nurbs_representation) : 0;
}

static int plate_mirror(AG_OB *ob, const double *Q, const double *m) {
  return transform(
      Plate(ob),
      [&](double *X) {
        // Moves X by twice its distance to the plane through Q, so m must have length 1. With Q at
        // the origin and m = (0,0,1), a point at z = 3 moves by -6 to z = -3.
        ag_v_inc_s(2.0 * ag_v_dot_diff(Q, X, m, 3), m, X, 3);
        return 0;
      },
      [&](AG_OB *r) { return ag_mirror(r, Q, m); });
}

static int plate_scale(AG_OB *ob, const double *Z, double s) {
  AG_PLATE *p = Plate(ob);
  // The thickness is a length outside the corners, so transform does not reach it. A negative s
  // makes it negative, which plate_check reports.
  p->thickness *= s;
  return transform(
      p,
      [&](double *X) {
        // Z stays fixed: with s = 2, a coordinate 3 and a centre at 1 give 6 - 1 = 5.
        ag_v_comb(s, X, 1.0 - s, Z, X, 3);
        return 0;
      },
      [&](AG_OB *r) { return ag_scale(r, Z, s); });
}

static int plate_matrix(AG_OB *ob, double **M) {
  return transform(
      Plate(ob),
      [&](double *X) {
        // M is used as four rows of four with the translation in the last column, and w comes from
        // the bottom row. A point with w = 0 has no finite image, so the transform fails.
        const double w = ag_v_dot(M[3], X, 3) + M[3][3];
        if (w == 0.0) return -1;
        // Every row needs the old X, so the result is collected in Y before X is overwritten.
        double Y[3];
        for (int i = 0; i < 3; i++) Y[i] = (ag_v_dot(M[i], X, 3) + M[i][3]) / w;
        ag_v_copy(Y, X, 3);
        return 0;
      },
      [&](AG_OB *r) { return ag_transform(r, M); });
}

static int plate_translate(AG_OB *ob, const double *d) {
  return transform(
      Plate(ob),
      [&](double *X) {
        ag_v_add(X, d, X, 3);
        return 0;
      },
      [&](AG_OB *r) { return ag_translate(r, d); });
}

static constexpr AG_CLASS_RECORD make_record() {
  AG_CLASS_RECORD r = {};
  r.parent = AG_ID_GOB;  // set here: registration only stores the record
  r.name = "AG_PLATE";
  r.size = sizeof(AG_PLATE);
  r.messages = &kMessages;
  r.ob.check = plate_check;
  r.ob.compare = plate_compare;
  r.ob.copy = plate_copy;
  r.ob.new_ob = plate_new;
  r.ob.delete_ob = plate_delete;
  r.ob.print = plate_print;
  r.ob.read = plate_read;
  r.ob.write = plate_write;
  // A plate is not linked to neighbours, an owner or sub-objects, so these slots use the shared
  // functions that answer null or zero.
  r.ob.next = ag_slot_null_ob;
  r.ob.prev = ag_slot_null_ob;
  r.ob.owner_of = ag_slot_null_ob;
  r.ob.sub_ob = ag_slot_null_sub;
  r.ob.count_sub = ag_slot_zero;
  r.ob.mem_size = plate_size;
  r.ob.visit = plate_visit;
  r.gob.box_of = plate_box_of;
  // With no stored box there is nothing to bring up to date.
  r.gob.box_update = ag_slot_zero;
  r.gob.box_get = plate_box_get;
  r.gob.box_set = plate_box_set;
  r.gob.dim = plate_dim;
  r.gob.mirror = plate_mirror;
  r.gob.scale = plate_scale;
  r.gob.matrix = plate_matrix;
  r.gob.translate = plate_translate;
  return r;
}

// The table keeps this record's address, so it must last as long as the program.
static AG_CLASS_RECORD s_record = make_record();

void ag_reg_plate(AG_CLASS_RECORD **table) {
  // The table needs more than AG_ID_PLATE entries; its length is not tested here.
  table[AG_ID_PLATE] = &s_record;
}
