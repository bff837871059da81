// bench_util.h: shared pieces of the benchmark programs: a console reporter
// that also prints, at the end, the speed ratio of our implementation to
// each peer measured on the same case in the same run.  With repetitions
// (--benchmark_repetitions=7 --benchmark_enable_random_interleaving=true)
// the ratios are those of the medians.
//
// Benchmarks are named "<case>/<implementation>", with "zento" for ours and
// the peer's name (sisl, occt, ...) for the others; each sets items
// processed so that items per second can be compared.
#ifndef ZT_BENCH_BENCH_UTIL_H
#define ZT_BENCH_BENCH_UTIL_H

#include <benchmark/benchmark.h>
#include <stdio.h>

#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      auto it = r.counters.find("items_per_second");
      if (it == r.counters.end()) continue;
      std::string name = r.run_name.str();
      // Drop trailing argument components such as "/0".
      for (size_t cut; (cut = name.rfind('/')) != std::string::npos &&
                       name.find_first_not_of("0123456789", cut + 1) == std::string::npos;)
        name.erase(cut);
      const size_t slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      // A median, once there, stands for the case; a single run otherwise.
      double &rate = rates_[name.substr(0, slash)][name.substr(slash + 1)];
      bool &from_median = medians_[name];
      if (median || !from_median) rate = it->second.value;
      from_median = from_median || median;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    printf("\n%-44s %-13s %14s %14s %8s\n", "case", "peer", "zento items/s", "peer items/s",
           "ratio");
    for (const auto &c : rates_) {
      auto ours = c.second.find("zento");
      if (ours == c.second.end()) continue;
      for (const auto &p : c.second) {
        if (p.first == "zento") continue;
        printf("%-44s %-13s %14.4g %14.4g %7.2fx\n", c.first.c_str(), p.first.c_str(),
               ours->second, p.second, ours->second / p.second);
      }
    }
    fflush(stdout);
  }

 private:
  std::map<std::string, std::map<std::string, double>> rates_;
  std::map<std::string, bool> medians_;
};

// main() for a benchmark program that prints the ratio table.
#define ZT_BENCHMARK_MAIN()                                   \
  int main(int argc, char **argv) {                           \
    benchmark::Initialize(&argc, argv);                       \
    if (benchmark::ReportUnrecognizedArguments(argc, argv))   \
      return 1;                                               \
    RatioReporter reporter;                                   \
    benchmark::RunSpecifiedBenchmarks(&reporter);             \
    benchmark::Shutdown();                                    \
    return 0;                                                 \
  }

#endif
