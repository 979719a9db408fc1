// The picture drawer of the sample set: the checked-in pictures are what the descriptions draw,
// and a frame strip comes out as one picture plus its animation file.
#include <gtest/gtest.h>

#include <cstdlib>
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

}  // namespace
