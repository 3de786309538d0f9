// A pass over the polar grid computed in bulk and committed in walk order.
//
// The columns are shaded on the draw pool into a buffer in the draw's
// workspace; a column stops at its first fault and keeps it as a value. The
// calling thread then does what the point-by-point pass does, in its order:
// the pixel writes of each column, the progress position after it, and at
// the first fault in walk order it raises that fault, with exactly the points
// before it written.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>

#include "render/numeric/faults.h"
#include "render/pass/draw_pool.h"
#include "render/pass/workspace.h"
#include "render/surface/picture.h"

namespace kestrune {

// The fault of the exception being handled; only inside a catch block.
// Anything but an arithmetic fault is passed on: no part of a figure's
// definition (memory running out, a bug), it ends the pool's run and comes
// out on the calling thread (DrawPool::run), before anything is committed.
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

// Terms worked out once each and used at many points: the values side by
// side with the fault each met.
template <class T>
class CapturedTerms {
public:
    CapturedTerms() = default;
    CapturedTerms(std::span<T> values, std::span<Fault> faults) : values_(values), faults_(faults) {}

    // Term i, or its fault raised where the point-by-point code meets it.
    T get(std::size_t i) const {
        if (faults_[i] != Fault::None) raise(faults_[i]);
        return values_[i];
    }
    Fault fault(std::size_t i) const { return faults_[i]; }

private:
    std::span<T> values_;
    std::span<Fault> faults_;
};

// compute(i) for i in from … count − 1 on the draw pool, each under the
// fault capture, into arrays taken from scratch. The terms below from are
// T{} without a fault.
template <class Compute>
auto captureEach(Scratch& scratch, int count, Compute&& compute, int from = 0)
    -> CapturedTerms<std::invoke_result_t<Compute&, int>> {
    using T = std::invoke_result_t<Compute&, int>;
    const auto n = static_cast<std::size_t>(count);
    const std::span<T> values = scratch.take<T>(n);
    const std::span<Fault> faults = scratch.take<Fault>(n);
    for (int i = 0; i < from; ++i) {
        values[static_cast<std::size_t>(i)] = T{};
        faults[static_cast<std::size_t>(i)] = Fault::None;
    }
    constexpr int kChunk = 512;
    DrawPool::shared().run((count - from + kChunk - 1) / kChunk, [&](int chunk) {
        const int end = std::min(count, from + (chunk + 1) * kChunk);
        for (int i = from + chunk * kChunk; i < end; ++i) {
            const auto at = static_cast<std::size_t>(i);
            try {
                values[at] = compute(i);
                faults[at] = Fault::None;
            } catch (...) {
                values[at] = T{};
                faults[at] = currentFault();
            }
        }
    });
    return {values, faults};
}

// A pass over a side × side grid whose points are shaded into cells of type
// Cell, in arrays taken from scratch, and turned into colours at commit.
template <class Cell>
class BulkPass {
public:
    BulkPass(int side, Scratch& scratch)
        : side_(side),
          cells_(scratch.take<Cell>(static_cast<std::size_t>(side) * static_cast<std::size_t>(side))),
          ends_(scratch.take<ColumnEnd>(static_cast<std::size_t>(side))) {}

    // The cells, column by column (side each), for a pass that works out
    // its columns' cells before shading them in place.
    std::span<Cell> cells() { return cells_; }

    // The cell of every point, point(x, y), shaded on the pool. A column
    // stops at the first point that throws a fault; columns after one that
    // faulted may be left unshaded, since the commit never reaches them.
    template <class Point>
    void shade(Point&& point) {
        struct Nothing {};
        shadeByColumn<Nothing>([](int, Nothing&) {},
                               [&](const Nothing&, int x, int y) { return point(x, y); });
    }

    // shade, with what a column's points share worked out before them:
    // prepare(x, column) fills a Column for column x, on the job's stack,
    // and point(column, x, y) shades each point. prepare raises no fault.
    template <class Column, class Prepare, class Point>
    void shadeByColumn(Prepare&& prepare, Point&& point) {
        shadeColumns<Column>(prepare, [&](const Column& column, int x, Cell* cells, int& y) {
            for (; y < side_; ++y) cells[y] = point(column, x, y);
        });
    }

    // shadeByColumn with the loop over a column's points in fill(column, x,
    // cells, y), which shades the rows from y on in order, y at the row it
    // is at, so that a fault it lets out stops the column there.
    template <class Column, class Prepare, class Fill>
    void shadeColumns(Prepare&& prepare, Fill&& fill) {
        std::atomic<int> firstFaultColumn{side_};
        DrawPool::shared().run(side_, [&](int x) {
            if (x > firstFaultColumn.load(std::memory_order_relaxed)) {
                ends_[static_cast<std::size_t>(x)] = {0, Fault::None};  // never reached by commit
                return;
            }
            Cell* cells = &cells_[index(x, 0)];
            Column column;
            prepare(x, column);
            int y = 0;
            try {
                fill(std::as_const(column), x, cells, y);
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

    // shadeColumns and then commit with every point written, for a pass
    // none of whose points can fault, where nothing watches the progress:
    // each job shades a block of whole columns and writes their pixels at
    // once, a cache line of each row of the surface, so no commit walks the
    // cells afterwards on one thread. The surface ends as commit leaves it,
    // and so does the progress (each column's position, then 0). fill must
    // not let a fault out: its pixels would be written past it. Where a
    // cell is one byte, colourOf must take any of its values.
    template <class Column, class Prepare, class Fill, class ColourOf>
    void shadeAndWrite(Surface& surface, Picture& picture, Prepare&& prepare, Fill&& fill,
                       ColourOf&& colourOf) {
        shadeAndWrite<Column>(surface, picture, prepare, fill, colourOf, [&](int, int) {
            return std::pair<int, int>{0, side_};
        });
    }

    // The same where the surface's pixels already show the cells outside
    // some rows: rowsOf(from, end) gives the rows first … last − 1 of the
    // columns from … end − 1 to be written, the others left as they are.
    template <class Column, class Prepare, class Fill, class ColourOf, class RowsOf>
    void shadeAndWrite(Surface& surface, Picture& picture, Prepare&& prepare, Fill&& fill,
                       ColourOf&& colourOf, RowsOf&& rowsOf) {
        DrawPool::shared().run((side_ + kBlock - 1) / kBlock, [&](int block) {
            const int from = block * kBlock, end = std::min(side_, from + kBlock);
            for (int x = from; x < end; ++x) {
                Column column;
                prepare(x, column);
                int y = 0;
                fill(std::as_const(column), x, &cells_[index(x, 0)], y);
                ends_[static_cast<std::size_t>(x)] = {side_, Fault::None};
            }
            const std::pair<int, int> rows = rowsOf(from, end);
            writeBlock(surface, from, end, colourOf, rows.first, rows.second);
        });
        for (int x = 0; x < side_; ++x) picture.setProgress(x);
        picture.setProgress(0);
    }

    // What the point-by-point pass leaves: column by column in walk order, the
    // points for which admit(x, y) holds are written in colourOf(cell) and then
    // the progress position is set to x; after the last column it is set to 0.
    // At the first fault the fault is raised instead, the rows before it
    // written, carrying its point (x, row).
    template <class Admit, class ColourOf>
    void commit(Surface& surface, Picture& picture, Admit&& admit, ColourOf&& colourOf) const {
        for (int x = 0; x < side_;) {
            // Where nothing watches the progress, a block of whole columns is
            // written row by row, a cache line of the surface at a time; the
            // surface ends the same, and so does the progress.
            const int end = std::min(side_, x + kBlock);
            if (!picture.watched() && whole(x, end)) {
                commitBlock(surface, x, end, admit, colourOf);
                for (; x < end; ++x) picture.setProgress(x);
                continue;
            }
            commitColumn(surface, x, admit, colourOf);
            picture.setProgress(x);
            ++x;
        }
        picture.setProgress(0);
    }

    // commit with the points admitted given by column: rowsOf(x) holds the
    // rows of column x that admit would take, as runs from[i] … to[i] − 1
    // in order (count of them). Written column by column, the rows of none
    // but those runs visited.
    template <class RowsOf, class ColourOf>
    void commitRows(Surface& surface, Picture& picture, RowsOf&& rowsOf, ColourOf&& colourOf) const {
        for (int x = 0; x < side_; ++x) {
            const ColumnEnd end = ends_[static_cast<std::size_t>(x)];
            const Cell* column = &cells_[index(x, 0)];
            const auto rows = rowsOf(x);
            for (int i = 0; i < rows.count; ++i) {
                const int last = std::min(rows.to[i], end.row);
                for (int y = rows.from[i]; y < last; ++y) surface.write(x, y, colourOf(column[y]));
            }
            if (end.fault != Fault::None) raise(end.fault, {x, end.row});
            picture.setProgress(x);
        }
        picture.setProgress(0);
    }

private:
    struct ColumnEnd {
        int row;  // the rows before it are shaded
        Fault fault;
    };

    static constexpr int kBlock = 16;  // columns: a 64-byte line of the surface's rows

    // Whether the columns from … end − 1 are shaded whole, without a fault.
    bool whole(int from, int end) const {
        for (int x = from; x < end; ++x) {
            if (ends_[static_cast<std::size_t>(x)].row != side_) return false;
        }
        return true;
    }

    // The writes of the whole columns from … end − 1, row by row.
    template <class Admit, class ColourOf>
    void commitBlock(Surface& surface, int from, int end, Admit& admit, ColourOf& colourOf) const {
        for (int y = 0; y < side_; ++y) {
            for (int x = from; x < end; ++x) {
                if (admit(x, y)) surface.write(x, y, colourOf(cells_[index(x, y)]));
            }
        }
    }

    // A cell's pixel as shown: for one-byte cells from a table of all 256
    // worked out once, not once per point.
    template <class ColourOf>
    class PixelOf {
    public:
        explicit PixelOf(ColourOf& colourOf) : colourOf_(colourOf) {
            if constexpr (sizeof(Cell) == 1) {
                for (std::size_t c = 0; c < table_.size(); ++c) {
                    table_[c] = Surface::shown(colourOf(static_cast<Cell>(c)));
                }
            }
        }
        std::uint32_t operator()(Cell cell) const {
            if constexpr (sizeof(Cell) == 1) {
                return table_[static_cast<std::uint8_t>(cell)];
            } else {
                return Surface::shown(colourOf_(cell));
            }
        }

    private:
        ColourOf& colourOf_;
        std::array<std::uint32_t, sizeof(Cell) == 1 ? 256 : 0> table_;
    };

    // Every point of the whole columns from … end − 1 in the rows first …
    // last − 1 written, row by row: straight into the surface's pixels where
    // it keeps no 16-bit channels.
    template <class ColourOf>
    void writeBlock(Surface& surface, int from, int end, ColourOf& colourOf, int first, int last) const {
        const int side = surface.side();
        const int rows = std::min({side_, side, last}), right = std::min(end, side);
        if (surface.deep()) {
            for (int y = first; y < rows; ++y) {
                for (int x = from; x < right; ++x) surface.write(x, y, colourOf(cells_[index(x, y)]));
            }
            return;
        }
        const PixelOf<ColourOf> pixel(colourOf);
        std::uint32_t* bits = surface.bits();
        int y = first;
        for (; y + kRun <= rows; y += kRun) {
            writeFourRows(bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(side), side, from,
                          right, y, pixel);
        }
        for (; y < rows; ++y) {
            std::uint32_t* row = bits + static_cast<std::size_t>(y) * static_cast<std::size_t>(side);
            for (int x = from; x < right; ++x) row[x] = pixel(cells_[index(x, y)]);
        }
    }

    // Four rows from y of the columns from … right − 1: four cells down each
    // column read together, so each column's cache line is read once for the
    // four rows.
    template <class Pixel>
    void writeFourRows(std::uint32_t* row, int side, int from, int right, int y, const Pixel& pixel) const {
        int x = from;
        if constexpr (sizeof(Cell) == 4) x = writeSquares(row, side, x, right, y, pixel);
        for (; x < right; ++x) {
            const Cell* down = &cells_[index(x, y)];
            std::uint32_t shown[kRun];
            for (int i = 0; i < kRun; ++i) shown[i] = pixel(down[i]);
            for (int i = 0; i < kRun; ++i)
                row[static_cast<std::size_t>(i) * static_cast<std::size_t>(side) +
                    static_cast<std::size_t>(x)] = shown[i];
        }
    }

    // Four rows from y of the columns x … right − 1, four by four: each
    // square's pixels worked out down its columns and turned to run along
    // its rows in registers, then stored a row of four at a time. The first
    // column left over is returned.
    template <class Pixel>
    int writeSquares(std::uint32_t* row, int side, int x, int right, int y, const Pixel& pixel) const {
        using Lanes = std::uint32_t __attribute__((vector_size(16)));
        const auto stride = static_cast<std::size_t>(side);
        for (; x + kRun <= right; x += kRun) {
            Lanes down[kRun];
            for (int i = 0; i < kRun; ++i) {
                const Cell* cells = &cells_[index(x + i, y)];
                down[i] = Lanes{pixel(cells[0]), pixel(cells[1]), pixel(cells[2]), pixel(cells[3])};
            }
            const Lanes low01 = __builtin_shufflevector(down[0], down[1], 0, 4, 1, 5);
            const Lanes high01 = __builtin_shufflevector(down[0], down[1], 2, 6, 3, 7);
            const Lanes low23 = __builtin_shufflevector(down[2], down[3], 0, 4, 1, 5);
            const Lanes high23 = __builtin_shufflevector(down[2], down[3], 2, 6, 3, 7);
            const Lanes across[kRun] = {__builtin_shufflevector(low01, low23, 0, 1, 4, 5),
                                        __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
                                        __builtin_shufflevector(high01, high23, 0, 1, 4, 5),
                                        __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
            for (int i = 0; i < kRun; ++i) {
                __builtin_memcpy(row + static_cast<std::size_t>(i) * stride + static_cast<std::size_t>(x),
                                 &across[i], sizeof(Lanes));
            }
        }
        return x;
    }
    static constexpr int kRun = 4;

    // One column's writes, then its fault raised if it has one.
    template <class Admit, class ColourOf>
    void commitColumn(Surface& surface, int x, Admit& admit, ColourOf& colourOf) const {
        const ColumnEnd end = ends_[static_cast<std::size_t>(x)];
        const Cell* column = &cells_[index(x, 0)];
        for (int y = 0; y < end.row; ++y) {
            if (admit(x, y)) surface.write(x, y, colourOf(column[y]));
        }
        if (end.fault != Fault::None) raise(end.fault, {x, end.row});
    }

    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(x) * static_cast<std::size_t>(side_) + static_cast<std::size_t>(y);
    }

    int side_;
    std::span<Cell> cells_;  // column by column
    std::span<ColumnEnd> ends_;
};

}  // namespace kestrune
