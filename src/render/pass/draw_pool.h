// The threads a draw computes its points on: the calling thread and one
// helper per further core, kept for the life of the process.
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

    // The process's pool, with one helper fewer than the machine has cores.
    static DrawPool& shared();

    explicit DrawPool(int helpers);
    ~DrawPool();
    DrawPool(const DrawPool&) = delete;
    DrawPool& operator=(const DrawPool&) = delete;

    // Runs job(i) once for every i in 0 … count − 1, spread over the caller
    // and the helpers, each under the caller's floating-point environment,
    // and returns when all are done. One run at a time: a second caller
    // waits for the first. In a process forked from the one that made the
    // pool the helpers do not exist, and the caller does all.
    //
    // An exception a job lets out, on any thread, ends the run early: no
    // index is begun after it, and once no thread is in the job any more it
    // is rethrown here, on the calling thread; where several jobs throw, the
    // one of the lowest index. (The draws keep their arithmetic faults as
    // values inside their jobs, so what comes out here is anything else.)
    void run(int count, const Job& job);

    int threads() const { return static_cast<int>(helpers_.size()) + 1; }

private:
    void helperLoop();
    void work();
    void keepFailure(int index, std::exception_ptr failure);

    std::mutex runLock_;  // one run at a time
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const Job* job_ = nullptr;
    int count_ = 0;
    std::atomic<int> next_{0};  // next index to hand out
    bool open_ = false;         // helpers may still join the current run
    int joined_ = 0;            // helpers at work in the current run
    std::uint64_t generation_ = 0;
    std::exception_ptr failure_;  // the current run's, of the lowest index
    int failureIndex_ = 0;
    bool stopping_ = false;
    fpu::ControlWords callerWords_;  // the current run's caller's
    std::vector<std::thread> helpers_;
    const int owner_;  // the process the helpers run in
};

}  // namespace kestrune
