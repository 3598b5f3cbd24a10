#pragma once

#include <QWidget>

// A top-level window of the program, placed by the position of its frame's top-left corner: the
// position the window system reports for it and the one it restores.
class TForm : public QWidget {
public:
    using QWidget::QWidget;

    int Top() const { return pos().y(); }
    int Left() const { return pos().x(); }
    void SetTop(int top) { move(pos().x(), top); }
    void SetLeft(int left) { move(left, pos().y()); }
};
