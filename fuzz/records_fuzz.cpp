// The readers of parameter files, records and PNGs on bytes from anywhere:
// every input ends in parameters or in a ParamsError naming the file, never
// a crash, another exception or a hang; and parameters that can be written
// down again (the sampling, visual angle and dpi with them) read back the
// same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "record/carriable.h"
#include "record/params.h"

namespace {

using namespace kestrune;

std::string written(const Record& r, bool withDraws) {
    std::string text = formatParams(paramEntries(r.panel, r.spiralType, r.regionMask));
    if (withDraws) text += "draws=" + drawsText(r.draws) + "\n";
    for (const auto& [key, value] : samplingEntries(r)) text += key + "=" + value + "\n";
    return text;
}

void checkRoundTrip(const Params& params) {
    Record record;
    params.applyTo(record);
    if (uncarriableField(record.panel, Carrier::Text)) return;
    const std::string text = written(record, params.draws.has_value());
    Record again;
    parseParamsText(text, "again").applyTo(again);
    if (written(again, params.draws.has_value()) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        checkRoundTrip(parseParams(bytes, "input.txt"));
    } catch (const ParamsError& e) {
        if (std::string_view(e.what()).substr(0, 10) != "input.txt:") std::abort();
    }
    return 0;
}
