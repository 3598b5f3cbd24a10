#include "DruvenikQuorvelSetting.h"

#include "AccessibleWords.h"
#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "NumberText.h"
#include "RowStart.h"
#include "SettingsSteps.h"
#include "ui_DruvenikQuorvelSetting.h"

#include <QKeyEvent>
#include <QLineEdit>

using namespace quorvel;

TForm2* Form2 = nullptr;

namespace {

// The dialog as "開始" reads and hides it.
class StartAccess final : public FormPositionOf<SettingDialogAccess> {
public:
    StartAccess(TForm2& form, const Ui::TForm2& ui)
        : FormPositionOf(form)
        , form_(form)
        , ui_(ui) {}

    std::string RowCaption() const override { return ui_.Label1->text().toStdString(); }
    int HoursValue() const override { return ui_.SpinEdit1->Value(); }
    int MinutesValue() const override { return ui_.SpinEdit2->Value(); }
    void Hide() override { form_.setVisible(false); }

private:
    TForm2& form_;
    const Ui::TForm2& ui_;
};

} // namespace

TForm2::TForm2(RunContext& run)
    : TForm(QAccessible::Dialog, run)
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
        KeepClearOf(*Form1, Run().settingsRecord.dialogPositionMissing);
}

TForm2::~TForm2() = default;

void TForm2::FormCreate() {
    FormPosition dialog(*Form2);
    LoadSettingDialogSettings(dialog, Run());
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
    ui_->Label1->setText(QString::fromStdString(IntegerText(row)));
    ui_->Label1->adjustSize();
    ui_->SpinEdit1->SetValue(0);
    ui_->SpinEdit2->SetValue(0);
    ui_->SpinEdit1->setAccessibleDescription(QString::fromStdString(TimerName(row)));
    if (!isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        // Opened ready to type the hours: a Space or Return meant for "set" starts nothing.
        ui_->SpinEdit1->setFocus(Qt::OtherFocusReason);
        ui_->SpinEdit1->selectAll();
        show();
        activateWindow();
    }
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Escape does what the close box does: the dialog hides and nothing is stored.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    TForm::keyPressEvent(event);
}

void TForm2::Button1Click() {
    StartAccess dialog(*this, *ui_);
    TForm1Access window(*Form1);
    StartRow(dialog, window, Run());
}
