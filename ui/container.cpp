// PlaceInside: re-parents the child's widget under the container's widget.
#include "ui/container.h"

#include "ui/control.h"

namespace tabrook::ui {

void PlaceInside(Control& child, Control& container) {
    const bool visible = child.Visible();
    child.widget()->setParent(container.widget());
    child.Move(child.Left(), child.Top(), child.Width(), child.Height());
    child.setVisible(visible);
}

}  // namespace tabrook::ui
