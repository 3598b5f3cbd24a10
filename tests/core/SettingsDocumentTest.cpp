/*
 * Checks how a settings document is read from an INI file, changed and written back, down to the
 * exact bytes. Most tests put a file into a fresh temporary folder, open it, make typed writes and
 * compare the file with the expected text. A write through the document rewrites the whole file at
 * once, while Store only changes the document until Save. Throughout, the document in memory has
 * to equal what parsing the file would give, even where a written line reads back as something
 * else. The remaining tests bound how often the file is read and how much memory a large one
 * takes.
 */
#include "SettingsDocument.h"
#include "SettingsFile.h"

#include "RowName.h"
#include "TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>

#ifndef _WIN32
#include <cstdio>
#include <cstring>

#include <sys/wait.h>
#include <unistd.h>
#endif

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using namespace std::string_view_literals;

const TFormatSettings kDot{',', '.', ':'};

using test_files::FileBytes;
using test_files::OpenDocument;
using test_files::PutFile;
using test_files::TempFolder;

// --- One read and one write on a file as a user may have left it ---

enum class Kind { Integer, Boolean, Decimal };

// For a read, value is the default.
struct Access {
    Kind kind;
    std::string_view section;
    std::string_view key;
    // A double holds each 32-bit integer and both truth values exactly, so one field serves all
    // three kinds and results can be compared with EXPECT_EQ.
    double value;
};

double Read(const SettingsDocument& document, const Access& a) {
    switch (a.kind) {
    case Kind::Integer:
        return document.ReadInteger(a.section, a.key, static_cast<std::int32_t>(a.value));
    case Kind::Boolean:
        return document.ReadBool(a.section, a.key, a.value != 0) ? 1 : 0;
    case Kind::Decimal:
        return document.ReadDateTime(a.section, a.key, a.value, kDot);
    }
    // Reached only by a value that is none of the enumerators; the switch has no default, so a
    // compiler can still warn when a new kind is not handled.
    return -1;
}

void Write(SettingsDocument& document, const Access& a) {
    switch (a.kind) {
    case Kind::Integer:
        return document.WriteInteger(a.section, a.key, static_cast<std::int32_t>(a.value));
    case Kind::Boolean:
        return document.WriteBool(a.section, a.key, a.value != 0);
    case Kind::Decimal:
        return document.WriteDateTime(a.section, a.key, a.value, kDot);
    }
}

struct RewriteCase {
    const char* name;
    // A view and not a C string, because one row holds a NUL byte in the middle of its text, where
    // a conversion from a char pointer would stop.
    std::string_view file;
    Access read;
    // What Read gives before the write: the stored value, or the default in read.value when the
    // key is not found or its text does not fit the kind. Booleans appear as 1 or 0.
    double readResult;
    Access write;
    // The complete file after the write. It also shows what a rewrite normalizes: CRLF line ends,
    // trimmed keys and values, and one empty line between ordinary sections.
    std::string_view rewritten;
};

void PrintTo(const RewriteCase& c, std::ostream* out) {
    *out << c.name;
}

// The argument is the default when the result is used as a read and the new value when it is used
// as a write. The defaults 112 and 68 differ from the values stored in the files, so a row shows
// whether the file or the default answered.
constexpr Access Top(double value) {
    return {Kind::Integer, "Form1", "Top", value};
}
constexpr Access Left(double value) {
    return {Kind::Integer, "Form1", "Left", value};
}
constexpr Access Timer1(bool value) {
    return {Kind::Boolean, "TimerEn", "1", value ? 1.0 : 0.0};
}

// "{" and "[" differ by 0x20, just as a small letter differs from its capital, so folding case by
// that bit alone would take Top{ for Top[ and read 300 instead of 112. In
// BlanksAndControlBytesAreTrimmed the literal is split after \x1F because a hex escape would
// otherwise swallow the digits of 300, and the sv suffix keeps the text beyond \0. Rows whose read
// gives the default although the key is there, such as "100 ; moved", show that the whole value
// has to be a number.
const RewriteCase kRewriteCases[] = {
    {"NamesMatchWithoutCaseAndKeepTheirSpelling", "[form1]\r\ntop=300\r\n", Top(112), 300, Top(5),
     "[form1]\r\ntop=5\r\n"},
    {"OnlyAsciiLettersFoldCase",
     "[Form1]\r\nTop{=300\r\n",
     {Kind::Integer, "FORM1", "Top[", 112},
     112,
     {Kind::Integer, "FORM1", "Top[", 5},
     "[Form1]\r\nTop{=300\r\nTop[=5\r\n"},
    {"SpacesInBracketsArePartOfTheName", "[ Form1 ]\r\nTop=300\r\n", Top(112), 112, Top(5),
     "[ Form1 ]\r\nTop=300\r\n\r\n[Form1]\r\nTop=5\r\n"},
    {"EmptySectionNameIsKeptAndNeverFound",
     "[]\r\nTop=1\r\n",
     {Kind::Integer, "", "Top", 112},
     112,
     Top(5),
     "[]\r\nTop=1\r\n\r\n[Form1]\r\nTop=5\r\n"},
    {"FirstOfTwoKeysIsReadAndWritten", "[Form1]\r\nTop=1\r\nTop=2\r\n", Top(112), 1, Top(5),
     "[Form1]\r\nTop=5\r\nTop=2\r\n"},
    {"OnlyTheFirstOfTwoSectionsIsConsulted", "[Form1]\r\nTop=1\r\n[Form1]\r\nLeft=3\r\n", Left(68), 68,
     Left(7), "[Form1]\r\nTop=1\r\nLeft=7\r\n\r\n[Form1]\r\nLeft=3\r\n"},
    {"CommentLinesInASectionStayWhole", "[Form1]\r\n; a=b\r\nTop=1\r\n;end\r\n", Top(112), 1, Top(5),
     "[Form1]\r\n; a=b\r\nTop=5\r\n;end\r\n"},
    {"LeadingCommentBlockStaysWithoutItsEmptyLine",
     "  ; by hand\r\nnote\r\nx = 1\r\n\r\n[Form1]\r\nTop=1\r\n", Top(112), 1, Top(5),
     "; by hand\r\n=note\r\nx=1\r\n[Form1]\r\nTop=5\r\n"},
    {"LinesBeforeTheFirstSectionAreDropped", "Top=5\r\njunk\r\n; late\r\n[Form1]\r\nLeft=1\r\n", Top(112),
     112, Top(9), "; late\r\n[Form1]\r\nLeft=1\r\nTop=9\r\n"},
    {"LineWithoutEqualsBecomesAnEmptyKey", "[Form1]\r\nhello\r\nTop=1\r\n", Top(112), 1, Top(2),
     "[Form1]\r\n=hello\r\nTop=2\r\n"},
    {"KeyAndValueAreTrimmedAndSplitAtTheFirstEquals", "[Form1]\r\n Top = 300 \r\nLeft==5\r\n", Top(112), 300,
     Top(4), "[Form1]\r\nTop=4\r\nLeft==5\r\n"},
    {"BlanksAndControlBytesAreTrimmed",
     "\t[Form1]\0\r\n\x01 Top\t=\x1F"
     "300 \r\n \r\n"sv,
     Top(112), 300, Left(1), "[Form1]\r\nTop=300\r\nLeft=1\r\n"},
    {"DoubleQuotesAreRemoved", "[Form1]\r\nTop=\"300\"\r\n", Top(112), 300, Top(5), "[Form1]\r\nTop=5\r\n"},
    {"ApostrophesAreRemoved", "[Form1]\r\nTop='300'\r\n", Top(112), 300, Top(5), "[Form1]\r\nTop=5\r\n"},
    {"UnmatchedQuotesStay", "[Form1]\r\nTop=\"300'\r\n", Top(112), 112, Top(5), "[Form1]\r\nTop=5\r\n"},
    {"OnlyOnePairOfQuotesIsRemoved", "[Form1]\r\nTop=\"\"300\"\"\r\n", Top(112), 112, Top(5),
     "[Form1]\r\nTop=5\r\n"},
    {"LettersAreNotAnInteger", "[Form1]\r\nTop=abc\r\n", Top(112), 112, Top(200), "[Form1]\r\nTop=200\r\n"},
    {"SemicolonAfterAValueBelongsToIt", "[Form1]\r\nTop=100 ; moved\r\n", Top(112), 112, Top(200),
     "[Form1]\r\nTop=200\r\n"},
    {"NegativeCoordinate", "[Form1]\r\nLeft=-8\r\n", Left(68), -8, Left(-8), "[Form1]\r\nLeft=-8\r\n"},
    {"LfLineEnds", "[Form1]\nTop=1\nLeft=2\n", Left(68), 2, Top(5), "[Form1]\r\nTop=5\r\nLeft=2\r\n"},
    {"CrLineEnds", "[Form1]\rTop=1\rLeft=2\r", Left(68), 2, Top(5), "[Form1]\r\nTop=5\r\nLeft=2\r\n"},
    {"MixedLineEndsWithoutAFinalOne", "[Form1]\n\rTop=1\r\n\nLeft=2", Left(68), 2, Top(5),
     "[Form1]\r\nTop=5\r\nLeft=2\r\n"},
    {"ByteOrderMarkIsKept", "\xEF\xBB\xBF[Form1]\r\nTop=1\r\n", Top(112), 1, Top(5),
     "\xEF\xBB\xBF[Form1]\r\nTop=5\r\n"},
    {"EmptyFile", "", Top(112), 112, Top(5), "[Form1]\r\nTop=5\r\n"},
    {"EmptyKeyChangesNothingButStillRewrites",
     "[Form1]\nTop=1\n\n\n",
     Top(112),
     1,
     {Kind::Integer, "Form1", "", 5},
     "[Form1]\r\nTop=1\r\n"},
    {"NewSectionsGoLastWithOneEmptyLineBetween", "[A]\r\nx=1\r\n\r\n\r\n[B]\r\n", Top(112), 112, Top(5),
     "[A]\r\nx=1\r\n\r\n[B]\r\n\r\n[Form1]\r\nTop=5\r\n"},
    {"DateTimeText",
     "[SetTime]\r\n0=45366.5\r\n",
     {Kind::Decimal, "SetTime", "0", 1.25},
     45366.5,
     {Kind::Decimal, "SetTime", "0", 45366.38368634259},
     "[SetTime]\r\n0=45366.3836863426\r\n"},
    {"TimerOne", "[TimerEn]\r\n1=1\r\n", Timer1(false), 1, Timer1(false), "[TimerEn]\r\n1=0\r\n"},
    {"TimerTen", "[TimerEn]\r\n1=10\r\n", Timer1(false), 1, Timer1(false), "[TimerEn]\r\n1=0\r\n"},
    {"TimerZero", "[TimerEn]\r\n1=0\r\n", Timer1(true), 0, Timer1(true), "[TimerEn]\r\n1=1\r\n"},
    {"TimerTrueIsOff", "[TimerEn]\r\n1=true\r\n", Timer1(true), 0, Timer1(true), "[TimerEn]\r\n1=1\r\n"},
    {"TimerEmptyGivesTheDefault", "[TimerEn]\r\n1=\r\n", Timer1(true), 1, Timer1(false),
     "[TimerEn]\r\n1=0\r\n"},
    {"TimerQuotedOne", "[TimerEn]\r\n1='1'\r\n2=\"1\"\r\n", Timer1(false), 1, Timer1(false),
     "[TimerEn]\r\n1=0\r\n2=\"1\"\r\n"},
};

class SettingsDocumentTestRewrite : public ::testing::TestWithParam<RewriteCase> {};

TEST_P(SettingsDocumentTestRewrite, ReadsThenRewritesExactly) {
    const RewriteCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    PutFile(path, c.file);

    SettingsDocument document = OpenDocument(path);
    // The read comes first, since the write may replace the very value it looks for.
    EXPECT_EQ(Read(document, c.read), c.readResult);
    Write(document, c.write);

    EXPECT_EQ(FileBytes(path), c.rewritten);
    // The document afterwards is what the file now says.
    EXPECT_EQ(document, SettingsDocument::Parse(c.rewritten));
    // Equality with a parsed document does not show how this one would be written, so its text is
    // compared as well.
    EXPECT_EQ(document.Serialize(), c.rewritten);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsDocumentTestRewrite, ::testing::ValuesIn(kRewriteCases),
                         quorvel::test_rows::RowName());

// --- The file a first run leaves behind ---

// Started 09:12:30.5 on 15 March 2024; row 1 started at 09:15:07.25 for 1:30, row 3 at 09:20:41.75
// for 0:25; the dialog moved to 420,180 and the main window to 300,200.
constexpr DateTime kDay = 45366;
// Turns a time of day into a fraction of the day: At(9, 12, 30.5) is 45366 + 33150.5 / 86400,
// about 45366.3836863426.
constexpr DateTime At(int h, int m, double s) {
    return kDay + (h * 3600 + m * 60 + s) / 86400;
}

// Opens a document of its own, as WriteMainWindow does, so the second of the two to run starts
// from what the first left in the file. That makes the order of the calls decide the order of the
// sections.
void WriteDialog(const std::string& path) {
    SettingsDocument document = OpenDocument(path);
    document.WriteInteger("Form2", "Top", 180);
    document.WriteInteger("Form2", "Left", 420);
}

void WriteMainWindow(const std::string& path) {
    const DateTime start = At(9, 12, 30.5);
    // The hours are added before the minutes, the order that StartTarget is tested for, since
    // another order can change the last bits of the sum. Row 1 becomes 10:45:07.25, which is
    // 38707.25 s into the day and is stored as 45366.4480005787.
    const DateTime targets[7] = {(1.0 / 24 + At(9, 15, 7.25)) + 30.0 / 1440,
                                 start,
                                 (0.0 / 24 + At(9, 20, 41.75)) + 25.0 / 1440,
                                 start,
                                 start,
                                 start,
                                 start};
    const bool on[7] = {true, false, true, false, false, false, false};

    SettingsDocument document = OpenDocument(path);
    document.WriteInteger("Form1", "Top", 200);
    document.WriteInteger("Form1", "Left", 300);
    // The keys of SetTime count from 0 and those of TimerEn from 1, so row 1 is "0" in the one and
    // "1" in the other.
    for (int k = 0; k < 7; ++k)
        document.WriteDateTime("SetTime", std::to_string(k), targets[k], kDot);
    for (int n = 1; n <= 7; ++n)
        document.WriteBool("TimerEn", std::to_string(n), on[n - 1]);
}

// The decimals have 15 significant digits, five before the point and ten after it. Rows that were
// not started hold the start of the program, 45366.3836863426.
constexpr std::string_view kMainWindowSections =
    "[Form1]\r\nTop=200\r\nLeft=300\r\n\r\n"
    "[SetTime]\r\n"
    "0=45366.4480005787\r\n"
    "1=45366.3836863426\r\n"
    "2=45366.4067332176\r\n"
    "3=45366.3836863426\r\n"
    "4=45366.3836863426\r\n"
    "5=45366.3836863426\r\n"
    "6=45366.3836863426\r\n\r\n"
    "[TimerEn]\r\n1=1\r\n2=0\r\n3=1\r\n4=0\r\n5=0\r\n6=0\r\n7=0\r\n";
constexpr std::string_view kDialogSection = "[Form2]\r\nTop=180\r\nLeft=420\r\n";

TEST(SettingsDocumentTest, FirstRunDialogThenCloseGivesTheDialogSectionFirst) {
    TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    WriteDialog(path);
    EXPECT_EQ(FileBytes(path), kDialogSection);
    WriteMainWindow(path);
    // The empty line between the two parts belongs to neither constant: a rewrite puts it between
    // sections and leaves none at the end of the file.
    EXPECT_EQ(FileBytes(path), std::string(kDialogSection) + "\r\n" + std::string(kMainWindowSections));
}

TEST(SettingsDocumentTest, FirstRunCloseThenDialogAppendsTheDialogSection) {
    TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    WriteMainWindow(path);
    EXPECT_EQ(FileBytes(path), kMainWindowSections);
    WriteDialog(path);
    EXPECT_EQ(FileBytes(path), std::string(kMainWindowSections) + "\r\n" + std::string(kDialogSection));
}

// Every write replaces the whole file by the document, also when the value is unchanged.
TEST(SettingsDocumentTest, EachWriteRewritesTheFileFromTheDocument) {
    TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    SettingsDocument document = OpenDocument(path);
    document.WriteInteger("Form1", "Top", 1);
    EXPECT_EQ(FileBytes(path), "[Form1]\r\nTop=1\r\n");

    // Replaces the file behind the open document. The next write does not merge with it, so
    // [Other] is lost even though the value written is the one already in the document.
    PutFile(path, "[Other]\r\nx=1\r\n");
    document.WriteInteger("Form1", "Top", 1);
    EXPECT_EQ(FileBytes(path), "[Form1]\r\nTop=1\r\n");
    EXPECT_EQ(OpenDocument(path).ReadInteger("Form1", "Top", 112), 1);
}

// What a write puts into the document is not always what the file gives back; the document follows
// the file.
TEST(SettingsDocumentTest, DocumentIsReloadedFromTheWrittenLines) {
    TempFolder folder;
    SettingsDocument document = OpenDocument(folder / "quorvel.ini");
    // The line becomes "Top=1=5", which splits at its first "=" into the key "Top" and the value
    // "1=5". The key that was written is therefore not found, and the key that is found holds no
    // integer, so both reads give 112.
    document.WriteInteger("Form1", "Top=1", 5);
    EXPECT_EQ(document.Serialize(), "[Form1]\r\nTop=1=5\r\n");
    EXPECT_EQ(document.ReadInteger("Form1", "Top=1", 112), 112);
    EXPECT_EQ(document.ReadInteger("Form1", "Top", 112), 112);
    // An assertion that ends the test, because the next line dereferences the result.
    ASSERT_TRUE(document.Find("Form1", "Top"));
    EXPECT_EQ(*document.Find("Form1", "Top"), "1=5");
}

// "[;x]" further down names a section that the rewrite writes as a bare comment line, which reads back
// as a comment of the section before it: until the first write the keys under it are its own, after it
// they belong to the section before.
TEST(SettingsDocumentTest, ACommentNamedSectionFurtherDownJoinsTheOneBeforeAtTheFirstWrite) {
    TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    PutFile(path, "[Form1]\n[;x]\nTop=1\n[SetTime]\n0=2\n");
    SettingsDocument document = OpenDocument(path);
    EXPECT_FALSE(document.ReadsBackUnchanged());
    // Top stands under ";x" for now, so the read in Form1 gives its default.
    EXPECT_EQ(document.ReadInteger("Form1", "Top", 112), 112);
    EXPECT_EQ(document.Sections().size(), 3u);

    document.WriteInteger("Form1", "Left", 5);
    // A section named by a comment is written without brackets and with no empty line after it, so
    // parsing puts ";x" and Top=1 into Form1.
    EXPECT_EQ(FileBytes(path), "[Form1]\r\nLeft=5\r\n\r\n;x\r\nTop=1\r\n[SetTime]\r\n0=2\r\n");
    EXPECT_TRUE(document.ReadsBackUnchanged());
    EXPECT_EQ(document.ReadInteger("Form1", "Top", 112), 1);
    EXPECT_EQ(document, SettingsDocument::Parse(FileBytes(path)));

    // From then on it is an ordinary comment, and the next write moves nothing.
    document.WriteInteger("SetTime", "0", 3);
    // The empty line has moved: ";x" no longer begins a section, so it now stands before
    // [SetTime].
    EXPECT_EQ(FileBytes(path), "[Form1]\r\nLeft=5\r\n;x\r\nTop=1\r\n\r\n[SetTime]\r\n0=3\r\n");
}

// The first section's comment name keeps its blanks until a write trims them.
TEST(SettingsDocumentTest, ACommentNamedFirstSectionIsTrimmedByTheFirstWrite) {
    // The name in the brackets keeps both its blanks when parsed and when serialized. Only reading
    // the bare line "; x " trims it at the end, which is why the last check parses the serialized
    // text again.
    SettingsDocument document = SettingsDocument::Parse("[; x ]\nTop=1\n");
    ASSERT_EQ(document.Sections().size(), 1u);
    EXPECT_EQ(document.Sections()[0].name, "; x ");
    EXPECT_EQ(document.Serialize(), "; x \r\nTop=1\r\n");
    EXPECT_EQ(SettingsDocument::Parse(document.Serialize()).Sections()[0].name, "; x");
}

// The sixteen writes of a close, each a rewrite of the file.
void WriteAClose(SettingsDocument& document) {
    document.WriteInteger("Form1", "Top", 200);
    document.WriteInteger("Form1", "Left", 300);
    // With the two coordinates above, seven targets and seven states make the sixteen writes.
    for (int k = 0; k < 7; ++k)
        document.WriteDateTime("SetTime", std::to_string(k), 45366.5 + k, kDot);
    for (int n = 1; n <= 7; ++n)
        document.WriteBool("TimerEn", std::to_string(n), n == 1);
}

// The sixteen writes of a close read the file once, when it is opened, unless the document has to be
// read back once because its text does not read back unchanged.
struct ReadingsCase {
    const char* name;
    std::string_view file;
    // Counts the reading done on opening too, so 1 is the least possible, even without a file.
    std::size_t readings;
};

void PrintTo(const ReadingsCase& c, std::ostream* out) {
    *out << c.name;
}

const ReadingsCase kReadingsCases[] = {
    {"NoFile", {}, 1},
    {"TheProgramsOwn", "[Form1]\r\nTop=1\r\n\r\n[TimerEn]\r\n1=1\r\n", 1},
    {"EditedByHand", "; mine\n[form1]\n top = 1 \nhello\n\n\n[TimerEn]\r1='1'", 1},
    {"AByteOrderMarkAndNothingElse", "\xEF\xBB\xBF", 2},
    {"ACommentNamedSectionFurtherDown", "[Form1]\n[;x]\n", 2},
};

class SettingsDocumentTestReadings : public ::testing::TestWithParam<ReadingsCase> {};

TEST_P(SettingsDocumentTestReadings, WritesDoNotReadBackWhatTheyWrote) {
    const ReadingsCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    // An empty text in the table stands for no file at all, so the document is opened on a path
    // where nothing exists.
    if (!c.file.empty())
        PutFile(path, c.file);
    SettingsDocument document = OpenDocument(path);
    WriteAClose(document);
    // If each write read the file back, this would be 17 and not 1 or 2.
    EXPECT_EQ(document.Readings(), c.readings);
    EXPECT_EQ(document, SettingsDocument::Parse(FileBytes(path)));
    EXPECT_EQ(document.Serialize(), FileBytes(path));
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsDocumentTestReadings, ::testing::ValuesIn(kReadingsCases),
                         quorvel::test_rows::RowName());

// Stores one by one and one rewrite leave the bytes of a rewrite after each write, also where a write's
// line does not read back as written (a line break in a value, "=" in a key, a section named by a
// comment) and the next write goes on from what the file reads as.
TEST(SettingsDocumentTest, StoresAndOneRewriteGiveTheBytesOfARewriteAfterEachWrite) {
    struct Written {
        std::string_view section, key, text;
    };
    // The order matters, as later writes meet what earlier ones turned into. "k=v" with "6" gives
    // the line "k=v=6", which reads back as the key "k" with the value "v=6", so the following
    // write to "k" has to replace that line and not add one. The line break in the value for Left
    // brings a second [Form1] section into the file, and the blanks around 9 are lost on reading.
    const Written writes[] = {
        {"Form1", "Top", "1"}, {";x", "a", "2"},        {"Form1", "Left", "3\n[Form1]\nTop=4"},
        {"Form1", "Top", "5"}, {"Form1", "k=v", "6"},   {"Form1", "k", "7"},
        {";x", "b", "8"},      {"SetTime", "0", " 9 "}, {"SetTime", "0", "10"},
    };
    // The second file begins with a byte order mark and a comment and holds a section named by a
    // comment, so it does not read back unchanged even before the first write.
    for (const std::string_view file : {""sv, "\xEF\xBB\xBF; top\n[Form1]\n[;x]\na=0\n"sv}) {
        SCOPED_TRACE(testing::PrintToString(file));
        TempFolder folder;
        const std::string each = folder / "each.ini";
        const std::string once = folder / "once.ini";
        PutFile(each, file);
        PutFile(once, file);
        SettingsDocument rewritten = OpenDocument(each);
        SettingsDocument stored = OpenDocument(once);
        for (const Written& w : writes) {
            // SetText followed by Save is the side that goes through the file each time; Store on
            // the other document has to arrive at the same text in memory alone.
            rewritten.SetText(w.section, w.key, w.text);
            rewritten.Save();
            stored.Store(w.section, w.key, w.text);
            EXPECT_EQ(stored.Serialize(), FileBytes(each)) << w.section << "/" << w.key;
        }
        // None of the stores may have touched the file; only the Save below writes it.
        EXPECT_EQ(FileBytes(once), file);
        stored.Save();
        EXPECT_EQ(FileBytes(once), FileBytes(each));
        EXPECT_EQ(stored, rewritten);
    }
}

#ifndef _WIN32
// A figure of this process from /proc/self/status, in KiB.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Callers pass the name with its colon, so a longer field name with the same beginning
        // cannot match. atol skips the blanks after it and stops at the unit.
        if (line.starts_with(field))
            return std::atol(line.c_str() + std::strlen(field));
    }
    // No such field, or no such file. The child's check of before > 0 turns this into a failure
    // instead of a false pass.
    return -1;
}

// Millions of two-byte lines, as another user may plant them beside the program: opening the file and
// the sixteen writes of a close take a few times the file's size in memory, not a structure per line.
TEST(SettingsDocumentTest, ManyLinesKeepMemoryAFewTimesTheFile) {
    TempFolder folder;
    const std::string path = folder / "quorvel.ini";
    // 4 MiB, which makes about two million lines of two bytes.
    constexpr std::size_t kSize = 4 << 20;
    {
        // The string lives in a block of its own, so it is destroyed before the fork and is not
        // held while the child measures.
        std::string bytes = "[Planted]\n";
        bytes.reserve(kSize);
        // Leaves 64 bytes for the closing section, so the text stays within the reserved size.
        while (bytes.size() < kSize - 64)
            bytes += "a\n";
        // The section that is read comes last, so all the planted lines have to be passed to reach
        // it.
        bytes += "[Form1]\nTop=1\n";
        PutFile(path, bytes);
    }
    // A process of its own, so that the peak measured is not mixed with what the rest of the test
    // program does meanwhile.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Counts from here: the peak so far is the test program's.
        std::ofstream("/proc/self/clear_refs") << "5";
        // The stream above is a temporary, closed at the end of its statement, so the peak has
        // been reset by the time this is read.
        const long before = StatusKiB("VmRSS:");
        // An exception must not leave the child, which would then go on running the test program
        // as a second copy. Every way out is therefore _exit: 3 for a wrong value, 2 for an
        // exception, 1 for too much memory or a missing figure, 0 for success.
        try {
            SettingsDocument document = OpenDocument(path);
            if (document.ReadInteger("Form1", "Top", 112) != 1)
                ::_exit(3);
            WriteAClose(document);
        } catch (...) {
            ::_exit(2);
        }
        // The highest resident size since the reset, less the size at the start. For this file the
        // limit is 10 * 4096 = 40960 KiB.
        const long grown = StatusKiB("VmHWM:") - before;
        // Goes to stderr, which is not buffered, because _exit would discard text still waiting in
        // a buffer.
        std::fprintf(stderr, "peak memory %ld KiB above the start for a file of %zu KiB\n", grown,
                     kSize >> 10);
        ::_exit(before > 0 && grown >= 0 && grown < 10 * static_cast<long>(kSize >> 10) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The status printed is the raw one from waitpid, with the exit code in its second byte: exit
    // code 1 shows as 256, 2 as 512 and 3 as 768.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
#endif

TEST(SettingsDocumentTest, CommentNamesAreNeverFound) {
    // The leading comment is kept as the name of a first section and the other one as a line of
    // Form1, so both are in the document and yet must not be found, neither by the whole line nor
    // by the part before "=".
    const SettingsDocument document = SettingsDocument::Parse("; top\r\nTop=1\r\n[Form1]\r\n;Top=2\r\n");
    EXPECT_FALSE(document.Find("; top", "Top"));
    EXPECT_FALSE(document.Find("Form1", ";Top=2"));
    EXPECT_FALSE(document.Find("Form1", ";Top"));
}

} // namespace
} // namespace quorvel
