/* TRANSFRM.cpp: the library's 4 x 4 transform: tests, product, inverse, the
 * builders (translation, rotation, scales, alignments, oblique projection)
 * and their application to points, vectors, Bezier pieces, curves,
 * surfaces and the placements of the primitive solids. */
#include <math.h>
#include <string.h>

#include "af_check.h"

/* Dot products at or above this bound count as parallel unit vectors: one
 * minus the square root of the double epsilon, as a float-rounded value. */
static const double kParallelCosine = 1.0 - AF_SQRT_EPSILON;

/* ------------------------------------------------------------------------
 * Tests and algebra
 * ------------------------------------------------------------------------ */

/* Returns 1 for the exact identity, else 0 (also for a null transform). */
int AF_IsIdentityXform(const AF_XFORM xform) {
  if (!xform) return 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (xform[i][j] != (i == j ? 1.0 : 0.0)) return 0;
  return 1;
}

/* Returns 1 when all sixteen entries are zero of either sign, else 0 (also
 * for a null transform). */
int AF_IsZeroXform(const AF_XFORM xform) {
  if (!xform) return 0;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (xform[i][j] != 0.0) return 0;
  return 1;
}

/* Returns 0, or AF_ILLEGAL_INPUT for a null transform. */
int AF_IdentityXform(AF_XFORM xform) {
  AF_CHECK(!(!xform));
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) xform[i][j] = (i == j) ? 1.0 : 0.0;
  return 0;
}

/* Product = A B (B applied first), formed in a temporary so that Product may
 * be A or B.  Returns 0, or AF_ILLEGAL_INPUT for a null argument. */
int AF_MultiplyXform(const AF_XFORM A, const AF_XFORM B, AF_XFORM Product) {
  AF_CHECK(!(!A || !B || !Product));
  double t[4][4];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      t[i][j] = A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j] +
                A[i][3] * B[3][j];
  memcpy(Product, t, sizeof t);
  return 0;
}

/* Gauss-Jordan elimination with partial pivoting on [xform | I].  The input
 * is copied first, so inverse may be xform; on failure inverse is not
 * written.  Returns 0, -1 for a singular matrix (reported), or
 * AF_ILLEGAL_INPUT for a null argument. */
int AF_InvertXform(const AF_XFORM xform, AF_XFORM inverse) {
  AF_CHECK(!(!xform || !inverse));
  double r[4][8];
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      r[i][j] = xform[i][j];
      r[i][4 + j] = (i == j) ? 1.0 : 0.0;
    }
  for (int k = 0; k < 4; k++) {
    int p = k;
    double big = fabs(r[k][k]);
    for (int i = k + 1; i < 4; i++)
      if (fabs(r[i][k]) > big) {
        big = fabs(r[i][k]);
        p = i;
      }
    if (p != k)
      for (int j = 0; j < 8; j++) {
        const double t = r[k][j];
        r[k][j] = r[p][j];
        r[p][j] = t;
      }
    const double pivot = r[k][k];
    /* The singularity tests tighten as fewer rows are left to choose from:
     * the last pivot has no alternative, so only an exact zero stops it. */
    const bool singular = (k < 2)    ? big == 0.0
                          : (k == 2) ? fabs(pivot) * AF_EPSILON == 0.0
                                     : pivot == 0.0;
    if (singular) {
      AF_Error(__FILE__, __LINE__, "AF_InvertXform: singular matrix");
      return -1;
    }
    const double rp = 1.0 / pivot;
    for (int j = k + 1; j < 8; j++) r[k][j] *= rp;
    const double bound = fabs(pivot) * AF_EPSILON;
    for (int i = k + 1; i < 4; i++) {
      const double f = r[i][k];
      if (fabs(f) > bound)
        for (int j = k + 1; j < 8; j++) r[i][j] -= f * r[k][j];
    }
  }
  for (int k = 3; k >= 1; k--)
    for (int i = k - 1; i >= 0; i--) {
      const double f = r[i][k];
      if (fabs(f) > AF_EPSILON)
        for (int j = 4; j < 8; j++) r[i][j] -= f * r[k][j];
    }
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) inverse[i][j] = r[i][4 + j];
  return 0;
}

/* Inverse of a 3 x 3 matrix (row after row) through the 4 x 4 inverse; M and
 * inverse may be the same array, and inverse is left as it was on failure.
 * Returns 0, -1 for a singular matrix, or AF_ILLEGAL_INPUT. */
int AF_Invert3x3Matrix(const double *M, double *inverse) {
  AF_CHECK(!(!M || !inverse));
  AF_XFORM x, xi;
  AF_IdentityXform(x);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) x[i][j] = M[3 * i + j];
  const int rc = AF_InvertXform(x, xi);
  if (rc) return rc;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) inverse[3 * i + j] = xi[i][j];
  return 0;
}

/* ------------------------------------------------------------------------
 * Builders
 * ------------------------------------------------------------------------ */

/* Identity with column 3 = Delta.  Returns 0, or AF_ILLEGAL_INPUT (a null
 * Delta leaves the identity). */
int AF_TranslationXform(const double *Delta, AF_XFORM xform) {
  AF_CHECK(!(!xform));
  AF_IdentityXform(xform);
  AF_CHECK(!(!Delta));
  for (int i = 0; i < 3; i++) xform[i][3] = Delta[i];
  return 0;
}

/* Counter-clockwise rotation about Axis (null: z; not normalised) through
 * Center (null: the origin) by the angle of the given sine and cosine.
 * Returns 0, or AF_ILLEGAL_INPUT for a null transform. */
int AF_RotationXform(const double *Axis, const double *Center, double sine,
                     double cosine, AF_XFORM xform) {
  AF_CHECK(!(!xform));
  AF_IdentityXform(xform);
  if (sine == 0.0 && cosine == 1.0) return 0;
  const double x = Axis ? Axis[0] : 0.0, y = Axis ? Axis[1] : 0.0,
               z = Axis ? Axis[2] : 1.0;
  const double s = sine, c = cosine, t = 1.0 - cosine;
  xform[0][0] = x * x * t + c;
  xform[0][1] = x * y * t - s * z;
  xform[0][2] = x * z * t + s * y;
  xform[1][0] = x * y * t + s * z;
  xform[1][1] = y * y * t + c;
  xform[1][2] = y * z * t - s * x;
  xform[2][0] = x * z * t - s * y;
  xform[2][1] = y * z * t + s * x;
  xform[2][2] = z * z * t + c;
  if (Center)
    for (int i = 0; i < 3; i++)
      xform[i][3] = Center[i] - (xform[i][0] * Center[0] + xform[i][1] * Center[1] +
                                 xform[i][2] * Center[2]);
  return 0;
}

/* Uniform scale about Center (null: the origin).  Returns 0, or
 * AF_ILLEGAL_INPUT (a zero scale leaves the identity). */
int AF_ScaleXform(double scale, const double *Center, AF_XFORM xform) {
  AF_CHECK(!(!xform));
  AF_IdentityXform(xform);
  AF_CHECK(!(scale == 0.0));
  for (int i = 0; i < 3; i++) {
    xform[i][i] = scale;
    if (Center) xform[i][3] = (1.0 - scale) * Center[i];
  }
  return 0;
}

/* Scale by s0, s1, s2 along Dir0, Dir1, Dir2 (unit and mutually
 * perpendicular for a true scale; null counts as zero) through Base (null:
 * the origin).  Returns 0, or AF_ILLEGAL_INPUT for a null transform. */
int AF_GetNonuniformScaleXform(double s0, const double *Dir0, double s1,
                               const double *Dir1, double s2,
                               const double *Dir2, const double *Base,
                               AF_XFORM xform) {
  AF_CHECK(!(!xform));
  if (s1 == s0 && s2 == s0) return AF_ScaleXform(s0, Base, xform);
  AF_IdentityXform(xform);
  const double *dirs[3] = {Dir0, Dir1, Dir2};
  const double scales[3] = {s0, s1, s2};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      double v = 0.0;
      for (int k = 0; k < 3; k++)
        if (dirs[k]) v += scales[k] * dirs[k][i] * dirs[k][j];
      xform[i][j] = v;
    }
  if (Base)
    for (int i = 0; i < 3; i++)
      xform[i][3] = Base[i] - (xform[i][0] * Base[0] + xform[i][1] * Base[1] +
                               xform[i][2] * Base[2]);
  return 0;
}

/* Half turn about the unit axis a: 2 a a^T - I in the upper left block of
 * the identity. */
static void HalfTurnXform(const double a[3], AF_XFORM xform) {
  AF_IdentityXform(xform);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) xform[i][j] = 2.0 * a[i] * a[j] - (i == j ? 1.0 : 0.0);
}

/* Rotation about the origin that turns UnitV0 into UnitV1.  For opposite
 * vectors (within kParallelCosine) the axis of their cross product is
 * unreliable: the rotation is then a half turn about a perpendicular of
 * UnitV0, which takes it to -UnitV0, followed by the small turn from
 * -UnitV0 to UnitV1 (none when they are exactly opposite).  Returns 0, or
 * AF_ILLEGAL_INPUT for a null argument. */
int AF_GetAlignVectorsXform(const double *UnitV0, const double *UnitV1,
                            AF_XFORM xform) {
  AF_CHECK(xform);
  AF_CHECK(UnitV0 && UnitV1);
  AF_IdentityXform(xform);
  if (UnitV0 == UnitV1) return 0;
  const double c = AF_DotProduct(3, UnitV0, UnitV1);
  if (c >= kParallelCosine) return 0;
  double axis[3], s = 0.0;
  const int rc = AF_CrossProduct(UnitV0, UnitV1, axis, &s);
  if (rc == 0 && s != 0.0 && c > -kParallelCosine) {
    if (AF_UnitVector(3, axis, axis)) return 0;
    return AF_RotationXform(axis, nullptr, s, c, xform);
  }
  if (c >= 0.0) return 0;
  double P[3];
  if (AF_GetVectorPerpendicular(3, UnitV0, P) != 0) return 0; /* UnitV0 is zero */
  HalfTurnXform(P, xform);
  const double minus_v0[3] = {-UnitV0[0], -UnitV0[1], -UnitV0[2]};
  double rest_sine = 0.0;
  if (AF_CrossProduct(minus_v0, UnitV1, axis, &rest_sine) == 0 && rest_sine != 0.0 &&
      AF_UnitVector(3, axis, axis) == 0) {
    AF_XFORM rest;
    AF_RotationXform(axis, nullptr, rest_sine, AF_DotProduct(3, minus_v0, UnitV1), rest);
    AF_MultiplyXform(rest, xform, xform);
  }
  return 0;
}

/* Translation, uniform scale and rotation that carry the segment A0-A1 onto
 * B0-B1.  Returns 0 (also when nothing moves), 1 when the target is shorter
 * than the tolerance and everything collapses to its midpoint, -1 when the
 * source is shorter than the tolerance but the target is not, or
 * AF_ILLEGAL_INPUT. */
int AF_GetAlignXform(const double *A0, const double *A1, const double *B0,
                     const double *B1, double tolerance, AF_XFORM xform) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!A0 || !A1 || !B0 || !B1 || tolerance < 0.0));
  AF_IdentityXform(xform);
  if (AF_Distance(3, A0, B0) <= tolerance && AF_Distance(3, A1, B1) <= tolerance)
    return 0;
  const double La = AF_Distance(3, A0, A1), Lb = AF_Distance(3, B0, B1);
  if (La <= tolerance && Lb > tolerance) return -1;
  const double scale = (La > tolerance && Lb > tolerance) ? Lb / La : 0.0;
  double Ma[3], Mb[3], delta[3];
  for (int i = 0; i < 3; i++) {
    Ma[i] = 0.5 * (A0[i] + A1[i]);
    Mb[i] = 0.5 * (B0[i] + B1[i]);
    delta[i] = Mb[i] - Ma[i];
  }
  const double *centre = Ma;
  if (AF_VectorLength(3, delta) > tolerance) {
    AF_TranslationXform(delta, xform);
    centre = Mb;
  }
  if (scale == 0.0) {
    memset(xform, 0, sizeof(AF_XFORM));
    for (int i = 0; i < 3; i++) xform[i][3] = Mb[i];
    xform[3][3] = 1.0;
    return 1;
  }
  AF_XFORM step;
  if (scale != 1.0) {
    AF_ScaleXform(scale, centre, step);
    AF_MultiplyXform(step, xform, xform);
  }
  double Ua[3], Ub[3];
  for (int i = 0; i < 3; i++) {
    Ua[i] = A1[i] - A0[i];
    Ub[i] = B1[i] - B0[i];
  }
  if (AF_UnitVector(3, Ua, Ua) || AF_UnitVector(3, Ub, Ub)) return -1;
  double c = AF_DotProduct(3, Ua, Ub);
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  double axis[3] = {Ua[1] * Ub[2] - Ua[2] * Ub[1], Ua[2] * Ub[0] - Ua[0] * Ub[2],
                    Ua[0] * Ub[1] - Ua[1] * Ub[0]};
  double s = AF_VectorLength(3, axis);
  if (s != 0.0)
    for (int i = 0; i < 3; i++) axis[i] /= s;
  if (s > 1.0) {
    s = 1.0;
    c = 0.0;
  } else if (c == 1.0 || c == -1.0) {
    s = 0.0;
  }
  if (scale * s <= tolerance) {
    if (c >= 0.0) {
      c = 1.0;
      s = 0.0;
    } else {
      AF_GetPerpendicularVector(Ua, axis);
    }
  }
  if (c != 1.0) {
    AF_RotationXform(axis, centre, s, c, step);
    AF_MultiplyXform(step, xform, xform);
  }
  return 0;
}

/* Projection onto the plane PlaneEqn (a, b, c, d: a x + b y + c z + d = 0)
 * along Vector (null: z).  Returns 0, -1 when Vector is zero or parallel to
 * the plane (reported; xform unchanged), or AF_ILLEGAL_INPUT. */
int AF_GetSkewProjectionXform(const double *PlaneEqn, const double *Vector,
                              AF_XFORM xform) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!PlaneEqn));
  static const double kZ[3] = {0.0, 0.0, 1.0};
  const double *V = Vector ? Vector : kZ;
  const double k = AF_DotProduct(3, V, PlaneEqn);
  if (k == 0.0) {
    AF_Error(__FILE__, __LINE__,
             "AF_GetSkewProjectionXform: Vector is zero or parallel to plane");
    return -1;
  }
  for (int i = 0; i < 3; i++) {
    const double f = V[i] / k;
    for (int j = 0; j < 4; j++) xform[i][j] = (i == j ? 1.0 : 0.0) - f * PlaneEqn[j];
  }
  xform[3][0] = xform[3][1] = xform[3][2] = 0.0;
  xform[3][3] = 1.0;
  return 0;
}

/* ------------------------------------------------------------------------
 * Application to points and vectors.  Every input value of a point is read
 * before its output is written, so input and output may coincide.
 * ------------------------------------------------------------------------ */

/* pPoint1 = the transformed 3D point.  Returns 0, -1 when the transformed
 * weight is 0 (reported; x', y', z' stored undivided), or AF_ILLEGAL_INPUT. */
int AF_Xform3DPoint(const AF_XFORM xform, const double *pPoint0,
                    double *pPoint1) {
  AF_CHECK(!(!xform || !pPoint0 || !pPoint1));
  const double x = pPoint0[0], y = pPoint0[1], z = pPoint0[2];
  double out[3];
  for (int i = 0; i < 3; i++)
    out[i] = xform[i][0] * x + xform[i][1] * y + xform[i][2] * z + xform[i][3];
  const double w = xform[3][0] * x + xform[3][1] * y + xform[3][2] * z + xform[3][3];
  if (w == 0.0) {
    for (int i = 0; i < 3; i++) pPoint1[i] = out[i];
    AF_Error(__FILE__, __LINE__, "AF_Xform3DPoint: zero weight.");
    return -1;
  }
  if (w == 1.0) {
    for (int i = 0; i < 3; i++) pPoint1[i] = out[i];
  } else {
    const double r = 1.0 / w;
    for (int i = 0; i < 3; i++) pPoint1[i] = out[i] * r;
  }
  return 0;
}

/* pPoint1 = xform times the homogeneous 4D point pPoint0, no divide.
 * Returns 0, or AF_ILLEGAL_INPUT. */
int AF_XformPointPair(const AF_XFORM xform, const double *pPoint0,
                      double *pPoint1) {
  AF_CHECK(!(!xform || !pPoint0 || !pPoint1));
  const double x = pPoint0[0], y = pPoint0[1], z = pPoint0[2], w = pPoint0[3];
  double out[4];
  for (int i = 0; i < 4; i++)
    out[i] = xform[i][0] * x + xform[i][1] * y + xform[i][2] * z + xform[i][3] * w;
  memcpy(pPoint1, out, sizeof out);
  return 0;
}

/* pVector1 = the 3 x 3 block times the vector.  Returns 0, -1 when row 3
 * gives the vector a non-zero weight (reported; the output is written), or
 * AF_ILLEGAL_INPUT. */
int AF_Xform3DVector(const AF_XFORM xform, const double *pVector0,
                     double *pVector1) {
  AF_CHECK(!(!xform || !pVector0 || !pVector1));
  const double x = pVector0[0], y = pVector0[1], z = pVector0[2];
  for (int i = 0; i < 3; i++)
    pVector1[i] = xform[i][0] * x + xform[i][1] * y + xform[i][2] * z;
  if (xform[3][0] * x + xform[3][1] * y + xform[3][2] * z != 0.0) {
    AF_Error(__FILE__, __LINE__, "AF_Xform3DVector: non zero weight");
    return -1;
  }
  return 0;
}

static int ReportZeroWeight() {
  AF_Error(__FILE__, __LINE__, "AF_XformPoints: zero weight");
  return -1;
}

/* Transforms count points of 1 to 3 coordinates (missing ones count as 0)
 * from pPoint0 into pPoint1, which may be the same array with the same
 * stride.  Rational points are multiplied as homogeneous vectors without a
 * divide.  Returns 0, -1 at a zero transformed weight of a non-rational
 * point (reported; the points before it are transformed), or
 * AF_ILLEGAL_INPUT. */
int AF_XformPoints(const AF_XFORM xform, int dim, int is_rat, int count,
                   int stride0, const double *pPoint0, int stride1,
                   double *pPoint1) {
  AF_CHECK(!(!xform || dim < 1 || dim > 3 || is_rat < 0 || is_rat > 1 || stride0 < dim+is_rat || stride1 < dim+is_rat || !pPoint0 || !pPoint1));
  const double(*m)[4] = xform;
  const double *p = pPoint0;
  double *q = pPoint1;
  if (is_rat) {
    switch (dim) {
      case 1:
        for (int n = 0; n < count; n++, p += stride0, q += stride1) {
          const double x = p[0], w = p[1];
          q[0] = m[0][0] * x + m[0][3] * w;
          q[1] = m[3][0] * x + m[3][3] * w;
        }
        break;
      case 2:
        for (int n = 0; n < count; n++, p += stride0, q += stride1) {
          const double x = p[0], y = p[1], w = p[2];
          q[0] = m[0][0] * x + m[0][1] * y + m[0][3] * w;
          q[1] = m[1][0] * x + m[1][1] * y + m[1][3] * w;
          q[2] = m[3][0] * x + m[3][1] * y + m[3][3] * w;
        }
        break;
      default:
        for (int n = 0; n < count; n++, p += stride0, q += stride1) {
          const double x = p[0], y = p[1], z = p[2], w = p[3];
          q[0] = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3] * w;
          q[1] = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3] * w;
          q[2] = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3] * w;
          q[3] = m[3][0] * x + m[3][1] * y + m[3][2] * z + m[3][3] * w;
        }
        break;
    }
    return 0;
  }
  if (m[3][0] == 0.0 && m[3][1] == 0.0 && m[3][2] == 0.0 && m[3][3] == 1.0) {
    /* Affine: every w' is exactly 1, so the divide is left out; the points
     * come out the same. */
    switch (dim) {
      case 1:
        for (int n = 0; n < count; n++, p += stride0, q += stride1) q[0] = m[0][0] * p[0] + m[0][3];
        break;
      case 2:
        for (int n = 0; n < count; n++, p += stride0, q += stride1) {
          const double x = p[0], y = p[1];
          q[0] = m[0][0] * x + m[0][1] * y + m[0][3];
          q[1] = m[1][0] * x + m[1][1] * y + m[1][3];
        }
        break;
      default:
        for (int n = 0; n < count; n++, p += stride0, q += stride1) {
          const double x = p[0], y = p[1], z = p[2];
          q[0] = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
          q[1] = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
          q[2] = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
        }
        break;
    }
    return 0;
  }
  switch (dim) {
    case 1:
      for (int n = 0; n < count; n++, p += stride0, q += stride1) {
        const double x = p[0];
        const double w = m[3][0] * x + m[3][3];
        if (w == 0.0) return ReportZeroWeight();
        q[0] = (m[0][0] * x + m[0][3]) / w;
      }
      break;
    case 2:
      for (int n = 0; n < count; n++, p += stride0, q += stride1) {
        const double x = p[0], y = p[1];
        const double w = m[3][0] * x + m[3][1] * y + m[3][3];
        if (w == 0.0) return ReportZeroWeight();
        q[0] = (m[0][0] * x + m[0][1] * y + m[0][3]) / w;
        q[1] = (m[1][0] * x + m[1][1] * y + m[1][3]) / w;
      }
      break;
    default:
      for (int n = 0; n < count; n++, p += stride0, q += stride1) {
        const double x = p[0], y = p[1], z = p[2];
        const double w = m[3][0] * x + m[3][1] * y + m[3][2] * z + m[3][3];
        if (w == 0.0) return ReportZeroWeight();
        q[0] = (m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3]) / w;
        q[1] = (m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3]) / w;
        q[2] = (m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3]) / w;
      }
      break;
  }
  return 0;
}

/* Adds Delta to count contiguous points (stride dim + is_rat) in place; a
 * rational point gets Delta times its weight.  Components of Delta that are
 * exactly zero are skipped, which gives the same points.  Returns 0, or
 * AF_ILLEGAL_INPUT. */
int AF_TranslatePoints(const double *Delta, int dim, int is_rat, int count,
                       double *Points) {
  AF_CHECK(!(dim < 1));
  AF_CHECK(!(count < 1));
  AF_CHECK(!(!Points));
  AF_CHECK(!(!Delta));
  AF_CHECK(!(is_rat < 0 || is_rat > 1));
  const int stride = dim + is_rat;
  double *p = Points;
  for (int n = 0; n < count; n++, p += stride) {
    const double w = is_rat ? p[dim] : 1.0;
    for (int i = 0; i < dim; i++)
      if (Delta[i] != 0.0) p[i] += Delta[i] * w;
  }
  return 0;
}

/* ------------------------------------------------------------------------
 * Application to records.  Each returns 0 at once for the identity and 1 at
 * once, with nothing changed, for the zero transform: callers that must not
 * lose geometry test for the 1.
 * ------------------------------------------------------------------------ */

/* Returns 0, 1 for the zero transform, the result of AF_XformPoints, or
 * AF_ILLEGAL_INPUT. */
int AF_XformBezier(const AF_XFORM xform, AF_BEZIER *pBez) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pBez));
  AF_CHECK(!(pBez->dim < 1 || pBez->dim > 3));
  if (AF_IsIdentityXform(xform)) return 0;
  if (AF_IsZeroXform(xform)) return 1;
  const int stride = pBez->dim + pBez->is_rat;
  return AF_XformPoints(xform, pBez->dim, pBez->is_rat, pBez->order, stride,
                        pBez->cv, stride, pBez->cv);
}

/* Transforms the cvs; knots are not touched.  Returns 0, 1 for the zero
 * transform, the result of AF_XformPoints, or AF_ILLEGAL_INPUT. */
int AF_XformNurb(const AF_XFORM xform, AF_NURB *pNurb) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pNurb));
  AF_CHECK(!(pNurb->dim < 1 || pNurb->dim > 3));
  if (AF_IsIdentityXform(xform)) return 0;
  if (AF_IsZeroXform(xform)) return 1;
  const int stride = pNurb->dim + pNurb->is_rat;
  return AF_XformPoints(xform, pNurb->dim, pNurb->is_rat, pNurb->cv_count,
                        stride, pNurb->cv, stride, pNurb->cv);
}

/* Transforms the cv_count[0] x cv_count[1] cvs one u row at a time (so no
 * count overflows); knots are not touched.  Returns 0, 1 for the zero
 * transform, the result of AF_XformPoints, or AF_ILLEGAL_INPUT. */
int AF_XformNurbSrf(const AF_XFORM xform, AF_NURB_SRF *pNurbSrf) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pNurbSrf));
  AF_CHECK(!(pNurbSrf->dim < 1 || pNurbSrf->dim > 3));
  if (AF_IsIdentityXform(xform)) return 0;
  if (AF_IsZeroXform(xform)) return 1;
  const int stride = pNurbSrf->dim + pNurbSrf->is_rat;
  const size_t row = (size_t)pNurbSrf->cv_count[1] * (size_t)stride;
  for (int i = 0; i < pNurbSrf->cv_count[0]; i++) {
    double *cv = pNurbSrf->cv ? pNurbSrf->cv + (size_t)i * row : nullptr;
    const int rc = AF_XformPoints(xform, pNurbSrf->dim, pNurbSrf->is_rat,
                                  pNurbSrf->cv_count[1], stride, cv, stride, cv);
    if (rc) return rc;
  }
  return 0;
}

/* Primitive solids: the placement becomes xform x placement; nothing else
 * of the record changes.  Each returns 0, 1 for the zero transform, or
 * AF_ILLEGAL_INPUT. */
static int PremultiplyPlacement(const AF_XFORM xform, AF_XFORM placement) {
  if (AF_IsIdentityXform(xform)) return 0;
  if (AF_IsZeroXform(xform)) return 1;
  return AF_MultiplyXform(xform, placement, placement);
}

int AF_XformBlock(const AF_XFORM xform, AF_BLOCK *pBlock) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pBlock));
  return PremultiplyPlacement(xform, pBlock->placement);
}

int AF_XformWedge(const AF_XFORM xform, AF_WEDGE *pWedge) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pWedge));
  return PremultiplyPlacement(xform, pWedge->placement);
}

int AF_XformSphere(const AF_XFORM xform, AF_SPHERE *pSphere) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pSphere));
  return PremultiplyPlacement(xform, pSphere->placement);
}

int AF_XformTorus(const AF_XFORM xform, AF_TORUS *pTorus) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pTorus));
  return PremultiplyPlacement(xform, pTorus->placement);
}

int AF_XformFrustrum(const AF_XFORM xform, AF_FRUSTRUM *pFrustrum) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pFrustrum));
  return PremultiplyPlacement(xform, pFrustrum->placement);
}

int AF_XformSlab(const AF_XFORM xform, AF_SLAB *pSlab) {
  AF_CHECK(!(!xform));
  AF_CHECK(!(!pSlab));
  return PremultiplyPlacement(xform, pSlab->placement);
}
