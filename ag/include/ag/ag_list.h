/* ag_list.h: the kernel's containers of objects: AG_LIST, a ring of links
 * that each hold an object owned or borrowed by the list (the result
 * container of the kernel's entry points), and AG_CRVS_LIST, a chain of
 * AG_CURVEs that the list owns. */
#ifndef AG_AG_LIST_H
#define AG_AG_LIST_H

#include "ag/ag_class.h"

struct AG_MMBOX;
struct AG_CURVE;

/* One link of an AG_LIST ring. */
struct AG_LINK {
  AG_LINK *next;
  AG_LINK *prev;
  AG_OB *ob;
  int flag; /* 1: the list owns ob and deletes it; 0: borrowed */
};

struct AG_LIST : AG_OB {
  int dim;        /* the largest dimension of the objects appended */
  AG_MMBOX *box;  /* of dimension dim, or null */
  AG_LINK *link0; /* first link, null when empty */
  AG_LINK *link;  /* the cursor */
  int length;
};

/* One node of an AG_CRVS_LIST chain. */
struct AG_CRVS {
  AG_CRVS *next;
  AG_CRVS *prev;
  AG_CURVE *crv;
};

struct AG_CRVS_LIST : AG_OB {
  int n;
  AG_CRVS *crvs0; /* first node, null when empty */
  AG_CRVS *crvs;  /* the current node, or null */
};

/* Appends ob after the cursor (after the last link when the cursor is
 * null) and moves the cursor to it; the stored flag is the lowest bit of
 * flag.  0; -1 when the link cannot be allocated (nothing changes);
 * nothing (0) for a null list. */
int ag_list_add(AG_LIST *list, AG_OB *ob, int flag);
/* Removes the link at the cursor, deleting its object when owned; the
 * cursor moves to the next link.  0, or -1 when the owned object's delete
 * failed (the link is removed all the same); with no link at the cursor
 * 0 for an empty list and -1 otherwise. */
int ag_list_remove(AG_LIST *list);
/* The object at the cursor, advancing the cursor; null for a null or
 * empty list or a null cursor. */
AG_OB *ag_list_pop(AG_LIST *list);

/* A new AG_CRVS_LIST holding crv (empty for null); null when it cannot be
 * allocated. */
AG_CRVS_LIST *ag_bld_crvl(AG_CURVE *crv);
/* One node holding crv linked between prev and next; null when it cannot
 * be allocated. */
AG_CRVS *ag_bld_crvl_node(AG_CRVS *next, AG_CRVS *prev, AG_CURVE *crv);
/* Frees the chain from *head with its curves (a ring once) and nulls it. */
void ag_db_crvl_nodes(AG_CRVS **head);
/* Appends a node holding crv at the end of the list; the cursor stays.
 * 0; -1 when the node cannot be allocated; nothing (0) when either
 * argument is null. */
int ag_crvl_add(AG_CRVS_LIST *list, AG_CURVE *crv);

/* Registration of the two classes (ids 6 and 13). */
void ag_reg_list(AG_CLASS_RECORD **table);
void ag_reg_crvs_list(AG_CLASS_RECORD **table);

#endif
