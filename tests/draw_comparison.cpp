/*
 * Plays the same steps on three sessions, fast and watched, fast and unwatched, and point by
 * point, and puts into words the first step after which they disagree. Panels and pictures carry
 * over from step to step, so a later draw starts from what earlier ones left, while the recorded
 * positions and the error start afresh. The helpers append to one stream or return text, and empty
 * text means agreement throughout.
 */
#include "draw_comparison.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "panel/errors.h"
#include "reference/reference_draws.h"
#include "render/draws/draws.h"

namespace kestrune {

namespace {

// Fast draws come from the program's table of kinds, the others from the list here. A kind that is
// in the table but has no reference is therefore found one way and throws the other way.
DrawFunction drawFor(const std::string& name, bool fast) {
    struct Reference {
        const char* name;
        DrawFunction draw;
    };
    static const Reference kReferences[] = {
        {"k", &reference::kDraw}, {"phi", &reference::phiDraw}, {"p", &reference::pDraw}};
    const DrawKind* kind = fast ? drawNamed(name) : nullptr;
    DrawFunction draw = kind ? kind->draw : nullptr;
    for (const Reference& r : kReferences) {
        if (!fast && name == r.name) draw = r.draw;
    }
    if (!draw) throw std::invalid_argument("no draw named '" + name + "'");
    return draw;
}

// Falls back to the mangled name when demangling fails. Stored kinds and the rule check both go
// through here, so they still match each other then.
std::string typeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc when given no buffer, so it has to be
    // released with free, not delete.
    const std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? name.get() : type.name();
}

// A rule every draw keeps, whichever way it runs; "" when it holds.
std::string brokenRule(const DrawSession& s) {
    if (!s.error) {
        if (s.picture.progress() != 0) return "a completed draw left the progress at a position; ";
        if (!s.picture.surface() || !s.picture.surface()->is24Bit())
            return "a completed draw left the picture unconverted; ";
        return "";
    }
    // Only conversion errors have rules of their own; other errors pass here and are judged by
    // comparison alone.
    if (s.error->kind != typeName(typeid(EConvertError))) return "";
    if (!s.error->field) return "a conversion error names no field; ";
    // Reads the panel as it stands after the draw, so the field must still hold the text that
    // failed. For \"bad\" in Edit16 the message has to start with 'bad' in full.
    if (s.error->message != "'" + s.panel.text(*s.error->field) + "' は整数ではありません")
        return "a conversion error does not quote its field's whole text; ";
    return "";
}

// The 16 bits a channel of two deep surfaces of one side.
void compareDeep(const Surface& a, const Surface& b, std::ostringstream& why) {
    // Two bytes a channel, hence twice the 8-bit row. Both buffers take a's size, so the caller
    // must have checked that the sides are equal.
    std::vector<std::uint8_t> rowA(2 * a.rgbRowBytes()), rowB(rowA.size());
    for (int y = 0; y < a.side(); ++y) {
        a.rgb16Row(y, rowA.data());
        b.rgb16Row(y, rowB.data());
        if (rowA != rowB) {
            why << "16-bit row " << y << " differs; ";
            return;
        }
    }
}

// The shown pixels of two surfaces of one side.
void comparePixels(const Surface& a, const Surface& b, std::ostringstream& why) {
    const auto side = static_cast<std::size_t>(a.side());
    const std::size_t pixels = side * side;
    // Settles the usual case in one comparison; the loop below runs only to count the differences
    // and find the first.
    if (std::memcmp(a.bits(), b.bits(), pixels * sizeof(std::uint32_t)) == 0) return;
    std::size_t differing = 0, first = pixels;
    for (std::size_t p = 0; p < pixels; ++p) {
        if (a.bits()[p] != b.bits()[p]) {
            ++differing;
            first = std::min(first, p);
        }
    }
    // Pixels lie row by row: with a side of 512, index 515 is (3, 1).
    why << differing << " pixels differ, first (" << first % side << ", " << first / side << "); ";
}

void compareSurfaces(const Surface* a, const Surface* b, std::ostringstream& why) {
    // True when exactly one of the two pictures has a surface; past this block both exist or
    // neither does.
    if (!a != !b) {
        why << "picture " << (a ? "created" : "empty") << " against " << (b ? "created" : "empty") << "; ";
        return;
    }
    if (!a) return;
    if (a->is24Bit() != b->is24Bit()) why << "is24Bit " << a->is24Bit() << "; ";
    if (a->penClear() != b->penClear()) why << "penClear " << a->penClear() << "; ";
    if (a->brush() != b->brush()) why << "brush " << a->brush() << "; ";
    // Has to come before the pixel comparisons, which size and index both surfaces by a's side.
    if (a->side() != b->side()) {
        why << "side " << a->side() << " against " << b->side() << "; ";
        return;
    }
    if (a->deep() && b->deep()) compareDeep(*a, *b, why);
    comparePixels(*a, *b, why);
}

// What differs between the two after the same draw; "" when nothing does.
std::string difference(const DrawSession& fast, const DrawSession& plain, bool watched = true) {
    std::ostringstream why;
    const std::string fastError = fast.error ? fast.error->text() : "";
    const std::string plainError = plain.error ? plain.error->text() : "";
    // Compares the whole errors, grid point and field included, and an error against none also
    // counts as unlike. The texts above serve only the message.
    if (fast.error != plain.error)
        why << "error \"" << fastError << "\" instead of \"" << plainError << "\"; ";
    // An unwatched session registers no callback, so its list stays empty and must not be held to
    // the reference's.
    if (watched && fast.progress != plain.progress) {
        why << "progress differs (" << fast.progress.size() << " against " << plain.progress.size()
            << " positions); ";
    }
    for (int n = 1; n <= kFieldCount; ++n) {
        if (fast.panel.text(n) != plain.panel.text(n)) {
            why << "Edit" << n << " \"" << fast.panel.text(n) << "\" instead of \"" << plain.panel.text(n)
                << "\"; ";
        }
    }
    compareSurfaces(fast.picture.surface(), plain.picture.surface(), why);
    // Checked on both sessions separately, because two draws that break a rule in the same way
    // would otherwise agree.
    const std::string fastRule = brokenRule(fast), plainRule = brokenRule(plain);
    if (!fastRule.empty()) why << "fast: " << fastRule;
    if (!plainRule.empty()) why << "point by point: " << plainRule;
    return why.str();
}

}  // namespace

DrawSession::DrawSession(bool fast, const MemoryPanel& start, const Sampling& sampling, bool watched)
    : panel(start), picture(sampling), fast_(fast) {
    // The callback holds this, so the session must stay where it was built; its copy operations
    // are deleted.
    if (watched) picture.onProgress([this](int p) { progress.push_back(p); });
}

// Edits go in before the draw, in their order. The positions and the error are reset here, but the
// panel and picture are not, so effects of earlier steps stay visible.
void DrawSession::run(const DrawStep& step) {
    for (const auto& [n, text] : step.edits) panel.setText(n, text);
    progress.clear();
    error.reset();
    // Brace conversion takes any int, so selections outside the usual ones, such as 2 or −1, reach
    // the draws unchanged.
    Drawing drawing{panel, picture, SpiralType{step.spiralType}, RegionMask{step.regionMask}};
    try {
        drawFor(step.draw, fast_)(drawing);
    } catch (const Exception& e) {
        // typeid on the caught reference gives the class actually thrown, so two different errors
        // with the same message still compare as different.
        error = DrawError{typeName(typeid(e)), e.message(), e.field(), reference::whereOf(e)};
    }
}

std::string describe(const std::vector<DrawStep>& steps) {
    std::ostringstream out;
    for (const DrawStep& s : steps) {
        out << "  draw " << s.draw << " type " << s.spiralType << " mask " << s.regionMask << " after";
        for (const auto& [n, text] : s.edits) out << " Edit" << n << "=\"" << text << '"';
        out << '\n';
    }
    return out.str();
}

std::string firstDifference(const std::vector<DrawStep>& steps, const MemoryPanel& start,
                            const Sampling& sampling) {
    DrawSession fast(true, start, sampling), plain(false, start, sampling);
    DrawSession unwatched(true, start, sampling, false);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        fast.run(steps[i]);
        unwatched.run(steps[i]);
        plain.run(steps[i]);
        // Stops at the first step with a difference, since later ones would only show its
        // consequences. Both fast sessions are held to the same plain one.
        std::string why = difference(fast, plain);
        const std::string unwatchedWhy = difference(unwatched, plain, false);
        if (!unwatchedWhy.empty()) why += "unwatched: " + unwatchedWhy;
        if (!why.empty()) {
            // Lists the whole sequence, including steps not yet run, so that a failure can be
            // replayed; the number before it tells where it broke.
            return "after draw " + std::to_string(i + 1) + " of\n" + describe(steps) + why +
                   (plain.error ? "(reference: " + plain.error->text() + ")" : "");
        }
    }
    return "";
}

}  // namespace kestrune
