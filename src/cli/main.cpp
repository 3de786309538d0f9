// kestrune-render: the engine without a window.
#include <iostream>
#include <string>
#include <vector>

#include "cli/figure_files.h"
#include "cli/options.h"
#include "cli/sweep_run.h"
#include "record/fields_doc.h"
#include "record/figure.h"
#include "record/params.h"

namespace {

// The two error lines: the error box's text, then what and where in English.
void report(const std::string& boxText, const std::string& reason) {
    std::cerr << boxText << "\nkestrune-render: " << reason << "\n";
}

int render(const kestrune::Options& o) {
    const kestrune::Record record = o.record();
    const kestrune::Figure figure = kestrune::renderFigure(record);
    if (figure.stop) report(figure.stop->boxText, kestrune::describe(*figure.stop));
    // A failed draw leaves no picture that could pass for a figure, unless asked.
    std::vector<kestrune::FileFailure> failures;
    const int status =
        kestrune::writeFigureFiles(record, figure, {o.out, o.format, o.recordFile, o.keepPartial}, &failures);
    for (const kestrune::FileFailure& f : failures) report(f.boxText, f.reason);
    if (o.printPanel) {
        std::cout << kestrune::formatParams(kestrune::paramEntries(figure.panel, o.spiralType, o.regionMask));
    }
    return status;
}

int sweep(const kestrune::Options& o) {
    return kestrune::runSweep({o.record(), o.sweep, o.shard.value_or(kestrune::Shard{}), o.outPattern,
                               o.recordPattern, o.manifest, o.format, o.keepPartial, o.resume});
}

}  // namespace

int main(int argc, char** argv) {
    kestrune::Options options;
    try {
        options = kestrune::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const kestrune::UsageError& e) {
        return kestrune::reportUsageError(e.what);
    }
    if (options.help) {
        std::cout << kestrune::usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "kestrune-render " KESTRUNE_VERSION "\n";
        return 0;
    }
    if (options.fields) {
        std::cout << kestrune::fieldsText();
        return 0;
    }
    return options.isSweep() ? sweep(options) : render(options);
}
