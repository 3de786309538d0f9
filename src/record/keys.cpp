/*
 * Turns a typed name into a Key, or into an error that helps the user correct it. parseKey tries
 * findKey first; only when that fails does it ask closestNames, which scores the names keyNames
 * lists for the same KeySet. The accepted names thus live in several places, and a new key has to
 * be added to keyNames, findKey, keyName and parseKey's messages together.
 */
#include "record/keys.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "panel/field_table.h"
#include "record/shown_text.h"

namespace kestrune {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Levenshtein distance in tenths of an edit: a letter that differs only in
// case costs one tenth, so "edit1" is nearest to "Edit1".
std::size_t distance(std::string_view a, std::string_view b) {
    // Two rows are enough, because a cell depends only on the row above and the cell to its left.
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    // Reaching the first j letters of b from nothing takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = 10 * j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = 10 * i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const char x = a[i - 1], y = b[j - 1];
            // "edit1" is thus 1 from "Edit1" but 11 from "Edit2": one tenth for the case and a
            // whole edit for the digit.
            const std::size_t change = x == y ? 0 : lower(x) == lower(y) ? 1 : 10;
            current[j] = std::min({previous[j] + 10, current[j - 1] + 10, previous[j - 1] + change});
        }
        // The finished row is now in previous, which also makes the result right for an empty a,
        // when the loop never runs.
        previous.swap(current);
    }
    return previous[b.size()];
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The key of these kinds that name is, if any.
std::optional<Key> keyAmong(std::string_view name, std::initializer_list<KeyKind> kinds) {
    // Comparing with keyName keeps the spelling that is accepted the same as the one that is
    // printed.
    for (const KeyKind kind : kinds) {
        if (name == keyName(Key{kind})) return Key{kind};
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> keyNames(KeySet keys) {
    std::vector<std::string> names;
    // The order matters beyond display: closestNames keeps it among equally near names, so an
    // EditN comes before an alias and both before the other keys.
    for (const FieldInfo& f : fieldTable()) names.push_back("Edit" + std::to_string(f.number));
    for (const FieldInfo& f : fieldTable()) names.emplace_back(f.alias);
    if (keys != KeySet::Fields) names.insert(names.end(), {"type", "mask"});
    if (keys == KeySet::FileKeys) names.emplace_back("draws");
    if (keys == KeySet::SweepKeys || keys == KeySet::FileKeys)
        names.insert(names.end(), {"size", "supersample", "average", "depth"});
    if (keys == KeySet::FileKeys) names.insert(names.end(), {"ppd", "deg", "dpi"});
    return names;
}

std::optional<Key> findKey(std::string_view name, KeySet keys) {
    // Fields are looked up first in every set, so a field's name would win over a keyword spelled
    // the same.
    if (const auto n = fieldNamed(name)) return Key{KeyKind::Field, *n};
    if (keys != KeySet::Fields && name == "type") return Key{KeyKind::Type};
    if (keys != KeySet::Fields && name == "mask") return Key{KeyKind::Mask};
    if (keys == KeySet::FileKeys && name == "draws") return Key{KeyKind::Draws};
    // Fields and FieldsAndSelections end here; the sampling keys below belong to sweeps and files,
    // and the last three to files alone.
    if (keys != KeySet::SweepKeys && keys != KeySet::FileKeys) return std::nullopt;
    if (const auto key =
            keyAmong(name, {KeyKind::Size, KeyKind::Supersample, KeyKind::Average, KeyKind::Depth}))
        return key;
    if (keys != KeySet::FileKeys) return std::nullopt;
    return keyAmong(name, {KeyKind::Ppd, KeyKind::Deg, KeyKind::Dpi});
}

bool namesAFieldNumber(std::string_view name) {
    // The length test rules out a bare "Edit", which has no digit for the search to reject.
    return name.size() > 4 && name.substr(0, 4) == "Edit" &&
           name.find_first_not_of("0123456789", 4) == std::string_view::npos;
}

std::vector<std::string> closestNames(std::string_view name, KeySet keys, std::size_t most) {
    const std::string_view head = name.substr(0, 40);  // only the start of a long name can be near
    std::vector<std::pair<std::size_t, std::string>> scored;
    // std::move is only a cast here, so distance still reads the whole string whichever argument
    // is evaluated first; the string is moved inside emplace_back, after both.
    for (std::string& known : keyNames(keys)) scored.emplace_back(distance(head, known), std::move(known));
    std::stable_sort(scored.begin(), scored.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> nearest;
    for (const auto& [score, known] : scored) {
        // Only names tied for the best score are returned, at most `most` of them. For "edit1",
        // "Edit2" at 11 is dropped because "Edit1" scores 1.
        if (nearest.size() == most || score > scored.front().first) break;
        nearest.push_back(known);
    }
    return nearest;
}

Key parseKey(std::string_view name, KeySet keys) {
    if (const auto key = findKey(name, keys)) return *key;
    const std::string shown = shownText(name, 40);
    // Checked before any suggestion is made, since for a wrong number the near names say little:
    // "Edit38" is equally far from Edit3, Edit8 and Edit28.
    if (namesAFieldNumber(name)) {
        throw std::invalid_argument("no field " + shown + " (fields are Edit1 to Edit37)");
    }
    const bool fields = keys == KeySet::Fields;
    // Against an empty name each distance is just the known name's length, so the suggestion would
    // be the shortest names and is left out.
    const std::string closest = name.empty() ? "" : "closest: " + joined(closestNames(name, keys)) + "; ";
    std::string known;
    // The field range and key names in these texts are written by hand and must be kept in step
    // with the field table and keyNames.
    switch (keys) {
        case KeySet::Fields: known = "fields are Edit1 to Edit37 and their aliases"; break;
        case KeySet::FieldsAndSelections:
            known = "keys are Edit1 to Edit37, their aliases, type and mask";
            break;
        case KeySet::SweepKeys:
            known =
                "keys are Edit1 to Edit37, their aliases, type, mask, size, supersample, average and depth";
            break;
        case KeySet::FileKeys:
            known =
                "keys are Edit1 to Edit37, their aliases, type, mask, draws, size, supersample, average, "
                "depth, ppd, deg and dpi";
            break;
    }
    throw std::invalid_argument((fields ? "unknown field '" : "unknown key '") + shown + "' (" + closest +
                                known + ")");
}

std::string keyName(const Key& key) {
    switch (key.kind) {
        case KeyKind::Field: return "Edit" + std::to_string(key.field);
        case KeyKind::Type: return "type";
        case KeyKind::Mask: return "mask";
        case KeyKind::Draws: return "draws";
        case KeyKind::Size: return "size";
        case KeyKind::Supersample: return "supersample";
        case KeyKind::Average: return "average";
        case KeyKind::Depth: return "depth";
        case KeyKind::Ppd: return "ppd";
        case KeyKind::Deg: return "deg";
        case KeyKind::Dpi: return "dpi";
    }
    // Reached only by a kind with no case above; given to keyAmong, such a kind would match an
    // empty name.
    return "";
}

}  // namespace kestrune
