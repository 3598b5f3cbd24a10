// The toolkit floor: the least a Qt Widgets program with Quorvel's controls costs. The same two
// windows and controls, built in code, a one-second timer that does nothing, and nothing else: no
// settings file, no regional settings, no icon. Benchmarks measure the real program against it.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

namespace {

constexpr int kRows = 7;
constexpr int kLabelTop[kRows] = {8, 48, 89, 128, 168, 208, 248};
constexpr int kCheckBoxTop[kRows] = {10, 50, 89, 130, 170, 210, 250};
constexpr int kButtonTop[kRows] = {12, 52, 92, 132, 172, 212, 252};

void BuildMainWindow(QWidget& window) {
    window.setWindowTitle(QStringLiteral("Quorvel"));
    window.resize(167, 283);
    window.move(68, 112);
    for (int row = 0; row < kRows; ++row) {
        auto* label = new QLabel(QStringLiteral("00:00"), &window);
        label->setGeometry(16, kLabelTop[row], 53, 24);
        QFont font = label->font();
        font.setPixelSize(24);
        label->setFont(font);
        // The designed width is too narrow for the text at this height.
        label->adjustSize();
        QPalette palette = label->palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, Qt::blue);
        palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::blue);
        label->setPalette(palette);
        label->setEnabled(false);

        auto* checkBox = new QCheckBox(QString::number(row + 1), &window);
        checkBox->setGeometry(88, kCheckBoxTop[row], 29, 22);
    }
    // Buttons after the check boxes, so that the tab order visits the check boxes first.
    for (int row = 0; row < kRows; ++row) {
        auto* button = new QPushButton(QStringLiteral("set"), &window);
        button->setGeometry(120, kButtonTop[row], 32, 17);
    }
}

// The designed sizes as they are: nothing measures the texts, so no font is loaded for the Japanese
// captions until the dialog is first shown.
void BuildDialog(QWidget& dialog) {
    dialog.setWindowTitle(QStringLiteral("タイマー設定"));
    dialog.setFixedSize(263, 46);
    dialog.move(65, 15);

    auto* slot = new QLabel(QStringLiteral("1"), &dialog);
    slot->setGeometry(8, 12, 10, 20);
    QFont font = slot->font();
    font.setPixelSize(20);
    slot->setFont(font);

    auto* hours = new QSpinBox(&dialog);
    hours->setGeometry(32, 10, 50, 26);
    hours->setRange(0, 23);
    (new QLabel(QStringLiteral("時間"), &dialog))->setGeometry(88, 16, 24, 12);

    auto* minutes = new QSpinBox(&dialog);
    minutes->setGeometry(120, 10, 50, 26);
    minutes->setRange(0, 59);
    (new QLabel(QStringLiteral("分"), &dialog))->setGeometry(176, 16, 12, 12);

    (new QPushButton(QStringLiteral("開始"), &dialog))->setGeometry(200, 10, 48, 25);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    QWidget window;
    BuildMainWindow(window);
    QWidget dialog;
    BuildDialog(dialog);

    QTimer timer;
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, &window, [] {});
    timer.start();

    window.show();
    window.raise();
    return QApplication::exec();
}
