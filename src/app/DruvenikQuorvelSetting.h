#pragma once

#include "Form.h"

#include <memory>
#include <string>
#include <string_view>

namespace Ui {
class TForm2;
}

// The timer setting dialog: hours and minutes from now give a row its new target.
class TForm2 : public FormWithSeam<quorvel::SettingDialogSeam> {
public:
    explicit TForm2(quorvel::WindowRun& windows);
    ~TForm2() override;

    // Hands the dialog to a row: shows the row's number, resets both boxes to 0 and shows the dialog.
    void OpenSetting(int row);

    void FormCreate();
    void Button1Click();

    // The dialog as "開始" reads and hides it, and as it is handed to a row.
    std::string RowCaption() const override;
    int HoursValue() const override;
    int MinutesValue() const override;
    void Hide() override { setVisible(false); }
    void SetRowCaption(std::string_view caption) override;
    void SetBoxValues(int hours, int minutes) override;
    void SetHoursDescription(std::string_view words) override;
    bool Visible() const override { return isVisible(); }
    void ShowForHours() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TForm2> ui_;
};

extern TForm2* Form2;
