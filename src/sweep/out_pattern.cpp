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
        const std::string key = keyName(parseKey(name, KeySet::FieldsAndSelections));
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
        piece.axis = placeholderAxis(pattern.substr(brace + 1, close - brace - 1), sweep, option);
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
        if (p.axis == kIndex) name += std::to_string(index);
        if (p.axis >= 0) name += values[static_cast<std::size_t>(p.axis)];
    }
    return name;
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
        throw std::invalid_argument(whose + " of the sweep would both be written to '" +
                                    shownText(same->first, 80) +
                                    "'; put {index} or the swept names in the pattern");
    }
}

}  // namespace kestrune
