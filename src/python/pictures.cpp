// Pictures for Python: an image array back on a surface, its file bytes in
// any picture format, files written through the safe writer with the
// renderer's errors, and a figure's file checked against its record.
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "binding.h"
#include "picture/picture_file.h"
#include "picture/picture_format.h"
#include "record/messages.h"
#include "record/sampling_options.h"
#include "record/verify.h"

namespace kestrune::python {

Sampling imageSampling(const py::array& image) {
    const bool deep = image.dtype().is(py::dtype::of<std::uint16_t>());
    if ((!deep && !image.dtype().is(py::dtype::of<std::uint8_t>())) || image.ndim() != 3 ||
        image.shape(0) != image.shape(1) || image.shape(2) != 3 || image.shape(0) < Sampling::kMinSize ||
        image.shape(0) > Sampling::kMaxSize) {
        throw py::value_error("the image must be N x N x 3 of uint8 or uint16, N from 16 to 8192");
    }
    Sampling sampling;
    sampling.size = static_cast<int>(image.shape(0));
    sampling.depth = deep ? 16 : 8;
    return sampling;
}

// On a deep surface the 16-bit samples are kept, and the bytes shown are
// those samples rounded, which only a BMP would show and a 16-bit figure
// never goes into one.
void fillFrom(Surface& surface, const py::array& image) {
    const auto count = static_cast<std::size_t>(surface.side()) * static_cast<std::size_t>(surface.side());
    if (!surface.deep()) {
        const auto rgbImage = py::array_t<std::uint8_t, py::array::c_style>::ensure(image);
        const std::uint8_t* rgb = rgbImage.data();
        std::uint32_t* pixel = surface.bits();
        for (std::size_t i = 0; i < count; ++i, ++pixel, rgb += 3) {
            *pixel = 0xFF000000u | (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
        }
        return;
    }
    const auto deepImage = py::array_t<std::uint16_t, py::array::c_style>::ensure(image);
    const std::uint16_t* rgb = deepImage.data();
    const auto byteOf = [](std::uint16_t v) { return (std::uint32_t{v} + 128u) / 257u; };
    for (int y = 0; y < surface.side(); ++y) {
        for (int x = 0; x < surface.side(); ++x, rgb += 3) {
            const std::uint32_t shown =
                0xFF000000u | (byteOf(rgb[0]) << 16) | (byteOf(rgb[1]) << 8) | byteOf(rgb[2]);
            surface.writeAveraged(x, y, shown, {rgb[0], rgb[1], rgb[2]});
        }
    }
}

namespace {

using Chunks = std::vector<std::pair<std::string, std::string>>;

// A file the safe writer could not write: the error's kind, the error box's
// text, the system's errno (0 when it gave none) and the renderer's English
// line ("cannot create PATH: No such file or directory").
struct WriteFailure {
    std::string kind;
    py::bytes boxText;
    int errorNumber = 0;
    py::bytes reason;
};

// Runs a write through the safe writer without the GIL; None, or the failure.
template <class Write>
std::optional<WriteFailure> safely(Write&& write) {
    struct Failure {
        std::string kind, boxText, reason;
        int errorNumber;
    };
    std::optional<Failure> failure;
    const auto failed = [&](const char* kind, const FileError& e) {
        failure = Failure{kind, errorBoxText(e.message()), whyFileFailed(e), e.errorNumber()};
    };
    {
        py::gil_scoped_release released;
        try {
            write();
        } catch (const EFCreateError& e) {
            failed("EFCreateError", e);
        } catch (const EWriteError& e) {
            failed("EWriteError", e);
        }
    }
    if (!failure) return std::nullopt;
    return WriteFailure{failure->kind, py::bytes(failure->boxText), failure->errorNumber,
                        py::bytes(failure->reason)};
}

// The picture formats of the one table (picture_format.h): name, the
// extension that chooses it, and whether it carries the record's texts.
std::vector<std::tuple<std::string, std::string, bool>> pictureFormatRows() {
    std::vector<std::tuple<std::string, std::string, bool>> formats;
    for (const PictureFormatInfo& f : pictureFormats())
        formats.emplace_back(f.name, f.extension, f.carriesTexts);
    return formats;
}

// The picture's file bytes in the format of that name, with these texts
// where the format carries them, and the dpi and colour space a PNG records.
class Encoded {
public:
    Encoded(const py::array& image, const std::string& format, const std::optional<Chunks>& chunks,
            std::uint32_t dpi, bool srgb)
        : surface_(imageSampling(image).size, imageSampling(image).depth == 16) {
        const auto named = formatNamed(format);
        if (!named) throw py::value_error("no picture format named " + format);
        if (*named != PictureFormat::Png) {
            // What the renderer refuses as usage errors.
            if (surface_.deep()) throw py::value_error(depthNeedsPng(kKeywords));
            if (dpi != 0) throw py::value_error("dpi needs a PNG: a name ending in .png, or format='png'");
        }
        fillFrom(surface_, image);
        std::vector<TextChunk> texts;
        for (const auto& [keyword, text] : chunks.value_or(Chunks{})) texts.push_back({keyword, text});
        const py::gil_scoped_release released;
        encoded_.emplace(surface_, *named, texts, PictureOptions{dpi, srgb});
    }
    std::span<const std::uint8_t> bytes() const { return encoded_->bytes(); }

private:
    Surface surface_;
    std::optional<EncodedPicture> encoded_;
};

py::bytes encodePicture(const py::array& image, const std::string& format, const std::optional<Chunks>& texts,
                        std::uint32_t dpi, bool srgb) {
    const Encoded encoded(image, format, texts, dpi, srgb);
    return {reinterpret_cast<const char*>(encoded.bytes().data()), encoded.bytes().size()};
}

// The picture as the renderer writes it, through the safe writer.
std::optional<WriteFailure> writePicture(const py::array& image, const std::string& path,
                                         const std::string& format, const std::optional<Chunks>& texts,
                                         std::uint32_t dpi, bool srgb) {
    const Encoded encoded(image, format, texts, dpi, srgb);
    return safely([&] { writeFileAtomically(path, encoded.bytes()); });
}

std::optional<WriteFailure> writeFile(const std::string& path, const std::string& data) {
    return safely([&] { writeFileAtomically(path, std::vector<std::uint8_t>(data.begin(), data.end())); });
}

}  // namespace

void bindPictures(py::module_& m) {
    py::class_<WriteFailure>(m, "WriteFailure")
        .def_readonly("kind", &WriteFailure::kind)
        .def_readonly("box_text", &WriteFailure::boxText)
        .def_readonly("errno", &WriteFailure::errorNumber)
        .def_readonly("reason", &WriteFailure::reason);
    py::class_<Verdict>(m, "Verdict")
        .def_property_readonly("kind", [](const Verdict& v) { return std::string(kindWord(v.kind)); })
        .def_property_readonly("text", [](const Verdict& v) { return py::bytes(v.text); })
        .def_readonly("carried", &Verdict::carried)
        .def_readonly("remade", &Verdict::remade)
        .def_readonly("decoded", &Verdict::decoded);
    m.def("picture_formats", &pictureFormatRows);
    m.def("encode_picture", &encodePicture, py::arg("image"), py::arg("format"), py::arg("texts"),
          py::arg("dpi") = 0, py::arg("srgb") = true);
    m.def("write_picture", &writePicture, py::arg("image"), py::arg("path"), py::arg("format"),
          py::arg("texts"), py::arg("dpi") = 0, py::arg("srgb") = true);
    m.def("write_file", &writeFile, py::arg("path"), py::arg("data"));
    m.def(
        "verify_file",
        [](const std::string& path) {
            const py::gil_scoped_release released;
            return verifyFigureFile(path);
        },
        py::arg("path"));
}

}  // namespace kestrune::python
