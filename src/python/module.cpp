// kestrune._kestrune: the engine as Python sees it. Only what needs C++ is
// here (running the draws without the GIL, the picture's bytes, the field
// table and the parameter-file reader); names, defaults, errors and figures
// are the Python layer's, in kestrune/.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "cli/params.h"
#include "panel/errors.h"
#include "panel/panel.h"
#include "picture/bmp.h"
#include "picture/picture_file.h"
#include "picture/png.h"
#include "render/draws.h"
#include "render/faults.h"

namespace py = pybind11;

namespace {

constexpr int kSize = kestrune::Surface::kSize;
using Image = py::array_t<std::uint8_t, py::array::c_style>;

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

// The engine's name of an error's kind, as the Python layer maps it.
const char* kindOf(const kestrune::Exception& e) {
    if (dynamic_cast<const kestrune::EConvertError*>(&e)) return "EConvertError";
    if (dynamic_cast<const kestrune::EInvalidOp*>(&e)) return "EInvalidOp";
    if (dynamic_cast<const kestrune::EZeroDivide*>(&e)) return "EZeroDivide";
    if (dynamic_cast<const kestrune::EOverflow*>(&e)) return "EOverflow";
    if (dynamic_cast<const kestrune::EDivByZero*>(&e)) return "EDivByZero";
    return "Exception";
}

// Where and why the draws stopped.
struct Stop {
    std::size_t draw = 0;  // index into the draws
    std::string kind;
    std::string message;
    std::string boxText;
    std::optional<int> field;
    std::optional<std::pair<int, int>> point;
};

Stop stopOf(std::size_t draw, const kestrune::Exception& e) {
    Stop stop{draw, kindOf(e), e.message(), kestrune::errorBoxText(e.message()), e.field(), std::nullopt};
    if (const auto point = e.point()) stop.point.emplace(point->x, point->y);
    return stop;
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

// The surface shown by RGB bytes, for the file writers.
kestrune::Surface surfaceOf(const std::uint8_t* rgb) {
    kestrune::Surface surface;
    std::uint32_t* pixel = surface.bits();
    for (int i = 0; i < kSize * kSize; ++i, ++pixel, rgb += 3) {
        *pixel = 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
    }
    return surface;
}

std::vector<kestrune::DrawFunction> drawsNamed(const std::vector<std::string>& names) {
    std::vector<kestrune::DrawFunction> draws;
    for (const std::string& name : names) {
        const auto draw = kestrune::drawNamed(name);
        if (!draw) throw py::value_error("unknown draw '" + name + "' (draws are k, phi and p)");
        draws.push_back(draw);
    }
    return draws;
}

// Runs the draws on a panel of the given texts; returns the picture (None
// when no draw touched it), the texts afterwards, and the stop or None.
py::tuple render(const std::vector<std::string>& texts, int spiralType, int regionMask,
                 const std::vector<std::string>& drawNames) {
    if (texts.size() != static_cast<std::size_t>(kestrune::kFieldCount)) throw py::value_error("37 texts");
    const auto draws = drawsNamed(drawNames);
    kestrune::MemoryPanel panel;
    for (int n = 1; n <= kestrune::kFieldCount; ++n) panel.setText(n, texts[static_cast<std::size_t>(n - 1)]);
    Image image({kSize, kSize, 3});
    std::uint8_t* rgb = image.mutable_data();
    bool drawn = false;
    std::optional<Stop> stop;
    {
        py::gil_scoped_release released;
        StartupControlWords controlWords;
        kestrune::Picture picture;
        kestrune::Drawing drawing{panel, picture, spiralType, regionMask};
        for (std::size_t i = 0; i < draws.size() && !stop; ++i) {
            try {
                draws[i](drawing);
            } catch (const kestrune::Exception& e) {
                stop = stopOf(i, e);
            }
        }
        if (const kestrune::Surface* surface = picture.surface()) {
            copyRgb(*surface, rgb);
            drawn = true;
        }
    }
    py::list after;
    for (int n = 1; n <= kestrune::kFieldCount; ++n) after.append(py::bytes(panel.text(n)));
    py::object stopped = py::none();
    if (stop) {
        stopped = py::make_tuple(stop->draw, stop->kind, py::bytes(stop->message), py::bytes(stop->boxText),
                                 stop->field, stop->point);
    }
    return py::make_tuple(drawn ? py::object(image) : py::none(), after, stopped);
}

using Chunks = std::vector<std::pair<std::string, std::string>>;

// Writes the picture as the renderer does: a BMP, or a PNG carrying the
// given text chunks. Returns None, or the file error's kind and box text.
py::object writePicture(const Image& image, const std::string& path, const std::optional<Chunks>& pngTexts) {
    if (image.ndim() != 3 || image.shape(0) != kSize || image.shape(1) != kSize || image.shape(2) != 3) {
        throw py::value_error("the image must be 512 x 512 x 3");
    }
    const kestrune::Surface surface = surfaceOf(image.data());
    std::optional<std::pair<std::string, std::string>> failure;
    {
        py::gil_scoped_release released;
        try {
            if (pngTexts) {
                std::vector<kestrune::TextChunk> texts;
                for (const auto& [keyword, text] : *pngTexts) texts.push_back({keyword, text});
                kestrune::writeFileAtomically(path, kestrune::encodePng(surface, texts));
            } else {
                kestrune::writeFileAtomically(path, kestrune::encodeBmp(surface));
            }
        } catch (const kestrune::EFCreateError& e) {
            failure.emplace("EFCreateError", kestrune::errorBoxText(e.message()));
        } catch (const kestrune::EWriteError& e) {
            failure.emplace("EWriteError", kestrune::errorBoxText(e.message()));
        }
    }
    if (!failure) return py::none();
    return py::make_tuple(failure->first, py::bytes(failure->second));
}

// A parameter file's or a PNG's settings: field number -> text, and the two
// selections or None. A malformed file raises ValueError with the message as
// bytes (it may quote any bytes of the file).
py::tuple parseParams(const std::string& bytes, const std::string& fileName) {
    kestrune::Params params;
    try {
        params = kestrune::hasPngSignature(bytes) ? kestrune::parsePngParams(bytes, fileName)
                                                  : kestrune::parseParamsText(bytes, fileName);
    } catch (const kestrune::ParamsError& e) {
        PyErr_SetObject(PyExc_ValueError, py::bytes(e.what()).ptr());
        throw py::error_already_set();
    }
    py::dict texts;
    for (const auto& [n, text] : params.texts) texts[py::int_(n)] = py::bytes(text);
    return py::make_tuple(texts, params.spiralType, params.regionMask);
}

// Why a text cannot go into a parameter file (png false) or a PNG, or None.
std::optional<std::string> uncarriable(const std::string& text, bool png) {
    return kestrune::uncarriable(text, png ? kestrune::Carrier::Png : kestrune::Carrier::Text);
}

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
    m.def("render", &render, py::arg("texts"), py::arg("spiral_type"), py::arg("region_mask"),
          py::arg("draws"));
    m.def("write_picture", &writePicture, py::arg("image"), py::arg("path"), py::arg("png_texts"));
    m.def("parse_params", &parseParams, py::arg("data"), py::arg("file_name"));
    m.def("uncarriable", &uncarriable, py::arg("text"), py::arg("png"));
    m.def("fields", &fields);
    m.attr("version") = KESTRUNE_VERSION;
}
