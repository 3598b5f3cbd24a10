#pragma once

#include "Clock.h"
#include "CloseAction.h"
#include "Form.h"
#include "RowDisplay.h"

#include <QCheckBox>
#include <QTimer>

#include <array>
#include <memory>
#include <string_view>

class QLabel;
class QPushButton;

namespace Ui {
class TForm1;
}

// The main window: seven timer rows, each a remaining-time label, an on/off check box and a "set"
// button, redrawn once a second.
class TForm1 : public FormWithSeam<quorvel::MainWindowSeam> {
public:
    explicit TForm1(quorvel::WindowRun& windows);
    ~TForm1() override;

    static constexpr int kRowCount = quorvel::kRowCount;

    // The rows' target moments: element N-1 belongs to row N.
    std::array<quorvel::DateTime, kRowCount> SetTime{};

    QTimer Timer1;

    QLabel* Label(int row) const { return labels_[row - 1]; }
    QCheckBox* CheckBox(int row) const { return checkBoxes_[row - 1]; }
    QPushButton* Button(int row) const { return buttons_[row - 1]; }

    void FormCreate();
    void FormClose(quorvel::TCloseAction& CloseAction);
    void Timer1Timer();

    void CheckBox1Change() { CheckBoxChange(1); }
    void CheckBox2Change() { CheckBoxChange(2); }
    void CheckBox3Change() { CheckBoxChange(3); }
    void CheckBox4Change() { CheckBoxChange(4); }
    void CheckBox5Change() { CheckBoxChange(5); }
    void CheckBox6Change() { CheckBoxChange(6); }
    void CheckBox7Change() { CheckBoxChange(7); }

    void Button1Click() { ButtonClick(1); }
    void Button2Click() { ButtonClick(2); }
    void Button3Click() { ButtonClick(3); }
    void Button4Click() { ButtonClick(4); }
    void Button5Click() { ButtonClick(5); }
    void Button6Click() { ButtonClick(6); }
    void Button7Click() { ButtonClick(7); }

    // Saves what a close saves, without closing, each time it is called: for the end of the session, a
    // stop signal or the loss of the display. An error goes to standard error.
    void SaveOnSessionEnd();

    // The main window as the core reads, assigns and shows it.
    std::array<quorvel::DateTime, kRowCount>& Targets() override { return SetTime; }
    const std::array<quorvel::DateTime, kRowCount>& Targets() const override { return SetTime; }
    bool Checked(int row) const override { return CheckBox(row)->isChecked(); }
    // The box's toggled signal runs the row's handler, and only when the state changes.
    void SetChecked(int row, bool checked) override { CheckBox(row)->setChecked(checked); }
    void SetLabelEnabled(int row, bool enabled) override;
    void SetLabelColor(int row, quorvel::RowColor color) override;
    void SetLabelCaption(int row, std::string_view caption) override;
    void SetRowWords(int row, std::string_view labelName, std::string_view checkBoxDescription,
                     std::string_view buttonDescription) override;
    void EndRun() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CheckBoxChange(int row);
    void ButtonClick(int row);
    void ShowLabelFaces();

    std::unique_ptr<Ui::TForm1> ui_;
    std::array<QLabel*, kRowCount> labels_{};
    std::array<QCheckBox*, kRowCount> checkBoxes_{};
    std::array<QPushButton*, kRowCount> buttons_{};
};

extern TForm1* Form1;
