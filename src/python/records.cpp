// Records and parameter files as Python sees them: the record's and the
// figure's states, the sampling checked as the renderer checks its
// options, the record's texts as `--record` and a PNG carry them, and the
// parser of parameter files, records and PNGs.
#include <pybind11/operators.h>
#include <pybind11/stl.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding.h"
#include "record/carriable.h"
#include "record/params.h"
#include "record/record_file.h"
#include "record/sampling_options.h"
#include "version/version.h"

namespace kestrune::python {

const std::string& software() {
    static const std::string name = "kestrune-render " + std::string(kVersion);
    return name;
}

Record recordOf(const RecordState& state) {
    if (state.texts.size() != static_cast<std::size_t>(kFieldCount)) {
        throw py::value_error("37 texts");
    }
    Record record;
    for (int n = 1; n <= kFieldCount; ++n)
        record.panel.setText(n, state.texts[static_cast<std::size_t>(n - 1)]);
    record.spiralType = state.spiralType;
    record.regionMask = state.regionMask;
    record.draws = state.draws;
    record.sampling = state.sampling.sampling;
    record.angle = state.sampling.angle;
    record.dpi = state.dpi;
    return record;
}

Figure figureOf(const FigureState& state, const Record& record) {
    Figure figure;
    for (int n = 1; n <= kFieldCount; ++n)
        figure.panel.setText(n, state.texts.at(static_cast<std::size_t>(n - 1)));
    figure.picture = Picture(record.sampling);
    if (state.image) {
        const Sampling drawn = imageSampling(*state.image);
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

namespace {

// The sampling a render asks for: base changed by the parts given as texts
// (keys "size", "ppd", "deg", "supersample", "average", "depth"), with the
// renderer's checks and messages spelt as keywords (ValueError). Size, ppd
// and deg go together: any of them given replaces all three of the base's.
FigureSampling resolveSampling(const FigureSampling& base, const std::map<std::string, std::string>& given) {
    FigureSampling out = base;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = given.find(key);
        return found == given.end() ? std::nullopt : std::optional(found->second);
    };
    const SizeTexts sizeTexts{text("size"), text("ppd"), text("deg")};
    if (const auto size = sizeOf(kKeywords, sizeTexts)) {
        out.sampling.size = *size;
        out.angle = {sizeTexts.ppd, sizeTexts.deg};
    }
    for (const char* key : {"supersample", "average", "depth"}) {
        if (const auto value = text(key)) setSamplingOption(kKeywords, key, *value, out.sampling);
    }
    return out;
}

// The record's parameter-file form, as `--record` writes it.
py::bytes recordTextOf(const RecordState& state, const FigureState& figure) {
    const Record record = recordOf(state);
    return py::bytes(recordText(record, figureOf(figure, record), software()));
}

// The text chunks a PNG of the figure carries.
std::vector<std::pair<std::string, py::bytes>> recordChunksOf(const RecordState& state,
                                                              const FigureState& figure) {
    const Record record = recordOf(state);
    std::vector<std::pair<std::string, py::bytes>> chunks;
    for (const auto& [keyword, text] : recordChunks(record, figureOf(figure, record), software())) {
        chunks.emplace_back(keyword, py::bytes(text));
    }
    return chunks;
}

// Why a panel of these texts cannot be written into a parameter file (png
// false) or a PNG: "Edit3's text holds a line break"; None when it can.
std::optional<std::string> uncarriableFieldOf(const Texts& texts, bool png) {
    MemoryPanel panel;
    for (int n = 1; n <= kFieldCount; ++n) panel.setText(n, texts.at(static_cast<std::size_t>(n - 1)));
    return uncarriableField(panel, png ? Carrier::Png : Carrier::Text);
}

// A parameter file's, record's or PNG's settings: field number -> text, the
// two selections and the draws, each None when the file leaves it out; the
// window's figure with the parts of it the file sets, and its dpi (0 for
// none).
struct ParsedParams {
    std::map<int, py::bytes> texts;
    std::optional<int> spiralType;
    std::optional<int> regionMask;
    std::optional<std::vector<std::string>> draws;
    FigureSampling sampling;
    std::uint32_t dpi = 0;
};

// A malformed file raises ValueError with the message as bytes (it may
// quote any bytes of the file).
ParsedParams parseParamsOf(const std::string& bytes, const std::string& fileName) {
    Params params;
    try {
        params = parseParams(bytes, fileName);
    } catch (const ParamsError& e) {
        PyErr_SetObject(PyExc_ValueError, py::bytes(e.what()).ptr());
        throw py::error_already_set();
    }
    Record carried;
    params.applyTo(carried);
    ParsedParams parsed{
        {},         params.spiralType, params.regionMask, params.draws, {carried.sampling, carried.angle},
        carried.dpi};
    for (const auto& [n, text] : params.texts) parsed.texts.emplace(n, py::bytes(text));
    return parsed;
}

void bindSampling(py::module_& m) {
    py::class_<FigureSampling>(m, "Sampling")
        .def(py::init<>())
        .def_property_readonly("size", [](const FigureSampling& s) { return s.sampling.size; })
        .def_property_readonly("supersample", [](const FigureSampling& s) { return s.sampling.supersample; })
        .def_property_readonly(
            "average",
            [](const FigureSampling& s) { return std::string(averagingName(s.sampling.averaging)); })
        .def_property_readonly("depth", [](const FigureSampling& s) { return s.sampling.depth; })
        .def_property_readonly("ppd", [](const FigureSampling& s) { return s.angle.ppd; })
        .def_property_readonly("deg", [](const FigureSampling& s) { return s.angle.deg; })
        .def(py::self == py::self)  // NOLINT(misc-redundant-expression): pybind11's spelling of __eq__
        .def("__hash__", [](const FigureSampling& s) {
            return py::hash(py::make_tuple(s.sampling.size, s.sampling.supersample,
                                           static_cast<int>(s.sampling.averaging), s.sampling.depth,
                                           s.angle.ppd, s.angle.deg));
        });
    m.def("resolve_sampling", &resolveSampling, py::arg("base"), py::arg("given"));
}

void bindStates(py::module_& m) {
    py::class_<RecordState>(m, "RecordState")
        .def(py::init([](Texts texts, int spiralType, int regionMask, std::vector<std::string> draws,
                         const FigureSampling& sampling, std::uint32_t dpi) {
                 return RecordState{std::move(texts), spiralType, regionMask,
                                    std::move(draws), sampling,   dpi};
             }),
             py::arg("texts"), py::arg("spiral_type"), py::arg("region_mask"), py::arg("draws"),
             py::arg("sampling") = FigureSampling{}, py::arg("dpi") = 0)
        .def_readonly("texts", &RecordState::texts)
        .def_readonly("spiral_type", &RecordState::spiralType)
        .def_readonly("region_mask", &RecordState::regionMask)
        .def_readonly("draws", &RecordState::draws)
        .def_readonly("sampling", &RecordState::sampling)
        .def_readonly("dpi", &RecordState::dpi);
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

}  // namespace

void bindRecords(py::module_& m) {
    bindSampling(m);
    bindStates(m);
    py::class_<ParsedParams>(m, "ParsedParams")
        .def_readonly("texts", &ParsedParams::texts)
        .def_readonly("spiral_type", &ParsedParams::spiralType)
        .def_readonly("region_mask", &ParsedParams::regionMask)
        .def_readonly("draws", &ParsedParams::draws)
        .def_readonly("sampling", &ParsedParams::sampling)
        .def_readonly("dpi", &ParsedParams::dpi);
    m.def(
        "dpi_of", [](const std::string& text) { return dpiOf(kKeywords, text); }, py::arg("text"));
    m.def("record_text", &recordTextOf, py::arg("record"), py::arg("figure"));
    m.def("record_chunks", &recordChunksOf, py::arg("record"), py::arg("figure"));
    m.def("uncarriable_field", &uncarriableFieldOf, py::arg("texts"), py::arg("png"));
    m.def("parse_params", &parseParamsOf, py::arg("data"), py::arg("file_name"));
}

}  // namespace kestrune::python
