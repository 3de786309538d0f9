// kestrune._kestrune: the engine as Python sees it. Only what needs C++ is
// here: running a record's draws without the GIL, the picture's bytes, the
// record's files through the safe writer, the field table, the readers and
// the sweep's order. Names, defaults, errors and figures are the Python
// layer's, in kestrune/.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "panel/errors.h"
#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "record/carriable.h"
#include "record/fields_doc.h"
#include "record/figure.h"
#include "record/keys.h"
#include "record/messages.h"
#include "record/params.h"
#include "record/pixel_hash.h"
#include "record/record_file.h"
#include "record/sampling_options.h"
#include "record/verify.h"
#include "render/draws/draws.h"
#include "render/numeric/faults.h"
#include "sweep/sweep.h"
#include "version/version.h"

namespace py = pybind11;

namespace {

using Texts = std::vector<std::string>;

// The writer records name: the renderer's very bytes.
const std::string& software() {
    static const std::string name = "kestrune-render " + std::string(kestrune::kVersion);
    return name;
}

// A record as the Python layer hands it over: the 37 texts before the
// draws, the two selections, the draw names and the sampling.
struct RecordState {
    Texts texts;
    int spiralType = 0;
    int regionMask = 1;
    std::vector<std::string> draws;
    kestrune::Sampling sampling;
};

// The sampling of these parts ("size", "supersample", "average", "depth"),
// each checked as the renderer checks its option.
kestrune::Sampling samplingOf(int size, int supersample, const std::string& average, int depth) {
    kestrune::Sampling sampling;
    for (const auto& [key, text] : {std::pair<const char*, std::string>{"size", std::to_string(size)},
                                    {"supersample", std::to_string(supersample)},
                                    {"average", average},
                                    {"depth", std::to_string(depth)}}) {
        kestrune::setSamplingOption(kestrune::kKeywords, key, text, sampling);
    }
    return sampling;
}

using SamplingTuple = std::tuple<int, int, std::string, int>;  // size, supersample, average, depth

SamplingTuple samplingTuple(const kestrune::Sampling& sampling) {
    return {sampling.size, sampling.supersample, std::string(kestrune::averagingName(sampling.averaging)),
            sampling.depth};
}

// The sampling a render asks for: base changed by the parts given as texts
// (keys "size", "ppd", "deg", "supersample", "average", "depth"), with the
// renderer's checks and messages spelt as keywords (ValueError).
SamplingTuple resolveSampling(const SamplingTuple& base, const std::map<std::string, std::string>& given) {
    kestrune::Sampling sampling = std::apply(samplingOf, base);
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = given.find(key);
        return found == given.end() ? std::nullopt : std::optional(found->second);
    };
    if (const auto size = kestrune::sizeOf(kestrune::kKeywords, {text("size"), text("ppd"), text("deg")}))
        sampling.size = *size;
    for (const char* key : {"supersample", "average", "depth"}) {
        if (const auto value = text(key))
            kestrune::setSamplingOption(kestrune::kKeywords, key, *value, sampling);
    }
    return samplingTuple(sampling);
}

kestrune::Record recordOf(const RecordState& state) {
    if (state.texts.size() != static_cast<std::size_t>(kestrune::kFieldCount)) {
        throw py::value_error("37 texts");
    }
    kestrune::Record record;
    for (int n = 1; n <= kestrune::kFieldCount; ++n)
        record.panel.setText(n, state.texts[static_cast<std::size_t>(n - 1)]);
    record.spiralType = state.spiralType;
    record.regionMask = state.regionMask;
    record.draws = state.draws;
    record.sampling = state.sampling;
    return record;
}

// The engine's name of an error's kind, as the Python layer maps it.
std::string kindOf(const kestrune::Exception& e) {
    if (dynamic_cast<const kestrune::EConvertError*>(&e)) return "EConvertError";
    if (const kestrune::FaultKind* kind = kestrune::faultKindOf(e)) return std::string(kind->className);
    return "Exception";
}

// Where and why a draw stopped. Texts the engine made stay bytes: they may
// quote any bytes of a field.
struct DrawStop {
    std::size_t drawIndex = 0;  // from 0
    std::string kind;           // "EConvertError" ...
    py::bytes message;
    py::bytes boxText;
    std::optional<int> field;                  // the rejected field's number
    std::optional<std::pair<int, int>> point;  // the grid point (x, y) of a fault
    py::bytes reason;                          // in English
};

DrawStop stopOf(const kestrune::DrawStop& stop) {
    try {
        std::rethrow_exception(stop.error);
    } catch (const kestrune::Exception& e) {
        DrawStop out{stop.position - 1, kindOf(e),    py::bytes(e.message()), py::bytes(stop.boxText),
                     e.field(),         std::nullopt, py::bytes(stop.reason)};
        if (const auto p = e.point()) out.point.emplace(p->x, p->y);
        return out;
    }
}

// What a render leaves: the picture (None when no draw touched it), the
// texts afterwards, and the stop or None.
struct RenderResult {
    py::object image;
    std::vector<py::bytes> texts;
    std::optional<DrawStop> stop;
    std::optional<std::string> sha256;  // the pixels' SHA-256, None with no picture
};

// The array a figure of this sampling fills: (N, N, 3), uint8, or uint16
// for a 16-bit figure.
py::array imageFor(const kestrune::Sampling& sampling) {
    const std::vector<py::ssize_t> shape{sampling.size, sampling.size, 3};
    if (sampling.depth == 16) return py::array_t<std::uint16_t>(shape);
    return py::array_t<std::uint8_t>(shape);
}

// The surface's rows into the array imageFor made (row 0 at the top, red,
// green, blue), and the pixels' SHA-256, taken over the rows as the PNG
// stores them (16-bit samples big-endian): the rows just made, rather than
// the surface's converted once more. No Python object is touched.
std::string copyRows(const kestrune::Surface& surface, std::uint8_t* out, std::size_t bytes) {
    const std::size_t rowBytes = surface.rgbRowBytes() * (surface.deep() ? 2 : 1);
    for (int y = 0; y < surface.side(); ++y) {
        std::uint8_t* row = out + static_cast<std::size_t>(y) * rowBytes;
        if (surface.deep()) {
            surface.rgb16Row(y, row);
        } else {
            surface.rgbRow(y, row);
        }
    }
    std::string sha256 = kestrune::rgbSha256({out, bytes});
    if (surface.deep() && std::endian::native == std::endian::little) {
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            std::swap(out[i], out[i + 1]);  // to the array's uint16
    }
    return sha256;
}

// A Python callable told each progress position a draw sets, on the thread
// that renders (the GIL taken for it). An exception it raises is kept, the
// callable is not called again, and the exception is raised once the
// figure is done.
class ProgressRelay {
public:
    explicit ProgressRelay(py::object callback) : callback_(std::move(callback)) {}

    // The sink to give the picture, or none without a callable.
    kestrune::Picture::ProgressSink sink() {
        if (callback_.is_none()) return {};
        return [this](int position) {
            const py::gil_scoped_acquire acquired;
            if (error_) return;
            try {
                callback_(position);
            } catch (py::error_already_set& e) {
                error_.emplace(std::move(e));
            }
        };
    }
    void raiseKept() {
        if (error_) {
            py::error_already_set e = std::move(*error_);
            error_.reset();
            throw e;
        }
    }

private:
    py::object callback_;
    std::optional<py::error_already_set> error_;
};

// The figure renderIt(sink) makes, rendered without the GIL, as Python
// takes it; progress, when not None, is told the progress positions.
template <class Render>
RenderResult rendered(const kestrune::Sampling& sampling, const py::object& progress, Render&& renderIt) {
    py::array image = imageFor(sampling);
    auto* rgb = static_cast<std::uint8_t*>(image.mutable_data());
    const auto bytes = static_cast<std::size_t>(image.nbytes());
    ProgressRelay relay(progress);
    kestrune::Figure figure;
    std::string sha256;
    {
        const py::gil_scoped_release released;
        figure = renderIt(relay.sink());
        if (const kestrune::Surface* surface = figure.picture.surface())
            sha256 = copyRows(*surface, rgb, bytes);
    }
    relay.raiseKept();
    RenderResult result{
        figure.picture.empty() ? py::object(py::none()) : py::object(image), {}, std::nullopt, std::nullopt};
    if (!sha256.empty()) result.sha256 = sha256;
    for (int n = 1; n <= kestrune::kFieldCount; ++n) result.texts.emplace_back(figure.panel.text(n));
    if (figure.stop) result.stop = stopOf(*figure.stop);
    return result;
}

RenderResult render(const RecordState& state, const py::object& progress) {
    const kestrune::Record record = recordOf(state);
    return rendered(record.sampling, progress, [&](const kestrune::Picture::ProgressSink& sink) {
        return kestrune::renderFigure(record, sink);
    });
}

// One figure of a sweep: the record its combination made of the base (its
// texts and selections; the draws are the base's) and what it left.
struct SweepFigure {
    std::vector<py::bytes> texts;
    int spiralType = 0;
    int regionMask = 1;
    SamplingTuple sampling;  // the base's, or the combination's where it sweeps one
    RenderResult result;
};

// A figure as the Python layer holds it: the texts after the draws, the
// picture (None when empty), and where a draw stopped: its index and the
// error box's text. The draw's name and the count come from the record.
struct FigureState {
    Texts texts;
    std::optional<py::array> image;
    std::optional<std::size_t> stoppedAt;
    std::string boxText;
};

// The side and depth of an image as Python holds it: (N, N, 3) of uint8, or
// of uint16 for a 16-bit figure, N a figure's size.
kestrune::Sampling imageSampling(const py::array& image) {
    const bool deep = image.dtype().is(py::dtype::of<std::uint16_t>());
    if ((!deep && !image.dtype().is(py::dtype::of<std::uint8_t>())) || image.ndim() != 3 ||
        image.shape(0) != image.shape(1) || image.shape(2) != 3 ||
        image.shape(0) < kestrune::Sampling::kMinSize || image.shape(0) > kestrune::Sampling::kMaxSize) {
        throw py::value_error("the image must be N x N x 3 of uint8 or uint16, N from 16 to 8192");
    }
    kestrune::Sampling sampling;
    sampling.size = static_cast<int>(image.shape(0));
    sampling.depth = deep ? 16 : 8;
    return sampling;
}

// The surface showing the image: its bytes, and on a deep surface the
// 16-bit samples (the bytes shown are then those samples rounded, which
// only a BMP would show and a 16-bit figure never goes into one).
void fillFrom(kestrune::Surface& surface, const py::array& image) {
    const auto count = static_cast<std::size_t>(surface.side()) * static_cast<std::size_t>(surface.side());
    if (!surface.deep()) {
        const auto rgbImage = py::array_t<std::uint8_t, py::array::c_style>::ensure(image);
        const std::uint8_t* rgb = rgbImage.data();
        std::uint32_t* pixel = surface.bits();
        for (std::size_t i = 0; i < count; ++i, ++pixel, rgb += 3) {
            *pixel = 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
        }
        return;
    }
    const auto deepImage = py::array_t<std::uint16_t, py::array::c_style>::ensure(image);
    const std::uint16_t* rgb = deepImage.data();
    const auto byteOf = [](std::uint16_t v) { return (std::uint32_t{v} + 128u) / 257u; };
    for (int y = 0; y < surface.side(); ++y) {
        for (int x = 0; x < surface.side(); ++x, rgb += 3) {
            const std::uint32_t shown =
                0xFF000000u | (byteOf(rgb[0]) << 16) | (byteOf(rgb[1]) << 8) | byteOf(rgb[2]);
            surface.writeAveraged(x, y, shown, {rgb[0], rgb[1], rgb[2]});
        }
    }
}

kestrune::Figure figureOf(const FigureState& state, const kestrune::Record& record) {
    kestrune::Figure figure;
    for (int n = 1; n <= kestrune::kFieldCount; ++n)
        figure.panel.setText(n, state.texts.at(static_cast<std::size_t>(n - 1)));
    figure.picture = kestrune::Picture(record.sampling);
    if (state.image) {
        const kestrune::Sampling drawn = imageSampling(*state.image);
        if (drawn.size != record.sampling.size || drawn.depth != record.sampling.depth) {
            throw py::value_error("the image is not of the record's size and depth");
        }
        fillFrom(figure.picture.access(), *state.image);
    }
    if (state.stoppedAt) {
        const std::size_t index = *state.stoppedAt;
        figure.stop = kestrune::DrawStop{
            nullptr, index + 1, record.draws.size(), record.draws.at(index), state.boxText, ""};
    }
    return figure;
}

// The record's parameter-file form, as `--record` writes it.
py::bytes recordText(const RecordState& state, const FigureState& figure) {
    const kestrune::Record record = recordOf(state);
    return py::bytes(kestrune::recordText(record, figureOf(figure, record), software()));
}

using Chunks = std::vector<std::pair<std::string, std::string>>;

// The text chunks a PNG of the figure carries.
std::vector<std::pair<std::string, py::bytes>> recordChunks(const RecordState& state,
                                                            const FigureState& figure) {
    const kestrune::Record record = recordOf(state);
    std::vector<std::pair<std::string, py::bytes>> chunks;
    for (const auto& [keyword, text] : kestrune::recordChunks(record, figureOf(figure, record), software())) {
        chunks.emplace_back(keyword, py::bytes(text));
    }
    return chunks;
}

// Why a panel of these texts cannot be written into a parameter file (png
// false) or a PNG: "Edit3's text holds a line break"; None when it can.
std::optional<std::string> uncarriableField(const Texts& texts, bool png) {
    kestrune::MemoryPanel panel;
    for (int n = 1; n <= kestrune::kFieldCount; ++n)
        panel.setText(n, texts.at(static_cast<std::size_t>(n - 1)));
    return kestrune::uncarriableField(panel, png ? kestrune::Carrier::Png : kestrune::Carrier::Text);
}

// A file the safe writer could not write: the error's kind, the error box's
// text, the system's errno (0 when it gave none) and the renderer's English
// line ("cannot create PATH: No such file or directory").
struct WriteFailure {
    std::string kind;
    py::bytes boxText;
    int errorNumber = 0;
    py::bytes reason;
};

// Runs a write through the safe writer without the GIL; None, or the failure.
template <class Write>
std::optional<WriteFailure> safely(Write&& write) {
    struct Failure {
        std::string kind, boxText, reason;
        int errorNumber;
    };
    std::optional<Failure> failure;
    const auto failed = [&](const char* kind, const kestrune::FileError& e) {
        failure =
            Failure{kind, kestrune::errorBoxText(e.message()), kestrune::whyFileFailed(e), e.errorNumber()};
    };
    {
        py::gil_scoped_release released;
        try {
            write();
        } catch (const kestrune::EFCreateError& e) {
            failed("EFCreateError", e);
        } catch (const kestrune::EWriteError& e) {
            failed("EWriteError", e);
        }
    }
    if (!failure) return std::nullopt;
    return WriteFailure{failure->kind, py::bytes(failure->boxText), failure->errorNumber,
                        py::bytes(failure->reason)};
}

// The picture formats of the one table (picture_format.h): name, the
// extension that chooses it, and whether it carries the record's texts.
std::vector<std::tuple<std::string, std::string, bool>> pictureFormats() {
    std::vector<std::tuple<std::string, std::string, bool>> formats;
    for (const kestrune::PictureFormatInfo& f : kestrune::pictureFormats())
        formats.emplace_back(f.name, f.extension, f.carriesTexts);
    return formats;
}

// The picture's file bytes in the format of that name, with these texts
// where the format carries them.
class Encoded {
public:
    Encoded(const py::array& image, const std::string& format, const std::optional<Chunks>& chunks,
            std::uint32_t dpi)
        : surface_(imageSampling(image).size, imageSampling(image).depth == 16) {
        const auto named = kestrune::formatNamed(format);
        if (!named) throw py::value_error("no picture format named " + format);
        if (*named != kestrune::PictureFormat::Png) {
            // What the renderer refuses as usage errors.
            if (surface_.deep()) throw py::value_error(kestrune::depthNeedsPng(kestrune::kKeywords));
            if (dpi != 0) throw py::value_error("dpi needs a PNG: a name ending in .png, or format='png'");
        }
        fillFrom(surface_, image);
        std::vector<kestrune::TextChunk> texts;
        for (const auto& [keyword, text] : chunks.value_or(Chunks{})) texts.push_back({keyword, text});
        const py::gil_scoped_release released;
        encoded_.emplace(surface_, *named, texts, kestrune::PictureOptions{dpi});
    }
    std::span<const std::uint8_t> bytes() const { return encoded_->bytes(); }

private:
    kestrune::Surface surface_;
    std::optional<kestrune::EncodedPicture> encoded_;
};

py::bytes encodePicture(const py::array& image, const std::string& format, const std::optional<Chunks>& texts,
                        std::uint32_t dpi) {
    const Encoded encoded(image, format, texts, dpi);
    return {reinterpret_cast<const char*>(encoded.bytes().data()), encoded.bytes().size()};
}

// The picture as the renderer writes it, through the safe writer.
std::optional<WriteFailure> writePicture(const py::array& image, const std::string& path,
                                         const std::string& format, const std::optional<Chunks>& texts,
                                         std::uint32_t dpi) {
    const Encoded encoded(image, format, texts, dpi);
    return safely([&] { kestrune::writeFileAtomically(path, encoded.bytes()); });
}

std::optional<WriteFailure> writeFile(const std::string& path, const std::string& data) {
    return safely(
        [&] { kestrune::writeFileAtomically(path, std::vector<std::uint8_t>(data.begin(), data.end())); });
}

// A parameter file's, record's or PNG's settings: field number -> text, the
// two selections, the draws and a record's sampling, each None when the
// file leaves it out.
struct ParsedParams {
    std::map<int, py::bytes> texts;
    std::optional<int> spiralType;
    std::optional<int> regionMask;
    std::optional<std::vector<std::string>> draws;
    std::optional<int> size, supersample;
    std::optional<std::string> average;
    std::optional<int> depth;
};

// A malformed file raises ValueError with the message as bytes (it may
// quote any bytes of the file).
ParsedParams parseParams(const std::string& bytes, const std::string& fileName) {
    kestrune::Params params;
    try {
        params = kestrune::parseParams(bytes, fileName);
    } catch (const kestrune::ParamsError& e) {
        PyErr_SetObject(PyExc_ValueError, py::bytes(e.what()).ptr());
        throw py::error_already_set();
    }
    ParsedParams parsed{{},          params.spiralType,  params.regionMask, params.draws,
                        params.size, params.supersample, std::nullopt,      params.depth};
    if (params.averaging) parsed.average = std::string(kestrune::averagingName(*params.averaging));
    for (const auto& [n, text] : params.texts) parsed.texts.emplace(n, py::bytes(text));
    return parsed;
}

// The combinations of sweep axes in the renderer's order. An axis is a name
// with its values as `--sweep` takes them ("250:1000:250", "V1,V2") or as a
// list of texts, which may hold commas.
class SweepOrder {
public:
    using Values = std::variant<std::string, std::vector<std::string>>;

    explicit SweepOrder(const std::vector<std::pair<std::string, Values>>& axes) {
        std::vector<kestrune::SweepAxis> parsed;
        for (const auto& [name, values] : axes) {
            if (const auto* spec = std::get_if<std::string>(&values)) {
                parsed.push_back(kestrune::SweepAxis::parse(name + "=" + *spec, kestrune::KeySet::SweepKeys));
            } else {
                parsed.push_back(kestrune::SweepAxis::of(name, std::get<std::vector<std::string>>(values),
                                                         kestrune::KeySet::SweepKeys));
            }
        }
        sweep_ = kestrune::Sweep(std::move(parsed));
    }
    std::uint64_t size() const { return sweep_.size(); }
    std::vector<py::bytes> valuesAt(std::uint64_t i) const {
        if (i >= sweep_.size()) throw py::index_error();
        std::vector<py::bytes> values;
        for (const std::string& v : sweep_.valuesAt(i)) values.emplace_back(v);
        return values;
    }
    // Combination i rendered from the base record, as the renderer's sweep
    // renders it.
    SweepFigure render(const RecordState& base, std::uint64_t i, const py::object& progress) const {
        if (i >= sweep_.size()) throw py::index_error();
        const kestrune::Record start = recordOf(base);
        // The image is made before the draw, at the combination's own sampling.
        const kestrune::Sampling sampling = sweep_.apply(start, sweep_.valuesAt(i)).sampling;
        kestrune::SweepFigure done;
        SweepFigure out;
        out.sampling = samplingTuple(sampling);
        out.result = rendered(sampling, progress, [&](const kestrune::Picture::ProgressSink& sink) {
            done = kestrune::renderSweepFigure(sweep_, start, i, sink);
            return std::move(done.figure);
        });
        for (int n = 1; n <= kestrune::kFieldCount; ++n) out.texts.emplace_back(done.record.panel.text(n));
        out.spiralType = done.record.spiralType;
        out.regionMask = done.record.regionMask;
        return out;
    }

private:
    kestrune::Sweep sweep_;
};

// One row of the field table, with the draws by name.
struct FieldRow {
    int number = 0;
    std::string alias;
    std::string caption;
    std::string defaultText;
    std::string unit;
    std::vector<std::pair<std::string, std::string>> meanings;  // draw -> its reading, in draw order
    std::vector<std::string> readBy;
    std::vector<std::string> writtenBy;
};

// What a draw kind does with one field.
struct FieldUseRow {
    int field = 0;
    std::string meaning;
    bool reads = false;
    bool writes = false;
};

// A draw kind as Python sees it: its names and its fields.
struct DrawKindRow {
    std::string name;
    std::string label;
    std::vector<FieldUseRow> fields;  // in field order
};

std::vector<DrawKindRow> drawKinds() {
    std::vector<DrawKindRow> kinds;
    for (const kestrune::DrawKind& kind : kestrune::drawKinds()) {
        DrawKindRow row{std::string(kind.name), std::string(kind.label), {}};
        for (const kestrune::FieldUse& use : kind.fields) {
            row.fields.push_back({use.field, std::string(use.meaning), (use.access & kestrune::kReads) != 0,
                                  (use.access & kestrune::kWrites) != 0});
        }
        kinds.push_back(std::move(row));
    }
    return kinds;
}

// What to say of a field typed as `name` for these draws: "" unless it is an
// alias that one of them reads as something else (record/messages.h).
std::string aliasNote(const std::string& name, const std::vector<std::string>& draws) {
    const auto key = kestrune::findKey(name, kestrune::KeySet::Fields);
    if (!key) return "";
    std::vector<const kestrune::DrawKind*> kinds;
    for (const std::string& draw : draws) {
        if (const kestrune::DrawKind* kind = kestrune::drawNamed(draw)) kinds.push_back(kind);
    }
    return kestrune::aliasNote(name, key->field, kinds);
}

std::vector<FieldRow> fields() {
    std::vector<FieldRow> table;
    for (const kestrune::FieldInfo& f : kestrune::fieldTable()) {
        FieldRow row{f.number,
                     std::string(f.alias),
                     std::string(f.caption),
                     std::string(f.defaultText),
                     std::string(f.unit),
                     {},
                     {},
                     {}};
        for (const kestrune::DrawKind& kind : kestrune::drawKinds()) {
            const std::string name(kind.name);
            row.meanings.emplace_back(name, kestrune::fieldMeaning(kind, f.number));
            if (kind.reads(f.number)) row.readBy.push_back(name);
            if (kind.writes(f.number)) row.writtenBy.push_back(name);
        }
        table.push_back(std::move(row));
    }
    return table;
}

void bindStates(py::module_& m) {
    py::class_<RecordState>(m, "RecordState")
        .def(py::init([](Texts texts, int spiralType, int regionMask, std::vector<std::string> draws,
                         int size, int supersample, const std::string& average, int depth) {
                 return RecordState{std::move(texts), spiralType, regionMask, std::move(draws),
                                    samplingOf(size, supersample, average, depth)};
             }),
             py::arg("texts"), py::arg("spiral_type"), py::arg("region_mask"), py::arg("draws"),
             py::arg("size") = kestrune::Sampling::kWindowSize, py::arg("supersample") = 1,
             py::arg("average") = "linear", py::arg("depth") = 8)
        .def_readonly("texts", &RecordState::texts)
        .def_readonly("spiral_type", &RecordState::spiralType)
        .def_readonly("region_mask", &RecordState::regionMask)
        .def_readonly("draws", &RecordState::draws)
        .def_property_readonly("size", [](const RecordState& r) { return r.sampling.size; })
        .def_property_readonly("supersample", [](const RecordState& r) { return r.sampling.supersample; })
        .def_property_readonly(
            "average",
            [](const RecordState& r) { return std::string(kestrune::averagingName(r.sampling.averaging)); })
        .def_property_readonly("depth", [](const RecordState& r) { return r.sampling.depth; });
    py::class_<FigureState>(m, "FigureState")
        .def(py::init([](Texts texts, std::optional<py::array> image, std::optional<std::size_t> stoppedAt,
                         std::string boxText) {
                 return FigureState{std::move(texts), std::move(image), stoppedAt, std::move(boxText)};
             }),
             py::arg("texts"), py::arg("image"), py::arg("stopped_at") = py::none(), py::arg("box_text") = "")
        .def_readonly("texts", &FigureState::texts)
        .def_readonly("image", &FigureState::image)
        .def_readonly("stopped_at", &FigureState::stoppedAt)
        .def_readonly("box_text", &FigureState::boxText);
}

void bindResults(py::module_& m) {
    py::class_<DrawStop>(m, "DrawStop")
        .def_readonly("draw_index", &DrawStop::drawIndex)
        .def_readonly("kind", &DrawStop::kind)
        .def_readonly("message", &DrawStop::message)
        .def_readonly("box_text", &DrawStop::boxText)
        .def_readonly("field", &DrawStop::field)
        .def_readonly("point", &DrawStop::point)
        .def_readonly("reason", &DrawStop::reason);
    py::class_<RenderResult>(m, "RenderResult")
        .def_readonly("image", &RenderResult::image)
        .def_readonly("texts", &RenderResult::texts)
        .def_readonly("stop", &RenderResult::stop)
        .def_readonly("sha256", &RenderResult::sha256);
    py::class_<WriteFailure>(m, "WriteFailure")
        .def_readonly("kind", &WriteFailure::kind)
        .def_readonly("box_text", &WriteFailure::boxText)
        .def_readonly("errno", &WriteFailure::errorNumber)
        .def_readonly("reason", &WriteFailure::reason);
    py::class_<ParsedParams>(m, "ParsedParams")
        .def_readonly("texts", &ParsedParams::texts)
        .def_readonly("spiral_type", &ParsedParams::spiralType)
        .def_readonly("region_mask", &ParsedParams::regionMask)
        .def_readonly("draws", &ParsedParams::draws)
        .def_readonly("size", &ParsedParams::size)
        .def_readonly("supersample", &ParsedParams::supersample)
        .def_readonly("average", &ParsedParams::average)
        .def_readonly("depth", &ParsedParams::depth);
    py::class_<kestrune::Verdict>(m, "Verdict")
        .def_property_readonly(
            "kind", [](const kestrune::Verdict& v) { return std::string(kestrune::kindWord(v.kind)); })
        .def_property_readonly("text", [](const kestrune::Verdict& v) { return py::bytes(v.text); })
        .def_readonly("carried", &kestrune::Verdict::carried)
        .def_readonly("remade", &kestrune::Verdict::remade)
        .def_readonly("decoded", &kestrune::Verdict::decoded);
    py::class_<FieldRow>(m, "FieldRow")
        .def_readonly("number", &FieldRow::number)
        .def_readonly("alias", &FieldRow::alias)
        .def_readonly("caption", &FieldRow::caption)
        .def_readonly("default", &FieldRow::defaultText)
        .def_readonly("unit", &FieldRow::unit)
        .def_readonly("meanings", &FieldRow::meanings)
        .def_readonly("read_by", &FieldRow::readBy)
        .def_readonly("written_by", &FieldRow::writtenBy);
    py::class_<FieldUseRow>(m, "FieldUse")
        .def_readonly("field", &FieldUseRow::field)
        .def_readonly("meaning", &FieldUseRow::meaning)
        .def_readonly("reads", &FieldUseRow::reads)
        .def_readonly("writes", &FieldUseRow::writes);
    py::class_<DrawKindRow>(m, "DrawKind")
        .def_readonly("name", &DrawKindRow::name)
        .def_readonly("label", &DrawKindRow::label)
        .def_readonly("fields", &DrawKindRow::fields)
        .def("__repr__", [](const DrawKindRow& kind) { return "<_kestrune.DrawKind " + kind.name + ">"; });
}

}  // namespace

PYBIND11_MODULE(_kestrune, m) {
    m.doc() = "The Kestrune engine; use the package kestrune.";
    m.attr("version") = std::string(kestrune::kVersion);
    bindStates(m);
    bindResults(m);
    m.def("render", &render, py::arg("record"), py::arg("progress") = py::none());
    m.def("resolve_sampling", &resolveSampling, py::arg("base"), py::arg("given"));
    m.def(
        "dpi_of", [](const std::string& text) { return kestrune::dpiOf(kestrune::kKeywords, text); },
        py::arg("text"));
    m.def("record_text", &recordText, py::arg("record"), py::arg("figure"));
    m.def("record_chunks", &recordChunks, py::arg("record"), py::arg("figure"));
    m.def("uncarriable_field", &uncarriableField, py::arg("texts"), py::arg("png"));
    m.def("picture_formats", &pictureFormats);
    m.def("encode_picture", &encodePicture, py::arg("image"), py::arg("format"), py::arg("texts"),
          py::arg("dpi") = 0);
    m.def("write_picture", &writePicture, py::arg("image"), py::arg("path"), py::arg("format"),
          py::arg("texts"), py::arg("dpi") = 0);
    m.def("write_file", &writeFile, py::arg("path"), py::arg("data"));
    m.def("parse_params", &parseParams, py::arg("data"), py::arg("file_name"));
    m.def("fields", &fields);
    m.def("alias_note", &aliasNote, py::arg("name"), py::arg("draws"));
    m.def(
        "verify_file",
        [](const std::string& path) {
            const py::gil_scoped_release released;
            return kestrune::verifyFigureFile(path);
        },
        py::arg("path"));
    m.def("draw_kinds", &drawKinds);
    py::class_<SweepOrder>(m, "SweepOrder")
        .def(py::init<const std::vector<std::pair<std::string, SweepOrder::Values>>&>(), py::arg("axes"))
        .def("__len__", &SweepOrder::size)
        .def("values_at", &SweepOrder::valuesAt, py::arg("index"))
        .def("render", &SweepOrder::render, py::arg("base"), py::arg("index"),
             py::arg("progress") = py::none());
    py::class_<SweepFigure>(m, "SweepFigure")
        .def_readonly("texts", &SweepFigure::texts)
        .def_readonly("spiral_type", &SweepFigure::spiralType)
        .def_readonly("region_mask", &SweepFigure::regionMask)
        .def_readonly("sampling", &SweepFigure::sampling)
        .def_readonly("result", &SweepFigure::result);
}
