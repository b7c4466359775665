// Design font faces and their free stand-ins.
#include "ui/fonts.h"

#include <QString>

namespace tabrook::ui {

// Maps design face names to installed families, both for fonts built by designFont and, through
// Qt's substitution table, for fonts requested by name elsewhere.
QString fontFamilyFor(const std::string& designName) {
    // Lower-casing makes the match ignore case: "ARIAL" and "Arial" both give Liberation Sans.
    const QString name = QString::fromStdString(designName).toLower();
    if (name == "ms sans serif" || name == "arial" || name == "helv") return "Liberation Sans";
    if (name == "times new roman" || name == "tms rmn") return "Liberation Serif";
    if (name == "courier new" || name == "courier") return "Liberation Mono";
    // An unknown face keeps its original spelling.
    return QString::fromStdString(designName);
}

void installFontSubstitutions() {
    for (const char* name : {"MS Sans Serif", "Times New Roman", "Courier New", "Arial"})
        QFont::insertSubstitution(name, fontFamilyFor(name));
}

QFont designFont(const std::string& designName, double points, bool bold) {
    QFont font(fontFamilyFor(designName));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

}  // namespace tabrook::ui
