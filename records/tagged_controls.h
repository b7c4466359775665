// Routines shared by all windows that act on controls marked by a word in their Tag (found by an
// upper-cased search anywhere in the upper-cased tag): enabling, clearing, and Enter as Tab.
#pragma once

#include <string>

#include "ui/form.h"

namespace tabrook {

// Whether `tag` holds `word`, ignoring case.
bool TagHolds(const std::string& tag, const std::string& word);

// Every control whose tag holds `word`: enabled on a white background, or disabled on the
// system's grey-text colour. All controls are walked, whatever their kind.
void EnableTagged(ui::Form& window, const std::string& word, bool on);

// Every text box whose tag holds `word` gets the empty text.
void ClearTagged(ui::Form& window, const std::string& word);

// Enter in a single-line text box or a combo box moves the focus on ({Tab}) and swallows the key.
void EnterAsTab(ui::Form& window, int& keyAscii);

}  // namespace tabrook
