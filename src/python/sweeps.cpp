// Sweeps for Python: the combinations of sweep axes in the renderer's
// order, and one combination rendered from the base record as the
// renderer's sweep renders it.
#include <pybind11/stl.h>

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "binding.h"
#include "sweep/sweep.h"

namespace kestrune::python {

namespace {

// One figure of a sweep: the record its combination made of the base (its
// texts and selections; the draws are the base's) and what it left.
struct SweepFigureState {
    std::vector<py::bytes> texts;
    int spiralType = 0;
    int regionMask = 1;
    FigureSampling sampling;  // the base's, or the combination's where it sweeps one
    RenderResult result;
};

// The combinations of the axes, in the renderer's order.
class SweepOrder {
public:
    explicit SweepOrder(const SweepAxes& axes) : sweep_(sweepOf(axes)) {}
    std::uint64_t size() const { return sweep_.size(); }
    std::vector<py::bytes> valuesAt(std::uint64_t i) const {
        if (i >= sweep_.size()) throw py::index_error();
        std::vector<py::bytes> values;
        for (const std::string& v : sweep_.valuesAt(i)) values.emplace_back(v);
        return values;
    }
    SweepFigureState render(const RecordState& base, std::uint64_t i, const py::object& progress,
                            int threads) const {
        if (i >= sweep_.size()) throw py::index_error();
        const Record start = recordOf(base);
        // The image is made before the draw, at the combination's own sampling.
        const Record combination = sweep_.apply(start, sweep_.valuesAt(i));
        SweepFigure done;
        SweepFigureState out;
        out.sampling = {combination.sampling, combination.angle};
        out.result = rendered(
            combination.sampling, progress,
            [&](const Picture::ProgressSink& sink) {
                done = renderSweepFigure(sweep_, start, i, sink);
                return std::move(done.figure);
            },
            threads);
        for (int n = 1; n <= kFieldCount; ++n) out.texts.emplace_back(done.record.panel.text(n));
        out.spiralType = done.record.spiralType;
        out.regionMask = done.record.regionMask;
        return out;
    }

private:
    Sweep sweep_;
};

}  // namespace

Sweep sweepOf(const SweepAxes& axes) {
    std::vector<SweepAxis> parsed;
    for (const auto& [name, values] : axes) {
        if (const auto* spec = std::get_if<std::string>(&values)) {
            parsed.push_back(SweepAxis::parse(name + "=" + *spec, KeySet::SweepKeys));
        } else {
            parsed.push_back(
                SweepAxis::of(name, std::get<std::vector<std::string>>(values), KeySet::SweepKeys));
        }
    }
    return Sweep(std::move(parsed));
}

void bindSweeps(py::module_& m) {
    py::class_<SweepFigureState>(m, "SweepFigure")
        .def_readonly("texts", &SweepFigureState::texts)
        .def_readonly("spiral_type", &SweepFigureState::spiralType)
        .def_readonly("region_mask", &SweepFigureState::regionMask)
        .def_readonly("sampling", &SweepFigureState::sampling)
        .def_readonly("result", &SweepFigureState::result);
    py::class_<SweepOrder>(m, "SweepOrder")
        .def(py::init<const SweepAxes&>(), py::arg("axes"))
        .def("__len__", &SweepOrder::size)
        .def("values_at", &SweepOrder::valuesAt, py::arg("index"))
        .def("render", &SweepOrder::render, py::arg("base"), py::arg("index"),
             py::arg("progress") = py::none(), py::arg("threads") = 0);
}

}  // namespace kestrune::python
