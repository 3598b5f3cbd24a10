#include "Form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <vector>

QPoint TForm::FramePosition() const {
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return pos();
    // The normal geometry is that of the client area, in the frame the window had before.
    const QRect normal = normalGeometry();
    if (!normal.isValid())
        return pos();
    return normal.topLeft() - normalFrameOffset;
}

void TForm::moveEvent(QMoveEvent* event) {
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        normalFrameOffset = geometry().topLeft() - frameGeometry().topLeft();
    QWidget::moveEvent(event);
}

void TForm::KeepReachable(quorvel::WindowPoint design) {
    std::vector<quorvel::ScreenRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        screens.push_back({area.x(), area.y(), std::int64_t{area.x()} + area.width(),
                           std::int64_t{area.y()} + area.height()});
    }
    // Before the window is first shown the window system may not have told its frame yet; a title bar
    // is then taken to be as high as the style draws one.
    const int titleBar = std::max(geometry().y() - frameGeometry().y(),
                                  style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
    const quorvel::WindowPoint placed =
        quorvel::PlaceWindow({Left(), Top()}, design, frameGeometry().width(), titleBar, screens);
    if (placed != quorvel::WindowPoint{Left(), Top()})
        move(placed.left, placed.top);
}
