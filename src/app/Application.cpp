#include "Application.h"

#include "Form.h"
#include "SpinEdit.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QMessageBox>

namespace {

// The captions' Japanese glyphs travel with the program (fonts/captions.otf): where no installed font
// covers Japanese, as on a desktop with DejaVu alone, the font system falls back on them instead of
// drawing boxes.
void UseOwnCaptionGlyphsWhereMissing() {
    if (QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/captions.otf"));
}

} // namespace

TApplication::TApplication(int& argc, char** argv, quorvel::RunContext& run)
    : QApplication(argc, argv)
    , run_(run) {
    // The program ends when its main window closes, also while the setting dialog is visible.
    setQuitOnLastWindowClosed(false);
    Q_INIT_RESOURCE(captions);
    UseOwnCaptionGlyphsWhereMissing();
    QAccessible::installFactory(&TForm::AccessibleFactory);
    QAccessible::installFactory(&TSpinEdit::AccessibleFactory);
}

TApplication::~TApplication() {
    QAccessible::removeFactory(&TSpinEdit::AccessibleFactory);
    QAccessible::removeFactory(&TForm::AccessibleFactory);
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // What escapes a handler that was not run through RunHandler takes the same road.
    bool handled = false;
    RunHandler(run_, [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

// The message is shown as it stands: a folder named "r<b>3" in a path is no markup.
quorvel::ErrorAnswer TApplication::ErrorBox(const std::string& title, const std::string& text) {
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok ? quorvel::ErrorAnswer::Ok : quorvel::ErrorAnswer::Cancel;
}
