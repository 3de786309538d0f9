// The English line of a draw's arithmetic fault names the fields whose
// values caused it: one case per row of the draws' tables of causes, each
// making that fault happen.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "panel/field_table.h"
#include "record/figure.h"

namespace kestrune {
namespace {

// One row of the table, holding what is typed into a default panel and the two texts the stopped
// draw must then give. Both texts are compared whole, so a change of wording, of a default value
// or of a field's number in the message breaks the row.
struct CauseCase {
    std::string draw;
    // Field number and text, typed in the order given. Fields left out keep their defaults, and
    // some reasons quote those: the row with phi1 at 180 expects "n1 (Edit2) = 8" although it
    // never sets n1.
    std::vector<std::pair<int, std::string>> texts;
    // Cast to SpiralType. It decides which arithmetic runs: with the k-based draw, a1 at -5 faults
    // under type 0 in Ln(r / a1), while the rows for a1 at 0 use type 1 to stop in the division r
    // / a1.
    int type;
    // Cast to RegionMask. The row with w at 0 and n1 at 7 needs mask 2 to reach its 0 / 0 at grid
    // point (0, 256); the other rows use 1.
    int mask;
    std::string boxText;
    std::string reason;
};

// Box texts close with a full stop, which the exceptions' messages in the numeric tests are
// expected without. Integer division by zero has its own words, written out in the one row that
// needs them.
constexpr const char* kZero = "0 による浮動小数点数除算.";
constexpr const char* kInvalid = "不正な浮動小数点数演算命令.";
constexpr const char* kOverflow = "浮動小数点数のオーバーフロー.";

using namespace field;

// clang-format off
const CauseCase kCases[] = {
    // k-based
    {"k", {{k1, "-7000"}}, 0, 1, kInvalid,
     "invalid floating-point operation in p1 = Round(Exp(-2π × k1) × 100): k1 (Edit3) = -7000, so the ratio per turn is too large to hold"},
    {"k", {{k1, "-1806714"}}, 0, 1, kOverflow,
     "floating-point overflow in p1 = Round(Exp(-2π × k1) × 100): k1 (Edit3) = -1806714, so the ratio per turn is too large to hold"},
    {"k", {{k2, "-7000"}}, 0, 1, kInvalid,
     "invalid floating-point operation in p2 = Round(Exp(-2π × k2) × 100): k2 (Edit8) = -7000, so the ratio per turn is too large to hold"},
    {"k", {{a1, "0"}, {k1, "0"}}, 1, 1, kZero, "floating-point division by zero in r / a1: a1 (Edit1) = 0"},
    {"k", {{a1, "-5"}, {k1, "0"}}, 0, 1, kInvalid,
     "invalid floating-point operation in Ln(r / a1): a1 (Edit1) = -5, below 0, with Bernoulli's spirals"},
    {"k", {{k1, "0"}, {a2, "0"}}, 0, 1, kZero,
     "floating-point division by zero in 1 / k1: k1 (Edit3) = 0, with Bernoulli's spirals"},
    {"k", {{a2, "0"}}, 1, 1, kZero, "floating-point division by zero in r / a2: a2 (Edit7) = 0"},
    {"k", {{a2, "-1"}}, 0, 1, kInvalid,
     "invalid floating-point operation in Ln(r / a2): a2 (Edit7) = -1, below 0, with Bernoulli's spirals"},
    {"k", {{k2, "0"}}, 0, 1, kZero, "floating-point division by zero in 1 / k2: k2 (Edit8) = 0, with Bernoulli's spirals"},
    // p-based
    {"p", {{p1, "0"}}, 0, 1, kZero, "floating-point division by zero in Ln(p1 / 100): p1 (Edit5) = 0"},
    {"p", {{p1, "-3"}}, 0, 1, kInvalid, "invalid floating-point operation in Ln(p1 / 100): p1 (Edit5) = -3, below 0"},
    {"p", {{a1, "0"}}, 1, 1, kZero, "floating-point division by zero in r / a1: a1 (Edit1) = 0"},
    {"p", {{a1, "-5"}}, 0, 1, kInvalid,
     "invalid floating-point operation in Ln(r / a1): a1 (Edit1) = -5, below 0, with Bernoulli's spirals"},
    {"p", {{p1, "100"}}, 0, 1, kZero,
     "floating-point division by zero in 1 / k1: p1 (Edit5) = 100, so k1 = -Ln(p1 / 100) / 2π is 0, with Bernoulli's spirals"},
    // phi-based: deriving k and p
    {"phi", {{phi1, "180"}}, 0, 1, kInvalid,
     "invalid floating-point operation in Round(k1 × 1000), k1 = 1 / (Tan(phi1) × n1) written into its field: phi1 (Edit4) = 180 and n1 (Edit2) = 8, so k × 1000 lies beyond the 64-bit range"},
    {"phi", {{phi2, "-180"}}, 0, 1, kInvalid,
     "invalid floating-point operation in Round(k2 × 1000), k2 = 1 / (Tan(phi2) × n2) written into its field: phi2 (Edit9) = -180 and n2 (Edit6) = 15, so k × 1000 lies beyond the 64-bit range"},
    {"phi", {{phi1, "-1"}}, 0, 1, kInvalid,
     "invalid floating-point operation in p1 = Round(Exp(-2π × k1) × 100), k1 = 1 / (Tan(phi1) × n1): phi1 (Edit4) = -1 and n1 (Edit2) = 8, so the ratio per turn is too large to hold"},
    {"phi", {{phi1, "-90"}, {k1, "-7000"}}, 0, 1, kInvalid,
     "invalid floating-point operation in p1 = Round(Exp(-2π × k1) × 100): k1 (Edit3) = -7000 and phi1 (Edit4) = -90, k used as typed, as a pitch angle of ±90 sets n to 0"},
    {"phi", {{phi1, "45"}, {n1, "0"}, {k1, "-1806714"}}, 0, 1, kOverflow,
     "floating-point overflow in p1 = Round(Exp(-2π × k1) × 100): k1 (Edit3) = -1806714 and n1 (Edit2) = 0, k used as typed, as n is 0"},
    {"phi", {{phi2, "-1"}, {n2, "8"}}, 0, 1, kInvalid,
     "invalid floating-point operation in p2 = Round(Exp(-2π × k2) × 100), k2 = 1 / (Tan(phi2) × n2): phi2 (Edit9) = -1 and n2 (Edit6) = 8, so the ratio per turn is too large to hold"},
    {"phi", {{k2, "-7000"}}, 0, 1, kInvalid,
     "invalid floating-point operation in p2 = Round(Exp(-2π × k2) × 100): k2 (Edit8) = -7000 and phi2 (Edit9) = 90, k used as typed, as a pitch angle of ±90 sets n to 0"},
    {"phi", {{phi2, "30"}, {n2, "0"}, {k2, "-7000"}}, 0, 1, kInvalid,
     "invalid floating-point operation in p2 = Round(Exp(-2π × k2) × 100): k2 (Edit8) = -7000 and n2 (Edit6) = 0, k used as typed, as n is 0"},
    // phi-based: shading
    {"phi", {{a1, "0"}}, 1, 1, kZero, "floating-point division by zero in r / a1: a1 (Edit1) = 0"},
    {"phi", {{phi1, "45"}, {a1, "-5"}}, 0, 1, kInvalid,
     "invalid floating-point operation in Ln(r / a1): a1 (Edit1) = -5, below 0, with a logarithmic spiral"},
    {"phi", {{phi1, "90"}, {k1, "0"}}, 0, 1, kZero,
     "floating-point division by zero in 1 / k1: k1 (Edit3) = 0 and phi1 (Edit4) = 90, k used as typed, as a pitch angle of ±90 sets n to 0"},
    {"phi", {{phi1, "45"}, {n1, "0"}, {k1, "0"}}, 0, 1, kZero,
     "floating-point division by zero in 1 / k1: k1 (Edit3) = 0 and n1 (Edit2) = 0, k used as typed, as n is 0"},
    {"phi", {{n1, "72000"}, {a2, "0"}}, 0, 1, "ゼロによる除算.",
     "integer division by zero in the sector sawtooth's phase, A mod Round(36000 / n1): n1 (Edit2) = 72000, so the period rounds to 0"},
    {"phi", {{a2, "0"}}, 0, 1, kZero, "floating-point division by zero in r / a2: a2 (Edit7) = 0"},
    {"phi", {{a2, "-5"}}, 0, 1, kInvalid,
     "invalid floating-point operation in Ln(r / a2): a2 (Edit7) = -5, below 0, with a logarithmic spiral"},
    {"phi", {{k2, "0"}}, 0, 1, kZero,
     "floating-point division by zero in 1 / k2: k2 (Edit8) = 0 and phi2 (Edit9) = 90, k used as typed, as a pitch angle of ±90 sets n to 0"},
    {"phi", {{phi2, "30"}, {n2, "0"}, {k2, "0"}}, 0, 1, kZero,
     "floating-point division by zero in 1 / k2: k2 (Edit8) = 0 and n2 (Edit6) = 0, k used as typed, as n is 0"},
    {"phi", {{w, "0"}, {n1, "7"}}, 0, 2, kInvalid,
     "invalid floating-point operation in the sector sawtooth's border weight, distance × π / (2 × w): w (Edit37) = 0, which is 0 / 0 where the phase lies on a half's edge, at grid point (0, 256)"},
    {"phi", {{w, "0"}, {n1, "-7"}}, 0, 1, kZero,
     "floating-point division by zero in the sector sawtooth's border weight, distance × π / (2 × w): w (Edit37) = 0, which divides by 0 where the phase lies below 0 (n1 below 0), at grid point (0, 0)"},
};
// clang-format on

Record recordOf(const CauseCase& c) {
    Record r;
    // A new record starts from the default panel, so rows cannot affect one another.
    for (const auto& [n, text] : c.texts) r.panel.setText(n, text);
    r.spiralType = c.type;
    r.regionMask = c.mask;
    // A single draw runs, so the fault is its own and the fields it reads hold the typed texts,
    // not values derived by an earlier draw.
    r.draws = {c.draw};
    return r;
}

// The fault the stopped draw raised.
Fault faultOf(const DrawStop& stop) {
    // The stop keeps its exception as a pointer, and throwing it again is the way to get the
    // object back. The pointer must not be null. Since rethrow_exception never returns, the
    // function needs no return after the handler.
    try {
        std::rethrow_exception(stop.error);
    } catch (const Exception& e) {
        // Catching by reference keeps the thrown type, which the lookup needs. An Exception
        // without a fault kind becomes Fault::None; one outside that family leaves the function
        // and fails the test.
        const FaultKind* kind = faultKindOf(e);
        return kind ? kind->fault : Fault::None;
    }
}

// Checks the tables in both directions. First the rows above are drawn and the cause found for
// each fault is collected; then the causes of the registered draws are walked and must all have
// been collected. A cause added without a row here fails the second part, and a row whose fault no
// longer happens fails the first.
TEST(FaultCauses, EachCauseMakesItsFaultAndNamesItsFields) {
    // Causes are told apart by address, so causeOf has to point into the draw's own table. Two
    // causes with the same words still need a row each, and a null pointer in the set would match
    // none.
    std::set<const FaultCause*> met;
    for (const CauseCase& c : kCases) {
        const Record record = recordOf(c);
        const Figure figure = renderFigure(record);
        // Fatal, because the next lines read through the stop. It ends the whole test, so after a
        // draw that completes, neither the later rows nor the walk over the tables is run.
        ASSERT_TRUE(figure.stop) << c.reason;
        EXPECT_EQ(figure.stop->boxText, c.boxText) << c.reason;
        EXPECT_EQ(figure.stop->reason, c.reason);
        // The record is const, so its panel still holds the texts as typed. The cause is therefore
        // chosen from the inputs, not from derived values such as p1 that a draw writes back.
        const DrawInputs inputs{record.panel, SpiralType{c.type}, RegionMask{c.mask}};
        // The result of drawNamed is used directly, so a row's draw must be the name of a
        // registered kind.
        met.insert(drawNamed(c.draw)->causeOf(faultOf(*figure.stop), inputs));
    }
    // Every row of every table is one of the cases above.
    for (const DrawKind& kind : drawKinds()) {
        // A kind with an empty table of causes passes without a row.
        for (const FaultCause& cause : kind.faultCauses) {
            // Not fatal, so one run lists all the causes that lack a row.
            EXPECT_TRUE(met.contains(&cause))
                << kind.name << ": " << cause.operation << ", " << cause.condition;
        }
    }
}

}  // namespace
}  // namespace kestrune
