#include "render/pass/draw_pool.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>

#include "render/pass/usable_cpus.h"

namespace kestrune {

namespace {

std::atomic<int> processThreads{0};  // 0: as many as the CPUs the process may use
thread_local int threadLimit = 0;    // this thread's Limit; 0 for none
std::atomic<DrawPool*> sharedPool{nullptr};

// Set while the thread works on a run's jobs: a job that starts a run of
// its own (a picture made inside one) does it all itself instead of
// waiting for the run it is part of to end.
thread_local bool inAJob = false;

// How long a thread waits awake, spinning, for what another is about to
// do: a draw's runs follow one another within microseconds, and a thread
// put to sleep takes tens of them to wake (more on a busy machine), which
// on many cores costs more than the runs' work. Short enough that idle
// helpers soon sleep.
constexpr auto kAwakeSpell = std::chrono::microseconds(200);

// Spins until done() or the spell is over; whether done(). Every few
// microseconds it lets another thread waiting for this core run first: on
// a machine with more threads than cores a spinning one would otherwise
// hold up those with work.
template <class Done>
bool spinUntil(Done&& done) {
    const auto end = std::chrono::steady_clock::now() + kAwakeSpell;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (done()) return true;
            __builtin_ia32_pause();
        }
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::yield();
    }
}

}  // namespace

void DrawPool::setProcessThreads(int threads) { processThreads.store(std::max(threads, 1)); }

DrawPool& DrawPool::shared() {
    // Never destroyed: in a forked process its condition variables still
    // count the parent's waiting helpers, and destroying them would wait
    // forever at exit; and at exit the helpers are left waiting instead of
    // being woken and joined, which would end every process with a thread's
    // exit.
    static DrawPool& pool = []() -> DrawPool& {
        auto* made = new DrawPool((processThreads.load() > 0 ? processThreads.load() : usableCpus()) - 1);
        sharedPool.store(made, std::memory_order_release);
        return *made;
    }();
    return pool;
}

DrawPool* DrawPool::sharedIfMade() { return sharedPool.load(std::memory_order_acquire); }

DrawPool::DrawPool(int helpers) : owner_(::getpid()) { startHelpers(helpers); }

void DrawPool::startHelpers(int helpers) {
    while (static_cast<int>(helpers_.size()) < helpers) {
        try {
            helpers_.emplace_back([this] { helperLoop(); });
        } catch (const std::system_error&) {
            return;  // the system starts no more: the pool works with those it has
        }
        started_.store(static_cast<int>(helpers_.size()), std::memory_order_relaxed);
    }
}

int DrawPool::threads() const {
    return threadLimit > 0 ? threadLimit : started_.load(std::memory_order_relaxed) + 1;
}

DrawPool::Limit::Limit(int threads) : saved_(threadLimit) { threadLimit = std::max(threads, 0); }

DrawPool::Limit::~Limit() { threadLimit = saved_; }

DrawPool::~DrawPool() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& helper : helpers_) helper.join();
}

void DrawPool::run(int count, const Job& job) {
    // A fork copies the pool but none of its threads (a Python process pool
    // forks its workers): waiting for them would never end.
    if (::getpid() != owner_ || inAJob) {
        for (int i = 0; i < count; ++i) job(i);
        return;
    }
    std::lock_guard runGuard(runLock_);
    if (threadLimit > 0) startHelpers(threadLimit - 1);
    {
        std::lock_guard guard(lock_);
        admitted_ = threadLimit > 0 ? threadLimit - 1 : static_cast<int>(helpers_.size());
        job_ = &job;
        count_ = count;
        next_.store(0, std::memory_order_relaxed);
        stopAt_.store(count, std::memory_order_relaxed);
        // A few indices at a time where each thread has many (grain_), but
        // one at a time for the last few rounds (tail_), so that the threads
        // end together.
        const int threads = admitted_ + 1;
        grain_ = std::max(1, count / (8 * threads));
        tail_ = 2 * threads * grain_;
        // A helper computes under the caller's control words, so its
        // roundings are the caller's.
        callerWords_ = fpu::current();
        open_ = true;
        ++generation_;
    }
    wake_.notify_all();
    work();
    // Every index is handed out: a helper that has not joined by now stays
    // out, and only those at work are waited for. So a helper slow to wake
    // (a fresh one, or one on a busy machine) never holds up the caller.
    open_ = false;
    spinUntil([this] { return joined_ == 0; });
    std::unique_lock guard(lock_);
    finished_.wait(guard, [this] { return joined_ == 0; });
    job_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void DrawPool::work() {
    inAJob = true;
    // Indices a few at a time while many are left, one at a time near the
    // end: taking next_ is the one thing all threads do on one line.
    int grain = grain_;
    for (int first = next_.fetch_add(grain, std::memory_order_relaxed); first < count_;
         first = next_.fetch_add(grain, std::memory_order_relaxed)) {
        const int end = std::min(count_, first + grain);
        // A batch goes on below a failure elsewhere: a lower index that
        // throws too must be the one passed on.
        for (int i = first; i < end && i < stopAt_.load(std::memory_order_relaxed); ++i) {
            try {
                (*job_)(i);
            } catch (...) {
                keepFailure(i, std::current_exception());
            }
        }
        if (count_ - end <= tail_) grain = 1;
    }
    inAJob = false;
}

void DrawPool::keepFailure(int index, std::exception_ptr failure) {
    // Hands out no further index; the threads leave the job after the one
    // each is in, but for those below index in the batches they hold.
    int least = stopAt_.load(std::memory_order_relaxed);
    while (index < least && !stopAt_.compare_exchange_weak(least, index, std::memory_order_relaxed)) {
    }
    next_.store(count_, std::memory_order_relaxed);
    std::lock_guard guard(lock_);
    if (!failure_ || index < failureIndex_) {
        failure_ = std::move(failure);
        failureIndex_ = index;
    }
}

bool DrawPool::awaitRun(std::uint64_t seen) const {
    return spinUntil([&] {
        return generation_.load(std::memory_order_relaxed) != seen ||
               stopping_.load(std::memory_order_relaxed);
    });
}

bool DrawPool::join() {
    const int before = joined_.fetch_add(1);
    if (open_.load() && before < admitted_) return true;
    // Closed, or a run limited to fewer threads: the rest of the pool waits.
    leave();
    return false;
}

void DrawPool::leave() {
    // The last to leave tells the caller, under the lock so that the
    // caller is either before its check or waiting.
    if (joined_.fetch_sub(1) == 1) {
        { std::lock_guard guard(lock_); }
        finished_.notify_one();
    }
}

void DrawPool::helperLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        if (!awaitRun(seen)) {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || (open_ && generation_ != seen); });
        }
        if (stopping_) return;
        seen = generation_;
        // A run that closed before this helper came: it awaits the next.
        if (!join()) continue;
        fpu::load(callerWords_);
        work();
        leave();
    }
}

}  // namespace kestrune
