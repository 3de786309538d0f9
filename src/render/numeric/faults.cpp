/*
 * Maps a Fault value to its exception and an exception back to its entry, both by searching one
 * constant table whose function pointers are instantiated per exception class.
 */
#include "render/numeric/faults.h"

#include <array>
#include <stdexcept>

namespace kestrune {

namespace {

template <class Error>
bool isA(const Exception& error) {
    return dynamic_cast<const Error*>(&error) != nullptr;
}

template <class Error>
[[noreturn]] void raiseAt(std::optional<GridIndex> point) {
    Error error;
    // Without a point the error leaves with none set here, and an enclosing atPoint can still add
    // it.
    if (point) error.setPoint(*point);
    throw error;
}

template <class Error>
constexpr FaultKind entry(Fault fault, std::string_view className, std::string_view description) {
    return {fault, className, description, &isA<Error>, &raiseAt<Error>};
}

// No class here derives from another, so at most one isKind matches and the order is free.
constexpr std::array kFaultKinds = {
    entry<EInvalidOp>(Fault::InvalidOp, "EInvalidOp", "invalid floating-point operation"),
    entry<EZeroDivide>(Fault::ZeroDivide, "EZeroDivide", "floating-point division by zero"),
    entry<EOverflow>(Fault::Overflow, "EOverflow", "floating-point overflow"),
    entry<EDivByZero>(Fault::DivByZero, "EDivByZero", "integer division by zero"),
};

[[noreturn]] void raiseAt(Fault fault, std::optional<GridIndex> point) {
    for (const FaultKind& kind : kFaultKinds) {
        // A match throws, so the loop never goes past it.
        if (kind.fault == fault) kind.raiseAt(point);
    }
    // Reached for Fault::None, which has no entry.
    throw std::logic_error("raise without a fault");
}

}  // namespace

std::span<const FaultKind> faultKinds() { return kFaultKinds; }

const FaultKind* faultKindOf(const Exception& error) {
    for (const FaultKind& kind : kFaultKinds) {
        if (kind.isKind(error)) return &kind;
    }
    return nullptr;
}

void raise(Fault fault) { raiseAt(fault, std::nullopt); }

void raise(Fault fault, GridIndex point) { raiseAt(fault, point); }

}  // namespace kestrune
