// The parameter panel: the only store of the drawing parameters.
//
// A draw reads and writes field texts through PanelTexts; the window
// implements it over its line edits, tests and the renderer use MemoryPanel.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "panel/field_table.h"

namespace kestrune {

class PanelTexts {
public:
    virtual ~PanelTexts() = default;
    virtual std::string text(int n) const = 0;  // n: 1 ... 37
    virtual void setText(int n, const std::string& text) = 0;
};

class MemoryPanel : public PanelTexts {
public:
    MemoryPanel();  // every field at its default text
    std::string text(int n) const override;
    void setText(int n, const std::string& text) override;

private:
    std::array<std::string, kFieldCount> texts_;
};

// The integer read of field n: its whole text as a 32-bit integer, or
// EConvertError naming the text and carrying n as its field().
std::int32_t readField(const PanelTexts& panel, int n);

// The integer write in its two forms.
void writeField32(PanelTexts& panel, int n, std::int32_t value);
void writeField64(PanelTexts& panel, int n, std::int64_t value);

}  // namespace kestrune
