#include "DruvenikQuorvelMain.h"

#include "AccessibleWords.h"
#include "Application.h"
#include "DesignLook.h"
#include "DruvenikQuorvelSetting.h"
#include "SettingsSteps.h"
#include "ui_DruvenikQuorvelMain.h"

#include <QAccessible>
#include <QCloseEvent>

using namespace quorvel;

TForm1* Form1 = nullptr;

namespace {

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Labels size themselves to their text. Unchanged values change nothing and cause no repaint.
void SetCaption(QLabel* label, const QString& text) {
    if (label->text() == text)
        return;
    label->setText(text);
    label->adjustSize();
}

void SetFontColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    if (palette.color(QPalette::Active, QPalette::WindowText) == color &&
        palette.color(QPalette::Inactive, QPalette::WindowText) == color)
        return;
    palette.setColor(QPalette::Active, QPalette::WindowText, color);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
    label->setPalette(palette);
}

using Handler = void (TForm1::*)();
constexpr std::array<Handler, TForm1::RowCount> checkBoxHandlers{
    &TForm1::CheckBox1Change, &TForm1::CheckBox2Change, &TForm1::CheckBox3Change, &TForm1::CheckBox4Change,
    &TForm1::CheckBox5Change, &TForm1::CheckBox6Change, &TForm1::CheckBox7Change};
constexpr std::array<Handler, TForm1::RowCount> buttonHandlers{
    &TForm1::Button1Click, &TForm1::Button2Click, &TForm1::Button3Click, &TForm1::Button4Click,
    &TForm1::Button5Click, &TForm1::Button6Click, &TForm1::Button7Click};

} // namespace

TForm1::TForm1()
    : TForm(QAccessible::Window)
    , ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    move(MainWindowDesignPosition.left, MainWindowDesignPosition.top);
    labels = {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7};
    checkBoxes = {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4,
                  ui->CheckBox5, ui->CheckBox6, ui->CheckBox7};
    buttons = {ui->Button1, ui->Button2, ui->Button3, ui->Button4, ui->Button5, ui->Button6, ui->Button7};

    for (int row = 1; row <= RowCount; ++row) {
        // Designer files carry point sizes only; the labels' font is 24 pixels high.
        QFont font = Label(row)->font();
        font.setPixelSize(24);
        Label(row)->setFont(font);
        Button(row)->setAccessibleName(Utf8(SetButtonName(row)));
        SetDescription(row, OffDescription);
        connect(CheckBox(row), &QCheckBox::toggled, this, checkBoxHandlers[row - 1]);
        // Only the user's clicks and keys, after the row's handler: the settings file keeps what the
        // user set.
        connect(CheckBox(row), &QCheckBox::clicked, this,
                [this, row] { RunHandler([&] { SaveRowSwitched(MainWindowSettings(*this), row); }); });
        connect(Button(row), &QPushButton::clicked, this, buttonHandlers[row - 1]);
    }

    ScaleDesign();
    for (int row = 1; row <= RowCount; ++row)
        Label(row)->adjustSize();
    ShowLabelFaces();

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1.start();

    RunHandler([this] { FormCreate(); });
    KeepReachable(MainWindowDesignPosition);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    MainWindowSettings window(*Form1);
    LoadMainWindowSettings(window);
}

void TForm1::FormClose(TCloseAction& /*CloseAction*/) {
    const MainWindowSettings window(*this);
    SaveMainWindowSettings(window);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A close whose saving failed is abandoned: the window stays open and a later close tries again.
    event->ignore();
    TCloseAction action = TCloseAction::caFree;
    if (!RunHandler([&] { FormClose(action); }))
        return;
    if (action == TCloseAction::caFree) {
        event->accept();
        Timer1.stop();
        QCoreApplication::exit(0); // ends the loop also while the dialog is visible
    }
}

void TForm1::SaveOnSessionEnd() {
    TCloseAction action = TCloseAction::caFree;
    FormClose(action);
}

void TForm1::Timer1Timer() {
    for (int row = 1; row <= RowCount; ++row) {
        if (CheckBox(row)->isChecked())
            ShowRow(row);
    }
}

void TForm1::ShowRow(int row) {
    const RowDisplay shown = quorvel::ShowRow(SetTime[row - 1]);
    const Rgb color = RgbOf(shown.color);
    SetFontColor(Label(row), QColor(color.red, color.green, color.blue));
    SetCaption(Label(row), Latin1(shown.caption));
    SetDescription(row, RowDescription(shown));
}

void TForm1::SetDescription(int row, std::string_view description) {
    // Told again only when the words change: once a minute, or when the target is reached. Each setter
    // tells screen readers of its change once; the caption's own change tells nothing, as the label's
    // name is set.
    const QString name = Utf8(LabelName(row, description));
    if (Label(row)->accessibleName() == name)
        return;
    Label(row)->setAccessibleName(name);
    CheckBox(row)->setAccessibleDescription(Utf8(CheckBoxDescription(row, description)));
}

void TForm1::ShowLabelFaces() {
    // The labels' blue and red were chosen for a light face: on a dark window colour each label draws
    // its own background in that face, with a disabled text that reads on it.
    const QColor window = palette().color(QPalette::Window);
    const bool ownFace = NeedsDesignFace(Rgb{static_cast<unsigned char>(window.red()),
                                             static_cast<unsigned char>(window.green()),
                                             static_cast<unsigned char>(window.blue())});
    const QColor disabledText =
        ownFace ? QColor(DesignDisabledText.red, DesignDisabledText.green, DesignDisabledText.blue)
                : palette().color(QPalette::Disabled, QPalette::WindowText);
    for (QLabel* label : labels) {
        QPalette own = label->palette();
        if (ownFace)
            own.setColor(QPalette::Window, QColor(DesignFace.red, DesignFace.green, DesignFace.blue));
        own.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
        if (own != label->palette())
            label->setPalette(own);
        label->setAutoFillBackground(ownFace);
    }
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange)
        ShowLabelFaces();
    TForm::changeEvent(event);
}

void TForm1::CheckBoxChange(int row) {
    if (CheckBox(row)->isChecked()) {
        Label(row)->setEnabled(true);
    } else {
        Label(row)->setEnabled(false);
        SetCaption(Label(row), Latin1(OffCaption));
        SetDescription(row, OffDescription);
    }
}

void TForm1::ButtonClick(int row) {
    Form2->OpenSetting(row);
}
