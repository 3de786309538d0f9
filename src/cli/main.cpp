// kestrune-render: the engine without a window.
#include <iostream>
#include <string>
#include <vector>

#include "cli/draw_run.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output.h"
#include "record/params.h"
#include "panel/errors.h"
#include "picture/picture_file.h"

namespace {

// The exit statuses a script can act on.
constexpr int kDrawStopped = 1;
constexpr int kUsage = 2;
constexpr int kFileNotWritten = 3;

// Writes the picture; false (with the two error lines) when it cannot.
bool writeOut(const kestrune::Options& o, const kestrune::Picture& picture, const std::string& drawsRun) {
    std::vector<kestrune::TextChunk> texts = kestrune::paramEntries(o.panel, o.spiralType, o.regionMask);
    texts.push_back({"Software", "kestrune-render " KESTRUNE_VERSION});
    texts.push_back({"draws", drawsRun});
    try {
        kestrune::writeOutput(picture, *o.out, kestrune::formatFor(*o.out, o.format), texts);
    } catch (const kestrune::FileError& e) {
        std::cerr << kestrune::errorBoxText(e.message())
                  << "\nkestrune-render: " << kestrune::whyFileFailed(e) << "\n";
        return false;
    }
    return true;
}

int render(kestrune::Options& o) {
    kestrune::Picture picture;
    kestrune::Drawing drawing{o.panel, picture, o.spiralType, o.regionMask};
    const auto stop = kestrune::runDraws(drawing, o.draws);
    int status = 0;
    if (stop) {
        std::cerr << stop->boxText << "\nkestrune-render: " << kestrune::describe(*stop) << "\n";
        status = kDrawStopped;
    }
    // A failed draw leaves no file that could pass for a figure, unless asked.
    if (o.out && (!stop || o.keepPartial) && !writeOut(o, picture, kestrune::drawsRun(o.draws, stop))) {
        if (status == 0) status = kFileNotWritten;
    }
    if (o.printPanel) {
        std::cout << kestrune::formatParams(kestrune::paramEntries(o.panel, o.spiralType, o.regionMask));
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    kestrune::Options options;
    try {
        options = kestrune::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const kestrune::UsageError& e) {
        std::cerr << "kestrune-render: " << e.what
                  << "\nusage: kestrune-render [OPTION]... (--help lists them)\n";
        return kUsage;
    }
    if (options.help) {
        std::cout << kestrune::usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "kestrune-render " KESTRUNE_VERSION "\n";
        return 0;
    }
    return render(options);
}
