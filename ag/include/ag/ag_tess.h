/* ag_tess.h: tessellation of kernel objects into AG_MESH records: the
 * crude meshes of curves (polylines), untrimmed surfaces (structured
 * grids), trimmed faces (sampled boundary loops filled by an advancing
 * front in the parameter plane), shells, parts, assemblies and lists; the
 * refinement of a mesh to distance, relative and length tolerances; and
 * the settling of every vertex onto its surface with end tangents on
 * every mesh edge.  Every vertex of a crude or refined mesh stays
 * attached to the object it samples (curve or trimmed-edge parameter,
 * surface or face parameters).
 *
 * Marks: the edge `flag` bit is the front mark of the fill and the
 * refinement mark; the vertex `flag` bit marks a live candidate apex
 * during the fill.  The edge `crease` bit marks an edge along a trimmed
 * edge whose two faces meet at an angle. */
#ifndef AG_AG_TESS_H
#define AG_AG_TESS_H

#include "ag/ag_mesh.h"
#include "ag/ag_topo.h"

struct AG_SURFACE;
struct AG_LIST;

/* Progress owners of the shell triangulation and of the refinement. */
#define AG_TESS_SH_OWNER 600
#define AG_REFINE_OWNER 601
/* Knot buffers kept on the stack: the polyline of a curve and the
 * samples of a trimmed edge (127 values), the parameter lists of a
 * surface grid (256 values together), the knot lines of a face's
 * interior grid (128 values per direction) and its boundary boxes (32). */
#define AG_TESS_KNOT_LOCAL 127
#define AG_SFTRI_PARAM_LOCAL 256
#define AG_FILL_KNOT_LOCAL 128
#define AG_FILL_BND_MAX 32
/* A face's interior grid needs 1 to this many distinct knot spans in
 * each direction; below AG_FILL_POLE_SPANS in both, collapsed sides get
 * an extra knot line next to the pole. */
#define AG_FILL_SPANS_MAX 63
#define AG_FILL_POLE_SPANS 60
/* Holes are kept clear of interior points by their boxes enlarged by this
 * share of their width and height on every side. */
#define AG_FILL_HOLE_MARGIN 0.250203
/* The fill's height tolerance as a share of the smaller extent of the
 * outer loop's parameter box. */
#define AG_FILL_HEIGHT_SHARE 1e-4
/* The apex of a front edge must lie left of it by at least this share of
 * the edge's length (or the caller's tolerance when that is smaller). */
#define AG_CAP_HEIGHT_REL 1e-6
/* The apex of a front edge is sought within this many times the larger
 * of the edge's length and the distance of the nearest vertex that could
 * close it, from the edge's midpoint. */
#define AG_CAP_REACH 4.0
/* The share of a segment's length within which an end of another segment
 * counts as on its line in the crossing test of the apex choice. */
#define AG_CAP_CROSS_REL 1e-12
/* Two normals whose dot product is below this meet at a crease. */
#define AG_TESS_CREASE_DOT 0.999
/* Relative flatness tolerances of trimmed-edge sampling: inner spans, end
 * spans, and the coarsening of runs of samples. */
#define AG_TE_FLAT_INNER 0.1
#define AG_TE_FLAT_END 0.05
#define AG_TE_FLAT_COARSE 0.025
/* A squared tolerance that is switched off. */
#define AG_REFINE_OFF_SQ 1e15
/* Refinement polls the progress hook after this many splits. */
#define AG_REFINE_POLL_SPLITS 256

/* ------------------------------------------------------------------------
 * Crude tessellation
 * ------------------------------------------------------------------------ */
/* The crude mesh of ob into *mesh (set to null first): one-parameter
 * objects become polylines at their distinct knots, surfaces grids,
 * faces, shells, parts and assemblies triangle meshes, lists the merge of
 * their elements' meshes.
 *  0  success, *mesh set;
 * -1  the object gives no mesh or part of it failed (a partial mesh stays
 *     in *mesh and belongs to the caller);
 * -2  an object of a class without tessellation (points, intersection
 *     records ...), no mesh;
 * -3  null mesh address;  -4  null object. */
int ag_tess_crude(AG_OB *ob, AG_MESH **mesh);

/* The tolerances a crude mesh of faces can be sampled to: the distance of
 * a chord from its geometry, and that distance over the chord's length
 * (each off at or below 0), as the refinement that follows will ask. */
struct AG_TESS_TOL {
  double dist;
  double rel;
};

/* ag_tess_crude with the faces of faces, shells, parts, assemblies and
 * lists sampled to the tolerances (a null tol, or both off, is
 * ag_tess_crude): every trimmed edge is cut where its chords would bow
 * out of the tolerance, into as many pieces as its bending asks (none
 * where it is straight, so a straight edge is one chord), and interior
 * points are laid in rows spaced by the surface's bending across them,
 * each row spaced by the bending along it, away from the loops by half a
 * spacing (none in a direction in which the surface is straight, so a
 * planar face is filled from its loops alone).  Twins are cut alike, so
 * shells stay watertight.  Curves and untrimmed surfaces get their crude
 * meshes as in ag_tess_crude.  Results as ag_tess_crude. */
int ag_tess_crude_tol(AG_OB *ob, const AG_TESS_TOL *tol, AG_MESH **mesh);
/* The polyline of a one-parameter object: a vertex at each distinct knot
 * (the last dropped when it meets the first: the chain closes), edges
 * between them, at_end0 1 on the first edge and at_end1 2 on the last.
 * 0; -1 with *mesh null for fewer than one span or a failed allocation
 * of the mesh or buffer; -1 with the partial mesh when a vertex or edge
 * could not be made. */
int ag_crv_tess_crude(AG_OB *ob, AG_MESH **mesh);
/* Each element of the list tessellated and merged in order (element 0
 * failing ends it; later failing elements are skipped).  0 when a mesh
 * exists, else -1 (also for an empty or null list). */
int ag_list_tess_crude(AG_LIST *list, AG_MESH **mesh);
/* Shell mode meshes of every face of the shell merged into one; null
 * when the first face gives none, the progress hook asks to stop (the
 * mesh built so far is deleted) or the shell is null. */
AG_MESH *ag_sh_tri(AG_SHELL *sh);
/* The shells of a part merged (a shell without mesh: null, all deleted);
 * the parts of an assembly merged (a later part without mesh skipped;
 * the first without mesh: null). */
AG_MESH *ag_part_tri(AG_PART *part);
AG_MESH *ag_asy_tri(AG_ASSEMBLY *asy);
/* Splices the three rings of *from onto the ends of into's rings and
 * deletes the emptied record (*from null).  Labels stay; into's kept box
 * is marked stale.  0; -1 when either mesh is null. */
int ag_mesh_merge(AG_MESH *into, AG_MESH **from);

/* ------------------------------------------------------------------------
 * Surface grids
 * ------------------------------------------------------------------------ */
/* The grid mesh of an untrimmed surface: lines at the distinct knots and
 * degree-many equal steps inside each span, one vertex per collapsed
 * side (singular 1 to 4), seam vertices on_seam 1 where the surface is
 * closed, each cell cut along its shorter diagonal (a cell at a collapsed
 * side is one triangle).  Null for a null surface, no spans, or a failed
 * allocation or evaluation (nothing is left behind). */
AG_MESH *ag_sftri(AG_SURFACE *srf);
/* Replaces each of the n - 1 intervals of the n values in t by k + 1
 * equal ones in place (t must hold (n - 1)(k + 1) + 1 values); returns
 * the new count: n itself when k < 1 or n < 2. */
int ag_knots_subdiv(double *t, int n, int k);
/* A new edge along the shorter diagonal of the cell P, Q, R, S: P to R
 * when |Q - S|^2 >= |P - R|^2, else Q to S.  Null for a null vertex or a
 * failed allocation. */
AG_MESHEDGE *ag_bld_medge_diag(AG_MESHVERTEX *P, AG_MESHVERTEX *Q,
                               AG_MESHVERTEX *R, AG_MESHVERTEX *S);

/* ------------------------------------------------------------------------
 * Face boundaries
 * ------------------------------------------------------------------------ */
/* The crude mesh of a lone face: its boundary front (mode 0) filled.
 * Null when the boundary gives no vertex or an allocation fails. */
AG_MESH *ag_face_tess(AG_FACE *face);
/* The closed front of mesh edges along every loop of the face, all
 * vertices flagged and all edges carrying the front mark and on_tedge.
 * mode 0: a tedge is on a seam when its twin lies in the same face; mode
 * 1 (inside a shell): when it has a twin.  Null for a null face, a loop
 * ring that gives no vertex, or a failed allocation. */
AG_MESH *ag_face_bnd_mesh(AG_FACE *face, int mode);
/* 1 when the tedge has neither a 3-D edge nor a twin (a degenerate piece
 * along a collapsed side), else 0. */
int ag_te_is_singular(const AG_TEDGE *te);
/* 1 when the tedge is on a seam in the mode of ag_face_bnd_mesh, else 0. */
int ag_te_on_seam(const AG_TEDGE *te, int mode);
/* 1 when the tedge has a twin, neither side is declared smooth (gcon 1 or
 * more), and at either end the two faces' unit normals have a dot product
 * below AG_TESS_CREASE_DOT; 0 otherwise or when an evaluation fails. */
int ag_te_is_crease(const AG_TEDGE *te);
/* The collapsed side a singular tedge runs along, from its pedge ends
 * and the loop's 2-D box (min u, min v, max u, max v): 1 bottom, 2 right,
 * 3 top, 4 left; 0 when the pedge cannot be evaluated. */
int ag_te_sing_side(const AG_TEDGE *te, const double *box);
/* The sample parameters of a non-singular tedge, its start first and its
 * end left out.  They go to buf when its cap holds 3 n + 1 values (n the
 * tedge's spans), else to a new array; *out names the array used (the
 * caller frees it with ag_mem_free when it is not buf).  The count; -1
 * for no spans or a failed allocation or knot query (*out null). */
int ag_te_samples(AG_TEDGE *te, double *buf, int cap, double **out);
/* When every sample t[i+1 .. j-1] of the curve lies within tol times the
 * chord of t[i], t[j] from the chord line and within half the chord of
 * its midpoint, they are removed from the list of count values and their
 * number returned; 0 otherwise (also for a zero chord or a failed
 * evaluation). */
int ag_prm_flat_thin(double tol, int i, int j, double *t, int count,
                     AG_OB *curve);

/* ------------------------------------------------------------------------
 * Fill of a face's front
 * ------------------------------------------------------------------------ */
/* Fills the front of ag_face_bnd_mesh in the face's stretched parameter
 * plane: interior points, the advancing front (ag_cap_mesh_loop), true
 * coordinates back, faces reversed for flipnorm.  The number of front
 * edges for which no triangle was found (0: the fill closed); -1 for a
 * null mesh or face. */
int ag_face_tess_fill(AG_MESH *mesh, AG_FACE *face);
/* Every vertex on an object gets the coordinates (u, v, 0) of its
 * parameters (a vertex on a tedge its pedge point) and its flag set.  0;
 * -1 for a null mesh or when a pedge cannot be evaluated (that vertex
 * keeps its coordinates). */
int ag_mesh_to_uv(AG_MESH *mesh);
/* Stretches the (u, v, 0) coordinates of every vertex by the surface's
 * control-polygon lengths over its domain widths.  0; -1 for a null mesh
 * or surface or one without a domain (nothing changes). */
int ag_mesh_uv_scale(AG_MESH *mesh, AG_SURFACE *srf);
/* Adds the interior points of the face's fill (around each hole, and on
 * a coarse grid of knot lines) as vertices on the face, labelled from
 * first_label on (0: unlabelled).  0 (also when no grid is made by rule);
 * -1 for a null mesh or face, a face without loops, a missing loop box, a
 * failed knot query or a distinct-knot count outside 1..63 (the hole
 * points are then already added), or a failed vertex. */
int ag_face_grid_pts(AG_MESH *mesh, AG_FACE *face, int first_label);
/* Clips the ascending list of n values to [lo, hi]: values within 1e-10
 * of an end merge into it, lo and hi become the first and last value.
 * t must hold n + 2 values; returns the new count. */
int ag_knots_clip(double *t, int n, double lo, double hi);
/* Replaces the interior values of the ascending list (its ends kept) by
 * one line per occupied band of the range: up to 1/8, to 3/8, to 5/8,
 * to 7/8 and above, at 1/8, 1/4, 1/2, 3/4 and 7/8.  Returns the new
 * count (n itself for n < 2). */
int ag_knots_band(double *t, int n);
/* 1 when none of the vertex's edges carries the front mark, else 0. */
int ag_mvert_off_front(const AG_MESHVERTEX *v);

/* ------------------------------------------------------------------------
 * The advancing front's choice of apex (plane of the first two
 * coordinates; vertex flag: live candidate, edge flag: on the front)
 * ------------------------------------------------------------------------ */
/* The vertex that closes a triangle on the left of the front edge E from
 * A to B: the vertex shared by both front neighbours when they meet,
 * else the live candidate from K on (the run along next links while the
 * flag is set) that lies left of A->B and of the neighbours' edges by
 * more than tol and whose new sides cross no front edge: among those
 * within AG_CAP_REACH times the larger of |AB| and the nearest one's
 * distance from the midpoint of AB, the one that sees A and B at the
 * widest angle (a later candidate with an equal score wins).  Null when
 * none qualifies or K is no live candidate. */
AG_MESHVERTEX *ag_cap_mesh_loop(AG_MESHEDGE *E, AG_MESHVERTEX *A,
                                AG_MESHVERTEX *B, AG_MESHVERTEX *K,
                                double tol);
/* The frame of the segment p -> q: midpoint (mx, my) and left normal
 * (nx, ny) = (p.y - q.y, q.x - p.x). */
void ag_edge2_frame(const double *p, const double *q, double *mx, double *my,
                    double *nx, double *ny);
/* The front neighbour of V left of the edge with frame M, N by more than
 * h = tol |N|: which 0, the start of a front edge ending at V farthest
 * along b - a; which 1, the end of a front edge starting at V farthest
 * along a - b (dir is that direction).  Null when none. */
AG_MESHVERTEX *ag_front_nbr(const AG_MESHVERTEX *V, const double *Vpt,
                            int which, const double *M, const double *N,
                            double h, const double *dir);
/* The score 1 - cos of the angle at v between v->a and v->b into *score
 * (-1 when either side has length 0): 1 when it is at least best, else
 * 0. */
int ag_tri_angle_score(double best, const double *a, const double *b,
                       const double *v, double *score);
/* 1 when neither new side a-v nor b-v crosses a front edge after E (edges
 * touching v, A or B are skipped), 0 when one does. */
int ag_tri_front_clear(const AG_MESHVERTEX *v, const double *vpt,
                       const AG_MESHEDGE *E, const AG_MESHVERTEX *A,
                       const double *a, const AG_MESHVERTEX *B,
                       const double *b, double tol);
/* The 2-D box (x min, y min, x max, y max) of a segment, and whether two
 * boxes overlap (touching counts): 1 or 0. */
void ag_box2_of_pts(const double *p, const double *q, double *box);
int ag_box2_overlap(const double *a, const double *b);

/* ------------------------------------------------------------------------
 * Refinement and tangents
 * ------------------------------------------------------------------------ */
/* Splits edges (at their middle on the true geometry) and triangles level
 * by level until every edge is within the distance tolerance and the
 * relative tolerance (edge height over chord) of its geometry and no
 * longer than the length limit (each off at or below 0).  level_limit
 * below 1 picks 8 to 10 levels from the box diagonal over the length
 * limit; face_limit at least 1 stops before a level once reached.
 *  0  a pass split nothing (also at once for a null mesh, a mesh without
 *     edges, or all tolerances off);
 *  1  stopped at the level or face limit or by the progress poll at the
 *     start of a level;
 * -1  the progress poll during a level asked to stop (every vertex, edge
 *     and face is deleted, the empty record stays), or an allocation
 *     failed (the mesh stays deletable). */
int ag_refine_mesh(AG_MESH *mesh, double dist_tol, double rel_tol,
                   double length_tol, int level_limit, int face_limit);
/* n raised to the next multiple of step (n itself when it is one); -1
 * for step 0 (a caller error) or a result beyond the unsigned range. */
long ag_round_up_mult(unsigned n, unsigned step);
/* Attaches every vertex to the surface under it and gives every mesh
 * edge its end tangents (along twinned trimmed edges from the edge
 * curve, elsewhere from the surface's partial derivatives).  0 when every
 * vertex and edge end is settled; 1 when some are not; -1 for a null
 * mesh or one without vertices. */
int ag_mesh_fix_singular_vtx(AG_MESH *mesh);
/* A vertex on a tedge or face attached to the face's surface (a tedge
 * vertex at its pedge point); a vertex on a surface stays.  0; -1 for a
 * free vertex, another object, a missing face or surface, or a failed
 * pedge evaluation. */
int ag_mvert_to_srf(AG_MESHVERTEX *v);
/* End tangents from the tedge's curve on every on_tedge mesh edge at v
 * whose end at v is not at an end of the curve (the other end's
 * parameter is its vertex's on the same tedge, or the curve's domain end
 * when at_end says so).  Tangents have the chord's length, tangent[0]
 * points from vertex[0] into the edge and tangent[1] from vertex[1] into
 * it; on_tedge is cleared.  The number of edges that could not be
 * settled (other vertex elsewhere, failed evaluation). */
int ag_mesh_tedge_tangents(AG_MESHVERTEX *v, AG_TEDGE *te, double t);

#endif
