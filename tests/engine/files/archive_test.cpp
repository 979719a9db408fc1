#include <string>
#include <vector>

#include "engine/files/archive.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "tests/engine/files/filestest.h"

namespace {

std::string ReadAll(const char* name, int mode = kFileRead)
{
    TFile file;
    if (!file.Open(name, mode))
        return "<none>";
    std::string text(static_cast<size_t>(file.Size()) + 1, 0);
    text.resize(static_cast<size_t>(file.Read(text.data(), static_cast<int>(text.size()))));
    return text;
}

using ArchiveTest = FilesTest;

TEST_F(ArchiveTest, PackedFixtureMountsAndReads)
{
    // Made by tools/qxpk from a folder holding config/Items.xml and scripts/dos.lua.
    std::filesystem::copy_file(ostrand::test::Fixture("files/sample.qxp"), mDir.Path() / "assets/sample.qxp");
    BuildAssetIndex();
    EXPECT_EQ(ReadAll("config/items.xml"), "<items count=\"2\"/>\n");
    EXPECT_EQ(ReadAll("scripts/dos.lua"), "a = 1\r\nb = 2\r\n");
    EXPECT_EQ(ReadAll("scripts/dos.lua", kFileReadText), "a = 1\nb = 2\n");
    EXPECT_EQ(ResolvePath("config/items.xml", true).At(0), '@');
}

TEST_F(ArchiveTest, TextViewSkipsCarriageReturnsAndTellCountsThem)
{
    ArchiveBuilder archive;
    archive.Add("t.txt", "ab\r\ncd");
    Write("assets/t.qxp", archive.Build());
    MountArchive("::assets/t.qxp");
    TFile file;
    ASSERT_TRUE(file.Open("t.txt", kFileReadText));
    char buffer[8];
    EXPECT_EQ(file.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "ab\n");
    EXPECT_EQ(file.Tell(), 4);
    // Exactly the rest leaves Eof clear; one byte more sets it.
    EXPECT_EQ(file.Read(buffer, 2), 2);
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.Read(buffer, 1), 0);
    EXPECT_TRUE(file.Eof());
    file.Unget();
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.Read(buffer, 1), 1);
    EXPECT_EQ(buffer[0], 'd');
    EXPECT_EQ(file.Write("x", 1), 0);
}

TEST_F(ArchiveTest, SeeksStayInsideTheEntry)
{
    ArchiveBuilder archive;
    archive.Add("a.bin", "0123456789");
    Write("assets/a.qxp", archive.Build());
    MountArchive("::assets/a.qxp");
    TFile file;
    ASSERT_TRUE(file.Open("a.bin", kFileRead));
    const struct {
        int offset, whence, position;
    } seeks[] = {{4, kFileSeekStart, 4}, {-2, kFileSeekCurrent, 2}, {-20, kFileSeekCurrent, 0},
        {-3, kFileSeekEnd, 7}, {50, kFileSeekStart, 10}, {5, 9, 10}};
    for (const auto& seek : seeks) {
        file.Seek(seek.offset, seek.whence);
        EXPECT_EQ(file.Tell(), seek.position) << seek.offset << " from " << seek.whence;
    }
}

// An empty archive adds no names; nor does one that counts fewer than no entries, whose directory
// is damaged: that is logged, and a file missing from the game is reported under its name.
TEST_F(ArchiveTest, EmptyOrNegativeCountAddsNoNames)
{
    for (int count : {0, -3}) {
        ArchiveBuilder archive;
        archive.Add("a.txt", "a");
        Write("assets/a.qxp", archive.Build(count));
        AssetIndexReset();
        MountArchive("::assets/a.qxp");
        TString cursor;
        EXPECT_FALSE(AssetIndexFind("", &cursor, true)) << count;
        EXPECT_NE(ArchiveData(0), nullptr);
        const bool damaged = count < 0;
        EXPECT_EQ(LogText().find("ERROR: archive assets/a.qxp: its directory is damaged (it counts -3 entries)") !=
                std::string::npos, damaged) << count;
        EXPECT_STREQ(MissingFileSource("a.txt").CStr(), damaged ? "assets/a.qxp" : "a.txt") << count;
    }
}

// An entry whose data lies outside the archive, or whose name would stand for a file of the
// player's folders, is skipped alone: the entries around it, in a directory that is still well
// formed, are all read. Only the first few skipped entries get a log line each. A nameless entry
// is skipped too.
TEST_F(ArchiveTest, AnUnusableEntryIsSkippedAloneAndTheRestIsRead)
{
    struct Case {
        const char* name;
        int32_t offset, length;
    } cases[] = {{"past-end.txt", 10, 1 << 20},        {"negative.txt", -5, 3},
                 {"huge.txt", 0x7ffffff0, 0x7ffffff0}, {"user:prefs.dat", 10, 2},
                 {"Common:prefs.dat", 10, 2},          {"desktop:x.txt", 10, 2},
                 {"::assets/settings.xml", 10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssetIndexReset();
        ArchiveBuilder archive;
        archive.Add("good.txt", "good");
        archive.Add("", "nameless");
        archive.AddRaw(c.name, c.offset, c.length);
        for (int i = 0; i < 1000; ++i)
            archive.AddRaw("cut" + std::to_string(i) + ".txt", 10, 1 << 20);
        archive.Add("later.txt", "later");
        Write("assets/a.qxp", archive.Build());
        MountArchive("::assets/a.qxp");
        EXPECT_EQ(ReadAll("good.txt"), "good");
        EXPECT_EQ(ReadAll("later.txt"), "later");
        EXPECT_FALSE(FileExists(c.name));
        EXPECT_FALSE(FileExists("cut999.txt"));
        std::string log = LogText();
        EXPECT_NE(log.find(std::string("entry ") + c.name), std::string::npos);
        EXPECT_NE(log.find("cut6.txt"), std::string::npos);
        EXPECT_EQ(log.find("cut7.txt"), std::string::npos);
        EXPECT_NE(log.find("archive assets/a.qxp: 1001 entries in all were skipped"), std::string::npos);
        // A nameless entry would give an empty key, on which an enumeration never moves on.
        EXPECT_NE(log.find("has no name"), std::string::npos);
        TString cursor;
        std::vector<std::string> keys;
        while (AssetIndexFind("", &cursor, true))
            keys.push_back(cursor.CStr());
        EXPECT_EQ(keys, (std::vector<std::string>{"good.txt", "later.txt"}));
    }
}

// A file missing because its entry was skipped is reported under the archive's name; one the
// archive never named, or one another source provides after all, under its own.
TEST_F(ArchiveTest, AFileMissingThroughASkippedEntryIsNamedByItsArchive)
{
    ArchiveBuilder archive;
    archive.Add("scripts/first.lua", "first");
    archive.AddRaw("Scripts/MainLoop.lua", -1, 4);
    archive.AddRaw("config/items.xml", 0, 1 << 30);
    Write("assets/data.qxp", archive.Build());
    MountArchive("::assets/data.qxp");
    Write("assets/config/items.xml", "<items/>");
    AssetIndexSet("config/items.xml", "assets/config/items.xml");
    EXPECT_STREQ(MissingFileSource("scripts/mainloop.lua").CStr(), "assets/data.qxp");
    EXPECT_STREQ(MissingFileSource("assets/scripts/mainloop.lua").CStr(), "assets/data.qxp");
    EXPECT_STREQ(MissingFileSource("scripts/first.lua").CStr(), "scripts/first.lua");
    EXPECT_STREQ(MissingFileSource("scripts/other.lua").CStr(), "scripts/other.lua");
    EXPECT_STREQ(MissingFileSource("config/items.xml").CStr(), "config/items.xml");
}

TEST_F(ArchiveTest, ShortOrForeignArchivesGiveWhatTheyHold)
{
    ArchiveBuilder archive;
    archive.Add("a.txt", "a");
    std::string bytes = archive.Build(5);  // claims five entries, holds one
    Write("assets/short.qxp", bytes);
    Write("assets/cut.qxp", bytes.substr(0, 10));
    Write("assets/foreign.qxp", "PK\x03\x04 not an archive");
    for (const char* name : {"::assets/short.qxp", "::assets/cut.qxp", "::assets/foreign.qxp", "::assets/none.qxp"})
        MountArchive(name);
    EXPECT_EQ(ReadAll("a.txt"), "a");
    EXPECT_NE(LogText().find("archive assets/short.qxp: the directory ends after 1 of its 5 entries"), std::string::npos);
    TString cursor;
    ASSERT_TRUE(AssetIndexFind("", &cursor, true));
    EXPECT_FALSE(AssetIndexFind("", &cursor, true));
    // What the damaged directories held is not known: a missing file is the first one's.
    EXPECT_STREQ(MissingFileSource("b.txt").CStr(), "assets/short.qxp");
    EXPECT_STREQ(MissingFileSource("a.txt").CStr(), "a.txt");
    Write("assets/short.qxp", archive.Build());  // mended: the next damaged one is named
    MountArchive("::assets/short.qxp");
    EXPECT_STREQ(MissingFileSource("b.txt").CStr(), "assets/cut.qxp");
}

TEST_F(ArchiveTest, ViewsOfUnknownArchivesOrBadPathsFail)
{
    AssetIndexSet("bad1", "@7:0,1");
    AssetIndexSet("bad2", "@0:0");
    ArchiveBuilder archive;
    archive.Add("a.txt", "a");
    Write("assets/a.qxp", archive.Build());
    MountArchive("::assets/a.qxp");
    EXPECT_EQ(FileOpen("bad1", kFileRead), nullptr);
    EXPECT_EQ(FileOpen("bad2", kFileRead), nullptr);
    // A path reaching past the mapping (the file shrank after the mount) is refused.
    AssetIndexSet("bad3", "@0:0,100000");
    EXPECT_EQ(FileOpen("bad3", kFileRead), nullptr);
}

TEST_F(ArchiveTest, RemountKeepsTheArchiveNumber)
{
    ArchiveBuilder one, two;
    one.Add("one.txt", "1");
    two.Add("two.txt", "2");
    Write("assets/one.qxp", one.Build());
    Write("assets/two.qxp", two.Build());
    MountArchive("::assets/one.qxp");
    MountArchive("::assets/two.qxp");
    MountArchive("::assets/one.qxp");
    EXPECT_EQ(ReadAll("one.txt"), "1");
    EXPECT_EQ(ReadAll("two.txt"), "2");
    EXPECT_EQ(ArchiveData(2), nullptr);
}

TEST_F(ArchiveTest, RemountWhileTheFileIsGoneKeepsTheArchiveNumber)
{
    ArchiveBuilder one, two;
    one.Add("one.txt", "1");
    two.Add("two.txt", "2");
    Write("assets/one.qxp", one.Build());
    MountArchive("::assets/one.qxp");
    std::filesystem::remove(mDir.Path() / "assets/one.qxp");
    MountArchive("::assets/one.qxp");  // the file has gone: nothing is mapped
    EXPECT_EQ(ArchiveData(0)->View(), nullptr);
    Write("assets/one.qxp", one.Build());
    MountArchive("::assets/one.qxp");
    Write("assets/two.qxp", two.Build());
    MountArchive("::assets/two.qxp");
    EXPECT_STREQ(ResolvePath("one.txt", true).Substr(0, 3).CStr(), "@0:");
    EXPECT_STREQ(ResolvePath("two.txt", true).Substr(0, 3).CStr(), "@1:");
    EXPECT_EQ(ReadAll("one.txt"), "1");
    EXPECT_EQ(ReadAll("two.txt"), "2");
    EXPECT_EQ(ArchiveData(2), nullptr);
}

TEST_F(ArchiveTest, MemoryBlocksOpenByTheirLowerCaseName)
{
    static const char block[] = "line1\r\nline2";
    AssetIndexAdd("__SystemCursor__.PNG", block, sizeof block - 1);
    EXPECT_EQ(ReadAll("__systemcursor__.png"), "line1\r\nline2");
    EXPECT_EQ(ReadAll("__systemcursor__.png", kFileReadText), "line1\nline2");
    EXPECT_EQ(FileOpen("__systemcursor__.png", kFileWrite), nullptr);

    TFile file;
    ASSERT_TRUE(file.Open("__systemcursor__.png", kFileRead));
    char buffer[16];
    EXPECT_EQ(file.Read(buffer, 11), 11);
    EXPECT_FALSE(file.Eof());
    EXPECT_EQ(file.Read(buffer, 1), 1);
    EXPECT_TRUE(file.Eof());  // a memory file ends as soon as the position reaches the size
    file.Close();

    AssetIndexAdd("__SYSTEMCURSOR__.png", nullptr, 0);
    EXPECT_FALSE(FileExists("__systemcursor__.png"));
}

}  // namespace
