#include "sweep/sweep.h"

#include <charconv>
#include <stdexcept>

#include "record/params.h"
#include "record/shown_text.h"

namespace kestrune {

namespace {

// A decimal integer: an optional "-" and digits, nothing else.
std::optional<std::int64_t> integer(std::string_view text) {
    std::int64_t value = 0;
    if (text.empty() || text[0] == '+') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::vector<std::string> splitAt(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (;;) {
        const auto at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// A value the key takes: any text for a field; for a selection or the
// sampling what a parameter file's line takes (params.h), else
// std::invalid_argument saying so.
void checkValue(const Key& key, std::string_view name, std::string_view value) {
    if (key.kind == KeyKind::Field) return;
    if (key.kind == KeyKind::Type || key.kind == KeyKind::Mask) {
        const int last = key.kind == KeyKind::Type ? 1 : 2;
        if (value.size() != 1 || value[0] < '0' || value[0] > '0' + last) {
            throw std::invalid_argument(std::string(name) + " takes 0 to " + std::to_string(last) +
                                        ", not '" + shownText(value, 80) + "'");
        }
        return;
    }
    Params().set(keyName(key), value);
}

struct Range {
    std::int64_t from = 0, step = 0;
    std::uint64_t count = 0;  // past kMaxSweepFigures counted as kMaxSweepFigures + 1
};

// "FROM:TO:STEP", holding one value at least.
Range rangeOf(std::string_view values) {
    const std::vector<std::string> parts = splitAt(values, ':');
    const auto from = parts.size() == 3 ? integer(parts[0]) : std::nullopt;
    const auto to = parts.size() == 3 ? integer(parts[1]) : std::nullopt;
    const auto step = parts.size() == 3 ? integer(parts[2]) : std::nullopt;
    if (!from || !to || !step) {
        throw std::invalid_argument("a range is FROM:TO:STEP in decimal integers, not '" +
                                    shownText(values, 80) + "'");
    }
    if (*step == 0) throw std::invalid_argument("the range " + shownText(values, 80) + " has a step of 0");
    if ((*to - static_cast<__int128>(*from)) * *step < 0) {
        throw std::invalid_argument("the range " + shownText(values, 80) +
                                    " steps away from its end: the step " + "must be " +
                                    (*step > 0 ? "negative" : "positive") + " to go from " +
                                    std::to_string(*from) + " to " + std::to_string(*to));
    }
    const __int128 count = (*to - static_cast<__int128>(*from)) / *step + 1;
    return {*from, *step,
            count > static_cast<__int128>(kMaxSweepFigures) ? kMaxSweepFigures + 1
                                                            : static_cast<std::uint64_t>(count)};
}

}  // namespace

SweepAxis SweepAxis::parse(std::string_view option, KeySet keys) {
    const auto eq = option.find('=');
    if (eq == std::string_view::npos) {
        throw std::invalid_argument("--sweep takes NAME=FROM:TO:STEP or NAME=V1,V2,…, not '" +
                                    shownText(option, 80) + "'");
    }
    SweepAxis axis;
    axis.name_ = std::string(option.substr(0, eq));
    axis.key_ = parseKey(axis.name_, keys);
    const std::string_view values = option.substr(eq + 1);
    if (values.find(':') == std::string_view::npos) {
        axis.list_ = splitAt(values, ',');
    } else {
        const Range range = rangeOf(values);
        axis.isRange_ = true;
        axis.from_ = range.from;
        axis.step_ = range.step;
        axis.count_ = range.count;
    }
    // A range's values lie between its first and its last, so once those
    // are known good there are few of them (a depth's 8:16:4 holds a 12).
    if (axis.isRange_ && axis.key_.kind != KeyKind::Field) {
        checkValue(axis.key_, axis.name_, axis.value(0));
        checkValue(axis.key_, axis.name_, axis.value(axis.size() - 1));
        for (std::uint64_t i = 1; i + 1 < axis.size(); ++i) checkValue(axis.key_, axis.name_, axis.value(i));
    }
    for (const std::string& v : axis.list_) checkValue(axis.key_, axis.name_, v);
    return axis;
}

SweepAxis SweepAxis::of(std::string_view name, std::vector<std::string> values, KeySet keys) {
    if (values.empty()) throw std::invalid_argument(std::string(name) + " needs one value at least");
    SweepAxis axis;
    axis.name_ = std::string(name);
    axis.key_ = parseKey(name, keys);
    for (const std::string& v : values) checkValue(axis.key_, name, v);
    axis.list_ = std::move(values);
    return axis;
}

std::string SweepAxis::value(std::uint64_t i) const {
    if (!isRange_) return list_[i];
    return std::to_string(static_cast<std::int64_t>(from_ + static_cast<__int128>(step_) * i));
}

Sweep::Sweep(std::vector<SweepAxis> axes) : axes_(std::move(axes)) {
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (keyName(axes_[i].key()) == keyName(axes_[j].key())) {
                throw std::invalid_argument("--sweep " + axes_[i].name() + " and --sweep " + axes_[j].name() +
                                            " name the same " + keyName(axes_[i].key()));
            }
        }
        const std::uint64_t n = axes_[i].size();
        if (n > kMaxSweepFigures || size_ * n > kMaxSweepFigures) {
            throw std::invalid_argument("a sweep holds at most " + std::to_string(kMaxSweepFigures) +
                                        " figures; split it into several");
        }
        size_ *= n;
    }
}

std::vector<std::string> Sweep::valuesAt(std::uint64_t i) const {
    std::vector<std::string> values(axes_.size());
    for (std::size_t a = axes_.size(); a-- > 0;) {
        values[a] = axes_[a].value(i % axes_[a].size());
        i /= axes_[a].size();
    }
    return values;
}

Record Sweep::apply(Record record, const std::vector<std::string>& values) const {
    for (std::size_t a = 0; a < axes_.size(); ++a) {
        const Key& key = axes_[a].key();
        switch (key.kind) {
            case KeyKind::Field: record.panel.setText(key.field, values[a]); break;
            case KeyKind::Type: record.spiralType = values[a][0] - '0'; break;
            case KeyKind::Mask: record.regionMask = values[a][0] - '0'; break;
            case KeyKind::Size:
            case KeyKind::Supersample:
            case KeyKind::Average:
            case KeyKind::Depth: {
                Params sampling;
                sampling.set(keyName(key), values[a]);
                sampling.applyTo(record);
                break;
            }
            case KeyKind::Draws:
            case KeyKind::Ppd:
            case KeyKind::Deg:
            case KeyKind::Dpi: break;  // never swept: no KeySet a sweep takes names them
        }
    }
    return record;
}

SweepFigure renderSweepFigure(const Sweep& sweep, const Record& base, std::uint64_t index,
                              const Picture::ProgressSink& progress) {
    SweepFigure out;
    out.values = sweep.valuesAt(index);
    out.record = sweep.apply(base, out.values);
    out.figure = renderFigure(out.record, progress);
    return out;
}

Shard Shard::parse(std::string_view text) {
    const auto slash = text.find('/');
    const auto k = slash == std::string_view::npos ? std::nullopt : integer(text.substr(0, slash));
    const auto n = slash == std::string_view::npos ? std::nullopt : integer(text.substr(slash + 1));
    if (!k || !n || *k < 0 || *n < 1 || *k >= *n) {
        throw std::invalid_argument("--shard takes K/N with 0 <= K < N, not '" + shownText(text, 80) + "'");
    }
    return {static_cast<std::uint64_t>(*k), static_cast<std::uint64_t>(*n)};
}

}  // namespace kestrune
