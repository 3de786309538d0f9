#include "cli/figure_files.h"

#include "picture/picture_file.h"
#include "record/messages.h"
#include "record/record_file.h"
#include "version/version.h"

namespace kestrune {

std::string softwareName() { return "kestrune-render " + std::string(kVersion); }

int writeFigureFiles(const Record& record, const Figure& figure, const FigureFiles& files,
                     std::vector<FileFailure>* failures, FileBatch* batch) {
    const auto attempt = [&](auto&& write) {
        try {
            write();
        } catch (const FileError& e) {
            failures->push_back({errorBoxText(e.message()), whyFileFailed(e)});
        }
    };
    const std::size_t failedBefore = failures->size();
    if (files.picture && (!figure.stop || files.keepPartial)) {
        attempt([&] {
            const PictureFormat format = formatFor(*files.picture, files.format);
            const auto texts = formatInfo(format).carriesTexts ? recordChunks(record, figure, softwareName())
                                                               : std::vector<TextChunk>{};
            writeOutput(figure.picture, *files.picture, format, texts, batch, pictureOptions(record));
        });
    }
    if (files.record) {
        attempt([&] {
            const std::string text = recordText(record, figure, softwareName());
            const std::vector<std::uint8_t> bytes(text.begin(), text.end());
            if (batch) {
                batch->add(*files.record, bytes);
            } else {
                writeFileAtomically(*files.record, bytes);
            }
        });
    }
    if (figure.stop) return kDrawStopped;
    return failures->size() > failedBefore ? kNotWritten : kOk;
}

}  // namespace kestrune
