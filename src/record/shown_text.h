// A text as a one-line English message shows it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune {

// text cut after `most` characters (UTF-8; a stray byte counts as one) with
// "…" appended, and its control characters written as \n, \r, \t or \xNN,
// so that the message stays one line whatever the text holds.
std::string shownText(std::string_view text, std::size_t most);

}  // namespace kestrune
