/* AF_ACAD.cpp: AutoCAD data for the DWG side: the 256-entry colour index
 * table and its nearest colour, the object coordinate system of an
 * extrusion direction (the published arbitrary axis rule) and the transform
 * of a block insert. */
#include <math.h>
#include <string.h>

#include "af_check.h"

/* Below this in |x| and |y| an extrusion counts as the world Z axis for the
 * choice of the OCS x axis. */
static const double kArbitraryAxisBound = 1.0 / 64.0;
/* Extrusion lengths and components at or below this count as zero. */
static const double kOcsZero = 1e-10;

/* Channel values by brightness level (rows) and share in eighths (columns
 * for the shares 0, 2, 4, 5, 6, 7, 8). */
static const unsigned char kLevelValue[5][7] = {
    {0, 63, 127, 159, 191, 223, 255}, {0, 55, 110, 138, 165, 193, 221},
    {0, 46, 92, 115, 138, 161, 184},  {0, 37, 74, 93, 112, 131, 149},
    {0, 28, 57, 71, 86, 100, 114},
};

/* Shares of red, green and blue in eighths, one pattern per hue group. */
static const unsigned char kHueShare[24][3] = {
    {8, 0, 0}, {8, 2, 0}, {8, 4, 0}, {8, 6, 0}, {8, 8, 0}, {6, 8, 0}, {4, 8, 0}, {2, 8, 0},
    {0, 8, 0}, {0, 8, 2}, {0, 8, 4}, {0, 8, 6}, {0, 8, 8}, {0, 6, 8}, {0, 4, 8}, {0, 2, 8},
    {0, 0, 8}, {2, 0, 8}, {4, 0, 8}, {6, 0, 8}, {8, 0, 8}, {8, 0, 6}, {8, 0, 4}, {8, 0, 2},
};

static int ShareColumn(int eighths) {
  switch (eighths) {
    case 0: return 0;
    case 2: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return 6;
  }
}

/* The table entry of a colour index 0..255. */
static void AcadColor(int index, int rgb[3]) {
  static const unsigned char kLow[10][3] = {
      {0, 0, 0},     {255, 0, 0},   {255, 255, 0}, {0, 255, 0},     {0, 255, 255},
      {0, 0, 255},   {255, 0, 255}, {255, 255, 255}, {128, 128, 128}, {220, 220, 220},
  };
  static const unsigned char kGreys[6] = {84, 118, 152, 186, 220, 255};
  if (index < 10) {
    for (int c = 0; c < 3; c++) rgb[c] = kLow[index][c];
  } else if (index >= 250) {
    for (int c = 0; c < 3; c++) rgb[c] = kGreys[index - 250];
  } else {
    const int k = (index - 10) / 10, j = ((index - 10) % 10) / 2, pale = (index - 10) % 2;
    for (int c = 0; c < 3; c++) {
      const int e = kHueShare[k][c];
      rgb[c] = kLevelValue[j][ShareColumn(pale ? 4 + e / 2 : e)];
    }
  }
}

static int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

/* The colour index nearest in squared RGB distance (the lowest index wins a
 * tie; black, entry 0, is the starting best).  Returns 0 or
 * AF_ILLEGAL_INPUT. */
int AF_RGBToAutoCADColor(int red, int green, int blue, int *AutoCADcolor) {
  AF_CHECK(!(!AutoCADcolor));
  const int want[3] = {Clamp255(red), Clamp255(green), Clamp255(blue)};
  int best = 0;
  long best_d = (long)want[0] * want[0] + (long)want[1] * want[1] + (long)want[2] * want[2];
  for (int i = 1; i <= 255; i++) {
    int rgb[3];
    AcadColor(i, rgb);
    long d = 0;
    for (int c = 0; c < 3; c++) d += (long)(want[c] - rgb[c]) * (want[c] - rgb[c]);
    if (d < best_d) best_d = d, best = i;
  }
  *AutoCADcolor = best;
  return 0;
}

/* The colour of an index; outputs may be null.  Returns 0, or 1 below 0 and
 * 2 above 255, both giving white. */
int AF_AutoCADColorToRGB(int index, int *red, int *green, int *blue) {
  int rgb[3] = {255, 255, 255};
  int rc = 0;
  if (index < 0) rc = 1;
  else if (index > 255) rc = 2;
  else AcadColor(index, rgb);
  if (red) *red = rgb[0];
  if (green) *green = rgb[1];
  if (blue) *blue = rgb[2];
  return rc;
}

/* The OCS x and y axes of the extrusion direction N (not normalised here);
 * X and Y may be null.  Returns the result of the last unit-vector step: 0,
 * or negative for a zero vector. */
int AF_GetArbitraryAxis(const double *N, double *X, double *Y) {
  AF_CHECK(!(!N));
  double Ax[3];
  if (fabs(N[0]) < kArbitraryAxisBound && fabs(N[1]) < kArbitraryAxisBound) {
    Ax[0] = N[2], Ax[1] = 0.0, Ax[2] = -N[0]; /* world Y x N */
  } else {
    Ax[0] = -N[1], Ax[1] = N[0], Ax[2] = 0.0; /* world Z x N */
  }
  int rc = AF_UnitVector(3, Ax, Ax);
  if (X) memcpy(X, Ax, sizeof Ax);
  if (Y) {
    double Ay[3] = {N[1] * Ax[2] - N[2] * Ax[1], N[2] * Ax[0] - N[0] * Ax[2],
                    N[0] * Ax[1] - N[1] * Ax[0]};
    rc = AF_UnitVector(3, Ay, Ay);
    memcpy(Y, Ay, sizeof Ay);
  }
  return rc;
}

/* The transform from the OCS of extrusion N to world coordinates: columns
 * X, Y and N, or the identity for the world Z axis and for a zero N.
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetOCSXform(const double *N, AF_XFORM xform) {
  AF_CHECK(!(!N || !xform));
  AF_IdentityXform(xform);
  double U[3] = {N[0], N[1], N[2]};
  const double length = AF_VectorLength(3, U);
  if (length <= kOcsZero) return 0;
  if (fabs(length - 1.0) > AF_SQRT_EPSILON)
    for (int i = 0; i < 3; i++) U[i] /= length;
  if (!(fabs(U[0]) > kOcsZero || fabs(U[1]) > kOcsZero || U[2] <= 0.0)) return 0;
  double X[3], Y[3];
  AF_GetArbitraryAxis(U, X, Y);
  for (int r = 0; r < 3; r++) {
    xform[r][0] = X[r];
    xform[r][1] = Y[r];
    xform[r][2] = U[r];
  }
  return 0;
}

/* The block insert transform T(insertion point) Rz(rotation) S(scale); the
 * point and the scale may be null.  Returns 0 or AF_ILLEGAL_INPUT. */
int AF_GetInsertXform(const double *insertion_point, const double *scale, double rotation,
                      AF_XFORM xform) {
  AF_CHECK(!(!xform));
  AF_IdentityXform(xform);
  if (scale)
    for (int i = 0; i < 3; i++) xform[i][i] = scale[i];
  if (rotation != 0.0) {
    AF_XFORM R;
    AF_IdentityXform(R);
    const double c = cos(rotation), s = sin(rotation);
    R[0][0] = c, R[0][1] = -s, R[1][0] = s, R[1][1] = c;
    AF_MultiplyXform(R, xform, xform);
  }
  if (insertion_point) {
    AF_XFORM T;
    AF_TranslationXform(insertion_point, T);
    AF_MultiplyXform(T, xform, xform);
  }
  return 0;
}
