// The file names of a sweep's figures: a pattern in which "{NAME}" stands
// for the value of a swept key (by any of its names: "{k1}" or "{Edit3}")
// and "{index}" for the combination's index in the whole sweep ("{index:04}"
// at least 4 digits, zeros in front: 0007, 0123, 12345).
//
//   figures/k{k1}-n{n1}.png     figures/k250-n8.png, …
//
// Checked before anything is drawn: every placeholder must name a swept
// key, a brace must open or close one, no value put into a name may hold a
// "/" or be "." or "..", and no two figures of the whole sweep (every shard
// of it) may get one name, also across several patterns (picture, record).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/sweep.h"

namespace kestrune {

class OutPattern {
public:
    // std::invalid_argument for an unknown placeholder or a stray brace;
    // option names the option in messages ("--out").
    OutPattern(std::string_view pattern, const Sweep& sweep, std::string_view option);

    // The name of combination index with these values (one per axis).
    std::string nameFor(std::uint64_t index, const std::vector<std::string>& values) const;

    const std::string& option() const { return option_; }
    bool hasIndex() const;  // whether "{index}" is in it

private:
    struct Piece {
        std::string literal;  // text before the placeholder
        int axis = -1;        // the axis whose value follows; -2 for the index; -1 for none
        int width = 0;        // the index's least number of digits, zeros in front
    };
    std::vector<Piece> pieces_;
    std::string option_;
};

// std::invalid_argument when a value cannot go into a file name, or two
// figures of the sweep would get one name (from one pattern or two), or a
// figure the manifest's.
void checkNames(const std::vector<const OutPattern*>& patterns, const Sweep& sweep,
                const std::optional<std::string>& manifest = std::nullopt);

}  // namespace kestrune
