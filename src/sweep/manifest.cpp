#include "sweep/manifest.h"

namespace kestrune {

std::string csvField(std::string_view text) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string manifestHeader(const Sweep& sweep) {
    std::string line = "index,file";
    for (const SweepAxis& axis : sweep.axes()) line += "," + keyName(axis.key());
    return line + ",status,error,sha256\n";
}

std::string manifestLine(const ManifestRow& row) {
    std::string line = std::to_string(row.index) + "," + csvField(row.file);
    for (const std::string& v : row.values) line += "," + csvField(v);
    return line + "," + std::to_string(row.status) + "," + csvField(row.error) + "," + row.sha256 + "\n";
}

}  // namespace kestrune
