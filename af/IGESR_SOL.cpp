/* IGESR_SOL.cpp: IGES solids, structure and B-rep entities: blocks,
 * wedges, cylinders, cones, spheres, tori and ellipsoids, solid assemblies,
 * subfigures, colours, associativities, and the vertex lists, edge lists,
 * loops, faces, shells and B-rep solids. */
#define AF_REPORT_FILE AF_IGESR_SOURCE

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "igesr_internal.h"

/* 0 when the entry may be a B-rep edge's or a loop's curve. */
int AF_IGESR_IsEdgeCurveType(const AF_IGES_DE *pDE) {
  // The result is an error code and not a boolean: 0 means yes, so callers treat a nonzero result
  // as a refusal. A null entry is refused too.
  if (!pDE) return AF_UNEXPECTED_VALUE;
  switch (pDE->type) {
    case 100: case 102: case 104: case 110: case 112: case 126: case 130: return 0;
    // Type 106 covers many kinds of point data, so the form decides; any form but these three is
    // refused.
    case 106: return (pDE->form == 11 || pDE->form == 12 || pDE->form == 63) ? 0 : AF_UNEXPECTED_VALUE;
    default: return AF_UNEXPECTED_VALUE;
  }
}

/* 0 when the entry may be a face's surface. */
int AF_IGESR_IsFaceSurfaceType(const AF_IGES_DE *pDE) {
  if (!pDE) return AF_UNEXPECTED_VALUE;
  switch (pDE->type) {
    case 114: case 120: case 122: case 128: case 140:
    case 190: case 192: case 194: case 196: case 198: return 0;
    // A ruled surface is accepted in form 1 only; form 0 is refused although the type matches.
    case 118: return pDE->form == 1 ? 0 : AF_UNEXPECTED_VALUE;
    default: return AF_UNEXPECTED_VALUE;
  }
}

/* The placement that turns (0, 0, 1) into the unit axis, then translates
 * to the location. */
static void DirectionPlacement(const double *location, const double *axis, AF_XFORM placement) {
  static const double kZ[3] = {0.0, 0.0, 1.0};
  AF_XFORM R, T;
  AF_GetAlignVectorsXform(kZ, axis, R);
  AF_TranslationXform(location, T);
  // The product T * R rotates first and translates second. In the other order the location itself
  // would be rotated about the origin.
  AF_MultiplyXform(T, R, placement);
}

/* Fills a frustum with its sizes and the placement along the axis (unit).
 * Returns 0 or AF_ILLEGAL_INPUT. */
int AF_IGESR_GetDirectionXform(double height, double base_radius, double top_radius,
                               const double *location, const double *axis,
                               AF_FRUSTRUM *pFrustrum) {
  AF_CHECK(!(!location || !axis || !pFrustrum));
  pFrustrum->height = height;
  // Index 0 is the base end and index 1 the top end. rx and ry get the same radius, so both ends
  // are circles.
  pFrustrum->rx[0] = pFrustrum->ry[0] = base_radius;
  pFrustrum->rx[1] = pFrustrum->ry[1] = top_radius;
  DirectionPlacement(location, axis, pFrustrum->placement);
  return 0;
}

/* The optional placement parameters of a primitive after its sizes: the
 * location and one axis (Z) or two (X, Z; then Y = Z x X).  Axes come back
 * unit.  Returns 0 or a failure. */
static int ReadPrimitivePlacement(AF_IGESR_FILE *f, int two_axes, double L[3], double X[3],
                                  double Y[3], double Z[3]) {
  // The array starts out holding the defaults: location (0, 0, 0), X = (1, 0, 0), Z = (0, 0, 1).
  // With one axis, slots 3 to 5 hold Z instead of X, which is why the next line rewrites them.
  double v[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (!two_axes) v[3] = 0, v[5] = 1; /* the one axis defaults to (0, 0, 1) */
  const int count = two_axes ? 9 : 6;
  if (!AF_IGESR_AtRecordDelimiter(f)) {
    // Only a negative result stops the read. A positive one goes on with what v holds, so the
    // defaults must be in place before this call.
    const int rc = AF_IGESR_NextReals(f, 1, count, v);
    if (rc < 0) return rc;
  }
  memcpy(L, v, 3 * sizeof(double));
  const double *zaxis = two_axes ? v + 6 : v + 3;
  // A zero vector has no direction and can't be made unit, so it is refused before the division.
  if (AF_VectorLength(3, zaxis) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, zaxis, Z);
  // With one axis X and Y are left unset, so such callers may use L and Z only.
  if (!two_axes) return 0;
  if (AF_VectorLength(3, v + 3) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, v + 3, X);
  // C is Z x X: Z = (0, 0, 1) and X = (1, 0, 0) give (0, 1, 0). Parallel axes give a zero vector,
  // which is refused below. C is made unit because it is shorter than 1 when X and Z are not
  // perpendicular.
  double C[3] = {Z[1] * X[2] - Z[2] * X[1], Z[2] * X[0] - Z[0] * X[2], Z[0] * X[1] - Z[1] * X[0]};
  if (AF_VectorLength(3, C) == 0.0) return AF_UNEXPECTED_VALUE;
  AF_UnitVector(3, C, Y);
  return 0;
}

/* The eight corners of a box or wedge from the corner P0 and the edges. */
static void BoxCorners(const double P0[3], const double X[3], const double Y[3], const double Z[3],
                       double top_x, double corner[8][3]) {
  // Corners 0 to 3 go round the base as P0, P0 + X, P0 + Y + top_x * X, P0 + Y, and corners 4 to 7
  // repeat them shifted by Z. A top_x of 1 gives a full box, while 0 folds corner 2 onto corner 3.
  // Corner 3 must be set before corner 2, which is built from it.
  for (int c = 0; c < 3; c++) {
    corner[0][c] = P0[c];
    corner[1][c] = P0[c] + X[c];
    corner[3][c] = P0[c] + Y[c];
    corner[2][c] = corner[3][c] + top_x * X[c];
    for (int k = 0; k < 4; k++) corner[k + 4][c] = corner[k][c] + Z[c];
  }
}

/* Moves the corner by Z and negates Z when (X x Y) . Z is negative, so the
 * frame is right-handed and spans the same box. */
static void RightHanded(const double X[3], const double Y[3], double Z[3], double P0[3]) {
  const double C[3] = {X[1] * Y[2] - X[2] * Y[1], X[2] * Y[0] - X[0] * Y[2], X[0] * Y[1] - X[1] * Y[0]};
  if (AF_DotProduct(3, C, Z) >= 0.0) return;
  // P0 must take the old Z before Z is negated. With X x Y pointing down, P0 at height 0 and Z =
  // (0, 0, 5), P0 moves to height 5 and Z becomes (0, 0, -5), so the box still spans heights 0 to
  // 5.
  for (int c = 0; c < 3; c++) P0[c] += Z[c], Z[c] = -Z[c];
}

/* 150 block and 152 right angular wedge. */
static int ReadEntity150(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int wedge = pDE->type == 152;
  double size[4] = {0, 0, 0, 0};
  int rc = AF_IGESR_ReadReals(f, 0, wedge ? 4 : 3, size);
  if (rc) return AF_IGESR_Required(rc);
  // Negative sizes are allowed and reverse the matching edge further down; only a zero size, which
  // leaves no volume, is refused.
  if (size[0] == 0.0 || size[1] == 0.0 || size[2] == 0.0) return AF_UNEXPECTED_VALUE;
  // The fourth size is the wedge's length along X at the far Y side. It may be 0 but may not have
  // the opposite sign to the first size.
  if (wedge && size[3] * size[0] < 0.0) return AF_UNEXPECTED_VALUE;
  double L[3], X[3], Y[3], Z[3];
  if ((rc = ReadPrimitivePlacement(f, 1, L, X, Y, Z))) return rc;
  double lx = size[0], ltx = size[3];
  // A negative X length is turned into a reversed X axis with positive lengths: -4 and -1 become 4
  // and 1 along -X. After this lx is positive and ltx is not negative, which the code below relies
  // on.
  if (wedge && lx < 0.0) {
    for (int c = 0; c < 3; c++) X[c] = -X[c];
    lx = -lx, ltx = -ltx;
  }
  // Y and Z become full edges, with the sign of their size. X becomes a full edge for a block but
  // stays unit for a wedge, which needs it for two different lengths.
  for (int c = 0; c < 3; c++) {
    if (!wedge) X[c] *= size[0];
    Y[c] *= size[1];
    Z[c] *= size[2];
  }
  // This must follow the scaling, since a negative size can change the handedness and P0 has to
  // move by the whole Z edge. A wedge's unit X will do here, because lx is positive and can't
  // change the sign of the test.
  RightHanded(X, Y, Z, L);
  double Xs[3];
  for (int c = 0; c < 3; c++) Xs[c] = wedge ? X[c] * lx : X[c];
  AF_BLOCK *e = AF_IGESR_NewEntity<AF_BLOCK>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  if (wedge) {
    BoxCorners(L, Xs, Y, Z, 0.0, e->corner);
    // BoxCorners was given 0, so corners 2 and 6 lie on 3 and 7; this moves them out by ltx along
    // the unit X. With lengths 4 and 1, corner 1 is 4 away from corner 0, but corner 2 is 1 away
    // from corner 3. With ltx = 0 each pair stays coincident.
    for (int k = 0; k < 2; k++)
      for (int c = 0; c < 3; c++) e->corner[2 + 4 * k][c] = e->corner[3 + 4 * k][c] + (ltx > 0.0 ? ltx * X[c] : 0.0);
  } else {
    BoxCorners(L, X, Y, Z, 1.0, e->corner);
  }
  return 0;
}

/* 154 right circular cylinder and 156 cone frustum. */
static int ReadEntity154(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int cone = pDE->type == 156;
  double size[3] = {0, 0, 0};
  int rc = AF_IGESR_ReadReals(f, 0, 2, size);
  // The top radius of a cone may be left out; it then keeps its 0 and the cone ends in a point.
  if (!rc && cone && !AF_IGESR_AtRecordDelimiter(f)) rc = AF_IGESR_NextReals(f, 1, 1, size + 2);
  if (rc < 0 || (rc > 0 && !cone)) return rc < 0 ? rc : AF_UNEXPECTED_VALUE;
  // Written as !(x > 0), the tests on height and base radius refuse NaN as well as zero and
  // negative values. A cylinder leaves size[2] at 0 and so passes the last test.
  if (!(size[0] > 0.0) || !(size[1] > 0.0) || size[2] < 0.0) return AF_UNEXPECTED_VALUE;
  double L[3], X[3], Y[3], Z[3];
  if ((rc = ReadPrimitivePlacement(f, 0, L, X, Y, Z))) return rc;
  AF_IGES_FRUSTRUM_ENTITY *e = AF_IGESR_NewEntity<AF_IGES_FRUSTRUM_ENTITY>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  // A cylinder is stored as a frustum with equal radii at both ends.
  AF_IGESR_GetDirectionXform(size[0], size[1], cone ? size[2] : size[1], L, Z, &e->frustrum);
  return 0;
}

/* 158 sphere. */
static int ReadEntity158(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double r, C[3] = {0, 0, 0};
  int rc = AF_IGESR_ReadReal(f, 0, &r);
  if (rc) return AF_IGESR_Required(rc);
  // The centre may be left out and then stays at the origin.
  if (!AF_IGESR_AtRecordDelimiter(f) && (rc = AF_IGESR_NextReals(f, 1, 3, C)) < 0) return rc;
  if (!(r > 0.0)) return AF_UNEXPECTED_VALUE;
  AF_IGES_SPHERE_ENTITY *e = AF_IGESR_NewEntity<AF_IGES_SPHERE_ENTITY>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  AF_TranslationXform(C, e->sphere.placement);
  e->sphere.radius = r;
  return 0;
}

/* 160 torus. */
static int ReadEntity160(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double r[2];
  int rc = AF_IGESR_ReadReals(f, 0, 2, r);
  if (rc) return AF_IGESR_Required(rc);
  // The signs of the radii are ignored. The tube radius must then be nonzero and strictly less
  // than the major one: 5 and 2 pass, 2 and 2 do not.
  r[0] = fabs(r[0]), r[1] = fabs(r[1]);
  if (r[1] == 0.0 || !(r[1] < r[0])) return AF_UNEXPECTED_VALUE;
  double L[3], X[3], Y[3], Z[3];
  if ((rc = ReadPrimitivePlacement(f, 0, L, X, Y, Z))) return rc;
  AF_IGES_TORUS_ENTITY *e = AF_IGESR_NewEntity<AF_IGES_TORUS_ENTITY>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  DirectionPlacement(L, Z, e->torus.placement);
  e->torus.maj_radius = r[0];
  e->torus.min_radius = r[1];
  return 0;
}

/* 168 ellipsoid: a unit sphere whose placement maps it onto the ellipsoid. */
static int ReadEntity168(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  double size[3];
  int rc = AF_IGESR_ReadReals(f, 0, 3, size);
  if (rc) return AF_IGESR_Required(rc);
  if (!(size[0] > 0.0 && size[1] > 0.0 && size[2] > 0.0)) return AF_UNEXPECTED_VALUE;
  double L[3], X[3], Y[3], Z[3];
  if ((rc = ReadPrimitivePlacement(f, 1, L, X, Y, Z))) return rc;
  AF_IGES_SPHERE_ENTITY *e = AF_IGESR_NewEntity<AF_IGES_SPHERE_ENTITY>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  AF_XFORM M, T;
  AF_IdentityXform(M);
  // The columns of M are the unit axes times the semi-axis lengths. With sizes 3, 2, 1, default
  // axes and location (10, 0, 0), the sphere's point (1, 0, 0) goes to (3, 0, 0) and then to (13,
  // 0, 0), because the translation is applied last.
  for (int r = 0; r < 3; r++) M[r][0] = X[r] * size[0], M[r][1] = Y[r] * size[1], M[r][2] = Z[r] * size[2];
  AF_TranslationXform(L, T);
  AF_MultiplyXform(T, M, e->sphere.placement);
  e->sphere.radius = 1.0;
  return 0;
}

/* An entry that must exist; with type > 0 it must have that type. */
static int RefersTo(AF_IGESR_FILE *f, int pointer, int type) {
  // Here nonzero means yes, the opposite of the two type checks above. The pointer is tested
  // before it is used as an index. Directory pointers are odd, two per entry, so pointer / 2 is
  // the table index: 1 gives 0, 3 gives 1 and 7 gives 3.
  if (AF_IGESR_BadDEPointer(f, pointer)) return 0;
  return type <= 0 || f->DE_table[pointer / 2].type == type;
}

/* 184 solid assembly. */
static int ReadEntity184(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  int n;
  int rc = AF_IGESR_ReadListCount(f, 1, &n);
  if (rc) return rc;
  void *extra;
  // One extra block holds both arrays, n items followed by n matrix pointers, so matrices must
  // start at items + n.
  AF_IGES_ENTITY_184 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_184>(pDE, 2 * (size_t)n * sizeof(int), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->items = static_cast<int *>(extra);
  e->matrices = e->items + n;
  // From here on the entity is attached to the entry, so failures go through AF_IGESR_Drop and are
  // not returned directly.
  if ((rc = AF_IGESR_ReadPointers(f, n, e->items))) return AF_IGESR_Drop(pDE, rc);
  if (!AF_IGESR_AtRecordDelimiter(f)) {
    for (int i = 0; i < n; i++) {
      if ((rc = AF_IGESR_NextInt(f, 1, &e->matrices[i])) < 0) return AF_IGESR_Drop(pDE, rc);
      // The matrices are optional: a result of 1 ends their list without failing the assembly. A
      // pointer of 0 is accepted as no matrix and skips the pointer check.
      if (rc == 1) break;
      if (e->matrices[i] != 0 && AF_IGESR_BadDEPointer(f, e->matrices[i])) return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
    }
  }
  return 0;
}

/* 186 manifold solid B-rep object. */
static int ReadEntity186(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int k[2], voids = 0;
  int rc = AF_IGESR_ReadInts(f, 0, 2, k);
  if (rc) return AF_IGESR_Required(rc);
  if (AF_IGESR_BadDEPointer(f, k[0])) return AF_UNEXPECTED_VALUE;
  if (!AF_IGESR_AtRecordDelimiter(f) && (rc = AF_IGESR_NextInt(f, 1, &voids)) < 0) return rc;
  // Each void shell takes two parameters, a pointer and a flag. The count is checked before it is
  // used to size the allocation.
  if (voids < 0 || !AF_IGESR_CountFits(f, voids, 2)) return AF_UNEXPECTED_VALUE;
  // Slot 0 is the outer shell and the voids follow: 2 voids give n = 3, with the voids in slots 1
  // and 2.
  const int n = voids + 1;
  void *extra;
  AF_IGES_ENTITY_186 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_186>(pDE, 2 * (size_t)n * sizeof(int), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->shells = static_cast<int *>(extra);
  e->reversed = e->shells + n;
  e->shells[0] = k[0];
  // The file's flag says the shell agrees with its faces, so its sense is inverted here: 0 in the
  // file is stored as reversed = 1.
  e->reversed[0] = k[1] == 0;
  for (int i = 1; i < n; i++) {
    int pair[2];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 2, pair)))
      return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    if (AF_IGESR_BadDEPointer(f, pair[0])) return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
    e->shells[i] = pair[0];
    e->reversed[i] = pair[1] == 0;
  }
  return 0;
}

/* Longest subfigure name. */
static const int kMaxSubfigureName = 255;

/* 308 subfigure definition. */
static int ReadEntity308(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int depth, n, length;
  int rc = AF_IGESR_ReadInt(f, 0, &depth);
  if (!rc) rc = AF_IGESR_SkipParamDelimiter(f);
  if (!rc) rc = AF_IGESR_ReadHollerithLength(f, &length);
  if (rc) return AF_IGESR_Required(rc);
  // This limit must be tested before the characters are read, because they go into a fixed buffer
  // with room for 255 and the terminator.
  if (length > kMaxSubfigureName) return AF_UNEXPECTED_VALUE;
  // The name comes before the member count, and the entity can't be sized until both are known, so
  // the name waits in a local buffer.
  char name[kMaxSubfigureName + 1];
  if ((rc = AF_IGESR_ReadChars(f, length, name))) return rc;
  name[length] = 0;
  if ((rc = AF_IGESR_NextInt(f, 0, &n))) return AF_IGESR_Required(rc);
  if (n < 1 || !AF_IGESR_CountFits(f, n, 1)) return AF_UNEXPECTED_VALUE;
  void *extra;
  // The integers come first in the block to keep them aligned, and the name's characters follow.
  // Two members and a name of 5 take two ints plus 6 bytes.
  AF_IGES_ENTITY_308 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_308>(pDE, (size_t)n * sizeof(int) + (size_t)length + 1, &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->depth = depth;
  e->count = n;
  e->members = static_cast<int *>(extra);
  // With an empty name e->name is not set, so the pointer has to be tested before use. The copy of
  // length + 1 bytes brings the terminator along.
  if (length > 0) {
    e->name = reinterpret_cast<char *>(e->members + n);
    memcpy(e->name, name, (size_t)length + 1);
  }
  for (int i = 0; i < n; i++)
    if ((rc = AF_IGESR_NextInt(f, 0, &e->members[i]))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
  return 0;
}

/* 314 colour definition. */
static int ReadEntity314(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  if (pDE->form != 0) return AF_NOT_SUPPORTED;
  double rgb[3];
  int rc = AF_IGESR_ReadReals(f, 0, 3, rgb);
  if (rc) return AF_IGESR_Required(rc);
  int length = 0;
  // The name is optional. Its length is read before the allocation, so the characters can go
  // straight into the entity without a local buffer.
  if (!AF_IGESR_AtRecordDelimiter(f)) {
    rc = AF_IGESR_SkipParamDelimiter(f);
    if (!rc) rc = AF_IGESR_ReadHollerithLength(f, &length);
    if (rc < 0) return rc;
  }
  void *extra;
  AF_IGES_ENTITY_314 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_314>(pDE, length > 0 ? (size_t)length + 1 : 0, &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  // The file gives percentages and the entity holds fractions: 50 is stored as 0.5.
  for (int c = 0; c < 3; c++) e->rgb[c] = (float)(rgb[c] * 0.01);
  if (length > 0) {
    e->name = static_cast<char *>(extra);
    if ((rc = AF_IGESR_ReadChars(f, length, e->name))) return AF_IGESR_Drop(pDE, rc);
    e->name[length] = 0;
  }
  return 0;
}

/* 402 associativity instance. */
static int ReadEntity402(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  const int form = pDE->form;
  // These are the group forms, which share one layout, a count and then the member pointers. Other
  // forms have other layouts and are reported as not supported.
  if (form != 1 && form != 7 && form != 14 && form != 15) return AF_NOT_SUPPORTED;
  int n;
  int rc = AF_IGESR_ReadListCount(f, 1, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_402 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_402>(pDE, (size_t)n * sizeof(int), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->members = static_cast<int *>(extra);
  for (int i = 0; i < n; i++) {
    if ((rc = AF_IGESR_NextInt(f, 0, &e->members[i]))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    AF_IGES_DE *member;
    // The lookup is made only to check that the pointer leads to an entry; the entity keeps the
    // pointer number, not the entry found.
    if ((rc = AF_IGESR_GetDE(f, e->members[i], &member))) return AF_IGESR_Drop(pDE, rc);
  }
  return 0;
}

/* 408 singular subfigure instance. */
static int ReadEntity408(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  int definition;
  // The defaults are no translation and a scale of 1, used when the optional values are left out.
  double v[4] = {0.0, 0.0, 0.0, 1.0};
  int rc = AF_IGESR_ReadInt(f, 0, &definition);
  if (rc) return AF_IGESR_Required(rc);
  if (!AF_IGESR_AtRecordDelimiter(f) && (rc = AF_IGESR_NextReals(f, 1, 4, v)) < 0) return rc;
  // A scale of 0 would collapse the instance to a point, and the definition must be an entry of
  // type 308.
  if (v[3] == 0.0 || !RefersTo(f, definition, 308)) return AF_UNEXPECTED_VALUE;
  AF_IGES_ENTITY_408 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_408>(pDE);
  if (!e) return AF_OUT_OF_MEMORY;
  e->definition = definition;
  memcpy(e->translation, v, 3 * sizeof(double));
  e->scale = v[3];
  return 0;
}

/* Counts the warnings of a B-rep entry's directory fields. */
static void CheckBrepEntry(const AF_IGES_DE *pDE) {
  const char *what = nullptr;
  switch (pDE->type) {
    case 502: what = "ReadEntity502: Vertex list"; break;
    case 504: what = "ReadEntity504: Edge list"; break;
    case 508: what = "ReadEntity508: Loop"; break;
    case 510: what = "ReadEntity510: Face"; break;
    default: what = "ReadEntity514: Shell"; break;
  }
  // Each status field takes four bits: the subordinate switch starts at bit 4 and the hierarchy
  // flag at bit 12. A status of 0x1010 passes both tests, while 0x0010 on an edge list draws the
  // hierarchy warning. Nothing is returned, so an entry is still read whatever its flags say.
  if (((pDE->status >> 4) & 0xF) != 1)
    AF_Warning(AF_REPORT_FILE, __LINE__, "%s is not flagged as physically subordinate. Continuing.", what);
  if (pDE->xform_pointer != 0)
    AF_Warning(AF_REPORT_FILE, __LINE__, "%s has nonzero transformation. Continuing.", what);
  if (pDE->type == 504 && ((pDE->status >> 12) & 0xF) != 1)
    AF_Warning(AF_REPORT_FILE, __LINE__, "%s", "ReadEntity504: Edge list hieratchy flag is not 01. Continuing.");
}

/* 502 vertex list. */
static int ReadEntity502(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  if (pDE->form != 1) return AF_NOT_SUPPORTED;
  int n;
  // The 3 is the number of parameters per vertex.
  int rc = AF_IGESR_ReadListCount(f, 3, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_502 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_502>(pDE, 3 * (size_t)n * sizeof(double), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  // Coordinates are packed as x, y, z. References to vertices count from 1, so vertex 2 starts at
  // points[3].
  e->points = static_cast<double *>(extra);
  for (int i = 0; i < n; i++)
    if ((rc = AF_IGESR_NextReals(f, 0, 3, e->points + 3 * i))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
  return 0;
}

/* 504 edge list. */
static int ReadEntity504(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  int n;
  int rc = AF_IGESR_ReadListCount(f, 5, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_504 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_504>(pDE, (size_t)n * sizeof(AF_IGES_EDGE), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->edges = static_cast<AF_IGES_EDGE *>(extra);
  for (int i = 0; i < n; i++) {
    // The five integers are the curve, the start vertex list and index, and the end vertex list
    // and index.
    int k[5];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 5, k)))
      return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    // The order of the tests matters: RefersTo must accept k[0] before k[0] / 2 is used to index
    // the directory table. The vertex indexes count from 1, so 0 is refused.
    if (!RefersTo(f, k[0], 0) || AF_IGESR_IsEdgeCurveType(&f->DE_table[k[0] / 2]) ||
        !RefersTo(f, k[1], 502) || !RefersTo(f, k[3], 502) || k[2] < 1 || k[4] < 1)
      return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
    AF_IGES_EDGE &edge = e->edges[i];
    edge.curve = k[0], edge.start_list = k[1], edge.start_index = k[2];
    edge.end_list = k[3], edge.end_index = k[4];
  }
  return 0;
}

/* One edge of a loop as read in the first pass. */
struct LoopEdge {
  // type is 0 for an edge of an edge list and 1 for a vertex of a vertex list; index counts from 1
  // in that list. An orientation of 0 means reversed. count is the number of curves kept, which
  // can be lower than the number in the file.
  int type, list, index, orientation, count;
  size_t curves; /* offset of its curve pointers in the scratch list */
};

/* 508 loop: the edges are read first, then their lists are looked up. */
static int ReadEntity508(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  int n;
  int rc = AF_IGESR_ReadListCount(f, 5, &n);
  if (rc) return rc;
  LoopEdge *edges = static_cast<LoopEdge *>(malloc((size_t)n * sizeof(LoopEdge)));
  int *curves = nullptr;
  size_t used = 0, room = 0;
  int dropped = 0;
  if (!edges) {
    AF_REPORT_NO_MEMORY(edges);
    return AF_OUT_OF_MEMORY;
  }
  // This pass consumes all of the loop's own parameters before the second pass uses f to fetch
  // other entries. Failures break out instead of returning, so that both scratch arrays are freed
  // at the end.
  for (int i = 0; i < n && !rc; i++) {
    int k[5];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 5, k))) break;
    const int type = k[0];
    // The list must match the type: 504 for an edge, 502 for a vertex. For any other type -1 turns
    // off the type match, and the next test refuses it.
    if (!RefersTo(f, k[1], type == 0 ? 504 : (type == 1 ? 502 : -1)) || (type != 0 && type != 1) ||
        k[2] < 1 || k[4] < 0 || !AF_IGESR_CountFits(f, k[4], 2)) {
      rc = AF_UNEXPECTED_VALUE;
      break;
    }
    // The record keeps an offset and not a pointer, because a later realloc may move the curve
    // list.
    edges[i] = {type, k[1], k[2], k[3], k[4], used};
    // Room for all k[4] curves is made here, so the loop below stores without checking. A first
    // edge with 3 curves grows the list to (0 + 3) * 2 + 16 = 22. If no edge has curves, the list
    // stays null.
    if (used + (size_t)k[4] > room) {
      const size_t grown = (used + (size_t)k[4]) * 2 + 16;
      int *bigger = static_cast<int *>(realloc(curves, grown * sizeof(int)));
      // A failed realloc leaves the old block alive, and curves still points to it for the free at
      // the end.
      if (!bigger) {
        AF_REPORT_NO_MEMORY(bigger);
        rc = AF_OUT_OF_MEMORY;
        break;
      }
      curves = bigger, room = grown;
    }
    for (int q = 0; q < k[4] && !rc; q++) {
      int pair[2];
      // The first integer of the pair is read to get past it and is not kept; the second is the
      // curve pointer.
      if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 2, pair))) break;
      // A curve pointer of 0 gives no parameter-space curve (the edge is
      // then known in model space only): dropped from the edge's count.
      if (pair[1] == 0) {
        // used does not advance for a dropped pointer, so the kept ones stay adjacent: pointers 0
        // and 41 leave a count of 1 and one slot holding 41.
        edges[i].count--;
        dropped++;
        continue;
      }
      if (!RefersTo(f, pair[1], 0) || AF_IGESR_IsEdgeCurveType(&f->DE_table[pair[1] / 2]))
        rc = AF_UNEXPECTED_VALUE;
      curves[used++] = pair[1];
    }
  }
  if (!rc && dropped)
    AF_IGESR_Warning(f, 1, "Loop (DE %d) listed %d parameter space curve pointers of 0.  None kept.",
                     pDE->sequence_number, dropped);
  AF_IGES_ENTITY_508 *e = nullptr;
  if (!rc) {
    void *extra;
    e = AF_IGESR_NewEntity<AF_IGES_ENTITY_508>(pDE, (size_t)n * sizeof(AF_IGES_BOUNDARY_ITEM), &extra);
    if (!e) rc = AF_OUT_OF_MEMORY;
    else e->items = static_cast<AF_IGES_BOUNDARY_ITEM *>(extra);
  }
  for (int i = 0; i < n && !rc; i++) {
    const LoopEdge &le = edges[i];
    void *list;
    // The first pass has already matched the entry's type to le.type, which is what makes the
    // casts below valid.
    rc = AF_IGESR_GetEntity(f, &f->DE_table[le.list / 2], &list);
    if (rc < 0 || !list) {
      rc = rc < 0 ? rc : AF_UNEXPECTED_VALUE;
      break;
    }
    // A positive result that still gave a list is not a failure, and it must be cleared or the
    // loop would stop here.
    rc = 0;
    AF_IGES_BOUNDARY_ITEM *item = &e->items[i];
    if (le.type == 0) {
      const AF_IGES_ENTITY_504 *el = static_cast<const AF_IGES_ENTITY_504 *>(list);
      // The upper bound can be tested now that the list is loaded; the first pass tested the lower
      // one. Index 1 is edges[0].
      if (le.index > el->count) rc = AF_UNEXPECTED_VALUE;
      else item->curve = el->edges[le.index - 1].curve, item->reversed = le.orientation == 0;
    } else {
      const AF_IGES_ENTITY_502 *vl = static_cast<const AF_IGES_ENTITY_502 *>(list);
      if (le.index > vl->count) rc = AF_UNEXPECTED_VALUE;
      else item->vertex_flag = 1, memcpy(item->vertex, vl->points + 3 * (le.index - 1), 3 * sizeof(double));
    }
    // This must come before the copy below, which writes le.count pointers into item->curves.
    if (!rc) rc = AF_IGESR_ItemCurves(item, le.count);
    if (rc) break;
    // The count grows item by item, so if a later item fails it covers only those whose curves
    // were set up.
    e->count = i + 1;
    if (le.count) memcpy(item->curves, curves + le.curves, (size_t)le.count * sizeof(int));
    else item->preference = 1;
  }
  // Success and failure both come through here. curves may still be null, which free accepts.
  free(edges);
  free(curves);
  if (rc && e) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
  return AF_IGESR_Required(rc);
}

/* 510 face. */
static int ReadEntity510(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  int k[3];
  int rc = AF_IGESR_ReadInts(f, 0, 3, k);
  if (rc) return AF_IGESR_Required(rc);
  // A face needs at least one loop, and k[1] must pass the count check before it sizes the entity.
  if (!RefersTo(f, k[0], 0) || AF_IGESR_IsFaceSurfaceType(&f->DE_table[k[0] / 2]) || k[1] < 1 ||
      !AF_IGESR_CountFits(f, k[1], 1))
    return AF_UNEXPECTED_VALUE;
  AF_IGES_BOUNDED_SURFACE *e = AF_IGESR_MallocBoundedSurface(f, pDE, k[1]);
  if (!e) return AF_OUT_OF_MEMORY;
  e->surface = k[0];
  // A nonzero flag in the file says that the first loop is the outer boundary and is stored as 1;
  // a zero flag is stored as 2.
  e->outer_code = k[2] ? 1 : 2;
  for (int i = 0; i < k[1]; i++) {
    if ((rc = AF_IGESR_NextInt(f, 0, &e->boundaries[i]))) return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    // The loops are only checked for type here; their contents are not read by this function.
    if (!RefersTo(f, e->boundaries[i], 508)) return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
  }
  return 0;
}

/* 514 shell. */
static int ReadEntity514(AF_IGESR_FILE *f, AF_IGES_DE *pDE) {
  CheckBrepEntry(pDE);
  int n;
  int rc = AF_IGESR_ReadListCount(f, 2, &n);
  if (rc) return rc;
  void *extra;
  AF_IGES_ENTITY_514 *e = AF_IGESR_NewEntity<AF_IGES_ENTITY_514>(pDE, 2 * (size_t)n * sizeof(int), &extra);
  if (!e) return AF_OUT_OF_MEMORY;
  e->count = n;
  e->faces = static_cast<int *>(extra);
  // As in the solid assembly, one block holds two arrays, the face pointers and then the flags.
  e->reversed = e->faces + n;
  for (int i = 0; i < n; i++) {
    int pair[2];
    if ((rc = AF_IGESR_SkipParamDelimiter(f)) || (rc = AF_IGESR_ReadInts(f, 0, 2, pair)))
      return AF_IGESR_Drop(pDE, AF_IGESR_Required(rc));
    if (!RefersTo(f, pair[0], 510)) return AF_IGESR_Drop(pDE, AF_UNEXPECTED_VALUE);
    e->faces[i] = pair[0];
    // The flag's sense is inverted as for the shells of a solid: 0 in the file means the face is
    // reversed.
    e->reversed[i] = pair[1] == 0;
  }
  return 0;
}

// Gives the reader for an entity type, or null when none of the readers here handles it, so the
// result must be tested before it is called. Types 150 and 152 share a reader, as do 154 and 156;
// those readers look at pDE->type again to tell the two apart. The readers are static and are
// handed out through this switch, so a new one needs a case here.
AF_IGESR_ENTITY_READER AF_IGESR_SolidReader(int type) {
  switch (type) {
    case 150:
    case 152: return ReadEntity150;
    case 154:
    case 156: return ReadEntity154;
    case 158: return ReadEntity158;
    case 160: return ReadEntity160;
    case 168: return ReadEntity168;
    case 184: return ReadEntity184;
    case 186: return ReadEntity186;
    case 308: return ReadEntity308;
    case 314: return ReadEntity314;
    case 402: return ReadEntity402;
    case 408: return ReadEntity408;
    case 502: return ReadEntity502;
    case 504: return ReadEntity504;
    case 508: return ReadEntity508;
    case 510: return ReadEntity510;
    case 514: return ReadEntity514;
    default: return nullptr;
  }
}
