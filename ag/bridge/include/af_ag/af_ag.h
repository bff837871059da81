/* af_ag.h: public face of the bridge between the in-house NURBS library
 * (af/af.h) and the geometry kernel (ag/ag.h): in-house curves and
 * surfaces to kernel splines and surfaces and back, any kernel curve
 * object to an in-house curve, sketched points to a cubic curve, kernel
 * meshes, kernel objects to IGES entities and model-file chunks.
 *
 * Results: 0 on success; AF_ILLEGAL_INPUT (-32101) for a failed argument
 * check, reported through AF_Error with the source "AF_AG" as
 * "ILLEGAL INPUT: (<condition>) failed"; AF_OUT_OF_MEMORY (-32103) when a
 * record cannot be allocated (reported, nothing is left allocated); and
 * the small codes each function lists.  Kernel objects made here belong to
 * the caller and are deleted with ag_ob_delete; in-house arrays come from
 * the process heap and are freed by the caller with free. */
#ifndef AF_AG_AF_AG_H
#define AF_AG_AF_AG_H

#include "af/af.h"
#include "ag/ag.h"

/* The source names that the bridge's reports carry. */
#define AF_AG_SOURCE "AF_AG"
#define AF_AGIO_SOURCE "AF_AGIO"

/* ========================================================================
 * AF_AG.cpp: in-house curves and kernel splines
 * ======================================================================== */

/* A new kernel spline of the in-house curve into *bs_addr (cleared first):
 * degree order - 1, cv_count - order + 1 spans, equal knots sharing one
 * knot record, rational curves stored with plain coordinates (rat 1) and
 * positive weights, interior knots of a multiplicity above the degree
 * lowered to it, form from the geometry, ctype AG_LINE for a polynomial
 * one-span line, AG_BEZIER for one Bezier span, else 0.
 * @return AF_ILLEGAL_INPUT for a null bs_addr or a curve record that is
 *         not valid (null arrays, dim < 1, is_rat outside 0..1, order < 2,
 *         cv_count < order)
 * @return -2 when a knot is smaller than, or equal to, the distinct knot
 *         before it where they should differ, or not a number (no spline)
 * @return AF_OUT_OF_MEMORY when the spline cannot be allocated */
int AF_ConvertNurbToAG_SPLINE(const AF_NURB *pNurb, AG_SPLINE **bs_addr);

/* A new one-span Bezier spline of degree cv_count - 1 on [0, 1] from
 * cv_count control points of dim + is_rat doubles (homogeneous when
 * rational), into *bs_addr; form from the geometry, ctype 0.
 * @return -1 (no report) when dim < 1, cv_count < 2, cv or bs_addr is null
 * @return AF_OUT_OF_MEMORY when the spline cannot be allocated */
int AF_ConvertBezierToAG_SPLINE(int dim, int is_rat, int cv_count,
                                const double *cv, AG_SPLINE **bs_addr);

/* Fills the caller's record (all six fields cleared first) with the
 * spline: its 2m + n - 1 knots and m + n homogeneous control points in
 * arrays from the process heap; is_rat 1 for any non-zero rat.
 * @return AF_ILLEGAL_INPUT for a null record or spline, or m, n or dim
 *         below 1
 * @return -2 when the knots cannot be copied (see AF_CopyAG_SPLINEKnots)
 * @return -3 when the control points cannot be copied (the knots are
 *         freed) */
int AF_ConvertAG_SPLINEToNurb(const AG_SPLINE *bs, AF_NURB *pNurb);

/* Fills the caller's record (cleared first) with a kernel curve object:
 * an AG_SPLINE as AF_ConvertAG_SPLINEToNurb; an AG_CURVE or AG_BOUNDARY of
 * one part as that part; one of several parts as the one spline its parts
 * join into (ag_ob_to_bs); an AG_TEDGE as its 3D curve (the twin's when it
 * has none), reversed when revedge is set.  The kernel's result checking
 * is off during the call and restored afterwards.
 * @return AF_ILLEGAL_INPUT for a null record or object (reported), or
 *         (without report) for any other class, a trimmed edge without 3D
 *         curve, and an object of several parts that do not join into one
 *         spline
 * @return the codes of AF_ConvertAG_SPLINEToNurb */
int AF_ConvertAG_ObjectToNurb(AG_OB *ob, AF_NURB *pNurb);

/* Copies the spline's m + n control points, made homogeneous (coordinates
 * times weight, weight last, for rat 1), into a new heap array at *cv.
 * @return the number of control points copied, or 0 (nothing allocated)
 *         for a null spline or cv, m or n below 1, a missing node0, a
 *         missing node or control point, or a failed allocation */
int AF_CopyAG_SPLINECVs(const AG_SPLINE *bs, double **cv);

/* Copies the spline's 2m + n - 1 knots into a new heap array at *knot; a
 * one-span spline of ctype AG_POWER or AG_BEZIER gives m copies of its
 * start knot and m of its end knot, one of ctype AG_POWER01 or AG_BEZIER01
 * m zeros and m ones.
 * @return the number of knots, or 0 (nothing allocated) for a null spline
 *         or knot, m or n below 1, a missing node0, noden, node or knot,
 *         a knot smaller than the one before it, or a failed allocation */
int AF_CopyAG_SPLINEKnots(const AG_SPLINE *bs, double **knot);

/* A cubic in-house curve through point_count points of dim doubles, made
 * by the kernel's cubic fitter within tolerance, into a new heap record
 * at *nurb_addr (its arrays from the heap too).  A closed curve returns
 * to its first point.  Knot spacing: 0 uniform, 1 chord length, 2 square
 * roots of the chord lengths, any other value uniform.  Two open points
 * without tangents give the straight order-2 curve over [0, distance].
 * Tangents, when given, hold dim doubles and are not changed.
 * @return AF_ILLEGAL_INPUT for a null nurb_addr, fewer than two points, or
 *         two closed points
 * @return -1 when the kernel cannot build the point list or the curve
 * @return AF_OUT_OF_MEMORY when the record or its arrays cannot be had
 * @return the codes of AF_ConvertAG_SPLINEToNurb */
int AF_ConvertPolylineToNurb(int dim, int point_count, const double *points,
                             double tolerance, int is_closed,
                             const double *start_tangent,
                             const double *end_tangent, int knot_spacing,
                             AF_NURB **nurb_addr);

/* ========================================================================
 * AF_AG_SRF.cpp: in-house surfaces and kernel surfaces
 * ======================================================================== */

/* A new kernel surface of the in-house surface into *srf_addr (cleared
 * first): degrees order - 1, order[d] - 1 fewer spans than control points
 * in each direction, stype and forms 0 before the properties are found;
 * equal knots share one knot record per direction; rational surfaces
 * stored with plain coordinates (ratu = ratv = 1) and positive weights;
 * interior knots of a multiplicity above the degree lowered to it (u
 * first); pole flags, closed or periodic forms and the planar type from
 * the geometry; node = node0.
 * @return AF_ILLEGAL_INPUT for a null srf_addr or a surface record that is
 *         not valid (null arrays, dim < 1, is_rat outside 0..1, an order
 *         below 2 or a count below its order), reported; and, without
 *         report, for a degree above AG_SRF_MAX_BLD_DEGREE or a net too
 *         large for the kernel's grid
 * @return -2 when a u or v knot is not above the distinct knot before it
 *         or not finite (no surface)
 * @return AF_OUT_OF_MEMORY when the surface cannot be allocated */
int AF_ConvertNurbSrfToAG_SURFACE(const AF_NURB_SRF *pNurbSrf, AG_SURFACE **srf_addr);

/* Fills the caller's record (cleared first) with the surface: the u knots
 * along node0's row, the v knots along its column (2m + n - 1 each), and
 * the (mu + nu) x (mv + nv) control points, u index outer, homogeneous;
 * is_rat 1 when ratu or ratv is non-zero.  Arrays from the process heap.
 * @return AF_ILLEGAL_INPUT for a null record or surface, or a degree, span
 *         count or dim below 1
 * @return -2 when the u or v knots cannot be copied (nothing left)
 * @return -3 when the control net cannot be copied (knots freed) */
int AF_ConvertAG_SURFACEToNurbSrf(const AG_SURFACE *srf, AF_NURB_SRF *pNurbSrf);

/* Copies the (mu + nu) x (mv + nv) control points from node0, u outer and
 * v inner, into a new heap array at *cv, dim doubles each plus the weight
 * when ratu or ratv is non-zero; when the first non-zero of them is
 * positive (plain coordinates) the coordinates are multiplied by the
 * weights.  counts (when given) receives the counts in u and v.
 * @return the number of control points, or 0 (nothing allocated) for a
 *         null surface or cv, a degree, span count or dim below 1, a
 *         missing node or control point, or a failed allocation */
int AF_CopyAG_SURFACECVs(const AG_SURFACE *srf, int *counts, double **cv);

/* Copies the 2m + n - 1 knots of direction dir (0 u along node0's row, 1
 * v along its column) into a new heap array at *knot; with stype AG_POWER
 * to AG_BEZIER01 and one span in that direction, the knots the type stands
 * for (as AF_CopyAG_SPLINEKnots).
 * @return the number of knots, or 0 (nothing allocated) for a null surface
 *         or knot, dir not 0 or 1, a degree or span count below 1, a
 *         missing node or knot, a decreasing knot or a failed allocation */
int AF_CopyAG_SURFACEKnots(const AG_SURFACE *srf, int dir, double **knot);

/* ========================================================================
 * AF_AG_MESH.cpp: kernel surfaces to meshes, curve objects to polylines
 * ======================================================================== */

/* Frees an in-house surface record made by the mesher bridge, its control
 * points and both knot vectors; nothing for null.  The free callback of
 * the meshes AF_MeshAG_SURFACE makes. */
void AF_FreeMeshNurbSrf(void *surface);

/* Meshes a kernel surface with the in-house adaptive mesher over its
 * domain, or over the part of it between the (u, v) corners low_uv and
 * high_uv (both given; a direction in which high does not exceed low, or
 * an end within 2^-26 of the domain's, keeps the domain's ends).  The
 * mesh is finished and cleaned and owns its converted surface; *spacing
 * (when given) receives the mean grid spacing of the two directions.
 * @return 0, or AF_FinishMesh's non-zero result: with any code but
 *         AF_CANCEL the mesh is still delivered and belongs to the caller
 *         (free it with AF_DestroyMesh)
 * @return AF_CANCEL: the mesh was cancelled and destroyed (*ppMesh null)
 * @return AF_ILLEGAL_INPUT for a null ppMesh, surface or options
 *         (reported)
 * @return -1 when the surface cannot be converted
 * @return -2 when the mesher refuses the surface or makes no mesh
 * @return AF_OUT_OF_MEMORY when a record cannot be had */
int AF_MeshAG_SURFACE(AG_SURFACE *srf, const double *low_uv, const double *high_uv,
                      const AF_MESH_OPTIONS *options, double *spacing, AF_MESH **ppMesh);

/* Meshes a trimmed face: its surface over the box of its outer boundary,
 * grid cells at least n x n from the complexity of its boundaries, every
 * trimmed edge with a 3-D curve (its own or its twin's in another face)
 * tessellated and cut into the mesh as an outer or inner trimming
 * boundary; finished, reversed when flipnorm is set, and cleaned.
 * @return 0, or AF_FinishMesh's non-zero result other than AF_CANCEL
 *         with the mesh delivered (free it with AF_DestroyMesh)
 * @return AF_CANCEL: nothing delivered
 * @return AF_ILLEGAL_INPUT for a null ppMesh, face or options (reported)
 * @return -1 when the surface cannot be converted, -2 when the mesher
 *         refuses it or makes no mesh
 * @return -1 also when a piece of a trimming curve cannot be converted
 *         (memory failing included): nothing delivered
 * @return AF_OUT_OF_MEMORY (nothing delivered) */
int AF_MeshAG_FACE(AG_FACE *face, const AF_MESH_OPTIONS *options, AF_MESH **ppMesh);

/* Meshes every face of a shell into a new heap array at *pppMesh, one
 * mesh per face in ring order, *mesh_count of them.  All face grids are
 * settled first: with options->one_size, directions spaced wider than
 * twice the finest face's spacing are re-gridded by arc length; with a
 * minimum or maximum cell count above 10 per face, the grids are refined
 * or coarsened in proportion to reach it.  Each trimmed edge shared by two
 * faces is tessellated once and the same points are cut into both meshes,
 * so that welding coincident vertices closes the shell.  Each mesh's id is
 * its face's 1-based position; along shared edges the boundary vertices
 * carry shared-point ids (equal ids are one point), the boundary edges name
 * the neighbour mesh's id and edge (nbr_face, nbr_edge), and
 * AF_MESH_EDGE_CREASE marks edges whose faces' normals are more than ten
 * degrees apart at an end.  A single face is meshed as by AF_MeshAG_FACE
 * (id 0, no links).
 * @return 0 (other finishing results are not passed on)
 * @return AF_CANCEL, AF_OUT_OF_MEMORY: no meshes, all made destroyed
 * @return AF_ILLEGAL_INPUT for a null pppMesh, mesh_count, shell or
 *         options (reported)
 * @return -1 for a shell without faces or a face whose surface cannot
 *         be converted; -2 when no trimmed edge has a curve to mesh or
 *         the mesher refuses a face's surface (no meshes either way)
 * @return -1 also when a piece of a trimmed edge's curve cannot be
 *         converted, memory failing included (no meshes) */
int AF_MeshAG_SHELL(AG_SHELL *sh, const AF_MESH_OPTIONS *options, int *mesh_count,
                    AF_MESH ***pppMesh);

/* The meshes of a kernel object into a new heap array at *pppMesh (one
 * mesh per surface or face), their number in *mesh_count; the caller
 * destroys each mesh and frees the array.
 * @return the codes of AF_MeshAG_SURFACE, AF_MeshAG_FACE and
 *         AF_MeshAG_SHELL (a mesh
 *         delivered with a code other than 0 and AF_CANCEL belongs to the
 *         caller too)
 * @return AF_ILLEGAL_INPUT for a null pppMesh, object or options
 *         (reported), and without report for any class but AG_SURFACE,
 *         AG_FACE and AG_SHELL
 * @return AF_CANCEL when the cancel poll asks to stop */
int AF_MeshAG_Object(AG_OB *ob, const AF_MESH_OPTIONS *pParams, int *mesh_count,
                     AF_MESH ***pppMesh);

/* Appends the tessellation of a kernel curve object to the caller's 3-D
 * polyline: a spline; a curve's pieces in ring order; a trimmed edge's 3D
 * curve (the twin's when it has none), from its end to its start when
 * revedge is set; a boundary's edges that have a curve or a twin.  The
 * options give the angle (in their unit), the chord tolerance
 * (rel_height) and the distance tolerance (max_height); start asks for
 * the first point of the first piece.
 * @return 0, or the tessellator's last result; the first negative one
 *         ends the walk
 * @return AF_ILLEGAL_INPUT (no report) for a null argument, another
 *         class, a curve without pieces, a trimmed edge without curve, or
 *         a boundary none of whose edges was tessellated
 * @return AF_CANCEL when the cancel poll asks to stop
 * @return the codes of AF_ConvertAG_SPLINEToNurb */
int AF_ConvertAG_ObjectToPolyline(AG_OB *ob, const AF_MESH_OPTIONS *options, int start,
                                  AF_POLYLINE *pPolyline);

/* ========================================================================
 * AF_AG_IGESW.cpp: kernel objects to IGES entities.  Every writer takes a
 * directory-entry template (completed and written by it) and the open
 * write file, and returns the DE pointer of the entity it wrote (positive
 * and odd), 0 when nothing was written, or a negative AF code; only a
 * positive odd result counts as written.  Sub-entities are written before
 * the entity that points to them; entities written before a failure stay
 * in the file.  Kernel objects are only read.
 * ======================================================================== */

/* One document object: a zeroed template with at most 8 characters of
 * label, subscript and level (below 1: 0) and colour (1 to 8, else 0);
 * splines, curves, surfaces, faces and shells by their writers below, the
 * file's surface_setting (128 or 144, else 143) and solid_setting (184,
 * 186 or 402, else separate surfaces) choosing the entities; any other
 * object as a container of its sub-objects (ag_ob_count, ag_ob_get), each
 * written by this function with the same arguments.
 * @return the writer's result; for a container of one sub-object its
 *         result, of several 0 once all are written
 * @return the first negative result of a sub-object (the rest are not
 *         written)
 * @return AF_ILLEGAL_INPUT for a null object or file (reported) and for a
 *         container without sub-objects */
int AF_WriteAG_ObjectToIGES(AG_OB *ob, const char *label, int subscript, int level, int colour,
                            AF_IGESW_FILE *pIGESfile);

/* A spline as a rational B-spline curve (126): label "BSpline" when the
 * template has none; a template form outside 0..5 becomes 0, and 0 is
 * taken from the curve type (line 1, parabola 4, circle 2, ellipse 3,
 * hyperbola 5); hierarchy cleared.  reverse writes it backwards, swap
 * exchanges the first two coordinates.  The file's largest coordinate
 * follows the curve when the template's entity use is 0.
 * @return the 126's DE pointer, or 0 when its data could not be written
 *         (a null entity takes its place)
 * @return AF_ILLEGAL_INPUT for a spline missing or not of dim 2 or 3
 *         (reported "ILLEGAL INPUT: (!(!bs || bs->dim < 2 || bs->dim >
 *         3)) failed") or a null template or file
 * @return the codes of AF_ConvertAG_SPLINEToNurb and of the writer */
int AF_WriteAG_SPLINEToIGES(AG_SPLINE *bs, int reverse, int swap, AF_IGES_DE *de,
                            AF_IGESW_FILE *pIGESfile);

/* A composite curve: one piece as a single 126 with the template (label
 * "Curve" when empty); several as 126 pieces (subordinate, subscripts
 * from 1, label "Curve_BS", parametric use when the template's is) and a
 * 102 of them (label "Curve"), walked backwards when reverse is set.  A
 * curve of negative form (pieces that do not join) writes its pieces as
 * independent 126 entities and no 102.
 * @return the 102's (or the single 126's) DE pointer
 * @return 0 for a curve without pieces or with a broken piece ring, for a
 *         curve of negative form, and when a piece was not written
 * @return the first negative result of a piece; AF_OUT_OF_MEMORY;
 *         AF_ILLEGAL_INPUT for a null template or file; the writer's
 *         failure (the 102 then becomes a null entity) */
int AF_WriteAG_CURVEToIGES(AG_CURVE *crv, int reverse, int swap, AF_IGES_DE *de,
                           AF_IGESW_FILE *pIGESfile);

/* A surface as a rational B-spline surface (128): label "BS_Surf" when
 * empty; a template form outside 0..9 becomes 0, and 0 the surface's
 * stype when that is 1..9; closed and periodic flags from formu and
 * formv; each direction reversed on request, u and v exchanged with
 * transpose.
 * @return the 128's DE pointer, or 0 when its data could not be written
 * @return AF_ILLEGAL_INPUT for a surface missing or not of dim 3
 *         (reported "ILLEGAL INPUT: (!(!srf || srf->dim != 3)) failed")
 *         or a null template or file
 * @return the codes of AF_ConvertAG_SURFACEToNurbSrf and of the writer */
int AF_WriteAG_SURFACEToIGES(AG_SURFACE *srf, int reverse_u, int reverse_v, int transpose,
                             AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile);

/* 1 when the face may be written as its bare surface: one loop of four
 * trimmed edges whose p-curves are single polynomial degree-1 one-span
 * pieces with both ends, in u and in v, on the domain's ends (within
 * 1.490116119385e-8 of the domain's width); else 0 (also for null). */
int AF_AG_FACEIsUntrimmed(AG_FACE *face);

/* A face: srf_entity 128 (any other value but 144 gives 143).  128, a
 * face without an outer first loop, or an untrimmed face: its surface
 * alone with the template (label "Face" when empty), transposed when
 * flipnorm is set.  Otherwise the surface (subordinate, "FaceSrf"), each
 * outer or inner loop (141 for 143, 142 for 144; subordinate, subscripts
 * from 1, "FaceBnd"; walked backwards with swapped parameter curves when
 * flipnorm is set) and the 143 or 144 of them.
 * @return the DE pointer of the 128, 143 or 144
 * @return 0 for a null face or one without surface or loops, a surface
 *         not written, or a loop not written (no 143 or 144 is written
 *         without every loop)
 * @return the first negative result of the surface or a loop;
 *         AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT for a null template or file */
int AF_WriteAG_FACEToIGES(int srf_entity, AG_FACE *face, AF_IGES_DE *de,
                          AF_IGESW_FILE *pIGESfile);

/* One loop of a face whose surface was written as srf_de: bnd_entity 142
 * through AF_WriteIGESTrimCurves, anything else as a 141 (label "TrimBnd"
 * when empty, subordinate): per trimmed edge with a model-space curve (its
 * own or its twin's) that curve (subordinate, subscript k, "Bnd3dCrv",
 * reversed for revedge) and its p-curve ("Bnd2dCrv", parametric use);
 * flip walks the loop backwards, reverses every curve and swaps the
 * p-curves' coordinates.
 * @return the 141's DE pointer
 * @return 0 when srf_de is not a written entity, an edge lacks its
 *         p-curve, no edge has a model-space curve, or a curve was not
 *         written
 * @return a curve's negative result; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT
 *         for a null loop, template or file */
int AF_WriteAG_BOUNDARYToIGES(int bnd_entity, AG_BOUNDARY *bnd, int flip, int srf_de,
                              AF_IGES_DE *de, AF_IGESW_FILE *pIGESfile);

/* One loop as a curve on a parametric surface (142, label "TrimBnd" when
 * empty, subordinate): the pieces of every p-curve ("Bnd2dBs", parametric
 * use, running subscripts) in one 102 ("Bnd2dCrv"), the pieces of every
 * model-space curve (own or twin's; edges with neither passed over;
 * "Bnd3dBs") in another ("Bnd3dCrv", or pointer 0 when no edge has one),
 * then 142, 0, srf_de, the 2-D 102, the 3-D 102, 1.  flip walks the loop
 * backwards, reverses every curve and swaps the p-curves' coordinates.
 * @return the 142's DE pointer
 * @return 0 when an edge's p-curve is missing or broken or a piece was not
 *         written
 * @return a piece's negative result; AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT
 *         for a null loop, template or file */
int AF_WriteIGESTrimCurves(AG_BOUNDARY *bnd, int flip, int srf_de, AF_IGES_DE *de,
                           AF_IGESW_FILE *pIGESfile);

/* A shell (label "Shell" when empty): solid_entity 186 on a closed shell
 * (outer 1) as a B-rep (AF_WriteAG_SHELLToIGESBrep) in a manifold solid
 * 186; a shell of one face as that face; 184 (entity use definition,
 * faces subordinate) or 402 (form 7, entity use other) of its faces
 * ("ShFace", subscripts from 1), or any other value, or a B-rep that
 * wrote nothing, the faces as separate entities.
 * @return the DE pointer of the 186, the face, the 184 or the 402
 * @return 0 for a null shell or one without faces, separate faces, and a
 *         184 or 402 without any face written
 * @return the first negative result of a face (no 184 or 402 is written
 *         then), or of the B-rep other than -1 (the faces are not written
 *         separately then); AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT for a null
 *         template or file */
int AF_WriteAG_SHELLToIGES(int solid_entity, int srf_entity, AG_SHELL *sh, AF_IGES_DE *de,
                           AF_IGESW_FILE *pIGESfile);

/* ========================================================================
 * AF_AG_BREP.cpp: closed shells as IGES B-rep entities
 * ======================================================================== */

/* A shell as one vertex list (502), its edge curves, one edge list (504),
 * the parameter curves of the edge uses, a loop (508) per boundary, the
 * surfaces, a face (510) per face and the shell (514) with the template.
 * closed 1 asks for outer 1, 0 for outer -1.  Flipped faces and curves
 * carried by reversed edges are written from a normalised copy: the
 * caller's shell is never changed.  Edge ends share a vertex when the
 * loop names them neighbours, or within sqrt(2) times the sum of the two
 * edges' tolerances (e_tol + pe_tol of each edge and its twin).
 * @return the 514's DE pointer
 * @return 0 (nothing written) when outer does not match, a ring is
 *         broken, a face lacks a 3-D surface, an edge lacks a p-curve, or
 *         the twins are inconsistent (an edge with a curve needs a twin
 *         without one)
 * @return -1 (nothing written) when a twin pair has both or neither edge
 *         reversed, an end would get two vertices, a closed edge's ends
 *         disagree, a loop has no edge, or an edge cannot be evaluated
 * @return AF_OUT_OF_MEMORY (nothing written) for a table
 * @return the writer's negative result of a sub-entity, AF_FAILURE when a
 *         sub-entity was not written (entities before it stay)
 * @return AF_ILLEGAL_INPUT for a null template or file */
int AF_WriteAG_SHELLToIGESBrep(AG_SHELL *sh, int closed, AF_IGES_DE *de,
                               AF_IGESW_FILE *pIGESfile);

/* ========================================================================
 * AF_AG_PRIM.cpp: in-house primitive solids as kernel shells and surfaces.
 * Each function clears its result first; the result belongs to the
 * caller.  A null result address is reported as "ILLEGAL INPUT:
 * (!(!sh_addr)) failed" (shells) or "(!(!srf_addr))" (surfaces) and a
 * null record as "(!(!pSphere))", "(!(!pBlock))", "(!(!pFrustrum))",
 * "(!(!pSlab))", "(!(!pFillet))" or "(!(!pChamfer))", each with
 * AF_ILLEGAL_INPUT.  The record's placement is applied to the finished
 * object unless it is the identity or all zero.
 * ======================================================================== */

/* The sphere (torus) as one kernel surface, placed by the in-house
 * constructor; the record is checked by AF_NurbSphere (AF_NurbTorus).
 * @return 0, or the constructor's negative result (a torus whose tube
 *         reaches its axis is converted all the same)
 * @return the codes of AF_ConvertNurbSrfToAG_SURFACE */
int AF_ConvertSphereToAG_SURFACE(const AF_SPHERE *pSphere, AG_SURFACE **srf_addr);
int AF_ConvertTorusToAG_SURFACE(const AF_TORUS *pTorus, AG_SURFACE **srf_addr);
/* The sphere as a closed shell (the kernel's two-patch sphere about the
 * origin), then placed.
 * @return 0; -1 when the shell cannot be built
 * @return AF_ILLEGAL_INPUT for a null address or record, or a radius that
 *         is not positive ("ILLEGAL INPUT: (!(pSphere->radius <= 0.0))
 *         failed") */
int AF_ConvertSphereToAG_SHELL(const AF_SPHERE *pSphere, AG_SHELL **sh_addr);

/* The block as a closed shell: the bilinear face through P0, P3, P2, P1
 * extruded by P4 - P0 (outer 1 when the face's normal points against the
 * extrusion, else -1).
 * @return 0; -1 when the patch, its face or the extrusion cannot be made
 * @return AF_ConvertWedgeToAG_SHELL's results for a block two of whose
 *         opposite side edges both collapse (within 2^-52 squared): the
 *         wedge of the other corners, with the block's placement
 * @return AF_ILLEGAL_INPUT for a null address or record */
int AF_ConvertBlockToAG_SHELL(const AF_BLOCK *pBlock, AG_SHELL **sh_addr);
/* The wedge as a closed shell (the kernel's wedge: the band of three faces
 * and two triangular caps, outer 1), then placed.
 * @return 0; -1 when the shell cannot be built
 * @return AF_ILLEGAL_INPUT for a null address or record ("(!(!pWedge))") */
int AF_ConvertWedgeToAG_SHELL(const AF_WEDGE *pWedge, AG_SHELL **sh_addr);

/* The frustum's lateral surface (placed by AF_NurbFrustrum): stype
 * AG_SRF_CYLINDER when all four radii are equal, else AG_SRF_CONE.
 * @return 0; -1 when AF_NurbFrustrum answers anything but 0 (reported
 *         "AF_ConvertFrustrumToAG_SURFACE: Unable to make valid AG
 *         surface"); the codes of AF_ConvertNurbSrfToAG_SURFACE */
int AF_ConvertFrustrumToAG_SURFACE(const AF_FRUSTRUM *pFrustrum, AG_SURFACE **srf_addr);
/* The frustum as a shell: its lateral face, each end with a radius above
 * 0 closed by a planar cap (an apex counts as closed); outer 1 when both
 * ends are closed.
 * @return 0 closed; 1 built but open (a cap failed)
 * @return -1 when the face or shell cannot be made; the codes of
 *         AF_ConvertFrustrumToAG_SURFACE */
int AF_ConvertFrustrumToAG_SHELL(const AF_FRUSTRUM *pFrustrum, AG_SHELL **sh_addr);

/* The extruded profile as a closed shell: lines (code 0, one point on)
 * and arcs (code 1: start, centre, middle and end, three points on) of the
 * profile in the placement's xy plane make a planar face (flipnorm 1 for
 * a positive height) extruded by the height along z.
 * @return 0
 * @return -1 when the planar face or the extrusion cannot be made
 * @return AF_ILLEGAL_INPUT for a height of 0 (reported "ILLEGAL INPUT:
 *         (!(pSlab->height == 0.0)) failed"), a profile without segments
 *         or points, a segment code other than 0 and 1, or a segment
 *         needing points beyond point_count (all reported)
 * @return AF_OUT_OF_MEMORY; the codes of AF_ArcToNurb and
 *         AF_ConvertNurbToAG_SPLINE */
int AF_ConvertSlabToAG_SHELL(const AF_SLAB *pSlab, AG_SHELL **sh_addr);

/* The fillet (chamfer) piece as a shell of its profile's, E-K's and K-S's
 * swept surfaces capped at both ends unless they are closed in u, or as
 * the profile's surface alone (stype AG_SRF_TORUS revolved, AG_SRF_CYLINDER
 * extruded; the segments' AG_SRF_REV or AG_SRF_PLANE).  The chamfer's
 * profile runs A to B, for the extruded shell B to A.
 * @return 0; 1 for a shell built but open (a cap failed)
 * @return AF_FAILURE when nothing results (warned "ConvertFilletOrChamfer
 *         ToAG_SHELL: unable to convert.")
 * @return AF_OUT_OF_MEMORY; AF_ILLEGAL_INPUT for a null address or record
 *         or a profile of another dimension than 2 or 3 */
int AF_ConvertFilletToAG_SHELL(const AF_FILLET *pFillet, AG_SHELL **sh_addr);
int AF_ConvertFilletToAG_SURFACE(const AF_FILLET *pFillet, AG_SURFACE **srf_addr);
int AF_ConvertChamferToAG_SHELL(const AF_CHAMFER *pChamfer, AG_SHELL **sh_addr);
int AF_ConvertChamferToAG_SURFACE(const AF_CHAMFER *pChamfer, AG_SURFACE **srf_addr);

/* The worker of the four above: the profile (dim 2 in the xy plane, or 3)
 * from S to E with the segments E-K and K-S, revolved about the z axis
 * from 0 to the angle (0: a full turn) or extruded by the length along z,
 * the extruded ends projected along z onto the planes N0 . x = 0 (unless
 * N0.z is -1) and N1 . x = N1.z length (unless N1.z is 1); a shell (shell
 * set) or the profile's surface into *result; then the placement.
 * @return as AF_ConvertFilletToAG_SHELL; AF_ILLEGAL_INPUT for a null
 *         argument */
int ConvertFilletOrChamferToAG_SHELL(int revolve, const AF_NURB *profile, const double *K,
                                     double length_or_angle, const double *N0, const double *N1,
                                     const AF_XFORM placement, int shell, AG_OB **result);

/* The shell of a swept piece from its three surfaces (taken over; the
 * array's entries are nulled): a face on each, each face's first edge
 * twinned with the third edge of the face before it (which gives up its
 * curve), the faces in the ring 0, 2, 1.  Closed in u, all three: outer
 * 1.  None closed: both ends capped (AF_CapSurfaceToAG_SHELL), outer 1
 * when both caps hold.  Null, everything deleted, when a surface is
 * closed or collapsed in v or a face cannot be made. */
AG_SHELL *AF_AssembleSweptPieceShell(AG_SURFACE **srfs);

/* Closes an open loop of a shell, given as its k trimmed edges in the
 * order that walks the cap's loop (each edge then runs against it), with
 * a planar face: the plane of the loop points (one edge: of its start,
 * middle and a quarter point), a rectangle over every control point with
 * a margin of 1/16 of its size on each side, one cap edge per given edge
 * (no 3-D curve, its tolerance the largest distance of the edge's
 * control points from the plane, or 0 within 1e-6) twinned with it; the
 * cap goes into the first edge's face ring just before that face.
 * @return 0
 * @return -1 an edge has a twin or no 3-D curve; -2 a domain or -3 a
 *         point cannot be had; -4 the first two points coincide; -5 no
 *         plane (also for two edges); -6 the plane cannot be made; -7 a
 *         cap edge cannot be made; -8 its loop or face; -9 a cap edge
 *         lacks its parameter curve (nothing changed in each case)
 * @return AF_ILLEGAL_INPUT for no edges */
int AF_CapSurfaceToAG_SHELL(int edge_count, AG_TEDGE **edges);

/* ========================================================================
 * AF_AG_IGESR.cpp: IGES entities to kernel objects.  The walk goes down
 * groups, subfigures, solid assemblies, manifold solids and shells to the
 * entities that become objects and hands each object to the caller's
 * function.  Three guards bound it, each journalled, the walk going on past
 * the member they stop: an entry already on the current path, a path
 * deeper than AF_IGESR_MAX_ENTITY_DEPTH, and a budget of
 * AF_AG_IGES_VISITS_PER_ENTRY x DE_count visits per entry point call.
 * Journal lines are written only when the read file has a journal.
 * ======================================================================== */

/* Visits of entries allowed per call of AF_ReadIGESToAG_Objects, per
 * directory entry of the file (shared members are walked again each time
 * they are named). */
#define AF_AG_IGES_VISITS_PER_ENTRY 64
/* The grey an object takes when no colour is given. */
#define AF_AG_IGES_DEFAULT_GREY 0.75f

/* Receives each object made: the read file, the caller's data, the
 * attribute entry (whose level and colour the object took), the entry that
 * made it, the level, the colour (red, green, blue in 0..1) and the object,
 * which the function takes over.  Its result is the result of the
 * conversion that made the object. */
typedef int (*AF_AG_IGES_USER_FUNCTION)(AF_IGESR_FILE *pIGESRfile, void *user_data,
                                        AF_IGES_DE *pAttrDE, AF_IGES_DE *pDE, int level,
                                        const float *colour, AG_OB *ob);

/* Converts one directory entry and everything below it (the application
 * calls it for each entry of subordinate switch 0 whose entity use is
 * geometry or other), one journal line per entry walked.
 * @return 0 for a skipped entry (type below 100, 124, 300 to 399); 1 for an
 *         entry without parameter data; else the walk's result
 * @return AF_ILLEGAL_INPUT for a null file, a file without entries, a null
 *         pDE or UserFunction (reported "ILLEGAL INPUT: (pIGESRfile !=
 *         NULL) failed", "(pIGESRfile->DE_count > 0)", "(pDE != NULL)",
 *         "(UserFunction)")
 * @return the reader's failure for the entry's parameter data */
int AF_ReadIGESToAG_Objects(AF_IGESR_FILE *pIGESRfile, AF_IGES_DE *pDE, void *user_data,
                            AF_AG_IGES_USER_FUNCTION UserFunction);

/* The walk of one entry E with its parsed entity: an object it converts to
 * goes to UserFunction with the attributes of the hierarchy rule; 141 to
 * 144 and 510 are built into faces; 402, 408, 184, 186 and 514 walk their
 * members (parent: a transformation or null; reverse flips with each
 * reversed shell or face).  Members that cannot be read, or that a guard
 * stops, are skipped (journalled).
 * @return 0 for a skipped entry or a finished 402, 408 or 186
 * @return UserFunction's result for an object made
 * @return for 184 and 514: 0, or AF_CANCEL at once, or the first item's
 *         nonzero result once every item was walked
 * @return AF_UNEXPECTED_VALUE for a 408 without a readable 308, a scale
 *         that is 0 or not finite, or a placement that is singular or not
 *         finite
 * @return AF_NOT_SUPPORTED for a type that is neither converted nor walked
 * @return AF_ConvertIGESEntityToAG's failures */
int AF_ConvertIGESEntityTree(int reverse, const AF_XFORM parent, AF_IGES_DE *pDE, void *pEntity,
                             AF_IGES_DE *pParentAttrDE, AF_IGESR_FILE *pIGESRfile,
                             void *user_data, AF_AG_IGES_USER_FUNCTION UserFunction);

/* One entity to one kernel object in *ob (an AG_SPLINE, AG_CURVE,
 * AG_SURFACE, AG_FACE, AG_SHELL or AG_POINT), transformed by parent times
 * the entity's placement; a spline of several spans that is not smooth
 * becomes a curve, and curves are split at their knots and simplified.
 * @return 0 with the object in *ob
 * @return 1 when the type is not converted here (*ob stays null)
 * @return AF_ILLEGAL_INPUT for a null argument, a zero axis or generatrix,
 *         a sweep below AF_AG_IGES_MIN_SWEEP, or a surface that cannot be
 *         made
 * @return AF_UNEXPECTED_VALUE for a sub-entity of the wrong kind, a
 *         sub-entity a guard stops, or a directrix that cannot be evaluated
 * @return AF_NOT_SUPPORTED for 106 without polyline, 140, a hyperbola
 *         (journalled), and a sub-entity or conversion without object
 * @return the reader's, the in-house converters' and the primitives'
 *         failures */
int AF_ConvertIGESEntityToAG(AF_IGESR_FILE *pIGESRfile, const AF_XFORM parent, AF_IGES_DE *pDE,
                             void *pEntity, AG_OB **ob);

/* Makes the end of bs0 and the start of bs1 meet (bs0 may be bs1: the
 * spline closes on itself): at bs0's end when only bs0 is closed, bs1's
 * start when only bs1 is, else their midpoint, the open ends first moved
 * to the foot of that point when it lies inside their domains.
 * @return 0
 * @return -1 when an end cannot be evaluated
 * @return AF_ILLEGAL_INPUT for a missing spline or dimensions that differ
 *         or lie outside 2..3, and for two different closed splines */
int AF_JoinAG_SPLINEs(AG_SPLINE *bs0, AG_SPLINE *bs1);

/* The hierarchy rule: the entry whose level and colour an object takes
 * below parent (null: entry; null entry: parent; parent's hierarchy 0,
 * global top down: parent; else entry). */
AF_IGES_DE *AF_AG_IGESAttributeEntry(AF_IGES_DE *parent, AF_IGES_DE *entry);

/* The level and colour of an attribute entry (null: 0 and grey): a
 * positive colour number through AF_IGES_ColorNumberToRGB, a negative one
 * from its readable colour definition 314, else AF_AG_IGES_DEFAULT_GREY.
 * Returns 0. */
int AF_AG_IGESAttributes(AF_IGESR_FILE *pIGESRfile, const AF_IGES_DE *pAttrDE, int *level,
                         float colour[3]);

/* 1 for an entry the walk passes over (type below 100, 124, 300 to 399),
 * else 0. */
int AF_AG_IGESSkipped(const AF_IGES_DE *pDE);

/* Sweeps of a surface of revolution: TA <= SA or TA - SA at least
 * 2 pi - AF_AG_IGES_FULL_TURN_GAP is a full turn; a sweep below
 * AF_AG_IGES_MIN_SWEEP is refused. */
#define AF_AG_IGES_FULL_TURN_GAP 1e-6
#define AF_AG_IGES_MIN_SWEEP 1e-10

/* ========================================================================
 * AF_AG_IGESF.cpp: IGES bounded and trimmed surfaces (143, 144), B-rep
 * faces (510) and stand-alone boundaries (141) and curves on a surface
 * (142) to kernel faces.  The surface is made uniform (control-polygon
 * length) with M, the map of its old domain onto the new, mapping every
 * parameter curve; each boundary trims the face by face splitting; the
 * face is finished (reverse flag, plane cropping, one face, slits and
 * loose loops out as curves, placement X) and handed to UserFunction.
 * Model curves that did not trim arrive as curve objects of their own.
 * ======================================================================== */

/* A 143, 144 or 510 as one face (or its bare surface when no boundary
 * trimmed it).  Boundaries that fail are journalled and passed over.
 * @return UserFunction's result for the finished object
 * @return AF_CANCEL from a boundary, at once (nothing delivered)
 * @return AF_UNEXPECTED_VALUE for a surface whose domain is empty
 *         (journalled) and AF_ConvertIGESEntityToAG's results for the
 *         surface (1 when it is not one converted here)
 * @return AF_ILLEGAL_INPUT for a null argument */
int AF_ConvertIGESTrimmedSurface(AF_IGES_DE *pAttrDE, int reverse, const AF_XFORM parent,
                                 AF_IGES_DE *pDE, AF_IGESR_FILE *pIGESRfile, void *user_data,
                                 AF_AG_IGES_USER_FUNCTION UserFunction);

/* A stand-alone 141 (142) trimming its surface, finished as above.
 * @return UserFunction's result; AF_CANCEL
 * @return AF_UNEXPECTED_VALUE when the surface cannot be read or
 *         converted (AF codes below -32099 as they are)
 * @return AF_ILLEGAL_INPUT for a null argument */
int AF_ConvertIGESBoundaryToFace(int reverse, const AF_XFORM parent, AF_IGES_DE *pAttrDE,
                                 AF_IGES_DE *pDE, AF_IGESR_FILE *pIGESRfile, void *user_data,
                                 AF_AG_IGES_USER_FUNCTION UserFunction);
int AF_ConvertIGESCurveOnSurfaceToFace(int reverse, const AF_XFORM parent, AF_IGES_DE *pDE,
                                       AF_IGES_DE *pAttrDE, AF_IGESR_FILE *pIGESRfile,
                                       void *user_data, AF_AG_IGES_USER_FUNCTION UserFunction);

/* The 142 at de_pointer as one trimming loop of *ppObject (loop_kind 1
 * outer, 2 inner, 0 no orientation), its curve closed; a model curve that
 * did not trim goes to UserFunction transformed by X.
 * @return 0 also for a 142 without model-space curve (nothing done)
 * @return AF_UNEXPECTED_VALUE when the pointer names no 142
 * @return the reader's failure; AF_BuildAG_FACEFromTrimLoops' result */
int AF_ConvertIGESCurveOnSurface(const AF_XFORM X, int de_pointer, int loop_kind,
                                 AF_IGES_DE *pAttrDE, AF_IGES_DE *pDE, int srf_type,
                                 AG_OB **ppObject, const AF_XFORM M, AF_IGESR_FILE *pIGESRfile,
                                 void *user_data, AF_AG_IGES_USER_FUNCTION UserFunction);

/* Every edge use of the 141 or 508 at de_pointer (vertex uses passed
 * over) trimming *ppObject on its own; model curves that did not trim go
 * to UserFunction.
 * @return 0, or AF_CANCEL at once
 * @return AF_UNEXPECTED_VALUE when the pointer names neither; the
 *         reader's failure */
int AF_ConvertIGESBoundary(const AF_XFORM X, int de_pointer, AF_IGES_DE *pAttrDE,
                           AF_IGES_DE *pDE, int srf_type, AG_OB **ppObject, const AF_XFORM M,
                           AF_IGESR_FILE *pIGESRfile, void *user_data,
                           AF_AG_IGES_USER_FUNCTION UserFunction);

/* The trimming step: the object (a surface, a face or a one-face shell)
 * becomes a face, replacing *ppFace; the curves are taken over.  A curve
 * of negative form does not trim (the model curve comes back); a
 * parameter curve outside the face's region drops both; with close set
 * both are closed; loops of kind 1 (2) are turned counter-clockwise
 * (clockwise) in parameter space; the candidates (parameter, pulled, model
 * curve for surface types 114 and 128, else pulled, model, parameter)
 * split the face until one trims it.  The model curve comes back in
 * *model_crv when it did not trim.
 * @return 0
 * @return AF_ILLEGAL_INPUT for a null ppFace (reported "ILLEGAL INPUT:
 *         (!(!ppFace)) failed") or an object of another kind (reported
 *         "ILLEGAL INPUT: (!(!face)) failed"); the curves are deleted,
 *         a model curve of negative form comes back */
int AF_BuildAG_FACEFromTrimLoops(int srf_type, AG_OB **ppFace, int close, int loop_kind,
                                 AG_CURVE **model_crv, AG_CURVE **param_crv);

/* ========================================================================
 * AF_AGIO.cpp: kernel objects as chunks of the model file
 * ======================================================================== */

/* Object chunk typecodes; each body chunk's typecode is its object's plus
 * AF_AG_BODY_OFFSET. */
#define AF_AG_SHELL_CHUNK 0x10003u
#define AF_AG_FACE_CHUNK 0x10004u
#define AF_AG_BOUNDARY_CHUNK 0x10005u
#define AF_AG_TEDGE_CHUNK 0x10006u
#define AF_AG_SURFACE_CHUNK 0x10007u
#define AF_AG_CURVE_CHUNK 0x10008u
#define AF_AG_SPLINE_CHUNK 0x10009u
#define AF_AG_BODY_OFFSET 0x100u

/* The largest dimension and degree read from a model file. */
#define AF_AGIO_MAX_DIM 11
#define AF_AGIO_MAX_DEGREE 15

/* The twin marks a trimmed edge holds while its face or shell is read. */
#define AF_AG_TWIN_SAME_FACE 1
#define AF_AG_TWIN_OTHER_FACE 2

/* The application's hooks.  The write hook is called inside every object
 * chunk, before its body, with (object, object typecode, file): 0 goes on,
 * anything else ends the write with that value.  The read hook is called
 * for every object chunk read, with (object typecode, body typecode, user
 * data, address of the application data word (null on entry), file): it
 * must consume every chunk before the body and then the body's typecode
 * and length words; 0 or an error code.  The done hook is called with
 * (rebuilt object, user data, application data word) once the body, its
 * parts and its CRC are read; its result is the read's.  Nested parts are
 * read with the user data value 1. */
typedef int (*AF_AG_WRITE_HOOK)(AG_OB *object, uint32_t typecode, FILE *file);
typedef int (*AF_AG_READ_HOOK)(uint32_t typecode, uint32_t body_typecode, void *user_data,
                               void **app_data, FILE *file);
typedef int (*AF_AG_READ_DONE_HOOK)(AG_OB *object, void *user_data, void *app_data);

/* Installs the three hooks (any may be null).  No result. */
void AF_SetAG_IOHooks(AF_AG_WRITE_HOOK write_hook, AF_AG_READ_HOOK read_hook,
                      AF_AG_READ_DONE_HOOK done_hook);

/* The object typecode of a kernel class id (AF_AG_SHELL_CHUNK to
 * AF_AG_SPLINE_CHUNK), or 0 for a class without one. */
uint32_t AF_AG_TypeCode(int class_id);

/* The twin mark an edge holds: AF_AG_TWIN_SAME_FACE, AF_AG_TWIN_OTHER_FACE,
 * or 0 for none and for a null edge. */
int AF_AG_TwinMark(const AG_TEDGE *tedge);

/* Writes one object chunk holding the object's whole tree to the file,
 * which becomes the current file.
 * @return AF_ILLEGAL_INPUT for a null object or file (reported), for a
 *         class without typecode (no report, nothing written), for a tree
 *         holding any value its readers refuse (a dimension above
 *         AF_AGIO_MAX_DIM, a degree above AF_AGIO_MAX_DEGREE, a count or
 *         flag outside its field's range; reported, nothing written), and
 *         for the body writers' failed checks (reported)
 * @return the write hook's non-zero result, or the chunk layer's codes
 *         (AF_UNABLE_TO_WRITE, AF_UNABLE_TO_SEEK)
 * @return -3 for a spline node without knot or control point
 * @return AF_OUT_OF_MEMORY when a long twin list cannot be had
 * A failed write leaves the file as far as it got. */
int AF_WriteAG_Object(AG_OB *object, FILE *fileptr);

/* Body writers: one body chunk each to the current file.  Besides the
 * checks that the model file's layout makes (reported, AF_ILLEGAL_INPUT):
 * any value wider than its field (dimensions and orders above 127, counts
 * above 32,767, twin lists above 65,536 entries) is refused.  The surface
 * writer stores dimension 3 only; the face and shell writers refuse an
 * entry whose twin is not in their list. */
int AF_WriteAG_SPLINE(AG_SPLINE *bs);
int AF_WriteAG_CURVE(AG_CURVE *crv);
int AF_WriteAG_SURFACE(AG_SURFACE *srf);
int AF_WriteAG_TEDGE(AG_TEDGE *tedge);
int AF_WriteAG_BOUNDARY(AG_BOUNDARY *bnd);
int AF_WriteAG_FACE(AG_FACE *face);
int AF_WriteAG_SHELL(AG_SHELL *shell);

/* Reads the object chunk whose header (typecode and length) the caller
 * has just read from its file, which becomes the current file; *object
 * (when given) is cleared at once and receives the rebuilt object, which
 * then belongs to the caller.  A trimmed edge read outside a whole face or
 * shell gets a null twin.
 * @return 0; also for an object chunk of another typecode, which is
 *         passed over (the file stands at the next chunk, no object)
 * @return AF_ILLEGAL_INPUT for a null header or a header without file, a
 *         typecode outside 0x10000 to 0x1FFFF (bit 31 ignored), a length
 *         below 10, and when the read or done hook is not installed (all
 *         reported)
 * @return AF_NOT_SUPPORTED for a face whose boundary word is even (its
 *         loops start with the loop of the surface's whole domain, which
 *         the kernel cannot make yet)
 * @return AF_UNEXPECTED_VALUE for a field out of range (dimensions above
 *         AF_AGIO_MAX_DIM, degrees above AF_AGIO_MAX_DEGREE included), a
 *         negative count, a count that the chunk cannot hold, a shell
 *         without faces, knots that decrease, are not finite, repeat more
 *         often than the degree or leave an empty domain, twin positions
 *         of T or more, naming their own entry or not paired both ways, a
 *         part of another class or dimension than its place wants
 * @return AF_ILLEGAL_INPUT (reported) when fewer edges of a face or shell
 *         hold a twin mark than its list counts
 * @return AF_CRC_FAILED when a body's CRC does not match
 * @return AF_OUT_OF_MEMORY, the chunk layer's read codes, and the hooks'
 *         non-zero results
 * On every failure nothing built is left: *object stays null. */
int AF_ReadAG_Object(gooheader *objectheader, void *user_data, AG_OB **object);

/* Body readers: each reads the fixed fields through the body header
 * (whose CRC is running, and whose length_position + length mark the end
 * of the enclosing object chunk), reads its parts from the current file
 * and builds the record into *ob (cleared first).  AF_ILLEGAL_INPUT
 * (reported) for a null ob, header or file; otherwise as
 * AF_ReadAG_Object. */
int AF_ReadAG_SPLINE(AG_SPLINE **ob, gooheader *obheader);
int AF_ReadAG_CURVE(AG_CURVE **ob, gooheader *obheader);
int AF_ReadAG_TEDGE(AG_TEDGE **ob, gooheader *obheader);
int AF_ReadAG_BOUNDARY(AG_BOUNDARY **ob, gooheader *obheader);
int AF_ReadAG_SURFACE(AG_SURFACE **ob, gooheader *obheader);
int AF_ReadAG_FACE(AG_FACE **ob, gooheader *obheader);
int AF_ReadAG_SHELL(AG_SHELL **ob, gooheader *obheader);

#endif
