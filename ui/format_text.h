// Format: a value's text shown through a display pattern ("#,###,##0", "#,###,##0.00",
// "########0", "#####0.00", "dd mmm yyyy", "True/False", "Yes/No"). "," groups thousands and "."
// is the decimal point and month names are English, whatever the locale, so listings read the same.
#pragma once

#include <string>

namespace tabrook::ui {

// `text` is a value's text form: a number with "." as its point ("-1234.5", "1e+20"), a date
// "YYYY-MM-DD[ HH:MM:SS]", or a Boolean ("-1"/"0"). Numbers are rounded to the pattern's decimals,
// half away from zero, exactly on the decimal digits. The empty text stays empty, and a text the
// pattern cannot read is shown as it is.
std::string Format(const std::string& text, const std::string& pattern);

}  // namespace tabrook::ui
