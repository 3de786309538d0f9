// kestrune-completion: the renderer's bash completion with its lists taken
// from the tables the renderer itself reads (the option table behind --help,
// the names --set and --sweep take, the values of the swept keys that have
// few, the draws), so that none is typed twice.
// Built, never installed.
//
//   kestrune-completion TEMPLATE   TEMPLATE with its marker line replaced by the lists
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"
#include "cli/output.h"
#include "record/keys.h"
#include "render/draws/draws.h"
#include "render/grid/sampling.h"

namespace {

using kestrune::OptionSummary;

constexpr std::string_view kMarker = "    # The lists are put here when the completion is built.\n";

// Words go into the script unquoted, so each is held to letters, digits
// and "_-.": a name outside that would need quoting the template lacks.
constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-.";

std::string checkedWord(std::string_view word) {
    if (word.empty() || word.find_first_not_of(kPlain) != std::string_view::npos) {
        throw std::runtime_error("'" + std::string(word) + "' is no plain word for the shell");
    }
    return std::string(word);
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const auto end = std::min(text.find(separator), text.size());
        parts.emplace_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return parts;
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + checkedWord(w);
    return out;
}

// The picture formats --format takes, as its --help value names them; each
// checked against the renderer's own reading of a format name.
std::vector<std::string> formatNames(std::string_view value) {
    std::vector<std::string> names = split(value, '|');
    for (const std::string& name : names) {
        if (!kestrune::formatNamed(name)) throw std::runtime_error("--format " + name + " is no format");
    }
    return names;
}

std::vector<std::string> drawNames() {
    std::vector<std::string> names;
    for (const std::string_view name : kestrune::drawNames()) names.emplace_back(name);
    return names;
}

// What an option's value completes to: "@file", "@dir", "@fields", "@keys" (names
// followed by "="), or the words themselves; "" for nothing.
std::string valueWords(const OptionSummary& option) {
    if (option.name == "--set") return "@fields";
    if (option.name == "--sweep") return "@keys";
    if (option.name == "--draw") return joined(drawNames());
    if (option.name == "--format") return joined(formatNames(option.value));
    if (option.value == "FILE") return "@file";
    if (option.value == "DIR") return "@dir";
    if (option.value.find('|') != std::string_view::npos) return joined(split(option.value, '|'));
    return "";
}

// The values a swept key takes when they are few: those of its option
// ("--type 0|1", "--average linear|encoded" …), or the sample counts 1 to
// the most; none for the others.
std::vector<std::string> fewValues(const std::vector<OptionSummary>& options, const std::string& key) {
    std::vector<std::string> words;
    if (key == "supersample") {
        for (int s = 1; s <= kestrune::Sampling::kMaxSupersample; ++s) words.push_back(std::to_string(s));
    }
    for (const OptionSummary& option : options) {
        if (option.name == "--" + key && option.value.find('|') != std::string_view::npos)
            words = split(option.value, '|');
    }
    return words;
}

std::string sweptValues(const std::vector<OptionSummary>& options) {
    std::string values;
    for (const std::string& key : kestrune::keyNames(kestrune::KeySet::SweepKeys)) {
        if (kestrune::findKey(key, kestrune::KeySet::Fields)) continue;
        const std::vector<std::string> words = fewValues(options, key);
        if (!words.empty()) values += " [" + checkedWord(key) + "]='" + joined(words) + "'";
    }
    return values.substr(std::min<std::size_t>(1, values.size()));
}

bool hasOption(const std::vector<OptionSummary>& options, std::string_view name) {
    for (const OptionSummary& option : options) {
        if (option.name == name) return true;
    }
    return false;
}

std::string lists() {
    const std::vector<OptionSummary> options = kestrune::optionSummaries();
    for (const std::string_view name : {"--set", "--sweep", "--draw", "--format"}) {
        if (!hasOption(options, name)) {
            throw std::runtime_error("the renderer has no option " + std::string(name));
        }
    }
    std::vector<std::string> names, once;
    std::string takes;
    for (const OptionSummary& option : options) {
        names.push_back(checkedWord(option.name));
        if (option.once) once.push_back(checkedWord(option.name));
        if (!option.value.empty()) {
            takes += " [" + std::string(option.name) + "]='" + valueWords(option) + "'";
        }
    }
    return "    local options=(" + joined(names) + ")\n" +     //
           "    local once=(" + joined(once) + ")\n" +         //
           "    local -A takes=(" + takes.substr(1) + ")\n" +  //
           "    local fields=(" + joined(kestrune::keyNames(kestrune::KeySet::Fields)) + ")\n" +
           "    local keys=(" + joined(kestrune::keyNames(kestrune::KeySet::SweepKeys)) + ")\n" +
           "    local -A values=(" + sweptValues(options) + ")\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: kestrune-completion TEMPLATE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const auto at = text.find(kMarker);
    if (!in || at == std::string::npos) {
        std::cerr << "kestrune-completion: " << argv[1] << " cannot be read or has no marker line\n";
        return 1;
    }
    try {
        std::cout << text.substr(0, at) << lists() << text.substr(at + kMarker.size());
    } catch (const std::runtime_error& e) {
        std::cerr << "kestrune-completion: " << e.what() << "\n";
        return 1;
    }
    return std::cout.flush() ? 0 : 1;
}
