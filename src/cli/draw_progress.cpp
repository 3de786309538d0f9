#include "cli/draw_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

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

DrawShare::DrawShare(const Record& record) : columns_(record.sampling.size) {
    for (const std::string& name : record.draws) {
        if (const DrawKind* kind = drawNamed(name)) {
            draws_.push_back(kind);
            totalPasses_ += kind->passes;
        }
    }
}

void DrawShare::position(int x) {
    // A pass computes a run of whole columns: after an opening 0, a column
    // past 1 is the next pass's, the 0 an empty pass's end.
    if (x > 1 && openingZero_) advance();
    if (x > 0) {
        inPass_ = true;
        openingZero_ = false;
        columnsDone_ = std::min(x + 1, columns_);
    } else if (inPass_) {
        advance();  // the end of a pass that computed columns
    } else if (openingZero_) {
        // The 0 before was the end of a pass that computed nothing (a pass
        // whose only column is 0 there is not: a run of columns that
        // reaches the edge reaches past it); this one opens the next.
        advance();
        openingZero_ = true;
    } else {
        openingZero_ = true;
    }
}

void DrawShare::advance() {
    if (!inPass_ && draw_ < draws_.size()) skipped_ += 1.0 / totalPasses_;  // no column of it drawn
    inPass_ = false;
    openingZero_ = false;
    columnsDone_ = 0;
    ++passesDone_;
    ++pass_;
    while (draw_ < draws_.size() && pass_ >= draws_[draw_]->passes) {
        ++draw_;
        pass_ = 0;
    }
}

double DrawShare::fraction() const {
    if (done() || totalPasses_ == 0) return 1;
    const double passes = passesDone_ + static_cast<double>(columnsDone_) / columns_;
    return std::min(1.0, passes / totalPasses_);
}

std::string DrawShare::where() const {
    if (done()) return "";
    const DrawKind& kind = *draws_[draw_];
    std::string text = "draw " + std::to_string(draw_ + 1) + " of " + std::to_string(draws_.size()) + " (" +
                       std::string(kind.name) + ")";
    if (kind.passes > 1) text += ", pass " + std::to_string(pass_ + 1) + " of " + std::to_string(kind.passes);
    return text + ", column " + std::to_string(columnsDone_) + " of " + std::to_string(columns_);
}

void TimeLeft::at(double seconds, double share, double drawn) {
    share_ = share;
    seen_.emplace_back(seconds, drawn);
    while (seen_.size() > 2 && seen_[1].first <= seconds - kWindow) seen_.pop_front();
}

std::optional<double> TimeLeft::left() const {
    if (seen_.size() < 2) return std::nullopt;
    const auto& [then, before] = seen_.front();
    const auto& [now, drawn] = seen_.back();
    if (now - then < 1 || drawn <= before) return std::nullopt;
    return (1 - share_) * (now - then) / (drawn - before);
}

DrawProgress::DrawProgress(const Record& record)
    : shown_(::isatty(STDERR_FILENO) == 1),
      watched_(shown_ && worthWatching(record.sampling)),
      share_(record),
      start_(Clock::now()),
      lastDrawn_(start_) {}

Picture::ProgressSink DrawProgress::sink() {
    if (!watched_) return {};
    return [this](int x) { position(x); };
}

void DrawProgress::position(int x) {
    share_.position(x);
    if (Clock::now() - lastDrawn_ >= std::chrono::milliseconds(250)) draw();
}

std::string DrawProgress::text() {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const std::size_t count = share_.count();
    if (share_.done())
        return std::to_string(count) + (count == 1 ? " draw" : " draws") + " done in " + clockText(seconds);
    const double done = share_.fraction();
    timeLeft_.at(seconds, done, share_.drawn());
    std::string text = share_.where() + ", " + std::to_string(static_cast<int>(done * 100)) + " %";
    if (const auto left = timeLeft_.left()) text += ", " + clockText(*left) + " left";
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
    share_.finished();
    draw();
    std::fputc('\n', stderr);
}

}  // namespace kestrune
