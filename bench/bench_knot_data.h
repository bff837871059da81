// bench_knot_data.h: the test case of the knot insertion benchmarks: a 3D
// cubic of 100 random vertices on [0, 97] with uniform integer knots, and
// 1000 distinct random values inside its spans (none on a knot), rising.
#ifndef ZT_BENCH_BENCH_KNOT_DATA_H
#define ZT_BENCH_BENCH_KNOT_DATA_H

#include <math.h>

#include <random>
#include <set>
#include <vector>

namespace knot_data {

const int kOrder = 4;
const int kCvCount = 100;
const int kSpans = kCvCount - kOrder + 1;
const int kInserted = 1000;

inline std::vector<double> RandomVertices() {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  std::vector<double> cv;
  for (int i = 0; i < kCvCount * 3; i++) cv.push_back(coord(rng));
  return cv;
}

inline std::vector<double> InsertedValues() {
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> param(0.0, kSpans);
  std::set<double> distinct;
  while ((int)distinct.size() < kInserted) {
    const double t = param(rng);
    if (t != floor(t)) distinct.insert(t);
  }
  return std::vector<double>(distinct.begin(), distinct.end());
}

}  // namespace knot_data

#endif
