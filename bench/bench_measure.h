// What every benchmark measures: the seconds since a start and the process's peak resident set.
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace tabrook::bench {

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Peak resident set of this process so far, in KiB.
inline long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace tabrook::bench
