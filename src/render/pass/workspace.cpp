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
    const std::size_t at = (workspace_.used_ + kAlignment - 1) / kAlignment * kAlignment;
    if (at > workspace_.block_.size() || bytes > workspace_.block_.size() - at) throw std::bad_alloc();
    workspace_.used_ = at + bytes;
#ifdef KESTRUNE_ASAN
    owned_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
    return owned_.back().get();
#else
    return workspace_.block_.data() + at;
#endif
}

}  // namespace kestrune
