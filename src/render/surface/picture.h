// The picture the draws paint: its surface, made on the first draw, and the
// progress position the draws move. The window shows it in its image control
// and progress bar; src/picture/ writes it to files.
#pragma once

#include <functional>
#include <memory>
#include <utility>

#include "render/grid/sampling.h"
#include "render/surface/surface.h"

namespace kestrune {

// Empty until the first surface access.
class Picture {
public:
    using ProgressSink = std::function<void(int)>;

    Picture() = default;
    // A picture for a figure at another size: the draws paint a surface of
    // sampling.size a side from sampling.supersample² samples a pixel.
    explicit Picture(const Sampling& sampling) : sampling_(sampling) {}

    bool empty() const { return !surface_; }
    const Sampling& sampling() const { return sampling_; }

    // The surface, created white on the first access.
    Surface& access();
    const Surface* surface() const { return surface_.get(); }

    int progress() const { return progress_; }
    void setProgress(int position);
    void onProgress(ProgressSink sink) { sink_ = std::move(sink); }
    // Whether anything is told of the progress as it moves.
    bool watched() const { return static_cast<bool>(sink_); }

private:
    Sampling sampling_;
    std::unique_ptr<Surface> surface_;
    int progress_ = 0;
    ProgressSink sink_;
};

}  // namespace kestrune
