/*
 * Describes the engine's draws in constant tables, runs a draw, and explains after a fault which
 * field values led to it. Each draw has a row in one table, which ties its function to the fields
 * it uses and to its fault causes. A cause pairs an operation with a predicate that repeats the
 * draw's derivations on the starting panel; causeOf walks these rows in order and returns the
 * first match. Lookups by name, listings and the test hook share that one table, so a kind has to
 * be added before its rows are read or listed.
 */
#include "render/draws/draws.h"

#include <array>
#include <stdexcept>

#include "panel/field_table.h"
#include "render/draws/k_draw.h"
#include "render/draws/p_draw.h"
#include "render/draws/phi_draw.h"
#include "render/draws/phi_rules.h"
#include "render/numeric/fpu.h"
#include "render/numeric/numeric.h"

namespace kestrune {

namespace {

// A field the phi-based draw converts and then leaves alone.
constexpr std::string_view kReadOnly = "read (a malformed text stops the draw), no other effect";

// clang-format off
constexpr FieldUse kKFields[] = {
    {field::a1, kReads, "radial scale of grating 1"},
    {field::n1, kReads, "spiral count of grating 1"},
    {field::k1, kReads, "pitch constant of grating 1"},
    {field::phi1, kWrites, "pitch angle of grating 1, derived from n1 and k1"},
    {field::p1, kWrites, "ratio per turn of grating 1, derived from k1"},
    {field::n2, kReads, "spiral count of grating 2"},
    {field::a2, kReads, "radial scale of grating 2"},
    {field::k2, kReads, "pitch constant of grating 2"},
    {field::phi2, kWrites, "pitch angle of grating 2, derived from n2 and k2"},
    {field::p2, kWrites, "ratio per turn of grating 2, derived from k2"},
    {field::annulus1, kReads, "outer radius of the second pass's ring about (250, 250)"},
    {field::annulus2, kReads, "inner radius of the second pass's ring about (250, 250)"},
    {field::radius, kReads, "gray level where both gratings are light"},
    {field::bg_red, kReads, "gray level where grating 1 is light and grating 2 dark"},
    {field::bg_green, kReads, "gray level where grating 1 is dark and grating 2 light"},
    {field::bg_blue, kReads, "gray level where both gratings are dark"},
};

// The order is by field number, as a static_assert below demands. Fields marked kReadOnly are
// listed although they don't change the picture, because an unreadable text in one of them stops
// the draw. The annulus fields swap roles between draws: annulus1 is the inner radius here and the
// outer one in kKFields.
constexpr FieldUse kPhiFields[] = {
    {field::a1, kReads, "radial scale of grating 1"},
    {field::n1, kReadsWrites, "spiral count of grating 1; set to 0 when phi1 is 90 or -90"},
    {field::k1, kReadsWrites, "pitch constant of grating 1, derived from phi1 and n1 (100 when phi1 is 0)"},
    {field::phi1, kReads, "pitch angle of grating 1; 0 chooses the sector sawtooth"},
    {field::p1, kWrites, "ratio per turn of grating 1, derived from k1"},
    {field::n2, kReadsWrites, "spiral count of grating 2; set to 0 when phi2 is 90 or -90"},
    {field::a2, kReads, "radial scale of grating 2"},
    {field::k2, kReadsWrites, "pitch constant of grating 2, derived from phi2 and n2 (100 when phi2 is 0)"},
    {field::phi2, kReads, "pitch angle of grating 2"},
    {field::p2, kWrites, "ratio per turn of grating 2, derived from k2"},
    {field::annulus1, kReads, "inner radius of the annulus mask"},
    {field::annulus2, kReads, "outer radius of the annulus mask"},
    {field::radius, kReads, "radius of the 中抜き and 外抜き masks"},
    {field::bg_red, kReads, "red of the background colour"},
    {field::bg_green, kReads, "green of the background colour"},
    {field::bg_blue, kReads, "blue of the background colour"},
    {field::gap, kReads, kReadOnly},
    {field::gap_lightness, kReads, kReadOnly},
    {field::colour1_red, kReads, kReadOnly},
    {field::colour1_green, kReads, kReadOnly},
    {field::colour1_blue, kReads, kReadOnly},
    {field::colour2_red, kReads, kReadOnly},
    {field::colour2_green, kReads, kReadOnly},
    {field::colour2_blue, kReads, kReadOnly},
    {field::colour3_red, kReads, kReadOnly},
    {field::colour3_green, kReads, kReadOnly},
    {field::colour3_blue, kReads, kReadOnly},
    {field::colour4_red, kReads, kReadOnly},
    {field::colour4_green, kReads, kReadOnly},
    {field::colour4_blue, kReads, kReadOnly},
    {field::B1, kReads, "base level of region 1"},
    {field::B2, kReads, "base level of region 2"},
    {field::RB1, kReads, "right-border level of region 1"},
    {field::RB2, kReads, "right-border level of region 2"},
    {field::LB1, kReads, "left-border level of region 1"},
    {field::LB2, kReads, "left-border level of region 2"},
    {field::w, kReads, "border width of the regions (sector sawtooth)"},
};

// The causes of each draw's faults, worked out from its code (k_draw.cpp,
// p_draw.cpp, phi_rules.cpp and grating.h, which says why the shading's
// faults depend on a and k alone): the predicates read the panel the draw
// started from, and follow its derivations where a value is derived.

std::int32_t value(const DrawInputs& in, int n) { return readField(in.panel, n); }

// Runs a step for its exceptions alone: true for a floating-point or integer fault, whichever it
// is, as the row's mask has already picked the kind. Other exceptions pass through to causeOf, so
// an unreadable field isn't taken for an arithmetic fault.
template <class Step>
bool faults(Step&& step) {
    try {
        step();
        return false;
    } catch (const EMathError&) {
        return true;
    } catch (const EIntError&) {
        return true;
    }
}

// Calls the derivation itself, so the limit can't drift from the one the draws meet. A typed field
// of -6000 gives k = -6 and about 2.4e18, which fits 64 bits and is then cut to 32; -7000 gives
// about 1.3e21, which faults.
bool ratioFaults(double k) {
    return faults([&] { (void)ratioPerTurn(k); });
}

constexpr unsigned kZeroDivide = faultBit(Fault::ZeroDivide);
constexpr unsigned kInvalidOp = faultBit(Fault::InvalidOp);
// Two bits, as a k far below 0 can fail at either of two steps: Exp overflows, or its result is
// finite but beyond the integer range of Round.
constexpr unsigned kTooLarge = faultBit(Fault::InvalidOp) | faultBit(Fault::Overflow);
constexpr std::string_view kBernoulli = "with Bernoulli's spirals";
constexpr std::string_view kNegativeBernoulli = "below 0, with Bernoulli's spirals";
constexpr std::string_view kRatioTooLarge = "so the ratio per turn is too large to hold";

// The k- and p-based draws read every spiral type but Bernoulli's as Archimedean.
bool bernoulli(const DrawInputs& in) { return in.spiralType == SpiralType::Bernoulli; }

// FaultCause::holds is a plain function pointer and can't carry a field number, so the number is a
// template argument here and in the predicates that follow.
template <int N>
bool isZero(const DrawInputs& in) {
    return value(in, N) == 0;
}
template <int N>
bool isNegative(const DrawInputs& in) {
    return value(in, N) < 0;
}
template <int N>
bool negativeBernoulli(const DrawInputs& in) {
    return bernoulli(in) && value(in, N) < 0;
}
template <int N>
bool zeroBernoulli(const DrawInputs& in) {
    return bernoulli(in) && value(in, N) == 0;
}
template <int K>
bool ratioOfFieldFaults(const DrawInputs& in) {
    return ratioFaults(thousandths(in.panel, K));
}

// clang-format off
constexpr FaultCause kKCauses[] = {
    {kTooLarge, "p1 = Round(Exp(-2π × k1) × 100)", {field::k1, 0}, kRatioTooLarge, &ratioOfFieldFaults<field::k1>, false},
    {kTooLarge, "p2 = Round(Exp(-2π × k2) × 100)", {field::k2, 0}, kRatioTooLarge, &ratioOfFieldFaults<field::k2>, false},
    {kZeroDivide, "r / a1", {field::a1, 0}, "", &isZero<field::a1>, false},
    {kInvalidOp, "Ln(r / a1)", {field::a1, 0}, kNegativeBernoulli, &negativeBernoulli<field::a1>, false},
    {kZeroDivide, "1 / k1", {field::k1, 0}, kBernoulli, &zeroBernoulli<field::k1>, false},
    {kZeroDivide, "r / a2", {field::a2, 0}, "", &isZero<field::a2>, false},
    {kInvalidOp, "Ln(r / a2)", {field::a2, 0}, kNegativeBernoulli, &negativeBernoulli<field::a2>, false},
    {kZeroDivide, "1 / k2", {field::k2, 0}, kBernoulli, &zeroBernoulli<field::k2>, false},
};

// k1 is -Ln(p1 / 100) / 2π: exactly 0 for p1 = 100 alone.
bool ratioHundredBernoulli(const DrawInputs& in) { return bernoulli(in) && value(in, field::p1) == 100; }

// The two Ln(p1 / 100) rows come first because k1 is derived before any point is shaded. With p1
// and a1 both 0, a ZeroDivide is therefore put down to p1.
constexpr FaultCause kPCauses[] = {
    {kZeroDivide, "Ln(p1 / 100)", {field::p1, 0}, "", &isZero<field::p1>, false},
    {kInvalidOp, "Ln(p1 / 100)", {field::p1, 0}, "below 0", &isNegative<field::p1>, false},
    {kZeroDivide, "r / a1", {field::a1, 0}, "", &isZero<field::a1>, false},
    {kInvalidOp, "Ln(r / a1)", {field::a1, 0}, kNegativeBernoulli, &negativeBernoulli<field::a1>, false},
    {kZeroDivide, "1 / k1", {field::p1, 0}, "so k1 = -Ln(p1 / 100) / 2π is 0, with Bernoulli's spirals", &ratioHundredBernoulli, false},
};
// clang-format on

// The phi-based draw: a grating's fields, and how its k comes about (phi_rules.cpp).
struct PhiGratingFields {
    int n, a, k, phi;
};
// Lets one predicate template serve both gratings. A G other than 1 selects grating 2.
template <int G>
constexpr PhiGratingFields kPhiGrating =
    G == 1 ? PhiGratingFields{field::n1, field::a1, field::k1, field::phi1}
           : PhiGratingFields{field::n2, field::a2, field::k2, field::phi2};

// Exactly these two values: 270 counts as an ordinary angle, and k is then derived from it.
bool rightAngle(std::int32_t phi) { return phi == 90 || phi == -90; }

// k derived from φ and n: φ is not 0 and n, after the ±90 rule, is not 0.
template <int G>
bool kDerived(const DrawInputs& in) {
    // The panel is the one from before the draw, so n still holds its typed value even where the
    // draw sets it to 0; hence the test for ±90 here. A φ of 0 satisfies neither this predicate
    // nor kTyped: k is then 100, whose ratio per turn rounds to 0 without a fault.
    const std::int32_t phi = value(in, kPhiGrating<G>.phi);
    return phi != 0 && !rightAngle(phi) && value(in, kPhiGrating<G>.n) != 0;
}
// k as typed: φ is ±90 (which sets n to 0), or not 0 with n typed 0.
template <int G, bool ByRightAngle>
bool kTyped(const DrawInputs& in) {
    const std::int32_t phi = value(in, kPhiGrating<G>.phi);
    // The two ways to a typed k are kept apart so that each gets its own row, naming φ or n as the
    // field that left k as it was.
    if (ByRightAngle) return rightAngle(phi);
    return phi != 0 && !rightAngle(phi) && value(in, kPhiGrating<G>.n) == 0;
}
// Needs kDerived<G> to hold, which the callers test first with &&. The result is not rounded to
// thousandths as the field's text would be. For φ = 45 and n = 2 it is 1 / (1 × 2) = 0.5.
template <int G>
double derivedK(const DrawInputs& in) {
    return pitchConstant(value(in, kPhiGrating<G>.phi), value(in, kPhiGrating<G>.n));
}

// Follows the write of k into its field. A very large k comes from a Tan(φ) close to 0, as near a
// φ of 180, and a larger n makes it smaller again.
template <int G>
bool kWriteFaults(const DrawInputs& in) {
    return kDerived<G>(in) && faults([&] { (void)Round(Mul(derivedK<G>(in), 1000)); });
}
template <int G>
bool derivedRatioFaults(const DrawInputs& in) {
    return kDerived<G>(in) && ratioFaults(derivedK<G>(in));
}
// Takes k from the field's thousandths, as no derivation replaces it in this case.
template <int G, bool ByRightAngle>
bool typedRatioFaults(const DrawInputs& in) {
    return kTyped<G, ByRightAngle>(in) && ratioFaults(thousandths(in.panel, kPhiGrating<G>.k));
}

// The shading rule the point meets (phi_rules.h, phiShade).
bool archimedean(const DrawInputs& in) { return in.spiralType == SpiralType::Archimedean; }
// Together with archimedean and sawtooth this splits all inputs into three separate cases. The φ
// of grating 2 has no say in it. Reading phi1 from the starting panel is enough, as the draw
// doesn't write that field.
bool classification(const DrawInputs& in) { return !archimedean(in) && value(in, field::phi1) != 0; }
bool sawtooth(const DrawInputs& in) { return !archimedean(in) && value(in, field::phi1) == 0; }

// Grating 1 takes part in the classification and the Archimedean sum;
// grating 2 in every rule, the sawtooth's selector included.
template <int G>
bool gratingUsed(const DrawInputs& in) {
    return G == 2 || !sawtooth(in);
}
// Tells whether the grating's shading takes Ln(r / a) and divides by k, so that a negative a or a
// k of 0 can fault. Under the Archimedean rule just the division by a remains, which zeroA covers.
template <int G>
bool logarithmic(const DrawInputs& in) {
    return G == 2 ? !archimedean(in) : classification(in);
}
template <int G>
bool zeroA(const DrawInputs& in) {
    return gratingUsed<G>(in) && value(in, kPhiGrating<G>.a) == 0;
}
template <int G>
bool negativeA(const DrawInputs& in) {
    return logarithmic<G>(in) && value(in, kPhiGrating<G>.a) < 0;
}
// Covers a typed k alone: a derived one is a reciprocal, which gets small for a large n but
// doesn't reach 0.
template <int G, bool ByRightAngle>
bool zeroTypedK(const DrawInputs& in) {
    return logarithmic<G>(in) && kTyped<G, ByRightAngle>(in) && value(in, kPhiGrating<G>.k) == 0;
}
bool zeroPeriod(const DrawInputs& in) {
    const std::int32_t n1 = value(in, field::n1);
    // The test n1 != 0 has to stand before the call, as the period divides by n1. An n1 of 8 gives
    // 36000 / 8 = 4500; 80000 gives 0.45, which rounds to 0 and makes the cause hold.
    return sawtooth(in) && n1 != 0 && phi::sawtoothPeriod(n1) == 0;
}
// A width of 0 is necessary for the border faults but not sufficient, since the phase at the point
// decides too. The rows that use this therefore set pointMatters.
bool zeroWidth(const DrawInputs& in) { return sawtooth(in) && value(in, field::w) == 0; }

constexpr std::string_view kTypedByRightAngle = "k used as typed, as a pitch angle of ±90 sets n to 0";
constexpr std::string_view kTypedByZeroCount = "k used as typed, as n is 0";

// clang-format off
template <int G>
constexpr std::array<FaultCause, 1> kPhiDerivation = {{
    {kInvalidOp, G == 1 ? "Round(k1 × 1000), k1 = 1 / (Tan(phi1) × n1) written into its field" : "Round(k2 × 1000), k2 = 1 / (Tan(phi2) × n2) written into its field",
     {kPhiGrating<G>.phi, kPhiGrating<G>.n}, "so k × 1000 lies beyond the 64-bit range", &kWriteFaults<G>, false},
}};
// At most one of the three rows holds for a panel, since a derived k, a k typed under ±90 and a k
// typed with n = 0 exclude each other. The second field named in a typed row is the one that kept
// k from being derived.
template <int G>
constexpr std::array<FaultCause, 3> kPhiRatio = {{
    {kTooLarge, G == 1 ? "p1 = Round(Exp(-2π × k1) × 100), k1 = 1 / (Tan(phi1) × n1)" : "p2 = Round(Exp(-2π × k2) × 100), k2 = 1 / (Tan(phi2) × n2)",
     {kPhiGrating<G>.phi, kPhiGrating<G>.n}, kRatioTooLarge, &derivedRatioFaults<G>, false},
    {kTooLarge, G == 1 ? "p1 = Round(Exp(-2π × k1) × 100)" : "p2 = Round(Exp(-2π × k2) × 100)",
     {kPhiGrating<G>.k, kPhiGrating<G>.phi}, kTypedByRightAngle, &typedRatioFaults<G, true>, false},
    {kTooLarge, G == 1 ? "p1 = Round(Exp(-2π × k1) × 100)" : "p2 = Round(Exp(-2π × k2) × 100)",
     {kPhiGrating<G>.k, kPhiGrating<G>.n}, kTypedByZeroCount, &typedRatioFaults<G, false>, false},
}};
// The division by a stands before the division by k, so if both are 0 the ZeroDivide is put down
// to a.
template <int G>
constexpr std::array<FaultCause, 4> kPhiShading = {{
    {kZeroDivide, G == 1 ? "r / a1" : "r / a2", {kPhiGrating<G>.a, 0}, "", &zeroA<G>, false},
    {kInvalidOp, G == 1 ? "Ln(r / a1)" : "Ln(r / a2)", {kPhiGrating<G>.a, 0}, "below 0, with a logarithmic spiral", &negativeA<G>, false},
    {kZeroDivide, G == 1 ? "1 / k1" : "1 / k2", {kPhiGrating<G>.k, kPhiGrating<G>.phi}, kTypedByRightAngle, &zeroTypedK<G, true>, false},
    {kZeroDivide, G == 1 ? "1 / k1" : "1 / k2", {kPhiGrating<G>.k, kPhiGrating<G>.n}, kTypedByZeroCount, &zeroTypedK<G, false>, false},
}};

// An integer mod by 0 raises DivByZero, a fault of its own; the floating-point divisions in the
// other rows raise ZeroDivide. Using the wrong bit would keep this row from ever being found.
constexpr FaultCause kPeriodCause =
    {faultBit(Fault::DivByZero), "the sector sawtooth's phase, A mod Round(36000 / n1)", {field::n1, 0}, "so the period rounds to 0", &zeroPeriod, false};
// One predicate serves both rows, and the fault raised tells them apart: 0 / 0 is an invalid
// operation, while any other distance over 0 is a division by zero.
constexpr FaultCause kWidthCauses[] = {
    {kInvalidOp, "the sector sawtooth's border weight, distance × π / (2 × w)", {field::w, 0}, "which is 0 / 0 where the phase lies on a half's edge", &zeroWidth, true},
    {kZeroDivide, "the sector sawtooth's border weight, distance × π / (2 × w)", {field::w, 0}, "which divides by 0 where the phase lies below 0 (n1 below 0)", &zeroWidth, true},
};
// clang-format on

// In the order the draw meets them: the derivation of k1, then k2, the
// ratios, then the shading (grating 1, the sawtooth's period, grating 2, the
// sawtooth's border).
constexpr auto kPhiCauses = [] {
    // The terms are the row counts of the tables in the order added below, 19 in all. A sum too
    // small fails to compile, as the lambda runs in a constant expression; one too large leaves a
    // blank row with an empty fault mask.
    std::array<FaultCause, 1 + 1 + 3 + 3 + 4 + 1 + 4 + 2> all{};
    std::size_t i = 0;
    // Generic because the tables differ in length and type, some std::array and one a plain array.
    const auto add = [&](const auto& causes) {
        for (const FaultCause& cause : causes) all[i++] = cause;
    };
    add(kPhiDerivation<1>);
    add(kPhiDerivation<2>);
    add(kPhiRatio<1>);
    add(kPhiRatio<2>);
    add(kPhiShading<1>);
    all[i++] = kPeriodCause;
    add(kPhiShading<2>);
    add(kWidthCauses);
    return all;
}();

// Runs the other way from the k-based draw: p1 is given here and k1 derived from it, so k1 is
// written and p1 just read.
constexpr FieldUse kPFields[] = {
    {field::a1, kReads, "radial scale of the grating"},
    {field::n1, kReads, "spiral count of the grating"},
    {field::k1, kWrites, "pitch constant, derived from p1"},
    {field::phi1, kWrites, "pitch angle, derived from n1 and k1"},
    {field::p1, kReads, "ratio per turn of the grating"},
};

// clang-format on

// radius and bg_red … bg_blue name what the phi-based draw reads; the
// k-based draw reads the same fields as its four gray levels. (annulus1
// and annulus2 are a ring to both draws, so their names hold for both.)
constexpr int kKAliasMisreads[] = {field::radius, field::bg_red, field::bg_green, field::bg_blue};

constexpr std::size_t kEngineKinds = 3;

// The engine's kinds and room for one a test adds.
struct Table {
    // The last slot stays blank until a test fills it.
    std::array<DrawKind, kEngineKinds + 1> kinds;
    // Rows in use. drawKinds() ends its view here, which keeps the blank slot out of every list
    // and search.
    std::size_t count;
};

// Positions matter, as drawKind uses the EngineDraw value as an index; the static_assert below
// stops a reordering that would hand out the wrong draw. Rows that leave out the last members get
// no misread aliases and one pass.
constexpr std::array<DrawKind, kEngineKinds> kEngineKindsTable = {{
    {"k", "k-based", &kDraw, kKFields, kKCauses, kKAliasMisreads, 2},
    {"phi", "phi-based", &phiDraw, kPhiFields, kPhiCauses},
    {"p", "p-based", &pDraw, kPFields, kPCauses},
}};
static_assert(kEngineKindsTable[static_cast<std::size_t>(EngineDraw::k)].name == "k" &&
              kEngineKindsTable[static_cast<std::size_t>(EngineDraw::phi)].name == "phi" &&
              kEngineKindsTable[static_cast<std::size_t>(EngineDraw::p)].name == "p");

// Filled at compile time, so initialisers of other static objects can already read it, yet not
// const, as a test may add a row.
constinit Table table{{kEngineKindsTable[0], kEngineKindsTable[1], kEngineKindsTable[2], {}}, kEngineKinds};

// Demands strictly rising numbers within 1 to kFieldCount, which also rules out duplicates: 3
// followed by 3 fails on >=. An empty list passes.
constexpr bool inFieldOrder(std::span<const FieldUse> uses) {
    for (std::size_t i = 0; i < uses.size(); ++i) {
        if (uses[i].field < 1 || uses[i].field > kFieldCount) return false;
        if (i > 0 && uses[i - 1].field >= uses[i].field) return false;
    }
    return true;
}
static_assert(inFieldOrder(kKFields) && inFieldOrder(kPhiFields) && inFieldOrder(kPFields));

// Since the lists hold no field twice, the first match is the sole one. The pointer leads into the
// kind's own list.
const FieldUse* useOf(std::span<const FieldUse> uses, int n) {
    for (const FieldUse& use : uses) {
        if (use.field == n) return &use;
    }
    return nullptr;
}

}  // namespace

void DrawKind::run(Drawing& drawing) const {
    // Has to be a named local, built before the draw: an unnamed temporary would end with its
    // statement and put the caller's control words back too early.
    const fpu::DrawEnvironment environment;
    draw(drawing);
}

std::string_view DrawKind::meaning(int n) const {
    const FieldUse* use = useOf(fields, n);
    return use ? use->meaning : std::string_view();
}

bool DrawKind::reads(int n) const {
    const FieldUse* use = useOf(fields, n);
    // Tests a bit rather than equality, so a kReadsWrites field, such as n1 of the phi-based draw,
    // counts as both read and written.
    return use && (use->access & kReads) != 0;
}

bool DrawKind::writes(int n) const {
    const FieldUse* use = useOf(fields, n);
    return use && (use->access & kWrites) != 0;
}

const FaultCause* DrawKind::causeOf(Fault fault, const DrawInputs& inputs) const {
    // The predicates follow the draw's derivations, under its environment.
    const fpu::DrawEnvironment environment;
    try {
        for (const FaultCause& cause : faultCauses) {
            // The mask is tested first, so predicates run just for rows that can raise this fault.
            // In the k-based draw with Bernoulli's spirals and both a1 and k1 at 0, a ZeroDivide
            // returns the "r / a1" row, which stands before "1 / k1".
            if ((cause.faults & faultBit(fault)) != 0 && cause.holds(inputs)) return &cause;
        }
    } catch (const Exception&) {
        // A field the cause reads that the draw could not have read either.
    }
    return nullptr;
}

bool DrawKind::misreadsAlias(int n) const {
    for (const int misread : aliasMisreads) {
        if (misread == n) return true;
    }
    return false;
}

// The count is copied into the span, so a view taken before a kind is added doesn't show the new
// one.
std::span<const DrawKind> drawKinds() { return {table.kinds.data(), table.count}; }

// Compares names exactly, case included. The pointer stays valid for the program's life, as the
// table is static and its rows don't move.
const DrawKind* drawNamed(std::string_view name) {
    for (const DrawKind& kind : drawKinds()) {
        if (kind.name == name) return &kind;
    }
    return nullptr;
}

// Needs no search, because an added kind goes after the engine's own and leaves their positions as
// they are.
const DrawKind& drawKind(EngineDraw draw) { return table.kinds.at(static_cast<std::size_t>(draw)); }

std::vector<std::string_view> drawNames() {
    std::vector<std::string_view> names;
    for (const DrawKind& kind : drawKinds()) names.push_back(kind.name);
    return names;
}

std::string drawNamesText() {
    const std::span<const DrawKind> kinds = drawKinds();
    std::string text;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        // The first test wins, so a single name gets no separator. A fourth kind named x would
        // give "k, phi, p and x".
        text += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + std::string(kinds[i].name);
    }
    return text;
}

void addDrawKindForTests(const DrawKind& kind) {
    // A count other than kEngineKinds means the one spare slot is taken, and a second kind would
    // be written past the array. All checks come before the write, so a refused kind leaves the
    // table unchanged.
    if (table.count != kEngineKinds || drawNamed(kind.name) || !inFieldOrder(kind.fields)) {
        throw std::logic_error("one further draw kind, of a new name, its fields in order");
    }
    // Copies the row but not what its spans and string views point to, so the caller's arrays and
    // texts must live as long as the table is read.
    table.kinds[table.count++] = kind;
}

}  // namespace kestrune
