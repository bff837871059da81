/* ag_bool.h: the boolean entries on two closed objects: union,
 * intersection, difference and trim (the part of A that B cuts away from
 * the rest), one signature for all four so that the commands can pass
 * them as one callback.  Each works on shell copies of its inputs, which
 * it never changes, and settles shells that do not cross by their
 * nesting. */
#ifndef AG_AG_BOOL_H
#define AG_AG_BOOL_H

struct AG_OB;

/* The routine under which the entries record a refused cavity in the
 * boolean's last-failure record (ag_sh_bool_last_fail), with the faces of
 * A and B that touch. */
#define AG_ERR_BOOL_CAVITY 7716

/* Each entry: (A, B, &result) with A and B anything ag_ob_to_sh turns
 * into a shell.
 * @return 0 the shell operation made the result (a new AG_SHELL);
 * @return 1 or 2 the shells do not cross and B lies inside A (1) or A
 *         inside B (2): union gives the copy of the outer one, intersection
 *         of the inner one; difference and trim of B inside A give an
 *         AG_PART of A's copy (outer 1) and B's copy reversed (outer -1);
 * @return -1 null result address (nothing touched); then *result is
 *         cleared;
 * @return -2 A or B null; -3 A and B compare equal (ag_compare, before any
 *         copy); -4 A, -5 B cannot be made a shell; -6 the shell operation
 *         failed (its own report came first; the boolean's last-failure
 *         record names the stage);
 * @return -7 union or intersection: the shells neither cross nor nest;
 *         difference or trim: A lies inside B (nothing is left);
 * @return -8 difference or trim: neither cross nor nest, or B lies inside
 *         A but one of its faces touches A within the nesting tolerance
 *         (the last-failure record names AG_ERR_BOOL_CAVITY and the face
 *         of A and of B);
 * @return -9 difference or trim: the part could not be made;
 * @return -99 result checking is on and the result failed ag_check.
 * On every failure *result is null and both copies are deleted. */
int ag_bool_union(AG_OB *A, AG_OB *B, AG_OB **result);
int ag_bool_intersect(AG_OB *A, AG_OB *B, AG_OB **result);
int ag_bool_difference(AG_OB *A, AG_OB *B, AG_OB **result);
int ag_bool_trim(AG_OB *A, AG_OB *B, AG_OB **result);

#endif
