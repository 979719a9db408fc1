#include "engine/graphics/vectorfont.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kHeaderSize = 12;
constexpr int kRecordSize = 18;
constexpr float kTopMargin = 0.15f;
constexpr float kBottomMargin = 0.05f;

uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Bytes of operands after each command byte of the path format; commands above 8 have none.
int OperandBytes(uint8_t command)
{
    static const int kBytes[9] = {0, 0, 1, 1, 4, 4, 8, 3, 0};
    return command < 9 ? kBytes[command] : 0;
}

}  // namespace

int MeasurePath(const uint8_t* path, int size)
{
    int at = 0;
    while (at < size) {
        const uint8_t command = path[at];
        at += 1 + OperandBytes(command);
        if (command == 8)
            return at <= size ? at : 0;
    }
    return 0;
}

TVectorFont::TVectorFont(std::unique_ptr<uint8_t[]> data, int size) : mData(std::move(data))
{
    if (!mData || size < kHeaderSize || std::memcmp(mData.get(), "MVC4", 4) != 0 || !ReadTables(size))
        return;
    MeasureAscentAndDescent();
    if (mAscent + mDescent <= 0)
        return;
    ComputeFitFactors();
    mValid = true;
}

// Every record and every path must lie inside the image; a path that runs past its end would be
// read out of bounds by the drawer.
bool TVectorFont::ReadTables(int size)
{
    const int count = mData[4] | mData[5] << 8;
    if (kHeaderSize + kRecordSize * count > size)
        return false;
    mCodes.resize(count);
    for (int i = 0; i < count; ++i) {
        const uint8_t* record = mData.get() + kHeaderSize + kRecordSize * i;
        const uint32_t offset = Read32(record + 14);
        if (offset >= static_cast<uint32_t>(size) || MeasurePath(mData.get() + offset, size - static_cast<int>(offset)) == 0)
            return false;
        mCodes[i] = Read32(record);
    }
    mCount = count;
    return true;
}

int16_t TVectorFont::Field(int glyph, int offset) const
{
    const uint8_t* p = mData.get() + kHeaderSize + kRecordSize * glyph + offset;
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

// Ascent comes from 'W'; a font without it is measured by its tallest glyph instead.
void TVectorFont::MeasureAscentAndDescent()
{
    const int w = FindCode('W');
    int top = 0;
    if (w >= 0) {
        top = -Field(w, 8);
    } else {
        for (int i = 0; i < mCount; ++i)
            top = std::max(top, -Field(i, 8));
    }
    mAscent = static_cast<float>(top) / 128.0f;
    int bottom = 0;
    for (int i = 0; i < mCount && mCodes[i] < 128; ++i) {
        if (mCodes[i] != '_')
            bottom = std::max(bottom, static_cast<int>(Field(i, 10)));
    }
    mDescent = static_cast<float>(bottom) / 128.0f;
}

void TVectorFont::ComputeFitFactors()
{
    const float above = mAscent + GetMargin(true), below = mDescent + GetMargin(false);
    mFitFactor.resize(mCount);
    for (int i = 0; i < mCount; ++i) {
        const float r1 = -Field(i, 8) / 128.0f / above, r2 = Field(i, 10) / 128.0f / below;
        mFitFactor[i] = r1 <= 1 && r2 <= 1 ? 1.0f : 1.0f / std::max(r1, r2);
    }
}

int TVectorFont::Find(uint32_t code) const { return mValid ? FindCode(code) : -1; }

int TVectorFont::FindCode(uint32_t code) const
{
    const auto found = std::lower_bound(mCodes.begin(), mCodes.end(), code);
    return found != mCodes.end() && *found == code ? static_cast<int>(found - mCodes.begin()) : -1;
}

float TVectorFont::GetAdvance(int glyph) const
{
    return glyph >= 0 && glyph < mCount ? Field(glyph, 12) / 128.0f : 0.0f;
}

float TVectorFont::GetXMin(int glyph) const { return glyph >= 0 && glyph < mCount ? Field(glyph, 4) / 128.0f : 0.0f; }
float TVectorFont::GetXMax(int glyph) const { return glyph >= 0 && glyph < mCount ? Field(glyph, 6) / 128.0f : 0.0f; }

float TVectorFont::GetFitFactor(int glyph) const
{
    return mValid && glyph >= 0 && glyph < mCount ? mFitFactor[glyph] : 1.0f;
}

const uint8_t* TVectorFont::GetOutline(int glyph) const
{
    if (glyph < 0 || glyph >= mCount)
        return nullptr;
    return mData.get() + Read32(mData.get() + kHeaderSize + kRecordSize * glyph + 14);
}

float TVectorFont::GetMargin(bool top) const
{
    const float fullHeight = (mAscent + mDescent) / (1.0f - kTopMargin - kBottomMargin);
    return (top ? kTopMargin : kBottomMargin) * fullHeight;
}
