#include "panel/panel.h"

#include <stdexcept>

#include "panel/errors.h"
#include "panel/int_text.h"

namespace kestrune {

namespace {

std::size_t slot(int n) {
    if (n < 1 || n > kFieldCount) throw std::out_of_range("no such field");
    return static_cast<std::size_t>(n - 1);
}

}  // namespace

MemoryPanel::MemoryPanel() {
    for (int n = 1; n <= kFieldCount; ++n) texts_[slot(n)] = std::string(defaultText(n));
}

std::string MemoryPanel::text(int n) const { return texts_[slot(n)]; }

void MemoryPanel::setText(int n, const std::string& text) { texts_[slot(n)] = text; }

std::int32_t readField(const PanelTexts& panel, int n) {
    try {
        return intRead(panel.text(n));
    } catch (EConvertError& e) {
        e.setField(n);
        throw;
    }
}

void writeField32(PanelTexts& panel, int n, std::int32_t value) {
    panel.setText(n, intWrite(static_cast<std::int64_t>(value)));
}

void writeField64(PanelTexts& panel, int n, std::int64_t value) { panel.setText(n, intWrite(value)); }

}  // namespace kestrune
