// Parameter sweeps: every combination of a few values for a few keys, in a
// fixed order, so a sweep can be split across processes and its parts put
// back together with no coordination.
//
//   NAME=FROM:TO:STEP   the integers FROM, FROM + STEP, … up to TO (STEP may
//                       be negative; the range must hold at least one value)
//   NAME=V1,V2,…        the texts as given, blanks included (no comma in one)
//
// NAME is a field ("EditN" or its alias), "type" or "mask", and where the
// caller takes them (KeySet::SweepKeys) "size", "supersample", "average" or
// "depth": the figure's sampling, each value as a record's line takes it
// (params.h). Combination i
// (0-based) takes its values with the first axis varying slowest, like
// nested loops in the order the options were given. A shard K/N holds the
// combinations i with i mod N = K. At most kMaxSweepFigures combinations.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/figure.h"
#include "record/keys.h"
#include "record/record.h"

namespace kestrune {

inline constexpr std::uint64_t kMaxSweepFigures = 1'000'000;

class SweepAxis {
public:
    // "k1=250:1000:250" or "k1=250,500"; std::invalid_argument says what is
    // wrong. keys: the names taken, FieldsAndSelections or SweepKeys.
    static SweepAxis parse(std::string_view option, KeySet keys = KeySet::FieldsAndSelections);
    // The same for a name and its values as they are (for callers that
    // hold a list, where a value may hold a comma): one value at least.
    static SweepAxis of(std::string_view name, std::vector<std::string> values,
                        KeySet keys = KeySet::FieldsAndSelections);

    const Key& key() const { return key_; }
    const std::string& name() const { return name_; }  // as given
    std::uint64_t size() const { return isRange_ ? count_ : list_.size(); }
    std::string value(std::uint64_t i) const;  // i < size()

private:
    Key key_;
    std::string name_;
    std::vector<std::string> list_;
    bool isRange_ = false;
    std::int64_t from_ = 0, step_ = 0;
    std::uint64_t count_ = 0;
};

class Sweep {
public:
    Sweep() = default;  // no axes: one combination, changing nothing
    // std::invalid_argument when two axes name one key, or there are more
    // than kMaxSweepFigures combinations.
    explicit Sweep(std::vector<SweepAxis> axes);

    const std::vector<SweepAxis>& axes() const { return axes_; }
    std::uint64_t size() const { return size_; }

    // The values of combination i, one per axis.
    std::vector<std::string> valuesAt(std::uint64_t i) const;

    // The record with those values in place.
    Record apply(Record record, const std::vector<std::string>& values) const;

private:
    std::vector<SweepAxis> axes_;
    std::uint64_t size_ = 1;
};

// One figure of a sweep: the values of its combination, the record they
// make of the base, and the figure that record renders. The renderer's
// sweeps and the Python module's both go through it, figure by figure.
struct SweepFigure {
    std::vector<std::string> values;  // one per axis
    Record record;
    Figure figure;
};
// progress, when given, receives the progress positions the draws set.
SweepFigure renderSweepFigure(const Sweep& sweep, const Record& base, std::uint64_t index,
                              const Picture::ProgressSink& progress = {});

struct Shard {
    std::uint64_t index = 0, count = 1;  // K and N of "K/N"

    // "K/N" with 0 <= K < N; std::invalid_argument otherwise.
    static Shard parse(std::string_view text);
    bool holds(std::uint64_t combination) const { return combination % count == index; }
};

}  // namespace kestrune
