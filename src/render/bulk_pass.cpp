#include "render/bulk_pass.h"

#include <exception>

namespace kestrune {

Fault currentFault() {
    try {
        throw;
    } catch (const EInvalidOp&) {
        return Fault::InvalidOp;
    } catch (const EZeroDivide&) {
        return Fault::ZeroDivide;
    } catch (const EOverflow&) {
        return Fault::Overflow;
    } catch (const EDivByZero&) {
        return Fault::DivByZero;
    }
}

}  // namespace kestrune
