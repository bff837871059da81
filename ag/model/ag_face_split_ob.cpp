/* ag_face_split_ob.cpp: faces split along the segments where a cutting
 * object meets them (curves clipped to the face, surfaces and faces
 * intersected with it), the split entry that dispatches by class, and the
 * split in place inside the structure that holds an object.  Curves cut
 * at parameters are ag_split_ob.cpp's. */
#include "af/af.h"
#include "ag/ag.h"
#include "ag/ag_crvs_chain.h"
#include "ag/ag_face_edit.h"
#include "ag/ag_ssx.h"
#include "ag/ag_split_ob.h"
#include "ag/ag_trim.h"
#include "ag/ag_xcf.h"
#include "ag/ag_xff_split.h"
#include "ag/ag_xss.h"

namespace {

/* Keeps result checking off while alive and puts it back as it was. */
class SplitCheckOff {
 public:
  // Nested guards work: an inner one finds checking already off, stores 0 and leaves it off, so
  // only the guard that found it on turns it back on.
  SplitCheckOff() : was_(ag_check_enabled()) { ag_check_off(); }
  ~SplitCheckOff() {
    if (was_) ag_check_on();
  }
  // A copied guard would run the restore twice, the first time while the other is still meant to
  // hold checking off.
  SplitCheckOff(const SplitCheckOff &) = delete;
  SplitCheckOff &operator=(const SplitCheckOff &) = delete;

 private:
  int was_;
};

bool fs_container(int id) {
  return id == AG_ID_LIST || id == AG_ID_CRVS_LIST || id == AG_ID_SRFS_LIST ||
         id == AG_ID_SHELL || id == AG_ID_PART || id == AG_ID_ASSEMBLY;
}

/* The containers on a walk, to refuse one met inside itself and nesting
 * past the object stream's. */
struct FsWalk {
  // The array has one slot more than the depth limit, so enter may still write at n ==
  // AG_STREAM_MAX_DEPTH and refuses from the next level on.
  AG_OB *at[AG_STREAM_MAX_DEPTH + 1];
  int n = 0;
  // Each successful enter must be matched by n-- when the container is left. Only the current path
  // is held, so a container may turn up twice side by side, but not inside itself.
  bool enter(AG_OB *ob) {
    if (n > AG_STREAM_MAX_DEPTH) return false;
    for (int k = 0; k < n; k++)
      if (at[k] == ob) return false;
    at[n++] = ob;
    return true;
  }
};

/* The face's segments where the curve (a copy cut at every interior knot)
 * crosses it: 0, or 1 when the clip reported a problem. */
int fs_curve_segs(AG_FACE *face, AG_CURVE *crv, double tol, AG_TEDL **ring) {
  // A null curve, such as an edge that has no 3D curve, counts as one problem. The knot cuts are
  // made on the copy, which leaves the cutter unchanged.
  AG_CURVE *copy = crv ? ag_crv_copy(crv, nullptr) : nullptr;
  if (!copy) return 1;
  ag_crv_split_at_knots(copy, 1);
  int status = 0;
  AG_TEDL *segs = ag_x_crv_face(face, nullptr, copy, tol, 1, &status);
  ag_db_crv(&copy);
  ag_ring_splice(ring, &segs);
  return status ? 1 : 0;
}

// Gathers the segments of one cutter, recursing into containers. Returns 0 when all went well, a
// positive problem count when some segments were still found, -3 when none were, -1 for a
// container the walk refuses, or AG_SPLIT_CANCELLED. Segments reach ring only at the end, so a
// cancelled call adds nothing to it.
int fs_worker(AG_FACE *face, AG_OB *cutter, double tol, AG_TEDL **ring, FsWalk *walk) {
  if (AF_CheckCancel()) return AG_SPLIT_CANCELLED;
  AG_TEDL *mine = nullptr;
  int result = 0;
  if (fs_container(cutter->rec)) {
    if (!walk->enter(cutter)) return -1;
    const int n = ag_ob_count(cutter);
    for (int i = 0; i < n; i++) {
      AG_OB *m = ag_ob_get(cutter, i);
      AG_TEDL *segs = nullptr;
      const int r = m ? fs_worker(face, m, tol, &segs, walk) : 1;
      ag_ring_splice(&mine, &segs);
      if (r == AG_SPLIT_CANCELLED) {
        ag_db_tedl_ring(&mine);
        walk->n--;
        return r;
      }
      // A failed member counts as one problem and does not stop the others: member results 0, -3
      // and 2 add up to 3. A null member also counts as 1.
      result += r > 0 ? r : (r < 0 ? 1 : 0);
    }
    walk->n--;
  } else {
    switch (cutter->rec) {
      case AG_ID_CURVE:
        result = fs_curve_segs(face, static_cast<AG_CURVE *>(cutter), tol, &mine);
        break;
      case AG_ID_TEDGE:
        result = fs_curve_segs(face, ag_te_edge(static_cast<AG_TEDGE *>(cutter)), tol, &mine);
        break;
      case AG_ID_SPLINE:
      case AG_ID_BOUNDARY: {
        AG_CURVE *c = nullptr;
        result = ag_ob_to_crv(cutter, &c) == 0 && c ? fs_curve_segs(face, c, tol, &mine) : 1;
        ag_db_crv(&c);
        break;
      }
      case AG_ID_SURFACE: {
        // The face is built on a copy of the surface because it is deleted with its face after the
        // cut. If no face can be made, the copy is released on its own.
        AG_SURFACE *copy = ag_srf_copy(static_cast<AG_SURFACE *>(cutter), nullptr);
        AG_FACE *f = copy ? ag_face_from_srf(copy) : nullptr;
        if (!f) {
          ag_db_srf(&copy);
          result = 1;
          break;
        }
        const int r = ag_face_cut_segs(face, f, tol, tol, &mine);
        ag_db_face(&f);
        // Tested only after the temporary face is gone, so that cancelling does not leave it
        // behind.
        if (r == AG_SPLIT_CANCELLED) return r;
        result = r ? 1 : 0;
        break;
      }
      case AG_ID_FACE: {
        const int r = ag_face_cut_segs(face, static_cast<AG_FACE *>(cutter), tol, tol, &mine);
        if (r == AG_SPLIT_CANCELLED) return r;
        result = r ? 1 : 0;
        break;
      }
      default:
        result = 1;
        break;
    }
  }
  // Finding no segments outranks the problem count: a cutter that misses the face and one that
  // failed outright both give -3.
  if (!mine) return -3;
  ag_ring_splice(ring, &mine);
  return result;
}

/* In every face of the ring from face, each edge without a 3D curve whose
 * twin lies on another face gets a copy of the twin's curve; the pair is
 * untwinned (continuity unknown). */
void fs_make_independent(AG_FACE *face) {
  // Twins within the same face, as on a seam, are kept. Clearing the link on both edges means the
  // pair is skipped when the walk reaches it from the other face.
  ag_faces_each_te(face, [](AG_FACE *f, AG_TEDGE *te) {
    AG_TEDGE *tw = te->twin;
    if (!tw || !tw->owner || tw->owner->owner == f) return 0;
    if (!te->edge && tw->edge) {
      te->edge = ag_crv_copy(tw->edge, nullptr);
      if (te->edge) te->edge->owner = te;
    }
    if (!tw->edge && te->edge) {
      tw->edge = ag_crv_copy(te->edge, nullptr);
      if (tw->edge) tw->edge->owner = tw;
    }
    te->gcon = tw->gcon = -1;
    te->twin = tw->twin = nullptr;
    return 0;
  });
}

/* The split of face along ring: the split's status, -4 when the face
 * stayed alone, -5 when cuts were left over. */
int fs_split(AG_FACE *face, double tol, AG_TEDL *ring, AG_FACE *stop) {
  // stop is what face->next was before the split: the face itself when it is alone in its ring,
  // else its old successor. New faces are linked in behind face, so an unchanged next means no
  // split. That is tested first, so an error that produced no face gives -4 and not -5.
  int nfaces = 0, cuts = 0, status = 0;
  const int r = ag_face_split_segs(face, tol, ring, 0, &nfaces, &cuts, &status);
  if (face->next == stop || nfaces <= 0) return -4;
  if (r < 0 || cuts > 0) return -5;
  return status;
}

}  // namespace

AG_XSS_HEADER *ag_srf_cut_crvs(AG_SURFACE *A, AG_SURFACE *B, double tol, double ftol) {
  if (!A || !B) return nullptr;
  AG_XSS_HEADER *h = ag_bld_xssh(A, B, tol, ftol, nullptr, nullptr, nullptr);
  if (!h) return nullptr;
  int status = 0;
  // The return below hands back h either way, so it relies on the delete clearing the pointer.
  if (ag_xss_3cv(h, nullptr, 1, &status) < 0 || status) ag_ob_delete_as(&h);
  return h;
}

// Intersects the two whole surfaces first and then cuts the result down to the faces. On success
// *ring belongs to the caller.
int ag_face_cut_segs(AG_FACE *fA, AG_FACE *fB, double tol, double ftol, AG_TEDL **ring) {
  if (ring) *ring = nullptr;
  if (!fA || !fB || !ring) return -1;
  if (AF_CheckCancel()) return AG_SPLIT_CANCELLED;
  AG_XSS_HEADER *h = ag_srf_cut_crvs(fA->srf, fB->srf, tol, ftol);
  // Checked before the null test so that an interrupted intersection is reported as cancelled and
  // not as the failure -1.
  if (AF_CheckCancel()) {
    ag_ob_delete_as(&h);
    return AG_SPLIT_CANCELLED;
  }
  if (!h) return -1;
  bool overlap = false;
  // The segments form a ring, so the step turns to null on coming back to cseg0. One flagged
  // segment is enough to send the whole pair down the overlap branch.
  for (AG_XSS_CSEG *c = h->cseg0; c && !overlap; c = c->next == h->cseg0 ? nullptr : c->next)
    overlap = c->lhsA || c->rhsA || c->lhsB || c->rhsB;
  AG_TEDL *mine = nullptr;
  if (overlap) {
    // Coincident surfaces: the other face's boundary edges on this face's
    // surface, cut to this face, are the segments.
    int status = 0;
    mine = ag_x_crvl_face(fA, fB, tol, &status);
  } else {
    for (AG_XSS_CSEG *c = h->cseg0; c; c = c->next == h->cseg0 ? nullptr : c->next) {
      AG_TEDL *a = nullptr, *b = nullptr;
      int status = 0;
      ag_xss_seg_in_faces(fA, fB, c->crv, c->pcrvA, c->pcrvB, tol, &a, &b, &status);
      ag_ring_splice(&mine, &a);
      // Only fA is being split, so the pieces lying on fB are dropped.
      ag_db_tedl_ring(&b);
      if (AF_CheckCancel()) {
        ag_db_tedl_ring(&mine);
        ag_ob_delete_as(&h);
        return AG_SPLIT_CANCELLED;
      }
    }
  }
  ag_ob_delete_as(&h);
  *ring = mine;
  // Faces that do not meet are no error here: the result is 0 with a null *ring, which fs_worker
  // then turns into -3.
  return 0;
}

int ag_face_split_worker(AG_FACE *face, AG_OB *cutter, double tol, AG_TEDL **ring) {
  if (ring) *ring = nullptr;
  if (!face || !cutter || !ring) return -1;
  FsWalk walk;
  return fs_worker(face, cutter, tol, ring, &walk);
}

// Splits a face obtained from ob and returns the pieces as a list of separate faces. A positive
// problem count from the worker does not stop the split as long as there are segments.
int ag_face_split_by_ob(AG_OB *ob, AG_OB *cutter, AG_LIST **out) {
  if (out) *out = nullptr;
  if (!ob || !cutter || !out) return -1;
  SplitCheckOff guard;
  AG_FACE *face = nullptr;
  if (ag_ob_to_face(ob, &face) != 0 || !face) return -2;
  double dist = 0;
  ag_tol_dist(&dist);
  // Half the kernel's distance tolerance: 0.01 would give 0.005. The in-place split of fs_in_place
  // passes the full value.
  const double tol = 0.5 * dist;
  AG_TEDL *ring = nullptr;
  const int w = ag_face_split_worker(face, cutter, tol, &ring);
  if (w == AG_SPLIT_CANCELLED || !ring) {
    ag_db_tedl_ring(&ring);
    ag_db_face(&face);
    return w == AG_SPLIT_CANCELLED ? w : -3;
  }
  // A ring of one lets fs_split recognise new pieces by face->next no longer being face.
  face->next = face->prev = face;
  const int r = fs_split(face, tol, ring, face);
  ag_db_tedl_ring(&ring);
  if (r == -4 || r == -5) {
    ag_db_faces(&face);
    return r;
  }
  // The pieces are about to be owned singly, so no edge may still point to a twin on another piece
  // or depend on that twin for its 3D curve.
  fs_make_independent(face);
  AG_LIST *list = static_cast<AG_LIST *>(ag_ob_new(AG_ID_LIST));
  if (!list) {
    ag_db_faces(&face);
    return -1;
  }
  while (face) {
    AG_FACE *f = face;
    // The successor is read before f is unlinked; a face that is its own next is the last one.
    face = f->next == f ? nullptr : f->next;
    f->prev->next = f->next;
    f->next->prev = f->prev;
    f->next = f->prev = f;
    f->owner = nullptr;
    if (ag_list_add(list, f, 1) != 0) {
      // Three owners are cleared separately: the piece that was not added, the pieces still in the
      // ring, and the list with those already added.
      ag_db_face(&f);
      if (face) ag_db_faces(&face);
      ag_ob_delete_as(&list);
      return -1;
    }
  }
  *out = list;
  return r;
}

int ag_face_split_in_place(AG_FACE *face, double tol, AG_OB *cutter) {
  if (!face || !cutter) return -1;
  SplitCheckOff guard;
  AG_SHELL *owner = face->owner;
  // Taken before the split, since afterwards face->next is the first new piece. For the only face
  // of a shell, succ is face itself.
  AG_FACE *succ = face->next;
  AG_TEDL *ring = nullptr;
  const int w = ag_face_split_worker(face, cutter, tol, &ring);
  if (w == AG_SPLIT_CANCELLED || !ring) {
    ag_db_tedl_ring(&ring);
    return w == AG_SPLIT_CANCELLED ? w : -3;
  }
  const int r = fs_split(face, tol, ring, succ);
  ag_db_tedl_ring(&ring);
  // The new pieces lie between face and succ and need the shell as their owner before its boxes
  // are computed again. This also runs after a failed split, which may have left pieces in the
  // ring.
  for (AG_FACE *f = face->next; f && f != succ && f != face; f = f->next) f->owner = owner;
  if (owner) ag_sh_box_faces(owner);
  return r;
}

int ag_split_by_ob(AG_OB *ob, AG_OB *cutter, AG_OB **out) {
  if (!out) return -1;
  *out = nullptr;
  if (!ob) return -1;
  AG_LIST *list = nullptr;
  int r;
  switch (ob->rec) {
    case AG_ID_SPLINE:
    case AG_ID_CURVE:
    case AG_ID_TEDGE:
    case AG_ID_BOUNDARY:
      r = ag_crv_split_by_ob(ob, cutter, &list);
      break;
    case AG_ID_FACE:
      r = ag_face_split_by_ob(ob, cutter, &list);
      break;
    case AG_ID_SHELL:
      // A shell with a single face is split like that face and yields a list; with any other count
      // it goes to the trim, which fills out itself.
      if (ag_ob_count(ob) == 1) {
        r = ag_face_split_by_ob(ag_ob_get(ob, 0), cutter, &list);
        break;
      }
      return ag_trim_obj(ob, cutter, out);
    default:
      return ag_trim_obj(ob, cutter, out);
  }
  *out = list;
  return r;
}

namespace {

bool fs_curve_like(int id) {
  return id == AG_ID_SPLINE || id == AG_ID_CURVE || id == AG_ID_TEDGE || id == AG_ID_BOUNDARY;
}

// Returns the summed split results or a negative code. The handle is rewritten when the object is
// replaced: a curve by the list of its pieces, a loose face by a shell.
int fs_in_place(AG_OB *cutter, AG_OB **handle, FsWalk *walk) {
  AG_OB *ob = *handle;
  if (!ob || ob->rec < AG_ID_LIST || ob->rec > AG_ID_ASSEMBLY) return -1;
  if (ob->rec == AG_ID_LIST) {
    if (!walk->enter(ob)) return -1;
    int sum = 0;
    for (AG_LINK *l = static_cast<AG_LIST *>(ob)->link0; l; l = l->next) {
      if (!l->flag) {
        // A borrowed member is replaced by an owned copy: the caller's
        // object stays whole.
        AG_OB *copy = ag_ob_copy(l->ob);
        if (!copy) {
          walk->n--;
          return -1;
        }
        l->ob = copy;
        l->flag = 1;
      }
      const int r = fs_in_place(cutter, &l->ob, walk);
      // A negative result ends the list walk at once; members handled before it keep their new
      // state.
      if (r < 0) {
        walk->n--;
        return r;
      }
      sum += r;
      if (l->next == static_cast<AG_LIST *>(ob)->link0) break;
    }
    walk->n--;
    return sum;
  }
  if (fs_curve_like(ob->rec)) {
    AG_LIST *pieces = nullptr;
    if (ag_crv_split_by_ob(ob, cutter, &pieces) == 0 && pieces) {
      // The original is deleted only when nothing owns it. If the curve was not split, the handle
      // stays as it was and the result is still 0.
      if (ag_ob_owner(ob) == nullptr) ag_ob_delete(&ob);
      *handle = pieces;
    }
    return 0;
  }
  if (ob->rec == AG_ID_FACE) {
    double tol = 0;
    ag_tol_dist(&tol);
    AG_FACE *face = static_cast<AG_FACE *>(ob);
    // Pieces need a structure to hold them, so a loose face is first put into a shell of its own.
    // The handle then names that shell, even if the cut finds nothing.
    if (!face->owner) {
      face->next = face->prev = face;
      AG_SHELL *sh = ag_sh_from_faces(face);
      if (!sh) return -1;
      *handle = sh;
    }
    return ag_face_split_in_place(face, tol, cutter);
  }
  if (ob->rec == AG_ID_SHELL || ob->rec == AG_ID_PART || ob->rec == AG_ID_ASSEMBLY) {
    if (!walk->enter(ob)) return -1;
    // The sub-objects as they are now: a face split adds faces behind the
    // one being split, which are not split again.
    const int n = ag_ob_count(ob);
    AG_OB *first = ag_ob_get(ob, 0);
    AG_OB *x = first;
    int sum = 0;
    for (int i = 0; i < n && x; i++) {
      // Read before the split, so the walk steps over the pieces put in behind x; n limits it to
      // the original members.
      AG_OB *next = ag_ob_next(x);
      AG_OB *h = x;
      const int r = fs_in_place(cutter, &h, walk);
      // A face the cutter misses returns a negative code, which is passed over: results 0, -3 and
      // 2 give 2.
      if (r > 0) sum += r;
      x = next;
    }
    walk->n--;
    return sum;
  }
  return -1;
}

}  // namespace

int ag_split_in_place(AG_OB *cutter, AG_OB **handle) {
  if (!handle || !*handle) return -1;
  FsWalk walk;
  return fs_in_place(cutter, handle, &walk);
}
