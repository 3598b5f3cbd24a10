#include "Application.h"

#include <QFileInfo>

#include <cstdlib>

namespace {

TApplication::ErrorDialog errorDialog;
bool errorDialogOpen = false;

QMessageBox::StandardButton AskUser(const QString& title, const QString& text) {
    if (errorDialog)
        return errorDialog(title, text);
    return QMessageBox::critical(nullptr, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok);
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    // The program ends when its main window closes, also while the setting dialog is visible.
    setQuitOnLastWindowClosed(false);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error.what());
    }
    return false;
}

QString TApplication::Title() {
    return QFileInfo(applicationFilePath()).completeBaseName();
}

QString TApplication::ErrorText(std::string_view message) {
    QString text = QString::fromUtf8(message.data(), qsizetype(message.size()));
    if (!text.endsWith(u'.'))
        text += u'.';
    return text +
           QStringLiteral(
               "\r\n\r\nPress OK to ignore and risk data corruption.\r\nPress Cancel to kill the program.");
}

void TApplication::ShowException(std::string_view message) {
    if (errorDialogOpen)
        std::_Exit(0);
    errorDialogOpen = true;
    const QMessageBox::StandardButton answer = AskUser(Title(), ErrorText(message));
    errorDialogOpen = false;
    if (answer != QMessageBox::Ok)
        std::_Exit(0);
}

void TApplication::SetErrorDialog(ErrorDialog dialog) {
    errorDialog = std::move(dialog);
}
