// The one pass over a grid (grid.h): its samples shaded in bulk on the draw
// pool and committed in walk order, as the point-by-point definition walks
// them.
//
// A shader (PassShader) gives the cells of sample column j, the grid's
// shaded rows first … end − 1 in order, up to the first fault, which it
// keeps as a value; and each cell's shown colour (0xFFRRGGBB), or kKeep
// where the sample keeps its pixel's colour. The samples the grid does not
// shade keep it too. The pass then leaves what the point-by-point walk
// leaves, output column by output column: each pixel written with the mean
// of its samples (light.h; one sample is its own mean) where at least one of
// them has a colour of its own, the progress position set after each column
// the grid visits, and at the first fault in walk order that fault raised,
// carrying its sample's pixel, with exactly the pixels whose samples all
// came before it written; after the last column the progress position is 0.
//
// Where the shader promises that no sample faults (its draw ran the rule at
// the grid's first sample, whose faults are every sample's: grating.h) and
// nothing watches the progress, each group of 16 columns is shaded and
// written by one thread while its cells are still in that thread's cache,
// and the progress positions are set after, in order. Otherwise a block of
// columns is shaded on the pool and committed in walk order, a block that
// no fault stops written row by row on the pool as well.
//
// The window's grid is one block, its cells in the draw's workspace; a
// larger figure is shaded a block of columns at a time, never every sample
// at once.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "render/grid/grid.h"
#include "render/numeric/faults.h"
#include "render/pass/captured.h"
#include "render/pass/draw_pool.h"
#include "render/pass/workspace.h"
#include "render/surface/light.h"
#include "render/surface/picture.h"

namespace kestrune {

// A sample that keeps its pixel's colour (a shown colour has its top byte set).
inline constexpr std::uint32_t kKeep = 0;

// How far a sample column got: its rows before `row` are shaded; where a
// fault stopped it, at `row`.
struct ColumnEnd {
    int row;
    Fault fault = Fault::None;
};

// What the pass asks of a shader: shade(j, cells), sample column j's cells
// of the grid's shaded rows into cells[row]; shown(cell); faultless(),
// whether it promises that no sample faults; keeps(), whether a cell may
// show kKeep.
template <class S>
concept PassShader = requires(const S& shader, int j, typename S::Cell* cells, typename S::Cell cell) {
    { shader.shade(j, cells) } -> std::same_as<ColumnEnd>;
    { shader.shown(cell) } -> std::same_as<std::uint32_t>;
    { shader.faultless() } -> std::same_as<bool>;
    { shader.keeps() } -> std::same_as<bool>;
};

// A shader may also say, for the columns from … end − 1 of a faultless pass
// with one sample a pixel, that only their rows first … last − 1 hold cells
// the surface does not show already: rowsToWrite(from, end).
template <class S>
concept WritesSomeRows = requires(const S& shader, int from, int end) {
    { shader.rowsToWrite(from, end) } -> std::same_as<std::pair<int, int>>;
};

template <PassShader Shader>
class Pass {
public:
    using Cell = typename Shader::Cell;

    Pass(Picture& picture, const Grid& grid, const Shader& shader, Scratch& scratch)
        : picture_(picture),
          surface_(picture.access()),
          grid_(grid),
          shader_(shader),
          scratch_(scratch),
          supersample_(grid.supersample()),
          mean_(grid.sampling().averaging, supersample_ * supersample_) {
        if constexpr (sizeof(Cell) == 1) {
            int keeping = 0;
            for (std::size_t c = 0; c < table_.size(); ++c) {
                table_[c] = shader.shown(static_cast<Cell>(c));
                if (table_[c] != kKeep) continue;
                keepsByte_ = static_cast<int>(c);
                ++keeping;
            }
            if (keeping != 1) keepsByte_ = -1;
        }
    }

    void run() {
        const int n = grid_.pixels(), threads = DrawPool::shared().threads();
        const bool eager = shader_.faultless() && !picture_.watched();
        const int block =
            grid_.integral() ? n : std::min(n, eager ? 2 * kGroup * threads : std::max(kGroup, 4 * threads));
        allocate(block);
        for (int first = 0; first < n; first += block) {
            const int count = std::min(block, n - first);
            if (eager) {
                shadeAndWrite(first, count);
            } else {
                shadeAndCommit(first, count);
            }
        }
        picture_.setProgress(0);
    }

private:
    static constexpr int kGroup = 16;  // columns: a 64-byte line of the surface's rows

    // One output column as its job leaves it for the commit.
    struct Outcome {
        int finished = 0;  // its pixels 0 … finished − 1 are final
        Fault fault = Fault::None;
        int faultRow = 0;  // the faulting sample's row
    };

    // A slot holds a column's rows and a line more: slots a power of two
    // apart would share the cache's sets while the writes read across them.
    std::size_t stride() const { return static_cast<std::size_t>(grid_.samples()) + 64 / sizeof(Cell); }
    std::size_t at(int b, int y) const {
        return static_cast<std::size_t>(b) * stride() + static_cast<std::size_t>(y);
    }

    // One sample a pixel: the cells themselves, each slot a column (the
    // window's grid's in the workspace); several: the pixels' shown means.
    void allocate(int block) {
        const std::size_t size = static_cast<std::size_t>(block) * stride();
        outcomes_.assign(static_cast<std::size_t>(block), {});
        if (supersample_ > 1) {
            shown_.assign(size, kKeep);
            if (surface_.deep()) deep_.assign(size, {});
            return;
        }
        if (grid_.integral()) {
            cells_ = scratch_.take<Cell>(size);
        } else {
            ownCells_.resize(size);
            cells_ = ownCells_;
        }
    }

    // The block's columns first … first + count − 1 in groups of kGroup on
    // the pool, each group shaded and then written row by row by one
    // thread; then the progress after each column in order, as commit sets
    // it.
    void shadeAndWrite(int first, int count) {
        const int groups = (count + kGroup - 1) / kGroup;
        DrawPool::shared().run(groups, [&](int g) {
            const int from = g * kGroup, to = std::min(count, from + kGroup);
            for (int b = from; b < to; ++b) shadeSlot(first + b, b);
            writeSlots(first, from, to, 0, grid_.pixels(), true);
        });
        for (int b = 0; b < count; ++b) {
            const Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
            if (outcome.fault != Fault::None)
                raise(outcome.fault, {first + b, outcome.faultRow / supersample_});
            if (grid_.visits(first + b)) picture_.setProgress(first + b);
        }
    }

    // The block's columns shaded on the pool (none past the first that
    // faults: the commit never reaches them), then committed.
    void shadeAndCommit(int first, int count) {
        std::atomic<int> firstFault{count};
        DrawPool::shared().run(count, [&](int b) {
            if (b > firstFault.load(std::memory_order_relaxed)) return;
            shadeSlot(first + b, b);
            if (outcomes_[static_cast<std::size_t>(b)].fault == Fault::None) return;
            int seen = firstFault.load(std::memory_order_relaxed);
            while (b < seen && !firstFault.compare_exchange_weak(seen, b, std::memory_order_relaxed)) {
            }
        });
        // Where nothing watches the progress, a block without a fault is
        // written row by row on the pool; the surface ends the same, and so
        // does the progress.
        if (!picture_.watched() && firstFault.load() == count) {
            const int n = grid_.pixels(), parts = std::min(n, 4 * DrawPool::shared().threads());
            DrawPool::shared().run(parts, [&](int part) {
                writeSlots(first, 0, count, part * n / parts, (part + 1) * n / parts, false);
            });
            for (int b = 0; b < count; ++b) {
                if (grid_.visits(first + b)) picture_.setProgress(first + b);
            }
            return;
        }
        for (int b = 0; b < count; ++b) commit(first + b, b);
    }

    void shadeSlot(int i, int b) {
        if (supersample_ == 1) {
            shadeSingle(i, b);
        } else {
            shadeOutput(i, b);
        }
    }

    // One sample a pixel: sample column i shaded straight into slot b.
    void shadeSingle(int i, int b) {
        Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
        if (!grid_.within(i)) {
            outcome = {grid_.pixels(), Fault::None, 0};
            return;
        }
        const ColumnEnd end = shader_.shade(i, &cells_[at(b, 0)]);
        outcome = {end.row, end.fault, end.row};
    }

    // The S sample columns of output column i, then its pixels' means into
    // slot b, up to the first fault.
    void shadeOutput(int i, int b) {
        const int n = grid_.pixels(), s = supersample_;
        const auto rows = static_cast<std::size_t>(grid_.samples());
        thread_local std::vector<Cell> columns;
        columns.resize(static_cast<std::size_t>(s) * rows);
        Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
        outcome = {n, Fault::None, 0};
        bool allWithin = true;
        for (int k = 0; k < s; ++k) {
            const int j = i * s + k;
            if (!grid_.within(j)) {
                allWithin = false;
                continue;
            }
            const ColumnEnd end = shader_.shade(j, columns.data() + static_cast<std::size_t>(k) * rows);
            // At a fault only the pixels whose last sample came before it are done.
            if (end.fault != Fault::None) {
                outcome = {k == s - 1 ? end.row / s : 0, end.fault, end.row};
                break;
            }
        }
        means(columns.data(), i, b, outcome.finished, allWithin);
    }

    // Pixels 0 … finished − 1 of output column i from its S sample columns'
    // cells (rows() apart from columns), their means into slot b.
    void means(const Cell* columns, int i, int b, int finished, bool allWithin) {
        const int s = supersample_;
        const auto rows = static_cast<std::size_t>(grid_.samples());
        for (int y = 0; y < finished; ++y) {
            const Cell* cells = columns + static_cast<std::size_t>(y) * static_cast<std::size_t>(s);
            const auto cell = [&](int k, int r) {
                return cells[static_cast<std::size_t>(k) * rows + static_cast<std::size_t>(r)];
            };
            if (allWithin && y * s >= grid_.first() && (y + 1) * s <= grid_.end()) {
                shown_[at(b, y)] = pixelOf([&](int k, int r) { return shownOf(cell(k, r)); }, i, b, y);
                continue;
            }
            // A sample the grid does not shade keeps its pixel's colour.
            shown_[at(b, y)] = pixelOf(
                [&](int k, int r) {
                    const int row = y * s + r;
                    if (!grid_.within(i * s + k) || row < grid_.first() || row >= grid_.end()) return kKeep;
                    return shownOf(cell(k, r));
                },
                i, b, y);
        }
    }

    std::uint32_t shownOf(Cell cell) const {
        if constexpr (sizeof(Cell) == 1) {
            return table_[static_cast<std::uint8_t>(cell)];
        } else {
            return shader_.shown(cell);
        }
    }

    // Whether a pixel's S × S samples (sample(k, r), sample column k's row
    // r) all show first, and whether any is its own.
    template <class Sample>
    std::pair<bool, bool> scan(const Sample& sample, std::uint32_t first) const {
        // The common sample counts with s known, so that the loops unroll.
        switch (supersample_) {
            case 2: return scanOf(sample, first, 2);
            case 4: return scanOf(sample, first, 4);
            default: return scanOf(sample, first, supersample_);
        }
    }

    // Bitwise, without branches: kKeep is 0.
    template <class Sample>
    static std::pair<bool, bool> scanOf(const Sample& sample, std::uint32_t first, int s) {
        static_assert(kKeep == 0);
        std::uint32_t differ = 0, any = 0;
        for (int k = 0; k < s; ++k) {
            for (int r = 0; r < s; ++r) {
                const std::uint32_t c = sample(k, r);
                differ |= c ^ first;
                any |= c;
            }
        }
        return {differ == 0, any != 0};
    }

    // A pixel's sums: while its samples are greys (three equal bytes, three
    // equal sums) one sum, with their least and greatest byte; past the
    // first other colour the three.
    struct Mean {
        light::Sums sums{};
        std::uint64_t grey = 0;
        bool greys = true;
        unsigned least = 255, greatest = 0;
    };

    template <class Sample>
    Mean meanOf(const Sample& sample, std::uint32_t prior) const {
        const int s = supersample_;
        Mean mean;
        for (int k = 0; k < s; ++k) {
            for (int r = 0; r < s; ++r) {
                std::uint32_t c = sample(k, r);
                c = c == kKeep ? prior : c;
                mean.greys = mean.greys && light::isGrey(c);
                if (!mean.greys) {
                    mean_.add(mean.sums, c);
                    continue;
                }
                mean.grey += mean_.level(c & 0xFFu);
                mean.least = std::min(mean.least, c & 0xFFu);
                mean.greatest = std::max(mean.greatest, c & 0xFFu);
            }
        }
        for (std::uint64_t& sum : mean.sums) sum += mean.grey;
        return mean;
    }

    // Pixel y of output column i from its S × S samples (sample(k, r)), a
    // kKeep sample showing the pixel's colour before the pass: their mean
    // (its 16-bit one into slot b's row y), or kKeep where none of them is
    // its own.
    template <class Sample>
    std::uint32_t pixelOf(const Sample& sample, int i, int b, int y) {
        const std::uint32_t first = sample(0, 0);
        const auto [same, own] = scan(sample, first);
        if (!own) return kKeep;
        // Samples that all show one colour average to it (light.h).
        if (same && deep_.empty()) return first;
        const std::uint32_t prior = surface_.pixel(i, y);
        const Mean mean = meanOf(sample, prior);
        if (mean.greys && deep_.empty())
            return same ? first : mean_.shownGrey(mean.grey, mean.least, mean.greatest);
        const light::Sums sums = mean.sums;
        if (!deep_.empty()) deep_[at(b, y)] = mean_.deep(sums);
        return same ? first : mean_.shown(sums);
    }

    // Output column i's final pixels written, then its fault raised or its
    // progress position set.
    void commit(int i, int b) {
        const Outcome& outcome = outcomes_[static_cast<std::size_t>(b)];
        writeColumn(i, b, outcome.finished);
        if (outcome.fault != Fault::None) raise(outcome.fault, {i, outcome.faultRow / supersample_});
        if (grid_.visits(i)) picture_.setProgress(i);
    }

    void writeColumn(int i, int b, int finished) {
        const int side = surface_.side();
        if (i >= side) return;
        const int rows = std::min(finished, side);
        if (supersample_ > 1) {
            for (int y = 0; y < rows; ++y) writeMean(i, b, y);
            return;
        }
        if (!grid_.within(i)) return;
        const int last = std::min(rows, grid_.end());
        for (int y = grid_.first(); y < last; ++y) {
            const std::uint32_t pixel = shownOf(cells_[at(b, y)]);
            if (pixel != kKeep) surface_.writeShown(i, y, pixel);
        }
    }

    void writeMean(int i, int b, int y) {
        const std::uint32_t pixel = shown_[at(b, y)];
        if (pixel == kKeep) return;
        surface_.writeAveraged(i, y, pixel, deep_.empty() ? std::array<std::uint16_t, 3>{} : deep_[at(b, y)]);
    }

    // Slots from … to − 1 of the block at column first, whole, in the rows
    // top … bottom − 1 (each pixel is written once).
    void writeSlots(int first, int from, int to, int top, int bottom, bool eager) {
        const int side = surface_.side();
        const int right = std::min(to, side - first);
        bottom = std::min(bottom, side);
        if (right <= from || top >= bottom) return;
        if (supersample_ > 1) {
            writeMeans(first, from, right, top, bottom);
            return;
        }
        if constexpr (WritesSomeRows<Shader>) {
            if (eager) {
                const std::pair<int, int> rows = shader_.rowsToWrite(first + from, first + right);
                top = std::max(top, rows.first);
                bottom = std::min(bottom, rows.second);
            }
        }
        top = std::max(top, grid_.first());
        bottom = std::min(bottom, grid_.end());
        if (top >= bottom) return;
        if (shader_.keeps() || surface_.deep() || !grid_.within(first + from) ||
            !grid_.within(first + right - 1)) {
            writeChecked(first, from, right, top, bottom);
            return;
        }
        writeBlock(surface_.bits() + first, static_cast<std::size_t>(side), from, right, top, bottom);
    }

    // The slots' pixels one by one, column by column: none where a cell
    // keeps its pixel's colour or the grid leaves the column unshaded. A
    // run of eight one-byte cells that keep theirs is passed over at once.
    void writeChecked(int first, int from, int right, int top, int bottom) {
        for (int b = from; b < right; ++b) {
            if (grid_.within(first + b)) writeColumnChecked(first + b, &cells_[at(b, 0)], top, bottom);
        }
    }

    void writeColumnChecked(int x, const Cell* cells, int top, int bottom) {
        int y = top;
        while (y < bottom) {
            if constexpr (sizeof(Cell) == 1) {
                if (keepsByte_ >= 0 && y + 8 <= bottom && allKeep(cells + y)) {
                    y += 8;
                    continue;
                }
            }
            const std::uint32_t pixel = shownOf(cells[y]);
            if (pixel != kKeep) surface_.writeShown(x, y, pixel);
            ++y;
        }
    }

    // Whether the eight one-byte cells from cells all keep their pixels'.
    bool allKeep(const Cell* cells) const {
        std::uint64_t eight = 0;
        __builtin_memcpy(&eight, cells, sizeof eight);
        return eight == 0x0101010101010101u * static_cast<std::uint64_t>(keepsByte_);
    }

    void writeMeans(int first, int from, int right, int top, int bottom) {
        std::uint32_t* bits = surface_.bits();
        const auto side = static_cast<std::size_t>(surface_.side());
        for (int y = top; y < bottom; ++y) {
            std::uint32_t* row = bits + static_cast<std::size_t>(y) * side + static_cast<std::size_t>(first);
            for (int b = from; b < right; ++b) {
                const std::uint32_t pixel = shown_[at(b, y)];
                if (pixel == kKeep) continue;
                if (deep_.empty()) {
                    row[b] = pixel;
                } else {
                    writeMean(first + b, b, y);
                }
            }
        }
    }

    // Every pixel of the slots from … right − 1 in the rows top … bottom − 1
    // straight into the surface's pixels (the block's first column at
    // bits[0]), none keeping its colour.
    void writeBlock(std::uint32_t* bits, std::size_t side, int from, int right, int top, int bottom) const {
        int y = top;
        for (; y + kRun <= bottom; y += kRun)
            writeFourRows(bits + static_cast<std::size_t>(y) * side, side, from, right, y);
        for (; y < bottom; ++y) {
            std::uint32_t* row = bits + static_cast<std::size_t>(y) * side;
            for (int b = from; b < right; ++b) row[b] = shownOf(cells_[at(b, y)]);
        }
    }

    // Four rows from y of the slots from … right − 1: four cells down each
    // column read together, so each column's cache line is read once for the
    // four rows.
    void writeFourRows(std::uint32_t* row, std::size_t side, int from, int right, int y) const {
        int b = from;
        if constexpr (sizeof(Cell) == 4) b = writeSquares(row, side, b, right, y);
        for (; b < right; ++b) {
            const Cell* down = &cells_[at(b, y)];
            std::uint32_t shown[kRun];
            for (int i = 0; i < kRun; ++i) shown[i] = shownOf(down[i]);
            for (int i = 0; i < kRun; ++i)
                row[static_cast<std::size_t>(i) * side + static_cast<std::size_t>(b)] = shown[i];
        }
    }

    // Four rows from y of the slots b … right − 1, four by four: each
    // square's pixels worked out down its columns and turned to run along
    // its rows in registers, then stored a row of four at a time. The first
    // slot left over is returned.
    int writeSquares(std::uint32_t* row, std::size_t side, int b, int right, int y) const {
        using Lanes = std::uint32_t __attribute__((vector_size(16)));
        for (; b + kRun <= right; b += kRun) {
            Lanes down[kRun];
            for (int i = 0; i < kRun; ++i) {
                const Cell* cells = &cells_[at(b + i, y)];
                down[i] = Lanes{shownOf(cells[0]), shownOf(cells[1]), shownOf(cells[2]), shownOf(cells[3])};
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
                __builtin_memcpy(row + static_cast<std::size_t>(i) * side + static_cast<std::size_t>(b),
                                 &across[i], sizeof(Lanes));
            }
        }
        return b;
    }
    static constexpr int kRun = 4;

    Picture& picture_;
    Surface& surface_;
    const Grid& grid_;
    const Shader& shader_;
    Scratch& scratch_;
    int supersample_;
    light::PixelMean mean_;
    std::array<std::uint32_t, sizeof(Cell) == 1 ? 256 : 0> table_{};  // one-byte cells' shown colours
    int keepsByte_ = -1;     // the one one-byte cell that keeps its pixel's colour, if one alone does
    std::span<Cell> cells_;  // one sample a pixel: by slot
    std::vector<Cell> ownCells_;
    std::vector<std::uint32_t> shown_;  // several: the pixels' means, by slot
    std::vector<std::array<std::uint16_t, 3>> deep_;
    std::vector<Outcome> outcomes_;
};

// A pass of the shader over the grid, run.
template <PassShader Shader>
void runPass(Picture& picture, const Grid& grid, const Shader& shader, Scratch& scratch) {
    Pass<Shader>(picture, grid, shader, scratch).run();
}

}  // namespace kestrune
