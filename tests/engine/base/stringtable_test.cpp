#include "engine/data/stringtable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "tests/support/testenv.h"

namespace {

using ostrand::test::Fixture;
using ostrand::test::ReadFileText;
using ostrand::test::TempDir;
using ostrand::test::WriteFileText;

std::string Zxml(const std::string& text)
{
    uLongf packedSize = compressBound(text.size());
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size());
    packed.resize(packedSize);
    std::string out = "ZXML";
    for (uint32_t value : {static_cast<uint32_t>(packedSize), static_cast<uint32_t>(text.size())})
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(value >> (8 * i));
    return out + packed;
}

// String files are read through the file layer, so the fixtures are copied into a user folder.
class StringTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AssetIndexReset();  // "user:" names are remembered with the folder of an earlier test
        SetFileFolders(dir.Path().c_str(), "", "");
        for (const char* name : {"strings.xml", "strings_more.xml"})
            WriteFileText(dir.Path() / name, ReadFileText(Fixture(std::string("base/") + name)));
        ASSERT_TRUE(table.Load("user:strings.xml"));
    }
    void TearDown() override
    {
        SetFileFolders("", "", "");
        AssetIndexReset();
    }

    TempDir dir;
    TStringTable table;
};

TEST_F(StringTableTest, ExpandsEscapesAndArguments)
{
    struct Case {
        const char* label;
        const char* a1;
        const char* a2;
        const char* expected;
    } cases[] = {
        {"GREETING", "", "", "Hello"},
        {"ARGS", "3", "5", "3 word 5"},
        {"ARGS", "", "", " word "},
        {"ARG6", "1", "2", "#####"},
        {"PERCENT", "", "", "50%"},
        {"TRAILING", "", "", "100%"},      // an unclosed "%" at the end reads as "%%"
        {"OPEN", "", "", "#####"},         // "% off" names a label " off", which is missing
        {"NESTED", "", "", "[Hello]"},
        {"VIARAW", "", "", "<keeps %1%>"}, // a referenced text is inserted unexpanded
        {"DANGLING", "", "", "#####"},
        {"ARGS", "%GREETING%", "%%", "Hello word %"},
        {"ARGS", "%RAW%", "x", "keeps %1% word x"},
        {"ARGS", "%x", "", "#####"},
        {"ARGS", "%MISSING%", "", "#####"},
        {"ARGS", "%G", "", "#####"},
        {"NOSUCHLABEL", "", "", "#####"},
        {"ENTITIES", "", "", "a&b \"q\" 's' AB"},
        {"MARKUP", "", "", "plain "},
        {"NOTEXT", "", "", ""},
        {"THIRD", "", "", "two"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(table.Lookup(c.label, c.a1, c.a2).CStr(), c.expected) << c.label << " " << c.a1;
}

TEST_F(StringTableTest, LaterFilesReplaceLabelsAndMissingFilesKeepOrEmpty)
{
    ASSERT_TRUE(table.LoadMore("user:strings_more.xml"));
    EXPECT_STREQ(table.Lookup("GREETING").CStr(), "Good day");
    EXPECT_STREQ(table.Lookup("EXTRA").CStr(), "More");
    EXPECT_STREQ(table.Lookup("PERCENT").CStr(), "50%");

    int count = table.Count();
    EXPECT_FALSE(table.LoadMore("user:no/such/strings.xml"));
    EXPECT_EQ(table.Count(), count);
    EXPECT_FALSE(table.Load("user:no/such/strings.xml"));
    EXPECT_EQ(table.Count(), 0);
}

TEST_F(StringTableTest, ZxmlFileLoadsLikeItsText)
{
    std::string plain = ReadFileText(Fixture("base/strings.xml"));
    WriteFileText(dir.Path() / "strings.zxml", Zxml(plain));
    TStringTable packed;
    ASSERT_TRUE(packed.Load("user:strings.zxml"));
    EXPECT_EQ(packed.Count(), table.Count());
    for (const char* label : {"GREETING", "ARGS", "ENTITIES", "MARKUP", "NOTEXT", "flash01_02"})
        EXPECT_STREQ(packed.Lookup(label, "1", "2").CStr(), table.Lookup(label, "1", "2").CStr()) << label;

    std::string broken = Zxml(plain);
    broken[8] = 1;  // an uncompressed length too small for the stream
    EXPECT_FALSE(packed.LoadFromMemory(broken.data(), static_cast<int>(broken.size())));
    EXPECT_FALSE(packed.LoadFromMemory("ZXML\xff\xff", 6));
}

TEST_F(StringTableTest, FlashLabelsPreferThePrefixedForm)
{
    TStringTable::TFlashLabels list;
    table.ForEachFlashLabel(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0].first.CStr(), "FLASH_TITLE");

    const char numbered[] = "<Row><Data>flash01_02</Data><Data>A</Data><Row><Data>flash7</Data><Data>B</Data>"
                            "<Row><Data>flashy</Data><Data>C</Data>";
    TStringTable other;
    other.LoadFromMemory(numbered, sizeof numbered - 1);
    list.clear();
    other.ForEachFlashLabel(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].second.CStr(), "A");
    EXPECT_STREQ(list[1].second.CStr(), "B");
}

TEST(StringTableText, ArgumentEscapesIgnoreLeadingZeros)
{
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"%0000000001%", "one"},
        {"%01%-%002%", "one-two"},
        {"%00000000000000000002%", "two"},
        {"%0000000006%", "#####"},
        {"%00%", "#####"},
        {"%10000000001%", "#####"},
    };
    for (const auto& c : cases) {
        std::string row = std::string("<Row><Data>L</Data><Data>") + c.text + "</Data>";
        TStringTable table;
        table.LoadFromMemory(row.data(), static_cast<int>(row.size()));
        EXPECT_STREQ(table.Lookup("L", "one", "two").CStr(), c.expected) << c.text;
    }
}

TEST(StringTableText, RowsWithoutCellsOrClosingMarksAreSafe)
{
    // Each input keeps reading inside its own bytes and stores at most the one label it names,
    // with an empty text.
    const struct {
        const char* input;
        int count;
        const char* label;
    } cases[] = {
        {"", 0, nullptr},
        {"<Row", 0, nullptr},
        {"<Row><Data", 1, ""},
        {"<Row><Data>x", 1, "x"},
        {"<Data>a</Data><Row>", 0, nullptr},
        {"<Row><Row><Data>L</Data>", 1, "L"},
    };
    for (const auto& c : cases) {
        TStringTable table;
        table.LoadFromMemory(c.input, static_cast<int>(std::strlen(c.input)));
        EXPECT_EQ(table.Count(), c.count) << c.input;
        if (c.label) {
            EXPECT_STREQ(table.Lookup(c.label).CStr(), "") << c.input;
        }
    }
    TStringTable table;
    const char text[] = "<Row><Data>x<Data>y";
    table.LoadFromMemory(text, sizeof text - 1);
    EXPECT_STREQ(table.Lookup("x").CStr(), "");  // reading resumed after the "<" that ended the label
}

}  // namespace
