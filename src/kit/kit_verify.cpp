/*
 * Checks a kit against its rung files. verifyKit reads and parses kit.json, checksOf flattens its
 * figures into a list of distinct checks, and worker threads run checkRung on them, each storing
 * its text at the check's own index. The texts are then gathered in list order, so the report does
 * not depend on which thread finished first. A kit.json that cannot be read ends the work early,
 * with no rung verdicts; a bad rung does not keep the others from being checked.
 */
#include "kit/kit_verify.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <thread>

#include "kit/kit_json.h"
#include "kit/kit_writer.h"
#include "picture/file_target.h"
#include "picture/png.h"
#include "record/figure.h"
#include "record/params.h"
#include "record/pixel_hash.h"
#include "record/verify.h"
#include "render/pass/draw_pool.h"

namespace kestrune {

namespace {

// No kit.json is larger (a million figures' ladders would be).
constexpr std::size_t kMaxKitBytes = std::size_t{1} << 30;

// Points into the Kit it was made from, which must outlive it and stay unchanged; verifyKit keeps
// the Kit until its workers are done.
struct RungCheck {
    std::string path;  // the kit's folder and the rung's file
    const KitFigure* figure;
    const KitRung* rung;
};

// The limit is where reading stops, not a length to cut to: up to one buffer more can come back,
// and a size above the limit tells the caller that the file is too long. Empty only when the file
// cannot be opened.
std::optional<std::string> fileBytes(const std::string& path, std::size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    std::vector<char> buffer(1 << 16);
    // The last, short read fails yet still delivers bytes, which gcount() shows; without that test
    // the file's tail would be lost.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        bytes.append(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > limit) break;
    }
    return bytes;
}

std::string differs(const std::string& why) { return "differs: " + why; }

Record figureRecord(const KitFigure& figure, int size) {
    Record record;
    // The record's text must end in a newline, as kitRecordText leaves it, or "size=" would run on
    // from its last line.
    parseParamsText(figure.record + "size=" + std::to_string(size) + "\n", "kit.json").applyTo(record);
    if (record.draws.empty()) record.draws = {"k"};
    return record;
}

// What kit.json says of the rung that its file belies; "" for nothing.
std::string fieldsBelied(const RungCheck& c, const std::string& bytes, const DecodedRows& rows,
                         const std::string& decoded) {
    if (c.rung->bytes != bytes.size())
        return "kit.json gives it " + std::to_string(c.rung->bytes) + " bytes; it has " +
               std::to_string(bytes.size());
    // With checkRung's test of the name against sha256, this ties the file's name to its decoded
    // pixels.
    if (decoded != c.rung->sha256) return "kit.json's sha256 disagrees with its pixels";
    if (rows.width != static_cast<std::uint32_t>(c.rung->size) || rows.height != rows.width)
        return "it is " + std::to_string(rows.width) + " × " + std::to_string(rows.height) +
               " pixels, not the " + std::to_string(c.rung->size) + " kit.json gives";
    return "";
}

// The rung's file against itself (as --verify checks a PNG) and against
// the kit's record: where the record it carries is not the figure's (two
// figures sharing pixels), the figure's record must make its pixels too.
std::string checkRung(const RungCheck& c) {
    if (c.rung->file != rungFile(c.rung->sha256)) return differs("its file is not rungs/<its sha256>.png");
    const auto bytes = fileBytes(c.path, kMaxParamsBytes * 8);
    if (!bytes) return std::string("cannot be read: ") + std::strerror(errno);
    // Reads the file again by its path. Its decoded hash is what the later steps compare with, so
    // they run only after an Ok.
    const Verdict own = verifyFigureFile(c.path);
    if (own.kind != Verdict::Kind::Ok) return own.text;
    DecodedRows rows;
    try {
        rows = decodePngRows(*bytes);
    } catch (const PngReadError& e) {
        return std::string("cannot be read: not a readable PNG: ") + e.what();
    }
    if (const std::string why = fieldsBelied(c, *bytes, rows, own.decoded); !why.empty()) return differs(why);
    try {
        const Record listed = figureRecord(*c.figure, c.rung->size);
        Record carried;
        parseParams(*bytes, c.path).applyTo(carried);
        // The listed record is put into the form rungs are drawn in (8 bits, dpi 0, no ppd) before
        // comparing. Only where the records differ is the figure drawn, by far the slowest step,
        // so the order of the two tests matters.
        if (!sameRecord(carried, rungRecord(listed, c.rung->size)) &&
            pixelSha256(renderFigure(rungRecord(listed, c.rung->size)).picture) != own.decoded) {
            return differs("the figure kit.json's record makes disagrees with its pixels");
        }
    } catch (const std::exception& e) {
        // Caught here because an exception that left a worker thread would end the program.
        return differs(std::string("kit.json's record cannot be read: ") + e.what());
    }
    return "ok";
}

std::vector<RungCheck> checksOf(const Kit& kit, const std::string& folder) {
    std::vector<RungCheck> checks;
    std::map<std::pair<std::string, std::string>, bool> seen;  // record and file
    for (const KitFigure& figure : kit.figures) {
        for (const KitRung& rung : figure.rungs) {
            // try_emplace gives false for a key already there. Two figures of one record listing
            // one file at size 200 make one check, which points to the first; if their records
            // differ, they make two.
            if (!seen.try_emplace({figure.record + std::to_string(rung.size), rung.file}, true).second)
                continue;
            checks.push_back({folder + "/" + rung.file, &figure, &rung});
        }
    }
    return checks;
}

}  // namespace

bool isKitFile(const std::string& path) {
    // One read is enough, as only the first character that is not blank counts. The rest is not
    // parsed, so a true here does not mean that parseKitJson will accept the file.
    const auto bytes = fileBytes(path, 4096);
    if (!bytes) return false;
    const auto first = bytes->find_first_not_of(" \t\r\n");
    return first != std::string::npos && (*bytes)[first] == '{';
}

KitVerdict verifyKit(const std::string& path) {
    KitVerdict verdict;
    const auto bytes = fileBytes(path, kMaxKitBytes);
    if (!bytes) return {false, std::string("cannot be read: ") + std::strerror(errno), {}};
    if (bytes->size() > kMaxKitBytes)
        return {false, "cannot be read: larger than 1 GiB, the readers' limit", {}};
    Kit kit;
    try {
        kit = parseKitJson(*bytes);
    } catch (const std::invalid_argument& e) {
        return {false, std::string("cannot be read: ") + e.what(), {}};
    }
    verdict.readable = true;
    const std::vector<RungCheck> checks = checksOf(kit, folderOf(path));
    // Sized before the threads start and never grown, so each worker writes to its own element
    // without a lock.
    std::vector<std::string> texts(checks.size());
    // Two at a time: one remakes its rung on the draw pool while the other
    // reads and decodes.
    std::atomic<std::size_t> next{0};
    {
        // A jthread joins when destroyed, so the end of this block waits for the workers; texts
        // must not be read before it.
        std::vector<std::jthread> workers;
        for (int w = 0; w < (DrawPool::shared().threads() > 1 ? 2 : 1); ++w) {
            workers.emplace_back([&] {
                // fetch_add hands each index to one worker. With 3 checks the workers take 0, 1
                // and 2 between them, and each stops at its first index of 3 or more.
                for (std::size_t i; (i = next.fetch_add(1)) < checks.size();) texts[i] = checkRung(checks[i]);
            });
        }
    }
    std::size_t failed = 0;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const bool ok = texts[i] == "ok";
        failed += ok ? 0 : 1;
        verdict.rungs.push_back({checks[i].path, texts[i], ok});
    }
    // A kit without rungs has none that failed, so it is "ok".
    verdict.text = failed == 0
                       ? "ok"
                       : differs(std::to_string(failed) + " of " + std::to_string(checks.size()) + " rungs");
    return verdict;
}

}  // namespace kestrune
