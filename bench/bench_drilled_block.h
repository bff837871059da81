// bench_drilled_block.h: the block [0, 10]^3 with the 100 through holes of
// radius 0.3 at (0.5 + i, 0.5 + j), cut one by one: ours by the shell
// difference, OCCT's by BRepAlgoAPI_Cut.  Its exact volume is 1000 - 90 pi.
#ifndef ZT_BENCH_BENCH_DRILLED_BLOCK_H
#define ZT_BENCH_BENCH_DRILLED_BLOCK_H

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax2.hxx>

#include "ag/ag.h"
#include "ag/ag_sh_bool.h"
#include "bool_fixtures.h"

const int kDrillHoles = 10; /* per side */
const double kDrillRadius = 0.3;

/* The block drilled at tolerance tol; null when a cut fails, with
 * *failed_at the hole's number (else -1). */
inline AG_SHELL *DrilledBlockOurs(double tol, int *failed_at) {
  AG_SHELL *sh = BoolBox(0, 0, 0, 10, 10, 10);
  *failed_at = -1;
  for (int k = 0; k < kDrillHoles * kDrillHoles && sh; k++) {
    const double B[3] = {0.5 + k / kDrillHoles, 0.5 + k % kDrillHoles, -1},
                 T[3] = {B[0], B[1], 11};
    AG_SHELL *c = BoolCylinder(B, T, kDrillRadius);
    int status = 0;
    AG_SHELL *r = ag_sh_bool_flip1(sh, c, tol, &status);
    ag_ob_delete_as(&c);
    ag_ob_delete_as(&sh);
    sh = r;
    if (!r) *failed_at = k;
  }
  return sh;
}

inline TopoDS_Shape DrilledBlockOcct() {
  TopoDS_Shape s = BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(10, 10, 10)).Shape();
  for (int k = 0; k < kDrillHoles * kDrillHoles; k++) {
    const gp_Pnt B(0.5 + k / kDrillHoles, 0.5 + k % kDrillHoles, -1);
    s = BRepAlgoAPI_Cut(s, BRepPrimAPI_MakeCylinder(gp_Ax2(B, gp_Dir(0, 0, 1)), kDrillRadius, 12.0)
                               .Shape())
            .Shape();
  }
  return s;
}

#endif
