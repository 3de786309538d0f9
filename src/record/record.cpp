#include "record/record.h"

#include <algorithm>
#include <stdexcept>

#include "record/keys.h"
#include "record/shown_text.h"
#include "render/draws/draws.h"

namespace kestrune {

std::vector<std::string> parseDraws(std::string_view text) {
    std::vector<std::string> draws;
    while (!text.empty()) {
        const auto start = text.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        text.remove_prefix(start);
        const std::string_view name = text.substr(0, text.find(' '));
        if (!drawNamed(name)) {
            throw std::invalid_argument("unknown draw '" + shownText(name, 80) + "' (draws are " +
                                        drawNamesText() + ")");
        }
        draws.emplace_back(name);
        text.remove_prefix(name.size());
    }
    if (draws.empty()) throw std::invalid_argument("draws takes one or more of " + drawNamesText());
    return draws;
}

std::string drawsText(const std::vector<std::string>& draws) {
    std::string out;
    for (const std::string& d : draws) out += (out.empty() ? "" : " ") + d;
    return out;
}

}  // namespace kestrune

namespace kestrune {

std::string_view averagingName(Averaging averaging) {
    return averaging == Averaging::Linear ? "linear" : "encoded";
}

std::vector<std::pair<std::string, std::string>> samplingEntries(const Sampling& sampling) {
    const Sampling window;
    std::vector<std::pair<std::string, std::string>> entries;
    if (sampling.size != window.size) entries.emplace_back("size", std::to_string(sampling.size));
    if (sampling.supersample != window.supersample)
        entries.emplace_back("supersample", std::to_string(sampling.supersample));
    if (sampling.averaging != window.averaging)
        entries.emplace_back("average", std::string(averagingName(sampling.averaging)));
    if (sampling.depth != window.depth) entries.emplace_back("depth", std::to_string(sampling.depth));
    return entries;
}

std::vector<std::pair<std::string, std::string>> samplingEntries(const Record& record) {
    std::vector<std::pair<std::string, std::string>> entries = samplingEntries(record.sampling);
    const auto afterSize =
        std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.first != "size"; });
    std::vector<std::pair<std::string, std::string>> angle;
    if (record.angle.ppd) angle.emplace_back("ppd", *record.angle.ppd);
    if (record.angle.deg) angle.emplace_back("deg", *record.angle.deg);
    entries.insert(afterSize, angle.begin(), angle.end());
    if (record.dpi != 0) entries.emplace_back("dpi", std::to_string(record.dpi));
    return entries;
}

bool sameRecord(const Record& a, const Record& b) {
    if (a.spiralType != b.spiralType || a.regionMask != b.regionMask || a.draws != b.draws ||
        a.sampling != b.sampling || a.angle != b.angle || a.dpi != b.dpi)
        return false;
    for (int n = 1; n <= kFieldCount; ++n) {
        if (a.panel.text(n) != b.panel.text(n)) return false;
    }
    return true;
}

}  // namespace kestrune
