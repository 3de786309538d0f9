// kestrune-render: the engine without a window.
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/draw_progress.h"
#include "cli/figure_files.h"
#include "cli/kit_run.h"
#include "cli/options.h"
#include "cli/sweep_run.h"
#include "kit/kit_verify.h"
#include "record/fields_doc.h"
#include "record/figure.h"
#include "record/figure_memory.h"
#include "record/params.h"
#include "record/pixel_hash.h"
#include "record/verify.h"
#include "render/pass/draw_pool.h"
#include "version/version.h"

namespace {

// The two error lines: the error box's text, then what and where in English.
void report(const std::string& boxText, const std::string& reason) {
    std::cerr << boxText << "\nkestrune-render: " << reason << "\n";
}

// A replayed file whose figure is not the one it names is still drawn, and
// the user told.
void checkReplay(const kestrune::Options& o, const kestrune::Record& record, const kestrune::Figure& figure) {
    if (!o.replay || !kestrune::sameRecord(record, o.replay->record)) return;
    const std::string made = kestrune::pixelSha256(figure.picture);
    if (made == o.replay->sha256) return;
    std::cerr << "kestrune-render: " << o.replay->file << " carries the pixels' SHA-256 " << o.replay->sha256
              << ", but its record makes " << (made.empty() ? "no pixels" : made)
              << ": the file was changed after it was written (--verify checks files)\n";
}

int draw(const kestrune::Options& o, const kestrune::Record& record, kestrune::DrawProgress& progress) {
    const kestrune::Figure figure = kestrune::renderFigure(record, progress.sink());
    if (figure.stop) {
        progress.clear();
        report(figure.stop->boxText, kestrune::describe(*figure.stop));
    } else {
        progress.finish();
    }
    checkReplay(o, record, figure);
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

// A figure the memory is not there for is an error like any other: said,
// with what it needs, and its own status.
int render(const kestrune::Options& o) {
    const kestrune::Record record = o.record();
    kestrune::DrawProgress progress(record);
    try {
        return draw(o, record, progress);
    } catch (const std::bad_alloc&) {
        progress.clear();
        std::cerr << "kestrune-render: " << kestrune::notEnoughMemory(record.sampling) << "\n";
        return kestrune::kNoMemory;
    }
}

int sweep(const kestrune::Options& o) {
    return kestrune::runSweep({o.record(), o.sweep, o.shard.value_or(kestrune::Shard{}), o.outPattern,
                               o.recordPattern, o.manifest, o.format, o.keepPartial, o.resume});
}

int verify(const std::vector<std::string>& files) {
    bool allOk = true;
    for (const std::string& file : files) {
        if (kestrune::isKitFile(file)) {
            const kestrune::KitVerdict kit = kestrune::verifyKit(file);
            for (const kestrune::RungVerdict& rung : kit.rungs)
                std::cout << rung.file << ": " << rung.text << "\n";
            std::cout << file << ": " << kit.text << "\n";
            allOk = allOk && kit.ok();
            continue;
        }
        const kestrune::Verdict verdict = kestrune::verifyFigureFile(file);
        std::cout << file << ": " << verdict.text << "\n";
        allOk = allOk && verdict.kind == kestrune::Verdict::Kind::Ok;
    }
    return allOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    kestrune::Options options;
    try {
        options = kestrune::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const kestrune::UsageError& e) {
        return kestrune::reportUsageError(e.what);
    }
    if (options.isVerify()) return verify(options.verifyFiles);
    if (options.help) {
        std::cout << kestrune::usageText();
        return 0;
    }
    if (options.version) {
        std::cout << "kestrune-render " << kestrune::kVersion << "\n";
        return 0;
    }
    if (options.fields) {
        std::cout << kestrune::fieldsText();
        return 0;
    }
    if (options.threads > 0) kestrune::DrawPool::setProcessThreads(options.threads);
    for (const std::string& note : options.aliasNotes())
        std::cerr << "kestrune-render: note: " << note << "\n";
    if (options.isKit()) return kestrune::runKit(options);
    return options.isSweep() ? sweep(options) : render(options);
}
