// One draw's world in a test: a panel at its defaults, a picture, the two
// selections, and every progress position the draw reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panel/panel.h"
#include "render/draws/drawing.h"
#include "render/surface/picture.h"

namespace kestrune {

struct DrawRun {
    MemoryPanel panel;
    Picture picture;
    std::vector<int> progress;
    int spiralType = 0;
    int regionMask = 1;

    explicit DrawRun(void (*run)(Drawing&)) : run_(run) {
        picture.onProgress([this](int p) { progress.push_back(p); });
    }
    DrawRun(const DrawRun&) = delete;
    DrawRun& operator=(const DrawRun&) = delete;

    Drawing drawing() { return Drawing{panel, picture, SpiralType{spiralType}, RegionMask{regionMask}}; }
    void draw() {
        Drawing d = drawing();
        run_(d);
    }
    void set(int n, const std::string& text) { panel.setText(n, text); }
    std::uint32_t at(int x, int y) const { return picture.surface()->pixel(x, y); }
    bool everywhere(std::uint32_t shown) const {
        const Surface* s = picture.surface();
        for (int i = 0; i < Surface::kSize * Surface::kSize; ++i)
            if (s->bits()[i] != shown) return false;
        return true;
    }
    bool untouched() const { return everywhere(Surface::shown(kWhite)); }

private:
    void (*run_)(Drawing&);
};

inline std::uint32_t grayPixel(int g) { return Surface::shown(gray(g)); }

}  // namespace kestrune
