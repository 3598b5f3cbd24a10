#include "DruvenikQuorvelSetting.h"

#include "AccessibleWords.h"
#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "NumberText.h"
#include "ui_DruvenikQuorvelSetting.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace quorvel;

TForm2* Form2 = nullptr;

TForm2::TForm2(WindowRun& windows)
    : FormWithSeam(QAccessible::Dialog, windows)
    , ui_(std::make_unique<Ui::TForm2>()) {
    ui_->setupUi(this);

    // Designer files carry point sizes only; the row number is 20 pixels high.
    QFont font = ui_->Label1->font();
    font.setPixelSize(20);
    ui_->Label1->setFont(font);
    ScaleDesign();
    // A fixed frame: the dialog cannot be resized.
    setFixedSize(size());
    move(kSettingDialogDesignPosition.left, kSettingDialogDesignPosition.top);

    connect(ui_->Button1, &QPushButton::clicked, this,
            [this] { RunHandler(Run(), [this] { Button1Click(); }); });

    RunHandler(Run(), [this] { FormCreate(); });
    KeepReachable(kSettingDialogDesignPosition);
    if (Form1)
        KeepClearOf(*Form1, Windows().DialogOpensClear());
}

TForm2::~TForm2() = default;

void TForm2::FormCreate() {
    Windows().LoadSettingDialog(*Form2);
}

void TForm2::showEvent(QShowEvent* event) {
    // Labels size themselves to their text. Measuring the Japanese texts loads a font of its own,
    // so it waits until the dialog is first shown; so does the program's own font for them, where the
    // system has none.
    if (auto* application = dynamic_cast<TApplication*>(QCoreApplication::instance()))
        application->ProvideCaptionGlyphs();
    for (QLabel* label : {ui_->Label1, ui_->Label2, ui_->Label3})
        label->adjustSize();
    TForm::showEvent(event);
}

void TForm2::OpenSetting(int row) {
    Windows().OpenSetting(*this, row);
}

std::string TForm2::RowCaption() const {
    return ui_->Label1->text().toStdString();
}

int TForm2::HoursValue() const {
    return ui_->SpinEdit1->Value();
}

int TForm2::MinutesValue() const {
    return ui_->SpinEdit2->Value();
}

void TForm2::SetRowCaption(std::string_view caption) {
    ui_->Label1->setText(QString::fromUtf8(caption.data(), qsizetype(caption.size())));
    ui_->Label1->adjustSize();
}

void TForm2::SetBoxValues(int hours, int minutes) {
    ui_->SpinEdit1->SetValue(hours);
    ui_->SpinEdit2->SetValue(minutes);
}

void TForm2::SetHoursDescription(std::string_view words) {
    ui_->SpinEdit1->setAccessibleDescription(QString::fromUtf8(words.data(), qsizetype(words.size())));
}

void TForm2::ShowForHours() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    ui_->SpinEdit1->setFocus(Qt::OtherFocusReason);
    ui_->SpinEdit1->selectAll();
    show();
    activateWindow();
}

void TForm2::Button1Click() {
    Windows().Start(*this, *Form1);
}
