/* ag_xres.h: the records that carry intersection results between the
 * intersection engines and their callers: curve/curve and curve/surface
 * points, surface/surface segments (working and delivered forms) and the
 * new trimmed edges of a face/face intersection, with the builders and
 * destroyers of the surface/surface records.  The five headers are kernel
 * objects (ids 14, 22, 23, 24, 31) reached through the generic operations;
 * none of them can be written to or read from a stream.
 *
 * Ownership: a header names the curves, surfaces and faces it was computed
 * from without owning them (delete clears those references, copy shares
 * them); everything else it holds dies with it.  Every ring is a closed
 * doubly linked ring headed by the header's pointer; the class operations
 * stop a walk at a null link as well as at the head, so a half-built header
 * counts, prints and deletes cleanly. */
#ifndef AG_AG_XRES_H
#define AG_AG_XRES_H

#include "ag/ag_class.h"

struct AG_CURVE;
struct AG_SURFACE;
struct AG_FACE;
struct AG_TEDGE;
struct AG_SNODE;
struct AG_CRVS_LIST;
struct AG_CP_LIST;

/* ------------------------------------------------------------------------
 * Curve/curve points (class 14)
 * ------------------------------------------------------------------------ */
/* One meeting point of two curves. */
struct AG_CCXD {
  AG_CCXD *next;
  AG_CCXD *prev;
  double s;      /* parameter on crvA */
  double t;      /* parameter on crvB */
  double A[3];   /* crvA at s */
  double B[3];   /* crvB at t */
  double dist;   /* |A - B| */
  int at_s_knot; /* s on a knot of crvA */
  int at_t_knot; /* t on a knot of crvB */
  int md_A_to_B; /* the remaining words are the intersector's codes */
  int md_B_to_A;
  int parallel;
  int from;
  int to;
};

struct AG_XCC_HEADER : AG_OB {
  double eps;      /* -1 in a new header */
  AG_CURVE *crvA;  /* not owned */
  AG_CURVE *crvB;  /* not owned */
  AG_CCXD *ccxd0;  /* owned ring, null when empty */
};

/* ------------------------------------------------------------------------
 * Curve/surface points (class 22)
 * ------------------------------------------------------------------------ */
/* Where the curve comes from and goes to around a point (from/to). */
enum {
  AG_CSX_CURVE_END = -2,
  AG_CSX_BELOW = -1,
  AG_CSX_WITHIN = 0,
  AG_CSX_ABOVE = 1
};

struct AG_CSXD {
  AG_CSXD *next;
  AG_CSXD *prev;
  double t;      /* curve parameter */
  double uv[2];  /* surface parameters */
  double C[3];   /* curve point */
  double S[3];   /* surface point */
  double dist;   /* |C - S| */
  int at_t_knot;
  int at_u_knot;
  int at_v_knot;
  int md_C_to_su;
  int md_C_to_sv;
  int md_S_to_C;
  int parallel;  /* the tangent is perpendicular to the normal */
  int from;      /* AG_CSX_* */
  int to;
};

struct AG_XCS_HEADER : AG_OB {
  double eps;       /* 0 or more */
  AG_CURVE *crv;    /* not owned */
  AG_SURFACE *srf;  /* not owned */
  AG_CSXD *csxd0;   /* owned ring, null when empty */
};

/* ------------------------------------------------------------------------
 * Surface/surface results: delivered form (class 23)
 * ------------------------------------------------------------------------ */
struct AG_XSS_3D_HEADER : AG_OB {
  AG_SURFACE *srfA;         /* not owned; may be null */
  AG_SURFACE *srfB;
  double ftol;              /* 0 or more */
  AG_CRVS_LIST *x_crvs;     /* owned; may be null */
  AG_CP_LIST *x_pts;        /* owned; may be null */
  AG_CRVS_LIST *x_crvs_ov;  /* owned; may be null */
};

/* ------------------------------------------------------------------------
 * Surface/surface results: working form (class 24) and its records
 * ------------------------------------------------------------------------ */
/* One end of a traced segment; a pseg's two vertices form a ring of two. */
struct AG_XSS_VTX {
  AG_XSS_VTX *next;
  AG_XSS_VTX *prev;
  int word0;       /* 0 */
  int V_id;        /* equal numbers are the same point */
  int tan;         /* 2 tangent, else -2 */
  int end;         /* -2 start vertex, 2 end vertex */
  double P[3];     /* 3D point */
  double T[3];     /* the 3D curve's derivative there */
  int word1;       /* 0 */
  AG_SNODE *nodeA; /* surface A's span node holding the point */
  double uvA[2];
  double duvA[2];
  int collapsedA;  /* the side of A holding the point collapses */
  int on_u_sideA;  /* side 0 or 2 */
  int on_v_sideA;  /* side 1 or 3 */
  int on_sideA;    /* on a side at all */
  int lhsA;
  int rhsA;
  AG_SNODE *nodeB;
  double uvB[2];
  double duvB[2];
  int collapsedB;
  int on_u_sideB;
  int on_v_sideB;
  int on_sideB;
  int lhsB;
  int rhsB;
};

/* One traced segment before fitting; owns its vertex ring. */
struct AG_XSS_PSEG {
  AG_XSS_PSEG *next;
  AG_XSS_PSEG *prev;
  AG_XSS_VTX *vtx0;  /* start vertex, head of the vertex ring */
  AG_XSS_VTX *vtx1;  /* end vertex */
  int lhsA;          /* side codes: 0 not known, -10 or 10 */
  int rhsA;
  int lhsB;
  int rhsB;
  /* A zero-set chain holds root records instead of vertices: the first and
   * the last of its ring (null otherwise); freed with the node. */
  struct AG_ZERO_ROOT *root0;
  struct AG_ZERO_ROOT *root1;
};

/* One finished segment; owns its three curves. */
struct AG_XSS_CSEG {
  AG_XSS_CSEG *next;
  AG_XSS_CSEG *prev;
  int V_id0;
  int V_id1;
  AG_CURVE *crv;    /* the 3D curve */
  AG_CURVE *pcrvA;  /* its image in A's (u,v) space */
  AG_CURVE *pcrvB;  /* in B's (u,v) space */
  int tan0;
  int tan1;
  int lhsA;
  int rhsA;
  int lhsB;
  int rhsB;
};

/* An isolated point where the surfaces touch. */
struct AG_XSS_REFPT {
  AG_XSS_REFPT *next;
  AG_XSS_REFPT *prev;
  int V_id;
  double Va[3];
  double Vb[3];
  double pVa[2];
  double pVb[2];
  double dist;  /* |Va - Vb| */
  int ptype;
};

struct AG_XSS_HEADER : AG_OB {
  AG_SURFACE *srfA;      /* not owned */
  AG_SURFACE *srfB;
  double eps;            /* 0 or more */
  double ftol;           /* 0 or more */
  AG_XSS_PSEG *pseg0;    /* owned rings, null when empty */
  AG_XSS_CSEG *cseg0;
  AG_XSS_REFPT *refpt0;
  /* The level function of a zero-set trace (not owned); null otherwise. */
  const struct AG_ZERO_FN_REC *zero_fn;
};

/* A new header with the given fields (rings taken over); null when it
 * cannot be allocated. */
AG_XSS_HEADER *ag_bld_xssh(AG_SURFACE *srfA, AG_SURFACE *srfB, double eps, double ftol,
                           AG_XSS_PSEG *pseg0, AG_XSS_CSEG *cseg0, AG_XSS_REFPT *refpt0);
/* Frees the header's three rings (the csegs' curves and the psegs'
 * vertices with them) and nulls their heads; nothing for null. */
void ag_db_xss_data(AG_XSS_HEADER *xssh);

/* New nodes linked before the given node (at the end of its ring), or a
 * ring of one when it is null; null when the node cannot be allocated
 * (nothing linked).  The pseg takes its vertices over; the cseg its
 * curves; the refpt copies its vectors (3, 3, 2 and 2 doubles; a null
 * vector leaves zeros). */
AG_XSS_PSEG *ag_bld_xss_pseg(AG_XSS_PSEG *before, AG_XSS_VTX *vtx0, AG_XSS_VTX *vtx1,
                             int lhsA, int rhsA, int lhsB, int rhsB);
AG_XSS_CSEG *ag_bld_xss_cseg(AG_XSS_CSEG *before, int V_id0, int V_id1, AG_CURVE *crv,
                             AG_CURVE *pcrvA, AG_CURVE *pcrvB, int tan0, int tan1,
                             int lhsA, int rhsA, int lhsB, int rhsB);
AG_XSS_REFPT *ag_bld_xss_refpt(AG_XSS_REFPT *before, int V_id, const double *Va,
                               const double *Vb, const double *pVa, const double *pVb,
                               double dist, int ptype);

/* Unlink one node from its ring and free it: the pseg with its vertex
 * ring, the cseg with its three curves (generic delete), the refpt alone.
 * *node is null afterwards; nothing for a null address or node. */
void ag_db_xss_pseg(AG_XSS_PSEG **node);
void ag_db_xss_cseg(AG_XSS_CSEG **node);
void ag_db_xss_refpt(AG_XSS_REFPT **node);
/* Free a whole ring (each node as above) and null the head. */
void ag_db_xss_psegs(AG_XSS_PSEG **first);
void ag_db_xss_csegs(AG_XSS_CSEG **first);
void ag_db_xss_refpts(AG_XSS_REFPT **first);
/* Frees a ring of vertices (a pseg's pair) and nulls the head. */
void ag_db_xss_vtxs(AG_XSS_VTX **first);

/* A new delivered header taking the three lists over; a null curve list
 * becomes a new empty one, a null point list a new empty one whose
 * dimension is the larger surface dimension (3 when a surface is missing).
 * Null when anything cannot be allocated (the given lists are then still
 * the caller's). */
AG_XSS_3D_HEADER *ag_bld_xss3dh(AG_SURFACE *srfA, AG_SURFACE *srfB, AG_CRVS_LIST *x_crvs,
                                AG_CP_LIST *x_pts, AG_CRVS_LIST *x_crvs_ov, double ftol);
/* Generic delete; *xssh is null afterwards. */
int ag_db_xss3dh(AG_XSS_3D_HEADER **xssh);

/* ------------------------------------------------------------------------
 * Face/face results (class 31)
 * ------------------------------------------------------------------------ */
/* One new trimmed edge on one face. */
struct AG_TEDL {
  AG_TEDL *next;
  AG_TEDL *prev;
  int V_id0;      /* vertex ids of the ends; 0 for none */
  int V_id1;
  int eonf0;      /* the end lies on an existing edge of this face */
  int eonf1;
  AG_TEDGE *te;   /* the new edge, owned by the node */
  int ff_tan0;    /* face/face tangency codes of the ends */
  int ff_tan1;
  int lhs;        /* side codes */
  int rhs;
  AG_TEDGE *ote0; /* existing edge holding the start; not owned */
  double sa0;     /* parameter of the start on ote0's p-curve */
  double t0;      /* parameter of the start on ote0's 3D edge */
  double sb0;     /* parameter of the start on the p-curve of ote0's twin */
  double uv0[2];  /* the start on the twin's p-curve */
  AG_TEDGE *ote1; /* existing edge holding the end; the same four after */
  double sa1;
  double t1;
  double sb1;
  double uv1[2];
};

struct AG_XFF_HEADER : AG_OB {
  AG_FACE *fA;      /* not owned */
  AG_FACE *fB;
  double ftol;      /* 0 or more */
  AG_TEDL *nteAdp;  /* owned ring of face A's new edges, null when empty */
  AG_TEDL *nteBdp;  /* face B's; entry k pairs with entry k of nteAdp */
};

/* A new node between prev and next (either may be null; both null gives a
 * ring of one) with the given fields and all end data 0; null when it
 * cannot be allocated. */
AG_TEDL *ag_bld_tedl(AG_TEDL *next, AG_TEDL *prev, int V_id0, int V_id1, AG_TEDGE *te,
                     int ff_tan0, int ff_tan1, int lhs, int rhs);
/* A new face/face result (class 31) holding the two faces (not owned),
 * the tolerance and both rings of new edges (owned from now on); null
 * when it cannot be allocated (the rings stay the caller's). */
AG_XFF_HEADER *ag_bld_xffh(AG_FACE *fA, AG_FACE *fB, AG_TEDL *nteAdp, AG_TEDL *nteBdp,
                           double ftol);
/* Deletes the result with both rings and every new edge (generic delete)
 * and nulls *h: 0; 0 also for a null address or header. */
int ag_db_xffh(AG_XFF_HEADER **h);
/* Frees a ring of nodes with their edges (generic delete) and nulls the
 * head; the existing edges ote0/ote1 live on. */
void ag_db_tedl_ring(AG_TEDL **first);

/* Registration of the five classes (ids 14, 22, 23, 24, 31). */
void ag_reg_xcc_header(AG_CLASS_RECORD **table);
void ag_reg_xcs_header(AG_CLASS_RECORD **table);
void ag_reg_xss_3d_header(AG_CLASS_RECORD **table);
void ag_reg_xss_header(AG_CLASS_RECORD **table);
void ag_reg_xff_header(AG_CLASS_RECORD **table);

#endif
