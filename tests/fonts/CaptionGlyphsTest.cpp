// The captions on a system whose fonts cannot draw Japanese, as a fresh Debian 12 with nothing but
// libqt6widgets6 and its DejaVu fonts: fontconfig is told of DejaVu alone before the program starts.
#include "WindowsTest.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include <cstdio>

namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu");

// Whether the font draws every character of the text with a glyph of its own, its fallbacks included:
// glyph 0 is the box a font draws for a character it lacks.
bool DrawsEveryCharacter(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    for (const QGlyphRun& run : runs) {
        for (quint32 glyph : run.glyphIndexes()) {
            if (glyph == 0)
                return false;
        }
    }
    return !runs.isEmpty();
}

class CaptionGlyphsTest : public WindowsTest {
protected:
    void SetUp() override {
        if (!QFile::exists(kDejaVu))
            GTEST_SKIP() << "no DejaVu fonts in " << kDejaVu.toStdString();
        WindowsTest::SetUp();
    }
};

// The control: no installed font covers Japanese, the system's font lacks the captions' characters,
// and the program's own font is there to fall back on from the moment the setting dialog shows (not
// before: the start-up does not pay for it).
TEST_F(CaptionGlyphsTest, OnlyTheProgramsFontHasTheGlyphs) {
    CreateWindows();
    EXPECT_EQ(QFontDatabase::families(QFontDatabase::Japanese), QStringList{});
    const QRawFont system = QRawFont::fromFont(QApplication::font());
    EXPECT_TRUE(system.familyName().startsWith(QStringLiteral("DejaVu")))
        << system.familyName().toStdString();
    EXPECT_FALSE(system.supportsCharacter(U'開'));
    EXPECT_FALSE(QFontDatabase::hasFamily(QStringLiteral("Quorvel Captions")));
    Form2->show();
    EXPECT_TRUE(QFontDatabase::hasFamily(QStringLiteral("Quorvel Captions")));
}

// Every caption of the setting dialog, its title among them, in the font its widget draws with once
// it is shown.
TEST_F(CaptionGlyphsTest, TheSettingDialogDrawsEveryCaption) {
    CreateWindows();
    Form2->show();
    EXPECT_TRUE(DrawsEveryCharacter(Form2->windowTitle(), Form2->font()));
    int captions = 0;
    for (QWidget* widget : Form2->findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        if (text.isEmpty())
            continue;
        ++captions;
        EXPECT_TRUE(DrawsEveryCharacter(text, widget->font()))
            << widget->objectName().toStdString() << ": " << text.toStdString();
    }
    EXPECT_EQ(captions, 4); // the row number, 時間, 分, 開始
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir cache;
    const QString config = cache.filePath(QStringLiteral("fonts.conf"));
    if (FILE* file = std::fopen(config.toLocal8Bit().constData(), "w")) {
        std::fprintf(file,
                     "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                     "<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n",
                     kDejaVu.toLocal8Bit().constData(), cache.path().toLocal8Bit().constData());
        std::fclose(file);
    }
    qputenv("FONTCONFIG_FILE", config.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each test makes its own application object (WindowsTest.h).
    return RUN_ALL_TESTS();
}
