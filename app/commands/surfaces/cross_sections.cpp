// cross_sections.cpp: section curves across a set of curves.  Each line
// drawn on the construction plane stands for the vertical plane through
// it; the points where that plane meets the curves, in pick order, are
// joined by a line or a cubic.
#include <stdlib.h>
#include <string.h>

#include "af/af.h"
#include "ag/ag_entry.h"
#include "commands/cross_sections.h"
#include "display/ag_object.h"
#include "display/display_list.h"
#include "display/geom_util.h"
#include "display/input.h"
#include "display/vec_math.h"
#include "input_internal.h"
#include "shell/console.h"
#include "shell/list.h"
#include "shell/prompt.h"

// Builds curves that cut across a chosen set of curves. CsecCommand first gathers the curves, then
// loops over drawn lines; MakeCrossSectionCurve turns each line into a cutting plane, takes one
// point per curve through SectionPoint and joins the points. Sections already added stay in the
// model when the loop ends, whether by Enter or by cancelling. The closed setting is shared by
// both line prompts and outlives the command, but has no effect with two curves.
int32_t g_CrossSectionClosed = 1;

// The union of the curves' boxes; invalid when none has one.
static void CurvesBox(AG_OB *const *curves, int32_t count, BoundingBox *box) {
  memset(box, 0, sizeof *box);
  for (int32_t i = 0; i < count; i++) {
    double lo[3], hi[3];
    // A curve whose box can't be had is passed over and does not stop the union; its section point
    // is still looked for later.
    if (ag_box_get(curves[i], lo, hi) < 0) continue;
    for (int k = 0; k < 3; k++) {
      if (!box->valid || lo[k] < box->min[k]) box->min[k] = lo[k];
      if (!box->valid || hi[k] > box->max[k]) box->max[k] = hi[k];
    }
    if (!box->valid) {
      memcpy(box->min, lo, sizeof lo);
      memcpy(box->max, hi, sizeof hi);
      box->valid = 1;
    }
  }
}

// The first point where the curve meets the plane; false when none.
static bool SectionPoint(AG_OB *curve, AG_OB *plane, double p[3]) {
  int n = 0;
  double *pts = NULL;
  AG_OB *crvs = NULL;
  const int rc = ag_isect_obs(curve, plane, &n, &pts, &crvs);
  const bool found = rc == 0 && n > 0 && pts;
  if (found) {
    memcpy(p, pts, 3 * sizeof(double));
    if (n > 1) ConsolePrint("Found more than one point for that cross-section.\n");
  }
  // The point array belongs to the kernel's allocator, so it goes back through ag_mem_free and not
  // free.
  if (pts) ag_mem_free(&pts);
  ag_ob_delete(&crvs);
  return found;
}

AG_OB *MakeCrossSectionCurve(const double S[3], const double E[3], const PlaneFrame *frame, AG_OB *const *curves,
                             int32_t count, int32_t closed) {
  double n[3], d[3];
  FrameNormal(frame, n);
  VecFromTo(S, E, d);
  BoundingBox box;
  CurvesBox(curves, count, &box);
  if (!box.valid) return NULL;
  // The line through S along the frame's normal is cut to the curves' box, and its two ends plus
  // one end moved by d fix the plane. With S (0,0,0), E (10,0,0), normal (0,0,1) and a cut from z
  // -5 to 5, the three points are (0,0,-5), (10,0,-5) and (0,0,5).
  SegmentRecord normal, across;
  memcpy(normal.start, S, sizeof normal.start);
  VecAdd(S, n, normal.end);
  if (!LineSegmentThroughBox(&box, &normal, &across)) return NULL;
  double ad[3];
  VecAdd(across.start, d, ad);
  AG_SURFACE *plane = NULL;
  if (ag_con_plane(across.start, ad, across.end, &plane) != 0 || !plane) return NULL;
  double *points = (double *)malloc((size_t)count * 3 * sizeof(double));
  bool all = points != NULL;
  // Point i belongs to curve i, so pick order becomes the order along the section. The first curve
  // without a point ends the search, since a section must cross them all.
  for (int32_t i = 0; all && i < count; i++) all = SectionPoint(curves[i], plane, points + 3 * i);
  if (!all) {
    if (points) {
      ConsolePrint("Couldn't find a cross-section point.\n");
      // The plane stays for the user to see where the line cut.
      AddAgObject(plane);
      // The model holds the plane now; clearing the pointer keeps the delete below from destroying
      // it.
      plane = NULL;
    }
    ag_ob_delete_as(&plane);
    free(points);
    return NULL;
  }
  ag_ob_delete_as(&plane);
  AG_OB *section = NULL;
  // Two points give a straight line and closed is ignored; ClosedOption hides the option for the
  // same count.
  if (count == 2) {
    section = ag_line_crv(points, points + 3, 3);
  } else {
    AF_NURB c;
    memset(&c, 0, sizeof c);
    if (AF_InterpolatePoints(3, count, points, closed ? 2 : 0, NULL, NULL, 1, &c) == 0)
      section = NurbsToAgCurveAtKnots(&c);
    FreeNurbsCurve(&c);
  }
  free(points);
  return section;
}

// ---- The line preview ----

struct CsecLine {
  // S is fixed by the first pick; E follows the cursor until the second pick settles it.
  double S[3], E[3];
};

static int32_t DrawCsecLine(Viewport *vp, void *data) {
  const CsecLine *l = (const CsecLine *)data;
  if (MouseInterrupt()) return 0;
  double seg[2][3];
  memcpy(seg[0], l->S, sizeof seg[0]);
  memcpy(seg[1], l->E, sizeof seg[1]);
  DrawLine3d(vp, seg, DRAW_WINDOW);
  DrawPointMarker(vp, l->S, DRAW_WINDOW);
  DrawGripPoint(vp, l->E);
  return 1;
}

static int32_t CsecLineDynamicDraw(GETPOINT *gp) {
  CsecLine *l = (CsecLine *)gp->user_data;
  memcpy(l->E, gp->point, sizeof l->E);
  // With the cursor exactly on S there is no line to show, so the preview is erased instead of
  // drawn with no length.
  if (memcmp(l->E, l->S, sizeof l->S) == 0) {
    EraseDynamicDraw();
    return 1;
  }
  DrawInAllViewports(gp->viewport, DrawCsecLine, l);
  return 1;
}

// ---- csec ----

static const char *ClosedOption(int32_t curves) {
  if (curves <= 2) return NULL;
  return g_CrossSectionClosed ? "Closed=y" : "Closed=n";
}

// Returns of CsecCommand go through here so that the list and the highlights never outlast it. The
// list holds pointers, so freeing it leaves the curves alone.
static int32_t EndCsec(List *curves, int32_t result) {
  ListFree(curves);
  UnhighlightAllAgObjects();
  FlushAllViewports();
  return result;
}

int32_t CsecCommand(void) {
  List curves;
  InitList(&curves, (int32_t)sizeof(AG_OB *), 10);
  for (;;) {
    GETOBJ go;
    InitGetObj(&go);
    go.prompt = "Select curves in order";
    go.kinds = 1;
    go.flags = GP_ENTER;
    const int32_t r = GetObj(&go);
    if (r == PICK_ENTER) break;
    if (r != PICK_POINT || !go.picked) return EndCsec(&curves, 0);
    AG_OB *c = (AG_OB *)go.picked;
    if (!ListAppend(&curves, &c)) return EndCsec(&curves, 0);
  }
  if (curves.count < 2) {
    ConsolePrint("Needs to have 2 or more curves.\n");
    return EndCsec(&curves, 0);
  }
  AG_OB *const *list = (AG_OB *const *)curves.data;
  for (;;) {
    GETPOINT gp;
    InitGetPoint(&gp);
    gp.prompt = "Cross-section line start";
    gp.mode = GP_MODE_ON_CPLANE;
    gp.flags = GP_ENTER;
    gp.options = ClosedOption(curves.count);
    int32_t r = GetPoint(&gp);
    if (r == PICK_ENTER) return EndCsec(&curves, 1);
    if (r == PICK_OPTION) {
      g_CrossSectionClosed = !g_CrossSectionClosed;
      continue;
    }
    if (r != PICK_POINT) return EndCsec(&curves, 0);
    CsecLine line;
    memcpy(line.S, gp.point, sizeof line.S);
    PlaneFrame frame;
    PickedFrame(&gp, &frame);
    for (;;) {
      GETPOINT ge;
      InitGetPoint(&ge);
      ge.prompt = "Cross-section line end";
      ge.mode = GP_MODE_PLANE;
      // The end is picked in the plane of the start pick, even if the cursor moves to another
      // viewport, because the section is built from that one frame.
      ge.plane = frame;
      ge.has_base = 1;
      memcpy(ge.base, line.S, sizeof ge.base);
      ge.flags = GP_ENTER;
      ge.options = ClosedOption(curves.count);
      ge.draw_hook = CsecLineDynamicDraw;
      ge.user_data = &line;
      r = GetPoint(&ge);
      // Toggling asks for the end again with the same S; the prompt record is rebuilt, so the
      // option text shows the new state.
      if (r == PICK_OPTION) {
        g_CrossSectionClosed = !g_CrossSectionClosed;
        continue;
      }
      if (r == PICK_ENTER) return EndCsec(&curves, 1);
      if (r != PICK_POINT) return EndCsec(&curves, 0);
      memcpy(line.E, ge.point, sizeof line.E);
      break;
    }
    // A line that gives no section is not an error here: the loop goes on and another line can be
    // drawn.
    AG_OB *section = MakeCrossSectionCurve(line.S, line.E, &frame, list, curves.count, g_CrossSectionClosed);
    if (section) AddAgObject(section);
    FlushAllViewports();
  }
}
