// A pass over the polar grid computed in bulk and committed in walk order.
//
// The columns are shaded on the draw pool into a buffer; a column stops at
// its first fault and keeps it as a value. The calling thread then does what
// the point-by-point pass does, in its order: the pixel writes of each
// column, the progress position after it, and at the first fault in walk
// order it raises that fault, with exactly the points before it written.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "render/draw_pool.h"
#include "render/faults.h"
#include "render/surface.h"

namespace kestrune {

// The fault of the exception being handled; only inside a catch block.
// Anything but an arithmetic fault is passed on.
Fault currentFault();

// A term worked out once and used at many points: its value, or the fault
// that working it out met.
template <class T>
struct Captured {
    T value{};
    Fault fault = Fault::None;

    // The value, or the fault raised where the point-by-point code meets it.
    T get() const {
        if (fault != Fault::None) raise(fault);
        return value;
    }
};

// compute() under the fault capture.
template <class Compute>
auto capture(Compute&& compute) -> Captured<decltype(compute())> {
    Captured<decltype(compute())> c;
    try {
        c.value = compute();
    } catch (...) {
        c.fault = currentFault();
    }
    return c;
}

// Fills results with compute(i) for i in 0 … count − 1 on the draw pool, each
// under the fault capture. (results keeps its storage from draw to draw.)
template <class T, class Compute>
void captureEach(std::vector<Captured<T>>& results, int count, Compute&& compute) {
    results.resize(static_cast<std::size_t>(count));
    constexpr int kChunk = 512;
    DrawPool::shared().run((count + kChunk - 1) / kChunk, [&](int chunk) {
        const int end = std::min(count, (chunk + 1) * kChunk);
        for (int i = chunk * kChunk; i < end; ++i) {
            Captured<T>& c = results[static_cast<std::size_t>(i)];
            c.fault = Fault::None;
            try {
                c.value = compute(i);
            } catch (...) {
                c.fault = currentFault();
            }
        }
    });
}

class BulkPass {
public:
    // A grid of side × side points. A pass may be shaded again and again
    // (one per draw, say): its storage stays.
    explicit BulkPass(int side);

    // The colour of every point, point(x, y), shaded on the pool. A column
    // stops at the first point that throws a fault; columns after one that
    // faulted may be left unshaded, since the commit never reaches them.
    template <class Point>
    void shade(Point&& point) {
        std::atomic<int> firstFaultColumn{side_};
        DrawPool::shared().run(side_, [&](int x) {
            if (x > firstFaultColumn.load(std::memory_order_relaxed)) {
                ends_[static_cast<std::size_t>(x)] = {0, Fault::None};  // never reached by commit
                return;
            }
            Colour* column = &colours_[index(x, 0)];
            int y = 0;
            try {
                for (; y < side_; ++y) column[y] = point(x, y);
            } catch (...) {
                ends_[static_cast<std::size_t>(x)] = {y, currentFault()};
                int seen = firstFaultColumn.load(std::memory_order_relaxed);
                while (x < seen &&
                       !firstFaultColumn.compare_exchange_weak(seen, x, std::memory_order_relaxed)) {
                }
                return;
            }
            ends_[static_cast<std::size_t>(x)] = {side_, Fault::None};
        });
    }

    // What the point-by-point pass leaves: column by column in walk order, the
    // points for which admit(x, y) holds are written and then the progress
    // position is set to x; after the last column it is set to 0. At the first
    // fault the fault is raised instead, the rows before it written, carrying
    // its point (x, row).
    template <class Admit>
    void commit(Surface& surface, Picture& picture, Admit&& admit) const {
        for (int x = 0; x < side_; ++x) {
            const ColumnEnd end = ends_[static_cast<std::size_t>(x)];
            const Colour* column = &colours_[index(x, 0)];
            for (int y = 0; y < end.row; ++y) {
                if (admit(x, y)) surface.write(x, y, column[y]);
            }
            if (end.fault != Fault::None) raise(end.fault, {x, end.row});
            picture.setProgress(x);
        }
        picture.setProgress(0);
    }

    Colour colour(int x, int y) const { return colours_[index(x, y)]; }

private:
    struct ColumnEnd {
        int row = 0;  // the rows before it are shaded
        Fault fault = Fault::None;
    };

    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(y);
    }

    int side_;
    std::vector<Colour> colours_;  // column by column
    std::vector<ColumnEnd> ends_;
};

}  // namespace kestrune
