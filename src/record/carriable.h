// What a parameter file, a record or a PNG can carry: a field text holding
// a line break has no line form, and a PNG's text chunk holds only UTF-8
// without NUL bytes. The front ends refuse such a panel before drawing
// rather than write a file that would load differently.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "panel/panel.h"

namespace kestrune {

// No field text that a file carries is longer.
inline constexpr std::size_t kMaxCarriedText = 1u << 20;

enum class Carrier { Text, Png };

// Why a field text cannot go into a parameter file, or nullopt when it can:
// a line break in the text form, or more than kMaxCarriedText bytes; also a
// NUL byte or malformed UTF-8 in a PNG.
std::optional<std::string> uncarriable(std::string_view text, Carrier carrier);

// The first field of the panel that cannot be carried, with the reason:
// "Edit3's text holds a line break"; nullopt when all can.
std::optional<std::string> uncarriableField(const PanelTexts& panel, Carrier carrier);

}  // namespace kestrune
