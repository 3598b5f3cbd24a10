#include "Application.h"

#include "Form.h"
#include "SpinEdit.h"

#include <QAccessible>
#include <QFontDatabase>
#include <QMessageBox>

TApplication::TApplication(int& argc, char** argv, quorvel::RunContext& run)
    : QApplication(argc, argv)
    , run_(run) {
    // The program ends when its main window closes, also while the setting dialog is visible.
    setQuitOnLastWindowClosed(false);
    QAccessible::installFactory(&TForm::AccessibleFactory);
    QAccessible::installFactory(&TSpinEdit::AccessibleFactory);
}

TApplication::~TApplication() {
    QAccessible::removeFactory(&TSpinEdit::AccessibleFactory);
    QAccessible::removeFactory(&TForm::AccessibleFactory);
}

// The captions' Japanese glyphs travel with the program (fonts/captions.otf): where no installed font
// covers Japanese, as on a desktop with DejaVu alone, the font system falls back on them instead of
// drawing boxes. Adding a font makes the toolkit read the whole font list again, so it waits until a
// window with captions is first shown, and happens only on a system that lacks them.
void TApplication::ProvideCaptionGlyphs() {
    if (captionGlyphsChecked_)
        return;
    captionGlyphsChecked_ = true;
    if (!QFontDatabase::families(QFontDatabase::Japanese).isEmpty())
        return;
    Q_INIT_RESOURCE(captions);
    QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/captions.otf"));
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
