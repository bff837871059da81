// Profile strings: deletion, case, section lists and short buffers, quotes
// and junk lines, duplicate keys, and files that Python's configparser reads.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>

#include "pl_internal.h"
#include "pl_test_util.h"

namespace {

// Drives the private-profile calls against small files under a temporary path, checking what the
// calls return and, where layout matters, the raw bytes on disk. Most tests build their file with
// fresh; get reads one value and slurp shows line ends and key spelling. Two tests remove their
// file first, so that the write itself has to create it. Steps within a test share one file and
// depend on their order, since later reads see earlier writes.
std::string fresh(const char *name, const char *content) {
  std::string p = tmp_path(name);
  FILE *f = fopen(p.c_str(), "wb");
  if (f) {
    fputs(content, f);
    fclose(f);
  }
  return p;
}

// Binary mode keeps CR LF pairs as they are on disk. A file that can't be opened gives an empty
// string.
std::string slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The marker default appears in none of the test files, so a missing key can't be mistaken for a
// stored or empty value. Values past 255 characters would be cut by the buffer.
std::string get(const char *sec, const char *key, const std::string &file, const char *def = "XX_none_XX") {
  char buf[256];
  GetPrivateProfileStringA(sec, key, def, buf, sizeof buf, file.c_str());
  return buf;
}

TEST(IniTest, NullValueDeletesTheKeyAndLaterReadsGiveTheDefault) {
  std::string f = fresh("del.ini", "[Stuff]\r\nConsoleHeight=6\r\nKeep=1\r\n");
  EXPECT_EQ(get("Stuff", "ConsoleHeight", f), "6");
  EXPECT_TRUE(WritePrivateProfileStringA("Stuff", "ConsoleHeight", NULL, f.c_str()));
  EXPECT_EQ(get("Stuff", "ConsoleHeight", f), "XX_none_XX");
  EXPECT_EQ(get("Stuff", "Keep", f), "1");
  // The default 4 differs from the deleted 6, so a stale value would show.
  EXPECT_EQ(GetPrivateProfileIntA("Stuff", "ConsoleHeight", 4, f.c_str()), 4u);
  // A NULL key deletes the section; NULL, NULL, NULL flushes.
  EXPECT_TRUE(WritePrivateProfileStringA("Stuff", NULL, NULL, f.c_str()));
  EXPECT_EQ(get("Stuff", "Keep", f), "XX_none_XX");
  EXPECT_TRUE(WritePrivateProfileStringA(NULL, NULL, NULL, f.c_str()));
}

TEST(IniTest, SectionsAndKeysMatchInAnyCase) {
  std::string f = fresh("case.ini", "[RecentFiles]\nFile1=a.3dm\n");
  EXPECT_EQ(get("recentfiles", "FILE1", f), "a.3dm");
  // The header keeps the file's spelling but the key takes the caller's: File1=a.3dm becomes
  // file1=b.3dm under [RecentFiles].
  EXPECT_TRUE(WritePrivateProfileStringA("RECENTFILES", "file1", "b.3dm", f.c_str()));
  EXPECT_EQ(get("RecentFiles", "File1", f), "b.3dm");
  // The key is replaced in place, not added twice.
  EXPECT_EQ(slurp(f), "[RecentFiles]\nfile1=b.3dm\n");
}

TEST(IniTest, SectionNamesComeInFileOrderAndAShortBufferEndsInTwoNuls) {
  std::string f = fresh("names.ini", "[Zeta]\na=1\n[alpha]\nb=2\n[Mid]\n");
  char buf[64];
  DWORD n = GetPrivateProfileStringA(NULL, NULL, "", buf, sizeof buf, f.c_str());
  // The literal adds its own closing NUL, which serves as the second terminator. The names take 5
  // + 6 + 4 = 15 bytes, and the returned count leaves out the sixteenth.
  const char want[] = "Zeta\0alpha\0Mid\0";
  ASSERT_EQ(n, sizeof want - 1);
  EXPECT_EQ(0, memcmp(buf, want, sizeof want));
  char small[8];
  // Filling with x proves that the two closing zeros were written by the call.
  memset(small, 'x', sizeof small);
  n = GetPrivateProfileSectionNamesA(small, sizeof small, f.c_str());
  // Of 8 bytes, 2 are kept for the terminators, so "Zeta", its NUL and the first letter of alpha
  // make 6.
  EXPECT_EQ(n, sizeof small - 2);
  EXPECT_EQ(small[6], 0);
  EXPECT_EQ(small[7], 0);
  EXPECT_EQ(0, memcmp(small, "Zeta\0a\0\0", 8));
  // A name that fills the buffer to its last byte but one: the list is still cut.
  std::string g = fresh("names2.ini", "[ab]\n[cd]\n");
  char four[4];
  EXPECT_EQ(GetPrivateProfileSectionNamesA(four, sizeof four, g.c_str()), 2u);
  EXPECT_EQ(0, memcmp(four, "ab\0\0", 4));
  // A value cut to the buffer.
  char v[4];
  EXPECT_EQ(GetPrivateProfileStringA("Zeta", "a", "", v, sizeof v, f.c_str()), 1u);
  // A NULL key lists the section's key names: "b" and its NUL count as 2.
  EXPECT_EQ(GetPrivateProfileStringA("alpha", NULL, "", buf, sizeof buf, f.c_str()), 2u);
  EXPECT_EQ(0, memcmp(buf, "b\0\0", 3));
}

TEST(IniTest, ValuesAreTrimmedUnquotedAndTheFirstOfTwoKeysWins) {
  std::string long_line(PL_INI_MAX_LINE + 10, 'q');
  std::string content = "junk before any section\r\n[S]\r\n  Name  =   \"  quoted  \"  \r\nplain = a b \r\n"
                        "no equals here\r\n;Name=comment\r\nName=second\r\n" + long_line + "=x\r\nShort='x\r\n";
  std::string f = fresh("quotes.ini", content.c_str());
  EXPECT_EQ(get("S", "Name", f), "  quoted  ");
  EXPECT_EQ(get("S", "plain", f), "a b");
  EXPECT_EQ(get("S", "Short", f), "'x");
  // Trailing blanks are removed from the default too, not just from stored values.
  EXPECT_EQ(get("S", "Missing", f, "dflt  "), "dflt");
  EXPECT_EQ(get("Nope", "Name", f), "XX_none_XX");
  // A write keeps the junk lines and CR LF line ends.
  EXPECT_TRUE(WritePrivateProfileStringA("S", "New", "7", f.c_str()));
  std::string after = slurp(f);
  EXPECT_NE(after.find("junk before any section\r\n"), std::string::npos);
  EXPECT_NE(after.find("New=7\r\n"), std::string::npos);
  EXPECT_EQ(get("S", "New", f), "7");
}

TEST(IniTest, MissingFileGivesDefaultsAndAWriteMakesIt) {
  std::string f = tmp_path("made.ini");
  remove(f.c_str());
  EXPECT_EQ(get("A", "b", f), "XX_none_XX");
  EXPECT_TRUE(WritePrivateProfileStringA("A", "b", "c", f.c_str()));
  EXPECT_EQ(get("A", "b", f), "c");
  // The write may create a file but not its directory, so this one fails.
  EXPECT_FALSE(WritePrivateProfileStringA("A", "b", "c", "/nonexistent-dir/x.ini"));
}

TEST(IniTest, FileWrittenHereReadsTheSameInConfigParser) {
  if (!run("/usr/bin/python3 -c 'import configparser' 2>/dev/null")) GTEST_SKIP() << "python3 configparser missing";
  std::string f = tmp_path("py.ini");
  remove(f.c_str());
  struct KV {
    const char *s, *k, *v;
  } kv[] = {{"Stuff", "ConsoleHeight", "4"}, {"Stuff", "SelectRect", "Combo"},
            {"RecentFiles", "File1", "C:\\models\\a b.3dm"}, {"Colors", "Background", "160 160 160"}};
  for (const KV &e : kv) ASSERT_TRUE(WritePrivateProfileStringA(e.s, e.k, e.v, f.c_str()));
  std::string out = tmp_path("py.out");
  // The \n escapes reach Python as real line breaks, which its for statements need. Setting
  // optionxform to str stops configparser from lowercasing the keys.
  std::string cmd = "/usr/bin/python3 -c \"import configparser,sys\nc=configparser.RawConfigParser()\n"
                    "c.optionxform=str\nc.read(sys.argv[1])\nfor s in c.sections():\n"
                    " for k in c[s]: print(s+'|'+k+'|'+c[s][k])\" '" + f + "' > '" + out + "'";
  ASSERT_TRUE(run(cmd));
  std::string want;
  for (const KV &e : kv) want += std::string(e.s) + "|" + e.k + "|" + e.v + "\n";
  // configparser lists sections in file order, keys in section order.
  std::string got = slurp(out);
  std::string expect_order = std::string("Stuff|ConsoleHeight|4\nStuff|SelectRect|Combo\n") +
                             "RecentFiles|File1|C:\\models\\a b.3dm\nColors|Background|160 160 160\n";
  EXPECT_EQ(got, expect_order);
}

}  // namespace
