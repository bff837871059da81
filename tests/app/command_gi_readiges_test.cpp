// The readiges command run as zt_main runs it: a file of ten lines written
// by the bridge's IGES writer (iges_file_fixture.h), imported with its journal; the questions'
// answers and the file's folder offered again on the next run; a No to the
// journal; a file that is no IGES file.
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "af/af.h"
#include "command_fixture.h"
#include "gi/gi_commands.h"
#include "iges_file_fixture.h"

using namespace command_fixture;
using iges_file_fixture::WriteIgesLines;

namespace {

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) lines.push_back(l);
  return lines;
}

}  // namespace

class ReadigesTest : public CommandTest {
 protected:
  std::string Path(const std::string &name) { return folder_ + "/" + name; }
  static size_t Count(const CommandRun &run, const std::string &text) {
    size_t n = 0;
    for (const std::string &l : run.console) n += l.find(text) != std::string::npos;
    return n;
  }
};

TEST_F(ReadigesTest, TenEntriesWithTheJournal) {
  const std::string igs = Path("lines.igs"), log = Path("lines journal.log");
  ASSERT_TRUE(WriteIgesLines(igs, 10));
  CommandRun run = Run({"readiges", "answer " + igs, "answer yes", "answer " + log, "answer no", "answer yes",
                        "answer yes"});
  EXPECT_EQ(run.created.size(), 10u) << run.Text();
  EXPECT_EQ(Count(run, "*Cancel*"), 0u) << run.Text();
  // The progress replaces itself: its last text stays, and the count follows.
  ASSERT_EQ(Count(run, "Reading IGES entity"), 1u) << run.Text();
  size_t at = 0;
  while (run.console[at].find("Reading IGES entity") == std::string::npos) at++;
  EXPECT_EQ(run.console[at], "Reading IGES entity 10 of 10 ... ");
  ASSERT_LT(at + 1, run.console.size());
  EXPECT_EQ(run.console[at + 1], "Imported 10 objects.  ");
  // The journal.
  const std::vector<std::string> j = SplitLines(ReadText(log));
  ASSERT_GT(j.size(), 8u);
  const std::string rule(78, '=');
  EXPECT_EQ(j[0], "Title: Zento (build Mar 11 1997) IGES import journal.");
  EXPECT_EQ(j[1], rule);
  EXPECT_EQ(j[2], "File: " + igs);
  EXPECT_EQ(j[3].compare(0, 6, "Time: "), 0) << j[3];
  EXPECT_EQ(j[4], rule);
  EXPECT_EQ(j[5], "Start Section:");
  size_t dir = 0;
  while (dir < j.size() && j[dir] != "10 Directory Entries (sorted):") dir++;
  ASSERT_LT(dir + 11, j.size());
  EXPECT_EQ(j[dir - 1], rule);
  EXPECT_EQ(j[dir + 1],
            "Ent. Name  Blank Ent. use Subordinate Level Color  Type Form Hierarchy DEptr Xfrm Label   Subscr");
  for (size_t i = dir + 2; i < dir + 12; i++) EXPECT_NE(j[i].find("126"), std::string::npos) << j[i];
  // Each line tidied: parametrised from 0 by its length, sqrt(17).
  for (ObjectHeader *h : run.created) {
    double d[2] = {-1, -1};
    ASSERT_GE(ag_domain(GetHeaderAgObject(h), d), 0);
    EXPECT_NEAR(d[0], 0, 1e-12);
    EXPECT_NEAR(d[1], sqrt(17.0), 1e-9);
  }
}

TEST_F(ReadigesTest, NoJournalMeansNoSaveDialog) {
  const std::string igs = Path("three.igs");
  ASSERT_TRUE(WriteIgesLines(igs, 3));
  const int boxes = PlatformLastMessageBox(nullptr, 0, nullptr, 0);
  // A save dialog would take the first "no" as its file name.
  CommandRun run = Run({"readiges", "answer " + igs, "answer no", "answer no", "answer no", "answer no"});
  EXPECT_EQ(run.created.size(), 3u) << run.Text();
  EXPECT_EQ(PlatformLastMessageBox(nullptr, 0, nullptr, 0), boxes + 4);
  struct stat st;
  EXPECT_NE(stat(Path("three.log").c_str(), &st), 0);
  EXPECT_NE(stat(Path("no").c_str(), &st), 0);
  EXPECT_TRUE(run.Printed("Imported 3 objects.  "));
}

TEST_F(ReadigesTest, TheNextRunOffersTheFoldersAndTheAnswersOfTheLast) {
  ASSERT_EQ(mkdir(Path("parts").c_str(), 0777), 0);
  const std::string first = Path("parts/a.igs");
  ASSERT_TRUE(WriteIgesLines(first, 2));
  ASSERT_TRUE(WriteIgesLines(Path("parts/b.igs"), 4));
  CommandRun run = Run({"readiges", "answer " + first, "answer no", "answer yes", "answer no", "answer no"});
  ASSERT_EQ(run.created.size(), 2u) << run.Text();
  // A bare name is looked for in the folder of the last file, and empty
  // answers take the defaults: No to the journal (no save dialog).
  run = Run({"readiges", "answer b.igs", "answer ", "answer ", "answer ", "answer "});
  EXPECT_EQ(run.created.size(), 4u) << run.Text();
  EXPECT_EQ(Count(run, "*Cancel*"), 0u) << run.Text();
  // Yes to the journal becomes the next default, which opens the save
  // dialog; an empty name there cancels.
  run = Run({"readiges", "answer b.igs", "answer yes", "answer " + Path("parts/b.log"), "answer ", "answer ",
             "answer "});
  EXPECT_EQ(run.created.size(), 4u) << run.Text();
  run = Run({"readiges", "answer b.igs", "answer ", "answer "});
  EXPECT_TRUE(run.created.empty());
  EXPECT_TRUE(run.Printed("*Cancel*")) << run.Text();
}

TEST_F(ReadigesTest, AFileThatIsNoIgesFileIsRefusedWithTheReadersCode) {
  const std::string bad = Path("bad.igs");
  {
    std::ofstream out(bad);
    out << "this is not an IGES file\n";
  }
  CommandRun run = Run({"readiges", "answer " + bad, "answer no", "answer no", "answer no", "answer no"});
  EXPECT_TRUE(run.created.empty());
  size_t at = 0;
  while (at < run.console.size() && run.console[at].find("AF_IGESR_Begin() return code = \"") == std::string::npos)
    at++;
  ASSERT_LT(at + 1, run.console.size()) << run.Text();
  // The reader's own code for the file, by name.
  AF_IGESR_FILE *r = (AF_IGESR_FILE *)calloc(1, sizeof *r);
  r->pFile = fopen(bad.c_str(), "rb");
  const int code = AF_IGESR_Begin(r);
  AF_IGESR_End(r);
  fclose(r->pFile);
  free(r);
  ASSERT_LT(code, 0);
  EXPECT_EQ(run.console[at], "AF_IGESR_Begin() return code = \"" + std::string(AF_ReturnCodeName(code)) + "\"  ");
  EXPECT_EQ(run.console[at + 1], "*Cancel*");
  // A cancelled file dialog.
  run = Run({"readiges", "answer "});
  EXPECT_TRUE(run.Printed("*Cancel*"));
}
