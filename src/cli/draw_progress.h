// How far a figure's draws have come, and the renderer's progress line for
// one figure on standard error, shown only on a terminal: which draw of the
// run, which column of its pass, how much of the figure is done and the
// time left, redrawn in place at most four times a second.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "record/record.h"
#include "render/draws/draws.h"
#include "render/surface/picture.h"

namespace kestrune {

// The share of a figure's draws done, from the progress positions they set:
// a pass runs over the figure's columns and sets 0 at its end, and the draw
// kinds say how many passes each makes. A pass sets positions only for the
// columns it computes (the k-based draw's second, inside its ring, may set
// none but its end), so a 0 that opens a pass is column 0 or the end of a
// pass that computed nothing: the next position tells (column 1 goes on,
// another 0 or a later column was the next pass's), and until then the
// share stays. Never goes back.
class DrawShare {
public:
    explicit DrawShare(const Record& record);  // its draws of unknown name left out

    void position(int x);
    void finished() { draw_ = draws_.size(); }  // every draw completed

    std::size_t count() const { return draws_.size(); }
    bool done() const { return draw_ >= draws_.size(); }
    double fraction() const;  // 0 … 1
    // The share of it drawn column by column: the fraction less the passes
    // that ended computing nothing, which take no time to go by.
    double drawn() const { return fraction() - skipped_; }
    // "draw 1 of 3 (k), pass 1 of 2, column 537 of 1024"; "" once done.
    std::string where() const;

private:
    void advance();  // a pass ended

    std::vector<const DrawKind*> draws_;
    int columns_;  // of each pass
    int totalPasses_ = 0;
    std::size_t draw_ = 0;      // the current draw, 0 … count (all done)
    int pass_ = 0;              // passes of the current draw done
    int passesDone_ = 0;        // of the whole run
    int columnsDone_ = 0;       // of the current pass
    bool inPass_ = false;       // a column of the current pass is known done
    bool openingZero_ = false;  // a 0 opened the pass: column 0, or an empty pass's end
    double skipped_ = 0;        // the share of the passes that computed nothing
};

// The time left, from the rate the share has been drawn at lately (over
// the last few seconds, so that a slow start or a change of pace is soon
// forgotten), once there is a second of it to go by.
class TimeLeft {
public:
    // The share done (0 … 1) at `seconds` since the start, and of it the
    // share drawn (DrawShare::drawn), whose growth is the rate.
    void at(double seconds, double share, double drawn);
    // Seconds left at that rate; nullopt before there is one.
    std::optional<double> left() const;

private:
    static constexpr double kWindow = 5;          // seconds the rate is taken over
    std::deque<std::pair<double, double>> seen_;  // (seconds, drawn), the window's and one before
    double share_ = 0;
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
    std::string text();  // the line as it stands (the time left told of it)
    void draw();

    bool shown_;
    bool watched_;
    DrawShare share_;
    TimeLeft timeLeft_;
    Clock::time_point start_, lastDrawn_;
    std::size_t width_ = 0;  // of the line on screen
};

}  // namespace kestrune
