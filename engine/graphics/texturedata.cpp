/*
 * Turns an image file into a texture's device surface. Load reads the options after "?" into
 * flags, falls back from a bare name to ".png" then ".jpg", decodes the file and may replace its
 * alpha with a mask image. FinishLoad then sizes the surface, records the image size and centring
 * margins, and uploads the pixels. Each fallback calls Load again with the new name, so the
 * options and the mask go with every attempt.
 */
#include "engine/graphics/texturedata.h"

#include "engine/files/file.h"
#include "engine/graphics/dxdisplayhandler.h"
#include "engine/graphics/image.h"
#include "engine/system/log.h"

namespace {

constexpr uint32_t kMaxSmallSide = 1024;

// A decoded pixel block, freed by the decoder that made it.
class TDecodedImage
{
public:
    // It remembers which decoder filled the block so that Reset frees it with the matching
    // function; copying is deleted so the block is freed once.
    TDecodedImage() = default;
    ~TDecodedImage() { Reset(); }
    TDecodedImage(const TDecodedImage&) = delete;
    TDecodedImage& operator=(const TDecodedImage&) = delete;

    bool Decode(const TString& name, bool& hasAlpha, bool& isPng)
    {
        Reset();
        // The format is chosen by whether ".png" or ".jpg" appears anywhere in the name, checked
        // in that order.
        isPng = name.Find(".png") >= 0;
        if (isPng) {
            int channels = 0;
            mPng = true;
            return LoadPngImage(name.CStr(), block, width, height, side, channels, hasAlpha);
        }
        if (name.Find(".jpg") >= 0) {
            hasAlpha = false;
            mPng = false;
            return LoadJpegImage(name.CStr(), block, width, height, side);
        }
        Log("TTextureData::Load: %s is neither a PNG nor a JPEG file", name.CStr());
        return false;
    }

    void Reset()
    {
        if (block)
            mPng ? FreePngImage(block) : FreeJpegImage(block);
        block = nullptr;
    }

    uint8_t* block = nullptr;
    uint32_t width = 0, height = 0, side = 0;

private:
    bool mPng = false;
};

bool HasImageExtension(const TString& name) { return name.Find(".png") >= 0 || name.Find(".jpg") >= 0; }

// Splits "name?options" at the last "?"; the options keep their "?".
TString CutOptions(const TString& fileName, TString& options)
{
    // "pic?slow?alpha" splits into "pic?slow" and "?alpha".
    const int mark = fileName.FindChar('?', TString::kReverse);
    if (mark < 0) {
        options = TString();
        return fileName;
    }
    options = fileName.Substr(mark);
    return fileName.Substr(0, mark);
}

bool NeedsSquareSurface(bool simple)
{
    TDisplayHandler* display = GetDisplayHandler();
    // Simple textures never need a square surface, whatever the display.
    return !simple && display && display->NeedsSquareTextures();
}

// The mask's red channel becomes the picture's alpha, pixel by pixel.
void ApplyMask(uint8_t* image, const uint8_t* mask, uint32_t side)
{
    const size_t count = static_cast<size_t>(side) * side;
    // Both blocks are side×side pixels of four bytes; byte 2 of each mask pixel overwrites byte 3
    // of the image pixel.
    for (size_t i = 0; i < count; ++i)
        image[i * 4 + 3] = mask[i * 4 + 2];
}

}  // namespace

bool TTextureData::FileExists(const TString& fileName)
{
    TString options;
    const TString name = CutOptions(fileName, options);
    return ::FileExists(name) || ::FileExists(name + ".png") || ::FileExists(name + ".jpg");
}

bool TTextureData::Load(const TString& fileName, const TString* maskName)
{
    const TString mask = maskName ? *maskName : TString();
    TString options;
    const TString name = CutOptions(fileName, options);
    // Options only add flags, except "alpha", which swaps alpha-from-image for a fixed alpha;
    // "slow" sets both simple and large.
    if (options.Find("slow") >= 0)
        mFlags |= kTextureSimple | kTextureLarge;
    if (options.Find("simple") >= 0)
        mFlags |= kTextureSimple;
    if (options.Find("alpha") >= 0) {
        SetFlag(kTextureAlphaFromImage, false);
        SetFlag(kTextureAlpha, true);
    }
    if (options.Find("mipmap") >= 0)
        mFlags |= kTextureMipmap;

    // A missing name that already has an extension fails outright; a bare name retries as
    // "name.png" then "name.jpg" with its options re-attached.
    if (!::FileExists(name)) {
        if (HasImageExtension(name))
            return false;
        return Load(name + ".png" + options, maskName) || Load(name + ".jpg" + options, maskName);
    }
    TDecodedImage image;
    bool hasAlpha = false, isPng = false;
    if (!image.Decode(name, hasAlpha, isPng))
        return false;
    if (HasFlag(kTextureAlphaFromImage))
        SetFlag(kTextureAlpha, isPng && hasAlpha);

    if (!mask.IsEmpty()) {
        // For a missing mask the decoded picture is freed, then the whole load is retried with
        // ".jpg" and then ".png" added to the mask name.
        if (!::FileExists(mask)) {
            image.Reset();
            if (HasImageExtension(mask))
                return false;
            const TString jpgMask = mask + ".jpg", pngMask = mask + ".png";
            return Load(fileName, &jpgMask) || Load(fileName, &pngMask);
        }
        TDecodedImage maskImage;
        bool maskAlpha = false, maskPng = false;
        if (!maskImage.Decode(mask, maskAlpha, maskPng))
            return false;
        // A mask whose side differs is ignored, and the image keeps its own alpha.
        if (maskImage.side == image.side)
            ApplyMask(image.block, maskImage.block, image.side);
    }
    return FinishLoad(fileName, mask, image.block, image.width, image.height, image.side);
}

// Makes the surface for a decoded image and fills it.
bool TTextureData::FinishLoad(const TString& fileName, const TString& mask, uint8_t* image, uint32_t width,
                              uint32_t height, uint32_t side)
{
    const uint32_t surfaceWidth = side;
    // Width is the decoder's side; with side 512, a 200-high image gets a 256-high surface, or 512
    // when the display needs square surfaces.
    const uint32_t surfaceHeight = NeedsSquareSurface(HasFlag(kTextureSimple)) ? side : NextPowerOfTwo(height);
    // Without "slow", a surface side above 1024 fails the load.
    if (!HasFlag(kTextureLarge) && (surfaceWidth > kMaxSmallSide || surfaceHeight > kMaxSmallSide)) {
        Log("TTextureData::Load: %s is %ux%u, larger than %u without \"slow\"", fileName.CStr(), width, height,
            kMaxSmallSide);
        return false;
    }
    if (!CreateSurface(surfaceWidth, surfaceHeight, false))
        return false;
    mImageWidth = width;
    mImageHeight = height;
    // The margins centre the image: 300 wide on a 512-wide surface gives (512 - 300) / 2 = 106.
    mMarginX = (mSurfaceWidth - width) / 2;
    mMarginY = (mSurfaceHeight - height) / 2;
    if (!Upload(side, height, image))
        return false;
    // The names are stored only after the upload succeeds, so a failed load leaves the file name
    // empty.
    mMaskName = mask;
    mFileName = fileName;
    return true;
}
