// ListBox over QListWidget; a delegate lays out each item's text at the tab stops.
#include "ui/list_box.h"

#include <QPainter>
#include <QStyledItemDelegate>

#include "ui/form.h"
#include "ui/toolkit_error.h"

namespace tabrook::ui {
namespace {

// Keeps the list's texts, numbers and selection in a QListWidget, and paints each row through a
// delegate that asks the ListBox for its tab stops in pixels. Item numbers live in the items
// themselves under this role, so they go when their item is removed. Selection changes made by the
// user or by setListIndex arrive at the same signal, which runs Click while something is selected.
// Most index arguments pass through checkIndex, which throws; List returns an empty string
// instead.
constexpr int kItemDataRole = Qt::UserRole;

// Horizontal dialog base unit: the average width of the letters A-Z and a-z, rounded.
int averageCharWidth(const QFont& font) {
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The 52 letters divided by 26 give twice the average, so adding 1 before halving rounds it:
    // an advance of 338 gives 13, then 14 / 2 = 7 for an average of 6.5.
    return (QFontMetrics(font).horizontalAdvance(letters) / 26 + 1) / 2;
}

class TabStopDelegate : public QStyledItemDelegate {
public:
    TabStopDelegate(const ListBox& box, QObject* parent) : QStyledItemDelegate(parent), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // With the text taken out, the style draws only the background and selection; the text is
        // drawn below, where tab stops can apply.
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QTextOption textOption;
        textOption.setWrapMode(QTextOption::NoWrap);
        QList<qreal> tabs;
        for (int px : box_.tabStopPixels()) tabs << px;
        textOption.setTabArray(tabs);
        const QRect textRect = option.rect.adjusted(2, 0, -2, 0);
        // The view shares this painter between rows, so the font and pen must not leak into the
        // next one.
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // Centres one line of text: a row 20 high with a font 16 high starts it 2 pixels down.
        painter->drawText(QRectF(textRect).adjusted(0, (textRect.height() - opt.fontMetrics.height()) / 2.0, 0, 0),
                          text, textOption);
        painter->restore();
    }

private:
    const ListBox& box_;
};

}  // namespace

ListBox::ListBox(Form& form, const std::string& name)
    : Control(form, name, new QListWidget(&form.surface())), list_(static_cast<QListWidget*>(widget_)) {
    list_->setObjectName(QString::fromStdString(name));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSortingEnabled(false);
    list_->setUniformItemSizes(true);
    // The list widget owns the delegate as its parent.
    list_->setItemDelegate(new TabStopDelegate(*this, list_));
    QObject::connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, [this] {
        // Clearing the selection also emits this signal, but ListIndex() is then -1 and Click does
        // not run.
        if (Click && ListIndex() >= 0) Click();
    });
}

void ListBox::checkIndex(int index) const {
    if (index < 0 || index >= ListCount())
        throw ToolkitError(uierr::InvalidPropertyValue, "list index " + std::to_string(index) +
                                                            " is outside the list of " + Name());
}

void ListBox::AddItem(const std::string& text) {
    auto* item = new QListWidgetItem(QString::fromStdString(text));
    item->setData(kItemDataRole, 0);
    list_->addItem(item);
    newIndex_ = list_->count() - 1;
}

void ListBox::RemoveItem(int index) {
    checkIndex(index);
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete list_->takeItem(index);
}

void ListBox::Clear() {
    list_->clear();
    newIndex_ = -1;
}

std::string ListBox::List(int index) const {
    // Text() relies on this: with nothing selected it passes -1 and gets an empty string.
    if (index < 0 || index >= ListCount()) return {};
    return list_->item(index)->text().toStdString();
}

int ListBox::ListCount() const { return list_->count(); }

int ListBox::ListIndex() const {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->row(selected.first());
}

void ListBox::setListIndex(int index) {
    if (index == -1) {
        list_->clearSelection();
        return;
    }
    checkIndex(index);
    list_->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

int32_t ListBox::ItemData(int index) const {
    checkIndex(index);
    return list_->item(index)->data(kItemDataRole).toInt();
}

void ListBox::setItemData(int index, int32_t data) {
    checkIndex(index);
    list_->item(index)->setData(kItemDataRole, data);
}

std::string ListBox::Text() const { return List(ListIndex()); }

void ListBox::setTabStops(const std::vector<int>& dialogUnits) {
    tabStops_ = dialogUnits;
    // Tab stops matter only while painting, so a repaint is enough to apply them.
    list_->viewport()->update();
}

std::vector<int> ListBox::tabStopPixels() const {
    const int baseUnit = averageCharWidth(list_->font());
    std::vector<int> pixels;
    // Multiplying before dividing keeps precision: 30 units at a base of 7 give 210 / 4 = 52
    // pixels.
    for (int units : tabStops_) pixels.push_back(units * baseUnit / 4);
    return pixels;
}

int ListBox::FindStringExact(const std::string& text, int start) const {
    const QString wanted = QString::fromStdString(text);
    const int count = ListCount();
    for (int step = 1; step <= count; ++step) {
        // Starts after `start` and wraps, testing `start` itself last: with 5 items and start 3
        // the order is 4, 0, 1, 2, 3, and start -1 begins at 0. An empty list skips the loop, so
        // count is never zero here.
        const int i = (start + step) % count;
        if (list_->item(i)->text().compare(wanted, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

}  // namespace tabrook::ui
