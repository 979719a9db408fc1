#pragma once

#include <filesystem>
#include <string>

#include "engine/files/assetmanager.h"
#include "engine/graphics/texture.h"
#include "tests/support/displayfixture.h"

// A display with an asset manager and the image fixtures copied into the user folder, where the
// engine finds them as "user:NAME".
class TextureTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        TAssetManager::SetCurrent(&manager);
        const std::filesystem::path user = tmp.Path() / "user";
        std::filesystem::create_directories(user);
        for (const auto& entry : std::filesystem::directory_iterator(ostrand::test::Fixture("graphics")))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), user / entry.path().filename());
    }
    void TearDown() override
    {
        TAssetManager::SetCurrent(nullptr);
        DisplayTest::TearDown();
    }

    std::filesystem::path UserFile(const std::string& name) const { return tmp.Path() / "user" / name; }

    // Clears the back buffer to a colour, draws through `draw` inside a 2-D frame.
    template <class F>
    void DrawFrame(uint32_t background, F draw)
    {
        Back().Fill(nullptr, background);
        ASSERT_TRUE(renderer->BeginDraw(false));
        ASSERT_TRUE(renderer->Begin2d());
        renderer->SetFilterMode(0);
        draw();
        renderer->End2d();
        renderer->EndDraw(false);
    }

    TAssetManager manager;
};
