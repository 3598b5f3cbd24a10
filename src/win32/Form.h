#pragma once

#include "Accessible.h"
#include "Controls.h"
#include "Win32.h"
#include "WindowContract.h"
#include "WindowPlacement.h"
#include "WindowRun.h"

#include <cstdint>
#include <optional>

// A top-level window of the program. Its layout is designed at 96 pixels per inch and scaled to the
// resolution of the monitor it is on; its position is the frame's top-left corner in screen pixels,
// read and set through the same pair of calls (GetWindowRect, SetWindowPos), so that it never drifts.
// It works in the run it was made in: its handlers and its controls read the run's clock and regional
// settings, use its settings file and report their errors in its error dialog, and what the window does
// is the run's (quorvel::WindowRun).
class TForm {
public:
    TForm(const TForm&) = delete;
    TForm& operator=(const TForm&) = delete;

    HWND Handle() const { return handle_; }
    quorvel::RunContext& Run() const { return windows_.Run(); }
    quorvel::WindowRun& Windows() const { return windows_; }

    std::int32_t FrameTop() const;
    std::int32_t FrameLeft() const;
    void SetFrameTop(std::int32_t top);
    void SetFrameLeft(std::int32_t left);

    bool Visible() const;
    // Showing activates the window and restores it if minimised.
    void SetVisible(bool visible);

    // The first showing of the main window, as the launch asks for it (STARTUPINFO's wShowWindow, as
    // wWinMain's show command passes it on): minimised without taking the foreground, maximised, or
    // normal and active; a request for no window at all shows it normally.
    void ShowFirst(int command);

    // Ends the window and its controls (the end of the program).
    void Destroy();

protected:
    struct Design {
        const wchar_t* className;
        const wchar_t* caption;
        DWORD style;
        int clientWidth, clientHeight; // at 96 pixels per inch
        quorvel::WindowPoint position; // of the frame, in screen pixels
        // A window hidden at start-up gets its controls when it is first shown, or first needs them.
        bool controlsWhenShown = false;
    };

    TForm(quorvel::WindowRun& windows, Accessibility& accessibility)
        : windows_(windows)
        , accessibility_(accessibility) {}
    ~TForm();

    // What screen readers are told of the window and its controls.
    Accessibility& ScreenReaders() const { return accessibility_; }
    // What the window's controls are made in.
    ControlParent AsParent() const { return {handle_, Run(), accessibility_}; }

    // Creates the window, hidden, at the design's position, with its controls unless they wait.
    void CreateHandle(const Design& design);
    // Makes the controls (CreateControls, then ApplyDpi) if they do not exist yet.
    void EnsureControls();
    // The control that takes the focus when the window is next activated.
    void SetFocusedControl(HWND control) { focusedControl_ = control; }
    // Moves the window to its design position when its title bar would lie on no monitor's work area; a
    // window scaled up by a larger font moves up or left as far as it must to show whole on its
    // monitor (quorvel::KeepInside).
    void KeepOnScreen();
    // A window for which the settings file held no position (`positionMissing`) moves off `other`'s
    // title bar where it covers it, as at a large system font (quorvel::PlaceClearOf).
    void KeepClearOf(const TForm& other, bool positionMissing);

    int Dpi() const { return dpi_; }
    // The resolution the design is laid out for: the monitor's, raised by the ratio of a system font
    // larger than the design's, as far as the whole window fits on the monitor's work area.
    int LayoutDpi() const { return layoutDpi_; }
    // Design pixels at LayoutDpi().
    int Scaled(int designPixels) const;

    virtual void CreateControls() = 0;
    // Fonts and control places for Dpi().
    virtual void ApplyDpi() = 0;
    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The messages every window of the program handles: the answer, or nothing for the system's default
    // handling.
    void OnActivate(int state);
    void OnSetFocus();
    LRESULT OnGetDefId();
    std::optional<LRESULT> OnNotify(const NMHDR& header);
    void OnShowWindow(bool shown);
    void OnDpiChanged(int newDpi, const RECT& suggested);
    RECT FrameRect() const;
    void MoveFrame(int left, int top);
    void FitClientArea();
    void SetIcons();

    quorvel::WindowRun& windows_;
    Accessibility& accessibility_;
    HWND handle_ = nullptr;
    Design design_{};
    void SetDpi(int newDpi);

    int dpi_ = 96;
    int layoutDpi_ = 96;
    bool hasControls_ = false;
    HWND focusedControl_ = nullptr;
    bool movingFromCode_ = false;
    POINT movingTo_{};
};

// A window of the program that implements its seam of the window contract (quorvel::MainWindowSeam,
// quorvel::SettingDialogSeam) itself: the position here, once for both windows, the rest in the window.
template <class Seam> class FormWithSeam : public TForm, public Seam {
public:
    std::int32_t Top() const override { return FrameTop(); }
    std::int32_t Left() const override { return FrameLeft(); }
    void SetTop(std::int32_t top) override { SetFrameTop(top); }
    void SetLeft(std::int32_t left) override { SetFrameLeft(left); }

protected:
    using TForm::TForm;
};
