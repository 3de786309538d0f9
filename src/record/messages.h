// The renderer's second error line: what went wrong and where, in English,
// beside the error box's text on the line before it.
#pragma once

#include <cstddef>
#include <string>

#include "panel/errors.h"
#include "panel/panel.h"
#include "picture/picture_file.h"

namespace kestrune {

// A field's text in these lines is cut after this many characters.
inline constexpr std::size_t kShownFieldText = 200;

// Why a draw stopped: the field and the text it holds for a conversion
// error ("Edit3 (k1) holds ' 1x', which is not an integer"); the kind of an
// arithmetic fault and the grid point it was met at, or that it was met
// before the grid walk.
std::string whyDrawStopped(const Exception& error, const PanelTexts& panel);

// Why a file could not be written: its path and the system's reason.
std::string whyFileFailed(const FileError& error);

}  // namespace kestrune
