// The draw kinds: one table of every draw the engine has, with its name, its
// label, the function that paints, and the fields it reads and writes with
// what each means to it. Everything that lists, names or describes the draws
// reads it: the renderer's --draw and --fields, records, the messages that
// list the draws, the Python module and the window's buttons.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/draws/drawing.h"
#include "render/numeric/faults.h"

namespace kestrune {

using DrawFunction = void (*)(Drawing&);

// What a draw does with a field: flags, both for a field it reads and then
// writes back.
enum FieldAccess : unsigned { kReads = 1u, kWrites = 2u, kReadsWrites = kReads | kWrites };

struct FieldUse {
    int field;  // 1 … 37, by its constant (field::k1)
    FieldAccess access;
    std::string_view meaning;  // what the draw makes of it, for people
};

// What a draw started from: its panel as it was before the draw, and the
// two selections.
struct DrawInputs {
    const PanelTexts& panel;
    SpiralType spiralType;
    RegionMask regionMask;
};

constexpr unsigned faultBit(Fault fault) { return 1u << static_cast<unsigned>(fault); }

// One way a draw meets an arithmetic fault: the operation, the fields whose
// values lead there and the condition on them, for the English line that
// says why a draw stopped. A draw's causes are in the order its operations
// run, so the first that holds and has the fault raised is the one met.
struct FaultCause {
    unsigned faults;             // the faults it raises, as faultBit()s
    std::string_view operation;  // "1 / k1"
    std::array<int, 2> fields;   // by their constants (field::k1); 0 for none
    std::string_view condition;  // "" or what the values do: "with Bernoulli's spirals"
    bool (*holds)(const DrawInputs& inputs);
    bool pointMatters;  // false where every point would raise it the same way
};

struct DrawKind {
    std::string_view name;                         // "k": what --draw, records and Python call it
    std::string_view label;                        // "k-based": what the field table calls it
    DrawFunction draw;                             // paints; front ends call run()
    std::span<const FieldUse> fields;              // every field it reads or writes, in field order
    std::span<const FaultCause> faultCauses = {};  // in the order the draw meets them
    // The fields this draw reads as something other than their alias says:
    // the alias names another draw's reading (radius, the phi-based draw's
    // mask radius, is a gray level to the k-based draw). Front ends say so
    // where such an alias is typed for this draw.
    std::span<const int> aliasMisreads = {};
    // The passes the draw makes, each setting the progress position after
    // every column and to 0 at its end: front ends tell from it how far a
    // figure has come.
    int passes = 1;

    // draw(drawing) under the draws' floating-point environment (fpu.h); the
    // caller's control words are its own again on return, also by an exception.
    void run(Drawing& drawing) const;

    // What the draw makes of field n; "" for a field it ignores.
    std::string_view meaning(int n) const;
    bool reads(int n) const;
    bool writes(int n) const;
    // Whether field n's alias names another draw's reading of it (aliasMisreads).
    bool misreadsAlias(int n) const;

    // The cause of the fault the draw raised from inputs; nullptr where no
    // cause of the table holds (or a field of it cannot be read).
    const FaultCause* causeOf(Fault fault, const DrawInputs& inputs) const;
};

// Every draw kind, in the order lists show them: k, phi, p.
std::span<const DrawKind> drawKinds();

// The kind of that name; nullptr for an unknown name.
const DrawKind* drawNamed(std::string_view name);

// The draws the window has a button for, by their place in the table.
enum class EngineDraw : unsigned char { k, phi, p };
const DrawKind& drawKind(EngineDraw draw);

// The names for people: "k, phi and p".
std::string drawNamesText();

// Only for tests: adds a further kind after the engine's own, which every
// list above then shows. Call before anything reads the table, at most once;
// a program that never calls it has the engine's kinds only.
void addDrawKindForTests(const DrawKind& kind);

// The kinds' names, in the table's order: what --draw and its completion take.
std::vector<std::string_view> drawNames();

}  // namespace kestrune
