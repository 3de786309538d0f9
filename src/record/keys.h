// The names a parameter file, --set and --sweep take: a field as "EditN" or
// by its alias ("k1"), the selections "type" and "mask", the sampling
// ("size" …), and in a record file "draws". One parser for all, so a name means the same wherever it is
// given; a name that is none of them is refused with the known names
// closest to it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Size, Supersample, Average and Depth are a record's sampling
// (render/grid/sampling.h): "size", "supersample", "average", "depth"; Ppd
// and Deg its visual angle and Dpi its PNG's pixels per inch, which only
// files carry: "ppd", "deg", "dpi".
enum class KeyKind { Field, Type, Mask, Draws, Size, Supersample, Average, Depth, Ppd, Deg, Dpi };

struct Key {
    KeyKind kind = KeyKind::Field;
    int field = 0;  // 1 … 37 for a field
};

// The names a caller takes: fields only (--set), the selections too
// (Python's sweeps, which draw the window's figure only), those and the
// sampling (the renderer's --sweep), or also a record's draws (parameter
// files, with the visual angle and the dpi).
enum class KeySet { Fields, FieldsAndSelections, SweepKeys, FileKeys };

// The key a name stands for, or nullopt.
std::optional<Key> findKey(std::string_view name, KeySet keys);

// The same, or std::invalid_argument saying why the name is none: a field
// number out of range, or an unknown name with the closest known ones.
Key parseKey(std::string_view name, KeySet keys);

// The name printed for a key: "EditN", "type", "mask", "draws", "size",
// "supersample", "average", "depth", "ppd", "deg" or "dpi".
std::string keyName(const Key& key);

// Every name the caller takes: "Edit1" … "Edit37", the aliases in field
// order, then the other keys.
std::vector<std::string> keyNames(KeySet keys);

// Whether a name means a field by number ("Edit" and digits), known or not.
bool namesAFieldNumber(std::string_view name);

// Up to `most` known names nearest to name by edit distance (a change of
// letter case counts little), nearest first, in table order among equals.
std::vector<std::string> closestNames(std::string_view name, KeySet keys, std::size_t most = 3);

}  // namespace kestrune
