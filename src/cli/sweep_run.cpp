#include "cli/sweep_run.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/draw_progress.h"
#include "cli/manifest_file.h"
#include "cli/options.h"
#include "cli/progress_line.h"
#include "picture/file_target.h"
#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "record/figure_memory.h"
#include "record/messages.h"
#include "record/pixel_hash.h"
#include "record/verify.h"
#include "sweep/manifest.h"

namespace kestrune {

namespace {

std::uint64_t figuresIn(const Sweep& sweep, const Shard& shard) {
    return sweep.size() > shard.index ? (sweep.size() - shard.index + shard.count - 1) / shard.count : 0;
}

// A file not written ends the sweep, so its status wins over the others; a
// figure without the memory it needed wins over a draw that stopped.
int worse(int a, int b) {
    const auto rank = [](int s) {
        return s == kNotWritten ? 3 : s == kNoMemory ? 2 : s == kDrawStopped ? 1 : 0;
    };
    return rank(b) > rank(a) ? b : a;
}

// A figure drawn, or the one the memory was not there for.
struct Drawn {
    SweepFigure figure;
    bool outOfMemory = false;
};

// The figure's values and record, for its row, when it could not be drawn.
Drawn withoutMemory(const SweepJob& job, std::uint64_t i) {
    Drawn drawn;
    drawn.figure.values = job.sweep.valuesAt(i);
    drawn.figure.record = job.sweep.apply(job.base, drawn.figure.values);
    drawn.outOfMemory = true;
    return drawn;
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

// A sweep's files made durable in groups of this many figures, or of those
// done within this time, whichever comes first: one flush to disk for the
// group instead of one for each file, and no row waits long for its files.
constexpr std::size_t kGroupFigures = 16;
constexpr auto kGroupTime = std::chrono::seconds(1);

// The figures' files and manifest rows, on a thread of their own, so that
// the next figure is drawn while one is encoded and written. Rows keep the
// figures' order, and each is added only once its figure's files are on
// disk (FileBatch), so that nothing a manifest reports is lost. Where the
// system starts no thread, the figures are written as they are handed over.
class FigureWriter {
public:
    FigureWriter(const SweepJob& job, ManifestFile* manifest, ProgressLine& progress)
        : job_(job), manifest_(manifest), progress_(progress) {
        try {
            thread_ = std::thread([this] { loop(); });
        } catch (const std::system_error&) {
            // written on the drawing thread instead
        }
    }
    ~FigureWriter() {
        close();
        if (thread_.joinable()) thread_.join();
    }
    FigureWriter(const FigureWriter&) = delete;
    FigureWriter& operator=(const FigureWriter&) = delete;

    // Hands figure i over, waiting while another waits; false once a file
    // that could not be written has ended the sweep.
    bool push(std::uint64_t i, Drawn figure) {
        if (!thread_.joinable()) return writeHere(i, figure);
        std::unique_lock lock(lock_);
        changed_.wait(lock, [&] { return queue_.size() < 1 || stopped_; });
        if (stopped_) return false;
        queue_.emplace_back(i, std::move(figure));
        changed_.notify_all();
        return true;
    }

    // Whether the drawing thread is drawing: the memory a figure's encoding
    // could not have may be the next figure's, asked for again once that is done.
    void drawing(bool on) {
        const std::lock_guard lock(lock_);
        drawing_ = on;
        changed_.notify_all();
    }

    // Waits until every figure handed over is written: whether there was a
    // thread to wait for (and so memory in use beside the draw).
    bool waitIdle() {
        if (!thread_.joinable()) return false;
        std::unique_lock lock(lock_);
        changed_.wait(lock, [&] { return (queue_.empty() && !writing_) || stopped_; });
        return true;
    }

    // Every figure handed over written and recorded: the sweep's status.
    int finish() {
        close();
        if (thread_.joinable()) {
            thread_.join();
        } else if (!stopped_) {
            commit();
        }
        if (failure_) std::rethrow_exception(failure_);
        return status_;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Pending {
        ManifestRow row;
        std::size_t files;  // the batch's files up to this figure's last one
    };

    void close() {
        const std::lock_guard lock(lock_);
        closed_ = true;
        changed_.notify_all();
    }

    void stop() {
        const std::lock_guard lock(lock_);
        stopped_ = true;
        status_ = kNotWritten;
        queue_.clear();
        changed_.notify_all();
    }

    // push() without the thread: the figure written at once.
    bool writeHere(std::uint64_t i, Drawn& figure) {
        if (stopped_) return false;
        write(i, figure);
        return !stopped_;
    }

    void loop() {
        try {
            for (;;) {
                std::unique_lock lock(lock_);
                changed_.wait(lock, [&] { return !queue_.empty() || closed_ || stopped_; });
                if (queue_.empty() || stopped_) break;
                auto [i, figure] = std::move(queue_.front());
                queue_.pop_front();
                writing_ = true;
                lock.unlock();
                write(i, figure);
                lock.lock();
                writing_ = false;
                changed_.notify_all();
            }
            if (!stopped_) commit();
        } catch (...) {
            failure_ = std::current_exception();
            stop();
        }
    }

    // Figure i's files added to the batch, a failure reported on stderr;
    // the group committed when it is full, old enough, or a file failed.
    void write(std::uint64_t i, Drawn& drawn) {
        FigureFiles files{std::nullopt, job_.format, std::nullopt, job_.keepPartial};
        if (job_.picture) files.picture = job_.picture->nameFor(i, drawn.figure.values);
        if (job_.record) files.record = job_.record->nameFor(i, drawn.figure.values);
        std::vector<FileFailure> failures;
        ManifestRow row;
        row.index = i;
        row.file = files.picture.value_or("");
        row.status = writeFiles(drawn, files, &failures);
        row.error = errorOf(i, drawn, failures);
        if (manifest_ && !drawn.outOfMemory) row.sha256 = pixelSha256(drawn.figure.figure);
        row.values = std::move(drawn.figure.values);
        const int status = row.status;
        if (pending_.empty()) groupStart_ = Clock::now();
        pending_.push_back({std::move(row), batch_.pending()});
        // The first file that cannot be written ends the sweep: the next would fail alike.
        if (!failures.empty() || pending_.size() >= kGroupFigures || Clock::now() - groupStart_ >= kGroupTime)
            commit();
        if (!failures.empty()) stop();
        if (!stopped_) progress_.figureDone(status != kOk);
    }

    // The figure's files added to the batch: its status. A figure the memory
    // was not there for, to draw it or to encode it, leaves none.
    // Encoding it while the next figure is drawn, the memory may be that
    // draw's: asked for once more when the draw is done.
    int writeFiles(Drawn& drawn, const FigureFiles& files, std::vector<FileFailure>* failures) {
        if (drawn.outOfMemory) return kNoMemory;
        const std::size_t before = batch_.pending();
        for (int attempt = 0;; ++attempt) {
            try {
                return writeFigureFiles(drawn.figure.record, drawn.figure.figure, files, failures, &batch_);
            } catch (const std::bad_alloc&) {
                batch_.drop(before);
                failures->clear();
                if (attempt == 1 || !thread_.joinable()) break;
                std::unique_lock lock(lock_);
                changed_.wait(lock, [&] { return !drawing_ || stopped_; });
            }
        }
        drawn.outOfMemory = true;
        return kNoMemory;
    }

    // The figure's error for its row, "" for none; each of its lines said on stderr.
    std::string errorOf(std::uint64_t i, const Drawn& drawn, const std::vector<FileFailure>& failures) {
        const Figure& figure = drawn.figure.figure;
        if (!drawn.outOfMemory && !figure.stop && failures.empty()) return "";
        progress_.clear();
        if (drawn.outOfMemory) {
            const std::string why = notEnoughMemory(drawn.figure.record.sampling);
            std::fprintf(stderr, "kestrune-render: figure %llu: %s\n", static_cast<unsigned long long>(i),
                         why.c_str());
            return why;
        }
        reportFigure(i, figure, failures);
        if (figure.stop) return manifestError(figure.stop->boxText, describe(*figure.stop));
        return manifestError(failures[0].boxText, failures[0].reason);
    }

    // The group's files put on disk, then the rows of the figures whose
    // files all are; the first figure whose files are not ends the sweep.
    void commit() {
        std::size_t placed = 0;
        std::optional<FileFailure> failed;
        try {
            batch_.commit(&placed);
        } catch (const FileError& e) {
            failed = FileFailure{errorBoxText(e.message()), whyFileFailed(e)};
        }
        std::vector<Pending> pending = std::move(pending_);
        pending_.clear();
        for (Pending& p : pending) {
            const bool lost = failed && p.files > placed;
            if (lost) {
                progress_.clear();
                std::fprintf(stderr, "kestrune-render: figure %llu: %s\n",
                             static_cast<unsigned long long>(p.row.index), failed->reason.c_str());
                if (p.row.status == kOk) p.row.status = kNotWritten;
                if (p.row.error.empty()) p.row.error = manifestError(failed->boxText, failed->reason);
            }
            status_ = worse(status_, p.row.status);
            if (!append(p.row) || lost) return stop();
        }
    }

    // The row added to the manifest, if any; false after saying why not.
    bool append(const ManifestRow& row) {
        const std::string why = manifest_ ? manifest_->append(manifestLine(row)) : "";
        if (why.empty()) return true;
        progress_.clear();
        std::fprintf(stderr, "kestrune-render: %s\n", why.c_str());
        return false;
    }

    const SweepJob& job_;
    ManifestFile* manifest_;
    ProgressLine& progress_;
    FileBatch batch_;
    std::vector<Pending> pending_;
    Clock::time_point groupStart_;
    int status_ = kOk;
    std::exception_ptr failure_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<std::uint64_t, Drawn>> queue_;
    bool closed_ = false, stopped_ = false;
    bool drawing_ = false, writing_ = false;
    std::thread thread_;  // last: started once the rest is ready
};

// Whether a figure's last row says it was written and its files still are
// what this run would write, as --verify checks them: each holds exactly
// the record this run draws the figure from and pixels of the row's SHA-256.
bool stillDone(const SweepJob& job, const ManifestRow& row) {
    const std::vector<std::string> values = job.sweep.valuesAt(row.index);
    if (row.status != kOk || row.values != values) return false;
    const std::string picture = job.picture ? job.picture->nameFor(row.index, values) : "";
    if (row.file != picture) return false;
    const Record record = job.sweep.apply(job.base, values);
    if (job.picture && !fileHoldsFigure(picture, record, row.sha256)) return false;
    return !job.record || fileHoldsFigure(job.record->nameFor(row.index, values), record, row.sha256);
}

// The manifest started: its header written or checked, and what it holds
// weighed against this run before any draw. With --resume the figures it
// shows done go into *done; without, any row for a figure of this run is a
// usage error. kOk, or the status the sweep ends with.
int startManifest(ManifestFile& manifest, const SweepJob& job, std::set<std::uint64_t>* done) {
    const ManifestFile::Start start = manifest.start(job.sweep, job.shard);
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
// Calls use(name) for every file name of the shard's figures but those done.
template <class Use>
void eachName(const SweepJob& job, const std::set<std::uint64_t>& done, Use&& use) {
    for (std::uint64_t i = job.shard.index; i < job.sweep.size(); i += job.shard.count) {
        if (done.contains(i)) continue;
        const std::vector<std::string> values = job.sweep.valuesAt(i);
        for (const auto* pattern : {&job.picture, &job.record}) {
            if (*pattern) use((*pattern)->nameFor(i, values));
        }
    }
}

std::set<std::string> foldersOf(const SweepJob& job, const std::set<std::uint64_t>& done) {
    std::set<std::string> folders;
    eachName(job, done, [&](const std::string& name) { folders.insert(folderOf(name)); });
    return folders;
}

// "folder/name" as a name's folder and the rest of it.
std::string placeOf(const std::string& name) {
    const auto slash = name.find_last_of('/');
    return folderOf(name) + "/" + (slash == std::string::npos ? name : name.substr(slash + 1));
}

// The temporary files a killed run left for the shard's files (all of them,
// done or not) removed: first those the shard's folders hold, by the name
// each stands in for, then those of this shard's names.
void removeLeftovers(const SweepJob& job) {
    std::map<std::string, std::vector<std::string>> byName;
    for (const std::string& folder : foldersOf(job, {})) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            const std::string file = entry.path().filename().string();
            if (const auto target = leftoverTarget(file))
                byName[folder + "/" + *target].push_back(folder + "/" + file);
        }
    }
    if (byName.empty()) return;
    eachName(job, {}, [&](const std::string& name) {
        const auto found = byName.find(placeOf(name));
        if (found == byName.end()) return;
        for (const std::string& leftover : found->second) removeLeftover(leftover);
        byName.erase(found);
    });
}

int checkFolders(const SweepJob& job, const std::set<std::uint64_t>& done) {
    for (const std::string& folder : foldersOf(job, done)) {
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

// Whether nothing is there yet under the name ("-" is standard output).
bool isMissing(const std::string& path) {
    if (path == "-") return false;
    try {
        return fileTarget(path).kind == FileTarget::Kind::Missing;
    } catch (const FileError&) {
        return false;  // the manifest's own start says why
    }
}

// Whether a figure's files or manifest row carry its pixels' SHA-256.
bool hashes(const SweepJob& job, std::uint64_t i, const SweepFigure& figure) {
    if (job.manifest || job.record) return true;
    if (!job.picture || (figure.figure.stop && !job.keepPartial)) return false;
    return formatInfo(formatFor(job.picture->nameFor(i, figure.values), job.format)).carriesTexts;
}

// On a terminal, a large figure's draws tell the line how far they are.
Picture::ProgressSink watch(ProgressLine& progress, const SweepJob& job, std::uint64_t i) {
    if (!progress.shown()) return {};
    const Record record = job.sweep.apply(job.base, job.sweep.valuesAt(i));
    if (!worthWatching(record.sampling)) return {};
    return [&progress, share = std::make_shared<DrawShare>(record)](int x) {
        share->position(x);
        progress.figurePart(share->fraction());
    };
}

// Figure i drawn and hashed (the hash here, while the writer encodes the
// figure before). Memory it cannot have while the writer encodes is asked
// for once more when the writer is done; a figure that still cannot have it
// gets a row saying so, and the sweep goes on.
Drawn drawFigure(const SweepJob& job, std::uint64_t i, ProgressLine& progress, FigureWriter& writer) {
    for (int attempt = 0;; ++attempt) {
        writer.drawing(true);
        try {
            Drawn drawn;
            drawn.figure = renderSweepFigure(job.sweep, job.base, i, watch(progress, job, i));
            if (hashes(job, i, drawn.figure))
                drawn.figure.figure.pixelsSha256 = pixelSha256(drawn.figure.figure.picture);
            writer.drawing(false);
            return drawn;
        } catch (const std::bad_alloc&) {
            writer.drawing(false);
            if (attempt == 1 || !writer.waitIdle()) return withoutMemory(job, i);
        }
    }
}

// Everything checked before the first draw, the manifest started (the
// figures it shows done in *done) and a killed run's leftovers removed:
// kOk, or the status the sweep ends with. A check that fails leaves no
// manifest this run made: the folders are checked before a new one is made.
int prepare(const SweepJob& job, std::optional<ManifestFile>& manifest, std::set<std::uint64_t>* done) {
    const bool madeHere = job.manifest && isMissing(*job.manifest);
    if (madeHere) {
        if (const int status = checkFolders(job, *done); status != kOk) return status;
    }
    if (job.manifest) {
        if (const int status = startManifest(manifest.emplace(*job.manifest), job, done); status != kOk)
            return status;
    }
    if (!madeHere) {
        if (const int status = checkFolders(job, *done); status != kOk) return status;
    }
    removeLeftovers(job);
    return kOk;
}

}  // namespace

int runSweep(const SweepJob& job) {
    std::optional<ManifestFile> manifest;
    std::set<std::uint64_t> done;
    if (const int status = prepare(job, manifest, &done); status != kOk) return status;
    ProgressLine progress(figuresIn(job.sweep, job.shard) - done.size());
    FigureWriter writer(job, manifest ? &*manifest : nullptr, progress);
    for (std::uint64_t i = job.shard.index; i < job.sweep.size(); i += job.shard.count) {
        if (done.contains(i)) continue;
        if (!writer.push(i, drawFigure(job, i, progress, writer))) break;
    }
    const int status = writer.finish();
    if (status != kNotWritten) progress.finish();
    return status;
}

}  // namespace kestrune
