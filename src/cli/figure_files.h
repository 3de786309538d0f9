// The files one figure leaves: its picture (--out) and its record
// (--record). Shared by the renderer's single run and its sweeps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/output.h"
#include "record/figure.h"
#include "record/record.h"

namespace kestrune {

// The renderer's exit statuses, for a whole run or for one figure.
// kNoMemory: the memory a figure needed was not there.
enum Status : int { kOk = 0, kDrawStopped = 1, kUsage = 2, kNotWritten = 3, kNoMemory = 4 };

struct FigureFiles {
    std::optional<std::string> picture;   // "-" for standard output
    std::optional<PictureFormat> format;  // else by the name (picture_format.h)
    std::optional<std::string> record;
    bool keepPartial = false;  // write the picture also when a draw stopped
};

// A file that could not be written: the error box's text and, in English,
// which file and why.
struct FileFailure {
    std::string boxText;
    std::string reason;
};

// "kestrune-render 0.1.0": what records name as their writer.
std::string softwareName();

// Writes what files asks for, a PNG with the record in its text chunks and
// what it records beside its pixels (record_file.h, pictureOptions). A
// stopped figure's picture is written only with keepPartial; its record
// always (it makes the same stop again). The figure's status: kDrawStopped
// when a draw stopped, else kNotWritten when a file could not be written
// (each in *failures), else kOk.
// With a batch, the files are added to it (durable once it is committed).
int writeFigureFiles(const Record& record, const Figure& figure, const FigureFiles& files,
                     std::vector<FileFailure>* failures, FileBatch* batch = nullptr);

}  // namespace kestrune
