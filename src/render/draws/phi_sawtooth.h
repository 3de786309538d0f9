// The phi-based draw's rules as its pass shades them on any grid
// (phi_draw.cpp): what they share, and the sector sawtooth.
//
// A rule asks the fast path, a chunk of a column at a time, for what it
// needs of its gratings' sines at the rows the mask shows (Answers), gives a
// shown row's colour from those alone where it can (fastColour), else the
// row's colour on the x87 by the rule's own steps (shade); hide raises the
// faults of a row the mask leaves unwritten, where the rule can meet one
// there (faultFree() says it cannot). Every step raises its fault at the
// exact operation, in the order the point-by-point rule meets them
// (phi_rules.h). A rule is made after the draw ran phiShade at its first
// point, so its radial terms do not fault.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <span>

#include "render/draws/phi_rules.h"
#include "render/grid/polar_terms.h"
#include "render/pass/captured.h"
#include "render/pass/workspace.h"

namespace kestrune::phi {

// A chunk's answers as a rule asks them, by row − from: the two gratings'
// answers, the rows' θ and shifted angles where a rule needs them.
struct Answers {
    alignas(32) std::int16_t first[PolarTerms::kChunkRows];
    alignas(32) std::int16_t second[PolarTerms::kChunkRows];
    alignas(32) double theta[PolarTerms::kChunkRows];
    const std::uint16_t* angle = nullptr;  // room's or the table's
    alignas(32) std::uint16_t room[PolarTerms::kChunkRows];
};

// Grating g's level on scale at the sample p: the fast path's
// answer where it has one, else the x87's, a fallback counted where the
// answer was undecided.
inline std::int32_t levelAt(const PolarTerms& terms, int g, const Grating& grating, const SamplePoint& p,
                            std::int16_t answer, int scale) {
    if (answer >= 0) return answer;
    return fallbackLevel(levelValue(Sin(sineArgument(grating, terms.term(g, p), p.theta)), scale), answer);
}

// What a rule gives the pass (above).
template <class R>
concept Rule = requires(const R& rule, const PolarTerms::Chunk& chunk, const fastsine::Runs& asked,
                        Answers& answers, const SamplePoint& p, int y, Colour& colour) {
    rule.ask(chunk, asked, answers);
    { rule.fastColour(answers, y, colour) } -> std::same_as<bool>;
    { rule.shade(p, answers, y) } -> std::same_as<Colour>;
    rule.hide(p, answers, y);
    { rule.faultFree() } -> std::same_as<bool>;
    { rule.terms() } -> std::same_as<const PolarTerms&>;
};

// |σ| never exceeds 1001: the remainder is smaller than the period.
inline constexpr std::int32_t kPhaseReach = 1001;

// The sector sawtooth: σ per shifted angle, grating 2's logarithmic term,
// and v per σ and half of q's range: luminance_[2 × (σ + 1001) + (q > 500)].
//
// Of q it needs only whether q > 500, that is whether
// ((Sin(x) + 1) / 2) × 1001 > 500.5, which holds exactly where Sin(x) > 0
// by more than the extended roundings can move the value: so the fast path's
// light/dark decision gives it, which it takes only where |Sin(x)| exceeds
// 2^−36 (fast_sine_budget.h). Elsewhere the x87 works q out as before.
class SectorSawtooth {
public:
    SectorSawtooth(Scratch& scratch, const Grid& grid, const PhiParams& params, const std::int16_t* reach);

    void ask(const PolarTerms::Chunk& chunk, const fastsine::Runs& asked, Answers& answers) const {
        terms_.answers(chunk, 0, kLight, asked, answers.second, answers.theta);
        answers.angle = terms_.shiftedAngles(chunk, asked, answers.theta, answers.room);
    }

    // Where no table faults, a shown row's colour from its σ and q's answer.
    bool fastColour(const Answers& answers, int y, Colour& colour) const {
        const int upper = answers.second[y];
        if (!tablesFree_ || upper < 0) return false;
        const int angle = answers.angle[y];
        if (angle == 0) return false;
        const std::int32_t at = byAngle_[static_cast<std::size_t>(angle - leastAngle_)] + upper;
        colour = colours_[static_cast<std::size_t>(at)];
        return true;
    }

    // fastColour for the rows from … to − 1 in one plain loop, the tables'
    // addresses held in locals: whether it gave every one (where it does
    // not, the rows it left are worked out again one by one).
    bool fastColours(const Answers& answers, int from, int to, Colour* out) const {
        if (!tablesFree_) return false;
        const std::int16_t* __restrict upper = answers.second;
        const std::uint16_t* __restrict angles = answers.angle;
        const std::int16_t* __restrict byAngle = byAngle_.data();
        const Colour* __restrict colours = colours_.data();
        const std::int32_t least = leastAngle_;
        int answered = 0;  // negative once a row lacks an answer or its angle
        if (exactAngles_) {
            for (int y = from; y < to; ++y) {
                answered |= upper[y];
                const auto at = static_cast<std::size_t>(angles[y] - least);
                out[y] = colours[static_cast<std::size_t>(byAngle[at] + (upper[y] > 0 ? 1 : 0))];
            }
            return answered >= 0;
        }
        for (int y = from; y < to; ++y) {
            const int angle = angles[y];
            answered |= upper[y] | (angle - 1);  // an undecided angle is 0
            const auto at = static_cast<std::size_t>(angle == 0 ? 0 : angle - least);
            out[y] = colours[static_cast<std::size_t>(byAngle[at] + (upper[y] > 0 ? 1 : 0))];
        }
        return answered >= 0;
    }

    Colour shade(const SamplePoint& p, const Answers& answers, int y) const {
        const std::size_t at = offsetAt(terms_.shiftedAngleAt(p));
        return gray(luminance_.get(2 * at + (upper(p, answers, y) ? 1 : 0)));
    }

    void hide(const SamplePoint& p, const Answers& answers, int y) const {
        const std::size_t at = offsetAt(terms_.shiftedAngleAt(p));
        if (regionFree_[at]) {
            luminance_.get(2 * at);
            return;
        }
        luminance_.get(2 * at + (upper(p, answers, y) ? 1 : 0));
    }

    bool faultFree() const { return tablesFree_; }
    const PolarTerms& terms() const { return terms_; }

private:
    static constexpr Ask kLight{Ask::kLight, 63.5, false, nullptr};

    // Whether q > 500 at the row: its light/dark answer, else the x87's level.
    bool upper(const SamplePoint& p, const Answers& answers, int y) const {
        const int answer = answers.second[y];
        return answer >= 0 ? answer != 0 : levelAt(terms_, 0, g2_, p, answers.second[y], 1001) > 500;
    }

    // σ + 1001 (0 … 2002) of shifted angle a, or σ's fault raised.
    std::size_t offsetAt(std::int64_t a) const {
        const std::int32_t offset = phases_.get(static_cast<std::size_t>(a - leastAngle_)) + kPhaseReach;
        return static_cast<std::size_t>(offset);
    }

    Grating g2_;
    PolarTerms terms_;  // grating 2's alone
    bool exactAngles_;  // the table's, on the integral grid: never undecided
    std::int32_t leastAngle_;
    CapturedTerms<std::int32_t> phases_;  // by A − leastAngle_
    CapturedTerms<std::int32_t> luminance_;
    std::span<bool> regionFree_;  // σ whose luminance faults alike in both regions
    bool tablesFree_ = true;      // no σ and no luminance faults
    // Where tablesFree_: 2 × (σ + 1001) per shifted angle (0 … 4004), and
    // gray(v) per such index plus (q > 500).
    std::span<std::int16_t> byAngle_;
    std::span<Colour> colours_;
};

}  // namespace kestrune::phi
