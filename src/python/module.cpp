// kestrune._kestrune: the engine as Python sees it. Only what needs C++ is
// here: running a record's draws without the GIL, the picture's bytes, the
// record's files through the safe writer, the field table, the readers and
// the sweep's order. Names, defaults, errors and figures are the Python
// layer's, in kestrune/. One file per subject (binding.h names them).
#include <pybind11/pybind11.h>

#include <string>

#include "binding.h"
#include "version/version.h"

PYBIND11_MODULE(_kestrune, m) {
    namespace kp = kestrune::python;
    m.doc() = "The Kestrune engine; use the package kestrune.";
    m.attr("version") = std::string(kestrune::kVersion);
    kp::bindRecords(m);
    kp::bindRendering(m);
    kp::bindPictures(m);
    kp::bindSweeps(m);
    kp::bindKits(m);
    kp::bindTables(m);
}
