// Image (a picture that can be clicked), PictureStrip (one picture cut into equal cells, taken
// by number) and LineControl (a design-time line; it has end points, not a position or size).
#pragma once

#include <QLabel>
#include <QPixmap>
#include <functional>

#include "ui/control.h"

namespace tabrook::ui {

class Image : public Control {
public:
    Image(Form& form, const std::string& name);
    ~Image() override;
    std::string Kind() const override { return "Image"; }
    QPixmap Picture() const { return picture_; }
    void setPicture(const QPixmap& picture);

    std::function<void()> Click;

private:
    class ClickFilter;
    QLabel* label_;
    QPixmap picture_;
    std::unique_ptr<ClickFilter> filter_;
};

class PictureStrip : public Control {
public:
    PictureStrip(Form& form, const std::string& name);
    std::string Kind() const override { return "PictureClip"; }
    void setPicture(const QPixmap& strip, int cols, int rows);
    int Cols() const { return cols_; }
    int Rows() const { return rows_; }
    int CellCount() const { return cols_ * rows_; }
    // Cell n (0-based, row by row).
    QPixmap GraphicCell(int n) const;

private:
    QPixmap strip_;
    int cols_ = 1, rows_ = 1;
};

class LineControl : public Control {
public:
    LineControl(Form& form, const std::string& name, double x1, double y1, double x2, double y2,
                uint32_t color);
    std::string Kind() const override { return "Line"; }
    double X1() const { return x1_; }
    double Y1() const { return y1_; }
    double X2() const { return x2_; }
    double Y2() const { return y2_; }
    uint32_t BorderColor() const { return color_; }
    void setEnds(double x1, double y1, double x2, double y2);
    // A line has no Left, Top, Width or Height: asking raises error 438.
    double Left() const override;
    double Top() const override;
    double Width() const override;
    double Height() const override;

private:
    double x1_, y1_, x2_, y2_;
    uint32_t color_;
};

}  // namespace tabrook::ui
