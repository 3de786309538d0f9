// kestrune-render: the engine without a window.
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/params.h"
#include "panel/errors.h"
#include "panel/panel.h"
#include "picture/picture_file.h"
#include "picture/png.h"
#include "render/draws.h"

namespace {

constexpr const char* kUsage =
    "usage: kestrune-render [--params FILE]... [--set EditN=TEXT]... [--type 0|1]\n"
    "                       [--mask 0|1|2] [--draw k|phi|p]... [--out FILE] [--panel]\n"
    "\n"
    "Runs the draws on one panel and one picture, as clicks in the window would.\n"
    "Options that set the panel apply in command-line order: a later one wins.\n"
    "  --params FILE     load EditN=TEXT, type= and mask= lines (what --panel\n"
    "                    prints), or the parameters a PNG written here carries\n"
    "  --set EditN=TEXT  field N (1-37) holds TEXT instead of its default\n"
    "  --type 0|1        spiral type: 0 Bernoulli's (default), 1 Archemedes's\n"
    "  --mask 0|1|2      region mask: 0 中抜き, 1 外抜き (default), 2 annulus\n"
    "  --draw NAME       run a draw (repeatable; default: one k draw)\n"
    "  --out FILE        write the picture after the draws: a PNG (8 bits per\n"
    "                    channel, the panel in text chunks) when FILE ends in\n"
    "                    .png, else a 24-bit BMP\n"
    "  --panel           print the panel after the draws as a parameter file\n"
    "Exit status: 0 all draws completed, 1 a draw stopped with an error\n"
    "(its message on stderr), 2 usage error.\n";

struct UsageError {
    std::string what;
};

struct Options {
    kestrune::MemoryPanel panel;
    int spiralType = 0;
    int regionMask = 1;
    std::vector<std::pair<std::string, kestrune::DrawFunction>> draws;
    std::optional<std::string> out;
    bool printPanel = false;
    bool help = false;
};

int selection(std::string_view option, const std::string& value, int last) {
    if (value.size() == 1 && value[0] >= '0' && value[0] <= '0' + last) return value[0] - '0';
    throw UsageError{std::string(option) + " takes 0 to " + std::to_string(last) + ", not '" + value + "'"};
}

void setField(kestrune::MemoryPanel& panel, const std::string& assignment) {
    const auto eq = assignment.find('=');
    const std::string key = assignment.substr(0, eq);
    int n = 0;
    bool ok = eq != std::string::npos && key.size() > 4 && key.size() <= 6 && key.compare(0, 4, "Edit") == 0;
    for (std::size_t i = 4; ok && i < key.size(); ++i) {
        ok = key[i] >= '0' && key[i] <= '9';
        n = n * 10 + (key[i] - '0');
    }
    if (!ok || key[4] == '0' || n < 1 || n > kestrune::kFieldCount) {
        throw UsageError{"--set takes EditN=TEXT with N from 1 to 37, not '" + assignment + "'"};
    }
    panel.setText(n, assignment.substr(eq + 1));
}

bool isPngName(const std::string& name) {
    if (name.size() < 4) return false;
    std::string suffix = name.substr(name.size() - 4);
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return suffix == ".png";
}

void checkCarriable(const kestrune::PanelTexts& panel, kestrune::Carrier carrier,
                    const std::string& consequence) {
    for (int n = 1; n <= kestrune::kFieldCount; ++n) {
        if (const auto why = kestrune::uncarriable(panel.text(n), carrier)) {
            throw UsageError{"Edit" + std::to_string(n) + "'s text " + *why + ": " + consequence};
        }
    }
}

Options parse(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string option = args[i];
        std::optional<std::string> inlineValue;
        if (const auto eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = option.substr(eq + 1);
            option.resize(eq);
        }
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) throw UsageError{option + " needs a value"};
            return args[++i];
        };
        auto noValue = [&] {
            if (inlineValue) throw UsageError{option + " takes no value"};
        };
        if (option == "--help" || option == "-h") {
            noValue();
            options.help = true;
        } else if (option == "--params") {
            const std::string file = value();
            try {
                kestrune::readParamsFile(file).applyTo(options.panel, options.spiralType, options.regionMask);
            } catch (const kestrune::ParamsError& e) {
                throw UsageError{e.what()};
            }
        } else if (option == "--set") {
            setField(options.panel, value());
        } else if (option == "--type") {
            options.spiralType = selection(option, value(), 1);
        } else if (option == "--mask") {
            options.regionMask = selection(option, value(), 2);
        } else if (option == "--draw") {
            const std::string name = value();
            const auto draw = kestrune::drawNamed(name);
            if (!draw) throw UsageError{"unknown draw '" + name + "'"};
            options.draws.emplace_back(name, draw);
        } else if (option == "--out") {
            options.out = value();
            if (options.out->empty()) throw UsageError{"--out needs a file name"};
        } else if (option == "--panel") {
            noValue();
            options.printPanel = true;
        } else {
            throw UsageError{"unknown argument '" + args[i] + "'"};
        }
    }
    if (options.draws.empty()) options.draws.emplace_back("k", kestrune::drawNamed("k"));
    // Refused before any draw runs, so no figure is written without its
    // parameters. The draws themselves write only decimal texts.
    if (options.printPanel) checkCarriable(options.panel, kestrune::Carrier::Text, "--panel cannot print it");
    if (options.out && isPngName(*options.out)) {
        checkCarriable(options.panel, kestrune::Carrier::Png, *options.out + " cannot carry it");
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError& e) {
        std::cerr << "kestrune-render: " << e.what << "\n" << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }

    kestrune::Picture picture;
    kestrune::Drawing drawing{options.panel, picture, options.spiralType, options.regionMask};
    int status = 0;
    std::string drawsRun;  // recorded in a PNG beside the parameters
    try {
        for (const auto& [name, draw] : options.draws) {
            drawsRun += (drawsRun.empty() ? "" : " ") + name;
            draw(drawing);
        }
    } catch (const kestrune::Exception& e) {
        std::cerr << kestrune::errorBoxText(e.message()) << "\n";
        drawsRun += " (stopped with an error)";
        status = 1;
    }

    const auto entries = kestrune::paramEntries(options.panel, options.spiralType, options.regionMask);
    if (options.out) {
        try {
            if (isPngName(*options.out)) {
                auto texts = entries;
                texts.push_back({"Software", "kestrune-render " KESTRUNE_VERSION});
                texts.push_back({"draws", drawsRun});
                kestrune::writePngPicture(picture, *options.out, texts);
            } else {
                kestrune::writePicture(picture, *options.out);
            }
        } catch (const kestrune::Exception& e) {
            std::cerr << kestrune::errorBoxText(e.message()) << "\n";
            status = 1;
        }
    }
    if (options.printPanel) std::cout << kestrune::formatParams(entries);
    return status;
}
