#pragma once

#include "CloseAction.h"
#include "Controls.h"
#include "Form.h"

#include <array>
#include <optional>
#include <string_view>

// The main window: seven timer rows, each a remaining-time label, an on/off check box and a "set"
// button, redrawn once a second.
class TForm1 final : public FormWithSeam<quorvel::MainWindowSeam> {
public:
    TForm1(quorvel::WindowRun& windows, Accessibility& accessibility);

    TButton Button1, Button2, Button3, Button4, Button5, Button6, Button7;
    TCheckBox CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7;
    TLabel Label1, Label2, Label3, Label4, Label5, Label6, Label7;
    static constexpr UINT_PTR Timer1 = 1;
    // Once, after the window's first paint: the names and descriptions for screen readers.

    // The rows' target moments: element N-1 belongs to row N.
    std::array<quorvel::DateTime, quorvel::kRowCount> SetTime{};

    TLabel& Label(int row) { return *labels_[row - 1]; }
    TCheckBox& CheckBox(int row) { return *checkBoxes_[row - 1]; }
    const TCheckBox& CheckBox(int row) const { return *checkBoxes_[row - 1]; }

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

    // What the settings file reads and writes.
    std::array<quorvel::DateTime, quorvel::kRowCount>& Targets() override { return SetTime; }
    const std::array<quorvel::DateTime, quorvel::kRowCount>& Targets() const override { return SetTime; }
    bool Checked(int row) const override { return CheckBox(row).Checked(); }
    void SetChecked(int row, bool checked) override { CheckBox(row).SetChecked(checked); }

protected:
    void CreateControls() override;
    void ApplyDpi() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The window's messages: the answer, or nothing for the window's default handling.
    std::optional<LRESULT> OnCommand(int id, int code);
    void OnTimer(UINT_PTR timer);
    std::optional<LRESULT> OnCtlColorStatic(HDC dc, HWND control);
    void OnClose();
    void OnEndSession(bool sessionEnds);
    void OnDestroy();

    void CheckBoxChange(int row);
    void ButtonClick(int row);
    void Close();
    // A row as the core shows it.
    void SetLabelEnabled(int row, bool enabled) override;
    void SetLabelColor(int row, quorvel::RowColor color) override;
    void SetLabelCaption(int row, std::string_view caption) override;
    void SetRowWords(int row, std::string_view labelName, std::string_view checkBoxDescription,
                     std::string_view buttonDescription) override;
    void EndRun() override;

    std::array<TLabel*, quorvel::kRowCount> labels_{};
    std::array<TCheckBox*, quorvel::kRowCount> checkBoxes_{};
    std::array<TButton*, quorvel::kRowCount> buttons_{};
    quorvel::GdiObject<HFONT> font_;
    quorvel::GdiObject<HFONT> labelFont_;
};

extern TForm1* Form1;
