#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/string.h"

// A named point of a frame, in pixels from the frame rectangle's top-left corner.
struct TAnimationAnchor
{
    TString name;
    int x = 0, y = 0;
};

// A transform value of `a` that marks a frame drawn without a transform of its own.
constexpr float kNoFrameTransform = -10000000.0f;

// One frame: a rectangle of the animation's image, the point of it that sits at the sprite's
// position, and what the frame adds when drawn (a transform with rows (a b 0) (c d 0) (e f 1),
// an alpha).
struct TAnimationFrame
{
    TString name;
    int x = 0, y = 0, width = 0, height = 0;
    int regX = 0, regY = 0;
    std::vector<TAnimationAnchor> anchors;
    float transform[6] = {kNoFrameTransform, 0, 0, 0, 0, 0};
    float alpha = 1.0f;

    bool HasTransform() const { return transform[0] != kNoFrameTransform; }
};

// Everything an animation file says: the image with its frames and the animation script.
struct TAnimationData
{
    TString sequenceName;
    TString source;  // recorded only
    TString fileName;
    TString imageName;
    TString maskName;
    TString folder;
    TString script;
    int widestFrame = 0, tallestFrame = 0;
    int currentFrame = 0;  // -1 draws nothing
    int imageRegX = 0, imageRegY = 0, imageWidth = 0, imageHeight = 0;  // recorded only
    std::vector<TAnimationFrame> frames;

    int GetFrameCount() const { return static_cast<int>(frames.size()); }
    // Replaces the frames and keeps the widest width and tallest height among them.
    void SetFrames(std::vector<TAnimationFrame> newFrames);
};

// The script of an animation that brings none: DoAnim shows every frame in turn, 60 ms each.
TString MakeDefaultAnimationScript(int frameCount);

// The readers of the two file forms. Both fill `data` (frames replaced) and log why a file is
// refused; `name` is the name the file is reported under.
bool ReadAnimationXml(const TString& path, const TString& name, TAnimationData& data);
// A chunked ".anm" file held in memory. Every length and count is checked against the bytes
// present; a file that claims more than it holds is refused.
bool ReadAnimationAnm(const uint8_t* bytes, size_t size, const TString& name, TAnimationData& data);
