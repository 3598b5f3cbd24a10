#pragma once

#include "Application.h"
#include "Clock.h"
#include "DruvenikQuorvelMain.h"
#include "DruvenikQuorvelSetting.h"
#include "SettingsFile.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Both windows created as the program creates them, with the clock, the settings file and the error
// dialog in the test's hands.
class WindowsTest : public ::testing::Test {
protected:
    static constexpr quorvel::DateTime Start = 45366.38368634259; // 2024-03-15 09:12:30.5

    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        iniPath = folder.filePath(QStringLiteral("quorvel.ini")).toStdString();
        quorvel::SetSettingsFilePathForTesting(iniPath);
        quorvel::SetClockSource([this] { return now; });
        TApplication::SetErrorDialog([this](const QString& title, const QString& text) {
            errors.push_back(text);
            titles.push_back(title);
            return answer;
        });
    }

    // Separate from SetUp so that a test can lay down a settings file first.
    void CreateWindows() {
        CreateForm(Form1);
        CreateForm(Form2);
    }

    void TearDown() override {
        delete Form2;
        Form2 = nullptr;
        delete Form1;
        Form1 = nullptr;
        TApplication::SetErrorDialog({});
        quorvel::SetClockSource({});
        quorvel::SetSettingsFilePathForTesting(std::nullopt);
    }

    template <class T> static T* Find(QWidget* window, const char* name) {
        T* child = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    std::string ReadIni() const {
        std::ifstream in(iniPath, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    void WriteIni(const std::string& bytes) const { std::ofstream(iniPath, std::ios::binary) << bytes; }
    bool IniExists() const { return std::ifstream(iniPath).good(); }

    static QColor FontColor(QLabel* label) {
        return label->palette().color(QPalette::Active, QPalette::WindowText);
    }

    QTemporaryDir folder;
    std::string iniPath;
    quorvel::DateTime now = Start;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::vector<QString> errors;
    std::vector<QString> titles;
};

inline const QColor Blue(0, 0, 255);
inline const QColor Red(255, 0, 0);

// One minute and one second as day fractions.
inline constexpr double Minute = 1.0 / 1440;
inline constexpr double Second = 1.0 / 86400;
