/*
 * Collects the settings of a parameter file and lays them over a panel or a record. Keys arrive
 * one at a time through set, where a later value replaces an earlier one; checkSize then settles
 * size, ppd and deg together, so it belongs after the last set and before applyTo. What was not
 * set stays empty, which is how applyTo knows what to leave alone. In the other direction,
 * paramEntries and formatParams write a panel out as lines.
 */
#include "record/params.h"

#include <charconv>

#include "picture/limits.h"
#include "picture/png.h"
#include "record/exact_decimal.h"
#include "record/keys.h"
#include "record/sampling_options.h"
#include "record/shown_text.h"

namespace kestrune {

ParamsError ParamsError::tooLarge(const std::string& fileName, std::size_t limit) {
    // The limit tells which kind of file was refused: a value other than kMaxParamsBytes is taken
    // for the PNG limit. The shift turns bytes into MiB, 64 for a text.
    if (limit != kMaxParamsBytes) {
        return ParamsError(fileName + ": larger than " + std::to_string(limit >> 20) +
                           " MiB, which no PNG kestrune-render writes is");
    }
    return ParamsError(fileName + ": larger than " + std::to_string(kMaxParamsBytes >> 20) +
                       " MiB, which no parameter file is");
}

std::size_t maxParamsFileBytes(std::string_view start) {
    return hasPngSignature(start) ? static_cast<std::size_t>(kMaxPngFileBytes) : kMaxParamsBytes;
}

int selection(std::string_view key, std::string_view value, int last) {
    // The length test refuses "01" and an empty value before value[0] is read. Comparing a single
    // character works for a `last` of up to 9.
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '0' + last) return value[0] - '0';
    throw std::invalid_argument(std::string(key) + " takes 0 to " + std::to_string(last) + ", not '" +
                                std::string(value) + "'");
}

namespace {

// A sampling with key's part read from its text, as the renderer's options
// and Python's keywords read it, with their messages.
Sampling sampledPart(std::string_view key, const std::string& text) {
    Sampling sampling;
    // The other parts keep their defaults here, so a caller must copy out only the part that key
    // names.
    setSamplingOption(kKeywords, key, text, sampling);
    return sampling;
}

}  // namespace

void Params::set(std::string_view key, std::string_view text) {
    const Key parsed = parseKey(key, KeySet::FileKeys);
    const std::string value(text);
    switch (parsed.kind) {
        case KeyKind::Field: texts[parsed.field] = value; return;
        case KeyKind::Type: spiralType = selection(key, text, 1); return;
        case KeyKind::Mask: regionMask = selection(key, text, 2); return;
        case KeyKind::Draws: draws = parseDraws(text); return;
        case KeyKind::Size: size = sampledPart(key, value).size; return;
        case KeyKind::Supersample: supersample = sampledPart(key, value).supersample; return;
        case KeyKind::Average: averaging = sampledPart(key, value).averaging; return;
        case KeyKind::Depth: depth = sampledPart(key, value).depth; return;
        case KeyKind::Ppd:
            // Read for its check alone: the result is dropped and ppd keeps the text as written.
            ExactDecimal::read(text, "ppd");
            ppd = value;
            return;
        case KeyKind::Deg:
            ExactDecimal::read(text, "deg");
            deg = value;
            return;
        case KeyKind::Dpi: dpi = dpiOf(kKeywords, value); return;
    }
}

void Params::checkSize() {
    if (!ppd && !deg) return;
    // A record leaves out the window's size, which ppd or deg alone then go with.
    const std::string sizeText = std::to_string(size.value_or(Sampling::kWindowSize));
    // When ppd and deg are both given without a size, none is passed and the two determine it; the
    // default 512 would otherwise compete with them. With size=960 as well, all three go in and
    // have to agree.
    const bool both = ppd && deg;
    size = sizeOf(kKeywords, {both && !size ? std::nullopt : std::optional(sizeText), ppd, deg});
}

void Params::applyTo(PanelTexts& panel, int& type, int& mask) const {
    for (const auto& [n, text] : texts) panel.setText(n, text);
    if (spiralType) type = *spiralType;
    if (regionMask) mask = *regionMask;
}

void Params::applyTo(Record& record) const {
    applyTo(record.panel, record.spiralType, record.regionMask);
    // A record is whole: what it leaves out of its figure is the window's,
    // whatever a file read before it set.
    if (draws) {
        record.draws = *draws;
        // These resets must come before the assignments below, which lay the file's own parts over
        // the defaults.
        record.sampling = Sampling{};
        record.angle = {};
        record.dpi = 0;
    }
    // Size, ppd and deg go together: a file that sets one sets all three.
    if (size || ppd || deg) {
        record.sampling.size = size.value_or(Sampling::kWindowSize);
        // The angle is replaced as a whole, so a file with only size=960 also clears a ppd or deg
        // that an earlier file left in the record.
        record.angle = {ppd, deg};
    }
    if (dpi) record.dpi = *dpi;
    if (supersample) record.sampling.supersample = *supersample;
    if (averaging) record.sampling.averaging = *averaging;
    if (depth) record.sampling.depth = *depth;
}

std::vector<TextChunk> paramEntries(const PanelTexts& panel, int spiralType, int regionMask) {
    std::vector<TextChunk> entries;
    for (int n = 1; n <= kFieldCount; ++n) entries.push_back({"Edit" + std::to_string(n), panel.text(n)});
    entries.push_back({"type", std::to_string(spiralType)});
    entries.push_back({"mask", std::to_string(regionMask)});
    return entries;
}

std::string formatParams(const std::vector<TextChunk>& entries) {
    std::string out;
    for (const TextChunk& e : entries) out += e.keyword + "=" + e.text + "\n";
    return out;
}

}  // namespace kestrune
