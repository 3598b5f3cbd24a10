/*
 * Gives the program's top-level windows their scaling, focus mark, key handling and placement on
 * the screens. ScaleDesign hands the window's direct children a FormStyle and stores the ratio in
 * scale_, which KeepReachable reads later, so a window is scaled before it is placed. The placing
 * methods gather frame and screen rectangles from Qt, let the quorvel functions decide, and move
 * the window only when the answer differs from where it stands. While the window is maximised or
 * full screen, its position comes from the normal geometry and the frame offset that moveEvent
 * last recorded.
 */
#include "Form.h"

#include "DesignLook.h"
#include "WindowKeys.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <vector>

namespace {

// The platform's style with the check boxes' squares scaled like the rest of the design and edged to
// stand out from the window, and a focus mark along the edges of the focused push button, check box or
// spin edit.
class FormStyle : public QProxyStyle {
public:
    FormStyle(double ratio, QObject* owner)
        : ratio_(ratio) {
        // QWidget::setStyle takes no ownership, so the window as parent is what deletes the style.
        setParent(owner);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int own = QProxyStyle::pixelMetric(metric, option, widget);
        // Other metrics pass through unscaled.
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return quorvel::ScaleByFont(own, ratio_);
        return own;
    }
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // Runs after the base call, because the edge has to lie over the square already painted.
        if (element == PE_IndicatorCheckBox)
            DrawSquareEdge(option, painter);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // The qualified call inside the lambda goes to the base class; calling this override again
        // would recurse without end. A focused check box's square is painted during that call too,
        // so its edge lands in the same image as the mark.
        if ((element == CE_PushButton || element == CE_CheckBox) && Focused(option))
            DrawMarked(option, painter,
                       [&](QPainter* p) { QProxyStyle::drawControl(element, option, p, widget); });
        else
            QProxyStyle::drawControl(element, option, painter, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        if (control == CC_SpinBox && Focused(option))
            DrawMarked(option, painter,
                       [&](QPainter* p) { QProxyStyle::drawComplexControl(control, option, p, widget); });
        else
            QProxyStyle::drawComplexControl(control, option, painter, widget);
    }

private:
    static bool Focused(const QStyleOption* option) {
        // Qt sets the second flag from the window's WA_KeyboardFocusChange attribute, which
        // TForm's constructor sets and its focus handler restores.
        return (option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange);
    }

    // The check box's square gets an edge that stands out from the window (quorvel::CheckBoxEdgeColor),
    // over the one the style drew.
    void DrawSquareEdge(const QStyleOption* option, QPainter* painter) const {
        const QColor window = option->palette.color(QPalette::Window);
        const quorvel::Rgb edge = quorvel::CheckBoxEdgeColor({static_cast<unsigned char>(window.red()),
                                                              static_cast<unsigned char>(window.green()),
                                                              static_cast<unsigned char>(window.blue())});
        const QColor colour(edge.red, edge.green, edge.blue);
        const QRect square = option->rect;
        // At least one pixel, so that the edge cannot vanish at a small ratio.
        const int width = std::max(1, quorvel::ScaleByFont(1, ratio_));
        painter->fillRect(square.left(), square.top(), square.width(), width, colour);
        // QRect::bottom() is the last row inside, hence the + 1. With top 0, height 13 and width
        // 2, bottom() is 12 and the strip starts at 11, covering rows 11 and 12. The right edge
        // works the same way.
        painter->fillRect(square.left(), square.bottom() + 1 - width, square.width(), width, colour);
        painter->fillRect(square.left(), square.top(), width, square.height(), colour);
        painter->fillRect(square.right() + 1 - width, square.top(), width, square.height(), colour);
    }

    // The control as the style draws it, with each pixel of the mark black or white, whichever stands
    // out more from both the pixel it covers (the window's colour where the control leaves it showing)
    // and the window.
    template <class Draw> static void DrawMarked(const QStyleOption* option, QPainter* painter, Draw draw) {
        const QRect place = option->rect;
        const qreal scale = painter->device()->devicePixelRatioF();
        // The image is sized in device pixels to stay sharp on scaled screens: a control of 100 by
        // 30 at a scale of 1.5 gets 150 by 45.
        QImage control((QSizeF(place.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        control.setDevicePixelRatio(scale);
        // A new QImage holds undefined pixels, and the alpha read below must be 0 wherever the
        // control paints nothing.
        control.fill(Qt::transparent);
        {
            // A new painter starts with default settings, so those of the caller's painter are
            // copied. The block ends this painter before the image's pixels are read and changed.
            QPainter own(&control);
            own.setFont(painter->font());
            own.setPen(painter->pen());
            own.setBrush(painter->brush());
            own.setRenderHints(painter->renderHints());
            // The option's rectangle may start anywhere in the widget, while the image starts at
            // 0,0.
            own.translate(-place.topLeft());
            draw(&own);
        }
        const QColor window = option->palette.color(QPalette::Window);
        const int band = qRound(quorvel::kFocusMarkWidth * scale);
        for (int y = 0; y < control.height(); ++y) {
            for (int x = 0; x < control.width(); ++x) {
                // Skips the inside, leaving a frame `band` device pixels wide along the four
                // edges.
                if (x >= band && y >= band && x < control.width() - band && y < control.height() - band)
                    continue;
                const QColor pixel = control.pixelColor(x, y);
                // Blends one channel over the window's colour, as the eye will see it.
                // pixelColor() returns colours that are not premultiplied, so the weighting by
                // alpha belongs here: black at alpha 128 over 255 gives 255 * 127 / 255 = 127.
                const auto over = [alpha = pixel.alpha()](int own, int behind) {
                    return static_cast<unsigned char>((own * alpha + behind * (255 - alpha)) / 255);
                };
                const quorvel::Rgb mark = quorvel::FocusMarkColor(
                    {{over(pixel.red(), window.red()), over(pixel.green(), window.green()),
                      over(pixel.blue(), window.blue())},
                     {static_cast<unsigned char>(window.red()), static_cast<unsigned char>(window.green()),
                      static_cast<unsigned char>(window.blue())}});
                // qRgb() is fully opaque, so the mark also shows where the control left the pixel
                // transparent.
                control.setPixel(x, y, qRgb(mark.red, mark.green, mark.blue));
            }
        }
        painter->drawImage(place.topLeft(), control);
    }

    double ratio_;
};

// The work areas of every screen, where windows may stand.
std::vector<quorvel::ScreenRect> WorkAreas() {
    std::vector<quorvel::ScreenRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        // Right and bottom are exclusive: x 0 and width 1920 give 1920, where QRect::right() would
        // give 1919. Widening before the addition keeps the sum from overflowing an int.
        areas.push_back({area.x(), area.y(), std::int64_t{area.x()} + area.width(),
                         std::int64_t{area.y()} + area.height()});
    }
    return areas;
}

} // namespace

TForm::TForm(QAccessible::Role role, quorvel::WindowRun& windows)
    : accessibleRole_(role)
    , windows_(windows) {
    // The focus shows from the first moment, not only once Tab has been pressed: every focus change
    // in the window keeps the style drawing it (a click or the window's activation would hide it).
    setAttribute(Qt::WA_KeyboardFocusChange);
    // `now` is null when no widget of the program has the focus. With the attribute still set
    // there is nothing to restore; otherwise the newly focused control is repainted, since it may
    // have been drawn without its mark.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!now || now->window() != this || testAttribute(Qt::WA_KeyboardFocusChange))
            return;
        setAttribute(Qt::WA_KeyboardFocusChange);
        now->update();
    });
}

QAccessibleInterface* TForm::AccessibleFactory(const QString&, QObject* object) {
    // Null for other objects lets Qt go on to its other accessibility factories.
    if (auto* form = dynamic_cast<TForm*>(object))
        return new QAccessibleWidget(form, form->AccessibleRole());
    return nullptr;
}

void TForm::ScaleDesign() {
    const QFont system = font();
    // pixelSize() is -1 for a font set in points, which is then converted: 9 points at 96 dpi are
    // 9 * 96 / 72 = 12 pixels.
    const double pixels =
        system.pixelSize() > 0 ? system.pixelSize() : system.pointSizeF() * logicalDpiY() / 72.0;
    // The whole window fits on the screen it opens on.
    const QRect area = screen() ? screen()->availableGeometry() : QRect();
    const double ratio = quorvel::FittingFontRatio(quorvel::FontRatio(pixels), {width(), height()},
                                                   FrameExtent(), {area.width(), area.height()});
    scale_ = ratio;
    auto* style = new FormStyle(ratio, this);
    // Done before the early return below, so the focus mark and the square's edge also appear when
    // nothing is scaled.
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        child->setStyle(style);
    // The design is only ever enlarged; a ratio of 1 or less leaves the geometry alone.
    if (!(ratio > 1.0))
        return;
    const auto scaled = [ratio](int design) { return quorvel::ScaleByFont(design, ratio); };
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Reads the current geometry as the design's, so a second call would enlarge it again.
        // Call it once, after the controls exist and before the size is fixed.
        const QRect place = child->geometry();
        child->setGeometry(scaled(place.x()), scaled(place.y()), scaled(place.width()),
                           scaled(place.height()));
        QFont own = child->font();
        // Only a font set on the control itself in pixels is scaled, such as the 20 pixels TForm2
        // gives Label1. Inherited fonts already follow the system font, and scaling them would
        // count its size twice.
        if (child->testAttribute(Qt::WA_SetFont) && own.pixelSize() > 0) {
            own.setPixelSize(scaled(own.pixelSize()));
            child->setFont(own);
        }
    }
    resize(scaled(width()), scaled(height()));
}

void TForm::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Null when the focus is on something other than a push button, or nowhere; the last argument
    // below is then false.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    switch (quorvel::ActionOfKey(key == Qt::Key_Return || key == Qt::Key_Enter ? quorvel::WindowKey::Return
                                 : key == Qt::Key_Escape                       ? quorvel::WindowKey::Escape
                                                                               : quorvel::WindowKey::Other,
                                 event->modifiers() != Qt::NoModifier, accessibleRole_ == QAccessible::Dialog,
                                 button && button->isEnabled())) {
    case quorvel::KeyAction::PressFocusedButton:
        button->click();
        return;
    case quorvel::KeyAction::HideDialog:
        // Goes through the close event, as the title bar's close button does.
        close();
        return;
    case quorvel::KeyAction::None:
        break;
    }
    QWidget::keyPressEvent(event);
}

QPoint TForm::FramePosition() const {
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return pos();
    // The normal geometry is that of the client area, in the frame the window had before.
    const QRect normal = normalGeometry();
    // Without a valid normal geometry the current position is the best answer left.
    if (!normal.isValid())
        return pos();
    // With the client area at 108,131 and an offset of 8,31 the frame's corner is 100,100.
    return normal.topLeft() - normalFrameOffset_;
}

void TForm::moveEvent(QMoveEvent* event) {
    // In the excluded states the last normal offset is kept, because FramePosition needs it to
    // work back to the normal frame.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        normalFrameOffset_ = geometry().topLeft() - frameGeometry().topLeft();
    QWidget::moveEvent(event);
}

void TForm::KeepReachable(quorvel::WindowPoint design) {
    quorvel::WindowPoint placed =
        quorvel::PlaceWindow({Left(), Top()}, design, frameGeometry().width(), TitleBarHeight(), WorkAreas());
    // A window that a larger font made larger shows whole on the screen its title bar is on.
    const quorvel::PixelSize extent = FrameExtent();
    const quorvel::PixelSize frame{width() + extent.width, height() + extent.height};
    // Looks up the screen at the middle of the frame's top edge, one pixel down. If no screen
    // holds that point, or the design was not enlarged, PlaceWindow's result stands, so an
    // unscaled window may still hang partly off the screen.
    if (const QScreen* on = QGuiApplication::screenAt({placed.left + frame.width / 2, placed.top + 1});
        on && scale_ > 1.0) {
        const QRect area = on->availableGeometry();
        placed = quorvel::KeepInside(placed, frame,
                                     {area.x(), area.y(), std::int64_t{area.x()} + area.width(),
                                      std::int64_t{area.y()} + area.height()});
    }
    if (placed != quorvel::WindowPoint{Left(), Top()})
        move(placed.left, placed.top);
}

void TForm::KeepClearOf(const TForm& other, bool positionMissing) {
    const quorvel::WindowPoint at{Left(), Top()};
    // The height is added up from title bar and client area, because frameGeometry() may not
    // include a title bar before the window is shown.
    const quorvel::ScreenRect otherFrame{other.Left(), other.Top(),
                                         std::int64_t{other.Left()} + other.frameGeometry().width(),
                                         std::int64_t{other.Top()} + other.TitleBarHeight() + other.height()};
    const quorvel::WindowPoint placed =
        quorvel::PlaceClearOf(at, positionMissing, frameGeometry().width(), TitleBarHeight() + height(),
                              otherFrame, other.TitleBarHeight(), WorkAreas());
    if (placed != at)
        move(placed.left, placed.top);
}

quorvel::PixelSize TForm::FrameExtent() const {
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    // Both bottoms are inclusive, so their difference is exactly the lower border. Before the
    // frame is known, the result is 0 wide and one title bar high.
    return {frame.width() - client.width(), TitleBarHeight() + (frame.bottom() - client.bottom())};
}

int TForm::TitleBarHeight() const {
    // Takes the larger of the two: with no frame yet and a style height of 24 the result is 24,
    // and with a real frame top of 31 it is 31.
    return std::max(geometry().y() - frameGeometry().y(),
                    style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this));
}
