// A large buffer mapped on its own, in 2 MB huge pages where the system has
// them.
//
// On the virtual machines the program runs on, the first touch of every
// 4 KB page traps to the hypervisor, and a megabyte touched page by page
// costs as much as a draw. A huge page is touched with one trap. The kernel
// gives huge pages to memory advised for them (MADV_HUGEPAGE) where it spans
// whole aligned 2 MB, so a block is rounded up to 2 MB and aligned; where the
// system has no huge pages it is ordinary memory, touched page by page.
//
// A block given back is kept for the next one of its mapped length, as the
// heap would keep it. The contents start undefined as far as the users are
// concerned: every user writes before it reads. Under AddressSanitizer a block comes from the heap
// instead, so that the sanitizer knows its bounds.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KESTRUNE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUNE_ASAN 1
#endif
#endif

namespace kestrune {

class MappedBlock {
public:
    MappedBlock() = default;
    explicit MappedBlock(std::size_t bytes);  // throws std::bad_alloc
    ~MappedBlock();
    MappedBlock(MappedBlock&& other) noexcept;
    MappedBlock& operator=(MappedBlock&& other) noexcept;
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    std::byte* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    void release();

    std::byte* data_ = nullptr;
    std::size_t size_ = 0;    // as asked for
    std::size_t mapped_ = 0;  // as mapped
};

}  // namespace kestrune
