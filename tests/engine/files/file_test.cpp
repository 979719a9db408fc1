#include <cstring>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <set>
#include <string>
#include <vector>

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/os/fs.h"
#include "engine/system/settings.h"
#include "tests/engine/files/filestest.h"

namespace {

std::string ReadWhole(const char* name, int mode = kFileRead)
{
    TFile* file = FileOpen(name, mode);
    if (!file)
        return "<none>";
    std::string text;
    char buffer[64];
    int got;
    while ((got = FileRead(file, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(got));
    FileClose(file);
    return text;
}

bool WriteAll(const char* name, const std::string& text, int mode = kFileWrite)
{
    TFile* file = FileOpen(name, mode);
    if (!file)
        return false;
    bool ok = FileWrite(file, text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    FileClose(file);
    return ok;
}

// The permission bits of a file or folder, or -1 when it is not there.
int Mode(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

using FileLayerTest = FilesTest;

TEST_F(FileLayerTest, LogicalNamesResolveThroughTheIndexWhateverTheirCase)
{
    Write("assets/Config/Items.xml", "items");
    BuildAssetIndex();
    EXPECT_EQ(ReadWhole("config/items.xml"), "items");
    EXPECT_EQ(ReadWhole("Config/Items.XML"), "items");
    EXPECT_EQ(ReadWhole("assets/config/items.xml"), "items");
    EXPECT_EQ(ReadWhole("assets\\config/items.xml"), "items");
    EXPECT_EQ(ReadWhole("config\\items.xml"), "<none>");
    EXPECT_EQ(ReadWhole("items.xml"), "<none>");
    // The real path keeps the case the file system has.
    EXPECT_STREQ(ResolvePath("config/items.xml", true).CStr(), "assets/Config/Items.xml");
}

TEST_F(FileLayerTest, ProgramFolderNamesBypassTheIndex)
{
    Write("assets/settings.xml", "<settings/>");
    Write("assets/other.xml", "<other/>");
    BuildAssetIndex();
    AssetIndexSet("settings.xml", "assets/other.xml");  // the index now sends the logical name elsewhere
    EXPECT_EQ(ReadWhole("settings.xml"), "<other/>");
    EXPECT_EQ(ReadWhole("::assets/settings.xml"), "<settings/>");
    EXPECT_EQ(FileOpen("::assets/missing.xml", kFileRead), nullptr);
    EXPECT_EQ(FileOpen("::assets/missing.xml", kFileWrite), nullptr);
    EXPECT_FALSE(std::filesystem::exists(mDir.Path() / "assets/missing.xml"));
}

TEST_F(FileLayerTest, UserNamesCreateTheirFoldersOnlyWhenWriting)
{
    EXPECT_EQ(FileOpen("user:sub/dir/file.dat", kFileRead), nullptr);
    EXPECT_FALSE(std::filesystem::exists(mDir.Path() / "user/sub"));

    ASSERT_TRUE(WriteAll("user:sub/dir/file.dat", "saved"));
    EXPECT_EQ(Read("user/sub/dir/file.dat"), "saved");
    EXPECT_EQ(ReadWhole("user:sub/dir/file.dat"), "saved");

    // Once resolved, the name keeps pointing at its path; the open then fails on the missing file.
    std::filesystem::remove(mDir.Path() / "user/sub/dir/file.dat");
    EXPECT_STREQ(ResolvePath("user:sub/dir/file.dat", true).CStr(), (User() + "/sub/dir/file.dat").c_str());
    EXPECT_EQ(FileOpen("user:sub/dir/file.dat", kFileRead), nullptr);
}

// Names stay inside their own folder: the program folder for "::", the data folders for the
// prefixes. A name that climbs out or is absolute resolves to nothing, with a log line.
TEST_F(FileLayerTest, NamesNeverReachOutsideTheirFolder)
{
    Write("assets/settings.xml", "<settings/>");
    Write("user/a..b.txt", "dots inside a name");
    Write("user/sub/x.txt", "below the user folder");
    Write("secret.txt", "outside the user folder");
    const std::string outside = (mDir.Path() / "secret.txt").string();
    const std::vector<std::string> names = {"::" + outside, "::../secret.txt", "::assets/../../secret.txt",
        "user:../secret.txt", "user:sub/../../secret.txt", "user:/" + outside, "common:../secret.txt", "desktop:..",
        "assets/user:../secret.txt", "user:sub/..", "user:.."};
    for (const std::string& name : names) {
        EXPECT_EQ(ResolvePath(name.c_str(), false).Length(), 0) << name;
        EXPECT_EQ(ReadWhole(name.c_str()), "<none>") << name;
        EXPECT_FALSE(WriteAll(name.c_str(), "overwritten")) << name;
        const std::string logged = name.rfind("assets/", 0) == 0 ? name.substr(7) : name;
        EXPECT_NE(LogText().find(logged + " reaches outside its folder"), std::string::npos) << name;
    }
    EXPECT_EQ(Read("secret.txt"), "outside the user folder");
    EXPECT_EQ(ReadWhole("user:a..b.txt"), "dots inside a name");
    EXPECT_EQ(ReadWhole("user:sub/./x.txt"), "below the user folder");
    EXPECT_EQ(ReadWhole("::assets/settings.xml"), "<settings/>");
}

// What the game saves is its player's alone, whatever the umask lets through: new folders 0700,
// files 0600, the temporary file of a save too, even one a crash left behind.
TEST_F(FileLayerTest, SavedFilesAndTheirFoldersAreTheUsersAlone)
{
    mode_t previous = umask(022);
    const std::string temp = OsTempPathFor((User() + "/prefs.dat").c_str());
    ostrand::test::WriteFileText(temp, "left by a crash");
    std::filesystem::permissions(temp, std::filesystem::perms(0666));
    TFile* file = FileOpen("user:prefs.dat", kFileWrite);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Mode(temp), 0600);
    FileClose(file);
    EXPECT_EQ(Mode(User() + "/prefs.dat"), 0600);

    ASSERT_TRUE(WriteAll("user:sub/dir/file.dat", "saved"));
    ASSERT_TRUE(WriteAll("user:log.txt", "line", kFileAppend));
    for (const char* path : {"sub", "sub/dir"})
        EXPECT_EQ(Mode(User() + "/" + path), 0700) << path;
    for (const char* path : {"sub/dir/file.dat", "log.txt"})
        EXPECT_EQ(Mode(User() + "/" + path), 0600) << path;

    char buffer[512];
    ASSERT_EQ(GetAppDataFolder(true, "brasswick", buffer, sizeof buffer), 0);
    for (const char* path : {"data", "data/brasswick", "data/brasswick/common"})
        EXPECT_EQ(Mode((mDir.Path() / path).string()), 0700) << path;
    umask(previous);
}

// A file swapped in takes the old one's place in one step and hands it back, so that a save made
// at the same moment as another's can keep what the other saved; none when there was none.
TEST_F(FileLayerTest, ASwappedInFileHandsBackTheOneItReplaced)
{
    std::optional<std::string> replaced = "stale";
    EXPECT_EQ(FileSwapIn("user:sub/swap.dat", "first", 5, replaced), TFileSwap::kSwapped);
    EXPECT_FALSE(replaced.has_value());
    EXPECT_EQ(FileSwapIn("user:sub/swap.dat", "second", 6, replaced), TFileSwap::kSwapped);
    EXPECT_EQ(replaced.value_or("none"), "first");
    EXPECT_EQ(Read("user/sub/swap.dat"), "second");
    EXPECT_EQ(Mode(User() + "/sub/swap.dat"), 0600);
    EXPECT_FALSE(std::filesystem::exists(OsTempPathFor((User() + "/sub/swap.dat").c_str())));
}

TEST_F(FileLayerTest, FolderNamesNeedAFolder)
{
    SetFileFolders("", "", "");
    EXPECT_EQ(ResolvePath("user:etc/passwd", false).Length(), 0);
    EXPECT_EQ(FileOpen("desktop:x.txt", kFileWrite), nullptr);
}

TEST_F(FileLayerTest, SavingReplacesTheOldFileOnlyWhenComplete)
{
    Write("user/prefs.dat", "old");
    TFile* file = FileOpen("user:prefs.dat", kFileWrite);
    ASSERT_NE(file, nullptr);
    FileWrite(file, "new data", 8);
    EXPECT_EQ(Read("user/prefs.dat"), "old");  // a crash now would keep the old file
    FileClose(file);
    EXPECT_EQ(Read("user/prefs.dat"), "new data");
    EXPECT_FALSE(std::filesystem::exists(OsTempPathFor((User() + "/prefs.dat").c_str())));

    ASSERT_TRUE(WriteAll("user:prefs.dat", "+more", kFileAppend));
    EXPECT_EQ(Read("user/prefs.dat"), "new data+more");
}

// A folder standing where a saved file belongs opens as no file (the system would open it and then
// read nothing), and FileProblem says why, so a save can tell it from a missing file.
TEST_F(FileLayerTest, AFolderInPlaceOfAFileDoesNotOpenAndIsToldAsOne)
{
    std::filesystem::create_directories(mDir.Path() / "user" / "save.dat" / "inside");
    EXPECT_EQ(FileOpen("user:save.dat", kFileRead), nullptr);
    EXPECT_STREQ(FileProblem("user:save.dat").CStr(), "it is a folder");
    EXPECT_STREQ(FileProblem("user:none.dat").CStr(), "");
}

TEST_F(FileLayerTest, ClosedHandleGivesNeutralValues)
{
    TFile file;
    char byte;
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Size(), 0);
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(file.Read(&byte, 1), 0);
    EXPECT_EQ(file.Write(&byte, 1), 0);
    EXPECT_EQ(FileIsClosed(&file), 1);
    EXPECT_EQ(FileGetc(&file), -1);
}

TEST_F(FileLayerTest, GetcDeliversHighBytesAndEndsWithMinusOne)
{
    Write("user/bytes.bin", std::string("\xFF\x00\x41", 3));
    TFile* file = FileOpen("user:bytes.bin", kFileRead);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(FileGetc(file), 255);
    EXPECT_EQ(FileGetc(file), 0);
    FileUnget(file);
    EXPECT_EQ(FileGetc(file), 0);
    EXPECT_EQ(FileGetc(file), 0x41);
    EXPECT_EQ(FileEof(file), 0);
    EXPECT_EQ(FileGetc(file), -1);
    EXPECT_EQ(FileEof(file), 1);
    FileClose(file);
}

TEST_F(FileLayerTest, TextModeDropsCarriageReturnsBeforeLineFeeds)
{
    Write("user/dos.txt", "a\r\nb\rc\r\n");
    EXPECT_EQ(ReadWhole("user:dos.txt", kFileReadText), "a\nb\rc\n");
    EXPECT_EQ(ReadWhole("user:dos.txt", kFileRead), "a\r\nb\rc\r\n");

    // Tell counts the bytes of the file; Eof only comes from reading into the end.
    TFile* file = FileOpen("user:dos.txt", kFileReadText);
    ASSERT_NE(file, nullptr);
    char buffer[16];
    EXPECT_EQ(FileRead(file, buffer, 6), 6);
    EXPECT_EQ(FileTell(file), 8);
    EXPECT_EQ(FileEof(file), 0);
    EXPECT_EQ(FileRead(file, buffer, 1), 0);
    EXPECT_EQ(FileEof(file), 1);
    FileClose(file);
}

TEST_F(FileLayerTest, GetsReturnsEveryLineIncludingAnUnterminatedLast)
{
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"one\ntwo\n", {"one\n", "two\n"}},
        {"one\ntwo", {"one\n", "two"}},
        {"x", {"x"}},
        {"", {}},
        {"a\rb", {"a\r", "b"}},
        {"long line\n", {"long ", "line\n"}},  // a line longer than the buffer comes in pieces
    };
    for (const Case& c : cases) {
        Write("user/lines.txt", c.text);
        TFile* file = FileOpen("user:lines.txt", kFileRead);
        ASSERT_NE(file, nullptr);
        std::vector<std::string> lines;
        char buffer[6];
        while (char* end = FileGets(file, buffer, sizeof buffer)) {
            EXPECT_EQ(*end, 0);
            lines.push_back(buffer);
        }
        EXPECT_EQ(lines, c.lines) << "text: " << c.text;
        FileClose(file);
    }
}

TEST_F(FileLayerTest, AppDataFolderTakesOnlyAPlainPublisher)
{
    std::string home = (mDir.Path() / "data").string();
    char buffer[512];
    ASSERT_EQ(GetAppDataFolder(false, "brasswick", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), home + "/brasswick/");
    ASSERT_EQ(GetAppDataFolder(true, "brasswick", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), home + "/brasswick/common/");
    EXPECT_TRUE(std::filesystem::is_directory(home + "/brasswick/common"));

    SetSetting("publisher", "Acme");
    ASSERT_EQ(GetAppDataFolder(false, "brasswick", buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), home + "/Acme/brasswick/");

    for (const char* hostile : {"../../outside", "a/b", "a\\b", ".."}) {
        SetSetting("publisher", hostile);
        ASSERT_EQ(GetAppDataFolder(false, "brasswick", buffer, sizeof buffer), 0);
        EXPECT_EQ(std::string(buffer), home + "/brasswick/") << hostile;
        EXPECT_NE(LogText().find(std::string("publisher (") + hostile + ")"), std::string::npos) << hostile;
    }

    SetSetting("publisher", "Acme");
    int needed = static_cast<int>((home + "/Acme/brasswick/").size()) + 1;
    EXPECT_EQ(GetAppDataFolder(false, "brasswick", buffer, 10), needed);
    EXPECT_EQ(GetAppDataFolder(false, nullptr, buffer, sizeof buffer), -1);
    EXPECT_EQ(GetAppDataFolder(false, "brasswick", nullptr, 0), -1);
}

TEST_F(FileLayerTest, DesktopFolderComesFromTheEnvironment)
{
    char buffer[512];
    ASSERT_EQ(GetDesktopFolder(buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer), (mDir.Path() / "desktop").string());
    EXPECT_GT(GetDesktopFolder(buffer, 4), 4);
    EXPECT_EQ(GetDesktopFolder(nullptr, 10), -1);
}

TEST_F(FileLayerTest, FindFileListsEntriesAndSkipsFoldersWithoutAFlag)
{
    Write("assets/list/a.txt", "a");
    Write("assets/list/sub/b.txt", "b");
    std::set<std::string> withFlag, withoutFlag;
    TFindFile find;
    ASSERT_TRUE(find.Open("assets/list/"));
    TString name;
    bool isFolder;
    while (find.Next(name, &isFolder))
        withFlag.insert(std::string(name.CStr()) + (isFolder ? "/" : ""));
    ASSERT_TRUE(find.Open("assets/list"));
    while (find.Next(name, nullptr))
        withoutFlag.insert(name.CStr());
    EXPECT_EQ(withFlag, (std::set<std::string>{"a.txt", "sub/"}));
    EXPECT_EQ(withoutFlag, (std::set<std::string>{"a.txt"}));
}

}  // namespace
