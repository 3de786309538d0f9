/*
 * Turns the command line into an Options, driven by one table, kOptions, whose rows pair an
 * option's name with its value form, its help and the function that applies it. For each argument,
 * parseOptions splits off any "=value", finds the row, fetches the value and calls the row's
 * function, in command-line order. Some functions write straight into the panel and selections,
 * while others only keep the typed text, which finishOptions resolves once every option has been
 * read. Refusals are thrown as UsageError. The same table feeds the --help text and
 * optionSummaries, so parser and help share one list.
 */
#include "cli/options.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "cli/option_checks.h"
#include "panel/field_table.h"
#include "record/keys.h"
#include "record/messages.h"
#include "record/params.h"
#include "record/sampling_options.h"
#include "record/verify.h"
#include "render/pass/draw_pool.h"

namespace kestrune {

namespace {

// One row of kOptions. Rows are filled by position, so a new member belongs at the end with a
// default, as choices is. apply is a plain function pointer, so a lambda in the table must capture
// nothing.
struct OptionSpec {
    std::string_view name;   // "--set"
    // valueOf also reads this to decide whether the option takes a value, so a row that sets
    // choices still needs some text here.
    std::string_view value;  // what it takes, as --help shows it; "" for none
    bool once;               // given twice it is a usage error
    std::string_view help;   // for --help, lines joined by "\n"
    void (*apply)(Options& options, const std::string& value);
    std::string (*choices)() = nullptr;  // when set, --help shows these in place of value
};

// last is the highest number the option offers: 1 for --type, 2 for --mask.
int selectionOf(std::string_view option, const std::string& value, int last) {
    try {
        return selection(option, value, last);
    } catch (const std::invalid_argument& e) {
        throw UsageError{e.what()};
    }
}

// "the record in f.png" or "the parameter file f.txt": where a value came from.
std::string fileOrigin(const std::string& file, const Params& params) {
    // Whether the file states its draws decides the wording; its name or extension plays no part.
    return params.draws ? "the record in " + file : "the parameter file " + file;
}

// Panel, type and mask are overwritten at once, so their place among --set, --type and --mask
// counts. Sampling, angle and dpi go to o.carried instead, where applyTypedSampling lets typed
// options win whatever the order.
void loadParams(Options& o, const std::string& file) {
    try {
        const Params params = readParamsFile(file);
        params.applyTo(o.panel, o.spiralType, o.regionMask);
        // A file that states no draws leaves those of an earlier --params in place. defaultDraws
        // uses them only when no --draw is typed.
        if (params.draws) o.recordDraws = params.draws;
        params.applyTo(o.carried);
        // Kept for checkDepth, so that a refusal of 16 bits can name the file that asked for them;
        // a typed --depth clears it again.
        if (params.depth) o.depthFrom = fileOrigin(file, params);
        // Only the last --params can be a replay: a second file without a checksum must not leave
        // the first one's behind.
        o.replay.reset();
        if (const auto sha = carriedSha256Of(file)) {
            o.replay = Replay{file, *sha, o.carried};
            // Panel, type and mask are copied as they stand right after this file, so a later
            // --set or --type changes o but not the replay's record.
            o.replay->record.panel = o.panel;
            o.replay->record.spiralType = o.spiralType;
            o.replay->record.regionMask = o.regionMask;
            // This file's own draws, not o.recordDraws, which may come from an earlier file. The
            // fallback to one k draw must match the one in defaultDraws.
            o.replay->record.draws = params.draws.value_or(std::vector<std::string>{"k"});
        }
    } catch (const ParamsError& e) {
        throw UsageError{e.what()};
    }
}

void setField(Options& o, const std::string& assignment) {
    // The first "=" ends the key, so the text may hold others: Edit3=a=b sets Edit3 to "a=b", and
    // Edit3= hands over an empty text.
    const auto eq = assignment.find('=');
    if (eq == std::string::npos) throw UsageError{"--set takes KEY=TEXT, not '" + assignment + "'"};
    const std::string name = assignment.substr(0, eq);
    // Caught ahead of parseKey, so that the message can point to the option that does set it.
    if (name == "type" || name == "mask")
        throw UsageError{"--set takes fields; the " + name + " is set with --" + name};
    try {
        const Key key = parseKey(std::string_view(assignment).substr(0, eq), KeySet::Fields);
        o.panel.setText(key.field, assignment.substr(eq + 1));
        // The name is kept as typed, alias or EditN, for aliasNotes. It comes after setText, so a
        // refused text leaves no entry.
        o.typedFields.emplace_back(name, key.field);
    } catch (const std::invalid_argument& e) {
        throw UsageError{std::string("--set: ") + e.what()};
    }
}

// Each --draw appends, so order and repeats are kept. A single one is enough to make defaultDraws
// ignore the draws of a loaded record.
void addDraw(Options& o, const std::string& name) {
    const DrawKind* draw = drawNamed(name);
    if (!draw) throw UsageError{"unknown draw '" + name + "' (draws are " + drawNamesText() + ")"};
    o.draws.push_back(draw);
}

// "k|phi|p"
std::string drawChoices() {
    std::string text;
    for (const DrawKind& kind : drawKinds()) text += (text.empty() ? "" : "|") + std::string(kind.name);
    return text;
}

// Only an empty name is refused here. Whether the name gives a form, or "-" is a terminal, waits
// for checkOut, since --format may still follow.
void setOut(Options& o, const std::string& file) {
    if (file.empty()) throw UsageError{"--out needs a file name, or - for standard output"};
    o.out = file;
}

void setRecord(Options& o, const std::string& file) {
    if (file.empty() || file == "-") throw UsageError{"--record needs a file name"};
    o.recordFile = file;
}

void addSweep(Options& o, const std::string& option) {
    try {
        o.sweepAxes.push_back(SweepAxis::parse(option, KeySet::SweepKeys));
        const Key key = o.sweepAxes.back().key();
        // Only field keys have an alias to note; type, mask, size and the sampling keys do not go
        // through typedFields.
        if (key.kind == KeyKind::Field) o.typedFields.emplace_back(o.sweepAxes.back().name(), key.field);
    } catch (const std::invalid_argument& e) {
        throw UsageError{std::string("--sweep: ") + e.what()};
    }
}

void setShard(Options& o, const std::string& text) {
    try {
        o.shard = Shard::parse(text);
    } catch (const std::invalid_argument& e) {
        throw UsageError{e.what()};
    }
}

void setManifest(Options& o, const std::string& file) {
    if (file.empty()) throw UsageError{"--manifest needs a file name, or - for standard output"};
    o.manifest = file;
}

void setFormat(Options& o, const std::string& name) {
    o.format = formatNamed(name);
    if (!o.format) throw UsageError{"--format takes " + formatNames(", ", " or ") + ", not '" + name + "'"};
}

void setDpi(Options& o, const std::string& text) {
    // Held apart from o.dpi, which applyTypedSampling fills with this value or else the loaded
    // file's.
    o.typedDpi = usage([&] { return dpiOf(kCommandLine, text); });
}

// --supersample, --average and --depth: read now, set once every option is.
void setSampling(Options& o, std::string_view key, const std::string& text) {
    // A scratch Sampling, parsed only so that a bad value is refused at once, and then dropped.
    // Writing to o.sampling here would be lost, because applyTypedSampling first overwrites it
    // with the loaded file's sampling and then sets the texts kept below.
    Sampling checked;
    usage([&] { setSamplingOption(kCommandLine, key, text, checked); });
    o.typedSampling.emplace_back(key, text);
}

// "bmp|png": the forms --format takes, as --help shows them.
std::string_view formatChoices() {
    // Static because the --format row keeps only a view of this text, which must outlive the call.
    static const std::string choices = formatNames("|", "|");
    return choices;
}

// clang-format off
const OptionSpec kOptions[] = {
    {"--params", "FILE", false,
     "load a parameter file (KEY=TEXT lines, what --panel\n"
     "prints), or the parameters a PNG written here carries",
     loadParams},
    {"--set", "KEY=TEXT", false,
     "the field KEY holds TEXT instead of its default; KEY\n"
     "is EditN (N from 1 to 37) or the field's alias (below)",
     setField},
    {"--type", "0|1", false, "spiral type: 0 Bernoulli's (default), 1 Archemedes's",
     [](Options& o, const std::string& v) { o.spiralType = selectionOf("--type", v, 1); }},
    {"--mask", "0|1|2", false, "region mask: 0 中抜き, 1 外抜き (default), 2 annulus",
     [](Options& o, const std::string& v) { o.regionMask = selectionOf("--mask", v, 2); }},
    {"--draw", "DRAW", false, "run a draw (repeatable; default: one k draw)", addDraw, drawChoices},
    {"--out", "FILE", true,
     "write the picture after the draws if they all completed;\n"
     "- is standard output (not a terminal). A link is followed,\n"
     "a device or FIFO written in place, a file replaced once\n"
     "complete",
     setOut},
    {"--format", formatChoices(), true,
     "the picture's form; without it a PNG when FILE ends\n"
     "in .png (any case), the window's 24-bit BMP when it\n"
     "ends in .bmp or is -; any other name needs it",
     setFormat},
    {"--dpi", "D", true,
     "record in the PNG its physical size for print: D\n"
     "pixels per inch (1 to 1000000; a pHYs chunk)",
     setDpi},
    {"--size", "N", true,
     "draw the figure N pixels a side (16 to 8192; default\n"
     "512, the window's figure)",
     [](Options& o, const std::string& v) { o.sizeText = v; }},
    {"--ppd", "P", true,
     "pixels per degree at the screen's centre; with --deg D\n"
     "the size is P × D, which must be a whole number. With\n"
     "--kit, MIN:MAX: the range its ladder spans (20:130)",
     [](Options& o, const std::string& v) { o.ppdText = v; }},
    {"--deg", "D", true, "the figure's width in degrees of visual angle (with --ppd)",
     [](Options& o, const std::string& v) { o.degText = v; }},
    {"--supersample", "S", true,
     "S × S samples a pixel (1 to 8), each pixel their mean",
     [](Options& o, const std::string& v) { setSampling(o, "supersample", v); }},
    {"--average", "linear|encoded", true,
     "average the samples in linear light (default) or the\n"
     "bytes themselves (a display linearised by a lookup table)",
     [](Options& o, const std::string& v) { setSampling(o, "average", v); }},
    {"--depth", "8|16", true, "bits a channel; 16 keeps the averages (PNG only)",
     [](Options& o, const std::string& v) { setSampling(o, "depth", v); }},
    {"--keep-partial", "", false,
     "write the picture also after a draw stopped with an\n"
     "error, as far as the draws had painted it",
     [](Options& o, const std::string&) { o.keepPartial = true; }},
    {"--panel", "", false, "print the panel after the draws as a parameter file",
     [](Options& o, const std::string&) { o.printPanel = true; }},
    {"--record", "FILE", true,
     "write the figure's record: the panel before the draws,\n"
     "the selections and the draws, which --params FILE\n"
     "replays (a PNG written by --out carries it too)",
     setRecord},
    {"--sweep", "NAME=VALUES", false,
     "render a figure for every combination of values:\n"
     "FROM:TO:STEP or V1,V2,... for a field, type, mask,\n"
     "size, supersample, average or depth (repeatable; the\n"
     "first varies slowest). --out and --record then take\n"
     "{NAME} and {index} ({index:04})",
     addSweep},
    {"--manifest", "FILE", true,
     "write a sweep's manifest: a CSV row per figure with\n"
     "its file, values, status, error and pixels' SHA-256",
     setManifest},
    {"--resume", "", false,
     "with --manifest: draw only the figures whose last row\n"
     "there is not a success whose files still hold this\n"
     "run's record and the row's pixels (as --verify checks);\n"
     "without it a row for a figure this run would draw is a\n"
     "usage error",
     [](Options& o, const std::string&) { o.resume = true; }},
    {"--shard", "K/N", true, "render only the sweep's figures whose index mod N is K", setShard},
    {"--kit", "DIR", true,
     "write a kit for online experiments into DIR: for each\n"
     "figure a ladder of sizes whose pixels per degree run\n"
     "over --ppd MIN:MAX in steps of at most --step percent,\n"
     "each a PNG in DIR/rungs named by its pixels' SHA-256,\n"
     "and DIR/kit.json; needs --deg. Anti-aliased (default\n"
     "--supersample 4), 8 bits; with --sweep, --out is the\n"
     "figures' id pattern ({index} by default)",
     [](Options& o, const std::string& v) {
         if (v.empty()) throw UsageError{"--kit needs a folder"};
         o.kit = v;
     }},
    {"--step", "PCT", true, "a kit's largest step between sizes, in percent (3)",
     [](Options& o, const std::string& v) { o.stepText = v; }},
    {"--threads", "N", true,
     "draw on N threads (1 to 1024); default: as many as the\n"
     "CPUs this process may use (its affinity and CPU quota)",
     [](Options& o, const std::string& v) {
         o.threads = usage([&] { return wholeOption(kCommandLine, "threads", v, 1, DrawPool::kMaxThreads); });
     }},
    {"--verify", "FILE...", false,
     "check each record or PNG against itself: the figure\n"
     "its record makes, the SHA-256 it carries and, for a\n"
     "PNG, its pixels; a line per file: ok, differs: (which\n"
     "disagree) or no checksum. Status 0 only if all are ok.\n"
     "Only files may follow it",
     [](Options&, const std::string&) {}},
    {"--fields", "", false, "print the fields: names, captions, meanings; and exit",
     [](Options& o, const std::string&) { o.fields = true; }},
    {"--version", "", false, "print the version and exit",
     [](Options& o, const std::string&) { o.version = true; }},
    {"--help", "", false, "print this help and exit (also -h)",
     [](Options& o, const std::string&) { o.help = true; }},
};
// clang-format on

const OptionSpec* optionNamed(std::string_view name) {
    if (name == "-h") name = "--help";
    // Names must match in full; an abbreviation finds nothing. The pointer returned is into
    // kOptions, so one option has one address, which newOption relies on to spot repeats.
    for (const OptionSpec& spec : kOptions) {
        if (spec.name == name) return &spec;
    }
    return nullptr;
}

// The table's options for --help: name and value, then the help lines.
std::string optionLines() {
    constexpr std::size_t kHelpColumn = 22;
    std::string text;
    for (const OptionSpec& spec : kOptions) {
        const std::string value = spec.choices ? spec.choices() : std::string(spec.value);
        std::string head = "  " + std::string(spec.name) + (value.empty() ? "" : " ") + value;
        // Pads to the help column, or by one space when the head is too long. "  --set KEY=TEXT"
        // is 16 characters and grows to 22; "  --average linear|encoded" is 26 and grows to 27, so
        // its first help line starts further right than the rest.
        head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
        std::string_view help = spec.help;
        // One output line for each help line. The option's name is printed with the first, so a
        // row with empty help would not appear at all.
        while (!help.empty()) {
            const auto end = std::min(help.find('\n'), help.size());
            text += head + std::string(help.substr(0, end)) + "\n";
            // Both min calls handle the last line, which has no "\n". With "ab\ncd", end is 2 and
            // 3 characters go; then end is 2 again, but only the 2 left are removed, as
            // remove_prefix must not pass the end.
            help.remove_prefix(std::min(end + 1, help.size()));
            head.assign(kHelpColumn, ' ');
        }
    }
    return text;
}

// "EditN alias" for every field, wrapped.
std::string aliasLines() {
    std::string text, line = " ";
    for (const FieldInfo& f : fieldTable()) {
        const std::string entry = " Edit" + std::to_string(f.number) + " " + std::string(f.alias);
        // The 1 is for the comma that may follow the entry, which keeps a wrapped line within 78
        // characters.
        if (line.size() + entry.size() + 1 > 78) {
            text += line + "\n";
            line = " ";
        }
        // The field numbered kFieldCount closes the list without a comma, so it has to come last
        // in the field table.
        line += entry + (f.number == kFieldCount ? "" : ",");
    }
    return text + line + "\n";
}

// An argument as its option's name and, for "--name=value", the value.
struct Argument {
    std::string name;
    // Absent and empty differ: "--out=" holds "", which setOut refuses, while a bare "--out" holds
    // nothing and takes the next argument.
    std::optional<std::string> value;
};

Argument splitArgument(const std::string& arg) {
    const auto eq = arg.find('=');
    // rfind from position 0 tests for a leading "--". Anything else stays whole, "=" included. The
    // first "=" splits, so --sweep=size=64,128 gives "--sweep" and "size=64,128".
    if (arg.rfind("--", 0) != 0 || eq == std::string::npos) return {arg, std::nullopt};
    return {arg.substr(0, eq), arg.substr(eq + 1)};
}

// The option an argument names, noted as given; an unknown one, or one of
// the options given at most once given again, is a usage error.
const OptionSpec& newOption(const Argument& argument, const std::string& arg,
                            std::vector<const OptionSpec*>& given) {
    const OptionSpec* spec = optionNamed(argument.name);
    if (!spec) throw UsageError{"unknown argument '" + arg + "'"};
    // Compares rows, not spellings, so "--out a.png" and "--out=b.png" count as the same option.
    if (spec->once && std::find(given.begin(), given.end(), spec) != given.end()) {
        throw UsageError{argument.name + " given twice"};
    }
    given.push_back(spec);
    return *spec;
}

// The option's value: after its "=", or the next argument (i then moves on
// to it); "" for an option that takes none.
std::string valueOf(const OptionSpec& spec, const Argument& argument, const std::vector<std::string>& args,
                    std::size_t& i) {
    if (spec.value.empty()) {
        // Tests for presence, so even "--panel=" with nothing after the "=" is refused.
        if (argument.value) throw UsageError{argument.name + " takes no value"};
        return "";
    }
    if (argument.value) return *argument.value;
    if (i + 1 >= args.size()) throw UsageError{argument.name + " needs a value"};
    // The next argument is taken whatever it looks like, which is what lets "--out -" work; in
    // "--out --dpi" the file name is "--dpi". Advancing i keeps the loop in parseOptions from
    // reading it again as an option.
    return args[++i];
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    // Handled ahead of the table: everything after --verify is a file name, even "--help", and
    // finishOptions is not run. The row in kOptions has an apply that does nothing and is there
    // for the help and the summaries.
    if (!args.empty() && args[0] == "--verify") {
        if (args.size() == 1) throw UsageError{"--verify needs one file at least"};
        options.verifyFiles.assign(args.begin() + 1, args.end());
        return options;
    }
    std::vector<const OptionSpec*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--verify") throw UsageError{"--verify comes first, followed only by files"};
        const Argument argument = splitArgument(args[i]);
        const OptionSpec& spec = newOption(argument, args[i], given);
        // valueOf moves i before apply runs. The first refusal ends the parse, so of two bad
        // options the earlier one is reported.
        spec.apply(options, valueOf(spec, argument, args, i));
    }
    // The joint checks are skipped when only information is asked for, so "--help --shard 0/2" is
    // not refused for lacking --sweep. An unknown option or a bad value has already been refused
    // above, even beside --help.
    if (!options.help && !options.version && !options.fields) finishOptions(options);
    return options;
}

// Copies the options as they stand, so it needs finishOptions to have run: before that, sampling,
// angle and dpi lack what a loaded file carries, and draws may still be empty.
Record Options::record() const {
    Record r;
    r.panel = panel;
    r.spiralType = spiralType;
    r.regionMask = regionMask;
    r.sampling = sampling;
    r.angle = angle;
    r.dpi = dpi;
    for (const DrawKind* d : draws) r.draws.emplace_back(d->name);
    return r;
}

// Notes come in the order the fields were typed. The wording depends on draws, so the default draw
// must already be filled in by finishOptions.
std::vector<std::string> Options::aliasNotes() const {
    std::vector<std::string> notes;
    for (const auto& [name, n] : typedFields) {
        std::string note = aliasNote(name, n, draws);
        // An empty note means nothing to say. Equal texts are kept once, so setting one field
        // twice under the same name does not repeat its note.
        if (!note.empty() && std::ranges::count(notes, note) == 0) notes.push_back(std::move(note));
    }
    return notes;
}

// Writes to stderr, leaving standard output to a picture, panel or manifest. The 2 is returned for
// the caller to exit with and must agree with the exit status listed in usageText.
int reportUsageError(const std::string& what) {
    std::cerr << "kestrune-render: " << what << "\nusage: kestrune-render [OPTION]... (--help lists them)\n";
    return 2;
}

std::vector<OptionSummary> optionSummaries() {
    std::vector<OptionSummary> summaries;
    // Passes the plain value, not choices(), so --draw is summarised as "DRAW" although --help
    // lists the draws' names.
    for (const OptionSpec& spec : kOptions) summaries.push_back({spec.name, spec.value, spec.once});
    return summaries;
}

// The option and alias lists are built on each call, so a new row in kOptions or a new field
// appears by itself. The paragraphs around them, exit statuses included, are fixed text to be kept
// in step by hand.
std::string usageText() {
    return "usage: kestrune-render [OPTION]...\n"
           "Runs the draws on one panel and one picture, as clicks in the window would,\n"
           "then writes the picture and prints the panel. The options that set the\n"
           "panel (--params, --set, --type, --mask) apply in command-line order, so a\n"
           "later one overrides an earlier one.\n\n" +
           optionLines() + "\nField aliases:\n" + aliasLines() +
           "\nExit status: 0 every draw completed and every file was written; 1 a draw\n"
           "stopped with an error; 2 usage error; 3 a file could not be written (the\n"
           "draws completed); 4 the memory a figure needed was not there. On an error,\n"
           "stderr has the window's error box text, then a line \"kestrune-render: \"\n"
           "saying in English which draw stopped and why, or which file could not be\n"
           "written and why.\n";
}

}  // namespace kestrune
