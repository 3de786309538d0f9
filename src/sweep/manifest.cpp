#include "sweep/manifest.h"

#include <charconv>

namespace kestrune {

namespace {

// The key a swept column names: "k1 (Edit3)" and "Edit3" name Edit3.
std::string columnKey(std::string_view column) {
    const auto open = column.rfind(" (");
    if (open != std::string_view::npos && column.ends_with(')'))
        column = column.substr(open + 2, column.size() - open - 3);
    const auto key = findKey(column, KeySet::SweepKeys);
    return key ? keyName(*key) : std::string(column);
}

std::string columnName(const SweepAxis& axis) {
    const std::string key = keyName(axis.key());
    return axis.name() == key ? key : axis.name() + " (" + key + ")";
}

void checkHeader(const std::vector<std::string>& header, const Sweep& sweep) {
    const std::size_t axes = sweep.axes().size();
    bool same = header.size() == axes + 5 && header[0] == "index" && header[1] == "file" &&
                header[axes + 2] == "status" && header[axes + 3] == "error" && header[axes + 4] == "sha256";
    for (std::size_t a = 0; same && a < axes; ++a)
        same = columnKey(header[a + 2]) == keyName(sweep.axes()[a].key());
    if (same) return;
    std::string line;
    for (const std::string& column : header) line += (line.empty() ? "" : ",") + csvField(column);
    throw std::invalid_argument("its header '" + line + "' is not this sweep's '" +
                                manifestHeader(sweep).substr(0, manifestHeader(sweep).size() - 1) + "'");
}

ManifestRow rowOf(std::vector<std::string>& fields, std::size_t number, const Sweep& sweep) {
    const std::size_t axes = sweep.axes().size();
    ManifestRow row;
    const std::string& index = fields[0];
    const auto [end, error] = std::from_chars(index.data(), index.data() + index.size(), row.index);
    const bool statusOk = fields.size() == axes + 5 && fields[axes + 2].size() == 1 &&
                          std::string_view("0134").find(fields[axes + 2][0]) != std::string_view::npos;
    if (error != std::errc() || end != index.data() + index.size() || index.empty() || !statusOk ||
        row.index >= sweep.size()) {
        throw std::invalid_argument("its row " + std::to_string(number) + " is not a row of this sweep");
    }
    row.file = std::move(fields[1]);
    row.values.assign(fields.begin() + 2, fields.begin() + 2 + static_cast<std::ptrdiff_t>(axes));
    row.status = fields[axes + 2][0] - '0';
    row.error = std::move(fields[axes + 3]);
    row.sha256 = std::move(fields[axes + 4]);
    return row;
}

// The quoted field that starts at text[i]; i moves on past its closing quote.
std::string quotedField(std::string_view text, std::size_t& i) {
    const std::size_t start = i++;
    std::string field;
    for (;;) {
        if (i >= text.size()) {
            throw std::invalid_argument("its last row is cut short (a quote opened at byte " +
                                        std::to_string(start) + " is never closed)");
        }
        if (text[i] == '"' && (i + 1 >= text.size() || text[i + 1] != '"')) break;
        if (text[i] == '"') ++i;  // a doubled quote stands for one
        field += text[i++];
    }
    if (++i < text.size() && text[i] != ',' && text[i] != '\n')
        throw std::invalid_argument("a quoted field is followed by more text at byte " + std::to_string(i));
    return field;
}

}  // namespace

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

std::string manifestError(std::string_view boxText, std::string_view english) {
    return std::string(boxText) + std::string(kErrorSeparator) + std::string(english);
}

std::string manifestHeader(const Sweep& sweep) {
    std::string line = "index,file";
    for (const SweepAxis& axis : sweep.axes()) line += "," + csvField(columnName(axis));
    return line + ",status,error,sha256\n";
}

std::string manifestLine(const ManifestRow& row) {
    std::string line = std::to_string(row.index) + "," + csvField(row.file);
    for (const std::string& v : row.values) line += "," + csvField(v);
    return line + "," + std::to_string(row.status) + "," + csvField(row.error) + "," + row.sha256 + "\n";
}

// Hand-written rather than libcsv: it reads back only what manifestLine
// writes, and must refuse a record cut short rather than mend it.
std::vector<std::vector<std::string>> csvRecords(std::string_view text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields(1);
    std::size_t i = 0;
    while (i < text.size()) {
        if (fields.back().empty() && text[i] == '"') {
            fields.back() = quotedField(text, i);
            continue;
        }
        const char c = text[i++];
        if (c == ',') {
            fields.emplace_back();
        } else if (c == '\n') {
            records.push_back(std::move(fields));
            fields.assign(1, "");
        } else if (c == '"') {
            throw std::invalid_argument("a stray quote at byte " + std::to_string(i - 1));
        } else {
            fields.back() += c;
        }
    }
    if (fields.size() > 1 || !fields[0].empty()) throw std::invalid_argument("its last row is cut short");
    return records;
}

std::map<std::uint64_t, ManifestRow> manifestRows(std::string_view text, const Sweep& sweep) {
    std::vector<std::vector<std::string>> records = csvRecords(text);
    std::map<std::uint64_t, ManifestRow> rows;
    if (records.empty()) return rows;
    checkHeader(records[0], sweep);
    for (std::size_t r = 1; r < records.size(); ++r) {
        ManifestRow row = rowOf(records[r], r, sweep);
        const std::uint64_t index = row.index;
        rows.insert_or_assign(index, std::move(row));
    }
    return rows;
}

}  // namespace kestrune
