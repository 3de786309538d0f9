// A figure's grid: where its samples lie, which samples make each output
// pixel, which progress position each finished column gives, and where its
// polar terms come from.
//
// A draw's figure is laid about a centre m of the 512-pixel scale and ends
// at its last index (GridShape). Sample column (and row) j of a figure
// drawn at sampling (sampling.h) lies at offset sampleOffset(sampling, j, m)
// from the centre; the samples of output column i are the S columns
// i × S … i × S + S − 1. A figure that covers the surface (the k- and
// phi-based draws') shades every sample; one that does not (the p-based
// draw's, which ends at 500) only the samples within 0 … last on the
// 512-pixel scale, the others keeping their pixel's colour, and an output
// column none of whose samples is within sets no progress position. After
// every other output column i the progress position is i.
//
// The window's figure (512 pixels, one sample each) is the integral grid:
// the integer offsets −m … last − m, the very offsets sampleOffset gives at
// 512 × 1, one sample a pixel, every column and row within, so that the
// progress runs 0 … last. It has last + 1 columns, one more than the
// surface where last is 512 (column and row 512 lie off the surface; their
// writes change nothing). Its points' r, θ and terms come from the polar
// table (polar_table.h), worked out at build time with polarPoint; every
// other grid's from its offsets, on the fast path from the sampled polar
// table (sampled_polar.h), on the x87 by polarPoint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/grid/polar_grid.h"
#include "render/grid/sampling.h"

namespace kestrune {

// A draw's figure on the 512-pixel scale: its centre m and last index, and
// whether it covers the surface.
struct GridShape {
    int centre;
    int last;
    bool covers;
};

// The k- and phi-based draws' figure, 513 × 513 about (256, 256).
inline constexpr GridShape kFigureGrid{256, 512, true};
// The p-based draw's, 501 × 501 about (250, 250).
inline constexpr GridShape kPGrid{250, 500, false};
// The centre of the k-based draw's ring, (250, 250).
inline constexpr int kRingCentre = 250;

class Grid {
public:
    Grid(const Sampling& sampling, GridShape shape);

    // The window's grid: integer offsets, polar terms from the polar table.
    bool integral() const { return integral_; }
    const Sampling& sampling() const { return sampling_; }
    GridShape shape() const { return shape_; }
    int centre() const { return shape_.centre; }
    int supersample() const { return supersample_; }

    // Sample columns; the rows are the same numbers.
    int samples() const { return static_cast<int>(offsets_.size()); }
    // Output columns (and rows): on the integral grid its columns.
    int pixels() const { return (samples() + supersample_ - 1) / supersample_; }
    // The output column of sample column j.
    int pixelOf(int j) const { return j / supersample_; }

    // The offset of sample column (or row) j from the centre.
    double offset(int j) const { return offsets_[static_cast<std::size_t>(j)]; }
    const std::vector<double>& offsets() const { return offsets_; }
    // The same samples' offsets from another centre (the k-based draw's ring).
    std::vector<double> offsetsAbout(int centre) const;

    // The samples shaded: first() … end() − 1 (every one where the figure
    // covers the surface, else those within 0 … last).
    int first() const { return first_; }
    int end() const { return end_; }
    bool within(int j) const { return first_ <= j && j < end_; }
    // Whether output column i has a sample within: then its progress position is i.
    bool visits(int i) const { return i * supersample_ < end_ && (i + 1) * supersample_ > first_; }

    // The sample column (and row) on the centre, offset 0; −1 where none is.
    int centreSample() const { return centreSample_; }

    // r and θ of sample (j, k) on the x87.
    GridPoint point(int j, int k) const { return polarPoint(offset(j), offset(k)); }

private:
    Sampling sampling_;
    GridShape shape_;
    bool integral_;
    int supersample_;
    std::vector<double> offsets_;
    int first_ = 0, end_ = 0;
    int centreSample_ = -1;
};

}  // namespace kestrune
