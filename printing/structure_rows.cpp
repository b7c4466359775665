// Table-name lines, heading lines and field and index rows of the structure reports.
#include "printing/structure_rows.h"

#include <QString>

#include "printing/page_grid.h"
#include "shell/error_trap.h"
#include "shell/table_browser.h"
#include "ui/printer.h"

namespace tabrook {
namespace {

// Prints the lines of a structure report one cell at a time: a bold table name, four headings, or
// the row of one field or index. Headings and rows take the same column array and offset, so they
// line up only when the caller passes equal values to both. The caller also chooses the print
// line; nothing here moves it on. Flags and long texts are turned into short printable forms
// first.
const char* trueFalse(bool flag) {
    return flag ? "True" : "False";
}

// Headings and columns are both arrays of four, so one index is in range for both. With offset 10
// and columns[2] of 30, the third heading lands at column 40.
void printHeadings(const std::string& section, const StructureColumns& columns, int16_t offset,
                   Currency line, const std::array<const char*, 4>& headings) {
    for (size_t i = 0; i < headings.size(); ++i)
        Trap(section,
             [&] { PrintAt(static_cast<int16_t>(offset + columns[i]), line, "", headings[i]); });
}

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, int count) {
    // QString counts UTF-16 units, not bytes, so an accented letter held as two UTF-8 bytes counts
    // once and is not split.
    return QString::fromStdString(text).left(count).toStdString();
}

}  // namespace

void PrintTableNameLine(const std::string& section, int16_t column, Currency line,
                        const TableDef& table) {
    // Bold is a setting of the printer that outlasts this line. It is cleared under a separate
    // trap, so a name that fails to read still leaves later lines in normal weight.
    Trap(section, [] { ui::Printer().setFontBold(true); });
    Trap(section, [&] {
        PrintAt(column, line, "",
                "Table Name - " + QString::fromStdString(table.Name()).toUpper().toStdString());
    });
    Trap(section, [] { ui::Printer().setFontBold(false); });
}

void PrintFieldHeadings(const std::string& section, const StructureColumns& columns, int16_t offset,
                        Currency line) {
    printHeadings(section, columns, offset, line, {"Field Name", "Type", "Size", "Attribs"});
}

void PrintIndexHeadings(const std::string& section, const StructureColumns& columns, int16_t offset,
                        Currency line) {
    printHeadings(section, columns, offset, line,
                  {"Index Name", "Fields Indexed", "Unique", "Primary"});
}

void PrintFieldRow(const std::string& section, const StructureColumns& columns, int16_t offset,
                   Currency line, const Field& field) {
    auto at = [&](size_t i) { return static_cast<int16_t>(offset + columns[i]); };
    Trap(section, [&] { PrintAt(at(0), line, "", field.Name()); });
    Trap(section,
         [&] { PrintAt(at(1), line, "", FieldTypeName(static_cast<int16_t>(field.Type()))); });
    // Size and attributes print as plain numbers; the attribute flags are not translated into
    // names.
    Trap(section, [&] { PrintAt(at(2), line, "", int64_t{field.Size()}); });
    Trap(section, [&] { PrintAt(at(3), line, "", int64_t{field.Attributes()}); });
}

void PrintIndexRow(const std::string& section, const StructureColumns& columns, int16_t offset,
                   Currency line, const Index& index) {
    auto at = [&](size_t i) { return static_cast<int16_t>(offset + columns[i]); };
    Trap(section, [&] { PrintAt(at(0), line, "", index.Name()); });
    // At most 20 characters of the field list are printed, so the list of an index over several
    // fields can end in the middle of a name.
    Trap(section, [&] { PrintAt(at(1), line, "", firstCharacters(index.Fields(), 20)); });
    Trap(section, [&] { PrintAt(at(2), line, "", trueFalse(index.Unique())); });
    Trap(section, [&] { PrintAt(at(3), line, "", trueFalse(index.Primary())); });
}

}  // namespace tabrook
