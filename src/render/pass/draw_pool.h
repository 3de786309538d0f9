// The threads a draw computes its points on: the calling thread and one
// helper per further CPU the process may use (usable_cpus.h), kept for the
// life of the process. Where the system will not start a thread (a limit
// on the address space or on the processes a user may have), the pool runs
// on those it has, down to the caller alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "render/numeric/fpu.h"

namespace kestrune {

class DrawPool {
public:
    using Job = std::function<void(int)>;

    // The most threads a program may ask for.
    static constexpr int kMaxThreads = 1024;

    // The process's pool: as many threads as setProcessThreads() asked for
    // before its first use, else as the process may use CPUs.
    static DrawPool& shared();
    // The process's pool where it is made, else null: for work that may
    // spread over the pool but must not be what starts its threads (a
    // picture's fill, before any draw; the threads take the address space a
    // limit may leave, and the draw's own memory comes first).
    static DrawPool* sharedIfMade();
    // The threads the shared pool is made with (1 at least), for a program
    // told how many to use (kestrune-render --threads); no effect once the
    // pool is made.
    static void setProcessThreads(int threads);

    // Up to `helpers` helpers: as many as the system starts.
    explicit DrawPool(int helpers);
    ~DrawPool();
    DrawPool(const DrawPool&) = delete;
    DrawPool& operator=(const DrawPool&) = delete;

    // Runs job(i) once for every i in 0 … count − 1, spread over the caller
    // and the helpers, each under the caller's floating-point environment,
    // and returns when all are done. One run at a time: a second caller
    // waits for the first. A run started inside a job, and every run in a
    // process forked from the one that made the pool (where the helpers do
    // not exist), is done by its caller alone.
    //
    // An exception a job lets out, on any thread, ends the run early: no
    // higher index is begun after it, and once no thread is in the job any more it
    // is rethrown here, on the calling thread; where several jobs throw, the
    // one of the lowest index. (The draws keep their arithmetic faults as
    // values inside their jobs, so what comes out here is anything else.)
    void run(int count, const Job& job);

    // The threads a run started on this thread spreads over: the caller
    // and the helpers, no more than a Limit on this thread allows.
    int threads() const;

    // While it lives, the runs this thread starts use at most `threads`
    // threads (the caller among them), helpers being started for them
    // where the pool has fewer; 0 lifts the limit. Limits nest.
    class Limit {
    public:
        explicit Limit(int threads);
        ~Limit();
        Limit(const Limit&) = delete;
        Limit& operator=(const Limit&) = delete;

    private:
        int saved_;
    };

private:
    void startHelpers(int helpers);  // up to that many in all, as far as the system lets
    void helperLoop();
    // Whether a run after the one seen began (or the pool is stopping)
    // within a short spell, spinning: no sleep, no wake-up to wait for.
    bool awaitRun(std::uint64_t seen) const;
    bool join();   // whether this helper is in the open run
    void leave();  // out of the run joined_ counted it in
    void work();
    void keepFailure(int index, std::exception_ptr failure);

    std::mutex runLock_;  // one run at a time
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const Job* job_ = nullptr;
    int count_ = 0;
    int grain_ = 1;  // indices taken at once
    int tail_ = 0;   // then one at a time for the last ones
    // The least index whose job threw (count_ while none has): no index
    // above it is begun after it, every one below it that was handed out is.
    std::atomic<int> stopAt_{0};
    // The next index to hand out, taken at every index: on a cache line of
    // its own, apart from what the threads read at every index and what
    // the waiting helpers spin on.
    alignas(64) std::atomic<int> next_{0};
    // A helper joins a run without the lock: it counts itself in joined_,
    // then looks whether the run is still open (and admits it), and counts
    // itself out if not; the caller closes the run, then waits for joined_
    // to come to 0. Both orders sequentially consistent, so a helper that
    // sees the run open is one the caller waits for.
    alignas(64) std::atomic<bool> open_{false};  // helpers may still join the current run
    std::atomic<int> joined_{0};                 // helpers at work in the current run
    int admitted_ = 0;                           // helpers the current run may have
    std::atomic<std::uint64_t> generation_{0};   // changed under lock_
    std::exception_ptr failure_;                 // the current run's, of the lowest index
    int failureIndex_ = 0;
    std::atomic<bool> stopping_{false};  // changed under lock_
    fpu::ControlWords callerWords_;      // the current run's caller's
    std::vector<std::thread> helpers_;   // grown only by the caller of a run, under runLock_
    std::atomic<int> started_{0};        // helpers_.size(), for threads() on any thread
    const int owner_;                    // the process the helpers run in
};

}  // namespace kestrune
