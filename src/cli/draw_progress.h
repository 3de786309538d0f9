// The renderer's progress line for one figure on standard error, shown only
// on a terminal: which draw of the run, which column of its pass, how much
// of the figure is done and the time left, redrawn in place at most four
// times a second. It follows the progress positions the draws set, a pass
// over the figure's columns at a time, and knows from the draw kinds how
// many passes each makes.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "render/draws.h"
#include "render/picture.h"
#include "render/sampling.h"

namespace kestrune {

class DrawProgress {
public:
    DrawProgress(std::vector<const DrawKind*> draws, const Sampling& sampling);  // shown on a terminal

    // What the picture is to tell of its positions: nothing when the line is
    // not shown or the figure is the window's, whose draws then keep their
    // fastest path.
    Picture::ProgressSink sink();

    // Clears the line so that a message can be printed.
    void clear();
    void finish();  // after the draws all completed: the time, and a line end

private:
    using Clock = std::chrono::steady_clock;
    void position(int x);
    std::string text() const;  // the line as it stands
    int columns() const;       // of each pass of the current draw
    double fraction() const;
    void advance();  // a pass ended
    void draw();

    bool shown_;
    std::vector<const DrawKind*> draws_;
    Sampling sampling_;
    int totalPasses_ = 0;
    std::size_t draw_ = 0;  // the current draw, 0 … count (all done)
    int pass_ = 0;          // passes of the current draw done
    int passesDone_ = 0;    // of the whole run
    int last_ = 0;          // the last position set
    int columnsDone_ = 0;   // of the current pass
    Clock::time_point start_, lastDrawn_;
    std::size_t width_ = 0;  // of the line on screen
};

}  // namespace kestrune
