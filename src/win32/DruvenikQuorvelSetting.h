#pragma once

#include "Controls.h"
#include "Form.h"

#include <optional>

// The timer setting dialog: hours and minutes from now give a row its new target.
class TForm2 final : public FormWithSeam<quorvel::SettingDialogSeam> {
public:
    TForm2(quorvel::WindowRun& windows, Accessibility& accessibility);

    TLabel Label1, Label2, Label3;
    TSpinEdit SpinEdit1, SpinEdit2;
    TButton Button1;

    // Hands the dialog to a row: shows the row's number, resets both boxes to 0 and shows the dialog.
    void OpenSetting(int row);

    void FormCreate();
    void Button1Click();

    // What "開始" reads and hides, and the hand-over to a row.
    std::string RowCaption() const override { return Label1.Caption(); }
    int HoursValue() const override { return SpinEdit1.Value(); }
    int MinutesValue() const override { return SpinEdit2.Value(); }
    void Hide() override { SetVisible(false); }
    void SetRowCaption(std::string_view caption) override { Label1.SetCaption(caption); }
    void SetBoxValues(int hours, int minutes) override;
    void SetHoursDescription(std::string_view words) override;
    bool Visible() const override { return TForm::Visible(); }
    void ShowForHours() override;

protected:
    void CreateControls() override;
    void ApplyDpi() override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The window's messages: the answer, or nothing for the window's default handling.
    void OnCommand(int id, int code);
    std::optional<LRESULT> OnNotify(const NMHDR& header);
    void OnClose();

    quorvel::GdiObject<HFONT> font_;
    quorvel::GdiObject<HFONT> japaneseFont_;
    quorvel::GdiObject<HFONT> numberFont_;
};

extern TForm2* Form2;
