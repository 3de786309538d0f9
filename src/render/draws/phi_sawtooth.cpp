#include "render/draws/phi_sawtooth.h"

#include <algorithm>
#include <cmath>

#include "render/pass/draw_pool.h"

namespace kestrune::phi {

namespace {

// σ per shifted angle, least … greatest, and the least and greatest σ
// among them.
struct Phases {
    CapturedTerms<std::int32_t> terms;
    std::int32_t least = -kPhaseReach, greatest = kPhaseReach;
};

// σ depends on the angle A only through A mod period (phaseOf), and A > 0,
// so where the period is shorter than that span σ is worked out once per
// remainder 0 … |period| − 1 (mod64 of such a remainder is itself) and laid
// out along the angles, each chunk from its first angle's remainder on: the
// same values with the same steps, no fault among them. A zero period
// faults at every angle, as mod64 does; then every σ is taken as possible.
Phases phasesOf(Scratch& scratch, std::array<std::int32_t, 2> range, const Captured<std::int64_t>& period) {
    const std::int32_t least = range[0];
    const int span = range[1] - least + 1;
    const std::int64_t p = period.value;
    const std::int64_t length = p < 0 ? -p : p;
    if (period.fault != Fault::None || p == 0 || length >= span) {
        return {captureEach(scratch, span, [&](int i) { return phaseOf(least + i, period.get()); })};
    }
    const CapturedTerms<std::int32_t> byRemainder =
        captureEach(scratch, static_cast<int>(length), [&](int i) { return phaseOf(i, p); });
    Phases phases{{}, kPhaseReach, -kPhaseReach};
    for (std::size_t r = 0; r < static_cast<std::size_t>(length); ++r) {
        phases.least = std::min(phases.least, byRemainder.get(r));
        phases.greatest = std::max(phases.greatest, byRemainder.get(r));
    }
    const auto count = static_cast<std::size_t>(span);
    const std::span<std::int32_t> values = scratch.take<std::int32_t>(count);
    const std::span<Fault> faults = scratch.take<Fault>(count);
    constexpr int kChunk = 4096;
    DrawPool::shared().run((span + kChunk - 1) / kChunk, [&](int chunk) {
        const int from = chunk * kChunk, end = std::min(span, from + kChunk);
        auto r = static_cast<std::size_t>((least + from) % length);
        for (auto i = static_cast<std::size_t>(from); i < static_cast<std::size_t>(end); ++i) {
            values[i] = byRemainder.get(r);
            faults[i] = Fault::None;
            r = r + 1 == static_cast<std::size_t>(length) ? 0 : r + 1;
        }
    });
    phases.terms = {values, faults};
    return phases;
}

// The border weights by phase distance d, each worked out with its fault
// the first time a luminance asks for it: the steps of the point-by-point
// luminance, so the same value, once per distance rather than once per σ,
// region and side. A σ of −1001 … 1001 asks for d from −1001 to 1501.
class BorderWeights {
public:
    BorderWeights(Scratch& scratch, std::int32_t width)
        : width_(width),
          values_(scratch.take<Ext>(kCount)),
          faults_(scratch.take<Fault>(kCount)),
          known_(scratch.take<bool>(kCount)) {
        std::fill(known_.begin(), known_.end(), false);
    }

    Ext operator()(std::int32_t d) {
        const std::int32_t from = d + kPhaseReach;
        const auto i = static_cast<std::size_t>(from);
        if (!known_[i]) {
            const Captured<Ext> weight = capture([&] { return borderWeight(d, width_); });
            values_[i] = weight.value;
            faults_[i] = weight.fault;
            known_[i] = true;
        }
        if (faults_[i] != Fault::None) raise(faults_[i]);
        return values_[i];
    }

private:
    static constexpr std::int32_t kGreatest = 500 + kPhaseReach;  // 500 − σ at σ = −1001
    static constexpr std::int32_t kDistances = kGreatest + kPhaseReach + 1;
    static constexpr auto kCount = static_cast<std::size_t>(kDistances);
    std::int32_t width_;
    std::span<Ext> values_;
    std::span<Fault> faults_;
    std::span<bool> known_;
};

// v per σ + 1001 and half of q's range, luminance[2 × (σ + 1001) + (q > 500)],
// for σ from least to greatest; the entries of other σ, which no point
// reads, are 0 without a fault.
CapturedTerms<std::int32_t> luminancesOf(Scratch& scratch, const SawtoothRegions& regions, std::int32_t least,
                                         std::int32_t greatest) {
    constexpr std::size_t count = 2 * (2 * std::size_t{kPhaseReach} + 1);
    const std::span<std::int32_t> values = scratch.take<std::int32_t>(count);
    const std::span<Fault> faults = scratch.take<Fault>(count);
    std::fill(values.begin(), values.end(), 0);
    std::fill(faults.begin(), faults.end(), Fault::None);
    BorderWeights weights(scratch, regions.width);
    for (std::int32_t sigma = least; sigma <= greatest; ++sigma) {
        for (const std::int32_t q : {0, 1001}) {
            const std::int32_t offset = sigma + kPhaseReach;
            const std::size_t i = 2 * static_cast<std::size_t>(offset) + (q == 0 ? 0 : 1);
            const Captured<std::int32_t> v =
                capture([&] { return luminanceWith(regions, sigma, q, weights); });
            values[i] = v.value;
            faults[i] = v.fault;
        }
    }
    return {values, faults};
}

}  // namespace

SectorSawtooth::SectorSawtooth(Scratch& scratch, const Grid& grid, const PhiParams& params,
                               const std::int16_t* reach)
    : g2_(params.g2),
      terms_(scratch, grid, {&g2_, 1}, {&kLogarithmicRule, 1}, reach),
      exactAngles_(grid.integral()) {
    const std::array<std::int32_t, 2> range = terms_.shiftedRange();
    leastAngle_ = range[0];
    const Captured<std::int64_t> period = capture([&] { return sawtoothPeriod(params.g1.n); });
    const Phases phases = phasesOf(scratch, range, period);
    phases_ = phases.terms;
    luminance_ = luminancesOf(scratch, params.regions, phases.least, phases.greatest);
    regionFree_ = scratch.take<bool>(2 * kPhaseReach + 1);
    for (std::size_t i = 0; i < regionFree_.size(); ++i) {
        regionFree_[i] = luminance_.fault(2 * i) == luminance_.fault(2 * i + 1);
        tablesFree_ = tablesFree_ && luminance_.fault(2 * i) == Fault::None;
    }
    // A period that faults faults every σ; else none does.
    tablesFree_ = tablesFree_ && phases_.fault(0) == Fault::None;
    if (!tablesFree_) return;
    const int span = range[1] - range[0] + 1;
    byAngle_ = scratch.take<std::int16_t>(static_cast<std::size_t>(span));
    constexpr std::size_t kChunk = 4096;
    DrawPool::shared().run(static_cast<int>((byAngle_.size() + kChunk - 1) / kChunk), [&](int chunk) {
        const std::size_t from = static_cast<std::size_t>(chunk) * kChunk;
        const std::size_t end = std::min(byAngle_.size(), from + kChunk);
        for (std::size_t i = from; i < end; ++i) {
            byAngle_[i] = static_cast<std::int16_t>(2 * (phases_.get(i) + kPhaseReach));
        }
    });
    colours_ = scratch.take<Colour>(2 * regionFree_.size());
    for (std::size_t i = 0; i < colours_.size(); ++i) colours_[i] = gray(luminance_.get(i));
}

}  // namespace kestrune::phi
