// The progress bar of the long verbs (see progress_bar.h).
#include "tools/progress_bar.h"

#include <unistd.h>

#include <cstdio>

namespace tabrook::cli {

// Draws a text bar on standard error by rewriting one line after a carriage return. The
// constructor decides once whether the bar is active, and an inactive bar ignores advances and
// erases nothing.
ProgressBar::ProgressBar(std::string label, int64_t total)
    : label_(std::move(label)), total_(total), active_(total > 0 && isatty(STDERR_FILENO)) {
    if (active_) draw(0);
}

ProgressBar::~ProgressBar() {
    // The drawn line is the label plus 38 characters, so label plus 40 spaces cover it.
    if (active_) std::fprintf(stderr, "\r%*s\r", static_cast<int>(label_.size()) + 40, "");
}

void ProgressBar::advance(int64_t units) {
    if (!active_) return;
    done_ += units;
    // Division rounds down: with a total of 300, 2 units are still 0% and 3 make 1%. Work past the
    // total stays at 100.
    const int percent = static_cast<int>(done_ >= total_ ? 100 : done_ * 100 / total_);
    if (percent != shownPercent_) draw(percent);
}

void ProgressBar::draw(int percent) {
    constexpr int width = 30;
    const int filled = percent * width / 100;
    std::string bar(static_cast<size_t>(filled), '#');
    bar.append(static_cast<size_t>(width - filled), ' ');
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.c_str(), bar.c_str(), percent);
    std::fflush(stderr);
    shownPercent_ = percent;
}

}  // namespace tabrook::cli
