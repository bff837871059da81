// bench_long_input.cpp: the program's time on long input, end to end: the
// built zt_main, headless, in a fresh folder (its settings file lives
// beside it), fed 10,000 unknown words through a pipe and through a
// script, a 1 MB standard-input line, a settings file of 100,000
// sections, a command file that reads itself twice, and a 1 MB command
// file that reads itself and then exits.
// Each case ends with Exit; the wall time of the whole run is measured
// and printed against its goal at the end.  No peer.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#ifndef ZT_MAIN_PROGRAM
#error "ZT_MAIN_PROGRAM names the program under measurement"
#endif

namespace {

// A fresh folder with a copy of the program.  Returns its path ("" on
// failure).
std::string FreshFolder() {
  char dir[] = "/tmp/zt_bench_long_XXXXXX";
  if (!mkdtemp(dir)) return "";
  const std::string program = std::string(dir) + "/zt_main";
  FILE *in = fopen(ZT_MAIN_PROGRAM, "rb"), *out = fopen(program.c_str(), "wb");
  bool ok = in && out;
  char buffer[1 << 16];
  size_t n;
  while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0) ok = fwrite(buffer, 1, n, out) == n;
  if (in) fclose(in);
  if (out && fclose(out) != 0) ok = false;
  if (!ok || chmod(program.c_str(), 0755) != 0) return "";
  return dir;
}

bool WriteFile(const std::string &path, const std::string &bytes) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

// Runs the program in dir with standard input from the file input (or
// /dev/null) and the given script (or none).  Returns its exit status, -1
// when it could not be started or was killed.
int RunProgram(const std::string &dir, const std::string &input, const std::string &script) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(127);
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int null = open("/dev/null", O_WRONLY);
    if (in < 0 || null < 0) _exit(127);
    dup2(in, 0);
    dup2(null, 1);
    dup2(null, 2);
    setenv("ZT_BACKEND", "headless", 1);
    unsetenv("DISPLAY");
    if (script.empty()) unsetenv("ZT_SCRIPT");
    else setenv("ZT_SCRIPT", script.c_str(), 1);
    execl("./zt_main", "zt_main", (char *)NULL);
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string UnknownWords(const char *prefix, const char *suffix) {
  std::string s;
  for (int i = 0; i < 10000; i++) s += prefix + std::string("Zq") + std::to_string(i) + suffix;
  return s;
}

// The case's folder, input and script, made once per case.
struct LongCase {
  std::string dir, input, script;
};

bool MakeCase(int which, LongCase *c) {
  c->dir = FreshFolder();
  if (c->dir.empty()) return false;
  switch (which) {
    case 0:  // 10,000 unknown words through a pipe
      c->input = c->dir + "/input";
      return WriteFile(c->input, UnknownWords("", "\n") + "Exit\n");
    case 1:  // the same words from a script
      c->script = c->dir + "/words.script";
      return WriteFile(c->script, UnknownWords("type ", "\nenter\n") + "type Exit\nenter\n");
    case 2:  // one 1 MB line, then Exit
      c->input = c->dir + "/input";
      return WriteFile(c->input, std::string(1 << 20, 'x') + "\nExit\n");
    case 3: {  // a settings file of 100,000 sections
      std::string ini;
      for (int i = 0; i < 100000; i++)
        ini += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
      c->input = c->dir + "/input";
      return WriteFile(c->dir + "/Zento.ini", ini) && WriteFile(c->input, "Exit\n");
    }
    case 4: {  // a command file reading itself twice, then Exit typed
      c->input = c->dir + "/input";
      return WriteFile(c->dir + "/self.txt",
                       "ReadCommandFile self.txt\nReadCommandFile self.txt\nFoo\n") &&
             WriteFile(c->input, "ReadCommandFile self.txt\nExit\n");
    }
    default: {  // a 1 MB command file that reads itself and then exits
      std::string file = "ReadCommandFile big.txt\nExit\n";
      while (file.size() < (1u << 20)) file += "x\n";
      c->input = c->dir + "/input";
      return WriteFile(c->dir + "/big.txt", file) && WriteFile(c->input, "ReadCommandFile big.txt\n");
    }
  }
}

const char *const k_CaseNames[] = {"10,000 unknown words, pipe", "10,000 unknown words, script",
                                   "1 MB standard-input line", "100,000 settings sections",
                                   "command file reading itself twice",
                                   "1 MB self-reading command file"};
const double k_GoalSeconds[] = {10.0, 10.0, 1.0, 1.0, 1.0, 1.0};
std::map<int, double> g_Seconds;

void BM_LongInput(benchmark::State &state) {
  const int which = (int)state.range(0);
  state.SetLabel(k_CaseNames[which]);
  for (auto _ : state) {
    state.PauseTiming();
    LongCase c;
    if (!MakeCase(which, &c)) {
      state.SkipWithError("could not prepare the case");
      return;
    }
    // The settings file is rewritten at exit: each run starts from the
    // prepared one.
    state.ResumeTiming();
    const int status = RunProgram(c.dir, c.input, c.script);
    state.PauseTiming();
    if (status != 0) state.SkipWithError("the program did not exit cleanly");
    const std::string clean = "rm -rf '" + c.dir + "'";
    if (system(clean.c_str()) != 0) state.SkipWithError("could not remove the case folder");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LongInput)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      if (!r.error_occurred) g_Seconds[std::stoi(r.run_name.args)] = r.GetAdjustedRealTime() / 1e3;
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    printf("\n%-32s %10s %10s\n", "case", "time (s)", "goal (s)");
    for (const auto &e : g_Seconds)
      printf("%-32s %10.3f %10.1f%s\n", k_CaseNames[e.first], e.second, k_GoalSeconds[e.first],
             e.second <= k_GoalSeconds[e.first] ? "" : "  (over)");
  }
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
