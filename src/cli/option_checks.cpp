#include "cli/option_checks.h"

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kit/kit_writer.h"
#include "record/carriable.h"
#include "record/keys.h"
#include "record/messages.h"
#include "record/sampling_options.h"

namespace kestrune {

namespace {

// What a sweep writes: many figures, so files or a manifest, and never one
// panel or one picture on standard output.
void checkSweepOutputs(const Options& o) {
    if (o.printPanel) throw UsageError{"--panel prints one panel; a sweep has many (use --record)"};
    if (o.out == "-") throw UsageError{"--out - takes one picture; a sweep has many"};
    if (!o.out && !o.recordFile && !o.manifest)
        throw UsageError{"a sweep needs --out, --record or --manifest"};
}

// The sweep and its name patterns, which give no two figures one name.
void makeSweep(Options& o) {
    try {
        o.sweep = Sweep(o.sweepAxes);
        if (o.out) o.outPattern.emplace(*o.out, o.sweep, "--out");
        if (o.recordFile) o.recordPattern.emplace(*o.recordFile, o.sweep, "--record");
        std::vector<const OutPattern*> patterns;
        for (const auto* p : {&o.outPattern, &o.recordPattern}) {
            if (*p) patterns.push_back(&**p);
        }
        checkNames(patterns, o.sweep, o.manifest);
    } catch (const std::invalid_argument& e) {
        throw UsageError{e.what()};
    }
}

void finishSweep(Options& o) {
    if (o.isSweep()) {
        checkSweepOutputs(o);
        makeSweep(o);
    } else if (o.shard || o.manifest) {
        throw UsageError{std::string(o.shard ? "--shard" : "--manifest") + " needs --sweep"};
    }
    if (o.resume && !o.manifest) throw UsageError{"--resume needs --manifest, which tells what is done"};
}

// What a file must carry: the panel's texts, and every swept value, refused
// like a panel's text.
void checkCarried(const Options& o, Carrier carrier, const std::string& consequence) {
    if (const auto why = uncarriableField(o.panel, carrier)) throw UsageError{*why + ": " + consequence};
    for (const SweepAxis& axis : o.sweepAxes) {
        if (axis.key().kind != KeyKind::Field) continue;
        for (std::uint64_t i = 0; i < axis.size(); ++i) {
            if (const auto why = uncarriable(axis.value(i), carrier)) {
                throw UsageError{"a value of --sweep " + axis.name() + " " + *why + ": " + consequence};
            }
        }
    }
}

// Where the picture goes must say its form: a name ending in .bmp or .png,
// or --format; --format and --dpi need a picture to go; and a picture is no
// text for a terminal.
void checkOut(const Options& o) {
    if (o.format && !o.out) throw UsageError{"--format needs --out"};
    // Only a PNG records a physical size; the BMP stays the window's form.
    if (o.typedDpi && (!o.out || formatFor(*o.out, o.format) != PictureFormat::Png)) {
        throw UsageError{"--dpi needs a PNG: --out FILE.png, or --format png"};
    }
    if (!o.out) return;
    if (*o.out == "-" && ::isatty(STDOUT_FILENO) == 1) {
        throw UsageError{"--out -: standard output is a terminal; redirect it to a file or a pipe"};
    }
    if (!o.format && *o.out != "-" && !formatOfFileName(*o.out)) {
        throw UsageError{"--out " + *o.out +
                         ": the name gives the form only when it ends in .bmp or .png; for another name add "
                         "--format bmp or --format png"};
    }
}

// The sweep's axis for a key, if it has one.
const SweepAxis* sweptAxis(const Options& o, KeyKind kind) {
    for (const SweepAxis& axis : o.sweepAxes) {
        if (axis.key().kind == kind) return &axis;
    }
    return nullptr;
}

// A swept size replaces the base's, as any swept value does; but --ppd and
// --deg say how large the figure is on the screen, which a figure of
// another size would belie.
void checkSweptSampling(const Options& o) {
    if (const SweepAxis* size = sweptAxis(o, KeyKind::Size); size && (o.ppdText || o.degText)) {
        throw UsageError{"--sweep " + size->name() + " gives each figure its size, which --ppd and --deg " +
                         "would fix; sweep the size alone, or give --ppd and --deg without it"};
    }
    const SweepAxis* depth = sweptAxis(o, KeyKind::Depth);
    if (!depth || !o.out || formatFor(*o.out, o.format) == PictureFormat::Png) return;
    for (std::uint64_t i = 0; i < depth->size(); ++i) {
        if (depth->value(i) == "16") {
            throw UsageError{"--sweep " + depth->name() +
                             " holds 16, which needs a PNG; a BMP holds 8 bits a channel"};
        }
    }
}

// The sampling, visual angle and dpi: the files', each part the command
// line types in its place, whatever the order.
void applyTypedSampling(Options& o) {
    o.sampling = o.carried.sampling;
    o.angle = o.carried.angle;
    o.dpi = o.typedDpi.value_or(o.carried.dpi);
    for (const auto& [key, text] : o.typedSampling) {
        setSamplingOption(kCommandLine, key, text, o.sampling);
        if (key == "depth") o.depthFrom.reset();
    }
}

// --size, --ppd and --deg go together: any two give the third, ppd and deg
// alone the size, every one given is checked, and they replace all three of
// a file's.
void finishSize(Options& o) {
    checkSweptSampling(o);
    if (const auto size = usage([&] { return sizeOf(kCommandLine, {o.sizeText, o.ppdText, o.degText}); })) {
        o.sampling.size = *size;
        o.angle = {o.ppdText, o.degText};
    }
}

// A 16-bit figure needs a PNG; said of the option or the file that asks for it.
void checkDepth(const Options& o) {
    if (o.sampling.depth != 16 || sweptAxis(o, KeyKind::Depth) || !o.out ||
        formatFor(*o.out, o.format) == PictureFormat::Png)
        return;
    if (o.depthFrom) {
        throw UsageError{*o.depthFrom +
                         " asks for 16-bit depth (depth=16), which needs a PNG; a BMP holds 8 " +
                         "bits a channel: write a PNG, or add --depth 8"};
    }
    throw UsageError{depthNeedsPng(kCommandLine)};
}

// What a kit cannot take: each rung is a PNG in the kit's folder with its
// record, at a size of the ladder, 8 bits a channel; its figures' ids come
// from --out.
void refuseForKit(const Options& o) {
    const auto refuse = [](bool given, const std::string& why) {
        if (given) throw UsageError{why};
    };
    refuse(o.sizeText.has_value(), kitSizeRefused(kCommandLine, "--kit"));
    refuse(o.typed("depth") && o.sampling.depth == 16, kitDepthRefused(kCommandLine, "--kit"));
    refuse(o.format.has_value(), "--kit writes PNG rungs; --format has nothing to choose");
    refuse(o.typedDpi.has_value(),
           "--dpi with --kit: a kit's rungs are for screens, at the sizes of its ladder");
    refuse(o.recordFile.has_value(),
           "--kit puts each rung's record into its PNG and kit.json; --record is not taken");
    refuse(o.manifest.has_value() || o.shard.has_value() || o.resume,
           "--kit takes no --manifest, --shard or --resume: it resumes by itself, keeping the rungs it finds "
           "done");
    refuse(o.printPanel, "--panel prints one panel; --kit writes kit.json");
    refuse(o.keepPartial, "--keep-partial with --kit: a kit holds only whole figures");
    refuse(o.out == "-", "--out with --kit is the figures' id pattern, not a file");
    if (sweptAxis(o, KeyKind::Size))
        throw UsageError{"--kit gives each rung its size; --sweep size would fix it"};
    if (sweptAxis(o, KeyKind::Depth))
        throw UsageError{
            "--kit draws 8 bits a channel, which is what a browser shows; --sweep depth is not taken"};
}

// A kit: its ladder, its sampling (anti-aliased unless --supersample says
// otherwise, whatever a loaded record's), and its figures' ids.
void finishKit(Options& o) {
    if (o.stepText && !o.isKit()) throw UsageError{"--step needs --kit"};
    if (!o.isKit()) return;
    refuseForKit(o);
    if (!o.degText) throw UsageError{"--kit needs --deg D, the figure's width in degrees"};
    o.ladder = usage([&] { return ladderOf(kCommandLine, {*o.degText, o.ppdText, o.stepText, true}); });
    Sampling sampling;
    sampling.supersample = o.typed("supersample") ? o.sampling.supersample : 4;
    sampling.averaging = o.typed("average") ? o.sampling.averaging : Averaging::Linear;
    o.sampling = sampling;
    // Each rung's record says the kit's degrees; a loaded record's angle and dpi are another figure's.
    o.angle = {};
    o.dpi = 0;
    try {
        o.sweep = Sweep(o.sweepAxes);
        o.outPattern.emplace(o.out.value_or("{index}"), o.sweep, "--out");
        checkNames({&*o.outPattern}, o.sweep);
    } catch (const std::invalid_argument& e) {
        throw UsageError{e.what()};
    }
    checkCarried(o, Carrier::Png, "a kit's rungs cannot carry it");
}

void defaultDraws(Options& o) {
    if (!o.draws.empty()) return;
    for (const std::string& name : o.recordDraws.value_or(std::vector<std::string>{"k"})) {
        o.draws.push_back(drawNamed(name));
    }
}

}  // namespace

// What holds only for the options together.
void finishOptions(Options& o) {
    defaultDraws(o);
    applyTypedSampling(o);
    finishKit(o);
    if (o.isKit()) return;
    finishSize(o);
    checkDepth(o);
    finishSweep(o);
    checkOut(o);
    if (o.printPanel && o.out == "-") {
        throw UsageError{"--panel and --out - would both write to standard output"};
    }
    // Refused before any draw runs, so no figure is written without its
    // parameters. The draws themselves write only decimal texts.
    // (--panel and a sweep never go together, so --panel checks the panel alone.)
    if (o.printPanel) checkCarried(o, Carrier::Text, "--panel cannot print it");
    if (o.recordFile) checkCarried(o, Carrier::Text, "the record cannot carry it");
    // A sweep's names may differ in form; any PNG among them must carry the record.
    if (o.out && (formatInfo(formatFor(*o.out, o.format)).carriesTexts || o.isSweep())) {
        checkCarried(o, Carrier::Png, (*o.out == "-" ? "a PNG" : *o.out) + " cannot carry it");
    }
}

}  // namespace kestrune
