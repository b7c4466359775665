// Grid: rows and columns of text cells, a count of fixed (header) rows drawn grey, a current
// cell set by clicks, AddItem of a tab-separated line, column widths in twips and a background.
#pragma once

#include <QTableWidget>

#include "ui/control.h"

namespace tabrook::ui {

class Grid : public Control {
public:
    Grid(Form& form, const std::string& name);
    std::string Kind() const override { return "Grid"; }

    int Rows() const { return table_->rowCount(); }
    void setRows(int rows);
    int Cols() const { return table_->columnCount(); }
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int fixedRows);
    // The current cell.
    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    int SelStartRow() const { return selStartRow_; }
    // The current cell's text.
    std::string Text() const override;
    void setText(const std::string& text) override;
    std::string TextMatrix(int row, int col) const;
    double ColWidth(int col) const;
    void setColWidth(int col, double twips);
    // Appends one row; its cells are the line's tab-separated parts.
    void AddItem(const std::string& line);
    void setBackColor(uint32_t color) override;

    QTableWidget* table() const { return table_; }

private:
    void checkCell(int row, int col) const;
    void styleRow(int row);
    void cellClicked(int row, int col);
    // Highlights the current cell (fixed rows are never highlighted).
    void showCurrent();

    QTableWidget* table_;
    int fixedRows_ = 1;
    int row_ = 0, col_ = 0, selStartRow_ = 0;
};

}  // namespace tabrook::ui
