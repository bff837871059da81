/* ag_mesh_int.h: what the four mesh class modules share (internal to the
 * kernel): record casts, the growth and removal of the vertex edge arrays
 * and edge face arrays, and a face's walk along its edges. */
#ifndef AG_MESH_INT_H
#define AG_MESH_INT_H

#include "ag/ag.h"

inline AG_MESH *ag_mesh_of(AG_OB *ob) { return static_cast<AG_MESH *>(ob); }
inline AG_MESHVERTEX *ag_mvert_of(AG_OB *ob) {
  return static_cast<AG_MESHVERTEX *>(ob);
}
inline AG_MESHEDGE *ag_medge_of(AG_OB *ob) {
  return static_cast<AG_MESHEDGE *>(ob);
}
inline AG_MESHFACE *ag_mface_of(AG_OB *ob) {
  return static_cast<AG_MESHFACE *>(ob);
}
/* The object extension of a vertex whose type is not 0. */
inline AG_MESHVERTEX_OB *ag_mvert_ext(const AG_MESHVERTEX *v) {
  return static_cast<AG_MESHVERTEX_OB *>(const_cast<AG_MESHVERTEX *>(v));
}

/* A vertex on the object at its parameters (t for type 1, u and v for
 * type 2) whose point P the caller has just evaluated there, as
 * ag_bld_mvert_crv and ag_bld_mvert_srf would make it without evaluating
 * again; null for another type, an object of no vertex dimension, or a
 * failed allocation. */
AG_MESHVERTEX *ag_bld_mvert_ob_at(AG_OB *object, int type, const double *params,
                                  const double *P);

/* count rounded up to a multiple of step. */
inline unsigned ag_mesh_round_up(unsigned count, unsigned step) {
  return (count + step - 1) / step * step;
}

/* A new array of count null pointers; null when it cannot be allocated.
 * (Cleared by hand: a cleared allocation would bypass the test builds'
 * allocation-failure injection.) */
template <typename T>
inline T **ag_mesh_null_array(unsigned count) {
  T **a = (T **)ag_mem_alloc((size_t)count * sizeof(T *));
  for (unsigned i = 0; a && i < count; i++) a[i] = nullptr;
  return a;
}

/* The array that holds count + extra entries in steps of step, made when
 * count's capacity is too small: 0 with *grown null when no growth is
 * needed, 0 with a new array holding the old entries (the rest null) in
 * *grown, -1 when the new count exceeds AG_MESH_COUNT_MAX or the array
 * cannot be allocated.  Nothing is installed, so several arrays can be
 * grown before any of them is changed. */
template <typename T>
inline int ag_mesh_grow(T **array, unsigned count, unsigned extra,
                        unsigned step, T ***grown) {
  *grown = nullptr;
  const unsigned want = count + extra;
  if (want > AG_MESH_COUNT_MAX) return -1;
  const unsigned have = array ? ag_mesh_round_up(count, step) : 0;
  if (want <= have) return 0;
  const unsigned capacity = ag_mesh_round_up(want, step);
  T **made = ag_mesh_null_array<T>(capacity);
  if (!made) return -1;
  for (unsigned i = 0; array && i < count; i++) made[i] = array[i];
  *grown = made;
  return 0;
}

/* Puts item at the end of an array after ag_mesh_grow gave grown. */
template <typename T>
inline void ag_mesh_append(T ***array, unsigned *count, T **grown, T *item) {
  if (grown) {
    ag_mem_free(array);
    *array = grown;
  }
  (*array)[(*count)++] = item;
}

/* Removes every entry equal to item from the array of *count entries:
 * later entries move down and the freed places become null; the array is
 * freed when it empties.  With shrink_step, a count that drops onto a
 * multiple of it reallocates the array to exactly that count (kept as it
 * is when the smaller array cannot be had). */
template <typename T>
inline void ag_mesh_remove(T ***array, unsigned *count, const T *item,
                           unsigned shrink_step) {
  if (!*array) return;
  for (unsigned i = 0; i < *count;) {
    if ((*array)[i] != item) {
      i++;
      continue;
    }
    const unsigned left = --*count;
    if (left == 0) {
      ag_mem_free(array);
      return;
    }
    if (shrink_step && left % shrink_step == 0) {
      T **smaller = (T **)ag_mem_alloc((size_t)left * sizeof(T *));
      if (smaller) {
        for (unsigned j = 0, k = 0; j <= left; j++)
          if (j != i) smaller[k++] = (*array)[j];
        ag_mem_free(array);
        *array = smaller;
        continue;  // the scan goes on at the same index
      }
    }
    for (unsigned j = i; j < left; j++) (*array)[j] = (*array)[j + 1];
    (*array)[left] = nullptr;
  }
}

/* The reverse bit of edge k of a face, and setting it. */
inline int ag_mface_rev(const AG_MESHFACE *f, int k) {
  return k == 0 ? f->reverse0 : k == 1 ? f->reverse1 : f->reverse2;
}
inline void ag_mface_set_rev(AG_MESHFACE *f, int k, int bit) {
  const unsigned b = bit ? 1u : 0u;
  if (k == 0)
    f->reverse0 = b;
  else if (k == 1)
    f->reverse1 = b;
  else
    f->reverse2 = b;
}
/* The vertices where the face enters and leaves edge k; null for a null
 * edge. */
inline AG_MESHVERTEX *ag_mface_start(const AG_MESHFACE *f, int k) {
  const AG_MESHEDGE *e = f->edge[k];
  return e ? e->vertex[ag_mface_rev(f, k) ? 1 : 0] : nullptr;
}
inline AG_MESHVERTEX *ag_mface_end(const AG_MESHFACE *f, int k) {
  const AG_MESHEDGE *e = f->edge[k];
  return e ? e->vertex[ag_mface_rev(f, k) ? 0 : 1] : nullptr;
}

/* Unlinks a ring element from its neighbours (either may be null, as in a
 * ring cut open for deletion) and makes it a ring of itself. */
template <typename T>
inline void ag_mesh_unlink(T *x) {
  if (x->prev && x->prev != x) x->prev->next = x->next;
  if (x->next && x->next != x) x->next->prev = x->prev;
  x->next = x->prev = x;
}

/* The element of a ring i places from index 0 of an array of count (the
 * sub_ob slot of vertices and edges): i modulo count, a negative
 * remainder counted from the end; null for an empty array. */
template <typename T>
inline T *ag_mesh_entry(T **array, unsigned count, int i) {
  if (!array || count == 0) return nullptr;
  long r = (long)i % (long)count;
  if (r < 0) r += (long)count;
  return array[r];
}

/* Where (u, v) lies in the parameter triangle u, v, 1 - u - v >= 0 (mesh
 * faces and triangular patches): 1 inside (all three above the
 * tolerance), 0 outside (one below -tol or above 1 + tol), 3 just outside
 * (one below 0), else 2 on the boundary. */
inline int ag_tri_locate(double u, double v) {
  const double z = AG_MESH_PARAM_TOL;
  const double b[3] = {1.0 - u - v, u, v};
  int inside = 1, below = 0;
  for (int k = 0; k < 3; k++) {
    if (b[k] < -z || b[k] > 1.0 + z) return 0;
    if (!(b[k] > z)) inside = 0;
    if (b[k] < 0.0) below = 1;
  }
  return inside ? 1 : below ? 3 : 2;
}

/* The parametric slots that mesh faces and triangular patches share: the
 * domain [0, 1] x [0, 1] and one knot span {0, 1} in each direction
 * (either output may be null). */
inline int ag_tri_domain(AG_OB *, double *domain) {
  domain[0] = domain[1] = 0.0;
  domain[2] = domain[3] = 1.0;
  return 0;
}
inline int ag_tri_nknots(AG_OB *, int *count_u, int *count_v) {
  if (count_u) *count_u = 1;
  if (count_v) *count_v = 1;
  return 0;
}
inline int ag_tri_knots(AG_OB *, double *u_values, double *v_values) {
  double *const out[2] = {u_values, v_values};
  for (double *x : out)
    if (x) {
      x[0] = 0.0;
      x[1] = 1.0;
    }
  return 0;
}

#endif
