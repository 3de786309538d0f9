/*
 * Works out where a grid's samples lie and which are shaded. The window's grid takes integer
 * offsets and shades them all; any other takes them from the sampling, trimmed unless the figure
 * covers the surface.
 */
#include "render/grid/grid.h"

namespace kestrune {

Grid::Grid(const Sampling& sampling, GridShape shape)
    : sampling_(sampling),
      shape_(shape),
      integral_(sampling.windowGrid()),
      supersample_(integral_ ? 1 : sampling.supersample) {
    if (integral_) {
        offsets_.resize(static_cast<std::size_t>(shape.last) + 1);
        for (int j = 0; j <= shape.last; ++j) offsets_[static_cast<std::size_t>(j)] = j - shape.centre;
        first_ = 0;
        end_ = shape.last + 1;
        centreSample_ = shape.centre;
        return;
    }
    offsets_ = offsetsAbout(shape.centre);
    for (int j = 0; j < samples(); ++j) {
        if (offsets_[static_cast<std::size_t>(j)] == 0) centreSample_ = j;
    }
    first_ = 0;
    end_ = samples();
    // Where no sample is within, first_ reaches samples() and end_ stays there: an empty range.
    if (shape.covers) return;
    while (first_ < samples() && !sampleWithin(sampling, first_, shape.last)) ++first_;
    while (end_ > first_ && !sampleWithin(sampling, end_ - 1, shape.last)) --end_;
}

// The constructor calls this while offsets_ is still empty, so count can't come from samples().
std::vector<double> Grid::offsetsAbout(int centre) const {
    const int count = integral_ ? shape_.last + 1 : sampling_.samples();
    std::vector<double> offsets(static_cast<std::size_t>(count));
    for (int j = 0; j < count; ++j) {
        offsets[static_cast<std::size_t>(j)] = integral_ ? j - centre : sampleOffset(sampling_, j, centre);
    }
    return offsets;
}

}  // namespace kestrune
