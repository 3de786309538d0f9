// What the binding's files share: the record and the figure as the Python
// layer hands them over, the array a figure's picture fills, and the render
// that fills it without the GIL. Each bind function adds one file's names
// to the module _kestrune.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "record/figure.h"
#include "record/record.h"
#include "sweep/sweep.h"

namespace kestrune::python {

namespace py = pybind11;

using Texts = std::vector<std::string>;

// The writer records name: the renderer's very bytes.
const std::string& software();

// A record's figure as the engine holds it, which a Python Record keeps as
// the binding gives it (kestrune._kestrune.Sampling): the sampling and the
// visual angle, the window's figure by default.
struct FigureSampling {
    Sampling sampling;
    VisualAngle angle;
    bool operator==(const FigureSampling&) const = default;
};

// A record as the Python layer hands it over: the 37 texts before the
// draws, the two selections, the draw names, the sampling and the dpi.
struct RecordState {
    Texts texts;
    int spiralType = 0;
    int regionMask = 1;
    std::vector<std::string> draws;
    FigureSampling sampling;
    std::uint32_t dpi = 0;
};

// The engine's record of a state (ValueError unless it holds 37 texts).
Record recordOf(const RecordState& state);

// A figure as the Python layer holds it: the texts after the draws, the
// picture (None when empty), and where a draw stopped: its index and the
// error box's text. The draw's name and the count come from the record.
struct FigureState {
    Texts texts;
    std::optional<py::array> image;
    std::optional<std::size_t> stoppedAt;
    std::string boxText;
};

// The engine's figure of a state drawn from this record: its texts, its
// picture filled from the image, its stop.
Figure figureOf(const FigureState& state, const Record& record);

// The side and depth of an image as Python holds it: (N, N, 3) of uint8, or
// of uint16 for a 16-bit figure, N a figure's size (ValueError otherwise).
Sampling imageSampling(const py::array& image);

// The surface showing the image (imageSampling's side and depth).
void fillFrom(Surface& surface, const py::array& image);

// Where and why a draw stopped. Texts the engine made stay bytes: they may
// quote any bytes of a field.
struct StopState {
    std::size_t drawIndex = 0;  // from 0
    std::string kind;           // "EConvertError" ...
    py::bytes message;
    py::bytes boxText;
    std::optional<int> field;                  // the rejected field's number
    std::optional<std::pair<int, int>> point;  // the grid point (x, y) of a fault
    py::bytes reason;                          // in English
};

// What a render leaves: the picture (None when no draw touched it), the
// texts afterwards, and the stop or None.
struct RenderResult {
    py::object image;
    std::vector<py::bytes> texts;
    std::optional<StopState> stop;
    std::optional<std::string> sha256;  // the pixels' SHA-256, None with no picture
};

// The figure renderIt(sink) makes at this sampling, rendered without the
// GIL, as Python takes it; progress, when not None, is told the progress
// positions. threads: the most the draws spread over (DrawPool::Limit), 0
// for as many as the CPUs the process may use. Memory the figure cannot
// have is a MemoryError saying which figure and what it needs
// (record/figure_memory.h).
using RenderFigure = std::function<Figure(const Picture::ProgressSink&)>;
RenderResult rendered(const Sampling& sampling, const py::object& progress, const RenderFigure& renderIt,
                      int threads = 0);

// Sweep axes as the Python layer hands them over: a name with its values
// as `--sweep` takes them ("250:1000:250", "V1,V2") or as a list of texts,
// which may hold commas. The sweep they make (std::invalid_argument,
// ValueError in Python, for a malformed one).
using SweepValues = std::variant<std::string, std::vector<std::string>>;
using SweepAxes = std::vector<std::pair<std::string, SweepValues>>;
Sweep sweepOf(const SweepAxes& axes);

void bindRecords(py::module_& m);
void bindRendering(py::module_& m);
void bindPictures(py::module_& m);
void bindSweeps(py::module_& m);
void bindKits(py::module_& m);
void bindTables(py::module_& m);

}  // namespace kestrune::python
