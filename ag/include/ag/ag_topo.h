/* ag_topo.h: the kernel's boundary representation: trimmed edges
 * (AG_TEDGE), boundary loops (AG_BOUNDARY), trimmed faces (AG_FACE),
 * shells, parts and assemblies; their constructors and ring deletes, the
 * growth of a shell face by face, the loop of a surface's whole domain,
 * the loop orientation, the singular-edge query, and the parameters and
 * split of trimmed edges.  Every container holds the head of a ring of
 * its children (next/prev links, owner back-pointers); twin edges of two
 * faces share one 3D curve, owned by exactly one of them. */
#ifndef AG_AG_TOPO_H
#define AG_AG_TOPO_H

#include "ag/ag_class.h"

struct AG_MMBOX;
struct AG_PROP;
struct AG_CURVE;
struct AG_SURFACE;
struct AG_BOUNDARY;
struct AG_FACE;
struct AG_SHELL;
struct AG_PART;
struct AG_ASSEMBLY;

/* ------------------------------------------------------------------------
 * Records
 * ------------------------------------------------------------------------ */

/* One trimmed edge of a loop (class 25, one-parameter).  Its parameter is
 * that of pedge.  With revedge 0 the 3D curve runs with pedge and has the
 * same parameter; with revedge 1 it runs against it and its parameter is
 * the negated edge parameter. */
struct AG_TEDGE : AG_OB {
  AG_TEDGE *next;
  AG_TEDGE *prev;
  AG_BOUNDARY *owner; /* the loop, or null */
  AG_CURVE *edge;     /* 3D curve, owned; null when the twin owns it or the
                         edge is singular */
  double e_tol;       /* tolerance of the 3D curve, >= 0 */
  int revedge;        /* 0 or 1 (-1 on parameter-only loops) */
  int gcon;           /* continuity with the twin's face: -1 not set, up to
                         2; -2 accepted */
  AG_CURVE *pedge;    /* 2D curve in the surface's (u, v) space, owned */
  int mono;           /* 1 in a valid edge */
  double pe_tol;      /* tolerance of pedge's image on the surface, >= 0 */
  AG_TEDGE *twin;     /* partner edge of the adjacent face, or null */
};

/* One boundary loop of a face (class 26, geometric). */
struct AG_BOUNDARY : AG_OB {
  AG_BOUNDARY *next;
  AG_BOUNDARY *prev;
  AG_FACE *owner;   /* the face, or null */
  int btype;        /* 0 outer loop, 1 inner loop */
  AG_TEDGE *te0;    /* head of the edge ring */
  AG_MMBOX *box;    /* 2D box in the surface's parameter space */
};

/* A trimmed face (class 27, two-parameter). */
struct AG_FACE : AG_OB {
  AG_FACE *next;
  AG_FACE *prev;
  AG_SHELL *owner;  /* the shell, or null */
  AG_SURFACE *srf;  /* owned, 3-dimensional */
  int flipnorm;     /* 1: the face normal is the reversed surface normal */
  int ftype;        /* face type code, >= 0, carried only */
  AG_PROP *prop;    /* property list, or null */
  AG_BOUNDARY *ob;  /* head of the loop ring; the first loop is outer */
  AG_MMBOX *box;    /* 3D box: the surface's box */
};

/* A ring of faces (class 28, geometric). */
struct AG_SHELL : AG_OB {
  AG_SHELL *next;
  AG_SHELL *prev;
  AG_PART *owner;   /* the part, or null */
  int outer;        /* 0 open (free edges); 1 or -1 closed */
  AG_FACE *f;       /* head of the face ring */
  AG_MMBOX *box;    /* 3D box */
};

/* A ring of shells (class 29, geometric; no box of its own). */
struct AG_PART : AG_OB {
  AG_PART *next;
  AG_PART *prev;
  AG_ASSEMBLY *owner; /* the assembly, or null */
  AG_SHELL *oshell;   /* head of the shell ring */
};

/* A ring of parts (class 30, geometric); in no ring, no owner. */
struct AG_ASSEMBLY : AG_OB {
  AG_PART *part0;   /* head of the part ring */
  AG_MMBOX *box;    /* 3D box */
};

/* Registration of the six classes (ids 25 to 30). */
void ag_reg_tedge(AG_CLASS_RECORD **table);
void ag_reg_boundary(AG_CLASS_RECORD **table);
void ag_reg_face(AG_CLASS_RECORD **table);
void ag_reg_shell(AG_CLASS_RECORD **table);
void ag_reg_part(AG_CLASS_RECORD **table);
void ag_reg_assembly(AG_CLASS_RECORD **table);

/* ------------------------------------------------------------------------
 * Constructors.  Ring rule: next and prev both null make the new record a
 * ring of itself; only next puts it just before next (at the end of the
 * ring headed by next); only prev just after prev; both between them.
 * Child rule: the child ring from the given head (to the head again or a
 * null link) gets the new record as owner.  Each answers null when the
 * record (or its box) cannot be allocated; nothing is linked then.
 * ------------------------------------------------------------------------ */

/* A part with the shell ring shells. */
AG_PART *ag_bld_part(AG_PART *next, AG_PART *prev, AG_ASSEMBLY *owner,
                     AG_SHELL *shells);
/* A shell with the face ring faces and a new empty 3D box. */
AG_SHELL *ag_bld_sh(AG_SHELL *next, AG_SHELL *prev, AG_PART *owner, int outer,
                    AG_FACE *faces);
/* A face on srf (owned from now on) with the loop ring boundaries and a
 * new 3D box holding the surface's box when the surface has one. */
AG_FACE *ag_bld_face(AG_FACE *next, AG_FACE *prev, AG_SHELL *owner,
                     AG_SURFACE *srf, int flipnorm, int ftype,
                     AG_BOUNDARY *boundaries);
/* A loop with the edge ring tedges and a new empty 2D box. */
AG_BOUNDARY *ag_bld_bnd(AG_BOUNDARY *next, AG_BOUNDARY *prev, AG_FACE *owner,
                        int btype, AG_TEDGE *tedges);
/* A trimmed edge holding the curves edge and pedge (owned from now on);
 * a given twin gets the new edge as its twin as well. */
AG_TEDGE *ag_bld_te(AG_TEDGE *next, AG_TEDGE *prev, AG_BOUNDARY *owner,
                    AG_CURVE *edge, double e_tol, int revedge, int gcon,
                    int mono, AG_CURVE *pedge, double pe_tol, AG_TEDGE *twin);

/* Delete one record with ag_ob_delete: its result (0, or -1 when a
 * nested delete failed); *ob becomes null. */
int ag_db_face(AG_FACE **face);
int ag_db_bnd(AG_BOUNDARY **bnd);
int ag_db_te(AG_TEDGE **te);
/* Delete a whole ring from its head along prev, each record's links
 * cleared before its delete.  *head is left as it was and must be
 * discarded. */
void ag_db_faces(AG_FACE **head);
void ag_db_tes(AG_TEDGE **head);

/* Appends face at the end of the face ring whose head is *head (an empty
 * ring gets the face as head, a ring of itself); the face takes the head
 * face's owner.  Nothing when either argument is null. */
void ag_sh_append_face(AG_FACE *face, AG_FACE **head);
/* Adds face to *shell: -1 for a null face; 0 when a new one-face shell is
 * made (stored in *shell, outer 0) or the face is appended to the ring.
 * *err is cleared (when given). */
int ag_sh_add_face(AG_FACE *face, AG_SHELL **shell, int match, int *err);

/* ------------------------------------------------------------------------
 * Queries
 * ------------------------------------------------------------------------ */

/* The 3D curve of an edge: its own, else its twin's; null for none. */
AG_CURVE *ag_te_edge(const AG_TEDGE *te);
/* The parameter-space curve of an edge (its own pedge); null for null. */
AG_CURVE *ag_te_pedge(const AG_TEDGE *te);
/* The face of an edge (its loop's owner), or null. */
AG_FACE *ag_te_face(const AG_TEDGE *te);
/* For an edge with no twin and no 3D curve whose p-curve is one
 * polynomial straight segment of one span in the plane, lying (within
 * 1e-10 of the domain length) along a side of its surface's domain that
 * collapses to a point: that side, 1 v minimum, 2 u maximum, 3 v maximum,
 * 4 u minimum; with match non-zero the segment's ends must also be the
 * side's corners.  The surface point at the segment's start goes to P
 * (when given).  0 otherwise. */
int ag_q_te_sing(const AG_TEDGE *te, int match, double *P);
/* The default visit of AG_FACE: every loop's visit (all of them, even
 * after a failure), then the iso-curve visit of the face
 * (ag_pob2_visit_isos); -1 when anything failed, else 0. */
int ag_face_visit(AG_OB *face);
/* The orientation of a loop from the control polygons of its parameter
 * curves: 1 counter-clockwise, -1 clockwise, 0 zero area, no edges, a
 * weight of 0 or less or a failed evaluation. */
int ag_bnd_sense(AG_BOUNDARY *bnd);

/* ------------------------------------------------------------------------
 * Boxes.  Null records are ignored; a box is made when missing and left
 * empty when no member gives one.
 * ------------------------------------------------------------------------ */

/* The face box becomes its surface's box (made from the net when
 * missing), three coordinates. */
void ag_face_box_from_srf(AG_FACE *face);
/* Every edge of the loop gets the loop as owner; the 2D box becomes the
 * union of the edges' parameter-curve boxes. */
void ag_bnd_set_box(AG_BOUNDARY *bnd);
/* Reparametrises the face's surface with ag_srf_reparam_cp_len and maps
 * every loop's p-curves with the same affine map of (u, v); the singular
 * edges of the first loop are then given the domain their segment spans
 * along its side.  The loop boxes are updated.  0; -1 without a surface
 * or loops, for an empty surface domain or a failed map. */
int ag_face_reparam_cp_len(AG_FACE *face);
/* The shell box: the union of its faces' boxes. */
void ag_sh_box_faces(AG_SHELL *sh);
/* The assembly box: the union of the boxes of each part's first shell. */
void ag_asy_set_box(AG_ASSEMBLY *asy);

/* ------------------------------------------------------------------------
 * Trimmed-edge parameters and split
 * ------------------------------------------------------------------------ */

/* Splits the edge and its twin into two successive edges at the 3D
 * parameter t, own p-curve parameter s1 and twin p-curve parameter s2.
 * 0 done: the edge keeps the first parts, a new edge after it holds the
 * second ones, and the twin's new partner is linked after the twin (equal
 * revedge flags) or before it (different flags); every edge and its twin
 * share one 3D part.  -1 when a parameter lies within 1e-10 of its
 * curve's domain end or outside, or a split or allocation fails: nothing
 * is changed then. */
int ag_te_split_at(AG_TEDGE *te, double s1, double t, double s2);
/* For the parameter t of the edge's 3D curve (or its twin's), *s1 the
 * parameter on its own p-curve and *s2 on its twin's (null: not asked),
 * by inverting the curve point onto each face's surface.  0 done; -1 a
 * face, surface, p-curve or twin missing, or a point not found within the
 * edge's tolerances (at least 1e-6).  Without any 3D curve *s1 = t, *s2 =
 * -t, and -1 when s2 was asked for. */
int ag_te_pcrv_params(AG_TEDGE *te, double t, double *s1, double *s2);
/* *t the parameter of P on the edge's 3D curve, then (when asked) the
 * p-curve parameters of ag_te_pcrv_params: 0; -1 without a 3D curve or
 * when a projection fails. */
int ag_te_pt_params(AG_TEDGE *te, const double *P, double *t, double *s1, double *s2);
/* The outer loop of the surface's whole domain: four edges counter-
 * clockwise (sides 0 to 3) with the sides' parameter lines; with with3d
 * the side curves as edges (revedge 0; a collapsed side has none) and a
 * closed direction's last side the twin of its opposite (no curve,
 * revedge 1, p-curve domain negated); without, no edges, revedge -1 and
 * the twins still set.  Null for a null surface or a failed allocation. */
AG_BOUNDARY *ag_bnd_srf_domain(AG_SURFACE *srf, int with3d);

#endif
