#include "Application.h"

#include "ErrorDialog.h"

#include <QFontDatabase>

namespace {

TApplication::ErrorDialog errorDialog;

// The message is shown as it stands: a folder named "r<b>3" in a path is no markup.
QMessageBox::StandardButton AskUser(const QString& title, const QString& text) {
    if (errorDialog)
        return errorDialog(title, text);
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

quorvel::ErrorAnswer ErrorDialogAnswer(const std::string& title, const std::string& text) {
    return AskUser(QString::fromStdString(title), QString::fromStdString(text)) == QMessageBox::Ok
               ? quorvel::ErrorAnswer::Ok
               : quorvel::ErrorAnswer::Cancel;
}

// The captions' Japanese glyphs travel with the program (fonts/captions.otf): where no installed font
// covers Japanese, as on a desktop with DejaVu alone, the font system falls back on them instead of
// drawing boxes.
void UseOwnCaptionGlyphsWhereMissing() {
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/captions.otf"));
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv) {
    // The program ends when its main window closes, also while the setting dialog is visible.
    setQuitOnLastWindowClosed(false);
    Q_INIT_RESOURCE(captions);
    UseOwnCaptionGlyphsWhereMissing();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowException(error.what());
    }
    return false;
}

void TApplication::ShowException(std::string_view message) {
    quorvel::ReportError(message, ErrorDialogAnswer);
}

void TApplication::SetErrorDialog(ErrorDialog dialog) {
    errorDialog = std::move(dialog);
}
