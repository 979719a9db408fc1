#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// A scalable outline font read from an "MVC4" image: glyph records sorted by code point, each
// with its box, advance and an outline path in the vector drawer's path format. Coordinates are
// font units of 1/128, y grows downward.
class TVectorFont
{
public:
    // Takes the image. A malformed image (see IsValid) leaves a font without glyphs.
    TVectorFont(std::unique_ptr<uint8_t[]> data, int size);

    // False when the magic is wrong, a table or path lies outside the image, or the font has no
    // height: such a font must not be drawn with (its scale would divide by zero).
    bool IsValid() const { return mValid; }

    int Find(uint32_t code) const;
    float GetAdvance(int glyph) const;
    float GetXMin(int glyph) const;
    float GetXMax(int glyph) const;
    float GetFitFactor(int glyph) const;
    // The glyph's outline path, ending with the end command; null outside the range.
    const uint8_t* GetOutline(int glyph) const;
    float GetAscent() const { return mAscent; }
    float GetDescent() const { return mDescent; }
    float GetMargin(bool top) const;
    int GetCount() const { return mCount; }

private:
    bool ReadTables(int size);
    int FindCode(uint32_t code) const;
    int16_t Field(int glyph, int offset) const;
    void MeasureAscentAndDescent();
    void ComputeFitFactors();

    std::unique_ptr<uint8_t[]> mData;
    int mCount = 0;
    bool mValid = false;
    std::vector<uint32_t> mCodes;
    std::vector<float> mFitFactor;
    float mAscent = 0;
    float mDescent = 0;
};

// The length of a path in bytes up to and including its end command, or 0 when the end command
// does not come within `size` bytes.
int MeasurePath(const uint8_t* path, int size);
