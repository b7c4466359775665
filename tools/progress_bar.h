// A progress bar on standard error for long verbs, drawn only when standard error is a terminal
// (nothing at all in pipes, logs and tests): "label [#####     ]  42%", redrawn at most every
// whole percent, erased when done.
#pragma once

#include <cstdint>
#include <string>

namespace tabrook::cli {

class ProgressBar {
public:
    // `total` units of work (0: unknown, nothing is drawn).
    ProgressBar(std::string label, int64_t total);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void advance(int64_t units = 1);

private:
    void draw(int percent);

    std::string label_;
    int64_t total_;
    int64_t done_ = 0;
    int shownPercent_ = -1;
    bool active_;
};

}  // namespace tabrook::cli
