/* ag_bld_topo.cpp: the constructors of the boundary representation
 * (part, shell, face, loop, trimmed edge), each linking the new record
 * into a ring of siblings and owning the child ring it is given; the
 * single and ring deletes; growing a shell face by face.  The records and
 * their class slots are in ag_o_te.cpp to ag_o_asy.cpp. */
#include "ag_o_topo.h"

/* A new record of the class through the generic creation; null when it
 * cannot be had. */
template <typename T>
static T *new_record(int id) {
  return static_cast<T *>(ag_ob_new(id));
}

/* The same with a new empty box of dimension dim; null when either cannot
 * be had. */
template <typename T>
static T *new_boxed(int id, int dim) {
  T *x = new_record<T>(id);
  if (x && !(x->box = ag_bld_mmbox(dim))) ag_ob_delete_as(&x);
  return x;
}

AG_PART *ag_bld_part(AG_PART *next, AG_PART *prev, AG_ASSEMBLY *owner, AG_SHELL *shells) {
  AG_PART *part = new_record<AG_PART>(AG_ID_PART);
  if (!part) return nullptr;
  ag_ring_link(part, next, prev);
  part->owner = owner;
  part->oshell = shells;
  ag_ring_own(shells, part);
  return part;
}

AG_SHELL *ag_bld_sh(AG_SHELL *next, AG_SHELL *prev, AG_PART *owner, int outer,
                    AG_FACE *faces) {
  AG_SHELL *sh = new_boxed<AG_SHELL>(AG_ID_SHELL, 3);
  if (!sh) return nullptr;
  ag_ring_link(sh, next, prev);
  sh->owner = owner;
  sh->outer = outer;
  sh->f = faces;
  ag_ring_own(faces, sh);
  return sh;
}

AG_FACE *ag_bld_face(AG_FACE *next, AG_FACE *prev, AG_SHELL *owner, AG_SURFACE *srf,
                     int flipnorm, int ftype, AG_BOUNDARY *boundaries) {
  AG_FACE *face = new_boxed<AG_FACE>(AG_ID_FACE, 3);
  if (!face) return nullptr;
  ag_ring_link(face, next, prev);
  face->owner = owner;
  face->srf = srf;
  // The surface's box, its missing coordinates 0 when it has fewer than
  // three (a plane surface's box has only two).
  ag_face_box_from_srf(face);
  face->flipnorm = flipnorm;
  face->ftype = ftype;
  face->ob = boundaries;
  ag_ring_own(boundaries, face);
  return face;
}

AG_BOUNDARY *ag_bld_bnd(AG_BOUNDARY *next, AG_BOUNDARY *prev, AG_FACE *owner, int btype,
                        AG_TEDGE *tedges) {
  AG_BOUNDARY *bnd = new_boxed<AG_BOUNDARY>(AG_ID_BOUNDARY, 2);
  if (!bnd) return nullptr;
  ag_ring_link(bnd, next, prev);
  bnd->owner = owner;
  bnd->btype = btype;
  bnd->te0 = tedges;
  ag_ring_own(tedges, bnd);
  return bnd;
}

AG_TEDGE *ag_bld_te(AG_TEDGE *next, AG_TEDGE *prev, AG_BOUNDARY *owner, AG_CURVE *edge,
                    double e_tol, int revedge, int gcon, int mono, AG_CURVE *pedge,
                    double pe_tol, AG_TEDGE *twin) {
  AG_TEDGE *te = new_record<AG_TEDGE>(AG_ID_TEDGE);
  if (!te) return nullptr;
  ag_ring_link(te, next, prev);
  te->owner = owner;
  te->edge = edge;
  te->e_tol = e_tol;
  te->revedge = revedge;
  te->gcon = gcon;
  te->mono = mono;
  te->pedge = pedge;
  te->pe_tol = pe_tol;
  te->twin = twin;
  if (edge) edge->owner = te;
  if (pedge) pedge->owner = te;
  if (twin) twin->twin = te;
  return te;
}

int ag_db_face(AG_FACE **face) { return ag_ob_delete_as(face); }
int ag_db_bnd(AG_BOUNDARY **bnd) { return ag_ob_delete_as(bnd); }
int ag_db_te(AG_TEDGE **te) { return ag_ob_delete_as(te); }

/* The ring walk of ag_db_faces and ag_db_tes: along prev from the head,
 * each record cut loose before it is deleted, and each deleted once
 * whatever the links hold. */
template <typename T>
static void delete_ring_back(T *head) {
  int closed;
  const int n = ag_ring_span_by(head, &closed, [](T *x) { return x->prev; });
  T *x = head;
  for (int k = 0; k < n; k++) {
    // The last record's prev is one already deleted (or none).
    T *prev = k + 1 < n ? x->prev : nullptr;
    if (prev == x) prev = nullptr;
    if (x->next && x->next != x && x->next->prev == x) x->next->prev = nullptr;
    if (prev && prev->next == x) prev->next = nullptr;
    x->next = x->prev = nullptr;
    ag_ob_delete_as(&x);
    x = prev;
  }
}

void ag_db_faces(AG_FACE **head) {
  if (head) delete_ring_back(*head);
}

void ag_db_tes(AG_TEDGE **head) {
  if (head) delete_ring_back(*head);
}

void ag_sh_append_face(AG_FACE *face, AG_FACE **head) {
  if (!face || !head) return;
  if (!*head) {
    ag_ring_append(face, head);
    return;
  }
  ag_ring_link(face, *head, (AG_FACE *)nullptr);
  face->owner = (*head)->owner;
}

/* The distance within which ag_sh_add_face joins a face's edges to the
 * shell's free edges. */
#define AG_SH_ADD_JOIN_TOL (10 * ag_zero_6)

/* The shell's box from its faces and its outer flag derived again. */
static void sh_add_refresh(AG_SHELL *sh) {
  ag_sh_box_faces(sh);
  ag_sh_set_outer(sh);
}

int ag_sh_add_face(AG_FACE *face, AG_SHELL **shell, int match, int *err) {
  if (err) *err = 0;
  if (!face || !shell) return -1;
  if (!*shell) {
    AG_SHELL *sh = ag_bld_sh(nullptr, nullptr, nullptr, 0, face);
    if (!sh) {
      if (err) *err = 1;
      return -1;
    }
    sh_add_refresh(sh);
    *shell = sh;
    return 0;
  }
  AG_SHELL *sh = *shell;
  if (match && sh->f) {
    const int flip = face->flipnorm;
    if (ag_sh_add_face_join(sh, face, AG_SH_ADD_JOIN_TOL, nullptr) > 0) {
      if (face->flipnorm == flip) return 1;
      // Joined only the other way round: the face goes in unjoined, with
      // the orientation that matched.
      ag_sh_remove_face(sh, face);
    }
  }
  if (!sh->f) face->owner = sh;
  ag_sh_append_face(face, &sh->f);
  sh_add_refresh(sh);
  return 0;
}
