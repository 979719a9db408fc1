/*
 * Tests of textures loaded from the fixture images that the fixture copies into the user folder.
 * Each test reads pixels back, either from the back buffer after DrawFrame or through a texture
 * lock, and checks them against the image contents. Together the tests cover surface sizing,
 * drawing, cache keys and the manager's registry, masks, simple textures and blits, and release
 * and restore. AlphaAt and AtCorner are shared helpers. Some tests change the driver caps, the
 * display mode or the host on the fixture's display.
 */
#include <cinttypes>

#include "engine/graphics/dxtexturedata.h"
#include "engine/os/gfx/surface.h"
#include "tests/engine/graphics/texture_fixture.h"

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;

uint32_t AlphaAt(TTexture& texture, int x, int y)
{
    // The lock returns a row pitch counted in pixels, because the buffer is uint32_t, so a pixel
    // sits at y * pitch + x.
    uint32_t* pixels = nullptr;
    int pitch = 0;
    // 0xDEAD is larger than any alpha byte can be, so a failed lock fails any comparison with 0 to
    // 255.
    if (!texture.Lock(pixels, pitch))
        return 0xDEAD;
    const uint32_t alpha = pixels[y * pitch + x] >> 24;
    texture.Unlock();
    return alpha;
}

// Draws the texture with its top-left corner at (x, y) through the pivot.
TDrawParams AtCorner(float x, float y, int flags = 0)
{
    // With kDrawPivot, (x, y) is the top-left corner. Without it, the image is centred on the
    // point, as the mirror case below shows.
    TDrawParams params(TVec2(x, y), 1.0f, 1.0f, flags | kDrawPivot);
    return params;
}

TEST_F(TextureTest, A300By200PngFillsA512By256SurfaceAndDrawsOneToOne)
{
    std::shared_ptr<TTexture> texture = TTexture::Get("user:rgba300x200.png");
    ASSERT_TRUE(texture);
    const TTextureData& data = *texture->GetData();
    EXPECT_EQ(data.GetSurfaceWidth(), 512u);
    EXPECT_EQ(data.GetSurfaceHeight(), 256u);
    // Each margin is half the unused surface: (512 - 300) / 2 = 106 and (256 - 200) / 2 = 28.
    EXPECT_EQ(data.GetMarginX(), 106u);
    EXPECT_EQ(data.GetMarginY(), 28u);
    EXPECT_EQ(texture->GetWidth(), 300);
    EXPECT_EQ(texture->GetHeight(), 200);
    EXPECT_EQ(texture->GetImageSize(), TPoint(512, 256));
    EXPECT_TRUE(texture->HasAlpha());

    DrawFrame(kOpaqueBlack, [&] { texture->Draw(AtCorner(10, 20)); });
    // Drawn at (10, 20), the red first third covers columns 10 to 109 and rows 20 to 219.
    EXPECT_EQ(Back().GetArgb(10, 20), 0xFFFF0000u);
    EXPECT_EQ(Back().GetArgb(109, 219), 0xFFFF0000u);  // last red column, last row
    EXPECT_EQ(Back().GetArgb(110, 219) & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(Back().GetArgb(309, 120), kOpaqueBlack);     // transparent third
    EXPECT_EQ(Back().GetArgb(10, 220), kOpaqueBlack);      // below the image: nothing of the margin drawn
    EXPECT_EQ(Back().GetArgb(310, 20), kOpaqueBlack);

    // Centred without the pivot flag; both mirror bits turn the image around.
    DrawFrame(kOpaqueBlack, [&] { texture->Draw(TDrawParams(TVec2(400, 300), 1.0f, 1.0f, kDrawMirrorX | kDrawMirrorY)); });
    // A 300 by 200 image centred on (400, 300) covers 250 to 549 and 200 to 399. Mirroring both
    // axes puts the source's bottom-right corner at the top-left.
    EXPECT_EQ(Back().GetArgb(250, 200), kOpaqueBlack);        // top-left now shows the transparent third
    EXPECT_EQ(Back().GetArgb(549, 399), 0xFFFF0000u);   // bottom-right shows the red one
    EXPECT_EQ(Back().GetArgb(550, 399), kOpaqueBlack);
}

TEST_F(TextureTest, DrawScaledCentresTheScaledImageOnThePoint)
{
    std::shared_ptr<TTexture> texture = TTexture::Get("user:small4x4.png");
    ASSERT_TRUE(texture);
    // No BeginDraw or Begin2d has been called here, so a change in this call would show up in the
    // frame below.
    texture->DrawScaled(400, 300, 1.0f, 2.0f, 0.0f, 0);  // outside a frame: ignored
    DrawFrame(kOpaqueBlack, [&] { texture->DrawScaled(400, 300, 1.0f, 2.0f, 0.0f, 0); });
    // Scale 2 makes the 4 by 4 image 8 by 8, centred on (400, 300): columns and rows 396 to 403.
    EXPECT_EQ(Back().GetArgb(396, 296), 0xFF010203u);
    EXPECT_EQ(Back().GetArgb(403, 303), 0xFF010203u);
    EXPECT_EQ(Back().GetArgb(395, 296), kOpaqueBlack);
    EXPECT_EQ(Back().GetArgb(404, 303), kOpaqueBlack);
    // A quarter turn about the point keeps the square in place.
    DrawFrame(kOpaqueBlack, [&] { texture->DrawScaled(400, 300, 1.0f, 2.0f, 1.5707964f, 0); });
    // The rotation is a quarter turn in radians. Only inner pixels are checked, away from the
    // edges the rotation may resample.
    EXPECT_EQ(Back().GetArgb(397, 297), 0xFF010203u);
    EXPECT_EQ(Back().GetArgb(402, 302), 0xFF010203u);
}

TEST_F(TextureTest, SquareOnlyDevicesGetSquareSurfaces)
{
    gfx::Driver::Get().caps.squareTextures = true;
    std::shared_ptr<TTexture> texture = TTexture::Get("user:rgba300x200.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetData()->GetSurfaceWidth(), 512u);
    EXPECT_EQ(texture->GetData()->GetSurfaceHeight(), 512u);
    // The square surface is 512 by 512, so the vertical margin is (512 - 200) / 2 = 156.
    EXPECT_EQ(texture->GetData()->GetMarginY(), 156u);
}

TEST_F(TextureTest, CacheKeysFoldSlashesAndKeepFlagsAndOptionsApart)
{
    // MakeCacheKey turns backslashes into slashes, and each true flag adds its letter before
    // ":tex". The masked key keeps the backslash, and the query option stays part of the key.
    EXPECT_EQ(TTexture::MakeCacheKey("a\\b.png", true, true, true), TString("a/b.png:a:m:s:tex"));
    EXPECT_EQ(TTexture::MakeCacheKey("a/b.png?mipmap", false, false, false), TString("a/b.png?mipmap:tex"));
    EXPECT_EQ(TTexture::MakeMaskedCacheKey("a\\b", "m", true, false), TString("a\\b:m:m:tex"));

    std::filesystem::create_directories(UserFile("sub"));
    std::filesystem::copy_file(UserFile("rgba300x200.png"), UserFile("sub/b.png"));
    std::shared_ptr<TTexture> first = TTexture::Get("user:sub/b.png");
    ASSERT_TRUE(first);
    // The backslash spelling folds to the same key, so it returns the cached object.
    EXPECT_EQ(TTexture::Get("user:sub\\b.png"), first);
    std::shared_ptr<TTexture> withAlpha = TTexture::Get("user:sub/b.png", kTextureLoadAlpha);
    ASSERT_TRUE(withAlpha);
    EXPECT_NE(withAlpha, first);
    // A cached texture is returned as it is, whatever the new request's flags.
    EXPECT_EQ(TTexture::Get("user:sub/b.png", kTextureLoadOpaque), first);
    EXPECT_TRUE(first->HasAlpha());
    std::shared_ptr<TTexture> withOption = TTexture::Get("user:sub/b.png?mipmap");
    ASSERT_TRUE(withOption);
    EXPECT_NE(withOption, first);
    EXPECT_TRUE(withOption->GetData()->HasFlag(kTextureMipmap));

    // The registry holds textures weakly.
    first.reset();
    // Once the last shared_ptr is gone, the manager no longer returns the entry. A new Get then
    // loads the file again.
    EXPECT_EQ(manager.Get(TTexture::MakeCacheKey("user:sub/b.png", false, false, false)), nullptr);
    EXPECT_TRUE(TTexture::Get("user:sub/b.png"));
}

TEST_F(TextureTest, OptionsAndExtensionProbing)
{
    std::shared_ptr<TTexture> opaque = TTexture::Get("user:rgb65x3.png");
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->HasAlpha());
    std::shared_ptr<TTexture> alpha = TTexture::Get("user:rgb65x3.png?alpha");
    ASSERT_TRUE(alpha);
    EXPECT_TRUE(alpha->HasAlpha());
    // The ?alpha option adds an alpha channel, and the source's pixels come out with alpha 255.
    EXPECT_EQ(AlphaAt(*alpha, 3, 1), 255u);
    std::shared_ptr<TTexture> simple = TTexture::Get("user:rgb65x3.png?simple");
    ASSERT_TRUE(simple);
    EXPECT_TRUE(simple->IsSimple());

    // These two files load only with ?slow, which yields a simple texture at the image's full
    // width.
    EXPECT_FALSE(TTexture::Get("user:wide2048.png"));
    EXPECT_FALSE(TTexture::Get("user:wide1025.png"));
    std::shared_ptr<TTexture> slow = TTexture::Get("user:wide2048.png?slow");
    ASSERT_TRUE(slow);
    EXPECT_TRUE(slow->IsSimple());
    EXPECT_EQ(slow->GetWidth(), 2048);
    EXPECT_TRUE(TTexture::Get("user:wide1025.png?slow"));

    // A name without an extension is resolved to an existing file. Asking for a missing extension,
    // a missing file or an unreadable image returns null.
    std::shared_ptr<TTexture> probed = TTexture::Get("user:probe");
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->GetData()->GetFileName(), TString("user:probe.jpg"));
    EXPECT_FALSE(probed->HasAlpha());
    EXPECT_FALSE(TTexture::Get("user:probe.png"));
    std::shared_ptr<TTexture> png = TTexture::Get("user:one1x1");
    ASSERT_TRUE(png);
    EXPECT_EQ(png->GetData()->GetFileName(), TString("user:one1x1.png"));
    EXPECT_FALSE(TTexture::Get("user:nothing"));
    EXPECT_FALSE(TTexture::Get("user:notpng.png"));
    EXPECT_FALSE(TTexture::Get("user:badprecision.jpg"));
}

TEST_F(TextureTest, MaskRedBecomesAlphaUnlessTheBlockSidesDiffer)
{
    std::shared_ptr<TTexture> masked = TTexture::GetMasked("user:rgba300x200.png", "user:mask300x200.png");
    ASSERT_TRUE(masked);
    EXPECT_TRUE(masked->HasAlpha());
    // The mask's red channel becomes the alpha, so different parts of the image take the alpha 64
    // or 192.
    EXPECT_EQ(AlphaAt(*masked, 10, 10), 64u);
    EXPECT_EQ(AlphaAt(*masked, 250, 10), 192u);

    // Named without extension: found as ".png" after ".jpg" was tried.
    std::shared_ptr<TTexture> probed = TTexture::GetMasked("user:rgb65x3.png", "user:mask300x200");
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->GetData()->GetMaskName(), TString("user:mask300x200.png"));

    // A mask whose size differs from the image is ignored, leaving full alpha. A missing mask file
    // makes the whole load fail.
    std::shared_ptr<TTexture> ignored = TTexture::GetMasked("user:rgba300x200.png", "user:mask8x8.png");
    ASSERT_TRUE(ignored);
    EXPECT_TRUE(ignored->HasAlpha());
    EXPECT_EQ(AlphaAt(*ignored, 10, 10), 255u);
    EXPECT_FALSE(TTexture::GetMasked("user:rgba300x200.png", "user:nomask.png"));
}

TEST_F(TextureTest, SimpleTexturesAreBlittedButNeverDrawn)
{
    std::shared_ptr<TTexture> texture = TTexture::GetSimple("user:small4x4.png");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->IsSimple());
    // Drawing a simple texture leaves the frame untouched. Only Blit puts its pixels on screen.
    DrawFrame(kOpaqueBlack, [&] { texture->Draw(AtCorner(10, 10)); });
    EXPECT_EQ(Back().GetArgb(11, 11), kOpaqueBlack);
    // The source rectangle is clipped to the image, giving columns 0 to 1 and rows 0 to 3, so
    // pixels land at x 30 to 31 and y 40 to 43.
    const TRect source(-5, 0, 2, 100);  // clipped to the image: two columns, four rows
    texture->Blit(30, 40, &source, nullptr);
    EXPECT_EQ(Back().GetArgb(30, 40) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(Back().GetArgb(31, 43) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(Back().GetArgb(32, 40), kOpaqueBlack);
    EXPECT_EQ(Back().GetArgb(30, 44), kOpaqueBlack);

    // Into another texture.
    std::shared_ptr<TTexture> target = TTexture::Create(8, 8, true);
    ASSERT_TRUE(target);
    // The blank target starts as all zero, so the pixel left of the copy stays 0.
    texture->Blit(2, 3, nullptr, target);
    EXPECT_EQ(target->GetDeviceSurface()->GetArgb(2, 3) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(target->GetDeviceSurface()->GetArgb(1, 3), 0u);
}

class ScaledHost : public FakeHost
{
public:
    bool GetViewportScale(float& factor) override
    {
        // The factor of 2 scales both blit positions and sizes on the back buffer.
        factor = 2.0f;
        return true;
    }
};

TEST_F(TextureTest, BlitUnderAViewportScaleLandsAtThePointScaled)
{
    ScaledHost scaled;
    display->SetHost(&scaled);
    display->SetDisplay(400, 300, false, true, false, false);
    ASSERT_TRUE(display->IsDeviceValid());
    std::shared_ptr<TTexture> texture = TTexture::GetSimple("user:small4x4.png");
    ASSERT_TRUE(texture);
    Back().Fill(nullptr, kOpaqueBlack);
    texture->Blit(10, 20, nullptr, nullptr);
    // The point (10, 20) lands at (20, 40), and the 4 by 4 image covers 8 by 8 pixels, up to (27,
    // 47).
    EXPECT_EQ(Back().GetArgb(20, 40) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(Back().GetArgb(27, 47) & 0xFFFFFF, 0x010203u);
    EXPECT_EQ(Back().GetArgb(28, 40), kOpaqueBlack);
    EXPECT_EQ(Back().GetArgb(19, 40), kOpaqueBlack);
    EXPECT_EQ(Back().GetArgb(0, 0), kOpaqueBlack);
    // The fixture's own host is put back so later code does not use a host that lives only in this
    // test.
    display->SetHost(&host);
}

TEST_F(TextureTest, FailedUploadReportsFailure)
{
    TDxTextureData data;
    ASSERT_TRUE(data.CreateSurface(4, 4, true));
    const uint32_t pixels[16] = {};
    EXPECT_TRUE(data.Upload(4, 4, reinterpret_cast<const uint8_t*>(pixels)));
    // With the surface marked lost, Upload returns false and logs, and Lock fails too.
    data.GetSurface()->SetLost(true);
    EXPECT_FALSE(data.Upload(4, 4, reinterpret_cast<const uint8_t*>(pixels)));
    EXPECT_TRUE(Logged("DX Error"));
    uint32_t* locked = nullptr;
    int pitch = 0;
    EXPECT_FALSE(data.Lock(locked, pitch));
}

TEST_F(TextureTest, JpegSurfaceOutsideTheImageIsClear)
{
    std::shared_ptr<TTexture> texture = TTexture::Get("user:photo20x12.jpg");
    ASSERT_TRUE(texture);
    EXPECT_FALSE(texture->HasAlpha());
    const gfx::Surface& surface = *texture->GetDeviceSurface();
    EXPECT_EQ(surface.Width(), 32);
    EXPECT_EQ(surface.Height(), 16);
    // Every pixel from column 20 to the right edge of the 32 by 16 surface must have zero RGB.
    // ASSERT stops at the first pixel that does not.
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 20; x < surface.Width(); ++x)
            ASSERT_EQ(surface.GetArgb(x, y) & 0xFFFFFF, 0u) << x << "," << y;
}

TEST_F(TextureTest, BlankTexturesRegisterUntilTheyDie)
{
    std::shared_ptr<TTexture> blank = TTexture::Create(30, 10, true);
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->GetWidth(), 30);
    EXPECT_EQ(blank->GetDeviceSurface()->GetArgb(5, 5), 0u);
    // A blank texture is registered under its own address in hex, followed by ":tex:r".
    const TString key = TString::Format("%" PRIxPTR ":tex:r", reinterpret_cast<uintptr_t>(blank.get()));
    EXPECT_EQ(manager.Get(key).get(), blank.get());
    blank->GetDeviceSurface()->SetArgb(5, 5, 0xFFFFFFFFu);
    blank->ReleaseData();
    EXPECT_EQ(blank->GetDeviceSurface(), nullptr);
    // RestoreData makes a fresh cleared surface, so the white pixel written before the release is
    // gone.
    blank->RestoreData();
    ASSERT_NE(blank->GetDeviceSurface(), nullptr);
    EXPECT_EQ(blank->GetDeviceSurface()->GetArgb(5, 5), 0u);
    blank.reset();
    EXPECT_EQ(manager.Get(key), nullptr);
    // A zero width makes Create fail.
    EXPECT_FALSE(TTexture::Create(0, 5, false));
}

TEST_F(TextureTest, RestoreReloadsTheFileAndFailsWhenItIsGone)
{
    std::shared_ptr<TTexture> texture = TTexture::Get("user:small4x4.png");
    ASSERT_TRUE(texture);
    texture->ReleaseData();
    // RestoreAll reloads the released texture from its file, bringing back the pixel values.
    manager.RestoreAll();
    ASSERT_NE(texture->GetDeviceSurface(), nullptr);
    EXPECT_EQ(texture->GetDeviceSurface()->GetArgb(3, 3), 0xFF010203u);
    texture->ReleaseData();
    std::filesystem::remove(UserFile("small4x4.png"));
    // With the file removed, Restore fails and logs the file name.
    EXPECT_FALSE(texture->GetData()->Restore());
    EXPECT_TRUE(Logged("TDxTextureData::Restore: Failed to restore from file user:small4x4.png."));
}

TEST_F(TextureTest, SixteenBitLockHandsOutAThirtyTwoBitCopy)
{
    display->GetData().lowMemory = true;
    display->SetDisplay(800, 600, false, true, false, false);
    ASSERT_TRUE(display->IsDeviceValid());
    std::shared_ptr<TTexture> texture = TTexture::Get("user:rgba300x200.png");
    ASSERT_TRUE(texture);
    // In low-memory mode the device surface is 16 bit, with 4 bits per channel.
    ASSERT_EQ(texture->GetDeviceSurface()->GetFormat(), gfx::Format::A4R4G4B4);
    uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch));
    // The 32-bit copy's pitch is the surface width of 512.
    EXPECT_EQ(pitch, 512);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    EXPECT_EQ(pixels[400], 0u);
    pixels[400] = 0xFF00FF00u;
    texture->Unlock();
    // The write survives the round trip through 4-bit channels because 0xFF and 0x00 convert
    // exactly. Unlock writes the copy back to the surface.
    EXPECT_EQ(texture->GetDeviceSurface()->GetArgb(400, 0), 0xFF00FF00u);
}

}  // namespace
