#include "kit/kit_writer.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "picture/png.h"
#include "record/figure.h"
#include "record/figure_memory.h"
#include "record/messages.h"
#include "record/params.h"
#include "record/pixel_hash.h"
#include "record/record_file.h"
#include "record/verify.h"
#include "render/pass/draw_pool.h"

namespace kestrune {

namespace {

// Rung files made durable in groups of this many, or of those done within
// this time: one flush to disk for the group instead of one for each.
constexpr std::size_t kGroupFiles = 16;
constexpr auto kGroupTime = std::chrono::seconds(1);
// The rungs being drawn, waiting for their encoder or being encoded, at
// most this many bytes of their surfaces (one at least, however large): a
// 60° kit's largest rung, 7800 pixels a side, has 243 MB, so three are in
// flight, about 1.8 GB with the draws' workspaces and the PNGs' rows (a
// budget for one at a time kept to 1.4 GB but took 1.6 times as long).
constexpr std::uint64_t kInFlightBytes = std::uint64_t{768} << 20;
constexpr std::uint64_t kBytesAPixel = 4;

std::string readFile(const std::string& path, bool* found) {
    std::ifstream in(path, std::ios::binary);
    *found = static_cast<bool>(in);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool isRungName(const std::string& name) {
    constexpr std::size_t kHex = 64;
    if (name.size() != kHex + 4 || name.substr(kHex) != ".png") return false;
    return std::all_of(name.begin(), name.begin() + kHex,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string> rungNames(const std::string& folder) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (isRungName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string rungKey(const Record& record) {
    return kitRecordText(record) + "size=" + std::to_string(record.sampling.size) + "\n";
}

// The record a rung file carries, when it is a record of those pixels: its
// checksum chunk names the pixels its file name does.
std::optional<Record> carriedRecord(const std::string& path, const std::string& sha) {
    bool found = false;
    const std::string bytes = readFile(path, &found);
    if (!found || carriedSha256(bytes) != sha) return std::nullopt;
    return readRecord(bytes, path);
}

// Whether the file decodes to the pixels sha names.
bool holdsPixels(const std::string& bytes, const std::string& sha) {
    try {
        return hasPngSignature(bytes) && rgbSha256(decodePngRows(bytes).bytes) == sha;
    } catch (const PngReadError&) {
        return false;
    }
}

KitProblem fileProblem(const FileError& e) {
    KitProblem problem;
    problem.boxText = errorBoxText(e.message());
    problem.reason = whyFileFailed(e);
    problem.fileKind = dynamic_cast<const EWriteError*>(&e) ? "EWriteError" : "EFCreateError";
    problem.errorNumber = e.errorNumber();
    problem.path = e.path();
    return problem;
}

struct Task {
    Record record;  // at the rung's size
    std::string key;
    std::uint64_t samples = 0;
    std::vector<std::pair<std::size_t, std::size_t>> users;  // figure, rung
};

struct Drawn {
    std::size_t task;
    Figure figure;
    std::uint64_t bytes;
};

std::uint64_t pictureBytes(const Record& record) {
    const auto side = static_cast<std::uint64_t>(record.sampling.size);
    return side * side * kBytesAPixel;
}

class KitRun {
public:
    explicit KitRun(const KitJob& job) : job_(job), rungs_(job.folder + "/rungs") { plan(); }

    KitOutcome run() {
        const DrawPool::Limit limit(job_.threads);
        if (!prepareFolders()) return finish();
        scan();
        const int threads = job_.threads > 0 ? job_.threads : DrawPool::shared().threads();
        runWorkers(threads > 1 ? 2 : 1, std::max(1, threads / 4));
        alone();
        commit(true);
        if (outcome_.status == KitOutcome::kKitWritten) writeJson();
        return finish();
    }

private:
    // One task for each distinct rung, largest first.
    void plan() {
        std::map<std::string, std::size_t> byKey;
        for (std::size_t f = 0; f < job_.figures.size(); ++f) {
            for (std::size_t r = 0; r < job_.ladder.sizes.size(); ++r) {
                Record record = rungRecord(job_.figures[f].record, job_.ladder.sizes[r], job_.ladder.degText);
                std::string key = rungKey(record);
                auto [it, fresh] = byKey.try_emplace(key, tasks_.size());
                if (fresh) {
                    const auto samples = static_cast<std::uint64_t>(record.sampling.samples());
                    tasks_.push_back({std::move(record), std::move(key), samples * samples, {}});
                    progress_.samples += tasks_.back().samples;
                }
                tasks_[it->second].users.emplace_back(f, r);
            }
        }
        std::stable_sort(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
            return a.record.sampling.size > b.record.sampling.size;
        });
        done_.resize(tasks_.size());
        progress_.rungs = tasks_.size();
    }

    // The kit's folder and its rungs' made where missing, and each shown
    // to take a new file (whatever the permission bits say, for root too).
    bool prepareFolders() {
        for (const std::string& folder : {job_.folder, rungs_}) {
            if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return folderFailed(folder, errno);
            std::string probe = folder + "/.kestrune-probe-XXXXXX";
            const int fd = ::mkstemp(probe.data());
            if (fd < 0) return folderFailed(folder, errno);
            ::close(fd);
            ::unlink(probe.c_str());
        }
        return true;
    }

    bool folderFailed(const std::string& folder, int error) {
        const EFCreateError e(folder, error);
        KitProblem problem = fileProblem(e);
        problem.reason = "cannot write into the folder " + folder + ": " + std::strerror(error);
        fail(std::move(problem));
        return false;
    }

    // The rung files already there, by the record each carries.
    void scan() {
        const std::vector<std::string> names = rungNames(rungs_);
        std::vector<std::optional<Record>> records(names.size());
        DrawPool::shared().run(static_cast<int>(names.size()), [&](int i) {
            const auto n = static_cast<std::size_t>(i);
            try {
                records[n] = carriedRecord(rungs_ + "/" + names[n], names[n].substr(0, 64));
            } catch (const std::bad_alloc&) {
                // Not read: drawn again if it is one of this kit's.
            }
        });
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (records[i]) found_.emplace(rungKey(*records[i]), names[i].substr(0, 64));
        }
    }

    // The drawing and encoding threads, as many as the system starts: with
    // no encoder a drawer encodes its own rungs, with no drawer this thread
    // draws.
    void runWorkers(int drawers, int encoders) {
        std::vector<std::jthread> drawing, encoding;
        for (int i = 0; i < encoders; ++i) start(encoding, [this] { encodeLoop(); });
        encodeInline_ = encoding.empty();
        for (int i = 0; i < drawers; ++i) {
            start(drawing, [this] {
                const DrawPool::Limit limit(job_.threads);  // a limit holds for the thread that sets it
                drawLoop();
            });
        }
        if (drawing.empty()) drawLoop();
        for (std::jthread& t : drawing) t.join();
        closeQueue();
    }

    template <class Work>
    static void start(std::vector<std::jthread>& threads, Work work) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads do the same work.
        }
    }

    void drawLoop() {
        for (;;) {
            const std::size_t i = next_.fetch_add(1);
            if (i >= tasks_.size() || stopped_) return;
            if (!reusable(i)) draw(i);
        }
    }

    // The rung drawn and handed to an encoder; one whose memory is not
    // there is put off until every other rung is done.
    void draw(std::size_t i) {
        const Record& record = tasks_[i].record;
        const std::uint64_t held = pictureBytes(record);
        if (!reserve(held)) return;
        try {
            Figure figure = renderFigure(record);
            if (figure.stop) {
                release(held);
                return stopped(i, std::move(*figure.stop));
            }
            return push({i, std::move(figure), held});
        } catch (const std::bad_alloc&) {
            release(held);
        }
        putOff(i);
    }

    void putOff(std::size_t i) {
        const std::lock_guard lock(lock_);
        putOff_.push_back(i);
    }

    // The rungs put off for want of memory, drawn and encoded again one at
    // a time with nothing else in flight; a rung that runs short again is a
    // problem.
    void alone() {
        std::sort(putOff_.begin(), putOff_.end());
        for (const std::size_t i : putOff_) {
            if (stopped_) return;
            try {
                Figure figure = renderFigure(tasks_[i].record);
                if (figure.stop) {
                    stopped(i, std::move(*figure.stop));
                    continue;
                }
                Drawn drawn{i, std::move(figure), 0};
                encode(drawn);
            } catch (const std::bad_alloc&) {
                outOfMemory(i);
            }
        }
    }

    void outOfMemory(std::size_t i) {
        const std::lock_guard lock(lock_);
        KitProblem problem;
        problem.figure = tasks_[i].users.front().first;
        problem.size = tasks_[i].record.sampling.size;
        problem.reason = notEnoughMemory(tasks_[i].record.sampling);
        problem.outOfMemory = true;
        outcome_.problems.push_back(std::move(problem));
        if (outcome_.status != KitOutcome::kKitNotWritten) outcome_.status = KitOutcome::kKitNoMemory;
        advance(i);
    }

    bool reusable(std::size_t i) {
        try {
            return reuse(i);
        } catch (const std::bad_alloc&) {
            return false;  // then drawn, which says so if it cannot be either
        }
    }

    // The task's rung taken from its file, when one carries its record and pixels.
    bool reuse(std::size_t i) {
        const auto it = found_.find(tasks_[i].key);
        if (it == found_.end()) return false;
        const std::string path = job_.folder + "/" + rungFile(it->second);
        bool exists = false;
        const std::string bytes = readFile(path, &exists);
        if (!exists || !holdsPixels(bytes, it->second)) return false;
        const std::lock_guard lock(lock_);
        done_[i] = rungOf(i, it->second, bytes.size());
        ++outcome_.reused;
        advance(i);
        return true;
    }

    KitRung rungOf(std::size_t i, const std::string& sha, std::uint64_t bytes) const {
        const int size = tasks_[i].record.sampling.size;
        return {size, ppdOf(size, job_.ladder.deg), rungFile(sha), sha, bytes};
    }

    void stopped(std::size_t i, DrawStop stop) {
        const std::lock_guard lock(lock_);
        const auto [figure, rung] = tasks_[i].users.front();
        KitProblem problem;
        problem.figure = figure;
        problem.size = tasks_[i].record.sampling.size;
        problem.boxText = stop.boxText;
        problem.reason = describe(stop);
        problem.stop = std::move(stop);
        outcome_.problems.push_back(std::move(problem));
        if (outcome_.status == KitOutcome::kKitWritten) outcome_.status = KitOutcome::kKitDrawStopped;
        advance(i);
    }

    // Room for a rung of that many bytes among those in flight; false once
    // the kit has stopped.
    bool reserve(std::uint64_t bytes) {
        std::unique_lock lock(lock_);
        changed_.wait(lock,
                      [&] { return inFlight_ == 0 || inFlight_ + bytes <= kInFlightBytes || stopped_; });
        if (stopped_) return false;
        inFlight_ += bytes;
        return true;
    }

    void release(std::uint64_t bytes) {
        const std::lock_guard lock(lock_);
        inFlight_ -= bytes;
        changed_.notify_all();
    }

    void push(Drawn drawn) {
        if (encodeInline_) return encodeHeld(drawn);
        const std::lock_guard lock(lock_);
        queue_.push_back(std::move(drawn));
        changed_.notify_all();
    }

    void closeQueue() {
        const std::lock_guard lock(lock_);
        closed_ = true;
        changed_.notify_all();
    }

    void encodeLoop() {
        for (;;) {
            std::unique_lock lock(lock_);
            changed_.wait(lock, [&] { return !queue_.empty() || closed_ || stopped_; });
            if (queue_.empty() || stopped_) return;
            Drawn drawn = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            encodeHeld(drawn);
        }
    }

    // The rung encoded and its memory released; one whose memory is not
    // there is put off (and drawn again) until every other rung is done.
    void encodeHeld(Drawn& drawn) {
        bool done = true;
        try {
            encode(drawn);
        } catch (const std::bad_alloc&) {
            done = false;
        }
        const std::uint64_t bytes = drawn.bytes;
        drawn.figure = Figure{};
        release(bytes);
        if (!done) putOff(drawn.task);
    }

    // The rung hashed and encoded, and written unless its file already
    // holds it (or, from another record of the same pixels, holds them).
    void encode(Drawn& drawn) {
        const Record& record = tasks_[drawn.task].record;
        const std::string sha = pixelSha256(drawn.figure.picture);
        drawn.figure.pixelsSha256 = sha;
        const EncodedPicture png(*drawn.figure.picture.surface(), PictureFormat::Png,
                                 recordChunks(record, drawn.figure, job_.software), pictureOptions(record));
        const std::string path = job_.folder + "/" + rungFile(sha);
        bool exists = false;
        const std::string there = readFile(path, &exists);
        const auto bytes = png.bytes();
        const bool same =
            exists && there.size() == bytes.size() &&
            std::equal(bytes.begin(), bytes.end(), reinterpret_cast<const std::uint8_t*>(there.data()));
        const bool keep = same || (exists && carriedSha256(there) == sha && holdsPixels(there, sha));
        std::unique_lock lock(lock_);
        try {
            if (!keep) batch_.add(path, bytes);
        } catch (const FileError& e) {
            failFile(drawn.task, e);
            return;
        }
        done_[drawn.task] = rungOf(drawn.task, sha, keep ? there.size() : bytes.size());
        ++outcome_.drawn;
        advance(drawn.task);
        lock.unlock();
        commit(false);
    }

    // The group's files put in place when it is full or old enough (or at
    // the end); a file that cannot be stops the kit.
    void commit(bool last) {
        const std::lock_guard lock(lock_);
        if (batch_.pending() == 0) return;
        if (batch_.pending() == 1) groupStart_ = std::chrono::steady_clock::now();
        if (!last && batch_.pending() < kGroupFiles &&
            std::chrono::steady_clock::now() - groupStart_ < kGroupTime)
            return;
        try {
            batch_.commit();
        } catch (const FileError& e) {
            failFile(std::nullopt, e);
        }
    }

    // Called with the lock held.
    void failFile(std::optional<std::size_t> task, const FileError& e) {
        KitProblem problem = fileProblem(e);
        if (task) {
            problem.figure = tasks_[*task].users.front().first;
            problem.size = tasks_[*task].record.sampling.size;
        }
        failLocked(std::move(problem));
    }

    void fail(KitProblem problem) {
        const std::lock_guard lock(lock_);
        failLocked(std::move(problem));
    }

    void failLocked(KitProblem problem) {
        outcome_.problems.push_back(std::move(problem));
        outcome_.status = KitOutcome::kKitNotWritten;
        stopped_ = true;
        changed_.notify_all();
    }

    // Called with the lock held.
    void advance(std::size_t i) {
        ++progress_.rungsDone;
        progress_.samplesDone += tasks_[i].samples;
        if (job_.progress) job_.progress(progress_);
    }

    void writeJson() {
        Kit& kit = outcome_.kit;
        kit.generator = job_.software;
        for (const KitFigureJob& f : job_.figures) {
            kit.figures.push_back(
                {f.id, f.values, numberOf(job_.ladder.deg),
                 kitRecordText(rungRecord(f.record, Sampling::kWindowSize, job_.ladder.degText)),
                 std::vector<KitRung>(job_.ladder.sizes.size())});
        }
        for (std::size_t i = 0; i < tasks_.size(); ++i) {
            for (const auto& [figure, rung] : tasks_[i].users) kit.figures[figure].rungs[rung] = *done_[i];
        }
        try {
            outcome_.json = kitJson(kit);
            writeFileAtomically(
                job_.folder + "/kit.json",
                std::span(reinterpret_cast<const std::uint8_t*>(outcome_.json.data()), outcome_.json.size()));
        } catch (const FileError& e) {
            outcome_.json.clear();
            fail(fileProblem(e));
        }
    }

    KitOutcome finish() {
        // In the kit's order, whichever thread met them first.
        std::stable_sort(outcome_.problems.begin(), outcome_.problems.end(),
                         [](const KitProblem& a, const KitProblem& b) {
                             return std::pair(a.figure, a.size) < std::pair(b.figure, b.size);
                         });
        if (outcome_.status != KitOutcome::kKitWritten) {
            outcome_.kit = Kit{};
            outcome_.json.clear();
        }
        return std::move(outcome_);
    }

    const KitJob& job_;
    const std::string rungs_;
    std::vector<Task> tasks_;
    std::vector<std::optional<KitRung>> done_;
    std::map<std::string, std::string> found_;  // a rung's key -> the SHA-256 its file is named by
    KitProgress progress_;
    std::atomic<std::size_t> next_{0};
    KitOutcome outcome_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Drawn> queue_;
    std::uint64_t inFlight_ = 0;  // bytes of the rungs reserved, drawn and not yet encoded
    bool closed_ = false;
    bool encodeInline_ = false;        // no encoding thread could be started
    std::vector<std::size_t> putOff_;  // tasks whose memory was not there, for alone()
    std::atomic<bool> stopped_{false};
    FileBatch batch_;
    std::chrono::steady_clock::time_point groupStart_;
};

}  // namespace

std::vector<KitFigureJob> kitFigures(const Sweep& sweep, const Record& base, const OutPattern& ids) {
    std::vector<KitFigureJob> figures;
    for (std::uint64_t i = 0; i < sweep.size(); ++i) {
        const std::vector<std::string> values = sweep.valuesAt(i);
        KitFigureJob figure{ids.nameFor(i, values), {}, sweep.apply(base, values)};
        for (std::size_t a = 0; a < values.size(); ++a)
            figure.values.emplace_back(sweep.axes()[a].name(), values[a]);
        figures.push_back(std::move(figure));
    }
    return figures;
}

std::string kitSizeRefused(const OptionSpelling& spelling, std::string_view kit) {
    return std::string(kit) + " gives each rung its size from " + spelling.name("ppd") + " and " +
           spelling.name("deg") + "; " + spelling.name("size") + " would fix it";
}

std::string kitDepthRefused(const OptionSpelling& spelling, std::string_view kit) {
    return spelling.typed("depth", "16") + " with " + std::string(kit) +
           ": a kit's rungs are 8 bits a channel, which is what a browser shows";
}

Record rungRecord(const Record& figure, int size, const std::optional<std::string>& deg) {
    Record record = figure;
    record.sampling.size = size;
    record.sampling.depth = 8;
    record.dpi = 0;
    record.angle.ppd.reset();
    if (deg) record.angle.deg = deg;
    return record;
}

std::string kitRecordText(const Record& rung) {
    std::string text = formatParams(paramEntries(rung.panel, rung.spiralType, rung.regionMask));
    text += "draws=" + drawsText(rung.draws) + "\n";
    for (const auto& [key, value] : samplingEntries(rung)) {
        if (key != "size") text += key + "=" + value + "\n";  // each rung's own
    }
    return text;
}

KitOutcome writeKit(const KitJob& job) { return KitRun(job).run(); }

}  // namespace kestrune
