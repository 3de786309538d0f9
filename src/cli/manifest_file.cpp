#include "cli/manifest_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "picture/picture_file.h"
#include "record/messages.h"

namespace kestrune {

namespace {

// Shards with N past the most figures a sweep has hold one figure each (or
// none): counted as of that N, so that every claim has a number of its own.
constexpr std::uint64_t kWidestShard = kMaxSweepFigures + 1;

std::uint64_t claimOf(const Shard& shard) {
    const std::uint64_t n = std::min(shard.count, kWidestShard);
    return n * (n - 1) / 2 + shard.index;
}

Shard shardOfClaim(std::uint64_t claim) {
    auto n = static_cast<std::uint64_t>(std::sqrt(2.0 * static_cast<double>(claim)));
    while (n * (n - 1) / 2 > claim) --n;
    while ((n + 1) * n / 2 <= claim) ++n;
    return {claim - n * (n - 1) / 2, n};
}

// The first figure of the sweep that both shards hold, if any.
std::optional<std::uint64_t> sharedFigure(const Shard& a, const Shard& b, std::uint64_t figures) {
    for (std::uint64_t i = a.index; i < figures; i += a.count) {
        if (b.holds(i)) return i;
    }
    return std::nullopt;
}

}  // namespace

std::string ManifestFile::claim(const Sweep& sweep, const Shard& shard) {
    if (shard.index >= sweep.size()) return "";  // a shard of no figure writes no row
    const std::string refusal =
        "--manifest " + file_.path() + " is being written by another run of this sweep";
    const std::string advice = "; run them one after the other, or split the sweep with --shard K/N";
    if (!file_.claim(claimOf(shard))) {
        if (shard.count == 1) return refusal + advice;
        return refusal + " with the same --shard " + std::to_string(shard.index) + "/" +
               std::to_string(shard.count) + advice;
    }
    const std::uint64_t n = std::min(shard.count, kWidestShard);
    for (const std::uint64_t other : file_.othersClaims((kWidestShard + 1) * kWidestShard / 2)) {
        const Shard held = shardOfClaim(other);
        if (held.count == n && held.index == shard.index) continue;
        if (const auto figure = sharedFigure(shard, held, sweep.size())) {
            return refusal + " (--shard " + std::to_string(held.index) + "/" + std::to_string(held.count) +
                   ") that also draws figure " + std::to_string(*figure) + advice;
        }
    }
    return "";
}

ManifestFile::Start ManifestFile::start(const Sweep& sweep, const Shard& shard) {
    Start start;
    if (file_.openError() != 0) {
        start.notWritten = "cannot create " + file_.path() + ": " + std::strerror(file_.openError());
        return start;
    }
    const bool firstShard = shard.index == 0;
    const AppendingFile::Lock lock(file_);
    start.unusable = claim(sweep, shard);
    if (!start.unusable.empty()) return start;
    std::string text;
    try {
        if (!file_.isStream()) text = file_.readAll();
    } catch (const FileError& e) {
        start.notWritten = e.what();
        return start;
    }
    if (file_.isStream() && !firstShard) return start;
    if (text.empty()) {
        try {
            file_.append(manifestHeader(sweep));
        } catch (const FileError& e) {
            start.notWritten = whyFileFailed(e);
        }
        return start;
    }
    try {
        start.rows = manifestRows(text, sweep);
    } catch (const std::invalid_argument& e) {
        start.unusable = "--manifest " + file_.path() + ": " + e.what();
    }
    return start;
}

std::string ManifestFile::append(std::string_view line) {
    const AppendingFile::Lock lock(file_);
    try {
        // A reader that goes away (--manifest - | head) is a write error, not a signal.
        file_.append(line);
    } catch (const FileError& e) {
        return whyFileFailed(e);
    }
    return "";
}

}  // namespace kestrune
