/*
 * Gives each display test a fresh renderer in a temporary folder. SetUp points the file folders
 * and the log there, resets the asset index and the graphics driver, then takes the renderer
 * instance and opens an 800 by 600 display on the scripted host. TearDown destroys that instance
 * and closes the log. Tests use LogText and DrawQuad in between.
 */
#include "tests/support/displayfixture.h"

#include <filesystem>

#include "engine/files/assetindex.h"
#include "engine/files/file.h"
#include "engine/system/log.h"

void DisplayTest::SetUp()
{
    ostrand::test::UseHeadlessEnvironment(tmp.Path());
    std::filesystem::create_directories(tmp.Path() / "common");
    AssetIndexReset();  // it remembers where prefixed names resolved
    // User, common and desktop folders all live under the temporary directory; only common is
    // created up front.
    SetFileFolders((tmp / "user").c_str(), (tmp / "common").c_str(), (tmp / "desktop").c_str());
    LogInit(tmp.Path().c_str());
    gfx::Driver::Get().Reset();
    gfx::Driver::Get().desktop = gfx::DesktopMode();
    renderer = TRenderer::Instance();
    ASSERT_NE(renderer, nullptr);
    display = renderer->GetDisplayHandler();
    display->SetHost(&host);
    display->SetDisplay(800, 600, false, true, false, false);
    // Stops the test at once if the display gave no valid device, since later drawing would be
    // meaningless.
    ASSERT_TRUE(display->IsDeviceValid());
}

void DisplayTest::TearDown()
{
    TRenderer::DestroyInstance();
    LogInit(nullptr);
}

std::string DisplayTest::LogText() const
{
    return ostrand::test::ReadFileText(tmp.Path() / "logfile.txt");
}

void DisplayTest::DrawQuad(float l, float t, float r, float b, const TColor& color, float alpha)
{
    // Corners run top-left, top-right, bottom-right, bottom-left, so the triangle fan covers the
    // rectangle; the uv pair spans the whole texture.
    TVec2 corners[4] = {TVec2(l, t), TVec2(r, t), TVec2(r, b), TVec2(l, b)};
    const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
    TLitVertex quad[4];
    BuildSpriteQuad(TVec2(0, 0), quad, corners, uv, TMat3(), alpha, color);
    renderer->DrawVertices(kPrimitiveTriangleFan, TVertexArray(quad, 4));
}
