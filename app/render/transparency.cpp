// transparency.cpp: the fragments of transparent objects in one band of
// the full render: taken from blocks of FRAGMENTS_PER_BLOCK, hashed per
// band row into FRAGMENT_BUCKET_COLUMNS buckets by column, and blended
// front to back over the opaque picture once all objects are drawn.
#include <stdlib.h>
#include <string.h>

#include "render/full_render.h"
#include "render_internal.h"

namespace {

// Collects the shaded fragments of transparent objects for one band and blends them into the
// band's pixels. InitTransparencyStore must succeed first; without a store, adding a fragment and
// the final pass do nothing. AddTransparentFragment shades a point and links it into its row's
// bucket, and RenderTransparencyPass later gathers each pixel's fragments, drops the hidden ones,
// sorts the rest and blends them. All of it works on the single s_Store, with the band's limits,
// pixels and depths read from g_FullRender.
struct TransparencyStore {
  // Holds pointers, so growing the list never moves a fragment and the bucket chains stay valid.
  List blocks;                    // TransparentFragment * each
  int32_t block, next;            // current block and its next free fragment
  // bandHeight x FRAGMENT_BUCKET_COLUMNS; a row's buckets are cleared when
  // its first fragment goes in and read only after that.
  TransparentFragment **buckets;
  uint8_t *rowUsed;               // per band row: nonzero once a fragment went in
  int32_t bandHeight;
};
TransparencyStore s_Store;

}  // namespace

int32_t InitTransparencyStore(int32_t bandHeight) {
  FreeTransparencyStore();
  InitList(&s_Store.blocks, (int32_t)sizeof(TransparentFragment *), 30);
  const size_t bytes = CheckedBytes((int64_t)bandHeight * FRAGMENT_BUCKET_COLUMNS, sizeof(TransparentFragment *));
  s_Store.buckets = bytes ? (TransparentFragment **)malloc(bytes) : NULL;
  s_Store.rowUsed = bandHeight > 0 ? (uint8_t *)calloc(1, (size_t)bandHeight) : NULL;
  // A size of 0 from CheckedBytes or a bandHeight of 0 or less also ends here, with the store
  // zeroed again.
  if (!s_Store.buckets || !s_Store.rowUsed) {
    FreeTransparencyStore();
    return 0;
  }
  s_Store.bandHeight = bandHeight;
  TransparentFragment *first = (TransparentFragment *)malloc(sizeof *first * FRAGMENTS_PER_BLOCK);
  if (!first || !ListAppend(&s_Store.blocks, &first)) {
    free(first);
    FreeTransparencyStore();
    return 0;
  }
  return 1;
}

// Every row empty again: each is cleared when it next takes a fragment
// (most bands of most scenes take none).
void ClearTransparencyBuckets(void) {
  if (s_Store.rowUsed) memset(s_Store.rowUsed, 0, (size_t)s_Store.bandHeight);
}

TransparentFragment *AllocTransparentFragment(void) {
  // True only once the last block has been filled, as InitTransparencyStore supplies the first
  // one.
  if (s_Store.block == s_Store.blocks.count) {
    TransparentFragment *b = (TransparentFragment *)malloc(sizeof *b * FRAGMENTS_PER_BLOCK);
    if (!b || !ListAppend(&s_Store.blocks, &b)) {
      free(b);
      return NULL;
    }
    s_Store.next = 0;
  }
  TransparentFragment *f = (*(TransparentFragment **)ListItem(&s_Store.blocks, s_Store.block)) + s_Store.next;
  if (++s_Store.next == FRAGMENTS_PER_BLOCK) {
    s_Store.block++;
    s_Store.next = 0;
  }
  return f;
}

void AddTransparentFragment(double N[3], int32_t x, int32_t y, double z, uint16_t depth, double u, double v) {
  FullRenderState &r = g_FullRender;
  const int32_t row = y - r.ystart;
  if (!s_Store.buckets || row < 0 || row >= s_Store.bandHeight || x < 0) return;
  uint8_t colour[3] = {0, 0, 0};
  ShadeRenderPixel(colour, N, x, y, z, u, v);
  TransparentFragment *f = AllocTransparentFragment();
  if (!f) {
    // Out of memory: the fragment is dropped and the render is flagged as stopped.
    r.stopped = 1;
    return;
  }
  f->x = (uint16_t)x;
  f->depth = depth;
  f->blue = colour[0], f->green = colour[1], f->red = colour[2];
  f->transparency = (uint8_t)(r.shading.transparency & 0xFF);
  TransparentFragment **rowBuckets = &s_Store.buckets[(size_t)row * FRAGMENT_BUCKET_COLUMNS];
  // The bucket memory comes from malloc or an earlier use, so it must be zeroed before a chain is
  // started in it.
  if (!s_Store.rowUsed[row]) {
    memset(rowBuckets, 0, sizeof *rowBuckets * FRAGMENT_BUCKET_COLUMNS);
    s_Store.rowUsed[row] = 1;
  }
  TransparentFragment **head = &rowBuckets[x % FRAGMENT_BUCKET_COLUMNS];
  f->next = *head;
  *head = f;
}

int CompareFragmentDepth(const void *a, const void *b) {
  const TransparentFragment *p = (const TransparentFragment *)a, *q = (const TransparentFragment *)b;
  return p->depth < q->depth ? -1 : p->depth > q->depth ? 1 : 0;
}

// Returns 0 only when memory runs out; pixels blended before that keep their new colours.
int32_t RenderTransparencyPass(void) {
  const FullRenderState &r = g_FullRender;
  if (!s_Store.buckets) return 1;
  int32_t room = 10;
  TransparentFragment *work = (TransparentFragment *)malloc(sizeof *work * (size_t)room);
  if (!work) return 0;
  const int32_t rows = r.yend - r.ystart + 1;
  for (int32_t row = 0; row < rows && row < s_Store.bandHeight; ++row) {
    if (!s_Store.rowUsed[row]) continue;
    TransparentFragment **buckets = &s_Store.buckets[(size_t)row * FRAGMENT_BUCKET_COLUMNS];
    uint8_t *pixels = r.bandRows[row];
    const uint16_t *depths = r.depthBand + (size_t)row * r.internalWidth;
    // column follows x % FRAGMENT_BUCKET_COLUMNS without a division.
    for (int32_t x = 0, column = 0; x < r.internalWidth; ++x, column = column + 1 == FRAGMENT_BUCKET_COLUMNS ? 0 : column + 1) {
      TransparentFragment **link = &buckets[column];
      if (!*link) continue;
      int32_t n = 0;
      // A bucket also holds other columns' fragments, which are stepped over. Those of this x are
      // unlinked even when hidden, so later columns walk shorter chains.
      while (*link) {
        TransparentFragment *f = *link;
        if (f->x != x) {
          link = &f->next;
          continue;
        }
        *link = f->next;
        // A fragment at the same depth as the opaque surface counts as hidden.
        if (!(f->depth < depths[x])) continue;
        if (n == room) {
          TransparentFragment *w = (TransparentFragment *)realloc(work, sizeof *work * (size_t)room * 2);
          if (!w) {
            free(work);
            return 0;
          }
          work = w;
          room *= 2;
        }
        work[n++] = *f;
      }
      if (n == 0) continue;
      qsort(work, (size_t)n, sizeof *work, CompareFragmentDepth);
      // w is the share of light still passing through. With transparencies 51 and 204, a is 0.8
      // then 0.2: colours 100 and 200 give 80 + 8 = 88, w ends at 0.16, and an opaque 50 adds 8,
      // making 96.
      double sum[3] = {0, 0, 0}, w = 1.0;
      for (int32_t i = 0; i < n; ++i) {
        const double a = (255 - work[i].transparency) / 255.0;
        const uint8_t c[3] = {work[i].blue, work[i].green, work[i].red};
        for (int k = 0; k < 3; ++k) sum[k] += c[k] * a * w;
        w *= 1 - a;
      }
      uint8_t *p = pixels + 3 * (size_t)x;
      for (int k = 0; k < 3; ++k) {
        const int32_t v = RoundToInt(sum[k] + p[k] * w);
        p[k] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  free(work);
  return 1;
}

void FreeTransparencyStore(void) {
  for (int32_t i = 0; i < s_Store.blocks.count; ++i) free(*(TransparentFragment **)ListItem(&s_Store.blocks, i));
  ListFree(&s_Store.blocks);
  free(s_Store.buckets);
  free(s_Store.rowUsed);
  // Zeroing makes a repeated call harmless and lets InitTransparencyStore start by calling this.
  memset(&s_Store, 0, sizeof s_Store);
}

int32_t TransparencyBlockCount(void) { return s_Store.blocks.count; }
