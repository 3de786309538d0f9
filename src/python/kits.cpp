// Kits for Python: write_kit's ladder, figures and files made by the
// renderer's own kit writer (kit/kit_writer.h), without the GIL, so a kit
// written from Python is the renderer's to the byte.
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "binding.h"
#include "kit/kit_writer.h"
#include "record/carriable.h"
#include "record/record.h"

namespace kestrune::python {

namespace {

// What kept the kit from being written. A draw's stop comes with the
// rung's record, so the Python layer can draw it again for its DrawError;
// a file's with its error's kind, errno and name.
// A rung's record as the Python layer makes one: texts, selections, sampling.
struct RungState {
    std::vector<py::bytes> texts;
    int spiralType = 0;
    int regionMask = 1;
    FigureSampling sampling;
};

struct KitProblemState {
    std::size_t figure = 0;
    int size = 0;
    std::optional<RungState> record;  // a draw that stopped: the rung's
    py::bytes boxText;
    py::bytes reason;
    std::string fileKind;  // "" for a draw
    int errorNumber = 0;
    py::bytes path;
    bool outOfMemory = false;
};

struct KitResultState {
    int status = 0;
    std::optional<std::string> json;  // kit.json's text, when written
    std::vector<KitProblemState> problems;
    std::uint64_t drawn = 0, reused = 0;
};

RungState stateOf(const Record& record) {
    RungState state{{}, record.spiralType, record.regionMask, {record.sampling, record.angle}};
    for (int n = 1; n <= kFieldCount; ++n) state.texts.emplace_back(record.panel.text(n));
    return state;
}

KitProblemState problemState(const KitJob& job, const KitProblem& p) {
    KitProblemState out{
        p.figure,   p.size,        std::nullopt,      py::bytes(p.boxText), py::bytes(p.reason),
        p.fileKind, p.errorNumber, py::bytes(p.path), p.outOfMemory};
    if (p.stop) out.record = stateOf(rungRecord(job.figures[p.figure].record, p.size, job.ladder.degText));
    return out;
}

// The size and depth a kit refuses, in the renderer's words spelt as keywords.
void refuseSampling(const std::optional<std::string>& size, const std::optional<std::string>& depth) {
    if (size) throw py::value_error(kitSizeRefused(kKeywords, "write_kit"));
    if (depth && *depth == "16") throw py::value_error(kitDepthRefused(kKeywords, "write_kit"));
}

KitResultState writeKitFor(const std::string& folder, const std::string& deg, const std::string& ppd,
                           const std::string& step, const RecordState& base, const SweepAxes& axes,
                           const std::string& ids, const std::optional<std::string>& size,
                           const std::optional<std::string>& depth, int threads) {
    refuseSampling(size, depth);
    const Sweep sweep = sweepOf(axes);
    const OutPattern pattern(ids, sweep, "ids");
    checkNames({&pattern}, sweep);
    KitJob job;
    job.folder = folder;
    job.ladder = ladderOf(kKeywords, {deg, ppd, step, false});
    job.figures = kitFigures(sweep, recordOf(base), pattern);
    job.software = software();
    job.threads = threads;
    for (const KitFigureJob& figure : job.figures) {
        if (const auto why = uncarriableField(figure.record.panel, Carrier::Png))
            throw py::value_error(*why + ": a kit's rungs cannot carry it");
    }
    KitOutcome outcome;
    {
        const py::gil_scoped_release released;
        outcome = writeKit(job);
    }
    KitResultState result{outcome.status, std::nullopt, {}, outcome.drawn, outcome.reused};
    if (outcome.status == KitOutcome::kKitWritten) result.json = outcome.json;
    for (const KitProblem& p : outcome.problems) result.problems.push_back(problemState(job, p));
    return result;
}

}  // namespace

void bindKits(py::module_& m) {
    py::class_<RungState>(m, "RungRecord")
        .def_readonly("texts", &RungState::texts)
        .def_readonly("spiral_type", &RungState::spiralType)
        .def_readonly("region_mask", &RungState::regionMask)
        .def_readonly("sampling", &RungState::sampling);
    py::class_<KitProblemState>(m, "KitProblem")
        .def_readonly("figure", &KitProblemState::figure)
        .def_readonly("size", &KitProblemState::size)
        .def_readonly("record", &KitProblemState::record)
        .def_readonly("box_text", &KitProblemState::boxText)
        .def_readonly("reason", &KitProblemState::reason)
        .def_readonly("file_kind", &KitProblemState::fileKind)
        .def_readonly("errno", &KitProblemState::errorNumber)
        .def_readonly("path", &KitProblemState::path)
        .def_readonly("out_of_memory", &KitProblemState::outOfMemory);
    py::class_<KitResultState>(m, "KitResult")
        .def_readonly("status", &KitResultState::status)
        .def_readonly("json", &KitResultState::json)
        .def_readonly("problems", &KitResultState::problems)
        .def_readonly("drawn", &KitResultState::drawn)
        .def_readonly("reused", &KitResultState::reused);
    m.def("write_kit", &writeKitFor, py::arg("folder"), py::arg("deg"), py::arg("ppd"), py::arg("step"),
          py::arg("base"), py::arg("axes"), py::arg("ids"), py::arg("size") = py::none(),
          py::arg("depth") = py::none(), py::arg("threads") = 0);
}

}  // namespace kestrune::python
