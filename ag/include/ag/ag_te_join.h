/* ag_te_join.h: twin links between trimmed edges (relative directions,
 * the revedge a twin needs, tolerances after a join, p-curves moved onto
 * the kept edge's parameters) and the loop surgery that inserts a chain
 * of new edges with its reverse into a face's loops (reverse chains,
 * splices, ring exchange, slits, bridges and islands). */
#ifndef AG_AG_TE_JOIN_H
#define AG_AG_TE_JOIN_H

#include "ag/ag_topo.h"

/* ------------------------------------------------------------------------
 * Twin links
 * ------------------------------------------------------------------------ */

/* Where t lies in the curve's domain [t0, t1] (parameter tolerance
 * 1e-10): -1 at or before t0, 1 at or after t1, 0 strictly inside; 2 for
 * no curve. */
int ag_crv_t_inside(double t, const AG_CURVE *crv);
/* ag_crv_t_inside on the edge's 3D curve (its own or its twin's), or on
 * its p-curve when it has none; 2 for no edge. */
int ag_te_t_inside(double t, const AG_TEDGE *te);
/* The surface point at uv (into P when given) and the unit 3D direction
 * du Su + dv Sv of the parameter direction duv there: 1, or 0 when that
 * direction vanishes (below ten machine epsilons), the evaluation fails
 * or the surface is not 3D. */
int ag_srf_uv_dir_3d(AG_SURFACE *srf, const double *uv, const double *duv, double *P,
                     double *dir);
/* How the 3D edges of two edges meet: -1 end against start (each edge's
 * face side taken with its revedge agrees), 1 start against start; 0 for
 * a null edge. */
int ag_te_rel_dir(const AG_TEDGE *A, const AG_TEDGE *B);
/* The revedge te's twin needs: 1 exactly when (te's face flipnorm differs
 * from te's revedge) equals the twin's face flipnorm; 0 without twin. */
int ag_te_twin_revedge(const AG_TEDGE *te);
/* A tolerance after a join: below ten machine epsilons 0, below 1e-6
 * raised to 1e-6, else unchanged. */
double ag_te_tol_clamp(double tol);
/* Gives te's p-curve the parameters of its twin's 3D edge (te's own edge
 * still in place): a copy with Bezier knots whose ends take the twin
 * edge's domain (negated and swapped when te must run against it) and
 * whose interior knots take the feet on the twin's edge of te's old edge
 * points there (ag_pt_on_bnd with tol).  When a foot is missing, the feet
 * do not increase, or te has no edge, the p-curve is instead mapped
 * linearly onto that domain.  0; -1 for a missing twin edge, a failed
 * copy, or a status word set by the foot search (nothing changed). */
int ag_te_pcrv_to_twin(AG_TEDGE *te, double tol, int *status);
/* Links two edges that both own a 3D edge as twins: the exact one
 * (e_tol below ten machine epsilons) keeps its edge when only one is,
 * else A unless B's first spline has the smaller spans + 2 degree - 1.
 * The other gets e_tol = e_tol(A) + e_tol(B) + dist and pe_tol raised by
 * the keeper's e_tol + dist, its p-curve moved to the keeper's parameters
 * (ag_te_pcrv_to_twin with tol), its revedge set to the keeper's twin
 * revedge and its edge deleted; all four tolerances are clamped
 * (ag_te_tol_clamp) and the pair's continuity computed.  Returns the
 * keeper; null for bad input or a failed p-curve move (nothing linked). */
AG_TEDGE *ag_te_make_twins(AG_TEDGE *A, AG_TEDGE *B, double tol, double dist, int *status);

/* ------------------------------------------------------------------------
 * Loop surgery.  A chain is a loop record holding a ring of new edges
 * from a start S to an end E in the face's parameter plane; its btype is
 * -1 when open, else 0 counter-clockwise, 1 clockwise.  The workers
 * return 1, or 0 for bad input (nothing changed).
 * ------------------------------------------------------------------------ */

/* The split option (0 at start): when 1, faces made by the island and cut
 * operations get their surface cut down to the box of their first loop.
 * The setter returns the previous value. */
int ag_f_split_mode(void);
int ag_f_set_split_mode(int mode);
/* A new loop running back along the chain, with the chain's owner: for
 * each edge T from the last to the first an edge without 3D curve, with
 * T's p-curve copied and reversed ([a, b] to [-b, -a]), revedge 1 - T's,
 * T's e_tol, mono and pe_tol, and T as twin; both get gcon -2.  Its 2D
 * box is a copy of the chain's, its btype the opposite orientation (-1
 * stays -1).  Null for an empty chain or a failed allocation (the twin
 * links made are undone). */
AG_BOUNDARY *ag_bnd_reverse_twin(AG_BOUNDARY *chain);
/* Sets the first (end 0) or last (end 1) control point of the curve's
 * first or last piece to the Cartesian point P (dimension of the curve),
 * keeping its weight; the piece and the curve are marked changed.
 * Nothing for a null curve or one without pieces. */
void ag_crv_set_end_cp(AG_CURVE *crv, int end, const double *P);
/* Links d before a and c after b, moving the first control point of a's
 * p-curve to the end of d's and the last of b's to the start of c's. */
void ag_te_splice_snap(AG_TEDGE *a, AG_TEDGE *b, AG_TEDGE *c, AG_TEDGE *d);
/* Exchanges the edge rings (owners reset), 2D boxes and btype of two
 * loops. */
void ag_bnd_swap_rings(AG_BOUNDARY *A, AG_BOUNDARY *B);
/* Splices the chain and its reverse into te's loop after te: te, chain,
 * reverse, te's former successor; the loop box grows by the chain's.
 * Both chain records are left without edges. */
int ag_bnd_insert_slit(AG_BOUNDARY *chain, AG_BOUNDARY *rchain, AG_TEDGE *te);
/* Makes the open chain and its reverse one ring in the chain's record,
 * appended to the face's loops as a hole (btype 1); the reverse record
 * is left without edges. */
int ag_face_add_slit_loop(AG_FACE *face, AG_BOUNDARY *chain, AG_BOUNDARY *rchain);
/* Joins the different loops of tS (ending at the chain's start) and tE
 * (ending at its end) into tS's loop: tS, chain, tE's loop from tE's
 * successor to tE, reverse, tS's loop from tS's successor to tS.  Two
 * holes give a hole; otherwise the loop is outer and becomes the face's
 * first.  tE's loop record is deleted; the chain records are left
 * without edges. */
int ag_bnd_bridge_loops(AG_BOUNDARY *chain, AG_BOUNDARY *rchain, AG_TEDGE *tS, AG_TEDGE *tE);
/* Cuts the loop A of tS (tS ends at the chain's start, tE, in the same
 * loop, at its end) in two along the chain and its reverse and makes a
 * new face G right after A's face F, on a copy of its surface with its
 * owner, flipnorm and ftype.  A keeps tS's successor .. tE followed by the
 * reverse chain (only the reverse when tS is tE; chain and reverse change
 * roles then when the chain is counter-clockwise); G's one loop holds
 * tE's successor .. tS followed by the chain.  Both get their orientation
 * as btype; mode 0 exchanges the two rings when A's came out
 * counter-clockwise (so a hole stays with F), mode 1 always.  In mode 0
 * F's holes that start inside G's loop move to G.  With option 1 both
 * surfaces are cut down to the box of their first loop.  The cut pairs of
 * A whose twins now lie in another loop get gcon 1.  1; 0 for bad input
 * (tS and tE in different loops) or a failed copy (nothing changed).
 * ag_face_cut_loop takes the option from ag_f_split_mode. */
int ag_face_cut_loop_opt(int mode, AG_BOUNDARY *chain, AG_BOUNDARY *rchain, AG_TEDGE *tS,
                         AG_TEDGE *tE, int option, int *status);
int ag_face_cut_loop(int mode, AG_BOUNDARY *chain, AG_BOUNDARY *rchain, AG_TEDGE *tS,
                     AG_TEDGE *tE, int *status);
/* Adds the closed chain hole as a hole of the face and makes a new face
 * right after it, on a copy of its surface with its owner, flipnorm and
 * ftype, whose only loop is outer; the face's other holes that start
 * inside outer move to the new face.  With option 1 the new face's
 * surface is cut down to its first loop's box; its 3D box follows its
 * surface.  The hole's edges and their twins get gcon 1.  0 for bad
 * input or a failed copy (nothing changed).  ag_face_add_island takes
 * the option from ag_f_split_mode. */
int ag_face_add_island_opt(AG_FACE *face, AG_BOUNDARY *hole, AG_BOUNDARY *outer, int option,
                           int *status);
int ag_face_add_island(AG_FACE *face, AG_BOUNDARY *hole, AG_BOUNDARY *outer, int *status);

/* ------------------------------------------------------------------------
 * Common parts of two edges and the joins built on them
 * ------------------------------------------------------------------------ */

/* One part of an edge's 3D curve between split points (a ring per edge):
 * the 1-based index of the matching piece of the other edge (0 none), the
 * largest distance of the match, the piece's bounds as edge and p-curve
 * parameters, its 2D and 3D end points and unit 3D tangents, and the
 * matched part as a curve (owned). */
struct AG_TE_PIECE {
  AG_TE_PIECE *next;
  AG_TE_PIECE *prev;
  int match;
  double dist;
  double t[2];
  double tp[2];
  double uv[2][2];
  double P[2][3];
  double T[2][3];
  int work;
  AG_CURVE *crv;
};

/* A new zeroed piece linked between prev and next (either null: a ring of
 * its own on that side); null when memory runs out. */
AG_TE_PIECE *ag_bld_te_piece(AG_TE_PIECE *prev, AG_TE_PIECE *next);
/* Frees one piece with its curve (unlinked first), or a whole ring; the
 * pointer is cleared. */
void ag_db_te_piece(AG_TE_PIECE **piece);
void ag_db_te_pieces(AG_TE_PIECE **ring);
/* At the edge parameter t of te's 3D curve (from the left for side < 0):
 * the point P, the unit tangent T, the p-curve parameter *tp and the
 * surface parameters uv (any output may be null).  1 when the surface
 * point there lies within e_tol + pe_tol + tol of P, 0 otherwise. */
int ag_te_pt_param(AG_TEDGE *te, double t, int side, double tol, double *P, double *tp,
                   double *uv, double *T);
/* The ring of n pieces (1 to 3) of te's 3D curve split at the n - 1
 * ascending edge parameters split; null when a point cannot be placed on
 * the p-curve or memory runs out. */
AG_TE_PIECE *ag_te_pieces_build(int n, AG_TEDGE *te, const double *split);
/* 1 when piece a of A's edge and piece b of B's coincide within tol: end
 * points facing as ag_te_rel_dir says and the two parts of the edges'
 * first splines the same curve running that way; the parts are kept in
 * the pieces and the deviation in their dist.  0 otherwise (or when the
 * coincidence test set the status word). */
int ag_te_piece_match(AG_TEDGE *A, AG_TEDGE *B, AG_TE_PIECE *a, AG_TE_PIECE *b, double tol,
                      int *status);
/* The common part of the 3D curves of A and B: the ends of either that
 * lie on the other away from its ends split it (at most two per edge),
 * and the pieces are paired in order by ag_te_piece_match.  Returns the
 * number of pairs with the piece counts and rings; 0 with null rings when
 * none pair up or an edge is missing. */
int ag_te_overlap(AG_TEDGE *A, AG_TEDGE *B, double tol, int *nA, AG_TE_PIECE **pA, int *nB,
                  AG_TE_PIECE **pB, int *status);
/* Cuts te at p-curve parameter tp and 3D parameter t: te keeps the
 * earlier p-curve part, a new edge after it the later one, each with the
 * matching part of the 3D curve, and both p-curves are made monotone.  1
 * cut; 0 when t is not strictly inside te's own edge's domain (nothing
 * changed); -1 when the split failed (nothing changed) or the monotone
 * pass set the status word. */
int ag_te_cut_at(AG_TEDGE *te, double tp, double t, int *status);
/* Cuts A and B at the ends of their common part and links the matching
 * parts as twins (ag_te_make_twins with the pieces' distance).  The
 * number of parts linked. */
int ag_te_join_twins(AG_TEDGE *A, AG_TEDGE *B, double tol, int *status);
/* ------------------------------------------------------------------------
 * Sewing two naked edges.  Parameters u along an edge are those of its
 * 3D curve taken in the edge's own direction: t, or -t on a reversed edge
 * (revedge 1), which is also how its p-curve runs.
 * ------------------------------------------------------------------------ */

/* How two naked edges A (index 0) and B (1) overlap: each cut into n
 * pieces (1 to 3) by the ends of the other lying strictly inside it, the
 * piece bounds in u (t) and as p-curve parameters (tp), ascending, and
 * for each piece the 1-based index of the other edge's piece it pairs
 * with (0 none). */
struct AG_TE_OVERLAP {
  int n[2];
  int pair[2][3];
  double t[2][4];
  double tp[2][4];
};

/* The sewing overlap of the naked edges A and B (each with its own 3D
 * curve and a p-curve, no twin) within T: tol raised to 1e-6 and to the
 * sum of each edge's larger tolerance.  The faces' flipnorm flags say
 * whether twins run against each other (equal flags) or along.  Each
 * end of either edge is located on the other (at an end within T, else
 * by its foot within T; a located end whose tangent does not run as the
 * faces need answers 0); the two ends of a closed edge must land at one
 * place on the other, and unless one edge holds both ends of the other
 * each must hold one, inside it or on a closed seam.  The pieces between the
 * bounds pair up when their facing ends meet within T with tangents
 * running as needed and ag_te_match_pieces passes both ways.
 * Returns the number of pairs (0 when the edges do not match) with the
 * record in *rec (may be null; zeroed when 0).  *gap (may be null): the
 * largest distance measured in the pairs' tests; when nothing pairs, the
 * larger of T and the largest distance beyond it that decided (the
 * boxes' separation when they lie more than T apart).  The overlap with
 * piece rings above, which ag_te_join_twins uses, is another operation
 * of the same name. */
int ag_te_overlap(AG_TEDGE *A, AG_TEDGE *B, double tol, double *gap, AG_TE_OVERLAP *rec = nullptr);
/* Seven samples of the piece [p0, p1] of P against the facing piece
 * [q0, q1] of Q (u parameters; with d 0 P's start faces Q's end, with d
 * 1 its start), each ag_te_mid_match answering the direction the faces
 * need (-1 against for d 0, 1 along for d 1): the middle, then the
 * middles of the halves and of the quarters, each between the parameters
 * matched before.  1 when all pass, else 0. */
int ag_te_match_pieces(AG_TEDGE *P, double p0, double p1, AG_TEDGE *Q, double q0, double q1,
                       int d, double T);
/* P at the middle pm of [p0, p1] against Q: the foot of that point on
 * Q's curve (local search from the middle of [q0, q1]), replaced by the
 * middle unless it lies inside [q0, q1] by more than 1e-10 max(1, q1 -
 * q0); qm the parameter taken.  *gap (may be null) the distance of the
 * two points.  1 the tangents run along each other (dot at least 0.5),
 * -1 against (at most -0.5), 0 neither; -2 the distance exceeds T or an
 * evaluation failed. */
int ag_te_mid_match(AG_TEDGE *P, double p0, double p1, AG_TEDGE *Q, double q0, double q1,
                    double T, double *pm, double *qm, double *gap);
/* Sews two naked edges where they overlap (ag_te_overlap): each reversed
 * edge first gets its 3D curve reversed so that it runs along it
 * (revedge 0); an edge in several pieces is cut at the bounds (the first
 * piece stays in it, the others follow it in its loop); of each pair the
 * piece with the smaller e_tol (A's on a tie) keeps its curve and the
 * other becomes its twin: its curve deleted, revedge 1 when both faces
 * have the same flipnorm, its p-curve mapped onto the kept curve's domain
 * ([-b, -a] when reversed), the continuity across computed.  Then the
 * vertices at the start of every piece of A and at the end of its last
 * are snapped (ag_vertex_snap), and every paired piece of A and its twin
 * have e_tol widened to the gaps sampled at nine parameters
 * (ag_te_tol_widen).  The number of pairs; 0 when nothing matched
 * (nothing changed) or a cut failed (the edges stay cut, unpaired).
 * *gap as ag_te_overlap gives it. */
int ag_edge_join(AG_TEDGE *A, AG_TEDGE *B, double tol, double *gap);
/* The smallest nonzero tolerance a join, a snap or a gap sample sets. */
#define AG_TE_TOL_MIN 1e-6
/* The nearest edge after (before) te along next (prev) that has a twin
 * or a 3D curve (te itself in a loop of one such edge); null when none
 * or for null. */
AG_TEDGE *ag_te_next_live(AG_TEDGE *te);
AG_TEDGE *ag_te_prev_live(AG_TEDGE *te);
/* The gap at p-curve parameter t between the surface point S of the
 * p-curve there and the edge's 3D curve (own or twin's): at the p-curve's
 * ends the curve's matching end, inside the foot of S.  1 the gap exceeds
 * e_tol + pe_tol (1e-6 when both are 0), 0 within; -1 when an evaluation
 * or the foot fails, the edge has no face, surface or p-curve, or has a
 * twin but no 3D curve at all.  *gap (when given) the distance; 0 for an
 * edge without twin and curve; -1 on failure. */
int ag_te_gap_at(AG_TEDGE *te, double t, double *gap);
/* Samples the gap at nine parameters evenly over the p-curves of te and
 * of its twin: each gap beyond the tolerance (raised to 1e-6) raises that
 * edge's e_tol and pe_tol to it; then pe_tol is raised to e_tol on both.
 * 0 (also for an edge with neither 3D curve nor twin); -1 for null or a
 * gap that cannot be measured. */
int ag_te_tol_sample(AG_TEDGE *te);
/* Widens after a join: at nine samples along te's p-curve, a gap beyond
 * e_tol + pe_tol sets e_tol to the larger of 1e-6 and (1 + sqrt(eps))
 * times the gap; then pe_tol is raised to e_tol.  Nothing for null. */
void ag_te_tol_widen(AG_TEDGE *te);
/* Moves the ends of all edges that meet at te's start (side -1) or end
 * (side 1) onto one vertex.  The ends are gathered by walking round the
 * vertex, across each twin and on to the live neighbour in its loop,
 * both ways round at a border (at most 64).  Exact ends (tolerance, the
 * smaller of an edge's and its twin's e_tol, 0) that agree fix the
 * vertex; otherwise it is the mean weighted by min(1, tau / tolerance),
 * tau the smallest tolerance raised to 0.001 times the largest and to
 * 1e-6.  Each curve end elsewhere is moved there (a short part beyond the
 * vertex's foot inside the curve dropped first, the domain kept; a closed
 * curve's other end too), and an edge whose curve end now lies farther
 * from its p-curve's surface end than its tolerances has them widened.
 * The number of ends; -1 for a null edge, a bad side, a broken fan (a
 * twin not linked back, a pair with two or no curves, no live
 * neighbour), more than 64 ends or fewer than 2. */
int ag_vertex_snap(AG_TEDGE *te, int side);
/* The same fan moved onto the given point V instead (a point the surface
 * fixes, such as a collapsed side's), or with V null onto the point
 * ag_vertex_snap chooses: the number of ends; -1 as ag_vertex_snap fails,
 * or when an end lies farther than dist from the point (nothing is moved
 * then). */
int ag_vertex_snap_to(AG_TEDGE *te, int side, const double *V, double dist);
/* Joins the naked edges of the loops (btype >= 0) of two faces whose 3D
 * curves' boxes lie within max(tol, 1e-3) of the other face's box, tol
 * raised to 1e-6: the number of pairs; 0 for null or equal faces. */
int ag_te_pair_join(AG_FACE *F, AG_FACE *G, double tol);
/* Joins the naked edges of two faces; when any joined, G takes F's owner
 * (G is not linked into F's shell).  The number joined. */
int ag_face_join_face(AG_FACE *F, AG_FACE *G, double tol, int *status);
/* 1 when the face has a naked edge: an edge with its own 3D curve, no
 * twin, not on a collapsed side of the surface. */
int ag_face_has_naked_te(AG_FACE *face);
/* Moves every face with a naked edge to the front of the shell's ring
 * (each found face becomes the head): their number, *first the first one
 * found (now the last of the moved run), *last the last moved (the
 * head). */
int ag_sh_naked_faces_first(AG_SHELL *sh, AG_FACE **first, AG_FACE **last);
/* Joins shell B into shell A where their naked edges meet (tol raised to
 * 1e-6): the naked faces of both go to the front of their rings and each
 * naked face of A near B's box is joined with each naked face of B near
 * its own box (ag_te_pair_join).  When any pair joined, B's faces move to
 * the end of A's ring, A's box grows and both orientations are set again.
 * The number of pairs; 0 for null shells, boxes too far apart or no
 * naked face. */
int ag_sh_join_sh(AG_SHELL *A, AG_SHELL *B, double tol, int *status);
/* Adds the face to the shell by joining its naked edges with the shell's
 * faces, trying it once more with flipnorm toggled when nothing joins
 * (toggled back when that fails too, 0).  A joined face goes to the end
 * of the ring; box and orientation are set again.  The number of pairs;
 * a shell without faces takes the face alone and gives -1.  *out is
 * cleared. */
int ag_sh_add_face_join(AG_SHELL *sh, AG_FACE *face, double tol, AG_OB **out);

#endif
