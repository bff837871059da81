/* ag_plate.h: the plate AG_PLATE (id 32): a flat slab of constant
 * thickness on a rectangular frame of three corners, shifted along the
 * frame's normal, with one outer and any number of inner boundary loops
 * of line and arc segments in the frame's 2D coordinates, and optionally
 * a kernel object that represents it as NURBS geometry.
 *
 * The frame's unit normal n is (P10 - P00) x (P01 - P00) normalised; the
 * frame point of (x, y) is (1 - x/L1 - y/L2) P00 + (x/L1) P10 + (y/L2) P01
 * with L1 = |P10 - P00| and L2 = |P01 - P00|. */
#ifndef AG_AG_PLATE_H
#define AG_AG_PLATE_H

#include "ag/ag_class.h"

struct AG_CURVE;

/* Segment types of a boundary loop; a 0 as the last byte marks an open
 * loop. */
#define AG_PLATE_SEG_LINE 1
#define AG_PLATE_SEG_ARC 2
/* Limits of plates read from outside input. */
#define AG_PLATE_MAX_BOUNDARIES (1 << 16)
#define AG_PLATE_MAX_SEGMENTS (1 << 20)

/* One boundary loop.  Segment s starts at the current point; a line ends
 * at the next point, an arc passes through the next point and ends at the
 * one after it; the last segment of a closed loop ends at point 0. */
struct AG_PLATE_BND {
  int nseg;                /* 2 or more in a valid plate */
  unsigned char *segtype;  /* nseg bytes: 1 line, 2 arc */
  double *pts;             /* (x, y) pairs, ag_plate_bnd_npts of them */
};

struct AG_PLATE : AG_OB {
  double P00[3]; /* the frame's origin */
  double P10[3]; /* the end of its x axis */
  double P01[3]; /* the end of its y axis */
  double shift;  /* accumulated shift along the normal */
  double thickness;
  int boundary_count;
  AG_PLATE_BND **boundary; /* entry 0 the outer loop, the others inner */
  AG_OB *nurbs_representation; /* owned; null when none */
};

/* The frame's unit normal into n: 0; -1 for a null plate; -1 with n zero
 * when the sides are parallel or vanish (ag_v_cross_par) or the cross
 * product cannot be normalised. */
int ag_plate_normal(const AG_PLATE *plate, double *n);
/* Moves the three corners by -d n and adds d to shift: 0; -1 when the
 * plate is null or has no normal (nothing changes). */
int ag_plate_shift(double d, AG_PLATE *plate);
/* Copies the three corners out: 0; -1 for a null plate. */
int ag_plate_get_pts(const AG_PLATE *plate, double *P00, double *P10,
                     double *P01);
/* boundary_count; 0 for a null plate. */
int ag_plate_nbnd(const AG_PLATE *plate);
/* Boundary i; null for a null plate, no array, or i outside 0 to
 * boundary_count - 1. */
AG_PLATE_BND *ag_plate_bnd(const AG_PLATE *plate, int i);
/* The number of points of a boundary: the sum of its segment types, plus
 * 1 when the last type is 0 (an open loop); 0 for a null boundary, nseg
 * below 1 or no type bytes. */
int ag_plate_bnd_npts(const AG_PLATE_BND *bnd);
/* Frees the boundary (its type bytes and points when nseg is positive)
 * and nulls *bnd; nothing for a null address or boundary. */
void ag_plate_db_bnd(AG_PLATE_BND **bnd);
/* Boundary i as a new 3D curve of one piece per line segment and one
 * arc per arc segment (two lines where no arc goes through its points),
 * piece k over [k, k + 1], in the shifted frame; form 1 for a closed
 * loop, 0 for an open one.  Null for a null plate, no such boundary, no
 * normal, a segment type other than 1 or 2, a loop with too few points or
 * a piece that cannot be made (points closer than 1e-6, a failed
 * allocation). */
AG_CURVE *ag_plate_bnd_crv(AG_PLATE *plate, int i);

/* Registration (id 32). */
void ag_reg_plate(AG_CLASS_RECORD **table);

#endif
