// Every draw on panels built from fuzzer bytes: any texts, any integers, both
// spiral types, all masks, several draws in a row on one picture. Each draw
// must end complete or with one of the program's errors (anything else
// escapes and is reported), and the engine must leave exactly what the plain
// point-by-point draws leave after every draw: the same pixels, texts, error
// (with its field and grid point) and progress, so it stopped where they stop.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "draw_comparison.h"
#include "panel/panel.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const int type = in.ConsumeIntegralInRange(0, 1);
    const int mask = in.ConsumeIntegralInRange(0, 2);
    std::vector<kestrune::DrawStep> steps(static_cast<std::size_t>(in.ConsumeIntegralInRange(1, 3)));
    for (kestrune::DrawStep& step : steps) step = {in.PickValueInArray(kDrawNames), type, mask, {}};
    kestrune::MemoryPanel panel;
    while (in.remaining_bytes() > 0) {
        const int n = in.ConsumeIntegralInRange(1, kestrune::kFieldCount);
        panel.setText(n, fieldText(in, n));
    }

    const std::string difference = kestrune::firstDifference(steps, panel);
    if (!difference.empty()) {
        std::fputs(difference.c_str(), stderr);
        std::abort();
    }
    return 0;
}
