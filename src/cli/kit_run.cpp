#include "cli/kit_run.h"

#include <cstdio>
#include <string>

#include "cli/figure_files.h"
#include "kit/kit_writer.h"

namespace kestrune {

namespace {

KitJob jobOf(const Options& o) {
    KitJob job{*o.kit, o.ladder, {}, softwareName(), {}};
    const Record base = o.record();
    for (std::uint64_t i = 0; i < o.sweep.size(); ++i) {
        const std::vector<std::string> values = o.sweep.valuesAt(i);
        KitFigureJob figure{o.outPattern->nameFor(i, values), {}, o.sweep.apply(base, values)};
        for (std::size_t a = 0; a < values.size(); ++a)
            figure.values.emplace_back(o.sweep.axes()[a].name(), values[a]);
        job.figures.push_back(std::move(figure));
    }
    return job;
}

void report(const KitJob& job, const KitProblem& p) {
    if (p.size == 0) {
        std::fprintf(stderr, "%s\nkestrune-render: %s\n", p.boxText.c_str(), p.reason.c_str());
        return;
    }
    std::fprintf(stderr, "kestrune-render: figure %zu (id %s), rung of %d pixels: %s\n", p.figure,
                 job.figures[p.figure].id.c_str(), p.size, p.reason.c_str());
}

}  // namespace

int runKit(const Options& options) {
    const KitJob job = jobOf(options);
    const KitOutcome outcome = writeKit(job);
    for (const KitProblem& p : outcome.problems) report(job, p);
    if (outcome.status != KitOutcome::kKitWritten) {
        std::fprintf(stderr,
                     "kestrune-render: %s/kit.json not written; the kit there before, if any, is as it was\n",
                     job.folder.c_str());
    }
    return outcome.status;
}

}  // namespace kestrune
