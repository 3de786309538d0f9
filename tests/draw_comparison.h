// The fast draws held to the plain point-by-point ones (tests/reference): a
// sequence of draws runs both ways, each way on its own panel and picture,
// and after every draw the two must leave the same texts, pixels, surface
// state, error (kind, message, field and grid point) and progress positions.
// Used by the property test and by the draws fuzzer.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panel/errors.h"
#include "panel/panel.h"
#include "render/surface/picture.h"

namespace kestrune {

// One click of a draw button: the edits typed into the panel first, then the
// draw ("k", "phi" or "p") with the two selections.
struct DrawStep {
    std::string draw;
    int spiralType = 0;
    int regionMask = 1;
    std::vector<std::pair<int, std::string>> edits;
};

// The error a draw stopped with.
struct DrawError {
    std::string kind;          // the exception's type
    std::string message;       // the whole message
    std::optional<int> field;  // the field a conversion error read
    std::string where;         // " in EditN", " at (x, y)", both or ""
    bool operator==(const DrawError&) const = default;
    std::string text() const { return kind + ": " + message + where; }
};

// One panel and one picture, as the window holds them, driven by the fast
// draws or by the point-by-point ones; watched: whether the progress
// positions are recorded (the fast draws may take other paths where nothing
// watches them).
class DrawSession {
public:
    DrawSession(bool fast, const MemoryPanel& start, const Sampling& sampling = {}, bool watched = true);
    DrawSession(const DrawSession&) = delete;
    DrawSession& operator=(const DrawSession&) = delete;

    // Types the step's edits and runs its draw. An error of the program's
    // ends the draw into error; anything else escapes.
    void run(const DrawStep& step);

    MemoryPanel panel;
    Picture picture;
    std::vector<int> progress;       // the last draw's positions, where watched
    std::optional<DrawError> error;  // the last draw's error

private:
    bool fast_;
};

// The steps as one line each, for a failure message.
std::string describe(const std::vector<DrawStep>& steps);

// Runs the steps both ways from the start panel, the fast way both watched
// and not. Returns "" when they agree after every draw (the unwatched way in
// all but the positions it was not watched at) and each keeps the rules every draw keeps (a
// completed draw leaves the progress at 0 and the picture in 24 bits; a
// conversion error names its field and quotes its whole text); otherwise the
// first difference or broken rule, with the steps.
// sampling: the size and samples the pictures are drawn at.
std::string firstDifference(const std::vector<DrawStep>& steps, const MemoryPanel& start = MemoryPanel(),
                            const Sampling& sampling = {});

}  // namespace kestrune
