// The queue tokenizers, the typed-value parsers and the word utilities.
// Option matching, which prints, is tested with the console (queue_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "shell/shell.h"

// Exercises the text side of the shell without starting the application: taking tokens off the
// queue, reading typed values and picking words apart. TokenTest allocates a real command queue
// for each case and frees it afterwards. Its cases write text with SetQueue, take it off with Next
// or NextQuotedToken, and then look at what is left in g_CommandQueue. The Parse and Words cases
// need no queue and call the functions directly.
class TokenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(AllocCommandQueue(), 1); }
  void TearDown() override { FreeCommandQueue(); }
  static void SetQueue(const std::string &s) {
    // The strict comparison leaves room for the terminating null, which the copy below includes.
    // The room is counted from the queue's current start, which moves as tokens are taken.
    ASSERT_LT(s.size(), (size_t)g_CommandQueueSize);
    memcpy(g_CommandQueue, s.c_str(), s.size() + 1);
  }
  // size counts the terminating null, and an empty result means that no token was left.
  static std::string Next(size_t size = PROMPT_TOKEN_SIZE) {
    std::vector<char> buf(size);
    NextCommandToken(buf.data(), size);
    return buf.data();
  }
};

TEST_F(TokenTest, TokensComeOffTheQueueInOrder) {
  SetQueue(" Line   0,0,0 1,0,0");
  EXPECT_EQ(Next(), "Line");
  EXPECT_EQ(Next(), "0,0,0");
  EXPECT_EQ(Next(), "1,0,0");
  EXPECT_EQ(Next(), "");
  EXPECT_STREQ(g_CommandQueue, "");
}

TEST_F(TokenTest, QuotedTokenKeepsItsBlankAndDropsItsQuotes) {
  SetQueue(" \"my dir/a model.3dm\" next");
  char buf[PROMPT_TOKEN_SIZE];
  NextQuotedToken(buf, sizeof buf);
  EXPECT_STREQ(buf, "my dir/a model.3dm");
  EXPECT_STREQ(g_CommandQueue, " next");
  NextQuotedToken(buf, sizeof buf);
  EXPECT_STREQ(buf, "next");
  // Only separators: empty token, queue left as it is.
  SetQueue(" \t ");
  NextQuotedToken(buf, sizeof buf);
  EXPECT_STREQ(buf, "");
  EXPECT_STREQ(g_CommandQueue, " \t ");
  // No closing quote: the rest of the queue.
  SetQueue(" \"open end");
  NextQuotedToken(buf, sizeof buf);
  EXPECT_STREQ(buf, "open end");
  EXPECT_STREQ(g_CommandQueue, "");
}

TEST_F(TokenTest, ALongTokenLeavesTheQueueWholeAndIsCut) {
  // The word is longer than the buffer. Its uncopied tail must leave the queue with it, or the
  // next call would return those x's instead of "next".
  SetQueue(" " + std::string(600, 'x') + " next");
  const std::string t = Next(PROMPT_TOKEN_SIZE);
  EXPECT_EQ(t, std::string(PROMPT_TOKEN_SIZE - 1, 'x'));
  EXPECT_EQ(Next(), "next");
}

TEST_F(TokenTest, RandomTextsTokenizeAsAPlainSplitAtTheSixSeparators) {
  // A fixed seed gives the same texts on each run, so a failing round can be repeated.
  std::mt19937 rng(7);
  const std::string seps = " \t\n\v\f\r";
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const int len = (int)(rng() % 200);
    for (int i = 0; i < len; ++i) {
      const unsigned r = rng() % 10;
      if (r < 3) text += seps[rng() % seps.size()];
      else text += (char)(1 + rng() % 255);  // any byte but NUL, 0xFF and high bytes included
    }
    std::vector<std::string> expected;
    std::string cur;
    for (char c : text) {
      if (seps.find(c) != std::string::npos) {
        if (!cur.empty()) expected.push_back(cur);
        cur.clear();
      } else {
        cur += c;
      }
    }
    // A text need not end in a separator, so the last word is still pending here.
    if (!cur.empty()) expected.push_back(cur);
    SetQueue(text);
    std::vector<std::string> got;
    for (std::string t = Next(); !t.empty(); t = Next()) got.push_back(t);
    ASSERT_EQ(got, expected) << "round " << round;
    ASSERT_STREQ(g_CommandQueue, "");
  }
}

TEST(Parse, PointXYZTakesExactlyThreeNonEmptyParts) {
  double x = 9, y = 9, z = 9;
  EXPECT_EQ(ParsePointXYZ("1,2,3", &x, &y, &z), 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(z, 3);
  // Several of these have the right number of commas and fail for another reason: "1,,2" has an
  // empty middle part, "5,6," an empty last one, and "1,2, " a last part that is just a blank.
  for (const char *bad : {"1,2", "1,2,3,4", "1,,2", ",5,6", "5,6,", "a,2,3", "", "1,2, "}) {
    double a = 7, b = 7, c = 7;
    EXPECT_EQ(ParsePointXYZ(bad, &a, &b, &c), 0) << bad;
    EXPECT_EQ(a, 7) << bad;  // outputs unchanged on failure
  }
  EXPECT_EQ(ParsePointXYZ(nullptr, &x, &y, &z), 0);
}

TEST(Parse, EverySplittingParserRefusesAnEmptyPart) {
  double a, b;
  int32_t i[4];
  for (const char *bad : {",5", "5,", ","}) {
    EXPECT_EQ(ParsePointXY(bad, &a, &b), 0) << bad;
    EXPECT_EQ(ParseIntRect(bad, &i[0], &i[1], &i[2], &i[3]), 0) << bad;
  }
  for (const char *bad : {"<5", "5<", "<"}) EXPECT_EQ(ParsePolarPoint(bad, &a, &b), 0) << bad;
  // Four parts with the second empty; a splitter that skipped empty parts would count three.
  EXPECT_EQ(ParseIntRect("1,,2,3", &i[0], &i[1], &i[2], &i[3]), 0);
  ASSERT_EQ(ParseIntRect("10,20,800,600", &i[0], &i[1], &i[2], &i[3]), 1);
  EXPECT_EQ(i[0], 10);
  EXPECT_EQ(i[3], 600);
}

TEST(Parse, PolarPointGivesTheAngleFirst) {
  double angle = 0, dist = 0;
  // The text gives the distance before the angle, but the outputs take the angle first: 10<45
  // stores 45, then 10.
  ASSERT_EQ(ParsePolarPoint("10<45", &angle, &dist), 1);
  EXPECT_EQ(angle, 45);
  EXPECT_EQ(dist, 10);
  EXPECT_EQ(ParsePolarPoint("10<45<3", &angle, &dist), 0);
}

TEST(Parse, ShortParsersRefuseAHundredCharacters) {
  double x, y;
  // 2 + 96 + 1 characters make 99, the longest text accepted here; one more zero makes 100 and is
  // refused, though the number would still be readable.
  std::string ok = "1," + std::string(96, '0') + "2";  // 99 characters
  ASSERT_EQ(ok.size(), 99u);
  EXPECT_EQ(ParsePointXY(ok.c_str(), &x, &y), 1);
  const std::string longer = ok + "0";
  EXPECT_EQ(ParsePointXY(longer.c_str(), &x, &y), 0);
}

TEST(Parse, DoubleIgnoresTrailingTextAndAgreesWithStrtod) {
  double v = 0;
  ASSERT_EQ(ParseDouble("2.5mm", &v), 1);
  EXPECT_EQ(v, 2.5);
  ASSERT_EQ(ParseDouble(" \t-1e3", &v), 1);
  EXPECT_EQ(v, -1000);
  v = 4;
  EXPECT_EQ(ParseDouble("mm", &v), 0);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(ParseDouble("", &v), 0);
  // Numbers that are not finite do not read, and say so to the prompts.
  for (const char *text : {"inf", "-INF", "nan", "1e309", "-1e400", "infinity"}) {
    v = 4;
    EXPECT_EQ(ParseDouble(text, &v), 0) << text;
    EXPECT_EQ(v, 4) << text;
    EXPECT_EQ(TextIsNonFiniteNumber(text), 1) << text;
  }
  // 1e308 is still below the largest double, about 1.8e308, while "mm" and the empty text are not
  // numbers at all, so neither kind counts as non-finite.
  for (const char *text : {"1e308", "mm", "", "-0"}) EXPECT_EQ(TextIsNonFiniteNumber(text), 0) << text;
  std::mt19937 rng(3);
  // The letters e and x let strtod meet unfinished exponents and hexadecimal numbers as well as
  // plain ones.
  const char alphabet[] = "0123456789.eE+-x ";
  for (int i = 0; i < 2000; ++i) {
    std::string s;
    // k runs down to and including 0, so a text has 1 to 10 characters. The - 1 keeps the
    // alphabet's terminating null out of the choice.
    for (int k = (int)(rng() % 10); k >= 0; --k) s += alphabet[rng() % (sizeof alphabet - 1)];
    char *end;
    const double want = strtod(s.c_str(), &end);
    double got = 12345;
    const int32_t r = ParseDouble(s.c_str(), &got);
    // strtod leaves end at the start when it reads nothing; an overflowing text such as 9e999
    // reads as infinity. ParseDouble must refuse both.
    if (end == s.c_str() || !std::isfinite(want)) {
      EXPECT_EQ(r, 0) << "'" << s << "'";
    } else {
      EXPECT_EQ(r, 1) << "'" << s << "'";
      EXPECT_EQ(got, want) << "'" << s << "'";
    }
  }
}

TEST(Parse, IntegersAndHexWithinTheirRange) {
  int32_t v = 0;
  EXPECT_EQ(ParseInteger(" -42x", &v), 1);
  EXPECT_EQ(v, -42);
  // Too big for 32 bits, so the read fails and v keeps the -42 from before.
  EXPECT_EQ(ParseInteger("99999999999", &v), 0);
  EXPECT_EQ(v, -42);
  EXPECT_EQ(ParseHex("ff", &v), 1);
  EXPECT_EQ(v, 255);
  EXPECT_EQ(ParseHex("FFFFFFFF", &v), 1);
  // All 32 bits set is accepted and comes out as -1 in the signed result.
  EXPECT_EQ(v, -1);
  EXPECT_EQ(ParseHex("zz", &v), 0);
  double a = 0;
  EXPECT_EQ(ParseAngleConstraint(" <30", &a), 1);
  EXPECT_EQ(a, 30);
  EXPECT_EQ(ParseAngleConstraint("30", &a), 0);
}

TEST(Words, UtilitiesCountFindAndCompare) {
  const char *s = "  alpha beta\tGamma\n";
  EXPECT_EQ(CountWords(s), 3);
  // Words are numbered from 0, and the result points into the text itself, so it runs on to the
  // end of the text.
  EXPECT_STREQ(FindNthWord(s, 1), "beta\tGamma\n");
  EXPECT_EQ(FindNthWord(s, 3), nullptr);
  char w[4];
  EXPECT_EQ(CopyNthWord(w, sizeof w, s, 2), 1);
  EXPECT_STREQ(w, "Gam");  // cut to the buffer
  EXPECT_EQ(CopyNthWord(w, sizeof w, s, 5), 0);
  EXPECT_STREQ(w, "");
  // Zero means equal, as with strcmp. Case is ignored but the whole word must match, so "gamm"
  // differs from "Gamma".
  EXPECT_EQ(TokenEquals("GAMMA", s, 2), 0);
  EXPECT_NE(TokenEquals("gamm", s, 2), 0);
  EXPECT_EQ(TokenEquals("", s, 7), 0);  // a missing word is the empty string
  EXPECT_NE(TokenEquals("x", s, 7), 0);
  EXPECT_EQ(CountCommas("1,2,3"), 2);
  EXPECT_EQ(CountLessThan("1<2"), 1);
  char line[] = "first\nsecond";
  TruncateAtNewline(line);
  EXPECT_STREQ(line, "first");
  char first[16];
  CopyFirstWord(first, sizeof first, "   ");
  EXPECT_STREQ(first, "");
}

TEST(Words, BuildOptionPrompt) {
  // The caller owns the returned text and releases it with free. Null or empty options leave out
  // the parentheses.
  char *p = BuildOptionPrompt("Select object", "Undo Redo");
  EXPECT_STREQ(p, "Select object (Undo Redo): ");
  free(p);
  p = BuildOptionPrompt(nullptr, "");
  EXPECT_STREQ(p, ": ");
  free(p);
  p = BuildOptionPrompt("Radius", nullptr);
  EXPECT_STREQ(p, "Radius: ");
  free(p);
}

TEST(Words, MatchOptionWithoutAmbiguity) {
  // The ambiguous case prints; it is tested with the console.
  EXPECT_EQ(MatchOption("point", "Point Pause"), 0);
  EXPECT_EQ(MatchOption("pa", "Point Pause"), 1);
  EXPECT_EQ(MatchOption("x", "Point Pause"), -1);
  EXPECT_EQ(MatchOption("p", "P,Point"), 0);  // an exact match wins over prefixes
  EXPECT_EQ(MatchOption("POI", "Undo,Point"), 1);
}

// Taking a token moves the queue's start past it (what follows is not
// copied); writing room shrinks by as much, and an emptied queue starts
// at its block's start again with all its room.
TEST_F(TokenTest, TakingTokensMovesTheStartAndAnEmptyQueueStartsOver) {
  char *const start = g_CommandQueue;
  const int32_t size = g_CommandQueueSize;
  SetQueue(" Line 0,0,0");
  EXPECT_EQ(Next(), "Line");
  // " Line" is five characters with its leading blank, so the start advances by 5 and the size
  // drops by 5.
  EXPECT_EQ(g_CommandQueue, start + 5);
  EXPECT_EQ(g_CommandQueueSize, size - 5);
  EXPECT_STREQ(g_CommandQueue, " 0,0,0");
  // The new text goes after what is still waiting, at the moved start, with a blank put before it.
  ASSERT_EQ(QueueCommandText("Enter"), 1);
  EXPECT_STREQ(g_CommandQueue, " 0,0,0 Enter");
  EXPECT_EQ(Next(), "0,0,0");
  EXPECT_EQ(Next(), "Enter");
  EXPECT_EQ(g_CommandQueue, start);
  EXPECT_EQ(g_CommandQueueSize, size);
  EXPECT_STREQ(g_CommandQueue, "");
}
