#include "render/draws.h"

#include "render/fpu.h"
#include "render/k_draw.h"
#include "render/p_draw.h"
#include "render/phi_draw.h"

namespace kestrune {

namespace {

struct NamedDrawFunction {
    std::string_view name;
    DrawFunction run;
};

constexpr NamedDrawFunction kDraws[] = {{"k", &kDraw}, {"phi", &phiDraw}, {"p", &pDraw}};

}  // namespace

DrawFunction drawNamed(std::string_view name) {
    for (const NamedDrawFunction& draw : kDraws) {
        if (draw.name == name) return draw.run;
    }
    return nullptr;
}

void runDraw(DrawFunction draw, Drawing& drawing) {
    const fpu::DrawEnvironment environment;
    draw(drawing);
}

std::vector<std::string_view> drawNames() {
    std::vector<std::string_view> names;
    for (const NamedDrawFunction& draw : kDraws) names.push_back(draw.name);
    return names;
}

}  // namespace kestrune
