/* AF_AG_IGES_internal.h: what the bridge's IGES sources share: the status
 * word of a directory-entry template, fresh templates, the test of a
 * written entity, the pointer arrays of the writers and the structural
 * parameter data.  Not installed; the public face is af_ag/af_ag.h. */
#ifndef AG_AF_AG_IGES_INTERNAL_H
#define AG_AF_AG_IGES_INTERNAL_H

#include <stdlib.h>
#include <string.h>

#include "AF_AG_internal.h"

/* The four 4-bit fields of a directory entry's status word. */
#define AF_AG_STATUS_SUBORDINATE_SHIFT 4
#define AF_AG_STATUS_USE_SHIFT 8
#define AF_AG_STATUS_HIERARCHY_SHIFT 12
#define AF_AG_STATUS_FIELD 0xF

/* The entity use field of a status word. */
inline int AF_AG_EntityUse(int status) {
  return (status >> AF_AG_STATUS_USE_SHIFT) & AF_AG_STATUS_FIELD;
}
/* The hierarchy field of a status word. */
inline int AF_AG_Hierarchy(int status) {
  return (status >> AF_AG_STATUS_HIERARCHY_SHIFT) & AF_AG_STATUS_FIELD;
}
/* The status word with the entity use set to use. */
inline int AF_AG_WithEntityUse(int status, int use) {
  return (status & ~(AF_AG_STATUS_FIELD << AF_AG_STATUS_USE_SHIFT)) |
         ((use & AF_AG_STATUS_FIELD) << AF_AG_STATUS_USE_SHIFT);
}
/* The status word with hierarchy 0 (global top down). */
inline int AF_AG_WithoutHierarchy(int status) {
  return status & ~(AF_AG_STATUS_FIELD << AF_AG_STATUS_HIERARCHY_SHIFT);
}

/* Entity use values written here. */
#define AF_AG_USE_DEFINITION 2
#define AF_AG_USE_OTHER 3

/* A zeroed template of a sub-entity: subordinate (physically dependent)
 * when subordinate is set, the entity use, the subscript and the label (at
 * most 8 characters kept; null or empty for none). */
void AF_AG_FreshDE(AF_IGES_DE *de, int subordinate, int use, int subscript, const char *label);
/* Puts label into the template when its label is empty. */
void AF_AG_DefaultLabel(AF_IGES_DE *de, const char *label);

/* True for a result that counts as a written entity: a positive odd DE
 * pointer. */
inline bool AF_AG_Written(int rc) { return rc > 0 && (rc & 1) == 1; }
/* A failed sub-entity result as its caller returns it: negative codes as
 * they are, anything else not written as 0. */
inline int AF_AG_NotWritten(int rc) { return rc < 0 ? rc : 0; }

/* The number of pieces of a curve's ring when it closes after exactly
 * nbs next links from bs0; 0 for a missing curve or a broken or
 * inconsistent ring. */
inline int AF_AG_RingCount(const AG_CURVE *crv) {
  if (!crv || crv->nbs < 1 || !crv->bs0) return 0;
  const AG_SPLINE *bs = crv->bs0;
  for (int i = 0; i < crv->nbs; i++) {
    bs = bs->next;
    if (!bs) return 0;
    if (bs == crv->bs0 && i + 1 < crv->nbs) return 0;
  }
  return bs == crv->bs0 ? crv->nbs : 0;
}

/* The box of a curve's control points in plain coordinates (dim 1 to 3),
 * read without touching the curve's own boxes: false for a broken curve. */
bool AF_AG_CurveCvBox(const AG_CURVE *crv, double *lo, double *hi);

/* DE pointers of sub-entities gathered before their parent is written:
 * AF_AG_PTR_ROOM in place, more from the heap. */
#define AF_AG_PTR_ROOM 128
struct AF_AG_PTRS {
  int room[AF_AG_PTR_ROOM];
  int *p = room;
  int count = 0;
  int capacity = AF_AG_PTR_ROOM;
  AF_AG_PTRS() = default;
  AF_AG_PTRS(const AF_AG_PTRS &) = delete;
  AF_AG_PTRS &operator=(const AF_AG_PTRS &) = delete;
  ~AF_AG_PTRS() {
    if (p != room) free(p);
  }
  /* Makes room for n pointers in all (always allocating with from_heap):
   * 0, or AF_OUT_OF_MEMORY (reported, nothing held changed). */
  int Reserve(int n, bool from_heap = false);
  /* Appends one pointer, growing as needed: 0 or AF_OUT_OF_MEMORY. */
  int Push(int de);
};

/* Parameter data of a structural entity: values one after another,
 * separated by the parameter delimiter, ended by the record delimiter.
 * The first failure sticks and is what End returns. */
struct AF_AG_PARAMS {
  AF_IGESW_FILE *f;
  int rc = 0;
  int count = 0;
  explicit AF_AG_PARAMS(AF_IGESW_FILE *file) : f(file) {}
  void Int(int value);
  void Ints(int n, const int *values) {
    for (int i = 0; i < n; i++) Int(values[i]);
  }
  void Reals(int n, const double *values);
  /* The record delimiter; 0 or the first failure. */
  int End();
};

/* Ends the entity whose parameter data gave rc: 0 writes its directory
 * entry and returns its result; a failure writes the entry as a null
 * entity (type 0) and returns the failure. */
int AF_AG_FinishDE(int rc, AF_IGES_DE *de, AF_IGESW_FILE *f);

/* The shared vertices of a shell as the B-rep writer builds them (for the
 * tests that check the indexed search against the plain rule): indexed 1
 * the grid, 0 every edge.  The vertex count, the vertices (3 doubles each,
 * room for 2E) and each edge's start and end vertex numbers (room for 2E
 * ints), any of them may be null.  Returns E (at least 1) when built; 0
 * when the shell does not qualify or has no edge; -1 or AF_OUT_OF_MEMORY
 * as the writer. */
int AF_AG_BrepTopology(AG_SHELL *sh, int closed, int indexed, int *vertex_count,
                       double *vertices, int *edge_vertices);

/* ------------------------------------------------------------------------
 * The IGES read walk (one read at a time, one thread)
 * ------------------------------------------------------------------------ */

/* Results of AF_AG_IgesWalkEnter. */
#define AF_AG_WALK_ENTERED 0
#define AF_AG_WALK_ON_PATH 1
#define AF_AG_WALK_TOO_DEEP 2
#define AF_AG_WALK_BUDGET 3

/* Holds the walk state of one read for its lifetime: the first scope of a
 * file (or every scope made with fresh set) starts a new walk, with an
 * empty path and a fresh budget; inner scopes share it. */
struct AF_AG_IGES_WALK_SCOPE {
  bool owner;
  AF_AG_IGES_WALK_SCOPE(AF_IGESR_FILE *f, bool fresh);
  ~AF_AG_IGES_WALK_SCOPE();
  AF_AG_IGES_WALK_SCOPE(const AF_AG_IGES_WALK_SCOPE &) = delete;
  AF_AG_IGES_WALK_SCOPE &operator=(const AF_AG_IGES_WALK_SCOPE &) = delete;
};

/* Puts the entry on the current path: AF_AG_WALK_ENTERED, or (nothing
 * changed, the refusal journalled) AF_AG_WALK_ON_PATH, AF_AG_WALK_TOO_DEEP
 * or AF_AG_WALK_BUDGET.  Each entry taken off again by AF_AG_IgesWalkLeave. */
int AF_AG_IgesWalkEnter(AF_IGESR_FILE *f, const AF_IGES_DE *de);
void AF_AG_IgesWalkLeave(void);
/* Objects handed to the caller's function in this walk so far. */
int AF_AG_IgesDelivered(void);

/* A journal line (nothing without a journal); the format is always one of
 * this bridge's literals, file text only ever an argument. */
void AF_AG_IgesJournal(AF_IGESR_FILE *f, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* The sub-entity at the DE pointer read and converted by
 * AF_ConvertIGESEntityToAG without transformation, under the walk's
 * guards: the reader's failures, AF_UNEXPECTED_VALUE when a guard stops
 * it, else the conversion's result (*ob set for 0).  *ppDE (when given)
 * receives the entry. */
int AF_AG_IgesConvertSub(AF_IGESR_FILE *f, int pointer, AF_IGES_DE **ppDE, AG_OB **ob);

/* Looks up the attributes of the entry chosen by the hierarchy rule from
 * attr and de, and hands the object to fn (counted as delivered): fn's
 * result.  A null object gives AF_ILLEGAL_INPUT. */
int AF_AG_IgesDeliver(AF_IGESR_FILE *f, void *user_data, AF_AG_IGES_USER_FUNCTION fn,
                      AF_IGES_DE *attr, AF_IGES_DE *de, AG_OB *ob);

/* out = parent x own (own alone for a null parent). */
void AF_AG_XformCompose(const AF_XFORM parent, const AF_XFORM own, AF_XFORM out);
/* True for a null transformation or the identity. */
bool AF_AG_XformIsIdentity(const AF_XFORM x);
/* The object transformed by x unless x is null or the identity: 0, or -1
 * when the kernel refuses. */
int AF_AG_XformObject(AG_OB *ob, const AF_XFORM x);
/* The placement an entity record begins with. */
inline const double (*AF_AG_EntityXform(const void *entity))[4] {
  return static_cast<const AF_IGES_ENTITY_126 *>(entity)->xform;
}

/* The faces of 141, 142, 143, 144 and 510 (AF_AG_IGESF.cpp). */
int AF_AG_IgesConvertFaceEntity(int reverse, const AF_XFORM parent, AF_IGES_DE *pDE,
                                AF_IGES_DE *attr, AF_IGESR_FILE *f, void *user_data,
                                AF_AG_IGES_USER_FUNCTION fn);

#endif
