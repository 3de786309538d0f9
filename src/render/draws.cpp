#include "render/draws.h"

#include "render/fpu.h"
#include "render/k_draw.h"
#include "render/p_draw.h"
#include "render/phi_draw.h"

namespace kestrune {

DrawFunction drawNamed(std::string_view name) {
    if (name == "k") return &kDraw;
    if (name == "phi") return &phiDraw;
    if (name == "p") return &pDraw;
    return nullptr;
}

void runDraw(DrawFunction draw, Drawing& drawing) {
    const fpu::DrawEnvironment environment;
    draw(drawing);
}

}  // namespace kestrune
