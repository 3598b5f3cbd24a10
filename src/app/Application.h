#pragma once

#include "FormHandlers.h"

#include <QApplication>
#include <QMessageBox>

#include <functional>
#include <string_view>
#include <utility>

// The application object: owns the event loop and reports errors that escape an event handler.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The error dialog (quorvel::ReportError): the message, OK to go on, Cancel to end the program at
    // once (exit status 0, nothing saved). A second error while the dialog is open ends the program
    // the same way.
    static void ShowException(std::string_view message);

    // Replaces the message box (tests answer it); an empty function restores the real one.
    using ErrorDialog = std::function<QMessageBox::StandardButton(const QString& title, const QString& text)>;
    static void SetErrorDialog(ErrorDialog dialog);
};

// Runs an event handler of the program; an error that escapes it goes to the error dialog. Returns
// whether the handler ran to its end.
template <class Handler> bool RunHandler(Handler&& handler) noexcept {
    return quorvel::RunHandler(std::forward<Handler>(handler), &TApplication::ShowException);
}

using quorvel::CreateForm;
