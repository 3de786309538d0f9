// Writing a record down beside its figure: as a parameter file (`--record`)
// and as the text chunks of the figure's PNG. Both carry the record itself
// (the panel before the draws, type, mask, draws) in the keys params.h
// reads back, and for the reader only, in comments or chunks that reading
// ignores: the software that wrote it, the fields the draws write as they
// stood after the draws, the SHA-256 of the pixels, and where a draw stopped.
//
// The record's panel must be carriable (carriable.h, uncarriableField); the
// texts the draws write always are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "picture/png.h"
#include "record/figure.h"
#include "record/record.h"

namespace kestrune {

// The fields that any of these draws may write, in field order.
std::vector<int> fieldsWrittenBy(const std::vector<std::string>& draws);

// "draw 2 of 2 (phi): <the error box's text>", or "" for a run that completed.
std::string stopText(const Figure& figure);

// The parameter-file form; software names the writer, "kestrune-render 0.1.0".
std::string recordText(const Record& record, const Figure& figure, std::string_view software);

// What a picture of the record's figure records beside its pixels: its dpi,
// and whether its samples are sRGB-encoded colours, as they are unless
// averaged as bytes (Averaging::Encoded: values for a display linearised by
// a lookup table, in no colour space a file could name).
PictureOptions pictureOptions(const Record& record);

// The PNG form: the keys, a "record" chunk marking the panel as the one
// before the draws, and "Software", "after EditN", "pixels SHA-256" and
// "stopped" for the reader.
std::vector<TextChunk> recordChunks(const Record& record, const Figure& figure, std::string_view software);

}  // namespace kestrune
