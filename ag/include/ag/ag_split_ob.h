/* ag_split_ob.h: objects split where a cutting object meets them (curves
 * into pieces at cut parameters), and owner paths that find a topology
 * object of one model again on a copy of it. */
#ifndef AG_AG_SPLIT_OB_H
#define AG_AG_SPLIT_OB_H

struct AG_OB;
struct AG_CURVE;
struct AG_LIST;
struct AG_FACE;
struct AG_SURFACE;
struct AG_TEDL;
struct AG_XSS_HEADER;

/* The result of a cancelled split. */
#define AG_SPLIT_CANCELLED (-32102)

/* Slots of an owner path. */
#define AG_OB_PATH_LEN 7

/* The last object reached along ag_ob_owner (ob itself without owner);
 * null for null. */
AG_OB *ag_ob_top_owner(AG_OB *ob);
/* The path level of a class: shell 2, face 3, boundary 4, trimmed edge 5;
 * -1 for every other class. */
int ag_topo_level(int class_id);
/* The path of ob below top into path (7 ints, cleared first): at each
 * level from below top down to ob the 1-based position among its owner's
 * sub-objects.  0; -1 for null arguments, an object without owner or of
 * another class, one missing from its owner's ring, or an owner whose
 * path fails (top never reached). */
int ag_ob_path(AG_OB *top, AG_OB *ob, int *path);
/* The object at path below top into *ob: 0; -1 for a top that is not a
 * shell, face, boundary or trimmed edge (or null), slots up to top's level
 * not 0, no step below it, a position without sub-object, or a nonzero
 * slot after the path's end (*ob then null). */
int ag_ob_at_path(AG_OB *top, const int *path, AG_OB **ob);

/* The parameters of crv where the cutter meets it within tol, ascending,
 * into *params (kernel memory, the caller frees; null for none) and
 * *count: lists, boundaries, shells and parts by their members (the last
 * first), a point where the curve passes within 2 tol, splines, trimmed
 * edges and curves by curve/curve intersection, surfaces and faces (their
 * untrimmed surfaces) by curve/surface intersection; nothing for other
 * classes.  0 (count may be 0); -1 for null arguments, a point of too few
 * coordinates, a point the curve cannot be projected from, a conversion
 * or an allocation that fails, or nesting deeper than the object stream
 * allows or a list that holds itself. */
int ag_crv_cut_params(AG_CURVE *crv, AG_OB *cutter, double tol, int *count, double **params);
/* The curve made of ob (ag_ob_to_crv) cut at the cutter's parameters
 * (small tolerance) strictly inside its domain (by the parameter
 * tolerance), the pieces in order in a new list owning them.  0; -1 for a
 * null output, a null cutter or no curve; -2 when the cut parameters
 * cannot be had or a cut fails; -3 when no cut lies inside the curve (nothing made). */
int ag_crv_split_by_ob(AG_OB *ob, AG_OB *cutter, AG_LIST **out);

/* The surfaces' intersection segments in a new work header (tol as eps,
 * ftol as fitting tolerance, filled by ag_xss_3cv; A and B not owned);
 * null for a missing surface, a failed allocation or a kernel error. */
AG_XSS_HEADER *ag_srf_cut_crvs(AG_SURFACE *A, AG_SURFACE *B, double tol, double ftol);
/* The segments of face fA where face fB cuts it into *ring: the surfaces'
 * segments clipped to both faces, or, where the surfaces coincide, fB's
 * boundary edges on fA cut to fA.  0 (the ring may be empty); -1 for null
 * arguments or when the surfaces cannot be intersected;
 * AG_SPLIT_CANCELLED when cancelled (nothing kept). */
int ag_face_cut_segs(AG_FACE *fA, AG_FACE *fB, double tol, double ftol, AG_TEDL **ring);
/* The segments where the cutter meets the face into *ring: containers by
 * their members, curves (cut at every interior knot) clipped to the face,
 * surfaces and faces intersected with it.  0 every member gave segments
 * cleanly; a positive count of members that reported a problem or gave
 * nothing; -3 no segment at all; -1 null arguments, a container held in
 * itself or nested too deep; AG_SPLIT_CANCELLED when cancelled
 * (nothing kept). */
int ag_face_split_worker(AG_FACE *face, AG_OB *cutter, double tol, AG_TEDL **ring);
/* The face made of ob split along the cutter's segments (half the distance
 * tolerance) into a new list of independent faces (shared edges copied,
 * twins cleared), result checking off meanwhile and put back on every
 * return.  The split's status (0); -1 a null argument or no memory; -2 no
 * face; -3 no segment; -4 nothing split; -5 the split left unusable cuts;
 * AG_SPLIT_CANCELLED when cancelled. */
int ag_face_split_by_ob(AG_OB *ob, AG_OB *cutter, AG_LIST **out);
/* The face split inside its shell (the new faces follow it and get its
 * owner).  Results as ag_face_split_by_ob without -2. */
int ag_face_split_in_place(AG_FACE *face, double tol, AG_OB *cutter);
/* Split by class into *out: curve-like objects as ag_crv_split_by_ob, a
 * face or a shell of one face as ag_face_split_by_ob, anything else by
 * the trim (ag_trim_obj); the result of the operation used, -1 for a null
 * output or object. */
int ag_split_by_ob(AG_OB *ob, AG_OB *cutter, AG_OB **out);
/* Splits *handle inside the structure that holds it: a list's members (a
 * borrowed member replaced first by an owned copy), a curve-like object
 * (the handle gets the list of pieces, an ownerless curve is deleted), a
 * face inside its shell (an ownerless face gets a shell, which the handle
 * receives), the members of shells, parts and assemblies.  The sum of the
 * members' positive results or the face split's result; a negative
 * member result of a list ends it; -1 for a null handle or object, a
 * class outside lists to assemblies, or a container held in itself. */
int ag_split_in_place(AG_OB *cutter, AG_OB **handle);

/* Appends ring *b behind the last node of ring *a (*a takes *b when it is
 * empty) and clears *b; for rings whose first two words are next and
 * prev. */
template <typename T>
inline void ag_ring_splice(T **a, T **b) {
  if (!a || !b || !*b) return;
  if (!*a) {
    *a = *b;
  } else {
    T *a_last = (*a)->prev, *b_last = (*b)->prev;
    a_last->next = *b;
    (*b)->prev = a_last;
    b_last->next = *a;
    (*a)->prev = b_last;
  }
  *b = nullptr;
}

#endif
