// commands_layer.cpp: the commands layer's part of the command set, in the
// set's listing order, and its steps in the shell's start-up.  The
// handlers live with their topics; this file only names them.
#include <string.h>

#include "commands/annotations.h"
#include "commands/array_commands.h"
#include "commands/close_point.h"
#include "commands/commands_layer.h"
#include "commands/cplane_line_commands.h"
#include "commands/cross_sections.h"
#include "commands/curvature.h"
#include "commands/curve_prep.h"
#include "commands/curve_seam.h"
#include "commands/extend_surface.h"
#include "commands/curve_commands.h"
#include "commands/deform_commands.h"
#include "commands/edit_commands.h"
#include "commands/flow_command.h"
#include "commands/inputs.h"
#include "commands/knot_commands.h"
#include "commands/mesh_commands.h"
#include "commands/mesh_primitives.h"
#include "commands/picture_frame.h"
#include "commands/pipe_command.h"
#include "commands/primitive_commands.h"
#include "commands/revolve_commands.h"
#include "commands/sketch_commands.h"
#include "commands/solid_edges.h"
#include "commands/surface_blend.h"
#include "commands/text_outlines.h"
#include "commands/surface_commands.h"
#include "commands/surface_curves.h"
#include "commands/surface_edits.h"
#include "commands/test_commands.h"
#include "commands/transform_commands.h"
#include "display/input.h"
#include "shell/command.h"

static const CommandEntry k_ModelingCommands[] = {
    // Curve end edits.
    {"Divide", DivideCommand, 0},
    {"Attach", AttachCommand, 0},
    {"AttachEnd", AttachEndCommand, 0},
    {"EndBulge", EndBulgeCommand, 0},
    {"FixCurveEnd", FixCurveEndCommand, 0},
    // Sketches on the depth of the last quick render.
    {"ZBufferSketch", ZBufferSketchCommand, 0},
    {"ZBufferPoints", ZBufferPointsCommand, 0},
    {"ZBufferSrf", ZBufferSrfCommand, 0},
    // Directions and derivatives.
    {"ShowDer", ShowDerCommand, 0},
    {"Dir", DirCommand, 0},
    {"Partials", PartialsCommand, 0},
    // Arcs continuing a curve, blends between curve ends.
    {"CArc", CArcCommand, 0},
    {"CArcPt", CArcPtCommand, 0},
    {"CurveBlend", CurveBlendCommand, 0},
    {"CurveBlendPerp", CurveBlendPerpCommand, 0},
    // Construction planes from a rectangle and from a segment.
    {"3Cplane", Cplane3PtCommand, 0},
    {"VCplane", VCplaneCommand, 0},
    {"CplaneX", CplaneXCommand, 0},
    {"CplaneZ", CplaneZCommand, 0},
    // The spotlight of a cone.
    {"Spotlight", SpotlightCommand, 0},
    // Lines.
    {"PerpLine", PerpLineCommand, 0},
    {"Vline", VlineCommand, 0},
    {"Normal", NormalCommand, 0},
    {"LineTT", LineTTCommand, 0},
    {"LinePP", LinePPCommand, 0},
    {"TanLine", TanLineCommand, 0},
    {"Bisector", BisectorCommand, 0},
    {"CLine", CLineCommand, 0},
    // Mesh densities, conics, helices and spirals.
    {"MeshDensity", MeshDensityCommand, 0},
    // Tangent circles, intersections and offsets.
    {"CircleTTR", CircleTTRCommand, 0},
    {"ArcTTR", ArcTTRCommand, 0},
    {"IntersectCrv", IntersectCrvCommand, 0},
    {"Offset", OffsetCommand, 0},
    {"Helix", HelixCommand, 0},
    {"Spiral", SpiralCommand, 0},
    {"Conic", ConicCommand, 0},
    {"PConic", PConicCommand, 0},
    // Planes, solids, lines, ellipses, polygons and rectangles.
    {"Plane", PlaneCommand, 0},
    {"VPlane", VPlaneCommand, 0},
    {"3plane", Plane3PtCommand, 0},
    {"cylinder", CylinderCommand, 0},
    {"cone", ConeCommand, 0},
    {"tcone", TruncatedConeCommand, 0},
    {"box", BoxCommand, 0},
    {"3box", Box3PtCommand, 0},
    {"Sphere", SphereCommand, 0},
    {"Line", LineCommand, 0},
    {"Ellipse", EllipseCommand, 0},
    {"EllipseEnds", EllipseEndsCommand, 0},
    {"Ellipsoid", EllipsoidCommand, 0},
    {"Polygon", PolygonCommand, 0},
    {"PolygonEdge", PolygonEdgeCommand, 0},
    {"Rectangle", RectangleCommand, 0},
    {"VRectangle", VRectangleCommand, 0},
    {"3Rectangle", Rectangle3PtCommand, 0},
    {"2Sphere", Sphere2PtCommand, 0},
    {"3Sphere", Sphere3PtCommand, 0},
    {"Tube", TubeCommand, 0},
    {"Torus", TorusCommand, 0},
    {"PolarSphere", PolarSphereCommand, 0},
    // Freehand sketches.
    {"CurveSketch", CurveSketchCommand, 0},
    {"CurveSketchSrf", CurveSketchSrfCommand, 0},
    // Polylines.
    {"Polyline", PolylineCommand, 0},
    {"Pline", PolylineCommand, 0},
    {"Lines", LinesCommand, 0},
    // Circles and arcs.
    {"Arc", ArcCommand, 0},
    {"3Arc", Arc3PtCommand, 0},
    {"3Circle", Circle3PtCommand, 0},
    {"2Circle", Circle2PtCommand, 0},
    {"DirArc", DirArcCommand, 0},
    {"CircleTTT", CircleTTTCommand, 0},
    {"Circle", CircleCommand, 0},
    // Curve seams.
    {"CurveSeam", CurveSeamCommand, 0},
    // Knots and lines of control points.
    {"SelU", SelUCommand, 0},
    {"SelV", SelVCommand, 0},
    {"SrfCV", SrfCVCommand, 0},
    {"RemoveKnot", RemoveKnotCommand, 0},
    {"RemoveKnots", RemoveKnotCommand, 0},
    {"InsertKnot", InsertKnotCommand, 0},
    {"InsertKink", InsertKinkCommand, 0},
    {"InsertKnotSrf", InsertKnotSrfCommand, 0},
    // Curves through points.
    {"InterpCrv", InterpCrvCommand, 0},
    {"Curve", CurveCommand, 0},
    // Text outlines.
    {"Text", TextCommand, 0},
    // Handle-bar editing.
    {"HBar", HBarCommand, 0},
    // Surfaces from points and curves.
    {"OldSweep", OldSweepCommand, 0},
    // Flow, arrays; aligning, mirroring, turning about an axis in space,
    // sculpting.
    {"Flow", FlowCommand, 0},
    {"Array", ArrayCommand, 0},
    {"ArrayPolar", ArrayPolarCommand, 0},
    {"ArrayCurve", ArrayCurveCommand, 0},
    {"ArraySurface", ArraySurfaceCommand, 0},
    {"Align", AlignCommand, 0},
    {"Twist", TwistCommand, 0},
    {"Mirror", MirrorCommand, 0},
    {"Rotate3D", Rotate3DCommand, 0},
    {"Sculpt", SculptCommand, 0},
    {"ExtrudeCrvToPt", ExtrudeCrvToPtCommand, 0},
    {"SrfSum", SrfSumCommand, 0},
    {"SrfPoints", SrfPointsCommand, 0},
    {"EdgeSrf", EdgeSrfCommand, 0},
    // Blends of edge chains.
    {"SrfBlend", SrfBlendCommand, 0},
    // Pipes.
    {"Pipe", PipeCommand, 0},
    // Curves taken from a surface.
    {"Flowline", FlowlineCommand, 0},
    {"SrfCVCrv", SrfCVCrvCommand, 0},
    // Transforms.
    {"Copy", CopyCommand, 0},
    {"Move", MoveCommand, 0},
    {"M", MoveCommand, 0},
    {"Rotate", RotateCommand, 0},
    {"Scale", ScaleCommand, 0},
    {"Bend", BendCommand, 0},
    {"Taper", TaperCommand, 0},
    {"Shear", ShearCommand, 0},
    {"Stretch", StretchCommand, 0},
    {"Extrude", ExtrudeCommand, 0},
    // Cutting and reshaping curves, faces and solids.
    {"Split", SplitCommand, 0},
    {"Trim", TrimCommand, 0},
    {"Extend", ExtendCommand, 0},
    {"Fillet", FilletCommand, 0},
    {"Chamfer", ChamferCommand, 0},
    // Curvature of curves.
    {"Curvature", CurvatureCommand, 0},
    {"QCurvature", QCurvatureCommand, 0},
    // Meshes of kernel objects and the mesh commands.
    {"ExplodeMesh", ExplodeMeshCommand, 0},
    // Edge checks.
    {"ebroken", EbrokenCommand, 0},
    {"enaked", EnakedCommand, 0},
    {"enakedpt", EnakedPtCommand, 0},
    {"ebrokenpt", EbrokenPtCommand, 0},
    {"Unhighlight", UnhighlightCommand, 0},
    {"FltE", FltECommand, 0},
    {"ApplyMesh", ApplyMeshCommand, 0},
    // Revolutions and periodic curves.
    {"Rev", RevCommand, 0},
    {"MakeCurvePeriodic", MakeCurvePeriodicCommand, 0},
    {"MakeSurfacePeriodic", MakeSurfacePeriodicCommand, 0},
    {"csec", CsecCommand, 0},
    // Surfaces lengthened past an edge.
    {"ExtendSrfPt", ExtendSrfPtCommand, 0},
    {"ExtendSrf", ExtendSrfCommand, 0},
    // Surface merge, loose loft and surface edits.
    {"UpDegSrf", UpDegSrfCommand, 0},
    {"SrfMerge", SrfMergeCommand, 0},
    {"MeshToNurb", MeshToNurbCommand, 0},
    {"TransposeSrf", TransposeSrfCommand, 0},
    {"LooseLoft", LooseLoftCommand, 0},
    {"SrfSmooth", SrfSmoothCommand, 0},
    {"ClearMesh", ClearMeshCommand, 0},
    {"Mesh", MeshCommand, 0},
    // Annotations and measurements.
    {"AnnotateDot", AnnotateDotCommand, 0},
    {"AnnotateArrow", AnnotateArrowCommand, 0},
    {"AnnotateArrowhead", AnnotateArrowheadCommand, 0},
    {"Angle", AngleCommand, 0},
    {"Distance", DistanceCommand, 0},
    {"Radius", RadiusCommand, 0},
    // Edges as curves, curves refitted to one count, the old point drag.
    {"PrepCurves", PrepCurvesCommand, 0},
    {"DupEdge", DupEdgeCommand, 0},
    {"OldCurveEdit", OldCurveEditCommand, 0},
    // A bitmap hung in the model.
    {"PictureFrame", PictureFrameCommand, 0},
    // The developers' test commands.
    {"TriangulatePolyline", TriangulatePolylineCommand, 0},
    {"TestCircle", TestCircleCommand, 0},
    {"CurvaSrf", CurvaSrfCommand, 0},
    {"pcrvlen", PcrvlenCommand, 0},
    {"TestFrame", TestFrameCommand, 0},
    {"TestZClip", TestZClipCommand, 1},
    {"Test", TestCommand, 0},
    {"TestRefit", TestRefitCommand, 0},
    // The closest point of the visible faces.
    {"ClosePoint", ClosePointCommand, 0},
};

void RegisterModelingCommands(void) {
  RegisterCommandTable(k_ModelingCommands,
                       (int32_t)(sizeof k_ModelingCommands / sizeof k_ModelingCommands[0]));
}

// The names that come with the mesh and kernel-object classes, registered
// after the classes themselves.
static const CommandEntry k_ClassCommands[] = {
    {"MeshSphere", MeshSphereCommand, 0},
    {"MeshCone", MeshConeCommand, 0},
    {"MeshCylinder", MeshCylinderCommand, 0},
    {"MeshPlane", MeshPlaneCommand, 0},
    {"MeshBox", MeshBoxCommand, 0},
    {"BreakAngle", BreakAngleCommand, 0},
    {"srf1crv", Srf1CrvCommand, 0},
};

static void RegisterClassCommands(void) {
  RegisterCommandTable(k_ClassCommands, (int32_t)(sizeof k_ClassCommands / sizeof k_ClassCommands[0]));
}

// The point pick's "along" snap asks for its guide with the line inputs.
// The mesh densities', the mesh, the revolution and the text dialogs are
// registered with the platform.
static int32_t CommandsStart(void) {
  g_AlongSegmentInput = GetLineSegment;
  g_AlongPlaneSegmentInput = GetAlongLineConstrained;
  return RegisterDensityDialog() && RegisterMeshDialog() && RegisterRevDialog() && RegisterTextDialog();
}

static void CommandsStop(void) {
  g_AlongSegmentInput = NULL;
  g_AlongPlaneSegmentInput = NULL;
  FreeMeshWorkArena();
}

// Named members only: the slots this layer leaves empty stay null as the
// record grows.
static APP_LAYER CommandsLayerRecord(void) {
  APP_LAYER layer;
  memset(&layer, 0, sizeof layer);
  layer.start = CommandsStart;
  layer.stop = CommandsStop;
  layer.register_commands = RegisterModelingCommands;
  layer.init_classes = RegisterClassCommands;
  return layer;
}

const APP_LAYER g_CommandsLayer = CommandsLayerRecord();
