/*
 * Runs a list of draws in turn on one shared Drawing and stops at the first kestrune Exception,
 * which it packs with its position, box text and reason into a DrawStop. An exception of another
 * type passes through to the caller.
 */
#include "record/draw_run.h"

#include "panel/errors.h"
#include "record/messages.h"

namespace kestrune {

std::optional<DrawStop> runDraws(Drawing& drawing, const std::vector<const DrawKind*>& draws) {
    for (std::size_t i = 0; i < draws.size(); ++i) {
        // What the draw starts from, for the fields that caused a fault.
        MemoryPanel before;
        // Copied afresh for each draw, since an earlier one may have rewritten fields and the
        // reason must quote what this one started from.
        for (int n = 1; n <= kFieldCount; ++n) before.setText(n, drawing.panel.text(n));
        try {
            draws[i]->run(drawing);
        } catch (const Exception& e) {
            return DrawStop{std::current_exception(),
                            i + 1,
                            draws.size(),
                            std::string(draws[i]->name),
                            errorBoxText(e.message()),
                            whyDrawStopped(e, drawing.panel, *draws[i],
                                           {before, drawing.spiralType, drawing.regionMask})};
        }
    }
    return std::nullopt;
}

std::string describe(const DrawStop& stop) {
    return "draw " + std::to_string(stop.position) + " of " + std::to_string(stop.count) + " (" + stop.name +
           ") stopped: " + stop.reason;
}

}  // namespace kestrune
