// gi_fillet_cmds.cpp: the rolling-ball fillet commands: fltf (the first
// picked face filleted with each further one, optionally trimming and
// extending) and flte (creased mated edges, picked or all those of a
// shell), the radius prompt with its option words both share, and the
// crease test of an edge.  A failed fillet is followed by the stage and
// entity the kernel's fillet report names.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "ag/ag_fil_ff.h"
#include "ag/ag_fil_solid.h"
#include "ag/ag_invert.h"
#include "ag/ag_ops.h"
#include "ag/ag_run.h"
#include "ag/ag_topo.h"
#include "ag/ag_topo_ops.h"
#include "display/ag_object.h"
#include "display/input.h"
#include "gi/gi_frame.h"
#include "gi/gi_services.h"
#include "gi/gi_vrb.h"
#include "gi_vrb_internal.h"

// Turns picked faces or edges into fillet surfaces by handing them to the kernel one pair or one
// edge at a time. Both commands pick first, then ask for radius and tolerances through
// GI_FilletOptions, then loop over the picks and add each fillet to the model. The accepted radius
// is kept here and starts the next prompt of either command. In fltf the first face is carried
// through the whole loop and, when trimming, replaces the picked one only after the last fillet. A
// fillet that fails is reported and the loop goes on.
static double s_FilletRadius = 0.0;

double GI_FilletRadiusSetting(void) { return s_FilletRadius; }
void GI_SetFilletRadiusSetting(double radius) { s_FilletRadius = radius; }

// The most faces fltf takes.
static const int32_t GI_FLTF_MAX_FACES = 16;
static const int32_t GI_FLT_KIND_EDGE = 2;

int32_t GI_FilletOptions(int32_t count, int32_t trimAllowed, int32_t extendAllowed, double *radius,
                         int32_t *trim, int32_t *extend, double *fitTol, double *angleTol) {
  if (!radius || !trim || !extend || !fitTol || !angleTol) return -1;
  double r = s_FilletRadius, fit = AG_TOL_DIST, angle = AG_TOL_ANGLE_START;
  ag_tol_dist(&fit);
  ag_tol_angle(&angle);
  // Trim and extend start switched off on each call; only the radius outlives it.
  int32_t t = 0, e = 0;
  for (;;) {
    // Rebuilt on every round, because the prompt hands the chosen word back in this same buffer. A
    // switched-on choice is offered as its opposite: with trimming allowed and t = 1, e = 0 the
    // words are "noTrim Extend Tolerance Angletolerance ?".
    char options[128];
    snprintf(options, sizeof options, "%s%s%s%sTolerance Angletolerance ?", trimAllowed && t ? "no" : "",
             trimAllowed ? "Trim " : "", extendAllowed && e ? "no" : "", extendAllowed ? "Extend " : "");
    // The radius must exceed twice the fitting tolerance, and r is offered as the default only
    // when it does. With fit 0.001 the bound is 0.002, so the initial setting of 0.0 is not
    // offered.
    const int32_t res = GI_GetDistanceEx("Radius", NULL, GI_BOUND_STRICT, 2 * fit, GI_BOUND_NONE, 0.0, 0,
                                         2 * fit < r ? 1 : 0, options, &r);
    if (res == 0) {
      // The setting and the outputs are written only here, so a cancelled prompt leaves the
      // caller's values and the remembered radius as they were.
      s_FilletRadius = r;
      *radius = r;
      *trim = t;
      *extend = e;
      *fitTol = fit;
      *angleTol = angle;
      return 0;
    }
    if (res != GI_OPTION) return res;
    if (!strcmp(options, "Trim")) {
      // Trimming and extending exclude each other: switching one on switches the other off.
      t = 1, e = 0;
    } else if (!strcmp(options, "noTrim")) {
      t = 0;
    } else if (!strcmp(options, "Extend")) {
      t = 0, e = 1;
    } else if (!strcmp(options, "noExtend")) {
      e = 0;
    } else if (!strcmp(options, "Tolerance")) {
      // A new fitting tolerance also moves the lower bound of the radius on the next round.
      // Cancelling this inner prompt ends the whole option prompt.
      const int32_t q = GI_GetNumber("Fitting tolerance", GI_BOUND_STRICT, 1e-6, GI_BOUND_NONE, 0.0, 0, 0, 1, &fit);
      if (q != 0) return q;
    } else if (!strcmp(options, "Angletolerance")) {
      const int32_t q =
          GI_GetNumber("Angle tolerance (degrees)", GI_BOUND_INCLUSIVE, 0.1, GI_BOUND_NONE, 0.0, 0, 0, 1, &angle);
      if (q != 0) return q;
    } else if (!strcmp(options, "?")) {
      if (count > 1) GI_Printf("Create %d fillets.", (int)count);
      if (trimAllowed) GI_Printf("%sutomatically trim faces.", t ? "A" : "Do not a");
      if (extendAllowed)
        GI_Printf("%sutomatically extend %s to faces' edges.", e ? "A" : "Do not a", count > 1 ? "fillets" : "fillet");
      GI_Printf("Fillet radius:     %g", r);
      GI_Printf("Fitting tolerance: %g", fit);
      GI_Printf("Angle tolerance:   %g %s", angle, angle == 1.0 ? "degree" : "degrees");
    }
  }
}

int32_t GI_IsCreaseEdge(AG_TEDGE *te) {
  if (!te || !te->owner || !te->owner->owner) return 0;
  AG_TEDGE *twin = te->twin;
  if (!twin || !twin->owner || !twin->owner->owner) return 0;
  // Only one of the two mated edges may hold the 3-D edge; the swap makes te the one that does.
  if (!te->edge) {
    AG_TEDGE *s = te;
    te = twin;
    twin = s;
  }
  if (!te->edge) return 0;
  // Both sides are reset first, so neither carries an earlier continuity value into the kernel's
  // test. The result is then stored on both, which means this test writes to the model's edges.
  te->gcon = twin->gcon = -1;
  int status = 0;
  const int c = ag_te_gcon(te, &status);
  te->gcon = twin->gcon = c;
  return c == 0 ? 1 : 0;
}

// The stage line after a failed fillet, from the kernel's report.
static void PrintFilletReport(void) {
  const AG_FIL_REPORT *r = ag_fil_last_report();
  if (!r || r->stage == AG_FIL_STAGE_NONE) return;
  char at[64];
  // The most specific entity wins: vertex, then edge, then face. Vertex 0 means none, while edges
  // count from 0 and are printed from 1, so edge 0 reads "edge 1".
  if (r->vertex != 0)
    snprintf(at, sizeof at, "vertex %d", r->vertex);
  else if (r->edge >= 0)
    snprintf(at, sizeof at, "edge %d", r->edge + 1);
  else if (r->face == 1 || r->face == 2)
    snprintf(at, sizeof at, "face %s", r->face == 1 ? "A" : "B");
  else
    snprintf(at, sizeof at, "the input");
  GI_Printf("  The fillet failed in the %s stage at %s.", ag_fil_stage_name(r->stage), at);
}

// ---- fltf ----

// The unit normal of the face's surface at the point nearest P.
static int32_t NormalAt(AG_FACE *face, const double P[3], double N[3]) {
  double uv[2], S[3];
  // This is the normal of the surface itself; the face's flipnorm is left to the caller.
  if (!face || ag_pt_srf_param(face->srf, P, 0, uv) < 0 || ag_eval2_pt_nrm(uv[0], uv[1], face->srf, 1, S, N) < 0)
    return -1;
  return 0;
}

// Ends fltf after a failed normal: the faces from first on are
// unhighlighted; quietly with 1 after a good status, else "*Cancel*".
static int32_t EndOnNormal(AG_OB **faces, int32_t first, int32_t n, int32_t status) {
  for (int32_t i = first; i < n; i++) GI_UnhighlightObject(faces[i]);
  return status == 0 ? GI_DoneAction() : GI_CancelAction();
}

static double Dot3(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

int32_t GI_FltfCommand(void) {
  GI_BeginAction();
  AG_OB *faces[GI_FLTF_MAX_FACES];
  double points[GI_FLTF_MAX_FACES][3];
  GETOBJ go;
  InitGetObj(&go);
  go.kinds = GO_KIND_FACE;
  go.min_count = 2;
  go.max_count = GI_FLTF_MAX_FACES;
  go.objects = (void **)faces;
  go.points = points;
  if (GetObjectsNoDuplicates(&go) != PICK_POINT || go.count < 2) return GI_CancelAction();
  const int32_t n = go.count;
  int32_t trimAllowed = 1;
  // One face that belongs to a shell is enough to withdraw trimming for all, since trimming swaps
  // whole face objects in the model.
  for (int32_t i = 0; i < n; i++)
    if (ag_type(faces[i]) != AG_ID_FACE || ((AG_FACE *)faces[i])->owner) trimAllowed = 0;
  double radius = 0, fit = 0, angle = 0;
  int32_t trim = 0, extend = 0;
  int32_t status = GI_FilletOptions(n - 1, trimAllowed, 1, &radius, &trim, &extend, &fit, &angle);
  if (status != 0) return GI_CancelAction();
  AG_FACE *picked0 = (AG_FACE *)faces[0];
  // Trimming works on a copy, so F0 != picked0 later tells that the command owns F0 and must add
  // or delete it.
  AG_FACE *F0 = trim ? (AG_FACE *)ag_ob_copy(picked0) : picked0;
  double N0[3];
  if (!F0 || NormalAt(F0, points[0], N0) != 0) {
    if (F0 && F0 != picked0) {
      AG_OB *o = F0;
      ag_ob_delete(&o);
    }
    return EndOnNormal(faces, 0, n, status);
  }
  for (int32_t i = 1; i < n; i++) {
    AG_FACE *picked = (AG_FACE *)faces[i];
    AG_FACE *Fi = trim ? (AG_FACE *)ag_ob_copy(picked) : picked;
    double Ni[3];
    if (!Fi || NormalAt(Fi, points[i], Ni) != 0) {
      if (Fi && Fi != picked) {
        AG_OB *o = Fi;
        ag_ob_delete(&o);
      }
      if (F0 && F0 != picked0) {
        AG_OB *o = F0;
        ag_ob_delete(&o);
      }
      return EndOnNormal(faces, i == 1 ? 0 : i, n, status);
    }
    const double D[3] = {points[i][0] - points[0][0], points[i][1] - points[0][1], points[i][2] - points[0][2]};
    // The sign puts the ball on the side of each face where the other pick point lies. D runs from
    // the first pick to this one, hence the opposite test for Ni. With picks (0,0,0) and (1,0,1),
    // N0 = (0,0,1) and Ni = (-1,0,0), the products are 1 and -1, so both radii stay positive.
    double r0 = Dot3(D, N0) >= 0 ? radius : -radius, ri = Dot3(D, Ni) <= 0 ? radius : -radius;
    // The signs were found against the surface normals; a face with flipnorm set faces the other
    // way, so its sign turns over.
    if (F0 && F0->flipnorm) r0 = -r0;
    if (Fi->flipnorm) ri = -ri;
    AG_OB *fillet = NULL;
    // Both faces go in by address and may come back changed, which is why F0 and Fi are tested for
    // null afterwards.
    status = F0 ? ag_fillet_faces(&F0, r0, &Fi, ri, trim, extend, fit, angle, &fillet) : -1;
    GI_UnhighlightObject(picked);
    if (!fillet) {
      if (trim)
        GI_Printf("Unable to create fillet - try again without trimming.");
      else if (extend)
        GI_Printf("Unable to create fillet - try again without extending.");
      else
        GI_Printf("Unable to create fillet.");
      PrintFilletReport();
    } else {
      GI_AddObject(&fillet, 0);
    }
    if (trim) {
      if (!Fi || Fi == picked) {
        GI_Printf("Unable to trim face %d.", (int)(i + 1));
      } else {
        AG_OB *old = picked, *piece = Fi;
        GI_DeleteObject(&old);
        GI_AddObject(&piece, 0);
        // The model has the piece now; clearing Fi keeps the cleanup below from deleting it.
        Fi = NULL;
      }
    }
    if (Fi && Fi != picked) {
      AG_OB *o = Fi;
      ag_ob_delete(&o);
    }
  }
  GI_UnhighlightObject(picked0);
  if (trim) {
    if (!F0 || F0 == picked0) {
      GI_Printf("Unable to trim first face.");
    } else {
      AG_OB *old = picked0;
      GI_DeleteObject(&old);
      // Only the face itself stays of a ring of pieces.
      while (F0->next && F0->next != F0) {
        AG_FACE *other = F0->next;
        F0->next = other->next;
        other->next->prev = F0;
        // The removed face is closed into a ring of its own before deletion, so it no longer links
        // to F0. For a ring F0, A, B the first pass leaves F0, B and the second F0 alone.
        other->next = other->prev = other;
        AG_OB *o = other;
        ag_ob_delete(&o);
      }
      AG_OB *piece = F0;
      GI_AddObject(&piece, 0);
      F0 = NULL;
    }
  }
  if (F0 && F0 != picked0) {
    AG_OB *o = F0;
    ag_ob_delete(&o);
  }
  return GI_DoneAction();
}

// ---- flte ----

int32_t GI_FlteCommand(void) {
  GI_BeginAction();
  AG_OB *edges[GI_FLTE_MAX_EDGES];
  GETOBJ go;
  InitGetObj(&go);
  go.prompt = "Select shell or creased edge";
  go.kinds = GI_FLT_KIND_EDGE | GO_KIND_SHELL;
  go.attributes = FILTER_TEDGE_CREASE;
  if (GetObj(&go) != PICK_POINT || !go.picked) return GI_CancelAction();
  AG_OB *first = (AG_OB *)go.picked;
  int32_t n = 0;
  if (ag_type(first) == AG_ID_TEDGE) {
    GETOBJ more;
    InitGetObj(&more);
    more.kinds = GI_FLT_KIND_EDGE;
    more.attributes = FILTER_TEDGE_CREASE;
    more.objects = (void **)edges;
    edges[0] = first;
    // The edge already picked counts as the first entry, so further picks follow it in the array.
    more.count = 1;
    more.min_count = 1;
    more.max_count = GI_FLTE_MAX_EDGES;
    if (GetObjectsNoDuplicates(&more) != PICK_POINT || more.count < 1) return GI_CancelAction();
    n = more.count;
  } else if (ag_type(first) == AG_ID_SHELL) {
    AG_SHELL *sh = (AG_SHELL *)first;
    AG_FACE *f0 = sh->f;
    // Faces, boundaries and edges are circular lists: each walk ends on returning to its start,
    // and all three stop once the array is full.
    for (AG_FACE *f = f0; f && n < GI_FLTE_MAX_EDGES;) {
      AG_BOUNDARY *b0 = f->ob;
      for (AG_BOUNDARY *b = b0; b && n < GI_FLTE_MAX_EDGES;) {
        AG_TEDGE *t0 = b->te0;
        for (AG_TEDGE *te = t0; te && n < GI_FLTE_MAX_EDGES;) {
          // GI_IsCreaseEdge accepts either side of a mated pair, so asking for te->edge takes only
          // the side that holds the 3-D edge.
          if (te->edge && GI_IsCreaseEdge(te)) {
            edges[n++] = te;
            GI_HighlightObject(te);
          }
          te = te->next == t0 ? NULL : te->next;
        }
        b = b->next == b0 ? NULL : b->next;
      }
      f = f->next == f0 ? NULL : f->next;
    }
    if (n == 0) {
      GI_Printf("  Only edges that lie on a crease between distinct faces can be ");
      GI_Printf("  filleted.  This shell does not have any such edges.");
      return GI_CancelAction();
    }
  } else {
    return GI_CancelAction();
  }
  double radius = 0, fit = 0, angle = 0;
  int32_t trim = 0, extend = 0;
  // Trimming is not offered here, so trim stays 0.
  if (GI_FilletOptions(n, 0, 1, &radius, &trim, &extend, &fit, &angle) != 0) return GI_CancelAction();
  for (int32_t i = 0; i < n; i++) {
    if (n == 1)
      GI_Printf("Filleting edge ...");
    else
      GI_Printf("Filleting edge %d ...", (int)(i + 1));
    GI_UnhighlightObject(edges[i]);
    AG_OB *fillet = NULL;
    ag_fillet_edges((AG_TEDGE *)edges[i], radius, 0, extend, fit, angle, &fillet);
    // Success is judged by the object returned, not by the call's status.
    if (!fillet) {
      GI_Printf("  unable to create fillet.");
      PrintFilletReport();
    } else {
      GI_Printf("  done.");
      GI_AddObject(&fillet, 0);
    }
  }
  return GI_DoneAction();
}
