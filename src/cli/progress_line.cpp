#include "cli/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace kestrune {

ProgressLine::ProgressLine(std::uint64_t total)
    : shown_(::isatty(STDERR_FILENO) == 1), total_(total), start_(Clock::now()), lastDrawn_(start_) {}

void ProgressLine::figureDone(bool failed) {
    const std::lock_guard locked(lock_);
    ++done_;
    failed_ += failed ? 1 : 0;
    part_ = 0;
    cleared_ = false;
    drawIfDue();
}

void ProgressLine::figurePart(double part) {
    const std::lock_guard locked(lock_);
    part_ = std::max(part_, part);  // a figure drawn again (short of memory) is not shown going back
    // Not while a message printed after clear() may still be on its way.
    if (!cleared_) drawIfDue();
}

void ProgressLine::drawIfDue() {
    if (shown_ && Clock::now() - lastDrawn_ >= std::chrono::milliseconds(250)) draw();
}

void ProgressLine::draw() {
    lastDrawn_ = Clock::now();
    const double seconds = std::chrono::duration<double>(lastDrawn_ - start_).count();
    // The figure being drawn counts by its share, so a sweep of large figures
    // has a rate before its first is done.
    const double rate = seconds > 0 ? (static_cast<double>(done_) + part_) / seconds : 0;
    char failed[48] = "";
    if (failed_ > 0)
        std::snprintf(failed, sizeof failed, " (%llu failed)", static_cast<unsigned long long>(failed_));
    char next[48] = "";
    if (part_ > 0 && done_ < total_)
        std::snprintf(next, sizeof next, ", the next %d %% drawn", static_cast<int>(part_ * 100));
    char line[200];
    const int n =
        std::snprintf(line, sizeof line, "\r%llu/%llu figures%s%s, %.1f per second, %.0f s left",
                      static_cast<unsigned long long>(done_), static_cast<unsigned long long>(total_), failed,
                      next, rate, rate > 0 ? (static_cast<double>(total_ - done_) - part_) / rate : 0.0);
    const std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
    std::fprintf(stderr, "%s%*s", line, width_ > length ? static_cast<int>(width_ - length) : 0, "");
    width_ = length;
    std::fflush(stderr);
}

void ProgressLine::clear() {
    const std::lock_guard locked(lock_);
    cleared_ = true;
    if (!shown_ || width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    width_ = 0;
}

void ProgressLine::finish() {
    const std::lock_guard locked(lock_);
    if (!shown_) return;
    draw();
    std::fputc('\n', stderr);
}

}  // namespace kestrune
