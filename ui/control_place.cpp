// Applying a window's table of control places (see control_place.h).
#include "ui/control_place.h"

#include "ui/control.h"
#include "ui/toolkit_error.h"

namespace tabrook::ui {

void placeControls(Form& form, std::span<const ControlPlace> places) {
    for (const ControlPlace& place : places) {
        Control* control = form.find(place.name);
        if (!control)
            throw ToolkitError(uierr::InvalidPropertyValue,
                               std::string("no control named ") + place.name);
        control->Move(place.left, place.top, place.width, place.height);
    }
}

}  // namespace tabrook::ui
