// Label and Panel3D: a caption on the form, which can be clicked; the 3-D panel is sunken and
// can be repainted at once (Refresh) while a long command keeps the event loop busy.
#pragma once

#include <QLabel>
#include <functional>
#include <memory>

#include "ui/control.h"

namespace tabrook::ui {

class Label : public Control {
public:
    Label(Form& form, const std::string& name, const std::string& caption = "");
    ~Label() override;
    std::string Kind() const override { return "Label"; }
    std::string Caption() const { return label_->text().toStdString(); }
    void setCaption(const std::string& caption);
    std::string Text() const override { return Caption(); }
    void setText(const std::string& text) override { setCaption(text); }
    std::function<void()> Click;

protected:
    QLabel* label_;

private:
    class ClickFilter;
    std::unique_ptr<ClickFilter> filter_;
};

class Panel3D : public Label {
public:
    Panel3D(Form& form, const std::string& name, const std::string& caption = "");
    std::string Kind() const override { return "SSPanel"; }
    // Repaints the panel now.
    void Refresh();
};

}  // namespace tabrook::ui
