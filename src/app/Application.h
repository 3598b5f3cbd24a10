#pragma once

#include "CreateForm.h"
#include "RunContext.h"
#include "RunHandler.h"

#include <QApplication>

#include <string>
#include <string_view>
#include <utility>

// The application object: owns the event loop and reports errors that escape an event handler in the
// run's error dialog. It installs what screen readers are told of the program's windows and spin edits
// for as long as it exists.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv, quorvel::RunContext& run);
    ~TApplication() override;

    bool notify(QObject* receiver, QEvent* event) override;

    // Before a window with the Japanese captions is first drawn: where no installed font has glyphs for
    // them, the program's own captions font is added. Once a run; the font stays for the run.
    void ProvideCaptionGlyphs();

    // The error dialog's box (quorvel::ErrorDialogFunction): the message as plain text, the error icon,
    // OK and Cancel, OK the default; closing the box counts as Cancel.
    static quorvel::ErrorAnswer ErrorBox(const std::string& title, const std::string& text);

private:
    quorvel::RunContext& run_;
    bool captionGlyphsChecked_ = false;
};

// Every handler of the program runs through RunHandler, its errors reported in the run's error dialog
// (quorvel::ReportHandlerError): OK to go on, Cancel to end the program at once (exit status 0, nothing
// saved), as does a second error while the dialog is open.
using quorvel::CreateForm;
using quorvel::RunHandler;
