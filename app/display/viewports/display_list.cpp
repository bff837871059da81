// display_list.cpp: the chains of per-viewport display lists that objects
// keep, their growth and trimming, and their filling from world segments
// and replay into the frame buffer.  The drawing primitives are in
// draw_primitives.cpp.
#include <stdint.h>
#include <stdlib.h>

#include "display/display_list.h"
#include "display/view.h"
#include "shell/console.h"

// Keeps a doubly linked chain of display lists, looked up by viewport, each owning an array of
// screen lines and one of points. Lists are found or created first, then filled by single lines or
// by projecting world segments, optionally trimmed to their counts, and finally replayed to the
// raster. Counts never pass capacities on the filling paths, which grow the line array before
// writing. Growing and trimming may move the arrays, so pointers into them must not be kept across
// those calls.
DisplayList *FindDisplayList(DisplayList *head, const Viewport *vp) {
  for (DisplayList *dl = head; dl; dl = dl->next)
    if (dl->viewport == vp) return dl;
  return NULL;
}

DisplayList *CreateDisplayList(DisplayList **head, Viewport *vp, int32_t lineCapacity,
                               int32_t pointCapacity) {
  if (lineCapacity < 0) lineCapacity = 0;
  if (pointCapacity < 0) pointCapacity = 0;
  // Zeroed memory gives null arrays and zero counts, so a list with no capacity can still be
  // freed, grown or replayed.
  DisplayList *dl = (DisplayList *)calloc(1, sizeof *dl);
  if (!dl) return NULL;
  if (lineCapacity > 0) {
    dl->lines = (ScreenSegment *)malloc(sizeof *dl->lines * (size_t)lineCapacity);
    if (!dl->lines) {
      free(dl);
      ConsolePrint("Couldn't allocate memory for %ld display lines\n", (long)lineCapacity);
      return NULL;
    }
    dl->lineCapacity = lineCapacity;
  }
  if (pointCapacity > 0) {
    dl->points = (int16_t(*)[2])malloc(sizeof *dl->points * (size_t)pointCapacity);
    if (!dl->points) {
      free(dl->lines);
      free(dl);
      ConsolePrint("Couldn't allocate memory for %ld display points\n", (long)pointCapacity);
      return NULL;
    }
    dl->pointCapacity = pointCapacity;
  }
  dl->viewport = vp;
  // The new list goes in front without a search for an existing one; GetOrCreateDisplayList does
  // that search.
  dl->next = *head;
  if (*head) (*head)->prev = dl;
  *head = dl;
  return dl;
}

DisplayList *GetOrCreateDisplayList(DisplayList **head, Viewport *vp, int32_t lineCapacity,
                                    int32_t pointCapacity) {
  DisplayList *dl = FindDisplayList(*head, vp);
  // The capacities apply only to a new list; one already in the chain is returned as it is.
  return dl ? dl : CreateDisplayList(head, vp, lineCapacity, pointCapacity);
}

static void FreeOneList(DisplayList *dl) {
  free(dl->lines);
  free(dl->points);
  free(dl);
}

void FreeDisplayLists(DisplayList **head) {
  for (DisplayList *dl = *head; dl;) {
    // The link has to be read before its owner is freed.
    DisplayList *next = dl->next;
    FreeOneList(dl);
    dl = next;
  }
  *head = NULL;
}

void FreeViewportDisplayList(DisplayList **head, const Viewport *vp) {
  DisplayList *dl = FindDisplayList(*head, vp);
  if (!dl) return;
  // The first list has no predecessor, so removing it must move the caller's head pointer instead.
  if (dl->prev) dl->prev->next = dl->next;
  else *head = dl->next;
  if (dl->next) dl->next->prev = dl->prev;
  FreeOneList(dl);
}

int32_t GrowDisplayLines(DisplayList *dl, int32_t n) {
  // Testing against INT32_MAX - n keeps the sum below from overflowing.
  if (n <= 0 || dl->lineCapacity > INT32_MAX - n) return 0;
  const int32_t cap = dl->lineCapacity + n;
  ScreenSegment *p = (ScreenSegment *)realloc(dl->lines, sizeof *p * (size_t)cap);
  // A failed realloc leaves the old block valid, so the list keeps its lines and capacity.
  if (!p) return 0;
  dl->lines = p;
  dl->lineCapacity = cap;
  return 1;
}

int32_t AddDisplayLine(DisplayList *dl, const ScreenSegment *s) {
  if (dl->lineCount >= dl->lineCapacity && !GrowDisplayLines(dl, DISPLAY_LINES_GROWTH)) return 0;
  dl->lines[dl->lineCount++] = *s;
  return 1;
}

// Shrinks one array to its count; frees it at count 0.
template <typename T>
static int32_t TrimArray(T **array, int32_t count, int32_t *capacity) {
  if (count == *capacity) return 1;
  // Zero is handled apart because realloc to size 0 has no portable result.
  if (count == 0) {
    free(*array);
    *array = NULL;
    *capacity = 0;
    return 1;
  }
  T *p = (T *)realloc(*array, sizeof **array * (size_t)count);
  // On failure the larger array stays in use with its true capacity, so TrimDisplayList can ignore
  // the result.
  if (!p) return 0;
  *array = p;
  *capacity = count;
  return 1;
}

int32_t TrimDisplayLines(DisplayList *dl) {
  return TrimArray(&dl->lines, dl->lineCount, &dl->lineCapacity);
}

int32_t TrimDisplayPoints(DisplayList *dl) {
  return TrimArray(&dl->points, dl->pointCount, &dl->pointCapacity);
}

void TrimDisplayList(DisplayList *dl) {
  TrimDisplayPoints(dl);
  TrimDisplayLines(dl);
}

int32_t AddWorldSegmentsToDisplayList(DisplayList *dl, const double (*segs)[2][3],
                                      int32_t count) {
  if (count <= 0) return 1;
  if (dl->lineCapacity - dl->lineCount < count) {
    int32_t grow = DISPLAY_LINES_GROWTH;
    // Doubles the step until it covers the shortage: lacking three steps' worth of lines, it grows
    // by four.
    while (grow < count - (dl->lineCapacity - dl->lineCount)) {
      if (grow > INT32_MAX / 2) return 0;
      grow *= 2;
    }
    if (!GrowDisplayLines(dl, grow)) return 0;
  }
  int32_t added = 0;
  // Room for all count segments is reserved first because the projection writes straight into the
  // tail; only the added ones are then counted.
  ProjectSegmentsToScreen(dl->viewport, segs, count, dl->lines + dl->lineCount, &added);
  dl->lineCount += added;
  return 1;
}

void DrawDisplayList(const DisplayList *dl) {
  for (int32_t i = 0; i < dl->lineCount; ++i) RasterLine(&dl->lines[i]);
  for (int32_t i = 0; i < dl->pointCount; ++i) RasterPointMarker(dl->points[i]);
}
