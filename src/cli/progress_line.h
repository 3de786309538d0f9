// The sweep's progress line on standard error, shown only on a terminal:
// figures done (and how many of them failed), figures per second and the
// time left, redrawn in place at most four times a second.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kestrune {

class ProgressLine {
public:
    explicit ProgressLine(std::uint64_t total);  // shown when stderr is a terminal

    void figureDone(bool failed = false);
    // Clears the line so that a message can be printed; the next
    // figureDone() draws it again.
    void clear();
    void finish();  // the last state, and a line end

private:
    using Clock = std::chrono::steady_clock;
    void draw();

    bool shown_;
    std::uint64_t total_, done_ = 0, failed_ = 0;
    Clock::time_point start_, lastDrawn_;
    std::size_t width_ = 0;  // of the line on screen
};

}  // namespace kestrune
