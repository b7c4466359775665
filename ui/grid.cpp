// Grid over QTableWidget, without Qt's own headers: fixed rows are ordinary rows drawn grey.
#include "ui/grid.h"

#include <QHeaderView>
#include <QStringList>
#include <algorithm>

#include "ui/colors.h"
#include "ui/form.h"
#include "ui/toolkit_error.h"
#include "ui/twips.h"

namespace tabrook::ui {
namespace {
// Keeps a current cell and a count of fixed rows beside a QTableWidget, which holds the texts.
// styleRow gives each cell an item, and the text methods depend on that, so code that adds rows or
// columns must call it before cells are used. Property changes move row_ and col_ and then usually
// call showCurrent to bring Qt's highlight into line, while a click goes the other way, from Qt
// into cellClicked.
constexpr double kDefaultColWidthTwips = 600;
constexpr double kRowHeightTwips = 225;
}  // namespace

Grid::Grid(Form& form, const std::string& name)
    : Control(form, name, new QTableWidget(2, 2, &form.surface())),
      table_(static_cast<QTableWidget*>(widget_)) {
    table_->setObjectName(QString::fromStdString(name));
    table_->horizontalHeader()->hide();
    table_->verticalHeader()->hide();
    // Qt's own minimum could be taller than the row height set next, so it is lowered first.
    table_->verticalHeader()->setMinimumSectionSize(1);
    table_->verticalHeader()->setDefaultSectionSize(twipsToPixels(kRowHeightTwips));
    table_->horizontalHeader()->setDefaultSectionSize(twipsToPixels(kDefaultColWidthTwips));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setWordWrap(false);
    table_->setTextElideMode(Qt::ElideNone);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < Rows(); ++r) styleRow(r);
    // The current row starts below the header: with one fixed row that is row 1.
    row_ = selStartRow_ = fixedRows_;
    QObject::connect(table_, &QTableWidget::cellPressed, [this](int r, int c) { cellClicked(r, c); });
}

void Grid::checkCell(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= Cols())
        throw ToolkitError(uierr::InvalidPropertyValue, "cell " + std::to_string(row) + ", " +
                                                            std::to_string(col) + " is outside " + Name());
}

// Creates missing items and resets flags and background on existing ones, so it can be run again
// after the fixed count changes. An empty brush removes the grey from a row that is no longer
// fixed.
void Grid::styleRow(int row) {
    const bool fixed = row < fixedRows_;
    for (int c = 0; c < Cols(); ++c) {
        QTableWidgetItem* item = table_->item(row, c);
        if (!item) {
            item = new QTableWidgetItem();
            table_->setItem(row, c, item);
        }
        item->setFlags(fixed ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setBackground(fixed ? QBrush(toQColor(color::LightGrey)) : QBrush());
    }
}

void Grid::setRows(int rows) {
    // Keeping at least one row below the fixed ones means the clamps further down cannot push the
    // current row into the header.
    if (rows < 1 || rows <= fixedRows_)
        throw ToolkitError(uierr::InvalidPropertyValue, "a grid needs more rows than fixed rows");
    const int before = Rows();
    table_->setRowCount(rows);
    for (int r = before; r < rows; ++r) styleRow(r);
    // Cutting ten rows to four moves a current row of 7 to 3, the new last row.
    row_ = std::min(row_, rows - 1);
    selStartRow_ = std::min(selStartRow_, rows - 1);
    showCurrent();
}

void Grid::setCols(int cols) {
    if (cols < 1) throw ToolkitError(uierr::InvalidPropertyValue, "a grid needs a column");
    table_->setColumnCount(cols);
    // Columns just added have no items yet, so every row is styled again, not only new ones.
    for (int r = 0; r < Rows(); ++r) styleRow(r);
    col_ = std::min(col_, cols - 1);
}

void Grid::setFixedRows(int fixedRows) {
    if (fixedRows < 0 || fixedRows >= Rows())
        throw ToolkitError(uierr::InvalidPropertyValue, "a grid needs more rows than fixed rows");
    fixedRows_ = fixedRows;
    for (int r = 0; r < Rows(); ++r) styleRow(r);
    // Raising the count from 1 to 3 moves a current row of 1 down to 3.
    row_ = std::max(row_, fixedRows_);
    selStartRow_ = std::max(selStartRow_, fixedRows_);
    showCurrent();
}

void Grid::setRow(int row) {
    checkCell(row, col_);
    // A fixed row is accepted, which lets code select a header row and set its text; showCurrent
    // then clears the highlight.
    row_ = selStartRow_ = row;
    showCurrent();
}

void Grid::setCol(int col) {
    checkCell(row_, col);
    col_ = col;
    showCurrent();
}

void Grid::showCurrent() {
    if (row_ >= fixedRows_ && row_ < Rows() && col_ < Cols())
        table_->setCurrentCell(row_, col_);
    else
        table_->clearSelection();
}

std::string Grid::Text() const { return TextMatrix(row_, col_); }

void Grid::setText(const std::string& text) {
    checkCell(row_, col_);
    table_->item(row_, col_)->setText(QString::fromStdString(text));
}

std::string Grid::TextMatrix(int row, int col) const {
    checkCell(row, col);
    return table_->item(row, col)->text().toStdString();
}

double Grid::ColWidth(int col) const {
    // Row 0 always exists, so this tests the column alone.
    checkCell(0, col);
    // The width comes back from whole pixels, so it may differ slightly from the twips that were
    // set.
    return pixelsToTwips(table_->columnWidth(col));
}

void Grid::setColWidth(int col, double twips) {
    checkCell(0, col);
    table_->setColumnWidth(col, twipsToPixels(twips));
}

void Grid::AddItem(const std::string& line) {
    const int r = Rows();
    table_->setRowCount(r + 1);
    styleRow(r);
    // Empty parts are kept, so "a", two tabs and "c" leave the middle cell blank. Parts beyond the
    // last column are ignored, and missing ones leave their cells empty.
    const QStringList cells = QString::fromStdString(line).split('\t');
    for (int c = 0; c < Cols() && c < cells.size(); ++c) table_->item(r, c)->setText(cells[c]);
}

void Grid::setBackColor(uint32_t color) {
    Control::setBackColor(color);
    // The cells are painted on the table's viewport, a separate child widget, so that is what gets
    // the update.
    table_->viewport()->update();
}

void Grid::cellClicked(int row, int col) {
    // A press on a header row leaves the current cell where it was.
    if (row < fixedRows_) return;
    row_ = selStartRow_ = row;
    col_ = col;
}

}  // namespace tabrook::ui
