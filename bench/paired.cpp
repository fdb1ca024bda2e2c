/*
 * Times two callables in turn and boils the seconds down to medians, spreads and ratios. RunPairs
 * fills a PairTimes, its ratio methods divide the two sides entry by entry, and RatioMetric passes
 * those ratios through MedianAndIqr and prints two metric lines.
 */
#include "bench/paired.h"

#include <algorithm>
#include <chrono>

#include "bench/metrics.h"

namespace lumetra::bench {
namespace {

// The value at fraction q of the sorted values, between neighbouring ranks.
double Quantile(const std::vector<double>& sorted, double q) {
  // Without this, size() - 1 below would wrap around for an empty vector.
  if (sorted.empty()) return 0;
  // For {1, 2, 4, 8} and q = 0.75 the rank is 2.25, giving 4 + (8 - 4) * 0.25 = 5.
  const double rank = q * static_cast<double>(sorted.size() - 1);
  const size_t low = static_cast<size_t>(rank);
  const size_t high = std::min(low + 1, sorted.size() - 1);
  const double f = rank - static_cast<double>(low);
  return sorted[low] + (sorted[high] - sorted[low]) * f;
}

double Seconds(const std::function<bool()>& f, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Spread MedianAndIqr(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {Quantile(values, 0.5), Quantile(values, 0.75) - Quantile(values, 0.25)};
}

std::vector<double> PairTimes::RatiosAOverB() const {
  std::vector<double> r;
  // Stops at the shorter side: a run that fails in b leaves a one entry longer.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

std::vector<double> PairTimes::RatiosBOverA() const {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(b[i] / a[i]);
  return r;
}

bool RunPairs(int pairs, const std::function<bool()>& a, const std::function<bool()>& b,
              PairTimes* times) {
  *times = {};
  for (int i = 0; i < pairs; ++i) {
    bool ok = false;
    times->a.push_back(Seconds(a, &ok));
    if (!ok) return false;
    times->b.push_back(Seconds(b, &ok));
    if (!ok) return false;
  }
  return true;
}

void RatioMetric(const std::string& name, const std::vector<double>& ratios) {
  const Spread s = MedianAndIqr(ratios);
  Metric(name.c_str(), s.median, "ratio");
  Metric((name + "_iqr").c_str(), s.iqr, "ratio");
}

}  // namespace lumetra::bench
