#pragma once

#include "Form.h"

#include <memory>

namespace Ui {
class TForm2;
}

// The timer setting dialog: hours and minutes from now give a row its new target.
class TForm2 : public TForm {
public:
    explicit TForm2(quorvel::RunContext& run);
    ~TForm2() override;

    // Hands the dialog to a row: shows the row's number, resets both boxes to 0 and shows the dialog.
    void OpenSetting(int row);

    void FormCreate();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TForm2> ui_;
};

extern TForm2* Form2;
