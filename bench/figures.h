// The figures of the benchmarks: a measurement repeated, printed as its median with the range of
// its runs, `NAME value=… [lo..hi] unit=…` or, beside a peer, `NAME ours=… peer=… ratio=…` with
// the range of the runs' ratios.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

struct Runs {
  std::vector<double> v;
  double med() const {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[s.size() / 2];
  }
  double lo() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
  double hi() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

inline void line(const char* name, const Runs& ours, const Runs& peer) {
  double rlo = 1e300, rhi = 0;
  for (std::size_t i = 0; i < ours.v.size() && i < peer.v.size(); ++i) {
    const double r = peer.v[i] > 0 ? ours.v[i] / peer.v[i] : 0;
    rlo = std::min(rlo, r);
    rhi = std::max(rhi, r);
  }
  std::printf("%s ours=%.4f [%.4f..%.4f] peer=%.4f [%.4f..%.4f] ratio=%.2f [%.2f..%.2f]\n", name, ours.med(), ours.lo(),
              ours.hi(), peer.med(), peer.lo(), peer.hi(), peer.med() > 0 ? ours.med() / peer.med() : 0.0, rlo, rhi);
  std::fflush(stdout);
}

inline void value(const char* name, const Runs& r, const char* unit) {
  std::printf("%s value=%.4f [%.4f..%.4f] unit=%s\n", name, r.med(), r.lo(), r.hi(), unit);
  std::fflush(stdout);
}

}  // namespace bench
