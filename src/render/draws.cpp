#include "render/draws.h"

#include <array>
#include <stdexcept>

#include "panel/field_table.h"
#include "render/fpu.h"
#include "render/k_draw.h"
#include "render/p_draw.h"
#include "render/phi_draw.h"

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

constexpr FieldUse kPFields[] = {
    {field::a1, kReads, "radial scale of the grating"},
    {field::n1, kReads, "spiral count of the grating"},
    {field::k1, kWrites, "pitch constant, derived from p1"},
    {field::phi1, kWrites, "pitch angle, derived from n1 and k1"},
    {field::p1, kReads, "ratio per turn of the grating"},
};

// clang-format on

constexpr std::size_t kEngineKinds = 3;

// The engine's kinds and room for one a test adds.
struct Table {
    std::array<DrawKind, kEngineKinds + 1> kinds;
    std::size_t count;
};

constexpr std::array<DrawKind, kEngineKinds> kEngineKindsTable = {{
    {"k", "k-based", &kDraw, kKFields},
    {"phi", "phi-based", &phiDraw, kPhiFields},
    {"p", "p-based", &pDraw, kPFields},
}};
static_assert(kEngineKindsTable[static_cast<std::size_t>(EngineDraw::k)].name == "k" &&
              kEngineKindsTable[static_cast<std::size_t>(EngineDraw::phi)].name == "phi" &&
              kEngineKindsTable[static_cast<std::size_t>(EngineDraw::p)].name == "p");

constinit Table table{{kEngineKindsTable[0], kEngineKindsTable[1], kEngineKindsTable[2], {}}, kEngineKinds};

constexpr bool inFieldOrder(std::span<const FieldUse> uses) {
    for (std::size_t i = 0; i < uses.size(); ++i) {
        if (uses[i].field < 1 || uses[i].field > kFieldCount) return false;
        if (i > 0 && uses[i - 1].field >= uses[i].field) return false;
    }
    return true;
}
static_assert(inFieldOrder(kKFields) && inFieldOrder(kPhiFields) && inFieldOrder(kPFields));

const FieldUse* useOf(std::span<const FieldUse> uses, int n) {
    for (const FieldUse& use : uses) {
        if (use.field == n) return &use;
    }
    return nullptr;
}

}  // namespace

void DrawKind::run(Drawing& drawing) const {
    const fpu::DrawEnvironment environment;
    draw(drawing);
}

std::string_view DrawKind::meaning(int n) const {
    const FieldUse* use = useOf(fields, n);
    return use ? use->meaning : std::string_view();
}

bool DrawKind::reads(int n) const {
    const FieldUse* use = useOf(fields, n);
    return use && (use->access & kReads) != 0;
}

bool DrawKind::writes(int n) const {
    const FieldUse* use = useOf(fields, n);
    return use && (use->access & kWrites) != 0;
}

std::span<const DrawKind> drawKinds() { return {table.kinds.data(), table.count}; }

const DrawKind* drawNamed(std::string_view name) {
    for (const DrawKind& kind : drawKinds()) {
        if (kind.name == name) return &kind;
    }
    return nullptr;
}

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
        text += (i == 0 ? "" : i + 1 == kinds.size() ? " and " : ", ") + std::string(kinds[i].name);
    }
    return text;
}

void addDrawKindForTests(const DrawKind& kind) {
    if (table.count != kEngineKinds || drawNamed(kind.name) || !inFieldOrder(kind.fields)) {
        throw std::logic_error("one further draw kind, of a new name, its fields in order");
    }
    table.kinds[table.count++] = kind;
}

}  // namespace kestrune
