#include "record/figure.h"

#include <stdexcept>

#include "panel/errors.h"
#include "render/draws.h"

namespace kestrune {

Figure renderFigure(const Record& record, const Picture::ProgressSink& progress) {
    std::vector<DrawFunction> draws;
    for (const std::string& name : record.draws) {
        const DrawFunction draw = drawNamed(name);
        if (!draw) throw std::invalid_argument("unknown draw '" + name + "'");
        draws.push_back(draw);
    }
    Figure figure;
    figure.panel = record.panel;
    if (progress) figure.picture.onProgress(progress);
    Drawing drawing{figure.panel, figure.picture, record.spiralType, record.regionMask};
    for (std::size_t i = 0; i < draws.size(); ++i) {
        try {
            draws[i](drawing);
        } catch (const Exception& e) {
            figure.stop = DrawStop{i, std::current_exception(), e.message()};
            break;
        }
    }
    figure.picture.onProgress({});
    return figure;
}

}  // namespace kestrune
