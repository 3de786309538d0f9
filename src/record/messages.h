// The renderer's second error line: what went wrong and where, in English,
// beside the error box's text on the line before it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "panel/errors.h"
#include "panel/panel.h"
#include "picture/picture_file.h"
#include "render/draws/draws.h"

namespace kestrune {

// A field's text in these lines is cut after this many characters.
inline constexpr std::size_t kShownFieldText = 200;

// Why a draw stopped: the field and the text it holds for a conversion
// error ("Edit3 (k1) holds ' 1x', which is not an integer"); for an
// arithmetic fault its kind, the operation and the fields whose values
// caused it, by the draw's table of causes ("floating-point division by zero
// in 1 / k1: k1 (Edit3) = 0, with Bernoulli's spirals"), and the grid point
// only where the point matters. `panel` is the panel as the draw left it,
// `before` what it started from. A fault no cause explains keeps its kind
// and the grid point it was met at, or that it came before the grid walk.
std::string whyDrawStopped(const Exception& error, const PanelTexts& panel, const DrawKind& draw,
                           const DrawInputs& before);

// What to tell someone who typed `name` for field n before running draws:
// "" unless name is the field's alias and one of the draws reads the field
// as something other than the alias says. Then: "radius (Edit13) is, to the
// k-based draw, the gray level where both gratings are light; radius names
// the phi-based draw's reading (radius of the 中抜き and 外抜き masks)".
std::string aliasNote(std::string_view name, int n, const std::vector<const DrawKind*>& draws);

// Why a file could not be written: its path and the system's reason.
std::string whyFileFailed(const FileError& error);

}  // namespace kestrune
