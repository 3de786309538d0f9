#include "render/slot_terms.h"

#include <span>

namespace kestrune {

SlotTerms::SlotTerms(Scratch& scratch, const Grating& g, X87Term x87Term, fastsine::TermKind kind,
                     double sign)
    : grating_(g), x87Term_(x87Term) {
    const PolarTable& table = PolarTable::get();
    if (fastsine::path() == fastsine::Path::X87) {
        captured_ = captureEach(
            scratch, table.slotCount(), [&](int s) { return x87Term(g, table.r(s)); },
            PolarTable::kFirstOffCentre);
        return;
    }
    lazy_ = true;
    fault_ = capture([&] { return x87Term(g, table.r(PolarTable::kFirstOffCentre)); }).fault;
    if (fault_ != Fault::None) return;  // no sine asked of the fast path
    const bool logarithmic = kind == fastsine::TermKind::LogRadiusOverA;
    const double factor = logarithmic ? sign / g.k : sign;
    const std::size_t size = std::size_t{fastsine::kQuadrantColumns} * fastsine::kQuadrantSide;
    const std::span<double> hi = scratch.take<double>(size), slack = scratch.take<double>(size);
    const fastsine::Path path = fastsine::path();
    // The term at (|t|, |u|) is the one at (|u|, |t|), bit for bit (t² + u²
    // is exact either way): each column works out its rows from the vector
    // holding |u| = |t| on, then copies those above from the columns before.
    constexpr std::size_t side = fastsine::kQuadrantSide;
    const auto firstWorked = [](int t) { return t / 4 * 4; };
    DrawPool::shared().run(fastsine::kQuadrantColumns, [&](int t) {
        const std::size_t column = static_cast<std::size_t>(t) * side;
        fastsine::quadrantColumn(path, kind, g.a, factor, t, firstWorked(t), &hi[column], &slack[column]);
    });
    DrawPool::shared().run(fastsine::kQuadrantColumns, [&](int t) {
        const auto across = static_cast<std::size_t>(t);
        for (std::size_t u = 0; u < static_cast<std::size_t>(firstWorked(t)); ++u) {
            hi[across * side + u] = hi[u * side + across];
            slack[across * side + u] = slack[u * side + across];
        }
    });
    fast_ = {hi.data(), slack.data(), 1, false};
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
