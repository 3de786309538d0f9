/*
 * Collects settings given as key and text, and applies them to a panel or a record. Params::set
 * checks and stores one setting at a time; applyTo then copies only those that were given, leaving
 * the rest of the target as it was. paramEntries and formatParams go the other way, from a panel
 * and its selections to key=value lines.
 */
#include "record/params.h"

#include <charconv>

#include "picture/limits.h"
#include "picture/png.h"
#include "record/keys.h"
#include "record/shown_text.h"

namespace kestrune {

// The limit also selects the wording: a value other than kMaxParamsBytes is taken to be the PNG
// limit. The shift by 20 turns bytes into whole MiB, rounding down.
ParamsError ParamsError::tooLarge(const std::string& fileName, std::size_t limit) {
    if (limit != kMaxParamsBytes) {
        return ParamsError(fileName + ": larger than " + std::to_string(limit >> 20) +
                           " MiB, which no PNG kestrune-render writes is");
    }
    return ParamsError(fileName + ": larger than " + std::to_string(kMaxParamsBytes >> 20) +
                       " MiB, which no parameter file is");
}

// start must hold the first bytes of the file, since the PNG signature there decides which limit
// applies.
std::size_t maxParamsFileBytes(std::string_view start) {
    return hasPngSignature(start) ? static_cast<std::size_t>(kMaxPngFileBytes) : kMaxParamsBytes;
}

int selection(std::string_view key, std::string_view value, int last) {
    // Takes exactly one digit, so last can be at most 9. With last = 2, "0", "1" and "2" pass,
    // while "3", "02" and an empty value throw.
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '0' + last) return value[0] - '0';
    throw std::invalid_argument(std::string(key) + " takes 0 to " + std::to_string(last) + ", not '" +
                                std::string(value) + "'");
}

namespace {

// A decimal integer from low to high, else std::invalid_argument naming key.
int bounded(std::string_view key, std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars skips no blanks and takes no plus sign, and it reports overflow as an error.
    // Comparing end with the end of the text refuses a number with something after it, such as
    // "12x".
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
        value > high) {
        throw std::invalid_argument(std::string(key) + " takes " + std::to_string(low) + " to " +
                                    std::to_string(high) + ", not '" + shownText(text, 40) + "'");
    }
    return value;
}

Averaging averagingOf(std::string_view text) {
    // Compares with the names averagingName gives, so the spelling lives in one place; the match
    // is exact, letter case included.
    for (const Averaging a : {Averaging::Linear, Averaging::Encoded}) {
        if (text == averagingName(a)) return a;
    }
    throw std::invalid_argument("average takes linear or encoded, not '" + shownText(text, 40) + "'");
}

int depthOf(std::string_view text) {
    if (text == "8" || text == "16") return text == "8" ? 8 : 16;
    throw std::invalid_argument("depth takes 8 or 16, not '" + shownText(text, 40) + "'");
}

}  // namespace

void Params::set(std::string_view key, std::string_view text) {
    // An unknown key throws here, before anything is stored, and a refused value throws before its
    // assignment, so the earlier setting survives.
    const Key parsed = parseKey(key, KeySet::FileKeys);
    switch (parsed.kind) {
        // Stored by field number, so an alias and its EditN share one slot and the later text
        // wins. The text is not checked here.
        case KeyKind::Field: texts[parsed.field] = std::string(text); return;
        case KeyKind::Type: spiralType = selection(key, text, 1); return;
        case KeyKind::Mask: regionMask = selection(key, text, 2); return;
        case KeyKind::Draws: draws = parseDraws(text); return;
        case KeyKind::Size: size = bounded(key, text, Sampling::kMinSize, Sampling::kMaxSize); return;
        case KeyKind::Supersample: supersample = bounded(key, text, 1, Sampling::kMaxSupersample); return;
        case KeyKind::Average: averaging = averagingOf(text); return;
        case KeyKind::Depth: depth = depthOf(text); return;
    }
}

void Params::applyTo(PanelTexts& panel, int& type, int& mask) const {
    for (const auto& [n, text] : texts) panel.setText(n, text);
    if (spiralType) type = *spiralType;
    if (regionMask) mask = *regionMask;
}

void Params::applyTo(Record& record) const {
    // The other overload writes straight into the record's panel and selections, so both kinds of
    // target treat them alike.
    applyTo(record.panel, record.spiralType, record.regionMask);
    if (draws) record.draws = *draws;
    if (size) record.sampling.size = *size;
    if (supersample) record.sampling.supersample = *supersample;
    if (averaging) record.sampling.averaging = *averaging;
    if (depth) record.sampling.depth = *depth;
}

// Gives the fields in number order, then type and mask. Every field is listed, even one with its
// default text; draws and sampling are not included.
std::vector<TextChunk> paramEntries(const PanelTexts& panel, int spiralType, int regionMask) {
    std::vector<TextChunk> entries;
    for (int n = 1; n <= kFieldCount; ++n) entries.push_back({"Edit" + std::to_string(n), panel.text(n)});
    entries.push_back({"type", std::to_string(spiralType)});
    entries.push_back({"mask", std::to_string(regionMask)});
    return entries;
}

std::string formatParams(const std::vector<TextChunk>& entries) {
    std::string out;
    // Nothing is escaped, so a text with a line break would spill into a second line; uncarriable
    // is the check for that.
    for (const TextChunk& e : entries) out += e.keyword + "=" + e.text + "\n";
    return out;
}

}  // namespace kestrune
