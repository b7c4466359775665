// Form: a window designed in twips. It owns its controls (walked by position), its menus and a
// drawing surface on which the paint event draws lines with DrawWidth and ForeColor; it loads
// once, shows plain or modal (through the Prompter), and unloads.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/menu.h"

class QPainter;

namespace tabrook::ui {

class FormWindow;
class FormSurface;

// One line drawn on a form, in twips, as the last paint drew it.
struct DrawnLine {
    double x1, y1, x2, y2;
    uint32_t color;
    int width;
};

class Form {
public:
    explicit Form(std::string name);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& Name() const { return name_; }
    std::string Caption() const;
    void setCaption(const std::string& caption);
    // Position of the window on the screen and size of its inner area (below the menu bar), in twips.
    double Left() const { return left_; }
    double Top() const { return top_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    void Move(double left, double top);
    void setSize(double width, double height);
    uint32_t BackColor() const { return backColor_; }
    void setBackColor(uint32_t color);
    void setFont(const std::string& designName, double points, bool bold);

    // The controls by position (the order they were added) and by name.
    template <class C, class... Args>
    C& add(const std::string& name, Args&&... args) {
        auto control = std::make_unique<C>(*this, name, std::forward<Args>(args)...);
        C& ref = *control;
        controls_.push_back(std::move(control));
        return ref;
    }
    int ControlCount() const { return static_cast<int>(controls_.size()); }
    Control& Controls(int position) const;
    Control* find(const std::string& name) const;
    // The control that has the keyboard focus, or nullptr.
    Control* ActiveControl() const;
    // Chains the controls' widgets in TabIndex order (called when a TabIndex changes).
    void applyTabOrder();

    Menu& addMenu(const std::string& name, const std::string& caption);
    Menu* menu(const std::string& name) const;
    void PopupMenu(Menu& menu);

    // Drawing, valid inside the paint event: pen width in pixels, colour 0x00BBGGRR, points in twips.
    int DrawWidth() const { return drawWidth_; }
    void setDrawWidth(int width) { drawWidth_ = width; }
    uint32_t ForeColor() const { return foreColor_; }
    void setForeColor(uint32_t color) { foreColor_ = color; }
    void Line(double x1, double y1, double x2, double y2);
    const std::vector<DrawnLine>& drawnLines() const { return drawnLines_; }
    // Repaints the whole form now (the paint event runs before this returns).
    void Refresh();

    bool Loaded() const { return loaded_; }
    bool IsUnloaded() const { return unloaded_; }
    // Loads the form (once) and shows it.
    void Show();
    // Loads the form and shows it modally; returns when it has unloaded.
    void ShowModal();
    // Runs the unload event and closes the window.
    void Unload();
    // Called once when the form has unloaded (the modal loop waits on it).
    void setUnloadedHook(std::function<void()> hook) { unloadedHook_ = std::move(hook); }

    QMainWindow& window() const;
    QWidget& surface() const;

protected:
    virtual void Form_Load() {}
    virtual void Form_Paint() {}
    virtual void Form_Unload() {}

private:
    friend class FormWindow;
    friend class FormSurface;
    void paintOn(QPainter& painter);
    void closedByUser();
    void ensureLoaded();

    std::string name_;
    double left_ = 0, top_ = 0, width_ = 4800, height_ = 3600;
    uint32_t backColor_ = 0x00C0C0C0;
    int drawWidth_ = 1;
    uint32_t foreColor_ = 0;
    bool loaded_ = false, unloaded_ = false, unloading_ = false;
    std::function<void()> unloadedHook_;
    QPainter* painter_ = nullptr;
    std::vector<DrawnLine> drawnLines_;
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<std::unique_ptr<Menu>> menus_;
    std::unique_ptr<FormWindow> window_;  // destroyed first: its widgets die before the wrappers
    FormSurface* surface_;
};

}  // namespace tabrook::ui
