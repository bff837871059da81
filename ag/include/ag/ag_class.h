/* ag_class.h: kernel objects and their classes: the object header every
 * kernel record begins with, the class ids, the class record with its slot
 * groups, the registry of 64 entries, messages, and the five base classes.
 * Generic operations that dispatch through the slots are in ag_ops.h. */
#ifndef AG_AG_CLASS_H
#define AG_AG_CLASS_H

#include <stddef.h>

/* ------------------------------------------------------------------------
 * Class ids.  Ids 33 to 63 are free; 0 is never a valid id.
 * ------------------------------------------------------------------------ */
enum {
  AG_ID_OB = 1,
  AG_ID_GOB = 2,
  AG_ID_POB = 3,
  AG_ID_POB1 = 4,
  AG_ID_POB2 = 5,
  AG_ID_LIST = 6,
  AG_ID_POINT = 7,
  AG_ID_CP_LIST = 8,
  AG_ID_CPL_LIST = 9,
  AG_ID_SP_ARRAY = 10,
  AG_ID_SPLINE = 11,
  AG_ID_CURVE = 12,
  AG_ID_CRVS_LIST = 13,
  AG_ID_XCC_HEADER = 14,
  AG_ID_MESH = 15,
  AG_ID_MESHVERTEX = 16,
  AG_ID_MESHEDGE = 17,
  AG_ID_MESHFACE = 18,
  AG_ID_TRIBEZIER = 19,
  AG_ID_SURFACE = 20,
  AG_ID_SRFS_LIST = 21,
  AG_ID_XCS_HEADER = 22,
  AG_ID_XSS_3D_HEADER = 23,
  AG_ID_XSS_HEADER = 24,
  AG_ID_TEDGE = 25,
  AG_ID_BOUNDARY = 26,
  AG_ID_FACE = 27,
  AG_ID_SHELL = 28,
  AG_ID_PART = 29,
  AG_ID_ASSEMBLY = 30,
  AG_ID_XFF_HEADER = 31,
  AG_ID_PLATE = 32
};

/* Number of registry entries, indexed by class id. */
#define AG_CLASS_TABLE_SIZE 64
/* Longest class name; the object stream stores the name with a zero byte
 * in at most 99 bytes. */
#define AG_CLASS_NAME_MAX 98
/* Size of the static text buffer that ag_message formats into. */
#define AG_MESSAGE_BUFFER 1024
/* Message numbers reserved for the application back-pointer. */
#define AG_MSG_HANGER_MISMATCH 300
#define AG_MSG_HANGER_OWNED 301
/* Offset of compare results in generic compare and in ag_message. */
#define AG_COMPARE_OFFSET 500

/* ------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------ */

/* The header of every kernel record.  Records derive from it, so a
 * record's address is its header's address and rec/mbk_hanger are the
 * record's first two fields. */
struct AG_OB {
  int rec;          /* class id */
  void *mbk_hanger; /* application object owning this one; null when none */
};

struct AG_MMBOX;

/* The pair of message tables of a class.  Each table is an array of
 * strings: entry 0 reads "0: N (...)" with the count N of further
 * entries; entry k is the text of message k, beginning "k: ". */
struct AG_MESSAGES {
  const char *const *check;
  const char *const *compare;
};

/* Object group: every class. */
struct AG_OB_SLOTS {
  int (*check)(AG_OB *ob);
  int (*compare)(AG_OB *a, AG_OB *b);
  AG_OB *(*copy)(AG_OB *ob);
  AG_OB *(*new_ob)(void);
  int (*delete_ob)(AG_OB **ob);
  int (*print)(AG_OB *ob, int level);
  int (*read)(void *stream, AG_OB *ob);
  int (*write)(AG_OB *ob, void *stream);
  AG_OB *(*next)(AG_OB *ob);
  AG_OB *(*prev)(AG_OB *ob);
  AG_OB *(*owner_of)(AG_OB *ob);
  AG_OB *(*sub_ob)(AG_OB *ob, int i);
  int (*count_sub)(AG_OB *ob);
  long (*mem_size)(AG_OB *ob);
  int (*visit)(AG_OB *ob);
};

/* Geometric group: classes of levels 2 to 5. */
struct AG_GOB_SLOTS {
  AG_MMBOX *(*box_of)(AG_OB *ob);
  int (*box_update)(AG_OB *ob);
  int (*box_get)(AG_OB *ob, double *min, double *max);
  int (*box_set)(AG_OB *ob, const double *min, const double *max);
  int (*dim)(AG_OB *ob);
  int (*mirror)(AG_OB *ob, const double *point, const double *normal);
  int (*scale)(AG_OB *ob, const double *centre, double factor);
  int (*matrix)(AG_OB *ob, double **rows);
  int (*translate)(AG_OB *ob, const double *vector);
};

/* Parametric group: levels 3 to 5.  nparam is a number (0, 1 or 2). */
struct AG_POB_SLOTS {
  int (*pt_param)(AG_OB *ob, const double *point, double *params);
  int (*domain)(AG_OB *ob, double *domain);
  int nparam;
  int (*pt_on)(AG_OB *ob, const double *point, double tol, double *params);
};

/* One-parameter group (level 4).  eval fills P[0..n] (point, then
 * derivatives; a null entry skips that order) from the side (-1 left,
 * +1 right); it answers negative on failure, 0 when the derivatives agree
 * from both sides at t, positive when t lies on a knot where they may not. */
struct AG_POB1_SLOTS {
  int (*locate)(AG_OB *ob, double t);
  int (*eval)(double t, AG_OB *ob, int side, int n, double **P);
  int (*nknots)(AG_OB *ob);
  void *reserved;
  int (*knots)(AG_OB *ob, double *values);
  AG_OB *(*split)(AG_OB *ob, double t);
};

/* Two-parameter group (level 5).  eval fills 1, 3 or 6 outputs for n = 0,
 * 1, 2 in the order S, Su, Sv, Suu, Suv, Svv from the quadrant (1 to 4). */
struct AG_POB2_SLOTS {
  int (*locate)(AG_OB *ob, double u, double v);
  int (*eval)(double u, double v, AG_OB *ob, int quadrant, int n, double **P);
  int (*nknots)(AG_OB *ob, int *count_u, int *count_v);
  void *reserved;
  int (*knots)(AG_OB *ob, double *u_values, double *v_values);
  AG_OB *(*iso)(AG_OB *ob, double t, int direction);
};

/* One static record per class.  A class fills the groups of its level and
 * of the levels above it; one-parameter classes fill pob1, two-parameter
 * classes pob2.  Dispatchers read only the groups the class's level has,
 * and treat an empty slot as the failure result of that operation.  The
 * reserved words stay zero. */
struct AG_CLASS_RECORD {
  int parent;                    /* set by registration; 0 for AG_OB */
  const char *name;              /* the class's type name */
  int reserved;
  size_t size;                   /* sizeof the instance record */
  const AG_MESSAGES *messages;
  AG_OB_SLOTS ob;
  void *reserved_ob[2];
  AG_GOB_SLOTS gob;
  void *reserved_gob[4];
  AG_POB_SLOTS pob;
  void *reserved_pob[3];
  AG_POB1_SLOTS pob1;
  AG_POB2_SLOTS pob2;
  void *reserved_pobn[2];
};

typedef int (*AG_VISIT_FN)(AG_OB *ob);
/* A class module's registration function: stores the parent id in its
 * record and the record in the registry entry of its id. */
typedef void (*AG_REG_FN)(AG_CLASS_RECORD **table);

/* The registry: 64 record pointers by class id; entry 0 stays empty. */
extern AG_CLASS_RECORD *ag_class_table[AG_CLASS_TABLE_SIZE];

/* ------------------------------------------------------------------------
 * Registry, is-a and messages
 * ------------------------------------------------------------------------ */

/* The registered record of a class; null for a negative id, an id of 64 or
 * more, or an empty entry. */
AG_CLASS_RECORD *ag_class(int id);

/* The object's class id; 0 for a null object. */
int ag_type(const AG_OB *ob);

/* The class name; null for id 0, ids of 64 or more and empty entries. */
const char *ag_class_name(int id);

/* The id of the registered class with that exact (case-sensitive) name,
 * searching ids 1 to 63 in order; 0 for a null name or no match. */
int ag_class_id(const char *name);

/* 1 when class id is base or derives from it along the parent ids, else
 * 0; 0 for base 0, for ids outside 1..63 and when the walk meets an empty
 * registry entry.  Inline: every dispatch of evaluation and traversal asks
 * it.  The chain is at most one step per registered class; the bound stops
 * a corrupted record whose parents form a cycle. */
inline int ag_is_a(int id, int base) {
  if (base == 0) return 0;
  for (int steps = 0; steps < AG_CLASS_TABLE_SIZE; steps++) {
    if (id <= 0 || id >= AG_CLASS_TABLE_SIZE) return 0;
    if (id == base) return 1;
    const AG_CLASS_RECORD *rec = ag_class_table[id];
    if (!rec) return 0;
    id = rec->parent;
  }
  return 0;
}

/* Compares the registered record of id with what a class module expects:
 * 4 no record for the id; 1 the parent differs; 3 the size differs; 2 the
 * name is missing or differs; 0 all agree. */
int ag_class_verify(int id, int parent, const char *name, size_t size);

/* The text of check number n (below 500) or compare number n (500 and up,
 * counted from 500) of class id: "Unknown object ID.\n" for ids 0 and 64
 * up and unregistered ids; the two reserved texts for 300 and 301; "No
 * errors or differences detected in %s object.\n" for 0; the table entry
 * for 1 to the table's count; "No %s message for number %d.\n" otherwise.
 * Formatted texts live in one static buffer that the next call reuses. */
const char *ag_message(int id, int n);

/* Replaces the visit slot of class id and returns the hook that was there;
 * a null hook changes nothing; null for an unregistered id. */
AG_VISIT_FN ag_class_set_visit(int id, AG_VISIT_FN hook);

/* Clears all 64 registry entries and registers the five base classes;
 * returns the registry. */
AG_CLASS_RECORD **ag_class_init(void);

/* Registration functions of the base classes (ids 1 to 5). */
void ag_reg_ob(AG_CLASS_RECORD **table);
void ag_reg_gob(AG_CLASS_RECORD **table);
void ag_reg_pob(AG_CLASS_RECORD **table);
void ag_reg_pob1(AG_CLASS_RECORD **table);
void ag_reg_pob2(AG_CLASS_RECORD **table);

/* ------------------------------------------------------------------------
 * Base-class slots that concrete classes may reuse
 * ------------------------------------------------------------------------ */

/* A slot answering null: next, prev and owner of classes without rings. */
AG_OB *ag_slot_null_ob(AG_OB *ob);
/* A sub-object slot answering null for every index. */
AG_OB *ag_slot_null_sub(AG_OB *ob, int i);
/* A slot answering 0 (count_sub, visit of classes with nothing to do). */
int ag_slot_zero(AG_OB *ob);

/* ------------------------------------------------------------------------
 * Iso-curve visits of two-parameter objects
 * ------------------------------------------------------------------------ */

/* Stores the iso-curve mode (values below -1 become -1) and returns it:
 * -1 no iso curves, 0 interior knot lines, 1 those or the middle line of
 * a single span, k >= 2 k lines per span. */
int ag_set_iso_mode(int mode);
/* The stored iso-curve mode (1 at start). */
int ag_get_iso_mode(void);

/* The default visit of AG_POB2: makes the iso-parameter curves the mode
 * asks for (the start of the domain excluded), visits each with ag_ob_visit
 * and deletes it.  0 when every visit succeeded or the mode is below 0; -1
 * when the knot counts or values cannot be had, or a visit fails (the walk
 * stops there). */
int ag_pob2_visit_isos(AG_OB *ob);

#endif
