// Control: what every control of a form offers, whatever its kind: a name, a Tag, Visible,
// Enabled, geometry in twips (kept exactly as set), a text, a background colour, focus and its
// place in the tab order. Controls added after the form is shown start hidden, as controls
// loaded at run time do, until made Visible.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

namespace tabrook::ui {

class Form;

class Control {
public:
    Control(Form& form, std::string name, QWidget* widget);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& Name() const { return name_; }
    // The control's kind as the designs name it: "ListBox", "TextBox", "Grid", ...
    virtual std::string Kind() const = 0;
    Form& form() const { return form_; }

    const std::string& Tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    virtual bool Visible() const;
    virtual void setVisible(bool visible);
    bool Enabled() const;
    void setEnabled(bool enabled);

    // Geometry in twips, relative to the form's inner area.
    virtual double Left() const { return left_; }
    virtual double Top() const { return top_; }
    virtual double Width() const { return width_; }
    virtual double Height() const { return height_; }
    void setLeft(double v) { Move(v, top_, width_, height_); }
    void setTop(double v) { Move(left_, v, width_, height_); }
    void setWidth(double v) { Move(left_, top_, v, height_); }
    void setHeight(double v) { Move(left_, top_, width_, v); }
    virtual void Move(double left, double top, double width, double height);

    virtual std::string Text() const { return {}; }
    virtual void setText(const std::string&) {}
    uint32_t BackColor() const { return backColor_; }
    virtual void setBackColor(uint32_t color);
    void setFont(const std::string& designName, double points, bool bold);
    void SetFocus();
    // Place in the form's tab order (ties keep the order the controls were added in).
    int TabIndex() const { return tabIndex_; }
    void setTabIndex(int index);

    QWidget* widget() const { return widget_; }

protected:
    QWidget* widget_;

private:
    Form& form_;
    std::string name_;
    std::string tag_;
    double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    uint32_t backColor_ = 0x00FFFFFF;
    int tabIndex_ = 0;
};

}  // namespace tabrook::ui
