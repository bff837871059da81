/* ag.h: public face of the geometry kernel.  Include this header alone;
 * it gathers the kernel's topic headers:
 *   ag_run.h    allocator, status word and error hook, tolerances,
 *               constants, clean-up list, start and stop
 *   ag_class.h  object header, class ids and records, registry, messages,
 *               the five base classes
 *   ag_io.h     print, read and write functions, the object stream
 *   ag_ops.h    generic operations dispatched through the class records
 *   ag_vec.h    vector, scalar and matrix routines
 *   ag_box.h    boxes, tolerance predicates, closest-point entry points
 *   ag_point.h  point, point-list and point-array classes
 *   ag_list.h   object lists and curve lists
 *   ag_spline.h splines and curves: records, class, builders, queries
 *   ag_eval.h   curve evaluation and B-spline basis
 *   ag_curve.h  composite curves, spline and curve editing, predicates
 *   ag_srf.h    surfaces: records, class, evaluation, node grids,
 *               surface lists, rational basis derivatives
 *   ag_numeric.h progress ticks, heap sort, small solvers, polynomial roots
 *   ag_cubic.h  cubic splines from points, node setters, interpolation set-up
 *   ag_drv.h    derivatives of inverse and composed functions, principal
 *               axes, the widest point pair
 *   ag_smat.h   sparse matrices and their pivoted solve
 *   ag_fn.h     spline-function algebra and the zeros of spline functions
 *   ag_prop.h   property lists and special evaluators
 *   ag_bez.h    Bezier and power forms of spans, their caches
 *   ag_knot.h   knot insertion, removal and the small spline editors
 *   ag_srf_edit.h surface knots, sub-surfaces, degrees, joins, compatibility
 *   ag_root.h   scalar roots and spline/plane crossings
 *   ag_mesh.h   triangle meshes: vertices, edges, faces and their builders
 *   ag_tribez.h triangular Bezier patches
 *   ag_plate.h  plates: framed slabs with line and arc boundary loops
 *   ag_tess.h   tessellation: crude meshes of curves, surfaces, faces
 *               and shells, refinement to tolerance, edge tangents
 *   ag_topo.h   boundary representation: trimmed edges, loops, faces,
 *               shells, parts, assemblies and their constructors
 *   ag_topo_ops.h flips and reversals, copies with twins rebuilt, twin
 *               continuity, loop utilities, ray and line crossings of loops
 *   ag_planar.h flat patches from three or four points, planar faces
 *               bounded by a curve, the box shell
 *   ag_cp_map.h control-point maps of surfaces, point lists from arrays,
 *               generic ring nodes
 *   ag_te_join.h twin links and loop surgery: reverse chains, splices,
 *               slits, bridges, loop cuts, islands
 *   ag_face_split.h a face cut along a curve on its surface: segment
 *               rings, chains, boundary edges split at a point
 *   ag_xff_split.h a face cut along rings of intersection segments,
 *               their reversal, crease cuts, the parameter-plane sector
 *               test
 *   ag_crv_build.h line and circle queries, circles and arcs, point
 *               projection, integration, length, conic spans, corners,
 *               curve point drag
 *   ag_xfit.h   intersection support: level-function patches, monotone
 *               pieces, conic-shaped cubic segments
 *   ag_xres.h   intersection results: curve/curve, curve/surface,
 *               surface/surface and face/face headers and their records
 *   ag_ffx.h    face/face segment nodes, face-pair nodes, the analytic
 *               and planar face pairs
 *   ag_xcs.h    curve/surface intersection, lines and planes, parameter
 *               curves against planes, curves pulled onto surfaces
 *   ag_spa.h    surface patch trees, rays against surfaces
 *   ag_mass.h   area of faces and shells, volume and centroid of parts
 *               with error bounds, the Romberg integrator
 *   ag_mvs.h    shape modification by constrained least squares, the
 *               surface sample iterator
 *   ag_fit_cubic.h recursive cubic fitting of curve sets, cubic Bezier
 *               inner points, evaluation, nearest parameter
 *   ag_crv_fair.h curve fairing, compatible curve sets, pair orientation
 *   ag_hermite.h Hermite splines, bicubic re-approximation of surfaces
 *   ag_prj.h    a curve's stretch over a surface, splines pulled into (u, v)
 *               patch by patch, plane parameters, edge curves, pole fixes
 *   ag_iter.h   span-local Newton driver over object parameters, contact
 *               spheres
 *   ag_srf_spec.h special surfaces, bounded patches
 *   ag_srf_type.h analytic surface types and their cached records, row
 *               views, iso-parameter and side curves
 *   ag_xcc.h    curve/curve intersection: point records, bisection
 *               trees, the two-piece solver, closed forms, ag_xcc_eps
 *   ag_invert.h the surface work record, distances, Newton projections,
 *               inversion onto surfaces, points on curves and surfaces
 *   ag_xss.h    surface/surface in closed form: engine point and work
 *               records, relation classifiers, coincidence, sphere,
 *               cylinder and plane pairs, three-curve driver services
 *   ag_tefx.h   tedge/face crossing records, tedge evaluation, point
 *               classes on faces, tedge/face intersection, shell
 *               orientation and point in shell
 *   ag_xcf.h    curve/face crossing records, a curve against a trimmed
 *               edge, curves and segments clipped to faces
 *   ag_face_side.h faces evaluated with their orientation, derivative
 *               frames, the direction-side tests at crossings
 *   ag_tef_rays.h rays of an intersection line at a boundary crossing,
 *               boundary senses, directions between two others
 *   ag_seg_fit.h curves that run together fitted by subdivision, cubic
 *               Bezier services, the intersection segment fit
 *   ag_face_rebuild.h edge curves of a face made again after a surface
 *               edit, untrimmed and closed faces and shells
 * The kernel reaches the application only through the hooks declared in
 * these headers (console and print functions, error hook, visit hooks). */
#ifndef AG_AG_H
#define AG_AG_H

#include "ag/ag_run.h"
#include "ag/ag_class.h"
#include "ag/ag_io.h"
#include "ag/ag_ops.h"
#include "ag/ag_vec.h"
#include "ag/ag_box.h"
#include "ag/ag_point.h"
#include "ag/ag_list.h"
#include "ag/ag_spline.h"
#include "ag/ag_eval.h"
#include "ag/ag_curve.h"
#include "ag/ag_srf.h"
#include "ag/ag_numeric.h"
#include "ag/ag_cubic.h"
#include "ag/ag_drv.h"
#include "ag/ag_smat.h"
#include "ag/ag_fn.h"
#include "ag/ag_prop.h"
#include "ag/ag_bez.h"
#include "ag/ag_knot.h"
#include "ag/ag_srf_edit.h"
#include "ag/ag_root.h"
#include "ag/ag_mesh.h"
#include "ag/ag_tribez.h"
#include "ag/ag_plate.h"
#include "ag/ag_topo.h"
#include "ag/ag_tess.h"
#include "ag/ag_topo_ops.h"
#include "ag/ag_planar.h"
#include "ag/ag_cp_map.h"
#include "ag/ag_te_join.h"
#include "ag/ag_bnd_orient.h"
#include "ag/ag_trim.h"
#include "ag/ag_face_split.h"
#include "ag/ag_crv_build.h"
#include "ag/ag_iter.h"
#include "ag/ag_srf_spec.h"
#include "ag/ag_srf_type.h"
#include "ag/ag_invert.h"
#include "ag/ag_xres.h"
#include "ag/ag_ffx.h"
#include "ag/ag_xff_split.h"
#include "ag/ag_xfit.h"
#include "ag/ag_xcc.h"
#include "ag/ag_xss.h"
#include "ag/ag_xcs.h"
#include "ag/ag_spa.h"
#include "ag/ag_prj.h"
#include "ag/ag_mass.h"
#include "ag/ag_mvs.h"
#include "ag/ag_fit_cubic.h"
#include "ag/ag_crv_fair.h"
#include "ag/ag_hermite.h"
#include "ag/ag_tefx.h"
#include "ag/ag_ssx.h"
#include "ag/ag_xcf.h"
#include "ag/ag_face_side.h"
#include "ag/ag_tef_rays.h"
#include "ag/ag_seg_fit.h"
#include "ag/ag_face_rebuild.h"
#include "ag/ag_constr.h"

/* The name the surface/surface code uses for the work record. */
typedef AG_SRFD AG_SRF_PT;

#endif
