// osnap.cpp: object snap codes and names, the persistent snap, the list of
// points picked in the running command, the screen test that picks the
// nearest point, the point snap, and the snap commands.
#include "display/ag_object.h"
#include <math.h>
#include <string.h>

#include "display/geom_util.h"
#include "display/input.h"
#include "display/objects.h"
#include "display/view.h"
#include "document/layer.h"
#include "shell/console.h"
#include "shell/prompt.h"
#include "shell/token.h"

// Used by a point pick whose record has no snap of its own; 0 means no snap.
int32_t g_PersistentOsnap = 0;
// When set, a snapped point in the free construction plane mode is projected onto the viewport's
// plane, and the record's object is cleared.
int32_t g_ProjectOsnap = 0;
// Packed triples of doubles: GetPoint appends each point it picks, and SnapToPoint reads the data
// as an array of double[3].
List g_OsnapPoints;

static const int32_t OSNAP_POINTS_GROWTH = 40;
// The Osnap command's answer holds up to this many bytes.
static const size_t OSNAP_NAME_SIZE = 500;

struct OsnapName {
  const char *name;
  int32_t code;
};

// Searched in this order; the first equal name (any case) wins.
static const OsnapName OsnapNameTable[] = {
    {"nosnap", 0},     {"near", 6},          {"end", 1},         {"e", 1},
    {"center", 7},     {"cen", 7},           {"knot", 3},        {"mid", 2},
    {"midpoint", 2},   {"midpt", 2},         {"tan", 8},         {"tangent", 8},
    {"tangentto", 8},  {"point", 4},         {"pt", 4},          {"int", 5},
    {"inter", 5},      {"intersection", 5},  {"perp", 9},        {"perpto", 9},
    {"perpendicular", 9}, {"onsrf", 10},     {"onface", 10},     {"onsurface", 10},
    {"along", 11},     {"alongtan", 12},     {"alongtangent", 12}, {"tanfrom", 12},
    {"tangentfrom", 12}, {"alongperp", 13},  {"alongperpendicular", 13}, {"perpfrom", 13},
    {"perpendicularfrom", 13},
};

// Indexed by snap code, so the order must follow the codes: 0 is nosnap, 6 is near, 13 is
// perpendicularfrom.
static const char *const OsnapCanonicalNames[] = {
    "nosnap", "end",       "midpoint",        "knot",      "point",
    "intersection", "near", "center",         "tangentto", "perpendicularto",
    "onsurface", "along",  "tangentfrom",     "perpendicularfrom",
};

void InitOsnapPoints(void) { InitList(&g_OsnapPoints, (int32_t)(3 * sizeof(double)), OSNAP_POINTS_GROWTH); }
void FreeOsnapPoints(void) { ListFree(&g_OsnapPoints); }
void AddOsnapPoint(const double p[3]) { ListAppend(&g_OsnapPoints, p); }
// Resets the count alone; the list's storage stays for the next command.
void ClearOsnapPoints(void) { g_OsnapPoints.count = 0; }

// Returns whether the name was found, because code 0 (nosnap) is itself a valid answer. On failure
// *code is left untouched.
int32_t LookupOsnapName(const char *text, int32_t *code) {
  if (!text) return 0;
  for (const OsnapName &e : OsnapNameTable) {
    if (CompareNoCase(text, e.name) == 0) {
      *code = e.code;
      return 1;
    }
  }
  return 0;
}

const char *OsnapDisplayName(int32_t code) {
  if (code < 0 || code > OSNAP_ALONG_PERPENDICULAR) return OsnapCanonicalNames[0];
  return OsnapCanonicalNames[code];
}

// These codes set up a constraint inside the running point pick, so they cannot be held as a
// persistent snap.
int32_t IsOneShotOsnap(int32_t code) { return code >= OSNAP_ONSURFACE && code <= OSNAP_ALONG_PERPENDICULAR; }
int32_t GetPersistentOsnap(void) { return g_PersistentOsnap; }

// Returns the previous code so that a caller can put it back. A one-shot code is stored as 0, not
// refused.
int32_t SetPersistentOsnap(int32_t code) {
  const int32_t old = g_PersistentOsnap;
  g_PersistentOsnap = IsOneShotOsnap(code) ? 0 : code;
  return old;
}

// Returns the index of the nearest point within distance, or -1. *dist is written on a hit alone.
// q must have the same y direction as the output of WorldToScreen.
int32_t PickClosestPoint(const double q[2], double distance, const Viewport *vp,
                         const double (*pts)[3], int32_t count, double *dist) {
  const Box2d clip = {vp->clipRect[0], vp->clipRect[1], vp->clipRect[2], vp->clipRect[3]};
  int32_t best = -1;
  double bestD = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    double s[2];
    if (!WorldToScreen(pts[i], s, vp)) continue;
    const Box2d box = {s[0] - OSNAP_POINT_MARGIN, s[1] - OSNAP_POINT_MARGIN,
                       s[0] + OSNAP_POINT_MARGIN, s[1] + OSNAP_POINT_MARGIN};
    // The margin box around the point, not just the point, is tested against the clip rectangle.
    if (!Box2dContains(&box, &clip)) continue;
    const double d = PointDistance2d(s, q);
    if (d > distance) continue;
    // The strict comparison lets the earlier point win a tie: with distances 7, 4, 4 and a limit
    // of 10 the result is index 1.
    if (best < 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  if (best >= 0 && dist) *dist = bestD;
  return best;
}

int32_t PickClosestPointInWindow(const double q[2], double distance, const Viewport *vp,
                                 const double (*pts)[3], int32_t count, double *dist) {
  // The sign is global state, so it must be reset after the search or it would stay changed for
  // later code.
  g_ScreenYSign = -1.0;
  const int32_t i = PickClosestPoint(q, distance, vp, pts, count, dist);
  ResetScreenYSign();
  return i;
}

// Expects q already flipped, as ComputeOsnap and ApplyGetPointOsnap pass it. out is written only
// when a candidate is taken, so it keeps its old value when nothing is near.
int32_t SnapToPoint(const double q[2], double distance, double out[3], Viewport *vp) {
  // The points picked in the command, then point objects and the shown
  // points of kernel objects and meshes.
  const double(*pts)[3] = (const double(*)[3])g_OsnapPoints.data;
  double best = 0.0;
  int32_t found = 0;
  const int32_t i = PickClosestPoint(q, distance, vp, pts, g_OsnapPoints.count, &best);
  if (i >= 0) {
    memcpy(out, pts[i], 3 * sizeof(double));
    found = 1;
  }
  // Tests one point as a list of one. While nothing is found best has no meaning, hence the check
  // of found first; on a tie the earlier candidate stays, so picked points win over objects.
  auto consider = [&](const double *p) {
    double d;
    if (PickClosestPoint(q, distance, vp, (const double(*)[3])p, 1, &d) < 0) return;
    if (found && d >= best) return;
    memcpy(out, p, 3 * sizeof(double));
    best = d;
    found = 1;
  };
  for (ObjectHeader *h = FirstHeader; h; h = h->next) {
    if (!ObjectLayerIsVisible(h) || ObjectLayerIsFrozen(h)) continue;
    if (const PointObject *o = PointOf(h)) {
      consider(o->point);
      continue;
    }
    if (const MeshObject *m = MeshOf(h)) {
      // With pointsOn clear the loop never starts. The index is widened to 64 bits before it is
      // scaled into the coordinate array.
      for (int32_t k = 0; m->pointsOn && k < m->pointCount; k++)
        if (!m->pointHidden[k]) consider(m->points + 3 * (int64_t)k);
      continue;
    }
    HangerRecord *top = AgTopRecord(h);
    if (!top || !top->pointCount) continue;
    // Face records keep their points as packed triples, while the others keep one pointer per
    // point.
    const int32_t isFace = ag_type(top->object) == AG_ID_FACE;
    for (int32_t k = 0; k < top->pointCount; k++)
      consider(isFace ? top->surfacePoints + 3 * k : top->pointPointers[k]);
  }
  return found;
}

// Works on a copy of q, so the caller's point is not flipped. Tangent and perpendicular need a
// base point, which this function does not take, so they return 0.
int32_t ComputeOsnap(Viewport *vp, const double q[2], double distance, int32_t code,
                     double out[3]) {
  double p[2] = {q[0], q[1]};
  FlipScreenPointY(vp, p);
  switch (code) {
    case OSNAP_END: return SnapToEnd(p, distance, out, vp, NULL);
    case OSNAP_MID: return SnapToMid(p, distance, out, vp, NULL);
    case OSNAP_KNOT: return SnapToKnot(p, distance, out, vp, NULL);
    case OSNAP_POINT: return SnapToPoint(p, distance, out, vp);
    case OSNAP_INTERSECTION: return SnapToIntersection(p, distance, out, vp, NULL);
    case OSNAP_NEAR: return SnapToNear(p, distance, out, vp, NULL);
    case OSNAP_CENTER: return SnapToCenter(p, distance, out, vp);
    default: return 0;
  }
}

int32_t OsnapCommand(void) {
  char text[OSNAP_NAME_SIZE];
  strncpy(text, OsnapDisplayName(g_PersistentOsnap), sizeof text - 1);
  // strncpy leaves no terminator when the source fills the buffer.
  text[sizeof text - 1] = 0;
  if (GetString("Enter persistent osnap name", 1, text, sizeof text) != 0) return 0;
  // The name table has no entry for "none", so it is handled before the lookup.
  if (CompareNoCase(text, "none") == 0) {
    g_PersistentOsnap = 0;
    return 1;
  }
  int32_t code;
  // code is read only after a successful lookup. One-shot codes are refused with a message here,
  // where SetPersistentOsnap would turn them into 0.
  if (!LookupOsnapName(text, &code) || code >= OSNAP_ONSURFACE) {
    ConsolePrint("Not a valid persistent osnap name.\n");
    return 0;
  }
  g_PersistentOsnap = code;
  return 1;
}

int32_t NosnapCommand(void) {
  g_PersistentOsnap = 0;
  return 1;
}

int32_t ProjectOsnapCommand(void) {
  g_ProjectOsnap = !g_ProjectOsnap;
  ConsolePrint("Osnap Projection is now %s\n", g_ProjectOsnap ? "On" : "Off");
  return 1;
}
