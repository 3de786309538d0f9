#include "render/pass/workspace.h"

#include <new>

namespace kestrune {

namespace {

// Arrays start on their own cache line: two threads writing the ends of
// neighbouring arrays never share one.
constexpr std::size_t kAlignment = 64;

}  // namespace

Workspace& Workspace::ofThisThread() {
    thread_local Workspace workspace;
    return workspace;
}

void* Scratch::takeBytes(std::size_t bytes) {
    if (!workspace_) {
        workspace_ = &Workspace::ofThisThread();
        start_ = workspace_->used_;
    }
    Workspace& workspace = *workspace_;
    const std::size_t at = (workspace.used_ + kAlignment - 1) / kAlignment * kAlignment;
    if (at > workspace.block_.size() || bytes > workspace.block_.size() - at) throw std::bad_alloc();
    workspace.used_ = at + bytes;
#ifdef KESTRUNE_ASAN
    owned_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
    return owned_.back().get();
#else
    return workspace.block_.data() + at;
#endif
}

}  // namespace kestrune
