#include "render/surface.h"

#include <algorithm>

namespace kestrune {

Surface::Surface() : pixels_(static_cast<std::size_t>(kSize) * kSize, shown(kWhite)) {}

void Surface::fill(Colour colour) {
    brush_ = colour;
    std::fill(pixels_.begin(), pixels_.end(), shown(colour));
}

Surface& Picture::access() {
    if (!surface_) surface_ = std::make_unique<Surface>();
    return *surface_;
}

void Picture::setProgress(int position) {
    progress_ = position;
    if (sink_) sink_(position);
}

}  // namespace kestrune
