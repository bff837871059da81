// line_routines.cpp: the 45 x 45 fixed-slope line routines, expanded at
// compile time from the pixel rule, and the row and flat blocks of
// LineRoutineTable that select them.  Each routine is one straight run of
// byte stores and pointer additions: the rule is settled while compiling.
#include <stdlib.h>

#include <array>
#include <utility>

#include "display/raster.h"
#include "raster_walk.h"

LineRoutine **LineRoutineTable = nullptr;
LineRoutine *LineRoutineEntries = nullptr;

namespace {

// Pointer advance between two pixels: bit 0 the x step, bit 1 the row stride.
constexpr unsigned ADVANCE_X = 1, ADVANCE_Y = 2;

// The advance from pixel i to pixel i + 1 of the routine for rows r (|dy|)
// and columns c (|dx|); x is major when c >= r.
constexpr unsigned AdvanceOf(int r, int c, int i) {
  const bool xMajor = c >= r;
  const int M = xMajor ? c : r, m = xMajor ? r : c;
  const bool minor = MinorOffset(i + 1, m, M) != MinorOffset(i, m, M);
  return xMajor ? ADVANCE_X | (minor ? ADVANCE_Y : 0u) : ADVANCE_Y | (minor ? ADVANCE_X : 0u);
}

template <unsigned A>
__attribute__((always_inline)) inline void AdvanceAndStore(uint8_t *&p, uint8_t c, int32_t xs,
                                                           int32_t rs) {
  if constexpr ((A & ADVANCE_X) != 0) p += xs;
  if constexpr ((A & ADVANCE_Y) != 0) p += rs;
  *p = c;
}

template <int R, int C, int... I>
__attribute__((always_inline)) inline void StoreLine(uint8_t *p, uint8_t c,
                                                     [[maybe_unused]] int32_t xs,
                                                     [[maybe_unused]] int32_t rs,
                                                     std::integer_sequence<int, I...>) {
  *p = c;
  (AdvanceAndStore<AdvanceOf(R, C, I)>(p, c, xs, rs), ...);
}

// The routine for |dy| = R, |dx| = C.
template <int R, int C>
void FixedSlopeLine(uint8_t *start, int32_t colour, int32_t xStep, int32_t rowStride) {
  StoreLine<R, C>(start, (uint8_t)colour, xStep, rowStride,
                  std::make_integer_sequence<int, (R > C ? R : C)>{});
}

template <int... K>
constexpr std::array<LineRoutine, sizeof...(K)> RoutineList(std::integer_sequence<int, K...>) {
  return {{&FixedSlopeLine<K / LINE_ROUTINE_LIMIT, K % LINE_ROUTINE_LIMIT>...}};
}

// Entry k draws rows k / 45 and columns k % 45.
constexpr std::array<LineRoutine, LINE_ROUTINE_COUNT> kRoutines =
    RoutineList(std::make_integer_sequence<int, LINE_ROUTINE_COUNT>{});

}  // namespace


int32_t InitLineRoutineTable(void) {
  FreeLineRoutineTables();  // built once per run; a second call must not leak
  // Both blocks are asked for before either result is looked at.
  LineRoutineEntries = (LineRoutine *)malloc(sizeof(LineRoutine) * LINE_ROUTINE_COUNT);
  LineRoutineTable = (LineRoutine **)malloc(sizeof(LineRoutine *) * LINE_ROUTINE_LIMIT);
  if (!LineRoutineEntries || !LineRoutineTable) {
    free(LineRoutineEntries);
    free(LineRoutineTable);
    LineRoutineEntries = nullptr;
    LineRoutineTable = nullptr;
    return 0;
  }
  for (int i = 0; i < LINE_ROUTINE_LIMIT; i++)
    LineRoutineTable[i] = LineRoutineEntries + i * LINE_ROUTINE_LIMIT;
  for (int k = 0; k < LINE_ROUTINE_COUNT; k++) LineRoutineEntries[k] = kRoutines[k];
  return 1;
}

void FreeLineRoutineTables(void) {
  free(LineRoutineTable);
  LineRoutineTable = nullptr;
  free(LineRoutineEntries);
  LineRoutineEntries = nullptr;
}
