// Records and parameter files as Python sees them: the record's and the
// figure's states, the sampling checked as the renderer checks its
// options, the record's texts as `--record` and a PNG carry them, and the
// parser of parameter files, records and PNGs.
#include <pybind11/stl.h>

#include <map>
#include <optional>
#include <string>
#include <tuple>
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
    record.sampling = state.sampling;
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

// The sampling of these parts ("size", "supersample", "average", "depth"),
// each checked as the renderer checks its option.
Sampling samplingOf(int size, int supersample, const std::string& average, int depth) {
    Sampling sampling;
    for (const auto& [key, text] : {std::pair<const char*, std::string>{"size", std::to_string(size)},
                                    {"supersample", std::to_string(supersample)},
                                    {"average", average},
                                    {"depth", std::to_string(depth)}}) {
        setSamplingOption(kKeywords, key, text, sampling);
    }
    return sampling;
}

using SamplingTuple = std::tuple<int, int, std::string, int>;  // size, supersample, average, depth

// The sampling a render asks for: base changed by the parts given as texts
// (keys "size", "ppd", "deg", "supersample", "average", "depth"), with the
// renderer's checks and messages spelt as keywords (ValueError).
SamplingTuple resolveSampling(const SamplingTuple& base, const std::map<std::string, std::string>& given) {
    Sampling sampling = std::apply(samplingOf, base);
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = given.find(key);
        return found == given.end() ? std::nullopt : std::optional(found->second);
    };
    if (const auto size = sizeOf(kKeywords, {text("size"), text("ppd"), text("deg")})) sampling.size = *size;
    for (const char* key : {"supersample", "average", "depth"}) {
        if (const auto value = text(key)) setSamplingOption(kKeywords, key, *value, sampling);
    }
    return {sampling.size, sampling.supersample, std::string(averagingName(sampling.averaging)),
            sampling.depth};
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
ParsedParams parseParamsOf(const std::string& bytes, const std::string& fileName) {
    Params params;
    try {
        params = parseParams(bytes, fileName);
    } catch (const ParamsError& e) {
        PyErr_SetObject(PyExc_ValueError, py::bytes(e.what()).ptr());
        throw py::error_already_set();
    }
    ParsedParams parsed{{},          params.spiralType,  params.regionMask, params.draws,
                        params.size, params.supersample, std::nullopt,      params.depth};
    if (params.averaging) parsed.average = std::string(averagingName(*params.averaging));
    for (const auto& [n, text] : params.texts) parsed.texts.emplace(n, py::bytes(text));
    return parsed;
}

void bindStates(py::module_& m) {
    py::class_<RecordState>(m, "RecordState")
        .def(py::init([](Texts texts, int spiralType, int regionMask, std::vector<std::string> draws,
                         int size, int supersample, const std::string& average, int depth) {
                 return RecordState{std::move(texts), spiralType, regionMask, std::move(draws),
                                    samplingOf(size, supersample, average, depth)};
             }),
             py::arg("texts"), py::arg("spiral_type"), py::arg("region_mask"), py::arg("draws"),
             py::arg("size") = Sampling::kWindowSize, py::arg("supersample") = 1,
             py::arg("average") = "linear", py::arg("depth") = 8)
        .def_readonly("texts", &RecordState::texts)
        .def_readonly("spiral_type", &RecordState::spiralType)
        .def_readonly("region_mask", &RecordState::regionMask)
        .def_readonly("draws", &RecordState::draws)
        .def_property_readonly("size", [](const RecordState& r) { return r.sampling.size; })
        .def_property_readonly("supersample", [](const RecordState& r) { return r.sampling.supersample; })
        .def_property_readonly(
            "average", [](const RecordState& r) { return std::string(averagingName(r.sampling.averaging)); })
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

}  // namespace

void bindRecords(py::module_& m) {
    bindStates(m);
    py::class_<ParsedParams>(m, "ParsedParams")
        .def_readonly("texts", &ParsedParams::texts)
        .def_readonly("spiral_type", &ParsedParams::spiralType)
        .def_readonly("region_mask", &ParsedParams::regionMask)
        .def_readonly("draws", &ParsedParams::draws)
        .def_readonly("size", &ParsedParams::size)
        .def_readonly("supersample", &ParsedParams::supersample)
        .def_readonly("average", &ParsedParams::average)
        .def_readonly("depth", &ParsedParams::depth);
    m.def("resolve_sampling", &resolveSampling, py::arg("base"), py::arg("given"));
    m.def(
        "dpi_of", [](const std::string& text) { return dpiOf(kKeywords, text); }, py::arg("text"));
    m.def("record_text", &recordTextOf, py::arg("record"), py::arg("figure"));
    m.def("record_chunks", &recordChunksOf, py::arg("record"), py::arg("figure"));
    m.def("uncarriable_field", &uncarriableFieldOf, py::arg("texts"), py::arg("png"));
    m.def("parse_params", &parseParamsOf, py::arg("data"), py::arg("file_name"));
}

}  // namespace kestrune::python
