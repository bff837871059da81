/* ag_fil_solid.h: the fillet of selected solid edges (each edge with its
 * own radius), the corner pass that closes the vertices where fillets end,
 * the end step that carries a fillet past a face that stops short, the
 * queries the corner handlers share, and the failure report that the
 * fillet entries leave after every call.  Not here: the edge records and
 * their scan (ag_fil_ring.h), the face-pair fillet (ag_fil_seg.h) and the
 * corner handlers of the other types. */
#ifndef ZT_AG_FIL_SOLID_H
#define ZT_AG_FIL_SOLID_H

#include "ag/ag_fil_ring.h"
#include "ag/ag_fil_seg.h"

/* ------------------------------------------------------------------------
 * Failure report of the fillet entries (ag_fil_solid_edges,
 * ag_fillet_faces, ag_fillet_edges): filled on failure, cleared on
 * success, read after the call.  Writing it calls no hook and changes no
 * status word.
 * ------------------------------------------------------------------------ */
/* Stages. */
#define AG_FIL_STAGE_NONE 0
#define AG_FIL_STAGE_INPUT 1
#define AG_FIL_STAGE_SCAN 2
#define AG_FIL_STAGE_CORNER_TYPE 3
#define AG_FIL_STAGE_OFFSET 4
#define AG_FIL_STAGE_INTERSECT 5
#define AG_FIL_STAGE_FIT 6
#define AG_FIL_STAGE_FOLD 7
#define AG_FIL_STAGE_TRIM 8
#define AG_FIL_STAGE_CORNER 9
#define AG_FIL_STAGE_COLLECT 10
#define AG_FIL_STAGE_TWIN 11
#define AG_FIL_STAGE_SPLIT 12
#define AG_FIL_STAGE_CHECK 13

/* The report.  edge: the index in the caller's tedge array (-1 none);
 * vertex: the vertex id of a corner (0 none); face: 1 face A, 2 face B (0
 * none); handler: the corner type whose handler failed; for a fold (u, v)
 * on the folding face's surface, the radius and, in te, the caller's
 * tedge of the crease whose fillet folds.  te: the first tedge of the
 * result without a twin, for a failed result check. */
struct AG_FIL_REPORT {
  int code;
  int stage;
  int edge;
  int vertex;
  int face;
  int handler;
  double u, v;
  double radius;
  AG_TEDGE *te;
  const char *step; /* a corner handler's failing step ("case 1: ball centre"), or null */
};

/* The report of the last fillet entry call (all zero, edge -1, after a
 * success or before any call). */
const AG_FIL_REPORT *ag_fil_last_report(void);
/* The stage's name ("scan", "corner typing", "offset", "intersection",
 * "fit", "fold check", "trim", "corner handler", "collect", "twin",
 * "split", "result check", "input"; "" for none). */
const char *ag_fil_stage_name(int stage);

/* ------------------------------------------------------------------------
 * Corner queries
 * ------------------------------------------------------------------------ */
/* Points closer than this are one point of a chain or an end. */
#define AG_FIL_MEET_TOL 1e-6

/* 1 when the fillet surface of a's face ends where b's begins: a's (last
 * u, last v) corner within AG_FIL_MEET_TOL of b's (first u, last v); 0
 * otherwise or when either has no fillet surface. */
int ag_fil_chain_meets(const AG_FIL_PIECE *a, const AG_FIL_PIECE *b);
/* The piece of edge's chain at its start (end 0) or its end (end 1) in
 * the direction of the fillet surfaces' u, into *out.  0 found; 1 when the
 * edge has no chain, or when the pieces close into a loop (no first or
 * last: the walk stops after as many moves as the chain has pieces; *out
 * is then the first piece). */
int ag_te_chain_order(AG_FIL_EDGE *edge, int end, AG_FIL_PIECE **out);
/* Whether P lies within tol of an edge of face: the first tedge in loop
 * and tedge order whose 3D curve (or its twin's) has a foot, else an end,
 * closer than tol.  1 with *te, *t and foot (each may be null) set; 0
 * when none. */
int ag_face_pt_on_te(const double *P, AG_FACE *face, double tol, AG_TEDGE **te, double *t,
                     double *foot);
/* The side a fillet face bends to: with P and N (flipnorm applied) at
 * (u mid, first v) and Q at (u mid, last v), 1 when (Q - P) . N < 0, 0
 * when not, -1 when the surface fails to evaluate. */
int ag_fil_face_bend(AG_FACE *fillet);
/* A planar wall face in the fillet's tangent plane at corner c of its
 * surface (0 (first u, first v), 1 (last u, first v), 2 (last u, last v),
 * 3 (first u, last v)): the rectangle D = 2d long past the end and 2D wide,
 * flipnorm set when the fillet's other corner of that end lies below it.
 * Null for a failed evaluation, a degenerate frame (a unit vector shorter
 * than 1e-6) or a failed allocation. */
AG_FACE *ag_fil_end_wall(AG_FACE *fillet, int corner, double d);

/* ------------------------------------------------------------------------
 * Steps of the solid-edge fillet
 * ------------------------------------------------------------------------ */
struct AG_SPLIT_SEG;

/* The corner type of a vertex from the n edge ends there (the first
 * min(n, 3) in recs and ends; classes and selection as the scan recorded
 * them): 0 nothing to close (no selected edge, one edge, or a closed
 * edge's two ends); with three ends 1 three selected of one class, 2
 * three selected of mixed classes, 3 two selected and the unselected of
 * the other class, 4 one selected and two unselected of the other class, 5
 * one selected and two unselected of its class, 6 one selected between
 * two boundary edges, 7 two selected and the unselected of their class;
 * -2 every other vertex with a selected edge. */
int ag_fil_corner_type(AG_FIL_EDGE **recs, const int *ends, int n);
/* Types every vertex 1 .. nvtx: writes the type into the start or end
 * field of each edge there (of every edge there when more than three
 * ends meet) and appends an AG_FIL_VTX {vertex, type, no patches} to
 * *vtxs.  The number of vertices of type -2; -1 when a record cannot be
 * allocated. */
int ag_fil_vtx_types(AG_SHELL *copy, AG_FIL_EDGE *edges, AG_FIL_VTX **vtxs, int nvtx);

/* The fold check of a segment: at the distinct knots of both parameter
 * curves, walked in step, the normal of surface A against that of offset A
 * at parameter curve A's point, and the same for B.  1 when one pair
 * points apart (the radius exceeds the surface's radius of curvature:
 * the offset folded), *face 1 (A) or 2 (B) and uv the place; else 0. */
int ag_fil_seg_fold(AG_FIL_CTX *ctx, AG_XOO_SEG *seg, int *face, double *uv);
/* ag_fil_seg_fold without the place: 1 folded, 0 sound. */
int ag_fil_seg_check(AG_FIL_CTX *ctx, AG_XOO_SEG *seg);
/* The fillet face of one segment (the surface taken from the segment,
 * flipnorm set) and its rails as new tedges on face A (reversed when A's
 * flipnorm is set) and face B (reversed when B's is clear), recorded as a
 * fillet face record with two sides appended to edge's pieces.  0; 1 when
 * the segment has no surface or rail, folds, or a record cannot be made
 * (nothing is recorded; what was taken from the segment is deleted). */
int ag_fil_seg_topo(AG_SHELL *copy, double tol, AG_FIL_EDGE *edge, AG_FACE *face_a,
                    AG_FACE *face_b, AG_FIL_CTX *ctx, AG_XOO_SEG *seg);

/* Adds face to *sh (a new shell when null), twinning its naked edges with
 * those of every face there (within 1e-4), and renews the box and the
 * outer flag.  -1 null face or shell address, or no shell could be made;
 * 0 added without any twin (or as the first face); 1 added and twinned. */
int ag_sh_add_face_twin(AG_FACE *face, AG_SHELL **sh, int *status);
/* The fillet faces of every edge's pieces, and the patch faces of every
 * vertex, into *result with ag_sh_add_face_twin, each marked taken.  0;
 * 1 when adding failed. */
int ag_fil_collect_faces(AG_SHELL *copy, double tol, AG_FIL_EDGE *edges, AG_SHELL **result,
                         int *status);
int ag_fil_collect_corners(AG_SHELL *copy, double tol, AG_FIL_EDGE *edges, AG_SHELL **result,
                           AG_FIL_VTX *vtxs, int *status);
/* 1 when te is in one of face's loops. */
int ag_face_has_te(AG_TEDGE *te, AG_FACE *face);
/* 1 when face belongs to sh. */
int ag_fil_face_in(AG_FACE *face, AG_SHELL *sh);
/* The new tedge of side made monotone on face's surface, as a one-edge
 * loop appended to *list as a split record's chain; the side is marked
 * taken (its tedge goes with the loop).  0; -1 on failure. */
int ag_fil_rail_bnd(AG_FACE *face, AG_FIL_SIDE *side, AG_SPLIT_SEG **list, int *status);
/* The rails of every fillet piece and corner patch that lie on face, into
 * *list: their number; -1 on failure. */
int ag_fil_face_rails(AG_FACE *face, AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs, AG_SPLIT_SEG **list,
                      int *status);
/* 1 when a side on the face before the split has its new tedge in piece
 * (the piece borders a fillet: it stays); else 0. */
int ag_fil_piece_keep(AG_FACE *piece, AG_FACE *before, AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs);
/* Cuts every face of copy with rails along them (the kernel's distance
 * zero set to (1e-6 + tol) / 2 for the cut and always put back), keeps the
 * pieces beside the rails, adds every face that twins into *result (which
 * holds the fillet and corner faces), deletes what lies under fillets and
 * moves the result's faces into copy (*result is deleted).  0; 1 when a
 * cut or a twin failed. */
int ag_fil_assemble(AG_SHELL *copy, double tol, AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs,
                    AG_SHELL **result, int *status);

/* ag_fil_face_pair that also says which stage left the ring empty or set
 * the status (AG_FIL_STAGE_INTERSECT, _FIT or _TRIM; _INPUT for a
 * missing face, context or offset).  Its results are ag_fil_face_pair's. */
int ag_fil_face_pair_stage(AG_FACE *face_a, AG_FACE *face_b, AG_FIL_CTX *ctx, int flag,
                           double sine, int *stage, int *status);

/* Fillets the pair of face nodes of a selected edge: signed ball offsets
 * of both faces, the face-pair fillet in the order that makes its cross-
 * sections run from the first-side face (swapped back afterwards), and a
 * fillet face per segment on edge's pieces.  0, also when no segment came
 * (the caller finds the edge without pieces); 1 when an offset, the
 * fillet, a fold check or a face failed (the report says which). */
int ag_fil_edge_faces(AG_SHELL *copy, double tol, AG_FIL_EDGE *edge, AG_FIL_FREF *face_a,
                      AG_FIL_FREF *face_b, double sine, int *status);
/* Every face pair of a selected edge: 0 (also for an unselected edge); 1
 * when the edge has no face on a side or a pair failed. */
int ag_fil_edge(AG_SHELL *copy, double tol, AG_FIL_EDGE *edge, double sine, int *status);
/* Every edge of the ring: 0; 1 when an edge failed or a selected edge got
 * no fillet piece (*failed, when given, is that edge). */
int ag_fil_edges_all(AG_SHELL *copy, double tol, AG_FIL_EDGE *edges, double sine, int *status,
                     AG_FIL_EDGE **failed);

/* Carries the fillet of chain's piece past the end of one face at the
 * edge's start (end 0) or end (end 1): where one rail ends on a boundary
 * of its face and the other does not, the fillet is continued by filleting
 * a wall plane at that end against the other face.  2 continued past face
 * A's boundary, 0 past face B's (*piece the new fillet face with its side
 * on the other face, its rail continuing the old one); 1 both rails end on
 * boundaries (nothing to do); -1 neither does, or a step failed.  The
 * wall, its segments and offsets are freed on every path. */
int ag_prc_off_seg(AG_SHELL *copy, AG_FIL_EDGE *edge, int end, AG_FIL_PIECE *chain, double tol,
                   double sine, AG_FIL_FACE **piece, int *status);
/* The corner of one selected edge between two boundary edges: 0 closed
 * (nothing made when the fillet already spans both faces, else the wall
 * continuation in vtx's patches); 1 when the vertex does not have exactly
 * three edge ends or the end step failed. */
int ag_xoo_seg_case6(AG_SHELL *copy, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status);
/* The corner of one selected edge between two unselected edges, all
 * three of one class (case 5) or the selected edge of the other class
 * (case 4): the fillet (and the continuation the end step may add past a
 * face's boundary) is extended past the vertex by twice the radius and cut
 * by the face between the unselected edges.  0 closed (the continuation,
 * if any, in vtx's patches); 1 when the vertex does not have three edge
 * ends, the classes or selection do not fit, or a step failed (the report
 * names the step). */
int ag_xoo_seg_case4(AG_SHELL *copy, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status);
int ag_xoo_seg_case5(AG_SHELL *copy, double tol, double sine, AG_FIL_VTX *vtx, AG_FIL_EDGE *edges,
                     AG_FIL_VTX *vtxs, int *status);
/* Hands every vertex of types 1 to 7 to its corner handler: 0 when all
 * closed, else the first non-zero handler result (the report names the
 * vertex and the type). */
int ag_prc_off(AG_SHELL *copy, double tol, double sine, AG_FIL_EDGE *edges, AG_FIL_VTX *vtxs,
               int *status);

/* Fillets the count selected tedges of solid (a closed shell; each with
 * its radius) into a new solid; the solid, tedges and radii are only read.
 * mode 1 gives the shell of the fillet faces only, mode 2 that of fillet
 * and corner faces, any other the finished solid.  tol is the fitting
 * tolerance (0.01 from the commands), sine that of the angular tolerance.
 * Codes (the report filled on every code but 0):
 *   0 success (*result the new solid, closed and checked);
 *   1 bad input (a null solid or result address, count < 0, a null array
 *     with a count, a radius not finite or not above 2 tol) or the scan
 *     failed;
 *   2 a vertex whose corner cannot be closed (type -2);
 *   3 filleting an edge failed (offset, intersection, fit, fold or trim);
 *   4 closing a corner failed;
 *   5, 6 collecting the fillet or corner faces failed;
 *   7 the assembly failed (*result the shell of fillet and corner faces);
 *   8 the assembled solid is not closed or fails ag_check (*result that
 *     solid, for display; the report's te its first unpaired tedge).
 * *result is null on codes 1 to 6. */
int ag_fil_solid_edges(AG_SHELL *solid, int mode, int count, AG_TEDGE **tedges,
                       const double *radii, double tol, double sine, AG_SHELL **result,
                       int *status);

#endif
