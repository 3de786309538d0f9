// The engine's tables for Python: the field table with each draw's reading
// of a field, the draw kinds with the fields they read and write, and what
// to say of an alias a draw reads as something else.
#include <pybind11/stl.h>

#include <string>
#include <utility>
#include <vector>

#include "binding.h"
#include "record/fields_doc.h"
#include "record/keys.h"
#include "record/messages.h"
#include "render/draws/draws.h"

namespace kestrune::python {

namespace {

// One row of the field table, with the draws by name.
struct FieldRow {
    int number = 0;
    std::string alias;
    std::string caption;
    std::string defaultText;
    std::string unit;
    std::vector<std::pair<std::string, std::string>> meanings;  // draw -> its reading, in draw order
    std::vector<std::string> readBy;
    std::vector<std::string> writtenBy;
};

// What a draw kind does with one field.
struct FieldUseRow {
    int field = 0;
    std::string meaning;
    bool reads = false;
    bool writes = false;
};

// A draw kind as Python sees it: its names and its fields.
struct DrawKindRow {
    std::string name;
    std::string label;
    std::vector<FieldUseRow> fields;  // in field order
};

std::vector<DrawKindRow> drawKindRows() {
    std::vector<DrawKindRow> kinds;
    for (const DrawKind& kind : drawKinds()) {
        DrawKindRow row{std::string(kind.name), std::string(kind.label), {}};
        for (const FieldUse& use : kind.fields) {
            row.fields.push_back({use.field, std::string(use.meaning), (use.access & kReads) != 0,
                                  (use.access & kWrites) != 0});
        }
        kinds.push_back(std::move(row));
    }
    return kinds;
}

// What to say of a field typed as `name` for these draws: "" unless it is an
// alias that one of them reads as something else (record/messages.h).
std::string aliasNoteOf(const std::string& name, const std::vector<std::string>& draws) {
    const auto key = findKey(name, KeySet::Fields);
    if (!key) return "";
    std::vector<const DrawKind*> kinds;
    for (const std::string& draw : draws) {
        if (const DrawKind* kind = drawNamed(draw)) kinds.push_back(kind);
    }
    return aliasNote(name, key->field, kinds);
}

std::vector<FieldRow> fieldRows() {
    std::vector<FieldRow> table;
    for (const FieldInfo& f : fieldTable()) {
        FieldRow row{f.number,
                     std::string(f.alias),
                     std::string(f.caption),
                     std::string(f.defaultText),
                     std::string(f.unit),
                     {},
                     {},
                     {}};
        for (const DrawKind& kind : drawKinds()) {
            const std::string name(kind.name);
            row.meanings.emplace_back(name, fieldMeaning(kind, f.number));
            if (kind.reads(f.number)) row.readBy.push_back(name);
            if (kind.writes(f.number)) row.writtenBy.push_back(name);
        }
        table.push_back(std::move(row));
    }
    return table;
}

}  // namespace

void bindTables(py::module_& m) {
    py::class_<FieldRow>(m, "FieldRow")
        .def_readonly("number", &FieldRow::number)
        .def_readonly("alias", &FieldRow::alias)
        .def_readonly("caption", &FieldRow::caption)
        .def_readonly("default", &FieldRow::defaultText)
        .def_readonly("unit", &FieldRow::unit)
        .def_readonly("meanings", &FieldRow::meanings)
        .def_readonly("read_by", &FieldRow::readBy)
        .def_readonly("written_by", &FieldRow::writtenBy);
    py::class_<FieldUseRow>(m, "FieldUse")
        .def_readonly("field", &FieldUseRow::field)
        .def_readonly("meaning", &FieldUseRow::meaning)
        .def_readonly("reads", &FieldUseRow::reads)
        .def_readonly("writes", &FieldUseRow::writes);
    py::class_<DrawKindRow>(m, "DrawKind")
        .def_readonly("name", &DrawKindRow::name)
        .def_readonly("label", &DrawKindRow::label)
        .def_readonly("fields", &DrawKindRow::fields)
        .def("__repr__", [](const DrawKindRow& kind) { return "<_kestrune.DrawKind " + kind.name + ">"; });
    m.def("fields", &fieldRows);
    m.def("alias_note", &aliasNoteOf, py::arg("name"), py::arg("draws"));
    m.def("draw_kinds", &drawKindRows);
}

}  // namespace kestrune::python
