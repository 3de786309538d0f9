#include "cli/output.h"

#include <unistd.h>

#include "picture/picture_file.h"

namespace kestrune {

void writeOutput(const Picture& picture, const std::string& out, PictureFormat format,
                 const std::vector<TextChunk>& texts, FileBatch* batch, const PictureOptions& options) {
    const Surface* surface = picture.surface();
    if (!surface) return;
    const EncodedPicture encoded(*surface, format, texts, options);
    if (out != "-" && !batch) return writeFileAtomically(out, encoded.bytes());
    if (out == "-") return writeAllTo(STDOUT_FILENO, encoded.bytes(), "standard output");
    batch->add(out, encoded.bytes());
}

}  // namespace kestrune
