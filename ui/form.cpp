// Form over QMainWindow: a fixed-size surface in twips, its paint event, menus and life cycle.
#include "ui/form.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QPainter>
#include <QWindow>
#include <algorithm>

#include "ui/colors.h"
#include "ui/fonts.h"
#include "ui/prompter.h"
#include "ui/toolkit_error.h"
#include "ui/twips.h"

namespace tabrook::ui {

// Runs a form's life on two small Qt subclasses that hand events back to it: the surface's paint
// event goes to paintOn, which lends its painter to Form_Paint, and the window's close event goes
// to closedByUser. Sizes and positions are stored in twips and converted only when passed to Qt.
// Showing loads the form first, and closing runs through Unload whether code or the user starts
// it. The loaded_, unloading_ and unloaded_ flags keep those stages from running twice.
class FormSurface : public QWidget {
public:
    explicit FormSurface(Form& form) : form_(form) { setAutoFillBackground(true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        form_.paintOn(painter);
    }

private:
    Form& form_;
};

class FormWindow : public QMainWindow {
public:
    explicit FormWindow(Form& form) : form_(form) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        form_.closedByUser();
        event->accept();
    }

private:
    Form& form_;
};

Form::Form(std::string name)
    : name_(std::move(name)), window_(std::make_unique<FormWindow>(*this)) {
    // The surface must exist before setBackColor and setSize below, which both use surface_. The
    // window takes ownership of it as its central widget.
    surface_ = new FormSurface(*this);
    window_->setCentralWidget(surface_);
    window_->setObjectName(QString::fromStdString(name_));
    setBackColor(backColor_);
    setSize(width_, height_);
}

Form::~Form() {
    // The widgets go while their Control wrappers still exist, so a signal raised during teardown
    // cannot reach a handler whose captured control is already gone.
    window_.reset();
    controls_.clear();
}

std::string Form::Caption() const { return window_->windowTitle().toStdString(); }
void Form::setCaption(const std::string& caption) {
    window_->setWindowTitle(QString::fromStdString(caption));
}

void Form::Move(double left, double top) {
    left_ = left;
    top_ = top;
    window_->move(twipsToPixels(left, top));
}

void Form::setSize(double width, double height) {
    width_ = width;
    height_ = height;
    surface_->setFixedSize(twipsToPixels(width), twipsToPixels(height));
    // The window shrinks or grows around the fixed surface, leaving room for the menu bar.
    window_->adjustSize();
}

void Form::setBackColor(uint32_t color) {
    backColor_ = color;
    QPalette palette = surface_->palette();
    palette.setColor(QPalette::Window, toQColor(color));
    surface_->setPalette(palette);
}

void Form::setFont(const std::string& designName, double points, bool bold) {
    surface_->setFont(designFont(designName, points, bold));
}

Control& Form::Controls(int position) const {
    if (position < 0 || position >= ControlCount())
        throw ToolkitError(uierr::SubscriptOutOfRange, "there is no control at position " +
                                                           std::to_string(position));
    return *controls_[position];
}

Control* Form::find(const std::string& name) const {
    for (const auto& control : controls_)
        if (control->Name() == name) return control.get();
    return nullptr;
}

Control* Form::ActiveControl() const {
    // This is the window's own focus child, which Qt remembers even while the window is not
    // active.
    QWidget* focus = window_->focusWidget();
    if (!focus) return nullptr;
    // The control itself first: a panel holding controls is the ancestor of the focus too.
    for (const auto& control : controls_)
        if (control->widget() == focus) return control.get();
    for (const auto& control : controls_)
        if (control->widget()->isAncestorOf(focus)) return control.get();
    return nullptr;
}

void Form::applyTabOrder() {
    std::vector<Control*> order;
    for (const auto& control : controls_) order.push_back(control.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const Control* a, const Control* b) { return a->TabIndex() < b->TabIndex(); });
    // Each call places the second widget right after the first, so the pairs must run in sorted
    // order. Controls A, B, C with TabIndex 2, 0, 1 are linked B to C, then C to A.
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1]->widget(), order[i]->widget());
}

Menu& Form::addMenu(const std::string& name, const std::string& caption) {
    menus_.push_back(std::make_unique<Menu>(name, caption, window_.get()));
    window_->menuBar()->addMenu(menus_.back()->menu());
    window_->adjustSize();
    return *menus_.back();
}

Menu* Form::menu(const std::string& name) const {
    for (const auto& menu : menus_) {
        if (menu->Name() == name) return menu.get();
        if (Menu* sub = menu->subMenu(name)) return sub;
    }
    return nullptr;
}

void Form::PopupMenu(Menu& menu) { prompter().popupMenu(menu); }

void Form::Line(double x1, double y1, double x2, double y2) {
    // Recorded in twips even when no paint is running; only the drawing below needs a painter.
    drawnLines_.push_back({x1, y1, x2, y2, foreColor_, drawWidth_});
    if (!painter_) return;
    QPen pen(toQColor(foreColor_));
    pen.setWidth(drawWidth_);
    painter_->setPen(pen);
    painter_->drawLine(twipsToPixels(x1, y1), twipsToPixels(x2, y2));
}

void Form::paintOn(QPainter& painter) {
    // Starting empty keeps drawnLines to the latest paint instead of piling up repeats.
    drawnLines_.clear();
    painter_ = &painter;
    // The painter lives on the paint event's stack, so painter_ must be cleared on the exception
    // path too, or a later Line would use a dead object.
    try {
        Form_Paint();
    } catch (...) {
        painter_ = nullptr;
        throw;
    }
    painter_ = nullptr;
}

void Form::Refresh() {
    // The handle is null until Qt has created the native window, and repaint does nothing for a
    // hidden widget.
    QWindow* handle = window_->windowHandle();
    if (handle && handle->isExposed())
        surface_->repaint();
    else
        surface_->grab();  // not on screen yet: paint into an image so the paint event still runs
}

void Form::ensureLoaded() {
    if (loaded_) return;
    // Set before Form_Load so that a Show called from inside it does not load again.
    loaded_ = true;
    Form_Load();
}

void Form::Show() {
    ensureLoaded();
    // Form_Load may itself have called Unload, in which case the window must stay closed.
    if (!unloaded_) window_->show();
}

void Form::ShowModal() {
    ensureLoaded();
    if (!unloaded_) prompter().showModal(*this);
}

void Form::Unload() {
    if (unloaded_ || unloading_) return;
    // The close below can send a close event back through closedByUser; this flag stops that from
    // starting a second unload.
    unloading_ = true;
    if (loaded_) Form_Unload();
    unloaded_ = true;
    window_->close();
    // Runs last, so whoever waits on the hook finds IsUnloaded true and the window already closed.
    if (unloadedHook_) unloadedHook_();
}

void Form::closedByUser() {
    if (!unloading_) Unload();
}

QMainWindow& Form::window() const { return *window_; }
QWidget& Form::surface() const { return *surface_; }

}  // namespace tabrook::ui
