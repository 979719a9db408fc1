#pragma once

#include <filesystem>
#include <string>

#include "tests/engine/graphics/texture_fixture.h"

// A display with the animation fixtures (made by tools/anm) in the user folder under "anim/".
class AnimationTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        std::filesystem::copy(ostrand::test::Fixture("graphics/anim"), tmp.Path() / "user" / "anim");
    }

    // Writes an XML animation of strip.png's four frames with the given script.
    void WriteScripted(const std::string& name, const std::string& script)
    {
        ostrand::test::WriteFileText(tmp.Path() / "user" / "anim" / (name + ".xml"),
                                     "<sequence name=\"" + name + "\"><img name=\"strip.png\"/><framelist>"
                                     "<frame x=\"0\" y=\"0\" w=\"8\" h=\"8\" regx=\"4\" regy=\"4\"/>"
                                     "<frame x=\"8\" y=\"0\" w=\"8\" h=\"8\"/><frame x=\"16\" y=\"0\" w=\"8\" h=\"8\"/>"
                                     "<frame x=\"24\" y=\"0\" w=\"8\" h=\"8\"/></framelist>"
                                     "<script luascript=\"" + script + "\"/></sequence>");
    }
};

constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu,
                   kWhite = 0xFFFFFFFFu;
