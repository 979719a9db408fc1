#include "engine/files/configfile.h"

#include <string>
#include <vector>

#include "engine/files/archive.h"
#include "engine/files/assetindex.h"
#include "engine/files/xmlnode.h"
#include "tests/engine/files/filestest.h"

namespace {

using ConfigFileTest = FilesTest;

size_t Lines(const std::string& log, const std::string& line)
{
    size_t found = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1))
        ++found;
    return found;
}

// A configuration file cut short is refused, named once in the log as the player finds it (a
// loose file by its path, a packed one with its archive) and listed; read whole again, it is no
// longer refused. A whole file or a missing one is read as ever.
TEST_F(ConfigFileTest, AFileCutShortIsRefusedNamedOnceAndListed)
{
    ArchiveBuilder archive;
    archive.Add("config/packed.xml", "<a><b/>");
    archive.Add("config/whole.xml", "<a><b/></a>");
    Write("assets/data.qxp", archive.Build());
    Write("assets/config/loose.xml", "<a x=\"1");
    Write("assets/settings.xml", "<settings><s>1</s></settings>");
    BuildAssetIndex();

    std::unique_ptr<TXmlNode> whole = ReadConfigFile("config/whole.xml");
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(whole->FindChild("a"), nullptr);
    std::unique_ptr<TXmlNode> missing = ReadConfigFile("config/none.xml");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->FindChild("a"), nullptr);
    EXPECT_NE(ReadConfigFile("::assets/settings.xml"), nullptr);
    EXPECT_TRUE(CheckConfigFile("config/whole.xml"));
    EXPECT_TRUE(RefusedConfigFiles().empty());

    EXPECT_EQ(ReadConfigFile("config/loose.xml"), nullptr);
    EXPECT_FALSE(CheckConfigFile("config/packed.xml"));
    EXPECT_EQ(ReadConfigFile("config/packed.xml"), nullptr);
    EXPECT_EQ(ReadConfigFile("config/loose.xml"), nullptr);
    EXPECT_EQ(RefusedConfigFiles(), (std::vector<TString>{"assets/config/loose.xml", "assets/data.qxp"}));
    const std::string log = LogText();
    EXPECT_EQ(Lines(log, "ERROR: assets/config/loose.xml ends inside an element (it is cut short); it is not used"), 1u) << log;
    EXPECT_EQ(Lines(log, "ERROR: config/packed.xml in assets/data.qxp ends inside an element (it is cut short)"), 1u) << log;

    Write("assets/config/loose.xml", "<a x=\"1\"/>");
    EXPECT_NE(ReadConfigFile("config/loose.xml"), nullptr);
    EXPECT_EQ(RefusedConfigFiles(), (std::vector<TString>{"assets/data.qxp"}));
    AssetIndexReset();
    EXPECT_TRUE(RefusedConfigFiles().empty());
}

// A file that is there but holds no element is not a missing one: it is refused as a cut file is,
// by both readers, and named in the log. One element, however small, is enough.
TEST_F(ConfigFileTest, AFileWithoutAnElementIsRefusedAsEmpty)
{
    const struct {
        const char* bytes;
        bool refused;
    } cases[] = {
        {"", true},
        {" \n\t\r\n", true},
        {"<?xml version=\"1.0\"?>\n", true},
        {"<!-- nothing yet -->", true},
        {"<a/>", false},
        {"<?xml version=\"1.0\"?><a></a>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        Write("assets/config/read.xml", c.bytes);
        Write("assets/strings.xml", c.bytes);
        BuildAssetIndex();
        const std::string before = LogText();
        EXPECT_EQ(ReadConfigFile("config/read.xml") == nullptr, c.refused);
        EXPECT_EQ(CheckConfigFile("strings.xml"), !c.refused);
        const std::string log = LogText().substr(before.size());
        EXPECT_EQ(Lines(log, "ERROR: assets/config/read.xml is empty (it holds no element); it is not used"), c.refused ? 1u : 0u)
            << log;
        EXPECT_EQ(Lines(log, "ERROR: assets/strings.xml is empty"), c.refused ? 1u : 0u) << log;
        AssetIndexReset();
    }
}

}  // namespace
