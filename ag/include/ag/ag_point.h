/* ag_point.h: the kernel's point containers: a single point (AG_POINT), a
 * chain of points (AG_CP_LIST of AG_CPOINT nodes, also the derivative
 * lists of the evaluators), a chain of point lists (AG_CPL_LIST) and a
 * grid of points (AG_SP_ARRAY of AG_SPOINT nodes).  Containers reach the
 * generic transforms and visits through a wrapper AG_POINT per operation. */
#ifndef AG_AG_POINT_H
#define AG_AG_POINT_H

#include "ag/ag_class.h"

struct AG_MMBOX;

/* One point of dimension dim; its box, when present, is a record whose
 * min and max both point at array. */
struct AG_POINT : AG_OB {
  int dim;
  AG_MMBOX *box;
  double *array;
};

/* A node of a point chain; owns P (dim doubles). */
struct AG_CPOINT {
  AG_CPOINT *next;
  AG_CPOINT *prev;
  double *P;
};

/* A chain of n points of one dimension. */
struct AG_CP_LIST : AG_OB {
  AG_CP_LIST *next; /* neighbours in a chain of point lists, else null */
  AG_CP_LIST *prev;
  int dim;
  int n;
  AG_CPOINT *cp1;
  AG_CPOINT *cpn;
  AG_MMBOX *box;
};

/* A chain of n point lists linked through their own next and prev; its
 * box has 3 coordinates whatever the members' dimensions. */
struct AG_CPL_LIST : AG_OB {
  int n;
  AG_CP_LIST *cpl1;
  AG_CP_LIST *cpln;
  AG_MMBOX *box;
};

/* A grid node; owns P (dim doubles). */
struct AG_SPOINT {
  AG_SPOINT *unext;
  AG_SPOINT *uprev;
  AG_SPOINT *vnext;
  AG_SPOINT *vprev;
  double *P;
};

/* An nu by nv grid: nv rows of nu nodes, sp1 first row first column, spn
 * last row last column. */
struct AG_SP_ARRAY : AG_OB {
  int dim;
  int nu;
  int nv;
  AG_SPOINT *sp1;
  AG_SPOINT *spn;
  AG_MMBOX *box;
};

/* A new point of dimension n (a negative n counts as 0) that takes array
 * as its own coordinates (no copy); with no array and n > 0 a zeroed
 * array of n doubles.  Null when an array is given with n = 0, or on a
 * failed allocation. */
AG_POINT *ag_bld_pnt(int n, double *array);

/* Within this distance a point repeats the one before it. */
#define AG_CPL_DUP_TOL 1e-6

/* ------------------------------------------------------------------------
 * Point lists
 * ------------------------------------------------------------------------ */
/* A new AG_CP_LIST with n nodes of dim uninitialised coordinates, linked
 * between the point lists prev and next (each may be null; their links
 * are updated); null when anything cannot be allocated (nothing is then
 * left linked). */
AG_CP_LIST *ag_bld_cpl(AG_CP_LIST *next, AG_CP_LIST *prev, int n, int dim);
/* One node with dim uninitialised coordinates between prev and next; null
 * when it cannot be allocated. */
AG_CPOINT *ag_bld_cp(AG_CPOINT *next, AG_CPOINT *prev, int dim);
/* n new nodes between prev and next; the first of them, or null for n < 1
 * (prev and next are then linked to each other) or a failed allocation
 * (the nodes made are freed and prev and next linked to each other). */
AG_CPOINT *ag_bld_cps(AG_CPOINT *next, AG_CPOINT *prev, int n, int dim);
/* Appends a copy of point after cpn; n grows.  0; -1 when the node cannot
 * be allocated; nothing (0) for a null list. */
int ag_cpl_add(AG_CP_LIST *list, const double *point, int dim);
/* Inserts the value t into the one-dimensional list *list in increasing
 * order (equal values all kept, a new one after those equal to the first
 * node and before the other equal ones); an empty *list is made first.
 * Nothing for a null address or a failed allocation. */
void ag_cpl_add_t(double t, AG_CP_LIST **list);
/* Deletes the list through ag_ob_delete and nulls the pointer. */
void ag_db_cpl(AG_CP_LIST **list);
/* Frees the whole chain that holds *node (nodes before it too; a ring is
 * cut first) and nulls the pointer. */
void ag_db_cps(AG_CPOINT **node, int dim);
/* Unlinks one node, frees it and nulls the pointer. */
void ag_db_cp(AG_CPOINT **node, int dim);
/* Removes every point within AG_CPL_DUP_TOL of the point before it and
 * returns how many went; 0 for a null list or fewer than two points. */
int ag_cpl_rm_dups(AG_CP_LIST *list);
/* Empties the box and computes it again. */
void ag_cpl_reset_box(AG_CP_LIST *list);
/* Appends a point list as the last member and updates the box. */
void ag_cpl_append(AG_CPL_LIST *lists, AG_CP_LIST *list);

/* ------------------------------------------------------------------------
 * Point arrays
 * ------------------------------------------------------------------------ */
/* A new AG_SP_ARRAY of nv rows of nu zeroed points with an empty box; null
 * for nu or nv below 1, dim below 1, or a failed allocation. */
AG_SP_ARRAY *ag_bld_spa(int nu, int nv, int dim);
/* ag_ob_delete on the array; nulls the pointer. */
void ag_db_spa(AG_SP_ARRAY **array);
/* The grid of nv rows of nu nodes with zeroed points; its first node, or
 * null (nothing left allocated) when an allocation fails or nu, nv < 1. */
AG_SPOINT *ag_bld_spa_nodes(int nu, int nv, int dim);
/* One node with the given links and point; each given neighbour is linked
 * back to it.  Null when it cannot be allocated. */
AG_SPOINT *ag_bld_spa_node(AG_SPOINT *unext, AG_SPOINT *uprev,
                           AG_SPOINT *vnext, AG_SPOINT *vprev, double *P);
/* Frees the whole grid that holds *node (every row from its first node,
 * a partly built last row included) and nulls the pointer. */
void ag_db_spa_nodes(AG_SPOINT **node, int dim);
/* Unlinks one grid node (its u and v neighbours joined), frees it and
 * nulls the pointer. */
void ag_db_spa_row(AG_SPOINT **node, int dim);

/* Registration of the four classes (ids 7 to 10). */
void ag_reg_point(AG_CLASS_RECORD **table);
void ag_reg_cp_list(AG_CLASS_RECORD **table);
void ag_reg_cpl_list(AG_CLASS_RECORD **table);
void ag_reg_sp_array(AG_CLASS_RECORD **table);

#endif
