// Ratios that hold still: two measured sides run as many short interleaved pairs (a, b, a, b,
// ...), so drifts of the machine (other processes, frequency, caches) hit both sides alike.
// A ratio is the median of the per-pair ratios, its spread their interquartile range.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace lumetra::bench {

struct Spread {
  double median = 0;
  double iqr = 0;  // third quartile minus first (linear interpolation between ranks)
};

Spread MedianAndIqr(std::vector<double> values);

struct PairTimes {
  std::vector<double> a, b;  // seconds of each side, one entry per pair
  // a[i] / b[i] for every pair.
  std::vector<double> RatiosAOverB() const;
  std::vector<double> RatiosBOverA() const;
};

// Runs `pairs` pairs: `a` then `b`, each timed on its own. A side returns false when it
// failed; the run then stops and returns nothing.
bool RunPairs(int pairs, const std::function<bool()>& a, const std::function<bool()>& b,
              PairTimes* times);

// Prints `metric NAME MEDIAN ratio` and `metric NAME_iqr IQR ratio`.
void RatioMetric(const std::string& name, const std::vector<double>& ratios);

}  // namespace lumetra::bench
