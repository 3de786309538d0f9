// The memory the draws work in.
//
// Every thread that draws has one Workspace, kept while the thread lives, so
// that a draw's arrays are touched for the first time once per thread, not
// once per draw, and all in one block of huge pages (MappedBlock). A draw
// takes its arrays through a Scratch, uninitialised, and they go back to the
// workspace when the Scratch ends.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

#include "render/pass/mapped_block.h"

namespace kestrune {

class Workspace {
public:
    // Room for the largest draw's arrays (the phi-based draw's, some 2 MB).
    static constexpr std::size_t kCapacity = std::size_t{4} << 20;

    explicit Workspace(std::size_t capacity = kCapacity) : block_(capacity) {}

    // The calling thread's workspace.
    static Workspace& ofThisThread();

private:
    friend class Scratch;
    MappedBlock block_;
    std::size_t used_ = 0;
};

// Arrays taken from a workspace for as long as the Scratch lives. Scratches
// on one workspace nest: take nothing from one while a later one lives.
// A scratch made without a workspace takes the calling thread's at its
// first array: a draw that takes none (a figure at another size) maps none.
class Scratch {
public:
    Scratch() = default;
    explicit Scratch(Workspace& workspace) : workspace_(&workspace), start_(workspace.used_) {}
    ~Scratch() {
        if (workspace_) workspace_->used_ = start_;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // count values of T, uninitialised; throws std::bad_alloc when the
    // workspace has no room left.
    template <class T>
    std::span<T> take(std::size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        return {static_cast<T*>(takeBytes(count * sizeof(T))), count};
    }

private:
    void* takeBytes(std::size_t bytes);

    Workspace* workspace_ = nullptr;
    std::size_t start_ = 0;
#ifdef KESTRUNE_ASAN
    // One heap block per array, so that the sanitizer knows each one's bounds.
    std::vector<std::unique_ptr<std::byte[]>> owned_;
#endif
};

}  // namespace kestrune
