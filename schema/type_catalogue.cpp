// The editing type catalogue and the type changes ModFld offers.
#include "schema/type_catalogue.h"

#include "ui/toolkit_error.h"

namespace tabrook {
namespace {

// Rows are found by name, so their order carries no meaning. For fixed-size types the text and the
// number agree, as with "8" and 8 for Currency.
constexpr EditingType kCatalogue[] = {
    {"Boolean", 1, "1", 1},      {"Byte", 2, "1", 1},      {"Integer", 3, "2", 2},
    {"Long Integer", 4, "4", 4}, {"Currency", 5, "8", 8},  {"Single", 6, "4", 4},
    {"Double", 7, "8", 8},       {"Date/Time", 8, "8", 8}, {"Text", 10, "", 0},
    {"Binary", 11, "0", 0},      {"Memo", 12, "0", 0},
};

}  // namespace

// The match is exact, including case: "boolean" raises the error. The reference points into the
// static table and stays valid.
const EditingType& TypeFromName(const std::string& name) {
    for (const EditingType& type : kCatalogue)
        if (name == type.name) return type;
    throw ui::ToolkitError(ui::uierr::InvalidCall,
                           "\"" + name + "\" is not a field type of the catalogue");
}

// Built once, on the first call. Each name must be spelled as in kCatalogue, or TypeFromName will
// refuse it.
const std::vector<std::string>& AddFldTypeNames() {
    static const std::vector<std::string> names = {
        "Text", "Integer", "Long Integer", "Currency", "Date/Time", "Boolean",
        "Byte", "Single",  "Double",       "Binary",   "Memo"};
    return names;
}

// The offers are not symmetric: Integer (3) can become Long Integer, but Long Integer (4) cannot
// become Integer. A list of one name, as for 2 and 11, offers no other type.
std::vector<std::string> ModFldTypeNames(int16_t oldType) {
    switch (oldType) {
        case 1:
            return {"Boolean", "Integer", "Text"};
        case 2:
            return {"Byte"};
        case 3:
            return {"Integer", "Boolean", "Long Integer", "Currency", "Single", "Double", "Text"};
        case 4:
            return {"Long Integer", "Currency", "Text"};
        case 5:
            return {"Currency", "Long Integer", "Text"};
        case 6:
            return {"Single", "Text"};
        case 7:
            return {"Double", "Text"};
        case 8:
            return {"Date/Time", "Text"};
        case 10:
            return {"Text",    "Integer", "Long Integer", "Currency", "Date/Time",
                    "Boolean", "Single",  "Double",       "Memo"};
        case 11:
            return {"Binary"};
        case 12:
            return {"Memo", "Text"};
        // Codes without a case, such as 9, end here.
        default:
            return {};
    }
}

}  // namespace tabrook
