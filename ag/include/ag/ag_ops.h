/* ag_ops.h: generic operations on kernel objects.  Each checks that the
 * object's class has the level the operation needs (the is-a walk) and
 * calls the matching slot of its class record, adding the kernel-wide
 * conventions (+500 compare results, null trimming of evaluation requests,
 * unit tangents and normals at degenerate points, parametric tolerances at
 * domain ends, transform matrices).  A missing object, class or slot gives
 * the failure result listed; none of them reports through a status word. */
#ifndef AG_AG_OPS_H
#define AG_AG_OPS_H

struct AG_OB;
struct AG_MMBOX;

/* ------------------------------------------------------------------------
 * Object level (any class)
 * ------------------------------------------------------------------------ */
/* The class check: 0 valid, k the first failed check message; -1 null
 * object; -2 class id 0; -3 no registered class for the id, or its name
 * leads to another id; -4 the class has no check slot. */
int ag_check(AG_OB *ob);
/* 0 when both are null or the class compare finds no difference; -1 only a
 * is null; -2 only b is null; -3 no record for a's class (or no compare
 * slot); -4 different class ids; else the compare's first difference plus
 * 500 (a negative compare result is returned unchanged). */
int ag_compare(AG_OB *a, AG_OB *b);
/* A new independent copy; null for a null object, an unregistered class or
 * a failed copy. */
AG_OB *ag_ob_copy(AG_OB *ob);
/* A new empty object of the class with mbk_hanger null; null when the id
 * has no record or creation fails. */
AG_OB *ag_ob_new(int id);
/* Clears mbk_hanger and returns the class delete's result (0 from the
 * classes of this kernel); *ob is null afterwards.  0 without doing
 * anything for a null address or object; -1 without doing anything for an
 * object of an unregistered class or of a class without a delete: it is
 * not freed and *ob still holds it. */
int ag_ob_delete(AG_OB **ob);
/* A second entry point with exactly the behaviour of ag_ob_delete. */
int ag_ob_delete_w(AG_OB **ob);
/* Deletes an object through a pointer of its own record type. */
template <typename T>
inline int ag_ob_delete_as(T **ob) {
  AG_OB *o = ob ? *ob : nullptr;
  const int r = ag_ob_delete(&o);
  if (ob) *ob = static_cast<T *>(o);
  return r;
}
/* The next and previous object of its ring and its owner; null for a null
 * object or a class that has none. */
AG_OB *ag_ob_next(AG_OB *ob);
AG_OB *ag_ob_prev(AG_OB *ob);
AG_OB *ag_ob_owner(AG_OB *ob);
/* The number of sub-objects; 0 for a null object. */
int ag_ob_count(AG_OB *ob);
/* The i-th sub-object (negative i counts from the end); null for a null
 * object or none. */
AG_OB *ag_ob_get(AG_OB *ob, int i);
/* Bytes held by the object and all it owns; 0 for a null object. */
long ag_ob_size(AG_OB *ob);
/* The class's visit hook; 0 for a null object (or no hook), -1 when the
 * hook or a visited part fails. */
int ag_ob_visit(AG_OB *ob);

/* ------------------------------------------------------------------------
 * Geometric level (is-a AG_GOB; other objects give null or -1)
 * ------------------------------------------------------------------------ */
/* The kept bounding box, computed when missing; null when none. */
AG_MMBOX *ag_box(AG_OB *ob);
/* Recomputes the kept box: the slot's result, -1 for other objects. */
int ag_box_update(AG_OB *ob);
/* Copies the box corners into min and max (either may be null). */
int ag_box_get(AG_OB *ob, double *min, double *max);
/* Stores the given corners (either may be null) as the object's box. */
int ag_box_set(AG_OB *ob, const double *min, const double *max);
/* The object's dimension; -1 for null and objects below the level. */
int ag_dim(AG_OB *ob);
/* Reflects the object in the plane through point with unit normal: the
 * slot's result; -1 without dimension 2 or more or without both vectors. */
int ag_mirror(AG_OB *ob, const double *point, const double *normal);
/* Scales about centre: the slot's result; -1 without dimension 1 or more
 * or without a centre. */
int ag_scale(AG_OB *ob, const double *centre, double factor);
/* Moves the object by vector: the slot's result; -1 as for ag_scale. */
int ag_translate(AG_OB *ob, const double *vector);
/* Applies the (d+1) by (d+1) matrix rows (d the dimension, the last row the
 * projective row): the slot's result; -1 without d >= 1, the row array or
 * any of its d+1 rows. */
int ag_transform(AG_OB *ob, double **rows);
/* Applies a 4 by 4 row-major matrix to an object of dimension 1 to 3 (the
 * first d entries of each of the first d rows and of the fourth row, each
 * with its fourth entry): ag_transform's result; -1 for other dimensions
 * or a null matrix. */
int ag_xform(AG_OB *ob, const double *m16);
/* Rotates by angle degrees about the axis through point (a direction of
 * any nonzero length): 0 doing nothing for an angle of +0 or -0; -1
 * without both vectors, for a zero axis in 3-D or for a dimension other
 * than 2 or 3; in 2-D the axis must lie along z (-1 otherwise) and
 * the rotation turns the plane about (point[0], point[1]); else the matrix
 * slot's result. */
int ag_rotate(AG_OB *ob, const double *point, const double *axis,
              double angle);
/* Projects the object orthogonally onto the plane through point with unit
 * normal: the matrix slot's result; -1 without dimension 2 or more or
 * without both vectors, or when the work row cannot be allocated. */
int ag_ob_proj_plane(AG_OB *ob, const double *point, const double *normal);

/* The process-wide scratch matrix of the transforms: n by n (n = dimension
 * + 1) with row pointers, static up to 5 by 5 and from the heap above; null
 * for n < 1 or a failed allocation.  Valid until the next request. */
double **ag_m_scratch(int n);

/* ------------------------------------------------------------------------
 * Parametric level (is-a AG_POB; -1 otherwise or for a null array)
 * ------------------------------------------------------------------------ */
/* The parameters of the object's point closest to point. */
int ag_pt_param(AG_OB *ob, const double *point, double *params);
/* The domain: {tmin, tmax}, or {umin, vmin, umax, vmax}; negative when
 * the object has none. */
int ag_domain(AG_OB *ob, double *domain);
/* Whether point lies on the object within tol, with its parameters. */
int ag_pt_on_ob(AG_OB *ob, const double *point, double tol, double *params);

/* ------------------------------------------------------------------------
 * One-parameter level (is-a AG_POB1)
 * ------------------------------------------------------------------------ */
/* Point and derivatives up to n into P[0..n] from the side (-1 left, +1
 * right): trailing null pointers lower n; 0 without evaluating when even
 * P[0] is null; -1 for n < 0, a null array or object, or another level;
 * else the eval slot's result (negative failure, 0 smooth at t, positive
 * when t is a knot where the derivatives may differ). */
int ag_eval1_side(double t, AG_OB *ob, int side, int n, double **P);
/* ag_eval1_side from the right with n = 0, 1, 2. */
int ag_eval1_0(double t, AG_OB *ob, double *P);
int ag_eval1_1(double t, AG_OB *ob, double *P, double *D1);
int ag_eval1_2(double t, AG_OB *ob, double *P, double *D1, double *D2);
/* The same from the left. */
int ag_eval1_0_left(double t, AG_OB *ob, double *P);
int ag_eval1_1_left(double t, AG_OB *ob, double *P, double *D1);
/* Point, unit tangent and curvature vector (any may be null) from the
 * side: the evaluation's result; -1 when it fails, for dimension below 1,
 * for a failed work-array allocation, or when the tangent is degenerate
 * and ag_tan_degen cannot supply one. */
int ag_eval1_geom(double t, AG_OB *ob, int side, double *P, double *T,
                  double *K);
/* ag_eval1_geom from the right / left with only the tangent or only the
 * curvature vector. */
int ag_eval1_tan(double t, AG_OB *ob, double *T);
int ag_eval1_curv(double t, AG_OB *ob, double *K);
int ag_eval1_tan_left(double t, AG_OB *ob, double *T);
int ag_eval1_curv_left(double t, AG_OB *ob, double *K);
/* Unit tangent T and curvature vector K from the derivatives D1, D2
 * (either output may be null): 0; 1 when |D1| <= eps (T and K cleared);
 * -1 for a null D1, a null D2 with K wanted, d < 1, eps < 0 or a failed
 * work-array allocation. */
int ag_tan_curv(const double *D1, const double *D2, double eps, int d,
                double *T, double *K);
/* A unit tangent where the first derivative vanishes, from the side (-1
 * the arrival direction, else the departure): from the control points at
 * a clamped end, else the second derivative from that side (negated from
 * the left).  0; -1 when none can be had or the class offers no such
 * tangent. */
int ag_tan_degen(AG_OB *ob, double t, int side, double *T);
/* The number of non-empty knot spans; -1 for other objects. */
int ag_nknots(AG_OB *ob);
/* Writes the distinct knots of the domain (ag_nknots + 1 values) and
 * returns their number; -1 for a null array or other objects. */
int ag_knots(AG_OB *ob, double *values);
/* The locate slot: 0 outside the domain, positive class codes inside. */
int ag_pob1_locate(AG_OB *ob, double t);
/* Cuts at t: the piece before t as a new object (the object keeps the
 * rest); null for other objects, without a domain, or when t <= tmin +
 * tol; the object itself when t >= tmax - tol (tol = |tmax - tmin| 1e-10). */
AG_OB *ag_pob1_split(AG_OB *ob, double t);
/* A new object for the part between a and b; null when b - a <= tol, or a
 * copy or split fails. */
AG_OB *ag_pob1_sub(AG_OB *ob, double a, double b);
/* 1 when the object is tangent-continuous at t (within the angle
 * tolerance), else 0. */
int ag_crv_g1_at(AG_OB *ob, double t);

/* ------------------------------------------------------------------------
 * Two-parameter level (is-a AG_POB2)
 * ------------------------------------------------------------------------ */
/* The eval slot (no trimming of null pointers); -1 for n < 0, a null array
 * or object, or another level. */
int ag_eval2_side(double u, double v, AG_OB *ob, int quadrant, int n,
                  double **P);
/* ag_eval2_side in quadrant 1 with n = 0, 1, 2. */
int ag_eval2_0(double u, double v, AG_OB *ob, double *P);
int ag_eval2_1(double u, double v, AG_OB *ob, double *P, double *Pu,
               double *Pv);
int ag_eval2_2(double u, double v, AG_OB *ob, double *P, double *Pu,
               double *Pv, double *Puu, double *Puv, double *Pvv);
/* Unit normal of a three-dimensional two-parameter object from the
 * quadrant (P, Pu, Pv may be null): 0 from Pu x Pv; 1 where a partial
 * vanishes or they are parallel, from the derivative of Pu x Pv into the
 * quadrant; a failed evaluation's negative result; -1 without a domain or
 * when no normal can be normalised. */
int ag_eval2_nrm_side(double u, double v, AG_OB *ob, int quadrant,
                      double *P, double *Pu, double *Pv, double *N);
int ag_eval2_pt_nrm(double u, double v, AG_OB *ob, int quadrant, double *P,
                    double *N);
int ag_eval2_nrm(double u, double v, AG_OB *ob, int quadrant, double *N);
/* The numbers of knot spans in u and v (either output may be null). */
int ag_nknots2(AG_OB *ob, int *count_u, int *count_v);
/* The distinct knots in u and v (either array may be null). */
int ag_knots2(AG_OB *ob, double *u_values, double *v_values);
/* The iso-parameter curve at t in direction 1 (u = t) or 2 (v = t) as a
 * new object; null for another direction or object, without a domain, or
 * when t lies more than tol = (hi - lo) 1e-10 outside that range. */
AG_OB *ag_iso_crv(AG_OB *ob, double t, int direction);

/* ------------------------------------------------------------------------
 * Whole objects
 * ------------------------------------------------------------------------ */
/* Reverses the orientation: splines and curves keep their start parameter,
 * curve lists flip each curve, lists each member.  0; -1 for a null
 * object; -2 for classes it does not handle (surfaces, faces, shells,
 * parts and assemblies until their reversals are built, and every class
 * without an orientation). */
int ag_ob_flip(AG_OB **ob);
/* A frame of the plane of a planar object (any output may be null): 0
 * found; 1 no plane (a straight curve; Y and N cleared); -1 failure or an
 * unhandled class. */
int ag_ob_plane(AG_OB *ob, double *P, double *X, double *Y, double *N);
/* 1 when the curve or surface is tangent-continuous at all its interior
 * knots within the angle tolerance, else 0 (also for other objects). */
int ag_ob_is_g1(AG_OB *ob);
/* Another name of ag_ob_is_g1. */
inline int ag_is_smooth(AG_OB *ob) { return ag_ob_is_g1(ob); }

#endif
