// Buttons and choices: command button (plain or 3-D), check box, vertical scroll bar and the
// drop-down list (style 2: pick one item, no typing).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <functional>

#include "ui/control.h"

namespace tabrook::ui {

class CommandButton : public Control {
public:
    CommandButton(Form& form, const std::string& name, const std::string& caption = "");
    std::string Kind() const override { return "CommandButton"; }
    std::string Caption() const { return button_->text().toStdString(); }
    void setCaption(const std::string& caption) { button_->setText(QString::fromStdString(caption)); }
    std::string Text() const override { return Caption(); }
    void setDefault(bool isDefault) { button_->setDefault(isDefault); }
    QPushButton* button() const { return button_; }

    std::function<void()> Click;

private:
    QPushButton* button_;
};

class CheckBox : public Control {
public:
    CheckBox(Form& form, const std::string& name, const std::string& caption = "");
    std::string Kind() const override { return "CheckBox"; }
    // 0 unchecked, 1 checked, 2 grey.
    int Value() const;
    void setValue(int value);
    std::string Text() const override { return box_->text().toStdString(); }
    QCheckBox* box() const { return box_; }

    std::function<void()> Click;

private:
    QCheckBox* box_;
};

class VScrollBar : public Control {
public:
    VScrollBar(Form& form, const std::string& name);
    std::string Kind() const override { return "VScrollBar"; }
    int Min() const { return bar_->minimum(); }
    void setMin(int v) { bar_->setMinimum(v); }
    int Max() const { return bar_->maximum(); }
    void setMax(int v) { bar_->setMaximum(v); }
    int Value() const { return bar_->value(); }
    void setValue(int v);
    QScrollBar* bar() const { return bar_; }

    std::function<void()> Change;

private:
    QScrollBar* bar_;
};

class DropDownList : public Control {
public:
    DropDownList(Form& form, const std::string& name);
    std::string Kind() const override { return "ComboBox"; }
    void AddItem(const std::string& text);
    void Clear() { combo_->clear(); }
    int ListCount() const { return combo_->count(); }
    std::string List(int index) const;
    int ListIndex() const { return combo_->currentIndex(); }
    void setListIndex(int index);
    std::string Text() const override { return combo_->currentText().toStdString(); }
    QComboBox* combo() const { return combo_; }

    // Runs when the current item changes, and when the user picks the item already current.
    std::function<void()> Click;

private:
    QComboBox* combo_;
    bool clickedByChange_ = false;  // the current pick already ran Click through the index change
};

}  // namespace tabrook::ui
