// Menus: a Menu (top-level, sub-menu or pop-up) holding MenuItems and further Menus, each with
// a name, caption and Enabled; a menu's Click is its drop-down event, an item's Click its command.
#pragma once

#include <QAction>
#include <QMenu>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tabrook::ui {

class MenuItem {
public:
    MenuItem(std::string name, QAction* action);
    const std::string& Name() const { return name_; }
    std::string Caption() const;
    void setCaption(const std::string& caption);
    bool Enabled() const { return action_->isEnabled(); }
    void setEnabled(bool enabled) { action_->setEnabled(enabled); }
    bool Checked() const { return action_->isChecked(); }
    void setChecked(bool checked);
    bool Visible() const { return action_->isVisible(); }
    void setVisible(bool visible) { action_->setVisible(visible); }
    QAction* action() const { return action_; }

    std::function<void()> Click;

private:
    std::string name_;
    QAction* action_;
};

class Menu {
public:
    // A menu whose QMenu is owned by `parent` (a menu bar's window or another menu).
    Menu(std::string name, const std::string& caption, QWidget* parent);
    const std::string& Name() const { return name_; }
    std::string Caption() const;
    bool Enabled() const { return menu_->menuAction()->isEnabled(); }
    void setEnabled(bool enabled) { menu_->menuAction()->setEnabled(enabled); }
    bool Visible() const { return menu_->menuAction()->isVisible(); }
    void setVisible(bool visible) { menu_->menuAction()->setVisible(visible); }

    MenuItem& addItem(const std::string& name, const std::string& caption);
    Menu& addMenu(const std::string& name, const std::string& caption);
    void addSeparator() { menu_->addSeparator(); }
    // Items and sub-menus by name, searched through the whole tree (nullptr when absent).
    MenuItem* item(const std::string& name);
    Menu* subMenu(const std::string& name);
    const std::vector<std::unique_ptr<MenuItem>>& items() const { return items_; }

    QMenu* menu() const { return menu_; }

    // The drop-down event, run just before the menu opens.
    std::function<void()> Click;

private:
    std::string name_;
    QMenu* menu_;
    std::vector<std::unique_ptr<MenuItem>> items_;
    std::vector<std::unique_ptr<Menu>> menus_;
};

}  // namespace tabrook::ui
