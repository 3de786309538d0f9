// What a figure needs of the system, and the error a front end gives when
// the memory is not there: which figure (its size, depth and sampling) and
// about how many MiB it takes, so that a job can ask for that much.
//
// The peak is measured, not derived: the renderer's largest resident set
// drawing the figure and writing its PNG (k- and phi-based draws, 1, 4 and
// 8 samples a side, the worst of them), as scripts/peak_memory.sh measures
// it; between the sizes measured it is interpolated by the pixel count.
// The renderer page (docs/renderer.md) has the table.
#pragma once

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

#include "render/grid/sampling.h"

namespace kestrune {

// About how many MiB the figure takes at its peak.
std::uint64_t figurePeakMiB(const Sampling& sampling);

// "8192 × 8192 pixels, 16 bits a channel, 4 × 4 samples a pixel, about
// 1130 MiB at its peak" ("1 sample a pixel" without supersampling).
std::string figureNeeds(const Sampling& sampling);

// "not enough memory for the figure: " and what it needs.
std::string notEnoughMemory(const Sampling& sampling);

// The memory a figure needed was not there (std::bad_alloc while it was
// drawn, hashed or encoded); what() is notEnoughMemory's text.
class FigureOutOfMemory : public std::bad_alloc {
public:
    explicit FigureOutOfMemory(const Sampling& sampling) : message_(notEnoughMemory(sampling)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

}  // namespace kestrune
