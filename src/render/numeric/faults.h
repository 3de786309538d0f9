// The arithmetic faults that stop a draw, with their messages.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "panel/errors.h"

namespace kestrune {

class EMathError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("不正な浮動小数点数演算命令") {}
};

class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("0 による浮動小数点数除算") {}
};

class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("浮動小数点数のオーバーフロー") {}
};

class EIntError : public Exception {
public:
    using Exception::Exception;
};

class EDivByZero : public EIntError {
public:
    EDivByZero() : EIntError("ゼロによる除算") {}
};

// A fault as a value, for code that computes many points before it commits
// them in walk order.
enum class Fault : unsigned char { None, InvalidOp, ZeroDivide, Overflow, DivByZero };

// Each fault by its value, its class and what it is in words: the one map
// the bulk pass, the renderer's messages and the Python binding read.
struct FaultKind {
    Fault fault;
    std::string_view className;    // "EInvalidOp": the exception the window's handler reports
    std::string_view description;  // "invalid floating-point operation"
    bool (*isKind)(const Exception& error);
    void (*raiseAt)(std::optional<GridIndex> point);  // never returns
};

// Every fault but Fault::None.
std::span<const FaultKind> faultKinds();

// The kind of an error raised as an arithmetic fault; nullptr for any other.
const FaultKind* faultKindOf(const Exception& error);

[[noreturn]] void raise(Fault fault);

// The fault, met while shading the grid point `point`.
[[noreturn]] void raise(Fault fault, GridIndex point);

// step() as the shading of the grid point `point`: an arithmetic fault it
// raises leaves carrying that point.
template <class Step>
decltype(auto) atPoint(GridIndex point, Step&& step) {
    try {
        return step();
    } catch (EMathError& e) {
        e.setPoint(point);
        throw;
    } catch (EIntError& e) {
        e.setPoint(point);
        throw;
    }
}

}  // namespace kestrune
