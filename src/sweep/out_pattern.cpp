#include "sweep/out_pattern.h"

#include <algorithm>
#include <stdexcept>

#include "record/shown_text.h"

namespace kestrune {

namespace {

constexpr int kIndex = -2;

int placeholderAxis(std::string_view name, const Sweep& sweep, std::string_view option) {
    if (name == "index") return kIndex;
    std::string why;
    try {
        const std::string key = keyName(parseKey(name, KeySet::SweepKeys));
        for (std::size_t a = 0; a < sweep.axes().size(); ++a) {
            if (keyName(sweep.axes()[a].key()) == key) return static_cast<int>(a);
        }
        why = key + " is not swept";
    } catch (const std::invalid_argument& e) {
        why = e.what();
    }
    throw std::invalid_argument(std::string(option) + ": the placeholder {" + shownText(name, 80) +
                                "} names no swept key nor index: " + why);
}

// The width of "index:0N" (N from 1 to 9); 0 for any name without ":".
int indexWidth(std::string_view name, std::string_view option) {
    if (!name.starts_with("index:")) return 0;
    const std::string_view format = name.substr(6);
    if (format.size() != 2 || format[0] != '0' || format[1] < '1' || format[1] > '9') {
        throw std::invalid_argument(std::string(option) + ": {" + shownText(name, 80) +
                                    "} pads the index as {index:0N}, N a digit from 1 to 9");
    }
    return format[1] - '0';
}

void checkValue(const SweepAxis& axis, const std::string& value) {
    if (value.find('/') != std::string::npos || value == "." || value == "..") {
        throw std::invalid_argument("the value '" + shownText(value, 80) + "' of " + axis.name() +
                                    " cannot go into a file name");
    }
}

}  // namespace

OutPattern::OutPattern(std::string_view pattern, const Sweep& sweep, std::string_view option)
    : option_(option) {
    Piece piece;
    while (!pattern.empty()) {
        const auto brace = pattern.find_first_of("{}");
        piece.literal += pattern.substr(0, brace);
        if (brace == std::string_view::npos) break;
        const auto close = pattern.find('}', brace);
        if (pattern[brace] == '}' || close == std::string_view::npos ||
            pattern.substr(brace + 1, close - brace - 1).find('{') != std::string_view::npos) {
            throw std::invalid_argument(std::string(option) +
                                        ": a brace that opens or closes no placeholder in '" +
                                        shownText(pattern, 80) + "'");
        }
        std::string_view name = pattern.substr(brace + 1, close - brace - 1);
        piece.width = indexWidth(name, option);
        if (piece.width > 0) name = "index";
        piece.axis = placeholderAxis(name, sweep, option);
        pieces_.push_back(std::move(piece));
        piece = Piece{};
        pattern.remove_prefix(close + 1);
    }
    pieces_.push_back(std::move(piece));
}

std::string OutPattern::nameFor(std::uint64_t index, const std::vector<std::string>& values) const {
    std::string name;
    for (const Piece& p : pieces_) {
        name += p.literal;
        if (p.axis == kIndex) {
            const std::string digits = std::to_string(index);
            name += std::string(static_cast<std::size_t>(p.width) > digits.size()
                                    ? static_cast<std::size_t>(p.width) - digits.size()
                                    : 0,
                                '0') +
                    digits;
        }
        if (p.axis >= 0) name += values[static_cast<std::size_t>(p.axis)];
    }
    return name;
}

bool OutPattern::hasIndex() const {
    return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.axis == kIndex; });
}

void checkNames(const std::vector<const OutPattern*>& patterns, const Sweep& sweep,
                const std::optional<std::string>& manifest) {
    for (const SweepAxis& axis : sweep.axes()) {
        for (std::uint64_t i = 0; i < axis.size(); ++i) checkValue(axis, axis.value(i));
    }
    std::vector<std::pair<std::string, std::uint64_t>> names;
    for (const OutPattern* pattern : patterns) {
        for (std::uint64_t i = 0; i < sweep.size(); ++i)
            names.emplace_back(pattern->nameFor(i, sweep.valuesAt(i)), i);
    }
    std::sort(names.begin(), names.end());
    if (manifest) {
        const auto at =
            std::lower_bound(names.begin(), names.end(), std::make_pair(*manifest, std::uint64_t{0}));
        if (at != names.end() && at->first == *manifest) {
            throw std::invalid_argument("figure " + std::to_string(at->second) +
                                        " of the sweep would be written to '" + shownText(*manifest, 80) +
                                        "', the manifest's own name");
        }
    }
    const auto same = std::adjacent_find(names.begin(), names.end(),
                                         [](const auto& a, const auto& b) { return a.first == b.first; });
    if (same != names.end()) {
        const std::uint64_t a = same->second, b = std::next(same)->second;
        const std::string whose = a == b ? "two files of figure " + std::to_string(a)
                                         : "figures " + std::to_string(a) + " and " + std::to_string(b);
        // {index} alone tells every figure apart: advice only where it is missing.
        const bool indexed =
            std::all_of(patterns.begin(), patterns.end(), [](const OutPattern* p) { return p->hasIndex(); });
        throw std::invalid_argument(
            whose + " of the sweep would both be written to '" + shownText(same->first, 80) + "'" +
            (indexed ? std::string("; give each pattern a name of its own")
                     : std::string("; put {index} or the swept names in the pattern")));
    }
}

}  // namespace kestrune
