#include "cli/kit_run.h"

#include <cstdio>
#include <string>

#include "cli/figure_files.h"
#include "kit/kit_writer.h"

namespace kestrune {

namespace {

KitJob jobOf(const Options& o) {
    return {*o.kit, o.ladder, kitFigures(o.sweep, o.record(), *o.outPattern), softwareName(), {}};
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
