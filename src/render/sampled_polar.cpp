#include "render/sampled_polar.h"

#include <algorithm>
#include <cmath>

#include "render/draw_pool.h"
#include "render/numeric.h"
#include "render/polar_grid.h"

namespace kestrune {

namespace {

const double kPiDouble = static_cast<double>(kPi);

std::size_t padded(std::size_t count) { return (count + 3) / 4 * 4; }

// θ from α = atan(|u| / |t|) as the x87's ArcTan(u / t) (+ π where t < 0)
// stands for it; where t = 0, the stored constants.
double thetaOf(double t, double u, double alpha) {
    if (t == 0) return u > 0 ? kHalfPi : kThreeHalfPi;
    if (t > 0) return u < 0 ? -alpha : alpha;
    return u < 0 ? kPiDouble + alpha : kPiDouble - alpha;
}

}  // namespace

SampledPolar::SampledPolar(const std::vector<double>& offsets, const std::vector<Term>& terms)
    : offsets_(offsets), terms_(terms) {
    offsets_.resize(padded(offsets.size()) + 4, 1.0);
    for (double o : offsets) magnitudes_.push_back(std::fabs(o));
    std::sort(magnitudes_.begin(), magnitudes_.end());
    magnitudes_.erase(std::unique(magnitudes_.begin(), magnitudes_.end()), magnitudes_.end());
    const std::size_t distinct = magnitudes_.size();
    side_ = padded(distinct);
    magnitudes_.resize(side_, 1.0);
    for (double o : offsets) {
        const auto at = std::lower_bound(
            magnitudes_.begin(), magnitudes_.begin() + static_cast<std::ptrdiff_t>(distinct), std::fabs(o));
        magnitudeAt_.push_back(static_cast<std::size_t>(at - magnitudes_.begin()));
    }
    const fastsine::Path path = fastsine::path();
    if (path != fastsine::Path::X87 && distinct <= kTableSide) build(path);
}

// Row i of the table (magnitude i as |t|) holds, for every magnitude as
// |u|, α and then each grating's term, block by block.
void SampledPolar::build(fastsine::Path path) {
    const std::size_t blocks = 1 + terms_.size();
    table_ = MappedBlock(side_ * side_ * blocks * sizeof(double));
    const auto rows = static_cast<int>(side_);
    DrawPool::shared().run(rows, [&](int i) {
        const double t = magnitudes_[static_cast<std::size_t>(i)];
        double* row = tableAt(static_cast<std::size_t>(i) * side_ * blocks);
        fastsine::sampleAngles(path, t, magnitudes_.data(), rows, row);
        std::vector<double> slack(side_);
        for (std::size_t g = 0; g < terms_.size(); ++g) {
            const Term& term = terms_[g];
            const fastsine::SampleRows samples{term.kind, magnitudes_.data(), t, term.a, term.factor};
            fastsine::sampleTerms(path, samples, rows, row + (1 + g) * side_, slack.data());
        }
    });
}

void SampledPolar::compute(fastsine::Path path, int j, int from, int count, Chunk& chunk) const {
    const double t = offsets_[static_cast<std::size_t>(j)];
    const double* us = &offsets_[static_cast<std::size_t>(from)];
    const auto rows = static_cast<int>(padded(static_cast<std::size_t>(count)));
    fastsine::sampleAngles(path, t, us, rows, chunk.theta.data());
    for (std::size_t g = 0; g < terms_.size(); ++g) {
        const Term& term = terms_[g];
        const fastsine::SampleRows samples{term.kind, us, t, term.a, term.factor};
        fastsine::sampleTerms(path, samples, rows, chunk.hi[g].data(), chunk.slack[g].data());
    }
}

void SampledPolar::fill(int j, int from, int count, Chunk& chunk) const {
    const fastsine::Path path = fastsine::path();
    if (path == fastsine::Path::X87) return;
    const double t = offsets_[static_cast<std::size_t>(j)];
    if (!tabled()) {
        compute(path, j, from, count, chunk);
    } else {
        const std::size_t blocks = 1 + terms_.size();
        const double* row = tableAt(magnitudeAt_[static_cast<std::size_t>(j)] * side_ * blocks);
        for (int y = 0; y < count; ++y) {
            const auto at = static_cast<std::size_t>(y);
            const double* entry = row + magnitudeAt_[static_cast<std::size_t>(from) + at];
            chunk.theta[at] = entry[0];
            for (std::size_t g = 0; g < terms_.size(); ++g) {
                const double hi = entry[(1 + g) * side_];
                chunk.hi[g][at] = hi;
                chunk.slack[g][at] = terms_[g].slackOf(hi);
            }
        }
    }
    for (int y = 0; y < count; ++y) {
        const auto at = static_cast<std::size_t>(y);
        chunk.theta[at] = thetaOf(t, offsets_[static_cast<std::size_t>(from) + at], chunk.theta[at]);
    }
}

}  // namespace kestrune
