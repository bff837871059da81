// The registered command set as zt_main registers it: every name of the
// set with its transparency, the names still waiting for their handlers,
// aliases, case-blind lookup, and the shell's Help, Debug, dbreak and
// commands run through the registry and through a waiting prompt.
#include <string.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "display/view_commands.h"
#include "shell/app.h"
#include "shell/command.h"
#include "shell/help.h"
#include "shell/settings.h"
#include "viewport_fixture.h"

namespace {

// The command set: one table per registrar, names with a star are transparent.
static const char *const k_MeshClassNames[] = {
    "MeshSphere", "MeshCone", "MeshCylinder", "MeshPlane", "MeshBox", "BreakAngle",
};
// No name here carries a star, as these names must all be registered with transparent 0.
static const char *const k_AgClassNames[] = {
    "agdebug", "srf1crv", "cp", "setcheck", "oldmeshoptions", "ShowCV", "HideCV", "ShowGrev",
};
// Each of these names has a twin with "am" in front. Some also occur in k_OwnNames, either exactly
// (ebroken) or in another case (helix and Helix), so the order in which the tables are consulted
// matters. The size is checked below, so adding or removing a name means changing that number too.
static const char *const k_GiNames[] = {
    "bu", "bi", "bd", "bt", "help", "writehelp", "vrbmode", "vrbdebug", "fltf", "flte", "vrbe",
    "vrbf", "vrbfs", "blndf", "cap", "scap", "mesh", "unmesh", "writestl", "split", "trim",
    "untrim", "fair", "unkink", "elmo", "helix", "torhelix", "bcset", "bcg2", "blndcg2", "blndc",
    "tan", "perp", "ellipse", "conic", "beaut", "improve", "smooth", "ctan", "clspt", "align",
    "flatten", "cxtnd", "xtndb", "cof", "updeg", "flowline", "bez", "cbf", "c2view", "cxfillet",
    "cofoff", "explode", "print", "check", "testfilter", "ejoin", "emerge", "esplit", "enaked",
    "eshow", "ebroken", "showpoints", "autotrim", "expoints", "exnormals", "patch", "corner",
    "srfcloud", "join", "flip", "pull", "int", "sxtrd", "scale", "volume", "polyvolume", "area",
    "length", "readiges", "ffc", "xtrdc", "rev", "ssx", "ffx", "offset", "ffp", "fcone",
    "srfmerge", "xtndf", "sweep1", "sweep2", "testcp", "testaddkn", "xtra", "dup", "writeslc",
    "contour", "sect", "refl", "horizon", "cob", "measure", "divide", "proj", "fltc", "rule",
    "loft", "cloft", "cintrp", "flatsrf", "writeOBJFile", "coff", "cxtr", "rb", "ffblend", "ffb",
    "ss",
};
// RegisterCommands' own names, by the subsystem that holds the handler.
static const char *const k_OwnNames[] = {
    // Subsystem 11
    "Enter*", "ReadCommandFile*", "CommandPaste*", "CommandHistory*", "Shortcuts*", "Menu",
    "Help*", "agtest", "Exit", "WriteBadObjects", "SelectBadObjects", "DebugDatabase", "Debug*",
    "testcolor", "commands", "dumpclasses", "toolbox", "OpenWS", "SaveWS", "SaveWSAs", "dbreak*",
    // Subsystem 12
    "HidePoints", "RestorePoints", "ShowPoints", "UnhidePoints", "ProjCP", "CreatePCurves",
    "FreezeAll", "ThawAll", "HideAll", "ShowAll", "Hide", "Show", "Freeze", "Thaw", "SetHotspot",
    "ChangeLayer", "SelectLayer", "SelMesh", "SelPoint", "SelCurve", "SelSurface", "SelSolid",
    "SelLight", "PrintUndo", "Undo", "U", "Redo", "ClearUndo", "NumUndo", "SetLayer", "SortLayers",
    "Layer", "Point", "New", "Save", "SaveAs", "Open", "Delete", "DeleteAll", "Merge", "Import",
    "Export", "All", "None", "Invert", "w", "c", "lasso", "SelectConnected", "Spotlight",
    "oldmesh", "PointsOn", "PointsOff", "POn", "POff",
    // Subsystem 13
    "NextViewport", "PrevViewport", "ZoomIn", "ZoomOut", "Mscribe*", "MscribeOff*",
    "PauseMscribe*", "MscribeSketch", "MscribeClick*", "ShowGrid", "TestRegenSpeed",
    "TestBlitSpeed", "Display", "zbuffer", "SwapView", "NewViewport", "3View", "4View", "ViewInfo",
    "3Cplane", "VCplane", "NamedViews", "NamedView", "NamedCplanes", "NamedCplane",
    "TestMaxSpeed*", "zm*", "rm*", "pan*", "z*", "ze*", "zea*", "zs*", "zsa*", "ZoomX*",
    "PlaceTarget", "PlaceCameraTarget", "PanLeft", "PanRight", "PanUp", "PanDown", "RotateLeft",
    "RotateRight", "RotateUp", "RotateDown", "Top*", "Bottom*", "Left*", "Right*", "Front*",
    "Back*", "TogglePerspective*", "ViewCplaneTop*", "Plan*", "ViewCplaneBottom*",
    "ViewCplaneLeft*", "ViewCplaneRight*", "ViewCplaneFront*", "ViewCplaneBack*", "CplaneTop",
    "CplaneFront", "CplaneRight", "CplaneObject", "CplaneView", "RotateCplaneX", "RotateCplaneY",
    "RotateCplaneZ", "RotateCplaneNegX", "RotateCplaneNegY", "RotateCplaneNegZ", "CplaneX",
    "CplaneZ", "CplaneOrigin", "GridSize", "GridThick", "GridSections", "GridSnap*", "Ortho*",
    "s*", "Snap*", "o*", "SnapSize*", "Osnap*", "Nosnap", "ProjectOsnap*", "OrthoAngle*",
    // Subsystem 15
    "DynamicShading", "CPTog", "CPDash", "SetBumpFactor", "PictureFrame", "RenderEdges",
    "RenderCurves", "RenderAGEdges", "TraceBitmap", "MoveTrace", "ScaleTrace", "EndTrace",
    "AdjustTrace", "HideTrace", "ShowTrace", "QRender1", "QRender", "QRenderAll", "Render",
    "RenderOptions", "Texture",
    // Subsystem 16
    "SelU", "SelV", "SrfCV", "PrepCurves", "TriangulatePolyline", "DupEdge", "Divide", "Attach",
    "AttachEnd", "ShowDer", "TestCircle", "EndBulge", "CurvaSrf", "ZBufferSketch", "ZBufferPoints",
    "ZBufferSrf", "pcrvlen", "Dir", "PerpLine", "Vline", "Normal", "LineTT", "LinePP", "TanLine",
    "Bisector", "CLine", "CArc", "CArcPt", "AnnotateDot", "AnnotateArrow", "AnnotateArrowhead",
    "Angle", "Distance", "Radius", "CurveSeam", "RemoveKnot", "RemoveKnots", "InsertKnot",
    "InsertKink", "InsertKnotSrf", "Partials", "TestFrame", "CurveBlend", "CurveBlendPerp",
    "Curvature", "QCurvature", "TestZClip*", "Test", "TestRefit", "FixCurveEnd", "MeshDensity",
    "CircleTTR", "ArcTTR", "IntersectCrv", "Offset", "Helix", "Spiral", "Conic", "PConic",
    "InterpCrv", "InterpCrvSrf", "CurveSketch", "CurveSketchSrf", "Plane", "VPlane", "3plane",
    "cylinder", "cone", "tcone", "box", "3box", "Sphere", "Arc", "Line", "Ellipse", "EllipseEnds",
    "Ellipsoid", "Polygon", "PolygonEdge", "Rectangle", "VRectangle", "3Rectangle", "2Sphere",
    "3Sphere", "Tube", "Torus", "PolarSphere", "3Arc", "3Circle", "2Circle", "DirArc", "CircleTTT",
    "Text", "Curve", "OldCurveEdit", "HBar", "Circle", "Polyline", "Pline", "Lines",
    // Subsystem 17
    "ExplodeMesh", "ebroken", "enaked", "enakedpt", "ebrokenpt", "Unhighlight", "ApplyMesh", "Rev",
    "MakeCurvePeriodic", "MakeSurfacePeriodic", "csec", "UpDegSrf", "SrfMerge", "MeshToNurb",
    "TransposeSrf", "LooseLoft", "SrfSmooth", "Flow", "SrfBlend", "ClosePoint", "Pipe",
    "ExtendSrfPt", "ExtendSrf", "ClearMesh", "Mesh", "Chamfer", "Fillet", "FltE", "Trim", "Split",
    "Extend", "OldSweep", "Array", "ArrayPolar", "ArrayCurve", "ArraySurface", "Align", "Twist",
    "Mirror", "Rotate3D", "Sculpt", "ExtrudeCrvToPt", "SrfSum", "SrfPoints", "EdgeSrf", "Flowline",
    "SrfCVCrv", "Copy", "Move", "M", "Rotate", "Scale", "Bend", "Taper", "Shear", "Stretch",
    "Extrude",
    // Subsystem 19
    "QWMF", "WMF", "SetWMFRes", "SetWMFFont", "Print", "PrintSetup",
};

// Names of the set whose handlers have not landed yet; each issue that
// builds a handler registers its name and takes it off this list.
static const char *const k_Waiting[] = {
    // RegisterCommands' own names.
    "InterpCrvSrf",
    "QWMF", "WMF", "SetWMFRes", "SetWMFFont", "Print", "PrintSetup",
    // The geometry-interface set, under "am" (the bare names follow them).
    "amwriteOBJFile",
};

// Names sharing one handler.
static const char *const k_Aliases[][3] = {
    {"M", "Move", nullptr},           {"POn", "PointsOn", nullptr},
    {"POff", "PointsOff", nullptr},   {"RestorePoints", "ShowPoints", "UnhidePoints"},
    {"Plan", "ViewCplaneTop", nullptr}, {"Snap", "s", nullptr},
    {"Pline", "Polyline", nullptr},   {"NamedView", "NamedViews", nullptr},
    {"NamedCplane", "NamedCplanes", nullptr}, {"U", "Undo", nullptr},
    {"Import", "Merge", nullptr},     {"RemoveKnot", "RemoveKnots", nullptr},
};

// Gives the name as the registry stores it: "Enter*" becomes "Enter", and a name without a star
// comes back unchanged.
static std::string Bare(const char *n) {
  std::string s(n);
  if (!s.empty() && s.back() == '*') s.pop_back();
  return s;
}
// Reads the last character, so the name must not be empty.
static bool Starred(const char *n) { return n[strlen(n) - 1] == '*'; }
// Takes the table by reference so that its length is deduced; a plain pointer would not compile.
// The comparison respects case, unlike FindCommand, which is what keeps "Helix" and "helix" apart
// when a record's name is traced to its table.
template <size_t N>
static bool Holds(const char *const (&list)[N], const std::string &name) {
  for (const char *n : list)
    if (Bare(n) == name) return true;
  return false;
}

class CommandSetTest : public ViewportTest {
 protected:
  // Joins the help file and the keyword of the last request with a bar, so one comparison covers
  // both; a request without a keyword ends in the bar. The help command code comes back through
  // the pointer.
  static std::string HelpRequest(UINT *command) {
    char file[1024], key[256];
    PlatformLastHelpRequest(file, sizeof file, command, key, sizeof key);
    return std::string(file) + "|" + key;
  }
};

TEST_F(CommandSetTest, EveryRegisteredNameBelongsToTheSetWithItsTransparency) {
  int32_t records = 0;
  for (const CommandRecord *r = g_CommandList; r; r = r->next, ++records) {
    const std::string name = r->name;
    // The own names are tried first, so a name that stands in two tables, such as enaked, is
    // judged by its star in k_OwnNames.
    if (Holds(k_OwnNames, name)) {
      // Holds ignores the star, so the table is walked again to find the entry as written and read
      // its transparency.
      for (const char *n : k_OwnNames) {
        if (Bare(n) == name) {
          EXPECT_EQ(r->transparent, Starred(n) ? 1 : 0) << name;
        }
      }
    } else {
      // A twin is recognised by cutting its first two letters: "amcap" is accepted because "cap"
      // is in k_GiNames. The prefix test comes first, so substr is reached only for names at least
      // two characters long.
      const bool classOrGi = Holds(k_MeshClassNames, name) || Holds(k_AgClassNames, name) ||
                             Holds(k_GiNames, name) ||
                             (name.compare(0, 2, "am") == 0 && Holds(k_GiNames, name.substr(2)));
      EXPECT_TRUE(classOrGi) << name << " is not a name of the command set";
      EXPECT_EQ(r->transparent, 0) << name;
    }
  }
  // With an empty registry the loop would check nothing and the test would pass, so at least one
  // record is required.
  EXPECT_GT(records, 0);
}

TEST_F(CommandSetTest, EveryNameOfTheSetIsRegisteredOrWaitsForItsHandler) {
  std::set<std::string> own;
  // The set holds names without their stars, so "Snap" and "Snap*" would count as the same name
  // twice.
  for (const char *n : k_OwnNames) EXPECT_TRUE(own.insert(Bare(n)).second) << n << " twice";
  // The sizes are fixed numbers, so a name dropped from a table by accident fails here even though
  // no lookup would miss it.
  EXPECT_EQ(own.size(), 346u);
  EXPECT_EQ(sizeof k_GiNames / sizeof k_GiNames[0], 118u);
  // Looks a name up and compares the result with k_Waiting in both directions: a listed name must
  // not have its own handler yet, and an unlisted one must be found.
  auto check = [](const std::string &name) {
    const CommandRecord *r = FindCommand(name.c_str());
    if (Holds(k_Waiting, name)) {
      // A waiting name may find the geometry-interface command it will
      // hide (lookup ignores case): that one answers to its "am" twin too.
      const CommandRecord *am = FindCommand(("am" + name).c_str());
      // Take "Print": if lookup returns the record "print", that name is in k_GiNames, and
      // "amPrint" finds its twin, so the two handlers must agree. A waiting name without such a
      // pair, as "WMF" would be, must not be found at all.
      if (r && am && Holds(k_GiNames, r->name)) {
        EXPECT_EQ(r->handler, am->handler) << name;
      } else {
        EXPECT_EQ(r, nullptr) << name << " is registered: take it off k_Waiting";
      }
    } else {
      EXPECT_NE(r, nullptr) << name << " is neither registered nor waiting";
    }
  };
  // Stars are stripped first because they belong to the tables and not to the registered names.
  for (const char *n : k_OwnNames) check(Bare(n));
  for (const char *n : k_MeshClassNames) check(n);
  for (const char *n : k_AgClassNames) check(n);
  // The geometry-interface set: each name and its "am" twin together.
  for (const char *n : k_GiNames) {
    // Only the twin is looked up. The bare name could resolve to an own command that differs only
    // in case, which would say nothing about this set.
    const std::string am = std::string("am") + n;
    // Compares two truth values, so the twin must be missing exactly when it is listed as waiting:
    // "amwriteOBJFile" has to be absent and "ambu" present.
    EXPECT_EQ(FindCommand(am.c_str()) == nullptr, Holds(k_Waiting, am)) << am;
  }
  // A misspelt entry in k_Waiting would excuse no real name and could linger unnoticed, so each
  // entry must belong to one of the tables. The two letters are cut to match an "am" name with its
  // bare form.
  for (const char *n : k_Waiting)
    EXPECT_TRUE(Holds(k_OwnNames, n) || Holds(k_MeshClassNames, n) || Holds(k_AgClassNames, n) ||
                Holds(k_GiNames, std::string(n).substr(2)))
        << n << " is not a name of the set";
}

TEST_F(CommandSetTest, AliasesShareOneHandlerAndLookupIgnoresCase) {
  for (const auto &a : k_Aliases) {
    const CommandRecord *first = FindCommand(a[0]);
    // Rows hold two or three names. A null third entry ends the loop, and the bound of 3 ends it
    // for the full row that starts with RestorePoints.
    for (int i = 1; i < 3 && a[i]; ++i) {
      const CommandRecord *r = FindCommand(a[i]);
      if (!first || !r) continue;  // waiting
      EXPECT_EQ(r->handler, first->handler) << a[0] << " and " << a[i];
      // An alias is a record of its own that shares the handler. Getting the same record twice
      // would mean that both names had led to one registration.
      EXPECT_NE(r, first);
    }
  }
  // "help" is also an entry of k_GiNames, so this shows that even its exact lower-case spelling
  // reaches the shell's handler.
  for (const char *n : {"HELP", "Help", "help"}) {
    const CommandRecord *r = FindCommand(n);
    ASSERT_NE(r, nullptr) << n;
    EXPECT_EQ(r->handler, HelpCommand) << n;
  }
}

TEST_F(CommandSetTest, HelpAtTheCommandPromptOpensTheFinderAndInAPromptTheCommandsKeyword) {
  UINT command = 0;
  // No other command is waiting here, so the request carries no keyword and asks for the finder.
  RunCommand(FindCommand("HELP"));
  EXPECT_EQ(HelpRequest(&command), std::string(g_ProgramDirectory) + "zentohlp.hlp|");
  EXPECT_EQ(command, (UINT)HELP_FINDER);
  EXPECT_EQ(HELP_FINDER, 11);
  // Typed at PlaceTarget's point prompt, Help runs inside that command and
  // the pick goes on.
  ASSERT_EQ(PlatformSetScript("type help\nenter\ntype 1,2,0\nenter\n"), 0);
  // The script has to be set beforehand, because the prompt consumes it while RunCommand is still
  // running.
  RunCommand(FindCommand("PlaceTarget"));
  // The keyword is the name of the interrupted command followed by " command", not the name of
  // Help itself.
  EXPECT_EQ(HelpRequest(&command), std::string(g_ProgramDirectory) + "zentohlp.hlp|PlaceTarget command");
  EXPECT_EQ(command, (UINT)HELP_KEY);
  // The y of the typed point 1,2,0 arrived, so the prompt survived the help request.
  EXPECT_DOUBLE_EQ(g_ActiveViewport->target[1], 2.0);
}

TEST_F(CommandSetTest, APointPromptRunsTransparentNamesAndKeepsWaiting) {
  // Gives ze something with an extent to zoom to.
  AddSegments({-20, -20, 0, 20, 20, 0});
  Viewport *vp = g_ActiveViewport;
  ASSERT_NE(vp, nullptr);
  // Kept from before the run, because a zoom may show in either value; the check below accepts a
  // change in one or the other.
  const double distance = vp->distance, lens = vp->lens;
  int32_t viewports = 0;
  for (Viewport *v = FirstViewport; v; v = v->next) ++viewports;
  // ze zooms to the segment; NewViewport (not transparent) and Delete are
  // commands or words the prompt takes as nothing; the point then ends it.
  ASSERT_EQ(PlatformSetScript("type ze\nenter\ntype NewViewport\nenter\ntype Delete\nenter\n"
                              "type 3,4,0\nenter\n"),
            0);
  RunCommand(FindCommand("PlaceTarget"));
  EXPECT_TRUE(vp->lens != lens || vp->distance != distance) << "ze did not zoom";
  EXPECT_DOUBLE_EQ(vp->target[0], 3.0) << "the prompt did not go on to take the point";
  int32_t after = 0;
  for (Viewport *v = FirstViewport; v; v = v->next) ++after;
  // An equal count shows that NewViewport, typed at the prompt, was not carried out.
  EXPECT_EQ(after, viewports);
  // ze ran inside PlaceTarget, yet the outer command is the one remembered as last.
  EXPECT_EQ(g_LastCommand, FindCommand("PlaceTarget"));
}

TEST_F(CommandSetTest, DebugFlipsTheSwitchAndDbreakGoesOnWithoutADebugger) {
  // The switch must start at 0, since the expected messages are 1 and then 0, and the two flips
  // bring it back to where it began.
  ASSERT_EQ(g_DebugSwitch, 0);
  RunCommand(FindCommand("debug"));
  RunCommand(FindCommand("Debug"));
  // A message follows the prompt it interrupts on its line.
  const std::vector<std::string> lines = Lines();
  // Tests for a suffix. The length comparison must come first, as the unsigned subtraction would
  // wrap on a line shorter than the text.
  auto ends = [](const std::string &l, const std::string &t) {
    return l.size() >= t.size() && l.compare(l.size() - t.size(), t.size(), t) == 0;
  };
  int32_t on = -1, off = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (ends(lines[i], "Debug state = 1")) on = (int32_t)i;
    if (ends(lines[i], "Debug state = 0")) off = (int32_t)i;
  }
  EXPECT_GE(on, 0);
  // Together with the check that on is not negative, this proves that both messages were printed,
  // and in the right order.
  EXPECT_GT(off, on);
  EXPECT_EQ(g_DebugSwitch, 0);
  ASSERT_FALSE(IsDebuggerPresent());
  EXPECT_EQ(RunTransparentCommand("dbreak"), 1);
}

TEST_F(CommandSetTest, CommandsListsNewestFirstOnScreenOrOnTheClipboard) {
  std::vector<std::string> names;
  // Walks the list from its head, so the vector's order is the one the command must print, and its
  // last element is the oldest name.
  for (const CommandRecord *r = g_CommandList; r; r = r->next) names.push_back(r->name);
  ASSERT_EQ(PlatformSetScript("answer no\n"), 0);
  RunCommand(FindCommand("commands"));
  const std::vector<std::string> lines = Lines();
  // The console keeps its last lines only: the list ends with the oldest
  // name and an empty line, and as many names as still show come before
  // it in order, after "Command: " when the whole list fits.
  size_t last = lines.size();
  while (last > 0 && lines[last - 1] != names.back()) --last;
  // The backward search leaves last just past the oldest name: the name is at last - 1 and the
  // empty line at last. Zero means that the name was not found.
  ASSERT_GT(last, 0u);
  ASSERT_LT(last, lines.size());
  EXPECT_EQ(lines[last], "");
  const size_t shown = std::min(names.size(), last);
  for (size_t j = 0; j < shown; ++j) EXPECT_EQ(lines[last - 1 - j], names[names.size() - 1 - j]) << j;
  // The line before the first name can be examined only if the whole list is still there and
  // something precedes it.
  if (shown == names.size() && last > names.size()) {
    EXPECT_EQ(lines[last - names.size() - 1], "Command: ");  // the first line feed ends the prompt's line
  }
  // Yes (or anything but No) puts the same names on the clipboard.
  ASSERT_EQ(PlatformSetScript("answer yes\n"), 0);
  RunCommand(FindCommand("commands"));
  std::string expected;
  // Each name ends in a line feed, the last one included.
  for (const std::string &n : names) expected += n + "\n";
  ASSERT_TRUE(OpenClipboard(NULL));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  // The text is copied into a string while the memory is locked. The clipboard owns the handle, so
  // it is unlocked afterwards but not freed.
  EXPECT_EQ(std::string((const char *)GlobalLock(h)), expected);
  GlobalUnlock(h);
  CloseClipboard();
}

TEST_F(CommandSetTest, DumpclassesListsTheClassesInIdOrderAndViewInfoTheActiveViewport) {
  RunCommand(FindCommand("dumpclasses"));
  const std::vector<std::string> lines = Lines();
  const std::string count = std::to_string(g_ObjectClassCount) + " classes";
  size_t at = 0;
  while (at < lines.size() && lines[at] != count) ++at;
  // Makes sure that the heading was found and that the highest index read below exists.
  ASSERT_LT(at + (size_t)g_ObjectClassCount + 1, lines.size());
  // Ids count from 0, so class i is on line at + 1 + i. With 3 classes these are at + 1 to at + 3,
  // and the empty line is at + 4.
  EXPECT_EQ(lines[at + 1 + SegmentClassId], "  Class " + std::to_string(SegmentClassId) + ": TestSegments");
  EXPECT_EQ(lines[at + 1 + g_ObjectClassCount], "");
  // ViewInfo: eight lines of the active viewport, the last without a line
  // feed; nothing without an active viewport, and still 1.
  Viewport *vp = g_ActiveViewport;
  ASSERT_NE(vp, nullptr);
  RunCommand(FindCommand("ViewInfo"));
  const std::vector<std::string> info = Lines();
  size_t v = 0;
  while (v < info.size() && info[v].find("Viewport * = ") == std::string::npos) ++v;
  // The same as v + 9 being a valid index, which is the furthest line read below. It also fails
  // when the heading was not found, since v then equals the size.
  ASSERT_LT(v + 10, info.size() + 1);
  EXPECT_EQ(info[v + 1], "Window param of frame:");
  EXPECT_EQ(info[v + 3], vp->projection == VIEW_PARALLEL ? "Projection method = PARALLEL"
                                                          : "Projection method = PERSPECTIVE");
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the number after it open.
  EXPECT_EQ(info[v + 6].rfind("Camera -> Target distance = ", 0), 0u);
  EXPECT_EQ(info[v + 9].rfind("Width = " + std::to_string(vp->width) + " Height = ", 0), 0u);
  EXPECT_NE(info[v + 9].find(" viewptr->disabled = 0"), std::string::npos);
  // A closing line feed would leave an empty entry after this line, as it does after the class
  // list above.
  EXPECT_EQ(v + 9, info.size() - 1) << "the last line has no line feed";
  g_ActiveViewport = NULL;
  const size_t before = Lines().size();
  // The handler is called directly so that its return value can be checked.
  EXPECT_EQ(FindCommand("ViewInfo")->handler(), 1);
  EXPECT_EQ(Lines().size(), before);
  // Puts back the viewport that was cleared by hand, so the fixture does not finish with none
  // active.
  SetActiveViewport(vp);
}

}  // namespace
