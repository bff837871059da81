/* ag_drv.h: derivatives of one quantity with respect to another: the
 * derivatives of an inverse function, of one coordinate of a curve as a
 * function of another (Faa di Bruno), and of a curve re-parametrised by a
 * second curve whose normal plane holds it; and two small geometric
 * services on point sets: principal axes from moments, and the widest
 * pair of a list of point pairs; and the derivative frames the evaluators
 * fill. */
#ifndef AG_AG_DRV_H
#define AG_AG_DRV_H

#include "ag/ag_point.h"

/* Derivative frames over caller storage.  A curve frame node is the point
 * chain node {next (one derivative higher), prev, P}; a surface frame node
 * the point grid node {unext (one order higher in u), uprev, vnext, vprev,
 * P}, the evaluators' derivative lists. */
typedef AG_CPOINT AG_DRV_CNODE;
typedef AG_SPOINT AG_DRV_NODE;

/* Fixed-storage surface frames: the vectors of the partials of total order
 * up to k in triangle-row order (each row from pure u to pure v), then one
 * node per vector; order 5 is a 6 by 6 grid indexed (i, j). */
struct AG_FRAME_O1 {
  double V[3][3];
  AG_DRV_NODE N[3];
};
struct AG_FRAME_O2 {
  double V[6][3];
  AG_DRV_NODE N[6];
};
struct AG_FRAME_O3 {
  double V[10][3];
  AG_DRV_NODE N[10];
};
struct AG_FRAME_O4 {
  double V[15][3];
  AG_DRV_NODE N[15];
};
struct AG_FRAME_O5 {
  double V[6][6][3];
  AG_DRV_NODE N[6][6];
};

/* Order-1 and order-2 surface frames over the given nodes and vectors (S,
 * Su, Sv; S, Su, Sv, Suu, Suv, Svv): the partial (i, j) is i unext and j
 * vnext steps from S, Suv both the vnext of Su and the unext of Sv, links
 * beyond the order null.  The S node. */
AG_DRV_NODE *ag_frame_list3(AG_DRV_NODE *a, AG_DRV_NODE *b, AG_DRV_NODE *c,
                            double *Pa, double *Pb, double *Pc);
AG_DRV_NODE *ag_frame_list6(AG_DRV_NODE *a, AG_DRV_NODE *b, AG_DRV_NODE *c,
                            AG_DRV_NODE *d, AG_DRV_NODE *e, AG_DRV_NODE *f,
                            double *Pa, double *Pb, double *Pc, double *Pd,
                            double *Pe, double *Pf);
/* The frame of its own storage, linked to its order; the S node. */
AG_DRV_NODE *ag_frame_init_o1(AG_FRAME_O1 *frame);
AG_DRV_NODE *ag_frame_init_o2(AG_FRAME_O2 *frame);
AG_DRV_NODE *ag_frame_init_o3(AG_FRAME_O3 *frame);
AG_DRV_NODE *ag_frame_init_o4(AG_FRAME_O4 *frame);
/* Nodes (i, j) with i + j <= 5 linked, the others cleared. */
AG_DRV_NODE *ag_frame_init_o5(AG_FRAME_O5 *frame);
/* Curve chains: point, first, (second, third) derivative. */
void ag_frame_link2(AG_DRV_CNODE *a, AG_DRV_CNODE *b, double *Pa, double *Pb);
void ag_frame_link3(AG_DRV_CNODE *a, AG_DRV_CNODE *b, AG_DRV_CNODE *c,
                    double *Pa, double *Pb, double *Pc);
void ag_frame_link4(AG_DRV_CNODE *a, AG_DRV_CNODE *b, AG_DRV_CNODE *c,
                    AG_DRV_CNODE *d, double *Pa, double *Pb, double *Pc,
                    double *Pd);
/* A chain of n+1 nodes, node k at base + k dim: its first node; null for
 * null storage, n < 0 or dim < 1. */
AG_DRV_CNODE *ag_frame_chain_init(AG_DRV_CNODE *nodes, double *base, int n,
                                  int dim);
/* ag_frame_chain_init at the two cursors, which then move past the n+1
 * nodes and (n+1) dim doubles used; null (cursors kept) as above. */
AG_DRV_CNODE *ag_frame_chain_alloc(AG_DRV_CNODE **nodes, double **doubles,
                                   int n, int dim);

/* Highest orders the routines compute. */
#define AG_DRV_INVERSE_MAX 4
#define AG_FAA_DI_BRUNO_MAX 9
#define AG_DRV_COMPOSE_MAX 2

/* ------------------------------------------------------------------------
 * Derivatives of inverse and composed functions
 * ------------------------------------------------------------------------ */
/* From f[0..n], the value and derivatives of x(t), the derivatives of the
 * inverse t(x): g[0] = f[0], g[k] = d^k t / dx^k for k = 1..min(n, 4).
 * Returns 0; -1 when n >= 1 and f[1] is 0 (only g[0] is written). */
int ag_drv_inverse(const double *f, double *g, int n);

/* Derivatives of y over x of a curve, with x = (D_k - P) . U and y =
 * (D_k - P) . V taken from the derivative list D (point, first derivative,
 * ...; n+1 nodes of dim coordinates): values[k] = d^k y / dx^k for
 * k = 0..n.  work holds n+1 doubles for the inverse derivatives (null: a
 * local array).  Returns 0; -1 when n lies outside 0..4, when D has fewer
 * than n+1 nodes, or when dx/dt is 0 for n >= 1 (values not written). */
int ag_drv_y_of_x(AG_CPOINT *D, int n, const double *P, const double *U,
                  const double *V, double *values, double *work, int dim);

/* d^k y / dx^k of y(t(x)) by Faa di Bruno's formula, from y[0..k], the
 * derivatives of y in t, and g[1..k], those of t in x (g[0] unused).
 * The arrays stay in module state for ag_faa_di_bruno_term; one caller at
 * a time.  Returns 0.0 for k outside 0..9 (not computed). */
double ag_faa_di_bruno(const double *y, const double *g, int k);

/* One partial sum of the formula over the arrays of the last
 * ag_faa_di_bruno call: the partitions of n into parts of at most m, with
 * j parts chosen already (see the source).  0.0 before any call. */
double ag_faa_di_bruno_term(int m, int n, int j);

/* The derivatives of A(s(t)) in t, where s(t) keeps A(s) in the normal
 * plane of curve B at t: (A(s) - B(t)) . B'(t) = 0.  A holds A0, A1, A2
 * (at least n+1 nodes), B holds B0 .. B(n+1), out receives orders 0..n
 * (n from 0 to 2; larger n are computed to 2), each of dim coordinates.
 * *status: 0 done; 1 when A1 . B1 is exactly 0 (only order 0 written);
 * -1 when a list has too few nodes for n (nothing written). */
void ag_drv_compose2(AG_CPOINT *A, AG_CPOINT *B, AG_CPOINT *out, int n,
                     int dim, int *status);

/* Highest orders of the surface-along-a-curve derivatives. */
#define AG_DRV_PCRV_MAX 4
#define AG_DRV_PCRV2_MAX 3

/* Derivatives 0 to n of R(t) = S(u(t), v(t)) into out (n + 1 nodes of dim
 * coordinates): uv holds (u, v), (u', v'), ... (min(n, 4) + 1 nodes of 2
 * doubles), S the frame at (u, v) with the partials to order min(n, 4).
 * Orders above AG_DRV_PCRV_MAX are set to zero.
 * 0: done.  -1: n < 0, dim < 1, or a chain or frame too short (nothing
 * written). */
int ag_drv_srf_pcrv(AG_DRV_CNODE *uv, AG_DRV_NODE *S, AG_DRV_CNODE *out, int n, int dim);

/* Derivatives 1 to n of the closest-point curve of the space curve R on
 * the surface, the foot (u(t), v(t)) keeping S - R normal to Su and Sv.
 * R holds R, R', ... (n + 1 nodes), S the frame at the foot with the
 * partials to order n + 1.  Outputs (null: not asked), n + 1 nodes each:
 * uv gets (u^(k), v^(k)) at k = 1..n (node 0 untouched), P the curve
 * S(u(t), v(t)) at k = 0..n, D the offset S - R at k = 0..n.
 * 0: done.  1: the 2 by 2 system of some order was refused (that order's
 * (u, v) derivatives are zero, the outputs still written).  -1: n outside
 * 0..AG_DRV_PCRV2_MAX, or a chain or frame too short (nothing written). */
int ag_drv_srf_pcrv2(AG_DRV_CNODE *R, AG_DRV_NODE *S, AG_DRV_CNODE *uv, AG_DRV_CNODE *P,
                     AG_DRV_CNODE *D, int n);

/* The meeting point of two surfaces moving along direction d, with A and
 * B their order-n frames (n 1 or 2; order 1 frames for n = 1) at a common
 * point, parametrised by the height d . P: its derivatives 0 to n into
 * out (n + 1 nodes).  n 0 (or below) writes the midpoint of A and B only;
 * otherwise node 0 gets A's point.  *status 0; 1 a frame or chain too
 * short; else ag_m_invert's code for a singular 4 by 4 system (the
 * tangent planes parallel, or d along the meeting's normal plane). */
void ag_drv_ssx_crv(AG_DRV_NODE *A, AG_DRV_NODE *B, AG_DRV_CNODE *out, const double *d, int n,
                    int *status);
/* Derivatives 0 to n of the meeting of A and B along a tedge whose curve
 * chain R holds its point and n + 1 derivatives: ag_drv_ssx_crv along R'
 * re-expressed in R's parameter (ag_drv_compose2).  *status 0; 2 n
 * outside 0..2; 1 a chain too short or (from ag_drv_compose2) the meeting
 * runs across R; otherwise ag_drv_ssx_crv's code. */
void ag_drv_te_order(AG_DRV_NODE *A, AG_DRV_NODE *B, AG_DRV_CNODE *R, AG_DRV_CNODE *out, int n,
                     int *status);

/* ------------------------------------------------------------------------
 * Unit normals and offsets with their partials
 * ------------------------------------------------------------------------ */
/* Highest order in either parameter of the node table and the scalar
 * tables. */
#define AG_DRV_TABLE_MAX 4
/* Machine epsilon of the normal tests. */
#define AG_DRV_EPS 2.220446049250313e-16
/* Routine ids on the error hook (error 1, category 904, severity 2): the
 * squared normal length below machine epsilon, and a normal length too
 * small against the size of the normal. */
#define AG_ERR_DRV_SQRT 4195
#define AG_ERR_DRV_UNIT 4191

/* A scalar table: row i (the order in u) of five doubles, entry j the
 * order in v. */
typedef double AG_DRV_ROW[AG_DRV_TABLE_MAX + 1];

/* The pairs (i, j) of the partials up to (nu, nv): i <= nu, j <= nv and
 * i + j <= max(nu, nv). */
int ag_drv_in_triangle(int i, int j, int nu, int nv);

/* Fills entry 5 i + j of table with the vector of the frame's node (i, j)
 * for the pairs up to (nu, nv); the other entries are left as they were.
 * 0: done.  -1: nu or nv outside 0..4, or a node of the triangle missing
 * (the entries before it are written). */
int ag_drv_node_table(AG_DRV_NODE *frame, double **table, int nu, int nv);

/* The partials up to (nu, nv) of N = Su x Sv by the Leibniz rule, Su and
 * Sv being the nodes (1, 0) and (0, 1) of a surface frame that holds the
 * partials to (nu + 1, nv + 1); written into frame N (3-vectors), highest
 * total order first.  0; -1 a frame too short or orders outside 0..4. */
int ag_drv_su_x_sv(AG_DRV_NODE *Su, AG_DRV_NODE *Sv, AG_DRV_NODE *N, int nu, int nv);

/* The partials up to (nu, nv) of g = N . N into g.  0; -1 a frame too
 * short or orders outside 0..4. */
int ag_drv_dot_self(AG_DRV_NODE *N, AG_DRV_ROW *g, int nu, int nv, int dim);

/* The partials of h = sqrt(g).  0; 1 when g00 is below machine epsilon
 * (error hook AG_ERR_DRV_SQRT, h not written). */
int ag_drv_sqrt_fn(AG_DRV_ROW *g, AG_DRV_ROW *h, int nu, int nv, int *status);

/* The partials of n = N / h into frame n (which may be N itself).  0; 1
 * when |h00| < (|N00|_1 + eps) eps (error hook AG_ERR_DRV_UNIT, n not
 * written); -1 a frame too short. */
int ag_drv_unit_div(AG_DRV_NODE *N, AG_DRV_ROW *h, AG_DRV_NODE *n, int nu, int nv, int dim,
                    int *status);

/* The partials of the unit normal N / |N| into n (which may be N): the
 * three steps above.  0; 1 a vanishing normal (its error reported, n not
 * written); -1 a frame too short or orders outside 0..4. */
int ag_drv_unit_nrm(AG_DRV_NODE *N, AG_DRV_NODE *n, int nu, int nv, int dim, int *status);

/* out = S + d n for the partials up to (nu, nv); out may be n.  0; -1 a
 * frame too short or orders outside 0..4. */
int ag_drv_offset_add(AG_DRV_NODE *S, double d, AG_DRV_NODE *n, AG_DRV_NODE *out, int nu,
                      int nv, int dim);

/* The partials up to (nu, nv) (at most (4, 4)) of the offset S + d n of
 * the surface whose frame S holds the partials to (nu + 1, nv + 1); d is
 * negated for flip != 0.  out (distinct from S) holds N, then n, then the
 * offset.  0: the offset written.  1: the normal vanishes (the error hook
 * was called with AG_ERR_DRV_SQRT or AG_ERR_DRV_UNIT; out holds no
 * offset).  -1: a frame too short or orders outside 0..4. */
int ag_fil_fit_entry(AG_DRV_NODE *S, double d, int flip, AG_DRV_NODE *out, int nu, int nv,
                     int *status);

/* The first partials of the inverse of the plane map whose frame holds
 * (xu, yu) at node (1, 0) and (xv, yv) at (0, 1): (ux, vx) into out's
 * node (1, 0), (uy, vy) into (0, 1).  0; 1 when the Jacobian's
 * determinant is exactly 0 or a node is missing (nothing written). */
int ag_drv_inv2x2(AG_DRV_NODE *map, AG_DRV_NODE *out);

/* ag_drv_inv2x2, then the second partials of the inverse from the map's
 * second partials (nodes (2, 0), (1, 1), (0, 2)): (uxx, vxx), (uxy, vxy),
 * (uyy, vyy) into out's nodes (2, 0), (1, 1), (0, 2).  0; 1 singular (a
 * zero determinant or a refused 3 by 3 solve; the second partials then
 * not written) or a node missing. */
int ag_drv_inv_map2(AG_DRV_NODE *map, AG_DRV_NODE *out);

/* Derivative chains (node k the k-th derivative, n + 1 nodes) of
 * products, lengths and unit vectors, by the Leibniz rule.  Scalar chains
 * are arrays of n + 1 doubles.  Orders to AG_DRV_CHAIN_MAX. */
#define AG_DRV_CHAIN_MAX 6
/* out = f A (out may be A).  0; -1 a chain too short, n or dim (1..3) out
 * of range. */
int ag_drv_chain_scale(const double *f, AG_DRV_CNODE *A, AG_DRV_CNODE *out, int n, int dim);
/* out = A x B (3-vectors; out may be A or B).  0; -1 as above. */
int ag_drv_chain_cross(AG_DRV_CNODE *A, AG_DRV_CNODE *B, AG_DRV_CNODE *out, int n);
/* g = V . V.  0; -1 as above. */
int ag_drv_chain_dot_self(AG_DRV_CNODE *V, double *g, int n, int dim);
/* l = sqrt(g).  0; 1 when l vanishes with n >= 1; -1 for g0 < 0 or n out
 * of range. */
int ag_drv_chain_len(const double *g, double *l, int n);
/* U = V / |V| (U may be V).  0; 1 when V is degenerate: |V| below eps
 * (eps + the sum of |l^(k)|); -1 as above. */
int ag_drv_chain_unit(AG_DRV_CNODE *V, AG_DRV_CNODE *U, int n, int dim);

/* ------------------------------------------------------------------------
 * Principal axes and the widest pair
 * ------------------------------------------------------------------------ */
/* Most Jacobi rotations of the principal-axes search. */
#define AG_QUADRIC_AXES_ROTATIONS 100

/* The principal axes X1, X2, X3 and moments m1, m2, m3 of inertia about Q
 * from the ten moments c about P (c0 mass, c1..c3 first moments of x, y,
 * z, c4..c6 of x^2, y^2, z^2, c7..c9 of yz, xz, xy), ordered and signed
 * as the right-handed frame nearest to the coordinate axes.  tol is the
 * Jacobi tolerance on off-diagonal entries.  *status: 0, or 1 when the
 * iteration needed more than AG_QUADRIC_AXES_ROTATIONS rotations (the
 * outputs then come from the last iterate). */
void ag_quadric_axes(const double *c, const double *P, const double *Q,
                     double tol, double *X1, double *X2, double *X3,
                     double *m1, double *m2, double *m3, int *status);

/* The widest of the pairs (1st, 2nd), (3rd, 4th), ... of a point list: the
 * first pair of the largest squared distance is written to P1 and P2
 * (only a pair at a distance above 0 is written).  Returns 1 when a pair
 * was written and its squared distance is at least bound; 0 for a null
 * list, fewer than 2 or an odd number of points, no pair apart, or a
 * widest squared distance below bound. */
int ag_cpl_max_pair_gap(AG_CP_LIST *list, double *P1, double *P2, double bound);

#endif
