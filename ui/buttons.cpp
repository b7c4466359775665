// Command button, check box, scroll bar and drop-down list over their Qt widgets.
#include "ui/buttons.h"

#include "ui/form.h"
#include "ui/toolkit_error.h"

namespace tabrook::ui {

// Wraps Qt widgets as form controls. Each constructor creates its widget on the form's surface,
// hands it to Control, and keeps a typed pointer to the same object. Qt signals are forwarded to
// the public handlers, which are looked up when the signal arrives, so a handler may be set or
// replaced after construction.
CommandButton::CommandButton(Form& form, const std::string& name, const std::string& caption)
    : Control(form, name, new QPushButton(&form.surface())),
      button_(static_cast<QPushButton*>(widget_)) {
    button_->setObjectName(QString::fromStdString(name));
    setCaption(caption);
    QObject::connect(button_, &QPushButton::clicked, [this] {
        if (Click) Click();
    });
}

CheckBox::CheckBox(Form& form, const std::string& name, const std::string& caption)
    : Control(form, name, new QCheckBox(&form.surface())), box_(static_cast<QCheckBox*>(widget_)) {
    box_->setObjectName(QString::fromStdString(name));
    box_->setText(QString::fromStdString(caption));
    // Qt emits clicked for user clicks but not for a changed check state, so setValue does not run
    // Click.
    QObject::connect(box_, &QCheckBox::clicked, [this] {
        if (Click) Click();
    });
}

int CheckBox::Value() const {
    switch (box_->checkState()) {
        case Qt::Checked: return 1;
        case Qt::PartiallyChecked: return 2;
        default: return 0;
    }
}

void CheckBox::setValue(int value) {
    if (value < 0 || value > 2)
        throw ToolkitError(uierr::InvalidPropertyValue, "a check box's value is 0, 1 or 2");
    // Only the grey value enables the three-state cycle; setting 0 or 1 returns the user's clicks
    // to switching between checked and unchecked.
    box_->setTristate(value == 2);
    box_->setCheckState(value == 1 ? Qt::Checked : value == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
}

VScrollBar::VScrollBar(Form& form, const std::string& name)
    : Control(form, name, new QScrollBar(Qt::Vertical, &form.surface())),
      bar_(static_cast<QScrollBar*>(widget_)) {
    bar_->setObjectName(QString::fromStdString(name));
    bar_->setRange(0, 32767);
    // valueChanged also fires for changes made in code, so setValue runs Change when the value
    // differs.
    QObject::connect(bar_, &QScrollBar::valueChanged, [this] {
        if (Change) Change();
    });
}

void VScrollBar::setValue(int v) {
    // Checked here because Qt would silently clamp the value to the range.
    if (v < Min() || v > Max())
        throw ToolkitError(uierr::InvalidPropertyValue, "the scroll bar's value is out of range");
    bar_->setValue(v);
}

DropDownList::DropDownList(Form& form, const std::string& name)
    : Control(form, name, new QComboBox(&form.surface())), combo_(static_cast<QComboBox*>(widget_)) {
    combo_->setObjectName(QString::fromStdString(name));
    combo_->setEditable(false);
    // Fires for changes by code as well as by the user; an index of -1, no current item, does not
    // run Click.
    QObject::connect(combo_, &QComboBox::currentIndexChanged, [this](int index) {
        clickedByChange_ = true;
        if (Click && index >= 0) Click();
    });
    // A user's pick: after the index change it caused, or alone when the item was current already.
    QObject::connect(combo_, &QComboBox::activated, [this](int index) {
        const bool clicked = clickedByChange_;
        clickedByChange_ = false;
        if (!clicked && Click && index >= 0) Click();
    });
}

void DropDownList::AddItem(const std::string& text) {
    combo_->addItem(QString::fromStdString(text));
    // The first item added to an empty list becomes current and sets the flag. No activated signal
    // follows, so a flag left set would swallow the user's next pick of the current item.
    clickedByChange_ = false;
}

std::string DropDownList::List(int index) const {
    // An index out of range gives an empty text here, while setListIndex throws for it.
    if (index < 0 || index >= ListCount()) return {};
    return combo_->itemText(index).toStdString();
}

void DropDownList::setListIndex(int index) {
    // -1 is allowed and leaves no item selected.
    if (index < -1 || index >= ListCount())
        throw ToolkitError(uierr::InvalidPropertyValue, "list index " + std::to_string(index) +
                                                            " is outside the list of " + Name());
    combo_->setCurrentIndex(index);
    clickedByChange_ = false;
}

}  // namespace tabrook::ui
