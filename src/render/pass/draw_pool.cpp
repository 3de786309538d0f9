#include "render/pass/draw_pool.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "render/pass/usable_cpus.h"

namespace kestrune {

namespace {

std::atomic<int> processThreads{0};  // 0: as many as the CPUs the process may use
thread_local int threadLimit = 0;    // this thread's Limit; 0 for none

}  // namespace

void DrawPool::setProcessThreads(int threads) { processThreads.store(std::max(threads, 1)); }

DrawPool& DrawPool::shared() {
    // Never destroyed: in a forked process its condition variables still
    // count the parent's waiting helpers, and destroying them would wait
    // forever at exit; and at exit the helpers are left waiting instead of
    // being woken and joined, which would end every process with a thread's
    // exit.
    static DrawPool& pool =
        *new DrawPool((processThreads.load() > 0 ? processThreads.load() : usableCpus()) - 1);
    return pool;
}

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
    if (::getpid() != owner_) {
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
        open_ = true;
        // A helper computes under the caller's control words, so its
        // roundings are the caller's.
        callerWords_ = fpu::current();
        ++generation_;
    }
    wake_.notify_all();
    work();
    // Every index is handed out: a helper that has not joined by now stays
    // out, and only those at work are waited for. So a helper slow to wake
    // (a fresh one, or one on a busy machine) never holds up the caller.
    std::unique_lock guard(lock_);
    open_ = false;
    finished_.wait(guard, [this] { return joined_ == 0; });
    job_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void DrawPool::work() {
    for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count_;
         i = next_.fetch_add(1, std::memory_order_relaxed)) {
        try {
            (*job_)(i);
        } catch (...) {
            keepFailure(i, std::current_exception());
        }
    }
}

void DrawPool::keepFailure(int index, std::exception_ptr failure) {
    // Hands out no further index: the threads leave the job after the one
    // each is in.
    next_.store(count_, std::memory_order_relaxed);
    std::lock_guard guard(lock_);
    if (!failure_ || index < failureIndex_) {
        failure_ = std::move(failure);
        failureIndex_ = index;
    }
}

void DrawPool::helperLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return stopping_ || (open_ && generation_ != seen); });
            if (stopping_) return;
            seen = generation_;
            // A run limited to fewer threads leaves the rest of the pool waiting.
            if (joined_ >= admitted_) continue;
            ++joined_;
            fpu::load(callerWords_);
        }
        work();
        {
            std::lock_guard guard(lock_);
            --joined_;
        }
        finished_.notify_one();
    }
}

}  // namespace kestrune
