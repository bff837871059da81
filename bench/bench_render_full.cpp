// Full-render speed: RenderViewport of one mesh scene (a UV sphere of
// 4608 faces over a floor) at 320 x 240, 640 x 480 and 1280 x 960, without
// and with Medium anti-aliasing, lit by the headlight and by one spotlight
// with Normal shadows (its map kept from the render before, and, at AA 0,
// drawn anew each time as after an edit), in output pixels per second;
// beside it a plain per-pixel renderer written here (bounding-box edge
// functions, perspective-correct depth and normal, headlight Lambert
// shading, no bands or clipping) at the same internal resolution.  A row
// per size times what a render shows besides its picture (the Display
// window opened and painted band by band, the console's messages), so
// that the render's own time per pixel can be read apart from it.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_util.h"
#include "display/bitmap_files.h"
#include "display/display.h"
#include "display/objects.h"
#include "display/view.h"
#include "document/document.h"
#include "render/full_render.h"
#include "render/render_layer.h"
#include "render/render_options.h"
#include "shell/app.h"
#include "shell/console.h"
#include "shell/mainwnd.h"
#include "shell/prompt.h"

extern const char *g_ProgramPathOverride;

namespace {

const int32_t kRings = 48, kSegments = 96;

// The sphere of radius 4 about (0, 0, 4) and the floor, as one mesh's
// points, corner indices (4 per face, a triangle repeating its third),
// vertex normals.
struct SceneMesh {
  std::vector<double> points, normals;
  std::vector<int32_t> faces;
};

SceneMesh SphereAndFloor() {
  SceneMesh m;
  for (int32_t j = 0; j <= kRings; ++j)
    for (int32_t i = 0; i < kSegments; ++i) {
      const double th = M_PI * j / kRings, ph = 2 * M_PI * i / kSegments;
      const double n[3] = {sin(th) * cos(ph), sin(th) * sin(ph), cos(th)};
      for (int k = 0; k < 3; ++k) m.points.push_back((k == 2 ? 4.0 : 0.0) + 4 * n[k]), m.normals.push_back(n[k]);
    }
  for (int32_t j = 0; j < kRings; ++j)
    for (int32_t i = 0; i < kSegments; ++i) {
      const int32_t a = j * kSegments + i, b = j * kSegments + (i + 1) % kSegments, c = b + kSegments, d = a + kSegments;
      m.faces.insert(m.faces.end(), {a, d, c, b});
    }
  const int32_t base = (int32_t)m.points.size() / 3;
  const double fl[4][2] = {{-12, -12}, {12, -12}, {12, 12}, {-12, 12}};
  for (const auto &p : fl) m.points.insert(m.points.end(), {p[0], p[1], 0.0}), m.normals.insert(m.normals.end(), {0.0, 0.0, 1.0});
  m.faces.insert(m.faces.end(), {base, base + 1, base + 2, base + 3});
  return m;
}

ObjectHeader *MeshHeader(const SceneMesh &m) {
  const int32_t n = (int32_t)m.points.size() / 3, f = (int32_t)m.faces.size() / 4;
  double *p = (double *)malloc(sizeof(double) * m.points.size());
  double *nn = (double *)malloc(sizeof(double) * m.normals.size());
  int32_t *fa = (int32_t *)malloc(sizeof(int32_t) * m.faces.size());
  memcpy(p, m.points.data(), sizeof(double) * m.points.size());
  memcpy(nn, m.normals.data(), sizeof(double) * m.normals.size());
  memcpy(fa, m.faces.data(), sizeof(int32_t) * m.faces.size());
  return CreateMeshObject(n, f, p, nullptr, nn, fa);
}

struct Bench {
  Viewport *vp = nullptr;
  ObjectHeader *spot = nullptr;
  SceneMesh mesh;
  bool ok = false;
  Bench() {
    if (PlatformStartHeadless() < 0) return;
    mkdir("bench-render", 0755);
    g_ProgramPathOverride = "bench-render/zt_main";
    AddApplicationLayer(&g_DocumentLayer);
    AddApplicationLayer(&g_DisplayLayer);
    AddApplicationLayer(&g_RenderLayer);
    if (InitApplication(PlatformInstance(), "", SW_SHOWDEFAULT) != 1) return;
    for (Viewport *v = FirstViewport; v; v = v->next) {
      char t[64];
      GetWindowTextA(v->window, t, sizeof t);
      if (!strcmp(t, "Perspective")) vp = v;
    }
    if (!vp) return;
    mesh = SphereAndFloor();
    ObjectHeader *h = MeshHeader(mesh);
    if (!h) return;
    CreateHeader(h);
    UpdateViewportProjection(vp);
    ok = true;
  }
};

Bench &GetBench() {
  static Bench b;
  return b;
}

void SetSpotlight(Bench &b, bool on) {
  if (on && !b.spot) {
    ConeRecord cone;
    memset(&cone, 0, sizeof cone);
    cone.frame.xaxis[0] = 1, cone.frame.yaxis[1] = 1, cone.radius = 12, cone.height = 20;
    b.spot = NewSpotlightObject(&cone);
    if (b.spot) CreateHeader(b.spot);
  } else if (!on && b.spot) {
    UnhookHeader(b.spot);
    FreeHeader(b.spot);
    b.spot = nullptr;
  }
}

// Closes every Display window and lets the windows they uncover repaint
// (outside the timing: that is the application redrawing itself, not the
// next render).
void CloseDisplayWindows() {
  for (HWND w; (w = FindWindowA(g_RenderDisplayClassName, "Display Window"));) DestroyWindow(w);
  MSG m;
  for (int32_t k = 0; k < 1000 && PeekMessageA(&m, NULL, 0, 0, PM_REMOVE); ++k) DispatchMessageA(&m);
}

void Report(benchmark::State &state, int32_t W, int32_t H) {
  state.SetItemsProcessed(state.iterations() * (int64_t)W * H);
  state.counters["ns_per_pixel"] =
      benchmark::Counter((double)state.iterations() * W * H, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// freshMap: the spotlight moves by a hair before each render, so that its
// shadow map is drawn again every time (as after an edit) rather than kept.
void RenderZento(benchmark::State &state, int32_t W, int32_t H, int32_t aa, bool spot, bool freshMap) {
  Bench &b = GetBench();
  if (!b.ok) {
    state.SkipWithError("the application did not start");
    return;
  }
  SetSpotlight(b, spot);
  UseViewportResolution = 0;
  CustomRenderWidth = W, CustomRenderHeight = H;
  AntiAliasLevel = aa;
  ShadowMode = 1;
  int64_t k = 0;
  for (auto _ : state) {
    if (freshMap && b.spot) SpotlightOf(b.spot)->cone.frame.origin[0] = (++k & 1) ? 1e-9 : 0.0;
    if (RenderViewport(b.vp) != 1) {
      state.SkipWithError("the render failed");
      break;
    }
    state.PauseTiming();
    CloseDisplayWindows();
    state.ResumeTiming();
  }
  SetSpotlight(b, false);
  Report(state, W, H);
}

// The Display window of a W x H picture, painted band by band as the
// render paints it, and the messages of a render without spotlights or
// textures.
void WindowAndMessages(benchmark::State &state, int32_t W, int32_t H, int32_t aa) {
  Bench &b = GetBench();
  if (!b.ok) {
    state.SkipWithError("the application did not start");
    return;
  }
  int32_t Wi = 0, Hi = 0, B = 0;
  RenderInternalSize(W, H, aa, &Wi, &Hi, &B);
  std::vector<RenderBandRange> plan((size_t)Hi + 1);
  const int32_t bands = RenderBandPlan(Hi, B, aa, plan.data(), Hi + 1);
  for (auto _ : state) {
    DIBHeader *picture = CreateDIB(W, H, 24);
    ConsolePrint("Rendering...\n");
    HWND w = picture ? ShowDIBInDisplayWindow(picture, 0) : NULL;
    if (!w) {
      free(picture);
      state.SkipWithError("no window");
      break;
    }
    ValidateRect(w, NULL);
    for (int32_t i = 0; i < bands; ++i) {
      EscapePressed();
      RECT rows = {0, H - (plan[i].outFirst + plan[i].outCount), W, H - plan[i].outFirst};
      InvalidateRect(w, &rows, FALSE);
      UpdateWindow(w);
    }
    ConsolePrint("Transparency used %.2f megabytes.\n", 0.06);
    InvalidateRect(w, NULL, FALSE);
    ConsolePrint("%g seconds elapsed", 0.01);
    state.PauseTiming();
    CloseDisplayWindows();
    state.ResumeTiming();
  }
  Report(state, W, H);
}

// ---- The peer: a plain per-pixel renderer ----

struct PlainTarget {
  int32_t w, h;
  std::vector<float> depth;
  std::vector<uint8_t> rgb;
};

// Projects with the render's own view of the output: the viewport's lens
// and eye, the picture's centre and scale.
void RenderPlain(const SceneMesh &m, const Viewport &v0, int32_t w, int32_t h, PlainTarget &t) {
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, scale = std::min(cx, cy) / v0.lens;
  const size_t n = m.points.size() / 3;
  std::vector<double> sx(n), sy(n), iw(n);
  for (size_t i = 0; i < n; ++i) {
    const double *p = &m.points[3 * i];
    const double d = PointPlaneDistance(p, &v0.depthRow);
    iw[i] = 1.0 / d;
    sx[i] = scale * PointPlaneDistance(p, &v0.xRow) / d + cx;
    sy[i] = scale * PointPlaneDistance(p, &v0.yRow) / d + cy;
  }
  double light[3];
  VecFromTo(v0.target, v0.camera, light);
  VecUnitize(light);
  std::fill(t.depth.begin(), t.depth.end(), 0.0f);  // 1 / depth: larger is nearer
  std::fill(t.rgb.begin(), t.rgb.end(), 160);
  const auto tri = [&](int32_t a, int32_t b, int32_t c) {
    double area = (sx[b] - sx[a]) * (sy[c] - sy[a]) - (sx[c] - sx[a]) * (sy[b] - sy[a]);
    if (area == 0) return;
    const double ia = 1.0 / area;
    const int32_t x0 = std::max(0, (int32_t)floor(std::min({sx[a], sx[b], sx[c]}))),
                  x1 = std::min(w - 1, (int32_t)ceil(std::max({sx[a], sx[b], sx[c]})));
    const int32_t y0 = std::max(0, (int32_t)floor(std::min({sy[a], sy[b], sy[c]}))),
                  y1 = std::min(h - 1, (int32_t)ceil(std::max({sy[a], sy[b], sy[c]})));
    const double *na = &m.normals[3 * a], *nb = &m.normals[3 * b], *nc = &m.normals[3 * c];
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        const double px = x + 0.5, py = y;
        const double l0 = ((sx[b] - px) * (sy[c] - py) - (sx[c] - px) * (sy[b] - py)) * ia;
        const double l1 = ((sx[c] - px) * (sy[a] - py) - (sx[a] - px) * (sy[c] - py)) * ia;
        const double l2 = 1 - l0 - l1;
        if (l0 < 0 || l1 < 0 || l2 < 0) continue;
        const double wv = l0 * iw[a] + l1 * iw[b] + l2 * iw[c];
        float &dz = t.depth[(size_t)y * w + x];
        if (wv <= dz) continue;
        dz = (float)wv;
        double nr[3];
        for (int k = 0; k < 3; ++k) nr[k] = (l0 * na[k] * iw[a] + l1 * nb[k] * iw[b] + l2 * nc[k] * iw[c]) / wv;
        const double len = sqrt(nr[0] * nr[0] + nr[1] * nr[1] + nr[2] * nr[2]);
        double I = len > 0 ? (nr[0] * light[0] + nr[1] * light[1] + nr[2] * light[2]) / len : 0;
        I = I < 0 ? 0 : I;
        uint8_t *o = &t.rgb[3 * ((size_t)y * w + x)];
        o[0] = o[1] = o[2] = (uint8_t)(255 * I + 0.5);
      }
  };
  for (size_t f = 0; f < m.faces.size(); f += 4) {
    const int32_t *i = &m.faces[f];
    tri(i[0], i[1], i[2]);
    if (i[2] != i[3]) tri(i[0], i[2], i[3]);
  }
}

void RenderPeer(benchmark::State &state, int32_t W, int32_t H, int32_t aa) {
  Bench &b = GetBench();
  if (!b.ok) {
    state.SkipWithError("the application did not start");
    return;
  }
  const int32_t f = 2 * aa, w = aa ? f * W + 1 : W, h = aa ? f * H + 1 : H;
  PlainTarget t{w, h, std::vector<float>((size_t)w * h), std::vector<uint8_t>((size_t)w * h * 3)};
  for (auto _ : state) {
    RenderPlain(b.mesh, *b.vp, w, h, t);
    benchmark::ClobberMemory();
  }
  Report(state, W, H);
}

// ---- Pictures unchanged by a speed change ----

// With ZT_RENDER_FINGERPRINTS set, one row renders the scene under each
// setting (sizes, anti-aliasing, light, shadow mode, back faces, a
// parallel and the perspective view) and prints a 64-bit FNV-1a hash of
// each output picture, to be compared before and after a change.
uint64_t PictureHash() {
  HWND w = FindWindowA(g_RenderDisplayClassName, "Display Window");
  const DisplayWindowData *d = w ? (const DisplayWindowData *)GetWindowLongPtrA(w, GWLP_USERDATA) : nullptr;
  if (!d || !d->dib24) return 0;
  const uint8_t *bits = DIBBits(d->dib24);
  const size_t n = (size_t)DIBRowBytes(d->dib24) * (size_t)DIBHeight(d->dib24);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ bits[i]) * 1099511628211ull;
  return h;
}

void Fingerprints(benchmark::State &state) {
  Bench &b = GetBench();
  if (!b.ok) {
    state.SkipWithError("the application did not start");
    return;
  }
  Viewport *views[2] = {b.vp, nullptr};
  for (Viewport *v = FirstViewport; v; v = v->next)
    if (v != b.vp && v->projection != PROJECTION_PERSPECTIVE) views[1] = v;
  const int32_t skipWas = SkipBackFaces, modeWas = ShadowMode;
  for (auto _ : state) {
    UseViewportResolution = 0;
    for (Viewport *v : views) {
      if (!v) continue;
      for (int32_t size : {0, 1})
        for (int32_t aa : {0, 1, 2})
          for (int32_t spot : {0, 1})
            for (int32_t mode : {0, 1, 2})
              for (int32_t skip : {0, 1}) {
                if (!spot && mode) continue;
                SetSpotlight(b, spot != 0);
                CustomRenderWidth = size ? 640 : 320, CustomRenderHeight = size ? 480 : 240;
                AntiAliasLevel = aa, ShadowMode = mode, SkipBackFaces = skip;
                const int32_t ok = RenderViewport(v);
                printf("%s %dx%d aa%d spot%d shadows%d skip%d: %d %016llx\n",
                       v->projection == PROJECTION_PERSPECTIVE ? "perspective" : "parallel", CustomRenderWidth,
                       CustomRenderHeight, aa, spot, mode, skip, ok, (unsigned long long)PictureHash());
                CloseDisplayWindows();
              }
    }
  }
  SetSpotlight(b, false);
  SkipBackFaces = skipWas, ShadowMode = modeWas;
}

int RegisterAll() {
  if (getenv("ZT_RENDER_FINGERPRINTS")) {
    benchmark::RegisterBenchmark("pictures/fingerprints", Fingerprints)->Iterations(1);
    return 0;
  }
  const int32_t sizes[3][2] = {{320, 240}, {640, 480}, {1280, 960}};
  for (const auto &s : sizes)
    for (int32_t aa : {0, 1})
      for (bool spot : {false, true}) {
        const std::string name = std::to_string(s[0]) + "x" + std::to_string(s[1]) + "_aa" + std::to_string(aa) +
                                 (spot ? "_spot_shadows" : "_headlight");
        benchmark::RegisterBenchmark((name + "/zento").c_str(), RenderZento, s[0], s[1], aa, spot, false)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((name + "/plain").c_str(), RenderPeer, s[0], s[1], aa)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
      }
  for (const auto &s : sizes)
    for (int32_t aa : {0, 1}) {
      const std::string name = std::to_string(s[0]) + "x" + std::to_string(s[1]) + "_aa" + std::to_string(aa) +
                               "_window_and_messages";
      benchmark::RegisterBenchmark((name + "/zento").c_str(), WindowAndMessages, s[0], s[1], aa)
          ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  // After an edit: the map drawn anew by every render.
  for (const auto &s : sizes) {
    const std::string name = std::to_string(s[0]) + "x" + std::to_string(s[1]) + "_aa0_spot_shadows_new_map";
    benchmark::RegisterBenchmark((name + "/zento").c_str(), RenderZento, s[0], s[1], 0, true, true)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark((name + "/plain").c_str(), RenderPeer, s[0], s[1], 0)
        ->Unit(benchmark::kMillisecond)->UseRealTime();
  }
  return 0;
}

const int kRegistered = RegisterAll();

}  // namespace

ZT_BENCHMARK_MAIN()
