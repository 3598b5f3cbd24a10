/*
 * Start-up sets the regional separators and the common controls first, then creates both windows
 * inside one guarded handler, so a failure there ends the program with no window shown. The main
 * window is shown next, and the message loop offers each message to keyboard navigation before
 * normal dispatch. After the loop both windows are destroyed by hand, while their objects still
 * exist, and the accessibility annotations end last.
 */
#include "Accessible.h"
#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "DruvenikQuorvelSetting.h"
#include "FormatSettings.h"

#include <commctrl.h>

#include <memory>

namespace {

// Keyboard navigation (Tab between controls, Space on a check box) in the program's two windows.
bool IsNavigation(MSG& message) {
    const HWND window = GetAncestor(message.hwnd, GA_ROOT);
    if (!window)
        return false;
    if ((Form1 && window == Form1->Handle()) || (Form2 && window == Form2->Handle()))
        return IsDialogMessageW(window, &message) != FALSE;
    return false;
}

} // namespace

// The command line is not read: the program has no options.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show) {
    quorvel::LoadRegionalSettings();

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS;
    InitCommonControlsEx(&controls);

    std::unique_ptr<TForm1> mainForm;
    std::unique_ptr<TForm2> settingForm;
    const bool created = RunHandler([&] {
        CreateForm(Form1);
        // Ownership is taken before the second window is built, so an exception from that step
        // still leaves the first one owned.
        mainForm.reset(Form1);
        CreateForm(Form2);
        settingForm.reset(Form2);
    });
    if (!created)
        return 0;

    Form1->ShowFirst(show);

    MSG message;
    // GetMessageW gives 0 for WM_QUIT and -1 for an error; comparing with > 0 ends the loop on
    // both, where a plain truth test would go on after -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsNavigation(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    Form2->Destroy();
    Form1->Destroy();
    EndAccessibleAnnotations();
    return 0;
}
