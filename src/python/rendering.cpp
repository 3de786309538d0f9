// Rendering for Python: a record's draws run without the GIL into the array
// Python keeps, the pixels' SHA-256 taken on the way, progress told to a
// Python callable, and where a draw stopped.
#include <pybind11/stl.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding.h"
#include "panel/errors.h"
#include "record/figure_memory.h"
#include "record/pixel_hash.h"
#include "record/sampling_options.h"
#include "render/numeric/faults.h"
#include "render/pass/draw_pool.h"

namespace kestrune::python {

namespace {

// The engine's name of an error's kind, as the Python layer maps it.
std::string kindOf(const Exception& e) {
    if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
    if (const FaultKind* kind = faultKindOf(e)) return std::string(kind->className);
    return "Exception";
}

StopState stopOf(const DrawStop& stop) {
    try {
        std::rethrow_exception(stop.error);
    } catch (const Exception& e) {
        StopState out{stop.position - 1, kindOf(e),    py::bytes(e.message()), py::bytes(stop.boxText),
                      e.field(),         std::nullopt, py::bytes(stop.reason)};
        if (const auto p = e.point()) out.point.emplace(p->x, p->y);
        return out;
    }
}

// A MemoryError naming the figure and the memory it takes.
[[noreturn]] void raiseNoMemory(const Sampling& sampling) {
    PyErr_SetString(PyExc_MemoryError, notEnoughMemory(sampling).c_str());
    throw py::error_already_set();
}

// The array a figure of this sampling fills: (N, N, 3), uint8, or uint16
// for a 16-bit figure.
py::array imageFor(const Sampling& sampling) {
    const std::vector<py::ssize_t> shape{sampling.size, sampling.size, 3};
    try {
        if (sampling.depth == 16) return py::array_t<std::uint16_t>(shape);
        return py::array_t<std::uint8_t>(shape);
    } catch (const py::error_already_set& e) {
        if (e.matches(PyExc_MemoryError)) raiseNoMemory(sampling);
        throw;
    }
}

// The surface's rows into the array imageFor made (row 0 at the top, red,
// green, blue), and the pixels' SHA-256, taken over the rows as the PNG
// stores them (16-bit samples big-endian): the rows just made, rather than
// the surface's converted once more. No Python object is touched.
std::string copyRows(const Surface& surface, std::uint8_t* out, std::size_t bytes) {
    const std::size_t rowBytes = surface.rgbRowBytes() * (surface.deep() ? 2 : 1);
    for (int y = 0; y < surface.side(); ++y) {
        std::uint8_t* row = out + static_cast<std::size_t>(y) * rowBytes;
        if (surface.deep()) {
            surface.rgb16Row(y, row);
        } else {
            surface.rgbRow(y, row);
        }
    }
    std::string sha256 = rgbSha256({out, bytes});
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
    Picture::ProgressSink sink() {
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

RenderResult render(const RecordState& state, const py::object& progress, int threads) {
    const Record record = recordOf(state);
    return rendered(
        record.sampling, progress,
        [&](const Picture::ProgressSink& sink) { return renderFigure(record, sink); }, threads);
}

}  // namespace

RenderResult rendered(const Sampling& sampling, const py::object& progress, const RenderFigure& renderIt,
                      int threads) {
    py::array image = imageFor(sampling);
    auto* rgb = static_cast<std::uint8_t*>(image.mutable_data());
    const auto bytes = static_cast<std::size_t>(image.nbytes());
    ProgressRelay relay(progress);
    Figure figure;
    std::string sha256;
    bool outOfMemory = false;
    {
        const py::gil_scoped_release released;
        const DrawPool::Limit limit(threads);
        try {
            figure = renderIt(relay.sink());
            if (const Surface* surface = figure.picture.surface()) sha256 = copyRows(*surface, rgb, bytes);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;  // raised with the GIL held again
        }
    }
    relay.raiseKept();
    if (outOfMemory) raiseNoMemory(sampling);
    RenderResult result{
        figure.picture.empty() ? py::object(py::none()) : py::object(image), {}, std::nullopt, std::nullopt};
    if (!sha256.empty()) result.sha256 = sha256;
    for (int n = 1; n <= kFieldCount; ++n) result.texts.emplace_back(figure.panel.text(n));
    if (figure.stop) result.stop = stopOf(*figure.stop);
    return result;
}

void bindRendering(py::module_& m) {
    py::class_<StopState>(m, "DrawStop")
        .def_readonly("draw_index", &StopState::drawIndex)
        .def_readonly("kind", &StopState::kind)
        .def_readonly("message", &StopState::message)
        .def_readonly("box_text", &StopState::boxText)
        .def_readonly("field", &StopState::field)
        .def_readonly("point", &StopState::point)
        .def_readonly("reason", &StopState::reason);
    py::class_<RenderResult>(m, "RenderResult")
        .def_readonly("image", &RenderResult::image)
        .def_readonly("texts", &RenderResult::texts)
        .def_readonly("stop", &RenderResult::stop)
        .def_readonly("sha256", &RenderResult::sha256);
    m.def("render", &render, py::arg("record"), py::arg("progress") = py::none(), py::arg("threads") = 0);
    // The threads keyword's text read as --threads reads its value.
    m.def(
        "threads_of",
        [](const std::string& text) {
            return wholeOption(kKeywords, "threads", text, 1, DrawPool::kMaxThreads);
        },
        py::arg("text"));
}

}  // namespace kestrune::python
