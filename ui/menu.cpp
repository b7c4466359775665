// Menus over QMenu and QAction; the designs' "&" marks the access key as in Qt.
#include "ui/menu.h"

namespace tabrook::ui {

// Wraps QAction and QMenu in named objects that form a tree, and forwards their triggered and
// aboutToShow signals to Click. Caption, enabled, checked and visible states are kept in the Qt
// objects, not copied here. The connections capture `this`, so a wrapper must stay at one address;
// the tree holds its wrappers by unique_ptr for that.
MenuItem::MenuItem(std::string name, QAction* action) : name_(std::move(name)), action_(action) {
    QObject::connect(action_, &QAction::triggered, [this] {
        if (Click) Click();
    });
}

std::string MenuItem::Caption() const { return action_->text().toStdString(); }
void MenuItem::setCaption(const std::string& caption) {
    action_->setText(QString::fromStdString(caption));
}

void MenuItem::setChecked(bool checked) {
    // Qt ignores setChecked on an action that is not checkable.
    action_->setCheckable(true);
    action_->setChecked(checked);
}

Menu::Menu(std::string name, const std::string& caption, QWidget* parent)
    : name_(std::move(name)), menu_(new QMenu(QString::fromStdString(caption), parent)) {
    QObject::connect(menu_, &QMenu::aboutToShow, [this] {
        if (Click) Click();
    });
}

std::string Menu::Caption() const { return menu_->title().toStdString(); }

MenuItem& Menu::addItem(const std::string& name, const std::string& caption) {
    QAction* action = menu_->addAction(QString::fromStdString(caption));
    items_.push_back(std::make_unique<MenuItem>(name, action));
    // The reference stays valid as items_ grows, since only the pointers move.
    return *items_.back();
}

Menu& Menu::addMenu(const std::string& name, const std::string& caption) {
    // The new QMenu gets this menu's QMenu as its parent, while menus_ owns just the wrapper.
    menus_.push_back(std::make_unique<Menu>(name, caption, menu_));
    menu_->addMenu(menus_.back()->menu());
    return *menus_.back();
}

MenuItem* Menu::item(const std::string& name) {
    for (auto& item : items_)
        if (item->Name() == name) return item.get();
    // This level's items come first, then each sub-menu in depth, so the first match wins when
    // names repeat.
    for (auto& sub : menus_)
        if (MenuItem* found = sub->item(name)) return found;
    return nullptr;
}

Menu* Menu::subMenu(const std::string& name) {
    for (auto& sub : menus_) {
        if (sub->Name() == name) return sub.get();
        if (Menu* found = sub->subMenu(name)) return found;
    }
    return nullptr;
}

}  // namespace tabrook::ui
