/* ag_ssx_xcache.h: internal to the surface/surface engine (and, privately,
 * its tests): the boundary-event cache of the first step, keyed by the
 * grid entities of both surfaces so that an event seen from several patch
 * pairs is computed once, and the event workers and screens of the step
 * (ag_ssx_step1.cpp) with the counters the tests and benchmarks read. */
#ifndef AG_SSX_XCACHE_H
#define AG_SSX_XCACHE_H

#include "ag/ag.h"
#include "ag_bsrep.h"
#include "ag_ply_dat.h"

/* Flags of a level-4 record, one per result slot (slots 1 to 14). */
#define AG_SSX_XF_CA_ON_PB 0x1    /* a corner of A on B's patch */
#define AG_SSX_XF_CB_ON_PA 0x2    /* a corner of B on A's patch */
#define AG_SSX_XF_CA_ON_EB 0x4    /* a corner of A on B's edge along u; 0x8 along v */
#define AG_SSX_XF_CB_ON_EA 0x10   /* a corner of B on A's edge along u; 0x20 along v */
#define AG_SSX_XF_EE_A 0x40       /* A's pass edge/edge: 0x40 (u,u) 0x80 (u,v)
                                     0x100 (v,u) 0x200 (v,v) */
#define AG_SSX_XF_EE_B 0x400      /* taken over by B's pass: 0x400 (u,u)
                                     0x800 (v,u) 0x1000 (u,v) 0x2000 (v,v) */

/* A point-on-patch result: the parameters on the patch, the foot and the
 * distance. */
struct AG_SSX_XPT {
  double uv[2];
  double P[3];
  double dist;
};

struct AG_SSX_XNODE;

/* A level-4 record: the results of one pair of entities (one of A, one of
 * B).  A set flag with an empty slot: computed, nothing found. */
struct AG_SSX_XREC {
  AG_SSX_XNODE *owner;
  AG_SSX_XREC *prev;
  AG_SSX_XREC *next;
  const double *key;
  int flags;
  AG_SSX_XPT *on_patch[2];    /* slots 1, 2 */
  AG_PT_CRV_HIT *on_edge[4];  /* slots 3 to 6 */
  AG_CCXD *xx[8];             /* slots 7 to 14 */
};

/* A node of levels 1 to 3: its ring of the next level (sub for levels 1
 * and 2, recs for level 3). */
struct AG_SSX_XNODE {
  AG_SSX_XNODE *owner;
  AG_SSX_XNODE *prev;
  AG_SSX_XNODE *next;
  const double *key;
  AG_SSX_XNODE *sub;
  AG_SSX_XREC *recs;
};

/* The cache root: the first level's ring and the record last found or
 * made. */
struct AG_SSX_XCACHE {
  AG_SSX_XNODE *head;
  AG_SSX_XREC *cursor;
};

/* The key of a grid entity: two knot identities (the knot records of the
 * surface's node grid). */
struct AG_SSX_XKEY {
  const double *k[2];
};

/* An empty cache; null when it cannot be allocated. */
AG_SSX_XCACHE *ag_ssx_xcache_new(void);
/* The level-4 record of (entity a of A, entity b of B): found, or made
 * when make is set (null when it cannot be allocated).  Left in the
 * cursor; a find-only miss restores the previous cursor and gives null. */
AG_SSX_XREC *ag_ssx_xcache_rec(AG_SSX_XCACHE *cache, const AG_SSX_XKEY *a,
                               const AG_SSX_XKEY *b, int make);
/* The number of level-4 records (tests and benchmarks). */
int ag_ssx_xcache_count(const AG_SSX_XCACHE *cache);

/* Entity keys on srf.  Corner c of the patch at corner node: its u and v
 * knots, the last knot of a closed direction read as the first, a corner
 * on a collapsed low side the surface's first corner, one on a collapsed
 * high-u side with the first v knot, on a collapsed high-v side with the
 * first u knot.  Side s: the knots of its start corner (sides 0 and 3
 * corner 0, side 1 corner 1, side 2 corner 3), closed directions as for
 * corners, a side on a collapsed boundary keyed by that boundary's first
 * knot.  Patch: the knots of its corner node. */
void ag_ssx_corner_key(const AG_SURFACE *srf, const AG_SNODE *corner, int c, AG_SSX_XKEY *key);
void ag_ssx_side_key(const AG_SURFACE *srf, const AG_SNODE *corner, int s, AG_SSX_XKEY *key);
void ag_ssx_patch_key(const AG_SNODE *corner, AG_SSX_XKEY *key);

/* Counters of the first step's events since the last reset: requested
 * (every call of a worker) and computed (solver or point test run). */
struct AG_SSX_S1_STATS {
  long requested[3];  /* 0 corner on patch, 1 corner on edge, 2 edge/edge */
  long computed[3];
  long leaf_calls;    /* edge/patch assemblies */
};
extern AG_SSX_S1_STATS ag_ssx_s1_stats;

/* 0 when the edge spline has a special evaluator; 1 when the patch is
 * planar (types 1, 21), or a cylinder, cone, sphere or torus and the
 * edge's degree is below 3; else 0. */
int ag_ssx_simple_case(AG_SPLINE *edge, AG_SURFACE *patch);
/* The curve-type hint of side s's edge spline of a surface of type stype
 * (no special evaluator): AG_LINE for a polynomial degree-1 edge; the
 * conic code AG_CIRCLE on a cylinder, cone, sphere or torus, or on a
 * surface of revolution for a rational degree-2 edge on side 1 or 3;
 * else 0. */
int ag_ssx_edge_ctype(AG_SPLINE *edge, int stype, int s);

#endif
