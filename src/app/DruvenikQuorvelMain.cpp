#include "DruvenikQuorvelMain.h"

#include "AccessibleWords.h"
#include "Application.h"
#include "DesignLook.h"
#include "DruvenikQuorvelSetting.h"
#include "ui_DruvenikQuorvelMain.h"

#include <QAccessible>
#include <QCloseEvent>

#include <cstdio>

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
constexpr std::array<Handler, TForm1::kRowCount> kCheckBoxHandlers{
    &TForm1::CheckBox1Change, &TForm1::CheckBox2Change, &TForm1::CheckBox3Change, &TForm1::CheckBox4Change,
    &TForm1::CheckBox5Change, &TForm1::CheckBox6Change, &TForm1::CheckBox7Change};
constexpr std::array<Handler, TForm1::kRowCount> kButtonHandlers{
    &TForm1::Button1Click, &TForm1::Button2Click, &TForm1::Button3Click, &TForm1::Button4Click,
    &TForm1::Button5Click, &TForm1::Button6Click, &TForm1::Button7Click};

} // namespace

TForm1::TForm1(WindowRun& windows)
    : FormWithSeam(QAccessible::Window, windows)
    , ui_(std::make_unique<Ui::TForm1>()) {
    ui_->setupUi(this);
    move(kMainWindowDesignPosition.left, kMainWindowDesignPosition.top);
    labels_ = {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label4, ui_->Label5, ui_->Label6, ui_->Label7};
    checkBoxes_ = {ui_->CheckBox1, ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4,
                   ui_->CheckBox5, ui_->CheckBox6, ui_->CheckBox7};
    buttons_ = {ui_->Button1, ui_->Button2, ui_->Button3, ui_->Button4,
                ui_->Button5, ui_->Button6, ui_->Button7};

    for (int row = 1; row <= kRowCount; ++row) {
        // Designer files carry point sizes only; the labels' font is 24 pixels high.
        QFont font = Label(row)->font();
        font.setPixelSize(24);
        Label(row)->setFont(font);
        Button(row)->setAccessibleName(Utf8(SetButtonName(row)));
        Windows().RowBuilt(*this, row);
        // Every connection runs its handler through RunHandler: no error unwinds through the toolkit.
        connect(CheckBox(row), &QCheckBox::toggled, this,
                [this, row] { RunHandler(Run(), [&] { (this->*kCheckBoxHandlers[row - 1])(); }); });
        // Only the user's clicks and keys, after the row's handler: the settings file keeps what the
        // user set.
        connect(CheckBox(row), &QCheckBox::clicked, this,
                [this, row] { RunHandler(Run(), [&] { Windows().Switched(*this, row); }); });
        connect(Button(row), &QPushButton::clicked, this,
                [this, row] { RunHandler(Run(), [&] { (this->*kButtonHandlers[row - 1])(); }); });
    }

    ScaleDesign();
    for (int row = 1; row <= kRowCount; ++row)
        Label(row)->adjustSize();
    ShowLabelFaces();

    Timer1.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, [this] { RunHandler(Run(), [this] { Timer1Timer(); }); });
    Timer1.start();

    RunHandler(Run(), [this] { FormCreate(); });
    KeepReachable(kMainWindowDesignPosition);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate() {
    Windows().LoadMainWindow(*Form1);
}

void TForm1::FormClose(TCloseAction& /*CloseAction*/) {
    Windows().SaveMainWindow(*this);
}

void TForm1::closeEvent(QCloseEvent* event) {
    event->setAccepted(Windows().Close(*this, [this](TCloseAction& action) { FormClose(action); }));
}

void TForm1::EndRun() {
    Timer1.stop();
    QCoreApplication::exit(0); // ends the loop also while the dialog is visible
}

void TForm1::SaveOnSessionEnd() {
    Windows().SaveOnSessionEnd(*this, [](std::string_view message) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    });
}

void TForm1::Timer1Timer() {
    Windows().Tick(*this);
}

void TForm1::ShowLabelFaces() {
    // The labels' blue and red were chosen for a light face: on a dark window colour each label draws
    // its own background in that face, with a disabled text that reads on it.
    const QColor window = palette().color(QPalette::Window);
    const bool ownFace = NeedsDesignFace(Rgb{static_cast<unsigned char>(window.red()),
                                             static_cast<unsigned char>(window.green()),
                                             static_cast<unsigned char>(window.blue())});
    const QColor disabledText =
        ownFace ? QColor(kDesignDisabledText.red, kDesignDisabledText.green, kDesignDisabledText.blue)
                : palette().color(QPalette::Disabled, QPalette::WindowText);
    for (QLabel* label : labels_) {
        QPalette own = label->palette();
        if (ownFace)
            own.setColor(QPalette::Window, QColor(kDesignFace.red, kDesignFace.green, kDesignFace.blue));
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
    Windows().Switch(*this, row);
}

void TForm1::ButtonClick(int row) {
    Form2->OpenSetting(row);
}

void TForm1::SetLabelEnabled(int row, bool enabled) {
    Label(row)->setEnabled(enabled);
}

void TForm1::SetLabelColor(int row, RowColor color) {
    const Rgb rgb = RgbOf(color);
    SetFontColor(Label(row), QColor(rgb.red, rgb.green, rgb.blue));
}

void TForm1::SetLabelCaption(int row, std::string_view caption) {
    SetCaption(Label(row), Latin1(caption));
}

void TForm1::SetRowWords(int row, std::string_view labelName, std::string_view checkBoxDescription,
                         std::string_view buttonDescription) {
    // Each setter tells screen readers of its change once; the caption's own change tells nothing, as the
    // label's name is set.
    Label(row)->setAccessibleName(Utf8(labelName));
    CheckBox(row)->setAccessibleDescription(Utf8(checkBoxDescription));
    Button(row)->setAccessibleDescription(Utf8(buttonDescription));
}
