#include "render/grid/polar_terms.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "render/grid/shifted_angles.h"
#include "render/pass/draw_pool.h"

namespace kestrune {

namespace {

using fastsine::Runs;

bool sameA(const Grating& g1, const Grating& g2) {
    return std::bit_cast<std::uint64_t>(g1.a) == std::bit_cast<std::uint64_t>(g2.a);
}

// How the sampled table works a grating's term out: Ln(r / a) × (1 / k) or
// r / a times the rule's sign.
SampledPolar::Term sampledTermOf(const Grating& g, const TermRule& rule) {
    if (rule.kind == fastsine::TermKind::LogRadiusOverA) return {rule.kind, g.a, 1 / g.k};
    return {rule.kind, g.a, rule.sign};
}

// A laid-out chunk's rows of grating g read as a quadrant's column from
// u = 0: row i's term hi[i] (already times the chunk's sign), within
// slack[i] of the x87's, its θ theta[i]. The plain-double kernels' slack
// (fast_sine_budget.h) holds for any term and θ given with their slack, so they
// decide these rows exactly as the x87 would.
fastsine::QuadrantRows laidRows(const SampledPolar::Chunk& chunk, std::size_t g, std::int32_t n, int count) {
    return {
        chunk.hi[g].data(), chunk.slack[g].data(), chunk.theta.data(), 1, static_cast<double>(n), 0, count};
}

// One grating's answers by the kernel ask names, rows from … to − 1 of rows.
void askRows(fastsine::Path path, const fastsine::QuadrantRows& rows, const Ask& ask, int from, int to,
             double margin, std::int16_t* out) {
    const auto scale = static_cast<int>(2 * ask.halfScale);
    switch (ask.kind) {
        case Ask::kLevel:
            fastsine::quadrantLevels(path, rows, from, to, scale, ask.mirrored, margin, out);
            return;
        case Ask::kLight: fastsine::quadrantLights(path, rows, from, to, margin, out); return;
        default: fastsine::quadrantBands(path, rows, from, to, *ask.bands, scale, margin, out); return;
    }
}

// The chunk's rows outside the runs marked: no kernel answers them.
template <class T>
void markUnasked(T* out, int from, int count, const Runs& asked, T value) {
    int row = from;
    for (int i = 0; i < asked.count; ++i) {
        std::fill(out + (row - from), out + (asked.from[i] - from), value);
        row = asked.to[i];
    }
    std::fill(out + (row - from), out + count, value);
}

int rowsIn(const Runs& runs) {
    int count = 0;
    for (int i = 0; i < runs.count; ++i) count += runs.to[i] - runs.from[i];
    return count;
}

// The least whole vectors of rows about from … to − 1 within 0 … samples − 1
// (samples a multiple of 4): what the kernels reading a table in place take.
std::pair<int, int> wholeVectors(int from, int to, int samples) {
    const int whole = (to - from + 3) / 4 * 4;
    const int end = std::min(samples, from + whole);
    return {end - whole, end};
}

// Each asked run of a chunk's rows through kernel(start, end, out, thetas),
// which answers the whole vectors of rows start … end − 1 into out[0 …] and
// their θ into thetas where not null: straight into the chunk's rows where
// the run is whole vectors, else into room of its own and copied from there.
template <class T, class Kernel>
void byWholeVectors(const PolarTerms::Chunk& chunk, const Runs& asked, int samples, T* out, double* thetas,
                    Kernel&& kernel) {
    alignas(32) T all[PolarTerms::kChunkRows + 4];
    alignas(32) double angles[PolarTerms::kChunkRows + 4];
    for (int i = 0; i < asked.count; ++i) {
        const auto [start, end] = wholeVectors(asked.from[i], asked.to[i], samples);
        if (start == asked.from[i] && end == asked.to[i]) {
            const int offset = start - chunk.from;
            kernel(start, end, out + offset, thetas ? thetas + offset : nullptr);
            continue;
        }
        kernel(start, end, all, thetas ? angles : nullptr);
        for (int row = asked.from[i]; row < asked.to[i]; ++row) {
            out[row - chunk.from] = all[row - start];
            if (thetas) thetas[row - chunk.from] = angles[row - start];
        }
    }
}

// The shifted angle A = Round(θ × 18000 / π + 36000) in doubles from
// the fast θ: θ within 2^−49.45 of the x87's moves it by 2^−37, 18000 / π
// rounded and the three roundings by 2^−37 more, the x87's own by 2^−46;
// farther than 2^−30 from a half-integer the nearest integer is A; else −1
// (the x87's: 0 to the shaders). A double's nearest integer (ties to even, the rounding in
// force): adding and subtracting 1.5 × 2^52, exact for magnitudes below 2^51.
constexpr double kShiftedAngleMargin = 0x1p-30;

std::int64_t shiftedAngleOf(double theta) {
    constexpr double kRound = 0x1.8p52;
    static const double perRadian = static_cast<double>(18000 / kPi);
    const double v = theta * perRadian + 36000;
    const double nearest = (v + kRound) - kRound;
    if (0.5 - std::fabs(v - nearest) <= kShiftedAngleMargin) return -1;
    return static_cast<std::int64_t>(nearest);
}

// Every sampled θ lies in (−π/2, 3π/2]: A within these.
constexpr std::int32_t kLeastAngle = 27000, kGreatestAngle = 63000;

}  // namespace

PolarTerms::PolarTerms(Scratch& scratch, const Grid& grid, std::span<const Grating> gratings,
                       std::span<const TermRule> rules, const std::int16_t* reach)
    : grid_(grid),
      path_(fastsine::path()),
      margin_(fastsine::margin()),
      gratings_(static_cast<int>(gratings.size())) {
    for (std::size_t g = 0; g < gratings.size(); ++g) {
        grating_[g] = gratings[g];
        rule_[g] = rules[g];
    }
    if (!grid.integral()) {
        std::vector<SampledPolar::Term> terms;
        for (std::size_t g = 0; g < gratings.size(); ++g)
            terms.push_back(sampledTermOf(grating_[g], rule_[g]));
        sampled_ = std::make_unique<SampledPolar>(grid.offsets(), terms);
        return;
    }
    table_ = &PolarTable::get();
    angles_ = &ShiftedAngles::get();
    centre_ = grid.centre();
    rows_ = grid.samples();
    std::array<SlotTerms, kGratings>& terms = slots_;
    const Grating &g1 = grating_[0], &g2 = grating_[1];
    const TermRule &r1 = rule_[0], &r2 = rule_[1];
    constexpr auto kLog = fastsine::TermKind::LogRadiusOverA, kRatio = fastsine::TermKind::RadiusOverA;
    if (gratings_ == 2 && r1.kind == kLog && r2.kind == kLog && r1.x87 == r2.x87) {
        // Where both share a, their logarithms worked out once.
        terms = SlotTerms::logarithmic(scratch, g1, g2, r1.x87, reach);
        return;
    }
    terms[0] = SlotTerms(scratch, g1, r1.x87, r1.kind, r1.sign, reach);
    if (gratings_ < 2) return;
    // −r / a2 on the fast path is r / a1 negated where a1 is a2: Div(−r, a)
    // is −(r / a) rounded, rounding being symmetric about 0.
    if (r1.kind == kRatio && r2.kind == kRatio && r1.sign == 1 && r2.sign == -1 && sameA(g1, g2)) {
        terms[1] = SlotTerms::negatedFrom(scratch, g2, r2.x87, terms[0]);
        return;
    }
    terms[1] = SlotTerms(scratch, g2, r2.x87, r2.kind, r2.sign, reach);
}

PolarTerms::~PolarTerms() = default;

int PolarTerms::chunkRows() const {
    if (table_) return rows_;
    return SampledPolar::kRows;
}

SampledPolar::Askings PolarTerms::askings(double sign) const {
    const auto angle = [](std::int32_t n) {
        return std::fabs(static_cast<double>(n)) * fastsine::kAngleSlack;
    };
    const SampledPolar::Asking first{sign, angle(grating_[0].n)};
    if (gratings_ < 2) return {first, first};
    return {first, SampledPolar::Asking{sign, angle(grating_[1].n)}};
}

void PolarTerms::begin(Chunk& chunk, int j, int from, int count, double sign) const {
    chunk.j = j;
    chunk.from = from;
    chunk.count = count;
    chunk.sign = sign;
    chunk.laid = sampled_ && fast() && !sampled_->inPlace();
    if (chunk.laid) sampled_->fill(j, from, count, askings(sign), chunk.rows);
}

fastsine::QuadrantRows PolarTerms::quadrantRows(int g, int j, double sign) const {
    const int t = j - centre_;
    // Row y at u = y − centre, its θ at u + kReach.
    const double* thetas = table_->thetaColumn(t) + (PolarTable::kReach - centre_);
    const fastsine::ColumnSines::Column at{t, -centre_, rows_, thetas};
    return fastsine::ColumnSines::quadrantRows(at, slots_[static_cast<std::size_t>(g)].fast(sign),
                                               grating_[static_cast<std::size_t>(g)].n);
}

void PolarTerms::answers(const Chunk& chunk, int g, const Ask& ask, const Runs& asked, std::int16_t* out,
                         double* thetas) const {
    if (!fast()) {
        std::fill_n(out, chunk.count, kNotAsked);
        return;
    }
    markUnasked(out, chunk.from, chunk.count, asked, kNotAsked);
    if (!table_) {
        if (chunk.laid) {
            askLaid(chunk, g, ask, asked, out);
            if (thetas) std::copy_n(chunk.rows.theta.data(), chunk.count, thetas);
        } else {
            askInPlace(chunk, g, ask, asked, out, thetas);
        }
        fastsine::countPoints(rowsIn(asked));
        return;
    }
    if (slots_[static_cast<std::size_t>(g)].fast(chunk.sign).none) {
        std::fill_n(out, chunk.count, kNotAsked);
        return;
    }
    const fastsine::QuadrantRows rows = quadrantRows(g, chunk.j, chunk.sign);
    for (int i = 0; i < asked.count; ++i) askRows(path_, rows, ask, asked.from[i], asked.to[i], margin_, out);
    fastsine::countPoints(rowsIn(asked));
}

void PolarTerms::askLaid(const Chunk& chunk, int g, const Ask& ask, const Runs& asked,
                         std::int16_t* out) const {
    const auto at = static_cast<std::size_t>(g);
    const fastsine::QuadrantRows rows = laidRows(chunk.rows, at, grating_[at].n, chunk.count);
    for (int i = 0; i < asked.count; ++i)
        askRows(path_, rows, ask, asked.from[i] - chunk.from, asked.to[i] - chunk.from, margin_, out);
}

void PolarTerms::askInPlace(const Chunk& chunk, int g, const Ask& ask, const Runs& asked, std::int16_t* out,
                            double* thetas) const {
    const auto at = static_cast<std::size_t>(g);
    const fastsine::SampledColumn column = sampled_->column(chunk.j);
    const fastsine::SampledTerm term = sampled_->term(chunk.j, at, askings(chunk.sign)[at], grating_[at].n);
    byWholeVectors(chunk, asked, grid_.samples(), out, thetas,
                   [&](int start, int end, std::int16_t* answers, double* angles) {
                       fastsine::sampledAnswers(path_, column, term, ask, start, end, margin_, answers,
                                                angles);
                   });
}

void PolarTerms::codes(const Chunk& chunk, const Runs& asked, std::uint8_t* out) const {
    if (!fast()) {
        std::fill_n(out, chunk.count, kNotAskedCode);
        return;
    }
    markUnasked(out, chunk.from, chunk.count, asked, kNotAskedCode);
    if (table_) {
        const fastsine::QuadrantRows first = quadrantRows(0, chunk.j, chunk.sign);
        const fastsine::QuadrantRows second = quadrantRows(1, chunk.j, chunk.sign);
        for (int i = 0; i < asked.count; ++i)
            fastsine::quadrantCodes(path_, first, second, asked.from[i], asked.to[i], margin_, out);
    } else if (chunk.laid) {
        const fastsine::QuadrantRows first = laidRows(chunk.rows, 0, grating_[0].n, chunk.count);
        const fastsine::QuadrantRows second = laidRows(chunk.rows, 1, grating_[1].n, chunk.count);
        for (int i = 0; i < asked.count; ++i) {
            fastsine::quadrantCodes(path_, first, second, asked.from[i] - chunk.from,
                                    asked.to[i] - chunk.from, margin_, out);
        }
    } else {
        codesInPlace(chunk, asked, out);
    }
    fastsine::countPoints(2 * rowsIn(asked));
}

void PolarTerms::codesInPlace(const Chunk& chunk, const Runs& asked, std::uint8_t* out) const {
    const SampledPolar::Askings ask = askings(chunk.sign);
    const fastsine::SampledColumn column = sampled_->column(chunk.j);
    const fastsine::SampledTerm first = sampled_->term(chunk.j, 0, ask[0], grating_[0].n);
    const fastsine::SampledTerm second = sampled_->term(chunk.j, 1, ask[1], grating_[1].n);
    byWholeVectors(chunk, asked, grid_.samples(), out, nullptr,
                   [&](int start, int end, std::uint8_t* codes, double*) {
                       fastsine::sampledCodes(path_, column, first, second, start, end, margin_, codes);
                   });
}

std::span<const std::uint8_t> PolarTerms::everyColumnsCodes(Scratch& scratch, double sign) const {
    if (!table_ || !fast() || gratings_ < 2) return {};
    const fastsine::RadialTerm first = slots_[0].fast(sign), second = slots_[1].fast(sign);
    const auto within = [](std::int32_t n) { return std::abs(std::int64_t{n}) <= fastsine::kMirroredMost; };
    if (first.none || second.none || !within(grating_[0].n) || !within(grating_[1].n)) return {};
    // Square: the figure's grid, the only one with a column −t for each t.
    const int rows = rows_, centre = centre_, last = rows - 1;
    if (last != 2 * centre) return {};
    const std::span<std::uint8_t> codes =
        scratch.take<std::uint8_t>(static_cast<std::size_t>(rows) * static_cast<std::size_t>(rows));
    const auto columnAt = [&](int x) {
        return &codes[static_cast<std::size_t>(x) * static_cast<std::size_t>(rows)];
    };
    DrawPool::shared().run(centre + 1, [&](int t) {
        const fastsine::QuadrantRows rows1 = quadrantRows(0, centre + t, sign);
        const fastsine::QuadrantRows rows2 = quadrantRows(1, centre + t, sign);
        std::uint8_t* column = columnAt(centre + t);
        if (t == 0) {
            fastsine::quadrantCodes(path_, rows1, rows2, 0, rows, margin_, column);
            column[centre] = kNotAskedCode;
            fastsine::countPoints(2 * last);
            return;
        }
        fastsine::quadrantCodesMirrored(path_, rows1, rows2, 0, rows, margin_, column, columnAt(centre - t),
                                        last);
        fastsine::countPoints(4 * rows);
    });
    return codes;
}

const std::uint16_t* PolarTerms::shiftedAngles(const Chunk& chunk, const Runs& asked, const double* thetas,
                                               std::uint16_t* room) const {
    if (table_) {
        return angles_->column(chunk.j - centre_) + (PolarTable::kReach - centre_) + chunk.from;
    }
    // A row not asked (the centre's) has no θ: its A is undecided too, so
    // that no reader takes an index from it.
    markUnasked(room, chunk.from, chunk.count, asked, std::uint16_t{0});
    for (int i = 0; i < asked.count; ++i) {
        for (int row = asked.from[i]; row < asked.to[i]; ++row) {
            const std::int64_t a = shiftedAngleOf(thetas[row - chunk.from]);
            room[row - chunk.from] =
                a < kLeastAngle || a > kGreatestAngle ? 0 : static_cast<std::uint16_t>(a);
        }
    }
    return room;
}

std::array<std::int32_t, 2> PolarTerms::shiftedRange() const {
    if (table_) return {angles_->least, angles_->greatest};
    return {kLeastAngle, kGreatestAngle};
}

}  // namespace kestrune
