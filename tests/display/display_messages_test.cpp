// Tests of the console messages of the vector and DIB functions: each
// text exactly, printed once where it should be and not at all where the
// call has nothing to say.
#include <gtest/gtest.h>
#include <string.h>

#include "console_fixture.h"
#include "display/dib_convert.h"
#include "display/vec_math.h"

namespace {

using MessagesTest = ConsoleOutputTest;

// VecUnitize returns 0 for a vector too short to divide by its length and leaves it as it was. The
// text is compared whole, so a line end added to this message would fail the test.
TEST_F(MessagesTest, UnitizeFailureHasNoLineEnd) {
  double v[3] = {1e-12, 0, 0};
  EXPECT_EQ(VecUnitize(v), 0);
  EXPECT_EQ(v[0], 1e-12);
  // The dist in the message is the squared length: 1e-12 times 1e-12 is 1e-24.
  EXPECT_EQ(Printed(), "normalize failure 1 - dist = 1e-24 x 1e-12 y 0 z 0");
  double u[3] = {3, 0, 4};
  EXPECT_EQ(VecUnitize(u), 1);
  // Printed() hands over the text gathered since its last call, so the earlier failure does not
  // show up again here.
  EXPECT_EQ(Printed(), "");
}

TEST_F(MessagesTest, DIBBltSaysWhatItRefuses) {
  DIBPtr src(CreateDIB(4, 4, 24)), dst(CreateDIB(4, 4, 24)), pal(CreateDIB(4, 4, 8));
  const std::string bounds = "DIBBlt - blit request is out of bounds - DIBBlt doesn't do clipping.\n";
  // Width 0 with height 3 is an empty request, which passes without a message.
  DIBBlt(dst.get(), 0, 0, 0, 3, src.get(), 0, 0);
  EXPECT_EQ(Printed(), "");
  DIBBlt(dst.get(), 1, 0, 4, 1, src.get(), 0, 0);  // one past the right edge
  EXPECT_EQ(Printed(), bounds);
  // Source and target are checked separately: 1 + 4 = 5 exceeds the width 4 in both, so the same
  // line comes twice.
  DIBBlt(dst.get(), 1, 0, 4, 1, src.get(), 1, 0);  // past both right edges
  EXPECT_EQ(Printed(), bounds + bounds);
  // The full 4 x 4 copy ends exactly on the edges, which is still in bounds.
  DIBBlt(dst.get(), 0, 0, 4, 4, src.get(), 0, 0);
  EXPECT_EQ(Printed(), "");
  DIBBlt(pal.get(), 0, 0, 1, 1, src.get(), 0, 0);
  EXPECT_EQ(Printed(), "Can only DIBBlt between 24 bit DIBs right now.\n");
}

TEST_F(MessagesTest, ColorRectMessagesStartWithABackspace) {
  DIBPtr d(CreateDIB(4, 4, 24));
  ConsolePrint("ab");
  const IntRect tooWide = {0, 0, 5, 2}, tooTall = {0, 0, 2, 5}, both = {-1, 0, 2, 9};
  SetDIBColorRect(d.get(), &tooWide, 1, 1, 1);
  // The backspace takes back the "b" before it.
  EXPECT_EQ(Printed(), "aRect left or right out of bounds in SetDIBColorRect! l = 0 r = 5\n");
  SetDIBColorRect(d.get(), &tooTall, 1, 1, 1);
  EXPECT_EQ(Printed(), "Rect top or bottom out of bounds in SetDIBColorRect!\n");
  // A rectangle wrong in both directions gets both messages, sides first, and the line end between
  // them stays.
  SetDIBColorRect(d.get(), &both, 1, 1, 1);
  EXPECT_EQ(Printed(),
            "Rect left or right out of bounds in SetDIBColorRect! l = -1 r = 2\n"
            "Rect top or bottom out of bounds in SetDIBColorRect!\n");
}

TEST_F(MessagesTest, StretchTellsOfEachRowEndedEarly) {
  DIBWithRows s(2, 2, 8), t(4, 4, 8);
  // Source column 2.0 rounds to the width: the row ends there, once.
  StretchDIB(s.get(), s.rows, t.get(), t.rows, 0, 0, 2, 0, 0, 0, 3, 0);
  EXPECT_EQ(Printed(), "StretchDIB() source out of bounds  2 0   w = 2 h = 2\n");
  // Target rows 0 and 1 both read source row 0 and both reach column 2, so the message comes once
  // for each row.
  InvertStretchDIB(s.get(), s.rows, t.get(), t.rows, 0, 0, 2, 0, 0, 0, 3, 1);
  EXPECT_EQ(Printed(),
            "InvertStretchDIB() source out of bounds  2 0   w = 2 h = 2\n"
            "InvertStretchDIB() source out of bounds  2 0   w = 2 h = 2\n");
  StretchDIB(s.get(), s.rows, t.get(), t.rows, 0, 0, 1, 1, 0, 0, 3, 3);
  EXPECT_EQ(Printed(), "");
}

TEST_F(MessagesTest, ConversionWarnings) {
  DIBWithRows src(4, 3, 24), dst(4, 3, 8), src8(4, 3, 8);
  // Right and bottom are inclusive here: in a 4 x 3 bitmap the last column is 3 and the last row
  // 2. The width of huge does not fit in 32 bits, so it also covers bounds checks at the extremes.
  const IntRect inside = {0, 0, 3, 2}, wide = {-1, 0, 3, 2}, tall = {0, 0, 3, 3},
                huge = {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
  const struct {
    void (*pass)(const DIBHeader *, uint8_t *const *, DIBHeader *, uint8_t *const *,
                 const IntRect *);
    // The texts are stored per pass because they do not follow one pattern; an empty depth means
    // that the pass prints nothing on a wrong colour depth.
    const char *name, *depth, *x, *y;
  } passes[] = {
      {GrayScaleDIBRect, "grey", "Called GrayScaleDIBRect with wrong color depth in bitmaps.\n",
       "Warning! GrayScaleDIBRect X out of bounds!\n", "Warning! GrayScaleDIBRect Y out of bounds!\n"},
      {OrderedDitherDIBRect, "dither",
       "Called OrderedDitherDIBRect with wrong color depth in bitmaps.\n",
       "Warning! DitherDIBRect X out of bounds!\n", "Warning! DitherScaleDIBRect Y out of bounds!\n"},
      {GrayQuantizeDIBRect, "quantize", "", "Warning! GrayQuantizeDIBRect X out of bounds!\n",
       "Warning! GrayQuantizeDIBRect Y out of bounds!\n"},
  };
  for (const auto &p : passes) {
    p.pass(src.get(), src.rows, dst.get(), dst.rows, &inside);
    EXPECT_EQ(Printed(), "") << p.name;
    p.pass(src.get(), src.rows, dst.get(), dst.rows, &wide);
    EXPECT_EQ(Printed(), p.x) << p.name;
    p.pass(src.get(), src.rows, dst.get(), dst.rows, &tall);
    EXPECT_EQ(Printed(), p.y) << p.name;
    // With both directions out of bounds, the Y warning comes before the X warning.
    p.pass(src.get(), src.rows, dst.get(), dst.rows, &huge);
    EXPECT_EQ(Printed(), std::string(p.y) + p.x) << p.name;
    p.pass(src8.get(), src8.rows, dst.get(), dst.rows, &inside);
    EXPECT_EQ(Printed(), p.depth) << p.name;
  }
}

}  // namespace
