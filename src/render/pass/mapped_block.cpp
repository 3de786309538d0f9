#include "render/pass/mapped_block.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

namespace kestrune {

#ifndef KESTRUNE_ASAN
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// bytes rounded up to whole huge pages, mapped at a huge page boundary: a
// mapping one huge page longer, its ragged ends unmapped again.
std::byte* mapAligned(std::size_t length) {
    void* raw =
        ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = start + length + kHugePage;
    if (aligned > start) ::munmap(raw, aligned - start);
    if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    // Only advice: without huge pages the block is ordinary memory.
    ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<std::byte*>(aligned);
}

// The last block given back, kept for the next one of its length: a program
// that makes picture after picture (the tests, the benchmark) touches that
// memory once, as it would with the heap. One atomic word holds it, the
// block's address with its length in huge pages in the low bits (the address
// is a multiple of 2 MB): no lock, so a process forked while another thread
// gives a block back is not left holding one.
class Spare {
public:
    static std::byte* take(std::size_t length) {
        const std::uintptr_t kept = slot().exchange(0);
        if (kept == 0) return nullptr;
        if (lengthOf(kept) == length) return dataOf(kept);
        std::uintptr_t empty = 0;
        if (!slot().compare_exchange_strong(empty, kept)) ::munmap(dataOf(kept), lengthOf(kept));
        return nullptr;
    }

    static void keep(std::byte* data, std::size_t length) {
        const std::uintptr_t old =
            slot().exchange(reinterpret_cast<std::uintptr_t>(data) | length / kHugePage);
        if (old != 0) ::munmap(dataOf(old), lengthOf(old));
    }

private:
    static std::atomic<std::uintptr_t>& slot() {
        static std::atomic<std::uintptr_t> kept{0};  // trivially destructible: usable at exit
        return kept;
    }
    static std::byte* dataOf(std::uintptr_t kept) {
        return reinterpret_cast<std::byte*>(kept & ~(kHugePage - 1));
    }
    static std::size_t lengthOf(std::uintptr_t kept) { return (kept & (kHugePage - 1)) * kHugePage; }
};

}  // namespace
#endif

MappedBlock::MappedBlock(std::size_t bytes) : size_(bytes) {
    if (bytes == 0) return;
#ifdef KESTRUNE_ASAN
    data_ = new std::byte[bytes];
#else
    mapped_ = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    data_ = Spare::take(mapped_);
    if (!data_) data_ = mapAligned(mapped_);
#endif
}

MappedBlock::~MappedBlock() { release(); }

MappedBlock::MappedBlock(MappedBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0)) {}

MappedBlock& MappedBlock::operator=(MappedBlock&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void MappedBlock::release() {
    if (!data_) return;
#ifdef KESTRUNE_ASAN
    delete[] data_;
#else
    Spare::keep(data_, mapped_);
#endif
    data_ = nullptr;
}

}  // namespace kestrune
