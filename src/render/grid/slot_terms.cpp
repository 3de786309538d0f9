#include "render/grid/slot_terms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <span>

namespace kestrune {

namespace {

constexpr std::size_t kSide = fastsine::kQuadrantSide;
constexpr std::size_t kSize = std::size_t{fastsine::kQuadrantColumns} * kSide;

// The quadrant's terms of kind into hi and slack (none where slack is
// null), column by column on the pool. Where reach is given, a column's
// rows are worked out up to the vector holding its reach, the rest 0 (a
// kernel's vector may read them, its lanes past a run unused). Each column
// works out all its rows: the term at (|t|, |u|) is the one at (|u|, |t|),
// bit for bit (t² + u² is exact either way), but copying the half across
// the diagonal read each term from another cache line and took a pass of
// its own, which cost more than the logarithms it saved.
void quadrantTerms(fastsine::TermKind kind, double a, double factor, double* hi, double* slack,
                   const std::int16_t* reach) {
    const fastsine::Path path = fastsine::path();
    const auto endWorked = [&](int t) {
        if (!reach) return fastsine::kQuadrantSide;
        return std::min(fastsine::kQuadrantSide, (reach[t] + 4) / 4 * 4);
    };
    DrawPool::shared().run(fastsine::kQuadrantColumns, [&](int t) {
        const std::size_t column = static_cast<std::size_t>(t) * kSide;
        const int end = endWorked(t);
        fastsine::quadrantColumn(path, kind, a, factor, t, 0, &hi[column], slack ? &slack[column] : nullptr,
                                 end);
        std::fill(&hi[column + static_cast<std::size_t>(end)], &hi[column + kSide], 0.0);
        if (slack) std::fill(&slack[column + static_cast<std::size_t>(end)], &slack[column + kSide], 0.0);
    });
}

}  // namespace

SlotTerms::SlotTerms(const Grating& g, X87Term x87Term) : lazy_(true), grating_(g), x87Term_(x87Term) {
    const PolarTable& table = PolarTable::get();
    fault_ = capture([&] { return x87Term(g, table.r(PolarTable::kFirstOffCentre)); }).fault;
}

SlotTerms::SlotTerms(Scratch& scratch, const Grating& g, X87Term x87Term, fastsine::TermKind kind,
                     double sign, const std::int16_t* reach)
    : grating_(g), x87Term_(x87Term) {
    const PolarTable& table = PolarTable::get();
    if (fastsine::path() == fastsine::Path::X87) {
        captured_ = captureEach(
            scratch, table.slotCount(), [&](int s) { return x87Term(g, table.r(s)); },
            PolarTable::kFirstOffCentre);
        return;
    }
    *this = SlotTerms(g, x87Term);
    if (fault_ != Fault::None) return;  // no sine asked of the fast path
    const bool logarithmic = kind == fastsine::TermKind::LogRadiusOverA;
    workOut(scratch, kind, logarithmic ? sign / g.k : sign, reach);
}

void SlotTerms::workOut(Scratch& scratch, fastsine::TermKind kind, double factor, const std::int16_t* reach) {
    const std::span<double> hi = scratch.take<double>(kSize), slack = scratch.take<double>(kSize);
    quadrantTerms(kind, grating_.a, factor, hi.data(), slack.data(), reach);
    fast_ = {hi.data(), slack.data(), 1, false};
}

std::array<SlotTerms, 2> SlotTerms::logarithmic(Scratch& scratch, const Grating& g1, const Grating& g2,
                                                X87Term x87Term, const std::int16_t* reach) {
    constexpr auto kLog = fastsine::TermKind::LogRadiusOverA;
    const bool sameA = std::bit_cast<std::uint64_t>(g1.a) == std::bit_cast<std::uint64_t>(g2.a);
    if (fastsine::path() == fastsine::Path::X87 || !sameA) {
        return {SlotTerms(scratch, g1, x87Term, kLog, 1, reach),
                SlotTerms(scratch, g2, x87Term, kLog, 1, reach)};
    }
    std::array<SlotTerms, 2> terms{SlotTerms(g1, x87Term), SlotTerms(g2, x87Term)};
    if (terms[0].fault_ != Fault::None || terms[1].fault_ != Fault::None) {
        for (SlotTerms& term : terms) {
            if (term.fault_ == Fault::None) term.workOut(scratch, kLog, 1 / term.grating_.k, reach);
        }
        return terms;
    }
    // The logarithms (factor 1), no slack: the kernel scales them by each
    // factor as it reads them (fast_sine_rows.h, QuadrantRows).
    const std::span<double> logs = scratch.take<double>(kSize);
    quadrantTerms(kLog, g1.a, 1, logs.data(), nullptr, reach);
    terms[0].fast_ = {logs.data(), nullptr, 1 / g1.k, false};
    terms[1].fast_ = {logs.data(), nullptr, 1 / g2.k, false};
    return terms;
}

SlotTerms SlotTerms::negatedFrom(Scratch& scratch, const Grating& g, X87Term x87Term, const SlotTerms& same) {
    if (!same.lazy_ || same.fast_.none) return {scratch, g, x87Term, fastsine::TermKind::RadiusOverA, -1};
    SlotTerms terms;
    terms.lazy_ = true;
    terms.grating_ = g;
    terms.x87Term_ = x87Term;
    terms.fault_ =
        capture([&] { return x87Term(g, PolarTable::get().r(PolarTable::kFirstOffCentre)); }).fault;
    if (terms.fault_ != Fault::None) return terms;
    terms.fast_ = same.fast_;
    terms.fast_.sign = -same.fast_.sign;
    return terms;
}

}  // namespace kestrune
