#include "render/pass/captured.h"

#include <exception>

namespace kestrune {

Fault currentFault() {
    try {
        throw;
    } catch (const Exception& error) {
        if (const FaultKind* kind = faultKindOf(error)) return kind->fault;
        throw;
    }
}

}  // namespace kestrune
