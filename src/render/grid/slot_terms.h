// A grating's radial terms, one per sum of squares (slot), as the draws
// use them: the x87's term of a slot, and the term as the sines' fast path
// works it out from each point's radius (fast_sine.h).
//
// On the fast path the x87's terms are needed only at the few points the
// fast path leaves to the x87, and their logarithms were most of what they
// cost: so there a slot's x87 term is worked out only where a point asks
// for it, by the very steps and in the same floating-point environment as
// before, so it is the same value. Every term's fault depends only on a and
// k (render/numeric/grating.h, phi_rules.h): the first slot's fault is every
// slot's. On the x87 path every term is worked out once per slot, as before
// the fast path.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "render/fastpath/fast_sine.h"
#include "render/grid/polar_table.h"
#include "render/numeric/grating.h"
#include "render/pass/captured.h"
#include "render/pass/workspace.h"

namespace kestrune {

class SlotTerms {
public:
    using X87Term = Ext (*)(const Grating&, double);

    SlotTerms() = default;
    // x87Term(g, r) per slot; the fast path's term from the radius as kind
    // says (RadiusOverA: sign × r / a; LogRadiusOverA: Ln(r / a) × (1 / k)).
    // reach, where not null, gives per |t| (0 … 256) the greatest |u| whose
    // term a kernel is asked for, −1 for none, the points asked lying
    // alike either side of the diagonal ((|t|, |u|) with (|u|, |t|)): the
    // fast path's terms are then worked out only up to it, the rest 0.
    SlotTerms(Scratch& scratch, const Grating& g, X87Term x87Term, fastsine::TermKind kind, double sign = 1,
              const std::int16_t* reach = nullptr);

    // −r / a (RadiusOverA, sign −1) for a grating g with the same a as
    // same's, r / a: on the fast path same's quadrant with its sign changed
    // (the same quotient negated, so the same value, and the same slack)
    // instead of a quadrant of its own; its x87 terms and fault its own.
    static SlotTerms negatedFrom(Scratch& scratch, const Grating& g, X87Term x87Term, const SlotTerms& same);

    // The terms of two gratings' Ln(r / a) × (1 / k) (x87Term as above,
    // kind LogRadiusOverA): where both share a, their logarithms are worked
    // out once on the fast path and kept unscaled, each grating's 1 / k the
    // factor by which the two gratings' kernel scales them as it reads them
    // (fastsine::RadialTerm): the same terms, bit for bit, as each worked
    // out alone.
    // reach as for the constructor.
    static std::array<SlotTerms, 2> logarithmic(Scratch& scratch, const Grating& g1, const Grating& g2,
                                                X87Term x87Term, const std::int16_t* reach = nullptr);

    // The x87's term of slot s, or its fault raised.
    Ext get(std::size_t s) const {
        if (!lazy_) return captured_.get(s);
        if (fault_ != Fault::None) raise(fault_);
        return s == 0 ? 0 : x87Term_(grating_, PolarTable::get().r(static_cast<int>(s)));
    }
    // Raises the term's fault, if it has one, as get does.
    void check(std::size_t s) const {
        if (fault(s) != Fault::None) raise(fault(s));
    }
    Fault fault(std::size_t s) const { return lazy_ ? fault_ : captured_.fault(s); }

    // The terms as the fast path works them out, negated where sign is −1.
    fastsine::RadialTerm fast(double sign = 1) const {
        fastsine::RadialTerm term = fast_;
        term.sign = sign * fast_.sign;
        return term;
    }

private:
    // Lazy, with the first slot's fault, for the fast path.
    SlotTerms(const Grating& g, X87Term x87Term);
    // The fast path's terms of the quadrant: kind's worked out with factor
    // into hi and slack, taken from scratch.
    void workOut(Scratch& scratch, fastsine::TermKind kind, double factor,
                 const std::int16_t* reach = nullptr);

    CapturedTerms<Ext> captured_;
    bool lazy_ = false;
    Grating grating_{};
    X87Term x87Term_ = nullptr;
    Fault fault_ = Fault::None;
    fastsine::RadialTerm fast_;
};

}  // namespace kestrune
