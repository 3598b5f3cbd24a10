#include "Application.h"

#include "ErrorDialog.h"

quorvel::ErrorAnswer ErrorBox(const std::string& title, const std::string& text) {
    // Modal for the whole program, as the ticks go on behind it.
    const int answer =
        MessageBoxW(nullptr, Wide(text).c_str(), Wide(title).c_str(),
                    MB_ICONERROR | MB_OKCANCEL | MB_DEFBUTTON1 | MB_TASKMODAL | MB_SETFOREGROUND);
    return answer == IDOK ? quorvel::ErrorAnswer::Ok : quorvel::ErrorAnswer::Cancel;
}
