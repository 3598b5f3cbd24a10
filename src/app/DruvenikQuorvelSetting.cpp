#include "DruvenikQuorvelSetting.h"

#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "NumberText.h"
#include "SettingsDocument.h"
#include "SettingsFile.h"
#include "ui_DruvenikQuorvelSetting.h"

#include <QCheckBox>

using namespace quorvel;

TForm2* Form2 = nullptr;

TForm2::TForm2()
    : ui(std::make_unique<Ui::TForm2>()) {
    ui->setupUi(this);
    // A fixed frame: the dialog cannot be resized.
    setFixedSize(size());
    move(65, 15);

    // Designer files carry point sizes only; the row number is 20 pixels high.
    QFont font = ui->Label1->font();
    font.setPixelSize(20);
    ui->Label1->setFont(font);

    connect(ui->Button1, &QPushButton::clicked, this, [this] { RunHandler([this] { Button1Click(); }); });

    RunHandler([this] { FormCreate(); });
}

TForm2::~TForm2() = default;

void TForm2::FormCreate() {
    const SettingsDocument ini = SettingsDocument::Open(SettingsFilePath());
    Form2->SetTop(ini.ReadInteger("Form2", "Top", 15));
    Form2->SetLeft(ini.ReadInteger("Form2", "Left", 65));
}

void TForm2::showEvent(QShowEvent* event) {
    // Labels size themselves to their text. Measuring the Japanese texts loads a font of its own,
    // so it waits until the dialog is first shown.
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3})
        label->adjustSize();
    TForm::showEvent(event);
}

void TForm2::OpenSetting(int row) {
    ui->Label1->setText(QString::fromStdString(IntegerText(row)));
    ui->Label1->adjustSize();
    ui->SpinEdit1->SetValue(0);
    ui->SpinEdit2->SetValue(0);
    if (!isVisible()) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
        activateWindow();
    }
}

void TForm2::Button1Click() {
    const QString caption = ui->Label1->text();
    for (int row = 1; row <= TForm1::RowCount; ++row) {
        if (caption != QString::fromStdString(IntegerText(row)))
            continue;
        const int h = ui->SpinEdit1->Value();
        const DateTime now = ReadClock();
        const int m = ui->SpinEdit2->Value();
        Form1->SetTime[row - 1] = (h / 24.0 + now) + m / 1440.0;
        Form1->CheckBox(row)->setChecked(true);
        break;
    }
    setVisible(false);

    SettingsDocument ini = SettingsDocument::Open(SettingsFilePath());
    ini.WriteInteger("Form2", "Top", Top());
    ini.WriteInteger("Form2", "Left", Left());
}
