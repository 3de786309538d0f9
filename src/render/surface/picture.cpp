/*
 * Creates the surface on first access, and stores each progress position before passing it to the
 * sink.
 */
#include "render/surface/picture.h"

namespace kestrune {

Surface& Picture::access() {
    if (!surface_) surface_ = std::make_unique<Surface>(sampling_.size, sampling_.depth == 16);
    return *surface_;
}

void Picture::setProgress(int position) {
    progress_ = position;
    if (sink_) sink_(position);
}

}  // namespace kestrune
