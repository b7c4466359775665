// The pattern engines behind Format: numbers (0 # . , % E+ sections) and dates (d m y h n s w q
// AM/PM). Quoted "text" and \x are literals in both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/value/value.h"

namespace tabrook::sql {

// Splits a pattern at the ';' outside quotes and escapes.
std::vector<std::string> formatSections(std::string_view pattern);

// Whether a pattern section has a digit placeholder (0 or #) outside quotes and escapes.
bool hasDigitPlaceholder(std::string_view section);

// A number by a pattern of up to three sections (positive; negative; zero).
std::string formatNumber(double value, std::string_view pattern);

// A date by a date pattern.
std::string formatDate(DateTime value, std::string_view pattern);

}  // namespace tabrook::sql
