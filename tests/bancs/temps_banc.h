// What the benchmarks that time a child program beside our own call share:
// milliseconds since an instant, and the median of a run's times.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace tarvik::bancs {

inline double ms_depuis(std::chrono::steady_clock::time_point debut) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count();
}

inline double mediane(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

}  // namespace tarvik::bancs
