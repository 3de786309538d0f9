#include "render/faults.h"

#include <optional>
#include <stdexcept>

namespace kestrune {

namespace {

template <class Error>
[[noreturn]] void raiseAt(std::optional<GridIndex> point) {
    Error error;
    if (point) error.setPoint(*point);
    throw error;
}

[[noreturn]] void raiseAt(Fault fault, std::optional<GridIndex> point) {
    switch (fault) {
        case Fault::InvalidOp: raiseAt<EInvalidOp>(point);
        case Fault::ZeroDivide: raiseAt<EZeroDivide>(point);
        case Fault::Overflow: raiseAt<EOverflow>(point);
        case Fault::DivByZero: raiseAt<EDivByZero>(point);
        case Fault::None: break;
    }
    throw std::logic_error("raise without a fault");
}

}  // namespace

void raise(Fault fault) { raiseAt(fault, std::nullopt); }

void raise(Fault fault, GridIndex point) { raiseAt(fault, point); }

}  // namespace kestrune
