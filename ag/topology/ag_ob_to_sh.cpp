/* ag_ob_to_sh.cpp: the converters that turn a picked surface-like object
 * (a surface, a face, a shell, or a list or part holding one of them)
 * into a new face or a new shell that an operation may edit.  Shells of
 * several faces are copied, never assembled here. */
#include "ag/ag.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_tefx.h"

/* The one sub-object of a container class; null for another class or a
 * container that does not hold exactly one. */
static AG_OB *only_member(AG_OB *ob, bool *container) {
  switch (ob->rec) {
    case AG_ID_LIST:
    case AG_ID_SRFS_LIST:
    case AG_ID_SHELL:
    case AG_ID_PART:
    case AG_ID_ASSEMBLY:
      *container = true;
      return ag_ob_count(ob) == 1 ? ag_ob_get(ob, 0) : nullptr;
    default:
      *container = false;
      return nullptr;
  }
}

/* The result check of a converter: 0 with the result stored, or -99 with
 * the result deleted. */
template <typename T>
static int checked(T *x, T **out) {
  AG_OB *ob = x;
  const int r = ag_result_check(&ob);
  if (r != 0) return r;
  *out = x;
  return 0;
}

int ag_ob_to_face(AG_OB *ob, AG_FACE **face) {
  if (!face) return AG_RES_NO_OUTPUT;
  *face = nullptr;
  if (!ob) return AG_RES_BAD_INPUT;
  bool container = false;
  AG_OB *member = only_member(ob, &container);
  if (container) return member ? ag_ob_to_face(member, face) : AG_RES_FAILED;
  AG_FACE *f = nullptr;
  if (ob->rec == AG_ID_SURFACE) {
    AG_SURFACE *copy = ag_srf_copy(static_cast<AG_SURFACE *>(ob), nullptr);
    f = copy ? ag_face_from_srf(copy) : nullptr;
    if (!f) ag_ob_delete_as(&copy);
  } else if (ob->rec == AG_ID_FACE) {
    f = static_cast<AG_FACE *>(ag_ob_copy(ob));
  } else {
    return AG_RES_FAILED;
  }
  if (!f) return AG_RES_FAILED;
  return checked(f, face);
}

int ag_ob_to_sh(AG_OB *ob, AG_SHELL **sh) {
  if (!sh) return AG_RES_NO_OUTPUT;
  *sh = nullptr;
  if (!ob) return AG_RES_BAD_INPUT;
  AG_SHELL *s = nullptr;
  if (ob->rec == AG_ID_SHELL) {
    s = static_cast<AG_SHELL *>(ag_ob_copy(ob));
    if (!s) return AG_RES_FAILED;
  } else if (ob->rec == AG_ID_LIST || ob->rec == AG_ID_SRFS_LIST || ob->rec == AG_ID_PART ||
             ob->rec == AG_ID_ASSEMBLY) {
    bool container = false;
    AG_OB *member = only_member(ob, &container);
    return member ? ag_ob_to_sh(member, sh) : AG_RES_FAILED;
  } else {
    AG_FACE *f = nullptr;
    if (ag_ob_to_face(ob, &f) != 0 || !f) return AG_RES_FAILED;
    f->next = f->prev = f;
    s = ag_sh_from_faces(f);
    if (!s) {
      ag_db_face(&f);
      return AG_RES_FAILED;
    }
    return checked(s, sh);
  }
  ag_sh_box_faces(s);
  ag_sh_set_outer(s);
  return checked(s, sh);
}
