// The sweep's progress line on standard error, shown only on a terminal:
// figures done (and how many of them failed), the share drawn of the next,
// figures per second and the time left, redrawn in place at most four
// times a second. The thread that draws the figures and the one that
// writes them both tell it.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

namespace kestrune {

class ProgressLine {
public:
    explicit ProgressLine(std::uint64_t total);  // shown when stderr is a terminal

    bool shown() const { return shown_; }
    void figureDone(bool failed = false);
    // The share of the figure being drawn, 0 … 1 (the figure after the
    // last one done, as near as the writing lets it be told).
    void figurePart(double part);
    // Clears the line so that a message can be printed; the next
    // figureDone() draws it again.
    void clear();
    void finish();  // the last state, and a line end

private:
    using Clock = std::chrono::steady_clock;
    void drawIfDue();
    void draw();

    bool shown_;
    std::mutex lock_;  // output and state: figurePart() comes from another thread
    bool cleared_ = false;
    double part_ = 0;
    std::uint64_t total_, done_ = 0, failed_ = 0;
    Clock::time_point start_, lastDrawn_;
    std::size_t width_ = 0;  // of the line on screen
};

}  // namespace kestrune
