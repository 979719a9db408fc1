#include <string>
#include <vector>

#include "engine/files/archive.h"
#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/system/settings.h"
#include "tests/engine/files/filestest.h"

namespace {

std::vector<std::string> Find(const char* prefix, bool recursive)
{
    std::vector<std::string> keys;
    TString cursor;
    while (AssetIndexFind(prefix, &cursor, recursive))
        keys.push_back(cursor.CStr());
    return keys;
}

std::string Contents(const char* name)
{
    TFile file;
    if (!file.Open(name, kFileRead))
        return "<none>";
    std::string text(static_cast<size_t>(file.Size()), 0);
    text.resize(static_cast<size_t>(file.Read(text.data(), file.Size())));
    return text;
}

using AssetIndexTest = FilesTest;

TEST_F(AssetIndexTest, ListFileHidesNamesAndWholeFolders)
{
    Write("final.txt", "first.txt -*\r\nSecond.txt\tconfig/levels");
    Write("assets/first.txt", "1");
    Write("assets/second.txt", "2");
    Write("assets/config/items.xml", "i");
    Write("assets/config/levels/pack1.xml", "p");
    BuildAssetIndex();
    EXPECT_EQ(Contents("first.txt"), "1");
    EXPECT_EQ(Contents("second.txt"), "<none>");
    EXPECT_FALSE(IsAssetVisible("second.txt"));
    EXPECT_TRUE(IsAssetVisible("first.txt"));
    EXPECT_EQ(Contents("config/items.xml"), "i");
    EXPECT_EQ(Contents("config/levels/pack1.xml"), "<none>");
}

TEST_F(AssetIndexTest, FirstPeekSettingChoosesItsOwnList)
{
    Write("final.txt", "a.txt");
    Write("firstpeek.txt", "b.txt");
    Write("assets/a.txt", "a");
    Write("assets/b.txt", "b");
    SetSetting("firstpeek", "1");
    BuildAssetIndex();
    EXPECT_EQ(Contents("a.txt"), "a");
    EXPECT_EQ(Contents("b.txt"), "<none>");
}

TEST_F(AssetIndexTest, OversizedListFileIsIgnored)
{
    Write("final.txt", "a.txt " + std::string(100000, ' '));
    Write("assets/a.txt", "a");
    BuildAssetIndex();
    EXPECT_EQ(Contents("a.txt"), "a");
}

TEST_F(AssetIndexTest, SvnFoldersAreSkippedButSvnFilesAreNot)
{
    Write("assets/.svn/entries", "x");
    Write("assets/sub/.svn", "file");
    BuildAssetIndex();
    EXPECT_EQ(Find(".svn", true), std::vector<std::string>{});
    EXPECT_EQ(Contents("sub/.svn"), "file");
}

TEST_F(AssetIndexTest, FindListsAFolderOrItsWholeTreeInKeyOrder)
{
    Write("assets/config/items.xml", "i");
    Write("assets/config/levels/pack1.xml", "p");
    Write("assets/configs.txt", "c");
    Write("assets/other.xml", "o");
    BuildAssetIndex();
    EXPECT_EQ(Find("config", false), (std::vector<std::string>{"config/items.xml", "configs.txt"}));
    EXPECT_EQ(Find("Config/", true), (std::vector<std::string>{"config/items.xml", "config/levels/pack1.xml"}));
    EXPECT_EQ(Find("", true).size(), 4u);
}

TEST_F(AssetIndexTest, UserAndCommonFoldersAreIndexedUnlessEmbedded)
{
    Write("user/Profiles/Alice.dat", "alice");
    Write("common/shared.dat", "shared");
    BuildAssetIndex();
    EXPECT_EQ(Find("user:", true), std::vector<std::string>{"user:profiles/alice.dat"});
    EXPECT_EQ(Contents("user:profiles/alice.dat"), "alice");
    EXPECT_EQ(Contents("common:shared.dat"), "shared");

    AssetIndexReset();
    SetSetting("activex", "1");
    BuildAssetIndex();
    EXPECT_EQ(Find("user:", true), std::vector<std::string>{});
    EXPECT_EQ(Contents("user:Profiles/Alice.dat"), "alice");  // still reachable by the prefix rule
}

TEST_F(AssetIndexTest, LooseFileWinsOverArchiveEntryAndLaterArchiveOverEarlier)
{
    ArchiveBuilder first, second;
    first.Add("config/items.xml", "first");
    first.Add("only/first.txt", "f");
    second.Add("Config/Items.xml", "second");
    Write("assets/a.qxp", first.Build());
    Write("assets/b.qxp", second.Build());
    MountArchive("::assets/a.qxp");
    MountArchive("::assets/b.qxp");
    EXPECT_EQ(Contents("config/items.xml"), "second");
    EXPECT_EQ(Contents("only/first.txt"), "f");

    Write("assets/config/items.xml", "loose");
    AssetIndexReset();
    BuildAssetIndex();
    EXPECT_EQ(Contents("config/items.xml"), "loose");
    EXPECT_EQ(Contents("only/first.txt"), "f");
}

// A loose asset named like a file of the player's folders would stand in for it (the index is
// asked before the folders); such names are kept out of the index with one log line each, and the
// player's own file is what opens and saves.
TEST_F(AssetIndexTest, LooseAssetsNamedForThePlayersFoldersAreRefused)
{
    Write("user/prefs.dat", "mine");
    Write("assets/user:prefs.dat", "shadow");
    Write("assets/Common:x.dat", "shadow");
    Write("assets/desktop:x.txt", "shadow");
    Write("assets/user:/prefs.dat", "shadow");
    Write("assets/config/user:kept.txt", "kept");
    BuildAssetIndex();
    EXPECT_EQ(Contents("user:prefs.dat"), "mine");
    EXPECT_EQ(Find("desktop:", true), std::vector<std::string>{});
    EXPECT_EQ(Find("common:", true), std::vector<std::string>{});
    EXPECT_EQ(Find("user:", true), std::vector<std::string>{"user:prefs.dat"});
    EXPECT_STREQ(ResolvePath("user:prefs.dat", true).CStr(), (User() + "/prefs.dat").c_str());
    EXPECT_EQ(Contents("config/user:kept.txt"), "kept");  // not at the start of the name
    std::string log = LogText();
    for (const char* name : {"user:prefs.dat ", "Common:x.dat ", "desktop:x.txt ", "user: "})
        EXPECT_NE(log.find(std::string("assets/") + name), std::string::npos) << name;
}

}  // namespace
