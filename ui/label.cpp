// Label and Panel3D over QLabel.
#include "ui/label.h"

#include <QEvent>

#include "ui/form.h"

namespace tabrook::ui {

// Shows a caption in a QLabel and runs Click when a mouse button is released on it, through an
// event filter that passes the event on. Panel3D reuses all of this and changes only the look,
// after Label's constructor has set its defaults.
class Label::ClickFilter : public QObject {
public:
    explicit ClickFilter(Label& label) : label_(label) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && label_.Click) label_.Click();
        return false;
    }

private:
    Label& label_;
};

Label::Label(Form& form, const std::string& name, const std::string& caption)
    : Control(form, name, new QLabel(&form.surface())), label_(static_cast<QLabel*>(widget_)) {
    label_->setObjectName(QString::fromStdString(name));
    // Without this Qt could take a caption that looks like markup for rich text.
    label_->setTextFormat(Qt::PlainText);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setCaption(caption);
    filter_ = std::make_unique<ClickFilter>(*this);
    label_->installEventFilter(filter_.get());
}

Label::~Label() = default;

void Label::setCaption(const std::string& caption) {
    // Caption() therefore gives back "\n" where "\r\n" was set.
    label_->setText(QString::fromStdString(caption).replace("\r\n", "\n"));
}

Panel3D::Panel3D(Form& form, const std::string& name, const std::string& caption)
    : Label(form, name, caption) {
    label_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label_->setLineWidth(1);
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
}

// repaint() paints before it returns, whereas update() would wait for the event loop.
void Panel3D::Refresh() { label_->repaint(); }

}  // namespace tabrook::ui
