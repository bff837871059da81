/* ag_sh_from_faces.cpp: a shell wrapped around a ring of loose faces, its
 * box and its outer flag by ray parity, and a part wrapped around a ring of
 * shells.  Sewing faces together is the join's (ag_te_join); this only
 * takes the faces as they are. */
#include "ag/ag.h"
#include "ag/ag_face_edit.h"

AG_SHELL *ag_sh_from_faces(AG_FACE *faces) {
  if (!faces) return nullptr;
  AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, faces);
  if (!sh) return nullptr;
  ag_sh_box_faces(sh);
  ag_sh_set_outer(sh);
  return sh;
}

AG_PART *ag_part_new(AG_SHELL *shells) { return ag_bld_part(nullptr, nullptr, nullptr, shells); }
