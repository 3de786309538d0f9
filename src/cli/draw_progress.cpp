#include "cli/draw_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace kestrune {

namespace {

// 0:07, 12:34, 1:02:03.
std::string clockText(double seconds) {
    const long long s = std::llround(seconds);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
    return text;
}

}  // namespace

DrawProgress::DrawProgress(std::vector<const DrawKind*> draws, const Sampling& sampling)
    : shown_(::isatty(STDERR_FILENO) == 1),
      draws_(std::move(draws)),
      sampling_(sampling),
      start_(Clock::now()),
      lastDrawn_(start_) {
    for (const DrawKind* kind : draws_) totalPasses_ += kind->passes;
}

Picture::ProgressSink DrawProgress::sink() {
    // The window's figure takes a fraction of a second a draw, and watched
    // it would lose its block-wise commit of columns: only its end is shown.
    if (!shown_ || sampling_.windowGrid()) return {};
    return [this](int x) { position(x); };
}

void DrawProgress::position(int x) {
    // A pass sets 0 after its last column; 0 after 0 is a pass's first column.
    if (x == 0 && last_ > 0) {
        advance();
    } else {
        last_ = x;
        columnsDone_ = std::min(x + 1, sampling_.size);
    }
    if (Clock::now() - lastDrawn_ >= std::chrono::milliseconds(250)) draw();
}

void DrawProgress::advance() {
    last_ = 0;
    columnsDone_ = 0;
    ++passesDone_;
    ++pass_;
    while (draw_ < draws_.size() && pass_ >= draws_[draw_]->passes) {
        ++draw_;
        pass_ = 0;
    }
}

double DrawProgress::fraction() const {
    if (totalPasses_ == 0) return 1;
    const double passes = passesDone_ + static_cast<double>(columnsDone_) / sampling_.size;
    return std::min(1.0, passes / totalPasses_);
}

std::string DrawProgress::text() const {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const std::size_t count = draws_.size();
    if (draw_ >= count)
        return std::to_string(count) + (count == 1 ? " draw" : " draws") + " done in " + clockText(seconds);
    const DrawKind& kind = *draws_[draw_];
    std::string text = "draw " + std::to_string(draw_ + 1) + " of " + std::to_string(count) + " (" +
                       std::string(kind.name) + ")";
    if (kind.passes > 1) text += ", pass " + std::to_string(pass_ + 1) + " of " + std::to_string(kind.passes);
    text += ", column " + std::to_string(columnsDone_) + " of " + std::to_string(sampling_.size);
    const double done = fraction();
    text += ", " + std::to_string(static_cast<int>(done * 100)) + " %";
    // The time left once there is enough behind to tell it from.
    if (seconds >= 1 && done > 0) text += ", " + clockText(seconds * (1 - done) / done) + " left";
    return text;
}

void DrawProgress::draw() {
    lastDrawn_ = Clock::now();
    const std::string line = text();
    const int pad = width_ > line.size() ? static_cast<int>(width_ - line.size()) : 0;
    std::fprintf(stderr, "\r%s%*s", line.c_str(), pad, "");
    width_ = line.size();
    std::fflush(stderr);
}

void DrawProgress::clear() {
    if (!shown_ || width_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
    std::fflush(stderr);
    width_ = 0;
}

void DrawProgress::finish() {
    if (!shown_) return;
    draw_ = draws_.size();
    draw();
    std::fputc('\n', stderr);
}

}  // namespace kestrune
