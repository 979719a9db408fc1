// The picture drawer of the sample set: the checked-in pictures are what the descriptions draw,
// a frame strip comes out as one picture plus its animation file, an SVG description is drawn
// smooth, no food, station, upgrade or room furniture is a lettered card, and the contact sheet is
// current.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/files/xmlnode.h"
#include "tests/support/testenv.h"

namespace {

const std::string kDrawer = std::string("python3 ") + OSTRAND_SOURCE_DIR "/tools/art/draw.py";
const std::string kAnm = std::string(" --anm ") + OSTRAND_BIN_DIR "/anm";

TEST(ArtTest, TheCheckedInPicturesAreUpToDate)
{
    EXPECT_EQ(std::system((kDrawer + " --check" + kAnm).c_str()), 0)
        << "a description under tools/art changed without its pictures being drawn again";
}

TEST(ArtTest, AFrameStripIsOnePictureAndAnAnimationFileOfItsFrames)
{
    ostrand::test::TempDir dir;
    std::string command = kDrawer + kAnm + " --out " + dir.Path().string() + " " + OSTRAND_FIXTURES "/art/strip.art";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string png = ostrand::test::ReadFileText(dir.Path() / "test/blink.png");
    ASSERT_GT(png.size(), 24u);
    // The strip's width and height, from the header.
    EXPECT_EQ(static_cast<unsigned char>(png[19]), 24);
    EXPECT_EQ(static_cast<unsigned char>(png[23]), 4);
    std::string xml = ostrand::test::ReadFileText(dir.Path() / "test/blink.xml");
    TXmlNode animation;
    animation.ParseString(xml.c_str());
    TXmlNode* sequence = animation.FindChild("sequence");
    ASSERT_NE(sequence, nullptr) << xml;
    EXPECT_EQ(sequence->FindChild("img")->GetAttribute("name"), "blink.png");
    std::vector<std::string> frames;
    TXmlNode* list = sequence->FindChild("framelist");
    ASSERT_NE(list, nullptr);
    TString name;
    TXmlNode* frame = nullptr;
    list->ResetChildIterator();
    while (list->NextChild(name, frame))
        frames.push_back((frame->GetAttribute("x") + " " + frame->GetAttribute("w")).CStr());
    EXPECT_EQ(frames, (std::vector<std::string>{"0 8", "8 8", "16 8"}));
}

// Reads pixels through the drawer's own PNG reader: exit 0 when each listed pixel has the
// colour and alpha range asked for.
int CheckPixels(const std::string& png, const std::string& checks)
{
    std::string script = "import sys; sys.path.insert(0, '" OSTRAND_SOURCE_DIR "/tools/art'); import draw; "
                         "rows = draw.unpack_png(open('" + png + "', 'rb').read())[2]; "
                         "sys.exit(0 if all(" + checks + ") else 1)";
    return std::system(("python3 -c \"" + script + "\"").c_str());
}

TEST(ArtTest, AnSvgDescriptionIsDrawnSmoothIntoItsBox)
{
    ostrand::test::TempDir dir;
    std::string command = kDrawer + kAnm + " --out " + dir.Path().string() + " " + OSTRAND_FIXTURES "/art/smooth.art";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string png = (dir.Path() / "test/plate.png").string();
    // The plate's well in the middle, nothing in the corner, and a rim whose edge fades out.
    EXPECT_EQ(CheckPixels(png, "[rows[15][20] == (232, 230, 224, 255), rows[0][0][3] == 0, "
                               "any(0 < p[3] < 255 for p in rows[12])]"), 0);
}

TEST(ArtTest, AnSvgDescriptionMissingAValueIsAnErrorNamingTheLine)
{
    ostrand::test::TempDir dir;
    std::string command = kDrawer + kAnm + " --out " + dir.Path().string() + " " OSTRAND_FIXTURES
                          "/art/unfilled.art 2>" + (dir.Path() / "err").string();
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_NE(ostrand::test::ReadFileText(dir.Path() / "err").find("unfilled.art:3"), std::string::npos);
}

TEST(ArtTest, NoFoodStationOrUpgradeIsALetteredCard)
{
    // What a player must recognise is drawn as the thing; letters only name things elsewhere. A
    // room's furniture is such a thing; its wall carries the restaurant's name board, the one
    // lettering of a room.
    const std::regex shown("restaurants/[0-9]/(items|objects)/.*|restaurants/common/(items|objects)/.*|"
                           "restaurants/[0-9]/interior/(?!wall0).*|chef/[0-9]/.*|shop/.*|ui/buttons/shop_frame.*");
    for (const auto& entry : std::filesystem::directory_iterator(OSTRAND_SOURCE_DIR "/tools/art")) {
        if (entry.path().extension() != ".art")
            continue;
        std::ifstream in(entry.path());
        std::string line, picture;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch words;
            if (std::regex_match(line, words, std::regex("picture (\\S+) .*")))
                picture = words[1];
            else if (line.rfind("label ", 0) == 0) {
                EXPECT_FALSE(std::regex_match(picture, shown))
                    << entry.path().filename() << ":" << number << " writes letters on " << picture;
            }
        }
    }
}

TEST(ArtTest, TheContactSheetShowsTheCheckedInPictures)
{
    ostrand::test::TempDir dir;
    std::string sheet = (dir.Path() / "sheet.png").string();
    ASSERT_EQ(std::system(("python3 " OSTRAND_SOURCE_DIR "/tools/art/contact_sheet.py --out " + sheet).c_str()), 0);
    EXPECT_EQ(ostrand::test::ReadFileText(sheet),
              ostrand::test::ReadFileText(OSTRAND_SOURCE_DIR "/doc/contact-sheet.png"))
        << "pictures changed without doc/contact-sheet.png being made again (tools/art/contact_sheet.py)";
}

}  // namespace
