// kestrune._kestrune: the engine as Python sees it. Only what needs C++ is
// here: running a record's draws without the GIL, the picture's bytes, the
// record's files through the safe writer, the field table, the readers and
// the sweep's order. Names, defaults, errors and figures are the Python
// layer's, in kestrune/.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "panel/errors.h"
#include "picture/bmp.h"
#include "picture/picture_file.h"
#include "picture/png.h"
#include "record/figure.h"
#include "record/params.h"
#include "record/record_file.h"
#include "record/sweep.h"
#include "render/faults.h"

namespace py = pybind11;

namespace {

constexpr int kSize = kestrune::Surface::kSize;
constexpr const char* kSoftware = "kestrune-render " KESTRUNE_VERSION;  // the renderer's very bytes
using Image = py::array_t<std::uint8_t, py::array::c_style>;
using Texts = std::vector<std::string>;

// The x87 and SSE control words every front end of the engine draws under:
// those a process starts with (extended precision, rounding to nearest, all
// exceptions masked, no flush to zero). A Python process may hold others: a
// library built with fast-math sets flush-to-zero when it loads.
class StartupControlWords {
public:
    StartupControlWords() {
        asm volatile("fnstcw %0" : "=m"(cw_));
        asm volatile("stmxcsr %0" : "=m"(csr_));
        const std::uint16_t cw = 0x037F;
        const std::uint32_t csr = 0x1F80;
        asm volatile("fldcw %0" : : "m"(cw));
        asm volatile("ldmxcsr %0" : : "m"(csr));
    }
    ~StartupControlWords() {
        asm volatile("fldcw %0" : : "m"(cw_));
        asm volatile("ldmxcsr %0" : : "m"(csr_));
    }
    StartupControlWords(const StartupControlWords&) = delete;
    StartupControlWords& operator=(const StartupControlWords&) = delete;

private:
    std::uint16_t cw_ = 0;
    std::uint32_t csr_ = 0;
};

// A record as the Python layer hands it over: the 37 texts before the
// draws, the two selections, the draw names.
using RecordState = std::tuple<Texts, int, int, std::vector<std::string>>;

kestrune::Record recordOf(const RecordState& state) {
    const auto& [texts, spiralType, regionMask, draws] = state;
    if (texts.size() != static_cast<std::size_t>(kestrune::kFieldCount)) throw py::value_error("37 texts");
    kestrune::Record record;
    for (int n = 1; n <= kestrune::kFieldCount; ++n)
        record.panel.setText(n, texts[static_cast<std::size_t>(n - 1)]);
    record.spiralType = spiralType;
    record.regionMask = regionMask;
    record.draws = draws;
    return record;
}

// The engine's name of an error's kind, as the Python layer maps it.
const char* kindOf(const kestrune::Exception& e) {
    if (dynamic_cast<const kestrune::EConvertError*>(&e)) return "EConvertError";
    if (dynamic_cast<const kestrune::EInvalidOp*>(&e)) return "EInvalidOp";
    if (dynamic_cast<const kestrune::EZeroDivide*>(&e)) return "EZeroDivide";
    if (dynamic_cast<const kestrune::EOverflow*>(&e)) return "EOverflow";
    if (dynamic_cast<const kestrune::EDivByZero*>(&e)) return "EDivByZero";
    return "Exception";
}

// (draw index, kind, message, error box text, field or None, (x, y) or
// None, what stopped it and where in English)
py::tuple stopTuple(const kestrune::DrawStop& stop) {
    try {
        std::rethrow_exception(stop.error);
    } catch (const kestrune::Exception& e) {
        std::optional<std::pair<int, int>> point;
        if (const auto p = e.point()) point.emplace(p->x, p->y);
        return py::make_tuple(stop.position - 1, kindOf(e), py::bytes(e.message()), py::bytes(stop.boxText),
                              e.field(), point, py::bytes(stop.reason));
    }
}

// RGB bytes, row 0 at the top, from the surface's 0xFFRRGGBB pixels.
void copyRgb(const kestrune::Surface& surface, std::uint8_t* out) {
    const std::uint32_t* pixel = surface.bits();
    for (int i = 0; i < kSize * kSize; ++i, ++pixel, out += 3) {
        out[0] = static_cast<std::uint8_t>(*pixel >> 16);
        out[1] = static_cast<std::uint8_t>(*pixel >> 8);
        out[2] = static_cast<std::uint8_t>(*pixel);
    }
}

// Runs the record's draws; returns the picture (None when no draw touched
// it), the texts afterwards, and the stop or None.
py::tuple render(const RecordState& state) {
    const kestrune::Record record = recordOf(state);
    Image image({kSize, kSize, 3});
    std::uint8_t* rgb = image.mutable_data();
    kestrune::Figure figure;
    {
        py::gil_scoped_release released;
        StartupControlWords controlWords;
        figure = kestrune::renderFigure(record);
        if (const kestrune::Surface* surface = figure.picture.surface()) copyRgb(*surface, rgb);
    }
    py::list after;
    for (int n = 1; n <= kestrune::kFieldCount; ++n) after.append(py::bytes(figure.panel.text(n)));
    return py::make_tuple(figure.picture.empty() ? py::object(py::none()) : py::object(image), after,
                          figure.stop ? py::object(stopTuple(*figure.stop)) : py::object(py::none()));
}

// A figure as the Python layer holds it: the texts after the draws, the
// picture (None when empty), and where a draw stopped: its index, name, the
// number of draws, the error box's text.
using StopState = std::tuple<std::size_t, std::string, std::size_t, std::string>;
using FigureState = std::tuple<Texts, std::optional<Image>, std::optional<StopState>>;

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

kestrune::Figure figureOf(const FigureState& state) {
    const auto& [texts, image, stop] = state;
    kestrune::Figure figure;
    for (int n = 1; n <= kestrune::kFieldCount; ++n)
        figure.panel.setText(n, texts.at(static_cast<std::size_t>(n - 1)));
    if (image) {
        checkImage(*image);
        fillFromRgb(figure.picture.access(), image->data());
    }
    if (stop) {
        const auto& [index, name, count, boxText] = *stop;
        figure.stop = kestrune::DrawStop{nullptr, index + 1, count, name, boxText, ""};
    }
    return figure;
}

// The record's parameter-file form, as `--record` writes it.
py::bytes recordText(const RecordState& record, const FigureState& figure) {
    return py::bytes(kestrune::recordText(recordOf(record), figureOf(figure), kSoftware));
}

// The text chunks a PNG of the figure carries.
std::vector<std::pair<std::string, py::bytes>> recordChunks(const RecordState& record,
                                                            const FigureState& figure) {
    std::vector<std::pair<std::string, py::bytes>> chunks;
    for (const auto& [keyword, text] :
         kestrune::recordChunks(recordOf(record), figureOf(figure), kSoftware)) {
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

// Runs a write through the safe writer without the GIL; None, or the file
// error's kind and error box text.
template <class Write>
py::object safely(Write&& write) {
    std::optional<std::pair<std::string, std::string>> failure;
    {
        py::gil_scoped_release released;
        try {
            write();
        } catch (const kestrune::EFCreateError& e) {
            failure.emplace("EFCreateError", kestrune::errorBoxText(e.message()));
        } catch (const kestrune::EWriteError& e) {
            failure.emplace("EWriteError", kestrune::errorBoxText(e.message()));
        }
    }
    if (!failure) return py::none();
    return py::make_tuple(failure->first, py::bytes(failure->second));
}

using Chunks = std::vector<std::pair<std::string, std::string>>;

// The picture as the renderer writes it: a PNG with these text chunks, or
// the BMP when there are none.
py::object writePicture(const Image& image, const std::string& path, const std::optional<Chunks>& pngTexts) {
    checkImage(image);
    kestrune::Surface surface;
    fillFromRgb(surface, image.data());
    return safely([&] {
        if (!pngTexts) return kestrune::writeFileAtomically(path, kestrune::encodeBmp(surface));
        std::vector<kestrune::TextChunk> texts;
        for (const auto& [keyword, text] : *pngTexts) texts.push_back({keyword, text});
        kestrune::writeFileAtomically(path, kestrune::encodePng(surface, texts));
    });
}

py::object writeFile(const std::string& path, const std::string& data) {
    return safely(
        [&] { kestrune::writeFileAtomically(path, std::vector<std::uint8_t>(data.begin(), data.end())); });
}

// A parameter file's, record's or PNG's settings: field number -> text, the
// two selections and the draws, each None when the file leaves it out. A
// malformed file raises ValueError with the message as bytes (it may quote
// any bytes of the file).
py::tuple parseParams(const std::string& bytes, const std::string& fileName) {
    kestrune::Params params;
    try {
        params = kestrune::parseParams(bytes, fileName);
    } catch (const kestrune::ParamsError& e) {
        PyErr_SetObject(PyExc_ValueError, py::bytes(e.what()).ptr());
        throw py::error_already_set();
    }
    py::dict texts;
    for (const auto& [n, text] : params.texts) texts[py::int_(n)] = py::bytes(text);
    return py::make_tuple(texts, params.spiralType, params.regionMask, params.draws);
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

private:
    kestrune::Sweep sweep_;
};

py::list fields() {
    py::list table;
    for (const kestrune::FieldInfo& f : kestrune::fieldTable()) {
        table.append(py::make_tuple(f.number, f.alias, f.caption, f.defaultText, f.unit, f.kMeaning,
                                    f.phiMeaning, f.pMeaning, f.readBy, f.writtenBy));
    }
    return table;
}

}  // namespace

PYBIND11_MODULE(_kestrune, m) {
    m.doc() = "The Kestrune engine; use the package kestrune.";
    m.attr("version") = KESTRUNE_VERSION;
    m.def("render", &render, py::arg("record"));
    m.def("record_text", &recordText, py::arg("record"), py::arg("figure"));
    m.def("record_chunks", &recordChunks, py::arg("record"), py::arg("figure"));
    m.def("uncarriable_field", &uncarriableField, py::arg("texts"), py::arg("png"));
    m.def("write_picture", &writePicture, py::arg("image"), py::arg("path"), py::arg("png_texts"));
    m.def("write_file", &writeFile, py::arg("path"), py::arg("data"));
    m.def("parse_params", &parseParams, py::arg("data"), py::arg("file_name"));
    m.def("fields", &fields);
    py::class_<SweepOrder>(m, "SweepOrder")
        .def(py::init<const std::vector<std::pair<std::string, SweepOrder::Values>>&>(), py::arg("axes"))
        .def("__len__", &SweepOrder::size)
        .def("values_at", &SweepOrder::valuesAt, py::arg("index"));
}
