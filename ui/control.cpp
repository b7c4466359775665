// Control: the shared properties, applied to the Qt widget behind the control.
#include "ui/control.h"

#include "ui/colors.h"
#include "ui/form.h"
#include "ui/fonts.h"
#include "ui/twips.h"

namespace tabrook::ui {

// Holds the state common to the controls and passes each change straight on to the Qt widget.
// Place, back colour and tab index are also stored here, while visibility and enabled state are
// read back from the widget.
Control::Control(Form& form, std::string name, QWidget* widget)
    : widget_(widget), form_(form), name_(std::move(name)) {}

// isHidden looks at the widget's own state, so a hidden parent does not make this false.
bool Control::Visible() const { return !widget_->isHidden(); }
void Control::setVisible(bool visible) { widget_->setVisible(visible); }
// Unlike Visible, this also turns false when a parent widget is disabled.
bool Control::Enabled() const { return widget_->isEnabled(); }
void Control::setEnabled(bool enabled) { widget_->setEnabled(enabled); }

void Control::Move(double left, double top, double width, double height) {
    // The twips are kept unrounded beside the pixel geometry.
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    widget_->setGeometry(twipsRectToPixels(left, top, width, height));
}

void Control::setBackColor(uint32_t color) {
    backColor_ = color;
    QPalette palette = widget_->palette();
    // Base is the background of entry and list widgets, Window that of most others, so both are
    // set.
    palette.setColor(QPalette::Base, toQColor(color));
    palette.setColor(QPalette::Window, toQColor(color));
    widget_->setPalette(palette);
    // Without this a plain child widget would let its parent's background show through.
    widget_->setAutoFillBackground(true);
}

void Control::setFont(const std::string& designName, double points, bool bold) {
    widget_->setFont(designFont(designName, points, bold));
}

void Control::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }

void Control::setTabIndex(int index) {
    tabIndex_ = index;
    form_.applyTabOrder();
}

}  // namespace tabrook::ui
