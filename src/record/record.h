// A record: what makes a figure again. The panel as it was before the first
// draw, the two selections, and the draws in the order they ran. Replaying
// the draws on that panel gives the same pixels and the same panel after,
// byte for byte (the draws are exact and read nothing else).
//
// Its file form is a parameter file with a "draws=k phi" line (params.h);
// record_file.h writes it with the panel after the draws and the pixels'
// SHA-256 as comments, and as a PNG's text chunks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "panel/panel.h"
#include "render/grid/sampling.h"

namespace kestrune {

// A figure's width on the screen, where it was given: pixels per degree and
// degrees, each the decimal text given (read exactly: exact_decimal.h). With
// the size any one gives the other, and both give the size, exactly.
struct VisualAngle {
    std::optional<std::string> ppd, deg;
    bool operator==(const VisualAngle&) const = default;
};

struct Record {
    MemoryPanel panel;               // before the first draw
    int spiralType = 0;              // the spiral type: 0 or 1 (SpiralType)
    int regionMask = 1;              // the region mask: 0, 1 or 2 (RegionMask)
    std::vector<std::string> draws;  // draw kinds' names (render/draws/draws.h), in order
    Sampling sampling;               // the figure's size, samples and depth; the window's by default
    VisualAngle angle;               // ppd and deg where given; they agree with the size
    std::uint32_t dpi = 0;           // the pixels per inch a PNG of it records; 0 for none
};

// A sampling's keys and texts as records carry them ("size", "supersample",
// "average", "depth"), each only where it differs from the window's
// figure, so that a record of a 512 × 512 figure is written as before.
std::vector<std::pair<std::string, std::string>> samplingEntries(const Sampling& sampling);

// A record's figure keys and texts as records carry them: the sampling's,
// with "ppd" and "deg" after "size" and "dpi" last, each only where given,
// so that a record without them is written as before.
std::vector<std::pair<std::string, std::string>> samplingEntries(const Record& record);

// The text of "average": "linear" or "encoded".
std::string_view averagingName(Averaging averaging);

// The draws of "k phi" (names parted by blanks); std::invalid_argument for
// an unknown name or none at all.
std::vector<std::string> parseDraws(std::string_view text);

// Whether two records are one: the same texts, selections, draws, sampling,
// visual angle and dpi.
bool sameRecord(const Record& a, const Record& b);

// "k phi": the names parted by one blank.
std::string drawsText(const std::vector<std::string>& draws);

}  // namespace kestrune
