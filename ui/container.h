// Containers: a control placed inside another (a panel or frame). Its place is then relative to
// the container, and whatever lies outside the container is cut off.
#pragma once

namespace tabrook::ui {

class Control;

// Moves `child` into `container`, keeping its place numbers (now relative to the container) and
// its visibility.
void PlaceInside(Control& child, Control& container);

}  // namespace tabrook::ui
