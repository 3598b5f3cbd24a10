#pragma once

#include "DesignLook.h"
#include "RunContext.h"
#include "WindowContract.h"
#include "WindowRun.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QWidget>

// A top-level window of the program, placed by the position of its frame's top-left corner: the
// position the window system reports for it and the one it restores. It works in the run it was made
// in: its handlers and its controls read the run's clock and regional settings, use its settings file
// and report their errors in its error dialog, and what the window does is the run's (quorvel::WindowRun).
class TForm : public QWidget {
public:
    // Screen readers are told the window's role (an application window or a dialog) and its title.
    TForm(QAccessible::Role role, quorvel::WindowRun& windows);

    QAccessible::Role AccessibleRole() const { return accessibleRole_; }
    quorvel::RunContext& Run() const { return windows_.Run(); }
    quorvel::WindowRun& Windows() const { return windows_; }

    // What screen readers are told of a window of the program (the application object installs it): a
    // plain widget's window would be exposed as a filler.
    static QAccessibleInterface* AccessibleFactory(const QString& className, QObject* object);

    // A maximised window's position is the one it returns to, its normal frame position.
    int Top() const { return FramePosition().y(); }
    int Left() const { return FramePosition().x(); }
    void SetTop(int top) { move(pos().x(), top); }
    void SetLeft(int left) { move(left, pos().y()); }

    // Moves the window to its design position when no part of its title bar would be on a screen; a
    // window scaled up by a larger font moves up or left as far as it must to show whole on its screen
    // (quorvel::KeepInside).
    void KeepReachable(quorvel::WindowPoint design);
    // A window for which the settings file held no position (`positionMissing`) moves off `other`'s
    // title bar where it covers it, as at a large system font (quorvel::PlaceClearOf).
    void KeepClearOf(const TForm& other, bool positionMissing);
    // The title bar's height; before the window is first shown the window system may not have told its
    // frame yet, and a title bar is then taken to be as high as the style draws one.
    int TitleBarHeight() const;

    // Whether the window system tells where the program's windows are.
    static bool PositionKnown() { return PlatformTellsPositions(QGuiApplication::platformName()); }
    // Wayland keeps windows' places to itself: a window's position reads as 0,0 there.
    static bool PlatformTellsPositions(const QString& platformName) {
        return !platformName.startsWith(QLatin1String("wayland"));
    }

protected:
    // Scales the design (the window's size, its controls' places, their own pixel fonts and the check
    // boxes' squares) by the system font's ratio to the design's, as far as the whole window still fits
    // on its screen (quorvel::FittingFontRatio); at the design's font nothing changes.
    // The controls draw a focus mark that stands out in every colour scheme.
    void ScaleDesign();
    // The keys the window handles itself (quorvel::ActionOfKey): Return and keypad Enter press the push
    // button that has the focus, as in a dialog; Escape hides the setting dialog.
    void keyPressEvent(QKeyEvent* event) override;

    void moveEvent(QMoveEvent* event) override;

private:
    QPoint FramePosition() const;
    // How much wider and higher the frame is than the client area.
    quorvel::PixelSize FrameExtent() const;

    // How far the client area lies inside the frame while the window is neither maximised, full
    // screen nor minimised: a maximised window's frame may differ.
    QPoint normalFrameOffset_;
    QAccessible::Role accessibleRole_;
    quorvel::WindowRun& windows_;
    double scale_ = 1.0; // the design's, by the system font
};

// A window of the program that implements its seam of the window contract (quorvel::MainWindowSeam,
// quorvel::SettingDialogSeam) itself: the position here, once for both windows, the rest in the window.
template <class Seam> class FormWithSeam : public TForm, public Seam {
public:
    using TForm::TForm;

    std::int32_t Top() const override { return TForm::Top(); }
    std::int32_t Left() const override { return TForm::Left(); }
    void SetTop(std::int32_t top) override { TForm::SetTop(top); }
    void SetLeft(std::int32_t left) override { TForm::SetLeft(left); }
    bool PositionKnown() const override { return TForm::PositionKnown(); }
};
