// How far a figure's draws have come, and the renderer's progress line for
// one figure on standard error, shown only on a terminal: which draw of the
// run, which column of its pass, how much of the figure is done and the
// time left, redrawn in place at most four times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "record/record.h"
#include "render/draws/draws.h"
#include "render/surface/picture.h"

namespace kestrune {

// The share of a figure's draws done, from the progress positions they set:
// a pass runs over the figure's columns and sets 0 at its end, and the draw
// kinds say how many passes each makes.
class DrawShare {
public:
    explicit DrawShare(const Record& record);  // its draws of unknown name left out

    void position(int x);
    void finished() { draw_ = draws_.size(); }  // every draw completed

    std::size_t count() const { return draws_.size(); }
    bool done() const { return draw_ >= draws_.size(); }
    double fraction() const;  // 0 … 1
    // "draw 1 of 3 (k), pass 1 of 2, column 537 of 1024"; "" once done.
    std::string where() const;

private:
    void advance();  // a pass ended

    std::vector<const DrawKind*> draws_;
    int columns_;  // of each pass
    int totalPasses_ = 0;
    std::size_t draw_ = 0;  // the current draw, 0 … count (all done)
    int pass_ = 0;          // passes of the current draw done
    int passesDone_ = 0;    // of the whole run
    int last_ = 0;          // the last position set
    int columnsDone_ = 0;   // of the current pass
};

// Whether a front end's progress line watches the draws of a figure of this
// sampling: not the window's figure, which takes a fraction of a second a
// draw and watched would lose its block-wise commit of columns.
inline bool worthWatching(const Sampling& sampling) { return !sampling.windowGrid(); }

class DrawProgress {
public:
    explicit DrawProgress(const Record& record);  // shown on a terminal

    // What the picture is to tell of its positions: nothing when the line is
    // not shown or the figure is not worth watching, whose draws then keep
    // their fastest path (only the line's end is shown).
    Picture::ProgressSink sink();

    // Clears the line so that a message can be printed.
    void clear();
    void finish();  // after the draws all completed: the time, and a line end

private:
    using Clock = std::chrono::steady_clock;
    void position(int x);
    std::string text() const;  // the line as it stands
    void draw();

    bool shown_;
    bool watched_;
    DrawShare share_;
    Clock::time_point start_, lastDrawn_;
    std::size_t width_ = 0;  // of the line on screen
};

}  // namespace kestrune
