#include "cli/figure_files.h"

#include "panel/errors.h"
#include "picture/picture_file.h"
#include "picture/png.h"
#include "record/record_file.h"

namespace kestrune {

bool isPngName(std::string_view name) {
    if (name.size() < 4) return false;
    std::string suffix(name.substr(name.size() - 4));
    for (char& c : suffix) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return suffix == ".png";
}

std::string softwareName() { return "kestrune-render " + std::string(kestruneVersion()); }

int writeFigureFiles(const Record& record, const Figure& figure, const FigureFiles& files,
                     std::string* error) {
    int status = figure.stop ? kDrawStopped : kOk;
    if (figure.stop) *error = errorBoxText(figure.stop->message);
    const auto attempt = [&](auto&& write) {
        try {
            write();
        } catch (const Exception& e) {
            if (status == kOk) status = kNotWritten;
            if (error->empty()) *error = errorBoxText(e.message());
        }
    };
    if (files.picture && (!figure.stop || files.keepPartial)) {
        attempt([&] {
            if (!isPngName(*files.picture)) return writePicture(figure.picture, *files.picture);
            if (const Surface* surface = figure.picture.surface()) {
                writeFileAtomically(*files.picture,
                                    encodePng(*surface, recordChunks(record, figure, softwareName())));
            }
        });
    }
    if (files.record) {
        attempt([&] {
            const std::string text = recordText(record, figure, softwareName());
            writeFileAtomically(*files.record, std::vector<std::uint8_t>(text.begin(), text.end()));
        });
    }
    return status;
}

}  // namespace kestrune
