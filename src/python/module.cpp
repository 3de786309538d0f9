// kestrune._kestrune: the engine as Python sees it. Only what needs C++ is
// here: running a record's draws without the GIL, the picture's bytes, the
// record's files through the safe writer, the field table, the readers and
// the sweep's order. Names, defaults, errors and figures are the Python
// layer's, in kestrune/.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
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
#include "record/verify.h"
#include "render/draws.h"
#include "render/faults.h"
#include "sweep/sweep.h"
#include "version/version.h"

namespace py = pybind11;

namespace {

constexpr int kSize = kestrune::Surface::kSize;
using Image = py::array_t<std::uint8_t, py::array::c_style>;
using Texts = std::vector<std::string>;

// The writer records name: the renderer's very bytes.
const std::string& software() {
    static const std::string name = "kestrune-render " + std::string(kestrune::kVersion);
    return name;
}

// A record as the Python layer hands it over: the 37 texts before the
// draws, the two selections, the draw names.
struct RecordState {
    Texts texts;
    int spiralType = 0;
    int regionMask = 1;
    std::vector<std::string> draws;
};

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

// RGB bytes, row 0 at the top.
void copyRgb(const kestrune::Surface& surface, std::uint8_t* out) {
    for (int y = 0; y < kSize; ++y, out += kestrune::Surface::kRgbRowBytes) surface.rgbRow(y, out);
}

// The figure renderIt() makes, rendered without the GIL, as Python takes it.
template <class Render>
RenderResult rendered(Render&& renderIt) {
    Image image({kSize, kSize, 3});
    std::uint8_t* rgb = image.mutable_data();
    kestrune::Figure figure;
    std::string sha256;
    {
        py::gil_scoped_release released;
        figure = renderIt();
        // The SHA-256 of the rows just made, rather than of the surface's
        // pixels converted to rows once more.
        if (const kestrune::Surface* surface = figure.picture.surface()) {
            copyRgb(*surface, rgb);
            sha256 = kestrune::rgbSha256({rgb, static_cast<std::size_t>(image.nbytes())});
        }
    }
    RenderResult result{
        figure.picture.empty() ? py::object(py::none()) : py::object(image), {}, std::nullopt, std::nullopt};
    if (!sha256.empty()) result.sha256 = sha256;
    for (int n = 1; n <= kestrune::kFieldCount; ++n) result.texts.emplace_back(figure.panel.text(n));
    if (figure.stop) result.stop = stopOf(*figure.stop);
    return result;
}

RenderResult render(const RecordState& state) {
    const kestrune::Record record = recordOf(state);
    return rendered([&] { return kestrune::renderFigure(record); });
}

// One figure of a sweep: the record its combination made of the base (its
// texts and selections; the draws are the base's) and what it left.
struct SweepFigure {
    std::vector<py::bytes> texts;
    int spiralType = 0;
    int regionMask = 1;
    RenderResult result;
};

// A figure as the Python layer holds it: the texts after the draws, the
// picture (None when empty), and where a draw stopped: its index and the
// error box's text. The draw's name and the count come from the record.
struct FigureState {
    Texts texts;
    std::optional<Image> image;
    std::optional<std::size_t> stoppedAt;
    std::string boxText;
};

// The surface shown by RGB bytes.
void fillFromRgb(kestrune::Surface& surface, const std::uint8_t* rgb) {
    std::uint32_t* pixel = surface.bits();
    for (int i = 0; i < kSize * kSize; ++i, ++pixel, rgb += 3) {
        *pixel = 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
}

void checkImage(const Image& image) {
    if (image.ndim() != 3 || image.shape(0) != kSize || image.shape(1) != kSize || image.shape(2) != 3) {
        throw py::value_error("the image must be 512 x 512 x 3");
    }
}

kestrune::Figure figureOf(const FigureState& state, const kestrune::Record& record) {
    kestrune::Figure figure;
    for (int n = 1; n <= kestrune::kFieldCount; ++n)
        figure.panel.setText(n, state.texts.at(static_cast<std::size_t>(n - 1)));
    if (state.image) {
        checkImage(*state.image);
        fillFromRgb(figure.picture.access(), state.image->data());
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
    Encoded(const Image& image, const std::string& format, const std::optional<Chunks>& chunks) {
        checkImage(image);
        fillFromRgb(surface_, image.data());
        const auto named = kestrune::formatNamed(format);
        if (!named) throw py::value_error("no picture format named " + format);
        std::vector<kestrune::TextChunk> texts;
        for (const auto& [keyword, text] : chunks.value_or(Chunks{})) texts.push_back({keyword, text});
        encoded_.emplace(surface_, *named, texts);
    }
    std::span<const std::uint8_t> bytes() const { return encoded_->bytes(); }

private:
    kestrune::Surface surface_;
    std::optional<kestrune::EncodedPicture> encoded_;
};

py::bytes encodePicture(const Image& image, const std::string& format, const std::optional<Chunks>& texts) {
    const Encoded encoded(image, format, texts);
    return {reinterpret_cast<const char*>(encoded.bytes().data()), encoded.bytes().size()};
}

// The picture as the renderer writes it, through the safe writer.
std::optional<WriteFailure> writePicture(const Image& image, const std::string& path,
                                         const std::string& format, const std::optional<Chunks>& texts) {
    const Encoded encoded(image, format, texts);
    return safely([&] { kestrune::writeFileAtomically(path, encoded.bytes()); });
}

std::optional<WriteFailure> writeFile(const std::string& path, const std::string& data) {
    return safely(
        [&] { kestrune::writeFileAtomically(path, std::vector<std::uint8_t>(data.begin(), data.end())); });
}

// A parameter file's, record's or PNG's settings: field number -> text, the
// two selections and the draws, each None when the file leaves it out.
struct ParsedParams {
    std::map<int, py::bytes> texts;
    std::optional<int> spiralType;
    std::optional<int> regionMask;
    std::optional<std::vector<std::string>> draws;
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
    // This module draws the window's 512 × 512 figure only: a record of
    // another sampling is refused rather than drawn at the wrong size.
    if (params.size.value_or(512) != 512 || params.supersample.value_or(1) != 1 ||
        params.depth.value_or(8) != 8) {
        const std::string message = fileName +
                                    ": the record asks for a figure of another size, supersampling or"
                                    " depth, which kestrune-render draws; this module draws 512 × 512"
                                    " figures only";
        PyErr_SetObject(PyExc_ValueError, py::bytes(message).ptr());
        throw py::error_already_set();
    }
    ParsedParams parsed{{}, params.spiralType, params.regionMask, params.draws};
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
                parsed.push_back(kestrune::SweepAxis::parse(name + "=" + *spec));
            } else {
                parsed.push_back(kestrune::SweepAxis::of(name, std::get<std::vector<std::string>>(values)));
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
    SweepFigure render(const RecordState& base, std::uint64_t i) const {
        if (i >= sweep_.size()) throw py::index_error();
        const kestrune::Record start = recordOf(base);
        kestrune::SweepFigure done;
        SweepFigure out;
        out.result = rendered([&] {
            done = kestrune::renderSweepFigure(sweep_, start, i);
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
        .def(py::init([](Texts texts, int spiralType, int regionMask, std::vector<std::string> draws) {
                 return RecordState{std::move(texts), spiralType, regionMask, std::move(draws)};
             }),
             py::arg("texts"), py::arg("spiral_type"), py::arg("region_mask"), py::arg("draws"))
        .def_readonly("texts", &RecordState::texts)
        .def_readonly("spiral_type", &RecordState::spiralType)
        .def_readonly("region_mask", &RecordState::regionMask)
        .def_readonly("draws", &RecordState::draws);
    py::class_<FigureState>(m, "FigureState")
        .def(py::init([](Texts texts, std::optional<Image> image, std::optional<std::size_t> stoppedAt,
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
        .def_readonly("draws", &ParsedParams::draws);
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
    m.def("render", &render, py::arg("record"));
    m.def("record_text", &recordText, py::arg("record"), py::arg("figure"));
    m.def("record_chunks", &recordChunks, py::arg("record"), py::arg("figure"));
    m.def("uncarriable_field", &uncarriableField, py::arg("texts"), py::arg("png"));
    m.def("picture_formats", &pictureFormats);
    m.def("encode_picture", &encodePicture, py::arg("image"), py::arg("format"), py::arg("texts"));
    m.def("write_picture", &writePicture, py::arg("image"), py::arg("path"), py::arg("format"),
          py::arg("texts"));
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
        .def("render", &SweepOrder::render, py::arg("base"), py::arg("index"));
    py::class_<SweepFigure>(m, "SweepFigure")
        .def_readonly("texts", &SweepFigure::texts)
        .def_readonly("spiral_type", &SweepFigure::spiralType)
        .def_readonly("region_mask", &SweepFigure::regionMask)
        .def_readonly("result", &SweepFigure::result);
}
