/*
 * Turns a Kit into the text of kit.json and reads such text back. Writing builds one JSON tree,
 * rungs inside figures inside the kit, and dumps it. Reading walks the parsed tree in the same
 * nesting, through helpers that check that a field is there and of its type; the first fault ends
 * the read with std::invalid_argument. Keys it does not ask for are ignored. Only the form is
 * checked here: verifyKit holds the values against the rung files.
 */
#include "kit/kit_json.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace kestrune {

namespace {

using Json = nlohmann::ordered_json;

// Keeps the two kinds apart in the text: a whole 20 is written 20, where the same value as a
// double would come out as 20.0.
Json number(const KitNumber& n) { return n.whole ? Json(n.integer) : Json(n.real); }

Json rungJson(const KitRung& r) {
    return Json{
        {"size", r.size}, {"ppd", number(r.ppd)}, {"file", r.file}, {"sha256", r.sha256}, {"bytes", r.bytes}};
}

Json figureJson(const KitFigure& f) {
    // Made an object at once, since a default Json is null: a figure with no values must be
    // written {}, which parseFigure accepts, and not null, which it refuses.
    Json values = Json::object();
    for (const auto& [key, value] : f.values) values[key] = value;
    Json rungs = Json::array();
    for (const KitRung& r : f.rungs) rungs.push_back(rungJson(r));
    return Json{
        {"id", f.id}, {"values", values}, {"deg", number(f.deg)}, {"record", f.record}, {"rungs", rungs}};
}

[[noreturn]] void wrong(const std::string& where, const std::string& what) {
    throw std::invalid_argument(where + " " + what);
}

// The reference points into the parsed document, so it holds only as long as that document does.
const Json& field(const Json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) wrong(where, std::string("has no \"") + key + "\"");
    return *it;
}

std::string text(const Json& object, const char* key, const std::string& where) {
    const Json& v = field(object, key, where);
    if (!v.is_string()) wrong(where, std::string("has a \"") + key + "\" that is not a string");
    return v.get<std::string>();
}

std::int64_t whole(const Json& object, const char* key, const std::string& where) {
    const Json& v = field(object, key, where);
    // A number from 2^63 up to 2^64 - 1 is an integer to the parser but turns negative as int64_t,
    // so the one test refuses it too. 200.0 is refused as well, being parsed as a real.
    if (!v.is_number_integer() || v.get<std::int64_t>() < 0)
        wrong(where, std::string("has a \"") + key + "\" that is not a whole number");
    return v.get<std::int64_t>();
}

KitNumber numberField(const Json& object, const char* key, const std::string& where) {
    const Json& v = field(object, key, where);
    // Unlike whole(), takes negative numbers and reals; the kind found is kept, so that number()
    // writes it back the same way.
    if (v.is_number_integer()) return {true, v.get<std::int64_t>(), 0};
    if (!v.is_number()) wrong(where, std::string("has a \"") + key + "\" that is not a number");
    return {false, 0, v.get<double>()};
}

const Json& list(const Json& object, const char* key, const std::string& where) {
    const Json& v = field(object, key, where);
    if (!v.is_array()) wrong(where, std::string("has a \"") + key + "\" that is not a list");
    return v;
}

KitRung parseRung(const Json& j, const std::string& where) {
    if (!j.is_object()) wrong(where, "is not an object");
    KitRung r;
    const std::int64_t size = whole(j, "size", where);
    // Tested before the cast, as an int could not hold it; 0 passes.
    if (size > std::numeric_limits<int>::max()) wrong(where, "has a \"size\" that is too large");
    r.size = static_cast<int>(size);
    r.ppd = numberField(j, "ppd", where);
    r.file = text(j, "file", where);
    r.sha256 = text(j, "sha256", where);
    r.bytes = static_cast<std::uint64_t>(whole(j, "bytes", where));
    return r;
}

KitFigure parseFigure(const Json& j, const std::string& where) {
    if (!j.is_object()) wrong(where, "is not an object");
    KitFigure f;
    f.id = text(j, "id", where);
    const Json& values = field(j, "values", where);
    if (!values.is_object()) wrong(where, "has \"values\" that are not an object");
    for (const auto& [key, value] : values.items()) {
        if (!value.is_string()) wrong(where, "has a value of \"" + key + "\" that is not a string");
        f.values.emplace_back(key, value.get<std::string>());
    }
    f.deg = numberField(j, "deg", where);
    f.record = text(j, "record", where);
    const Json& rungs = list(j, "rungs", where);
    for (std::size_t i = 0; i < rungs.size(); ++i) {
        // Counted from 0, so a fault reads, for example, "figure 3, rung 0 has no "ppd"".
        f.rungs.push_back(parseRung(rungs[i], where + ", rung " + std::to_string(i)));
    }
    return f;
}

}  // namespace

std::string kitJson(const Kit& kit) {
    Json figures = Json::array();
    for (const KitFigure& f : kit.figures) figures.push_back(figureJson(f));
    const Json j{{"version", kit.version}, {"generator", kit.generator}, {"figures", figures}};
    // The strings must be valid UTF-8: dump throws a Json::type_error on others.
    return j.dump(2) + "\n";
}

Kit parseKitJson(std::string_view bytes) {
    Json j;
    try {
        j = Json::parse(bytes);
    } catch (const Json::parse_error& e) {
        throw std::invalid_argument(std::string("not JSON: ") + e.what());
    }
    const std::string where = "the kit";
    if (!j.is_object()) wrong(where, "is not a JSON object");
    Kit kit;
    const Json& version = field(j, "version", where);
    // Checked ahead of the other fields, so that a kit of another version is reported as that and
    // not as one with a field missing.
    if (!version.is_number_integer() || version.get<std::int64_t>() != kKitVersion)
        wrong(where, "is of version " + version.dump() + ", not " + std::to_string(kKitVersion));
    kit.generator = text(j, "generator", where);
    const Json& figures = list(j, "figures", where);
    for (std::size_t i = 0; i < figures.size(); ++i) {
        kit.figures.push_back(parseFigure(figures[i], "figure " + std::to_string(i)));
    }
    return kit;
}

// The writer names its files by this and checkRung compares against it, so a change here makes
// existing kits fail their check.
std::string rungFile(const std::string& sha256) { return "rungs/" + sha256 + ".png"; }

}  // namespace kestrune
