#include "cli/sweep_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "cli/progress_line.h"
#include "picture/file_target.h"
#include "picture/picture_file.h"
#include "record/messages.h"
#include "record/pixel_hash.h"
#include "sweep/manifest.h"

namespace kestrune {

namespace {

// The manifest: written row by row as figures are done, so a stopped sweep
// leaves the rows it finished. Where it goes follows the picture's rules: a
// link is followed, a device, FIFO or a descriptor's file (/dev/stdout >>
// log) is written in place (added to), and only a plain file is started
// afresh (through its own inode, so its permissions stay).
class ManifestFile {
public:
    explicit ManifestFile(const std::string& path) : path_(path) {
        if (path == "-") {
            fd_ = STDOUT_FILENO;
            return;
        }
        try {
            const FileTarget target = fileTarget(path);
            using Kind = FileTarget::Kind;
            if (target.kind == Kind::Directory) {
                openError_ = EISDIR;
                return;
            }
            const int how =
                target.kind == Kind::Other ? (S_ISREG(target.mode) ? O_APPEND : 0) : O_CREAT | O_TRUNC;
            fd_ = ::open(target.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | how, 0666);
            openError_ = fd_ < 0 ? errno : 0;
        } catch (const FileError& e) {
            openError_ = e.errorNumber();
        }
    }
    ~ManifestFile() {
        if (fd_ > STDOUT_FILENO) ::close(fd_);
    }
    ManifestFile(const ManifestFile&) = delete;
    ManifestFile& operator=(const ManifestFile&) = delete;

    // "" when written, else why not.
    std::string write(std::string_view text) {
        if (fd_ < 0) return "cannot create " + path_ + ": " + std::strerror(openError_);
        try {
            // A reader that goes away (--manifest - | head) is a write error, not a signal.
            writeAllTo(fd_, std::vector<std::uint8_t>(text.begin(), text.end()), path_);
        } catch (const FileError& e) {
            return whyFileFailed(e);
        }
        return "";
    }

private:
    std::string path_;
    int fd_ = -1;
    int openError_ = 0;
};

std::uint64_t figuresIn(const Sweep& sweep, const Shard& shard) {
    return sweep.size() > shard.index ? (sweep.size() - shard.index + shard.count - 1) / shard.count : 0;
}

int worse(int a, int b) {
    const auto rank = [](int s) { return s == kDrawStopped ? 2 : s == kNotWritten ? 1 : 0; };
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
ManifestRow sweepFigure(const SweepJob& job, std::uint64_t i, ProgressLine& progress) {
    std::vector<std::string> values = job.sweep.valuesAt(i);
    const Record record = job.sweep.apply(job.base, values);
    const Figure figure = renderFigure(record);
    FigureFiles files{std::nullopt, job.format, std::nullopt, job.keepPartial};
    if (job.picture) files.picture = job.picture->nameFor(i, values);
    if (job.record) files.record = job.record->nameFor(i, values);
    std::vector<FileFailure> failures;
    const int status = writeFigureFiles(record, figure, files, &failures);
    if (figure.stop || !failures.empty()) {
        progress.clear();
        reportFigure(i, figure, failures);
    }
    ManifestRow row;
    row.index = i;
    row.file = files.picture.value_or("");
    row.values = std::move(values);
    row.status = status;
    row.error = figure.stop ? figure.stop->boxText : failures.empty() ? "" : failures[0].boxText;
    if (job.manifest) row.sha256 = pixelSha256(figure.picture);
    return row;
}

// The manifest's header, written by shard 0 only; false after saying why
// the manifest cannot be written.
bool startManifest(ManifestFile& manifest, const SweepJob& job) {
    const std::string why = manifest.write(job.shard.index == 0 ? manifestHeader(job.sweep) : "");
    if (why.empty()) return true;
    std::fprintf(stderr, "kestrune-render: %s\n", why.c_str());
    return false;
}

}  // namespace

int runSweep(const SweepJob& job) {
    std::optional<ManifestFile> manifest;
    if (job.manifest && !startManifest(manifest.emplace(*job.manifest), job)) return kNotWritten;
    ProgressLine progress(figuresIn(job.sweep, job.shard));
    int status = kOk;
    for (std::uint64_t i = job.shard.index; i < job.sweep.size(); i += job.shard.count) {
        const ManifestRow row = sweepFigure(job, i, progress);
        status = worse(status, row.status);
        if (manifest) {
            const std::string why = manifest->write(manifestLine(row));
            if (!why.empty()) {
                progress.clear();
                std::fprintf(stderr, "kestrune-render: %s\n", why.c_str());
                return worse(status, kNotWritten);
            }
        }
        progress.figureDone();
    }
    progress.finish();
    return status;
}

}  // namespace kestrune
