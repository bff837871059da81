/* ag_q_pt.cpp: entry points for the parameters of the point of a surface,
 * face or curve closest to a given point.  They check their arguments and
 * dispatch by class to the point inversions and projections of the class
 * modules. */
#include "ag/ag.h"
#include "ag/ag_tefx.h"

int ag_q_pt_face_uv(AG_OB *ob, const double *point, double *uv) {
  if (!uv) return AG_RES_NO_OUTPUT;
  uv[0] = uv[1] = 0.0;
  if (!ob || !point) return AG_RES_BAD_INPUT;
  switch (ob->rec) {
    case AG_ID_SURFACE: {
      // The inversion's answer and status are not looked at: the (u, v)
      // it leaves is the answer.
      int status = 0;
      ag_pt_on_bs_srf(static_cast<AG_SURFACE *>(ob), point, uv, &status);
      return 0;
    }
    case AG_ID_FACE:
      // The face's closest point (on its surface inside the trim, else on
      // its edges); its answer is not looked at either.
      ag_face_closest_pt(static_cast<AG_FACE *>(ob), point, uv);
      return 0;
    default:
      return AG_RES_FAILED;
  }
}

int ag_q_pt_crv_t(AG_OB *ob, const double *point, double *t) {
  if (!t) return AG_RES_NO_OUTPUT;
  *t = 0.0;
  if (!ob || !point) return AG_RES_BAD_INPUT;
  switch (ob->rec) {
    case AG_ID_SPLINE:
      return ag_bs_pt_proj(static_cast<AG_SPLINE *>(ob), point, t, nullptr) ? 0 : -3;
    case AG_ID_CURVE:
      return ag_crv_pt_proj(static_cast<AG_CURVE *>(ob), point, t, nullptr) ? 0 : -4;
    case AG_ID_TEDGE:
    case AG_ID_BOUNDARY: {
      // Projected onto a temporary curve of their 3D edges.
      AG_CURVE *crv = nullptr;
      if (ag_ob_to_crv(ob, &crv) != 0 || !crv) return -4;
      const int found = ag_crv_pt_proj(crv, point, t, nullptr);
      ag_ob_delete_as(&crv);
      return found ? 0 : -4;
    }
    default:
      return -4;
  }
}
