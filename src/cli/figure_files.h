// The files one figure leaves: its picture (--out) and its record
// (--record). Shared by the renderer's single run and its sweeps.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "record/figure.h"
#include "record/record.h"

namespace kestrune {

// Exit statuses of the renderer, for a whole run or for one figure.
enum Status : int { kOk = 0, kDrawStopped = 1, kUsage = 2, kNotWritten = 3 };

struct FigureFiles {
    std::optional<std::string> picture;  // a PNG when the name ends in .png (any case), else a BMP
    std::optional<std::string> record;
    bool keepPartial = false;  // write the picture also when a draw stopped
};

// True for a name that ends in ".png" in any case.
bool isPngName(std::string_view name);

// "kestrune-render 0.1.0": what records name as their writer.
std::string softwareName();

// Writes what files asks for; the figure's status: kDrawStopped when a draw
// stopped, else kNotWritten when a file could not be written, else kOk. The
// first error, as the error box shows it, goes to *error. A stopped figure's picture is
// written only with keepPartial; its record always (it makes the same stop).
int writeFigureFiles(const Record& record, const Figure& figure, const FigureFiles& files,
                     std::string* error);

}  // namespace kestrune
