#include "cli/sweep_run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>

#include "cli/manifest_file.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "picture/file_target.h"
#include "picture/picture_file.h"
#include "record/messages.h"
#include "record/pixel_hash.h"
#include "sweep/manifest.h"

namespace kestrune {

namespace {

std::uint64_t figuresIn(const Sweep& sweep, const Shard& shard) {
    return sweep.size() > shard.index ? (sweep.size() - shard.index + shard.count - 1) / shard.count : 0;
}

// A file not written ends the sweep, so its status wins over a draw's.
int worse(int a, int b) {
    const auto rank = [](int s) { return s == kNotWritten ? 2 : s == kDrawStopped ? 1 : 0; };
    return rank(b) > rank(a) ? b : a;
}

// One line for each thing that went wrong with figure i, in English.
void reportFigure(std::uint64_t i, const Figure& figure, const std::vector<FileFailure>& failures) {
    const auto index = static_cast<unsigned long long>(i);
    if (figure.stop)
        std::fprintf(stderr, "kestrune-render: figure %llu: %s\n", index, describe(*figure.stop).c_str());
    for (const FileFailure& f : failures) {
        std::fprintf(stderr, "kestrune-render: figure %llu: %s\n", index, f.reason.c_str());
    }
}

// Figure i rendered and its files written, a failure reported on stderr;
// its manifest row (the pixels' hash only when a manifest is written).
// *notWritten tells whether a file could not be written.
ManifestRow sweepFigure(const SweepJob& job, std::uint64_t i, ProgressLine& progress, bool* notWritten) {
    SweepFigure done = renderSweepFigure(job.sweep, job.base, i);
    const Record& record = done.record;
    const Figure& figure = done.figure;
    std::vector<std::string>& values = done.values;
    FigureFiles files{std::nullopt, job.format, std::nullopt, job.keepPartial};
    if (job.picture) files.picture = job.picture->nameFor(i, values);
    if (job.record) files.record = job.record->nameFor(i, values);
    std::vector<FileFailure> failures;
    const int status = writeFigureFiles(record, figure, files, &failures);
    *notWritten = !failures.empty();
    if (figure.stop || !failures.empty()) {
        progress.clear();
        reportFigure(i, figure, failures);
    }
    ManifestRow row;
    row.index = i;
    row.file = files.picture.value_or("");
    row.values = std::move(values);
    row.status = status;
    if (figure.stop) {
        row.error = manifestError(figure.stop->boxText, describe(*figure.stop));
    } else if (!failures.empty()) {
        row.error = manifestError(failures[0].boxText, failures[0].reason);
    }
    if (job.manifest) row.sha256 = pixelSha256(figure.picture);
    return row;
}

bool fileCarries(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return bytes.find(text) != std::string::npos;
}

// Whether a figure's last row says it was written and its files still hold
// those pixels: its picture decodes to the row's SHA-256, its record names it.
bool stillDone(const SweepJob& job, const ManifestRow& row) {
    const std::vector<std::string> values = job.sweep.valuesAt(row.index);
    if (row.status != kOk || row.values != values) return false;
    const std::string picture = job.picture ? job.picture->nameFor(row.index, values) : "";
    if (row.file != picture) return false;
    if (job.picture && filePixelSha256(picture) != row.sha256) return false;
    return !job.record ||
           (!row.sha256.empty() && fileCarries(job.record->nameFor(row.index, values),
                                               "# SHA-256 of the pixels: " + row.sha256 + "\n"));
}

// The manifest started: its header written or checked, and what it holds
// weighed against this run before any draw. With --resume the figures it
// shows done go into *done; without, any row for a figure of this run is a
// usage error. kOk, or the status the sweep ends with.
int startManifest(ManifestFile& manifest, const SweepJob& job, std::set<std::uint64_t>* done) {
    const ManifestFile::Start start = manifest.start(job.sweep, job.shard.index == 0);
    if (!start.notWritten.empty()) {
        std::fprintf(stderr, "kestrune-render: %s\n", start.notWritten.c_str());
        return kNotWritten;
    }
    if (!start.unusable.empty()) return reportUsageError(start.unusable);
    for (const auto& [index, row] : start.rows) {
        if (!job.shard.holds(index)) continue;
        if (!job.resume) {
            return reportUsageError("--manifest " + manifest.path() + " already holds a row for figure " +
                                    std::to_string(index) +
                                    ", which this run would draw (--resume draws only those not done)");
        }
        if (stillDone(job, row)) done->insert(index);
    }
    return kOk;
}

// Every folder the run's files go into takes a new file: one is made and
// removed there (whatever the permission bits say, that is what counts,
// for root too). kOk, or kNotWritten after saying which folder and why.
int checkFolders(const SweepJob& job, const std::set<std::uint64_t>& done) {
    std::set<std::string> folders;
    for (std::uint64_t i = job.shard.index; i < job.sweep.size(); i += job.shard.count) {
        if (done.contains(i)) continue;
        const std::vector<std::string> values = job.sweep.valuesAt(i);
        for (const auto* pattern : {&job.picture, &job.record}) {
            if (*pattern) folders.insert(folderOf((*pattern)->nameFor(i, values)));
        }
    }
    for (const std::string& folder : folders) {
        std::string probe = folder + "/.kestrune-probe-XXXXXX";
        const int fd = ::mkstemp(probe.data());
        if (fd < 0) {
            std::fprintf(stderr, "kestrune-render: cannot write into the folder %s: %s\n", folder.c_str(),
                         std::strerror(errno));
            return kNotWritten;
        }
        ::close(fd);
        ::unlink(probe.c_str());
    }
    return kOk;
}

}  // namespace

int runSweep(const SweepJob& job) {
    std::optional<ManifestFile> manifest;
    std::set<std::uint64_t> done;
    if (job.manifest) {
        if (const int status = startManifest(manifest.emplace(*job.manifest), job, &done); status != kOk)
            return status;
    }
    if (const int status = checkFolders(job, done); status != kOk) return status;
    ProgressLine progress(figuresIn(job.sweep, job.shard) - done.size());
    int status = kOk;
    for (std::uint64_t i = job.shard.index; i < job.sweep.size(); i += job.shard.count) {
        if (done.contains(i)) continue;
        bool notWritten = false;
        const ManifestRow row = sweepFigure(job, i, progress, &notWritten);
        status = worse(status, row.status);
        const std::string why = manifest ? manifest->append(manifestLine(row)) : "";
        if (!why.empty()) {
            progress.clear();
            std::fprintf(stderr, "kestrune-render: %s\n", why.c_str());
        }
        // The first file that cannot be written ends the sweep: the next would fail alike.
        if (notWritten || !why.empty()) return kNotWritten;
        progress.figureDone(row.status != kOk);
    }
    progress.finish();
    return status;
}

}  // namespace kestrune
