#include "Form.h"

#include "TimerRows.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <vector>

namespace {

// A plain widget's window would be exposed as a filler.
QAccessibleInterface* FormAccessibleFactory(const QString&, QObject* object) {
    if (auto* form = dynamic_cast<TForm*>(object))
        return new QAccessibleWidget(form, form->AccessibleRole());
    return nullptr;
}

} // namespace

TForm::TForm(QAccessible::Role role)
    : accessibleRole(role) {
    static const bool accessible = [] {
        QAccessible::installFactory(FormAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessible);
    // The focus shows from the first moment, not only once Tab has been pressed: every focus change
    // in the window keeps the style drawing it (a click or the window's activation would hide it).
    setAttribute(Qt::WA_KeyboardFocusChange);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() != this || testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        setAttribute(Qt::WA_KeyboardFocusChange);
        now->update();
    });
}

void TForm::ScaleDesign() {
    const QFont system = font();
    const double pixels =
        system.pixelSize() > 0 ? system.pixelSize() : system.pointSizeF() * logicalDpiY() / 72.0;
    const double ratio = quorvel::FontRatio(pixels);
    if (!(ratio > 1.0))
        return;
    const auto scaled = [ratio](int design) { return quorvel::ScaleByFont(design, ratio); };
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect place = child->geometry();
        child->setGeometry(scaled(place.x()), scaled(place.y()), scaled(place.width()),
                           scaled(place.height()));
        QFont own = child->font();
        if (child->testAttribute(Qt::WA_SetFont) && own.pixelSize() > 0) {
            own.setPixelSize(scaled(own.pixelSize()));
            child->setFont(own);
        }
    }
    resize(scaled(width()), scaled(height()));
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // A push button outside a dialog leaves Return and Enter to its window.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isEnabled()) {
            button->click();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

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
