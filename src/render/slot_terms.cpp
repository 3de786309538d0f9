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
    DrawPool::shared().run(fastsine::kQuadrantColumns, [&](int t) {
        const std::size_t column = static_cast<std::size_t>(t) * fastsine::kQuadrantSide;
        fastsine::quadrantColumn(path, kind, g.a, factor, t, &hi[column], &slack[column]);
    });
    fast_ = {hi.data(), slack.data(), 1, false};
}

}  // namespace kestrune
