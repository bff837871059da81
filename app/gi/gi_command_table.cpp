// gi_command_table.cpp: the geometry-interface command set as the program
// registers it: the 118 keywords with their handlers in registration
// order, the help rows, the registrar (each keyword also as "am" +
// keyword) and the layer record that joins the shell's start-up.
#include <stdio.h>
#include <string.h>

#include "commands/curve_prep.h"
#include "gi/gi_blend.h"
#include "gi/gi_cedit.h"
#include "gi/gi_commands.h"
#include "gi/gi_curves.h"
#include "gi/gi_frame.h"
#include "gi/gi_join.h"
#include "gi/gi_loft.h"
#include "gi/gi_patch.h"
#include "gi/gi_planar.h"
#include "gi/gi_services.h"
#include "gi/gi_topo.h"
#include "gi/gi_vrb.h"
#include "shell/command.h"

// A null handler has not been built yet: its keyword is not registered.
GiCommandEntry g_GiCommandTable[GI_COMMAND_COUNT] = {
    {"bu", GI_BuCommand}, {"bi", GI_BiCommand}, {"bd", GI_BdCommand}, {"bt", GI_BtCommand}, {"help", GI_HelpCommand},
    {"writehelp", GI_WriteHelpCommand}, {"vrbmode", GI_VrbModeCommand}, {"vrbdebug", GI_VrbDebugCommand}, {"fltf", GI_FltfCommand},
    {"flte", GI_FlteCommand}, {"vrbe", GI_VrbeCommand}, {"vrbf", GI_VrbfCommand}, {"vrbfs", GI_VrbfsCommand}, {"blndf", GI_BlndfCommand}, {"cap", GI_CapCommand},
    {"scap", GI_ScapCommand}, {"mesh", GI_MeshCommand}, {"unmesh", GI_UnmeshCommand},
    {"writestl", GI_WriteStlCommand}, {"split", GI_SplitCommand}, {"trim", GI_TrimCommand}, {"untrim", GI_UntrimCommand},
    {"fair", GI_FairCommand}, {"unkink", GI_UnkinkCommand}, {"elmo", GI_ElmoCommand}, {"helix", GI_HelixCommand}, {"torhelix", GI_TorhelixCommand},
    {"bcset", GI_BcsetCommand}, {"bcg2", GI_Bcg2Command}, {"blndcg2", GI_Blndcg2Command}, {"blndc", GI_BlndcCommand}, {"tan", GI_TanCommand},
    {"perp", GI_PerpCommand}, {"ellipse", GI_EllipseCommand}, {"conic", GI_ConicCommand}, {"beaut", GI_BeautCommand}, {"improve", GI_ImproveCommand},
    {"smooth", GI_SmoothCommand}, {"ctan", GI_CtanCommand}, {"clspt", GI_ClsptCommand}, {"align", GI_AlignCommand}, {"flatten", GI_FlattenCommand},
    {"cxtnd", GI_CxtndCommand}, {"xtndb", GI_XtndbCommand}, {"cof", GI_CofCommand}, {"updeg", GI_UpdegCommand}, {"flowline", GI_FlowlineCommand},
    {"bez", GI_BezCommand}, {"cbf", GI_CbfCommand}, {"c2view", GI_C2viewCommand}, {"cxfillet", GI_CxfilletCommand}, {"cofoff", GI_CofoffCommand},
    {"explode", GI_ExplodeCommand}, {"print", GI_PrintCommand}, {"check", GI_CheckCommand},
    {"testfilter", GI_TestFilterCommand}, {"ejoin", GI_EjoinCommand}, {"emerge", GI_EmergeCommand}, {"esplit", GI_EsplitCommand},
    {"enaked", GI_EnakedCommand}, {"eshow", GI_EshowCommand}, {"ebroken", GI_EbrokenCommand}, {"showpoints", GI_ShowpointsCommand}, {"autotrim", GI_AutotrimCommand},
    {"expoints", GI_ExpointsCommand}, {"exnormals", GI_ExnormalsCommand}, {"patch", GI_PatchCommand}, {"corner", GI_CornerCommand}, {"srfcloud", GI_SrfcloudCommand},
    {"join", GI_JoinCommand}, {"flip", GI_FlipCommand}, {"pull", GI_PullCommand}, {"int", GI_IntCommand}, {"sxtrd", GI_SxtrdCommand}, {"scale", GI_ScaleCommand},
    {"volume", GI_VolumeCommand}, {"polyvolume", GI_PolyvolumeCommand}, {"area", GI_AreaCommand}, {"length", GI_LengthCommand}, {"readiges", GI_ReadigesCommand},
    {"ffc", amfcrvs}, {"xtrdc", GI_XtrdcCommand}, {"rev", GI_RevCommand}, {"ssx", GI_SsxCommand}, {"ffx", GI_FfxCommand}, {"offset", GI_OffsetCommand},
    {"ffp", GI_FfpCommand}, {"fcone", GI_FconeCommand}, {"srfmerge", GI_SrfmergeCommand}, {"xtndf", GI_XtndfCommand}, {"sweep1", GI_Sweep1Command},
    {"sweep2", GI_Sweep2Command}, {"testcp", GI_TestcpCommand}, {"testaddkn", GI_TestaddknCommand}, {"xtra", GI_XtraCommand}, {"dup", GI_DupCommand},
    {"writeslc", GI_WriteslcCommand}, {"contour", GI_ContourCommand}, {"sect", GI_SectCommand}, {"refl", GI_ReflCommand}, {"horizon", GI_HorizonCommand},
    {"cob", GI_CobCommand}, {"measure", GI_MeasureCommand}, {"divide", GI_DivideCommand}, {"proj", GI_ProjCommand}, {"fltc", GI_FltcCommand},
    {"rule", GI_RuleCommand}, {"loft", GI_LoftCommand}, {"cloft", GI_CloftCommand}, {"cintrp", GI_CintrpCommand}, {"flatsrf", GI_FlatsrfCommand},
    {"writeOBJFile", NULL}, {"coff", GI_CoffCommand}, {"cxtr", GI_CxtrCommand}, {"rb", GI_RbCommand}, {"ffblend", GI_FfblendCommand},
    {"ffb", GI_FfbCommand}, {"ss", GI_SsCommand},
};

// The rows in registration order.  Descriptions are as users know them.
GiHelpRow GI_HelpTable[GI_COMMAND_COUNT + 1] = {
    {"bu", "Boolean union.", "CREATE SHELL"},
    {"bi", "Boolean intersection.", "CREATE SHELL"},
    {"bd", "Boolean difference: subtract the second object from the first.", "CREATE SHELL"},
    {"bt", "Boolean trim: trim the first object with the second and keep the trimming object.", "MODIFY SHELL"},
    {"help", "Lists Geometry Interface functions.", "HELP"},
    {"writehelp", "Write the list of Geometry Interface functions to a text file.", "HELP"},
    {"vrbmode", "Set VRB shape mode.", ""},
    {"vrbdebug", "Set VRB debugging options.", "DEBUG"},
    {"fltf", "Rolling ball fillet between faces.  When selecting faces, choose points on faces so segment connecting the points lies in region to be filleted.", "CREATE FACE BLEND"},
    {"flte", "Rolling ball fillet along a mated edge.", "CREATE FACE BLEND"},
    {"vrbe", "Variable radius blend along a mated edge.  When selecting faces, choose points on faces so segment connecting the points lies in region to be blended.", "CREATE FACE BLEND"},
    {"vrbf", "Variable radius blend between intersecting faces", "CREATE FACE BLEND"},
    {"vrbfs", "Variable radius sweep between intersecting faces", "CREATE FACE BLEND"},
    {"blndf", "Blend between faces.", "CREATE FACE BLEND"},
    {"cap", "Cap planar holes in a shell.", "CREATE FACE"},
    {"scap", "Cap planar holes in a shell.", "CREATE FACE"},
    {"mesh", "Mesh a face or shell (not available).", "MESH"},
    {"unmesh", "Remove the mesh of a face or shell (not available).", "MESH"},
    {"writestl", "Write faces and shells to an STL file (not available).", "STEREOLITHOGRAPHY STL"},
    {"split", "Split a curve, face or shell with cutting objects and keep all the pieces.", "MODIFY"},
    {"trim", "Trim a curve or face with trimming objects.", "MODIFY"},
    {"untrim", "Remove a boundary from a face.", "MODIFY FACE"},
    {"fair", "Fair a curve.", "MODIFY CURVE"},
    {"unkink", "Remove a kink from a curve", "MODIFY CURVE"},
    {"elmo", "Refit a smooth curve", "MODIFY CURVE"},
    {"helix", "Create a (tapered) helix or spiral.", "CREATE CURVE"},
    {"torhelix", "Create a toridal helix.", "CREATE CURVE"},
    {"bcset", "", ""},
    {"bcg2", "G2 blend between points & directions.", "CREATE CURVE BLEND"},
    {"blndcg2", "G2 blend between points & directions.", "CREATE CURVE BLEND"},
    {"blndc", "Blend between points on curves.", "CREATE CURVE BLEND"},
    {"tan", "Create a line segment tangent to a curve or face.", "CREATE CURVE"},
    {"perp", "Create a line segment perpendicular to a curve or face.", "CREATE CURVE"},
    {"ellipse", "Create an ellipse or elliptical arc.", "CREATE CURVE"},
    {"conic", "Create a conic (parabola, hyperbola or ellipse).", "CREATE CURVE"},
    {"beaut", "Make a group of curves compatible.", "DEBUG MODIFY CURVE"},
    {"improve", "Make changes so an object is easier to intersect and tessellate.  Does NOT change the shape of an object.", "MODIFY"},
    {"smooth", "Remove kinks or wiggles from an curve.", "MODIFY CURVE"},
    {"ctan", "Find all the tangent lines to a curve that pass through a given point.", "CREATE CURVE"},
    {"clspt", "Find the point on a curve or face that is closest to a given point.", "CREATE POINT"},
    {"align", "Stretch a curve so that it starts and ends at specified points.", "CREATE CURVE"},
    {"flatten", "Replace a portion of a curve with a straight line.", "MODIFY CURVE"},
    {"cxtnd", "Extend an curve by adding onto its end(s).", "MODIFY CURVE"},
    {"xtndb", "Extend a curve's end(s) so that the curve begins/ends on the boundary of a face.", "MODIFY CURVE"},
    {"cof", "Make a curve that lies on a face and passes through specified points.", "CREATE CURVE"},
    {"updeg", "Raise the degree of a curve's B-spline(s).", "MODIFY CURVE"},
    {"flowline", "Get the flow lines that pass through a specified point on a face.", "CREATE CURVE"},
    {"bez", "Create a Bezier that passes through picked points.", "CREATE CURVE"},
    {"cbf", "Create a curve that connects two face points and that is tangent to the face(s).", "CREATE CURVE"},
    {"c2view", "Create a 3 dimension curve from two planar views.", "CREATE CURVE"},
    {"cxfillet", "Create a circular fillet between coplanar curves. (Use \"cblend\" for curves that are not coplanar.)", "CREATE CURVE BLEND"},
    {"cofoff", "Create an offset of a curve that lies on a face.", "CREATE CURVE"},
    {"explode", "Break a curve into its B-splines or a shell into its faces.", "MODIFY"},
    {"print", "Print the kernel's description of an object.", "DIAGNOSTIC"},
    {"check", "Check an object's data for errors.", "DIAGNOSTIC"},
    {"testfilter", "Test the object filter conditions on an object.", "DEBUG"},
    {"ejoin", "Join two naked edges into a seam.", "MODIFY EDGE"},
    {"emerge", "Merge a naked edge with a naked neighbour.", "MODIFY EDGE"},
    {"esplit", "Split an edge in two at a picked point.", "MODIFY EDGE"},
    {"enaked", "Highlight the naked edges of a face or shell.", "DIAGNOSTIC EDGE"},
    {"eshow", "Highlight all the edges of a face or shell.", "DIAGNOSTIC EDGE"},
    {"ebroken", "Highlight the invalid edges of a face or shell.", "DIAGNOSTIC EDGE"},
    {"showpoints", "Toggle the display of sampled points.", "DEBUG PATCH"},
    {"autotrim", "Toggle automatic trimming.", "DEBUG PATCH"},
    {"expoints", "Toggle the use of exact points.", "DEBUG PATCH"},
    {"exnormals", "Toggle the use of exact normals.", "DEBUG PATCH"},
    {"patch", "Create a face that passes through an arbitrary collection of points and/or curves.", "CREATE FACE"},
    {"corner", "Automatically fill in a rounded corner where three faces abut.", "CREATE FACE"},
    {"srfcloud", "Create a face that passes through an arbitrary cloud of points.", "DEBUG CREATE FACE"},
    {"join", "Join curves to make a single curve or join faces and shells to make a single shell.", "MODIFY"},
    {"flip", "Reverse the orientation of a curve, face or shell.", "MODIFY"},
    {"pull", "Create a curve on a face by pulling a curve back.  This is similar to but different from projecting a curve to a surface.", "CREATE CURVE"},
    {"int", "Intersect two objects.  This is NOT a boolean intersection.", "CREATE"},
    {"sxtrd", "Extrude a planar curve to make a closed solid.", "CREATE SHELL"},
    {"scale", "Nonuniform scaling.", "MODIFY"},
    {"volume", "Determine the volume and centroid of a closed shell.", "MASS PROPERTY"},
    {"polyvolume", "Determine the volume and centroid of a set of faces that could form a closed shell.", "MASS PROPERTY"},
    {"area", "Determine the surface area of a face or shell.", "MASS PROPERTY"},
    {"length", "Determine the length of a curve", "MASS PROPERTY"},
    {"readiges", "Import geometry from an IGES (IGS) file.", "IGES IMPORT"},
    {"ffc", "Create a face by specifying its boundary curve(s).", "CREATE FACE"},
    {"xtrdc", "Create a face by extruding a curve in a specified direction or along another curve.  Similar to but different from a 1-rail sweep.", "CREATE FACE"},
    {"rev", "Create a face by (partially) revolving a curve around an axis.", "CREATE FACE"},
    {"ssx", "Test untrimmed surface intersection.", "DEBUG"},
    {"ffx", "Test trimmed surface intersection.", "DEBUG"},
    {"offset", "Offset a curve, face or shell.", "CREATE"},
    {"ffp", "Create a face by specifying three or four corner points.", "CREATE FACE"},
    {"fcone", "Create a face as a (partially) cone from a curve to a point.", "CREATE FACE"},
    {"srfmerge", "Merge two abutting surfaces into a single surface.", "MODIFY FACE"},
    {"xtndf", "Extend surface", "MODIFY FACE"},
    {"sweep1", "Create a face by sweeping a sequence of shapes along a single rail curve.", "CREATE FACE"},
    {"sweep2", "Create a face by sweeping a sequence of shapes that connect two rail curves.", "CREATE FACE"},
    {"testcp", "test cls pt.", "DEBUG"},
    {"testaddkn", "test knot instert.", "DEBUG"},
    {"xtra", "Extract faces from a shell.", "MODIFY"},
    {"dup", "Duplicate an object.", "CREATE"},
    {"writeslc", "Write the contours of a closed shell or face to an SLC file.", "STEREOLITHOGRAPHY SLC"},
    {"contour", "Generate evenly spaced contour curves of a face or shell.", "CREATE CURVE"},
    {"sect", "Create a section cut curve through a face or shell.", "CREATE CURVE"},
    {"refl", "Create the reflection curves on a face or shell.", "CREATE CURVE"},
    {"horizon", "Create the horizon (also called silhouette or mold line) curve(s) of a face or shell.", "CREATE CURVE"},
    {"cob", "Create a curve or curves that are on the border of a face or shell.", "CREATE CURVE"},
    {"measure", "Create points on a curve that are a specified distance apart.", "CREATE POINT"},
    {"divide", "Create a specified number of evenly spaced points on a curve.", "CREATE POINT"},
    {"proj", "Project a curve to a face along a the construction plane normal.", "CREATE CURVE"},
    {"fltc", "Create a circular fillet between coplanar curves and trim the curves to the fillet", "CREATE CURVE"},
    {"rule", "Ruled surface through a sequence of shape curves.", "CREATE FACE"},
    {"loft", "Lofted surface through a sequence of shape curves.", "CREATE FACE"},
    {"cloft", "Lofted curve through a sequence of points.", "CREATE CURVE"},
    {"cintrp", "Create a B-spline curve that passes through a list of points and has specified end directions.", "CREATE CURVE"},
    {"flatsrf", "Draw a planar unrolled profile of a ruled surface", "FLATTEN SURFACE"},
    {"writeOBJFile", "Write faces and shells to a Wavefront OBJ file.", ""},
    {"coff", "Offset a curve", "Create Curve"},
    {"cxtr", "Extrude a curve", "Create Surface"},
    {"rb", "", ""},
    {"ffblend", "", ""},
    {"ffb", "", ""},
    {"ss", "", ""},

    {NULL, NULL, NULL},
};

// Puts a handler into the row of an existing keyword and returns 0, or returns -1 and leaves the
// table as it was. It can't add a keyword, because the table has a fixed number of rows.
// GI_RegisterCommands passes on the pointer it finds in the row when it runs, so a handler set
// after that changes only the table until registration runs again.
int32_t GI_SetCommandHandler(const char *keyword, GiCommandHandler handler) {
  // A null handler is refused, so this function can fill or replace a row but can't turn one off.
  // The keyword is tested here because strcmp must not be given a null pointer.
  if (!keyword || !handler) return -1;
  for (GiCommandEntry &e : g_GiCommandTable) {
    // The match is exact and case-sensitive: "writeOBJFile" finds its row, while "writeobjfile"
    // does not. The prefixed form is not found either, since "ambu" differs from the stored "bu";
    // callers pass the bare keyword, and the prefixed command picks up the same handler at
    // registration.
    if (strcmp(e.keyword, keyword) != 0) continue;
    e.handler = handler;
    // The search ends at the first match. If a keyword were listed twice, the later row would keep
    // its old handler and registration would still pass it to AddCommand, so keywords in the table
    // need to stay unique.
    return 0;
  }
  // Reaching this point means no row carries the keyword. The caller learns of a misspelled name
  // only through this value, since nothing is printed.
  return -1;
}

// Room for "am" and the longest keyword.
static const size_t GI_KEYWORD_SIZE = 32;

// Walks the table from top to bottom and hands each usable row to the shell twice, under its bare
// and its prefixed name. The order of the rows is therefore the order of registration. The shell
// reaches this function through the register_gi_commands hook of the layer record, so handlers
// supplied with GI_SetCommandHandler have to be in place before that hook runs.
void GI_RegisterCommands(void) {
  for (const GiCommandEntry &e : g_GiCommandTable) {
    // As the table is written, "writeOBJFile" is the row this passes over. Its help row exists all
    // the same, because the help table is separate and doesn't depend on the handler. Supplying a
    // handler through GI_SetCommandHandler before this loop is enough to make both names of the
    // command available.
    if (!e.handler) continue;
    char am[GI_KEYWORD_SIZE];
    // snprintf returns the length the whole name needs, without the zero byte, even when it had to
    // cut the text. A result of 32 or more thus means the name did not fit. A keyword of 29
    // characters gives 31 and is accepted; one of 30 gives 32 and is skipped. The test stands
    // before both AddCommand calls, so a keyword that is too long is registered under neither
    // name, rather than under the bare one alone. For "writeOBJFile" the result would be 14.
    if (snprintf(am, sizeof am, "am%s", e.keyword) >= (int)sizeof am) continue;
    // The bare keyword is a string literal from the table and lasts as long as the program.
    AddCommand(e.keyword, e.handler);
    // The same handler is used, so "bu" and "ambu" run identical code and the handler isn't told
    // which was typed. The buffer holding the prefixed name belongs to one pass of the loop, so
    // its address must not be relied on after this call.
    AddCommand(am, e.handler);
  }
}

// The program's debug commands that rest on the validity report, in the
// set's listing order.
static const CommandEntry k_GiDebugCommands[] = {
    {"WriteBadObjects", WriteBadObjectsCommand, 0},
    {"SelectBadObjects", SelectBadObjectsCommand, 0},
    {"DebugDatabase", DebugDatabaseCommand, 0},
};

// Hands over the small debug table as a whole, unlike the row-by-row registration of the geometry
// commands. These names get no "am" form here. The row count is worked out from the array, so a
// command can be added or removed by editing the array alone; with the present three rows it is 3.
static void RegisterGiDebugCommands(void) {
  RegisterCommandTable(k_GiDebugCommands,
                       (int32_t)(sizeof k_GiDebugCommands / sizeof k_GiDebugCommands[0]));
}

// The last step of the settings: the user is asked before inputs go.
static void LoadGiSettings(void) { GI_SetDeleteInputsMode(2); }

// The modeling commands below this layer ask the same delete-inputs
// policy.
static int32_t GiStart(void) {
  // The policy is reached through a function pointer, so the modeling commands can ask it without
  // calling this layer by name. The pointer is set when the layer starts, not by a static
  // initializer, and commands that run before then do not see this policy.
  g_CommandAskDeleteInputs = GI_AskDeleteInputs;
  // Nothing above can fail, so the result is constant.
  return 1;
}

// Undoes the one thing GiStart sets up, so that the modeling commands no longer hold a pointer
// into this layer once it has stopped. Starting the layer again installs the policy anew. Anything
// further that GiStart comes to set should be released here as well.
static void GiStop(void) { g_CommandAskDeleteInputs = NULL; }

// Builds the record by assigning members by name, so it doesn't depend on the order in which
// APP_LAYER declares them. It only stores function pointers: none of the hooks is called here, and
// no command exists merely because the record was built.
static APP_LAYER GiLayerRecord(void) {
  // The empty braces initialize the whole record before the assignments. A hook this layer does
  // not supply, including one added to APP_LAYER later, then holds its initial value and not
  // whatever was on the stack.
  APP_LAYER layer = {};
  // Start and stop belong together: the first installs the delete-inputs policy pointer and the
  // second clears it. Supplying one without the other would leave the pointer unset or still set
  // after shutdown.
  layer.start = GiStart;
  layer.stop = GiStop;
  // The delete-inputs mode is set from this hook and not from GiStart, so the mode takes effect
  // when the settings are loaded. Running the hook again puts the mode back to 2, whatever it had
  // been changed to since.
  layer.load_settings = LoadGiSettings;
  // Registration is split over two hooks: this one brings in the three debug commands, the next
  // the geometry keywords with their prefixed names. Each function is independent of the other, so
  // the shell can call them at different points of its start-up. Assigning one function to both
  // hooks would register its commands twice and leave the others out.
  layer.register_commands = RegisterGiDebugCommands;
  layer.register_gi_commands = GI_RegisterCommands;
  return layer;
}

// The record is filled by a function call, so it may be initialized at run time, before main. The
// order of such initialization between source files is not fixed by the language; a static
// initializer elsewhere should not read the hooks from here. Code that runs from main onwards
// finds them set.
const APP_LAYER g_GiLayer = GiLayerRecord();
