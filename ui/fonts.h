// The designs' font faces mapped to free faces that Debian ships (fonts-liberation): "MS Sans
// Serif" to Liberation Sans, "Times New Roman" to the metric-compatible Liberation Serif.
#pragma once

#include <QFont>
#include <string>

namespace tabrook::ui {

// The installed face that stands in for a design's face name.
QString fontFamilyFor(const std::string& designName);
// Registers the stand-ins as Qt font substitutions; called once at start.
void installFontSubstitutions();
QFont designFont(const std::string& designName, double points, bool bold);

}  // namespace tabrook::ui
