// ListBox: an unsorted list (new items go last) with 32-bit item data, tab stops in dialog
// units and the exact, case-insensitive whole-item search from the top; Click on a new selection.
#pragma once

#include <QListWidget>
#include <functional>
#include <vector>

#include "ui/control.h"

namespace tabrook::ui {

class ListBox : public Control {
public:
    ListBox(Form& form, const std::string& name);
    std::string Kind() const override { return "ListBox"; }

    void AddItem(const std::string& text);
    void RemoveItem(int index);
    void Clear();
    std::string List(int index) const;
    int ListCount() const;
    // The selected item's position, -1 when none.
    int ListIndex() const;
    void setListIndex(int index);
    // Position of the item added last, -1 before any.
    int NewIndex() const { return newIndex_; }
    int32_t ItemData(int index) const;
    void setItemData(int index, int32_t data);
    // The selected item's text, empty when none.
    std::string Text() const override;

    // Tab stops in dialog units (a quarter of the font's average character width each).
    void setTabStops(const std::vector<int>& dialogUnits);
    // Tab stop positions in pixels from the item's text start.
    std::vector<int> tabStopPixels() const;
    // Position of the first item equal to `text` ignoring case, searching after `start`
    // (-1: from the top, wrapping round); -1 when absent.
    int FindStringExact(const std::string& text, int start = -1) const;

    QListWidget* list() const { return list_; }

    std::function<void()> Click;

private:
    void checkIndex(int index) const;

    QListWidget* list_;
    std::vector<int> tabStops_;
    int newIndex_ = -1;
};

}  // namespace tabrook::ui
