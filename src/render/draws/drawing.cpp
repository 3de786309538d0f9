/*
 * Derives values the draws share from panel numbers, calculating in Ext and narrowing the result
 * last.
 */
#include "render/draws/drawing.h"

#include "render/numeric/numeric.h"

namespace kestrune {

double thousandths(const PanelTexts& panel, int n) {
    return toDouble(static_cast<Ext>(readField(panel, n)) / 1000);
}

std::int32_t pitchAngle(std::int32_t n, double k) {
    const Ext product = static_cast<Ext>(n) * k;
    // Tested first, as the next line would otherwise divide by 0.
    if (product == 0) return 90;
    return low32(Round(Div(ArcTan(Div(1, product)) * 180, kPi)));
}

std::int32_t ratioPerTurn(double k) { return low32(Round(Mul(Exp((-2 * static_cast<Ext>(k)) * kPi), 100))); }

}  // namespace kestrune
