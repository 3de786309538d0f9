#include "render/grid/sampled_polar.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "render/grid/polar_grid.h"
#include "render/numeric/numeric.h"
#include "render/pass/draw_pool.h"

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

struct SampledPolar::Angles {
    fastsine::Path path;
    std::vector<double> magnitudes;  // padded
    MappedBlock alpha;               // by |t|'s index × side + |u|'s

    const double* row(std::size_t i) const {
        return reinterpret_cast<const double*>(alpha.data()) + i * magnitudes.size();
    }

    // α of every (|t|, |u|) of the magnitudes, on the draw pool; the last
    // grid's kept, as its samples' angles do not change between figures.
    static std::shared_ptr<const Angles> of(fastsine::Path path, const std::vector<double>& magnitudes) {
        static std::mutex guard;
        static std::shared_ptr<const Angles> last;
        const std::lock_guard lock(guard);
        if (last && last->path == path && last->magnitudes == magnitudes) return last;
        last.reset();
        auto angles = std::make_shared<Angles>();
        angles->path = path;
        angles->magnitudes = magnitudes;
        const std::size_t side = magnitudes.size();
        angles->alpha = MappedBlock(side * side * sizeof(double));
        auto* alpha = reinterpret_cast<double*>(angles->alpha.data());
        DrawPool::shared().run(static_cast<int>(side), [&](int i) {
            const auto at = static_cast<std::size_t>(i);
            fastsine::sampleAngles(path, magnitudes[at], magnitudes.data(), static_cast<int>(side),
                                   alpha + at * side);
        });
        last = std::move(angles);
        return last;
    }
};

const double* SampledPolar::alphaRow(std::size_t i) const { return angles_->row(i); }

SampledPolar::SampledPolar(const std::vector<double>& offsets, const std::vector<Term>& terms)
    : offsets_(offsets), terms_(terms) {
    for (const Term& term : terms_) {
        const auto same = std::find_if(bases_.begin(), bases_.end(), [&](const Term& base) {
            return base.kind == term.kind && base.a == term.a;
        });
        baseOf_.push_back(static_cast<std::size_t>(same - bases_.begin()));
        if (same == bases_.end()) bases_.push_back({term.kind, term.a, 1});
    }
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
    findMirror(offsets);
    const fastsine::Path path = fastsine::path();
    if (path != fastsine::Path::X87 && distinct <= kTableSide) build(path);
}

// The rows' offsets ascend; where they pair as ± (one at 0 or none), the
// |u| index of row i is i − centre from the first row at u ≥ 0 on, and
// centre − i − shift before it.
void SampledPolar::findMirror(const std::vector<double>& offsets) {
    const auto count = static_cast<int>(offsets.size());
    centre_ = static_cast<int>(std::find_if(offsets.begin(), offsets.end(), [](double o) { return o >= 0; }) -
                               offsets.begin());
    shift_ = centre_ < count && offsets[static_cast<std::size_t>(centre_)] == 0 ? 0 : 1;
    mirrored_ = count % 4 == 0;
    for (int i = 0; mirrored_ && i < count; ++i) {
        const int index = i >= centre_ ? i - centre_ : centre_ - i - shift_;
        mirrored_ = magnitudeAt_[static_cast<std::size_t>(i)] == static_cast<std::size_t>(index);
    }
}

fastsine::SampledColumn SampledPolar::column(int j) const {
    const double t = offsets_[static_cast<std::size_t>(j)];
    const double* alpha = alphaRow(magnitudeAt_[static_cast<std::size_t>(j)]);
    return {alpha, centre_, shift_, t > 0 ? 1 : t < 0 ? -1 : 0, kPiDouble, kHalfPi, kThreeHalfPi};
}

fastsine::SampledTerm SampledPolar::term(int j, std::size_t g, const Asking& asking, std::int32_t n) const {
    const double* row = basesRow(magnitudeAt_[static_cast<std::size_t>(j)]);
    const Term& term = terms_[g];
    const bool logarithmic = term.kind == fastsine::TermKind::LogRadiusOverA;
    return {row + baseOf_[g] * side_,
            term.factor,
            asking.sign,
            logarithmic ? std::fabs(term.factor) : 0,
            logarithmic ? fastsine::kSampleLogTermSlack : fastsine::kSampleRatioTermSlack,
            asking.angleSlack,
            static_cast<double>(n)};
}

// Row i of the table (magnitude i as |t|) holds, for every magnitude as
// |u|, each base's value, block by block. A term is T = B × factor with B
// the kernels' r / a or ln(r / a) (the product by 1 is exact), so gratings
// sharing a share B: the same bits as each alone. B depends on t² + u²,
// the same sum either way round: row i works out the |u| from its own
// (from a whole vector) on, and takes the rest from the rows before it.
void SampledPolar::build(fastsine::Path path) {
    angles_ = Angles::of(path, magnitudes_);
    const std::size_t blocks = bases_.size();
    table_ = MappedBlock(side_ * side_ * blocks * sizeof(double));
    const auto rows = static_cast<int>(side_);
    DrawPool::shared().run(rows, [&](int i) {
        const auto from = static_cast<std::size_t>(i) / 4 * 4;
        const double t = magnitudes_[static_cast<std::size_t>(i)];
        double* row = tableAt(static_cast<std::size_t>(i) * side_ * blocks);
        std::vector<double> slack(side_);
        for (std::size_t b = 0; b < blocks; ++b) {
            const Term& base = bases_[b];
            const fastsine::SampleRows samples{base.kind, magnitudes_.data() + from, t, base.a, 1};
            fastsine::sampleTerms(path, samples, static_cast<int>(side_ - from), row + b * side_ + from,
                                  slack.data());
        }
    });
    // By bands of rows, so that a row of the source serves the whole band.
    constexpr std::size_t kBand = 16;
    DrawPool::shared().run(static_cast<int>((side_ + kBand - 1) / kBand), [&](int band) {
        const std::size_t first = static_cast<std::size_t>(band) * kBand,
                          last = std::min(side_, first + kBand);
        for (std::size_t b = 0; b < blocks; ++b) {
            for (std::size_t j = 0; j < last / 4 * 4; ++j) {
                const double* source = tableAt(j * side_ * blocks + b * side_);
                for (std::size_t i = std::max(first, j / 4 * 4 + 4); i < last; ++i)
                    tableAt(i * side_ * blocks + b * side_)[j] = source[i];
            }
        }
    });
}

void SampledPolar::compute(fastsine::Path path, int j, int from, int count, const Askings& askings,
                           Chunk& chunk) const {
    const double t = offsets_[static_cast<std::size_t>(j)];
    const double* us = &offsets_[static_cast<std::size_t>(from)];
    const auto rows = static_cast<int>(padded(static_cast<std::size_t>(count)));
    fastsine::sampleAngles(path, t, us, rows, chunk.theta.data());
    for (std::size_t g = 0; g < terms_.size(); ++g) {
        const Term& term = terms_[g];
        const fastsine::SampleRows samples{term.kind, us, t, term.a, term.factor};
        fastsine::sampleTerms(path, samples, rows, chunk.hi[g].data(), chunk.slack[g].data());
        const Asking asking = askings[g];
        for (int y = 0; y < count; ++y) {
            const auto at = static_cast<std::size_t>(y);
            chunk.hi[g][at] *= asking.sign;
            chunk.slack[g][at] += asking.angleSlack;
        }
    }
    for (int y = 0; y < count; ++y) {
        const auto at = static_cast<std::size_t>(y);
        chunk.theta[at] = thetaOf(t, us[at], chunk.theta[at]);
    }
}

// The table's entries of the rows, θ from their α, in one pass.
void SampledPolar::lookUp(int j, int from, int count, const Askings& askings, Chunk& chunk) const {
    const double t = offsets_[static_cast<std::size_t>(j)];
    const double* us = &offsets_[static_cast<std::size_t>(from)];
    const std::size_t magnitude = magnitudeAt_[static_cast<std::size_t>(j)];
    const double* alpha = alphaRow(magnitude);
    const double* row = basesRow(magnitude);
    const std::size_t* index = &magnitudeAt_[static_cast<std::size_t>(from)];
    for (int y = 0; y < count; ++y) {
        const auto at = static_cast<std::size_t>(y);
        chunk.theta[at] = thetaOf(t, us[at], alpha[index[at]]);
    }
    for (std::size_t g = 0; g < terms_.size(); ++g) {
        const double* bases = row + baseOf_[g] * side_;
        const Term& term = terms_[g];
        const Asking asking = askings[g];
        double* hi = chunk.hi[g].data();
        double* slack = chunk.slack[g].data();
        for (int y = 0; y < count; ++y) {
            const auto at = static_cast<std::size_t>(y);
            const double value = bases[index[at]] * term.factor;
            hi[at] = asking.sign * value;
            slack[at] = term.slackOf(value) + asking.angleSlack;
        }
    }
}

void SampledPolar::fill(int j, int from, int count, const Askings& askings, Chunk& chunk) const {
    const fastsine::Path path = fastsine::path();
    if (path == fastsine::Path::X87) return;
    if (tabled()) {
        lookUp(j, from, count, askings, chunk);
    } else {
        compute(path, j, from, count, askings, chunk);
    }
    // No sine at the centre, nor past the rows.
    chunk.asked = count;
    const auto rows = padded(static_cast<std::size_t>(count));
    const double t = offsets_[static_cast<std::size_t>(j)];
    for (int y = 0; t == 0 && y < count; ++y) {
        if (offsets_[static_cast<std::size_t>(from) + static_cast<std::size_t>(y)] != 0) continue;
        for (std::size_t g = 0; g < terms_.size(); ++g) chunk.hi[g][static_cast<std::size_t>(y)] = NAN;
        --chunk.asked;
    }
    for (auto y = static_cast<std::size_t>(count); y < rows; ++y) {
        chunk.theta[y] = 0;
        for (std::size_t g = 0; g < terms_.size(); ++g) {
            chunk.hi[g][y] = NAN;
            chunk.slack[g][y] = 0;
        }
    }
}

}  // namespace kestrune
