#include "engine/system/log.h"

#include "tests/support/testenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <cctype>
#include <string>

namespace {

using ostrand::test::ReadFileText;
using ostrand::test::TempDir;
using ostrand::test::WriteFileText;

constexpr size_t kStampLength = 24;  // "Thu Jan 08 14:05:09 2009"
constexpr size_t kLineOverhead = kStampLength + 3;  // ": " and the newline
const std::string kMarker = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

// "Www Mmm dd hh:mm:ss yyyy": A = letter, 9 = digit, anything else literal.
bool LooksLikeAStamp(const std::string& text)
{
    const std::string shape = "Aaa Aaa 99 99:99:99 9999";
    if (text.size() != shape.size())
        return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        bool ok = shape[i] == 'A' ? std::isupper(ch) : shape[i] == 'a' ? std::islower(ch)
                : shape[i] == '9' ? std::isdigit(ch) : text[i] == shape[i];
        if (!ok)
            return false;
    }
    return true;
}

class LogTest : public ::testing::Test {
protected:
    void TearDown() override { LogInit(nullptr); }

    std::string LogText() const { return ReadFileText(mDir.Path() / "logfile.txt"); }

    // Logs one line of exactly `length` bytes, newline included.
    void LogLineOfLength(size_t length, char fill)
    {
        Log("%s", std::string(length - kLineOverhead, fill).c_str());
    }

    TempDir mDir;
};

TEST_F(LogTest, LinesAreStampedAndPercentSignsSurvive)
{
    LogInit(mDir.Path().c_str());
    Log("ERROR: %s failed (%d)", "open", 5);
    Log("%s", "100% done");
    std::string text = LogText();
    std::string first = text.substr(0, text.find('\n'));
    EXPECT_TRUE(LooksLikeAStamp(first.substr(0, kStampLength))) << first;
    EXPECT_EQ(first.substr(kStampLength), ": ERROR: open failed (5)");
    EXPECT_NE(text.find(": 100% done\n"), std::string::npos);
    EXPECT_EQ(text.size(), 2 * kLineOverhead + 22 + 9);
}

TEST_F(LogTest, OffUntilInitAndWithoutAFolder)
{
    Log("before");
    LogInit(nullptr);
    Log("still off");
    EXPECT_FALSE(std::filesystem::exists(mDir.Path() / "logfile.txt"));
}

TEST_F(LogTest, InitCreatesTheFolderAndDeletesAnOldLog)
{
    std::filesystem::path folder = mDir.Path() / "user";
    mode_t previous = umask(022);
    LogInit(folder.c_str());
    Log("first start");
    umask(previous);
    // The log is the player's alone, as the rest of the data folder.
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(std::filesystem::status(folder / "logfile.txt").permissions(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    LogInit(folder.c_str());
    EXPECT_FALSE(std::filesystem::exists(folder / "logfile.txt"));
    Log("second start");
    std::string text = ReadFileText(folder / "logfile.txt");
    EXPECT_EQ(text.find("first start"), std::string::npos);
    EXPECT_NE(text.find("second start"), std::string::npos);
}

TEST_F(LogTest, WrapsOnlyPastTheLimitAndKeepsTheStart)
{
    LogInit(mDir.Path().c_str());
    LogLineOfLength(200, 'S');  // a start-up line, which a wrap never touches
    size_t written = 200;
    while (written < 102400) {  // 102 lines of 1000 bytes, then one of 200
        size_t length = std::min<size_t>(1000, 102400 - written);
        LogLineOfLength(length, 'a');
        written += length;
    }
    ASSERT_EQ(LogText().size(), 102400u);

    Log("at the limit");  // a line starting at exactly 102400 is still appended
    std::string text = LogText();
    ASSERT_EQ(text.size(), 102400 + kLineOverhead + 12);
    EXPECT_EQ(text.find("at the limit"), 102400 + kStampLength + 2);

    Log("after the wrap");
    text = LogText();
    EXPECT_EQ(text.size(), 102400 + kLineOverhead + 12);  // the file keeps its old length
    EXPECT_EQ(text.substr(0, kStampLength + 3), text.substr(0, kStampLength) + ": S");
    EXPECT_EQ(text.substr(51200, kMarker.size()), kMarker);
    EXPECT_EQ(text.substr(51200 + kMarker.size() + kStampLength, 16), ": after the wrap");

    Log("next");
    text = LogText();
    size_t next = 51200 + kMarker.size() + kLineOverhead + 14;
    EXPECT_EQ(text.substr(next + kStampLength, 6), ": next");
}

// Text from outside cannot start a line of its own or hide what it is: control bytes and the
// backslash are written as escapes, everything else as it came.
TEST(LogEscapeTest, ControlBytesBecomeEscapes)
{
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"closed for the night", "closed for the night"},
        {"a\\b", "a\\\\b"},
        {"two\nThu Jan 08 14:05:09 2009: forged", "two\\nThu Jan 08 14:05:09 2009: forged"},
        {"cr\r tab\t esc\x1b[31m del\x7f", "cr\\r tab\\t esc\\x1b[31m del\\x7f"},
        {"caf\xc3\xa9 100%", "caf\xc3\xa9 100%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(LogEscape(c.text).CStr(), c.escaped) << c.text;
    EXPECT_STREQ(LogEscape(nullptr).CStr(), "");
}

}  // namespace
