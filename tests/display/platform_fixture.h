// platform_fixture.h: the headless platform started around each test of the
// palette and device-bitmap code, with the display layer's palette state
// reset before and after, and small helpers for DIBs in tests.
#ifndef ZT_TESTS_DISPLAY_PLATFORM_FIXTURE_H
#define ZT_TESTS_DISPLAY_PLATFORM_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "display/dib.h"
#include "display/palette.h"
#include "platform/platform.h"

struct DIBDeleter {
  void operator()(DIBHeader *d) const { free(d); }
};
using DIBPtr = std::unique_ptr<DIBHeader, DIBDeleter>;

// A DIB with its row table, freed together.
struct DIBWithRows {
  DIBPtr dib;
  uint8_t **rows = nullptr;
  DIBWithRows(int32_t w, int32_t h, int32_t bits) : dib(CreateDIB(w, h, bits)) {
    if (dib) rows = DIBRowPointers(dib.get());
  }
  ~DIBWithRows() { free(rows); }
  DIBWithRows(const DIBWithRows &) = delete;
  DIBWithRows &operator=(const DIBWithRows &) = delete;
  DIBHeader *get() const { return dib.get(); }
};

inline DIBColor *ColorTable(DIBHeader *d) { return (DIBColor *)((uint8_t *)d + d->biSize); }

class DisplayPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PlatformStartHeadless(), PL_BACKEND_HEADLESS);
    ResetPaletteState();
  }
  void TearDown() override {
    // The platform frees every object it made, palettes included.
    PlatformStop();
    ResetPaletteState();
  }
  // Runs the palette code as on an 8-bit display, with the viewport and
  // render palettes made as start-up makes them.
  void UseEightBitDisplay() {
    g_DisplayBitsPerPixel = 8;
    g_ViewportPalette = CreateViewportPalette();
    g_RenderPalette = CreateRenderPalette();
    ASSERT_TRUE(g_ViewportPalette && g_RenderPalette);
  }

 private:
  static void ResetPaletteState() {
    g_DisplayBitsPerPixel = 0;
    g_ViewportPalette = NULL;
    g_RenderPalette = NULL;
  }
};

#endif
