#include "record/record_file.h"

#include <algorithm>

#include "panel/field_table.h"
#include "record/params.h"
#include "record/pixel_hash.h"
#include "render/draws/draws.h"

namespace kestrune {

namespace {

std::string oneLine(std::string text) {
    for (char& c : text) c = c == '\n' || c == '\r' ? ' ' : c;
    return text;
}

}  // namespace

std::vector<int> fieldsWrittenBy(const std::vector<std::string>& draws) {
    std::vector<int> fields;
    for (const FieldInfo& f : fieldTable()) {
        const auto writes = [&](const std::string& name) {
            const DrawKind* kind = drawNamed(name);
            return kind && kind->writes(f.number);
        };
        if (std::any_of(draws.begin(), draws.end(), writes)) fields.push_back(f.number);
    }
    return fields;
}

std::string stopText(const Figure& figure) {
    if (!figure.stop) return "";
    const DrawStop& stop = *figure.stop;
    return "draw " + std::to_string(stop.position) + " of " + std::to_string(stop.count) + " (" + stop.name +
           "): " + stop.boxText;
}

std::string recordText(const Record& record, const Figure& figure, std::string_view software) {
    std::string out = "# Kestrune record, written by " + std::string(software) +
                      ": the panel before the draws, the\n"
                      "# selections and the draws. kestrune-render --params FILE makes the figure again.\n";
    out += formatParams(paramEntries(record.panel, record.spiralType, record.regionMask));
    out += "draws=" + drawsText(record.draws) + "\n";
    for (const auto& [key, text] : samplingEntries(record)) out += key + "=" + text + "\n";
    out += "# After the draws, the fields they write:\n";
    for (const int n : fieldsWrittenBy(record.draws)) {
        out += "# Edit" + std::to_string(n) + "=" + oneLine(figure.panel.text(n)) + "\n";
    }
    if (const std::string sha = pixelSha256(figure); !sha.empty()) {
        out += "# SHA-256 of the pixels: " + sha + "\n";
    }
    if (figure.stop) out += "# Stopped at " + oneLine(stopText(figure)) + "\n";
    return out;
}

PictureOptions pictureOptions(const Record& record) {
    return {record.dpi, record.sampling.averaging == Averaging::Linear};
}

std::vector<TextChunk> recordChunks(const Record& record, const Figure& figure, std::string_view software) {
    std::vector<TextChunk> chunks = paramEntries(record.panel, record.spiralType, record.regionMask);
    chunks.push_back({"draws", drawsText(record.draws)});
    for (const auto& [key, text] : samplingEntries(record)) chunks.push_back({key, text});
    chunks.push_back({"record", "1"});
    chunks.push_back({"Software", std::string(software)});
    for (const int n : fieldsWrittenBy(record.draws)) {
        chunks.push_back({"after Edit" + std::to_string(n), figure.panel.text(n)});
    }
    if (const std::string sha = pixelSha256(figure); !sha.empty()) {
        chunks.push_back({"pixels SHA-256", sha});
    }
    if (figure.stop) chunks.push_back({"stopped", stopText(figure)});
    return chunks;
}

}  // namespace kestrune
