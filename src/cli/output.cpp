#include "cli/output.h"

#include <unistd.h>

#include "picture/picture_file.h"

namespace kestrune {

void writeOutput(const Picture& picture, const std::string& out, PictureFormat format,
                 const std::vector<TextChunk>& texts, FileBatch* batch) {
    if (out != "-" && !batch) return writePicture(picture, out, format, texts);
    const Surface* surface = picture.surface();
    if (!surface) return;
    const EncodedPicture encoded(*surface, format, texts);
    if (out == "-") return writeAllTo(STDOUT_FILENO, encoded.bytes(), "standard output");
    batch->add(out, encoded.bytes());
}

}  // namespace kestrune
