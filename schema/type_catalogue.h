// The editing type catalogue of the field dialogs: each editing name with its engine type code,
// the size text choosing it puts into the size box and its size; the order AddFld lists them in
// and the type changes ModFld offers for a field's own type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tabrook {

struct EditingType {
    const char* name;
    int16_t code;
    const char* sizeText;  // "" for "Text": the dialog fills the box itself
    int16_t size;
};

// The catalogue row of an editing name; error 5 for a name it does not hold.
const EditingType& TypeFromName(const std::string& name);
// "Text", "Integer", ... "Memo": AddFld's type list.
const std::vector<std::string>& AddFldTypeNames();
// ModFld's type list for a field of type `oldType`, the field's own type first; empty when the
// type cannot be changed at all (the engine's short binary type, GUID, ...).
std::vector<std::string> ModFldTypeNames(int16_t oldType);

}  // namespace tabrook
