// render_fixtures.h: what the renderer's tests build: a private frame
// buffer and z-buffer to fill into, mesh objects (a UV sphere, boxes with
// faces of their own corners, planes) and spotlights, and brute-force
// references of covered pixels.
#ifndef TESTS_APP_RENDER_FIXTURES_H
#define TESTS_APP_RENDER_FIXTURES_H

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "display/objects.h"
#include "display/viewport.h"
#include "render/scan_fill.h"

namespace render_fixtures {

// A frame buffer and z-buffer of w x h with a viewport record around them
// (hidden, so that nothing is blitted), background 0, depths 65535.
struct FillTarget {
  Viewport *vp;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t *> rows;
  std::vector<uint16_t> depth;
  FillTarget(int32_t w, int32_t h) : pixels((size_t)w * h), rows((size_t)h), depth((size_t)w * h, 65535) {
    vp = (Viewport *)calloc(1, sizeof *vp);
    vp->hidden = 1;
    vp->width = w;
    vp->height = h;
    for (int32_t y = 0; y < h; ++y) rows[(size_t)y] = pixels.data() + (size_t)y * w;
    vp->rows = rows.data();
    vp->bits = pixels.data();
    vp->stride = w;
    vp->imageSize = w * h;
    vp->zBuffer = depth.data();
    vp->zWidth = w;
    vp->zHeight = h;
    vp->zRowBytes = 2 * w;
  }
  ~FillTarget() {
    if (ScanFillTarget() == vp) SetScanFillTarget(nullptr);
    free(vp);
  }
  FillTarget(const FillTarget &) = delete;
  FillTarget &operator=(const FillTarget &) = delete;
  uint8_t At(int32_t x, int32_t y) const { return pixels[(size_t)y * vp->width + x]; }
  uint16_t DepthAt(int32_t x, int32_t y) const { return depth[(size_t)y * vp->width + x]; }
  void Clear() {
    std::fill(pixels.begin(), pixels.end(), 0);
    std::fill(depth.begin(), depth.end(), 65535);
  }
  int32_t Covered() const {
    int32_t n = 0;
    for (uint8_t p : pixels) n += p != 0;
    return n;
  }
};

// A corner at integer raster (x, y) with a colour index and depth steps.
inline ScanVertex Corner(int32_t x, int32_t y, int32_t colour = 1, int32_t depth = 100) {
  ScanVertex v;
  memset(&v, 0, sizeof v);
  v.x = x, v.y = y;
  v.sx = x, v.sy = y;
  v.colour = colour * FIXED_ONE;
  v.depth = depth * FIXED_ONE;
  return v;
}

// The signed distance of (px, py) from the line a -> b, positive on the
// left.
inline double EdgeDistance(const double a[2], const double b[2], double px, double py) {
  const double ex = b[0] - a[0], ey = b[1] - a[1];
  const double len = sqrt(ex * ex + ey * ey);
  return len == 0.0 ? 0.0 : (ex * (py - a[1]) - ey * (px - a[0])) / len;
}

// A convex polygon (counterclockwise or clockwise): 1 inside, 0 outside;
// *margin gets the distance of the point from the nearest edge.
inline int InsideConvex(const std::vector<std::array<double, 2>> &poly, double px, double py,
                        double *margin) {
  int pos = 0, neg = 0;
  double m = 1e300;
  for (size_t i = 0; i < poly.size(); ++i) {
    const double d = EdgeDistance(poly[i].data(), poly[(i + 1) % poly.size()].data(), px, py);
    m = std::min(m, fabs(d));
    pos += d > 0, neg += d < 0;
  }
  *margin = m;
  return pos == 0 || neg == 0;
}

// Faces of a UV sphere of radius r about c: n segments around, n / 2
// rings; poles as triangles, the rest quads, outward, normals radial.
inline ObjectHeader *SphereMesh(const double c[3], double r, int32_t n) {
  const int32_t rings = n / 2, np = (rings + 1) * n;
  double *pts = (double *)malloc(sizeof(double) * 3 * np);
  double *nrm = (double *)malloc(sizeof(double) * 3 * np);
  for (int32_t j = 0; j <= rings; ++j)
    for (int32_t i = 0; i < n; ++i) {
      const double th = M_PI * j / rings, ph = 2 * M_PI * i / n;
      double *p = pts + 3 * (j * n + i), *q = nrm + 3 * (j * n + i);
      q[0] = sin(th) * cos(ph), q[1] = sin(th) * sin(ph), q[2] = cos(th);
      for (int k = 0; k < 3; ++k) p[k] = c[k] + r * q[k];
    }
  std::vector<int32_t> f;
  for (int32_t j = 0; j < rings; ++j)
    for (int32_t i = 0; i < n; ++i) {
      const int32_t a = j * n + i, b = j * n + (i + 1) % n, cc = (j + 1) * n + (i + 1) % n,
                    d = (j + 1) * n + i;
      // Outward: (a, d, c, b) runs counterclockwise seen from outside.
      if (j == 0) f.insert(f.end(), {a, d, cc, cc});
      else if (j == rings - 1) f.insert(f.end(), {a, d, b, b});
      else f.insert(f.end(), {a, d, cc, b});
    }
  int32_t *faces = (int32_t *)malloc(sizeof(int32_t) * f.size());
  memcpy(faces, f.data(), sizeof(int32_t) * f.size());
  return CreateMeshObject(np, (int32_t)(f.size() / 4), pts, nullptr, nrm, faces);
}

// A mesh of the given quads (4 corners each, counterclockwise seen from
// the side the normal points to), every face with corners of its own.
inline ObjectHeader *QuadsMesh(const std::vector<std::array<std::array<double, 3>, 4>> &quads,
                               bool withTexture = false) {
  const int32_t n = (int32_t)quads.size() * 4;
  double *pts = (double *)malloc(sizeof(double) * 3 * n);
  int32_t *faces = (int32_t *)malloc(sizeof(int32_t) * n);
  double *uv = withTexture ? (double *)malloc(sizeof(double) * 2 * n) : nullptr;
  static const double kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int32_t q = 0; q < (int32_t)quads.size(); ++q)
    for (int32_t k = 0; k < 4; ++k) {
      for (int32_t c = 0; c < 3; ++c) pts[3 * (4 * q + k) + c] = quads[q][k][c];
      faces[4 * q + k] = 4 * q + k;
      if (uv) uv[2 * (4 * q + k)] = kUv[k][0], uv[2 * (4 * q + k) + 1] = kUv[k][1];
    }
  return CreateMeshObject(n, (int32_t)quads.size(), pts, uv, nullptr, faces);
}

// The six faces of the box [x0, x1] x [y0, y1] x [z0, z1], outward; skip
// names a face to leave out: 0 -x, 1 +x, 2 -y, 3 +y, 4 -z, 5 +z, -1 none.
inline std::vector<std::array<std::array<double, 3>, 4>> BoxQuads(const double lo[3], const double hi[3],
                                                                   int skip = -1) {
  const double x0 = lo[0], y0 = lo[1], z0 = lo[2], x1 = hi[0], y1 = hi[1], z1 = hi[2];
  std::vector<std::array<std::array<double, 3>, 4>> q = {
      {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
      {{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}},
      {{{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}},
      {{{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}}},
      {{{x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}}},
      {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}}};
  if (skip >= 0) q.erase(q.begin() + skip);
  return q;
}

// An RGB picture, row 0 at the bottom.
struct Picture {
  int32_t w = 0, h = 0;
  std::vector<std::array<uint8_t, 3>> px;
  std::array<uint8_t, 3> At(int32_t x, int32_t y) const { return px[(size_t)y * w + x]; }
};

inline Picture PictureOf(const DIBHeader *d) {
  Picture p;
  if (!d) return p;
  p.w = DIBWidth(d), p.h = DIBHeight(d);
  p.px.resize((size_t)p.w * p.h);
  for (int32_t y = 0; y < p.h; ++y)
    for (int32_t x = 0; x < p.w; ++x) {
      uint8_t r = 0, g = 0, b = 0;
      GetDIBPixelRGBAt(d, x, y, &r, &g, &b);
      p.px[(size_t)y * p.w + x] = {r, g, b};
    }
  return p;
}

// Writes (ZT_UPDATE_GOLDEN=1) or compares a picture with tests/data/name,
// pixel for pixel.
inline void ExpectPictureGolden(const DIBHeader *dib, const char *name) {
  const std::string golden = std::string(ZT_TEST_DATA_DIR) + "/" + name;
  alignas(8) unsigned char handle[PL_IMAGE_HANDLE_BYTES] = {};
  ASSERT_EQ(ImageFromDIB(handle, (const BITMAPINFO *)dib, DIBBits(dib)), IMAGE_SUCCESS);
  if (getenv("ZT_UPDATE_GOLDEN")) {
    ASSERT_EQ(ImageFileSave(golden.c_str(), handle, IMAGE_FORMAT_PNG, 0, 0), IMAGE_SUCCESS);
  }
  ImageFree(handle);
  ASSERT_EQ(ImageFileLoad(golden.c_str(), handle, 0, 0), IMAGE_SUCCESS) << golden;
  HGLOBAL file = ImageToDIB(handle);
  ImageFree(handle);
  ASSERT_TRUE(file);
  const Picture a = PictureOf(dib), b = PictureOf((const DIBHeader *)GlobalLock(file));
  GlobalUnlock(file);
  GlobalFree(file);
  ASSERT_EQ(a.w, b.w);
  ASSERT_EQ(a.h, b.h);
  int32_t bad = 0;
  for (size_t i = 0; i < a.px.size(); ++i) bad += a.px[i] != b.px[i];
  EXPECT_EQ(bad, 0) << name;
}

}  // namespace render_fixtures


#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>

#include "display/bitmap_files.h"
#include "display/dib.h"

namespace render_fixtures {

// The scene of the renderer's end-to-end runs and pictures, z up: a
// textured floor, a shiny red sphere, a half-transparent blue box and a
// spotlight shining down on them.
constexpr const char *kSceneTexture = "render_checker.bmp";

inline ObjectHeader *Painted(ObjectHeader *h, uint8_t r, uint8_t g, uint8_t b, uint8_t shine,
                             uint32_t transparency, const char *texture) {
  if (!h) return h;
  h->color[0] = r, h->color[1] = g, h->color[2] = b;
  h->shine = shine;
  h->transparency = transparency;
  if (texture) h->textureFile = strdup(texture);
  return h;
}

// The headers of the scene, on no list, in the order they are added.
inline std::vector<ObjectHeader *> SceneObjects() {
  std::vector<ObjectHeader *> v;
  v.push_back(Painted(QuadsMesh({{{{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}}}}, true), 200, 180,
                      150, 0, 0, kSceneTexture));
  const double c[3] = {-3, 0, 2};
  v.push_back(Painted(SphereMesh(c, 2.0, 32), 220, 60, 60, 40, 0, nullptr));
  const double lo[3] = {2, -2, 0}, hi[3] = {6, 2, 3};
  v.push_back(Painted(QuadsMesh(BoxQuads(lo, hi)), 60, 120, 220, 0, 128, nullptr));
  ConeRecord cone;
  memset(&cone, 0, sizeof cone);
  cone.frame.xaxis[0] = 1, cone.frame.yaxis[1] = 1;
  cone.radius = 9, cone.height = 14;
  v.push_back(NewSpotlightObject(&cone));
  return v;
}

// A 16 x 16 checker of 4 x 4 squares, white and dark green, 24 bits.
inline DIBHeader *CheckerDIB() {
  DIBHeader *d = CreateDIB(16, 16, 24);
  for (int32_t y = 0; y < 16 && d; ++y)
    for (int32_t x = 0; x < 16; ++x) {
      const bool light = ((x / 4) + (y / 4)) % 2 == 0;
      SetDIBPixelRGB(d, x, y, light ? 255 : 30, light ? 255 : 110, light ? 255 : 40);
    }
  return d;
}

inline std::string FileBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace render_fixtures

#endif
