// UCase through QString, so accented letters are upper-cased too.
#include "ui/text_case.h"

#include <QString>

namespace tabrook::ui {

std::string UCase(const std::string& text) {
    return QString::fromStdString(text).toUpper().toStdString();
}

}  // namespace tabrook::ui
