/*
 * Renders one record into a Figure. All draw names are resolved before anything is painted, so an
 * unknown one throws with no work done, while a draw that stops is reported in the figure.
 */
#include "record/figure.h"

#include <stdexcept>

namespace kestrune {

Figure renderFigure(const Record& record, const Picture::ProgressSink& progress) {
    std::vector<const DrawKind*> draws;
    for (const std::string& name : record.draws) {
        const DrawKind* draw = drawNamed(name);
        if (!draw) throw std::invalid_argument("unknown draw '" + name + "'");
        draws.push_back(draw);
    }
    Figure figure;
    figure.panel = record.panel;
    figure.picture = Picture(record.sampling);
    if (progress) figure.picture.onProgress(progress);
    // The record holds the selections as the files and the binding give them.
    Drawing drawing{figure.panel, figure.picture, SpiralType{record.spiralType},
                    RegionMask{record.regionMask}};
    figure.stop = runDraws(drawing, draws);
    // Detaches the caller's sink, so the returned picture no longer reports to it.
    figure.picture.onProgress({});
    return figure;
}

}  // namespace kestrune
