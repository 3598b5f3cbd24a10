#include "Accessible.h"
#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "DruvenikQuorvelSetting.h"
#include "RunContext.h"
#include "WindowRun.h"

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
    // What the run needs besides its windows, made before any of them: the user's regional settings
    // are read once, here, for the whole run.
    quorvel::RunContext run{.formatSettings = quorvel::LoadRegionalSettings(),
                            .errors = quorvel::ErrorReporting(&ErrorBox)};

    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS;
    InitCommonControlsEx(&controls);

    // What screen readers are told of the windows' controls, and the service it is told to: it ends
    // after the windows.
    Accessibility accessibility;
    // What the run of the two windows does, beside the run: made before them, ended after them.
    quorvel::WindowRun windows(run);
    std::unique_ptr<TForm1> mainForm;
    std::unique_ptr<TForm2> settingForm;
    const bool created = RunHandler(run, [&] {
        CreateForm(Form1, windows, accessibility);
        mainForm.reset(Form1);
        CreateForm(Form2, windows, accessibility);
        settingForm.reset(Form2);
    });
    if (!created)
        return 0;

    Form1->ShowFirst(show);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsNavigation(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    Form2->Destroy();
    Form1->Destroy();
    return 0;
}
