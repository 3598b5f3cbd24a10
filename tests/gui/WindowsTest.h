#pragma once

#include "Application.h"
#include "DruvenikQuorvelMain.h"
#include "DruvenikQuorvelSetting.h"
#include "RunContext.h"
#include "TestApplication.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

// Both windows created as the program creates them, in a run of the test's own with the application
// object made on it: the clock stands at `now` until a test moves it (or reads `clockReading`), the
// settings file lies in a fresh folder, and the error dialog notes what it is shown and answers
// `answer`.
class WindowsTest : public ::testing::Test {
protected:
    static constexpr quorvel::DateTime kStart = 45366.38368634259; // 2024-03-15 09:12:30.5

    void SetUp() override { ASSERT_TRUE(folder_.isValid()); }

    // A run on the test's clock, settings file and error dialog, with the regional settings given.
    quorvel::RunContext RunWith(const quorvel::TFormatSettings& settings) {
        return quorvel::RunContext{
            .clock = quorvel::Clock([this] { return clockReading_(); }),
            .formatSettings = settings,
            .settingsFile = quorvel::RunSettingsFile(iniPath_),
            .errors = quorvel::ErrorReporting([this](const std::string& title, const std::string& text) {
                errors_.push_back(QString::fromStdString(text));
                titles_.push_back(QString::fromStdString(title));
                return answer_ == QMessageBox::Ok ? quorvel::ErrorAnswer::Ok : quorvel::ErrorAnswer::Cancel;
            })};
    }

    // Separate from SetUp so that a test can lay down a settings file first. The run must outlive the
    // windows, which TearDown deletes.
    void CreateWindows() { CreateWindows(run_); }
    void CreateWindows(quorvel::RunContext& in) {
        quorvel::WindowRun& windows = windowRuns_.emplace_back(in);
        CreateForm(Form1, windows);
        CreateForm(Form2, windows);
    }

    void TearDown() override {
        delete Form2;
        Form2 = nullptr;
        delete Form1;
        Form1 = nullptr;
    }

    template <class T> static T* Find(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    std::string ReadIni() const {
        std::ifstream in(iniPath_, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void WriteIni(const std::string& bytes) const { std::ofstream(iniPath_, std::ios::binary) << bytes; }
    bool IniExists() const { return std::ifstream(iniPath_).good(); }

    static QColor FontColor(QLabel* label) {
        return label->palette().color(QPalette::Active, QPalette::WindowText);
    }

    QTemporaryDir folder_;
    std::string iniPath_ = folder_.filePath(QStringLiteral("quorvel.ini")).toStdString();
    quorvel::DateTime now_ = kStart;
    std::function<quorvel::DateTime()> clockReading_ = [this] { return now_; };
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
    std::vector<QString> errors_;
    std::vector<QString> titles_;
    quorvel::RunContext run_ = RunWith({});
    TestApplication application_{run_};
    // What each run of the windows does, beside its run (the program's main makes one so).
    std::list<quorvel::WindowRun> windowRuns_;
};

inline const QColor kBlue(0, 0, 255);
inline const QColor kRed(255, 0, 0);

// One minute and one second as day fractions.
inline constexpr double kMinute = 1.0 / 1440;
inline constexpr double kSecond = 1.0 / 86400;
