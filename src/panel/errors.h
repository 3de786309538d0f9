// Errors a handler can raise; each carries its message as UTF-8 text.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace kestrune {

// A point of a draw's grid walk: column x, row y.
struct GridIndex {
    int x = 0;
    int y = 0;
    bool operator==(const GridIndex&) const = default;
};

// Base of every error the program reports in its error box. The message is
// kept whole: a field text may hold a NUL, which what() would cut short.
//
// Beside the message, where the error arose, for a front end that says more
// than the error box (the message never changes):
// - field(): the field whose text the integer read rejected (readField sets
//   it on every conversion error it raises);
// - point(): the grid point whose shading met an arithmetic fault. Set for
//   every fault a draw meets while it walks its grid, by the fast draws and
//   the point-by-point ones alike; a fault met before the walk (deriving the
//   parameters, the values written back) has none.
// Neither is set for the file errors.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message), message_(message) {}
    const std::string& message() const { return message_; }

    std::optional<int> field() const { return field_; }
    std::optional<GridIndex> point() const { return point_; }
    void setField(int n) { field_ = n; }
    void setPoint(GridIndex point) { point_ = point; }

private:
    std::string message_;
    std::optional<int> field_;
    std::optional<GridIndex> point_;
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The error box's text: the message, plus "." when its last character sorts
// after "." (every multi-byte UTF-8 character does, like a double-byte one).
std::string errorBoxText(const std::string& message);

}  // namespace kestrune
