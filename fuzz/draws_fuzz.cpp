// Every draw on panels built from fuzzer bytes: any texts, any integers, both
// spiral types, all masks, several draws in a row on one picture. Each draw
// must end complete or with one of the program's errors, and the engine must
// leave exactly what the plain point-by-point draws leave: the same pixels,
// texts, error (with its field and grid point) and progress, so it stopped
// where they stop.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "panel/panel.h"
#include "reference/reference_draws.h"
#include "render/draws.h"
#include "render/faults.h"

namespace {

const char* const kDrawNames[] = {"k", "phi", "p"};

// clang-format off
const std::int64_t kInteresting[] = {
    0, 1, -1, 2, 7, 8, 12, 45, 63, 64, 90, -90, 180, -180, 270, 360, 500, 501, 1000, 1001,
    -2687, -2688, -6217, -6218, -1806713, -1806714, 71999, 72000, -72000, 100, 255, 256, 300,
    2147483647, -2147483647 - 1, 0x7FFF, 1000000};
// clang-format on

std::string fieldText(FuzzedDataProvider& in, int n) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: return std::string(kestrune::defaultText(n));
        case 1: return std::to_string(in.PickValueInArray(kInteresting));
        case 2: return std::to_string(in.ConsumeIntegral<std::int32_t>());
        case 3: return std::to_string(in.ConsumeIntegralInRange(-300, 300));
        case 4: return in.ConsumeRandomLengthString(12);
        default: {
            static const char* const prefixes[] = {"$", "0x", " ", "+", "-", "x"};
            return std::string(in.PickValueInArray(prefixes)) + in.ConsumeRandomLengthString(6);
        }
    }
}

kestrune::DrawFunction referenceNamed(const std::string& name) {
    if (name == "k") return &kestrune::reference::kDraw;
    if (name == "phi") return &kestrune::reference::phiDraw;
    return &kestrune::reference::pDraw;
}

struct Outcome {
    std::vector<std::string> texts;
    std::vector<std::uint32_t> pixels;
    std::vector<int> progress;
    std::string error;
    bool converted = false;
};

Outcome run(const kestrune::MemoryPanel& start, int type, int mask, const std::vector<std::string>& names,
            bool reference) {
    kestrune::MemoryPanel panel = start;
    kestrune::Picture picture;
    kestrune::Drawing drawing{panel, picture, type, mask};
    Outcome out;
    picture.onProgress([&out](int position) { out.progress.push_back(position); });
    for (const std::string& name : names) {
        const kestrune::DrawFunction draw = reference ? referenceNamed(name) : kestrune::drawNamed(name);
        try {
            draw(drawing);
        } catch (const kestrune::EConvertError& e) {
            out.error = e.message() + kestrune::reference::whereOf(e);
        } catch (const kestrune::EMathError& e) {
            out.error = e.message() + kestrune::reference::whereOf(e);
        } catch (const kestrune::EIntError& e) {
            out.error = e.message() + kestrune::reference::whereOf(e);
        }  // anything else escapes and is reported by the fuzzer
        if (!out.error.empty()) break;
        // A completed draw ends with the progress back at 0 and the picture converted.
        if (picture.progress() != 0 || !picture.surface()->is24Bit()) std::abort();
    }
    out.converted = picture.surface() && picture.surface()->is24Bit();
    for (int n = 1; n <= kestrune::kFieldCount; ++n) out.texts.push_back(panel.text(n));
    if (const kestrune::Surface* s = picture.surface()) {
        out.pixels.assign(s->bits(), s->bits() + kestrune::Surface::kSize * kestrune::Surface::kSize);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int type = in.ConsumeIntegralInRange(0, 1);
    const int mask = in.ConsumeIntegralInRange(0, 2);
    std::vector<std::string> names(static_cast<std::size_t>(in.ConsumeIntegralInRange(1, 3)));
    for (auto& name : names) name = in.PickValueInArray(kDrawNames);
    kestrune::MemoryPanel panel;
    while (in.remaining_bytes() > 0) {
        const int n = in.ConsumeIntegralInRange(1, kestrune::kFieldCount);
        panel.setText(n, fieldText(in, n));
    }

    const Outcome first = run(panel, type, mask, names, false);
    if (first.error.rfind("'", 0) == 0) {
        // A conversion error quotes the whole text of the field it names.
        bool quoted = false;
        for (int n = 1; n <= kestrune::kFieldCount; ++n) {
            const std::string& t = first.texts[static_cast<std::size_t>(n - 1)];
            quoted = quoted || first.error == "'" + t + "' は整数ではありません in Edit" + std::to_string(n);
        }
        if (!quoted) std::abort();
    }
    const Outcome plain = run(panel, type, mask, names, true);
    if (plain.texts != first.texts || plain.pixels != first.pixels || plain.error != first.error ||
        plain.progress != first.progress || plain.converted != first.converted) {
        std::abort();
    }
    return 0;
}
