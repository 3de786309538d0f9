#include "cli/kit_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/figure_files.h"
#include "kit/kit_writer.h"

namespace kestrune {

namespace {

// On a terminal, a line on stderr redrawn at most four times a second:
// the rungs done, the share of the samples drawn and the time left.
class KitLine {
public:
    void update(const KitProgress& p) {
        const auto now = Clock::now();
        if (p.rungsDone < p.rungs && now - lastDrawn_ < std::chrono::milliseconds(250)) return;
        lastDrawn_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double share =
            p.samples > 0 ? static_cast<double>(p.samplesDone) / static_cast<double>(p.samples) : 1;
        char line[160];
        if (p.rungsDone < p.rungs) {
            std::snprintf(line, sizeof line, "\r%zu/%zu rungs, %d %% drawn, %.0f s left", p.rungsDone,
                          p.rungs, static_cast<int>(share * 100),
                          share > 0 ? seconds * (1 - share) / share : 0.0);
        } else {
            std::snprintf(line, sizeof line, "\r%zu rungs done in %.1f s", p.rungs, seconds);
        }
        std::fprintf(stderr, "%-60s", line);
        std::fflush(stderr);
        shown_ = true;
    }
    // A line end after the line, before anything else is said.
    void end() {
        if (shown_) std::fputc('\n', stderr);
    }

private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now(), lastDrawn_ = start_;
    bool shown_ = false;
};

KitJob jobOf(const Options& o) {
    KitJob job;
    job.folder = *o.kit;
    job.ladder = o.ladder;
    job.figures = kitFigures(o.sweep, o.record(), *o.outPattern);
    job.software = softwareName();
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
    KitJob job = jobOf(options);
    const auto line = std::make_shared<KitLine>();
    if (::isatty(STDERR_FILENO) == 1) job.progress = [line](const KitProgress& p) { line->update(p); };
    const KitOutcome outcome = writeKit(job);
    line->end();
    for (const KitProblem& p : outcome.problems) report(job, p);
    if (outcome.status != KitOutcome::kKitWritten) {
        std::fprintf(stderr,
                     "kestrune-render: %s/kit.json not written; the kit there before, if any, is as it was\n",
                     job.folder.c_str());
    }
    return outcome.status;
}

}  // namespace kestrune
