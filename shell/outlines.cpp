// PaintOutlines and FindListItem.
#include "shell/outlines.h"

#include <QString>

#include "shell/error_trap.h"
#include "ui/colors.h"

namespace tabrook {

void PaintOutlines(ui::Form& form, int16_t penWidth) {
    const std::string section = "n/a";
    // Gap between control and frame: a pen width of 2 gives 20 units on each side.
    const double g = penWidth * 10.0;
    Trap(section, [&] { form.setDrawWidth(penWidth); });
    int count = 0;
    Trap(section, [&] { count = form.ControlCount(); });
    for (int i = 0; i < count; ++i) {
        // Trapped per control, so one failure does not stop the others. The returns inside leave
        // only this step, not the loop.
        Trap(section, [&] {
            ui::Control& control = form.Controls(i);
            if (!QString::fromStdString(control.Tag()).toUpper().contains("OUTLINE")) return;
            if (!control.Visible()) return;
            const double L = control.Left(), T = control.Top(), W = control.Width(), H = control.Height();
            // Grey on the top and left with white on the right and bottom gives the sunken look.
            form.setForeColor(ui::color::Grey);
            form.Line(L - g, T - g, L + W + g, T - g);
            form.Line(L - g, T - g, L - g, T + H + g);
            form.setForeColor(ui::color::White);
            form.Line(L + W + g, T - g, L + W + g, T + H + g);
            form.Line(L + W + g, T + H + g, L - g, T + H + g);
            form.setForeColor(ui::color::Black);
        });
    }
    Trap(section, [&] { form.setDrawWidth(1); });
}

// Callers take a negative result as not found; the -1 makes the search start at the first item.
int32_t FindListItem(const ui::ListBox& list, const std::string& text) {
    return list.FindStringExact(text, -1);
}

}  // namespace tabrook
